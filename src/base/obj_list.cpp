#include "base/obj_list.h"

ObjList::~ObjList() {
    clear(true);
}

bool ObjList::Add(Object* item) {
    if (!item || !_list.append(item))
        return false;
    item->Retain();
    return true;
}

bool ObjList::appendAll(ObjList& other) {
    // Counted first: a list appended onto itself takes its own items once, not forever.
    const int32_t n = other.count();
    Object* o = other.first();
    for (int32_t i = 0; i < n && o; ++i, o = other.next()) {
        if (!_list.append(o))
            return false;
        o->Retain();
    }
    return true;
}

void ObjList::clear(bool releaseItems) {
    if (releaseItems) {
        for (PtrNode* n = _list.first; n != _list.sentinel(); n = n->next)
            Object::Release(static_cast<Object*>(n->item));
    }
    _list.clear(false);
}

Object* ObjList::removeCurrent(CursorTo to) {
    if (_list.cursor == _list.sentinel())
        return nullptr;
    Object::Release(static_cast<Object*>(_list.cursor->item));
    return static_cast<Object*>(_list.removeCurrent(to));
}

bool ObjList::remove(Object* item, SearchFrom from) {
    if (!_list.remove(item, from))
        return false;
    Object::Release(item);
    return true;
}

bool ObjList::equals(ObjList& other) {
    if (&other == this)
        return true;
    if (other.count() != count())
        return false;
    Object* a = first();
    Object* b = other.first();
    while (a && b) {
        if (a != b)
            return false;
        a = next();
        b = other.next();
    }
    return a == b;
}
