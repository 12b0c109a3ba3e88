// Crossings of contours: a cut point per place where a segment of one contour meets a segment
// of another contour (or of the same one), listed in the cut table of each of its two
// contours under the segment it lies on, ordered along the segment.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/mem_pool.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_path.h"

class LC_CutPt;

// Cut point kinds.
enum : int32_t {
    CUT_CROSSING = 1,
    CUT_TOUCH = 2,
    CUT_OVERLAP_OPPOSITE = 3,
    CUT_OVERLAP_SAME = 4,
    CUT_OVERLAP_END = 5,
};

class LC_CutPt {
public:
    LC_CutPt(LC_Path* a, int32_t segA, LC_Path* b, int32_t segB, double x, double y, int32_t kind)
        : x(x), y(y), kind(kind), path{a, b}, seg{segA, segB} {}
    virtual ~LC_CutPt() = default;

    // 0 or 1 for the side whose contour and segment match, -1 when neither does. Inline: the
    // list walks ask it at every step.
    int sideOf(const LC_Path* contour, int32_t segment) const {
        if (path[0] == contour && seg[0] == segment)
            return 0;
        if (path[1] == contour && seg[1] == segment)
            return 1;
        return -1;
    }
    // Folds a further report of the same crossing into this one.
    void merge(int32_t reportedKind, double rx, double ry, double tol);
    // Final kind of this cut point and of the rest of its list on (contour, segment); touches
    // and same-direction overlaps are unlinked. Iterative: lists of any length.
    void classify(int mode, LC_Path* contour, int32_t segment);
    // Whether tangents within 3 degrees of each other count as straight back or straight on
    // (strict) or only the turn of the two tangents is asked (loose).
    enum class CrossTest : bool { Strict, Loose };
    // -1 left, 1 right (y up), -2 straight back, 2 straight on for a walker arriving on side
    // `side` and switching to the other contour.
    int crossDirection(int side, CrossTest test) const;
    // crossDirection for side 0 into directions[0] when want[0], and for side 1 into
    // directions[1] when want[1], each contour's tangents taken once for both.
    void crossDirections(CrossTest test, const bool want[2], int directions[2]) const;
    bool sameCrossing(const LC_CutPt& q, const LC_Path* contour, int32_t segment) const;
    bool orderCoincident(const LC_CutPt& q, const LC_Path* contour, int32_t segment) const;
    int leavesApart() const;
    bool leavesAcross() const;
    // Both segments lie in [from, to) (cyclically outside [to, from) when to <= from).
    bool inSegmentRange(int32_t from, int32_t to) const;
    // Distance along contour path[side] from this cut point to the vertex, walking forwards
    // or backwards from its segment.
    double distanceTo(int side, int32_t vertex, LC_Path::Heading walk) const;
    bool usedOn(int side) const { return before[side] == this; }
    void markUsed(int side) { before[side] = this; }

    double x, y;
    int32_t kind;
    LC_Path* path[2];
    int32_t seg[2];
    LC_CutPt* before[2] = {nullptr, nullptr}; // predecessor per side; itself marks a used side
    LC_CutPt* after[2] = {nullptr, nullptr};
    int32_t hits = 1;
    // Made where the crossing lay clear of both segments' ends (0.02 either way) and not moved
    // since: classify need not ask the ends again.
    bool awayFromEnds = false;
    LC_Path* tracedBy = nullptr;
    // The tracing walk that last passed this cut point. Its working contour's address cannot
    // tell: a walk whose contour was dropped leaves its address to the next one.
    uint64_t walk = 0;
    // Heap cut points only: the number of tables that hold the cut point; the last one to go
    // frees it (pool cut points go with their pool).
    int32_t holders = 0;
};

class LC_CutTable {
public:
    // One empty list per point of the owner; ok is false (count 0) when the head array could
    // not be had. A contour without points gets no head array and ok true.
    LC_CutTable(LC_Path* owner, bool* ok, MemPool* pool);
    // Frees the head array when there is no pool, and lets go of the heap cut points this
    // table holds: each is freed when neither of its tables holds it any more.
    ~LC_CutTable();
    LC_CutTable(const LC_CutTable&) = delete;
    LC_CutTable& operator=(const LC_CutTable&) = delete;

    // Records one report of a crossing of segment s of the owner with segment t of other.
    bool addCrossing(int32_t s, LC_Path* other, int32_t t, int32_t kind, double x, double y);
    void insert(LC_CutPt* p, int32_t i);
    LC_CutPt* findInList(int32_t i, const LC_Path* other, int32_t t, double x, double y, double tol,
                         const LC_CutPt* excluded) const;
    LC_CutPt* findNear(int32_t* s, int ws, LC_Path* other, int32_t* t, int wt, double x, double y,
                       double tol, const LC_CutPt* excluded);
    LC_CutPt* findInsertPos(LC_CutPt* p, int32_t i);
    LC_CutPt* nextListHead(int32_t* i) const;
    LC_CutPt* lastOfPrevList(int32_t* i) const;
    LC_CutPt* nextCut(LC_CutPt* p, int32_t* i) const;
    LC_CutPt* prevCut(LC_CutPt* p, int32_t* i) const;
    // Successor of p in list i (null at the end).
    LC_CutPt* successor(const LC_CutPt* p, int32_t i) const;
    // Whether p is still listed in list i (an unlinked cut point is in no list).
    bool listsOn(const LC_CutPt* p, int32_t i) const;
    void classifyAll(int mode);
    bool isEmpty() const;
    bool hasForeignHead() const;
    bool hasSelfHead() const;
    // Listings over all lists (a self-crossing is listed twice); kept by insert and unlinkCut,
    // so the walkers' guards cost nothing.
    int32_t size() const { return listed; }
    // The listings counted by walking every list (what size() keeps).
    int32_t countListed() const;

