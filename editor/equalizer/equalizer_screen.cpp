/*
 * Draws and edits a four-band equalizer on a graph with a logarithmic frequency axis and a linear
 * dB axis. Dragging a node sets frequency and gain, while the distance of two side handles sets Q.
 * An edit goes to the engine, then to the readouts, the band's coefficients, the widgets and
 * finally ComputeCurves, whose rows Draw paints over the spectrum. SetSampleRate must have filled
 * the per-column tables before curves or spectrum mean anything. Highlight, crosshair, readouts
 * and handles form one group that either glides to a band through the animator or snaps to it
 * during a drag.
 */
#include "editor/equalizer/equalizer_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/editor_messages.h"
#include "platform/dsp_kit.h"
#include "platform/editor_calls.h"
#include "platform/window_messages.h"
#include "resources/resource_ids.h"
#include "ui/animator.h"
#include "ui/key_codes.h"
#include "ui/raster.h"

const LabelDesc EQ_AXIS_LABELS[EQ_AXIS_LABEL_COUNT] = {
    {2, 80, "20"},     {36, 80, "40"},    {71, 80, "80"},    {104, 80, "160"},  {138, 80, "320"},  {173, 80, "640"},
    {207, 80, "1.2k"}, {238, 80, "2.6k"}, {274, 80, "5.1k"}, {304, 80, "10k"},  {330, 80, "20k"},  {249, 29, "+15"},
    {255, 98, "0"},    {249, 144, "-10"}, {249, 189, "-20"}, {249, 235, "-30"},
};

// Each row is frequency in Hz, gain in dB and Q, as OnButton writes them on reset. The first
// band's 20 Hz and -30 dB put its node in the bottom left corner of the graph.
const EqBandValues EQ_BAND_DEFAULTS[4] = {
    {20.0f, -30.0f, 12.0f},
    {250.0f, 0.0f, 0.3f},
    {1500.0f, 0.0f, 0.3f},
    {20000.0f, -13.8f, 0.8f},
};

namespace {

constexpr uint32_t AXIS_COLOUR = 0x545454;
constexpr uint32_t SHADE_COLOUR = 0x646464;
// Transparency runs from 0, fully drawn, to 255, not drawn at all.
constexpr uint32_t SHADE_TRANSPARENCY = 200;
constexpr uint32_t CROSSHAIR_TRANSPARENCY = 80;
constexpr uint32_t DIMMED = 100;
constexpr uint32_t HIDDEN = 255;
constexpr uint32_t DECORATION_STEPS = 10;
constexpr int32_t READOUT_Y = 259;
constexpr int32_t READOUT_RIGHT = 344;
constexpr int32_t GAIN_READOUT_X = 299;
constexpr int32_t WHEEL_NOTCH = 120;
constexpr int32_t MIN_HANDLE_DISTANCE = 20;
constexpr int32_t MAX_HANDLE_DISTANCE = 60;
// Where the decorations wait, outside the visible screen, until a band is selected.
constexpr int32_t PARKED_COLUMN = EQ_SCREEN_WIDTH + 18;
// Centred here, the 18 pixel highlight has its top edge 9 pixels below the screen, so it is out of
// sight whatever its column.
constexpr int32_t PARKED_Y = EQ_SCREEN_HEIGHT + 18;
// The silent row of the analyser, relative to the screen.
constexpr int32_t ANALYSER_FLOOR = EQ_GRAPH_TOP + 205;

// Pixel coordinates are held well inside 32 bits, so that positions derived from them
// (centres, crosshair lengths, handle offsets) cannot overflow, whatever a damaged
// preset puts in a band.
constexpr double PIXEL_LIMIT = 1 << 20;

// round as the graph uses it: add 0.5, then truncate toward zero; saturating at
// +-limit, with a NaN giving nanValue.
int32_t RoundSaturated(double v, double limit, int32_t nanValue) {
    // The range tests come before the cast because converting a NaN or an out-of-range double to
    // an integer is undefined. Examples: 136.6 becomes 137.1 and gives 137, while -1.6 becomes
    // -1.1 and gives -1.
    if (std::isnan(v)) {
        return nanValue;
    }
    v += 0.5;
    if (v <= -limit) {
        return int32_t(-limit);
    }
    if (v >= limit) {
        return int32_t(limit);
    }
    return int32_t(v);
}
int32_t RoundPixel(double v, int32_t nanValue) { return RoundSaturated(v, PIXEL_LIMIT, nanValue); }

// The base-2 and base-10 logarithms of the graph: a value within 1e-36 of zero counts
// as -1e35 (silence, or a frequency far below the axis).
double GraphLog2(double v) { return std::fabs(v) <= 1e-36 ? -1e35 : std::log2(v); }
double GraphLog10(double v) { return std::fabs(v) <= 1e-36 ? -1e35 : std::log10(v); }

// The y of a curve at a level in dB, on the graph (35 ... 241); a level that is not a
// number lies on the 0 dB row.
int32_t CurveRow(double level) {
    if (std::isnan(level)) {
        level = 0.0;
    }
    // The 45 dB from -30 to +15 span the graph's height, so 0 dB lies two thirds of the way up.
    // Levels outside the span are held at the edge rows: +20 dB is drawn at the top, -50 dB at the
    // bottom.
    const int32_t row = RoundPixel((level + 30.0) / 45.0 * EQ_GRAPH_ROWS, 0);
    return EQ_GRAPH_BOTTOM - std::max(0, std::min(EQ_GRAPH_ROWS, row));
}

// CentreX and CentreY halve with the same truncation as CentreWidgetAt, so reading a centre and
// placing a widget there again does not move it. A node 9 wide centred on 100 starts at 96, and 96
// + 4 is 100 again.
int32_t CentreX(const Widget* w) { return w->x + w->width / 2; }
int32_t CentreY(const Widget* w) { return w->y + w->height / 2; }

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The handle distance's asinh scale: Q 12 at 20 pixels, Q 0.2 at 60.
const double ASINH_NARROW = std::asinh(1.0 / 24.0);
const double ASINH_SPAN = std::asinh(2.5) - std::asinh(1.0 / 24.0);

void SetSkin(ImageWidget* image, HBITMAP bitmap, HBITMAP alpha) {
    image->style = IMAGE_ALPHA;
    if (bitmap != nullptr) {
        image->SetBitmap(bitmap);
    }
    if (alpha != nullptr) {
        image->SetAlphaBitmap(alpha);
    }
}

// A widget's rectangle moved to (x, y), size kept; and centred on (x, y), halves truncated.
void MoveWidgetTo(Widget* widget, int32_t x, int32_t y) { widget->SetRect(x, y, widget->width, widget->height); }

void CentreWidgetAt(Widget* widget, int32_t x, int32_t y) {
    widget->SetRect(x - widget->width / 2, y - widget->height / 2, widget->width, widget->height);
}

}  // namespace

