/*
 * Edits the store's preset references directly as the user ticks rows, so OK has nothing left to
 * save, while Cancel rebuilds the references from the copy made in OnShow. Drawing drives a timed
 * refresh that compares the player's entries with playlistFiles and patches playlistList; the two
 * must stay in step row by row, because check marks and ticks are resolved by row index. Opening
 * and closing are animated, and busy keeps the mouse out until the completion callback clears it.
 * selectedPreset points into the store, so assignments first check that it is still there.
 */
#include "editor/presets/preset_assign_panel.h"

#include <cstring>

#include "editor/screen_kit.h"
#include "platform/editor_calls.h"
#include "platform/player_window.h"
#include "ui/animator.h"

namespace {

const ControlDesc BUTTON_ROWS[5] = {
    {10, 234, 20, 20, "?", SCREEN_GREEN, ASSIGN_HELP},
    {265, 11, 34, 15, "All", SCREEN_GREEN, ASSIGN_ALL},
    {298, 11, 34, 15, "None", SCREEN_GREEN, ASSIGN_NONE},
    {194, 234, 65, 20, "OK", SCREEN_GREEN, ASSIGN_OK},
    {268, 234, 65, 20, "Cancel", SCREEN_GREEN, ASSIGN_CANCEL},
};
const LabelDesc CAPTION_ROWS[2] = {{10, 9, "Preset:"}, {175, 9, "Assign to:"}};
constexpr int32_t LIST_W = 158, LIST_H = 200;
constexpr int32_t PRESET_LIST_X = 10, PLAYLIST_X = 175, LISTS_Y = 25;
constexpr int32_t BOX_W = 343, BOX_H = 264;

// The parent is stored as the hook's context and OnEscapeHook casts it to PresetAssignPanel, so it
// must be that panel. The rectangle matters for its size; OnRectChanged supplies the position.
ListBoxWidget* MakeList(Widget* parent, uint32_t id) {
    auto* list = new ListBoxWidget(parent->host, id);
    list->SetRect(0, 0, LIST_W, LIST_H);
    list->SetFont(parent->host->defaultFont, SCREEN_WHITE, 0);
    list->colour = SCREEN_GREEN;
    list->OnColourChanged();
    list->keyHook = &PresetAssignPanel::OnEscapeHook;
    list->keyHookContext = parent;
    ShowWidget(list);
    parent->AddChild(list);
    return list;
}

// The position 40, 40 is provisional: OnRectChanged centres both boxes, and the animations set
// their own starting rectangles.
BoxWidget* MakeBox(Widget* parent, uint32_t style, uint32_t colour, uint32_t transparency) {
    auto* box = new BoxWidget(parent->host, 0);
    box->style = style;
    box->SetRect(40, 40, BOX_W, BOX_H);
    box->colour = colour;
    box->OnColourChanged();
    box->SetTransparency(transparency);
    ShowWidget(box);
    parent->AddChild(box);
    return box;
}

// Makes a box that is neither shown nor added to a parent. It describes the rectangle an animation
// should bring another box to.
BoxWidget* TargetBox(WidgetHost* host, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto* box = new BoxWidget(host, 0);
    box->SetRect(x, y, w, h);
    return box;
}

void SelectionChanged(void* context, uint32_t, ListItem* item) {
    static_cast<PresetAssignPanel*>(context)->OnPresetSelected(*item);
}

void Renamed(void* context, uint32_t, ListItem* item, std::string*) {
    auto* panel = static_cast<PresetAssignPanel*>(context);
    // The end item has no text, so it is ruled out before the name is read through it.
    if (*item != panel->presetList->End()) {
        panel->OnPresetRenamed(*item, **item);
    }
}

bool CheckState(void* context, uint32_t row, bool* grey) {
    return static_cast<PresetAssignPanel*>(context)->EntryCheckState(row, grey);
}

void Checked(void* context, uint32_t, ListItem* row, bool ticked) {
    static_cast<PresetAssignPanel*>(context)->OnEntryChecked(*row, ticked);
}

}  // namespace

