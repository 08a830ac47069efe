// A window that counts the messages it receives, for tests of posted and sent
// messages. On Windows it is a real message-only window owned by the creating thread;
// natively it is the platform's stand-in.
#pragma once

#include <atomic>
#include <functional>

#include "platform/win32_types.h"

class TestWindow {
public:
    TestWindow();
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Handle() const { return handle_; }
    // Delivers posted messages that are waiting (on Windows, the creating thread's queue).
    void Pump();
    // Pumps until done() holds or about timeoutMs have passed; returns done().
    bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
    int Count(UINT message) const;

    // Called for every message received, on the thread that handles it.
    std::function<void(UINT)> onMessage;

    void Received(UINT message);

private:
    HWND handle_ = nullptr;
    std::atomic<int> counts_[0x1000] = {};
};
