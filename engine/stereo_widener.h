// The widening step of the imaging stage: each channel is split at a cutoff into a low
// and a high part (second-order Butterworth sections run twice in cascade); the low
// parts pass as they are and the side signal of the high parts is scaled by width + 1.
#pragma once

#include <cstdint>

#include "engine/filter_designer.h"

class StereoWidener {
public:
    StereoWidener();
    ~StereoWidener();
    StereoWidener(const StereoWidener&) = delete;
    StereoWidener& operator=(const StereoWidener&) = delete;

    // Stores the cutoff and redesigns (clearing the filters), every time.
    void SetCutoff(float hz);
    // Redesigns only when the rate differs.
    void SetSampleRate(uint32_t rate);
    void Redesign();
    void ClearState();
    // Grows the block arrays to n floats ahead of a block, off the processing path;
    // false when they could not be grown (capacity is then 0).
    bool EnsureCapacity(uint32_t n);
    // In place. Never allocates: a block longer than the capacity runs in pieces, and
    // with no capacity at all (EnsureCapacity never succeeded) the block is left as it is.
    // The split of each piece is mixed in registers as it is made, so the block arrays
    // hold no values now; they remain as the capacity that bounds the pieces.
    void Process(float* left, float* right, uint32_t n);

    uint32_t Capacity() const { return capacity_; }

    float width = 0.75f;  // written directly by the engine, -1..1

private:
    bool PassesThrough() const;
    void ProcessPiece(float* left, float* right, uint32_t n);

    struct ChannelMemory {
        double input[2];  // x[n-1], x[n-2]
        SquaredSection low;
        SquaredSection high;
    };

    uint32_t sampleRate_ = 44100;
    float cutoff_ = 200.0f;
    FilterDesign lowPass_;
    FilterDesign highPass_;
    float* lowA_ = nullptr;
    float* lowB_ = nullptr;
    float* highA_ = nullptr;
    float* highB_ = nullptr;
    uint32_t capacity_ = 0;
    ChannelMemory memory_[2];
};
