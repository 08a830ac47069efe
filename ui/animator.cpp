/*
 * Moves widgets toward a target widget's state in equal increments, one per Step. Add turns each
 * difference into a per-step delta and appends a record; Step walks the list in order, applies the
 * deltas and, on the pass after the last increment, runs the callback and calls Remove. List order
 * does the queueing: a record stands still while an earlier one has the same widget or aims at the
 * target it waits for.
 */
#include "ui/animator.h"

#include <cmath>

#include "ui/widget.h"

namespace {

// Add 0.5, then truncate toward zero.
int32_t Round(double value) {
    const double r = std::trunc(value + 0.5);
    // Converting a double outside the int32_t range is undefined, so both ends are pinned before
    // the cast.
    if (r >= 2147483647.0) {
        return INT32_MAX;
    }
    if (r <= -2147483648.0) {
        return INT32_MIN;
    }
    return int32_t(r);
}

// Blends the three low bytes separately. At t = 128, 0 toward 255 gives 255 * 128 >> 8 = 127. At t
// = 255 the formula would give 254, so the early return supplies the exact target.
uint32_t Mix(uint32_t start, uint32_t target, uint32_t t) {
    if (t == 0) {
        return start;
    }
    if (t >= 255) {
        return target;
    }
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t s = (start >> shift) & 0xFF, e = (target >> shift) & 0xFF;
        out |= (((s * (256 - t) + e * t) >> 8) & 0xFF) << shift;
    }
    return out;
}

}  // namespace

Animator::Animator() = default;

// Remove moves the position on, so the loop has no increment. Pending callbacks are not run.
Animator::~Animator() {
    Position it = records.begin();
    while (it != records.end()) {
        Remove(it);
    }
}

void Animator::Add(uint32_t kind, Widget* widget, Widget* target, Widget* waitFor, uint32_t steps, bool replace,
                   AnimationCallback callback, void* context) {
    if (steps == 0 || target == nullptr || widget == nullptr) {
        return;
    }
    Widget* start = widget;
    if (replace) {
        CancelFor(widget);
    } else if (AnimationRecord* earlier = FindByWidget(widget, records.end())) {
        start = earlier->target;  // begin where the earlier animation will end
    }

    auto* r = new AnimationRecord();
    r->widget = widget;
    r->target = target;
    r->waitFor = waitFor;
    r->steps = steps;
    r->counter = 0;
    r->callback = callback;
    r->callbackContext = context;
    r->show = (kind & ANIM_HIDE) ? 0 : 1;

    const double n = double(steps);
    auto delta = [&](uint32_t bit, int32_t from, int32_t to) {
        // Subtracting as unsigned wraps where signed subtraction could overflow. From 10 to 50 in
        // 8 steps gives 5.0; a zero delta makes Step leave that property alone.
        return (kind & bit) ? double(int32_t(uint32_t(to) - uint32_t(from))) / n : 0.0;
    };
    r->x = start->x;
    r->y = start->y;
    r->dx = delta(ANIM_POSITION, start->x, target->x);
    r->dy = delta(ANIM_POSITION, start->y, target->y);
    r->width = start->width;
    r->height = start->height;
    r->dwidth = delta(ANIM_SIZE, start->width, target->width);
    r->dheight = delta(ANIM_SIZE, start->height, target->height);
    const int32_t startLevel = int32_t(start->effectiveTransparency);
    const int32_t targetLevel = int32_t(target->effectiveTransparency);
    r->transparency = startLevel;
    r->dtransparency = delta(ANIM_TRANSPARENCY, startLevel, targetLevel);
    r->subtreeOffset = startLevel;
    r->dsubtreeOffset = delta(ANIM_SUBTREE_TRANSPARENCY, startLevel, targetLevel);
    r->colourFactor = 0.0;
    r->startColour = start->colour;
    // The factor runs from 0 to 255, so the last step lands on Mix's exact target: 5 steps add 51
    // each.
    r->dcolourFactor = (kind & ANIM_COLOUR) ? 255.0 / n : 0.0;
    r->transitionPosition = 0.0;
    r->transitionDelta = 0.0;
    if (kind & ANIM_TRANSITION) {
        r->transitionPosition = start->TransitionValue();
        r->transitionDelta = start->TransitionDistance(target) / n;
    }
    records.push_back(r);
}

