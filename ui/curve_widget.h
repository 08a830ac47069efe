// A Bézier curve through the control points of a polyline, drawn as line segments.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/widget.h"

// Above this many control points the binomial weights no longer fit 64-bit integers.
constexpr uint32_t CURVE_MAX_CONTROL_POINTS = 62;

class CurveWidget : public Widget {
public:
    CurveWidget(WidgetHost* host, uint32_t id);
    ~CurveWidget() override;
    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;

    // n control points as x, y pairs; segments + 1 curve points at t = i / segments.
    void SetControlPoints(uint32_t n, const float* xy, uint32_t segments);
    // Each control point times its binomial weight C(n - 1, k).
    static void WeightControlPoints(uint32_t n, const float* in, float* out);
    // One curve point (x, y) from weighted control points.
    static void EvaluateBezier(uint32_t n, const float* weighted, float* out, float t);
    void FreePoints();

    std::vector<float> points;  // x, y pairs
    uint32_t pointCount = 0;
};
