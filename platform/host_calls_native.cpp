#include "platform/host_calls.h"

#include <chrono>
#include <thread>

HMODULE FindLibraryModule() { return nullptr; }

void DestroyHostWindow(HWND) {}

void RestoreAndRaiseWindow(HWND) {}

// Native windows handle sent messages on the sending thread, so there is nothing to do
// but give the other thread time.
void HandleSentMessages() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
