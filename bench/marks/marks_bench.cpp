// Barcodes: the encoders alone, mixed barcodes drawn as pages of one document, and zint
// making the same symbols as SVG for comparison (time per symbol in each).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "base/object.h"
#include "marks/barcode_bitmap.h"
#include "marks/barcode_data.h"
#include "marks/barcode_elements.h"
#include "marks/barcode_generator.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"

namespace {

struct Mixed {
    int type;
    std::string content;
    const char* zintType; // zint's -b
};

// The same mix everywhere: linear, pharmaceutical and 2D codes with varying contents.
std::vector<Mixed> mix(int n) {
    std::vector<Mixed> m;
    for (int i = 0; i < n; ++i) {
        const std::string num = std::to_string(100000 + i * 7);
        switch (i % 6) {
        case 0:
            m.push_back({1, "400638" + num.substr(0, 6), "13"});
            break;
        case 1:
            m.push_back({6, "Sheet " + num, "20"});
            break;
        case 2:
            m.push_back({8, num, "3"});
            break;
        case 3:
            m.push_back({16, std::to_string(3 + i % 131000), "51"});
            break;
        case 4:
            m.push_back({27, "Lot " + num + " / 2026-12-17", "71"});
            break;
        default:
            m.push_back({32, "https://example.com/lot/" + num, "58"});
            break;
        }
    }
    return m;
}

void BM_Encoders(benchmark::State& state) {
    const std::vector<Mixed> m = mix(600);
    size_t k = 0;
    for (auto _ : state) {
        const Mixed& c = m[k++ % m.size()];
        ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(c.type));
        d->SetContent(c.content.c_str());
        if (d->Is2D()) {
            std::unique_ptr<BarcodeBitmap> b(d->CreateModuleMatrix());
            benchmark::DoNotOptimize(b.get());
        } else {
            std::vector<BarcodeElementRun> runs;
            BuildLinearElements(*d, nullptr, runs);
            benchmark::DoNotOptimize(runs.data());
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Encoders);

// 3,000 and 30,000 mixed barcodes as pages of one document (the growth shows whether adding a
// page costs more as the document grows).
void BM_PagesOfOneDocument(benchmark::State& state) {
    costest::bindHost();
    const std::vector<Mixed> m = mix(int(state.range(0)));
    fptest::TempDir dir;
    for (auto _ : state) {
        AnyInfo info;
        costest::TestDoc doc(1);
        PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
        for (const Mixed& c : m) {
            ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(c.type));
            d->SetContent(c.content.c_str());
            std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(d.get()));
            g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted);
        }
        // FP_BENCH_KEEP names a folder that keeps the document, to compare builds.
        if (const char* keep = std::getenv("FP_BENCH_KEEP")) {
            state.PauseTiming();
            doc.save(std::filesystem::path(keep) /
                     ("symbols" + std::to_string(state.range(0)) + ".pdf"));
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PagesOfOneDocument)
    ->Arg(3000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// zint --batch making the same symbols as SVG files, as many as above.
void BM_ZintBatchSvg(benchmark::State& state) {
    if (!fptest::haveProgram("zint")) {
        state.SkipWithError("zint missing");
        return;
    }
    const std::vector<Mixed> m = mix(int(state.range(0)));
    fptest::TempDir dir;
    for (const char* t : {"13", "20", "3", "51", "71", "58"}) {
        std::string lines;
        for (const Mixed& c : m)
            if (std::string(c.zintType) == t)
                lines += (std::string(t) == "13" ? c.content.substr(0, 12) : c.content) + "\n";
        fptest::writeFile(dir / (std::string("in") + t + ".txt"), lines);
    }
    for (auto _ : state) {
        for (const char* t : {"13", "20", "3", "51", "71", "58"}) {
            fptest::runProgram({"zint", "-b", t, "--batch", "--filetype=svg",
                                "--output=" + (dir / (std::string("z") + t + "~~~~~.svg")).string(),
                                "-i", (dir / (std::string("in") + t + ".txt")).string()});
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ZintBatchSvg)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
