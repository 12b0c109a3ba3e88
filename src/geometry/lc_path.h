// Contour of the path kernel: integer points with a kind per point and, optionally, circular
// arc data per segment. LC_BPath derives from it for cubic Bezier contours.
//
// Memory: with a pool (`_mem`) every array, the cut table and the point-info list come from
// the pool and are never freed one by one; without one they come from the heap and the path
// frees them when `_own_mem` is set. Operations report failures by their results only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/mem_pool.h"
#include "geometry/geometry_helpers.h"
#include "geometry/kernel_helpers.h"

class PtrList;
class LC_CutTable;
class LC_CutPt;
class LC_PathSet;
struct CurveRecord;

// Point kinds.
enum : int16_t {
    PT_START = 12,
    PT_CORNER = 13,
    PT_CURVE = 14,
    PT_CURVE_END = 15,
    PT_ARC_JOIN = 16,
    PT_MARKED = 17,
};

inline bool isCornerKind(int k) {
    return k == PT_CORNER || k == PT_MARKED;
}

namespace lc_path_detail {
// Control points beyond this are pulled onto their anchor when appending with reduce.
constexpr int32_t kControlLimit = 2000000000;

inline bool near3(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    return std::llabs(ax - bx) <= 3 && std::llabs(ay - by) <= 3;
}
} // namespace lc_path_detail

// Chooses the probe of a junction bridge: straight (the contour runs straight through the
// target), foreignJunction (the target is another contour's junction), a test point beside the
// contour. 0 leave the junction, 1 aim along the found junction's contour, 2 aim at 45 or 135
// degrees to the contour, anything else the default aim.
using JunctionCallback = int (*)(bool straight, bool foreignJunction, int32_t* x, int32_t* y,
                                 void* userData);

class LC_Path {
public:
    // Whether a contour holds arc data (centres and radii beside its points).
    enum class Arcs : bool { Without, With };

    // Whether a contour made over given arrays frees them with itself (heap arrays) or borrows
    // them.
    enum class Arrays : bool { Borrowed, Owned };

    // Takes the arrays over as they are (kinds and arc arrays may be null); computes the
    // rectangle when it is unset (xmax < xmin or ymax < ymin) and the area when it is 0.
    LC_Path(int16_t* typ, int32_t* x, int32_t* y, int32_t* xc, int32_t* yc, int32_t* r,
            int32_t number, int32_t max, Arrays arrays, int32_t xmin, int32_t ymin, int32_t xmax,
            int32_t ymax, double area, int32_t rank, MemPool* pool, bool* ok = nullptr);
    // Points from..to of the source; to < from wraps through the closing point (from..last,
    // then 1..to). Point 0 of the copy gets PT_START. ok is false on a failed allocation or
    // indices outside the source.
    LC_Path(const LC_Path& src, int32_t from, int32_t to, bool* ok, MemPool* pool);
    // Whole copy with `extra` spare slots; arc data only when asked and the source has it
    // (otherwise the source's arc-join points are left out).
    LC_Path(const LC_Path& src, Arcs withArcs, bool* ok, MemPool* pool, int32_t extra);
    // Empty contour of the given capacity.
    LC_Path(Arcs arcs, bool* ok, int32_t capacity, MemPool* pool);
    virtual ~LC_Path();
    LC_Path(const LC_Path&) = delete;
    LC_Path& operator=(const LC_Path&) = delete;

    // --- points (model) ---
    // What addPoint does besides the rules it always keeps: with reduce, flat curves become
    // lines, unshapely curves are halved and middle points of axis-parallel runs merge; with
    // closeMerge a closing corner within 3 units merges into its predecessor. {} appends the
    // points as given.
    struct AddRules {
        bool reduce = false;
        bool closeMerge = false;
    };
    // Appends with the rules of a Bezier contour: kind fix-up, control-point snapping,
    // removal of vanished curves, and those asked for.
    bool addPoint(int32_t x, int32_t y, int kind, AddRules rules);
    // Appends with arc data and the merging rules of arc contours.
    bool appendArcPoint(int32_t x, int32_t y, int kind, int32_t xc, int32_t yc, int32_t r);
    virtual bool appendPoint(int32_t x, int32_t y, int kind);
    virtual bool insertPoint(int32_t index, int32_t x, int32_t y, int kind);
    virtual void removePoints(int32_t first, int32_t last);
    bool growCapacity(int32_t n);

