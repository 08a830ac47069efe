/*
 * Shows a list whose first row stands for the current settings and whose later rows follow the
 * store's presets, so row n is preset n - 1. Selecting a row loads its values into the engine and
 * refreshes the window; adding, renaming and removing change list and store together to keep that
 * offset true. A second path selects a preset by the name of a reference and brings the earlier
 * settings back when a name has none. Showing and hiding are animated, and animating keeps the
 * mouse out until the completion callback has run.
 */
#include "editor/presets/presets_panel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/presets/preset_assign_panel.h"
#include "editor/screen_kit.h"
#include "engine/editor_messages.h"
#include "platform/window_messages.h"
#include "ui/animator.h"

namespace {

struct FrameRow {
    int32_t x, y, w, h;
    uint32_t style;
    uint32_t colour;
    uint32_t transparency;
};
const FrameRow FRAME_ROWS[2] = {
    {43, 21, 288, 251, BOX_FILLED, 0x005000, 60},
    {43, 21, 288, 251, BOX_OUTLINE, 0x00FF00, 0},
};

const ControlDesc BUTTON_ROWS[5] = {
    {256, 46, 65, 20, "Add", SCREEN_GREEN, PRESETS_ADD},
    {256, 76, 65, 20, "Remove", SCREEN_GREEN, PRESETS_REMOVE},
    {256, 106, 65, 20, "Update", SCREEN_GREEN, PRESETS_UPDATE},
    {301, 212, 20, 20, "?", SCREEN_GREEN, PRESETS_HELP},
    {256, 241, 65, 20, "Close", SCREEN_GREEN, PRESETS_CLOSE},
};

const LabelDesc TITLE_ROW = {53, 31, "Select Preset:"};
constexpr int32_t LIST_X = 53, LIST_Y = 46, LIST_W = 194, LIST_H = 190;
constexpr int32_t RENAME_MAX_WIDTH = 170;
constexpr uint32_t GROW_STEPS = 10, FADE_STEPS = 10, SHRINK_STEPS = 5;

BoxWidget* TargetBox(WidgetHost* host, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto* box = new BoxWidget(host, 0);
    box->SetRect(x, y, w, h);
    return box;
}

}  // namespace

// Returns the number of an automatically named preset, or 0 for other names. The prefix has 11
// characters, so at least 12 are needed for one digit to follow. "New Preset 12" gives 12, while
// "New Preset 1a" and "New Preset 12345" give 0; the limit of four digits keeps the result at 9999
// or below.
int NewPresetNumber(const std::string& name) {
    static const char prefix[] = "New Preset ";
    const size_t prefixLength = sizeof(prefix) - 1;
    if (name.size() < 12 || name.compare(0, prefixLength, prefix) != 0) {
        return 0;
    }
    const std::string rest = name.substr(prefixLength);
    if (rest.size() > 4) {
        return 0;
    }
    for (char c : rest) {
        if (c < '0' || c > '9') {
            return 0;
        }
    }
    return std::atoi(rest.c_str());
}

