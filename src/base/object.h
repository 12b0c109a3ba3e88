// Root of the program's reference-counted model objects, and the holder that keeps them.
#pragma once

#include <cstdint>
#include <iostream>
#include <utility>

// A new Object has a count of 1 that belongs to whoever created it. Every container that keeps
// a pointer retains it and releases it when it lets go; the last release deletes the object.
// Counts are plain integers: objects stay on the user-interface thread.
class Object {
public:
    Object() = default;
    // A copy is a new object with its own first reference.
    Object(const Object&) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;

    virtual const char* version() const;
    // Writes the class's record size into `size` and returns it.
    virtual int& classSize(int& size) const;
    virtual void dump(std::ostream& out = std::cout) const;

    void Retain() { ++_refCount; }
    // Null is ignored; the object is deleted when its count reaches 0.
    static void Release(Object* obj);

    int32_t _refCount = 1;
};

// Holds one reference: retains on copy, releases on destruction. Wrap a new object on the line
// that creates it: `ObjRef<ObjString> s = ObjRef<ObjString>::adopt(new ObjString("x"));`.
template <class T>
class ObjRef {
public:
    ObjRef() = default;
    ~ObjRef() { Object::Release(ptr_); }
    ObjRef(const ObjRef& o) : ptr_(o.ptr_) {
        if (ptr_)
            ptr_->Retain();
    }
    ObjRef(ObjRef&& o) noexcept : ptr_(std::exchange(o.ptr_, nullptr)) {}
    template <class U>
    ObjRef(const ObjRef<U>& o) : ObjRef(retain(o.get())) {}
    ObjRef& operator=(ObjRef o) noexcept {
        std::swap(ptr_, o.ptr_);
        return *this;
    }

    // Takes over the reference the caller holds (from new, create, clone, copy).
    static ObjRef adopt(T* p) {
        ObjRef r;
        r.ptr_ = p;
        return r;
    }
    // Adds a reference of its own to a borrowed pointer.
    static ObjRef retain(T* p) {
        if (p)
            p->Retain();
        return adopt(p);
    }
    // Gives the reference up to the caller.
    T* release() { return std::exchange(ptr_, nullptr); }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    T* ptr_ = nullptr;
};
