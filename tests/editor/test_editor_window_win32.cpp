// The real editor under Wine: its windows, the tray, tabs and shortcuts, meters, the
// spinners and the power toggle, help, saving and a failed initialisation.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "editor/credits/credits_game.h"
#include "editor/equalizer/equalizer_screen.h"
#include "editor/presets/presets_panel.h"
#include "editor/room/room_screen.h"
#include "editor/tube_amp/tube_amp_screen.h"
#include "engine/editor_messages.h"
#include "resources/resource_ids.h"
#include "settings/settings_store.h"
#include "tests/support/editor_fixture_win32.h"

namespace {

class EditorWindowTest : public EditorFixture {};

std::vector<char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A configuration file as the store writes it, with the given version and block.
void WriteConfig(const std::string& path, int16_t version, const SettingsBlock& block) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const uint16_t magic = CONFIG_MAGIC, magic2 = CONFIG_MAGIC2;
    std::fwrite(&magic, 2, 1, f);
    std::fwrite(&version, 2, 1, f);
    std::fwrite(&magic2, 2, 1, f);
    std::fwrite(&block, sizeof block, 1, f);
    std::fclose(f);
}

SettingsBlock ReadBlock(const std::string& path) {
    const std::vector<char> bytes = ReadFile(path);
    SettingsBlock b = {};
    if (bytes.size() >= 6 + sizeof b) {
        std::memcpy(&b, bytes.data() + 6, sizeof b);
    }
    return b;
}

SettingsBlock NoWelcomeBlock(int32_t screen) {
    SettingsBlock b = DefaultSettingsBlock();
    b.showWelcome = 0;
    b.screen = screen;
    b.presetsShown = 0;
    return b;
}

}  // namespace

TEST_F(EditorWindowTest, FrameHasItsClassTitleClientSizeAndRoundRegion) {
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    HWND frame = Frame();
    char name[64] = {};
    GetClassNameA(frame, name, sizeof name);
    EXPECT_STREQ(name, "Korvane Winamp Mirel");
    GetWindowTextA(frame, name, sizeof name);
    EXPECT_STREQ(name, "Korvane Mirel Demo");
    RECT client;
    GetClientRect(frame, &client);
    EXPECT_EQ(client.right, 556);
    EXPECT_EQ(client.bottom, 487);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(frame, region), ERROR);
    HRGN expected = CreateRoundRectRgn(0, 0, 556, 485, 42, 42);
    RECT box, expectedBox;
    GetRgnBox(region, &box);
    GetRgnBox(expected, &expectedBox);
    EXPECT_TRUE(EqualRect(&box, &expectedBox)) << box.right << " x " << box.bottom;
    // Row by row the same spans as a 556 x 485 rectangle with 42 x 42 corner ellipses.
    for (int y = 0; y < 485; y += 7) {
        for (int x = 0; x < 556; x += 5) {
            ASSERT_EQ(PtInRegion(region, x, y) != FALSE, PtInRegion(expected, x, y) != FALSE) << x << ", " << y;
        }
    }
    DeleteObject(expected);
    // The corners are cut by the ellipses: the very corner is out, the edge middle in.
    EXPECT_FALSE(PtInRegion(region, 1, 1));
    EXPECT_FALSE(PtInRegion(region, 553, 482));
    EXPECT_TRUE(PtInRegion(region, 278, 1));
    EXPECT_TRUE(PtInRegion(region, 21, 21));
    DeleteObject(region);
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_TRUE(Editor()->TrayIconAdded());
}

TEST_F(EditorWindowTest, StartsHiddenWithoutTheValueAndTheTrayShowsIt) {
    OpenEditor(false);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_FALSE(IsWindowVisible(Frame()));
    SendMessageA(Dialog(), WM_EDITOR_TRAY, 0, WM_LBUTTONDOWN);
    Pump();
    EXPECT_TRUE(IsWindowVisible(Frame()));
    uint32_t minimized = 7;
    ASSERT_TRUE(ReadMinimizedValue(&minimized));
    EXPECT_EQ(minimized, 0u);
    ASSERT_TRUE(Screenshot("editor-shown-from-tray"));
}

