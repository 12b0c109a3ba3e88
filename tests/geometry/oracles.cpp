#include "oracles.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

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

} // namespace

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

} // namespace geo_oracle
