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

// Two bands' sections for both channels: lanes 0 and 1 hold one band's left and right,
// lanes 2 and 3 another band's. The coefficients (b0, b1, b2, a1, a2) are passed to each
// step.
// The 32-bit build, with eight vector registers, keeps each pair's second memory value
// in memory that every step reads again, beside the coefficients: it is added in only
// at the end of the next step's chain, which its store and load outlast, and its
// register goes to the chains. The 64-bit build has the registers, and there the store
// and the load would lengthen the chain.
constexpr bool SECOND_MEMORY_IN_MEMORY = sizeof(void*) == 4;

struct SectionPair {
    __m128 m0;
    __m128 secondValue;   // the second memory value in the 64-bit build
    __m128* secondHome;   // where the 32-bit build keeps it

    __m128& m1() { return SECOND_MEMORY_IN_MEMORY ? *secondHome : secondValue; }

    // The bands `low` (lanes 0 and 1) and `high` (lanes 2 and 3); also writes their
    // coefficients b0, b1, b2, a1, a2 to c.
    void Load(const NspIirState* states, uint32_t low, uint32_t high, __m128* c) {
        const NspIirSection& l0 = states[low].sections[0];
        const NspIirSection& r0 = states[EQ_BAND_COUNT + low].sections[0];
        const NspIirSection& l1 = states[high].sections[0];
        const NspIirSection& r1 = states[EQ_BAND_COUNT + high].sections[0];
        c[0] = _mm_setr_ps(l0.b0, r0.b0, l1.b0, r1.b0);
        c[1] = _mm_setr_ps(l0.b1, r0.b1, l1.b1, r1.b1);
        c[2] = _mm_setr_ps(l0.b2, r0.b2, l1.b2, r1.b2);
        c[3] = _mm_setr_ps(l0.a1, r0.a1, l1.a1, r1.a1);
        c[4] = _mm_setr_ps(l0.a2, r0.a2, l1.a2, r1.a2);
        m0 = _mm_setr_ps(l0.mem[0], r0.mem[0], l1.mem[0], r1.mem[0]);
        m1() = _mm_setr_ps(l0.mem[1], r0.mem[1], l1.mem[1], r1.mem[1]);
    }
    void Store(NspIirState* states, uint32_t low, uint32_t high) {
        float v0[4], v1[4];
        _mm_storeu_ps(v0, m0);
        _mm_storeu_ps(v1, m1());
        NspIirSection* sections[4] = {&states[low].sections[0], &states[EQ_BAND_COUNT + low].sections[0],
                                      &states[high].sections[0],
                                      &states[EQ_BAND_COUNT + high].sections[0]};
        for (int k = 0; k < 4; ++k) {
            sections[k]->mem[0] = v0[k];
            sections[k]->mem[1] = v1[k];
        }
    }
    // One sample of each lane, in the kit's order of operations:
    // y = b0 x + m0; m0 = (b1 x - a1 y) + m1; m1 = b2 x - a2 y.
    __m128 Step(__m128 x, const __m128* c) {
        const __m128 y = _mm_add_ps(_mm_mul_ps(c[0], x), m0);
        m0 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(c[1], x), _mm_mul_ps(c[3], y)), m1());
        m1() = _mm_sub_ps(_mm_mul_ps(c[2], x), _mm_mul_ps(c[4], y));
        return y;
    }
    // The same where `live` is set; the other lanes' memory stays as it is.
    __m128 Step(__m128 x, const __m128* c, __m128 live) {
        const __m128 old0 = m0, old1 = m1();
        const __m128 y = Step(x, c);
        m0 = _mm_or_ps(_mm_and_ps(live, m0), _mm_andnot_ps(live, old0));
        m1() = _mm_or_ps(_mm_and_ps(live, m1()), _mm_andnot_ps(live, old1));
        return y;
    }
};

// The input of bands 0 and 2 at one step: the input frame (lanes 0 and 1 of `in`) and
// band 1's output of the step before (lanes 0 and 1 of `yOdd`).
inline __m128 EvenInput(__m128 in, __m128 yOdd) {
    return _mm_shuffle_ps(in, yOdd, _MM_SHUFFLE(1, 0, 1, 0));
}

