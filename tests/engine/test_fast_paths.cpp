// The fast signal paths against their straightforward forms, bit for bit: random
// settings within and beyond the parameter table's ranges, block lengths 0 to 4096,
// rates 8 kHz to 192 kHz, and signals that reach every branch, NaN and infinity
// included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <xmmintrin.h>

#include "engine/crossover.h"
#include "engine/dynamics_processor.h"
#include "engine/gain_pow.h"
#include "engine/parametric_eq.h"
#include "engine/reverb_model.h"
#include "engine/saturator.h"
#include "engine/stereo_widener.h"
#include "platform/dsp_kit.h"
#include "tests/support/fast_path_signals.h"
#include "tests/support/straightforward.h"
#include "tests/support/test_engine.h"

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
        // All wet and all dry (a dry part of exactly 0 keeps the sign of a zero curve
        // output) as well as mixes within and beyond 0..100.
        const float percents[] = {100.0f, 0.0f, Uniform(g, -50.0f, 150.0f)};
        const float percent = percents[g() % 3];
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
    // Every third block goes through the per-frame filters of ProcessMix (onto -0, which
    // adds nothing to any value's bits), so the passes must leave every filter's store
    // and position as the per-frame steps would.
    std::vector<float> fl, fr, rl, rr;
    int block = 0;
    CompareStereo(
        fast_path::EveryBlockLength(), rng,
        [&](float* l, float* r, uint32_t n) {
            if (++block % 3 == 0) {
                fl.assign(n, -0.0f);
                fr.assign(n, -0.0f);
                fast.ProcessMix(l, r, fl.data(), fr.data(), static_cast<int32_t>(n), 1);
            } else {
                fl.assign(n, 7.0f);
                fr.assign(n, 7.0f);
                fast.ProcessReplace(l, r, fl.data(), fr.data(), static_cast<int32_t>(n));
            }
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

// ---- dynamics: passes over pieces of the block ----

TEST(FastPaths, DynamicsInPassesMatchesSampleBySampleSteps) {
    std::mt19937 rng(41);
    for (int unit = 0; unit < 6; ++unit) {
        DynamicsProcessor fast;
        straightforward::Dynamics reference;
        if (unit == 1) {
            fast.SetLookahead(200);
        }
        bool measureOnly = false;
        auto set = [&](std::mt19937& g) {
            switch (g() % 9) {
            case 0: fast.SetThreshold(Uniform(g, -70.0f, 10.0f)); break;
            case 1: {
                // Ratios beyond the table's range give exponents of both signs and far
                // beyond +-1; a ratio of 1 gives an exponent of 0.
                const uint32_t pick = g() % 8;
                fast.SetRatio(pick == 0 ? 1.0f : pick < 3 ? Uniform(g, -3.0f, 1.0f) : LogUniform(g, 1.0f, 100.0f));
                break;
            }
            case 2: fast.SetOutputGain(Uniform(g, -20.0f, 20.0f)); break;
            case 3:
                // The last unit also takes a time so short and negative that the release
                // coefficient is infinite: the gain turns NaN, even from a steady 1.
                fast.SetRelease(unit == 5 && g() % 3 == 0 ? -1e-7f : LogUniform(g, 0.1f, 5000.0f));
                break;
            case 4: {
                // Now and then an attack coefficient at its ends and beyond: 0 (the gain
                // jumps to the target), 1 (it never falls), above 1, infinite.
                const float extremes[] = {1e-6f, 1e12f, -1e3f, -1e-7f};
                fast.SetAttack(g() % 4 == 0 ? extremes[g() % 4] : LogUniform(g, 0.01f, 500.0f));
                break;
            }
            case 5: fast.SetLookahead(static_cast<int32_t>(g() % 600) - 50); break;
            case 6: {
                const float db = g() % 2 ? 0.0f : Uniform(g, -10.0f, 30.0f);
                fast.SetDrive(db);
                reference.SetDrive(db);
                const float percent = Uniform(g, 0.0f, 100.0f);
                fast.SetMix(percent);
                reference.SetMix(percent);
                break;
            }
            case 7:
                // Counts cleared behind the ring's back (the histogram is open to its
                // readers): entries leaving an empty bin must not wrap it.
                std::memset(fast.GetHistogram()->counts, 0, sizeof(reference.counts));
                std::memset(reference.counts, 0, sizeof(reference.counts));
                break;
            default: measureOnly = g() % 4 == 0; break;
            }
            reference.Sync(fast);
        };
        for (int k = 0; k < 3; ++k) {
            set(rng);
        }
        reference.Sync(fast);
        CompareStereo(
            unit == 0 ? fast_path::EveryBlockLength() : fast_path::SomeBlockLengths(rng, 300), rng,
            [&](float* l, float* r, uint32_t n) { fast.Process(l, r, n, measureOnly); },
            [&](float* l, float* r, uint32_t n) { reference.Process(l, r, n, measureOnly); }, set);
        EXPECT_EQ(0, std::memcmp(fast.GetHistogram()->counts, reference.counts, sizeof(reference.counts)));
    }
}

// A quiet signal with one frame whose envelope lies just above the threshold, at every
// position of a block of three pieces and then some: the pieces that contain only that
// frame must take the gain's path, and the gain must fall a little there.
TEST(FastPaths, DynamicsOneFrameAboveTheThresholdAtEveryPosition) {
    const float threshold = 0.5f;
    for (uint32_t n : {300u, 777u}) {
        for (uint32_t at = 0; at < n; ++at) {
            DynamicsProcessor fast;
            straightforward::Dynamics reference;
            fast.SetThreshold(static_cast<float>(20.0 * std::log10(threshold)));
            fast.SetRatio(20.0f);
            reference.Sync(fast);
            std::vector<float> l(n, 0.25f), r(n, -0.25f);
            // Below the threshold again after one frame: the envelope falls by 0.9984 per frame.
            l[at] = fast.Threshold() * 1.0002f;
            std::vector<float> rl = l, rr = r;
            fast.Process(l.data(), r.data(), n, false);
            reference.Process(rl.data(), rr.data(), n, false);
            ASSERT_TRUE(SameBits(l.data(), rl.data(), n)) << "left, frame " << at << " of " << n;
            ASSERT_TRUE(SameBits(r.data(), rr.data(), n)) << "right, frame " << at << " of " << n;
            ASSERT_EQ(reference.gain, fast.Gain()) << "frame " << at << " of " << n;
            ASSERT_LT(fast.Gain(), 1.0f) << "frame " << at << " of " << n;
        }
    }
}

TEST(FastPaths, LevelBinFromFloatBitsMatchesComparisonsAtEveryEdge) {
    const float* table = LevelBinTable();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> levels = {0.0f, -0.0f, 1e-45f, 1e-40f, std::numeric_limits<float>::min(), 2.4e-7f,
                                 1.0f, 1.5f, std::numeric_limits<float>::max(), inf, -inf, nan, -nan,
                                 -1.0f, -0.5f, -1e-40f};
    // Three floats either side of every bin edge, and of every power of two from 2^-30
    // to 2^2 cut in sixteenths (the edges of the slices the float bits pick).
    auto around = [&](float x) {
        float below = x, above = x;
        levels.push_back(x);
        for (int step = 0; step < 3; ++step) {
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, inf);
            levels.push_back(below);
            levels.push_back(above);
        }
    };
    for (uint32_t k = 0; k < LEVEL_HISTOGRAM_BINS; ++k) {
        around(table[k]);
    }
    for (int e = -30; e <= 2; ++e) {
        for (int sixteenth = 0; sixteenth < 16; ++sixteenth) {
            around(std::ldexp(1.0f + sixteenth / 16.0f, e));
        }
    }
    std::mt19937 rng(43);
    for (int i = 0; i < 1000000; ++i) {
        const uint32_t bits = static_cast<uint32_t>(rng());
        float x;
        std::memcpy(&x, &bits, sizeof(x));
        levels.push_back(x);
        levels.push_back(LogUniform(rng, 1e-8f, 2.0f));
    }
    for (float level : levels) {
        ASSERT_EQ(straightforward::LevelBin(level), DynamicsProcessor::LevelBin(level))
            << level << " (0x" << std::hex << fast_path::Bits(level) << ")";
    }
    // The definition itself: bin k holds table[k + 1] < level <= table[k].
    for (uint32_t k = 0; k + 1 < LEVEL_HISTOGRAM_BINS; ++k) {
        EXPECT_EQ(k, DynamicsProcessor::LevelBin(table[k]));
        EXPECT_EQ(k, DynamicsProcessor::LevelBin(std::nextafter(table[k + 1], inf)));
    }
}

// Long silence after a burst leaves the envelope at a denormal that the decay rounds
// back to itself (or at zero, in a unit that has heard nothing yet). Levels at, just
// above and far above that value, NaN and -0, at every kind of position and block
// length, must give the sample-by-sample steps' envelopes, outputs and histogram; a
// threshold below the held value (a denormal itself) makes the gain follow it too.
TEST(FastPaths, DynamicsEnvelopeHeldByTheDecayMatchesSampleBySampleSteps) {
    std::mt19937 rng(43);
    for (const uint32_t rate : {8000u, 44100u}) {
        for (const int unit : {0, 1, 2}) {
            const bool burst = unit != 1;
            DynamicsProcessor fast;
            straightforward::Dynamics reference;
            fast.SetSampleRate(static_cast<int32_t>(rate));
            fast.SetThreshold(unit == 2 ? -870.0f : -20.0f);
            fast.SetRatio(4.0f);
            reference.Sync(fast);
            auto run = [&](std::vector<float> l, std::vector<float> r, bool measureOnly) {
                const uint32_t n = static_cast<uint32_t>(l.size());
                std::vector<float> rl = l, rr = r;
                fast.Process(l.data(), r.data(), n, measureOnly);
                reference.Process(rl.data(), rr.data(), n, measureOnly);
                if (!SameBits(l.data(), rl.data(), n) || !SameBits(r.data(), rr.data(), n) ||
                    fast_path::Bits(fast.Envelope()) != fast_path::Bits(reference.envelope) ||
                    std::memcmp(fast.GetHistogram()->counts, reference.counts, sizeof(reference.counts)) != 0) {
                    return ::testing::AssertionFailure() << "block of " << n << " at rate " << rate;
                }
                return ::testing::AssertionSuccess();
            };
            auto silence = [&](uint32_t frames) {
                for (uint32_t done = 0; done < frames;) {
                    const uint32_t n = rng() % 3 == 0 ? rng() % 9 : rng() % 4097;
                    ASSERT_TRUE(run(std::vector<float>(n, 0.0f), std::vector<float>(n, -0.0f), rng() % 5 == 0));
                    done += n;
                }
            };
            if (burst) {
                ASSERT_TRUE(run(Signal(Kind::FullScale, 1152, rng), Signal(Kind::FullScale, 1152, rng), false));
            }
            silence(40 * rate);  // far past the fall from full scale to the held value
            const float held = reference.envelope;
            ASSERT_EQ(fast_path::Bits(held * fast.DecayCoeff()), fast_path::Bits(held));
            ASSERT_TRUE(burst ? held > 0.0f && held < std::numeric_limits<float>::min() : held == 0.0f);
            const float above = std::nextafter(held, 1.0f);
            const float nan = std::numeric_limits<float>::quiet_NaN();
            // Under a floor of equal levels: the held value, a denormal and a plain
            // value the decay moves.
            for (const float floor : {held, 4.0f * held + 1e-44f, 0.01f}) {
                for (const float level : {held, above, nan, -above, 0.25f}) {
                    for (uint32_t n : {1u, 4u, 7u, 300u, 1152u}) {
                        for (uint32_t at : {0u, 3u, 4u, n / 2, n - 1}) {
                            if (at >= n) {
                                continue;
                            }
                            std::vector<float> l(n, 0.0f), r(n, -floor);
                            l[at] = level;
                            ASSERT_TRUE(run(l, r, at == 3)) << "level " << level << " at " << at;
                            silence(n);
                        }
                    }
                }
            }
        }
    }
}

// After a loud stretch the gain recovers toward 1 but, with a long release, stops just
// below it, where (g - 1) * release + 1 rounds back to g (a short one may reach 1);
// quiet blocks there, with and without the soft clip, then a loud block, must give the
// sample-by-sample steps' outputs and gain.
TEST(FastPaths, DynamicsGainHeldBelowOneMatchesSampleBySampleSteps) {
    std::mt19937 rng(44);
    for (const uint32_t rate : {8000u, 44100u}) {
        for (const float releaseMs : {0.5f, 100.0f, 3000.0f}) {
            DynamicsProcessor fast;
            straightforward::Dynamics reference;
            fast.SetSampleRate(static_cast<int32_t>(rate));
            fast.SetThreshold(-12.0f);
            fast.SetRatio(8.0f);
            fast.SetOutputGain(-1.5f);
            fast.SetRelease(releaseMs);
            reference.Sync(fast);
            auto run = [&](uint32_t n, float amplitude) {
                std::vector<float> l(n), r(n);
                for (uint32_t i = 0; i < n; ++i) {
                    l[i] = amplitude * Uniform(rng, -1.0f, 1.0f);
                    r[i] = amplitude * 0.5f;
                }
                std::vector<float> rl = l, rr = r;
                fast.Process(l.data(), r.data(), n, false);
                reference.Process(rl.data(), rr.data(), n, false);
                if (!SameBits(l.data(), rl.data(), n) || !SameBits(r.data(), rr.data(), n) ||
                    fast_path::Bits(fast.Gain()) != fast_path::Bits(reference.gain)) {
                    return ::testing::AssertionFailure() << "block of " << n << ", release " << releaseMs;
                }
                return ::testing::AssertionSuccess();
            };
            ASSERT_TRUE(run(2000, 1.0f));
            const float release = fast.ReleaseCoeff();
            for (uint32_t done = 0; done < 20 * rate * static_cast<uint32_t>(1.0f + releaseMs / 1000.0f);) {
                const uint32_t n = rng() % 3 == 0 ? rng() % 9 : rng() % 4097;
                ASSERT_TRUE(run(n, 0.01f));
                done += n;
            }
            const float g = reference.gain;
            ASSERT_TRUE(releaseMs < 1.0f ? g <= 1.0f : g < 1.0f) << g;
            ASSERT_EQ(fast_path::Bits((g - 1.0f) * release + 1.0f), fast_path::Bits(g));
            for (const float db : {0.0f, 6.0f}) {
                fast.SetDrive(db);
                reference.SetDrive(db);
                fast.SetMix(70.0f);
                reference.SetMix(70.0f);
                for (uint32_t n : {1u, 5u, 256u, 1152u}) {
                    ASSERT_TRUE(run(n, 0.01f));
                }
            }
            ASSERT_TRUE(run(1152, 0.9f));
            ASSERT_LT(fast.Gain(), g);
        }
    }
}

// A unit at rate 0 has a decay of exactly 0, so an infinite level falls to NaN in one
// step (infinity times 0) and stays NaN while it lasts: four equal infinite levels over
// an envelope at zero must not alternate between infinity and NaN. A lead-in block
// moves the histogram's entries to every frame of the group, and the block is longer
// than the delay, so the gains show in the output.
TEST(FastPaths, DynamicsAtADecayOfZeroMatchesSampleBySampleSteps) {
    const float inf = std::numeric_limits<float>::infinity();
    for (uint32_t lead = 0; lead < 8; ++lead) {
        for (const float level : {inf, 0.5f, 1e-40f}) {
            DynamicsProcessor fast;
            straightforward::Dynamics reference;
            fast.SetSampleRate(0);
            fast.SetThreshold(-20.0f);
            fast.SetRatio(4.0f);
            reference.Sync(fast);
            ASSERT_EQ(0.0f, fast.DecayCoeff());
            for (const uint32_t n : {lead, 80u}) {
                std::vector<float> l(n, 0.0f), r(n, -0.0f);
                for (uint32_t i = 0; i < 12 && n == 80; ++i) {
                    (i % 2 ? l : r)[i] = i % 3 ? level : -level;
                }
                std::vector<float> rl = l, rr = r;
                fast.Process(l.data(), r.data(), n, false);
                reference.Process(rl.data(), rr.data(), n, false);
                ASSERT_TRUE(SameBits(l.data(), rl.data(), n)) << "lead " << lead << ", level " << level;
                ASSERT_TRUE(SameBits(r.data(), rr.data(), n)) << "lead " << lead << ", level " << level;
            }
            ASSERT_EQ(0, std::memcmp(fast.GetHistogram()->counts, reference.counts, sizeof(reference.counts)))
                << "lead " << lead << ", level " << level;
        }
    }
}

// ---- the gain computer's power ----

// A base every power routine must take as C's pow does: 1, both zeros, a negative one, a
// subnormal, one below 1, both infinities, NaN, the largest float and the float after 1.
float PowerSpecial(std::mt19937& rng) {
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {1.0f, 0.0f, -0.0f, -2.0f, 1e-40f, 0.5f, inf, -inf,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::max(), std::nextafter(1.0f, 2.0f)};
    return specials[rng() % (sizeof(specials) / sizeof(specials[0]))];
}

// The power in long double (64-bit mantissa) rounded to float, or NaN when that value is
// too close to a rounding boundary to decide.
float LongDoublePow(float b, float e) {
    const long double p = std::pow(static_cast<long double>(b), static_cast<long double>(e));
    const float f = static_cast<float>(p);
    if (!std::isfinite(f) || f == 0.0f) {
        return f;
    }
    const long double spacing = std::nextafter(f, 2 * std::fabs(f)) - static_cast<long double>(f);
    const long double fromEdge = std::fabs(std::fabs(p - f) - std::fabs(spacing) / 2);
    return fromEdge < std::fabs(p) * 1e-16L ? std::numeric_limits<float>::quiet_NaN() : f;
}

TEST(FastPaths, GainPowRoundsTheExactPowerCorrectly) {
    std::mt19937 rng(51);
    long checked = 0;
    for (int i = 0; i < 2000000; ++i) {
        float b, e;
        switch (i % 4) {
        case 0: b = LogUniform(rng, 1.0f, 1e6f); e = Uniform(rng, -1.0f, 0.0f); break;
        case 1: b = 1.0f + Uniform(rng, 0.0f, 1e-5f); e = Uniform(rng, -1.0f, 0.0f); break;
        case 2: b = LogUniform(rng, 1.0f, 3e38f); e = Uniform(rng, -100.0f, 100.0f); break;
        default: b = LogUniform(rng, 1e-30f, 1.0f); e = Uniform(rng, -3.0f, 3.0f); break;
        }
        const float expected = LongDoublePow(b, e);
        if (std::isnan(expected)) {
            continue;
        }
        ++checked;
        ASSERT_EQ(fast_path::Bits(expected), fast_path::Bits(GainPow(b, e))) << b << " ^ " << e;
        if (i % 8 == 0) {
            ASSERT_EQ(fast_path::Bits(expected), fast_path::Bits(GainPowCareful(b, e))) << b << " ^ " << e;
        }
    }
    EXPECT_GT(checked, 1900000);
    // Squares, cubes and fourth powers: exact in a wider type, and many of them lie on
    // or within 1e-15 of a point halfway between two floats, where only a result known
    // well enough rounds the right way.
    for (int i = 0; i < 300000; ++i) {
        // Short mantissas make exact halfway cases common.
        const uint32_t bits = 0x3f800000u | ((rng() & 0x7ff) << (rng() % 13));
        float b;
        std::memcpy(&b, &bits, sizeof(b));
        b = std::ldexp(b, static_cast<int>(rng() % 40) - 20);
        const double square = static_cast<double>(b) * b;
        const long double cube = static_cast<long double>(square) * b;  // 72 bits: exact
        ASSERT_EQ(fast_path::Bits(static_cast<float>(square)), fast_path::Bits(GainPow(b, 2.0f))) << b;
        ASSERT_EQ(fast_path::Bits(static_cast<float>(cube)), fast_path::Bits(GainPow(b, 3.0f))) << b;
        // The fourth power has up to 96 bits; the long double value is then rounded
        // once more, so only those that fit 64 bits are compared.
        const long double fourth = static_cast<long double>(square) * square;
        if (fourth - static_cast<long double>(square) * square == 0 &&
            std::fabs(static_cast<double>(square) * square - static_cast<double>(fourth)) < 1e300) {
            const uint64_t mantissaBits = bits & 0x7fffff;
            if ((mantissaBits & 0xffff) == 0) {  // at most 8 bits: 32 bits in the fourth power
                ASSERT_EQ(fast_path::Bits(static_cast<float>(fourth)), fast_path::Bits(GainPow(b, 4.0f))) << b;
            }
        }
    }
    // Near a halfway point with an exponent that is no whole number: the square root of
    // such a square lands close to b itself; compare with long double where decidable.
    for (int i = 0; i < 300000; ++i) {
        const float b = LogUniform(rng, 1.0f, 1e4f);
        const float e = static_cast<float>(static_cast<int>(rng() % 7) + 1) / 8.0f - 1.0f;
        const float expected = LongDoublePow(b, e);
        if (!std::isnan(expected)) {
            ASSERT_EQ(fast_path::Bits(expected), fast_path::Bits(GainPow(b, e))) << b << " ^ " << e;
        }
    }
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float b, e, expected;
    } cases[] = {{1.0f, nan, 1.0f}, {nan, 0.0f, 1.0f}, {inf, -0.5f, 0.0f}, {inf, 2.0f, inf},
                 {2.0f, inf, inf},  {2.0f, -inf, 0.0f}, {0.5f, inf, 0.0f}, {0.0f, -1.0f, inf},
                 {0.0f, 0.5f, 0.0f}, {1e30f, 5.0f, inf}, {1e30f, -5.0f, 0.0f}, {4.0f, 0.5f, 2.0f},
                 {2.0f, -126.0f, 1.17549435e-38f}, {2.0f, -149.0f, 1.4e-45f}};
    for (const auto& c : cases) {
        EXPECT_EQ(fast_path::Bits(c.expected), fast_path::Bits(GainPow(c.b, c.e))) << c.b << " ^ " << c.e;
    }
    EXPECT_TRUE(std::isnan(GainPow(nan, 1.0f)));
    EXPECT_TRUE(std::isnan(GainPow(2.0f, nan)));
}

