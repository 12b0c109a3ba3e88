// What the two stretch-offset benchmarks share: the kernel's raw offset of every contour in a
// loop over one reused pool, and the same outlines offset by Clipper's ClipperOffset and
// buffered by GEOS, both with round joins.
#pragma once

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/mem_pool.h"
#include "geometry/lc_path.h"

namespace offset_bench {

// A closed outline without its closing point.
using Ring = std::vector<std::pair<double, double>>;

// Raw offsets of the whole contours by `distance` with the join kind; outward is the right
// side of a counter-clockwise contour (positive area), the left of the others.
template <typename Contour>
void kernelStretchOffsets(benchmark::State& state, std::vector<std::unique_ptr<Contour>>& cs,
                          int32_t distance, int join) {
    std::vector<uint8_t> block(1 << 20);
    MemPool pool;
    pool.buffer = block.data();
    pool.capacity = int32_t(block.size());
    double limit = 0.5;
    for (auto _ : state) {
        int64_t points = 0;
        for (auto& c : cs) {
            pool.used = 0;
            bool clean = false, ok = false;
            LC_Path* o = c->offsetStretch(
                distance, distance,
                (c->_area > 0) ? LC_Path::OffsetSide::Right : LC_Path::OffsetSide::Left, join,
                &limit, LC_Path::StretchEnd::Square, LC_Path::StretchEnd::Square, 0, c->_number - 1,
                &clean, &ok, &pool);
            points += o ? o->_number : 0;
        }
        benchmark::DoNotOptimize(points);
    }
}

inline void clipperRoundOffsets(benchmark::State& state, const std::vector<Ring>& rings,
                                int32_t distance) {
    for (auto _ : state) {
        size_t points = 0;
        for (const Ring& r : rings) {
            ClipperLib::Path path;
            for (const auto& q : r)
                path.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(q.first)),
                                                    ClipperLib::cInt(std::llround(q.second))));
            ClipperLib::ClipperOffset co(2.0, 10.0);
            co.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
            ClipperLib::Paths out;
            co.Execute(out, distance);
            for (const auto& o : out)
                points += o.size();
        }
        benchmark::DoNotOptimize(points);
    }
}

inline void geosRoundBuffers(benchmark::State& state, const std::vector<Ring>& rings,
                             int32_t distance) {
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> geoms;
    for (const Ring& r : rings) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, r.size() + 1, 2);
        for (size_t i = 0; i <= r.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, i, r[i % r.size()].first, r[i % r.size()].second);
        geoms.push_back(
            GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0));
    }
    for (auto _ : state) {
        for (GEOSGeometry* g : geoms) {
            GEOSGeometry* b = GEOSBuffer_r(h, g, distance, 8);
            benchmark::DoNotOptimize(b);
            GEOSGeom_destroy_r(h, b);
        }
    }
    for (GEOSGeometry* g : geoms)
        GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
}

} // namespace offset_bench
