// The engine's signal paths in their straightforward per-sample form, kept as the
// reference that the fast forms are checked against bit for bit: the same state, the
// same setters' results and the same order of operations, in the plain loops the
// modules had before they were made fast.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/dynamics_processor.h"
#include "engine/filter_designer.h"
#include "engine/gain_pow.h"
#include "engine/reverb_tunings.h"

namespace straightforward {

// Saturator::Process with a branch on the sign.
inline void Saturate(float* buf, uint32_t n, float drive, float wet, float dry) {
    if (drive == 1.0f) {
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const float x = buf[i];
        const float u = x * drive;
        const float y = u > 0.0f ? 1.0f - 1.0f / (1.0f + u) : 1.0f / (1.0f - u) - 1.0f;
        buf[i] = y * wet + x * dry;
    }
}

// The four equaliser bands of one channel, one kit section after another per sample.
struct EqChannel {
    struct Section {
        float b0, b1, b2, a1, a2, m0, m1;
    } s[4];
    void Run(float* buf, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            float x = buf[i];
            for (Section& q : s) {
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
        SetWet(REVERB_INITIAL_WET);
        SetRoomSize(REVERB_INITIAL_ROOM);
        SetDry(REVERB_INITIAL_DRY);
        SetDamp(REVERB_INITIAL_DAMP);
        SetWidth(REVERB_INITIAL_WIDTH);
        SetMode(REVERB_INITIAL_MODE);
    }
    Reverb(const Reverb&) = delete;
    Reverb& operator=(const Reverb&) = delete;

    void SetRoomSize(float v) { roomSize_ = v * REVERB_SCALE_ROOM + REVERB_OFFSET_ROOM; Update(); }
    void SetDamp(float v) { damp_ = v * REVERB_SCALE_DAMP; Update(); }
    void SetWet(float v) { wet_ = v * REVERB_SCALE_WET; Update(); }
    void SetDry(float v) { dry_ = v * REVERB_SCALE_DRY; }
    void SetWidth(float v) { width_ = v; Update(); }
    void SetMode(float v) { mode_ = v; Update(); }
    void Mute() {
        if (mode_ < REVERB_FREEZE_MODE) {
            std::fill(storage_.begin(), storage_.end(), 0.0f);
        }
    }

    void ProcessReplace(const float* inL, const float* inR, float* outL, float* outR, int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            const float input = (inL[i] + inR[i]) * gain_;
            float l = 0.0f, r = 0.0f;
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
        float Step(float x) {
            const float b = buffer[index];
            buffer[index] = x + b * feedback;
            if (++index >= size) {
                index = 0;
            }
            return b - x;
        }
    };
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

// DynamicsProcessor::Process with the power worked out for every sample above the
// threshold. The settings come from a processor's getters (Sync) and from SetDrive and
// SetMix's own formulas; the state starts as a new processor's.
class Dynamics {
public:
    Dynamics() {
        for (uint32_t& e : ring) {
            e = LEVEL_RING_EMPTY;
        }
    }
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
    void SetDrive(float db) { drive = static_cast<float>(std::pow(10.0, db * 0.05)); }
    void SetMix(float percent) {
        wet = percent * 0.01f;
        dry = 1.0f - wet;
    }

    void Process(float* a, float* b, uint32_t n, bool measureOnly) {
        for (uint32_t i = 0; i < n; ++i) {
            const float la = std::fabs(a[i]);
            const float lb = std::fabs(b[i]);
            const float level = la > lb ? la : lb;
            if (level > envelope) {
                envelope = level;
            } else {
                envelope *= decay;
            }
            if (entryCounter == 0) {
                const uint32_t bin = DynamicsProcessor::LevelBin(envelope);
                const uint32_t old = ring[ringIndex];
                if (old < LEVEL_RING_EMPTY && counts[old] > 0) {
                    --counts[old];
                }
                ++counts[bin];
                ring[ringIndex] = bin;
                ringIndex = (ringIndex + 1) % LEVEL_RING_LENGTH;
            }
            entryCounter = (entryCounter + 1) % 8;
            if (measureOnly) {
                continue;
            }
            float target = 1.0f;
            if (envelope >= threshold) {
                target = GainPow(envelope / threshold, exponent);
            }
            if (target < gain) {
                gain = (gain - target) * attack + target;
            } else {
                gain = (gain - 1.0f) * release + 1.0f;
            }
            const float m = outputGain * gain;
            delayA[delayIndex] = a[i];
            delayB[delayIndex] = b[i];
            delayIndex = delayIndex + 1 >= lookahead ? 0 : delayIndex + 1;
            const float da = delayA[delayIndex];
            const float db = delayB[delayIndex];
            if (drive == 1.0f) {
                a[i] = m * da;
                b[i] = m * db;
            } else {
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
    Widener() { SetCutoff(cutoff_); }
    void SetCutoff(float hz) {
        cutoff_ = hz;
        Redesign();
    }
    void SetSampleRate(uint32_t rate) {
        if (rate != rate_) {
            rate_ = rate;
            Redesign();
        }
    }
    void Process(float* left, float* right, uint32_t n) {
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
                low[c][i] = static_cast<float>(m.low.Step(x, m.input[0], m.input[1], 2.0, lowPass_));
                high[c][i] = static_cast<float>(m.high.Step(x, m.input[0], m.input[1], -2.0, highPass_));
                m.input[1] = m.input[0];
                m.input[0] = x;
            }
        }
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

}  // namespace straightforward
