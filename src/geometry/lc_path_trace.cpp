// Tracing of result contours along classified cut points: from a cut point the walk follows
// one contour to the next cut point, continues on the contour the cut point's kind selects,
// and so on until it is back at its start. Every side of a cut point is walked at most once,
// so no result contour comes out twice. All memory comes from the result set's pool.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "base/ptr_list.h"
#include "geometry/geo_pool.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"
#include "geometry/lc_pt_info.h"

namespace {

// Bytes one point of a working path takes (kind, x, y), and the smallest working area.
constexpr int32_t kPointBytes = int32_t(sizeof(int16_t) + 2 * sizeof(int32_t));
constexpr int32_t kMinWorkPoints = 6;

// The test is made per axis and includes the limit: with tol 1, (10, 10) is near (11, 9) but not
// near (11.5, 10).
bool nearInt(double ax, double ay, double bx, double by, double tol) {
    return std::fabs(ax - bx) <= tol && std::fabs(ay - by) <= tol;
}

} // namespace

// The candidate for removal is the last point but one, because the last point is where the walk
// goes on. After a removal the new last point but one is tried, down to two points.
void LC_Path::tidyTail(bool keepPoints) {
    if (keepPoints)
        return;
    // Each removal drops a point, so this ends.
    while (_number > 2 && simplifyAt(_number - 2, 0, nullptr, CollectCuts::WhenRemoved)) {
    }
}

// Fails only when the append fails. Tidying can leave _number no higher than before the call, so
// callers read the end of the path afresh instead of keeping an index.
bool LC_Path::appendTidy(int32_t px, int32_t py, int kind, bool keepPoints) {
    if (!appendPoint(px, py, kind))
        return false;
    tidyTail(keepPoints);
    return true;
}

// On success the list holds the info. If the list refuses it, a heap info is deleted here, while
// one from the pool stays in the pool's memory.
bool LC_Path::addPointInfo(int32_t px, int32_t py, LC_Path* arriving, LC_Path* leaving,
                           int32_t arrivingSeg, int32_t leavingSeg, int32_t index) {
    LC_PtInfo* info =
        poolOrHeapNew<LC_PtInfo>(_mem, px, py, arriving, leaving, arrivingSeg, leavingSeg, index);
    if (!info)
        return false;
    if (_ptinfo->append(info))
        return true;
    if (!_mem)
        delete info;
    return false;
}

// Finds the point at fraction f of the way from this path's last point to (tx, ty), following the
// arcs of k around segment e. The path must have at least one point. Entry e + 1 of xc, yc and r
// describes the arc of the segment from e to e + 1.
void LC_Path::arcPointTowardsCut(double f, double tx, double ty, const LC_Path& k, int32_t e,
                                 double dist, double* ox, double* oy) const {
    const double sx = x[_number - 1], sy = y[_number - 1];
    *ox = sx + f * (tx - sx);
    *oy = sy + f * (ty - sy);
    // Without usable arc data the point on the straight line, set above, is the answer.
    if (!k.xc || e < 0 || e + 1 >= k._number)
        return;
    const double vx = k.x[e], vy = k.y[e];
    // Comparing distances to the target tells where the last point lies: nearer than vertex e
    // means it is already on segment e, so one arc covers the whole way.
    const double d = std::hypot(tx - vx, ty - vy);
    if (dist < d) {
        arcPointAt(sx, sy, tx, ty, k.xc[e + 1], k.yc[e + 1], k.r[e + 1], f, ox, oy);
        return;
    }
    // The way runs through vertex e: first along the arc ending there.
    const double rho = dist > 0 ? (dist - d) / dist : 0;
    // rho is the share of the way that lies before vertex e. With dist 100 and d 40 it is 0.6, so
    // f = 0.5 lands at 0.5 / 0.6 = 0.83 of the first arc.
    if (f <= rho && rho > 0) {
        // A closed contour repeats its start as its last point, so the arc that ends at vertex 0
        // is stored with the last entry.
        const int32_t a = e == 0 ? k._number - 1 : e;
        if (k.r[a] != 0)
            arcPointAt(sx, sy, vx, vy, k.xc[a], k.yc[a], k.r[a], f / rho, ox, oy);
        else {
            *ox = sx + f / rho * (vx - sx);
            *oy = sy + f / rho * (vy - sy);
        }
        return;
    }
    // The rest of the way is rescaled to the second arc: with rho 0.6, f = 0.8 gives (0.8 - 0.6) /
    // 0.4 = 0.5.
    const double g = rho < 1 ? (f - rho) / (1 - rho) : 1;
    arcPointAt(vx, vy, tx, ty, k.xc[e + 1], k.yc[e + 1], k.r[e + 1], g, ox, oy);
}

