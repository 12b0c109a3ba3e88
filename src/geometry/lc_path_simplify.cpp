// Spike removal of arc contours: vertices where the contour runs out and comes back almost
// along itself, as offsetting and boolean combination leave them.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "geometry/geo_pool.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"

namespace {

bool near10(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    return std::llabs(int64_t(ax) - bx) <= 10 && std::llabs(int64_t(ay) - by) <= 10;
}

int64_t chebyshev(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    return std::max(std::llabs(int64_t(ax) - bx), std::llabs(int64_t(ay) - by));
}

// The turn at vertex i between its neighbours p and n: none where the neighbours meet, a half
// turn where the vertex lies between them, else the angle between the arriving and the leaving
// tangents.
double turnAngleAt(const LC_Path& c, int32_t i, int32_t p, int32_t n) {
    const int32_t *x = c.x, *y = c.y, *xc = c.xc, *yc = c.yc, *r = c.r;
    const int32_t N = c._number;
    if (near10(x[p], y[p], x[n], y[n]))
        return 0;
    if (std::min(x[p], x[n]) <= x[i] && x[i] <= std::max(x[p], x[n]) &&
        std::min(y[p], y[n]) <= y[i] && y[i] <= std::max(y[p], y[n]))
        return M_PI;
    double bx, by, fx, fy;
    const int32_t arrive = i == 0 ? N - 1 : i;
    if (xc && r[arrive] != 0) {
        arcTangent(xc[arrive], yc[arrive], r[arrive], x[i], y[i], &bx, &by);
        bx = -bx;
        by = -by;
    } else {
        unitDirection(x[i], y[i], x[p], y[p], &bx, &by);
    }
    if (xc && r[n] != 0)
        arcTangent(xc[n], yc[n], r[n], x[i], y[i], &fx, &fy);
    else
        unitDirection(x[i], y[i], x[n], y[n], &fx, &fy);
    double a = std::fabs(std::atan2(-by, bx) - std::atan2(-fy, fx));
    if (a > M_PI)
        a = 2 * M_PI - a;
    return a;
}

// Whether vertex i with turn a is a spike: a very narrow turn always; a narrow one where a
// corner meets a curve with a short arm for the tolerance, elsewhere with one arm a fifth of
// the other at most.
bool isSpikeAt(const LC_Path& c, int32_t i, int32_t p, int32_t n, double a, int32_t tol) {
    const int32_t *x = c.x, *y = c.y;
    bool candidate = false;
    const int ki = c.kindAt(i), kp = c.kindAt(p), kn = c.kindAt(n);
    if (a <= 5 * kRadiansPerDegree) {
        candidate = true;
    } else if (a <= 25 * kRadiansPerDegree) {
        const int64_t d1 = chebyshev(x[i], y[i], x[p], y[p]);
        const int64_t d2 = chebyshev(x[i], y[i], x[n], y[n]);
        const int64_t m = std::min(d1, d2);
        if (tol >= 1 && ki != PT_CURVE && (kp == PT_CURVE || kn == PT_CURVE)) {
            const int64_t F = tol / 10;
            candidate = (a <= 25 * kRadiansPerDegree && m < F) ||
                        (a <= 20 * kRadiansPerDegree && m < 2 * F) ||
                        (a <= 15 * kRadiansPerDegree && m < 3 * F) ||
                        (a <= 10 * kRadiansPerDegree && m < 4 * F);
        } else {
            candidate = a <= 10 * kRadiansPerDegree &&
                        ((d1 * 5 <= d2 && kp != PT_CURVE) || (d2 * 5 <= d1 && kn != PT_CURVE));
        }
    }
    // Long arms: only a sliver thinner than 15 counts, however narrow its angle: a spike of 1
    // degree and 150,000 units is 2,600 units wide at its base, real area of the region (the
    // difference of two stars loses up to half its area without this).
    if (candidate && chebyshev(x[i], y[i], x[p], y[p]) > 300 &&
        chebyshev(x[i], y[i], x[n], y[n]) > 300) {
        const double arm = std::sqrt(std::min(squaredDistance(x[i], y[i], x[p], y[p]),
                                              squaredDistance(x[i], y[i], x[n], y[n])));
        candidate = arm * std::sin(a) < 15;
    }
    return candidate;
}

// Looks past a neighbour that lies on top of the vertex (an open contour only backwards);
// false when there is none, or the walk comes round to the vertex.
bool stepPastCloseNeighbour(const LC_Path& c, int32_t i, int32_t& p, int32_t& n, bool closed) {
    const int32_t *x = c.x, *y = c.y;
    const int32_t N = c._number;
    if (!closed) {
        if (p >= 1 && near10(x[i], y[i], x[p], y[p])) {
            --p;
            return true;
        }
        return false;
    }
    if (near10(x[i], y[i], x[p], y[p])) {
        p = p == 1 ? N - 1 : (p == 0 ? N - 2 : p - 1);
        return p != i && p != n;
    }
    if (near10(x[i], y[i], x[n], y[n])) {
        n = n == N - 1 ? 1 : n + 1;
        return n != i && n != p;
    }
    return false;
}

// The spike's neighbours become corners (a marked one stays marked, passing the mark on when the
// spike carried one); answers the neighbour the cut-off piece starts from.
int32_t cornerSpikeEnds(LC_Path& c, int32_t i, int32_t p, int32_t n) {
    const int32_t *x = c.x, *y = c.y;
    auto setKind = [&](int32_t j, int k) {
        if (c.typ)
            c.typ[j] = static_cast<int16_t>(k);
    };
    const double dp = squaredDistance(x[i], y[i], x[p], y[p]);
    const double dn = squaredDistance(x[i], y[i], x[n], y[n]);
    if (c.kindAt(i) == PT_MARKED) {
        const bool mp = c.kindAt(p) == PT_MARKED, mn = c.kindAt(n) == PT_MARKED;
        if (mp && mn)
            setKind(dp < dn ? p : n, PT_CORNER);
        else if (mp)
            setKind(p, PT_CORNER);
        else if (mn)
            setKind(n, PT_CORNER);
    }
    int32_t from;
    if (!near10(x[p], y[p], x[n], y[n])) {
        from = dp < dn ? p : n;
        if (c.kindAt(from) != PT_MARKED)
            setKind(from, PT_CORNER);
    } else {
        if (c.kindAt(p) != PT_MARKED)
            setKind(p, PT_CORNER);
        if (c.kindAt(n) != PT_MARKED)
            setKind(n, PT_CORNER);
        from = p;
    }
    return from;
}

// A new two-point piece for the collector's pool (the heap without one); null when none can be
// made or there is no collector.
LC_Path* newSpikePiece(LC_PathSet* collector) {
    if (!collector)
        return nullptr;
    bool ok = false;
    MemPool* pool = collector->pool;
    LC_Path* piece = poolOrHeapNew<LC_Path>(pool, LC_Path::Arcs::Without, &ok, 2, pool);
    if (piece && !ok) {
        if (!pool)
            delete piece;
        piece = nullptr;
    }
    return piece;
}

// The cut-off spike as a line from its start to its tip, kept by the collector when it is longer
// than 20 units either way.
void collectSpike(LC_PathSet& collector, LC_Path* piece, const LC_Path& c, int32_t from,
                  int32_t i) {
    piece->appendArcPoint(c.x[from], c.y[from], PT_START, 0, 0, 0);
    piece->appendArcPoint(c.x[i], c.y[i], PT_CORNER, 0, 0, 0);
    piece->computeEnclosing();
    piece->computeArea();
    const GeoBox& b = piece->_encl_area;
    const bool kept = piece->_number == 2 &&
                      (int64_t(b.xmax) - b.xmin > 20 || int64_t(b.ymax) - b.ymin > 20) &&
                      collector.append(piece);
    if (!kept && !collector.pool)
        delete piece;
}

// The points between p and n leave the contour; n loses its arc where it became a corner (or
// always, when the cut wraps round the start and the points are written again from n to p).
void cutOutSpike(LC_Path& c, int32_t p, int32_t n) {
    if (n > p) {
        const int32_t old = c._number;
        c._number = p + 1;
        for (int32_t j = n; j < old; ++j) {
            const int k = c.kindAt(j);
            const bool clear = j == n && isCornerKind(k);
            const int32_t jxc = c.xc && !clear ? c.xc[j] : 0, jyc = c.xc && !clear ? c.yc[j] : 0,
                          jr = c.xc && !clear ? c.r[j] : 0;
            c.appendArcPoint(c.x[j], c.y[j], k, jxc, jyc, jr);
        }
    } else {
        const bool start = c.kindAt(0) == PT_START;
        c._number = 0;
        for (int32_t j = n; j <= p; ++j) {
            const int k = c.kindAt(j);
            const bool clear = j == n;
            c.appendArcPoint(c.x[j], c.y[j], k, c.xc && !clear ? c.xc[j] : 0,
                             c.xc && !clear ? c.yc[j] : 0, c.xc && !clear ? c.r[j] : 0);
        }
        if (c._number > 0) {
            const int k0 = c.kindAt(0);
            c.appendArcPoint(c.x[0], c.y[0], isCornerKind(k0) || k0 == PT_START ? PT_CORNER : k0, 0,
                             0, 0);
            if (start && c.typ)
                c.typ[0] = PT_START;
        }
    }
}

} // namespace

