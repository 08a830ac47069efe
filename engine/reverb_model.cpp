#include "engine/reverb_model.h"

#include <cstring>

// Pass-through until the reverb is built: the output pair receives the input.
ReverbModel::ReverbModel() = default;
void ReverbModel::SetRoomSize(float) {}
void ReverbModel::SetDamp(float) {}
void ReverbModel::SetWet(float) {}
void ReverbModel::SetDry(float) {}
void ReverbModel::SetWidth(float) {}
void ReverbModel::SetMode(float) {}
void ReverbModel::Mute() {}

void ReverbModel::ProcessReplace(const float* inL, const float* inR, float* outL, float* outR,
                                 int32_t n) {
    if (n > 0) {
        std::memcpy(outL, inL, sizeof(float) * n);
        std::memcpy(outR, inR, sizeof(float) * n);
    }
}
