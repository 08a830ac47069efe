/*
 * Replaces the window system with plain memory: a device context points at a bitmap, and drawing
 * is a loop over that bitmap's pixel vector. One shared SurfaceFake holds the state the calls read
 * and change, such as the screen bitmap, timers, capture, key states and call counters. A layer is
 * created, drawn into, copied to the window context by SurfaceCopy, and finally given back through
 * SurfaceReleaseLayer.
 */
#include "platform/surface_window.h"

#include <algorithm>
#include <new>

namespace {

// One context serves all windows, and SurfaceCopy compares against its address to count copies
// that go to the screen.
NativeDC windowDC;

}  // namespace

SurfaceFake& TheSurfaceFake() {
    static SurfaceFake fake;
    return fake;
}

HDC SurfaceGetWindowDC(HWND) {
    windowDC.target = &TheSurfaceFake().screen;
    return &windowDC;
}

void SurfaceReleaseWindowDC(HWND, HDC) {}

bool SurfaceCreateLayer(HDC, int32_t width, int32_t height, SurfaceLayer* layer) {
    SurfaceFake& fake = TheSurfaceFake();
    // A layersLeft of 0 makes creation fail. With 2, two calls succeed and the third fails; a
    // negative count is never lowered, so it sets no limit.
    if (fake.layersLeft == 0 || width <= 0 || height <= 0) {
        return false;
    }
    if (fake.layersLeft > 0) {
        --fake.layersLeft;
    }
    auto* bitmap = new NativeBitmap(width, height);
    auto* dc = new NativeDC;
    dc->target = bitmap;
    layer->dc = dc;
    layer->bitmap = bitmap;
    layer->displaced = nullptr;
    layer->pixels = bitmap->pixels.data();
    layer->stride = width;
    return true;
}

void SurfaceReleaseLayer(SurfaceLayer* layer) {
    delete layer->dc;
    delete layer->bitmap;
    *layer = SurfaceLayer();
}

void SurfaceCopy(HDC destination, int32_t x, int32_t y, int32_t width, int32_t height, HDC source) {
    if (destination == nullptr || source == nullptr) {
        return;
    }
    if (destination == &windowDC) {
        ++TheSurfaceFake().copies;
    }
    NativeBitmap* to = destination->target;
    const NativeBitmap* from = source->target;
    // Source bounds end the loops, while destination bounds are tested per pixel because x and y
    // may be negative: x = -2 drops source columns 0 and 1 and puts column 2 at the left edge.
    for (int32_t r = 0; r < height && r < from->height; ++r) {
        for (int32_t c = 0; c < width && c < from->width; ++c) {
            const int32_t tx = x + c, ty = y + r;
            if (tx >= 0 && tx < to->width && ty >= 0 && ty < to->height) {
                to->pixels[size_t(ty) * to->width + tx] = from->pixels[size_t(r) * from->width + c];
            }
        }
    }
}

void SurfaceFillBlack(HDC destination, int32_t width, int32_t height) {
    NativeBitmap* to = destination->target;
    for (int32_t r = 0; r < height && r < to->height; ++r) {
        std::fill_n(to->pixels.begin() + size_t(r) * to->width, std::min(width, to->width), 0u);
    }
}

bool SurfaceSetTimer(HWND, uint32_t id, uint32_t milliseconds) {
    SurfaceFake& fake = TheSurfaceFake();
    if (fake.refuseTimers) {
        return false;
    }
    // Setting an id that is already running replaces its period.
    fake.timers[id] = milliseconds;
    return true;
}

bool SurfaceKillTimer(HWND, uint32_t id) {
    SurfaceFake& fake = TheSurfaceFake();
    if (fake.refuseKills) {
        return false;
    }
    // Killing an id that was not set erases nothing and answers false.
    return fake.timers.erase(id) == 1;
}

void SurfaceSetCapture(HWND window) { TheSurfaceFake().capture = window; }

void SurfaceReleaseCapture() {
    TheSurfaceFake().capture = nullptr;
    ++TheSurfaceFake().captureReleases;
}

HWND SurfaceFocusWindow() { return TheSurfaceFake().focusWindow; }

bool SurfaceKeyIsDown(int virtualKey) {
    const SurfaceFake& fake = TheSurfaceFake();
    return (virtualKey == VK_CONTROL && fake.ctrlDown) || (virtualKey == VK_SHIFT && fake.shiftDown);
}

uint32_t SurfaceTickCount() { return TheSurfaceFake().tick; }

void SurfaceSleep(uint32_t) { ++TheSurfaceFake().sleeps; }

bool SurfaceBitmapInfo(HBITMAP bitmap, int32_t* width, int32_t* height, uint16_t* planes) {
    if (bitmap == nullptr) {
        return false;
    }
    *width = bitmap->width;
    *height = bitmap->height;
    *planes = 1;
    return true;
}

bool SurfaceReadBitmap(HBITMAP bitmap, int32_t width, int32_t height, uint16_t, uint32_t* out) {
    if (bitmap == nullptr || bitmap->unreadable || width != bitmap->width || height != bitmap->height) {
        return false;
    }
    // Copies the whole vector, hence the exact size match above; out needs room for width x height
    // pixels.
    std::copy(bitmap->pixels.begin(), bitmap->pixels.end(), out);
    return true;
}
