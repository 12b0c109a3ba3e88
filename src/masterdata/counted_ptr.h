// CountedPtr: the shared handle of the master-data client. A heap block holds the object
// pointer and a plain count; copies share the block and the last handle deletes the object
// through its virtual destructor. The count is not atomic: a handle and its copies are used by
// one thread at a time, and hand-overs between threads are the caller's business.
#pragma once

#include <utility>

template <class T>
class CountedPtr {
public:
    CountedPtr() : block_(new Block{nullptr, 1}) {}
    // Takes ownership of object (null gives an empty handle).
    explicit CountedPtr(T* object) : block_(new Block{object, 1}) {}
    CountedPtr(const CountedPtr& other) : block_(other.block_) { ++block_->count; }
    CountedPtr& operator=(const CountedPtr& other) {
        if (block_ != other.block_) {
            ++other.block_->count;
            release();
            block_ = other.block_;
        }
        return *this;
    }
    ~CountedPtr() { release(); }

    T* get() const { return block_->object; }
    T* operator->() const { return block_->object; }
    T& operator*() const { return *block_->object; }
    bool isNull() const { return block_->object == nullptr; }
    explicit operator bool() const { return block_->object != nullptr; }
    // The number of handles sharing this one's block.
    int useCount() const { return block_->count; }
    bool sharesBlockWith(const CountedPtr& other) const { return block_ == other.block_; }
    // Drops this handle's share and makes it an empty handle of its own.
    void reset() { *this = CountedPtr(); }
    // The object seen as a derived class, or null.
    template <class U>
    U* as() const {
        return dynamic_cast<U*>(block_->object);
    }

private:
    struct Block {
        T* object;
        int count;
    };
    void release() {
        if (--block_->count == 0) {
            delete block_->object;
            delete block_;
        }
    }
    Block* block_;
};
