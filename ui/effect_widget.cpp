/*
 * Draw clips the widget's rectangle to the surface, wraps the surface in the accessor struct for
 * its depth and hands both to RunEffect, which runs the first effect whose flag is set. The three
 * accessor structs offer the same operations, so an effect is written once as a template and never
 * needs to know the pixel layout. Effects work in place on the surface, which makes the direction
 * of the loops part of their result; only Rotate can read from a private copy instead. The
 * caller's clip limits double as the surface's size in the reads and writes.
 */
#include "ui/effect_widget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Pixel access for one surface depth. Values are the stored pixels (0x00RRGGBB for 24-
// and 32-bit surfaces, the packed word for 16-bit ones).
struct Surface32 {
    uint32_t* base;
    // Counted in pixels here and in Surface16, but in bytes in Surface24; RowBytes hides the
    // difference. It is 64-bit so that y * stride cannot overflow 32 bits.
    int64_t stride;
    uint32_t Get(int64_t x, int64_t y) const { return base[y * stride + x]; }
    void Set(int64_t x, int64_t y, uint32_t v) const { base[y * stride + x] = v; }
    uint32_t Pack(uint32_t colour) const { return colour; }
    uint32_t Blend(uint32_t d, uint32_t c, uint32_t t) const { return BlendRgb(d, c, t); }
    // The same geometry over another buffer, which lets Rotate read its copy with the code that
    // reads the surface.
    Surface32 At(void* other) const { return Surface32{static_cast<uint32_t*>(other), stride}; }
    size_t RowBytes() const { return size_t(stride) * 4; }
};

struct Surface24 {
    uint8_t* base;
    int64_t stride;  // bytes
    uint32_t Get(int64_t x, int64_t y) const { return LoadPixel24(base + y * stride + 3 * x); }
    void Set(int64_t x, int64_t y, uint32_t v) const { StorePixel24(base + y * stride + 3 * x, v); }
    uint32_t Pack(uint32_t colour) const { return colour & 0xFFFFFF; }
    uint32_t Blend(uint32_t d, uint32_t c, uint32_t t) const { return BlendRgb(d, c, t); }
    Surface24 At(void* other) const { return Surface24{static_cast<uint8_t*>(other), stride}; }
    size_t RowBytes() const { return size_t(stride); }
};

struct Surface16 {
    uint16_t* base;
    int64_t stride;
    // Borrowed from the caller of Draw; Pack and Blend need it because the 16-bit channel layout
    // varies.
    const PixelFormat* format;
    uint32_t Get(int64_t x, int64_t y) const { return base[y * stride + x]; }
    void Set(int64_t x, int64_t y, uint32_t v) const { base[y * stride + x] = uint16_t(v); }
    uint32_t Pack(uint32_t colour) const { return PackPixel16(colour, format); }
    uint32_t Blend(uint32_t d, uint32_t c, uint32_t t) const { return Blend16(d, c, t, format); }
    Surface16 At(void* other) const { return Surface16{static_cast<uint16_t*>(other), stride, format}; }
    size_t RowBytes() const { return size_t(stride) * 2; }
};

// The five-point smear of one pixel: ((u + d + l + r) * 3 + c * 4) >> 4 per channel.
uint32_t SmearChannels(uint32_t c, uint32_t l, uint32_t r, uint32_t u, uint32_t d, const uint32_t* masks,
                       const uint32_t* shifts) {
    // The weights 3 + 3 + 3 + 3 + 4 add up to 16, so the shift by 4 normalises and a channel
    // cannot exceed its own maximum. With all neighbours at 100 and a centre of 200 the result is
    // (1200 + 800) >> 4 = 125. The fraction is dropped, so a lone 1 in the centre becomes 0.
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        auto ch = [&](uint32_t v) { return (v & masks[i]) >> shifts[i]; };
        const uint32_t mixed = ((ch(u) + ch(d) + ch(l) + ch(r)) * 3 + ch(c) * 4) >> 4;
        out |= (mixed << shifts[i]) & masks[i];
    }
    return out;
}

// Truncation toward zero, saturated to the 32-bit range.
int64_t Trunc(double v) {
    // Only NaN differs from itself. Without this test the clamp below would turn it into
    // 2147483647.
    if (!(v == v)) {
        return 0;
    }
    v = std::trunc(v);
    return int64_t(std::max(-2147483648.0, std::min(2147483647.0, v)));
}

