// Tube-style saturation of the multiband stage's high band: a soft clip u / (1 + |u|)
// of the driven signal, mixed with the undriven input.
#pragma once

#include <cstdint>

#include <emmintrin.h>

class Saturator {
public:
    Saturator() = default;

    // drive = 10^(dB / 20); 0 dB (drive exactly 1) leaves audio untouched.
    void SetAmount(float db);
    // wet = percent / 100, dry = 1 - wet.
    void SetMix(float percent);
    void Process(float* left, float* right, uint32_t n);

    // Whether Process changes the audio at all.
    bool Active() const { return drive_ != 1.0f; }

    // The settings in all four lanes, taken once for a pass (the pass's stores could
    // otherwise be the members' and have them loaded again for every four samples).
    struct Lanes {
        __m128 drive, wet, dry;
    };
    Lanes Settings() const { return {_mm_set1_ps(drive_), _mm_set1_ps(wet_), _mm_set1_ps(dry_)}; }
    // Four samples as Process turns each (for a caller that runs them in its own pass).
    static __m128 Apply(const Lanes& s, __m128 x) {
        const __m128 y = Curve(_mm_mul_ps(x, s.drive));
        return _mm_add_ps(_mm_mul_ps(y, s.wet), _mm_mul_ps(x, s.dry));
    }

private:
    // u / (1 + |u|) without a branch on the sign. For u > 0 the curve is 1 - 1 / (1 + u),
    // otherwise 1 / (1 - u) - 1 (so -0 and NaN take the second arm, as a branch would).
    // Both arms divide 1 by 1 + |u|: for u < 0, 1 - u is 1 + (-u) exactly. The second arm's
    // q - 1 is -(1 - q) exactly, except that it is +0 where 1 - q is 0; so 1 - q takes
    // u's sign bit, and adding +0 turns a -0 from that back into +0 and leaves every other
    // value as it is. For -0 the result is +0 either way, and a NaN comes out a NaN.
    static __m128 Curve(__m128 u) {
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 q = _mm_div_ps(one, _mm_add_ps(one, _mm_andnot_ps(sign, u)));
        return _mm_add_ps(_mm_xor_ps(_mm_sub_ps(one, q), _mm_and_ps(u, sign)), _mm_setzero_ps());
    }

    float drive_ = 1.0f;
    float wet_ = 1.0f;
    float dry_ = 0.0f;
};
