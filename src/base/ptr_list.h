// Circular doubly linked list of untyped pointers with a cursor and an optional node pool.
//
// Callers walk the chain inline: set `cursor` to `first` and step through `next` until the
// cursor's item is null (the sentinel's item is always null), or backwards from `last` through
// `prev`. Items must therefore never be null. The layout of `PtrNode` and the public fields of
// `PtrList` are part of the interface.
#pragma once

#include "base/mem_pool.h"

#include <cstdint>

// Where the cursor goes when its node is removed: a name, so a call says which way it walks.
enum class CursorTo : bool { Preceding, Following };
// Which end a search for an item starts from.
enum class SearchFrom : bool { Back, Front };

struct PtrNode {
    PtrNode* prev;
    PtrNode* next;
    void* item;
};

class PtrList {
public:
    // Node piece a pool gives per node: a node rounded up to 8 bytes.
    static constexpr int32_t kNodePiece = MemPool::roundUp(int32_t(sizeof(PtrNode)));

    explicit PtrList(MemPool* pool = nullptr);
    ~PtrList();
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;

    // The sentinel node of the circular chain; its item is null.
    PtrNode head;
    // `last` and `first` are the sentinel's prev and next: the end nodes, or the sentinel when
    // the list is empty. They alias `head`, so walking and the links can never disagree.
    PtrNode*& last = head.prev;
    PtrNode*& first = head.next;
    PtrNode* cursor; // current node; the sentinel when the cursor stands on no item
    int32_t count;   // nodes, sentinel not counted
    MemPool* pool;   // node pool, or null for heap nodes; fixed for the list's lifetime

    PtrNode* sentinel() { return &head; }
    const PtrNode* sentinel() const { return &head; }

    // New node after `last`; false (list unchanged) when the pool is exhausted. Cursor stays.
    bool append(void* item);
    // Appends every item of `other` up to its first null item, moving `other`'s cursor.
    bool appendAll(PtrList& other);
    // Unlinks every node; with deleteItems each item is freed with plain ::operator delete
    // (no destructor runs).
    void clear(bool deleteItems = false);
    // Item at index, walking from the nearer end; null when out of range.
    void* at(int32_t index) const;
    // New node just before the cursor node (at the end when the cursor is on the sentinel).
    bool insertBeforeCursor(void* item);
    // Unlinks the cursor node and moves the cursor to its next (Following) or prev neighbour;
    // returns that neighbour's item. The removed item is not deleted.
    void* removeCurrent(CursorTo to = CursorTo::Following);
    // Unlinks the first (from the front) or last node holding exactly `item`; the cursor goes to
    // the sentinel on success and stays put otherwise.
    bool remove(void* item, SearchFrom from = SearchFrom::Front);

    // Convenience for loops: the cursor's item (null on the sentinel).
    void* current() const { return cursor->item; }
    void* toFirst() {
        cursor = first;
        return cursor->item;
    }
    void* toLast() {
        cursor = last;
        return cursor->item;
    }
    void* toNext() {
        cursor = cursor->next;
        return cursor->item;
    }
    void* toPrev() {
        cursor = cursor->prev;
        return cursor->item;
    }

private:
    PtrNode* newNode();
    void freeNode(PtrNode* node);
    void unlink(PtrNode* node);
};
