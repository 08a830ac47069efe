#include "platform/player_window.h"

#include <cstring>

HWND FindPlayerWindow() { return FindWindowA("Winamp v1.x", nullptr); }

bool IsPlayerWindowOurs(HWND window) {
    if (window == nullptr || !IsWindow(window)) {
        return false;
    }
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

LRESULT PlayerRequest(HWND window, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(window, WM_USER, wParam, lParam);
}

bool ReadPlayerString(LRESULT answer, size_t limit, std::string* out) {
    if (answer == 0) {
        return false;
    }
    const char* text = reinterpret_cast<const char*>(answer);
    out->assign(text, strnlen(text, limit));
    return true;
}
