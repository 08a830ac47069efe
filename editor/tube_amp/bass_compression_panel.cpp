/*
 * Builds the bass compressor's controls, passes their changes to the engine and draws the transfer
 * curve with a fill that follows the low band's level. A slider change is written to the engine,
 * then UpdateCurve turns the Threshold and Ratio sliders into corner points and column heights,
 * which Draw only reads. Refresh goes the other way, from a parameter set into the sliders and the
 * curve. The sliders, hidden ones included, are thus the page's working copy, and code that moves
 * Threshold or Ratio must call UpdateCurve afterwards. Draw also takes the band peaks, so the fill
 * falls at the pace of drawn frames.
 */
#include "editor/tube_amp/bass_compression_panel.h"

#include <algorithm>
#include <cmath>

#include "editor/tube_amp/pixel_math.h"

// Boosts must rise strictly from row to row: BoostToThreshold searches them in order and divides
// by the distance between two neighbours.
const BoostPoint BOOST_MAP[BOOST_POINT_COUNT] = {
    {0.0f, 0.0f}, {2.0f, -4.5f}, {8.0f, -12.0f}, {12.0f, -16.6f}, {18.0f, -24.0f}, {22.0f, -29.0f},
};

// Must stay defined ahead of BASS_SLIDERS, whose Boost row copies these limits, because objects in
// one file are initialised from top to bottom. With the present map the range is 0 to 22 dB.
const BoostRangeDesc BOOST_RANGE = {
    BOOST_MAP[0].boost,
    std::min(std::max(11.4f, BOOST_MAP[0].boost), BOOST_MAP[BOOST_POINT_COUNT - 1].boost),
    BOOST_MAP[BOOST_POINT_COUNT - 1].boost,
};

namespace {

const ControlDesc BASS_BUTTONS[3] = {
    {270, 200, 65, 20, "Advanced", SCREEN_GREEN, ID_BASS_MODE},
    {302, 2, 20, 20, "R", SCREEN_GREEN, ID_BASS_RESET},
    {327, 2, 20, 20, "?", SCREEN_GREEN, ID_BASS_HELP},
};

// Boost and Gain share one place; only one of them is shown at a time.
const SliderDesc BASS_SLIDERS[5] = {
    {37, 111, 120, 11, BOOST_RANGE.minimum, BOOST_RANGE.maximum, BOOST_RANGE.defaultValue, ID_BASS_BOOST},
    {37, 78, 120, 11, 20.0f, 800.0f, 125.8f, ID_BASS_CUTOFF},
    {37, 111, 120, 11, 0.0f, 30.0f, 11.4f, ID_BASS_GAIN},
    {37, 144, 120, 11, -30.0f, 0.0f, -15.9f, ID_BASS_THRESHOLD},
    {37, 177, 120, 11, 1.0f, 25.0f, 4.5f, ID_BASS_RATIO},
};

// Row i is the caption of slider i, which lets SetAdvanced show or hide both by the same slot.
const LabelDesc BASS_LABELS[5] = {
    {37, 99, "Boost"}, {37, 66, "Cutoff [Hz]"}, {37, 99, "Gain [dB]"}, {37, 132, "Threshold [dB]"}, {37, 165, "Ratio [x:1]"},
};

// SetAdvanced leaves these alone, so the graph keeps its scale in both modes.
const LabelDesc BASS_GRAPH_LABELS[5] = {
    {186, 60, "+6"}, {193, 74, "0"}, {185, 171, "-60"}, {290, 171, "0"}, {300, 171, "+6"},
};

// The reset's writes, in this order. The threshold is the slider's own default, which
// lies 0.01 dB from the Boost map's value for the default boost.
const ResetValue BASS_RESET_VALUES[4] = {
    {PARAM_BASS_GAIN, 11.4f},
    {PARAM_BASS_CUTOFF, 125.8f},
    {PARAM_BASS_THRESHOLD, -15.9f},
    {PARAM_BASS_RATIO, 4.5f},
};

// These index the sliders, the labels and the rows of both tables, so enum and tables have to be
// reordered together. IsAdvanced reads slot 0 by number and depends on BOOST staying first.
enum SliderSlot { BOOST = 0, CUTOFF = 1, GAIN = 2, THRESHOLD = 3, RATIO = 4 };
enum ButtonSlot { MODE = 0, RESET = 1, HELP = 2 };

// The Gain slider reaches 30 dB but the map ends at 22, so a gain of 28 puts the Boost slider at
// 22. Only the slider's position is held; the engine's gain keeps its value.
float ClampToBoostRange(float v) {
    if (v < BOOST_RANGE.minimum) {
        return BOOST_RANGE.minimum;
    }
    if (v > BOOST_RANGE.maximum) {
        return BOOST_RANGE.maximum;
    }
    return v;
}

// Liang-Barsky: clips the segment to the rectangle; false when nothing of it lies inside.
// A segment with both ends inside comes back unchanged.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top, double right,
                 double bottom) {
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0.0, t1 = 1.0;
    // Each pair states one edge as p * t <= q, in the order left, right, top, bottom. For (150,
    // 120) to (250, 120) against a left edge of 200, -50 / -100 gives t0 = 0.5, and the start
    // moves to x = 200.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge never crosses it: a negative q puts it wholly outside,
        // otherwise the edge sets no limit. The division below would have a zero divisor here.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double r = q[i] / p[i];
        // With a negative p the segment enters across this edge, which can only raise the start;
        // with a positive p it leaves, which can only lower the end.
        if (p[i] < 0.0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
        if (t0 > t1) {
            return false;
        }
    }
    // Both ends are worked out from the saved start point, and an end that no edge cut is not
    // recomputed, which spares it any rounding.
    const double ox = x0, oy = y0;
    if (t1 < 1.0) {
        x1 = ox + t1 * dx;
        y1 = oy + t1 * dy;
    }
    if (t0 > 0.0) {
        x0 = ox + t0 * dx;
        y0 = oy + t0 * dy;
    }
    return true;
}

}  // namespace

