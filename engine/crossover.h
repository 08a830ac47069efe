// The multiband stage's three-band crossover.
#pragma once

#include <cstdint>

class Crossover {
public:
    Crossover();

    void SetLowCutoff(float hz);
    void SetHighCutoff(float hz);
    void SetSampleRate(uint32_t rate);
    void ClearState();
    // Splits n samples into three bands (outputs distinct from the inputs), raising
    // peaks[0] and peaks[1] to the largest low-band and high-band output.
    void Process(const float* inL, const float* inR, float* lowL, float* lowR, float* midL,
                 float* midR, float* highL, float* highR, float peaks[2], uint32_t n,
                 bool lowUnity, bool highUnity);
};
