#include "engine/reverb_model.h"

#include <cstring>

#include "platform/dsp_kit.h"

namespace {

// State of the lane-wise routine, shared by every model: one ring per channel of
// REVERB_LANE_RING_FRAMES frames of eight lanes (one lane per comb) and the combs'
// filter stores.
struct LaneState {
    float ring[2][REVERB_LANE_RING_FRAMES][REVERB_COMBS];
    float stores[2][REVERB_COMBS];
    int32_t frame;
};
LaneState g_lanes;

}  // namespace

ReverbModel::ReverbModel() {
    // Every filter's buffer is its own stretch of the model's storage.
    float* next = storage_;
    ReverbComb* combs[2] = {combL_, combR_};
    ReverbAllpass* allpasses[2] = {allpassL_, allpassR_};
    for (int channel = 0; channel < 2; ++channel) {
        for (int k = 0; k < REVERB_COMBS; ++k) {
            combs[channel][k].buffer = next;
            combs[channel][k].bufferSize = ReverbCombTuning(channel, k);
            next += combs[channel][k].bufferSize;
        }
        for (int k = 0; k < REVERB_ALLPASSES; ++k) {
            allpasses[channel][k].buffer = next;
            allpasses[channel][k].bufferSize = ReverbAllpassTuning(channel, k);
            next += allpasses[channel][k].bufferSize;
        }
    }
    std::memset(storage_, 0, sizeof(storage_));

    SetWet(REVERB_INITIAL_WET);
    SetRoomSize(REVERB_INITIAL_ROOM);
    SetDry(REVERB_INITIAL_DRY);
    SetDamp(REVERB_INITIAL_DAMP);
    SetWidth(REVERB_INITIAL_WIDTH);
    SetMode(REVERB_INITIAL_MODE);
    Mute();
}

void ReverbModel::Update() {
    wet1_ = wet_ * (width_ + 1.0f) * 0.5f;
    wet2_ = wet_ * (1.0f - width_) * 0.5f;
    if (mode_ >= REVERB_FREEZE_MODE) {
        // Frozen: the tail loops unchanged and no new input enters.
        roomSize1_ = 1.0f;
        damp1_ = 0.0f;
        gain_ = 0.0f;
    } else {
        roomSize1_ = roomSize_;
        damp1_ = damp_;
        gain_ = REVERB_FIXED_GAIN;
    }
    for (int k = 0; k < REVERB_COMBS; ++k) {
        ReverbComb* pair[2] = {&combL_[k], &combR_[k]};
        for (ReverbComb* comb : pair) {
            comb->feedback = roomSize1_;
            comb->damp1 = damp1_;
            comb->damp2 = 1.0f - damp1_;
        }
    }
}

void ReverbModel::SetRoomSize(float v) {
    roomSize_ = v * REVERB_SCALE_ROOM + REVERB_OFFSET_ROOM;
    Update();
}

void ReverbModel::SetDamp(float v) {
    damp_ = v * REVERB_SCALE_DAMP;
    Update();
}

void ReverbModel::SetWet(float v) {
    wet_ = v * REVERB_SCALE_WET;
    Update();
}

// The dry level enters no derived value.
void ReverbModel::SetDry(float v) { dry_ = v * REVERB_SCALE_DRY; }

void ReverbModel::SetWidth(float v) {
    width_ = v;
    Update();
}

void ReverbModel::SetMode(float v) {
    mode_ = v;
    Update();
}

float ReverbModel::GetRoomSize() const { return (roomSize_ - REVERB_OFFSET_ROOM) / REVERB_SCALE_ROOM; }
float ReverbModel::GetDamp() const { return damp_ / REVERB_SCALE_DAMP; }
float ReverbModel::GetWet() const { return wet_ / REVERB_SCALE_WET; }
float ReverbModel::GetDry() const { return dry_ / REVERB_SCALE_DRY; }
float ReverbModel::GetWidth() const { return width_; }
float ReverbModel::GetMode() const { return mode_ >= REVERB_FREEZE_MODE ? 1.0f : 0.0f; }