// With "D:\songs\a.mp3" the last separator is at 8, so the result starts at 9: "a.mp3". A path
// that ends in a separator gives an empty name.
std::string FileNameOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

PresetAssignPanel::PresetAssignPanel(WidgetHost* host, SettingsStore* store, uint32_t maxNameLength)
    : Widget(host, 0), store(store) {
    playerWindow = FindPlayerWindow();
    background = MakeBox(this, BOX_FILLED, 0x005000, 60);
    frame = MakeBox(this, BOX_OUTLINE, SCREEN_GREEN, 0);
    for (int i = 0; i < 2; ++i) {
        captions[i] = AddLabel(this, CAPTION_ROWS[i], SCREEN_GREEN);
    }
    for (int i = 0; i < 5; ++i) {
        buttons[i] = AddButton(this, BUTTON_ROWS[i], &PresetAssignPanel::OnButton, this);
        buttons[i]->keyHook = &PresetAssignPanel::OnEscapeHook;
        buttons[i]->keyHookContext = this;
    }
    presetList = MakeList(this, 900);
    presetList->fixedItems = 1;
    presetList->uniqueNames = 1;
    presetList->renameBox->maximumLength = maxNameLength;
    presetList->showsFocusRing = 1;
    presetList->animatesFocusRing = 1;
    // The list is filled before its callbacks are connected, because OnPresetSelected uses
    // playlistList, which is not created until further down.
    FillPresetList();
    presetList->selectionCallback = &SelectionChanged;
    presetList->selectionContext = this;
    presetList->renameCallback = &Renamed;
    presetList->renameContext = this;

    playlistList = MakeList(this, 901);
    playlistList->style |= LIST_CHECK_COLUMN;
    // The row texts are titles read from the player, and the next refresh would overwrite a
    // different text.
    playlistList->SetRenameAllowed(false);
    // The check marks are worked out from the store's references each time CheckState is asked,
    // and a tick goes back through Checked to change those references.
    playlistList->queryCheckCallback = &CheckState;
    playlistList->queryCheckContext = this;
    playlistList->checkCallback = &Checked;
    playlistList->checkContext = this;
    playlistList->showsFocusRing = 1;
    playlistList->animatesFocusRing = 0;
}

PresetAssignPanel::~PresetAssignPanel() {
    playlistFiles.clear();
    savedReferences.clear();
}

// Keeps the store's order, so a row's index is also the preset's index in the store; selection and
// renaming depend on that. It appends without clearing, so a list that already has rows must be
// cleared first, as OnShow does.
void PresetAssignPanel::FillPresetList() {
    for (const Preset& preset : store->Presets()) {
        presetList->InsertItem(presetList->End(), preset.name);
    }
}

// Compares addresses without reading through the pointer, so it can be asked about a preset that
// has already been deleted. Null is simply not found.
bool PresetAssignPanel::InStore(const Preset* preset) const {
    for (const Preset& p : store->Presets()) {
        if (&p == preset) {
            return true;
        }
    }
    return false;
}

const Preset* PresetAssignPanel::LiveSelectedPreset() const {
    return InStore(selectedPreset) ? selectedPreset : nullptr;
}

void PresetAssignPanel::Reassign(const std::string& file, const Preset* preset) {
    // The null target matches a reference to whichever preset, so a file assigned elsewhere is
    // moved instead of gaining a second reference. The new one goes to the end: with references a,
    // b, c, reassigning b leaves a, c, b.
    const size_t found = FindReference(file, nullptr);
    if (found < store->References().size()) {
        store->EraseReference(found);
    }
    if (preset != nullptr) {
        store->InsertReference(PresetReference{file, preset}, store->References().size());
    }
}