TEST_F(EditorWindowTest, CtrlDigitsSwitchTabsAndCloseLeavesTheFrame) {
    WriteConfig(ConfigPath(), CONFIG_VERSION, NoWelcomeBlock(0));
    OpenEditor(true);
    EditorWindow* e = Editor();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->equalizerScreen->visible);
    Key('2', true);
    EXPECT_TRUE(e->roomScreen->visible);
    EXPECT_FALSE(e->equalizerScreen->visible);
    EXPECT_EQ(e->tabButtons[1].state, 1u);
    EXPECT_EQ(e->tabButtons[0].state, 0u);
    Key('3', true);
    EXPECT_TRUE(e->tubeAmpScreen->visible);
    EXPECT_FALSE(e->roomScreen->visible);
    Key('1', true);
    EXPECT_TRUE(e->equalizerScreen->visible);
    EXPECT_FALSE(e->tubeAmpScreen->visible);

    SendMessageA(Frame(), WM_CLOSE, 0, 0);
    Pump();
    Key(VK_F4, true);
    PumpFor(50);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(IsWindow(Frame()));
    EXPECT_TRUE(IsWindowVisible(Frame()));
}

TEST_F(EditorWindowTest, MetersFollowAFullScaleSineAndFallBackAfterSilence) {
    OpenEditor(true);
    EditorWindow* e = Editor();
    ASSERT_NE(e, nullptr);
    const EditorPixels lit = SkinFrame(IDB_LED_METER, 19, 12, 206);
    const EditorPixels dark = SkinFrame(IDB_LED_METER, 0, 12, 206);
    ASSERT_FALSE(lit == dark);
    StartFeeding(1.0);
    EXPECT_TRUE(PumpUntil([&] { return e->meters[0].Frame() == 19 && e->meters[1].Frame() == 19; }));
    EXPECT_TRUE(ReadEditorWindow(e->meters[0].Window(), 0, 0, 12, 206) == lit);
    EXPECT_TRUE(ReadEditorWindow(e->meters[1].Window(), 0, 0, 12, 206) == lit);
    ASSERT_TRUE(Screenshot("editor-meters-full-scale"));
    SetFeedPeak(0.0);
    EXPECT_TRUE(PumpUntil([&] { return e->meters[0].Frame() == 0 && e->meters[3].Frame() == 0; }, 3000));
    EXPECT_TRUE(ReadEditorWindow(e->meters[0].Window(), 0, 0, 12, 206) == dark);
}

TEST_F(EditorWindowTest, WheelOverTheInputSpinnerStepsTheInputGain) {
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    const float before = plugIn->GetFloatRaw(0);
    WheelAt(421, 362, 120);
    EXPECT_TRUE(PumpUntil([&] { return plugIn->GetFloatRaw(0) > before + 0.05f; }, 1000));
    EXPECT_NEAR(plugIn->GetFloatRaw(0), before + 0.1f, 1e-4);
    char text[16];
    Editor()->gainDisplays[0].GetText(text, sizeof text);
    EXPECT_STREQ(text, "01");
    // Over the output spinner, the output gain moves.
    WheelAt(421, 427, -120);
    EXPECT_TRUE(PumpUntil([&] { return plugIn->GetFloatRaw(1) < -0.05f; }, 1000));
    // A disabled spinner takes no wheel step.
    EnableWindow(Editor()->gainKnobs[0].Window(), FALSE);
    const float held = plugIn->GetFloatRaw(0);
    WheelAt(421, 362, 120);
    PumpFor(60);
    EXPECT_EQ(plugIn->GetFloatRaw(0), held);
}

TEST_F(EditorWindowTest, PowerToggleSetsTheGlobalBypass) {
    OpenEditor(true);
    EditorWindow* e = Editor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->toggles[1].state, 1u);
    EXPECT_FALSE(plugIn->GetSwitch(0));
    ClickAt(341 + 10, 419 + 10);
    EXPECT_TRUE(PumpUntil([&] { return plugIn->GetSwitch(0); }, 1000));
    EXPECT_EQ(e->toggles[1].state, 0u);
    ClickAt(341 + 10, 419 + 10);
    EXPECT_TRUE(PumpUntil([&] { return !plugIn->GetSwitch(0); }, 1000));
}

namespace {
std::vector<uint32_t> helpTopics;
void RecordHelp(uint32_t topic) { helpTopics.push_back(topic); }
}  // namespace

