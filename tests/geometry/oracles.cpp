#include "oracles.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <sstream>

#include "support/test_support.h"

namespace geo_oracle {

namespace {

void geosMessage(const char*, void*) {}

struct Geos {
    GEOSContextHandle_t h;
    Geos() {
        h = GEOS_init_r();
        GEOSContext_setNoticeMessageHandler_r(h, geosMessage, nullptr);
        GEOSContext_setErrorMessageHandler_r(h, geosMessage, nullptr);
    }
    ~Geos() { GEOS_finish_r(h); }
};

Geos& geos() {
    static Geos g;
    return g;
}

GEOSGeometry* polygon(const Ring& ring) {
    GEOSContextHandle_t h = geos().h;
    Ring closed = ring;
    if (closed.empty() || closed.front() != closed.back())
        closed.push_back(closed.front());
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, closed.size(), 2);
    for (size_t i = 0; i < closed.size(); ++i)
        GEOSCoordSeq_setXY_r(h, seq, i, closed[i].first, closed[i].second);
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(h, seq);
    return GEOSGeom_createPolygon_r(h, shell, nullptr, 0);
}

GEOSGeometry* lineString(const Ring& ring) {
    GEOSContextHandle_t h = geos().h;
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, ring.size(), 2);
    for (size_t i = 0; i < ring.size(); ++i)
        GEOSCoordSeq_setXY_r(h, seq, i, ring[i].first, ring[i].second);
    return GEOSGeom_createLineString_r(h, seq);
}

void collectPoints(const GEOSGeometry* g, Ring& out) {
    GEOSContextHandle_t h = geos().h;
    const int parts = GEOSGetNumGeometries_r(h, g);
    for (int i = 0; i < parts; ++i) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(h, g, i);
        const int type = GEOSGeomTypeId_r(h, part);
        if (type == GEOS_POINT) {
            double x = 0, y = 0;
            GEOSGeomGetX_r(h, part, &x);
            GEOSGeomGetY_r(h, part, &y);
            out.push_back({x, y});
        } else if (type == GEOS_GEOMETRYCOLLECTION || type == GEOS_MULTIPOINT) {
            if (part != g)
                collectPoints(part, out);
        }
    }
}

} // namespace

namespace {

double combinedArea(const Ring& a, const Ring& b, bool unite) {
    GEOSContextHandle_t h = geos().h;
    GEOSGeometry* ga = polygon(a);
    GEOSGeometry* gb = polygon(b);
    GEOSGeometry* c = unite ? GEOSUnion_r(h, ga, gb) : GEOSIntersection_r(h, ga, gb);
    double area = 0;
    if (c)
        GEOSArea_r(h, c, &area);
    GEOSGeom_destroy_r(h, c);
    GEOSGeom_destroy_r(h, ga);
    GEOSGeom_destroy_r(h, gb);
    return area;
}

} // namespace

double geosUnionArea(const Ring& a, const Ring& b) {
    return combinedArea(a, b, true);
}

double geosIntersectionArea(const Ring& a, const Ring& b) {
    return combinedArea(a, b, false);
}

Ring geosLineMeetings(const Ring& a, const Ring& b) {
    GEOSContextHandle_t h = geos().h;
    GEOSGeometry* ga = lineString(a);
    GEOSGeometry* gb = lineString(b);
    GEOSGeometry* x = GEOSIntersection_r(h, ga, gb);
    Ring out;
    if (x)
        collectPoints(x, out);
    GEOSGeom_destroy_r(h, x);
    GEOSGeom_destroy_r(h, ga);
    GEOSGeom_destroy_r(h, gb);
    return out;
}