size_t PresetAssignPanel::FindReference(const std::string& file, const Preset* target) const {
    size_t position = 0;
    for (const PresetReference& reference : store->References()) {
        if (reference.name == file && (target == nullptr || reference.target == target)) {
            return position;
        }
        position++;
    }
    return position;
}

// The rows and the file names are emptied together, since entry i of one describes entry i of the
// other.
void PresetAssignPanel::ClearPlaylist() {
    playlistList->Clear();
    playlistFiles.clear();
}

void PresetAssignPanel::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                             int32_t clipBottom) {
    const uint32_t now = EditorTickCount();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x00000100 it is 512, which is enough for a refresh.
    if (now - lastRefreshTick >= PLAYLIST_REFRESH_MS) {
        lastRefreshTick = now;
        if (visible) {
            RefreshPlaylist();
        }
    }
    Widget::Draw(bits, format, stride, clipRight, clipBottom);
}

void PresetAssignPanel::RefreshPlaylist() {
    // Without a selected preset there is nothing to assign to, so the right list is kept empty.
    if (presetList->selected == presetList->End()) {
        ClearPlaylist();
        return;
    }
    // Only a window of this process answers with pointers into our memory: a window of
    // that class elsewhere is ignored, and a window that went away is looked for again.
    if (!IsPlayerWindowOurs(playerWindow)) {
        playerWindow = FindPlayerWindow();
        if (!IsPlayerWindowOurs(playerWindow)) {
            playerWindow = nullptr;
            ClearPlaylist();
            return;
        }
    }
    const LRESULT n = PlayerRequest(playerWindow, 0, PLAYER_GET_LIST_LENGTH);
    // A negative answer leaves the rows as they are, while a length of 0 goes on to the last loop,
    // which removes them.
    if (n < 0) {
        return;
    }
    // f and t walk the file names and the rows together. A differing entry is replaced in place,
    // without looking ahead for a match. With a, b, c shown and a, c in the player, b is replaced
    // by a new c and the old c is removed by the last loop. One removal near the top therefore
    // rebuilds the rows after it.
    auto f = playlistFiles.begin();
    ListItem t = playlistList->items.begin();
    for (LRESULT i = 0; i < n; ++i) {
        std::string path, title;
        if (!ReadPlayerString(PlayerRequest(playerWindow, WPARAM(i), PLAYER_GET_ENTRY_FILE), PLAYER_STRING_LIMIT,
                              &path) ||
            !ReadPlayerString(PlayerRequest(playerWindow, WPARAM(i), PLAYER_GET_ENTRY_TITLE), PLAYER_STRING_LIMIT,
                              &title)) {
            // Stopping here keeps names and rows paired, because each earlier step changed both.
            // The rows not reached keep their old content until a later refresh.
            return;
        }
        // The folder is dropped, so entries with the same file name in different folders share one
        // assignment.
        const std::string file = FileNameOf(path);
        if (f != playlistFiles.end() && *f == file) {
            if (*t != title) {
                playlistList->SetItemText(t, title);
            }
        } else {
            if (f != playlistFiles.end()) {
                f = playlistFiles.erase(f);
                // t moves on before the row is removed, so it is not left pointing at a removed
                // item.
                ListItem victim = t++;
                playlistList->RemoveItem(victim);
            }
            f = playlistFiles.insert(f, file);
            playlistList->InsertItem(t, title);
            // The new row went in before t, so t steps back onto it; the shared increment below
            // then brings both iterators to the next old entry.
            t = std::prev(t);
            playlistList->layoutDirty = 1;
        }
        ++f;
        ++t;
    }
    // What is left lies beyond the player's last entry and goes from both lists.
    while (f != playlistFiles.end()) {
        f = playlistFiles.erase(f);
        ListItem victim = t++;
        playlistList->RemoveItem(victim);
    }
}

