// The native controls' logic, as tables: each row is one event and what the control
// must show and ask its window to do afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/kv_control_model.h"
#include "ui/widget.h"  // the editor includes both; their key names must not collide

namespace {

// "-" for an unhandled event; else "h" followed by C (capture), P (pressed message),
// R (repaint), N<code> (notification) and X (release the capture), in that order.
std::string Describe(const ControlActions& a) {
    if (!a.handled) {
        return "-";
    }
    std::string s = "h";
    if (a.capture) s += "C";
    if (a.postPressed) s += "P";
    if (a.repaint) s += "R";
    if (a.notify) s += "N" + std::to_string(a.notifyCode);
    if (a.releaseCapture) s += "X";
    return s;
}

// MOVE_IN and MOVE_OUT carry the left button; MOVE_IN_NO_BUTTON is the same move with no key
// flags, which the model must not take for a drag back in.
enum ButtonEvent { PRESS_IN, PRESS_OUT, MOVE_IN, MOVE_OUT, MOVE_IN_NO_BUTTON, RELEASE_IN, RELEASE_OUT, CANCEL };

struct ButtonStep {
    ButtonEvent event;
    const char* actions;
    uint32_t state;  // the frame shown afterwards
};

struct ButtonCase {
    const char* name;
    uint32_t flags;
    uint32_t initialState;
    std::vector<ButtonStep> steps;
};

// The bool handed to the model says whether the pointer is inside the hit area; the model itself
// sees no coordinates here.
ControlActions Apply(ButtonModel& b, ButtonEvent e) {
    switch (e) {
    case PRESS_IN: return b.Press(true);
    case PRESS_OUT: return b.Press(false);
    case MOVE_IN: return b.Move(true, KEYS_LBUTTON);
    case MOVE_OUT: return b.Move(false, KEYS_LBUTTON);
    case MOVE_IN_NO_BUTTON: return b.Move(true, 0);
    case RELEASE_IN: return b.Release(true);
    case RELEASE_OUT: return b.Release(false);
    case CANCEL: return b.CancelPress();
    }
    return {};
}

const uint32_t TOGGLE_FRAMES = BUTTON_TOGGLE | BUTTON_HAS_FRAMES;
const uint32_t LATCH_FRAMES = BUTTON_LATCH | BUTTON_HAS_FRAMES;
const uint32_t MOMENTARY_FRAMES = BUTTON_MOMENTARY | BUTTON_HAS_FRAMES;

}  // namespace

