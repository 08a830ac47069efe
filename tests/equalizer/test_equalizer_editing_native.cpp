// Editing the bands on the equaliser screen: node and width drags, hit boxes, the
// controls that win over a node, the wheel and the key table, R, ? and Bypass, focus.
#include <gtest/gtest.h>

#include "tests/equalizer/equalizer_fixture.h"

namespace {

using EqualizerEditing = EqualizerFixture;

TEST_F(EqualizerEditing, NodeDragsStopAtTheAxesAndWriteWithNotify) {
    const struct {
        int32_t toX, toY;
        double hz;
        float db;
        int32_t nodeX, nodeY;
    } cases[] = {
        {-50, -50, FrequencyClosedForm(0), 15.0f, 3, 35},         // beyond the top left: 20 Hz
        {400, 400, FrequencyClosedForm(343), -30.0f, 346, 241},   // beyond the bottom right: 20 kHz
        {197, 105, FrequencyClosedForm(194), -0.2913f, 197, 105},  // inside: column 194, row 136
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toX);
        SetBand(1, 250.0f, 0.0f, 0.3f);
        RefreshFromEngine();
        engine.ClearCalls();
        Press(128, 104);
        EXPECT_EQ(screen->dragBand, 1);
        EXPECT_EQ(host->capture, screen);
        MoveTo(c.toX, c.toY);
        Release(c.toX, c.toY);
        EXPECT_EQ(screen->dragBand, -1);
        EXPECT_EQ(host->capture, nullptr);
        const std::vector<EngineCall> writes = FloatWrites();
        ASSERT_EQ(writes.size(), 2u) << Describe(writes);
        EXPECT_EQ(writes[0].index, PARAM_EQ_FREQ_0 + 1);
        EXPECT_NEAR(writes[0].value / c.hz, 1.0, 1e-5);
        EXPECT_TRUE(writes[0].notify);
        EXPECT_EQ(writes[1].index, PARAM_EQ_GAIN_0 + 1);
        EXPECT_NEAR(writes[1].value, c.db, 1e-4);
        EXPECT_TRUE(writes[1].notify);
        EXPECT_EQ(CentreXOf(screen->bandNodes[1]), c.nodeX);
        EXPECT_EQ(CentreYOf(screen->bandNodes[1]), c.nodeY);
        // The band's curve follows at once: the new coefficients are the engine's.
        float expected[6];
        engine.CalcPeakingCoefficients(expected, writes[0].value, writes[1].value, 0.3f);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(screen->bandCoefficients[1][i], expected[i]);
        }
    }
    // The grab offset is kept: a press 2 px right of and 1 px above the centre (197, 105)
    // moves the centre to the pointer minus that offset.
    Press(199, 104);
    MoveTo(152, 110);
    Release(152, 110);
    EXPECT_EQ(CentreXOf(screen->bandNodes[1]), 150);
    EXPECT_EQ(CentreYOf(screen->bandNodes[1]), 111);
}

TEST_F(EqualizerEditing, HitBoxesEndAtTheirExactMargins) {
    // Node 2's image covers x 213 ... 221, y 95 ... 112; its box is [210, 225) x [92, 116).
    const struct {
        int32_t x, y;
        bool grabs;
    } cases[] = {{210, 104, true},  {209, 104, false}, {224, 104, true}, {225, 104, false},
                 {217, 92, true},   {217, 91, false},  {217, 115, true}, {217, 116, false}};
    for (const auto& c : cases) {
        screen->SelectBand(-1);
        ClickAt(c.x, c.y);
        EXPECT_EQ(screen->selectedBand, c.grabs ? 2 : -1) << c.x << "," << c.y;
    }
    // Overlapping nodes go to the lower band.
    SetBand(3, 1500.0f, 0.0f, 0.3f);
    RefreshFromEngine();
    screen->SelectBand(-1);
    ClickAt(217, 104);
    EXPECT_EQ(screen->selectedBand, 2);

    // Handles: the left one's box is [x - 5, x + w + 3), the right one's [x - 3, x + w + 5),
    // both [y - 5, y + h + 5); with band 1 selected they are centred at 77 and 179.
    SetBand(3, 20000.0f, -13.8f, 0.8f);
    RefreshFromEngine();
    ClickAt(128, 104);
    Frames(11);
    ASSERT_EQ(CentreXOf(screen->leftHandle), 77);
    ASSERT_EQ(CentreXOf(screen->rightHandle), 179);
    const ImageWidget* left = screen->leftHandle;
    const ImageWidget* right = screen->rightHandle;
    const struct {
        int32_t x, y;
        bool grabs, leftOne;
    } handles[] = {
        {left->x - 5, 104, true, true},         {left->x - 6, 104, false, false},
        {left->x + 8 + 2, 104, true, true},     {left->x + 8 + 3, 104, false, false},
        {right->x - 3, 104, true, false},       {right->x - 4, 104, false, false},
        {right->x + 8 + 4, 104, true, false},   {right->x + 8 + 5, 104, false, false},
        {77, left->y - 5, true, true},          {77, left->y - 6, false, false},
        {77, left->y + 18 + 4, true, true},     {77, left->y + 18 + 5, false, false},
    };
    for (const auto& h : handles) {
        Press(h.x, h.y);
        EXPECT_EQ(screen->draggingHandle, h.grabs ? 1 : 0) << h.x << "," << h.y;
        if (h.grabs) {
            EXPECT_EQ(screen->draggingLeftHandle, h.leftOne ? 1 : 0) << h.x;
        }
        Release(h.x, h.y);
        if (!h.grabs) {
            ClickAt(128, 104);  // a miss deselected; select band 1 again
            Frames(11);
        }
    }
}

