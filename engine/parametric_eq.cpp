#include "engine/parametric_eq.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <emmintrin.h>

#include "engine/param_set.h"

ParametricEq::ParametricEq() {
    nspRedirectError(OnDspKitError);
    for (uint32_t b = 0; b < EQ_BAND_COUNT; ++b) {
        bands_[b].frequency = FLOAT_PARAMS[PARAM_EQ_FREQ_0 + b].defaultValue;
        bands_[b].gainDb = FLOAT_PARAMS[PARAM_EQ_GAIN_0 + b].defaultValue;
        bands_[b].q = FLOAT_PARAMS[PARAM_EQ_Q_0 + b].defaultValue;
        bandReady_[b] = false;
    }
    SetSampleRate(44100);
}

ParametricEq::~ParametricEq() {
    for (uint32_t b = 0; b < EQ_BAND_COUNT; ++b) {
        if (bandReady_[b]) {
            nspIirFree(&states_[0][b]);
            nspIirFree(&states_[1][b]);
        }
    }
}

void ParametricEq::SetSampleRate(uint32_t rate) {
    if (rate == sampleRate_.load(std::memory_order_relaxed)) {
        return;
    }
    sampleRate_.store(rate, std::memory_order_relaxed);
    for (uint32_t b = 0; b < EQ_BAND_COUNT; ++b) {
        UpdateBand(b);
    }
}

void ParametricEq::SetFrequency(uint32_t band, float hz) {
    if (band < EQ_BAND_COUNT && bands_[band].frequency != hz) {
        bands_[band].frequency = hz;
        UpdateBand(band);
    }
}

void ParametricEq::SetGain(uint32_t band, float db) {
    if (band < EQ_BAND_COUNT) {
        bands_[band].gainDb = db;
        UpdateBand(band);
    }
}

void ParametricEq::SetQ(uint32_t band, float q) {
    if (band < EQ_BAND_COUNT && bands_[band].q != q) {
        bands_[band].q = q;
        UpdateBand(band);
    }
}

void ParametricEq::CalcPeaking(float out[6], float hz, float gainDb, float q) const {
    const float fs = static_cast<float>(sampleRate_.load(std::memory_order_relaxed));
    if (hz > fs * 0.5f) {
        const float identity[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
        std::memcpy(out, identity, sizeof(identity));
        return;
    }
    // The steps round to single precision where the filter's own arithmetic does.
    const float a = static_cast<float>(std::pow(10.0, gainDb * 0.025));
    const float w0 = 6.2831855f * hz / fs;
    const float cosW0 = static_cast<float>(std::cos(static_cast<double>(w0)));
    const float alpha = static_cast<float>(std::sin(static_cast<double>(w0)) / (q + q));
    const float b0 = 1.0f + alpha * a;
    const float b1 = -2.0f * cosW0;
    const float b2 = 1.0f - alpha * a;
    const float a0 = 1.0f + alpha / a;
    const float a1 = -2.0f * cosW0;
    const float a2 = 1.0f - alpha / a;
    out[0] = b0 / a0;
    out[1] = b1 / a0;
    out[2] = b2 / a0;
    out[3] = 1.0f;
    out[4] = a1 / a0;
    out[5] = a2 / a0;
}

void ParametricEq::UpdateBand(uint32_t band) {
    if (band >= EQ_BAND_COUNT) {
        return;
    }
    Band& b = bands_[band];
    CalcPeaking(b.coefficients, b.frequency, b.gainDb, b.q);
    // The kit refuses to initialise a live state, so each state is freed and set up
    // again; its two memory values carry over so the new coefficients continue the
    // signal instead of restarting from silence.
    const bool wasReady = bandReady_[band];
    float memory[2][2] = {};
    if (wasReady) {
        for (uint32_t c = 0; c < 2; ++c) {
            memory[c][0] = states_[c][band].sections[0].mem[0];
            memory[c][1] = states_[c][band].sections[0].mem[1];
            nspIirFree(&states_[c][band]);
        }
    }
    for (uint32_t c = 0; c < 2; ++c) {
        nspsIirInitBq(NSP_IirDefault, b.coefficients, 1, &states_[c][band]);
        if (wasReady) {
            states_[c][band].sections[0].mem[0] = memory[c][0];
            states_[c][band].sections[0].mem[1] = memory[c][1];
        }
    }
    bandReady_[band] = true;
}

int32_t ParametricEq::ProcessChannel(float* buf, int32_t n, float* scratch, uint32_t channel) {
    if (channel >= 2) {
        return 0;
    }
    float* buffers[2] = {buf, scratch};
    int cur = 0;
    for (uint32_t b = 0; b < EQ_BAND_COUNT; ++b) {
        nspsbIir(&states_[channel][b], buffers[cur], buffers[1 - cur], n);
        cur = 1 - cur;
    }
    return cur;
}

namespace {

// One band's section for both channels: lanes 0 and 1 hold left and right, lanes 2 and
// 3 repeat them, so the idle lanes never see values the working ones do not.
struct StereoSection {
    __m128 b0, b1, b2, a1, a2;
    __m128 m0, m1;
};

inline __m128 Pair(float l, float r) { return _mm_setr_ps(l, r, l, r); }

// One frame (x in lanes 0 and 1) through the four sections, in the kit's order of
// operations: y = b0 x + m0; m0 = (b1 x - a1 y) + m1; m1 = b2 x - a2 y.
inline __m128 Cascade(StereoSection* s, __m128 x) {
    for (int b = 0; b < 4; ++b) {
        const __m128 y = _mm_add_ps(_mm_mul_ps(s[b].b0, x), s[b].m0);
        s[b].m0 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(s[b].b1, x), _mm_mul_ps(s[b].a1, y)), s[b].m1);
        s[b].m1 = _mm_sub_ps(_mm_mul_ps(s[b].b2, x), _mm_mul_ps(s[b].a2, y));
        x = y;
    }
    return x;
}

}  // namespace

