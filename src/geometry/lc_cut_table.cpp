/*
 * Keeps the crossings of contours as cut points, filed in one list per segment and ordered from
 * the segment's start. recordCrossings passes each reported intersection to addCrossing, which
 * merges a repeat near a segment end into the cut point already there, or makes a new one and
 * inserts it in the tables of both contours. A cut point has a before and an after link for each
 * of its two sides, so code must ask sideOf for the side before following a link. classifyAll
 * later settles the kinds and unlinks what proves to be no crossing, while nextCut and prevCut
 * walk a table's lists as a ring.
 */
#include "geometry/lc_cut_table.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "geometry/geo_pool.h"
#include "geometry/geo_predicates.h"
#include "geometry/lc_bsegment.h"
#include "geometry/lc_path.h"
#include "geometry/tangent_relations.h"
#include "geometry/thread_scratch.h"

namespace {

// Arriving and leaving tangents of contour k at (x, y) on segment s.
void tangentsAtCut(LC_Path* k, int32_t s, double x, double y, double endTol, Tangent* in,
                   Tangent* out) {
    // The verdict of endNear (2 for a point inside the segment) is handed on to tangentsAt, so
    // endTol decides how close to an end a point must be to be treated as lying on it.
    const int w = k->endNear(s, x, y, endTol);
    k->tangentsAt(s, x, y, w, &in->dx, &in->dy, &in->r, &out->dx, &out->dy, &out->r);
}

void fromSix(const double* v, Tangent* in, Tangent* out) {
    *in = Tangent{v[0], v[1], v[2]};
    *out = Tangent{v[3], v[4], v[5]};
}

} // namespace

// Folds another report of the same crossing into this cut point. The position moves halfway to the
// new report, so later reports weigh more: x 10.00 with a report at 10.02 becomes 10.01. The kind
// depends on the order of reports: 1 followed by 4 gives 5, and one more 4 gives 4.
void LC_CutPt::merge(int32_t reported, double rx, double ry, double tol) {
    x = (x + rx) / 2;
    y = (y + ry) / 2;
    // The point has moved, so the clearance measured when it was made no longer holds and classify
    // may not rely on it.
    awayFromEnds = false;
    if (reported == 1 || reported == 2) {
        // Only the second report re-derives the kind from the tangents at the averaged position;
        // from the third on, a kind of 1 or 2 stays and only hits grows.
        if ((kind == 1 || kind == 2) && hits == 1) {
            Tangent ain, aout, bin, bout;
            tangentsAtCut(path[0], seg[0], x, y, tol, &ain, &aout);
            tangentsAtCut(path[1], seg[1], x, y, tol, &bin, &bout);
            const int c = contactKind(ain, aout, bin, bout, 1e-7);
            kind = c == 1 ? 1 : (c == 3 ? 3 : 2);
        } else if (kind == 4 && hits == 1) {
            kind = 5;
        }
    } else if (reported == 3) {
        // A report of 3 does not override 4 or 5, which already record a report of kind 4.
        if (kind != 4 && kind != 5)
            kind = 3;
    } else if (reported == 4) {
        if (kind == 1 || kind == 2)
            kind = 5;
        else if (kind == 5)
            kind = 4;
    }
    ++hits;
}

namespace {

// The direction of a walker arriving along `in` and leaving along `out` (crossDirection).
int directionOf(const Tangent& in, const Tangent& out, bool loose) {
    if (!loose) {
        // The reversal test comes before the straight-on test, and both allow 3 degrees:
        // directions 179 degrees apart give -2 instead of a turn. A loose test skips both and
        // leaves the answer to turnRelation.
        const double threeDegrees = 0.05235987755982988;
        if (tangentsAlign(in, -out, threeDegrees))
            return -2;
        if (tangentsAlign(in, out, threeDegrees))
            return 2;
    }
    return turnRelation(in, out, 1e-7, 0.01);
}

} // namespace

