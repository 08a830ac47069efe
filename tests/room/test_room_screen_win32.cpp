// The room screen in the real editor under Wine: its controls reach the engine, and the
// vectorscope draws a panned sine and fades out when the audio stops.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "editor/room/room_screen.h"
#include "engine/param_set.h"
#include "settings/settings_store.h"
#include "tests/support/editor_fixture_win32.h"

namespace {

// Where the dialog copies the canvas.
constexpr int CANVAS_X = 26, CANVAS_Y = 26;

class RoomEditorTest : public EditorFixture {
protected:
    RoomScreen* OpenOnRoom() {
        WriteConfig(CONFIG_VERSION, NoWelcomeBlock(1));
        OpenEditor(true);
        if (Editor() == nullptr) {
            return nullptr;
        }
        RoomScreen* room = Editor()->roomScreen;
        if (!room->visible) {
            Key('2', true);
        }
        return room->visible ? room : nullptr;
    }
    // A click at a point of a widget (its own coordinates).
    void ClickWidget(const Widget* w, int x, int y) {
        ClickAt(CANVAS_X + w->absoluteX + x, CANVAS_Y + w->absoluteY + y);
    }
    // The dots the vectorscope shows: pure green inside its tinted display, in scope
    // point coordinates.
    std::set<std::pair<int, int>> ShownDots(const StereoScope* scope) {
        const int left = CANVAS_X + scope->absoluteX + SCOPE_ORIGIN_X;
        const int top = CANVAS_Y + scope->absoluteY + SCOPE_ORIGIN_Y;
        const EditorPixels shown = DialogPixels(left, top, 151, 149);
        std::set<std::pair<int, int>> dots;
        for (int y = 1; y < 148; ++y) {  // inside the outline
            for (int x = 1; x < 150; ++x) {
                if (shown.At(x, y) == SCOPE_DOT_COLOUR) {
                    dots.insert({x, y});
                }
            }
        }
        return dots;
    }
};

TEST_F(RoomEditorTest, SlidersBypassAndStereoBoxesInTheEditorReachTheEngine) {
    RoomScreen* room = OpenOnRoom();
    ASSERT_NE(room, nullptr);
    // Room Size: 59 pixels of bar on a 120-pixel slider is 0.1 + 0.7 x 59 / 118 = 0.45.
    ClickWidget(room->sliders[0], 1 + 59, 5);
    EXPECT_TRUE(PumpUntil([&] { return std::fabs(plugIn->GetFloatRaw(PARAM_REVERB_ROOM_SIZE) - 0.45f) < 1e-5f; }))
        << plugIn->GetFloatRaw(PARAM_REVERB_ROOM_SIZE);
    // The mix at 70 x 59 / 118 = 35 %: wet 0.35, dry 0.35.
    ClickWidget(room->sliders[2], 1 + 59, 5);
    EXPECT_TRUE(PumpUntil([&] { return std::fabs(plugIn->GetFloatRaw(PARAM_REVERB_WET) - 0.35f) < 1e-5f; }));
    EXPECT_NEAR(plugIn->GetFloatRaw(PARAM_REVERB_DRY), 0.35f, 1e-5f);
    // Bypass sets both stages' switches; "Switch L/R" its own.
    ClickWidget(room->bypass, 2, 2);
    EXPECT_TRUE(PumpUntil([&] { return plugIn->GetSwitch(SWITCH_REVERB_BYPASS); }));
    EXPECT_TRUE(plugIn->GetSwitch(SWITCH_IMAGING_BYPASS));
    ClickWidget(room->scope->checkBoxes[1], 2, 2);
    EXPECT_TRUE(PumpUntil([&] { return plugIn->GetSwitch(SWITCH_SWAP_CHANNELS); }));
    // R puts the room back and turns the stereo switches off, Bypass stays.
    ClickWidget(room->buttons[0], 10, 10);
    EXPECT_TRUE(PumpUntil([&] { return !plugIn->GetSwitch(SWITCH_SWAP_CHANNELS); }));
    EXPECT_FLOAT_EQ(plugIn->GetFloatRaw(PARAM_REVERB_ROOM_SIZE), 0.47f);
    EXPECT_FLOAT_EQ(plugIn->GetFloatRaw(PARAM_REVERB_DRY), 0.63f);
    EXPECT_TRUE(plugIn->GetSwitch(SWITCH_REVERB_BYPASS));
    EXPECT_EQ(room->scope->checkBoxes[1]->checked, 0);
}

TEST_F(RoomEditorTest, TheScopeDrawsAPannedSineAndFadesWhenItStops) {
    RoomScreen* room = OpenOnRoom();
    ASSERT_NE(room, nullptr);
    // Panned right: the left channel at half, the right at one and a half, so the sine
    // draws a line leaning from the lower left to the upper right.
    plugIn->SetFloat(PARAM_PAN, 0.5f, true);
    StartFeeding(0.4);
    std::set<std::pair<int, int>> dots;
    EXPECT_TRUE(PumpUntil([&] {
        dots = ShownDots(room->scope);
        return dots.size() > 40;
    }, 3000)) << dots.size();
    PumpFor(300);  // the focus ring has glided to its place
    RegainFocus();
    EXPECT_EQ(Editor()->host->focused, room->scope->checkBoxes[0]);
    ASSERT_TRUE(Screenshot("room-tab-panned-sine"));
    // Leaning right: away from the centre the upper dots lie right of it, the lower ones
    // left of it (the widener's phase makes the line a thin ellipse).
    int upperRight = 0, lowerLeft = 0, other = 0;
    for (const auto& d : dots) {
        const int dx = d.first - 75, dy = d.second - 76;
        if (dy < -10 && dx > 0) {
            ++upperRight;
        } else if (dy > 10 && dx < 0) {
            ++lowerLeft;
        } else if (std::abs(dy) > 10) {
            ++other;
        }
    }
    EXPECT_GT(upperRight, 10);
    EXPECT_GT(lowerLeft, 10);
    EXPECT_EQ(other, 0);
    // Silence: a second later the dots begin to fade, and are gone within 85 frames.
    StopFeeding();
    EXPECT_TRUE(PumpUntil([&] { return room->scope->fade.fadeLevel == 255; }, 6000));
    EXPECT_TRUE(ShownDots(room->scope).empty());
}

}  // namespace
