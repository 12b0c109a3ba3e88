// Bump allocators for node chains of the list and geometry code: a fixed block, and a pool of
// blocks that grows.
#pragma once

#include <cstddef>
#include <cstdint>

// The pool never gives memory back piece by piece: only its owner resets `used` or frees
// `buffer`. Several lists may share one pool; a pooled list must not outlive the block.
struct MemPool {
    uint8_t* buffer = nullptr; // start of the block, owned by the pool's creator
    int32_t capacity = 0;      // bytes in the block
    int32_t used = 0;          // bytes handed out so far
    // Called when the block has too little left for a piece, to make a new block current
    // (GrowingPool); null for a fixed block, whose takes then fail.
    bool (*refill)(MemPool& pool, int32_t piece) = nullptr;

    // Takes `bytes` (rounded up to 8) at offset `used`; null when the block has too little left
    // and cannot be refilled.
    void* take(int32_t bytes) {
        const int32_t piece = roundUp(bytes);
        if (piece < 0 || used < 0)
            return nullptr;
        if (int64_t(used) + piece > int64_t(capacity) && (!refill || !refill(*this, piece)))
            return nullptr;
        void* p = buffer + used;
        used += piece;
        return p;
    }

    static constexpr int32_t roundUp(int32_t bytes) { return (bytes + 7) & ~int32_t(7); }
};

// A pool that owns its blocks: when the current one is full it takes a new one, twice as large
// (the pieces handed out stay where they are), and it frees them all together when it goes.
// For many small pieces that live as long as their owner, such as the nodes of an object's
// lists: one allocation for a block of them instead of one for each. Hand it out by address
// only: a copy of its MemPool part would refill as if it were the pool.
class GrowingPool : public MemPool {
public:
    GrowingPool() { refill = &grow; }
    ~GrowingPool() { freeBlocks(); }
    GrowingPool(const GrowingPool&) = delete;
    GrowingPool& operator=(const GrowingPool&) = delete;

    // Frees every block and makes one of `bytes` current (none for 0): only while no piece
    // taken from the pool is in use.
    void reset(int32_t bytes);

private:
    static bool grow(MemPool& pool, int32_t piece);
    bool newBlock(int32_t bytes);
    void freeBlocks();
};
