#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/saturator.h"
#include "tests/support/dsp_reference.h"

namespace {

// Noise with both zeros at the front.
std::vector<float> Signal(size_t n, unsigned seed, float scale) {
    std::vector<float> x = dsp_reference::Noise(n, seed, scale);
    x[0] = 0.0f;
    x[1] = -0.0f;
    return x;
}

TEST(Saturator, ZeroDbDriveIsABitExactNoOpWhateverTheMix) {
    for (float mix : {0.0f, 37.5f, 100.0f}) {
        Saturator s;
        s.SetAmount(0.0f);
        s.SetMix(mix);
        std::vector<float> left = Signal(500, 1, 4.0f), right = Signal(500, 2, 4.0f);
        const std::vector<float> l0 = left, r0 = right;
        s.Process(left.data(), right.data(), 500);
        EXPECT_EQ(std::memcmp(left.data(), l0.data(), 500 * sizeof(float)), 0) << mix;
        EXPECT_EQ(std::memcmp(right.data(), r0.data(), 500 * sizeof(float)), 0) << mix;
    }
}

// Against the closed form y = u / (1 + |u|), u = drive x, drive = 10^(dB/20), mixed as
// wet y + dry x with the dry part undriven.
TEST(Saturator, SoftClipMatchesClosedForm) {
    struct Case {
        float db, percent;
    };
    const Case cases[] = {{7.1f, 100}, {15, 100}, {3, 50}, {-6, 100}, {12, 0}, {7.1f, 25}};
    for (const Case& c : cases) {
        Saturator s;
        s.SetAmount(c.db);
        s.SetMix(c.percent);
        std::vector<float> left = Signal(400, 3, 2.0f), right = Signal(400, 4, 1.0f);
        const std::vector<float> l0 = left, r0 = right;
        s.Process(left.data(), right.data(), 400);
        const double drive = std::pow(10.0, c.db / 20.0);
        const double wet = c.percent / 100.0;
        for (int ch = 0; ch < 2; ++ch) {
            const std::vector<float>& in = ch == 0 ? l0 : r0;
            const std::vector<float>& out = ch == 0 ? left : right;
            for (size_t i = 0; i < in.size(); ++i) {
                const double u = drive * in[i];
                const double expected = wet * u / (1 + std::fabs(u)) + (1 - wet) * in[i];
                // Float steps: a few ulps of values up to 2.
                ASSERT_NEAR(out[i], expected, 1e-6) << c.db << " dB " << c.percent << "% x " << in[i];
            }
        }
    }
    // The stage never exceeds full scale in its wet part: |y| < 1 however hard it is driven.
    Saturator hard;
    hard.SetAmount(60.0f);
    float l = 1e6f, r = -1e6f;
    hard.Process(&l, &r, 1);
    EXPECT_LE(l, 1.0f);
    EXPECT_GE(r, -1.0f);
}

}  // namespace
