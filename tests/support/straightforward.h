// The engine's signal paths in their straightforward per-sample form, kept as the
// reference that the fast forms are checked against bit for bit: the same state, the
// same setters' results and the same order of operations, in the plain loops the
// modules had before they were made fast.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <complex>
#include <cstring>
#include <vector>

#include "engine/dynamics_processor.h"
#include "engine/engine.h"
#include "engine/filter_designer.h"
#include "engine/gain_pow.h"
#include "engine/param_set.h"
#include "engine/reverb_tunings.h"

namespace straightforward {

// Saturator::Process with a branch on the sign.
inline void Saturate(float* buf, uint32_t n, float drive, float wet, float dry) {
    // At unity drive the buffer is left untouched and wet and dry are ignored. The curve below is
    // no identity even then: an input of 1 would come out as 0.5.
    if (drive == 1.0f) {
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const float x = buf[i];
        const float u = x * drive;
        // Both branches give u / (1 + |u|): u = 3 gives 1 - 1/4 = 0.75 and u = -3 gives 1/4 - 1 =
        // -0.75. The branch keeps each denominator at 1 or more, so nothing divides by zero. The
        // written form decides the rounding, so an algebraic rewrite may change the last bits.
        const float y = u > 0.0f ? 1.0f - 1.0f / (1.0f + u) : 1.0f / (1.0f - u) - 1.0f;
        buf[i] = y * wet + x * dry;
    }
}

// The four equaliser bands of one channel, one kit section after another per sample.
struct EqChannel {
    // The section values have no initialisers, so the coefficients and both memories m0 and m1
    // must be filled before the first Run. The memories then carry over from one block to the
    // next.
    struct Section {
        float b0, b1, b2, a1, a2, m0, m1;
    } s[4];
    void Run(float* buf, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            float x = buf[i];
            for (Section& q : s) {
                // The order matters: y uses the old m0, the new m0 uses the old m1, and m1 is
                // replaced last. The feedback terms a1 and a2 are subtracted, so they are stored
                // with the signs of the denominator.
                const float y = q.b0 * x + q.m0;
                q.m0 = q.b1 * x - q.a1 * y + q.m1;
                q.m1 = q.b2 * x - q.a2 * y;
                x = y;
            }
            buf[i] = x;
        }
    }
};

// ReverbModel with every filter run per frame.
class Reverb {
public:
    // Cuts storage_ into consecutive slices, the combs and then the allpasses of channel 0,
    // followed by those of channel 1. The sizes must add up to no more than REVERB_STORAGE_LENGTH.
    // storage_ is declared last but is already built when this body runs.
    Reverb() {
        float* next = storage_.data();
        for (int c = 0; c < 2; ++c) {
            for (int k = 0; k < REVERB_COMBS; ++k) {
                comb_[c][k].buffer = next;
                comb_[c][k].size = ReverbCombTuning(c, k);
                next += comb_[c][k].size;
            }
            for (int k = 0; k < REVERB_ALLPASSES; ++k) {
                allpass_[c][k].buffer = next;
                allpass_[c][k].size = ReverbAllpassTuning(c, k);
                next += allpass_[c][k].size;
            }
        }
        // The setters that call Update work with partly set values at first; the derived
        // coefficients are complete once the last call has run.
        SetWet(REVERB_INITIAL_WET);
        SetRoomSize(REVERB_INITIAL_ROOM);
        SetDry(REVERB_INITIAL_DRY);
        SetDamp(REVERB_INITIAL_DAMP);
        SetWidth(REVERB_INITIAL_WIDTH);
        SetMode(REVERB_INITIAL_MODE);
    }
    // The filters hold pointers into this object's own storage_, so a memberwise copy would run on
    // the source's delay lines.
    Reverb(const Reverb&) = delete;
    Reverb& operator=(const Reverb&) = delete;

    void SetRoomSize(float v) { roomSize_ = v * REVERB_SCALE_ROOM + REVERB_OFFSET_ROOM; Update(); }
    void SetDamp(float v) { damp_ = v * REVERB_SCALE_DAMP; Update(); }
    void SetWet(float v) { wet_ = v * REVERB_SCALE_WET; Update(); }
    void SetDry(float v) { dry_ = v * REVERB_SCALE_DRY; }
    void SetWidth(float v) { width_ = v; Update(); }
    void SetMode(float v) { mode_ = v; Update(); }
    // Does nothing while frozen, so the held sound survives. Otherwise it clears the delay lines;
    // each comb's store and all positions keep their values.
    void Mute() {
        if (mode_ < REVERB_FREEZE_MODE) {
            std::fill(storage_.begin(), storage_.end(), 0.0f);
        }
    }

    void ProcessReplace(const float* inL, const float* inR, float* outL, float* outR, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            // gain_ is 0 while frozen, so no new input enters the tank. The input is read before
            // either output is written, which lets outL be inL and outR be inR.
            const float input = (inL[i] + inR[i]) * gain_;
            float l = 0.0f, r = 0.0f;
            // The combs run in parallel on the same input and are summed in index order; the
            // allpasses then run in series on that sum. Another order of additions could round
            // differently.
            for (int k = 0; k < REVERB_COMBS; ++k) {
                l += comb_[0][k].Step(input);
                r += comb_[1][k].Step(input);
            }
            for (int k = 0; k < REVERB_ALLPASSES; ++k) {
                l = allpass_[0][k].Step(l);
                r = allpass_[1][k].Step(r);
            }
            outL[i] = inL[i] * dry_ + l * wet1_ + r * wet2_;
            outR[i] = inR[i] * dry_ + r * wet1_ + l * wet2_;
        }
    }

