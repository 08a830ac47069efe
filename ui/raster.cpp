/*
 * Packs and blends colours and writes pixels, spans and lines to 16-, 24- and 32-bit surfaces.
 * DrawLine chooses by mode: solid and colour-array lines follow WalkLine, while anti-aliased ones
 * have their own loop that plots three pixels per step. Blended output ends in WritePixel, which
 * picks the storage by depth; colour arrays and opaque 32-bit spans are stored directly. The line
 * routines clip, but WritePixel and FillSpan do not, so their callers must pass positions that lie
 * on the surface.
 */
#include "ui/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Each channel keeps its top bits: with 5 red bits 255 becomes (255 << 5) >> 8 = 31, and with 6
// green bits 128 becomes 32.
uint16_t PackPixel16(uint32_t colour, const PixelFormat* f) {
    const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    return uint16_t((((r << f->redBits) >> 8) << f->redShift) | (((g << f->greenBits) >> 8) << f->greenShift) |
                    (((b << f->blueBits) >> 8) << f->blueShift));
}

// Both colours must already be packed in the surface's format, since the channels are blended in
// place under its masks.
uint16_t Blend16(uint32_t destination, uint32_t colour, uint32_t t, const PixelFormat* f) {
    if (t == 0) {
        return uint16_t(colour);
    }
    if (t >= 255) {
        return uint16_t(destination);
    }
    uint32_t out = 0;
    // The last mask drops fraction bits that would spill into the channel below. For a 5-bit
    // channel in the lowest bits, 31 over 0 at t = 128 gives 31 * 128 >> 8 = 15.
    for (uint32_t m : {f->redMask, f->greenMask, f->blueMask}) {
        out |= (((colour & m) * (256 - t) + (destination & m) * t) >> 8) & m;
    }
    return uint16_t(out);
}

void WritePixel(pixel** bits, const PixelFormat* format, int32_t index, uint32_t colour, uint32_t t) {
    if (t >= 255) {
        return;
    }
    switch (format->bitsPerPixel) {
    case 32: {
        uint32_t* p = static_cast<uint32_t*>(*bits) + index;
        *p = BlendRgb(*p, colour, t);
        break;
    }
    case 24: {
        uint8_t* p = static_cast<uint8_t*>(*bits) + index;
        StorePixel24(p, BlendRgb(LoadPixel24(p), colour, t));
        break;
    }
    case 16: {
        uint16_t* p = static_cast<uint16_t*>(*bits) + index;
        *p = Blend16(*p, PackPixel16(colour, format), t, format);
        break;
    }
    default:
        break;
    }
}

void PlotAntialiasedPixel(pixel** bits, const PixelFormat* format, int32_t index, uint32_t colour, uint32_t t,
                          float distance) {
    // The level rises with the square of the distance from the ideal line and reaches
    // 255 (untouched) at 1.5 pixels.
    if (t >= 255) {
        return;
    }
    // With t = 0 and a distance of 0.75, k is about 0.5 and the level is trunc(255 * 0.25) = 63.
    // Squaring makes the sign of the distance irrelevant.
    const double k = double(0.6666667f) * double(distance);
    double level = double(t) + std::trunc(double(255 - t) * (k * k));
    if (level > 255.0) {
        level = 255.0;
    }
    if (format->bitsPerPixel == 32 || format->bitsPerPixel == 24) {
        WritePixel(bits, format, index, colour, uint32_t(level));
    } else {
        // The depth is changed on a copy because the caller's format is const.
        PixelFormat as16 = *format;
        as16.bitsPerPixel = 16;
        WritePixel(bits, &as16, index, colour, uint32_t(level));
    }
}

