// Contour of cubic Bezier segments and straight segments: control points (PT_CURVE) come in
// pairs followed by a PT_CURVE_END; a curve counts as one segment of four points. Storage is
// that of LC_Path without arc data; the object has exactly the size of an LC_Path.
#pragma once

#include <utility>
#include <vector>

#include "geometry/lc_path.h"

class LC_PtInfo;

// How far left and right a Bezier contour reaches in each of kBands equal bands of its
// segments' height (a curve by its control polygon), for points that point location would
// surely answer outside. Its ray runs towards smaller x: a point left of every segment reaching
// its height meets none. A point right of all of them meets every crossing of the whole line,
// an even count on a closed contour of straight segments (each change of side is counted once,
// at a vertex on the line too); curves are not counted that way. The nesting of a dense result
// asks thousands of contours whose boxes hold a point that lies beside them.
struct SideReach {
    static constexpr int32_t kBands = 16;
    int32_t y0 = 1, y1 = 0; // no segment: every point is outside
    bool evenBeyond = false; // closed, straight segments only
    int32_t minX[kBands] = {};
    int32_t maxX[kBands] = {};

    bool surelyOutside(int32_t x, int32_t y) const {
        if (y < y0 || y > y1)
            return true;
        const int32_t b = band(y);
        return x < minX[b] || (evenBeyond && x > maxX[b]);
    }
    int32_t band(int32_t y) const {
        return int32_t((int64_t(y) - y0) * kBands / (int64_t(y1) - y0 + 1));
    }
};

class LC_BPath final : public LC_Path {
public:
    // Ellipse of 13 points (four curves with the control factor 0.5485837) starting at the top
    // and running clockwise (y up): its area is negative.
    LC_BPath(double cx, double cy, double width, double height, bool* ok, MemPool* pool);
    // Adopts the arrays; computes the rectangle when the given one is unset and the area when
    // the given one is 0. Without kinds (typ null) every point but the first is a corner; the
    // kinds array is then taken from the pool, or from the heap when the contour owns its
    // arrays; a contour that can keep none (borrowed heap arrays, or no memory) is left empty.
    LC_BPath(int16_t* typ, int32_t* x, int32_t* y, int32_t count, int32_t capacity, Arrays arrays,
             int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, double area, int32_t rank,
             MemPool* pool);
    LC_BPath(bool* ok, int32_t capacity, MemPool* pool);
    LC_BPath(const LC_Path& src, int32_t from, int32_t to, bool* ok, MemPool* pool);
    // Whole copy without arc data (arc-join points of an arc source are left out).
    LC_BPath(const LC_Path& src, bool* ok, MemPool* pool, int32_t extra = 0);

    bool isPolygonal() const override;
    LC_Path* subPath(int32_t from, int32_t to, MemPool* pool) override;
    void dump(FILE* file) override;
    bool isBezierPath() const override { return true; }
    bool isArcPath() const override { return false; }
    // The end anchor of the segment that starts at anchor i, and the start anchor of the one
    // that ends at i.
    int32_t next(int32_t i) const override;
    int32_t prev(int32_t i) const override;
    int endNear(int32_t index, double px, double py, double tol) const override;
    int32_t countControlPoints() const override;
    bool appendPoint(int32_t x, int32_t y, int kind) override;
    void reverse() override;
    void computeEnclosing() override;
    void computeArea() override;
    void segmentBounds(int32_t index, double* xmin, double* ymin, double* xmax,
                       double* ymax) override;

    // Measures and queries; a curve is one segment of four points, control points are never
    // vertices.
    double length(int32_t from, int32_t to) override;
    int locatePoint(int32_t px, int32_t py) override;
    SideReach sideReach() const;
    void pointBeside(int32_t index, int32_t* px, int32_t* py) override;
    void tangentsAt(int32_t i, double px, double py, int which, double* d1x, double* d1y,
                    double* r1, double* d2x, double* d2y, double* r2) override;
    double nearestSegment(double px, double py, int32_t* index) override;
    bool isOnSegment(int32_t index, double px, double py, double tol) override;

