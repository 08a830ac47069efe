/*
 * Turns control points into a list of points on a Bézier curve and draws straight lines between
 * neighbours. SetControlPoints does the costly work once: it multiplies the control points by
 * their binomial weights, evaluates the curve at evenly spaced t and enlarges the widget where the
 * curve reaches beyond it. Draw then needs just the stored points, which are fractional until they
 * are truncated to pixels.
 */
#include "ui/curve_widget.h"

#include <algorithm>
#include <cmath>

CurveWidget::CurveWidget(WidgetHost* host, uint32_t id) : Widget(host, id) {}

CurveWidget::~CurveWidget() { FreePoints(); }

void CurveWidget::FreePoints() {
    points.clear();
    pointCount = 0;
}

void CurveWidget::WeightControlPoints(uint32_t n, const float* in, float* out) {
    // Leaves out untouched for a count outside the range, so callers must check n before they use
    // the result.
    if (n == 0 || n > CURVE_MAX_CONTROL_POINTS) {
        return;
    }
    uint64_t c = 1;
    for (uint32_t k = 0; k < n; ++k) {
        if (k > 0) {
            // Multiplying before dividing keeps the integers whole. For n = 4 the weights run 1, 3
            // * 1 / 1 = 3, 2 * 3 / 2 = 3, 1 * 3 / 3 = 1.
            c = (n - k) * c / k;  // exact: (n - k) * C(n - 1, k - 1) is divisible by k
        }
        out[2 * k] = in[2 * k] * float(c);
        out[2 * k + 1] = in[2 * k + 1] * float(c);
    }
}

void CurveWidget::EvaluateBezier(uint32_t n, const float* weighted, float* out, float t) {
    // Cleared before the input is read, so out must not overlap weighted.
    out[0] = 0;
    out[1] = 0;
    if (n == 0) {
        return;
    }
    // Terms with rising powers of t, then summed from the last with rising powers of 1 - t.
    std::vector<float> terms(2 * size_t(n));
    float tk = 1;
    for (uint32_t k = 0; k < n; ++k) {
        terms[2 * k] = weighted[2 * k] * tk;
        terms[2 * k + 1] = weighted[2 * k + 1] * tk;
        tk *= t;
    }
    float u = 1;
    // Control x values 0, 10, 20 have weighted values 0, 20, 20. At t = 0.5 the terms are 0, 10, 5
    // and the sum is 5 + 10 * 0.5 + 0 * 0.25 = 10.
    for (uint32_t k = n; k-- > 0;) {
        out[0] += terms[2 * k] * u;
        out[1] += terms[2 * k + 1] * u;
        u *= 1 - t;
    }
}

void CurveWidget::SetControlPoints(uint32_t n, const float* xy, uint32_t segments) {
    // Emptied before the checks, so rejected input leaves no curve rather than the old one.
    FreePoints();
    if (n == 0 || n > CURVE_MAX_CONTROL_POINTS || xy == nullptr) {
        return;
    }
    std::vector<float> weighted(2 * size_t(n));
    WeightControlPoints(n, xy, weighted.data());
    // No segments leaves the single point at t = 0 instead of dividing by zero.
    pointCount = segments + 1;
    points.resize(2 * size_t(pointCount));
    for (uint32_t i = 0; i < pointCount; ++i) {
        const float t = segments != 0 ? float(i) / float(segments) : 0.0f;
        float* p = &points[2 * size_t(i)];
        EvaluateBezier(n, weighted.data(), p, t);
        const double px = std::trunc(double(p[0])) - x;
        const double py = std::trunc(double(p[1])) - y;
        // The size can grow here but not shrink. The upper limit keeps the cast to int32_t
        // defined, and a NaN fails the comparison and changes nothing.
        if (px > width && px < 2147483647.0) {
            SetRect(x, y, int32_t(px), height);
        }
        if (py > height && py < 2147483647.0) {
            SetRect(x, y, width, int32_t(py));
        }
    }
}

void CurveWidget::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                       int32_t clipBottom) {
    if (pointCount < 2) {
        return;
    }
    LineParams line = SolidLineParams(bits, format, stride, colour, effectiveTransparency, clipRight, clipBottom);
    auto at = [&](double v, int32_t origin) {
        // Held within +-2^30 so that a point far off the surface stays a defined integer.
        const double p = std::trunc(v) + origin;
        return int32_t(std::isnan(p) ? 0 : std::max(-1073741824.0, std::min(1073741824.0, p)));
    };
    // Written as i + 1 so that the last point starts no segment; each line begins where the one
    // before it ended.
    for (uint32_t i = 0; i + 1 < pointCount; ++i) {
        line.x0 = at(points[2 * i], absoluteX);
        line.y0 = at(points[2 * i + 1], absoluteY);
        line.x1 = at(points[2 * i + 2], absoluteX);
        line.y1 = at(points[2 * i + 3], absoluteY);
        DrawLine(&line);
    }
}
