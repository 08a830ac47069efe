/*
 * Copies bitmaps into buffers the widget owns and draws from those copies, so Draw never touches
 * the bitmap handle. SetBitmap and SetAlphaBitmap both go through CopyBitmapBits and replace the
 * old buffer only once the new one is complete. Draw cuts the visible range to the surface, the
 * copy and the optional clip rectangle before reading a pixel.
 */
#include "ui/image_widget.h"

#include <algorithm>
#include <new>

uint32_t* CopyBitmapBits(HBITMAP bitmap, BitmapCopyInfo* out) {
    if (!SurfaceBitmapInfo(bitmap, &out->width, &out->height, &out->planes)) {
        return nullptr;
    }
    // Describes the copy, whose pixels are 32-bit words whatever the bitmap's own depth.
    out->bitsPerPixel = 32;
    // Bitmaps stored bottom-up report a negative height through some paths.
    if (out->height < 0) {
        out->height = -out->height;
    }
    // The product is taken in 64 bits so it cannot overflow before the comparison; the limit of
    // 2^28 pixels keeps the buffer within 1 GiB.
    if (out->width <= 0 || out->height <= 0 || int64_t(out->width) * out->height > (int64_t(1) << 28)) {
        return nullptr;
    }
    auto* pixels = new (std::nothrow) uint32_t[size_t(out->width) * size_t(out->height)];
    if (pixels == nullptr) {
        return nullptr;
    }
    if (!SurfaceReadBitmap(bitmap, out->width, out->height, out->planes, pixels)) {
        delete[] pixels;
        return nullptr;
    }
    return pixels;
}

ImageWidget::ImageWidget(WidgetHost* host, uint32_t id) : Widget(host, id) {}

ImageWidget::~ImageWidget() {
    FreeBitmap();
    FreeAlphaBitmap();
}

bool ImageWidget::SetBitmap(HBITMAP bitmap) {
    BitmapCopyInfo info;
    uint32_t* copy = CopyBitmapBits(bitmap, &info);
    if (copy == nullptr) {
        return false;
    }
    FreeBitmap();
    pixels = copy;
    copyWidth = info.width;
    copyHeight = info.height;
    stride = uint32_t(info.width);
    // Keeps the position and changes only the size.
    SetRect(x, y, info.width, info.height);
    return true;
}

bool ImageWidget::SetAlphaBitmap(HBITMAP bitmap) {
    BitmapCopyInfo info;
    uint32_t* copy = CopyBitmapBits(bitmap, &info);
    if (copy == nullptr) {
        return false;
    }
    FreeAlphaBitmap();
    alphaPixels = copy;
    alphaWidth = info.width;
    alphaHeight = info.height;
    // The alpha copy is kept even when this is false; Draw compares it with the pixel copy again
    // and ignores a mismatch.
    return info.width == width && info.height == height;
}

void ImageWidget::FreeBitmap() {
    delete[] pixels;
    // Null makes Draw return early and lets the destructor or another call free again without
    // harm.
    pixels = nullptr;
    copyWidth = copyHeight = 0;
}

void ImageWidget::FreeAlphaBitmap() {
    delete[] alphaPixels;
    alphaPixels = nullptr;
    alphaWidth = alphaHeight = 0;
}

void ImageWidget::Draw(pixel** bits, const PixelFormat* format, int32_t surfaceStride, int32_t clipRight,
                       int32_t clipBottom) {
    const uint32_t bpp = format->bitsPerPixel;
    if (pixels == nullptr || absoluteX >= clipRight || absoluteY >= clipBottom ||
        (bpp != 16 && bpp != 24 && bpp != 32)) {
        return;
    }
    // Visible part in the widget's own coordinates, end exclusive, never beyond the copy.
    int64_t c0 = std::max<int64_t>(0, -int64_t(absoluteX));
    int64_t c1 = std::min<int64_t>(std::min(width, copyWidth), int64_t(clipRight) - absoluteX);
    int64_t r0 = std::max<int64_t>(0, -int64_t(absoluteY));
    int64_t r1 = std::min<int64_t>(std::min(height, copyHeight), int64_t(clipBottom) - absoluteY);
    if (clipRect[0] >= 0) {
        // The clip rectangle is in the parent's space, hence x and not absoluteX: with x = 20 and
        // a left edge of 25, drawing starts at the widget's column 5.
        c0 = std::max<int64_t>(c0, int64_t(clipRect[0]) - x);
        c1 = std::min<int64_t>(c1, int64_t(clipRect[2]) - x);
        r0 = std::max<int64_t>(r0, int64_t(clipRect[1]) - y);
        r1 = std::min<int64_t>(r1, int64_t(clipRect[3]) - y);
    }
    // The alpha copy is used only when it matches the pixel copy.
    const bool alpha = (style & IMAGE_ALPHA) && alphaPixels != nullptr && alphaWidth == copyWidth &&
                       alphaHeight == copyHeight;
    const bool keyed = (style & IMAGE_COLOUR_KEY) != 0;
    const uint32_t key = colourKey & 0xFFFFFF;
    for (int64_t r = r0; r < r1; ++r) {
        const uint32_t* source = pixels + size_t(r) * stride;
        // The alpha rows can use the pixel copy's stride because alpha is set only when both sizes
        // agree.
        const uint32_t* alphaRow = alpha ? alphaPixels + size_t(r) * stride : nullptr;
        const int32_t sy = int32_t(absoluteY + r);
        for (int64_t c = c0; c < c1; ++c) {
            // Drops the top byte so that it cannot spoil the comparison with the key.
            const uint32_t s = source[c] & 0xFFFFFF;
            uint32_t t = effectiveTransparency;
            // Alpha takes precedence: with both styles set and a usable alpha copy, the key colour
            // is not skipped.
            if (alpha) {
                t = CombineTransparency(t, alphaRow[c] & 0xFF);
            } else if (keyed && s == key) {
                continue;
            }
            WritePixel(bits, format, PixelIndex(format, surfaceStride, int32_t(absoluteX + c), sy), s, t);
        }
    }
}