private:
    struct Comb {
        float feedback = 0, store = 0, damp1 = 0, damp2 = 0;
        float* buffer = nullptr;
        int32_t size = 0, index = 0;
        // Returns the sample written size steps ago and feeds it back through a one-pole low-pass
        // held in store. When frozen, feedback is 1, damp1 is 0 and damp2 is 1, so with zero input
        // the slot gets back just what was read and the loop repeats unchanged.
        float Step(float x) {
            const float out = buffer[index];
            store = out * damp2 + store * damp1;
            buffer[index] = x + store * feedback;
            if (++index >= size) {
                index = 0;
            }
            return out;
        }
    };
    struct Allpass {
        float feedback = REVERB_ALLPASS_FEEDBACK;
        float* buffer = nullptr;
        int32_t size = 0, index = 0;
        // An impulse of 1 into an empty line gives -1 at once, then 1 after size steps, then
        // feedback, then feedback squared, each size steps apart.
        float Step(float x) {
            const float b = buffer[index];
            buffer[index] = x + b * feedback;
            if (++index >= size) {
                index = 0;
            }
            return b - x;
        }
    };
    // Derives the working coefficients from the stored settings. wet1_ and wet2_ share out wet_:
    // width 1 gives wet_ and 0, width 0 gives half each and so the same wet signal on both sides.
    // Freezing overrides only the derived values, so roomSize_ and damp_ come back when the mode
    // drops below the freeze limit.
    void Update() {
        wet1_ = wet_ * (width_ + 1.0f) * 0.5f;
        wet2_ = wet_ * (1.0f - width_) * 0.5f;
        const bool frozen = mode_ >= REVERB_FREEZE_MODE;
        const float room = frozen ? 1.0f : roomSize_;
        const float damp = frozen ? 0.0f : damp_;
        gain_ = frozen ? 0.0f : REVERB_FIXED_GAIN;
        for (auto& channel : comb_) {
            for (Comb& c : channel) {
                c.feedback = room;
                c.damp1 = damp;
                c.damp2 = 1.0f - damp;
            }
        }
    }

    float gain_ = REVERB_FIXED_GAIN, roomSize_ = 0, damp_ = 0, wet_ = 0, wet1_ = 0, wet2_ = 0;
    float dry_ = 0, width_ = 0, mode_ = 0;
    Comb comb_[2][REVERB_COMBS];
    Allpass allpass_[2][REVERB_ALLPASSES];
    std::vector<float> storage_ = std::vector<float>(REVERB_STORAGE_LENGTH, 0.0f);
};

// The histogram bin of a level by its definition, one comparison after the other: bin k
// holds table[k + 1] < level <= table[k], levels above 1 count in bin 0, and the rest
// (at or below table[127], NaN, negative levels) in bin 127.
inline uint32_t LevelBin(float level) {
    const float* table = LevelBinTable();
    if (level > table[0]) {
        return 0;
    }
    // The table falls as k grows, so the first entry below the level settles the bin. The loop
    // stops at k + 1 = LEVEL_HISTOGRAM_BINS - 1, the last entry it reads.
    for (uint32_t k = 0; k + 1 < LEVEL_HISTOGRAM_BINS; ++k) {
        if (level > table[k + 1]) {
            return k;
        }
    }
    return LEVEL_HISTOGRAM_BINS - 1;
}

// DynamicsProcessor::Process sample by sample: the envelope, the histogram entry, the
// power of every sample at or above the threshold, the gain, the delay and the output in
// turn. The settings come from a processor's getters (Sync) and from SetDrive and
// SetMix's own formulas; the state starts as a new processor's.
class Dynamics {
public:
    Dynamics() {
        // The marker tells an unused ring slot from a bin number, so the first trip round the ring
        // takes nothing out of counts.
        for (uint32_t& e : ring) {
            e = LEVEL_RING_EMPTY;
        }
    }
    // Copies settings and leaves the envelope, gain, histogram and delayed samples alone. An
    // inverse ratio of 0.25 gives the exponent -0.75. A shorter lookahead can leave delayIndex
    // outside the part of the delay in use, so it is then restarted at 0.
    void Sync(const DynamicsProcessor& d) {
        decay = d.DecayCoeff();
        attack = d.AttackCoeff();
        release = d.ReleaseCoeff();
        threshold = d.Threshold();
        exponent = d.InverseRatio() - 1.0f;
        outputGain = d.OutputGain();
        lookahead = d.Lookahead();
        if (delayIndex >= lookahead) {
            delayIndex = 0;
        }
    }
    // 20 dB gives 10, and 0 dB gives exactly 1, the value for which Process skips the saturating
    // curve.
    void SetDrive(float db) { drive = static_cast<float>(std::pow(10.0, db * 0.05)); }
    void SetMix(float percent) {
        wet = percent * 0.01f;
        dry = 1.0f - wet;
    }

