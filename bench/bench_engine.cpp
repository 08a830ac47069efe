// Engine::Process at 44.1 kHz stereo: the default chain at three block lengths, each
// stage alone, the limiter above and below its threshold, the equaliser while it
// glides, and silence after a loud burst against a steady signal (denormal guard).
// Every case counts heap allocations per block and ends with one summary line.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"

// ---- allocation counter: every operator new of the process passes through here ----
// (GCC takes the malloc/free pairs below for mismatched new/delete; they are not.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<uint64_t> g_allocations{0};
}

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

constexpr double RATE = 44100.0;
constexpr uint32_t SOURCE_FRAMES = 1 << 16;  // a multiple of 256: whole offset cycles

class BenchEngine : public Engine {
public:
    int32_t QueryInterface(const void*, void**) override { return 0; }
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
};

// What the plug-in hands the engine: a signal plus 1e-10 on the left and 2e-10 on the
// right, the sign flipping every 128 frames.
struct Source {
    std::vector<float> left, right;
};

Source MakeSource(float amplitude, bool offsets, unsigned seed) {
    Source s;
    s.left.resize(SOURCE_FRAMES);
    s.right.resize(SOURCE_FRAMES);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    for (uint32_t i = 0; i < SOURCE_FRAMES; ++i) {
        const float sign = (i / 128) % 2 ? 1.0f : -1.0f;
        s.left[i] = dist(rng) + (offsets ? sign * 1e-10f : 0.0f);
        s.right[i] = dist(rng) + (offsets ? sign * 2e-10f : 0.0f);
    }
    return s;
}

// Runs blocks of n frames from the source through the engine.
class Runner {
public:
    Runner(BenchEngine& engine, uint32_t n) : e_(engine), n_(n), il_(n), ir_(n), ol_(n), or_(n) {}

    void Block(const Source& s) {
        if (at_ + n_ > SOURCE_FRAMES) {
            at_ = 0;
        }
        std::memcpy(il_.data(), s.left.data() + at_, n_ * sizeof(float));
        std::memcpy(ir_.data(), s.right.data() + at_, n_ * sizeof(float));
        at_ += n_;
        e_.Process(n_, il_.data(), ir_.data(), ol_.data(), or_.data());
        benchmark::DoNotOptimize(ol_.data());
        benchmark::DoNotOptimize(or_.data());
    }
    void Blocks(const Source& s, double seconds) {
        const uint32_t count = static_cast<uint32_t>(seconds * RATE / n_) + 1;
        for (uint32_t b = 0; b < count; ++b) {
            Block(s);
        }
    }

private:
    BenchEngine& e_;
    uint32_t n_;
    uint32_t at_ = 0;
    std::vector<float> il_, ir_, ol_, or_;
};

struct Result {
    uint32_t frames;
    double nsPerFrame;
    double realTime;
    double allocationsPerBlock;
};
std::map<std::string, Result> g_results;
std::vector<std::string> g_order;

// The measured loop: one block per iteration, with the allocations counted around
// Process only. `before` runs once per block ahead of it (not timed separately).
void Measure(benchmark::State& state, const std::string& key, BenchEngine& e, uint32_t n,
             const Source& s, const std::function<void()>& before = nullptr) {
    Runner run(e, n);
    run.Blocks(s, 0.5);  // steady state: scratch grown, filters and reverb running
    uint64_t allocations = 0;
    uint64_t blocks = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (before) {
            before();
        }
        const uint64_t a0 = g_allocations.load(std::memory_order_relaxed);
        run.Block(s);
        allocations += g_allocations.load(std::memory_order_relaxed) - a0;
        ++blocks;
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double nsPerFrame = ns / (static_cast<double>(blocks) * n);
    const Result r = {n, nsPerFrame, 1e9 / (nsPerFrame * RATE),
                      static_cast<double>(allocations) / static_cast<double>(blocks)};
    state.counters["ns_per_frame"] = r.nsPerFrame;
    state.counters["realtime_x"] = r.realTime;
    state.counters["allocs_per_block"] = r.allocationsPerBlock;
    if (g_results.find(key) == g_results.end()) {
        g_order.push_back(key);
    }
    g_results[key] = r;  // the last run is the measured one
}

void OnlyStage(BenchEngine& e, ComponentId stage) {
    e.SetOrder(0, stage, false);
    for (int32_t k = 1; k < 7; ++k) {
        e.SetOrder(k, static_cast<ComponentId>(-1), false);
    }
}

const Source& Music() {
    static const Source s = MakeSource(0.5f, true, 1);
    return s;
}

void DefaultChain(benchmark::State& state, std::string key, uint32_t n) {
    BenchEngine e;
    Measure(state, key, e, n, Music());
}

void StageAlone(benchmark::State& state, std::string key, ComponentId stage) {
    BenchEngine e;
    OnlyStage(e, stage);
    Measure(state, key, e, 1152, Music());
}

