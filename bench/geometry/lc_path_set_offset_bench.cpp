// Offsets and strokes of whole path sets, contour by contour with the pieces united:
// offsetClosed (spread and choke) and offsetPaths (stroke) of real text (DejaVu Sans at 10 pt,
// Bezier contours in micrometres, see glyph_page.h), of overlapping rounded rectangles and
// circles made of arcs, and strokes of open wavy Bezier lines and open arc chains with caps.
// Arg: lines of text, or contours for the drawn shapes.
#include "glyph_page.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace glyph_page;

constexpr double kStepAngle = 0.2;

const std::vector<Contour>& text(int lines) {
    static std::map<int, std::vector<Contour>> pages;
    auto it = pages.find(lines);
    if (it == pages.end()) {
        static Font font;
        it = pages.emplace(lines, textLines(font, lines)).first;
    }
    return it->second;
}

// One arc contour point: the segment arriving at it is an arc about (xc, yc) when r is not 0.
struct ArcPt {
    int32_t x, y, xc, yc, r;
    int kind;
};
using ArcContour = std::vector<ArcPt>;

// Counter-clockwise rounded rectangle with corner radius R: four edges and four quarter arcs,
// each given by its middle as a curve point (arcs are fitted through curve points).
ArcContour roundedRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t R) {
    const int32_t m = int32_t(std::lround(R * (1 - std::sqrt(0.5))));
    return {{x0 + R, y0, 0, 0, 0, PT_START},     {x1 - R, y0, 0, 0, 0, PT_CORNER},
            {x1 - m, y0 + m, 0, 0, 0, PT_CURVE}, {x1, y0 + R, 0, 0, 0, PT_CORNER},
            {x1, y1 - R, 0, 0, 0, PT_CORNER},    {x1 - m, y1 - m, 0, 0, 0, PT_CURVE},
            {x1 - R, y1, 0, 0, 0, PT_CORNER},    {x0 + R, y1, 0, 0, 0, PT_CORNER},
            {x0 + m, y1 - m, 0, 0, 0, PT_CURVE}, {x0, y1 - R, 0, 0, 0, PT_CORNER},
            {x0, y0 + R, 0, 0, 0, PT_CORNER},    {x0 + m, y0 + m, 0, 0, 0, PT_CURVE},
            {x0 + R, y0, 0, 0, 0, PT_CORNER}};
}

// Counter-clockwise circle of four quarter arcs.
ArcContour circle(int32_t cx, int32_t cy, int32_t R) {
    return {{cx + R, cy, 0, 0, 0, PT_START},
            {cx, cy + R, cx, cy, -R, PT_CURVE},
            {cx - R, cy, cx, cy, -R, PT_CURVE},
            {cx, cy - R, cx, cy, -R, PT_CURVE},
            {cx + R, cy, cx, cy, -R, PT_CORNER}};
}

// Rounded rectangles and circles on a grid, each overlapping its neighbours.
std::vector<ArcContour> arcShapes(int count) {
    std::vector<ArcContour> out;
    const int side = int(std::ceil(std::sqrt(double(count))));
    for (int k = 0; k < count; ++k) {
        const int32_t x = (k % side) * 9000, y = (k / side) * 9000;
        if (k % 2 == 0)
            out.push_back(roundedRect(x, y, x + 11000, y + 7000, 1500 + 100 * (k % 7)));
        else
            out.push_back(circle(x + 5000, y + 4000, 5200));
    }
    return out;
}

// Open chains of arcs bulging to alternate sides, along rows closer than their swing and of
// alternate phase, so that every chain crosses its neighbours. The chains are given by smooth
// points on the arcs (radius R over chords of step), through which the arcs are fitted.
std::vector<ArcContour> arcChains(int count) {
    std::vector<ArcContour> out;
    const double step = 4000, R = 2500, half = 2 * std::asin(step / 2 / R);
    for (int k = 0; k < count; ++k) {
        const int32_t y = k * 1500;
        ArcContour c{{0, y, 0, 0, 0, PT_START}};
        for (int i = 1; i <= 24; ++i) {
            const double up = (i + k) % 2 ? 1 : -1;
            const double cx = (i - 0.5) * step, cy = y - up * std::sqrt(R * R - step * step / 4);
            const double a0 = std::atan2(y - cy, (i - 1) * step - cx);
            for (int j = 1; j <= 4; ++j) {
                const double a = a0 - up * half * j / 4;
                const bool last = i == 24 && j == 4;
                c.push_back({int32_t(std::lround(cx + R * std::cos(a))),
                             int32_t(std::lround(cy + R * std::sin(a))), 0, 0, 0,
                             last ? PT_CORNER : PT_CURVE});
            }
        }
        out.push_back(c);
    }
    return out;
}