TEST(FastPaths, GainPowBlockMatchesOneAtATime) {
    // Blocks of every short length and some long ones, of bases the gain computer passes
    // (above 1, with 1 marking the samples below the threshold), bases near a halfway
    // point of a square root (short mantissas, exponent -0.5 or 0.5), and every special
    // value, for exponents in and far beyond the ratio's range and the exact ones the
    // careful path handles alone.
    std::mt19937 rng(53);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float exponents[] = {0.0f, -0.0f, 1.0f, 2.0f, 3.0f, -0.5f, 0.5f, -1.0f, -0.999f, -1e-7f,
                               -20.0f, 40.0f, 9999.0f, 1e4f, -1e5f, inf, -inf, nan};
    std::vector<float> bases, fast, one;
    for (int round = 0; round < 3000; ++round) {
        const uint32_t n = round < 40 ? static_cast<uint32_t>(round) : static_cast<uint32_t>(rng() % 700);
        const float exponent = rng() % 3 == 0 ? exponents[rng() % (sizeof(exponents) / sizeof(exponents[0]))]
                                              : Uniform(rng, -1.0f, 0.0f);
        bases.assign(n, 1.0f);
        for (float& b : bases) {
            switch (rng() % 6) {
            case 0: b = 1.0f; break;
            case 1: b = PowerSpecial(rng); break;
            case 2: {
                const uint32_t bits = 0x3f800000u | ((rng() & 0x7ff) << (rng() % 13));
                std::memcpy(&b, &bits, sizeof(b));
                b = std::ldexp(b, static_cast<int>(rng() % 40));
                break;
            }
            case 3: b = LogUniform(rng, 1.0f, 3e38f); break;
            default: b = LogUniform(rng, 1.0f, 1e4f); break;
            }
        }
        fast.assign(n + 1, 7.0f);
        GainPowBlock(GetGainPowTables(), bases.data(), exponent, fast.data(), n);
        ASSERT_EQ(7.0f, fast[n]) << "wrote past the end of " << n;
        for (uint32_t i = 0; i < n; ++i) {
            const float expected = GainPowWith(GetGainPowTables(), bases[i], exponent);
            ASSERT_TRUE(SameBits(&fast[i], &expected, 1)) << bases[i] << " ^ " << exponent << ", " << i << " of " << n;
        }
    }
}

