// A widget that draws nothing, not even its children; it carries a box's fields so
// that it can stand where a box would.
#pragma once

#include "ui/box_widget.h"

class BlankWidget : public Widget {
public:
    BlankWidget(WidgetHost* host, uint32_t id) : Widget(host, id) {}
    void Draw(pixel**, const PixelFormat*, int32_t, int32_t, int32_t) override {}

    uint32_t style = BOX_OUTLINE;
    std::vector<uint32_t> colourTable;
    uint32_t colourTableLength = 0;
    int32_t colourTableOrigin = 0;
};
