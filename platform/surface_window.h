// The Win32 services the widget host draws and routes events through: the window's
// device context, off-screen 32-bit layers, block copies, timers, capture, the focus
// window, the keyboard state, tick counts and reading a bitmap's pixels. On Windows
// each is one plain Win32 call; natively they act on a fake that tests inspect.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32_types.h"

#ifndef _WIN32
#include <map>
#include <vector>

struct NativeBitmap;
struct NativeDC;
struct NativeFont;
typedef NativeBitmap* HBITMAP;
typedef NativeDC* HDC;
typedef NativeFont* HFONT;

constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;
constexpr int VK_TAB = 0x09;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
#endif

// One off-screen layer: a memory DC holding a top-down 32-bit DIB section.
struct SurfaceLayer {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    void* displaced = nullptr;  // the bitmap the DIB section displaced in dc
    void* pixels = nullptr;     // first (top-left) pixel, 0x00RRGGBB words
    int32_t stride = 0;         // pixels per row
};

HDC SurfaceGetWindowDC(HWND window);
void SurfaceReleaseWindowDC(HWND window, HDC dc);
// Creates the memory DC and the DIB section of one layer; false leaves nothing behind.
bool SurfaceCreateLayer(HDC windowDC, int32_t width, int32_t height, SurfaceLayer* layer);
void SurfaceReleaseLayer(SurfaceLayer* layer);
// Copies width x height pixels from source's (0, 0) to destination's (x, y).
void SurfaceCopy(HDC destination, int32_t x, int32_t y, int32_t width, int32_t height, HDC source);
void SurfaceFillBlack(HDC destination, int32_t width, int32_t height);

bool SurfaceSetTimer(HWND window, uint32_t id, uint32_t milliseconds);
bool SurfaceKillTimer(HWND window, uint32_t id);
void SurfaceSetCapture(HWND window);
void SurfaceReleaseCapture();
HWND SurfaceFocusWindow();
bool SurfaceKeyIsDown(int virtualKey);
uint32_t SurfaceTickCount();
void SurfaceSleep(uint32_t milliseconds);

// The bitmap's size and plane count; false when it cannot be inspected.
bool SurfaceBitmapInfo(HBITMAP bitmap, int32_t* width, int32_t* height, uint16_t* planes);
// Reads the bitmap as width x height top-down 0x00RRGGBB words into out.
bool SurfaceReadBitmap(HBITMAP bitmap, int32_t width, int32_t height, uint16_t planes, uint32_t* out);

#ifndef _WIN32
// The native stand-ins. A bitmap is a plain pixel array; a DC draws into one bitmap.
struct NativeBitmap {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool unreadable = false;  // reading its pixels fails, as a refused GetDIBits would
    NativeBitmap(int32_t w, int32_t h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
};

struct NativeDC {
    NativeBitmap* target = nullptr;
};

// What the fake Win32 layer did, and knobs to make it fail.
struct SurfaceFake {
    uint32_t tick = 0;             // what SurfaceTickCount answers
    int sleeps = 0;                // SurfaceSleep calls
    std::map<uint32_t, uint32_t> timers;  // running timers: id -> milliseconds
    bool refuseTimers = false;
    bool refuseKills = false;
    int layersLeft = -1;           // layers that may still be created; -1 = no limit
    HWND capture = nullptr;
    int captureReleases = 0;
    HWND focusWindow = nullptr;
    bool ctrlDown = false, shiftDown = false;
    int copies = 0;                // SurfaceCopy calls into the window
    NativeBitmap screen{640, 480};  // the window's client area

    void Reset() { *this = SurfaceFake(); }
};
SurfaceFake& TheSurfaceFake();
#endif
