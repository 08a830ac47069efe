/*
 * Shows a scrollable column of strings that can be selected, ticked and renamed in place. The
 * strings live in a linked list; selected, firstVisible and lastPainted are iterators into it,
 * with end() for none, and a pool of row widgets shows the window that starts at firstVisible.
 * Changes mostly set layoutDirty, and the next Draw runs Layout to place the children and refill
 * the rows. A mouse press can start a drag mode with capture and a repeat timer, which OnTimer
 * continues and EndDrag closes. ScrollTo, RemoveItem and Clear end a running rename before they
 * touch the view or the items.
 */
#include "ui/list_box_widget.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "ui/key_codes.h"
#include "ui/widget_host.h"

namespace {

constexpr uint32_t GREYED_COLOUR = 0xB4B4B4;

// The scroll bar along the right edge, w the list's width and h its height: columns
// w - 16 to w - 1, split by lines at rows 15 and h - 16 into the up arrow (rows 0 to
// 14), the track and the down arrow (rows h - 14 to h - 1). The thumb runs between 18
// below the top and 18 above the bottom; a thumb drag maps rows 17 to h - 17.
constexpr int32_t BAR_WIDTH = 16;
constexpr int32_t ARROW_ROWS = 15;
constexpr int32_t THUMB_INSET = 13;  // the thumb's left edge, from the list's right edge
constexpr int32_t THUMB_WIDTH = 10;
constexpr int32_t THUMB_MARGIN = 18;
constexpr int32_t DRAG_MARGIN = 17;
// In a long list the proportional height would shrink towards nothing, so this is the least the
// thumb can be.
constexpr int32_t MINIMUM_THUMB = 8;

// Assigning the field alone tells the widget nothing; the hook is what lets a composite such as
// this list box pass the colour on to its children.
void SetColour(Widget* w, uint32_t colour) {
    w->colour = colour;
    w->OnColourChanged();
}

// Acts only on a real change, so repeated calls from each layout do not fire the hooks again.
// OnShow runs with visible already set, OnHide while it is still set.
void Show(Widget* w, bool shown) {
    if (shown && !w->visible) {
        w->visible = 1;
        w->OnShow();
    } else if (!shown && w->visible) {
        w->OnHide();
        w->visible = 0;
    }
}

}  // namespace

// The three iterators start from items.end(), so items has to be declared before them in the
// class.
ListBoxWidget::ListBoxWidget(WidgetHost* host, uint32_t id)
    : Widget(host, id), frame(new BoxWidget(host, 0)), highlight(new BoxWidget(host, 0)),
      thumb(new BoxWidget(host, 0)), renameBox(new EditWidget(host, 256, 0)),
      font(host != nullptr ? host->defaultFont : nullptr), firstVisible(items.end()), selected(items.end()),
      lastPainted(items.end()) {
    frame->visible = 1;
    highlight->style = BOX_FILLED;
    highlight->visible = 1;
    thumb->style = BOX_FILLED;
    AddChild(frame);
    AddChild(highlight);
    AddChild(thumb);
    AddChild(renameBox);
    renameBox->enterCallback = &ListBoxWidget::OnRenameEnter;
    renameBox->enterContext = this;
    renameBox->escapeCallback = &ListBoxWidget::OnRenameEscape;
    renameBox->escapeContext = this;
    renameBox->focusLostCallback = &ListBoxWidget::OnRenameFocusLost;
    renameBox->focusLostContext = this;
    SetTransparency(0);
}

ListBoxWidget::~ListBoxWidget() {
    // The host's timer and capture would otherwise outlive the list box.
    if (host != nullptr) {
        if (timerId != 0) {
            host->KillTimer(timerId);
        }
        if (host->capture == this) {
            host->ReleaseCapture();
        }
    }
    // The rename box is this list box's own: the host must not keep it focused,
    // capturing or waiting to be focused again once it is gone. Its focus-lost
    // callback would reach a list box that is being destroyed, so it goes first.
    renameBox->focusLostCallback = nullptr;
    // With the flag cleared, an EndRename reached during the teardown returns at once.
    renaming = 0;
    if (host != nullptr) {
        if (host->focused == renameBox) {
            host->SetFocus(nullptr);
        }
        if (host->focusToRestore == renameBox) {
            host->focusToRestore = nullptr;
        }
        if (host->capture == renameBox) {
            host->ReleaseCapture();
        }
        host->tabOrder.remove(renameBox);
    }
    items.clear();
    DeleteRows();
}

// The edit box reports through plain function pointers, with the list box as context. Enter and
// loss of focus keep the typed text; Escape discards it.
void ListBoxWidget::OnRenameEnter(void* context, uint32_t) { static_cast<ListBoxWidget*>(context)->EndRename(false); }
void ListBoxWidget::OnRenameEscape(void* context, uint32_t) { static_cast<ListBoxWidget*>(context)->EndRename(true); }
void ListBoxWidget::OnRenameFocusLost(void* context, uint32_t) {
    static_cast<ListBoxWidget*>(context)->EndRename(false);
}

