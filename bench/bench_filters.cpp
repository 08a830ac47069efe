// Cost of the filter modules per host block (576 stereo frames at the default settings).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/crossover.h"
#include "engine/parametric_eq.h"
#include "engine/stereo_widener.h"
#include "tests/support/dsp_reference.h"

namespace {

constexpr uint32_t BLOCK = 576;

// The same seed gives repeatable input between runs, while callers give left and right different
// seeds so the two channels are not copies of each other.
std::vector<float> Noise(unsigned seed) { return dsp_reference::Noise(BLOCK, seed); }

void BM_Crossover(benchmark::State& state) {
    Crossover x;
    const std::vector<float> l = Noise(1), r = Noise(2);
    std::vector<float> out[6];
    // All six outputs get their full block length before the loop, so their allocation stays out
    // of the timing and Process has room for 576 floats in each.
    for (auto& o : out) {
        o.resize(BLOCK);
    }
    float peaks[2] = {0, 0};
    for (auto _ : state) {
        x.Process(l.data(), r.data(), out[0].data(), out[1].data(), out[2].data(), out[3].data(),
                  out[4].data(), out[5].data(), peaks, BLOCK, false, false);
        benchmark::DoNotOptimize(out[0].data());
    }
    // An item is one stereo frame, not one sample: 1000 iterations count as 576000 items.
    state.SetItemsProcessed(state.iterations() * BLOCK);
}
BENCHMARK(BM_Crossover);

void BM_StereoWidener(benchmark::State& state) {
    StereoWidener w;
    w.EnsureCapacity(BLOCK);
    std::vector<float> l = Noise(3), r = Noise(4);
    for (auto _ : state) {
        // The buffers are not refilled between iterations, so whatever a pass writes into them is
        // the input of the next.
        w.Process(l.data(), r.data(), BLOCK);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
}
BENCHMARK(BM_StereoWidener);

void BM_ParametricEq(benchmark::State& state) {
    ParametricEq eq;
    // One scratch block serves both channels because they run one after the other.
    std::vector<float> l = Noise(5), r = Noise(6), scratch(BLOCK);
    for (auto _ : state) {
        eq.ProcessChannel(l.data(), BLOCK, scratch.data(), 0);
        eq.ProcessChannel(r.data(), BLOCK, scratch.data(), 1);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
}
BENCHMARK(BM_ParametricEq);

// A smoothed equaliser value changes every block: one band update per block.
void BM_ParametricEqBandUpdate(benchmark::State& state) {
    ParametricEq eq;
    float gain = 0.0f;
    for (auto _ : state) {
        // The gain climbs in steps of 0.5 and wraps: 10.0 is not above the limit, so it still goes
        // to 10.5, and the next pass returns to 0. Each call therefore passes a value different
        // from the last.
        gain = gain > 10.0f ? 0.0f : gain + 0.5f;
        eq.SetGain(1, gain);
    }
}
BENCHMARK(BM_ParametricEqBandUpdate);

}  // namespace
