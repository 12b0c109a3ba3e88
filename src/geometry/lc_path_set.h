// A set of contours describing one filled region by nesting (odd ranks outline, even ranks
// holes). The set is a PtrList of contour pointers whose node pool is the set's pool: every
// node, temporary array and contour an operation makes for the set comes from it. A set never
// owns its contours, except that clear(true) destroys them.
//
// What the graphic object model calls, by the name it uses, and the kernel member that serves
// it. "same" means name, arguments and behaviour agree; "rename" means the kernel name is the
// one to call, with the same arguments; "added" means a member of that name exists for it
// (declared in the blocks marked "what the graphic object model calls").
//
// Contours (LC_Path / LC_BPath; the model always makes LC_BPath):
//   fields: count, capacity, x, y, kind, box, area, rank, owns, pool
//        -> _number, _max, x, y, typ, _encl_area, _area, _rank, _own_mem, _mem        rename
//   LC_BPath(ok, capacity, pool)             -> LC_BPath(ok, capacity, pool)          same
//   LC_BPath(other, ok, pool)                -> LC_BPath(other, ok, pool)             same
//   LC_BPath(kinds, x, y, n, cap, owns, box, area, pool)
//                                            -> the array constructor, rank 0 before pool
//   LC_BPath in place at a pool's start      -> newPoolBPath(pool, capacity, ok)      added
//   addPoint(x, y, kind, merge, closeMerge)  -> addPoint (switches as AddRules)       same
//   finish                                   -> finish (rectangle and area)           added
//   dropClosingCorner                        -> dropClosingCorner (computeEnclosing)  added
//   computeArea                              -> computeArea                           same
//   copyRange(first, last, pool)             -> subPath(first, last, pool)            rename
//   removeRange(first, last)                 -> removePoints(first, last)             rename
//   translate(dx, dy)                        -> translate                             same
//   nudgeBorderEdges(horizontal, vertical)   -> pushOutBorderEdges(inY, inX)          rename
//   locatePoint(x, y)                        -> locatePoint                           same
//   distanceTo(x, y, nearest)                -> distanceTo (nearestSegment; a single
//                                               point measures to itself)              added
//   isPolygon                                -> isPolygonal                           rename
//   isRetraced                               -> isFolded                              rename
//   isThinnerThan(width)  (bounds, retraced, strip through the longest edge)
//                                            -> isNarrowerThan(width)                 rename;
//      the kernel's own isThinnerThan is the sliver test below: never call it for this one
//   isSliver(width)                          -> isSliver (isThinnerThan)              added
//   reduceCurves                             -> reduceCurves (toConvexHull: curves to their
//                                               midpoints, then the hull, orientation kept,
//                                               rectangle recomputed)                  added
//   simplifyOutside(x0, y0, x1, y1)          -> reduceOutside                         rename
//   splitInto(list, limit)                   -> splitInto (appendTo's pieces; also one
//                                               piece when the contour is short)       added
//   simplify()  (merge all points again)     -> simplify() (normalizePoints)          added;
//      simplify(tol, collector, flag) stays the spike removal
//   isSameOutline(other, tol, cyclic)        -> equalsWithin                          rename
//   isSameOutlineReversed(other, tol, cyclic)-> equalsReversedWithin                  rename
//   coincides(other, tol)                    -> isCongruentWith                       rename
//   collectSegmentBoxes(window, list, pool, margin)
//                                            -> collectSegmentBoxes (boxes meeting the
//                                               window grown by 1)                     same
//   dump(stream)                             -> dump(FILE*)                           same
//
// Sets (LC_PathSet):
//   bounds, pointCount, canScale, scale, area(subtract holes), combine, cleanUp, dash
//                                            -> same names; cleanUp's first switch is the
//                                               spike tolerance (pass 0), its last the
//                                               collect flag                          same
//   hasRanks                                 -> isNested                              rename
//   computeNesting()                         -> computeNesting() (clusters allowed)   same
//   resolve(out, pool, self, pairs, contact, shifted, keepDegenerate)
//                                            -> normalize (same arguments)            rename
//   isSliver(size)                           -> isSliver (hasThinContour: true when any
//                                               contour is a sliver)                   added
//   offsetPaths(dx, dy, left, right, join, angle, startCap, endCap, out, pool)
//                                            -> offsetPaths (stroke, angle by value)  added
//   offsetClosed(dx, dy, outward, join, angle, out, pool)
//                                            -> offsetClosed (offset, angle by value) added
//   offsetAndClip(clip, second, dx, dy, side, side, join, angle, options, callback, data,
//                 out, pool)                 -> offsetAndClip (borderZone)            added
//   splitPaths(second, all points, extremes) -> splitAtCorners                        rename
//   coincidentLength(other, tol, ok)         -> coincidentLength (sharedLength)       added
//   countSelfCrossings(limit, ok), countCrossings(limit, ok)
//                                            -> same names (crossing searches that
//                                               record nothing)                        added
//   jitter(step)                             -> perturb(step)                         rename
//   filterByRank(removed, maxRank, nonzero)  -> filterByRank (removeRedundant, then
//                                               ranks and links cleared)               added
//   boxListsNear(a, b, distance)             -> boxListsOverlap(a, b, margin)         rename
//
// Masks (LC_Bitmap, lc_bitmap.h):
//   LC_Bitmap(pool, w, h, inverted, reader, data)       -> same                       same
//   spread(d, option, writer, data, outW, outH, outInv) -> dilate(radius, bandOnly, ...) rename
//   bufferSize(w, h)                                    -> workMemoryNeeded(w, h)      rename
//
// Numeric helpers:
//   mergeSort(records, n, size, compare)     -> mergeSort (kernel_helpers.h)          same
//   quadToCubic(p0, c, p2)                   -> cubicFromQuadratic                    rename
//   splineTangentSolve(points, first, last, a, b)
//                                            -> splineTangentSolve over CurveRecord
//                                               (tangent_spline.h; same field order as the
//                                               tracer's points)                      added
//   turnTest(d, u, v, four outputs)          -> biarcTest                             rename
//   offset fits of curves and round joins    -> offsetBezierSegment*, offsetBezierControls
//                                               (geometry_helpers.h)                  rename
#pragma once