// Maps Q to a distance in whole pixels through asinh(1 / 2Q). Q 1 gives 30.95, rounded to 31, and
// QOfDistance(31) gives about 0.996, so a round trip is close but not exact. There is no clamp to
// 20 ... 60 here: Q 0 divides to infinity and saturates at the pixel limit, and a NaN gives 20.
int32_t EqualizerScreen::DistanceOfQ(float q) {
    const double d = 20.0 + 40.0 * (std::asinh(1.0 / (2.0 * double(q))) - ASINH_NARROW) / ASINH_SPAN;
    return RoundPixel(d, MIN_HANDLE_DISTANCE);
}

// The inverse of DistanceOfQ; 40 pixels give a Q of about 0.53. The distance has to be at least
// 20, which ApplyHandleDistance ensures: at 19 the sinh is nearly zero and Q would already be
// about 330, and below that it turns negative.
float EqualizerScreen::QOfDistance(int32_t distance) {
    const double s = ASINH_NARROW + (distance - 20) / 40.0 * ASINH_SPAN;
    return float(1.0 / (2.0 * std::sinh(s)));
}

// ---- construction ----

EqualizerScreen::EqualizerScreen(WidgetHost* host, EngineInterface* engine)
    : Widget(host, 0), engine(engine), axisLabels(new LabelWidget*[EQ_AXIS_LABEL_COUNT]) {
    // 20 Hz to 20 kHz is about 9.97 octaves, spread over the graph's columns. Subtracting
    // axisOffset puts 20 Hz on column 0; 20 kHz then falls on GRAPH_COLUMNS, one past the last
    // column that has a curve point.
    pixelsPerOctave = float(GRAPH_COLUMNS / (std::log2(20000.0) - std::log2(20.0)));
    axisOffset = float(std::log2(20.0) * pixelsPerOctave);

    nodeBitmap = EditorLoadBitmap(IDB_EQ_NODE);
    nodeAlpha = EditorLoadBitmap(IDB_EQ_NODE_ALPHA);
    highlightBitmap = EditorLoadBitmap(IDB_EQ_HIGHLIGHT);
    highlightAlpha = EditorLoadBitmap(IDB_EQ_HIGHLIGHT_ALPHA);
    leftHandleBitmap = EditorLoadBitmap(IDB_EQ_HANDLE_LEFT);
    rightHandleBitmap = EditorLoadBitmap(IDB_EQ_HANDLE_RIGHT);
    leftHandleAlpha = EditorLoadBitmap(IDB_EQ_HANDLE_LEFT_ALPHA);
    rightHandleAlpha = EditorLoadBitmap(IDB_EQ_HANDLE_RIGHT_ALPHA);

    // Axis labels and the 0 dB line stay hidden: Draw paints them over the analyser and
    // under everything else.
    for (int32_t i = 0; i < EQ_AXIS_LABEL_COUNT; ++i) {
        axisLabels[i] = AddLabel(this, EQ_AXIS_LABELS[i], AXIS_COLOUR);
        HideWidget(axisLabels[i]);
    }
    zeroDbLine = new LineWidget(host, 0);
    zeroDbLine->colour = AXIS_COLOUR;
    zeroDbLine->OnColourChanged();
    AddChild(zeroDbLine);
    zeroDbLine->SetRect(3, 103, 343, 0);

    titleUnderline = AddRule(this);

    nyquistShade = new BoxWidget(host, 0);
    nyquistShade->style = BOX_FILLED;
    nyquistShade->colour = SHADE_COLOUR;
    nyquistShade->OnColourChanged();
    nyquistShade->SetTransparency(SHADE_TRANSPARENCY);
    ShowWidget(nyquistShade);
    AddChild(nyquistShade);
    nyquistShade->SetRect(nyquistColumn + EQ_GRAPH_LEFT, EQ_GRAPH_TOP, GRAPH_COLUMNS - nyquistColumn, EQ_GRAPH_ROWS);

    titleLabel = AddTitleLabel(this, "Valve Equalizer");

    const ResetAndHelp rh = AddResetAndHelp(this, ID_EQ_RESET, ID_EQ_HELP, &EqualizerScreen::ButtonClicked, this);
    resetButton = rh.reset;
    helpButton = rh.help;

    const LabelDesc empty = {0, 0, ""};
    frequencyReadout = AddLabel(this, empty, SCREEN_GREEN);
    gainReadout = AddLabel(this, empty, SCREEN_GREEN);
    qReadout = AddLabel(this, empty, SCREEN_GREEN);
    qReadout->SetTransparency(HIDDEN);

    bypassBox = AddBypass(this, &EqualizerScreen::BypassToggled, this);

    for (int32_t b = 0; b < 4; ++b) {
        ImageWidget* node = new ImageWidget(host, 0);
        SetSkin(node, nodeBitmap, nodeAlpha);
        ShowWidget(node);
        AddChild(node);
        // The same placement as PlaceNodes: half of 9 truncates to 4 and half of 18 is 9, so the
        // node's centre is exactly on (cx, cy).
        const int32_t cx = ColumnOfFrequency(engine->GetFloat(PARAM_EQ_FREQ_0 + b)) + EQ_GRAPH_LEFT;
        const int32_t cy = EQ_GRAPH_BOTTOM - RowOfGain(engine->GetFloat(PARAM_EQ_GAIN_0 + b));
        node->SetRect(cx - 4, cy - 9, 9, 18);
        bandNodes[b] = node;
    }

    nodeHighlight = new ImageWidget(host, 0);
    SetSkin(nodeHighlight, highlightBitmap, highlightAlpha);
    nodeHighlight->clipRect[0] = 0;
    nodeHighlight->clipRect[1] = 0;
    nodeHighlight->clipRect[2] = EQ_SCREEN_WIDTH;
    nodeHighlight->clipRect[3] = EQ_SCREEN_HEIGHT;
    ShowWidget(nodeHighlight);
    AddChild(nodeHighlight);
    nodeHighlight->SetRect(EQ_SCREEN_WIDTH, EQ_SCREEN_HEIGHT, 18, 18);

    // Order of the arms: left, top, right, bottom. PlaceCrosshair and the users of crosshair[2]
    // and crosshair[3] rely on it.
    const int32_t pieces[4][4] = {{0, 271, 349, 2}, {349, 271, 0, 2}, {349, 0, 2, 271}, {349, 271, 2, 0}};
    for (int32_t i = 0; i < 4; ++i) {
        BoxWidget* piece = new BoxWidget(host, 0);
        piece->style = BOX_OUTLINE;
        piece->colour = SCREEN_GREEN;
        piece->OnColourChanged();
        piece->SetTransparency(CROSSHAIR_TRANSPARENCY);
        ShowWidget(piece);
        AddChild(piece);
        piece->SetRect(pieces[i][0], pieces[i][1], pieces[i][2], pieces[i][3]);
        crosshair[i] = piece;
    }

    ImageWidget** handles[2] = {&leftHandle, &rightHandle};
    const HBITMAP handleBitmaps[2][2] = {{leftHandleBitmap, leftHandleAlpha}, {rightHandleBitmap, rightHandleAlpha}};
    for (int32_t i = 0; i < 2; ++i) {
        ImageWidget* handle = new ImageWidget(host, 0);
        SetSkin(handle, handleBitmaps[i][0], handleBitmaps[i][1]);
        handle->clipRect[0] = 0;
        handle->clipRect[1] = 0;
        handle->clipRect[2] = EQ_SCREEN_WIDTH;
        handle->clipRect[3] = EQ_SCREEN_HEIGHT;
        handle->SetTransparency(HIDDEN);
        ShowWidget(handle);
        AddChild(handle);
        handle->SetRect(0, 0, 8, 18);
        *handles[i] = handle;
    }

    // While one of these controls has the focus, its keys reach HandleKey through this hook, so
    // band selection and Q work from the keyboard.
    Widget* const hooked[3] = {resetButton, helpButton, bypassBox};
    for (Widget* w : hooked) {
        w->keyHook = &EqualizerScreen::KeyHook;
        w->keyHookContext = this;
    }

    // This comes after the widgets are built because it runs Refresh, which touches the bypass
    // box, the nodes and the shade.
    SetSampleRate(44100);
    ComputeCurves();
    // The handles get their distance before the snap, since SnapDecorations measures the gap to
    // the left handle and keeps it. Here it carries the 20 pixels over to the parked position.
    const int32_t hcx = CentreX(nodeHighlight), hcy = CentreY(nodeHighlight);
    CentreWidgetAt(leftHandle, hcx - MIN_HANDLE_DISTANCE, hcy);
    CentreWidgetAt(rightHandle, hcx + MIN_HANDLE_DISTANCE, hcy);
    SnapDecorations(PARKED_COLUMN, PARKED_Y);
}

