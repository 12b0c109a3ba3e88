// Arc contours: runs of curve points become chains of biarcs, and stroke ends get caps.
#include "geometry/lc_path.h"

#include <cmath>
#include <new>

#include "geometry/geo_pool.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "geometry/tangent_spline.h"

int32_t LC_Path::arcPointsNeeded() const {
    if (!typ)
        return 0;
    const bool closed = isClosed();
    int32_t count = 0;
    for (int32_t i = 1; i < _number; ++i) {
        int before = typ[i - 1];
        if (i == 1 && closed)
            before = typ[_number - 1];
        if (typ[i] == PT_CURVE || before == PT_CURVE)
            ++count;
    }
    return count;
}

void LC_Path::toCurveRecords(CurveRecord* rec) const {
    for (int32_t i = 0; i < _number; ++i) {
        CurveRecord* c = new (rec + i) CurveRecord();
        c->x = x[i];
        c->y = y[i];
        c->kind = i == 0 ? int32_t(PT_START) : (typ ? int32_t(typ[i]) : int32_t(PT_CORNER));
    }
}

bool LC_Path::buildBiarcs(const CurveRecord* rec, int32_t first, int32_t last) {
    for (int32_t k = first; k < last; ++k) {
        const CurveRecord& P = rec[k];
        const CurveRecord& Q = rec[k + 1];
        double s1, s2, c1 = 0, c2 = 0;
        const int sign = biarcTest(P.ux, P.uy, P.tx, P.ty, Q.tx, Q.ty, &s1, &s2, &c1, &c2);
        bool straight = sign == 0;
        double R1 = 0, R2 = 0;
        if (!straight) {
            const double ratio = (1 - c2) / (1 - c1);
            R2 = P.chord / (ratio * s1 + s2);
            R1 = R2 * ratio;
            // A curve deviating less than a unit from its chord stays a line.
            if ((1 - c2) * R2 < 1 || std::fabs(R1) <= 1 || !std::isfinite(R1) || !std::isfinite(R2))
                straight = true;
        }
        if (straight) {
            if (!appendArcPoint(roundToInt(Q.x), roundToInt(Q.y), Q.kind, 0, 0, 0))
                return false;
            continue;
        }
        if (sign == -1) {
            R1 = -R1;
            R2 = -R2;
        }
        const double c1x = P.x + R1 * -P.ty, c1y = P.y + R1 * P.tx;
        const double jx = c1x + R1 * P.uy, jy = c1y + R1 * -P.ux;
        const double c2x = Q.x + R2 * -Q.ty, c2y = Q.y + R2 * Q.tx;
        if (!appendArcPoint(roundToInt(jx), roundToInt(jy), PT_ARC_JOIN, roundToInt(c1x),
                            roundToInt(c1y), roundToInt(-R1)) ||
            !appendArcPoint(roundToInt(Q.x), roundToInt(Q.y), Q.kind, roundToInt(c2x),
                            roundToInt(c2y), roundToInt(-R2)))
            return false;
    }
    return true;
}

