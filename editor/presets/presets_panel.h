// The presets overlay over the whole canvas: a list of "<Current Settings>", the
// built-in "<Default>" and the user's presets, with Add, Remove, Update, ? and Close.
// Choosing an entry applies it at once and keeps the global bypass as it is; Add stores
// the engine's settings as "New Preset N" and opens its name for editing. The panel
// opens by growing its frames and fading its controls in, and closes the other way.
#pragma once

#include <string>

#include "editor/control_faces.h"
#include "engine/engine_interface.h"
#include "settings/settings_store.h"
#include "ui/box_widget.h"
#include "ui/button_widget.h"
#include "ui/label_widget.h"
#include "ui/list_box_widget.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

class PresetAssignPanel;

constexpr uint32_t PRESETS_LIST_ID = 900;
constexpr uint32_t PRESETS_ADD = 800;
constexpr uint32_t PRESETS_REMOVE = 801;
constexpr uint32_t PRESETS_UPDATE = 802;
constexpr uint32_t PRESETS_HELP = 804;
constexpr uint32_t PRESETS_CLOSE = 805;
constexpr const char* CURRENT_SETTINGS_NAME = "<Current Settings>";
constexpr uint32_t PRESETS_FIXED_ENTRIES = 2;  // "<Current Settings>" and "<Default>"

// The number of a stored preset name of the form "New Preset N" (N of 1 to 4 digits),
// or 0 for any other name.
int NewPresetNumber(const std::string& name);

class PresetsPanel : public Widget {
public:
    // toggles: the dialog's presets toggle (first) and power toggle.
    PresetsPanel(WidgetHost* host, SettingsStore* store, EngineInterface* engine, ToggleFace* const toggles[2]);
    ~PresetsPanel() override;

    bool OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y) override;
    void OnShow() override;
    void OnGotFocus() override;

    // Lists "<Current Settings>" and every stored preset.
    void Fill();
    // Selects "<Current Settings>" without applying anything.
    void SelectCurrentSettings();
    // Selects and applies the preset that a reference of that name points to; with no
    // such reference, goes back to the settings from before the first one.
    void SelectByName(const std::string& name);
    // The closing animation; the panel ends hidden.
    void Hide();
    // Gives the focus back to the panel, or to the assignment panel on top of it.
    void RestoreFocus();

    void OnButtonPressed(uint32_t id);
    void OnItemSelected(ListItem item);
    void OnItemRenamed(ListItem item);
    void RemoveSelected();
    bool OnKey(KeyEventKind kind, uint32_t key);
    // Operations nothing in the editor calls.
    void RefillKeepSelection();
    void DeletePresetOf(ListItem item);
    void OnAssignedPresetsBox(uint32_t id, bool on);
    void SetAssignedPresetsOn(bool on);

    static void OnButton(void* context, uint32_t id);
    static void OnItemSelectedCallback(void* context, uint32_t id, ListItem* item);
    static void OnItemRenamedCallback(void* context, uint32_t id, ListItem* item, std::string* text);
    static void RemoveSelectedCallback(void* context, uint32_t id);
    static bool OnKeyHook(void* context, KeyEventKind kind, uint32_t modifiers, uint32_t key);

    SettingsStore* store;
    EngineInterface* engine;
    PresetAssignPanel* assignPanel = nullptr;  // a slot no screen fills
    ParamSet currentSettings;
    uint8_t assignedPresetsOn = 1;
    uint8_t savedBeforeAssigned = 0;
    ParamSet settingsBeforeAssigned;
    std::string lastRequestedName;
    ListBoxWidget* list = nullptr;
    ButtonWidget* buttons[5] = {};  // Add, Remove, Update, ?, Close
    BoxWidget* frames[2] = {};      // backdrop, border
    LabelWidget* title = nullptr;
    ToggleFace* toggles[2];
    uint8_t reopenAssignPanel = 0;
    uint8_t animating = 0;

private:
    // The preset an entry stands for (entry k is preset k - 1); null for entry 0 and the end.
    const Preset* PresetOf(ListItem item);
    // Applies a parameter set without notification, keeping the global bypass, and has
    // every screen show it.
    void Apply(const ParamSet& values);
    static void OnOpened(void* context);
    static void OnClosed(void* context);
};
