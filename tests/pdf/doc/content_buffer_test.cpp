#include "pdf/doc/content_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pdf/doc/support/doc_fixture.h"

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

// An allocation the system refuses (the address space capped) is answered like a need above the
// limit: false, and the old block stays with its size and contents.
TEST(ContentBuffer, AFailedAllocationKeepsTheOldBlock) {
    releaseContentBuffer();
    ASSERT_TRUE(ensureContentBuffer(1));
    const int64_t size = contentBufferSize();
    uint8_t* block = contentBuffer();
    block[size - 1] = 7;
    bool grown = true;
    int64_t answered = 0;
    {
        doctest::AddressSpaceCap cap;
        if (!cap.ok())
            GTEST_SKIP() << "the address space cannot be capped here";
        grown = ensureContentBuffer(size + 4 * CONTENT_BUFFER_STEP);
        answered = reserveContentBuffer(size + 4 * CONTENT_BUFFER_STEP);
    }
    EXPECT_FALSE(grown);
    EXPECT_EQ(answered, size);
    EXPECT_EQ(contentBuffer(), block);
    EXPECT_EQ(contentBufferSize(), size);
    EXPECT_EQ(block[size - 1], 7);
    // Without the cap the same need is met.
    EXPECT_TRUE(ensureContentBuffer(size + 4 * CONTENT_BUFFER_STEP));
}

// A hold sets the user's block aside: code run meanwhile gets a block of its own (growing it,
// releasing it, holding again inside), and the user's block comes back with its size and
// contents. The next hold at the same depth gets the block the last one ended with; a release
// outside every hold lets those go too.
TEST(ContentBuffer, AHoldSetsTheBlockAsideUntilItEnds) {
    releaseContentBuffer();
    ASSERT_TRUE(ensureContentBuffer(1));
    uint8_t* user = contentBuffer();
    const int64_t userSize = contentBufferSize();
    user[0] = 3;
    user[userSize - 1] = 4;
    uint8_t* served = nullptr;
    {
        ContentBufferAside aside;
        EXPECT_EQ(contentBuffer(), nullptr);
        EXPECT_EQ(contentBufferSize(), 0);
        ASSERT_TRUE(ensureContentBuffer(1));
        EXPECT_NE(contentBuffer(), user);
        std::fill_n(contentBuffer(), contentBufferSize(), uint8_t(9));
        ASSERT_TRUE(ensureContentBuffer(2 * CONTENT_BUFFER_STEP));
        std::fill_n(contentBuffer(), contentBufferSize(), uint8_t(9));
        releaseContentBuffer();
        EXPECT_EQ(contentBuffer(), nullptr);
        ASSERT_TRUE(ensureContentBuffer(1));
        {
            ContentBufferAside inner;
            EXPECT_EQ(contentBuffer(), nullptr);
            ASSERT_TRUE(ensureContentBuffer(1));
            std::fill_n(contentBuffer(), contentBufferSize(), uint8_t(8));
        }
        served = contentBuffer();
        EXPECT_EQ(contentBufferSize(), CONTENT_BUFFER_STEP);
    }
    EXPECT_EQ(contentBuffer(), user);
    EXPECT_EQ(contentBufferSize(), userSize);
    EXPECT_EQ(user[0], 3);
    EXPECT_EQ(user[userSize - 1], 4);
    {
        ContentBufferAside again;
        EXPECT_EQ(contentBuffer(), served);
        EXPECT_EQ(contentBufferSize(), CONTENT_BUFFER_STEP);
    }
    releaseContentBuffer();
    {
        ContentBufferAside afterRelease;
        EXPECT_EQ(contentBuffer(), nullptr);
    }
    EXPECT_EQ(contentBuffer(), nullptr);
}