float BoostToThreshold(float b) {
    const BoostPoint& first = BOOST_MAP[0];
    const BoostPoint& last = BOOST_MAP[BOOST_POINT_COUNT - 1];
    if (b <= first.boost) {
        return first.threshold;
    }
    if (b >= last.boost) {
        return last.threshold;
    }
    // The scans find the first point not below b and the last point not above it; the returns
    // above ensure that both stop inside the table. For b = 11.4 these are the points at 12 and 8,
    // and the result is -16.6 + 0.15 * 4.6 = -15.91.
    int32_t upper = 0;
    while (BOOST_MAP[upper].boost < b) {
        ++upper;
    }
    int32_t lower = BOOST_POINT_COUNT - 1;
    while (BOOST_MAP[lower].boost > b) {
        --lower;
    }
    const BoostPoint& u = BOOST_MAP[upper];
    const BoostPoint& l = BOOST_MAP[lower];
    // Both scans stop at the same row when b is exactly a map point; the formula below would then
    // divide zero by zero.
    if (upper == lower) {
        return u.threshold;
    }
    return u.threshold + (b - u.boost) / (l.boost - u.boost) * (l.threshold - u.threshold);
}

// Nothing is clamped: a v outside a..b lands outside c..d, and a must differ from b. For example,
// -6 dB taken from -60..6 to 200..300 gives 54 / 66 * 100 + 200, about 281.8.
float MapRange(float v, float a, float b, float c, float d) { return (v - a) / (b - a) * (d - c) + c; }

