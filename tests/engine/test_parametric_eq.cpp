#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/param_set.h"
#include "engine/parametric_eq.h"
#include "tests/support/dsp_reference.h"

namespace {

using dsp_reference::Complex;
using dsp_reference::Noise;
using dsp_reference::PI;

Complex BiquadResponse(const float c[6], double f) {
    const Complex z1 = std::polar(1.0, -2 * PI * f);  // z^-1
    double d[6];
    for (int i = 0; i < 6; ++i) {
        d[i] = c[i];
    }
    return (d[0] + d[1] * z1 + d[2] * z1 * z1) / (d[3] + d[4] * z1 + d[5] * z1 * z1);
}

// Transposed direct form II in double, the kit's section form, as a naive reference.
struct ReferenceBiquad {
    double b0, b1, b2, a1, a2, m0 = 0, m1 = 0;
    void Set(const float c[6]) {
        b0 = c[0];
        b1 = c[1];
        b2 = c[2];
        a1 = c[4];
        a2 = c[5];
    }
    double Step(double x) {
        const double y = b0 * x + m0;
        m0 = b1 * x - a1 * y + m1;
        m1 = b2 * x - a2 * y;
        return y;
    }
};

void SetBands(ParametricEq& eq, const float hz[4], const float db[4], const float q[4]) {
    for (uint32_t b = 0; b < 4; ++b) {
        eq.SetFrequency(b, hz[b]);
        eq.SetGain(b, db[b]);
        eq.SetQ(b, q[b]);
    }
}

TEST(ParametricEq, PeakingMagnitudeAtCentreDcAndNyquist) {
    struct Case {
        float hz, db, q;
        uint32_t rate;
    };
    const Case cases[] = {
        {1000, 6, 1, 44100},    {250, -12, 0.3f, 44100}, {20, -30, 12, 44100},
        {20000, -13.8f, 0.8f, 44100}, {1500, 15, 0.2f, 48000}, {100, 3, 4, 96000},
        {10000, -6, 2, 96000},  {3000, 0.5f, 0.7f, 8000}, {21000, 9, 1, 44100},
    };
    ParametricEq eq;
    for (const Case& c : cases) {
        eq.SetSampleRate(c.rate);
        float co[6];
        eq.CalcPeaking(co, c.hz, c.db, c.q);
        EXPECT_EQ(co[3], 1.0f);
        const double f = static_cast<double>(c.hz) / c.rate;
        // Float coefficients cancel at DC to 1 - cos w0, at half the rate to 1 + cos w0 and
        // at the centre to about alpha; the tolerance follows the smallest of them.
        const double w0 = 2 * PI * f;
        const double alpha = std::sin(w0) / (2 * c.q);
        const double smallest = std::min({1 - std::cos(w0), 1 + std::cos(w0), std::fabs(alpha)});
        const double tolerance = 16 * FLT_EPSILON / std::max(smallest, 1e-12);
        EXPECT_NEAR(std::abs(BiquadResponse(co, f)), std::pow(10.0, c.db / 20), std::pow(10.0, c.db / 20) * tolerance)
            << c.hz << " Hz at " << c.rate;
        if (c.hz * 2 < static_cast<float>(c.rate)) {
            EXPECT_NEAR(std::abs(BiquadResponse(co, 0.0)), 1.0, tolerance) << c.hz;
            EXPECT_NEAR(std::abs(BiquadResponse(co, 0.5)), 1.0, tolerance) << c.hz;
        }
    }
}

TEST(ParametricEq, AboveHalfTheRateIsTheIdentityAndHalfIsDesigned) {
    ParametricEq eq;
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    float co[6];
    for (float hz : {22050.5f, 30000.0f, 1e9f}) {
        eq.CalcPeaking(co, hz, 12.0f, 1.0f);
        EXPECT_EQ(std::memcmp(co, identity, sizeof(co)), 0) << hz;
    }
    eq.CalcPeaking(co, 22050.0f, 12.0f, 1.0f);
    EXPECT_NE(co[1], 0.0f);

    // The default band 3 sits at 20 kHz: at 32 kHz it becomes the identity, and a block
    // through the bands set that way passes bit-identically.
    eq.SetSampleRate(32000);
    EXPECT_EQ(std::memcmp(eq.BandCoefficients(3), identity, sizeof(identity)), 0);
    const float hz[4] = {17000, 20000, 16001, 25000}, db[4] = {12, -30, 6, 3}, q[4] = {1, 2, 3, 4};
    SetBands(eq, hz, db, q);
    std::vector<float> x = Noise(512, 3), scratch(512);
    const std::vector<float> in = x;
    EXPECT_EQ(eq.ProcessChannel(x.data(), 512, scratch.data(), 1), 0);
    EXPECT_EQ(std::memcmp(x.data(), in.data(), 512 * sizeof(float)), 0);
}

TEST(ParametricEq, BandsAtZeroDbPassAudioUnchanged) {
    ParametricEq eq;
    for (uint32_t b = 0; b < 4; ++b) {
        eq.SetGain(b, 0.0f);
        const float* c = eq.BandCoefficients(b);
        EXPECT_EQ(c[0], c[3]);
        EXPECT_EQ(c[1], c[4]);
        EXPECT_EQ(c[2], c[5]);
    }
    std::vector<float> x = Noise(1000, 9), scratch(1000);
    const std::vector<float> in = x;
    eq.ProcessChannel(x.data(), 1000, scratch.data(), 0);
    EXPECT_EQ(std::memcmp(x.data(), in.data(), 1000 * sizeof(float)), 0);
}

// The cascade against a double reference, through parameter changes: a change keeps each
// section's memory (the reference carries its state across the new coefficients), and
// setters with the value already stored leave the stream bit-identical.
TEST(ParametricEq, UpdatesKeepMemoryAndEqualSettersChangeNothing) {
    const float hz[4] = {80, 700, 3000, 12000}, db[4] = {6, -9, 4, -3}, q[4] = {0.7f, 2, 1, 0.5f};
    ParametricEq eq, twin;
    SetBands(eq, hz, db, q);
    SetBands(twin, hz, db, q);
    ReferenceBiquad ref[4];
    for (uint32_t b = 0; b < 4; ++b) {
        ref[b].Set(eq.BandCoefficients(b));
    }
    const std::vector<float> input = Noise(3000, 4);
    std::vector<float> out(input.size()), twinOut(input.size()), scratch(1000);
    for (int block = 0; block < 3; ++block) {
        std::copy(input.begin() + block * 1000, input.begin() + (block + 1) * 1000, out.begin() + block * 1000);
        std::copy(input.begin() + block * 1000, input.begin() + (block + 1) * 1000, twinOut.begin() + block * 1000);
        float* buf = out.data() + block * 1000;
        float* twinBuf = twinOut.data() + block * 1000;
        eq.ProcessChannel(buf, 1000, scratch.data(), 0);
        twin.ProcessChannel(twinBuf, 1000, scratch.data(), 0);
        for (int i = 0; i < 1000; ++i) {
            double y = input[block * 1000 + i];
            for (ReferenceBiquad& r : ref) {
                y = r.Step(y);
            }
            // Float sections: rounding noise, raised by the 80 Hz band's poles near z = 1,
            // stays below 1e-4; a lost memory would err by the signal's own size.
            ASSERT_NEAR(buf[i], y, 1e-4) << "block " << block << " sample " << i;
        }
        if (block == 0) {
            // The twin hears the same values again: frequency and Q are ignored, the gain
            // re-initialises its band with the memory kept.
            for (uint32_t b = 0; b < 4; ++b) {
                twin.SetFrequency(b, hz[b]);
                twin.SetQ(b, q[b]);
                twin.SetGain(b, db[b]);
            }
        } else if (block == 1) {
            eq.SetFrequency(1, 900.0f);
            eq.SetGain(2, -2.0f);
            eq.SetQ(3, 0.9f);
            twin.SetFrequency(1, 900.0f);
            twin.SetGain(2, -2.0f);
            twin.SetQ(3, 0.9f);
            for (uint32_t b = 0; b < 4; ++b) {
                ref[b].Set(eq.BandCoefficients(b));
            }
        }
    }
    EXPECT_EQ(std::memcmp(out.data(), twinOut.data(), out.size() * sizeof(float)), 0);
}

TEST(ParametricEq, RateChangeRedesignsEveryBandAndKeepsMemory) {
    ParametricEq eq;
    EXPECT_TRUE(eq.HasSampleRate());
    std::vector<float> x = Noise(256, 5), scratch(256);
    eq.ProcessChannel(x.data(), 256, scratch.data(), 1);
    eq.SetSampleRate(96000);
    float expected[6];
    for (uint32_t b = 0; b < 4; ++b) {
        const uint32_t i = b;
        eq.CalcPeaking(expected, FLOAT_PARAMS[PARAM_EQ_FREQ_0 + i].defaultValue,
                       FLOAT_PARAMS[PARAM_EQ_GAIN_0 + i].defaultValue, FLOAT_PARAMS[PARAM_EQ_Q_0 + i].defaultValue);
        EXPECT_EQ(std::memcmp(eq.BandCoefficients(b), expected, sizeof(expected)), 0) << b;
    }
    // The memory carried over: silence after the change still rings out.
    std::vector<float> silence(256, 0.0f);
    eq.ProcessChannel(silence.data(), 256, scratch.data(), 1);
    double energy = 0;
    for (float v : silence) {
        energy += v * v;
    }
    EXPECT_GT(energy, 1e-6);
}

TEST(ParametricEq, ProcessChannelPingPongLeavesThreeBandsInScratch) {
    const float hz[4] = {200, 1000, 5000, 9000}, db[4] = {3, -3, 6, 12}, q[4] = {1, 1, 1, 1};
    ParametricEq eq;
    SetBands(eq, hz, db, q);
    ReferenceBiquad ref[4];
    for (uint32_t b = 0; b < 4; ++b) {
        ref[b].Set(eq.BandCoefficients(b));
    }
    std::vector<float> x = Noise(400, 6), scratch(400);
    const std::vector<float> in = x;
    ASSERT_EQ(eq.ProcessChannel(x.data(), 400, scratch.data(), 0), 0);
    for (int i = 0; i < 400; ++i) {
        double y = in[i];
        for (int b = 0; b < 3; ++b) {
            y = ref[b].Step(y);
        }
        // Float sections against double: rounding noise well below 1e-4.
        ASSERT_NEAR(scratch[i], y, 1e-4) << i;
        ASSERT_NEAR(x[i], ref[3].Step(y), 1e-4) << i;
    }
    // The two channels keep separate memory: the right channel starts from silence.
    std::vector<float> right = in;
    eq.ProcessChannel(right.data(), 400, scratch.data(), 1);
    ParametricEq fresh;
    SetBands(fresh, hz, db, q);
    std::vector<float> again = in;
    fresh.ProcessChannel(again.data(), 400, scratch.data(), 1);
    EXPECT_EQ(std::memcmp(right.data(), again.data(), 400 * sizeof(float)), 0);
}

TEST(ParametricEq, KitErrorHandlerIsInstalledAndItsTextIsBounded) {
    ParametricEq eq;
    EXPECT_EQ(nspRedirectError(OnDspKitError), &OnDspKitError);
    // A failing kit call inside the equaliser (an empty block) changes nothing.
    float sample = 0.25f, scratch = 0;
    EXPECT_EQ(eq.ProcessChannel(&sample, 0, &scratch, 0), 0);
    EXPECT_EQ(sample, 0.25f);

    char text[DSP_KIT_ERROR_TEXT_MAX + 1];
    struct Case {
        const char* function;
        const char* file;
        const char* expected;
    };
    const Case cases[] = {
        {"nspsbIir", "dsp.c", "dsp.c(42) : nspsbIir\n"},
        {nullptr, "dsp.c", "dsp.c(42) : No function given\n"},
        {"nspsbIir", nullptr, "Function: nspsbIir\n"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDspKitError(text, sizeof(text), c.function, c.file, 42), std::strlen(c.expected));
        EXPECT_STREQ(text, c.expected);
        EXPECT_EQ(OnDspKitError(-8, c.function, "", c.file, 42), 0);
    }
    const std::string longName(5000, 'x');
    EXPECT_EQ(FormatDspKitError(text, sizeof(text), longName.c_str(), longName.c_str(), 1), DSP_KIT_ERROR_TEXT_MAX);
    EXPECT_EQ(OnDspKitError(-8, longName.c_str(), "", longName.c_str(), 1), 0);
}

}  // namespace
