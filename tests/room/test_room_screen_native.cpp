// The room screen: what its sliders, Bypass, R and ? write to the engine, what a refresh
// shows, the logarithmic cutoff slider and the Tab order.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/room/room_screen.h"
#include "tests/support/screen_fixture.h"

namespace {

constexpr int32_t SCREEN_X = 13, SCREEN_Y = 11;  // where the dialog puts the screen

EngineCall Float(int32_t index, float value) { return EngineCall{"SetFloat", index, value, true}; }
EngineCall Switch(int32_t index, bool on) { return EngineCall{"SetSwitch", index, on ? 1.0f : 0.0f, true}; }

class RoomScreenTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        screen = new RoomScreen(host.get(), &engine);
        host->AddWidget(screen);
        screen->SetRect(SCREEN_X, SCREEN_Y, 373, 294);
        screen->visible = 1;
        screen->OnShow();
        host->ShowRoot();
        engine.ClearCalls();
    }
    SliderWidget* Slider(uint32_t id) { return screen->sliders[id - 900]; }
    // A press on a slider at x pixels into it (canvas coordinates from its rectangle).
    void PressSlider(uint32_t id, int32_t x) {
        SliderWidget* s = Slider(id);
        Click(s->absoluteX + x, s->absoluteY + 2);
    }
    void ClickWidget(Widget* w) { Click(w->absoluteX + 1, w->absoluteY + 1); }

    RoomScreen* screen = nullptr;
};

TEST_F(RoomScreenTest, TheMixWritesWetAndTheRestOfTheTotalAsDry) {
    // Percent to (wet, dry); the screen computes in single precision, so they hold to a float's
    // rounding (wet = value x 0.01 is not exactly a tenth).
    struct Case {
        float percent, wet, dry;
    } cases[] = {{10.0f, 0.1f, 0.6f}, {0.0f, 0.0f, 0.7f}, {70.0f, 0.7f, 0.0f}, {7.0f, 0.07f, 0.63f}};
    SliderWidget* mix = Slider(902);
    for (const Case& c : cases) {
        engine.ClearCalls();
        mix->changeCallback(mix->changeContext, mix->id, c.percent);
        const auto writes = engine.Writes();
        ASSERT_EQ(writes.size(), 2u) << Describe(writes);
        EXPECT_EQ(writes[0].index, 27);
        EXPECT_EQ(writes[1].index, 28);
        EXPECT_TRUE(writes[0].notify && writes[1].notify);
        EXPECT_NEAR(writes[0].value, c.wet, 1e-7) << c.percent;
        EXPECT_NEAR(writes[1].value, c.dry, 1e-7) << c.percent;
    }
    // Dragged past its right end the mix stops at its maximum of 70 %.
    Drag(mix->absoluteX + 60, mix->absoluteY + 2, mix->absoluteX + 300, mix->absoluteY + 2);
    const auto writes = engine.Writes();
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[writes.size() - 2], Float(27, 0.7f)) << Describe(writes);
    EXPECT_EQ(writes.back(), Float(28, 0.0f));
    EXPECT_EQ(mix->valueText->GetText(), "70.0");
}

TEST_F(RoomScreenTest, EverySliderWritesItsOwnParameterWithNotify) {
    const struct {
        uint32_t id;
        int32_t param;
    } rows[] = {{900, 25}, {901, 26}, {903, 29}, {904, 30}, {905, 31}};
    for (const auto& row : rows) {
        engine.ClearCalls();
        PressSlider(row.id, 1);  // the bar's start: the slider's minimum
        ASSERT_EQ(engine.Writes().size(), 1u) << row.id;
        EXPECT_EQ(engine.Writes()[0], Float(row.param, Slider(row.id)->minimum)) << Describe(engine.Writes());
    }
    engine.ClearCalls();
    screen->OnSliderChanged(899, 1.0f);
    screen->OnSliderChanged(906, 1.0f);
    EXPECT_TRUE(engine.Writes().empty());
}

TEST_F(RoomScreenTest, RefreshShowsTheMixFromTheWetLevelAloneAndWritesNothing) {
    ParamSet p = engine.params;
    p.values[25] = 0.3f;
    p.values[26] = 0.5f;
    p.values[27] = 0.2f;
    p.values[28] = 0.93f;  // not 0.7 - wet: left as it is
    p.values[29] = 1.5f;
    p.values[30] = -0.25f;
    p.values[31] = 1000.0f;
    p.switches[3] = 1;
    p.switches[4] = 0;
    p.switches[9] = 1;
    screen->Refresh(p);
    EXPECT_FLOAT_EQ(Slider(900)->value, 0.3f);
    EXPECT_FLOAT_EQ(Slider(901)->value, 0.5f);
    EXPECT_FLOAT_EQ(Slider(902)->value, 20.0f);
    EXPECT_FLOAT_EQ(Slider(903)->value, 1.5f);
    EXPECT_FLOAT_EQ(Slider(904)->value, -0.25f);
    EXPECT_FLOAT_EQ(Slider(905)->value, 1000.0f);
    EXPECT_EQ(Slider(902)->valueText->GetText(), "20.0");
    EXPECT_EQ(Slider(900)->valueText->GetText(), "0.30");
    EXPECT_EQ(Slider(905)->valueText->GetText(), "1000");
    EXPECT_EQ(screen->bypass->checked, 1);  // switch 3, though 4 is off
    EXPECT_EQ(screen->scope->checkBoxes[1]->checked, 1);
    EXPECT_EQ(screen->scope->checkBoxes[0]->checked, 0);

    // Another dry level changes nothing on the screen.
    p.values[28] = 0.1f;
    screen->Refresh(p);
    EXPECT_FLOAT_EQ(Slider(902)->value, 20.0f);
    EXPECT_TRUE(engine.Writes().empty()) << Describe(engine.Writes());
}

