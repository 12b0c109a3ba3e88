// Union, intersection and difference of two sets of random near-circular polygons (the second
// set offset by half a cell, so that every polygon crosses four of the other set twice; the
// kernel's limit of 100,000 crossings per search is not reached), beside Clipper and GEOS on
// the same input. Arg: polygons per set, 100 vertices each (10,000: a million vertices).
#include "combine_bench_support.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <memory>
#include <new>
#include <random>
#include <vector>

namespace {

using combine_bench::clipperPaths;
using combine_bench::geosPolygons;
using combine_bench::kernelSet;
using combine_bench::Poly;
using combine_bench::Pool;

constexpr int kVertices = 100;
constexpr int32_t kCell = 10000;

// Lays the polygons out row by row on a square grid: 1000 of them give side = 32, so 31 full rows
// and 8 in the last. The largest radius is 4800 * 1.002, about 4810, below half a cell, so
// polygons of one set never touch each other.
std::vector<Poly> polygons(int count, int32_t shift, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> rad(0.40 * kCell, 0.48 * kCell);
    std::uniform_real_distribution<double> wobble(-0.002, 0.002);
    const int side = int(std::ceil(std::sqrt(double(count))));
    std::vector<Poly> out;
    for (int k = 0; k < count; ++k) {
        const double cx = (k % side) * kCell + shift, cy = (k / side) * kCell + shift;
        Poly p;
        // One base radius per polygon, drawn before its vertices; the wobble then moves each
        // vertex by at most 0.2 percent, under 10 units.
        const double r0 = rad(rng);
        for (int i = 0; i < kVertices; ++i) {
            const double a = 2 * M_PI * i / kVertices, r = r0 * (1 + wobble(rng));
            p.push_back({int32_t(std::lround(cx + r * std::cos(a))),
                         int32_t(std::lround(cy + r * std::sin(a)))});
        }
        out.push_back(p);
    }
    return out;
}

void BM_KernelCombine(benchmark::State& state, int kind) {
    const auto a = polygons(int(state.range(0)), 0, 1);
    // The shift of 5000 puts a centre about 7071 from its four diagonal neighbours in the other
    // set. Two radii add up to at least 7984 and differ by far less than 7071, so such a pair
    // crosses and neither holds the other.
    const auto b = polygons(int(state.range(0)), kCell / 2, 2);
    Pool pool(size_t(2000) << 20);
    int code = 0;
    int32_t contours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Rewinding the pool gives the memory of the last round's inputs and result back for
        // reuse, so both sets must be rebuilt before each call and no pointer from an earlier
        // round may be used. The pause keeps this out of the time.
        pool.pool.used = 0;
        LC_PathSet* sa = kernelSet(&pool.pool, a);
        LC_PathSet* sb = kernelSet(&pool.pool, b);
        state.ResumeTiming();
        LC_PathSet* r = nullptr;
        code = sa->combine(*sb, kind, &r, &pool.pool);
        // Only the number is kept, since the result's memory goes at the next rewind; a null
        // result counts as 0.
        contours = r ? r->count : 0;
    }
    state.counters["code"] = code;
    state.counters["contours"] = contours;
}

void BM_ClipperCombine(benchmark::State& state, ClipperLib::ClipType type) {
    const auto a = clipperPaths(polygons(int(state.range(0)), 0, 1));
    const auto b = clipperPaths(polygons(int(state.range(0)), kCell / 2, 2));
    size_t rings = 0;
    for (auto _ : state) {
        // A Clipper object gathers the paths added to it, so each round needs a new one. Adding
        // the paths is therefore timed, while the conversion above is not.
        ClipperLib::Clipper c;
        c.AddPaths(a, ClipperLib::ptSubject, true);
        c.AddPaths(b, ClipperLib::ptClip, true);
        ClipperLib::Paths r;
        // Even-odd filling ignores ring direction, and as the polygons within a set are disjoint
        // each one reads as filled.
        c.Execute(type, r, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        rings = r.size();
    }
    state.counters["contours"] = double(rings);
}

void BM_GeosCombine(benchmark::State& state, int kind) {
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* a = geosPolygons(h, polygons(int(state.range(0)), 0, 1));
    GEOSGeometry* b = geosPolygons(h, polygons(int(state.range(0)), kCell / 2, 2));
    for (auto _ : state) {
        // The kind numbers match those given to the kernel; difference is a minus b, so the
        // operand order matters.
        GEOSGeometry* r = kind == 0   ? GEOSUnion_r(h, a, b)
                          : kind == 1 ? GEOSIntersection_r(h, a, b)
                                      : GEOSDifference_r(h, a, b);
        benchmark::DoNotOptimize(r);
        // Freed inside the loop, so the time includes the release and only one result is alive at
        // once.
        GEOSGeom_destroy_r(h, r);
    }
    // The geometries go before the context, because destroying them needs the handle.
    GEOSGeom_destroy_r(h, a);
    GEOSGeom_destroy_r(h, b);
    GEOS_finish_r(h);
}

} // namespace

// The second argument only becomes text in the benchmark's name, so a keyword such as union is
// accepted there.
BENCHMARK_CAPTURE(BM_KernelCombine, union, 0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KernelCombine, intersection, 1)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KernelCombine, difference, 2)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClipperCombine, union, ClipperLib::ctUnion)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClipperCombine, intersection, ClipperLib::ctIntersection)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClipperCombine, difference, ClipperLib::ctDifference)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeosCombine, union, 0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeosCombine, intersection, 1)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GeosCombine, difference, 2)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
