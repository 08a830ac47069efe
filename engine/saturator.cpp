#include "engine/saturator.h"

// Pass-through until the saturator is built.
Saturator::Saturator() = default;
void Saturator::SetAmount(float) {}
void Saturator::SetMix(float) {}
void Saturator::Process(float*, float*, uint32_t) {}
