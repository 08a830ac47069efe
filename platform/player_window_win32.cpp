/*
 * Reaches the real player window through Win32 calls.
 */
#include "platform/player_window.h"

HWND FindPlayerWindow() { return FindWindowA("Winamp v1.x", nullptr); }

bool IsPlayerWindowOurs(HWND window) {
    if (window == nullptr || !IsWindow(window)) {
        return false;
    }
    // Stays 0 if the window vanishes after the check above; 0 never equals our own process id, so
    // the answer is then false.
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process == GetCurrentProcessId();
}

LRESULT PlayerRequest(HWND window, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(window, WM_USER, wParam, lParam);
}
