/*
 * Exercises a bare Widget tree with no host behind it: hit testing, paint order, visibility,
 * transparency, placement, the child list and key dispatch. Most tests hang heap-allocated
 * children from a root on the stack, send the root a mouse event or draw it on a Canvas, then read
 * what the ProbeWidget children recorded or which pixels changed. A child answers through its
 * return value, which decides whether the search goes on to the widget beneath it.
 */
#include <gtest/gtest.h>

#include "tests/ui/canvas.h"
#include "tests/ui/probe_widget.h"
#include "ui/box_widget.h"
#include "ui/widget.h"

namespace {

ProbeWidget* AddProbe(Widget& parent, int32_t x, int32_t y, int32_t w, int32_t h, bool handles = true) {
    auto* child = new ProbeWidget(nullptr, 0, handles);
    parent.AddChild(child);
    // Must follow AddChild: SetRect computes the absolute position from the parent, and adding
    // alone does not.
    child->SetRect(x, y, w, h);
    child->visible = 1;
    return child;
}

BoxWidget* AddBox(Widget& parent, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    auto* box = new BoxWidget(nullptr, 0);
    box->style = BOX_FILLED;
    box->colour = colour;
    parent.AddChild(box);
    box->SetRect(x, y, w, h);
    box->visible = 1;
    return box;
}

}  // namespace

TEST(Widget, StartsInvisibleWithBothRingFlags) {
    Widget w(nullptr, 7);
    EXPECT_EQ(w.id, 7u);
    EXPECT_EQ(w.visible, 0);
    EXPECT_EQ(w.animatesFocusRing, 1);
    EXPECT_EQ(w.showsFocusRing, 1);
    EXPECT_EQ(w.wantsMouseMoves, 0);
    EXPECT_EQ(w.parent, nullptr);
    EXPECT_EQ(w.effectiveTransparency, 0u);
}