// X and Y stay negative when the widget begins left of or above the surface, which keeps patterns
// and rotations anchored to the widget; loops that touch pixels start from L and T instead.
struct Bounds {
    int64_t X, Y, R, Q;  // origin and the last column and row of the clipped rectangle
    int64_t L, T;        // the first column and row that lie on the surface
};

template <typename S>
void Grid(const S& s, const Bounds& b, int32_t pitch, uint32_t colour) {
    // Zero would divide by zero in the row test, and a negative pitch would never advance the
    // column loop.
    if (pitch <= 0) {
        return;
    }
    const uint32_t c = s.Pack(colour);
    for (int64_t y = b.T; y < b.Q; ++y) {
        // Full rows sit at multiples of the pitch counted from the surface's top, while the
        // columns below are counted from the widget's left edge.
        if (y % pitch == 0) {
            for (int64_t x = b.L; x < b.R; ++x) {
                s.Set(x, y, c);
            }
        } else {
            int64_t x = b.X;
            if (x < 0) {
                // Steps in by whole pitches so the columns keep their phase: with x = -7 and pitch
                // 5, (7 + 4) / 5 = 2 steps give x = 3.
                x += ((-x + pitch - 1) / pitch) * pitch;
            }
            for (; x < b.R; x += pitch) {
                s.Set(x, y, c);
            }
        }
    }
}

template <typename S>
void Fill(const S& s, const Bounds& b, uint32_t colour, uint32_t t) {
    const uint32_t c = s.Pack(colour);
    // Q and R are themselves the last row and column, so these exclusive loops leave that row and
    // column untouched.
    for (int64_t y = b.T; y < b.Q; ++y) {
        for (int64_t x = b.L; x < b.R; ++x) {
            s.Set(x, y, s.Blend(s.Get(x, y), c, t));
        }
    }
}

template <typename S>
void Blur(const S& s, const Bounds& b, uint32_t passes, const uint32_t* masks, const uint32_t* shifts) {
    // Insets the area so that the four neighbours read below lie inside the clipped rectangle and
    // on the surface.
    const int64_t top = std::max<int64_t>(b.Y + 1, 1), left = std::max<int64_t>(b.X + 1, 1);
    const int64_t bottom = b.Q - 2, right = b.R - 2;
    // Also spares a large pass count from spinning over an empty area.
    if (passes == 0 || top > bottom || left > right) {
        return;
    }
    for (uint32_t pass = 0; pass < passes; ++pass) {
        // Smearing is in place: the left and upper neighbours already hold this pass's result,
        // while the right and lower ones still hold the previous one. Changing the loop order
        // changes the picture.
        for (int64_t y = top; y <= bottom; ++y) {
            for (int64_t x = left; x <= right; ++x) {
                const uint32_t c = s.Get(x, y), l = s.Get(x - 1, y), r = s.Get(x + 1, y);
                const uint32_t u = s.Get(x, y - 1), d = s.Get(x, y + 1);
                // Five zero pixels would smear to zero again, so skipping them only saves work.
                if ((c | l | r | u | d) != 0) {
                    s.Set(x, y, SmearChannels(c, l, r, u, d, masks, shifts));
                }
            }
        }
    }
}

template <typename S>
void ShiftLeft(const S& s, const Bounds& b, int32_t distance, int32_t clipRight) {
    if (distance == 0) {
        return;
    }
    for (int64_t y = b.T; y < b.Q; ++y) {
        // For a positive distance the source lies to the right, so going left to right reads it
        // before it is overwritten: at distance 3, column 10 takes column 13 first. The source is
        // limited by clipRight rather than by R, so pixels from beyond the widget can move in.
        for (int64_t x = b.L; x < b.R; ++x) {
            const int64_t from = x + distance;
            if (from >= 0 && from < clipRight) {  // a column off the row is left alone
                s.Set(x, y, s.Get(from, y));
            }
        }
    }
}

template <typename S>
void ShiftRight(const S& s, const Bounds& b, int32_t distance, int32_t clipRight) {
    if (distance == 0) {
        return;
    }
    const int64_t last = std::max<int64_t>(b.X + 1, 0);
    for (int64_t y = b.T; y < b.Q; ++y) {
        // The mirror of ShiftLeft: going right to left reads a source on the left before it is
        // overwritten. This loop includes column R and stops after X + 1, so the widget's first
        // column keeps its pixel.
        for (int64_t x = b.R; x >= last; --x) {
            const int64_t from = x - distance;
            if (from >= 0 && from < clipRight) {
                s.Set(x, y, s.Get(from, y));
            }
        }
    }
}

