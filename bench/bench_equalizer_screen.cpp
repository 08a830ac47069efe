// The equaliser screen's costs on the editor's canvas: one Draw with a full spectrum
// (every bin loud, every column on the line) and a band selected, one whole frame of the
// widget host around it, and one ComputeCurves (five band evaluations). Each reports the
// heap allocations it made per call in the "allocs" counter; a frame must make none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "editor/equalizer/equalizer_screen.h"
#include "engine/engine.h"
#include "platform/editor_calls.h"
#include "platform/text_renderer.h"
#include "platform/window_messages.h"

// ---- allocation counter ----
// Every heap allocation of the process ends in malloc (the process's operator new
// forwards to it); while `g_counting` is set this forwarder to glibc's own allocator
// counts them. Memory it hands out is glibc's, so glibc's free releases it.
extern "C" void* __libc_malloc(size_t size);
namespace {
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_screenAllocations{0};
}  // namespace
extern "C" void* malloc(size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_screenAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    return __libc_malloc(size);
}

namespace {

constexpr int32_t CANVAS_W = 373, CANVAS_H = 294;

// The real engine's coefficients and targets; a new loud spectrum and a processed block
// on every look, the worst case for the analyser.
class LoudEngine : public Engine {
public:
    LoudEngine() {
        for (uint32_t k = 0; k < SPECTRUM_BINS; ++k) {
            loud[k] = 0.5f + 0.5f * float(std::sin(k * 0.37));
        }
    }
    int32_t QueryInterface(const void*, void**) override { return 0; }
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
    bool TakeSpectrum(float out[SPECTRUM_BINS]) override {
        std::memcpy(out, loud, sizeof(loud));
        return true;
    }
    bool TakeProcessedFlag() override { return true; }
    float loud[SPECTRUM_BINS];
};

struct QuietWindow : NativeWindow {
    bool Post(UINT, WPARAM, LPARAM) override { return true; }
    LRESULT Send(UINT, WPARAM, LPARAM) override { return 0; }
};

// The screen on a native widget host as the dialog places it, band 1 selected and its
// glide finished.
struct Stage {
    QuietWindow window;
    NativeFont font{6, 11};
    LoudEngine engine;
    WidgetHost host{"KvMirel.chm"};
    EqualizerScreen* screen = nullptr;

    Stage() {
        TheSurfaceFake().Reset();
        TheEditorCallsFake().Reset();
        auto& bitmaps = TheEditorCallsFake().bitmaps;
        const struct {
            uint32_t id;
            int32_t w;
            uint32_t colour;
        } skins[] = {{203, 9, 0x3366CC}, {202, 9, 0x202020}, {201, 18, 0xCCCC33}, {200, 18, 0x303030},
                     {205, 8, 0x33CCCC}, {204, 8, 0x404040}, {207, 8, 0x33CCCC}, {206, 8, 0x404040}};
        for (const auto& s : skins) {
            bitmaps.emplace(s.id, NativeBitmap(s.w, 18, s.colour));
        }
        TheSurfaceFake().tick = 100000;
        host.Create(&window, CANVAS_W, CANVAS_H);
        host.framePeriod = 20;
        host.defaultFont = &font;
        screen = new EqualizerScreen(&host, &engine);
        host.AddWidget(screen);
        screen->SetRect(13, 11, EQ_SCREEN_WIDTH, EQ_SCREEN_HEIGHT);
        screen->visible = 1;
        screen->OnShow();
        host.ShowRoot();
        screen->SelectBand(1);
        screen->ComputeCurves();
        for (int i = 0; i < 12; ++i) {
            Frame();
        }
    }
    ~Stage() { host.Release(); }
    void Frame() {
        TheSurfaceFake().tick += 20;
        host.Tick();
    }
};

template <typename Step>
void Measure(benchmark::State& state, Step step) {
    uint64_t allocations = 0, calls = 0;
    for (auto _ : state) {
        g_screenAllocations.store(0, std::memory_order_relaxed);
        g_counting.store(true, std::memory_order_relaxed);
        step();
        g_counting.store(false, std::memory_order_relaxed);
        allocations += g_screenAllocations.load(std::memory_order_relaxed);
        ++calls;
        benchmark::ClobberMemory();
    }
    state.counters["allocs"] = calls ? double(allocations) / double(calls) : 0.0;
}

void BM_EqualizerDraw(benchmark::State& state) {
    Stage stage;
    void* bits = stage.host.backBuffer.pixels;
    const PixelFormat format = stage.host.pixelFormat;
    const int32_t stride = stage.host.backBuffer.stride;
    Measure(state, [&] {
        TheSurfaceFake().tick += 20;
        stage.screen->Draw(reinterpret_cast<pixel**>(&bits), &format, stride, CANVAS_W, CANVAS_H);
    });
}
BENCHMARK(BM_EqualizerDraw);

void BM_EqualizerFrame(benchmark::State& state) {
    Stage stage;
    Measure(state, [&] { stage.Frame(); });
}
BENCHMARK(BM_EqualizerFrame);

void BM_EqualizerComputeCurves(benchmark::State& state) {
    Stage stage;
    Measure(state, [&] { stage.screen->ComputeCurves(); });
}
BENCHMARK(BM_EqualizerComputeCurves);

}  // namespace
