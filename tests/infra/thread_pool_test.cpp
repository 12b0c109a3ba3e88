#include "infra/thread_pool.h"

#include <gtest/gtest.h>

using namespace KJDF;

namespace {

// Runs until released (or stopped at shutdown); records its end.
class GateWork : public ThreadPool::Work {
public:
    GateWork(OSEvent& started, OSEvent& release, std::atomic<int>& deleted)
        : started_(started), release_(release), deleted_(deleted) {}
    ~GateWork() override { ++deleted_; }
    void doWork() override {
        started_.set();
        while (!stopFlag && !release_.lock(10)) {
        }
    }

private:
    OSEvent& started_;
    OSEvent& release_;
    std::atomic<int>& deleted_;
};

class ThrowingWork : public ThreadPool::Work {
public:
    explicit ThrowingWork(OSEvent& done) : done_(done) {}
    ~ThrowingWork() override { done_.set(); }
    void doWork() override { throw 42; }

private:
    OSEvent& done_;
};

} // namespace

TEST(ThreadPool, RunsWorkCapsWorkersAndStopsThemAtShutdown) {
    std::atomic<int> deleted{0};
    OSEvent started(true, false), release(true, false);
    ThreadPool pool(2);
    pool.start();
    EXPECT_TRUE(pool.addWork(std::make_unique<GateWork>(started, release, deleted)));
    ASSERT_TRUE(started.lock(OS_INFINITE));
    OSEvent started2(true, false);
    EXPECT_TRUE(pool.addWork(std::make_unique<GateWork>(started2, release, deleted)));
    EXPECT_FALSE(pool.hasCapacity());
    OSEvent started3(true, false);
    EXPECT_FALSE(pool.addWork(std::make_unique<GateWork>(started3, release, deleted)));
    EXPECT_EQ(deleted.load(), 1); // refused work is deleted unrun
    EXPECT_FALSE(started3.isSet());
    // Shutdown sets the stop flags, so the gated work ends without being released.
    pool.shutdown();
    EXPECT_EQ(deleted.load(), 3);
    EXPECT_EQ(pool.workerCount(), 0u);
    EXPECT_FALSE(pool.addWork(std::make_unique<GateWork>(started3, release, deleted)));
    EXPECT_EQ(deleted.load(), 4);
}

TEST(ThreadPool, ReapsFinishedWorkersAndSurvivesThrowingWork) {
    ThreadPool pool;
    OSEvent done(true, false);
    EXPECT_TRUE(pool.addWork(std::make_unique<ThrowingWork>(done)));
    ASSERT_TRUE(done.lock(OS_INFINITE));
    // The work is deleted just before its worker ends; reap until it has.
    while (pool.workerCount() != 0)
        pool.removeFinishedWorkers();
    EXPECT_EQ(pool.workerCount(), 0u);
}
