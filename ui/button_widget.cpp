/*
 * Builds a push button from a filled box and a label, and turns mouse and key input into clicks.
 * Changes of colour, transparency and size are handed down to the two children, while the frame is
 * drawn by the button itself before they are. The pressed look is nothing but a different
 * transparency of the background, set by ShowPressed. A mouse click needs the capture taken at the
 * press, so a release without it does nothing.
 */
#include "ui/button_widget.h"

#include "ui/key_codes.h"
#include "ui/widget_host.h"

ButtonWidget::ButtonWidget(WidgetHost* owner, uint32_t id) : Widget(owner, id) {
    background = new BoxWidget(owner, 0);
    background->style = BOX_FILLED;
    background->visible = 1;
    AddChild(background);
    caption = new LabelWidget(owner, 0, 0);
    caption->visible = 1;
    AddChild(caption);
    // Comes after both children exist, since OnTransparencyChanged uses both pointers.
    SetTransparency(0);
}

void ButtonWidget::ShowPressed(bool pressed) {
    if (pressed) {
        // An own level of 100 gives 180 while pressed; 176 would give 256 and so becomes 0.
        background->SetTransparency(PressedBackgroundLevel(transparency));
    } else {
        background->SetTransparency(CombineTransparency(transparency, 160));
    }
}

void ButtonWidget::OnTransparencyChanged() {
    caption->SetTransparency(transparency);
    // A change of transparency during a press also brings back the idle look.
    ShowPressed(false);
}

void ButtonWidget::OnColourChanged() {
    background->colour = colour;
    background->OnColourChanged();
}

void ButtonWidget::OnRectChanged() {
    // Inset by one pixel on all sides to leave room for the frame.
    background->SetRect(1, 1, width - 2, height - 2);
    // Centres the caption at its present size: width 100 and a caption of 40 give x = 50 - 20 =
    // 30.
    caption->SetRect(width / 2 - caption->width / 2, height / 2 - caption->height / 2, caption->width,
                     caption->height);
}

void ButtonWidget::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                        int32_t clipBottom) {
    LineParams line = SolidLineParams(bits, format, stride, colour, effectiveTransparency, clipRight, clipBottom);
    const int32_t l = absoluteX, t = absoluteY, r = absoluteX + width - 1, b = absoluteY + height - 1;
    const int32_t ends[4][4] = {{l, t, r - 1, t}, {l, b, r - 1, b}, {l, t, l, b - 1}, {r, t, r, b - 1}};
    for (const auto& e : ends) {
        line.x0 = e[0];
        line.y0 = e[1];
        line.x1 = e[2];
        line.y1 = e[3];
        DrawLine(&line);
    }
    Widget::Draw(bits, format, stride, clipRight, clipBottom);
}

bool ButtonWidget::OnMouse(HWND, MouseEventKind kind, uint32_t, int32_t px, int32_t py) {
    switch (kind) {
    case MOUSE_DOWN:
    // Windows reports the second press of a quick pair as a double click, so without this case
    // that press would be lost.
    case MOUSE_DOUBLE_CLICK:
        host->SetCapture(this);
        if (focusOnPress) {
            host->SetFocus(this);
        }
        ShowPressed(true);
        break;
    case MOUSE_UP:
        if (host->capture == this) {
            ShowPressed(false);
            // The capture is given up before the callback, which thus finds the button idle and
            // the mouse free.
            host->ReleaseCapture();
            if (px >= 0 && px <= width && py >= 0 && py <= height && clickCallback != nullptr) {
                clickCallback(clickContext, id);
            }
        }
        break;
    default:
        break;
    }
    return true;
}

bool ButtonWidget::OnKey(HWND, KeyEventKind kind, uint32_t, uint32_t key) {
    if (key != KEYCODE_ENTER && key != KEYCODE_SPACE) {
        return false;
    }
    // Repeated key-down events from a held key merely show the pressed state again; the click
    // waits for the release.
    if (kind == KEY_DOWN) {
        ShowPressed(true);
        return true;
    }
    if (kind == KEY_UP) {
        ShowPressed(false);
        if (clickCallback != nullptr) {
            clickCallback(clickContext, id);
        }
        return true;
    }
    return false;
}

bool ButtonWidget::SetCaption(const char* text) {
    const bool ok = caption->SetText(text == nullptr ? "" : text);
    // The new text can have another size, so the unchanged rectangle is set again to have
    // OnRectChanged centre the caption.
    SetRect(x, y, width, height);
    return ok;
}

bool ButtonWidget::SetFont(HFONT font, uint32_t captionColour, int32_t spacing) {
    return SetLabelStyle(caption, font, captionColour, spacing);
}
