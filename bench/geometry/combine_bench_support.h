// What the set-boolean benchmarks share: polygons as integer points, a large pool, the kernel's
// Bezier-class sets built from them, and the same polygons for Clipper and GEOS.
#pragma once

#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <time.h>

#include "base/mem_pool.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"

namespace combine_bench {

// The calling thread's processor time: on a loaded machine wall time loses to the load.
inline double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A closed polygon without its closing point.
using Poly = std::vector<std::pair<int32_t, int32_t>>;

struct Pool {
    explicit Pool(size_t bytes) : mem(new uint8_t[bytes]) {
        pool.buffer = mem.get();
        pool.capacity = int32_t(std::min<size_t>(bytes, INT32_MAX - 8));
    }
    std::unique_ptr<uint8_t[]> mem;
    MemPool pool;
};

// One Bezier contour of corners per polygon, closed, in a set of the pool.
inline LC_PathSet* kernelSet(MemPool* pool, const std::vector<Poly>& polys) {
    LC_PathSet* s = new (pool->take(sizeof(LC_PathSet))) LC_PathSet(pool);
    for (const Poly& p : polys) {
        bool ok = false;
        LC_BPath* b = new (pool->take(sizeof(LC_BPath))) LC_BPath(&ok, int32_t(p.size()) + 2, pool);
        for (size_t i = 0; i < p.size(); ++i)
            b->addPoint(p[i].first, p[i].second, i == 0 ? PT_START : PT_CORNER, {});
        b->addPoint(p[0].first, p[0].second, PT_CORNER, {});
        b->computeEnclosing();
        b->computeArea();
        s->append(b);
    }
    return s;
}

inline ClipperLib::Paths clipperPaths(const std::vector<Poly>& polys) {
    ClipperLib::Paths out;
    for (const Poly& p : polys) {
        ClipperLib::Path q;
        for (auto& v : p)
            q.push_back({v.first, v.second});
        out.push_back(q);
    }
    return out;
}

// The polygons as one GEOS multipolygon (the caller owns it).
inline GEOSGeometry* geosPolygons(GEOSContextHandle_t h, const std::vector<Poly>& polys) {
    std::vector<GEOSGeometry*> g;
    for (const Poly& p : polys) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, unsigned(p.size() + 1), 2);
        for (size_t i = 0; i <= p.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, unsigned(i), p[i % p.size()].first,
                                 p[i % p.size()].second);
        g.push_back(GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0));
    }
    return GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, g.data(), unsigned(g.size()));
}

} // namespace combine_bench
