#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/dynamics_processor.h"
#include "platform/atomic_word.h"
#include "tests/support/test_engine.h"

namespace {

constexpr int N = 4096;

// Runs only the given stage; everything else in the order is an unknown id.
void OnlyStage(TestEngine& e, ComponentId stage) {
    e.SetOrder(0, stage, false);
    for (int32_t k = 1; k < 7; ++k) {
        e.SetOrder(k, static_cast<ComponentId>(9), false);
    }
}

// Feeds the same signal to both channels in blocks of blockLength.
void Feed(TestEngine& e, const std::vector<float>& x, size_t blockLength) {
    std::vector<float> l, r, ol(blockLength), orr(blockLength);
    for (size_t at = 0; at < x.size(); at += blockLength) {
        const size_t len = std::min(blockLength, x.size() - at);
        l.assign(x.begin() + at, x.begin() + at + len);
        r = l;
        e.Process(static_cast<uint32_t>(len), l.data(), r.data(), ol.data(), orr.data());
        ASSERT_EQ(std::memcmp(ol.data(), x.data() + at, len * sizeof(float)), 0) << "taps change no sample";
    }
}

// Magnitudes |X[k]| / 4096 of a direct DFT, in double, of one frame as the tap holds it:
// the channel mean with the alternating denormal offset, times the Hamming window.
// counterStart is the sample count at which the frame began.
std::vector<double> ReferenceSpectrum(const std::vector<float>& x, size_t counterStart) {
    std::vector<double> frame(N);
    for (int i = 0; i < N; ++i) {
        const size_t t = counterStart + i;
        const float offset = (t % 256) < 128 ? -1e-10f : 1e-10f;
        const float s = (x[i] + x[i]) * 0.5f + offset;
        frame[i] = s * (0.54 - 0.46 * std::cos(2 * M_PI * i / (N - 1)));
    }
    std::vector<double> magnitude(N / 2 + 1);
    for (int k = 0; k <= N / 2; ++k) {
        double re = 0, im = 0;
        for (int i = 0; i < N; ++i) {
            const double phase = 2 * M_PI * static_cast<double>((static_cast<long long>(k) * i) % N) / N;
            re += frame[i] * std::cos(phase);
            im -= frame[i] * std::sin(phase);
        }
        magnitude[k] = std::sqrt(re * re + im * im) / N;
    }
    return magnitude;
}

std::vector<float> Sine(size_t n, double bin, double amplitude, double dc = 0.0) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(dc + amplitude * std::sin(2 * M_PI * bin * i / N));
    }
    return x;
}

std::vector<float> Alternating(size_t n, float amplitude) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = i % 2 ? -amplitude : amplitude;
    }
    return x;
}

size_t ArgMax(const float* v, size_t n) {
    size_t best = 0;
    for (size_t i = 1; i < n; ++i) {
        if (v[i] > v[best]) {
            best = i;
        }
    }
    return best;
}

TEST(SpectrumTap, MatchesADirectDftOfTheWindowedFrame) {
    struct Case {
        const char* name;
        std::vector<float> signal;
        size_t peakBin;
    };
    const Case cases[] = {
        {"full-scale DC", std::vector<float>(N, 1.0f), 0},
        {"sine at bin 100", Sine(N, 100, 0.8), 100},
        {"sine at bin 1000 over DC", Sine(N, 1000, 0.5, 0.1), 1000},
        {"half the rate", Alternating(N, 0.6f), 2048},
    };
    for (const Case& c : cases) {
        TestEngine e;
        OnlyStage(e, COMPONENT_SPECTRUM);
        const std::vector<float>& x = c.signal;
        Feed(e, x, 1000);
        float spectrum[SPECTRUM_BINS];
        ASSERT_TRUE(e.TakeSpectrum(spectrum)) << c.name;
        const std::vector<double> ref = ReferenceSpectrum(x, 0);
        for (uint32_t k = 0; k < SPECTRUM_BINS; ++k) {
            // Float FFT of 4096 points: errors well below 1e-5 of full scale.
            ASSERT_NEAR(spectrum[k], ref[k], 1e-5) << c.name << " bin " << k;
        }
        EXPECT_EQ(ArgMax(spectrum, SPECTRUM_BINS), c.peakBin) << c.name;
    }
    // With this window DC also shows strongly in bin 1 (0.23 against 0.54).
    TestEngine e;
    OnlyStage(e, COMPONENT_SPECTRUM);
    Feed(e, std::vector<float>(N, 1.0f), N);
    float spectrum[SPECTRUM_BINS];
    ASSERT_TRUE(e.TakeSpectrum(spectrum));
    EXPECT_NEAR(spectrum[0], 0.54, 0.002);
    EXPECT_NEAR(spectrum[1], 0.23, 0.002);
    EXPECT_LT(spectrum[2], 1e-3);
}

