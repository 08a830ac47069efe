/*
 * Drives an Animator by hand, one Step per frame, and checks widget state, callback counts and
 * target deletions. A test gives Add a widget, a heap-allocated target holding the end state and a
 * step count; the record moves the widget on that many frames and completes on the next one.
 * Completion runs the callback and deletes the target once no other record uses it, whereas
 * cancelling, replacing and destroying the animator delete targets without a callback. Probe
 * targets bump a counter in their destructor, which is how ownership is observed. Expected tables
 * depend on the order of the Add calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "tests/ui/probe_widget.h"
#include "ui/animator.h"
#include "ui/effect_widget.h"

namespace {

// Callback and context for Add: Bump is static and recovers its Counter from the void pointer, so
// the Counter must live until the record is gone.
struct Counter {
    int calls = 0;
    static void Bump(void* context) { ++static_cast<Counter*>(context)->calls; }
};

// A target whose deletion is counted.
ProbeWidget* Target(int* deleted) {
    // Made with new because Add passes ownership to the animator; a test deletes the target itself
    // only when Add makes no record.
    auto* t = new ProbeWidget(nullptr, 0);
    t->deleted = deleted;
    return t;
}

}  // namespace

// One animation stepped frame by frame: the moving quantity after each frame, the
// widget shown (or hidden) by the first frame, and the callback and the deletion of the
// target on the frame after the last step.
TEST(Animator, FrameTablesForEachKind) {
    struct Case {
        const char* name;
        uint32_t kind;
        uint32_t steps;
        // Puts the widget's start state and the target's end state in place before the record is
        // added.
        std::function<void(Widget& w, Widget& t)> setup;
        // Reduces what is checked to one number: a size of 5 x 2 reads as 5 * 100 + 2 = 502.
        std::function<int64_t(Widget& w)> read;
        // Positions round to the nearest whole number with halves going up: 10 over 4 steps is
        // 2.5, 5, 7.5, 10, giving 3, 5, 8, 10, and -2.5 gives -2. Colour channels drop the
        // fraction instead: half of 255 is 127, or 0x7F.
        std::vector<int64_t> frames;
    };
    auto xOf = [](Widget& w) { return int64_t(w.x); };
    // The hide case makes the widget visible first, so that there is something to hide.
    const Case cases[] = {
        {"position", ANIM_POSITION, 4, [](Widget&, Widget& t) { t.SetRect(10, 0, 0, 0); }, xOf, {3, 5, 8, 10}},
        {"negative", ANIM_POSITION, 2, [](Widget&, Widget& t) { t.SetRect(-5, 0, 0, 0); }, xOf, {-2, -4}},
        {"y", ANIM_POSITION, 3, [](Widget& w, Widget& t) { w.SetRect(0, 10, 0, 0); t.SetRect(0, 0, 0, 0); },
         [](Widget& w) { return int64_t(w.y); }, {7, 3, 0}},
        {"size", ANIM_SIZE, 2, [](Widget&, Widget& t) { t.SetRect(0, 0, 9, 4); },
         [](Widget& w) { return int64_t(w.width) * 100 + w.height; }, {502, 904}},
        {"transparency", ANIM_TRANSPARENCY, 4, [](Widget&, Widget& t) { t.SetTransparency(100); },
         [](Widget& w) { return int64_t(w.effectiveTransparency); }, {25, 50, 75, 100}},
        {"subtree", ANIM_SUBTREE_TRANSPARENCY, 3, [](Widget& w, Widget& t) { w.SetTransparency(90); },
         [](Widget& w) { return int64_t(w.subtreeTransparency); }, {60, 30, 0}},
        {"colour", ANIM_COLOUR, 2, [](Widget&, Widget& t) { t.colour = 0xFFFFFF; },
         [](Widget& w) { return int64_t(w.colour); }, {0x7F7F7F, 0xFFFFFF}},
        {"hide", ANIM_HIDE, 1, [](Widget& w, Widget&) { w.visible = 1; }, xOf, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Animator animator;
        ProbeWidget widget(nullptr, 0);
        int deleted = 0;
        ProbeWidget* target = Target(&deleted);
        c.setup(widget, *target);
        Counter done;
        animator.Add(c.kind, &widget, target, nullptr, c.steps, false, Counter::Bump, &done);
        const bool hides = (c.kind & ANIM_HIDE) != 0;
        for (size_t frame = 0; frame < c.frames.size(); ++frame) {
            animator.Step();
            EXPECT_EQ(c.read(widget), c.frames[frame]) << "frame " << frame + 1;
            EXPECT_EQ(widget.visible, hides ? 0 : 1);
            // The last step only reaches the end state; completion waits for the following Step,
            // so both counts are still 0 on the final frame of the table.
            EXPECT_EQ(done.calls, 0);
            EXPECT_EQ(deleted, 0);
        }
        // The log shows the order inside a frame: the first colour step is applied before the
        // widget is shown, so it does not appear in its old colour. Later frames add no second
        // show.
        EXPECT_EQ(widget.log, hides ? "hide " : (c.kind & ANIM_COLOUR) ? "colour show colour " : "show ");
        animator.Step();
        EXPECT_EQ(done.calls, 1);
        EXPECT_EQ(deleted, 1);
        EXPECT_TRUE(animator.records.empty());
    }
}

// The moving quantity is the widget's value, which goes from its own 10 to the target's 40 in
// steps of 7.5. No callback is given, so the fifth Step just completes and drops the record.
TEST(Animator, TransitionMovesTheWidgetsOwnQuantity) {
    Animator animator;
    EffectWidget smear(nullptr, 0);
    auto* target = new EffectWidget(nullptr, 0);
    smear.value = 10;
    target->value = 40;
    animator.Add(ANIM_TRANSITION, &smear, target, nullptr, 4, false, nullptr, nullptr);
    std::vector<uint32_t> values;
    for (int i = 0; i < 4; ++i) {
        animator.Step();
        values.push_back(smear.value);
    }
    EXPECT_EQ(values, (std::vector<uint32_t>{18, 25, 33, 40}));  // 17.5, 25, 32.5, 40 rounded up at .5
    animator.Step();
    EXPECT_TRUE(animator.records.empty());
}

// A step count of 0 makes no record, so the caller still owns the target. The count is checked
// before the test's own delete, which raises it to 1.
TEST(Animator, ZeroStepsCreateNothing) {
    Animator animator;
    ProbeWidget widget(nullptr, 0);
    int deleted = 0;
    ProbeWidget* target = Target(&deleted);
    Counter done;
    animator.Add(ANIM_POSITION, &widget, target, nullptr, 0, false, Counter::Bump, &done);
    animator.Step();
    EXPECT_TRUE(animator.records.empty());
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(deleted, 0);  // the target was never taken over
    delete target;
}

// The second record starts from x = 10, the first target, and not from the 0 the widget had when
// Add was called; from 0 its first step would show 10 on frame 3 instead of 15. Frame 3 completes
// the first record and then takes the second's first step, so no frame is lost between them.
TEST(Animator, ChainedAnimationsRunInOrderAndTheNextStartsInTheSameFrame) {
    Animator animator;
    ProbeWidget widget(nullptr, 0);
    int deleted = 0;
    Counter first, second;
    ProbeWidget* t1 = Target(&deleted);
    t1->SetRect(10, 0, 0, 0);
    ProbeWidget* t2 = Target(&deleted);
    t2->SetRect(20, 0, 0, 0);
    animator.Add(ANIM_POSITION, &widget, t1, nullptr, 2, false, Counter::Bump, &first);
    animator.Add(ANIM_POSITION, &widget, t2, nullptr, 2, false, Counter::Bump, &second);
    // Frames: 5, 10, (first completes) 15, 20, (second completes).
    const int32_t xs[] = {5, 10, 15, 20, 20};
    const int firstCalls[] = {0, 0, 1, 1, 1}, secondCalls[] = {0, 0, 0, 0, 1};
    for (int frame = 0; frame < 5; ++frame) {
        animator.Step();
        EXPECT_EQ(widget.x, xs[frame]) << frame;
        EXPECT_EQ(first.calls, firstCalls[frame]) << frame;
        EXPECT_EQ(second.calls, secondCalls[frame]) << frame;
    }
    EXPECT_EQ(deleted, 2);
}

// Without replace, a second animation of a widget begins where the first one ends: its
// start level, start colour and start transition value are the first target's.
TEST(Animator, ChainedAnimationsBeginAtTheEarlierTarget) {
    struct Case {
        const char* name;
        uint32_t kind;
        std::function<void(EffectWidget& first, EffectWidget& second)> targets;
        std::function<int64_t(EffectWidget& w)> read;
        std::vector<int64_t> frames;  // two steps each; the second starts on frame 3
    };
    // On frame 3 the transition case reads 30, halfway from 40 to 20; starting from the widget's
    // original 0 would give 10.
    const Case cases[] = {
        {"transparency", ANIM_TRANSPARENCY,
         [](EffectWidget& a, EffectWidget& b) { a.SetTransparency(100); b.SetTransparency(0); },
         [](EffectWidget& w) { return int64_t(w.effectiveTransparency); }, {50, 100, 50, 0}},
        {"colour", ANIM_COLOUR, [](EffectWidget& a, EffectWidget& b) { a.colour = 0xFFFFFF; b.colour = 0; },
         [](EffectWidget& w) { return int64_t(w.colour); }, {0x7F7F7F, 0xFFFFFF, 0x7F7F7F, 0}},
        {"transition", ANIM_TRANSITION, [](EffectWidget& a, EffectWidget& b) { a.value = 40; b.value = 20; },
         [](EffectWidget& w) { return int64_t(w.value); }, {20, 40, 30, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Animator animator;
        EffectWidget widget(nullptr, 0);
        auto* first = new EffectWidget(nullptr, 0);
        auto* second = new EffectWidget(nullptr, 0);
        c.targets(*first, *second);
        animator.Add(c.kind, &widget, first, nullptr, 2, false, nullptr, nullptr);
        animator.Add(c.kind, &widget, second, nullptr, 2, false, nullptr, nullptr);
        // The tables stop at the second record's last step, so that record is still pending and
        // its target is left to the animator's destructor.
        for (size_t frame = 0; frame < c.frames.size(); ++frame) {
            animator.Step();
            EXPECT_EQ(c.read(widget), c.frames[frame]) << "frame " << frame + 1;
        }
    }
}

TEST(Animator, ReplaceDropsTheEarlierAnimationAtOnce) {
    Animator animator;
    ProbeWidget widget(nullptr, 0);
    int deleted = 0;
    Counter first;
    ProbeWidget* t1 = Target(&deleted);
    t1->SetRect(100, 0, 0, 0);
    animator.Add(ANIM_POSITION, &widget, t1, nullptr, 10, false, Counter::Bump, &first);
    animator.Step();
    EXPECT_EQ(widget.x, 10);
    ProbeWidget* t2 = Target(&deleted);
    t2->SetRect(0, 0, 0, 0);
    // With replace set, Add deletes the old record and its target before returning and does not
    // run the old callback. The new record goes from 10 to 0 in two steps, so the next frame shows
    // 5; starting at the dropped target's 100 would show 50.
    animator.Add(ANIM_POSITION, &widget, t2, nullptr, 2, true, nullptr, nullptr);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(animator.records.size(), 1u);
    animator.Step();
    EXPECT_EQ(widget.x, 5);  // from the widget's current state, not the dropped target
    // The first of these reaches 0, the second completes the record and deletes t2.
    animator.Step();
    animator.Step();
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(deleted, 2);
}

TEST(Animator, WaitForHoldsARecordUntilItsTargetIsGone) {
    Animator animator;
    ProbeWidget a(nullptr, 0), b(nullptr, 0);
    int deleted = 0;
    ProbeWidget* ta = Target(&deleted);
    ta->SetRect(4, 0, 0, 0);
    ProbeWidget* tb = Target(&deleted);
    tb->SetRect(0, 6, 0, 0);
    animator.Add(ANIM_POSITION, &a, ta, nullptr, 2, false, nullptr, nullptr);
    // Naming ta as the awaited widget holds b back until ta is gone. a reaches 4 on frame 2 and
    // completes on frame 3, where b, later in the list, takes its first step of 2 in the same
    // pass; b completes on frame 6.
    animator.Add(ANIM_POSITION, &b, tb, ta, 3, false, nullptr, nullptr);
    const int32_t ax[] = {2, 4, 4, 4, 4, 4};
    const int32_t by[] = {0, 0, 2, 4, 6, 6};
    // While it waits, b is neither moved nor shown.
    const uint8_t bVisible[] = {0, 0, 1, 1, 1, 1};
    for (int frame = 0; frame < 6; ++frame) {
        animator.Step();
        EXPECT_EQ(a.x, ax[frame]) << frame;
        EXPECT_EQ(b.y, by[frame]) << frame;
        EXPECT_EQ(b.visible, bVisible[frame]) << frame;
    }
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(animator.records.empty());
}

TEST(Animator, SharedTargetLivesUntilItsLastRecord) {
    Animator animator;
    int deleted = 0;
    ProbeWidget* shared = Target(&deleted);
    shared->SetRect(10, 0, 0, 0);
    std::vector<std::unique_ptr<ProbeWidget>> widgets;
    // A record of n steps completes on Step n + 1, so these five finish on frames 2 to 6. The
    // target goes with the last of them; deleting it with the first would leave the others reading
    // freed memory.
    for (uint32_t steps = 1; steps <= 5; ++steps) {
        // Each widget has its own allocation, so the pointers given to Add stay valid when the
        // vector grows.
        widgets.emplace_back(new ProbeWidget(nullptr, 0));
        animator.Add(ANIM_POSITION, widgets.back().get(), shared, nullptr, steps, false, nullptr, nullptr);
    }
    for (int frame = 1; frame <= 5; ++frame) {
        animator.Step();
        EXPECT_EQ(deleted, 0) << frame;
    }
    animator.Step();
    EXPECT_EQ(deleted, 1);
}

TEST(Animator, CancelLeavesTheWidgetWhereItIs) {
    Animator animator;
    ProbeWidget widget(nullptr, 0);
    int deleted = 0;
    Counter done;
    ProbeWidget* target = Target(&deleted);
    target->SetRect(40, 0, 0, 0);
    animator.Add(ANIM_POSITION, &widget, target, nullptr, 4, false, Counter::Bump, &done);
    animator.Step();
    // One of four steps has moved x to 10. CancelFor drops the record and its target at once, and
    // x neither jumps to 40 nor goes back to 0.
    animator.CancelFor(&widget);
    EXPECT_EQ(widget.x, 10);
    EXPECT_EQ(done.calls, 0);
    EXPECT_EQ(deleted, 1);
    animator.Step();
    EXPECT_EQ(widget.x, 10);
}

TEST(Animator, RemovingAWaitingRecordDeletesItsOwnTarget) {
    Animator animator;
    ProbeWidget a(nullptr, 0), b(nullptr, 0);
    int deletedA = 0, deletedB = 0;
    ProbeWidget* ta = Target(&deletedA);
    ProbeWidget* tb = Target(&deletedB);
    animator.Add(ANIM_POSITION, &a, ta, nullptr, 5, false, nullptr, nullptr);
    animator.Add(ANIM_POSITION, &b, tb, ta, 5, false, nullptr, nullptr);
    // b waits for a's target while a still runs; cancelling b must not leak b's target.
    animator.CancelFor(&b);
    EXPECT_EQ(deletedB, 1);
    // The cancelled record named ta only as something to wait for; a's record still uses it as its
    // target, so it must stay alive.
    EXPECT_EQ(deletedA, 0);
}

TEST(Animator, DestructionDeletesPendingTargetsWithoutCallbacks) {
    int deleted = 0;
    Counter done;
    // Declared outside the block with the counters, because the animator is destroyed first and
    // its destructor still adds to deleted.
    ProbeWidget widget(nullptr, 0), other(nullptr, 0);
    {
        Animator animator;
        ProbeWidget* shared = Target(&deleted);
        animator.Add(ANIM_POSITION, &widget, Target(&deleted), nullptr, 3, false, Counter::Bump, &done);
        animator.Add(ANIM_POSITION, &widget, shared, nullptr, 3, false, Counter::Bump, &done);
        animator.Add(ANIM_SIZE, &other, shared, nullptr, 3, false, Counter::Bump, &done);
        animator.Step();
    }
    // Three records but two targets: shared belongs to two records and must be deleted once, not
    // twice. One Step of three leaves all the records unfinished, so no callback is due.
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(done.calls, 0);
}

namespace {

// Context for a completion callback that starts another animation. Next is called from inside
// Step, so its Add grows the record list in the middle of a pass, and Step has to allow for that.
struct Chain {
    Animator* animator;
    Widget* widget;
    int* deleted;
    static void Next(void* context) {
        auto* c = static_cast<Chain*>(context);
        ProbeWidget* t = Target(c->deleted);
        t->SetRect(50, 0, 0, 0);
        c->animator->Add(ANIM_POSITION, c->widget, t, nullptr, 1, false, nullptr, nullptr);
    }
};

}  // namespace

TEST(Animator, RecordsAddedByACallbackRunInTheSamePass) {
    Animator animator;
    ProbeWidget widget(nullptr, 0), follower(nullptr, 0);
    int deleted = 0;
    Chain chain{&animator, &follower, &deleted};
    // This target keeps x at 0, since only its completion matters. That comes on frame 2, where
    // Next's one-step record also reaches 50; it completes on frame 3 and brings the shared count
    // to 2.
    animator.Add(ANIM_POSITION, &widget, Target(&deleted), nullptr, 1, false, Chain::Next, &chain);
    animator.Step();
    EXPECT_EQ(follower.x, 0);
    animator.Step();  // the first completes and the follower's record takes its step
    EXPECT_EQ(follower.x, 50);
    EXPECT_EQ(follower.visible, 1);
    animator.Step();
    EXPECT_EQ(deleted, 2);
}

// The awaited widget is only compared, never read: a record whose awaited target was
// cancelled and deleted starts at the next frame.
TEST(Animator, CancellingTheAwaitedRecordReleasesTheWaitingOne) {
    Animator animator;
    ProbeWidget a(nullptr, 0), b(nullptr, 0);
    int deletedA = 0, deletedB = 0;
    ProbeWidget* ta = Target(&deletedA);
    ta->SetRect(8, 0, 0, 0);
    ProbeWidget* tb = Target(&deletedB);
    tb->SetRect(0, 4, 0, 0);
    animator.Add(ANIM_POSITION, &a, ta, nullptr, 4, false, nullptr, nullptr);
    animator.Add(ANIM_POSITION, &b, tb, ta, 2, false, nullptr, nullptr);
    animator.Step();
    EXPECT_EQ(b.y, 0);
    // This frees ta while b's record still holds its address. No remaining record has that target,
    // so b starts on the next frame and moves 4 / 2 = 2.
    animator.CancelFor(&a);
    EXPECT_EQ(deletedA, 1);
    animator.Step();
    EXPECT_EQ(b.y, 2);
    EXPECT_EQ(b.visible, 1);
    animator.Step();
    animator.Step();
    EXPECT_EQ(deletedB, 1);
    EXPECT_TRUE(animator.records.empty());
}

// Only an earlier record holds a waiting one back.
TEST(Animator, ARecordAddedLaterDoesNotHoldAnEarlierOneBack) {
    Animator animator;
    ProbeWidget a(nullptr, 0), b(nullptr, 0);
    int deleted = 0;
    ProbeWidget* ta = Target(&deleted);
    ta->SetRect(8, 0, 0, 0);
    ProbeWidget* tb = Target(&deleted);
    tb->SetRect(0, 4, 0, 0);
    // b is added before the record whose target it names, so both move on frame 1. With the two
    // calls swapped, b would stay at 0 until a completed on frame 5.
    animator.Add(ANIM_POSITION, &b, tb, ta, 2, false, nullptr, nullptr);
    animator.Add(ANIM_POSITION, &a, ta, nullptr, 4, false, nullptr, nullptr);
    animator.Step();
    EXPECT_EQ(b.y, 2);
    EXPECT_EQ(a.x, 2);
}
