// The saturation page: its slider order (the first slider is the drive), the value
// texts, the reset, the bypass and help, and a refresh that writes nothing.
#include <gtest/gtest.h>

#include "tests/tube_amp/tube_amp_fixture.h"

namespace {

// Starts on page 2 with an empty call list, so a test sees only the engine calls its own presses
// or refreshes cause.
class SaturationPage : public TubeAmpFixture {
protected:
    void SetUp() override {
        TubeAmpFixture::SetUp();
        screen->SetPage(2);
        engine.ClearCalls();
    }
};

TEST_F(SaturationPage, EachSliderWritesItsParameter) {
    SaturationPanel* page = Saturation();
    struct Case {
        int slot;
        uint32_t parameter;
        float minimum, maximum, defaultValue;
        uint32_t flags;
        const char* text;
    };
    const Case cases[] = {
        {0, PARAM_SATURATION_AMOUNT, 0.0f, 15.0f, 7.1f, 5, "7.1"},
        {1, PARAM_SATURATION_CUTOFF, 1000.0f, 20000.0f, 2932.0f, 21, "2932"},
        {2, PARAM_SATURATION_WET, 0.0f, 100.0f, 100.0f, 5, "100.0"},
    };
    for (const Case& c : cases) {
        SliderWidget* s = page->sliders[c.slot];
        EXPECT_EQ(s->minimum, c.minimum);
        EXPECT_EQ(s->maximum, c.maximum);
        EXPECT_FLOAT_EQ(s->value, c.defaultValue);
        EXPECT_EQ(s->flags, c.flags);
        EXPECT_EQ(s->valueText->GetText(), c.text);
        EXPECT_EQ(s->logarithmic, 0);
        // Cleared for each slider, so the comparison below holds exactly one write and a press
        // that also touched another parameter would fail.
        engine.ClearCalls();
        const float v = PressSlider(s, 59);
        // A full bar is 118 long, so 59 is halfway: for the cutoff, 1000 + 19000 * 0.5 = 10500.
        EXPECT_FLOAT_EQ(v, c.minimum + (c.maximum - c.minimum) * 0.5f);
        EXPECT_CALLS(engine.Writes(), Write(int32_t(c.parameter), v));
    }
    engine.ClearCalls();
    Press(page->bypass);
    EXPECT_CALLS(engine.Writes(), Switch(SWITCH_SATURATOR_BYPASS, true));
    Press(page->buttons[1]);
    EXPECT_EQ(TheEditorCallsFake().help.back().topic, HELP_CONTEXT_SATURATION);
}

TEST_F(SaturationPage, ResetWritesCutoffAmountMixAndRereadsTheBypass) {
    SaturationPanel* page = Saturation();
    PressSlider(page->sliders[0], 10);
    PressSlider(page->sliders[1], 10);
    // Set in the engine behind the page's back, so the box can learn of it only when the reset
    // rereads the parameters.
    engine.params.switches[SWITCH_SATURATOR_BYPASS] = 1;
    engine.ClearCalls();
    Press(page->buttons[0]);
    // The lists are compared in order, so cutoff, amount, wet is part of the check. The wet value
    // is written although its slider was never moved.
    EXPECT_CALLS(engine.Writes(), Write(PARAM_SATURATION_CUTOFF, 2932.0f), Write(PARAM_SATURATION_AMOUNT, 7.1f),
                 Write(PARAM_SATURATION_WET, 100.0f));
    EXPECT_EQ(engine.calls.back().op, "GetTargetParams");
    EXPECT_FLOAT_EQ(page->sliders[0]->value, 7.1f);
    EXPECT_FLOAT_EQ(page->sliders[1]->value, 2932.0f);
    // The reset leaves the bypass as the engine has it.
    EXPECT_EQ(page->bypass->checked, 1);

    ParamSet p = DefaultParamSet();
    p.values[PARAM_SATURATION_CUTOFF] = 5000.0f;
    p.values[PARAM_SATURATION_AMOUNT] = 3.0f;
    p.values[PARAM_SATURATION_WET] = 40.0f;
    engine.ClearCalls();
    page->Refresh(p);
    // Checks all calls, not just writes: the refresh may not even read the engine. Its switch is
    // still 1, so the unchecked box below must come from p.
    EXPECT_TRUE(engine.calls.empty()) << Describe(engine.calls);
    EXPECT_FLOAT_EQ(page->sliders[0]->value, 3.0f);
    EXPECT_FLOAT_EQ(page->sliders[1]->value, 5000.0f);
    EXPECT_FLOAT_EQ(page->sliders[2]->value, 40.0f);
    EXPECT_EQ(page->bypass->checked, 0);
}

}  // namespace
