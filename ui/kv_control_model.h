// The pure logic of the native controls: hit areas, message decoding, the button and
// wheel state machines, the LED meter arithmetic and the plans of which piece of a
// skin bitmap is copied where. The Win32 controls (kv_control.h, kv_control_kinds.h)
// hold these models and carry out the actions they answer; nothing here touches a
// window, so all of it runs and is tested natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/key_codes.h"

// Behaviour flags of a bitmap button. Of the first three, the first one set decides.
constexpr uint32_t BUTTON_MOMENTARY = 1;
constexpr uint32_t BUTTON_TOGGLE = 2;
constexpr uint32_t BUTTON_LATCH = 4;
constexpr uint32_t BUTTON_HAS_FRAMES = 8;

// Notify codes of the thumb wheel.
constexpr int32_t KNOB_DRAG_UP = 0;
constexpr int32_t KNOB_DRAG_DOWN = 1;
constexpr int32_t KNOB_STEP_UP = 2;
constexpr int32_t KNOB_STEP_DOWN = 3;

// The mouse-key flag the models read (the Win32 value); key codes come from key_codes.h.
constexpr uint32_t KEYS_LBUTTON = 0x0001;

// A rectangle in client or screen coordinates; left, top, right, bottom.
struct ControlRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Both edges count as inside: (right, bottom) is in, (right + 1, bottom) is out.
inline bool HitRectContains(const ControlRect& r, int32_t x, int32_t y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// The hit rectangle a control gets from its position when none is given.
inline ControlRect WholeClientHitRect(const ControlRect& position) {
    return {0, 0, position.right - position.left, position.bottom - position.top};
}

// Client-area mouse messages: x in the low word, y in the high word, read unsigned.
struct MousePoint {
    int32_t x;
    int32_t y;
};
inline MousePoint ClientPointFromLParam(uintptr_t lParam) {
    return {static_cast<int32_t>(lParam & 0xFFFF), static_cast<int32_t>((lParam >> 16) & 0xFFFF)};
}

// WM_MOUSEWHEEL: screen coordinates, read signed because monitors left of or above the
// primary one have negative coordinates; the keys in the low word of wParam and the
// signed distance (120 per notch, positive away from the user) in its high word.
struct WheelArgs {
    int32_t x;
    int32_t y;
    uint32_t keys;
    int32_t delta;
};
inline WheelArgs WheelArgsFromMessage(uintptr_t wParam, uintptr_t lParam) {
    return {static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF),
            static_cast<uint32_t>(wParam & 0xFFFF), static_cast<int16_t>((wParam >> 16) & 0xFFFF)};
}

// What a handler asks its window to do, carried out in this order: capture the mouse,
// post WM_EDITOR_CONTROL_PRESSED, repaint, post the notification, release the capture.
struct ControlActions {
    bool handled = false;
    bool capture = false;
    bool postPressed = false;
    bool repaint = false;
    bool notify = false;
    int32_t notifyCode = 0;
    bool releaseCapture = false;
};

// The bitmap button's press, tracking and release.
struct ButtonModel {
    uint32_t state = 0;         // the frame shown (0 off or up, 1 on or selected, 2 held)
    uint32_t stateAtPress = 0;  // the state when the current press began
    uint32_t pressedFrame = 0;  // the frame shown while held inside
    uint32_t flags = BUTTON_TOGGLE;
    bool pressed = false;

    // BUTTON_MOMENTARY, BUTTON_TOGGLE, BUTTON_LATCH or 0: the one that decides.
    uint32_t Behaviour() const;
    ControlActions Press(bool inside);
    ControlActions Move(bool inside, uint32_t keys);
    ControlActions Release(bool inside);
    // Ends a press and puts the state back; the capture stays as it is.
    ControlActions CancelPress();
};

// The system-coloured push button's looks: 0 flat, 1 pressed, 2 hot.
struct SystemButtonModel {
    uint32_t look = 0;
    uint32_t lookBeforeLeaving = 0;
    bool pressBeganHere = false;