// The first reference with the file's name decides, as in FindReference. If it belongs to the
// selected preset the row is ticked; if it belongs to another, the row is unticked and grey; with
// no reference it is unticked and not grey.
bool PresetAssignPanel::EntryCheckState(uint32_t row, bool* grey) {
    *grey = false;
    if (row >= playlistFiles.size()) {
        return false;
    }
    const std::string& file = *std::next(playlistFiles.begin(), row);
    for (const PresetReference& reference : store->References()) {
        if (reference.name == file) {
            const bool mine = selectedPreset != nullptr && reference.target == selectedPreset;
            *grey = !mine;
            return mine;
        }
    }
    return false;
}

// A tick moves the file to the selected preset. Clearing the tick passes null to Reassign, which
// erases the file's first reference whichever preset it names. If the selected preset has been
// deleted, neither does anything.
void PresetAssignPanel::OnEntryChecked(ListItem row, bool ticked) {
    const Preset* preset = LiveSelectedPreset();
    if (preset == nullptr || row == playlistList->End()) {
        return;
    }
    const uint32_t index = playlistList->IndexOf(row);
    if (index >= playlistFiles.size()) {
        return;
    }
    Reassign(*std::next(playlistFiles.begin(), index), ticked ? preset : nullptr);
    // The change was made in the store, not in the list, so the list has to be marked as out of
    // date.
    playlistList->layoutDirty = 1;
}

void PresetAssignPanel::OnPresetSelected(ListItem item) {
    if (item != presetList->End()) {
        const uint32_t index = presetList->IndexOf(item);
        // The pointer refers to the store's own element and may outlive it, which is why
        // assignments go through LiveSelectedPreset.
        selectedPreset = index < store->Presets().size() ? &*std::next(store->Presets().begin(), index) : nullptr;
        playlistList->layoutDirty = 1;
    } else {
        ClearPlaylist();
        selectedPreset = nullptr;
    }
}

void PresetAssignPanel::OnPresetRenamed(ListItem item, const std::string& name) {
    if (item == presetList->End()) {
        return;
    }
    const uint32_t index = presetList->IndexOf(item);
    if (index < store->Presets().size()) {
        const Preset& old = *std::next(store->Presets().begin(), index);
        // The replacement, with the old values copied in, is complete before the store is called,
        // so old is not needed once its entry is being replaced.
        store->ReplacePreset(index, Preset{name, old.values});
    }
}

void PresetAssignPanel::OnButtonPressed(uint32_t id) {
    switch (id) {
    case ASSIGN_HELP:
        OpenHelp(host, HELP_CONTEXT_PRESET_ASSIGN);
        break;
    case ASSIGN_ALL: {
        const Preset* preset = LiveSelectedPreset();
        if (preset == nullptr) {
            break;
        }
        // Covers the entries found by the latest refresh; files held by another preset are taken
        // over.
        for (const std::string& file : playlistFiles) {
            Reassign(file, preset);
        }
        playlistList->layoutDirty = 1;
        break;
    }
    case ASSIGN_NONE: {
        const Preset* preset = LiveSelectedPreset();
        if (preset == nullptr) {
            break;
        }
        for (const std::string& file : playlistFiles) {
            // The search names the preset, so files assigned to other presets keep their
            // references. This differs from clearing a single tick, which ignores the target.
            const size_t found = FindReference(file, preset);
            if (found < store->References().size()) {
                store->EraseReference(found);
            }
        }
        playlistList->layoutDirty = 1;
        break;
    }
    case ASSIGN_OK:
        Finish();
        break;
    case ASSIGN_CANCEL: {
        // The whole reference list is rebuilt, including references to files outside the playlist.
        // The saved ones are appended in their saved order, so the order is kept as well.
        while (!store->References().empty()) {
            store->EraseReference(0);
        }
        for (const PresetReference& reference : savedReferences) {
            // A reference is put back only while its preset is still in the store.
            if (InStore(reference.target)) {
                store->InsertReference(reference, store->References().size());
            }
        }
        playlistList->layoutDirty = 1;
        Finish();
        break;
    }
    default:
        break;
    }
}