TEST(SpectrumTap, ReadyAfterAFullFrameAndNotAgainUntilTheNext) {
    TestEngine e;
    OnlyStage(e, COMPONENT_SPECTRUM);
    float spectrum[SPECTRUM_BINS];
    const std::vector<float> block = Sine(1000, 100, 0.5);
    // 4096 = 4 x 1000 + 96: the fifth block completes the first frame.
    for (int b = 1; b <= 4; ++b) {
        Feed(e, block, 1000);
        EXPECT_FALSE(e.TakeSpectrum(spectrum)) << "block " << b;
    }
    Feed(e, block, 1000);
    EXPECT_TRUE(e.TakeSpectrum(spectrum));
    EXPECT_FALSE(e.TakeSpectrum(spectrum)) << "right after a take";
    // The 904 left over start the next frame, which completes 3192 samples later.
    for (int b = 6; b <= 8; ++b) {
        Feed(e, block, 1000);
        EXPECT_FALSE(e.TakeSpectrum(spectrum)) << "block " << b;
    }
    Feed(e, block, 1000);
    EXPECT_TRUE(e.TakeSpectrum(spectrum));
    // A block longer than a frame completes frames within one call.
    Feed(e, std::vector<float>(3 * N, 0.1f), 3 * N);
    EXPECT_TRUE(e.TakeSpectrum(spectrum));
}

TEST(SpectrumTap, PeaksHoldUntilATakeAndRestartAfterIt) {
    TestEngine e;
    OnlyStage(e, COMPONENT_SPECTRUM);
    const std::vector<float> loud = Sine(N, 100, 0.8), quiet = Sine(N, 100, 0.1);
    const double loudRef = ReferenceSpectrum(loud, 0)[100];
    const double quietRef = ReferenceSpectrum(quiet, N)[100];  // its frame starts at N
    float spectrum[SPECTRUM_BINS];
    // Two frames without a take: the loud one's peak holds.
    Feed(e, loud, N);
    Feed(e, quiet, N);
    ASSERT_TRUE(e.TakeSpectrum(spectrum));
    EXPECT_NEAR(spectrum[100], loudRef, 1e-5);
    // After the take the next frame starts afresh.
    Feed(e, quiet, N);
    ASSERT_TRUE(e.TakeSpectrum(spectrum));
    EXPECT_NEAR(spectrum[100], quietRef, 1e-5);
    EXPECT_LT(spectrum[100], 0.5 * loudRef);
}

TEST(ScopeTap, MapsFramesToPixelsColoursAndRing) {
    struct Case {
        float l, r;
        int32_t x, y, colour;
    };
    // x = 75 + trunc((r - l) * 37.5 + 0.5), y = 76 - trunc((r + l) * 37.5 + 0.5), after
    // clipping to -1..1; green inside, red when either sample was clipped.
    const int32_t G = 0x008000, R = 0xFF0000;
    const Case cases[] = {
        {0.0f, 0.0f, 75, 76, G},          {0.5f, 0.5f, 75, 38, G},
        {2.0f, 2.0f, 75, 1, R},           {1.0f, 1.0f, 75, 1, G},
        {-1.0f, -1.0f, 75, 150, G},       {1.0f, -1.0f, 1, 76, G},
        {-1.0f, 1.0f, 150, 76, G},        {0.01f, 0.0f, 75, 76, G},
        {-3.0f, 0.25f, 122, 103, R},      {1.0f, 0.0f, 38, 38, G},
        {INFINITY, -INFINITY, 1, 76, R},  {-INFINITY, -INFINITY, 75, 150, R},
        // A NaN counts as clipped and plots at the centre of its axis.
        {NAN, 0.0f, 75, 76, R},           {0.5f, NAN, 57, 57, R},
        {NAN, NAN, 75, 76, R},
    };
    for (const Case& c : cases) {
        TestEngine e;
        OnlyStage(e, COMPONENT_SCOPE);
        float l[1] = {c.l}, r[1] = {c.r}, ol[1], orr[1];
        e.Process(1, l, r, ol, orr);
        int32_t* ring;
        int32_t* image;
        e.GetScope(&ring, &image);
        EXPECT_EQ(ring[0], c.x) << c.l << ", " << c.r;
        EXPECT_EQ(ring[1], c.y) << c.l << ", " << c.r;
        EXPECT_EQ(ring[2], 75);
        ASSERT_GE(c.x, 0);
        ASSERT_LT(c.x, 151);
        EXPECT_EQ(image[c.y * 151 + c.x], c.colour) << c.l << ", " << c.r;
        int lit = 0;
        for (uint32_t i = 0; i < SCOPE_SIZE * SCOPE_SIZE; ++i) {
            lit += image[i] != 0;
        }
        EXPECT_EQ(lit, 1);
    }
}

