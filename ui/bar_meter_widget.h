// A vertical bar meter: a frame, a bar growing upward from its bottom and a number of
// horizontal level lines.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/box_widget.h"

class BarMeterWidget : public Widget {
public:
    BarMeterWidget(WidgetHost* host, uint32_t lineCount, uint32_t id);
    ~BarMeterWidget() override;
    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;
    void OnRectChanged() override;
    void OnColourChanged() override;
    void OnTransparencyChanged() override;

    void UpdateBar();
    void SetRange(float minimum, float maximum);
    void SetValue(float value);
    void SetLine(uint32_t index, float v);
    void UpdateLine(uint32_t index);

    // Pixels above the bottom of the travel at which value v stands.
    int32_t Offset(float v) const;

    uint32_t lineCount;
    float minimum = 0;
    float maximum = 100;
    float value = 0;
    std::vector<float> lineValues;
    std::vector<int32_t> lineOffsets;
    BoxWidget* frameBox;
    BoxWidget* barBox;
};
