/*
 * Builds a row of small buttons from one table and turns a click on one of them into a command
 * message for the player's window. A click comes back through a static callback with the strip as
 * context, and the button's id is looked up in the table to find the command. A key takes the same
 * route: it is matched to a button, which is then handed the mouse events of a press or a release,
 * so the click logic stays in the button.
 */
#include "editor/overlays/transport_strip.h"

#include "platform/window_messages.h"

namespace {

constexpr uint32_t BUTTON_COLOUR = 0x006400;
constexpr uint32_t CAPTION_COLOUR = 0x00FF00;
constexpr uint32_t BUTTON_TRANSPARENCY = 50;
constexpr int32_t BUTTON_SIZE = 12;

struct TransportButton {
    const char* caption;
    uint32_t id;
    uint32_t command;
    uint32_t key;
};

// Left to right; the stop button's caption is the single character 0x8F.
const TransportButton BUTTONS[TRANSPORT_BUTTON_COUNT] = {
    {"|<", 805, PLAYER_COMMAND_PREVIOUS, 'Z'},
    {">", 800, PLAYER_COMMAND_PLAY, 'X'},
    {"||", 802, PLAYER_COMMAND_PAUSE, 'C'},
    {"\x8F", 801, PLAYER_COMMAND_STOP, 'V'},
    {">|", 804, PLAYER_COMMAND_NEXT, 'B'},
};

// The new box is given no parent here, so the caller keeps the pointer and has to delete it.
BoxWidget* MakeBox(WidgetHost* host, uint32_t style, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto* box = new BoxWidget(host, 0);
    box->style = style;
    box->colour = CAPTION_COLOUR;
    box->OnColourChanged();
    box->SetRect(x, y, w, h);
    box->visible = 1;
    box->OnShow();
    return box;
}

}  // namespace

TransportStrip::TransportStrip(WidgetHost* host, HWND playerWindow)
    : Widget(host, 0), playerWindow(playerWindow) {
    marker = MakeBox(host, BOX_FILLED, 0, 0, 7, 7);
    outline = MakeBox(host, BOX_OUTLINE, 10, 20, 180, 20);
    for (uint32_t i = 0; i < TRANSPORT_BUTTON_COUNT; ++i) {
        auto* button = new ButtonWidget(host, BUTTONS[i].id);
        button->SetFont(host->defaultFont, CAPTION_COLOUR, 1);
        // The buttons sit edge to edge: they start at x = 0, 12, 24, 36 and 48, which makes the
        // row 60 wide.
        button->SetRect(int32_t(i) * BUTTON_SIZE, 0, BUTTON_SIZE, BUTTON_SIZE);
        button->colour = BUTTON_COLOUR;
        button->OnColourChanged();
        button->SetTransparency(BUTTON_TRANSPARENCY);
        button->SetCaption(BUTTONS[i].caption);
        button->focusOnPress = 0;
        button->visible = 1;
        button->OnShow();
        AddChild(button);
        button->clickCallback = &TransportStrip::OnButton;
        button->clickContext = this;
        // Position i matches row i of BUTTONS; ButtonForKey relies on this to go from a key to a
        // widget.
        buttons[i] = button;
    }
}

TransportStrip::~TransportStrip() {
    delete marker;
    delete outline;
}

void TransportStrip::OnButton(void* strip, uint32_t id) { static_cast<TransportStrip*>(strip)->PostCommand(id); }

void TransportStrip::PostCommand(uint32_t id) {
    for (const TransportButton& b : BUTTONS) {
        // Id 802, for example, matches the third row and posts command 40046; an id with no row
        // posts nothing.
        if (b.id == id) {
            PostWindowMessage(playerWindow, PLAYER_COMMAND_MESSAGE, b.command, 0);
            return;
        }
    }
}

ButtonWidget* TransportStrip::ButtonForKey(uint32_t key) {
    for (uint32_t i = 0; i < TRANSPORT_BUTTON_COUNT; ++i) {
        if (BUTTONS[i].key == key) {
            return buttons[i];
        }
    }
    return nullptr;
}

void TransportStrip::KeyDown(uint32_t key) {
    ButtonWidget* button = ButtonForKey(key);
    // The first press takes the capture, so a repeated key-down while the key is held is dropped
    // here, as is a key pressed during a mouse press elsewhere.
    if (button != nullptr && host->capture == nullptr) {
        button->OnMouse(host->window, MOUSE_DOWN, 0, 1, 1);
    }
}

// The press took the capture for its button, so the release goes to that button too;
// a release while some other widget holds the capture does nothing.
void TransportStrip::KeyUp(uint32_t key) {
    ButtonWidget* button = ButtonForKey(key);
    if (button != nullptr && (host->capture == nullptr || host->capture == button)) {
        button->OnMouse(host->window, MOUSE_UP, 0, 1, 1);
    }
}
