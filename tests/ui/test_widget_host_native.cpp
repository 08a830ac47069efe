// The widget host against the native stand-in of its Win32 layer: frame gating,
// composing over the clean layer, routing, focus and its ring, Tab order, capture and
// timers.
#include <gtest/gtest.h>

#include <memory>

#include "platform/surface_window.h"
#include "tests/ui/probe_widget.h"
#include "ui/animator.h"
#include "ui/box_widget.h"
#include "ui/focus_frame_widget.h"
#include "ui/widget_host.h"

namespace {

HWND const WINDOW = reinterpret_cast<HWND>(uintptr_t(0x4000));

LPARAM Point(int32_t x, int32_t y) { return LPARAM((uint32_t(uint16_t(x))) | (uint32_t(uint16_t(y)) << 16)); }

class HostTest : public testing::Test {
protected:
    void SetUp() override {
        fake().Reset();
        fake().tick = 1000;
        host = std::make_unique<WidgetHost>("C:\\Mirel\\KvMirel.chm");
        ASSERT_EQ(host->Create(WINDOW, 10, 8), 0);
        host->framePeriod = 20;
    }
    void TearDown() override {
        host->Release();
        host.reset();
    }

    static SurfaceFake& fake() { return TheSurfaceFake(); }

    ProbeWidget* AddProbe(int32_t x, int32_t y, int32_t w, int32_t h) {
        auto* probe = new ProbeWidget(host.get(), 0);
        host->AddWidget(probe);
        probe->SetRect(x, y, w, h);
        probe->visible = 1;
        return probe;
    }

    // Draws one frame: moves the tick past the frame period first.
    void Frame() {
        fake().tick += host->framePeriod;
        host->Tick();
    }

    uint32_t Back(int32_t x, int32_t y) const {
        return static_cast<uint32_t*>(host->backBuffer.pixels)[y * host->backBuffer.stride + x];
    }
    uint32_t Screen(int32_t x, int32_t y) const { return fake().screen.pixels[size_t(y) * fake().screen.width + x]; }

    void Key(UINT message, uint32_t key) { host->HandleMessage(WINDOW, message, key, 0); }

    std::unique_ptr<WidgetHost> host;
};

}  // namespace

TEST_F(HostTest, CreateBuildsTheRootAndAHiddenFocusRing) {
    EXPECT_EQ(host->GetHelpPath(), "C:\\Mirel\\KvMirel.chm");
    ASSERT_NE(host->root, nullptr);
    EXPECT_EQ(host->root->width, 10);
    EXPECT_EQ(host->root->height, 8);
    ASSERT_NE(host->focusRing, nullptr);
    EXPECT_EQ(host->focusRing->parent, host->root);
    EXPECT_EQ(host->focusRing->colour, 0xC8C8C8u);
    EXPECT_EQ(host->focusRing->effectiveTransparency, 50u);
    EXPECT_EQ(host->focusRing->tickLength, 3);
    EXPECT_EQ(host->focusRing->visible, 0);
    EXPECT_EQ(host->pixelFormat.bitsPerPixel, 32u);
    EXPECT_EQ(host->strideBytes, 40u);
}

TEST_F(HostTest, FailedCreateDrawsNothing) {
    WidgetHost other("");
    fake().layersLeft = 0;
    EXPECT_EQ(other.Create(WINDOW, 10, 8), 1);
    const int copies = fake().copies;
    fake().tick += 100;
    other.Tick();
    EXPECT_EQ(fake().copies, copies);
    other.Release();
}

TEST_F(HostTest, FramesAreGatedByTheFramePeriod) {
    struct Step {
        uint32_t tick;
        bool drawn;
    } steps[] = {
        {2000, true}, {2005, false}, {2019, false}, {2020, true}, {2039, false}, {2040, true},
    };
    int copies = fake().copies, sleeps = fake().sleeps;
    for (const Step& s : steps) {
        fake().tick = s.tick;
        host->Tick();
        EXPECT_EQ(fake().copies - copies, s.drawn ? 1 : 0) << s.tick;
        EXPECT_EQ(fake().sleeps - sleeps, s.drawn ? 0 : 1) << s.tick;
        copies = fake().copies;
        sleeps = fake().sleeps;
    }
    // The wrap of the tick count is harmless.
    host->lastFrameTick = 0xFFFFFFF0u;
    fake().tick = 4;
    host->Tick();
    EXPECT_EQ(fake().copies, copies + 1);
}