    // --- bookkeeping ---
    virtual void computeEnclosing();
    virtual void computeArea();
    void computeRank();
    virtual bool createCutTable();
    virtual void deleteCutTable();
    bool createPointInfoList();
    virtual bool appendTo(PtrList& list);
    // Appends the points again under the curve rules (Bezier contours only; arc contours
    // keep their points).
    virtual void normalizePoints() {}
    // Drops what lies far beyond the box (Bezier contours only); true when anything changed.
    virtual bool reduceOutside(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax) {
        return false;
    }

    // --- queries ---
    virtual LC_Path* subPath(int32_t from, int32_t to, MemPool* pool);
    virtual void dump(FILE* file);
    virtual bool isBezierPath() const { return false; }
    virtual bool isArcPath() const { return true; }
    virtual int startKind() const { return PT_START; }
    virtual int cornerKind() const { return PT_CORNER; }
    virtual int markedKind() const { return PT_MARKED; }
    virtual int32_t next(int32_t i) const;
    virtual int32_t prev(int32_t i) const;
    virtual int32_t stepIndex(int32_t i, int direction) const;
    virtual int32_t countControlPoints() const { return 0; }
    // Inline: the trace's tidying and the nesting ask it for every appended point.
    bool isClosed() const {
        return _number > 2 && x[_number - 1] == x[0] && y[_number - 1] == y[0];
    }
    bool hasArcs() const { return xc != nullptr; }
    int kindAt(int32_t i) const {
        return typ ? int(typ[i]) : (i == 0 ? int(PT_START) : int(PT_CORNER));
    }

    // --- measures and queries ---
    virtual double length(int32_t from, int32_t to);
    double totalLength() { return length(0, _number - 1); }
    // 0 inside, 1 outside, 2 on the contour.
    virtual int locatePoint(int32_t px, int32_t py);
    virtual void pointBeside(int32_t index, int32_t* px, int32_t* py);
    virtual void tangentsAt(int32_t i, double px, double py, int which, double* d1x, double* d1y,
                            double* r1, double* d2x, double* d2y, double* r2);
    virtual double nearestSegment(double px, double py, int32_t* index);
    virtual bool isOnSegment(int32_t index, double px, double py, double tol);
    virtual void segmentBounds(int32_t index, double* xmin, double* ymin, double* xmax,
                               double* ymax);
    void segmentBoundsInt(int32_t index, int32_t* xmin, int32_t* ymin, int32_t* xmax,
                          int32_t* ymax) const;
    void curveSegmentBounds(int32_t index, int32_t* xmin, int32_t* ymin, int32_t* xmax,
                            int32_t* ymax) const;
    int32_t findSegmentNear(int32_t px, int32_t py) const;
    // One box per segment, taken from the pool, appended when it meets the clip box grown by 1.
    virtual bool collectSegmentBoxes(const GeoBox& clip, PtrList& list, MemPool* boxPool,
                                     int32_t margin);
    virtual int endNear(int32_t index, double px, double py, double tol) const;
    void arcCentreExact(int32_t index, double* cx, double* cy) const;
    virtual bool isPolygonal() const;
    // True when a segment is an arc of nonzero radius or a Bezier curve.
    bool hasCurvedSegments() const;
    virtual bool isFolded() const;
    virtual bool isNarrowerThan(double width);
    virtual bool isSmallerThan(double w, double h) const;
    bool isThinnerThan(double width);

    // Whether a neighbour test also looks across the closing point of the contour.
    enum class Closure : bool { Open, Closed };
    // Segment i ends where segment j starts or the other way round (segments of Bezier
    // contours span four points); when closed, also across the closing point.
    bool segmentsAdjacent(int32_t i, int32_t j, Closure closure) const;

