// Five small player buttons (previous, play, pause, stop, next) that post the player's
// own menu commands to its main window; the keys Z X C V B press them.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"
#include "ui/box_widget.h"
#include "ui/button_widget.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

// The message that carries a menu command (WM_COMMAND), and the player's commands it
// carries to the player's main window.
constexpr UINT PLAYER_COMMAND_MESSAGE = 0x0111;
constexpr uint32_t PLAYER_COMMAND_PREVIOUS = 40044;
constexpr uint32_t PLAYER_COMMAND_PLAY = 40045;
constexpr uint32_t PLAYER_COMMAND_PAUSE = 40046;
constexpr uint32_t PLAYER_COMMAND_STOP = 40047;
constexpr uint32_t PLAYER_COMMAND_NEXT = 40048;

constexpr uint32_t TRANSPORT_BUTTON_COUNT = 5;

class TransportStrip : public Widget {
public:
    TransportStrip(WidgetHost* host, HWND playerWindow);
    ~TransportStrip() override;

    static void OnButton(void* strip, uint32_t id);
    // Z, X, C, V, B press and release buttons 0 to 4 as the mouse would, so a key
    // press clicks its button.
    void KeyDown(uint32_t key);
    void KeyUp(uint32_t key);

    // Two boxes the strip keeps but never draws (they are not its children).
    BoxWidget* marker;
    BoxWidget* outline;
    ButtonWidget* buttons[TRANSPORT_BUTTON_COUNT];
    HWND playerWindow;
    uint32_t spare = 0;

private:
    void PostCommand(uint32_t id);
    ButtonWidget* ButtonForKey(uint32_t key);
};
