#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/param_set.h"
#include "tests/support/test_engine.h"

namespace {

// Every rate the player can hand over, each block size a host may use (0 included),
// parameter sets at the corners and inside the tables' ranges, and inputs that stress
// the filters: the whole chain must give finite, bounded output for each combination.

struct NamedSet {
    std::string name;
    ParamSet params;
};

std::vector<NamedSet> ParameterSets() {
    std::vector<NamedSet> sets;
    sets.push_back({"defaults", DefaultParamSet()});
    ParamSet low = DefaultParamSet(), high = DefaultParamSet();
    for (uint32_t i = 0; i < FLOAT_PARAM_COUNT; ++i) {
        low.values[i] = FLOAT_PARAMS[i].min;
        high.values[i] = FLOAT_PARAMS[i].max;
    }
    sets.push_back({"every minimum", low});
    sets.push_back({"every maximum", high});
    // At the minimum the reverb's wet and dry are 0 and silence everything before it.
    low.switches[SWITCH_REVERB_BYPASS] = 1;
    sets.push_back({"every minimum, reverb bypassed", low});
    std::mt19937 rng(14);
    for (int k = 0; k < 3; ++k) {
        ParamSet p = DefaultParamSet();
        for (uint32_t i = 0; i < FLOAT_PARAM_COUNT; ++i) {
            p.values[i] =
                std::uniform_real_distribution<float>(FLOAT_PARAMS[i].min, FLOAT_PARAMS[i].max)(rng);
        }
        // Every switch but the global bypass, which would skip the chain, and the stages
        // in any order, each once: a stage that appears twice runs twice on one filter
        // memory, which feeds its output back into itself.
        for (uint32_t i = 1; i < SWITCH_PARAM_COUNT; ++i) {
            p.switches[i] = static_cast<uint8_t>(rng() & 1);
        }
        std::shuffle(std::begin(p.order), std::end(p.order), rng);
        sets.push_back({"random " + std::to_string(k), p});
    }
    return sets;
}

enum class Input { Noise, FullScaleSquare, Dc, SilenceAfterBurst };
const Input INPUTS[] = {Input::Noise, Input::FullScaleSquare, Input::Dc, Input::SilenceAfterBurst};
const char* const INPUT_NAMES[] = {"noise", "full-scale square", "DC", "silence after a burst"};

void FillInput(Input kind, uint32_t rate, size_t frames, std::vector<float>& left,
               std::vector<float>& right) {
    std::mt19937 rng(rate);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    left.resize(frames);
    right.resize(frames);
    const size_t halfPeriod = std::max<size_t>(1, rate / 200);  // 100 Hz
    for (size_t i = 0; i < frames; ++i) {
        switch (kind) {
        case Input::Noise:
            left[i] = noise(rng);
            right[i] = noise(rng);
            break;
        case Input::FullScaleSquare:
            left[i] = (i / halfPeriod) % 2 ? -1.0f : 1.0f;
            right[i] = -left[i];
            break;
        case Input::Dc:
            left[i] = 1.0f;
            right[i] = -0.5f;
            break;
        case Input::SilenceAfterBurst:
            left[i] = i < frames / 8 ? noise(rng) : 0.0f;
            right[i] = i < frames / 8 ? noise(rng) : 0.0f;
            break;
        }
    }
}

// Far above what these sets can do to full-scale input (the most is the limiter's +75 dB
// of make-up at ratio 1 in the every-minimum set, under 1e4), far below what a pole
// outside the unit circle reaches within the run.
constexpr float OUTPUT_BOUND = 1e7f;

class RateSweep : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RateSweep, EveryBlockSizeParameterSetAndInputGivesFiniteBoundedOutput) {
    const uint32_t rate = GetParam();
    // A quarter of a second, and never fewer than 16384 frames, so that a pole outside
    // the unit circle has grown past any bound by the end.
    const size_t frames = std::max<size_t>(16384, rate / 4);
    const std::vector<NamedSet> sets = ParameterSets();
    std::vector<float> inL, inR, outL(frames), outR(frames);
    for (uint32_t blockSize : {0u, 1u, 576u, 1152u, 4096u}) {
        for (const NamedSet& set : sets) {
            for (size_t k = 0; k < 4; ++k) {
                const std::string where = std::to_string(rate) + " Hz, blocks of " +
                                          std::to_string(blockSize) + ", " + set.name + ", " +
                                          INPUT_NAMES[k];
                FillInput(INPUTS[k], rate, frames, inL, inR);
                TestEngine e;
                e.SetStereoFormat(rate);
                ASSERT_EQ(e.PrepareStreaming(), 0) << where;
                ASSERT_TRUE(e.SetParams(&set.params, false)) << where;
                std::fill(outL.begin(), outL.end(), 0.0f);
                std::fill(outR.begin(), outR.end(), 0.0f);
                // Blocks of 0 frames come between blocks of 577: each returns 0 and
                // writes nothing, and the stream runs on as if they had not come.
                size_t done = 0;
                bool empty = blockSize == 0;
                while (done < frames) {
                    const uint32_t n = static_cast<uint32_t>(
                        std::min<size_t>(blockSize != 0 ? blockSize : (empty ? 0 : 577), frames - done));
                    ASSERT_EQ(e.Process(n, &inL[done], &inR[done], &outL[done], &outR[done]), n) << where;
                    done += n;
                    empty = !empty;
                }
                float peak = 0.0f;
                for (size_t i = 0; i < frames; ++i) {
                    ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i]))
                        << where << ", frame " << i;
                    peak = std::max({peak, std::fabs(outL[i]), std::fabs(outR[i])});
                }
                ASSERT_LT(peak, OUTPUT_BOUND) << where;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, RateSweep,
                         ::testing::Values(8000u, 11025u, 16000u, 22050u, 32000u, 44100u, 48000u,
                                           88200u, 96000u, 176400u, 192000u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param);
                         });

}  // namespace
