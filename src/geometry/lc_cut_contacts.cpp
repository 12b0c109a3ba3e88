// Contact resolution on cut tables: where a contour runs back along another one the stretch
// between the two ends of the shared run is a degenerate loop, cut off by unlinking the cut
// points inside it and marking the sides of its end cut points as used.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "geometry/geo_predicates.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"

namespace {

bool inCyclic(int32_t i, int32_t a, int32_t b) {
    if (a < b)
        return a <= i && i < b;
    if (b < a)
        return i >= a || i < b;
    return false;
}

void growBy(GeoBox* box, double x, double y) {
    if (!box)
        return;
    const int32_t ix = roundToInt(x), iy = roundToInt(y);
    growBox(box, GeoBox{ix, iy, ix, iy});
}

// Window of contour k around point s: the first points outside the radius walking back and
// forth; the whole contour when every point lies inside.
void window(LC_Path& k, int32_t s, double px, double py, double radius, int32_t* w0, int32_t* w1) {
    const double r2 = radius * radius;
    auto inside = [&](int32_t i) {
        const double dx = k.x[i] - px, dy = k.y[i] - py;
        return dx * dx + dy * dy < r2;
    };
    int32_t a = s, steps = 0;
    while (steps < k._number && a >= 0 && a < k._number && inside(a)) {
        a = k.prev(a);
        ++steps;
    }
    if (steps >= k._number) {
        *w0 = 0;
        *w1 = k._number - 1;
        return;
    }
    int32_t b = s;
    steps = 0;
    while (steps < k._number && b >= 0 && b < k._number && inside(b)) {
        b = k.next(b);
        ++steps;
    }
    if (steps >= k._number) {
        *w0 = 0;
        *w1 = k._number - 1;
        return;
    }
    *w0 = a;
    *w1 = b;
}

// The cut points joining k0 and k1 that cutOffLoop(side, a, b) walks over and would unlink,
// gathered without changing anything.
void loopStretch(int side, LC_CutPt* a, LC_CutPt* b, const LC_Path* k0, const LC_Path* k1,
                 std::vector<LC_CutPt*>* out) {
    const LC_CutTable* t = a->path[side]->_table;
    if (!t)
        return;
    int32_t i = a->seg[side];
    LC_CutPt* x = t->nextCut(a, &i);
    if (x == b)
        return;
    int64_t guard = 2 * int64_t(t->size()) + 8;
    while (x && x != a && guard-- > 0) {
        int32_t iy = i;
        LC_CutPt* y = t->nextCut(x, &iy);
        const bool joins =
            (x->path[0] == k0 && x->path[1] == k1) || (x->path[0] == k1 && x->path[1] == k0);
        if (y != x && joins)
            out->push_back(x);
        if (y == b)
            break;
        x = y;
        i = iy;
    }
}

// Whether the runs of two contours from q1 to q2 (on k0) and back from q2 to q1 (on k1) close
// a loop: every other part of either contour that enters it across one run must leave it across
// a run, so the crossings listed on just one of the two stretches come in pairs. A needle of k0
// whose two edges both lie within the run's tolerance of k1 breaks this: the needle's far edge
// crosses k1's run and leaves the loop past the run's end, where nothing is listed. Cutting the
// loop would unlink that crossing while keeping the needle's far edge, and a walk round the
// needle's tip then never leaves it (a cut point met twice: code 2).
bool loopCloses(int side1, LC_CutPt* q1, LC_CutPt* q2, int side2, const LC_Path* k0,
                const LC_Path* k1) {
    std::vector<LC_CutPt*> s0, s1;
    loopStretch(side1, q1, q2, k0, k1, &s0);
    loopStretch(side2, q2, q1, k0, k1, &s1);
    if (s0.empty() && s1.empty())
        return true;
    std::sort(s0.begin(), s0.end());
    s0.erase(std::unique(s0.begin(), s0.end()), s0.end());
    std::sort(s1.begin(), s1.end());
    s1.erase(std::unique(s1.begin(), s1.end()), s1.end());
    std::vector<LC_CutPt*> once;
    std::set_symmetric_difference(s0.begin(), s0.end(), s1.begin(), s1.end(),
                                  std::back_inserter(once));
    return once.size() % 2 == 0;
}

// The directions contour k can leave the cut point (px, py) in, when the point lies inside
// one segment of a Bezier contour: a line's own direction, or for a curve its chord and the
// cosine of the widest angle between the chord and a leg of its control polygon. The tangent at
// any point of a cubic is a positive sum of those legs, and so is every chord and half-way
// tangent that its subdivision measures, so none of them lies further from the chord. False
// where that cannot be told so simply (an end of the segment, an arc contour, a wide or empty
// curve).
struct LeavingCone {
    double dx, dy, length, cosHalf;
};

bool leavingCone(const LC_Path* k, int32_t s, double px, double py, LeavingCone* c) {
    if (!k->isBezierPath() || k->_number < 2 || s < 0 || s >= k->_number ||
        k->endNear(s, px, py, 0.01) != 2)
        return false;
    int32_t i = s;
    while (i > 0 && k->typ[i] == PT_CURVE)
        --i;
    if (i >= k->_number - 1)
        i = 0;
    auto leg = [k](int32_t a, int32_t b, double* dx, double* dy) {
        *dx = double(k->x[b]) - k->x[a];
        *dy = double(k->y[b]) - k->y[a];
        return std::sqrt(*dx * *dx + *dy * *dy);
    };
    double cx, cy;
    if (i + 3 < k->_number && k->typ[i + 1] == PT_CURVE) {
        const double cl = leg(i, i + 3, &cx, &cy);
        if (!(cl >= 1))
            return false;
        double cosHalf = 1;
        for (int32_t j = i; j < i + 3; ++j) {
            double gx, gy;
            const double gl = leg(j, j + 1, &gx, &gy);
            if (gl > 0)
                cosHalf = std::min(cosHalf, (cx * gx + cy * gy) / (cl * gl));
        }
        if (!(cosHalf >= 0.26)) // wider than about 75 degrees
            return false;
        *c = LeavingCone{cx, cy, cl, cosHalf};
        return true;
    }
    if (i + 1 >= k->_number)
        return false;
    const double l = leg(i, i + 1, &cx, &cy);
    if (!(l >= 1))
        return false;
    *c = LeavingCone{cx, cy, l, 1};
    return true;
}

// Neither crossing direction of p can be a reversal (a walker arriving along one contour and
// leaving back along the other, within 3 degrees): the one contour's directions and the other
// one's reversed lie more than 10 degrees further apart than that. Most cut points of a
// crowded page cross at wide angles, and their tangents (a nearest-point search on each
// curve) were measured only to be told so.
bool surelyNoReversal(const LC_CutPt& p) {
    LeavingCone a, b;
    if (!leavingCone(p.path[0], p.seg[0], p.x, p.y, &a) ||
        !leavingCone(p.path[1], p.seg[1], p.x, p.y, &b))
        return false;
    // The half-widths ha and hb are at most 75 degrees each, so ha + hb + 13 degrees stays
    // below a half turn, where a smaller cosine is a wider angle.
    const double sa = std::sqrt(std::max(0.0, 1 - a.cosHalf * a.cosHalf));
    const double sb = std::sqrt(std::max(0.0, 1 - b.cosHalf * b.cosHalf));
    const double cosSum = a.cosHalf * b.cosHalf - sa * sb, sinSum = sa * b.cosHalf + a.cosHalf * sb;
    const double cos13 = 0.97437006478523525, sin13 = 0.22495105434386500;
    const double cosLimit = cosSum * cos13 - sinSum * sin13;
    // the cosine of the angle between a and the reverse of b
    const double cosApart = -(a.dx * b.dx + a.dy * b.dy) / (a.length * b.length);
    return cosApart < cosLimit;
}

} // namespace

