/*
 * Supplies the default behaviour of counted objects; Release may delete its argument, so callers
 * must not use the pointer afterwards without another reference.
 */
#include "base/object.h"

const char* Object::version() const {
    return "00.001";
}

int& Object::classSize(int& size) const {
    size = 8;
    return size;
}

void Object::dump(std::ostream& out) const {
    out << "Object = " << static_cast<const void*>(this) << "  _refCount= " << _refCount
        << std::endl;
}

void Object::Release(Object* obj) {
    if (obj && --obj->_refCount == 0)
        delete obj;
}
