/*
 * Checks PtrList, a doubly linked list of untyped pointers closed by a sentinel node, and the
 * pools its nodes can come from. The sentinel's item is null, and that null ends a walk in either
 * direction. Each list has one cursor for walking, inserting and removing, so a walk changes where
 * a later insertion goes. With a fixed MemPool an insertion fails once the block is full, while a
 * GrowingPool adds blocks. Clearing a list does not give pool space back; resetting a GrowingPool
 * starts it afresh.
 */
#include "base/ptr_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Only the addresses matter; being static, these must not be handed to clear(true).
int items[8];

// Moves the list's own cursor and leaves it on the sentinel, or on the first node with a null
// item, since that stops the walk too.
std::vector<void*> walkForwards(PtrList& l) {
    std::vector<void*> out;
    for (l.cursor = l.first; l.cursor->item; l.cursor = l.cursor->next)
        out.push_back(l.cursor->item);
    return out;
}

std::vector<void*> walkBackwards(PtrList& l) {
    std::vector<void*> out;
    for (l.cursor = l.last; l.cursor->item; l.cursor = l.cursor->prev)
        out.push_back(l.cursor->item);
    return out;
}

} // namespace

TEST(PtrList, NodeLayoutIsThreePointersInOrder) {
    static_assert(sizeof(PtrNode) == 3 * sizeof(void*));
    EXPECT_EQ(offsetof(PtrNode, prev), 0u);
    EXPECT_EQ(offsetof(PtrNode, next), sizeof(void*));
    EXPECT_EQ(offsetof(PtrNode, item), 2 * sizeof(void*));
    EXPECT_EQ(PtrList::kNodePiece, 24);
}

TEST(PtrList, NewListIsEmptyAroundItsSentinel) {
    PtrList l;
    EXPECT_EQ(l.first, l.sentinel());
    EXPECT_EQ(l.last, l.sentinel());
    EXPECT_EQ(l.cursor, l.sentinel());
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.sentinel()->item, nullptr);
    EXPECT_EQ(l.at(0), nullptr);
    EXPECT_EQ(l.removeCurrent(CursorTo::Following), nullptr);
    EXPECT_FALSE(l.remove(&items[0]));
}

TEST(PtrList, AppendsWithoutMovingCursorAndWalksBothWays) {
    PtrList l;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(l.append(&items[i]));
    EXPECT_EQ(l.cursor, l.sentinel());
    EXPECT_EQ(l.count, 5);
    EXPECT_EQ(walkForwards(l),
              (std::vector<void*>{&items[0], &items[1], &items[2], &items[3], &items[4]}));
    EXPECT_EQ(walkBackwards(l),
              (std::vector<void*>{&items[4], &items[3], &items[2], &items[1], &items[0]}));
    EXPECT_EQ(l.first->prev, l.sentinel());
    EXPECT_EQ(l.last->next, l.sentinel());
}

TEST(PtrList, IndexesFromTheNearerEndAndRejectsOutOfRange) {
    PtrList l;
    for (int i = 0; i < 5; ++i)
        l.append(&items[i]);
    struct Case {
        int index;
        void* want;
    } cases[] = {{0, &items[0]}, {2, &items[2]}, {3, &items[3]}, {4, &items[4]},
                 {5, nullptr},   {-1, nullptr},  {1000, nullptr}};
    // With five items the valid indexes are 0 to 4; the others give null rather than wrapping
    // round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(l.at(c.index), c.want);
    }
}

TEST(PtrList, PoolOfTwoAndAHalfPiecesTakesTwoNodes) {
    // 24 * 5 / 2 is 60 bytes: two nodes use 48, and the 12 left cannot hold a third.
    alignas(8) uint8_t block[PtrList::kNodePiece * 5 / 2];
    MemPool pool{block, int32_t(sizeof block), 0};
    PtrList l(&pool);
    EXPECT_TRUE(l.append(&items[0]));
    EXPECT_TRUE(l.insertBeforeCursor(&items[1]));
    EXPECT_FALSE(l.append(&items[2]));
    EXPECT_FALSE(l.insertBeforeCursor(&items[2]));
    EXPECT_EQ(l.count, 2);
    EXPECT_EQ(pool.used, 2 * PtrList::kNodePiece);
    EXPECT_EQ(walkForwards(l), (std::vector<void*>{&items[0], &items[1]}));
}

