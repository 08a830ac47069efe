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
#include "editor/welcome/welcome_screen.h"
#include "engine/editor_messages.h"
#include "resources/resource_ids.h"
#include "settings/settings_store.h"
#include "tests/support/editor_fixture_win32.h"
#include "tests/support/test_folders_win32.h"

namespace {

class EditorWindowTest : public EditorFixture {};

// Serialises the tests that inject input or move the display's pointer.
class InputLock {
public:
    InputLock() : mutex_(CreateMutexA(nullptr, FALSE, "KvControlTestPointer")) { WaitForSingleObject(mutex_, 60000); }
    ~InputLock() {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }

private:
    HANDLE mutex_;
};

std::vector<char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether this process has a window of the editor's frame class (other test processes
// may have theirs open at the same time).
bool OwnFrameExists() {
    struct Search {
        bool found = false;
        static BOOL CALLBACK Visit(HWND window, LPARAM context) {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            if (process == GetCurrentProcessId() && std::strcmp(name, "Korvane Winamp Mirel") == 0) {
                reinterpret_cast<Search*>(context)->found = true;
            }
            return TRUE;
        }
    } search;
    EnumWindows(&Search::Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

SettingsBlock ReadBlock(const std::string& path) {
    const std::vector<char> bytes = ReadFile(path);
    SettingsBlock b = {};
    if (bytes.size() >= 6 + sizeof b) {
        std::memcpy(&b, bytes.data() + 6, sizeof b);
    }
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
    EXPECT_EQ(EditorDialog::TrayIconsShown(), 1);
    CloseEditor();
    EXPECT_EQ(EditorDialog::TrayIconsShown(), 0);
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
    WriteConfig(CONFIG_VERSION, NoWelcomeBlock(0));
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
    // Ctrl+F4 (the dialog reads Ctrl from the asynchronous key state, which only real
    // input sets; injected input would reach other tests' windows too).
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
    EXPECT_TRUE(ReadWindowPixels(e->meters[0].Window(), 0, 0, 12, 206) == lit);
    EXPECT_TRUE(ReadWindowPixels(e->meters[1].Window(), 0, 0, 12, 206) == lit);
    ASSERT_TRUE(Screenshot("editor-meters-full-scale"));
    SetFeedPeak(0.0);
    EXPECT_TRUE(PumpUntil([&] { return e->meters[0].Frame() == 0 && e->meters[3].Frame() == 0; }, 3000));
    EXPECT_TRUE(ReadWindowPixels(e->meters[0].Window(), 0, 0, 12, 206) == dark);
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
    // F1 in the editor: the system sends WM_HELP to the focus window, the frame (a real
    // key press would depend on which process has the foreground, which tests running
    // at the same time change).
    HELPINFO info = {sizeof(HELPINFO), HELPINFO_WINDOW, 0, Frame(), 0, {0, 0}};
    SendMessageA(Frame(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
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
    WriteConfig(CONFIG_VERSION, NoWelcomeBlock(1));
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
    // A close that waits on the audio thread's sent message while that thread waits on
    // the editor never ends; an unloaded machine closes in well under a second. The
    // bound is wide enough that a busy machine does not fail it, and still tells a
    // deadlock from a slow close.
    const DWORD took = GetTickCount() - start;
    EXPECT_LT(took, 5000u);
    StopFeeding();
    const SettingsBlock saved = ReadBlock(ConfigPath());
    EXPECT_EQ(saved.screen, 2);
    EXPECT_EQ(saved.windowLeft, 140);
    EXPECT_EQ(saved.windowTop, 90);
    EXPECT_FLOAT_EQ(saved.params.values[0], -2.5f);
}

TEST_F(EditorWindowTest, AnOlderConfigurationFileIsKeptAsABackup) {
    WriteConfig(14, NoWelcomeBlock(1));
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
    WriteConfig(CONFIG_VERSION, block);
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

TEST_F(EditorWindowTest, AFailureAfterTheDialogExistsLeavesNoWindowAndNoIcon) {
    EditorWindow::failAfterDialogForTest = true;
    OpenEditor(true);
    EditorWindow::failAfterDialogForTest = false;
    ASSERT_NE(plugIn, nullptr);
    EXPECT_EQ(Editor(), nullptr) << "the plug-in goes on without an editor";
    EXPECT_FALSE(OwnFrameExists()) << "no editor frame is left in this process";
    EXPECT_EQ(EditorDialog::TrayIconsShown(), 0) << "the icon was removed before the windows went";
    PumpFor(150);  // a refresh thread left behind would keep sending render requests
    // Audio still runs through the plug-in.
    StartFeeding(0.5);
    PumpFor(100);
    StopFeeding();
    CloseEditor();
}

TEST_F(EditorWindowTest, ARestartedShellGetsTheIconBack) {
    OpenEditor(false);
    ASSERT_NE(Editor(), nullptr);
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    // As a restarted shell would find it: no icon.
    Shell_NotifyIconA(NIM_DELETE, &Editor()->trayIcon);
    SendMessageA(Frame(), taskbarCreated, 0, 0);
    EXPECT_TRUE(Editor()->TrayIconAdded());
    // The icon is there again: adding it a second time is refused by the shell.
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &Editor()->trayIcon));
    SendMessageA(Dialog(), WM_EDITOR_TRAY, 0, WM_RBUTTONDOWN);
    Pump();
    EXPECT_TRUE(IsWindowVisible(Frame()));
}

TEST_F(EditorWindowTest, TabButtonsAndTheirCaptionsSelectTheirScreens) {
    OpenEditor(true);
    EditorWindow* e = Editor();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->welcomeScreen->visible) << "a fresh configuration welcomes the user";
    struct Tab {
        int x, y;
        Widget* screen;
        const char* shot;
    } tabs[] = {{50, 359, e->equalizerScreen, "editor-tab-equalizer"},
                {120, 397, e->roomScreen, "editor-tab-room"},
                {50, 435, e->tubeAmpScreen, "editor-tab-tube-amp"},
                {120, 359, e->equalizerScreen, nullptr}};
    for (const Tab& t : tabs) {
        ClickAt(t.x, t.y);
        EXPECT_TRUE(t.screen->visible) << t.x << ", " << t.y;
        int shown = 0;
        for (Widget* w : {static_cast<Widget*>(e->equalizerScreen), static_cast<Widget*>(e->roomScreen),
                          static_cast<Widget*>(e->tubeAmpScreen), static_cast<Widget*>(e->welcomeScreen)}) {
            shown += w->visible;
        }
        EXPECT_EQ(shown, 1);
        if (t.shot != nullptr) {
            PumpFor(60);
            EXPECT_TRUE(Screenshot(t.shot));
        }
    }
    EXPECT_EQ(e->tabButtons[0].state, 1u);
    EXPECT_EQ(e->tabButtons[1].state, 0u);
    EXPECT_EQ(e->tabButtons[2].state, 0u);
    // The presets toggle opens and closes the overlay.
    ClickAt(341 + 10, 351 + 10);
    EXPECT_TRUE(e->presetsPanel->visible);
    ClickAt(341 + 10, 351 + 10);
    EXPECT_TRUE(PumpUntil([&] { return !e->presetsPanel->visible; }, 3000)) << "hidden once its closing animation ran";
}

TEST_F(EditorWindowTest, APressBesideTheCanvasDragsTheFrame) {
    InputLock pointer;
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    RECT before;
    GetWindowRect(Frame(), &before);
    SetCursorPos(before.left + 26, before.top + 100);
    SendMessageA(Dialog(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(26, 100));
    EXPECT_EQ(GetCapture(), Dialog());
    SetCursorPos(before.left + 26 + 40, before.top + 100 + 25);
    SendMessageA(Dialog(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(66, 125));
    SendMessageA(Dialog(), WM_LBUTTONUP, 0, MAKELPARAM(66, 125));
    Pump();
    RECT after;
    GetWindowRect(Frame(), &after);
    EXPECT_EQ(after.left - before.left, 40);
    EXPECT_EQ(after.top - before.top, 25);
    EXPECT_NE(GetCapture(), Dialog());
    // One pixel further in, the press belongs to the canvas: the frame stays.
    SetCursorPos(after.left + 27, after.top + 100);
    SendMessageA(Dialog(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(27, 100));
    SetCursorPos(after.left + 80, after.top + 140);
    SendMessageA(Dialog(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(80, 140));
    SendMessageA(Dialog(), WM_LBUTTONUP, 0, MAKELPARAM(80, 140));
    Pump();
    RECT still;
    GetWindowRect(Frame(), &still);
    EXPECT_TRUE(EqualRect(&still, &after));
    // The pointer is left resting where the next pointer test's windows are not, and
    // only once the display has taken every move of this test.
    SetCursorPos(5, 795);
    PumpUntil([] {
        POINT p;
        return GetCursorPos(&p) && p.x == 5 && p.y == 795;
    });
    PumpFor(150);
}

// The editor harness with the real library: its script passes and leaves a screenshot
// of every tab in the build tree.
TEST(EditorHarness, ScriptPassesAndLeavesScreenshots) {
    HANDLE lock = CreateMutexA(nullptr, FALSE, "KvEditorFixture");
    WaitForSingleObject(lock, 120000);
    SetInstallFolderValue(nullptr);  // a value left by a host test process that died
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string dir(self);
    dir = dir.substr(0, dir.find_last_of("\\/") + 1);
    const std::string folder = dir + "editor-tests\\harness\\";
    CreateDirectoryA((dir + "editor-tests").c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA((dir + "KvMirelFx.wac").c_str(), (folder + "KvMirelFx.wac").c_str(), FALSE));
    const std::string shots = dir + "screenshots\\harness";
    std::string command = "\"" + dir + "kveditor.exe\" --dll \"" + folder + "KvMirelFx.wac\" --shots \"" + shots + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 90000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    ReleaseMutex(lock);
    CloseHandle(lock);
    EXPECT_EQ(code, 0u);
    for (const char* name : {"welcome", "tab-equalizer", "tab-room", "tab-tube-amp", "presets", "meters-full-scale"}) {
        EXPECT_TRUE(FileExists(shots + "\\" + name + ".png")) << name;
    }
    EXPECT_TRUE(FileExists(folder + "KvMirel.cfg"));
}

TEST_F(EditorWindowTest, ControlMessagesAreMatchedAgainstTheDialogsOwnControls) {
    WriteConfig(CONFIG_VERSION, NoWelcomeBlock(0));
    OpenEditor(true);
    EditorWindow* e = Editor();
    ASSERT_NE(e, nullptr);
    // Words that name no control of the dialog: a wild pointer, a foreign control.
    BitmapButton stranger;
    for (WPARAM word : {WPARAM(0), WPARAM(0x12345678), reinterpret_cast<WPARAM>(&stranger),
                        reinterpret_cast<WPARAM>(e) + 3}) {
        SendMessageA(Dialog(), WM_EDITOR_CONTROL_NOTIFY, word, 0);
        SendMessageA(Dialog(), WM_EDITOR_CONTROL_PRESSED, word, 0);
        SendMessageA(Dialog(), WM_EDITOR_SELECT_PRESET, word, 0);
    }
    EXPECT_EQ(e->pressedControl, nullptr);
    EXPECT_TRUE(e->equalizerScreen->visible);
    // The dialog's own control is heard.
    SendMessageA(Dialog(), WM_EDITOR_CONTROL_NOTIFY, reinterpret_cast<WPARAM>(&e->tabLabels[1]), 0);
    EXPECT_TRUE(e->roomScreen->visible);
    SendMessageA(Dialog(), WM_EDITOR_CONTROL_PRESSED, reinterpret_cast<WPARAM>(e->gainKnobs[0].Window()), 0);
    EXPECT_EQ(e->pressedControl, e->gainKnobs[0].Window());
}

TEST_F(EditorWindowTest, TheCanvasShowsItsBackgroundWithCornersAndBackdrop) {
    WriteConfig(CONFIG_VERSION, NoWelcomeBlock(0));
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    WaitFrames();
    const EditorPixels canvas = CanvasPixels();
    const EditorPixels background = ReadBitmapPixels(Skin(IDB_CANVAS_BACKGROUND), 0, 0, 373, 294);
    // Away from the corners and the band the canvas is its background bitmap; the
    // corners differ from it.
    int same = 0, cornerDiffers = 0;
    for (int y = 30; y < 260; y += 9) {
        for (int x = 30; x < 340; x += 9) {
            same += canvas.At(x, y) == background.At(x, y);
        }
    }
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 23; ++x) {
            cornerDiffers += canvas.At(x, y) != background.At(x, y);
        }
    }
    EXPECT_GT(same, 0);
    EXPECT_GT(cornerDiffers, 0);
    // A press on the canvas goes to it, not to the frame.
    RECT before, after;
    GetWindowRect(Frame(), &before);
    DragCanvas(100, 100, 160, 140);
    GetWindowRect(Frame(), &after);
    EXPECT_TRUE(EqualRect(&before, &after));
}

TEST_F(EditorWindowTest, TheTrayButtonHidesTheEditorAndRemembersItsPlace) {
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    SetWindowPos(Frame(), nullptr, 210, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ClickAt(531, 21);
    EXPECT_FALSE(IsWindowVisible(Frame()));
    uint32_t minimized = 7;
    ASSERT_TRUE(ReadMinimizedValue(&minimized));
    EXPECT_EQ(minimized, 1u);
    EXPECT_EQ(Editor()->store.settings.windowLeft, 210);
    EXPECT_EQ(Editor()->store.settings.windowTop, 130);
    // Rendering goes on while hidden: hiding is not minimising.
    EXPECT_EQ(Editor()->active.load(), 1);
    SendMessageA(Dialog(), WM_EDITOR_TRAY, 0, WM_MOUSEMOVE);
    EXPECT_FALSE(IsWindowVisible(Frame())) << "only a press on the icon shows it";
    SendMessageA(Dialog(), WM_EDITOR_TRAY, 0, WM_LBUTTONDOWN);
    EXPECT_TRUE(IsWindowVisible(Frame()));
}

namespace {
std::vector<std::string> openedAddresses;
void RecordOpen(const char* address) { openedAddresses.push_back(address); }
}  // namespace

TEST_F(EditorWindowTest, TheLogoOpensTheMakersPage) {
    openedAddresses.clear();
    EditorDialog::openHookForTest = &RecordOpen;
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    ClickAt(257, 400);
    EXPECT_EQ(openedAddresses, (std::vector<std::string>{MAKER_HOME_PAGE}));
    ClickAt(199, 400);  // beside it: nothing
    EXPECT_EQ(openedAddresses.size(), 1u);
}
