/*
 * Carries out the plug-in's window and module requests with direct Win32 calls.
 */
#include "platform/host_calls.h"

HMODULE FindLibraryModule() { return GetModuleHandleA("KvMirelFx.wac"); }

void DestroyHostWindow(HWND window) {
    if (window != nullptr) {
        DestroyWindow(window);
    }
}

void RestoreAndRaiseWindow(HWND window) {
    ShowWindow(window, SW_RESTORE);
    BringWindowToTop(window);
}

void HandleSentMessages() {
    // Waits at most 1 ms for a sent message, so a caller's loop does not spin.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_SENDMESSAGE);
    MSG msg;
    // Sent messages are delivered inside this call; msg itself is not used.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}
