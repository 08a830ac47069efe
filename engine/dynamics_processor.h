// Stereo peak compressor with a look-ahead delay and a level histogram: the bass
// compressor and the limiter.
#pragma once

#include <cstdint>

constexpr uint32_t LEVEL_HISTOGRAM_BINS = 128;

// Counts of the level in 1-dB bins; the audio thread writes each count whole and the
// UI reads them in place.
struct LevelHistogram {
    uint32_t counts[LEVEL_HISTOGRAM_BINS];
};

class DynamicsProcessor {
public:
    DynamicsProcessor();

    void SetThreshold(float db);
    void SetRatio(float ratio);
    void SetOutputGain(float db);
    void SetRelease(float ms);
    void SetLookahead(int32_t samples);
    void ResetHistogram();
    // Processes two channels in place; measureOnly keeps the signal unchanged.
    void Process(float* a, float* b, uint32_t n, bool measureOnly);

    LevelHistogram* GetHistogram() { return &histogram_; }
    // Linear values as the setters computed them.
    float Threshold() const { return threshold_; }
    float InverseRatio() const { return inverseRatio_; }
    float OutputGain() const { return outputGain_; }

private:
    float threshold_ = 1.0f;
    float inverseRatio_ = 1.0f;
    float outputGain_ = 1.0f;
    LevelHistogram histogram_ = {};
};
