#include "base/ptr_list.h"

#include <new>

#include "base/thread_kept.h"

namespace {

// Heap nodes: a graphic's items, and the splits and results of its booleans, take and free a
// node each many thousand times on a crowded page.
using KeptNodes = ThreadKeptBlocks<sizeof(PtrNode), 0>;

} // namespace

PtrList::PtrList(MemPool* pool)
    : head{&head, &head, nullptr}, cursor(&head), count(0), pool(pool) {}

PtrList::~PtrList() {
    clear(false);
}

PtrNode* PtrList::newNode() {
    if (pool)
        return static_cast<PtrNode*>(pool->take(kNodePiece));
    return static_cast<PtrNode*>(KeptNodes::take());
}

void PtrList::freeNode(PtrNode* node) {
    // Pool pieces stay in the block until the pool's owner resets it.
    if (!pool)
        KeptNodes::give(node);
}

void PtrList::unlink(PtrNode* node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    freeNode(node);
    --count;
}

bool PtrList::append(void* item) {
    PtrNode* node = newNode();
    if (!node)
        return false;
    node->prev = last;
    node->next = &head;
    node->item = item;
    last->next = node;
    last = node;
    ++count;
    return true;
}

bool PtrList::appendAll(PtrList& other) {
    bool ok = true;
    other.cursor = other.first;
    while (ok && other.cursor->item) {
        ok = append(other.cursor->item);
        other.cursor = other.cursor->next;
    }
    return ok;
}

void PtrList::clear(bool deleteItems) {
    if (count <= 0)
        return;
    PtrNode* node = first;
    while (node != &head) {
        PtrNode* next = node->next;
        if (deleteItems)
            ::operator delete(node->item);
        freeNode(node);
        node = next;
    }
    first = last = cursor = &head;
    count = 0;
}

void* PtrList::at(int32_t index) const {
    if (index < 0 || index >= count)
        return nullptr;
    const PtrNode* node;
    if (index < count / 2) {
        node = head.next;
        for (int32_t i = 0; i < index; ++i)
            node = node->next;
    } else {
        node = head.prev;
        for (int32_t i = count - 1; i > index; --i)
            node = node->prev;
    }
    return node->item;
}

bool PtrList::insertBeforeCursor(void* item) {
    PtrNode* node = newNode();
    if (!node)
        return false;
    node->prev = cursor->prev;
    node->next = cursor;
    node->item = item;
    cursor->prev->next = node;
    cursor->prev = node;
    ++count;
    return true;
}

void* PtrList::removeCurrent(CursorTo to) {
    if (cursor == &head)
        return nullptr;
    PtrNode* neighbour = to == CursorTo::Following ? cursor->next : cursor->prev;
    unlink(cursor);
    cursor = neighbour;
    return cursor->item;
}

bool PtrList::remove(void* item, SearchFrom from) {
    const bool fromFront = from == SearchFrom::Front;
    PtrNode* node = fromFront ? first : last;
    while (node != &head && node->item != item)
        node = fromFront ? node->next : node->prev;
    if (node == &head)
        return false;
    unlink(node);
    cursor = &head;
    return true;
}
