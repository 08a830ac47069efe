/*
 * Checks the engine through the calls a host and an editor make: parameter writes, change
 * messages, meters, stream formats and the scope's buffers. Each test builds its own engine, so it
 * starts from the defaults. Equaliser writes set a target that moves into the applied value only
 * as blocks run, so those tests alternate writes with RunBlock. Message counts add up over a test
 * and are read after the window has been pumped.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <vector>

#include "engine/editor_messages.h"
#include "tests/support/test_engine.h"
#include "tests/support/test_window.h"

namespace {

// Runs one short block so that the equaliser takes one smoothing step.
void RunBlock(TestEngine& e, uint32_t n = 16) {
    std::vector<float> il(n, 0.0f), ir(n, 0.0f), ol(n), orr(n);
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_EQ(e.Process(n, il.data(), ir.data(), ol.data(), orr.data()), n);
}

TEST(EngineInterface, EqualiserTargetsGlideOneStepPerBlock) {
    TestEngine e;
    e.SetFloat(3, 1000.0f, false);
    // GetFloat reports the target at once, while GetFloatRaw reports the applied value, still at
    // its default until a block runs.
    EXPECT_EQ(e.GetFloat(3), 1000.0f);
    EXPECT_EQ(e.GetFloatRaw(3), 250.0f);
    std::vector<float> seen;
    for (int block = 0; block < 16; ++block) {
        RunBlock(e);
        seen.push_back(e.GetFloatRaw(3));
    }
    // From 250 Hz at 50 Hz a block, seen[0] is 300 and seen[13] is 950, so the fifteenth block
    // covers the last 50 Hz.
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(seen[i], 300.0f + 50.0f * i) << "block " << i;
    }
    EXPECT_EQ(seen[14], 1000.0f);  // 15 blocks
    EXPECT_EQ(seen[15], 1000.0f);

    ParamSet applied, target;
    e.GetParams(&applied);
    e.GetTargetParams(&target);
    EXPECT_EQ(applied.values[3], 1000.0f);
    EXPECT_EQ(target.values[3], 1000.0f);
}

TEST(EngineInterface, SmoothingStepRuleAtItsEdges) {
    struct Case {
        int index;
        float start, target;
        std::vector<float> steps;
    };
    // A step is at most 2 for gain, 1 for Q and 50 Hz for frequency. A target no further away than
    // that is reached in one block; otherwise a full step is taken, so a gain going from 0 to 2.5
    // passes through 2.0.
    const Case cases[] = {
        {7, 0.0f, 1.0f, {1.0f}},                     // gain within one step: lands at once
        {7, 0.0f, -2.0f, {-2.0f}},                   // exactly one step below
        {7, 0.0f, 2.0f, {2.0f}},                     // exactly one step above
        {7, 0.0f, 2.5f, {2.0f, 2.5f}},
        {11, 0.3f, 2.8f, {1.3f, 2.3f, 2.8f}},       // Q 2.5 away: 1, 1, 0.5
        {11, 3.0f, 0.5f, {2.0f, 1.0f, 0.5f}},
        {2, 20.0f, 70.0f, {70.0f}},                  // frequency exactly 50 Hz away
        {2, 20.0f, 70.5f, {70.0f, 70.5f}},
    };
    for (const Case& c : cases) {
        TestEngine e;
        e.SetFloat(c.index, c.start, false);
        // The start value is only a target too, so blocks must run until it has been reached; the
        // exact check below stops the test if it has not.
        for (int i = 0; i < 30; ++i) {
            RunBlock(e);
        }
        ASSERT_EQ(e.GetFloatRaw(c.index), c.start);
        e.SetFloat(c.index, c.target, false);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            RunBlock(e);
            EXPECT_FLOAT_EQ(e.GetFloatRaw(c.index), c.steps[i]) << "index " << c.index << " step " << i;
        }
        // One more block must leave the value exactly on the target, with no overshoot and no
        // rounding left over.
        RunBlock(e);
        EXPECT_EQ(e.GetFloatRaw(c.index), c.target);
    }
}

TEST(EngineInterface, WholeSetNotifiesOnceAfterTheLastEntry) {
    TestEngine e;
    TestWindow window;
    ParamSet p = DefaultParamSet();
    p.values[0] = 3.0f;

    e.SetParams(&p, true);  // no window yet
    window.Pump();
    EXPECT_EQ(window.Count(WM_EDITOR_PARAMS_CHANGED), 0);

    EXPECT_EQ(e.SetNotifyWindow(window.Handle()), window.Handle());
    EXPECT_TRUE(e.SetParams(&p, true));
    window.Pump();
    // One message stands for the whole set, not one per entry.
    EXPECT_EQ(window.Count(WM_EDITOR_PARAMS_CHANGED), 1);

    EXPECT_TRUE(e.SetParams(&p, false));
    EXPECT_TRUE(e.ResetParams(false));
    e.SetFloat(0, 1.0f, false);
    window.Pump();
    EXPECT_EQ(window.Count(WM_EDITOR_PARAMS_CHANGED), 1);

    // Each single write sends its own message, taking the count from 1 to 4. Value 0 is already
    // 1.0 here, so a write that changes nothing still notifies.
    e.SetFloat(0, 1.0f, true);
    e.SetSwitch(3, true, true);
    e.SetOrder(0, COMPONENT_REVERB, true);
    window.Pump();
    EXPECT_EQ(window.Count(WM_EDITOR_PARAMS_CHANGED), 4);

    e.ClearNotifyWindow();
    e.SetFloat(0, 2.0f, true);
    window.Pump();
    EXPECT_EQ(window.Count(WM_EDITOR_PARAMS_CHANGED), 4);
}

TEST(EngineInterface, LimiterOutputGainIsMarginMinusThreshold) {
    TestEngine e;
    // Defaults: -2.8 - (-1.8) = -1 dB.
    EXPECT_NEAR(e.Limiter().OutputGain(), std::pow(10.0, -1.0 / 20), 1e-6);
    // The gain becomes -0.3 - (-10) = 9.7 dB, and after the margin moves to -5 it is 5 dB. No
    // block runs in between: limiter settings act at once, without a glide.
    e.SetFloat(PARAM_LIMITER_MARGIN, -0.3f, false);
    e.SetFloat(PARAM_LIMITER_THRESHOLD, -10.0f, false);
    EXPECT_NEAR(e.Limiter().OutputGain(), std::pow(10.0, 9.7 / 20), 1e-5);
    EXPECT_NEAR(e.Limiter().Threshold(), std::pow(10.0, -10.0 / 20), 1e-6);
    e.SetFloat(PARAM_LIMITER_MARGIN, -5.0f, false);
    EXPECT_NEAR(e.Limiter().OutputGain(), std::pow(10.0, 5.0 / 20), 1e-5);
    // The bass compressor has its own gain.
    EXPECT_NEAR(e.BassCompressor().OutputGain(), std::pow(10.0, 11.4 / 20), 1e-5);
}

TEST(EngineInterface, TakesReadThenZero) {
    TestEngine e;
    std::vector<float> il(8, 0.5f), ir(8, -0.25f), ol(8), orr(8);
    e.Process(8, il.data(), ir.data(), ol.data(), orr.data());
    EXPECT_TRUE(e.TakeProcessedFlag());
    EXPECT_FALSE(e.TakeProcessedFlag());
    PeakLevels first, second;
    EXPECT_EQ(e.TakePeaks(&first), &first);
    EXPECT_EQ(first.inputLeft, 0.5f);
    // Peaks are magnitudes, so an input of -0.25 reads 0.25.
    EXPECT_EQ(first.inputRight, 0.25f);
    // No block has run since the first take, so only the clearing done by that take can give
    // zeros.
    e.TakePeaks(&second);
    EXPECT_EQ(second.inputLeft, 0.0f);
    EXPECT_EQ(second.outputRight, 0.0f);
    uint32_t aux[AUX_METER_COUNT];
    EXPECT_EQ(e.TakeAuxMeters(aux), 0);
    EXPECT_EQ(aux[7], 0u);
    // Filled with ones so that a take which writes nothing would fail the checks.
    float bands[2] = {1, 1};
    e.TakeBandPeaks(bands);
    e.TakeBandPeaks(bands);
    EXPECT_EQ(bands[0], 0.0f);
    EXPECT_EQ(bands[1], 0.0f);
}

TEST(EngineInterface, FormatsAndPreparation) {
    TestEngine e;
    WAVEFORMATEX f;
    EXPECT_EQ(e.GetSampleRate(true), 0u);
    EXPECT_FALSE(e.GetFormat(true, &f));
    // Without a format, preparation returns 2; once one is set it returns 0.
    EXPECT_EQ(e.PrepareStreaming(), 2);
    e.SetStereoFormat(48000, 24);
    EXPECT_EQ(e.PrepareStreaming(), 0);
    EXPECT_EQ(e.GetSampleRate(true), 48000u);
    EXPECT_EQ(e.GetSampleRate(false), 48000u);
    ASSERT_TRUE(e.GetFormat(false, &f));
    EXPECT_EQ(f.wBitsPerSample, 24);
    EXPECT_EQ(e.ReleaseStreaming(), 0);
}

TEST(EngineInterface, FormatChangeIsSentWithTheLockReleased) {
    TestEngine e;
    TestWindow window;
    e.SetNotifyWindow(window.Handle());
    e.SetStereoFormat(44100);
    bool setterCompleted = false;
    window.onMessage = [&](UINT message) {
        if (message != WM_EDITOR_FORMAT_CHANGED) {
            return;
        }
        // The editor's handler reads the rate and may call setters; another thread
        // must get the lock while the message is being handled.
        EXPECT_EQ(e.GetSampleRate(true), 44100u);
        // The setter needs the engine lock. If PrepareStreaming held it while sending, the setter
        // could not finish within the five seconds and setterCompleted would stay false.
        auto setter = std::async(std::launch::async, [&] { e.SetFloat(0, 1.0f, false); });
        setterCompleted = setter.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    };
    // Preparation runs on another thread because this one must pump the window's messages for the
    // handler to run.
    auto audio = std::async(std::launch::async, [&] { return e.PrepareStreaming(); });
    ASSERT_TRUE(window.PumpUntil([&] {
        // A zero wait only polls, so pumping goes on until preparation has returned.
        return audio.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    EXPECT_EQ(audio.get(), 0);
    EXPECT_EQ(window.Count(WM_EDITOR_FORMAT_CHANGED), 1);
    EXPECT_TRUE(setterCompleted);
    EXPECT_EQ(e.GetFloat(0), 1.0f);
}

TEST(EngineInterface, IndexesOutsideTheTablesReadZeroAndWriteNothing) {
    TestEngine e;
    TestWindow window;
    e.SetNotifyWindow(window.Handle());
    ParamSet before, after;
    e.GetParams(&before);
    // Notification is requested on these writes, yet the count must stay 0: an ignored write sends
    // no message.
    e.SetFloat(-1, 5.0f, true);
    e.SetFloat(33, 5.0f, true);
    e.SetSwitch(12, true, true);
    e.SetOrder(7, COMPONENT_EQ, true);
    e.SetOrder(-3, COMPONENT_EQ, true);
    e.GetParams(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(e.GetFloat(33), 0.0f);
    EXPECT_EQ(e.GetFloatRaw(1000), 0.0f);
    EXPECT_FALSE(e.GetSwitch(12));
    EXPECT_EQ(e.GetOrder(7), 0);
    window.Pump();
    EXPECT_EQ(window.Count(WM_EDITOR_PARAMS_CHANGED), 0);
}

TEST(EngineInterface, ScopeStartsCentredAndEmpty) {
    TestEngine e;
    int32_t* ring = nullptr;
    int32_t* image = nullptr;
    // EXPECT_EQ takes its arguments by reference, so image is compared after the call has filled
    // it in.
    EXPECT_EQ(e.GetScope(&ring, &image), image);
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(image, nullptr);
    for (uint32_t i = 0; i < SCOPE_RING_LENGTH; ++i) {
        EXPECT_EQ(ring[i], 75);
    }
    for (uint32_t i = 0; i < SCOPE_SIZE * SCOPE_SIZE; ++i) {
        // ASSERT stops at the first wrong pixel instead of reporting each one.
        ASSERT_EQ(image[i], 0);
    }
    float spectrum[SPECTRUM_BINS];
    // No audio has been processed, so there is no spectrum to take.
    EXPECT_FALSE(e.TakeSpectrum(spectrum));
    LevelHistogram* histogram = nullptr;
    e.GetLimiterHistogram(&histogram);
    EXPECT_NE(histogram, nullptr);
}

}  // namespace
