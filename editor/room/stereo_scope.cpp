/*
 * Shows the engine's recent stereo samples as dots and ties four check boxes to the engine's
 * stereo switches. Each Draw steps the fade, paints the axes and the ring's points, then has the
 * base class paint the children. A toggle travels from CheckBoxToggled to OnCheckBoxToggled and
 * into the engine, while Refresh carries switch states the other way, from a parameter set to the
 * boxes. Table rows, box ids and switch numbers are matched by position alone, so they must keep
 * one common order.
 */
#include "editor/room/stereo_scope.h"

#include "engine/editor_messages.h"
#include "platform/atomic_word.h"
#include "platform/window_messages.h"

const uint32_t AXIS_LINE_COLOUR = 0xC8C8C8;
const uint32_t AXIS_DIAMOND_COLOUR = 0x646464;

// The plus and minus labels of a channel sit at opposite corners, matching the diagonals that Draw
// paints: +L top left to -L bottom right, +R top right to -R bottom left.
const LabelDesc SCOPE_LABELS[SCOPE_LABEL_COUNT] = {
    {8, 0, "+L"}, {147, 0, "+R"}, {8, 162, "-R"}, {147, 162, "-L"}, {72, 162, "Mono"},
};

const CheckBoxDesc SCOPE_CHECKBOXES[SCOPE_CHECKBOX_COUNT] = {
    {8, 190, 40, 8, "Mono", 0, 1000},
    {8, 200, 70, 8, "Switch L/R", 0, 1001},
    {103, 190, 60, 8, "Invert L", 0, 1002},
    {103, 200, 60, 8, "Invert R", 0, 1003},
};

namespace {

constexpr uint32_t FIRST_CHECKBOX_ID = 1000;
constexpr uint32_t FIRST_STEREO_SWITCH = SWITCH_MIX_TO_MONO;  // 8..11 follow the boxes' order

BoxWidget* AddBox(Widget* parent, uint32_t style, uint32_t transparency, int32_t x, int32_t y, int32_t w,
                  int32_t h) {
    auto* box = new BoxWidget(parent->host, 0);
    box->colour = SCOPE_DOT_COLOUR;
    box->OnColourChanged();
    box->style = style;
    box->SetTransparency(transparency);
    parent->AddChild(box);
    box->SetRect(x, y, w, h);
    ShowWidget(box);
    return box;
}

}  // namespace

StereoScope::StereoScope(WidgetHost* host, EngineInterface* engine) : Widget(host, 0), engine(engine) {
    frame = AddBox(this, BOX_OUTLINE, 0, 8, 12, 151, 149);
    // One pixel inside the frame on each side: 8 + 1, 12 + 1, 151 - 2, 149 - 2.
    fill = AddBox(this, BOX_FILLED, 220, 9, 13, 149, 147);
    for (uint32_t i = 0; i < SCOPE_LABEL_COUNT; ++i) {
        labels[i] = AddLabel(this, SCOPE_LABELS[i]);
    }
    for (uint32_t i = 0; i < SCOPE_CHECKBOX_COUNT; ++i) {
        checkBoxes[i] = AddCheckBox(this, SCOPE_CHECKBOXES[i], &StereoScope::CheckBoxToggled, this);
    }
}

void StereoScope::Refresh(const ParamSet& params) {
    for (uint32_t i = 0; i < SCOPE_CHECKBOX_COUNT; ++i) {
        checkBoxes[i]->SetChecked(params.switches[FIRST_STEREO_SWITCH + i] != 0);
    }
}

void StereoScope::ResetSwitches() {
    for (uint32_t i = 0; i < SCOPE_CHECKBOX_COUNT; ++i) {
        engine->SetSwitch(FIRST_STEREO_SWITCH + i, false, true);
    }
    // The boxes are set from what the engine reports after the writes, not from an assumed off
    // state.
    ParamSet params;
    engine->GetParams(&params);
    Refresh(params);
}

void StereoScope::AppendFocusables(std::list<Widget*>& list) {
    for (CheckBoxWidget* box : checkBoxes) {
        list.push_back(box);
    }
}

