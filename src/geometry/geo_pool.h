// Memory of the path kernel: arrays and objects come from the caller's MemPool when there is
// one (never freed piece by piece) and from the heap otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "base/mem_pool.h"
#include "geometry/thread_scratch.h"

// n bytes from the pool (rounded up to 8), or from the heap without a pool; null on failure.
inline void* poolOrHeapAlloc(MemPool* pool, size_t n) {
    if (pool) {
        if (n > static_cast<size_t>(std::numeric_limits<int32_t>::max() - 8))
            return nullptr;
        return pool->take(static_cast<int32_t>(n));
    }
    return ::operator new(n, std::nothrow);
}

// An array of n elements; null when n elements do not fit. Inline: every contour made takes
// two or three.
template <typename T>
[[gnu::always_inline]] inline T* geoAllocArray(MemPool* pool, int64_t n) {
    if (n < 0 || static_cast<uint64_t>(n) > std::numeric_limits<size_t>::max() / sizeof(T) / 2)
        return nullptr;
    const size_t bytes = static_cast<size_t>(n == 0 ? 1 : n) * sizeof(T);
    if (pool) {
        if (bytes > static_cast<size_t>(std::numeric_limits<int32_t>::max() - 8))
            return nullptr;
        return static_cast<T*>(pool->take(static_cast<int32_t>(bytes)));
    }
    return new (std::nothrow) T[n == 0 ? 1 : n];
}

template <typename T>
void geoFreeArray(MemPool* pool, T* p) {
    if (!pool)
        delete[] p;
}
// geoFreeArray of each.
template <typename... T>
void geoFreeArrays(MemPool* pool, T*... arrays) {
    (geoFreeArray(pool, arrays), ...);
}

// Free space of a pool in bytes.
inline int32_t poolFree(const MemPool* pool) {
    return pool ? pool->capacity - pool->used : 0;
}

// Points a contour of `header` bytes (plus `slack` bytes of rounding) with `perPoint` bytes per
// point can hold in what the pool has left; 0 when below `least` or beyond what a count holds.
inline int32_t poolPointCapacity(const MemPool* pool, int32_t header, int64_t perPoint,
                                 int64_t slack, int64_t least) {
    const int64_t room = int64_t(poolFree(pool)) - MemPool::roundUp(header) - slack;
    const int64_t capacity = room / perPoint;
    return capacity <= least || capacity > INT32_MAX / 2 ? 0 : int32_t(capacity);
}

// Scratch pool over the upper half of a pool's free space; the pool proper keeps the lower
// half while the scratch is alive.
struct PoolScratch {
    MemPool pool;
    int32_t start = 0;
    bool valid = false;
    explicit PoolScratch(MemPool* owner) {
        const int32_t F = poolFree(owner);
        const int32_t H = MemPool::roundUp(F / 2) - 8;
        if (!owner || H <= 0)
            return;
        start = owner->used + H;
        pool.buffer = owner->buffer + start;
        pool.capacity = H & ~int32_t(7);
        valid = pool.capacity > 0;
    }
};

// Runs `make` with the owner's capacity held below the scratch, so what it takes from the pool
// proper cannot run into the scratch still in use.
template <typename F>
auto belowScratch(MemPool* owner, const PoolScratch& scratch, F make) {
    const int32_t saved = owner->capacity;
    owner->capacity = scratch.start;
    auto result = make();
    owner->capacity = saved;
    return result;
}

// A T made in the pool (its bytes stay the pool's); null without a pool or when it is full.
template <typename T, typename... Args>
T* poolNew(MemPool* pool, Args&&... args) {
    void* mem = pool ? pool->take(int32_t(sizeof(T))) : nullptr;
    return mem ? new (mem) T(std::forward<Args>(args)...) : nullptr;
}

// A T made in the pool when there is one, else on the heap; null when either has no room.
template <typename T, typename... Args>
T* poolOrHeapNew(MemPool* pool, Args&&... args) {
    if (!pool)
        return new (std::nothrow) T(std::forward<Args>(args)...);
    return poolNew<T>(pool, std::forward<Args>(args)...);
}

// Undoes poolOrHeapNew for an object whose constructor failed: a heap one is deleted, a pooled
// one is left to its pool, as the kernel leaves every pooled object. Always null.
template <typename T>
T* discardMade(T* p, MemPool* pool) {
    if (!pool)
        delete p;
    return nullptr;
}

// A heap block with a pool over it, sized for one working contour object of `objectSize` bytes
// and x, y (32-bit) and kinds (16-bit) for `capacity` points: the scratch copy that an edit
// works on before it copies the result back. The block goes with the holder; whoever made a
// contour in it destroys that first. valid() is false when the block could not be had.
class ContourScratchBlock {
public:
    ContourScratchBlock(int32_t objectSize, int32_t capacity) {
        const int64_t bytes = MemPool::roundUp(objectSize) +
                              2 * ((int64_t(capacity) * sizeof(int32_t) + 7) & ~int64_t(7)) +
                              ((int64_t(capacity) * sizeof(int16_t) + 7) & ~int64_t(7)) + 24;
        if (bytes > std::numeric_limits<int32_t>::max())
            return;
        block_ = takeBlock(size_t(bytes), &size_);
        if (!block_)
            return;
        pool.buffer = block_;
        pool.capacity = int32_t(bytes);
    }
    ~ContourScratchBlock() { giveBlock(block_, size_); }
    ContourScratchBlock(const ContourScratchBlock&) = delete;
    ContourScratchBlock& operator=(const ContourScratchBlock&) = delete;

    bool valid() const { return block_ != nullptr; }

    MemPool pool;

private:
    // One spare block per thread: a boolean's clean-up simplifies every contour it keeps, each
    // through a scratch copy, and a fresh block apiece cost an allocation each. The pool over
    // a borrowed block still holds only the bytes asked for. The largest block up to kKeep
    // stays with the thread.
    // Trivial, for one read of the thread's storage per use (see ThreadSpare).
    struct Spare {
        uint8_t* block;
        size_t size;
        bool dropAtExit;
    };
    static constexpr size_t kKeep = size_t(1) << 16;
    static Spare& spare() {
        static thread_local Spare s;
        return *threadLocalAddress(s);
    }
    static void drop(void* spare) {
        Spare& s = *static_cast<Spare*>(spare);
        delete[] s.block;
        s.block = nullptr;
        s.size = 0;
    }
    static uint8_t* takeBlock(size_t bytes, size_t* size) {
        Spare& s = spare();
        if (s.block && s.size >= bytes) {
            uint8_t* b = s.block;
            *size = s.size;
            s.block = nullptr;
            s.size = 0;
            return b;
        }
        *size = bytes;
        return new (std::nothrow) uint8_t[bytes];
    }
    static void giveBlock(uint8_t* block, size_t size) {
        if (!block)
            return;
        Spare& s = spare();
        if (size > kKeep || (s.block && s.size >= size)) {
            delete[] block;
            return;
        }
        delete[] s.block;
        if (!s.dropAtExit) {
            atThreadExit(&drop, &s);
            s.dropAtExit = true;
        }
        s.block = block;
        s.size = size;
    }

    uint8_t* block_ = nullptr;
    size_t size_ = 0;
};
