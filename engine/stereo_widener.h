// The widening step of the imaging stage.
#pragma once

#include <cstdint>

class StereoWidener {
public:
    StereoWidener();

    void SetCutoff(float hz);
    void SetSampleRate(uint32_t rate);
    // Grows the block arrays to n floats ahead of a block, off the processing path;
    // false when they could not be grown.
    bool EnsureCapacity(uint32_t n);
    void Process(float* left, float* right, uint32_t n);

    float width = 0.0f;  // written directly by the engine
};
