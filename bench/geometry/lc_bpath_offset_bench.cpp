// Raw stretch offsets of glyph-like Bezier outlines (round and mitre joins, curves offset by
// fitted cubics), beside Clipper's ClipperOffset and GEOS's buffer of the same outlines
// flattened to 16 points a curve. Arg: outlines, each a seeded "D" or teardrop of 2 to 4
// curves, offset outward by 300.
#include "geometry/lc_bpath.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Pt {
    double x, y;
    int kind;
};

constexpr int32_t kDistance = 300;
constexpr int kFlatSteps = 16;

std::vector<std::vector<Pt>> outlines(int count) {
    std::mt19937 rng(2718);
    std::uniform_real_distribution<double> scale(8, 12), jitter(-40, 40);
    std::vector<std::vector<Pt>> out;
    for (int k = 0; k < count; ++k) {
        const double s = scale(rng);
        auto j = [&]() { return jitter(rng); };
        if (k % 2 == 0)
            out.push_back({{0, 0, PT_START},
                           {400 * s, 0, PT_CORNER},
                           {700 * s + j(), j(), PT_CURVE},
                           {900 * s + j(), 250 * s + j(), PT_CURVE},
                           {900 * s, 500 * s, PT_CURVE_END},
                           {900 * s + j(), 750 * s + j(), PT_CURVE},
                           {700 * s + j(), 1000 * s + j(), PT_CURVE},
                           {400 * s, 1000 * s, PT_CURVE_END},
                           {0, 1000 * s, PT_CORNER},
                           {0, 0, PT_CORNER}});
        else
            out.push_back({{0, 0, PT_START},
                           {300 * s + j(), 300 * s + j(), PT_CURVE},
                           {500 * s + j(), 700 * s + j(), PT_CURVE},
                           {0, 900 * s, PT_CURVE_END},
                           {-500 * s + j(), 700 * s + j(), PT_CURVE},
                           {-300 * s + j(), 300 * s + j(), PT_CURVE},
                           {0, 0, PT_CURVE_END}});
    }
    return out;
}

std::vector<std::unique_ptr<LC_BPath>> contours(const std::vector<std::vector<Pt>>& src) {
    std::vector<std::unique_ptr<LC_BPath>> out;
    for (const auto& pts : src) {
        bool ok = false;
        auto c = std::make_unique<LC_BPath>(&ok, int32_t(pts.size()) + 4, nullptr);
        for (const Pt& p : pts)
            c->addPoint(int32_t(std::lround(p.x)), int32_t(std::lround(p.y)), p.kind, false, false);
        c->computeEnclosing();
        c->computeArea();
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<std::vector<std::pair<double, double>>>
flattened(const std::vector<std::vector<Pt>>& src) {
    std::vector<std::vector<std::pair<double, double>>> out;
    for (const auto& pts : src) {
        std::vector<std::pair<double, double>> ring{{pts[0].x, pts[0].y}};
        for (size_t i = 1; i < pts.size();) {
            if (pts[i].kind == PT_CURVE && i + 2 < pts.size()) {
                const Pt &a = pts[i - 1], &b = pts[i], &c = pts[i + 1], &d = pts[i + 2];
                for (int k = 1; k <= kFlatSteps; ++k) {
                    const double t = double(k) / kFlatSteps, u = 1 - t;
                    ring.push_back({u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x +
                                        t * t * t * d.x,
                                    u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y +
                                        t * t * t * d.y});
                }
                i += 3;
            } else {
                ring.push_back({pts[i].x, pts[i].y});
                ++i;
            }
        }
        ring.pop_back(); // the closing point
        out.push_back(ring);
    }
    return out;
}

void kernelOffset(benchmark::State& state, int join) {
    auto cs = contours(outlines(int(state.range(0))));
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
            // Outward is the right side of a clockwise outline, the left of the others.
            LC_Path* o = c->offsetStretch(kDistance, kDistance, c->_area > 0, join, &limit, false,
                                          false, 0, c->_number - 1, &clean, &ok, &pool);
            points += o ? o->_number : 0;
        }
        benchmark::DoNotOptimize(points);
    }
}

void BM_KernelBezierOffsetRound(benchmark::State& state) {
    kernelOffset(state, 0);
}
void BM_KernelBezierOffsetMitre(benchmark::State& state) {
    kernelOffset(state, 1);
}

void BM_ClipperOffsetFlattenedRound(benchmark::State& state) {
    const auto rings = flattened(outlines(int(state.range(0))));
    for (auto _ : state) {
        size_t points = 0;
        for (const auto& r : rings) {
            ClipperLib::Path path;
            for (const auto& q : r)
                path.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(q.first)),
                                                    ClipperLib::cInt(std::llround(q.second))));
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

void BM_GeosBufferFlattenedRound(benchmark::State& state) {
    const auto rings = flattened(outlines(int(state.range(0))));
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> geoms;
    for (const auto& r : rings) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, r.size() + 1, 2);
        for (size_t i = 0; i <= r.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, i, r[i % r.size()].first, r[i % r.size()].second);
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

BENCHMARK(BM_KernelBezierOffsetRound)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelBezierOffsetMitre)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperOffsetFlattenedRound)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosBufferFlattenedRound)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