    // --- comparison ---
    // Where the point-by-point match starts: at point 0 of both, or at any point of a closed
    // contour (the same contour started at another corner is equal).
    enum class StartPoint : bool { Fixed, Any };
    bool equalsWithin(const LC_Path& other, int32_t tol, StartPoint start) const;
    bool equalsReversedWithin(const LC_Path& other, int32_t tol, StartPoint start) const;
    bool isCongruentWith(LC_Path& other, double tol);
    // totalLength when the contours are equal, reversed or congruent within tol, else 0.
    virtual double sharedLength(LC_Path& other, int32_t tol, int unused);
    // What compareNesting asks of the contour that may lie inside, kept while one contour is
    // compared with many (its points beside the contour and where they lie against it).
    struct NestingProbe {
        bool besideKnown = false;
        int32_t p1x = 0, p1y = 0, p2x = 0, p2y = 0;
        int ownKnown = -1; // whether both points lie alike against their own contour
        bool middleKnown = false;
        int32_t qx = 0, qy = 0;
        int r1Own = 0;
    };
    // 0 other lies inside this contour, 1 it does not, 2 undecided. A probe holds what was
    // learnt of other before, for other alone.
    int compareNesting(LC_Path& other, NestingProbe* probe = nullptr);
    // Followed from the common point (x, y) both contours run together over their whole
    // length. A contour is walked forwards with next or backwards with prev.
    enum class WalkDirection : bool { Backward, Forward };
    virtual bool coincidesFrom(double px, double py, int32_t thisIndex, WalkDirection thisWalk,
                               LC_Path& other, int32_t otherIndex, WalkDirection otherWalk,
                               double tol);
    // Steps both contours while their directions and radii agree; the tangents where they
    // stop go to the outputs (six each, as tangentsAt gives them). True when a difference was
    // found, false when a contour ran out first.
    virtual bool tangentsMatch(double px, double py, int32_t thisIndex, WalkDirection thisWalk,
                               LC_Path& other, int32_t otherIndex, WalkDirection otherWalk,
                               double* thisTangents, double* otherTangents);
    // Follows both contours from a common point while they run together; outputs where they
    // part and the segments that start there. stop is set when the walk came round or ran out.
    // The walk on a contour ends after as many steps as it has points that are no control
    // points; a caller that follows many runs of the same contours passes those two counts
    // (this contour's, then the other's), which otherwise cost a pass over each contour.
    virtual void followSharedRun(double px, double py, int32_t thisIndex, WalkDirection thisWalk,
                                 LC_Path& other, int32_t otherIndex, WalkDirection otherWalk,
                                 double* outX, double* outY, int32_t* outThisIndex,
                                 int32_t* outOtherIndex, bool* stop, double tol,
                                 const int32_t* walkLimits = nullptr);

    // --- what the offset, stroke and trace operations are told, by name ---
    // The side of the direction of travel a stretch is offset to.
    using OffsetSide = ::OffsetSide;
    // Which way an offset moves a closed region: outward grows it (its holes shrink), inward
    // shrinks it.
    enum class OffsetDirection : bool { Inward, Outward };
    // An end of a partial stretch: mitred with the segment beyond the stretch, or square to
    // its own segment.
    enum class StretchEnd : bool { Square, Joined };
    // The two side flags of a stroke: both alike give the outline of a stroke, one alone the
    // offset to the side that the left flag gives, closed back along the contour.
    enum class LeftSide : bool { Off, On };
    enum class RightSide : bool { Off, On };
    // Whether a failed stroke may be tried again in other ways (corner loops cut, one side
    // stroked as both).
    enum class StrokeRetries : bool { Off, Allowed };
    // Whether result contours follow the cut table or the contour goes into the set whole.
    enum class CutTables : bool { Ignored, Followed };
    // Whether the walk leaves a point-info record at each cut point.
    enum class PointInfo : bool { Omitted, Recorded };
    // Whether open contours and walks that stay open go into the result.
    enum class OpenContours : bool { Dropped, Kept };
    // Whether the walk over the cut points keeps every point it meets (open results) or tidies
    // the closing of the contour it traces.
    enum class TracedPoints : bool { Tidied, Kept };
    // Which ends of an open contour are shortened.
    enum class StartTrim : bool { Off, On };
    enum class EndTrim : bool { Off, On };

