// The shared screen conventions: the builders' widgets and the live displays' idle fade.
#include <gtest/gtest.h>

#include "editor/screen_kit.h"
#include "engine/editor_messages.h"
#include "tests/support/screen_fixture.h"

namespace {

class ScreenKit : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        page = new Widget(host.get(), 0);
        host->AddWidget(page);
        page->SetRect(13, 11, 349, 271);
        ShowWidget(page);
    }
    Widget* page = nullptr;
};

TEST_F(ScreenKit, BuildersGiveTheEditorsLookAndCallBack) {
    static uint32_t clicked = 0;
    static float changed = 0.0f;
    const ControlDesc row = {10, 243, 110, 20, "Tube Limiter", 0x00FF00, 801};
    ButtonWidget* button = AddButton(page, row, [](void*, uint32_t id) { clicked = id; }, nullptr);
    EXPECT_EQ(button->colour, 0x00FF00u);
    EXPECT_EQ(button->x, 10);
    EXPECT_EQ(button->width, 110);
    EXPECT_EQ(button->caption->GetText(), "Tube Limiter");
    EXPECT_EQ(button->visible, 1);
    EXPECT_EQ(button->parent, page);

    HFONT pageFont = CreatePageFont();
    EXPECT_EQ(TheEditorCallsFake().fontHeights.back(), -9);
    const RoomSliderDesc two = {20, 40, 200, 10, 0.0f, 1.0f, 0.5f, 2, 0, 900};
    SliderWidget* slider = AddSlider(page, pageFont, two, [](void*, uint32_t, float v) { changed = v; }, nullptr);
    EXPECT_EQ(slider->flags, 37u);
    EXPECT_EQ(slider->colour, SLIDER_COLOUR);
    EXPECT_FLOAT_EQ(slider->value, 0.5f);
    EXPECT_FLOAT_EQ(changed, 0.0f);  // setting the default calls nothing back
    const SaturationSliderDesc whole = {20, 60, 200, 10, 0.0f, 100.0f, 50.0f, 1, 801};
    EXPECT_EQ(AddSlider(page, pageFont, whole, nullptr, nullptr)->flags, 21u);
    const SliderDesc one = {20, 80, 200, 10, -30.0f, 0.0f, -1.8f, 800};
    EXPECT_EQ(AddSlider(page, pageFont, one, nullptr, nullptr)->flags, 5u);

    CheckBoxWidget* bypass = AddBypass(page, nullptr, nullptr);
    EXPECT_EQ(bypass->id, ID_BYPASS);
    EXPECT_EQ(bypass->x, 245);
    EXPECT_EQ(bypass->y, 4);
    EXPECT_EQ(bypass->checked, 0);
    EXPECT_EQ(bypass->caption->GetText(), "Bypass");

    ResetAndHelp rh = AddResetAndHelp(page, 906, 907, [](void*, uint32_t id) { clicked = id; }, nullptr);
    EXPECT_EQ(rh.reset->x, 302);
    EXPECT_EQ(rh.help->x, 327);
    EXPECT_EQ(rh.reset->caption->GetText(), "R");
    EXPECT_EQ(rh.help->caption->GetText(), "?");

    ScreenTitle title = AddTitle(page, "Room");
    EXPECT_EQ(title.title->GetText(), "Room");
    EXPECT_EQ(title.rule->width, 286);
    EXPECT_EQ(title.rule->height, 0);
    // The rule is added before the title, so the title lies in front of it.
    EXPECT_EQ(page->children.front(), title.title);

    // A click on the help button (screen at 13, 11) reaches its callback.
    Click(13 + 330, 11 + 10);
    EXPECT_EQ(clicked, 907u);
    EditorDeleteFont(pageFont);
    EXPECT_EQ(TheEditorCallsFake().liveFonts, 0);
}

TEST_F(ScreenKit, HelpOpensTheTopicInTheHostsFile) {
    OpenHelp(host.get(), HELP_CONTEXT_ROOM);
    ASSERT_EQ(TheEditorCallsFake().help.size(), 1u);
    EXPECT_EQ(TheEditorCallsFake().help[0].topic, 11u);
    EXPECT_EQ(TheEditorCallsFake().help[0].path, "C:\\Mirel\\KvMirel.chm");
    EXPECT_EQ(TheEditorCallsFake().help[0].command, HH_COMMAND_HELP_CONTEXT);
}

TEST(DisplayFade, FadesInWithinSixFramesAndOutWithinEightyFiveWithOneNotice) {
    DisplayFade fade;
    uint32_t now = 50000;
    int notices = 0, frames = 0;
    // Quiet from the start: the fade climbs 3 a frame to its cap of 255 and says so once.
    while (fade.fadeLevel < 255 && frames < 1000) {
        notices += fade.Step(now, false, 0) ? 1 : 0;
        now += 20;
        frames++;
    }
    EXPECT_EQ(frames, 85);
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(fade.Step(now, false, 0));
    // Audio returns: 50 a frame back to 0.
    fade.Step(now, true, 0);
    EXPECT_EQ(fade.fadeLevel, 205u);
    for (int i = 0; i < 5; ++i) {
        fade.Step(now += 20, false, 0);
    }
    EXPECT_EQ(fade.fadeLevel, 0u);
    // The cap follows the display's own transparency.
    DisplayFade half;
    half.SetFaded(100);
    EXPECT_EQ(half.fadeLevel, 155u);
    EXPECT_EQ(half.DrawTransparency(100), 255u);
}

TEST(DisplayFade, TheTickCountsWrapStartsNoFade) {
    DisplayFade fade;
    fade.Step(0xFFFFFF00u, true, 0);
    // 0x110 ms later, across the wrap: still active.
    EXPECT_FALSE(fade.Step(0x10u, false, 0));
    EXPECT_EQ(fade.fadeLevel, 0u);
    // A full second after the last block, it fades.
    fade.Step(0xFFFFFF00u + 1000u, false, 0);
    EXPECT_EQ(fade.fadeLevel, 3u);
}

}  // namespace