// The walker arrives along the contour of the given side and leaves along the other one, so only
// one tangent of each measured pair is used.
int LC_CutPt::crossDirection(int side, CrossTest test) const {
    const bool loose = test == CrossTest::Loose;
    Tangent in, dummy, out, dummy2;
    tangentsAtCut(path[side], seg[side], x, y, 0.01, &in, &dummy);
    tangentsAtCut(path[1 - side], seg[1 - side], x, y, 0.01, &dummy2, &out);
    return directionOf(in, out, loose);
}

// Fills only the wanted entries of directions; the others keep what the caller put there, so they
// must be initialised beforehand.
void LC_CutPt::crossDirections(CrossTest test, const bool want[2], int directions[2]) const {
    const bool loose = test == CrossTest::Loose;
    if (!want[0] || !want[1]) {
        for (int side = 0; side < 2; ++side)
            if (want[side])
                directions[side] = crossDirection(side, test);
        return;
    }
    // With both sides wanted, one measurement per contour serves both answers: two calls of
    // tangentsAtCut instead of the four that two crossDirection calls would make.
    Tangent in[2], out[2];
    for (int side = 0; side < 2; ++side)
        tangentsAtCut(path[side], seg[side], x, y, 0.01, &in[side], &out[side]);
    directions[0] = directionOf(in[0], out[1], loose);
    directions[1] = directionOf(in[1], out[0], loose);
}

// Two cut points of one list within 0.01 of each other count as the same crossing only if the
// other two contours also meet there. Their segments are intersected afresh, and one intersection
// has to lie within 0.01 of both cut points.
bool LC_CutPt::sameCrossing(const LC_CutPt& q, const LC_Path* contour, int32_t segment) const {
    if (!isNearPoint(q.x, q.y, x, y, 0.01))
        return false;
    const int sp = sideOf(contour, segment), sq = q.sideOf(contour, segment);
    if (sp < 0 || sq < 0)
        return false;
    LC_Path* po = path[1 - sp];
    LC_Path* qo = q.path[1 - sq];
    const int32_t ps = seg[1 - sp], qs = q.seg[1 - sq];
    double x1, y1, x2, y2;
    int k1, k2;
    if (po->isArcPath()) {
        LC_Segment a(po, ps), b(qo, qs);
        a.intersect(b, &x1, &y1, &k1, &x2, &y2, &k2);
    } else {
        LC_BSegment a(po, ps), b(qo, qs);
        a.intersectBezier(b, &x1, &y1, &k1, &x2, &y2, &k2);
    }
    // Kinds 3 and 4 are accepted without comparing positions.
    if (k1 == 3 || k1 == 4 || k2 == 3 || k2 == 4)
        return true;
    if (k1 && isNearPoint(x, y, x1, y1, 0.01) && isNearPoint(q.x, q.y, x1, y1, 0.01))
        return true;
    return k2 && isNearPoint(x, y, x2, y2, 0.01) && isNearPoint(q.x, q.y, x2, y2, 0.01);
}