bool LC_Path::fitArcs() {
    const int32_t n = _number;
    const int64_t need64 = int64_t(n) + arcPointsNeeded();
    auto giveUp = [this]() {
        computeEnclosing();
        computeArea();
        return false;
    };
    if (need64 > INT32_MAX / 2)
        return giveUp();
    const int32_t needed = static_cast<int32_t>(need64);
    int16_t* nt = typ;
    int32_t *nx = x, *ny = y, *nxc = xc, *nyc = yc, *nr = r;
    bool newPoints = false, newArcs = false;
    // The arrays made here go again when a later step fails; the path's own stay.
    auto dropNew = [&]() {
        if (!newArcs)
            return;
        if (newPoints)
            geoFreeArrays(_mem, nx, ny, nt);
        geoFreeArrays(_mem, nxc, nyc, nr);
    };
    if (!(_max >= needed && xc)) {
        if (!_own_mem)
            return giveUp();
        if (_max < needed) {
            newPoints = true;
            nx = geoAllocArray<int32_t>(_mem, needed);
            ny = geoAllocArray<int32_t>(_mem, needed);
            nt = typ ? geoAllocArray<int16_t>(_mem, needed) : nullptr;
        }
        newArcs = true;
        nxc = geoAllocArray<int32_t>(_mem, needed);
        nyc = geoAllocArray<int32_t>(_mem, needed);
        nr = geoAllocArray<int32_t>(_mem, needed);
        if (!nx || !ny || (typ && !nt) || !nxc || !nyc || !nr) {
            dropNew();
            return giveUp();
        }
    }
    // Working records: the free end of the pool when it is large enough (without reserving
    // it: appending below takes no pool memory), else the heap.
    CurveRecord* rec = nullptr;
    bool heapRecords = false;
    const size_t bytes = size_t(n > 0 ? n : 1) * sizeof(CurveRecord);
    if (_mem && size_t(poolFree(_mem)) >= bytes + 8) {
        uint8_t* base = _mem->buffer + _mem->used;
        const uintptr_t mis = reinterpret_cast<uintptr_t>(base) % alignof(CurveRecord);
        rec = reinterpret_cast<CurveRecord*>(base + (mis ? alignof(CurveRecord) - mis : 0));
    } else {
        rec = static_cast<CurveRecord*>(::operator new(bytes, std::nothrow));
        heapRecords = true;
    }
    if (!rec) {
        dropNew();
        return giveUp();
    }
    toCurveRecords(rec);
    if (newPoints || newArcs) {
        if (!_mem && _own_mem) {
            if (newPoints)
                freePointArrays();
            delete[] xc;
            delete[] yc;
            delete[] r;
        }
        adoptArrays(nt, nx, ny, nxc, nyc, nr, needed);
    }
    _number = 0;
    bool ok = true;
    for (int32_t i = 0; i < n && ok;) {
        const CurveRecord& c = rec[i];
        if (i == 0 || c.kind != PT_CURVE) {
            ok = appendArcPoint(roundToInt(c.x), roundToInt(c.y), c.kind, 0, 0, 0);
            ++i;
            continue;
        }
        int32_t h = i + 1 < n ? i + 1 : n - 1;
        while (h < n - 1 && rec[h].kind == PT_CURVE)
            ++h;
        tangentSpline(rec, i - 1, h, 0, n - 1);
        ok = buildBiarcs(rec, i - 1, h);
        i = h + 1;
    }
    if (heapRecords)
        ::operator delete(rec);
    computeEnclosing();
    computeArea();
    return ok;
}

bool LC_Path::addCap(double ax, double ay, double bx, double by, double dx, double dy, int style) {
    double ux, uy;
    unitDirection(ax, ay, bx, by, &ux, &uy);
    const double h = 0.5 * std::hypot(bx - ax, by - ay);
    const bool strictlyRight = (std::fabs(dx - ux) > 0.01 || std::fabs(dy - uy) > 0.01) &&
                               (std::fabs(dx + ux) > 0.01 || std::fabs(dy + uy) > 0.01) &&
                               dx * uy > dy * ux;
    const bool left = !strictlyRight;
    if (style == 0) {
        const double mx = 0.5 * (ax + bx), my = 0.5 * (ay + by);
        const int32_t cx = roundToInt(mx), cy = roundToInt(my);
        const int32_t rad = roundToInt(left ? h : -h);
        double a = std::atan2(-(ay - my), ax - mx);
        const double step = M_PI / 12;
        for (int k = 0; k < 11; ++k) {
            a += left ? step : -step;
            if (a >= 2 * M_PI)
                a -= 2 * M_PI;
            if (a < 0)
                a += 2 * M_PI;
            const double px = mx + h * std::cos(a), py = my - h * std::sin(a);
            if (!appendArcPoint(roundToInt(px), roundToInt(py), k % 2 == 0 ? PT_ARC_JOIN : PT_CURVE,
                                cx, cy, rad))
                return false;
        }
        return appendArcPoint(roundToInt(bx), roundToInt(by), PT_CORNER, cx, cy, rad);
    }
    if (style == 1) {
        const double nx = left ? -uy : uy, ny = left ? ux : -ux;
        return appendArcPoint(roundToInt(ax + h * nx), roundToInt(ay + h * ny), PT_CORNER, 0, 0,
                              0) &&
               appendArcPoint(roundToInt(bx + h * nx), roundToInt(by + h * ny), PT_CORNER, 0, 0,
                              0) &&
               appendArcPoint(roundToInt(bx), roundToInt(by), PT_CORNER, 0, 0, 0);
    }
    return appendArcPoint(roundToInt(bx), roundToInt(by), PT_CORNER, 0, 0, 0);
}
