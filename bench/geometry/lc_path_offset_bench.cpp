// Raw stretch offsets of closed line contours with round and mitre joins (the arcs of the
// round joins refitted), beside Clipper's ClipperOffset and GEOS's buffer of the same
// polygons. Arg: polygons, 24 vertices each, star-shaped, offset outward by 300.
#include "geometry/lc_path.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "offset_bench_support.h"

namespace {

using Poly = std::vector<std::pair<int32_t, int32_t>>;

constexpr int kVertices = 24;
constexpr int32_t kDistance = 300;

// The generator starts from a fixed seed, so each benchmark given the same count works on
// identical polygons.
std::vector<Poly> stars(int count) {
    std::mt19937 rng(31337);
    std::uniform_real_distribution<double> rad(3000, 5000);
    std::vector<Poly> out;
    for (int k = 0; k < count; ++k) {
        Poly p;
        for (int i = 0; i < kVertices; ++i) {
            // Angles grow by 15 degrees a step (i = 6 gives pi/2, a vertex at (0, r)), so whatever
            // radius is drawn the ring goes once round the origin without crossing itself.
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
        // Capacity is 25: the 24 vertices plus the repeated first one.
        auto c = std::make_unique<LC_Path>(LC_Path::Arcs::With, &ok, kVertices + 1, nullptr);
        for (size_t i = 0; i < p.size(); ++i)
            c->appendArcPoint(p[i].first, p[i].second, i == 0 ? PT_START : PT_CORNER, 0, 0, 0);
        // The kernel's contour is closed by repeating the start point as a corner, which rings()
        // leaves out.
        c->appendArcPoint(p[0].first, p[0].second, PT_CORNER, 0, 0, 0);
        // Both calls come after the closing point, so that they see the complete contour.
        c->computeEnclosing();
        c->computeArea();
        out.push_back(std::move(c));
    }
    return out;
}

// Takes the already rounded integer vertices, so the peers offset exactly the coordinates the
// kernel gets.
std::vector<offset_bench::Ring> rings(const std::vector<Poly>& polys) {
    std::vector<offset_bench::Ring> out;
    for (const Poly& p : polys) {
        offset_bench::Ring r;
        for (const auto& q : p)
            r.push_back({double(q.first), double(q.second)});
        out.push_back(r);
    }
    return out;
}

// join is 0 for round and 1 for mitre, as the two wrappers below pass it. The contours are built
// before the state is handed on and stay owned here until the call returns.
void kernelOffset(benchmark::State& state, int join) {
    auto cs = contours(stars(int(state.range(0))));
    offset_bench::kernelStretchOffsets(state, cs, kDistance, join);
}

void BM_KernelOffsetRound(benchmark::State& state) {
    kernelOffset(state, 0);
}
void BM_KernelOffsetMitre(benchmark::State& state) {
    kernelOffset(state, 1);
}

void BM_ClipperOffsetRound(benchmark::State& state) {
    // The temporary rings live until the whole call has finished.
    offset_bench::clipperRoundOffsets(state, rings(stars(int(state.range(0)))), kDistance);
}

void BM_GeosBufferRound(benchmark::State& state) {
    offset_bench::geosRoundBuffers(state, rings(stars(int(state.range(0)))), kDistance);
}

} // namespace

// 10000 polygons make 240,000 distinct vertices per run.
BENCHMARK(BM_KernelOffsetRound)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelOffsetMitre)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperOffsetRound)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosBufferRound)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