// Tells whether this cut point goes before q in the list when distance cannot decide because both
// lie at the same place. The order comes from the tangents of the shared contour (a), this cut
// point's other contour (b) and q's other contour (c).
bool LC_CutPt::orderCoincident(const LC_CutPt& q, const LC_Path* contour, int32_t segment) const {
    const int sp = sideOf(contour, segment), sq = q.sideOf(contour, segment);
    if (sp < 0 || sq < 0)
        return false;
    LC_Path* c = path[sp];
    LC_Path* po = path[1 - sp];
    LC_Path* qo = q.path[1 - sq];
    const int32_t ps = seg[1 - sp], qs = q.seg[1 - sq];
    Tangent aIn, aOut, bIn, bOut, cIn, cOut;
    tangentsAtCut(c, segment, x, y, 0.01, &aIn, &aOut);
    tangentsAtCut(po, ps, x, y, 0.01, &bIn, &bOut);
    tangentsAtCut(qo, qs, q.x, q.y, 0.01, &cIn, &cOut);
    bool reevaluate;
    // When b and c arrive along the same tangent, their local directions cannot separate them, and
    // they are measured again further down with tangentsMatch. If they share only the leaving
    // tangent, the arriving ones already differ and serve as they are.
    if (tangentsApprox(bIn, cIn, 1e-7))
        reevaluate = true;
    else if (tangentsApprox(bOut, cOut, 1e-7))
        reevaluate = false;
    else if (tangentsApprox(bIn, -cOut, 1e-7) || tangentsApprox(bOut, -cIn, 1e-7))
        return sectorContains(-aIn, aOut, bIn, 1e-7);
    else
        return orderThreeWay(aIn, aOut, bIn, bOut, cIn, cOut);
    // This must use b's tangents at the cut point itself, so it comes before bIn and bOut are
    // replaced by the pair matched against c.
    int rel = arrivalSide(bIn, bOut, aIn);
    // A result of 2 names neither side, so the shared contour and b are compared again with the
    // tangents found by tangentsMatch walking backward.
    if (rel == 2) {
        double ta[6], tb[6];
        c->tangentsMatch(x, y, segment, LC_Path::WalkDirection::Backward, *po, ps,
                         LC_Path::WalkDirection::Backward, ta, tb);
        Tangent a2In, a2Out, b2In, b2Out;
        fromSix(ta, &a2In, &a2Out);
        fromSix(tb, &b2In, &b2Out);
        rel = arrivalSide(b2In, b2Out, a2In);
    }
    if (reevaluate) {
        double tb[6], tc[6];
        po->tangentsMatch(x, y, ps, LC_Path::WalkDirection::Backward, *qo, qs,
                          LC_Path::WalkDirection::Backward, tb, tc);
        fromSix(tb, &bIn, &bOut);
        fromSix(tc, &cIn, &cOut);
    }
    // This cut point goes first when the shared contour and c arrive on opposite sides of b. With
    // a on side -1, c has to be on side 1; the next test is its mirror image.
    if (rel == -1)
        return arrivalSide(bIn, bOut, cIn) == 1;
    if (rel == 1)
        return arrivalSide(bIn, bOut, cIn) == -1;
    return true;
}

// Answers 2 when the kind is not 5, 1 when the two leaving tangents differ, and 0 when
// turnRelation finds them going the same way.
int LC_CutPt::leavesApart() const {
    if (kind != 5)
        return 2;
    Tangent ain, aout, bin, bout;
    tangentsAtCut(path[0], seg[0], x, y, 0.01, &ain, &aout);
    tangentsAtCut(path[1], seg[1], x, y, 0.01, &bin, &bout);
    return turnRelation(aout, bout, 1e-7, 0.01) != 2 ? 1 : 0;
}

// Tells a real crossing from a touch after a shared run: the second contour must arrive on one
// side of the first and leave on the other. The arrival side comes from the backward match, the
// leaving side from the tangents at the cut point.
bool LC_CutPt::leavesAcross() const {
    double ta[6], tb[6];
    path[0]->tangentsMatch(x, y, seg[0], LC_Path::WalkDirection::Backward, *path[1], seg[1],
                           LC_Path::WalkDirection::Backward, ta, tb);
    Tangent aIn, aOut, bIn, bOut;
    fromSix(ta, &aIn, &aOut);
    fromSix(tb, &bIn, &bOut);
    const int h = arrivalSide(aIn, aOut, bIn);
    Tangent a2In, a2Out, b2In, b2Out;
    tangentsAtCut(path[0], seg[0], x, y, 0.01, &a2In, &a2Out);
    tangentsAtCut(path[1], seg[1], x, y, 0.01, &b2In, &b2Out);
    // The leaving tangent is negated so that arrivalSide can treat it as an arrival. Results other
    // than 1 and -1 on either end count as not crossing.
    const int r = arrivalSide(a2In, a2Out, -b2Out);
    return (h == 1 && r == -1) || (h == -1 && r == 1);
}

