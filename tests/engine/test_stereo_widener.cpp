#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/stereo_widener.h"
#include "tests/support/dsp_reference.h"

namespace {

using dsp_reference::Complex;
using dsp_reference::Noise;
using dsp_reference::PI;

void Widen(StereoWidener& w, std::vector<float>& left, std::vector<float>& right) {
    const uint32_t n = static_cast<uint32_t>(left.size());
    ASSERT_TRUE(w.EnsureCapacity(n));
    w.Process(left.data(), right.data(), n);
}

// Responses to an impulse on the left channel against the closed form: with the low
// and high parts LP^2 and HP^2 (second-order Butterworth squared, one sample late),
//   left  = z^-1 (LP^2 + HP^2 (width + 2) / 2),   right = -z^-1 HP^2 width / 2,
// where the analogue prototypes are met exactly at s = j tan(pi f) / tan(pi alpha).
// Width 0 makes the left response an all-pass: magnitude 1 at every frequency.
TEST(StereoWidener, ImpulseResponsesMatchTheSplitAndMixClosedForm) {
    struct Case {
        uint32_t rate;
        float cutoff;
        float width;
    };
    const Case cases[] = {
        {44100, 200, 0.0f}, {44100, 200, 0.75f}, {48000, 1000, -1.0f},
        {96000, 500, 1.0f}, {44100, 5000, -0.5f}, {8000, 3000, 0.0f},
    };
    for (const Case& c : cases) {
        StereoWidener w;
        w.SetSampleRate(c.rate);
        w.SetCutoff(c.cutoff);
        w.width = c.width;
        const size_t n = 1 << 15;
        std::vector<float> left(n, 0.0f), right(n, 0.0f);
        left[0] = 1.0f;
        Widen(w, left, right);
        const double alpha = static_cast<float>(static_cast<double>(c.cutoff) / c.rate);
        for (double f : {0.0, 0.3 * alpha, alpha, 2.5 * alpha, 0.3, 0.5}) {
            if (f > 0.5) {
                continue;
            }
            const Complex s(0, dsp_reference::Warped(std::min(f, 0.4999999), alpha));
            const Complex lp = dsp_reference::ButterworthLowPass2(s);
            const Complex hp = dsp_reference::ButterworthHighPass2(s);
            const Complex delay = std::polar(1.0, -2 * PI * f);
            const Complex expectLeft = delay * (lp * lp + hp * hp * ((c.width + 2.0) / 2));
            const Complex expectRight = -delay * hp * hp * (c.width / 2.0);
            // Float sections with poles near z = 1 at the lowest cutoff: about 1e-4.
            EXPECT_NEAR(std::abs(dsp_reference::Dft(left, f) - expectLeft), 0.0, 3e-4)
                << c.cutoff << " Hz at " << c.rate << ", width " << c.width << ", f " << f;
            EXPECT_NEAR(std::abs(dsp_reference::Dft(right, f) - expectRight), 0.0, 3e-4)
                << c.cutoff << " Hz at " << c.rate << ", width " << c.width << ", f " << f;
            if (c.width == 0.0f) {
                EXPECT_NEAR(std::abs(dsp_reference::Dft(left, f)), 1.0, 3e-4) << f;
            }
        }
    }
}

TEST(StereoWidener, CutoffAtOrAboveHalfTheRatePassesBitIdentically) {
    struct Case {
        uint32_t rate;
        float cutoff;
    };
    const Case cases[] = {{44100, 22050}, {44100, 30000}, {32000, 16000}, {8000, 20000}};
    for (const Case& c : cases) {
        for (float width : {-1.0f, 0.0f, 0.75f, 1.0f}) {
            StereoWidener w;
            w.SetSampleRate(c.rate);
            w.SetCutoff(c.cutoff);
            w.width = width;
            std::vector<float> left = Noise(700, 1), right = Noise(700, 2);
            left[5] = -0.0f;
            const std::vector<float> l0 = left, r0 = right;
            Widen(w, left, right);
            EXPECT_EQ(std::memcmp(left.data(), l0.data(), 700 * sizeof(float)), 0) << c.cutoff << " " << width;
            EXPECT_EQ(std::memcmp(right.data(), r0.data(), 700 * sizeof(float)), 0) << c.cutoff << " " << width;
        }
    }
}

TEST(StereoWidener, MonoStaysMonoForEveryWidth) {
    for (float width : {-1.0f, -0.3f, 0.0f, 0.75f, 1.0f}) {
        StereoWidener w;
        w.width = width;
        std::vector<float> left = Noise(2000, 7), right = left;
        Widen(w, left, right);
        EXPECT_EQ(std::memcmp(left.data(), right.data(), 2000 * sizeof(float)), 0) << width;
    }
}

TEST(StereoWidener, CutoffSettingClearsMemoryAndEqualRateDoesNot) {
    auto tailEnergy = [](StereoWidener& w) {
        std::vector<float> left(400, 0.0f), right(400, 0.0f);
        Widen(w, left, right);
        double e = 0;
        for (size_t i = 0; i < left.size(); ++i) {
            e += left[i] * left[i] + right[i] * right[i];
        }
        return e;
    };
    StereoWidener w;
    std::vector<float> left = Noise(300, 3), right = Noise(300, 4);
    Widen(w, left, right);
    w.SetSampleRate(44100);  // unchanged: the filters keep ringing
    EXPECT_GT(tailEnergy(w), 1e-4);

    left = Noise(300, 3);
    right = Noise(300, 4);
    Widen(w, left, right);
    w.SetCutoff(200.0f);  // the same value still restarts the filters from silence
    EXPECT_EQ(tailEnergy(w), 0.0);
}

TEST(StereoWidener, BlockArraysGrowAheadAndLongBlocksRunInPieces) {
    StereoWidener whole, pieces;
    EXPECT_EQ(whole.Capacity(), 0u);
    ASSERT_TRUE(whole.EnsureCapacity(1000));
    ASSERT_TRUE(pieces.EnsureCapacity(64));
    EXPECT_TRUE(whole.EnsureCapacity(10));
    EXPECT_EQ(whole.Capacity(), 1000u);  // grows only

    std::vector<float> l1 = Noise(1000, 5), r1 = Noise(1000, 6);
    std::vector<float> l2 = l1, r2 = r1;
    whole.Process(l1.data(), r1.data(), 1000);
    pieces.Process(l2.data(), r2.data(), 1000);  // more than its capacity: 64 at a time
    EXPECT_EQ(pieces.Capacity(), 64u);
    EXPECT_EQ(std::memcmp(l1.data(), l2.data(), 1000 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(r1.data(), r2.data(), 1000 * sizeof(float)), 0);

    // Without any arrays the block is left as it is rather than written from nothing.
    StereoWidener none;
    std::vector<float> l3 = Noise(50, 8), r3 = Noise(50, 9);
    const std::vector<float> l0 = l3;
    none.Process(l3.data(), r3.data(), 50);
    EXPECT_EQ(l3, l0);
}

}  // namespace