TEST_F(HostTest, FramesComposeTheTreeOverTheCleanLayerAtTheBlitOffset) {
    std::vector<uint32_t> picture;
    for (uint32_t i = 0; i < 8 * 6; ++i) {
        picture.push_back(0x100000 + i);
    }
    NativeBitmap background(8, 6);
    background.pixels = picture;
    ASSERT_TRUE(host->SetBackground(&background));
    auto* box = new BoxWidget(host.get(), 0);
    box->style = BOX_FILLED;
    box->colour = 0xFFFFFF;
    host->AddWidget(box);
    box->SetRect(2, 2, 3, 2);
    box->visible = 1;
    host->blitRect[0] = 26;
    host->blitRect[1] = 26;

    // The root is not shown yet: the frame is the back buffer alone, which after the
    // first frame holds the clean picture.
    Frame();
    Frame();
    EXPECT_EQ(Screen(26 + 3, 26 + 3), picture[3 * 8 + 3]);

    host->ShowRoot();
    Frame();
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            const bool inBox = x >= 2 && x <= 4 && y >= 2 && y <= 3;
            const uint32_t clean = (x < 8 && y < 6) ? picture[size_t(y) * 8 + x] : 0;
            ASSERT_EQ(Screen(26 + x, 26 + y), inBox ? 0xFFFFFFu : clean) << x << "," << y;
            // After the frame the back buffer is the clean picture again.
            ASSERT_EQ(Back(x, y), clean) << x << "," << y;
        }
    }
    EXPECT_EQ(Screen(25, 26), 0u);
    EXPECT_EQ(Screen(36, 26), 0u);

    // Without the restore a frame draws over the previous one.
    host->restoreAfterFrame = 0;
    Frame();
    EXPECT_EQ(Back(3, 3), 0xFFFFFFu);
}

TEST_F(HostTest, CleanLayerAndBackgroundFailures) {
    EXPECT_TRUE(host->SetBackground(nullptr));
    EXPECT_EQ(host->hasBackground, 0);

    NativeBitmap grey(10, 8, 0x404040);
    ASSERT_TRUE(host->SetBackground(&grey));
    NativeBitmap unreadable(10, 8, 0xFFFFFF);
    unreadable.unreadable = true;
    EXPECT_FALSE(host->SetBackground(&unreadable));
    EXPECT_EQ(host->backgroundBitmap, &grey);

    // An invisible widget still renders into the clean layer; without fromBackground the
    // layer keeps what it had.
    BoxWidget stamp(host.get(), 0);
    stamp.style = BOX_FILLED;
    stamp.colour = 0x00FF00;
    stamp.SetRect(0, 0, 1, 1);
    ASSERT_TRUE(host->RenderCleanLayer(&stamp, false));
    Frame();
    EXPECT_EQ(Back(0, 0), 0x00FF00u);
    EXPECT_EQ(Back(5, 5), 0x404040u);
    stamp.SetRect(1, 1, 1, 1);
    ASSERT_TRUE(host->RenderCleanLayer(&stamp, false));
    Frame();
    EXPECT_EQ(Back(0, 0), 0x00FF00u);  // the first stamp is still there
    EXPECT_EQ(Back(1, 1), 0x00FF00u);
    ASSERT_TRUE(host->RenderCleanLayer(nullptr, true));
    Frame();
    EXPECT_EQ(Back(0, 0), 0x404040u);

    WidgetHost other("");
    ASSERT_EQ(other.Create(WINDOW, 4, 4), 0);
    fake().layersLeft = 0;
    EXPECT_FALSE(other.SetBackground(&grey));
    EXPECT_FALSE(other.RenderCleanLayer(nullptr, true));
    other.Release();
}

