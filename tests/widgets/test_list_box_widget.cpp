#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_window.h"
#include "tests/ui/canvas.h"
#include "tests/widgets/text_fixture.h"
#include "ui/list_box_widget.h"
#include "ui/widget_host.h"

namespace {

constexpr int32_t W = 120, H = 190;

struct ListFixture : ::testing::Test {
    ListFixture() : host(""), list(new ListBoxWidget(&host, 9)) {
        list->SetRect(0, 0, W, H);
        EXPECT_TRUE(list->SetFont(TestFont(), 0xFFFFFF, 0));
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
        host.capture = nullptr;
        host.focused = nullptr;
        delete list;
    }
    void Fill(int n) {
        for (int i = 0; i < n; ++i) {
            list->InsertItem(list->End(), "item" + std::to_string(i));
        }
        checks.assign(size_t(n), false);
        list->Layout();
    }
    int Index(ListItem item) { return item == list->End() ? -1 : int(list->IndexOf(item)); }
    static void OnSelection(void* c, uint32_t id, ListItem* item) {
        auto* self = static_cast<ListFixture*>(c);
        EXPECT_EQ(id, 9u);
        self->selections.push_back(self->Index(*item));
    }
    static void OnRename(void* c, uint32_t, ListItem* item, std::string* text) {
        auto* self = static_cast<ListFixture*>(c);
        self->renames.push_back({self->Index(*item), *text});
    }
    static void OnCheck(void* c, uint32_t, ListItem* item, bool state) {
        auto* self = static_cast<ListFixture*>(c);
        self->reportedChecks.push_back({self->Index(*item), state});
    }
    static bool OnQuery(void* c, uint32_t index, bool* greyed) {
        auto* self = static_cast<ListFixture*>(c);
        *greyed = false;
        return index < self->checks.size() && self->checks[index];
    }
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
};

}  // namespace

TEST_F(ListFixture, RowsThumbAndHighlightGeometry) {
    ASSERT_GT(rh, 2);
    const uint32_t rows = uint32_t(H / rh);
    EXPECT_EQ(list->visibleRows, rows);
    EXPECT_EQ(list->rows.size(), rows);
    ASSERT_GE(rows, 6u);

    Fill(5);
    list->Select(list->ItemAt(1), false);
    list->Layout();
    EXPECT_FALSE(list->thumb->visible);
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
    EXPECT_EQ(list->thumbHeight, std::max<int32_t>(8, (H - 36) * int32_t(rows) / 20));
    EXPECT_EQ(list->thumb->y, 18);
    list->OnMouseWheel(nullptr, 0, -120 * 100, 5, 5);  // scrolled to the last full page
    list->Layout();
    EXPECT_EQ(list->FirstVisibleIndex(), 20 - rows);
    EXPECT_EQ(list->thumb->y, H - 18 - list->thumbHeight);
}

TEST_F(ListFixture, RemovingMovesTheSelection) {
    Fill(3);
    list->Select(list->ItemAt(2), false);
    ListItem last = list->ItemAt(2);
    list->RemoveItem(last);
    EXPECT_EQ(selections, std::vector<int>{1});
    ListItem middle = list->ItemAt(0);
    list->RemoveItem(middle);  // not selected: nothing reported
    EXPECT_EQ(selections, std::vector<int>{1});
    ListItem only = list->ItemAt(0);
    list->RemoveItem(only);
    EXPECT_EQ(selections, (std::vector<int>{1, -1}));
    EXPECT_EQ(list->selected, list->End());
    ListItem none = list->End();
    list->RemoveItem(none);
    list->Layout();
    Canvas canvas(W, H, 32);
    canvas.Draw(*list);
    EXPECT_TRUE(canvas.GuardIntact());
}