BassCompressionPanel::BassCompressionPanel(WidgetHost* owner, EngineInterface* engineInterface)
    : Widget(owner, 0), engine(engineInterface), font(CreatePageFont()) {
    frame = new BoxWidget(host, 0);
    frame->style = BOX_OUTLINE;
    frame->colour = SCREEN_GREEN;
    frame->OnColourChanged();
    AddChild(frame);
    frame->SetRect(BASS_GRAPH_LEFT, BASS_GRAPH_TOP, 100, 100);
    ShowWidget(frame);

    fill = new BoxWidget(host, 0);
    fill->style = BOX_FILLED;
    fill->colour = SCREEN_GREEN;
    fill->OnColourChanged();
    fill->SetTransparency(210);
    AddChild(fill);
    // One pixel inside the frame on each side, so the translucent area leaves the outline
    // uncovered.
    fill->SetRect(BASS_GRAPH_LEFT + 1, BASS_GRAPH_TOP + 1, 98, 98);
    ShowWidget(fill);

    for (int i = 0; i < 5; ++i) {
        sliders[i] = AddSlider(this, font, BASS_SLIDERS[i], &BassCompressionPanel::SliderChanged, this);
    }
    bypass = AddBypass(this, &BassCompressionPanel::BypassToggled, this);
    for (int i = 0; i < 3; ++i) {
        buttons[i] = AddButton(this, BASS_BUTTONS[i], &BassCompressionPanel::ButtonClicked, this);
    }
    for (int i = 0; i < 5; ++i) {
        labels[i] = AddLabel(this, BASS_LABELS[i]);
    }
    for (int i = 0; i < 5; ++i) {
        graphLabels[i] = AddLabel(this, BASS_GRAPH_LABELS[i]);
    }
    // Needs the finished sliders, since the curve comes from their values, here the defaults.
    // SetAdvanced follows because the builders show each widget they add, so the controls of both
    // modes are visible until it hides one set.
    UpdateCurve();
    SetAdvanced(false);
}

BassCompressionPanel::~BassCompressionPanel() { EditorDeleteFont(font); }

// Boost follows the gain alone, while the threshold is taken as stored even if the map would pair
// that gain with another one. Showing such a preset in simple mode therefore does not alter its
// threshold.
void BassCompressionPanel::Refresh(const ParamSet& p) {
    sliders[BOOST]->SetValue(ClampToBoostRange(p.values[PARAM_BASS_GAIN]));
    sliders[CUTOFF]->SetValue(p.values[PARAM_BASS_CUTOFF]);
    sliders[GAIN]->SetValue(p.values[PARAM_BASS_GAIN]);
    sliders[THRESHOLD]->SetValue(p.values[PARAM_BASS_THRESHOLD]);
    sliders[RATIO]->SetValue(p.values[PARAM_BASS_RATIO]);
    bypass->SetChecked(p.switches[SWITCH_BASS_COMPRESSOR_BYPASS] != 0);
    UpdateCurve();
}

void BassCompressionPanel::OnDisplaysIdle() {
    // The peaks are dropped so that sound from before the fade cannot push the indicator up at the
    // next draw. With the indicator at the left edge Draw fills no column.
    float discarded[2];
    engine->TakeBandPeaks(discarded);
    levelIndicator = BASS_GRAPH_LEFT;
}

// Hidden sliders are left out, so a list built earlier is out of date once the mode changes;
// OnButton moves the focus to have it rebuilt.
void BassCompressionPanel::AppendFocusables(std::list<Widget*>& list) {
    if (IsAdvanced()) {
        list.push_back(sliders[CUTOFF]);
        list.push_back(sliders[GAIN]);
        list.push_back(sliders[THRESHOLD]);
        list.push_back(sliders[RATIO]);
    } else {
        list.push_back(sliders[BOOST]);
    }
    list.push_back(buttons[MODE]);
    list.push_back(bypass);
    list.push_back(buttons[RESET]);
    list.push_back(buttons[HELP]);
}

// The Boost slider's visibility is itself the mode flag that IsAdvanced reads, so no separate
// variable has to be kept in step. The button's caption and the focus are left to OnButton.
void BassCompressionPanel::SetAdvanced(bool advanced) {
    Widget* simpleOnes[2] = {sliders[BOOST], labels[BOOST]};
    Widget* advancedOnes[8] = {sliders[CUTOFF], sliders[GAIN], sliders[THRESHOLD], sliders[RATIO],
                               labels[CUTOFF],  labels[GAIN],  labels[THRESHOLD],  labels[RATIO]};
    for (Widget* w : simpleOnes) {
        advanced ? HideWidget(w) : ShowWidget(w);
    }
    for (Widget* w : advancedOnes) {
        advanced ? ShowWidget(w) : HideWidget(w);
    }
}

