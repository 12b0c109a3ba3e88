// View images of 100 pages at 72 dpi, rendered by the host and stored in each page's
// "KRVS_Tools", beside poppler's pdftoppm -r 72 over the same file (the path is printed once).
// View images simulate overprint (the page is drawn on process and spot plates and converted to
// RGB), which pdftoppm does not: the plain RGB rendering of the same pages through
// renderPageArea is measured too. Wall-clock times, since pdftoppm runs in a process of its own.
// The pages hold process and spot fills, a stroked grid and one RGB image they share.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "bench_pages.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"

using namespace costest;

namespace {

constexpr int kPages = 100;

fptest::TempDir& folder() {
    static fptest::TempDir dir;
    return dir;
}

const std::string& viewsFile() {
    static std::string path = [] {
        TestDoc doc(kPages);
        CosDoc c = doc.cos();
        const ASAtom gold = ASAtomFromString("Gold");
        const double cyan = 0, magenta = 0.3, yellow = 0.9, black = 0.1;
        PDFCSpace space;
        space.makeDeviceN(c, ASAtomNull, 1, &gold, &cyan, &magenta, &yellow, &black);
        CosObj image = fpbench::sampleRgbImage(c);
        for (int i = 0; i < kPages; ++i) {
            CosObj res = dict(c);
            CosObj spaces = dict(c);
            CosDictPutKeyString(spaces, "CS0", space.object());
            CosDictPutKeyString(res, "ColorSpace", spaces);
            CosObj xobjects = dict(c);
            CosDictPutKeyString(xobjects, "Im0", image);
            CosDictPutKeyString(res, "XObject", xobjects);
            std::string content = "1 0 0 0 k 50 50 200 200 re f\n"
                                  "0 1 0 0 k 150 150 200 200 re f\n"
                                  "0 0 1 0 k 300 300 " +
                                  std::to_string(100 + i) +
                                  " 100 re f\n"
                                  "/CS0 cs 0.8 scn 100 500 120 120 re f\n"
                                  "q 0.5 w 0 0 0 1 K\n";
            for (int g = 0; g <= 20; ++g)
                content += "36 " + std::to_string(36 + g * 36) + " m 576 " +
                           std::to_string(36 + g * 36) + " l " + std::to_string(36 + g * 27) +
                           " 36 m " + std::to_string(36 + g * 27) + " 756 l\n";
            content += "S Q q 200 0 0 200 350 520 cm /Im0 Do Q\n";
            CosDictPutKeyString(doc.page(i), "Resources", res);
            CosDictPutKeyString(doc.page(i), "Contents", stream(c, content, dict(c)));
        }
        const auto file = folder() / "views.pdf";
        doc.save(file);
        std::printf("views: %s\n", file.c_str());
        return file.string();
    }();
    return path;
}

void BM_ViewImagesHundredPages(benchmark::State& state) {
    bindHost();
    int32_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AnyInfo info;
        PDFTool tool(FilePath(viewsFile().c_str()), &info);
        state.ResumeTiming();
        tool.makeViewImages(0, kPages - 1, &made, 72, 1000, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(made);
    }
    state.counters["pages"] = made;
}
BENCHMARK(BM_ViewImagesHundredPages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_RenderPagesHundredPages(benchmark::State& state) {
    bindHost();
    AnyInfo info;
    PDFTool tool(FilePath(viewsFile().c_str()), &info);
    const double rect[4] = {0, 0, 612, 792};
    std::vector<uint8_t> pixels(612 * 792 * 3);
    for (auto _ : state)
        for (int n = 0; n < kPages; ++n)
            benchmark::DoNotOptimize(tool.renderPageArea(n, rect, 612, 792, 3, pixels.data(),
                                                         pixels.size(), {.smooth = true}));
}
BENCHMARK(BM_RenderPagesHundredPages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PdftoppmHundredPages(benchmark::State& state) {
    const std::string out = (folder() / "ppm").string();
    for (auto _ : state) {
        auto r = fptest::runProgram({"pdftoppm", "-r", "72", viewsFile(), out});
        benchmark::DoNotOptimize(r.exitCode);
    }
}
BENCHMARK(BM_PdftoppmHundredPages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
