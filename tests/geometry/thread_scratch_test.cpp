// The working lists the kernel borrows from its thread: each holder at a time has a list of its
// own, a list comes back empty, and a thread's spare is not another thread's.
#include "geometry/thread_scratch.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(ThreadScratch, HoldersAtOnceHaveTheirOwnListsAndEachStartsEmpty) {
    std::vector<int>* first = nullptr;
    {
        ThreadScratch<int> a;
        first = &*a;
        a->assign(100, 7);
        ThreadScratch<int> b; // while a is out
        EXPECT_NE(&*b, first);
        EXPECT_TRUE(b->empty());
        b->push_back(1);
    }
    ThreadScratch<int> again;
    EXPECT_TRUE(again->empty());
    // the spare kept its room for the next holder
    EXPECT_GE(again->capacity(), 1u);
    again->push_back(3);
    ThreadScratch<int, 1> otherTag;
    EXPECT_NE(&*otherTag, &*again);
    EXPECT_TRUE(otherTag->empty());
}

TEST(ThreadScratch, ALargeListIsLetGoAndThreadsDoNotShare) {
    {
        ThreadScratch<double> big;
        big->resize(ThreadScratch<double>::kKeep + 1);
    }
    ThreadScratch<double> next;
    EXPECT_TRUE(next->empty());
    EXPECT_LE(next->capacity(), ThreadScratch<double>::kKeep);
    next->push_back(1.5);
    std::vector<double>* mine = &*next;
    std::vector<double>* theirs = nullptr;
    bool theirsEmpty = false;
    std::thread t([&] {
        ThreadScratch<double> s;
        theirs = &*s;
        theirsEmpty = s->empty();
    });
    t.join();
    EXPECT_NE(theirs, mine);
    EXPECT_TRUE(theirsEmpty);
    EXPECT_EQ(next->size(), 1u);
}
