// The tube amplifier screen: bass compression, limiter and saturation pages behind
// three tabs. For now a screen of the right size that draws nothing; it keeps the page.
#pragma once

#include "engine/engine_interface.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

class TubeAmpScreen : public Widget {
public:
    TubeAmpScreen(WidgetHost* host, EngineInterface* engine);

    void Refresh(const ParamSet& params);
    void OnDisplaysIdle();
    void RememberFocus();
    // 0 bass compression, 1 limiter, 2 saturation.
    int GetPage();
    // 0, 1 and 2 act as a click on the page's tab; any other value does nothing.
    void SetPage(int page);

    EngineInterface* engine;
    Widget* savedFocus = nullptr;

private:
    int page_ = 0;
};