EqualizerScreen::~EqualizerScreen() {
    // The animator must not step children that go with this screen.
    if (Animator* animator = GetAnimator()) {
        for (Widget* child : children) {
            animator->CancelFor(child);
        }
    }
    // The host would otherwise go on pointing at this screen as the owner of the mouse capture.
    if (host != nullptr && host->capture == this) {
        host->ReleaseCapture();
    }
    // Frees only the array of pointers, not the label widgets.
    delete[] axisLabels;
    // The four nodes share one bitmap and one alpha bitmap, so the screen, not the image widgets,
    // deletes each handle once. A null handle from a failed load is skipped.
    const HBITMAP owned[8] = {nodeBitmap,       nodeAlpha,         highlightBitmap,  highlightAlpha,
                              leftHandleBitmap, rightHandleBitmap, leftHandleAlpha, rightHandleAlpha};
    for (HBITMAP bitmap : owned) {
        if (bitmap != nullptr) {
            EditorDeleteBitmap(bitmap);
        }
    }
}

// ---- the graph's maps ----

int32_t EqualizerScreen::ColumnOfFrequency(float hz) const {
    return RoundPixel(GraphLog2(hz) * pixelsPerOctave - axisOffset, 0);
}

double EqualizerScreen::FrequencyOfColumn(int32_t column) const {
    return std::exp2((double(axisOffset) + column) / pixelsPerOctave);
}

int32_t EqualizerScreen::RowOfGain(float db) { return RoundPixel((double(db) + 30.0) / 45.0 * EQ_GRAPH_ROWS, 0); }

// The inverse of RowOfGain, up to pixel rounding: the bottom row gives -30 dB, and a full graph
// height above it gives +15 dB.
float EqualizerScreen::GainOfY(int32_t y) {
    const float inverseRows = 1.0f / float(EQ_GRAPH_ROWS);
    return float(EQ_GRAPH_BOTTOM - y) * 45.0f * inverseRows - 30.0f;
}

// ---- the dialog's entry points ----

void EqualizerScreen::SetSampleRate(uint32_t rate) {
    if (rate == 0) {
        return;  // no stream rate: the tables for the last one stay
    }
    sampleRate = rate;

    for (int32_t c = 0; c < GRAPH_COLUMNS; ++c) {
        // w is the column's frequency in radians per sample. The phasor holds the real and
        // imaginary parts of z^-1 and z^-2 on the unit circle, so a band's response later needs no
        // trigonometry.
        const double w = FrequencyOfColumn(c) * double(6.2831855f) / double(rate);
        columnPhasors[c] = {float(std::cos(w)), float(std::cos(2.0 * w)), float(-std::sin(w)),
                            float(-std::sin(2.0 * w))};
    }

    std::memset(columnBinCount, 0, sizeof(columnBinCount));
    for (uint32_t k = 0; k < SPECTRUM_BINS; ++k) {
        const float f = float(k) * float(rate) / float(SPECTRUM_FRAME);
        // Bins at or below 20 Hz, the DC bin among them, get column -1 and are skipped by the
        // analyser. Bins right of the graph keep their column number but are not counted, so
        // readers must check the range.
        if (f <= 20.0f) {
            binColumn[k] = -1;
            continue;
        }
        binColumn[k] = ColumnOfFrequency(f);
        if (binColumn[k] >= 0 && binColumn[k] < GRAPH_COLUMNS) {
            columnBinCount[binColumn[k]]++;
        }
    }

    // A rate below 40 Hz would put half of it left of the graph.
    nyquistColumn = Clamp(ColumnOfFrequency(float(rate) * 0.5f), 0, GRAPH_COLUMNS);
    nyquistShade->SetRect(nyquistColumn + EQ_GRAPH_LEFT, EQ_GRAPH_TOP, GRAPH_COLUMNS - nyquistColumn, EQ_GRAPH_ROWS);

    ParamSet params;
    engine->GetParams(&params);
    Refresh(params);
}

