/*
 * Connects window messages to the models that hold each control's state. A handler gathers what
 * the model needs, such as a hit test, the capture or the pointer's position, and passes the
 * model's answer to Apply, which carries it out. Setters change the state first and repaint
 * afterwards, because Paint draws from the stored state alone. SystemButton paints with GDI calls
 * of its own, while the other kinds copy pieces of their skin.
 */
#include "ui/kv_control_kinds.h"

#include <cstring>

// ---- BitmapButton

bool BitmapButton::Paint() { return PaintFrame(state); }

bool BitmapButton::OnLButtonDown(int x, int y, UINT) { return Apply(Press(HitTest(x, y))); }

// Windows sends a double-click in place of the second press, so treating it as a press makes quick
// clicks count.
bool BitmapButton::OnLButtonDblClk(int x, int y, UINT keys) { return OnLButtonDown(x, y, keys); }

bool BitmapButton::OnLButtonUp(int x, int y, UINT) { return Apply(Release(HitTest(x, y))); }

bool BitmapButton::OnMouseMove(int x, int y, UINT keys) { return Apply(Move(HitTest(x, y), keys)); }

bool BitmapButton::OnKeyDown(UINT key) { return SpaceClick(key, true); }

bool BitmapButton::OnKeyUp(UINT key) { return SpaceClick(key, false); }

// The qualified name is needed: a plain CancelPress() here would call this method again.
bool BitmapButton::CancelPress() { return Apply(ButtonModel::CancelPress()); }

void BitmapButton::SetState(UINT newState, bool notify) {
    state = newState;
    // Repaint stands first so that it runs whether or not a notification was asked for.
    if (Repaint() && notify) {
        Notify(0);
    }
}

// ---- SystemButton

namespace {

// Leaves the pen selected and the current position at the last point, which the flat look relies
// on to continue its outline. LineTo does not draw its end pixel.
void Line(HDC dc, HPEN pen, POINT from, POINT via, POINT to) {
    SelectObject(dc, pen);
    MoveToEx(dc, from.x, from.y, nullptr);
    LineTo(dc, via.x, via.y);
    LineTo(dc, to.x, to.y);
}

}  // namespace

bool SystemButton::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window_, &ps);
    if (dc == nullptr) {
        return false;
    }
    RECT client;
    GetClientRect(window_, &client);
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &client, face);

    // R and B are the last column and row inside the client area, one less than its size.
    const int L = 0, T = 0, R = client.right - 1, B = client.bottom - 1;
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_CENTER);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    // A window without a font of its own answers null; the device context's default font then
    // stays selected.
    HFONT parentFont = reinterpret_cast<HFONT>(SendMessageA(GetParent(window_), WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = parentFont != nullptr ? SelectObject(dc, parentFont) : nullptr;
    char caption[256] = "";
    GetWindowTextA(window_, caption, sizeof(caption));
    const bool enabled = IsWindowEnabled(window_) != FALSE;

    HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN darkShadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    // Remembers the original pen, which must be selected again before the three created here can
    // be deleted.
    HGDIOBJ oldPen = SelectObject(dc, highlight);

    const int look = static_cast<int>(model_.look);
    // The text is centred on textX. In an 81 by 25 client area with a text height of 16, the
    // caption goes to (40, 6), and the pressed look moves it to (42, 8).
    int textX = R / 2;
    int textY = B / 2 - tm.tmHeight / 2 + 2;
    // The four edges of a pressed or hot bevel: outer and inner top-left, then outer
    // and inner bottom-right.
    auto bevel = [&](HPEN outerTL, HPEN innerTL, HPEN outerBR, HPEN innerBR) {
        Line(dc, outerTL, {L, B}, {L, T}, {R, T});
        Line(dc, innerTL, {L + 1, B - 1}, {L + 1, T + 1}, {R - 1, T + 1});
        Line(dc, outerBR, {R, T}, {R, B}, {L, B});
        Line(dc, innerBR, {R - 1, T + 1}, {R - 1, B - 1}, {L + 1, B - 1});
    };
    bool drawCaption = true;
    if (look == 1) {
        bevel(shadow, darkShadow, highlight, highlight);
        textX = R / 2 + 2;
        textY = B / 2 - tm.tmHeight / 2 + 4;
    } else if (look == 0) {
        Line(dc, highlight, {L, B}, {L, T}, {R, T});
        // Goes on from (R, T), where Line stopped, down the right edge and back along the bottom.
        SelectObject(dc, darkShadow);
        LineTo(dc, R, B);
        LineTo(dc, L, B);
    } else if (look == 2) {
        bevel(highlight, highlight, darkShadow, shadow);
    } else {
        drawCaption = false;  // an unknown look: the face only
    }
    if (drawCaption) {
        const int length = static_cast<int>(std::strlen(caption));
        if (enabled) {
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            TextOutA(dc, textX, textY, caption, length);
        } else {
            SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));  // etched
            // The light copy goes first, one pixel down and right, so the grey text covers all but
            // its edge.
            TextOutA(dc, textX + 1, textY + 1, caption, length);
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            TextOutA(dc, textX, textY, caption, length);
        }
    }
    if (oldFont != nullptr) {
        SelectObject(dc, oldFont);
    }
    // GDI objects must not be deleted while selected, so the old font and pen go back in before
    // the deletions.
    SelectObject(dc, oldPen);
    DeleteObject(highlight);
    DeleteObject(shadow);
    DeleteObject(darkShadow);
    DeleteObject(face);
    return EndPaint(window_, &ps) != FALSE;
}