TEST(FastPaths, GainPowLowerBoundLiesJustBelowEveryPowerOfItsGroup) {
    // Groups of one base repeated (where the bound must be close) and of four different
    // ones (where it must lie below the least power), of every short length and some
    // long ones, for exponents of both signs within and beyond the bound's range.
    std::mt19937 rng(57);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float exponents[] = {0.0f, -0.0f, 1.0f, 2.0f, -2.0f, 2.0001f, -0.5f, 0.5f, -0.95f, -1e-7f,
                               3.0f, -20.0f, 1e5f, inf, -inf, nan};
    std::vector<float> bases, lows, exact;
    long close = 0;
    for (int round = 0; round < 3000; ++round) {
        const uint32_t n = round < 40 ? static_cast<uint32_t>(round) : static_cast<uint32_t>(rng() % 700);
        const float exponent = rng() % 3 == 0 ? exponents[rng() % (sizeof(exponents) / sizeof(exponents[0]))]
                                              : Uniform(rng, -1.0f, 0.0f);
        const bool repeated = rng() % 2 == 0;
        bases.assign(n, 1.0f);
        for (uint32_t i = 0; i < n; ++i) {
            float& b = bases[i];
            if (repeated && i % 4 != 0) {
                b = bases[i - 1];
                continue;
            }
            switch (rng() % 6) {
            case 0: b = 1.0f; break;
            case 1: b = PowerSpecial(rng); break;
            case 2: b = LogUniform(rng, 1.0f, 3e38f); break;
            case 3: b = 1.0f + Uniform(rng, 0.0f, 1e-4f); break;
            default: b = LogUniform(rng, 1.0f, 1e4f); break;
            }
        }
        const uint32_t groups = (n + 3) / 4;
        lows.assign(groups + 1, 7.0f);
        exact.resize(n);
        GainPowLowerBlock(bases.data(), exponent, lows.data(), n);
        ASSERT_EQ(7.0f, lows[groups]) << "wrote past the end of " << n;
        for (uint32_t i = 0; i < n; ++i) {
            exact[i] = GainPowWith(GetGainPowTables(), bases[i], exponent);
        }
        // Other rounding modes leave the bound below too (a host may set one).
        const unsigned mode = _MM_GET_ROUNDING_MODE();
        for (unsigned other : {_MM_ROUND_TOWARD_ZERO, _MM_ROUND_DOWN, _MM_ROUND_UP}) {
            std::vector<float> modeLows(groups);
            _MM_SET_ROUNDING_MODE(other);
            GainPowLowerBlock(bases.data(), exponent, modeLows.data(), n);
            _MM_SET_ROUNDING_MODE(mode);
            for (uint32_t i = 0; i < n; ++i) {
                if (!std::isnan(exact[i])) {
                    ASSERT_LE(modeLows[i / 4], exact[i]) << bases[i] << " ^ " << exponent << ", mode " << other;
                }
            }
        }
        for (uint32_t g = 0; g < groups; ++g) {
            const uint32_t end = std::min(n, 4 * g + 4);
            float least = inf;
            bool numbers = true, inRange = std::fabs(exponent) <= 2.0f;
            for (uint32_t i = 4 * g; i < end; ++i) {
                if (!std::isnan(exact[i])) {
                    ASSERT_LE(lows[g], exact[i]) << bases[i] << " ^ " << exponent << ", " << i << " of " << n;
                }
                numbers = numbers && !std::isnan(exact[i]);
                least = std::min(least, exact[i]);
                inRange = inRange && bases[i] >= 1.0f && bases[i] <= std::numeric_limits<float>::max() &&
                          exact[i] >= std::ldexp(1.0f, -99) && exact[i] <= std::ldexp(1.0f, 99);
            }
            const bool ones = std::all_of(bases.begin() + 4 * g, bases.begin() + end, [](float b) { return b == 1.0f; });
            if (exponent == 0.0f || ones) {
                EXPECT_EQ(1.0f, lows[g]) << "group " << g << " of " << n << ", exponent " << exponent;
            } else if (numbers && inRange && std::equal(bases.begin() + 4 * g + 1, bases.begin() + end, bases.begin() + 4 * g)) {
                // Within 1/800 below: close enough to rule out all but the nearest cases.
                ASSERT_GE(lows[g], least * (1.0f - 1.0f / 800.0f)) << bases[4 * g] << " ^ " << exponent;
                ++close;
            }
        }
    }
    EXPECT_GT(close, 50000);
}

