// The limiter page: its sliders, reset and help, the histogram bars (lengths, the
// white and green split at the threshold's bin) and the display's idle fade with the
// histogram reset before its one notice.
#include <gtest/gtest.h>

#include "tests/tube_amp/tube_amp_fixture.h"
#include "tests/ui/canvas.h"

namespace {

class LimiterPage : public TubeAmpFixture {
protected:
    void SetUp() override {
        TubeAmpFixture::SetUp();
        screen->SetPage(1);
        engine.ClearCalls();
    }
    // Audio keeps playing: the display stays fully visible.
    void Playing() {
        engine.processed = true;
        engine.processedSticks = true;
    }
};

// The page alone at the canvas's origin, over black.
class LimiterBars : public LimiterPage {
protected:
    void SetUp() override {
        LimiterPage::SetUp();
        screen->SetRect(0, 0, 349, 271);
        Playing();
    }
    // The colour of bar i's pixel at column x after one drawing.
    uint32_t BarPixel(Canvas& canvas, int32_t i, int32_t x) { return canvas.Raw(x, 66 + 2 * i); }
    Canvas canvas{349, 271, 32};
};

TEST_F(LimiterBars, ThresholdBinSplitsWhiteFromGreen) {
    struct Case {
        float threshold;
        int32_t bin;
    };
    for (Case c : {Case{-1.8f, 2}, Case{0.0f, 0}, Case{-30.0f, 30}, Case{-0.4f, 0}, Case{-0.6f, 1}, Case{-80.0f, 80}}) {
        ParamSet p = DefaultParamSet();
        p.values[PARAM_LIMITER_THRESHOLD] = c.threshold;
        Limiter()->Refresh(p);
        EXPECT_EQ(Limiter()->ThresholdBin(), c.bin) << c.threshold;
    }
    // Threshold -1.8: bins 0 and 1 white, from bin 2 on green, on each bar's rightmost pixel.
    ParamSet p = DefaultParamSet();
    Limiter()->Refresh(p);
    for (uint32_t& count : engine.histogram.counts) {
        count = 600;
    }
    canvas.Draw(*Limiter());
    EXPECT_EQ(BarPixel(canvas, 0, 278), 0xFFFFFFu);
    EXPECT_EQ(BarPixel(canvas, 1, 278), 0xFFFFFFu);
    EXPECT_EQ(BarPixel(canvas, 2, 278), 0x00FF00u);
    EXPECT_EQ(BarPixel(canvas, 63, 241), 0x00FF00u);
    // Threshold -30: bin 29 is the last white one.
    p.values[PARAM_LIMITER_THRESHOLD] = -30.0f;
    Limiter()->Refresh(p);
    Canvas again(349, 271, 32);
    again.Draw(*Limiter());
    EXPECT_EQ(BarPixel(again, 29, 260), 0xFFFFFFu);
    EXPECT_EQ(BarPixel(again, 30, 260), 0x00FF00u);
}

TEST_F(LimiterBars, BarLengthsGrowLeftwardFromColumn278) {
    struct Case {
        int32_t bin;
        uint32_t count;
        int32_t length;
    };
    // 300 of 600 is half of 38; 15 gives trunc(0.95 + 0.5) = 1; 7 gives 0.44 + 0.5, nothing.
    const Case cases[] = {{5, 300, 19}, {6, 600, 38}, {7, 1200, 38}, {8, 0, 0}, {9, 15, 1}, {10, 7, 0}, {11, 8820, 38}};
    for (const Case& c : cases) {
        engine.histogram.counts[c.bin] = c.count;
        EXPECT_EQ(LimiterPanel::BarLength(c.count), c.length);
    }
    canvas.Draw(*Limiter());
    // Under the bars the display's tinted fill: green at transparency 210 over black.
    const uint32_t background = BlendRgb(0, 0x00FF00, 210);
    for (const Case& c : cases) {
        for (int32_t x = 241; x <= 278; ++x) {
            const bool inBar = x >= 279 - c.length;
            EXPECT_EQ(BarPixel(canvas, c.bin, x), inBar ? 0x00FF00u : background)
                << "bin " << c.bin << ", column " << x;
        }
        EXPECT_EQ(canvas.Raw(278, 66 + 2 * c.bin + 1), background);  // rows between bars stay
    }
}

TEST_F(LimiterBars, BarsBlendAtThePagesTransparencyPlusTheFade) {
    engine.processed = false;
    engine.processedSticks = false;
    engine.histogram.counts[4] = 600;
    const uint32_t background = BlendRgb(0, 0x00FF00, 210);
    // No block yet and the clock far past a second: the fade climbs 3 a frame.
    for (int i = 0; i < 10; ++i) {
        TheSurfaceFake().tick += 20;
        Canvas frame(349, 271, 32);
        frame.Draw(*Limiter());
        if (i == 9) {
            EXPECT_EQ(Limiter()->fade.fadeLevel, 30u);
            EXPECT_EQ(BarPixel(frame, 4, 260), BlendRgb(background, 0x00FF00, 30));
        }
    }
    // The page's own transparency adds to the fade for the bars (its children keep
    // their own levels).
    Limiter()->SetTransparency(40);
    TheSurfaceFake().tick += 20;
    canvas.Draw(*Limiter());
    EXPECT_EQ(Limiter()->fade.fadeLevel, 33u);
    EXPECT_EQ(BarPixel(canvas, 4, 260), BlendRgb(background, 0x00FF00, 73));
}

TEST_F(LimiterPage, FadeResetsTheHistogramAndThenPostsOnce) {
    // The reset and the post in one log, to see their order.
    struct OrderedEngine : RecordingEngine {
        std::vector<std::string>* log;
        void ResetLimiterHistogram() override {
            log->push_back("reset");
            RecordingEngine::ResetLimiterHistogram();
        }
    };
    struct OrderedWindow : RecordingWindow {
        std::vector<std::string>* log;
        bool Post(UINT message, WPARAM w, LPARAM l) override {
            log->push_back(message == WM_EDITOR_DISPLAYS_IDLE ? "idle" : "other");
            return RecordingWindow::Post(message, w, l);
        }
    };
    std::vector<std::string> log;
    OrderedEngine ordered;
    ordered.log = &log;
    OrderedWindow orderedWindow;
    orderedWindow.log = &log;
    host->window = orderedWindow.Handle();
    HideWidget(screen);
    auto* page = new LimiterPanel(host.get(), &ordered);
    host->AddWidget(page);
    page->SetRect(13, 11, 349, 271);
    ShowWidget(page);
    ordered.histogram.counts[3] = 600;

    // Audio for a while, then quiet: 1000 ms still visible, then 3 a frame up to 255.
    ordered.processed = true;
    Frame();
    EXPECT_EQ(page->fade.fadeLevel, 0u);
    int frames = 0;
    while (log.empty() && frames < 200) {
        Frame();
        frames++;
        if (frames == 49) {
            EXPECT_EQ(page->fade.fadeLevel, 0u);  // 980 ms after the last block
        }
    }
    // 50 frames to reach 1000 ms, then 85 steps of 3.
    EXPECT_EQ(frames, 50 + 84);
    EXPECT_EQ(log, (std::vector<std::string>{"reset", "idle"}));
    EXPECT_EQ(ordered.histogram.counts[3], 0u);
    Frames(100);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(page->fade.fadeLevel, 255u);

    // Audio returns: 50 a frame, visible again within 6 frames, from an empty histogram.
    ordered.processed = true;
    ordered.processedSticks = true;
    Frame();
    EXPECT_EQ(page->fade.fadeLevel, 205u);
    Frames(5);
    EXPECT_EQ(page->fade.fadeLevel, 0u);
    host->window = window.Handle();
}

TEST_F(LimiterPage, FadedFromOutsideItNeitherClearsNorPosts) {
    Frame();
    screen->OnDisplaysIdle();
    EXPECT_EQ(Limiter()->fade.fadeLevel, 255u);
    Frames(150);
    EXPECT_EQ(CallCount("ResetLimiterHistogram"), 0u);
    EXPECT_EQ(Idles(), 0);
    // Faded, the bars draw nothing.
    engine.histogram.counts[0] = 600;
    Frame();
    EXPECT_EQ(Shown(13 + 278, 11 + 66), BlendRgb(0, 0x00FF00, 210));
}

TEST_F(LimiterPage, SlidersBypassResetAndHelp) {
    LimiterPanel* page = Limiter();
    struct Case {
        int slot;
        uint32_t parameter;
    };
    for (Case c : {Case{0, PARAM_LIMITER_THRESHOLD}, Case{1, PARAM_LIMITER_MARGIN}, Case{2, PARAM_LIMITER_RELEASE}}) {
        engine.ClearCalls();
        const float v = PressSlider(page->sliders[c.slot], 40);
        EXPECT_CALLS(engine.Writes(), Write(int32_t(c.parameter), v));
    }
    // The Threshold slider covers -30..0 although the parameter reaches -80.
    EXPECT_EQ(page->sliders[0]->minimum, -30.0f);
    EXPECT_EQ(page->sliders[0]->maximum, 0.0f);

    engine.ClearCalls();
    Press(page->bypass);
    EXPECT_CALLS(engine.Writes(), Switch(SWITCH_LIMITER_BYPASS, true));

    engine.params.values[PARAM_LIMITER_RATIO] = 7.0f;
    engine.params.switches[SWITCH_LIMITER_BYPASS] = 0;
    engine.ClearCalls();
    Press(page->buttons[0]);
    EXPECT_CALLS(engine.Writes(), Write(PARAM_LIMITER_THRESHOLD, -1.8f), Write(PARAM_LIMITER_MARGIN, -2.8f),
                 Write(PARAM_LIMITER_RELEASE, 500.0f));
    EXPECT_EQ(engine.calls.back().op, "GetTargetParams");
    EXPECT_FLOAT_EQ(page->sliders[0]->value, -1.8f);
    EXPECT_FLOAT_EQ(page->sliders[1]->value, -2.8f);
    EXPECT_FLOAT_EQ(page->sliders[2]->value, 500.0f);
    EXPECT_EQ(page->bypass->checked, 0);  // re-read from the engine
    EXPECT_EQ(engine.params.values[PARAM_LIMITER_RATIO], 7.0f);

    Press(page->buttons[1]);
    EXPECT_EQ(TheEditorCallsFake().help.back().topic, HELP_CONTEXT_LIMITER);

    ParamSet p = DefaultParamSet();
    p.values[PARAM_LIMITER_THRESHOLD] = -12.0f;
    p.values[PARAM_LIMITER_MARGIN] = -0.5f;
    p.values[PARAM_LIMITER_RELEASE] = 80.0f;
    p.switches[SWITCH_LIMITER_BYPASS] = 1;
    engine.ClearCalls();
    page->Refresh(p);
    EXPECT_TRUE(engine.calls.empty()) << Describe(engine.calls);
    EXPECT_FLOAT_EQ(page->sliders[0]->value, -12.0f);
    EXPECT_FLOAT_EQ(page->sliders[1]->value, -0.5f);
    EXPECT_FLOAT_EQ(page->sliders[2]->value, 80.0f);
    EXPECT_EQ(page->bypass->checked, 1);
}

}  // namespace
