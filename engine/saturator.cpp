#include "engine/saturator.h"

#include <cmath>

void Saturator::SetAmount(float db) { drive_ = static_cast<float>(std::pow(10.0, db * 0.05)); }

void Saturator::SetMix(float percent) {
    wet_ = static_cast<float>(percent * 0.01);
    dry_ = 1.0f - wet_;
}

void Saturator::Process(float* left, float* right, uint32_t n) {
    if (drive_ == 1.0f) {
        return;
    }
    float* channels[2] = {left, right};
    for (float* buf : channels) {
        for (uint32_t i = 0; i < n; ++i) {
            const float x = buf[i];
            const float u = x * drive_;
            const float y = u > 0.0f ? 1.0f - 1.0f / (1.0f + u) : 1.0f / (1.0f - u) - 1.0f;
            buf[i] = y * wet_ + x * dry_;
        }
    }
}
