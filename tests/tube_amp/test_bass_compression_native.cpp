// The bass compression page: the Boost map, the two modes, what each control writes,
// the transfer curve's corners and columns, the level indicator and the filled area.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/tube_amp/tube_amp_fixture.h"
#include "tests/ui/canvas.h"

namespace {

TEST(BoostMap, ThresholdAtThePointsAndBetweenThem) {
    struct Case {
        float boost, threshold;
    };
    // The map's points, its ends, and straight lines between neighbours worked by hand:
    // 1 lies halfway from (0, 0) to (2, -4.5); 5 halfway from (2, -4.5) to (8, -12);
    // 15 halfway from (12, -16.6) to (18, -24); 11.4 is 3.4/4 of the way from (8, -12)
    // to (12, -16.6); 21 is 3/4 from (18, -24) to (22, -29).
    const Case cases[] = {
        {0.0f, 0.0f},    {2.0f, -4.5f},   {8.0f, -12.0f},   {12.0f, -16.6f}, {18.0f, -24.0f},
        {22.0f, -29.0f}, {-3.0f, 0.0f},   {30.0f, -29.0f},  {1.0f, -2.25f},  {5.0f, -8.25f},
        {15.0f, -20.3f}, {11.4f, -15.91f}, {21.0f, -27.75f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(BoostToThreshold(c.boost), c.threshold, 1e-4f) << "boost " << c.boost;
    }
    // Exactly on a point the point's own threshold comes back, bit for bit.
    EXPECT_EQ(BoostToThreshold(8.0f), -12.0f);
    EXPECT_EQ(BoostToThreshold(18.0f), -24.0f);
    EXPECT_EQ(BOOST_RANGE.minimum, 0.0f);
    EXPECT_EQ(BOOST_RANGE.maximum, 22.0f);
    EXPECT_FLOAT_EQ(BOOST_RANGE.defaultValue, 11.4f);
    EXPECT_FLOAT_EQ(MapRange(0.0f, -60.0f, 6.0f, 200.0f, 300.0f), 200.0f + 6000.0f / 66.0f);
}

class BassPage : public TubeAmpFixture {};

// The column heights in closed form, in integers: a straight line from the
// graph's corner up to the knee, from the knee to the 0 dB point and on to the end,
// each lowered by two (not below 0).
int32_t ClosedFormHeight(int32_t c, int32_t thrX, int32_t thrY, int32_t zeroY, int32_t endY) {
    const int32_t a = thrX - 200, z = 91;
    int32_t h;
    if (c < a) {
        h = c * (170 - thrY) / a;
    } else if (c < z) {
        h = (c - a) * ((170 - zeroY) - (170 - thrY)) / (z - a) + (170 - thrY);
    } else {
        h = (c - z) * ((170 - endY) - (170 - zeroY)) / (99 - z) + (170 - zeroY);
    }
    return std::max(0, h - 2);
}

TEST_F(BassPage, DefaultCurveCornersAndColumnsFollowTheClosedForm) {
    BassCompressionPanel* page = Bass();
    // Threshold -15.9, ratio 4.5: thrX = trunc(44.1 / 66 * 100 + 200.5) = 267,
    // thrY = trunc(21.9 / 66 * 100 + 70.5) = 103; zeroY = 103 + trunc(-24 / 4.5 + 0.5) = 99;
    // endY = 103 + trunc(-32 / 4.5 + 0.5) = 97.
    EXPECT_EQ(page->thresholdPoint.x, 267);
    EXPECT_EQ(page->thresholdPoint.y, 103);
    EXPECT_EQ(page->zeroDbPoint.x, 291);
    EXPECT_EQ(page->zeroDbPoint.y, 99);
    EXPECT_EQ(page->endPoint.x, 299);
    EXPECT_EQ(page->endPoint.y, 97);
    EXPECT_FLOAT_EQ(page->invRatio, 1.0f / 4.5f);
    for (int32_t c = 0; c < 99; ++c) {
        // Below the knee the slope is exactly 1 (67 rows over 67 columns): columns 29
        // and 58 are where c / 67 * 67 falls short of c in floating point.
        EXPECT_EQ(page->curveHeights[c], ClosedFormHeight(c, 267, 103, 99, 97)) << "column " << c;
    }
    EXPECT_EQ(page->curveHeights[29], 27);
    EXPECT_EQ(page->curveHeights[99], 0);
}

TEST_F(BassPage, ThresholdZeroLeavesTheMiddleSegmentEmptyAndRatioOneIsADiagonal) {
    BassCompressionPanel* page = Bass();
    ParamSet p = DefaultParamSet();
    p.values[PARAM_BASS_THRESHOLD] = 0.0f;
    page->Refresh(p);
    // thrX = trunc(60 / 66 * 100 + 200.5) = 291 = zeroX; thrY = trunc(6 / 66 * 100 + 70.5) = 79.
    EXPECT_EQ(page->thresholdPoint.x, 291);
    EXPECT_EQ(page->zeroDbPoint.x, 291);
    EXPECT_EQ(page->thresholdPoint.y, 79);
    EXPECT_EQ(page->zeroDbPoint.y, 79);
    EXPECT_EQ(page->endPoint.y, 79 + int32_t(std::trunc(-8.0 / 4.5 + 0.5)));  // 78
    for (int32_t c = 0; c < 99; ++c) {
        EXPECT_EQ(page->curveHeights[c], ClosedFormHeight(c, 291, 79, 79, 78)) << "column " << c;
    }

    // Ratio 1: every corner within a pixel of the line where output equals input.
    for (float threshold : {-30.0f, -15.9f, -7.3f, 0.0f}) {
        p.values[PARAM_BASS_THRESHOLD] = threshold;
        p.values[PARAM_BASS_RATIO] = 1.0f;
        page->Refresh(p);
        for (PixelPoint q : {page->thresholdPoint, page->zeroDbPoint, page->endPoint}) {
            EXPECT_LE(std::abs((170 - q.y) - (q.x - 200)), 1) << threshold << ": " << q.x << ", " << q.y;
        }
    }
}

TEST_F(BassPage, BoostWritesGainThenThresholdAndMovesTheHiddenSliders) {
    BassCompressionPanel* page = Bass();
    ASSERT_FALSE(page->IsAdvanced());
    const float cutoff = page->sliders[1]->value, ratio = page->sliders[4]->value;
    // A bar of 70 of 118 pixels: boost 22 * 70 / 118, between (12, -16.6) and (18, -24).
    const float boost = PressSlider(page->sliders[0], 70);
    EXPECT_FLOAT_EQ(boost, 22.0f * 70.0f / 118.0f);
    const float threshold = -16.6f + (boost - 12.0f) / 6.0f * -7.4f;  // -17.896
    const std::vector<EngineCall> writes = engine.Writes();
    ASSERT_EQ(writes.size(), 2u) << Describe(writes);
    EXPECT_EQ(writes[0], Write(PARAM_BASS_GAIN, boost));
    EXPECT_EQ(writes[1].op, "SetFloat");
    EXPECT_EQ(writes[1].index, int32_t(PARAM_BASS_THRESHOLD));
    EXPECT_NEAR(writes[1].value, threshold, 1e-4f);
    EXPECT_TRUE(writes[1].notify);
    EXPECT_FLOAT_EQ(page->sliders[2]->value, boost);
    EXPECT_NEAR(page->sliders[3]->value, threshold, 1e-4f);
    EXPECT_EQ(page->sliders[1]->value, cutoff);
    EXPECT_EQ(page->sliders[4]->value, ratio);
    // The curve follows the new threshold: trunc(42.104 / 66 * 100 + 200.5) = 264 and
    // trunc(23.896 / 66 * 100 + 70.5) = 106.
    EXPECT_EQ(page->thresholdPoint.x, 264);
    EXPECT_EQ(page->thresholdPoint.y, 106);
}

TEST_F(BassPage, AdvancedSlidersWriteTheirOwnParameterAndGainMovesBoostWithinItsRange) {
    BassCompressionPanel* page = Bass();
    Press(page->buttons[0]);
    ASSERT_TRUE(page->IsAdvanced());
    EXPECT_EQ(page->buttons[0]->caption->GetText(), "Simple");
    engine.ClearCalls();

    struct Case {
        int slot;
        uint32_t parameter;
    };
    for (Case c : {Case{1, PARAM_BASS_CUTOFF}, Case{2, PARAM_BASS_GAIN}, Case{3, PARAM_BASS_THRESHOLD},
                   Case{4, PARAM_BASS_RATIO}}) {
        engine.ClearCalls();
        const float v = PressSlider(page->sliders[c.slot], 30);
        EXPECT_CALLS(engine.Writes(), Write(int32_t(c.parameter), v));
    }

    // Gain at its top, 30, puts the hidden Boost slider at 22; at 5 it follows exactly.
    engine.ClearCalls();
    EXPECT_FLOAT_EQ(PressSlider(page->sliders[2], 118), 30.0f);
    EXPECT_FLOAT_EQ(page->sliders[0]->value, 22.0f);
    EXPECT_CALLS(engine.Writes(), Write(PARAM_BASS_GAIN, 30.0f));
    const float gain = PressSlider(page->sliders[2], 20);
    EXPECT_FLOAT_EQ(page->sliders[0]->value, gain);
    // Threshold leaves Boost alone.
    PressSlider(page->sliders[3], 100);
    EXPECT_FLOAT_EQ(page->sliders[0]->value, gain);
}

TEST_F(BassPage, ModeButtonSwapsTheSlidersTheTabListAndTheHelpTopic) {
    BassCompressionPanel* page = Bass();
    auto shown = [&] {
        std::vector<int> v;
        for (int i = 0; i < 5; ++i) {
            v.push_back(page->sliders[i]->visible + page->labels[i]->visible);
        }
        return v;
    };
    EXPECT_EQ(shown(), (std::vector<int>{2, 0, 0, 0, 0}));
    Press(page->buttons[2]);
    EXPECT_EQ(TheEditorCallsFake().help.back().topic, HELP_CONTEXT_BASS_SIMPLE);

    Press(page->buttons[0]);
    EXPECT_EQ(shown(), (std::vector<int>{0, 2, 2, 2, 2}));
    const std::list<Widget*> advanced = {screen->tabs[0],   screen->tabs[1],   screen->tabs[2],   page->sliders[1],
                                         page->sliders[2],  page->sliders[3],  page->sliders[4],  page->buttons[0],
                                         page->bypass,      page->buttons[1],  page->buttons[2]};
    EXPECT_EQ(host->tabOrder, advanced);
    EXPECT_EQ(host->focused, page->buttons[0]);
    Press(page->buttons[2]);
    EXPECT_EQ(TheEditorCallsFake().help.back().topic, HELP_CONTEXT_BASS_ADVANCED);

    Press(page->buttons[0]);
    EXPECT_EQ(shown(), (std::vector<int>{2, 0, 0, 0, 0}));
    EXPECT_EQ(page->buttons[0]->caption->GetText(), "Advanced");
    const std::list<Widget*> simple = {screen->tabs[0],  screen->tabs[1], screen->tabs[2],  page->sliders[0],
                                       page->buttons[0], page->bypass,    page->buttons[1], page->buttons[2]};
    EXPECT_EQ(host->tabOrder, simple);
    EXPECT_EQ(host->focused, page->buttons[0]);
    // None of this writes to the engine.
    EXPECT_TRUE(engine.Writes().empty()) << Describe(engine.Writes());
}

TEST_F(BassPage, RefreshShowsTheSetAndWritesNothing) {
    BassCompressionPanel* page = Bass();
    ParamSet p = DefaultParamSet();
    p.values[PARAM_BASS_CUTOFF] = 300.0f;
    p.values[PARAM_BASS_GAIN] = 25.0f;
    p.values[PARAM_BASS_THRESHOLD] = -20.0f;
    p.values[PARAM_BASS_RATIO] = 8.0f;
    p.switches[SWITCH_BASS_COMPRESSOR_BYPASS] = 1;
    screen->Refresh(p);
    EXPECT_TRUE(engine.calls.empty()) << Describe(engine.calls);
    EXPECT_FLOAT_EQ(page->sliders[0]->value, 22.0f);
    EXPECT_FLOAT_EQ(page->sliders[1]->value, 300.0f);
    EXPECT_FLOAT_EQ(page->sliders[2]->value, 25.0f);
    EXPECT_FLOAT_EQ(page->sliders[3]->value, -20.0f);
    EXPECT_FLOAT_EQ(page->sliders[4]->value, 8.0f);
    EXPECT_EQ(page->bypass->checked, 1);
    EXPECT_FLOAT_EQ(page->invRatio, 0.125f);
    EXPECT_EQ(page->thresholdPoint.x, int32_t(std::trunc(40.0 / 66.0 * 100.0 + 200.5)));
    p.values[PARAM_BASS_GAIN] = -4.0f;
    page->Refresh(p);
    EXPECT_FLOAT_EQ(page->sliders[0]->value, 0.0f);
}

TEST_F(BassPage, ResetWritesItsValuesInOrderAndRereadsTheBypass) {
    BassCompressionPanel* page = Bass();
    Press(page->buttons[0]);  // advanced mode stays through the reset
    PressSlider(page->sliders[4], 100);
    engine.params.switches[SWITCH_BASS_COMPRESSOR_BYPASS] = 1;
    engine.ClearCalls();
    Press(page->buttons[1]);
    EXPECT_CALLS(engine.Writes(), Write(PARAM_BASS_GAIN, 11.4f), Write(PARAM_BASS_CUTOFF, 125.8f),
                 Write(PARAM_BASS_THRESHOLD, -15.9f), Write(PARAM_BASS_RATIO, 4.5f));
    ASSERT_FALSE(engine.calls.empty());
    EXPECT_EQ(engine.calls.back().op, "GetTargetParams");
    EXPECT_TRUE(page->IsAdvanced());
    EXPECT_EQ(page->bypass->checked, 1);
    EXPECT_FLOAT_EQ(page->sliders[4]->value, 4.5f);
    EXPECT_FLOAT_EQ(page->sliders[0]->value, 11.4f);
    EXPECT_EQ(page->thresholdPoint.x, 267);
}

TEST_F(BassPage, BypassWritesItsSwitch) {
    Press(Bass()->bypass);
    Press(Bass()->bypass);
    EXPECT_CALLS(engine.Writes(), Switch(SWITCH_BASS_COMPRESSOR_BYPASS, true),
                 Switch(SWITCH_BASS_COMPRESSOR_BYPASS, false));
}

TEST_F(BassPage, LevelIndicatorJumpsUpAndFallsOnePixelAFrame) {
    BassCompressionPanel* page = Bass();
    EXPECT_EQ(page->levelIndicator, 200);
    struct Case {
        float peak;
        int32_t from, to;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {1.0f, 200, 290},    // 0 dB: trunc(60 / 66 * 100 + 200)
        {-1.0f, 200, 290},   // the magnitude counts
        {4.0f, 200, 300},    // above +6 dB: all the way
        {0.5f, 295, 294},    // below the indicator: one pixel down
        {0.5f, 250, 281},    // -6.02 dB: trunc(53.98 / 66 * 100 + 200)
        {0.0f, 250, 249},    // silence
        {1e-40f, 250, 249},  // below the floor
        {nan, 250, 249},     // not a number: drawn as silence
        {inf, 250, 249},
        {-inf, 250, 249},
    };
    for (const Case& c : cases) {
        page->levelIndicator = c.from;
        engine.bandPeaks[0] = c.peak;
        page->UpdateLevelIndicator();
        EXPECT_EQ(page->levelIndicator, c.to) << "peak " << c.peak;
    }
    engine.bandPeaks[0] = 2.0f;
    engine.bandPeaks[1] = 2.0f;
    page->UpdateLevelIndicator();
    screen->OnDisplaysIdle();
    EXPECT_EQ(page->levelIndicator, 200);
    EXPECT_EQ(engine.bandPeaks[1], 0.0f);  // taken and dropped
}

// The page drawn by itself on a black canvas: the filled area's columns and colours.
TEST_F(BassPage, FilledAreaRunsFromGreenTowardCyanUpToTheLevel) {
    BassCompressionPanel* page = Bass();
    for (Widget* child : page->children) {
        child->visible = 0;  // the page's own drawing only
    }
    screen->SetRect(0, 0, 349, 271);
    Canvas canvas(349, 271, 32);
    engine.bandPeaks[0] = 1.0f;  // indicator at 290: columns 0 to 89
    canvas.Draw(*page);
    ASSERT_EQ(page->levelIndicator, 290);
    for (int32_t c : {10, 33, 60, 89}) {
        const uint32_t colour = BlendRgb(0x00FFFF, 0x009B00, uint32_t(c * 255 / 99));
        // Transparency 100 over black: each channel times 156 / 256.
        const uint32_t expected = BlendRgb(0, colour, 100);
        const int32_t h = page->curveHeights[c];
        ASSERT_GT(h, 0) << c;
        // Rows 168 up to 168 - h + 1, left of the curve's own pixels.
        EXPECT_EQ(canvas.Raw(200 + c, 168 - h / 2), expected) << "column " << c;
        EXPECT_EQ(canvas.Raw(200 + c, 168 - h - 3), 0u) << "column " << c;
    }
    EXPECT_EQ(canvas.Raw(290, 160), 0u);  // the level's column is not filled
    // A 24-bit surface gets the same colours, pixel for pixel.
    Canvas24 canvas24(349, 271, 24);
    engine.bandPeaks[0] = 1.0f;
    canvas24.Draw(*page);
    for (int32_t y = 60; y < 180; ++y) {
        for (int32_t x = 190; x < 310; ++x) {
            ASSERT_EQ(canvas24.Raw(x, y), canvas.Raw(x, y)) << x << ", " << y;
        }
    }
    // Silence: one column less per frame.
    engine.bandPeaks[0] = 0.0f;
    canvas.Draw(*page);
    EXPECT_EQ(page->levelIndicator, 289);
    EXPECT_EQ(BlendRgb(0x00FFFF, 0x009B00, 255), 0x00FFFFu);
}

}  // namespace