    void Process(float* a, float* b, uint32_t n, bool measureOnly) {
        for (uint32_t i = 0; i < n; ++i) {
            const float la = std::fabs(a[i]);
            const float lb = std::fabs(b[i]);
            // The louder channel sets one level, and so one gain, for both, which keeps their
            // balance. The envelope rises at once and falls by the factor decay. A NaN level fails
            // the comparison with the envelope, so it never gets into it.
            const float level = la > lb ? la : lb;
            if (level > envelope) {
                envelope = level;
            } else {
                envelope *= decay;
            }
            // One sample in eight is entered, counted across blocks, so the block size does not
            // matter. The new bin replaces the oldest in the ring and counts follows, which makes
            // the histogram a sliding window of the last LEVEL_RING_LENGTH entries.
            if (entryCounter == 0) {
                const uint32_t bin = LevelBin(envelope);
                const uint32_t old = ring[ringIndex];
                // counts is public and may be changed between calls; the test for more than 0
                // keeps the unsigned count from wrapping.
                if (old < LEVEL_RING_EMPTY && counts[old] > 0) {
                    --counts[old];
                }
                ++counts[bin];
                ring[ringIndex] = bin;
                ringIndex = (ringIndex + 1) % LEVEL_RING_LENGTH;
            }
            entryCounter = (entryCounter + 1) % 8;
            // Measuring stops here: envelope and histogram move on, while the gain, the delay
            // lines and the caller's samples stay as they are.
            if (measureOnly) {
                continue;
            }
            float target = 1.0f;
            if (envelope >= threshold) {
                // With threshold 0.25, envelope 1 and exponent -0.75 the target is 4^-0.75, about
                // 0.354. The level of 1 thus comes down to 0.354, which is 0.25 * 4^0.25.
                target = GainPow(envelope / threshold, exponent);
            }
            // Attack closes in on the target: gain 1, target 0.5 and attack 0.9 give 0.95. Release
            // heads for 1 and not for the target: gain 0.5 and release 0.9 give 0.55. If that
            // passes the target, the attack branch pulls it back on a later sample.
            if (target < gain) {
                gain = (gain - target) * attack + target;
            } else {
                gain = (gain - 1.0f) * release + 1.0f;
            }
            const float m = outputGain * gain;
            // The input is stored, the index moves on, and the slot it reaches is the oldest one.
            // A lookahead of 50 therefore delays by 49 samples, and a lookahead of 1 reads back
            // the sample just stored. The lookahead must not exceed DYNAMICS_DELAY_LENGTH.
            delayA[delayIndex] = a[i];
            delayB[delayIndex] = b[i];
            delayIndex = delayIndex + 1 >= lookahead ? 0 : delayIndex + 1;
            const float da = delayA[delayIndex];
            const float db = delayB[delayIndex];
            if (drive == 1.0f) {
                a[i] = m * da;
                b[i] = m * db;
            } else {
                // The curve is the one in Saturate, but the dry share here is the driven sample sa
                // or sb, where Saturate mixes in its undriven input.
                const float md = m * drive;
                const float sa = md * da;
                const float sb = md * db;
                const float ya = sa > 0.0f ? 1.0f - 1.0f / (1.0f + sa) : 1.0f / (1.0f - sa) - 1.0f;
                const float yb = sb > 0.0f ? 1.0f - 1.0f / (1.0f + sb) : 1.0f / (1.0f - sb) - 1.0f;
                a[i] = ya * wet + sa * dry;
                b[i] = yb * wet + sb * dry;
            }
        }
    }

    float envelope = 0.0f, gain = 1.0f;
    uint32_t counts[LEVEL_HISTOGRAM_BINS] = {};

private:
    float decay = 0, attack = 0, release = 0, threshold = 1, exponent = 0, outputGain = 1;
    float drive = 1.0f, wet = 1.0f, dry = 0.0f;
    int32_t lookahead = 50, delayIndex = 0, entryCounter = 0;
    float delayA[DYNAMICS_DELAY_LENGTH] = {}, delayB[DYNAMICS_DELAY_LENGTH] = {};
    uint32_t ring[LEVEL_RING_LENGTH];
    uint32_t ringIndex = 0;
};

