// The presets panel, the welcome screen and the preset assignment panel natively: the
// recording engine, the real settings store in a scratch folder, the fake clock and
// the fake player playlist.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "editor/presets/preset_assign_panel.h"
#include "editor/presets/presets_panel.h"
#include "editor/screen_kit.h"
#include "editor/welcome/welcome_screen.h"
#include "engine/editor_messages.h"
#include "platform/player_window.h"
#include "resources/resource_ids.h"
#include "tests/support/fake_controls.h"
#include "tests/support/screen_fixture.h"
#include "ui/animator.h"

namespace {

// A folder of its own per test, removed with what the store wrote into it.
class Scratch {
public:
    // mkdtemp writes the unique suffix over the X's in place, so the pattern has to be a writable
    // array and not a string literal. The trailing slash lets a file name be appended to the path
    // directly, as the destructor does.
    Scratch() {
        char name[] = "/tmp/kvpresets-XXXXXX";
        path_ = mkdtemp(name);
        path_ += "/";
    }
    // rmdir removes only an empty folder, so the settings file has to go first. A test that never
    // saved has no such file; the failed unlink is ignored and the folder still goes.
    ~Scratch() {
        unlink((path_ + CONFIG_FILE_NAME).c_str());
        rmdir(path_.c_str());
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Builds a default set that differs in the input gain alone, so that one number tells a test which
// set the engine or the store now holds.
ParamSet Marked(float inputGain) {
    ParamSet p = DefaultParamSet();
    p.values[PARAM_INPUT_GAIN] = inputGain;
    return p;
}

// Holds a store that starts with the default preset alone and two fake toggles. List rows run one
// ahead of store indexes, because "<Current Settings>" takes row 0: "<Default>" is store index 0
// and row 1, and the first added preset is store index 1 and row 2.
class PresetsTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        ASSERT_EQ(store.Load(scratch.Path(), DefaultParamSet()), SETTINGS_OK);
        host->ShowRoot();
    }
    // Inserting at the current size appends. A panel that is already filled does not show the
    // addition until it is refilled.
    void AddPreset(const std::string& name, float inputGain) {
        store.InsertPreset(Preset{name, Marked(inputGain)}, store.Presets().size());
    }
    // Fills the list without showing the panel, which lets a test work on a hidden panel or show
    // the same one several times. The order of the toggles matters: the first is the one that
    // closing with Esc switches.
    PresetsPanel* MakePanel() {
        ToggleFace* faces[2] = {&presetsToggle, &powerToggle};
        auto* panel = new PresetsPanel(host.get(), &store, &engine, faces);
        host->AddWidget(panel);
        panel->SetRect(0, 0, 373, 294);
        panel->Fill();
        return panel;
    }
    // Opens the panel as the dialog does, and lets its animation finish.
    PresetsPanel* OpenPanel() {
        PresetsPanel* panel = MakePanel();
        ShowWidget(panel);
        // Frames(30) stands for 600 ms further down, so these 25 frames are 500 ms.
        Frames(25);
        return panel;
    }
    std::vector<std::string> Names(const ListBoxWidget* list) const {
        return std::vector<std::string>(list->items.begin(), list->items.end());
    }
    // The count runs from the start of the test, so callers take it before an action and compare
    // the difference.
    int Refreshes() const { return window.Count(WM_EDITOR_REFRESH); }

