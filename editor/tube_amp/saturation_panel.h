// The tube saturation page of the tube amplifier screen: the saturator's drive, the
// crossover's high cutoff, the wet mix and the saturator's bypass. It has no display of
// its own; the screen watches for audio activity while it is shown.
#pragma once

#include <cstdint>
#include <list>

#include "editor/screen_kit.h"
#include "engine/engine_interface.h"
#include "ui/widget.h"

constexpr uint32_t ID_SATURATION_AMOUNT = 800;
constexpr uint32_t ID_SATURATION_CUTOFF = 801;
constexpr uint32_t ID_SATURATION_MIX = 802;
constexpr uint32_t ID_SATURATION_RESET = 900;
constexpr uint32_t ID_SATURATION_HELP = 901;

class SaturationPanel : public Widget {
public:
    SaturationPanel(WidgetHost* host, EngineInterface* engine);
    ~SaturationPanel() override;

    // Sets the sliders and the Bypass box from the set; writes nothing.
    void Refresh(const ParamSet& params);
    void AppendFocusables(std::list<Widget*>& list);

    void OnSliderChanged(uint32_t id, float value);
    void OnButton(uint32_t id);
    void OnBypassToggled(uint32_t id, bool state);
    static void SliderChanged(void* page, uint32_t id, float value);
    static void ButtonClicked(void* page, uint32_t id);
    static void BypassToggled(void* page, uint32_t id, bool state);

    EngineInterface* engine;
    HFONT font;
    LabelWidget* labels[3];
    SliderWidget* sliders[3];  // Amount, Cutoff, Mix
    CheckBoxWidget* bypass;
    ButtonWidget* buttons[2];  // R, ?
};
