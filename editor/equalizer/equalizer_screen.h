// The equaliser screen: the four bands on their response graph with the live spectrum.
// For now a screen of the right size that draws nothing.
#pragma once

#include <cstdint>

#include "engine/engine_interface.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

class EqualizerScreen : public Widget {
public:
    EqualizerScreen(WidgetHost* host, EngineInterface* engine);

    // Shows the bands of a parameter set; writes nothing to the engine.
    void Refresh(const ParamSet& params);
    // The stream's rate for the graph's frequency tables; 0 is ignored.
    void SetSampleRate(uint32_t rate);
    // Every live display fades out together: the analyser is put at its fade cap.
    void OnDisplaysIdle();
    // Keeps the host's focused widget to focus again when the screen gets the focus.
    void RememberFocus();

    EngineInterface* engine;
    Widget* savedFocus = nullptr;
};