PresetsPanel::PresetsPanel(WidgetHost* host, SettingsStore* store, EngineInterface* engine,
                           ToggleFace* const toggles[2])
    : Widget(host, 0), store(store), engine(engine), toggles{toggles[0], toggles[1]} {
    for (int i = 0; i < 2; ++i) {
        const FrameRow& row = FRAME_ROWS[i];
        frames[i] = new BoxWidget(host, 0);
        frames[i]->style = row.style;
        frames[i]->SetRect(row.x, row.y, row.w, row.h);
        frames[i]->colour = row.colour;
        frames[i]->OnColourChanged();
        frames[i]->SetTransparency(row.transparency);
        ShowWidget(frames[i]);
        AddChild(frames[i]);
    }
    title = AddLabel(this, TITLE_ROW, SCREEN_GREEN);

    list = new ListBoxWidget(host, PRESETS_LIST_ID);
    list->SetRect(LIST_X, LIST_Y, LIST_W, LIST_H);
    list->SetFont(host->defaultFont, SCREEN_WHITE, 0);
    list->colour = SCREEN_GREEN;
    list->OnColourChanged();
    list->fixedItems = PRESETS_FIXED_ENTRIES;
    list->uniqueNames = 1;
    list->renameBox->maximumPixelWidth = RENAME_MAX_WIDTH;
    list->selectionCallback = &PresetsPanel::OnItemSelectedCallback;
    list->selectionContext = this;
    list->renameCallback = &PresetsPanel::OnItemRenamedCallback;
    list->renameContext = this;
    // A delete request from the list itself takes the same path as the Remove button.
    list->deleteCallback = &PresetsPanel::RemoveSelectedCallback;
    list->deleteContext = this;
    list->keyHook = &PresetsPanel::OnKeyHook;
    list->keyHookContext = this;
    ShowWidget(list);
    AddChild(list);

    for (int i = 0; i < 5; ++i) {
        buttons[i] = AddButton(this, BUTTON_ROWS[i], &PresetsPanel::OnButton, this);
        buttons[i]->keyHook = &PresetsPanel::OnKeyHook;
        buttons[i]->keyHookContext = this;
    }

    assignedPresetsOn = store->settings.presetsPanelFlag != 0 ? 1 : 0;
    // Both copies are filled from the start, so neither holds unset values if it is applied before
    // the panel is first shown.
    engine->GetParams(&currentSettings);
    engine->GetParams(&settingsBeforeAssigned);
}

PresetsPanel::~PresetsPanel() = default;

// Row 0 has no preset, so it gives null, as does a row beyond the store's end; row 3 gives preset
// 2. The pointer refers to the store's own element, so don't keep it across a change to the store.
const Preset* PresetsPanel::PresetOf(ListItem item) {
    if (item == list->End()) {
        return nullptr;
    }
    const uint32_t index = list->IndexOf(item);
    if (index == 0 || index - 1 >= store->Presets().size()) {
        return nullptr;
    }
    return &*std::next(store->Presets().begin(), index - 1);
}

// Sets up the row order that PresetOf and the index arithmetic rely on. It appends, so a list with
// rows must be cleared first.
void PresetsPanel::Fill() {
    list->InsertItem(list->End(), CURRENT_SETTINGS_NAME);
    for (const Preset& preset : store->Presets()) {
        list->InsertItem(list->End(), preset.name);
    }
}

void PresetsPanel::SelectCurrentSettings() {
    if (!list->items.empty()) {
        list->Select(list->items.begin(), false);
    }
}

void PresetsPanel::Apply(const ParamSet& values) {
    // The bypass switch is read before the parameters are loaded and put back afterwards, so
    // choosing a preset does not turn bypass on or off.
    const bool bypass = engine->GetSwitch(SWITCH_GLOBAL_BYPASS);
    engine->SetParams(&values, false);
    engine->SetSwitch(SWITCH_GLOBAL_BYPASS, bypass, false);
    SendWindowMessage(host->window, WM_EDITOR_REFRESH, 0, 0);
}

void PresetsPanel::OnItemSelected(ListItem item) {
    if (item == list->End()) {
        return;
    }
    if (list->IndexOf(item) == 0) {
        // A copy: applying refreshes the screens, which may reach back into the panel.
        const ParamSet values = currentSettings;
        Apply(values);
        return;
    }
    if (const Preset* preset = PresetOf(item)) {
        // Copied for the same reason: a change to the store during the refresh could leave the
        // preset pointer without its preset.
        const ParamSet values = preset->values;
        Apply(values);
    }
}

void PresetsPanel::OnItemRenamed(ListItem item) {
    if (item == list->End() || list->IndexOf(item) == 0) {
        return;
    }
    const uint32_t index = list->IndexOf(item);
    if (const Preset* preset = PresetOf(item)) {
        // The row already holds the new name, so it is taken from there; the values are carried
        // over from the preset being replaced.
        store->ReplacePreset(index - 1, Preset{*item, preset->values});
    }
}

