/*
 * Builds the saturation page from the tables below and keeps its controls and the engine in step.
 * A change by the user arrives at a static callback, which casts its context back to the page and
 * calls the member handler, and that writes one value to the engine. Values come the other way
 * through Refresh, which sets the controls from a parameter set. The R button uses both
 * directions: it writes the reset values, then shows what the engine reports.
 */
#include "editor/tube_amp/saturation_panel.h"

namespace {

const ControlDesc SATURATION_BUTTONS[2] = {
    {302, 2, 20, 20, "R", SCREEN_GREEN, ID_SATURATION_RESET},
    {327, 2, 20, 20, "?", SCREEN_GREEN, ID_SATURATION_HELP},
};

// The first slider is the drive (parameter 23), the second the cutoff (22).
const SaturationSliderDesc SATURATION_SLIDERS[3] = {
    {37, 88, 120, 11, 0.0f, 15.0f, 7.1f, 0, ID_SATURATION_AMOUNT},
    {37, 121, 120, 11, 1000.0f, 20000.0f, 2932.0f, 1, ID_SATURATION_CUTOFF},
    {37, 154, 120, 11, 0.0f, 100.0f, 100.0f, 0, ID_SATURATION_MIX},
};

const LabelDesc SATURATION_LABELS[3] = {
    {37, 76, "Amount [dB]"},
    {37, 109, "Cutoff [Hz]"},
    {37, 142, "Mix [%]"},
};

// The same 7.1, 2932 and 100 stand in the slider rows above; change both places together.
const ResetValue SATURATION_RESET_VALUES[3] = {
    {PARAM_SATURATION_CUTOFF, 2932.0f},
    {PARAM_SATURATION_AMOUNT, 7.1f},
    {PARAM_SATURATION_WET, 100.0f},
};

// Indices into sliders, in the row order of SATURATION_SLIDERS. Moving a row there without its
// name here would make Refresh set the wrong slider.
enum SliderSlot { AMOUNT = 0, CUTOFF = 1, MIX = 2 };

}  // namespace

SaturationPanel::SaturationPanel(WidgetHost* owner, EngineInterface* engineInterface)
    : Widget(owner, 0), engine(engineInterface), font(CreatePageFont()) {
    for (int i = 0; i < 3; ++i) {
        sliders[i] = AddSlider(this, font, SATURATION_SLIDERS[i], &SaturationPanel::SliderChanged, this);
    }
    bypass = AddBypass(this, &SaturationPanel::BypassToggled, this);
    for (int i = 0; i < 2; ++i) {
        buttons[i] = AddButton(this, SATURATION_BUTTONS[i], &SaturationPanel::ButtonClicked, this);
    }
    for (int i = 0; i < 3; ++i) {
        labels[i] = AddLabel(this, SATURATION_LABELS[i]);
    }
}

// The font comes from CreatePageFont in the constructor and belongs to the page.
SaturationPanel::~SaturationPanel() { EditorDeleteFont(font); }

void SaturationPanel::Refresh(const ParamSet& p) {
    sliders[CUTOFF]->SetValue(p.values[PARAM_SATURATION_CUTOFF]);
    sliders[AMOUNT]->SetValue(p.values[PARAM_SATURATION_AMOUNT]);
    sliders[MIX]->SetValue(p.values[PARAM_SATURATION_WET]);
    bypass->SetChecked(p.switches[SWITCH_SATURATOR_BYPASS] != 0);
}

void SaturationPanel::AppendFocusables(std::list<Widget*>& list) {
    list.push_back(sliders[AMOUNT]);
    list.push_back(sliders[CUTOFF]);
    list.push_back(sliders[MIX]);
    list.push_back(bypass);
    list.push_back(buttons[0]);
    list.push_back(buttons[1]);
}

// The ids 800 to 802 are also the screen's tab ids; the two are told apart by the callback each
// control is registered with, not by number.
void SaturationPanel::OnSliderChanged(uint32_t id, float value) {
    switch (id) {
    case ID_SATURATION_AMOUNT:
        engine->SetFloat(PARAM_SATURATION_AMOUNT, value, true);
        break;
    case ID_SATURATION_CUTOFF:
        engine->SetFloat(PARAM_SATURATION_CUTOFF, value, true);
        break;
    case ID_SATURATION_MIX:
        engine->SetFloat(PARAM_SATURATION_WET, value, true);
        break;
    default:
        break;
    }
}

void SaturationPanel::OnButton(uint32_t id) {
    if (id == ID_SATURATION_RESET) {
        WriteResetValues(engine, SATURATION_RESET_VALUES, 3);
        // Refresh also sets the Bypass box, which has no reset value, so it needs a whole set and
        // not just the three values written.
        ParamSet current;
        engine->GetTargetParams(&current);
        Refresh(current);
    } else if (id == ID_SATURATION_HELP) {
        OpenHelp(host, HELP_CONTEXT_SATURATION);
    }
}

void SaturationPanel::OnBypassToggled(uint32_t id, bool state) {
    if (id == ID_BYPASS) {
        engine->SetSwitch(SWITCH_SATURATOR_BYPASS, state, true);
    }
}

void SaturationPanel::SliderChanged(void* page, uint32_t id, float value) {
    static_cast<SaturationPanel*>(page)->OnSliderChanged(id, value);
}

void SaturationPanel::ButtonClicked(void* page, uint32_t id) { static_cast<SaturationPanel*>(page)->OnButton(id); }

void SaturationPanel::BypassToggled(void* page, uint32_t id, bool state) {
    static_cast<SaturationPanel*>(page)->OnBypassToggled(id, state);
}
