#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "tests/support/test_engine.h"

namespace {

// Armed by a test: how many more non-throwing array allocations succeed before one
// fails; -1 never fails. The engine grows its block arrays through these only.
std::atomic<int> g_nothrowArraysBeforeFailure{-1};

}  // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    int left = g_nothrowArraysBeforeFailure.load();
    while (left >= 0 && !g_nothrowArraysBeforeFailure.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) {
        return nullptr;
    }
    try {
        return ::operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

struct Block {
    explicit Block(uint32_t frames, unsigned seed = 1) : n(frames), il(frames), ir(frames), ol(frames), orr(frames) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> dist(-0.9f, 0.9f);
        for (uint32_t i = 0; i < n; ++i) {
            il[i] = dist(rng);
            ir[i] = dist(rng);
        }
    }
    uint32_t Run(Engine& e) { return e.Process(n, il.data(), ir.data(), ol.data(), orr.data()); }

    uint32_t n;
    std::vector<float> il, ir, ol, orr;
};

void SetOrder(TestEngine& e, std::initializer_list<int32_t> ids) {
    int32_t position = 0;
    for (int32_t id : ids) {
        e.SetOrder(position++, static_cast<ComponentId>(id), false);
    }
}

// A widener cutoff above half the rate leaves the widening step as a pass-through, and
// a reverb with no wet share and a dry gain of exactly 1 copies its input, so these
// tests see only the chain's own work.
void MakeTransparent(TestEngine& e) {
    e.SetFloat(PARAM_WIDENING_CUTOFF, 30000.0f, false);
    e.SetFloat(PARAM_REVERB_WET, 0.0f, false);
    e.SetFloat(PARAM_REVERB_DRY, 0.5f, false);
}

// A transparent engine whose order runs the imaging stage alone.
void ImagingOnly(TestEngine& e) {
    MakeTransparent(e);
    SetOrder(e, {COMPONENT_IMAGING, 9, 9, 9, 9, 9, 9});
}

