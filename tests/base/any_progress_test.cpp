/*
 * Exercises a progress object that reports through plain callbacks, and spans that narrow the part
 * of the range it covers. The callbacks share one Log through their untyped last argument, so a
 * test can read both the order of calls and the reported values. A span changes spanBegin and
 * spanEnd of the progress object on enter and puts the earlier bounds back when it goes out of
 * scope.
 */
#include "base/any_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/any_abort.h"

namespace {

struct Log {
    std::vector<std::string> calls;
    std::vector<int> values;
};

void begin(void* d) {
    static_cast<Log*>(d)->calls.push_back("begin");
}
void end(void* d) {
    static_cast<Log*>(d)->calls.push_back("end");
}
void maximum(int32_t m, void* d) {
    static_cast<Log*>(d)->calls.push_back("max " + std::to_string(m));
}
void value(int32_t v, void* d) {
    static_cast<Log*>(d)->values.push_back(v);
}

} // namespace

TEST(AnyProgress, CallsBeginAndMaximumAtConstructionAndEndAtDestruction) {
    Log log;
    {
        AnyProgress p(begin, end, maximum, value, &log, 100);
        EXPECT_EQ(p.spanBegin, 0);
        EXPECT_EQ(p.spanEnd, 100);
        EXPECT_EQ(log.calls, (std::vector<std::string>{"begin", "max 100"}));
        EXPECT_EQ(p.setProgress(42), 1);
        p.finish();
    }
    EXPECT_EQ(log.calls.back(), "end");
    // Only 42 was passed in; the closing 100 is the maximum, reported by the time the object is
    // gone.
    EXPECT_EQ(log.values, (std::vector<int>{42, 100}));
}

TEST(AnyProgress, StepIsMaximumOverHundred) {
    struct Case {
        int maximum;
        int step;
    } cases[] = {{100, 1}, {50, 0}, {1000, 10}, {0, 0}};
    // The division is in whole numbers: 1000 gives 10, but 50 gives 0, so code that uses step must
    // accept 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        AnyProgress p(nullptr, nullptr, nullptr, nullptr, nullptr, c.maximum);
        EXPECT_EQ(p.step, c.step);
    }
}

TEST(AnyProgress, WithoutProgressCallbackSetProgressAnswersZero) {
    AnyProgress p(nullptr, nullptr, nullptr, nullptr, nullptr, 100);
    EXPECT_EQ(p.setProgress(5), 0);
}

TEST(ProgressSpan, DividesEquallyAndRestores) {
    AnyProgress p(nullptr, nullptr, nullptr, nullptr, nullptr, 100);
    std::vector<std::pair<int, int>> spans;
    {
        ProgressSpan span(&p, 3);
        for (int k = 0; k < 3; ++k) {
            span.enter(k, 1);
            spans.emplace_back(p.spanBegin, p.spanEnd);
        }
    }
    // The bounds follow 100 * k / 3, so the last part ends at exactly 100; adding up a rounded
    // third would stop at 99.
    EXPECT_EQ(spans, (std::vector<std::pair<int, int>>{{0, 33}, {33, 66}, {66, 100}}));
    EXPECT_EQ(p.spanBegin, 0);
    EXPECT_EQ(p.spanEnd, 100);
}

TEST(ProgressSpan, NestedSpansDivideTheOuterSpan) {
    AnyProgress p(nullptr, nullptr, nullptr, nullptr, nullptr, 1000);
    ProgressSpan outer(&p, 4);
    outer.enter(1, 2); // 250..750
    {
        ProgressSpan inner(&p, 5);
        // Each fifth of 250..750 is 100 wide, so the last one starts at 650.
        inner.enter(4, 1);
        EXPECT_EQ(p.spanBegin, 650);
        EXPECT_EQ(p.spanEnd, 750);
    }
    EXPECT_EQ(p.spanBegin, 250);
    EXPECT_EQ(p.spanEnd, 750);
}

TEST(ProgressSpan, WithoutProgressObjectComputesOverHundred) {
    ProgressSpan span(nullptr, 4);
    span.enter(1, 1);
    EXPECT_EQ(span.valueAt(1), 25);
    EXPECT_EQ(span.valueAt(4), 100);
    AnyAbort none(nullptr, nullptr);
    EXPECT_FALSE(isAborted(&none));
    EXPECT_FALSE(isAborted(nullptr));
}