// A toggle changes its frame at the press and keeps it on a release inside: 0 goes to 1, shows 0
// while the pointer is out and 1 when it is back. A latch shows frame 2 while held and settles at
// the release, from 1 to 0 or from 0 to 1, and a start state of 2 stays. Momentary wins over
// toggle and toggle over latch. In the rows without BUTTON_HAS_FRAMES the state does not move, but
// the press and the notification are still reported.
TEST(ButtonModel, StateMachineTable) {
    const ButtonCase cases[] = {
        {"toggle with frames, released outside", TOGGLE_FRAMES, 0,
         {{PRESS_IN, "hCPR", 1}, {MOVE_OUT, "hR", 0}, {MOVE_IN, "hR", 1}, {MOVE_OUT, "hR", 0},
          {RELEASE_OUT, "hRX", 0}}},
        {"toggle with frames, released inside", TOGGLE_FRAMES, 0, {{PRESS_IN, "hCPR", 1}, {RELEASE_IN, "hN0X", 1}}},
        {"toggle with frames from on", TOGGLE_FRAMES, 1, {{PRESS_IN, "hCPR", 0}, {RELEASE_IN, "hN0X", 0}}},
        {"toggle without frames keeps its frame", BUTTON_TOGGLE, 0,
         {{PRESS_IN, "hCP", 0}, {MOVE_OUT, "h", 0}, {MOVE_IN, "h", 0}, {RELEASE_IN, "hN0X", 0}}},
        {"latch from on ends off", LATCH_FRAMES, 1, {{PRESS_IN, "hCPR", 2}, {RELEASE_IN, "hRN0X", 0}}},
        {"latch from off ends on", LATCH_FRAMES, 0, {{PRESS_IN, "hCPR", 2}, {MOVE_OUT, "hR", 0}, {MOVE_IN, "hR", 2},
                                                     {RELEASE_IN, "hRN0X", 1}}},
        {"latch from another state keeps it", LATCH_FRAMES, 2, {{PRESS_IN, "hCPR", 2}, {RELEASE_IN, "hRN0X", 2}}},
        {"latch released outside", LATCH_FRAMES, 1, {{PRESS_IN, "hCPR", 2}, {RELEASE_OUT, "hRX", 1}}},
        {"momentary with frames", MOMENTARY_FRAMES, 0, {{PRESS_IN, "hCPR", 1}, {RELEASE_IN, "hRN0X", 0}}},
        {"momentary hot area", BUTTON_MOMENTARY, 0, {{PRESS_IN, "hCP", 0}, {RELEASE_IN, "hN0X", 0}}},
        {"momentary decides over toggle", BUTTON_MOMENTARY | TOGGLE_FRAMES, 1,
         {{PRESS_IN, "hCPR", 1}, {RELEASE_IN, "hRN0X", 0}}},
        {"toggle decides over latch", BUTTON_TOGGLE | LATCH_FRAMES, 0, {{PRESS_IN, "hCPR", 1}, {RELEASE_IN, "hN0X", 1}}},
        {"no behaviour: presses but never notifies", BUTTON_HAS_FRAMES, 1,
         {{PRESS_IN, "hCPR", 1}, {RELEASE_IN, "hX", 1}}},
        {"a press outside is consumed without effect", TOGGLE_FRAMES, 0,
         {{PRESS_OUT, "h", 0}, {MOVE_IN, "-", 0}, {RELEASE_IN, "-", 0}}},
        {"a second press while held is not handled", TOGGLE_FRAMES, 0,
         {{PRESS_IN, "hCPR", 1}, {PRESS_IN, "-", 1}, {PRESS_OUT, "-", 1}, {RELEASE_IN, "hN0X", 1},
          {PRESS_IN, "hCPR", 0}}},
        {"moves without the left button change nothing", TOGGLE_FRAMES, 0,
         {{PRESS_IN, "hCPR", 1}, {MOVE_OUT, "hR", 0}, {MOVE_IN_NO_BUTTON, "h", 0}}},
        {"cancel puts the state back and ends the press", TOGGLE_FRAMES, 0,
         {{PRESS_IN, "hCPR", 1}, {CANCEL, "hR", 0}, {RELEASE_IN, "-", 0}, {CANCEL, "h", 0}}},
    };
    for (const ButtonCase& c : cases) {
        // A new model for each case, with the flags set before the first press because they decide
        // what it does.
        ButtonModel b;
        b.flags = c.flags;
        b.state = c.initialState;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const ButtonStep& s = c.steps[i];
            EXPECT_EQ(Describe(Apply(b, s.event)), s.actions) << c.name << ", step " << i;
            EXPECT_EQ(b.state, s.state) << c.name << ", step " << i;
        }
    }
}

TEST(ButtonModel, DefaultsToToggle) {
    ButtonModel b;
    EXPECT_EQ(b.flags, BUTTON_TOGGLE);
    EXPECT_EQ(b.state, 0u);
    EXPECT_FALSE(b.pressed);
}

