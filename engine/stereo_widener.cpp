#include "engine/stereo_widener.h"

// Pass-through until the widener is built.
StereoWidener::StereoWidener() = default;
void StereoWidener::SetCutoff(float) {}
void StereoWidener::SetSampleRate(uint32_t) {}
bool StereoWidener::EnsureCapacity(uint32_t) { return true; }
void StereoWidener::Process(float*, float*, uint32_t) {}
