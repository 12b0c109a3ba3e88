// Raw stretch offsets of glyph-like Bezier outlines (round and mitre joins, curves offset by
// fitted cubics), beside Clipper's ClipperOffset and GEOS's buffer of the same outlines
// flattened to 16 points a curve. Arg: outlines, each a seeded "D" or teardrop of 2 to 4
// curves, offset outward by 300.
#include "geometry/lc_bpath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "offset_bench_support.h"

namespace {

// An outline point before rounding; kind takes the PT_ values of the kernel's contours. A curve is
// two PT_CURVE control points and a PT_CURVE_END, starting at whatever point precedes them.
struct Pt {
    double x, y;
    int kind;
};

constexpr int32_t kDistance = 300;
// Sixteen steps make t = k / 16 exact in binary, so the last sample of a curve falls exactly on
// its end point.
constexpr int kFlatSteps = 16;

// The fixed seed gives every benchmark in the program the same outlines for the same count. Even
// indices give the "D", odd ones the teardrop, both counter-clockwise with y upwards and closed by
// repeating the origin. With s from 8 to 12 a "D" is 8,000 to 12,000 high, so the distance of 300
// stays small beside it.
std::vector<std::vector<Pt>> outlines(int count) {
    std::mt19937 rng(2718);
    std::uniform_real_distribution<double> scale(8, 12), jitter(-40, 40);
    std::vector<std::vector<Pt>> out;
    for (int k = 0; k < count; ++k) {
        const double s = scale(rng);
        // Only control points are jittered, never the points on the outline, so neighbouring
        // pieces still meet. The braced lists below evaluate left to right, which keeps the order
        // of the random draws fixed.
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
        // Start and closing point are both exactly zero before rounding, so the contour stays
        // closed on the integer grid.
        for (const Pt& p : pts)
            c->addPoint(int32_t(std::lround(p.x)), int32_t(std::lround(p.y)), p.kind, {});
        // Box and area depend on the points, so they are computed only once the contour is
        // complete.
        c->computeEnclosing();
        c->computeArea();
        out.push_back(std::move(c));
    }
    return out;
}

// Turns each outline into a ring without its closing point. A teardrop of 7 points gives 1 + 16 +
// 16 = 33 points, 32 after the last is dropped; a "D" gives 35.
std::vector<offset_bench::Ring> flattened(const std::vector<std::vector<Pt>>& src) {
    std::vector<offset_bench::Ring> out;
    for (const auto& pts : src) {
        offset_bench::Ring ring{{pts[0].x, pts[0].y}};
        for (size_t i = 1; i < pts.size();) {
            // The index check keeps the read of the end point, two places on, inside the outline.
            if (pts[i].kind == PT_CURVE && i + 2 < pts.size()) {
                const Pt &a = pts[i - 1], &b = pts[i], &c = pts[i + 1], &d = pts[i + 2];
                // Starts at 1 because t = 0 is the point already at the back of the ring.
                for (int k = 1; k <= kFlatSteps; ++k) {
                    const double t = double(k) / kFlatSteps, u = 1 - t;
                    ring.push_back({u * u * u * a.x + 3 * u * u * t * b.x + 3 * u * t * t * c.x +
                                        t * t * t * d.x,
                                    u * u * u * a.y + 3 * u * u * t * b.y + 3 * u * t * t * c.y +
                                        t * t * t * d.y});
                }
                // Skips both control points and the end point; the next piece finds that end point
                // at i - 1 as its own start.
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
    // The contours are built before the measuring helper is called and live until it returns.
    auto cs = contours(outlines(int(state.range(0))));
    offset_bench::kernelStretchOffsets(state, cs, kDistance, join);
}

void BM_KernelBezierOffsetRound(benchmark::State& state) {
    kernelOffset(state, 0);
}
void BM_KernelBezierOffsetMitre(benchmark::State& state) {
    kernelOffset(state, 1);
}

void BM_ClipperOffsetFlattenedRound(benchmark::State& state) {
    offset_bench::clipperRoundOffsets(state, flattened(outlines(int(state.range(0)))), kDistance);
}

void BM_GeosBufferFlattenedRound(benchmark::State& state) {
    offset_bench::geosRoundBuffers(state, flattened(outlines(int(state.range(0)))), kDistance);
}

} // namespace

// All four runs take 10,000 outlines, half of each shape, so their times can be set side by side.
BENCHMARK(BM_KernelBezierOffsetRound)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelBezierOffsetMitre)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperOffsetFlattenedRound)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosBufferFlattenedRound)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