    // --- crossing search (sweep over segment boxes; crossings go into the cut tables) ---
    // How far a crossing search goes: with findAll up to its limit, else to the first crossing
    // (whether there is one).
    struct CutSearch {
        bool findAll = false;
    };
    // Crossings of the contour with itself; ok false when memory or a record failed. The
    // count is of segment pairs that meet; the search stops past limit, or after the first
    // without findAll.
    virtual int32_t findSelfCuts(CutSearch search, bool* ok, int32_t limit);
    // Crossings between this contour and other, recorded when the ending segment's contour
    // has a cut table.
    virtual int32_t findCutsWith(CutSearch search, LC_Path& other, bool* ok, int32_t limit);
    // findCutsWith for another contour that is not equal, reversed or congruent within 10;
    // findSelfCuts for more than three points without one.
    int32_t findCuts(CutSearch search, bool* ok, LC_Path* other, int32_t limit);

    // --- result contours traced along classified cut points (memory from the set's pool) ---
    // Every result contour of this contour's cut table into the set, or the contour itself
    // when it has no cuts (closed, or open with keepOpen): 0 ok, 1 failure, 2 a walk found no
    // clean loop.
    virtual int collectCutContours(LC_PathSet& set, CutTables useCuts, PointInfo withPointInfo,
                                   OpenContours keepOpen);
    // One result contour from the cut point, walked from the given side; called on the
    // contour owning the table. 0, 1 or 2 as above; dropped contours (too small, open) give 0.
    virtual int extractCutContour(LC_CutPt* cut, int side, LC_PathSet& set, PointInfo pointInfo,
                                  OpenContours openContours);
    // The walk itself, on an empty working path: 0 closed contour traced, 1 a point did not
    // fit, 2 a cut point was met again or on a used side.
    virtual int traceCutContour(LC_CutPt* cut, int side, TracedPoints points);
    // Whether a cut point is one the walk passes on to the next contour, or the one it closes
    // the traced contour at (the contour's first point, no stretch after it).
    enum class AtCut : bool { WalkOn, CloseContour };
    // Appends the cut point (arriving on side) and the points that keep the stretches on
    // either side of it curved.
    virtual bool appendCutPoint(LC_CutPt* cut, int side, AtCut at, TracedPoints points);
    // The point a fraction f of the way from this path's last point to (tx, ty) along the
    // arcs of contour k around segment e; dist is the straight distance.
    void arcPointTowardsCut(double f, double tx, double ty, const LC_Path& k, int32_t e,
                            double dist, double* ox, double* oy) const;

    // --- corner loops of stroke outlines (the table holds the classified self-crossings) ---
    // Cuts off the small loops that close near marked corners; returns 0.
    int trimCornerLoops(int32_t from, int32_t to, double width);
    LC_CutPt* findCornerCut(int32_t e, int32_t k, int32_t from, int32_t to, int* side);

    // --- arcs fitted to runs of curve points, and caps ---
    // Replaces every run of curve points by biarcs (junction points of kind 16 with arc data).
    // False when the memory could not be had; the points then stay as they were.
    virtual bool fitArcs();
    // Junction points that fitting may add: one per segment touching a curve point.
    int32_t arcPointsNeeded() const;
    void toCurveRecords(CurveRecord* records) const;
    // Appends points first+1..last of the records, with biarc junctions where a span bends.
    bool buildBiarcs(const CurveRecord* records, int32_t first, int32_t last);
    // Appends a cap from A to B bulging away from direction d: style 0 round (arcs), 1 square,
    // any other butt.
    virtual bool addCap(double ax, double ay, double bx, double by, double dx, double dy,
                        int style);

    // --- spikes ---
    // Which cut-off pieces go to a collector: those of removed spikes, or (Bezier contours) also
    // those of spikes that stay, which then get only the strict removal test. Arc contours
    // collect what they remove either way.
    enum class CollectCuts : bool { WhenRemoved, Always };
    // Removes the spike at point i (a vertex where the contour runs out and back almost along
    // itself); the sliver goes to the collector when one is given.
    virtual bool simplifyAt(int32_t i, int32_t tol, LC_PathSet* collector, CollectCuts collect);
    // Removes spikes at the closing point of a closed contour.
    bool simplifyClosing(int32_t tol, LC_PathSet* collector, CollectCuts collect);
    // Rebuilds the contour without spikes; true when it changed.
    virtual bool simplify(int32_t tol, LC_PathSet* collector, CollectCuts collect);