TEST(FastPaths, GainPowQuickPathMatchesTheCarefulOneOnRunsOfEveryFloat) {
    // Runs of consecutive floats, passed in calls of 1 to 9 bases as the gain computer
    // makes them, against the careful routine: just above 1 (y near 0), across steps of
    // the quick logarithm's table (1 + 77/128, and 2 where the binade changes too), in
    // binades of the bases the limiter sees, where y = exponent log2(base) crosses the
    // ends of the quick range (+-32), and far beyond them.
    std::mt19937 rng(59);
    const GainPowTables& q = GetGainPowTables();
    constexpr uint32_t RUN = 1u << 15;
    std::vector<float> bases(RUN), out(RUN);
    auto checkRun = [&](float around, float exponent) {
        uint32_t first;
        std::memcpy(&first, &around, sizeof(first));
        first = first < 0x3f800000u + RUN / 2 ? 0x3f800000u : first - RUN / 2;
        for (uint32_t i = 0; i < RUN; ++i) {
            const uint32_t bits = first + i;
            std::memcpy(&bases[i], &bits, sizeof(bits));
        }
        for (uint32_t i = 0; i < RUN;) {
            const uint32_t n = std::min<uint32_t>(RUN - i, 1 + rng() % 9);
            GainPowBlock(q, bases.data() + i, exponent, out.data() + i, n);
            i += n;
        }
        for (uint32_t i = 0; i < RUN; ++i) {
            const float expected = GainPowCareful(bases[i], exponent);
            const float one = GainPowWith(q, bases[i], exponent);
            ASSERT_TRUE(SameBits(&expected, &out[i], 1)) << bases[i] << " ^ " << exponent;
            ASSERT_TRUE(SameBits(&expected, &one, 1)) << bases[i] << " ^ " << exponent;
        }
    };
    for (float around : {1.0f, 1.0f + 77.0f / 128.0f, 2.0f, 2.7f, 11.0f, 1500.0f}) {
        for (float exponent : {-0.95f, -0.5f, -1.0f / 3.0f, -0.05f, 0.5f}) {
            checkRun(around, exponent);
        }
    }
    checkRun(std::ldexp(1.0f, 32), -1.0f);
    checkRun(std::ldexp(1.0f, 32), 1.0f);
    checkRun(std::ldexp(1.0f, 64), -0.5f);
    checkRun(std::ldexp(1.0f, 125), -1.0f);
    // Powers within 1e-13 of a point halfway between two floats, where a quick path
    // with too small a margin rounds the wrong way: a tenth of the error bound's share
    // that does not grow with the exponent (the first four), none of the share that
    // does (large exponents, bases near 1: the next three), and a power below 2^-126
    // (a subnormal float) that a quick path taking results that small rounds the wrong
    // way. The reference is long double, far more precise than their distance from
    // the halfway point.
    const struct {
        float b, e;
    } hard[] = {{0x1.621eb6p+0f, -0x1.99999ap-5f},
                {0x1.046b68p+3f, -0x1.555554p-2f},
                {0x1.266294p+3f, -0x1.99999ap-4f},
                {0x1.dcffd8p+3f, -0x1.99999ap-5f},
                {0x1.01c836p+0f, 0x1.10eb3p+11f},
                {0x1.01fbb8p+0f, 0x1.8f303cp+9f},
                {0x1.01cb6ap+0f, -0x1.1516fp+11f},
                {0x1.06a1c2p+126f, -0x1.fff2e4p-1f}};
    for (const auto& c : hard) {
        const long double p = std::pow(static_cast<long double>(c.b), static_cast<long double>(c.e));
        const float f = static_cast<float>(p);
        const long double above = (static_cast<long double>(std::nextafter(f, 2.0f)) + f) / 2;
        const long double below = (static_cast<long double>(std::nextafter(f, 0.0f)) + f) / 2;
        ASSERT_GT(std::min(std::fabs(p - above), std::fabs(p - below)), p * 1e-18L) << c.b << " ^ " << c.e;
        ASSERT_LT(std::min(std::fabs(p - above), std::fabs(p - below)), p * 1e-13L) << c.b << " ^ " << c.e;
        float block[3];
        const float run[3] = {2.0f, c.b, 1.5f};
        GainPowBlock(q, run, c.e, block, 3);
        EXPECT_EQ(fast_path::Bits(f), fast_path::Bits(GainPow(c.b, c.e))) << c.b << " ^ " << c.e;
        EXPECT_EQ(fast_path::Bits(f), fast_path::Bits(block[1])) << c.b << " ^ " << c.e;
        EXPECT_EQ(fast_path::Bits(f), fast_path::Bits(GainPowCareful(c.b, c.e))) << c.b << " ^ " << c.e;
    }
}