// Look 0 is the resting face, 1 pressed and 2 hovered. The capture taken on the first move over
// the button is what lets it see the pointer leave: the first move outside repaints the resting
// look and a second one gives the capture back.
TEST(SystemButtonModel, LooksAndCaptureTable) {
    enum Event { PRESS, MOVE, RELEASE };
    // captured says whether the window holds the capture when the event arrives, over whether the
    // pointer is on the button; Press takes neither, so in a PRESS row they have no effect.
    struct Step {
        Event event;
        bool captured;
        bool over;
        const char* actions;
        uint32_t look;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"hover in and out lets the capture go on the second move out",
         {{MOVE, false, true, "hCR", 2}, {MOVE, true, true, "h", 2}, {MOVE, true, false, "hR", 0},
          {MOVE, true, false, "hX", 0}}},
        {"click inside notifies",
         {{MOVE, false, true, "hCR", 2}, {PRESS, true, true, "hCR", 1}, {RELEASE, true, true, "hRN0X", 0}}},
        {"pressed look follows the pointer out and back",
         {{PRESS, false, true, "hCR", 1}, {MOVE, true, false, "hR", 0}, {MOVE, true, false, "h", 0},
          {MOVE, true, true, "hR", 1}, {RELEASE, true, true, "hRN0X", 0}}},
        {"released elsewhere does not notify", {{PRESS, false, true, "hCR", 1}, {RELEASE, true, false, "hRX", 0}}},
        {"a release without the capture does nothing", {{RELEASE, false, true, "h", 0}}},
        {"a release after hovering without a press does not notify",
         {{MOVE, false, true, "hCR", 2}, {RELEASE, true, true, "hRX", 0}}},
    };
    for (const Case& c : cases) {
        SystemButtonModel m;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            ControlActions a = s.event == PRESS ? m.Press()
                             : s.event == MOVE  ? m.Move(s.captured, s.over)
                                                : m.Release(s.captured, s.over);
            EXPECT_EQ(Describe(a), s.actions) << c.name << ", step " << i;
            EXPECT_EQ(m.look, s.look) << c.name << ", step " << i;
        }
    }
}

// lastIndex is the highest frame, not the number of frames: with 8 the strip has nine, so up from
// 8 gives 0 and down from 0 gives 8. Notification 2 reports a step up and 3 a step down; with a
// single frame the step still repaints and notifies although the frame stays 0.
TEST(KnobModel, StepsWrapBothWays) {
    struct Row {
        uint32_t lastIndex;
        uint32_t frame;
        uint32_t key;  // KEYCODE_UP or KEYCODE_DOWN, or another key
        const char* actions;
        uint32_t after;
    };
    const Row rows[] = {
        {8, 8, KEYCODE_UP, "hRN2", 0},   {8, 0, KEYCODE_DOWN, "hRN3", 8}, {8, 3, KEYCODE_UP, "hRN2", 4},
        {8, 3, KEYCODE_DOWN, "hRN3", 2}, {8, 3, 'A', "h", 3},
        // A frame left beyond a lowered last index comes back onto the strip.
        {4, 7, KEYCODE_UP, "hRN2", 0},   {4, 7, KEYCODE_DOWN, "hRN3", 4},
        {0, 0, KEYCODE_UP, "hRN2", 0},   {0, 0, KEYCODE_DOWN, "hRN3", 0},
    };
    for (const Row& r : rows) {
        KnobModel k;
        k.lastIndex = r.lastIndex;
        k.frame = r.frame;
        EXPECT_EQ(Describe(k.KeyDown(r.key)), r.actions) << r.lastIndex << "/" << r.frame << " key " << r.key;
        EXPECT_EQ(k.frame, r.after) << r.lastIndex << "/" << r.frame << " key " << r.key;
    }
}

// The distance gives a direction and not a count: -240 moves one frame down just as -120 does,
// from 4 to 3. Zero falls on the down side.
TEST(KnobModel, WheelSignChoosesTheDirection) {
    const struct {
        int32_t delta;
        const char* actions;
        uint32_t after;
    } rows[] = {{120, "hRN2", 5}, {1, "hRN2", 5}, {0, "hRN3", 3}, {-120, "hRN3", 3}, {-240, "hRN3", 3}};
    for (const auto& r : rows) {
        KnobModel k;
        k.lastIndex = 8;
        k.frame = 4;
        EXPECT_EQ(Describe(k.Wheel(r.delta)), r.actions) << r.delta;
        EXPECT_EQ(k.frame, r.after) << r.delta;
    }
}