bool LC_CutPt::inSegmentRange(int32_t from, int32_t to) const {
    for (int s = 0; s < 2; ++s) {
        const int32_t g = seg[s];
        const bool in = from < to ? (from <= g && g < to) : !(to <= g && g < from);
        if (!in)
            return false;
    }
    return true;
}

double LC_CutPt::distanceTo(int side, int32_t vertex, LC_Path::Heading walk) const {
    const bool forward = walk == LC_Path::Heading::Forward;
    const LC_Path& k = *path[side];
    int32_t i = forward ? k.next(seg[side]) : seg[side];
    if (i < 0 || i >= k._number)
        return 0;
    double d = std::hypot(k.x[i] - x, k.y[i] - y);
    for (int32_t steps = 0; steps < k._number; ++steps) {
        if (i == vertex || (vertex == k._number - 1 && i == 0))
            break;
        const int32_t j = forward ? k.next(i) : k.prev(i);
        if (j < 0 || j >= k._number)
            break;
        d += std::hypot(double(k.x[j]) - k.x[i], double(k.y[j]) - k.y[i]);
        i = j;
    }
    return d;
}

LC_CutPt* LC_CutTable::findNearestCut(double px, double py, int32_t* s, LC_Path* other, int32_t* t,
                                      double radius, const LC_CutPt* stop, AtStop atStop) {
    LC_Path& c = *owner;
    if (!other || count <= 0 || c._number < 2 || other->_number < 2)
        return nullptr;
    int32_t w0, w1, u0, u1;
    window(c, *s, px, py, radius, &w0, &w1);
    window(*other, *t, px, py, radius, &u0, &u1);
    const int32_t s0 = *s, t0 = *t;
    LC_CutPt* best = nullptr;
    double bestD = radius * radius;
    int32_t start = w0 - 1;
    LC_CutPt* head = nextListHead(&start);
    if (!head) {
        start = -1;
        head = nextListHead(&start);
    }
    int32_t list = start;
    for (int32_t visited = 0; head && visited < count; ++visited) {
        if (!inCyclic(list, w0, w1))
            break;
        for (LC_CutPt* q = heads[list]; q; q = successor(q, list)) {
            const int side = q->sideOf(&c, list);
            const int o = 1 - side;
            if (side >= 0 && q->path[o] == other) {
                const double d = (q->x - px) * (q->x - px) + (q->y - py) * (q->y - py);
                if (d < bestD && inCyclic(q->seg[o], u0, u1)) {
                    best = q;
                    bestD = d;
                    *s = list;
                    *t = q->seg[o];
                }
            }
            if (q == stop) {
                if (atStop == AtStop::End)
                    return best;
                best = nullptr;
                bestD = radius * radius;
                *s = s0;
                *t = t0;
            }
        }
        int32_t n = list;
        if (!nextListHead(&n)) {
            n = -1;
            nextListHead(&n);
        }
        if (n == start || n < 0 || n >= count)
            break;
        list = n;
    }
    return best;
}

