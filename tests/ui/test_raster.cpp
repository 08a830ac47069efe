/*
 * Pins down the raster routines' pixel arithmetic and line drawing by comparing their results with
 * values derived separately. Blending is checked first, against a plain per-channel formula. Later
 * line tests use BlendRgb for their expected colours, so a blending failure can make them fail
 * too. Line tests fill a LineParams, often through Solid with the mode then replaced, draw on a
 * small canvas and compare pixels or the set of changed positions. Tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/ui/canvas.h"
#include "ui/raster.h"

namespace {

// The transparency rule per channel, computed independently of the packed arithmetic.
uint32_t ReferenceBlend(uint32_t destination, uint32_t colour, uint32_t t) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = (colour >> shift) & 0xFF, d = (destination >> shift) & 0xFF;
        // The case for 255 cannot be folded into the formula: with c = 0 and d = 255 it would give
        // 255 * 255 / 256 = 254 and darken the destination by one.
        const uint32_t mixed = t == 0 ? c : t == 255 ? d : (c * (256 - t) + d * t) / 256;
        out |= mixed << shift;
    }
    return out;
}

// The zeroed struct leaves transparency at 0, so the line is fully opaque white unless the caller
// changes it. The result points at the canvas's format, so the canvas must outlive it.
LineParams Solid(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    LineParams p = {};
    p.mode = LINE_SOLID;
    p.bits = canvas.Bits();
    p.format = &canvas.format;
    p.stride = canvas.Stride();
    p.colour = 0xFFFFFF;
    p.clipWidth = canvas.width;
    p.clipHeight = canvas.height;
    p.x0 = x0;
    p.y0 = y0;
    p.x1 = x1;
    p.y1 = y1;
    return p;
}

}  // namespace

TEST(Raster, BlendFollowsTheTransparencyRuleAtEveryLevel) {
    // The division truncates: 255 * 128 / 256 is 127.5, which becomes 0x7F and not 0x80.
    EXPECT_EQ(BlendRgb(0x000000, 0xFFFFFF, 128), 0x7F7F7Fu);
    // 0xFF00FF against 0x00FF00 puts full and empty channels side by side, so a carry from one
    // packed channel into the next would show.
    const uint32_t pairs[][2] = {{0x000000, 0xFFFFFF}, {0x123456, 0xFEDCBA}, {0xFF00FF, 0x00FF00}, {0x808080, 0x7F7F7F}};
    for (const auto& pair : pairs) {
        EXPECT_EQ(BlendRgb(pair[0], pair[1], 0), pair[1]);
        EXPECT_EQ(BlendRgb(pair[0], pair[1], 255), pair[0]);
        for (uint32_t t = 0; t <= 255; ++t) {
            ASSERT_EQ(BlendRgb(pair[0], pair[1], t), ReferenceBlend(pair[0], pair[1], t)) << t;
        }
    }
}

TEST(Raster, SixteenBitPackingAndBlend) {
    Canvas16 canvas(1, 1, 16);
    const PixelFormat* f = &canvas.format;
    EXPECT_EQ(PackPixel16(0xFFFFFF, f), 0xFFFF);
    // 0x80 loses its low three bits in the five-bit fields (128 >> 3 = 16) and two in the six-bit
    // field (128 >> 2 = 32).
    EXPECT_EQ(PackPixel16(0x808080, f), (16 << 11) | (32 << 5) | 16);
    EXPECT_EQ(PackPixel16(0xF80000, f), 0xF800);
    const uint16_t white = 0xFFFF, black = 0;
    EXPECT_EQ(Blend16(black, white, 0, f), white);
    EXPECT_EQ(Blend16(black, white, 255, f), black);
    // Each field is blended in place: red 31 -> 15, green 63 -> 31, blue 31 -> 15 at t = 128.
    EXPECT_EQ(Blend16(black, white, 128, f), (15 << 11) | (31 << 5) | 15);
}

TEST(Raster, ThreeBytePixelsRoundTrip) {
    uint8_t bytes[6] = {};
    StorePixel24(bytes, 0x123456);
    EXPECT_EQ(bytes[0], 0x56);
    EXPECT_EQ(bytes[1], 0x34);
    EXPECT_EQ(bytes[2], 0x12);
    // The second pixel ends at the buffer's last byte, so a copy that wrote four bytes instead of
    // three would run past it.
    CopyPixel24(bytes + 3, bytes);
    EXPECT_EQ(LoadPixel24(bytes + 3), 0x123456u);
}

// A step is drawn only if its column and row are at least 1 and below the clip size, but the walk
// continues through steps outside. From (7, 2) to (14, 2) the steps are columns 8 to 14, and a
// clip width of 10 keeps 8 and 9.
TEST(Raster, SolidLinesOmitTheirStartAndClipAtEveryEdge) {
    struct Case {
        int32_t x0, y0, x1, y1;
        PixelSet expected;
    } cases[] = {
        {5, 5, 8, 5, {{6, 5}, {7, 5}, {8, 5}}},
        {0, 3, 3, 4, {{1, 3}, {2, 3}, {3, 4}}},  // the row changes at the last step
        {8, 5, 5, 5, {{7, 5}, {6, 5}, {5, 5}}},
        {0, 0, 6, 0, {}},                        // row 0 is never written
        {0, 0, 0, 6, {}},                        // nor column 0
        {3, 3, 3, 3, {}},
        {7, 2, 14, 2, {{8, 2}, {9, 2}}},         // right edge
        {2, 7, 2, 14, {{2, 8}, {2, 9}}},         // bottom edge
        {-4, 4, 2, 4, {{1, 4}, {2, 4}}},         // left edge
        {4, -4, 4, 2, {{4, 1}, {4, 2}}},         // top edge
        {-20, -20, 30, 30, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}},
    };
    for (const Case& c : cases) {
        Canvas canvas(10, 10, 32);
        const LineParams p = Solid(canvas, c.x0, c.y0, c.x1, c.y1);
        DrawLine(&p);
        EXPECT_EQ(canvas.ChangedFrom(0), c.expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
        EXPECT_TRUE(canvas.GuardIntact());
    }
}

TEST(Raster, SolidLinesBlendOnEveryDepth) {
    Canvas c32(4, 4, 32, 0x204060);
    Canvas24 c24(4, 4, 24, 0x204060);
    Canvas16 c16(4, 4, 16, 0);
    for (uint32_t t : {0u, 100u, 255u}) {
        // The fields are filled by position, so reordering LineParams breaks this. Since a line
        // omits its start, going from (1, 2) to (2, 2) writes the single pixel (2, 2).
        LineParams p = {LINE_SOLID, c32.Bits(), &c32.format, c32.Stride(), t, 0xF0E0D0, nullptr, 4, 4, 1, 2, 2, 2};
        DrawLine(&p);
        EXPECT_EQ(c32.Raw(2, 2), ReferenceBlend(0x204060, 0xF0E0D0, t));
        p.bits = c24.Bits();
        p.format = &c24.format;
        p.stride = c24.Stride();
        DrawLine(&p);
        EXPECT_EQ(c24.Raw(2, 2), ReferenceBlend(0x204060, 0xF0E0D0, t));
        // Restore the backdrop, or the next level would blend over this level's result instead of
        // over 0x204060.
        c32.SetRaw(2, 2, 0x204060);
        c24.SetRaw(2, 2, 0x204060);
    }
    LineParams p = {LINE_SOLID, c16.Bits(), &c16.format, c16.Stride(), 0, 0xFFFFFF, nullptr, 4, 4, 1, 2, 2, 2};
    DrawLine(&p);
    EXPECT_EQ(c16.Raw(2, 2), 0xFFFFu);
    PixelFormat eight = {};
    eight.bitsPerPixel = 8;  // a depth the routines do not know writes nothing
    p.format = &eight;
    // Extending the line to column 3 reaches a pixel still at 0; (2, 2) is already white from the
    // previous draw and could not show a stray write.
    p.x1 = 3;
    DrawLine(&p);
    EXPECT_EQ(c16.Raw(3, 2), 0u);
}

TEST(Raster, ColourArrayStepsCountFromTheStartOutsideTheClip) {
    const uint32_t colours[] = {11, 12, 13, 14, 15};
    Canvas canvas(10, 10, 32);
    // The five steps land on columns -1 to 3, so column x takes colours[x + 1]: column 1 gets 13
    // and column 3 gets 15.
    LineParams p = Solid(canvas, -2, 5, 3, 5);
    p.mode = LINE_COLOUR_ARRAY;
    p.colours = colours;
    DrawLine(&p);
    // Steps 0 and 1 land on columns -1 and 0, outside the clip.
    EXPECT_EQ(canvas.ChangedFrom(0), (PixelSet{{1, 5}, {2, 5}, {3, 5}}));
    EXPECT_EQ(canvas.Raw(1, 5), 13u);
    EXPECT_EQ(canvas.Raw(3, 5), 15u);

    // On a 24-bit surface each step takes three bytes, lowest first, so 1, 2, 3 reads back as
    // 0x030201.
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    Canvas24 c24(6, 6, 24);
    LineParams q = {LINE_COLOUR_ARRAY, c24.Bits(), &c24.format, c24.Stride(), 0, 0, bytes, 6, 6, 1, 1, 3, 1};
    DrawLine(&q);
    EXPECT_EQ(c24.Raw(2, 1), 0x030201u);
    EXPECT_EQ(c24.Raw(3, 1), 0x060504u);
}

TEST(Raster, AntialiasedLineSidePixels) {
    {
        Canvas canvas(32, 32, 32);
        DrawAntialiasedLine(10, 10, 20, 10, canvas.Stride(), canvas.Bits(), &canvas.format, 0xFFFFFF, 0);
        // Side pixels lie at distance 1: level trunc(255 * 0.6666667^2) = 113.
        PixelSet expected;
        // Unlike a solid line, this one includes its start, column 10. Side pixels come out as 255
        // * (256 - 113) >> 8 = 142, which is 0x8E.
        for (int32_t x = 10; x <= 20; ++x) {
            EXPECT_EQ(canvas.Raw(x, 10), 0xFFFFFFu);
            EXPECT_EQ(canvas.Raw(x, 9), 0x8E8E8Eu);
            EXPECT_EQ(canvas.Raw(x, 11), 0x8E8E8Eu);
            expected.insert({{x, 9}, {x, 10}, {x, 11}});
        }
        EXPECT_EQ(canvas.ChangedFrom(0), expected);
    }
    {
        Canvas canvas(32, 32, 32);
        LineParams p = Solid(canvas, 10, 10, 20, 20);
        p.mode = LINE_ANTIALIASED;
        DrawLine(&p);
        // A diagonal's side pixels lie at distance 1/sqrt(2): level 56.
        PixelSet expected;
        for (int32_t i = 0; i <= 10; ++i) {
            EXPECT_EQ(canvas.Raw(10 + i, 10 + i), 0xFFFFFFu);
            // With equal extents the side pixels lie left and right, not above and below, so (21,
            // 20) is drawn and (10, 9) is not. Their channel is 255 * (256 - 56) >> 8 = 199, or
            // 0xC7.
            EXPECT_EQ(canvas.Raw(11 + i, 10 + i), 0xC7C7C7u);
            EXPECT_EQ(canvas.Raw(9 + i, 10 + i), 0xC7C7C7u);
            expected.insert({{10 + i, 10 + i}, {11 + i, 10 + i}, {9 + i, 10 + i}});
        }
        EXPECT_EQ(canvas.ChangedFrom(0), expected);
    }
    {
        // A shallow line, where the pixels on either side lie at different distances:
        // each column holds the pixel nearest to the ideal line and its two neighbours,
        // each blended by its perpendicular distance from that line.
        Canvas canvas(32, 32, 32);
        DrawAntialiasedLine(10, 10, 15, 12, canvas.Stride(), canvas.Bits(), &canvas.format, 0xFFFFFF, 0);
        PixelSet expected;
        for (int32_t x = 10; x <= 15; ++x) {
            const double ideal = 10.0 + (x - 10) * 2.0 / 5.0;
            const int32_t nearest = int32_t(std::floor(ideal + 0.5));
            for (int32_t y = nearest - 1; y <= nearest + 1; ++y) {
                // Multiplying the vertical gap by 5 / sqrt(29), the run over the line's length,
                // gives the perpendicular distance. At (11, 10) the gap 0.4 becomes about 0.371,
                // which leads to level 15 and channel 240.
                const double distance = std::fabs(y - ideal) * 5.0 / std::sqrt(29.0);
                const double k = double(0.6666667f) * distance;
                const uint32_t level = std::min(255u, uint32_t(255.0 * k * k));
                const uint32_t channel = (255u * (256u - level)) >> 8;
                EXPECT_EQ(canvas.Raw(x, y), channel * 0x010101u) << x << "," << y;
                expected.insert({x, y});
            }
        }
        EXPECT_EQ(canvas.ChangedFrom(0), expected);
    }
}

TEST(Raster, AntialiasedLineSkipsPixelsOutsideTheClip) {
    const int32_t lines[][4] = {{-5, 0, 5, 0}, {0, -5, 0, 5}, {5, 9, 15, 9}, {9, 5, 9, 15}, {-3, -3, 12, 12}};
    for (const auto& l : lines) {
        Canvas canvas(10, 10, 32);
        LineParams p = Solid(canvas, l[0], l[1], l[2], l[3]);
        p.mode = LINE_ANTIALIASED;
        DrawLine(&p);
        EXPECT_TRUE(canvas.GuardIntact()) << l[0] << "," << l[1];
        // Skipping a pixel outside the clip must not end the line, since most of these lines start
        // outside it.
        EXPECT_FALSE(canvas.ChangedFrom(0).empty());
    }
    Canvas canvas(10, 10, 32);
    DrawAntialiasedLine(-5, 0, 5, 0, canvas.Stride(), canvas.Bits(), &canvas.format, 0xFFFFFF, 0, 10, 10);
    // Row 0 and column 0 are drawn here, whereas solid lines leave both untouched.
    EXPECT_EQ(canvas.Raw(0, 0), 0xFFFFFFu);
    EXPECT_EQ(canvas.Raw(0, 1), 0x8E8E8Eu);
    EXPECT_TRUE(canvas.GuardIntact());
}

TEST(Raster, SixteenBitBlendWeighsTheColourBy256LessTheLevel) {
    Canvas16 canvas(1, 1, 16);
    const PixelFormat* f = &canvas.format;
    // Each channel of a 5-6-5 pixel mixed apart from the others: the channel's value in
    // place times its weight, shifted down 8 and masked.
    const uint16_t pairs[][2] = {{0x0000, 0xFFFF}, {0x1234, 0xFEDC}, {0xF81F, 0x07E0}};
    for (const auto& pair : pairs) {
        // Levels 0 and 255 are left out because they return the colour or the destination exactly,
        // without this formula.
        for (uint32_t t = 1; t < 255; ++t) {
            uint32_t expected = 0;
            for (uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) {
                const uint32_t c = pair[1] & m, d = pair[0] & m;
                // The mask drops fraction bits that slide into the field below. For red 0xF800
                // over 0 at level 128 the quotient is 0x7C00, and masking leaves 0x7800, which is
                // 15 in the red field.
                expected |= ((c * (256 - t) + d * t) / 256) & m;
            }
            ASSERT_EQ(Blend16(pair[0], pair[1], t, f), expected) << pair[0] << " " << pair[1] << " " << t;
        }
    }
}

TEST(Raster, AntialiasedPixelsStartAtTheCallersLevel) {
    Canvas canvas(30, 20, 32);
    LineParams p = Solid(canvas, 10, 10, 20, 10);
    p.mode = LINE_ANTIALIASED;
    // Distance uses up only the range left above the caller's level, here 255 - 100 = 155, so a
    // side pixel is never more opaque than the line itself.
    p.transparency = 100;
    DrawLine(&p);
    // On the line the caller's level; one row off, 100 + trunc(155 * (2/3)^2) = 168.
    for (int32_t x = 10; x <= 20; ++x) {
        EXPECT_EQ(canvas.Raw(x, 10), BlendRgb(0, 0xFFFFFF, 100)) << x;
        EXPECT_EQ(canvas.Raw(x, 9), BlendRgb(0, 0xFFFFFF, 168)) << x;
        EXPECT_EQ(canvas.Raw(x, 11), BlendRgb(0, 0xFFFFFF, 168)) << x;
    }
}

TEST(Raster, AntialiasedLineTakesTheSideStepWhenTheErrorIsZero) {
    // From (10, 10) to (14, 12) the error starts at 2m - M = 0: not below 0, so the
    // first step already moves down. Levels worked out by hand from the line's rule.
    Canvas canvas(30, 20, 32);
    LineParams p = Solid(canvas, 10, 10, 14, 12);
    p.mode = LINE_ANTIALIASED;
    DrawLine(&p);
    // At column 11 the ideal line runs at 10.5 while the centre pixel is row 11. Rows 10 and 11
    // are thus both half a row off, at level 22, and row 12 is 1.5 rows off, at 203.
    const struct {
        int32_t x, y;
        uint32_t level;
    } pixels[] = {{10, 9, 90},  {10, 10, 0}, {10, 11, 90}, {11, 10, 22}, {11, 11, 22},
                  {11, 12, 203}, {12, 10, 90}, {12, 11, 0}, {12, 12, 90}, {13, 11, 22},
                  {13, 12, 22}, {13, 13, 203}, {14, 11, 90}, {14, 12, 0}, {14, 13, 90}};
    PixelSet expected;
    for (const auto& px : pixels) {
        expected.insert({px.x, px.y});
        EXPECT_EQ(canvas.Raw(px.x, px.y), BlendRgb(0, 0xFFFFFF, px.level)) << px.x << "," << px.y;
    }
    EXPECT_EQ(canvas.ChangedFrom(0), expected);
}

TEST(Raster, UnknownLineModesDrawNothing) {
    for (int32_t mode : {0, 3, 5, 8, -1}) {
        Canvas canvas(20, 20, 32);
        // Both ends lie well inside the clip, so an empty result can only come from the mode.
        LineParams p = Solid(canvas, 2, 2, 15, 9);
        p.mode = mode;
        DrawLine(&p);
        EXPECT_TRUE(canvas.ChangedFrom(0).empty()) << mode;
    }
}
