#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/support/test_engine.h"

namespace {

// The engine at its defaults, prepared for a stream, on white noise and on a full-scale
// sine: every stage of the chain runs, and the output must stay finite and bounded at
// the common rates (filters redesigned for each) over many blocks.
TEST(DefaultChain, FiniteAndBoundedOnNoiseAndFullScaleSine) {
    for (uint32_t rate : {44100u, 48000u, 96000u}) {
        for (int signal = 0; signal < 2; ++signal) {
            TestEngine e;
            e.SetStereoFormat(rate);
            ASSERT_EQ(e.PrepareStreaming(), 0);
            std::mt19937 rng(rate + signal);
            std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
            const uint32_t n = 576;
            std::vector<float> il(n), ir(n), ol(n), orr(n);
            double phase = 0;
            double energy = 0;
            float peak = 0;
            for (int block = 0; block < 400; ++block) {
                for (uint32_t i = 0; i < n; ++i) {
                    if (signal == 0) {
                        il[i] = dist(rng);
                        ir[i] = dist(rng);
                    } else {
                        il[i] = static_cast<float>(std::sin(phase));
                        ir[i] = static_cast<float>(std::cos(phase));
                        phase += 2 * M_PI * 997.0 / rate;
                    }
                }
                ASSERT_EQ(e.Process(n, il.data(), ir.data(), ol.data(), orr.data()), n);
                for (uint32_t i = 0; i < n; ++i) {
                    ASSERT_TRUE(std::isfinite(ol[i]) && std::isfinite(orr[i]))
                        << rate << " Hz, block " << block << ", frame " << i;
                    peak = std::max({peak, std::fabs(ol[i]), std::fabs(orr[i])});
                    energy += static_cast<double>(ol[i]) * ol[i] + static_cast<double>(orr[i]) * orr[i];
                }
            }
            // Bounded: the default gains, the bass boost and the widening stay well within
            // 24 dB of full scale; and the chain is not silent.
            EXPECT_LT(peak, 16.0f) << rate << " Hz, signal " << signal;
            EXPECT_GT(energy / (400.0 * n), 1e-3) << rate << " Hz, signal " << signal;
        }
    }
}

}  // namespace
