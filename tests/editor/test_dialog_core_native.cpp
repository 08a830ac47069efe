// The dialog's controller without windows: tabs, toggles, spinners, restoring and
// saving the state, the shortcuts and the credits screen's coming and going, on a
// native widget host with fake controls and a recording engine.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/credits/credits_game.h"
#include "editor/dialog_core.h"
#include "editor/editor_dialog.h"
#include "settings/registry_settings.h"
#include "editor/equalizer/equalizer_screen.h"
#include "editor/overlays/status_overlay.h"
#include "editor/presets/presets_panel.h"
#include "editor/room/room_screen.h"
#include "editor/screen_kit.h"
#include "editor/tube_amp/tube_amp_screen.h"
#include "editor/welcome/welcome_screen.h"
#include "ui/effect_widget.h"
#include "ui/image_widget.h"
#include "tests/support/fake_controls.h"
#include "tests/support/screen_fixture.h"
#include "ui/animator.h"

namespace {

// Stands in for the dialog window: the hooks through which DialogCore would enable controls, start
// a timer or press a key just append to vectors here, so a test can check both the order and the
// number of the calls.
class TestCore : public DialogCore {
public:
    explicit TestCore(EngineInterface* engine) : DialogCore(engine) {}

    struct Press {
        ShortcutTarget target;
        bool down;
        uint32_t key;
    };
    std::vector<Press> presses;
    std::vector<bool> controlEnables;
    std::vector<bool> gainEnables;
    std::vector<uint32_t> timers;
    // ControlEnabled gives this answer for every shortcut target, whichever one the core asks
    // about.
    bool spinnersEnabled = true;

protected:
    void SetControlsEnabled(bool enable) override { controlEnables.push_back(enable); }
    void SetGainControlsEnabled(bool enable) override { gainEnables.push_back(enable); }
    // Records the requested time without starting a timer, so nothing fires by itself during a
    // test.
    void SetCodeTimer(uint32_t ms) override { timers.push_back(ms); }
    void PressControlKey(ShortcutTarget target, bool down, uint32_t key) override {
        presses.push_back({target, down, key});
    }
    bool ControlEnabled(ShortcutTarget) override { return spinnersEnabled; }
};

// Runs a real DialogCore with its own widget host on the fixture's window. The tab, toggle and
// display faces are fakes owned by the fixture, and the core gets plain pointers to them.
class DialogCoreTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The fakes are members and would keep their state if SetUp ran twice within one test, as
        // RestoreBringsUpTheSavedScreen makes it do, so they are reset by hand.
        for (FakeToggle& t : tabs) {
            t = FakeToggle();
        }
        toggles[0] = toggles[1] = FakeToggle();
        displays[0] = displays[1] = FakeDisplay();
        core = std::make_unique<TestCore>(&engine);
        core->host = new WidgetHost("C:\\Mirel\\KvMirel.chm");
        ASSERT_EQ(core->host->Create(window.Handle(), 373, 294), 0);
        core->host->defaultFont = &font;
        // The faces are attached before CreateScreens runs, because the presets panel made there
        // ends up holding the same two toggle pointers.
        for (int i = 0; i < 3; ++i) {
            core->tabFaces[i] = &tabs[i];
        }
        core->toggleFaces[0] = &toggles[0];
        core->toggleFaces[1] = &toggles[1];
        core->displayFaces[0] = &displays[0];
        core->displayFaces[1] = &displays[1];
        core->CreateScreens();
        core->host->ShowRoot();
    }
    void TearDown() override {
        // The host is reached through the core, so it is released while the core still exists. The
        // base fixture, which supplies the window and the font, is torn down last.
        core->host->Release();
        core.reset();
        ScreenFixture::TearDown();
    }
    // In tab order: 0 is the equalizer, 1 the room and 2 the tube amp. {0, 1, 0} therefore means
    // that the room tab is lit, and three zeros mean that no tab is selected.
    std::vector<uint32_t> TabStates() const { return {tabs[0].state, tabs[1].state, tabs[2].state}; }
    Widget* Focused() const { return core->host->focused; }
    // The screen that holds the keyboard focus: the focused widget or the screen among
    // its parents (a screen passes the focus on to one of its controls).
    Widget* FocusedScreen() const {
        // creditsGame is null while the credits are closed. That is harmless in the search below,
        // which compares the entries with widgets that are not null.
        Widget* screens[] = {core->equalizerScreen, core->roomScreen, core->tubeAmpScreen, core->welcomeScreen,
                             core->presetsPanel, core->creditsGame};
        for (Widget* w = Focused(); w != nullptr; w = w->parent) {
            for (Widget* screen : screens) {
                if (w == screen) {
                    return screen;
                }
            }
        }
        // Focus outside the listed screens comes back as the focused widget itself, so a null
        // result means that nothing has the focus.
        return Focused();
    }

    // Reset in TearDown while the fakes below are still alive. Members are destroyed in reverse
    // order, so without that reset the core would outlive the faces it points to.
    std::unique_ptr<TestCore> core;
    FakeToggle tabs[3];
    FakeToggle toggles[2];
    FakeDisplay displays[2];
};

}  // namespace