// Open wavy Bezier lines, seeded, of alternate phase so that each crosses its neighbours.
std::vector<Contour> wavyLines(int count) {
    std::mt19937 rng(4242);
    std::uniform_int_distribution<int32_t> amp(3000, 9000);
    std::vector<Contour> out;
    for (int k = 0; k < count; ++k) {
        const int32_t y = k * 2500;
        Contour c{{0, y, PT_START}};
        for (int i = 0; i < 20; ++i) {
            const int32_t x = i * 6000, a = (k % 2 ? -1 : 1) * amp(rng);
            c.push_back({x + 2000, y + a, PT_CURVE});
            c.push_back({x + 4000, y - a, PT_CURVE});
            c.push_back({x + 6000, y, PT_CURVE_END});
        }
        out.push_back(c);
    }
    return out;
}

LC_PathSet* arcSet(MemPool* pool, const std::vector<ArcContour>& contours) {
    LC_PathSet* s = newPoolSet(pool);
    for (const ArcContour& c : contours) {
        bool ok = false;
        void* mem = pool->take(sizeof(LC_Path));
        if (!mem)
            std::abort();
        LC_Path* p = new (mem) LC_Path(LC_Path::Arcs::With, &ok, int32_t(c.size()) + 2, pool);
        for (const ArcPt& q : c)
            p->appendArcPoint(q.x, q.y, q.kind, q.xc, q.yc, q.r);
        p->computeEnclosing();
        p->computeArea();
        p->fitArcs(); // arcs through the curve points
        s->append(p);
    }
    return s;
}

enum class Source { Text, ArcShapes, ArcChains, WavyLines };

LC_PathSet* makeSet(MemPool* pool, Source src, int arg) {
    switch (src) {
    case Source::Text:
        return kernelSet(pool, text(arg));
    case Source::ArcShapes:
        return arcSet(pool, arcShapes(arg));
    case Source::ArcChains:
        return arcSet(pool, arcChains(arg));
    case Source::WavyLines:
        return kernelSet(pool, wavyLines(arg));
    }
    return nullptr;
}

void report(benchmark::State& state, int code, LC_PathSet* r) {
    int64_t points = 0;
    if (r)
        for (PtrNode* n = r->first; n->item; n = n->next)
            points += static_cast<LC_Path*>(n->item)->_number;
    state.counters["code"] = code;
    state.counters["contours"] = r ? r->count : 0;
    state.counters["points"] = double(points);
}

// offsetClosed of a nested set: outward (spread) or inward (choke) by d.
void BM_SetOffsetClosed(benchmark::State& state, Source src, int32_t d,
                        LC_Path::OffsetDirection direction, int join) {
    Pool pool(size_t(1800) << 20);
    int code = 0;
    LC_PathSet* r = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        pool.pool.used = 0;
        LC_PathSet* s = makeSet(&pool.pool, src, int(state.range(0)));
        s->computeNesting(LC_PathSet::Clusters::Allowed);
        state.ResumeTiming();
        r = nullptr;
        code = s->offsetClosed(d, d, direction, join, kStepAngle, &r, &pool.pool);
    }
    report(state, code, r);
}
BENCHMARK_CAPTURE(BM_SetOffsetClosed, text_spread_round, Source::Text, 100,
                  LC_Path::OffsetDirection::Outward, 0)
    ->Arg(2)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetOffsetClosed, text_spread_mitre, Source::Text, 100,
                  LC_Path::OffsetDirection::Outward, 1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetOffsetClosed, text_choke_round, Source::Text, 80,
                  LC_Path::OffsetDirection::Inward, 0)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetOffsetClosed, arc_shapes_spread_round, Source::ArcShapes, 300,
                  LC_Path::OffsetDirection::Outward, 0)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetOffsetClosed, arc_shapes_choke_mitre, Source::ArcShapes, 300,
                  LC_Path::OffsetDirection::Inward, 1)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

// offsetPaths: every contour outlined as a band of width d (both sides), pieces united.
void BM_SetStroke(benchmark::State& state, Source src, int32_t d, int join, int32_t cap) {
    Pool pool(size_t(1800) << 20);
    int code = 0;
    LC_PathSet* r = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        pool.pool.used = 0;
        LC_PathSet* s = makeSet(&pool.pool, src, int(state.range(0)));
        state.ResumeTiming();
        r = nullptr;
        code = s->offsetPaths(d, d, LC_Path::LeftSide::On, LC_Path::RightSide::On, join, kStepAngle,
                              cap, cap, &r, &pool.pool);
    }
    report(state, code, r);
}
BENCHMARK_CAPTURE(BM_SetStroke, text_round, Source::Text, 120, 0, 0)
    ->Arg(2)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetStroke, text_mitre, Source::Text, 120, 1, 2)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetStroke, wavy_bezier_lines_round_caps, Source::WavyLines, 600, 0, 1)
    ->Arg(20)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetStroke, arc_chains_square_caps, Source::ArcChains, 500, 1, 2)
    ->Arg(20)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetStroke, arc_shapes_round, Source::ArcShapes, 400, 0, 0)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
