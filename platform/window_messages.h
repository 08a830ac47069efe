// Posting and sending window messages. On Windows these are PostMessage and
// SendMessage; natively a window is a NativeWindow that a test provides.
#pragma once

#include "platform/win32_types.h"

bool PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#ifndef _WIN32
// The native stand-in for a window: whatever is posted or sent to it arrives here.
struct NativeWindow {
    virtual ~NativeWindow() = default;
    virtual bool Post(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};
#endif