TEST_F(HostTest, ButtonAndKeyFlagsMapToModifierBits) {
    const struct {
        uint32_t keyState, modifiers;
    } table[] = {
        {MK_LBUTTON, MODIFIER_LEFT_BUTTON},
        {MK_MBUTTON, MODIFIER_MIDDLE_BUTTON},
        {MK_RBUTTON, MODIFIER_RIGHT_BUTTON},
        {MK_CONTROL, MODIFIER_CTRL},
        {MK_SHIFT, MODIFIER_SHIFT},
        {MK_LBUTTON | MK_SHIFT | MK_CONTROL, MODIFIER_LEFT_BUTTON | MODIFIER_SHIFT | MODIFIER_CTRL},
        {0, 0},
    };
    ProbeWidget* probe = AddProbe(0, 0, 9, 7);
    host->ShowRoot();
    for (const auto& row : table) {
        EXPECT_EQ(MouseModifiers(row.keyState), row.modifiers);
        probe->mouse.clear();
        host->HandleMessage(WINDOW, WM_LBUTTONDOWN, row.keyState, Point(1, 1));
        ASSERT_EQ(probe->mouse.size(), 1u);
        EXPECT_EQ(probe->mouse[0].modifiers, row.modifiers);
    }

    // Key events carry only Ctrl and Shift, read from the keyboard state.
    host->SetFocus(probe);
    fake().ctrlDown = true;
    Key(WM_KEYDOWN, 'S');
    fake().shiftDown = true;
    fake().ctrlDown = false;
    Key(WM_CHAR, 'S');
    Key(WM_KEYUP, 'S');
    ASSERT_EQ(probe->keys.size(), 3u);
    EXPECT_EQ(probe->keys[0], (ProbeEvent{KEY_DOWN, MODIFIER_CTRL, 'S', 0}));
    EXPECT_EQ(probe->keys[1], (ProbeEvent{KEY_CHAR, MODIFIER_SHIFT, 'S', 0}));
    EXPECT_EQ(probe->keys[2], (ProbeEvent{KEY_UP, MODIFIER_SHIFT, 'S', 0}));
}

TEST_F(HostTest, MouseAndWheelRouting) {
    ProbeWidget* corner = AddProbe(0, 0, 4, 4);
    host->ShowRoot();

    // Left of the surface the unsigned words hit nothing, but the pointer is kept signed.
    EXPECT_FALSE(host->HandleMessage(WINDOW, WM_LBUTTONDOWN, MK_LBUTTON, Point(-1, 2)));
    EXPECT_TRUE(corner->mouse.empty());
    EXPECT_EQ(host->lastPointerX, -1);
    EXPECT_EQ(corner->GetPointerX(), -1);
    // Even a child that reaches left of the surface is not hit there: the root sees the
    // point as x = 65535.
    ProbeWidget* overhang = AddProbe(-6, 5, 4, 2);
    EXPECT_FALSE(host->HandleMessage(WINDOW, WM_LBUTTONDOWN, MK_LBUTTON, Point(-3, 6)));
    EXPECT_TRUE(overhang->mouse.empty());
    host->root->RemoveChild(overhang);
    delete overhang;

    const WPARAM towardUser = WPARAM(uint32_t(uint16_t(int16_t(-120))) << 16 | MK_SHIFT);
    EXPECT_TRUE(host->HandleMessage(WINDOW, WM_MOUSEWHEEL, towardUser, Point(2, 3)));
    ASSERT_EQ(corner->wheel.size(), 1u);
    EXPECT_EQ(int32_t(corner->wheel[0].kind), -120);
    EXPECT_EQ(corner->wheel[0].modifiers, MODIFIER_SHIFT);
    EXPECT_EQ(corner->wheel[0].x, 2);

    const struct {
        UINT message;
        MouseEventKind kind;
    } kinds[] = {{WM_MOUSEMOVE, MOUSE_MOVE}, {WM_LBUTTONDOWN, MOUSE_DOWN}, {WM_LBUTTONUP, MOUSE_UP},
                 {WM_LBUTTONDBLCLK, MOUSE_DOUBLE_CLICK}};
    for (const auto& k : kinds) {
        corner->mouse.clear();
        host->HandleMessage(WINDOW, k.message, MK_LBUTTON, Point(1, 1));
        ASSERT_EQ(corner->mouse.size(), 1u);
        EXPECT_EQ(corner->mouse[0].kind, uint32_t(k.kind));
    }
}