int cutOffLoop(int side, LC_CutPt* from, LC_CutPt* to, GeoBox* box) {
    LC_Path* c = from->path[side];
    LC_CutTable* t = c->_table;
    if (!t)
        return 2;
    int32_t i = from->seg[side];
    LC_CutPt* x = t->nextCut(from, &i);
    int32_t endList = i;
    // Every cut point is passed at most twice (once per listing) before the walk meets from or to.
    int64_t guard = 2 * int64_t(t->size()) + 8;
    if (x != to) {
        while (x && x != from && guard-- > 0) {
            int32_t iy = i;
            LC_CutPt* y = t->nextCut(x, &iy);
            const bool foreign = (x->path[0] != from->path[0] && x->path[0] != from->path[1]) ||
                                 (x->path[1] != from->path[0] && x->path[1] != from->path[1]);
            if ((y == x && iy == i && x != from && x != to) || foreign)
                return 2;
            if (y != x) {
                if (isNearPoint(x->x, x->y, from->x, from->y, 0.01) ||
                    isNearPoint(x->x, x->y, to->x, to->y, 0.01))
                    return 2;
                growBy(box, x->x, x->y);
                unlinkCut(x);
            }
            endList = iy;
            if (y == to)
                break;
            x = y;
            i = iy;
        }
    }
    from->markUsed(1 - side);
    growBy(box, from->x, from->y);
    const int sb = to->sideOf(c, endList);
    if (sb >= 0) {
        to->markUsed(sb);
        growBy(box, to->x, to->y);
    }
    if (from == to)
        return 0;
    LC_Path* other = from->path[1 - side];
    if (other->_table) {
        int32_t j = from->seg[1 - side];
        LC_CutPt* succ = other->_table->nextCut(from, &j);
        if (succ) {
            const int ss = succ->sideOf(other, j);
            if (ss >= 0 && succ->usedOn(ss))
                from->markUsed(side);
        }
    }
    if (sb >= 0) {
        int32_t j = endList;
        LC_CutPt* succ = t->nextCut(to, &j);
        if (succ) {
            const int ss = succ->sideOf(c, j);
            if (ss >= 0 && succ->usedOn(ss))
                to->markUsed(1 - sb);
        }
    }
    return 0;
}