    Scratch scratch;
    SettingsStore store;
    FakeToggle presetsToggle, powerToggle;
};

TEST(NewPresetNames, OnlyOneToFourDigitsAfterTheNameCount) {
    // The number 0 means that a name does not count. Five digits are one too many, a trailing
    // letter spoils the number, and the prefix has to match exactly, in case and in its single
    // space. Leading zeros are allowed within the four digits, so "0012" gives 12.
    const struct {
        const char* name;
        int number;
    } cases[] = {{"New Preset 1", 1},   {"New Preset 7", 7},      {"New Preset 9999", 9999},
                 {"New Preset 12345", 0}, {"New Preset 3a", 0},   {"New Preset", 0},
                 {"New Preset ", 0},     {"New  Preset 2", 0},    {"<Default>", 0},
                 {"New Preset 0012", 12}, {"new Preset 4", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(NewPresetNumber(c.name), c.number) << c.name;
    }
}

TEST_F(PresetsTest, AddNamesThePresetAfterTheHighestNumberSelectsItAndOpensItsName) {
    // In the second case 12345 does not count, so the highest number is 7 and the new name gets 8.
    // In the third case no name counts, which is the same as having none, and numbering starts at
    // 1.
    const struct {
        std::vector<std::string> existing;
        const char* added;
    } cases[] = {
        {{}, "New Preset 1"},
        {{"New Preset 1", "New Preset 7", "New Preset 12345"}, "New Preset 8"},
        {{"New Preset 3a", "New Preset"}, "New Preset 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.added);
        ASSERT_EQ(store.Load(scratch.Path(), DefaultParamSet()), SETTINGS_OK);
        // Index 0, the default preset, is kept; the rest go from index 1 until it stands alone.
        // Each case therefore starts without the names of the one before.
        while (store.Presets().size() > 1) {
            store.DeletePreset(1);
        }
        for (const std::string& name : c.existing) {
            AddPreset(name, 1.0f);
        }
        PresetsPanel* panel = OpenPanel();
        // The gain changes after the panel has opened. The new preset must hold this live value
        // and not the settings noted at the opening.
        engine.params = Marked(-4.5f);
        panel->OnButtonPressed(PRESETS_ADD);
        EXPECT_EQ(store.Presets().back().name, c.added);
        EXPECT_EQ(store.Presets().back().values.values[PARAM_INPUT_GAIN], -4.5f);
        EXPECT_EQ(panel->list->items.back(), c.added);
        // End() is the position past the last row, so the new row is the one before it.
        EXPECT_EQ(panel->list->selected, std::prev(panel->list->End()));
        EXPECT_EQ(panel->list->renaming, 1);
        EXPECT_EQ(host->focused, panel->list->renameBox);
        host->root->DeleteChild(panel);
        host->SetFocus(nullptr);
        // The host is shared by the three cases while the panel is not, so the tab order is
        // emptied before the next panel is added.
        host->tabOrder.clear();
    }
}

TEST_F(PresetsTest, ChoosingAnEntryAppliesItKeepsTheBypassAndRefreshesWithoutNotifying) {
    AddPreset("Loud", 6.0f);
    engine.params = Marked(2.0f);
    // The bypass is switched on in the engine only. It can survive the choice of a preset only if
    // the panel carries it over.
    engine.params.switches[SWITCH_GLOBAL_BYPASS] = 1;
    PresetsPanel* panel = OpenPanel();
    // Clears what the opening recorded, so that the comparison below sees the calls of this one
    // selection.
    engine.ClearCalls();
    const int before = Refreshes();
    panel->list->Select(panel->list->ItemAt(1), true);  // "<Default>"
    // The order is what counts: the bypass has to be read before SetParams replaces the whole set,
    // and written back after it. The 1.0f in the last record is the value read by the first call.
    const std::vector<EngineCall> expected = {
        {"GetSwitch", 0, 0.0f, false}, {"SetParams", 0, 0.0f, false}, {"SetSwitch", 0, 1.0f, false}};
    EXPECT_EQ(engine.calls, expected) << Describe(engine.calls);
    EXPECT_EQ(engine.params.values[PARAM_INPUT_GAIN], 0.0f);
    EXPECT_EQ(engine.params.switches[SWITCH_GLOBAL_BYPASS], 1);
    EXPECT_EQ(Refreshes() - before, 1);
    EXPECT_EQ(window.messages.back().sent, true);
    // A stored preset, then "<Current Settings>": the values from when the panel opened.
    panel->list->Select(panel->list->ItemAt(2), true);
    EXPECT_EQ(engine.params.values[PARAM_INPUT_GAIN], 6.0f);
    panel->list->Select(panel->list->ItemAt(0), true);
    EXPECT_EQ(engine.params.values[PARAM_INPUT_GAIN], 2.0f);
    EXPECT_EQ(engine.params.switches[SWITCH_GLOBAL_BYPASS], 1);
}

TEST_F(PresetsTest, CurrentSettingsAreTakenAnewAtEveryOpening) {
    // One panel serves both rounds. If the settings were noted at construction and not at each
    // showing, the second round would bring back the wrong gain.
    PresetsPanel* panel = MakePanel();
    for (float gain : {-7.0f, 3.5f}) {
        engine.params = Marked(gain);
        ShowWidget(panel);
        Frames(25);
        // Moves the engine to 0 first, so that the gain seen after choosing row 0 must come from
        // the panel's own copy.
        panel->list->Select(panel->list->ItemAt(1), true);
        EXPECT_EQ(engine.params.values[PARAM_INPUT_GAIN], 0.0f);
        panel->list->Select(panel->list->ItemAt(0), true);
        EXPECT_EQ(engine.params.values[PARAM_INPUT_GAIN], gain);
        panel->Hide();
        // Lets the closing animation finish before the next round shows the panel again.
        Frames(20);
    }
}

TEST_F(PresetsTest, RemoveSelectsTheNextElseThePreviousAndTheFixedEntriesStay) {
    AddPreset("A", 1.0f);
    AddPreset("B", 2.0f);
    AddPreset("C", 3.0f);
    PresetsPanel* panel = OpenPanel();
    ListBoxWidget* list = panel->list;
    // The rows are 0 "<Current Settings>", 1 "<Default>", 2 "A", 3 "B" and 4 "C". Once "B" is gone
    // "C" moves up to row 3, and it is both selected and applied, hence the gain of 3.
    list->Select(list->ItemAt(3), true);  // "B"
    panel->OnButtonPressed(PRESETS_REMOVE);
    EXPECT_EQ(Names(list), (std::vector<std::string>{CURRENT_SETTINGS_NAME, "<Default>", "A", "C"}));
    EXPECT_EQ(*list->selected, "C");
    EXPECT_EQ(engine.params.values[PARAM_INPUT_GAIN], 3.0f);
    // The last entry: the one before it is selected and applied.
    panel->OnButtonPressed(PRESETS_REMOVE);
    EXPECT_EQ(*list->selected, "A");
    EXPECT_EQ(engine.params.values[PARAM_INPUT_GAIN], 1.0f);
    ASSERT_EQ(store.Presets().size(), 2u);
    EXPECT_EQ(store.Presets().back().name, "A");
    // Remove and Update on the two fixed entries change nothing.
    for (uint32_t fixed : {0u, 1u}) {
        list->Select(list->ItemAt(fixed), false);
        engine.ClearCalls();
        panel->OnButtonPressed(PRESETS_REMOVE);
        panel->OnButtonPressed(PRESETS_UPDATE);
        // The list has its own way to delete an entry, beside the Remove button. Calling its
        // callback directly shows that the fixed entries are protected on that path too.
        list->deleteCallback(list->deleteContext, list->id);
        EXPECT_EQ(list->items.size(), 3u);
        EXPECT_EQ(store.Presets().size(), 2u);
        // Only writes count here; reading from the engine is allowed.
        EXPECT_TRUE(engine.Writes().empty()) << Describe(engine.calls);
    }
}

TEST_F(PresetsTest, UpdateStoresTheOpeningSettingsWithTodaysGains) {
    AddPreset("Mine", 1.0f);
    engine.params = Marked(-2.0f);
    // The equalizer gain marks the settings at the opening. It must end up in the stored preset
    // although the engine has moved on by then.
    engine.params.values[PARAM_EQ_GAIN_0] = 5.0f;
    PresetsPanel* panel = OpenPanel();
    // Applying "Mine" puts its own equalizer gains into the engine. The 5.0 expected below can
    // then only come from the copy made at the opening, while both gains set next are read from
    // the engine at the moment of the update.
    panel->list->Select(panel->list->ItemAt(2), true);
    engine.params.values[PARAM_INPUT_GAIN] = 7.5f;
    engine.params.values[PARAM_OUTPUT_GAIN] = -1.5f;
    panel->OnButtonPressed(PRESETS_UPDATE);
    const Preset& stored = store.Presets().back();
    EXPECT_EQ(stored.name, "Mine");
    EXPECT_EQ(stored.values.values[PARAM_EQ_GAIN_0], 5.0f);
    EXPECT_EQ(stored.values.values[PARAM_INPUT_GAIN], 7.5f);
    EXPECT_EQ(stored.values.values[PARAM_OUTPUT_GAIN], -1.5f);
}

TEST_F(PresetsTest, SelectByNameFollowsAReferenceAndFallsBackToTheEarlierSettings) {
    AddPreset("Rock", 4.0f);
    // A reference holds the address of the stored preset, not its name. This test inserts another
    // preset later and uses the reference again, so it relies on insertion leaving that address
    // valid.
    store.InsertReference(PresetReference{"song.mp3", &store.Presets().back()}, 0);
    engine.params = Marked(-3.0f);
    PresetsPanel* panel = MakePanel();  // hidden: the selection still follows
    panel->SelectByName("song.mp3");
    EXPECT_EQ(*panel->list->selected, "Rock");
    EXPECT_EQ(engine.params.values[PARAM_INPUT_GAIN], 4.0f);
    // The flag says that the settings from before the first assigned preset, here a gain of -3,
    // are being kept for the way back.
    EXPECT_EQ(panel->savedBeforeAssigned, 1);
    // A name without a reference brings back the settings from before the first one.
    panel->SelectByName("other.mp3");
    // End() as the selection means that no row is selected.
    EXPECT_EQ(panel->list->selected, panel->list->End());
    EXPECT_EQ(engine.params.values[PARAM_INPUT_GAIN], -3.0f);
    EXPECT_EQ(panel->savedBeforeAssigned, 0);
    engine.ClearCalls();
    // With nothing kept any more, a second unknown name must not write to the engine, or it would
    // overwrite changes made since the settings were restored. The name is still remembered.
    panel->SelectByName("other.mp3");
    EXPECT_TRUE(engine.Writes().empty());
    EXPECT_EQ(panel->lastRequestedName, "other.mp3");
    // Two names in a row: the way back is still to the settings before the first.
    AddPreset("Jazz", 8.0f);
    store.InsertReference(PresetReference{"tune.ogg", &store.Presets().back()}, 1);
    // "Jazz" was added after the list was filled, so the list needs its row before a reference can
    // select it.
    panel->RefillKeepSelection();
    panel->SelectByName("song.mp3");
    // The flag is already set by "song.mp3", so this call must not save again. Otherwise the way
    // back would lead to the gain of 4 from "Rock" and not to -3.
    panel->SelectByName("tune.ogg");
    EXPECT_EQ(*panel->list->selected, "Jazz");
    EXPECT_EQ(engine.params.values[PARAM_INPUT_GAIN], 8.0f);
    panel->SelectByName("nothing");
    EXPECT_EQ(engine.params.values[PARAM_INPUT_GAIN], -3.0f);
}

TEST_F(PresetsTest, EscAndCloseRaiseTheToggleAndTheClosingPanelTakesNoClicks) {
    PresetsPanel* panel = OpenPanel();
    EXPECT_EQ(host->focused, panel->list);
    // Esc (27) does not hide the panel by itself. It sets the first toggle to 0 with notification,
    // and the test then plays the toggle's owner by calling Hide.
    Key(27);
    ASSERT_EQ(presetsToggle.changes.size(), 1u);
    EXPECT_EQ(presetsToggle.changes[0].state, 0u);
    EXPECT_TRUE(presetsToggle.changes[0].notify);
    panel->Hide();
    // No frame has passed since Hide, so the panel is still closing. It must already refuse the
    // mouse, or a click could reach a control that is on its way out.
    EXPECT_FALSE(panel->OnMouse(window.Handle(), MOUSE_DOWN, MODIFIER_LEFT_BUTTON, 100, 100));
    Frames(20);
    EXPECT_EQ(panel->visible, 0);
    EXPECT_EQ(panel->animating, 0);
    // Opened again, the frames grow back to their full size.
    ShowWidget(panel);
    Frames(25);
    EXPECT_EQ(panel->frames[0]->width, 288);
    EXPECT_EQ(panel->frames[1]->height, 251);
    EXPECT_TRUE(panel->OnMouse(window.Handle(), MOUSE_DOWN, MODIFIER_LEFT_BUTTON, 5, 5));
}

// The store is never loaded here: these tests need only its settings in memory. The screen reports
// Continue through a plain function pointer with a context, which is why the lambda captures
// nothing and the counter travels as a pointer.
class WelcomeTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The picture is registered before the screen is built and shown, so that it can be found
        // under its resource number.
        TheEditorCallsFake().bitmaps.emplace(IDB_WELCOME, NativeBitmap(212, 205, 0x00FF40));
        host->ShowRoot();
        screen = new WelcomeScreen(host.get(), &store, [](void* c) { ++*static_cast<int*>(c); }, &continued);
        host->AddWidget(screen);
        screen->SetRect(13, 13, 373, 294);
    }
    SettingsStore store;
    WelcomeScreen* screen = nullptr;
    int continued = 0;
};

TEST_F(WelcomeTest, TheBoxShowsAndWritesTheStoredChoiceAtOnce) {
    // Going through both values on the same screen shows that the box is set at each showing and
    // not once at construction.
    for (uint8_t stored : {uint8_t(1), uint8_t(0)}) {
        store.settings.showWelcome = stored;
        ShowWidget(screen);
        EXPECT_EQ(screen->showAgainBox->checked, stored);
        HideWidget(screen);
    }
    store.settings.showWelcome = 1;
    ShowWidget(screen);
    Frames(200);
    // The screen passes the focus on to its box, so the space key reaches the box without a click.
    host->SetFocus(screen);
    EXPECT_EQ(host->focused, screen->showAgainBox);
    Key(' ');
    // The store changes with the key press itself, without waiting for the screen to be closed.
    EXPECT_EQ(store.settings.showWelcome, 0);
    Key(' ');
    EXPECT_EQ(store.settings.showWelcome, 1);
}

TEST_F(WelcomeTest, LinesTypeOneAfterAnotherWhileBulletsAndButtonsWaitForTheirLines) {
    ShowWidget(screen);
    Animator* animator = host->animator;
    std::vector<Widget*> lineTargets;
    // The animations form a chain through their targets: a record starts once the target named in
    // waitFor is done. Since the current target is pushed first, size 1 means the first line,
    // which waits for nothing. For the third line the size is 3, and index 1 is the second line's
    // target.
    for (AnimationRecord* r : animator->records) {
        for (LabelWidget* line : screen->lines) {
            if (r->widget == line) {
                lineTargets.push_back(r->target);
                EXPECT_EQ(r->waitFor, lineTargets.size() == 1 ? nullptr : lineTargets[lineTargets.size() - 2]);
                EXPECT_EQ(r->steps, lineTargets.size() == 1 ? 12u : 20u);
            }
        }
    }
    ASSERT_EQ(lineTargets.size(), 9u);
    const size_t bulletLines[3] = {0, 3, 5}, buttonLines[3] = {2, 4, 6};
    for (AnimationRecord* r : animator->records) {
        for (int i = 0; i < 3; ++i) {
            if (r->widget == screen->bullets[i]) {
                EXPECT_EQ(r->waitFor, lineTargets[bulletLines[i]]);
                EXPECT_EQ(r->steps, 10u);
            }
            if (r->widget == screen->buttons[i]) {
                EXPECT_EQ(r->waitFor, lineTargets[buttonLines[i]]);
                EXPECT_EQ(r->steps, 30u);
            }
        }
    }
    // Nine lines, three bullets and three buttons make 15, so nothing else may be animated.
    EXPECT_EQ(animator->records.size(), 15u);
    // All of it done: every line holds its text and each bullet sits at its line.
    Frames(200);
    EXPECT_EQ(screen->lines[8]->GetText(), "window:");
    EXPECT_EQ(screen->lines[0]->GetText(), "Welcome to the Korvane Mirel Demo!");
    EXPECT_EQ(screen->bullets[1]->x, 20);
    EXPECT_EQ(screen->bullets[1]->y, 124);
    EXPECT_EQ(screen->bullets[2]->width, 5);
    EXPECT_EQ(screen->buttons[2]->transparency, 0u);
}

TEST_F(WelcomeTest, ContinueHidesTheScreenThenCallsBackOnceAndTheButtonsOpenTheirTopics) {
    ShowWidget(screen);
    screen->OnButtonPressed(WELCOME_QUICKSTART);
    screen->OnButtonPressed(WELCOME_HELP);
    ASSERT_EQ(TheEditorCallsFake().help.size(), 2u);
    EXPECT_EQ(TheEditorCallsFake().help[0].topic, 4u);
    EXPECT_EQ(TheEditorCallsFake().help[1].topic, 1u);
    bool hiddenAtCall = false;
    // A lambda passed as a plain function pointer cannot capture, and its context already carries
    // the result. A static variable is how it reaches the screen.
    static WelcomeScreen* seen;
    seen = screen;
    // Looks at the screen from inside the callback, because only there can the order be seen: the
    // screen has to be hidden before the call, not just after the button press returns.
    screen->continueCallback = [](void* c) { *static_cast<bool*>(c) = seen->visible == 0; };
    screen->continueContext = &hiddenAtCall;
    screen->OnButtonPressed(WELCOME_CONTINUE);
    EXPECT_TRUE(hiddenAtCall);
    EXPECT_EQ(screen->visible, 0);
    // The bullets have visible flags of their own, so a hidden screen does not prove that they are
    // hidden too.
    for (BoxWidget* bullet : screen->bullets) {
        EXPECT_EQ(bullet->visible, 0);
    }
}

class AssignTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The fake player is shared between tests, so entries and switches left by an earlier one
        // have to go first.
        ThePlayerFake().Reset();
        ThePlayerFake().window = reinterpret_cast<HWND>(uintptr_t(0x7700));
        ASSERT_EQ(store.Load(scratch.Path(), DefaultParamSet()), SETTINGS_OK);
        // This panel lists the presets without a row for the current settings, so rows equal store
        // indexes: 0 "<Default>", 1 "Rock", 2 "Jazz".
        store.InsertPreset(Preset{"Rock", Marked(1.0f)}, 1);
        store.InsertPreset(Preset{"Jazz", Marked(2.0f)}, 2);
        host->ShowRoot();
        panel = new PresetAssignPanel(host.get(), &store, 40);
        host->AddWidget(panel);
        panel->SetRect(0, 0, 373, 294);
    }
    // Changes only what the player will answer. The panel takes it over at its next poll or at a
    // direct RefreshPlaylist.
    void SetPlaylist(std::vector<PlayerFake::Entry> entries) { ThePlayerFake().entries = std::move(entries); }
    void Open() {
        ShowWidget(panel);
        Frames(25);
    }
    void SelectPreset(uint32_t index) { panel->presetList->Select(panel->presetList->ItemAt(index), true); }
    // The references as (name, preset name) pairs.
    std::vector<std::pair<std::string, std::string>> References() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const PresetReference& r : store.References()) {
            // A reference without a target shows up as "?" in a failed comparison instead of
            // crashing the test.
            out.push_back({r.name, r.target != nullptr ? r.target->name : "?"});
        }
        return out;
    }
    std::vector<std::string> Titles() const {
        return std::vector<std::string>(panel->playlistList->items.begin(), panel->playlistList->items.end());
    }
    // Runs parallel to Titles(): the same index means the same playlist entry in both.
    std::vector<std::string> Files() const {
        return std::vector<std::string>(panel->playlistFiles.begin(), panel->playlistFiles.end());
    }
    ListItem Row(uint32_t i) { return panel->playlistList->ItemAt(i); }

    Scratch scratch;
    SettingsStore store;
    PresetAssignPanel* panel = nullptr;
};

