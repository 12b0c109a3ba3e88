#include "pdf/doc/content_buffer.h"

#include <gtest/gtest.h>

TEST(ContentBuffer, GrowsInWholeStepsUpToTheLimitAndNeverShrinks) {
    struct Case {
        int64_t ask;
        int64_t capacity;
    };
    const Case cases[] = {
        {1, CONTENT_BUFFER_STEP},
        {CONTENT_BUFFER_STEP + 1, 2 * CONTENT_BUFFER_STEP},
        {5, 2 * CONTENT_BUFFER_STEP}, // smaller asks keep the buffer
        {int64_t(1) << 30, CONTENT_BUFFER_LIMIT},
        {3 * CONTENT_BUFFER_STEP, CONTENT_BUFFER_LIMIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ask);
        EXPECT_EQ(reserveContentBuffer(c.ask), c.capacity);
        EXPECT_EQ(contentBufferSize(), c.capacity);
        ASSERT_NE(contentBuffer(), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(contentBuffer()) % 8, 0u);
    }
    contentBuffer()[CONTENT_BUFFER_LIMIT - 1] = 1; // the whole block is usable
}

TEST(ContentBuffer, NeedsAboveTheLimitAreRefusedAndKeepTheBlock) {
    ASSERT_TRUE(ensureContentBuffer(1));
    const int64_t size = contentBufferSize();
    uint8_t* block = contentBuffer();
    EXPECT_TRUE(ensureContentBuffer(size));
    EXPECT_FALSE(ensureContentBuffer(CONTENT_BUFFER_LIMIT + 1));
    EXPECT_EQ(contentBuffer(), block);
    EXPECT_EQ(contentBufferSize(), size);
}
