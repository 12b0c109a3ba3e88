// PathStore: a path's operator kinds and coordinates in one heap block (counts, coordinates,
// kinds), behind one pointer. A page of many short paths holds one of these per path layer,
// where two vectors cost two blocks and three words more each. Reads see the arrays as spans;
// an edit works on vectors and packs them again (edits are rare beside reading and writing).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "fpsdk/calls.h"

class PathStore {
public:
    PathStore() = default;
    PathStore(const ASInt32* kinds, size_t kindCount, const double* coords, size_t coordCount) {
        assign(kinds, kindCount, coords, coordCount);
    }
    PathStore(const PathStore& other) { *this = other; }
    PathStore& operator=(const PathStore& other);
    PathStore(PathStore&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    PathStore& operator=(PathStore&& other) noexcept;
    ~PathStore();

    std::span<const ASInt32> kinds() const {
        return block_ ? std::span<const ASInt32>(kindData(), block_->kinds)
                      : std::span<const ASInt32>();
    }
    std::span<const double> coords() const {
        return block_ ? std::span<const double>(coordData(), block_->coords)
                      : std::span<const double>();
    }

    // The coordinates to change in place (the counts stay).
    std::span<double> editCoords() {
        return block_ ? std::span<double>(reinterpret_cast<double*>(block_ + 1), block_->coords)
                      : std::span<double>();
    }

    void assign(const ASInt32* kinds, size_t kindCount, const double* coords, size_t coordCount);
    void assign(const std::vector<ASInt32>& kinds, const std::vector<double>& coords) {
        assign(kinds.data(), kinds.size(), coords.data(), coords.size());
    }
    // Calls edit(kinds, coords) on vectors holding the path, then keeps what they hold.
    template <typename F>
    void edit(F&& f) {
        std::vector<ASInt32> k(kinds().begin(), kinds().end());
        std::vector<double> c(coords().begin(), coords().end());
        f(k, c);
        assign(k, c);
    }

private:
    struct Header {
        uint32_t kinds;
        uint32_t coords;
    };
    const double* coordData() const { return reinterpret_cast<const double*>(block_ + 1); }
    const ASInt32* kindData() const {
        return reinterpret_cast<const ASInt32*>(coordData() + block_->coords);
    }

    Header* block_ = nullptr;
};
