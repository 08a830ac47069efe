// The equaliser screen on the native screen fixture: its eight skin bitmaps in the fake
// resource table (plain colours, opaque alpha), the screen placed where the dialog puts
// it and shown, and helpers in screen coordinates.
#pragma once

#ifndef _WIN32
#include <cmath>

#include "editor/equalizer/equalizer_screen.h"
#include "resources/resource_ids.h"
#include "tests/support/screen_fixture.h"
#include "ui/animator.h"
#include "ui/key_codes.h"

constexpr uint32_t NODE_COLOUR = 0x3366CC;
constexpr uint32_t HIGHLIGHT_COLOUR = 0xCCCC33;
constexpr uint32_t HANDLE_COLOUR = 0x33CCCC;

class EqualizerFixture : public ScreenFixture {
protected:
    static constexpr int32_t SCREEN_X = 13, SCREEN_Y = 11;

    void SetUp() override {
        ScreenFixture::SetUp();
        auto& bitmaps = TheEditorCallsFake().bitmaps;
        bitmaps.emplace(IDB_EQ_NODE, NativeBitmap(9, 18, NODE_COLOUR));
        bitmaps.emplace(IDB_EQ_NODE_ALPHA, NativeBitmap(9, 18, 0));
        bitmaps.emplace(IDB_EQ_HIGHLIGHT, NativeBitmap(18, 18, HIGHLIGHT_COLOUR));
        bitmaps.emplace(IDB_EQ_HIGHLIGHT_ALPHA, NativeBitmap(18, 18, 0));
        bitmaps.emplace(IDB_EQ_HANDLE_LEFT, NativeBitmap(8, 18, HANDLE_COLOUR));
        bitmaps.emplace(IDB_EQ_HANDLE_LEFT_ALPHA, NativeBitmap(8, 18, 0));
        bitmaps.emplace(IDB_EQ_HANDLE_RIGHT, NativeBitmap(8, 18, HANDLE_COLOUR));
        bitmaps.emplace(IDB_EQ_HANDLE_RIGHT_ALPHA, NativeBitmap(8, 18, 0));
        MakeScreen();
    }
    void MakeScreen() {
        screen = new EqualizerScreen(host.get(), &engine);
        host->AddWidget(screen);
        screen->SetRect(SCREEN_X, SCREEN_Y, EQ_SCREEN_WIDTH, EQ_SCREEN_HEIGHT);
        screen->visible = 1;
        screen->OnShow();
        host->ShowRoot();
    }

    // Mouse and keys in the screen's coordinates.
    void Press(int32_t x, int32_t y) { Mouse(WM_LBUTTONDOWN, SCREEN_X + x, SCREEN_Y + y, MK_LBUTTON); }
    void MoveTo(int32_t x, int32_t y) { Mouse(WM_MOUSEMOVE, SCREEN_X + x, SCREEN_Y + y, MK_LBUTTON); }
    void Release(int32_t x, int32_t y) { Mouse(WM_LBUTTONUP, SCREEN_X + x, SCREEN_Y + y); }
    void ClickAt(int32_t x, int32_t y) {
        Press(x, y);
        Release(x, y);
    }
    void WheelBy(int32_t delta) { Wheel(SCREEN_X + 100, SCREEN_Y + 100, delta); }
    void KeyWith(uint32_t key, bool ctrl, bool shift) {
        TheSurfaceFake().ctrlDown = ctrl;
        TheSurfaceFake().shiftDown = shift;
        Key(key);
        TheSurfaceFake().ctrlDown = false;
        TheSurfaceFake().shiftDown = false;
    }
    // The dialog focuses the screen, which hands the focus to one of its controls.
    void FocusScreen() { host->SetFocus(screen); }
    // A pixel of the last frame as it reached the window (the back buffer itself is
    // restored after each frame), in the screen's coordinates.
    uint32_t ScreenPixel(int32_t x, int32_t y) const {
        const NativeBitmap& shown = TheSurfaceFake().screen;
        return shown.pixels[size_t(SCREEN_Y + y) * shown.width + SCREEN_X + x];
    }

    static int32_t CentreXOf(const Widget* w) { return w->x + w->width / 2; }
    static int32_t CentreYOf(const Widget* w) { return w->y + w->height / 2; }

    // Sets one band's targets in the engine and shows them on the screen.
    void SetBand(int32_t b, float hz, float db, float q) {
        engine.params.values[PARAM_EQ_FREQ_0 + b] = hz;
        engine.params.values[PARAM_EQ_GAIN_0 + b] = db;
        engine.params.values[PARAM_EQ_Q_0 + b] = q;
    }
    void RefreshFromEngine() {
        ParamSet p;
        engine.GetTargetParams(&p);
        screen->Refresh(p);
    }
    // The SetFloat writes since the last ClearCalls.
    std::vector<EngineCall> FloatWrites() const { return engine.CallsOf("SetFloat"); }
    bool Animating(Widget* w) { return host->animator->FindByWidget(w, host->animator->End()) != nullptr; }

    EqualizerScreen* screen = nullptr;
};

// The graph's closed forms, in double precision, with the graph's rounding (add 0.5,
// truncate toward zero).
inline int32_t GraphRound(double v) { return int32_t(v + 0.5); }
inline int32_t ColumnClosedForm(double hz) { return GraphRound(343.0 * std::log10(hz / 20.0) / 3.0); }
inline double FrequencyClosedForm(double column) { return 20.0 * std::pow(1000.0, column / 343.0); }
inline int32_t RowClosedForm(double db) { return GraphRound((db + 30.0) / 45.0 * 206.0); }
#endif
