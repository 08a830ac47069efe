/*
 * Feeds key, character and mouse events to a single-line edit field and checks its text, caret,
 * selection, scrolling, callbacks and pixels. Characters change the text, key-downs move the caret
 * or delete, and the mouse sets the caret and drags a selection while it holds the capture. Each
 * of these ends in the same state: the caret index, a selection given as start and length, and a
 * view given by the first visible character and a pixel offset. Expected positions are computed
 * from one measured character width, so the tests need a font whose characters are equally wide.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/canvas.h"
#include "tests/widgets/text_fixture.h"
#include "ui/edit_widget.h"
#include "ui/widget_host.h"

namespace {

// These arrive as KEY_DOWN, while typed text arrives as KEY_CHAR. The event kind must keep them
// apart, because the numbers overlap: as an ASCII character 35 is '#' and 39 an apostrophe.
constexpr uint32_t KEY_BACKSPACE = 8, KEY_END = 35, KEY_HOME = 36, KEY_LEFT = 37, KEY_RIGHT = 39, KEY_DELETE = 46;

// One counting function serves the enter, escape and focus-lost callbacks, and the context pointer
// decides which counter goes up. The field has id 77, a maximum length of 256 and a size of 80 by
// 17.
struct EditFixture : ::testing::Test {
    EditFixture() : host(""), edit(new EditWidget(&host, 256, 77)) {
        EXPECT_TRUE(edit->SetFont(TestFont(), 0x00FF00, 0));
        edit->SetRect(0, 0, 80, 17);
        // Measured after the font is set, since the width depends on it. Most pixel expectations
        // below are multiples of this value.
        cw = edit->textView->TextWidth("@");
        edit->enterCallback = &EditFixture::Count;
        edit->enterContext = &enters;
        edit->escapeCallback = &EditFixture::Count;
        edit->escapeContext = &escapes;
        edit->focusLostCallback = &EditFixture::Count;
        edit->focusLostContext = &focusLosses;
    }
    ~EditFixture() override {
        // The host is destroyed after this body, so its pointers must not outlast the field.
        host.capture = nullptr;
        host.focused = nullptr;
        delete edit;
    }
    static void Count(void* context, uint32_t id) {
        EXPECT_EQ(id, 77u);
        ++*static_cast<int*>(context);
    }
    void Key(uint32_t key, uint32_t modifiers = 0) { edit->OnKey(nullptr, KEY_DOWN, modifiers, key); }
    void Type(const std::string& s) {
        for (char c : s) {
            // The cast keeps a negative char from being sign-extended: the byte 0xFE becomes 254
            // and not 0xFFFFFFFE, which would be refused as out of range.
            edit->OnKey(nullptr, KEY_CHAR, 0, uint8_t(c));
        }
    }
    // The text with the caret at its end and nothing selected.
    void Start(const std::string& s) {
        // SetText leaves everything selected, and a character typed then would replace it all; the
        // End key drops that selection.
        edit->SetText(s);
        Key(KEY_END);
    }
    WidgetHost host;
    EditWidget* edit;
    int32_t cw = 0;
    int enters = 0, escapes = 0, focusLosses = 0;
};

}  // namespace

TEST_F(EditFixture, SetTextSelectsAllWithTheCaretAtTheEnd) {
    ASSERT_GT(cw, 0);
    edit->SetText("hello");
    EXPECT_EQ(edit->GetText(), "hello");
    EXPECT_EQ(edit->selectionStart, 0u);
    EXPECT_EQ(edit->selectionLength, 5u);
    EXPECT_EQ(edit->caretIndex, 5u);
    // The text begins at x = 3, so the caret after five characters stands at 3 + 5 * cw, which is
    // also where the highlight ends.
    EXPECT_EQ(edit->caretX, 3 + 5 * cw);
    EXPECT_EQ(edit->highlight->x, 3);
    EXPECT_EQ(edit->highlight->width, 5 * cw);
    EXPECT_EQ(edit->textView->GetText(), "hello");
    EXPECT_EQ(edit->textView->y, 17 / 2 - edit->textView->height / 2);
    Type("x");  // replaces the selection
    EXPECT_EQ(edit->GetText(), "x");
    EXPECT_EQ(edit->highlight->width, 0);
}

TEST_F(EditFixture, LengthLimitsAndRefusedCharacters) {
    EditWidget small(&host, 3, 0);
    small.SetFont(TestFont(), 0xFFFFFF, 0);
    small.SetRect(0, 0, 80, 17);
    for (char c : std::string("abcde")) {
        small.OnKey(nullptr, KEY_CHAR, 0, uint8_t(c));
    }
    // Accepted while the length is at most the maximum.
    EXPECT_EQ(small.GetText(), "abcd");
    small.SetText("abcd");
    // "abcd" is already longer than the maximum of 3, yet 'z' is accepted: the selected text is
    // removed before the length is judged.
    small.OnKey(nullptr, KEY_CHAR, 0, 'z');
    EXPECT_EQ(small.GetText(), "z");

    // The codes sit on both sides of each limit: 20 to 254 is taken apart from 127, and 1000 shows
    // that larger codes are refused and not cut to a byte.
    const struct {
        uint32_t code;
        bool inserted;
    } codes[] = {{19, false}, {20, true}, {31, true}, {32, true}, {126, true}, {127, false},
                 {254, true}, {255, false}, {1000, false}};
    for (const auto& c : codes) {
        edit->SetText("");
        edit->OnKey(nullptr, KEY_CHAR, 0, c.code);
        EXPECT_EQ(edit->GetText().size(), c.inserted ? 1u : 0u) << c.code;
    }

    edit->SetText("");
    // The pixel limit is inclusive: "abcd" is exactly 4 * cw wide and fits, while a fifth
    // character would pass it and is refused.
    edit->maximumPixelWidth = 4 * cw;
    Type("abcde");
    EXPECT_EQ(edit->GetText(), "abcd");
    edit->SetText("abcd");
    Type("x");  // the selection replaced: narrower, accepted
    EXPECT_EQ(edit->GetText(), "x");
}

TEST_F(EditFixture, LongTextScrollsToKeepTheCaretInside) {
    const std::string text(30, 'm');
    edit->SetText(text);
    // Once the text is too long for the field, the caret is held at w - 4 = 76 and the text moves
    // instead.
    EXPECT_EQ(edit->caretX, 80 - 4);
    EXPECT_GT(edit->firstVisible, 0u);
    EXPECT_LE(edit->textOffset, 0);
    EXPECT_EQ(edit->textView->GetText(), text.substr(edit->firstVisible, edit->visibleCount));
    EXPECT_EQ(edit->firstVisible + edit->visibleCount, 30u);
    // The text view only shows the inner columns 3 to w - 5.
    EXPECT_EQ(edit->textView->clipRect[0], 3 - edit->textOffset);
    // The clip rectangle is in the text view's own coordinates, so the offset is subtracted, and
    // its right side is exclusive. With an offset of -2 it runs from 5 to 78, which is columns 3
    // to 75 of the field.
    EXPECT_EQ(edit->textView->clipRect[2], 80 - edit->textOffset - 4);
    // The highlight starts inside the frame and ends at the caret.
    EXPECT_EQ(edit->highlight->x, 1);
    EXPECT_EQ(edit->highlight->x + edit->highlight->width, 80 - 4);

    Key(KEY_HOME);
    EXPECT_EQ(edit->firstVisible, 0u);
    EXPECT_EQ(edit->textOffset, 3);
    EXPECT_EQ(edit->caretX, 3);
    EXPECT_EQ(edit->textView->x, 3);
    // The visible count is the smallest whose end reaches the right edge, so the last character
    // may be cut. With cw = 6 it is 13: 3 + 78 = 81 reaches 80, 3 + 72 = 75 does not.
    EXPECT_GE(3 + int32_t(edit->visibleCount) * cw, 80);
    EXPECT_LT(3 + int32_t(edit->visibleCount - 1) * cw, 80);
    Key(KEY_END);
    EXPECT_EQ(edit->caretX, 80 - 4);
    EXPECT_EQ(edit->caretIndex, 30u);
}

TEST_F(EditFixture, EditingKeys) {
    // The caret column counts Left presses from the end, so 8 in "abc  def" means index 0. Ctrl
    // moves to the start of a word and takes the spaces between with it: from 0 to 5, and from 5
    // back to 0. A run of punctuation counts as a word of its own, so in "ab,,cd" the caret goes
    // from 4 to 2. Plain keys at either end of the text change nothing.
    const struct {
        const char* text;
        uint32_t caret;  // from the end, with nothing selected
        uint32_t key, modifiers;
        const char* expectedText;
        uint32_t expectedCaret;
    } cases[] = {
        {"abc def", 0, KEY_BACKSPACE, MODIFIER_CTRL, "abc ", 4},
        {"abc ", 0, KEY_BACKSPACE, MODIFIER_CTRL, "", 0},
        {"abc  def", 8, KEY_RIGHT, MODIFIER_CTRL, "abc  def", 5},
        {"abc  def", 0, KEY_LEFT, MODIFIER_CTRL, "abc  def", 5},
        {"abc  def", 3, KEY_LEFT, MODIFIER_CTRL, "abc  def", 0},
        {"ab,,cd", 2, KEY_LEFT, MODIFIER_CTRL, "ab,,cd", 2},
        {"abc  def", 8, KEY_DELETE, MODIFIER_CTRL, "def", 0},
        {"abc", 0, KEY_BACKSPACE, 0, "ab", 2},
        {"abc", 3, KEY_BACKSPACE, 0, "abc", 0},
        {"abc", 3, KEY_DELETE, 0, "bc", 0},
        {"abc", 0, KEY_DELETE, 0, "abc", 3},
        {"abc", 0, KEY_RIGHT, 0, "abc", 3},
        {"abc", 3, KEY_LEFT, 0, "abc", 0},
        {"abc", 1, KEY_HOME, 0, "abc", 0},
        {"abc", 0, KEY_BACKSPACE, MODIFIER_CTRL, "", 0},
    };
    for (const auto& c : cases) {
        Start(c.text);
        for (uint32_t i = 0; i < c.caret; ++i) {
            Key(KEY_LEFT);
        }
        Key(c.key, c.modifiers);
        EXPECT_EQ(edit->GetText(), c.expectedText) << c.text << " " << c.key;
        EXPECT_EQ(edit->caretIndex, c.expectedCaret) << c.text << " " << c.key;
        EXPECT_EQ(edit->selectionLength, 0u) << c.text << " " << c.key;
    }
    // With a selection, Left and Right collapse it to its ends; Backspace deletes it.
    edit->SetText("abcd");
    // The caret was at 4, so reaching 0 shows that Left jumps to the start of the selection and
    // does not step to 3.
    Key(KEY_LEFT);
    EXPECT_EQ(edit->caretIndex, 0u);
    EXPECT_EQ(edit->selectionLength, 0u);
    edit->SetText("abcd");
    Key(KEY_RIGHT);
    EXPECT_EQ(edit->caretIndex, 4u);
    edit->SetText("abcd");
    Key(KEY_BACKSPACE);
    EXPECT_EQ(edit->GetText(), "");
    Type("xy");
    Key(KEY_LEFT);
    Type("z");
    EXPECT_EQ(edit->GetText(), "xzy");
    EXPECT_EQ(edit->caretIndex, 2u);
}

TEST_F(EditFixture, ShiftExtendsAndTurnsTheSelection) {
    // The anchor is where the caret stood when Shift was first used, here 3. The selection spans
    // from the anchor to the caret, and its start is the smaller of the two.
    Start("abc");
    Key(KEY_LEFT, MODIFIER_SHIFT);
    Key(KEY_LEFT, MODIFIER_SHIFT);
    EXPECT_EQ(edit->selectionStart, 1u);
    EXPECT_EQ(edit->selectionLength, 2u);
    EXPECT_EQ(edit->caretIndex, 1u);
    Key(KEY_RIGHT, MODIFIER_SHIFT);
    EXPECT_EQ(edit->selectionStart, 2u);
    EXPECT_EQ(edit->selectionLength, 1u);
    // Past the anchor the selection turns around.
    Key(KEY_RIGHT, MODIFIER_SHIFT);
    // The press before brought the caret back to the anchor at 3. That is also the end of the
    // text, so this one cannot go further and the selection stays empty.
    Key(KEY_RIGHT, MODIFIER_SHIFT);
    EXPECT_EQ(edit->selectionStart, 3u);
    EXPECT_EQ(edit->selectionLength, 0u);
    Key(KEY_HOME, MODIFIER_SHIFT);
    EXPECT_EQ(edit->selectionStart, 0u);
    EXPECT_EQ(edit->selectionLength, 3u);
    EXPECT_EQ(edit->caretIndex, 0u);
    Key(KEY_END, MODIFIER_SHIFT);  // the anchor is the end: from it to the length
    EXPECT_EQ(edit->selectionStart, 3u);
    EXPECT_EQ(edit->selectionLength, 0u);

    Start("abc def");
    Key(KEY_LEFT, MODIFIER_SHIFT | MODIFIER_CTRL);
    EXPECT_EQ(edit->selectionStart, 4u);
    EXPECT_EQ(edit->selectionLength, 3u);
    EXPECT_EQ(edit->caretIndex, 4u);
}

TEST_F(EditFixture, MouseSetsTheCaretAndDragsASelection) {
    edit->SetText("abcdef");
    // Over the third character: the caret after it; on a boundary: before.
    edit->OnMouse(nullptr, MOUSE_DOWN, MODIFIER_LEFT_BUTTON, 3 + 2 * cw + 1, 8);
    // The click is one pixel inside the third character, which puts the caret after it, at 3. This
    // index becomes the anchor for the drag.
    EXPECT_EQ(edit->caretIndex, 3u);
    EXPECT_EQ(host.focused, edit);
    EXPECT_EQ(host.capture, edit);
    EXPECT_EQ(edit->selectionLength, 0u);
    // x = 3 is the left boundary of the first character, so the caret goes to 0 and the selection
    // covers 0 to 3. The next move crosses the anchor and selects 3 to 6 instead.
    edit->OnMouse(nullptr, MOUSE_MOVE, MODIFIER_LEFT_BUTTON, 3, 8);
    EXPECT_EQ(edit->selectionStart, 0u);
    EXPECT_EQ(edit->selectionLength, 3u);
    EXPECT_EQ(edit->caretIndex, 0u);
    edit->OnMouse(nullptr, MOUSE_MOVE, MODIFIER_LEFT_BUTTON, 79, 8);  // past the text
    EXPECT_EQ(edit->selectionStart, 3u);
    EXPECT_EQ(edit->selectionLength, 3u);
    edit->OnMouse(nullptr, MOUSE_UP, 0, 79, 8);
    EXPECT_EQ(host.capture, nullptr);
    edit->OnMouse(nullptr, MOUSE_MOVE, MODIFIER_LEFT_BUTTON, 3, 8);  // no capture: ignored
    EXPECT_EQ(edit->selectionStart, 3u);
}

TEST_F(EditFixture, CallbacksAndFocusOutline) {
    edit->colour = 0x203040;
    edit->OnColourChanged();
    // Codes 13 and 27 lie below the insertable range and go to the enter and escape callbacks.
    edit->OnKey(nullptr, KEY_CHAR, 0, 13);
    edit->OnKey(nullptr, KEY_CHAR, 0, 27);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(escapes, 1);
    Canvas canvas(80, 17, 32);
    host.SetFocus(edit);
    canvas.Draw(*edit);
    EXPECT_EQ(canvas.Raw(40, 0), 0xFFFFFFu);
    host.SetFocus(nullptr);
    // The second call finds no focused widget, so the loss must not be reported twice.
    host.SetFocus(nullptr);
    EXPECT_EQ(focusLosses, 1);
    canvas.Draw(*edit);
    EXPECT_EQ(canvas.Raw(40, 0), 0x203040u);
    EXPECT_EQ(edit->background->transparency, 160u);
    EXPECT_EQ(edit->highlight->transparency, 60u);
    edit->SetTransparency(200);
    // The background adds 160 to the own level and the highlight 60, both held at 255: 200 would
    // give 360 and 260. The text view takes the level unchanged.
    EXPECT_EQ(edit->background->transparency, 255u);
    EXPECT_EQ(edit->highlight->transparency, 255u);
    EXPECT_EQ(edit->textView->transparency, 200u);
}

TEST_F(EditFixture, CaretInvertsTheTextUnderIt) {
    edit->colour = 0x0000FF;
    edit->OnColourChanged();
    edit->SetText("@@__");
    Key(KEY_END);  // the caret after the text: the reference drawing of the glyphs
    Canvas reference(80, 17, 32);
    reference.Draw(*edit);
    // Counts caret pixels that really met text. Without it the test would also pass if the caret
    // never touched a glyph.
    int inverted = 0;
    for (uint32_t caret = 0; caret < 4; ++caret) {
        Key(KEY_HOME);
        for (uint32_t i = 0; i < caret; ++i) {
            Key(KEY_RIGHT);
        }
        Canvas canvas(80, 17, 32);
        canvas.Draw(*edit);
        const int32_t column = edit->caretX;
        // Rows 0 and 16 belong to the outline, so only the 15 rows between them are compared.
        // Green text under the caret turns to 0xFF00FF; elsewhere the caret has the field's
        // colour.
        for (int32_t row = 1; row <= 15; ++row) {
            const bool onText = reference.Raw(column, row) == 0x00FF00u;
            EXPECT_EQ(canvas.Raw(column, row), onText ? (0x00FF00u ^ 0xFFFFFFu) : 0x0000FFu) << caret << " " << row;
            inverted += onText;
        }
        EXPECT_TRUE(canvas.GuardIntact());
    }
#ifndef _WIN32
    EXPECT_GT(inverted, 0);  // the fake font fills the first column of every cell
#endif
    // Partly off the surface: clipped.
    edit->SetRect(-10, -5, 80, 17);
    Canvas small(20, 8, 32);
    small.Draw(*edit);
    EXPECT_TRUE(small.GuardIntact());
}

TEST_F(EditFixture, ScrollingKeepsACutCharacterBeforeTheCaretAtEitherMargin) {
    // A scroll to the left puts the offset at 3 - cw, which cuts a character only when cw is more
    // than 3.
    ASSERT_GT(cw, 3);
    // Visible characters from an offset: the first count whose end reaches w.
    auto visible = [&](int32_t w, int32_t offset, uint32_t first) {
        // This is (w - offset) / cw rounded up, limited to the characters left after the first.
        // For w = 80, offset 3 and cw = 6 it is (77 + 5) / 6 = 13.
        return std::min<uint32_t>(30 - first, uint32_t((w - offset + cw - 1) / cw));
    };
    // Widths that put the caret exactly on x = 0, on x = w - 3 and text exactly at w.
    for (const int32_t w : {80, 4 + 13 * cw, 6 + 13 * cw, 6 + 12 * cw, 3 + 12 * cw}) {
        edit->SetRect(0, 0, w, 17);
        Start(std::string(30, 'm'));
        ASSERT_GT(edit->firstVisible, 0u);
        // Walking right from the start: the view stays while the caret is left of
        // w - 3, then the caret is held at w - 4.
        Key(KEY_HOME);
        for (uint32_t c = 1; c <= 30; ++c) {
            const uint32_t firstBefore = edit->firstVisible;
            // Where the caret would land if the view stayed put. It is computed before the key,
            // since the key may change both the offset and the first visible character.
            const int32_t xBefore = edit->textOffset + int32_t(c - firstBefore) * cw;
            Key(KEY_RIGHT);
            if (xBefore < w - 3) {
                EXPECT_EQ(edit->firstVisible, firstBefore) << w << " " << c;
                EXPECT_EQ(edit->caretX, xBefore) << w << " " << c;
            } else {
                EXPECT_EQ(edit->caretX, w - 4) << w << " " << c;
                // As many characters before it as fit, the first of them perhaps cut.
                EXPECT_TRUE(edit->textOffset <= 0 || edit->firstVisible == 0) << w << " " << c;
                // Less than one whole character is cut; a larger cut would mean that the first
                // visible index should have moved on.
                EXPECT_GT(edit->textOffset, -cw) << w << " " << c;
            }
            EXPECT_EQ(edit->visibleCount, visible(w, edit->textOffset, edit->firstVisible)) << w << " " << c;
        }
        // Walking left from the end into the scrolled text.
        uint32_t scrolls = 0;
        for (uint32_t c = 29; c >= 1; --c) {
            const uint32_t firstBefore = edit->firstVisible;
            const int32_t xBefore = edit->textOffset + int32_t(c - firstBefore) * cw;
            Key(KEY_LEFT);
            ASSERT_EQ(edit->caretIndex, c);
            if (xBefore >= 3) {
                EXPECT_EQ(edit->firstVisible, firstBefore) << w << " " << c;
                EXPECT_EQ(edit->caretX, xBefore) << w << " " << c;
            } else {
                // One character before the caret, cut at the left, and the caret at x = 3.
                ++scrolls;
                EXPECT_EQ(edit->firstVisible, c - 1) << w << " " << c;
                EXPECT_EQ(edit->textOffset, 3 - cw) << w << " " << c;
                EXPECT_EQ(edit->caretX, 3) << w << " " << c;
                // The clip starts at 3 - (3 - cw) = cw, just past the character before the caret,
                // so that one is in the view's text but not on the screen.
                EXPECT_EQ(edit->textView->clipRect[0], cw) << w << " " << c;
            }
            EXPECT_EQ(edit->textView->GetText(), std::string(edit->visibleCount, 'm'));
            EXPECT_EQ(edit->visibleCount, visible(w, edit->textOffset, edit->firstVisible)) << w << " " << c;
        }
        // Makes sure the scrolling branch above was really taken, not just the steps where the
        // view stays still.
        EXPECT_GT(scrolls, 5u) << w;
        Key(KEY_LEFT);  // to 0: nothing before it, so the view starts at x = 3
        EXPECT_EQ(edit->firstVisible, 0u);
        EXPECT_EQ(edit->textOffset, 3);
        EXPECT_EQ(edit->caretX, 3);
    }
}

TEST_F(EditFixture, CtrlDeletionsRemoveTheSelectionAndThenAWord) {
    const struct {
        uint32_t key;
        const char* expected;
        uint32_t caret;
    } cases[] = {{KEY_BACKSPACE, "one  four", 4}, {KEY_DELETE, "one twofour", 7}};
    for (const auto& c : cases) {
        // " three" of "one two three four" selected, the caret at its start (7); once it
        // is gone, Ctrl+Backspace takes "two" and Ctrl+Delete the one space at 7.
        Start("one two three four");
        // The text has 18 characters: five steps left reach 13, and six more with Shift reach 7,
        // selecting 7 to 13.
        for (int i = 0; i < 5; ++i) Key(KEY_LEFT);
        for (int i = 0; i < 6; ++i) Key(KEY_LEFT, MODIFIER_SHIFT);
        ASSERT_EQ(edit->selectionLength, 6u);
        Key(c.key, MODIFIER_CTRL);
        // Both keys first leave "one two four" with the caret at 7, and only then remove their
        // word or space.
        EXPECT_EQ(edit->GetText(), c.expected) << c.key;
        EXPECT_EQ(edit->caretIndex, c.caret) << c.key;
        EXPECT_EQ(edit->selectionLength, 0u);
    }
}

TEST_F(EditFixture, CaretCoversRowsOneToHeightLessTwo) {
    edit->colour = 0x0000FF;
    edit->OnColourChanged();
    Start("ab");
    host.SetFocus(edit);  // a white outline, unlike the caret
    Canvas canvas(80, 17, 32);
    canvas.Draw(*edit);
    const int32_t column = edit->caretX;
    ASSERT_EQ(column, 3 + 2 * cw);
    for (int32_t row = 0; row < 17; ++row) {
        // The outline is white at rows 0 and 16, so the caret, drawn in the field's own colour,
        // has to fill rows 1 to 15 exactly.
        const uint32_t expected = row == 0 || row == 16 ? 0xFFFFFFu : 0x0000FFu;
        EXPECT_EQ(canvas.Raw(column, row), expected) << row;
    }
    EXPECT_NE(canvas.Raw(column + 1, 5), 0x0000FFu);  // one pixel wide
}