void LC_CutPt::classify(int mode, LC_Path* contour, int32_t segment) {
    (void)mode; // the contact mode changes nothing in the classification
    auto settle = [&](LC_CutPt* p) {
        // A cut point reported once must prove itself: kind 1 may turn into 2 by its position,
        // while a single 3 or 4 always becomes 2. A kind 3 that was confirmed by a second report
        // stays.
        if (p->hits == 1) {
            if (p->kind == 1) {
                // Clear of both segments' ends by 0.02 when made and not moved since: clear
                // of them by 0.01 too.
                bool inside = p->awayFromEnds;
                for (int s = 0; s < 2 && !p->awayFromEnds && inside; ++s)
                    inside = p->path[s]->endNear(p->seg[s], p->x, p->y, 0.01) == 2;
                // The boxes decide only a crossing near an end of either segment.
                bool inBoxes = true;
                for (int s = 0; s < 2 && inBoxes && !inside; ++s) {
                    double b[4];
                    p->path[s]->segmentBounds(p->seg[s], &b[0], &b[1], &b[2], &b[3]);
                    inBoxes = p->x >= b[0] - 1e-7 && p->x <= b[2] + 1e-7 && p->y >= b[1] - 1e-7 &&
                              p->y <= b[3] + 1e-7;
                }
                if (!inside && !inBoxes)
                    p->kind = 2;
            } else if (p->kind == 3 || p->kind == 4) {
                p->kind = 2;
            }
        }
        // Kind 5 is resolved here for good: 1 if the contours part and change sides, else 4, which
        // is unlinked later.
        if (p->kind == 5)
            p->kind = (p->leavesApart() == 1 && p->leavesAcross()) ? 1 : 4;
        // Zero also marks the cut point as visited, since follows accepts only positive hits; this
        // ends the walk when links lead back to it.
        p->hits = 0;
    };
    // Depth-first over the successors that belong to this list, unlinking on the way back, as
    // the recursive form would, but with an explicit stack.
    struct Frame {
        LC_CutPt* p;
        int next;
    };
    settle(this);
    // Most lists hold one cut point: nothing to walk.
    auto follows = [&](const LC_CutPt* s) {
        return s && s->hits > 0 && s->sideOf(contour, segment) >= 0;
    };
    if (!follows(after[0]) && !follows(after[1])) {
        if (kind == 2 || kind == 4)
            unlinkCut(this);
        return;
    }
    // The walk is mostly a few points deep: its stack is the thread's.
    ThreadScratch<Frame> frames;
    std::vector<Frame>& stack = *frames;
    stack.push_back({this, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < 2) {
            // The side index advances before the push below, which may move the stack's storage
            // and leave f dangling; f must not be used after that push.
            LC_CutPt* s = f.p->after[f.next++];
            if (follows(s)) {
                settle(s);
                stack.push_back({s, 0});
            }
            continue;
        }
        // The pointer is copied out because pop_back ends the life of the frame that f refers to.
        LC_CutPt* done = f.p;
        stack.pop_back();
        // unlinkCut clears the after links, so a cut point may go only once both of its successors
        // have been followed.
        if (done->kind == 2 || done->kind == 4)
            unlinkCut(done);
    }
}

// Failure is reported through ok, as a constructor returns nothing. An empty contour is no
// failure: it gets no array and ok stays true.
LC_CutTable::LC_CutTable(LC_Path* owner, bool* ok, MemPool* pool) : owner(owner), pool(pool) {
    *ok = true;
    const int32_t n = owner->_number;
    if (n <= 0)
        return;
    heads = geoAllocArray<LC_CutPt*>(pool, n);
    if (!heads) {
        *ok = false;
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        heads[i] = nullptr;
    count = n;
}

// Cut points made without a pool may be held by two tables; the table that takes holders to zero
// deletes them, so the two can be destroyed in either order.
LC_CutTable::~LC_CutTable() {
    geoFreeArray(pool, heads);
    for (LC_CutPt* p : held_)
        if (--p->holders == 0)
            delete p;
}

// Null means either the end of list i or that p is not on that list at all; callers cannot tell
// the two apart.
LC_CutPt* LC_CutTable::successor(const LC_CutPt* p, int32_t i) const {
    const int s = p->sideOf(owner, i);
    return s < 0 ? nullptr : p->after[s];
}

size_t LC_CutTable::WalkStateHash::operator()(const WalkState& k) const {
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(k.other)) * 0x9E3779B97F4A7C15ull;
    // Going through uint32_t keeps a negative low half from spreading its sign bits over the high
    // half.
    h ^= ((uint64_t(uint32_t(k.a)) << 32) | uint32_t(k.b)) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
    return size_t(h ^ uint64_t(k.directions));
}

