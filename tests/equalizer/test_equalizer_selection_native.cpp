// The equaliser's selection display: the highlight, crosshair, readouts and handles
// gliding to a selected node, snapping during a drag, fading out at a deselection, and
// the R, ? and Bypass controls dimming under the node.
#include <gtest/gtest.h>

#include "tests/equalizer/equalizer_fixture.h"

namespace {

class EqualizerSelection : public EqualizerFixture {
protected:
    struct Rect {
        int32_t x, y, w, h;
        bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    };
    static Rect RectOf(const Widget* w) { return {w->x, w->y, w->width, w->height}; }
    // The crosshair around a highlight centred on (cx, cy), from the screen's edges.
    static std::vector<Rect> CrosshairAround(int32_t cx, int32_t cy) {
        const int32_t hx = cx - 9, hy = cy - 9;
        return {{0, cy - 1, cx - 9, 2},
                {cx - 1, 0, 2, cy - 9},
                {hx + 18, cy - 1, 349 - 18 - hx, 2},
                {cx - 1, hy + 18, 2, 271 - 18 - hy}};
    }
    std::vector<Rect> Crosshair() const {
        std::vector<Rect> r;
        for (const BoxWidget* piece : screen->crosshair) {
            r.push_back(RectOf(piece));
        }
        return r;
    }
    // Pieces whose glide ends at a negative size stop one short of it (the animator rounds
    // by adding 0.5 and truncating toward zero); they draw nothing either way.
    static bool SameCrosshair(const std::vector<Rect>& got, const std::vector<Rect>& want) {
        for (size_t i = 0; i < want.size(); ++i) {
            const Rect& g = got[i];
            const Rect& w = want[i];
            const bool width = g.w == w.w || (w.w < 0 && g.w == w.w + 1);
            const bool height = g.h == w.h || (w.h < 0 && g.h == w.h + 1);
            if (g.x != w.x || g.y != w.y || !width || !height) {
                return false;
            }
        }
        return true;
    }
    void ExpectShownAround(int32_t cx, int32_t cy, int32_t distance) {
        EXPECT_EQ(CentreXOf(screen->nodeHighlight), cx);
        EXPECT_EQ(CentreYOf(screen->nodeHighlight), cy);
        EXPECT_EQ(screen->nodeHighlight->transparency, 0u);
        EXPECT_EQ(CentreXOf(screen->leftHandle), cx - distance);
        EXPECT_EQ(CentreXOf(screen->rightHandle), cx + distance);
        EXPECT_EQ(CentreYOf(screen->leftHandle), cy);
        EXPECT_EQ(CentreYOf(screen->rightHandle), cy);
        EXPECT_EQ(screen->leftHandle->transparency, 0u);
        EXPECT_EQ(screen->rightHandle->transparency, 0u);
        EXPECT_TRUE(SameCrosshair(Crosshair(), CrosshairAround(cx, cy)));
        for (const BoxWidget* piece : screen->crosshair) {
            EXPECT_EQ(piece->transparency, 80u);
        }
        EXPECT_EQ(screen->frequencyReadout->transparency, 0u);
        EXPECT_EQ(screen->gainReadout->transparency, 0u);
    }
};

TEST_F(EqualizerSelection, ConstructionParksTheDecorationsOutOfSight) {
    EXPECT_EQ(screen->selectedBand, -1);
    EXPECT_EQ(CentreXOf(screen->nodeHighlight), 370);
    EXPECT_EQ(CentreYOf(screen->nodeHighlight), 289);
    EXPECT_EQ(CentreXOf(screen->leftHandle), 350);
    EXPECT_EQ(CentreXOf(screen->rightHandle), 390);
    EXPECT_TRUE(Crosshair() == CrosshairAround(370, 289));
    EXPECT_TRUE(screen->frequencyReadout->GetText().empty());
    EXPECT_EQ(screen->qReadout->transparency, 255u);
    // Nothing of them shows: the frame equals one drawn with them hidden.
    Frame();
    const std::vector<uint32_t> shown = TheSurfaceFake().screen.pixels;
    Widget* const parked[] = {screen->nodeHighlight, screen->leftHandle, screen->rightHandle, screen->crosshair[0],
                              screen->crosshair[1],  screen->crosshair[2], screen->crosshair[3]};
    for (Widget* w : parked) {
        w->visible = 0;
    }
    Frame();
    EXPECT_EQ(TheSurfaceFake().screen.pixels, shown);
}

TEST_F(EqualizerSelection, SelectingBandOneGlidesEverythingToItsNode) {
    ClickAt(128, 104);
    ASSERT_EQ(screen->selectedBand, 1);
    EXPECT_EQ(screen->frequencyReadout->GetText(), "250 Hz");
    EXPECT_EQ(screen->gainReadout->GetText(), "0.0 dB");
    EXPECT_EQ(screen->qReadout->GetText(), "Q: 0.3");
    EXPECT_EQ(screen->handleDistance, 51);
    Frames(9);
    EXPECT_NE(CentreXOf(screen->nodeHighlight), 128);
    Frame();
    ExpectShownAround(128, 104, 51);
    EXPECT_EQ(screen->crosshair[1]->x, 127);
    EXPECT_EQ(screen->crosshair[3]->x, 127);
    EXPECT_EQ(screen->frequencyReadout->x, 137);
    EXPECT_EQ(screen->frequencyReadout->y, 259);
    EXPECT_EQ(screen->gainReadout->x, 299);
    EXPECT_EQ(screen->gainReadout->y, 113);
    EXPECT_EQ(screen->bandNodes[1]->transparency, 255u);
    EXPECT_EQ(screen->bandNodes[0]->transparency, 0u);
    EXPECT_EQ(screen->qReadout->transparency, 255u);
    // Nothing under x 128 at the top: the controls stay.
    EXPECT_EQ(screen->resetButton->transparency, 0u);
    EXPECT_EQ(screen->helpButton->transparency, 0u);
    EXPECT_EQ(screen->bypassBox->transparency, 0u);
    // The highlight's picture replaces the node's in the frame.
    EXPECT_EQ(ScreenPixel(128, 96), HIGHLIGHT_COLOUR);
    EXPECT_EQ(ScreenPixel(77, 104), HANDLE_COLOUR);
    EXPECT_EQ(ScreenPixel(217, 98), NODE_COLOUR);
    Frame();
    EXPECT_FALSE(Animating(screen->nodeHighlight));
}

TEST_F(EqualizerSelection, BandThreeRightAlignsItsReadoutAndDimsHelpOnly) {
    // Band 3 at (346, 167): only x counts for dimming, however far below the controls.
    ClickAt(346, 167);
    ASSERT_EQ(screen->selectedBand, 3);
    Frames(10);
    ExpectShownAround(346, 167, 34);
    EXPECT_EQ(screen->frequencyReadout->GetText(), "20000 Hz");
    EXPECT_EQ(screen->frequencyReadout->x + screen->frequencyReadout->width, 344);
    EXPECT_EQ(screen->gainReadout->GetText(), "-13.8 dB");
    EXPECT_EQ(screen->helpButton->transparency, 100u);
    EXPECT_EQ(screen->resetButton->transparency, 0u);
    EXPECT_EQ(screen->bypassBox->transparency, 0u);
    // Crosshair pieces that run the wrong way (here the right one, 349 - 18 - 337 = -6
    // wide, -5 after its glide) draw nothing.
    EXPECT_LT(screen->crosshair[2]->width, 0);
    Frame();
    for (int32_t x = SCREEN_X + 349; x < 373; ++x) {
        EXPECT_EQ(TheSurfaceFake().screen.pixels[size_t(SCREEN_Y + 166) * TheSurfaceFake().screen.width + x], 0u)
            << x;
    }
    // A right-aligned readout stays right-aligned when its text grows or shrinks.
    screen->readoutFrequency = 9999.6f;
    screen->UpdateReadouts();
    EXPECT_EQ(screen->frequencyReadout->GetText(), "10000 Hz");
    EXPECT_EQ(screen->frequencyReadout->x + screen->frequencyReadout->width, 344);
    screen->readoutFrequency = 440.0f;
    screen->UpdateReadouts();
    EXPECT_EQ(screen->frequencyReadout->x + screen->frequencyReadout->width, 344);
}

TEST_F(EqualizerSelection, DeselectingFadesTheDecorationsOutWhereTheyAre) {
    ClickAt(346, 167);
    Frames(10);
    ASSERT_EQ(screen->helpButton->transparency, 100u);
    ClickAt(60, 200);  // empty graph
    EXPECT_EQ(screen->selectedBand, -1);
    Frames(10);
    EXPECT_EQ(CentreXOf(screen->nodeHighlight), 346);
    EXPECT_EQ(CentreYOf(screen->nodeHighlight), 167);
    EXPECT_EQ(screen->nodeHighlight->transparency, 255u);
    EXPECT_EQ(screen->leftHandle->transparency, 255u);
    EXPECT_EQ(screen->rightHandle->transparency, 255u);
    EXPECT_EQ(CentreXOf(screen->leftHandle), 346 - 34);
    for (const BoxWidget* piece : screen->crosshair) {
        EXPECT_EQ(piece->transparency, 255u);
    }
    EXPECT_TRUE(SameCrosshair(Crosshair(), CrosshairAround(346, 167)));
    EXPECT_EQ(screen->frequencyReadout->transparency, 255u);
    EXPECT_EQ(screen->gainReadout->transparency, 255u);
    EXPECT_EQ(screen->bandNodes[3]->transparency, 0u);
    EXPECT_EQ(screen->helpButton->transparency, 0u);
    // Only the nodes are left in the frame: no highlight or handle colour anywhere.
    Frame();
    for (uint32_t p : TheSurfaceFake().screen.pixels) {
        ASSERT_NE(p, HIGHLIGHT_COLOUR);
        ASSERT_NE(p, HANDLE_COLOUR);
    }
}

TEST_F(EqualizerSelection, SelectingTheSelectedBandOnlyClearsTheWheelRemainder) {
    ClickAt(128, 104);
    Frames(11);
    WheelBy(60);
    ASSERT_EQ(screen->wheelRemainder, 60);
    const size_t records = host->animator->records.size();
    screen->SelectBand(1);
    EXPECT_EQ(screen->wheelRemainder, 0);
    EXPECT_EQ(host->animator->records.size(), records);
    EXPECT_EQ(screen->selectedBand, 1);
}

TEST_F(EqualizerSelection, ADragDuringTheGlideSnapsEverythingAtOnce) {
    ClickAt(128, 104);
    Frames(3);  // the glide is under way
    ASSERT_NE(CentreXOf(screen->nodeHighlight), 128);
    Press(128, 104);
    MoveTo(150, 120);
    // The glide stopped; the handles were put at the highlight's centre +- 51 and then
    // followed it to the node.
    for (Widget* w : {static_cast<Widget*>(screen->nodeHighlight), static_cast<Widget*>(screen->leftHandle),
                      static_cast<Widget*>(screen->rightHandle), static_cast<Widget*>(screen->frequencyReadout),
                      static_cast<Widget*>(screen->gainReadout)}) {
        EXPECT_FALSE(Animating(w));
    }
    for (Widget* w : screen->crosshair) {
        EXPECT_FALSE(Animating(w));
    }
    EXPECT_EQ(screen->glideRunning, 0);
    ExpectShownAround(150, 120, 51);
    EXPECT_EQ(screen->frequencyReadout->x, 149 + 10);
    EXPECT_EQ(screen->gainReadout->y, 119 + 10);
    EXPECT_EQ(screen->frequencyReadout->GetText(),
              std::to_string(int(FrequencyClosedForm(147) + 0.5)) + " Hz");
    // Every move follows at once.
    MoveTo(90, 60);
    Release(90, 60);
    ExpectShownAround(90, 60, 51);
}

TEST_F(EqualizerSelection, DraggingUnderTheControlsDimsThemWhileTheCentreIsBelow) {
    ClickAt(217, 104);
    Frames(11);
    Press(217, 104);
    // Centre x from 302 to 322 is under R (column 299 ... 319); drag along y 100.
    const struct {
        int32_t x;
        uint32_t reset, help;
    } path[] = {{301, 0, 0}, {302, 100, 0}, {322, 100, 0}, {323, 0, 0}, {327, 0, 100}, {346, 0, 100}};
    for (const auto& p : path) {
        MoveTo(p.x, 100);
        Frames(10);
        EXPECT_EQ(screen->resetButton->transparency, p.reset) << p.x;
        EXPECT_EQ(screen->helpButton->transparency, p.help) << p.x;
    }
    // Bypass spans x 245 ... 296: the drag leaves its right end out, a glide does not.
    MoveTo(296, 100);
    Frames(10);
    EXPECT_EQ(screen->bypassBox->transparency, 0u);
    MoveTo(295, 100);
    Frames(10);
    EXPECT_EQ(screen->bypassBox->transparency, 100u);
    Release(295, 100);
    MoveTo(296, 100);
    // The node at x 296 (column 293): a glide to it (after a refresh) dims Bypass.
    engine.params.values[PARAM_EQ_FREQ_0 + 2] = float(screen->FrequencyOfColumn(293));
    screen->bypassBox->SetTransparency(0);
    RefreshFromEngine();
    Frames(10);
    EXPECT_EQ(CentreXOf(screen->nodeHighlight), 296);
    EXPECT_EQ(screen->bypassBox->transparency, 100u);
}

TEST_F(EqualizerSelection, TheQReadoutShowsBesideTheHighlightWhileTheWidthChanges) {
    ClickAt(128, 104);
    Frames(11);
    Press(179, 104);  // the right handle
    Frames(10);
    EXPECT_EQ(screen->qReadout->transparency, 0u);
    EXPECT_EQ(screen->qReadout->x, 119 - 40);
    EXPECT_EQ(screen->qReadout->y, 95 - 15);
    Release(179, 104);
    // A node move hides it again.
    Press(128, 104);
    MoveTo(130, 104);
    Release(130, 104);
    Frames(10);
    EXPECT_EQ(screen->qReadout->transparency, 255u);
    // Near the top left corner it moves to the highlight's lower right.
    Press(130, 104);
    MoveTo(20, 40);
    Release(20, 40);
    Frames(1);
    const int32_t hx = screen->nodeHighlight->x, hy = screen->nodeHighlight->y;
    ASSERT_LT(hx, 43);
    ASSERT_LT(hy, 50);
    WheelBy(120);
    EXPECT_EQ(screen->qReadout->x, hx + 22);
    EXPECT_EQ(screen->qReadout->y, hy + 27);
    // Selecting another band hides it.
    Frames(10);
    ASSERT_EQ(screen->qReadout->transparency, 0u);
    ClickAt(217, 104);
    Frames(10);
    EXPECT_EQ(screen->qReadout->transparency, 255u);
}

TEST_F(EqualizerSelection, TheWheelReadsTheHandleWhereTheGlideHasTakenIt) {
    ClickAt(128, 104);
    Frames(3);
    const int32_t d = CentreXOf(screen->rightHandle) - CentreXOf(screen->bandNodes[1]);
    ASSERT_NE(d, 51);
    engine.ClearCalls();
    WheelBy(120);
    const int32_t expected = std::max(20, std::min(60, d + 1));
    ASSERT_EQ(FloatWrites().size(), 1u);
    EXPECT_EQ(FloatWrites()[0].value, EqualizerScreen::QOfDistance(expected));
    EXPECT_EQ(screen->handleDistance, expected);
}

}  // namespace
