// The equaliser screen in the real editor under Wine: a node dragged through the dialog
// changes the band's target in the engine, and a 1 kHz sine playing through the
// plug-in peaks in the analyser at the sine's column.
#include <cstdio>

#include "editor/equalizer/equalizer_screen.h"
#include "settings/settings_store.h"
#include "tests/support/editor_fixture_win32.h"

namespace {

// The screen's origin in dialog coordinates: the canvas at (26, 26), the screen at
// (13, 11) on it.
constexpr int SCREEN_LEFT = 26 + 13, SCREEN_TOP = 26 + 11;

class EqualizerEditorTest : public EditorFixture {
protected:
    // Mouse messages as the dialog receives them, at points of the screen.
    void SendMouse(UINT message, WPARAM keys, int x, int y) {
        const int dx = SCREEN_LEFT + x, dy = SCREEN_TOP + y;
        HWND target = WindowAt(dx, dy);
        POINT p = {dx, dy};
        MapWindowPoints(Dialog(), target, &p, 1);
        SendMessageA(target, message, keys, MAKELPARAM(p.x, p.y));
    }
    // The screen column of the highest point of the analyser's line in the graph, or -1
    // when none of its pixels shows.
    int AnalyserPeakColumn(int* topY = nullptr) const {
        const EditorPixels graph = DialogPixels(SCREEN_LEFT + 3, SCREEN_TOP + 35, 343, 206);
        for (int y = 0; y < graph.height; ++y) {
            for (int x = 0; x < graph.width; ++x) {
                if (graph.At(x, y) == ANALYSER_COLOUR) {
                    if (topY != nullptr) {
                        *topY = y + 35;
                    }
                    return x;
                }
            }
        }
        return -1;
    }
};

TEST_F(EqualizerEditorTest, DraggingANodeChangesTheBandsTargetInTheEngine) {
    WriteConfig(CONFIG_VERSION, NoWelcomeBlock(0));
    OpenEditor(true);
    EditorWindow* e = Editor();
    ASSERT_NE(e, nullptr);
    EqualizerScreen* screen = e->equalizerScreen;
    ASSERT_TRUE(screen->visible);
    ASSERT_EQ(screen->absoluteX, 13);
    // Band 1 at its default (250 Hz, 0 dB) sits at (128, 104); drag it to (197, 60).
    ASSERT_FLOAT_EQ(plugIn->GetFloat(PARAM_EQ_FREQ_0 + 1), 250.0f);
    SendMouse(WM_LBUTTONDOWN, MK_LBUTTON, 128, 104);
    SendMouse(WM_MOUSEMOVE, MK_LBUTTON, 160, 80);
    SendMouse(WM_MOUSEMOVE, MK_LBUTTON, 197, 60);
    SendMouse(WM_LBUTTONUP, 0, 197, 60);
    Pump();
    EXPECT_EQ(screen->selectedBand, 1);
    EXPECT_NEAR(plugIn->GetFloat(PARAM_EQ_FREQ_0 + 1), screen->FrequencyOfColumn(194), 0.01);
    EXPECT_NEAR(plugIn->GetFloat(PARAM_EQ_GAIN_0 + 1), (241 - 60) * 45.0 / 206.0 - 30.0, 1e-4);
    EXPECT_FLOAT_EQ(plugIn->GetFloat(PARAM_EQ_Q_0 + 1), 0.3f);
    EXPECT_EQ(screen->bandNodes[1]->x + 4, 197);
    EXPECT_EQ(screen->bandNodes[1]->y + 9, 60);
    // The other bands keep their targets.
    EXPECT_FLOAT_EQ(plugIn->GetFloat(PARAM_EQ_FREQ_0 + 2), 1500.0f);
    EXPECT_FLOAT_EQ(plugIn->GetFloat(PARAM_EQ_GAIN_0 + 2), 0.0f);
    PumpFor(300);
    ASSERT_TRUE(Screenshot("equalizer-band-dragged"));
    // R puts the defaults back.
    SendMouse(WM_LBUTTONDOWN, MK_LBUTTON, 312, 12);
    SendMouse(WM_LBUTTONUP, 0, 312, 12);
    Pump();
    EXPECT_FLOAT_EQ(plugIn->GetFloat(PARAM_EQ_FREQ_0 + 1), 250.0f);
    EXPECT_FLOAT_EQ(plugIn->GetFloat(PARAM_EQ_GAIN_0 + 1), 0.0f);
}

TEST_F(EqualizerEditorTest, ASinePlayingPeaksInTheAnalyserAtItsColumn) {
    WriteConfig(CONFIG_VERSION, NoWelcomeBlock(0));
    OpenEditor(true);
    EditorWindow* e = Editor();
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->equalizerScreen->visible);
    // Nothing played yet: no line.
    PumpFor(200);
    EXPECT_EQ(AnalyserPeakColumn(), -1);
    StartFeeding(0.5, 44100);
    // At 44.1 kHz a 1 kHz sine peaks in column 194, the column of bins 92 and 93.
    int top = 0;
    const bool seen = PumpUntil([&] { return AnalyserPeakColumn(&top) == 194; }, 5000);
    ASSERT_TRUE(Screenshot("equalizer-sine-1khz"));
    StopFeeding();
    ASSERT_TRUE(seen) << "peak column " << AnalyserPeakColumn(&top);
    EXPECT_EQ(e->equalizerScreen->sampleRate, 44100u);
    // A half-scale sine, Hamming-windowed, lies well above the floor and below the top.
    EXPECT_GT(top, 40);
    EXPECT_LT(top, 120);
}

}  // namespace