// Builds the walk once per direction and returns the stored vector while ordered_ is set. place_
// is filled along with it as the inverse map from point index to position.
const std::vector<int32_t>& LC_CutTable::walkOrder(bool forward) {
    std::vector<int32_t>& order = order_[forward];
    if (ordered_[forward])
        return order;
    ordered_[forward] = true;
    if (owner->_number < 2)
        return order;
    std::vector<int32_t>& place = place_[forward];
    place.assign(size_t(owner->_number), -1);
    // From the first point on the cycle, as far as the walk goes before it comes back; a
    // walk that does not come back to where it began has no order (nothing is remembered).
    int32_t i = forward ? owner->next(owner->_number - 1) : owner->prev(0);
    while (i >= 0 && i < owner->_number && place[size_t(i)] < 0) {
        place[size_t(i)] = int32_t(order.size());
        order.push_back(i);
        i = forward ? owner->next(i) : owner->prev(i);
    }
    // A walk that goes 0, 1, 2 and then back to 1 stops at a visited point other than its first,
    // so both the order and the places are discarded.
    if (order.empty() || i != order.front()) {
        order.clear();
        place.assign(place.size(), -1);
    }
    return order;
}

// Gives -1 for an index out of range, a point off the cycle, or a contour without an order.
int32_t LC_CutTable::walkPlace(bool forward, int32_t i) {
    walkOrder(forward);
    const std::vector<int32_t>& place = place_[forward];
    return i >= 0 && size_t(i) < place.size() ? place[size_t(i)] : -1;
}

// A list's head has no predecessor, so the head is compared too. A used mark, where before points
// to the cut point itself, also counts as listed.
bool LC_CutTable::listsOn(const LC_CutPt* p, int32_t i) const {
    const int s = p->sideOf(owner, i);
    return s >= 0 && i >= 0 && i < count && (p->before[s] || heads[i] == p);
}

// False means an index was out of range or a table or cut point could not be made; a merged repeat
// and a contour meeting itself on one segment both return true.
bool LC_CutTable::addCrossing(int32_t s, LC_Path* other, int32_t t, int32_t kind, double x,
                              double y) {
    LC_Path* a = owner;
    if (!other || s < 0 || t < 0 || s + 1 >= a->_number || t + 1 >= other->_number)
        return false;
    int ws = a->endNear(s, x, y, 0.02);
    int wt = other->endNear(t, x, y, 0.02);
    // A crossing on a shared vertex can be reported from either neighbouring segment. Moving it
    // from the start of s to the end of prev(s) files both reports under one index.
    if (ws == 0 && isNearPoint(x, y, a->x[s], a->y[s], 1e-7)) {
        s = a->prev(s);
        ws = 1;
    }
    if (wt == 0 && isNearPoint(x, y, other->x[t], other->y[t], 1e-7)) {
        t = other->prev(t);
        wt = 1;
    }
    if (s < 0 || t < 0 || s >= count || (other->_table && t >= other->_table->count))
        return false;
    // With the same contour and segment on both sides, sideOf could not tell the two listings
    // apart, so nothing is recorded.
    if (other == a && s == t)
        return true;
    if (!other->_table && !other->createCutTable())
        return false;
    LC_CutTable* tb = other->_table;
    if (t >= tb->count)
        return false;
    // Only a crossing near a segment end is looked up as a possible repeat; one inside both
    // segments goes straight to makeCut. If just the other contour is near an end, the search runs
    // in its table with the roles swapped.
    LC_CutPt* e = nullptr;
    if (ws != 2) {
        e = findNear(&s, ws, other, &t, wt, x, y, 0.02, nullptr);
    } else if (wt != 2) {
        int32_t ss = s;
        e = tb->findNear(&t, wt, a, &ss, 2, x, y, 0.02, nullptr);
    }
    if (e) {
        e->merge(kind, x, y, 0.02);
        if (e->kind == 2 || e->kind == 5) {
            contactFlag = 1;
            tb->contactFlag = 1;
        }
        return true;
    }
    LC_CutPt* p = makeCut(a, s, other, t, x, y, kind);
    if (!p)
        return false;
    p->awayFromEnds = ws == 2 && wt == 2;
    insert(p, s);
    tb->insert(p, t);
    return true;
}

