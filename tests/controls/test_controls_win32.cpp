// The native controls as real child windows under Wine: class registration, message
// dispatch, what each kind paints (read back from the screen and compared with the
// library's own skin bitmaps) and the exact messages they post to their parent.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/editor_messages.h"
#include "resources/resource_ids.h"
#include "tests/controls/test_control_fixture_win32.h"
#include "ui/kv_control_kinds.h"

namespace {

RECT Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }

// The press message names its sender by window handle, while the notification below carries the
// control's address with the code in lParam; the parent has to look the two up in different ways.
PostedMessage Pressed(HWND window) { return {WM_EDITOR_CONTROL_PRESSED, reinterpret_cast<WPARAM>(window), 0}; }
PostedMessage Notified(KvControl* control, int code) {
    return {WM_EDITOR_CONTROL_NOTIFY, reinterpret_cast<WPARAM>(control), code};
}

// Turns the list into one line, so that comparing two lists checks number, order, sender and code
// at once and a failure prints both. The parent records just the two message kinds, so what is not
// a press is a notification.
std::string Describe(const std::vector<PostedMessage>& messages) {
    std::string s;
    for (const PostedMessage& m : messages) {
        char line[96];
        std::snprintf(line, sizeof(line), "%s(%#lx,%ld) ",
                      m.message == WM_EDITOR_CONTROL_PRESSED ? "pressed" : "notify",
                      static_cast<unsigned long>(m.wParam), static_cast<long>(m.lParam));
        s += line;
    }
    return s;
}

// The expected messages are the variable arguments; with none given the list is empty and the
// check is that nothing was posted. The actual argument is expanded once, so TakePosted() can be
// written in its place.
#define EXPECT_POSTED(actual, ...)                                     \
    do {                                                               \
        const std::vector<PostedMessage> expected_ = {__VA_ARGS__};    \
        EXPECT_EQ(Describe(actual), Describe(expected_));              \
    } while (0)

// Each coordinate is cut to 16 bits, so At(-3, 4) carries 0xFFFD, which is 65533 or -3 depending
// on how the receiver reads it.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

// Exactly one notification with the code, or nothing when the code is -1.
void ExpectNotifiedOnce(const std::vector<PostedMessage>& got, KvControl* control, int code) {
    if (code < 0) {
        EXPECT_POSTED(got);
    } else {
        EXPECT_POSTED(got, Notified(control, code));
    }
}

// Records every operation the window procedure calls, as text.
class ProbeControl : public KvControl {
public:
    std::vector<std::string> calls;

    bool Paint() override {
        // An area that is not validated brings WM_PAINT back again and again, and Pump would run
        // to its time limit.
        ValidateRect(Window(), nullptr);
        return Log("paint");
    }
    bool OnLButtonDown(int x, int y, UINT keys) override {
        // The suffix shows that the focus had already moved to focusWindow when the operation was
        // called, not afterwards.
        return Log("down " + Args(x, y, keys) + (GetFocus() == focusWindow ? " focused" : ""));
    }
    bool OnLButtonDblClk(int x, int y, UINT keys) override { return Log("dblclk " + Args(x, y, keys)); }
    bool OnLButtonUp(int x, int y, UINT keys) override { return Log("up " + Args(x, y, keys)); }
    bool OnMouseMove(int x, int y, UINT keys) override { return Log("move " + Args(x, y, keys)); }
    bool OnMouseWheel(int x, int y, UINT keys, int delta) override {
        return Log("wheel " + Args(x, y, keys) + " d" + std::to_string(delta));
    }
    bool OnKeyDown(UINT key) override { return Log("keydown " + std::to_string(key)); }
    bool OnKeyUp(UINT key) override { return Log("keyup " + std::to_string(key)); }

private:
    static std::string Args(int x, int y, UINT keys) {
        return std::to_string(x) + "," + std::to_string(y) + " k" + std::to_string(keys);
    }
    bool Log(const std::string& s) {
        calls.push_back(s);
        return true;
    }
};

class ControlWindows : public ControlWindowTest {
protected:
    // A skip or a fatal failure in SetUp keeps the test body from running, so the tests can use
    // module_ and parent_ without checking them.
    void SetUp() override {
        ControlWindowTest::SetUp();
        if (MakeParent(40, 40, 300, 240) == nullptr) {
            GTEST_SKIP() << "no top-level window can be made here";
        }
    }

};

}  // namespace

TEST_F(ControlWindows, ClassIsRegisteredOnceAndEveryWindowIsAKvControl) {
    BitmapButton first, second;
    const RECT a = Rect(10, 10, 48, 48), b = Rect(60, 10, 98, 48);
    ASSERT_TRUE(first.Create(module_, parent_, nullptr, nullptr, &a, nullptr));
    // The class is looked up under the library's module, not the test program's, because that is
    // the instance it is registered with. CS_DBLCLKS is what makes Windows send double-click
    // messages to its windows, and with a null brush the default procedure erases no background.
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    ASSERT_TRUE(GetClassInfoExA(module_, "KVCONTROL", &wc));
    EXPECT_EQ(wc.lpfnWndProc, &KvControl::WindowProc);
    EXPECT_EQ(wc.style, UINT(CS_DBLCLKS));
    EXPECT_EQ(wc.hbrBackground, nullptr);
    EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    // A second registration would fail, so a second control shows that the class is
    // looked up before it is registered.
    ASSERT_TRUE(second.Create(module_, parent_, nullptr, nullptr, &b, nullptr));

    for (BitmapButton* c : {&first, &second}) {
        char text[32] = "", cls[32] = "";
        GetWindowTextA(c->Window(), text, sizeof(text));
        GetClassNameA(c->Window(), cls, sizeof(cls));
        EXPECT_STREQ(text, "KvControl");
        EXPECT_STREQ(cls, "KVCONTROL");
        EXPECT_EQ(GetWindowLongA(c->Window(), GWL_STYLE) & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
        EXPECT_EQ(GetParent(c->Window()), parent_);
        EXPECT_EQ(KvControl::FromWindow(c->Window()), c);
        EXPECT_TRUE(KvControl::IsLive(c));
    }
    // GetWindowRect gives screen coordinates; mapped from the screen (null) to the parent, the two
    // corners must be the rectangle given to Create.
    RECT placed;
    GetWindowRect(second.Window(), &placed);
    MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, 60);
    EXPECT_EQ(placed.top, 10);
    EXPECT_EQ(placed.right, 98);
    EXPECT_EQ(placed.bottom, 48);
    EXPECT_EQ(KvControl::FromWindow(parent_), nullptr);
    EXPECT_EQ(KvControl::FromWindow(nullptr), nullptr);
    // A null hit rectangle covers the whole 38 x 38 client area.
    EXPECT_EQ(first.HitRect().left, 0);
    EXPECT_EQ(first.HitRect().top, 0);
    EXPECT_EQ(first.HitRect().right, 38);
    EXPECT_EQ(first.HitRect().bottom, 38);
}

