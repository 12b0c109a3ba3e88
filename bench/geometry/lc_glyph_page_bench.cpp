// Booleans of a page of real text: DejaVu Sans glyph outlines at 10 pt on 12 pt (Bezier
// contours in micrometres, see glyph_page.h) combined with a grid of 12 rectangles whose
// edges cut through glyphs (union, intersection, difference), and the text normalised on its
// own, set normally and with the glyphs pulled into each other (tracking 0.8). Arg: lines of
// 170 mm (40 lines: about 3,300 glyphs, 5,000 contours).
#include "glyph_page.h"

#include <benchmark/benchmark.h>

namespace {

using namespace glyph_page;

const std::vector<Contour>& page(int lines, double tracking) {
    static std::map<std::pair<int, double>, std::vector<Contour>> pages;
    auto it = pages.find({lines, tracking});
    if (it == pages.end()) {
        static Font font;
        it = pages
                 .emplace(std::make_pair(lines, tracking),
                          textLines(font, lines, 10, 12, 170, tracking))
                 .first;
    }
    return it->second;
}

void BM_GlyphPageCombine(benchmark::State& state, int kind) {
    const auto& text = page(int(state.range(0)), 1);
    const auto boxes = rectangles(4, 3, 30000, 40000);
    Pool pool(size_t(1800) << 20);
    int code = 0;
    int32_t contours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pool.pool.used = 0;
        LC_PathSet* a = kernelSet(&pool.pool, text);
        LC_PathSet* b = kernelSet(&pool.pool, boxes);
        state.ResumeTiming();
        LC_PathSet* r = nullptr;
        code = a->combine(*b, kind, &r, &pool.pool);
        contours = r ? r->count : 0;
    }
    state.counters["code"] = code;
    state.counters["contours"] = contours;
    state.counters["text_contours"] = double(text.size());
    state.counters["text_points"] = double(pointCount(text));
}
BENCHMARK_CAPTURE(BM_GlyphPageCombine, union, 0)->Arg(5)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GlyphPageCombine, intersection, 1)
    ->Arg(5)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GlyphPageCombine, difference, 2)
    ->Arg(5)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond);

void BM_GlyphPageNormalize(benchmark::State& state, double tracking) {
    const auto& text = page(int(state.range(0)), tracking);
    Pool pool(size_t(1800) << 20);
    int code = 0;
    int32_t contours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pool.pool.used = 0;
        LC_PathSet* a = kernelSet(&pool.pool, text);
        state.ResumeTiming();
        LC_PathSet* r = nullptr;
        code = a->normalize(&r, &pool.pool);
        contours = r ? r->count : 0;
    }
    state.counters["code"] = code;
    state.counters["contours"] = contours;
    state.counters["text_contours"] = double(text.size());
}
BENCHMARK_CAPTURE(BM_GlyphPageNormalize, set, 1.0)->Arg(5)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GlyphPageNormalize, overlapping, 0.8)
    ->Arg(5)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond);

// The crossing search alone over the page and the rectangles, nothing recorded.
void BM_GlyphPageCountCrossings(benchmark::State& state) {
    const auto& text = page(int(state.range(0)), 0.8);
    Pool pool(size_t(400) << 20);
    LC_PathSet* a = kernelSet(&pool.pool, text);
    int32_t n = 0;
    for (auto _ : state) {
        bool ok = false;
        n = a->countCrossings(1000000, &ok) + a->countSelfCrossings(1000000, &ok);
    }
    state.counters["crossings"] = n;
}
BENCHMARK(BM_GlyphPageCountCrossings)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
