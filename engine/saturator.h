// Tube-style saturation of the multiband stage's high band: a soft clip u / (1 + |u|)
// of the driven signal, mixed with the undriven input.
#pragma once

#include <cstdint>

class Saturator {
public:
    Saturator() = default;

    // drive = 10^(dB / 20); 0 dB (drive exactly 1) leaves audio untouched.
    void SetAmount(float db);
    // wet = percent / 100, dry = 1 - wet.
    void SetMix(float percent);
    void Process(float* left, float* right, uint32_t n);

private:
    float drive_ = 1.0f;
    float wet_ = 1.0f;
    float dry_ = 0.0f;
};