// Walks the list from its start, so the cost grows with the position. end() gives items.size(),
// which is why callers test for end() where an index must name an item.
uint32_t ListBoxWidget::IndexOf(ListItem item) const {
    return uint32_t(std::distance(const_cast<std::list<std::string>&>(items).begin(), item));
}

// An index past the last item gives end() instead of stepping beyond the list, so callers may pass
// a computed row without checking it.
ListItem ListBoxWidget::ItemAt(uint32_t index) {
    if (index >= items.size()) {
        return items.end();
    }
    return std::next(items.begin(), index);
}

// An unset view counts as starting at the first item, not at items.size() as IndexOf alone would
// give.
uint32_t ListBoxWidget::FirstVisibleIndex() const {
    return firstVisible == items.end() ? 0 : IndexOf(firstVisible);
}

bool ListBoxWidget::InBarColumns(int32_t x) const { return x >= width - BAR_WIDTH; }

// A loose test that only chooses who handles a press: points above or below the list count as
// arrow rows too. OverUpArrow and OverDownArrow then test the exact rectangles.
bool ListBoxWidget::InArrowRows(int32_t y) const { return y < ARROW_ROWS || y > height - ARROW_ROWS; }

bool ListBoxWidget::OverUpArrow(int32_t x, int32_t y) const {
    return x >= width - BAR_WIDTH && x <= width - 1 && y >= 0 && y < ARROW_ROWS;
}

bool ListBoxWidget::OverDownArrow(int32_t x, int32_t y) const {
    return x >= width - BAR_WIDTH && x <= width - 1 && y > height - ARROW_ROWS && y <= height - 1;
}

// The thumb takes the share of the track that the visible rows have of all items. With height 236
// the track is 200, so 10 rows of 40 items give 50, while 10 of 1000 give 2, raised to 8. The
// count must not be 0; callers ask only when the items outnumber the rows.
int32_t ListBoxWidget::ThumbHeightFor(size_t count) const {
    return std::max<int32_t>(MINIMUM_THUMB,
                             int32_t(int64_t(height - 2 * THUMB_MARGIN) * visibleRows / int64_t(count)));
}

bool ListBoxWidget::ScrollBarReserved() const {
    return (items.size() > visibleRows && style != LIST_NO_SCROLL_BAR) || style == LIST_ALWAYS_SCROLL_BAR;
}

// The largest first index that still fills every row: 40 items in 10 rows give 30. The comparison
// keeps the unsigned subtraction from wrapping when all items fit.
uint32_t ListBoxWidget::LastFullPage() const {
    return items.size() > visibleRows ? uint32_t(items.size()) - visibleRows : 0;
}

// The list box stores no check state of its own; the owner answers by index. Without a callback
// every item counts as unchecked.
bool ListBoxWidget::IsChecked(ListItem item) {
    if (item == items.end() || queryCheckCallback == nullptr) {
        return false;
    }
    bool greyed = false;
    return queryCheckCallback(queryCheckContext, IndexOf(item), &greyed);
}

// The callback receives the address of the member itself, and finds end() there when the last
// remaining item has been removed.
void ListBoxWidget::NotifySelection() {
    if (selectionCallback != nullptr) {
        selectionCallback(selectionContext, id, &selected);
    }
}

// Only announces the new state. The owner has to record it, because the next refresh asks for it
// again through queryCheckCallback.
void ListBoxWidget::ReportCheck(ListItem item, bool state) {
    if (item != items.end() && checkCallback != nullptr) {
        checkCallback(checkContext, id, &item, state);
    }
}

bool ListBoxWidget::SetFont(HFONT font_, uint32_t colour_, int32_t spacing) {
    font = font_;
    textColour = colour_;
    charSpacing = spacing;
    // A temporary label measures the font, since SetFont leaves its height at that of one '@'. If
    // that fails, the existing rows stay as they are.
    LabelWidget probe(host, 0, 0);
    if (!probe.SetFont(font_)) {
        return false;
    }
    rowHeight = rowGap + probe.height;
    if (rowHeight != 0) {
        RebuildRows();
        for (ListRow& row : rows) {
            SetLabelStyle(row.label, font_, colour_, spacing);
        }
        renameBox->SetFont(font_, colour_, spacing);
    }
    layoutDirty = 1;
    return true;
}

void ListBoxWidget::DeleteRows() {
    for (ListRow& row : rows) {
        DeleteChild(row.label);
        DeleteChild(row.checkFrame);
        DeleteChild(row.tick);
    }
    rows.clear();
    // The index referred to a row that no longer exists; at -1, EndRename skips the label it would
    // otherwise show again.
    renameRow = -1;
}