// Takes only the bypass switch from params; band values are read from the engine. Readout texts
// are set before PlaceNodes because the readouts are placed by their width.
void EqualizerScreen::Refresh(const ParamSet& params) {
    bypassBox->SetChecked(params.switches[SWITCH_EQ_BYPASS] != 0);
    for (int32_t b = 0; b < 4; ++b) {
        const float f = engine->GetFloat(PARAM_EQ_FREQ_0 + b);
        const float g = engine->GetFloat(PARAM_EQ_GAIN_0 + b);
        const float q = engine->GetFloat(PARAM_EQ_Q_0 + b);
        engine->CalcPeakingCoefficients(bandCoefficients[b], f, g, q);
        if (b == selectedBand) {
            readoutFrequency = f;
            readoutGain = g;
            readoutQ = q;
            UpdateReadouts();
        }
    }
    PlaceNodes();
    ComputeCurves();
}

void EqualizerScreen::RememberFocus() { savedFocus = host->focused; }

void EqualizerScreen::OnDisplaysIdle() { fade.SetFaded(effectiveTransparency); }

// Moves the nodes at once, but lets the decorations glide to the selected one, so a change from
// outside is animated where a drag is not.
void EqualizerScreen::PlaceNodes() {
    for (int32_t b = 0; b < 4; ++b) {
        const int32_t x = ColumnOfFrequency(engine->GetFloat(PARAM_EQ_FREQ_0 + b)) + EQ_GRAPH_LEFT;
        const int32_t y = EQ_GRAPH_BOTTOM - RowOfGain(engine->GetFloat(PARAM_EQ_GAIN_0 + b));
        CentreWidgetAt(bandNodes[b], x, y);
        if (b == selectedBand) {
            const int32_t d = DistanceOfQ(engine->GetFloat(PARAM_EQ_Q_0 + b));
            GlideDecorations(x, y, d, true);
        }
    }
}

// ---- drawing ----

void EqualizerScreen::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                           int32_t clipBottom) {
    DrawAnalyser(bits, format, stride, clipRight, clipBottom);
    zeroDbLine->Draw(bits, format, stride, clipRight, clipBottom);
    for (int32_t i = 0; i < EQ_AXIS_LABEL_COUNT; ++i) {
        axisLabels[i]->Draw(bits, format, stride, clipRight, clipBottom);
    }
    if (selectedBand >= 0) {
        DrawCurve(selectedCurveY, SELECTED_CURVE_COLOUR, SELECTED_CURVE_TRANSPARENCY, bits, format, stride,
                  clipRight, clipBottom);
    }
    DrawCurve(totalCurveY, TOTAL_CURVE_COLOUR, effectiveTransparency, bits, format, stride, clipRight, clipBottom);
    Widget::Draw(bits, format, stride, clipRight, clipBottom);
}

void EqualizerScreen::DrawCurve(const int32_t rows[GRAPH_COLUMNS], uint32_t colour, uint32_t level, pixel** bits,
                                const PixelFormat* format, int32_t stride, int32_t clipWidth,
                                int32_t clipHeight) {
    LineParams line = SolidLineParams(bits, format, stride, colour, level, clipWidth, clipHeight);
    line.mode = LINE_ANTIALIASED;
    // Joins each column to its right neighbour, so there is one segment fewer than columns and
    // rows[c + 1] stays in range. The rows are relative to the screen, hence the absolute offsets.
    for (int32_t c = 0; c + 1 < GRAPH_COLUMNS; ++c) {
        line.x0 = absoluteX + EQ_GRAPH_LEFT + c;
        line.y0 = absoluteY + rows[c];
        line.x1 = absoluteX + EQ_GRAPH_LEFT + 1 + c;
        line.y1 = absoluteY + rows[c + 1];
        DrawLine(&line);
    }
}

// ---- response curves ----

void EqualizerScreen::AccumulateBandResponse(float acc[GRAPH_COLUMNS], const float coefficients[6]) {
    const int32_t n = nyquistColumn;
    if (n <= 0) {
        return;
    }
    SCplx numerator[GRAPH_COLUMNS];
    SCplx denominator[GRAPH_COLUMNS];
    const float b0 = coefficients[0], b1 = coefficients[1], b2 = coefficients[2];
    const float a0 = coefficients[3], a1 = coefficients[4], a2 = coefficients[5];
    for (int32_t c = 0; c < n; ++c) {
        const ColumnPhasor& p = columnPhasors[c];
        // Evaluates b0 + b1 z^-1 + b2 z^-2 and the same polynomial in a0 ... a2 at the column's
        // frequency; the coefficients are stored in that order, b before a.
        numerator[c].re = b0 + (b1 * p.cosW + b2 * p.cos2W);
        numerator[c].im = b1 * p.negSinW + b2 * p.negSin2W;
        denominator[c].re = a0 + (a1 * p.cosW + a2 * p.cos2W);
        denominator[c].im = a1 * p.negSinW + a2 * p.negSin2W;
    }
    // The division is done as an in-place inversion followed by a multiplication, so the quotient
    // ends up in denominator. The threshold keeps a denominator close to zero from producing an
    // infinite reciprocal.
    nspcbInvThresh1(denominator, n, 1e-12f);
    nspcbMpy2(numerator, denominator, n);
    for (int32_t c = 0; c < n; ++c) {
        const double re = denominator[c].re, im = denominator[c].im;
        // A magnitude of 1 gives 0 dB and 2 gives about 6 dB. A magnitude of zero gives -2e36,
        // which still fits in a float even when four bands are summed.
        const double level = 20.0 * GraphLog10(std::sqrt(re * re + im * im));
        // A band whose coefficients are not numbers (a damaged preset) adds nothing.
        if (!std::isnan(level)) {
            acc[c] = float(acc[c] + level);
        }
    }
}

// Must run after a change to coefficients, sample rate or selection; SelectBand does not call it,
// so its callers do when a band is chosen. Without a selection the second curve becomes a flat 0
// dB line, which Draw leaves out.
void EqualizerScreen::ComputeCurves() {
    float acc[GRAPH_COLUMNS] = {};
    for (int32_t b = 0; b < 4; ++b) {
        AccumulateBandResponse(acc, bandCoefficients[b]);
    }
    for (int32_t c = 0; c < GRAPH_COLUMNS; ++c) {
        totalCurveY[c] = CurveRow(acc[c]);
    }
    std::memset(acc, 0, sizeof(acc));
    if (selectedBand >= 0) {
        AccumulateBandResponse(acc, bandCoefficients[selectedBand]);
    }
    for (int32_t c = 0; c < GRAPH_COLUMNS; ++c) {
        selectedCurveY[c] = CurveRow(acc[c]);
    }
}

// ---- spectrum analyser ----