TEST_F(ListFixture, RenameCommitsTrimmedTextOrKeepsTheOld) {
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
        renames.clear();
        list->uniqueNames = c.unique;
        list->Select(list->ItemAt(1), false);
        list->BeginRenameSelected();
        ASSERT_TRUE(list->renaming) << c.typed;
        EXPECT_EQ(host.focused, list->renameBox);
        EXPECT_FALSE(list->rows[1].label->visible);
        for (const char* p = c.typed; *p; ++p) {  // the first character replaces the selection
            list->renameBox->OnKey(nullptr, KEY_CHAR, 0, uint8_t(*p));
        }
        list->renameBox->OnKey(nullptr, KEY_CHAR, 0, c.endKey);
        EXPECT_FALSE(list->renaming) << c.typed;
        EXPECT_EQ(*list->ItemAt(1), c.stored) << c.typed;
        ASSERT_EQ(renames.size(), 1u) << c.typed;
        EXPECT_EQ(renames[0], std::make_pair(1, std::string(c.stored)));
        EXPECT_EQ(host.focused, list);
        EXPECT_TRUE(list->rows[1].label->visible);
        EXPECT_FALSE(list->renameBox->visible);
    }
}

TEST_F(ListFixture, FixedItemsAreNotRenamed) {
    Fill(4);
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
    list->OnMouseWheel(nullptr, 0, 120, 5, 5);
    EXPECT_FALSE(list->renaming);
    EXPECT_EQ(*list->ItemAt(2), "z");
    EXPECT_EQ(renames.size(), 1u);
}

TEST_F(ListFixture, PageDownSelectsOneItemAtATime) {
    Fill(30);
    const uint32_t rows = list->visibleRows;
    Key(36);  // Home
    selections.clear();
    Key(34);  // Page Down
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
    Press(W - 8, H - 5);
    EXPECT_EQ(list->dragMode, 5u);
    EXPECT_EQ(list->FirstVisibleIndex(), 1u);
    EXPECT_EQ(host.capture, list);
    host.lastPointerX = W - 8;
    host.lastPointerY = H - 5;
    list->OnTimer();
    list->OnTimer();
    EXPECT_EQ(list->FirstVisibleIndex(), 3u);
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
    EXPECT_EQ(list->FirstVisibleIndex(), rows);
    Release();
    list->Layout();
    const int32_t grab = list->thumbY + 2;
    Press(W - 8, grab);
    EXPECT_EQ(list->dragMode, 2u);
    list->OnMouse(nullptr, MOUSE_MOVE, MODIFIER_LEFT_BUTTON, W - 8, 10);
    EXPECT_EQ(list->FirstVisibleIndex(), 0u);
    list->OnMouse(nullptr, MOUSE_MOVE, MODIFIER_LEFT_BUTTON, W - 8, H);
    EXPECT_EQ(list->FirstVisibleIndex(), 30 - rows);
    Release();
}

TEST_F(ListFixture, CheckColumnPaintsByDragging) {
    list->style = LIST_CHECK_COLUMN;
    Fill(8);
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
    list->OnMouse(nullptr, MOUSE_MOVE, 0, 30, RowY(6));
    EXPECT_EQ(reportedChecks.size(), count);
    // A checked item is painted unchecked; Space toggles the selection.
    checks[6] = true;
    Press(30, RowY(6));
    EXPECT_EQ(reportedChecks.back(), std::make_pair(6, false));
    Release();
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
    tiny.OnMouse(nullptr, MOUSE_DOWN, MODIFIER_LEFT_BUTTON, 3, 3);
    tiny.OnKey(nullptr, KEY_DOWN, 0, 34);
    tiny.OnMouseWheel(nullptr, 0, -360, 1, 1);
    Canvas canvas(10, 4, 32);
    canvas.Draw(tiny);
    EXPECT_TRUE(canvas.GuardIntact());
    host.capture = nullptr;
}

TEST(ListBoxWidget, DeletedDuringARepeatLeavesNoTimerOrCapture) {
    // A real window, so that the host's timer ids are the system's own.
    TestWindow window;
    if (window.Handle() == nullptr) {
        GTEST_SKIP() << "no window";
    }
    WidgetHost host("");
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
    delete list;
    // A later timer message must not reach the deleted list box.
    EXPECT_TRUE(host.timers.empty());
    EXPECT_EQ(host.capture, nullptr);
    host.window = nullptr;
}