int32_t LC_CutTable::walkLimit(const LC_Path* p) {
    for (const WalkLimit& w : walkLimits_)
        if (w.path == p)
            return w.limit;
    // The owner's is kept in the first place, the other contour's last met in the second.
    WalkLimit& slot = walkLimits_[p == owner ? 0 : 1];
    slot.path = p;
    slot.limit = p->_number - p->countControlPoints();
    return slot.limit;
}

bool LC_CutTable::resolveReversal(LC_CutPt* p, bool rev0, bool rev1, int* status, GeoBox* box) {
    LC_Path* k0 = p->path[0];
    LC_Path* k1 = p->path[1];
    const int32_t limits[2] = {walkLimit(k0), walkLimit(k1)};
    double x1 = p->x, y1 = p->y, x2 = p->x, y2 = p->y;
    int32_t s1 = p->seg[0], t1 = p->seg[1], s2 = p->seg[0], t2 = p->seg[1];
    bool far1 = false, far2 = false, stop1 = false, stop2 = false;
    if (rev0) {
        double x, y;
        int32_t s, t;
        k0->followSharedRun(p->x, p->y, p->seg[0], LC_Path::WalkDirection::Backward, *k1, p->seg[1],
                            LC_Path::WalkDirection::Forward, &x, &y, &s, &t, &stop1, 10.0, limits);
        far1 = stop1 || !isNearPoint(x, y, p->x, p->y, 20);
        if (far1) {
            x1 = x;
            y1 = y;
            s1 = s;
            t1 = t;
        }
    }
    if (rev1 && !stop1) {
        double x, y;
        int32_t s, t;
        k0->followSharedRun(p->x, p->y, p->seg[0], LC_Path::WalkDirection::Forward, *k1, p->seg[1],
                            LC_Path::WalkDirection::Backward, &x, &y, &s, &t, &stop2, 10.0, limits);
        far2 = stop2 || !isNearPoint(x, y, p->x, p->y, 20);
        if (far2) {
            x2 = x;
            y2 = y;
            s2 = s;
            t2 = t;
        }
    }
    if (stop1) {
        *status = cutOffLoop(0, p, p, box);
        return true;
    }
    if (far1 && far2 && s1 == s2 && t1 == t2 && isNearPoint(x1, y1, x2, y2, 1.0)) {
        *status = cutOffLoop(0, p, p, box);
        return true;
    }
    if (k0 == k1 && (far1 || far2)) {
        if (s1 == t1 || s2 == t2 || isNearPoint(x1, y1, x2, y2, 20))
            far1 = far2 = false;
    }
    if (k0 != k1 && far1 && far2 && (s1 == s2 || t1 == t2) && isNearPoint(x1, y1, x2, y2, 1.0))
        far1 = far2 = false;
    if (stop2) {
        *status = cutOffLoop(0, p, p, box);
        return true;
    }
    if (!far1 && !far2)
        return false;
    LC_CutTable* t0 = k0->_table;
    LC_CutPt* q1 = p;
    LC_CutPt* q2 = p;
    if (far1) {
        q1 = t0->findNearestCut(x1, y1, &s1, k1, &t1, 140, p, AtStop::End);
        if (q1) {
            const int sd = q1->sideOf(k1, t1);
            if (sd < 0 || q1->crossDirection(sd, LC_CutPt::CrossTest::Strict) != -2)
                q1 = nullptr;
        }
    }
    if (far2) {
        q2 = t0->findNearestCut(x2, y2, &s2, k1, &t2, 140, p, AtStop::ForgetEarlier);
        if (q2) {
            const int sd = q2->sideOf(k0, s2);
            if (sd < 0 || q2->crossDirection(sd, LC_CutPt::CrossTest::Strict) != -2)
                q2 = nullptr;
        }
    }
    LC_CutPt* made[2] = {nullptr, nullptr};
    auto make = [&](double x, double y, int32_t s, int32_t t) -> LC_CutPt* {
        if (!k1->createCutTable())
            return nullptr;
        // A run that ends where an earlier resolution ended its own (the two loops share
        // that end) finds the cut point it left there: a second one at the same place would
        // stop the loop walk.
        if (LC_CutPt* there = t0->findInList(s, k1, t, x, y, 0.01, nullptr))
            return there;
        LC_CutPt* n = t0->makeCut(k0, s, k1, t, x, y, CUT_CROSSING);
        if (n) {
            t0->insert(n, s);
            k1->_table->insert(n, t);
            made[made[0] ? 1 : 0] = n;
        }
        return n;
    };
    if (!q1 && far1)
        q1 = make(x1, y1, s1, t1);
    if (!q2 && far2)
        q2 = make(x2, y2, s2, t2);
    if (!q1 || !q2 || q1 == q2)
        return false;
    const int side1 = q1->sideOf(k0, s1);
    const int side2 = q2->sideOf(k1, t2);
    if (k0 != k1 && side1 >= 0 && side2 >= 0 && !loopCloses(side1, q1, q2, side2, k0, k1)) {
        // Not a degenerate loop: P stays an ordinary crossing, and the run ends made for it go.
        for (LC_CutPt* n : made)
            if (n)
                unlinkCut(n);
        return false;
    }
    if (side1 >= 0)
        *status = cutOffLoop(side1, q1, q2, box);
    if (*status == 0 && side2 >= 0)
        *status = cutOffLoop(side2, q2, q1, box);
    return true;
}