void ListBoxWidget::RebuildRows() {
    DeleteRows();
    // Only whole rows count: height 100 with rows of 18 gives 5 and leaves 10 pixels unused. A row
    // height of 0, as before any font is set, gives no rows instead of a division by zero.
    visibleRows = rowHeight > 0 && height > 0 ? uint32_t(height / rowHeight) : 0;
    for (uint32_t k = 0; k < visibleRows; ++k) {
        ListRow row{new LabelWidget(host, 0, 0), new BoxWidget(host, 0), new BoxWidget(host, 0)};
        row.label->visible = 1;
        row.checkFrame->colour = 0xFFFFFF;
        row.tick->colour = 0xFFFFFF;
        row.tick->style = BOX_FILLED;
        AddChild(row.label);
        AddChild(row.checkFrame);
        AddChild(row.tick);
        row.label->SetTransparency(transparency);
        row.checkFrame->SetTransparency(transparency);
        row.tick->SetTransparency(CombineTransparency(transparency, 60));
        rows.push_back(row);
    }
}

void ListBoxWidget::Layout() {
    const int32_t w = width, h = height;
    // Must come first, because the rebuild sets visibleRows, on which the thumb, the clamp and the
    // highlight below depend.
    if (h != laidOutHeight) {
        RebuildRows();
        laidOutHeight = h;
    }
    frame->SetRect(0, 0, w, h);
    const size_t count = items.size();
    const bool overflow = count > visibleRows;
    if (overflow) {
        thumbHeight = ThumbHeightFor(count);
    }
    // Pulls the view back when the list has shrunk or the widget has grown: with 10 rows, a view
    // at 30 moves to 25 once only 35 items remain, so no blank rows appear at the end.
    uint32_t first = std::min(FirstVisibleIndex(), LastFullPage());
    firstVisible = ItemAt(first);
    if (overflow) {
        // Maps the first index onto the free travel of the thumb. With height 236, a thumb of 50,
        // 40 items and 10 rows, the travel is 150, so first 15 gives 18 + 75 = 93. The overflow
        // test also keeps the divisor above 0.
        thumbY = THUMB_MARGIN + int32_t(std::lround(double(h - 2 * THUMB_MARGIN - thumbHeight) * first /
                                                     double(count - visibleRows)));
    }
    thumb->SetRect(w - THUMB_INSET, thumbY, THUMB_WIDTH, thumbHeight);

    const bool check = HasCheckColumn();
    bool highlightShown = false;
    // During a rename the edit box stands where the highlight would be, so the highlight stays
    // hidden.
    if (selected != items.end() && !renaming) {
        const uint32_t index = IndexOf(selected);
        if (index >= first && index < first + visibleRows) {
            const int32_t r = int32_t(index - first);
            // The check column moves the left edge by 12 and takes 12 off the width, so the right
            // edge stays put. At width 200 with a scroll bar, 2 + 181 and 14 + 169 both end at
            // 183.
            int32_t hw = ScrollBarReserved() ? w - 19 : w - 3;
            if (check) {
                hw -= 12;
            }
            highlight->SetRect(check ? 14 : 2, r * rowHeight + 2, hw, rowHeight);
            highlightShown = true;
        }
    }
    Show(highlight, highlightShown);

    for (size_t k = 0; k < rows.size(); ++k) {
        const ListRow& row = rows[k];
        const int32_t y = int32_t(k) * rowHeight + rowGap;
        row.label->SetRect(check ? 18 : 6, y, row.label->width, row.label->height);
        if (check) {
            // Centres the 8-pixel box in the row height: rows of 18 move it down by 5. The tick is
            // 6 pixels wide, inset by one on each side.
            const int32_t yc = rowHeight > 8 ? y + (rowHeight - 8) / 2 : y;
            row.checkFrame->SetRect(6, yc, 8, 8);
            row.tick->SetRect(7, yc + 1, 6, 6);
        } else {
            Show(row.checkFrame, false);
            Show(row.tick, false);
        }
    }
    Show(thumb, overflow);
    // Comes after the rows are placed, because a label's SetText keeps its x and y and changes
    // only the width.
    RefreshRows();
    layoutDirty = 0;
}

void ListBoxWidget::RefreshRows() {
    const bool check = HasCheckColumn();
    // Rows and items advance together from here. Once the items run out, the remaining rows are
    // emptied and their boxes hidden, so nothing from an earlier view lingers.
    ListItem item = firstVisible == items.end() ? items.begin() : firstVisible;
    for (ListRow& row : rows) {
        if (item == items.end()) {
            row.label->SetText("");
            Show(row.checkFrame, false);
            Show(row.tick, false);
            continue;
        }
        row.label->SetText(*item);
        if (check) {
            bool greyed = false;
            // Asked afresh for each row on every refresh, so the callback runs only for items in
            // view and should be quick. Without one the box is shown empty.
            const bool checked =
                queryCheckCallback != nullptr && queryCheckCallback(queryCheckContext, IndexOf(item), &greyed);
            Show(row.tick, checked);
            Show(row.checkFrame, true);
            SetColour(row.label, greyed ? GREYED_COLOUR : 0xFFFFFF);
            SetColour(row.checkFrame, greyed ? GREYED_COLOUR : 0xFFFFFF);
        }
        ++item;
    }
}

// Runs at once instead of setting layoutDirty: the height decides visibleRows, which scrolling and
// hit tests may use before the next Draw.
void ListBoxWidget::OnRectChanged() { Layout(); }