// Appends the stretch that leads to cut p, the cut itself and the beginning of the stretch that
// leaves it. The walk arrives on side s; a crossing or an opposite overlap sends it out on the
// other side, other kinds on the same one. The working path carries no arcs while it is traced, so
// extra points on curved stretches must keep their shape until fitArcs runs. Returns false for a
// segment index out of range or a failed append.
bool LC_Path::appendCutPoint(LC_CutPt* p, int s, AtCut at, TracedPoints points) {
    const bool closing = at == AtCut::CloseContour;
    const bool keepPoints = points == TracedPoints::Kept;
    const double cx = p->x, cy = p->y;
    LC_Path* a = p->path[s];
    int32_t e = p->seg[s];
    const int t = (p->kind == CUT_CROSSING || p->kind == CUT_OVERLAP_OPPOSITE) ? 1 - s : s;
    LC_Path* l = p->path[t];
    int32_t g = p->seg[t];
    if (e < 0 || e + 1 >= a->_number || g < 0 || g + 1 >= l->_number)
        return false;
    // Arrival at a vertex: the cut belongs to the segment before it, and the vertex the walk
    // already appended would make a zero-length segment.
    if (nearInt(cx, cy, a->x[e], a->y[e], 1)) {
        if (_number > 0 && x[_number - 1] == a->x[e] && y[_number - 1] == a->y[e] &&
            a->kindAt(e) != PT_ARC_JOIN && kindAt(_number - 1) != PT_ARC_JOIN)
            removePoints(_number - 1, _number - 1);
        // Segment 0 is preceded by the last segment: a closed square has points 0 to 4 and
        // segments 0 to 3, so e goes from 0 to 3.
        e = e == 0 ? a->_number - 2 : e - 1;
        if (e < 0)
            e = 0;
    }
    // A cut at the end of the leaving segment really leaves along the following one, which is
    // segment 0 after the last.
    bool atEnd = false;
    if (nearInt(cx, cy, l->x[g + 1], l->y[g + 1], 1)) {
        atEnd = true;
        g = g + 2 == l->_number ? 0 : g + 1;
    }
    if (_number > 0) {
        const double dist = std::hypot(cx - x[_number - 1], cy - y[_number - 1]);
        double ox, oy;
        // Stretches of 50 units or less get no extra point; an arc stretch above 5000 gets a
        // middle point as well as the one near the cut.
        if (a->xc && a->r[e + 1] != 0) {
            if (dist > 5000) {
                arcPointTowardsCut(0.5, cx, cy, *a, e, dist, &ox, &oy);
                if (!appendTidy(roundToInt(ox), roundToInt(oy), PT_CURVE, keepPoints))
                    return false;
            }
            if (dist > 50 && _number > 0) {
                arcPointTowardsCut(0.8, cx, cy, *a, e, dist, &ox, &oy);
                if (!appendTidy(roundToInt(ox), roundToInt(oy), PT_CURVE, keepPoints))
                    return false;
            }
        } else if (a->kindAt(e) == PT_CURVE || a->kindAt(e + 1) == PT_CURVE) {
            if (dist > 50) {
                const double mx = (x[_number - 1] + cx) / 2, my = (y[_number - 1] + cy) / 2;
                if (!appendTidy(roundToInt(mx), roundToInt(my), PT_CURVE_END, keepPoints))
                    return false;
            }
        }
    }
    int32_t px = roundToInt(cx), py = roundToInt(cy);
    // Closing reuses the first point's exact coordinates, since rounding the cut again could end a
    // unit beside the start and leave the contour open.
    if (closing && _number > 0) {
        px = x[0];
        py = y[0];
    }
    if (!appendPoint(px, py, PT_CORNER))
        return false;
    const int32_t index = _number - 1;
    tidyTail(keepPoints);
    // The stretch leaving this cut was already added when the walk began here, so closing must
    // stop at the point itself.
    if (closing)
        return true;
    if (_ptinfo && !addPointInfo(px, py, a, l, e, g, index))
        return false;
    // Leaving stretch: up to the next cut point on the leaving segment, or its end.
    LC_CutPt* q = p->after[t];
    LC_CutTable* lt = l->_table;
    if (!q && atEnd && lt && g < lt->count)
        q = lt->heads[g];
    // An arc join is only an inner vertex of a curve, and followToNextCut does not copy it either.
    // The stretch therefore reaches over it into the next segment, the case arcPointTowardsCut
    // handles as a way through vertex e.
    if (!q && g + 1 < l->_number && l->kindAt(g + 1) == PT_ARC_JOIN && lt && g + 1 < lt->count) {
        q = lt->heads[g + 1];
        ++g;
    }
    // Checked again because g may have moved on, and vertex g + 1 is read next.
    if (g + 1 >= l->_number || _number == 0)
        return true;
    const double tx = q ? q->x : l->x[g + 1], ty = q ? q->y : l->y[g + 1];
    const double j = std::hypot(tx - x[_number - 1], ty - y[_number - 1]);
    double ox, oy;
    if (l->xc && l->r[g + 1] != 0) {
        if (j > 50) {
            arcPointTowardsCut(0.2, tx, ty, *l, g, j, &ox, &oy);
            if (!appendTidy(roundToInt(ox), roundToInt(oy), PT_CURVE, keepPoints))
                return false;
        }
        // When another cut follows, the arrival there adds the middle point, so it is added here
        // only for a stretch that ends at a vertex.
        if (j > 5000 && !q) {
            arcPointTowardsCut(0.5, tx, ty, *l, g, j, &ox, &oy);
            if (!appendTidy(roundToInt(ox), roundToInt(oy), PT_CURVE, keepPoints))
                return false;
        }
    } else if (l->kindAt(g) == PT_CURVE || l->kindAt(g + 1) == PT_CURVE) {
        if (j > 50) {
            const double mx = (x[_number - 1] + tx) / 2, my = (y[_number - 1] + ty) / 2;
            if (!appendTidy(roundToInt(mx), roundToInt(my), PT_CURVE_END, keepPoints))
                return false;
        }
    }
    return true;
}