TEST(Widget, HitTestingIncludesTheRightAndBottomEdges) {
    // The local coordinates count only for hits; misses leave them at 0.
    struct Case {
        int32_t x, y;
        bool hit;
        int32_t localX, localY;
    } cases[] = {
        {9, 15, false, 0, 0},  {10, 15, true, 0, 5},  {30, 15, true, 20, 5}, {31, 15, false, 0, 0},
        {20, 9, false, 0, 0},  {20, 10, true, 10, 0}, {20, 20, true, 10, 10}, {20, 21, false, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case keeps the probe's log at one event at most. The root stays
        // invisible, which does not stop it from routing to its children.
        Widget root(nullptr, 0);
        // The child spans x 10 to 30 and y 10 to 20, both ends included: x = 30 hits at local 20,
        // x = 31 misses.
        ProbeWidget* child = AddProbe(root, 10, 10, 20, 10);
        EXPECT_EQ(root.OnMouse(nullptr, MOUSE_DOWN, 0, c.x, c.y), c.hit) << c.x << "," << c.y;
        if (c.hit) {
            ASSERT_EQ(child->mouse.size(), 1u);
            EXPECT_EQ(child->mouse[0], (ProbeEvent{MOUSE_DOWN, 0, c.localX, c.localY}));
        } else {
            EXPECT_TRUE(child->mouse.empty());
        }
    }
    Widget root(nullptr, 0);
    // With inclusive edges an empty rectangle still covers one point, here (5, 5).
    ProbeWidget* dot = AddProbe(root, 5, 5, 0, 0);
    EXPECT_TRUE(root.OnMouseWheel(nullptr, 0, 120, 5, 5));
    EXPECT_FALSE(root.OnMouseWheel(nullptr, 0, 120, 6, 5));
    EXPECT_EQ(dot->wheel.size(), 1u);
}

TEST(Widget, TopmostChildIsDrawnLastAndHitFirst) {
    Widget root(nullptr, 0);
    root.visible = 1;
    ProbeWidget* below = AddProbe(root, 0, 0, 10, 10);
    ProbeWidget* above = AddProbe(root, 5, 5, 10, 10, false);  // declines the event
    // The upper probe is asked first and records local x 7 - 5 = 2, then its refusal passes the
    // event down to the lower one at x = 7.
    EXPECT_TRUE(root.OnMouse(nullptr, MOUSE_UP, 0, 7, 7));
    ASSERT_EQ(above->mouse.size(), 1u);
    EXPECT_EQ(above->mouse[0].x, 2);
    ASSERT_EQ(below->mouse.size(), 1u);
    EXPECT_EQ(below->mouse[0].x, 7);

    Widget tree(nullptr, 0);
    AddBox(tree, 0, 0, 6, 6, 0x111111);
    AddBox(tree, 3, 3, 6, 6, 0x222222);
    Canvas canvas(10, 10, 32);
    canvas.Draw(tree);
    // (4, 4) lies in both boxes and shows the one added later; (1, 1) lies only in the first.
    EXPECT_EQ(canvas.Raw(4, 4), 0x222222u);
    EXPECT_EQ(canvas.Raw(1, 1), 0x111111u);
}

TEST(Widget, MouseMovesReachOnlyWillingChildrenUnlessTheButtonIsDown) {
    Widget root(nullptr, 0);
    ProbeWidget* child = AddProbe(root, 0, 0, 10, 10);
    EXPECT_FALSE(root.OnMouse(nullptr, MOUSE_MOVE, 0, 3, 3));
    EXPECT_TRUE(root.OnMouse(nullptr, MOUSE_MOVE, MODIFIER_LEFT_BUTTON, 3, 3));
    child->wantsMouseMoves = 1;
    EXPECT_TRUE(root.OnMouse(nullptr, MOUSE_MOVE, 0, 3, 3));
    // Two events, not three: the first move was withheld from the child, not offered and declined.
    EXPECT_EQ(child->mouse.size(), 2u);
}

TEST(Widget, InvisibleSubtreesAreNeitherDrawnNorHit) {
    Widget root(nullptr, 0);
    // The panel is never made visible. Its children are, and they lie under the tested point, so
    // only the hidden parent can keep them out.
    auto* panel = new Widget(nullptr, 0);
    root.AddChild(panel);
    panel->SetRect(0, 0, 20, 20);
    ProbeWidget* inner = AddProbe(*panel, 0, 0, 10, 10);
    AddBox(*panel, 0, 0, 10, 10, 0xFFFFFF);
    EXPECT_FALSE(root.OnMouse(nullptr, MOUSE_DOWN, 0, 2, 2));
    Canvas canvas(20, 20, 32);
    canvas.Draw(root);
    EXPECT_TRUE(canvas.ChangedFrom(0).empty());
    EXPECT_TRUE(inner->mouse.empty());
}

TEST(Widget, DrawingStopsAtAWidgetRightOfOrBelowTheClip) {
    Widget root(nullptr, 0);
    auto* panel = new Widget(nullptr, 0);
    root.AddChild(panel);
    panel->visible = 1;
    panel->SetRect(10, 0, 5, 5);
    // Its absolute x is 10 - 8 = 2, inside the 10-pixel canvas, yet the panel at x = 10 starts
    // past the last column and is skipped with its whole subtree.
    AddBox(*panel, -8, 0, 4, 4, 0xFFFFFF);  // lies on the surface, left of its parent
    Canvas canvas(10, 10, 32);
    canvas.Draw(root);
    EXPECT_TRUE(canvas.ChangedFrom(0).empty());
    // At x = 9 the panel touches the last column, so its children are drawn again and the box
    // starts at 9 - 8 = 1.
    panel->SetRect(9, 0, 5, 5);
    canvas.Draw(root);
    EXPECT_EQ(canvas.Raw(1, 1), 0xFFFFFFu);
}

TEST(Widget, TransparencyLevelsCombineAndSaturate) {
    Widget screen(nullptr, 0);
    auto* panel = new Widget(nullptr, 0);
    auto* label = new Widget(nullptr, 0);
    screen.AddChild(panel);
    panel->AddChild(label);
    // The effective level is the inherited level plus the widget's own, capped at 255: 100 + 200
    // gives 255, 100 + 20 gives 120.
    panel->SetSubtreeTransparency(100);
    EXPECT_EQ(label->inheritedTransparency, 100u);
    label->SetTransparency(200);
    EXPECT_EQ(label->effectiveTransparency, 255u);
    label->SetTransparency(20);
    EXPECT_EQ(label->effectiveTransparency, 120u);

    screen.SetSubtreeTransparency(150);
    EXPECT_EQ(screen.effectiveTransparency, 150u);
    EXPECT_EQ(panel->effectiveTransparency, 250u);
    EXPECT_EQ(label->effectiveTransparency, 255u);
    // Going back to 0 must restore 100 and 120. That works only if each widget keeps its own
    // offset apart from the capped sum, since the label's 150 + 100 + 20 had been cut to 255.
    screen.SetSubtreeTransparency(0);
    EXPECT_EQ(panel->effectiveTransparency, 100u);
    EXPECT_EQ(label->effectiveTransparency, 120u);

    // An offset set inside a faded subtree adds to what the widget inherits.
    screen.SetSubtreeTransparency(30);
    panel->SetSubtreeTransparency(60);
    // The panel's subtree offset counts in its own inherited level too: 30 + 60 = 90, and the
    // label adds its 20 for 110.
    EXPECT_EQ(panel->inheritedTransparency, 90u);
    EXPECT_EQ(label->effectiveTransparency, 110u);
    panel->SetSubtreeTransparency(100);
    screen.SetSubtreeTransparency(0);
    EXPECT_EQ(label->effectiveTransparency, 120u);

    // A child added later takes the levels of its new parent at once.
    auto* late = new Widget(nullptr, 0);
    late->SetTransparency(5);
    panel->AddChild(late);
    EXPECT_EQ(late->effectiveTransparency, 105u);
    // Levels near the top of the range still saturate rather than wrap.
    late->SetTransparency(0xFFFFFFF0u);
    // A plain 32-bit sum with the inherited 100 would wrap round to 84.
    EXPECT_EQ(late->effectiveTransparency, 255u);
}

TEST(Widget, SetRectMovesTheSubtreeAndNotifiesOnlyItself) {
    Widget root(nullptr, 0);
    ProbeWidget* parent = AddProbe(root, 0, 0, 50, 50);
    ProbeWidget* child = AddProbe(*parent, 5, 6, 10, 10);
    ProbeWidget* grandchild = AddProbe(*child, 1, 2, 3, 3);
    // Taken after the set-up, because placing each probe has already counted as a change.
    const int childChanges = child->rectChanges, grandChanges = grandchild->rectChanges;
    parent->SetRect(100, 200, 50, 50);
    EXPECT_EQ(child->absoluteX, 105);
    EXPECT_EQ(grandchild->absoluteX, 106);
    // Offsets add up along the chain: 200 + 6 + 2 = 208.
    EXPECT_EQ(grandchild->absoluteY, 208);
    EXPECT_EQ(child->rectChanges, childChanges);
    EXPECT_EQ(grandchild->rectChanges, grandChanges);

    // Adding does not place: the absolute position waits for the next SetRect.
    auto* moved = new ProbeWidget(nullptr, 0);
    moved->SetRect(3, 4, 1, 1);
    parent->AddChild(moved);
    EXPECT_EQ(moved->absoluteX, 3);
    // The same rectangle again still has an effect: SetRect recomputes the absolute position, now
    // 100 + 3, even when nothing else differs.
    moved->SetRect(3, 4, 1, 1);
    EXPECT_EQ(moved->absoluteX, 103);
}

TEST(Widget, ChildListOperations) {
    Widget root(nullptr, 0);
    int deleted = 0;
    auto* a = new ProbeWidget(nullptr, 1);
    auto* b = new ProbeWidget(nullptr, 2);
    // Both probes share one counter, so it tells how many have been destroyed.
    a->deleted = b->deleted = &deleted;
    root.AddChild(a);
    root.AddChild(b);
    // The front of the list is the topmost child, and AddChild puts new ones there.
    EXPECT_EQ(root.children.front(), b);
    root.BringChildToFront(a);
    EXPECT_EQ(root.children.front(), a);
    root.SendChildToBack(a);
    EXPECT_EQ(root.children.back(), a);
    // Removing only unlinks. The child survives with its parent pointer unchanged, and the caller
    // has to delete it, as the end of this test does.
    root.RemoveChild(a);
    EXPECT_EQ(root.children.size(), 1u);
    EXPECT_EQ(a->parent, &root);
    root.DeleteChild(b);
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(root.children.empty());
    // Null is accepted and does nothing.
    root.DeleteChild(nullptr);
    delete a;
    EXPECT_EQ(deleted, 2);
}

namespace {

// The context points to an int that counts the calls. Returning true ends the dispatch before the
// widget sees the key.
bool ConsumeAll(void* context, KeyEventKind, uint32_t, uint32_t) {
    ++*static_cast<int*>(context);
    return true;
}

bool PassAll(void* context, KeyEventKind, uint32_t, uint32_t) {
    ++*static_cast<int*>(context);
    return false;
}

}  // namespace

TEST(Widget, KeyHookComesFirstAndFocusNotifiesOnChange) {
    ProbeWidget w(nullptr, 0, true);
    int hookCalls = 0;
    w.keyHook = ConsumeAll;
    w.keyHookContext = &hookCalls;
    EXPECT_TRUE(w.DispatchKey(nullptr, KEY_DOWN, 0, 'A'));
    EXPECT_TRUE(w.keys.empty());
    w.keyHook = PassAll;
    // With the hook passing the key on, the result is the widget's own answer, so a probe that
    // declines makes DispatchKey return false although it recorded the key.
    w.handles = false;
    EXPECT_FALSE(w.DispatchKey(nullptr, KEY_CHAR, MODIFIER_CTRL, 'a'));
    EXPECT_EQ(w.keys.size(), 1u);
    EXPECT_EQ(hookCalls, 2);

    w.SetFocused(true);
    // Repeating the current state notifies nobody, so the counts below stay at 1.
    w.SetFocused(true);
    EXPECT_EQ(w.gotFocus, 1);
    w.SetFocused(false);
    w.SetFocused(false);
    EXPECT_EQ(w.lostFocus, 1);
}
