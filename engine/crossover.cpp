#include "engine/crossover.h"

#include <cstring>

// Pass-through until the crossover is built: everything goes to the mid band.
Crossover::Crossover() = default;
void Crossover::SetLowCutoff(float) {}
void Crossover::SetHighCutoff(float) {}
void Crossover::SetSampleRate(uint32_t) {}
void Crossover::ClearState() {}

void Crossover::Process(const float* inL, const float* inR, float* lowL, float* lowR, float* midL,
                        float* midR, float* highL, float* highR, float*, uint32_t n, bool, bool) {
    if (n == 0) {
        return;
    }
    std::memset(lowL, 0, sizeof(float) * n);
    std::memset(lowR, 0, sizeof(float) * n);
    std::memset(highL, 0, sizeof(float) * n);
    std::memset(highR, 0, sizeof(float) * n);
    std::memcpy(midL, inL, sizeof(float) * n);
    std::memcpy(midR, inR, sizeof(float) * n);
}
