#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/reverb_model.h"
#include "tests/support/dsp_reference.h"

namespace {

// The comb delays of the left channel and the all-pass delays, written out here; the
// right channel's are 23 samples longer.
const int COMB_LEFT[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int ALLPASS_LEFT[4] = {556, 441, 341, 225};

// A direct double-precision model of the same network, from its definition: eight
// damped feedback combs in parallel and four all-passes in series per channel.
struct ReferenceReverb {
    struct Delay {
        std::vector<double> buffer;
        size_t index = 0;
        double store = 0.0;
    };
    Delay comb[2][8], allpass[2][4];
    double feedback, damp, wet1, wet2, dry;

    ReferenceReverb(double room, double damping, double wet, double dryLevel, double width) {
        for (int c = 0; c < 2; ++c) {
            for (int k = 0; k < 8; ++k) {
                comb[c][k].buffer.assign(COMB_LEFT[k] + 23 * c, 0.0);
            }
            for (int k = 0; k < 4; ++k) {
                allpass[c][k].buffer.assign(ALLPASS_LEFT[k] + 23 * c, 0.0);
            }
        }
        feedback = room * 0.28 + 0.7;
        damp = damping * 0.4;
        wet1 = wet * 3 * (width + 1) / 2;
        wet2 = wet * 3 * (1 - width) / 2;
        dry = dryLevel * 2;
    }
    void Mute() {
        for (auto& channel : comb) {
            for (Delay& d : channel) {
                std::fill(d.buffer.begin(), d.buffer.end(), 0.0);
            }
        }
        for (auto& channel : allpass) {
            for (Delay& d : channel) {
                std::fill(d.buffer.begin(), d.buffer.end(), 0.0);
            }
        }
    }
    void Step(double inL, double inR, double& outL, double& outR) {
        const double input = (inL + inR) * 0.015;
        double acc[2] = {0, 0};
        for (int c = 0; c < 2; ++c) {
            for (Delay& d : comb[c]) {
                const double y = d.buffer[d.index];
                d.store = y * (1 - damp) + d.store * damp;
                d.buffer[d.index] = input + d.store * feedback;
                d.index = (d.index + 1) % d.buffer.size();
                acc[c] += y;
            }
            for (Delay& d : allpass[c]) {
                const double b = d.buffer[d.index];
                d.buffer[d.index] = acc[c] + b * 0.5;
                d.index = (d.index + 1) % d.buffer.size();
                acc[c] = b - acc[c];
            }
        }
        outL = inL * dry + acc[0] * wet1 + acc[1] * wet2;
        outR = inR * dry + acc[1] * wet1 + acc[0] * wet2;
    }
};

std::vector<float> Noise(size_t n, unsigned seed) { return dsp_reference::Noise(n, seed, 0.9f); }

// Defaults: wet 0.07 * 3, dry 0.93 * 2, room 0.47 * 0.28 + 0.7, damping 0.73 * 0.4, width 2.19.
TEST(ReverbModel, ImpulseShowsDryThenTheFirstCombArrivals) {
    ReverbModel r;
    const int n = 1188;  // the second left comb returns at 1188
    std::vector<float> inL(n, 0.0f), inR(n, 0.0f), outL(n), outR(n);
    inL[0] = 1.0f;
    r.ProcessReplace(inL.data(), inR.data(), outL.data(), outR.data(), n);

    const double wet = 0.07 * 3, width = 2.19;
    const double wet1 = wet * (width + 1) / 2, wet2 = wet * (1 - width) / 2;
    EXPECT_EQ(outL[0], 1.0f * (0.93f * 2.0f));
    EXPECT_EQ(outR[0], 0.0f);
    // The shortest left comb (1116) returns the impulse times the input gain; it passes
    // the four empty all-passes with its sign inverted four times.
    const int left = 1116, right = 1116 + 23;
    for (int i = 1; i < n; ++i) {
        if (i == left) {
            EXPECT_NEAR(outL[i], 0.015 * wet1, 1e-7);
            EXPECT_NEAR(outR[i], 0.015 * wet2, 1e-7);
        } else if (i == right) {
            EXPECT_NEAR(outL[i], 0.015 * wet2, 1e-7);
            EXPECT_NEAR(outR[i], 0.015 * wet1, 1e-7);
        } else {
            ASSERT_EQ(outL[i], 0.0f) << i;
            ASSERT_EQ(outR[i], 0.0f) << i;
        }
    }
}

TEST(ReverbModel, MatchesADoublePrecisionModel) {
    // Settings in the ranges a user can reach, each set through its own setter; a mute
    // in the middle, and blocks of varied length.
    struct Case {
        float room, damping, wet, dry, width;
    };
    const Case cases[] = {{0.47f, 0.73f, 0.07f, 0.93f, 2.19f},
                          {0.8f, 0.1f, 0.7f, 0.0f, 1.0f},
                          {0.1f, 1.0f, 0.3f, 0.7f, 0.0f}};
    for (const Case& c : cases) {
        ReverbModel r;
        r.SetRoomSize(c.room);
        r.SetDamp(c.damping);
        r.SetWet(c.wet);
        r.SetDry(c.dry);
        r.SetWidth(c.width);
        const int n = 12000;
        const std::vector<float> inL = Noise(n, 1), inR = Noise(n, 2);
        std::vector<float> outL(n), outR(n);
        int at = 0;
        for (int len : {1, 577, 4000, 1422, 3000, 3000}) {
            if (at == 6000) {
                r.Mute();
            }
            r.ProcessReplace(inL.data() + at, inR.data() + at, outL.data() + at, outR.data() + at, len);
            at += len;
        }
        ASSERT_EQ(at, n);
        ReferenceReverb model(c.room, c.damping, c.wet, c.dry, c.width);
        for (int i = 0; i < n; ++i) {
            if (i == 6000) {
                model.Mute();
            }
            double l, rr;
            model.Step(inL[i], inR[i], l, rr);
            // Float feedback loops drift slowly from the double model.
            ASSERT_NEAR(outL[i], l, 2e-4) << "room " << c.room << " sample " << i;
            ASSERT_NEAR(outR[i], rr, 2e-4) << "room " << c.room << " sample " << i;
        }
    }
}

TEST(ReverbModel, MuteClearsBuffersButKeepsTheFilterStores) {
    ReverbModel r;
    const int n = 3000;
    std::vector<float> inL = Noise(n, 3), inR = Noise(n, 4), outL(n), outR(n);
    r.ProcessReplace(inL.data(), inR.data(), outL.data(), outR.data(), n);
    const float store = r.Comb(0, 0).filterStore;
    ASSERT_NE(store, 0.0f);
    r.Mute();
    EXPECT_EQ(r.Comb(0, 0).filterStore, store);

    // Silence in: silence out until the first comb comes back round to what its kept
    // store wrote into the cleared buffer.
    std::vector<float> zero(n, 0.0f);
    r.ProcessReplace(zero.data(), zero.data(), outL.data(), outR.data(), n);
    for (int i = 0; i < 1116; ++i) {
        ASSERT_EQ(outL[i], 0.0f) << i;
        ASSERT_EQ(outR[i], 0.0f) << i;
    }
    const double damp1 = 0.73 * 0.4, feedback = 0.47 * 0.28 + 0.7;
    const double wet1 = 0.21 * (2.19 + 1) / 2;
    EXPECT_NEAR(outL[1116], store * damp1 * feedback * wet1, 1e-6);
    EXPECT_NE(outL[1116], 0.0f);
}

TEST(ReverbModel, WidthDryAndTheCopyCase) {
    // Wet 0 and dry 0.5 make the stage an exact copy.
    {
        ReverbModel r;
        r.SetWet(0.0f);
        r.SetDry(0.5f);
        const std::vector<float> inL = Noise(5000, 5), inR = Noise(5000, 6);
        std::vector<float> outL(5000), outR(5000);
        r.ProcessReplace(inL.data(), inR.data(), outL.data(), outR.data(), 5000);
        EXPECT_EQ(std::memcmp(outL.data(), inL.data(), 5000 * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(outR.data(), inR.data(), 5000 * sizeof(float)), 0);
    }
    // Width 1: no cross-feed. Both channels' combs take the mono sum, but the right
    // output never sees the left combs.
    {
        ReverbModel a, b;
        a.SetWidth(1.0f);
        b.SetWidth(1.0f);
        a.SetDry(0.0f);
        b.SetDry(0.0f);
        const int n = 4000;
        std::vector<float> inL(n, 0.0f), inR(n, 0.0f), l1(n), r1(n), l2(n), r2(n);
        inL[0] = 1.0f;
        a.ProcessReplace(inL.data(), inR.data(), l1.data(), r1.data(), n);
        // The same impulse on the right gives the same mono sum, so identical tails.
        std::swap(inL, inR);
        b.ProcessReplace(inL.data(), inR.data(), l2.data(), r2.data(), n);
        EXPECT_EQ(std::memcmp(l1.data(), l2.data(), n * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(r1.data(), r2.data(), n * sizeof(float)), 0);
        // The right tail starts at the right's shortest comb, not the left's.
        EXPECT_EQ(r1[1116], 0.0f);
        EXPECT_NE(r1[1139], 0.0f);
        EXPECT_NE(l1[1116], 0.0f);
    }
}

TEST(ReverbModel, GettersUndoTheScales) {
    ReverbModel r;
    EXPECT_NEAR(r.GetRoomSize(), 0.47f, 1e-6);
    EXPECT_NEAR(r.GetDamp(), 0.73f, 1e-6);
    EXPECT_NEAR(r.GetWet(), 0.07f, 1e-6);
    EXPECT_NEAR(r.GetDry(), 0.93f, 1e-6);
    EXPECT_EQ(r.GetWidth(), 2.19f);
    EXPECT_EQ(r.GetMode(), 0.0f);
    r.SetRoomSize(0.8f);
    r.SetDamp(0.1f);
    r.SetWet(0.5f);
    r.SetDry(0.25f);
    r.SetWidth(0.0f);
    r.SetMode(0.7f);
    EXPECT_NEAR(r.GetRoomSize(), 0.8f, 1e-6);
    EXPECT_NEAR(r.GetDamp(), 0.1f, 1e-6);
    EXPECT_NEAR(r.GetWet(), 0.5f, 1e-6);
    EXPECT_NEAR(r.GetDry(), 0.25f, 1e-6);
    EXPECT_EQ(r.GetWidth(), 0.0f);
    EXPECT_EQ(r.GetMode(), 1.0f);
}

TEST(ReverbModel, FreezeLoopsTheTailAndIgnoresInputAndMute) {
    ReverbModel r;
    const int n = 2000;
    std::vector<float> inL = Noise(n, 7), inR = Noise(n, 8), outL(n), outR(n);
    r.ProcessReplace(inL.data(), inR.data(), outL.data(), outR.data(), n);
    r.SetMode(1.0f);
    r.SetDry(0.0f);
    // Frozen combs keep their buffers exactly: feedback 1, no damping, no input.
    EXPECT_EQ(r.Comb(1, 7).feedback, 1.0f);
    EXPECT_EQ(r.Comb(1, 7).damp1, 0.0f);
    r.Mute();  // does nothing while frozen
    std::vector<float> other = Noise(n, 9), l1(n), r1(n);
    r.ProcessReplace(other.data(), other.data(), l1.data(), r1.data(), n);
    float energy = 0;
    for (float v : l1) {
        energy += v * v;
    }
    EXPECT_GT(energy, 1e-3f);
    // Leaving freeze restores the settings' feedback and damping.
    r.SetMode(0.0f);
    EXPECT_NEAR(r.Comb(0, 0).feedback, 0.47f * 0.28f + 0.7f, 1e-7);
    EXPECT_NEAR(r.Comb(0, 0).damp2, 1.0f - 0.73f * 0.4f, 1e-7);
}

TEST(ReverbModel, MixAddsWithStrideAndTheLaneRoutineAgrees) {
    const int n = 5000;
    const std::vector<float> inL = Noise(n, 10), inR = Noise(n, 11);
    ReverbModel plain;
    std::vector<float> outL(n), outR(n);
    plain.ProcessReplace(inL.data(), inR.data(), outL.data(), outR.data(), n);

    // Interleaved, stride 2, adding onto what the outputs held.
    std::vector<float> in(2 * n), out(2 * n);
    for (int i = 0; i < n; ++i) {
        in[2 * i] = inL[i];
        in[2 * i + 1] = inR[i];
        out[2 * i] = 0.25f;
        out[2 * i + 1] = -0.5f;
    }
    ReverbModel mix;
    mix.ProcessMix(&in[0], &in[1], &out[0], &out[1], n, 2);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(out[2 * i], 0.25f + outL[i]) << i;
        ASSERT_EQ(out[2 * i + 1], -0.5f + outR[i]) << i;
    }

    // The lane-wise routine computes the same network from empty rings; they are
    // shared by the process, so they are emptied first (a repeated or shuffled run
    // finds what the last use left). Its sums and the feedback written as a
    // normalisation round differently, so it agrees closely, not bit for bit.
    ReverbModel::ClearLanes();
    ReverbModel lanes;
    std::vector<float> lanesOut(2 * n);
    lanes.ProcessReplaceLanes(&in[0], &in[1], &lanesOut[0], &lanesOut[1], n, 2);
    for (int i = 0; i < n; ++i) {
        ASSERT_NEAR(lanesOut[2 * i], outL[i], 1e-5) << i;
        ASSERT_NEAR(lanesOut[2 * i + 1], outR[i], 1e-5) << i;
    }
}

}  // namespace