// Moves are screen rows on a display 800 rows high. The model compares each with the last row it
// kept, so the sign of the difference picks the direction and its size does not matter: from 399
// to 250 is one step. Dragging reports codes 0 and 1, apart from the 2 and 3 of keys and wheel.
TEST(KnobModel, DragStepsOncePerMoveAndWrapsAtTheScreenEdges) {
    const int32_t H = 800;
    KnobModel k;
    k.lastIndex = 8;
    k.frame = 2;
    EXPECT_EQ(Describe(k.DragStart(100, 400)), "hCP");
    EXPECT_EQ(Describe(k.DragStart(100, 400)), "-") << "a second press while dragging";

    struct Step {
        int32_t row;
        const char* actions;
        uint32_t frame;
        bool warp;
        int32_t warpY;
        int32_t lastRow;
    };
    // Row 0 sends the pointer to 798 and keeps 798 as the last row, so the next move to 797 is one
    // step up and not a long way down. The landing rows 798 and 1 lie one inside the edges 799 and
    // 0, so that arriving there does not set off another warp.
    const Step steps[] = {
        {399, "hRN0", 3, false, 0, 399},   // up one row: one step up
        {399, "h", 3, false, 0, 399},      // no movement: no step
        {250, "hRN0", 4, false, 0, 250},   // far up: still one step
        {260, "hRN1", 3, false, 0, 260},   // down
        {0, "hRN0", 4, true, H - 2, H - 2},  // past the top: the pointer goes to the bottom
        {H - 3, "hRN0", 5, false, 0, H - 3}, // and the drag goes on upward without a jump
        {H - 1, "hRN1", 4, true, 1, 1},    // past the bottom: to the top
        {1, "h", 4, false, 0, 1},          // the warp's own move makes no step
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
        const Step& s = steps[i];
        KnobModel::Warp warp;
        EXPECT_EQ(Describe(k.DragMove(s.row, H, &warp)), s.actions) << "step " << i;
        EXPECT_EQ(k.frame, s.frame) << "step " << i;
        EXPECT_EQ(warp.move, s.warp) << "step " << i;
        if (s.warp) {
            EXPECT_EQ(warp.x, 100) << "the pointer keeps the drag's start column";
            EXPECT_EQ(warp.y, s.warpY) << "step " << i;
        }
        EXPECT_EQ(k.lastRow, s.lastRow) << "step " << i;
    }
    // The start point outlives the drag, so the window can put the pointer back after the model
    // has let go. A second end, or a move after it, is not handled and asks for no warp.
    EXPECT_EQ(Describe(k.DragEnd()), "hX");
    EXPECT_FALSE(k.dragging);
    EXPECT_EQ(k.startX, 100);
    EXPECT_EQ(k.startY, 400);
    EXPECT_EQ(Describe(k.DragEnd()), "-");
    KnobModel::Warp warp;
    EXPECT_EQ(Describe(k.DragMove(10, H, &warp)), "-");
    EXPECT_FALSE(warp.move);
}

