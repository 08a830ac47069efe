#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/harness/wav_file.h"

namespace {

WavFile Wav16(const std::vector<int16_t>& samples, uint16_t channels) {
    WavFile wav;
    wav.rate = 44100;
    wav.channels = channels;
    wav.bits = 16;
    wav.data.resize(2 * samples.size());
    if (!samples.empty()) {
        std::memcpy(wav.data.data(), samples.data(), wav.data.size());
    }
    return wav;
}

// The harness's peak of 16-bit audio: the largest magnitude over full scale 32768, the
// most negative code counting as 1.
TEST(WavPeak, SixteenBitPeaksAreTheLargestMagnitude) {
    struct Case {
        std::vector<int16_t> samples;
        uint16_t channels;
        double peak;
    };
    const Case cases[] = {
        {{}, 2, 0.0},
        {{0, 0, 0, 0}, 2, 0.0},
        {{-32768}, 1, 1.0},
        {{32767, -32767}, 2, 32767.0 / 32768},
        {{-1, 0, 1, 0}, 2, 1.0 / 32768},
        {{100, -200, 150}, 1, 200.0 / 32768},
        {{-5, -9, -3, -1}, 2, 9.0 / 32768},
        {{5, 9, 3, 1}, 2, 9.0 / 32768},
        {{-300, 300}, 2, 300.0 / 32768},
        {{1, 2, 3, -32768, 4}, 1, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WavPeak(Wav16(c.samples, c.channels)), c.peak) << c.samples.size();
    }
}

// One loud sample at every place of buffers of every length up to past a few vector
// widths, the rest quiet and of both signs.
TEST(WavPeak, TheLoudSampleIsFoundAnywhere) {
    for (size_t n = 1; n <= 70; ++n) {
        for (size_t at = 0; at < n; ++at) {
            for (int16_t loud : {int16_t{-32768}, int16_t{12345}, int16_t{-12345}}) {
                std::vector<int16_t> samples(n);
                for (size_t i = 0; i < n; ++i) samples[i] = static_cast<int16_t>(i % 2 ? 7 : -7);
                samples[at] = loud;
                const double expected = (loud < 0 ? -static_cast<double>(loud) : loud) / 32768.0;
                ASSERT_EQ(WavPeak(Wav16(samples, 1)), expected) << n << " " << at << " " << loud;
            }
        }
    }
}

}  // namespace
