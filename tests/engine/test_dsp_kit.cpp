/*
 * Checks the signal kernels of platform/dsp_kit.h against results worked out independently in
 * double, or against closed forms and small hand-made inputs. The fixture swaps in an error
 * handler that counts reports, so a test can pin both what a refused call leaves in memory and how
 * many refusals occurred. Fixed seeds produce the random signals and filter sections, which makes
 * a failure repeatable. Filter tests follow the state's life cycle: initialise from six taps per
 * section, filter, then free.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/dsp_kit.h"

namespace {

// The handler's arguments carry no pointer to the fixture, so the count lives in a global that
// SetUp zeroes before each test.
int g_reports = 0;
int32_t CountingHandler(int32_t, const char*, const char*, const char*, int32_t) {
    ++g_reports;
    return 0;
}

class DspKit : public ::testing::Test {
protected:
    void SetUp() override {
        g_reports = 0;
        previous_ = nspRedirectError(CountingHandler);
    }
    // The redirect is process-wide state, so the handler saved in SetUp goes back before another
    // test runs.
    void TearDown() override { nspRedirectError(previous_); }
    NspErrorHandler previous_ = nullptr;
};

std::vector<float> RandomSignal(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x) {
        v = dist(rng);
    }
    return x;
}

// Direct DFT in double, laid out R0, R1, I1, ..., R(N/2-1), I(N/2-1), R(N/2).
std::vector<double> DirectPackedDft(const std::vector<float>& x) {
    // A real signal has zero imaginary parts in bins 0 and n/2, so n values hold the whole
    // spectrum. For n = 8, bin 1 fills slots 1 and 2, bin 3 fills 5 and 6, and bin 4 takes slot 7.
    const int n = static_cast<int>(x.size());
    std::vector<double> packed(n);
    for (int k = 0; k <= n / 2; ++k) {
        double re = 0, im = 0;
        for (int t = 0; t < n; ++t) {
            // Taking k * t modulo n drops whole turns, which keeps the angle within one turn and
            // the cosine accurate; the 64-bit product cannot overflow for int operands.
            const double phase = -2.0 * M_PI * static_cast<double>((static_cast<long long>(k) * t) % n) / n;
            re += x[t] * std::cos(phase);
            im += x[t] * std::sin(phase);
        }
        if (k == 0) {
            packed[0] = re;
        } else if (k == n / 2) {
            packed[n - 1] = re;
        } else {
            packed[2 * k - 1] = re;
            packed[2 * k] = im;
        }
    }
    return packed;
}

// Order 1 is the smallest case: two samples give only R0 and R1, with no complex pair between
// them.
TEST_F(DspKit, RealFftMatchesDirectDftInPackedLayout) {
    for (int order : {1, 2, 3, 5, 8, 12}) {
        const int n = 1 << order;
        std::vector<float> x = RandomSignal(n, 7 + order);
        const std::vector<double> reference = DirectPackedDft(x);
        // The same buffer goes to the NSP_Init call and then to the transform, so the comparison
        // also requires that initialising leaves the samples alone.
        nspsRealFftl(x.data(), order, NSP_Init);
        nspsRealFftl(x.data(), order, NSP_Forw | NSP_OutRCPack);
        // Float butterflies: the error grows with log2(N) and the signal's energy.
        const double tolerance = 2e-6 * std::sqrt(static_cast<double>(n)) * order;
        // At order 12 the tolerance is 2e-6 * 64 * 12, about 1.5e-3; at order 1 it is about
        // 2.8e-6.
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR(x[i], reference[i], tolerance) << "order " << order << " index " << i;
        }
    }
    EXPECT_EQ(g_reports, 0);
}

// Exactly 100 cycles fit in 4096 samples, so nothing leaks into other bins. The offset sums to
// 0.25 * 4096 = 1024, and the unit cosine puts 2048 in R100, at index 199, and nothing in I100.
TEST_F(DspKit, RealFftOfSineAndDcLandsInTheirBins) {
    const int n = 4096;
    std::vector<float> x(n);
    for (int t = 0; t < n; ++t) {
        x[t] = static_cast<float>(0.25 + std::cos(2 * M_PI * 100 * t / n));
    }
    nspsRealFftl(x.data(), 12, NSP_Forw | NSP_OutRCPack);
    EXPECT_NEAR(x[0], 0.25 * n, 1e-2);        // DC
    EXPECT_NEAR(x[2 * 100 - 1], n / 2.0, 1e-2);  // R100
    EXPECT_NEAR(x[2 * 100], 0.0, 1e-2);          // I100
    EXPECT_NEAR(x[n - 1], 0.0, 1e-2);            // Nyquist
}

// Orders 0 and 17 lie just outside what is accepted. The buffer has 16 samples, so order 17 must
// be refused before any sample is touched.
TEST_F(DspKit, RealFftRefusesBadArguments) {
    std::vector<float> x = RandomSignal(16, 1);
    const std::vector<float> before = x;
    nspsRealFftl(x.data(), 0, NSP_Forw | NSP_OutRCPack);
    nspsRealFftl(x.data(), 17, NSP_Forw | NSP_OutRCPack);
    nspsRealFftl(x.data(), 4, NSP_Forw);  // unpacked output is not offered
    nspsRealFftl(nullptr, 4, NSP_Forw | NSP_OutRCPack);
    EXPECT_EQ(x, before);
    EXPECT_EQ(g_reports, 4);
}

// The window multiplies the buffer in place, so starting from ones exposes the weights themselves.
// The ends are 0.54 - 0.46 = 0.08.
TEST_F(DspKit, HammingWindowEndsAndSymmetry) {
    for (int n : {2, 5, 4096}) {
        std::vector<float> w(n, 1.0f);
        nspsWinHamming(w.data(), n);
        EXPECT_FLOAT_EQ(w.front(), 0.08f);
        EXPECT_FLOAT_EQ(w.back(), 0.08f);
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(w[k], w[n - 1 - k], 1e-6) << k;
            EXPECT_NEAR(w[k], 0.54 - 0.46 * std::cos(2 * M_PI * k / (n - 1)), 1e-7);
        }
        // Only an odd length has a sample at the exact centre, where the cosine is -1 and the
        // weight 0.54 + 0.46 = 1.
        if (n % 2 == 1) {
            EXPECT_FLOAT_EQ(w[n / 2], 1.0f);
        }
    }
    // With one sample the formula would divide by n - 1 = 0, so the value must stay as it was. The
    // two calls together may raise just one report.
    float one = 3.0f;
    nspsWinHamming(&one, 1);
    EXPECT_EQ(one, 3.0f);
    nspsWinHamming(&one, 0);
    EXPECT_EQ(g_reports, 1);
}

struct Biquad {
    double b0, b1, b2, a0, a1, a2;
};

// Stable random sections: poles inside the unit circle, a0 not 1, to check normalising.
std::vector<Biquad> RandomSections(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<Biquad> s;
    for (int i = 0; i < count; ++i) {
        // The poles are the pair r * exp(+-i * theta) with r from 0.3 to 0.9, giving the
        // denominator 1, -2r cos(theta), r * r. Scaling all six coefficients by a0, between 1 and
        // 2, leaves the response unchanged once the filter divides by a0.
        const double r = 0.3 + 0.6 * std::fabs(u(rng));
        const double theta = M_PI * std::fabs(u(rng));
        const double a0 = 1.5 + u(rng) * 0.5;
        s.push_back({u(rng) * a0, u(rng) * a0, u(rng) * a0, a0, -2 * r * std::cos(theta) * a0,
                     r * r * a0});
    }
    return s;
}

// Flattens to b0, b1, b2, a0, a1, a2 per section; the reference recurrence relies on this order,
// reading a0 at t[3].
std::vector<float> Taps(const std::vector<Biquad>& s) {
    std::vector<float> taps;
    for (const Biquad& q : s) {
        for (double v : {q.b0, q.b1, q.b2, q.a0, q.a1, q.a2}) {
            taps.push_back(static_cast<float>(v));
        }
    }
    return taps;
}

TEST_F(DspKit, BiquadCascadeMatchesDirectRecurrence) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
        // Seeds 1 to 5 give 2, 3, 1, 2 and 3 sections.
        const auto sections = RandomSections(1 + seed % 3, seed);
        const std::vector<float> taps = Taps(sections);
        const std::vector<float> x = RandomSignal(500, seed);

        NspIirState state;
        nspsIirInitBq(NSP_IirDefault, taps.data(), static_cast<int32_t>(sections.size()), &state);
        std::vector<float> y(x.size());
        nspsbIir(&state, x.data(), y.data(), static_cast<int32_t>(x.size()));

        // Reference: each section's recurrence in double, from the float taps.
        std::vector<double> signal(x.begin(), x.end());
        // Each section overwrites the signal with its output, which becomes the next section's
        // input. Using the float taps keeps coefficient rounding out of the measured error.
        for (size_t s = 0; s < sections.size(); ++s) {
            const float* t = &taps[6 * s];
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (double& v : signal) {
                const double out = (t[0] * v + t[1] * x1 + t[2] * x2 - t[4] * y1 - t[5] * y2) / t[3];
                x2 = x1;
                x1 = v;
                y2 = y1;
                y1 = out;
                v = out;
            }
        }
        for (size_t i = 0; i < x.size(); ++i) {
            ASSERT_NEAR(y[i], signal[i], 1e-4 * (1 + std::fabs(signal[i]))) << "seed " << seed << " i " << i;
        }
        nspIirFree(&state);
    }
    EXPECT_EQ(g_reports, 0);
}

// The pieces of 100, 1 and 199 samples must join without a seam, so the two memory values per
// section have to hold the filter's entire history.
TEST_F(DspKit, BiquadSplitCallsAndRestoredStateAreBitIdentical) {
    const auto sections = RandomSections(2, 42);
    const std::vector<float> taps = Taps(sections);
    const std::vector<float> x = RandomSignal(300, 9);

    NspIirState whole;
    nspsIirInitBq(NSP_IirDefault, taps.data(), 2, &whole);
    std::vector<float> expected(300);
    nspsbIir(&whole, x.data(), expected.data(), 300);

    NspIirState split;
    nspsIirInitBq(NSP_IirDefault, taps.data(), 2, &split);
    std::vector<float> got(300);
    nspsbIir(&split, x.data(), got.data(), 100);
    nspsbIir(&split, x.data() + 100, got.data() + 100, 1);

    // Save the memory, free, initialise again and put the memory back.
    float saved[2][2];
    for (int s = 0; s < 2; ++s) {
        std::memcpy(saved[s], split.sections[s].mem, sizeof saved[s]);
    }
    nspIirFree(&split);
    // Initialising starts a filter with no history, so the saved memory can only go back after
    // this call.
    nspsIirInitBq(NSP_IirDefault, taps.data(), 2, &split);
    for (int s = 0; s < 2; ++s) {
        std::memcpy(split.sections[s].mem, saved[s], sizeof saved[s]);
    }
    nspsbIir(&split, x.data() + 101, got.data() + 101, 199);
    // Comparing bytes rather than using a tolerance catches even a last-bit difference.
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), sizeof(float) * 300), 0);
    EXPECT_EQ(g_reports, 0);
}

TEST_F(DspKit, BiquadStateRules) {
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    const float halve[6] = {0.5f, 0, 0, 1, 0, 0};
    NspIirState state;
    float in[4] = {1, 2, 3, 4};
    float out[4] = {9, 9, 9, 9};

    nspsbIir(&state, in, out, 4);  // not initialised
    EXPECT_EQ(out[0], 9.0f);
    nspsIirInitBq(NSP_IirDefault, identity, 1, &state);
    nspsIirInitBq(NSP_IirDefault, halve, 1, &state);  // refused: already initialised
    nspsbIir(&state, in, out, 4);
    // An output of 4 shows the identity section survived; the halving one would have given 2.
    EXPECT_EQ(out[3], 4.0f);
    nspsbIir(&state, in, out, 0);
    nspIirFree(&state);
    nspIirFree(&state);  // refused: not initialised
    const float zeroA0[6] = {1, 0, 0, 0, 0, 0};
    nspsIirInitBq(NSP_IirDefault, zeroA0, 1, &state);
    EXPECT_EQ(state.initialised, 0);
    // One report each for filtering before initialising, initialising twice, a length of zero,
    // freeing twice and a zero a0.
    EXPECT_EQ(g_reports, 5);
}

// Covers the plain inverse, 1/(4i) = -0.25i, and inputs under the threshold, whose result is
// capped at 1/thresh; an exact zero has no phase and yields a positive real value.
TEST_F(DspKit, ComplexInverseWithThresholdAndMultiply) {
    SCplx v[4] = {{2, 0}, {0, 4}, {0, 0}, {1e-14f, 1e-14f}};
    nspcbInvThresh1(v, 4, 1e-12f);
    EXPECT_FLOAT_EQ(v[0].re, 0.5f);
    EXPECT_FLOAT_EQ(v[0].im, 0.0f);
    EXPECT_FLOAT_EQ(v[1].re, 0.0f);
    EXPECT_FLOAT_EQ(v[1].im, -0.25f);
    EXPECT_FLOAT_EQ(v[2].re, 1e12f);
    EXPECT_FLOAT_EQ(v[2].im, 0.0f);
    // Below the threshold: magnitude 1/thresh, phase of 1/v (-45 degrees).
    EXPECT_NEAR(std::hypot(v[3].re, v[3].im), 1e12, 1e6);
    EXPECT_NEAR(std::atan2(v[3].im, v[3].re), -M_PI / 4, 1e-6);

    const SCplx a[2] = {{1, 2}, {0, 1}};
    SCplx b[2] = {{3, -1}, {0, 1}};
    nspcbMpy2(a, b, 2);
    EXPECT_FLOAT_EQ(b[0].re, 5.0f);  // (1+2i)(3-i) = 5 + 5i
    EXPECT_FLOAT_EQ(b[0].im, 5.0f);
    EXPECT_FLOAT_EQ(b[1].re, -1.0f);
    EXPECT_FLOAT_EQ(b[1].im, 0.0f);
}

// The steps build on each other: doubling leaves buf at 2, -4, 6, 1 with mean 5/4, and normalising
// subtracts 1 then divides by 2, so 6 becomes 2.5. The zero factor, the null buffer and the empty
// mean account for the three reports.
TEST_F(DspKit, VectorOperations) {
    float buf[4] = {1, -2, 3, 0.5f};
    nspsbMpy1(2.0f, buf, 4);
    EXPECT_EQ(buf[1], -4.0f);
    EXPECT_FLOAT_EQ(nspsMean(buf, 4), 1.25f);
    float dst[4] = {1, 1, 1, 1};
    nspsbAdd2(buf, dst, 4);
    EXPECT_EQ(dst[2], 7.0f);
    nspsbCopy(buf, dst, 4);
    EXPECT_EQ(dst[0], 2.0f);
    nspsbNormalize(buf, dst, 4, 1.0f, 2.0f);
    EXPECT_EQ(dst[2], 2.5f);
    nspsbNormalize(buf, dst, 4, 1.0f, 0.0f);  // zero factor: output untouched
    EXPECT_EQ(dst[2], 2.5f);
    nspsbMpy1(2.0f, nullptr, 4);
    EXPECT_EQ(nspsMean(buf, 0), 0.0f);
    EXPECT_EQ(g_reports, 3);
}

}  // namespace
