/*
 * Draws image, box, line and focus-frame widgets onto small in-memory surfaces and compares the
 * pixels that changed with sets worked out by hand. A test sets a widget's rectangle, style,
 * colour or level, draws it through a canvas, then asks ChangedFrom which pixels differ from the
 * fill and Raw for single values. A pixel painted in the fill colour counts as unchanged, so
 * sources and backgrounds are chosen to differ. Level 0 writes the colour exactly, 255 leaves the
 * background, and levels between go through BlendRgb. GuardIntact adds a check that nothing was
 * written around the surface.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/ui/canvas.h"
#include "tests/ui/test_bitmap.h"
#include "ui/box_widget.h"
#include "ui/focus_frame_widget.h"
#include "ui/image_widget.h"
#include "ui/line_widget.h"

namespace {

// Rows of 0x00RRGGBB words whose value tells the column and row: 0x01 << 16 | row << 8 | column.
std::vector<uint32_t> CodedPixels(int32_t w, int32_t h) {
    // Row 2, column 3 becomes 0x010203. The leading 01 keeps pixel (0, 0) from being 0, the canvas
    // fill, which would read as not drawn. Rows and columns must stay below 256, or they spill
    // into the next byte.
    std::vector<uint32_t> pixels;
    for (int32_t r = 0; r < h; ++r) {
        for (int32_t c = 0; c < w; ++c) {
            pixels.push_back(0x010000u | uint32_t(r) << 8 | uint32_t(c));
        }
    }
    return pixels;
}


// Border of an inclusive rectangle. With a single row or column each pixel lies on an edge, so the
// result is the whole rectangle.
PixelSet Outline(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    PixelSet out;
    for (const auto& p : RectPixels(left, top, right, bottom)) {
        if (p.first == left || p.first == right || p.second == top || p.second == bottom) {
            out.insert(p);
        }
    }
    return out;
}

}  // namespace

TEST(ImageWidget, PaintsTheVisiblePartOfItsCopy) {
    TestBitmap bitmap(30, 4, CodedPixels(30, 4));
    ASSERT_TRUE(bitmap.Valid());
    struct Case {
        int32_t x, y;
        PixelSet drawn;
        int32_t surfaceX, sourceColumn;  // one drawn pixel of row 0 and the column it shows
    } cases[] = {
        {-10, 0, RectPixels(0, 0, 19, 3), 0, 10},  // columns 10..29 at surface 0..19
        {0, 0, RectPixels(0, 0, 19, 3), 19, 19},
        {5, 1, RectPixels(5, 1, 19, 4), 5, 0},     // cut at the surface's last column
    };
    for (const Case& c : cases) {
        ImageWidget image(nullptr, 0);
        ASSERT_TRUE(image.SetBitmap(bitmap.Handle()));
        EXPECT_EQ(image.width, 30);
        EXPECT_EQ(image.height, 4);
        // SetBitmap has already set the size to the bitmap's, so only the position is chosen here.
        image.SetRect(c.x, c.y, image.width, image.height);
        Canvas canvas(20, 8, 32);
        canvas.Draw(image);
        EXPECT_EQ(canvas.ChangedFrom(0), c.drawn) << c.x;
        // Row 0 of the bitmap lands on surface row c.y, and the low byte of a coded pixel is its
        // column: with x = -10, surface column 0 must hold 10.
        EXPECT_EQ(canvas.Raw(c.surfaceX, c.y) & 0xFF, uint32_t(c.sourceColumn));
        EXPECT_TRUE(canvas.GuardIntact());
    }
}

TEST(ImageWidget, ColourKeyAlphaAndLevels) {
    // One row: black, 0x000001, white, grey.
    TestBitmap bitmap(4, 1, {0x000000, 0x000001, 0xFFFFFF, 0x808080});
    // Alpha is read from the blue byte and the widget's level is added: at level 50, 0 gives 50
    // and 128 gives 178. A sum of 255 or more leaves the background.
    TestBitmap alpha(4, 1, {220, 0, 255, 128});
    TestBitmap narrow(3, 1, {0, 0, 0});
    // Differs from all four source pixels, so a skipped pixel can be told from a drawn one.
    const uint32_t background = 0x404040;
    struct Case {
        const char* name;
        uint32_t style;
        uint32_t level;
        bool withAlpha;
        uint32_t expected[4];
    } cases[] = {
        {"plain exact", IMAGE_PLAIN, 0, false, {0x000000, 0x000001, 0xFFFFFF, 0x808080}},
        {"plain invisible", IMAGE_PLAIN, 255, false, {background, background, background, background}},
        {"key black", IMAGE_COLOUR_KEY, 0, false, {background, 0x000001, 0xFFFFFF, 0x808080}},
        // Level 50 plus blue 220 saturates to 255: the first pixel is not drawn.
        {"alpha", IMAGE_ALPHA, 50, true,
         {background, BlendRgb(background, 0x000001, 50), background, BlendRgb(background, 0x808080, 178)}},
        // The alpha bit without an alpha copy falls back to the key rule.
        {"alpha missing", IMAGE_ALPHA | IMAGE_COLOUR_KEY, 0, false, {background, 0x000001, 0xFFFFFF, 0x808080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new widget for each case, or the alpha copy set in one would still be there for the
        // case that needs it missing.
        ImageWidget image(nullptr, 0);
        ASSERT_TRUE(image.SetBitmap(bitmap.Handle()));
        if (c.withAlpha) {
            EXPECT_TRUE(image.SetAlphaBitmap(alpha.Handle()));
        }
        image.style = c.style;
        image.SetTransparency(c.level);
        Canvas canvas(4, 1, 32, background);
        canvas.Draw(image);
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(canvas.Raw(x, 0), c.expected[x]) << x;
        }
    }
    ImageWidget image(nullptr, 0);
    ASSERT_TRUE(image.SetBitmap(bitmap.Handle()));
    // An alpha bitmap must match the widget in both width and height: 3 x 1 here and 4 x 2 below
    // are refused for a 4 x 1 image.
    EXPECT_FALSE(image.SetAlphaBitmap(narrow.Handle()));
    TestBitmap tall(4, 2, {0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(image.SetAlphaBitmap(tall.Handle()));

    // The key is compared as a 24-bit colour: a pixel whose top byte is set still matches.
    TestBitmap topBytes(2, 1, {0xFF000000, 0x12000001});
    ImageWidget keyed(nullptr, 0);
    ASSERT_TRUE(keyed.SetBitmap(topBytes.Handle()));
    keyed.style = IMAGE_COLOUR_KEY;
    Canvas canvas(2, 1, 32, background);
    canvas.Draw(keyed);
    EXPECT_EQ(canvas.Raw(0, 0), background);
    // The top byte is dropped on output as well: 0x12000001 is stored as 0x000001.
    EXPECT_EQ(canvas.Raw(1, 0), 0x000001u);
}

TEST(ImageWidget, ClipRectNarrowsThePaintedPart) {
    TestBitmap bitmap(10, 10, std::vector<uint32_t>(100, 0xFFFFFF));
    Widget parent(nullptr, 0);
    auto* image = new ImageWidget(nullptr, 0);
    parent.AddChild(image);
    ASSERT_TRUE(image->SetBitmap(bitmap.Handle()));
    parent.SetRect(5, 0, 40, 40);
    // The image starts at canvas (7, 3), the sum of both positions, and reaches past the clip on
    // all four sides, so the clip alone decides what is painted.
    image->SetRect(2, 3, 10, 10);
    image->clipRect[0] = 4;  // parent coordinates: columns 4..7, rows 5..8
    image->clipRect[1] = 5;
    image->clipRect[2] = 8;
    image->clipRect[3] = 9;
    Canvas canvas(30, 30, 32);
    canvas.Draw(*image);
    // Right and bottom of the clip are exclusive. The parent's x of 5 moves columns 4 to 7 to 9 to
    // 12; rows 5 to 8 stay, because its y is 0.
    EXPECT_EQ(canvas.ChangedFrom(0), RectPixels(9, 5, 12, 8));
}

TEST(ImageWidget, NeverReadsPastItsCopies) {
    TestBitmap bitmap(4, 3, std::vector<uint32_t>(12, 0xFFFFFF));
    TestBitmap bigAlpha(8, 6, std::vector<uint32_t>(48, 0));
    ImageWidget image(nullptr, 0);
    ASSERT_TRUE(image.SetBitmap(bitmap.Handle()));
    image.SetRect(0, 0, 8, 6);  // larger than the copy
    // The alpha copy matches the widget's new size but not the pixel copy: it is not used.
    EXPECT_TRUE(image.SetAlphaBitmap(bigAlpha.Handle()));
    image.style = IMAGE_ALPHA;
    image.SetTransparency(100);
    Canvas canvas(10, 10, 32);
    canvas.Draw(image);
    // Painting stops at the copy's 4 x 3 pixels though the widget covers 8 x 6; going on would
    // read past the end of the pixel copy.
    EXPECT_EQ(canvas.ChangedFrom(0), RectPixels(0, 0, 3, 2));
    EXPECT_EQ(canvas.Raw(0, 0), BlendRgb(0, 0xFFFFFF, 100));
}

TEST(ImageWidget, SetBitmapReportsACopyThatFails) {
    TestBitmap good(3, 2, std::vector<uint32_t>(6, 0x123456));
    TestBitmap unreadable(5, 5, std::vector<uint32_t>(25, 0));
    unreadable.MakeUnreadable();
    ImageWidget image(nullptr, 0);
    // Tried on a fresh widget, so null pixels show that a failed call leaves nothing behind.
    EXPECT_FALSE(image.SetBitmap(nullptr));
    EXPECT_EQ(image.pixels, nullptr);
    ASSERT_TRUE(image.SetBitmap(good.Handle()));
    image.SetRect(1, 1, image.width, image.height);
    // A failed read must not change the size first: a width of 5 would no longer fit the old 3 x 2
    // copy.
    EXPECT_FALSE(image.SetBitmap(unreadable.Handle()));
    // The old copy and the rectangle stay.
    EXPECT_EQ(image.width, 3);
    Canvas canvas(6, 6, 32);
    canvas.Draw(image);
    EXPECT_EQ(canvas.ChangedFrom(0), RectPixels(1, 1, 3, 2));
}

// The box is cut to the surface before its outline is drawn, so a cut side gets its border on the
// surface's edge: x = -5 with width 20 ends at column 14 and is outlined from column 0 to 14. The
// bottom case covers rows 18 to 27 and closes at row 19.
TEST(BoxWidget, OutlineAndFillInsideTheSurface) {
    struct Case {
        const char* name;
        uint32_t style;
        int32_t x, y, w, h;
        PixelSet expected;
    } cases[] = {
        {"outline", BOX_OUTLINE, 10, 10, 4, 3, Outline(10, 10, 13, 12)},
        {"fill", BOX_FILLED, 10, 10, 4, 3, RectPixels(10, 10, 13, 12)},
        {"left cut fill", BOX_FILLED, -5, 2, 20, 3, RectPixels(0, 2, 14, 4)},
        {"left cut outline", BOX_OUTLINE, -5, 2, 20, 3, Outline(0, 2, 14, 4)},
        {"right cut outline", BOX_OUTLINE, 25, 2, 20, 3, Outline(25, 2, 29, 4)},
        {"bottom cut outline", BOX_OUTLINE, 2, 18, 3, 10, Outline(2, 18, 4, 19)},
        {"one row", BOX_OUTLINE, 3, 3, 4, 1, RectPixels(3, 3, 6, 3)},
        {"one column", BOX_OUTLINE, 3, 3, 1, 4, RectPixels(3, 3, 3, 6)},
        {"left of the surface", BOX_OUTLINE, -30, 2, 20, 3, {}},
        {"above the surface", BOX_FILLED, 2, -30, 3, 20, {}},
        {"no size", BOX_FILLED, 2, 2, 0, 5, {}},
        {"no style", 0, 2, 2, 5, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxWidget box(nullptr, 0);
        box.style = c.style;
        box.colour = 0xFFFFFF;
        box.SetRect(c.x, c.y, c.w, c.h);
        Canvas canvas(30, 20, 32);
        canvas.Draw(box);
        EXPECT_EQ(canvas.ChangedFrom(0), c.expected);
        EXPECT_TRUE(canvas.GuardIntact());
    }
}

// With height 1 the top and bottom borders are the same row, and taller boxes share corner pixels
// between rows and columns. White at level 128 over 0 gives 0x7F; a second write onto that would
// come out brighter.
TEST(BoxWidget, TranslucentBordersAreWrittenOnce) {
    for (int32_t h : {1, 2, 5}) {
        BoxWidget box(nullptr, 0);
        box.colour = 0xFFFFFF;
        box.SetTransparency(128);
        box.SetRect(1, 1, 5, h);
        Canvas canvas(8, 8, 32, 0);
        canvas.Draw(box);
        for (const auto& p : canvas.ChangedFrom(0)) {
            EXPECT_EQ(canvas.Raw(p.first, p.second), 0x7F7F7Fu) << p.first << "," << p.second;
        }
    }
    BoxWidget box(nullptr, 0);
    box.style = BOX_FILLED;
    box.colour = 0xFFFFFF;
    box.SetTransparency(255);
    box.SetRect(0, 0, 4, 4);
    // A grey fill shows a change in either direction, darker or lighter.
    Canvas canvas(4, 4, 32, 0x202020);
    canvas.Draw(box);
    EXPECT_TRUE(canvas.ChangedFrom(0x202020).empty());
}

TEST(BoxWidget, FillsOnEveryDepth) {
    // One box at two depths: translucent on 24 bits, where Raw joins three bytes, then opaque on
    // 16 bits, where white fills the 5, 6 and 5 bits to 0xFFFF.
    Canvas24 c24(6, 4, 24, 0x102030);
    Canvas16 c16(6, 4, 16, 0);
    BoxWidget box(nullptr, 0);
    box.style = BOX_FILLED;
    box.colour = 0xF0F0F0;
    box.SetTransparency(64);
    box.SetRect(1, 1, 3, 2);
    c24.Draw(box);
    EXPECT_EQ(c24.ChangedFrom(0x102030), RectPixels(1, 1, 3, 2));
    EXPECT_EQ(c24.Raw(2, 2), BlendRgb(0x102030, 0xF0F0F0, 64));
    box.SetTransparency(0);
    box.colour = 0xFFFFFF;
    c16.Draw(box);
    EXPECT_EQ(c16.ChangedFrom(0), RectPixels(1, 1, 3, 2));
    EXPECT_EQ(c16.Raw(1, 1), 0xFFFFu);
}

TEST(BoxWidget, ColourTables) {
    const uint32_t two[] = {0xAA, 0xBB};
    BoxWidget box(nullptr, 0);
    // Stretches two entries to four: output i reads position (i + 1) * 2 / 4, cut to a whole
    // number and held at the last entry.
    box.SetColourTable(two, 2, 4);
    // Positions 0.5, 1.0, 1.5 and 2.0 (clamped) pick entries 0, 1, 1, 1.
    EXPECT_EQ(box.colourTable, (std::vector<uint32_t>{0xAA, 0xBB, 0xBB, 0xBB}));
    EXPECT_EQ(box.colourTableLength, 4u);

    const uint32_t rows[] = {1, 2, 3};
    // Equal lengths start at entry 0; the stepping used for the stretch would start at position 1
    // and put 2 in the first row.
    box.SetColourTable(rows, 3, 3);
    box.SetRect(0, 0, 2, 5);
    box.style = BOX_FILLED | BOX_ROW_TABLE;
    Canvas canvas(4, 8, 32);
    canvas.Draw(box);
    // Rows 3 and 4 have no entry and are left alone.
    EXPECT_EQ(canvas.Raw(0, 0), 1u);
    EXPECT_EQ(canvas.Raw(1, 2), 3u);
    EXPECT_EQ(canvas.ChangedFrom(0), RectPixels(0, 0, 1, 2));

    box.style = BOX_FILLED | BOX_SURFACE_ROW_TABLE;
    // The entry is now the surface row minus this origin: rows 2, 3 and 4 take entries 0, 1 and 2,
    // while rows 0 and 1 would have a negative index and are left alone.
    box.colourTableOrigin = 2;
    Canvas surfaceRows(4, 8, 32);
    surfaceRows.Draw(box);
    EXPECT_EQ(surfaceRows.ChangedFrom(0), RectPixels(0, 2, 1, 4));
    EXPECT_EQ(surfaceRows.Raw(0, 2), 1u);
    EXPECT_EQ(surfaceRows.Raw(0, 4), 3u);
    EXPECT_TRUE(surfaceRows.GuardIntact());

    // Row k of the drawn part, not of the box: a box reaching above the surface starts
    // its drawn rows with entry 0.
    box.style = BOX_FILLED | BOX_ROW_TABLE;
    // The box covers rows -1 to 2. Counting from its own top would put 2 in surface row 0 and
    // leave row 2 without an entry.
    box.SetRect(0, -1, 2, 4);
    Canvas clippedTop(4, 8, 32);
    clippedTop.Draw(box);
    EXPECT_EQ(clippedTop.Raw(0, 0), 1u);
    EXPECT_EQ(clippedTop.Raw(1, 2), 3u);
    EXPECT_EQ(clippedTop.ChangedFrom(0), RectPixels(0, 0, 1, 2));
}

// The start pixel is left out and the end pixel drawn, so a line from x = 10 with width 5 covers
// 11 to 15, and a line of no size draws nothing. Width and height are signed offsets: -2, -2 goes
// up and left. The last case would run to column 25 and stops at 19.
TEST(LineWidget, DrawsFromItsOriginToTheOppositeCorner) {
    struct Case {
        int32_t x, y, w, h;
        PixelSet expected;
    } cases[] = {
        {10, 10, 5, 0, {{11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}}},
        {4, 4, 0, 0, {}},
        {6, 6, -2, -2, {{5, 5}, {4, 4}}},
        {15, 2, 10, 0, {{16, 2}, {17, 2}, {18, 2}, {19, 2}}},
    };
    for (const Case& c : cases) {
        LineWidget line(nullptr, 0);
        line.colour = 0xFFFFFF;
        line.SetRect(c.x, c.y, c.w, c.h);
        Canvas canvas(20, 20, 32);
        canvas.Draw(line);
        EXPECT_EQ(canvas.ChangedFrom(0), c.expected);
        EXPECT_TRUE(canvas.GuardIntact());
    }
}

TEST(FocusFrameWidget, BracketsWithTicksAtTheCorners) {
    FocusFrameWidget frame(nullptr, 0);
    frame.tickLength = 3;
    frame.colour = 0xFFFFFF;
    frame.SetTransparency(100);
    frame.SetRect(20, 20, 21, 11);  // (20, 20) to (40, 30)
    Canvas canvas(50, 40, 32);
    canvas.Draw(frame);
    // Both sides run the full height, and each tick adds tickLength pixels beyond its side: 3
    // gives columns 20 to 23 and 37 to 40. The set absorbs the corner pixels that a side and a
    // tick share.
    PixelSet expected = RectPixels(20, 20, 20, 30);
    for (const auto& part : {RectPixels(40, 20, 40, 30), RectPixels(20, 20, 23, 20), RectPixels(37, 20, 40, 20), RectPixels(20, 30, 23, 30),
                             RectPixels(37, 30, 40, 30)}) {
        expected.insert(part.begin(), part.end());
    }
    EXPECT_EQ(canvas.ChangedFrom(0), expected);
    // Each pixel is written once.
    for (const auto& p : expected) {
        // A corner written by both side and tick would be blended twice and miss this value.
        EXPECT_EQ(canvas.Raw(p.first, p.second), BlendRgb(0, 0xFFFFFF, 100));
    }

    // Row 0 and column 0 are lost; nothing leaves the surface.
    FocusFrameWidget corner(nullptr, 0);
    corner.colour = 0xFFFFFF;
    // Spans -2 to 5 both ways, so the right side at column 5 crosses row 0, yet pixel (5, 0) must
    // stay 0.
    corner.SetRect(-2, -2, 8, 8);
    Canvas small(10, 10, 32);
    small.Draw(corner);
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(small.Raw(i, 0), 0u);
        EXPECT_EQ(small.Raw(0, i), 0u);
    }
    // Without this, a frame that drew nothing would pass the zero checks above.
    EXPECT_FALSE(small.ChangedFrom(0).empty());
    EXPECT_TRUE(small.GuardIntact());
}

TEST(ImageWidget, TopEdgeClipRectFromColumnZeroAndAlphaBeforeTheKey) {
    TestBitmap bitmap(6, 6, CodedPixels(6, 6));
    // Above the surface: rows 3 to 5 at surface rows 0 to 2.
    ImageWidget above(nullptr, 0);
    ASSERT_TRUE(above.SetBitmap(bitmap.Handle()));
    above.SetRect(2, -3, 6, 6);
    Canvas canvas(12, 12, 32);
    canvas.Draw(above);
    EXPECT_EQ(canvas.ChangedFrom(0), RectPixels(2, 0, 7, 2));
    EXPECT_EQ(canvas.Raw(2, 0), 0x010300u);  // row 3, column 0
    EXPECT_TRUE(canvas.GuardIntact());

    // A clip rectangle whose left edge is 0 is a clip all the same.
    ImageWidget clipped(nullptr, 0);
    ASSERT_TRUE(clipped.SetBitmap(bitmap.Handle()));
    clipped.SetRect(0, 0, 6, 6);
    clipped.clipRect[0] = 0;
    clipped.clipRect[1] = 0;
    clipped.clipRect[2] = 3;
    clipped.clipRect[3] = 2;
    Canvas second(12, 12, 32);
    second.Draw(clipped);
    EXPECT_EQ(second.ChangedFrom(0), RectPixels(0, 0, 2, 1));

    // With an alpha copy, alpha decides even for a pixel of the key colour.
    TestBitmap keyed(2, 1, {0x000000, 0x00FF00});
    TestBitmap alpha(2, 1, {0, 100});
    ImageWidget both(nullptr, 0);
    ASSERT_TRUE(both.SetBitmap(keyed.Handle()));
    ASSERT_TRUE(both.SetAlphaBitmap(alpha.Handle()));
    // Alpha 0 at level 0 writes the black pixel opaquely; if the key rule came first, the
    // background 0x404040 would remain.
    both.style = IMAGE_ALPHA | IMAGE_COLOUR_KEY;
    Canvas third(2, 1, 32, 0x404040);
    third.Draw(both);
    EXPECT_EQ(third.Raw(0, 0), 0x000000u);
    EXPECT_EQ(third.Raw(1, 0), BlendRgb(0x404040, 0x00FF00, 100));
}

TEST(ImageWidget, SetBitmapKeepsThePosition) {
    TestBitmap small(3, 2, std::vector<uint32_t>(6, 0xFFFFFF));
    TestBitmap large(5, 4, std::vector<uint32_t>(20, 0xFFFFFF));
    ImageWidget image(nullptr, 0);
    ASSERT_TRUE(image.SetBitmap(small.Handle()));
    // The position must differ from 0 to show that the second SetBitmap changes the size alone.
    image.SetRect(7, 9, image.width, image.height);
    ASSERT_TRUE(image.SetBitmap(large.Handle()));
    EXPECT_EQ((std::vector<int32_t>{image.x, image.y, image.width, image.height}),
              (std::vector<int32_t>{7, 9, 5, 4}));
    EXPECT_EQ(image.absoluteX, 7);
    // Stride counts pixels, not bytes: a row of five 32-bit pixels would be 20 bytes.
    EXPECT_EQ(image.stride, 5u);
}

TEST(Widget, ImageLineAndBoxBlendAtTheLevelTheirParentGivesThem) {
    TestBitmap bitmap(2, 2, std::vector<uint32_t>(4, 0xFFFFFF));
    Widget parent(nullptr, 0);
    auto* image = new ImageWidget(nullptr, 0);
    auto* line = new LineWidget(nullptr, 0);
    auto* box = new BoxWidget(nullptr, 0);
    for (Widget* w : {static_cast<Widget*>(image), static_cast<Widget*>(line), static_cast<Widget*>(box)}) {
        parent.AddChild(w);
        // The children are reached through the parent's Draw here, so they are made visible; the
        // tests that draw a widget directly leave this field as it was.
        w->visible = 1;
        w->colour = 0xFFFFFF;
    }
    ASSERT_TRUE(image->SetBitmap(bitmap.Handle()));
    parent.SetRect(2, 2, 30, 30);
    image->SetRect(1, 1, 2, 2);    // (3, 3) to (4, 4)
    // The line starts at canvas column 2 + 5 = 7, and that start pixel is not drawn.
    line->SetRect(5, 1, 3, 0);     // (8, 3) to (10, 3)
    box->SetRect(10, 1, 2, 2);     // (12, 3) to (13, 4)
    box->style = BOX_OUTLINE | BOX_FILLED;  // outlined and filled: the outline wins
    line->SetTransparency(20);     // its own level adds to the inherited one
    // Reaches all three children: image and box blend at 100, the line at 20 + 100 = 120.
    parent.SetSubtreeTransparency(100);
    Canvas canvas(20, 10, 32);
    canvas.Draw(parent);
    PixelSet expected = RectPixels(3, 3, 4, 4);
    for (const auto& p : RectPixels(8, 3, 10, 3)) expected.insert(p);
    for (const auto& p : RectPixels(12, 3, 13, 4)) expected.insert(p);
    EXPECT_EQ(canvas.ChangedFrom(0), expected);
    EXPECT_EQ(canvas.Raw(3, 3), BlendRgb(0, 0xFFFFFF, 100));
    EXPECT_EQ(canvas.Raw(9, 3), BlendRgb(0, 0xFFFFFF, 120));
    EXPECT_EQ(canvas.Raw(12, 3), BlendRgb(0, 0xFFFFFF, 100));

    // A box both outlined and filled, large enough to have an inside: only the border.
    BoxWidget framed(nullptr, 0);
    framed.style = BOX_OUTLINE | BOX_FILLED;
    framed.colour = 0xFFFFFF;
    // Covers (2, 2) to (6, 5), which leaves a 3 x 2 inside. The 2 x 2 box above is all border, so
    // it cannot tell an outline from a fill.
    framed.SetRect(2, 2, 5, 4);
    Canvas second(10, 10, 32);
    second.Draw(framed);
    EXPECT_EQ(second.ChangedFrom(0), Outline(2, 2, 6, 5));
}
