// Engine::Process and the stages the engine runs itself.
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "engine/engine.h"
#include "engine/grow_arrays.h"

namespace {

// The gain of a level in dB, computed in double and rounded to float once per block.
float GainOf(float db) { return static_cast<float>(std::pow(10.0, db * 0.05)); }

// Multiplies both channels by g, from `from` into `to` (the same arrays for in place),
// and raises peaks[0] and peaks[1] to the largest |x| of each channel's result. As in
// the per-sample form `if (a > peak) peak = a`, a NaN never becomes the peak: SSE's max
// of (a, peak) is exactly that comparison, and since no lane's peak is ever NaN the
// lanes' maximum is the same value whatever order they are combined in (so two
// accumulators per channel may share the frames).
// At a gain of exactly 1 (0 dB, the default) the product is the sample itself, so
// UNITY leaves out the multiply, and STORE is off when it works in place.
template <bool UNITY, bool STORE>
void ScaleAndMeasure(const float* fromLeft, const float* fromRight, float* toLeft, float* toRight,
                     uint32_t n, float g, float peaks[2]) {
    const __m128 g4 = _mm_set1_ps(g);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 peakL[2] = {_mm_setzero_ps(), _mm_setzero_ps()};
    __m128 peakR[2] = {_mm_setzero_ps(), _mm_setzero_ps()};
    auto four = [&](uint32_t i, int k) __attribute__((always_inline)) {
        __m128 l = _mm_loadu_ps(fromLeft + i);
        __m128 r = _mm_loadu_ps(fromRight + i);
        if (!UNITY) {
            l = _mm_mul_ps(l, g4);
            r = _mm_mul_ps(r, g4);
        }
        if (STORE) {
            _mm_storeu_ps(toLeft + i, l);
            _mm_storeu_ps(toRight + i, r);
        }
        peakL[k] = _mm_max_ps(_mm_and_ps(l, magnitude), peakL[k]);
        peakR[k] = _mm_max_ps(_mm_and_ps(r, magnitude), peakR[k]);
    };
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        four(i, 0);
        four(i + 4, 1);
    }
    if (i + 4 <= n) {
        four(i, 0);
        i += 4;
    }
    for (; i < n; ++i) {
        __m128 l = _mm_load_ss(fromLeft + i);
        __m128 r = _mm_load_ss(fromRight + i);
        if (!UNITY) {
            l = _mm_mul_ss(l, g4);
            r = _mm_mul_ss(r, g4);
        }
        if (STORE) {
            _mm_store_ss(toLeft + i, l);
            _mm_store_ss(toRight + i, r);
        }
        // Lanes 1 to 3 of l and r are zeros, which leave those lanes' peaks as they are.
        peakL[0] = _mm_max_ps(_mm_and_ps(l, magnitude), peakL[0]);
        peakR[0] = _mm_max_ps(_mm_and_ps(r, magnitude), peakR[0]);
    }
    const __m128 left = _mm_max_ps(peakL[0], peakL[1]);
    const __m128 right = _mm_max_ps(peakR[0], peakR[1]);
    const __m128 both = _mm_max_ps(_mm_unpacklo_ps(left, right), _mm_unpackhi_ps(left, right));
    const __m128 folded = _mm_max_ps(both, _mm_movehl_ps(both, both));  // lanes 0, 1: left, right
    peaks[0] = _mm_cvtss_f32(folded);
    peaks[1] = _mm_cvtss_f32(_mm_shuffle_ps(folded, folded, _MM_SHUFFLE(1, 1, 1, 1)));
}

void ApplyGain(const float* fromLeft, const float* fromRight, float* toLeft, float* toRight,
               uint32_t n, float g, float peaks[2]) {
    if (g != 1.0f) {
        ScaleAndMeasure<false, true>(fromLeft, fromRight, toLeft, toRight, n, g, peaks);
    } else if (fromLeft != toLeft || fromRight != toRight) {
        ScaleAndMeasure<true, true>(fromLeft, fromRight, toLeft, toRight, n, g, peaks);
    } else {
        ScaleAndMeasure<true, false>(fromLeft, fromRight, toLeft, toRight, n, g, peaks);
    }
}