TEST_F(AssignTest, TicksAllNoneAndCancelFollowAReferenceModel) {
    SetPlaylist({{"C:\\Music\\a.mp3", "A"}, {"/music/b.ogg", "B"}, {"c.wav", "C"}});
    // The target must be the preset inside the store, not a copy, hence the address taken through
    // the iterator.
    store.InsertReference(PresetReference{"b.ogg", &*std::next(store.Presets().begin(), 2)}, 0);  // Jazz
    // Noted before the panel opens, as the state that Cancel has to bring back.
    const auto opening = References();
    Open();
    SelectPreset(1);  // Rock
    // Refreshing directly saves waiting for the panel's own poll.
    panel->RefreshPlaylist();
    EXPECT_EQ(Files(), (std::vector<std::string>{"a.mp3", "b.ogg", "c.wav"}));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "B", "C"}));
    bool grey = false;
    // "b.ogg" belongs to "Jazz" while "Rock" is selected. Such an entry counts as unticked but is
    // drawn grey, which tells it from one that has no preset at all.
    EXPECT_FALSE(panel->EntryCheckState(1, &grey));
    EXPECT_TRUE(grey);

    using Refs = std::vector<std::pair<std::string, std::string>>;
    panel->OnEntryChecked(Row(1), true);  // moves b.ogg from Jazz to Rock
    // There is still one reference: a file belongs to one preset at a time, so ticking it moves
    // the reference and adds no second one.
    EXPECT_EQ(References(), (Refs{{"b.ogg", "Rock"}}));
    EXPECT_TRUE(panel->EntryCheckState(1, &grey));
    EXPECT_FALSE(grey);
    panel->OnEntryChecked(Row(1), false);
    EXPECT_EQ(References(), Refs{});
    panel->OnButtonPressed(ASSIGN_ALL);
    EXPECT_EQ(References(), (Refs{{"a.mp3", "Rock"}, {"b.ogg", "Rock"}, {"c.wav", "Rock"}}));
    SelectPreset(2);  // Jazz: None leaves Rock's alone
    panel->OnButtonPressed(ASSIGN_NONE);
    EXPECT_EQ(References().size(), 3u);
    SelectPreset(1);
    panel->OnButtonPressed(ASSIGN_NONE);
    EXPECT_EQ(References(), Refs{});
    panel->OnButtonPressed(ASSIGN_ALL);
    // Cancel undoes everything since the opening, not just the last step. The three references to
    // "Rock" go, and "b.ogg" is back with "Jazz".
    panel->OnButtonPressed(ASSIGN_CANCEL);
    EXPECT_EQ(References(), opening);
}