// Shared by OK and Cancel, so the callback gets the selected row, or -1 for none, but not which
// button was used. It runs before the closing animation is started.
void PresetAssignPanel::Finish() {
    const int32_t index =
        presetList->selected == presetList->End() ? -1 : int32_t(presetList->IndexOf(presetList->selected));
    if (closeCallback != nullptr) {
        closeCallback(closeContext, index);
    }
    CloseAnimated();
}

// A negative index clears the selection. The refresh is done at once instead of waiting for the
// next timed one.
void PresetAssignPanel::SelectPresetByIndex(int32_t index) {
    presetList->Select(index < 0 ? presetList->End() : presetList->ItemAt(uint32_t(index)), true);
    RefreshPlaylist();
}

// Steps through rows and file names side by side and selects the first match. It expects a bare
// file name, as stored in playlistFiles; without a match the selection stays as it was.
void PresetAssignPanel::SelectEntryByName(const std::string& file) {
    ListItem row = playlistList->items.begin();
    for (const std::string& f : playlistFiles) {
        if (row == playlistList->End()) {
            break;
        }
        if (f == file) {
            playlistList->Select(row, true);
            playlistList->EnsureSelectionVisible();
            return;
        }
        ++row;
    }
}

void PresetAssignPanel::OnShow() {
    presetList->showsFocusRing = 1;
    presetList->animatesFocusRing = 1;
    presetList->Clear();
    FillPresetList();
    // Nothing from an earlier opening is kept: the preset may have been deleted and the
    // playlist changed meanwhile.
    selectedPreset = nullptr;
    ClearPlaylist();
    busy = 1;
    // Taken at each opening, so Cancel undoes the changes since this opening and no earlier ones.
    // The copies hold pointers to presets, which may be deleted before they are put back.
    savedReferences.assign(store->References().begin(), store->References().end());

    Animator* animator = host->animator;
    BoxWidget* full = nullptr;
    for (BoxWidget* box : {background, frame}) {
        // Each box starts as a 65 by 20 rectangle, grows to 120 by 40 and then to full size. After
        // the loop, full is the frame's last target, and the fades below all refer to it.
        box->SetRect(255, 135, 65, 20);
        animator->Add(ANIM_POSITION | ANIM_SIZE, box, TargetBox(host, 141, 122, 120, 40), nullptr, 5, true, nullptr,
                      nullptr);
        BoxWidget* target = TargetBox(host, 15, 15, BOX_W, BOX_H);
        animator->Add(ANIM_POSITION | ANIM_SIZE, box, target, nullptr, 5, false, nullptr, nullptr);
        full = target;
    }
    auto* shown = new BoxWidget(host, 0);
    for (ButtonWidget* button : buttons) {
        button->SetTransparency(255);
        animator->Add(ANIM_TRANSPARENCY, button, shown, full, 10, true, nullptr, nullptr);
    }
    playlistList->SetTransparency(255);
    animator->Add(ANIM_TRANSPARENCY, playlistList, shown, full, 10, true, nullptr, nullptr);
    presetList->SetTransparency(255);
    // Of all these animations this one alone carries OnOpened, so opening is completed once.
    animator->Add(ANIM_TRANSPARENCY, presetList, shown, full, 10, true, &PresetAssignPanel::OnOpened, this);
    for (int i = 0; i < 2; ++i) {
        captions[i]->SetTransparency(255);
        // The caption starts empty and the real text sits in the target label, from which the
        // transition brings it in.
        captions[i]->SetText("");
        auto* text = new LabelWidget(host, 0, 0);
        text->SetFont(host->defaultFont);
        text->SetText(CAPTION_ROWS[i].text);
        animator->Add(ANIM_TRANSITION | ANIM_TRANSPARENCY, captions[i], text, full, 10, true, nullptr, nullptr);
    }
}

