// The tube amplifier screen: its tabs and title, choosing a page by tab or by number,
// the Tab list and focus, the refresh and idle calls it passes on, and the activity
// watch for the pages without a live display.
#include <gtest/gtest.h>

#include "tests/tube_amp/tube_amp_fixture.h"

namespace {

class TubeAmp : public TubeAmpFixture {
protected:
    std::vector<uint32_t> TabLevels() const {
        return {screen->tabs[0]->transparency, screen->tabs[1]->transparency, screen->tabs[2]->transparency};
    }
    std::list<Widget*> ExpectedTabList(int page) {
        std::list<Widget*> list(screen->tabs, screen->tabs + 3);
        if (page == 0) {
            Bass()->AppendFocusables(list);
        } else if (page == 1) {
            Limiter()->AppendFocusables(list);
        } else {
            Saturation()->AppendFocusables(list);
        }
        return list;
    }
    std::vector<int> Visible() {
        return {Bass()->visible, Limiter()->visible, Saturation()->visible};
    }
};

TEST_F(TubeAmp, StartsOnTheBassPage) {
    EXPECT_EQ(screen->GetPage(), 0);
    EXPECT_EQ(Visible(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(TabLevels(), (std::vector<uint32_t>{0, 100, 100}));
    EXPECT_EQ(screen->title->GetText(), "Tube Amplifier :: Bass Compression");
    EXPECT_EQ(screen->title->x, 10);
    EXPECT_EQ(screen->title->y, 2);
    const char* captions[] = {"Bass Compression", "Tube Limiter", "Tube Saturation"};
    const int32_t xs[] = {10, 119, 228};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(screen->tabs[i]->id, 800u + i);
        EXPECT_EQ(screen->tabs[i]->caption->GetText(), captions[i]);
        EXPECT_EQ(screen->tabs[i]->x, xs[i]);
        EXPECT_EQ(screen->tabs[i]->y, 243);
    }
    // Each page creates its own font for the slider values and deletes it with itself.
    EXPECT_EQ(TheEditorCallsFake().liveFonts, 3);
    host->root->DeleteChild(screen);
    EXPECT_EQ(TheEditorCallsFake().liveFonts, 0);
}

TEST_F(TubeAmp, TabsChooseThePageTitleAndTransparencies) {
    struct Case {
        int tab;
        int page;
        std::vector<uint32_t> levels;
        const char* title;
    };
    const Case cases[] = {
        {1, 1, {100, 0, 100}, "Tube Amplifier :: Tube Limiter"},
        {2, 2, {100, 100, 0}, "Tube Amplifier :: Tube Saturation"},
        {2, 2, {100, 100, 0}, "Tube Amplifier :: Tube Saturation"},  // the tab of the shown page
        {0, 0, {0, 100, 100}, "Tube Amplifier :: Bass Compression"},
        {1, 1, {100, 0, 100}, "Tube Amplifier :: Tube Limiter"},
    };
    for (const Case& c : cases) {
        Press(screen->tabs[c.tab]);
        std::vector<int> visible = {0, 0, 0};
        visible[c.page] = 1;
        EXPECT_EQ(Visible(), visible) << "tab " << c.tab;
        EXPECT_EQ(screen->GetPage(), c.page);
        EXPECT_EQ(TabLevels(), c.levels);
        EXPECT_EQ(screen->title->GetText(), c.title);
        EXPECT_EQ(host->focused, screen->tabs[c.tab]);
        EXPECT_EQ(screen->savedFocus, screen->tabs[c.tab]);
        EXPECT_EQ(host->tabOrder, ExpectedTabList(c.page));
    }
    EXPECT_TRUE(engine.Writes().empty()) << Describe(engine.Writes());
}

TEST_F(TubeAmp, SetPageActsAsItsTabAndIgnoresOtherNumbers) {
    screen->SetPage(2);
    EXPECT_EQ(screen->GetPage(), 2);
    EXPECT_EQ(TabLevels(), (std::vector<uint32_t>{100, 100, 0}));
    EXPECT_EQ(host->tabOrder, ExpectedTabList(2));
    // Nothing was focused, so the first tab gets the focus.
    EXPECT_EQ(host->focused, screen->tabs[0]);
    EXPECT_EQ(screen->savedFocus, nullptr);
    const std::list<Widget*> tabList = host->tabOrder;
    Widget* mix = Saturation()->sliders[2];
    host->SetFocus(mix);
    for (int page : {3, -1, 100}) {
        screen->SetPage(page);
        EXPECT_EQ(screen->GetPage(), 2);
        EXPECT_EQ(Visible(), (std::vector<int>{0, 0, 1}));
        EXPECT_EQ(TabLevels(), (std::vector<uint32_t>{100, 100, 0}));
        EXPECT_EQ(screen->title->GetText(), "Tube Amplifier :: Tube Saturation");
        EXPECT_EQ(host->tabOrder, tabList);
        EXPECT_EQ(host->focused, mix);
        EXPECT_EQ(screen->savedFocus, nullptr);  // not even the focus is remembered
    }
    // With no page shown GetPage answers 0.
    HideWidget(Saturation());
    EXPECT_EQ(screen->GetPage(), 0);
}

TEST_F(TubeAmp, FocusReturnsToTheRememberedWidget) {
    Press(screen->tabs[1]);
    Widget* margin = Limiter()->sliders[1];
    host->SetFocus(margin);
    screen->RememberFocus();
    EXPECT_EQ(screen->savedFocus, margin);
    host->SetFocus(nullptr);
    host->tabOrder.clear();
    host->SetFocus(screen);
    EXPECT_EQ(host->focused, margin);
    EXPECT_EQ(host->tabOrder, ExpectedTabList(1));
    // Tab walks the list from there.
    host->HandleMessage(window.Handle(), WM_CHAR, 9, 0);
    EXPECT_EQ(host->focused, Limiter()->sliders[2]);
}

TEST_F(TubeAmp, RefreshFillsEveryPageAndWritesNothing) {
    ParamSet p = DefaultParamSet();
    p.values[PARAM_BASS_RATIO] = 9.0f;
    p.values[PARAM_LIMITER_MARGIN] = -1.0f;
    p.values[PARAM_SATURATION_AMOUNT] = 12.0f;
    p.switches[SWITCH_LIMITER_BYPASS] = 1;
    screen->Refresh(p);
    EXPECT_TRUE(engine.calls.empty()) << Describe(engine.calls);
    EXPECT_FLOAT_EQ(Bass()->sliders[4]->value, 9.0f);
    EXPECT_FLOAT_EQ(Limiter()->sliders[1]->value, -1.0f);
    EXPECT_FLOAT_EQ(Saturation()->sliders[0]->value, 12.0f);
    EXPECT_EQ(Limiter()->bypass->checked, 1);
    EXPECT_EQ(Bass()->bypass->checked, 0);
}

TEST_F(TubeAmp, DisplaysIdleFadesTheLimiterAndEmptiesTheBassLevel) {
    Limiter()->SetTransparency(55);
    Bass()->levelIndicator = 280;
    screen->OnDisplaysIdle();
    EXPECT_EQ(Limiter()->fade.fadeLevel, 200u);
    EXPECT_EQ(Bass()->levelIndicator, 200);
    EXPECT_CALLS(engine.Writes());
    EXPECT_EQ(CallCount("TakeBandPeaks"), 1u);
}

TEST_F(TubeAmp, ActivityWatchPostsOncePerQuietSpell) {
    // The tick count is far above 1000 and no block was ever seen: a notice at once.
    Frame();
    EXPECT_EQ(Idles(), 1);
    Frames(100);
    EXPECT_EQ(Idles(), 1);
    EXPECT_EQ(CallCount("TakeProcessedFlag"), 101u);  // once a drawn frame

    // A block re-arms it; the notice comes only when more than 1000 ms have passed.
    engine.processed = true;
    Frame();
    Frames(49);  // 980 ms after the block
    EXPECT_EQ(Idles(), 1);
    Frame();  // exactly 1000 ms: not yet
    EXPECT_EQ(Idles(), 1);
    Frame();  // 1020 ms
    EXPECT_EQ(Idles(), 2);
    Frames(100);
    EXPECT_EQ(Idles(), 2);

    // The same on the saturation page.
    screen->SetPage(2);
    engine.processed = true;
    Frames(52);
    EXPECT_EQ(Idles(), 3);
    // All idle messages are posts to the host window with no parameters.
    for (const RecordedMessage& m : window.messages) {
        EXPECT_FALSE(m.sent);
        EXPECT_EQ(m.wParam, 0u);
        EXPECT_EQ(m.lParam, 0);
    }
}

TEST_F(TubeAmp, ActivityWatchStaysOutOfTheLimiterPage) {
    Frame();  // the first notice, disarmed
    ASSERT_EQ(Idles(), 1);
    screen->SetPage(1);
    engine.ClearCalls();
    // Audio, then a quiet spell: the screen posts nothing, the limiter's fade does.
    engine.processed = true;
    Frames(60);
    EXPECT_EQ(Idles(), 1);
    // One poll a frame, the limiter's own.
    EXPECT_EQ(CallCount("TakeProcessedFlag"), 60u);
    Frames(80);
    EXPECT_EQ(Idles(), 2);
    EXPECT_EQ(CallCount("ResetLimiterHistogram"), 1u);

    // The limiter page took every block: back on the bass page the watch is still
    // disarmed, so quiet alone posts nothing...
    screen->SetPage(0);
    Frames(60);
    EXPECT_EQ(Idles(), 2);
    // ...until a block and more than a quiet second.
    engine.processed = true;
    Frames(52);
    EXPECT_EQ(Idles(), 3);
}

TEST_F(TubeAmp, ActivityWatchCountsAcrossTheTickCountsWrap) {
    Frame();
    ASSERT_EQ(Idles(), 1);
    TheSurfaceFake().tick = 0xFFFFFF00u;
    host->lastFrameTick = TheSurfaceFake().tick - 20;
    engine.processed = true;
    host->Tick();
    // 0x100 ms before the wrap; 1000 ms later lies past it.
    Frames(50);  // 1000 ms, across the wrap
    EXPECT_LT(TheSurfaceFake().tick, 0x1000u);
    EXPECT_EQ(Idles(), 1);
    Frame();
    EXPECT_EQ(Idles(), 2);
}

}  // namespace