// Does nothing when the index is out of range or p does not lie on segment i of the owner. The
// links of p's other side are left alone, so each listing needs its own call.
void LC_CutTable::insert(LC_CutPt* p, int32_t i) {
    if (i < 0 || i >= count)
        return;
    const int sp = p->sideOf(owner, i);
    if (sp < 0)
        return;
    ++listed;
    if (!heads[i]) {
        // Only a list's first cut point can widen the span of lists in use.
        firstUsed = std::min(firstUsed, i);
        lastUsed = std::max(lastUsed, i);
        heads[i] = p;
        p->before[sp] = nullptr;
        p->after[sp] = nullptr;
        return;
    }
    // Null means p goes in front of the present head; the list is known not to be empty here.
    LC_CutPt* q = findInsertPos(p, i);
    if (q) {
        const int sq = q->sideOf(owner, i);
        LC_CutPt* succ = q->after[sq];
        p->after[sp] = succ;
        p->before[sp] = q;
        q->after[sq] = p;
        if (succ) {
            const int ss = succ->sideOf(owner, i);
            if (ss >= 0)
                succ->before[ss] = p;
        }
        return;
    }
    LC_CutPt* old = heads[i];
    const int so = old->sideOf(owner, i);
    p->after[sp] = old;
    p->before[sp] = nullptr;
    if (so >= 0)
        old->before[so] = p;
    heads[i] = p;
}

// Returns the cut point after which p belongs, or null for the front. With squared distances 4, 25
// and 100 from the segment's start and p at 49, the walk stops at 100 and returns the one at 25.
// Equal distances at different crossings put p behind.
LC_CutPt* LC_CutTable::findInsertPos(LC_CutPt* p, int32_t i) {
    const double d = squaredDistance(owner->x[i], owner->y[i], p->x, p->y);
    LC_CutPt* prevQ = nullptr;
    for (LC_CutPt* q = heads[i]; q; q = successor(q, i)) {
        bool goesBefore;
        if (p->sameCrossing(*q, owner, i)) {
            // The flags are raised as a side effect, and only for cut points met before the place
            // is found.
            nearFlag = 1;
            coincidentFlag = 1;
            goesBefore = p->orderCoincident(*q, owner, i);
        } else {
            goesBefore = squaredDistance(owner->x[i], owner->y[i], q->x, q->y) > d;
            if (isNearPoint(q->x, q->y, p->x, p->y, 2))
                nearFlag = 1;
        }
        if (goesBefore)
            return prevQ;
        prevQ = q;
    }
    return prevQ;
}

LC_CutPt* LC_CutTable::findInList(int32_t i, const LC_Path* other, int32_t t, double x, double y,
                                  double tol, const LC_CutPt* excluded) const {
    if (i < 0 || i >= count)
        return nullptr;
    for (LC_CutPt* q = heads[i]; q; q = successor(q, i)) {
        if (q == excluded)
            continue;
        const int s = q->sideOf(owner, i);
        const int o = 1 - s;
        if (q->path[o] == other && q->seg[o] == t && isNearPoint(q->x, q->y, x, y, tol))
            return q;
    }
    return nullptr;
}

// Looks for the cut point on the given pair of segments first, then on the neighbours that ws and
// wt point to. On success s and t name the pair it was found on; on failure they are unchanged.
LC_CutPt* LC_CutTable::findNear(int32_t* s, int ws, LC_Path* other, int32_t* t, int wt, double x,
                                double y, double tol, const LC_CutPt* excluded) {
    if (LC_CutPt* e = findInList(*s, other, *t, x, y, tol, excluded))
        return e;
    const int32_t s2 = owner->stepIndex(*s, ws);
    const int32_t t2 = other->stepIndex(*t, wt);
    if (s2 != *s) {
        if (LC_CutPt* e = findInList(s2, other, *t, x, y, tol, excluded)) {
            *s = s2;
            return e;
        }
    }
    if (t2 != *t) {
        if (LC_CutPt* e = findInList(*s, other, t2, x, y, tol, excluded)) {
            *t = t2;
            return e;
        }
    }
    // If either contour has no neighbour to step to, the last pair equals one already searched.
    if (s2 == *s || t2 == *t)
        return nullptr;
    LC_CutPt* e = findInList(s2, other, t2, x, y, tol, excluded);
    if (e) {
        *s = s2;
        *t = t2;
    }
    return e;
}