void ReverbModel::Mute() {
    if (mode_ >= REVERB_FREEZE_MODE) {
        return;
    }
    std::memset(storage_, 0, sizeof(storage_));
}

inline void ReverbModel::Tail(float input, float& accL, float& accR) {
    float l = 0.0f;
    float r = 0.0f;
    for (int k = 0; k < REVERB_COMBS; ++k) {
        l += combL_[k].Process(input);
        r += combR_[k].Process(input);
    }
    for (int k = 0; k < REVERB_ALLPASSES; ++k) {
        l = allpassL_[k].Process(l);
        r = allpassR_[k].Process(r);
    }
    accL = l;
    accR = r;
}

void ReverbModel::ProcessReplace(const float* inL, const float* inR, float* outL, float* outR,
                                 int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        float accL, accR;
        Tail((inL[i] + inR[i]) * gain_, accL, accR);
        outL[i] = inL[i] * dry_ + accL * wet1_ + accR * wet2_;
        outR[i] = inR[i] * dry_ + accR * wet1_ + accL * wet2_;
    }
}

void ReverbModel::ProcessMix(const float* inL, const float* inR, float* outL, float* outR,
                             int32_t n, int32_t stride) {
    for (int32_t i = 0; i < n; ++i) {
        float accL, accR;
        Tail((*inL + *inR) * gain_, accL, accR);
        *outL += *inL * dry_ + accL * wet1_ + accR * wet2_;
        *outR += *inR * dry_ + accR * wet1_ + accL * wet2_;
        inL += stride;
        inR += stride;
        outL += stride;
        outR += stride;
    }
}

void ReverbModel::ClearLanes() { std::memset(&g_lanes, 0, sizeof g_lanes); }

void ReverbModel::ProcessReplaceLanes(const float* inL, const float* inR, float* outL,
                                      float* outR, int32_t n, int32_t stride) {
    const float damp1 = combL_[0].damp1;
    const float damp2 = 1.0f - damp1;
    const float feedback = combL_[0].feedback;
    for (int32_t i = 0; i < n; ++i) {
        const float input = (*inL + *inR) * gain_;
        const int32_t frame = g_lanes.frame;
        float acc[2];
        for (int channel = 0; channel < 2; ++channel) {
            float* lanes = g_lanes.ring[channel][frame];
            float* stores = g_lanes.stores[channel];
            acc[channel] = nspsMean(lanes, REVERB_COMBS) * REVERB_COMBS;
            // store = out * damp2 + store * damp1, lane by lane.
            float damped[REVERB_COMBS];
            nspsbCopy(lanes, damped, REVERB_COMBS);
            nspsbMpy1(damp2, damped, REVERB_COMBS);
            nspsbMpy1(damp1, stores, REVERB_COMBS);
            nspsbAdd2(damped, stores, REVERB_COMBS);
            // store * feedback + input, as (store + input / feedback) / (1 / feedback).
            float written[REVERB_COMBS];
            nspsbNormalize(stores, written, REVERB_COMBS, -input / feedback, 1.0f / feedback);
            // Lane k is read again after its comb's delay.
            for (int k = 0; k < REVERB_COMBS; ++k) {
                const int32_t at = (frame + ReverbCombTuning(channel, k)) % REVERB_LANE_RING_FRAMES;
                g_lanes.ring[channel][at][k] = written[k];
            }
        }
        g_lanes.frame = (frame + 1) % REVERB_LANE_RING_FRAMES;

        float l = acc[0];
        float r = acc[1];
        for (int k = 0; k < REVERB_ALLPASSES; ++k) {
            l = allpassL_[k].Process(l);
            r = allpassR_[k].Process(r);
        }
        *outL = *inL * dry_ + l * wet1_ + r * wet2_;
        *outR = *inR * dry_ + r * wet1_ + l * wet2_;
        inL += stride;
        inR += stride;
        outL += stride;
        outR += stride;
    }
}