TEST_F(EqualizerEditing, WidthDragsSetQFromTheClampedDistance) {
    ClickAt(128, 104);
    Frames(11);
    engine.ClearCalls();
    // Grab the right handle at its centre and pull it 9 px outward: distance 60.
    Press(179, 104);
    EXPECT_EQ(host->capture, screen);
    MoveTo(188, 104);
    MoveTo(400, 30);  // far beyond: still 60, written again
    MoveTo(130, 104);  // 2 px from the node: clamped to 20
    Release(130, 104);
    const std::vector<EngineCall> writes = FloatWrites();
    ASSERT_EQ(writes.size(), 3u) << Describe(writes);
    EXPECT_EQ(writes[0], (EngineCall{"SetFloat", PARAM_EQ_Q_0 + 1, EqualizerScreen::QOfDistance(60), true}));
    EXPECT_EQ(writes[1], (EngineCall{"SetFloat", PARAM_EQ_Q_0 + 1, EqualizerScreen::QOfDistance(60), true}));
    EXPECT_EQ(writes[2], (EngineCall{"SetFloat", PARAM_EQ_Q_0 + 1, EqualizerScreen::QOfDistance(20), true}));
    EXPECT_EQ(CentreXOf(screen->leftHandle), 128 - 20);
    EXPECT_EQ(CentreXOf(screen->rightHandle), 128 + 20);
    EXPECT_EQ(screen->handleDistance, 20);
    EXPECT_EQ(screen->qReadout->GetText(), "Q: 12.0");
    // The left handle measures the other way: 30 px left of the node is distance 30.
    Press(108, 104);
    EXPECT_EQ(screen->draggingLeftHandle, 1);
    MoveTo(98, 104);
    Release(98, 104);
    EXPECT_EQ(screen->handleDistance, 30);
    EXPECT_EQ(FloatWrites().back().value, EqualizerScreen::QOfDistance(30));
}

TEST_F(EqualizerEditing, AWidthDragWhoseBandWasDeselectedWritesNothing) {
    // Keys reach the focused control while the mouse is captured: Ctrl+Left twice takes
    // band 1 to none in the middle of a width drag. The drag's moves must not write the
    // Q of "band -1", which is parameter 9, band 3's gain.
    ClickAt(128, 104);
    Frames(11);
    Press(179, 104);
    ASSERT_EQ(screen->draggingHandle, 1);
    EXPECT_TRUE(screen->HandleKey(KEY_DOWN, MODIFIER_CTRL, KEYCODE_LEFT));
    EXPECT_TRUE(screen->HandleKey(KEY_DOWN, MODIFIER_CTRL, KEYCODE_LEFT));
    ASSERT_EQ(screen->selectedBand, -1);
    engine.ClearCalls();
    MoveTo(190, 104);
    Release(190, 104);
    EXPECT_TRUE(engine.Writes().empty()) << Describe(engine.Writes());
    EXPECT_FLOAT_EQ(engine.params.values[PARAM_EQ_GAIN_0 + 3], -13.8f);
}