// ---- widener ----

TEST(FastPaths, WidenerInDoubleLanesMatchesChannelByChannelSections) {
    std::mt19937 rng(61);
    for (uint32_t rate : fast_path::RATES) {
        for (uint32_t capacity : {4096u, 97u}) {
            StereoWidener fast;
            straightforward::Widener reference;
            ASSERT_TRUE(fast.EnsureCapacity(capacity));
            fast.SetSampleRate(rate);
            reference.SetSampleRate(rate);
            auto set = [&](std::mt19937& g) {
                if (g() % 2) {
                    const float hz = LogUniform(g, 1.0f, 150000.0f);
                    fast.SetCutoff(hz);
                    reference.SetCutoff(hz);
                } else {
                    fast.width = reference.width = Uniform(g, -3.0f, 3.0f);
                }
            };
            set(rng);
            CompareStereo(rate == 48000 && capacity == 4096 ? fast_path::EveryBlockLength()
                                                            : fast_path::SomeBlockLengths(rng, 40),
                          rng, [&](float* l, float* r, uint32_t n) { fast.Process(l, r, n); },
                          [&](float* l, float* r, uint32_t n) { reference.Process(l, r, n); }, set);
        }
    }
}

// ---- imaging stage and the gains around the chain ----

TEST(FastPaths, ImagingAndGainsInOnePassMatchSeparatePasses) {
    std::mt19937 rng(81);
    for (uint32_t rate : fast_path::RATES) {
        TestEngine fast;
        straightforward::ImagingChain reference;
        fast.SetStereoFormat(rate);
        fast.PrepareStreaming();
        reference.widener.SetSampleRate(rate);
        ParamSet start;
        fast.GetParams(&start);
        std::copy(start.values, start.values + FLOAT_PARAM_COUNT, reference.values);
        std::copy(start.switches, start.switches + SWITCH_PARAM_COUNT, reference.switches);
        auto value = [&](uint32_t k, float v) {
            fast.SetFloat(static_cast<int32_t>(k), v, false);
            reference.values[k] = v;
        };
        auto set = [&](std::mt19937& g) {
            for (int32_t k = 0; k < 7; ++k) {
                fast.SetOrder(k, static_cast<ComponentId>(-1), false);
            }
            // Now and then no stage at all: only the gains and the copy.
            reference.imaging = g() % 5 != 0;
            if (reference.imaging) {
                fast.SetOrder(static_cast<int32_t>(g() % 7), COMPONENT_IMAGING, false);
            }
            for (uint32_t k : {SWITCH_IMAGING_BYPASS, SWITCH_MIX_TO_MONO, SWITCH_SWAP_CHANNELS,
                               SWITCH_INVERT_LEFT, SWITCH_INVERT_RIGHT}) {
                const bool on = g() % (k == SWITCH_IMAGING_BYPASS ? 6 : 2) == 0;
                fast.SetSwitch(k, on, false);
                reference.switches[k] = on;
            }
            // 0 dB is a gain of exactly 1, which the chain applies without multiplying.
            value(PARAM_INPUT_GAIN, g() % 3 == 0 ? 0.0f : Uniform(g, -40.0f, 40.0f));
            value(PARAM_OUTPUT_GAIN, g() % 3 == 0 ? 0.0f : Uniform(g, -40.0f, 40.0f));
            // Pan 0 gives both channels a gain of exactly 1, applied without multiplying;
            // at 4e-8 only 1 + pan rounds to 1, so one channel's gain still applies.
            const uint32_t panPick = g() % 4;
            value(PARAM_PAN, panPick == 0 ? 0.0f : panPick == 1 ? 4e-8f : Uniform(g, -3.0f, 3.0f));
            const float width = Uniform(g, -3.0f, 3.0f);
            value(PARAM_WIDENING_AMOUNT, width);
            reference.widener.width = width;
            const float hz = LogUniform(g, 1.0f, 150000.0f);
            value(PARAM_WIDENING_CUTOFF, hz);
            reference.widener.SetCutoff(hz);
        };
        set(rng);
        std::vector<float> fastInput[2], outLeft, outRight;
        PeakLevels peaks;
        CompareStereo(
            rate == 22050 ? fast_path::EveryBlockLength() : fast_path::SomeBlockLengths(rng, 60), rng,
            [&](float* l, float* r, uint32_t n) {
                outLeft.assign(n, 5.0f);
                outRight.assign(n, 5.0f);
                ASSERT_EQ(fast.Process(n, l, r, outLeft.data(), outRight.data()), n);
                fastInput[0].assign(l, l + n);
                fastInput[1].assign(r, r + n);
                std::copy(outLeft.begin(), outLeft.end(), l);
                std::copy(outRight.begin(), outRight.end(), r);
                fast.TakePeaks(&peaks);
            },
            [&](float* l, float* r, uint32_t n) {
                outLeft.assign(n, 5.0f);
                outRight.assign(n, 5.0f);
                reference.Process(n, l, r, outLeft.data(), outRight.data());
                // The input pair holds the stage's result in place.
                ASSERT_TRUE(SameBits(fastInput[0].data(), l, n)) << "input left, " << n;
                ASSERT_TRUE(SameBits(fastInput[1].data(), r, n)) << "input right, " << n;
                std::copy(outLeft.begin(), outLeft.end(), l);
                std::copy(outRight.begin(), outRight.end(), r);
                const float taken[4] = {peaks.inputLeft, peaks.inputRight, peaks.outputLeft,
                                        peaks.outputRight};
                ASSERT_TRUE(SameBits(taken, reference.peaks, 4)) << "peaks, " << n;
                std::fill(reference.peaks, reference.peaks + 4, 0.0f);
                ASSERT_EQ(fast.ImagingCounter(), reference.counter);
            },
            set);
    }
}

// ---- crossover ----

TEST(FastPaths, CrossoverInDoubleLanesMatchesChannelByChannelBands) {
    std::mt19937 rng(71);
    for (uint32_t rate : fast_path::RATES) {
        Crossover fast;
        straightforward::Crossover reference;
        fast.SetSampleRate(rate);
        reference.SetSampleRate(rate);
        bool lowUnity = false, highUnity = false;
        float fastPeaks[2] = {0, 0}, referencePeaks[2] = {0, 0};
        auto set = [&](std::mt19937& g) {
            // Cutoffs within and beyond the rate's range, so all three modes run.
            const float hz = g() % 3 == 0 ? LogUniform(g, 1.0f, 200000.0f) : LogUniform(g, 20.0f, 20000.0f);
            const float db = Uniform(g, -20.0f, 20.0f);
            switch (g() % 6) {
            case 0: fast.SetLowCutoff(hz); reference.SetLowCutoff(hz); break;
            case 1: fast.SetHighCutoff(hz); reference.SetHighCutoff(hz); break;
            case 2: fast.SetLowGain(db); reference.SetLowGain(db); break;
            case 3: fast.SetHighGain(db); reference.SetHighGain(db); break;
            case 4: lowUnity = g() % 2; highUnity = g() % 2; break;
            default: {
                // The reader takes the peaks now and then; a stored NaN is a start too.
                const float start = g() % 4 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.0f;
                fastPeaks[0] = fastPeaks[1] = referencePeaks[0] = referencePeaks[1] = start;
                break;
            }
            }
        };
        set(rng);
        std::vector<float> f[6], r[6];
        CompareStereo(
            rate == 96000 ? fast_path::EveryBlockLength() : fast_path::SomeBlockLengths(rng, 80), rng,
            [&](float* l, float* rr, uint32_t n) {
                for (auto& v : f) {
                    v.assign(n, 5.0f);
                }
                fast.Process(l, rr, f[0].data(), f[1].data(), f[2].data(), f[3].data(), f[4].data(),
                             f[5].data(), fastPeaks, n, lowUnity, highUnity);
            },
            [&](float* l, float* rr, uint32_t n) {
                for (auto& v : r) {
                    v.assign(n, 5.0f);
                }
                reference.Process(l, rr, r[0].data(), r[1].data(), r[2].data(), r[3].data(),
                                  r[4].data(), r[5].data(), referencePeaks, n, lowUnity, highUnity);
                for (int k = 0; k < 6; ++k) {
                    ASSERT_TRUE(SameBits(f[k].data(), r[k].data(), n)) << "band output " << k << ", " << n;
                }
                ASSERT_TRUE(SameBits(fastPeaks, referencePeaks, 2));
            },
            set);
    }
}