// Returns 0 when the walk comes back to the start cut on the side it began with, 1 when points
// could not be appended, and 2 when the contour cannot be completed. lastSide then tells on which
// side the start was reached, which the closing call needs. Sides marked used stay so after a
// failed walk.
int LC_Path::walkCutPoints(LC_CutPt* start, int side, TracedPoints points, int* lastSide) {
    const bool keepPoints = points == TracedPoints::Kept;
    LC_CutPt* p = start;
    int s = side;
    int result = -1;
    // Each walk gets its own number, so cuts stamped by earlier walks on this thread need no
    // reset.
    thread_local uint64_t walks = 0;
    const uint64_t walk = ++walks;
    while (result < 0) {
        if (!appendCutPoint(p, s, AtCut::WalkOn, points)) {
            result = 1;
            break;
        }
        // The stamp also stops a walk that meets a cut for the second time on its other side. The
        // cut's points are already appended by then, so the path is of no use after a result of 2.
        if (p->usedOn(s) || p->walk == walk) {
            result = 2;
            break;
        }
        p->markUsed(s);
        p->tracedBy = this;
        p->walk = walk;
        // This choice must match the one in appendCutPoint, or the walk would follow another
        // contour than the one whose points were added.
        const int t = (p->kind == CUT_CROSSING || p->kind == CUT_OVERLAP_OPPOSITE) ? 1 - s : s;
        LC_Path* k = p->path[t];
        int32_t i = p->seg[t];
        LC_CutPt* q = p->after[t];
        // No later cut on this segment: the walk follows the contour's vertices until a segment
        // with a cut list comes up.
        if (!q) {
            if (!k->_table || k->_table->count <= 0) {
                result = 2;
                break;
            }
            const int found = followToNextCut(*p, *k, &i, &q, keepPoints);
            if (found != 0) {
                result = found;
                break;
            }
        }
        s = q->sideOf(k, i);
        if (s < 0) {
            result = 2;
            break;
        }
        // The start is recognised before it is appended again; traceCutContour adds the closing
        // point.
        if (q == start) {
            result = s == side ? 0 : 2;
            break;
        }
        p = q;
    }
    *lastSide = s;
    return result;
}