    // Crossing search over curve segments. A dense contour caps its crossings; one that
    // reaches the cap with findAll is a scribble: a small one becomes its hull, its cut table
    // is emptied and the result is 0.
    int32_t findSelfCuts(CutSearch search, bool* ok, int32_t limit) override;
    // A curve that loops on itself crosses itself inside one segment, where the pair search
    // cannot see it: every such curve is split halfway between the two passes through its
    // double point, so that the crossing lies between two segments. A loop too small for the
    // segment intersection to find is cut off at its double point instead. False when the
    // points do not fit (the contour stays as it was); changed tells whether a curve changed.
    bool splitLoopingCurves(bool* changed);
    // Every curve starting at one of the anchors (any order, repeats allowed) is halved. False
    // when the points do not fit (the contour stays as it was); changed tells whether a curve
    // was halved.
    bool halveCurves(std::vector<int32_t> starts, bool* changed);
    int32_t findCutsWith(CutSearch search, LC_Path& other, bool* ok, int32_t limit) override;
    // Length of this contour's stretches that run within tol of other.
    double sharedLength(LC_Path& other, int32_t tol, int unused) override;

    // Bezier contours carry no arcs.
    bool fitArcs() override { return true; }
    // Spike removal: the vertex at or before index (a control point names the anchor before
    // it); the cut-off pieces go to the collector, with Always even when the spike stays.
    bool simplifyAt(int32_t index, int32_t tol, LC_PathSet* collector,
                    CollectCuts collect) override;
    bool simplify(int32_t tol, LC_PathSet* collector, CollectCuts collect) override;
    using LC_Path::simplify;

    // Result tracing along cut points: a curve carrying a cut point is split there and its
    // parts appended as curves. Results as the arc-contour versions; no arcs are fitted.
    int collectCutContours(LC_PathSet& set, CutTables useCuts, PointInfo withPointInfo,
                           OpenContours keepOpen) override;
    int traceCutContour(LC_CutPt* cut, int side, TracedPoints points) override;
    bool appendCutPoint(LC_CutPt* cut, int side, AtCut at, TracedPoints points) override;
    int followToNextCut(const LC_CutPt& p, LC_Path& k, int32_t* seg, LC_CutPt** next,
                        bool keepPoints) override;
    // Cap from A to B on an open contour ending at A, on the side (dx, dy) points to: style 0
    // round (two quarter-circle curves), 1 square, any other butt. False when a point does not
    // fit.
    bool addCap(double ax, double ay, double bx, double by, double dx, double dy,
                int style) override;
    // Shortens an open contour at its ends, measured along its curves; at least 20 remain.
    void trimEnds(double distance, StartTrim atStart, EndTrim atEnd) override;
    // Cuts the first `length` units, measured along the curves, off the start; with keep the
    // piece goes to the set (from its pool, or the heap when it has none). 0 ok, 1 failure,
    // which leaves the contour as it was.
    int cutLeadingPiece(double length, LeadingPiece piece, LC_PathSet& set) override;

    // --- offsets and strokes into path sets (results and codes as the arc-contour versions;
    // strokes wider than 600 in both directions are outlined thin and grown afterwards) ---
    int offset(int32_t dx, int32_t dy, OffsetDirection direction, int join, double* limit,
               LC_PathSet** set, MemPool* pool) override;
    int offsetOpen(int32_t dx, int32_t dy, LeftSide left, RightSide right, int join, double* limit,
                   int startCap, int endCap, int32_t from, int32_t to, LC_PathSet** set,
                   MemPool* pool, StrokeRetries allowRetry) override;
    // Some vertex turns back within limit of a full reversal (or bends by less than limit).
    bool hasSharpCorner(const double* limit);
    // The set's bounds are plausible for an offset of this contour: outward they hold its
    // rectangle, inward they lie within it (an empty inward result passes).
    bool checkOffsetBounds(int32_t dx, int32_t dy, OffsetDirection direction, int join,
                           double* limit, LC_PathSet* set);
    // One offset of the closed contour without the retries of offset.
    int offsetOnce(int32_t dx, int32_t dy, OffsetDirection direction, int join, double* limit,
                   LC_PathSet** set, MemPool* pool);

    // --- editing and splitting ---
    // One box per segment (a curve's is its control polygon's), grown by margin, appended
    // when it meets clip grown by 1; false when the pool or the list gives out.
    bool collectSegmentBoxes(const GeoBox& clip, PtrList& list, MemPool* boxPool,
                             int32_t margin) override;
    // Near-duplicates go, flat curves become lines, self-crossing curves are halved; when an
    // append fails the contour stays as it was.
    void normalizePoints() override;
    // Pieces split at cusps (and at every anchor, at extremes, as asked) into the set, from
    // its pool; the contour itself when nothing splits. OneSegmentOn keeps the closing point.
    bool splitAtCorners(LC_PathSet& set, CutVertices vertices, CutExtremes extremes,
                        PieceEnd end) override;
    using LC_Path::appendTo;
    // Pieces of about maxPoints points sharing their ends; false (nothing appended) when the
    // contour is no longer than that.
    bool appendTo(LC_PathSet& set, int32_t maxPoints);
    // Curves become their midpoints, then the closed contour its hull, in its orientation.
    bool toConvexHull() override;
    bool reduceOutside(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax) override;
    // The stretch from the point nearest A to the point nearest B, in the contour's direction;
    // a new contour from this one's pool (or the heap, owned by the caller), null when a point
    // is near no segment.
    LC_BPath* extractBetween(int32_t xa, int32_t ya, int32_t xb, int32_t yb);