TEST(PtrList, ClearingPooledListKeepsPoolSpaceAndFreesItems) {
    alignas(8) uint8_t block[PtrList::kNodePiece * 4];
    MemPool pool{block, int32_t(sizeof block), 0};
    PtrList l(&pool);
    // clear(true) frees the items, so they must come from operator new here and not from the
    // static array.
    l.append(::operator new(16));
    l.append(::operator new(16));
    l.clear(true);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.first, l.sentinel());
    // The two nodes' 48 bytes stay used after the clear, so the next node brings the total to 72.
    EXPECT_EQ(pool.used, 2 * PtrList::kNodePiece);
    EXPECT_TRUE(l.append(&items[0]));
    EXPECT_EQ(pool.used, 3 * PtrList::kNodePiece);
}

TEST(PtrList, ListsShareOnePool) {
    alignas(8) uint8_t block[PtrList::kNodePiece * 3];
    MemPool pool{block, int32_t(sizeof block), 0};
    PtrList a(&pool), b(&pool);
    // Three pieces serve both lists in the order they ask, so the fourth node fails whichever list
    // wants it.
    EXPECT_TRUE(a.append(&items[0]));
    EXPECT_TRUE(b.append(&items[1]));
    EXPECT_TRUE(a.append(&items[2]));
    EXPECT_FALSE(b.append(&items[3]));
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(b.count, 1);
}

TEST(PtrList, InsertsBeforeCursor) {
    PtrList l;
    l.insertBeforeCursor(&items[0]); // cursor on sentinel: append
    l.insertBeforeCursor(&items[1]);
    EXPECT_EQ(walkForwards(l), (std::vector<void*>{&items[0], &items[1]}));
    l.cursor = l.first;
    // The cursor stays on its node while the new one goes in front, which here also changes first.
    l.insertBeforeCursor(&items[2]);
    EXPECT_EQ(l.cursor->item, &items[0]);
    EXPECT_EQ(l.first->item, &items[2]);
    l.cursor = l.last;
    l.insertBeforeCursor(&items[3]);
    EXPECT_EQ(walkForwards(l), (std::vector<void*>{&items[2], &items[0], &items[3], &items[1]}));
    EXPECT_EQ(l.count, 4);
}

TEST(PtrList, RemovesCurrentAndMovesToNeighbour) {
    PtrList l;
    for (int i = 0; i < 3; ++i)
        l.append(&items[i]);
    l.cursor = l.last;
    // The return value is the item of the node the cursor moves to, so null here means it reached
    // the sentinel.
    EXPECT_EQ(l.removeCurrent(CursorTo::Following), nullptr); // last node forwards: sentinel
    EXPECT_EQ(l.cursor, l.sentinel());
    l.cursor = l.first;
    EXPECT_EQ(l.removeCurrent(CursorTo::Preceding), nullptr); // first node backwards: sentinel
    EXPECT_EQ(l.count, 1);
    l.append(&items[5]);
    l.cursor = l.first;
    EXPECT_EQ(l.removeCurrent(CursorTo::Following), &items[5]);
    EXPECT_EQ(l.count, 1);
    EXPECT_EQ(l.first->item, &items[5]);
    EXPECT_EQ(l.first, l.last);
}

TEST(PtrList, RemovesByItemFromEitherEnd) {
    PtrList l;
    l.append(&items[0]);
    l.append(&items[1]);
    l.append(&items[0]);
    l.append(&items[2]);
    l.cursor = l.first->next;
    EXPECT_FALSE(l.remove(&items[7]));
    EXPECT_EQ(l.cursor->item, &items[1]); // unchanged on failure
    // Searching from the back takes the second of the two equal items and leaves the first in
    // place; success also puts the cursor on the sentinel.
    EXPECT_TRUE(l.remove(&items[0], SearchFrom::Back));
    EXPECT_EQ(l.cursor, l.sentinel());
    EXPECT_EQ(walkForwards(l), (std::vector<void*>{&items[0], &items[1], &items[2]}));
    l.append(&items[0]);
    EXPECT_TRUE(l.remove(&items[0], SearchFrom::Front));
    EXPECT_EQ(walkForwards(l), (std::vector<void*>{&items[1], &items[2], &items[0]}));
    EXPECT_EQ(l.count, 3);
}

TEST(PtrList, AppendAllStopsAtNullItem) {
    PtrList src, dst;
    src.append(&items[0]);
    src.append(nullptr);
    src.append(&items[2]);
    // A null item looks like the sentinel, so copying ends after one item and still reports
    // success.
    EXPECT_TRUE(dst.appendAll(src));
    EXPECT_EQ(dst.count, 1);
    EXPECT_EQ(src.cursor->item, nullptr);
    PtrList empty;
    EXPECT_TRUE(dst.appendAll(empty));
}

