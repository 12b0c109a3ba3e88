// The screening sets of a document: attaching to a 1,000-page document whose pages share one
// halftone of the program and carry one of their own each (the scan of every page's graphics
// states and the registration of the halftones as entries), then applying six sets over all
// pages; beside qpdf --json reading the same file, the cost of reading its objects.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "pdf/cos/pdf_halftone.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/screening_params.h"
#include "settings/screen_handler.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScreenPages = 1000;

// Every page paints a square under the shared halftone and one under its own.
struct ScreenPages {
    ScreenPages()
        : doc(kScreenPages),
          tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath()) {
        CosDoc cos = doc.cos();
        SColTable inks;
        ScreeningParams shared;
        shared.setDefault(inks);
        std::unique_ptr<PDFHalftone> common = shared.createHalftone(cos, &inks);
        const CosObj commonState = common->newExtGState(CosStorage::Indirect);
        for (int i = 0; i < kScreenPages; ++i) {
            const ScreeningParams own(ScreeningParams::Modulation::AM, "Velour Classic", "Round",
                                      40 + i % 40, 100 + i % 100, 0, 20);
            std::unique_ptr<PDFHalftone> mine = own.createHalftone(cos, &inks);
            CosObj states = costest::dict(cos);
            CosDictPutKeyString(states, "GS1", commonState);
            CosDictPutKeyString(states, "GS2", mine->newExtGState(CosStorage::Indirect));
            CosObj resources = costest::dict(cos);
            CosDictPutKeyString(resources, "ExtGState", states);
            CosDictPutKeyString(doc.page(i), "Resources", resources);
            CosDictPutKeyString(doc.page(i), "Contents",
                                costest::stream(cos,
                                                "q /GS1 gs 0 0 0 1 k 100 100 200 300 re f Q\n"
                                                "q /GS2 gs 1 0 0 0 k 300 100 100 100 re f Q\n",
                                                costest::dict(cos)));
        }
        file = dir.path() / "screened.pdf";
        doc.save(file);
        folder = dir.path() / "ScreeningSets";
        fs::create_directories(folder);
    }
    fptest::TempDir dir;
    AnyInfo info;
    costest::TestDoc doc;
    PDFTool tool;
    fs::path file;
    fs::path folder;
};

void BM_ScreenHandlerAttach(benchmark::State& state) {
    ScreenPages p;
    int entries = 0;
    for (auto _ : state) {
        ScreenHandler handler(&p.tool, p.folder.c_str(), nullptr, nullptr);
        entries = handler.count();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = entries;
    state.SetItemsProcessed(state.iterations() * kScreenPages);
}
BENCHMARK(BM_ScreenHandlerAttach)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScreenHandlerApplySixSets(benchmark::State& state) {
    ScreenPages p;
    ScreenHandler handler(&p.tool, p.folder.c_str(), nullptr, nullptr);
    SColTable inks;
    ScreeningParams base;
    base.setDefault(inks);
    int sets[6];
    for (int i = 0; i < 6; ++i) {
        const ScreeningParams set(ScreeningParams::Modulation::AM, "Velour Classic",
                                  i % 2 ? "Round" : "Ellipse", 48 + i, 120 + i, 0, 22);
        sets[i] = handler.addEntry(set, inks, ("Set" + std::to_string(i)).c_str());
    }
    const PageRange all(kScreenPages, PageRange::kPageList, 0, kScreenPages - 1, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(handler.apply(all, sets[0], sets[1], sets[2], sets[3], sets[4],
                                               sets[5], nullptr, nullptr));
    state.SetItemsProcessed(state.iterations() * kScreenPages);
}
BENCHMARK(BM_ScreenHandlerApplySixSets)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: qpdf reading every object of the same file into JSON.
void BM_QpdfJson(benchmark::State& state) {
    ScreenPages p;
    const std::string out = (p.dir.path() / "screened.json").string();
    for (auto _ : state)
        fptest::runProgram({"sh", "-c", "qpdf --json '" + p.file.string() + "' > '" + out + "'"});
    state.SetItemsProcessed(state.iterations() * kScreenPages);
}
BENCHMARK(BM_QpdfJson)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
