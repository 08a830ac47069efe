/*
 * Converts sample arrays between 8-, 16-, 24- and 32-bit integers and floats on the 16-bit scale,
 * and scales or copies arrays with strides. The contiguous forms pass strides of 1 to their
 * strided twins. Element-by-element mappings run through MapStrided, while the float-to-integer
 * conversions share ConvertClipping and return its clip count. The 16-bit one first takes blocks
 * of four with SSE2 where it can and leaves the remainder to that shared loop, so both paths must
 * give the same result for the same sample.
 */
#include "host/sample_converters.h"

#include <cmath>
#include <cstring>

#ifdef __SSE__
#include <xmmintrin.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// 32767.0f shifted left by one: the clip test drops the sign bit and compares the rest
// as an unsigned word, so NaN and infinity (all-ones exponent) count as clipped too.
constexpr uint32_t CLIP_BITS = 0x8DFFFC00u;

// Goes through memcpy because reading a float through an integer pointer would break the aliasing
// rules.
inline uint32_t BitsOf(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return bits;
}

inline bool IsClipped(uint32_t bits) { return (bits << 1) > CLIP_BITS; }
inline bool IsNegative(uint32_t bits) { return (bits >> 31) != 0; }

// Round in the current mode (nearest, ties to even, unless a caller changed it): one
// SSE conversion instruction where there is one.
inline int32_t RoundCurrent(float x) {
#ifdef __SSE__
    // NaN or a value outside the int32 range would come back as the lowest int32, so the clip test
    // has to come first.
    return _mm_cvtss_si32(_mm_set_ss(x));
#else
    return static_cast<int32_t>(std::lrintf(x));
#endif
}

// Reads three bytes, lowest first. The xor and subtraction extend the sign from bit 23: FF FF FF
// becomes 0x7FFFFF - 0x800000 = -1, and 00 00 80 becomes -8388608. Dividing by 256 puts the latter
// at -32768.0; a 24-bit integer fits a float exactly, so nothing is lost.
inline float Int24At(const uint8_t* p) {
    const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) |
                                           (static_cast<uint32_t>(p[1]) << 8) |
                                           (static_cast<uint32_t>(p[2]) << 16));
    return static_cast<float>((v ^ 0x800000) - 0x800000) * (1.0f / 256.0f);
}

// Keeps the low three bytes, which hold the whole two's complement value while v stays within 24
// bits; the callers' top of 8388607 ensures that.
inline void PutInt24(uint8_t* p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
}

// dst[i x dstStride] = f(src[i x srcStride]) for i below n.
template <typename D, typename S, typename F>
inline void MapStrided(D* dst, const S* src, uint32_t n, uint32_t dstStride, uint32_t srcStride,
                       F f) {
    // Each element is read before its result is stored, so scaling an array onto itself works when
    // both strides are equal.
    for (uint32_t i = 0; i < n; ++i) {
        dst[i * dstStride] = f(src[i * srcStride]);
    }
}

// The loop of every integer-from-float member: x times unit, rounded, or +-top when
// the clip test fires; write(i, value) stores sample i. Returns the clip count.
template <typename Write>
inline uint32_t ConvertClipping(const float* src, uint32_t n, uint32_t srcStride, float unit,
                                int32_t top, Write write) {
    uint32_t clipped = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const float x = src[i * srcStride];
        const uint32_t bits = BitsOf(x);
        // Testing x before it is multiplied keeps the product in range: the largest unclipped
        // 32-bit result is 32767 x 65536 = 2147418112. Anything above 32767.0 goes straight to
        // top, so 24-bit output steps from 8388352 to 8388607.
        if (IsClipped(bits)) {
            ++clipped;
            write(i, IsNegative(bits) ? -top : top);
        } else {
            write(i, RoundCurrent(x * unit));
        }
    }
    return clipped;
}

// Takes the high byte without rounding and moves zero to 128; the cast drops the carry. -32768
// gives 0x80 + 0x80 = 0x100, stored as 0, -1 gives 127 and 32767 gives 255.
inline uint8_t HighBytePlus128(int16_t s) {
    return static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) + 128u);
}

// Maps 0 to -32768, 128 to 0 and 255 to 32512, so the top of the 16-bit range is not reached.
// HighBytePlus128 turns each result back into the same byte.
inline int16_t FromUint8(uint8_t b) { return static_cast<int16_t>((b - 128) * 256); }

}  // namespace

void ConvertInt16ToFloat(float* dst, const int16_t* src, uint32_t n) {
    ConvertInt16ToFloatStrided(dst, src, n, 1, 1);
}