TEST_F(ControlWindows, CreateFailsWhenTheWindowCannotBeMade) {
    BitmapButton orphan;
    const RECT r = Rect(0, 0, 20, 20);
    // A handle that names no window makes the window creation fail. The control must then not
    // count as live, yet it has to keep working without a window: SetState stores the 1 and does
    // nothing more.
    HWND bogusParent = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7ff0babe));
    EXPECT_FALSE(orphan.Create(module_, bogusParent, nullptr, nullptr, &r, nullptr));
    EXPECT_EQ(orphan.Window(), nullptr);
    EXPECT_FALSE(KvControl::IsLive(&orphan));
    orphan.SetState(1, true);  // no window: nothing repaints or posts
    EXPECT_EQ(orphan.state, 1u);
    EXPECT_POSTED(TakePosted());
}

// Each row sends one message straight to the window procedure and compares the first operation it
// calls. The cross is the control's own cursor and the arrow is set before each row, so a cross
// afterwards means that this message set the cursor: the left and right button, move and wheel
// rows do, while the key, character and middle button rows do not.
TEST_F(ControlWindows, WindowProcedureDispatchTable) {
    ProbeControl probe;
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    const RECT r = Rect(20, 20, 120, 70);
    ASSERT_TRUE(probe.Create(module_, parent_, nullptr, cross, &r, nullptr));
    probe.focusWindow = parent_;
    Pump();
    // Drops the paint calls from the creation, which Pump has just delivered.
    probe.calls.clear();

    const struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const char* call;  // "" when no operation is called
        bool setsCursor;
    } rows[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, At(5, 6), "down 5,6 k1 focused", true},
        {WM_LBUTTONUP, 0, At(99, 49), "up 99,49 k0", true},
        {WM_LBUTTONDBLCLK, MK_LBUTTON | MK_SHIFT, At(7, 8), "dblclk 7,8 k5", true},
        {WM_MOUSEMOVE, MK_CONTROL, At(30, 40), "move 30,40 k8", true},
        // Client coordinates beyond the left edge (during a capture) arrive unsigned.
        {WM_MOUSEMOVE, 0, At(-3, 4), "move 65533,4 k0", true},
        // The wheel: screen coordinates and distance signed, a notch toward the user is -120.
        {WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, WHEEL_DELTA * -1), At(-5, -10), "wheel -5,-10 k4 d-120", true},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, 240), At(700, 500), "wheel 700,500 k0 d240", true},
        {WM_KEYDOWN, VK_SPACE, 0, "keydown 32", false},
        {WM_KEYUP, VK_DOWN, 0, "keyup 40", false},
        {WM_RBUTTONDOWN, MK_RBUTTON, At(5, 5), "", true},
        {WM_RBUTTONUP, 0, At(5, 5), "", true},
        {WM_RBUTTONDBLCLK, 0, At(5, 5), "", true},
        {WM_MBUTTONDOWN, MK_MBUTTON, At(5, 5), "", false},
        {WM_CHAR, 'a', 0, "", false},
    };
    for (const auto& row : rows) {
        probe.calls.clear();
        // Takes the focus away, so that " focused" in the press row comes from this message and
        // not from an earlier one.
        SetFocus(nullptr);
        SetCursor(arrow);
        SendMessageA(probe.Window(), row.message, row.wParam, row.lParam);
        const std::string call = probe.calls.empty() ? "" : probe.calls.front();
        EXPECT_EQ(call, row.call) << "message " << std::hex << row.message;
        EXPECT_EQ(GetCursor(), row.setsCursor ? cross : arrow) << "message " << std::hex << row.message;
    }
    // A window of the class that no control owns goes to the default procedure.
    HWND foreign = CreateWindowExA(0, "KVCONTROL", "", WS_CHILD | WS_VISIBLE, 150, 20, 30, 30, parent_, nullptr,
                                   module_, nullptr);
    ASSERT_NE(foreign, nullptr);
    probe.calls.clear();
    // The class alone does not make a window a control, so the procedure must find no owner here
    // and call none of the probe's operations.
    SendMessageA(foreign, WM_LBUTTONDOWN, MK_LBUTTON, At(1, 1));
    SendMessageA(foreign, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), At(1, 1));
    EXPECT_TRUE(probe.calls.empty());
    DestroyWindow(foreign);
}

