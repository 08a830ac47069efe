// A native stand-in window that keeps every message posted or sent to it, with its
// parameters, in order; the screens' "post to the host window" goes here in tests.
#pragma once

#ifndef _WIN32
#include <vector>

#include "platform/window_messages.h"

struct RecordedMessage {
    bool sent;  // SendMessage rather than PostMessage
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class RecordingWindow : public NativeWindow {
public:
    bool Post(UINT message, WPARAM wParam, LPARAM lParam) override {
        messages.push_back({false, message, wParam, lParam});
        return true;
    }
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override {
        messages.push_back({true, message, wParam, lParam});
        return 0;
    }
    HWND Handle() { return this; }
    int Count(UINT message) const {
        int n = 0;
        for (const RecordedMessage& m : messages) {
            n += m.message == message ? 1 : 0;
        }
        return n;
    }
    std::vector<RecordedMessage> messages;
};
#endif
