// A test surface inside a guard band: the surface is w x h pixels at (guard, guard) of
// a larger buffer, so a write outside it lands in the band (or, beyond, in ASan's way)
// instead of silently in a neighbouring row.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "ui/raster.h"
#include "ui/widget.h"

constexpr uint32_t GUARD_WORD = 0xA5A5A5A5;

template <typename T>
class GuardedSurface {
public:
    GuardedSurface(int32_t w, int32_t h, uint32_t bpp, uint32_t fill = 0, int32_t guard = 8)
        : width(w), height(h), guard_(guard), rowUnits_((w + 2 * guard) * (bpp == 24 ? 3 : 1)),
          buffer_(size_t(rowUnits_) * (h + 2 * guard), T(GUARD_WORD)) {
        format.bitsPerPixel = bpp;
        if (bpp == 16) {  // 5-6-5
            format.redMask = 0xF800;
            format.greenMask = 0x07E0;
            format.blueMask = 0x001F;
            format.redShift = 11;
            format.greenShift = 5;
            format.redBits = 5;
            format.greenBits = 6;
            format.blueBits = 5;
        }
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                SetRaw(x, y, fill);
            }
        }
    }

    pixel** Bits() {
        origin_ = Origin();
        return &origin_;
    }
    int32_t Stride() const { return rowUnits_; }
    void Draw(Widget& widget) { widget.Draw(Bits(), &format, Stride(), width, height); }

    // Raw stored value of pixel (x, y): the word, or the three bytes as 0x00RRGGBB.
    uint32_t Raw(int32_t x, int32_t y) const {
        const T* p = static_cast<const T*>(OriginConst()) + Index(x, y);
        if (format.bitsPerPixel == 24) {
            return LoadPixel24(reinterpret_cast<const uint8_t*>(p));
        }
        return uint32_t(*p);
    }
    void SetRaw(int32_t x, int32_t y, uint32_t v) {
        T* p = static_cast<T*>(Origin()) + Index(x, y);
        if (format.bitsPerPixel == 24) {
            StorePixel24(reinterpret_cast<uint8_t*>(p), v);
        } else {
            *p = T(v);
        }
    }

    // True when nothing outside the surface was written.
    bool GuardIntact() const {
        for (int32_t y = -guard_; y < height + guard_; ++y) {
            for (int32_t x = -guard_; x < width + guard_; ++x) {
                const bool inside = x >= 0 && x < width && y >= 0 && y < height;
                if (!inside && Raw(x, y) != (format.bitsPerPixel == 24 ? 0xA5A5A5 : uint32_t(T(GUARD_WORD)))) {
                    return false;
                }
            }
        }
        return true;
    }

    std::set<std::pair<int32_t, int32_t>> ChangedFrom(uint32_t fill) const {
        std::set<std::pair<int32_t, int32_t>> out;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                if (Raw(x, y) != fill) {
                    out.insert({x, y});
                }
            }
        }
        return out;
    }

    PixelFormat format = {};
    int32_t width, height;

private:
    int32_t Index(int32_t x, int32_t y) const { return y * rowUnits_ + (format.bitsPerPixel == 24 ? 3 * x : x); }
    void* Origin() { return buffer_.data() + Index(guard_, guard_); }
    const void* OriginConst() const { return buffer_.data() + Index(guard_, guard_); }

    int32_t guard_;
    int32_t rowUnits_;
    std::vector<T> buffer_;
    void* origin_ = nullptr;
};

typedef GuardedSurface<uint32_t> Canvas;
typedef GuardedSurface<uint8_t> Canvas24;
typedef GuardedSurface<uint16_t> Canvas16;

typedef std::set<std::pair<int32_t, int32_t>> PixelSet;

// Every pixel of the rectangle with corners (left, top) and (right, bottom), inclusive.
inline PixelSet RectPixels(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    PixelSet out;
    for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x) {
            out.insert({x, y});
        }
    }
    return out;
}
