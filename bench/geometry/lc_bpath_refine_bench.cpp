// Junction refinement of trap zones, built as the border zone builds them: D = A minus B with
// junction records, T (text, DejaVu Sans at 10 pt, see glyph_page.h) grown by the trap width,
// zone = D intersected with grown T with junction records; the timed step is the zone's
// refineAtPointInfos, whose callback takes the default aim. A is a grid of rectangles over the
// text, B a second, smaller grid cutting into A. Arg: lines of text. The whole trap zone
// (offsetAndClip with the same callback) is timed beside it.
#include "glyph_page.h"

#include <benchmark/benchmark.h>

namespace {

using namespace glyph_page;

constexpr int32_t kWidth = 120; // trap width in micrometres

const std::vector<Contour>& text(int lines) {
    static std::map<int, std::vector<Contour>> pages;
    auto it = pages.find(lines);
    if (it == pages.end()) {
        static Font font;
        it = pages.emplace(lines, textLines(font, lines)).first;
    }
    return it->second;
}

struct Calls {
    int64_t calls = 0;
};

int defaultAim(bool, bool, int32_t*, int32_t*, void* user) {
    ++static_cast<Calls*>(user)->calls;
    return 3;
}

struct Scene {
    LC_PathSet* A = nullptr;
    LC_PathSet* B = nullptr;
    LC_PathSet* T = nullptr;
    LC_PathSet* D = nullptr;
    LC_PathSet* TG = nullptr;
    LC_PathSet* zone = nullptr;
    int code = 0;
};

Scene build(MemPool* pool, int lines) {
    Scene s;
    s.A = kernelSet(pool, rectangles(4, 3, 30000, 40000));
    s.B = kernelSet(pool, rectangles(8, 6, 9000, 12000, 40000, 262000, 21500, 27500));
    s.T = kernelSet(pool, text(lines));
    s.code = s.A->combine(*s.B, LC_PathSet::kSubtract, &s.D, pool, {.markOwners = true});
    if (s.code != 0 || !s.D)
        return s;
    s.T->computeNesting(LC_PathSet::Clusters::Allowed);
    s.code =
        s.T->offsetClosed(kWidth, kWidth, LC_Path::OffsetDirection::Outward, 0, 0.2, &s.TG, pool);
    if (s.code != 0 || !s.TG)
        return s;
    s.D->resetNesting();
    s.TG->resetNesting();
    s.code = s.D->combine(*s.TG, LC_PathSet::kIntersect, &s.zone, pool, {.markOwners = true});
    return s;
}

int64_t junctions(LC_PathSet* set) {
    int64_t n = 0;
    if (set)
        for (PtrNode* p = set->first; p->item; p = p->next) {
            const LC_Path* c = static_cast<LC_Path*>(p->item);
            n += c->_ptinfo ? c->_ptinfo->count : 0;
        }
    return n;
}

void BM_RefineTrapZone(benchmark::State& state) {
    Pool pool(size_t(1800) << 20);
    Calls calls;
    int code = 0;
    int64_t junctionCount = 0;
    int32_t contours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pool.pool.used = 0;
        Scene s = build(&pool.pool, int(state.range(0)));
        if (s.code != 0 || !s.zone) {
            state.SkipWithError("the trap zone could not be built");
            break;
        }
        junctionCount = junctions(s.zone);
        calls.calls = 0;
        state.ResumeTiming();
        code =
            s.zone->refineAtPointInfos(1, kWidth, kWidth, s.TG, s.D, s.A, s.T, defaultAim, &calls);
        contours = s.zone->count;
    }
    state.counters["code"] = code;
    state.counters["junctions"] = double(junctionCount);
    state.counters["callbacks"] = double(calls.calls);
    state.counters["contours"] = contours;
}
// Fixed iterations: the untimed set-up (two combinations and a set offset) costs far more
// than the timed refinement, and the library would repeat it until the timed part adds up.
BENCHMARK(BM_RefineTrapZone)->Arg(1)->Arg(3)->Iterations(5)->Unit(benchmark::kMillisecond);

// The whole zone with refinement: the set operations around it included.
void BM_TrapZoneWithRefinement(benchmark::State& state) {
    Pool pool(size_t(1800) << 20);
    Calls calls;
    int code = 0;
    int32_t contours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pool.pool.used = 0;
        LC_PathSet* A = kernelSet(&pool.pool, rectangles(4, 3, 30000, 40000));
        LC_PathSet* B =
            kernelSet(&pool.pool, rectangles(8, 6, 9000, 12000, 40000, 262000, 21500, 27500));
        LC_PathSet* T = kernelSet(&pool.pool, text(int(state.range(0))));
        T->computeNesting(LC_PathSet::Clusters::Allowed);
        state.ResumeTiming();
        LC_PathSet* r = nullptr;
        code = T->offsetAndClip(*A, *B, kWidth, kWidth, LC_PathSet::ReceiverSide::Kept,
                                LC_PathSet::UncoveredSide::Kept, 0, 0.2, 0, defaultAim, &calls, &r,
                                &pool.pool);
        contours = r ? r->count : 0;
    }
    state.counters["code"] = code;
    state.counters["contours"] = contours;
}
BENCHMARK(BM_TrapZoneWithRefinement)->Arg(1)->Arg(3)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
