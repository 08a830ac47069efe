/*
 * Calls the window object's Post or Send directly; a null window gives false or 0.
 */
#include "platform/window_messages.h"

bool PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return window != nullptr && window->Post(message, wParam, lParam);
}

LRESULT SendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return window != nullptr ? window->Send(message, wParam, lParam) : 0;
}