    // --- offsetting of stretches: curves are offset by fitted cubics (split where one cubic
    // does not fit), round joins are one cubic, mitres are clipped (join 1) or bevelled (join
    // 2) past the limit. Interface and results as the arc-contour version. ---
    LC_Path* offsetStretch(int32_t distX, int32_t distY, OffsetSide side, int join, double* limit,
                           StretchEnd joinStart, StretchEnd joinEnd, int32_t from, int32_t to,
                           bool* cleanClosed, bool* ok, MemPool* pool) override;
    // Counts anchors only.
    bool isDenseFor(int32_t distX, int32_t distY) const override;
    bool offsetEndPoint(int32_t distX, int32_t distY, OffsetSide side, StretchEnd end,
                        int32_t index, int kind, bool closed, LC_Path* out);
    bool joinOuterCorner(double p1x, double p1y, double tx, double ty, double p2x, double p2y,
                         double ox, double oy, double vx, double vy, int32_t distX, int32_t distY,
                         double d1, double d2, bool incomingIsLine, bool outgoingIsLine, bool side,
                         int join, double* limit, LC_Path* out);
    bool joinInnerCorner(double p1x, double p1y, double tx, double ty, double p2x, double p2y,
                         double ox, double oy, int32_t distX, int32_t distY, double d1, double d2,
                         bool incomingIsLine, bool outgoingIsLine, bool side, bool partial,
                         LC_Path* out);
    // The curve starting at anchor vertex, its offset starting at (q0x, q0y), which is
    // already out; the end point is left to whoever continues.
    bool offsetCurveSegment(double q0x, double q0y, int32_t vertex, int32_t distX, int32_t distY,
                            bool side, LC_Path* out, bool* cleanClosed);
    // One piece p[8] whose offset start is already out, and one whose start is not.
    bool offsetCurvePiece(double q0x, double q0y, const double* p, int32_t distX, int32_t distY,
                          bool side, LC_Path* out, bool* cleanClosed, double factor, double tol);
    bool offsetCurvePieceFrom(const double* p, int32_t distX, int32_t distY, bool side,
                              LC_Path* out, double factor, double tol);

    // --- distance queries (anchors only; points of kind 0, removed by a refinement in
    // progress, are skipped) ---
    double distanceAlong(int32_t from, int32_t to, Heading walk, const double* radius2, int32_t px,
                         int32_t py, int32_t* nearest) override;
    double closestApproach(LC_Path& other, int32_t index, int32_t to, Heading walk,
                           const double* radius2, const double* tol, int32_t* nearest, int32_t* px,
                           int32_t* py) override;

    // --- junction refinement and marked corners ---
    // Bridges the narrow wedges at the junctions of a traced outline where the callback
    // agrees. 0 done (changed or not), 1 no room in the pool.
    int refineAtPointInfos(int mode, int32_t dx, int32_t dy, LC_PathSet* ownerA, LC_PathSet* setA,
                           LC_PathSet* ownerB, LC_PathSet* setB, JunctionCallback callback,
                           void* userData) override;
    bool refineAtJunction(int mode, LC_PtInfo* junction, LC_PtInfo* previous, LC_PtInfo* next,
                          int32_t dx, int32_t dy, LC_PathSet* ownerA, LC_PathSet* setA,
                          LC_PathSet* ownerB, LC_PathSet* setB, JunctionCallback callback,
                          void* userData);
    bool findBridge(int mode, LC_PtInfo* junction, LC_PtInfo* previous, LC_PtInfo* next, int32_t dx,
                    int32_t dy, LC_PathSet* ownerA, LC_PathSet* setA, LC_PathSet* ownerB,
                    LC_PathSet* setB, JunctionCallback callback, void* userData, int32_t* targetSeg,
                    double* tx, double* ty, int32_t* crossSeg, double* cx, double* cy,
                    bool* forward);
    bool findBridgeTarget(int mode, int32_t start, int32_t limit, bool forward, int32_t dx,
                          int32_t dy, LC_PathSet* setA, LC_PathSet* setB, int32_t* segment,
                          double* px, double* py, LC_PtInfo** junction);
    bool findApproach(int32_t start, int32_t limit, bool forward, const double* radius2,
                      const double* tol, LC_PathSet* set, int32_t* segment, double* px, double* py);
    // Replaces the stretch between the two points by a straight connection; the points in
    // between get kind 0. False when the end point could not be duplicated.
    bool bridge(int32_t i0, double p0x, double p0y, int32_t i1, double p1x, double p1y);
    // Marked corners become ordinary points; crossed neighbouring pairs are merged. 0 nothing
    // repaired, else 1, plus 256 for a closed contour.
    int resolveMarkedCorners();