// After a burst, a repeating input (silence, a tiny or a plain period-2 or period-4
// pattern, per channel) leaves the filters circling through the same memory; the
// stretches where the fast form copies groups instead of working them out must give
// the reference's bits, however the blocks cut the cycles, and the first frame that
// leaves the pattern (in one channel, then the other, mid-block) must pick the cycle up
// where it stands.
TEST(FastPaths, CrossoverThroughFilterCyclesUnderRepeatingInputMatchesReference) {
    struct Case {
        uint32_t rate;
        float left[4], right[4];  // the pattern, repeated
        uint32_t frames;          // of pattern: well past the filters' settling into a cycle
        bool gains;
    };
    const Case cases[] = {
        {8000, {0, 0, 0, 0}, {0, 0, 0, 0}, 24000, false},
        {8000, {-0.0f, -0.0f, -0.0f, -0.0f}, {0, 0, 0, 0}, 24000, true},
        {8000, {-2e-43f, 1e-43f, -2e-43f, 1e-43f}, {3e-44f, 0, 3e-44f, 0}, 24000, false},
        {44100, {0, 0, 0, 0}, {0, 0, 0, 0}, 90000, false},
        {44100, {-2e-43f, 1e-43f, -2e-43f, 1e-43f}, {3e-44f, 0, 3e-44f, 0}, 90000, true},
        {44100, {0.25f, 0.25f, 0.25f, 0.25f}, {-0.5f, 0.5f, -0.5f, 0.5f}, 90000, false},
        {48000, {1e-40f, 2e-40f, 3e-40f, 4e-40f}, {0.125f, -1.0f, 0.0f, 1.0f}, 90000, false},
    };
    std::mt19937 rng(72);
    for (const Case& t : cases) {
        Crossover fast;
        straightforward::Crossover reference;
        fast.SetSampleRate(t.rate);
        reference.SetSampleRate(t.rate);
        if (t.gains) {
            fast.SetLowGain(-3.0f);
            reference.SetLowGain(-3.0f);
            fast.SetHighGain(4.5f);
            reference.SetHighGain(4.5f);
        }
        float fastPeaks[2] = {0, 0}, referencePeaks[2] = {0, 0};
        uint32_t frame = 0;  // since the pattern began
        // A block of n frames: noise, then the pattern from frame `from[c]` of the block on
        // until frame `to[c]`, then noise again, per channel.
        auto block = [&](uint32_t n, const uint32_t from[2], const uint32_t to[2]) {
            std::vector<float> in[2] = {std::vector<float>(n), std::vector<float>(n)};
            for (int c = 0; c < 2; ++c) {
                const float* pattern = c == 0 ? t.left : t.right;
                for (uint32_t i = 0; i < n; ++i) {
                    in[c][i] = i >= from[c] && i < to[c] ? pattern[(frame + i) % 4] : Uniform(rng, -1.0f, 1.0f);
                }
            }
            frame += n;
            std::vector<float> f[6], r[6];
            for (int k = 0; k < 6; ++k) {
                f[k].assign(n, 5.0f);
                r[k].assign(n, 5.0f);
            }
            fast.Process(in[0].data(), in[1].data(), f[0].data(), f[1].data(), f[2].data(),
                         f[3].data(), f[4].data(), f[5].data(), fastPeaks, n, !t.gains, false);
            reference.Process(in[0].data(), in[1].data(), r[0].data(), r[1].data(), r[2].data(),
                              r[3].data(), r[4].data(), r[5].data(), referencePeaks, n, !t.gains,
                              false);
            for (int k = 0; k < 6; ++k) {
                if (!SameBits(f[k].data(), r[k].data(), n)) {
                    return ::testing::AssertionFailure() << "band output " << k << ", block of " << n
                                                         << " at pattern frame " << frame - n;
                }
            }
            if (!SameBits(fastPeaks, referencePeaks, 2)) {
                return ::testing::AssertionFailure() << "peaks, at pattern frame " << frame - n;
            }
            return ::testing::AssertionSuccess();
        };
        const uint32_t none[2] = {0, 0}, all[2] = {1u << 30, 1u << 30};  // from 0, to the end
        ASSERT_TRUE(block(t.rate / 4, all, all));  // the burst
        frame = 0;
        // The pattern in blocks of every kind of length, long ones among them.
        while (frame < t.frames) {
            const uint32_t n = rng() % 3 == 0 ? 4096 : 1 + rng() % 1200;
            ASSERT_TRUE(block(n, none, all)) << t.rate;
        }
        // The left channel leaves the pattern mid-block, the right a block later, then
        // both go back to it, and leave again in one frame.
        const uint32_t never = 1u << 30;
        const uint32_t leftFrom[2] = {0, 0}, leftTo[2] = {1 + static_cast<uint32_t>(rng() % 1000), never};
        ASSERT_TRUE(block(1152, leftFrom, leftTo)) << t.rate;
        const uint32_t rightFrom[2] = {never, 0}, rightTo[2] = {never, 3 + static_cast<uint32_t>(rng() % 1000)};
        ASSERT_TRUE(block(1152, rightFrom, all)) << t.rate;
        ASSERT_TRUE(block(1152, rightFrom, rightTo)) << t.rate;
        for (int b = 0; b < 40; ++b) {
            ASSERT_TRUE(block(1152, none, all)) << t.rate;
        }
        // The same with the channels' parts swapped: the right leaves first.
        const uint32_t rightFirstTo[2] = {never, 1 + static_cast<uint32_t>(rng() % 1000)};
        ASSERT_TRUE(block(1152, none, rightFirstTo)) << t.rate;
        const uint32_t leftAloneFrom[2] = {0, never}, leftAloneTo[2] = {3 + static_cast<uint32_t>(rng() % 1000), never};
        ASSERT_TRUE(block(1152, leftAloneFrom, all)) << t.rate;
        ASSERT_TRUE(block(1152, leftAloneFrom, leftAloneTo)) << t.rate;
        for (int b = 0; b < 40; ++b) {
            ASSERT_TRUE(block(1152, none, all)) << t.rate;
        }
        const uint32_t one[2] = {0, 0}, oneTo[2] = {577, 577};
        ASSERT_TRUE(block(1152, one, oneTo)) << t.rate;
        ASSERT_TRUE(block(1152, none, all)) << t.rate;
    }
}

// ---- multiband stage ----