void ConvertInt16ToFloatStrided(float* dst, const int16_t* src, uint32_t n, uint32_t dstStride,
                                uint32_t srcStride) {
    MapStrided(dst, src, n, dstStride, srcStride, [](auto x) { return x; });
}

uint32_t ConvertFloatToInt16(int16_t* dst, const float* src, uint32_t n) {
    return ConvertFloatToInt16Strided(dst, src, n, 1, 1);
}

uint32_t ConvertFloatToInt16Strided(int16_t* dst, const float* src, uint32_t n,
                                    uint32_t dstStride, uint32_t srcStride) {
    uint32_t done = 0;
    uint32_t clipped = 0;
#ifdef __SSE2__
    // Four floats can be loaded at once only from a contiguous source. With another source stride
    // done stays 0 and the scalar loop below handles the whole array.
    if (srcStride == 1) {
        // Four samples at a time with the same clip test on the bit patterns (as signed
        // words after flipping the top bit, SSE2 having no unsigned compare) and the
        // same conversion instruction, rounding in the current mode; each result then
        // goes to its own element, so the elements between them stay untouched.
        const __m128i flip = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
        const __m128i limit = _mm_set1_epi32(static_cast<int32_t>(CLIP_BITS ^ 0x80000000u));
        const __m128i top = _mm_set1_epi32(32767);
        const __m128i twiceTop = _mm_set1_epi32(2 * 32767);
        __m128i clips = _mm_setzero_si128();
        for (; done + 4 <= n; done += 4) {
            // The unaligned load lets src start at any float.
            const __m128 x = _mm_loadu_ps(src + done);
            const __m128i bits = _mm_castps_si128(x);
            const __m128i over = _mm_cmpgt_epi32(_mm_xor_si128(_mm_slli_epi32(bits, 1), flip), limit);
            // +32767 for a clear sign bit, -32767 for a set one.
            const __m128i bound = _mm_sub_epi32(top, _mm_and_si128(_mm_srai_epi32(bits, 31), twiceTop));
            // Picks the bound where the mask is set and the rounded value elsewhere. The
            // conversion yields the lowest int32 for NaN or huge input, but those lanes are masked
            // out.
            const __m128i v = _mm_or_si128(_mm_and_si128(over, bound),
                                           _mm_andnot_si128(over, _mm_cvtps_epi32(x)));
            // A clipped lane holds -1 in the mask, so subtracting it adds one to that lane's
            // count.
            clips = _mm_sub_epi32(clips, over);
            // Narrows to 16 bits because SSE2 can extract single words but not single 32-bit
            // lanes. Saturation never alters a value here, as each is already within +-32767.
            const __m128i words = _mm_packs_epi32(v, v);
            int16_t* d = dst + done * dstStride;
            d[0] = static_cast<int16_t>(_mm_extract_epi16(words, 0));
            d[dstStride] = static_cast<int16_t>(_mm_extract_epi16(words, 1));
            d[2 * dstStride] = static_cast<int16_t>(_mm_extract_epi16(words, 2));
            d[3 * dstStride] = static_cast<int16_t>(_mm_extract_epi16(words, 3));
        }
        // The aligned store below needs a 16-byte boundary.
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), clips);
        clipped = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
#endif
    // Finishes what the blocks left: with n = 10 and a contiguous source, done is 8 and two
    // samples remain. The loop counts from 0 again, so the source pointer is advanced and done is
    // added back to the destination index.
    return clipped + ConvertClipping(src + done * srcStride, n - done, srcStride, 1.0f, 32767,
                                     [=](uint32_t i, int32_t v) {
                                         dst[(done + i) * dstStride] = static_cast<int16_t>(v);
                                     });
}

void ScaleFloatPow2(float* dst, const float* src, uint32_t n, int32_t k) {
    ScaleFloatPow2Strided(dst, src, n, k, 1, 1);
}

void ScaleFloatPow2Strided(float* dst, const float* src, uint32_t n, int32_t k,
                           uint32_t dstStride, uint32_t srcStride) {
    // Multiplies by 2 to the power k, changing only the exponent unless the result overflows or
    // becomes denormal; k = -15 takes 32768.0 to 1.0.
    MapStrided(dst, src, n, dstStride, srcStride, [k](float x) { return std::ldexp(x, k); });
}

void ScaleFloat(float* dst, const float* src, uint32_t n, float gain) {
    ScaleFloatStrided(dst, src, n, gain, 1, 1);
}

