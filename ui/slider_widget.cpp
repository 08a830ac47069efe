/*
 * Shows a value as the length of a horizontal bar and lets the user change it. BarLength turns a
 * value into pixels and ValueAt turns pixels back into a value within the range. Mouse, wheel and
 * keys each work out a bar length and pass it to ChangeByUser, which stores the value, resizes the
 * bar and reports the change. SetValue and SetRange called directly report nothing. SetRange takes
 * the logarithmic scale from the current width, so the width must be set before it.
 */
#include "ui/slider_widget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/key_codes.h"
#include "ui/widget_host.h"

namespace {
constexpr uint32_t WHITE = 0xFFFFFF;
}  // namespace

SliderWidget::SliderWidget(WidgetHost* owner, uint32_t id) : Widget(owner, id) {
    track = new BoxWidget(owner, 0);
    track->visible = 1;
    AddChild(track);
    bar = new BoxWidget(owner, 0);
    bar->style = BOX_FILLED;
    bar->visible = 1;
    AddChild(bar);
    valueText = new LabelWidget(owner, 0, 0);
    valueText->visible = 1;
    AddChild(valueText);
    // Comes after the three children are built, as OnTransparencyChanged uses all of them.
    SetTransparency(0);
}

// The bar has width - 2 pixels to fill, one being left free at each end. With width 102 and a
// range of 0 to 10, 2.5 gives 25. Adding 0.5 before the truncation rounds positive lengths to the
// nearest pixel.
int32_t SliderWidget::BarLength(float v) const {
    double length;
    if (logarithmic) {
        length = std::log10(double(v)) * logScale + logOffset;
    } else {
        length = (double(v) - minimum) * (width - 2) / (double(maximum) - minimum);
    }
    length += 0.5;
    // An empty range or a value without a logarithm has no length; a far-off value is
    // held to a length that still fits the widget's coordinates.
    if (!std::isfinite(length)) {
        return 0;
    }
    return int32_t(std::max(-1e9, std::min(1e9, std::trunc(length))));
}

float SliderWidget::ValueAt(int32_t p) const {
    double v;
    if (logarithmic) {
        v = std::pow(10.0, (double(p) - logOffset) / logScale);
    } else {
        v = minimum + (double(maximum) - minimum) * p / (width - 2);
    }
    if (!std::isfinite(v)) {  // no room for a bar, or an empty range
        return minimum;
    }
    // A pointer dragged past either end gives a p outside the bar, which is held to the range
    // here.
    return std::max(minimum, std::min(maximum, float(v)));
}

void SliderWidget::UpdateBar() {
    bar->SetRect(1, 1, BarLength(value), height - 2);
}

void SliderWidget::SetRange(float lo, float hi, bool logScaleMode) {
    minimum = lo;
    maximum = hi;
    if (value < minimum) {
        value = minimum;
    }
    if (value > maximum) {
        value = maximum;
    }
    logarithmic = logScaleMode ? 1 : 0;
    if (logarithmic) {
        // Chosen so that lo maps to 0 and hi to width - 2. With width 102 and a range of 10 to
        // 1000, logOffset is -50 and logScale 50, so 100 maps to 2 * 50 - 50 = 50, the middle.
        const double l1 = std::log10(double(lo)), l2 = std::log10(double(hi));
        logOffset = float((width - 2) * l1 / (l1 - l2));
        logScale = float((width - 2) / (l2 - l1));
    }
    UpdateBar();
}

void SliderWidget::SetValue(float v) {
    value = v;
    UpdateBar();
    // Both flags have to be set for the number to be written. SLIDER_WHOLE takes precedence over
    // SLIDER_TWO_DECIMALS, and one decimal is the default.
    if ((flags & (SLIDER_TAB | SLIDER_VALUE_TEXT)) == (SLIDER_TAB | SLIDER_VALUE_TEXT)) {
        const char* format = (flags & SLIDER_WHOLE) ? "%.0f" : (flags & SLIDER_TWO_DECIMALS) ? "%.2f" : "%.1f";
        char text[64];
        std::snprintf(text, sizeof text, format, double(v));
        valueText->SetText(text);
    }
}

bool SliderWidget::SetTextStyle(HFONT font, uint32_t textColour, int32_t spacing) {
    if (!SetLabelStyle(valueText, font, textColour, spacing)) {
        return false;
    }
    SetValue(value);
    return true;
}

// The text lasts until SetValue next writes the number over it.
void SliderWidget::SetValueText(const char* text) {
    valueText->SetText(text == nullptr ? "" : text);
}

void SliderWidget::SetTabWidth(int32_t w) {
    tabWidth = w;
    // OnRectChanged places the label by tabWidth, hence the same rectangle set again.
    SetRect(x, y, width, height);
}

void SliderWidget::OnRectChanged() {
    track->SetRect(0, 0, width, height);
    // The tab's left edge moves right one pixel per row, so the label starts where the slope ends:
    // width 100, tabWidth 40 and tabHeight 12 give x = 72.
    valueText->SetRect(width + tabHeight - tabWidth, height - 1, valueText->width, valueText->height);
    UpdateBar();
}

void SliderWidget::OnColourChanged() {
    track->colour = colour;
    track->OnColourChanged();
    bar->colour = colour;
    bar->OnColourChanged();
}