Ring geosSelfCrossings(const Ring& line) {
    GEOSContextHandle_t h = geos().h;
    GEOSGeometry* g = lineString(line);
    GEOSGeometry* noded = GEOSNode_r(h, g);
    std::map<std::pair<double, double>, int> ends;
    const int parts = noded ? GEOSGetNumGeometries_r(h, noded) : 0;
    for (int i = 0; i < parts; ++i) {
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(h, GEOSGetGeometryN_r(h, noded, i));
        unsigned int n = 0;
        GEOSCoordSeq_getSize_r(h, seq, &n);
        for (unsigned int k : {0u, n - 1}) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(h, seq, k, &x, &y);
            ++ends[{x, y}];
        }
    }
    Ring out;
    for (const auto& [pt, count] : ends)
        if (count >= 4)
            out.push_back(pt);
    GEOSGeom_destroy_r(h, noded);
    GEOSGeom_destroy_r(h, g);
    return out;
}

double geosArea(const Ring& ring) {
    GEOSContextHandle_t h = geos().h;
    GEOSGeometry* g = polygon(ring);
    double a = 0;
    GEOSArea_r(h, g, &a);
    GEOSGeom_destroy_r(h, g);
    return a;
}

int geosLocate(const Ring& ring, double x, double y) {
    GEOSContextHandle_t h = geos().h;
    GEOSGeometry* g = polygon(ring);
    GEOSGeometry* p = GEOSGeom_createPointFromXY_r(h, x, y);
    int result = 1;
    GEOSGeometry* boundary = GEOSBoundary_r(h, g);
    double d = 1;
    GEOSDistance_r(h, boundary, p, &d);
    if (d == 0)
        result = 2;
    else if (GEOSContains_r(h, g, p) == 1)
        result = 0;
    GEOSGeom_destroy_r(h, boundary);
    GEOSGeom_destroy_r(h, p);
    GEOSGeom_destroy_r(h, g);
    return result;
}

std::string runPython(const std::string& program) {
    fptest::TempDir dir;
    const auto script = dir / "oracle.py";
    fptest::writeFile(script, program);
    const fptest::RunResult r = fptest::runProgram({fptest::python3(), script.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

std::vector<double> curveDistances(const std::vector<CurvePoint>& cases) {
    std::ostringstream py;
    py.precision(17);
    py << R"(import numpy as np
from numpy.polynomial import polynomial as P
from scipy.optimize import minimize_scalar

def distance(c):
    p = np.array(c[:8], dtype=float).reshape(4, 2)
    q = np.array(c[8:10], dtype=float)
    a = [p[0] - q, 3 * (p[1] - p[0]), 3 * (p[2] - 2 * p[1] + p[0]),
         p[3] - 3 * p[2] + 3 * p[1] - p[0]]
    cx = [v[0] for v in a]
    cy = [v[1] for v in a]
    f = P.polyadd(P.polymul(cx, cx), P.polymul(cy, cy))
    def dist(t):
        return np.sqrt(np.clip(P.polyval(t, f), 0, None))
    cand = [0.0, 1.0]
    df = np.trim_zeros(np.array(P.polyder(f)), 'b')
    if len(df) > 1:
        for r in np.roots(df[::-1]):
            if abs(r.imag) < 1e-7 and -1e-9 <= r.real <= 1 + 1e-9:
                cand.append(min(max(r.real, 0.0), 1.0))
    ts = np.linspace(0, 1, 20001)
    k = int(np.argmin(dist(ts)))
    res = minimize_scalar(dist, bounds=(ts[max(k - 1, 0)], ts[min(k + 1, 20000)]),
                          method='bounded', options={'xatol': 1e-14})
    cand.append(res.x)
    return float(min(dist(np.array(cand))))

cases = [
)";
    for (const CurvePoint& c : cases) {
        py << " [";
        for (double v : c.curve)
            py << v << ", ";
        py << c.qx << ", " << c.qy << "],\n";
    }
    py << "]\nfor c in cases:\n    print(repr(distance(c)))\n";
    std::istringstream out(runPython(py.str()));
    std::vector<double> result;
    double d;
    while (out >> d)
        result.push_back(d);
    EXPECT_EQ(result.size(), cases.size());
    result.resize(cases.size(), -1);
    return result;
}

} // namespace geo_oracle
