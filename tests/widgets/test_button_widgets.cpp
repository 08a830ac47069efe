/*
 * Drives buttons, check boxes and a blank widget through synthetic mouse and key events, then
 * checks transparency levels, callbacks, the host's capture and focus, and drawn pixels. Callbacks
 * append to a recorder, so a test can compare the order of what was reported, while drawing tests
 * read pixels back from a canvas. A higher transparency level lets more of the backdrop through,
 * so a background resting at 160 is fainter than one pressed at 80. Mouse coordinates are relative
 * to the widget. The host points at the widget holding capture or focus, so those pointers are
 * cleared before the widget goes away.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/canvas.h"
#include "tests/widgets/text_fixture.h"
#include "ui/blank_widget.h"
#include "ui/button_widget.h"
#include "ui/check_box_widget.h"
#include "ui/widget_host.h"

namespace {

// Receives both kinds of callback through the untyped context pointer, which must therefore point
// at a Clicks. A change adds one entry to each vector, so index i in both describes the same
// event; a plain click adds only an id.
struct Clicks {
    std::vector<uint32_t> ids;
    std::vector<bool> states;
    static void OnClick(void* context, uint32_t id) { static_cast<Clicks*>(context)->ids.push_back(id); }
    static void OnChange(void* context, uint32_t id, bool checked) {
        static_cast<Clicks*>(context)->ids.push_back(id);
        static_cast<Clicks*>(context)->states.push_back(checked);
    }
};

// The button has id 42 and covers 40 by 20 pixels at (10, 10). The font is set before the caption
// and the rectangle, so the caption can be measured when it is placed.
struct ButtonFixture : ::testing::Test {
    ButtonFixture() : host(""), button(new ButtonWidget(&host, 42)) {
        button->SetFont(TestFont(), 0xFFFFFF, 0);
        button->SetCaption("OK");
        button->SetRect(10, 10, 40, 20);
        button->clickCallback = &Clicks::OnClick;
        button->clickContext = &clicks;
    }
    ~ButtonFixture() override {
        // The host outlives this destructor body, so it must not be left pointing at the deleted
        // button.
        host.capture = nullptr;
        host.focused = nullptr;
        delete button;
    }
    WidgetHost host;
    ButtonWidget* button;
    Clicks clicks;
};

}  // namespace

// At rest the background is the own level plus 160, held at 255: 100 gives 260 and so 255. Pressed
// it is the own level plus 80: 175 gives exactly 255, but 200 would give 280 and the expected
// level is then 0, not 255.
TEST_F(ButtonFixture, LooksFollowTheOwnLevel) {
    struct Case {
        uint32_t own, rest, pressed;
    } cases[] = {{0, 160, 80}, {100, 255, 180}, {175, 255, 255}, {200, 255, 0}};
    for (const Case& c : cases) {
        button->SetTransparency(c.own);
        EXPECT_EQ(button->caption->transparency, c.own);
        EXPECT_EQ(button->background->transparency, c.rest) << c.own;
        button->OnKey(nullptr, KEY_DOWN, 0, 32);
        EXPECT_EQ(button->background->transparency, c.pressed) << c.own;
        button->OnKey(nullptr, KEY_UP, 0, 32);
        EXPECT_EQ(button->background->transparency, c.rest) << c.own;
    }
}

// Both far edges count as inside: a 40 by 20 button accepts x from 0 to 40 and y from 0 to 20.
// Hence (40, 20) clicks while (41, 5) and (5, 21) do not.
TEST_F(ButtonFixture, ReleaseClicksOnlyOverTheButtonEdgesIncluded) {
    struct Case {
        int32_t x, y;
        bool clicks;
    } cases[] = {{20, 10, true}, {40, 20, true}, {0, 0, true}, {41, 5, false}, {5, 21, false}, {-1, 5, false}};
    for (const Case& c : cases) {
        // The fixture's recorder lasts through the whole loop, so the clicks of the previous case
        // have to go first.
        clicks.ids.clear();
        EXPECT_TRUE(button->OnMouse(nullptr, MOUSE_DOWN, MODIFIER_LEFT_BUTTON, 5, 5));
        EXPECT_EQ(host.capture, button);
        EXPECT_EQ(host.focused, button);
        EXPECT_EQ(button->background->transparency, 80u);
        EXPECT_TRUE(button->OnMouse(nullptr, MOUSE_MOVE, MODIFIER_LEFT_BUTTON, 90, 90));
        EXPECT_EQ(button->background->transparency, 80u);  // still pressed outside
        EXPECT_TRUE(button->OnMouse(nullptr, MOUSE_UP, 0, c.x, c.y));
        EXPECT_EQ(host.capture, nullptr);
        EXPECT_EQ(button->background->transparency, 160u);
        EXPECT_EQ(clicks.ids, c.clicks ? std::vector<uint32_t>{42} : std::vector<uint32_t>{}) << c.x << "," << c.y;
    }
}

// The capture already belongs to another widget, and the press does not take it away. The button
// still shows itself pressed, but since the release arrives without its capture, there is neither
// a click nor a return to the resting level.
TEST_F(ButtonFixture, ReleaseWithoutItsCaptureDoesNothing) {
    Widget other(&host, 7);
    host.SetCapture(&other);
    button->focusOnPress = 0;
    button->OnMouse(nullptr, MOUSE_DOWN, 0, 5, 5);
    EXPECT_EQ(host.capture, &other);
    EXPECT_EQ(host.focused, nullptr);
    EXPECT_EQ(button->background->transparency, 80u);
    button->OnMouse(nullptr, MOUSE_UP, 0, 5, 5);
    EXPECT_TRUE(clicks.ids.empty());
    EXPECT_EQ(button->background->transparency, 80u);  // pressed until a key-up or captured release
    // The other widget is a local and dies before the host does, so the host must drop its pointer
    // here.
    host.capture = nullptr;
}

// The click depends on the key-up alone; no earlier key-down is remembered or required. Key 13
// going down does not click, and neither does a space arriving as a character event.
TEST_F(ButtonFixture, EnterAndSpaceClickOnKeyUpEvenWithoutAKeyDown) {
    struct Case {
        KeyEventKind kind;
        uint32_t key;
        bool clicks;
    } cases[] = {{KEY_UP, 32, true}, {KEY_UP, 13, true}, {KEY_DOWN, 13, false}, {KEY_UP, 'A', false},
                 {KEY_CHAR, 32, false}};
    for (const Case& c : cases) {
        clicks.ids.clear();
        button->OnKey(nullptr, c.kind, 0, c.key);
        EXPECT_EQ(clicks.ids.size(), c.clicks ? 1u : 0u) << c.kind << " " << c.key;
    }
}

TEST_F(ButtonFixture, CaptionStaysCentredAndFrameIsDrawn) {
    for (const char* text : {"OK", "A much longer one"}) {
        // The rectangle is not set again, so the new caption has to be centred by SetCaption
        // itself.
        button->SetCaption(text);
        const LabelWidget* caption = button->caption;
        EXPECT_EQ(caption->x, 40 / 2 - caption->width / 2) << text;
        EXPECT_EQ(caption->y, 20 / 2 - caption->height / 2) << text;
    }
    // The background is inset by one pixel on each side to leave room for the frame: 40 - 2 = 38
    // and 20 - 2 = 18.
    EXPECT_EQ(button->background->x, 1);
    EXPECT_EQ(button->background->width, 38);
    EXPECT_EQ(button->background->height, 18);

    ButtonWidget plain(&host, 1);  // no caption text: only frame and background
    plain.colour = 0xFF0000;
    plain.OnColourChanged();
    // Six by five pixels at (10, 10) reach to (15, 14), the inclusive corner used below. That
    // leaves an inside of 4 by 3 pixels.
    plain.SetRect(10, 10, 6, 5);
    Canvas canvas(30, 30, 32, 0);
    canvas.Draw(plain);
    // The frame: start points are left out by the line rule, so the corners come from the
    // other side; the background fills the inside at level 160.
    for (const auto& p : RectPixels(10, 10, 15, 14)) {
        const bool border = p.first == 10 || p.first == 15 || p.second == 10 || p.second == 14;
        const uint32_t v = canvas.Raw(p.first, p.second);
        // Border pixels are passed over here because the corners are not uniform; one pixel of
        // each line is checked afterwards.
        if (!border) {
            EXPECT_EQ(v, BlendRgb(0, 0xFF0000, 160)) << p.first << "," << p.second;
        }
    }
    EXPECT_EQ(canvas.Raw(15, 11), 0xFF0000u);  // right line
    EXPECT_EQ(canvas.Raw(12, 14), 0xFF0000u);  // bottom line
    EXPECT_EQ(canvas.Raw(11, 10), 0xFF0000u);  // top line
    EXPECT_EQ(canvas.Raw(10, 12), 0xFF0000u);  // left line
    EXPECT_TRUE(canvas.GuardIntact());
}

TEST(CheckBoxWidget, LayoutAndTickLevels) {
    WidgetHost host("");
    CheckBoxWidget box(&host, 1000);
    box.SetFont(TestFont(), 0xFFFFFF, 0);
    box.SetCaption("Mono");
    box.SetRect(0, 0, 80, 14);
    // The box is a square as high as the widget, 14, and the caption starts six pixels after it.
    // The tick lies one pixel inside the box, hence 14 - 2 = 12.
    EXPECT_EQ(box.caption->x, 20);
    EXPECT_EQ(box.caption->y, 7 - box.caption->height / 2);
    EXPECT_EQ(box.box->width, 14);
    EXPECT_EQ(box.tick->x, 1);
    EXPECT_EQ(box.tick->y, 1);
    EXPECT_EQ(box.tick->width, 12);
    EXPECT_EQ(box.tick->height, 12);
    // The tick is 120 above the own level but that sum stops at 180, and the tick never falls
    // below the own level: 59 gives 179, 60 gives 180, and 200 stays 200.
    struct Case {
        uint32_t own, tick;
    } cases[] = {{0, 120}, {59, 179}, {60, 180}, {180, 180}, {200, 200}, {255, 255}};
    for (const Case& c : cases) {
        box.SetTransparency(c.own);
        EXPECT_EQ(box.tick->transparency, c.tick) << c.own;
        EXPECT_EQ(box.box->transparency, c.own);
        EXPECT_EQ(box.caption->transparency, c.own);
    }
}

TEST(CheckBoxWidget, TogglesAtEveryPressAndReportsTheNewState) {
    WidgetHost host("");
    CheckBoxWidget box(&host, 1001);
    box.SetRect(0, 0, 60, 12);
    Clicks clicks;
    box.changeCallback = &Clicks::OnChange;
    box.changeContext = &clicks;

    // Setting the state from code shows the tick but reports nothing; only input reaches the
    // callback.
    box.SetChecked(true);
    EXPECT_TRUE(box.checked);
    EXPECT_EQ(box.tick->visible, 1);
    EXPECT_TRUE(clicks.states.empty());

    EXPECT_TRUE(box.OnMouse(nullptr, MOUSE_DOWN, 0, 3, 3));
    EXPECT_EQ(host.focused, &box);
    EXPECT_TRUE(box.OnMouse(nullptr, MOUSE_DOUBLE_CLICK, 0, 3, 3));
    EXPECT_TRUE(box.OnMouse(nullptr, MOUSE_UP, 0, 3, 3));
    EXPECT_TRUE(box.OnKey(nullptr, KEY_DOWN, 0, 32));
    EXPECT_FALSE(box.OnKey(nullptr, KEY_UP, 0, 13));
    EXPECT_TRUE(box.OnKey(nullptr, KEY_DOWN, 0, 13));
    // Starting from checked, the press, the double click, the space and the 13 going down each
    // toggle once, giving false, true, false, true. The mouse release and the key-up add nothing.
    EXPECT_EQ(clicks.states, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(clicks.ids, (std::vector<uint32_t>(4, 1001)));
    EXPECT_EQ(box.tick->visible, 1);
    host.focused = nullptr;
}

TEST(CheckBoxWidget, DrawsBoxAndTickOnlyWhenOnTheSurface) {
    WidgetHost host("");
    CheckBoxWidget box(&host, 1);
    box.colour = 0x00FF00;
    box.OnColourChanged();
    box.SetRect(2, 2, 40, 6);
    Canvas canvas(20, 20, 32, 0);
    canvas.Draw(box);
    // An outline of 6 by 6 has 4 * 6 - 4 = 20 pixels, the corners being counted once.
    EXPECT_EQ(canvas.ChangedFrom(0).size(), 20u);  // the 6 x 6 outline, tick hidden
    box.SetChecked(true);
    canvas.Draw(box);
    EXPECT_EQ(canvas.Raw(4, 4), BlendRgb(0, 0x00FF00, 120));
    // x = 20 is the first column past a surface 20 wide, so no part of the widget can show.
    box.SetRect(20, 2, 40, 6);
    Canvas other(20, 20, 32, 0);
    other.Draw(box);
    EXPECT_TRUE(other.ChangedFrom(0).empty());
}

TEST(BlankWidget, DrawsNothingNotEvenItsChildren) {
    BlankWidget blank(nullptr, 0);
    auto* child = new BoxWidget(nullptr, 0);
    // The child is made visible, coloured and placed on the surface, so an empty canvas can only
    // be due to its blank parent.
    child->visible = 1;
    child->colour = 0xFFFFFF;
    blank.AddChild(child);
    blank.SetRect(1, 1, 10, 10);
    child->SetRect(0, 0, 5, 5);
    Canvas canvas(20, 20, 32, 0);
    canvas.Draw(blank);
    EXPECT_TRUE(canvas.ChangedFrom(0).empty());
    // The style is still that of an outlined box, so the blankness does not come from the style.
    EXPECT_EQ(blank.style, BOX_OUTLINE);
}

TEST(ButtonWidget, FrameInsideAParentLeavesItsFourCornersUnwritten) {
    WidgetHost host("");
    Widget parent(&host, 0);
    auto* button = new ButtonWidget(&host, 1);
    parent.AddChild(button);
    button->visible = 1;
    button->colour = 0xFFFFFF;
    button->OnColourChanged();
    parent.SetRect(4, 3, 40, 30);
    button->SetRect(6, 5, 9, 7);  // absolute (10, 8) to (18, 14)
    Canvas canvas(30, 30, 32, 0);
    canvas.Draw(parent);
    // The expected pixels are 24 for the frame without its corners and 7 * 5 = 35 for the inside.
    // A pixel drawn at a corner would land in one of the two actual sets and break its comparison.
    PixelSet frame, inside;
    for (const auto& p : RectPixels(10, 8, 18, 14)) {
        const bool column = p.first == 10 || p.first == 18, row = p.second == 8 || p.second == 14;
        if (column && row) {
            continue;  // the corners: every line leaves its start out and ends one short
        }
        (column || row ? frame : inside).insert(p);
    }
    PixelSet white, blended, changed = canvas.ChangedFrom(0);
    for (const auto& p : changed) {
        const uint32_t v = canvas.Raw(p.first, p.second);
        if (v == 0xFFFFFF) {
            white.insert(p);
        } else {
            EXPECT_EQ(v, BlendRgb(0, 0xFFFFFF, 160)) << p.first << "," << p.second;
            blended.insert(p);
        }
    }
    EXPECT_EQ(white, frame);
    EXPECT_EQ(blended, inside);
}

TEST_F(ButtonFixture, DoubleClickPressesLikeAPress) {
    button->OnMouse(nullptr, MOUSE_DOWN, MODIFIER_LEFT_BUTTON, 5, 5);
    button->OnMouse(nullptr, MOUSE_UP, 0, 5, 5);
    EXPECT_EQ(clicks.ids.size(), 1u);
    // Focus is dropped between the clicks so that the later check proves the double click takes it
    // by itself.
    host.focused = nullptr;
    EXPECT_TRUE(button->OnMouse(nullptr, MOUSE_DOUBLE_CLICK, MODIFIER_LEFT_BUTTON, 5, 5));
    EXPECT_EQ(host.capture, button);
    EXPECT_EQ(host.focused, button);
    EXPECT_EQ(button->background->transparency, 80u);
    button->OnMouse(nullptr, MOUSE_UP, 0, 5, 5);
    EXPECT_EQ(clicks.ids, (std::vector<uint32_t>{42, 42}));
    EXPECT_EQ(button->background->transparency, 160u);
}

TEST_F(ButtonFixture, OddCaptionCentresByHalvesRoundedTowardZero) {
    button->SetFont(TestFont(), 0xFFFFFF, 1);
    button->SetCaption("Odd");
    // Spacing 1 adds three pixels to three characters. With a width of 21 the caption starts at 20
    // - 10 = 10, where halving the difference, (40 - 21) / 2, would give 9.
    const int32_t cw = button->caption->width;
    ASSERT_EQ(cw % 2, 1);
    EXPECT_EQ(button->caption->x, 20 - cw / 2);  // not (40 - cw) / 2
}

TEST(CheckBoxWidget, BelowTheSurfaceNotEvenItsTallerCaptionDraws) {
    WidgetHost host("");
    CheckBoxWidget box(&host, 1);
    box.SetFont(TestFont(), 0xFFFFFF, 0);
    box.SetCaption("Tall");
    box.SetRect(2, 20, 60, 4);  // the caption stands above the box's top
    ASSERT_LT(box.caption->y, 0);
    Canvas canvas(60, 20, 32, 0);
    canvas.Draw(box);
    EXPECT_TRUE(canvas.ChangedFrom(0).empty());
    // One row higher, the top row of the widget is on the surface (row 19 of 20), and drawing
    // begins again.
    box.SetRect(2, 19, 60, 4);
    canvas.Draw(box);
    EXPECT_FALSE(canvas.ChangedFrom(0).empty());
}