TEST_F(DialogCoreTest, ScreensAreMadeInTheirOrderAndPlaces) {
    const std::list<Widget*>& children = core->host->root->children;
    std::vector<Widget*> screens(children.begin(), children.end());
    // The front of the list is the topmost: the presets panel lies over everything.
    std::vector<Widget*> expected = {core->presetsPanel,     core->welcomeScreen, core->tubeAmpScreen,
                                     core->equalizerScreen, core->roomScreen,    core->statusOverlay};
    // Guards the begin() + 6 below from running past the end. The host may hold further children
    // behind these six.
    ASSERT_GE(screens.size(), expected.size());
    EXPECT_EQ(std::vector<Widget*>(screens.begin(), screens.begin() + 6), expected);
    // Right after creation the status overlay is the one visible screen of the six; the others
    // wait for a tab, the restored state or a toggle.
    struct Place {
        Widget* w;
        int32_t x, y, width, height;
        bool visible;
    } places[] = {{core->statusOverlay, 0, 0, 373, 294, true},      {core->roomScreen, 13, 11, 373, 294, false},
                  {core->equalizerScreen, 13, 11, 349, 271, false}, {core->tubeAmpScreen, 13, 11, 349, 271, false},
                  {core->welcomeScreen, 13, 13, 373, 294, false},   {core->presetsPanel, 0, 0, 373, 294, false}};
    for (const Place& p : places) {
        EXPECT_EQ(p.w->x, p.x);
        EXPECT_EQ(p.w->y, p.y);
        EXPECT_EQ(p.w->width, p.width);
        EXPECT_EQ(p.w->height, p.height);
        EXPECT_EQ(p.w->visible != 0, p.visible);
    }
    EXPECT_EQ(core->presetsPanel->toggles[0], &toggles[0]);
    EXPECT_EQ(core->presetsPanel->toggles[1], &toggles[1]);
}