template <typename S>
void Rotate(const S& s, const Bounds& b, const EffectWidget& w, int32_t clipRight, int32_t clipBottom) {
    // Source rows are counted from the surface's top, so at most clipBottom exist.
    const int64_t rows = std::min<int64_t>(b.Q - b.Y, clipBottom);
    if (rows <= 0) {
        return;
    }
    // By default the source is the live surface, so later rows may pick up pixels that earlier
    // rows have already written. EFFECT_ROTATE_FROM_COPY avoids that at the cost of an allocation
    // per Draw.
    S source = s;
    uint8_t* copy = nullptr;
    if (w.effectFlags & EFFECT_ROTATE_FROM_COPY) {
        const size_t bytes = size_t(rows) * s.RowBytes();
        copy = new (std::nothrow) uint8_t[bytes];
        // Without memory for the copy the rotation is skipped and the surface stays as it was.
        if (copy == nullptr) {
            return;
        }
        std::memcpy(copy, s.base, bytes);
        source = s.At(copy);
    }
    const int64_t A = w.paramA, B = w.paramB;
    // Turns both ends of each row around (A, B) and lays the source pixels along the line between
    // them. With A = B = 5, cosine 0, sine 1, X = 0, R = 10 and y = 3, the ends are (7, 0) and (7,
    // 10), so the row becomes a column. Source pixel k of row r is counted from the surface's
    // origin, not from the widget's.
    for (int64_t r = 0; r < rows; ++r) {
        const int64_t y = b.Y + r;
        const int64_t xs = A + Trunc(double(b.X - A) * w.cosine) - Trunc(double(y - B) * w.sine);
        const int64_t ys = B + Trunc(double(b.X - A) * w.sine) + Trunc(double(y - B) * w.cosine);
        const int64_t xe = A + Trunc(double(b.R - A) * w.cosine) - Trunc(double(y - B) * w.sine);
        const int64_t ye = B + Trunc(double(b.R - A) * w.sine) + Trunc(double(y - B) * w.cosine);
        WalkLine(xs, ys, xe, ye, clipRight, clipBottom, [&](int64_t k, int64_t x, int64_t py, bool inside) {
            if (k >= clipRight) {
                return false;  // the source row has no pixel k
            }
            if (inside) {
                s.Set(x, py, source.Get(k, r));
            }
            return true;
        });
    }
    delete[] copy;
}

template <typename S>
void Band(const S& s, const Bounds& b, const EffectWidget& w, int32_t clipRight, int32_t clipBottom) {
    const int64_t A = w.paramA, B = w.paramB, C = w.paramC;
    const int64_t t = w.effectiveTransparency;
    if (A <= 0) {
        return;  // no half width, no band
    }
    const uint32_t c = s.Pack(w.colour);
    // Draws one slanted line from column 0 to R, falling from row i + B to row i - B, so i is the
    // row at its middle. The level is truncated and held to 0..255 before it reaches Blend.
    auto line = [&](int64_t i, double level) {
        const uint32_t a = uint32_t(std::max(0.0, std::min(255.0, std::trunc(level))));
        WalkLine(0, i + B, b.R, i - B, clipRight, clipBottom, [&](int64_t, int64_t x, int64_t y, bool inside) {
            if (inside) {
                s.Set(x, y, s.Blend(s.Get(x, y), c, a));
            }
            return true;
        });
    };
    // The level falls from 255 towards line C and climbs again after it. With A = 51 and t = 0 the
    // step is 5: lines C - 51 to C - 1 run from 255 down to 5, and C to C + 49 from 5 up to 250.
    // When t is at least A, both loops are empty.
    const double step = 255.0 / double(A);
    double level = 255.0;
    for (int64_t i = C - A + t; i < C; ++i) {
        line(i, level);
        level -= step;
        if (level < double(t)) {
            break;
        }
    }
    // Takes back the last decrement, so line C starts at the level of the last line drawn above
    // it.
    level += step;
    for (int64_t i = C; i < C - t + A; ++i) {
        line(i, level);
        level += step;
        if (level >= 255.0) {
            break;
        }
    }
}

