// A set of contours describing one filled region by nesting (odd ranks outline, even ranks
// holes). The set is a PtrList of contour pointers whose node pool is the set's pool: every
// node, temporary array and contour an operation makes for the set comes from it. A set never
// owns its contours, except that clear(true) destroys them.
#pragma once

#include <cstdint>

#include "base/ptr_list.h"

class LC_Path;

class LC_PathSet : public PtrList {
public:
    explicit LC_PathSet(MemPool* pool = nullptr) : PtrList(pool) {}
    ~LC_PathSet();

    // With deleteContours every contour is destroyed first (pool contours only run their
    // destructor; their memory goes with the pool).
    void clear(bool deleteContours);
    void setOwner();
    // Union of the contours' rectangles; all 0 for an empty set.
    void bounds(int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax) const;
    int32_t pointCount() const;
    int32_t maxRank() const;
    bool isNested() const;
    void resetNesting();

    // Walks the contours in order.
    template <typename F>
    void forEach(F f) const {
        for (PtrNode* n = first; n->item; n = n->next)
            f(static_cast<LC_Path*>(n->item));
    }
};
