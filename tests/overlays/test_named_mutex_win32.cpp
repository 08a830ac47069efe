// The named mutex under Wine: two threads holding their own handles of one name take
// turns, an abandoned mutex is still acquired, and a mutex that could not be created
// neither waits nor claims to be held.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "editor/overlays/named_mutex.h"

namespace {

std::string UniqueName(const char* what) {
    return std::string("KvMirelTest.") + what + "." + std::to_string(GetCurrentProcessId());
}

TEST(NamedMutex, ASecondThreadWaitsUntilTheFirstUnlocks) {
    const std::string name = UniqueName("turns");
    NamedMutex first(name);
    ASSERT_TRUE(first.Lock());
    std::atomic<bool> acquired{false};
    std::thread other([&] {
        NamedMutex second(name);  // its own handle of the same mutex
        if (second.Lock()) {
            acquired = true;
            second.Unlock();
        }
    });
    Sleep(200);
    EXPECT_FALSE(acquired) << "the second thread got in while the first held the mutex";
    first.Unlock();
    other.join();
    EXPECT_TRUE(acquired);
}

TEST(NamedMutex, TwoThreadsNeverHoldItAtOnce) {
    const std::string name = UniqueName("exclusive");
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    int counter = 0;  // guarded by the mutex alone
    auto work = [&] {
        NamedMutex mutex(name);
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(mutex.Lock());
            if (++inside != 1) {
                ++overlaps;
            }
            const int seen = counter;
            Sleep(0);
            counter = seen + 1;
            --inside;
            mutex.Unlock();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(counter, 400);
}

TEST(NamedMutex, AnAbandonedMutexCountsAsAcquired) {
    const std::string name = UniqueName("abandoned");
    NamedMutex ours(name);  // keeps the mutex alive after the owner's handle closes
    std::thread owner([&] {
        NamedMutex mutex(name);
        mutex.Lock();
        // Ends still holding it.
    });
    owner.join();
    EXPECT_TRUE(ours.Lock());
    ours.Unlock();
}

TEST(NamedMutex, WithoutAMutexLockReturnsAtOnceHoldingNothing) {
    // A name in a namespace that does not exist cannot be created.
    NamedMutex none("NoSuchNamespace\\KvMirelTest");
    const DWORD start = GetTickCount();
    EXPECT_FALSE(none.Lock());
    none.Unlock();
    EXPECT_LT(GetTickCount() - start, 1000u);
}

}  // namespace