bool LC_Path::simplifyAt(int32_t i, int32_t tol, LC_PathSet* collector, CollectCuts) {
    const int32_t N = _number;
    if (N < 3 || i < 0 || i >= N)
        return false;
    const bool closed = isClosed();
    int32_t n = i == N - 1 ? 1 : i + 1;
    int32_t p = i == 0 ? N - 2 : i - 1;
    bool candidate = false;
    for (int32_t guard = 0; guard <= N; ++guard) {
        candidate = isSpikeAt(*this, i, p, n, turnAngleAt(*this, i, p, n), tol);
        if (candidate)
            break;
        if (!stepPastCloseNeighbour(*this, i, p, n, closed))
            return false;
    }
    if (!candidate)
        return false;
    LC_Path* piece = newSpikePiece(collector);
    const int32_t from = cornerSpikeEnds(*this, i, p, n);
    if (piece)
        collectSpike(*collector, piece, *this, from, i);
    cutOutSpike(*this, p, n);
    return true;
}

bool LC_Path::simplifyClosing(int32_t tol, LC_PathSet* collector, CollectCuts collect) {
    bool result = false;
    while (_number > 2 && simplifyAt(0, tol, collector, collect)) {
        result = true;
        if (_number <= 2)
            return true;
        while (_number > 2 && simplifyAt(0, tol, collector, collect)) {
        }
        if (_number <= 2)
            return true;
        while (_number > 2 && simplifyAt(1, tol, collector, collect)) {
        }
        if (_number <= 2)
            return true;
        while (_number > 2 && simplifyAt(_number - 2, tol, collector, collect)) {
        }
        if (_number <= 2)
            return true;
    }
    return result;
}