void BassCompressionPanel::UpdateCurve() {
    const float ratio = sliders[RATIO]->value;
    // Only for drawing: a ratio that is no finite positive number, or whose inverse
    // overflows, is drawn as 1 (a straight line); the stored parameter stays as it is.
    const bool drawable = std::isfinite(ratio) && ratio > 0.0f && std::isfinite(1.0f / ratio);
    invRatio = drawable ? 1.0f / ratio : 1.0f;

    const double thr = sliders[THRESHOLD]->value;
    // The 66 dB span covers 100 pixels, and the added half rounds to the nearest one. The default
    // threshold of -15.9 gives 44.1 / 66 * 100 + 200.5 = 267.3, column 267. Rows grow downward,
    // hence 6 - thr for the y below.
    const int32_t thrX = PixelFromFloat((thr + 60.0) / 66.0 * 100.0 + 200.5);
    const int32_t thrY = PixelFromFloat((6.0 - thr) / 66.0 * 100.0 + 70.5);
    const int32_t zeroX = BASS_GRAPH_LEFT + int32_t(std::trunc(60.0 / 66.0 * 100.0 + 0.5));
    // Past the threshold the curve climbs invRatio rows per column, and up is negative. With the
    // defaults, 0 dB is column 291, 24 columns past 267: -24 / 4.5 + 0.5 = -4.83 is cut to -4, so
    // this corner lies 4 rows above the threshold's.
    const int32_t zeroY = PixelFromFloat(double(thrY) + std::trunc(double(zeroX - thrX) * -double(invRatio) + 0.5));
    const int32_t endX = 299;
    const int32_t endY = PixelFromFloat(double(thrY) + std::trunc(double(endX - thrX) * -double(invRatio) + 0.5));
    thresholdPoint = {thrX, thrY};
    zeroDbPoint = {zeroX, zeroY};
    endPoint = {endX, endY};

    // Column heights of the filled area, in double so that no difference or product of
    // far-off corners overflows; each is held to the graph's inner rows.
    const double a = double(thrX) - BASS_GRAPH_LEFT;
    const double z = double(zeroX) - BASS_GRAPH_LEFT;
    const double atThreshold = double(BASS_GRAPH_BOTTOM) - thrY;
    const double atZero = double(BASS_GRAPH_BOTTOM) - zeroY;
    const double atEnd = double(BASS_GRAPH_BOTTOM) - endY;
    for (int32_t c = 0; c < BASS_FILL_COLUMNS; ++c) {
        // The three cases are the curve's pieces: below the threshold, up to 0 dB, and beyond.
        // Each test also keeps its divisor positive: c < a means a > 0, c >= a with c < z means z
        // > a, and the last divisor is 99 - 91 = 8.
        double h;
        // Multiplied before dividing: the products of these whole numbers are exact, so a
        // slope of exactly 1 gives whole heights (c / a * a can fall short of c).
        if (c < a) {
            h = std::trunc(c * atThreshold / a);
        } else if (c < z) {
            h = std::trunc((c - a) * (atZero - atThreshold) / (z - a)) + atThreshold;
        } else {
            h = std::trunc((c - z) * (atEnd - atZero) / (BASS_FILL_COLUMNS - z)) + atZero;
        }
        int32_t height = SaturatedTrunc(h, -PIXEL_LIMIT, PIXEL_LIMIT);
        // Heights are measured from row 170 but the fill starts at row 168, so two rows come off,
        // without taking a height of 1 below 0. A height of 30, with the curve at row 140, leaves
        // 28 pixels on rows 168 to 141, just under the curve.
        if (height > 0) {
            --height;
        }
        if (height > 0) {
            --height;
        }
        curveHeights[c] = std::max(0, std::min(BASS_FILL_MAX_HEIGHT, height));
    }
    curveHeights[BASS_CURVE_COLUMNS - 1] = 0;
}