void ScaleFloatStrided(float* dst, const float* src, uint32_t n, float gain, uint32_t dstStride,
                       uint32_t srcStride) {
    MapStrided(dst, src, n, dstStride, srcStride, [gain](float x) { return x * gain; });
}

void Copy32Strided(uint32_t* dst, const uint32_t* src, uint32_t n, uint32_t dstStride,
                   uint32_t srcStride) {
    // Words move as integers, so any 32-bit pattern arrives unchanged.
    MapStrided(dst, src, n, dstStride, srcStride, [](auto x) { return x; });
}

void ConvertInt24ToFloat(float* dst, const uint8_t* src, uint32_t n) {
    ConvertInt24ToFloatStrided(dst, src, n, 1, 1);
}

void ConvertInt24ToFloatStrided(float* dst, const uint8_t* src, uint32_t n, uint32_t dstStride,
                                uint32_t srcStride) {
    for (uint32_t i = 0; i < n; ++i) {
        // The stride counts 3-byte samples, hence the factor 3: with a stride of 2, sample 1
        // starts at byte 6.
        dst[i * dstStride] = Int24At(src + 3 * i * srcStride);
    }
}

uint32_t ConvertFloatToInt24(uint8_t* dst, const float* src, uint32_t n) {
    return ConvertFloatToInt24Strided(dst, src, n, 1, 1);
}

uint32_t ConvertFloatToInt24Strided(uint8_t* dst, const float* src, uint32_t n,
                                    uint32_t dstStride, uint32_t srcStride) {
    return ConvertClipping(src, n, srcStride, 256.0f, 8388607, [=](uint32_t i, int32_t v) {
        PutInt24(dst + 3 * i * dstStride, v);
    });
}

void ConvertInt32ToFloat(float* dst, const int32_t* src, uint32_t n) {
    ConvertInt32ToFloatStrided(dst, src, n, 1, 1);
}

void ConvertInt32ToFloatStrided(float* dst, const int32_t* src, uint32_t n, uint32_t dstStride,
                                uint32_t srcStride) {
    // A float holds 24 significant bits, so large values are rounded: 2147483647 normally becomes
    // 32768.0, which ConvertFloatToInt32 would then count as a clip.
    MapStrided(dst, src, n, dstStride, srcStride,
               [](int32_t x) { return static_cast<float>(x) * (1.0f / 65536.0f); });
}

uint32_t ConvertFloatToInt32(int32_t* dst, const float* src, uint32_t n) {
    return ConvertFloatToInt32Strided(dst, src, n, 1, 1);
}

uint32_t ConvertFloatToInt32Strided(int32_t* dst, const float* src, uint32_t n,
                                    uint32_t dstStride, uint32_t srcStride) {
    return ConvertClipping(src, n, srcStride, 65536.0f, 2147483647, [=](uint32_t i, int32_t v) {
        dst[i * dstStride] = v;
    });
}

void Copy16Strided(int16_t* dst, const int16_t* src, uint32_t n, uint32_t dstStride,
                   uint32_t srcStride) {
    MapStrided(dst, src, n, dstStride, srcStride, [](auto x) { return x; });
}

void ConvertUint8ToInt16(int16_t* dst, const uint8_t* src, uint32_t n) {
    ConvertUint8ToInt16Strided(dst, src, n, 1, 1);
}

void ConvertUint8ToFloat(float* dst, const uint8_t* src, uint32_t n) {
    ConvertUint8ToFloatStrided(dst, src, n, 1, 1);
}

void ConvertInt16ToUint8(uint8_t* dst, const int16_t* src, uint32_t n) {
    ConvertInt16ToUint8Strided(dst, src, n, 1, 1);
}

void ConvertUint8ToInt16Strided(int16_t* dst, const uint8_t* src, uint32_t n, uint32_t dstStride,
                                uint32_t srcStride) {
    MapStrided(dst, src, n, dstStride, srcStride, [](uint8_t x) { return FromUint8(x); });
}

void ConvertUint8ToFloatStrided(float* dst, const uint8_t* src, uint32_t n, uint32_t dstStride,
                                uint32_t srcStride) {
    // Uses the same 16-bit step as ConvertUint8ToInt16Strided, so both give equal sample values.
    MapStrided(dst, src, n, dstStride, srcStride, [](uint8_t x) { return FromUint8(x); });
}

void ConvertInt16ToUint8Strided(uint8_t* dst, const int16_t* src, uint32_t n, uint32_t dstStride,
                                uint32_t srcStride) {
    MapStrided(dst, src, n, dstStride, srcStride, [](int16_t x) { return HighBytePlus128(x); });
}
