// The C++ side of a Dispatchable: _dispatch forwards every message to the object's own
// Dispatch. The object is its own Dispatchable (the base sits at the object's address),
// so a pointer to it may be handed across the boundary as it is.
#pragma once

#include "platform/component_kit.h"

class Dispatcher : public Dispatchable {
public:
    Dispatcher() = default;
    virtual ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    int _dispatch(int msg, void* retval, void** params, int nparam) final;

    // Handles one message; false when the message is not this object's.
    virtual bool Dispatch(int32_t message, void* answer, void** args, int32_t count) = 0;
};
