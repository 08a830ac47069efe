/*
 * Turns mouse, wheel and key input into new control states, and turns values or text into the
 * bitmap pieces to show. A handler updates its model's fields and answers with a ControlActions,
 * which the caller has to carry out for capture, repainting and messages to happen. ButtonModel
 * and the KnobModel drag run as press, moves, release: the press sets a flag, and moves or
 * releases without it come back unhandled. SystemButtonModel also reacts to plain hovering, so the
 * caller tells it whether it holds the capture. The meter and display functions work from sizes
 * and ranges alone.
 */
#include "ui/kv_control_model.h"

#include <cstring>

uint32_t ButtonModel::Behaviour() const {
    if (flags & BUTTON_MOMENTARY) {
        return BUTTON_MOMENTARY;
    }
    if (flags & BUTTON_TOGGLE) {
        return BUTTON_TOGGLE;
    }
    if (flags & BUTTON_LATCH) {
        return BUTTON_LATCH;
    }
    return 0;
}

ControlActions ButtonModel::Press(bool inside) {
    ControlActions a;
    if (pressed) {
        return a;  // a second press while one is held goes to the default handling
    }
    a.handled = true;
    // A press outside the hit area is consumed but starts nothing: pressed stays false, so the
    // moves and the release that follow are left to default handling.
    if (!inside) {
        return a;
    }
    pressed = true;
    // Saved before the switch below changes state, because leaving, cancelling and the latch's
    // release all work from the value before the press.
    stateAtPress = state;
    a.capture = true;
    a.postPressed = true;
    // Without frames the press still captures and is posted, but state stays as it was and nothing
    // is repainted.
    if (!(flags & BUTTON_HAS_FRAMES)) {
        return a;
    }
    switch (Behaviour()) {
    case BUTTON_MOMENTARY: state = 1; break;
    case BUTTON_TOGGLE: state = state == 1 ? 0 : 1; break;
    case BUTTON_LATCH: state = 2; break;  // the held look
    default: break;
    }
    pressedFrame = state;
    a.repaint = true;
    return a;
}

ControlActions ButtonModel::Move(bool inside, uint32_t keys) {
    ControlActions a;
    if (!pressed) {
        return a;
    }
    a.handled = true;
    if ((keys & KEYS_LBUTTON) && (flags & BUTTON_HAS_FRAMES)) {
        // Dragging out shows the look from before the press and dragging back in shows the held
        // look again, so the user sees what a release at this point would do.
        state = inside ? pressedFrame : stateAtPress;
        a.repaint = true;
    }
    return a;
}

ControlActions ButtonModel::Release(bool inside) {
    ControlActions a;
    if (!pressed) {
        return a;
    }
    a.handled = true;
    const bool frames = (flags & BUTTON_HAS_FRAMES) != 0;
    // Releasing outside abandons the press: the old state returns and no notification goes out.
    if (!inside) {
        state = stateAtPress;
        a.repaint = true;
    } else {
        switch (Behaviour()) {
        case BUTTON_MOMENTARY:
            if (frames) {
                state = 0;
                a.repaint = true;
            }
            a.notify = true;
            break;
        case BUTTON_TOGGLE:
            a.notify = true;  // with frames the state already changed at the press
            break;
        case BUTTON_LATCH:
            if (frames) {
                // The held look has overwritten state with 2, so the flip is decided from
                // stateAtPress. From 0 the button shows 0, 2, 1 over one click, and 1, 2, 0 over
                // the next.
                if (stateAtPress == 1) {
                    state = 0;
                } else if (stateAtPress == 0) {
                    state = 1;
                }
                a.repaint = true;
            }
            a.notify = true;
            break;
        default: break;
        }
    }
    pressed = false;
    a.releaseCapture = true;
    return a;
}

ControlActions ButtonModel::CancelPress() {
    ControlActions a;
    // Answered as handled even when no press was running; in that case no field changes.
    a.handled = true;
    if (pressed) {
        state = stateAtPress;
        pressed = false;
        a.repaint = true;
    }
    return a;
}

ControlActions SystemButtonModel::Press() {
    ControlActions a;
    a.handled = true;
    look = 1;
    // An earlier hover may have left 2 here. If it stayed, the first move off the button during
    // this press would release the capture and the press would lose its release message.
    lookBeforeLeaving = 0;
    pressBeganHere = true;
    a.repaint = true;
    a.capture = true;
    return a;
}

ControlActions SystemButtonModel::Release(bool captured, bool over) {
    ControlActions a;
    a.handled = true;
    // Without the capture there is no press or hover to finish, so the message is consumed and the
    // look stays.
    if (!captured) {
        return a;
    }
    // A hover holds the capture too, so the capture alone does not prove a click; the press must
    // also have begun on this button.
    if (over && pressBeganHere) {
        a.notify = true;
    }
    pressBeganHere = false;
    look = 0;
    a.repaint = true;
    a.releaseCapture = true;
    return a;
}

