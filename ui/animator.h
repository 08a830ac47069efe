// Moves widgets over a number of drawn frames toward the state of a target widget:
// position, size, transparency, subtree transparency, colour and the widget's own
// transition quantity. The Animator owns every target it is given and deletes it when
// the last record that uses it is removed.
#pragma once

#include <cstdint>
#include <list>

class Widget;

enum AnimationKind : uint32_t {
    ANIM_POSITION = 1,
    ANIM_SIZE = 2,
    ANIM_TRANSPARENCY = 4,
    ANIM_COLOUR = 8,
    ANIM_TRANSITION = 16,
    ANIM_HIDE = 32,
    ANIM_SUBTREE_TRANSPARENCY = 64,
};

typedef void (*AnimationCallback)(void* context);

struct AnimationRecord {
    Widget* widget;
    Widget* target;
    Widget* waitFor;  // only compared, never used
    uint32_t steps;
    uint32_t counter;
    double x, y, width, height;
    double transparency, subtreeOffset, colourFactor;
    uint32_t startColour;
    double dx, dy, dwidth, dheight;
    double dtransparency, dsubtreeOffset, dcolourFactor;
    double transitionPosition, transitionDelta;
    uint8_t show;
    AnimationCallback callback;
    void* callbackContext;
};

class Animator {
public:
    typedef std::list<AnimationRecord*>::iterator Position;

    Animator();
    virtual ~Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    void Add(uint32_t kind, Widget* widget, Widget* target, Widget* waitFor, uint32_t steps, bool replace,
             AnimationCallback callback, void* context);
    void Step();
    void CancelFor(Widget* widget);
    // Removes one record (deleting its target unless another record still uses it) and
    // advances the position to the following record.
    void Remove(Position& position);
    AnimationRecord* FindByWidget(Widget* widget, Position stop);
    AnimationRecord* FindByTarget(Widget* target, Position stop);
    Position End() { return records.end(); }

    std::list<AnimationRecord*> records;
    uint8_t ownsTargets = 1;
};
