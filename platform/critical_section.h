// A recursive lock: a Win32 critical section on Windows, a recursive mutex natively.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <mutex>
#endif

// The owning thread may call Enter again; other threads wait until Leave has run once per Enter.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter();
    void Leave();

private:
#ifdef _WIN32
    CRITICAL_SECTION section_;
#else
    std::recursive_mutex mutex_;
#endif
};

class ScopedLock {
public:
    // Holds a reference, so the section must outlive this lock; the destructor leaves it on early
    // returns and exceptions too.
    explicit ScopedLock(CriticalSection& section) : section_(section) { section_.Enter(); }
    ~ScopedLock() { section_.Leave(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& section_;
};