TEST_F(ControlWindows, ControlWindowGoneWithItsParentIsNotDestroyedAgain) {
    auto button = std::make_unique<BitmapButton>();
    const RECT r = Rect(10, 10, 30, 30);
    ASSERT_TRUE(button->Create(module_, parent_, nullptr, nullptr, &r, nullptr));
    HWND window = button->Window();
    // Windows destroys child windows with their parent, so the button outlives its window. It has
    // to forget the handle then, since its destructor runs later and must not destroy a handle
    // that may by then belong to another window. Clearing parent_ keeps TearDown from destroying
    // the parent twice.
    DestroyWindow(parent_);
    parent_ = nullptr;
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(button->Window(), nullptr);
    EXPECT_EQ(KvControl::FromWindow(window), nullptr);
    KvControl* old = button.get();
    button.reset();
    EXPECT_FALSE(KvControl::IsLive(old));
}

TEST_F(ControlWindows, HitRectangleEdgesDecideWhatAPressIs) {
    BitmapButton toggle;
    toggle.flags = BUTTON_LATCH | BUTTON_HAS_FRAMES;
    const RECT position = Rect(10, 10, 64, 55), hit = Rect(3, 3, 34, 23);
    ASSERT_TRUE(toggle.Create(module_, parent_, Skin(IDB_TOGGLE_POWER), nullptr, &position, &hit));
    TakePosted();
    const struct {
        int x, y;
        bool inside;
    } rows[] = {{3, 3, true}, {34, 23, true}, {35, 23, false}, {34, 24, false}, {2, 3, false}, {3, 2, false}};
    for (const auto& p : rows) {
        // The hit rectangle is smaller than the 54 x 45 window: its corners 3,3 and 34,23 still
        // count, one pixel further does not. A press inside posts one message; one outside posts
        // none and leaves pressed false.
        SendMessageA(toggle.Window(), WM_LBUTTONDOWN, MK_LBUTTON, At(p.x, p.y));
        const std::vector<PostedMessage> down = TakePosted();
        EXPECT_EQ(down.size(), p.inside ? 1u : 0u) << p.x << "," << p.y;
        EXPECT_EQ(toggle.pressed, p.inside) << p.x << "," << p.y;
        // Ends the press so that the next row starts with none held; what the release posts is
        // thrown away.
        SendMessageA(toggle.Window(), WM_LBUTTONUP, 0, At(p.x, p.y));
        TakePosted();
        EXPECT_EQ(toggle.HitTest(p.x, p.y), p.inside);
    }
}

TEST_F(ControlWindows, BitmapButtonsPaintTheFrameOfTheirState) {
    const struct {
        int skin;
        RECT position;
        UINT frames;
    } rows[] = {
        {IDB_TAB_EQUALIZER, Rect(10, 10, 48, 48), 2}, {IDB_TAB_ROOM, Rect(10, 50, 48, 88), 2},
        {IDB_TAB_TUBE_AMP, Rect(10, 90, 48, 128), 2},  {IDB_TRAY_BUTTON, Rect(60, 10, 82, 32), 2},
        {IDB_TOGGLE_PRESETS, Rect(60, 50, 114, 95), 3}, {IDB_TOGGLE_POWER, Rect(60, 100, 114, 145), 3},
    };
    for (const auto& row : rows) {
        BitmapButton button;
        HBITMAP skin = Skin(row.skin);
        ASSERT_NE(skin, nullptr) << row.skin;
        ASSERT_TRUE(button.Create(module_, parent_, skin, nullptr, &row.position, nullptr));
        for (UINT frame = 0; frame < row.frames; ++frame) {
            // SetState with false repaints without notifying, which the check after the loops
            // confirms for all the frames together.
            button.SetState(frame, false);
            ExpectFrame(button.Window(), skin, int(frame), "bitmap " + std::to_string(row.skin));
        }
    }
    EXPECT_POSTED(TakePosted());
}