// Row labels are left out because their colour comes from SetFont or, with a check column, from
// RefreshRows.
void ListBoxWidget::OnColourChanged() {
    SetColour(frame, colour);
    SetColour(highlight, colour);
    SetColour(thumb, colour);
    SetColour(renameBox, colour);
}

void ListBoxWidget::OnTransparencyChanged() {
    frame->SetTransparency(transparency);
    thumb->SetTransparency(CombineTransparency(transparency, 120));
    highlight->SetTransparency(CombineTransparency(transparency, 150));
    // These values repeat the ones in RebuildRows. Change both together, or rows would look
    // different after the next rebuild.
    for (ListRow& row : rows) {
        row.label->SetTransparency(transparency);
        row.checkFrame->SetTransparency(transparency);
        row.tick->SetTransparency(CombineTransparency(transparency, 60));
    }
}

// Passing end() appends. Inserting into a linked list leaves the other iterators valid, so the
// selection and the top item stay the same even though their indices may shift.
void ListBoxWidget::InsertItem(ListItem before, const std::string& text) {
    items.insert(before, text);
    if (items.size() == 1) {
        firstVisible = items.begin();
    }
    layoutDirty = 1;
}

void ListBoxWidget::RemoveItem(ListItem& item) {
    if (item == items.end()) {
        return;
    }
    // The caller may pass one of the members updated below (RemoveItem(selected)), so
    // the position to erase is copied first.
    const ListItem victim = item;
    // Comes before any iterator moves, since the rename refers to the selected item, which may be
    // the one about to go.
    EndRename(true);
    // For a view or paint position the previous item is preferred; the first item falls back to
    // the next one, which is end() when it is the only item.
    auto replacement = [&](ListItem i) { return i != items.begin() ? std::prev(i) : std::next(i); };
    if (selected == victim) {
        const ListItem next = std::next(victim);
        // Selection moves down first and up only at the end: removing B from A, B, C selects C,
        // and removing C selects B. The notice goes out while the removed item is still in the
        // list, so indices taken in the callback still count it.
        selected = next != items.end() ? next : (victim != items.begin() ? std::prev(victim) : items.end());
        NotifySelection();
    }
    if (firstVisible == victim) {
        firstVisible = replacement(victim);
    }
    if (lastPainted == victim) {
        lastPainted = replacement(victim);
    }
    items.erase(victim);
    if (item == victim) {
        item = items.end();  // a caller's own copy would dangle
    }
    layoutDirty = 1;
}

void ListBoxWidget::Clear() {
    // Has to run while the items exist, because the rename callback is given the selected item and
    // its text. No selection notice is sent for the clearing itself.
    EndRename(true);
    items.clear();
    selected = items.end();
    firstVisible = items.end();
    lastPainted = items.end();
    layoutDirty = 1;
}

void ListBoxWidget::SetItemText(ListItem item, const std::string& text) {
    if (item != items.end()) {
        *item = text;
    }
    layoutDirty = 1;
}

void ListBoxWidget::Select(ListItem item, bool notify) {
    // A running rename is committed before selected changes; EndRename writes the typed text
    // through selected, so the reverse order would rename the wrong item.
    if (renaming && item != selected) {
        EndRename(false);
    }
    const bool changed = item != selected;
    selected = item;
    if (notify && changed) {
        NotifySelection();
    }
    layoutDirty = 1;
}

void ListBoxWidget::SelectAndNotify(ListItem item) { Select(item, true); }

void ListBoxWidget::EnsureSelectionVisible() {
    if (selected == items.end()) {
        return;
    }
    // Scrolls as little as possible. An item above the view becomes the top row, one below it the
    // bottom row: with 10 rows, item 20 leads to first 11, showing 11 to 20.
    const uint32_t index = IndexOf(selected), first = FirstVisibleIndex();
    if (index < first) {
        ScrollTo(index);
    } else if (visibleRows > 0 && index >= first + visibleRows) {
        ScrollTo(index - visibleRows + 1);
    }
}

void ListBoxWidget::BeginRenameSelected() {
    // Scrolling comes first because BeginRename refuses an item outside the visible rows.
    EnsureSelectionVisible();
    if (!renaming) {
        BeginRename();
    }
}

void ListBoxWidget::SetRenameAllowed(bool allowed) {
    renameAllowed = allowed ? 1 : 0;
    if (!allowed) {
        EndRename(false);
    }
}

// Nothing is stored here. With notify false the call only requests a refresh, which reads the
// state from the owner again.
void ListBoxWidget::SetItemChecked(ListItem item, bool state, bool notify) {
    if (notify) {
        ReportCheck(item, state);
    }
    layoutDirty = 1;
}

void ListBoxWidget::UpdateThumbSize() {
    if (items.size() > visibleRows) {
        thumbHeight = ThumbHeightFor(items.size());
    }
}

// Set the gap before SetFont, which is where it is added into the row height; the next layout
// alone only moves the labels.
void ListBoxWidget::SetRowGap(int32_t gap) {
    rowGap = gap;
    layoutDirty = 1;
}

void ListBoxWidget::StopDrag() { EndDrag(); }