    ControlActions Press();
    // captured: the button holds the mouse capture; over: the pointer is over it.
    ControlActions Release(bool captured, bool over);
    ControlActions Move(bool captured, bool over);
};

// The endless thumb wheel: frames 0 to lastIndex, wrapping both ways.
struct KnobModel {
    uint32_t lastIndex = 0;
    uint32_t frame = 0;
    int32_t lastRow = 0;
    int32_t startX = 0;
    int32_t startY = 0;
    bool dragging = false;

    void StepUp();
    void StepDown();
    // The drag, in screen coordinates.
    ControlActions DragStart(int32_t x, int32_t y);
    // When the pointer came near the top or bottom edge, *warp says so and where the
    // cursor goes, so that the drag can go on past the edge of the screen.
    struct Warp {
        bool move = false;
        int32_t x = 0;
        int32_t y = 0;
    };
    ControlActions DragMove(int32_t row, int32_t screenHeight, Warp* warp);
    ControlActions DragEnd();
    ControlActions KeyDown(uint32_t key);
    ControlActions Wheel(int32_t delta);
};

// The LED meter: which frame of its strip a value shows.
struct LedMeterModel {
    int32_t minimum = 0;
    int32_t maximum = 0;
    uint32_t lastIndex = 0;
    uint32_t frame = 0;

    void SetValue(int32_t value);
    void SetFrameCount(uint32_t last);
    void SetRange(int32_t min, int32_t max);
};

// One copy from a skin bitmap to a control's client area.
struct SkinBlit {
    int32_t x;  // destination
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t srcX;
    int32_t srcY;
};

// A frame strip: frame n of a client-sized strip starts at x = n times the width.
inline SkinBlit FrameBlit(uint32_t frame, int32_t width, int32_t height) {
    return {0, 0, width, height, static_cast<int32_t>(frame) * width, 0};
}

// The numeric display's glyph sheet: three rows of cells as high as the display.
struct GlyphCell {
    int32_t row;
    int32_t column;
};
constexpr GlyphCell GLYPH_UNLIT = {0, 0};
constexpr GlyphCell GLYPH_GLOW = {0, 1};   // unlit, lit by a lit neighbour on its right
constexpr GlyphCell GLYPH_MINUS = {0, 12};
constexpr GlyphCell GLYPH_TOO_LONG = {0, 13};
constexpr int32_t GLYPH_POINT_COLUMN = 14;  // the lit point at x = 14 glyphs + 2
constexpr int32_t GLYPH_POINT_OFFSET = 2;
constexpr int32_t GLYPH_POINT_SIZE = 4;     // 4 by 4 pixels in the bottom rows
constexpr int32_t GLYPH_COLUMNS = 15;

// The cell a character is drawn from: '.', '/' and '0'-'9' on row 0 from column 0,
// '-' column 12, 'A'-'F' row 1, 'T'-'Z' row 2. Anything else (a space included) is
// drawn as an unlit cell.
GlyphCell GlyphFor(char c);
// Number of character cells across a display.
int32_t DisplayCells(int32_t clientWidth, int32_t glyphWidth);
// Every copy that paints text right-aligned into a display, in drawing order.
// pointPosition: cells to the right of the decimal point, -1 for none.
std::vector<SkinBlit> TextDisplayPlan(const char* text, int32_t glyphWidth, int32_t clientWidth,
                                      int32_t clientHeight, int32_t pointPosition);
// The cell under a press at client x (click mode 2), or -1 when there are no cells.
int32_t DisplayCellAt(int32_t x, int32_t clientWidth, int32_t glyphWidth);

// Posted control messages carry a window handle or an object pointer. A receiver
// compares the word with its own controls (by value, never dereferencing it) and uses
// only the match; a stale or forged word gives null.
template <typename T>
T* MatchOwnControl(uintptr_t word, T* const* own, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (own[i] != nullptr && reinterpret_cast<uintptr_t>(own[i]) == word) {
            return own[i];
        }
    }
    return nullptr;
}
