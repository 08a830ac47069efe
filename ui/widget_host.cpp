/*
 * Drives one window's widget tree. Create must come first, because it builds the root, the
 * animator and the drawing layers that the other calls use. Tick then advances animations, draws
 * the tree into the back buffer, copies that to the window and resets the buffer for the next
 * frame. HandleMessage sends pointer input to the capturing widget or else down from the root, and
 * keys to the focused widget. The focus, capture and timer records hold plain widget pointers, so
 * they must be dropped before their widget is deleted.
 */
#include "ui/widget_host.h"

#include <algorithm>

#include "ui/animator.h"
#include "ui/focus_frame_widget.h"
#include "ui/image_widget.h"

namespace {

constexpr uint32_t FOCUS_RING_COLOUR = 0xC8C8C8;
constexpr uint32_t FOCUS_RING_TRANSPARENCY = 50;
constexpr int32_t FOCUS_RING_TICK = 3;
constexpr int32_t FOCUS_RING_MARGIN = 2;
constexpr uint32_t FOCUS_RING_STEPS = 7;

// The int16_t cast keeps positions left of or above the origin negative: 0xFFFF becomes -1, where
// UnsignedLow gives 65535.
int32_t SignedLow(LPARAM value) { return int16_t(uint32_t(value) & 0xFFFF); }
int32_t SignedHigh(LPARAM value) { return int16_t((uint32_t(value) >> 16) & 0xFFFF); }
int32_t UnsignedLow(LPARAM value) { return int32_t(uint32_t(value) & 0xFFFF); }
int32_t UnsignedHigh(LPARAM value) { return int32_t((uint32_t(value) >> 16) & 0xFFFF); }

}  // namespace

uint32_t MouseModifiers(uint32_t keyState) {
    uint32_t modifiers = 0;
    if (keyState & MK_LBUTTON) modifiers |= MODIFIER_LEFT_BUTTON;
    if (keyState & MK_MBUTTON) modifiers |= MODIFIER_MIDDLE_BUTTON;
    if (keyState & MK_RBUTTON) modifiers |= MODIFIER_RIGHT_BUTTON;
    if (keyState & MK_CONTROL) modifiers |= MODIFIER_CTRL;
    if (keyState & MK_SHIFT) modifiers |= MODIFIER_SHIFT;
    return modifiers;
}

WidgetHost::WidgetHost(const std::string& helpPath) : helpPath(helpPath) {}

WidgetHost::~WidgetHost() {
    delete root;  // the focus ring goes with it
    root = nullptr;
    focusRing = nullptr;
    delete animator;
    animator = nullptr;
    timers.clear();
    tabOrder.clear();
}

// Returns 0 on success and 1 when the window DC or the back buffer cannot be had. The tree and the
// animator are built on the first call only; later calls put new surfaces under the same tree.
int32_t WidgetHost::Create(HWND window_, int32_t width_, int32_t height_) {
    if (root == nullptr) {
        animator = new Animator();
        window = window_;
        root = new Widget(this, 0);
        root->SetRect(0, 0, width_, height_);
        focusRing = new FocusFrameWidget(this, 0);
        focusRing->SetRect(0, 0, width_, height_);
        focusRing->colour = FOCUS_RING_COLOUR;
        focusRing->OnColourChanged();
        focusRing->SetTransparency(FOCUS_RING_TRANSPARENCY);
        focusRing->tickLength = FOCUS_RING_TICK;
        root->AddChild(focusRing);
    }
    width = width_;
    height = height_;
    // Bytes per row, rounded to a multiple of four. For width 101, (3232 + 31) / 8 is 407, which
    // masks down to 404, or 101 * 4.
    strideBytes = uint32_t(((32 * int64_t(width) + 31) / 8) & ~int64_t(3));
    pixelFormat = PixelFormat();
    // A Create without a Release in between starts over rather than leaking.
    Release();
    windowDC = SurfaceGetWindowDC(window);
    pixelFormat.bitsPerPixel = 32;
    if (windowDC == nullptr || !SurfaceCreateLayer(windowDC, width, height, &backBuffer)) {
        return 1;
    }
    // Release has dropped these layers, so they are rebuilt from the remembered flags and bitmap.
    // Widgets that were drawn into the clean layer are not remembered; the caller has to render
    // them again.
    if (hasBackground) {
        SetBackground(backgroundBitmap);
    }
    if (hasCleanLayer) {
        RenderCleanLayer(nullptr, true);
    }
    return 0;
}

