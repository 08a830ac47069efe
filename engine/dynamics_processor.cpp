#include "engine/dynamics_processor.h"

#include <cmath>

// Pass-through until the dynamics processor is built: the setters keep their values.
DynamicsProcessor::DynamicsProcessor() = default;
void DynamicsProcessor::SetThreshold(float db) { threshold_ = static_cast<float>(std::pow(10.0, db * 0.05)); }
void DynamicsProcessor::SetRatio(float ratio) { inverseRatio_ = 1.0f / ratio; }
void DynamicsProcessor::SetOutputGain(float db) { outputGain_ = static_cast<float>(std::pow(10.0, db * 0.05)); }
void DynamicsProcessor::SetRelease(float) {}
void DynamicsProcessor::SetLookahead(int32_t) {}
void DynamicsProcessor::ResetHistogram() {}
void DynamicsProcessor::Process(float*, float*, uint32_t, bool) {}
