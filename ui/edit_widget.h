// A single-line text box drawn on the widget surface: caret, selection, horizontal
// scrolling, word-wise movement and deletion, a maximum length and an optional maximum
// pixel width. Enter, Escape and the loss of the focus go to the owner's callbacks.
#pragma once

#include <cstdint>
#include <string>

#include "ui/box_widget.h"
#include "ui/label_widget.h"

typedef void (*EditCallback)(void* context, uint32_t id);

class EditWidget : public Widget {
public:
    EditWidget(WidgetHost* host, uint32_t maximumLength, uint32_t id);
    ~EditWidget() override;
    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;
    bool OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y) override;
    bool OnKey(HWND window, KeyEventKind kind, uint32_t modifiers, uint32_t key) override;
    bool IsFocusable() override;
    void OnRectChanged() override;
    void OnColourChanged() override;
    void OnTransparencyChanged() override;
    void OnLostFocus() override;

    void SetText(const std::string& text);
    std::string GetText() const { return text; }
    bool SetFont(HFONT font, uint32_t colour, int32_t spacing);
    // Puts the caret before character caretIndex, scrolls it into view and refreshes the
    // text view and the selection highlight.
    void UpdateView(uint32_t caretIndex);

    uint32_t maximumLength;
    BoxWidget* outline;
    BoxWidget* background;
    BoxWidget* highlight;
    LabelWidget* textView;
    std::string text;
    uint32_t selectionStart = 0, selectionLength = 0;
    uint32_t caretIndex = 0;
    int32_t caretX = 3;
    uint32_t firstVisible = 0, visibleCount = 0;
    int32_t textOffset = 3;
    int32_t maximumPixelWidth = 0;  // 0 = no limit
    EditCallback enterCallback = nullptr;
    void* enterContext = nullptr;
    EditCallback escapeCallback = nullptr;
    void* escapeContext = nullptr;
    EditCallback focusLostCallback = nullptr;
    void* focusLostContext = nullptr;

private:
    // Width of count characters of the text from index from.
    int32_t Width(uint32_t from, uint32_t count);
    uint32_t BoundaryAt(int32_t x);
    uint32_t WordLeft(uint32_t c) const;
    uint32_t WordRight(uint32_t c) const;
    void DeleteRange(uint32_t from, uint32_t to);
    void DeleteSelection();
    void ExtendSelection(uint32_t target);
    void InsertCharacter(char c);
};
