// Union, intersection and difference of two random stars of n vertices each (radii 0.2R..R
// about nearly the same centre, so that the spikes cross all round), and of two sets of 2,000
// small random stars, in the kernel's Bezier class. Clipper and GEOS combine the same polygons
// in the same run; the counters give their times, the kernel's ratios to them, the size of the
// problem (vertices n, crossings k, the edges a horizontal line meets on average) and
// the kernel's time per n log2 n, per n + k and per n^2, whose spread over 2,000 .. 20,000
// vertices shows the growth. Dense stars (radii 0.05R..R, spikes crossing far more often) are
// combined the same way, all three kinds. Each run also gives the three answers' areas: the
// kernel's and Clipper's relative to GEOS's, and whether the kernel made its result again on
// a finer grid to keep the slivers that its clean-up would drop. The 50 seeded keyhole pairs of the
// normalisation tests are combined beside them the same way. Times are the thread's processor time
// (the three run on it in turn, none starts threads); a star pair runs the kernel and Clipper in
// turn three times and gives the medians.
#include "combine_bench_support.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <random>
#include <vector>

namespace {

using combine_bench::clipperPaths;
using combine_bench::geosPolygons;
using combine_bench::kernelSet;
using combine_bench::median;
using combine_bench::Poly;
using combine_bench::Pool;
using combine_bench::threadSeconds;

constexpr double kRadius = 1e6;

Poly star(std::mt19937& rng, double cx, double cy, double rmin, double rmax, int n) {
    std::uniform_real_distribution<double> rad(rmin, rmax);
    Poly p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = rad(rng);
        p.push_back({int32_t(std::lround(cx + r * std::cos(a))),
                     int32_t(std::lround(cy + r * std::sin(a)))});
    }
    return p;
}

// Operands: (0) one star each, n vertices; (2) the same with spikes from 0.05R; (1) n small stars of 12 vertices each on a grid
// (a set's own stars never meet), the second set half a cell off, so that each of its stars
// crosses its neighbours of the first.
std::vector<Poly> operand(int shape, int n, int which) {
    std::mt19937 rng(uint32_t(17 + which));
    std::vector<Poly> out;
    if (shape != 1) {
        const double inner = (shape == 2 ? 0.05 : 0.2) * kRadius;
        out.push_back(which == 0 ? star(rng, 0, 0, inner, kRadius, n)
                                 : star(rng, 3000, 2000, inner, kRadius, n));
        return out;
    }
    const double cell = 0.15 * kRadius, shift = which == 0 ? 0 : cell / 2;
    const int side = int(std::ceil(std::sqrt(double(n))));
    for (int k = 0; k < n; ++k)
        out.push_back(star(rng, (k % side) * cell + shift, (k / side) * cell + shift,
                           0.02 * kRadius, 0.07 * kRadius, 12));
    return out;
}

// Time and area of one peer run.
struct PeerRun {
    double seconds = 0;
    double area = 0;
};

