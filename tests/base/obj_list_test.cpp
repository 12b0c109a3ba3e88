/*
 * Checks which list operations change an item's reference count and where they leave the list's
 * cursor. An Object starts with a count of 1; each Add raises it, while remove, removeCurrent,
 * clear(true) and the destructor give the list's reference back. The cursor belongs to the list,
 * so first, next and the removals share it, and on the sentinel there is no current item. Many
 * tests end with clear(true) or the destructor and then expect the count to be back at 1.
 */
#include "base/obj_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Walks with the list's own cursor, so it moves that cursor and leaves it past the last item. That
// is why it can't take a const list.
std::vector<Object*> items(ObjList& l) {
    std::vector<Object*> out;
    for (Object* o = l.first(); o; o = l.next())
        out.push_back(o);
    return out;
}

} // namespace

TEST(ObjList, AddingTwiceHoldsTwoReferences) {
    Object a;
    ObjList l;
    EXPECT_TRUE(l.Add(&a));
    EXPECT_TRUE(l.Add(&a));
    // One reference from the object itself and one for each of its two entries.
    EXPECT_EQ(a._refCount, 3);
    EXPECT_TRUE(l.remove(&a));
    EXPECT_EQ(a._refCount, 2);
    EXPECT_EQ(l.count(), 1);
    // Removing an item leaves the cursor on the sentinel, so a walk has to start again with
    // first().
    EXPECT_EQ(l.ptrList().cursor, l.ptrList().sentinel());
    l.clear(true);
    EXPECT_EQ(a._refCount, 1);
}

TEST(ObjList, RefusesNullItems) {
    ObjList l;
    EXPECT_FALSE(l.Add(nullptr));
    EXPECT_EQ(l.count(), 0);
}

TEST(ObjList, RemoveCurrentOnHeadDoesNothing) {
    Object a;
    ObjList l;
    EXPECT_EQ(l.removeCurrent(CursorTo::Following), nullptr);
    l.Add(&a);
    // Adding doesn't move the cursor onto the new item; without first() there is still nothing to
    // remove.
    EXPECT_EQ(l.removeCurrent(CursorTo::Following), nullptr);
    EXPECT_EQ(l.count(), 1);
    EXPECT_EQ(a._refCount, 2);
    l.clear(true);
}

TEST(ObjList, RemoveCurrentReleasesAndMoves) {
    Object a, b, c;
    ObjList l;
    l.Add(&a);
    l.Add(&b);
    l.Add(&c);
    l.first();
    EXPECT_EQ(l.removeCurrent(CursorTo::Following), &b);
    EXPECT_EQ(a._refCount, 1);
    // The cursor is set straight to the node of c, which has no successor. Null here means the
    // cursor reached the head, not that the removal failed: the count drops all the same.
    l.ptrList().cursor = l.ptrList().last;
    EXPECT_EQ(l.removeCurrent(CursorTo::Following), nullptr); // forwards from the last node: head
    EXPECT_EQ(l.current(), nullptr);
    l.first();
    EXPECT_EQ(l.removeCurrent(CursorTo::Preceding), nullptr); // backwards from the first node: head
    EXPECT_EQ(l.count(), 0);
    EXPECT_EQ(b._refCount, 1);
    EXPECT_EQ(c._refCount, 1);
}

TEST(ObjList, ClearWithoutReleaseKeepsCounts) {
    Object a;
    {
        ObjList l;
        l.Add(&a);
        l.clear(false);
        EXPECT_EQ(l.count(), 0);
    }
    // The list's reference outlives the entry: clear(false) drops the node only, and the
    // destructor then finds nothing to release. The caller has to account for that reference.
    EXPECT_EQ(a._refCount, 2);
}

TEST(ObjList, DestructorReleasesItems) {
    Object a;
    {
        ObjList l;
        l.Add(&a);
        l.Add(&a);
    }
    EXPECT_EQ(a._refCount, 1);
}

TEST(ObjList, EqualsComparesPointersInOrder) {
    Object a, b;
    ObjList x, y, z;
    x.Add(&a);
    x.Add(&b);
    y.Add(&a);
    y.Add(&b);
    z.Add(&b);
    z.Add(&a);
    EXPECT_TRUE(x.equals(x));
    EXPECT_TRUE(x.equals(y));
    EXPECT_FALSE(x.equals(z));
    z.Add(&a);
    EXPECT_FALSE(x.equals(z));
}

TEST(ObjList, AppendAllRetainsEachItem) {
    Object a, b;
    ObjList src, dst;
    src.Add(&a);
    src.Add(&b);
    EXPECT_TRUE(dst.appendAll(src));
    EXPECT_EQ(items(dst), (std::vector<Object*>{&a, &b}));
    // Own reference, one from src and one from dst.
    EXPECT_EQ(a._refCount, 3);
    EXPECT_EQ(src.current(), nullptr);
    EXPECT_EQ(dst.at(1), &b);
    EXPECT_EQ(dst.at(2), nullptr);
    // Onto itself: its items once more, and the append ends.
    EXPECT_TRUE(src.appendAll(src));
    EXPECT_EQ(items(src), (std::vector<Object*>{&a, &b, &a, &b}));
    // One own reference, one from dst and two from src, which now lists b twice.
    EXPECT_EQ(b._refCount, 4);
    src.clear();
    dst.clear();
}

TEST(ObjList, InsertBeforeCursorLeavesRetainToCaller) {
    Object a, b;
    ObjList l;
    l.Add(&a);
    l.first();
    // The insert takes over this reference instead of adding one. Without the Retain, clear(true)
    // would release the object's own reference.
    b.Retain();
    EXPECT_TRUE(l.insertBeforeCursor(&b));
    EXPECT_EQ(items(l), (std::vector<Object*>{&b, &a}));
    l.clear(true);
    EXPECT_EQ(b._refCount, 1);
}
