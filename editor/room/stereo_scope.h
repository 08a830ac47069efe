// The vectorscope of the room screen: the last 500 stereo sample pairs as green dots in
// a square (left channel along one diagonal, right along the other, so mono is a
// vertical line), two grey axes, and under it the imaging stage's four stereo switches
// as check boxes. The dots fade out when no audio is processed.
#pragma once

#include <cstdint>
#include <list>

#include "editor/screen_kit.h"
#include "engine/engine_interface.h"
#include "ui/box_widget.h"
#include "ui/check_box_widget.h"
#include "ui/label_widget.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

constexpr uint32_t SCOPE_LABEL_COUNT = 5;
constexpr uint32_t SCOPE_CHECKBOX_COUNT = 4;
constexpr uint32_t SCOPE_POINTS_DRAWN = 500;
constexpr uint32_t SCOPE_DOT_COLOUR = 0x00FF00;
// The display's origin inside the widget: scope point (x, y) is drawn at
// (SCOPE_ORIGIN_X + x, SCOPE_ORIGIN_Y + y).
constexpr int32_t SCOPE_ORIGIN_X = 8;
constexpr int32_t SCOPE_ORIGIN_Y = 12;

extern const uint32_t AXIS_LINE_COLOUR;
extern const uint32_t AXIS_DIAMOND_COLOUR;
extern const LabelDesc SCOPE_LABELS[SCOPE_LABEL_COUNT];
extern const CheckBoxDesc SCOPE_CHECKBOXES[SCOPE_CHECKBOX_COUNT];

class StereoScope : public Widget {
public:
    StereoScope(WidgetHost* host, EngineInterface* engine);

    // The four boxes from switches 8 to 11; no callback, nothing written.
    void Refresh(const ParamSet& params);
    // Turns the four stereo switches off in the engine and the boxes with them.
    void ResetSwitches();
    // The four check boxes in table order.
    void AppendFocusables(std::list<Widget*>& list);
    // Draws the diamond with corners (0, 75), (75, 0), (150, 75), (75, 150) into a
    // 151 x 151 colour image of row stride 151.
    static void DrawDiamond(uint32_t* image);

    static void CheckBoxToggled(void* scope, uint32_t id, bool state);
    void OnCheckBoxToggled(uint32_t id, bool state);

    // Polls the engine, steps the idle fade, draws the axes and the ring's points, then
    // the children over them. The widget never takes the focus, so it has no key handling.
    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;

    EngineInterface* engine;
    BoxWidget* frame;
    BoxWidget* fill;
    LabelWidget* labels[SCOPE_LABEL_COUNT];
    CheckBoxWidget* checkBoxes[SCOPE_CHECKBOX_COUNT];
    DisplayFade fade;  // lastActivity and fadeLevel
};
