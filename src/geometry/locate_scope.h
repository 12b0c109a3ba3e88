// Point location in large contours during work that asks many points of the same contours.
#pragma once

#include <cstdint>
#include <vector>

class LC_Path;

// While a LocateScope lives, a contour of many segments that is asked for a second point gets
// an index of its segments by height, and later questions visit only the segments whose height
// range holds the point (the others add no crossing of the ray and cannot hold the point).
// Contours must not change while the scope lives; the nesting computation only reads them.
// Scopes nest; the outermost one owns the indexes. Single-threaded, like the whole kernel.
class LocateScope {
public:
    LocateScope();
    ~LocateScope();
    LocateScope(const LocateScope&) = delete;
    LocateScope& operator=(const LocateScope&) = delete;
};

// Segment starts of `contour` whose height range [lo, hi] holds y, in no particular order, when
// a scope holds an index of it; false when the caller must walk every segment. `segments`
// gives the contour's segment starts with their height ranges, in walk order, when an index
// is built.
struct SegmentSpan {
    int32_t start, lo, hi;
};
bool segmentsAtHeight(const LC_Path* contour, int32_t y, std::vector<int32_t>& out,
                      void (*segments)(const LC_Path*, std::vector<SegmentSpan>&));
