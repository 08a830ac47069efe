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
