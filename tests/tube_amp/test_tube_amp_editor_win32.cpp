// The tube amplifier screen in the real editor under Wine: its tabs and sliders edit
// the plug-in's engine live, the limiter's histogram fills while audio plays, and a
// picture of each page goes into the build tree's screenshots.
#include <cstdint>

#include "editor/tube_amp/tube_amp_screen.h"
#include "tests/support/editor_fixture_win32.h"

namespace {

// The canvas lies at dialog (26, 26) and the screen at (13, 11) of the canvas.
constexpr int PAGE_LEFT = 26 + 13;
constexpr int PAGE_TOP = 26 + 11;

class TubeAmpEditorTest : public EditorFixture {
protected:
    TubeAmpScreen* OpenTubeAmp() {
        OpenEditor(true);
        if (Editor() == nullptr) {
            return nullptr;
        }
        Key('3', true);  // the tube amplifier tab
        PumpFor(100);
        return Editor()->tubeAmpScreen;
    }
    // A press on a slider that gives it a bar of the given length.
    void ClickSlider(SliderWidget* s, int32_t barLength) {
        ClickAt(26 + s->absoluteX + 1 + barLength, 26 + s->absoluteY + s->height / 2);
    }
    void ClickTab(TubeAmpScreen* screen, int tab) {
        ButtonWidget* b = screen->tabs[tab];
        ClickAt(26 + b->absoluteX + b->width / 2, 26 + b->absoluteY + b->height / 2);
    }
    // Some bar of the limiter's display shows its colour at full strength.
    bool HistogramShown() const {
        const EditorPixels column = DialogPixels(PAGE_LEFT + 278, PAGE_TOP + 66, 1, 2 * HISTOGRAM_BARS);
        for (int32_t i = 0; i < HISTOGRAM_BARS; ++i) {
            const uint32_t p = column.At(0, 2 * i);
            if (p == 0x00FF00u || p == 0xFFFFFFu) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(TubeAmpEditorTest, SlidersOfEveryPageEditTheEngineLive) {
    TubeAmpScreen* screen = OpenTubeAmp();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->visible);
    ASSERT_EQ(screen->GetPage(), 0);

    // Simple mode: Boost 22 * 59 / 118 = 11 writes the gain and the mapped threshold.
    ClickSlider(screen->bassPage->sliders[0], 59);
    EXPECT_FLOAT_EQ(plugIn->GetFloat(PARAM_BASS_GAIN), 11.0f);
    EXPECT_NEAR(plugIn->GetFloat(PARAM_BASS_THRESHOLD), BoostToThreshold(11.0f), 1e-5f);

    ClickTab(screen, 1);
    ASSERT_EQ(screen->GetPage(), 1);
    ClickSlider(screen->limiterPage->sliders[0], 59);  // -30 + 30 * 59 / 118
    EXPECT_FLOAT_EQ(plugIn->GetFloat(PARAM_LIMITER_THRESHOLD), -15.0f);

    ClickTab(screen, 2);
    ASSERT_EQ(screen->GetPage(), 2);
    ClickSlider(screen->saturationPage->sliders[1], 59);  // the cutoff, halfway up
    EXPECT_FLOAT_EQ(plugIn->GetFloat(PARAM_SATURATION_CUTOFF), 10500.0f);
    ClickSlider(screen->saturationPage->sliders[0], 0);  // the drive at its minimum
    EXPECT_FLOAT_EQ(plugIn->GetFloat(PARAM_SATURATION_AMOUNT), 0.0f);
    // The bypass box writes the saturator's switch.
    CheckBoxWidget* bypass = screen->saturationPage->bypass;
    ClickAt(26 + bypass->absoluteX + 2, 26 + bypass->absoluteY + 2);
    EXPECT_TRUE(plugIn->GetSwitch(SWITCH_SATURATOR_BYPASS));
}

TEST_F(TubeAmpEditorTest, LimiterHistogramFillsWhileAudioPlays) {
    TubeAmpScreen* screen = OpenTubeAmp();
    ASSERT_NE(screen, nullptr);
    ClickTab(screen, 1);
    ASSERT_EQ(screen->GetPage(), 1);
    PumpFor(100);
    EXPECT_FALSE(HistogramShown());
    StartFeeding(0.5);
    EXPECT_TRUE(PumpUntil([&] { return HistogramShown(); }, 5000));
    ASSERT_TRUE(Screenshot("tube-amp-limiter-playing"));
    StopFeeding();
}

TEST_F(TubeAmpEditorTest, PicturesOfEachPage) {
    TubeAmpScreen* screen = OpenTubeAmp();
    ASSERT_NE(screen, nullptr);
    StartFeeding(0.7);
    const char* names[3] = {"tube-amp-bass-compression", "tube-amp-limiter", "tube-amp-saturation"};
    for (int page = 0; page < 3; ++page) {
        ClickTab(screen, page);
        ASSERT_EQ(screen->GetPage(), page);
        PumpFor(800);
        // The title's rule runs green across the top of every page.
        EXPECT_EQ(PixelAt(PAGE_LEFT + 150, PAGE_TOP + 19), 0x00FF00u) << "page " << page;
        EXPECT_TRUE(Screenshot(names[page])) << names[page];
    }
    StopFeeding();
}

}  // namespace
