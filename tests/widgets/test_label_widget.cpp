/*
 * Checks how a label measures its text, renders it into a coverage mask and paints that mask in
 * its colour, under clipping, blending and failure. Setting a text measures and renders; drawing
 * only reuses the stored mask, so colour, position and transparency can change without rendering
 * again. Most drawing tests take the pixels of a reference label drawn at the origin, shift them
 * to the place under test and compare whole sets, which catches missing and stray pixels alike. A
 * font must be set before the text, because setting it does not render the text anew. Tests that
 * count renders or device contexts, or make them fail, need the native text fake and are skipped
 * on Windows.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/canvas.h"
#include "tests/widgets/text_fixture.h"
#include "ui/button_widget.h"
#include "ui/check_box_widget.h"
#include "ui/edit_widget.h"
#include "ui/label_widget.h"
#include "ui/list_box_widget.h"
#include "ui/slider_widget.h"
#include "ui/widget_host.h"

namespace {

// The two colours must differ, because a pixel counts as drawn when it no longer equals the
// background.
constexpr uint32_t BACK = 0x102030;
constexpr uint32_t INK = 0xF0E0D0;

// A label with the test font, the given text and colour, at (x, y).
struct Label {
    explicit Label(const std::string& text, int32_t x = 0, int32_t y = 0, uint32_t fixed = 0)
        : widget(nullptr, fixed, 0) {
        widget.SetFont(TestFont());
        widget.colour = INK;
        widget.OnColourChanged();
        widget.SetText(text);
        // The size is read only after SetText has worked it out, so the rectangle fits the text
        // exactly.
        widget.SetRect(x, y, widget.width, widget.height);
    }
    LabelWidget widget;
};

// The pixels a label with this text draws at (x, y) on a large surface, in label space.
PixelSet Ink(const std::string& text) {
    Label label(text, 0, 0);
    Canvas canvas(200, 40, 32, BACK);
    canvas.Draw(label.widget);
    return canvas.ChangedFrom(BACK);
}

// Moves the pixels and drops those outside a w by h surface, so the expected clipping is worked
// out apart from the drawing code. Shifted by (-9, -4), the pixel (9, 4) lands on (0, 0) and
// stays, while (8, 4) is dropped.
PixelSet Shifted(const PixelSet& set, int32_t dx, int32_t dy, int32_t w, int32_t h) {
    PixelSet out;
    for (const auto& p : set) {
        const int32_t x = p.first + dx, y = p.second + dy;
        if (x >= 0 && x < w && y >= 0 && y < h) {
            out.insert({x, y});
        }
    }
    return out;
}

}  // namespace

TEST(LabelWidget, SizeFollowsTheFixedCountUntilATextIsSet) {
    LabelWidget probe(nullptr, 0, 0);
    probe.SetFont(TestFont());
    const int32_t at = probe.TextWidth("@");
    const int32_t atHeight = probe.height;
    ASSERT_GT(at, 0);
    ASSERT_GT(atHeight, 0);
    EXPECT_EQ(probe.width, 0);

    Label fixed("", 0, 0, 5);
    // The fixed count of 5 no longer matters once a text has been set, even an empty one.
    EXPECT_EQ(fixed.widget.width, 0);  // an empty text is 0 wide
    LabelWidget five(nullptr, 5, 0);
    five.SetFont(TestFont());
    // Before the first text, a fixed count reserves that many '@' widths. The loop below then
    // shows the width following the text, both shorter and longer than five characters.
    EXPECT_EQ(five.width, probe.TextWidth("@@@@@"));
    EXPECT_EQ(five.height, atHeight);
    for (const std::string text : {"Hi", "A much longer caption"}) {
        five.SetText(text);
        EXPECT_EQ(five.width, five.TextWidth(text)) << text;
        EXPECT_EQ(five.height, atHeight) << text;
        EXPECT_EQ(five.GetText(), text);
    }
}

TEST(LabelWidget, MeasuredWidthGrowsByTheExcessOrByAtLeastAHundredWithAFixedCount) {
    // With no fixed count the measured width grows just as far as needed, otherwise by at least
    // 100. If it was 18 and a character is 6 wide, five characters measure 30, so it grows by 12
    // in the first case and by 100 in the second.
    for (const uint32_t fixed : {0u, 3u}) {
        LabelWidget label(nullptr, fixed, 0);
        label.SetFont(TestFont());
        label.SetText("@@@");
        const int32_t before = label.measuredWidth;
        std::string wider = "@@@";
        while (label.TextWidth(wider) < before + 10) {
            wider += "@";
        }
        const int32_t excess = label.TextWidth(wider) - before;
        // An excess of 100 or more would make both rules give the same result and the test would
        // prove nothing.
        ASSERT_LT(excess, 100);
        label.SetText(wider);
        EXPECT_EQ(label.measuredWidth - before, fixed == 0 ? excess : 100) << fixed;
        EXPECT_EQ(label.width, label.TextWidth(wider));
    }
}

TEST(LabelWidget, DrawsItsMaskInItsColourAtItsPosition) {
    const PixelSet ink = Ink("Mix 50%");
    ASSERT_FALSE(ink.empty());
    Label label("Mix 50%", 7, 5);
    for (const auto& p : ink) {  // the mask lies inside the label
        EXPECT_LT(p.first, label.widget.width);
        EXPECT_LT(p.second, label.widget.height);
    }
    Canvas canvas(120, 30, 32, BACK);
    canvas.Draw(label.widget);
    EXPECT_EQ(canvas.ChangedFrom(BACK), Shifted(ink, 7, 5, 120, 30));
    for (const auto& p : canvas.ChangedFrom(BACK)) {
        EXPECT_EQ(canvas.Raw(p.first, p.second), INK);
    }

    for (const uint32_t bpp : {24u, 16u}) {  // other depths get the same pixels
        Canvas24 c24(120, 30, 24, BACK);
        Canvas16 c16(120, 30, 16, 0x1234);
        // The comma operator draws first and then reads the changed pixels, and only the canvas of
        // the chosen depth is used. The sets hold positions, so one expectation serves both
        // depths.
        const PixelSet changed = bpp == 24 ? (c24.Draw(label.widget), c24.ChangedFrom(BACK))
                                           : (c16.Draw(label.widget), c16.ChangedFrom(0x1234));
        EXPECT_EQ(changed, Shifted(ink, 7, 5, 120, 30)) << bpp;
        EXPECT_TRUE(bpp == 24 ? c24.GuardIntact() : c16.GuardIntact());
    }
}

TEST(LabelWidget, TransparencyBlendsTheInk) {
    Label label("Wet", 2, 2);
    struct Case {
        // Level 0 is the pure ink, 255 leaves the background as it was, and 128 mixes the two.
        uint32_t level, expected;
    } cases[] = {{0, INK}, {128, BlendRgb(BACK, INK, 128)}, {255, BACK}};
    for (const Case& c : cases) {
        label.widget.SetTransparency(c.level);
        Canvas canvas(60, 30, 32, BACK);
        canvas.Draw(label.widget);
        // The positions come from an opaque reference, because at level 255 the canvas under test
        // has no changed pixels to tell where the text is.
        const PixelSet ink = Shifted(Ink("Wet"), 2, 2, 60, 30);
        for (const auto& p : ink) {
            EXPECT_EQ(canvas.Raw(p.first, p.second), c.expected) << c.level;
        }
        if (c.level == 255) {
            EXPECT_TRUE(canvas.ChangedFrom(BACK).empty());
        }
    }
}

TEST(LabelWidget, ClipRectangleAndSurfaceEdgesLimitTheDrawnPart) {
    const std::string text = "Bass 120 Hz";
    const PixelSet ink = Ink(text);
    // Clip values are left, top, right and bottom in label coordinates, with right and bottom
    // exclusive. A negative left turns the clipping off whatever the other three say. In the fifth
    // case only label columns 0 to 9 and rows 0 to 3 are on the surface, since 50 - 40 = 10 and 34
    // - 30 = 4.
    struct Case {
        int32_t x, y;
        int32_t clip[4];
        int32_t surfaceW, surfaceH;
    } cases[] = {
        {10, 4, {3, 0, 20, 100}, 120, 40},    // columns 3 to 19 only
        {10, 4, {-1, 0, 20, 100}, 120, 40},   // a negative left shows everything
        {10, 4, {0, 3, 999, 6}, 120, 40},     // rows 3 to 5 only
        {-9, -4, {-1, -1, -1, -1}, 120, 40},  // left of and above the surface
        {40, 30, {-1, -1, -1, -1}, 50, 34},   // past the right and bottom edges
        {120, 4, {-1, -1, -1, -1}, 120, 40},  // wholly right of the surface
    };
    for (const Case& c : cases) {
        Label label(text, c.x, c.y);
        std::copy(c.clip, c.clip + 4, label.widget.clipRect);
        PixelSet expected;
        for (const auto& p : ink) {
            const bool clipped = c.clip[0] >= 0 && (p.first < c.clip[0] || p.first >= c.clip[2] ||
                                                    p.second < c.clip[1] || p.second >= c.clip[3]);
            // Clipping is applied before the shift, because the clip rectangle moves with the
            // label.
            if (!clipped) {
                expected.insert(p);
            }
        }
        Canvas canvas(c.surfaceW, c.surfaceH, 32, BACK);
        canvas.Draw(label.widget);
        EXPECT_EQ(canvas.ChangedFrom(BACK), Shifted(expected, c.x, c.y, c.surfaceW, c.surfaceH))
            << c.x << "," << c.y << " clip " << c.clip[0];
        EXPECT_TRUE(canvas.GuardIntact());
    }
}

TEST(LabelWidget, EmptyTextDrawsNothingAndKeepsTheOldMask) {
    Label label("Room", 3, 3);
    label.widget.SetText("");
    EXPECT_EQ(label.widget.width, 0);
    // The mask of "Room" is still stored, so it is the empty text that has to stop the drawing.
    EXPECT_FALSE(label.widget.coverage.empty());
    Canvas canvas(60, 30, 32, BACK);
    canvas.Draw(label.widget);
    EXPECT_TRUE(canvas.ChangedFrom(BACK).empty());
}

// A label made wider or taller than its mask (by its owner, or by a taller font set
// after the text) draws only what its mask holds and reads nothing past it.
TEST(LabelWidget, ARectangleLargerThanTheMaskDrawsOnlyTheMask) {
    const PixelSet ink = Ink("Q");
    Label label("Q", 0, 0);
    // The extra 37 columns and 23 rows have no mask behind them, so the loop over the rectangle
    // must stop at the mask's own size.
    label.widget.SetRect(0, 0, label.widget.width + 37, label.widget.height + 23);
    Canvas canvas(100, 60, 32, BACK);
    canvas.Draw(label.widget);
    EXPECT_EQ(canvas.ChangedFrom(BACK), ink);
}

TEST(LabelWidget, FailedMeasuringOrRenderingKeepsWhatWasDrawn) {
#ifdef _WIN32
    GTEST_SKIP() << "GDI failures are simulated only by the native text fake";
#else
    Label label("Before", 0, 0);
    // A copy, to be compared after the failed calls; a reference would follow any change to the
    // label's mask.
    const auto mask = label.widget.coverage;
    TheTextFake().failMeasure = true;
    EXPECT_FALSE(label.widget.SetText("After"));
    EXPECT_FALSE(label.widget.SetFont(TestFont()));
    EXPECT_EQ(label.widget.TextWidth("x"), 0);
    EXPECT_FALSE(SetLabelStyle(&label.widget, TestFont(), 0x123456, 2));  // stops before the colour
    EXPECT_EQ(label.widget.colour, INK);
    // Clears the measuring failure, so that the next SetText gets as far as rendering and fails
    // there.
    TheTextFake().Reset();
    EXPECT_EQ(label.widget.GetText(), "Before");
    TheTextFake().failRender = true;
    EXPECT_FALSE(label.widget.SetText("Afterwards"));
    // Needed before the final comparison as well, since Ink renders a new label through the same
    // fake.
    TheTextFake().Reset();
    EXPECT_EQ(label.widget.coverage, mask);
    Canvas canvas(200, 30, 32, BACK);
    canvas.Draw(label.widget);
    EXPECT_EQ(canvas.ChangedFrom(BACK), Ink("Before"));
#endif
}

TEST(LabelWidget, SpacingWidensTheTextAndRendersAgain) {
    Label label("abc", 0, 0);
    const int32_t narrow = label.widget.width;
    EXPECT_TRUE(label.widget.SetCharSpacing(4));
    // The spacing is added after each character, the last one included: three characters at 4 make
    // 12 pixels.
    EXPECT_EQ(label.widget.width, narrow + 3 * 4);
    EXPECT_EQ(label.widget.maskWidth, label.widget.width);
    // Mask rows are padded to a multiple of four bytes: a width of 30 gives 33 & ~3 = 32.
    EXPECT_EQ(label.widget.stride, (uint32_t(label.widget.width) + 3) & ~3u);
}

TEST(LabelWidget, TypewriterShowsAGrowingPrefixOfTheTarget) {
    Label target("Hello");
    LabelWidget typed(nullptr, 0, 0);
    typed.SetFont(TestFont());
    EXPECT_EQ(typed.TransitionValue(), 0);
    // The distance is the number of characters in the target, so positions run from 0 to 5 for
    // "Hello".
    EXPECT_EQ(typed.TransitionDistance(&target.widget), 5);
    // From 1 on, the number of characters shown is the position rounded up, so 1.5 shows two and
    // 4.2 all five. Below 1 nothing is shown, and past the end the text stays whole.
    struct Step {
        double position;
        const char* shown;
    } steps[] = {{0.5, ""}, {1.0, "H"}, {1.5, "He"}, {2.0, "He"}, {3.0, "Hel"}, {4.2, "Hello"}, {5.0, "Hello"},
                 {7.0, "Hello"}};
    for (const Step& s : steps) {
        typed.TransitionApply(&target.widget, s.position);
        EXPECT_EQ(typed.GetText(), s.shown) << s.position;
    }
    Widget notALabel(nullptr, 0);  // a target of another kind has no text to type
    EXPECT_EQ(typed.TransitionDistance(&notALabel), 0);
    // The target is no label, so the text typed so far must stay as it is.
    typed.TransitionApply(&notALabel, 3.0);
    EXPECT_EQ(typed.GetText(), "Hello");
}

TEST(LabelWidget, ReleaseBuffersStopsDrawingUntilTheNextText) {
    Label label("Dry", 0, 0);
    label.widget.ReleaseBuffers();
    Canvas canvas(60, 30, 32, BACK);
    canvas.Draw(label.widget);
    EXPECT_TRUE(canvas.ChangedFrom(BACK).empty());
    // The same text again still has to render, because the buffers are gone; skipping an unchanged
    // text would leave the label blank.
    label.widget.SetText("Dry");
    canvas.Draw(label.widget);
    EXPECT_EQ(canvas.ChangedFrom(BACK), Ink("Dry"));
}

// The host's "no font" handle (-1) is refused by the device context, which keeps its own.
TEST(LabelWidget, AHandleThatIsNoFontLeavesTheContextsOwn) {
    LabelWidget label(nullptr, 0, 0);
    EXPECT_TRUE(label.SetFont(reinterpret_cast<HFONT>(intptr_t(-1))));
    EXPECT_GT(label.height, 0);
    EXPECT_TRUE(label.SetText("Own font"));
    EXPECT_EQ(label.width, label.TextWidth("Own font"));
    EXPECT_GT(label.width, 0);
}

TEST(LabelWidget, HeightIsThatOfTheAtSignInTheCurrentFont) {
#ifdef _WIN32
    const HFONT small = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    const HFONT large = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    // Measures "@" with GDI directly, so the expected height does not depend on the label's own
    // code.
    auto atHeight = [](HFONT font) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size = {};
        GetTextExtentPoint32A(dc, "@", 1, &size);
        // GDI requires the original object to be selected back before the context is deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        return int32_t(size.cy);
    };
    const int32_t smallHeight = atHeight(small), largeHeight = atHeight(large);
#else
    static NativeFont smallFont{6, 11}, largeFont{9, 17};
    const HFONT small = &smallFont, large = &largeFont;
    const int32_t smallHeight = 11, largeHeight = 17;
#endif
    // The count of 4 equals the length of "Gain", so that label already has its width reserved,
    // while the other starts at 0.
    for (const uint32_t fixed : {0u, 4u}) {
        LabelWidget label(nullptr, fixed, 0);
        ASSERT_TRUE(label.SetFont(small));
        EXPECT_EQ(label.height, smallHeight) << fixed;
        ASSERT_TRUE(label.SetText("Gain"));
        EXPECT_EQ(label.height, smallHeight) << fixed;
        // A new font measures the height again even though the label has its width.
        ASSERT_TRUE(label.SetFont(large));
        EXPECT_EQ(label.height, largeHeight) << fixed;
        ASSERT_TRUE(label.SetText("Gain"));
        EXPECT_EQ(label.height, largeHeight) << fixed;
    }
}

TEST(LabelWidget, RasterisesOnlyWhenTextOrSpacingChange) {
#ifdef _WIN32
    GTEST_SKIP() << "GDI calls are counted only by the native text fake";
#else
    // The counters live in one fake shared by the tests, so whatever earlier ones left there is
    // cleared.
    TheTextFake().Reset();
    {
        LabelWidget label(nullptr, 0, 0);
        EXPECT_EQ(TheTextFake().liveDCs, 1);
        label.SetFont(TestFont());
        EXPECT_EQ(TheTextFake().renders, 0);
        label.SetText("Room");
        EXPECT_EQ(TheTextFake().renders, 1);
        // No render follows although a text is present, so after a change of font the mask is
        // stale until SetText is called.
        label.SetFont(TestFont());  // the caller sets the text after a font
        label.SetRect(5, 5, label.width, label.height);
        label.colour = 0xFFFFFF;
        label.OnColourChanged();
        label.SetTransparency(40);
        Canvas canvas(80, 30, 32, 0);
        canvas.Draw(label);
        canvas.Draw(label);
        // Still the one render from "Room": neither the font, the rectangle, the colour, the
        // transparency nor two drawings added another.
        EXPECT_EQ(TheTextFake().renders, 1);
        label.SetCharSpacing(1);
        EXPECT_EQ(TheTextFake().renders, 2);
        label.SetText("Hall");
        EXPECT_EQ(TheTextFake().renders, 3);
    }
    // The inner scope has ended and destroyed the label, which must have deleted the context it
    // made.
    EXPECT_EQ(TheTextFake().liveDCs, 0);
#endif
}

TEST(LabelWidget, CompositesDeleteEveryContextTheirLabelsMade) {
#ifdef _WIN32
    GTEST_SKIP() << "device contexts are counted only by the native text fake";
#else
    TheTextFake().Reset();
    {
        WidgetHost host("");
        ButtonWidget button(&host, 1);
        CheckBoxWidget box(&host, 2);
        SliderWidget slider(&host, 3);
        EditWidget edit(&host, 16, 4);
        ListBoxWidget list(&host, 5);
        list.SetRect(0, 0, 100, 80);
        EXPECT_TRUE(list.SetFont(TestFont(), 0xFFFFFF, 0));  // measures with a label of its own
        list.SetRect(0, 0, 100, 120);  // rows built again
        list.InsertItem(list.End(), "a");
        Canvas canvas(100, 120, 32, 0);
        canvas.Draw(list);
        // More contexts than the five widgets shows that some widget holds several labels, so the
        // zero below also covers the rows.
        EXPECT_GT(TheTextFake().liveDCs, 5);
    }
    EXPECT_EQ(TheTextFake().liveDCs, 0);
#endif
}

TEST(LabelWidget, NestedLabelStopsAtTheSurfacesRightEdge) {
    WidgetHost host("");
    Widget parent(&host, 0);
    auto* label = new LabelWidget(&host, 0, 0);
    parent.AddChild(label);
    label->visible = 1;
    label->SetFont(TestFont());
    label->colour = INK;
    label->OnColourChanged();
    label->SetText("Wide text");
    parent.SetRect(20, 1, 10, 10);
    label->SetRect(5, 2, label->width, label->height);  // absolute (25, 3)
    // Guards the premise: the text has to pass column 40, or the surface edge would not be tested.
    ASSERT_GT(25 + label->width, 40);
    Canvas canvas(40, 30, 32, BACK);
    canvas.Draw(parent);
    // The parent ends at column 29, yet ink is expected up to column 39: the surface cuts a child,
    // not its parent's rectangle.
    EXPECT_EQ(canvas.ChangedFrom(BACK), Shifted(Ink("Wide text"), 25, 3, 40, 30));
    EXPECT_TRUE(canvas.GuardIntact());
}