// The state goes 1, held 2, outside 1, back 2, released 0. The held frame is not the resting
// state, so the latch must remember the 1 it started from, to show it while the pointer is outside
// and to end at 0.
TEST_F(ControlWindows, LatchTogglePressHoldReleaseSequence) {
    BitmapButton power;
    power.flags = BUTTON_LATCH | BUTTON_HAS_FRAMES;
    HBITMAP skin = Skin(IDB_TOGGLE_POWER);
    const RECT position = Rect(20, 20, 74, 65), hit = Rect(3, 3, 34, 23);
    ASSERT_TRUE(power.Create(module_, parent_, skin, nullptr, &position, &hit));
    power.SetState(1, false);
    ExpectFrame(power.Window(), skin, 1, "on");
    EXPECT_POSTED(TakePosted());

    SendMessageA(power.Window(), WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
    EXPECT_EQ(GetCapture(), power.Window());
    ExpectFrame(power.Window(), skin, 2, "held");
    // 40,30 is outside the hit rectangle though still inside the 54 x 45 window, so it is the hit
    // rectangle that decides.
    SendMessageA(power.Window(), WM_MOUSEMOVE, MK_LBUTTON, At(40, 30));  // out of the key
    ExpectFrame(power.Window(), skin, 1, "held, pointer outside");
    SendMessageA(power.Window(), WM_MOUSEMOVE, MK_LBUTTON, At(20, 20));
    ExpectFrame(power.Window(), skin, 2, "held, pointer back");
    EXPECT_POSTED(TakePosted(), Pressed(power.Window()));
    SendMessageA(power.Window(), WM_LBUTTONUP, 0, At(20, 20));
    EXPECT_NE(GetCapture(), power.Window());
    ExpectFrame(power.Window(), skin, 0, "released inside");
    EXPECT_POSTED(TakePosted(), Notified(&power, 0));

    // The keyboard press counts as inside; a second press while held is not handled.
    SendMessageA(power.Window(), WM_KEYDOWN, VK_SPACE, 0);
    SendMessageA(power.Window(), WM_KEYDOWN, VK_SPACE, 0);
    SendMessageA(power.Window(), WM_KEYUP, VK_SPACE, 0);
    ExpectFrame(power.Window(), skin, 1, "space from off");
    EXPECT_POSTED(TakePosted(), Pressed(power.Window()), Notified(&power, 0));

    // A press released outside puts the state back and posts only the press.
    SendMessageA(power.Window(), WM_LBUTTONDOWN, MK_LBUTTON, At(3, 3));
    SendMessageA(power.Window(), WM_LBUTTONUP, 0, At(50, 40));
    ExpectFrame(power.Window(), skin, 1, "released outside");
    EXPECT_POSTED(TakePosted(), Pressed(power.Window()));
}

// Because the class asks for double clicks, the second click of a quick pair arrives as
// WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN; if it were not taken as a press, every other quick
// click would be lost.
TEST_F(ControlWindows, ADoubleClickOnABitmapButtonIsAPress) {
    BitmapButton power;
    power.flags = BUTTON_LATCH | BUTTON_HAS_FRAMES;
    HBITMAP skin = Skin(IDB_TOGGLE_POWER);
    const RECT position = Rect(20, 20, 74, 65), hit = Rect(3, 3, 34, 23);
    ASSERT_TRUE(power.Create(module_, parent_, skin, nullptr, &position, &hit));
    TakePosted();
    SendMessageA(power.Window(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(10, 10));
    EXPECT_TRUE(power.pressed);
    EXPECT_EQ(GetCapture(), power.Window());
    ExpectFrame(power.Window(), skin, 2, "held by a double click");
    EXPECT_POSTED(TakePosted(), Pressed(power.Window()));
    SendMessageA(power.Window(), WM_LBUTTONUP, 0, At(10, 10));
    EXPECT_FALSE(power.pressed);
    ExpectFrame(power.Window(), skin, 1, "latched on");
    EXPECT_POSTED(TakePosted(), Notified(&power, 0));
}

TEST_F(ControlWindows, SetStateNotifiesOnlyWhenItRepainted) {
    BitmapButton skinned, hotArea;
    const RECT a = Rect(10, 10, 48, 48), b = Rect(60, 10, 98, 48);
    ASSERT_TRUE(skinned.Create(module_, parent_, Skin(IDB_TAB_ROOM), nullptr, &a, nullptr));
    ASSERT_TRUE(hotArea.Create(module_, parent_, nullptr, nullptr, &b, nullptr));
    TakePosted();
    skinned.SetState(1, true);
    // Without a skin there is nothing to repaint: the state is stored, but the notification asked
    // for with true is left out. The skinned button's later change passes false, so one message
    // remains of the three calls.
    hotArea.SetState(1, true);
    skinned.SetState(0, false);
    EXPECT_EQ(hotArea.state, 1u);
    EXPECT_POSTED(TakePosted(), Notified(&skinned, 0));

    // The hot area leaves the parent's pixels visible, and clicks still count.
    Pump();
    const Pixels seen = ReadWindow(hotArea.Window());
    EXPECT_EQ(seen.At(0, 0), PARENT_COLOUR);
    EXPECT_EQ(seen.At(37, 37), PARENT_COLOUR);
    hotArea.flags = BUTTON_MOMENTARY;
    SendMessageA(hotArea.Window(), WM_LBUTTONDOWN, MK_LBUTTON, At(37, 37));
    // 38,38 is one pixel past the 38 x 38 client area but on the inclusive edge of the hit
    // rectangle 0,0,38,38, so it still counts as a release inside.
    SendMessageA(hotArea.Window(), WM_LBUTTONUP, 0, At(38, 38));
    EXPECT_POSTED(TakePosted(), Pressed(hotArea.Window()), Notified(&hotArea, 0));
}

TEST_F(ControlWindows, TextDisplayDrawsGlyphCellsAndThePoint) {
    HBITMAP sheet = Skin(IDB_GAIN_GLYPHS);
    ASSERT_NE(sheet, nullptr);
    TextDisplay display;
    const RECT position = Rect(30, 30, 106, 56);  // 76 x 26: four cells of 19
    ASSERT_TRUE(display.Create(module_, parent_, sheet, nullptr, &position, nullptr));
    display.glyphWidth = 19;
    display.pointPosition = 1;
    // Starts as "x" so that an empty result shows that GetText wrote to the buffer.
    char text[8] = "x";
    EXPECT_STREQ(display.GetText(text, sizeof(text)), "") << "no text yet";
    Pump();
    EXPECT_EQ(ReadWindow(display.Window()).At(40, 13), PARENT_COLOUR) << "without a text it draws nothing";

    // The cells each text must show, as (row, column) of the glyph sheet, written out
    // by hand; the point piece is 4 x 4 from (268, 22) to the third cell's corner.
    const struct {
        const char* text;
        int cells[4][2];
        bool point;
    } rows[] = {
        {"00", {{0, 0}, {0, 1}, {0, 2}, {0, 2}}, true},
        {"-35", {{0, 0}, {0, 12}, {0, 5}, {0, 7}}, true},
        {"100", {{0, 0}, {0, 3}, {0, 2}, {0, 2}}, true},
        {"12345", {{0, 0}, {0, 0}, {0, 0}, {0, 13}}, false},
        {"", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, true},
        {"CTZ", {{0, 1}, {1, 2}, {2, 0}, {2, 6}}, true},
    };
    for (const auto& row : rows) {
        display.SetText(row.text);
        Pixels expected;
        expected.width = 76;
        expected.height = 26;
        // The four cells pasted below cover the whole 76 x 26 image, so none of these zeros is
        // left to compare.
        expected.rgb.assign(76 * 26, 0);
        for (int k = 0; k < 4; ++k) {
            PasteBitmap(expected, k * 19, 0, sheet, row.cells[k][1] * 19, row.cells[k][0] * 26, 19, 26);
        }
        if (row.point) {
            // Has to follow the cells, because it lies on the corner of the third one: x 53 to 56,
            // y 22 to 25. The source starts at x = 268, two pixels into column 14.
            PasteBitmap(expected, 3 * 19 - 4, 22, sheet, 14 * 19 + 2, 22, 4, 4);
        }
        Pump();
        EXPECT_TRUE(ReadWindow(display.Window()) == expected) << "\"" << row.text << "\"";
        EXPECT_STREQ(display.GetText(text, sizeof(text)), row.text);
    }
    display.SetText("-35");
    // A size of 3 holds two characters and the terminator; a size of 0 has no room even for that,
    // and the call still returns the buffer.
    EXPECT_STREQ(display.GetText(text, 3), "-3") << "cut to the caller's buffer";
    EXPECT_EQ(display.GetText(text, 0), text);
    EXPECT_POSTED(TakePosted());
}

// Mode 0 answers a double click and mode 1 a single press, both with code 0; mode 2 answers either
// with the cell under the pointer, so x = 18 gives 0, 19 gives 1 and 56 gives 4 * 56 / 76 = 2.
TEST_F(ControlWindows, TextDisplayClickModes) {
    TextDisplay display;
    const RECT position = Rect(30, 30, 106, 56);
    ASSERT_TRUE(display.Create(module_, parent_, Skin(IDB_GAIN_GLYPHS), nullptr, &position, nullptr));
    display.glyphWidth = 19;
    display.SetText("00");
    const struct {
        UINT mode;
        UINT message;
        int x;
        int code;  // -1: nothing posted
    } rows[] = {
        {0, WM_LBUTTONDOWN, 10, -1}, {0, WM_LBUTTONDBLCLK, 10, 0}, {1, WM_LBUTTONDOWN, 70, 0},
        {1, WM_LBUTTONDBLCLK, 70, -1}, {2, WM_LBUTTONDOWN, 0, 0}, {2, WM_LBUTTONDOWN, 18, 0},
        {2, WM_LBUTTONDOWN, 19, 1}, {2, WM_LBUTTONDOWN, 56, 2}, {2, WM_LBUTTONDBLCLK, 75, 3},
    };
    TakePosted();
    for (const auto& row : rows) {
        display.clickMode = row.mode;
        SendMessageA(display.Window(), row.message, MK_LBUTTON, At(row.x, 5));
        ExpectNotifiedOnce(TakePosted(), &display, row.code);
    }
}

TEST_F(ControlWindows, ThumbWheelStepsByKeysAndWheel) {
    HBITMAP strip = Skin(IDB_GAIN_KNOB);
    RotaryKnob knob;
    const RECT position = Rect(200, 20, 215, 65);
    ASSERT_TRUE(knob.Create(module_, parent_, strip, nullptr, &position, nullptr));
    // 8 is the last index of the strip: 135 pixels at 15 a frame make nine frames.
    knob.SetFrameCount(8);
    knob.SetFrame(8);
    ExpectFrame(knob.Window(), strip, 8, "set");
    TakePosted();

    // Each row goes on from the frame the row before left, starting at 8: 0, 8, 7, 6, 7 and still
    // 7, as the left arrow makes no step.
    const struct {
        UINT message;
        WPARAM wParam;
        UINT frame;
        int code;
    } rows[] = {
        {WM_KEYDOWN, VK_UP, 0, KNOB_STEP_UP},      {WM_KEYDOWN, VK_DOWN, 8, KNOB_STEP_DOWN},
        {WM_KEYDOWN, VK_DOWN, 7, KNOB_STEP_DOWN},  {WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 6, KNOB_STEP_DOWN},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 7, KNOB_STEP_UP}, {WM_KEYDOWN, VK_LEFT, 7, -1},
    };
    for (const auto& row : rows) {
        // For the wheel rows this is a screen position well away from the knob, which lies at
        // 240,60; the step is made all the same.
        SendMessageA(knob.Window(), row.message, row.wParam, At(600, 400));
        EXPECT_EQ(knob.Frame(), row.frame);
        ExpectFrame(knob.Window(), strip, int(row.frame), "stepped");
        ExpectNotifiedOnce(TakePosted(), &knob, row.code);
    }
}

TEST_F(ControlWindows, LedMeterShowsTheFrameOfItsValue) {
    HBITMAP strip = Skin(IDB_LED_METER);
    LedMeter meter;
    const RECT position = Rect(250, 10, 262, 216);
    ASSERT_TRUE(meter.Create(module_, parent_, strip, nullptr, &position, nullptr));
    meter.SetFrameCount(21);
    meter.SetRange(0, 21);
    for (int value : {0, 19, 21, 7}) {
        meter.SetValue(value);
        ExpectFrame(meter.Window(), strip, value, "meter");
    }
    // A span of 0 must hold the meter at frame 0 whatever the value, here 12.
    meter.SetRange(5, 5);
    meter.SetValue(12);
    ExpectFrame(meter.Window(), strip, 0, "empty range");
}

namespace {

// The pointer tests: each places a topmost parent and moves the display's pointer.
class PointerControls : public ControlWindowTest {
protected:
    void SetUp() override {
        ControlWindowTest::SetUp();
        // Topmost, so that ordinary windows on the display do not cover the point under the
        // pointer.
        if (MakeParent(ORIGIN_X, ORIGIN_Y, 200, 120, true) == nullptr) {
            GTEST_SKIP() << "no top-level window can be made here";
        }
    }
    // The parent is a popup without a border, so its client area starts at this screen point and a
    // control's screen position is a plain sum.
    static constexpr int ORIGIN_X = 913;
    static constexpr int ORIGIN_Y = 523;
    // As a member it is taken before SetUp and released after TearDown, so the wait for the
    // pointer comes before the test's window exists.
    PointerLock lock_;
};

POINT CursorPos() {
    POINT p = {-1, -1};
    GetCursorPos(&p);
    return p;
}

}  // namespace

TEST_F(PointerControls, ThumbWheelDragPostsPressThenOneStepPerMove) {
    HBITMAP strip = Skin(IDB_GAIN_KNOB);
    RotaryKnob knob;
    const RECT position = Rect(20, 20, 35, 65);
    ASSERT_TRUE(knob.Create(module_, parent_, strip, nullptr, &position, nullptr));
    knob.SetFrameCount(8);
    // The knob starts at 20,20 in the parent, so this is its client point 7,20, the one the press
    // carries.
    const int x = ORIGIN_X + 27, y = ORIGIN_Y + 40;
    if (!SetCursorPos(x, y) || CursorPos().y != y) {
        GTEST_SKIP() << "the pointer cannot be placed here";
    }
    Pump();
    TakePosted();

    HCURSOR drag = LoadCursorA(module_, MAKEINTRESOURCEA(IDCUR_KNOB_DRAG));
    ASSERT_NE(drag, nullptr);
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    // Set to something other than the drag cursor and the arrow, so that the last cursor check can
    // tell that it was put back.
    SetCursor(cross);
    SendMessageA(knob.Window(), WM_LBUTTONDOWN, MK_LBUTTON, At(7, 20));
    EXPECT_TRUE(knob.Dragging());
    EXPECT_EQ(GetCapture(), knob.Window());
    EXPECT_EQ(GetCursor(), drag);
    SendMessageA(knob.Window(), WM_LBUTTONDOWN, MK_LBUTTON, At(7, 20));  // not a second drag

    SetCursorPos(x, y - 30);  // far up: one step
    // All the move messages carry the same 7,0, so it is the pointer's screen position, set before
    // each message, that tells up from down.
    SendMessageA(knob.Window(), WM_MOUSEMOVE, MK_LBUTTON, At(7, 0));
    SetCursorPos(x, y - 29);  // down
    SendMessageA(knob.Window(), WM_MOUSEMOVE, MK_LBUTTON, At(7, 0));
    // Row 0 counts as a step up and makes the knob send the pointer to the row just above the last
    // one, in the start column, which drops the 5 pixels of sideways drift.
    SetCursorPos(x + 5, 0);   // past the top of the screen
    SendMessageA(knob.Window(), WM_MOUSEMOVE, MK_LBUTTON, At(7, 0));
    const int height = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(CursorPos().x, x) << "back to the drag's start column";
    EXPECT_EQ(CursorPos().y, height - 2);
    SetCursorPos(x, height - 4);  // on upward from the bottom, without a jump
    SendMessageA(knob.Window(), WM_MOUSEMOVE, MK_LBUTTON, At(7, 0));
    // Moves that the pointer changes themselves may have queued find the pointer on the row
    // already handled, so they add no step.
    Pump();
    EXPECT_EQ(knob.Frame(), 2u);
    ExpectFrame(knob.Window(), strip, 2, "dragged");

    SendMessageA(knob.Window(), WM_LBUTTONUP, 0, At(7, 0));
    EXPECT_FALSE(knob.Dragging());
    EXPECT_NE(GetCapture(), knob.Window());
    EXPECT_EQ(CursorPos().x, x);
    EXPECT_EQ(CursorPos().y, y) << "the pointer returns to where the drag began";
    EXPECT_EQ(GetCursor(), cross) << "the cursor from before the drag is back";
    // One press despite two button-down messages, then one notification for each of the four
    // moves, and none for the release.
    EXPECT_POSTED(TakePosted(), Pressed(knob.Window()), Notified(&knob, KNOB_DRAG_UP),
                  Notified(&knob, KNOB_DRAG_DOWN), Notified(&knob, KNOB_DRAG_UP), Notified(&knob, KNOB_DRAG_UP));
}

TEST_F(PointerControls, SystemButtonLooksAndClick) {
    SystemButton button;
    const RECT position = Rect(20, 20, 100, 44);
    ASSERT_TRUE(button.Create(module_, parent_, nullptr, nullptr, &position, nullptr));
    SetWindowTextA(button.Window(), "Apply");
    // This is client point 40,12, the middle of the 80 x 24 button. A release is judged by where
    // the pointer is, so it has to be there for the click below to count.
    const int x = ORIGIN_X + 60, y = ORIGIN_Y + 32;
    if (!SetCursorPos(x, y) || CursorPos().y != y || WindowFromPoint({x, y}) != button.Window()) {
        GTEST_SKIP() << "the pointer cannot be placed over the button here";
    }
    auto colour = [](int index) {
        // COLORREF has red in the low byte while Pixels has it in bits 16 to 23, so the two have
        // to be brought to one order.
        const COLORREF c = GetSysColor(index);
        return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    };
    Pump();
    Pixels flat = ReadWindow(button.Window());
    // Points on the left, right and bottom edges and one on the face near the corner, clear of the
    // caption in the middle. Light on the left and dark on the right reads as raised; the pressed
    // look below has them the other way round.
    EXPECT_EQ(flat.At(0, 10), colour(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(flat.At(79, 10), colour(COLOR_3DDKSHADOW));
    EXPECT_EQ(flat.At(40, 23), colour(COLOR_3DDKSHADOW));
    EXPECT_EQ(flat.At(3, 3), colour(COLOR_BTNFACE));

    TakePosted();
    SendMessageA(button.Window(), WM_LBUTTONDOWN, MK_LBUTTON, At(40, 12));
    EXPECT_EQ(button.Look(), 1u);
    EXPECT_EQ(GetCapture(), button.Window());
    Pump();
    Pixels pressed = ReadWindow(button.Window());
    EXPECT_EQ(pressed.At(0, 10), colour(COLOR_BTNSHADOW));
    EXPECT_EQ(pressed.At(1, 10), colour(COLOR_3DDKSHADOW));
    EXPECT_EQ(pressed.At(79, 10), colour(COLOR_BTNHIGHLIGHT));
    SendMessageA(button.Window(), WM_LBUTTONUP, 0, At(40, 12));
    EXPECT_EQ(button.Look(), 0u);
    EXPECT_NE(GetCapture(), button.Window());
    // Unlike the bitmap buttons, this kind posts no press message, just the click.
    EXPECT_POSTED(TakePosted(), Notified(&button, 0));

    // Pressed, then released with the pointer elsewhere: no click.
    SendMessageA(button.Window(), WM_KEYDOWN, VK_SPACE, 0);
    // 150,100 is outside the button, which ends at 100,44. A key release brings no position, so
    // the pointer's own position decides.
    SetCursorPos(ORIGIN_X + 150, ORIGIN_Y + 100);
    SendMessageA(button.Window(), WM_KEYUP, VK_SPACE, 0);
    EXPECT_POSTED(TakePosted());
}

TEST_F(ControlWindows, PostedWordsMatchOnlyTheReceiversLiveControls) {
    auto a = std::make_unique<BitmapButton>();
    BitmapButton b, stranger;
    const RECT ra = Rect(10, 10, 30, 30), rb = Rect(40, 10, 60, 30), rs = Rect(70, 10, 90, 30);
    ASSERT_TRUE(a->Create(module_, parent_, nullptr, nullptr, &ra, nullptr));
    ASSERT_TRUE(b.Create(module_, parent_, nullptr, nullptr, &rb, nullptr));
    ASSERT_TRUE(stranger.Create(module_, parent_, nullptr, nullptr, &rs, nullptr));
    b.flags = BUTTON_MOMENTARY;
    TakePosted();
    SendMessageA(b.Window(), WM_LBUTTONDOWN, MK_LBUTTON, At(1, 1));
    SendMessageA(b.Window(), WM_LBUTTONUP, 0, At(1, 1));
    const std::vector<PostedMessage> got = TakePosted();
    ASSERT_EQ(got.size(), 2u);

    KvControl* own[] = {a.get(), nullptr, &b};
    // got[0] is the press with b's window, got[1] the notification with b's address; each lookup
    // must accept its own kind of word and refuse the other, and get past the null slot in front
    // of b.
    EXPECT_EQ(KvControl::MatchPressed(got[0].wParam, own, 3), &b);
    EXPECT_EQ(KvControl::MatchNotify(got[1].wParam, own, 3), &b);
    EXPECT_EQ(KvControl::MatchNotify(got[0].wParam, own, 3), nullptr) << "a window is not a control";
    EXPECT_EQ(KvControl::MatchPressed(got[1].wParam, own, 3), nullptr) << "a control is not a window";
    EXPECT_EQ(KvControl::MatchNotify(reinterpret_cast<WPARAM>(&stranger), own, 3), nullptr);
    EXPECT_EQ(KvControl::MatchPressed(reinterpret_cast<WPARAM>(stranger.Window()), own, 3), nullptr);

    // A notification that arrives after its control was deleted matches nothing.
    const WPARAM stale = reinterpret_cast<WPARAM>(a.get());
    const WPARAM staleWindow = reinterpret_cast<WPARAM>(a->Window());
    a.reset();
    // own[0] still holds the deleted control's address, so equal addresses are not enough: the
    // match also has to find the control live, without reading the deleted object.
    EXPECT_EQ(KvControl::MatchNotify(stale, own, 3), nullptr);
    EXPECT_EQ(KvControl::MatchPressed(staleWindow, own, 3), nullptr);
}

TEST(SkinResources, EveryControlSkinIsInTheLibraryAtItsSize) {
    HMODULE module = LoadLibraryA("KvMirelFx.wac");
    ASSERT_NE(module, nullptr);
    const struct {
        int id;
        int width, height, frames;
    } rows[] = {
        {IDB_TAB_EQUALIZER, 76, 38, 2}, {IDB_TAB_ROOM, 76, 38, 2},       {IDB_TAB_TUBE_AMP, 76, 38, 2},
        {IDB_TRAY_BUTTON, 44, 22, 2},   {IDB_TOGGLE_PRESETS, 162, 45, 3}, {IDB_TOGGLE_POWER, 162, 45, 3},
        {IDB_LED_METER, 264, 206, 22},  {IDB_GAIN_KNOB, 135, 45, 9},      {IDB_GAIN_GLYPHS, 289, 81, 0},
    };
    for (const auto& row : rows) {
        HBITMAP b = LoadBitmapA(module, MAKEINTRESOURCEA(row.id));
        ASSERT_NE(b, nullptr) << "bitmap " << row.id;
        BITMAP info = {};
        GetObjectA(b, sizeof(info), &info);
        EXPECT_EQ(info.bmWidth, row.width) << "bitmap " << row.id;
        EXPECT_EQ(info.bmHeight, row.height) << "bitmap " << row.id;
        // Every frame of a strip looks different, so a frame on screen names its state.
        const int w = row.frames > 0 ? row.width / row.frames : 0;
        // The glyph sheet has 0 frames and skips this; the meter's strip is cut at 264 / 22 = 12
        // pixels and compared in 231 pairs.
        for (int i = 0; i < row.frames; ++i) {
            for (int j = i + 1; j < row.frames; ++j) {
                EXPECT_FALSE(ReadBitmap(b, i * w, 0, w, row.height) == ReadBitmap(b, j * w, 0, w, row.height))
                    << "bitmap " << row.id << " frames " << i << " and " << j;
            }
        }
        DeleteObject(b);
    }
    HCURSOR drag = LoadCursorA(module, MAKEINTRESOURCEA(IDCUR_KNOB_DRAG));
    EXPECT_NE(drag, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(drag, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 15u);
    EXPECT_EQ(info.yHotspot, 15u);
    // GetIconInfo makes new bitmaps that the caller has to delete; a monochrome cursor has no
    // colour bitmap, hence the check.
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
}

TEST_F(ControlWindows, ScreenshotOfEveryKind) {
    // One window with every kind, as the editor lays out its frame's controls, written
    // to controls.png in the build tree for a person to look at.
    SetWindowPos(parent_, nullptr, 0, 0, 330, 250, SWP_NOMOVE | SWP_NOZORDER);
    BitmapButton tabs[3], tray, toggles[2], logo;
    LedMeter meters[4];
    TextDisplay displays[2];
    RotaryKnob knobs[2];
    SystemButton push;
    const int tabSkins[3] = {IDB_TAB_EQUALIZER, IDB_TAB_ROOM, IDB_TAB_TUBE_AMP};
    for (int i = 0; i < 3; ++i) {
        const RECT r = Rect(10, 10 + 38 * i, 48, 48 + 38 * i);
        ASSERT_TRUE(tabs[i].Create(module_, parent_, Skin(tabSkins[i]), nullptr, &r, nullptr));
        tabs[i].SetState(i == 1 ? 1 : 0, false);
    }
    const RECT trayRect = Rect(296, 10, 318, 32);
    ASSERT_TRUE(tray.Create(module_, parent_, Skin(IDB_TRAY_BUTTON), nullptr, &trayRect, nullptr));
    const int toggleSkins[2] = {IDB_TOGGLE_PRESETS, IDB_TOGGLE_POWER};
    const RECT hit = Rect(3, 3, 34, 23);
    for (int i = 0; i < 2; ++i) {
        const RECT r = Rect(60, 10 + 50 * i, 114, 55 + 50 * i);
        ASSERT_TRUE(toggles[i].Create(module_, parent_, Skin(toggleSkins[i]), nullptr, &r, &hit));
        toggles[i].flags = BUTTON_LATCH | BUTTON_HAS_FRAMES;
        toggles[i].SetState(1, false);
    }
    HBITMAP meterStrip = Skin(IDB_LED_METER);
    const int levels[4] = {12, 15, 19, 21};
    for (int i = 0; i < 4; ++i) {
        // The meters are 12 wide with gaps of 3 and one of 11 between the pairs: x is 230, 245,
        // 268 and 283.
        const int x = 230 + 15 * i + (i >= 2 ? 8 : 0);
        const RECT r = Rect(x, 36, x + 12, 242);
        ASSERT_TRUE(meters[i].Create(module_, parent_, meterStrip, nullptr, &r, nullptr));
        meters[i].SetFrameCount(21);
        meters[i].SetRange(0, 21);
        meters[i].SetValue(levels[i]);
    }
    HBITMAP glyphs = Skin(IDB_GAIN_GLYPHS), knobStrip = Skin(IDB_GAIN_KNOB);
    const char* texts[2] = {"-35", "00"};
    for (int i = 0; i < 2; ++i) {
        const RECT d = Rect(140, 130 + 45 * i, 216, 156 + 45 * i), k = Rect(120, 120 + 45 * i, 135, 165 + 45 * i);
        ASSERT_TRUE(displays[i].Create(module_, parent_, glyphs, nullptr, &d, nullptr));
        displays[i].glyphWidth = 19;
        displays[i].pointPosition = 1;
        displays[i].SetText(texts[i]);
        ASSERT_TRUE(knobs[i].Create(module_, parent_, knobStrip, nullptr, &k, nullptr));
        knobs[i].SetFrameCount(8);
        knobs[i].SetFrame(3 * i);
    }
    const RECT pushRect = Rect(10, 130, 100, 154), logoRect = Rect(10, 170, 100, 240);
    ASSERT_TRUE(push.Create(module_, parent_, nullptr, nullptr, &pushRect, nullptr));
    SetWindowTextA(push.Window(), "KvControl");
    ASSERT_TRUE(logo.Create(module_, parent_, nullptr, LoadCursorA(nullptr, IDC_HAND), &logoRect, nullptr));
    InvalidateRect(parent_, nullptr, TRUE);
    Pump();

    const Pixels shot = ReadWindow(parent_);
    EXPECT_TRUE(WritePng(shot, "controls.png"));
    // The screenshot holds what the controls paint: a meter and a tab, pixel for pixel.
    Pixels meter;
    meter.width = 12;
    meter.height = 206;
    meter.rgb.clear();
    // Cuts the first meter out of the screenshot, row by row as Pixels stores them. It shows value
    // 12, and frame 12 starts at 12 * 12 = 144 in the strip.
    for (int y = 36; y < 242; ++y) {
        for (int x = 230; x < 242; ++x) {
            meter.rgb.push_back(shot.At(x, y));
        }
    }
    EXPECT_TRUE(meter == ReadBitmap(meterStrip, 12 * 12, 0, 12, 206));
    EXPECT_EQ(shot.At(50, 200), PARENT_COLOUR) << "the logo's hot area shows the parent";
}
