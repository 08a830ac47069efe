// Every constant of the reverb in one place. Delay lengths are in samples and stay the
// same at every stream rate (they were chosen for 44100 Hz).
#pragma once

#include <cstdint>

constexpr int32_t REVERB_COMBS = 8;
constexpr int32_t REVERB_ALLPASSES = 4;

constexpr float REVERB_FIXED_GAIN = 0.015f;
constexpr float REVERB_SCALE_WET = 3.0f;
constexpr float REVERB_SCALE_DRY = 2.0f;
constexpr float REVERB_SCALE_DAMP = 0.4f;
constexpr float REVERB_SCALE_ROOM = 0.28f;
constexpr float REVERB_OFFSET_ROOM = 0.7f;
constexpr float REVERB_FREEZE_MODE = 0.5f;
constexpr float REVERB_ALLPASS_FEEDBACK = 0.5f;
// The right channel's delays are this much longer, so a mono input still gives two
// different tails.
constexpr int32_t REVERB_STEREO_SPREAD = 23;

constexpr float REVERB_INITIAL_WET = 0.07f;
constexpr float REVERB_INITIAL_ROOM = 0.47f;
constexpr float REVERB_INITIAL_DRY = 0.93f;
constexpr float REVERB_INITIAL_DAMP = 0.73f;
constexpr float REVERB_INITIAL_WIDTH = 2.19f;
constexpr float REVERB_INITIAL_MODE = 0.0f;

constexpr int32_t REVERB_COMB_TUNING_L[REVERB_COMBS] = {1116, 1188, 1277, 1356,
                                                       1422, 1491, 1557, 1617};
constexpr int32_t REVERB_ALLPASS_TUNING_L[REVERB_ALLPASSES] = {556, 441, 341, 225};

constexpr int32_t ReverbCombTuning(int channel, int k) {
    return REVERB_COMB_TUNING_L[k] + (channel == 0 ? 0 : REVERB_STEREO_SPREAD);
}
constexpr int32_t ReverbAllpassTuning(int channel, int k) {
    return REVERB_ALLPASS_TUNING_L[k] + (channel == 0 ? 0 : REVERB_STEREO_SPREAD);
}

// All buffers of both channels, held inside the model.
constexpr int32_t ReverbStorageLength() {
    int32_t total = 0;
    for (int channel = 0; channel < 2; ++channel) {
        for (int k = 0; k < REVERB_COMBS; ++k) {
            total += ReverbCombTuning(channel, k);
        }
        for (int k = 0; k < REVERB_ALLPASSES; ++k) {
            total += ReverbAllpassTuning(channel, k);
        }
    }
    return total;
}
constexpr int32_t REVERB_STORAGE_LENGTH = ReverbStorageLength();
static_assert(REVERB_STORAGE_LENGTH == 11024 + 11208 + 1563 + 1655, "tunings");

// Frames per pass of ProcessReplace (its mono input and comb sums live on the stack for
// one pass). Shorter than half of every comb delay, so within a pass no comb reads a value
// it wrote in the same pass, and a pass that runs into a comb's slack leaves the buffer's
// first REVERB_COMB_SLACK places it does not reach through the slack as they were.
constexpr int32_t REVERB_PASS_FRAMES = 256;
static_assert(2 * REVERB_PASS_FRAMES < REVERB_COMB_TUNING_L[0], "a pass must be shorter than half of every comb");
// Each comb buffer is followed by this much room: a pass whose stretch of a comb runs past
// the buffer's end uses it as the continuation of the ring (a copy of the buffer's start,
// copied back after the pass), so every comb's stretch of a pass is contiguous.
constexpr int32_t REVERB_COMB_SLACK = REVERB_PASS_FRAMES;

// Each all-pass buffer is followed by this much room, used as the combs use theirs by
// ProcessReplace's all-pass chunks, which are at most this long: less than half of every
// all-pass delay, so within a chunk no all-pass reads a value it wrote in it, and a chunk
// that runs into the slack leaves the buffer's first REVERB_ALLPASS_SLACK places it does
// not reach through the slack as they were.
constexpr int32_t REVERB_ALLPASS_SLACK = 64;
constexpr int32_t ShortestAllpass() {
    int32_t shortest = REVERB_ALLPASS_TUNING_L[0];
    for (int32_t d : REVERB_ALLPASS_TUNING_L) {
        shortest = d < shortest ? d : shortest;
    }
    return shortest;
}
static_assert(2 * REVERB_ALLPASS_SLACK < ShortestAllpass(), "a chunk must be shorter than half of every all-pass");
static_assert(REVERB_ALLPASS_SLACK % 4 == 0, "chunks are whole blocks of four frames");

// The longest comb delay, the ring length of the lane-wise routine.
constexpr int32_t REVERB_LANE_RING_FRAMES = 1640;