TEST(ProcessingChain, GlobalBypassCopiesExactlyAndTouchesNoMeter) {
    TestEngine e;
    e.SetSwitch(SWITCH_GLOBAL_BYPASS, true, false);
    e.SetFloat(PARAM_INPUT_GAIN, 6.0f, false);
    e.SetFloat(PARAM_EQ_FREQ_0 + 1, 1000.0f, false);
    Block b(256);
    const std::vector<float> inLeft = b.il, inRight = b.ir;
    ASSERT_EQ(b.Run(e), 256u);
    EXPECT_EQ(std::memcmp(b.ol.data(), inLeft.data(), 256 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(b.orr.data(), inRight.data(), 256 * sizeof(float)), 0);
    EXPECT_FALSE(e.TakeProcessedFlag());
    PeakLevels peaks;
    e.TakePeaks(&peaks);
    EXPECT_EQ(peaks.inputLeft, 0.0f);
    EXPECT_EQ(peaks.outputRight, 0.0f);
    // The equaliser still glides under bypass.
    EXPECT_EQ(e.GetFloatRaw(PARAM_EQ_FREQ_0 + 1), 300.0f);
    // In place the samples stay as they are, and an empty block needs no buffers.
    std::vector<float> left = inLeft, right = inRight;
    ASSERT_EQ(e.Process(256, left.data(), right.data(), left.data(), right.data()), 256u);
    EXPECT_EQ(left, inLeft);
    EXPECT_EQ(right, inRight);
    EXPECT_EQ(e.Process(0, nullptr, nullptr, nullptr, nullptr), 0u);
}

TEST(ProcessingChain, UnknownStagesLeaveInputTimesBothGains) {
    TestEngine e;
    SetOrder(e, {7, -1, 99, 7, 1000, -7, 8});
    e.SetFloat(PARAM_INPUT_GAIN, 6.0f, false);
    e.SetFloat(PARAM_OUTPUT_GAIN, -3.0f, false);
    Block b(300, 5);
    const std::vector<float> inLeft = b.il, inRight = b.ir;
    ASSERT_EQ(b.Run(e), 300u);
    const float gi = static_cast<float>(std::pow(10.0, 6.0 / 20));
    const float go = static_cast<float>(std::pow(10.0, -3.0 / 20));
    float peakIn[2] = {0, 0}, peakOut[2] = {0, 0};
    for (uint32_t i = 0; i < b.n; ++i) {
        const float l = inLeft[i] * gi, r = inRight[i] * gi;
        ASSERT_EQ(b.ol[i], l * go) << i;
        ASSERT_EQ(b.orr[i], r * go) << i;
        peakIn[0] = std::max(peakIn[0], std::fabs(l));
        peakIn[1] = std::max(peakIn[1], std::fabs(r));
        peakOut[0] = std::max(peakOut[0], std::fabs(l * go));
        peakOut[1] = std::max(peakOut[1], std::fabs(r * go));
    }
    PeakLevels peaks;
    e.TakePeaks(&peaks);
    EXPECT_EQ(peaks.inputLeft, peakIn[0]);
    EXPECT_EQ(peaks.inputRight, peakIn[1]);
    EXPECT_EQ(peaks.outputLeft, peakOut[0]);
    EXPECT_EQ(peaks.outputRight, peakOut[1]);
    EXPECT_TRUE(e.TakeProcessedFlag());
}

TEST(ProcessingChain, EachReverbSwapsTheCurrentPair) {
    // Imaging with the left channel inverted marks the pair it ran on.
    {
        TestEngine e;
        MakeTransparent(e);
        e.SetSwitch(SWITCH_INVERT_LEFT, true, false);
        SetOrder(e, {COMPONENT_REVERB, COMPONENT_IMAGING, 9, 9, 9, 9, 9});
        Block b(64);
        const std::vector<float> in = b.il;
        b.Run(e);
        // One reverb: the result stays in the output pair and no final copy happens,
        // so the input pair still holds the signal before imaging.
        for (uint32_t i = 0; i < b.n; ++i) {
            ASSERT_EQ(b.il[i], in[i]);
            ASSERT_NEAR(b.ol[i], -in[i], 1e-9);
        }
    }
    {
        TestEngine e;
        MakeTransparent(e);
        e.SetSwitch(SWITCH_INVERT_LEFT, true, false);
        SetOrder(e, {COMPONENT_REVERB, COMPONENT_IMAGING, COMPONENT_REVERB, 9, 9, 9, 9});
        Block b(64);
        const std::vector<float> in = b.il;
        b.Run(e);
        // Two reverbs: back in the input pair, then copied to the output.
        for (uint32_t i = 0; i < b.n; ++i) {
            ASSERT_NEAR(b.il[i], -in[i], 1e-9);
            ASSERT_EQ(b.ol[i], b.il[i]);
        }
    }
}

TEST(ProcessingChain, PanAppliesAndOffsetSignFlipsEvery128Frames) {
    TestEngine e;
    ImagingOnly(e);
    Block silent(300);
    std::fill(silent.il.begin(), silent.il.end(), 0.0f);
    std::fill(silent.ir.begin(), silent.ir.end(), 0.0f);
    silent.Run(e);
    for (uint32_t i = 0; i < silent.n; ++i) {
        const float expected = (i % 256) < 128 ? -ANTI_DENORMAL_OFFSET : ANTI_DENORMAL_OFFSET;
        ASSERT_EQ(silent.ol[i], expected) << i;
        ASSERT_EQ(silent.orr[i], expected) << i;
    }
    EXPECT_EQ(e.ImagingCounter(), 300 % 256);

    // Pan p: left times (1 - p), right times (1 + p), then the offset.
    TestEngine panned;
    ImagingOnly(panned);
    panned.SetFloat(PARAM_PAN, 0.5f, false);
    Block b(100, 3);
    const std::vector<float> l = b.il, r = b.ir;
    b.Run(panned);
    for (uint32_t i = 0; i < b.n; ++i) {
        ASSERT_EQ(b.ol[i], 0.5f * l[i] - ANTI_DENORMAL_OFFSET);
        ASSERT_EQ(b.orr[i], 1.5f * r[i] - ANTI_DENORMAL_OFFSET);
    }
}

TEST(ProcessingChain, ImagingSwitchesInOrder) {
    // Swap, then invert left, then invert right; mono last.
    TestEngine e;
    ImagingOnly(e);
    e.SetSwitch(SWITCH_SWAP_CHANNELS, true, false);
    e.SetSwitch(SWITCH_INVERT_LEFT, true, false);
    Block b(50, 8);
    const std::vector<float> l = b.il, r = b.ir;
    b.Run(e);
    for (uint32_t i = 0; i < b.n; ++i) {
        ASSERT_NEAR(b.ol[i], -r[i], 1e-9);
        ASSERT_NEAR(b.orr[i], l[i], 1e-9);
    }
    // Mono of a centred signal with the left inverted is silence but for the offsets.
    TestEngine mono;
    ImagingOnly(mono);
    mono.SetSwitch(SWITCH_MIX_TO_MONO, true, false);
    mono.SetSwitch(SWITCH_INVERT_LEFT, true, false);
    Block c(400, 4);
    c.ir = c.il;
    c.Run(mono);
    for (uint32_t i = 0; i < c.n; ++i) {
        ASSERT_LE(std::fabs(c.ol[i]), 2 * ANTI_DENORMAL_OFFSET) << i;
        ASSERT_EQ(c.ol[i], c.orr[i]);
    }
    // Imaging bypass leaves everything, offsets included.
    TestEngine bypassed;
    ImagingOnly(bypassed);
    bypassed.SetSwitch(SWITCH_IMAGING_BYPASS, true, false);
    bypassed.SetSwitch(SWITCH_INVERT_LEFT, true, false);
    Block d(20, 2);
    const std::vector<float> dl = d.il;
    d.Run(bypassed);
    EXPECT_EQ(std::memcmp(d.ol.data(), dl.data(), 20 * sizeof(float)), 0);
}

TEST(ProcessingChain, EmptyBlockAndScratchGrowth) {
    TestEngine e;
    e.SetFloat(PARAM_EQ_FREQ_0 + 1, 1000.0f, false);
    float dummy[1] = {0.5f};
    EXPECT_EQ(e.Process(0, dummy, dummy, dummy, dummy), 0u);
    EXPECT_TRUE(e.TakeProcessedFlag());
    EXPECT_EQ(e.GetFloatRaw(PARAM_EQ_FREQ_0 + 1), 300.0f);
    EXPECT_EQ(dummy[0], 0.5f);

    Block big(2048), small(100);
    big.Run(e);
    EXPECT_EQ(e.ScratchCapacity(), 2048u);
    small.Run(e);
    EXPECT_EQ(e.ScratchCapacity(), 2048u);  // grows only, never shrinks
}

TEST(ProcessingChain, FailedGrowthReturnsZeroLeavesTheOutputAndRetries) {
    const uint32_t n = 300;
    TestEngine reference;
    Block expected(n, 11);
    ASSERT_EQ(expected.Run(reference), n);

    TestEngine e;
    // The first of the six band buffers, then the first of the widener's four arrays.
    for (int allowed : {0, 6}) {
        Block b(n, 11);
        std::fill(b.ol.begin(), b.ol.end(), 7.0f);
        std::fill(b.orr.begin(), b.orr.end(), -7.0f);
        g_nothrowArraysBeforeFailure.store(allowed);
        const uint32_t r = b.Run(e);
        g_nothrowArraysBeforeFailure.store(-1);
        EXPECT_EQ(r, 0u) << allowed;
        for (uint32_t i = 0; i < n; ++i) {
            ASSERT_EQ(b.ol[i], 7.0f) << allowed << " frame " << i;
            ASSERT_EQ(b.orr[i], -7.0f) << allowed << " frame " << i;
        }
        EXPECT_EQ(e.ScratchCapacity(), allowed == 0 ? 0u : n);
    }
    // The next block grows what is missing and runs; no stage ran in the failed blocks,
    // so it matches the first block of an engine that never failed.
    Block b(n, 11);
    ASSERT_EQ(b.Run(e), n);
    EXPECT_EQ(std::memcmp(b.ol.data(), expected.ol.data(), n * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(b.orr.data(), expected.orr.data(), n * sizeof(float)), 0);
}

TEST(ProcessingChain, RepeatedStagesRunOncePerOccurrence) {
    // Inverting the left channel twice through two imaging runs restores it (up to the
    // offsets each run adds).
    TestEngine e;
    MakeTransparent(e);
    e.SetSwitch(SWITCH_INVERT_LEFT, true, false);
    SetOrder(e, {COMPONENT_IMAGING, COMPONENT_IMAGING, 9, 9, 9, 9, 9});
    Block b(40, 6);
    const std::vector<float> l = b.il;
    b.Run(e);
    for (uint32_t i = 0; i < b.n; ++i) {
        ASSERT_NEAR(b.ol[i], l[i], 1e-9);
    }
    EXPECT_EQ(e.ImagingCounter(), 80);
}

}  // namespace