TEST(ScopeTap, RingWrapsAfter500FramesAndTheImageAccumulates) {
    TestEngine e;
    OnlyStage(e, COMPONENT_SCOPE);
    int32_t* ring;
    int32_t* image;
    e.GetScope(&ring, &image);
    // 499 frames of the left channel alone draw the diagonal.
    std::vector<float> l(499), r(499, 0.0f), ol(499), orr(499);
    for (int i = 0; i < 499; ++i) {
        l[i] = -1.0f + 2.0f * i / 498;
    }
    e.Process(499, l.data(), r.data(), ol.data(), orr.data());
    EXPECT_EQ(ring[996], 38);  // l = 1: x = 75 + trunc(-37), y = 76 - trunc(38)
    EXPECT_EQ(ring[997], 38);
    float a[1] = {0.01f}, b[1] = {0.0f}, oa[1], ob[1];
    e.Process(1, a, b, oa, ob);  // entries 998 and 999
    EXPECT_EQ(ring[998], 75);
    EXPECT_EQ(ring[999], 76);
    a[0] = 0.5f;
    b[0] = 0.5f;
    e.Process(1, a, b, oa, ob);  // wrapped to 0
    EXPECT_EQ(ring[0], 75);
    EXPECT_EQ(ring[1], 38);
    // Entries 2 and 3 still hold the diagonal's second point (l = -1 + 2/498).
    EXPECT_EQ(ring[2], 112);
    EXPECT_EQ(ring[3], 112);
    // Old points stay in the image: both ends of the diagonal.
    EXPECT_EQ(image[113 * 151 + 113], 0x008000);
    EXPECT_EQ(image[38 * 151 + 38], 0x008000);
}

// The audio thread feeds DC that rises from frame to frame while the UI thread takes
// spectra and reads the scope and the limiter histogram in place, as the editor does.
// A take only ever sees peaks written before the ready flag, and the peaks restart
// after every take, so the DC bin of successive takes never falls.
TEST(AnalysisTapsConcurrency, TakesSeeWholeFramesWhileBlocksRun) {
    TestEngine e;
    e.SetOrder(0, COMPONENT_LIMITER, false);
    e.SetOrder(1, COMPONENT_SCOPE, false);
    e.SetOrder(2, COMPONENT_SPECTRUM, false);
    for (int32_t k = 3; k < 7; ++k) {
        e.SetOrder(k, static_cast<ComponentId>(9), false);
    }
    e.SetSwitch(SWITCH_LIMITER_BYPASS, true, false);  // measure only: the DC passes as it is
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> l(1024), r(1024), ol(1024), orr(1024);
        for (uint32_t frame = 0; !stop.load(); ++frame) {
            const float level = 0.004f * (frame / 4 % 250);  // 4 blocks per spectrum frame
            if (frame / 4 % 250 == 249) {
                stop.store(true);
            }
            std::fill(l.begin(), l.end(), level);
            std::fill(r.begin(), r.end(), level);
            e.Process(1024, l.data(), r.data(), ol.data(), orr.data());
        }
    });
    float spectrum[SPECTRUM_BINS];
    float lastDc = 0.0f;
    int takes = 0;
    int32_t* ring;
    int32_t* image;
    e.GetScope(&ring, &image);
    LevelHistogram* histogram;
    e.GetLimiterHistogram(&histogram);
    while (!stop.load()) {
        if (e.TakeSpectrum(spectrum)) {
            ++takes;
            EXPECT_GE(spectrum[0], lastDc);
            lastDc = spectrum[0];
        }
        for (uint32_t i = 0; i < SCOPE_RING_LENGTH; ++i) {
            const int32_t v = AtomicLoad(ring[i]);
            ASSERT_TRUE(v >= 0 && v < static_cast<int32_t>(SCOPE_SIZE)) << v;
        }
        for (uint32_t k = 0; k < LEVEL_HISTOGRAM_BINS; ++k) {
            ASSERT_LE(AtomicLoad(histogram->counts[k]), LEVEL_RING_LENGTH);
        }
        if (takes % 7 == 3) {
            e.ResetLimiterHistogram();
        }
        std::this_thread::yield();
    }
    audio.join();
    EXPECT_GT(takes, 0);
}

}  // namespace