TEST_F(DialogCoreTest, TabReactionShowsOneScreenAndRemembersTheFocusOfTheOneItHides) {
    // The welcome screen is shown first so that the check after SelectTab proves it was hidden,
    // and not merely that it had never been visible.
    ShowWidget(core->welcomeScreen);
    core->SelectTab(0);
    EXPECT_FALSE(core->welcomeScreen->visible);
    EXPECT_TRUE(core->equalizerScreen->visible);
    EXPECT_EQ(TabStates(), (std::vector<uint32_t>{1, 0, 0}));
    EXPECT_EQ(FocusedScreen(), core->equalizerScreen);

    // The equalizer passes the focus on to one of its controls, so savedFocus has to match that
    // control and not the screen. It is noted here because the next SelectTab moves the focus
    // away.
    Widget* const focusedOnEqualizer = Focused();
    core->SelectTab(1);
    EXPECT_EQ(core->equalizerScreen->savedFocus, focusedOnEqualizer) << "remembered before it was hidden";
    EXPECT_EQ(core->roomScreen->savedFocus, nullptr) << "a hidden screen remembers nothing";
    EXPECT_FALSE(core->equalizerScreen->visible);
    EXPECT_TRUE(core->roomScreen->visible);
    EXPECT_FALSE(core->tubeAmpScreen->visible);
    EXPECT_EQ(TabStates(), (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_EQ(FocusedScreen(), core->roomScreen);
    // The core lights the tabs itself here and nobody clicked one, so each recorded change must
    // carry notify false.
    for (const FakeToggle& t : tabs) {
        for (const FakeToggle::Change& c : t.changes) {
            EXPECT_FALSE(c.notify);
        }
    }

    // With the presets panel up, the focus stays where it is and nothing is remembered.
    core->OnPresetsToggle(1);
    EXPECT_TRUE(core->presetsPanel->visible);
    core->host->SetFocus(core->presetsPanel);
    core->SelectTab(2);
    // The room screen was visible and is hidden by this switch, yet it stores nothing, since the
    // focus was on the panel and not on one of the room's controls.
    EXPECT_EQ(core->roomScreen->savedFocus, nullptr);
    EXPECT_TRUE(core->tubeAmpScreen->visible);
    EXPECT_FALSE(core->roomScreen->visible);
    EXPECT_EQ(FocusedScreen(), core->presetsPanel);
    EXPECT_EQ(TabStates(), (std::vector<uint32_t>{0, 0, 1}));

    // Closing the overlay focuses the first visible screen, then hides the panel (it
    // fades and shrinks over some frames first).
    core->OnPresetsToggle(0);
    // The focus has already moved before the first animation step. The panel's visible flag drops
    // later, within the 30 steps driven by hand below.
    EXPECT_EQ(FocusedScreen(), core->tubeAmpScreen);
    for (int i = 0; i < 30; ++i) {
        core->host->animator->Step();
    }
    EXPECT_FALSE(core->presetsPanel->visible);
}

TEST_F(DialogCoreTest, PowerSpinnersAndDisplays) {
    core->OnPowerToggle(0);
    core->OnPowerToggle(1);
    core->ResetInputGain();
    // 9.95 lies just under the upper limit of 10. The first step lands on 10.0 and the second
    // stays there, but both still write to the engine and refresh the display.
    engine.params.values[1] = 9.95f;
    core->StepGain(1, KNOB_STEP_UP, 1000);
    core->StepGain(1, KNOB_STEP_UP, 1000);
    // The power button is the inverse of switch 0: toggle state 0 writes 1.0 and state 1 writes
    // 0.0. The gain reset differs from the two steps in its last field, which is true.
    const std::vector<EngineCall> expected = {
        {"SetSwitch", 0, 1.0f, false},
        {"SetSwitch", 0, 0.0f, false},
        {"SetFloat", 0, 0.0f, true},
        {"SetFloat", 1, 10.0f, false},
        {"SetFloat", 1, 10.0f, false},
    };
    EXPECT_EQ(engine.Writes(), expected) << Describe(engine.Writes());
    EXPECT_EQ(displays[0].text, "00");
    EXPECT_EQ(displays[1].texts, (std::vector<std::string>{"100", "100"}));

    ParamSet p = DefaultParamSet();
    // Displays show tenths without a decimal point in the text: 2.0 becomes "20", 0 becomes "00",
    // and -3.45 becomes "-34" rather than "-35".
    p.values[0] = -3.45f;
    p.values[1] = 2.0f;
    // The same inversion in the other direction: switch 0 at 1 leaves the power toggle at 0, and
    // clearing the switch raises the toggle to 1.
    p.switches[0] = 1;
    core->ShowGainValues(p);
    EXPECT_EQ(displays[0].text, "-34");
    EXPECT_EQ(displays[1].text, "20");
    EXPECT_EQ(toggles[1].state, 0u);
    p.switches[0] = 0;
    core->ShowGainValues(p);
    EXPECT_EQ(toggles[1].state, 1u);
    EXPECT_FALSE(toggles[1].changes.back().notify);
}

TEST_F(DialogCoreTest, RestoreBringsUpTheSavedScreen) {
    // The first case shows that the welcome flag wins over a saved screen, the third that an open
    // presets panel takes the focus from the screen under it, and the last that a screen number
    // with no tab (5) shows nothing and focuses nothing.
    struct Case {
        uint8_t welcome;
        int32_t screen, page;
        uint8_t presets;
        int shown;  // 0 eq, 1 room, 2 tube, 3 welcome, -1 none
        int focus;  // same, 4 presets
    } cases[] = {{1, 2, 1, 0, 3, 3}, {0, 0, 0, 0, 0, 0}, {0, 1, 0, 1, 1, 4}, {0, 2, 2, 0, 2, 2}, {0, 5, 0, 0, -1, -1}};
    for (const Case& c : cases) {
        // Each case needs an untouched core. TearDown comes first because gtest has already run
        // SetUp once, and this order leaves one set-up fixture for gtest's own final TearDown.
        TearDown();
        SetUp();
        // Drops whatever was logged while the screens were created, so that the SetParams count
        // below covers RestoreScreens alone.
        engine.ClearCalls();
        core->store.settings = DefaultSettingsBlock();
        core->store.settings.showWelcome = c.welcome;
        core->store.settings.screen = c.screen;
        core->store.settings.page = c.page;
        core->store.settings.presetsShown = c.presets;
        core->store.settings.params.values[0] = 4.5f;
        core->RestoreScreens();
        Widget* screens[] = {core->equalizerScreen, core->roomScreen, core->tubeAmpScreen, core->welcomeScreen,
                             core->presetsPanel};
        // Stops before the fifth entry: the presets panel can be visible together with a screen,
        // so it is checked on its own below.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(screens[i]->visible != 0, i == c.shown) << c.screen << " screen " << i;
        }
        EXPECT_EQ(FocusedScreen(), c.focus < 0 ? nullptr : screens[c.focus]) << c.screen;
        EXPECT_EQ(core->presetsPanel->visible != 0, c.presets != 0);
        EXPECT_EQ(toggles[0].state, c.presets != 0 ? 1u : 0u);
        if (c.shown == 2) {
            EXPECT_EQ(core->tubeAmpScreen->GetPage(), c.page);
        }
        if (c.welcome) {
            EXPECT_EQ(TabStates(), (std::vector<uint32_t>{0, 0, 0}));
        }
        // The saved parameters must reach the engine in a single notifying SetParams call, not
        // value by value.
        const std::vector<EngineCall> sets = engine.CallsOf("SetParams");
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_TRUE(sets[0].notify);
        EXPECT_FLOAT_EQ(engine.params.values[0], 4.5f);
    }
}

TEST_F(DialogCoreTest, NothingIsSavedBeforeTheStateWasRestored) {
    SettingsBlock loaded = DefaultSettingsBlock();
    loaded.windowLeft = 123;
    loaded.screen = 1;
    loaded.highScore = 55;
    loaded.params.values[3] = 77.0f;
    core->store.settings = loaded;
    // Differs from the loaded 77.0, so a save that copied the engine's values too early would show
    // up in the comparison.
    engine.params.values[3] = -1.0f;
    core->SelectTab(2);
    core->SaveState(false, 400, 300);
    EXPECT_EQ(std::memcmp(&core->store.settings, &loaded, sizeof loaded), 0) << "byte for byte as loaded";

    core->RestoreScreens();
    // RestoreScreens has just pushed the stored 77.0 into the engine, so the value is changed
    // again to tell the engine's state from the stored one.
    engine.params.values[3] = -1.0f;
    core->SelectTab(2);
    core->tubeAmpScreen->SetPage(1);
    core->SaveState(false, 400, 300);
    EXPECT_EQ(core->store.settings.windowLeft, 400);
    EXPECT_EQ(core->store.settings.windowTop, 300);
    EXPECT_EQ(core->store.settings.screen, 2);
    EXPECT_EQ(core->store.settings.page, 1);
    // SaveState leaves the high score as loaded, although it rewrites the position, screen, page
    // and parameters around it.
    EXPECT_EQ(core->store.settings.highScore, 55u);
    EXPECT_FLOAT_EQ(core->store.settings.params.values[3], -1.0f) << "the engine's targets";
}

TEST_F(DialogCoreTest, ShortcutsDriveTabsTogglesAndEnabledSpinners) {
    EXPECT_TRUE(DialogCore::OnShortcutKey(core.get(), KEY_DOWN, MODIFIER_CTRL, '3'));
    EXPECT_TRUE(core->tubeAmpScreen->visible);
    // 0xBB is the plus key. With Shift added, one shortcut turns into ten KEYCODE_UP events for
    // the input spinner. The false result does not mean that the key was ignored.
    EXPECT_FALSE(DialogCore::OnShortcutKey(core.get(), KEY_DOWN, MODIFIER_CTRL | MODIFIER_SHIFT, 0xBB));
    ASSERT_EQ(core->presses.size(), 10u);
    for (const TestCore::Press& p : core->presses) {
        EXPECT_EQ(p.target, SHORTCUT_INPUT_SPINNER);
        EXPECT_EQ(p.key, KEYCODE_UP);
    }
    core->presses.clear();
    // Press and release are forwarded one for one, so the target control sees the key go down and
    // come up again.
    DialogCore::OnShortcutKey(core.get(), KEY_DOWN, MODIFIER_CTRL, 'P');
    DialogCore::OnShortcutKey(core.get(), KEY_UP, MODIFIER_CTRL, 'P');
    ASSERT_EQ(core->presses.size(), 2u);
    EXPECT_TRUE(core->presses[0].down);
    EXPECT_FALSE(core->presses[1].down);
    core->presses.clear();
    core->spinnersEnabled = false;
    DialogCore::OnShortcutKey(core.get(), KEY_DOWN, MODIFIER_CTRL, 0xDD);
    EXPECT_TRUE(core->presses.empty()) << "a disabled spinner takes no shortcut";
}

TEST_F(DialogCoreTest, CreditsScreenTakesOverAndGivesBack) {
    core->SelectTab(1);
    // ShowWidget just shows the panel, so the toggle is set by hand to make the two agree, as they
    // do when the panel is open. The test below with the toggle at 0 gets no panel back.
    toggles[0].state = 1;
    ShowWidget(core->presetsPanel);
    core->OpenCredits();
    ASSERT_NE(core->creditsGame, nullptr);
    CreditsGame* credits = core->creditsGame;
    EXPECT_EQ(core->controlEnables, (std::vector<bool>{false}));
    for (Widget* w : {static_cast<Widget*>(core->equalizerScreen), static_cast<Widget*>(core->roomScreen),
                      static_cast<Widget*>(core->tubeAmpScreen), static_cast<Widget*>(core->welcomeScreen),
                      static_cast<Widget*>(core->presetsPanel)}) {
        EXPECT_FALSE(w->visible);
    }
    EXPECT_TRUE(credits->visible);
    EXPECT_EQ(credits->x, 13);
    EXPECT_EQ(credits->y, 11);
    EXPECT_EQ(credits->width, 349);
    EXPECT_EQ(FocusedScreen(), credits);
    // The credits screen borrows the dialog's two gain displays; these are the same objects and
    // not copies.
    EXPECT_EQ(credits->upperDisplay, &displays[0]);
    EXPECT_EQ(credits->lowerDisplay, &displays[1]);
    // A second solve while it is up only focuses it.
    core->OpenCredits();
    EXPECT_EQ(core->creditsGame, credits);
    EXPECT_FALSE(DialogCore::OnShortcutKey(core.get(), KEY_DOWN, MODIFIER_CTRL, '1'));
    EXPECT_FALSE(core->equalizerScreen->visible) << "shortcuts are off under the credits";

    // Quitting: Esc in the credits screen calls back, then the screen deletes itself.
    core->host->HandleMessage(window.Handle(), WM_KEYDOWN, 27, 0);
    // The local credits pointer is dead from here on, so the remaining checks go through the core.
    EXPECT_EQ(core->creditsGame, nullptr);
    // Exactly one false and one true: the second OpenCredits above did not disable the controls
    // again.
    EXPECT_EQ(core->controlEnables, (std::vector<bool>{false, true}));
    EXPECT_TRUE(core->roomScreen->visible);
    EXPECT_TRUE(core->presetsPanel->visible);
    // Both the room screen and the panel are back, and the panel lies on top, so it gets the
    // focus.
    EXPECT_EQ(FocusedScreen(), core->presetsPanel);
}

TEST_F(DialogCoreTest, CreditsClosedWithoutATabShowsTheWelcomeScreen) {
    core->OpenCredits();
    // Calls the closing callback directly instead of sending Esc, so this covers the core's own
    // reaction. No tab is lit, which leaves the welcome screen as the one to show.
    DialogCore::OnCreditsClosed(core.get());
    EXPECT_TRUE(core->welcomeScreen->visible);
    EXPECT_EQ(FocusedScreen(), core->welcomeScreen);
    EXPECT_FALSE(core->presetsPanel->visible);
}

TEST_F(DialogCoreTest, WelcomeContinueSelectsTheEqualizerAndOpensThePresets) {
    ShowWidget(core->welcomeScreen);
    DialogCore::OnWelcomeContinue(core.get());
    EXPECT_FALSE(core->welcomeScreen->visible);
    EXPECT_TRUE(core->equalizerScreen->visible);
    EXPECT_TRUE(core->presetsPanel->visible);
    EXPECT_EQ(toggles[0].state, 1u);
    // The toggle is set with notify off, so the core has to open the panel itself and cannot rely
    // on the toggle reporting a click.
    EXPECT_FALSE(toggles[0].changes.back().notify);
}

TEST_F(DialogCoreTest, RefreshReadsTheEngineAndWritesNothing) {
    engine.params.values[0] = 1.5f;
    engine.params.values[1] = -0.5f;
    core->Refresh();
    // Refresh runs from the engine to the displays only; a write here would turn a mere redraw
    // into a parameter change.
    EXPECT_TRUE(engine.Writes().empty()) << Describe(engine.Writes());
    EXPECT_EQ(displays[0].text, "15");
    // -0.5 is five tenths, padded to two digits after the sign.
    EXPECT_EQ(displays[1].text, "-05");
}

TEST_F(DialogCoreTest, MetersTakeThePeaksOncePerTick) {
    engine.peaks = {1.0f, 0.0005f, 1.5f, 0.2f};
    int32_t frames[4];
    core->UpdateMeters(frames);
    EXPECT_EQ(frames[0], 19);
    EXPECT_EQ(frames[1], 0);
    EXPECT_EQ(frames[2], 21);
    EXPECT_EQ(frames[3], 10);
    // One take serves all four meters. Taking zeroes the engine's peaks, so a separate take per
    // meter would leave nothing for the later ones.
    EXPECT_EQ(engine.CallsOf("TakePeaks").size(), 1u);
    core->UpdateMeters(frames);
    // With no new peak the meter falls by one frame per tick, from 19 to 18, instead of dropping
    // straight to 0.
    EXPECT_EQ(frames[0], 18) << "the engine's peaks were zeroed by the take";
}

TEST(EditorRegistry, StartsMinimizedUnlessTheValueSaysZero) {
    // Removes values left by an earlier run, which would otherwise decide the missing-value check.
    RegistryKey::Delete(HKEY_CURRENT_USER, PRODUCT_REGISTRY_KEY);
    EXPECT_TRUE(ReadStartMinimizedSetting()) << "a missing value starts the editor in the tray";
    ASSERT_TRUE(WriteRegDword(HKEY_CURRENT_USER, PRODUCT_REGISTRY_KEY, MINIMIZED_VALUE, 0));
    EXPECT_FALSE(ReadStartMinimizedSetting());
    ASSERT_TRUE(WriteRegDword(HKEY_CURRENT_USER, PRODUCT_REGISTRY_KEY, MINIMIZED_VALUE, 1));
    EXPECT_TRUE(ReadStartMinimizedSetting());
    // Replaces the DWORD under the same name with a string, so the type alone decides here,
    // although the text reads "0".
    ASSERT_TRUE(WriteRegString(HKEY_CURRENT_USER, PRODUCT_REGISTRY_KEY, MINIMIZED_VALUE, "0"));
    EXPECT_TRUE(ReadStartMinimizedSetting()) << "a value of another type counts as missing";
    RegistryKey::Delete(HKEY_CURRENT_USER, PRODUCT_REGISTRY_KEY);
}

TEST_F(DialogCoreTest, DecorationsNeedEveryCornerAndFollowTheWindow) {
    EditorCallsFake& calls = TheEditorCallsFake();
    // Bitmap ids in corner order, clockwise from the top left; entry i of both arrays belongs to
    // the same corner.
    const uint32_t colours[4] = {185, 199, 190, 188}, alphas[4] = {193, 197, 189, 196};
    for (int i = 0; i < 4; ++i) {
        calls.bitmaps.emplace(colours[i], NativeBitmap(23, 23, 0x808080));
        if (i != 2) {
            calls.bitmaps.emplace(alphas[i], NativeBitmap(23, 23, 0));
        }
    }
    EXPECT_FALSE(core->CreateDecorations()) << "a corner without its alpha bitmap";
    // Clears what the failed attempt left behind before the second one. The bitmap count at the
    // end of the test would reveal anything it had kept.
    core->DeleteDecorations();
    calls.bitmaps.emplace(alphas[2], NativeBitmap(23, 23, 0));
    ASSERT_TRUE(core->CreateDecorations());
    // The far corners sit flush with the 373 x 294 canvas: 373 - 23 = 350 and 294 - 23 = 271.
    const int32_t places[4][2] = {{0, 0}, {350, 0}, {350, 271}, {0, 271}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(core->corners[i]->x, places[i][0]);
        EXPECT_EQ(core->corners[i]->y, places[i][1]);
        EXPECT_EQ(core->corners[i]->width, 23);
        EXPECT_EQ(core->corners[i]->style, IMAGE_ALPHA);
    }
    EXPECT_EQ(core->backdrop->effectFlags, EFFECT_BAND);
    EXPECT_EQ(core->backdrop->transparency, 100u);

    // An arbitrary marker that the layout would not produce by itself, so an unchanged value
    // proves that the update was skipped. The screen width is the divisor in the formula below,
    // hence the skip at 0.
    core->backdrop->paramC = 4242;
    core->LayoutCanvas(true, 100, 100, 0, 768);
    EXPECT_EQ(core->backdrop->paramC, 4242) << "a screen width of 0 is skipped";
    EXPECT_EQ(core->host->blitRect[0], 26);
    EXPECT_EQ(core->host->blitRect[3], 320);
    core->LayoutCanvas(true, 100, 100, 1024, 768);
    // Integer arithmetic: 768 * 126 / 1024 is 94.5 and is cut to 94, so the sum is 130 + 162 =
    // 292.
    EXPECT_EQ(core->backdrop->paramC, (256 - 126) + (256 - 768 * 126 / 1024));
    core->DeleteDecorations();
    EXPECT_EQ(calls.liveBitmaps, 0);
}