// The frame is value * lastIndex / span, rounded down and held between 0 and lastIndex: 55 * 10 /
// 100 gives 5. The span is the distance between the two limits whichever comes first, and a span
// of 0 gives frame 0 instead of a division by zero. 2000000000 * 21 does not fit in 32 bits, so
// the model has to keep that product from wrapping.
TEST(LedMeterModel, FrameArithmetic) {
    struct Row {
        const char* name;
        int32_t minimum, maximum;
        uint32_t lastIndex;
        int32_t value;
        uint32_t frame;
    };
    const Row rows[] = {
        {"the editor's meter", 0, 21, 21, 19, 19},
        {"dark", 0, 21, 21, 0, 0},
        {"full", 0, 21, 21, 21, 21},
        {"above the range stays full", 0, 21, 21, 40, 21},
        {"below the range stays dark", 0, 21, 21, -3, 0},
        {"empty range", 5, 5, 21, 19, 0},
        {"reversed range has the same span", 21, 0, 21, 7, 7},
        {"scaled strip", 0, 100, 10, 55, 5},
        {"huge values do not overflow", 0, 2, 21, 2000000000, 21},
    };
    for (const Row& r : rows) {
        LedMeterModel m;
        m.SetFrameCount(r.lastIndex);
        m.SetRange(r.minimum, r.maximum);
        // The value goes last, since the frame count and the range rescale a frame that is already
        // there.
        m.SetValue(r.value);
        EXPECT_EQ(m.frame, r.frame) << r.name;
    }
}

TEST(LedMeterModel, FrameCountAndRangeRescaleTheFrame) {
    LedMeterModel m;
    m.SetFrameCount(21);  // span 0: frame 0
    EXPECT_EQ(m.frame, 0u);
    m.SetRange(0, 21);
    EXPECT_EQ(m.frame, 0u);
    m.SetValue(12);
    EXPECT_EQ(m.frame, 12u);
    m.SetFrameCount(42);  // 12 * 42 / 21
    EXPECT_EQ(m.frame, 24u);
    // The range change works on the current frame and not on the value set earlier: frame 24 gives
    // 12, where the value 12 would give 6.
    m.SetRange(0, 84);  // 42 * 24 / 84
    EXPECT_EQ(m.frame, 12u);
}

namespace {

// A display plan in words: "cell:row,column" for each character cell, "P@x" for the
// decimal point piece; cells 19 x 26.
std::string DescribePlan(const std::vector<SkinBlit>& plan) {
    std::string s;
    for (const SkinBlit& b : plan) {
        if (!s.empty()) s += " ";
        // The point piece is 4 pixels wide and a glyph cell 19, so the width alone tells them
        // apart.
        if (b.width == GLYPH_POINT_SIZE) {
            s += "P@" + std::to_string(b.x);
        } else {
            // Whole-number division turns pixels into cells: srcX 228 is column 12, srcY 26 is row
            // 1.
            s += std::to_string(b.x / 19) + ":" + std::to_string(b.srcY / 26) + "," + std::to_string(b.srcX / 19);
        }
    }
    return s;
}

}  // namespace

// Text is set to the right and the cells before it are filled: with 0,0 unlit, or 0,1 next to a
// text that starts with '0'. A digit d is in row 0, column d + 2, so '5' is 0,7, and '-' is 0,12.
// The point sits in the lower right corner of the cell that leaves that many cells to its right: 1
// gives 3 * 19 - 4 = 53, 3 gives 19 - 4 = 15, and -1 leaves it out.
TEST(TextDisplayPlan, CellsOfTheGainDisplay) {
    // The editor's display: 76 x 26, glyphs 19 wide, so 4 cells.
    const struct {
        const char* text;
        int32_t point;
        const char* plan;
    } rows[] = {
        {"00", 1, "0:0,0 1:0,1 2:0,2 3:0,2 P@53"},       // unlit, glow, 0, 0, point
        {"-35", 1, "0:0,0 1:0,12 2:0,5 3:0,7 P@53"},     // -3.5
        {"100", 1, "0:0,0 1:0,3 2:0,2 3:0,2 P@53"},      // a '1' leaves its neighbour dark
        {"705", 1, "0:0,0 1:0,9 2:0,2 3:0,7 P@53"},
        {" 5", -1, "0:0,0 1:0,0 2:0,0 3:0,7"},
        {"7", -1, "0:0,0 1:0,0 2:0,0 3:0,9"},
        {"1234", 0, "0:0,3 1:0,4 2:0,5 3:0,6 P@72"},     // fits exactly: no leading cells
        {"12345", 1, "0:0,0 1:0,0 2:0,0 3:0,13"},        // too long: 'E', no point
        {"", 1, "0:0,0 1:0,0 2:0,0 3:0,0 P@53"},
        {"", 3, "0:0,0 1:0,0 2:0,0 3:0,0 P@15"},
        {"AFTZ", -1, "0:1,0 1:1,5 2:2,0 3:2,6"},         // the game's letters and symbols
        {"EEEE", -1, "0:1,4 1:1,4 2:1,4 3:1,4"},
        {" T  ", -1, "0:0,0 1:2,0 2:0,0 3:0,0"},         // spaces show unlit
        {"./", -1, "0:0,0 1:0,1 2:0,0 3:0,1"},
        {"a?", -1, "0:0,0 1:0,1 2:0,0 3:0,0"},           // no cell for these: unlit
    };
    for (const auto& r : rows) {
        EXPECT_EQ(DescribePlan(TextDisplayPlan(r.text, 19, 76, 26, r.point)), r.plan)
            << "\"" << r.text << "\" point " << r.point;
    }
}

