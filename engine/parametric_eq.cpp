#include "engine/parametric_eq.h"

#include "engine/param_set.h"

// Pass-through until the equaliser's filters are built: the bands store their values.
ParametricEq::ParametricEq() {
    for (uint32_t b = 0; b < 4; ++b) {
        frequency_[b] = FLOAT_PARAMS[PARAM_EQ_FREQ_0 + b].defaultValue;
        gain_[b] = FLOAT_PARAMS[PARAM_EQ_GAIN_0 + b].defaultValue;
        q_[b] = FLOAT_PARAMS[PARAM_EQ_Q_0 + b].defaultValue;
    }
    SetSampleRate(44100);
}

ParametricEq::~ParametricEq() = default;

void ParametricEq::SetSampleRate(uint32_t rate) { sampleRate_ = rate; }
void ParametricEq::SetFrequency(uint32_t band, float hz) { frequency_[band & 3] = hz; }
void ParametricEq::SetGain(uint32_t band, float db) { gain_[band & 3] = db; }
void ParametricEq::SetQ(uint32_t band, float q) { q_[band & 3] = q; }

void ParametricEq::CalcPeaking(float out[6], float, float, float) const {
    out[0] = 1.0f;
    out[1] = 0.0f;
    out[2] = 0.0f;
    out[3] = 1.0f;
    out[4] = 0.0f;
    out[5] = 0.0f;
}

int32_t ParametricEq::ProcessChannel(float*, int32_t, float*, uint32_t) { return 0; }
