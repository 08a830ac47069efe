#include "editor/equalizer/equalizer_screen.h"

EqualizerScreen::EqualizerScreen(WidgetHost* host, EngineInterface* engine) : Widget(host, 0), engine(engine) {}

void EqualizerScreen::Refresh(const ParamSet&) {}

void EqualizerScreen::SetSampleRate(uint32_t) {}

void EqualizerScreen::OnDisplaysIdle() {}

void EqualizerScreen::RememberFocus() { savedFocus = host->focused; }
