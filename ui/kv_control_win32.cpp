/*
 * Ties control objects to child windows of one shared window class. Create makes the window and
 * lists the object; WindowProc then finds the object by its handle and calls the matching virtual
 * handler, passing what the handler declines to DefWindowProcA. Handlers pass a model's answer to
 * Apply, which captures, repaints and posts messages to the parent. Because posted messages can
 * arrive after a control is deleted, the receiver checks them with MatchNotify or MatchPressed,
 * which rely on the same list of live controls.
 */
#include "ui/kv_control.h"

#include <algorithm>
#include <vector>

#include "engine/editor_messages.h"

namespace {

const char* const CLASS_NAME = "KVCONTROL";
const char* const WINDOW_TITLE = "KvControl";

// Every live control of the process, in creation order. UI thread only, so no lock;
// it owns nothing: the creators delete their controls.
std::vector<KvControl*> controlList;

}  // namespace

KvControl::KvControl()
    : skin_(nullptr),
      window_(nullptr),
      hitRect_{0, 0, 0, 0},
      module_(nullptr),
      notifyWindow_(nullptr),
      cursor_(nullptr),
      focusWindow(nullptr) {}

KvControl::~KvControl() {
    // The window field is cleared when the window goes away with its parent, so a
    // window that is already gone (its handle perhaps reused) is left alone.
    HWND window = window_;
    window_ = nullptr;
    // Unlisting comes before DestroyWindow, which sends messages to the window at once. They then
    // find no control and get default handling instead of reaching an object whose derived part is
    // already gone.
    controlList.erase(std::remove(controlList.begin(), controlList.end(), this), controlList.end());
    if (window != nullptr) {
        DestroyWindow(window);
    }
}

// The defaults decline everything, so a kind of control overrides just the messages it wants and
// the rest go to DefWindowProcA.
bool KvControl::Paint() { return false; }
bool KvControl::OnLButtonDown(int, int, UINT) { return false; }
bool KvControl::OnLButtonDblClk(int, int, UINT) { return false; }
bool KvControl::OnLButtonUp(int, int, UINT) { return false; }
bool KvControl::OnMouseMove(int, int, UINT) { return false; }
bool KvControl::OnMouseWheel(int, int, UINT, int) { return false; }
bool KvControl::OnKeyDown(UINT) { return false; }
bool KvControl::OnKeyUp(UINT) { return false; }

bool KvControl::Create(HINSTANCE module, HWND parent, HBITMAP skin, HCURSOR cursor, const RECT* position,
                       const RECT* hitRect) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    // The class is registered by the first control of a module; later ones find it and skip this
    // step.
    if (!GetClassInfoExA(module, CLASS_NAME, &wc)) {
        wc = {};
        wc.cbSize = sizeof(wc);
        // Without this style Windows sends no double-click messages, and OnLButtonDblClk would not
        // be called.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &KvControl::WindowProc;
        wc.hInstance = module;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = CLASS_NAME;  // no background brush: every kind paints all its pixels
        if (!RegisterClassExA(&wc)) {
            return false;
        }
    }
    cursor_ = cursor;
    skin_ = skin;
    module_ = module;
    notifyWindow_ = parent;
    if (hitRect != nullptr) {
        hitRect_ = *hitRect;
    } else {
        // The hit area is relative to the control, not the parent: a position of (10, 20, 110, 50)
        // gives (0, 0, 100, 30).
        const ControlRect whole =
            WholeClientHitRect({position->left, position->top, position->right, position->bottom});
        hitRect_ = {whole.left, whole.top, whole.right, whole.bottom};
    }
    window_ = CreateWindowExA(0, CLASS_NAME, WINDOW_TITLE, WS_CHILD | WS_VISIBLE, position->left,
                              position->top, position->right - position->left,
                              position->bottom - position->top, parent, nullptr, module, nullptr);
    if (window_ == nullptr) {
        return false;  // no window, so the control would never hear a message
    }
    // Messages sent while CreateWindowExA is still running find no listed control and get default
    // handling, so handlers first run once the object is listed.
    controlList.push_back(this);
    return true;
}

void KvControl::Notify(int code) {
    // Posted rather than sent, so the parent acts on it after the current handler has returned.
    // The word is this object's address and has to go through MatchNotify before use.
    PostMessageA(notifyWindow_, WM_EDITOR_CONTROL_NOTIFY, reinterpret_cast<WPARAM>(this),
                 static_cast<LPARAM>(code));
}

bool KvControl::HitTest(int x, int y) const {
    return HitRectContains({hitRect_.left, hitRect_.top, hitRect_.right, hitRect_.bottom}, x, y);
}

KvControl* KvControl::FromWindow(HWND window) {
    // A listed control whose window is gone holds a null handle, so a null argument would
    // otherwise match it.
    if (window == nullptr) {
        return nullptr;
    }
    for (KvControl* control : controlList) {
        if (control->window_ == window) {
            return control;
        }
    }
    return nullptr;
}

bool KvControl::IsLive(const KvControl* control) {
    // Only the pointer values are compared, so the argument may point to a control that has
    // already been deleted.
    return control != nullptr &&
           std::find(controlList.begin(), controlList.end(), control) != controlList.end();
}

KvControl* KvControl::MatchNotify(WPARAM controlWord, KvControl* const* own, size_t count) {
    KvControl* control = MatchOwnControl(controlWord, own, count);
    // A match in the caller's array is not enough, since that array may still hold the pointer of
    // a deleted control.
    return IsLive(control) ? control : nullptr;
}

KvControl* KvControl::MatchPressed(WPARAM windowWord, KvControl* const* own, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Liveness first: only a listed control's fields are read.
        if (IsLive(own[i]) && own[i]->window_ != nullptr &&
            reinterpret_cast<WPARAM>(own[i]->window_) == windowWord) {
            return own[i];
        }
    }
    return nullptr;
}

