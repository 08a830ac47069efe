/*
 * Implements the default behaviour that derived widgets build on: tree upkeep, geometry,
 * transparency and event routing. Positions and transparency are pushed down from parent to child
 * and stored, so drawing and hit tests read ready values and a change has to go through the
 * setters. Mouse and wheel events descend in child order with coordinates rebased at each level,
 * until a handler returns true. The empty hooks exist to be overridden.
 */
#include "ui/widget.h"

#include "ui/widget_host.h"

Widget::Widget(WidgetHost* host, uint32_t id) : host(host), id(id) {}

Widget::~Widget() {
    for (Widget* child : children) {
        delete child;
    }
    children.clear();
}

int32_t Widget::TransitionValue() { return 0; }
int32_t Widget::TransitionDistance(Widget*) { return 0; }
void Widget::TransitionApply(Widget*, double) {}

// The clip test covers the right and bottom limits only. Children are walked from the back of the
// list, so the front child is painted last and ends up on top.
void Widget::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight, int32_t clipBottom) {
    if (absoluteX >= clipRight || absoluteY >= clipBottom) {
        return;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if ((*it)->visible) {
            (*it)->Draw(bits, format, stride, clipRight, clipBottom);
        }
    }
}

namespace {

// The right and bottom edges are inclusive: a child answers for width + 1 columns.
bool Hits(const Widget* child, int32_t x, int32_t y) {
    // The sums are taken in 64 bits so that a child near the int32_t limit cannot overflow. With x
    // = 10 and width = 5, columns 10 to 15 hit.
    return int64_t(x) >= child->x && int64_t(x) <= int64_t(child->x) + child->width && int64_t(y) >= child->y &&
           int64_t(y) <= int64_t(child->y) + child->height;
}

}  // namespace

bool Widget::OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y) {
    for (Widget* child : children) {
        if (!child->visible) {
            continue;
        }
        // Without the left button held, moves skip children that did not ask for them. The test is
        // repeated at each level, so a container must set wantsMouseMoves itself before its
        // descendants can see hover moves.
        if (kind == MOUSE_MOVE && !child->wantsMouseMoves && !(modifiers & MODIFIER_LEFT_BUTTON)) {
            continue;
        }
        // A child that returns false lets the event fall through to the next one beneath it.
        if (Hits(child, x, y) && child->OnMouse(window, kind, modifiers, x - child->x, y - child->y)) {
            return true;
        }
    }
    return false;
}

bool Widget::OnMouseWheel(HWND window, uint32_t modifiers, int32_t delta, int32_t x, int32_t y) {
    for (Widget* child : children) {
        if (child->visible && Hits(child, x, y) &&
            child->OnMouseWheel(window, modifiers, delta, x - child->x, y - child->y)) {
            return true;
        }
    }
    return false;
}

bool Widget::OnKey(HWND, KeyEventKind, uint32_t, uint32_t) { return false; }
bool Widget::IsFocusable() { return false; }
void Widget::OnTimer() {}
void Widget::OnShow() {}
void Widget::OnHide() {}
void Widget::OnRectChanged() {}
void Widget::OnColourChanged() {}
void Widget::OnTransparencyChanged() {}
void Widget::OnGotFocus() {}
void Widget::OnLostFocus() {}

Animator* Widget::GetAnimator() { return host != nullptr ? host->animator : nullptr; }

void Widget::SetRect(int32_t x_, int32_t y_, int32_t width_, int32_t height_) {
    x = x_;
    y = y_;
    width = width_;
    height = height_;
    // Absolute positions are refreshed before the hook runs, so OnRectChanged sees the new ones
    // here and in the subtree.
    UpdateAbsolutePosition();
    OnRectChanged();
}

void Widget::UpdateAbsolutePosition() {
    absoluteX = (parent != nullptr ? parent->absoluteX : 0) + x;
    absoluteY = (parent != nullptr ? parent->absoluteY : 0) + y;
    for (Widget* child : children) {
        child->UpdateAbsolutePosition();
    }
}

void Widget::SetTransparency(uint32_t level) {
    transparency = level;
    effectiveTransparency = CombineTransparency(level, inheritedTransparency);
    OnTransparencyChanged();
}

void Widget::SetSubtreeTransparency(uint32_t offset) {
    // inheritedTransparency already includes this widget's own offset, so the old offset is taken
    // out before the new one goes in: 50 with offset 20 replaced by 35 gives 65.
    inheritedTransparency = inheritedTransparency - subtreeTransparency + offset;
    subtreeTransparency = offset;
    effectiveTransparency = CombineTransparency(transparency, inheritedTransparency);
    for (Widget* child : children) {
        child->UpdateInheritedTransparency();
    }
}

void Widget::UpdateInheritedTransparency() {
    inheritedTransparency = (parent != nullptr ? parent->inheritedTransparency : 0) + subtreeTransparency;
    effectiveTransparency = CombineTransparency(transparency, inheritedTransparency);
    for (Widget* child : children) {
        child->UpdateInheritedTransparency();
    }
}

// The new child becomes topmost and is owned by this widget. The parent must be set before the
// transparency update, which reads it. Absolute positions are not recomputed here; SetRect or
// UpdateAbsolutePosition does that.
void Widget::AddChild(Widget* child) {
    child->parent = this;
    children.push_front(child);
    child->UpdateInheritedTransparency();
}

void Widget::DeleteChild(Widget* child) {
    children.remove(child);
    delete child;
}

void Widget::RemoveChild(Widget* child) { children.remove(child); }

void Widget::BringChildToFront(Widget* child) {
    children.remove(child);
    children.push_front(child);
}

void Widget::SendChildToBack(Widget* child) {
    children.remove(child);
    children.push_back(child);
}

int32_t Widget::GetPointerX() { return (host != nullptr ? host->lastPointerX : -1) - absoluteX; }
int32_t Widget::GetPointerY() { return (host != nullptr ? host->lastPointerY : -1) - absoluteY; }

bool Widget::DispatchKey(HWND window, KeyEventKind kind, uint32_t modifiers, uint32_t key) {
    if (keyHook != nullptr && keyHook(keyHookContext, kind, modifiers, key)) {
        return true;
    }
    return OnKey(window, kind, modifiers, key);
}

// The hooks run only on a real change, and after hasFocus is stored, so repeating the same state
// has no effect.
void Widget::SetFocused(bool focused) {
    const bool was = hasFocus != 0;
    hasFocus = focused ? 1 : 0;
    if (focused && !was) {
        OnGotFocus();
    } else if (!focused && was) {
        OnLostFocus();
    }
}