// Frees drawing surfaces only. The tree, the timers and the background flags stay, which is what
// lets a following Create restore the layers.
void WidgetHost::Release() {
    if (windowDC != nullptr) {
        SurfaceReleaseWindowDC(window, windowDC);
        windowDC = nullptr;
    }
    for (SurfaceLayer* layer : {&backBuffer, &cleanLayer, &backgroundLayer}) {
        if (layer->dc != nullptr) {
            SurfaceReleaseLayer(layer);
        }
    }
}

void WidgetHost::AddWidget(Widget* widget) { root->AddChild(widget); }

void WidgetHost::ShowRoot() {
    root->visible = 1;
    root->OnShow();
}

// A null bitmap is accepted and changes nothing. Otherwise a temporary ImageWidget, never added to
// the tree, paints the bitmap once into the background layer. Only the handle is kept, and Create
// uses it again, so the bitmap must outlive later Create calls.
bool WidgetHost::SetBackground(HBITMAP bitmap) {
    if (bitmap == nullptr) {
        return true;
    }
    int32_t w = 0, h = 0;
    uint16_t planes = 0;
    if (!SurfaceBitmapInfo(bitmap, &w, &h, &planes)) {
        return false;
    }
    ImageWidget image(this, 0);
    if (!image.SetBitmap(bitmap)) {
        return false;  // the layers keep what they showed
    }
    // Noted before the layer is created, so that a failed creation is tried again by the next
    // Create.
    hasBackground = 1;
    backgroundBitmap = bitmap;
    image.SetRect(0, 0, image.width, image.height);
    image.visible = 1;
    image.OnShow();
    if (backgroundLayer.dc == nullptr && !SurfaceCreateLayer(windowDC, width, height, &backgroundLayer)) {
        return false;
    }
    image.Draw(&backgroundLayer.pixels, &pixelFormat, backgroundLayer.stride, width, height);
    return RenderCleanLayer(nullptr, true);
}

// With fromBackground the layer starts again from the background, or from black when there is
// none. Without it the widget is drawn over what the layer already holds, so several widgets can
// be added by successive calls. The widget's visible flag is not consulted.
bool WidgetHost::RenderCleanLayer(Widget* widget, bool fromBackground) {
    hasCleanLayer = 1;
    if (cleanLayer.dc == nullptr && !SurfaceCreateLayer(windowDC, width, height, &cleanLayer)) {
        return false;
    }
    if (fromBackground) {
        if (backgroundLayer.dc != nullptr) {
            SurfaceCopy(cleanLayer.dc, 0, 0, width, height, backgroundLayer.dc);
        } else {
            SurfaceFillBlack(cleanLayer.dc, width, height);
        }
    }
    if (widget != nullptr) {
        widget->Draw(&cleanLayer.pixels, &pixelFormat, cleanLayer.stride, width, height);
    }
    return true;
}

void WidgetHost::Tick() {
    const uint32_t now = SurfaceTickCount();
    // Unsigned subtraction keeps the interval right when the tick counter wraps: now = 5 and
    // lastFrameTick = 0xFFFFFFFB give 10, enough for a 10 ms period.
    if (now - lastFrameTick < framePeriod) {
        SurfaceSleep(1);
        return;
    }
    lastFrameTick = now;
    if (backBuffer.dc == nullptr) {
        return;
    }
    // Animations move before drawing, so the frame shows their new state.
    animator->Step();
    if (root->visible) {
        root->Draw(&backBuffer.pixels, &pixelFormat, backBuffer.stride, width, height);
    }
    SurfaceCopy(windowDC, blitRect[0], blitRect[1], width, height, backBuffer.dc);
    // Resetting after the copy to the window removes this frame's widgets from the buffer. With
    // the flag off, the next frame is drawn over the previous one.
    if (restoreAfterFrame) {
        if (cleanLayer.dc != nullptr) {
            SurfaceCopy(backBuffer.dc, 0, 0, width, height, cleanLayer.dc);
        } else {
            SurfaceFillBlack(backBuffer.dc, width, height);
        }
    }
}

