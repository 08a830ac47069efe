// The presets overlay: the list of presets over the whole canvas. For now a panel of
// the right size that draws nothing; hiding it hides it at once.
#pragma once

#include <string>

#include "editor/control_faces.h"
#include "engine/engine_interface.h"
#include "settings/settings_store.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

class PresetsPanel : public Widget {
public:
    // toggles: the dialog's presets toggle (first) and power toggle.
    PresetsPanel(WidgetHost* host, SettingsStore* store, EngineInterface* engine, ToggleFace* const toggles[2]);

    // Lists "<Current Settings>" and every stored preset.
    void Fill();
    // Selects "<Current Settings>" without applying anything.
    void SelectCurrentSettings();
    // Selects and applies the preset of that name.
    void SelectByName(const std::string& name);
    // The closing animation; the panel ends hidden.
    void Hide();
    // Gives the focus back to the widget that had it in the panel.
    void RestoreFocus();

    SettingsStore* store;
    EngineInterface* engine;
    ToggleFace* toggles[2];
};