void EqualizerScreen::DrawAnalyser(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipWidth,
                                   int32_t clipHeight) {
    // The spectrum is taken and the fade stepped before the early return, so both go on while
    // nothing is visible.
    engine->TakeSpectrum(spectrum);
    if (fade.Step(EditorTickCount(), engine->TakeProcessedFlag(), effectiveTransparency)) {
        PostWindowMessage(host->window, WM_EDITOR_DISPLAYS_IDLE, 0, 0);
    }
    const uint32_t t = fade.DrawTransparency(effectiveTransparency);
    if (t >= 255) {
        return;  // faded out: every pixel would stay as it is
    }

    // Each column's level is the loudest of its bins; NaN and negative values count as
    // silence (the comparison drops them).
    float level[GRAPH_COLUMNS];
    for (int32_t c = 0; c < GRAPH_COLUMNS; ++c) {
        level[c] = 0.0f;
    }
    for (uint32_t k = 0; k < SPECTRUM_BINS; ++k) {
        const int32_t c = binColumn[k];
        if (c >= 0 && c < GRAPH_COLUMNS && spectrum[k] > level[c]) {
            level[c] = spectrum[k];
        }
    }
    // Below the first column with two bins, empty columns are bridged; from it on, the
    // first empty column ends the line (it lies above half the rate).
    int32_t firstDense = GRAPH_COLUMNS;
    for (int32_t c = 0; c < GRAPH_COLUMNS; ++c) {
        if (columnBinCount[c] >= 2) {
            firstDense = c;
            break;
        }
    }

    const int32_t floorY = absoluteY + ANALYSER_FLOOR;
    bool started = false;
    int32_t px = absoluteX + EQ_GRAPH_LEFT, py = floorY;
    auto plot = [&](int64_t, int64_t x, int64_t y, bool inside) {
        if (inside) {
            WritePixel(bits, format, PixelIndex(format, stride, int32_t(x), int32_t(y)), ANALYSER_COLOUR, t);
        }
        return true;
    };
    for (int32_t c = 0; c < GRAPH_COLUMNS; ++c) {
        if (columnBinCount[c] == 0) {
            if (c >= firstDense) {
                break;
            }
            continue;
        }
        // A level of 1 lies on the top row, 0.1 is 40 rows lower and 0.01 is 80 rows lower. Levels
        // above 1 give a negative value and are held at the top; silence ends on the floor row.
        double v = -40.0 * GraphLog10(level[c]);
        v = v < 0.0 ? 0.0 : (v >= 206.0 ? 205.0 : v);
        const int32_t x = absoluteX + EQ_GRAPH_LEFT + c;
        const int32_t y = absoluteY + EQ_GRAPH_TOP + RoundPixel(v, 205);
        if (!started) {
            py = y;  // the line starts level from the graph's left edge
            started = true;
        }
        // A segment with both ends on the floor is not drawn, so silence leaves no line along the
        // bottom.
        if (py != floorY || y != floorY) {
            WalkLine(px, py, x, y, clipWidth, clipHeight, plot);
        }
        px = x;
        py = y;
    }
}

// ---- mouse, wheel and keys ----

bool EqualizerScreen::OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y) {
    auto inside = [&](const Widget* w) {
        // The sums are made in 64 bits so that widgets or pointers at extreme positions cannot
        // overflow the comparison.
        return int64_t(x) >= w->x && int64_t(x) <= int64_t(w->x) + w->width && int64_t(y) >= w->y &&
               int64_t(y) <= int64_t(w->y) + w->height;
    };
    if (kind == MOUSE_DOWN || kind == MOUSE_DOUBLE_CLICK) {
        Widget* const controls[3] = {resetButton, helpButton, bypassBox};
        for (Widget* control : controls) {
            if (inside(control)) {
                control->OnMouse(window, kind, modifiers, x - control->x, y - control->y);
                return true;
            }
        }
    }
    // Hit boxes: [left - before, right + after) x [top - above, bottom + below).
    auto hits = [&](const Widget* w, int32_t before, int32_t after, int32_t around) {
        return int64_t(x) >= int64_t(w->x) - before && int64_t(x) < int64_t(w->x) + w->width + after &&
               int64_t(y) >= int64_t(w->y) - around && int64_t(y) < int64_t(w->y) + w->height + around;
    };
    switch (kind) {
    case MOUSE_DOWN: {
        if (selectedBand >= 0) {
            ImageWidget* const handles[2] = {leftHandle, rightHandle};
            for (int32_t i = 0; i < 2; ++i) {
                ImageWidget* h = handles[i];
                // The margin is wider on the side away from the node: 5 pixels outward and 3
                // inward. With 5 above and below, an 8 by 18 handle takes clicks in an area of 16
                // by 28.
                if (hits(h, i == 0 ? 5 : 3, i == 0 ? 3 : 5, 5)) {
                    grabOffsetX = x - CentreX(h);
                    grabOffsetY = y - CentreY(h);
                    draggingHandle = 1;
                    draggingLeftHandle = i == 0 ? 1 : 0;
                    ShowQReadout();
                    host->SetCapture(this);
                    return true;
                }
            }
        }
        for (int32_t b = 0; b < 4; ++b) {
            ImageWidget* node = bandNodes[b];
            if (hits(node, 3, 3, 3)) {
                // Remembers where inside the node it was gripped, so it does not jump to the
                // pointer. Gripped 2 pixels right of centre, a move to x 100 puts the centre at
                // 98.
                grabOffsetX = x - CentreX(node);
                grabOffsetY = y - CentreY(node);
                dragBand = b;
                SelectBand(b);
                host->SetCapture(this);
                ComputeCurves();
                return true;
            }
        }
        SelectBand(-1);
        return true;
    }
    case MOUSE_MOVE:
        if (dragBand >= 0) {
            const int32_t b = dragBand;
            // The right limit is included, because GRAPH_COLUMNS is the column of 20 kHz.
            const int32_t px = Clamp(x - grabOffsetX, EQ_GRAPH_LEFT, EQ_GRAPH_LEFT + GRAPH_COLUMNS);
            const int32_t py = Clamp(y - grabOffsetY, EQ_GRAPH_TOP, EQ_GRAPH_BOTTOM);
            const float f = float(FrequencyOfColumn(px - EQ_GRAPH_LEFT));
            engine->SetFloat(PARAM_EQ_FREQ_0 + b, f, true);
            readoutFrequency = f;
            const float g = GainOfY(py);
            engine->SetFloat(PARAM_EQ_GAIN_0 + b, g, true);
            readoutGain = g;
            UpdateReadouts();
            // readoutQ belongs to the selected band; it fits band b because the press that started
            // the drag also selected it.
            engine->CalcPeakingCoefficients(bandCoefficients[b], f, g, readoutQ);
            CentreWidgetAt(bandNodes[b], px, py);
            SnapDecorations(px - EQ_GRAPH_LEFT, py);
            ComputeCurves();
        } else if (draggingHandle && selectedBand >= 0) {
            const int32_t px = Clamp(x - grabOffsetX, EQ_GRAPH_LEFT, EQ_GRAPH_LEFT + GRAPH_COLUMNS);
            const int32_t c = CentreX(bandNodes[selectedBand]);
            // Measured outward for either handle, so pulling away from the node gives a larger
            // distance. With the node at 150, the left handle at 110 means 40.
            ApplyHandleDistance(draggingLeftHandle ? c - px : px - c);
        }
        return true;
    case MOUSE_UP:
        if (host->capture == this) {
            EndDrag();
        }
        return true;
    default:
        return true;
    }
}

