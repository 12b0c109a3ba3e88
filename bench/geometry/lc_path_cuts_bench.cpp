// Crossing search over one contour of 100,000 segments (a wavy ring traced twice with a
// shifted phase, so it crosses itself a few hundred times), beside GEOS noding the same
// polyline.
#include "geometry/lc_bpath.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kSegments = 100000;

// The angle t runs through two full turns. One turn later the wave's argument has grown by 101 pi,
// which flips its sign, so the two turns meet where sin(101 t / 2) is zero: at t = 2 pi k / 101,
// on the radius 1,000,000. Neighbouring points lie more than 100 units apart, so rounding cannot
// merge them.
std::vector<std::pair<int32_t, int32_t>> rosette() {
    std::vector<std::pair<int32_t, int32_t>> pts;
    for (int i = 0; i <= kSegments; ++i) {
        const double t = 4 * M_PI * i / kSegments;
        const double r = 1000000 + 50000 * std::sin(101 * t / 2);
        pts.push_back(
            {int32_t(std::lround(r * std::cos(t))), int32_t(std::lround(r * std::sin(t)))});
    }
    // Closes the ring exactly, whatever rounding error sine and cosine leave at 4 pi.
    pts.back() = pts.front();
    return pts;
}

// Both classes get the same corner points and no curves, so the two searches differ in the class
// and not in the geometry. The capacity is the full 100,001 points, closing point included.
std::unique_ptr<LC_Path> contour(bool bezier) {
    const auto pts = rosette();
    bool ok = false;
    std::unique_ptr<LC_Path> p;
    if (bezier)
        p = std::make_unique<LC_BPath>(&ok, int32_t(pts.size()), nullptr);
    else
        p = std::make_unique<LC_Path>(LC_Path::Arcs::Without, &ok, int32_t(pts.size()), nullptr);
    for (size_t i = 0; i < pts.size(); ++i)
        p->appendPoint(pts[i].first, pts[i].second, i == 0 ? PT_START : PT_CORNER);
    p->computeEnclosing();
    p->computeArea();
    return p;
}

void searchSelf(benchmark::State& state, bool bezier) {
    auto p = contour(bezier);
    int32_t found = 0;
    for (auto _ : state) {
        // A new table for each run keeps the cuts of the previous one out of the search. This
        // reset is part of the measured time.
        p->deleteCutTable();
        p->createCutTable();
        bool ok = false;
        found = p->findSelfCuts({.findAll = true}, &ok, 1000000);
        benchmark::DoNotOptimize(found);
    }
    state.counters["crossings"] = found;
}

void BM_LC_PathFindSelfCuts(benchmark::State& state) {
    searchSelf(state, false);
}
BENCHMARK(BM_LC_PathFindSelfCuts)->Unit(benchmark::kMillisecond);

void BM_LC_BPathFindSelfCuts(benchmark::State& state) {
    searchSelf(state, true);
}
BENCHMARK(BM_LC_BPathFindSelfCuts)->Unit(benchmark::kMillisecond);

void BM_GeosNode(benchmark::State& state) {
    const auto pts = rosette();
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, unsigned(pts.size()), 2);
    for (size_t i = 0; i < pts.size(); ++i)
        GEOSCoordSeq_setXY_r(h, seq, unsigned(i), pts[i].first, pts[i].second);
    // The line takes ownership of the sequence, so only the line is destroyed at the end, before
    // its context is finished.
    GEOSGeometry* line = GEOSGeom_createLineString_r(h, seq);
    int parts = 0;
    for (auto _ : state) {
        GEOSGeometry* noded = GEOSNode_r(h, line);
        // Counts the pieces the line is split into, not the crossings, so this counter is not
        // expected to equal that of the kernel runs.
        parts = GEOSGetNumGeometries_r(h, noded);
        GEOSGeom_destroy_r(h, noded);
    }
    state.counters["pieces"] = parts;
    GEOSGeom_destroy_r(h, line);
    GEOS_finish_r(h);
}
BENCHMARK(BM_GeosNode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
