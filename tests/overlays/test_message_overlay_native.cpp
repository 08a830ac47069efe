// The message overlay: its layout on the canvas, the mouse it swallows, and OK, which
// must call back once and leave the host holding nothing of the overlay or of widgets
// deleted meanwhile (run under ASan too).
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/overlays/message_overlay.h"
#include "tests/support/screen_fixture.h"
#include "ui/key_codes.h"

namespace {

class MessageOverlayTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        host->ShowRoot();
        // A screen underneath with two buttons in the Tab order, the first focused.
        screen = new Widget(host.get(), 0);
        host->AddWidget(screen);
        screen->SetRect(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT);
        screen->visible = 1;
        for (int i = 0; i < 2; ++i) {
            auto* b = new ButtonWidget(host.get(), 10 + i);
            b->SetFont(host->defaultFont, 0xFFFFFF, 1);
            b->SetRect(161, 237 - 30 * i, 50, 20);  // the first one right under OK
            b->colour = 0x00FF00;
            b->visible = 1;
            screen->AddChild(b);
            b->clickCallback = [](void* self, uint32_t id) { static_cast<MessageOverlayTest*>(self)->clicks.push_back(id); };
            b->clickContext = this;
            buttons[i] = b;
        }
        host->tabOrder = {buttons[0], buttons[1]};
        TheSurfaceFake().focusWindow = window.Handle();  // the window has the keyboard
        host->SetFocus(buttons[0]);
    }
    MessageOverlay* Open() {
        auto* overlay = new MessageOverlay(host.get());
        host->AddWidget(overlay);
        overlay->SetRect(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT);
        overlay->visible = 1;
        overlay->OnShow();
        return overlay;
    }
    bool InTree(const Widget* w, const Widget* tree = nullptr) {
        tree = tree != nullptr ? tree : host->root;
        if (tree == w) {
            return true;
        }
        return std::any_of(tree->children.begin(), tree->children.end(),
                           [&](const Widget* c) { return InTree(w, c); });
    }
    // Delivers the host's pending timers, as the window's message loop would.
    void DeliverTimers() {
        const auto timers = TheSurfaceFake().timers;
        for (const auto& t : timers) {
            host->HandleMessage(window.Handle(), WM_TIMER, t.first, 0);
        }
    }
    void ClickOk(MessageOverlay* overlay) {
        Click(overlay->okButton->absoluteX + 25, overlay->okButton->absoluteY + 10);
    }

public:
    Widget* screen = nullptr;
    ButtonWidget* buttons[2] = {};
    std::vector<uint32_t> clicks;
};

TEST_F(MessageOverlayTest, LaysOutThePanelBordersLinesAndOkOnTheCanvas) {
    MessageOverlay* overlay = Open();
    ASSERT_TRUE(overlay->SetLine("The preset could not be saved.", 0));
    ASSERT_TRUE(overlay->SetLine("Disk full", 1));
    EXPECT_FALSE(overlay->SetLine("a third line", 2));

    auto rect = [](const Widget* w) { return std::vector<int32_t>{w->x, w->y, w->width, w->height}; };
    // (373 - 330) / 2 = 21 and (294 - 260) / 2 = 17.
    EXPECT_EQ(rect(overlay->blur), (std::vector<int32_t>{0, 0, 373, 294}));
    EXPECT_EQ(rect(overlay->panel), (std::vector<int32_t>{21, 17, 330, 260}));
    EXPECT_EQ(rect(overlay->border), (std::vector<int32_t>{21, 17, 330, 260}));
    EXPECT_EQ(rect(overlay->innerBorder), (std::vector<int32_t>{22, 18, 328, 258}));
    // OK centred on the panel, two button heights above its bottom: 21 + 140, 17 + 260 - 40.
    EXPECT_EQ(rect(overlay->okButton), (std::vector<int32_t>{161, 237, 50, 20}));
    // Lines of 11-pixel text, 8 pixels a character with spacing: rows 4 and 5 of the panel.
    const int32_t w0 = 30 * 8, w1 = 9 * 8;
    EXPECT_EQ(rect(overlay->lines[0]), (std::vector<int32_t>{(373 - w0) / 2, 17 + 4 * 11, w0, 11}));
    EXPECT_EQ(rect(overlay->lines[1]), (std::vector<int32_t>{(373 - w1) / 2, 17 + 5 * 11, w1, 11}));

    EXPECT_EQ(overlay->panel->style, BOX_FILLED);
    EXPECT_EQ(overlay->panel->colour, 0x008000u);
    EXPECT_EQ(overlay->panel->transparency, 60u);
    EXPECT_EQ(overlay->blur->effectFlags, EFFECT_BLUR);
    EXPECT_EQ(overlay->blur->value, 2u);
    EXPECT_EQ(overlay->okButton->id, 800u);
    EXPECT_EQ(overlay->okButton->caption->GetText(), "OK");

    // On the canvas: the outer border's corner and the inner border's, in green.
    Frame();
    const NativeBitmap& shown = TheSurfaceFake().screen;
    EXPECT_EQ(shown.pixels[size_t(17) * shown.width + 21], 0x00FF00u);
    EXPECT_EQ(shown.pixels[size_t(18) * shown.width + 22], 0x00FF00u);
    EXPECT_EQ(shown.pixels[size_t(18) * shown.width + 23], 0x00FF00u);
}