TEST(PtrList, AppendAllStopsAtExhaustedPool) {
    alignas(8) uint8_t block[PtrList::kNodePiece * 2];
    MemPool pool{block, int32_t(sizeof block), 0};
    PtrList src, dst(&pool);
    for (int i = 0; i < 4; ++i)
        src.append(&items[i]);
    // The pool holds two nodes, so the third append fails; what was copied before it stays in the
    // list.
    EXPECT_FALSE(dst.appendAll(src));
    EXPECT_EQ(dst.count, 2);
    EXPECT_EQ(src.cursor->item, &items[3]); // the node after the failed one
}

TEST(PtrList, ClearsHeapListKeepingItems) {
    PtrList l;
    for (int i = 0; i < 4; ++i)
        l.append(&items[i]);
    l.cursor = l.first;
    l.clear(false);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.cursor, l.sentinel());
    EXPECT_EQ(l.last, l.sentinel());
    EXPECT_TRUE(l.append(&items[1]));
    EXPECT_EQ(l.at(0), &items[1]);
}

TEST(PtrList, GrowingPoolTakesEveryNodePastItsFirstBlock) {
    // Reset to the first block's size, not reset (its first block made when first asked),
    // and one block too small for a single node.
    for (int32_t first : {2 * PtrList::kNodePiece, 0, 8}) {
        SCOPED_TRACE(first);
        GrowingPool pool;
        pool.reset(first);
        EXPECT_EQ(pool.capacity, MemPool::roundUp(first));
        PtrList a(&pool), b(&pool);
        std::vector<void*> wantA, wantB;
        for (int i = 0; i < 1000; ++i) {
            // Every third item goes to the second list, so nodes of both lists are mixed within
            // the blocks: 334 for that one and 666 for the other.
            void* item = &items[i % 8];
            if (i % 3 == 0) {
                // This list's cursor stays on the sentinel during the loop, so inserting before it
                // appends and the order matches the expected vector.
                ASSERT_TRUE(b.insertBeforeCursor(item));
                wantB.push_back(item);
            } else {
                ASSERT_TRUE(a.append(item));
                wantA.push_back(item);
            }
        }
        EXPECT_EQ(walkForwards(a), wantA);
        EXPECT_EQ(walkForwards(b), wantB);
        // Removed nodes stay in the pool; the lists go on as before.
        a.cursor = a.first;
        a.removeCurrent();
        wantA.erase(wantA.begin());
        EXPECT_EQ(walkForwards(a), wantA);
        // The blocks grew: the last one holds more than the first.
        EXPECT_GT(pool.capacity, MemPool::roundUp(first));
        // The nodes live in the pool's blocks, so both lists are emptied before reset reuses that
        // space.
        a.clear();
        b.clear();
        pool.reset(3 * PtrList::kNodePiece);
        EXPECT_EQ(pool.used, 0);
        EXPECT_EQ(pool.capacity, 3 * PtrList::kNodePiece);
        EXPECT_TRUE(a.append(&items[0]));
        EXPECT_EQ(walkForwards(a), (std::vector<void*>{&items[0]}));
    }
}

TEST(PtrList, GrowingPoolTakesPiecesLargerThanItsBlocks) {
    GrowingPool pool;
    pool.reset(16);
    // A later take must not move earlier pieces: this pointer is still written through after the
    // large request.
    auto* small = static_cast<uint8_t*>(pool.take(16));
    auto* large = static_cast<uint8_t*>(pool.take(100000));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    // Every byte of both is its own: writing them all leaves the other as written.
    std::fill(small, small + 16, uint8_t(1));
    std::fill(large, large + 100000, uint8_t(2));
    EXPECT_EQ(std::count(small, small + 16, uint8_t(1)), 16);
    EXPECT_EQ(std::count(large, large + 100000, uint8_t(2)), 100000);
    // A negative size is refused even by a pool that can grow.
    EXPECT_EQ(pool.take(-8), nullptr);
    // A fixed block still refuses what it cannot hold.
    alignas(8) uint8_t block[16];
    MemPool fixed{block, int32_t(sizeof block), 0};
    // The 16 bytes are used up exactly, leaving nothing for 8 more.
    EXPECT_NE(fixed.take(16), nullptr);
    EXPECT_EQ(fixed.take(8), nullptr);
}
