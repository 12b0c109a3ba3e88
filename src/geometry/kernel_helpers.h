// Free helpers of the path kernel: the stable merge sort every sweep uses, sweep-record
// comparisons, integer boxes, quadratic-to-cubic conversion, Bezier length and the length
// along which curves or segments coincide, and the line and circle constructions of the arc
// code. Only the sort allocates.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

class PtrList;
struct MemPool;

// Comparison of two records for the merge sort; the context is handed through unchanged, so a
// comparator can record what it learns while comparing.
using SortCompare = int (*)(const void* a, const void* b, void* context);

// Stable ascending merge sort through a heap buffer of count x size bytes. False (array
// untouched) only when the buffer cannot be had.
bool mergeSort(void* array, int32_t count, size_t size, SortCompare compare,
               void* context = nullptr);
// The same with the caller's buffer of count x size bytes.
void mergeSortRuns(void* array, int32_t count, size_t size, SortCompare compare, void* buffer,
                   void* context = nullptr);

// Integer box, inclusive.
struct GeoBox {
    int32_t xmin, ymin, xmax, ymax;
};

// What the nearest-segment searches answer for a contour without a segment.
constexpr double kNoSegment = 2147483647.0;
// One level of a nesting retry, counted in depth for as long as it lives.
struct NestingLevel {
    int& depth;
    explicit NestingLevel(int& counter) : depth(counter) { ++depth; }
    ~NestingLevel() { --depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

// What a distance search starts from before it has met anything.
constexpr double kNoDistance = 2e9;

// How far around a point, in units, a segment search must look to beat a squared distance
// (coordinates stay within +-2e9, so 4e9 reaches everything).
inline int64_t searchReach(double bestSq) {
    return bestSq < 1.6e19 ? std::llround(std::sqrt(bestSq)) : int64_t(4000000000);
}

inline int32_t clampToInt32(int64_t v) {
    return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// The box grown by dx and dy on each side (shrunk for negative values), clamped to 32 bits.
inline GeoBox grownBox(const GeoBox& box, int32_t dx, int32_t dy) {
    return GeoBox{clampToInt32(int64_t(box.xmin) - dx), clampToInt32(int64_t(box.ymin) - dy),
                  clampToInt32(int64_t(box.xmax) + dx), clampToInt32(int64_t(box.ymax) + dy)};
}

// One segment's box grown by the margin, taken from the pool and appended to the list when it
// meets the clip window grown by 1; false when the pool or the list has no room.
bool appendSegmentBox(const GeoBox& clip, PtrList& list, MemPool* pool, int32_t margin, int64_t x0,
                      int64_t y0, int64_t x1, int64_t y1);

// Record of an interval sweep: an item with its extent along the sweep axis.
struct SweepInterval {
    void* item;
    int32_t min;
    int32_t max;
};

// Event of a cut sweep: coordinate, start (1) or end (0), and the item.
struct CutEvent {
    int32_t coord;
    int32_t isStart;
    void* item;
};

int compareInts(const void* a, const void* b, void* context = nullptr);
int compareIntervalStarts(const void* a, const void* b, void* context = nullptr);
int compareCutEvents(const void* a, const void* b, void* context = nullptr);

inline void growBox(GeoBox* box, const GeoBox& other) {
    box->xmin = std::min(box->xmin, other.xmin);
    box->ymin = std::min(box->ymin, other.ymin);
    box->xmax = std::max(box->xmax, other.xmax);
    box->ymax = std::max(box->ymax, other.ymax);
}

// True when some box of list a meets some box of list b grown by the margin. The lists hold
// GeoBox pointers.
bool boxListsOverlap(const PtrList& a, const PtrList& b, int32_t margin);

// Cubic with the same ends and end tangents as the quadratic P0, P1, P2.
void cubicFromQuadratic(double x0, double y0, double x1, double y1, double x2, double y2,
                        double* c1x, double* c1y, double* c2x, double* c2y);

double bezierLength(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                    double y3);
// Lengths along which two curves, a segment and a curve, or two segments coincide within tol.
// Curves are 8 integers P0..P3, segments 4 integers.
double bezierOverlapLength(const int32_t* a, const int32_t* b, int32_t tol);
double lineBezierOverlapLength(const int32_t* line, const int32_t* curve, int32_t tol);
double lineOverlapLength(const int32_t* a, const int32_t* b, int32_t tol);

// Constructions; the caller has decided that the figures meet. Negative discriminants (near
// misses from rounding) count as 0, so no NaN ever comes out.
void circleCircleIntersection(double m1x, double m1y, double r1, double m2x, double m2y, double r2,
                              double* ax, double* ay, double* bx, double* by);
void lineCircleIntersection(double mx, double my, double r, double l1x, double l1y, double l2x,
                            double l2y, double* ax, double* ay, double* bx, double* by);
// 0 none, 1 a point of the infinite lines, 4 the lines coincide within tol.
int lineLineIntersection(double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4, double* px, double* py, double tol);
void pointOnLargerCircle(double m1x, double m1y, double r1, double m2x, double m2y, double r2,
                         double* px, double* py);
void tangentPoint(double mx, double my, double r, double l1x, double l1y, double l2x, double l2y,
                  double* px, double* py);

// Squared distance from P to the infinite line through A and B.
double distSqToLine(double ax, double ay, double bx, double by, double px, double py);
// Q's direction from C strictly inside the sweep of the arc S -> E (r sign < 0: counter-
// clockwise, y up).
bool arcSweepContains(double sx, double sy, double ex, double ey, double cx, double cy,
                      double radiusSign, double qx, double qy);
