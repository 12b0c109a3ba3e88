#include "base/mem_pool.h"

#include <algorithm>
#include <new>

namespace {

// Each block of a growing pool starts with the address of the block before it; `buffer`
// points past that link.
constexpr int32_t kLink = MemPool::roundUp(int32_t(sizeof(uint8_t*)));
// The first block of a pool that was not reset to a size, and the largest block it grows by.
constexpr int32_t kFirstBlock = 256;
constexpr int32_t kLargestBlock = 1 << 20;

uint8_t*& linkOf(uint8_t* buffer) {
    return *reinterpret_cast<uint8_t**>(buffer - kLink);
}

} // namespace

bool GrowingPool::newBlock(int32_t bytes) {
    if (bytes <= 0 || bytes > INT32_MAX - 2 * kLink)
        return false;
    bytes = roundUp(bytes);
    auto* block = static_cast<uint8_t*>(::operator new(size_t(bytes + kLink)));
    uint8_t* data = block + kLink;
    linkOf(data) = buffer;
    buffer = data;
    capacity = bytes;
    used = 0;
    return true;
}

bool GrowingPool::grow(MemPool& pool, int32_t piece) {
    auto& self = static_cast<GrowingPool&>(pool);
    const int32_t next = self.capacity < kFirstBlock ? kFirstBlock
                         : self.capacity >= kLargestBlock / 2 ? kLargestBlock
                                                               : 2 * self.capacity;
    return self.newBlock(std::max(next, piece));
}

void GrowingPool::freeBlocks() {
    while (buffer) {
        uint8_t* before = linkOf(buffer);
        ::operator delete(buffer - kLink);
        buffer = before;
    }
    capacity = 0;
    used = 0;
}

void GrowingPool::reset(int32_t bytes) {
    freeBlocks();
    if (bytes > 0)
        newBlock(bytes);
}
