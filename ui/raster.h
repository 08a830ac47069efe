// Software raster primitives: pixel formats, the transparency blend, 3-byte pixel
// access and the line routines every drawn widget paints with. Surfaces are passed as
// the address of the variable holding the top-left pixel's address, with a row pitch
// in storage units (pixels for 16- and 32-bit surfaces, bytes for 24-bit ones).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// The storage of one surface pixel; its width follows the surface's PixelFormat.
typedef void pixel;

struct PixelFormat {
    uint32_t bitsPerPixel;
    uint32_t redMask, greenMask, blueMask;     // 16-bit surfaces only
    uint32_t redShift, greenShift, blueShift;  // 16-bit surfaces only
    uint32_t redBits, greenBits, blueBits;     // 16-bit surfaces only
};

constexpr int32_t LINE_SOLID = 1;
constexpr int32_t LINE_COLOUR_ARRAY = 2;
constexpr int32_t LINE_ANTIALIASED = 4;

struct LineParams {
    int32_t mode;
    pixel** bits;
    const PixelFormat* format;
    int32_t stride;
    uint32_t transparency;
    uint32_t colour;
    const void* colours;  // LINE_COLOUR_ARRAY: one pixel per step in the surface's storage format
    int32_t clipWidth, clipHeight;
    int32_t x0, y0, x1, y1;
};

// A LINE_SOLID argument block for the given surface; the caller fills in the end points.
inline LineParams SolidLineParams(pixel** bits, const PixelFormat* format, int32_t stride, uint32_t colour,
                                  uint32_t transparency, int32_t clipWidth, int32_t clipHeight) {
    LineParams line = {};
    line.mode = LINE_SOLID;
    line.bits = bits;
    line.format = format;
    line.stride = stride;
    line.transparency = transparency;
    line.colour = colour;
    line.clipWidth = clipWidth;
    line.clipHeight = clipHeight;
    return line;
}

uint16_t PackPixel16(uint32_t colour, const PixelFormat* format);
uint16_t Blend16(uint32_t destination, uint32_t colour, uint32_t t, const PixelFormat* format);

// The toolkit's transparency rule: t = 0 gives the colour, 255 the destination, and
// anything between (colour * (256 - t) + destination * t) >> 8 per channel.
inline uint32_t BlendRgb(uint32_t destination, uint32_t colour, uint32_t t) {
    if (t == 0) {
        return colour;
    }
    if (t >= 255) {
        return destination;
    }
    const uint32_t s = 256 - t;
    const uint32_t redBlue = (((colour & 0xFF00FF) * s + (destination & 0xFF00FF) * t) >> 8) & 0xFF00FF;
    const uint32_t green = (((colour & 0x00FF00) * s + (destination & 0x00FF00) * t) >> 8) & 0x00FF00;
    return redBlue | green;
}

inline uint32_t LoadPixel24(const uint8_t* p) {
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

inline void StorePixel24(uint8_t* p, uint32_t colour) {
    p[0] = uint8_t(colour);
    p[1] = uint8_t(colour >> 8);
    p[2] = uint8_t(colour >> 16);
}

inline void CopyPixel24(uint8_t* destination, const uint8_t* source) {
    destination[0] = source[0];
    destination[1] = source[1];
    destination[2] = source[2];
}

// Writes one pixel with level t by the solid rule; index counts storage units (bytes on
// 24-bit surfaces). Surfaces of another depth than 16, 24 or 32 bits get nothing.
void WritePixel(pixel** bits, const PixelFormat* format, int32_t index, uint32_t colour, uint32_t t);

// Index of pixel (x, y) in storage units.
inline int32_t PixelIndex(const PixelFormat* format, int32_t stride, int32_t x, int32_t y) {
    return y * stride + (format->bitsPerPixel == 24 ? 3 * x : x);
}

void PlotAntialiasedPixel(pixel** bits, const PixelFormat* format, int32_t index, uint32_t colour, uint32_t t,
                          float distance);
void DrawLine(const LineParams* params);

// The anti-aliased line of DrawLine's LINE_ANTIALIASED mode with its arguments one by
// one. Pixels outside 0 <= x < clipWidth, 0 <= y < clipHeight are skipped.
void DrawAntialiasedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t stride, pixel** bits,
                         const PixelFormat* format, uint32_t colour, uint32_t t, int32_t clipWidth = INT32_MAX,
                         int32_t clipHeight = INT32_MAX);

// Writes pixels first..last (inclusive) of row y with level t by the solid rule; an
// opaque span on a 32-bit surface is one plain fill.
void FillSpan(pixel** bits, const PixelFormat* format, int32_t stride, int32_t first, int32_t last, int32_t y,
              uint32_t colour, uint32_t t);

// The counting line walk shared by the solid lines and the effects: visit(k, x, y, inside)
// for each of the n steps (the start point is not visited). Steps before the walk can first reach
// the surface are skipped in one jump (the error sums after k steps are k * d mod n), and
// the walk stops once it has left the surface in its direction of travel or when visit
// returns false, so a far-off or very long line costs no more than its visible part.
// End points are first held within +-2^30, far outside any surface, so that the jump's
// products stay within 64 bits.
template <typename Visit>
void WalkLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t clipWidth, int32_t clipHeight, Visit visit) {
    const int64_t LIMIT = int64_t(1) << 30;
    auto hold = [&](int64_t v) { return std::max(-LIMIT, std::min(LIMIT, v)); };
    x0 = hold(x0);
    y0 = hold(y0);
    x1 = hold(x1);
    y1 = hold(y1);
    const int64_t dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
    const int64_t n = std::max(dx, dy);
    if (n <= 0) {
        return;
    }
    const int64_t sx = x0 <= x1 ? 1 : -1, sy = y0 <= y1 ? 1 : -1;
    // The fewest steps after which a coordinate moving from v0 by sign s per move can lie
    // inside [1, limit - 1]; n + 1 when it never can.
    auto firstInside = [&](int64_t v0, int64_t s, int64_t d, int64_t limit) -> int64_t {
        const int64_t needed = s > 0 ? 1 - v0 : v0 - (limit - 1);  // moves needed to enter
        if (needed <= 0) {
            return 0;
        }
        if (d == 0) {
            return n + 1;
        }
        return (needed * n + d - 1) / d;
    };
    const int64_t first = std::max<int64_t>(1, std::max(firstInside(x0, sx, dx, clipWidth),
                                                        firstInside(y0, sy, dy, clipHeight)));
    if (first > n) {
        return;
    }
    const int64_t k0 = first - 1;
    int64_t x = x0 + sx * (k0 * dx / n), y = y0 + sy * (k0 * dy / n);
    int64_t ex = k0 * dx % n, ey = k0 * dy % n;
    for (int64_t k = k0; k < n; ++k) {
        ey += dy;
        if (ey >= n) {
            ey -= n;
            y += sy;
        }
        ex += dx;
        if (ex >= n) {
            ex -= n;
            x += sx;
        }
        if ((x >= clipWidth && (sx > 0 || dx == 0)) || (x <= 0 && (sx < 0 || dx == 0)) ||
            (y >= clipHeight && (sy > 0 || dy == 0)) || (y <= 0 && (sy < 0 || dy == 0))) {
            return;
        }
        if (!visit(k, x, y, x > 0 && x < clipWidth && y > 0 && y < clipHeight)) {
            return;
        }
    }
}
