// The transport strip under Wine: its buttons and its keys post the player's commands
// to a real window.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "editor/overlays/transport_strip.h"
#include "platform/editor_calls.h"
#include "ui/widget_host.h"

namespace {

// A message-only window standing in for the player's main window: it keeps the
// command of every WM_COMMAND it receives.
class PlayerWindow {
public:
    PlayerWindow() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &PlayerWindow::Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "KvTestPlayer";
        RegisterClassA(&wc);  // fails harmlessly when already registered
        handle = CreateWindowExA(0, "KvTestPlayer", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        // Ties the window to this object so the static Proc can find it. The object must therefore
        // stay at one address while the window exists.
        SetWindowLongPtrA(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~PlayerWindow() { DestroyWindow(handle); }
    // Handles what was posted and hands back the commands received since the last call.
    std::vector<WPARAM> Take() {
        // Posted messages wait in the queue until this loop dispatches them to Proc, so a command
        // shows up only after a call to Take. The filter on the handle leaves other windows'
        // messages queued.
        MSG msg;
        while (PeekMessageA(&msg, handle, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        }
        std::vector<WPARAM> taken;
        // The swap empties commands for the next call, while lParams is left to grow.
        taken.swap(commands);
        return taken;
    }

    HWND handle = nullptr;
    std::vector<WPARAM> commands;
    std::vector<LPARAM> lParams;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<PlayerWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        // Messages sent while CreateWindowExA is still running arrive before the user data is set,
        // so self is null and they take the default path.
        if (self != nullptr && message == WM_COMMAND) {
            self->commands.push_back(wParam);
            self->lParams.push_back(lParam);
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
};

class TransportStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        font = EditorCreateFont(-9, 0, "Arial");
        host.Create(surfaceWindow.handle, 373, 294);  // the tree works even without a canvas
        host.defaultFont = font;
        strip = new TransportStrip(&host, player.handle);
        host.AddWidget(strip);
        strip->SetRect(STRIP_X, STRIP_Y, 60, 12);
        strip->visible = 1;
        host.ShowRoot();
    }
    void TearDown() override {
        // The host goes first because its default font is the one deleted next.
        host.Release();
        EditorDeleteFont(font);
    }
    void Mouse(UINT message, int32_t x, int32_t y, WPARAM keys) {
        host.HandleMessage(surfaceWindow.handle, message, keys, MAKELPARAM(x, y));
    }

    static constexpr int32_t STRIP_X = 100, STRIP_Y = 50;
    PlayerWindow player;
    PlayerWindow surfaceWindow;  // the canvas's window; receives nothing here
    HFONT font = nullptr;
    WidgetHost host{"KvMirel.chm"};
    TransportStrip* strip = nullptr;
};

// Rows follow the strip's buttons from left to right, so a row's index is also its place in
// strip->buttons. The ids do not rise in that order.
const struct {
    uint32_t key;
    uint32_t id;
    WPARAM command;
} BUTTONS[] = {
    {'Z', 805, 40044}, {'X', 800, 40045}, {'C', 802, 40046}, {'V', 801, 40047}, {'B', 804, 40048},
};

TEST_F(TransportStripTest, EachButtonPostsItsPlayerCommand) {
    for (uint32_t i = 0; i < TRANSPORT_BUTTON_COUNT; ++i) {
        ButtonWidget* button = strip->buttons[i];
        EXPECT_EQ(button->id, BUTTONS[i].id);
        EXPECT_EQ(button->x, int32_t(12 * i));
        EXPECT_EQ(button->width, 12);
        // The middle of a 12 by 12 button: for i = 3, x is 100 + 36 + 6 = 142 and y is 50 + 6 =
        // 56.
        const int32_t x = STRIP_X + 12 * int32_t(i) + 6, y = STRIP_Y + 6;
        Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, x, y, 0);
        EXPECT_EQ(player.Take(), std::vector<WPARAM>{BUTTONS[i].command}) << i;
        EXPECT_EQ(host.focused, nullptr);  // the buttons never take the focus
    }
    // Covers all the clicks of the loop at once, since Take never clears lParams: one zero for
    // each button.
    EXPECT_EQ(player.lParams, std::vector<LPARAM>(TRANSPORT_BUTTON_COUNT, 0));
    EXPECT_EQ(strip->buttons[3]->caption->GetText(), "\x8F");
}

TEST_F(TransportStripTest, TheKeysZXCVBClickTheirButtons) {
    for (const auto& b : BUTTONS) {
        strip->KeyDown(b.key);
        EXPECT_TRUE(player.Take().empty());  // the press alone posts nothing
        strip->KeyUp(b.key);
        EXPECT_EQ(player.Take(), std::vector<WPARAM>{b.command}) << char(b.key);
        EXPECT_EQ(host.capture, nullptr);
    }
    // Neither code is in the table: 'A' has no button, and a lowercase 'z' is not taken for 'Z'.
    strip->KeyDown('A');
    strip->KeyUp('A');
    strip->KeyDown('z');
    strip->KeyUp('z');
    EXPECT_TRUE(player.Take().empty());
}

TEST_F(TransportStripTest, KeysDoNothingWhileAnotherWidgetHoldsTheCapture) {
    Widget other(&host, 0);
    ASSERT_TRUE(host.SetCapture(&other));
    strip->KeyDown('X');
    strip->KeyUp('X');
    EXPECT_TRUE(player.Take().empty());
    EXPECT_EQ(host.capture, &other);
    // The host outlives this local widget, so the capture is given up before the widget is
    // destroyed and the host's pointer to it would dangle.
    host.ReleaseCapture();
}

}  // namespace