void PresetsPanel::RemoveSelected() {
    const ListItem removed = list->selected;
    if (removed == list->End() || list->IndexOf(removed) < PRESETS_FIXED_ENTRIES) {
        return;
    }
    // The store goes first, while the row is still in the list and its index can be asked for.
    store->DeletePreset(list->IndexOf(removed) - 1);
    const ListItem after = std::next(removed);
    // Picks the row to select afterwards. Removing row 2 of rows 0 to 3 keeps index 2, which is
    // then the old row 3; removing the last row, 3, gives index 2, the row before it.
    const uint32_t nextIndex = after != list->End() ? list->IndexOf(removed) : list->IndexOf(removed) - 1;
    // The selection is cleared before the removal, so it does not refer to a row that is gone.
    list->Select(list->End(), true);
    ListItem victim = removed;
    list->RemoveItem(victim);
    list->Select(list->ItemAt(nextIndex), true);
}

void PresetsPanel::OnButtonPressed(uint32_t id) {
    switch (id) {
    case PRESETS_ADD: {
        int n = 0;
        for (const Preset& preset : store->Presets()) {
            // The new number is one above the highest in use, and gaps are not filled: with "New
            // Preset 1" and "New Preset 4" the next is "New Preset 5".
            n = std::max(n, NewPresetNumber(preset.name));
        }
        char name[32];
        std::snprintf(name, sizeof(name), "%s %d", "New Preset", n + 1);
        list->InsertItem(list->End(), name);
        Preset preset;
        preset.name = name;
        engine->GetTargetParams(&preset.values);
        // Row and preset are both appended, which keeps the offset of one. The preset must be in
        // the store before its row is selected, because OnItemSelected finds the values there.
        store->InsertPreset(preset, store->Presets().size());
        list->Select(std::prev(list->End()), true);
        list->EnsureSelectionVisible();
        // The preset is already stored under its automatic name, so a name typed now arrives as an
        // ordinary rename.
        list->BeginRenameSelected();
        break;
    }
    case PRESETS_REMOVE:
        RemoveSelected();
        break;
    case PRESETS_UPDATE: {
        const ListItem item = list->selected;
        if (item == list->End() || list->IndexOf(item) < PRESETS_FIXED_ENTRIES) {
            break;
        }
        const Preset* old = PresetOf(item);
        if (old == nullptr) {
            break;
        }
        Preset updated;
        updated.name = old->name;
        // Selecting the preset loaded its values into the engine, so the values to store come from
        // the copy in currentSettings. The two gains are the exception and are read from the
        // engine as they are now.
        updated.values = currentSettings;
        updated.values.values[PARAM_INPUT_GAIN] = engine->GetFloatRaw(PARAM_INPUT_GAIN);
        updated.values.values[PARAM_OUTPUT_GAIN] = engine->GetFloatRaw(PARAM_OUTPUT_GAIN);
        store->ReplacePreset(list->IndexOf(item) - 1, updated);
        // The selection has not changed, so the updated values are applied by a direct call.
        OnItemSelected(item);
        break;
    }
    case PRESETS_HELP:
        OpenHelp(host, HELP_CONTEXT_PRESETS);
        break;
    case PRESETS_CLOSE:
        // Closing goes through the toggle, as Escape does in OnKey, so the toggle's state changes
        // along with it.
        toggles[0]->SetState(0, true);
        break;
    default:
        break;
    }
}

bool PresetsPanel::OnKey(KeyEventKind kind, uint32_t key) {
    if (kind == KEY_DOWN && key == 27) {
        toggles[0]->SetState(0, true);
        return true;
    }
    return false;
}

