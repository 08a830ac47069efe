#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/crossover.h"
#include "tests/support/dsp_reference.h"

namespace {

using dsp_reference::Complex;
using dsp_reference::Noise;
using dsp_reference::PI;

struct Bands {
    explicit Bands(size_t n) : low{std::vector<float>(n), std::vector<float>(n)},
                               mid{std::vector<float>(n), std::vector<float>(n)},
                               high{std::vector<float>(n), std::vector<float>(n)} {}
    std::vector<float> low[2], mid[2], high[2];
    float peaks[2] = {0, 0};
};

void Split(Crossover& x, const std::vector<float>& left, const std::vector<float>& right, Bands& b,
           bool lowUnity = false, bool highUnity = false) {
    x.Process(left.data(), right.data(), b.low[0].data(), b.low[1].data(), b.mid[0].data(),
              b.mid[1].data(), b.high[0].data(), b.high[1].data(), b.peaks,
              static_cast<uint32_t>(left.size()), lowUnity, highUnity);
}

// Normalised second-order Butterworth from K = tan(pi alpha), in double.
struct ReferenceBiquad {
    double b[3], a[3];  // a[0] = 1
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    ReferenceBiquad(double alpha, bool high) {
        const double k = std::tan(PI * alpha);
        const double norm = 1 / (1 + std::sqrt(2.0) * k + k * k);
        const double g = high ? norm : k * k * norm;
        b[0] = g;
        b[1] = (high ? -2 : 2) * g;
        b[2] = g;
        a[0] = 1;
        a[1] = 2 * (k * k - 1) * norm;
        a[2] = (1 - std::sqrt(2.0) * k + k * k) * norm;
    }
    double Step(double x) {
        const double y = b[0] * x + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The squared section, one sample late, run on an impulse: the reference for the low and
// high bands' impulse values.
std::vector<double> DelayedSquaredImpulse(double alpha, bool high, size_t n) {
    ReferenceBiquad first(alpha, high), second(alpha, high);
    std::vector<double> h(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = i == 1 ? 1.0 : 0.0;
        h[i] = second.Step(first.Step(x));
    }
    return h;
}

// The Butterworth band-pass from the second-order prototype: the analogue response at s
// with w = 2 tan(pi alpha), and the digital one at f (s = 2 (z - 1) / (z + 1)),
// normalised to unity at the arithmetic centre of the corners.
Complex BandPassAnalogue(Complex s, double alpha1, double alpha2) {
    const double w1 = 2 * std::tan(PI * alpha1), w2 = 2 * std::tan(PI * alpha2);
    const Complex q = s * s + w1 * w2;
    const double bw = w2 - w1;
    return bw * bw * s * s / (q * q + std::sqrt(2.0) * bw * s * q + bw * bw * s * s);
}

Complex BandPassUnnormalised(double f, double alpha1, double alpha2) {
    const Complex z = dsp_reference::AtFrequency(f);
    return BandPassAnalogue(2.0 * (z - 1.0) / (z + 1.0), alpha1, alpha2);
}

Complex BandPass(double f, double alpha1, double alpha2) {
    return BandPassUnnormalised(f, alpha1, alpha2) /
           std::abs(BandPassUnnormalised(0.5 * (alpha1 + alpha2), alpha1, alpha2));
}

Complex BandPassAtS(Complex s, double alpha1, double alpha2) {
    return BandPassAnalogue(s, alpha1, alpha2) /
           std::abs(BandPassUnnormalised(0.5 * (alpha1 + alpha2), alpha1, alpha2));
}

double Alpha(float hz, uint32_t rate) { return static_cast<float>(static_cast<double>(hz) / rate); }

TEST(Crossover, ThreeBandImpulseValuesAndResponses) {
    struct Case {
        uint32_t rate;
        float low, high;
    };
    const Case cases[] = {{44100, 125.8f, 2932}, {48000, 300, 5000}, {96000, 125.8f, 2932}, {8000, 200, 3000}};
    for (const Case& c : cases) {
        Crossover x;
        x.SetSampleRate(c.rate);
        x.SetLowCutoff(c.low);
        x.SetHighCutoff(c.high);
        const size_t n = 1 << 15;
        std::vector<float> impulse(n, 0.0f);
        impulse[0] = 1.0f;
        Bands b(n);
        Split(x, impulse, impulse, b);
        const double a1 = Alpha(c.low, c.rate), a2 = Alpha(c.high, c.rate);

        // Low and high: one sample late, so the first value is exactly 0.
        EXPECT_EQ(b.low[0][0], 0.0f);
        EXPECT_EQ(b.high[0][0], 0.0f);
        const std::vector<double> low = DelayedSquaredImpulse(a1, false, 256);
        const std::vector<double> high = DelayedSquaredImpulse(a2, true, 256);
        const double lowPeak = *std::max_element(low.begin(), low.end());
        for (size_t i = 0; i < 256; ++i) {
            // Float feedback: relative to the band's peak, within 5e-4.
            ASSERT_NEAR(b.low[0][i], low[i], 5e-4 * lowPeak) << c.rate << " low " << i;
            ASSERT_NEAR(b.high[1][i], high[i], 1e-4) << c.rate << " high " << i;
        }

        // Whole responses: low 0 dB at DC, high 0 dB at half the rate, mid 0 dB at the
        // arithmetic centre of its corners, and each band's closed form in between.
        const double centre = 0.5 * (a1 + a2);
        // The low-pass design is stored in float: the rounding of the feedback of poles
        // close to z = 1 moves the response near the low corner by up to a few 1e-3.
        const double lowTolerance = 5e-3;
        EXPECT_NEAR(std::abs(dsp_reference::Dft(b.low[0], 0.0)), 1.0, lowTolerance);
        EXPECT_NEAR(std::abs(dsp_reference::Dft(b.high[0], 0.5)), 1.0, 1e-4);
        EXPECT_NEAR(std::abs(dsp_reference::Dft(b.mid[0], centre)), 1.0, 1e-4);
        for (double f : {0.3 * a1, a1, centre, a2, 0.4}) {
            const Complex delay = std::polar(1.0, -2 * PI * f);
            const Complex sl(0, dsp_reference::Warped(f, a1)), sh(0, dsp_reference::Warped(f, a2));
            const Complex lp = dsp_reference::ButterworthLowPass2(sl);
            const Complex hp = dsp_reference::ButterworthHighPass2(sh);
            const Complex bp = BandPass(f, a1, a2);
            EXPECT_NEAR(std::abs(dsp_reference::Dft(b.low[1], f) - delay * lp * lp), 0.0, lowTolerance) << f;
            EXPECT_NEAR(std::abs(dsp_reference::Dft(b.high[1], f) - delay * hp * hp), 0.0, 1e-4) << f;
            EXPECT_NEAR(std::abs(dsp_reference::Dft(b.mid[1], f) - bp * bp), 0.0, 1e-4) << f;
        }
        // The mid band is not delayed: its first value is the response as z grows
        // without bound, which the bilinear map sends to s = 2.
        const Complex first = BandPassAtS(2.0, a1, a2);
        EXPECT_NEAR(b.mid[0][0], std::norm(first), 1e-6 + 1e-4 * std::norm(first));
    }
}

// At high rates and low cutoffs the band-pass's four poles crowd z = 1, where its
// feedback rounded to float no longer describes a stable filter (192 kHz with the default
// cutoffs, 176.4 kHz with the lowest ones). The mid band must still be the closed-form
// band-pass, die away after an impulse and stay bounded on full-scale input.
TEST(Crossover, TheBandPassStaysStableAndExactAtHighRates) {
    struct Case {
        uint32_t rate;
        float low, high;
    };
    const Case cases[] = {{192000, 125.8f, 2932}, {192000, 20, 1000},  {176400, 20, 1000},
                          {176400, 125.8f, 2932}, {192000, 20, 20000}, {192000, 800, 1000}};
    for (const Case& c : cases) {
        Crossover x;
        x.SetSampleRate(c.rate);
        x.SetLowCutoff(c.low);
        x.SetHighCutoff(c.high);
        const size_t n = 1 << 16;
        std::vector<float> impulse(n, 0.0f);
        impulse[0] = 1.0f;
        Bands b(n);
        Split(x, impulse, impulse, b);
        const double a1 = Alpha(c.low, c.rate), a2 = Alpha(c.high, c.rate);
        for (double f : {0.5 * a1, a1, 0.5 * (a1 + a2), a2, 0.3}) {
            EXPECT_NEAR(std::abs(dsp_reference::Dft(b.mid[0], f) - std::pow(BandPass(f, a1, a2), 2)), 0.0, 1e-4)
                << c.rate << " Hz, " << c.low << "/" << c.high << ", f " << f;
        }
        const float tail = std::fabs(*std::max_element(b.mid[1].end() - 1000, b.mid[1].end(),
                                                       [](float p, float q) { return std::fabs(p) < std::fabs(q); }));
        EXPECT_LT(tail, 1e-6f) << c.rate << " Hz, " << c.low << "/" << c.high;

        // A full-scale square wave at 50 Hz for a second: every band finite and bounded.
        Crossover y;
        y.SetSampleRate(c.rate);
        y.SetLowCutoff(c.low);
        y.SetHighCutoff(c.high);
        std::vector<float> square(c.rate);
        for (size_t i = 0; i < square.size(); ++i) {
            square[i] = (i / (c.rate / 100)) % 2 ? -1.0f : 1.0f;
        }
        Bands s(square.size());
        Split(y, square, square, s);
        for (const std::vector<float>* band : {&s.low[0], &s.mid[0], &s.high[0]}) {
            for (float v : *band) {
                ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 4.0f) << c.rate << " Hz, " << c.low << "/" << c.high;
            }
        }
    }
}

TEST(Crossover, FewerBandsWhenTheCutoffsReachHalfTheRate) {
    // High cutoff at or above half the rate: two bands, the mid band the high-pass at the
    // low cutoff (one sample late, with the high gain), the high band silent and its
    // peak zeroed.
    {
        Crossover x;
        x.SetHighCutoff(22050.0f);
        x.SetHighGain(6.0f);
        const size_t n = 1 << 14;
        std::vector<float> impulse(n, 0.0f);
        impulse[0] = 1.0f;
        Bands b(n);
        b.peaks[1] = 5.0f;
        Split(x, impulse, impulse, b);
        EXPECT_EQ(b.peaks[1], 0.0f);
        for (int c = 0; c < 2; ++c) {
            EXPECT_TRUE(std::all_of(b.high[c].begin(), b.high[c].end(), [](float v) { return v == 0.0f; }));
        }
        const double a1 = Alpha(125.8f, 44100);
        const double gain = std::pow(10.0, 6.0 / 20);
        for (double f : {0.5 * a1, a1, 0.1, 0.5}) {
            const Complex s(0, dsp_reference::Warped(std::min(f, 0.4999999), a1));
            const Complex hp = dsp_reference::ButterworthHighPass2(s);
            const Complex expected = std::polar(1.0, -2 * PI * f) * hp * hp * gain;
            // Float feedback near z = 1, as in the three-band case.
            EXPECT_NEAR(std::abs(dsp_reference::Dft(b.mid[0], f) - expected), 0.0, 5e-3) << f;
        }
        // The high gain's unity flag applies to the mid band in this mode.
        Crossover y;
        y.SetHighCutoff(22050.0f);
        y.SetHighGain(6.0f);
        Bands u(n);
        Split(y, impulse, impulse, u, false, true);
        EXPECT_NEAR(std::abs(dsp_reference::Dft(u.mid[0], 0.5)), 1.0, 1e-4);
    }
    // Low cutoff at or above half the rate too (a 200 Hz stream): one band, the whole
    // signal in the low band, the others silent and the high peak untouched.
    {
        Crossover x;
        x.SetSampleRate(200);
        const std::vector<float> left = Noise(500, 1), right = Noise(500, 2);
        Bands b(500);
        b.peaks[1] = 0.5f;
        Split(x, left, right, b);
        EXPECT_EQ(b.low[0], left);
        EXPECT_EQ(b.low[1], right);
        for (int c = 0; c < 2; ++c) {
            EXPECT_TRUE(std::all_of(b.mid[c].begin(), b.mid[c].end(), [](float v) { return v == 0.0f; }));
            EXPECT_TRUE(std::all_of(b.high[c].begin(), b.high[c].end(), [](float v) { return v == 0.0f; }));
        }
        EXPECT_EQ(b.peaks[1], 0.5f);
        float peak = 0;
        for (int c = 0; c < 2; ++c) {
            for (float v : b.low[c]) {
                peak = std::max(peak, std::fabs(v));
            }
        }
        EXPECT_EQ(b.peaks[0], peak);
    }
}

TEST(Crossover, BandGainsUnityFlagsAndPeaks) {
    Crossover plain, boosted;
    boosted.SetLowGain(20 * std::log10(2.0f));
    boosted.SetHighGain(20 * std::log10(0.5f));
    const std::vector<float> left = Noise(2000, 3), right = Noise(2000, 4);
    Bands p(2000), g(2000), u(2000);
    plain.Process(left.data(), right.data(), p.low[0].data(), p.low[1].data(), p.mid[0].data(),
                  p.mid[1].data(), p.high[0].data(), p.high[1].data(), p.peaks, 2000, false, false);
    Split(boosted, left, right, g);
    float lowPeak = 0, highPeak = 0;
    for (int c = 0; c < 2; ++c) {
        for (size_t i = 0; i < 2000; ++i) {
            ASSERT_NEAR(g.low[c][i], 2 * p.low[c][i], 1e-6);
            ASSERT_NEAR(g.high[c][i], 0.5 * p.high[c][i], 1e-6);
            ASSERT_EQ(g.mid[c][i], p.mid[c][i]);  // the mid band has no gain
            lowPeak = std::max(lowPeak, std::fabs(g.low[c][i]));
            highPeak = std::max(highPeak, std::fabs(g.high[c][i]));
        }
    }
    EXPECT_EQ(g.peaks[0], lowPeak);
    EXPECT_EQ(g.peaks[1], highPeak);

    // Both unity flags: the plain split again. Peaks are only ever raised.
    Crossover flagged;
    flagged.SetLowGain(6.0f);
    flagged.SetHighGain(-6.0f);
    u.peaks[0] = 100.0f;
    Split(flagged, left, right, u, true, true);
    EXPECT_EQ(u.low[0], p.low[0]);
    EXPECT_EQ(u.high[1], p.high[1]);
    EXPECT_EQ(u.peaks[0], 100.0f);
    EXPECT_EQ(u.peaks[1], p.peaks[1]);
}

TEST(Crossover, EveryCutoffSettingRestartsTheFiltersAndAnEqualRateDoesNot) {
    auto tail = [](Crossover& x) {
        const std::vector<float> silence(300, 0.0f);
        Bands b(300);
        Split(x, silence, silence, b);
        double e = 0;
        for (int c = 0; c < 2; ++c) {
            for (size_t i = 0; i < 300; ++i) {
                e += std::fabs(b.low[c][i]) + std::fabs(b.mid[c][i]) + std::fabs(b.high[c][i]);
            }
        }
        return e;
    };
    Crossover x;
    Bands b(400);
    const std::vector<float> noise = Noise(400, 5);
    Split(x, noise, noise, b);
    x.SetSampleRate(44100);
    EXPECT_GT(tail(x), 1e-3);
    Split(x, noise, noise, b);
    x.SetLowCutoff(125.8f);
    EXPECT_EQ(tail(x), 0.0);
    Split(x, noise, noise, b);
    x.SetHighCutoff(2932.0f);
    EXPECT_EQ(tail(x), 0.0);
    Split(x, noise, noise, b);
    x.ClearState();
    EXPECT_EQ(tail(x), 0.0);
}

}  // namespace