LRESULT CALLBACK KvControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    KvControl* control = FromWindow(window);
    if (control == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // The shared class has the arrow as its cursor, so a control with its own cursor has to set it
    // again on mouse messages.
    auto setCursor = [control] {
        if (control->cursor_ != nullptr) {
            SetCursor(control->cursor_);
        }
    };
    const MousePoint p = ClientPointFromLParam(static_cast<uintptr_t>(lParam));
    const UINT keys = static_cast<UINT>(wParam);
    bool handled = false;
    switch (message) {
    case WM_PAINT: handled = control->Paint(); break;
    case WM_KEYDOWN: handled = control->OnKeyDown(static_cast<UINT>(wParam)); break;
    case WM_KEYUP: handled = control->OnKeyUp(static_cast<UINT>(wParam)); break;
    case WM_MOUSEMOVE:
        setCursor();
        handled = control->OnMouseMove(p.x, p.y, keys);
        break;
    case WM_LBUTTONDOWN:
        // The focus moves before the click is handled, so the handler already runs with the focus
        // where the owner wants it.
        if (control->focusWindow != nullptr) {
            SetFocus(control->focusWindow);
        }
        setCursor();
        handled = control->OnLButtonDown(p.x, p.y, keys);
        break;
    case WM_LBUTTONUP:
        setCursor();
        handled = control->OnLButtonUp(p.x, p.y, keys);
        break;
    case WM_LBUTTONDBLCLK:
        setCursor();
        handled = control->OnLButtonDblClk(p.x, p.y, keys);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: setCursor(); break;
    case WM_MOUSEWHEEL: {
        setCursor();
        // Wheel messages carry screen coordinates, unlike the other mouse messages, and they reach
        // the handler unconverted.
        const WheelArgs w = WheelArgsFromMessage(wParam, static_cast<uintptr_t>(lParam));
        handled = control->OnMouseWheel(w.x, w.y, w.keys, w.delta);
        break;
    }
    // The object stays listed with a null handle until its destructor runs; handled stays false,
    // so the default procedure still sees the message.
    case WM_NCDESTROY:
        control->window_ = nullptr;  // gone with its parent: never destroy it again
        break;
    default: break;
    }
    return handled ? 0 : DefWindowProcA(window, message, wParam, lParam);
}

bool KvControl::Repaint() {
    // Without a window there is nothing to invalidate (a null handle would mean every
    // window on the desktop).
    if (window_ == nullptr || !InvalidateRect(window_, nullptr, TRUE)) {
        return false;
    }
    // Painting happens at once instead of waiting for WM_PAINT. The invalidation above has to come
    // first, because BeginPaint clips drawing to the invalid area.
    return Paint();
}

bool KvControl::PaintBlits(const SkinBlit* blits, size_t count) {
    // Returning before BeginPaint leaves WM_PAINT unhandled, so DefWindowProcA validates the
    // window; otherwise Windows would keep sending the message.
    if (skin_ == nullptr || window_ == nullptr) {
        return false;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window_, &ps);
    if (dc == nullptr) {
        return false;
    }
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, skin_);
    for (size_t i = 0; i < count; ++i) {
        const SkinBlit& b = blits[i];
        BitBlt(dc, b.x, b.y, b.width, b.height, source, b.srcX, b.srcY, SRCCOPY);
    }
    // The skin is taken out of the device context before that is deleted, so it is free to be
    // selected again at the next paint.
    SelectObject(source, old);
    DeleteDC(source);
    return EndPaint(window_, &ps) != FALSE;
}

bool KvControl::PaintFrame(UINT frame) {
    // The frames lie side by side, each as wide as the client area: with width 40, frame 3 is
    // copied from x = 120.
    const SkinBlit blit = FrameBlit(frame, ClientWidth(), ClientHeight());
    return PaintBlits(&blit, 1);
}

bool KvControl::Apply(const ControlActions& a) {
    if (a.capture) {
        SetCapture(window_);
    }
    if (a.postPressed) {
        // This message carries the window handle while Notify carries the object pointer, hence
        // the two separate match functions.
        PostMessageA(notifyWindow_, WM_EDITOR_CONTROL_PRESSED, reinterpret_cast<WPARAM>(window_), 0);
    }
    if (a.repaint) {
        Repaint();
    }
    if (a.notify) {
        Notify(a.notifyCode);
    }
    if (a.releaseCapture) {
        ReleaseCapture();
    }
    // The result is the handled flag alone, so a handler can return it straight to WindowProc; a
    // failed repaint does not change it.
    return a.handled;
}

bool KvControl::SpaceClick(UINT key, bool down) {
    if (key == VK_SPACE) {
        if (down) {
            // The top left corner counts as inside the hit area, so the space bar acts as a click
            // on the control. Repeated key-downs from a held key arrive here as further presses,
            // which ButtonModel ignores while one is held.
            OnLButtonDown(hitRect_.left, hitRect_.top, 0);
        } else {
            OnLButtonUp(hitRect_.left, hitRect_.top, 0);
        }
    }
    // Other keys are reported as handled too, so a key handler returning this result keeps them
    // from default handling.
    return true;
}

int KvControl::ClientWidth() const {
    // Zeroed first so that a failed GetClientRect gives a width of 0 rather than stray values.
    RECT r = {0, 0, 0, 0};
    GetClientRect(window_, &r);
    return r.right - r.left;
}

int KvControl::ClientHeight() const {
    RECT r = {0, 0, 0, 0};
    GetClientRect(window_, &r);
    return r.bottom - r.top;
}
