#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "engine/dynamics_processor.h"
#include "tests/support/test_engine.h"
#include "tests/support/dsp_reference.h"

namespace {

std::vector<float> Noise(size_t n, unsigned seed) { return dsp_reference::Noise(n, seed, 0.9f); }

// The limiter as the engine sets it up with the default parameters.
void ConfigureDefaultLimiter(DynamicsProcessor& d) {
    d.SetLookahead(200);
    d.SetThreshold(-1.8f);
    d.SetRatio(20.0f);
    d.SetOutputGain(-2.8f - -1.8f);
    d.SetRelease(500.0f);
}

uint32_t CountSum(const LevelHistogram& h) {
    uint32_t sum = 0;
    for (uint32_t c : h.counts) {
        sum += c;
    }
    return sum;
}

// The bin by its definition, by a linear scan of 10^(-i/20) computed here.
uint32_t BinByDefinition(float level) {
    for (uint32_t k = 0; k < 127; ++k) {
        if (level > static_cast<float>(std::pow(10.0, -(k + 1.0) / 20.0))) {
            return k;
        }
    }
    return 127;
}

TEST(DynamicsProcessor, RatioOneIsADelayTimesTheOutputGain) {
    struct Case {
        int32_t lookahead;  // as asked
        int32_t delay;      // samples of delay that results
        float gainDb;
    };
    // Look-aheads outside 1..499 are clamped; a ring of one sample is no delay.
    const Case cases[] = {{50, 49, 0.0f}, {200, 199, -1.0f}, {1, 0, 6.0f},  {0, 0, 3.0f},
                          {-7, 0, 0.0f},  {499, 498, 2.5f},  {500, 498, -4.0f}, {100000, 498, 0.0f}};
    for (const Case& c : cases) {
        DynamicsProcessor d;
        d.SetLookahead(c.lookahead);
        d.SetOutputGain(c.gainDb);
        d.SetThreshold(-40.0f);  // far below the signal: only the ratio keeps the gain at 1
        d.SetRatio(1.0f);
        const std::vector<float> a = Noise(1500, 1), b = Noise(1500, 2);
        std::vector<float> oa = a, ob = b;
        // Blocks of odd lengths, so the delay ring wraps inside and across blocks.
        for (size_t at = 0; at < oa.size();) {
            const size_t len = std::min<size_t>(97, oa.size() - at);
            d.Process(oa.data() + at, ob.data() + at, static_cast<uint32_t>(len), false);
            at += len;
        }
        const float g = d.OutputGain();
        ASSERT_NEAR(g, std::pow(10.0, c.gainDb / 20.0), 1e-6);
        ASSERT_EQ(d.Lookahead(), c.delay + 1);
        for (size_t i = 0; i < oa.size(); ++i) {
            const float ea = i >= static_cast<size_t>(c.delay) ? g * a[i - c.delay] : 0.0f;
            const float eb = i >= static_cast<size_t>(c.delay) ? g * b[i - c.delay] : 0.0f;
            ASSERT_EQ(oa[i], ea) << "lookahead " << c.lookahead << " sample " << i;
            ASSERT_EQ(ob[i], eb) << "lookahead " << c.lookahead << " sample " << i;
        }
    }
}

TEST(DynamicsProcessor, ShrinkingTheLookaheadKeepsIndexesInside) {
    DynamicsProcessor d;
    d.SetLookahead(400);
    std::vector<float> a = Noise(350, 3), b = Noise(350, 4);
    d.Process(a.data(), b.data(), 350, false);  // write position now 350
    d.SetLookahead(100);
    d.SetRatio(1.0f);
    // From here on a plain 99-sample delay (ASan checks every index).
    std::vector<float> x = Noise(300, 5), y = x, z = x;
    d.Process(y.data(), z.data(), 300, false);
    for (size_t i = 99; i < 300; ++i) {
        ASSERT_EQ(y[i], x[i - 99]) << i;
    }
}

TEST(DynamicsProcessor, ConstantFullScaleSettlesAtMarginPlusThresholdOverRatio) {
    // Default limiter: -2.8 + (0 - -1.8) / 20 = -2.71 dB for a constant 1.0.
    DynamicsProcessor d;
    ConfigureDefaultLimiter(d);
    std::vector<float> a(44100, 1.0f), b(44100, 1.0f);
    d.Process(a.data(), b.data(), 44100, false);
    // The envelope of a constant dips by one decay step between equal samples (its
    // attack takes only a strictly larger level), so the gain rides about 0.013 dB
    // above the closed form.
    const double expectedDb = -2.8 + (0.0 - -1.8) / 20.0;
    EXPECT_NEAR(20.0 * std::log10(a.back()), expectedDb, 0.02);
    EXPECT_EQ(a.back(), b.back());

    // The same through the engine with only the limiter in the chain.
    TestEngine e;
    for (int32_t k = 0; k < 7; ++k) {
        e.SetOrder(k, static_cast<ComponentId>(k == 0 ? COMPONENT_LIMITER : 9), false);
    }
    std::vector<float> il(4410, 1.0f), ir(4410, 1.0f), ol(4410), orr(4410);
    for (int block = 0; block < 10; ++block) {
        std::fill(il.begin(), il.end(), 1.0f);
        std::fill(ir.begin(), ir.end(), 1.0f);
        e.Process(4410, il.data(), ir.data(), ol.data(), orr.data());
    }
    EXPECT_NEAR(20.0 * std::log10(ol.back()), expectedDb, 0.02);
}

TEST(DynamicsProcessor, TimeConstantsReachPointZeroThreeAfterTheirTimes) {
    DynamicsProcessor d;
    struct Case {
        const char* name;
        float coeff;
        double seconds;
        double rate;
    };
    auto check = [](const Case& c) {
        EXPECT_NEAR(std::pow(static_cast<double>(c.coeff), c.rate * c.seconds), 0.03, 2e-4)
            << c.name;
    };
    for (const Case& c : {Case{"attack", d.AttackCoeff(), 0.010, 44100},
                          Case{"release", d.ReleaseCoeff(), 0.100, 44100},
                          Case{"envelope", d.DecayCoeff(), 0.050, 44100}}) {
        check(c);
    }
    d.SetRelease(500.0f);
    d.SetAttack(2.0f);
    check({"release 500 ms", d.ReleaseCoeff(), 0.5, 44100});
    check({"attack 2 ms", d.AttackCoeff(), 0.002, 44100});
    // An unchanged rate recomputes nothing; a new one recomputes all three.
    const float release = d.ReleaseCoeff();
    d.SetSampleRate(44100);
    EXPECT_EQ(d.ReleaseCoeff(), release);
    d.SetSampleRate(96000);
    check({"release at 96 kHz", d.ReleaseCoeff(), 0.5, 96000});
    check({"attack at 96 kHz", d.AttackCoeff(), 0.002, 96000});
    check({"envelope at 96 kHz", d.DecayCoeff(), 0.05, 96000});

    // The envelope itself: an impulse of 1 falls to 0.03 in 50 ms (2205 samples).
    DynamicsProcessor e;
    std::vector<float> a(2206, 0.0f), b(2206, 0.0f);
    a[0] = 1.0f;
    e.Process(a.data(), b.data(), 2206, true);
    EXPECT_NEAR(e.Envelope(), 0.03, 2e-4);
}

TEST(DynamicsProcessor, EngineUnitsKeepTheTimeConstantsOf44100) {
    TestEngine e;
    const float release = e.Limiter().ReleaseCoeff();
    const float decay = e.BassCompressor().DecayCoeff();
    e.SetStereoFormat(96000);
    ASSERT_EQ(e.PrepareStreaming(), 0);
    EXPECT_EQ(e.Limiter().ReleaseCoeff(), release);
    EXPECT_EQ(e.BassCompressor().DecayCoeff(), decay);
    EXPECT_NEAR(std::pow(static_cast<double>(release), 44100 * 0.5), 0.03, 2e-4);
    EXPECT_EQ(e.Limiter().Lookahead(), 200);
    EXPECT_EQ(e.BassCompressor().Lookahead(), 50);
}

TEST(DynamicsProcessor, EngineLimiterBypassStillFillsTheHistogram) {
    // "Tube Limiter Bypass": the signal passes untouched and undelayed, the level
    // histogram that the limiter page draws keeps filling.
    TestEngine e;
    e.SetOrder(0, COMPONENT_LIMITER, false);
    for (int32_t k = 1; k < 7; ++k) {
        e.SetOrder(k, static_cast<ComponentId>(9), false);
    }
    e.SetSwitch(SWITCH_LIMITER_BYPASS, true, false);
    const std::vector<float> in = dsp_reference::Noise(800, 12);
    std::vector<float> l = in, r = in, ol(800), orr(800);
    e.Process(800, l.data(), r.data(), ol.data(), orr.data());
    EXPECT_EQ(std::memcmp(ol.data(), in.data(), 800 * sizeof(float)), 0);
    LevelHistogram* h = nullptr;
    e.GetLimiterHistogram(&h);
    EXPECT_EQ(CountSum(*h), 100u);
    e.ResetLimiterHistogram();
    EXPECT_EQ(CountSum(*h), 0u);
}

TEST(DynamicsProcessor, BinSearchMatchesTheTableAtEveryEdge) {
    const float* table = LevelBinTable();
    for (uint32_t k = 0; k < 128; ++k) {
        ASSERT_EQ(table[k], static_cast<float>(std::pow(10.0, -static_cast<double>(k) / 20.0)));
    }
    std::vector<float> levels = {0.0f, -0.0f, 1e-30f, 1.0f, 1.5f, 1e30f, INFINITY};
    for (uint32_t k = 0; k < 128; ++k) {
        levels.push_back(table[k]);
        levels.push_back(std::nextafter(table[k], 0.0f));
        levels.push_back(std::nextafter(table[k], 2.0f));
    }
    for (float level : levels) {
        ASSERT_EQ(DynamicsProcessor::LevelBin(level), BinByDefinition(level)) << level;
    }
    EXPECT_EQ(DynamicsProcessor::LevelBin(table[127]), 127u);
    EXPECT_EQ(DynamicsProcessor::LevelBin(std::nextafter(1.0f, 2.0f)), 0u);
}

TEST(DynamicsProcessor, HistogramHoldsTheLast8820Entries) {
    // A reference: the envelope by its definition, one entry per 8 samples, binned by a
    // linear scan and kept in a queue of 8820.
    DynamicsProcessor d;
    float envelope = 0.0f;
    std::deque<uint32_t> entries;
    const float decay = d.DecayCoeff();
    uint64_t sample = 0;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    // Bursts of random level with silent gaps, long enough to wrap the ring twice.
    const size_t total = 8820 * 8 * 2 + 1234;
    std::vector<float> a(total), b(total);
    for (size_t i = 0; i < total; ++i) {
        const bool loud = (i / 3000) % 3 != 2;
        a[i] = loud ? dist(rng) * ((i / 700) % 2 ? 0.01f : 1.0f) : 0.0f;
        b[i] = loud ? -dist(rng) * 0.5f : 0.0f;
    }
    for (size_t i = 0; i < total; ++i, ++sample) {
        const float level = std::max(std::fabs(a[i]), std::fabs(b[i]));
        envelope = level > envelope ? level : envelope * decay;
        if (sample % 8 == 0) {
            entries.push_back(BinByDefinition(envelope));
            if (entries.size() > 8820) {
                entries.pop_front();
            }
        }
    }
    std::vector<float> ca = a, cb = b;
    for (size_t at = 0; at < total; at += 1000) {
        const uint32_t len = static_cast<uint32_t>(std::min<size_t>(1000, total - at));
        d.Process(ca.data() + at, cb.data() + at, len, true);
    }
    // Measure-only leaves every sample bit-identical.
    EXPECT_EQ(std::memcmp(ca.data(), a.data(), total * sizeof(float)), 0);
    uint32_t expected[128] = {};
    for (uint32_t bin : entries) {
        ++expected[bin];
    }
    const LevelHistogram& h = *d.GetHistogram();
    for (uint32_t k = 0; k < 128; ++k) {
        ASSERT_EQ(h.counts[k], expected[k]) << "bin " << k;
    }
    EXPECT_EQ(CountSum(h), 8820u);

    d.ResetHistogram();
    EXPECT_EQ(CountSum(h), 0u);
    // After a reset the ring is empty again: no stale entry leaves a count.
    std::vector<float> ones(80, 1.0f), more(80, 1.0f);
    d.Process(ones.data(), more.data(), 80, true);
    EXPECT_EQ(h.counts[0], 10u);
    EXPECT_EQ(CountSum(h), 10u);
}

TEST(DynamicsProcessor, FullScaleFillsBinZeroAndSilenceBin127) {
    DynamicsProcessor d;
    std::vector<float> a(800, 1.0f), b(800, -1.0f);
    d.Process(a.data(), b.data(), 800, false);
    EXPECT_EQ(d.GetHistogram()->counts[0], 100u);
    // 127 dB at 0.6 dB per ms takes about 210 ms; then silence stays in bin 127.
    std::vector<float> z(44100, 0.0f), w(44100, 0.0f);
    d.Process(z.data(), w.data(), 44100, true);
    d.ResetHistogram();
    d.Process(z.data(), w.data(), 800, true);
    EXPECT_EQ(d.GetHistogram()->counts[127], 100u);
}

TEST(DynamicsProcessor, WithoutItsHistogramAUnitGivesTheSameBits) {
    // Loud noise over quiet: the gain falls and recovers, on the exact path and the
    // steady one, in blocks of several lengths; once driven into the soft clip, once
    // only measuring.
    struct Case {
        bool measureOnly;
        float driveDb;
    };
    const Case cases[] = {{false, 0.0f}, {false, 6.0f}, {true, 0.0f}};
    const uint32_t blocks[] = {1, 7, 64, 300, 1152, 4096};
    for (const Case& c : cases) {
        DynamicsProcessor with, without;
        for (DynamicsProcessor* d : {&with, &without}) {
            ConfigureDefaultLimiter(*d);
            d->SetDrive(c.driveDb);
        }
        without.SetKeepsHistogram(false);
        uint32_t seed = 40;
        for (uint32_t n : blocks) {
            for (float amplitude : {1.6f, 0.05f}) {
                std::vector<float> a = Noise(n, seed++), b = Noise(n, seed++);
                for (size_t i = 0; i < n; ++i) {
                    a[i] *= amplitude;
                    b[i] *= amplitude;
                }
                std::vector<float> a2 = a, b2 = b;
                with.Process(a.data(), b.data(), n, c.measureOnly);
                without.Process(a2.data(), b2.data(), n, c.measureOnly);
                ASSERT_EQ(std::memcmp(a.data(), a2.data(), n * sizeof(float)), 0) << n;
                ASSERT_EQ(std::memcmp(b.data(), b2.data(), n * sizeof(float)), 0) << n;
                ASSERT_EQ(with.Envelope(), without.Envelope()) << n;
                ASSERT_EQ(with.Gain(), without.Gain()) << n;
            }
        }
        EXPECT_GT(CountSum(*with.GetHistogram()), 0u);
        EXPECT_EQ(CountSum(*without.GetHistogram()), 0u);
    }
}

TEST(DynamicsProcessor, MeasureOnlyAddsNoDelayAndLeavesTheDelayLines) {
    DynamicsProcessor d;
    d.SetRatio(1.0f);
    const std::vector<float> a = Noise(300, 7);
    std::vector<float> x = a, y = a;
    d.Process(x.data(), y.data(), 300, true);
    EXPECT_EQ(std::memcmp(x.data(), a.data(), 300 * sizeof(float)), 0);
    // The delay lines were not fed: the first 49 processed samples are silence.
    std::vector<float> p = a, q = a;
    d.Process(p.data(), q.data(), 300, false);
    for (size_t i = 0; i < 49; ++i) {
        ASSERT_EQ(p[i], 0.0f) << i;
    }
    EXPECT_EQ(p[49], a[0]);
}

TEST(DynamicsProcessor, GainFallsBeforeAPeakLeavesTheDelay) {
    // A step from quiet to loud: the gain has fallen by the time the step comes out.
    DynamicsProcessor d;
    ConfigureDefaultLimiter(d);
    std::vector<float> a(1000, 0.1f);
    for (size_t i = 500; i < 1000; ++i) {
        a[i] = 1.0f;
    }
    std::vector<float> b = a;
    d.Process(a.data(), b.data(), 1000, false);
    const float g = d.OutputGain();
    EXPECT_EQ(a[499], g * 0.1f);  // the gain is still 1 before the step enters
    // Output 698 is the last quiet sample, already turned down by the step behind it;
    // output 699 carries the step after 200 samples of attack toward the target.
    const double target = std::pow(1.0 / std::pow(10.0, -1.8 / 20.0), 1.0 / 20.0 - 1.0);
    EXPECT_LT(a[698], 0.1f * g * 0.9f);
    EXPECT_LT(a[699], g * 0.9f);
    EXPECT_GT(a[699], g * target);
}

TEST(DynamicsProcessor, SoftClipWhenDriven) {
    // Drive 6 dB, half wet: y = 1 - 1/(1+s) above 0, 1/(1-s) - 1 below.
    DynamicsProcessor d;
    d.SetLookahead(1);
    d.SetRatio(1.0f);
    d.SetDrive(6.0f);
    d.SetMix(50.0f);
    const std::vector<float> in = {0.0f, 0.25f, -0.25f, 0.9f, -0.9f, 1.0f, -1.0f, 0.01f};
    std::vector<float> a = in, b = in;
    d.Process(a.data(), b.data(), static_cast<uint32_t>(in.size()), false);
    const double drive = std::pow(10.0, 6.0 / 20.0);
    for (size_t i = 0; i < in.size(); ++i) {
        const double s = drive * in[i];
        const double y = s > 0 ? 1.0 - 1.0 / (1.0 + s) : 1.0 / (1.0 - s) - 1.0;
        EXPECT_NEAR(a[i], 0.5 * y + 0.5 * s, 1e-6) << in[i];
        EXPECT_EQ(a[i], b[i]);
    }
}

TEST(DynamicsProcessor, GainTableCoversBinsAtOrAboveThreshold) {
    DynamicsProcessor d;
    d.SetThreshold(-10.0f);
    d.SetRatio(4.0f);
    d.BuildGainTable();
    const float* table = LevelBinTable();
    for (uint32_t i = 0; i < 128; ++i) {
        if (table[i] >= d.Threshold()) {
            // (level / threshold)^(1/ratio - 1): -i dB above -10 dB, reduced by 3/4.
            EXPECT_NEAR(d.GainTable()[i], std::pow(10.0, -(10.0 - i) * 0.75 / 20.0), 1e-5) << i;
        } else {
            EXPECT_EQ(d.GainTable()[i], 0.0f) << i;
        }
    }
}

TEST(DynamicsProcessor, ResetStateClearsDelayAndEnvelope) {
    DynamicsProcessor d;
    d.SetRatio(1.0f);
    std::vector<float> a = Noise(100, 9), b = a;
    d.Process(a.data(), b.data(), 100, false);
    EXPECT_GT(d.Envelope(), 0.0f);
    d.ResetState();
    EXPECT_EQ(d.Envelope(), 0.0f);
    std::vector<float> x = Noise(100, 10), y = x;
    const std::vector<float> in = x;
    d.Process(x.data(), y.data(), 100, false);
    for (size_t i = 0; i < 49; ++i) {
        ASSERT_EQ(x[i], 0.0f) << i;
    }
    EXPECT_EQ(x[49], in[0]);
}

TEST(DynamicsProcessor, InterpolatedLog2) {
    EXPECT_EQ(InterpolatedLog2(1), 0.0f);
    for (uint32_t v : {2u, 3u, 100u, 127u, 128u, 129u, 255u, 256u, 1000u, 65535u, 1u << 20,
                       123456789u, 0xFFFFFFFFu}) {
        // Linear steps between entries 64..127 apart lose at most about 1e-4.
        EXPECT_NEAR(InterpolatedLog2(v), std::log2(static_cast<double>(v)), 1.2e-4) << v;
    }
    for (uint32_t e = 0; e < 32; ++e) {
        EXPECT_NEAR(InterpolatedLog2(1u << e), e, 1e-6) << e;
    }
}

}  // namespace
