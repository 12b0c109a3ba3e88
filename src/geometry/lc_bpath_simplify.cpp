// Spike removal of Bezier contours: the tip angle is taken from the first control point that
// differs from the vertex, the decision from how far the shorter leg strays from the longer
// one, and a curved leg is cut back at its point nearest the other neighbour.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "geometry/bezier_point.h"
#include "geometry/bezier_segment.h"
#include "geometry/geo_pool.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"

namespace {

struct BPt {
    int32_t x, y;
    int kind;
};

double nearestT(const double* p, double qx, double qy) {
    return bezierClosestParam(p, qx, qy);
}

// Whether simplify surely leaves the closed contour as it is, told from its points alone. Most
// traced contours have no spike, and the working copy point by point with a spike test at each
// vertex cost more than the rest of settling a boolean's result. The answer is yes only when
// (1) copying the points one by one into the working contour gives the same points and kinds
// (none is snapped, merged, dropped or re-kinded, and no vertex but the last returns to the
// start), so every vertex simplifyAt sees has the neighbours it has here, and (2) no vertex
// can pass simplifyAt's spike test: no neighbour lies within 10 of it (that is where it looks
// past neighbours), and its legs are not within about 8 degrees of each other (28 with a
// tolerance), well wide of the 5 and 25 degrees the test takes. Anything else goes the long way.
bool keepsItsPoints(const LC_BPath& c, int32_t tol) {
    const int32_t n = c._number;
    const int32_t* x = c.x;
    const int32_t* y = c.y;
    const int16_t* typ = c.typ;
    if (n < 4 || !c.isClosed() || typ[0] == PT_CURVE)
        return false;
    // The vertex after V: a line's end, or the end of exactly two control points and a curve
    // end; -1 where the copy would not take the points as they stand.
    auto following = [&](int32_t V) -> int32_t {
        const int32_t a = V + 1;
        const int k = typ[a];
        if (k != PT_CURVE) {
            if (k == PT_CURVE_END || (isCornerKind(k) && x[a] == x[V] && y[a] == y[V]))
                return -1;
            return a;
        }
        if (V + 3 >= n || typ[V + 2] != PT_CURVE || typ[V + 3] != PT_CURVE_END)
            return -1;
        for (int32_t i = a; i <= V + 3; ++i)
            if (lc_path_detail::near3(x[i], y[i], x[i - 1], y[i - 1]) &&
                (x[i] != x[i - 1] || y[i] != y[i - 1]))
                return -1;
        if (x[V] == x[a] && x[a] == x[V + 2] && x[V + 2] == x[V + 3] && y[V] == y[a] &&
            y[a] == y[V + 2] && y[V + 2] == y[V + 3])
            return -1;
        return V + 3;
    };
    const double cut = tol > 0 ? 0.78 : 0.98; // squared cosines of 28 and 8.1 degrees
    const int32_t first = following(0);
    if (first < 0 || first >= n - 1 || (x[first] == x[0] && y[first] == y[0]))
        return false;
    // Each vertex between its neighbours; the last one met is the closing point, which stands
    // for vertex 0 between the vertex before it and the first after the start.
    int32_t L = 0, V = first, vertices = 1;
    for (;;) {
        int32_t v = V, N;
        if (V < n - 1) {
            N = following(V);
            if (N < 0 || (N < n - 1 && x[N] == x[0] && y[N] == y[0]))
                return false;
        } else {
            if (vertices < 3)
                return false;
            v = 0;
            N = first;
        }
        // simplifyAt's first look at v: a neighbour on top of it, its place between the
        // neighbours, two lines whose far ends lie within 10, the legs' directions (legEnd).
        const int64_t vx = x[v], vy = y[v];
        const int64_t lx = x[L] - vx, ly = y[L] - vy, nx = x[N] - vx, ny = y[N] - vy;
        if ((std::llabs(lx) <= 10 && std::llabs(ly) <= 10) ||
            (std::llabs(nx) <= 10 && std::llabs(ny) <= 10))
            return false;
        const bool between = ((lx <= 0 && nx >= 0) || (nx <= 0 && lx >= 0)) &&
                             ((ly <= 0 && ny >= 0) || (ny <= 0 && ly >= 0));
        if (!between) {
            const bool inC = typ[L + 1] == PT_CURVE, outC = N >= 3 && typ[N - 1] == PT_CURVE;
            if (!inC && !outC && std::llabs(lx - nx) <= 10 && std::llabs(ly - ny) <= 10)
                return false;
            int32_t l = L, e = N;
            if (inC)
                l = (x[L + 2] != vx || y[L + 2] != vy)   ? L + 2
                    : (x[L + 1] != vx || y[L + 1] != vy) ? L + 1
                                                         : L;
            if (outC)
                e = (x[N - 2] != vx || y[N - 2] != vy)   ? N - 2
                    : (x[N - 1] != vx || y[N - 1] != vy) ? N - 1
                                                         : N;
            const double ux = double(x[l]) - vx, uy = double(y[l]) - vy;
            const double wx = double(x[e]) - vx, wy = double(y[e]) - vy;
            const double dot = ux * wx + uy * wy;
            if (dot > 0 && dot * dot >= cut * ((ux * ux + uy * uy) * (wx * wx + wy * wy)))
                return false;
        }
        if (v == 0)
            return true;
        L = V;
        V = N;
        ++vertices;
    }
}

// The vertex simplifyAt looks at and the neighbours its spike test settled on.
struct SpikeAt {
    int32_t V = 0, L = 0, N = 0;
    int32_t vx = 0, vy = 0;
    bool closed = false;
};

// A leg runs from V to a neighbour, past any points lying on top of V. It is a curve when the
// segment at the neighbour's end is one: the points on top of V are no part of its shape, and
// its chord would read a curve that turns as a straight leg (the end of a band 16 units wide,
// whose sides leave its cap nearly parallel, was taken for a spike and its curved side cut back
// to that chord).
bool spikeCurveFromL(const LC_BPath& c, int32_t l) {
    return l + 3 < c._number && c.typ[l + 1] == PT_CURVE;
}

bool spikeCurveToN(const LC_BPath& c, int32_t n) {
    return n >= 3 && c.typ[n - 1] == PT_CURVE;
}

// Leg end towards a neighbour: a curve leg ends at its first control point that differs from
// V.
void spikeLegEnd(const LC_BPath& c, const SpikeAt& s, bool towardsL, double* ex, double* ey) {
    const bool curve = towardsL ? spikeCurveFromL(c, s.L) : spikeCurveToN(c, s.N);
    const int32_t anchor = towardsL ? s.L : s.N;
    if (curve) {
        const int32_t nearC = towardsL ? s.L + 2 : s.N - 2;
        const int32_t farC = towardsL ? s.L + 1 : s.N - 1;
        if (c.x[nearC] != s.vx || c.y[nearC] != s.vy) {
            *ex = c.x[nearC];
            *ey = c.y[nearC];
            return;
        }
        if (c.x[farC] != s.vx || c.y[farC] != s.vy) {
            *ex = c.x[farC];
            *ey = c.y[farC];
            return;
        }
    }
    *ex = c.x[anchor];
    *ey = c.y[anchor];
}

// The angle between the legs at V: pi where V lies within its neighbours' box or the legs are
// surely wide apart, 0 where two straight legs end together.
double spikeTipAngle(const LC_BPath& c, const SpikeAt& s) {
    const int32_t* x = c.x;
    const int32_t* y = c.y;
    const int32_t L = s.L, N = s.N, vx = s.vx, vy = s.vy;
    if (std::min(x[L], x[N]) <= vx && vx <= std::max(x[L], x[N]) && std::min(y[L], y[N]) <= vy &&
        vy <= std::max(y[L], y[N]))
        return M_PI;
    if (!spikeCurveFromL(c, L) && !spikeCurveToN(c, N) &&
        isNearPointInt(x[L], y[L], x[N], y[N], 10))
        return 0;
    double lx, ly, nx, ny, ux, uy, wx, wy;
    spikeLegEnd(c, s, true, &lx, &ly);
    spikeLegEnd(c, s, false, &nx, &ny);
    // Most legs asked lie far more than 25 degrees apart, which their plain dot product tells
    // without the two unit legs' roots and divisions: a cosine under 0.8945 (its square under
    // 0.8), a margin the rounding of either way cannot cross, answers as the unit legs would.
    const double ax = lx - vx, ay = ly - vy, bx = nx - vx, by = ny - vy;
    const double la = ax * ax + ay * ay, lb = bx * bx + by * by, dot = ax * bx + ay * by;
    if (la >= 1 && lb >= 1 && (dot <= 0 || dot * dot < 0.8 * la * lb))
        return M_PI;
    unitDirection(vx, vy, lx, ly, &ux, &uy);
    unitDirection(vx, vy, nx, ny, &wx, &wy);
    // Legs more than 25 degrees apart (cos 25 degrees is 0.906308) make no spike: the unit
    // legs' cosine tells that without the arc tangents, for most vertices asked.
    const double cosine = ux * wx + uy * wy;
    if (cosine < 0.9063 && std::fabs(ux * ux + uy * uy - 1) < 1e-9 &&
        std::fabs(wx * wx + wy * wy - 1) < 1e-9)
        return M_PI;
    double e = std::fabs(std::atan2(-uy, ux) - std::atan2(-wy, wx));
    if (e > M_PI)
        e = 2 * M_PI - e;
    return e;
}

// A spike: legs within 5 degrees, or (with a tolerance) narrower the shorter the shorter leg.
bool spikeByAngle(const SpikeAt& s, const LC_BPath& c, double e, int32_t tol) {
    if (e <= 0.08726646259971647)
        return true;
    if (!(e <= 25 * kRadiansPerDegree && tol > 0))
        return false;
    const int64_t t = tol / 10;
    const int64_t legL =
        std::max(std::llabs(int64_t(s.vx) - c.x[s.L]), std::llabs(int64_t(s.vy) - c.y[s.L]));
    const int64_t legN =
        std::max(std::llabs(int64_t(s.vx) - c.x[s.N]), std::llabs(int64_t(s.vy) - c.y[s.N]));
    const int64_t m = std::min(legL, legN);
    return (e <= 25 * kRadiansPerDegree && m < t) || (e <= 20 * kRadiansPerDegree && m < 2 * t) ||
           (e <= 15 * kRadiansPerDegree && m < 3 * t) || (e <= 10 * kRadiansPerDegree && m < 4 * t);
}

// The spike test at V, looking past neighbours that lie on top of it; true with s.L and s.N
// the neighbours of the spike.
bool spikeTest(const LC_BPath& c, SpikeAt& s, int32_t tol) {
    const int32_t Nn = c._number;
    for (int32_t guard = 0; guard <= Nn; ++guard) {
        if (spikeByAngle(s, c, spikeTipAngle(c, s), tol))
            return true;
        // Neighbours lying on top of V: look past them.
        const bool nearL = isNearPointInt(s.vx, s.vy, c.x[s.L], c.y[s.L], 10) &&
                           squaredDistance(s.vx, s.vy, c.x[s.L], c.y[s.L]) <= 100;
        const bool nearN = isNearPointInt(s.vx, s.vy, c.x[s.N], c.y[s.N], 10) &&
                           squaredDistance(s.vx, s.vy, c.x[s.N], c.y[s.N]) <= 100;
        if (s.closed) {
            if (nearL) {
                s.L = c.prev(s.L);
                if (s.L == s.V || s.L == s.N || s.L < 0)
                    return false;
                continue;
            }
            if (nearN) {
                s.N = c.next(s.N);
                if (s.N == s.V || s.N == s.L || s.N >= Nn)
                    return false;
                continue;
            }
            return false;
        }
        if (nearL && s.L > 0) {
            s.L = c.prev(s.L);
            continue;
        }
        return false;
    }
    return false;
}

// The four points of the leg's curve: the incoming one from L, the outgoing one up to N.
void spikeCurveOf(const LC_BPath& c, const SpikeAt& s, bool incoming, double* p) {
    const int32_t s0 = incoming ? s.L : s.N - 3;
    for (int k = 0; k < 4; ++k) {
        p[2 * k] = c.x[s0 + k];
        p[2 * k + 1] = c.y[s0 + k];
    }
}

void spikeCurveMidpoint(const double* p, int32_t* mx, int32_t* my) {
    bezierMidpoint(int32_t(p[0]), int32_t(p[1]), int32_t(p[2]), int32_t(p[3]), int32_t(p[4]),
                   int32_t(p[5]), int32_t(p[6]), int32_t(p[7]), mx, my);
}

// How far the shorter leg strays from the longer one (squared): g at its end, f at its
// middle where it is a curve.
void spikeDeviations(const LC_BPath& c, const SpikeAt& s, double dL, double dN, double& g,
                     double& f) {
    const int32_t* x = c.x;
    const int32_t* y = c.y;
    const int32_t L = s.L, N = s.N;
    const bool inC = spikeCurveFromL(c, L), outC = spikeCurveToN(c, N);
    if (x[L] == x[N] && y[L] == y[N]) {
        g = 0;
        if (!inC && !outC) {
            f = 0;
        } else if (inC != outC) {
            double p[8];
            spikeCurveOf(c, s, inC, p);
            int32_t mx, my;
            spikeCurveMidpoint(p, &mx, &my);
            f = distSqToLine(s.vx, s.vy, x[L], y[L], mx, my);
        } else {
            double a[8], b[8];
            spikeCurveOf(c, s, true, a);
            spikeCurveOf(c, s, false, b);
            int32_t mx, my;
            spikeCurveMidpoint(a, &mx, &my);
            f = distSqToBezier(b, mx, my);
        }
        return;
    }
    const bool refIsOut = dN > dL;
    const bool refCurve = refIsOut ? outC : inC;
    const bool shortCurve = refIsOut ? inC : outC;
    const int32_t nearA = refIsOut ? L : N, farA = refIsOut ? N : L;
    double ref[8];
    if (refCurve)
        spikeCurveOf(c, s, !refIsOut, ref);
    auto devOf = [&](double qx, double qy) {
        return refCurve ? distSqToBezier(ref, qx, qy)
                        : distSqToLine(s.vx, s.vy, x[farA], y[farA], qx, qy);
    };
    g = devOf(x[nearA], y[nearA]);
    if (!shortCurve) {
        f = g;
        return;
    }
    double p[8];
    spikeCurveOf(c, s, refIsOut, p);
    int32_t mx, my;
    spikeCurveMidpoint(p, &mx, &my);
    f = devOf(mx, my);
}

// A marked vertex that goes hands its mark's end on: the neighbour that stays marked (the
// nearer one where both are) becomes a plain corner or curve end.
void spikeUnmarkNeighbour(LC_BPath& c, const SpikeAt& s, double dL, double dN) {
    const int32_t Nn = c._number;
    auto unmark = [&](int32_t a) {
        const int32_t before = a == 0 ? Nn - 2 : a - 1;
        c.typ[a] = (a == s.L && c.typ[before] == PT_CURVE) ? PT_CURVE_END : PT_CORNER;
        if (a == 0 && s.closed)
            c.typ[Nn - 1] = c.typ[0] == PT_CURVE_END ? PT_CURVE_END : PT_CORNER;
    };
    const bool mL = c.typ[s.L] == PT_MARKED, mN = c.typ[s.N] == PT_MARKED;
    if (mL && mN)
        unmark(dN > dL ? s.L : s.N);
    else if (mL)
        unmark(s.L);
    else if (mN)
        unmark(s.N);
}

// The piece of the contour from one point to another into the collector, unless it is small
// or the collector holds it (either way round) already.
void spikeCollectPiece(const LC_BPath& c, LC_PathSet* collector, int32_t from, int32_t to) {
    const int32_t Nn = c._number;
    MemPool* pool = collector->pool;
    bool ok = false;
    LC_BPath* piece = poolOrHeapNew<LC_BPath>(pool, &ok, 10, pool);
    if (!piece)
        return;
    bool good = ok && piece->addPoint(c.x[from], c.y[from], PT_START, {.reduce = true});
    for (int32_t i = from, guard = 0; good && i != to && guard < Nn; ++guard) {
        i = i + 1 >= Nn ? 1 : i + 1;
        good = piece->addPoint(c.x[i], c.y[i], c.typ[i], {.reduce = true});
    }
    bool kept = false;
    if (good) {
        piece->computeEnclosing();
        piece->computeArea();
        const GeoBox& b = piece->_encl_area;
        if (int64_t(b.xmax) - b.xmin > 20 || int64_t(b.ymax) - b.ymin > 20) {
            bool dup = false;
            collector->forEach([&](LC_Path* other) {
                dup = dup || other->equalsWithin(*piece, 10, LC_Path::StartPoint::Fixed) ||
                      other->equalsReversedWithin(*piece, 10, LC_Path::StartPoint::Fixed);
            });
            kept = !dup && collector->append(piece);
        }
    }
    if (!kept && !pool)
        delete piece;
}

enum class Leg { kIncoming, kOutgoing };

// A point within 3 of another becomes that point.
void snapNear(BPt& q, const BPt& to) {
    if (isNearPointInt(q.x, q.y, to.x, to.y, 3)) {
        q.x = to.x;
        q.y = to.y;
    }
}

// A curved leg cut back at its point nearest the other neighbour (the incoming leg from L at
// its point nearest N, the outgoing one to N at its point nearest L): into `out` a corner at
// the cut where the kept piece is flat, else the kept piece's curve points (the incoming leg's
// end at the cut, the outgoing leg's start).
void spikeCutCurvedLeg(const LC_BPath& c, const SpikeAt& s, Leg leg, std::vector<BPt>& out) {
    const bool incoming = leg == Leg::kIncoming;
    const int32_t stays = incoming ? s.L : s.N, other = incoming ? s.N : s.L;
    const BPt kept{c.x[stays], c.y[stays], PT_CORNER};
    const BPt toward{c.x[other], c.y[other], PT_CORNER};
    double p[8], l[8], r[8];
    spikeCurveOf(c, s, incoming, p);
    splitBezierAt(p, nearestT(p, toward.x, toward.y), l, r);
    // The kept piece in the leg's direction: from L to the cut, or from the cut to N.
    const double* piece = incoming ? l : r;
    BPt cut{roundToInt(incoming ? l[6] : r[0]), roundToInt(incoming ? l[7] : r[1]), PT_CORNER};
    snapNear(cut, toward);
    const BPt& from = incoming ? kept : cut;
    const BPt& to = incoming ? cut : kept;
    if (isBezierFlat(from.x, from.y, piece[2], piece[3], piece[4], piece[5], to.x, to.y, 11, 40)) {
        if (!isNearPointInt(cut.x, cut.y, kept.x, kept.y, 3))
            out.push_back(cut);
        return;
    }
    BPt c1{roundToInt(piece[2]), roundToInt(piece[3]), PT_CURVE};
    BPt c2{roundToInt(piece[4]), roundToInt(piece[5]), PT_CURVE};
    snapNear(c1, from);
    snapNear(c2, to);
    if (incoming)
        out = {c1, c2, {cut.x, cut.y, PT_CURVE_END}};
    else
        out = {cut, c1, c2};
}

// Cutting back the longer leg to the level of the nearer neighbour: rl replaces the incoming
// leg's end, rn the outgoing leg's start.
void spikeCutBack(const LC_BPath& c, const SpikeAt& s, double dL, double dN, std::vector<BPt>& rl,
                  std::vector<BPt>& rn) {
    const int32_t* x = c.x;
    const int32_t* y = c.y;
    const int32_t L = s.L, N = s.N;
    if (isNearPointInt(x[L], y[L], x[N], y[N], 100))
        return;
    if (dN < dL && spikeCurveFromL(c, L)) {
        spikeCutCurvedLeg(c, s, Leg::kIncoming, rl);
    } else if (dN > dL && spikeCurveToN(c, N)) {
        spikeCutCurvedLeg(c, s, Leg::kOutgoing, rn);
    } else {
        const double reach = std::sqrt(squaredDistance(x[N], y[N], x[L], y[L]));
        double ux, uy;
        if (dN < dL) {
            unitDirection(x[L], y[L], s.vx, s.vy, &ux, &uy);
            rl.push_back({roundToInt(x[L] + reach * ux), roundToInt(y[L] + reach * uy), PT_CORNER});
        } else {
            unitDirection(x[N], y[N], s.vx, s.vy, &ux, &uy);
            rn.push_back({roundToInt(x[N] + reach * ux), roundToInt(y[N] + reach * uy), PT_CORNER});
        }
    }
}

} // namespace

