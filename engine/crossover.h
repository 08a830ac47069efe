// The multiband stage's crossover: a low band below the low cutoff, a mid band and a
// high band above the high cutoff, each a second-order Butterworth section run twice in
// cascade (fourth-order slopes). At low rates it falls back to two bands or one.
#pragma once

#include <cstdint>

#include "engine/filter_designer.h"

class Crossover {
public:
    // Groups of four frames a cycle of the filters may span and still be filled in.
    static constexpr uint32_t CYCLE_GROUPS = 16;
    // Double pairs of filter memory a three-band block carries from frame to frame.
    static constexpr uint32_t STATE_PAIRS = 28;

    Crossover();

    // Each stores the value and redesigns, which restarts the filters from silence.
    void SetLowCutoff(float hz);
    void SetHighCutoff(float hz);
    // Redesigns and clears the filters only when the rate differs.
    void SetSampleRate(uint32_t rate);
    // Linear band gains from dB; nothing in the engine calls them.
    void SetLowGain(float db);
    void SetHighGain(float db);
    void ClearState();
    // Splits n samples into three bands (outputs distinct from the inputs), raising
    // peaks[0] and peaks[1] to the largest low-band and high-band output. lowUnity and
    // highUnity use a gain of 1 for that band in this call.
    void Process(const float* inL, const float* inR, float* lowL, float* lowR, float* midL,
                 float* midR, float* highL, float* highR, float peaks[2], uint32_t n,
                 bool lowUnity, bool highUnity);

private:
    enum class Mode { ThreeBands, TwoBands, OneBand };
    Mode CurrentMode() const;
    void Design();

    // Filter memory of one channel.
    struct ChannelMemory {
        double input[4];  // x[n-1] .. x[n-4], shared by the three bands
        SquaredSection low;
        SquaredSection high;
        double bandFirstOut[4];  // y1[n-1] .. y1[n-4]
        double bandSecondIn[4];  // x2[n-1] .. x2[n-4]
        double bandSecondOut[4];
    };

    uint32_t sampleRate_ = 44100;
    float lowCutoff_ = 125.8f;
    float highCutoff_ = 2932.0f;
    float lowGain_ = 1.0f;
    float highGain_ = 1.0f;
    FilterDesign lowPass_;
    FilterDesign bandPass_;
    FilterDesign highPass_;
    // The band-pass's feedback in double (the block's float copy is not stable at high
    // rates); zero unless three bands run.
    double bandFeedback_[4] = {0, 0, 0, 0};
    ChannelMemory memory_[2];
    // Scratch of one Process call: both channels' filter memory at the boundary that a
    // cycle of the filters under a repeating input is looked for from.
    alignas(16) double cycleReference_[STATE_PAIRS][2];
};
