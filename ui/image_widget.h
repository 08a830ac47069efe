// Shows a bitmap from its own 32-bit copy, optionally skipping a key colour or fading
// each pixel by a same-size alpha bitmap whose blue channel adds to the widget's level.
#pragma once

#include "platform/surface_window.h"
#include "ui/widget.h"

constexpr uint32_t IMAGE_PLAIN = 1;
constexpr uint32_t IMAGE_COLOUR_KEY = 2;
constexpr uint32_t IMAGE_ALPHA = 4;

// A bitmap's size as CopyBitmapBits reports it.
struct BitmapCopyInfo {
    int32_t width = 0, height = 0;
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
};

// A new[] buffer of the bitmap's pixels as top-down 0x00RRGGBB words, or none when the
// bitmap cannot be inspected or read.
uint32_t* CopyBitmapBits(HBITMAP bitmap, BitmapCopyInfo* out);

class ImageWidget : public Widget {
public:
    ImageWidget(WidgetHost* host, uint32_t id);
    ~ImageWidget() override;
    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;

    // Takes a copy and sizes the widget to it; false (keeping the old copy and the
    // rectangle) when the bitmap cannot be copied.
    bool SetBitmap(HBITMAP bitmap);
    // Takes the alpha copy; true only when it has the widget's current size.
    bool SetAlphaBitmap(HBITMAP bitmap);
    void FreeBitmap();
    void FreeAlphaBitmap();

    uint32_t style = IMAGE_PLAIN;
    int32_t clipRect[4] = {-1, -1, -1, -1};  // left, top, right, bottom in the parent's space; left < 0 = none
    uint32_t colourKey = 0;
    uint32_t* pixels = nullptr;
    uint32_t* alphaPixels = nullptr;
    uint32_t stride = 0;
    // The sizes of the two copies, which bound every read.
    int32_t copyWidth = 0, copyHeight = 0;
    int32_t alphaWidth = 0, alphaHeight = 0;
};
