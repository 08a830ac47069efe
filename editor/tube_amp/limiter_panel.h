// The tube limiter page of the tube amplifier screen: the full-band limiter's threshold,
// margin, release and bypass, beside a display of the limiter's level histogram (one bar
// per 1-dB bin, white above the threshold, green below) that fades out when no audio is
// processed and clears the histogram once it has faded.
#pragma once

#include <cstdint>
#include <list>

#include "editor/screen_kit.h"
#include "engine/dynamics_processor.h"
#include "engine/engine_interface.h"
#include "ui/box_widget.h"
#include "ui/widget.h"

constexpr uint32_t ID_LIMITER_THRESHOLD = 800;
constexpr uint32_t ID_LIMITER_MARGIN = 801;
constexpr uint32_t ID_LIMITER_RELEASE = 802;
constexpr uint32_t ID_LIMITER_RESET = 900;
constexpr uint32_t ID_LIMITER_HELP = 901;

// Display geometry in page pixels: bar i on row 66 + 2i, its right end on column 278.
constexpr int32_t HISTOGRAM_BARS = 64;
constexpr int32_t HISTOGRAM_TOP_ROW = 66;
constexpr int32_t HISTOGRAM_RIGHT_COLUMN = 278;
constexpr int32_t HISTOGRAM_BAR_LENGTH = 38;
constexpr uint32_t HISTOGRAM_FULL_COUNT = 600;  // drawn as a full bar

class LimiterPanel : public Widget {
public:
    LimiterPanel(WidgetHost* host, EngineInterface* engine);
    ~LimiterPanel() override;

    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;

    // Sets the sliders and the Bypass box from the set; writes nothing.
    void Refresh(const ParamSet& params);
    void AppendFocusables(std::list<Widget*>& list);
    // The first bin drawn green: the Threshold slider's value to the nearest dB.
    int32_t ThresholdBin() const;
    // Length in pixels of the bar for a bin count.
    static int32_t BarLength(uint32_t count);

    void OnSliderChanged(uint32_t id, float value);
    void OnButton(uint32_t id);
    void OnBypassToggled(uint32_t id, bool state);
    static void SliderChanged(void* page, uint32_t id, float value);
    static void ButtonClicked(void* page, uint32_t id);
    static void BypassToggled(void* page, uint32_t id, bool state);

    EngineInterface* engine;
    HFONT font;
    LabelWidget* labels[5];
    SliderWidget* sliders[3];  // Threshold, Margin, Release
    CheckBoxWidget* bypass;
    BoxWidget* fill;
    BoxWidget* frame;
    ButtonWidget* buttons[2];  // R, ?
    LevelHistogram* histogram = nullptr;  // the engine's, read in place
    DisplayFade fade;                     // fadeLevel and lastActivity of the idle fade
};
