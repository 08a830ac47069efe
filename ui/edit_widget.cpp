/*
 * Edits one line of text through a caret, a selection and a window of visible characters. Input
 * handlers change text and selection first and then call UpdateView, which places the caret,
 * scrolls, and refreshes the label and highlight; any new code that changes this state must do the
 * same. The caret sits at one end of the selection, and the other end acts as the anchor when the
 * selection is extended. With no selection, selectionStart follows the caret, because insertion
 * and deletion start from it. Draw paints the children and then the caret over them.
 */
#include "ui/edit_widget.h"

#include <algorithm>

#include "ui/key_codes.h"
#include "ui/widget_host.h"

namespace {

bool IsWordCharacter(char c) {
    // Just ASCII digits and letters form words; underscores, punctuation and accented characters
    // count as separators.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The colour as stored in a surface pixel of the format.
uint32_t Packed(uint32_t colour, const PixelFormat* format) {
    // The top byte is masked off here and in StoredPixel, so that the two values can be compared.
    return format->bitsPerPixel == 16 ? PackPixel16(colour, format) : colour & 0xFFFFFF;
}

uint32_t StoredPixel(pixel** bits, const PixelFormat* format, int32_t index) {
    switch (format->bitsPerPixel) {
    case 16:
        return static_cast<const uint16_t*>(*bits)[index];
    case 24:
        // At 24 bits the index counts bytes, while in the other formats it counts pixels.
        return LoadPixel24(static_cast<const uint8_t*>(*bits) + index);
    default:
        return static_cast<const uint32_t*>(*bits)[index] & 0xFFFFFF;
    }
}

}  // namespace

EditWidget::EditWidget(WidgetHost* host, uint32_t maximumLength, uint32_t id)
    : Widget(host, id), maximumLength(maximumLength), outline(new BoxWidget(host, 0)),
      background(new BoxWidget(host, 0)), highlight(new BoxWidget(host, 0)), textView(new LabelWidget(host, 0, 0)) {
    background->style = BOX_FILLED;
    highlight->style = BOX_FILLED;
    // The casts give the list a single element type, which the range loop needs.
    for (Widget* child : {static_cast<Widget*>(outline), static_cast<Widget*>(background),
                          static_cast<Widget*>(highlight), static_cast<Widget*>(textView)}) {
        child->visible = 1;
        AddChild(child);
    }
    SetTransparency(0);
}

EditWidget::~EditWidget() = default;

bool EditWidget::IsFocusable() { return true; }

int32_t EditWidget::Width(uint32_t from, uint32_t count) {
    // Also keeps substr from throwing when from lies beyond the text. A count that runs past the
    // end is cut by substr.
    if (count == 0 || from >= text.size()) {
        return 0;
    }
    return textView->TextWidth(text.substr(from, count));
}

void EditWidget::SetText(const std::string& newText) {
    text = newText;
    firstVisible = 0;
    textOffset = 3;
    caretX = 3;
    selectionStart = 0;
    // New text starts out fully selected with the caret at its end, so the next typed character
    // replaces it. The selection is set before UpdateView because the highlight is computed there.
    selectionLength = uint32_t(text.size());
    UpdateView(uint32_t(text.size()));
}

bool EditWidget::SetFont(HFONT font, uint32_t colour_, int32_t spacing) {
    return SetLabelStyle(textView, font, colour_, spacing);
}

void EditWidget::UpdateView(uint32_t c) {
    const uint32_t length = uint32_t(text.size());
    c = std::min(c, length);
    const int32_t w = width;
    uint32_t first = std::min(firstVisible, length);
    int32_t offset = textOffset;
    // Tested before any measuring, since c - first is unsigned and would wrap for a caret left of
    // the window.
    bool scrollLeft = c < first;
    if (!scrollLeft) {
        const int32_t xc = offset + Width(first, c - first);
        if (xc >= w - 3) {
            // Past the right margin: the caret goes to w - 4 with what fits before it.
            first = c;
            offset = w - 4;
            // Adds characters before the caret until they reach the left edge. With width 100,
            // characters of 10 pixels and the caret at 12, offset falls from 96 to -4 in ten
            // steps, so first is 2 and the caret stays at 96.
            while (first > 0 && offset > 0) {
                --first;
                offset = w - 4 - Width(first, c - first);
            }
        } else if (xc < 3) {
            scrollLeft = true;
        }
    }
    if (scrollLeft) {
        // Past the left margin: the caret goes to 3 with a little context before it.
        first = c;
        offset = 3;
        // With 10-pixel characters one step gives offset -7, which shows part of the previous
        // character; at the start of the text offset stays 3.
        while (first > 0 && offset > 0) {
            --first;
            offset = 3 - Width(first, c - first);
        }
    }
    uint32_t count = 0;
    // The character that reaches the right edge is still counted, so that it shows in part instead
    // of leaving a gap.
    while (first + count < length) {
        ++count;
        if (offset + Width(first, count) >= w) {
            break;
        }
    }
    firstVisible = first;
    textOffset = offset;
    visibleCount = count;
    caretIndex = c;
    caretX = offset + Width(first, c - first);

    textView->SetText(text.substr(first, count));
    // Follows SetText so that the label's width and height are read for the new text.
    textView->SetRect(offset, textView->y, textView->width, textView->height);
    // The clip is relative to the label, hence the subtraction of offset: with width 100 and
    // offset -4 it runs from 7 to 100, which is 3 to 96 in the widget.
    textView->clipRect[0] = 3 - offset;
    textView->clipRect[1] = 0;
    textView->clipRect[2] = w - offset - 4;
    textView->clipRect[3] = textView->height;

    // The visible part of the selection.
    const uint32_t selectionEnd = std::min(selectionStart + selectionLength, length);
    const uint32_t s = std::max(selectionStart, first);
    // The comparison avoids an unsigned wrap when the selection ends before the window.
    const uint32_t n = selectionEnd > s ? selectionEnd - s : 0;
    int32_t hx = offset + Width(first, s - first);
    int32_t hw = Width(s, n);
    // Cuts off what lies left of column 1 without moving the right end: hx -4 and hw 30 become 1
    // and 25.
    if (hx < 1) {
        hw -= 1 - hx;
        hx = 1;
    }
    if (hx + hw > w - 2) {
        hw = w - hx - 2;
    }
    // An empty or hidden selection gives a width below 1, which BoxWidget does not draw.
    highlight->SetRect(hx, 1, hw, height - 2);
}

void EditWidget::OnRectChanged() {
    outline->SetRect(0, 0, width, height);
    background->SetRect(1, 1, width - 2, height - 2);
    highlight->SetRect(1, 1, width - 2, height - 2);
    textView->SetRect(textView->x, height / 2 - textView->height / 2, textView->width, textView->height);
    // Runs last because scrolling depends on the new width; it also replaces the highlight's
    // rectangle set above.
    UpdateView(caretIndex);
}

void EditWidget::OnColourChanged() {
    // The text is left out, as its colour is set through SetFont.
    for (BoxWidget* box : {outline, background, highlight}) {
        box->colour = colour;
        box->OnColourChanged();
    }
}

void EditWidget::OnTransparencyChanged() {
    textView->SetTransparency(transparency);
    outline->SetTransparency(transparency);
    background->SetTransparency(CombineTransparency(transparency, 160));
    highlight->SetTransparency(CombineTransparency(transparency, 60));
}

void EditWidget::OnLostFocus() {
    if (focusLostCallback != nullptr) {
        focusLostCallback(focusLostContext, id);
    }
}

void EditWidget::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                      int32_t clipBottom) {
    // Chosen anew at each draw, so a change of focus needs no handling of its own to recolour the
    // outline.
    outline->colour = hasFocus ? 0xFFFFFF : colour;
    outline->OnColourChanged();
    Widget::Draw(bits, format, stride, clipRight, clipBottom);
    const uint32_t bpp = format->bitsPerPixel;
    // 64 bits keep the sum from overflowing before the range check; the casts to int32_t below
    // rely on that check.
    const int64_t column = int64_t(absoluteX) + caretX;
    if ((bpp != 16 && bpp != 24 && bpp != 32) || height <= 2 || column < 0 || column >= clipRight) {
        return;
    }
    // Text under the caret is inverted so that it stays readable.
    const uint32_t textPixel = Packed(textView->colour, format);
    const uint32_t inverted = textView->colour ^ 0xFFFFFF;
    const int64_t top = std::max<int64_t>(int64_t(absoluteY) + 1, 0);
    const int64_t bottom = std::min<int64_t>(int64_t(absoluteY) + height - 2, int64_t(clipBottom) - 1);
    for (int64_t row = top; row <= bottom; ++row) {
        const int32_t index = PixelIndex(format, stride, int32_t(column), int32_t(row));
        // Reads back what Widget::Draw has just painted, so the caret must come after it. A pixel
        // counts as text when it holds exactly the text colour.
        const bool onText = StoredPixel(bits, format, index) == textPixel;
        WritePixel(bits, format, index, onText ? inverted : colour, 0);
    }
}