void Limiter(benchmark::State& state, std::string key, float amplitude) {
    BenchEngine e;
    OnlyStage(e, COMPONENT_LIMITER);
    const Source s = MakeSource(amplitude, true, 2);
    Measure(state, key, e, 1152, s);
}

void EqGliding(benchmark::State& state, std::string key) {
    BenchEngine e;
    OnlyStage(e, COMPONENT_EQ);
    // Targets far apart on every band, swapped whenever a band arrives, so every block
    // takes a smoothing step and redesigns all four bands.
    bool up = true;
    auto before = [&] {
        if (e.GetFloatRaw(PARAM_EQ_FREQ_0 + 1) == e.GetFloat(PARAM_EQ_FREQ_0 + 1)) {
            up = !up;
            for (uint32_t b = 0; b < 4; ++b) {
                e.SetFloat(PARAM_EQ_FREQ_0 + b, up ? 18000.0f : 40.0f, false);
                e.SetFloat(PARAM_EQ_GAIN_0 + b, up ? 12.0f : -12.0f, false);
                e.SetFloat(PARAM_EQ_Q_0 + b, up ? 10.0f : 0.5f, false);
            }
        }
    };
    Measure(state, key, e, 1152, Music(), before);
}

// Silence as the plug-in delivers it (with its offsets) and as raw zeros (a mono float
// stream gets none), each after one second at full scale and 30 s of decay.
void SilenceAfterBurst(benchmark::State& state, std::string key, bool offsets) {
    BenchEngine e;
    const Source burst = MakeSource(1.0f, true, 3);
    const Source silence = MakeSource(0.0f, offsets, 4);
    Runner warm(e, 1152);
    warm.Blocks(burst, 1.0);
    warm.Blocks(silence, 30.0);
    Measure(state, key, e, 1152, silence);
}

void PrintSummary() {
    std::printf("\nsummary (44.1 kHz stereo; ns per frame, real-time factor, heap allocations per block)\n");
    for (const std::string& key : g_order) {
        const Result& r = g_results[key];
        std::printf("%-34s frames %4u  %8.2f ns/frame  %9.0fx real time  %.2f allocs/block\n",
                    key.c_str(), r.frames, r.nsPerFrame, r.realTime, r.allocationsPerBlock);
    }
    const auto steady = g_results.find("denormal/steady");
    for (const char* key : {"denormal/silence-plugin", "denormal/silence-raw-zeros"}) {
        const auto silent = g_results.find(key);
        if (steady != g_results.end() && silent != g_results.end()) {
            const double ratio = silent->second.nsPerFrame / steady->second.nsPerFrame;
            std::printf("%-34s %.2fx the steady case: %s (limit 2x)\n", key, ratio,
                        ratio <= 2.0 ? "PASS" : "FAIL");
        }
    }
    bool allocated = false;
    for (const auto& entry : g_results) {
        allocated = allocated || entry.second.allocationsPerBlock > 0;
    }
    std::printf("steady-state heap allocations: %s\n",
                allocated ? "FAIL (some block allocated)" : "PASS (none)");
}

}  // namespace

int main(int argc, char** argv) {
    for (uint32_t n : {576u, 1152u, 4096u}) {
        const std::string key = "default/" + std::to_string(n);
        benchmark::RegisterBenchmark(key.c_str(), DefaultChain, key, n);
    }
    const struct {
        const char* name;
        ComponentId id;
    } stages[] = {{"stage/spectrum", COMPONENT_SPECTRUM}, {"stage/scope", COMPONENT_SCOPE},
                  {"stage/eq", COMPONENT_EQ},             {"stage/multiband", COMPONENT_MULTIBAND},
                  {"stage/limiter", COMPONENT_LIMITER},   {"stage/reverb", COMPONENT_REVERB},
                  {"stage/imaging", COMPONENT_IMAGING}};
    for (const auto& s : stages) {
        benchmark::RegisterBenchmark(s.name, StageAlone, std::string(s.name), s.id);
    }
    benchmark::RegisterBenchmark("limiter/above-threshold", Limiter,
                                 std::string("limiter/above-threshold"), 1.0f);
    benchmark::RegisterBenchmark("limiter/below-threshold", Limiter,
                                 std::string("limiter/below-threshold"), 0.3f);
    benchmark::RegisterBenchmark("eq/gliding", EqGliding, std::string("eq/gliding"));
    benchmark::RegisterBenchmark("denormal/steady", DefaultChain, std::string("denormal/steady"), 1152u);
    benchmark::RegisterBenchmark("denormal/silence-plugin", SilenceAfterBurst,
                                 std::string("denormal/silence-plugin"), true);
    benchmark::RegisterBenchmark("denormal/silence-raw-zeros", SilenceAfterBurst,
                                 std::string("denormal/silence-raw-zeros"), false);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