// The stage alone in an engine (bass compressor bypassed, unit input and output gains)
// against the reference crossover, the sign-branch saturator and the plain sum.
TEST(FastPaths, MultibandStageMatchesReferenceBandsAndSum) {
    std::mt19937 rng(81);
    for (uint32_t rate : {8000u, 44100u, 192000u}) {
        TestEngine fast;
        fast.SetStereoFormat(rate);
        ASSERT_EQ(0, fast.PrepareStreaming());
        for (int32_t k = 0; k < 7; ++k) {
            fast.SetOrder(k, k == 0 ? COMPONENT_MULTIBAND : static_cast<ComponentId>(9), false);
        }
        fast.SetFloat(PARAM_INPUT_GAIN, 0.0f, false);
        fast.SetFloat(PARAM_OUTPUT_GAIN, 0.0f, false);
        fast.SetSwitch(SWITCH_BASS_COMPRESSOR_BYPASS, true, false);
        straightforward::Crossover crossover;
        crossover.SetSampleRate(rate);
        bool saturate = true;
        float drive = 1.0f, wet = 1.0f, dry = 0.0f;
        auto set = [&](std::mt19937& g) {
            const float low = LogUniform(g, 20.0f, 800.0f), high = LogUniform(g, 1000.0f, 20000.0f);
            const float db = g() % 4 == 0 ? 0.0f : Uniform(g, 0.0f, 15.0f);
            const float percent = Uniform(g, 0.0f, 100.0f);
            saturate = g() % 3 != 0;
            fast.SetFloat(PARAM_BASS_CUTOFF, low, false);
            fast.SetFloat(PARAM_SATURATION_CUTOFF, high, false);
            fast.SetFloat(PARAM_SATURATION_AMOUNT, db, false);
            fast.SetFloat(PARAM_SATURATION_WET, percent, false);
            fast.SetSwitch(SWITCH_SATURATOR_BYPASS, !saturate, false);
            crossover.SetLowCutoff(low);
            crossover.SetHighCutoff(high);
            drive = static_cast<float>(std::pow(10.0, db * 0.05));
            wet = static_cast<float>(percent * 0.01);
            dry = 1.0f - wet;
        };
        set(rng);
        std::vector<float> outL, outR, band[6];
        CompareStereo(
            rate == 44100 ? fast_path::EveryBlockLength() : fast_path::SomeBlockLengths(rng, 40), rng,
            [&](float* l, float* r, uint32_t n) {
                // One spare element each, so that an empty block still passes real arrays.
                outL.assign(n + 1, 3.0f);
                outR.assign(n + 1, 3.0f);
                float spare[2] = {0, 0};
                ASSERT_EQ(n, fast.Process(n, n ? l : spare, n ? r : spare + 1, outL.data(), outR.data()));
                std::copy(outL.begin(), outL.begin() + n, l);
                std::copy(outR.begin(), outR.begin() + n, r);
            },
            [&](float* l, float* r, uint32_t n) {
                for (auto& v : band) {
                    v.assign(n, 3.0f);
                }
                float peaks[2] = {0, 0};
                crossover.Process(l, r, band[0].data(), band[1].data(), band[2].data(), band[3].data(),
                                  band[4].data(), band[5].data(), peaks, n, true, !saturate);
                if (saturate) {
                    straightforward::Saturate(band[4].data(), n, drive, wet, dry);
                    straightforward::Saturate(band[5].data(), n, drive, wet, dry);
                }
                straightforward::MultibandSum(band[0].data(), band[1].data(), band[2].data(),
                                              band[3].data(), band[4].data(), band[5].data(), l, r, n);
            },
            set);
    }
}

// ---- analysis taps ----

// The taps called directly, as the chain calls them on its current pair.
class TapEngine : public TestEngine {
public:
    using Engine::FeedScope;
    using Engine::FeedSpectrum;
};

// Signals for the FFT beyond the block kinds: zeros of both signs (the butterflies keep
// the sign of a zero), one impulse, one special value in noise (so infinity and NaN
// spread through part of the output only), values near the float range's ends.
std::vector<std::vector<float>> FftSignals(size_t n, std::mt19937& rng) {
    std::vector<std::vector<float>> signals;
    for (Kind kind : KINDS) {
        signals.push_back(Signal(kind, n, rng));
    }
    signals.push_back(std::vector<float>(n, -0.0f));
    std::vector<float> x(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        x[i] = rng() % 2 ? 0.0f : -0.0f;
    }
    signals.push_back(x);
    x.assign(n, 0.0f);
    x[rng() % n] = Uniform(rng, -1.0f, 1.0f);
    signals.push_back(x);
    const float specials[] = {std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    for (float special : specials) {
        x = Signal(Kind::Noise, n, rng);
        x[rng() % n] = special;
        signals.push_back(x);
    }
    x = Signal(Kind::Noise, n, rng);
    for (float& v : x) {
        v *= 3e38f;  // sums overflow to infinity within the first passes
    }
    signals.push_back(x);
    x = Signal(Kind::Noise, n, rng);
    for (float& v : x) {
        v *= 1e-38f;  // subnormal products and sums
    }
    signals.push_back(x);
    return signals;
}

TEST(FastPaths, KitRealFftMatchesOneButterflyAtATime) {
    std::mt19937 rng(81);
    for (int32_t order = 1; order <= 16; ++order) {
        const size_t n = size_t(1) << order;
        const std::vector<std::vector<float>> signals = FftSignals(n, rng);
        for (size_t s = 0; s < signals.size(); ++s) {
            std::vector<float> fast = signals[s], reference = signals[s];
            nspsRealFftl(fast.data(), order, NSP_Forw | NSP_OutRCPack);
            straightforward::RealFft(reference.data(), order);
            ASSERT_TRUE(SameBits(fast.data(), reference.data(), n)) << "order " << order << ", signal " << s;
        }
    }
}

TEST(FastPaths, KitHammingWindowMatchesWeightsWorkedOutInPlace) {
    std::mt19937 rng(82);
    for (int32_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 1000, 4095, 4096, 4097}) {
        for (const std::vector<float>& x : FftSignals(static_cast<size_t>(n), rng)) {
            std::vector<float> fast = x, reference = x;
            nspsWinHamming(fast.data(), n);
            straightforward::Hamming(reference.data(), n);
            ASSERT_TRUE(SameBits(fast.data(), reference.data(), static_cast<size_t>(n))) << n;
        }
    }
}

TEST(FastPaths, ScopeTapMatchesFrameByFrame) {
    std::mt19937 rng(83);
    TapEngine e;
    straightforward::ScopeTap reference;
    int32_t* ring;
    int32_t* image;
    e.GetScope(&ring, &image);
    const ParamSet p = {};
    size_t block = 0;
    for (uint32_t n : fast_path::EveryBlockLength()) {
        const Kind kind = KINDS[block % 7];
        std::vector<float> l = Signal(kind, n, rng), r = Signal(kind, n, rng);
        // Now and then beyond full scale, in one channel or both, so either clips alone.
        const uint32_t louder = rng() % 4;
        const float gain = Uniform(rng, 1.0f, 3.0f);
        for (uint32_t i = 0; i < n; ++i) {
            l[i] *= louder & 1 ? gain : 1.0f;
            r[i] *= louder & 2 ? gain : 1.0f;
        }
        // Now and then one NaN or infinity among samples that need no clip, in either
        // channel, so it is the only sample of its four frames that does.
        if (n > 0 && block % 5 == 2) {
            const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity()};
            for (uint32_t i = 0; i < n; ++i) {
                l[i] = Uniform(rng, -1.0f, 1.0f);
                r[i] = Uniform(rng, -1.0f, 1.0f);
            }
            (rng() % 2 ? l : r)[rng() % n] = specials[rng() % 3];
        }
        if (block % 16 == 0) {
            // A fresh image, so a pixel given the wrong colour shows before others cover it.
            std::fill(image, image + SCOPE_SIZE * SCOPE_SIZE, 0);
            std::fill(reference.image.begin(), reference.image.end(), 0);
        }
        // Every other block the tap also measures the pair, as the output gain would.
        float peaks[2] = {-1.0f, -1.0f};
        if (block % 2) {
            e.FeedScope(n, l.data(), r.data(), p, peaks);
        } else {
            e.FeedScope(n, l.data(), r.data(), p);
        }
        const float expected[2] = {straightforward::Peak(l.data(), n), straightforward::Peak(r.data(), n)};
        reference.Feed(n, l.data(), r.data());
        ASSERT_EQ(std::memcmp(ring, reference.ring, sizeof(reference.ring)), 0) << "block " << block << " of " << n;
        ASSERT_EQ(std::memcmp(image, reference.image.data(), reference.image.size() * sizeof(int32_t)), 0)
            << "block " << block << " of " << n;
        if (block % 2) {
            ASSERT_TRUE(SameBits(peaks, expected, 2)) << "block " << block << " of " << n;
        }
        ++block;
    }
}

