// A modal message box over the canvas: what lies under it is smeared, a translucent
// green panel with a double border carries two centred lines of text and an OK button.
// While it is up the OK button is the only Tab stop and the overlay takes every mouse
// event, so nothing under it can be clicked. OK closes it: the overlay hides at once,
// calls its close callback, and is deleted once the click has been handled, when the
// Tab order and focus it found are given back.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "ui/box_widget.h"
#include "ui/button_widget.h"
#include "ui/effect_widget.h"
#include "ui/label_widget.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

typedef void (*OverlayCloseCallback)(void* context, uint32_t id);

constexpr uint32_t ID_MESSAGE_OK = 800;
constexpr uint32_t MESSAGE_LINE_COUNT = 2;
constexpr int32_t MESSAGE_PANEL_WIDTH = 330;
constexpr int32_t MESSAGE_PANEL_HEIGHT = 260;
constexpr int32_t MESSAGE_BUTTON_WIDTH = 50;
constexpr int32_t MESSAGE_BUTTON_HEIGHT = 20;

class MessageOverlay : public Widget {
public:
    explicit MessageOverlay(WidgetHost* host);
    ~MessageOverlay() override;

    // The line's text (line 0 or 1); on success the overlay is laid out again. False for
    // another line number or when the text cannot be set.
    bool SetLine(const std::string& text, uint32_t line);

    static void OnOk(void* overlay, uint32_t id);

    // Routed to the children, and always taken.
    bool OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y) override;
    void OnRectChanged() override;
    // The deferred deletion after OK.
    void OnTimer() override;

    OverlayCloseCallback closeCallback = nullptr;
    void* closeContext = nullptr;
    EffectWidget* blur;
    BoxWidget* panel;
    BoxWidget* border;
    BoxWidget* innerBorder;
    LabelWidget* lines[MESSAGE_LINE_COUNT];
    ButtonWidget* okButton;
    Widget* focusToRestore;
    std::list<Widget*> savedTabOrder;

private:
    void Close(uint32_t id);
    void GiveBackTabOrderAndFocus();
    void ReleaseHostReferences();

    bool closing = false;
    uint32_t deleteTimer = 0;
};
