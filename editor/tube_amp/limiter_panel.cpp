/*
 * Builds the limiter's controls, sends their changes to the engine and draws the engine's
 * histogram as horizontal bars. The two halves meet in ThresholdBin, which reads the Threshold
 * slider to decide the colour of each bar. Draw reads the counts through a pointer fetched once in
 * the constructor, and DisplayFade, fed with the engine's processed flag, decides how visible the
 * bars are. When a fade completes, Draw clears the histogram and posts a notice to the host's
 * window.
 */
#include "editor/tube_amp/limiter_panel.h"

#include <algorithm>
#include <cmath>

#include "editor/tube_amp/pixel_math.h"
#include "engine/editor_messages.h"
#include "platform/atomic_word.h"
#include "platform/window_messages.h"

namespace {

const ControlDesc LIMITER_BUTTONS[2] = {
    {302, 2, 20, 20, "R", SCREEN_GREEN, ID_LIMITER_RESET},
    {327, 2, 20, 20, "?", SCREEN_GREEN, ID_LIMITER_HELP},
};

// The Threshold slider covers -30..0 dB, a part of what the parameter may hold.
const SliderDesc LIMITER_SLIDERS[3] = {
    {37, 88, 120, 11, -30.0f, 0.0f, -1.8f, ID_LIMITER_THRESHOLD},
    {37, 121, 120, 11, -5.0f, 0.0f, -2.8f, ID_LIMITER_MARGIN},
    {37, 154, 120, 11, 10.0f, 500.0f, 500.0f, ID_LIMITER_RELEASE},
};

// The first three caption the sliders, in slider order; the last two mark the top and bottom of
// the histogram's scale.
const LabelDesc LIMITER_LABELS[5] = {
    {37, 76, "Threshold [dB]"}, {37, 109, "Margin [dB]"}, {37, 142, "Release [ms]"}, {233, 60, "0"}, {221, 189, "-60"},
};

const ResetValue LIMITER_RESET_VALUES[3] = {
    {PARAM_LIMITER_THRESHOLD, -1.8f},
    {PARAM_LIMITER_MARGIN, -2.8f},
    {PARAM_LIMITER_RELEASE, 500.0f},
};

// The order must match the rows of LIMITER_SLIDERS, since the constructor fills the slider array
// by row number.
enum SliderSlot { THRESHOLD = 0, MARGIN = 1, RELEASE = 2 };

}  // namespace

LimiterPanel::LimiterPanel(WidgetHost* owner, EngineInterface* engineInterface)
    : Widget(owner, 0), engine(engineInterface), font(CreatePageFont()) {
    frame = new BoxWidget(host, 0);
    frame->style = BOX_OUTLINE;
    frame->colour = SCREEN_GREEN;
    frame->OnColourChanged();
    AddChild(frame);
    frame->SetRect(240, 65, 40, 130);
    ShowWidget(frame);

    // The pointer is kept and read again at each draw, so the counts must stay valid as long as
    // the page is drawn. Draw shows no bars when it is null.
    engine->GetLimiterHistogram(&histogram);

    fill = new BoxWidget(host, 0);
    fill->style = BOX_FILLED;
    fill->colour = SCREEN_GREEN;
    fill->OnColourChanged();
    fill->SetTransparency(210);
    AddChild(fill);
    fill->SetRect(241, 66, 38, 128);
    ShowWidget(fill);

    for (int i = 0; i < 3; ++i) {
        sliders[i] = AddSlider(this, font, LIMITER_SLIDERS[i], &LimiterPanel::SliderChanged, this);
    }
    bypass = AddBypass(this, &LimiterPanel::BypassToggled, this);
    for (int i = 0; i < 2; ++i) {
        buttons[i] = AddButton(this, LIMITER_BUTTONS[i], &LimiterPanel::ButtonClicked, this);
    }
    for (int i = 0; i < 5; ++i) {
        labels[i] = AddLabel(this, LIMITER_LABELS[i]);
    }
}

LimiterPanel::~LimiterPanel() { EditorDeleteFont(font); }

// The stored threshold is passed on without being held to the slider's range; ThresholdBin limits
// its own result instead.
void LimiterPanel::Refresh(const ParamSet& p) {
    sliders[THRESHOLD]->SetValue(p.values[PARAM_LIMITER_THRESHOLD]);
    sliders[MARGIN]->SetValue(p.values[PARAM_LIMITER_MARGIN]);
    sliders[RELEASE]->SetValue(p.values[PARAM_LIMITER_RELEASE]);
    bypass->SetChecked(p.switches[SWITCH_LIMITER_BYPASS] != 0);
}

void LimiterPanel::AppendFocusables(std::list<Widget*>& list) {
    list.push_back(sliders[THRESHOLD]);
    list.push_back(sliders[MARGIN]);
    list.push_back(sliders[RELEASE]);
    list.push_back(bypass);
    list.push_back(buttons[0]);
    list.push_back(buttons[1]);
}