// Searches strictly after i, so -1 starts at the first list, and leaves i at count when nothing
// follows. insert only widens the span from firstUsed to lastUsed and unlinkCut does not narrow
// it, so empty lists inside it must be skipped.
LC_CutPt* LC_CutTable::nextListHead(int32_t* i) const {
    const int32_t end = std::min(count, lastUsed + 1);
    for (int32_t j = std::max(*i + 1, firstUsed); j < end; ++j)
        if (heads[j]) {
            *i = j;
            return heads[j];
        }
    *i = count;
    return nullptr;
}

// Searches strictly below i, so passing count starts at the last list. Lists keep only their head,
// which is why the tail is reached by walking.
LC_CutPt* LC_CutTable::lastOfPrevList(int32_t* i) const {
    for (int32_t j = std::min({*i, count, lastUsed + 1}) - 1; j >= firstUsed; --j)
        if (heads[j]) {
            *i = j;
            LC_CutPt* q = heads[j];
            for (LC_CutPt* n = successor(q, j); n; n = successor(n, j))
                q = n;
            return q;
        }
    *i = -1;
    return nullptr;
}

// Wraps from the last list to the first, so a table with a single listing returns p itself.
// Callers need their own stop condition; i always follows the list of the returned cut point.
LC_CutPt* LC_CutTable::nextCut(LC_CutPt* p, int32_t* i) const {
    if (LC_CutPt* n = successor(p, *i))
        return n;
    if (LC_CutPt* h = nextListHead(i))
        return h;
    *i = -1;
    return nextListHead(i);
}

LC_CutPt* LC_CutTable::prevCut(LC_CutPt* p, int32_t* i) const {
    const int s = p->sideOf(owner, *i);
    if (s >= 0) {
        LC_CutPt* b = p->before[s];
        // The used mark overwrites the back link, so the predecessor can only be recovered from
        // the head.
        if (b == p) { // used mark: find the true predecessor
            b = nullptr;
            for (LC_CutPt* q = heads[*i]; q && q != p; q = successor(q, *i))
                b = q;
        }
        if (b)
            return b;
    }
    if (LC_CutPt* l = lastOfPrevList(i))
        return l;
    *i = count;
    return lastOfPrevList(i);
}

void LC_CutTable::classifyAll(int mode) {
    const int32_t end = std::min(count, lastUsed + 1);
    for (int32_t i = firstUsed; i < end; ++i)
        if (heads[i])
            heads[i]->classify(mode, owner, i);
}

bool LC_CutTable::isEmpty() const {
    const int32_t end = std::min(count, lastUsed + 1);
    for (int32_t i = firstUsed; i < end; ++i)
        if (heads[i])
            return false;
    return true;
}

// Looks at list heads only: a cut point with another contour that stands behind a self-crossing
// goes unseen.
bool LC_CutTable::hasForeignHead() const {
    const int32_t end = std::min(count, lastUsed + 1);
    for (int32_t i = firstUsed; i < end; ++i)
        if (heads[i] && heads[i]->path[0] != heads[i]->path[1])
            return true;
    return false;
}

bool LC_CutTable::hasSelfHead() const {
    const int32_t end = std::min(count, lastUsed + 1);
    for (int32_t i = firstUsed; i < end; ++i)
        if (heads[i] && heads[i]->path[0] == heads[i]->path[1])
            return true;
    return false;
}

// Counts listings, not cut points: a self-crossing on segments 3 and 8 of the owner counts twice.
int32_t LC_CutTable::countListed() const {
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
        for (LC_CutPt* q = heads[i]; q; q = successor(q, i))
            ++n;
    return n;
}

