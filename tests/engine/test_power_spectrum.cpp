#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/power_spectrum.h"
#include "tests/support/dsp_reference.h"

namespace {

std::vector<double> Noise(size_t n, unsigned seed) {
    const std::vector<float> x = dsp_reference::Noise(n, seed);
    return std::vector<double>(x.begin(), x.end());
}

// |X[k] / N|^2 of a direct DFT of the windowed block, k = 0 .. N/2 - 1.
std::vector<double> DirectPower(const std::vector<double>& x, const double* window) {
    const size_t n = x.size();
    std::vector<double> power(n / 2);
    for (size_t k = 0; k < n / 2; ++k) {
        double re = 0, im = 0;
        for (size_t t = 0; t < n; ++t) {
            const double phase = 2 * M_PI * static_cast<double>((k * t) % n) / n;
            re += window[t] * x[t] * std::cos(phase);
            im -= window[t] * x[t] * std::sin(phase);
        }
        power[k] = (re * re + im * im) / (static_cast<double>(n) * n);
    }
    return power;
}

TEST(PowerSpectrum, MatchesADirectDftOfTheWindowedBlock) {
    for (uint16_t n : {4, 8, 16, 64, 512, 4096}) {
        PowerSpectrum p;
        ASSERT_TRUE(p.Init(n));
        p.SetWindow(POWER_SPECTRUM_WINDOW_HANN);
        const std::vector<double> x = Noise(n, n);
        std::vector<double> out(n / 2, -1.0);
        p.Compute(x.data(), out.data());
        const std::vector<double> ref = DirectPower(x, p.Window());
        for (size_t k = 0; k < n / 2u; ++k) {
            ASSERT_NEAR(out[k], ref[k], 1e-12) << "N " << n << " bin " << k;
        }
    }
}

TEST(PowerSpectrum, HannWindowAndBinCentredSine) {
    PowerSpectrum p;  // 512 with the Hann window
    ASSERT_EQ(p.Size(), 512);
    for (int i = 0; i < 512; ++i) {
        // (cos(2 pi (i - N/2) / N) + 1) / 2 = sin^2(pi i / N): 0 at i = 0, 1 in the middle.
        ASSERT_NEAR(p.Window()[i], std::pow(std::sin(M_PI * i / 512), 2), 1e-12) << i;
    }
    // A sine of amplitude A at bin 20: the Hann window's gain of 1/2 gives |X|/N = A/4
    // there and A/8 in each neighbour, nothing further out.
    std::vector<double> x(512), out(256);
    for (int i = 0; i < 512; ++i) {
        x[i] = 0.8 * std::sin(2 * M_PI * 20 * i / 512);
    }
    p.Compute(x.data(), out.data());
    EXPECT_NEAR(out[20], std::pow(0.8 / 4, 2), 1e-12);
    EXPECT_NEAR(out[19], std::pow(0.8 / 8, 2), 1e-12);
    EXPECT_NEAR(out[21], std::pow(0.8 / 8, 2), 1e-12);
    for (int k = 0; k < 256; ++k) {
        if (k < 19 || k > 21) {
            ASSERT_NEAR(out[k], 0.0, 1e-20) << k;
        }
    }
    // DC on the same scale as the other bins: |sum w x| / N = 1/2 for x = 1.
    std::vector<double> ones(512, 1.0);
    p.Compute(ones.data(), out.data());
    EXPECT_NEAR(out[0], 0.25, 1e-12);
    EXPECT_NEAR(out[1], 1.0 / 16, 1e-12);
}

TEST(PowerSpectrum, OtherWindowsBadSizesAndRelease) {
    PowerSpectrum p;
    p.SetWindow(0);
    std::vector<double> x = Noise(512, 1), out(256, -1.0);
    p.Compute(x.data(), out.data());
    for (double v : out) {
        ASSERT_EQ(v, 0.0);
    }
    // Sizes that are not a power of two from 4 up hold no arrays; Compute does nothing.
    for (uint16_t n : {0, 1, 2, 3, 6, 500, 65535}) {
        EXPECT_FALSE(p.Init(n)) << n;
        EXPECT_EQ(p.Size(), 0);
        std::vector<double> untouched(4, 7.0);
        p.Compute(x.data(), untouched.data());
        EXPECT_EQ(untouched[0], 7.0);
    }
    ASSERT_TRUE(p.Init(32768));
    EXPECT_EQ(p.Window()[100], 0.0);  // Init zeroes the window
    p.Release();
    EXPECT_EQ(p.Size(), 0);
    p.Release();  // twice is harmless
}

TEST(BiquadDouble, DirectFormAcrossBlocksWithHistory) {
    // Random stable sections against the difference equation run over the whole signal
    // at once, fed in blocks of every length from 0 to 6.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> dist(-0.9, 0.9);
    for (int trial = 0; trial < 5; ++trial) {
        const double r = 0.3 + 0.6 * std::fabs(dist(rng)), theta = M_PI * std::fabs(dist(rng));
        const double a[3] = {123.0 /* not read */, -2 * r * std::cos(theta), r * r};
        const double b[3] = {dist(rng), dist(rng), dist(rng)};
        const std::vector<double> x = Noise(200, trial + 10);
        std::vector<double> ref(x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            const double x1 = i >= 1 ? x[i - 1] : 0.25, x2 = i >= 2 ? x[i - 2] : (i == 1 ? 0.25 : -0.5);
            const double y1 = i >= 1 ? ref[i - 1] : 0.125, y2 = i >= 2 ? ref[i - 2] : (i == 1 ? 0.125 : 0.75);
            ref[i] = b[0] * x[i] + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2;
        }
        // Histories: index 0 the older sample, index 1 the newer.
        double xh[2] = {-0.5, 0.25}, yh[2] = {0.75, 0.125};
        std::vector<double> out(x.size());
        size_t at = 0;
        for (int len = 0; at < x.size(); len = (len + 1) % 7) {
            const int n = static_cast<int>(std::min<size_t>(len, x.size() - at));
            BiquadDouble(x.data() + at, n, out.data() + at, xh, yh, b, a);
            at += n;
        }
        for (size_t i = 0; i < x.size(); ++i) {
            ASSERT_NEAR(out[i], ref[i], 1e-12) << trial << " " << i;
        }
        EXPECT_EQ(xh[0], x[198]);
        EXPECT_EQ(xh[1], x[199]);
        EXPECT_EQ(yh[1], out[199]);
    }
}

TEST(BiquadDouble, OnePoleImpulseAndInPlace) {
    // y = x + 0.5 y[-1]: the impulse response is 0.5^i; the same array in and out.
    const double a[3] = {1.0, -0.5, 0.0}, b[3] = {1.0, 0.0, 0.0};
    std::vector<double> x(40, 0.0);
    x[0] = 1.0;
    double xh[2] = {0, 0}, yh[2] = {0, 0};
    BiquadDouble(x.data(), 40, x.data(), xh, yh, b, a);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(x[i], std::ldexp(1.0, -i)) << i;
    }
    // n = 0 changes nothing.
    double keepX[2] = {1, 2}, keepY[2] = {3, 4};
    BiquadDouble(x.data(), 0, x.data(), keepX, keepY, b, a);
    EXPECT_EQ(keepX[0], 1);
    EXPECT_EQ(keepY[1], 4);
}

}  // namespace
