// The room screen: the reverb and the stereo imaging with the vectorscope. For now a
// screen of the right size that draws nothing.
#pragma once

#include "engine/engine_interface.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

class RoomScreen : public Widget {
public:
    RoomScreen(WidgetHost* host, EngineInterface* engine);

    void Refresh(const ParamSet& params);
    void OnDisplaysIdle();
    void RememberFocus();

    EngineInterface* engine;
    Widget* savedFocus = nullptr;
};
