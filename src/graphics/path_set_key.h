// A kernel path set written out as the numbers a combination reads of it, for the memos that
// keep the kernel's answers for operands met before: each contour's point count, whether it
// has point kinds, its box and area, its points and kinds.
#pragma once

#include <cstdint>
#include <vector>

class LC_Path;
class LC_PathSet;

class PathSetKey {
public:
    void clear() { words_.clear(); }
    // Appends the contour; false (and nothing appended) for one that carries more than the
    // key holds (arcs, a cut table, point records, an enclosing contour) or has no points or
    // more than maxPoints.
    bool addContour(const LC_Path& p, int32_t maxPoints);
    // Appends every contour of the set, then its count; false when one cannot be added.
    bool addSet(const LC_PathSet& s, int32_t maxPoints);
    // Appends the numbers bit for bit.
    void addDoubles(const double* v, int count);

    const std::vector<int32_t>& words() const { return words_; }
    bool operator==(const PathSetKey& other) const { return words_ == other.words_; }
    // The slot of a table of 2^bits slots the key falls in.
    uint32_t slotOf(int bits) const;

private:
    std::vector<int32_t> words_;
};