PeerRun clipperRun(const std::vector<Poly>& a, const std::vector<Poly>& b, int kind) {
    const ClipperLib::Paths pa = clipperPaths(a), pb = clipperPaths(b);
    const double t0 = threadSeconds();
    ClipperLib::Clipper c;
    c.AddPaths(pa, ClipperLib::ptSubject, true);
    c.AddPaths(pb, ClipperLib::ptClip, true);
    ClipperLib::Paths r;
    c.Execute(kind == 0   ? ClipperLib::ctUnion
              : kind == 1 ? ClipperLib::ctIntersection
                          : ClipperLib::ctDifference,
              r, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    PeerRun run;
    run.seconds = threadSeconds() - t0;
    // outlines come out positive, holes negative
    for (const ClipperLib::Path& q : r)
        run.area += ClipperLib::Area(q);
    return run;
}

double clipperSeconds(const std::vector<Poly>& a, const std::vector<Poly>& b, int kind) {
    return clipperRun(a, b, kind).seconds;
}

GEOSGeometry* geosSet(GEOSContextHandle_t h, const std::vector<Poly>& polys) {
    GEOSGeometry* all = geosPolygons(h, polys);
    // The small stars of one set may overlap each other: one valid region per set.
    GEOSGeometry* region = GEOSUnaryUnion_r(h, all);
    GEOSGeom_destroy_r(h, all);
    return region;
}

PeerRun geosRun(const std::vector<Poly>& a, const std::vector<Poly>& b, int kind) {
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSGeometry* ga = geosSet(h, a);
    GEOSGeometry* gb = geosSet(h, b);
    const double t0 = threadSeconds();
    GEOSGeometry* r = kind == 0   ? GEOSUnion_r(h, ga, gb)
                      : kind == 1 ? GEOSIntersection_r(h, ga, gb)
                                  : GEOSDifference_r(h, ga, gb);
    PeerRun run;
    run.seconds = threadSeconds() - t0;
    if (r)
        GEOSArea_r(h, r, &run.area);
    GEOSGeom_destroy_r(h, r);
    GEOSGeom_destroy_r(h, ga);
    GEOSGeom_destroy_r(h, gb);
    GEOS_finish_r(h);
    return run;
}

// The area of a kernel result from its points (outlines counter-clockwise, holes clockwise;
// the stars' contours hold corners only).
double kernelArea(const LC_PathSet* s) {
    double sum = 0;
    if (s)
        s->forEach([&](LC_Path* p) {
            for (int32_t i = 0; i + 1 < p->_number; ++i)
                sum += double(p->x[i]) * p->y[i + 1] - double(p->x[i + 1]) * p->y[i];
        });
    return sum / 2;
}

// Crossings between the two operands, as the kernel's crossing search counts them (every
// meeting segment pair once).
int32_t crossings(MemPool* pool, const std::vector<Poly>& a, const std::vector<Poly>& b) {
    std::vector<Poly> both = a;
    both.insert(both.end(), b.begin(), b.end());
    pool->used = 0;
    LC_PathSet* s = kernelSet(pool, both);
    bool ok = false;
    const int32_t n = s->countCrossings(INT32_MAX - 1, &ok);
    return ok ? n : -1;
}

// Edges of both operands that a horizontal line meets, averaged over the lines at 1/8 .. 7/8 of
// their height: a sweep across the plane holds about this many edges at once.
double lineEdges(const std::vector<Poly>& a, const std::vector<Poly>& b) {
    int32_t y0 = INT32_MAX, y1 = INT32_MIN;
    for (const auto* ops : {&a, &b})
        for (const Poly& p : *ops)
            for (const auto& v : p) {
                y0 = std::min(y0, v.second);
                y1 = std::max(y1, v.second);
            }
    int64_t n = 0;
    for (int line = 1; line <= 7; ++line) {
        const double y = y0 + (double(y1) - y0) * line / 8 + 0.5;
        for (const auto* ops : {&a, &b})
            for (const Poly& p : *ops)
                for (size_t i = 0; i < p.size(); ++i) {
                    const double ya = p[i].second, yb = p[(i + 1) % p.size()].second;
                    n += (ya < y) != (yb < y);
                }
    }
    return n / 7.0;
}

// Args: shape (0 two stars, 1 two sets of small stars, 2 two dense stars), n, kind (0 union, 1 intersection,
// 2 difference).
void BM_StarCombine(benchmark::State& state) {
    const int shape = int(state.range(0)), n = int(state.range(1)), kind = int(state.range(2));
    const auto a = operand(shape, n, 0);
    const auto b = operand(shape, n, 1);
    Pool pool(size_t(1800) << 20);
    int code = 0;
    double seconds = 0, area = 0;
    SetOpTrace trace{};
    PeerRun clipperR;
    std::vector<double> kernelTimes, clipperTimes;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            state.PauseTiming();
            pool.pool.used = 0;
            LC_PathSet* sa = kernelSet(&pool.pool, a);
            LC_PathSet* sb = kernelSet(&pool.pool, b);
            trace = SetOpTrace{};
            SetOpTrace* before = setSetOpTrace(&trace);
            state.ResumeTiming();
            const double t0 = threadSeconds();
            LC_PathSet* r = nullptr;
            code = sa->combine(*sb, kind, &r, &pool.pool);
            kernelTimes.push_back(threadSeconds() - t0);
            state.PauseTiming();
            setSetOpTrace(before);
            area = kernelArea(r);
            clipperR = clipperRun(a, b, kind);
            clipperTimes.push_back(clipperR.seconds);
            state.ResumeTiming();
        }
    }
    seconds = median(kernelTimes);
    const PeerRun geosR = geosRun(a, b, kind);
    const double clipper = median(clipperTimes), geos = geosR.seconds;
    const double vertices = shape != 1 ? 2.0 * n : 24.0 * n;
    const double k = crossings(&pool.pool, a, b);
    state.counters["code"] = code;
    state.counters["crossings"] = k;
    state.counters["line_edges"] = lineEdges(a, b);
    state.counters["clipper_ms"] = clipper * 1e3;
    state.counters["geos_ms"] = geos * 1e3;
    state.counters["x_clipper"] = clipper > 0 ? seconds / clipper : 0;
    state.counters["x_geos"] = geos > 0 ? seconds / geos : 0;
    state.counters["ns_per_nlogn"] = seconds * 1e9 / (vertices * std::log2(vertices));
    state.counters["ns_per_n_k"] = seconds * 1e9 / (vertices + std::max(k, 0.0));
    state.counters["ps_per_n2"] = seconds * 1e12 / (vertices * vertices);
    state.counters["kernel_ms"] = seconds * 1e3;
    state.counters["finer_grid"] = trace.steps[STEP_FINER_GRID];
    state.counters["area_vs_geos"] = geosR.area > 0 ? (area - geosR.area) / geosR.area : 0;
    state.counters["clipper_area_vs_geos"] =
        geosR.area > 0 ? (clipperR.area - geosR.area) / geosR.area : 0;
}