void SliderWidget::OnTransparencyChanged() {
    track->SetTransparency(transparency);
    valueText->SetTransparency(transparency);
    bar->SetTransparency(CombineTransparency(transparency, 140));
}

// The callback runs after SetValue and gets the value already held to the range. It is called even
// if the value stays the same, as when End is pressed at the maximum.
void SliderWidget::ChangeByUser(int32_t barLength) {
    SetValue(ValueAt(barLength));
    if (changeCallback != nullptr) {
        changeCallback(changeContext, id, value);
    }
}

bool SliderWidget::OnMouse(HWND, MouseEventKind kind, uint32_t, int32_t px, int32_t) {
    if (kind == MOUSE_DOWN || kind == MOUSE_DOUBLE_CLICK) {
        host->SetCapture(this);
        host->SetFocus(this);
    }
    if (kind == MOUSE_DOWN || kind == MOUSE_DOUBLE_CLICK || kind == MOUSE_MOVE) {
        if (host->capture == this && width >= 1) {
            // The bar starts at x = 1, so a press at 26 asks for a length of 25. Moves count only
            // while this widget holds the capture.
            ChangeByUser(px - 1);
        }
    } else if (kind == MOUSE_UP && host->capture == this) {
        host->ReleaseCapture();
    }
    return true;
}

bool SliderWidget::OnMouseWheel(HWND, uint32_t, int32_t delta, int32_t, int32_t) {
    const int64_t accumulated = int64_t(delta) + wheelRemainder;
    // The signed remainder is kept so that partial notches add up: two deltas of 60 make one
    // notch, or 3 pixels, and -150 gives one notch down with -30 left over.
    wheelRemainder = int32_t(accumulated % 120);
    const int64_t notches = accumulated / 120;
    const int64_t p = int64_t(bar->width) + 3 * notches;
    ChangeByUser(int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, p))));
    return true;
}

bool SliderWidget::OnKey(HWND, KeyEventKind kind, uint32_t modifiers, uint32_t key) {
    if (kind != KEY_DOWN) {
        return false;
    }
    int64_t step;
    switch (key) {
    case KEYCODE_PAGE_UP: step = 5; break;
    case KEYCODE_PAGE_DOWN: step = -5; break;
    // A step of the full width overshoots the end, and ValueAt brings it back to the range limit.
    case KEYCODE_END: step = width; break;
    case KEYCODE_HOME: step = -int64_t(width); break;
    case KEYCODE_LEFT:
    case KEYCODE_DOWN: step = -1; break;
    case KEYCODE_UP:
    case KEYCODE_RIGHT: step = 1; break;
    default: return false;
    }
    if (modifiers & MODIFIER_SHIFT) {
        step *= 5;
    }
    // Steps are pixels of bar, not units of value: with width 102 and a range of 0 to 10 an arrow
    // key moves the value by 0.1. The 64-bit sum is clamped before it is narrowed.
    const int64_t p = int64_t(bar->width) + step;
    ChangeByUser(int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, p))));
    return true;
}

void SliderWidget::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                        int32_t clipBottom) {
    if (absoluteX >= clipRight || absoluteY >= clipBottom) {
        return;
    }
    const int32_t sx = absoluteX, sy = absoluteY, w = width, h = height;
    const int32_t clipW = int32_t(std::min<int64_t>(clipRight, int64_t(sx) + w));
    // The tab hangs below the widget's rectangle, so the clip reaches tabHeight further down.
    const int32_t clipH = int32_t(std::min<int64_t>(clipBottom, int64_t(sy) + h + tabHeight));
    LineParams line = SolidLineParams(bits, format, stride, colour, effectiveTransparency, clipW, clipH);
    if ((flags & SLIDER_TICKS) && tickCount > 0) {
        // With w = 100 and 10 ticks, spacing is 10 and brightness 20: ticks stand at 10 to 90 and
        // grow whiter from level 20 to 180. A spacing of 0 would never end the loop without its
        // first test.
        const int32_t spacing = w / tickCount, brightness = 200 / tickCount;
        // A slider narrower than the tick count has no room for ticks.
        for (int32_t k = 1; spacing >= 1 && int64_t(k) * spacing < w; ++k) {
            line.colour = BlendRgb(WHITE, colour, uint32_t(std::min(255, k * brightness)));
            line.x0 = line.x1 = sx + k * spacing;
            // DrawLine leaves out the start point, so a tick covers rows sy + 3 to sy + h - 3.
            line.y0 = sy + 2;
            line.y1 = sy + h - 3;
            DrawLine(&line);
        }
    }
    if (flags & SLIDER_TAB) {
        // The tick loop leaves its last blend in line.colour, so the plain colour is put back.
        line.colour = colour;
        line.transparency = CombineTransparency(effectiveTransparency, 140);
        for (int32_t i = 0; i < tabHeight; ++i) {
            line.x0 = sx + w - tabWidth + i;
            line.x1 = sx + w - 2;
            line.y0 = line.y1 = sy + h + i;
            DrawLine(&line);
        }
    }
    // Called last so that what the base class paints lies over the ticks and the tab.
    Widget::Draw(bits, format, stride, clipRight, clipBottom);
}