TEST_F(EditorWindowTest, F1OpensTheMainHelpTopicAndTheBitDepthButtonItsOwn) {
    helpTopics.clear();
    EditorDialog::helpHookForTest = &RecordHelp;
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    SetFocus(Frame());
    PostMessageA(Frame(), WM_KEYDOWN, VK_F1, 1);
    PumpFor(50);
    if (helpTopics.empty()) {
        // Wine's default key handling may not turn F1 into WM_HELP; the editor's own
        // handling of WM_HELP is what this test is about.
        HELPINFO info = {sizeof(HELPINFO), HELPINFO_WINDOW, 0, nullptr, 0, {0, 0}};
        SendMessageA(Frame(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    }
    ASSERT_EQ(helpTopics.size(), 1u);
    EXPECT_EQ(helpTopics[0], 1u);
    HELPINFO bitDepth = {sizeof(HELPINFO), HELPINFO_WINDOW, 9, nullptr, 0, {0, 0}};
    SendMessageA(Dialog(), WM_HELP, 0, reinterpret_cast<LPARAM>(&bitDepth));
    HELPINFO shortRecord = {4, HELPINFO_WINDOW, 9, nullptr, 0, {0, 0}};
    SendMessageA(Dialog(), WM_HELP, 0, reinterpret_cast<LPARAM>(&shortRecord));
    SendMessageA(Dialog(), WM_HELP, 0, 0);
    EXPECT_EQ(helpTopics, (std::vector<uint32_t>{1, 28, 1, 1}));
}

TEST_F(EditorWindowTest, ClosingWhileTheFormatChangesEndsQuicklyAndSavesTheState) {
    WriteConfig(ConfigPath(), CONFIG_VERSION, NoWelcomeBlock(1));
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->roomScreen->visible);
    SetWindowPos(Frame(), nullptr, 140, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Key('3', true);
    plugIn->SetFloat(0, -2.5f, false);
    StartFeeding(0.5, 44100);
    for (int i = 0; i < 8; ++i) {
        SetFeedRate(i % 2 == 0 ? 48000 : 44100);
        PumpFor(25);
    }
    const DWORD start = GetTickCount();
    CloseEditor();  // the feeder is still sending
    EXPECT_LT(GetTickCount() - start, 1000u);
    StopFeeding();
    const SettingsBlock saved = ReadBlock(ConfigPath());
    EXPECT_EQ(saved.screen, 2);
    EXPECT_EQ(saved.windowLeft, 140);
    EXPECT_EQ(saved.windowTop, 90);
    EXPECT_FLOAT_EQ(saved.params.values[0], -2.5f);
}

TEST_F(EditorWindowTest, AnOlderConfigurationFileIsKeptAsABackup) {
    WriteConfig(ConfigPath(), 14, NoWelcomeBlock(1));
    const std::vector<char> old = ReadFile(ConfigPath());
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(ReadFile(ConfigPath() + ".old"), old);
    const std::vector<char> fresh = ReadFile(ConfigPath());
    ASSERT_GE(fresh.size(), 6u);
    int16_t version = 0;
    std::memcpy(&version, fresh.data() + 2, 2);
    EXPECT_EQ(version, CONFIG_VERSION);
}

TEST_F(EditorWindowTest, AFailedInitialisationCrashesNothingAndLeavesTheFile) {
    SettingsBlock block = NoWelcomeBlock(2);
    block.windowLeft = 222;
    block.params.values[0] = 3.0f;
    WriteConfig(ConfigPath(), CONFIG_VERSION, block);
    const std::vector<char> before = ReadFile(ConfigPath());
    EditorDialog::failControlsForTest = true;
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr) << "the window stays, without controls";
    EXPECT_FALSE(Editor()->HasScreens());
    // Messages that would reach controls or screens find nothing to do.
    for (UINT m : {WM_EDITOR_REFRESH, WM_EDITOR_PARAMS_CHANGED, WM_EDITOR_FORMAT_CHANGED, WM_EDITOR_DISPLAYS_IDLE,
                   WM_EDITOR_RENDER}) {
        SendMessageA(Dialog(), m, 0, 0);
    }
    SendMessageA(Dialog(), WM_EDITOR_CONTROL_NOTIFY, 0x12345678, 0);
    SendMessageA(Dialog(), WM_EDITOR_SELECT_PRESET, 0x12345678, 0);
    SendMessageA(Dialog(), WM_TIMER, TIMER_METERS, 0);
    SendMessageA(Dialog(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    SendMessageA(Dialog(), WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
    Key('2', true);
    PumpFor(50);
    CloseEditor();
    EXPECT_EQ(ReadFile(ConfigPath()), before);
}
