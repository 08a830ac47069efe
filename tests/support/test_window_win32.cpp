/*
 * Backs the test window with a message-only window whose procedure hands application messages to
 * its TestWindow. Pump must run on the creating thread, since it reads only that thread's queue.
 * Messages sent from other threads are also handled while it pumps.
 */
#include "tests/support/test_window.h"

#include <chrono>
#include <thread>

namespace {

const char* CLASS_NAME = "KvTestWindow";

LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // Carries the constructor's this pointer; messages arriving before it is stored find null
        // and get default handling.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // WM_USER is 0x0400, so 0x0400 to 0x0FFF reach Received and 0x1000 does not.
    if (self != nullptr && message >= WM_USER && message < 0x1000) {
        self->Received(message);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

TestWindow::TestWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TestWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = CLASS_NAME;
    RegisterClassA(&wc);  // fails harmlessly when already registered
    handle_ = CreateWindowExA(0, CLASS_NAME, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleA(nullptr), this);
}

TestWindow::~TestWindow() {
    if (handle_ != nullptr) {
        DestroyWindow(handle_);
    }
}

void TestWindow::Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool TestWindow::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done() && std::chrono::steady_clock::now() < end) {
        // New input ends the wait early; the 5 ms cap lets done() notice changes made by other
        // threads.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        Pump();
    }
    return done();
}
