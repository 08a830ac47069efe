/*
 * Uses the ANSI message calls: posting only queues the message, sending waits for its result.
 */
#include "platform/window_messages.h"

bool PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageA(window, message, wParam, lParam) != FALSE;
}

LRESULT SendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(window, message, wParam, lParam);
}