void Animator::Step() {
    Position it = records.begin();
    while (it != records.end()) {
        AnimationRecord* r = *it;
        if (r->waitFor != nullptr && FindByTarget(r->waitFor, it) != nullptr) {
            ++it;
            continue;
        }
        if (FindByWidget(r->widget, it) != nullptr) {
            ++it;
            continue;
        }
        // A record with 3 steps moves on three passes and ends on the fourth. Its callback runs
        // while it is still listed; once removed, it no longer blocks the records behind it, which
        // can start in this same pass.
        if (r->counter >= r->steps) {
            if (r->callback != nullptr) {
                r->callback(r->callbackContext);
            }
            Remove(it);
            continue;
        }
        Widget* w = r->widget;
        // The running value stays a double so that fractions are kept: from 0 to 10 in 4 steps, x
        // shows as 3, 5, 8, 10.
        if (r->dx != 0.0) {
            r->x += r->dx;
            w->SetRect(Round(r->x), w->y, w->width, w->height);
        }
        if (r->dy != 0.0) {
            r->y += r->dy;
            w->SetRect(w->x, Round(r->y), w->width, w->height);
        }
        if (r->dwidth != 0.0) {
            r->width += r->dwidth;
            w->SetRect(w->x, w->y, Round(r->width), w->height);
        }
        if (r->dheight != 0.0) {
            r->height += r->dheight;
            w->SetRect(w->x, w->y, w->width, Round(r->height));
        }
        if (r->dcolourFactor != 0.0) {
            r->colourFactor += r->dcolourFactor;
            // Mixed from the stored start colour, not the last result, so rounding loss does not
            // build up.
            w->colour = Mix(r->startColour, r->target->colour, uint32_t(Round(r->colourFactor)));
            w->OnColourChanged();
        }
        if (r->dtransparency != 0.0) {
            r->transparency += r->dtransparency;
            w->SetTransparency(uint32_t(Round(r->transparency)));
        }
        if (r->dsubtreeOffset != 0.0) {
            r->subtreeOffset += r->dsubtreeOffset;
            w->SetSubtreeTransparency(uint32_t(Round(r->subtreeOffset)));
        }
        if (r->transitionDelta != 0.0) {
            r->transitionPosition += r->transitionDelta;
            w->TransitionApply(r->target, r->transitionPosition);
        }
        // Visibility changes once, on the first moving step and after the properties above are
        // applied.
        if (r->counter == 0) {
            if (r->show) {
                w->visible = 1;
                w->OnShow();
            } else {
                w->OnHide();
                w->visible = 0;
            }
        }
        ++r->counter;
        ++it;
    }
}

void Animator::CancelFor(Widget* widget) {
    Position it = records.begin();
    while (it != records.end()) {
        if ((*it)->widget == widget) {
            Remove(it);
        } else {
            ++it;
        }
    }
}

void Animator::Remove(Position& position) {
    AnimationRecord* r = *position;
    // Erased first, so the search below sees just the other records.
    position = records.erase(position);
    if (ownsTargets && r->target != nullptr) {
        bool shared = false;
        for (const AnimationRecord* other : records) {
            if (other->target == r->target) {
                shared = true;
                break;
            }
        }
        if (!shared) {
            delete r->target;
        }
    }
    delete r;
}

// Searches from the front and excludes stop: a record's own position limits it to earlier records,
// End() covers the whole list.
AnimationRecord* Animator::FindByWidget(Widget* widget, Position stop) {
    for (Position it = records.begin(); it != stop && it != records.end(); ++it) {
        if ((*it)->widget == widget) {
            return *it;
        }
    }
    return nullptr;
}

AnimationRecord* Animator::FindByTarget(Widget* target, Position stop) {
    for (Position it = records.begin(); it != stop && it != records.end(); ++it) {
        if ((*it)->target == target) {
            return *it;
        }
    }
    return nullptr;
}