void ListBoxWidget::ScrollTo(uint32_t index) {
    // Clamping here lets callers pass any target beyond the end. A scroll that changes nothing
    // returns early and leaves a running rename open; a real one commits it, since the edit box
    // sits on a fixed row.
    index = std::min(index, LastFullPage());
    if (index == FirstVisibleIndex()) {
        return;
    }
    EndRename(false);
    firstVisible = ItemAt(index);
    layoutDirty = 1;
}

void ListBoxWidget::BeginRename() {
    if (!renameAllowed || renaming || selected == items.end()) {
        return;
    }
    const uint32_t index = IndexOf(selected), first = FirstVisibleIndex();
    // The item must be in view, because the edit box is laid over its row. The first fixedItems
    // entries cannot be renamed.
    if (index < first || index >= first + visibleRows || index < fixedItems) {
        return;
    }
    // The edit box takes its position from the highlight, which is up to date only after a layout.
    if (layoutDirty) {
        Layout();
    }
    renameRow = int32_t(index - first);
    if (size_t(renameRow) < rows.size()) {
        Show(rows[size_t(renameRow)].label, false);
    }
    Show(highlight, false);
    renameBox->SetRect(highlight->x + 1, highlight->y - 1, highlight->width - 2, highlight->height);
    renameBox->SetText(*selected);
    BringChildToFront(renameBox);
    Show(renameBox, true);
    // Set before the focus moves, so any callback fired from SetFocus already finds the rename
    // running.
    renaming = 1;
    if (host != nullptr) {
        host->SetFocus(renameBox);
    }
}

void ListBoxWidget::EndRename(bool cancel) {
    if (!renaming) {
        return;
    }
    std::string text = renameBox->GetText();
    text.erase(text.find_last_not_of(' ') + 1);  // npos + 1 = 0 clears a text of spaces
    renameBox->SetText(text);
    if (!cancel && !text.empty() && selected != items.end()) {
        bool taken = false;
        // The item itself is skipped, so confirming an unchanged name is no clash. A name another
        // item holds is dropped and the old one stays.
        if (uniqueNames) {
            for (auto it = items.begin(); it != items.end(); ++it) {
                taken = taken || (it != selected && *it == text);
            }
        }
        if (!taken) {
            *selected = text;
            if (renameRow >= 0 && size_t(renameRow) < rows.size()) {
                rows[size_t(renameRow)].label->SetText(text);
            }
        }
    }
    Show(renameBox, false);
    Show(highlight, true);
    if (renameRow >= 0 && size_t(renameRow) < rows.size()) {
        Show(rows[size_t(renameRow)].label, true);
    }
    renameRow = -1;
    // Cleared before the focus moves: taking it from the edit box can fire the focus-lost
    // callback, which calls back into this method and must find nothing left to do.
    renaming = 0;
    if (host != nullptr) {
        host->SetFocus(this);
    }
    layoutDirty = 1;
    // Runs last, when the state is consistent again, and also after a cancel or a rejected name.
    // The text passed is what the item now holds, or empty without a selection.
    if (renameCallback != nullptr) {
        std::string itemText = selected != items.end() ? *selected : std::string();
        renameCallback(renameContext, id, &selected, &itemText);
    }
}

// Modes: 1 paints check states over rows, 2 drags the thumb, 3 pages along the track, 4 and 5
// repeat the up and down arrow; 0 is no drag. If there is no host or the timer cannot be had, the
// mode falls back to 0.
void ListBoxWidget::StartDrag(uint32_t mode) {
    // One repeat timer at most: a running one is not overwritten and left behind.
    if (host != nullptr && timerId != 0) {
        host->KillTimer(timerId);
    }
    timerId = 0;
    dragMode = mode;
    if (host == nullptr) {
        dragMode = 0;
        return;
    }
    host->SetCapture(this);
    timerId = host->SetTimer(this, LIST_REPEAT_MS, false);
    if (timerId == 0) {
        dragMode = 0;
        if (host->capture == this) {
            host->ReleaseCapture();
        }
    }
}

// Does no harm when no drag runs, and leaves another widget's capture alone. Resetting lastPainted
// keeps the next paint drag from joining up with this one.
void ListBoxWidget::EndDrag() {
    if (host != nullptr) {
        if (host->capture == this) {
            host->ReleaseCapture();
        }
        if (timerId != 0) {
            host->KillTimer(timerId);
        }
    }
    timerId = 0;
    dragMode = 0;
    lastPainted = items.end();
}

// A fast pointer skips rows between two moves, so everything from the last painted item to the
// current one is reported, in either direction. Both ends are included, so an item can be reported
// repeatedly with the same state.
void ListBoxWidget::PaintRange(ListItem from, ListItem to) {
    if (from == items.end()) {
        from = to;
    }
    uint32_t a = IndexOf(from), b = IndexOf(to);
    if (a > b) {
        std::swap(a, b);
    }
    ListItem item = ItemAt(a);
    for (uint32_t i = a; i <= b && item != items.end(); ++i, ++item) {
        ReportCheck(item, paintState != 0);
    }
    lastPainted = to;
}