TEST_F(MessageOverlayTest, TakesTheTabOrderAndEveryClick) {
    MessageOverlay* overlay = Open();
    EXPECT_EQ(std::vector<Widget*>(host->tabOrder.begin(), host->tabOrder.end()),
              std::vector<Widget*>{overlay->okButton});
    EXPECT_EQ(host->focused, overlay->okButton);
    // Clicks on the button under the panel, and on empty canvas, stop at the overlay.
    Click(buttons[1]->absoluteX + 5, buttons[1]->absoluteY + 5);
    Click(2, 2);
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(host->HandleMessage(window.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, Point(2, 2)));
    host->HandleMessage(window.Handle(), WM_LBUTTONUP, 0, Point(2, 2));
}

TEST_F(MessageOverlayTest, OkCallsBackOnceHidesAtOnceAndGivesTheFocusBack) {
    MessageOverlay* overlay = Open();
    static int closes = 0;
    static uint32_t closedId = 0;
    closes = 0;
    overlay->closeCallback = [](void*, uint32_t id) {
        ++closes;
        closedId = id;
    };
    // A double-click on OK: the press, the release that closes, the double-click press
    // and its release.
    const int32_t x = overlay->okButton->absoluteX + 25, y = overlay->okButton->absoluteY + 10;
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y);
    EXPECT_EQ(overlay->visible, 0);  // hidden at once, deleted later
    EXPECT_TRUE(InTree(overlay));
    Mouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y);
    MessageOverlay::OnOk(overlay, ID_MESSAGE_OK);  // a second OK before the deletion
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(closedId, 800u);
    EXPECT_EQ(TheSurfaceFake().timers.size(), 1u);
    // The clicks after the close went through to the button that was under OK.
    EXPECT_EQ(clicks, std::vector<uint32_t>{10});
    EXPECT_EQ(std::vector<Widget*>(host->tabOrder.begin(), host->tabOrder.end()),
              (std::vector<Widget*>{buttons[0], buttons[1]}));

    DeliverTimers();
    EXPECT_FALSE(InTree(overlay));
    EXPECT_TRUE(TheSurfaceFake().timers.empty());
    EXPECT_EQ(host->capture, nullptr);
    EXPECT_EQ(host->focused, buttons[0]);  // the click on it took the focus back too
    Frames(3);
}

TEST_F(MessageOverlayTest, EnterOnOkRestoresTheFocusItFound) {
    MessageOverlay* overlay = Open();
    host->SetFocus(overlay->okButton);
    Key(KEYCODE_ENTER);
    EXPECT_EQ(overlay->visible, 0);
    EXPECT_EQ(host->focused, buttons[0]);
    DeliverTimers();
    EXPECT_FALSE(InTree(overlay));
    // Tab goes on through the restored order.
    host->HandleMessage(window.Handle(), WM_CHAR, 9, 0);
    EXPECT_EQ(host->focused, buttons[1]);
}

