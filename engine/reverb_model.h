// The reverb stage.
#pragma once

#include <cstdint>

class ReverbModel {
public:
    ReverbModel();

    void SetRoomSize(float v);
    void SetDamp(float v);
    void SetWet(float v);
    void SetDry(float v);
    void SetWidth(float v);
    void SetMode(float v);
    // Clears the delay buffers (not in freeze mode).
    void Mute();
    // Writes n samples into the output pair (distinct from the input pair).
    void ProcessReplace(const float* inL, const float* inR, float* outL, float* outR, int32_t n);
};
