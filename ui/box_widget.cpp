/*
 * Clips a widget's rectangle to the surface and paints what remains as an outline, a plain fill or
 * rows coloured from a table. Draw takes the inclusive corners from IntersectSurface and works
 * only within them. BOX_OUTLINE wins over BOX_FILLED when both are set, and the table flags have
 * an effect only on a filled box, so the table must be filled before such a box is drawn.
 */
#include "ui/box_widget.h"

#include <algorithm>

bool IntersectSurface(const Widget& w, int32_t clipRight, int32_t clipBottom, DrawnRect* out) {
    if (w.absoluteX >= clipRight || w.absoluteY >= clipBottom || w.width < 1 || w.height < 1) {
        return false;
    }
    // Summed in 64 bits because position plus size can exceed int32_t. The 1 taken off gives the
    // last column inside: x 90, width 20 and clipRight 100 give min(110, 100) - 1 = 99.
    const int64_t right = std::min<int64_t>(int64_t(w.absoluteX) + w.width, clipRight) - 1;
    const int64_t bottom = std::min<int64_t>(int64_t(w.absoluteY) + w.height, clipBottom) - 1;
    out->left = std::max(w.absoluteX, 0);
    out->top = std::max(w.absoluteY, 0);
    out->right = int32_t(right);
    out->bottom = int32_t(bottom);
    // A rectangle wholly left of or above the surface leaves nothing to draw.
    return out->left <= out->right && out->top <= out->bottom;
}

BoxWidget::BoxWidget(WidgetHost* host, uint32_t id) : Widget(host, id) {}

BoxWidget::~BoxWidget() = default;

void BoxWidget::SetColourTable(const uint32_t* colours, uint32_t n, uint32_t count) {
    colourTable.clear();
    colourTableLength = 0;
    if (colours == nullptr || n == 0) {
        return;
    }
    colourTable.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Picks the source by rounding the scaled position. With n = 2 and count = 4, at is 0.5,
        // 1, 1.5 and 2, so the entries come from colours 0, 1, 1 and 1; the last needs the clamp
        // to n - 1.
        const float at = float(i) / float(count) * float(n) + 0.5f;
        const uint32_t k = std::min<uint32_t>(n - 1, uint32_t(at));
        colourTable[i] = colours[k];
    }
    colourTableLength = count;
}

void BoxWidget::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight, int32_t clipBottom) {
    const uint32_t bpp = format->bitsPerPixel;
    DrawnRect r;
    if ((bpp != 16 && bpp != 24 && bpp != 32) || !IntersectSurface(*this, clipRight, clipBottom, &r)) {
        return;
    }
    const uint32_t t = effectiveTransparency;
    if (style & BOX_OUTLINE) {
        // Each border pixel is written once, so translucent corners are not darker.
        FillSpan(bits, format, stride, r.left, r.right - 1, r.top, colour, t);
        if (r.bottom != r.top) {
            FillSpan(bits, format, stride, r.left, r.right - 1, r.bottom, colour, t);
        }
        for (int32_t y = r.top + 1; y <= r.bottom - 1 && r.left != r.right; ++y) {
            WritePixel(bits, format, PixelIndex(format, stride, r.left, y), colour, t);
        }
        // Runs the full height because the horizontal spans stop one pixel short of this column.
        // In a box one pixel wide it also stands in for the skipped left column.
        for (int32_t y = r.top; y <= r.bottom; ++y) {
            WritePixel(bits, format, PixelIndex(format, stride, r.right, y), colour, t);
        }
        return;
    }
    if (!(style & BOX_FILLED)) {
        return;
    }
    for (int32_t y = r.top; y <= r.bottom; ++y) {
        uint32_t c = colour;
        if (style & (BOX_ROW_TABLE | BOX_SURFACE_ROW_TABLE)) {
            // A row without a table entry is left alone.
            const int64_t k = (style & BOX_ROW_TABLE) ? int64_t(y) - r.top : int64_t(y) - colourTableOrigin;
            // Both table fields are public and can disagree, so the smaller length bounds the
            // index. With colourTableOrigin 10, surface row 12 takes entry 2 and row 9 gives -1.
            if (k < 0 || k >= int64_t(std::min<size_t>(colourTableLength, colourTable.size()))) {
                continue;
            }
            c = colourTable[size_t(k)];
        }
        FillSpan(bits, format, stride, r.left, r.right, y, c, t);
    }
}
