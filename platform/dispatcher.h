// The C++ side of a Dispatchable: each object sets its table to one shared entry that
// forwards to its own Dispatch. Hand out the Dispatchable base, never the object
// address, because the two differ once the object has a virtual table.
#pragma once

#include "platform/component_kit.h"

class Dispatcher : public Dispatchable {
public:
    Dispatcher();
    virtual ~Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    Dispatchable* AsDispatchable() { return this; }
    static Dispatcher* FromDispatchable(Dispatchable* d) { return static_cast<Dispatcher*>(d); }

    // Handles one message; false when the message is not this object's.
    virtual bool Dispatch(int32_t message, void* answer, void** args, int32_t count) = 0;

private:
    static int32_t KV_CDECL Entry(Dispatchable* self, int32_t message, void* answer,
                                  void** args, int32_t count);
    static const DispatchTable TABLE;
};
