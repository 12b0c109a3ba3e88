// Distance from a point to one cubic Bezier (distSqToBezier) and the contour query built on it
// (nearestSegment through LC_Path::distanceTo), beside 2,001 plain samples of the same curve.
// Arg 0: points on or within 5 units of the curve; 1: points around the curve's box; 2: points
// ten box sizes away.
#include "geometry/bezier_point.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "geometry/lc_bpath.h"

namespace {

// Times a point-to-curve distance against brute-force sampling on identical input. queries() pairs
// each of six curves with 64 points, 384 in all, from a fixed seed, so both benchmarks see the
// same pairs for the same Arg and their items per second compare directly. A pair keeps its
// control points as x and y in turn, the flat array that distSqToBezier is given. The circle
// benchmark draws its own points and shares nothing with the others.
struct Query {
    std::array<double, 8> p;
    double qx, qy;
};

// Arches, S-curves, loops, long flat curves and short curves, 64 points each.
std::vector<Query> queries(int where) {
    const std::array<double, 8> curves[] = {
        {0, 0, 0, 1000, 1000, 1000, 1000, 0},  {0, 0, 1500, -800, 500, 2800, 2000, 2000},
        {0, 0, 1200, 800, -200, 800, 1000, 0}, {0, 0, 30000, 5, 60000, 5, 90000, 0},
        {0, 0, 5, 30, 15, 30, 20, 0},          {100000, 0, 100000, 55229, 55229, 100000, 0, 100000},
    };
    std::mt19937 rng(4931);
    std::uniform_real_distribution<double> unit(0, 1), side(-5, 5);
    std::vector<Query> out;
    for (const auto& p : curves) {
        // The box is that of the control points, which encloses the curve but can be larger: the
        // first arch peaks at y = 750 while its box reaches 1000.
        const double x0 = std::min({p[0], p[2], p[4], p[6]});
        const double x1 = std::max({p[0], p[2], p[4], p[6]});
        const double y0 = std::min({p[1], p[3], p[5], p[7]});
        const double y1 = std::max({p[1], p[3], p[5], p[7]});
        // The longer side sets the spread in both directions, so the flat curve, 90000 by 5, also
        // gets points far above and below it.
        const double size = std::max(x1 - x0, y1 - y0);
        for (int k = 0; k < 64; ++k) {
            double qx, qy;
            if (where == 0) {
                // Evaluates the curve at a random parameter, then shifts x and y separately by up
                // to 5.
                const double t = unit(rng), u = 1 - t;
                qx = u * u * u * p[0] + 3 * u * u * t * p[2] + 3 * u * t * t * p[4] +
                     t * t * t * p[6] + side(rng);
                qy = u * u * u * p[1] + 3 * u * u * t * p[3] + 3 * u * t * t * p[5] +
                     t * t * t * p[7] + side(rng);
            } else {
                // The offset from the centre is at most half of reach times size. For the first
                // arch, with centre 500 and size 1000, 1.2 gives coordinates from -100 to 1100,
                // and 20 gives -9500 to 10500.
                const double reach = where == 1 ? 1.2 : 20;
                qx = (x0 + x1) / 2 + (unit(rng) - 0.5) * reach * size;
                qy = (y0 + y1) / 2 + (unit(rng) - 0.5) * reach * size;
            }
            out.push_back({p, qx, qy});
        }
    }
    return out;
}

void BM_DistSqToBezier(benchmark::State& state) {
    const auto q = queries(int(state.range(0)));
    for (auto _ : state) {
        for (const Query& c : q)
            benchmark::DoNotOptimize(distSqToBezier(c.p.data(), c.qx, c.qy));
    }
    // Counts one item per query, so the reported rate is distances per second, not passes over the
    // list.
    state.SetItemsProcessed(state.iterations() * int64_t(q.size()));
}
BENCHMARK(BM_DistSqToBezier)->Arg(0)->Arg(1)->Arg(2);

void BM_DenseSamples(benchmark::State& state) {
    const auto q = queries(int(state.range(0)));
    for (auto _ : state) {
        for (const Query& c : q) {
            // Starts above any squared distance these queries can give, so the first sample
            // replaces it.
            double best = 1e300;
            for (int i = 0; i <= 2000; ++i) {
                // i = 0 and i = 2000 give exactly 0 and 1, so both end points are sampled. Every
                // sample lies on the curve, so apart from rounding the best value cannot fall
                // below the true squared distance.
                const double t = i / 2000.0, u = 1 - t;
                const auto& p = c.p;
                const double x = u * u * u * p[0] + 3 * u * u * t * p[2] + 3 * u * t * t * p[4] +
                                 t * t * t * p[6];
                const double y = u * u * u * p[1] + 3 * u * u * t * p[3] + 3 * u * t * t * p[5] +
                                 t * t * t * p[7];
                best = std::min(best, (x - c.qx) * (x - c.qx) + (y - c.qy) * (y - c.qy));
            }
            benchmark::DoNotOptimize(best);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(q.size()));
}
BENCHMARK(BM_DenseSamples)->Arg(0)->Arg(1)->Arg(2);

// A circle of radius 10,000 made of four curves, asked from points around it.
void BM_CircleDistanceTo(benchmark::State& state) {
    bool ok = false;
    LC_BPath circle(0, 0, 20000, 20000, &ok, nullptr);
    std::mt19937 rng(77);
    // The fixed seed gives the same 256 points in each run, drawn before the timed loop so that
    // their cost stays out of it.
    std::uniform_int_distribution<int32_t> c(-12000, 12000);
    std::vector<std::pair<int32_t, int32_t>> pts(256);
    for (auto& p : pts)
        p = {c(rng), c(rng)};
    for (auto _ : state) {
        for (const auto& [x, y] : pts) {
            int32_t nearest = 0;
            benchmark::DoNotOptimize(circle.distanceTo(x, y, &nearest));
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(pts.size()));
}
BENCHMARK(BM_CircleDistanceTo);

} // namespace

BENCHMARK_MAIN();
