// The kinds of native control: a button drawn from a strip of skin frames, a push
// button drawn in the system colours, a right-aligned numeric display drawn from a
// glyph sheet, an endless thumb wheel and an LED meter. Each is constructed empty,
// made live with KvControl::Create and repaints at once when a setter changes its look.
#pragma once

#include <memory>

#include "resources/resource_ids.h"
#include "ui/kv_control.h"

// Momentary, toggle or latch, from frames 0 (off, up), 1 (on, selected), 2 (held).
// The owner reads state and writes flags directly (ButtonModel).
class BitmapButton : public KvControl, public ButtonModel {
public:
    bool Paint() override;
    bool OnLButtonDown(int x, int y, UINT keys) override;
    bool OnLButtonDblClk(int x, int y, UINT keys) override;
    bool OnLButtonUp(int x, int y, UINT keys) override;
    bool OnMouseMove(int x, int y, UINT keys) override;
    // Space presses and releases at the hit rectangle's top-left corner.
    bool OnKeyDown(UINT key) override;
    bool OnKeyUp(UINT key) override;
    // Ends a press in progress and puts the state back; the capture is kept.
    virtual bool CancelPress();

    // Stores the state and repaints; notifies 0 when asked and the repaint drew.
    void SetState(UINT newState, bool notify);
};

// A push button in the system colours; its caption is the window text.
class SystemButton : public KvControl {
public:
    bool Paint() override;
    bool OnLButtonDown(int x, int y, UINT keys) override;
    bool OnLButtonUp(int x, int y, UINT keys) override;
    bool OnMouseMove(int x, int y, UINT keys) override;
    bool OnKeyDown(UINT key) override;
    bool OnKeyUp(UINT key) override;

    // 0 flat, 1 pressed, 2 hot.
    UINT Look() const { return model_.look; }

protected:
    bool Repaint() override;  // without erasing, through the window manager

private:
    bool CapturedHere() const;
    bool PointerOver() const;

    SystemButtonModel model_;
};

// A seven-segment style read-out. The skin is a glyph sheet of three rows of cells,
// glyphWidth wide and as high as the display.
class TextDisplay : public KvControl {
public:
    TextDisplay();

    bool Paint() override;
    bool OnLButtonDown(int x, int y, UINT keys) override;
    bool OnLButtonDblClk(int x, int y, UINT keys) override;

    // Keeps a copy of the text (null counts as empty) and repaints.
    void SetText(const char* text);
    // Copies the text, cut to size - 1 bytes and terminated, into out (nothing when
    // size is 0); an empty text before the first SetText. Returns out.
    char* GetText(char* out, size_t size) const;

    int glyphWidth;
    int pointPosition;  // cells to the right of the decimal point; -1: no point
    // 0: a double-click notifies 0; 1: a press notifies 0; 2: a press (and a
    // double-click) notifies the index of the cell under the pointer.
    UINT clickMode;

private:
    std::unique_ptr<char[]> text_;
};

// The endless thumb wheel: dragged vertically, stepped by Up/Down and the wheel,
// showing frames 0 to its last index.
class RotaryKnob : public KvControl {
public:
    RotaryKnob();

    bool Paint() override;
    bool OnLButtonDown(int x, int y, UINT keys) override;
    bool OnLButtonUp(int x, int y, UINT keys) override;
    bool OnMouseMove(int x, int y, UINT keys) override;
    bool OnMouseWheel(int x, int y, UINT keys, int delta) override;
    bool OnKeyDown(UINT key) override;

    void SetFrameCount(UINT lastIndex);  // the current frame is kept
    void SetFrame(UINT frame);

    UINT Frame() const { return model_.frame; }
    UINT LastIndex() const { return model_.lastIndex; }
    bool Dragging() const { return model_.dragging; }

private:
    KnobModel model_;
    HCURSOR cursorBeforeDrag_;
    HCURSOR dragCursor_;
};

// Shows the frame of its strip that a value calls for.
class LedMeter : public KvControl {
public:
    bool Paint() override;

    void SetValue(int value);
    void SetFrameCount(UINT lastIndex);
    void SetRange(int minimum, int maximum);

    UINT Frame() const { return model_.frame; }

private:
    LedMeterModel model_;
};