TEST_F(MessageOverlayTest, WithoutTheKeyboardItGivesBackTheWidgetTheWindowWillFocus) {
    // The window lost the keyboard: the host keeps the focused widget for its return.
    TheSurfaceFake().focusWindow = nullptr;
    host->HandleMessage(window.Handle(), WM_KILLFOCUS, 0, 0);
    ASSERT_EQ(host->focused, nullptr);
    ASSERT_EQ(host->focusToRestore, buttons[0]);
    MessageOverlay* overlay = Open();
    EXPECT_EQ(host->focusToRestore, overlay->okButton);
    MessageOverlay::OnOk(overlay, ID_MESSAGE_OK);
    DeliverTimers();
    EXPECT_EQ(host->focusToRestore, buttons[0]);
    TheSurfaceFake().focusWindow = window.Handle();
    host->HandleMessage(window.Handle(), WM_SETFOCUS, 0, 0);
    EXPECT_EQ(host->focused, buttons[0]);
}

TEST_F(MessageOverlayTest, WidgetsDeletedWhileItWasUpAreNotGivenBack) {
    // The focus is remembered from the host's "restore" slot when the window does not
    // have the keyboard.
    TheSurfaceFake().focusWindow = nullptr;
    host->focusToRestore = buttons[0];
    MessageOverlay* overlay = Open();
    // The close callback deletes the widget that had the focus and the whole screen's
    // first button with it.
    overlay->closeCallback = [](void* self, uint32_t) {
        auto* test = static_cast<MessageOverlayTest*>(self);
        test->screen->DeleteChild(test->buttons[0]);
        test->buttons[0] = nullptr;
    };
    overlay->closeContext = this;
    ClickOk(overlay);
    DeliverTimers();
    EXPECT_EQ(std::vector<Widget*>(host->tabOrder.begin(), host->tabOrder.end()),
              std::vector<Widget*>{buttons[1]});
    EXPECT_EQ(host->focused, nullptr);
    EXPECT_EQ(host->focusToRestore, nullptr);
    // The window gets the keyboard back: nothing stale is focused.
    host->HandleMessage(window.Handle(), WM_SETFOCUS, 0, 0);
    EXPECT_EQ(host->focused, nullptr);
    Frames(2);
}

TEST_F(MessageOverlayTest, DeletedByItsOwnerItLeavesNothingOfItselfInTheHost) {
    MessageOverlay* overlay = Open();
    host->SetFocus(overlay->okButton);
    host->HandleMessage(window.Handle(), WM_KILLFOCUS, 0, 0);  // focusToRestore = OK
    EXPECT_EQ(host->focusToRestore, overlay->okButton);
    // Pressed and held, so OK has the capture too.
    Mouse(WM_LBUTTONDOWN, overlay->okButton->absoluteX + 5, overlay->okButton->absoluteY + 5, MK_LBUTTON);
    EXPECT_EQ(host->capture, overlay->okButton);
    host->root->DeleteChild(overlay);
    EXPECT_EQ(host->focused, nullptr);
    EXPECT_EQ(host->focusToRestore, nullptr);
    EXPECT_EQ(host->capture, nullptr);
    EXPECT_TRUE(host->tabOrder.empty());
    host->HandleMessage(window.Handle(), WM_SETFOCUS, 0, 0);
    Mouse(WM_LBUTTONUP, 5, 5);
    Frames(2);
}

TEST_F(MessageOverlayTest, ClosedButNotYetDeletedItGoesWithItsParent) {
    MessageOverlay* overlay = Open();
    ClickOk(overlay);
    ASSERT_FALSE(TheSurfaceFake().timers.empty());
    host->root->DeleteChild(overlay);  // before its timer fires
    EXPECT_TRUE(TheSurfaceFake().timers.empty());
    EXPECT_TRUE(host->timers.empty());
}

}  // namespace