// StereoWidener with each channel's split run one channel after the other per sample.
class Widener {
public:
    // The designs and memories have no initialisers; this call fills them through Redesign.
    Widener() { SetCutoff(cutoff_); }
    void SetCutoff(float hz) {
        cutoff_ = hz;
        Redesign();
    }
    void SetSampleRate(uint32_t rate) {
        // Redesign clears the filter memories, so repeating the current rate must not reach it.
        // SetCutoff has no such test and clears them each time.
        if (rate != rate_) {
            rate_ = rate;
            Redesign();
        }
    }
    void Process(float* left, float* right, uint32_t n) {
        // With the cutoff at or above half the rate, 22050 Hz at 44100, Redesign leaves both
        // designs zeroed, so the split is skipped and the block passes unchanged.
        if (cutoff_ >= rate_ * 0.5) {
            return;
        }
        std::vector<float> lowA(n), lowB(n), highA(n), highB(n);
        float* in[2] = {left, right};
        float* low[2] = {lowA.data(), lowB.data()};
        float* high[2] = {highA.data(), highB.data()};
        for (uint32_t i = 0; i < n; ++i) {
            for (int c = 0; c < 2; ++c) {
                Memory& m = memory_[c];
                const float x = in[c][i];
                // The low and high sections share one input history, so it moves on only after
                // both have stepped.
                low[c][i] = static_cast<float>(m.low.Step(x, m.input[0], m.input[1], 2.0, lowPass_));
                high[c][i] = static_cast<float>(m.high.Step(x, m.input[0], m.input[1], -2.0, highPass_));
                m.input[1] = m.input[0];
                m.input[0] = x;
            }
        }
        // Only the high band is widened. A width of 0 rebuilds it as it was; at 0.75, highs of 1
        // and 0 give mid 1 and side 1.75, so 1.375 goes left and -0.375 right.
        const float scale = width + 1.0f;
        for (uint32_t i = 0; i < n; ++i) {
            const float mid = highA[i] + highB[i];
            const float side = (highA[i] - highB[i]) * scale;
            left[i] = lowA[i] + (mid + side) * 0.5f;
            right[i] = lowB[i] + (mid - side) * 0.5f;
        }
    }
    float width = 0.75f;

private:
    void Redesign() {
        const float alpha = static_cast<float>(static_cast<double>(cutoff_) / rate_);
        std::memset(&lowPass_, 0, sizeof(lowPass_));
        std::memset(&highPass_, 0, sizeof(highPass_));
        // Negating the very test Process uses keeps the two in agreement, even for a NaN cutoff.
        if (!(cutoff_ >= rate_ * 0.5)) {
            DesignFilter(FILTER_BUTTERWORTH | FILTER_LOWPASS, &lowPass_, alpha, alpha, 2);
            DesignFilter(FILTER_BUTTERWORTH | FILTER_HIGHPASS, &highPass_, alpha, alpha, 2);
        }
        std::memset(memory_, 0, sizeof(memory_));
    }
    struct Memory {
        double input[2];
        SquaredSection low, high;
    };
    uint32_t rate_ = 44100;
    float cutoff_ = 200.0f;
    FilterDesign lowPass_, highPass_;
    Memory memory_[2];
};

// Engine::Process with the imaging stage alone in the order (or no stage at all): the
// input gain and its peak per sample, the stage as its separate passes (swap, inverts,
// pan with the offset counter, widener, mono mix), the final copy, then the output gain.
// The peaks are raised per block and taken (reset to 0) by the caller.
struct ImagingChain {
    Widener widener;
    float values[FLOAT_PARAM_COUNT] = {};
    uint8_t switches[SWITCH_PARAM_COUNT] = {};
    bool imaging = true;
    uint8_t counter = 0;
    float peaks[4] = {0, 0, 0, 0};  // input left, right, output left, right

