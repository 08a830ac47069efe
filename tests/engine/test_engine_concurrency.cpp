#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/test_engine.h"

namespace {

// One thread runs blocks as the host's audio thread does; another applies whole sets,
// single values and takes the meters and analysis data, as the editor does. Each side
// may run only a few steps ahead of the other, as a host paces its audio thread, so the
// test is bounded by the work done and not by how fairly the engine lock is handed over
// (a thread that re-takes a lock back to back can starve another for long stretches).
TEST(EngineConcurrency, BlocksWhileTheEditorAppliesSetsAndTakesMeters) {
    TestEngine e;
    e.SetStereoFormat(44100);
    ASSERT_EQ(e.PrepareStreaming(), 0);
    constexpr int ROUNDS = 300;
    constexpr int AHEAD = 4;
    std::atomic<int> blocks{0};
    std::atomic<int> rounds{0};

    std::thread audio([&] {
        std::vector<float> il(512), ir(512), ol(512), orr(512);
        uint32_t frame = 0;
        for (int block = 0; block < ROUNDS + AHEAD; ++block) {
            while (block - rounds.load() >= AHEAD) {
                std::this_thread::yield();
            }
            for (uint32_t i = 0; i < 512; ++i, ++frame) {
                il[i] = 0.5f * ((frame / 50) % 2 ? 1.0f : -1.0f);
                ir[i] = -il[i] * 0.5f;
            }
            EXPECT_EQ(e.Process(512, il.data(), ir.data(), ol.data(), orr.data()), 512u);
            blocks.fetch_add(1);
        }
    });

    ParamSet p = DefaultParamSet();
    float spectrum[SPECTRUM_BINS];
    for (int round = 0; round < ROUNDS; ++round) {
        while (round - blocks.load() >= AHEAD) {
            std::this_thread::yield();
        }
        p.values[PARAM_EQ_FREQ_0 + 1] = round % 2 ? 4000.0f : 250.0f;
        p.switches[SWITCH_MIX_TO_MONO] = round % 3 == 0;
        e.SetParams(&p, false);
        e.SetFloat(PARAM_PAN, (round % 10) * 0.1f, false);
        PeakLevels peaks;
        e.TakePeaks(&peaks);
        float bands[2];
        e.TakeBandPeaks(bands);
        e.TakeProcessedFlag();
        e.TakeSpectrum(spectrum);
        int32_t* ring;
        int32_t* image;
        e.GetScope(&ring, &image);
        LevelHistogram* histogram;
        e.GetLimiterHistogram(&histogram);
        e.GetSampleRate(true);
        if (round % 50 == 0) {
            e.ResetReverb();
            e.ResetLimiterHistogram();
        }
        rounds.fetch_add(1);
    }
    audio.join();
    EXPECT_EQ(blocks.load(), ROUNDS + AHEAD);
}

}  // namespace