    // --- offsetting of stretches (anisotropic distances distX across vertical, distY across
    // horizontal travel) ---
    // The raw parallel contour of vertices from..to, taken from the pool (see the source for
    // the memory layout). Null with ok set: the offset vanished; null with ok clear: failure.
    virtual LC_Path* offsetStretch(int32_t distX, int32_t distY, OffsetSide side, int join,
                                   double* limit, StretchEnd joinStart, StretchEnd joinEnd,
                                   int32_t from, int32_t to, bool* cleanClosed, bool* ok,
                                   MemPool* pool);
    // Dense enough (mean spacing at most (distX + distY)/20) to be offset point by point.
    virtual bool isDenseFor(int32_t distX, int32_t distY) const;
    bool offsetEndPoint(int32_t distX, int32_t distY, OffsetSide side, StretchEnd end,
                        int32_t index, int kind, bool closed, LC_Path* out);
    bool joinOuterCorner(double p1x, double p1y, double tx, double ty, double p2x, double p2y,
                         double ox, double oy, double vx, double vy, int32_t distX, int32_t distY,
                         double d1, double d2, bool prevIsCorner, bool nextIsCorner, bool side,
                         int join, double* limit, LC_Path* out);
    bool joinInnerCorner(double p1x, double p1y, double tx, double ty, double p2x, double p2y,
                         double ox, double oy, int32_t distX, int32_t distY, double d1, double d2,
                         bool side, bool partial, LC_Path* out);
    bool offsetArcJunction(int32_t prev, int32_t vertex, int32_t next, int32_t distX, int32_t distY,
                           bool side, LC_Path* out);

    // --- offsets and strokes into path sets (distances dx across vertical, dy across
    // horizontal travel; caps 0 round, 1 square, other butt, 2 also a joined end) ---
    // A closed contour moved outward or inward; the set comes from the pool and is written
    // only with code 0 (null when the offset vanished). 0 ok, 1 failure, 2 unresolved
    // crossings, 5 not closed. May simplify the contour; restores its rank and enclosing.
    virtual int offset(int32_t dx, int32_t dy, OffsetDirection direction, int join, double* limit,
                       LC_PathSet** set, MemPool* pool);
    // The outline of a stroke along from..to (left equal to right: each side at half the
    // distance), or the offset to one side closed back along the contour. 0 ok, 1 failure,
    // 2 unresolved, 3 empty where a result was expected.
    virtual int offsetOpen(int32_t dx, int32_t dy, LeftSide left, RightSide right, int join,
                           double* limit, int startCap, int endCap, int32_t from, int32_t to,
                           LC_PathSet** set, MemPool* pool, StrokeRetries allowRetry);
    // Where splitAtCorners cuts besides the turn-backs: at every vertex too, and at the x and y
    // extremes too; and whether a piece reaches one segment beyond its cut, so that the pieces
    // overlap (what an offset's joins need to keep the closing).
    enum class CutVertices : bool { Corners, All };
    enum class CutExtremes : bool { Skipped, Cut };
    enum class PieceEnd : bool { AtCut, OneSegmentOn };
    // Open pieces split at turn-backs (and as the choices above ask) into the set, from its
    // pool; the contour itself when nothing splits. False when an allocation failed.
    virtual bool splitAtCorners(LC_PathSet& set, CutVertices vertices, CutExtremes extremes,
                                PieceEnd end);

    // --- distances and marked corners ---
    // Which way a distance query walks the contour from its start vertex: with next or prev.
    enum class Heading : bool { Backward, Forward };
    // Smallest squared distance from (px, py) to this contour within the window of vertices
    // from `from` towards `to` that stay within radius2 of the start; 2e9 when nothing was
    // examined. nearest receives the segment's start vertex.
    virtual double distanceAlong(int32_t from, int32_t to, Heading walk, const double* radius2,
                                 int32_t px, int32_t py, int32_t* nearest);
    // Over this contour's points near point index of other, the smallest squared distance
    // that other reports for them (starting from tol squared, or 200 below 100).
    virtual double closestApproach(LC_Path& other, int32_t index, int32_t to, Heading walk,
                                   const double* radius2, const double* tol, int32_t* nearest,
                                   int32_t* px, int32_t* py);
    // Reworks the contour around its junction records (Bezier contours only; arc contours do
    // nothing and answer 0). 0 done, 1 the pool had no room.
    virtual int refineAtPointInfos(int mode, int32_t dx, int32_t dy, LC_PathSet* ownerA,
                                   LC_PathSet* setA, LC_PathSet* ownerB, LC_PathSet* setB,
                                   JunctionCallback callback, void* userData);
    // Drops marked corners and arc junctions and refits the arcs.
    bool dropMarkedCorners();
    // Cuts off the small loops at marked corners of an arc stroke outline; returns 0.
    int trimArcCornerLoops(int32_t from, int32_t to, double width);
    LC_CutPt* findArcCornerCut(int32_t e, int32_t k, int32_t from, int32_t to, int* side);