void BassCompressionPanel::UpdateLevelIndicator() {
    float peaks[2];
    engine->TakeBandPeaks(peaks);
    const float p = peaks[0];
    float dB = -60.0f;  // silence, also for a level that is not a finite number
    if (std::isfinite(p)) {
        const float magnitude = std::fabs(p);
        // The floor keeps a silent peak away from log10(0), which is minus infinity; it gives -720
        // dB, raised to -60 by the next line. A peak of 0.5 gives about -6.02 dB and column 281.
        dB = magnitude < 1e-36f ? 20.0f * std::log10(1e-36f) : 20.0f * std::log10(magnitude);
        dB = std::max(-60.0f, std::min(6.0f, dB));
    }
    const int32_t x = SaturatedTrunc(MapRange(dB, -60.0f, 6.0f, 200.0f, 300.0f), BASS_GRAPH_LEFT, BASS_GRAPH_RIGHT,
                                     BASS_GRAPH_LEFT);
    // From 290 toward a level at 281 the indicator goes 289, 288 and so on, arriving after nine
    // draws.
    if (x < levelIndicator - 1) {
        --levelIndicator;
    } else {
        levelIndicator = x;
    }
}

void BassCompressionPanel::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                                int32_t clipBottom) {
    // Comes before the early return, so the peaks are taken and the indicator moves even when the
    // page lies outside the clip area.
    UpdateLevelIndicator();
    Widget::Draw(bits, format, stride, clipRight, clipBottom);
    if (absoluteX >= clipRight || absoluteY >= clipBottom) {
        return;
    }

    // Every line is first clipped to the graph, so far-off corners cost nothing and
    // nothing of the curve reaches past the graph's frame.
    auto line = [&](int32_t mode, uint32_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        double ax = x0, ay = y0, bx = x1, by = y1;
        if (!ClipSegment(ax, ay, bx, by, BASS_GRAPH_LEFT, BASS_GRAPH_TOP, BASS_GRAPH_RIGHT, BASS_GRAPH_BOTTOM)) {
            return;
        }
        LineParams params = SolidLineParams(bits, format, stride, colour, effectiveTransparency, clipRight, clipBottom);
        params.mode = mode;
        // The page's position is added only after clipping, which lets the clip use the graph
        // constants as they are.
        params.x0 = absoluteX + int32_t(std::lround(ax));
        params.y0 = absoluteY + int32_t(std::lround(ay));
        params.x1 = absoluteX + int32_t(std::lround(bx));
        params.y1 = absoluteY + int32_t(std::lround(by));
        DrawLine(&params);
    };
    const PixelPoint thr = thresholdPoint, zero = zeroDbPoint, end = endPoint;

    // One pair of guides leads from the left and bottom edges to the threshold corner, the other
    // to the 0 dB corner. The fill and the curve are drawn later and lie over them.
    line(LINE_SOLID, BASS_GUIDE_COLOUR, BASS_GRAPH_LEFT, thr.y, thr.x, thr.y);
    line(LINE_SOLID, BASS_GUIDE_COLOUR, thr.x, 169, thr.x, thr.y);
    line(LINE_SOLID, BASS_GUIDE_COLOUR, BASS_GRAPH_LEFT, zero.y, zero.x, zero.y);
    line(LINE_SOLID, BASS_GUIDE_COLOUR, zero.x, 169, zero.x, zero.y);

    // The filled area up to the level, its colour running from green at the left edge
    // toward cyan at the right: the level of column c is the running float sum of
    // c steps of 255/99.
    const int32_t columns = std::min(BASS_FILL_COLUMNS, levelIndicator - BASS_GRAPH_LEFT);
    const float step = 255.0f / 99.0f;
    float gradient = 0.0f;
    // The gradient advances in the loop header, so columns skipped by the clip test still count
    // and the colours do not shift on a page that is partly cut off. Column 98, the last, reaches
    // about 252.4 and uses 252, within the range of a byte.
    for (int32_t c = 0; c < columns; ++c, gradient += step) {
        const int32_t x = absoluteX + BASS_GRAPH_LEFT + c;
        if (x < 0 || x >= clipRight) {
            continue;
        }
        const uint32_t colour = BlendRgb(BASS_FILL_HIGH_COLOUR, BASS_FILL_LOW_COLOUR, uint32_t(gradient));
        for (int32_t k = 0; k < curveHeights[c]; ++k) {
            const int32_t y = absoluteY + BASS_FILL_BASE_ROW - k;
            if (y >= 0 && y < clipBottom) {
                WritePixel(bits, format, PixelIndex(format, stride, x, y), colour, BASS_FILL_TRANSPARENCY);
            }
        }
    }

    line(LINE_ANTIALIASED, BASS_CURVE_COLOUR, 202, 168, thr.x, thr.y);
    line(LINE_ANTIALIASED, BASS_CURVE_COLOUR, thr.x, thr.y, zero.x, zero.y);
    line(LINE_ANTIALIASED, BASS_CURVE_COLOUR, zero.x, zero.y, 298, end.y);
}

