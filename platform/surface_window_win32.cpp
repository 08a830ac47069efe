/*
 * Carries out the surface calls with GDI and the Windows user interface functions. A layer is a
 * memory context with a 32-bit DIB section selected into it, so its pixels can be written through
 * a pointer and then copied to a window with BitBlt. The bitmap the context started with travels
 * in the layer until release, when it is put back. SurfaceReadBitmap reuses the same header form
 * to fetch a bitmap's pixels into the caller's buffer.
 */
#include "platform/surface_window.h"

#include <cstdlib>

namespace {

// A 32-bit, top-down, uncompressed header for width x height pixels.
BITMAPINFOHEADER TopDownHeader(int32_t width, int32_t height, uint16_t planes) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    // The minus sign makes row 0 the top row; a positive height would mean bottom-up rows.
    header.biHeight = -height;
    header.biPlanes = planes;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // Rows are rounded up to 4 bytes: width 3 gives (96 + 31) / 8 = 15, and clearing the low two
    // bits leaves 12.
    header.biSizeImage = DWORD(((32 * width + 31) / 8) & ~3) * DWORD(height);
    return header;
}

}  // namespace

HDC SurfaceGetWindowDC(HWND window) { return GetDC(window); }

void SurfaceReleaseWindowDC(HWND window, HDC dc) {
    if (dc != nullptr) {
        ReleaseDC(window, dc);
    }
}

bool SurfaceCreateLayer(HDC windowDC, int32_t width, int32_t height, SurfaceLayer* layer) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    // One header per call, from the process heap, freed once the section exists.
    auto* info = static_cast<BITMAPINFO*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(BITMAPINFO)));
    if (info == nullptr) {
        return false;
    }
    info->bmiHeader = TopDownHeader(width, height, 1);
    HDC dc = CreateCompatibleDC(windowDC);
    if (dc == nullptr) {
        HeapFree(GetProcessHeap(), 0, info);
        return false;
    }
    void* pixels = nullptr;
    HBITMAP section = CreateDIBSection(windowDC, info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    HeapFree(GetProcessHeap(), 0, info);
    // Layer is filled in only after both the section and its pixel pointer exist, so a failed call
    // leaves it untouched.
    if (section == nullptr || pixels == nullptr) {
        if (section != nullptr) {
            DeleteObject(section);
        }
        DeleteDC(dc);
        return false;
    }
    layer->dc = dc;
    layer->bitmap = section;
    // Keeps the bitmap that was selected before, which SurfaceReleaseLayer needs.
    layer->displaced = SelectObject(dc, section);
    layer->pixels = pixels;
    // Stride is in pixels, not bytes: width 3 gives 12 bytes, then 12 / 4 = 3.
    layer->stride = ((32 * width + 31) / 8 & ~3) / 4;
    return true;
}

void SurfaceReleaseLayer(SurfaceLayer* layer) {
    if (layer->dc != nullptr) {
        // The section must leave the context first, because GDI does not delete a bitmap that is
        // still selected.
        SelectObject(layer->dc, static_cast<HGDIOBJ>(layer->displaced));
        DeleteObject(layer->bitmap);
        DeleteDC(layer->dc);
    }
    *layer = SurfaceLayer();
}

void SurfaceCopy(HDC destination, int32_t x, int32_t y, int32_t width, int32_t height, HDC source) {
    BitBlt(destination, x, y, width, height, source, 0, 0, SRCCOPY);
}

void SurfaceFillBlack(HDC destination, int32_t width, int32_t height) {
    PatBlt(destination, 0, 0, width, height, BLACKNESS);
}

bool SurfaceSetTimer(HWND window, uint32_t id, uint32_t milliseconds) {
    // With no callback, the timer arrives as a WM_TIMER message for the window.
    return SetTimer(window, id, milliseconds, nullptr) != 0;
}

bool SurfaceKillTimer(HWND window, uint32_t id) { return KillTimer(window, id) != FALSE; }

void SurfaceSetCapture(HWND window) { SetCapture(window); }

void SurfaceReleaseCapture() { ReleaseCapture(); }

HWND SurfaceFocusWindow() { return GetFocus(); }

// The high bit means held down; the low bit is the toggle state and is ignored.
bool SurfaceKeyIsDown(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

uint32_t SurfaceTickCount() { return GetTickCount(); }

void SurfaceSleep(uint32_t milliseconds) { Sleep(milliseconds); }

bool SurfaceBitmapInfo(HBITMAP bitmap, int32_t* width, int32_t* height, uint16_t* planes) {
    BITMAP info = {};
    if (bitmap == nullptr || GetObjectA(bitmap, sizeof(info), &info) == 0) {
        return false;
    }
    *width = info.bmWidth;
    *height = info.bmHeight;
    *planes = info.bmPlanes;
    return true;
}

bool SurfaceReadBitmap(HBITMAP bitmap, int32_t width, int32_t height, uint16_t planes, uint32_t* out) {
    auto* info = static_cast<BITMAPINFO*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(BITMAPINFO)));
    if (info == nullptr) {
        return false;
    }
    info->bmiHeader = TopDownHeader(width, height, planes);
    HDC screen = GetDC(nullptr);
    // GetDIBits converts to the 32-bit form in the header, whatever the bitmap's own depth, and
    // returns the number of rows copied.
    const int rows = screen != nullptr ? GetDIBits(screen, bitmap, 0, UINT(height), out, info, DIB_RGB_COLORS) : 0;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    HeapFree(GetProcessHeap(), 0, info);
    // A partial read counts as failure, though out may already have been written.
    return rows == height;
}