// Four cells and the point make five pieces. The point comes last, so that it is drawn over the
// corner of the third cell, which is already in place.
TEST(TextDisplayPlan, CopiesWholeCellsAndTheLitPoint) {
    const std::vector<SkinBlit> plan = TextDisplayPlan("-9", 19, 76, 26, 1);
    ASSERT_EQ(plan.size(), 5u);
    const SkinBlit nine = plan[3];  // row 0, column 11
    EXPECT_EQ(nine.x, 57);
    EXPECT_EQ(nine.y, 0);
    EXPECT_EQ(nine.width, 19);
    EXPECT_EQ(nine.height, 26);
    EXPECT_EQ(nine.srcX, 11 * 19);
    EXPECT_EQ(nine.srcY, 0);
    const SkinBlit point = plan[4];
    EXPECT_EQ(point.x, 3 * 19 - 4);
    EXPECT_EQ(point.y, 22);
    EXPECT_EQ(point.width, 4);
    EXPECT_EQ(point.height, 4);
    EXPECT_EQ(point.srcX, 14 * 19 + 2);
    EXPECT_EQ(point.srcY, 22);

    const SkinBlit f = TextDisplayPlan("F", 19, 76, 26, -1).back();  // second row
    EXPECT_EQ(f.srcX, 5 * 19);
    EXPECT_EQ(f.srcY, 26);
    const SkinBlit z = TextDisplayPlan("Z", 19, 76, 26, -1).back();  // third row
    EXPECT_EQ(z.srcX, 6 * 19);
    EXPECT_EQ(z.srcY, 52);
}

TEST(TextDisplayPlan, CellCountAndCellUnderThePointer) {
    EXPECT_EQ(DisplayCells(76, 19), 4);
    EXPECT_EQ(DisplayCells(75, 19), 3);
    EXPECT_EQ(DisplayCells(76, 0), 0);
    EXPECT_EQ(DisplayCells(76, -19), 0);
    EXPECT_TRUE(TextDisplayPlan("00", 0, 76, 26, -1).empty()) << "no cells, nothing drawn";

    // A cell is not simply x / glyph: for 39 in a width of 80, 4 * 39 / 80 gives 1 where 39 / 19
    // would give 2. Dividing by the client width also keeps 76 to 79 in cell 3, since 76 / 19
    // would name a fifth cell. No cells or no width gives -1.
    const struct {
        int32_t x, width, glyph, cell;
    } rows[] = {{0, 76, 19, 0}, {18, 76, 19, 0}, {19, 76, 19, 1}, {56, 76, 19, 2}, {75, 76, 19, 3},
                {10, 76, 0, -1}, {10, 0, 19, -1},
                // A client width that is no whole number of cells: (cells * x) / width.
                {39, 80, 19, 1}, {76, 80, 19, 3}, {79, 80, 19, 3}};
    for (const auto& r : rows) {
        EXPECT_EQ(DisplayCellAt(r.x, r.width, r.glyph), r.cell) << r.x << " in " << r.width << "/" << r.glyph;
    }
}

