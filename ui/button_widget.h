// A push button drawn on the widget surface: a one-pixel frame in its colour, a
// translucent filled background and a centred caption. It reports a click (a captured
// release over it, or Enter or Space released while it has the focus) through a callback.
#pragma once

#include "ui/box_widget.h"
#include "ui/label_widget.h"

typedef void (*ClickCallback)(void* context, uint32_t id);

class ButtonWidget : public Widget {
public:
    ButtonWidget(WidgetHost* host, uint32_t id);

    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;
    bool OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y) override;
    bool OnKey(HWND window, KeyEventKind kind, uint32_t modifiers, uint32_t key) override;
    void OnRectChanged() override;
    void OnColourChanged() override;
    void OnTransparencyChanged() override;

    bool SetCaption(const char* text);
    bool SetFont(HFONT font, uint32_t captionColour, int32_t spacing);

    BoxWidget* background;
    LabelWidget* caption;
    uint8_t focusOnPress = 1;
    ClickCallback clickCallback = nullptr;
    void* clickContext = nullptr;

private:
    void ShowPressed(bool pressed);
};

// The pressed background level: own + 80, or 0 once that passes 255.
inline uint32_t PressedBackgroundLevel(uint32_t own) {
    const uint64_t sum = uint64_t(own) + 80;
    return sum > 255 ? 0 : uint32_t(sum);
}
