/*
 * Builds the editor screens' common widgets from table rows or plain arguments, and holds the
 * reset, help and fade helpers the screens share. The Add functions follow one pattern: create the
 * widget on the parent's host, style and place it, show it, and add it to the parent. Where there
 * is a callback it is attached last, so setting the initial state cannot reach the screen's
 * handler. The returned pointer is for later access; the widget also stands in the parent's child
 * list, through which RoomScreen, for one, deletes it.
 */
#include "editor/screen_kit.h"

#include <cstring>

void ShowWidget(Widget* widget) {
    // The flag is set before the hook, so OnShow sees a visible widget. HideWidget mirrors this:
    // OnHide still runs while the widget counts as visible.
    widget->visible = 1;
    widget->OnShow();
}

void HideWidget(Widget* widget) {
    widget->OnHide();
    widget->visible = 0;
}

// Each call makes a new font that the caller must delete, after the sliders that use it are gone.
HFONT CreatePageFont() { return EditorCreateFont(-9, 0, "Arial"); }

ButtonWidget* AddButton(Widget* parent, const ControlDesc& row, ClickCallback onClick, void* context) {
    auto* button = new ButtonWidget(parent->host, row.id);
    button->SetFont(parent->host->defaultFont, SCREEN_WHITE, 1);
    button->SetRect(row.x, row.y, row.w, row.h);
    button->colour = row.colour;
    button->OnColourChanged();
    button->SetCaption(row.caption);
    ShowWidget(button);
    parent->AddChild(button);
    button->clickCallback = onClick;
    button->clickContext = context;
    return button;
}

LabelWidget* AddLabel(Widget* parent, const LabelDesc& row, uint32_t colour) {
    auto* label = new LabelWidget(parent->host, 0, 0);
    label->SetFont(parent->host->defaultFont);
    label->SetText(row.text);
    // The row gives only a position. The size is the label's own, so font and text have to be set
    // before this.
    label->SetRect(row.x, row.y, label->width, label->height);
    label->colour = colour;
    label->OnColourChanged();
    label->SetCharSpacing(2);
    ShowWidget(label);
    parent->AddChild(label);
    return label;
}

SliderWidget* AddSlider(Widget* parent, HFONT pageFont, int32_t x, int32_t y, int32_t w, int32_t h, float minimum,
                        float maximum, float defaultValue, int32_t decimals, bool logarithmic, uint32_t id,
                        SliderChangeCallback onChange, void* context) {
    auto* slider = new SliderWidget(parent->host, id);
    slider->SetTextStyle(pageFont, SCREEN_WHITE, 0);
    slider->SetRect(x, y, w, h);
    slider->colour = SLIDER_COLOUR;
    slider->OnColourChanged();
    slider->flags = SLIDER_TAB | SLIDER_VALUE_TEXT;
    // One decimal is the case without a flag of its own: any value other than 0 or 2 leaves just
    // the two base flags.
    if (decimals == 0) {
        slider->flags |= SLIDER_WHOLE;
    } else if (decimals == 2) {
        slider->flags |= SLIDER_TWO_DECIMALS;
    }
    // The range goes in before the value, so a default such as 200 meets its own scale of 10 to
    // 20000 and not the one the slider was created with.
    slider->SetRange(minimum, maximum, logarithmic);
    slider->SetValue(defaultValue);
    ShowWidget(slider);
    parent->AddChild(slider);
    slider->changeCallback = onChange;
    slider->changeContext = context;
    return slider;
}

SliderWidget* AddSlider(Widget* parent, HFONT pageFont, const SliderDesc& row, SliderChangeCallback onChange,
                        void* context) {
    // These rows carry no format or scale, so the slider gets one decimal and a linear range.
    return AddSlider(parent, pageFont, row.x, row.y, row.w, row.h, row.minimum, row.maximum, row.defaultValue, 1,
                     false, row.id, onChange, context);
}

SliderWidget* AddSlider(Widget* parent, HFONT pageFont, const SaturationSliderDesc& row,
                        SliderChangeCallback onChange, void* context) {
    return AddSlider(parent, pageFont, row.x, row.y, row.w, row.h, row.minimum, row.maximum, row.defaultValue,
                     row.wholeNumbers ? 0 : 1, false, row.id, onChange, context);
}

SliderWidget* AddSlider(Widget* parent, HFONT pageFont, const RoomSliderDesc& row, SliderChangeCallback onChange,
                        void* context) {
    return AddSlider(parent, pageFont, row.x, row.y, row.w, row.h, row.minimum, row.maximum, row.defaultValue,
                     row.decimals, row.logarithmic != 0, row.id, onChange, context);
}

