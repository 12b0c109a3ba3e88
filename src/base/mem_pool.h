// Bump allocator for short-lived node chains of the list and geometry code.
#pragma once

#include <cstddef>
#include <cstdint>

// The pool never gives memory back piece by piece: only its owner resets `used` or frees
// `buffer`. Several lists may share one pool; a pooled list must not outlive the block.
struct MemPool {
    uint8_t* buffer = nullptr; // start of the block, owned by the pool's creator
    int32_t capacity = 0;      // bytes in the block
    int32_t used = 0;          // bytes handed out so far

    // Takes `bytes` (rounded up to 8) at offset `used`; null when the block has too little left.
    void* take(int32_t bytes) {
        const int32_t piece = roundUp(bytes);
        if (piece < 0 || used < 0 || int64_t(used) + piece > int64_t(capacity))
            return nullptr;
        void* p = buffer + used;
        used += piece;
        return p;
    }

    static constexpr int32_t roundUp(int32_t bytes) { return (bytes + 7) & ~int32_t(7); }
};
