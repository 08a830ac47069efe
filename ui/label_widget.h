// Text on the widget surface. The label rasterises its text once, white on black, into
// a private 8-bit bitmap and keeps the bytes as a coverage mask; every frame it blends
// its colour into the surface wherever the mask is set. Animated toward another label
// it types out a growing prefix of that label's text.
#pragma once

#include <string>
#include <vector>

#include "platform/text_renderer.h"
#include "ui/widget.h"

class LabelWidget : public Widget {
public:
    // fixedChars != 0: before any text the label is as wide as that many '@', and its
    // measured width grows in steps of at least 100 pixels.
    LabelWidget(WidgetHost* host, uint32_t fixedChars, uint32_t id);
    ~LabelWidget() override;

    int32_t TransitionValue() override;
    int32_t TransitionDistance(Widget* target) override;
    void TransitionApply(Widget* target, double position) override;
    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;

    bool SetFont(HFONT font);
    bool SetCharSpacing(int32_t spacing);
    bool SetText(const std::string& text);
    std::string GetText() const { return text; }
    // Pixel width of the string in the label's font and spacing; 0 when measuring fails.
    int32_t TextWidth(const std::string& s);
    bool Measure(int32_t minimumWidth);
    // Forgets the mask: the label draws nothing until its next text.
    void ReleaseBuffers();

    int32_t clipRect[4] = {-1, -1, -1, -1};  // left, top, right, bottom in label space; left < 0 = none
    HDC dc = nullptr;
    HFONT font = nullptr;
    std::string text;
    std::vector<uint8_t> coverage;  // stride x maskHeight bytes, non-zero = text
    int32_t maskWidth = 0, maskHeight = 0;  // the size the mask was rendered at
    uint32_t stride = 0;
    uint32_t fixedChars;
    int32_t charSpacing = -1;  // -1 = the device context's own
    int32_t measuredWidth = 0;
};

// A composite's text style: the font (false stops here), the colour, then the spacing.
bool SetLabelStyle(LabelWidget* label, HFONT font, uint32_t colour, int32_t spacing);
