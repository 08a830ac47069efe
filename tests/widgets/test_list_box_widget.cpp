/*
 * Drives ListBoxWidget by calling its mouse, key, wheel and timer handlers directly, then checks
 * selection, scroll position, callback reports, geometry and drawn pixels. Most tests share a
 * fixture whose callbacks turn list items into indices and append them to vectors, so a test
 * compares whole sequences of reports. Selection and scroll position are read straight after a
 * handler, while Layout or a draw comes before most reads of thumb, row and highlight geometry.
 * Tests that count host timers use a real window and are skipped where none can be made. Because
 * the host keeps raw pointers to widgets for focus and capture, the order of teardown matters
 * throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_window.h"
#include "tests/ui/canvas.h"
#include "tests/widgets/text_fixture.h"
#include "ui/list_box_widget.h"
#include "ui/widget_host.h"

namespace {

// Press positions are derived from these. The scroll bar takes the last 16 columns, so x = W - 8
// is its middle, y = H - 5 lies in the bottom arrow box that starts at H - 16, and y = H - 20 lies
// in the track just above it.
constexpr int32_t W = 120, H = 190;

// Owns one list box with id 9 on a host that is given no window. The host is declared before the
// list pointer, so it is already built when the constructor passes its address on.
struct ListFixture : ::testing::Test {
    ListFixture() : host(""), list(new ListBoxWidget(&host, 9)) {
        list->SetRect(0, 0, W, H);
        EXPECT_TRUE(list->SetFont(TestFont(), 0xFFFFFF, 0));
        // Read after SetFont, so that RowY and the expected geometry use the row height that
        // belongs to the test font.
        rh = list->rowHeight;
        list->selectionCallback = &ListFixture::OnSelection;
        list->selectionContext = this;
        list->renameCallback = &ListFixture::OnRename;
        list->renameContext = this;
        list->checkCallback = &ListFixture::OnCheck;
        list->checkContext = this;
        list->queryCheckCallback = &ListFixture::OnQuery;
        list->queryCheckContext = this;
    }
    ~ListFixture() override {
        // The host outlives the list here, so its pointers to the list or to the list's rename box
        // are dropped before the delete.
        host.capture = nullptr;
        host.focused = nullptr;
        delete list;
    }
    // Appends without clearing, and both the names and the size of checks start afresh at each
    // call: Fill(5) then Fill(15) gives 20 items, with item0 to item4 present twice and 15 entries
    // in checks. Tests that need a known list call Clear first.
    void Fill(int n) {
        for (int i = 0; i < n; ++i) {
            list->InsertItem(list->End(), "item" + std::to_string(i));
        }
        checks.assign(size_t(n), false);
        list->Layout();
    }
    // The end iterator becomes -1, so "nothing selected" can stand in the same vectors as real
    // indices.
    int Index(ListItem item) { return item == list->End() ? -1 : int(list->IndexOf(item)); }
    // Static because the list stores a plain function pointer; the fixture comes back through the
    // context. The index is worked out during the call, so for a removal it counts the item that
    // is about to go.
    static void OnSelection(void* c, uint32_t id, ListItem* item) {
        auto* self = static_cast<ListFixture*>(c);
        EXPECT_EQ(id, 9u);
        self->selections.push_back(self->Index(*item));
    }
    static void OnRename(void* c, uint32_t, ListItem* item, std::string* text) {
        auto* self = static_cast<ListFixture*>(c);
        self->renames.push_back({self->Index(*item), *text});
    }
    // Records the report and leaves checks untouched. What OnQuery answers therefore changes only
    // when a test writes to checks itself.
    static void OnCheck(void* c, uint32_t, ListItem* item, bool state) {
        auto* self = static_cast<ListFixture*>(c);
        self->reportedChecks.push_back({self->Index(*item), state});
    }
    // Answers from checks, the tests' own model of the check states. Indices past its end count as
    // unchecked, which covers lists filled in more than one step.
    static bool OnQuery(void* c, uint32_t index, bool* greyed) {
        auto* self = static_cast<ListFixture*>(c);
        *greyed = int(index) == self->greyedIndex;
        return index < self->checks.size() && self->checks[index];
    }
    // Middle of visible row r, counted from 0 below a top margin of 2 pixels. With rh 12, row 1
    // gives 2 + 12 + 6 = 20. This is a screen row, so the item hit also depends on the first
    // visible one.
    int32_t RowY(int32_t r) const { return 2 + r * rh + rh / 2; }
    void Press(int32_t x, int32_t y) { list->OnMouse(nullptr, MOUSE_DOWN, MODIFIER_LEFT_BUTTON, x, y); }
    void Release() { list->OnMouse(nullptr, MOUSE_UP, 0, 0, 0); }
    void Key(uint32_t key) { list->OnKey(nullptr, KEY_DOWN, 0, key); }

    WidgetHost host;
    ListBoxWidget* list;
    int32_t rh = 0;
    std::vector<int> selections;
    std::vector<std::pair<int, std::string>> renames;
    std::vector<std::pair<int, bool>> reportedChecks;
    std::vector<bool> checks;
    // No item has index -1, so nothing is greyed until a test sets this.
    int greyedIndex = -1;
};

}  // namespace

TEST_F(ListFixture, RowsThumbAndHighlightGeometry) {
    ASSERT_GT(rh, 2);
    const uint32_t rows = uint32_t(H / rh);
    EXPECT_EQ(list->visibleRows, rows);
    EXPECT_EQ(list->rows.size(), rows);
    // The test reads rows[5] with five items in the list, so a sixth row has to exist, and it must
    // be blank.
    ASSERT_GE(rows, 6u);

    Fill(5);
    list->Select(list->ItemAt(1), false);
    list->Layout();
    EXPECT_FALSE(list->thumb->visible);
    // 117 pixels without a scroll bar; forcing the bar on below takes 16 more and leaves 101,
    // although five items need no scrolling.
    EXPECT_EQ(list->highlight->width, W - 3);
    EXPECT_EQ(list->highlight->y, rh + 2);
    EXPECT_EQ(list->rows[1].label->GetText(), "item1");
    EXPECT_EQ(list->rows[5].label->GetText(), "");
    list->style = LIST_ALWAYS_SCROLL_BAR;
    list->Layout();
    EXPECT_EQ(list->highlight->width, W - 19);
    Canvas canvas(W, H, 32);
    list->colour = 0x808080;
    canvas.Draw(*list);
    EXPECT_EQ(canvas.Raw(W - 16, 50), 0x808080u);  // the separator, drawn without a thumb
    EXPECT_TRUE(canvas.GuardIntact());

    list->style = 0;
    Fill(15);  // 20 items
    EXPECT_TRUE(list->thumb->visible);
    // The track of H - 36 = 154 pixels is scaled by the visible share of the items, with a floor
    // of 8. With 15 rows this is 154 * 15 / 20 = 115 after integer division.
    EXPECT_EQ(list->thumbHeight, std::max<int32_t>(8, (H - 36) * int32_t(rows) / 20));
    EXPECT_EQ(list->thumb->y, 18);
    // A hundred notches down are far more than 20 items allow, so this checks the clamp at the end
    // and not the step size.
    list->OnMouseWheel(nullptr, 0, -120 * 100, 5, 5);  // scrolled to the last full page
    list->Layout();
    EXPECT_EQ(list->FirstVisibleIndex(), 20 - rows);
    // At the end of the range the thumb stops 18 pixels above the bottom, mirroring the 18 pixels
    // it keeps from the top.
    EXPECT_EQ(list->thumb->y, H - 18 - list->thumbHeight);
}

TEST_F(ListFixture, RemovingMovesTheSelection) {
    Fill(3);
    list->Select(list->ItemAt(2), false);
    // RemoveItem takes the iterator by reference and changes it, so each removal here goes through
    // a named variable. The selected last item hands the selection to its predecessor, reported as
    // 1.
    ListItem last = list->ItemAt(2);
    list->RemoveItem(last);
    EXPECT_EQ(selections, std::vector<int>{1});
    ListItem middle = list->ItemAt(0);
    list->RemoveItem(middle);  // not selected: nothing reported
    EXPECT_EQ(selections, std::vector<int>{1});
    // The item still selected has moved to index 0. Removing it leaves nothing to select, which is
    // reported as -1.
    ListItem only = list->ItemAt(0);
    list->RemoveItem(only);
    EXPECT_EQ(selections, (std::vector<int>{1, -1}));
    EXPECT_EQ(list->selected, list->End());
    // Removing the end iterator of an empty list must be a no-op, and the list must still lay out
    // and draw.
    ListItem none = list->End();
    list->RemoveItem(none);
    list->Layout();
    Canvas canvas(W, H, 32);
    canvas.Draw(*list);
    EXPECT_TRUE(canvas.GuardIntact());
}

TEST_F(ListFixture, RenameCommitsTrimmedTextOrKeepsTheOld) {
    // Each row types over item1. Trailing blanks are cut and leading ones kept; a name that is all
    // blanks, a duplicate while names must be unique, and Escape leave the old text in place.
    const struct {
        const char* typed;
        bool unique;
        uint32_t endKey;  // 13 commits, 27 cancels
        const char* stored;
    } cases[] = {
        {"new name   ", false, 13, "new name"},
        {"  lead", false, 13, "  lead"},
        {"    ", false, 13, "item1"},
        {"item2", true, 13, "item1"},
        {"item2", false, 13, "item2"},
        {"other", false, 27, "item1"},
    };
    for (const auto& c : cases) {
        list->Clear();
        Fill(3);
        // Emptied after the refill, so the count checked below belongs to this case alone.
        renames.clear();
        list->uniqueNames = c.unique;
        list->Select(list->ItemAt(1), false);
        list->BeginRenameSelected();
        ASSERT_TRUE(list->renaming) << c.typed;
        EXPECT_EQ(host.focused, list->renameBox);
        EXPECT_FALSE(list->rows[1].label->visible);
        for (const char* p = c.typed; *p; ++p) {  // the first character replaces the selection
            // The cast keeps a character above 127 from being sign-extended when char is signed
            // and widened to the 32-bit key.
            list->renameBox->OnKey(nullptr, KEY_CHAR, 0, uint8_t(*p));
        }
        list->renameBox->OnKey(nullptr, KEY_CHAR, 0, c.endKey);
        EXPECT_FALSE(list->renaming) << c.typed;
        EXPECT_EQ(*list->ItemAt(1), c.stored) << c.typed;
        // The callback runs once for each rename that ends, including refused and cancelled ones,
        // and carries the text that stays stored.
        ASSERT_EQ(renames.size(), 1u) << c.typed;
        EXPECT_EQ(renames[0], std::make_pair(1, std::string(c.stored)));
        EXPECT_EQ(host.focused, list);
        EXPECT_TRUE(list->rows[1].label->visible);
        EXPECT_FALSE(list->renameBox->visible);
    }
}

TEST_F(ListFixture, FixedItemsAreNotRenamed) {
    Fill(4);
    // The first two items can be selected but not renamed: a double click on row 0 or 1 selects it
    // and opens no edit box, while F2 on row 2 does.
    list->fixedItems = 2;
    for (int32_t r : {0, 1}) {
        Press(20, RowY(r));
        Release();
        list->OnMouse(nullptr, MOUSE_DOUBLE_CLICK, MODIFIER_LEFT_BUTTON, 20, RowY(r));
        EXPECT_EQ(list->IndexOf(list->selected), uint32_t(r));
        EXPECT_FALSE(list->renaming) << r;
    }
    Press(20, RowY(2));
    Release();
    Key(113);  // F2
    EXPECT_TRUE(list->renaming);
    // A wheel notch commits the rename before the view scrolls.
    list->renameBox->OnKey(nullptr, KEY_CHAR, 0, 'z');
    // The view is already at the top, so this upward notch has nowhere to scroll. The commit does
    // not depend on the view moving.
    list->OnMouseWheel(nullptr, 0, 120, 5, 5);
    EXPECT_FALSE(list->renaming);
    EXPECT_EQ(*list->ItemAt(2), "z");
    EXPECT_EQ(renames.size(), 1u);
}

TEST_F(ListFixture, PageDownSelectsOneItemAtATime) {
    Fill(30);
    const uint32_t rows = list->visibleRows;
    Key(36);  // Home
    // Drops what Home may have reported, so the size checked next is the number of steps made by
    // Page Down.
    selections.clear();
    Key(34);  // Page Down
    // Page Down walks the selection one item at a time and reports each step. With 15 rows it goes
    // from item 0 to item 15 in 15 reports, and the view moves by one so that item 15 fits at the
    // bottom.
    EXPECT_EQ(selections.size(), rows);
    EXPECT_EQ(list->IndexOf(list->selected), rows);
    EXPECT_EQ(list->FirstVisibleIndex(), 1u);  // shown as the last visible row
    Key(38);  // Up
    EXPECT_EQ(list->IndexOf(list->selected), rows - 1);
    Key(35);  // End
    EXPECT_EQ(list->IndexOf(list->selected), 29u);
    EXPECT_EQ(list->FirstVisibleIndex(), 30 - rows);
    selections.clear();
    Key(40);  // Down at the end: no change, nothing reported
    EXPECT_TRUE(selections.empty());
}

TEST_F(ListFixture, DownArrowRepeatsOnlyOverTheArrow) {
    Fill(30);
    // The press itself scrolls by one before any timer runs, and the captured pointer keeps the
    // repeat going until the release.
    Press(W - 8, H - 5);
    // The modes these tests meet are 0 for idle, 1 for painting checks, 2 for dragging the thumb,
    // 3 for paging in the track and 5 for repeating the down arrow.
    EXPECT_EQ(list->dragMode, 5u);
    EXPECT_EQ(list->FirstVisibleIndex(), 1u);
    EXPECT_EQ(host.capture, list);
    // OnTimer gets no coordinates and takes the pointer from the host, so a test places it there
    // before each tick.
    host.lastPointerX = W - 8;
    host.lastPointerY = H - 5;
    list->OnTimer();
    list->OnTimer();
    EXPECT_EQ(list->FirstVisibleIndex(), 3u);
    // Off the arrow a tick scrolls nothing, yet the drag stays active; the release is what ends
    // the mode, the capture and the timer.
    host.lastPointerY = H / 2;
    list->OnTimer();
    EXPECT_EQ(list->FirstVisibleIndex(), 3u);
    Release();
    EXPECT_EQ(list->dragMode, 0u);
    EXPECT_EQ(host.capture, nullptr);
    EXPECT_EQ(list->timerId, 0u);
}

TEST_F(ListFixture, TrackPagesAndThumbDrags) {
    Fill(30);
    const uint32_t rows = list->visibleRows;
    Press(W - 8, H - 20);  // the track below the thumb
    EXPECT_EQ(list->dragMode, 3u);
    // The view cannot go past 30 - rows, so a full page is expected only as long as 2 * rows is at
    // most 30, as with 15 rows.
    EXPECT_EQ(list->FirstVisibleIndex(), rows);
    Release();
    // Paging moved the view, so the thumb has to be placed again before its position is used to
    // grab it.
    list->Layout();
    const int32_t grab = list->thumbY + 2;
    Press(W - 8, grab);
    EXPECT_EQ(list->dragMode, 2u);
    // The thumb is held 2 pixels below its top, so y = 10 asks for a top of 8, above the start of
    // its travel, and gives the first item. y = H asks for a place beyond the end and gives the
    // last page.
    list->OnMouse(nullptr, MOUSE_MOVE, MODIFIER_LEFT_BUTTON, W - 8, 10);
    EXPECT_EQ(list->FirstVisibleIndex(), 0u);
    list->OnMouse(nullptr, MOUSE_MOVE, MODIFIER_LEFT_BUTTON, W - 8, H);
    EXPECT_EQ(list->FirstVisibleIndex(), 30 - rows);
    Release();
}

TEST_F(ListFixture, CheckColumnPaintsByDragging) {
    list->style = LIST_CHECK_COLUMN;
    Fill(8);
    // x = 30 is right of the check frame, which spans x 6 to 13, so a press on the row's text
    // paints as well.
    Press(30, RowY(1));
    EXPECT_EQ(reportedChecks, (std::vector<std::pair<int, bool>>{{1, true}}));
    EXPECT_EQ(list->dragMode, 1u);
    for (int32_t r = 2; r <= 4; ++r) {
        list->OnMouse(nullptr, MOUSE_MOVE, MODIFIER_LEFT_BUTTON, 30, RowY(r));
    }
    // Each move paints from the last painted item to the new one.
    std::vector<int> painted;
    for (const auto& p : reportedChecks) {
        EXPECT_TRUE(p.second);
        painted.push_back(p.first);
    }
    EXPECT_EQ(painted.front(), 1);
    EXPECT_EQ(painted.back(), 4);
    for (int i = 2; i <= 4; ++i) {
        EXPECT_NE(std::find(painted.begin(), painted.end(), i), painted.end()) << i;
    }
    Release();
    const size_t count = reportedChecks.size();
    // The same movement after the release, with no button down, must add no report.
    list->OnMouse(nullptr, MOUSE_MOVE, 0, 30, RowY(6));
    EXPECT_EQ(reportedChecks.size(), count);
    // A checked item is painted unchecked; Space toggles the selection.
    checks[6] = true;
    Press(30, RowY(6));
    EXPECT_EQ(reportedChecks.back(), std::make_pair(6, false));
    Release();
    // Space also asks the query first. OnCheck did not change checks, so item 6 still counts as
    // checked and false is reported again; once the test clears the entry, the next Space reports
    // true.
    list->OnKey(nullptr, KEY_CHAR, 0, 32);
    EXPECT_EQ(reportedChecks.back(), std::make_pair(6, false));
    checks[6] = false;
    list->OnKey(nullptr, KEY_CHAR, 0, 32);
    EXPECT_EQ(reportedChecks.back(), std::make_pair(6, true));
    list->Layout();
    EXPECT_EQ(list->rows[0].label->x, 18);
    EXPECT_TRUE(list->rows[0].checkFrame->visible);
}

TEST_F(ListFixture, DegenerateSizesAreHarmless) {
    ListBoxWidget tiny(&host, 1);
    tiny.SetRect(0, 0, 10, 4);  // shorter than one row
    tiny.SetFont(TestFont(), 0xFFFFFF, 0);
    tiny.InsertItem(tiny.End(), "a");
    // The press, Page Down and three wheel notches each run with no whole row visible, where
    // divisions and clamps by the row count are at their limits.
    tiny.OnMouse(nullptr, MOUSE_DOWN, MODIFIER_LEFT_BUTTON, 3, 3);
    tiny.OnKey(nullptr, KEY_DOWN, 0, 34);
    tiny.OnMouseWheel(nullptr, 0, -360, 1, 1);
    Canvas canvas(10, 4, 32);
    canvas.Draw(tiny);
    EXPECT_TRUE(canvas.GuardIntact());
    // The press was not followed by a release, and tiny is destroyed before the fixture's own
    // cleanup, so the host must not keep it as the capture.
    host.capture = nullptr;
}

TEST(ListBoxWidget, DeletedDuringARepeatLeavesNoTimerOrCapture) {
    // A real window, so that the host's timer ids are the system's own.
    TestWindow window;
    if (window.Handle() == nullptr) {
        GTEST_SKIP() << "no window";
    }
    WidgetHost host("");
    // Set before the list is pressed, because the repeat timer is started on the host's window.
    host.window = window.Handle();
    auto* list = new ListBoxWidget(&host, 1);
    list->SetRect(0, 0, W, H);
    ASSERT_TRUE(list->SetFont(TestFont(), 0xFFFFFF, 0));
    for (int i = 0; i < 40; ++i) {
        list->InsertItem(list->End(), "x");
    }
    list->Layout();
    list->OnMouse(nullptr, MOUSE_DOWN, MODIFIER_LEFT_BUTTON, W - 8, H - 5);
    ASSERT_EQ(list->dragMode, 5u);
    ASSERT_EQ(host.timers.size(), 1u);
    // Deleted in the middle of the repeat, with no release sent, so the destructor alone has to
    // end the timer and the capture.
    delete list;
    // A later timer message must not reach the deleted list box.
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(host.capture, nullptr);
    // The window belongs to the TestWindow, so the host gives up the handle before it is
    // destroyed.
    host.window = nullptr;
}

namespace {

// Item index and reported state, in the order of the reports.
typedef std::vector<std::pair<int, bool>> Checks;

// A list box on a host with a real window, so that host timers behave as the system's.
struct WindowedList {
    WindowedList() : host("") {
        host.window = window.Handle();
        list = new ListBoxWidget(&host, 1);
        list->SetRect(0, 0, W, H);
        EXPECT_TRUE(list->SetFont(TestFont(), 0xFFFFFF, 0));
        for (int i = 0; i < 40; ++i) {
            list->InsertItem(list->End(), "x" + std::to_string(i));
        }
        list->Layout();
    }
    // A test may delete the list early and set the pointer to null; deleting null then does
    // nothing. The window is declared first among the members and so is destroyed last.
    ~WindowedList() {
        host.capture = nullptr;
        delete list;
        host.window = nullptr;
    }
    TestWindow window;
    WidgetHost host;
    ListBoxWidget* list;
};

std::vector<std::string> Texts(const ListBoxWidget& list) { return {list.items.begin(), list.items.end()}; }

}  // namespace

// RemoveItem gets its iterator by reference, so a caller can hand it the very member it updates
// while removing. If it read the argument again after moving that member on, it would erase the
// neighbour instead.
TEST_F(ListFixture, RemovalThroughTheListsOwnMembers) {
    // Each row: which item is selected and first visible, which one is removed and
    // through which reference; what is left, selected and first visible afterwards.
    enum Through { LOCAL, SELECTED, FIRST_VISIBLE, LAST_PAINTED };
    // In the third row item 3 is both selected and first visible. The selection passes to item 4,
    // reported as 4 and then sitting at index 3 after the erase, while the view falls back to item
    // 2.
    const struct {
        int selected, first, removed;
        Through through;
        int selectedAfter, firstAfter;  // indices into what is left, -1 none
        std::vector<int> reported;      // reported before the erase, so counted with it
    } cases[] = {
        {2, 0, 2, SELECTED, 2, 0, {3}},   // the next item takes the selection
        {5, 0, 5, SELECTED, 4, 0, {4}},   // the last: the previous one does
        {3, 3, 3, FIRST_VISIBLE, 3, 2, {4}},  // first visible goes to its previous
        {1, 0, 0, FIRST_VISIBLE, 0, 0, {}},   // ... or its next when it was the first
        {4, 2, 2, LOCAL, 3, 1, {}},
        {1, 0, 3, LAST_PAINTED, 1, 0, {}},
    };
    // The last painted item is the removed one in every row: it goes to its previous
    // item, or to its next when it was the first.
    for (const auto& c : cases) {
        list->Clear();
        Fill(6);
        selections.clear();
        // The members are set directly, not through Select, so no report is made and the view does
        // not follow the selection.
        list->selected = list->ItemAt(uint32_t(c.selected));
        list->firstVisible = list->ItemAt(uint32_t(c.first));
        list->lastPainted = list->ItemAt(uint32_t(c.removed));
        // Copied, because the string in the list is gone after the removal and the failure
        // messages still need it.
        const std::string removedText = *list->ItemAt(uint32_t(c.removed));
        ListItem local = list->ItemAt(uint32_t(c.removed));
        // All four operands are lvalues of the same type, so ref binds to the member itself and
        // not to a temporary copy.
        ListItem& ref = c.through == SELECTED        ? list->selected
                        : c.through == FIRST_VISIBLE ? list->firstVisible
                        : c.through == LAST_PAINTED  ? list->lastPainted
                                                     : local;
        ASSERT_EQ(Index(ref), c.removed);
        list->RemoveItem(ref);
        std::vector<std::string> left;
        for (int i = 0; i < 6; ++i) {
            if (i != c.removed) {
                left.push_back("item" + std::to_string(i));
            }
        }
        EXPECT_EQ(Texts(*list), left) << removedText;
        EXPECT_EQ(Index(list->selected), c.selectedAfter) << removedText;
        EXPECT_EQ(Index(list->firstVisible), c.firstAfter) << removedText;
        EXPECT_EQ(selections, c.reported) << removedText;
        EXPECT_EQ(Index(list->lastPainted), c.removed > 0 ? c.removed - 1 : 0) << removedText;
        if (c.through == LOCAL) {
            // A caller's own iterator ends up at the end of the list. The list's members have been
            // given a neighbour by then, so this is checked for the local case alone.
            EXPECT_EQ(local, list->End());
        }
    }
}

TEST_F(ListFixture, CheckPaintingReportsEveryItemEntered) {
    list->style = LIST_CHECK_COLUMN;
    Fill(40);
    const int32_t rows = int32_t(list->visibleRows);
    ASSERT_GE(rows, 10);
    auto move = [&](int32_t r) { list->OnMouse(nullptr, MOUSE_MOVE, MODIFIER_LEFT_BUTTON, 30, RowY(r)); };
    // Hands over the reports so far and empties the vector, so each expectation sees the reports
    // of one action.
    auto take = [&] {
        Checks out;
        out.swap(reportedChecks);
        return out;
    };
    Press(30, RowY(1));
    EXPECT_EQ(take(), (Checks{{1, true}}));
    move(2);  // each move repeats the last painted row
    EXPECT_EQ(take(), (Checks{{1, true}, {2, true}}));
    move(2);
    EXPECT_EQ(take(), (Checks{{2, true}}));
    move(5);  // a jump paints the rows in between
    EXPECT_EQ(take(), (Checks{{2, true}, {3, true}, {4, true}, {5, true}}));
    move(3);  // upward, still in list order
    EXPECT_EQ(take(), (Checks{{3, true}, {4, true}, {5, true}}));
    EXPECT_EQ(Index(list->selected), 3);

    // A wheel notch scrolls one row and the selection follows, painting.
    selections.clear();
    // The selection was item 3 with item 0 on top. Both move down by one, so the selection keeps
    // its screen row and only the new item 4 is painted, without a repeat of item 3.
    list->OnMouseWheel(nullptr, MODIFIER_LEFT_BUTTON, -120, 30, 30);
    EXPECT_EQ(take(), (Checks{{4, true}}));
    EXPECT_EQ(list->FirstVisibleIndex(), 1u);
    EXPECT_EQ(selections, std::vector<int>{4});

    // Beyond the bottom edge by 30: view and selection move 1 + 3 = 4 items.
    host.lastPointerX = 30;
    host.lastPointerY = H + 30;
    selections.clear();
    // The timer carries the drag on while the pointer rests outside. From selection 4 and view 1,
    // four steps paint items 5 to 8 and bring the view to 5.
    list->OnTimer();
    EXPECT_EQ(take(), (Checks{{5, true}, {6, true}, {7, true}, {8, true}}));
    EXPECT_EQ(list->FirstVisibleIndex(), 5u);
    EXPECT_EQ(selections, std::vector<int>{8});
    host.lastPointerY = -1;  // just above the top: one item back
    list->OnTimer();
    EXPECT_EQ(take(), (Checks{{7, true}}));
    EXPECT_EQ(list->FirstVisibleIndex(), 4u);
    host.lastPointerY = H / 2;  // inside: nothing
    list->OnTimer();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(list->FirstVisibleIndex(), 4u);

    // Near the end the view stops at the last full page while the selection goes on.
    list->Select(list->ItemAt(36), false);
    // One row short of the last full page. Of the ten steps, the view can take one and the
    // selection three, from 36 to 39, so three items are painted and nothing is reported past the
    // end.
    list->firstVisible = list->ItemAt(uint32_t(40 - rows - 1));
    host.lastPointerY = H + 80;  // 1 + 3 * 3 = 10 steps
    list->OnTimer();
    EXPECT_EQ(take(), (Checks{{37, true}, {38, true}, {39, true}}));
    EXPECT_EQ(list->FirstVisibleIndex(), uint32_t(40 - rows));
    Release();
    move(8);
    EXPECT_TRUE(take().empty());

    // A press on a checked item paints unchecked.
    const int pressed = int(list->FirstVisibleIndex()) + 3;
    checks[size_t(pressed)] = true;
    Press(30, RowY(3));
    EXPECT_EQ(take(), (Checks{{pressed, false}}));
    Release();
}

TEST_F(ListFixture, TrackPagesAndRepeatsTowardThePointer) {
    Fill(40);
    const uint32_t rows = list->visibleRows;
    // Below the thumb: one page down at the press.
    Press(W - 8, H - 20);
    EXPECT_EQ(list->dragMode, 3u);
    EXPECT_EQ(list->FirstVisibleIndex(), rows);
    list->Layout();
    // With 15 rows the view starts at 15 and goes to 0, 15, 15, 25, 10 and 0. The fourth step is
    // cut at the last page, 25, and the last one at 0. A tick follows the side the pointer is on,
    // not the direction of the press.
    const struct {
        int32_t pointerY;  // relative to the thumb: -1 above, 0 over, +1 below
        int delta;         // pages the view moves
    } cases[] = {{-1, -1}, {+1, +1}, {0, 0}, {+1, +1}, {-1, -1}, {-1, -1}};
    for (const auto& c : cases) {
        // thumbY is brought up to date by Layout; without this the pointer would be placed
        // relative to the thumb's previous position.
        list->Layout();
        const uint32_t before = list->FirstVisibleIndex();
        host.lastPointerX = W - 8;
        host.lastPointerY = c.pointerY < 0   ? list->thumbY - 1
                            : c.pointerY > 0 ? list->thumbY + list->thumbHeight + 1
                                             : list->thumbY + list->thumbHeight / 2;
        list->OnTimer();
        // Signed 64-bit arithmetic lets a page up from 10 give -5 and be clamped to 0, where
        // unsigned values would wrap around.
        const int64_t expected = std::min<int64_t>(std::max<int64_t>(0, int64_t(before) + c.delta * int64_t(rows)),
                                                   int64_t(40 - rows));
        EXPECT_EQ(int64_t(list->FirstVisibleIndex()), expected) << c.pointerY << " from " << before;
    }
    Release();
    // A double click on the track pages like a press.
    list->Layout();
    const uint32_t before = list->FirstVisibleIndex();
    list->OnMouse(nullptr, MOUSE_DOUBLE_CLICK, MODIFIER_LEFT_BUTTON, W - 8, H - 20);
    EXPECT_EQ(list->dragMode, 3u);
    EXPECT_EQ(list->FirstVisibleIndex(), std::min(before + rows, 40 - rows));
    Release();
}

TEST_F(ListFixture, ThumbPlacementAndDragFollowTheirRoundedFormulas) {
    Fill(40);
    const int32_t rows = int32_t(list->visibleRows);
    const int32_t th = std::max(8, (H - 36) * rows / 40);
    const int32_t over = 40 - rows;
    for (int32_t first = 0; first <= over; ++first) {
        list->firstVisible = list->ItemAt(uint32_t(first));
        list->Layout();
        EXPECT_EQ(list->thumbHeight, th);
        // The free travel is divided evenly over the scroll positions and rounded to the nearest
        // pixel. With 15 rows th is 57 and over is 25, so first = 10 gives 97 * 10 / 25 = 38.8,
        // rounded to 39, and the thumb sits at 57.
        const int32_t expectedY = 18 + int32_t(std::floor(double(H - 36 - th) * first / over + 0.5));
        EXPECT_EQ(list->thumb->y, expectedY) << first;
        // Columns W - 13 to W - 4, which leaves two free columns between the thumb and both the
        // separator and the frame.
        EXPECT_EQ(list->thumb->x, W - 13);
        EXPECT_EQ(list->thumb->width, 10);
    }
    // Dragging: the grab offset is kept, rows 17 .. h - th - 17 map onto the pages.
    list->firstVisible = list->ItemAt(0);
    list->Layout();
    const int32_t grab = 3;
    Press(W - 8, list->thumbY + grab);
    ASSERT_EQ(list->dragMode, 2u);
    // The pointer runs from the top edge to a little below the list, since a captured drag goes on
    // outside. Each position alone decides the view, with no dependence on the one before.
    for (int32_t y = 0; y < H + 10; ++y) {
        list->OnMouse(nullptr, MOUSE_MOVE, MODIFIER_LEFT_BUTTON, W - 8, y);
        const int32_t yp = y - grab;
        int32_t expected;
        if (yp < 17) {
            expected = 0;
        } else if (yp >= H - th - 17) {
            expected = over;
        } else {
            // With th 57 and 25 scroll positions, y = 70 gives yp = 67 and 50 / 99 * 25 = 12.6, so
            // the view starts at item 13.
            expected = int32_t(std::floor(double(yp - 17) / double(H - 34 - th) * over + 0.5));
        }
        EXPECT_EQ(int32_t(list->FirstVisibleIndex()), expected) << y;
    }
    Release();
}

TEST(ListBoxWidget, ScrollBarPixelsInsideAParent) {
    // ax and ay are the list's place on the canvas, the sum of both offsets: 7 + 3 and 5 + 4. The
    // canvas is 20 larger each way, so the whole list fits although it reaches past its parent's
    // right and bottom edges.
    const int32_t cw = W + 20, ch = H + 20, ax = 10, ay = 9;
    WidgetHost host("");
    Widget parent(&host, 0);
    auto* list = new ListBoxWidget(&host, 1);
    parent.AddChild(list);
    list->visible = 1;
    parent.SetRect(7, 5, W, H);
    list->SetRect(3, 4, W, H);
    ASSERT_TRUE(list->SetFont(TestFont(), 0xFFFFFF, 0));
    list->colour = 0xFFFFFF;
    list->OnColourChanged();
    list->style = LIST_ALWAYS_SCROLL_BAR;  // drawn without a thumb
    list->InsertItem(list->End(), "a");

    PixelSet expected;
    // Adds the pixels of a horizontal or vertical line in list coordinates, shifted to the canvas.
    // The rule matters where lines meet: the arrow box edge starting at w - 16 begins at w - 15,
    // and the separator supplies the corner.
    auto line = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        // A line leaves out its start point.
        if (x0 == x1) {
            for (int32_t y = y0 + 1; y <= y1; ++y) expected.insert({ax + x0, ay + y});
        } else {
            for (int32_t x = x0 + 1; x <= x1; ++x) expected.insert({ax + x, ay + y0});
        }
    };
    const int32_t w = W, h = H;
    line(w - 16, 0, w - 16, h - 1);
    line(w - 16, 15, w - 1, 15);
    line(w - 16, h - 16, w - 1, h - 16);
    // The up triangle is widest at its bottom row 9, the down one at its top row h - 10.
    const int32_t spans[4][2] = {{w - 13, w - 5}, {w - 12, w - 6}, {w - 11, w - 7}, {w - 10, w - 8}};
    for (int32_t k = 0; k < 4; ++k) {
        line(spans[k][0], 9 - k, spans[k][1], 9 - k);
        line(spans[k][0], h - 10 + k, spans[k][1], h - 10 + k);
    }
    // The frame's own pixels in the bar's columns.
    for (int32_t x = w - 16; x < w; ++x) {
        expected.insert({ax + x, ay});
        expected.insert({ax + x, ay + h - 1});
    }
    for (int32_t y = 0; y < h; ++y) {
        expected.insert({ax + w - 1, ay + y});
    }
    Canvas canvas(cw, ch, 32);
    canvas.Draw(parent);
    PixelSet bar;
    for (const auto& p : canvas.ChangedFrom(0)) {
        // The text and the rest of the frame lie left of the bar and are left out of the
        // comparison.
        if (p.first >= ax + w - 16) {
            bar.insert(p);
            EXPECT_EQ(canvas.Raw(p.first, p.second), 0xFFFFFFu);
        }
    }
    EXPECT_EQ(bar, expected);

    // With a thumb: its rectangle at the thumb's own level over the track.
    list->style = 0;
    for (int i = 0; i < 40; ++i) {
        list->InsertItem(list->End(), "b");
    }
    Canvas second(cw, ch, 32);
    second.Draw(parent);
    // The thumb is found by its colour: white blended at 120 over the black track, which differs
    // from the full white of the lines and arrows.
    const uint32_t level = BlendRgb(0, 0xFFFFFF, 120);
    PixelSet thumb;
    for (const auto& p : second.ChangedFrom(0)) {
        if (second.Raw(p.first, p.second) == level) {
            thumb.insert(p);
        }
    }
    // The corners are inclusive, so w - 13 to w - 4 is the thumb's full width of 10.
    EXPECT_EQ(thumb, RectPixels(ax + w - 13, ay + list->thumbY, ax + w - 4, ay + list->thumbY + list->thumbHeight - 1));
    EXPECT_TRUE(second.GuardIntact());
}

TEST_F(ListFixture, TextReserveAndCheckColumnGeometry) {
    // The text width starts from W - 7, loses 16 when a bar is shown and 12 for the check column,
    // so both together leave W - 35. Forty items bring up the bar unless the style forbids it.
    const struct {
        uint32_t style;
        int items;
        int32_t reserve;
    } cases[] = {
        {0, 3, W - 7},
        {0, 40, W - 23},
        {LIST_ALWAYS_SCROLL_BAR, 3, W - 23},
        {LIST_NO_SCROLL_BAR, 40, W - 7},
        {LIST_CHECK_COLUMN, 3, W - 19},
        {LIST_CHECK_COLUMN, 40, W - 35},
    };
    for (const auto& c : cases) {
        list->Clear();
        list->style = c.style;
        Fill(c.items);
        Canvas canvas(W, H, 32);
        canvas.Draw(*list);
        for (const ListRow& row : list->rows) {
            EXPECT_EQ(row.label->clipRect[0], 0);
            EXPECT_EQ(row.label->clipRect[1], 0);
            EXPECT_EQ(row.label->clipRect[2], c.reserve) << c.style << " " << c.items;
            EXPECT_EQ(row.label->clipRect[3], H);
        }
    }

    // The check column: frame and tick per row, the greyed colour from the query.
    list->Clear();
    list->style = LIST_CHECK_COLUMN;
    Fill(5);
    // Set after Fill, which resets checks to false; the Layout further down then asks the query
    // again for each state.
    checks = {true, false, true, false, false};
    greyedIndex = 2;
    list->Select(list->ItemAt(1), false);
    list->Layout();
    for (int32_t k = 0; k < 5; ++k) {
        const ListRow& row = list->rows[size_t(k)];
        const int32_t y = k * rh + 2;
        // The 8-pixel frame is centred in taller rows. With rh 12, row 1 starts at y = 14, its
        // frame at 16 and its tick at 17, one pixel inside the frame.
        const int32_t yc = rh > 8 ? y + (rh - 8) / 2 : y;
        EXPECT_EQ((std::vector<int32_t>{row.checkFrame->x, row.checkFrame->y, row.checkFrame->width,
                                        row.checkFrame->height}),
                  (std::vector<int32_t>{6, yc, 8, 8}));
        EXPECT_EQ((std::vector<int32_t>{row.tick->x, row.tick->y, row.tick->width, row.tick->height}),
                  (std::vector<int32_t>{7, yc + 1, 6, 6}));
        EXPECT_EQ(row.label->x, 18);
        EXPECT_EQ(row.label->y, y);
        EXPECT_TRUE(row.checkFrame->visible);
        EXPECT_EQ(bool(row.tick->visible), bool(checks[size_t(k)])) << k;
        // Item 2 is both checked and greyed, which shows that greying changes the colour of label
        // and frame but does not hide the tick.
        const uint32_t expected = k == 2 ? 0xB4B4B4u : 0xFFFFFFu;
        EXPECT_EQ(row.label->colour, expected) << k;
        EXPECT_EQ(row.checkFrame->colour, expected) << k;
    }
    EXPECT_FALSE(list->rows[5].checkFrame->visible);
    EXPECT_EQ(list->highlight->x, 14);
    EXPECT_EQ(list->highlight->width, W - 3 - 12);
}

TEST_F(ListFixture, KeysStartRenamesAndAskForDeletion) {
    Fill(5);
    int deletes = 0;
    // A lambda without captures converts to the plain function pointer the list stores, so the
    // counter has to travel through the context.
    list->deleteCallback = [](void* c, uint32_t id) {
        EXPECT_EQ(id, 9u);
        ++*static_cast<int*>(c);
    };
    list->deleteContext = &deletes;
    list->Select(list->ItemAt(2), false);
    Key(46);  // Delete
    Key(8);   // Backspace
    EXPECT_EQ(deletes, 2);
    EXPECT_EQ(list->items.size(), 5u);  // the owner removes

    list->OnKey(nullptr, KEY_CHAR, 0, 13);  // Enter
    EXPECT_TRUE(list->renaming);
    list->renameBox->OnKey(nullptr, KEY_CHAR, 0, 'q');
    // Selecting another item commits the rename first.
    list->Select(list->ItemAt(3), false);
    EXPECT_FALSE(list->renaming);
    EXPECT_EQ(*list->ItemAt(2), "q");
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0], std::make_pair(2, std::string("q")));

    Key(113);  // F2
    EXPECT_TRUE(list->renaming);
    // The edit box opens with the item's current text, and its position is tied to the highlight
    // over the selected row.
    EXPECT_EQ(list->renameBox->GetText(), "item3");
    EXPECT_EQ(list->renameBox->x, list->highlight->x + 1);
    EXPECT_EQ(list->renameBox->y, list->highlight->y - 1);
    list->Select(list->ItemAt(3), false);  // the same item: the rename runs on
    EXPECT_TRUE(list->renaming);
    list->renameBox->OnKey(nullptr, KEY_CHAR, 0, 27);
    EXPECT_FALSE(list->renaming);
    EXPECT_EQ(*list->ItemAt(3), "item3");
}

TEST_F(ListFixture, PageKeysWithoutAWholeRowMoveNothing) {
    ListBoxWidget flat(&host, 2);
    flat.SetRect(0, 0, W, 4);
    ASSERT_TRUE(flat.SetFont(TestFont(), 0xFFFFFF, 0));
    ASSERT_EQ(flat.visibleRows, 0u);
    for (int i = 0; i < 4; ++i) {
        flat.InsertItem(flat.End(), "f");
    }
    // No whole row fits, so a page is zero steps. The first Page Down still picks item 0 because
    // nothing was selected, and the second leaves it there.
    flat.OnKey(nullptr, KEY_DOWN, 0, 34);  // no selection: the first item
    EXPECT_EQ(flat.IndexOf(flat.selected), 0u);
    flat.OnKey(nullptr, KEY_DOWN, 0, 34);
    EXPECT_EQ(flat.IndexOf(flat.selected), 0u);
    flat.OnKey(nullptr, KEY_DOWN, 0, 40);  // Down still moves one
    flat.OnKey(nullptr, KEY_DOWN, 0, 33);
    EXPECT_EQ(flat.IndexOf(flat.selected), 1u);
}

TEST(ListBoxWidget, SecondArrowPressKeepsOneTimer) {
    WindowedList w;
    if (w.window.Handle() == nullptr) {
        GTEST_SKIP() << "no window";
    }
    w.list->OnMouse(nullptr, MOUSE_DOWN, MODIFIER_LEFT_BUTTON, W - 8, H - 5);
    // A press during an active repeat is ignored: the view stays at 1 and no second timer starts,
    // which would otherwise outlive the one the list stops.
    w.list->OnMouse(nullptr, MOUSE_DOWN, MODIFIER_LEFT_BUTTON, W - 8, H - 5);  // its release was lost
    EXPECT_EQ(w.host.timers.size(), 1u);
    EXPECT_EQ(w.list->FirstVisibleIndex(), 1u);
    w.list->OnMouse(nullptr, MOUSE_DOWN, MODIFIER_LEFT_BUTTON, W - 8, 5);  // nor does the other arrow
    EXPECT_EQ(w.host.timers.size(), 1u);
    EXPECT_EQ(w.list->dragMode, 5u);
    w.host.capture = nullptr;
    delete w.list;
    // Cleared so that the destructor of w does not delete the list a second time.
    w.list = nullptr;
    EXPECT_TRUE(w.host.timers.empty());
}

TEST(ListBoxWidget, DeletedWhileRenamingLeavesTheHostNothingOfIt) {
    WindowedList w;
    if (w.window.Handle() == nullptr) {
        GTEST_SKIP() << "no window";
    }
    int renameEnds = 0;
    w.list->renameCallback = [](void* c, uint32_t, ListItem*, std::string*) { ++*static_cast<int*>(c); };
    w.list->renameContext = &renameEnds;
    w.list->Select(w.list->ItemAt(1), false);
    w.list->BeginRenameSelected();
    ASSERT_TRUE(w.list->renaming);
    EditWidget* box = w.list->renameBox;
    ASSERT_EQ(w.host.focused, box);
    // A press inside the rename box gives it the capture.
    w.list->OnMouse(nullptr, MOUSE_DOWN, MODIFIER_LEFT_BUTTON, box->x + 3, box->y + 3);
    ASSERT_EQ(w.host.capture, box);
    // Together with focus and capture, the box now stands in every host field this test checks, so
    // the delete has to clear each of them.
    w.host.focusToRestore = box;
    w.host.tabOrder.push_back(box);
    delete w.list;
    w.list = nullptr;
    EXPECT_EQ(w.host.focused, nullptr);
    EXPECT_EQ(w.host.focusToRestore, nullptr);
    EXPECT_EQ(w.host.capture, nullptr);
    EXPECT_TRUE(w.host.tabOrder.empty());
    EXPECT_EQ(renameEnds, 0);  // a list box being destroyed reports nothing
    // The next focus change touches nothing freed.
    Widget other(&w.host, 3);
    w.host.SetFocus(&other);
    // Releases the focus from other, which is declared after w and therefore destroyed before the
    // host.
    w.host.SetFocus(nullptr);
}

TEST_F(ListFixture, PressesHitTheRowUnderThePointer) {
    Fill(40);
    list->firstVisible = list->ItemAt(3);
    // Rows begin 2 pixels down; row r covers y = 2 + r * rh to 1 + (r + 1) * rh.
    const struct {
        int32_t y;
        int item;
    } cases[] = {{0, 3}, {1 + rh, 3}, {2 + rh, 4}, {1 + 3 * rh, 5}, {2 + 3 * rh, 6}, {H + 40, 3 + int(H / rh) - 1}};
    for (const auto& c : cases) {
        Press(20, c.y);
        Release();
        EXPECT_EQ(Index(list->selected), c.item) << c.y;
    }
}

TEST_F(ListFixture, WheelKeepsPartialNotches) {
    Fill(40);
    const struct {
        int32_t delta;
        uint32_t first;
    } steps[] = {{-60, 0}, {-60, 1}, {-100, 1}, {-100, 2}, {-240, 4}, {130, 4}, {-10, 4}, {110, 3}, {120, 2}};  // remainders -60, 0, -100, -80, -80, 50, 40, 30, 30
    for (const auto& s : steps) {
        list->OnMouseWheel(nullptr, 0, s.delta, 5, 5);
        EXPECT_EQ(list->FirstVisibleIndex(), s.first) << s.delta;
    }
    // Without more items than rows the wheel does not scroll down.
    list->Clear();
    Fill(3);
    list->OnMouseWheel(nullptr, 0, -360, 5, 5);
    EXPECT_EQ(list->FirstVisibleIndex(), 0u);
}

TEST_F(ListFixture, HighlightLiesOverTheRowText) {
    Fill(5);
    list->colour = 0x0000FF;
    list->OnColourChanged();
    // Counts the pure white pixels of one row, leaving out the frame on the left and the scroll
    // bar's columns on the right.
    auto whiteInRow = [&](Canvas& canvas, int32_t r) {
        int n = 0;
        for (int32_t y = 2 + r * rh; y < 2 + (r + 1) * rh; ++y) {
            for (int32_t x = 3; x < W - 20; ++x) {
                n += canvas.Raw(x, y) == 0xFFFFFF;
            }
        }
        return n;
    };
    Canvas plain(W, H, 32);
    plain.Draw(*list);
    // The text must produce some pure white without a selection, or finding none under the
    // highlight would prove nothing.
    ASSERT_GT(whiteInRow(plain, 1), 0);  // the text of row 1
    list->Select(list->ItemAt(1), false);
    Canvas selected(W, H, 32);
    selected.Draw(*list);
    EXPECT_EQ(whiteInRow(selected, 1), 0);  // all of it under the translucent highlight
    // Row 2 is the control: its text stays white, so the loss in row 1 comes from the highlight.
    EXPECT_GT(whiteInRow(selected, 2), 0);
}