// Swap (by the caller's choice of `from`), inverts and pan in one pass, from the counter
// value `counter`; returns the counter after the block. Each frame reads both channels
// before either is written, the inverts flip the sign bit of the (swapped) channel as
// negation does, and pan multiplies and then adds the offset, as separate passes would.
// Without FLIP no sign is flipped, and without SCALE both pan gains are exactly 1, which
// leave the samples as they are.
template <bool FLIP, bool SCALE>
uint8_t PanPass(const float* fromLeft, const float* fromRight, float* left, float* right,
                uint32_t n, __m128 flipLeft, __m128 flipRight, __m128 a4, __m128 b4,
                uint8_t counter) {
    auto pan = [&](__m128 l, __m128 r, __m128 offset, __m128& toL, __m128& toR)
        __attribute__((always_inline)) {
        if (FLIP) {
            l = _mm_xor_ps(l, flipLeft);
            r = _mm_xor_ps(r, flipRight);
        }
        if (SCALE) {
            l = _mm_mul_ps(a4, l);
            r = _mm_mul_ps(b4, r);
        }
        toL = _mm_add_ps(l, offset);
        toR = _mm_add_ps(r, offset);
    };
    // The offsets of frames i..i+3 are the table's four values from the counter at i.
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 offset = _mm_loadu_ps(DENORMAL_OFFSETS.values + ((counter + i) & 255));
        __m128 l, r;
        pan(_mm_loadu_ps(fromLeft + i), _mm_loadu_ps(fromRight + i), offset, l, r);
        _mm_storeu_ps(left + i, l);
        _mm_storeu_ps(right + i, r);
    }
    for (; i < n; ++i) {
        __m128 l, r;
        pan(_mm_load_ss(fromLeft + i), _mm_load_ss(fromRight + i),
            _mm_load_ss(DENORMAL_OFFSETS.values + ((counter + i) & 255)), l, r);
        _mm_store_ss(left + i, l);
        _mm_store_ss(right + i, r);
    }
    return static_cast<uint8_t>(counter + n);
}

// Whether a stage of the chain can write the pair it runs on (or move the result to the
// other pair). The taps only read it, and an id that names no stage does nothing.
bool MayChangePair(uint8_t id) {
    return id == COMPONENT_EQ || id == COMPONENT_MULTIBAND || id == COMPONENT_LIMITER ||
           id == COMPONENT_REVERB || id == COMPONENT_IMAGING;
}

}  // namespace

void Engine::RaisePeak(std::atomic<float>& peak, float value) {
    if (value > peak.load(std::memory_order_relaxed)) {
        peak.store(value, std::memory_order_relaxed);
    }
}

