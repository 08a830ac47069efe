// Float-to-pixel conversions of the tube amplifier's displays. Their inputs come from
// stored parameters and engine levels that nothing clamps (a preset file may hold any
// value), so every conversion is saturating and defined for NaN and the infinities.
#pragma once

#include <cmath>
#include <cstdint>

// trunc(v) held within [lowest, highest]; NaN gives nanValue.
inline int32_t SaturatedTrunc(double v, int32_t lowest, int32_t highest, int32_t nanValue = 0) {
    if (std::isnan(v)) {
        return nanValue;
    }
    if (v <= double(lowest)) {
        return lowest;
    }
    if (v >= double(highest)) {
        return highest;
    }
    return int32_t(std::trunc(v));
}

// Corner coordinates of a curve are held this far out: far beyond any surface, yet small
// enough that differences and products of two of them stay exact in double and in 64 bits.
constexpr int32_t PIXEL_LIMIT = 1 << 20;

inline int32_t PixelFromFloat(double v) { return SaturatedTrunc(v, -PIXEL_LIMIT, PIXEL_LIMIT); }