    // Scales in place and returns the peak after the gain. A NaN sample fails the comparison and
    // leaves the peak alone.
    static float Gain(float* buf, uint32_t n, float db) {
        const float g = static_cast<float>(std::pow(10.0, db * 0.05));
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
    static void Raise(float& peak, float value) {
        if (value > peak) {
            peak = value;
        }
    }
    // The input buffers are working space: the input gain and the imaging stage change them in
    // place before the copy to the outputs. The input peaks are taken before the swap, so they
    // belong to the channels as they came in.
    void Process(uint32_t n, float* inLeft, float* inRight, float* outLeft, float* outRight) {
        Raise(peaks[0], Gain(inLeft, n, values[PARAM_INPUT_GAIN]));
        Raise(peaks[1], Gain(inRight, n, values[PARAM_INPUT_GAIN]));
        if (imaging && !switches[SWITCH_IMAGING_BYPASS]) {
            float* left = inLeft;
            float* right = inRight;
            if (switches[SWITCH_SWAP_CHANNELS]) {
                for (uint32_t i = 0; i < n; ++i) {
                    std::swap(left[i], right[i]);
                }
            }
            // The inverts follow the swap, so with both switches on this one flips the signal that
            // came in on the right.
            if (switches[SWITCH_INVERT_LEFT]) {
                for (uint32_t i = 0; i < n; ++i) {
                    left[i] = -left[i];
                }
            }
            if (switches[SWITCH_INVERT_RIGHT]) {
                for (uint32_t i = 0; i < n; ++i) {
                    right[i] = -right[i];
                }
            }
            // The pan is linear: 0 leaves both sides at 1, 0.5 gives left 0.5 and right 1.5, and 1
            // gives 0 and 2.
            const float a = 1.0f - values[PARAM_PAN];
            const float b = 1.0f + values[PARAM_PAN];
            for (uint32_t i = 0; i < n; ++i) {
                // The 8-bit counter wraps at 256, giving 128 samples of each sign. It carries on
                // across blocks and stands still while the stage is bypassed, so a block's offsets
                // depend on how many samples the stage has handled before.
                const float offset = counter < 128 ? -1e-10f : 1e-10f;
                left[i] = a * left[i] + offset;
                right[i] = b * right[i] + offset;
                ++counter;
            }
            widener.Process(left, right, n);
            if (switches[SWITCH_MIX_TO_MONO]) {
                for (uint32_t i = 0; i < n; ++i) {
                    left[i] = right[i] = (left[i] + right[i]) * 0.5f;
                }
            }
        }
        std::copy(inLeft, inLeft + n, outLeft);
        std::copy(inRight, inRight + n, outRight);
        Raise(peaks[2], Gain(outLeft, n, values[PARAM_OUTPUT_GAIN]));
        Raise(peaks[3], Gain(outRight, n, values[PARAM_OUTPUT_GAIN]));
    }
};

constexpr double CROSSOVER_PI = 3.141592653589793;

// The crossover's band-pass feedback, designed in double as the crossover does.
inline void CrossoverBandFeedback(double alpha1, double alpha2, double feedback[4]) {
    using Complex = std::complex<double>;
    // Bends the edges, given as fractions of the sample rate, to fit the bilinear transform below:
    // 0.25 gives 2 * tan(pi / 4) = 2. Both must lie below 0.5, where the tangent has its pole, and
    // they must differ, since a zero bandwidth would make h zero and w0 / h meaningless.
    const double w1 = 2.0 * std::tan(CROSSOVER_PI * alpha1);
    const double w2 = 2.0 * std::tan(CROSSOVER_PI * alpha2);
    const double w0 = std::sqrt(w1 * w2);
    const double bw = w2 - w1;
    // The prototype's poles e^(j 3 pi / 4) and e^(j 5 pi / 4).
    const Complex prototype[2] = {std::polar(1.0, 0.75 * CROSSOVER_PI), std::polar(1.0, 1.25 * CROSSOVER_PI)};
    Complex poles[4];
    for (int i = 0; i < 2; ++i) {
        // The low-pass to band-pass step turns each prototype pole p into the two roots of s^2 - p
        // * bw * s + w0^2 = 0, which are h * (1 + t) and h * (1 - t) with h = p * bw / 2.
        const Complex h = 0.5 * prototype[i] * bw;
        const Complex ratio = w0 / h;
        const Complex t = std::sqrt(1.0 - ratio * ratio);
        poles[i] = h * (1.0 + t);
        poles[2 + i] = h * (1.0 - t);
    }
    // Multiply out (z - p) over the z-plane poles, lowest power first.
    Complex c[5] = {1.0, 0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < 4; ++k) {
        const Complex p = (2.0 + poles[k]) / (2.0 - poles[k]);
        // Runs downwards so that c[i - 1] still holds the value from before this factor. After
        // poles p and q, c is p * q, -(p + q), 1.
        for (int i = k + 1; i >= 1; --i) {
            c[i] = c[i - 1] - p * c[i];
        }
        c[0] = -p * c[0];
    }
    for (int i = 0; i < 4; ++i) {
        // c[4] is 1, so the negated rest are the recursion's weights. feedback[3] belongs to the
        // latest output and feedback[0] to the one four samples back, as Band pairs them. The
        // poles form conjugate pairs, so the imaginary parts are rounding residue.
        feedback[i] = -c[i].real();
    }
}


// Crossover with each channel's three bands run one channel after the other per
// sample, the peaks raised by std::fmax per sample.
class Crossover {
public:
    Crossover() {
        std::memset(&lowPass_, 0, sizeof(lowPass_));
        std::memset(&bandPass_, 0, sizeof(bandPass_));
        std::memset(&highPass_, 0, sizeof(highPass_));
        SetLowCutoff(lowCutoff_);
        SetHighCutoff(highCutoff_);
    }
    void SetLowCutoff(float hz) { lowCutoff_ = hz; Design(); }
    void SetHighCutoff(float hz) { highCutoff_ = hz; Design(); }
    void SetSampleRate(uint32_t rate) {
        if (rate != rate_) {
            rate_ = rate;
            Design();
        }
    }
    void SetLowGain(float db) { lowGain_ = static_cast<float>(std::pow(10.0, db * 0.05)); }
    void SetHighGain(float db) { highGain_ = static_cast<float>(std::pow(10.0, db * 0.05)); }

