// A rectangle outlined or filled in the widget's colour and transparency, or filled
// with one colour per row from a colour table.
#pragma once

#include <vector>

#include "ui/widget.h"

constexpr uint32_t BOX_OUTLINE = 1;
constexpr uint32_t BOX_FILLED = 2;
constexpr uint32_t BOX_ROW_TABLE = 4;          // row k of the drawn part takes entry k
constexpr uint32_t BOX_SURFACE_ROW_TABLE = 8;  // surface row r takes entry r - colourTableOrigin

// The part of a widget's rectangle that lies on the surface, corners inclusive.
struct DrawnRect {
    int32_t left, top, right, bottom;
};

// False when the widget has no size or none of it lies on the surface.
bool IntersectSurface(const Widget& widget, int32_t clipRight, int32_t clipBottom, DrawnRect* out);

class BoxWidget : public Widget {
public:
    BoxWidget(WidgetHost* host, uint32_t id);
    ~BoxWidget() override;
    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;

    // Replaces the table with count entries resampled from the n given colours.
    void SetColourTable(const uint32_t* colours, uint32_t n, uint32_t count);

    uint32_t style = BOX_OUTLINE;
    std::vector<uint32_t> colourTable;
    uint32_t colourTableLength = 0;
    int32_t colourTableOrigin = 0;
};