#include <cstdint>
#include <new>

#include "base/ptr_list.h"
#include "geometry/geo_pool.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_path.h"

class LC_Path;

// Event of the nesting sweep: a contour's rectangle minimum (start) or maximum (end) along the
// sweep axis.
struct NestEvent {
    int32_t coord;
    int32_t isStart;
    LC_Path* contour;
};

// Sort order of the nesting sweep (-1 first before second, +1 after). Outer contours start
// first and end last; the comparison records the enclosures it learns on the way.
int compareSweepEventsX(const void* a, const void* b, void* context = nullptr);
int compareSweepEventsY(const void* a, const void* b, void* context = nullptr);

// Counts of the recovery steps that the set operations took, for diagnosis: installed by a
// caller that wants to know (null by default, then nothing is counted).
enum SetOpStep : int32_t {
    STEP_CUT_NUDGE = 0,          // contours touching the other operand moved before a second search
    STEP_AREA_SIGN = 1,          // combination repeated after operand areas changed sign
    STEP_RESULT_NORMALIZE = 2,   // troubled result normalised
    STEP_OPERAND_CLEAN = 3,      // operands cleaned and normalised, then combined again
    STEP_NO_CONTACTS = 4,        // combination repeated without contact resolution
    STEP_SHIFTED = 5,            // combination repeated with the operands moved apart
    STEP_NORM_COINCIDENCE = 6,   // normalisation moved coincident contours apart
    STEP_NORM_SCALE = 7,         // single contour normalised at 20 times the scale
    STEP_NORM_SHIFTED = 8,       // normalisation repeated with contours moved apart in pairs
    STEP_NORM_NO_CONTACTS = 9,   // normalisation repeated without contact resolution
    STEP_OFFSET_REDONE = 10,     // contour offset repeated on its simplified, normalised form
    STEP_OFFSET_HALVED = 11,     // contour offset made in two smaller steps
    STEP_SET_OFFSET_REDONE = 12, // set offset repeated after clean-up and normalisation
    STEP_SET_OFFSET_CLAMPED = 13, // implausible set offset clamped against the operand
    STEP_STROKE_TWO_SIDED = 14,   // one-sided stroke repeated as a band
    STEP_STROKE_NO_TRIM = 15,     // stroke repeated without cutting corner loops first
    STEP_FINER_GRID = 16,         // combination repeated on a finer grid to keep thin slivers
    STEP_COUNT = 17,
};
struct SetOpTrace {
    int32_t steps[STEP_COUNT];
    // For tests of the ladders: the next failCount first attempts that lead to the rung
    // failRung (a contour offset: STEP_OFFSET_REDONE; a set offset: STEP_SET_OFFSET_REDONE,
    // whose code 3 goes on to the clamp; a one- or two-sided stroke: STEP_STROKE_TWO_SIDED or
    // STEP_STROKE_NO_TRIM; a combination's attempts with contact resolution: STEP_NO_CONTACTS,
    // its unshifted ones: STEP_SHIFTED; a single contour's normalisation: STEP_NORM_SCALE)
    // answer failCode instead of their own code.
    SetOpStep failRung = STEP_COUNT;
    int32_t failCode = 0;
    int32_t failCount = 0;
};
// Installs the counter block (or null); returns the previous one.
SetOpTrace* setSetOpTrace(SetOpTrace* trace);
void countSetOpStep(SetOpStep step);
// The code of a first attempt before the rung: the installed block's failCode while it has
// failures left for that rung, else the attempt's own.
int attemptCode(SetOpStep rung, int code);

