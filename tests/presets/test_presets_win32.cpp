// The presets panel, the welcome screen and the assignment panel in the real editor
// under Wine: presets made in the editor survive closing it, the welcome screen follows
// its box, and the assignment panel mirrors a player window of this process while it
// ignores one of another process.
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/presets/preset_assign_panel.h"
#include "editor/presets/presets_panel.h"
#include "editor/screen_kit.h"
#include "editor/welcome/welcome_screen.h"
#include "platform/player_window.h"
#include "settings/settings_store.h"
#include "tests/support/editor_fixture_win32.h"

namespace {

constexpr int CANVAS_LEFT = 26, CANVAS_TOP = 26;
// The presets panel lies at the canvas's origin.
constexpr int ADD_X = CANVAS_LEFT + 256 + 32, ADD_Y = CANVAS_TOP + 46 + 10;

class PresetsEditorTest : public EditorFixture {
protected:
    void Type(const std::string& text) {
        // The characters go to the focused widget, which another test process's window
        // may have taken the focus from.
        RegainFocus();
        for (char c : text) {
            SendMessageA(Frame(), WM_CHAR, WPARAM(uint8_t(c)), 1);
        }
        Pump();
    }
    std::vector<std::string> StoredNames(SettingsStore& store) const {
        std::vector<std::string> names;
        for (const Preset& p : store.Presets()) {
            names.push_back(p.name);
        }
        return names;
    }
};

TEST_F(PresetsEditorTest, PresetsMadeInTheEditorComeBackAfterItCloses) {
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    Key('P', true);
    ASSERT_TRUE(PumpUntil([&] { return Editor()->presetsPanel->visible && !Editor()->presetsPanel->animating; }));
    ClickAt(ADD_X, ADD_Y);
    ASSERT_TRUE(Editor()->presetsPanel->list->renaming);
    Type("Warm Room");
    Type("\r");
    ClickAt(ADD_X, ADD_Y);
    Type("\r");
    EXPECT_EQ(StoredNames(Editor()->store), (std::vector<std::string>{"<Default>", "Warm Room", "New Preset 1"}));
    ASSERT_TRUE(Screenshot("presets-panel"));
    CloseEditor();

    SettingsStore back;
    ASSERT_EQ(back.Load(folder, DefaultParamSet()), SETTINGS_OK);
    EXPECT_EQ(StoredNames(back), (std::vector<std::string>{"<Default>", "Warm Room", "New Preset 1"}));
}

TEST_F(PresetsEditorTest, TheWelcomeScreenShowsAtFirstStartAndNotOnceItsBoxIsUnticked) {
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    ASSERT_TRUE(Editor()->welcomeScreen->visible);
    PumpFor(300);
    ASSERT_TRUE(Screenshot("welcome-screen"));
    // The box at (20, 250) of the screen, which lies at (13, 13) of the canvas.
    ClickAt(CANVAS_LEFT + 13 + 20 + 3, CANVAS_TOP + 13 + 250 + 4);
    EXPECT_EQ(Editor()->store.settings.showWelcome, 0);
    CloseEditor();
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_FALSE(Editor()->welcomeScreen->visible);
}

// The player's playlist as a window of this process answers it.
std::vector<std::pair<std::string, std::string>> playlist;

LRESULT CALLBACK PlayerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
        if (lParam == PLAYER_GET_LIST_LENGTH) {
            return LRESULT(playlist.size());
        }
        if (wParam < playlist.size() && lParam == PLAYER_GET_ENTRY_FILE) {
            return LRESULT(playlist[wParam].first.c_str());
        }
        if (wParam < playlist.size() && lParam == PLAYER_GET_ENTRY_TITLE) {
            return LRESULT(playlist[wParam].second.c_str());
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakePlayerWindow() {
    WNDCLASSA cls = {};
    cls.lpfnWndProc = &PlayerProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "Winamp v1.x";
    RegisterClassA(&cls);
    return CreateWindowA("Winamp v1.x", "player", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

constexpr const char* CHILD_VARIABLE = "KV_PLAYER_WINDOW_CHILD";
constexpr const char* CHILD_QUIT_EVENT = "KvPlayerWindowChildQuit";

TEST_F(PresetsEditorTest, TheAssignmentPanelMirrorsOurPlayerWindowAndIgnoresAnotherProcesss) {
    HWND player = MakePlayerWindow();
    ASSERT_NE(player, nullptr);
    playlist = {{"C:\\Music\\a.mp3", "A"}, {"C:\\Music\\b.mp3", "B"}, {"C:\\Music\\c.mp3", "C"}};
    OpenEditor(true);
    ASSERT_NE(Editor(), nullptr);
    Editor()->store.InsertPreset(Preset{"Rock", DefaultParamSet()}, 1);
    auto* panel = new PresetAssignPanel(Editor()->host, &Editor()->store, 40);
    Editor()->host->AddWidget(panel);
    panel->SetRect(0, 0, 373, 294);
    ShowWidget(panel);
    PumpFor(300);
    panel->presetList->Select(panel->presetList->ItemAt(1), true);
    auto mirrored = [&] {
        std::vector<std::string> titles(panel->playlistList->items.begin(), panel->playlistList->items.end());
        std::vector<std::string> expected;
        for (const auto& entry : playlist) {
            expected.push_back(entry.second);
        }
        return titles == expected && panel->playlistFiles.size() == playlist.size();
    };
    const std::vector<std::vector<std::pair<std::string, std::string>>> steps = {
        {{"C:\\Music\\a.mp3", "A"}, {"x.mp3", "X"}, {"C:\\Music\\b.mp3", "B"}, {"C:\\Music\\c.mp3", "C"}},
        {{"C:\\Music\\a.mp3", "A"}, {"C:\\Music\\c.mp3", "C"}},
        {{"C:\\Music\\c.mp3", "C"}, {"C:\\Music\\a.mp3", "A"}},
        {{"C:\\Music\\c.mp3", "C (live)"}, {"C:\\Music\\a.mp3", "A"}},
    };
    ASSERT_TRUE(PumpUntil(mirrored, 3000));
    for (const auto& step : steps) {
        playlist = step;
        ASSERT_TRUE(PumpUntil(mirrored, 3000));
    }
    EXPECT_EQ(panel->playlistFiles.front(), "c.mp3");
    ASSERT_TRUE(Screenshot("preset-assignment"));

    // Our window goes; one of another process takes its place and is not read.
    DestroyWindow(player);
    HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, CHILD_QUIT_EVENT);
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string command = std::string("\"") + exe + "\" --gtest_filter=PlayerWindowChild.*";
    SetEnvironmentVariableA(CHILD_VARIABLE, "1");
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    SetEnvironmentVariableA(CHILD_VARIABLE, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return FindWindowA("Winamp v1.x", nullptr) != nullptr; }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return panel->playlistList->items.empty(); }, 3000));
    SetEvent(quit);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(quit);
    HideWidget(panel);
    Editor()->host->SetFocus(nullptr);
    Editor()->host->root->DeleteChild(panel);
}

// The other process of the test above: it holds a player window until told to quit.
// Run on its own it has nothing to do.
TEST(PlayerWindowChild, HoldsAPlayerWindowWhenStartedAsTheOtherProcess) {
    if (std::getenv(CHILD_VARIABLE) == nullptr) {
        return;
    }
    HWND player = MakePlayerWindow();
    ASSERT_NE(player, nullptr);
    HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, CHILD_QUIT_EVENT);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 20000) {
        if (quit != nullptr && WaitForSingleObject(quit, 0) == WAIT_OBJECT_0) {
            break;
        }
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
    DestroyWindow(player);
}

}  // namespace