TEST_F(EqualizerEditing, ControlsOnTopWinOverANodeBeneath) {
    // Band 3 moved under R (x 302 ... 322, y 2 ... 22): column 309, row 229.
    SetBand(3, float(screen->FrequencyOfColumn(309)), 229.0f * 45.0f / 206.0f - 30.0f, 0.8f);
    RefreshFromEngine();
    ASSERT_EQ(CentreXOf(screen->bandNodes[3]), 312);
    ASSERT_EQ(CentreYOf(screen->bandNodes[3]), 12);
    engine.ClearCalls();
    ClickAt(312, 12);
    EXPECT_EQ(screen->selectedBand, -1);
    EXPECT_EQ(FloatWrites().size(), 12u);  // R ran

    // The same for ? (help) and Bypass.
    SetBand(3, float(screen->FrequencyOfColumn(334)), 229.0f * 45.0f / 206.0f - 30.0f, 0.8f);
    RefreshFromEngine();
    ClickAt(337, 12);
    EXPECT_EQ(screen->selectedBand, -1);
    ASSERT_EQ(TheEditorCallsFake().help.size(), 1u);

    SetBand(3, float(screen->FrequencyOfColumn(262)), 237.0f * 45.0f / 206.0f - 30.0f, 0.8f);
    RefreshFromEngine();
    ASSERT_EQ(CentreYOf(screen->bandNodes[3]), 4);
    engine.ClearCalls();
    ClickAt(265, 6);
    EXPECT_EQ(screen->selectedBand, -1);
    EXPECT_EQ(engine.Writes(), (std::vector<EngineCall>{{"SetSwitch", SWITCH_EQ_BYPASS, 1.0f, true}}));
}

TEST_F(EqualizerEditing, WheelStepsOnePixelPerNotchWithARemainder) {
    // No band selected: nothing at all, the remainder included.
    WheelBy(60);
    EXPECT_TRUE(FloatWrites().empty());
    EXPECT_EQ(screen->wheelRemainder, 0);

    ClickAt(128, 104);  // band 1, Q 0.3, distance 51
    Frames(11);
    const struct {
        int32_t delta;
        int32_t distance;
        int32_t remainder;
    } steps[] = {
        {60, 51, 60},     // less than a notch still rewrites Q from the rounded distance
        {60, 52, 0},      // the two halves make one notch, outward
        {-60, 52, -60},   // back and forth: no notch
        {60, 52, 0},
        {-240, 50, 0},    // two notches inward
        {600, 55, 0},
    };
    for (const auto& s : steps) {
        engine.ClearCalls();
        WheelBy(s.delta);
        const std::vector<EngineCall> writes = FloatWrites();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0], (EngineCall{"SetFloat", PARAM_EQ_Q_0 + 1, EqualizerScreen::QOfDistance(s.distance), true}))
            << s.delta;
        EXPECT_EQ(screen->wheelRemainder, s.remainder);
        EXPECT_EQ(CentreXOf(screen->rightHandle) - 128, s.distance);
    }
    // The Q readout shows beside the highlight: above and to the left of it.
    EXPECT_EQ(screen->qReadout->x, screen->nodeHighlight->x - 40);
    EXPECT_EQ(screen->qReadout->y, screen->nodeHighlight->y - 15);
    Frames(11);
    EXPECT_EQ(screen->qReadout->transparency, 0u);
    EXPECT_EQ(screen->qReadout->GetText(), "Q: 0.2");  // distance 55: Q 0.249
}

