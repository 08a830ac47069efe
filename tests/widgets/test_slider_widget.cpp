/*
 * Drives a slider with pointer, key and wheel input and checks the value it stores, the values it
 * reports through its callback, the layout of its parts and the pixels it paints. The shared
 * fixture makes the slider 202 pixels wide: one pixel of border on either side leaves a 200-pixel
 * track, so with the range 0 to 100 one pixel is worth 0.5. Input that changes the value is
 * recorded by the callback, and tests clear that record before the step they measure. Drawing
 * tests compare colours derived from the slider's own colour, with ticks blended toward white and
 * the bar and tab toward black.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/ui/canvas.h"
#include "tests/widgets/text_fixture.h"
#include "ui/slider_widget.h"
#include "ui/widget_host.h"

namespace {

// Owns a host and a slider without a parent, and records what the slider reports. The numbers in
// most tests follow from the 202 by 12 rectangle set here.
struct SliderFixture : ::testing::Test {
    SliderFixture() : host(""), slider(new SliderWidget(&host, 801)) {
        slider->SetRect(0, 0, 202, 12);
        slider->changeCallback = &SliderFixture::OnChange;
        slider->changeContext = this;
    }
    // Some tests end with the slider still focused or captured. The host is a member and outlives
    // this body, so both pointers are cleared before the slider they may refer to is deleted.
    ~SliderFixture() override {
        host.capture = nullptr;
        host.focused = nullptr;
        delete slider;
    }
    // A static function, because the callback is a plain function pointer; the fixture comes back
    // through the context pointer set in the constructor.
    static void OnChange(void* context, uint32_t id, float value) {
        auto* self = static_cast<SliderFixture*>(context);
        EXPECT_EQ(id, 801u);
        self->reported.push_back(value);
    }
    // A full click at one place. The press sets and reports the value, and the release drops the
    // capture without a second report, which is why tests expect one entry per call.
    void Press(int32_t x) {
        slider->OnMouse(nullptr, MOUSE_DOWN, MODIFIER_LEFT_BUTTON, x, 5);
        slider->OnMouse(nullptr, MOUSE_UP, 0, x, 5);
    }
    // Declared before the slider because members are initialised in declaration order and the
    // slider's constructor is given the host's address.
    WidgetHost host;
    SliderWidget* slider;
    std::vector<float> reported;
};

}  // namespace

// The starting value of 50 gives a bar of 100 pixels, set one pixel in from the left, with a
// height of 12 - 2 = 10.
TEST_F(SliderFixture, DefaultsAndTheValueText) {
    EXPECT_EQ(slider->bar->width, 100);
    EXPECT_EQ(slider->bar->x, 1);
    EXPECT_EQ(slider->bar->height, 10);
    EXPECT_EQ(slider->valueText->GetText(), "");  // the constructor writes no text
    EXPECT_EQ(slider->valueText->x, 202 - 38);
    EXPECT_EQ(slider->valueText->y, 11);
    struct Case {
        uint32_t flags;
        const char* text;
    } cases[] = {{5, "50.0"}, {21, "50"}, {37, "50.00"}};
    // The flags are a plain field, so changing them does not rewrite the text; SetTextStyle does
    // that here. Adding 16 to the flags drops the decimals, and adding 32 gives two instead of
    // one.
    for (const Case& c : cases) {
        slider->flags = c.flags;
        ASSERT_TRUE(slider->SetTextStyle(TestFont(), 0xFFFFFF, 0));
        EXPECT_EQ(slider->valueText->GetText(), c.text) << c.flags;
    }
    SliderWidget bare(&host, 1);
    // Flag 4 without flag 1 must leave the text empty.
    bare.flags = 4;
    bare.SetTextStyle(TestFont(), 0xFFFFFF, 0);
    EXPECT_EQ(bare.valueText->GetText(), "");
}

// The value is (x - 1) * 100 / 200, so x = 51 gives 25. Positions beyond either end of the track
// are held at the nearest bound, as 500 and -40 show.
TEST_F(SliderFixture, PressesMapThePointerToTheValue) {
    struct Case {
        int32_t x;
        float value;
    } cases[] = {{1, 0.0f}, {51, 25.0f}, {101, 50.0f}, {201, 100.0f}, {500, 100.0f}, {-40, 0.0f}};
    for (const Case& c : cases) {
        reported.clear();
        Press(c.x);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_FLOAT_EQ(reported[0], c.value) << c.x;
        EXPECT_FLOAT_EQ(slider->value, c.value);
        EXPECT_EQ(host.capture, nullptr);
        // Releasing the button gives up the capture but keeps the focus, so keys still go to the
        // slider after a click.
        EXPECT_EQ(host.focused, slider);
    }
    // A move reports only while the slider holds the capture.
    reported.clear();
    // The left button is flagged as held, yet nothing may be reported: the capture decides, not
    // the button state.
    slider->OnMouse(nullptr, MOUSE_MOVE, MODIFIER_LEFT_BUTTON, 51, 5);
    EXPECT_TRUE(reported.empty());
    slider->OnMouse(nullptr, MOUSE_DOWN, MODIFIER_LEFT_BUTTON, 1, 5);
    slider->OnMouse(nullptr, MOUSE_MOVE, MODIFIER_LEFT_BUTTON, 151, 5);
    // From the captured press on, the move reports too: (151 - 1) / 2 = 75.
    EXPECT_EQ(reported, (std::vector<float>{0.0f, 75.0f}));
}

// Equal distances stand for equal ratios. The range spans a factor of 1000, so its middle is 20 *
// sqrt(1000), about 632.46, which is pixel 150 of a 300-pixel track.
TEST_F(SliderFixture, LogarithmicScale) {
    slider->SetRect(0, 0, 302, 12);
    slider->SetRange(20.0f, 20000.0f, true);
    slider->SetValue(632.46f);
    EXPECT_EQ(slider->bar->width, 150);
    Press(151);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NEAR(reported[0], 632.46f, 0.5f);
    Press(1);
    EXPECT_NEAR(reported.back(), 20.0f, 1e-3f);
    Press(301);
    EXPECT_NEAR(reported.back(), 20000.0f, 0.1f);
}

// Keys move the bar and the value is then read back from its length, so one pixel to the right of
// 50 is 101 / 2 = 50.5. The small step is 1 pixel, the large one 5, and Shift multiplies either by
// 5.
TEST_F(SliderFixture, KeysMoveTheBarByWholePixels) {
    struct Case {
        uint32_t key, modifiers;
        int32_t move;
    } cases[] = {{0x27, 0, 1},  {0x26, 0, 1},  {0x25, 0, -1}, {0x28, 0, -1},  {0x27, MODIFIER_SHIFT, 5},
                 {0x21, 0, 5},  {0x22, 0, -5}, {0x21, MODIFIER_SHIFT, 25}, {0x22, MODIFIER_SHIFT, -25}};
    for (const Case& c : cases) {
        // Puts the bar back to 100 pixels so that the moves do not add up from case to case.
        slider->SetValue(50.0f);
        reported.clear();
        EXPECT_TRUE(slider->OnKey(nullptr, KEY_DOWN, c.modifiers, c.key));
        EXPECT_EQ(slider->bar->width, 100 + c.move) << c.key;
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_FLOAT_EQ(reported[0], (100 + c.move) / 2.0f);
    }
    // Key 0x24 jumps to the lower bound and 0x23 to the upper one.
    slider->OnKey(nullptr, KEY_DOWN, 0, 0x24);
    EXPECT_FLOAT_EQ(slider->value, 0.0f);
    slider->OnKey(nullptr, KEY_DOWN, 0, 0x23);
    EXPECT_FLOAT_EQ(slider->value, 100.0f);
    reported.clear();
    // Key releases and keys the slider does not use return false and must not report anything.
    EXPECT_FALSE(slider->OnKey(nullptr, KEY_UP, 0, 0x27));
    EXPECT_FALSE(slider->OnKey(nullptr, KEY_DOWN, 0, 'A'));
    EXPECT_TRUE(reported.empty());
}

// A notch is 120 units and moves the bar 3 pixels, or 1.5 in value. Smaller deltas are kept in
// wheelRemainder until they add up to a notch.
TEST_F(SliderFixture, WheelAccumulatesPartialNotches) {
    slider->SetValue(50.2f);  // off the pixel grid: bar 100.9 + 0.5 truncated
    struct Step {
        int32_t delta;
        float value;
        int32_t remainder;
    } steps[] = {{60, 50.0f, 60}, {60, 51.5f, 0}, {-120, 50.0f, 0}, {-50, 50.0f, -50}, {-100, 48.5f, -30}};
    for (const Step& s : steps) {
        reported.clear();
        EXPECT_TRUE(slider->OnMouseWheel(nullptr, 0, s.delta, 0, 0));
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_FLOAT_EQ(reported[0], s.value) << s.delta;
        EXPECT_EQ(slider->wheelRemainder, s.remainder);
    }
}

TEST_F(SliderFixture, ValuesOutsideTheRange) {
    slider->SetValue(150.0f);  // stored unclamped; the bar passes the track
    EXPECT_FLOAT_EQ(slider->value, 150.0f);
    EXPECT_EQ(slider->bar->width, 300);
    // One pixel less than 300 is 299, or 149.5, still above the range, so input clamps to 100
    // where SetValue did not.
    slider->OnKey(nullptr, KEY_DOWN, 0, 0x25);
    EXPECT_FLOAT_EQ(slider->value, 100.0f);

    slider->flags = 5;
    slider->SetTextStyle(TestFont(), 0xFFFFFF, 0);
    reported.clear();
    slider->SetRange(0.0f, 10.0f, false);  // to the nearest bound, silently
    EXPECT_FLOAT_EQ(slider->value, 10.0f);
    // SetRange moves the value but leaves the text as SetTextStyle wrote it while the value was
    // 100.
    EXPECT_EQ(slider->valueText->GetText(), "100.0");
    // The value 10 is the top of the new range, so the bar fills the 200-pixel track.
    EXPECT_EQ(slider->bar->width, 200);
    slider->SetRange(20.0f, 30.0f, false);
    EXPECT_FLOAT_EQ(slider->value, 20.0f);
    EXPECT_TRUE(reported.empty());
}

// Degenerate ranges and widths leave every value finite and inside the range.
TEST_F(SliderFixture, EmptyRangesAndTinyWidthsStayFinite) {
    struct Case {
        float lo, hi;
        bool log;
        // Equal bounds leave no span to divide by, a logarithmic scale has no logarithm for a
        // lower bound of 0 or below, and widths of 2 and 1 leave a track of 0 and -1 pixels.
        int32_t width;
    } cases[] = {{5, 5, false, 202}, {5, 5, true, 202}, {0, 100, true, 202}, {-10, 10, true, 202},
                 {0, 100, false, 2}, {0, 100, false, 1}, {20, 20000, true, 2}};
    for (const Case& c : cases) {
        slider->SetRect(0, 0, c.width, 12);
        slider->SetRange(c.lo, c.hi, c.log);
        for (const int32_t x : {0, 1, 2, 50, 300}) {
            Press(x);
            EXPECT_TRUE(std::isfinite(slider->value));
            EXPECT_GE(slider->value, c.lo);
            EXPECT_LE(slider->value, c.hi);
        }
        slider->OnMouseWheel(nullptr, 0, 120, 0, 0);
        slider->OnKey(nullptr, KEY_DOWN, 0, 0x23);
        EXPECT_TRUE(std::isfinite(slider->value));
        // A wide limit rather than an exact length: it catches a conversion that falls to the
        // bottom of the int32_t range.
        EXPECT_GE(slider->bar->width, -1000000000);
        // The canvas is narrower than the 202-pixel cases, so drawing is also tested past its
        // right edge.
        Canvas canvas(40, 40, 32, 0);
        slider->flags = SLIDER_TAB | SLIDER_TICKS;
        canvas.Draw(*slider);
        EXPECT_TRUE(canvas.GuardIntact());
    }
}

// The slider covers columns 5 to 104, and its tab hangs 10 rows below it, in rows 17 to 26.
// Nothing may be painted to the right of the slider or below the tab.
TEST_F(SliderFixture, TicksAndTabStayInsideTheSliderAndItsTab) {
    slider->colour = 0x204060;
    slider->OnColourChanged();
    slider->flags = SLIDER_TAB | SLIDER_TICKS;
    slider->SetRect(5, 5, 100, 12);
    Canvas canvas(140, 40, 32, 0);
    canvas.Draw(*slider);
    EXPECT_TRUE(canvas.GuardIntact());
    for (const auto& p : canvas.ChangedFrom(0)) {
        EXPECT_GE(p.first, 5);
        EXPECT_LT(p.first, 105);
        EXPECT_LT(p.second, 5 + 12 + 10);
    }
    // Tick k at x + 5k, brightened by 10k toward white; the tab's first row starts at x + w - 48.
    EXPECT_EQ(canvas.Raw(5 + 5 * 15, 9), BlendRgb(0xFFFFFF, 0x204060, 150));  // right of the bar
    EXPECT_EQ(canvas.Raw(105 - 48 + 1, 17), BlendRgb(0, 0x204060, 140));
    EXPECT_EQ(canvas.Raw(105 - 48, 17), 0u);  // a line leaves out its start point
    // The tab's left edge moves one pixel right per row, so the tenth row starts 9 further on, at
    // 66, and its first painted pixel is 67.
    EXPECT_EQ(canvas.Raw(105 - 48 + 9 + 1, 26), BlendRgb(0, 0x204060, 140));  // the slanted last row
    EXPECT_EQ(canvas.Raw(105 - 48 + 9, 26), 0u);

    // Narrower than the tick count: no tick and no endless loop.
    slider->SetRect(5, 5, 15, 12);
    Canvas narrow(40, 40, 32, 0);
    narrow.Draw(*slider);
    EXPECT_TRUE(narrow.GuardIntact());
}

TEST(SliderWidget, BarAndOneTickColumnInsideAParent) {
    WidgetHost host("");
    Widget parent(&host, 0);
    auto* slider = new SliderWidget(&host, 1);
    parent.AddChild(slider);
    slider->visible = 1;
    slider->colour = 0x2080C0;
    slider->OnColourChanged();
    parent.SetRect(3, 4, 250, 40);
    slider->SetRect(7, 6, 202, 14);  // absolute (10, 10)
    // With no flags there are no ticks and no tab, so the changed pixels can be split into bar and
    // outline by colour alone.
    slider->flags = 0;
    Canvas canvas(240, 40, 32, 0);
    canvas.Draw(parent);
    // Value 50 of 0 .. 100: a bar 100 pixels long inside the outline, at own + 140.
    PixelSet bar, outline;
    for (const auto& p : canvas.ChangedFrom(0)) {
        const uint32_t v = canvas.Raw(p.first, p.second);
        if (v == BlendRgb(0, 0x2080C0, 140)) {
            bar.insert(p);
        } else {
            EXPECT_EQ(v, 0x2080C0u);
            outline.insert(p);
        }
    }
    // The absolute rectangle starts at (10, 10), so the bar begins at 11 on both axes and is 14 -
    // 2 = 12 rows high.
    EXPECT_EQ(bar, RectPixels(11, 11, 110, 22));
    // The top and bottom rows count 202 pixels each, corners included, which leaves 12 for each
    // side.
    EXPECT_EQ(outline.size(), size_t(2 * 202 + 2 * 12));

    // Ticks every 202 / 20 = 10 pixels, tick k brightened by 10k toward white; with a bar
    // of length 0, tick 7 stands alone from row y + 3 (its start point y + 2 left out) to y + h - 3.
    slider->flags = SLIDER_TICKS;
    slider->SetValue(0);
    Canvas ticks(240, 40, 32, 0);
    ticks.Draw(parent);
    const uint32_t tick7 = BlendRgb(0xFFFFFF, 0x2080C0, 70);
    PixelSet column;
    // Scans the full height of the canvas, so a tick that is too long in either direction fails as
    // well as one that is too short.
    for (int32_t y = 0; y < 40; ++y) {
        if (ticks.Raw(10 + 70, y) == tick7) {
            column.insert({10 + 70, y});
        }
    }
    EXPECT_EQ(column, RectPixels(80, 13, 80, 21));
    EXPECT_EQ(ticks.Raw(80, 12), 0u);
    EXPECT_EQ(ticks.Raw(80, 10), 0x2080C0u);  // the outline's top row
}

// The text starts one tab width before a point 10 pixels past the right end: 202 + 10 - 48 = 164,
// then 182 for a tab of 30. The bar must keep its length through the new layout.
TEST_F(SliderFixture, TabWidthLaysTheSliderOutAgain) {
    slider->SetTextStyle(TestFont(), 0xFFFFFF, 0);
    EXPECT_EQ(slider->valueText->x, 202 + 10 - 48);
    slider->SetTabWidth(30);
    EXPECT_EQ(slider->valueText->x, 202 + 10 - 30);
    EXPECT_EQ(slider->valueText->y, 11);
    EXPECT_EQ(slider->bar->width, 100);
    // The drawn tab follows: its first row starts 30 from the right end.
    slider->colour = 0xFFFFFF;
    slider->SetValueText("");
    Canvas canvas(240, 40, 32, 0);
    canvas.Draw(*slider);
    const uint32_t tab = BlendRgb(0, 0xFFFFFF, 140);
    EXPECT_EQ(canvas.Raw(202 - 30, 12), 0u);  // the start point of the first row
    EXPECT_EQ(canvas.Raw(202 - 30 + 1, 12), tab);
    // The first tab row starts at 172 with that pixel left out, so 173 and 200 probe both ends of
    // it.
    EXPECT_EQ(canvas.Raw(202 - 2, 12), tab);
}

// A double click must capture and focus like a plain press; without the capture, the move that
// follows would report nothing.
TEST_F(SliderFixture, DoubleClickPressesLikeAPress) {
    slider->OnMouse(nullptr, MOUSE_DOUBLE_CLICK, MODIFIER_LEFT_BUTTON, 51, 5);
    EXPECT_EQ(host.capture, slider);
    EXPECT_EQ(host.focused, slider);
    EXPECT_EQ(reported, std::vector<float>{25.0f});
    slider->OnMouse(nullptr, MOUSE_MOVE, MODIFIER_LEFT_BUTTON, 101, 5);
    slider->OnMouse(nullptr, MOUSE_UP, 0, 101, 5);
    EXPECT_EQ(host.capture, nullptr);
    EXPECT_EQ(reported, (std::vector<float>{25.0f, 50.0f}));
}

TEST_F(SliderFixture, BarLengthRoundsAndFormatFlagsTakeTheirOrder) {
    const struct {
        float value;
        int32_t length;  // (v - 0) * 200 / 100 + 0.5, truncated
    } cases[] = {{50.2f, 100}, {50.3f, 101}, {0.2f, 0}, {0.25f, 1}, {99.8f, 200}};
    // 50.2 gives 100.4 + 0.5, truncated to 100, and 50.3 gives 101.1, so 101. The value 0.25 is
    // exactly half a pixel and rounds up to 1.
    for (const auto& c : cases) {
        slider->SetValue(c.value);
        EXPECT_EQ(slider->bar->width, c.length) << c.value;
    }
    slider->SetTextStyle(TestFont(), 0xFFFFFF, 0);
    slider->flags = SLIDER_TAB | SLIDER_VALUE_TEXT | SLIDER_WHOLE | SLIDER_TWO_DECIMALS;
    // Unlike SetRange, SetValue rewrites the text, so the flags assigned just before take effect
    // here.
    slider->SetValue(50);
    EXPECT_EQ(slider->valueText->GetText(), "50");  // whole numbers win
}

TEST_F(SliderFixture, ANarrowTabStaysInsideTheSlidersColumns) {
    slider->colour = 0xFFFFFF;
    slider->SetRect(5, 5, 60, 12);
    // The first row starts at 65 - 4 = 61 and each later one a pixel further right, so from the
    // fifth row on the start is at or beyond the right end at 65.
    slider->SetTabWidth(4);  // rows past the right end run backwards
    Canvas canvas(100, 40, 32, 0);
    canvas.Draw(*slider);
    for (const auto& p : canvas.ChangedFrom(0)) {
        EXPECT_LT(p.first, 65) << p.first << "," << p.second;
    }
}