    // --- transforms ---
    void translate(int32_t dx, int32_t dy);
    virtual void reverse();
    // Scales about the origin, rounding half away from zero; below 0.75 the points are
    // appended again so that points falling together merge.
    virtual void scale(double factor);
    // Every side of the rectangle times the factor stays within +-100,000,000.
    virtual bool canScale(double factor) const;
    // Widens the contour about its rectangle by dw and dh (meant for contours without arcs).
    virtual void stretch(int32_t dw, int32_t dh);
    // Shifts isolated corners by +-amount in a cycling pattern to break degenerate contacts.
    virtual void perturb(int32_t amount);
    // Which border edges move: those along the bottom and top (in y), those along the left
    // and right (in x).
    enum class EdgesInY : bool { Kept, PushedOut };
    enum class EdgesInX : bool { Kept, PushedOut };
    // Moves straight edges lying on the rectangle's border 1 unit outside it.
    virtual void pushOutBorderEdges(EdgesInY inY, EdgesInX inX);
    // Replaces a closed contour of more than 5 points by its convex hull.
    virtual bool toConvexHull();
    // Shortens an open contour at its ends.
    virtual void trimEnds(double distance, StartTrim atStart, EndTrim atEnd);
    // Whether the piece cut off the start goes into the set (a dash) or is thrown away (a gap).
    enum class LeadingPiece : bool { Dropped, Kept };
    // Cuts a piece of the given length off the start; 0 ok, 1 failure.
    virtual int cutLeadingPiece(double length, LeadingPiece piece, LC_PathSet& set);
    // Cuts the contour into dashes (lengths below 10 are raised, the caller's array changes);
    // 0 ok, 1 failure. The contour is consumed down to its last point.
    virtual int dash(double phase, double* lengths, int32_t count, LC_PathSet& set);

    // --- what the graphic object model calls (table at the top of lc_path_set.h) ---
    // Bounds and area of a contour built point by point.
    void finish();
    // Drops a closing vertex that only lies on the straight line through its neighbours, then
    // recomputes the rectangle (Bezier contours; arc contours only recompute the rectangle).
    void dropClosingCorner();
    // Appends all points again with merging (normalizePoints) and recomputes the rectangle.
    void simplify();
    // Squared distance from the point to the outline; nearest receives the nearest vertex or
    // the start of the nearest segment (-1 for an empty contour, which answers 2147483647).
    double distanceTo(int32_t px, int32_t py, int32_t* nearest);
    // isThinnerThan with an integer width: almost no area for its length.
    bool isSliver(int32_t width) { return isThinnerThan(double(width)); }
    // Curves become their midpoints and the closed contour (more than 5 points) its hull, in its
    // orientation, with the rectangle recomputed; false when nothing was done.
    bool reduceCurves();
    // Pieces of k = (n + n/limit) / (n/limit + 1) points sharing their end points, never
    // cutting a curve, appended to the list (from its pool, or the heap when it has none).
    // False when a piece cannot be made or appended, or the contour has fewer than 2 points.
    bool splitInto(PtrList& list, int32_t limit);

