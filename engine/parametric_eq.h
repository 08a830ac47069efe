// The equaliser stage: four peaking bands in cascade on each of two channels.
#pragma once

#include <cstdint>

class ParametricEq {
public:
    // Takes the initial band frequency, gain and Q from the parameter table's defaults.
    ParametricEq();
    virtual ~ParametricEq();

    void SetSampleRate(uint32_t rate);
    void SetFrequency(uint32_t band, float hz);
    void SetGain(uint32_t band, float db);
    void SetQ(uint32_t band, float q);
    // Peaking coefficients b0, b1, b2, a0, a1, a2 at the current rate.
    void CalcPeaking(float out[6], float hz, float gainDb, float q) const;
    // Runs n samples of one channel through the four bands; the result ends in buf.
    // Returns the index of the buffer holding the result (0: buf).
    int32_t ProcessChannel(float* buf, int32_t n, float* scratch, uint32_t channel);
    bool HasSampleRate() const { return sampleRate_ != 0; }

private:
    uint32_t sampleRate_ = 0;
    float frequency_[4];
    float gain_[4];
    float q_[4];
};