    // Cuts off the degenerate loops where a contour runs back along another one; status 2
    // when a loop cannot be cut cleanly (the walk stops there). True when one was resolved.
    bool resolveContacts(int* status, GeoBox* box);
    bool resolveReversal(LC_CutPt* p, bool rev0, bool rev1, int* status, GeoBox* box);
    // What the search does on meeting the stop cut point: end there with the best so far, or
    // forget what it found before it and go on.
    enum class AtStop : bool { ForgetEarlier, End };
    // The cut point nearest (px, py) joining the owner near segment s with other near segment t.
    LC_CutPt* findNearestCut(double px, double py, int32_t* s, LC_Path* other, int32_t* t,
                             double radius, const LC_CutPt* stop, AtStop atStop);
    // A cut point of this table's making (pool or heap); null when the pool is exhausted. A
    // heap cut point is held by this table and by the table of b (when b has one).
    LC_CutPt* makeCut(LC_Path* a, int32_t segA, LC_Path* b, int32_t segB, double x, double y,
                      int32_t kind);

    LC_CutPt** heads = nullptr; // head of the list of segment i at index i
    LC_Path* owner;
    int32_t count = 0; // number of heads: the owner's point count at creation
    // The lowest list ever given a cut point (lastUsed the highest): every list outside them is
    // empty, so the walks over all lists look only between them.
    int32_t firstUsed = INT32_MAX;
    MemPool* pool;
    uint8_t nearFlag = 0;       // a cut point was placed within 2 units of another of its list
    uint8_t coincidentFlag = 0; // two cut points of a list were judged the same crossing
    uint8_t contactFlag = 0;    // a touch or overlap end was linked or unlinked
    int32_t listed = 0;         // listings over all lists

    // Memory of the tangent walks (LC_Path::tangentsMatch) where the owner and another contour
    // go together point by point: without it a contour whose laps coincide is walked round
    // once for every cut point listed on it.
    struct WalkState {
        const LC_Path* other;
        int32_t a, b;       // the owner's index and the other contour's
        int32_t directions; // 2: the owner walked forwards; 1: the other one
        bool operator==(const WalkState& o) const {
            return other == o.other && a == o.a && b == o.b && directions == o.directions;
        }
    };
    struct WalkStateHash {
        size_t operator()(const WalkState& k) const;
    };
    // Steps in step known to pass from a state (the walk parts, or runs out, later).
    std::unordered_map<WalkState, int32_t, WalkStateHash> passingSteps;
    // The points a walk of the owner visits, in its order, per direction (made on first
    // use), and each point's place in it (-1: never visited, as the seam's other copy).
    const std::vector<int32_t>& walkOrder(bool forward);
    int32_t walkPlace(bool forward, int32_t i);

private:
    // Walk limits of followSharedRun for the contours met in one resolveContacts call.
    int32_t walkLimit(const LC_Path* p);
    struct WalkLimit {
        const LC_Path* path = nullptr;
        int32_t limit = 0;
    };
    WalkLimit walkLimits_[2];

    std::vector<LC_CutPt*> held_; // heap cut points this table holds
    std::vector<int32_t> order_[2], place_[2];
    bool ordered_[2] = {false, false};

public:
    // Beside ordered_ where the table has room: its size stays what the pool's room was made for.
    int32_t lastUsed = -1;
};

// Unlinks the cut points between from and to along the contour on from's side and marks the
// ends' sides used; 0 done, 2 refused.
int cutOffLoop(int side, LC_CutPt* from, LC_CutPt* to, GeoBox* box);
// Removes p from the lists of both its contours; p stays allocated.
void unlinkCut(LC_CutPt* p);
// Records up to two meetings of segment a of A with segment b of B in both cut tables.
bool recordCrossings(LC_Path* a, int32_t segA, LC_Path* b, int32_t segB, double x1, double y1,
                     int32_t kind1, double x2, double y2, int32_t kind2);

// Crossings a search may record with cut points from the pool: as many as its free space could
// hold, and never fewer than 100,000 (a search without a pool takes its cut points from the
// heap). A search that stops at its limit leaves the cut tables incomplete, and tracing them
// could only give wrong contours: the callers answer kTooManyCrossings instead.
int32_t cutSearchLimit(const MemPool* pool);
// The code of a combine, normalisation or offset whose crossings are too many to trace.
constexpr int kTooManyCrossings = 6;