void ListBoxWidget::PressRows(MouseEventKind kind, int32_t y) {
    if (items.empty()) {
        return;
    }
    const int32_t rh = rowHeight != 0 ? rowHeight : 1;
    const int32_t span = height - height % rh;
    // With no whole row there is nothing to hit.
    if (visibleRows == 0 || span <= 0) {
        return;
    }
    // The 2 matches the highlight's top offset in Layout. With height 100, rows of 18 and 5
    // visible, span is 90, so y = 40 gives 38 * 5 / 90 = row 2. Points above the list count as row
    // 0, points below the last whole row as that row.
    int32_t r = std::max<int32_t>(0, int32_t(int64_t(y - 2) * visibleRows / span));
    if (r >= int32_t(visibleRows)) {
        EndRename(false);
        r = int32_t(visibleRows) - 1;
    }
    const ListItem item = ItemAt(FirstVisibleIndex() + uint32_t(r));
    if (item == items.end()) {
        EndRename(false);
        return;
    }
    // Also reached by moves with the button held, so the selection follows the pointer. The rename
    // ends first, while selected still names the item being edited.
    if (item != selected) {
        EndRename(false);
        selected = item;
        NotifySelection();
        layoutDirty = 1;
    }
    if (dragMode == 1) {
        PaintRange(lastPainted, item);
    } else if (kind == MOUSE_DOWN && HasCheckColumn()) {
        // The first item pressed is flipped, and its new state applies to every item the drag then
        // crosses, instead of flipping each one.
        paintState = IsChecked(selected) ? 0 : 1;
        ReportCheck(selected, paintState != 0);
        StartDrag(1);
        lastPainted = selected;
    }
}

void ListBoxWidget::PressArrows(MouseEventKind kind, int32_t x, int32_t y) {
    // Like the track, the arrows start a repeat only when no drag runs.
    if (kind != MOUSE_DOWN || dragMode != 0) {
        return;
    }
    const uint32_t first = FirstVisibleIndex();
    if (OverUpArrow(x, y)) {
        // The press scrolls one row straight away and the timer repeats it. At the end of the
        // range no drag is started.
        if (first > 0) {
            ScrollTo(first - 1);
            StartDrag(4);
        }
    } else if (OverDownArrow(x, y)) {
        if (first + visibleRows < items.size()) {
            ScrollTo(first + 1);
            StartDrag(5);
        }
    }
}

void ListBoxWidget::PageBy(int32_t direction) {
    const uint32_t first = FirstVisibleIndex();
    if (direction < 0) {
        // Tested before subtracting because the indices are unsigned: from 4 with 10 rows the
        // result is 0, not a wrapped value. Paging down needs no test, as ScrollTo clamps it.
        ScrollTo(first > visibleRows ? first - visibleRows : 0);
    } else {
        ScrollTo(first + visibleRows);
    }
}

void ListBoxWidget::PressTrack(MouseEventKind kind, int32_t y) {
    if (kind == MOUSE_DOWN && dragMode == 0) {
        if (y >= thumbY && y <= thumbY + thumbHeight) {
            // Remembers where on the thumb it was grabbed, so it does not jump under the pointer:
            // thumb top 93 and a press at 100 give 7, which each later move subtracts.
            grabOffset = y - thumbY;
            StartDrag(2);
        } else {
            grabOffset = -1;
            StartDrag(3);
            PageBy(y < thumbY ? -1 : 1);
        }
        return;
    }
    // Only a thumb drag reacts to moves; paging along the track goes on from the timer.
    if (kind != MOUSE_MOVE || dragMode != 2 || items.size() <= visibleRows) {
        return;
    }
    const int32_t yp = y - grabOffset;
    if (yp < DRAG_MARGIN) {
        ScrollTo(0);
    } else if (yp >= height - thumbHeight - DRAG_MARGIN) {
        ScrollTo(LastFullPage());
    } else {
        // Above 0 here, because the two tests before have taken the ends. With height 236, a thumb
        // of 50, 40 items and 10 rows, travel is 152 and a thumb top of 93 gives 76 / 152 * 30 =
        // 15, the index Layout would draw there.
        const double travel = double(height - 2 * DRAG_MARGIN - thumbHeight);
        ScrollTo(uint32_t(std::floor((yp - DRAG_MARGIN) / travel * double(items.size() - visibleRows) + 0.5)));
    }
}

