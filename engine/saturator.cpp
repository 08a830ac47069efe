#include "engine/saturator.h"

#include <cmath>
#include <initializer_list>

void Saturator::SetAmount(float db) { drive_ = static_cast<float>(std::pow(10.0, db * 0.05)); }

void Saturator::SetMix(float percent) {
    wet_ = static_cast<float>(percent * 0.01);
    dry_ = 1.0f - wet_;
}

void Saturator::Process(float* left, float* right, uint32_t n) {
    if (!Active()) {
        return;
    }
    const Lanes s = Settings();
    for (float* buf : {left, right}) {
        uint32_t i = 0;
        for (; i + 4 <= n; i += 4) {
            _mm_storeu_ps(buf + i, Apply(s, _mm_loadu_ps(buf + i)));
        }
        // The last samples one lane at a time (the other lanes are zeros, which the curve
        // takes without a fault).
        for (; i < n; ++i) {
            buf[i] = _mm_cvtss_f32(Apply(s, _mm_set_ss(buf[i])));
        }
    }
}
