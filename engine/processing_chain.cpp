// Engine::Process and the stages the engine runs itself.
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "engine/engine.h"
#include "engine/grow_arrays.h"

namespace {

// The gain of a level in dB, computed in double and rounded to float once per block.
float GainOf(float db) { return static_cast<float>(std::pow(10.0, db * 0.05)); }

// Applies g in place and returns the largest |x| of the result.
float ApplyGain(float* buf, uint32_t n, float g) {
    float peak = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        buf[i] *= g;
        const float a = std::fabs(buf[i]);
        if (a > peak) {
            peak = a;
        }
    }
    return peak;
}

// The denormal offset's sign for a counter value: subtract for 0..127, add for 128..255.
inline float DenormalOffset(uint8_t counter) {
    return counter < 128 ? -ANTI_DENORMAL_OFFSET : ANTI_DENORMAL_OFFSET;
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
        std::memcpy(outLeft, inLeft, sizeof(float) * n);
        std::memcpy(outRight, inRight, sizeof(float) * n);
        return n;
    }

    processed_.store(true, std::memory_order_release);
    const float inputGain = GainOf(p.values[PARAM_INPUT_GAIN]);
    RaisePeak(peaks_.inputLeft, ApplyGain(inLeft, n, inputGain));
    RaisePeak(peaks_.inputRight, ApplyGain(inRight, n, inputGain));

    if (!EnsureScratch(n)) {
        return 0;
    }

    // Pair 0 is the input pair, pair 1 the output pair; the reverb swaps them.
    float* left[2] = {inLeft, outLeft};
    float* right[2] = {inRight, outRight};
    int cur = 0;
    for (uint32_t k = 0; k < ORDER_PARAM_COUNT; ++k) {
        const int other = 1 - cur;
        switch (p.order[k]) {
        case COMPONENT_SPECTRUM:
            FeedSpectrum(n, left[cur], right[cur], p);
            break;
        case COMPONENT_SCOPE:
            FeedScope(n, left[cur], right[cur], p);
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
    if (cur == 0) {
        std::memcpy(outLeft, inLeft, sizeof(float) * n);
        std::memcpy(outRight, inRight, sizeof(float) * n);
    }

    const float outputGain = GainOf(p.values[PARAM_OUTPUT_GAIN]);
    RaisePeak(peaks_.outputLeft, ApplyGain(outLeft, n, outputGain));
    RaisePeak(peaks_.outputRight, ApplyGain(outRight, n, outputGain));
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
    if (!saturatorBypass) {
        saturator_.Process(highLeft_, highRight_, n);
    }
    // The bands summed back, four samples at a time, each channel in its own order.
    uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 l = _mm_add_ps(_mm_add_ps(_mm_loadu_ps(highLeft_ + i), _mm_loadu_ps(lowLeft_ + i)),
                                    _mm_loadu_ps(midLeft_ + i));
        const __m128 r = _mm_add_ps(_mm_add_ps(_mm_loadu_ps(midRight_ + i), _mm_loadu_ps(highRight_ + i)),
                                    _mm_loadu_ps(lowRight_ + i));
        _mm_storeu_ps(left + i, l);
        _mm_storeu_ps(right + i, r);
    }
    for (; i < n; ++i) {
        left[i] = (highLeft_[i] + lowLeft_[i]) + midLeft_[i];
        right[i] = (midRight_[i] + highRight_[i]) + lowRight_[i];
    }
}

void Engine::ProcessImaging(uint32_t n, float* left, float* right, const ParamSet& p) {
    if (p.switches[SWITCH_SWAP_CHANNELS]) {
        for (uint32_t i = 0; i < n; ++i) {
            const float t = left[i];
            left[i] = right[i];
            right[i] = t;
        }
    }
    if (p.switches[SWITCH_INVERT_LEFT]) {
        for (uint32_t i = 0; i < n; ++i) {
            left[i] = -left[i];
        }
    }
    if (p.switches[SWITCH_INVERT_RIGHT]) {
        for (uint32_t i = 0; i < n; ++i) {
            right[i] = -right[i];
        }
    }
    // Pan always runs, so every sample receives the denormal offset.
    const float pan = p.values[PARAM_PAN];
    const float a = 1.0f - pan;
    const float b = 1.0f + pan;
    for (uint32_t i = 0; i < n; ++i) {
        const float offset = DenormalOffset(imagingDenormalCounter_);
        left[i] = a * left[i] + offset;
        right[i] = b * right[i] + offset;
        ++imagingDenormalCounter_;
    }
    widener_.Process(left, right, n);
    if (p.switches[SWITCH_MIX_TO_MONO]) {
        for (uint32_t i = 0; i < n; ++i) {
            const float m = (left[i] + right[i]) * 0.5f;
            left[i] = m;
            right[i] = m;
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
