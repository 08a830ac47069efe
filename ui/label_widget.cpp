/*
 * Measures a string through a private device context, renders it into an 8-bit coverage mask and
 * blends the label's colour into the surface through that mask. SetText is the only method that
 * renders; SetFont changes just the metrics, so a new font shows once a text is set again.
 * measuredWidth keeps the width the label was last measured at, while the rectangle itself shrinks
 * to fit each text. The transition methods type out another label's text through SetText.
 */
#include "ui/label_widget.h"

#include <algorithm>
#include <cmath>

LabelWidget::LabelWidget(WidgetHost* host, uint32_t fixedCharCount, uint32_t id)
    : Widget(host, id), dc(TextCreateDC()), fixedChars(fixedCharCount) {}

LabelWidget::~LabelWidget() {
    ReleaseBuffers();
    TextDeleteDC(dc);
}

int32_t LabelWidget::TransitionValue() {
    return 0;
}

int32_t LabelWidget::TransitionDistance(Widget* target) {
    const auto* label = dynamic_cast<LabelWidget*>(target);
    return label == nullptr ? 0 : int32_t(label->text.size());
}

// A position below 1, or NaN, changes nothing, so the label keeps its present text. Otherwise the
// position is rounded up to a count of bytes: 2.3 shows three, and anything from the length upward
// shows the whole text.
void LabelWidget::TransitionApply(Widget* target, double position) {
    const auto* label = dynamic_cast<LabelWidget*>(target);
    if (label == nullptr || !(position >= 1.0)) {
        return;
    }
    const double length = double(label->text.size());
    const size_t count = position >= length ? label->text.size() : size_t(std::ceil(position));
    SetText(label->text.substr(0, count));
}

bool LabelWidget::SetFont(HFONT newFont) {
    font = newFont;
    TextSelectFont(dc, newFont);
    return Measure(measuredWidth);
}

bool LabelWidget::SetCharSpacing(int32_t spacing) {
    charSpacing = spacing;
    TextSetSpacing(dc, spacing);
    // The mask still holds glyphs at the old spacing, so the same text is rendered again.
    SetText(std::string(text));
    return true;
}

int32_t LabelWidget::TextWidth(const std::string& s) {
    int32_t cx = 0, cy = 0;
    return TextMeasure(dc, s.data(), s.size(), &cx, &cy) ? cx : 0;
}

bool LabelWidget::Measure(int32_t minimumWidth) {
    if (charSpacing != -1) {
        TextSetSpacing(dc, charSpacing);
    }
    int32_t cx = 0, cy = 0;
    // With measuredWidth still 0, the width comes from fixedChars '@' signs. Later growth is at
    // least 100 pixels: at 200 wide, a request for 210 makes 300, so a slowly growing text does
    // not need a new measurement each time.
    if (measuredWidth == 0 && fixedChars != 0) {
        const std::string ats(fixedChars, '@');
        if (!TextMeasure(dc, ats.data(), ats.size(), &cx, &cy)) {
            return false;
        }
        SetRect(x, y, cx, cy);
    } else if (measuredWidth < minimumWidth) {
        int32_t grow = minimumWidth - measuredWidth;
        if (fixedChars != 0 && grow < 100) {
            grow = 100;
        }
        SetRect(x, y, measuredWidth + grow, height);
    }
    if (!TextMeasure(dc, "@", 1, &cx, &cy)) {
        return false;
    }
    SetRect(x, y, width, cy);
    measuredWidth = width;
    return true;
}

bool LabelWidget::SetText(const std::string& newText) {
    int32_t cx = 0, cy = 0;
    if (!TextMeasure(dc, newText.data(), newText.size(), &cx, &cy)) {
        return false;
    }
    if (measuredWidth < cx && !Measure(cx)) {
        return false;
    }
    SetRect(x, y, cx, height);
    text = newText;
    if (text.empty() || width < 1 || height < 1) {
        return true;
    }
    // Mask rows are padded to a multiple of four bytes: a width of 13 gives 16.
    const uint32_t rowBytes = (uint32_t(width) + 3) & ~3u;
    if (!TextRender(dc, text.data(), text.size(), width, height, rowBytes, &coverage)) {
        return false;
    }
    stride = rowBytes;
    maskWidth = width;
    maskHeight = height;
    return true;
}

void LabelWidget::ReleaseBuffers() {
    coverage.clear();
    coverage.shrink_to_fit();
    maskWidth = maskHeight = 0;
    stride = 0;
}

void LabelWidget::Draw(pixel** bits, const PixelFormat* format, int32_t surfaceStride, int32_t clipRight,
                       int32_t clipBottom) {
    const uint32_t bpp = format->bitsPerPixel;
    if (coverage.empty() || absoluteX >= clipRight || absoluteY >= clipBottom || width < 1 || height < 1 ||
        (bpp != 16 && bpp != 24 && bpp != 32)) {
        return;
    }
    // Label coordinates, end exclusive; never beyond the mask, which may be smaller than
    // the label after a font or rectangle change that rendered no new text.
    int64_t c0 = std::max<int64_t>(0, -int64_t(absoluteX));
    int64_t c1 = std::min(width, maskWidth);
    int64_t r0 = std::max<int64_t>(0, -int64_t(absoluteY));
    int64_t r1 = std::min(height, maskHeight);
    if (clipRect[0] >= 0) {
        c0 = std::max<int64_t>(c0, clipRect[0]);
        c1 = std::min<int64_t>(c1, clipRect[2]);
        r0 = std::max<int64_t>(r0, clipRect[1]);
        r1 = std::min<int64_t>(r1, clipRect[3]);
    }
    c1 = std::min<int64_t>(c1, int64_t(clipRight) - absoluteX);
    r1 = std::min<int64_t>(r1, int64_t(clipBottom) - absoluteY);
    const uint32_t t = effectiveTransparency;
    if (t >= 255) {
        return;
    }
    // Limits that have crossed leave an empty range, so a label wholly outside its clip draws
    // nothing.
    for (int64_t r = r0; r < r1; ++r) {
        const uint8_t* row = coverage.data() + size_t(r) * stride;
        const int32_t sy = int32_t(absoluteY + r);
        for (int64_t c = c0; c < c1; ++c) {
            if (row[c] != 0) {
                WritePixel(bits, format, PixelIndex(format, surfaceStride, int32_t(absoluteX + c), sy), colour, t);
            }
        }
    }
}

bool SetLabelStyle(LabelWidget* label, HFONT font, uint32_t colour, int32_t spacing) {
    // SetFont only measures. The SetCharSpacing call at the end renders the text again, which is
    // what makes the new font visible.
    if (!label->SetFont(font)) {
        return false;
    }
    label->colour = colour;
    label->OnColourChanged();
    return label->SetCharSpacing(spacing);
}