bool LC_CutTable::resolveContacts(int* status, GeoBox* box) {
    *status = 0;
    bool any = false;
    // Contours do not change while their contacts are resolved; between calls they may.
    walkLimits_[0] = walkLimits_[1] = WalkLimit{};
    for (int32_t i = 0; i < count && *status == 0; ++i) {
        LC_CutPt* p = heads[i];
        int64_t guard = 4 * int64_t(size()) + 8;
        while (p && *status == 0 && guard-- > 0) {
            const int side = p->sideOf(owner, i);
            LC_CutPt* next = side >= 0 ? p->after[side] : nullptr;
            if (side >= 0 && !p->usedOn(side) && !surelyNoReversal(*p)) {
                const bool want[2] = {!p->usedOn(0), !p->usedOn(1)};
                int dir[2] = {0, 0};
                p->crossDirections(LC_CutPt::CrossTest::Strict, want, dir);
                const bool rev0 = want[0] && dir[0] == -2;
                const bool rev1 = want[1] && dir[1] == -2;
                if ((rev0 || rev1) && resolveReversal(p, rev0, rev1, status, box)) {
                    any = true;
                    // The loop cut off may have held the successor noted before, or p itself:
                    // an unlinked cut point keeps its sides unused, and resolving it again
                    // would cut real crossings away. Go on from p while it is listed, else
                    // from the head (what is resolved has its sides used).
                    next = listsOn(p, i) ? p->after[side] : heads[i];
                }
            }
            p = next;
        }
    }
    return any;
}