TEST_F(EqualizerEditing, KeysFollowTheirTable) {
    FocusScreen();
    ASSERT_EQ(host->focused, screen->bypassBox);
    ClickAt(128, 104);  // band 1 at distance 51
    Frames(11);
    host->SetFocus(screen->bypassBox);
    const struct {
        uint32_t key;
        bool ctrl, shift;
        int32_t distance;  // after the key; -1: no write
    } steps[] = {
        {KEYCODE_PAGE_UP, false, false, 52},  {KEYCODE_PAGE_UP, false, true, 55},
        {KEYCODE_PAGE_DOWN, false, false, 54}, {KEYCODE_PAGE_DOWN, false, true, 51},
        {KEYCODE_PAGE_UP, true, false, 52},    // other modifiers do not matter
        {KEYCODE_LEFT, false, false, -1},      {KEYCODE_UP, true, false, -1},
        {KEYCODE_DOWN, false, false, -1},      {KEYCODE_HOME, false, false, -1},
    };
    for (const auto& s : steps) {
        engine.ClearCalls();
        KeyWith(s.key, s.ctrl, s.shift);
        const std::vector<EngineCall> writes = FloatWrites();
        if (s.distance < 0) {
            EXPECT_TRUE(writes.empty()) << s.key;
            EXPECT_EQ(screen->selectedBand, 1);
        } else {
            ASSERT_EQ(writes.size(), 1u) << s.key;
            EXPECT_EQ(writes[0].value, EqualizerScreen::QOfDistance(s.distance)) << s.key;
        }
    }
    // The edges hold and still write.
    for (int i = 0; i < 5; ++i) {
        KeyWith(KEYCODE_PAGE_UP, false, true);
    }
    engine.ClearCalls();
    KeyWith(KEYCODE_PAGE_UP, false, false);
    EXPECT_EQ(FloatWrites().at(0).value, EqualizerScreen::QOfDistance(60));
    EXPECT_FLOAT_EQ(EqualizerScreen::QOfDistance(60), 0.2f);
    for (int i = 0; i < 14; ++i) {
        KeyWith(KEYCODE_PAGE_DOWN, false, true);
    }
    engine.ClearCalls();
    KeyWith(KEYCODE_PAGE_DOWN, false, false);
    EXPECT_EQ(FloatWrites().at(0).value, EqualizerScreen::QOfDistance(20));

    // What each key answers.
    const struct {
        uint32_t key;
        uint32_t modifiers;
        bool consumed;
    } answers[] = {{KEYCODE_PAGE_UP, 0, true},          {KEYCODE_PAGE_DOWN, MODIFIER_SHIFT, true},
                   {KEYCODE_LEFT, 0, true},             {KEYCODE_RIGHT, MODIFIER_SHIFT, true},
                   {KEYCODE_UP, MODIFIER_CTRL, true},   {KEYCODE_DOWN, 0, true},
                   {KEYCODE_HOME, 0, false},            {KEYCODE_END, MODIFIER_CTRL, false},
                   {KEYCODE_SPACE, 0, false},           {KEYCODE_ENTER, 0, false}};
    for (const auto& a : answers) {
        EXPECT_EQ(screen->HandleKey(KEY_DOWN, a.modifiers, a.key), a.consumed) << a.key;
        EXPECT_FALSE(screen->HandleKey(KEY_UP, a.modifiers, a.key)) << a.key;
    }

    // Ctrl+Right runs 1, 2, 3, none, 0; Ctrl+Left back from none to 3.
    const int32_t right[] = {2, 3, -1, 0};
    for (int32_t band : right) {
        KeyWith(KEYCODE_RIGHT, true, false);
        EXPECT_EQ(screen->selectedBand, band);
    }
    const int32_t left[] = {-1, 3, 2};
    for (int32_t band : left) {
        KeyWith(KEYCODE_LEFT, true, false);
        EXPECT_EQ(screen->selectedBand, band);
    }
    // Without a selection PgUp and PgDn are swallowed.
    screen->SelectBand(-1);
    engine.ClearCalls();
    EXPECT_TRUE(screen->HandleKey(KEY_DOWN, 0, KEYCODE_PAGE_UP));
    EXPECT_TRUE(FloatWrites().empty());
    // A key the screen does not take goes on to the control: Space toggles Bypass.
    KeyWith(KEYCODE_SPACE, false, false);
    EXPECT_EQ(engine.Writes(), (std::vector<EngineCall>{{"SetSwitch", SWITCH_EQ_BYPASS, 1.0f, true}}));
}

TEST_F(EqualizerEditing, ResetWritesTheTwelveDefaultsInBandOrder) {
    SetBand(0, 100.0f, 5.0f, 2.0f);
    SetBand(1, 400.0f, -5.0f, 1.0f);
    SetBand(2, 3000.0f, 7.0f, 4.0f);
    SetBand(3, 9000.0f, 1.0f, 0.5f);
    engine.params.switches[SWITCH_EQ_BYPASS] = 1;
    RefreshFromEngine();
    EXPECT_EQ(screen->bypassBox->checked, 1);
    ClickAt(CentreXOf(screen->bandNodes[1]), CentreYOf(screen->bandNodes[1]));  // 400 Hz, -5 dB
    ASSERT_EQ(screen->selectedBand, 1);
    Frames(11);
    engine.ClearCalls();
    ClickAt(312, 12);
    const float defaults[12][2] = {{2, 20},  {6, -30}, {10, 12}, {3, 250},   {7, 0},     {11, 0.3f},
                                   {4, 1500}, {8, 0},  {12, 0.3f}, {5, 20000}, {9, -13.8f}, {13, 0.8f}};
    std::vector<EngineCall> expected;
    for (const auto& d : defaults) {
        expected.push_back({"SetFloat", int32_t(d[0]), d[1], true});
    }
    EXPECT_EQ(engine.Writes(), expected) << Describe(engine.Writes());
    EXPECT_EQ(screen->bypassBox->checked, 1);
    EXPECT_EQ(screen->frequencyReadout->GetText(), "250 Hz");
    EXPECT_EQ(screen->gainReadout->GetText(), "0.0 dB");
    EXPECT_EQ(screen->qReadout->GetText(), "Q: 0.3");
    // The nodes move at once, the decorations glide to the band's default place.
    EXPECT_EQ(CentreXOf(screen->bandNodes[1]), 128);
    EXPECT_EQ(CentreYOf(screen->bandNodes[1]), 104);
    EXPECT_NE(CentreXOf(screen->nodeHighlight), 128);
    Frames(10);
    EXPECT_EQ(CentreXOf(screen->nodeHighlight), 128);
    EXPECT_EQ(CentreYOf(screen->nodeHighlight), 104);
    EXPECT_EQ(CentreXOf(screen->rightHandle), 179);
}

