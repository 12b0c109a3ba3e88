#include "pdf/layers/path_store.h"

#include <cstdlib>
#include <cstring>
#include <new>

static_assert(sizeof(double) % alignof(ASInt32) == 0);

PathStore& PathStore::operator=(const PathStore& other) {
    if (this != &other) {
        const auto k = other.kinds();
        const auto c = other.coords();
        assign(k.data(), k.size(), c.data(), c.size());
    }
    return *this;
}

PathStore& PathStore::operator=(PathStore&& other) noexcept {
    if (this != &other) {
        std::free(block_);
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

PathStore::~PathStore() {
    std::free(block_);
}

void PathStore::assign(const ASInt32* kinds, size_t kindCount, const double* coords,
                       size_t coordCount) {
    Header* block = nullptr;
    if (kindCount || coordCount) {
        // The interpreter caps a path far below these counts; a larger one is refused as memory.
        if (kindCount > UINT32_MAX || coordCount > UINT32_MAX)
            throw std::bad_alloc();
        block = static_cast<Header*>(std::malloc(sizeof(Header) + coordCount * sizeof(double) +
                                                 kindCount * sizeof(ASInt32)));
        if (!block)
            throw std::bad_alloc();
        block->kinds = static_cast<uint32_t>(kindCount);
        block->coords = static_cast<uint32_t>(coordCount);
        auto* c = reinterpret_cast<double*>(block + 1);
        if (coordCount)
            std::memcpy(c, coords, coordCount * sizeof(double));
        if (kindCount)
            std::memcpy(c + coordCount, kinds, kindCount * sizeof(ASInt32));
    }
    // The source may lie in the old block (a store assigned a part of itself).
    std::free(block_);
    block_ = block;
}
