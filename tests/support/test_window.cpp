/*
 * Tallies messages below 0x1000 before calling onMessage, so the callback already sees the new
 * count.
 */
#include "tests/support/test_window.h"

void TestWindow::Received(UINT message) {
    if (message < 0x1000) {
        counts_[message].fetch_add(1);
    }
    if (onMessage) {
        onMessage(message);
    }
}

int TestWindow::Count(UINT message) const { return message < 0x1000 ? counts_[message].load() : 0; }