bool ListBoxWidget::OnMouse(HWND, MouseEventKind kind, uint32_t modifiers, int32_t px, int32_t py) {
    switch (kind) {
    case MOUSE_DOWN:
    case MOUSE_MOVE: {
        if (!(modifiers & MODIFIER_LEFT_BUTTON)) {
            break;
        }
        if (host != nullptr) {
            // While renaming, the focus goes to the edit box; giving it to the list box would fire
            // the focus-lost callback and end the rename.
            host->SetFocus(renaming ? static_cast<Widget*>(renameBox) : this);
        }
        // Handled before the rows, and in the edit box's own coordinates, so a click inside the
        // text does not count as a press on the list.
        if (renaming && px >= renameBox->x && px <= renameBox->x + renameBox->width && py >= renameBox->y &&
            py <= renameBox->y + renameBox->height) {
            renameBox->OnMouse(nullptr, MOUSE_DOWN, modifiers, px - renameBox->x, py - renameBox->y);
            break;
        }
        // A running drag keeps its handler wherever the pointer goes, so painting across the
        // scroll bar still paints rows. For modes 4 and 5 the call returns at once and the timer
        // does the work.
        if (dragMode == 0) {
            if (thumb->visible && InBarColumns(px)) {
                if (InArrowRows(py)) {
                    PressArrows(kind, px, py);
                } else {
                    PressTrack(kind, py);
                }
            } else {
                PressRows(kind, py);
            }
        } else if (dragMode == 1) {
            PressRows(kind, py);
        } else if (dragMode == 2 || dragMode == 3) {
            PressTrack(kind, py);
        } else {
            PressArrows(kind, px, py);
        }
        break;
    }
    case MOUSE_DOUBLE_CLICK:
        // A double click on the highlight starts a rename. On the scroll bar it counts as another
        // press, so quick clicking keeps scrolling.
        if (highlight->visible && px >= highlight->x && px <= highlight->x + highlight->width &&
            py >= highlight->y && py <= highlight->y + highlight->height) {
            BeginRename();
        } else if (thumb->visible && InBarColumns(px)) {
            if (!InArrowRows(py)) {
                PressTrack(MOUSE_DOWN, py);
            } else {
                PressArrows(MOUSE_DOWN, px, py);
            }
        }
        break;
    case MOUSE_UP:
        EndDrag();
        break;
    }
    return true;
}

bool ListBoxWidget::StepSelection(int32_t direction, bool paint, bool notify) {
    // Tests for no selection first, since stepping from end() is not allowed. False tells callers
    // with a loop that the list's end is reached.
    if (selected == items.end() ||
        (direction < 0 ? selected == items.begin() : std::next(selected) == items.end())) {
        return false;
    }
    Select(direction < 0 ? std::prev(selected) : std::next(selected), false);
    if (paint) {
        PaintRange(selected, selected);
    }
    if (notify) {
        NotifySelection();
    }
    return true;
}

bool ListBoxWidget::OnMouseWheel(HWND, uint32_t, int32_t delta, int32_t, int32_t) {
    const int64_t accumulated = int64_t(delta) + wheelRemainder;
    int64_t notches = accumulated / 120;
    // Keeps what is left of a notch for the next event: three deltas of 50 scroll one row and
    // leave 30. Division truncates towards zero, so the remainder keeps the sign of the movement.
    wheelRemainder = int32_t(accumulated % 120);
    EndRename(false);
    for (; notches > 0; --notches) {
        const uint32_t first = FirstVisibleIndex();
        if (first == 0) {
            break;
        }
        ScrollTo(first - 1);
        if (dragMode == 1) {
            StepSelection(-1, true, true);  // while painting, the selection follows the view
        }
    }
    for (; notches < 0 && items.size() > visibleRows; ++notches) {
        const uint32_t first = FirstVisibleIndex();
        if (first >= LastFullPage()) {
            break;
        }
        ScrollTo(first + 1);
        if (dragMode == 1) {
            StepSelection(1, true, true);
        }
    }
    layoutDirty = 1;
    return true;
}

void ListBoxWidget::OnTimer() {
    const int32_t px = GetPointerX(), py = GetPointerY();
    const uint32_t first = FirstVisibleIndex();
    switch (dragMode) {
    case 3:
        // Pages until the thumb lies under the pointer, then idles without ending the drag. thumbY
        // changes only in Layout, so each tick compares against the last layout.
        if (py < thumbY) {
            PageBy(-1);
        } else if (py > thumbY + thumbHeight) {
            PageBy(1);
        }
        break;
    case 4:
        // Off the arrow the repeat merely pauses; it resumes when the pointer returns with the
        // button still held.
        if (OverUpArrow(px, py) && first > 0) {
            ScrollTo(first - 1);
        }
        break;
    case 5:
        if (OverDownArrow(px, py) && first < LastFullPage()) {
            ScrollTo(first + 1);
        }
        break;
    case 1: {
        if (selected == items.end() || (py >= 0 && py < height)) {
            break;
        }
        // Beyond an edge the view and the selection move by the same count, each
        // stopping at its own end; every item entered is painted.
        const int32_t direction = py < 0 ? -1 : 1;
        const int64_t distance = py < 0 ? -int64_t(py) : int64_t(py) - height;
        // Speed grows with the distance from the edge: 60 pixels out gives 1 + 3 * 2 = 7 rows a
        // tick, and never more than there are items.
        const uint32_t steps = uint32_t(std::min<int64_t>(1 + 3 * (distance / 25), int64_t(items.size())));
        ScrollTo(direction < 0 ? (first > steps ? first - steps : 0) : first + steps);
        bool moved = false;
        // The steps run without a notice each, so a tick sends at most one selection notice, after
        // the painting.
        for (uint32_t i = 0; i < steps && StepSelection(direction, true, false); ++i) {
            moved = true;
        }
        if (moved) {
            NotifySelection();
        }
        break;
    }
    case 2:
        break;
    default:
        if (host != nullptr && timerId != 0) {
            host->KillTimer(timerId);
        }
        timerId = 0;
        break;
    }
}