uint32_t EditWidget::BoundaryAt(int32_t px) {
    for (uint32_t i = firstVisible; i <= firstVisible + visibleCount; ++i) {
        // Takes the first boundary at or right of px. With offset 3 and 10-pixel characters the
        // boundaries are 3, 13 and 23, so px 14 gives the one after the second character.
        if (px <= textOffset + Width(firstVisible, i - firstVisible)) {
            return i;
        }
    }
    return firstVisible + visibleCount;
}

bool EditWidget::OnMouse(HWND, MouseEventKind kind, uint32_t, int32_t px, int32_t) {
    const uint32_t boundary = std::min<uint32_t>(BoundaryAt(px), uint32_t(text.size()));
    const bool captured = host != nullptr && host->capture == this;
    switch (kind) {
    case MOUSE_DOWN:
    case MOUSE_DOUBLE_CLICK:
        if (host != nullptr) {
            host->SetFocus(this);
            host->SetCapture(this);
        }
        // A press drops the selection and makes the clicked boundary the anchor for a drag.
        selectionLength = 0;
        selectionStart = boundary;
        UpdateView(boundary);
        break;
    case MOUSE_MOVE:
        if (captured) {
            // The anchor is the end without the caret. After a press at 5, moving to 8 selects 5
            // to 8, and moving on to 3 keeps 5 and selects 3 to 5.
            const uint32_t anchor =
                caretIndex == selectionStart ? selectionStart + selectionLength : selectionStart;
            selectionStart = std::min(anchor, boundary);
            selectionLength = std::max(anchor, boundary) - selectionStart;
            UpdateView(boundary);
        }
        break;
    case MOUSE_UP:
        if (captured) {
            host->ReleaseCapture();
        }
        break;
    }
    return true;
}

