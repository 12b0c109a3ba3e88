// Raw stretch offsets of closed line contours with round and mitre joins (the arcs of the
// round joins refitted), beside Clipper's ClipperOffset and GEOS's buffer of the same
// polygons. Arg: polygons, 24 vertices each, star-shaped, offset outward by 300.
#include "geometry/lc_path.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using Poly = std::vector<std::pair<int32_t, int32_t>>;

constexpr int kVertices = 24;
constexpr int32_t kDistance = 300;

std::vector<Poly> stars(int count) {
    std::mt19937 rng(31337);
    std::uniform_real_distribution<double> rad(3000, 5000);
    std::vector<Poly> out;
    for (int k = 0; k < count; ++k) {
        Poly p;
        for (int i = 0; i < kVertices; ++i) {
            const double a = 2 * M_PI * i / kVertices, r = rad(rng);
            p.push_back(
                {int32_t(std::lround(r * std::cos(a))), int32_t(std::lround(r * std::sin(a)))});
        }
        out.push_back(p);
    }
    return out;
}

std::vector<std::unique_ptr<LC_Path>> contours(const std::vector<Poly>& polys) {
    std::vector<std::unique_ptr<LC_Path>> out;
    for (const Poly& p : polys) {
        bool ok = false;
        auto c = std::make_unique<LC_Path>(true, &ok, kVertices + 1, nullptr);
        for (size_t i = 0; i < p.size(); ++i)
            c->appendArcPoint(p[i].first, p[i].second, i == 0 ? PT_START : PT_CORNER, 0, 0, 0);
        c->appendArcPoint(p[0].first, p[0].second, PT_CORNER, 0, 0, 0);
        c->computeEnclosing();
        c->computeArea();
        out.push_back(std::move(c));
    }
    return out;
}

void kernelOffset(benchmark::State& state, int join) {
    const auto polys = stars(int(state.range(0)));
    auto cs = contours(polys);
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
            LC_Path* o = c->offsetStretch(kDistance, kDistance, true, join, &limit, false, false, 0,
                                          c->_number - 1, &clean, &ok, &pool);
            points += o ? o->_number : 0;
        }
        benchmark::DoNotOptimize(points);
    }
}

void BM_KernelOffsetRound(benchmark::State& state) {
    kernelOffset(state, 0);
}
void BM_KernelOffsetMitre(benchmark::State& state) {
    kernelOffset(state, 1);
}

void BM_ClipperOffsetRound(benchmark::State& state) {
    const auto polys = stars(int(state.range(0)));
    for (auto _ : state) {
        size_t points = 0;
        for (const Poly& p : polys) {
            ClipperLib::Path path;
            for (const auto& q : p)
                path.push_back(ClipperLib::IntPoint(q.first, q.second));
            ClipperLib::ClipperOffset co(2.0, 10.0);
            co.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
            ClipperLib::Paths out;
            co.Execute(out, kDistance);
            for (const auto& o : out)
                points += o.size();
        }
        benchmark::DoNotOptimize(points);
    }
}

void BM_GeosBufferRound(benchmark::State& state) {
    const auto polys = stars(int(state.range(0)));
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> geoms;
    for (const Poly& p : polys) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, p.size() + 1, 2);
        for (size_t i = 0; i <= p.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, i, p[i % p.size()].first, p[i % p.size()].second);
        geoms.push_back(
            GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0));
    }
    for (auto _ : state) {
        for (GEOSGeometry* g : geoms) {
            GEOSGeometry* b = GEOSBuffer_r(h, g, kDistance, 8);
            benchmark::DoNotOptimize(b);
            GEOSGeom_destroy_r(h, b);
        }
    }
    for (GEOSGeometry* g : geoms)
        GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
}

} // namespace

BENCHMARK(BM_KernelOffsetRound)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelOffsetMitre)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperOffsetRound)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosBufferRound)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
