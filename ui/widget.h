// The base of every element drawn on a widget host: the widget tree (a widget owns its
// children; the front of the child list is the topmost), relative and absolute
// positions, the three-level transparency, back-to-front drawing, front-to-back mouse
// routing and key dispatch through an optional hook.
#pragma once

#include <cstdint>
#include <list>

#include "platform/win32_types.h"
#include "ui/raster.h"

class Animator;
class WidgetHost;

enum MouseEventKind : uint32_t {
    MOUSE_DOWN = 1,
    MOUSE_DOUBLE_CLICK = 2,
    MOUSE_UP = 3,
    MOUSE_MOVE = 4,
};

enum KeyEventKind : uint32_t {
    KEY_DOWN = 1,  // key = virtual-key code
    KEY_UP = 2,    // key = virtual-key code
    KEY_CHAR = 3,  // key = character code
};

constexpr uint32_t MODIFIER_LEFT_BUTTON = 1;
constexpr uint32_t MODIFIER_MIDDLE_BUTTON = 2;
constexpr uint32_t MODIFIER_RIGHT_BUTTON = 4;
constexpr uint32_t MODIFIER_CTRL = 8;
constexpr uint32_t MODIFIER_SHIFT = 16;

// Consulted before a widget's (or the host's) own key handling; true consumes the key.
typedef bool (*KeyHook)(void* context, KeyEventKind kind, uint32_t modifiers, uint32_t key);

class Widget {
public:
    Widget(WidgetHost* host, uint32_t id);
    virtual ~Widget();
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    virtual int32_t TransitionValue();
    virtual int32_t TransitionDistance(Widget* target);
    virtual void TransitionApply(Widget* target, double position);
    virtual void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight, int32_t clipBottom);
    virtual bool OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y);
    virtual bool OnMouseWheel(HWND window, uint32_t modifiers, int32_t delta, int32_t x, int32_t y);
    virtual bool OnKey(HWND window, KeyEventKind kind, uint32_t modifiers, uint32_t key);
    virtual bool IsFocusable();
    virtual void OnTimer();
    virtual void OnShow();
    virtual void OnHide();
    virtual void OnRectChanged();
    virtual void OnColourChanged();
    virtual void OnTransparencyChanged();
    virtual void OnGotFocus();
    virtual void OnLostFocus();

    Animator* GetAnimator();
    void SetRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetTransparency(uint32_t level);
    void SetSubtreeTransparency(uint32_t offset);
    void AddChild(Widget* child);
    void DeleteChild(Widget* child);
    void RemoveChild(Widget* child);
    void BringChildToFront(Widget* child);
    void SendChildToBack(Widget* child);
    int32_t GetPointerX();
    int32_t GetPointerY();
    bool DispatchKey(HWND window, KeyEventKind kind, uint32_t modifiers, uint32_t key);
    void SetFocused(bool focused);
    void UpdateAbsolutePosition();
    void UpdateInheritedTransparency();

    WidgetHost* host;
    Widget* parent = nullptr;
    std::list<Widget*> children;
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
    int32_t absoluteX = 0, absoluteY = 0;
    uint8_t visible = 0;
    uint32_t id;
    uint8_t hasFocus = 0;
    uint8_t wantsMouseMoves = 0;
    uint8_t animatesFocusRing = 1;
    uint8_t showsFocusRing = 1;
    uint32_t colour = 0;
    uint32_t transparency = 0;
    uint32_t subtreeTransparency = 0;
    uint32_t inheritedTransparency = 0;
    uint32_t effectiveTransparency = 0;
    KeyHook keyHook = nullptr;
    void* keyHookContext = nullptr;
};

// min(255, a + b), the sum taken unsigned.
inline uint32_t CombineTransparency(uint32_t a, uint32_t b) {
    const uint64_t sum = uint64_t(a) + b;
    return sum > 255 ? 255 : uint32_t(sum);
}