// Clears the drag state so that later moves change nothing, then gives up the capture.
void EqualizerScreen::EndDrag() {
    dragBand = -1;
    draggingHandle = 0;
    draggingLeftHandle = 0;
    host->ReleaseCapture();
}

// The common path for handle drags, the wheel and the page keys. It uses the readout frequency and
// gain as the selected band's current values, so these must be up to date. A wider distance means
// a lower Q.
void EqualizerScreen::ApplyHandleDistance(int32_t distance) {
    const int32_t b = selectedBand;
    if (b < 0) {
        return;
    }
    const int32_t d = Clamp(distance, MIN_HANDLE_DISTANCE, MAX_HANDLE_DISTANCE);
    handleDistance = d;
    const float q = QOfDistance(d);
    engine->SetFloat(PARAM_EQ_Q_0 + b, q, true);
    readoutQ = q;
    UpdateReadouts();
    engine->CalcPeakingCoefficients(bandCoefficients[b], readoutFrequency, readoutGain, q);
    MoveHandles(d);
    ComputeCurves();
}

bool EqualizerScreen::OnMouseWheel(HWND, uint32_t, int32_t delta, int32_t, int32_t) {
    if (selectedBand < 0) {
        return true;
    }
    // Partial notches add up: three deltas of 50 give sums of 50, 100 and 150, so the third moves
    // one pixel and leaves 30. Division truncates toward zero, so this works the same way
    // downward. SelectBand clears the remainder.
    const int32_t s = wheelRemainder + delta;
    const int32_t notches = s / WHEEL_NOTCH;
    wheelRemainder = s - WHEEL_NOTCH * notches;
    // Read from where the handle is now, even mid-glide.
    const int32_t d = CentreX(rightHandle) - CentreX(bandNodes[selectedBand]) + notches;
    ShowQReadout();
    ApplyHandleDistance(d);
    return true;
}

bool EqualizerScreen::HandleKey(KeyEventKind kind, uint32_t modifiers, uint32_t key) {
    if (kind != KEY_DOWN) {
        return false;
    }
    const bool ctrl = (modifiers & MODIFIER_CTRL) != 0;
    const bool shift = (modifiers & MODIFIER_SHIFT) != 0;
    switch (key) {
    case KEYCODE_PAGE_UP:
    case KEYCODE_PAGE_DOWN: {
        if (selectedBand >= 0) {
            // Page Up moves the handles apart and so lowers Q, Page Down raises it; Shift makes
            // the step 3 pixels.
            const int32_t step = (shift ? 3 : 1) * (key == KEYCODE_PAGE_UP ? 1 : -1);
            ShowQReadout();
            ApplyHandleDistance(CentreX(rightHandle) - CentreX(bandNodes[selectedBand]) + step);
        }
        return true;
    }
    case KEYCODE_LEFT:
    case KEYCODE_RIGHT:
        if (ctrl) {
            // The ring -1, 0, 1, 2, 3, taken as 0 ... 4.
            const int32_t ring = selectedBand + 1;
            // Adding 4 modulo 5 steps back without a negative operand. With nothing selected, Left
            // goes from ring 0 to 4, which is band 3.
            const int32_t next = key == KEYCODE_RIGHT ? (ring + 1) % 5 : (ring + 4) % 5;
            SelectBand(next - 1);
            ComputeCurves();
        }
        return true;
    case KEYCODE_UP:
    case KEYCODE_DOWN:
        return true;
    default:
        return false;
    }
}

void EqualizerScreen::OnButton(uint32_t id) {
    // Reset keeps the selection. Engine, coefficients and readouts are updated band by band, and
    // nodes and curves are redone once at the end.
    if (id == ID_EQ_RESET) {
        for (int32_t b = 0; b < 4; ++b) {
            const EqBandValues& v = EQ_BAND_DEFAULTS[b];
            engine->SetFloat(PARAM_EQ_FREQ_0 + b, v.frequency, true);
            engine->SetFloat(PARAM_EQ_GAIN_0 + b, v.gain, true);
            engine->SetFloat(PARAM_EQ_Q_0 + b, v.q, true);
            engine->CalcPeakingCoefficients(bandCoefficients[b], v.frequency, v.gain, v.q);
            if (b == selectedBand) {
                readoutFrequency = v.frequency;
                readoutGain = v.gain;
                readoutQ = v.q;
                UpdateReadouts();
            }
        }
        PlaceNodes();
        ComputeCurves();
    } else if (id == ID_EQ_HELP) {
        OpenHelp(host, HELP_CONTEXT_EQUALIZER);
    }
}

void EqualizerScreen::ButtonClicked(void* context, uint32_t id) { static_cast<EqualizerScreen*>(context)->OnButton(id); }

void EqualizerScreen::BypassToggled(void* context, uint32_t id, bool checked) {
    if (id == ID_BYPASS) {
        static_cast<EqualizerScreen*>(context)->engine->SetSwitch(SWITCH_EQ_BYPASS, checked, true);
    }
}

bool EqualizerScreen::KeyHook(void* context, KeyEventKind kind, uint32_t modifiers, uint32_t key) {
    return static_cast<EqualizerScreen*>(context)->HandleKey(kind, modifiers, key);
}

// The tab order belongs to the host, so it is rebuilt on each gain of focus. Focus returns to the
// widget saved by RememberFocus, or to the bypass box if none was saved.
void EqualizerScreen::OnGotFocus() {
    host->tabOrder.clear();
    host->tabOrder.push_back(bypassBox);
    host->tabOrder.push_back(resetButton);
    host->tabOrder.push_back(helpButton);
    host->SetFocus(savedFocus != nullptr ? savedFocus : bypassBox);
}

// Ends a drag in progress, so that it does not resume when the mouse moves over the screen later.
void EqualizerScreen::OnLostFocus() {
    if (host->capture == this) {
        EndDrag();
    }
}

// ---- selection display ----