void StereoScope::DrawDiamond(uint32_t* image) {
    const auto at = [image](int32_t column, int32_t row) -> uint32_t& {
        return image[row * int32_t(SCOPE_SIZE) + column];
    };
    // The four edges share their corners, so a corner is written twice with the same colour.
    // Pixels off the outline are left as the caller had them.
    for (int32_t c = 0; c <= 75; ++c) {  // (0, 75) up to (75, 0)
        at(c, 75 - c) = AXIS_DIAMOND_COLOUR;
    }
    for (int32_t r = 0; r <= 75; ++r) {  // (75, 0) down to (150, 75)
        at(75 + r, r) = AXIS_DIAMOND_COLOUR;
    }
    for (int32_t r = 75; r <= 150; ++r) {  // (150, 75) down to (75, 150)
        at(150 - (r - 75), r) = AXIS_DIAMOND_COLOUR;
    }
    for (int32_t r = 150; r >= 75; --r) {  // (75, 150) up to (0, 75)
        at(75 - (150 - r), r) = AXIS_DIAMOND_COLOUR;
    }
}

void StereoScope::CheckBoxToggled(void* scope, uint32_t id, bool state) {
    static_cast<StereoScope*>(scope)->OnCheckBoxToggled(id, state);
}

void StereoScope::OnCheckBoxToggled(uint32_t id, bool state) {
    // The range test comes first because the subtraction is unsigned and would wrap for a lower
    // id. Id 1002 gives offset 2 and so switch 10.
    if (id >= FIRST_CHECKBOX_ID && id < FIRST_CHECKBOX_ID + SCOPE_CHECKBOX_COUNT) {
        engine->SetSwitch(FIRST_STEREO_SWITCH + (id - FIRST_CHECKBOX_ID), state, true);
    }
}

void StereoScope::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                       int32_t clipBottom) {
    const bool processed = engine->TakeProcessedFlag();
    // Step returns true just on the call that reaches the cap, so a long silence posts one message
    // and not one per frame.
    if (fade.Step(EditorTickCount(), processed, effectiveTransparency)) {
        PostWindowMessage(host->window, WM_EDITOR_DISPLAYS_IDLE, 0, 0);
    }

    // The axes keep the widget's own transparency: they do not fade with the dots.
    LineParams axis = SolidLineParams(bits, format, stride, AXIS_LINE_COLOUR, effectiveTransparency, clipRight,
                                      clipBottom);
    // Less the display origin (8, 12), this line runs from (37, 113) to (112, 38), where x + y is
    // 150. The other runs from (113, 113) to (38, 38), where x equals y, so both pass through the
    // centre (75, 75).
    axis.x0 = absoluteX + 45;  // the right channel's axis
    axis.y0 = absoluteY + 125;
    axis.x1 = absoluteX + 120;
    axis.y1 = absoluteY + 50;
    DrawLine(&axis);
    axis.x0 = absoluteX + 121;  // the left channel's axis
    axis.y0 = absoluteY + 125;
    axis.x1 = absoluteX + 46;
    axis.y1 = absoluteY + 50;
    DrawLine(&axis);

    // The audio thread writes the ring while we read it; each entry is read whole, and a
    // pair caught half-updated only misplaces one dot for one frame. The points are not
    // clipped: the engine keeps every ring value within 0..150, so a dot lies inside the
    // 151 x 151 display, which the room screen places well inside the surface.
    int32_t* ring = nullptr;
    int32_t* image = nullptr;
    engine->GetScope(&ring, &image);
    // Read after Step, so the dots already show this frame's fade level.
    const uint32_t t = fade.DrawTransparency(effectiveTransparency);
    const int32_t originX = absoluteX + SCOPE_ORIGIN_X;
    const int32_t originY = absoluteY + SCOPE_ORIGIN_Y;
    for (uint32_t k = 0; k < SCOPE_POINTS_DRAWN; ++k) {
        // Points are stored as x, y pairs: point 3 is entries 6 and 7.
        const int32_t x = AtomicLoad(ring[2 * k]);
        const int32_t y = AtomicLoad(ring[2 * k + 1]);
        WritePixel(bits, format, PixelIndex(format, stride, originX + x, originY + y), SCOPE_DOT_COLOUR, t);
    }

    Widget::Draw(bits, format, stride, clipRight, clipBottom);
}
