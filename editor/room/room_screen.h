// The room screen: the reverb (room size, damping, dry/wet mix, width) and the stereo
// widener (amount, cutoff) as six sliders, one Bypass for both stages, R and ?, and
// the vectorscope with the imaging stage's four stereo switches.
#pragma once

#include <cstdint>

#include "editor/room/stereo_scope.h"
#include "editor/screen_kit.h"
#include "engine/engine_interface.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

constexpr uint32_t ROOM_SLIDER_COUNT = 6;
constexpr uint32_t ROOM_LABEL_COUNT = 6;
constexpr uint32_t ID_ROOM_RESET = 906;
constexpr uint32_t ID_ROOM_HELP = 907;
constexpr uint32_t ID_ROOM_MIX = 902;
// The mix slider shows wet in percent; dry is written as ROOM_MIX_TOTAL - wet.
constexpr float ROOM_MIX_TOTAL = 0.7f;

extern const ControlDesc ROOM_BUTTONS[2];
extern const RoomSliderDesc ROOM_SLIDERS[ROOM_SLIDER_COUNT];
extern const LabelDesc ROOM_LABELS[ROOM_LABEL_COUNT];

class RoomScreen : public Widget {
public:
    RoomScreen(WidgetHost* host, EngineInterface* engine);
    ~RoomScreen() override;

    // Sliders, Bypass and the scope's boxes from the set; nothing is written back.
    void Refresh(const ParamSet& params);
    // The six sliders only.
    void SetSliders(const ParamSet& params);
    // Puts the vectorscope's fade at its cap (every live display fades together).
    void OnDisplaysIdle();
    void RememberFocus();

    // The Tab list: the scope's boxes, the sliders, Bypass, R, ?; then the remembered
    // widget, or the first box, gets the focus.
    void OnGotFocus() override;

    static void SliderChanged(void* screen, uint32_t id, float value);
    static void ButtonClicked(void* screen, uint32_t id);
    static void BypassToggled(void* screen, uint32_t id, bool state);
    void OnSliderChanged(uint32_t id, float value);
    void OnButton(uint32_t id);
    void OnBypassToggled(uint32_t id, bool state);

    EngineInterface* engine;
    Widget* savedFocus = nullptr;
    LabelWidget* labels[ROOM_LABEL_COUNT] = {};
    LabelWidget* title = nullptr;
    SliderWidget* sliders[ROOM_SLIDER_COUNT] = {};
    CheckBoxWidget* bypass = nullptr;
    ButtonWidget* buttons[2] = {};  // R, ?
    LineWidget* rule = nullptr;
    StereoScope* scope = nullptr;
    HFONT font = nullptr;  // the sliders' value texts
};
