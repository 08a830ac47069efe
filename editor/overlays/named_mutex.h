// A system-wide mutex by name, shared by every handle opened with the same name in any
// process. Windows only; nothing in the portable code uses it.
#pragma once

#include <string>

class NamedMutex {
public:
    explicit NamedMutex(const std::string& name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Waits until the mutex is ours. True once held (also when its last owner ended
    // without releasing it); false when there is no mutex (it could not be created) or
    // the wait failed. A failure holds nothing, so Unlock must not follow it.
    bool Lock();
    void Unlock();

private:
    void* handle_;  // null when the mutex could not be created
};