    void Process(const float* inL, const float* inR, float* lowL, float* lowR, float* midL,
                 float* midR, float* highL, float* highR, float peaks[2], uint32_t n,
                 bool lowUnity, bool highUnity) {
        // The unity flags override the stored gains for this block without changing them.
        const float lowGain = lowUnity ? 1.0f : lowGain_;
        const float highGain = highUnity ? 1.0f : highGain_;
        const float* in[2] = {inL, inR};
        float* low[2] = {lowL, lowR};
        float* mid[2] = {midL, midR};
        float* high[2] = {highL, highR};
        const int mode = Mode();
        // In mode 2 the upper band leaves through mid with the high gain and the high outputs are
        // zero, so the high peak is cleared and not raised below.
        if (mode == 2) {
            peaks[1] = 0.0f;
        }
        for (uint32_t i = 0; i < n; ++i) {
            for (int c = 0; c < 2; ++c) {
                Memory& m = memory_[c];
                const float x = in[c][i];
                double l = 0.0, b = 0.0, h = 0.0;
                if (mode == 3) {
                    l = lowGain * m.low.Step(x, m.input[0], m.input[1], 2.0f, lowPass_);
                    // The band-pass runs twice in series, scaled once between the passes. The
                    // first pass reads the input history shared with the low and high sections,
                    // the second has its own. Both histories are pushed after use, because Band
                    // expects index 0 to be the previous sample.
                    const double first = Band(x, m.input, m.bandFirstOut);
                    const double bandIn = bandPass_.inverseGainSquared * first;
                    b = Band(bandIn, m.bandSecondIn, m.bandSecondOut);
                    Push(m.bandSecondIn, bandIn);
                    h = highGain * m.high.Step(x, m.input[0], m.input[1], -2.0f, highPass_);
                } else if (mode == 2) {
                    l = lowGain * m.low.Step(x, m.input[0], m.input[1], 2.0f, lowPass_);
                    b = highGain * m.high.Step(x, m.input[0], m.input[1], -2.0f, highPass_);
                } else {
                    l = lowGain * x;
                }
                if (mode != 1) {
                    Push(m.input, x);
                }
                low[c][i] = static_cast<float>(l);
                mid[c][i] = static_cast<float>(b);
                high[c][i] = static_cast<float>(h);
                // Both channels raise the same peak, which starts from the caller's value.
                // std::fmax returns the other operand for a NaN, so a NaN sample does not disturb
                // it.
                peaks[0] = std::fmax(peaks[0], std::fabs(low[c][i]));
                if (mode == 3) {
                    peaks[1] = std::fmax(peaks[1], std::fabs(high[c][i]));
                }
            }
        }
    }

private:
    // The number of bands that fit below half the rate. With the default cutoffs, 44100 Hz gives
    // 3, 5000 Hz gives 2 (2500 is below 2932), and 200 Hz gives 1, where the input goes to low
    // alone.
    int Mode() const {
        const double half = rate_ * 0.5;
        return half > highCutoff_ ? 3 : half > lowCutoff_ ? 2 : 1;
    }
    // Rebuilds the filters for the current mode and clears their histories, so no samples filtered
    // with old coefficients carry over. In mode 2 the high-pass moves down to the low cutoff to
    // take over where the low-pass ends.
    void Design() {
        const float alpha1 = static_cast<float>(static_cast<double>(lowCutoff_) / rate_);
        const float alpha2 = static_cast<float>(static_cast<double>(highCutoff_) / rate_);
        std::memset(&lowPass_, 0, sizeof(lowPass_));
        std::memset(&bandPass_, 0, sizeof(bandPass_));
        std::memset(&highPass_, 0, sizeof(highPass_));
        std::memset(bandFeedback_, 0, sizeof(bandFeedback_));
        const int mode = Mode();
        if (mode == 3) {
            DesignFilter(FILTER_BUTTERWORTH | FILTER_LOWPASS, &lowPass_, alpha1, alpha1, 2);
            DesignFilter(FILTER_BUTTERWORTH | FILTER_BANDPASS, &bandPass_, alpha1, alpha2, 2);
            CrossoverBandFeedback(alpha1, alpha2, bandFeedback_);
            DesignFilter(FILTER_BUTTERWORTH | FILTER_HIGHPASS, &highPass_, alpha2, alpha2, 2);
        } else if (mode == 2) {
            DesignFilter(FILTER_BUTTERWORTH | FILTER_LOWPASS, &lowPass_, alpha1, alpha1, 2);
            DesignFilter(FILTER_BUTTERWORTH | FILTER_HIGHPASS, &highPass_, alpha1, alpha1, 2);
        }
        std::memset(memory_, 0, sizeof(memory_));
    }
    // x[1] and x[3] are the inputs two and four samples back, so the input weights are 1, 0, -2,
    // 0, 1 and a constant input cancels out. The output history is shifted here; the input history
    // is left to the caller, as other sections may still need it.
    double Band(double x0, const double* x, double* y) const {
        const double* fb = bandFeedback_;
        const double out = x0 - 2.0 * x[1] + x[3] + fb[3] * y[0] + fb[2] * y[1] + fb[1] * y[2] +
                           fb[0] * y[3];
        y[3] = y[2];
        y[2] = y[1];
        y[1] = y[0];
        y[0] = out;
        return out;
    }
    static void Push(double* history, double x) {
        history[3] = history[2];
        history[2] = history[1];
        history[1] = history[0];
        history[0] = x;
    }
    struct Memory {
        double input[4];
        SquaredSection low, high;
        double bandFirstOut[4], bandSecondIn[4], bandSecondOut[4];
    };
    uint32_t rate_ = 44100;
    float lowCutoff_ = 125.8f, highCutoff_ = 2932.0f, lowGain_ = 1.0f, highGain_ = 1.0f;
    FilterDesign lowPass_, bandPass_, highPass_;
    double bandFeedback_[4] = {0, 0, 0, 0};
    Memory memory_[2];
};

// The multiband stage's bands summed back, sample by sample, in each channel's order.
inline void MultibandSum(const float* lowL, const float* lowR, const float* midL,
                         const float* midR, const float* highL, const float* highR, float* left,
                         float* right, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        // The channels group their additions differently. Float addition is not associative, so
        // giving both the same grouping could change the last bit.
        left[i] = (highL[i] + lowL[i]) + midL[i];
        right[i] = (midR[i] + highR[i]) + lowR[i];
    }
}