// Each bar stands for 1 dB, counted down from 0. At -1.8 dB, 0.5 + 1.8 = 2.3 gives bin 2, so Draw
// paints bars 0 and 1 white and the others green; at 0 dB the bin is 0 and no bar is white.
int32_t LimiterPanel::ThresholdBin() const {
    // Truncated toward zero; a stored threshold far outside the slider's range (or NaN)
    // still gives a bin number, and every bar is then one colour.
    return SaturatedTrunc(0.5 - double(sliders[THRESHOLD]->value), -HISTOGRAM_BARS, 2 * HISTOGRAM_BARS);
}

int32_t LimiterPanel::BarLength(uint32_t count) {
    // The cap is applied while the value is still a float, so a huge count cannot overflow the
    // integer. Half the full count gives half the bar length, and a scaled value below 0.5 becomes
    // 0, which Draw skips.
    const float scaled = std::min(float(count) / float(HISTOGRAM_FULL_COUNT) * HISTOGRAM_BAR_LENGTH,
                                  float(HISTOGRAM_BAR_LENGTH));
    return int32_t(scaled + 0.5f);
}

void LimiterPanel::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                        int32_t clipBottom) {
    Widget::Draw(bits, format, stride, clipRight, clipBottom);

    const uint32_t now = EditorTickCount();
    // The flag is taken and the fade stepped before any return below. If invisible bars skipped
    // this step, returning audio could never bring them back.
    const bool processed = engine->TakeProcessedFlag();
    // Step answers true only on the frame that completes the fade, so the reset and the notice
    // happen once per fade and not on each idle frame.
    if (fade.Step(now, processed, effectiveTransparency)) {
        // Fully faded: the display starts again from an empty histogram when audio returns.
        engine->ResetLimiterHistogram();
        PostWindowMessage(host->window, WM_EDITOR_DISPLAYS_IDLE, 0, 0);
    }
    const uint32_t t = fade.DrawTransparency(effectiveTransparency);
    if (histogram == nullptr || t >= 255 || absoluteX >= clipRight || absoluteY >= clipBottom) {
        return;
    }

    // Taken once before the loop, so one draw splits all its bars at the same bin.
    const int32_t thresholdBin = ThresholdBin();
    for (int32_t i = 0; i < HISTOGRAM_BARS; ++i) {
        // The audio thread updates the counts while they are read: one whole word each.
        const int32_t length = BarLength(AtomicLoad(histogram->counts[i]));
        if (length == 0) {
            continue;
        }
        const uint32_t colour = i < thresholdBin ? SCREEN_WHITE : SCREEN_GREEN;
        LineParams line = SolidLineParams(bits, format, stride, colour, t, clipRight, clipBottom);
        // The walk leaves out its start point, so the bar covers columns 279 - length .. 278.
        line.x0 = absoluteX + HISTOGRAM_RIGHT_COLUMN - length;
        line.x1 = absoluteX + HISTOGRAM_RIGHT_COLUMN;
        // Bars lie on every second row, which leaves an empty row between neighbours.
        line.y0 = line.y1 = absoluteY + HISTOGRAM_TOP_ROW + 2 * i;
        DrawLine(&line);
    }
}

// Nothing needs recomputing after a change, because Draw takes the threshold from the slider in
// each frame.
void LimiterPanel::OnSliderChanged(uint32_t id, float value) {
    switch (id) {
    case ID_LIMITER_THRESHOLD:
        engine->SetFloat(PARAM_LIMITER_THRESHOLD, value, true);
        break;
    case ID_LIMITER_MARGIN:
        engine->SetFloat(PARAM_LIMITER_MARGIN, value, true);
        break;
    case ID_LIMITER_RELEASE:
        engine->SetFloat(PARAM_LIMITER_RELEASE, value, true);
        break;
    default:
        break;
    }
}

void LimiterPanel::OnButton(uint32_t id) {
    if (id == ID_LIMITER_RESET) {
        // After the writes the controls are refilled from the engine's target parameters. That
        // includes the Bypass box, although the reset does not write its switch.
        WriteResetValues(engine, LIMITER_RESET_VALUES, 3);
        ParamSet current;
        engine->GetTargetParams(&current);
        Refresh(current);
    } else if (id == ID_LIMITER_HELP) {
        OpenHelp(host, HELP_CONTEXT_LIMITER);
    }
}

void LimiterPanel::OnBypassToggled(uint32_t id, bool state) {
    if (id == ID_BYPASS) {
        engine->SetSwitch(SWITCH_LIMITER_BYPASS, state, true);
    }
}

// The page pointer is the one given to the builders in the constructor; the cast depends on that.
void LimiterPanel::SliderChanged(void* page, uint32_t id, float value) {
    static_cast<LimiterPanel*>(page)->OnSliderChanged(id, value);
}

void LimiterPanel::ButtonClicked(void* page, uint32_t id) { static_cast<LimiterPanel*>(page)->OnButton(id); }

void LimiterPanel::BypassToggled(void* page, uint32_t id, bool state) {
    static_cast<LimiterPanel*>(page)->OnBypassToggled(id, state);
}