void PresetsPanel::SelectByName(const std::string& name) {
    // Remembered even while assigned presets are switched off.
    lastRequestedName = name;
    if (!assignedPresetsOn) {
        return;
    }
    for (const PresetReference& reference : store->References()) {
        if (reference.name != name) {
            continue;
        }
        ListItem entry = list->items.begin();
        if (entry != list->End()) {
            ++entry;  // entry 1 stands for the store's first preset
        }
        // The row and the preset advance together until the reference's target is met. If the
        // target is not in the store, the search goes on with the next reference of the same name.
        for (const Preset& preset : store->Presets()) {
            if (entry == list->End()) {
                break;
            }
            if (&preset == reference.target) {
                // Saved at the first assigned preset of a run. Going from one assigned name to
                // another must not overwrite it, or the later return would land on a preset
                // instead of the earlier settings.
                if (!savedBeforeAssigned) {
                    engine->GetParams(&settingsBeforeAssigned);
                    savedBeforeAssigned = 1;
                }
                list->Select(entry, true);
                list->EnsureSelectionVisible();
                return;
            }
            ++entry;
        }
    }
    if (savedBeforeAssigned) {
        // Clearing the selection leaves the engine alone, because OnItemSelected ignores the end
        // item; the saved settings are applied separately below.
        list->Select(list->End(), true);
        const ParamSet values = settingsBeforeAssigned;
        // The flag is cleared before applying, so a call that comes back in through the refresh
        // does not restore a second time.
        savedBeforeAssigned = 0;
        Apply(values);
    }
}

void PresetsPanel::RefillKeepSelection() {
    const uint32_t index = list->IndexOf(list->selected);
    const size_t count = list->items.size();
    list->Clear();
    Fill();
    // The old index is reused when the number of rows is unchanged. With a different count it
    // could point at another preset, so nothing is reselected.
    if (list->items.size() == count) {
        list->Select(list->ItemAt(index), false);
    }
    list->EnsureSelectionVisible();
    host->SetFocus(this);
}

// Changes the store alone; the row stays in the list until it is refilled. Row 0 has no preset to
// delete.
void PresetsPanel::DeletePresetOf(ListItem item) {
    if (item != list->End() && list->IndexOf(item) >= 1) {
        store->DeletePreset(list->IndexOf(item) - 1);
    }
}

void PresetsPanel::OnAssignedPresetsBox(uint32_t id, bool on) {
    if (id != 700) {
        return;
    }
    // The settings are replaced as a block, so a copy is changed in one field and the others are
    // carried over.
    SettingsBlock block = store->settings;
    block.presetsPanelFlag = on ? 1 : 0;
    store->SetSettings(block);
    SetAssignedPresetsOn(on);
}

void PresetsPanel::SetAssignedPresetsOn(bool on) {
    assignedPresetsOn = on ? 1 : 0;
    if (on) {
        engine->GetParams(&settingsBeforeAssigned);
    } else {
        // Drops the pending restore, so switching off keeps the engine's present values and a
        // later name without a reference does not bring old ones back.
        savedBeforeAssigned = 0;
    }
}

void PresetsPanel::OnShow() {
    // Row 0 and Update use this copy, so both refer to the settings at the time the panel was
    // opened.
    engine->GetTargetParams(&currentSettings);
    if (list->selected == list->End() && !list->items.empty()) {
        list->Select(list->items.begin(), false);
    }
    animating = 1;
    Animator* animator = host->animator;
    Widget* grown = nullptr;
    for (int i = 0; i < 2; ++i) {
        const FrameRow& row = FRAME_ROWS[i];
        // Each frame starts as a point at its centre, 43 + 144 = 187 and 21 + 125 = 146, and grows
        // to its full rectangle.
        frames[i]->SetRect(row.x + row.w / 2, row.y + row.h / 2, 0, 0);
        grown = TargetBox(host, row.x, row.y, row.w, row.h);
        animator->Add(ANIM_POSITION | ANIM_SIZE, frames[i], grown, nullptr, GROW_STEPS, true, nullptr, nullptr);
    }
    // One label serves as the target for all the fades and also holds the text that the emptied
    // title changes to.
    auto* shown = new LabelWidget(host, 0, 0);
    shown->SetFont(host->defaultFont);
    shown->SetText(TITLE_ROW.text);
    for (ButtonWidget* button : buttons) {
        button->SetTransparency(255);
        animator->Add(ANIM_TRANSPARENCY, button, shown, grown, FADE_STEPS, true, nullptr, nullptr);
    }
    list->SetTransparency(255);
    // The list's fade alone carries OnOpened, so the focus is set and animating is cleared once.
    animator->Add(ANIM_TRANSPARENCY, list, shown, grown, FADE_STEPS, true, &PresetsPanel::OnOpened, this);
    title->SetText("");
    animator->Add(ANIM_TRANSITION | ANIM_TRANSPARENCY, title, shown, grown, FADE_STEPS, true, nullptr, nullptr);
    // Brings the assignment panel back if it was open at the last Hide, with this panel dimmed
    // behind it.
    if (assignPanel != nullptr && reopenAssignPanel) {
        SetSubtreeTransparency(150);
        ShowWidget(assignPanel);
    }
}