bool WidgetHost::DeliverMouse(HWND w, MouseEventKind kind, uint32_t modifiers, LPARAM position) {
    lastPointerX = SignedLow(position);
    lastPointerY = SignedHigh(position);
    // The capturing widget gets events directly, even from outside its rectangle, so its
    // coordinates can be negative: pointer x -5 with absoluteX 100 arrives as -105.
    if (capture != nullptr) {
        return capture->OnMouse(w, kind, modifiers, lastPointerX - capture->absoluteX,
                                lastPointerY - capture->absoluteY);
    }
    return root != nullptr && root->OnMouse(w, kind, modifiers, UnsignedLow(position), UnsignedHigh(position));
}

// True means that a widget or hook consumed the message. Timer and focus messages return false
// even when they were acted on.
bool WidgetHost::HandleMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE:
        return DeliverMouse(w, MOUSE_MOVE, MouseModifiers(uint32_t(wParam)), lParam);
    case WM_LBUTTONDOWN:
        return DeliverMouse(w, MOUSE_DOWN, MouseModifiers(uint32_t(wParam)), lParam);
    case WM_LBUTTONUP:
        return DeliverMouse(w, MOUSE_UP, MouseModifiers(uint32_t(wParam)), lParam);
    case WM_LBUTTONDBLCLK:
        return DeliverMouse(w, MOUSE_DOUBLE_CLICK, MouseModifiers(uint32_t(wParam)), lParam);
    case WM_MOUSEWHEEL: {
        const uint32_t modifiers = MouseModifiers(uint32_t(wParam) & 0xFFFF);
        // The high word is signed: 0xFF88 becomes -120.
        const int32_t delta = int16_t((uint32_t(wParam) >> 16) & 0xFFFF);
        lastPointerX = SignedLow(lParam);
        lastPointerY = SignedHigh(lParam);
        if (capture != nullptr) {
            return capture->OnMouseWheel(w, modifiers, delta, lastPointerX - capture->absoluteX,
                                         lastPointerY - capture->absoluteY);
        }
        return root != nullptr &&
               root->OnMouseWheel(w, modifiers, delta, UnsignedLow(lParam), UnsignedHigh(lParam));
    }
    case WM_TIMER: {
        auto record = std::find_if(timers.begin(), timers.end(),
                                   [&](const TimerRecord& r) { return r.id == uint32_t(wParam); });
        if (record == timers.end()) {
            return false;
        }
        // Both values are copied before OnTimer, because the handler may erase the record and
        // leave the iterator dangling. The serial is used for the later lookup since SetTimer
        // hands freed ids out again.
        const uint32_t serial = record->serial;
        const bool oneShot = record->oneShot != 0;
        record->widget->OnTimer();
        if (oneShot) {
            // The handler may have killed or added timers; the one-shot record is
            // looked up again and killed only if it is still the same record.
            auto same = std::find_if(timers.begin(), timers.end(),
                                     [&](const TimerRecord& r) { return r.serial == serial; });
            if (same != timers.end() && SurfaceKillTimer(window, same->id)) {
                timers.erase(same);
            }
        }
        return false;
    }
    case WM_SETFOCUS:
        SetFocus(focusToRestore);
        return false;
    case WM_KILLFOCUS: {
        // SetFocus(nullptr) can itself overwrite focusToRestore with null once the window has lost
        // the focus, so the widget is noted first and stored afterwards.
        Widget* noted = focused;
        SetFocus(nullptr);
        focusToRestore = noted;
        if (focused != nullptr) {
            // A focus handler moved the focus during the call.
            focusToRestore = focused;
            focused = nullptr;
        }
        return false;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: {
        const KeyEventKind kind = message == WM_KEYDOWN ? KEY_DOWN : message == WM_KEYUP ? KEY_UP : KEY_CHAR;
        const uint32_t key = uint32_t(wParam);
        const bool shift = SurfaceKeyIsDown(VK_SHIFT);
        const uint32_t modifiers = (SurfaceKeyIsDown(VK_CONTROL) ? MODIFIER_CTRL : 0) | (shift ? MODIFIER_SHIFT : 0);
        // The host's hook comes before Tab handling and can therefore suppress it.
        if (keyHook != nullptr && keyHook(keyHookContext, kind, modifiers, key)) {
            return true;
        }
        // Tab is acted on as a character, so the focused widget still receives its key-down and
        // key-up but not the character. It counts as consumed even when the focus does not move.
        if (kind == KEY_CHAR && key == 9) {
            if (shift) {
                FocusPrevious();
            } else {
                FocusNext();
            }
            return true;
        }
        return focused != nullptr && focused->DispatchKey(w, kind, modifiers, key);
    }
    default:
        return false;
    }
}

