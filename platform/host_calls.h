// The few window and module calls the plug-in object makes on the host thread. On
// Windows they are plain Win32; natively there are no windows and no library module.
#pragma once

#include "platform/module_handle.h"
#include "platform/win32_types.h"

// The handle of the loaded library "KvMirelFx.wac", or null.
HMODULE FindLibraryModule();
// DestroyWindow; nothing for a null window.
void DestroyHostWindow(HWND window);
// SW_RESTORE, then BringWindowToTop.
void RestoreAndRaiseWindow(HWND window);
// Lets messages that other threads are sending to this thread's windows be handled,
// without removing posted messages; used while the host thread waits for the audio
// thread, which may be sending it a message.
void HandleSentMessages();