TEST_F(AssignTest, APresetDeletedBetweenOpeningsLeavesNoReferenceAndTheStoreStillSaves) {
    SetPlaylist({{"a.mp3", "A"}});
    Open();
    SelectPreset(2);  // Jazz
    panel->RefreshPlaylist();
    // Closing with OK keeps the panel object and the choice it held, so the second opening meets a
    // preset that no longer exists.
    panel->OnButtonPressed(ASSIGN_OK);
    Frames(10);
    ASSERT_EQ(panel->visible, 0);
    store.DeletePreset(2);  // Jazz goes, elsewhere in the editor
    Open();
    // The selection is a pointer into the store. It has to be dropped at the opening, because
    // following it after the deletion would read a destroyed preset.
    EXPECT_EQ(panel->selectedPreset, nullptr);
    EXPECT_TRUE(panel->playlistFiles.empty());
    // Without a selected preset both ways of assigning have to do nothing. A reference made here
    // would have no valid target and would reach the save below.
    panel->OnButtonPressed(ASSIGN_ALL);
    panel->OnEntryChecked(panel->playlistList->ItemAt(0), true);
    EXPECT_TRUE(store.References().empty());
    EXPECT_EQ(store.Save(), SETTINGS_OK);
}

TEST_F(AssignTest, ThePlaylistMirrorConvergesThroughInsertsDeletesReordersAndRetitles) {
    Open();
    SelectPreset(1);
    // The lists follow one another without a reset, so each step tests the change from the one
    // before. In the retitle step the path of "a.mp3" gains a folder, yet its file name stays the
    // same.
    const std::vector<std::vector<PlayerFake::Entry>> playlists = {
        {{"a.mp3", "A"}, {"b.mp3", "B"}, {"c.mp3", "C"}},
        {{"a.mp3", "A"}, {"x.mp3", "X"}, {"b.mp3", "B"}, {"c.mp3", "C"}},  // an insert
        {{"a.mp3", "A"}, {"b.mp3", "B"}},                                  // deletes
        {{"b.mp3", "B"}, {"a.mp3", "A"}},                                  // a reorder
        {{"b.mp3", "B, live"}, {"d:/e/a.mp3", "A"}},                       // a retitle, a folder
        {},
    };
    for (const auto& list : playlists) {
        SetPlaylist(list);
        Frames(30);  // 600 ms: the panel polls at most every 500 ms
        std::vector<std::string> files, titles;
        for (const auto& e : list) {
            files.push_back(FileNameOf(e.path));
            titles.push_back(e.title);
        }
        EXPECT_EQ(Files(), files);
        EXPECT_EQ(Titles(), titles);
    }
}