// ---- analysis taps ----

// The kit's real FFT as radix-2 passes one butterfly at a time, with its tables built
// here by the same formulas: 2^order floats in place, packed output.
inline void RealFft(float* buf, int32_t order) {
    constexpr double PI = 3.14159265358979323846;
    const int32_t n = 1 << order;
    // The n reals are treated as m complex values, even samples as real parts and odd ones as
    // imaginary parts. An order of 12 gives n = 4096 and m = 2048.
    const int32_t m = n / 2;
    std::vector<uint32_t> bitReverse(m);
    int32_t bits = 0;
    while ((1 << bits) < m) {
        ++bits;
    }
    for (int32_t i = 0; i < m; ++i) {
        uint32_t r = 0;
        for (int32_t b = 0; b < bits; ++b) {
            // Mirrors the index bits: with 3 bits, 1 (001) becomes 4 (100).
            r |= ((static_cast<uint32_t>(i) >> b) & 1u) << (bits - 1 - b);
        }
        bitReverse[i] = r;
    }
    std::vector<double> twiddles(2 * (m / 2 > 0 ? m / 2 : 1));
    for (int32_t k = 0; k < m / 2; ++k) {
        twiddles[2 * k] = std::cos(2 * PI * k / m);
        twiddles[2 * k + 1] = -std::sin(2 * PI * k / m);
    }
    std::vector<double> split(2 * (n / 4 + 1));
    for (int32_t k = 0; k <= n / 4; ++k) {
        split[2 * k] = std::cos(2 * PI * k / n);
        split[2 * k + 1] = -std::sin(2 * PI * k / n);
    }
    for (int32_t i = 0; i < m; ++i) {
        const uint32_t j = bitReverse[i];
        // Each pair is swapped once, from its lower index; a second swap would undo the first.
        if (j > static_cast<uint32_t>(i)) {
            std::swap(buf[2 * i], buf[2 * j]);
            std::swap(buf[2 * i + 1], buf[2 * j + 1]);
        }
    }
    for (int32_t len = 2; len <= m; len <<= 1) {
        const int32_t half = len / 2;
        // All passes share one table, and step picks its entries: with m = 2048 and len = 4, j = 1
        // uses entry 512, a quarter turn.
        const int32_t step = m / len;
        for (int32_t i = 0; i < m; i += len) {
            for (int32_t j = 0; j < half; ++j) {
                const double wr = twiddles[2 * j * step];
                const double wi = twiddles[2 * j * step + 1];
                float* u = buf + 2 * (i + j);
                float* v = buf + 2 * (i + j + half);
                // The products are taken in double and rounded to float when stored, once per
                // pass. All four inputs are read before u and v are overwritten.
                const double vr = v[0] * wr - v[1] * wi;
                const double vi = v[0] * wi + v[1] * wr;
                const double ur = u[0];
                const double ui = u[1];
                u[0] = static_cast<float>(ur + vr);
                u[1] = static_cast<float>(ui + vi);
                v[0] = static_cast<float>(ur - vr);
                v[1] = static_cast<float>(ui - vi);
            }
        }
    }
    const float z0r = buf[0];
    const float z0i = buf[1];
    buf[0] = z0r + z0i;
    buf[1] = z0r - z0i;
    // Separates the spectra of the even and odd samples from bins k and m - k and combines them
    // into the real signal's bins. Both are read before either is written; at k = m / 2 they are
    // the same bin, so the mirrored write is skipped.
    for (int32_t k = 1; k <= m / 2; ++k) {
        const int32_t mk = m - k;
        const double zkr = buf[2 * k], zki = buf[2 * k + 1];
        const double zmr = buf[2 * mk], zmi = buf[2 * mk + 1];
        const double er = 0.5 * (zkr + zmr), ei = 0.5 * (zki - zmi);
        const double or_ = 0.5 * (zki + zmi), oi = -0.5 * (zkr - zmr);
        const double wr = split[2 * k], wi = split[2 * k + 1];
        const double tr = wr * or_ - wi * oi, ti = wr * oi + wi * or_;
        buf[2 * k] = static_cast<float>(er + tr);
        buf[2 * k + 1] = static_cast<float>(ei + ti);
        if (mk != k) {
            buf[2 * mk] = static_cast<float>(er - tr);
            buf[2 * mk + 1] = static_cast<float>(-(ei - ti));
        }
    }
    // Moves the Nyquist value from slot 1 to the end. For n = 8 the layout becomes re0, re1, im1,
    // re2, im2, re3, im3, nyquist, the order SpectrumTap reads.
    const float nyquist = buf[1];
    std::memmove(buf + 1, buf + 2, sizeof(float) * (n - 2));
    buf[n - 1] = nyquist;
}

// The kit's Hamming window, each weight worked out in double where it is used.
inline void Hamming(float* buf, int32_t n) {
    // A single sample would divide by n - 1 = 0, so it stays as it is.
    if (n < 2) {
        return;
    }
    for (int32_t k = 0; k < n; ++k) {
        const double w = 0.54 - 0.46 * std::cos(2 * 3.14159265358979323846 * k / (n - 1));
        buf[k] = static_cast<float>(buf[k] * w);
    }
}

