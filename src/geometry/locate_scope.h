// Point location in large contours during work that asks many points of the same contours.
#pragma once

#include <cstdint>
#include <vector>

class LC_Path;

// While a LocateScope lives, a contour of many segments that is asked about many points gets
// an index of its segments by height, and later questions test only the segments whose height
// range holds the point and that pass near it (the others add no crossing of the ray, or one
// that is certain, and cannot hold the point). A dense contour meets a line at thousands of
// segments: every hole of a union of two dense stars asked about the outline cost a pass over
// them.
// Contours must not change while the scope lives; the nesting computation only reads them.
// Scopes nest; the outermost one owns the indexes. Single-threaded, like the whole kernel.
class LocateScope {
public:
    LocateScope();
    ~LocateScope();
    LocateScope(const LocateScope&) = delete;
    LocateScope& operator=(const LocateScope&) = delete;
};

// One segment of a contour for its index: its start, its height range and, for a straight
// segment, its ends (a curve is always tested as it stands).
struct SegmentSpan {
    int32_t start, lo, hi;
    bool straight = false;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Held across several scopes (a boolean's steps, each nesting its result in a scope of its
// own), a LocateKeep keeps the latest indexes when their scope ends, and a later scope that
// indexes an equal contour (the same points and kinds, compared whole) takes one up again with
// the answers it gave. The outermost keep lets them go.
class LocateKeep {
public:
    LocateKeep();
    ~LocateKeep();
    LocateKeep(const LocateKeep&) = delete;
    LocateKeep& operator=(const LocateKeep&) = delete;
};

// One contour's index, owned by the scope (or the keep).
class LocateIndex;

// The index a scope holds of `contour` for its locatePoint, made now when the contour has
// been walked often enough to pay for it; null when the caller must walk every segment. `segments`
// lists the contour's segments, in walk order, when an index is made.
LocateIndex* locateIndexOf(const LC_Path* contour,
                           void (*segments)(const LC_Path*, std::vector<SegmentSpan>&));

// locatePoint's answer for (x, y) noted through the index before (by this scope or an earlier
// one of an equal contour); -1 when none is known.
int knownLocation(const LocateIndex* index, int32_t x, int32_t y);
void noteLocation(LocateIndex* index, int32_t x, int32_t y, int answer);

// For the point (x, y) of a contour's locatePoint, which counts the crossings of the ray from
// the point towards smaller x: `out` receives the starts of the segments to test one by one
// (in no particular order) and *passedLeft the number of straight segments that pass the
// height y strictly between their ends, left of x by more than the on-contour tolerance of
// the test (a cross product of 100), which the test would count without finding the point on
// them. The others add nothing.
void segmentsToTest(const LocateIndex* index, int32_t x, int32_t y, std::vector<int32_t>& out,
                    int64_t* passedLeft);