TEST_F(EqualizerEditing, HelpBypassAndRefresh) {
    ClickAt(337, 12);
    ASSERT_EQ(TheEditorCallsFake().help.size(), 1u);
    EXPECT_EQ(TheEditorCallsFake().help[0].topic, HELP_CONTEXT_EQUALIZER);
    EXPECT_EQ(TheEditorCallsFake().help[0].path, "C:\\Mirel\\KvMirel.chm");
    EXPECT_EQ(TheEditorCallsFake().help[0].window, host->window);

    engine.ClearCalls();
    ClickAt(250, 6);
    ClickAt(250, 6);
    EXPECT_EQ(engine.Writes(), (std::vector<EngineCall>{{"SetSwitch", SWITCH_EQ_BYPASS, 1.0f, true},
                                                        {"SetSwitch", SWITCH_EQ_BYPASS, 0.0f, true}}));
    // Refresh takes the switch from the set and the bands from the engine's targets, and
    // writes nothing.
    ParamSet shown = engine.params;
    shown.switches[SWITCH_EQ_BYPASS] = 1;
    shown.values[PARAM_EQ_FREQ_0 + 2] = 5000.0f;  // not what the node follows
    engine.params.values[PARAM_EQ_FREQ_0 + 2] = 1000.0f;
    engine.ClearCalls();
    screen->Refresh(shown);
    EXPECT_TRUE(engine.Writes().empty());
    EXPECT_EQ(screen->bypassBox->checked, 1);
    EXPECT_EQ(CentreXOf(screen->bandNodes[2]), 197);
}

TEST_F(EqualizerEditing, FocusGoesToTheControlsAndLosingItEndsADrag) {
    FocusScreen();
    EXPECT_EQ(host->focused, screen->bypassBox);
    const std::list<Widget*> order = {screen->bypassBox, screen->resetButton, screen->helpButton};
    EXPECT_EQ(host->tabOrder, order);
    host->FocusNext();
    EXPECT_EQ(host->focused, screen->resetButton);
    screen->RememberFocus();
    host->SetFocus(nullptr);
    FocusScreen();
    EXPECT_EQ(host->focused, screen->resetButton);

    screen->SetFocused(true);
    Press(128, 104);
    ASSERT_EQ(host->capture, screen);
    screen->SetFocused(false);
    EXPECT_EQ(host->capture, nullptr);
    EXPECT_EQ(screen->dragBand, -1);
    engine.ClearCalls();
    MoveTo(150, 150);
    EXPECT_TRUE(FloatWrites().empty());
}

TEST_F(EqualizerEditing, ScreenOwnsItsBitmapsAndWorksWithoutThem) {
    EXPECT_EQ(TheEditorCallsFake().liveBitmaps, 8);
    // Deleted in the middle of a glide: the animator is left nothing of it to step.
    ClickAt(128, 104);
    Frames(2);
    ASSERT_TRUE(Animating(screen->nodeHighlight));
    host->root->DeleteChild(screen);
    EXPECT_EQ(TheEditorCallsFake().liveBitmaps, 0);
    EXPECT_TRUE(host->animator->records.empty());
    Frames(12);
    // Without any skin bitmap the nodes still have their size and can be dragged.
    TheEditorCallsFake().bitmaps.clear();
    MakeScreen();
    EXPECT_EQ(screen->bandNodes[1]->width, 9);
    Press(128, 104);
    MoveTo(140, 90);
    Release(140, 90);
    EXPECT_EQ(FloatWrites().size(), 2u);
    Frames(3);
}

}  // namespace
