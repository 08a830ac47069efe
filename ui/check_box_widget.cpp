/*
 * Combines an outlined box, a filled tick and a label into a check box with two states. Presses
 * and keys go through Toggle, which changes the state with SetChecked and then reports it, so code
 * that calls SetChecked directly causes no report. The layout depends on the widget's height
 * alone, and colour and transparency are passed on to the children.
 */
#include "ui/check_box_widget.h"

#include <algorithm>

#include "ui/key_codes.h"
#include "ui/widget_host.h"

CheckBoxWidget::CheckBoxWidget(WidgetHost* owner, uint32_t id) : Widget(owner, id) {
    box = new BoxWidget(owner, 0);
    box->visible = 1;
    AddChild(box);
    // Unlike the other two children, the tick is not made visible here; SetChecked switches it.
    tick = new BoxWidget(owner, 0);
    tick->style = BOX_FILLED;
    AddChild(tick);
    caption = new LabelWidget(owner, 0, 0);
    caption->visible = 1;
    AddChild(caption);
    SetTransparency(0);
}

void CheckBoxWidget::OnTransparencyChanged() {
    box->SetTransparency(transparency);
    caption->SetTransparency(transparency);
    // The tick's level is the widget's plus 120, held at 180 but not below the widget's own: 0
    // gives 120, 100 gives 180 and 200 stays 200. The 64-bit sum cannot wrap.
    const uint64_t raised = std::min<uint64_t>(uint64_t(transparency) + 120, 180);
    tick->SetTransparency(uint32_t(std::max<uint64_t>(raised, transparency)));
}

void CheckBoxWidget::OnColourChanged() {
    box->colour = colour;
    box->OnColourChanged();
    tick->colour = colour;
    tick->OnColourChanged();
}

void CheckBoxWidget::OnRectChanged() {
    box->SetRect(0, 0, height, height);
    tick->SetRect(1, 1, height - 2, height - 2);
    // At height 20 the box takes columns 0 to 19 and the caption starts at 26.
    caption->SetRect(height + 6, height / 2 - caption->height / 2, caption->width, caption->height);
}

void CheckBoxWidget::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                          int32_t clipBottom) {
    if (absoluteX < clipRight && absoluteY < clipBottom) {
        Widget::Draw(bits, format, stride, clipRight, clipBottom);
    }
}

void CheckBoxWidget::SetChecked(bool state) {
    checked = state ? 1 : 0;
    if (checked) {
        tick->visible = 1;
        // OnShow runs after the tick becomes visible and OnHide before it stops being so; both
        // therefore see visible as 1.
        tick->OnShow();
    } else {
        tick->OnHide();
        tick->visible = 0;
    }
}

void CheckBoxWidget::Toggle() {
    SetChecked(!checked);
    if (changeCallback != nullptr) {
        changeCallback(changeContext, id, checked != 0);
    }
}

bool CheckBoxWidget::OnMouse(HWND, MouseEventKind kind, uint32_t, int32_t, int32_t) {
    // Both presses of a double click toggle, which brings back the first state.
    if (kind == MOUSE_DOWN || kind == MOUSE_DOUBLE_CLICK) {
        host->SetFocus(this);
        Toggle();
    }
    return true;
}

bool CheckBoxWidget::OnKey(HWND, KeyEventKind kind, uint32_t, uint32_t key) {
    if (kind == KEY_DOWN && (key == KEYCODE_ENTER || key == KEYCODE_SPACE)) {
        Toggle();
        return true;
    }
    return false;
}

bool CheckBoxWidget::SetCaption(const char* text) {
    return caption->SetText(text == nullptr ? "" : text);
}

bool CheckBoxWidget::SetFont(HFONT font, uint32_t captionColour, int32_t spacing) {
    return SetLabelStyle(caption, font, captionColour, spacing);
}
