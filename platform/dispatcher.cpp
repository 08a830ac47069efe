#include "platform/dispatcher.h"

const DispatchTable Dispatcher::TABLE = {&Dispatcher::Entry};

Dispatcher::Dispatcher() { table = &TABLE; }

Dispatcher::~Dispatcher() { table = nullptr; }

int32_t KV_CDECL Dispatcher::Entry(Dispatchable* self, int32_t message, void* answer,
                                   void** args, int32_t count) {
    if (count < 0) {
        count = 0;
    }
    return FromDispatchable(self)->Dispatch(message, answer, args, count) ? 1 : 0;
}