// A meter's peak of one channel: the largest |x|, from 0, compared sample by sample (so a
// NaN never becomes the peak).
inline float Peak(const float* x, uint32_t n) {
    float peak = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        const float a = std::fabs(x[i]);
        if (a > peak) {
            peak = a;
        }
    }
    return peak;
}

// The scope tap frame by frame, on its own ring and image.
struct ScopeTap {
    int32_t ring[SCOPE_RING_LENGTH];
    std::vector<int32_t> image = std::vector<int32_t>(SCOPE_SIZE * SCOPE_SIZE, 0);
    uint32_t ringIndex = 0;

    ScopeTap() {
        for (int32_t& entry : ring) {
            entry = 75;
        }
    }
    // Limits v in place and reports whether it had to. A NaN becomes 0 and also counts as clipped,
    // so the casts in Feed get finite values.
    static bool Clip(float& v) {
        if (v > 1.0f) {
            v = 1.0f;
        } else if (v < -1.0f) {
            v = -1.0f;
        } else if (v != v) {
            v = 0.0f;
        } else {
            return false;
        }
        return true;
    }
    static int32_t ClampToImage(int32_t v) {
        return v < 0 ? 0 : (v > static_cast<int32_t>(SCOPE_SIZE) - 1 ? SCOPE_SIZE - 1 : v);
    }
    void Feed(uint32_t n, const float* left, const float* right) {
        for (uint32_t i = 0; i < n; ++i) {
            float l = left[i];
            float r = right[i];
            const bool clippedL = Clip(l);
            const bool clippedR = Clip(r);
            const int32_t colour = clippedL || clippedR ? 0xFF0000 : 0x008000;
            // The cast cuts towards zero, so adding 0.5 rounds positive values but not negative
            // ones. Left 0 and right 1 give x = 75 + 38 = 113 and y = 76 - 38 = 38; two samples of
            // -1 give y = 76 + 74 = 150 before the clamp.
            const int32_t x = ClampToImage(75 + static_cast<int32_t>((r - l) * 37.5f + 0.5f));
            const int32_t y = ClampToImage(76 - static_cast<int32_t>((r + l) * 37.5f + 0.5f));
            image[y * SCOPE_SIZE + x] = colour;
            ring[ringIndex] = x;
            ring[ringIndex + 1] = y;
            // Entries go in as x, y pairs, and the equality test relies on an even
            // SCOPE_RING_LENGTH.
            ringIndex = ringIndex + 2 == SCOPE_RING_LENGTH ? 0 : ringIndex + 2;
        }
    }
};

// The spectrum tap sample by sample: the mono mix with the offset whose sign flips every
// 128 frames, and per full frame the window, the FFT above and the peak hold.
struct SpectrumTap {
    float frame[SPECTRUM_FRAME] = {};
    float peaks[SPECTRUM_BINS] = {};
    uint32_t fill = 0;
    uint8_t counter = 0;
    bool ready = false;
    bool consumed = false;

    void Feed(uint32_t n, const float* left, const float* right) {
        for (uint32_t i = 0; i < n; ++i) {
            const float offset = counter < 128 ? -ANTI_DENORMAL_OFFSET : ANTI_DENORMAL_OFFSET;
            frame[fill++] = (left[i] + right[i]) * 0.5f + offset;
            ++counter;
            if (fill < SPECTRUM_FRAME) {
                continue;
            }
            // Taken once per frame, so all bins restart together after a Take. Without a Take in
            // between, the peaks keep the largest magnitude over several frames.
            const bool fresh = consumed;
            consumed = false;
            Hamming(frame, SPECTRUM_FRAME);
            // Order 12 means 4096 floats, which SPECTRUM_FRAME must match. The spectrum replaces
            // the samples in frame, and the next frame overwrites it from fill = 0.
            RealFft(frame, 12);
            for (uint32_t k = 0; k < SPECTRUM_BINS; ++k) {
                float magnitude;
                if (k == 0) {
                    magnitude = std::fabs(frame[0]);
                } else if (k == SPECTRUM_BINS - 1) {
                    magnitude = std::fabs(frame[SPECTRUM_FRAME - 1]);
                } else {
                    const float re = frame[2 * k - 1];
                    const float im = frame[2 * k];
                    magnitude = std::sqrt(re * re + im * im);
                }
                magnitude *= 1.0f / SPECTRUM_FRAME;
                // A held 0.3 stays against a magnitude of 0.2, but a fresh frame takes the 0.2. A
                // NaN magnitude fails the comparison: it keeps the held peak, or gives 0 on a
                // fresh frame.
                const float held = fresh ? 0.0f : peaks[k];
                if (magnitude > held) {
                    peaks[k] = magnitude;
                } else if (fresh) {
                    peaks[k] = 0.0f;
                }
            }
            ready = true;
            fill = 0;
        }
    }
    // Hands out each result once: it returns false, leaving out untouched, until another full
    // frame has been analysed.
    bool Take(float out[SPECTRUM_BINS]) {
        if (!ready) {
            return false;
        }
        std::memcpy(out, peaks, sizeof(peaks));
        ready = false;
        consumed = true;
        return true;
    }
};

}  // namespace straightforward