// Takes p out of both its lists but does not free it; its memory stays with the pool or the tables
// holding it, so pointers to it remain valid for comparison.
void unlinkCut(LC_CutPt* p) {
    if (p->kind == 2 || p->kind == 5) {
        for (int s = 0; s < 2; ++s)
            if (p->path[s]->_table)
                p->path[s]->_table->contactFlag = 1;
    }
    // Both predecessors are found before any link changes, because a used side needs a walk over
    // its still intact list.
    LC_CutPt* pred[2] = {nullptr, nullptr};
    for (int s = 0; s < 2; ++s) {
        LC_CutTable* t = p->path[s]->_table;
        // listed on this side: a predecessor (or the used mark), or the head of its list
        const bool listedHere = t && p->seg[s] >= 0 && p->seg[s] < t->count &&
                                (p->before[s] || t->heads[p->seg[s]] == p);
        if (listedHere && t->listed > 0)
            --t->listed;
        pred[s] = p->before[s];
        if (pred[s] == p) {
            pred[s] = nullptr;
            if (t && p->seg[s] >= 0 && p->seg[s] < t->count)
                for (LC_CutPt* q = t->heads[p->seg[s]]; q && q != p; q = t->successor(q, p->seg[s]))
                    pred[s] = q;
        }
    }
    for (int s = 0; s < 2; ++s) {
        LC_CutTable* t = p->path[s]->_table;
        const int32_t i = p->seg[s];
        if (pred[s]) {
            const int ps = pred[s]->sideOf(p->path[s], i);
            if (ps >= 0)
                pred[s]->after[ps] = p->after[s];
        } else if (t && i >= 0 && i < t->count && t->heads[i] == p) {
            t->heads[i] = p->after[s];
        }
        LC_CutPt* a = p->after[s];
        if (a) {
            const int as = a->sideOf(p->path[s], i);
            // A successor that carries the used mark keeps it, since a plain back link would make
            // its side look unused.
            if (as >= 0 && a->before[as] != a)
                a->before[as] = pred[s];
        }
    }
    p->before[0] = p->before[1] = nullptr;
    p->after[0] = p->after[1] = nullptr;
}

// A kind of 0 means there is no such intersection. If the second one fails, the first stays
// recorded although the result is false.
bool recordCrossings(LC_Path* a, int32_t segA, LC_Path* b, int32_t segB, double x1, double y1,
                     int32_t kind1, double x2, double y2, int32_t kind2) {
    // Nearly every crossing finds both tables made: ask for them only when they are not.
    if (!a->_table && !a->createCutTable())
        return false;
    if (b != a && !b->_table && !b->createCutTable())
        return false;
    bool ok = true;
    if (kind1 != 0)
        ok = a->_table->addCrossing(segA, b, segB, kind1, x1, y1);
    if (ok && kind2 != 0)
        ok = a->_table->addCrossing(segA, b, segB, kind2, x2, y2);
    return ok;
}

LC_CutPt* LC_CutTable::makeCut(LC_Path* a, int32_t segA, LC_Path* b, int32_t segB, double x,
                               double y, int32_t kind) {
    if (pool)
        return poolNew<LC_CutPt>(pool, a, segA, b, segB, x, y, kind);
    auto p = std::unique_ptr<LC_CutPt>(new (std::nothrow) LC_CutPt(a, segA, b, segB, x, y, kind));
    if (!p)
        return nullptr;
    // The other contour's table lists it too and may outlive this one.
    LC_CutTable* other = b && b != owner ? b->_table : nullptr;
    // Either registration may throw. The handler takes p out of held_ if the first had succeeded,
    // and the unique_ptr then deletes it, so no table keeps a dangling entry.
    try {
        held_.push_back(p.get());
        if (other)
            other->held_.push_back(p.get());
    } catch (...) {
        if (!held_.empty() && held_.back() == p.get())
            held_.pop_back();
        return nullptr;
    }
    p->holders = other ? 2 : 1;
    return p.release();
}

// Estimates how many cut points still fit in the pool, but never answers below 100000, even for a
// full one. The upper bound stays one short of INT32_MAX, so a count can go one past the limit
// without overflowing.
int32_t cutSearchLimit(const MemPool* pool) {
    const int64_t room = int64_t(poolFree(pool)) / int64_t(sizeof(LC_CutPt));
    return int32_t(std::clamp<int64_t>(room, 100000, INT32_MAX - 1));
}
