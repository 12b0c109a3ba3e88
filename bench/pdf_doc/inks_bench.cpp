// Ink services over long documents: renaming a spot ink on every page, giving every page its own
// resources when all share one dictionary, and collecting the inks painted inside the trim box,
// over 1,000 and 10,000 pages ("per_page" is the time per page: flat when the work is linear).
// Each page paints a Separation and a process fill; the pages share one Resources dictionary, as
// documents imposed or exported page by page often do.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"

using namespace costest;

namespace {

fptest::TempDir& folder() {
    static fptest::TempDir dir;
    return dir;
}

// A document of n pages sharing one Resources dictionary with a Separation "Gold", made once
// per size.
const std::string& sharedFile(int n) {
    static std::map<int, std::string> files;
    auto it = files.find(n);
    if (it != files.end())
        return it->second;
    TestDoc doc(n);
    CosDoc c = doc.cos();
    const double gold[4] = {0, 0.2, 0.8, 0.1};
    const ASAtom ink = ASAtomFromString("Gold");
    PDFCSpace sep;
    sep.makeDeviceN(c, ASAtomNull, 1, &ink, &gold[0], &gold[1], &gold[2], &gold[3]);
    CosObj spaces = dict(c);
    CosDictPutKeyString(spaces, "CS0", sep.object());
    CosObj resources = dict(c, true);
    CosDictPutKeyString(resources, "ColorSpace", spaces);
    for (int i = 0; i < n; ++i) {
        const std::string content = "/CS0 cs 1 scn 72 72 " + std::to_string(100 + i % 300) +
                                    " 200 re f 0 0 0 1 k 300 300 50 50 re f\n";
        CosDictPutKeyString(doc.page(i), "Contents", stream(c, content, dict(c)));
        CosDictPutKeyString(doc.page(i), "Resources", resources);
        CosDictPutKeyString(doc.page(i), "TrimBox", numbers(c, {36, 36, 576, 756}));
    }
    const auto file = folder() / ("shared" + std::to_string(n) + ".pdf");
    doc.save(file);
    std::printf("shared %d: %s\n", n, file.c_str());
    return files[n] = file.string();
}

void perPage(benchmark::State& state, int n) {
    state.SetComplexityN(n);
    state.counters["per_page"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MapSpotNames(benchmark::State& state) {
    bindHost();
    AnyInfo info;
    const int n = static_cast<int>(state.range(0));
    const char* oldName = "Gold";
    const char* newName = "Orange";
    for (auto _ : state) {
        state.PauseTiming();
        PDFTool tool(FilePath(sharedFile(n).c_str()), &info);
        state.ResumeTiming();
        benchmark::DoNotOptimize(tool.mapSpotNames(1, &oldName, &newName, 0, n - 1));
    }
    perPage(state, n);
}
BENCHMARK(BM_MapSpotNames)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_MakeResourcesUnique(benchmark::State& state) {
    bindHost();
    AnyInfo info;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        PDFTool tool(FilePath(sharedFile(n).c_str()), &info);
        state.ResumeTiming();
        benchmark::DoNotOptimize(tool.makeResourcesUnique(0, n - 1));
    }
    perPage(state, n);
}
BENCHMARK(BM_MakeResourcesUnique)
    ->Arg(1000)
    ->Arg(10000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_InksInTrimBox(benchmark::State& state) {
    bindHost();
    AnyInfo info;
    const int n = static_cast<int>(state.range(0));
    PDFTool tool(FilePath(sharedFile(n).c_str()), &info);
    for (auto _ : state) {
        SColTable table;
        bool overprint = false, knockout = false;
        tool.getInksInBox(0, n - 1, &table, &overprint, &knockout, nullptr, "TrimBox",
                          PDFTool::WhiteLayer::Unmarked);
        benchmark::DoNotOptimize(table.getCount());
    }
    perPage(state, n);
}
BENCHMARK(BM_InksInTrimBox)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
