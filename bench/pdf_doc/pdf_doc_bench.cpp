// Document services: copying 1,000 pages, stamping one page onto 1,000 pages with and without the
// form cache, and 100,000 merged messages. Run beside `qpdf --pages` and `qpdf --overlay` over
// the same files (the paths are printed once) to compare.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"

using namespace costest;

namespace {

fptest::TempDir& folder() {
    static fptest::TempDir dir;
    return dir;
}

// A 1,000-page document of small vector pages, and a one-page stamp, made once.
const std::string& pagesFile() {
    static std::string path = [] {
        TestDoc doc(1000);
        for (int i = 0; i < 1000; ++i) {
            const std::string content = "0 g 72 72 " + std::to_string(100 + i % 300) +
                                        " 200 re f 1 0 0 rg 300 300 50 50 re f\n";
            CosDictPutKeyString(doc.page(i), "Contents",
                                stream(doc.cos(), content, CosNewDict(doc.cos(), false, 0)));
        }
        const auto file = folder() / "pages.pdf";
        doc.save(file);
        std::printf("pages: %s\n", file.c_str());
        return file.string();
    }();
    return path;
}

const std::string& stampFile() {
    static std::string path = [] {
        TestDoc doc(1);
        CosDictPutKeyString(
            doc.page(0), "Contents",
            stream(doc.cos(), "0 0 1 rg 500 700 80 60 re f\n", CosNewDict(doc.cos(), false, 0)));
        const auto file = folder() / "stamp.pdf";
        doc.save(file);
        std::printf("stamp: %s\n", file.c_str());
        return file.string();
    }();
    return path;
}

void BM_CopyThousandPages(benchmark::State& state) {
    bindHost();
    AnyInfo info;
    PDFTool source(FilePath(pagesFile().c_str()), &info);
    for (auto _ : state) {
        PDFTool target(nullptr, FilePath(), &info, nullptr, nullptr, FilePath());
        target.insertPages(&source, 0, 999, PDFTool::DocumentEntries::Copied, nullptr, nullptr,
                           PDFTool::kOwnCopyCache);
        benchmark::DoNotOptimize(target.numPages());
    }
}
BENCHMARK(BM_CopyThousandPages)->Unit(benchmark::kMillisecond);

void BM_StampThousandPages(benchmark::State& state) {
    bindHost();
    AnyInfo info;
    const PDFTool::FormCache cache =
        state.range(0) != 0 ? PDFTool::FormCache::Use : PDFTool::FormCache::Bypass;
    PDFTool stamp(FilePath(stampFile().c_str()), &info);
    const double rect[4] = {0, 0, 612, 792};
    const double one = 1;
    for (auto _ : state) {
        state.PauseTiming();
        PDFTool pages(FilePath(pagesFile().c_str()), &info);
        state.ResumeTiming();
        for (int n = 0; n < 1000; ++n)
            pages.placePage(n, &stamp, 0, rect, nullptr, nullptr, nullptr, nullptr,
                            {.open = n == 0, .close = n == 999}, &one, PDFTool::Stacking::OnTop,
                            nullptr, nullptr, cache);
        benchmark::DoNotOptimize(pages.numPages());
    }
}
BENCHMARK(BM_StampThousandPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MergedMessages(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        AnyInfo info;
        for (int i = 0; i < n; ++i)
            info.addMessage(kInfoWarning, static_cast<uint16_t>(1000 + i % 7), "merged",
                            kInfoMergeEqual);
        benchmark::DoNotOptimize(info.count());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_MergedMessages)->Arg(10000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