    bool probeBehind(int32_t vertex, bool forward, double px, double py, LC_Path& other,
                     int32_t otherSegment, double tol) override;
    LC_Path* newPiece(int32_t capacity, MemPool* pool) const override;

    // Appends with the curve rules (rounded, reduce set) and tidies after anchors.
    bool appendBezierPoint(double px, double py, int kind, bool keepPoints);
    // The same for a point already on the grid (a contour's own point).
    bool appendBezierVertex(int32_t ix, int32_t iy, int kind, bool keepPoints);

    int32_t nextAnchor(int32_t i) const;
    int32_t prevAnchor(int32_t i) const;
    // Unit direction of the segment starting at anchor i, at its start or its end.
    enum class SegmentEnd : bool { Start, End };
    void segmentDirection(int32_t i, SegmentEnd end, double* dx, double* dy) const;
    // x or y of anchor i is neither strictly monotone through its neighbours nor constant.
    bool isExtremeAnchor(int32_t i) const;

    // The four points of the curve starting at anchor i, as doubles.
    void curvePoints(int32_t i, double* p) const;
    bool curveAt(int32_t i) const { return i + 3 < _number && typ[i + 1] == PT_CURVE; }

    // Calls f(start, isCurve) for every segment: a curve spans start..start+3.
    template <typename F>
    void forEachSegment(F f) const {
        for (int32_t i = 1; i < _number;) {
            if (typ[i] == PT_CURVE && i + 2 < _number) {
                f(i - 1, true);
                i += 3;
            } else {
                f(i - 1, false);
                i += 1;
            }
        }
    }

private:
    // A curve made two: its first part's controls and end, the second part's controls.
    struct CurveSplit {
        int32_t at;
        int32_t q[10];
        // The curve at `at` made of two curves meeting where left ends and right begins.
        static CurveSplit of(int32_t at, const double* left, const double* right);
    };
    // Inserts the splits (in the order of their curves); false when the points do not fit.
    bool insertCurveSplits(const std::vector<CurveSplit>& splits, bool* changed);
    // Gives a contour adopted without kinds an array of them (all corners); false when it has
    // no place to keep one.
    bool giveCornerKinds();
};

static_assert(sizeof(LC_BPath) == sizeof(LC_Path), "a Bezier contour adds no field");

// While one is open on a thread, the Bezier crossing searches list in it the curves that met
// another segment more often than one meeting pair tells (a curve crosses a line up to three
// times and another curve up to nine): the meetings left out would have the tracing follow
// one curve where it runs on the wrong side of the other, and the traced outlines overlap.
// Halved, each part meets the other segment fewer times, and a new search finds them all.
class CrowdedCurves {
public:
    // Halvings before a search takes what it found.
    static constexpr int kRounds = 4;

    CrowdedCurves();
    ~CrowdedCurves();
    CrowdedCurves(const CrowdedCurves&) = delete;
    CrowdedCurves& operator=(const CrowdedCurves&) = delete;

    bool empty() const { return curves_.empty() && !failed_; }
    // Halves the curves listed and forgets them; their contours' cut tables must be gone.
    // False when the points did not fit; changed tells whether any curve was halved.
    bool halve(bool* changed);
    // The curves of the pair (those long enough for halving to tell more), when one is open.
    static void note(const LC_Segment& a, const LC_Segment& b);

private:
    std::vector<std::pair<LC_BPath*, int32_t>> curves_;
    CrowdedCurves* previous_;
    bool failed_ = false;
};

// An empty Bezier contour placed in the pool, its arrays for capacity points taken after it;
// null without a pool or when either does not fit (ok tells which: false when the arrays
// failed).
LC_BPath* newPoolBPath(MemPool* pool, int32_t capacity, bool* ok);
