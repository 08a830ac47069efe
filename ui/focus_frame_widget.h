// The bracket-shaped focus ring: full-height left and right columns with short ticks
// along the top and bottom rows at the four corners.
#pragma once

#include "ui/widget.h"

class FocusFrameWidget : public Widget {
public:
    FocusFrameWidget(WidgetHost* host, uint32_t id);
    ~FocusFrameWidget() override;
    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;

    int32_t tickLength = 5;
};