void EqualizerScreen::Fade(Widget* widget, uint32_t level) {
    Widget* target = new Widget(host, 0);
    target->SetRect(widget->x, widget->y, widget->width, widget->height);
    target->SetTransparency(level);
    GetAnimator()->Add(ANIM_TRANSPARENCY, widget, target, nullptr, DECORATION_STEPS, true, nullptr, nullptr);
}

void EqualizerScreen::Glide(uint32_t kind, Widget* widget, Widget* target, int32_t x, int32_t y, int32_t w,
                            int32_t h, uint32_t level) {
    target->SetRect(x, y, w, h);
    target->SetTransparency(level);
    GetAnimator()->Add(kind, widget, target, nullptr, DECORATION_STEPS, false, nullptr, nullptr);
}

// Compares columns only, because the vertical crosshair line runs the height of the screen and
// crosses a control wherever the control lies. For a control at x 100 and 20 wide, centre 120
// counts as under only with includeRightEnd. The transparency tests avoid starting a fade that has
// nothing to change.
void EqualizerScreen::DimOrRestore(Widget* control, int32_t centreX, bool includeRightEnd) {
    const int32_t right = control->x + control->width;
    const bool under = centreX >= control->x && (includeRightEnd ? centreX <= right : centreX < right);
    if (under && control->transparency < DIMMED) {
        Fade(control, DIMMED);
    } else if (!under && control->transparency != 0) {
        Fade(control, 0);
    }
}

void EqualizerScreen::DimResetButton() { Fade(resetButton, DIMMED); }
void EqualizerScreen::RestoreResetButton() { Fade(resetButton, 0); }
void EqualizerScreen::DimHelpButton() { Fade(helpButton, DIMMED); }
void EqualizerScreen::RestoreHelpButton() { Fade(helpButton, 0); }
void EqualizerScreen::DimBypassBox() { Fade(bypassBox, DIMMED); }
void EqualizerScreen::RestoreBypassBox() { Fade(bypassBox, 0); }

// Takes -1 for no band and ignores numbers outside -1 ... 3. The chosen node fades out because the
// highlight takes its place, and the previous one fades back in. Selecting the current band again
// only clears the wheel remainder.
void EqualizerScreen::SelectBand(int32_t band) {
    if (band < -1 || band > 3) {
        return;
    }
    if (band != selectedBand && selectedBand >= 0) {
        Fade(bandNodes[selectedBand], 0);
    }
    const bool changed = band != selectedBand;
    selectedBand = band;
    if (qReadout->transparency < HIDDEN && changed) {
        Fade(qReadout, HIDDEN);
    }
    if (changed) {
        if (band >= 0) {
            readoutFrequency = engine->GetFloat(PARAM_EQ_FREQ_0 + band);
            readoutGain = engine->GetFloat(PARAM_EQ_GAIN_0 + band);
            readoutQ = engine->GetFloat(PARAM_EQ_Q_0 + band);
            UpdateReadouts();
            Fade(bandNodes[band], HIDDEN);
            const int32_t d = DistanceOfQ(engine->GetFloat(PARAM_EQ_Q_0 + band));
            GlideDecorations(CentreX(bandNodes[band]), CentreY(bandNodes[band]), d, true);
        } else {
            Widget* const controls[3] = {resetButton, helpButton, bypassBox};
            for (Widget* control : controls) {
                if (control->transparency > 0) {
                    Fade(control, 0);
                }
            }
            // The targets are the present positions and distance, so the decorations fade out
            // where they stand.
            const int32_t hcx = CentreX(nodeHighlight), hcy = CentreY(nodeHighlight);
            GlideDecorations(hcx, hcy, hcx - CentreX(leftHandle), false);
        }
    }
    wheelRemainder = 0;
}

void EqualizerScreen::GlideDecorations(int32_t cx, int32_t cy, int32_t d, bool show) {
    if (qReadout->transparency < HIDDEN) {
        Fade(qReadout, HIDDEN);
    }
    DimOrRestore(resetButton, cx, true);
    DimOrRestore(helpButton, cx, true);
    DimOrRestore(bypassBox, cx, true);
    // Animations still running for these widgets would go on pulling them to the old targets.
    if (glideRunning) {
        CancelGlide();
    }
    const uint32_t shown = show ? 0 : HIDDEN;
    const int32_t w = nodeHighlight->width, h = nodeHighlight->height;
    Widget* highlightTarget = new Widget(host, 0);
    Glide(ANIM_POSITION | ANIM_TRANSPARENCY, nodeHighlight, highlightTarget, cx - w / 2, cy - h / 2, w, h, shown);

    BoxWidget* targets[4];
    for (BoxWidget*& target : targets) {
        target = new BoxWidget(host, 0);
    }
    // The layout is computed on the target widgets, not the visible ones, so gliding and snapping
    // end in the same positions.
    PlaceCrosshair(targets, highlightTarget->x, highlightTarget->y, highlightTarget->x + w / 2,
                   highlightTarget->y + h / 2);
    for (int32_t i = 0; i < 4; ++i) {
        Glide(ANIM_POSITION | ANIM_SIZE | ANIM_TRANSPARENCY, crosshair[i], targets[i], targets[i]->x, targets[i]->y,
              targets[i]->width, targets[i]->height, show ? CROSSHAIR_TRANSPARENCY : HIDDEN);
    }

    Widget* frequencyTarget = new Widget(host, 0);
    Widget* gainTarget = new Widget(host, 0);
    // The targets need the labels' present sizes first, since PlaceReadouts uses the width to
    // decide on right alignment.
    frequencyTarget->SetRect(frequencyReadout->x, frequencyReadout->y, frequencyReadout->width,
                             frequencyReadout->height);
    gainTarget->SetRect(gainReadout->x, gainReadout->y, gainReadout->width, gainReadout->height);
    PlaceReadouts(frequencyTarget, gainTarget, targets[3]->x, targets[2]->y);
    Glide(ANIM_POSITION | ANIM_TRANSPARENCY, frequencyReadout, frequencyTarget, frequencyTarget->x,
          frequencyTarget->y, frequencyTarget->width, frequencyTarget->height, shown);
    Glide(ANIM_POSITION | ANIM_TRANSPARENCY, gainReadout, gainTarget, gainTarget->x, gainTarget->y,
          gainTarget->width, gainTarget->height, shown);

    handleDistance = d;
    const int32_t lw = leftHandle->width, lh = leftHandle->height;
    const int32_t rw = rightHandle->width, rh = rightHandle->height;
    Glide(ANIM_POSITION | ANIM_TRANSPARENCY, leftHandle, new Widget(host, 0), cx - lw / 2 - d, cy - lh / 2, lw, lh,
          shown);
    Glide(ANIM_POSITION | ANIM_TRANSPARENCY, rightHandle, new Widget(host, 0), cx - rw / 2 + d, cy - rh / 2, rw, rh,
          shown);
    // Stays set after the animation has ended; only CancelGlide clears it. It therefore says that
    // a glide was started, not that one is still moving.
    glideRunning = 1;
}

