/*
 * Intersects the widget with the surface and draws the bracket as six straight lines, reusing one
 * LineParams and changing only its end points.
 */
#include "ui/focus_frame_widget.h"

#include "ui/box_widget.h"

FocusFrameWidget::FocusFrameWidget(WidgetHost* host, uint32_t id) : Widget(host, id) {}

FocusFrameWidget::~FocusFrameWidget() = default;

void FocusFrameWidget::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                            int32_t clipBottom) {
    DrawnRect r;
    if (!IntersectSurface(*this, clipRight, clipBottom, &r)) {
        return;
    }
    LineParams line = SolidLineParams(bits, format, stride, colour, effectiveTransparency, clipRight, clipBottom);
    // The columns omit their top pixel, so the top ticks start one pixel outside to cover the
    // corner, while the bottom ticks start on a corner already drawn. With left 10 and t = 5, the
    // top tick covers columns 10 to 15 and the bottom one 11 to 15.
    const int32_t t = tickLength;
    // A line omits its start point, so every pixel of the bracket is written once.
    const int32_t segments[6][4] = {
        {r.left, r.top, r.left, r.bottom},         {r.right, r.top, r.right, r.bottom},
        {r.left - 1, r.top, r.left + t, r.top},    {r.left, r.bottom, r.left + t, r.bottom},
        {r.right + 1, r.top, r.right - t, r.top},  {r.right, r.bottom, r.right - t, r.bottom},
    };
    for (const auto& s : segments) {
        line.x0 = s[0];
        line.y0 = s[1];
        line.x1 = s[2];
        line.y1 = s[3];
        DrawLine(&line);
    }
}