// Copies the vertices of k after segment *seg until a segment has cuts, then stores that segment
// and its first cut. Returns 0 when found, 1 when an append fails, 2 when a full round finds
// nothing.
int LC_Path::followToNextCut(const LC_CutPt& p, LC_Path& k, int32_t* seg, LC_CutPt** next,
                             bool keepPoints) {
    LC_CutTable* kt = k._table;
    int32_t i = *seg;
    LC_CutPt* q = nullptr;
    const int32_t px = roundToInt(p.x), py = roundToInt(p.y);
    bool first = true;
    // One round of the contour at most: a table without any list would loop.
    for (int32_t steps = 0; steps <= k._number && !q; ++steps) {
        i = i + 1 >= k._number ? 0 : i + 1;
        const int kind = k.kindAt(i);
        // The start vertex is passed over because the closing point of the contour has the same
        // place and would double it.
        if (kind != PT_START && kind != PT_ARC_JOIN) {
            // The first vertex may coincide with the cut just appended; within one unit it is left
            // out to avoid a tiny segment.
            const bool skip =
                first && std::abs(int64_t(k.x[i]) - px) <= 1 && std::abs(int64_t(k.y[i]) - py) <= 1;
            first = false;
            if (!skip && !appendTidy(k.x[i], k.y[i], kind, keepPoints))
                return 1;
        }
        // Segment i begins at vertex i, so its list is looked up only after that vertex is
        // appended.
        if (i < kt->count && kt->heads[i])
            q = kt->heads[i];
    }
    *seg = i;
    *next = q;
    return q ? 0 : 2;
}

// Walks from p0 and finishes the contour: closing point, tidying at the seam, arcs, area and box.
// A result of 0 can still leave a path too small to use, with arcs and area not computed;
// extractCutContour sorts those out.
int LC_Path::traceCutContour(LC_CutPt* p0, int s0, TracedPoints points) {
    const bool keepPoints = points == TracedPoints::Kept;
    int s = s0;
    const int result = walkCutPoints(p0, s0, points, &s);
    if (_number > 0 && typ)
        typ[0] = PT_START;
    if (result != 0)
        return result;
    if (_number <= 1)
        return 0;
    if (!isClosed() && !appendCutPoint(p0, s, AtCut::CloseContour, points))
        return 1;
    // tidyTail works only at the growing end, so the place where end and start meet needs its own
    // step.
    if (!keepPoints)
        simplifyClosing(0, nullptr, CollectCuts::WhenRemoved);
    if (_number < 3 || (_number == 3 && !keepPoints))
        return 0;
    if (typ)
        typ[_number - 1] = PT_CORNER;
    if (!xc && !fitArcs())
        return 1;
    computeArea();
    computeEnclosing();
    return 0;
}

