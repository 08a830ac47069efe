// The equaliser screen: the four bands as nodes on a graph of gain over a logarithmic
// frequency axis, each node dragged for frequency and gain and the selected one widened
// by its two handles for Q. Behind the nodes run the spectrum of the input and the
// response curves of the whole equaliser and of the selected band; around the selected
// node sit a highlight, a crosshair and the numeric readouts.
#pragma once

#include <cstdint>

#include "engine/engine_interface.h"
#include "ui/box_widget.h"
#include "ui/button_widget.h"
#include "ui/check_box_widget.h"
#include "ui/image_widget.h"
#include "ui/label_widget.h"
#include "ui/line_widget.h"
#include "ui/widget.h"
#include "ui/widget_host.h"
#include "editor/screen_kit.h"

// The graph: column c (0 ... 343) at x = c + 3, row r (0 ... 206) at y = 241 - r.
constexpr int32_t GRAPH_COLUMNS = 343;
constexpr int32_t EQ_GRAPH_ROWS = 206;
constexpr int32_t EQ_GRAPH_LEFT = 3;     // x of column 0
constexpr int32_t EQ_GRAPH_TOP = 35;     // y of +15 dB
constexpr int32_t EQ_GRAPH_BOTTOM = 241; // y of -30 dB
constexpr int32_t EQ_SCREEN_WIDTH = 349;
constexpr int32_t EQ_SCREEN_HEIGHT = 271;

constexpr uint32_t ID_EQ_RESET = 700;
constexpr uint32_t ID_EQ_HELP = 701;

constexpr uint32_t ANALYSER_COLOUR = 0x008000;
constexpr uint32_t TOTAL_CURVE_COLOUR = 0xFF0000;
constexpr uint32_t SELECTED_CURVE_COLOUR = 0x960000;
constexpr uint32_t SELECTED_CURVE_TRANSPARENCY = 140;

constexpr int32_t EQ_AXIS_LABEL_COUNT = 16;
extern const LabelDesc EQ_AXIS_LABELS[EQ_AXIS_LABEL_COUNT];

struct EqBandValues {
    float frequency;  // Hz
    float gain;       // dB
    float q;
};
// What R writes, band by band; the defaults of the parameter model.
extern const EqBandValues EQ_BAND_DEFAULTS[4];

// One graph column's e^(-jw) and e^(-2jw) at the column's frequency.
struct ColumnPhasor {
    float cosW, cos2W, negSinW, negSin2W;
};

class EqualizerScreen : public Widget {
public:
    EqualizerScreen(WidgetHost* host, EngineInterface* engine);
    ~EqualizerScreen() override;

