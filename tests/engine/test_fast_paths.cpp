// The fast signal paths against their straightforward forms, bit for bit: random
// settings within and beyond the parameter table's ranges, block lengths 0 to 4096,
// rates 8 kHz to 192 kHz, and signals that reach every branch, NaN and infinity
// included.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/parametric_eq.h"
#include "engine/reverb_model.h"
#include "engine/saturator.h"
#include "platform/dsp_kit.h"
#include "tests/support/fast_path_signals.h"
#include "tests/support/straightforward.h"

namespace {

using fast_path::Kind;
using fast_path::KINDS;
using fast_path::SameBits;
using fast_path::Signal;
using fast_path::Uniform;

float LogUniform(std::mt19937& rng, float lo, float hi) {
    return std::exp(Uniform(rng, std::log(lo), std::log(hi)));
}

// Runs the blocks of `lengths` through a fast and a reference processor of a stereo
// pair, with the signal kind changing every block, and compares every block. Blocks
// with NaN and infinity come last: once they are in a filter's memory they stay.
template <typename Fast, typename Reference, typename Change>
void CompareStereo(std::vector<uint32_t> lengths, std::mt19937& rng, Fast fast,
                   Reference reference, Change change) {
    const size_t finite = lengths.size();
    for (uint32_t n : {1u, 7u, 64u, 1000u, 3u}) {
        lengths.push_back(n);
    }
    size_t block = 0;
    for (uint32_t n : lengths) {
        const Kind kind = block >= finite ? Kind::Special : KINDS[block % 7 == 5 ? 6 : block % 7];
        std::vector<float> l = Signal(kind, n, rng), r = Signal(kind, n, rng);
        std::vector<float> fl = l, fr = r, rl = l, rr = r;
        fast(fl.data(), fr.data(), n);
        reference(rl.data(), rr.data(), n);
        ASSERT_TRUE(SameBits(fl.data(), rl.data(), n)) << "left, block " << block << " of " << n;
        ASSERT_TRUE(SameBits(fr.data(), rr.data(), n)) << "right, block " << block << " of " << n;
        if (rng() % 4 == 0) {
            change(rng);
        }
        ++block;
    }
}

// ---- equaliser ----

void RandomBand(ParametricEq& a, ParametricEq& b, uint32_t band, std::mt19937& rng) {
    const float hz = LogUniform(rng, 1.0f, 120000.0f);
    const float db = Uniform(rng, -60.0f, 60.0f);
    const float q = LogUniform(rng, 0.02f, 60.0f);
    a.SetFrequency(band, hz);
    b.SetFrequency(band, hz);
    a.SetGain(band, db);
    b.SetGain(band, db);
    a.SetQ(band, q);
    b.SetQ(band, q);
}

TEST(FastPaths, EqualizerStereoPassMatchesBandByBandKitPasses) {
    std::mt19937 rng(11);
    for (uint32_t rate : fast_path::RATES) {
        ParametricEq fast, reference;
        fast.SetSampleRate(rate);
        reference.SetSampleRate(rate);
        for (uint32_t band = 0; band < 4; ++band) {
            RandomBand(fast, reference, band, rng);
        }
        std::vector<float> scratch(4096);
        CompareStereo(
            rate == 44100 ? fast_path::EveryBlockLength() : fast_path::SomeBlockLengths(rng, 60), rng,
            [&](float* l, float* r, uint32_t n) { fast.ProcessStereo(l, r, static_cast<int32_t>(n)); },
            [&](float* l, float* r, uint32_t n) {
                reference.ProcessChannel(l, static_cast<int32_t>(n), scratch.data(), 0);
                reference.ProcessChannel(r, static_cast<int32_t>(n), scratch.data(), 1);
            },
            [&](std::mt19937& g) { RandomBand(fast, reference, g() % 4, g); });
    }
}

TEST(FastPaths, KitBiquadCascadeMatchesPlainLoop) {
    std::mt19937 rng(12);
    for (int32_t quads = 1; quads <= NSP_IIR_MAX_SECTIONS; ++quads) {
        std::vector<float> taps;
        straightforward::EqChannel unused;
        (void)unused;
        struct Section {
            float b0, b1, b2, a1, a2, m0 = 0, m1 = 0;
        };
        std::vector<Section> plain;
        for (int32_t s = 0; s < quads; ++s) {
            const float t[6] = {Uniform(rng, -2, 2), Uniform(rng, -2, 2), Uniform(rng, -2, 2), 1.0f,
                                Uniform(rng, -0.5f, 0.5f), Uniform(rng, -0.5f, 0.5f)};
            taps.insert(taps.end(), t, t + 6);
            plain.push_back({t[0], t[1], t[2], t[4], t[5]});
        }
        NspIirState state;
        nspsIirInitBq(NSP_IirDefault, taps.data(), quads, &state);
        for (uint32_t n : fast_path::SomeBlockLengths(rng, 20)) {
            const std::vector<float> x = Signal(KINDS[rng() % 7], n, rng);
            std::vector<float> out(n), expected(n);
            nspsbIir(&state, x.data(), out.data(), static_cast<int32_t>(n));
            for (uint32_t i = 0; i < n; ++i) {
                float v = x[i];
                for (Section& q : plain) {
                    const float y = q.b0 * v + q.m0;
                    q.m0 = q.b1 * v - q.a1 * y + q.m1;
                    q.m1 = q.b2 * v - q.a2 * y;
                    v = y;
                }
                expected[i] = v;
            }
            ASSERT_TRUE(SameBits(out.data(), expected.data(), n)) << quads << " sections";
        }
    }
}

// ---- saturator ----

TEST(FastPaths, SaturatorMatchesSignBranch) {
    std::mt19937 rng(21);
    Saturator fast;
    float drive = 1.0f, wet = 1.0f, dry = 0.0f;
    auto set = [&](std::mt19937& g) {
        const float db = Uniform(g, -40.0f, 60.0f);
        const float percent = Uniform(g, -50.0f, 150.0f);
        fast.SetAmount(db);
        fast.SetMix(percent);
        drive = static_cast<float>(std::pow(10.0, db * 0.05));
        wet = static_cast<float>(percent * 0.01);
        dry = 1.0f - wet;
    };
    set(rng);
    CompareStereo(
        fast_path::EveryBlockLength(), rng, [&](float* l, float* r, uint32_t n) { fast.Process(l, r, n); },
        [&](float* l, float* r, uint32_t n) {
            straightforward::Saturate(l, n, drive, wet, dry);
            straightforward::Saturate(r, n, drive, wet, dry);
        },
        set);
}

// ---- reverb ----

TEST(FastPaths, ReverbPassesMatchFrameByFrameFilters) {
    std::mt19937 rng(31);
    ReverbModel fast;
    straightforward::Reverb reference;
    auto set = [&](std::mt19937& g) {
        const float v = Uniform(g, -0.5f, 1.5f);
        switch (g() % 7) {
        case 0: fast.SetRoomSize(v); reference.SetRoomSize(v); break;
        case 1: fast.SetDamp(v); reference.SetDamp(v); break;
        case 2: fast.SetWet(v); reference.SetWet(v); break;
        case 3: fast.SetDry(v); reference.SetDry(v); break;
        case 4: fast.SetWidth(v * 3); reference.SetWidth(v * 3); break;
        case 5: fast.SetMode(v); reference.SetMode(v); break;
        default: fast.Mute(); reference.Mute(); break;
        }
    };
    std::vector<float> fl, fr, rl, rr;
    CompareStereo(
        fast_path::EveryBlockLength(), rng,
        [&](float* l, float* r, uint32_t n) {
            fl.assign(n, 7.0f);
            fr.assign(n, 7.0f);
            fast.ProcessReplace(l, r, fl.data(), fr.data(), static_cast<int32_t>(n));
            std::copy(fl.begin(), fl.end(), l);
            std::copy(fr.begin(), fr.end(), r);
        },
        [&](float* l, float* r, uint32_t n) {
            rl.assign(n, 7.0f);
            rr.assign(n, 7.0f);
            reference.ProcessReplace(l, r, rl.data(), rr.data(), static_cast<int32_t>(n));
            std::copy(rl.begin(), rl.end(), l);
            std::copy(rr.begin(), rr.end(), r);
        },
        set);
}

}  // namespace
