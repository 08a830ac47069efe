// The audio path from the host's chunk to the engine and back: one 1152-frame chunk
// per iteration, in the common 16-bit stereo format and the others. Steady state
// allocates nothing; the work buffers are sized by the first chunk.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/plug_in.h"
#include "host/sample_converters.h"

namespace {

void RunChunks(benchmark::State& state, uint32_t bits, uint32_t channels, bool bypass) {
    CreatePlugIn(0);
    CurrentPlugIn()->SetSwitch(SWITCH_GLOBAL_BYPASS, bypass, false);
    const uint32_t frames = 1152;
    std::vector<uint8_t> chunk(frames * channels * ((bits + 7) / 8));
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 31);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ProcessPlugInPcm(0, chunk.data(), frames, bits, channels, 44100));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    ClosePlugIn();
}

void BM_Chunk16StereoBypass(benchmark::State& s) { RunChunks(s, 16, 2, true); }
void BM_Chunk16StereoDefault(benchmark::State& s) { RunChunks(s, 16, 2, false); }
void BM_Chunk8StereoBypass(benchmark::State& s) { RunChunks(s, 8, 2, true); }
void BM_Chunk16MonoBypass(benchmark::State& s) { RunChunks(s, 16, 1, true); }
void BM_Chunk24StereoBypass(benchmark::State& s) { RunChunks(s, 24, 2, true); }
void BM_Chunk32StereoBypass(benchmark::State& s) { RunChunks(s, 32, 2, true); }

void BM_ConvertFloatToInt16Strided(benchmark::State& state) {
    std::vector<float> src(1152);
    std::vector<int16_t> dst(2 * 1152);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<float>(i * 57 % 70000) - 35000.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConvertFloatToInt16Strided(dst.data(), src.data(), 1152, 2, 1));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1152);
}

}  // namespace

BENCHMARK(BM_Chunk16StereoBypass);
BENCHMARK(BM_Chunk16StereoDefault);
BENCHMARK(BM_Chunk8StereoBypass);
BENCHMARK(BM_Chunk16MonoBypass);
BENCHMARK(BM_Chunk24StereoBypass);
BENCHMARK(BM_Chunk32StereoBypass);
BENCHMARK(BM_ConvertFloatToInt16Strided);