    // Shows the bands of a parameter set; writes nothing to the engine.
    void Refresh(const ParamSet& params);
    // The stream's rate for the graph's frequency tables; 0 is ignored.
    void SetSampleRate(uint32_t rate);
    // Every live display fades out together: the analyser is put at its fade cap.
    void OnDisplaysIdle();
    // Keeps the host's focused widget to focus again when the screen gets the focus.
    void RememberFocus();

    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;
    bool OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y) override;
    bool OnMouseWheel(HWND window, uint32_t modifiers, int32_t delta, int32_t x, int32_t y) override;
    void OnGotFocus() override;
    void OnLostFocus() override;

    // The graph's maps. Every float-to-pixel conversion saturates; a NaN frequency maps
    // to the left edge, a NaN gain to the bottom.
    int32_t ColumnOfFrequency(float hz) const;
    double FrequencyOfColumn(int32_t column) const;
    static int32_t RowOfGain(float db);
    static float GainOfY(int32_t y);
    // Handle distance in pixels for a Q and back: linear in the band's width in octaves
    // between Q 12 (20 pixels) and Q 0.2 (60 pixels).
    static int32_t DistanceOfQ(float q);
    static float QOfDistance(int32_t distance);

    // The response curves: the band's level in dB added to acc below the Nyquist column.
    void AccumulateBandResponse(float acc[GRAPH_COLUMNS], const float coefficients[6]);
    void ComputeCurves();
    // The spectrum line with its idle fade; step 1 of Draw.
    void DrawAnalyser(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipWidth,
                      int32_t clipHeight);

    void PlaceNodes();
    void ApplyHandleDistance(int32_t distance);
    bool HandleKey(KeyEventKind kind, uint32_t modifiers, uint32_t key);
    void OnButton(uint32_t id);

    // The selection and its decorations.
    void SelectBand(int32_t band);
    void GlideDecorations(int32_t centreX, int32_t centreY, int32_t distance, bool show);
    void SnapDecorations(int32_t column, int32_t y);
    void CancelGlide();
    static void PlaceCrosshair(BoxWidget* const boxes[4], int32_t left, int32_t top, int32_t centreX,
                               int32_t centreY);
    // The readout rule: the frequency readout under the graph right of x (or ending at
    // 344), the gain readout at the right below y.
    static void PlaceReadouts(Widget* frequencyLabel, Widget* gainLabel, int32_t x, int32_t y);
    void UpdateReadouts();
    void ShowQReadout();
    void HideQReadout();
    void DimResetButton();
    void RestoreResetButton();
    void DimHelpButton();
    void RestoreHelpButton();
    void DimBypassBox();
    void RestoreBypassBox();
    void MoveHandles(int32_t distance);

    // Callbacks of R and ?, of Bypass, and the key hook of all three.
    static void ButtonClicked(void* context, uint32_t id);
    static void BypassToggled(void* context, uint32_t id, bool checked);
    static bool KeyHook(void* context, KeyEventKind kind, uint32_t modifiers, uint32_t key);

    EngineInterface* engine;
    Widget* savedFocus = nullptr;
    uint32_t sampleRate = 44100;
    float spectrum[SPECTRUM_BINS] = {};
    ColumnPhasor columnPhasors[GRAPH_COLUMNS] = {};
    int32_t totalCurveY[GRAPH_COLUMNS] = {};
    int32_t selectedCurveY[GRAPH_COLUMNS] = {};
    int32_t dragBand = -1;
    uint8_t draggingHandle = 0;
    uint8_t draggingLeftHandle = 0;
    int32_t grabOffsetX = 0, grabOffsetY = 0;
    int32_t handleDistance = 0;
    int32_t selectedBand = -1;
    int32_t wheelRemainder = 0;
    float pixelsPerOctave;
    float axisOffset;
    uint8_t glideRunning = 0;
    int32_t binColumn[SPECTRUM_BINS] = {};
    int32_t columnBinCount[GRAPH_COLUMNS] = {};
    int32_t nyquistColumn = GRAPH_COLUMNS;
    float bandCoefficients[4][6] = {};
    float readoutFrequency = 0.0f, readoutGain = 0.0f, readoutQ = 0.0f;
    // The analyser's idle fade: fadeLevel and lastActivity.
    DisplayFade fade;

    // Skin bitmaps, owned: node (colour, alpha), highlight, left handle, right handle.
    HBITMAP nodeBitmap = nullptr, nodeAlpha = nullptr;
    HBITMAP highlightBitmap = nullptr, highlightAlpha = nullptr;
    HBITMAP leftHandleBitmap = nullptr, leftHandleAlpha = nullptr;
    HBITMAP rightHandleBitmap = nullptr, rightHandleAlpha = nullptr;

    // Children; the widget tree owns them.
    LabelWidget** axisLabels;  // owned array of EQ_AXIS_LABEL_COUNT pointers
    LineWidget* zeroDbLine = nullptr;
    LineWidget* titleUnderline = nullptr;
    BoxWidget* nyquistShade = nullptr;
    LabelWidget* titleLabel = nullptr;
    ButtonWidget* resetButton = nullptr;
    ButtonWidget* helpButton = nullptr;
    LabelWidget* frequencyReadout = nullptr;
    LabelWidget* gainReadout = nullptr;
    LabelWidget* qReadout = nullptr;
    CheckBoxWidget* bypassBox = nullptr;
    ImageWidget* bandNodes[4] = {};
    ImageWidget* nodeHighlight = nullptr;
    BoxWidget* crosshair[4] = {};
    ImageWidget* leftHandle = nullptr;
    ImageWidget* rightHandle = nullptr;

private:
    void Fade(Widget* widget, uint32_t level);
    void Glide(uint32_t kind, Widget* widget, Widget* target, int32_t x, int32_t y, int32_t w, int32_t h,
               uint32_t level);
    void DimOrRestore(Widget* control, int32_t centreX, bool includeRightEnd);
    void EndDrag();
    void DrawCurve(const int32_t rows[GRAPH_COLUMNS], uint32_t colour, uint32_t level, pixel** bits,
                   const PixelFormat* format, int32_t stride, int32_t clipWidth, int32_t clipHeight);
};