TEST_F(RoomScreenTest, BypassWritesTheReverbThenTheImagingSwitch) {
    engine.params.switches[3] = 0;
    engine.params.switches[4] = 1;  // the two disagree: the box shows switch 3
    screen->Refresh(engine.params);
    EXPECT_EQ(screen->bypass->checked, 0);
    ClickWidget(screen->bypass);
    EXPECT_EQ(engine.Writes(), (std::vector<EngineCall>{Switch(3, true), Switch(4, true)}))
        << Describe(engine.Writes());
    engine.ClearCalls();
    ClickWidget(screen->bypass);
    EXPECT_EQ(engine.Writes(), (std::vector<EngineCall>{Switch(3, false), Switch(4, false)}));
}

TEST_F(RoomScreenTest, ResetWritesTheRoomDefaultsRereadsAndTurnsTheStereoSwitchesOff) {
    // Away from the defaults first, with every stereo switch and Bypass on.
    for (int i : {8, 9, 10, 11, 3, 4}) {
        engine.params.switches[i] = 1;
    }
    engine.params.values[27] = 0.5f;
    screen->Refresh(engine.params);
    for (CheckBoxWidget* box : screen->scope->checkBoxes) {
        ASSERT_EQ(box->checked, 1);
    }
    engine.ClearCalls();
    ClickWidget(screen->buttons[0]);

    // The dry level is written as 0.7 - 0.07 = 0.63, not the parameter table's 0.93.
    const std::vector<EngineCall> expected = {
        Float(25, 0.47f), Float(26, 0.73f), Float(27, 0.07f),   Float(28, 0.63f),
        Float(29, 2.19f), Float(30, 0.75f), Float(31, 200.0f),  {"GetTargetParams", 0, 0.0f, false},
        Switch(8, false), Switch(9, false), Switch(10, false), Switch(11, false),
        {"GetParams", 0, 0.0f, false},
    };
    ASSERT_EQ(engine.calls.size(), expected.size()) << Describe(engine.calls);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(engine.calls[i].op, expected[i].op) << i;
        EXPECT_EQ(engine.calls[i].index, expected[i].index) << i;
        EXPECT_FLOAT_EQ(engine.calls[i].value, expected[i].value) << i;
        EXPECT_EQ(engine.calls[i].notify, expected[i].notify) << i;
    }
    EXPECT_FLOAT_EQ(Slider(902)->value, 7.0f);
    EXPECT_FLOAT_EQ(Slider(905)->value, 200.0f);
    for (CheckBoxWidget* box : screen->scope->checkBoxes) {
        EXPECT_EQ(box->checked, 0);
    }
    EXPECT_EQ(screen->bypass->checked, 1);  // R leaves the Bypass switches alone
}

TEST_F(RoomScreenTest, HelpOpensTheRoomTopic) {
    ClickWidget(screen->buttons[1]);
    ASSERT_EQ(TheEditorCallsFake().help.size(), 1u);
    EXPECT_EQ(TheEditorCallsFake().help[0].topic, 11u);
    EXPECT_EQ(TheEditorCallsFake().help[0].command, HH_COMMAND_HELP_CONTEXT);
    EXPECT_TRUE(engine.Writes().empty());
}

TEST_F(RoomScreenTest, TheCutoffBarFollowsTheLogarithmicClosedForm) {
    SliderWidget* cutoff = Slider(905);
    ASSERT_EQ(cutoff->width, 120);
    EXPECT_EQ(cutoff->flags, 21u);  // whole numbers
    // Bar length = 118 x log10(v / 10) / log10(2000), plus a half, truncated; these
    // values lie well away from a rounding edge.
    for (float v : {10.0f, 20.0f, 300.0f, 500.0f, 15000.0f, 20000.0f}) {
        const int32_t expected = int32_t(118.0 * std::log10(v / 10.0) / std::log10(2000.0) + 0.5);
        cutoff->SetValue(v);
        EXPECT_EQ(cutoff->bar->width, expected) << v;
    }
    // A press in the middle of the bar reports the geometric middle of the range.
    PressSlider(905, 1 + 59);
    ASSERT_EQ(engine.Writes().size(), 1u);
    EXPECT_NEAR(engine.Writes()[0].value, 10.0 * std::pow(2000.0, 59.0 / 118.0), 0.01);
}

TEST_F(RoomScreenTest, FocusListsTheScopeBoxesSlidersBypassRAndHelp) {
    host->SetFocus(screen);
    std::vector<Widget*> expected;
    for (CheckBoxWidget* box : screen->scope->checkBoxes) {
        expected.push_back(box);
    }
    for (SliderWidget* s : screen->sliders) {
        expected.push_back(s);
    }
    expected.push_back(screen->bypass);
    expected.push_back(screen->buttons[0]);
    expected.push_back(screen->buttons[1]);
    EXPECT_EQ(std::vector<Widget*>(host->tabOrder.begin(), host->tabOrder.end()), expected);
    EXPECT_EQ(host->focused, screen->scope->checkBoxes[0]);  // "Mono"

    // The remembered widget gets the focus back next time.
    host->SetFocus(Slider(903));
    screen->RememberFocus();
    host->SetFocus(nullptr);
    host->SetFocus(screen);
    EXPECT_EQ(host->focused, Slider(903));
}

}  // namespace
