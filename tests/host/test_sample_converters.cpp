/*
 * Feeds hand-picked, random and exhaustive inputs to the sample converters and compares the
 * results with literals or with values worked out in double or integer arithmetic. Floats here are
 * on the 16-bit scale: 1.0 is one 16-bit step, 256 steps at 24 bits and 65536 at 32 bits. For
 * float-to-integer conversions Model gives the expected value and clip flag, using NearestEven to
 * round, and Int24At turns packed three-byte output into a number that can be compared with it.
 * Strided forms are checked against the contiguous form or the model, often with filler in the
 * gaps that must survive. The tests share only constants and helpers, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "host/sample_converters.h"

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

// A quiet NaN with the sign bit set, built from its bit pattern so that the sign is certain. It
// must clip to the negative end, where the plain NaN clips to the positive one.
float NegativeNaN() {
    const uint32_t bits = 0xFFC00000u;
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// Nearest integer with ties to even, written out in double without the library's
// rounding functions.
double NearestEven(double v) {
    // Adding a half and flooring sends every tie upwards, so only a tie that landed on an odd
    // number needs correcting: 2.5 gives 3 and steps back to 2, while 1.5 gives 2 and stays.
    double r = std::floor(v + 0.5);
    // fmod keeps the sign of its first argument, so the test is against zero and not one: -1.5
    // gives r = -1, fmod gives -1, and the result becomes -2.
    if (r - v == 0.5 && std::fmod(r, 2.0) != 0.0) {
        r -= 1.0;
    }
    return r;
}

// The reference of every integer-from-float member: x on the 16-bit scale, clipped
// at |x| > 32767 or NaN to +-top by the sign bit, else round(x * unit).
struct Expected {
    // A double, because the 32-bit top value 2147483647 has no exact float.
    double value;
    bool clipped;
};
Expected Model(float x, double unit, double top) {
    // NaN needs its own test, since comparing it with 32767 is false. The limit applies to x
    // before scaling, so an input clips at all three widths or at none. Exactly 32767.0 is not
    // clipped: at 24 bits it gives 8388352, while 32767.4 jumps to the top, 8388607.
    if (std::isnan(x) || std::fabs(static_cast<double>(x)) > 32767.0) {
        // signbit also reads the sign of a NaN, which x < 0 could not. The negative end is -top,
        // so -32768.0 becomes -32767 at 16 bits.
        return {std::signbit(x) ? -top : top, true};
    }
    // With the power-of-two units used here the product is exact in double, so the value is
    // rounded only once.
    return {NearestEven(static_cast<double>(x) * unit), false};
}

// Assembles a little-endian three-byte sample and extends its sign: bytes 00 FF FF read as
// 0xFFFF00 = 16776960, less 16777216 is -256.
int32_t Int24At(const uint8_t* p) {
    int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    return v >= 0x800000 ? v - 0x1000000 : v;
}

// Every edge the clip test must get right, through all three widths.
TEST(SampleConverters, FloatToIntegerEdgesMatchTheModelAtEveryWidth) {
    // Values on both sides of the limit, ties, signed zeros and non-finite values. The nextafter
    // entry is 32767 - 2^-9, which rounds up to 32767 at 16 bits but must not count as a clip. The
    // 22 entries leave two over after whole groups of four.
    const std::vector<float> inputs = {32767.0f, 32767.4f, -32767.0f, -32768.0f, 1.5f, 2.5f, NaN,
                                       NegativeNaN(), INF, -INF, 32767.5f, -32767.5f, 32766.5f,
                                       -32766.5f, 0.5f, -0.5f, -1.5f, 0.0f, -0.0f, 1e-30f,
                                       std::nextafter(32767.0f, 0.0f), 100000.0f};
    const uint32_t n = static_cast<uint32_t>(inputs.size());
    std::vector<int16_t> out16(n);
    std::vector<uint8_t> out24(3 * n);
    std::vector<int32_t> out32(n);
    uint32_t expectedClips = 0;
    for (float x : inputs) {
        // Unit and top do not affect the clipped flag, so this one count serves all three widths.
        expectedClips += Model(x, 1.0, 32767.0).clipped ? 1 : 0;
    }
    EXPECT_EQ(ConvertFloatToInt16(out16.data(), inputs.data(), n), expectedClips);
    EXPECT_EQ(ConvertFloatToInt24(out24.data(), inputs.data(), n), expectedClips);
    EXPECT_EQ(ConvertFloatToInt32(out32.data(), inputs.data(), n), expectedClips);
    for (uint32_t i = 0; i < n; ++i) {
        SCOPED_TRACE(inputs[i]);
        EXPECT_EQ(out16[i], Model(inputs[i], 1.0, 32767.0).value);
        EXPECT_EQ(Int24At(&out24[3 * i]), Model(inputs[i], 256.0, 8388607.0).value);
        EXPECT_EQ(out32[i], Model(inputs[i], 65536.0, 2147483647.0).value);
    }
}

// The same edges into every other and every third element, each edge at every place in
// a group of four and every count from 0 on: each converted element matches the model,
// the clip count is that of the converted ones, and nothing between or after is touched.
TEST(SampleConverters, StridedInt16EdgesAtEveryPositionAndCount) {
    const std::vector<float> edges = {32767.0f, 32767.4f, -32767.0f, -32768.0f, 1.5f, 2.5f, NaN,
                                      NegativeNaN(), INF, -INF, 32767.5f, -32767.5f, -0.5f,
                                      -1.5f, -0.0f, 1e-30f, std::nextafter(32767.0f, 0.0f)};
    for (uint32_t dstStride : {2u, 3u}) {
        for (uint32_t lead = 0; lead < 4; ++lead) {
            // The filler 7.25 converts to 7 without clipping. Zero to three of them in front move
            // each edge through all four places of a group.
            std::vector<float> src(lead, 7.25f);
            src.insert(src.end(), edges.begin(), edges.end());
            for (uint32_t n = 0; n <= src.size(); ++n) {
                SCOPED_TRACE(testing::Message() << "stride " << dstStride << ", lead " << lead << ", n " << n);
                // Four elements beyond the last stride catch a write past the end. No input here
                // converts to 0x5A5A, so a changed filler is always visible.
                std::vector<int16_t> dst(dstStride * src.size() + 4, 0x5A5A);
                uint32_t expectedClips = 0;
                for (uint32_t i = 0; i < n; ++i) expectedClips += Model(src[i], 1.0, 32767.0).clipped;
                EXPECT_EQ(ConvertFloatToInt16Strided(dst.data(), src.data(), n, dstStride, 1), expectedClips);
                for (uint32_t j = 0; j < dst.size(); ++j) {
                    // Element j is a target only if it lies on the stride and its source index is
                    // below n. With stride 3 and n = 2 that is j = 0 and 3.
                    if (j % dstStride == 0 && j / dstStride < n) {
                        ASSERT_EQ(dst[j], Model(src[j / dstStride], 1.0, 32767.0).value) << j;
                    } else {
                        ASSERT_EQ(dst[j], 0x5A5A) << j;
                    }
                }
            }
        }
    }
}

// The list from the converter's description, with its stated results.
TEST(SampleConverters, StridedInt16ConversionOfTheDocumentedValues) {
    const float src[] = {32767.0f, 32767.4f, -32767.0f, -32768.0f, 1.5f, 2.5f, NaN};
    const int16_t expected[] = {32767, 32767, -32767, -32767, 2, 2, 32767};
    int16_t dst[7];
    // The three clips are 32767.4, -32768.0 and NaN.
    EXPECT_EQ(ConvertFloatToInt16Strided(dst, src, 7, 1, 1), 3u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(dst[i], expected[i]) << i;
    }
    EXPECT_EQ(ConvertFloatToInt16Strided(dst, src, 0, 1, 1), 0u);
}

// Writing one channel of an interleaved buffer leaves the other channel alone, and a
// source stride reads every other float.
TEST(SampleConverters, StridesTouchOnlyTheirOwnElements) {
    const float src[8] = {1, -100, 2, -100, 3, -100, 40000, -100};
    int16_t dst[8];
    // The filler differs at each place, so an element moved from its neighbour would show as well
    // as an overwritten one.
    for (int i = 0; i < 8; ++i) dst[i] = static_cast<int16_t>(0x5A5A + i);
    // The destination stride comes before the source stride. The source stride skips each -100,
    // and 40000 is the one clip.
    EXPECT_EQ(ConvertFloatToInt16Strided(dst, src, 4, 2, 2), 1u);
    const int16_t expected16[8] = {1, 0x5A5B, 2, 0x5A5D, 3, 0x5A5F, 32767, 0x5A61};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(dst[i], expected16[i]) << i;
    for (int i = 0; i < 8; ++i) dst[i] = 0;  // n = 0 writes nothing
    EXPECT_EQ(ConvertFloatToInt16Strided(dst + 1, src, 0, 2, 1), 0u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(dst[i], 0);

    uint8_t d24[12];
    std::memset(d24, 0xEE, sizeof(d24));
    // Strides count samples, not bytes: a stride of 2 moves six bytes, so the writes land at bytes
    // 3 and 9 with 1.0 x 256 and 2.0 x 256.
    ConvertFloatToInt24Strided(d24 + 3, src, 2, 2, 2);  // samples 1 and 3 of four
    EXPECT_EQ(Int24At(d24 + 3), 256);
    EXPECT_EQ(Int24At(d24 + 9), 512);
    for (int i : {0, 1, 2, 6, 7, 8}) EXPECT_EQ(d24[i], 0xEE) << i;

    // Reading 24-bit samples: every second 3-byte sample into every third float.
    const uint8_t s24[15] = {0x00, 0x01, 0x00, 0xFF, 0xFF, 0x7F, 0x00, 0xFF, 0xFF,
                             0xAA, 0xAA, 0xAA, 0x00, 0x00, 0x80};
    float f24[7];
    for (float& f : f24) f = 99.0f;
    ConvertInt24ToFloatStrided(f24, s24, 3, 3, 2);  // samples 0, 2 and 4: 256, -256, -8388608
    EXPECT_EQ(f24[0], 1.0f);
    EXPECT_EQ(f24[3], -1.0f);
    EXPECT_EQ(f24[6], -32768.0f);
    for (int i : {1, 2, 4, 5}) EXPECT_EQ(f24[i], 99.0f) << i;

    int32_t d32[4] = {7, 7, 7, 7};
    // Starting at src + 2 with stride 2 reads 2.0 and 3.0, and starting at d32 + 1 fills the odd
    // places only.
    ConvertFloatToInt32Strided(d32 + 1, src + 2, 2, 2, 2);
    EXPECT_EQ(d32[0], 7);
    EXPECT_EQ(d32[1], 2 * 65536);
    EXPECT_EQ(d32[2], 7);
    EXPECT_EQ(d32[3], 3 * 65536);

    const int16_t words[6] = {1, 2, 3, 4, 5, 6};
    int16_t copy16[6] = {};
    Copy16Strided(copy16, words, 3, 2, 2);
    EXPECT_EQ(copy16[0], 1);
    EXPECT_EQ(copy16[1], 0);
    EXPECT_EQ(copy16[2], 3);
    EXPECT_EQ(copy16[4], 5);
    const uint32_t longs[3] = {0xDEADBEEF, 0xFFFFFFFF, 0x7FC00001};  // a NaN pattern survives
    uint32_t copy32[6] = {};
    // The copy must move bits unchanged. Arithmetic on these patterns as floats could alter the
    // NaN ones.
    Copy32Strided(copy32, longs, 3, 2, 1);
    EXPECT_EQ(copy32[0], 0xDEADBEEFu);
    EXPECT_EQ(copy32[2], 0xFFFFFFFFu);
    EXPECT_EQ(copy32[4], 0x7FC00001u);
    // The gaps are zero only if the OR of all three is zero.
    EXPECT_EQ(copy32[1] | copy32[3] | copy32[5], 0u);
}

// Random values across and beyond the range: contiguous and strided forms agree with
// the model and with each other.
TEST(SampleConverters, RandomValuesMatchTheModel) {
    // The fixed seed makes the generator produce the same sequence on every run.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> wide(-40000.0f, 40000.0f);
    std::uniform_int_distribution<int> tie(-32767, 32767);
    std::vector<float> src(4000);
    for (size_t i = 0; i < src.size(); ++i) {
        // Every fourth value lies exactly halfway between two integers, which the wide range would
        // seldom hit. The sum is exact in float, and a draw of 32767 gives 32767.5, which clips.
        src[i] = i % 4 == 0 ? tie(rng) + 0.5f : wide(rng);
    }
    const uint32_t n = static_cast<uint32_t>(src.size());
    std::vector<int16_t> a(n), b(2 * n);
    std::vector<int32_t> c(n);
    std::vector<uint8_t> d(3 * n);
    const uint32_t clipsA = ConvertFloatToInt16(a.data(), src.data(), n);
    EXPECT_EQ(ConvertFloatToInt16Strided(b.data(), src.data(), n, 2, 1), clipsA);
    EXPECT_EQ(ConvertFloatToInt32(c.data(), src.data(), n), clipsA);
    EXPECT_EQ(ConvertFloatToInt24(d.data(), src.data(), n), clipsA);
    uint32_t clips = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const Expected e = Model(src[i], 1.0, 32767.0);
        clips += e.clipped;
        ASSERT_EQ(a[i], e.value) << src[i];
        ASSERT_EQ(b[2 * i], a[i]);
        ASSERT_EQ(c[i], Model(src[i], 65536.0, 2147483647.0).value) << src[i];
        ASSERT_EQ(Int24At(&d[3 * i]), Model(src[i], 256.0, 8388607.0).value) << src[i];
    }
    EXPECT_EQ(clips, clipsA);
}

// Every 24-bit code: read exactly as code / 256, and back unchanged except above the
// clip point 32767 x 256.
TEST(SampleConverters, Int24RoundTripOverEveryCode) {
    // All 2^24 codes at three bytes each take 48 MiB per byte buffer, and the floats take 64 MiB.
    const uint32_t n = 1u << 24;
    std::vector<uint8_t> src(3 * n), back(3 * n);
    for (uint32_t code = 0; code < n; ++code) {
        src[3 * code] = static_cast<uint8_t>(code);
        src[3 * code + 1] = static_cast<uint8_t>(code >> 8);
        src[3 * code + 2] = static_cast<uint8_t>(code >> 16);
    }
    std::vector<float> f(n);
    ConvertInt24ToFloat(f.data(), src.data(), n);
    const uint32_t clips = ConvertFloatToInt24(back.data(), f.data(), n);
    uint32_t expectedClips = 0;
    for (uint32_t code = 0; code < n; ++code) {
        const int32_t v = Int24At(&src[3 * code]);
        // A float's 24-bit significand holds every code exactly, and dividing by 256 changes only
        // the exponent, so no tolerance is needed.
        ASSERT_EQ(static_cast<double>(f[code]), v / 256.0) << code;
        const int32_t limit = 32767 * 256;
        // The limit is 8388352. That code returns unchanged, but 8388353 becomes 8388607. In all
        // 255 codes above it and 256 below its negative clip, 511 together.
        const int32_t expected = v > limit ? 8388607 : v < -limit ? -8388607 : v;
        expectedClips += (v > limit || v < -limit);
        ASSERT_EQ(Int24At(&back[3 * code]), expected) << code;
    }
    EXPECT_EQ(clips, expectedClips);

    const uint8_t edges[6] = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F};
    float e[4] = {0, 0, 9, 9};
    ConvertInt24ToFloatStrided(e, edges, 2, 2, 1);
    EXPECT_EQ(e[0], -32768.0f);
    EXPECT_EQ(e[1], 0.0f);
    // The read does not clip: 8388607 / 256 lies above 32767 and is kept as it is.
    EXPECT_EQ(e[2], 32767.99609375f);
    EXPECT_EQ(e[3], 9.0f);
}

// 16-bit and 32-bit integers to float: exact for 16 bits, single-precision rounding
// beyond 24 significant bits for 32.
TEST(SampleConverters, IntegersToFloat) {
    std::vector<int16_t> all(65536);
    for (int i = 0; i < 65536; ++i) all[i] = static_cast<int16_t>(i - 32768);
    std::vector<float> f(65536), g(2 * 65536, 7.0f);
    ConvertInt16ToFloat(f.data(), all.data(), 65536);
    // Writing from the second element with stride 2 fills the odd places, so the even ones must
    // keep 7.0.
    ConvertInt16ToFloatStrided(g.data() + 1, all.data(), 65536, 2, 1);
    for (int i = 0; i < 65536; ++i) {
        ASSERT_EQ(f[i], static_cast<float>(i - 32768));
        ASSERT_EQ(g[2 * i + 1], f[i]);
        ASSERT_EQ(g[2 * i], 7.0f);
    }

    // 16777217 is 2^24 + 1 and needs 25 bits. It is a tie that rounds to the even 2^24, so the
    // float is 256.0.
    const int32_t ints[] = {INT32_MIN, INT32_MAX, 16777217, -16777217, 65536, -1, 0, 123456789};
    float h[8], k[16] = {};
    ConvertInt32ToFloat(h, ints, 8);
    ConvertInt32ToFloatStrided(k, ints, 8, 2, 1);
    for (int i = 0; i < 8; ++i) {
        // The double quotient is exact; rounding it to float once is the reference.
        EXPECT_EQ(h[i], static_cast<float>(static_cast<double>(ints[i]) / 65536.0)) << ints[i];
        EXPECT_EQ(k[2 * i], h[i]);
    }
    EXPECT_EQ(h[0], -32768.0f);
    EXPECT_EQ(h[1], 32768.0f);  // 2^31 - 1 rounds up to 2^31
}

// The 8-bit members, exhaustively, against their written-out rules.
TEST(SampleConverters, EightBitConversions) {
    uint8_t bytes[256];
    for (int b = 0; b < 256; ++b) bytes[b] = static_cast<uint8_t>(b);
    int16_t s[256], ss[512];
    float f[256], fs[512];
    ConvertUint8ToInt16(s, bytes, 256);
    ConvertUint8ToFloat(f, bytes, 256);
    ConvertUint8ToInt16Strided(ss, bytes, 256, 2, 1);
    ConvertUint8ToFloatStrided(fs, bytes, 256, 2, 1);
    for (int b = 0; b < 256; ++b) {
        // The byte is unsigned with silence at 128. The top code 255 gives 127 x 256 = 32512, so
        // 32767 is not reached.
        ASSERT_EQ(s[b], (b - 128) * 256);
        ASSERT_EQ(f[b], (b - 128) * 256.0f);
        ASSERT_EQ(ss[2 * b], s[b]);
        ASSERT_EQ(fs[2 * b], f[b]);
    }
    EXPECT_EQ(s[0], -32768);
    EXPECT_EQ(s[128], 0);
    EXPECT_EQ(s[255], 32512);

    std::vector<int16_t> all(65536);
    for (int i = 0; i < 65536; ++i) all[i] = static_cast<int16_t>(i - 32768);
    std::vector<uint8_t> u(65536), us(2 * 65536, 0x33);
    ConvertInt16ToUint8(u.data(), all.data(), 65536);
    ConvertInt16ToUint8Strided(us.data(), all.data(), 65536, 2, 1);
    for (int i = 0; i < 65536; ++i) {
        const int v = i - 32768;
        // floor matters for negative values: -1 / 256 floors to -1 and gives 127, where integer
        // division would give 0 and so 128. The quotient runs from -128 to 127, so the codes run
        // from 0 to 255.
        const int expected = (static_cast<int>(std::floor(v / 256.0)) + 128) % 256;
        ASSERT_EQ(u[i], expected) << v;
        ASSERT_EQ(us[2 * i], u[i]);
        ASSERT_EQ(us[2 * i + 1], 0x33);
    }
    const int16_t edges[] = {-32768, -1, 0, 32767};
    uint8_t e[4];
    ConvertInt16ToUint8(e, edges, 4);
    EXPECT_EQ(e[0], 0);
    EXPECT_EQ(e[1], 127);
    EXPECT_EQ(e[2], 128);
    EXPECT_EQ(e[3], 255);
}

// Power-of-two scaling must equal the double product rounded once to float, including at the ends
// of the float range. With k = -140, 1.0 becomes a subnormal that must not be flushed to zero, and
// 1e-38 vanishes to zero. With k = 1 or 5, 3e38 passes the largest float and becomes infinity.
TEST(SampleConverters, Scaling) {
    const float src[6] = {1.0f, -3.0f, 0.1f, 1e-38f, 3e38f, -0.0f};
    struct Case {
        int32_t k;
    };
    for (Case c : {Case{-3}, Case{0}, Case{5}, Case{-140}, Case{1}}) {
        float dst[6], strided[12] = {};
        ScaleFloatPow2(dst, src, 6, c.k);
        ScaleFloatPow2Strided(strided, src, 6, c.k, 2, 1);
        for (int i = 0; i < 6; ++i) {
            const double exact = static_cast<double>(src[i]) * std::pow(2.0, c.k);
            // Equality treats 0.0 and -0.0 as the same, so the sign of a zero result is not
            // checked.
            EXPECT_EQ(dst[i], static_cast<float>(exact)) << c.k << " " << i;
            EXPECT_EQ(strided[2 * i], dst[i]);
        }
    }
    float g[3], gs[6] = {};
    const float three[3] = {1.0f, -2.0f, 0.25f};
    ScaleFloat(g, three, 3, 0.5f);
    // A negative factor flips signs as well: -2.0 x -4.0 gives 8.0 at place 2, and the gap at
    // place 1 stays zero.
    ScaleFloatStrided(gs, three, 3, -4.0f, 2, 1);
    EXPECT_EQ(g[0], 0.5f);
    EXPECT_EQ(g[1], -1.0f);
    EXPECT_EQ(g[2], 0.125f);
    EXPECT_EQ(gs[0], -4.0f);
    EXPECT_EQ(gs[2], 8.0f);
    EXPECT_EQ(gs[4], -1.0f);
    EXPECT_EQ(gs[1], 0.0f);
}

}  // namespace