ControlActions SystemButtonModel::Move(bool captured, bool over) {
    ControlActions a;
    a.handled = true;
    if (over) {
        // Hovering takes the capture as well, since without it the button would not hear the move
        // that leaves it.
        a.capture = !captured;
        if (look == 0) {
            // Coming back during a press restores the pressed look; otherwise the button turns
            // hot. Testing for look 0 keeps further moves over the button from repainting it.
            look = pressBeganHere ? 1 : 2;
            a.repaint = true;
        }
        return a;
    }
    // The hover capture is let go on the move after the one that left, so that the
    // button still hears that move.
    a.releaseCapture = captured && lookBeforeLeaving == 2;
    if (look != 0) {
        // A press dragged off stores 1 here, not 2, so the capture is kept and the release is
        // still heard outside the button.
        lookBeforeLeaving = look;
        look = 0;
        a.repaint = true;
    }
    return a;
}

// With lastIndex 4 the frames run 3, 4, 0. Comparing with >= also brings a frame beyond a lowered
// lastIndex back to 0.
void KnobModel::StepUp() { frame = frame >= lastIndex ? 0 : frame + 1; }

// Zero is tested first because frame is unsigned and 0 - 1 would become a huge number. With
// lastIndex 4, frame 0 goes to 4, and a leftover frame 9 also goes to 4.
void KnobModel::StepDown() {
    // A frame beyond a last index that was lowered comes back onto the strip.
    frame = frame == 0 ? lastIndex : (frame - 1 > lastIndex ? lastIndex : frame - 1);
}

ControlActions KnobModel::DragStart(int32_t x, int32_t y) {
    ControlActions a;
    if (dragging) {
        return a;
    }
    startX = x;
    startY = y;
    // The first move is compared with the row of the press, so a move that stays on that row makes
    // no step.
    lastRow = y;
    dragging = true;
    a.handled = true;
    a.capture = true;
    a.postPressed = true;
    return a;
}

ControlActions KnobModel::DragMove(int32_t row, int32_t screenHeight, Warp* warp) {
    ControlActions a;
    *warp = Warp();
    if (!dragging) {
        return a;
    }
    a.handled = true;
    // One move message makes at most one step, whatever the distance.
    if (row > lastRow) {
        StepDown();
        a.notify = true;
        a.notifyCode = KNOB_DRAG_DOWN;
        a.repaint = true;
    } else if (row < lastRow) {
        StepUp();
        a.notify = true;
        a.notifyCode = KNOB_DRAG_UP;
        a.repaint = true;
    }
    // Near an edge the pointer jumps to the other one, so the drag never stops there.
    if (row < 1) {
        *warp = {true, startX, screenHeight - 2};
        // The destination becomes the last row, so the move message caused by the jump is not
        // taken for a long drag back. With a screen height of 1080, row 0 warps to 1078; a message
        // at 1078 then makes no step, and 1078 is not itself a row that warps.
        lastRow = screenHeight - 2;
    } else if (row > screenHeight - 2) {
        *warp = {true, startX, 1};
        lastRow = 1;
    } else {
        lastRow = row;
    }
    return a;
}

ControlActions KnobModel::DragEnd() {
    ControlActions a;
    if (!dragging) {
        return a;
    }
    dragging = false;
    a.handled = true;
    a.releaseCapture = true;
    return a;
}

ControlActions KnobModel::KeyDown(uint32_t key) {
    ControlActions a;
    // Keys other than up and down are consumed as well, without a step or a notification.
    a.handled = true;
    if (key == KEYCODE_UP) {
        StepUp();
        a.notify = true;
        a.notifyCode = KNOB_STEP_UP;
        a.repaint = true;
    } else if (key == KEYCODE_DOWN) {
        StepDown();
        a.notify = true;
        a.notifyCode = KNOB_STEP_DOWN;
        a.repaint = true;
    }
    return a;
}

// Only the sign of the distance counts: 120 and 240 both make one step up. The notify codes are
// those of the keys, so a listener cannot tell wheel from keyboard.
ControlActions KnobModel::Wheel(int32_t delta) { return KeyDown(delta > 0 ? KEYCODE_UP : KEYCODE_DOWN); }

namespace {

// (last index times a quantity) / span, kept on the strip: a value outside the range
// shows the nearest end rather than a frame past the strip.
uint32_t MeterFrame(int64_t product, int32_t minimum, int32_t maximum, uint32_t lastIndex) {
    // The span is positive whichever bound is larger, so 0 to 100 and 100 to 0 both give 100. It
    // is computed in 64 bits because the distance between two 32-bit bounds may not fit in 32.
    const int64_t span = maximum >= minimum ? int64_t(maximum) - minimum : int64_t(minimum) - maximum;
    if (span == 0) {
        return 0;
    }
    // The division drops the fraction: with lastIndex 10, a range of 0 to 100 and the value 55,
    // 550 / 100 shows frame 5.
    const int64_t frame = product / span;
    if (frame < 0) {
        return 0;
    }
    return frame > lastIndex ? lastIndex : static_cast<uint32_t>(frame);
}

}  // namespace

