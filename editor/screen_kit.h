// What every screen and page of the editor shares: the static table records its
// controls are built from, the builders that turn a row into a widget with the editor's
// look, the R / ? / Bypass controls, the help topics, showing and hiding, and the idle
// fade of the live displays (spectrum, limiter histogram, vectorscope).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/engine_interface.h"
#include "platform/editor_calls.h"
#include "ui/button_widget.h"
#include "ui/check_box_widget.h"
#include "ui/label_widget.h"
#include "ui/line_widget.h"
#include "ui/slider_widget.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

// One push button of a screen; x, y relative to the screen or page.
struct ControlDesc {
    int32_t x, y, w, h;
    char caption[128];
    uint32_t colour;  // 0x00RRGGBB
    uint32_t id;
};

// One text label; its size comes from its text.
struct LabelDesc {
    int32_t x, y;
    char text[128];
};

// One slider of the bass compression and limiter pages: linear, one decimal.
struct SliderDesc {
    int32_t x, y, w, h;
    float minimum, maximum, defaultValue;
    uint16_t id;
};

// One slider of the saturation page: wholeNumbers 1 shows the value without decimals.
struct SaturationSliderDesc {
    int32_t x, y, w, h;
    float minimum, maximum, defaultValue;
    uint8_t wholeNumbers;
    uint16_t id;
};

// One slider of the room screen: 0, 1 or 2 decimals, linear or logarithmic.
struct RoomSliderDesc {
    int32_t x, y, w, h;
    float minimum, maximum, defaultValue;
    int32_t decimals;
    uint8_t logarithmic;
    uint16_t id;
};

// One check box (the vectorscope's).
struct CheckBoxDesc {
    int32_t x, y, w, h;
    char caption[128];
    uint8_t initial;
    uint16_t id;
};

// Control ids.
constexpr uint32_t ID_BYPASS = 1000;

// Help topics, opened by context number in the help file.
constexpr uint32_t HELP_CONTEXT_MAIN = 1;
constexpr uint32_t HELP_CONTEXT_QUICKSTART = 4;
constexpr uint32_t HELP_CONTEXT_EQUALIZER = 6;
constexpr uint32_t HELP_CONTEXT_ROOM = 11;
constexpr uint32_t HELP_CONTEXT_SATURATION = 16;
constexpr uint32_t HELP_CONTEXT_LIMITER = 17;
constexpr uint32_t HELP_CONTEXT_BASS_SIMPLE = 18;
constexpr uint32_t HELP_CONTEXT_BASS_ADVANCED = 19;
constexpr uint32_t HELP_CONTEXT_PRESETS = 20;
constexpr uint32_t HELP_CONTEXT_PRESET_ASSIGN = 23;
constexpr uint32_t HELP_CONTEXT_BIT_DEPTH = 28;

// The editor's greens and white.
constexpr uint32_t SCREEN_GREEN = 0x00FF00;
constexpr uint32_t SCREEN_WHITE = 0xFFFFFF;
constexpr uint32_t SLIDER_COLOUR = 0x00FFFF;

// The idle fade of the live displays.
constexpr uint32_t DISPLAY_IDLE_MS = 1000;
constexpr uint32_t FADE_IN_STEP = 50;
constexpr uint32_t FADE_OUT_STEP = 3;

// show = visible 1, then OnShow; hide = OnHide, then visible 0.
void ShowWidget(Widget* widget);
void HideWidget(Widget* widget);

// The slider font of a page: Arial of height -9, every other argument 0. The page
// deletes it with EditorDeleteFont when it is destroyed.
HFONT CreatePageFont();

