// The reverb stage: eight parallel damped comb filters feeding four series all-pass
// filters per channel, both channels driven by the mono sum of the input.
#pragma once

#include <cstdint>

#include "engine/reverb_tunings.h"

// A feedback comb with a one-pole low-pass in its loop.
struct ReverbComb {
    float feedback = 0.0f;
    float filterStore = 0.0f;
    float damp1 = 0.0f;
    float damp2 = 0.0f;
    float* buffer = nullptr;
    int32_t bufferSize = 0;
    int32_t bufferIndex = 0;

    inline float Process(float x) {
        const float out = buffer[bufferIndex];
        filterStore = out * damp2 + filterStore * damp1;
        buffer[bufferIndex] = x + filterStore * feedback;
        if (++bufferIndex >= bufferSize) {
            bufferIndex = 0;
        }
        return out;
    }
};

struct ReverbAllpass {
    float feedback = REVERB_ALLPASS_FEEDBACK;
    float* buffer = nullptr;
    int32_t bufferSize = 0;
    int32_t bufferIndex = 0;

    inline float Process(float x) {
        const float b = buffer[bufferIndex];
        buffer[bufferIndex] = x + b * feedback;
        if (++bufferIndex >= bufferSize) {
            bufferIndex = 0;
        }
        return b - x;
    }
};

class ReverbModel {
public:
    ReverbModel();
    // The filters point into the model's own storage.
    ReverbModel(const ReverbModel&) = delete;
    ReverbModel& operator=(const ReverbModel&) = delete;

    // Each setter takes the value on the parameter's own scale.
    void SetRoomSize(float v);
    void SetDamp(float v);
    void SetWet(float v);
    void SetDry(float v);
    void SetWidth(float v);
    void SetMode(float v);
    float GetRoomSize() const;
    float GetDamp() const;
    float GetWet() const;
    float GetDry() const;
    float GetWidth() const;
    float GetMode() const;

    // Clears every delay buffer unless frozen; the comb filter stores and the buffer
    // positions are kept.
    void Mute();
    // Writes n samples into the output pair (distinct from the input pair).
    void ProcessReplace(const float* inL, const float* inR, float* outL, float* outR, int32_t n);
    // Adds n samples into the outputs; every pointer steps by stride.
    void ProcessMix(const float* inL, const float* inR, float* outL, float* outR, int32_t n,
                    int32_t stride);
    // The same reverb with the sixteen comb delays kept as lanes of two rings and the
    // comb arithmetic done with the kit's vector operations; replaces its outputs.
    // Its rings and filter stores are shared by every model and Mute leaves them.
    void ProcessReplaceLanes(const float* inL, const float* inR, float* outL, float* outR,
                             int32_t n, int32_t stride);
    // Empties the lane routine's shared rings and stores and rewinds them to frame 0, as
    // they are when the library loads.
    static void ClearLanes();

    const ReverbComb& Comb(int channel, int k) const { return channel == 0 ? combL_[k] : combR_[k]; }

private:
    void Update();
    // One frame through both channels' filters.
    inline void Tail(float input, float& accL, float& accR);

    float gain_ = REVERB_FIXED_GAIN;
    float roomSize_ = 0.0f;
    float roomSize1_ = 0.0f;
    float damp_ = 0.0f;
    float damp1_ = 0.0f;
    float wet_ = 0.0f;
    float wet1_ = 0.0f;
    float wet2_ = 0.0f;
    float dry_ = 0.0f;
    float width_ = 0.0f;
    float mode_ = 0.0f;
    ReverbComb combL_[REVERB_COMBS];
    ReverbComb combR_[REVERB_COMBS];
    ReverbAllpass allpassL_[REVERB_ALLPASSES];
    ReverbAllpass allpassR_[REVERB_ALLPASSES];
    // Every buffer, each followed by its slack.
    float storage_[REVERB_STORAGE_LENGTH + 2 * REVERB_COMBS * REVERB_COMB_SLACK +
                   2 * REVERB_ALLPASSES * REVERB_ALLPASS_SLACK];
};
