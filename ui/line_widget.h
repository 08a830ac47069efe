// One straight line from the widget's origin to the opposite corner of its rectangle.
#pragma once

#include "ui/widget.h"

class LineWidget : public Widget {
public:
    LineWidget(WidgetHost* host, uint32_t id);
    ~LineWidget() override;
    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;
};
