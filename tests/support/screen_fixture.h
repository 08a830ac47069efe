// A native fixture for the editor's screens: the fake Win32 layers reset, a widget host
// of the canvas's size on a recording window (posts to the host window are kept), the
// fake font as the host's default font, a recording engine, and helpers that draw a
// frame and deliver mouse, wheel and key messages in canvas coordinates.
#pragma once

#ifndef _WIN32
#include <gtest/gtest.h>

#include <memory>

#include "platform/editor_calls.h"
#include "platform/surface_window.h"
#include "platform/text_renderer.h"
#include "tests/support/recording_engine.h"
#include "tests/support/recording_window.h"
#include "ui/widget_host.h"

class ScreenFixture : public testing::Test {
protected:
    static constexpr int32_t CANVAS_WIDTH = 373;
    static constexpr int32_t CANVAS_HEIGHT = 294;

    void SetUp() override {
        TheSurfaceFake().Reset();
        TheTextFake().Reset();
        TheEditorCallsFake().Reset();
        TheSurfaceFake().tick = 100000;
        host = std::make_unique<WidgetHost>("C:\\Mirel\\KvMirel.chm");
        ASSERT_EQ(host->Create(window.Handle(), CANVAS_WIDTH, CANVAS_HEIGHT), 0);
        host->framePeriod = 20;
        host->defaultFont = &font;
    }
    void TearDown() override {
        host->Release();
        host.reset();
    }

    // Advances the clock by the frame period and renders one frame.
    void Frame() {
        TheSurfaceFake().tick += host->framePeriod;
        host->Tick();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
        }
    }
    static LPARAM Point(int32_t x, int32_t y) {
        return LPARAM(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16));
    }
    void Mouse(UINT message, int32_t x, int32_t y, WPARAM keys = 0) {
        host->HandleMessage(window.Handle(), message, keys, Point(x, y));
    }
    void Click(int32_t x, int32_t y) {
        Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, x, y);
    }
    void Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        Mouse(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
        Mouse(WM_MOUSEMOVE, x1, y1, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, x1, y1);
    }
    // delta: 120 per notch, positive away from the user.
    void Wheel(int32_t x, int32_t y, int32_t delta) {
        host->HandleMessage(window.Handle(), WM_MOUSEWHEEL, WPARAM(uint32_t(uint16_t(int16_t(delta))) << 16),
                            Point(x, y));
    }
    void Key(uint32_t key) {
        host->HandleMessage(window.Handle(), WM_KEYDOWN, key, 0);
        host->HandleMessage(window.Handle(), WM_KEYUP, key, 0);
    }
    // The back buffer's pixel at canvas (x, y), after the last frame.
    uint32_t Pixel(int32_t x, int32_t y) const {
        return static_cast<uint32_t*>(host->backBuffer.pixels)[y * host->backBuffer.stride + x];
    }

    RecordingWindow window;
    NativeFont font{6, 11};
    RecordingEngine engine;
    std::unique_ptr<WidgetHost> host;
};
#endif