LC_CutPt* LC_Path::findCornerCut(int32_t e, int32_t k, int32_t from, int32_t to, int* side) {
    LC_CutTable* t = _table;
    if (!t || from == to || t->count <= 0)
        return nullptr;
    int32_t g = std::min(k, t->count) - 1;
    LC_CutPt* p = t->nextListHead(&g);
    if (!p) {
        g = -1;
        p = t->nextListHead(&g);
    }
    int32_t f = std::min(e, t->count);
    LC_CutPt* q = t->lastOfPrevList(&f);
    if (!q) {
        f = t->count;
        q = t->lastOfPrevList(&f);
    }
    if (!p || !q)
        return nullptr;
    const int32_t stamp = e - _number;
    bool inP = false, inQ = false;
    for (int64_t guard = 4 * int64_t(t->size()) + 8; guard > 0; --guard) {
        inP = p->inSegmentRange(from, to);
        if (p == q || inP)
            break;
        const bool carried = p->hits == stamp;
        p->hits = stamp;
        p = t->nextCut(p, &g);
        if (!p)
            return nullptr;
        if (p == q || carried)
            break;
    }
    for (int64_t guard = 4 * int64_t(t->size()) + 8; guard > 0; --guard) {
        inQ = q->inSegmentRange(from, to);
        if (q == p)
            break;
        if (inQ)
            return nullptr;
        const bool carried = q->hits == stamp;
        q->hits = stamp;
        q = t->prevCut(q, &f);
        if (!q)
            return nullptr;
        if (q == p) {
            inQ = false;
            break;
        }
        if (carried)
            return nullptr;
    }
    if (!inP && !inQ)
        return nullptr;
    if (f == g)
        return nullptr;
    bool ordered;
    if (from < to) {
        ordered = from <= f && f < g && g <= to;
    } else {
        const bool bothHigh = f >= from && g >= from && g < _number;
        const bool bothLow = f >= 0 && f <= to && g <= to;
        ordered = ((bothHigh || bothLow) && f < g) || (f > g && f >= from && g <= to);
    }
    if (!ordered)
        return nullptr;
    *side = p->sideOf(this, f);
    return *side >= 0 ? p : nullptr;
}

int LC_Path::trimCornerLoops(int32_t from, int32_t to, double width) {
    if (!_table || _number < 3)
        return 0;
    if (from < 0 || from >= _number - 1)
        from = 0;
    if (to < 1 || to >= _number)
        to = _number - 1;
    int32_t e = from;
    for (int32_t steps = 0; steps < _number && e != to; ++steps) {
        int32_t k = e;
        if (kindAt(e) == PT_MARKED) {
            const int32_t n = next(e);
            if (n >= 0 && n < _number && kindAt(n) == PT_MARKED)
                k = n;
            int side = 0;
            LC_CutPt* p = findCornerCut(e, k, from, to, &side);
            if (p) {
                const double dx = double(x[e]) - x[k], dy = double(y[e]) - y[k];
                const double f = dx * dx + dy * dy;
                const double g = (f > 4 && width * width > f) ? std::sqrt(f) : width;
                const double tol = 10 * g;
                if (isNearPoint(x[e], y[e], p->x, p->y, tol) &&
                    isNearPoint(x[k], y[k], p->x, p->y, tol)) {
                    if (p->inSegmentRange(prev(prev(e)), next(next(k))))
                        cutOffLoop(side, p, p, nullptr);
                    else if (p->distanceTo(1 - side, k, LC_Path::Heading::Backward) <= tol &&
                             p->distanceTo(side, e, LC_Path::Heading::Forward) <= tol)
                        cutOffLoop(side, p, p, nullptr);
                }
            }
        }
        e = next(k);
        if (k == to)
            break;
    }
    return 0;
}
