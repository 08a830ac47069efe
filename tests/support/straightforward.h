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

}  // namespace straightforward