// Traces one contour into a working path and appends a compact copy to the set. Returns 0 also
// when the contour is rejected as too small, so the caller simply goes on.
int LC_Path::extractCutContour(LC_CutPt* cut, int side, LC_PathSet& set, PointInfo pointInfo,
                               OpenContours openContours) {
    const bool withPointInfo = pointInfo == PointInfo::Recorded;
    const bool keepOpen = openContours == OpenContours::Kept;
    MemPool* pool = set.pool;
    MemPool scratch;
    LC_Path* w = nullptr;
    if (pool) {
        // The working path lives in the upper half of the pool's free space, so that the
        // result can be copied compactly below it.
        int64_t h = int64_t(poolFree(pool)) / 2;
        // With 10000 bytes free, h becomes 5000, then 4992: a multiple of 8 that never exceeds
        // half the free space.
        h = ((h + 7) & ~int64_t(7)) - 8;
        const int64_t least = int64_t(sizeof(LC_BPath)) + int64_t(kMinWorkPoints) * kPointBytes;
        if (h < 96 || h < least)
            return 1;
        // scratch is a second view of the pool's own bytes and pool->used does not move, so the
        // working path is not reserved and must not be used once the copy is made.
        scratch.buffer = pool->buffer + pool->used + h;
        scratch.capacity = int32_t(h) & ~int32_t(7);
        w = newPiece(int32_t(h / 16), &scratch);
    } else {
        w = newPiece(64, nullptr);
    }
    if (!w)
        return 1;
    auto drop = [&]() {
        if (!pool)
            delete w;
    };
    // The list must exist before the walk, since cut points are recorded only while _ptinfo is
    // set.
    if (withPointInfo && !w->createPointInfoList()) {
        drop();
        return 1;
    }
    const int r =
        w->traceCutContour(cut, side, keepOpen ? TracedPoints::Kept : TracedPoints::Tidied);
    if (r != 0) {
        drop();
        return r;
    }
    // A closed contour needs three corners plus the repeated start, hence more than 3 points, and
    // some area.
    const bool accept = (keepOpen && w->_number > 1) ||
                        (w->_number > 3 && w->isClosed() && std::fabs(w->_area) > 0.0001);
    if (!accept) {
        drop();
        return 0;
    }
    bool ok = false;
    LC_Path* copy = nullptr;
    const int32_t extra = withPointInfo && w->_ptinfo ? w->_ptinfo->count : 0;
    if (w->isBezierPath())
        copy = poolOrHeapNew<LC_BPath>(pool, *w, &ok, pool, extra);
    else
        copy = poolOrHeapNew<LC_Path>(pool, *w, LC_Path::Arcs::With, &ok, pool, 0);
    drop();
    if (!copy)
        return 1;
    // Until the set accepts it, the copy belongs to this function.
    if (!ok || !set.append(copy)) {
        if (!pool)
            delete copy;
        return 1;
    }
    return 0;
}

// Starts a walk at each unused side of this contour's cuts, list by list. Walks mark sides on the
// way, so later cuts are often used already. The first error ends the work; contours appended
// before it stay in the set.
int LC_Path::extractAllCutContours(LC_PathSet& set, PointInfo pointInfo,
                                   OpenContours openContours) {
    int32_t i = -1;
    // Lists are acyclic; the bound only guards against a damaged table.
    int64_t guard = 2 * int64_t(_table->size()) + 8;
    for (LC_CutPt* head = _table->nextListHead(&i); head; head = _table->nextListHead(&i)) {
        for (LC_CutPt* p = head; p && guard-- > 0;) {
            // The side that lies on this contour's segment i also selects the link to the next cut
            // of the list.
            const int side = p->sideOf(this, i);
            if (side < 0)
                break;
            if (!p->usedOn(side)) {
                const int r = extractCutContour(p, side, set, pointInfo, openContours);
                if (r != 0)
                    return r;
            }
            p = p->after[side];
        }
    }
    return 0;
}

// Without cuts to follow, the contour goes into the set whole, as this object itself and not as a
// copy. An open or tiny one is left out with result 0 unless open contours are kept.
int LC_Path::collectCutContours(LC_PathSet& set, CutTables cutTables, PointInfo pointInfo,
                                OpenContours openContours) {
    const bool useCuts = cutTables == CutTables::Followed;
    const bool keepOpen = openContours == OpenContours::Kept;
    if (_table && useCuts && !_table->isEmpty())
        return extractAllCutContours(set, pointInfo, openContours);
    if (!(isClosed() && _number > 3) && !keepOpen)
        return 0;
    const bool fitted = xc || fitArcs();
    // Zero stands for an area not yet computed; a contour that truly has none is just computed
    // again.
    if (_area == 0)
        computeArea();
    if (rectUnset())
        computeEnclosing();
    if ((std::fabs(_area) > 0.0001 || keepOpen) && fitted)
        return set.append(this) ? 0 : 1;
    return fitted ? 0 : 1;
}