bool LC_BPath::simplifyAt(int32_t index, int32_t tol, LC_PathSet* collector, CollectCuts collect) {
    const bool collectFlag = collect == CollectCuts::Always;
    const int32_t Nn = _number;
    if (Nn < 3 || !typ || index < 0 || index >= Nn)
        return false;
    int32_t sv = (tol + 50) / 100;
    sv = std::clamp(sv, 15, 100);
    const double s2 = double(sv) * sv;
    SpikeAt s;
    s.V = index;
    while (s.V > 0 && typ[s.V] == PT_CURVE)
        --s.V;
    s.closed = isClosed();
    if ((s.V == 0 || s.V == Nn - 1) && !s.closed)
        return false;
    if (s.V == Nn - 1)
        s.V = 0;
    const int32_t V = s.V;
    // The segments touching V: the incoming one ends at vin, the outgoing one starts at vout.
    const int32_t vin = V == 0 ? Nn - 1 : V;
    const int32_t vout = V;
    s.L = prev(V);
    s.N = next(V);
    if (s.L < 0 || s.N < 0 || s.L >= Nn || s.N >= Nn)
        return false;
    s.vx = x[V];
    s.vy = y[V];
    if (!spikeTest(*this, s, tol))
        return false;
    const int32_t L = s.L, N = s.N;

    const double dL = squaredDistance(s.vx, s.vy, x[L], y[L]);
    const double dN = squaredDistance(s.vx, s.vy, x[N], y[N]);
    double g, f;
    spikeDeviations(*this, s, dL, dN, g, f);
    bool remove = g < s2 && f < s2;
    if (!collectFlag && !remove)
        remove = (f < s2 / 4 && g < 4 * s2) || (g < s2 / 4 && f < 4 * s2);
    if (!remove && !collectFlag)
        return false;

    if (remove && typ[V] == PT_MARKED)
        spikeUnmarkNeighbour(*this, s, dL, dN);
    // Collection of the cut-off pieces.
    if (collector) {
        if (dN > dL || collectFlag)
            spikeCollectPiece(*this, collector, L, vin);
        if (dN <= dL || collectFlag)
            spikeCollectPiece(*this, collector, vout, N);
    }
    if (!remove)
        return false;

    std::vector<BPt> rl, rn;
    spikeCutBack(*this, s, dL, dN, rl, rn);

    // Rebuild: the points strictly between L's side and N's side go.
    const bool startKind = typ[0] == PT_START;
    std::vector<BPt> tail;
    if (L < N) {
        for (const BPt& q : rl)
            tail.push_back(q);
        for (const BPt& q : rn)
            tail.push_back(q);
        for (int32_t i = N; i < Nn; ++i)
            tail.push_back({x[i], y[i], typ[i]});
        _number = L + 1;
        for (const BPt& q : tail)
            if (!addPoint(q.x, q.y, q.kind, {}))
                break;
        return true;
    }
    // The removed run wraps through the seam.
    std::vector<BPt> all;
    for (const BPt& q : rn)
        all.push_back(q);
    for (int32_t i = N; i <= L; ++i)
        all.push_back({x[i], y[i], typ[i]});
    for (const BPt& q : rl)
        all.push_back(q);
    if (all.empty())
        return true;
    _number = 0;
    all[0].kind = PT_CORNER;
    for (const BPt& q : all)
        if (!addPoint(q.x, q.y, q.kind, {}))
            break;
    if (_number > 0) {
        addPoint(x[0], y[0], PT_CORNER, {});
        typ[0] = startKind ? PT_START : PT_CORNER;
    }
    return true;
}

