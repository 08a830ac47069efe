#include "editor/presets/presets_panel.h"

#include "editor/screen_kit.h"

PresetsPanel::PresetsPanel(WidgetHost* host, SettingsStore* store, EngineInterface* engine,
                           ToggleFace* const toggles[2])
    : Widget(host, 0), store(store), engine(engine), toggles{toggles[0], toggles[1]} {}

void PresetsPanel::Fill() {}

void PresetsPanel::SelectCurrentSettings() {}

void PresetsPanel::SelectByName(const std::string&) {}

void PresetsPanel::Hide() {
    if (visible) {
        HideWidget(this);
    }
}

void PresetsPanel::RestoreFocus() { host->SetFocus(this); }
