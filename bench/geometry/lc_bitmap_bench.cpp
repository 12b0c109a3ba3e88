// Growing a 10,000 x 10,000 mask by the largest radius (254) in the pool the image object
// gives, and a 2,000 x 2,000 mask for a size that other tools finish in reasonable time.
// The mask is also written to the temp folder (fp_mask_<n>.pbm) for timing other tools on it.
#include "geometry/lc_bitmap.h"

#include "base/file_path.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Scattered filled rectangles and thin rules, like marks and type on a plate.
std::vector<uint8_t> makeMask(int32_t n) {
    const size_t rowBytes = size_t(n + 7) / 8;
    std::vector<uint8_t> packed(rowBytes * size_t(n), 0);
    std::mt19937 rng(136);
    auto set = [&](int32_t x, int32_t y) {
        packed[size_t(y) * rowBytes + size_t(x) / 8] |= uint8_t(0x80 >> (x & 7));
    };
    for (int k = 0; k < n / 20; ++k) {
        const int32_t w = 1 + int32_t(rng() % 200), h = 1 + int32_t(rng() % 60);
        const int32_t x0 = int32_t(rng() % uint32_t(n - w)), y0 = int32_t(rng() % uint32_t(n - h));
        for (int32_t y = y0; y < y0 + h; ++y)
            for (int32_t x = x0; x < x0 + w; ++x)
                set(x, y);
    }
    const std::string path = getTempDir() + "/fp_mask_" + std::to_string(n) + ".pbm";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P4\n%d %d\n", n, n);
        std::fwrite(packed.data(), 1, packed.size(), f);
        std::fclose(f);
    }
    return packed;
}

struct Reader {
    const std::vector<uint8_t>* packed;
    size_t rowBytes;
    size_t next = 0;
};

bool readRows(int32_t count, uint8_t* buffer, void* data) {
    auto* r = static_cast<Reader*>(data);
    const size_t bytes = size_t(count) * r->rowBytes;
    if (r->next + bytes > r->packed->size())
        return false;
    std::memcpy(buffer, r->packed->data() + r->next, bytes);
    r->next += bytes;
    return true;
}

bool countRows(int32_t count, const uint8_t* buffer, void* data) {
    benchmark::DoNotOptimize(buffer);
    *static_cast<int64_t*>(data) += count;
    return true;
}

void BM_LcBitmapGrow(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    const int32_t radius = int32_t(state.range(1));
    static std::vector<uint8_t> mask;
    static int32_t maskSize = 0;
    if (maskSize != n) {
        mask = makeMask(n);
        maskSize = n;
    }
    const int64_t bytes = std::max<int64_t>(8 << 20, LC_Bitmap::workMemoryNeeded(n, n));
    auto block = std::make_unique<uint8_t[]>(size_t(bytes));
    for (auto _ : state) {
        MemPool pool;
        pool.buffer = block.get();
        pool.capacity = int32_t(bytes);
        Reader reader{&mask, size_t(n + 7) / 8};
        int64_t written = 0;
        int32_t w = 0, h = 0;
        bool flag = false;
        LC_Bitmap bm(&pool, n, n, true, readRows, &reader);
        if (!bm.dilate(radius, LC_Bitmap::Painted::Whole, countRows, &written, w, h, flag))
            state.SkipWithError("dilate failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n * n);
}
BENCHMARK(BM_LcBitmapGrow)
    ->Args({2000, 254})
    ->Args({2000, 20})
    ->Args({10000, 254})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