void LedMeterModel::SetValue(int32_t value) {
    frame = MeterFrame(int64_t(lastIndex) * value, minimum, maximum, lastIndex);
}

void LedMeterModel::SetFrameCount(uint32_t last) {
    lastIndex = last;
    frame = MeterFrame(int64_t(frame) * last, minimum, maximum, lastIndex);
}

void LedMeterModel::SetRange(int32_t min, int32_t max) {
    minimum = min;
    maximum = max;
    frame = MeterFrame(int64_t(lastIndex) * frame, minimum, maximum, lastIndex);
}

GlyphCell GlyphFor(char c) {
    // The minus sign sits just before '.' in the character set but has its glyph in column 12, so
    // it cannot use the offset rule of the digits.
    if (c == '-') {
        return GLYPH_MINUS;
    }
    if (c >= 'A' && c <= 'F') {
        return {1, c - 'A'};
    }
    if (c >= 'T' && c <= 'Z') {
        return {2, c - 'T'};
    }
    // The column is the distance from '.', so '0' is column 2 and '5' column 7. '.' and '/' land
    // on the unlit and the glow cell.
    if (c >= '.' && c <= '9') {
        return {0, c - '.'};
    }
    // A space, and any character the sheet has no cell for, shows an unlit cell.
    return GLYPH_UNLIT;
}

int32_t DisplayCells(int32_t clientWidth, int32_t glyphWidth) {
    // A partial cell at the right edge is not counted: width 100 with 24-pixel glyphs gives 4
    // cells.
    return glyphWidth > 0 && clientWidth > 0 ? clientWidth / glyphWidth : 0;
}

std::vector<SkinBlit> TextDisplayPlan(const char* text, int32_t glyphWidth, int32_t clientWidth,
                                      int32_t clientHeight, int32_t pointPosition) {
    std::vector<SkinBlit> plan;
    const int32_t cells = DisplayCells(clientWidth, glyphWidth);
    const size_t length = std::strlen(text);
    // Text that does not fit is cut to cells + 1, which is enough to mark it as too long and keeps
    // a huge length from overflowing the 32-bit value.
    const int32_t len = length > size_t(cells) ? cells + 1 : static_cast<int32_t>(length);
    auto cell = [&](int32_t k, GlyphCell g) {
        plan.push_back({k * glyphWidth, 0, glyphWidth, clientHeight, g.column * glyphWidth,
                        g.row * clientHeight});
    };

    int32_t leading;
    if (len > cells) {
        leading = cells - 1;
    } else if (len == cells) {
        leading = 0;
    } else if (len > 0) {
        // One cell is held back for the glow next to the text. With 5 cells and "12", cells 0 and
        // 1 are unlit, cell 2 is the neighbour and the text fills 3 and 4.
        leading = cells - len - 1;
    } else {
        leading = cells;
    }
    for (int32_t k = 0; k < leading; ++k) {
        cell(k, GLYPH_UNLIT);
    }
    if (len > cells) {
        if (cells > 0) {
            cell(cells - 1, GLYPH_TOO_LONG);  // too long: no text, no point
        }
        return plan;
    }
    int32_t first = leading;
    if (len > 0 && len < cells) {
        // The cell before the text glows unless the first character leaves its left
        // edge dark.
        const char c = text[0];
        cell(leading, c == ' ' || c == '1' || c == '7' || c == '-' ? GLYPH_UNLIT : GLYPH_GLOW);
        first = leading + 1;
    }
    for (int32_t i = 0; i < len; ++i) {
        cell(first + i, GlyphFor(text[i]));
    }
    if (pointPosition >= 0) {
        // The point goes last so that it is copied over the glyph already there, in the cell's
        // bottom right corner. With 5 cells 20 pixels wide and position 2, x is 3 * 20 - 4 = 56,
        // the end of cell 2.
        plan.push_back({(cells - pointPosition) * glyphWidth - GLYPH_POINT_SIZE,
                        clientHeight - GLYPH_POINT_SIZE, GLYPH_POINT_SIZE, GLYPH_POINT_SIZE,
                        GLYPH_POINT_COLUMN * glyphWidth + GLYPH_POINT_OFFSET,
                        clientHeight - GLYPH_POINT_SIZE});
    }
    return plan;
}

int32_t DisplayCellAt(int32_t x, int32_t clientWidth, int32_t glyphWidth) {
    if (glyphWidth <= 0 || clientWidth <= 0) {
        return -1;
    }
    // The client width is shared equally among the cells: with width 100 and 4 cells, x = 50 gives
    // 200 / 100 = cell 2. The product is taken in 64 bits so that it cannot overflow.
    return static_cast<int32_t>(int64_t(DisplayCells(clientWidth, glyphWidth)) * x / clientWidth);
}
