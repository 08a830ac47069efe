// Assigns presets to entries of the player's playlist. The left list shows the store's
// presets; the right one mirrors the playlist by title with a check column: ticked
// when the entry is assigned to the selected preset, grey when assigned to another.
// An assignment is a preset reference named after the entry's file name. All and None
// work on the whole playlist, OK keeps the changes, Cancel puts the references back as
// they were when the panel opened. The playlist is read from the player's window, in
// this process only, at most every 500 ms while the panel is drawn.
#pragma once

#include <list>
#include <string>

#include "settings/settings_store.h"
#include "ui/box_widget.h"
#include "ui/button_widget.h"
#include "ui/label_widget.h"
#include "ui/list_box_widget.h"
#include "ui/widget.h"
#include "ui/widget_host.h"

typedef void (*AssignCloseCallback)(void* context, int32_t presetIndex);

constexpr uint32_t ASSIGN_HELP = 800;
constexpr uint32_t ASSIGN_ALL = 801;
constexpr uint32_t ASSIGN_NONE = 802;
constexpr uint32_t ASSIGN_OK = 803;
constexpr uint32_t ASSIGN_CANCEL = 804;
constexpr uint32_t PLAYLIST_REFRESH_MS = 500;

// The part of a path after its last '/', '\' or ':'; the whole path when it has none.
std::string FileNameOf(const std::string& path);

class PresetAssignPanel : public Widget {
public:
    PresetAssignPanel(WidgetHost* host, SettingsStore* store, uint32_t maxNameLength);
    ~PresetAssignPanel() override;

    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;
    bool OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y) override;
    void OnShow() override;
    void OnRectChanged() override;
    void OnGotFocus() override;

    void CloseAnimated();
    void RefreshPlaylist();
    bool EntryCheckState(uint32_t row, bool* grey);
    void OnEntryChecked(ListItem row, bool ticked);
    void OnPresetSelected(ListItem item);
    void OnPresetRenamed(ListItem item, const std::string& name);
    void OnButtonPressed(uint32_t id);
    // Operations nothing in this system calls.
    void SelectPresetByIndex(int32_t index);
    void SelectEntryByName(const std::string& file);
    void FillPresetList();

    static void OnButton(void* context, uint32_t id);
    static bool OnEscapeHook(void* context, KeyEventKind kind, uint32_t modifiers, uint32_t key);

    AssignCloseCallback closeCallback = nullptr;
    void* closeContext = nullptr;
    BoxWidget* background = nullptr;
    BoxWidget* frame = nullptr;
    LabelWidget* captions[2] = {};
    ButtonWidget* buttons[5] = {};  // ?, All, None, OK, Cancel
    ListBoxWidget* presetList = nullptr;
    ListBoxWidget* playlistList = nullptr;
    const Preset* selectedPreset = nullptr;
    SettingsStore* store;
    std::list<PresetReference> savedReferences;
    std::list<std::string> playlistFiles;
    HWND playerWindow = nullptr;
    uint32_t lastRefreshTick = 0;
    uint8_t busy = 0;

private:
    // The preset is one of the store's (not one deleted meanwhile).
    bool InStore(const Preset* preset) const;
    // The selected preset while it is still one of the store's.
    const Preset* LiveSelectedPreset() const;
    // Erases the first reference named file, then assigns the file to the preset
    // (none: left unassigned).
    void Reassign(const std::string& file, const Preset* preset);
    // The position of the first reference named file (with the given preset, unless
    // null), or the count when there is none.
    size_t FindReference(const std::string& file, const Preset* target) const;
    void ClearPlaylist();
    void Finish();
    static void OnOpened(void* context);
    static void OnClosed(void* context);
};