void EqualizerScreen::SnapDecorations(int32_t c, int32_t y) {
    if (qReadout->transparency < HIDDEN) {
        HideQReadout();
    }
    // In centre coordinates (c + 3) the ranges are the controls' own x ... x + w; the
    // Bypass box's excludes its right end.
    const int32_t cx = c + EQ_GRAPH_LEFT;
    DimOrRestore(resetButton, cx, true);
    DimOrRestore(helpButton, cx, true);
    DimOrRestore(bypassBox, cx, false);
    // An interrupted glide can leave the handles at some distance on the way. They are first put
    // at the intended handleDistance, or the offset measured below would keep the halfway value.
    if (glideRunning) {
        CancelGlide();
        const int32_t hcx = CentreX(nodeHighlight), hcy = CentreY(nodeHighlight);
        CentreWidgetAt(leftHandle, hcx - handleDistance, hcy);
        CentreWidgetAt(rightHandle, hcx + handleDistance, hcy);
        leftHandle->SetTransparency(0);
        rightHandle->SetTransparency(0);
    }
    // The gap is read before the highlight moves and applied on both sides after it. With the
    // highlight at 150 and the left handle at 120, a move to 200 puts the handles at 170 and 230.
    const int32_t offset = CentreX(nodeHighlight) - CentreX(leftHandle);
    CentreWidgetAt(nodeHighlight, cx, y);
    nodeHighlight->SetTransparency(0);
    const int32_t hcx = CentreX(nodeHighlight), hcy = CentreY(nodeHighlight);
    CentreWidgetAt(leftHandle, hcx - offset, hcy);
    CentreWidgetAt(rightHandle, hcx + offset, hcy);
    leftHandle->SetTransparency(0);
    rightHandle->SetTransparency(0);
    PlaceCrosshair(crosshair, nodeHighlight->x, nodeHighlight->y, hcx, hcy);
    for (BoxWidget* piece : crosshair) {
        piece->SetTransparency(CROSSHAIR_TRANSPARENCY);
    }
    PlaceReadouts(frequencyReadout, gainReadout, crosshair[3]->x, crosshair[2]->y);
    frequencyReadout->SetTransparency(0);
    gainReadout->SetTransparency(0);
}

void EqualizerScreen::CancelGlide() {
    Animator* animator = GetAnimator();
    Widget* const gliding[9] = {nodeHighlight, crosshair[0],     crosshair[1], crosshair[2], crosshair[3],
                                frequencyReadout, gainReadout, leftHandle,   rightHandle};
    for (Widget* w : gliding) {
        animator->CancelFor(w);
    }
    glideRunning = 0;
}

// Lays four arms, 2 pixels thick, from the screen's edges to the 18 pixel highlight, leaving its
// square free. (hx, hy) is the highlight's corner and (cx, cy) its centre: with hx 91 and cx 100
// the left arm ends at 91 and the right one starts at 109.
void EqualizerScreen::PlaceCrosshair(BoxWidget* const boxes[4], int32_t hx, int32_t hy, int32_t cx, int32_t cy) {
    constexpr int32_t W = 18, H = 18;
    boxes[0]->SetRect(0, cy - 1, cx - W / 2, 2);
    boxes[1]->SetRect(cx - 1, 0, 2, cy - H / 2);
    boxes[2]->SetRect(hx + W, cy - 1, EQ_SCREEN_WIDTH - W - hx, 2);
    boxes[3]->SetRect(cx - 1, hy + H, 2, EQ_SCREEN_HEIGHT - H - hy);
}

void EqualizerScreen::PlaceReadouts(Widget* frequencyLabel, Widget* gainLabel, int32_t x, int32_t y) {
    // The frequency stands 10 pixels right of the vertical line unless it would pass
    // READOUT_RIGHT. A label 40 wide with x 300 would end at 350, so it is placed at 304 to end at
    // 344.
    const int64_t beside = int64_t(x) + 10;
    const int32_t fx = int64_t(frequencyLabel->width) + beside >= READOUT_RIGHT + 1
                           ? READOUT_RIGHT - frequencyLabel->width
                           : int32_t(beside);
    MoveWidgetTo(frequencyLabel, fx, READOUT_Y);
    MoveWidgetTo(gainLabel, GAIN_READOUT_X, y + 10);
}

void EqualizerScreen::UpdateReadouts() {
    // Tested before the text changes, because a new text can change the width. A right-aligned
    // label is then moved so that its right end stays in place when, say, 999 becomes 1000.
    const bool rightAligned = frequencyReadout->x + frequencyReadout->width == READOUT_RIGHT;
    char text[64];
    std::snprintf(text, sizeof(text), "%d Hz", RoundSaturated(readoutFrequency, INT32_MAX, 0));
    frequencyReadout->SetText(text);
    if (rightAligned) {
        MoveWidgetTo(frequencyReadout, READOUT_RIGHT - frequencyReadout->width, frequencyReadout->y);
    }
    std::snprintf(text, sizeof(text), "%.1f dB", double(readoutGain));
    gainReadout->SetText(text);
    std::snprintf(text, sizeof(text), "Q: %.1f", double(readoutQ));
    qReadout->SetText(text);
}

void EqualizerScreen::ShowQReadout() {
    // Prefers a place up and to the left of the highlight. Near the left edge it goes to the right
    // instead: a highlight at x 40 gives 0, so 62 is used, 4 pixels past its right side. Near the
    // top it goes below in the same way.
    int32_t x = nodeHighlight->x - 40;
    if (x < 3) {
        x = nodeHighlight->x + 22;
    }
    int32_t y = nodeHighlight->y - 15;
    if (y < EQ_GRAPH_TOP) {
        y = nodeHighlight->y + 27;
    }
    MoveWidgetTo(qReadout, x, y);
    Fade(qReadout, 0);
}

void EqualizerScreen::HideQReadout() { Fade(qReadout, HIDDEN); }

// Places both handles symmetrically about the highlight, not the node, and makes them fully
// visible at once.
void EqualizerScreen::MoveHandles(int32_t distance) {
    const int32_t hcx = CentreX(nodeHighlight), hcy = CentreY(nodeHighlight);
    CentreWidgetAt(leftHandle, hcx - distance, hcy);
    CentreWidgetAt(rightHandle, hcx + distance, hcy);
    leftHandle->SetTransparency(0);
    rightHandle->SetTransparency(0);
}
