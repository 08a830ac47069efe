// The display surface of one window: owns the widget tree, renders it into a 32-bit
// off-screen bitmap at most once per frame period over a pre-composed clean layer,
// copies it into the window, and turns the window's mouse, wheel, key, focus and timer
// messages into widget events with focus, an animated focus ring, a Tab order, mouse
// capture and widget timers.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "platform/surface_window.h"
#include "ui/raster.h"
#include "ui/widget.h"

class Animator;
class FocusFrameWidget;

constexpr uint32_t FRAME_PERIOD_MS = 10;
constexpr double TWO_PI = 6.283185307179586;
// Every source file that includes this header keeps its own copy.
const std::string HELP_FILE_NAME = "KvMirel.chm";

struct TimerRecord {
    uint32_t id;
    Widget* widget;
    uint8_t oneShot;
    uint32_t serial;  // tells a record from a later one that reuses its id
};

// MK_* bits of a mouse message's key-state word as the toolkit's modifier bits.
uint32_t MouseModifiers(uint32_t keyState);

class WidgetHost {
public:
    explicit WidgetHost(const std::string& helpPath);
    virtual ~WidgetHost();
    WidgetHost(const WidgetHost&) = delete;
    WidgetHost& operator=(const WidgetHost&) = delete;

    int32_t Create(HWND window, int32_t width, int32_t height);
    void Release();
    void AddWidget(Widget* widget);
    void ShowRoot();
    bool SetBackground(HBITMAP bitmap);
    bool RenderCleanLayer(Widget* widget, bool fromBackground);
    void Tick();
    bool HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void SetFocus(Widget* widget);
    void FocusNext();
    void FocusPrevious();
    bool SetCapture(Widget* widget);
    void ReleaseCapture();
    uint32_t SetTimer(Widget* widget, uint32_t milliseconds, bool oneShot);
    bool KillTimer(uint32_t id);
    std::string GetHelpPath() const { return helpPath; }

    std::string helpPath;
    int32_t blitRect[4] = {0, 0, 0, 0};  // left, top, right, bottom in the window's client area
    HWND window = nullptr;
    HFONT defaultFont = reinterpret_cast<HFONT>(intptr_t(-1));
    Widget* root = nullptr;
    uint8_t restoreAfterFrame = 1;
    Widget* focused = nullptr;
    Widget* focusToRestore = nullptr;
    std::list<Widget*> tabOrder;
    Widget* capture = nullptr;
    int32_t lastPointerX = -1, lastPointerY = -1;
    PixelFormat pixelFormat = {};
    Animator* animator = nullptr;
    HBITMAP backgroundBitmap = nullptr;
    uint8_t hasCleanLayer = 0;
    uint8_t hasBackground = 0;
    uint32_t lastFrameTick = 0;
    uint32_t framePeriod = FRAME_PERIOD_MS;
    FocusFrameWidget* focusRing = nullptr;
    KeyHook keyHook = nullptr;
    void* keyHookContext = nullptr;
    std::list<TimerRecord> timers;
    HDC windowDC = nullptr;
    SurfaceLayer backBuffer, cleanLayer, backgroundLayer;
    uint32_t strideBytes = 0;
    int32_t width = 0, height = 0;

private:
    bool DeliverMouse(HWND window, MouseEventKind kind, uint32_t modifiers, LPARAM position);
    uint32_t timerSerial = 0;
};