uint32_t Engine::Process(uint32_t n, float* inLeft, float* inRight, float* outLeft,
                         float* outRight) {
    ParamSet p;
    static_cast<EngineInterface*>(this)->StepEqAndGetParams(&p);

    ScopedLock guard(lock_);

    if (p.switches[SWITCH_GLOBAL_BYPASS]) {
        // Copies only what is elsewhere: an empty block may come with no buffers, and a
        // block processed in place is already where it belongs.
        if (n > 0 && outLeft != inLeft) {
            std::memcpy(outLeft, inLeft, sizeof(float) * n);
        }
        if (n > 0 && outRight != inRight) {
            std::memcpy(outRight, inRight, sizeof(float) * n);
        }
        return n;
    }

    processed_.store(true, std::memory_order_release);
    float peaks[2];
    ApplyGain(inLeft, inRight, inLeft, inRight, n, GainOf(p.values[PARAM_INPUT_GAIN]), peaks);
    RaisePeak(peaks_.inputLeft, peaks[0]);
    RaisePeak(peaks_.inputRight, peaks[1]);

    if (!EnsureScratch(n)) {
        return 0;
    }

    // Pair 0 is the input pair, pair 1 the output pair; the reverb swaps them.
    float* left[2] = {inLeft, outLeft};
    float* right[2] = {inRight, outRight};
    int cur = 0;
    // At an output gain of exactly 1 on a result already in the output pair the output
    // gain only measures the pair. The first scope tap after the last stage that can
    // change the pair sees the result as it stands, so its pass takes that measurement.
    const float outputGain = GainOf(p.values[PARAM_OUTPUT_GAIN]);
    uint32_t measureAt = ORDER_PARAM_COUNT;
    if (outputGain == 1.0f) {
        for (uint32_t k = ORDER_PARAM_COUNT; k-- > 0 && !MayChangePair(p.order[k]);) {
            if (p.order[k] == COMPONENT_SCOPE) {
                measureAt = k;
            }
        }
    }
    bool measured = false;
    float outputPeaks[2];
    for (uint32_t k = 0; k < ORDER_PARAM_COUNT; ++k) {
        const int other = 1 - cur;
        switch (p.order[k]) {
        case COMPONENT_SPECTRUM:
            FeedSpectrum(n, left[cur], right[cur], p);
            break;
        case COMPONENT_SCOPE:
            if (k == measureAt && left[cur] == outLeft && right[cur] == outRight) {
                FeedScope(n, left[cur], right[cur], p, outputPeaks);
                measured = true;
            } else {
                FeedScope(n, left[cur], right[cur], p);
            }
            break;
        case COMPONENT_EQ:
            if (!p.switches[SWITCH_EQ_BYPASS]) {
                eq_.ProcessStereo(left[cur], right[cur], static_cast<int32_t>(n));
            }
            break;
        case COMPONENT_MULTIBAND:
            ProcessMultiband(n, left[cur], right[cur], p);
            break;
        case COMPONENT_LIMITER:
            limiter_.Process(left[cur], right[cur], n, p.switches[SWITCH_LIMITER_BYPASS] != 0);
            break;
        case COMPONENT_REVERB:
            if (!p.switches[SWITCH_REVERB_BYPASS]) {
                reverb_.ProcessReplace(left[cur], right[cur], left[other], right[other],
                                       static_cast<int32_t>(n));
                cur = other;
            }
            break;
        case COMPONENT_IMAGING:
            if (!p.switches[SWITCH_IMAGING_BYPASS]) {
                ProcessImaging(n, left[cur], right[cur], p);
            }
            break;
        default:
            break;
        }
    }
    // A result still in the input pair is copied to the output pair by the output
    // gain itself: the copy is exact, so the product is the same as copy, then gain.
    if (measured) {
        peaks[0] = outputPeaks[0];
        peaks[1] = outputPeaks[1];
    } else {
        const float* resultLeft = left[cur];
        const float* resultRight = right[cur];
        ApplyGain(resultLeft, resultRight, outLeft, outRight, n, outputGain, peaks);
    }
    RaisePeak(peaks_.outputLeft, peaks[0]);
    RaisePeak(peaks_.outputRight, peaks[1]);
    return n;
}

void Engine::ProcessMultiband(uint32_t n, float* left, float* right, const ParamSet& p) {
    const bool bassBypass = p.switches[SWITCH_BASS_COMPRESSOR_BYPASS] != 0;
    const bool saturatorBypass = p.switches[SWITCH_SATURATOR_BYPASS] != 0;
    float taken[2] = {bandPeaks_[0].load(std::memory_order_relaxed),
                      bandPeaks_[1].load(std::memory_order_relaxed)};
    float bandPeaks[2] = {taken[0], taken[1]};
    crossover_.Process(left, right, lowLeft_, lowRight_, midLeft_, midRight_, highLeft_,
                       highRight_, bandPeaks, n, bassBypass, saturatorBypass);
    // Written back only where the editor did not take the peak meanwhile: a taken peak
    // must not come back (this block's part of it is lost, as with every meter take).
    for (int k = 0; k < 2; ++k) {
        bandPeaks_[k].compare_exchange_strong(taken[k], bandPeaks[k], std::memory_order_relaxed);
    }
    if (!bassBypass) {
        bassCompressor_.Process(lowLeft_, lowRight_, n, false);
    }
    // The bands summed back, four samples at a time, each channel in its own order. The
    // saturator runs inside the sum: the high band goes through it on the way, as its own
    // pass in place would have left it. The band arrays are read through locals: the
    // stores to left and right could otherwise be taken to change the members and have
    // them loaded again for every four frames.
    const float* const lowL = lowLeft_;
    const float* const lowR = lowRight_;
    const float* const midL = midLeft_;
    const float* const midR = midRight_;
    const float* const highL = highLeft_;
    const float* const highR = highRight_;
    auto sum = [&](auto high) {
        uint32_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m128 l = _mm_add_ps(
                _mm_add_ps(high(_mm_loadu_ps(highL + i)), _mm_loadu_ps(lowL + i)),
                _mm_loadu_ps(midL + i));
            const __m128 r = _mm_add_ps(
                _mm_add_ps(_mm_loadu_ps(midR + i), high(_mm_loadu_ps(highR + i))),
                _mm_loadu_ps(lowR + i));
            _mm_storeu_ps(left + i, l);
            _mm_storeu_ps(right + i, r);
        }
        for (; i < n; ++i) {
            const float h0 = _mm_cvtss_f32(high(_mm_set_ss(highL[i])));
            const float h1 = _mm_cvtss_f32(high(_mm_set_ss(highR[i])));
            left[i] = (h0 + lowL[i]) + midL[i];
            right[i] = (midR[i] + h1) + lowR[i];
        }
    };
    if (!saturatorBypass && saturator_.Active()) {
        const Saturator::Lanes s = saturator_.Settings();
        sum([&s](__m128 h) { return Saturator::Apply(s, h); });
    } else {
        sum([](__m128 h) { return h; });
    }
}