bool LC_Path::simplify(int32_t tol, LC_PathSet* collector, CollectCuts collect) {
    if (_number < 3)
        return false;
    // Work memory: the working contour and its three arrays (x, y, kinds).
    const int32_t cap = _max;
    ContourScratchBlock scratch(int32_t(sizeof(LC_Path)), cap);
    if (!scratch.valid())
        return false;
    MemPool& work = scratch.pool;
    bool ok = false;
    LC_Path* T = new (work.take(sizeof(LC_Path))) LC_Path(LC_Path::Arcs::Without, &ok, cap, &work);
    bool result = false;
    int32_t skipped = 0;
    const bool closed = isClosed();
    for (int32_t i = 0; ok && i < _number; ++i) {
        const int k = kindAt(i);
        if (k == PT_ARC_JOIN) {
            ++skipped;
            continue;
        }
        if (!T->appendArcPoint(x[i], y[i], k, 0, 0, 0)) {
            ok = false;
            break;
        }
        while (T->_number > 2 && T->simplifyAt(T->_number - 2, tol, collector, collect))
            result = true;
    }
    if (ok && closed && T->simplifyClosing(tol, collector, collect))
        result = true;
    auto release = [&]() { T->~LC_Path(); };
    if (!ok || !result) {
        release();
        return false;
    }
    if (T->_number > _max && !growCapacity(T->_number - _max)) {
        computeEnclosing();
        computeArea();
        release();
        return result;
    }
    const size_t m = size_t(T->_number);
    std::memcpy(x, T->x, m * sizeof(int32_t));
    std::memcpy(y, T->y, m * sizeof(int32_t));
    if (typ)
        std::memcpy(typ, T->typ, m * sizeof(int16_t));
    if (xc) {
        std::memset(xc, 0, m * sizeof(int32_t));
        std::memset(yc, 0, m * sizeof(int32_t));
        std::memset(r, 0, m * sizeof(int32_t));
    }
    _number = T->_number;
    if (skipped > 0 && _number > 3) {
        if (!fitArcs())
            dropArcs();
    }
    computeEnclosing();
    computeArea();
    release();
    return true;
}
