#include "engine/saturator.h"

#include <cmath>

#include <emmintrin.h>

void Saturator::SetAmount(float db) { drive_ = static_cast<float>(std::pow(10.0, db * 0.05)); }

void Saturator::SetMix(float percent) {
    wet_ = static_cast<float>(percent * 0.01);
    dry_ = 1.0f - wet_;
}

namespace {

// u / (1 + |u|) without a branch on the sign: both arms are formed with their own
// rounding and the lanes pick theirs. For u > 0 the curve is 1 - 1 / (1 + u), otherwise
// 1 / (1 - u) - 1 (so -0 and NaN take the second arm, as a branch would).
inline __m128 Curve(__m128 u) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 positive = _mm_cmpgt_ps(u, _mm_setzero_ps());
    const __m128 denominator = _mm_or_ps(_mm_and_ps(positive, _mm_add_ps(one, u)),
                                         _mm_andnot_ps(positive, _mm_sub_ps(one, u)));
    const __m128 q = _mm_div_ps(one, denominator);
    return _mm_or_ps(_mm_and_ps(positive, _mm_sub_ps(one, q)),
                     _mm_andnot_ps(positive, _mm_sub_ps(q, one)));
}

void SaturateChannel(float* buf, uint32_t n, float drive, float wet, float dry) {
    const __m128 d = _mm_set1_ps(drive);
    const __m128 w = _mm_set1_ps(wet);
    const __m128 k = _mm_set1_ps(dry);
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 x = _mm_loadu_ps(buf + i);
        const __m128 y = Curve(_mm_mul_ps(x, d));
        _mm_storeu_ps(buf + i, _mm_add_ps(_mm_mul_ps(y, w), _mm_mul_ps(x, k)));
    }
    for (; i < n; ++i) {
        const __m128 x = _mm_set_ss(buf[i]);
        const __m128 y = Curve(_mm_mul_ss(x, d));
        buf[i] = _mm_cvtss_f32(_mm_add_ss(_mm_mul_ss(y, w), _mm_mul_ss(x, k)));
    }
}

}  // namespace

void Saturator::Process(float* left, float* right, uint32_t n) {
    if (drive_ == 1.0f) {
        return;
    }
    SaturateChannel(left, n, drive_, wet_, dry_);
    SaturateChannel(right, n, drive_, wet_, dry_);
}