void Engine::ProcessImaging(uint32_t n, float* left, float* right, const ParamSet& p) {
    const bool swap = p.switches[SWITCH_SWAP_CHANNELS] != 0;
    const float* fromLeft = swap ? right : left;
    const float* fromRight = swap ? left : right;
    const bool invertLeft = p.switches[SWITCH_INVERT_LEFT] != 0;
    const bool invertRight = p.switches[SWITCH_INVERT_RIGHT] != 0;
    const int32_t sign = static_cast<int32_t>(0x80000000u);
    const __m128 flipLeft = _mm_castsi128_ps(_mm_set1_epi32(invertLeft ? sign : 0));
    const __m128 flipRight = _mm_castsi128_ps(_mm_set1_epi32(invertRight ? sign : 0));
    // Pan always runs, so every sample receives the denormal offset.
    const float pan = p.values[PARAM_PAN];
    const float a = 1.0f - pan;
    const float b = 1.0f + pan;
    const __m128 a4 = _mm_set1_ps(a);
    const __m128 b4 = _mm_set1_ps(b);
    const bool flip = invertLeft || invertRight;
    const bool scale = a != 1.0f || b != 1.0f;
    auto run = flip ? (scale ? PanPass<true, true> : PanPass<true, false>)
                    : (scale ? PanPass<false, true> : PanPass<false, false>);
    imagingDenormalCounter_ = run(fromLeft, fromRight, left, right, n, flipLeft, flipRight, a4, b4,
                                  imagingDenormalCounter_);
    widener_.Process(left, right, n);
    if (p.switches[SWITCH_MIX_TO_MONO]) {
        const __m128 half = _mm_set1_ps(0.5f);
        uint32_t k = 0;
        for (; k + 4 <= n; k += 4) {
            const __m128 m = _mm_mul_ps(_mm_add_ps(_mm_loadu_ps(left + k), _mm_loadu_ps(right + k)), half);
            _mm_storeu_ps(left + k, m);
            _mm_storeu_ps(right + k, m);
        }
        for (; k < n; ++k) {
            const float m = (left[k] + right[k]) * 0.5f;
            left[k] = m;
            right[k] = m;
        }
    }
}

bool Engine::EnsureScratch(uint32_t n) {
    float** buffers[6] = {&lowLeft_, &lowRight_, &midLeft_, &midRight_, &highLeft_, &highRight_};
    // The widener's block arrays grow here too, so that its Process never allocates.
    return GrowArrays(buffers, n, scratchCapacity_) && widener_.EnsureCapacity(n);
}

int32_t Engine::RunEqualizer(uint32_t n, float* left, float* right, float* scratchLeft,
                             float* scratchRight) {
    eq_.ProcessChannel(left, static_cast<int32_t>(n), scratchLeft, 0);
    return eq_.ProcessChannel(right, static_cast<int32_t>(n), scratchRight, 1);
}

void Engine::RunReverb(uint32_t n, const float* inL, const float* inR, float* outL, float* outR) {
    reverb_.ProcessReplace(inL, inR, outL, outR, static_cast<int32_t>(n));
}