// The area (in the unit of `_area`) that the clean-up of a combination's results takes away,
// less what it adds (thin contours dropped and spikes trimmed, outlines and holes alike). The
// outermost combination installs its own sum (or null when none is to be kept) in the calling
// thread's slot, asked once per combination (each access to thread storage is a call into the
// loader); the clean-up adds to whatever is installed.
double** cleanedAreaSumSlot();
void noteCleanedArea(double area);

// Collects the area of loops that contact resolution cuts off: starts empty (min above max).
struct LoopBox {
    GeoBox box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
};

// matchIdentical: contours the operands share are taken aside before the crossings are
// searched; allowRetry: the retry ladder may clean and normalise the operands;
// resolveContacts: touching contours are resolved first; shifted: the operands are already the
// ladder's shifted attempt; markOwners: see LC_PathSet::combine.
struct LC_CombineOptions {
    bool matchIdentical = true;
    bool allowRetry = true;
    bool resolveContacts = true;
    bool shifted = false;
    bool markOwners = false;
};

// selfCuts, mutualCuts: the crossings of each contour with itself and between contours are
// searched; contactMode: touching contours are resolved; shifted: the set is already the
// shifted retry; keepDegenerate: spikes and contours thinner than 10 units stay, and open
// pieces are traced too.
struct LC_NormalizeOptions {
    bool selfCuts = true;
    bool mutualCuts = true;
    bool contactMode = true;
    bool shifted = false;
    bool keepDegenerate = false;
};

// all: every crossing up to the limit (else the search ends at the first); record: each
// contour gets a cut table first and the crossings are recorded and classified; contactMode:
// the classification resolves touching contours.
struct LC_CutOptions {
    bool all = false;
    bool record = false;
    bool contactMode = false;
};

class LC_PathSet;

// Operands of borderZone: A and B (the zone runs along the part of A that B leaves
// uncovered), the distances, the mode (modeNotOne clear: 1, D within T grown; both set: 2, D
// grown within T grown; modeNotOne alone: 0, T within D grown, or the band inside T along a
// narrow contact), the join and step angle of the offsets, and the junction refinement
// (callback null: none).
struct BorderZoneParams {
    LC_PathSet* a = nullptr;
    LC_PathSet* b = nullptr;
    int32_t dx = 0, dy = 0;
    bool modeNonZero = false, modeNotOne = false;
    int join = 0;
    double limit = 0;
    bool narrowCheck = false;
    JunctionCallback callback = nullptr;
    void* userData = nullptr;
};