bool SystemButton::Repaint() {
    // Erasing is switched off because Paint fills the whole client area itself, which avoids a
    // flash of background.
    if (window_ == nullptr || !InvalidateRect(window_, nullptr, FALSE)) {
        return false;
    }
    return UpdateWindow(window_) != FALSE;
}

bool SystemButton::CapturedHere() const { return window_ != nullptr && GetCapture() == window_; }

bool SystemButton::PointerOver() const {
    POINT p;
    return GetCursorPos(&p) && WindowFromPoint(p) == window_;
}

bool SystemButton::OnLButtonDown(int, int, UINT) {
    // The result is kept across the activation of the parent, which does not affect whether the
    // press was handled.
    const bool handled = Apply(model_.Press());
    SetActiveWindow(GetParent(window_));
    return handled;
}

bool SystemButton::OnLButtonUp(int, int, UINT) {
    // Read before Apply, which may release the capture. Without the capture, the release counts as
    // outside wherever the pointer is.
    const bool captured = CapturedHere();
    return Apply(model_.Release(captured, captured && PointerOver()));
}

bool SystemButton::OnMouseMove(int, int, UINT) { return Apply(model_.Move(CapturedHere(), PointerOver())); }

bool SystemButton::OnKeyDown(UINT key) { return SpaceClick(key, true); }

bool SystemButton::OnKeyUp(UINT key) { return SpaceClick(key, false); }

// ---- TextDisplay

TextDisplay::TextDisplay() : glyphWidth(0), pointPosition(-1), clickMode(0) {}

bool TextDisplay::Paint() {
    // Until the first SetText there is no text and nothing is drawn; an empty text, by contrast,
    // still goes through the plan.
    if (skin_ == nullptr || text_ == nullptr) {
        return false;
    }
    const std::vector<SkinBlit> plan =
        TextDisplayPlan(text_.get(), glyphWidth, ClientWidth(), ClientHeight(), pointPosition);
    return PaintBlits(plan.data(), plan.size());
}

bool TextDisplay::OnLButtonDown(int x, int, UINT) {
    if (clickMode == 2) {
        const int cell = DisplayCellAt(x, ClientWidth(), glyphWidth);
        // A negative index means no cell was hit: the press is handled but nobody is notified.
        if (cell >= 0) {
            Notify(cell);
        }
    } else if (clickMode == 1) {
        Notify(0);
    }
    return true;
}

bool TextDisplay::OnLButtonDblClk(int x, int y, UINT keys) {
    if (clickMode == 0) {
        Notify(0);
    } else if (clickMode == 2) {
        // The second press of a double-click reports its cell like a first one. In mode 1 it is
        // handled without a notification.
        OnLButtonDown(x, y, keys);
    }
    return true;
}