// A ButtonWidget from a row: host font, white caption with spacing 1, the row's
// rectangle, colour and caption; shown; added to parent; click callback with context.
ButtonWidget* AddButton(Widget* parent, const ControlDesc& row, ClickCallback onClick, void* context);
// A LabelWidget from a row: host font, the row's text at its x, y with the size the
// text took, the given colour, character spacing 2; shown; added.
LabelWidget* AddLabel(Widget* parent, const LabelDesc& row, uint32_t colour = SCREEN_GREEN);
// A SliderWidget: the page's font in white with spacing 0, the rectangle, colour
// 0x00FFFF, value text with 0, 1 or 2 decimals, the range (logarithmic after the
// rectangle), the default value; shown; added; value callback with context.
SliderWidget* AddSlider(Widget* parent, HFONT pageFont, int32_t x, int32_t y, int32_t w, int32_t h, float minimum,
                        float maximum, float defaultValue, int32_t decimals, bool logarithmic, uint32_t id,
                        SliderChangeCallback onChange, void* context);
SliderWidget* AddSlider(Widget* parent, HFONT pageFont, const SliderDesc& row, SliderChangeCallback onChange,
                        void* context);
SliderWidget* AddSlider(Widget* parent, HFONT pageFont, const SaturationSliderDesc& row,
                        SliderChangeCallback onChange, void* context);
SliderWidget* AddSlider(Widget* parent, HFONT pageFont, const RoomSliderDesc& row, SliderChangeCallback onChange,
                        void* context);
// A CheckBoxWidget: host font, caption colour 0x00FF00 with spacing 1, the rectangle,
// colour 0x00FF00, the state (no callback), the caption; shown; added; callback.
CheckBoxWidget* AddCheckBox(Widget* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char* caption,
                            bool checked, uint32_t id, CheckChangeCallback onChange, void* context);
CheckBoxWidget* AddCheckBox(Widget* parent, const CheckBoxDesc& row, CheckChangeCallback onChange, void* context);
// The page's Bypass box: id 1000 at (245, 4, 51, 8), unchecked, caption "Bypass".
CheckBoxWidget* AddBypass(Widget* parent, CheckChangeCallback onChange, void* context);

// The reset "R" at (302, 2, 20, 20) and help "?" at (327, 2, 20, 20), both 0x00FF00,
// with the page's ids, added in that order.
struct ResetAndHelp {
    ButtonWidget* reset;
    ButtonWidget* help;
};
ResetAndHelp AddResetAndHelp(Widget* parent, uint32_t resetId, uint32_t helpId, ClickCallback onClick,
                             void* context);

// A screen's title label at (10, 2) in 0x00FF00 with spacing 2 and its rule from
// (10, 19) to (296, 19); the rule is added first, so the title lies over it.
struct ScreenTitle {
    LineWidget* rule;
    LabelWidget* title;
};
ScreenTitle AddTitle(Widget* parent, const char* text);
// The rule alone, and the title alone, for screens that add other widgets between them.
LineWidget* AddRule(Widget* parent);
LabelWidget* AddTitleLabel(Widget* parent, const char* text);

// Opens a help topic in the host's help file, on the host's window.
void OpenHelp(WidgetHost* host, uint32_t topic);

// A reset button's writes: each (index, value) through SetFloat with notify, in order.
struct ResetValue {
    int32_t index;
    float value;
};
void WriteResetValues(EngineInterface* engine, const ResetValue* values, size_t count);

// The idle fade of one live display, stepped once per drawn frame. Tick differences are
// taken unsigned, so the tick count's wrap-around neither starts nor stops a fade.
struct DisplayFade {
    uint32_t lastActivity = 0;
    uint32_t fadeLevel = 0;

    // processed: the engine reported a processed block since the last look. Answers
    // true when this step made the display fully faded (post the idle notice once).
    bool Step(uint32_t now, bool processed, uint32_t effectiveTransparency);
    // Fully faded at once, from outside (the dialog's "all displays idle"); posts nothing.
    void SetFaded(uint32_t effectiveTransparency) { fadeLevel = FadeCap(effectiveTransparency); }
    // The transparency the live drawing uses.
    uint32_t DrawTransparency(uint32_t effectiveTransparency) const {
        return CombineTransparency(effectiveTransparency, fadeLevel);
    }
    static uint32_t FadeCap(uint32_t effectiveTransparency) {
        return effectiveTransparency >= 255 ? 0 : 255 - effectiveTransparency;
    }
};
