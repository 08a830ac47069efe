// The tube amplifier screen: the bass compression, tube limiter and tube saturation
// pages behind three tabs along the bottom, one page shown at a time, under a title
// that names it. While a page without a live display of its own is shown, the screen
// watches whether audio is still processed and tells the dialog once it has stopped, so
// that every live display fades out together.
#pragma once

#include <cstdint>

#include "editor/tube_amp/bass_compression_panel.h"
#include "editor/tube_amp/limiter_panel.h"
#include "editor/tube_amp/saturation_panel.h"
#include "engine/engine_interface.h"
#include "ui/button_widget.h"
#include "ui/label_widget.h"
#include "ui/line_widget.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

constexpr uint32_t ID_TAB_BASS = 800;
constexpr uint32_t ID_TAB_LIMITER = 801;
constexpr uint32_t ID_TAB_SATURATION = 802;
constexpr uint32_t TAB_UNSELECTED_TRANSPARENCY = 100;

class TubeAmpScreen : public Widget {
public:
    TubeAmpScreen(WidgetHost* host, EngineInterface* engine);

    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;
    // Builds the host's Tab list (the tabs, then the shown page's controls) and focuses
    // the remembered widget, or the first tab.
    void OnGotFocus() override;

    // Shows a parameter set on all three pages; writes nothing.
    void Refresh(const ParamSet& params);
    // Every live display fades out together: the limiter's at its cap, the bass level emptied.
    void OnDisplaysIdle();
    void RememberFocus();
    // 0 bass compression, 1 limiter, 2 saturation (0 when none is shown).
    int GetPage();
    // 0, 1 and 2 act as a click on the page's tab; any other value does nothing.
    void SetPage(int page);

    void OnTabClicked(uint32_t id);
    static void TabClicked(void* screen, uint32_t id);

    EngineInterface* engine;
    Widget* savedFocus = nullptr;
    ButtonWidget* tabs[3];
    LabelWidget* title;
    LineWidget* rule;
    BassCompressionPanel* bassPage;
    LimiterPanel* limiterPage;
    SaturationPanel* saturationPage;
    uint32_t lastActivity = 0;  // tick count of the last processed block seen
    uint8_t awaitingIdle = 1;   // an idle notice is still due for this quiet spell
};