    // Fields, in declared order; callers walk the arrays directly.
    int32_t _max = 0;
    int32_t _number = 0;
    int16_t* typ = nullptr;
    int32_t* x = nullptr;
    int32_t* y = nullptr;
    int32_t* xc = nullptr;
    int32_t* yc = nullptr;
    int32_t* r = nullptr;
    GeoBox _encl_area{1, 1, 0, 0};
    double _area = 0;
    int32_t _rank = 0;
    bool _own_mem = false;
    // x, y and the kinds share one heap block that starts at x (see allocArrays).
    bool _points_block = false;
    LC_CutTable* _table = nullptr;
    LC_Path* _enclosing = nullptr;
    MemPool* _mem = nullptr;
    LC_PathSet* _owner = nullptr;
    PtrList* _ptinfo = nullptr;

protected:
    // The end of a subPath: a contour made by poolOrHeapNew with its constructor's ok flag gets
    // its box and area; one that failed is discarded. Null then.
    static LC_Path* finishSubPath(LC_Path* made, bool ok, MemPool* pool);
    struct NoInit {};
    // Bare object for derived constructors that fill the fields themselves.
    explicit LC_Path(NoInit) {}
    // Whether a contour's arrays hold point kinds beside the coordinates.
    enum class PointKinds : bool { Without, With };
    bool allocArrays(int32_t capacity, PointKinds kinds, Arcs arcs);
    void copyPointInfos(const LC_Path& src);
    bool addPointAt(int32_t x, int32_t y, int kind, AddRules rules, int depth);
    // addPoint's common case: writes the point at the end as it stands when addPointAt would
    // do no more than that, else answers false and leaves the contour as it was. Inline, so
    // the trace's appends take it with their own constant rules.
    [[gnu::always_inline]] inline bool appendAsIs(int32_t px, int32_t py, int kind, AddRules rules);
    bool rectUnset() const {
        return _encl_area.xmax < _encl_area.xmin || _encl_area.ymax < _encl_area.ymin;
    }
    void freeArrays();
    // Takes arrays made for capacity points in the place of the old ones, which the caller
    // has freed.
    void adoptArrays(int16_t* kinds, int32_t* xs, int32_t* ys, int32_t* centresX,
                     int32_t* centresY, int32_t* radii, int32_t capacity);
    // Frees x, y and the kinds of an owned heap contour, whichever way they were made.
    void freePointArrays();
    // Tracing helpers: spikes at the end go unless keepPoints; a point-info record for the
    // point just appended.
    void tidyTail(bool keepPoints);
    bool appendTidy(int32_t px, int32_t py, int kind, bool keepPoints);
    // The walk of traceCutContour from cut point to cut point, back to start: -1 never, 0 a
    // clean loop, 1 a point did not fit, 2 a cut point met again; lastSide is the side of the
    // cut point last reached.
    int walkCutPoints(LC_CutPt* start, int side, TracedPoints points, int* lastSide);
    // Appends contour k's points after segment *seg (p's leaving segment) up to the first that
    // heads a cut list: 0 found (*seg and *next set), 1 a point did not fit, 2 none in a round.
    virtual int followToNextCut(const LC_CutPt& p, LC_Path& k, int32_t* seg, LC_CutPt** next,
                                bool keepPoints);
    // Every result contour that starts at a side of a cut point of the table not walked yet.
    int extractAllCutContours(LC_PathSet& set, PointInfo pointInfo, OpenContours openContours);
    bool addPointInfo(int32_t px, int32_t py, LC_Path* arriving, LC_Path* leaving,
                      int32_t arrivingSeg, int32_t leavingSeg, int32_t index);
    void dropArcs();
    // Walks of two contours check the curve behind a vertex they reach: its midpoint must lie
    // on the other contour's segment just walked. Arc contours have no such curves.
    virtual bool probeBehind(int32_t vertex, bool forward, double px, double py, LC_Path& other,
                             int32_t otherSegment, double tol) {
        return true;
    }
    // An empty contour of the same class for pieces cut from this one.
    virtual LC_Path* newPiece(int32_t capacity, MemPool* pool) const;
    // One offset of a closed contour without the retries of offset.
    int offsetAttempt(int32_t dx, int32_t dy, OffsetDirection direction, int join, double* limit,
                      LC_PathSet** set, MemPool* pool);
};

// Segment of a contour named by its start index, with its integer box and, for an arc, the
// exact centre (0 until first needed).
class LC_Segment {
public:
    LC_Segment(LC_Path* path, int32_t index);
    virtual ~LC_Segment() = default;