// All ones when frame i lies inside 0..n-1.
inline int32_t LiveMask(int32_t i, int32_t n) { return i >= 0 && i < n ? -1 : 0; }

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
    // The bands as a pipeline: at step s band k works on frame s - k, so that each step
    // has all four bands' work ready at once. Bands 0 and 2 share one vector and bands 1
    // and 3 the other, so that the odd bands take the even vector's outputs of the step
    // before as they stand, lane for lane, and only the even bands' input is shuffled
    // together. Every lane does the arithmetic of its band and channel in the per-sample
    // order; only the steps at both ends, where some band has no frame, keep those
    // bands' memory.
    SectionPair even, odd;  // bands 0 and 2, bands 1 and 3
    // The coefficients in an array that each step reads again (see `reread`), as
    // operands of the multiplies: the pairs' memory and outputs then have the registers.
    // Held in registers, the coefficients crowd the memory values onto the stack, a
    // store and a load in a feedback chain. After them, the 32-bit build's second
    // memory values.
    alignas(16) __m128 c[12];
    const __m128* cEven = c;
    const __m128* cOdd = c + 5;
    even.secondHome = c + 10;
    odd.secondHome = c + 11;
    even.Load(&states_[0][0], 0, 2, c);
    odd.Load(&states_[0][0], 1, 3, c + 5);
    __m128 yEven = _mm_setzero_ps();
    __m128 yOdd = _mm_setzero_ps();
    // Says the array may have changed, so that each step reads the coefficients (and the
    // 32-bit build's second memory values) where it uses them.
    auto reread = [&]() __attribute__((always_inline)) { __asm__ volatile("" : : "r"(c) : "memory"); };
    // One step on its own, where a band with no frame keeps its memory: the first steps,
    // the last frames and the drain at the end.
    auto maskedStep = [&](int32_t step) __attribute__((always_inline)) {
        const __m128 in = step < n ? _mm_setr_ps(left[step], right[step], 0.0f, 0.0f) : _mm_setzero_ps();
        const int32_t k0 = LiveMask(step, n), k1 = LiveMask(step - 1, n);
        const int32_t k2 = LiveMask(step - 2, n), k3 = LiveMask(step - 3, n);
        const __m128 xOdd = yEven;
        const __m128 xEven = EvenInput(in, yOdd);
        yEven = even.Step(xEven, cEven, _mm_castsi128_ps(_mm_setr_epi32(k0, k0, k2, k2)));
        yOdd = odd.Step(xOdd, cOdd, _mm_castsi128_ps(_mm_setr_epi32(k1, k1, k3, k3)));
        if (k3 != 0) {
            _mm_store_ss(left + step - 3, _mm_movehl_ps(yOdd, yOdd));
            _mm_store_ss(right + step - 3, _mm_shuffle_ps(yOdd, yOdd, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    };
    int32_t step = 0;
    for (; step < 3 && step < n; ++step) {
        maskedStep(step);
    }
    // One step with every band live, on the first (lanes 0 and 1) or the second frame
    // (lanes 2 and 3) of an input pair; returns the odd bands' outputs.
    auto fullStep = [&](__m128 pair, bool second) __attribute__((always_inline)) {
        const __m128 xOdd = yEven;
        reread();
        const __m128 xEven = second ? _mm_shuffle_ps(pair, yOdd, _MM_SHUFFLE(1, 0, 3, 2))
                                    : EvenInput(pair, yOdd);
        yEven = even.Step(xEven, cEven);
        yOdd = odd.Step(xOdd, cOdd);
        return yOdd;
    };
    // Four steps a time: frames step..step+3 in, frames step-3..step out. The frames
    // written are all read already, so the block can be processed in place.
    for (; step + 4 <= n; step += 4) {
        const __m128 l4 = _mm_loadu_ps(left + step);
        const __m128 r4 = _mm_loadu_ps(right + step);
        const __m128 lo = _mm_unpacklo_ps(l4, r4);  // l0 r0 l1 r1
        const __m128 hi = _mm_unpackhi_ps(l4, r4);  // l2 r2 l3 r3
        const __m128 y0 = fullStep(lo, false);
        const __m128 y1 = fullStep(lo, true);
        const __m128 y2 = fullStep(hi, false);
        const __m128 y3 = fullStep(hi, true);
        // Band 3's outputs (lanes 2 and 3) of frames step-3..step, left and right apart.
        const __m128 out01 = _mm_unpackhi_ps(y0, y1);  // frames -3, -2: l l r r
        const __m128 out23 = _mm_unpackhi_ps(y2, y3);
        _mm_storeu_ps(left + step - 3, _mm_movelh_ps(out01, out23));
        _mm_storeu_ps(right + step - 3, _mm_movehl_ps(out23, out01));
    }
    // The last frames in, and the pipeline drained.
    for (; step < n + 3; ++step) {
        maskedStep(step);
    }
    even.Store(&states_[0][0], 0, 2);
    odd.Store(&states_[0][0], 1, 3);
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