void ParametricEq::ProcessStereo(float* left, float* right, int32_t n) {
    if (n < 1) {
        return;
    }
    for (uint32_t b = 0; b < EQ_BAND_COUNT; ++b) {
        if (!states_[0][b].initialised || !states_[1][b].initialised ||
            states_[0][b].numQuads != 1 || states_[1][b].numQuads != 1) {
            // Not a state this routine knows (the bands are always single sections once
            // constructed): the kit runs each band in place, a band it refuses passes.
            for (uint32_t k = 0; k < EQ_BAND_COUNT; ++k) {
                nspsbIir(&states_[0][k], left, left, n);
                nspsbIir(&states_[1][k], right, right, n);
            }
            return;
        }
    }
    StereoSection s[EQ_BAND_COUNT];
    for (uint32_t b = 0; b < EQ_BAND_COUNT; ++b) {
        const NspIirSection& l = states_[0][b].sections[0];
        const NspIirSection& r = states_[1][b].sections[0];
        s[b].b0 = Pair(l.b0, r.b0);
        s[b].b1 = Pair(l.b1, r.b1);
        s[b].b2 = Pair(l.b2, r.b2);
        s[b].a1 = Pair(l.a1, r.a1);
        s[b].a2 = Pair(l.a2, r.a2);
        s[b].m0 = Pair(l.mem[0], r.mem[0]);
        s[b].m1 = Pair(l.mem[1], r.mem[1]);
    }
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 l4 = _mm_loadu_ps(left + i);
        const __m128 r4 = _mm_loadu_ps(right + i);
        const __m128 lo = _mm_unpacklo_ps(l4, r4);  // l0 r0 l1 r1
        const __m128 hi = _mm_unpackhi_ps(l4, r4);  // l2 r2 l3 r3
        const __m128 y0 = Cascade(s, _mm_movelh_ps(lo, lo));
        const __m128 y1 = Cascade(s, _mm_movehl_ps(lo, lo));
        const __m128 y2 = Cascade(s, _mm_movelh_ps(hi, hi));
        const __m128 y3 = Cascade(s, _mm_movehl_ps(hi, hi));
        const __m128 a = _mm_movelh_ps(y0, y1);  // l0 r0 l1 r1
        const __m128 c = _mm_movelh_ps(y2, y3);  // l2 r2 l3 r3
        _mm_storeu_ps(left + i, _mm_shuffle_ps(a, c, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(right + i, _mm_shuffle_ps(a, c, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    for (; i < n; ++i) {
        const __m128 y = Cascade(s, Pair(left[i], right[i]));
        left[i] = _mm_cvtss_f32(y);
        right[i] = _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    for (uint32_t b = 0; b < EQ_BAND_COUNT; ++b) {
        float m0[4], m1[4];
        _mm_storeu_ps(m0, s[b].m0);
        _mm_storeu_ps(m1, s[b].m1);
        states_[0][b].sections[0].mem[0] = m0[0];
        states_[0][b].sections[0].mem[1] = m1[0];
        states_[1][b].sections[0].mem[0] = m0[1];
        states_[1][b].sections[0].mem[1] = m1[1];
    }
}

size_t FormatDspKitError(char* text, size_t size, const char* function, const char* file,
                         int32_t line) {
    if (text == nullptr || size == 0) {
        return 0;
    }
    text[0] = '\0';
    if (file != nullptr) {
        std::snprintf(text, size, "%s(%d) : %s\n", file, static_cast<int>(line),
                      function != nullptr ? function : "No function given");
    } else if (function != nullptr) {
        std::snprintf(text, size, "Function: %s\n", function);
    }
    return std::strlen(text);
}

int32_t OnDspKitError(int32_t, const char* function, const char*, const char* file,
                      int32_t line) {
    char text[DSP_KIT_ERROR_TEXT_MAX + 1];
    FormatDspKitError(text, sizeof(text), function, file, line);
    return 0;
}
