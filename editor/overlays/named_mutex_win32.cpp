/*
 * Wraps a Win32 mutex handle that is created unowned, waited on without a timeout and closed with
 * the object.
 */
#include "editor/overlays/named_mutex.h"

#include <windows.h>

NamedMutex::NamedMutex(const std::string& name) : handle_(CreateMutexA(nullptr, FALSE, name.c_str())) {}

NamedMutex::~NamedMutex() {
    if (handle_ != nullptr) {
        CloseHandle(handle_);
    }
}

bool NamedMutex::Lock() {
    if (handle_ == nullptr) {
        return false;
    }
    const DWORD result = WaitForSingleObject(handle_, INFINITE);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void NamedMutex::Unlock() {
    if (handle_ != nullptr) {
        // ReleaseMutex succeeds only on the thread that holds the mutex.
        ReleaseMutex(handle_);
    }
}
