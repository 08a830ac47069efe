// The tube amplifier screen on the native screen fixture: the screen made with the
// recording engine and placed where the dialog puts it, helpers to press its controls,
// and the window's picture after a frame.
#pragma once

#ifndef _WIN32
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor/tube_amp/tube_amp_screen.h"
#include "engine/editor_messages.h"
#include "tests/support/screen_fixture.h"

class TubeAmpFixture : public ScreenFixture {
protected:
    static constexpr int32_t SCREEN_X = 13;
    static constexpr int32_t SCREEN_Y = 11;

    void SetUp() override {
        ScreenFixture::SetUp();
        screen = new TubeAmpScreen(host.get(), &engine);
        host->AddWidget(screen);
        screen->SetRect(SCREEN_X, SCREEN_Y, 349, 271);
        ShowWidget(screen);
        host->ShowRoot();
        engine.ClearCalls();
        window.messages.clear();
    }

    BassCompressionPanel* Bass() { return screen->bassPage; }
    LimiterPanel* Limiter() { return screen->limiterPage; }
    SaturationPanel* Saturation() { return screen->saturationPage; }

    // A press and release in the middle of a widget.
    void Press(Widget* w) { Click(w->absoluteX + w->width / 2, w->absoluteY + w->height / 2); }
    // A press on a slider that gives it a bar of the given length; answers the value shown.
    float PressSlider(SliderWidget* s, int32_t barLength) {
        Click(s->absoluteX + 1 + barLength, s->absoluteY + s->height / 2);
        return s->value;
    }
    int Idles() const { return window.Count(WM_EDITOR_DISPLAYS_IDLE); }
    size_t CallCount(const char* op) const { return engine.CallsOf(op).size(); }
    // The window's pixel at canvas (x, y) after the last frame (the frame is copied to
    // the window's top left).
    static uint32_t Shown(int32_t x, int32_t y) {
        const NativeBitmap& s = TheSurfaceFake().screen;
        return s.pixels[size_t(y) * s.width + x];
    }
    static EngineCall Write(int32_t index, float value) { return {"SetFloat", index, value, true}; }
    static EngineCall Switch(int32_t index, bool on) { return {"SetSwitch", index, on ? 1.0f : 0.0f, true}; }

    TubeAmpScreen* screen = nullptr;
};

#define EXPECT_CALLS(actual, ...)                                    \
    do {                                                             \
        const std::vector<EngineCall> expected_ = {__VA_ARGS__};     \
        const std::vector<EngineCall> actual_ = (actual);            \
        EXPECT_EQ(actual_, expected_) << "got:\n" << Describe(actual_) \
                                      << "expected:\n" << Describe(expected_); \
    } while (0)
#endif
