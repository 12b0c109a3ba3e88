/*
 * Checks that AnyAbort reports no abort when it has no callback, and that with one it asks once
 * per query until the first nonzero answer, after which it stays aborted and stops asking.
 */
#include "base/any_abort.h"

#include <gtest/gtest.h>

namespace {

struct Answers {
    int calls = 0;
    uint16_t answer = 0;
};

uint16_t ask(void* data) {
    auto* a = static_cast<Answers*>(data);
    ++a->calls;
    return a->answer;
}

} // namespace

TEST(AnyAbort, WithoutCallbackNeverAborts) {
    AnyAbort abort(nullptr, nullptr);
    EXPECT_FALSE(abort.isAborted());
    EXPECT_FALSE(abort.isAborted());
}

TEST(AnyAbort, StaysAbortedWithoutAskingAgain) {
    Answers a;
    AnyAbort abort(ask, &a);
    EXPECT_FALSE(abort.isAborted());
    EXPECT_EQ(a.calls, 1);
    a.answer = 1;
    EXPECT_TRUE(abort.isAborted());
    EXPECT_EQ(a.calls, 2);
    a.answer = 0; // the callback would now say go on
    EXPECT_TRUE(abort.isAborted());
    EXPECT_EQ(a.calls, 2);
}
