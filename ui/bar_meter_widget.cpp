/*
 * Shows a value as a bar inside a frame, with level lines across it. Offset turns values into
 * pixel heights: UpdateBar applies one to the bar's box at once, while UpdateLine stores one per
 * line for Draw to use later. The frame and bar are child boxes; the lines are drawn by the widget
 * itself.
 */
#include "ui/bar_meter_widget.h"

#include <algorithm>
#include <cmath>

BarMeterWidget::BarMeterWidget(WidgetHost* host, uint32_t lineCount, uint32_t id)
    : Widget(host, id), lineCount(lineCount), lineValues(lineCount, 0.0f), lineOffsets(lineCount, 0),
      frameBox(new BoxWidget(host, 0)), barBox(new BoxWidget(host, 0)) {
    frameBox->style = BOX_OUTLINE;
    frameBox->visible = 1;
    barBox->style = BOX_FILLED;
    barBox->colour = 0xFF0000;
    barBox->visible = 1;
    AddChild(frameBox);
    AddChild(barBox);
}

BarMeterWidget::~BarMeterWidget() = default;

int32_t BarMeterWidget::Offset(float v) const {
    // An empty range has no travel; every value then stands at the bottom.
    const double span = double(maximum) - double(minimum);
    if (!(span != 0)) {
        return 0;
    }
    // The travel is height - 2, leaving a pixel at each end: with height 102 and range 0 to 100,
    // 50 stands at 50.
    const double offset = std::trunc((double(v) - minimum) * (height - 2) / span);
    // Held within the integers so that a value far outside the range stays defined.
    if (!(offset > -1073741824.0)) {
        // The negated test also catches NaN, which has no defined integer conversion.
        return -1073741824;
    }
    return offset < 1073741824.0 ? int32_t(offset) : 1073741824;
}

void BarMeterWidget::UpdateBar() {
    const int32_t h = Offset(value);
    // With height 102 and h = 50 the bar starts at row 51 and ends at row 100, above the frame's
    // bottom row.
    barBox->SetRect(1, height - h - 1, width - 2, h);
}

void BarMeterWidget::OnRectChanged() {
    frameBox->SetRect(0, 0, width, height);
    UpdateBar();
}

void BarMeterWidget::OnColourChanged() {
    frameBox->colour = colour;
    frameBox->OnColourChanged();
}

void BarMeterWidget::OnTransparencyChanged() { frameBox->SetTransparency(transparency); }

void BarMeterWidget::SetRange(float minimum_, float maximum_) {
    // The limits are stored first because UpdateLine and UpdateBar calculate with them. When the
    // range shrinks to 0 to 50, a line at 80 moves to 50.
    minimum = minimum_;
    maximum = maximum_;
    for (uint32_t i = 0; i < lineCount; ++i) {
        if (lineValues[i] < minimum || lineValues[i] > maximum) {
            lineValues[i] = lineValues[i] < minimum ? minimum : maximum;
            UpdateLine(i);
        }
    }
    value = std::max(minimum, std::min(maximum, value));
    UpdateBar();
}

void BarMeterWidget::SetValue(float v) {
    value = v;
    UpdateBar();
}

void BarMeterWidget::SetLine(uint32_t index, float v) {
    if (index >= lineCount) {
        return;
    }
    lineValues[index] = v;
    UpdateLine(index);
}

void BarMeterWidget::UpdateLine(uint32_t index) {
    if (index >= lineCount) {
        return;
    }
    // Offset can go past the travel, so the line is held between the widget's edges.
    lineOffsets[index] = std::max(0, std::min(height, Offset(lineValues[index])));
}

void BarMeterWidget::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                          int32_t clipBottom) {
    // The base class draws first, so the lines lie over its pixels.
    Widget::Draw(bits, format, stride, clipRight, clipBottom);
    LineParams line = SolidLineParams(bits, format, stride, colour, effectiveTransparency, clipRight, clipBottom);
    for (int32_t offset : lineOffsets) {
        line.x0 = absoluteX;
        line.y0 = absoluteY + height - offset;
        line.x1 = absoluteX + width - 1;
        line.y1 = line.y0;
        DrawLine(&line);
    }
}