namespace {

void DrawCountingLine(const LineParams* p) {
    const uint32_t bpp = p->format->bitsPerPixel;
    if (bpp != 16 && bpp != 24 && bpp != 32) {
        return;
    }
    if (p->mode == LINE_COLOUR_ARRAY && p->colours == nullptr) {
        return;
    }
    WalkLine(p->x0, p->y0, p->x1, p->y1, p->clipWidth, p->clipHeight,
             [&](int64_t k, int64_t x, int64_t y, bool inside) {
                 // A step outside may still be followed by steps inside, so the walk goes on;
                 // returning false would end it.
                 if (!inside) {
                     return true;
                 }
                 const int32_t index = PixelIndex(p->format, p->stride, int32_t(x), int32_t(y));
                 if (p->mode == LINE_SOLID) {
                     WritePixel(p->bits, p->format, index, p->colour, p->transparency);
                 } else if (bpp == 32) {
                     // k counts steps from the line's start even when WalkLine jumps ahead, so
                     // clipped steps use up their entries and visible pixels keep their colours. A
                     // line from (5, 5) to (15, 8) uses entries 0 to 9. Transparency plays no part
                     // in this mode.
                     static_cast<uint32_t*>(*p->bits)[index] = static_cast<const uint32_t*>(p->colours)[k];
                 } else if (bpp == 24) {
                     CopyPixel24(static_cast<uint8_t*>(*p->bits) + index,
                                 static_cast<const uint8_t*>(p->colours) + 3 * k);
                 } else {
                     static_cast<uint16_t*>(*p->bits)[index] = static_cast<const uint16_t*>(p->colours)[k];
                 }
                 return true;
             });
}

}  // namespace

void DrawAntialiasedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t stride, pixel** bits,
                         const PixelFormat* format, uint32_t colour, uint32_t t, int32_t clipWidth,
                         int32_t clipHeight) {
    const int32_t dx = x1 - x0, dy = y1 - y0;
    const bool xMajor = std::abs(dx) > std::abs(dy);
    const int32_t M = xMajor ? std::abs(dx) : std::abs(dy);
    const int32_t m = xMajor ? std::abs(dy) : std::abs(dx);
    const int32_t signX = dx < 0 ? -1 : 1, signY = dy < 0 ? -1 : 1;
    // Major and side steps as coordinate offsets.
    const int32_t majorX = xMajor ? signX : 0, majorY = xMajor ? 0 : signY;
    const int32_t sideX = xMajor ? 0 : signX, sideY = xMajor ? signY : 0;

    float length = std::sqrt(float(M) * float(M) + float(m) * float(m));
    // Equal end points give a length of 0, which would make the division below infinite.
    if (length < 0.001f) {
        length = 0.001f;
    }
    const float inverse = 1.0f / (2.0f * length);
    const float twoVdx = 2.0f * float(M) * inverse;

    auto plot = [&](int32_t x, int32_t y, float distance) {
        if (x < 0 || x >= clipWidth || y < 0 || y >= clipHeight) {
            return;
        }
        PlotAntialiasedPixel(bits, format, PixelIndex(format, stride, x, y), colour, t, distance);
    };

    int32_t x = x0, y = y0;
    int32_t e = 2 * m - M;
    int32_t num = 0;
    for (int32_t i = 0; i <= M; ++i) {
        const float d = float(num) * inverse;
        plot(x, y, d);
        plot(x + sideX, y + sideY, twoVdx - d);
        plot(x - sideX, y - sideY, twoVdx + d);
        if (e < 0) {
            // num must be taken from e before e moves on, as it describes the pixel the next pass
            // plots.
            num = e + M;
            e += 2 * m;
        } else {
            num = e - M;
            e += 2 * (m - M);
            x += sideX;
            y += sideY;
        }
        x += majorX;
        y += majorY;
    }
}

void DrawLine(const LineParams* p) {
    if (p->mode == LINE_SOLID || p->mode == LINE_COLOUR_ARRAY) {
        DrawCountingLine(p);
    } else if (p->mode == LINE_ANTIALIASED) {
        DrawAntialiasedLine(p->x0, p->y0, p->x1, p->y1, p->stride, p->bits, p->format, p->colour, p->transparency,
                            p->clipWidth, p->clipHeight);
    }
}

void FillSpan(pixel** bits, const PixelFormat* format, int32_t stride, int32_t first, int32_t last, int32_t y,
              uint32_t colour, uint32_t t) {
    if (first > last || t >= 255) {
        return;
    }
    // Only at t = 0 is the stored value the colour itself, so no destination needs to be read. The
    // + 1 is there because std::fill stops before its end pointer.
    if (format->bitsPerPixel == 32 && t == 0) {
        uint32_t* row = static_cast<uint32_t*>(*bits) + int64_t(y) * stride;
        std::fill(row + first, row + last + 1, colour);
        return;
    }
    for (int32_t x = first; x <= last; ++x) {
        WritePixel(bits, format, PixelIndex(format, stride, x, y), colour, t);
    }
}
