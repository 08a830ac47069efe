/*
 * Keeps posted message numbers in a locked deque, dropping both parameters, until Pump passes them
 * to Received on the calling thread. Send bypasses the deque, so a sent message can overtake
 * posted ones. PumpUntil alternates Pump with short sleeps.
 */
#include "tests/support/test_window.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/window_messages.h"

namespace {

// Posted messages wait in a queue until Pump; sent messages are handled at once on the
// sending thread.
struct QueueWindow : NativeWindow {
    TestWindow* owner = nullptr;
    std::mutex mutex;
    std::deque<UINT> queue;

    bool Post(UINT message, WPARAM, LPARAM) override {
        std::lock_guard<std::mutex> guard(mutex);
        queue.push_back(message);
        return true;
    }
    LRESULT Send(UINT message, WPARAM, LPARAM) override {
        owner->Received(message);
        return 0;
    }
};

}  // namespace

TestWindow::TestWindow() {
    auto* window = new QueueWindow;
    window->owner = this;
    handle_ = window;
}

TestWindow::~TestWindow() { delete static_cast<QueueWindow*>(handle_); }

void TestWindow::Pump() {
    auto* window = static_cast<QueueWindow*>(handle_);
    for (;;) {
        UINT message;
        {
            // The lock ends before Received runs, so onMessage can post to this window without
            // deadlocking; this same Pump then delivers that message.
            std::lock_guard<std::mutex> guard(window->mutex);
            if (window->queue.empty()) {
                return;
            }
            message = window->queue.front();
            window->queue.pop_front();
        }
        Received(message);
    }
}

bool TestWindow::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < end) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked again because the last Pump may have met the condition just as time ran out.
    return done();
}