void TextDisplay::SetText(const char* text) {
    const char* source = text != nullptr ? text : "";
    const size_t size = std::strlen(source) + 1;
    text_.reset(new char[size]);
    std::memcpy(text_.get(), source, size);
    Repaint();
}

char* TextDisplay::GetText(char* out, size_t size) const {
    if (size == 0) {
        return out;
    }
    const char* source = text_ != nullptr ? text_.get() : "";
    size_t length = std::strlen(source);
    // Leaves room for the terminator: with size 4, "12345" is returned as "123".
    if (length > size - 1) {
        length = size - 1;
    }
    std::memcpy(out, source, length);
    out[length] = '\0';
    return out;
}

// ---- RotaryKnob

RotaryKnob::RotaryKnob() : cursorBeforeDrag_(nullptr), dragCursor_(nullptr) {}

bool RotaryKnob::Paint() { return PaintFrame(model_.frame); }

bool RotaryKnob::OnLButtonDown(int, int, UINT) {
    // Drags are measured in screen coordinates, which suit the cursor moves made during and after
    // the drag better than the client coordinates of the message.
    POINT p;
    if (model_.dragging || !GetCursorPos(&p)) {
        return false;
    }
    Apply(model_.DragStart(p.x, p.y));  // no hit test: the whole wheel takes the drag
    dragCursor_ = LoadCursorA(module_, MAKEINTRESOURCEA(IDCUR_KNOB_DRAG));
    // Saved before SetCursor replaces it, so that OnLButtonUp can restore it.
    cursorBeforeDrag_ = GetCursor();
    if (dragCursor_ != nullptr) {
        SetCursor(dragCursor_);
    }
    return true;
}

bool RotaryKnob::OnMouseMove(int, int, UINT) {
    POINT p;
    if (!model_.dragging || !GetCursorPos(&p)) {
        return false;
    }
    KnobModel::Warp warp;
    const ControlActions a = model_.DragMove(p.y, GetSystemMetrics(SM_CYSCREEN), &warp);
    Apply(a);
    // The model asks for a jump of the pointer through warp; it is made only after the movement so
    // far has been applied.
    if (warp.move) {
        SetCursorPos(warp.x, warp.y);
    }
    return true;
}

bool RotaryKnob::OnLButtonUp(int, int, UINT) {
    // When the model has no drag to end, the pointer and cursor are left alone.
    if (!Apply(model_.DragEnd())) {
        return false;
    }
    // Puts the pointer back at the position the model keeps from the start of the drag, undoing
    // the travel and any jumps.
    SetCursorPos(model_.startX, model_.startY);
    SetCursor(cursorBeforeDrag_);
    dragCursor_ = nullptr;  // a shared resource cursor: nothing to destroy
    return true;
}

bool RotaryKnob::OnMouseWheel(int, int, UINT, int delta) { return Apply(model_.Wheel(delta)); }

bool RotaryKnob::OnKeyDown(UINT key) { return Apply(model_.KeyDown(key)); }

void RotaryKnob::SetFrameCount(UINT lastIndex) {
    model_.lastIndex = lastIndex;
    Repaint();
}

void RotaryKnob::SetFrame(UINT frame) {
    // Stored as given, so callers pass an index within the strip. The owner is not notified,
    // unlike with BitmapButton::SetState on request.
    model_.frame = frame;
    Repaint();
}

// ---- LedMeter

bool LedMeter::Paint() { return PaintFrame(model_.frame); }

void LedMeter::SetValue(int value) {
    // The model turns the value into a frame, and Paint reads only that frame, so this has to come
    // before Repaint.
    model_.SetValue(value);
    Repaint();
}

void LedMeter::SetFrameCount(UINT lastIndex) {
    model_.SetFrameCount(lastIndex);
    Repaint();
}

void LedMeter::SetRange(int minimum, int maximum) {
    model_.SetRange(minimum, maximum);
    Repaint();
}