TEST_F(AssignTest, AWindowOfAnotherProcessOrANullAnswerIsNotRead) {
    SetPlaylist({{"a.mp3", "A"}, {"b.mp3", "B"}});
    // The player answers with pointers, which mean nothing in the address space of another
    // process. The panel must therefore send no request at all, not merely discard the answers.
    ThePlayerFake().ours = false;
    Open();
    SelectPreset(1);
    panel->RefreshPlaylist();
    EXPECT_TRUE(Titles().empty());
    EXPECT_EQ(ThePlayerFake().requests, 0);
    // Ours again: found anew and read; a null answer stops a refresh where it is.
    ThePlayerFake().ours = true;
    // Entries from index 1 on answer null. The refresh keeps "A", which it has already read, and
    // stops before "B"; -1 below switches this off.
    ThePlayerFake().nullFrom = 1;
    panel->RefreshPlaylist();
    EXPECT_EQ(Titles(), std::vector<std::string>{"A"});
    ThePlayerFake().nullFrom = -1;
    panel->RefreshPlaylist();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"A", "B"}));
    // No preset selected: the right list stays empty.
    panel->presetList->Select(panel->presetList->End(), true);
    panel->RefreshPlaylist();
    EXPECT_TRUE(Titles().empty());
}

// Slash, backslash and the colon after a drive letter all count as separators. Without one the
// whole text is the name, and a path that ends in one gives an empty name.
TEST(PlaylistFiles, TheFileNameIsWhatFollowsTheLastSeparator) {
    EXPECT_EQ(FileNameOf("C:\\Music\\x.mp3"), "x.mp3");
    EXPECT_EQ(FileNameOf("http://host/a/b.ogg"), "b.ogg");
    EXPECT_EQ(FileNameOf("d:song.wav"), "song.wav");
    EXPECT_EQ(FileNameOf("plain.mp3"), "plain.mp3");
    EXPECT_EQ(FileNameOf("ends/"), "");
}

}  // namespace
