// Reference-counting list of objects with a cursor, over the pointer list.
#pragma once

#include "base/object.h"
#include "base/ptr_list.h"

// Holds one reference to every item (an item held twice has two) and never holds null.
// Walk it with first()/next() until the result is null.
class ObjList : public Object {
public:
    ObjList() = default;
    // Nodes from the pool, which must outlive the list (see PtrList).
    explicit ObjList(MemPool* pool) : _list(pool) {}
    ~ObjList() override;
    ObjList(const ObjList&) = delete;
    ObjList& operator=(const ObjList&) = delete;

    // Appends and retains. Null items are refused (false): they would end every walk early.
    bool Add(Object* item);
    // Appends and retains the items of `other`, walking it with its own cursor.
    bool appendAll(ObjList& other);
    void clear(bool releaseItems = true);
    // Releases the cursor's item, unlinks it and moves the cursor on; returns the new
    // cursor's item (null on the head or when the cursor was on the head).
    Object* removeCurrent(CursorTo to = CursorTo::Following);
    // Unlinks one node holding `item` and releases it once; the cursor goes to the head.
    bool remove(Object* item, SearchFrom from = SearchFrom::Front);
    // Same items in the same order (walks both cursors).
    bool equals(ObjList& other);

    Object* first() { return static_cast<Object*>(_list.toFirst()); }
    Object* next() { return static_cast<Object*>(_list.toNext()); }
    Object* current() const { return static_cast<Object*>(_list.current()); }
    Object* at(int32_t index) const { return static_cast<Object*>(_list.at(index)); }
    // Does not retain: the caller gives the list a reference of its own.
    bool insertBeforeCursor(Object* item) { return _list.insertBeforeCursor(item); }
    int32_t count() const { return _list.count; }

    // The chain itself, for code that walks nodes inline.
    PtrList& ptrList() { return _list; }

private:
    PtrList _list;
};