uint32_t EditWidget::WordLeft(uint32_t c) const {
    if (c == 0) {
        return 0;
    }
    // Takes one step at once, then skips spaces, then a run of characters of one kind. In "ab cd"
    // the caret goes from 5 to 3 and from there to 0.
    uint32_t p = c - 1;
    while (p > 0 && text[p - 1] == ' ') {
        --p;
    }
    if (p > 0) {
        const bool word = IsWordCharacter(text[p - 1]);
        while (p > 0 && IsWordCharacter(text[p - 1]) == word) {
            --p;
        }
    }
    return p;
}

uint32_t EditWidget::WordRight(uint32_t c) const {
    const uint32_t length = uint32_t(text.size());
    if (c >= length) {
        return length;
    }
    uint32_t p = c;
    const bool word = IsWordCharacter(text[c]);
    // Passes the run under the caret and then the spaces after it, to land on the next word: in
    // "ab cd" from 0 to 3.
    while (p < length && IsWordCharacter(text[p]) == word) {
        ++p;
    }
    while (p < length && text[p] == ' ') {
        ++p;
    }
    return p;
}

void EditWidget::DeleteRange(uint32_t from, uint32_t to) {
    // Needs from <= to, since the count is unsigned, and from within the text, as erase throws
    // otherwise.
    text.erase(from, to - from);
    selectionStart = from;
    selectionLength = 0;
    UpdateView(from);
}

void EditWidget::DeleteSelection() {
    const uint32_t start = std::min<uint32_t>(selectionStart, uint32_t(text.size()));
    DeleteRange(start, std::min<uint32_t>(start + selectionLength, uint32_t(text.size())));
}

// Shift with a movement key: the caret's end of the selection moves to target, turning
// the selection around when it passes the other end.
void EditWidget::ExtendSelection(uint32_t target) {
    const uint32_t end = selectionStart + selectionLength;
    // With 2 to 5 selected and the caret at 5, a target of 1 keeps 2 as anchor and selects 1 to 2.
    const uint32_t anchor = caretIndex == end ? selectionStart : end;
    selectionStart = std::min(anchor, target);
    selectionLength = std::max(anchor, target) - selectionStart;
    UpdateView(target);
}

