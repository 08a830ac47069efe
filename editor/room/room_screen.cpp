#include "editor/room/room_screen.h"

#include <list>

namespace {

// The wet level's range and default; the mix slider shows them in percent.
constexpr float WET_MAXIMUM = ROOM_MIX_TOTAL;
constexpr float WET_DEFAULT = 0.07f;
constexpr float PERCENT = 100.0f;

constexpr uint32_t FIRST_SLIDER_ID = 900;

// The parameter each slider writes, in table order (the mix also writes the dry level).
constexpr int32_t SLIDER_PARAMS[ROOM_SLIDER_COUNT] = {
    PARAM_REVERB_ROOM_SIZE, PARAM_REVERB_DAMPING, PARAM_REVERB_WET,
    PARAM_REVERB_WIDTH,     PARAM_WIDENING_AMOUNT, PARAM_WIDENING_CUTOFF,
};

// R's writes, in order. The dry level is written as the mix slider would write it for the
// default wet level, so the pair adds up to the mix total.
const ResetValue RESET_VALUES[] = {
    {PARAM_REVERB_ROOM_SIZE, 0.47f}, {PARAM_REVERB_DAMPING, 0.73f},
    {PARAM_REVERB_WET, WET_DEFAULT}, {PARAM_REVERB_DRY, ROOM_MIX_TOTAL - WET_DEFAULT},
    {PARAM_REVERB_WIDTH, 2.19f},     {PARAM_WIDENING_AMOUNT, 0.75f},
    {PARAM_WIDENING_CUTOFF, 200.0f},
};

}  // namespace

const ControlDesc ROOM_BUTTONS[2] = {
    {302, 2, 20, 20, "R", SCREEN_GREEN, ID_ROOM_RESET},
    {327, 2, 20, 20, "?", SCREEN_GREEN, ID_ROOM_HELP},
};

const RoomSliderDesc ROOM_SLIDERS[ROOM_SLIDER_COUNT] = {
    {208, 48, 120, 11, 0.1f, 0.8f, 0.47f, 2, 0, 900},                                      // Room Size
    {208, 81, 120, 11, 0.1f, 1.0f, 0.73f, 2, 0, 901},                                      // Damping
    {208, 114, 120, 11, 0.0f, PERCENT * WET_MAXIMUM, PERCENT * WET_DEFAULT, 1, 0, 902},  // Dry/Wet Mix
    {208, 147, 120, 11, 0.0f, 3.0f, 2.19f, 2, 0, 903},                                     // Room Width
    {208, 200, 120, 11, -1.0f, 1.0f, 0.75f, 2, 0, 904},                                    // Speaker Widening
    {208, 233, 120, 11, 10.0f, 20000.0f, 200.0f, 0, 1, 905},                               // Cutoff
};

const LabelDesc ROOM_LABELS[ROOM_LABEL_COUNT] = {
    {208, 36, "Room Size"},  {208, 69, "Damping"},           {208, 102, "Dry/Wet Mix [%]"},
    {208, 135, "Room Width"}, {208, 188, "Speaker Widening"}, {208, 221, "Cutoff [Hz]"},
};

RoomScreen::RoomScreen(WidgetHost* host, EngineInterface* engine) : Widget(host, 0), engine(engine) {
    font = CreatePageFont();
    for (uint32_t i = 0; i < ROOM_SLIDER_COUNT; ++i) {
        sliders[i] = AddSlider(this, font, ROOM_SLIDERS[i], &RoomScreen::SliderChanged, this);
    }
    for (uint32_t i = 0; i < 2; ++i) {
        buttons[i] = AddButton(this, ROOM_BUTTONS[i], &RoomScreen::ButtonClicked, this);
    }
    rule = AddRule(this);
    title = AddTitleLabel(this, "Room Simulation");
    bypass = AddBypass(this, &RoomScreen::BypassToggled, this);
    for (uint32_t i = 0; i < ROOM_LABEL_COUNT; ++i) {
        labels[i] = AddLabel(this, ROOM_LABELS[i]);
    }
    scope = new StereoScope(host, engine);
    AddChild(scope);
    scope->SetRect(18, 36, 170, 268);
    ShowWidget(scope);
}

RoomScreen::~RoomScreen() {
    // The sliders' value texts keep the font selected in their device contexts, so the
    // children go first and the font after them.
    for (Widget* child : children) {
        delete child;
    }
    children.clear();
    EditorDeleteFont(font);
}

void RoomScreen::SetSliders(const ParamSet& params) {
    for (uint32_t i = 0; i < ROOM_SLIDER_COUNT; ++i) {
        const float value = params.values[SLIDER_PARAMS[i]];
        // The mix shows the wet level alone; the dry level is not read back.
        sliders[i]->SetValue(SLIDER_PARAMS[i] == PARAM_REVERB_WET ? value * PERCENT : value);
    }
}

void RoomScreen::Refresh(const ParamSet& params) {
    SetSliders(params);
    bypass->SetChecked(params.switches[SWITCH_REVERB_BYPASS] != 0);
    scope->Refresh(params);
}

void RoomScreen::OnDisplaysIdle() { scope->fade.SetFaded(scope->effectiveTransparency); }

void RoomScreen::RememberFocus() { savedFocus = host->focused; }

void RoomScreen::OnGotFocus() {
    std::list<Widget*> list;
    scope->AppendFocusables(list);
    for (SliderWidget* slider : sliders) {
        list.push_back(slider);
    }
    list.push_back(bypass);
    list.push_back(buttons[0]);
    list.push_back(buttons[1]);
    host->tabOrder = list;
    host->SetFocus(savedFocus != nullptr ? savedFocus : list.front());
}

void RoomScreen::SliderChanged(void* screen, uint32_t id, float value) {
    static_cast<RoomScreen*>(screen)->OnSliderChanged(id, value);
}

void RoomScreen::ButtonClicked(void* screen, uint32_t id) { static_cast<RoomScreen*>(screen)->OnButton(id); }

void RoomScreen::BypassToggled(void* screen, uint32_t id, bool state) {
    static_cast<RoomScreen*>(screen)->OnBypassToggled(id, state);
}

void RoomScreen::OnSliderChanged(uint32_t id, float value) {
    if (id < FIRST_SLIDER_ID || id >= FIRST_SLIDER_ID + ROOM_SLIDER_COUNT) {
        return;
    }
    if (id == ID_ROOM_MIX) {
        const float wet = value * 0.01f;
        engine->SetFloat(PARAM_REVERB_WET, wet, true);
        engine->SetFloat(PARAM_REVERB_DRY, ROOM_MIX_TOTAL - wet, true);
        return;
    }
    engine->SetFloat(SLIDER_PARAMS[id - FIRST_SLIDER_ID], value, true);
}

void RoomScreen::OnButton(uint32_t id) {
    if (id == ID_ROOM_RESET) {
        WriteResetValues(engine, RESET_VALUES, sizeof(RESET_VALUES) / sizeof(RESET_VALUES[0]));
        ParamSet params;
        engine->GetTargetParams(&params);
        SetSliders(params);
        bypass->SetChecked(params.switches[SWITCH_REVERB_BYPASS] != 0);
        scope->Refresh(params);
        scope->ResetSwitches();
    } else if (id == ID_ROOM_HELP) {
        OpenHelp(host, HELP_CONTEXT_ROOM);
    }
}

void RoomScreen::OnBypassToggled(uint32_t id, bool state) {
    if (id == ID_BYPASS) {
        engine->SetSwitch(SWITCH_REVERB_BYPASS, state, true);
        engine->SetSwitch(SWITCH_IMAGING_BYPASS, state, true);
    }
}