void PresetsPanel::OnOpened(void* context) {
    auto* self = static_cast<PresetsPanel*>(context);
    self->host->SetFocus(self);
    self->animating = 0;
}

void PresetsPanel::Hide() {
    animating = 1;
    // Worked out afresh at each hide, so the assignment panel returns only if it was visible this
    // time.
    reopenAssignPanel = 0;
    if (assignPanel != nullptr && assignPanel->visible) {
        reopenAssignPanel = 1;
        // Undoes the dimming set while the assignment panel was in front.
        SetSubtreeTransparency(0);
        assignPanel->CloseAnimated();
    }
    Animator* animator = host->animator;
    // The fades use just the transparency of this box, so its empty rectangle has no effect on
    // them.
    BoxWidget* faded = TargetBox(host, 0, 0, 0, 0);
    faded->SetTransparency(255);
    Widget* fading[7] = {buttons[0], buttons[1], buttons[2], buttons[3], buttons[4], title, list};
    for (Widget* w : fading) {
        w->SetTransparency(0);
        animator->Add(ANIM_TRANSPARENCY, w, faded, nullptr, FADE_STEPS, true, nullptr, nullptr);
    }
    for (int i = 0; i < 2; ++i) {
        const FrameRow& row = FRAME_ROWS[i];
        frames[i]->SetRect(row.x, row.y, row.w, row.h);
        BoxWidget* centre = TargetBox(host, row.x + row.w / 2, row.y + row.h / 2, 0, 0);
        animator->Add(ANIM_POSITION | ANIM_SIZE, frames[i], centre, faded, SHRINK_STEPS, true,
                      &PresetsPanel::OnClosed, this);
    }
}

void PresetsPanel::OnClosed(void* context) {
    auto* self = static_cast<PresetsPanel*>(context);
    // Both frames carry this callback, so it runs twice per hide; the check keeps the second run
    // from hiding the panel again.
    if (self->visible) {
        HideWidget(self);
    }
    self->animating = 0;
}

// An open assignment panel lies in front, so the focus belongs there first.
void PresetsPanel::RestoreFocus() {
    if (assignPanel != nullptr && assignPanel->visible) {
        host->SetFocus(assignPanel);
    } else {
        host->SetFocus(this);
    }
}

// Replaces the host's shared tab order with the list and the buttons, then passes the focus on to
// the list.
void PresetsPanel::OnGotFocus() {
    host->tabOrder.clear();
    host->tabOrder.push_back(list);
    for (ButtonWidget* button : buttons) {
        host->tabOrder.push_back(button);
    }
    host->SetFocus(list);
}

bool PresetsPanel::OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y) {
    if (animating) {
        return false;
    }
    Widget::OnMouse(window, kind, modifiers, x, y);
    return true;
}

void PresetsPanel::OnButton(void* context, uint32_t id) { static_cast<PresetsPanel*>(context)->OnButtonPressed(id); }

void PresetsPanel::OnItemSelectedCallback(void* context, uint32_t, ListItem* item) {
    static_cast<PresetsPanel*>(context)->OnItemSelected(*item);
}

void PresetsPanel::OnItemRenamedCallback(void* context, uint32_t, ListItem* item, std::string*) {
    static_cast<PresetsPanel*>(context)->OnItemRenamed(*item);
}

void PresetsPanel::RemoveSelectedCallback(void* context, uint32_t) {
    static_cast<PresetsPanel*>(context)->RemoveSelected();
}

// Set on the list and on each button, so Escape closes the panel whichever of them has the focus.
bool PresetsPanel::OnKeyHook(void* context, KeyEventKind kind, uint32_t, uint32_t key) {
    return static_cast<PresetsPanel*>(context)->OnKey(kind, key);
}