TEST_F(HostTest, CaptureGetsEveryEventInItsOwnCoordinates) {
    ProbeWidget* held = AddProbe(100, 50, 5, 5);
    ProbeWidget* other = AddProbe(0, 0, 20, 20);
    host->ShowRoot();
    ASSERT_TRUE(host->SetCapture(held));
    EXPECT_EQ(fake().capture, WINDOW);
    EXPECT_FALSE(host->SetCapture(other));
    EXPECT_FALSE(host->SetCapture(held));
    EXPECT_EQ(host->capture, held);

    host->HandleMessage(WINDOW, WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 10));
    host->HandleMessage(WINDOW, WM_MOUSEMOVE, 0, Point(-3, 2));
    host->HandleMessage(WINDOW, WM_MOUSEWHEEL, WPARAM(120u << 16), Point(101, 52));
    ASSERT_EQ(held->mouse.size(), 2u);
    EXPECT_EQ(held->mouse[0], (ProbeEvent{MOUSE_DOWN, MODIFIER_LEFT_BUTTON, -90, -40}));
    EXPECT_EQ(held->mouse[1], (ProbeEvent{MOUSE_MOVE, 0, -103, -48}));
    ASSERT_EQ(held->wheel.size(), 1u);
    EXPECT_EQ(held->wheel[0], (ProbeEvent{120, 0, 1, 2}));
    EXPECT_TRUE(other->mouse.empty());

    host->ReleaseCapture();
    EXPECT_EQ(host->capture, nullptr);
    EXPECT_EQ(fake().capture, nullptr);
    host->HandleMessage(WINDOW, WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 10));
    EXPECT_EQ(other->mouse.size(), 1u);
    host->ReleaseCapture();  // released again even without a holder
    EXPECT_EQ(fake().captureReleases, 2);
}

TEST_F(HostTest, TabOrderWrapsBothWays) {
    ProbeWidget* a = AddProbe(1, 1, 2, 2);
    ProbeWidget* b = AddProbe(4, 1, 2, 2);
    ProbeWidget* c = AddProbe(7, 1, 2, 2);
    ProbeWidget* outsider = AddProbe(1, 5, 2, 2);

    host->SetFocus(a);
    Key(WM_CHAR, 9);  // empty Tab list
    EXPECT_EQ(host->focused, a);

    host->tabOrder = {a, b, c};
    const struct {
        bool shift;
        Widget* expected;
    } presses[] = {{false, b}, {false, c}, {false, a}, {true, c}, {true, b}, {true, a}};
    for (const auto& p : presses) {
        fake().shiftDown = p.shift;
        Key(WM_CHAR, 9);
        EXPECT_EQ(host->focused, p.expected);
    }
    EXPECT_EQ(a->gotFocus, 3);
    EXPECT_EQ(a->lostFocus, 2);

    host->SetFocus(outsider);
    fake().shiftDown = false;
    Key(WM_CHAR, 9);
    EXPECT_EQ(host->focused, outsider);
    // A Tab key-down is not a Tab: only the character moves the focus.
    Key(WM_KEYDOWN, 9);
    EXPECT_EQ(host->focused, outsider);
}

namespace {

bool SwallowTab(void* context, KeyEventKind kind, uint32_t, uint32_t key) {
    ++*static_cast<int*>(context);
    return kind == KEY_CHAR && key == 9;
}

}  // namespace

TEST_F(HostTest, HostKeyHookComesBeforeTabAndTheFocusedWidget) {
    ProbeWidget* a = AddProbe(1, 1, 2, 2);
    ProbeWidget* b = AddProbe(4, 1, 2, 2);
    host->tabOrder = {a, b};
    host->SetFocus(a);
    int calls = 0;
    host->keyHook = SwallowTab;
    host->keyHookContext = &calls;
    Key(WM_CHAR, 9);
    EXPECT_EQ(host->focused, a);
    EXPECT_TRUE(a->keys.empty());
    Key(WM_CHAR, 'x');
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(a->keys.size(), 1u);
}