void PresetAssignPanel::OnOpened(void* context) {
    auto* self = static_cast<PresetAssignPanel*>(context);
    self->host->SetFocus(self);
    self->busy = 0;
}

// The host has a single tab order, so the panel replaces it on getting the focus: presets,
// playlist, then the buttons in table order. It then hands the focus on to the preset list.
void PresetAssignPanel::OnGotFocus() {
    host->tabOrder.clear();
    host->tabOrder.push_back(presetList);
    host->tabOrder.push_back(playlistList);
    for (ButtonWidget* button : buttons) {
        host->tabOrder.push_back(button);
    }
    presetList->showsFocusRing = 1;
    presetList->animatesFocusRing = 0;
    host->SetFocus(presetList);
}

// The contents vanish at once, and the two boxes then narrow from 343 to 0 at full height towards
// their left edge.
void PresetAssignPanel::CloseAnimated() {
    busy = 1;
    for (ButtonWidget* button : buttons) {
        HideWidget(button);
    }
    for (LabelWidget* caption : captions) {
        HideWidget(caption);
    }
    HideWidget(presetList);
    HideWidget(playlistList);
    for (BoxWidget* box : {background, frame}) {
        box->SetRect(15, 15, BOX_W, BOX_H);
        host->animator->Add(ANIM_POSITION | ANIM_SIZE, box, TargetBox(host, 15, 15, 0, BOX_H), nullptr, 5, true,
                            box == background ? &PresetAssignPanel::OnClosed : nullptr, this);
    }
}

void PresetAssignPanel::OnClosed(void* context) {
    auto* self = static_cast<PresetAssignPanel*>(context);
    // The panel itself is hidden at the end, since it has to stay visible for its boxes to be seen
    // shrinking.
    HideWidget(self);
    self->busy = 0;
}

void PresetAssignPanel::OnRectChanged() {
    // Centres the background and moves the rest by the same offset. In a panel 363 wide, bx is
    // (363 - 343) / 2 = 10, so the OK button goes to 194 + 10 = 204. Sizes are kept.
    const int32_t bx = (width - background->width) / 2, by = (height - background->height) / 2;
    background->SetRect(bx, by, background->width, background->height);
    frame->SetRect(bx, by, background->width, background->height);
    for (int i = 0; i < 5; ++i) {
        const ControlDesc& row = BUTTON_ROWS[i];
        buttons[i]->SetRect(row.x + bx, row.y + by, buttons[i]->width, buttons[i]->height);
    }
    for (int i = 0; i < 2; ++i) {
        captions[i]->SetRect(CAPTION_ROWS[i].x + bx, CAPTION_ROWS[i].y + by, captions[i]->width,
                             captions[i]->height);
    }
    presetList->SetRect(bx + PRESET_LIST_X, by + LISTS_Y, presetList->width, presetList->height);
    playlistList->SetRect(bx + PLAYLIST_X, by + LISTS_Y, playlistList->width, playlistList->height);
}

// While busy the event is refused. Otherwise it is reported as handled whatever the base class
// returned.
bool PresetAssignPanel::OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y) {
    if (busy) {
        return false;
    }
    Widget::OnMouse(window, kind, modifiers, x, y);
    return true;
}

void PresetAssignPanel::OnButton(void* context, uint32_t id) {
    if (id >= ASSIGN_HELP && id <= ASSIGN_CANCEL) {
        static_cast<PresetAssignPanel*>(context)->OnButtonPressed(id);
    }
}

// Key 27 is Escape. It acts as Cancel, so it also puts the references back. The hook is set on
// each list and button because the focus rests on those, not on the panel.
bool PresetAssignPanel::OnEscapeHook(void* context, KeyEventKind kind, uint32_t, uint32_t key) {
    if (kind == KEY_DOWN && key == 27) {
        static_cast<PresetAssignPanel*>(context)->OnButtonPressed(ASSIGN_CANCEL);
        return true;
    }
    return false;
}