TEST(FrameBlit, FrameNStartsAtNTimesTheWidth) {
    const SkinBlit b = FrameBlit(21, 12, 206);
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 0);
    EXPECT_EQ(b.width, 12);
    EXPECT_EQ(b.height, 206);
    EXPECT_EQ(b.srcX, 252);
    EXPECT_EQ(b.srcY, 0);
}

TEST(ControlGeometry, HitRectangleEdgesAreInside) {
    const ControlRect r = WholeClientHitRect({414, 340, 452, 378});  // a 38 x 38 position
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 38);
    EXPECT_EQ(r.bottom, 38);
    // Right and bottom count as inside, unlike with PtInRect: 34,23 is a hit and 35,23 is not.
    const ControlRect toggle = {3, 3, 34, 23};
    const struct {
        int32_t x, y;
        bool inside;
    } rows[] = {{3, 3, true},   {34, 23, true},  {35, 23, false}, {34, 24, false},
                {2, 10, false}, {10, 2, false},  {20, 12, true},  {-1, -1, false}};
    for (const auto& p : rows) {
        EXPECT_EQ(HitRectContains(toggle, p.x, p.y), p.inside) << p.x << "," << p.y;
    }
}

TEST(ControlGeometry, MessageWordsDecode) {
    // Client coordinates are unsigned words; the wheel's screen coordinates and
    // distance are signed.
    const MousePoint p = ClientPointFromLParam(0xFFFB0010u);
    // The high word 0xFFFB stays 65531 here, not -5, so a pointer above the client area reads as
    // far below it and misses the hit rectangle.
    EXPECT_EQ(p.x, 16);
    EXPECT_EQ(p.y, 65531);
    // The high word of wParam is the distance and the low word the keys: 0xFF88 is -120, 0x0078 is
    // 120. In lParam x is the low word: 0xFFFB is -5 and 0xFFF6 is -10.
    const struct {
        uintptr_t wParam, lParam;
        int32_t x, y;
        uint32_t keys;
        int32_t delta;
    } rows[] = {
        {0xFF880000u, 0x00200010u, 16, 32, 0, -120},      // a notch toward the user
        {0x00780008u, 0xFFF6FFFBu, -5, -10, 8, 120},      // left of and above the primary monitor
        {0x00F00005u, 0x7FFF8000u, -32768, 32767, 5, 240},
    };
    for (const auto& r : rows) {
        const WheelArgs w = WheelArgsFromMessage(r.wParam, r.lParam);
        EXPECT_EQ(w.x, r.x);
        EXPECT_EQ(w.y, r.y);
        EXPECT_EQ(w.keys, r.keys);
        EXPECT_EQ(w.delta, r.delta);
    }
}

TEST(MatchOwnControl, OnlyTheReceiversOwnControlsMatch) {
    int a = 0, b = 0, stranger = 0;
    // The null slot in the middle must be skipped and not end the search, since b comes after it.
    int* own[] = {&a, nullptr, &b};
    EXPECT_EQ(MatchOwnControl(reinterpret_cast<uintptr_t>(&a), own, 3), &a);
    EXPECT_EQ(MatchOwnControl(reinterpret_cast<uintptr_t>(&b), own, 3), &b);
    EXPECT_EQ(MatchOwnControl(reinterpret_cast<uintptr_t>(&stranger), own, 3), nullptr);
    EXPECT_EQ(MatchOwnControl(0, own, 3), nullptr) << "a null word never matches an empty slot";
    EXPECT_EQ(MatchOwnControl(reinterpret_cast<uintptr_t>(&b), own, 2), nullptr) << "only count entries";
}