void ListBoxWidget::MoveSelection(int32_t steps) {
    EndDrag();
    if (selected == items.end()) {
        // Without a selection any arrow or page key picks the first item, whatever the step count.
        // Otherwise each step sends its own notice.
        SelectAndNotify(items.begin());
    } else {
        for (int32_t i = 0; i < std::abs(steps); ++i) {
            if (!StepSelection(steps < 0 ? -1 : 1, false, true)) {
                break;
            }
        }
    }
    EnsureSelectionVisible();
}

bool ListBoxWidget::OnKey(HWND, KeyEventKind kind, uint32_t, uint32_t key) {
    if (kind == KEY_CHAR) {
        // With a check column Enter and Space toggle the item; without one Enter starts a rename,
        // and only F2 or a double click does so in a checked list.
        if (HasCheckColumn() && (key == KEYCODE_ENTER || key == KEYCODE_SPACE) && selected != items.end()) {
            EnsureSelectionVisible();
            if (layoutDirty) {
                Layout();
            }
            ReportCheck(selected, !IsChecked(selected));
            layoutDirty = 1;
            return true;
        }
        if (!HasCheckColumn() && key == KEYCODE_ENTER && selected != items.end()) {
            EnsureSelectionVisible();
            BeginRename();
            return true;
        }
        return false;
    }
    // The empty test also protects the End key below, which steps back from items.end().
    if (kind != KEY_DOWN || items.empty()) {
        return false;
    }
    const int32_t page = int32_t(visibleRows);  // no whole row: a page moves nothing
    switch (key) {
    case KEYCODE_BACK:
    case KEYCODE_DELETE:
        // The list box removes nothing itself; the owner decides, normally by calling RemoveItem.
        if (deleteCallback != nullptr) {
            deleteCallback(deleteContext, id);
        }
        return true;
    case KEYCODE_F2:
        if (selected != items.end()) {
            EnsureSelectionVisible();
            BeginRename();
        }
        return true;
    case KEYCODE_HOME:
    case KEYCODE_END:
        SelectAndNotify(key == KEYCODE_HOME ? items.begin() : std::prev(items.end()));
        EnsureSelectionVisible();
        return true;
    case KEYCODE_UP:
        MoveSelection(-1);
        return true;
    case KEYCODE_DOWN:
        MoveSelection(1);
        return true;
    case KEYCODE_PAGE_UP:
        MoveSelection(-page);
        return true;
    case KEYCODE_PAGE_DOWN:
        MoveSelection(page);
        return true;
    default:
        return false;
    }
}

void ListBoxWidget::Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
                         int32_t clipBottom) {
    if (absoluteX >= clipRight || absoluteY >= clipBottom) {
        return;
    }
    if (layoutDirty) {
        Layout();
    }
    const int32_t w = width, h = height;
    // The text limit in label coordinates. At width 200 with a scroll bar it is 177, and a label
    // at x = 6 ends at 183, just left of the bar at 184; with a check column 165 from x = 18 ends
    // at 183 as well.
    int32_t reserve = w - 7;
    if ((thumb->visible || style == LIST_ALWAYS_SCROLL_BAR) && style != LIST_NO_SCROLL_BAR) {
        LineParams line = SolidLineParams(bits, format, stride, colour, effectiveTransparency, clipRight, clipBottom);
        auto draw = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            line.x0 = absoluteX + x0;
            line.y0 = absoluteY + y0;
            line.x1 = absoluteX + x1;
            line.y1 = absoluteY + y1;
            DrawLine(&line);
        };
        const int32_t bar = w - BAR_WIDTH;
        draw(bar, 0, bar, h - 1);
        draw(bar, ARROW_ROWS, w - 1, ARROW_ROWS);
        draw(bar, h - 1 - ARROW_ROWS, w - 1, h - 1 - ARROW_ROWS);
        // Triangles of four rows, 9 pixels wide at the base, pointing away from the track.
        for (int32_t k = 0; k < 4; ++k) {
            draw(w - THUMB_INSET + k, 9 - k, w - 5 - k, 9 - k);
            draw(w - THUMB_INSET + k, h - 10 + k, w - 5 - k, h - 10 + k);
        }
        reserve = w - 7 - BAR_WIDTH;
    }
    if (HasCheckColumn()) {
        reserve -= 12;
    }
    // Set on every draw because the limit depends on whether the bar shows; longer texts are cut
    // off there instead of running over it.
    for (ListRow& row : rows) {
        row.label->clipRect[0] = 0;
        row.label->clipRect[1] = 0;
        row.label->clipRect[2] = reserve;
        row.label->clipRect[3] = h;
    }
    // Raised each time because RebuildRows adds new row widgets later than the highlight.
    BringChildToFront(highlight);
    Widget::Draw(bits, format, stride, clipRight, clipBottom);
}
