// KvControl: the base of the editor's native child controls. Every control is a
// window of the one class "KVCONTROL", titled "KvControl", that paints itself from a
// skin bitmap (a strip of client-sized frames). One window procedure finds the control
// of a window in the process-wide list of live controls and turns messages into calls
// of its virtual operations. Controls tell their owner what happened by posted
// messages. Windows only; the logic the kinds share lives in kv_control_model.h.
#pragma once

#include <windows.h>

#include <cstddef>

#include "ui/kv_control_model.h"

class KvControl {
public:
    KvControl();
    virtual ~KvControl();
    KvControl(const KvControl&) = delete;
    KvControl& operator=(const KvControl&) = delete;

    // Handlers answer true when they handled the message; the base ones never do.
    virtual bool Paint();
    virtual bool OnLButtonDown(int x, int y, UINT keys);
    virtual bool OnLButtonDblClk(int x, int y, UINT keys);
    virtual bool OnLButtonUp(int x, int y, UINT keys);
    virtual bool OnMouseMove(int x, int y, UINT keys);
    // x, y in screen coordinates; delta 120 per notch, positive away from the user.
    virtual bool OnMouseWheel(int x, int y, UINT keys, int delta);
    virtual bool OnKeyDown(UINT key);
    virtual bool OnKeyUp(UINT key);

    // Makes the control live: registers the class in the module when it is missing and
    // creates the window at position (parent client coordinates). A null hit rectangle
    // means the whole client area. False when the class cannot be registered or the
    // window cannot be created; the control is then not listed.
    bool Create(HINSTANCE module, HWND parent, HBITMAP skin, HCURSOR cursor, const RECT* position,
                const RECT* hitRect);
    // Posts WM_EDITOR_CONTROL_NOTIFY (this control, code) to the notify window.
    void Notify(int code);
    // Both edges of the hit rectangle count as inside.
    bool HitTest(int x, int y) const;

    HWND Window() const { return window_; }
    HBITMAP Skin() const { return skin_; }
    HWND NotifyWindow() const { return notifyWindow_; }
    HCURSOR Cursor() const { return cursor_; }
    const RECT& HitRect() const { return hitRect_; }

    // The first live control whose window is the given one, or null.
    static KvControl* FromWindow(HWND window);
    // True while the object is a live control (it was created and not yet destroyed).
    static bool IsLive(const KvControl* control);
    // The safe reading of the posted messages: the control among the receiver's own
    // (count entries, nulls allowed) that the word names, and only while it is live;
    // null otherwise. The word is compared, never dereferenced.
    static KvControl* MatchNotify(WPARAM controlWord, KvControl* const* own, size_t count);
    static KvControl* MatchPressed(WPARAM windowWord, KvControl* const* own, size_t count);

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    int ClientWidth() const;
    int ClientHeight() const;

    // Fields in their fixed order. The skin and cursor stay the creator's.
    HBITMAP skin_;
    HWND window_;  // null before Create and once the window is gone
    RECT hitRect_;
    HINSTANCE module_;  // kinds load their own cursors from it
    HWND notifyWindow_;
    HCURSOR cursor_;

public:
    // Set by the owner after Create: a left press first gives this window the focus.
    HWND focusWindow;

protected:
    // Invalidates the window and paints at once; true when the paint drew.
    virtual bool Repaint();
    // Copies one frame of the skin strip over the whole client area.
    bool PaintFrame(UINT frame);
    // Copies pieces of the skin into the client area between BeginPaint and EndPaint.
    bool PaintBlits(const SkinBlit* blits, size_t count);
    // The buttons' keys: Space down presses and Space up releases at the hit rectangle's
    // top-left corner, so a keyboard press always counts as inside. Every key is handled.
    bool SpaceClick(UINT key, bool down);
    // Carries out a model's answer (capture, pressed message, repaint, notify, release).
    bool Apply(const ControlActions& actions);
};