CheckBoxWidget* AddCheckBox(Widget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char* caption,
                            bool checked, uint32_t id, CheckChangeCallback onChange, void* context) {
    auto* box = new CheckBoxWidget(parent->host, id);
    box->SetFont(parent->host->defaultFont, SCREEN_GREEN, 1);
    box->SetRect(x, y, w, h);
    box->colour = SCREEN_GREEN;
    box->OnColourChanged();
    box->SetChecked(checked);
    box->SetCaption(caption);
    ShowWidget(box);
    parent->AddChild(box);
    box->changeCallback = onChange;
    box->changeContext = context;
    return box;
}

CheckBoxWidget* AddCheckBox(Widget* parent, const CheckBoxDesc& row, CheckChangeCallback onChange, void* context) {
    return AddCheckBox(parent, row.x, row.y, row.w, row.h, row.caption, row.initial != 0, row.id, onChange, context);
}

// Screens share this id and position, so a handler can test for ID_BYPASS. The box starts
// unchecked whatever the engine holds; the screen has to set the real state afterwards, as
// RoomScreen::Refresh does.
CheckBoxWidget* AddBypass(Widget* parent, CheckChangeCallback onChange, void* context) {
    return AddCheckBox(parent, 245, 4, 51, 8, "Bypass", false, ID_BYPASS, onChange, context);
}

// Both buttons report to the same callback, so the two ids must differ for the handler to tell
// them apart.
ResetAndHelp AddResetAndHelp(Widget* parent, uint32_t resetId, uint32_t helpId, ClickCallback onClick,
                             void* context) {
    const ControlDesc reset = {302, 2, 20, 20, "R", SCREEN_GREEN, resetId};
    const ControlDesc help = {327, 2, 20, 20, "?", SCREEN_GREEN, helpId};
    ResetAndHelp made;
    made.reset = AddButton(parent, reset, onClick, context);
    made.help = AddButton(parent, help, onClick, context);
    return made;
}

LineWidget* AddRule(Widget* parent) {
    auto* rule = new LineWidget(parent->host, 0);
    // Zero height makes a level line from x = 10 to 296, which ends 6 pixels before the R button
    // at 302.
    rule->SetRect(10, 19, 286, 0);
    rule->colour = SCREEN_GREEN;
    rule->OnColourChanged();
    ShowWidget(rule);
    parent->AddChild(rule);
    return rule;
}

LabelWidget* AddTitleLabel(Widget* parent, const char* text) {
    // The zero fill matters: strncpy adds no terminator when it runs out of room. Copying at most
    // size - 1 characters leaves the last byte zero, so a longer title is cut short but still ends
    // properly.
    LabelDesc row = {10, 2, {0}};
    std::strncpy(row.text, text, sizeof(row.text) - 1);
    return AddLabel(parent, row, SCREEN_GREEN);
}

ScreenTitle AddTitle(Widget* parent, const char* text) {
    ScreenTitle made;
    made.rule = AddRule(parent);
    made.title = AddTitleLabel(parent, text);
    return made;
}

void OpenHelp(WidgetHost* host, uint32_t topic) { EditorOpenHelpTopic(host->window, host->GetHelpPath(), topic); }

// Writes in table order and touches no widget, so the caller must update its controls afterwards,
// as RoomScreen::OnButton does.
void WriteResetValues(EngineInterface* engine, const ResetValue* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        engine->SetFloat(values[i].index, values[i].value, true);
    }
}

// Moves the level by one step per call, so the speed of a fade follows the drawing rate; the clock
// decides only its direction. A higher level means fainter dots.
bool DisplayFade::Step(uint32_t now, bool processed, uint32_t effectiveTransparency) {
    if (processed) {
        lastActivity = now;
    }
    // Unsigned subtraction stays right when the tick count wraps: now = 5 with lastActivity =
    // 0xFFFFFFFB gives 10.
    if (now - lastActivity < DISPLAY_IDLE_MS) {
        // The comparison stops the unsigned level from wrapping below 0.
        fadeLevel = fadeLevel > FADE_IN_STEP ? fadeLevel - FADE_IN_STEP : 0;
        return false;
    }
    const uint32_t cap = FadeCap(effectiveTransparency);
    const bool wasBelow = fadeLevel < cap;
    // The level is also pulled down here if the cap has dropped below it. In that case wasBelow is
    // false and nothing is reported.
    fadeLevel = fadeLevel + FADE_OUT_STEP < cap ? fadeLevel + FADE_OUT_STEP : cap;
    // True only on the step that arrives at the cap; later idle calls start at the cap and return
    // false.
    return wasBelow && fadeLevel == cap;
}