bool LC_BPath::simplify(int32_t tol, LC_PathSet* collector, CollectCuts collect) {
    if (_number < 3 || !typ || keepsItsPoints(*this, tol))
        return false;
    const int32_t cap = _max;
    ContourScratchBlock scratch(int32_t(sizeof(LC_BPath)), cap);
    if (!scratch.valid())
        return false;
    MemPool& work = scratch.pool;
    bool ok = false;
    LC_BPath* T = new (work.take(sizeof(LC_BPath))) LC_BPath(&ok, cap, &work);
    bool changed = false;
    const bool closed = isClosed();
    for (int32_t i = 0; ok && i < _number; ++i) {
        const int k = typ[i];
        if (!T->addPoint(x[i], y[i], k, {})) {
            ok = false;
            break;
        }
        if (k == PT_CURVE)
            continue;
        while (T->_number > 2 && T->simplifyAt(T->_number - 2, tol, collector, collect))
            changed = true;
    }
    if (ok && closed && T->_number > 2 &&
        (T->x[T->_number - 1] != T->x[0] || T->y[T->_number - 1] != T->y[0])) {
        ok = T->addPoint(T->x[0], T->y[0], PT_CORNER, {});
        changed = true;
    }
    if (ok && T->isClosed() && T->simplifyClosing(tol, collector, collect))
        changed = true;
    if (ok && changed) {
        if (T->_number <= _max || growCapacity(T->_number - _max)) {
            const size_t m = size_t(T->_number);
            std::memcpy(x, T->x, m * sizeof(int32_t));
            std::memcpy(y, T->y, m * sizeof(int32_t));
            std::memcpy(typ, T->typ, m * sizeof(int16_t));
            _number = T->_number;
        }
    }
    if (changed) {
        computeEnclosing();
        computeArea();
    }
    T->~LC_BPath();
    return ok && changed;
}
