// A bitmap made from 0x00RRGGBB rows for image tests: a real 32-bit DIB section on
// Windows, the native stand-in elsewhere.
#pragma once

#include <cstring>
#include <vector>

#include "platform/surface_window.h"

#ifdef _WIN32
// The header of a 32-bit top-down DIB of width x height pixels.
inline BITMAPINFO TopDownInfo(int32_t width, int32_t height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}
#endif

class TestBitmap {
public:
    TestBitmap(int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
#ifdef _WIN32
        BITMAPINFO info = TopDownInfo(width, height);
        void* bits = nullptr;
        handle_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (handle_ != nullptr && bits != nullptr) {
            std::memcpy(bits, pixels.data(), pixels.size() * 4);
            GdiFlush();
        }
#else
        native_ = new NativeBitmap(width, height);
        native_->pixels = pixels;
        handle_ = native_;
#endif
    }
    ~TestBitmap() {
#ifdef _WIN32
        if (handle_ != nullptr && !dead_) {
            DeleteObject(handle_);
        }
#else
        delete native_;
#endif
    }
    TestBitmap(const TestBitmap&) = delete;
    TestBitmap& operator=(const TestBitmap&) = delete;

    HBITMAP Handle() const { return handle_; }
    bool Valid() const { return handle_ != nullptr; }

    // Makes every later read of the bitmap fail (on Windows the object is deleted, so
    // its handle no longer names a bitmap).
    void MakeUnreadable() {
#ifdef _WIN32
        DeleteObject(handle_);
        dead_ = true;
#else
        native_->unreadable = true;
#endif
    }

private:
    HBITMAP handle_ = nullptr;
#ifdef _WIN32
    bool dead_ = false;
#else
    NativeBitmap* native_ = nullptr;
#endif
};