// The output meters over whole chains in random orders, with the output gain at 0 dB
// mostly (where a scope tap after the last stage that changes the pair may take the
// measurement) and in place now and then: the largest |x| of each output channel. The
// taps only read, so the output is the same chain's with every tap left out.
TEST(FastPaths, OutputPeaksOfAnyOrderMatchTheOutput) {
    std::mt19937 rng(86);
    TestEngine e, untapped;
    for (TestEngine* engine : {&e, &untapped}) {
        engine->SetStereoFormat(44100);
        ASSERT_EQ(0, engine->PrepareStreaming());
    }
    bool inPlace = false;
    auto set = [&](std::mt19937& g) {
        for (int32_t k = 0; k < 7; ++k) {
            // Scope taps more often than the rest, so that they often come last.
            const uint32_t pick = g() % 10;
            const auto id = static_cast<ComponentId>(pick < 7 ? pick : pick < 9 ? COMPONENT_SCOPE : 9);
            const bool tap = id == COMPONENT_SCOPE || id == COMPONENT_SPECTRUM;
            e.SetOrder(k, id, false);
            untapped.SetOrder(k, tap ? static_cast<ComponentId>(9) : id, false);
        }
        for (uint32_t k : {SWITCH_EQ_BYPASS, SWITCH_LIMITER_BYPASS, SWITCH_REVERB_BYPASS, SWITCH_IMAGING_BYPASS}) {
            const bool on = g() % 2 == 0;
            e.SetSwitch(k, on, false);
            untapped.SetSwitch(k, on, false);
        }
        const float in = g() % 2 ? 0.0f : Uniform(g, -20.0f, 20.0f);
        const float out = g() % 4 ? 0.0f : Uniform(g, -20.0f, 20.0f);
        for (TestEngine* engine : {&e, &untapped}) {
            engine->SetFloat(PARAM_INPUT_GAIN, in, false);
            engine->SetFloat(PARAM_OUTPUT_GAIN, out, false);
        }
        inPlace = g() % 3 == 0;
    };
    set(rng);
    size_t block = 0;
    for (uint32_t n : fast_path::SomeBlockLengths(rng, 300)) {
        const Kind kind = block % 40 == 39 ? Kind::Special : KINDS[block % 7];
        std::vector<float> l = Signal(kind, n + 1, rng), r = Signal(kind, n + 1, rng);
        std::vector<float> ul = l, ur = r;
        std::vector<float> outL(n + 1, 3.0f), outR(n + 1, 3.0f), uOutL = outL, uOutR = outR;
        float* toL = inPlace ? l.data() : outL.data();
        float* toR = inPlace ? r.data() : outR.data();
        float* uToL = inPlace ? ul.data() : uOutL.data();
        float* uToR = inPlace ? ur.data() : uOutR.data();
        ASSERT_EQ(n, e.Process(n, l.data(), r.data(), toL, toR));
        ASSERT_EQ(n, untapped.Process(n, ul.data(), ur.data(), uToL, uToR));
        ASSERT_TRUE(SameBits(toL, uToL, n)) << "left, block " << block << " of " << n;
        ASSERT_TRUE(SameBits(toR, uToR, n)) << "right, block " << block << " of " << n;
        PeakLevels peaks;
        e.TakePeaks(&peaks);
        const float taken[2] = {peaks.outputLeft, peaks.outputRight};
        const float expected[2] = {straightforward::Peak(toL, n), straightforward::Peak(toR, n)};
        ASSERT_TRUE(SameBits(taken, expected, 2)) << "block " << block << " of " << n;
        if (block % 16 == 15) {
            // A NaN in the reverb's memory stays there.
            e.ResetReverb();
            untapped.ResetReverb();
        }
        if (rng() % 4 == 0) {
            set(rng);
        }
        ++block;
    }
}

// A scope tap right before each stage that changes the level, the stage set to change
// it, and the tap the last before the output gain at 0 dB, on a result in the output
// pair (in place, or after a reverb): the meters must measure the stage's output, not
// what the tap saw.
TEST(FastPaths, OutputPeaksFollowAStageAfterTheLastScopeTap) {
    const ComponentId stages[] = {COMPONENT_EQ, COMPONENT_MULTIBAND, COMPONENT_LIMITER,
                                  COMPONENT_REVERB, COMPONENT_IMAGING};
    const auto none = static_cast<ComponentId>(9);
    std::mt19937 rng(87);
    for (const ComponentId stage : stages) {
        for (const bool inPlace : {true, false}) {
            TestEngine e;
            e.SetStereoFormat(44100);
            ASSERT_EQ(0, e.PrepareStreaming());
            e.SetFloat(PARAM_EQ_GAIN_0 + 1, 15.0f, false);
            e.SetFloat(PARAM_LIMITER_THRESHOLD, -30.0f, false);
            e.SetFloat(PARAM_REVERB_DRY, 0.3f, false);
            e.SetFloat(PARAM_PAN, 0.8f, false);
            const ComponentId order[] = {inPlace ? none : COMPONENT_REVERB, COMPONENT_SCOPE, stage,
                                         COMPONENT_SPECTRUM, none, none, none};
            for (int32_t k = 0; k < 7; ++k) {
                e.SetOrder(k, order[k], false);
            }
            for (int block = 0; block < 4; ++block) {
                const uint32_t n = 1152;
                std::vector<float> l = Signal(Kind::FullScale, n, rng), r = Signal(Kind::Noise, n, rng);
                std::vector<float> outL(n, 3.0f), outR(n, 3.0f);
                float* toL = inPlace ? l.data() : outL.data();
                float* toR = inPlace ? r.data() : outR.data();
                ASSERT_EQ(n, e.Process(n, l.data(), r.data(), toL, toR));
                PeakLevels peaks;
                e.TakePeaks(&peaks);
                const float taken[2] = {peaks.outputLeft, peaks.outputRight};
                const float expected[2] = {straightforward::Peak(toL, n), straightforward::Peak(toR, n)};
                ASSERT_TRUE(SameBits(taken, expected, 2)) << "stage " << stage << (inPlace ? ", in place" : "");
            }
        }
    }
}

TEST(FastPaths, SpectrumTapMatchesSampleBySample) {
    std::mt19937 rng(84);
    TapEngine e;
    straightforward::SpectrumTap reference;
    const ParamSet p = {};
    float fast[SPECTRUM_BINS], expected[SPECTRUM_BINS];
    size_t block = 0;
    int frames = 0;
    for (uint32_t n : fast_path::SomeBlockLengths(rng, 700)) {
        // Special values in a few blocks only: a NaN holds no peak, an infinity holds
        // until the next take.
        const Kind kind = block % 50 == 49 ? Kind::Special : KINDS[block % 7 == 5 ? 6 : block % 7];
        const std::vector<float> l = Signal(kind, n, rng), r = Signal(kind, n, rng);
        e.FeedSpectrum(n, l.data(), r.data(), p);
        reference.Feed(n, l.data(), r.data());
        if (rng() % 3 == 0) {
            const bool took = e.TakeSpectrum(fast);
            ASSERT_EQ(took, reference.Take(expected)) << "block " << block;
            if (took) {
                ASSERT_TRUE(SameBits(fast, expected, SPECTRUM_BINS)) << "block " << block;
                ++frames;
            }
        }
        ++block;
    }
    EXPECT_GT(frames, 50);
}

// Samples near the offset's size, taken every frame: here the rounding of the mix to
// float before the window's multiply reaches the peaks. Short blocks of every length
// mod 4, so the tails of the mix loop take their share of the frame.
TEST(FastPaths, SpectrumTapMatchesOnSamplesNearTheOffset) {
    std::mt19937 rng(85);
    TapEngine e;
    straightforward::SpectrumTap reference;
    const ParamSet p = {};
    float fast[SPECTRUM_BINS], expected[SPECTRUM_BINS];
    for (int frame = 0; frame < 6; ++frame) {
        uint32_t filled = 0;
        while (filled < SPECTRUM_FRAME) {
            const uint32_t n = std::min<uint32_t>(1 + rng() % 11, SPECTRUM_FRAME - filled);
            std::vector<float> l(n), r(n);
            for (uint32_t i = 0; i < n; ++i) {
                l[i] = LogUniform(rng, 1e-12f, 1e-8f) * (rng() % 2 ? 1.0f : -1.0f);
                r[i] = rng() % 4 ? Uniform(rng, -1e-9f, 1e-9f) : -l[i];
            }
            e.FeedSpectrum(n, l.data(), r.data(), p);
            reference.Feed(n, l.data(), r.data());
            filled += n;
        }
        ASSERT_EQ(e.TakeSpectrum(fast), reference.Take(expected));
        ASSERT_TRUE(SameBits(fast, expected, SPECTRUM_BINS)) << "frame " << frame;
    }
}

}  // namespace
