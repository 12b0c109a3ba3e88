// Composite to separations over 100 pages in CMYK and one spot ink, and Ghostscript's tiffsep
// device over the same file at 72 dpi for comparison (the path is printed once).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/pdf_tool_x.h"
#include "support/test_support.h"

using namespace costest;

namespace {

fptest::TempDir& folder() {
    static fptest::TempDir dir;
    return dir;
}

const std::string& compositeFile() {
    static std::string path = [] {
        TestDoc doc(100);
        const ASAtom gold = ASAtomFromString("Gold");
        const double c = 0, m = 0.3, y = 0.9, k = 0.1;
        PDFCSpace space;
        space.makeDeviceN(doc.cos(), ASAtomNull, 1, &gold, &c, &m, &y, &k);
        for (int i = 0; i < 100; ++i) {
            CosObj res = pdfPageResources(doc.cos(), doc.page(i));
            CosObj spaces = pdfDictGetOrNewDict(doc.cos(), res, ASAtomFromString("ColorSpace"),
                                                {.sizeHint = 1});
            CosDictPutKeyString(spaces, "CS0", space.object());
            const std::string content = "1 0 0 0 k 50 50 200 200 re f\n"
                                        "0 1 0 0 k 150 150 200 200 re f\n"
                                        "0 0 1 0 k 300 300 100 100 re f\n"
                                        "0 0 0 1 k 60 450 " +
                                        std::to_string(100 + i) +
                                        " 100 re f\n"
                                        "/CS0 cs 0.8 scn 100 120 80 80 re f\n";
            CosDictPutKeyString(doc.page(i), "Contents",
                                stream(doc.cos(), content, CosNewDict(doc.cos(), false, 0)));
        }
        const auto file = folder() / "composite.pdf";
        doc.save(file);
        std::printf("composite: %s\n", file.c_str());
        return file.string();
    }();
    return path;
}

void BM_CompDocToSepsHundredPages(benchmark::State& state) {
    bindHost();
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AnyInfo info;
        PDFToolX tool(FilePath(compositeFile().c_str()), FilePath(),
                      FilePath(folder().path().c_str()), &info);
        state.ResumeTiming();
        made = tool.CompDocToSeps(nullptr, nullptr);
        benchmark::DoNotOptimize(made);
    }
    state.counters["pages"] = made;
}
BENCHMARK(BM_CompDocToSepsHundredPages)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GhostscriptTiffsepHundredPages(benchmark::State& state) {
    const std::string out = (folder() / "sep%d.tif").string();
    for (auto _ : state) {
        auto r =
            fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=tiffsep",
                                "-r72", "-sOutputFile=" + out, compositeFile()});
        benchmark::DoNotOptimize(r.exitCode);
    }
}
BENCHMARK(BM_GhostscriptTiffsepHundredPages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