TEST_F(HostTest, FocusRingGlidesToTheFocusedWidget) {
    ProbeWidget* a = AddProbe(3, 3, 4, 2);
    ProbeWidget* late = AddProbe(0, 0, 1, 1);  // added after the ring: on top of it
    host->ShowRoot();
    host->SetFocus(a);
    EXPECT_EQ(host->root->children.front(), host->focusRing);
    EXPECT_EQ(host->focusRing->visible, 0);
    EXPECT_TRUE(a->hasFocus);
    Frame();
    EXPECT_EQ(host->focusRing->visible, 1);
    for (int i = 1; i < 7; ++i) {
        Frame();
    }
    FocusFrameWidget* ring = host->focusRing;
    EXPECT_EQ(ring->x, 1);
    EXPECT_EQ(ring->y, 1);
    EXPECT_EQ(ring->width, 8);
    EXPECT_EQ(ring->height, 6);
    Frame();
    EXPECT_TRUE(host->animator->records.empty());
    (void)late;

    // Focusing the focused widget again changes nothing, not even a hidden ring.
    ring->visible = 0;
    host->SetFocus(a);
    EXPECT_EQ(ring->visible, 0);
}

TEST_F(HostTest, WidgetsWithoutARingHideItAndCancelItsGlide) {
    ProbeWidget* a = AddProbe(3, 3, 4, 2);
    ProbeWidget* plain = AddProbe(1, 1, 2, 2);
    plain->showsFocusRing = 0;
    ProbeWidget* still = AddProbe(5, 5, 2, 1);
    still->animatesFocusRing = 0;
    host->ShowRoot();

    host->SetFocus(a);  // a glide that has not begun
    host->SetFocus(plain);
    EXPECT_TRUE(host->animator->records.empty());
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_EQ(host->focusRing->visible, 0);
    }

    host->SetFocus(a);  // a glide that has not begun ...
    host->SetFocus(still);  // ... is dropped: the ring is placed at once
    EXPECT_TRUE(host->animator->records.empty());
    EXPECT_EQ(host->focusRing->visible, 1);
    EXPECT_EQ(host->focusRing->x, 3);
    EXPECT_EQ(host->focusRing->width, 6);
    EXPECT_EQ(host->focusRing->height, 5);
    host->SetFocus(nullptr);
    EXPECT_EQ(host->focusRing->visible, 0);
    EXPECT_EQ(still->lostFocus, 1);
}

