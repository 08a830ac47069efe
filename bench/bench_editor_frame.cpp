// One editor frame: the dialog's canvas (the real screens on the widget host, over the
// canvas background with its corners and backdrop in the clean layer) drawn by
// WidgetHost::Tick, with each screen in turn the visible one, against the 20 ms frame
// period. The canvas renders whether the editor is shown or hidden in the tray (hiding
// does not change the render flag), so one figure covers both; only the final copy into
// the window, which a hidden window's system call makes cheaper, is not in it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include "editor/control_faces.h"
#include "editor/dialog_core.h"
#include "editor/presets/presets_panel.h"
#include "editor/screen_kit.h"
#include "editor/welcome/welcome_screen.h"
#include "engine/engine.h"
#include "platform/editor_calls.h"
#include "platform/surface_window.h"
#include "platform/text_renderer.h"
#include "platform/window_messages.h"
#include "resources/resource_ids.h"

namespace {

constexpr double FRAME_PERIOD_NS = 20e6;

struct SilentWindow : NativeWindow {
    bool Post(UINT, WPARAM, LPARAM) override { return true; }
    LRESULT Send(UINT, WPARAM, LPARAM) override { return 0; }
};

struct Toggle : ToggleFace {
    uint32_t state = 0;
    uint32_t GetState() const override { return state; }
    void SetState(uint32_t s, bool) override { state = s; }
};

struct Display : DisplayFace {
    std::string text;
    int32_t point = 1;
    uint32_t mode = 0;
    void SetText(const char* t) override { text = t != nullptr ? t : ""; }
    std::string GetText() const override { return text; }
    int32_t GetPointPosition() const override { return point; }
    void SetPointPosition(int32_t p) override { point = p; }
    uint32_t GetClickMode() const override { return mode; }
    void SetClickMode(uint32_t m) override { mode = m; }
    void Enable(bool) override {}
};

struct BenchEngine : Engine {
    int32_t QueryInterface(const void*, void**) override { return 0; }
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
};

struct FrameResult {
    double realNs = 0;
    double cpuNs = 0;
};
std::map<std::string, FrameResult> results;

// The editor's canvas as the dialog builds it, natively.
struct Canvas {
    Canvas() {
        TheSurfaceFake().Reset();
        TheEditorCallsFake().Reset();
        TheTextFake().Reset();
        TheSurfaceFake().tick = 1000;
        EditorCallsFake& calls = TheEditorCallsFake();
        calls.bitmaps.emplace(IDB_CANVAS_BACKGROUND, NativeBitmap(373, 294, 0x101418));
        for (uint32_t id : {IDB_CORNER_TOP_LEFT, IDB_CORNER_TOP_RIGHT, IDB_CORNER_BOTTOM_RIGHT,
                            IDB_CORNER_BOTTOM_LEFT}) {
            calls.bitmaps.emplace(id, NativeBitmap(23, 23, 0x404040));
        }
        for (uint32_t id : {IDB_CORNER_TOP_LEFT_ALPHA, IDB_CORNER_TOP_RIGHT_ALPHA, IDB_CORNER_BOTTOM_RIGHT_ALPHA,
                            IDB_CORNER_BOTTOM_LEFT_ALPHA}) {
            calls.bitmaps.emplace(id, NativeBitmap(23, 23, 0x000080));
        }
        core.host = new WidgetHost("KvMirel.chm");
        core.host->Create(&window, 373, 294);
        core.host->framePeriod = 20;
        font = EditorCreateFont(-9, 0, "Arial");
        core.host->defaultFont = font;
        background = EditorLoadBitmap(IDB_CANVAS_BACKGROUND);
        core.host->SetBackground(background);
        for (int i = 0; i < 3; ++i) {
            core.tabFaces[i] = &tabs[i];
        }
        core.toggleFaces[0] = &toggles[0];
        core.toggleFaces[1] = &toggles[1];
        core.displayFaces[0] = &displays[0];
        core.displayFaces[1] = &displays[1];
        core.CreateDecorations();
        core.CreateScreens();
        core.host->ShowRoot();
        core.LayoutCanvas(true, 100, 100, 1280, 800);
    }
    ~Canvas() {
        core.host->Release();
        core.DeleteCanvas();
        EditorDeleteFont(font);
        EditorDeleteBitmap(background);
    }
    SilentWindow window;
    BenchEngine engine;
    DialogCore core{&engine};
    Toggle tabs[3], toggles[2];
    Display displays[2];
    HFONT font = nullptr;
    HBITMAP background = nullptr;
};

double ThreadCpuNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

double RealNs() {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

// Each screen in turn visible: 0 equaliser, 1 room, 2 tube amplifier, 3 the presets
// overlay over the equaliser, 4 the welcome screen.
void EditorFrame(benchmark::State& state, const char* name, int screen) {
    Canvas canvas;
    DialogCore& core = canvas.core;
    if (screen <= 2) {
        core.SelectTab(uint32_t(screen));
    } else if (screen == 3) {
        core.SelectTab(0);
        core.OnPresetsToggle(1);
    } else {
        ShowWidget(core.welcomeScreen);
    }
    const double real0 = RealNs(), cpu0 = ThreadCpuNs();
    for (auto _ : state) {
        TheSurfaceFake().tick += 20;  // one frame period later: every Tick draws
        core.host->Tick();
        benchmark::ClobberMemory();
    }
    const double n = double(state.iterations());
    FrameResult& r = results[name];
    r.realNs = (RealNs() - real0) / n;
    r.cpuNs = (ThreadCpuNs() - cpu0) / n;
}

// Prints the figures once every run is over.
struct Summary {
    ~Summary() {
        for (const auto& entry : results) {
            const double share = entry.second.cpuNs / FRAME_PERIOD_NS * 100.0;
            std::printf("%-40s render %.3f ms, CPU %.3f ms = %.2f%% of the 20 ms period: %s (limit 2 ms)\n",
                        entry.first.c_str(), entry.second.realNs / 1e6, entry.second.cpuNs / 1e6, share,
                        entry.second.realNs < 2e6 ? "PASS" : "FAIL");
        }
    }
} summary;

}  // namespace

BENCHMARK_CAPTURE(EditorFrame, equalizer, "editor_frame/equalizer", 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EditorFrame, room, "editor_frame/room", 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EditorFrame, tube_amp, "editor_frame/tube_amp", 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EditorFrame, presets, "editor_frame/presets_over_equalizer", 3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EditorFrame, welcome, "editor_frame/welcome", 4)->Unit(benchmark::kMicrosecond);