    // The point lies on the segment within tol (straight or arc segment of an arc contour).
    bool containsPoint(double px, double py, double tol) const;
    // Up to two meeting points with another straight or arc segment (tolerance 0.01); the
    // shared vertex of neighbouring segments is no meeting.
    void intersect(LC_Segment& other, double* x1, double* y1, int* k1, double* x2, double* y2,
                   int* k2);
    bool isArc() const { return path->xc && path->r[index + 1] != 0; }
    void ensureCentre();
    // Up to two meeting points with another segment when either may be a cubic Bezier
    // (tolerance 0.0001); the shared vertex of neighbouring segments is no meeting. `more`,
    // when given, tells that the two met more often than the two points say.
    void intersectBezier(const LC_Segment& other, double* x1, double* y1, int* k1, double* x2,
                         double* y2, int* k2, bool* more = nullptr) const;
    // Length along which the two segments coincide within tol (truncated to an integer).
    double overlapLength(const LC_Segment& other, double tol) const;
    // In arc contours kind 14 marks smooth points, not control points. Inline: the crossing
    // search asks it of every segment pair it measures.
    bool isCurve() const {
        return path->isBezierPath() && index + 3 < path->_number &&
               path->kindAt(index + 1) == PT_CURVE;
    }

    LC_Path* path;
    int32_t index;
    int32_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    double cx = 0, cy = 0;
};

// Distance across the unit direction (ux, uy) of an anisotropic offset: distX where the travel is
// vertical, distY where it is horizontal.
double offsetDistanceFor(int32_t distX, int32_t distY, double ux, double uy);

// Integer box of the arc from (x1, y1) to (x2, y2) about (xc, yc) with signed radius r.
void arcBounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xc, int32_t yc, int32_t r,
               int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax);
bool insideCircle(double xc, double yc, double r, double px, double py, double tol);
bool onCircle(double xc, double yc, double r, double px, double py, double tol);
bool outsideCircle(double xc, double yc, double r, double px, double py, double tol);
void arcTangent(double xc, double yc, double r, double px, double py, double* tx, double* ty);
double arcSweep(double ux, double uy, double vx, double vy, SweepSense sense);
bool boxContains(const GeoBox& outer, const GeoBox& inner, int32_t slack);
// Exactly 5 points, the fifth equal to the first, tracing an axis-parallel rectangle.
bool isAxisRectangle(const LC_Path& path);
// Order of the events of a crossing search (CutEvent): by coordinate, starts before ends.
int compareSweepEvents(const void* a, const void* b, void* context);

// Whether addPointAt would do no more than write the point at the end as it stands: no kind
// fix-up, no snap, no repeat left uncounted, no merge and no curve rule (a curve's end always
// goes the full way). Most points a trace or a copy appends are such; it answers false
// whenever addPointAt would do anything else, so the two keep the same contours.
inline bool LC_Path::appendAsIs(int32_t px, int32_t py, int kind, AddRules rules) {
    using lc_path_detail::kControlLimit;
    using lc_path_detail::near3;
    const int32_t n = _number;
    if (n >= _max || !typ || xc)
        return false;
    if (n > 0) {
        const int32_t lx = x[n - 1], ly = y[n - 1];
        if (kind == PT_CURVE) {
            const bool beyond = px < -kControlLimit || px > kControlLimit || py < -kControlLimit ||
                                py > kControlLimit;
            if ((rules.reduce && beyond) || near3(px, py, lx, ly))
                return false;
        } else if (kind == PT_CURVE_END) {
            return false;
        } else if (isCornerKind(kind)) {
            const int pk = typ[n - 1];
            if (pk == PT_CURVE || (px == lx && py == ly) ||
                (rules.closeMerge && near3(px, py, lx, ly)))
                return false;
            if (rules.reduce && n >= 2 && isCornerKind(pk) && typ[n - 2] != PT_CURVE) {
                const int32_t rx = x[n - 2], ry = y[n - 2];
                const bool vertical =
                    rx == lx && lx == px && ((ry < ly && ly < py) || (ry > ly && ly > py));
                const bool horizontal =
                    ry == ly && ly == py && ((rx < lx && lx < px) || (rx > lx && lx > px));
                if (vertical || horizontal)
                    return false;
            }
        }
    }
    x[n] = px;
    y[n] = py;
    typ[n] = static_cast<int16_t>(kind);
    _number = n + 1;
    return true;
}