void BassCompressionPanel::OnSliderChanged(uint32_t id, float value) {
    switch (id) {
    case ID_BASS_BOOST: {
        // Boost has no parameter of its own; it is written as a gain and a mapped threshold. The
        // hidden sliders follow because UpdateCurve reads the Threshold slider and advanced mode
        // will show both. A boost of 5, halfway between the points at 2 and 8, gives a threshold
        // of -8.25.
        engine->SetFloat(PARAM_BASS_GAIN, value, true);
        sliders[GAIN]->SetValue(value);
        const float threshold = BoostToThreshold(value);
        engine->SetFloat(PARAM_BASS_THRESHOLD, threshold, true);
        sliders[THRESHOLD]->SetValue(threshold);
        break;
    }
    case ID_BASS_CUTOFF:
        engine->SetFloat(PARAM_BASS_CUTOFF, value, true);
        break;
    case ID_BASS_GAIN:
        engine->SetFloat(PARAM_BASS_GAIN, value, true);
        // Keeps Boost in step for a return to simple mode. The threshold stays as it is, because a
        // gain set directly does not go through the map.
        sliders[BOOST]->SetValue(ClampToBoostRange(value));
        break;
    case ID_BASS_THRESHOLD:
        engine->SetFloat(PARAM_BASS_THRESHOLD, value, true);
        break;
    case ID_BASS_RATIO:
        engine->SetFloat(PARAM_BASS_RATIO, value, true);
        break;
    default:
        return;
    }
    UpdateCurve();
}

void BassCompressionPanel::OnButton(uint32_t id) {
    switch (id) {
    case ID_BASS_MODE: {
        // Has to be read before SetAdvanced changes the visibility that IsAdvanced tests. The new
        // caption names the mode the next click leads to.
        const bool toAdvanced = !IsAdvanced();
        SetAdvanced(toAdvanced);
        buttons[MODE]->SetCaption(toAdvanced ? "Simple" : "Advanced");
        // The screen rebuilds its Tab list for the sliders now shown when it gets the focus.
        if (parent != nullptr) {
            host->SetFocus(parent);
        }
        // Returns the focus to the clicked button after the parent has had it.
        host->SetFocus(buttons[MODE]);
        break;
    }
    case ID_BASS_RESET: {
        // The engine is written first and then asked for its target parameters, so the sliders
        // show what it holds. The mode and the bypass switch are not part of the reset.
        WriteResetValues(engine, BASS_RESET_VALUES, 4);
        ParamSet current;
        engine->GetTargetParams(&current);
        Refresh(current);
        break;
    }
    case ID_BASS_HELP:
        OpenHelp(host, IsAdvanced() ? HELP_CONTEXT_BASS_ADVANCED : HELP_CONTEXT_BASS_SIMPLE);
        break;
    default:
        break;
    }
}

void BassCompressionPanel::OnBypassToggled(uint32_t id, bool state) {
    if (id == ID_BYPASS) {
        engine->SetSwitch(SWITCH_BASS_COMPRESSOR_BYPASS, state, true);
    }
}

// The page pointer is the one the constructor handed to the builders, so the cast relies on no
// other type being registered with this callback.
void BassCompressionPanel::SliderChanged(void* page, uint32_t id, float value) {
    static_cast<BassCompressionPanel*>(page)->OnSliderChanged(id, value);
}

void BassCompressionPanel::ButtonClicked(void* page, uint32_t id) {
    static_cast<BassCompressionPanel*>(page)->OnButton(id);
}

void BassCompressionPanel::BypassToggled(void* page, uint32_t id, bool state) {
    static_cast<BassCompressionPanel*>(page)->OnBypassToggled(id, state);
}
