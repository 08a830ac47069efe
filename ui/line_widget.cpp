/*
 * Draws one solid line, taking colour, effective transparency and clip limits from the widget and
 * placing both endpoints in surface coordinates before the DrawLine call.
 */
#include "ui/line_widget.h"

LineWidget::LineWidget(WidgetHost* host, uint32_t id) : Widget(host, id) {}

LineWidget::~LineWidget() = default;

void LineWidget::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight, int32_t clipBottom) {
    LineParams line = SolidLineParams(bits, format, stride, colour, effectiveTransparency, clipRight, clipBottom);
    line.x0 = absoluteX;
    line.y0 = absoluteY;
    line.x1 = absoluteX + width;
    line.y1 = absoluteY + height;
    DrawLine(&line);
}