void WidgetHost::SetFocus(Widget* w) {
    if (w == focused) {
        return;
    }
    Widget* old = focused;
    // Stored before the handlers run, so that a nested SetFocus made by one of them starts from
    // the new state.
    focused = w;
    if (old != nullptr) {
        old->SetFocused(false);
    }
    if (w != nullptr) {
        w->SetFocused(true);
    }
    // A handler moved the focus elsewhere. The nested call has already dealt with the ring, so
    // this one only withdraws the focus it may just have given to w.
    if (focused != w) {
        if (w != nullptr) {
            w->SetFocused(false);
        }
        return;
    }
    if (focusRing != nullptr) {
        if (w == nullptr || !w->showsFocusRing) {
            animator->CancelFor(focusRing);
            focusRing->OnHide();
            focusRing->visible = 0;
        } else {
            // The ring lies outside the widget by the margin on each side: a widget at 10, 20
            // sized 100 x 30 gets a ring at 8, 18 sized 104 x 34.
            const int32_t rx = w->absoluteX - FOCUS_RING_MARGIN, ry = w->absoluteY - FOCUS_RING_MARGIN;
            const int32_t rw = w->width + 2 * FOCUS_RING_MARGIN, rh = w->height + 2 * FOCUS_RING_MARGIN;
            if (w->animatesFocusRing) {
                // Not part of the tree; it only carries the destination rectangle for the
                // animator.
                auto* target = new FocusFrameWidget(this, 0);
                target->SetRect(rx, ry, rw, rh);
                animator->Add(ANIM_POSITION | ANIM_SIZE, focusRing, target, nullptr, FOCUS_RING_STEPS, true,
                              nullptr, nullptr);
            } else {
                animator->CancelFor(focusRing);
                focusRing->visible = 1;
                focusRing->OnShow();
                focusRing->SetRect(rx, ry, rw, rh);
            }
            // AddChild puts new widgets in front, so the ring is raised again to stay above them.
            root->BringChildToFront(focusRing);
        }
    }
    if (window != SurfaceFocusWindow()) {
        focusToRestore = w;
    }
}

// Moves only if the focused widget is in tabOrder, wrapping from last to first. Without a focused
// widget it does nothing, so the first focus must come from SetFocus.
void WidgetHost::FocusNext() {
    auto it = std::find(tabOrder.begin(), tabOrder.end(), focused);
    if (tabOrder.empty() || focused == nullptr || it == tabOrder.end()) {
        return;
    }
    ++it;
    SetFocus(it == tabOrder.end() ? tabOrder.front() : *it);
}

void WidgetHost::FocusPrevious() {
    auto it = std::find(tabOrder.begin(), tabOrder.end(), focused);
    if (tabOrder.empty() || focused == nullptr || it == tabOrder.end()) {
        return;
    }
    SetFocus(it == tabOrder.begin() ? tabOrder.back() : *std::prev(it));
}

// The first holder keeps the capture: a second request fails until ReleaseCapture, even from the
// same widget.
bool WidgetHost::SetCapture(Widget* widget) {
    if (capture != nullptr) {
        return false;
    }
    SurfaceSetCapture(window);
    capture = widget;
    return true;
}

void WidgetHost::ReleaseCapture() {
    capture = nullptr;
    SurfaceReleaseCapture();
}

// Takes the lowest free id from 1 up, so with 1 and 3 in use the result is 2, and 0 is left to
// mean failure.
uint32_t WidgetHost::SetTimer(Widget* widget, uint32_t milliseconds, bool oneShot) {
    uint32_t id = 1;
    while (std::any_of(timers.begin(), timers.end(), [&](const TimerRecord& r) { return r.id == id; })) {
        ++id;
    }
    if (!SurfaceSetTimer(window, id, milliseconds)) {
        return 0;
    }
    // Recorded only once the system timer exists. WM_TIMER calls through this widget pointer, so
    // the timer must be killed before the widget is deleted.
    timers.push_back(TimerRecord{id, widget, uint8_t(oneShot ? 1 : 0), ++timerSerial});
    return id;
}

bool WidgetHost::KillTimer(uint32_t id) {
    auto record = std::find_if(timers.begin(), timers.end(), [&](const TimerRecord& r) { return r.id == id; });
    // If the system refuses to kill the timer, the record stays, so its id is not handed out again
    // while the timer may still fire.
    if (record == timers.end() || !SurfaceKillTimer(window, id)) {
        return false;
    }
    timers.erase(record);
    return true;
}
