/*
 * Cleans up a message's argument count, then hands it to Dispatch.
 */
#include "platform/dispatcher.h"

Dispatcher::~Dispatcher() = default;

int Dispatcher::_dispatch(int msg, void* retval, void** params, int nparam) {
    // Null params with nparam 3 gives count 0, so handlers can trust count.
    if (nparam < 0 || params == nullptr) {
        nparam = 0;
    }
    return Dispatch(msg, retval, params, nparam) ? 1 : 0;
}