// The zone along the border of A and B for the graphic whose region is T. 0 with the zone (or
// none when there is nothing to trap), codes of the set operations otherwise, 3 when the zone
// came out larger than five times the uncovered part of A (D) and, when it was cut from D
// grown, also larger than five times D with a band of the offset's width along D's outline,
// or, when it was cut from the band inside T's outline (a narrow contact), larger than five
// times D with a band of the offset's width along T's outline (dropped).
int borderZone(LC_PathSet& T, const BorderZoneParams& params, LC_PathSet** out, MemPool* pool);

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

    // --- simple walks ---
    // Unsigned: sum of |area|. Signed: outlines (odd ranks) minus holes, computing the nesting
    // first when unknown (0 when that fails). In the area unit (1,000,000 square units).
    enum class AreaForm { Unsigned, Signed };
    double area(AreaForm form);
    // Scales every contour; below 0.75 closed contours that no longer close are removed.
    void scale(double factor);
    bool canScale(double factor) const;
    void translate(int32_t dx, int32_t dy);
    void perturb(int32_t amount);
    void stretch(int32_t dw, int32_t dh);
    // Fits arcs to the arc contours without arc data; false at the first failure.
    bool fitArcs();
    // The wanted orientation of the contours of odd rank (outlines) and of even rank (holes):
    // positive area, else negative.
    struct Orientation {
        bool outlinePositive = false;
        bool holePositive = false;
    };
    // Reverses contours whose orientation is not the wanted one for their rank (rank 0 counts
    // as even).
    void orient(Orientation wanted);
    // Contours whose rectangle meets the box grown by 1 go to near, the others to far.
    bool partitionByBox(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, PtrList& nearList,
                        PtrList& farList);
    // Moves pairs of equal contours (within 10, same or reverse order, or congruent) out of
    // both sets into sameList or oppositeList (either may be null). False when an append
    // failed.
    bool takeIdentical(LC_PathSet& other, PtrList* sameList, PtrList* oppositeList);
    bool allRectangles(bool onlySingle) const;
    bool hasThinContour(int32_t width);
    // Recomputes every area; true when some area changed sign.
    bool recomputeAreas();
    // Nests a result and keeps the contours whose orientation agrees with their rank;
    // cancelling outline-hole pairs go. 0, or 1 when the nesting cannot be computed. With
    // kept, the bounds of the kept contours as they were traced, before their clean-up trims
    // spikes too thin to keep (empty when none is kept).
    int settleNesting(GeoBox* kept = nullptr);

    // --- boolean combination ---
    // kind 0 union, 1 intersection, 2 this minus other. The result set and everything it
    // holds come from the pool. Codes: 0 success (result null when empty), 1 memory or
    // nesting failure, or operands that hold both arc and Bezier contours where some contour
    // has arcs or curves (no crossing search and tracing reads both), 2 unresolved crossings,
    // 3 implausible result. The result's outlines run counter-clockwise and its holes
    // clockwise, except with markOwners, where the traced direction that the junction records
    // follow is kept. Without markOwners, a result whose clean-up took away more than 5e-4 of
    // its area, and which lacks more than 5e-4 of the operands' combination as measured along
    // lines across them (straight contours; curved ones are not measured), is made again on a
    // grid up to 64 times finer (STEP_FINER_GRID) and brought back.
    enum CombineKind : int { kUnion = 0, kIntersect = 1, kSubtract = 2 };
    using CombineOptions = LC_CombineOptions;
    int combine(LC_PathSet& other, int kind, LC_PathSet** result, MemPool* pool,
                CombineOptions options = {});
    // 0 plausible, 1 zero area without nesting, 3 implausible. With traced, the result's
    // extent is judged by these bounds instead of its contours' own.
    int checkCombination(double areaA, double areaB, LC_PathSet& other, int kind,
                         LC_PathSet* result, const GeoBox* traced = nullptr);
    void retryShift(LC_PathSet& other, int kind, int32_t amount, int32_t* dx, int32_t* dy);

    // --- crossings and normalisation ---
    using CutOptions = LC_CutOptions;
    int32_t findSelfCuts(CutOptions options, bool* ok, int32_t limit);
    // Crossings between this set's contours and other's (or, with null, among this set's).
    int32_t findCuts(LC_PathSet* other, CutOptions options, bool* ok, int32_t limit);
    void classifyCuts(bool contactMode);
    bool hasForeignCuts() const;
    bool hasSelfCuts() const;
    bool cutTablesEmpty() const;
    void deleteCutTables();
    // The flags of the cut tables that hasCutFlags asks about.
    struct CutFlags {
        bool nearFlag = false;
        bool coincident = false;
        bool contact = false;
    };
    // Some contour's cut table has one of the asked flags set.
    bool hasCutFlags(CutFlags asked) const;
    // Result contours along the cut points into result; resolve in: resolve contacts first,
    // out: whether that changed anything.
    int collectCutContours(LC_PathSet& result, bool* resolve, LC_Path::CutTables useCuts,
                           LC_Path::PointInfo withPointInfo, LC_Path::OpenContours keepOpen,
                           LoopBox* loops);
    // Resolves the crossings of the set into clean nested contours (result in the pool, or
    // the set itself when nothing crosses). Codes as combine, 6 too many crossings.
    using NormalizeOptions = LC_NormalizeOptions;
    int normalize(LC_PathSet** result, MemPool* pool, NormalizeOptions options = {});
    // Replaces every closed contour that draws a straight edge twice in opposite directions
    // (a hole joined to its outline by a bridge) by the loops on either side of it, new
    // contours in the pool; the region stays the same. false when the pool runs out.
    bool dropRetracedEdges(MemPool* pool, bool* changed);
    // Simplifies closed contours before retries; drops contours left with 3 points or fewer.
    // collect is handed to each contour's simplify.
    bool cleanUp(int32_t tolerance, LC_PathSet* collector, LC_Path::CollectCuts collect);

    // --- nesting ---
    // Finds each contour's directly enclosing contour and its rank (1 outermost). Keeps old
    // links between the set's contours; links to contours no longer in the set are dropped.
    // False when scratch memory or a list node cannot be had.
    // Whether a large set (over 99 contours) may be nested cluster by cluster, or as a whole.
    enum class Clusters { Whole, Allowed };
    bool computeNesting(Clusters clusters = Clusters::Allowed);
    // The sweep axis with fewer rectangle edges crowded within 10 units; true for x.
    bool sweepAlongX();
    // Groups of contours whose extents along the axis do not overlap, as a list of sets on the
    // pool; null for a single group, without a pool or when the pool is exhausted.
    PtrList* splitIntoClusters(bool alongX);
    // Whether the nesting cleaning also takes out contours inside filled area under the nonzero
    // rule (winding cleaning).
    enum class WindingCleaning : bool { Off, Nonzero };
    // Removes contours made redundant by the nesting: above depthLimit (0 none), small narrow
    // holes and islands, islands cancelling their hole, and as asked the contours that winding
    // cleaning takes. 0, or 1 on an allocation or nesting failure.
    int removeRedundant(int32_t* removed, int32_t depthLimit, WindingCleaning cleaning);
    // Unlinks the contours `listed` names (each listing the first node of its contour not yet
    // unlinked), in one walk; the cursor goes to the sentinel when any went.
    void dropListed(PtrList& listed);

    // --- offsets and strokes (distances dx across vertical, dy across horizontal travel; the
    // step angle is clamped to the join kind's range first) ---
    // Every contour of the nested set offset, holes the other way, pieces of one rank united
    // where they can overlap and holes subtracted. Codes as combine; 4 a contour without rank.
    // The result has its nesting reset; null when empty or on failure.
    int offset(int32_t dx, int32_t dy, LC_Path::OffsetDirection direction, int join, double* limit,
               LC_PathSet** result, MemPool* pool);
    // The result's bounds are plausible for an offset of this set by (dx, dy).
    bool checkOffset(int32_t dx, int32_t dy, LC_Path::OffsetDirection direction, int join,
                     double limit, LC_PathSet* result);
    // Every contour outlined as a band (both sides) or offset to one side, the pieces united.
    // A failed piece ends the stroke with its code and no result; 3 when a two-sided stroke
    // yields nothing.
    int stroke(int32_t dx, int32_t dy, LC_Path::LeftSide leftSide, LC_Path::RightSide rightSide,
               int join, double* limit, int32_t startCap, int32_t endCap, LC_PathSet** result,
               MemPool* pool);
    // The dashes of every contour into a new set (the pool's, or the heap's without a pool,
    // then owned by the caller with its contours); 1 when the set cannot be made.
    int dash(double phase, double* lengths, int32_t count, LC_PathSet** result);
    // splitAtCorners of every contour (not keeping the closing point) until one fails.
    bool splitAtCorners(LC_PathSet& pieces, LC_Path::CutVertices vertices,
                        LC_Path::CutExtremes extremes);
    // Total length along which contours of the two sets run within tol of each other; ok is
    // cleared when scratch memory could not be had.
    double sharedLength(LC_PathSet& other, int32_t* tol, bool* ok);
    // refineAtPointInfos of every contour while the code is 0; each contour's junction records
    // are dropped afterwards and contours left with 3 points or fewer leave the set.
    int refineAtPointInfos(int mode, int32_t dx, int32_t dy, LC_PathSet* ownerA, LC_PathSet* setA,
                           LC_PathSet* ownerB, LC_PathSet* setB, JunctionCallback callback,
                           void* userData);

    // --- distances to the set ---
    // Smallest squared distance from the point to the contours, with the contour and segment
    // that give it; 2e9 and no contour for an empty set.
    double nearestContour(double px, double py, LC_Path** contour, int32_t* segment);
    // The smallest closestApproach of the set's contours to point index of other (starting
    // from tol squared); the outputs come from the contour that gave it.
    double closestApproach(LC_Path& other, int32_t index, int32_t to, LC_Path::Heading walk,
                           const double* radius2, const double* tol, int32_t* segment, int32_t* px,
                           int32_t* py);

    // --- what the graphic object model calls (table at the top of this file) ---
    // hasThinContour with an integer size: some contour is a sliver.
    bool isSliver(int32_t size) { return hasThinContour(size); }
    // stroke and offset with the step angle by value (it is clamped on a copy).
    int offsetPaths(int32_t dx, int32_t dy, LC_Path::LeftSide left, LC_Path::RightSide right,
                    int join, double angle, int32_t startCap, int32_t endCap, LC_PathSet** result,
                    MemPool* pool);
    int offsetClosed(int32_t dx, int32_t dy, LC_Path::OffsetDirection direction, int join,
                     double angle, LC_PathSet** result, MemPool* pool);
    // borderZone for this set as T, clip as A and second as B; bit 0 of options asks for the
    // narrow-contact check. The two side switches say which sides are grown: the receiver T
    // (modeNonZero) and the part D of A that B leaves uncovered (modeNotOne); while D is kept, T
    // is grown whatever its switch says.
    enum class ReceiverSide : bool { Kept, Grown };
    enum class UncoveredSide : bool { Kept, Grown };
    int offsetAndClip(LC_PathSet& clip, LC_PathSet& second, int32_t dx, int32_t dy,
                      ReceiverSide receiver, UncoveredSide uncovered, int join, double angle,
                      int options, JunctionCallback callback, void* userData, LC_PathSet** result,
                      MemPool* pool);
    // sharedLength with the tolerance by value.
    double coincidentLength(LC_PathSet& other, int32_t tol, bool* ok);
    // Crossings of contours with themselves, or between contours (equal, reversed or congruent
    // pairs count none), up to limit; nothing is recorded and no contour changes.
    int32_t countSelfCrossings(int32_t limit, bool* ok);
    int32_t countCrossings(int32_t limit, bool* ok);
    // removeRedundant, then every contour's rank and enclosing link cleared. 0, or 1.
    int filterByRank(int32_t* removed, int32_t maxRank, WindingCleaning cleaning);

    // Walks the contours in order.
    template <typename F>
    void forEach(F f) const {
        for (PtrNode* n = first; n->item; n = n->next)
            f(static_cast<LC_Path*>(n->item));
    }

private:
    // The attempt and the recovery steps of combine, without the final orientation.
    // nestedAsIs: the result's ranks and links are those its nesting gives now.
    int combineSteps(LC_PathSet& other, int kind, LC_PathSet** result, MemPool* pool,
                     CombineOptions options, bool* nestedAsIs);
};

inline bool isEmptySet(const LC_PathSet* s) {
    return !s || s->count == 0;
}

// An empty set placed in the pool; null without a pool or when it is full.
inline LC_PathSet* newPoolSet(MemPool* pool) {
    return poolNew<LC_PathSet>(pool, pool);
}

// The outermost contour enclosing s (s itself when nothing encloses it); bounded against a
// damaged enclosing chain.
inline LC_Path* outermostEnclosing(LC_Path* s) {
    LC_Path* v = s;
    for (int32_t guard = 0; v->_enclosing && guard < 100000; ++guard)
        v = v->_enclosing;
    return v;
}