TEST_F(HostTest, WindowFocusIsRememberedAndRestored) {
    ProbeWidget* a = AddProbe(3, 3, 4, 2);
    fake().focusWindow = nullptr;  // another window holds the keyboard focus
    host->SetFocus(a);
    EXPECT_EQ(host->focusToRestore, a);

    fake().focusWindow = WINDOW;
    host->HandleMessage(WINDOW, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(host->focused, nullptr);
    EXPECT_EQ(host->focusToRestore, a);
    EXPECT_EQ(a->lostFocus, 1);
    host->HandleMessage(WINDOW, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(host->focused, a);
    EXPECT_EQ(a->gotFocus, 2);
}

TEST_F(HostTest, AFocusHandlerMayMoveTheFocusOn) {
    ProbeWidget* screen = AddProbe(0, 0, 9, 7);
    ProbeWidget* first = AddProbe(1, 1, 2, 2);
    fake().focusWindow = WINDOW;
    screen->onGotFocus = [&] { host->SetFocus(first); };
    host->SetFocus(screen);
    EXPECT_EQ(host->focused, first);
    EXPECT_FALSE(screen->hasFocus);
    EXPECT_TRUE(first->hasFocus);
    // The ring glides around the widget that ended with the focus, not the screen.
    ASSERT_EQ(host->animator->records.size(), 1u);
    const Widget* place = host->animator->records.front()->target;
    EXPECT_EQ(place->x, -1);
    EXPECT_EQ(place->y, -1);
    EXPECT_EQ(place->width, 6);
    EXPECT_EQ(place->height, 6);

    // While another window has the keyboard focus, the widget to restore is the one that
    // ended with the focus too.
    host->SetFocus(nullptr);
    fake().focusWindow = nullptr;
    host->SetFocus(screen);
    EXPECT_EQ(host->focused, first);
    EXPECT_EQ(host->focusToRestore, first);

    // A focus handler that runs while the window loses the focus: the widget it focused
    // is the one to restore, and nothing keeps the focus.
    fake().focusWindow = WINDOW;
    ProbeWidget* other = AddProbe(5, 5, 1, 1);
    first->onLostFocus = [&] { host->SetFocus(other); };
    host->HandleMessage(WINDOW, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(host->focused, nullptr);
    EXPECT_EQ(host->focusToRestore, other);
}

TEST_F(HostTest, TimerIdsAreTheSmallestFreeOnes) {
    ProbeWidget* w = AddProbe(0, 0, 1, 1);
    EXPECT_EQ(host->SetTimer(w, 10, false), 1u);
    EXPECT_EQ(host->SetTimer(w, 10, false), 2u);
    EXPECT_EQ(host->SetTimer(w, 10, false), 3u);
    EXPECT_TRUE(host->KillTimer(2));
    EXPECT_EQ(host->SetTimer(w, 30, true), 2u);
    EXPECT_EQ(fake().timers.at(2), 30u);
    EXPECT_FALSE(host->KillTimer(9));

    fake().refuseTimers = true;
    EXPECT_EQ(host->SetTimer(w, 10, false), 0u);
    EXPECT_EQ(host->timers.size(), 3u);
    fake().refuseKills = true;
    EXPECT_FALSE(host->KillTimer(1));
    EXPECT_EQ(host->timers.size(), 3u);
}

TEST_F(HostTest, RepeatingAndOneShotTimers) {
    ProbeWidget* w = AddProbe(0, 0, 1, 1);
    const uint32_t repeating = host->SetTimer(w, 10, false);
    const uint32_t once = host->SetTimer(w, 10, true);
    for (int i = 0; i < 3; ++i) {
        host->HandleMessage(WINDOW, WM_TIMER, repeating, 0);
        host->HandleMessage(WINDOW, WM_TIMER, once, 0);
    }
    host->HandleMessage(WINDOW, WM_TIMER, 77, 0);  // unknown ids are ignored
    EXPECT_EQ(w->timerCalls, 4);
    EXPECT_EQ(fake().timers.count(repeating), 1u);
    EXPECT_EQ(fake().timers.count(once), 0u);
    EXPECT_EQ(host->timers.size(), 1u);
}

TEST_F(HostTest, OneShotTimersSurviveHandlersThatChangeTheTimers) {
    ProbeWidget* w = AddProbe(0, 0, 1, 1);
    // A handler that starts another timer: its own one-shot record is still killed.
    const uint32_t first = host->SetTimer(w, 10, true);
    uint32_t started = 0;
    w->onTimer = [&] { started = host->SetTimer(w, 50, false); };
    host->HandleMessage(WINDOW, WM_TIMER, first, 0);
    EXPECT_EQ(started, 2u);
    ASSERT_EQ(host->timers.size(), 1u);
    EXPECT_EQ(host->timers.front().id, started);
    EXPECT_EQ(fake().timers.count(first), 0u);

    // A handler that kills its own timer and reuses the id for a new one: the new one stays.
    ASSERT_TRUE(host->KillTimer(started));
    const uint32_t again = host->SetTimer(w, 10, true);
    uint32_t reused = 0;
    w->onTimer = [&] {
        host->KillTimer(again);
        reused = host->SetTimer(w, 40, true);
    };
    host->HandleMessage(WINDOW, WM_TIMER, again, 0);
    EXPECT_EQ(reused, again);
    ASSERT_EQ(host->timers.size(), 1u);
    EXPECT_EQ(fake().timers.at(reused), 40u);
}

TEST_F(HostTest, DestructionWithAGlideUnderwayLeavesNothingBehind) {
    ProbeWidget* a = AddProbe(3, 3, 4, 2);
    host->SetFocus(a);
    Frame();
    host->SetFocus(nullptr);
    host->tabOrder = {a};
    host->SetTimer(a, 5, false);
    // TearDown releases and deletes the host; ASan reports any leak or double delete.
    host->SetFocus(a);
}

TEST_F(HostTest, CreateAfterReleaseRebuildsTheBackground) {
    NativeBitmap grey(10, 8, 0x404040);
    ASSERT_TRUE(host->SetBackground(&grey));
    host->Release();
    EXPECT_EQ(host->backBuffer.dc, nullptr);
    ASSERT_EQ(host->Create(WINDOW, 10, 8), 0);
    Frame();
    EXPECT_EQ(Back(9, 7), 0x404040u);
    // Creating again without a release replaces the layers instead of leaking them.
    ASSERT_EQ(host->Create(WINDOW, 10, 8), 0);
    Frame();
    EXPECT_EQ(Back(0, 0), 0x404040u);
}

TEST_F(HostTest, NestedWidgetsGetPointsAndCaptureInTheirOwnCoordinates) {
    auto* parent = new Widget(host.get(), 0);
    host->AddWidget(parent);
    parent->visible = 1;
    parent->SetRect(20, 10, 50, 40);
    auto* child = new ProbeWidget(host.get(), 1);
    parent->AddChild(child);
    child->visible = 1;
    child->SetRect(5, 7, 10, 10);  // absolute (25, 17)
    auto* grandchild = new ProbeWidget(host.get(), 2);
    child->AddChild(grandchild);
    grandchild->visible = 1;
    child->SetRect(5, 7, 10, 10);
    grandchild->SetRect(1, 2, 4, 4);  // absolute (26, 19)
    host->ShowRoot();

    // Routing hands the point down in each level's coordinates.
    host->HandleMessage(WINDOW, WM_LBUTTONDOWN, MK_LBUTTON, Point(27, 20));
    ASSERT_EQ(child->mouse.size(), 1u);
    EXPECT_EQ(child->mouse[0], (ProbeEvent{MOUSE_DOWN, MODIFIER_LEFT_BUTTON, 2, 3}));
    EXPECT_EQ(child->GetPointerX(), 2);
    EXPECT_EQ(child->GetPointerY(), 3);
    EXPECT_EQ(grandchild->GetPointerX(), 1);
    EXPECT_EQ(grandchild->GetPointerY(), 1);
    const WPARAM notch = WPARAM(120u << 16);
    host->HandleMessage(WINDOW, WM_MOUSEWHEEL, notch, Point(33, 25));
    ASSERT_EQ(child->wheel.size(), 1u);
    EXPECT_EQ(child->wheel[0], (ProbeEvent{120, 0, 8, 8}));

    // A grandchild holding the capture gets everything relative to its absolute place.
    ASSERT_TRUE(host->SetCapture(grandchild));
    host->HandleMessage(WINDOW, WM_MOUSEMOVE, 0, Point(10, 10));
    host->HandleMessage(WINDOW, WM_MOUSEWHEEL, notch, Point(30, 30));
    ASSERT_EQ(grandchild->mouse.size(), 1u);
    EXPECT_EQ(grandchild->mouse[0], (ProbeEvent{MOUSE_MOVE, 0, -16, -9}));
    ASSERT_EQ(grandchild->wheel.size(), 1u);
    EXPECT_EQ(grandchild->wheel[0], (ProbeEvent{120, 0, 4, 11}));
    EXPECT_EQ(child->mouse.size(), 1u);
    host->ReleaseCapture();
}

TEST_F(HostTest, AnAnimationStartsFromTheLevelTheParentGives) {
    auto* parent = new Widget(host.get(), 0);
    host->AddWidget(parent);
    auto* child = new ProbeWidget(host.get(), 1);
    parent->AddChild(child);
    parent->SetSubtreeTransparency(100);
    ASSERT_EQ(child->effectiveTransparency, 100u);
    auto* target = new ProbeWidget(nullptr, 0);
    target->SetTransparency(50);
    // From the effective 100 to 50 in two steps: own levels 75 and 50 over the inherited 100.
    host->animator->Add(ANIM_TRANSPARENCY, child, target, nullptr, 2, true, nullptr, nullptr);
    host->animator->Step();
    EXPECT_EQ(child->transparency, 75u);
    EXPECT_EQ(child->effectiveTransparency, 175u);
    host->animator->Step();
    EXPECT_EQ(child->transparency, 50u);
    host->animator->Step();
}
