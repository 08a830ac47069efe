// Stored values that no slider could give (a preset file may hold anything and the
// engine clamps nothing) and levels that are not numbers: the bass graph and the limiter
// display stay on the canvas, the curve stays in its graph, and nothing is written back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/tube_amp/tube_amp_fixture.h"
#include "tests/ui/canvas.h"

namespace {

const float NAN_F = std::numeric_limits<float>::quiet_NaN();
const float INF_F = std::numeric_limits<float>::infinity();

struct Stored {
    float ratio, threshold;
};
const Stored STORED[] = {
    {0.0f, -15.9f},   {0.2f, -15.9f},  {NAN_F, -15.9f}, {-3.0f, -15.9f}, {1e-39f, -15.9f}, {INF_F, -15.9f},
    {4.5f, 1000.0f},  {4.5f, -1000.0f}, {4.5f, NAN_F},  {4.5f, INF_F},   {0.0f, -INF_F},   {0.2f, 1000.0f},
    {-1e30f, 3e38f},  {1.0f, -60.0f},  {1.0f, 6.0f},
};
const float PEAKS[] = {1e30f, INF_F, NAN_F, -8.0f, 0.0f};

class CurveGuard : public TubeAmpFixture {
protected:
    // Refresh with the stored values, then frames with every kind of level, on the canvas.
    template <typename C>
    void DrawEveryCase(C& canvas) {
        ParamSet p = DefaultParamSet();
        for (const Stored& s : STORED) {
            p.values[PARAM_BASS_RATIO] = s.ratio;
            p.values[PARAM_BASS_THRESHOLD] = s.threshold;
            p.values[PARAM_LIMITER_THRESHOLD] = s.threshold;
            screen->Refresh(p);
            for (float peak : PEAKS) {
                engine.bandPeaks[0] = peak;
                canvas.Draw(*Bass());
                canvas.Draw(*Limiter());
            }
        }
    }
    void FillHistogram() {
        for (uint32_t& count : engine.histogram.counts) {
            count = 5000;
        }
        engine.processed = true;
        engine.processedSticks = true;
    }
};

TEST_F(CurveGuard, NothingLeavesTheCanvasAndNothingIsWritten) {
    FillHistogram();
    // The pages where the dialog puts them, then hanging off each edge of small canvases.
    const int32_t places[][2] = {{13, 11}, {-60, -40}, {-250, -120}, {60, 40}, {-200, 30}};
    const int32_t sizes[][2] = {{373, 294}, {260, 140}, {120, 90}, {250, 160}, {200, 120}};
    for (size_t i = 0; i < 5; ++i) {
        screen->SetRect(places[i][0], places[i][1], 349, 271);
        Canvas canvas(sizes[i][0], sizes[i][1], 32);
        Canvas24 canvas24(sizes[i][0], sizes[i][1], 24);
        Canvas16 canvas16(sizes[i][0], sizes[i][1], 16);
        DrawEveryCase(canvas);
        DrawEveryCase(canvas24);
        DrawEveryCase(canvas16);
        EXPECT_TRUE(canvas.GuardIntact()) << "place " << i;
        EXPECT_TRUE(canvas24.GuardIntact()) << "place " << i;
        EXPECT_TRUE(canvas16.GuardIntact()) << "place " << i;
    }
    EXPECT_TRUE(engine.Writes().empty()) << Describe(engine.Writes());
}

TEST_F(CurveGuard, TheCurveAndItsFillStayInTheGraph) {
    BassCompressionPanel* page = Bass();
    for (Widget* child : page->children) {
        child->visible = 0;  // only what the page draws itself
    }
    screen->SetRect(0, 0, 349, 271);
    ParamSet p = DefaultParamSet();
    for (const Stored& s : STORED) {
        p.values[PARAM_BASS_RATIO] = s.ratio;
        p.values[PARAM_BASS_THRESHOLD] = s.threshold;
        page->Refresh(p);
        Canvas canvas(349, 271, 32);
        for (float peak : PEAKS) {
            engine.bandPeaks[0] = peak;
            canvas.Draw(*page);
        }
        engine.bandPeaks[0] = 4.0f;  // the whole width filled
        canvas.Draw(*page);
        // The graph spans 200..300 by 70..170; the anti-aliased curve may blend one
        // pixel beside it.
        for (const auto& xy : canvas.ChangedFrom(0)) {
            ASSERT_TRUE(xy.first >= 199 && xy.first <= 301 && xy.second >= 69 && xy.second <= 171)
                << "ratio " << s.ratio << ", threshold " << s.threshold << ": pixel " << xy.first << ", "
                << xy.second;
        }
        for (int32_t c = 0; c < 100; ++c) {
            ASSERT_GE(page->curveHeights[c], 0);
            ASSERT_LE(page->curveHeights[c], 98);
        }
        EXPECT_TRUE(std::isfinite(page->invRatio));
        EXPECT_GT(page->invRatio, 0.0f);
    }
    // The slider keeps a stored ratio of 0 as it came; only the drawing uses 1 in its place.
    p.values[PARAM_BASS_RATIO] = 0.0f;
    page->Refresh(p);
    EXPECT_EQ(page->sliders[4]->value, 0.0f);
    EXPECT_EQ(page->invRatio, 1.0f);
    // A ratio below 1 is still drawn as it is: 0.2 rises five times as steep as the input.
    p.values[PARAM_BASS_RATIO] = 0.2f;
    p.values[PARAM_BASS_THRESHOLD] = -15.9f;
    page->Refresh(p);
    EXPECT_FLOAT_EQ(page->invRatio, 5.0f);
    EXPECT_EQ(page->zeroDbPoint.y, 103 + int32_t(std::trunc(-24.0 * 5.0 + 0.5)));
    EXPECT_FLOAT_EQ(page->sliders[4]->value, 0.2f);
}

}  // namespace
