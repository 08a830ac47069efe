// A drawn widget with no content of its own: it paints a procedural pattern in its
// colour (grid, tinted fill, soft diagonal band) or reworks the pixels already on the
// surface (smear, sideways shifts, rotation). Exactly one effect runs per Draw, chosen
// by effectFlags; value is the widget's transition quantity.
#pragma once

#include "ui/widget.h"

constexpr uint32_t EFFECT_GRID = 1;
constexpr uint32_t EFFECT_FILL = 2;
constexpr uint32_t EFFECT_BLUR = 4;
constexpr uint32_t EFFECT_SHIFT_LEFT = 8;
constexpr uint32_t EFFECT_SHIFT_RIGHT = 16;
constexpr uint32_t EFFECT_ROTATE = 128;
constexpr uint32_t EFFECT_ROTATE_FROM_COPY = 256;  // modifier of EFFECT_ROTATE
constexpr uint32_t EFFECT_BAND = 512;

class EffectWidget : public Widget {
public:
    EffectWidget(WidgetHost* host, uint32_t id);
    ~EffectWidget() override;

    int32_t TransitionValue() override;
    int32_t TransitionDistance(Widget* target) override;
    void TransitionApply(Widget* target, double position) override;
    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;

    uint32_t effectFlags = EFFECT_GRID;
    int32_t paramA = 0;  // rotation: centre x; band: half width in lines
    int32_t paramB = 0;  // rotation: centre y; band: half the rise over its length
    uint32_t value = 0;  // smear: passes per frame
    int32_t paramC = 0;  // grid: pitch; shifts: distance; band: centre line
    double cosine = 0.0;
    double sine = 0.0;
};
