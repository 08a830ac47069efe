// A list of strings in fixed-height rows: one selected item under a translucent
// highlight, a scroll bar with arrows, a draggable thumb, paging and auto-repeat,
// wheel and keyboard navigation, in-place renaming through an edit box and an optional
// check column whose states the owner keeps and reports through callbacks.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "ui/box_widget.h"
#include "ui/edit_widget.h"
#include "ui/label_widget.h"

// A style of 5 or 6 carries the check bit but equals neither 1 nor 2, so a comparison with these
// two whole values does not match once LIST_CHECK_COLUMN is added.
constexpr uint32_t LIST_NO_SCROLL_BAR = 1;      // whole style value
constexpr uint32_t LIST_ALWAYS_SCROLL_BAR = 2;  // whole style value
constexpr uint32_t LIST_CHECK_COLUMN = 4;       // style bit
constexpr uint32_t LIST_REPEAT_MS = 200;

// An item is its position in the list; the list's end means none.
typedef std::list<std::string>::iterator ListItem;

// The item arrives as a pointer to an iterator, so the text is two dereferences away. As the
// list's end stands for none, compare with End() before the second one.
typedef void (*ListSelectionCallback)(void* context, uint32_t id, ListItem* selected);
// itemText is a non-const pointer, so the callback is able to alter the string it points to.
typedef void (*ListRenameCallback)(void* context, uint32_t id, ListItem* selected, std::string* itemText);
typedef void (*ListCheckCallback)(void* context, uint32_t id, ListItem* item, bool newState);
typedef void (*ListDeleteCallback)(void* context, uint32_t id);
// Answers two questions at once: one state through the return value, the other through greyed. It
// takes an index, whereas ListCheckCallback takes an item.
typedef bool (*ListQueryCheckCallback)(void* context, uint32_t index, bool* greyed);

// The pointers are plain and the struct has no destructor, so erasing a row from the vector frees
// no widget, and a copied row shares its widgets with the original.
struct ListRow {
    LabelWidget* label;
    BoxWidget* checkFrame;
    BoxWidget* tick;
};

class ListBoxWidget : public Widget {
public:
    ListBoxWidget(WidgetHost* host, uint32_t id);
    ~ListBoxWidget() override;
    void Draw(pixel** bits, const PixelFormat* format, int32_t stride, int32_t clipRight,
              int32_t clipBottom) override;
    bool OnMouse(HWND window, MouseEventKind kind, uint32_t modifiers, int32_t x, int32_t y) override;
    bool OnMouseWheel(HWND window, uint32_t modifiers, int32_t delta, int32_t x, int32_t y) override;
    bool OnKey(HWND window, KeyEventKind kind, uint32_t modifiers, uint32_t key) override;
    void OnTimer() override;
    void OnRectChanged() override;
    void OnColourChanged() override;
    void OnTransparencyChanged() override;

    bool SetFont(HFONT font, uint32_t colour, int32_t spacing);
    void InsertItem(ListItem before, const std::string& text);
    // Taken by non-const reference, so the caller needs a variable to pass, and its iterator may
    // be changed by the call.
    void RemoveItem(ListItem& item);
    void Clear();
    void SetItemText(ListItem item, const std::string& text);
    void Select(ListItem item, bool notify);
    void EnsureSelectionVisible();
    void BeginRenameSelected();
    void SetRenameAllowed(bool allowed);
    void SetItemChecked(ListItem item, bool state, bool notify);
    void UpdateThumbSize();
    void SetRowGap(int32_t gap);
    void StopDrag();

    void Layout();
    void RebuildRows();
    void RefreshRows();
    void BeginRename();
    void EndRename(bool cancel);

    // A std::list keeps its end iterator through insertions and erasures, so this can be compared
    // with at any time, but it must not be dereferenced.
    ListItem End() { return items.end(); }
    // List iterators cannot be subtracted, so a position has to be counted by stepping from node
    // to node.
    uint32_t IndexOf(ListItem item) const;
    ListItem ItemAt(uint32_t index);
    uint32_t FirstVisibleIndex() const;

    uint8_t layoutDirty = 1;
    uint32_t style = 0;
    // These four pointers have no default here and hold no usable value until they are assigned.
    BoxWidget* frame;
    BoxWidget* highlight;
    BoxWidget* thumb;
    EditWidget* renameBox;
    uint8_t renameAllowed = 1;
    uint8_t uniqueNames = 0;
    std::vector<ListRow> rows;
    int32_t laidOutHeight = 0;
    std::list<std::string> items;
    HFONT font;
    uint32_t textColour = 0xFFFFFF;
    int32_t charSpacing = 0;
    int32_t rowGap = 2;
    int32_t rowHeight = 0;
    // Inserting or erasing other items leaves this iterator valid, but erasing the item it names
    // does not, so it must be moved off first. Like selected and lastPainted it has no default,
    // and needs a value before it is compared.
    ListItem firstVisible;
    ListItem selected;
    uint32_t visibleRows = 0;
    uint8_t renaming = 0;
    uint32_t fixedItems = 0;
    uint8_t paintState = 0;
    ListItem lastPainted;
    int32_t thumbHeight = 10;
    int32_t thumbY = 0;
    int32_t grabOffset = -1;
    int32_t wheelRemainder = 0;
    uint32_t dragMode = 0;
    uint32_t timerId = 0;

    // Each callback starts null, so a call needs a null test first. Its context is a separate
    // field and has to be set along with it.
    ListSelectionCallback selectionCallback = nullptr;
    void* selectionContext = nullptr;
    ListRenameCallback renameCallback = nullptr;
    void* renameContext = nullptr;
    ListCheckCallback checkCallback = nullptr;
    void* checkContext = nullptr;
    ListDeleteCallback deleteCallback = nullptr;
    void* deleteContext = nullptr;
    ListQueryCheckCallback queryCheckCallback = nullptr;
    void* queryCheckContext = nullptr;

private:
    // Static functions have no this pointer, so these three can reach the list box only through
    // context.
    static void OnRenameEnter(void* context, uint32_t id);
    static void OnRenameEscape(void* context, uint32_t id);
    static void OnRenameFocusLost(void* context, uint32_t id);
    bool HasCheckColumn() const { return (style & LIST_CHECK_COLUMN) != 0; }
    bool ScrollBarReserved() const;
    uint32_t LastFullPage() const;
    bool IsChecked(ListItem item);
    void NotifySelection();
    void ReportCheck(ListItem item, bool state);
    void ScrollTo(uint32_t index);
    void SelectAndNotify(ListItem item);
    void PaintRange(ListItem from, ListItem to);
    void StartDrag(uint32_t mode);
    void EndDrag();
    void PressRows(MouseEventKind kind, int32_t y);
    void PressArrows(MouseEventKind kind, int32_t x, int32_t y);
    void PressTrack(MouseEventKind kind, int32_t y);
    void PageBy(int32_t direction);
    void MoveSelection(int32_t steps);
    // Moves the selection one item (committing a rename), optionally painting the item
    // entered and reporting it; false at either end.
    bool StepSelection(int32_t direction, bool paint, bool notify);
    bool InBarColumns(int32_t x) const;
    bool InArrowRows(int32_t y) const;
    bool OverUpArrow(int32_t x, int32_t y) const;
    bool OverDownArrow(int32_t x, int32_t y) const;
    int32_t ThumbHeightFor(size_t count) const;
    void DeleteRows();
    int32_t renameRow = -1;
};
