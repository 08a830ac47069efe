// The horizontal value control of the effect screens: a filled bar inside an outline,
// optional ticks, and the value as text in a tab under the right end. Values map to bar
// lengths linearly or on a base-10 logarithmic scale; drags, the wheel and the keys move
// the bar by whole pixels and the value follows from the bar's new length.
#pragma once

#include "ui/box_widget.h"
#include "ui/label_widget.h"

constexpr uint32_t SLIDER_TAB = 1;          // draw the value tab
constexpr uint32_t SLIDER_VALUE_TEXT = 4;   // with SLIDER_TAB: show the value text
constexpr uint32_t SLIDER_TICKS = 8;
constexpr uint32_t SLIDER_WHOLE = 16;       // "%.0f"
constexpr uint32_t SLIDER_TWO_DECIMALS = 32;  // "%.2f" (else "%.1f")

typedef void (*SliderChangeCallback)(void* context, uint32_t id, float value);

class SliderWidget : public Widget {
public:
    SliderWidget(WidgetHost* host, uint32_t id);

    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;
    bool OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y) override;
    bool OnMouseWheel(HWND window, uint32_t modifiers, int32_t delta, int32_t x, int32_t y) override;
    bool OnKey(HWND window, KeyEventKind kind, uint32_t modifiers, uint32_t key) override;
    void OnRectChanged() override;
    void OnColourChanged() override;
    void OnTransparencyChanged() override;

    // The logarithmic mapping is fixed at the width of the moment: call after SetRect.
    void SetRange(float minimum, float maximum, bool logarithmic);
    void SetValue(float value);
    bool SetTextStyle(HFONT font, uint32_t textColour, int32_t spacing);
    void UpdateBar();
    void SetValueText(const char* text);
    void SetTabWidth(int32_t w);
    void SetTabHeight(int32_t h) { tabHeight = h; }

    // Bar length of a value, and the clamped value of a bar length.
    int32_t BarLength(float v) const;
    float ValueAt(int32_t barLength) const;

    uint32_t flags = SLIDER_TAB | SLIDER_VALUE_TEXT;
    BoxWidget* track;
    BoxWidget* bar;
    LabelWidget* valueText;
    float minimum = 0.0f;
    float maximum = 100.0f;
    float value = 50.0f;
    int32_t tabWidth = 48;
    int32_t tabHeight = 10;  // also the value text's indent inside the tab
    int32_t tickCount = 20;
    int32_t wheelRemainder = 0;
    uint8_t logarithmic = 0;
    float logOffset = 0.0f;
    float logScale = 1.0f;
    SliderChangeCallback changeCallback = nullptr;
    void* changeContext = nullptr;

private:
    void ChangeByUser(int32_t barLength);
};
