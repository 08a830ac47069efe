// The bass compression page of the tube amplifier screen: the crossover's low cutoff and
// the bass compressor's gain, threshold, ratio and bypass, in a simple mode (one Boost
// slider that sets gain and threshold together through a fixed map) and an advanced
// mode (four sliders), beside a 100 x 100 graph of the transfer curve filled up to the
// low band's current level.
#pragma once

#include <cstdint>
#include <list>

#include "editor/screen_kit.h"
#include "engine/engine_interface.h"
#include "ui/box_widget.h"
#include "ui/widget.h"

struct BoostPoint {
    float boost;      // dB
    float threshold;  // dB
};
constexpr int32_t BOOST_POINT_COUNT = 6;
extern const BoostPoint BOOST_MAP[BOOST_POINT_COUNT];

struct BoostRangeDesc {
    float minimum, defaultValue, maximum;
};
// From the first to the last boost of the map; the default 11.4 held inside them.
extern const BoostRangeDesc BOOST_RANGE;

// The threshold that goes with a boost: the map's ends outside it, a straight line
// between the two neighbouring points inside it.
float BoostToThreshold(float boost);
// (v - a) / (b - a) * (d - c) + c.
float MapRange(float v, float a, float b, float c, float d);

// Control ids of the page.
constexpr uint32_t ID_BASS_BOOST = 800;
constexpr uint32_t ID_BASS_CUTOFF = 801;
constexpr uint32_t ID_BASS_GAIN = 802;
constexpr uint32_t ID_BASS_THRESHOLD = 803;
constexpr uint32_t ID_BASS_RATIO = 804;
constexpr uint32_t ID_BASS_MODE = 900;
constexpr uint32_t ID_BASS_RESET = 901;
constexpr uint32_t ID_BASS_HELP = 902;

// Graph geometry in page pixels: input -60..+6 dB on x 200..300, output -60..+6 dB on
// y 170..70.
constexpr int32_t BASS_GRAPH_LEFT = 200;
constexpr int32_t BASS_GRAPH_TOP = 70;
constexpr int32_t BASS_GRAPH_RIGHT = 300;
constexpr int32_t BASS_GRAPH_BOTTOM = 170;
constexpr int32_t BASS_CURVE_COLUMNS = 100;  // the last entry stays 0
constexpr int32_t BASS_FILL_COLUMNS = 99;
constexpr int32_t BASS_FILL_BASE_ROW = 168;   // the filled area grows upward from here
constexpr int32_t BASS_FILL_MAX_HEIGHT = 98;  // the graph's inner rows, 71..168
constexpr uint32_t BASS_GUIDE_COLOUR = 0x008000;
constexpr uint32_t BASS_CURVE_COLOUR = 0x00FFFF;
constexpr uint32_t BASS_FILL_LOW_COLOUR = 0x009B00;
constexpr uint32_t BASS_FILL_HIGH_COLOUR = 0x00FFFF;
constexpr uint32_t BASS_FILL_TRANSPARENCY = 100;

struct PixelPoint {
    int32_t x, y;
};

class BassCompressionPanel : public Widget {
public:
    BassCompressionPanel(WidgetHost* host, EngineInterface* engine);
    ~BassCompressionPanel() override;

    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;

    // Sets every slider and the Bypass box from the set and recomputes the curve; writes nothing.
    void Refresh(const ParamSet& params);
    // The dialog fades every display at once: the level is taken and dropped, the fill emptied.
    void OnDisplaysIdle();
    void AppendFocusables(std::list<Widget*>& list);
    // Takes the band peaks and moves the level indicator: up at once, down one pixel a frame.
    void UpdateLevelIndicator();
    void SetAdvanced(bool advanced);
    // The curve's corners and column heights from the Threshold and Ratio sliders.
    void UpdateCurve();
    bool IsAdvanced() const { return sliders[0]->visible == 0; }

    void OnSliderChanged(uint32_t id, float value);
    void OnButton(uint32_t id);
    void OnBypassToggled(uint32_t id, bool state);
    static void SliderChanged(void* page, uint32_t id, float value);
    static void ButtonClicked(void* page, uint32_t id);
    static void BypassToggled(void* page, uint32_t id, bool state);

    EngineInterface* engine;
    HFONT font;
    LabelWidget* labels[5];
    LabelWidget* graphLabels[5];
    SliderWidget* sliders[5];  // Boost, Cutoff, Gain, Threshold, Ratio
    CheckBoxWidget* bypass;
    BoxWidget* frame;
    BoxWidget* fill;
    ButtonWidget* buttons[3];  // Advanced/Simple, R, ?
    // 1 / ratio of the curve as drawn. A ratio that is not a finite positive number (a
    // preset may hold 0, a negative value or NaN) is drawn as 1; the stored value stays.
    float invRatio = 1.0f / 4.5f;
    PixelPoint thresholdPoint = {0, 0};
    PixelPoint zeroDbPoint = {0, 0};
    PixelPoint endPoint = {0, 0};
    int32_t levelIndicator = BASS_GRAPH_LEFT;
    int32_t curveHeights[BASS_CURVE_COLUMNS] = {};
};
