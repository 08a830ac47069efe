// A check box drawn on the widget surface: a square outline with a filled tick and a
// caption to its right. It toggles at each press (and at Enter or Space) and reports the
// new state through a callback.
#pragma once

#include "ui/box_widget.h"
#include "ui/label_widget.h"

typedef void (*CheckChangeCallback)(void* context, uint32_t id, bool checked);

class CheckBoxWidget : public Widget {
public:
    CheckBoxWidget(WidgetHost* host, uint32_t id);

    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;
    bool OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y) override;
    bool OnKey(HWND window, KeyEventKind kind, uint32_t modifiers, uint32_t key) override;
    void OnRectChanged() override;
    void OnColourChanged() override;
    void OnTransparencyChanged() override;

    bool SetCaption(const char* text);
    bool SetFont(HFONT font, uint32_t captionColour, int32_t spacing);
    // Sets the state and shows or hides the tick; no callback.
    void SetChecked(bool state);

    BoxWidget* box;
    BoxWidget* tick;
    LabelWidget* caption;
    uint8_t checked = 0;
    CheckChangeCallback changeCallback = nullptr;
    void* changeContext = nullptr;

private:
    void Toggle();
};
