// Tube-style saturation of the multiband stage's high band.
#pragma once

#include <cstdint>

class Saturator {
public:
    Saturator();

    void SetAmount(float db);
    void SetMix(float percent);
    void Process(float* left, float* right, uint32_t n);
};