void EditWidget::InsertCharacter(char c) {
    // The length is not checked when a selection exists, because the character then replaces at
    // least one other.
    if (selectionLength == 0 && text.size() > maximumLength) {
        return;
    }
    const uint32_t start = std::min<uint32_t>(selectionStart, uint32_t(text.size()));
    const uint32_t end = std::min<uint32_t>(start + selectionLength, uint32_t(text.size()));
    if (maximumPixelWidth != 0) {
        // The width is measured on a copy, so a refused character leaves both text and selection
        // as they were.
        std::string result = text;
        if (selectionLength != 0) {
            result.erase(start, end - start);
            result.insert(result.begin() + start, c);
        } else {
            result.insert(result.begin() + std::min<uint32_t>(caretIndex, uint32_t(text.size())), c);
        }
        if (textView->TextWidth(result) > maximumPixelWidth) {
            return;
        }
    }
    if (selectionLength != 0) {
        DeleteSelection();
    }
    // Read after DeleteSelection, which moves the caret to the start of the gap. Typing X over
    // "bc" in "abcd" leaves "ad", inserts at 1 and gives "aXd" with the caret at 2.
    const uint32_t at = std::min<uint32_t>(caretIndex, uint32_t(text.size()));
    text.insert(text.begin() + at, c);
    selectionStart = at + 1;
    selectionLength = 0;
    UpdateView(at + 1);
}

bool EditWidget::OnKey(HWND, KeyEventKind kind, uint32_t modifiers, uint32_t key) {
    if (kind == KEY_CHAR) {
        if (key == 13) {
            if (enterCallback != nullptr) {
                enterCallback(enterContext, id);
            }
        } else if (key == 27) {
            if (escapeCallback != nullptr) {
                escapeCallback(escapeContext, id);
            }
        } else if (key >= 20 && key <= 254 && key != 127) {
            InsertCharacter(char(key));
        }
        return true;
    }
    if (kind != KEY_DOWN) {
        return false;
    }
    const bool shift = (modifiers & MODIFIER_SHIFT) != 0;
    const bool ctrl = (modifiers & MODIFIER_CTRL) != 0;
    const uint32_t length = uint32_t(text.size());
    const uint32_t c = std::min(caretIndex, length);
    const uint32_t selectionEnd = std::min(selectionStart + selectionLength, length);
    switch (key) {
    case KEYCODE_HOME:
    case KEYCODE_END: {
        const uint32_t target = key == KEYCODE_HOME ? 0 : length;
        if (shift) {
            // The end away from the caret stays: the anchor.
            const uint32_t anchor = c <= selectionStart ? selectionEnd : selectionStart;
            selectionStart = std::min(anchor, target);
            selectionLength = std::max(anchor, target) - selectionStart;
        } else {
            selectionStart = target;
            selectionLength = 0;
        }
        UpdateView(target);
        break;
    }
    case KEYCODE_LEFT:
    case KEYCODE_RIGHT: {
        const bool left = key == KEYCODE_LEFT;
        if (shift) {
            const uint32_t target = ctrl ? (left ? WordLeft(c) : WordRight(c))
                                         : (left ? (c > 0 ? c - 1 : 0) : std::min(c + 1, length));
            ExtendSelection(target);
        } else if (selectionLength != 0) {
            // An arrow without Shift first collapses the selection to its edge on that side, even
            // with Ctrl, and moves no further.
            const uint32_t target = left ? std::min(selectionStart, length) : selectionEnd;
            selectionStart = target;
            selectionLength = 0;
            UpdateView(target);
        } else {
            const uint32_t target = ctrl ? (left ? WordLeft(c) : WordRight(c))
                                         : (left ? (c > 0 ? c - 1 : 0) : std::min(c + 1, length));
            selectionStart = target;
            UpdateView(target);
        }
        break;
    }
    case KEYCODE_BACK:
    case KEYCODE_DELETE: {
        const bool hadSelection = selectionLength != 0;
        if (hadSelection) {
            DeleteSelection();
            // With Ctrl the deletion goes on to the word beside the removed selection.
            if (!ctrl) {
                break;
            }
        }
        // Read again because DeleteSelection can have moved the caret and shortened the text.
        const uint32_t at = std::min(caretIndex, uint32_t(text.size()));
        if (key == KEYCODE_BACK && at > 0) {
            DeleteRange(ctrl ? WordLeft(at) : at - 1, at);
        } else if (key == KEYCODE_DELETE && at < text.size()) {
            DeleteRange(at, ctrl ? WordRight(at) : at + 1);
        }
        break;
    }
    default:
        return false;
    }
    return true;
}
