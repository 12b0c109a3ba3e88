// Dashes of path sets: 1,000 circles of four curves (radius 10,000, about 125 dashes each)
// cut along their curves, beside the same circles as 256-sided polygons. Every run dashes
// fresh copies, since dashing consumes the contours.
#include "geometry/lc_bpath.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

namespace {

constexpr int kCircles = 1000;
constexpr int32_t kPoolBytes = 256 << 20;

// Fills the pool with a set of circles, curved or as polygons.
LC_PathSet* circles(MemPool* pool, bool curves) {
    void* mem = pool->take(sizeof(LC_PathSet));
    LC_PathSet* set = new (mem) LC_PathSet(pool);
    for (int k = 0; k < kCircles; ++k) {
        const double cx = 25000.0 * (k % 40), cy = 25000.0 * (k / 40);
        bool ok = false;
        if (curves) {
            void* m = pool->take(sizeof(LC_BPath));
            set->append(new (m) LC_BPath(cx, cy, 20000, 20000, &ok, pool));
            continue;
        }
        void* m = pool->take(sizeof(LC_Path));
        LC_Path* p = new (m) LC_Path(LC_Path::Arcs::Without, &ok, 258, pool);
        for (int i = 0; i <= 256; ++i) {
            const double a = 2 * M_PI * (i % 256) / 256;
            p->appendPoint(int32_t(std::lround(cx + 10000 * std::cos(a))),
                           int32_t(std::lround(cy + 10000 * std::sin(a))),
                           i == 0 ? PT_START : PT_CORNER);
        }
        p->computeEnclosing();
        p->computeArea();
        set->append(p);
    }
    return set;
}

void dashCircles(benchmark::State& state, bool curves) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[kPoolBytes]);
    int64_t dashes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MemPool pool{block.get(), kPoolBytes, 0};
        LC_PathSet* set = circles(&pool, curves);
        double lengths[2] = {300, 200};
        state.ResumeTiming();
        LC_PathSet* out = nullptr;
        const int code = set->dash(0, lengths, 2, &out);
        benchmark::DoNotOptimize(code);
        dashes = out ? out->count : 0;
    }
    state.counters["dashes"] = double(dashes);
}

void BM_DashBezierCircles(benchmark::State& state) {
    dashCircles(state, true);
}
void BM_DashPolygonCircles(benchmark::State& state) {
    dashCircles(state, false);
}

BENCHMARK(BM_DashBezierCircles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DashPolygonCircles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