template <typename S>
void RunEffect(const S& s, const Bounds& b, const EffectWidget& w, int32_t clipRight, int32_t clipBottom,
               const uint32_t* masks, const uint32_t* shifts) {
    // The order of the tests is the priority: flags 1 and 2 together give only the grid. Since
    // effectFlags starts as EFFECT_GRID, another effect needs that bit cleared, and a reserved bit
    // suppresses rotation and band.
    const uint32_t f = w.effectFlags;
    if (f & EFFECT_GRID) {
        Grid(s, b, w.paramC, w.colour);
    } else if (f & EFFECT_FILL) {
        Fill(s, b, w.colour, w.effectiveTransparency);
    } else if (f & EFFECT_BLUR) {
        Blur(s, b, w.value, masks, shifts);
    } else if (f & EFFECT_SHIFT_LEFT) {
        ShiftLeft(s, b, w.paramC, clipRight);
    } else if (f & EFFECT_SHIFT_RIGHT) {
        ShiftRight(s, b, w.paramC, clipRight);
    } else if (f & (32 | 64)) {
        // Reserved bits: nothing is drawn.
    } else if (f & EFFECT_ROTATE) {
        Rotate(s, b, w, clipRight, clipBottom);
    } else if (f & EFFECT_BAND) {
        Band(s, b, w, clipRight, clipBottom);
    }
}

}  // namespace

EffectWidget::EffectWidget(WidgetHost* host, uint32_t id) : Widget(host, id) {}

EffectWidget::~EffectWidget() = default;

int32_t EffectWidget::TransitionValue() { return int32_t(value); }

int32_t EffectWidget::TransitionDistance(Widget* target) {
    // Only another effect widget carries a value to travel to.
    const auto* other = dynamic_cast<const EffectWidget*>(target);
    // The unsigned difference wraps and reads back as signed: from 10 to 4 gives -6. A null target
    // also yields 0.
    return other != nullptr ? int32_t(other->value - value) : 0;
}

// Adding a half before truncating rounds a non-negative position to the nearest whole: 6.4 gives 6
// and 6.5 gives 7.
void EffectWidget::TransitionApply(Widget*, double position) { value = uint32_t(int32_t(Trunc(position + 0.5))); }

void EffectWidget::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                        int32_t clipBottom) {
    if (absoluteX >= clipRight || absoluteY >= clipBottom) {
        return;
    }
    Bounds b;
    b.X = absoluteX;
    b.Y = absoluteY;
    // Widened to 64 bits because subtracting a very negative position could overflow 32.
    const int64_t w = std::min<int64_t>(width, int64_t(clipRight) - absoluteX);
    const int64_t h = std::min<int64_t>(height, int64_t(clipBottom) - absoluteY);
    if (w < 1 || h < 1) {
        return;
    }
    // With absoluteX = -3, width 10 and clipRight 100, X is -3, R is 6 and L is 0. A widget wholly
    // to the left gets a negative R, which leaves the column loops empty.
    b.R = b.X + w - 1;
    b.Q = b.Y + h - 1;
    b.L = std::max<int64_t>(b.X, 0);
    b.T = std::max<int64_t>(b.Y, 0);
    static const uint32_t rgbMasks[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    static const uint32_t rgbShifts[3] = {16, 8, 0};
    switch (format->bitsPerPixel) {
    case 32:
        RunEffect(Surface32{static_cast<uint32_t*>(*bits), stride}, b, *this, clipRight, clipBottom, rgbMasks,
                  rgbShifts);
        break;
    case 24:
        RunEffect(Surface24{static_cast<uint8_t*>(*bits), stride}, b, *this, clipRight, clipBottom, rgbMasks,
                  rgbShifts);
        break;
    case 16: {
        // The smear separates channels with the format's own masks, since 16-bit surfaces do not
        // share one layout.
        const uint32_t masks[3] = {format->redMask, format->greenMask, format->blueMask};
        const uint32_t shifts[3] = {format->redShift, format->greenShift, format->blueShift};
        RunEffect(Surface16{static_cast<uint16_t*>(*bits), stride, format}, b, *this, clipRight, clipBottom, masks,
                  shifts);
        break;
    }
    default:
        break;
    }
}