void starArgs(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind < 3; ++kind) {
        for (int n : {2000, 5000, 10000, 20000})
            b->Args({0, n, kind});
        b->Args({1, 2000, kind});
    }
    for (int kind = 0; kind < 3; ++kind)
        for (int n : {5000, 10000, 20000, 50000})
            b->Args({2, n, kind});
}

} // namespace

// A keyhole: a star outline and a star hole on the same n rays, joined by a bridge along ray k
// drawn twice (outline, bridge, hole reversed, bridge back), as many producers write a glyph.
struct Keyhole {
    Poly contour;       // the keyhole contour itself (kernel and Clipper)
    Poly outline, hole; // the same region as a polygon with a hole (GEOS)
};

Keyhole keyhole(std::mt19937& rng, double cx, double cy, double R, int n) {
    const int k = int(rng() % uint32_t(n));
    const Poly o = star(rng, cx, cy, 0.7 * R, R, n);
    const Poly h = star(rng, cx, cy, 0.2 * R, 0.5 * R, n);
    Keyhole kh{{}, o, h};
    for (int i = 0; i <= n; ++i)
        kh.contour.push_back(o[(k + i) % n]);
    for (int i = 0; i <= n; ++i)
        kh.contour.push_back(h[(k - i + n) % n]);
    return kh;
}

GEOSGeometry* geosWithHole(GEOSContextHandle_t h, const Poly& outline, const Poly& hole) {
    auto ring = [h](const Poly& p) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, unsigned(p.size() + 1), 2);
        for (size_t i = 0; i <= p.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, unsigned(i), p[i % p.size()].first,
                                 p[i % p.size()].second);
        return GEOSGeom_createLinearRing_r(h, seq);
    };
    GEOSGeometry* holes[1] = {ring(hole)};
    return GEOSGeom_createPolygon_r(h, ring(outline), holes, 1);
}

// 50 seeded pairs of keyholes of 5..24 rays each, from glyph size to page size, combined one
// pair after the other (Args: kind). The kernel drops both copies of each bridge first.
void BM_KeyholeCombine(benchmark::State& state) {
    const int kind = int(state.range(0));
    std::vector<std::pair<Keyhole, Keyhole>> cases;
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        std::mt19937 rng(seed);
        const double R = std::pow(10.0, 3 + (seed % 3));
        const int n = 5 + int(rng() % 20);
        Keyhole a = keyhole(rng, 0, 0, R, n);
        Keyhole b = keyhole(rng, 0.6 * R, 0.3 * R, R, n + 3);
        cases.emplace_back(std::move(a), std::move(b));
    }
    Pool pool(size_t(64) << 20);
    int failed = 0;
    double seconds = 0;
    for (auto _ : state) {
        failed = 0;
        seconds = 0;
        for (const auto& [a, b] : cases) {
            state.PauseTiming();
            pool.pool.used = 0;
            LC_PathSet* sa = kernelSet(&pool.pool, {a.contour});
            LC_PathSet* sb = kernelSet(&pool.pool, {b.contour});
            state.ResumeTiming();
            const double t0 = threadSeconds();
            LC_PathSet* r = nullptr;
            failed += sa->combine(*sb, kind, &r, &pool.pool) != 0;
            seconds += threadSeconds() - t0;
        }
    }
    double clipper = 0, geos = 0;
    GEOSContextHandle_t h = GEOS_init_r();
    for (const auto& [a, b] : cases) {
        clipper += clipperSeconds({a.contour}, {b.contour}, kind);
        GEOSGeometry* ga = geosWithHole(h, a.outline, a.hole);
        GEOSGeometry* gb = geosWithHole(h, b.outline, b.hole);
        const double t0 = threadSeconds();
        GEOSGeometry* r = kind == 0   ? GEOSUnion_r(h, ga, gb)
                          : kind == 1 ? GEOSIntersection_r(h, ga, gb)
                                      : GEOSDifference_r(h, ga, gb);
        geos += threadSeconds() - t0;
        GEOSGeom_destroy_r(h, r);
        GEOSGeom_destroy_r(h, ga);
        GEOSGeom_destroy_r(h, gb);
    }
    GEOS_finish_r(h);
    state.counters["failed"] = failed;
    state.counters["kernel_ms"] = seconds * 1e3;
    state.counters["clipper_ms"] = clipper * 1e3;
    state.counters["geos_ms"] = geos * 1e3;
    state.counters["x_clipper"] = clipper > 0 ? seconds / clipper : 0;
    state.counters["x_geos"] = geos > 0 ? seconds / geos : 0;
}

BENCHMARK(BM_StarCombine)->Apply(starArgs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyholeCombine)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
