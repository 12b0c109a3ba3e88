#include "infra/os_sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Counts the calls it receives; lock and unlock answer as told.
class CountingSync : public OSSyncObj {
public:
    bool lock(std::uint32_t) override {
        ++locks;
        return lockResult;
    }
    bool unlock() override {
        ++unlocks;
        return unlockResult;
    }
    int locks = 0;
    int unlocks = 0;
    bool lockResult = true;
    bool unlockResult = true;
};

TEST(OSSingleLock, LocksAndUnlocksItsObject) {
    struct Case {
        OSSingleLock::Acquire acquire;
        bool lockResult;
        bool unlockResult;
        int locks;
        int unlocks;
    } cases[] = {
        {OSSingleLock::Acquire::Now, true, true, 1, 1},
        {OSSingleLock::Acquire::Later, true, true, 0, 0}, // never locked: never unlocked
        {OSSingleLock::Acquire::Now, false, true, 1, 0},  // failed lock: nothing to release
        {OSSingleLock::Acquire::Now, true, false, 1,
         2}, // failed unlock keeps it held: the destructor tries again
    };
    for (const Case& c : cases) {
        const bool now = c.acquire == OSSingleLock::Acquire::Now;
        SCOPED_TRACE(testing::Message() << now << c.lockResult << c.unlockResult);
        CountingSync sync;
        sync.lockResult = c.lockResult;
        sync.unlockResult = c.unlockResult;
        {
            OSSingleLock lock(sync, c.acquire);
            EXPECT_EQ(lock.isLocked(), now && c.lockResult);
            if (now && c.lockResult) {
                EXPECT_EQ(lock.unlock(), c.unlockResult);
                EXPECT_EQ(lock.isLocked(), !c.unlockResult);
            }
        }
        EXPECT_EQ(sync.locks, c.locks);
        EXPECT_EQ(sync.unlocks, c.unlocks);
    }
}

TEST(OSCriticalSection, OwnerMayReenter) {
    OSCriticalSection section;
    OSSingleLock outer(section, OSSingleLock::Acquire::Now);
    {
        OSSingleLock inner(section, OSSingleLock::Acquire::Now);
        EXPECT_TRUE(inner.isLocked());
    }
    EXPECT_TRUE(outer.isLocked());
    EXPECT_TRUE(section.isValid());
}

TEST(OSCriticalSection, ZeroTimeoutStillWaitsForTheSection) {
    OSCriticalSection section;
    OSEvent held(true, false);
    OSEvent release(true, false);
    std::thread owner([&] {
        OSSingleLock lock(section, OSSingleLock::Acquire::Now);
        held.set();
        release.lock(OS_INFINITE);
    });
    held.lock(OS_INFINITE);
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        acquired = section.lock(0);
        section.unlock();
    });
    release.set();
    owner.join();
    waiter.join();
    EXPECT_TRUE(acquired);
}

TEST(OSCriticalSection, SerialisesThreads) {
    OSCriticalSection section;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                OSSingleLock lock(section, OSSingleLock::Acquire::Now);
                ++counter;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(counter, 40000);
}

TEST(OSEvent, ManualResetStaysSetUntilReset) {
    OSEvent event(true, false, L"name");
    EXPECT_EQ(event.name(), L"name");
    EXPECT_FALSE(event.isSet());
    EXPECT_FALSE(event.lock(0));
    EXPECT_TRUE(event.set());
    EXPECT_TRUE(event.isSet());
    EXPECT_TRUE(event.isSet());
    EXPECT_TRUE(event.lock(0));
    EXPECT_TRUE(event.lock(OS_INFINITE));
    EXPECT_TRUE(event.reset());
    EXPECT_FALSE(event.isSet());
    EXPECT_TRUE(event.unlock());
    EXPECT_TRUE(event.isValid());
}

TEST(OSEvent, AutoResetReleasesOnce) {
    OSEvent event(false, true);
    EXPECT_TRUE(event.isSet());
    EXPECT_FALSE(event.isSet());
    event.set();
    EXPECT_TRUE(event.lock(0));
    EXPECT_FALSE(event.lock(0));
}

TEST(OSEvent, WakesAWaitingThread) {
    OSEvent event(false, false);
    std::atomic<bool> woke{false};
    std::thread waiter([&] { woke = event.lock(OS_INFINITE); });
    event.set();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(event.isSet()); // consumed by the waiter
}

} // namespace
