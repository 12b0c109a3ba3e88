// The imposition engine's share of a run: whole signatures of a 16-page saddle-stitched job
// and of a 10,000-page variable-data job (2,500 records of four pages, each on its own 2-up
// sheet), cell by cell with placed objects, beside psbook sorting the same page counts into
// saddle order. Times per cell and per sheet; the peak memory counter is the process's (run
// one benchmark per process for a clean figure: --benchmark_filter=Vdp), psbook's the child's.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "child_run.h"
#include "imposition/impo_allocate_scheme.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB. It is a high-water mark that never
// falls while the process lives.
double peakMiB(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Builds the page list the engine reads: identical A4 pages numbered from 1, all of document 1. A
// recordPages of 0 leaves the segment list empty, which makes the job unsegmented.
PagesMetaDataRec jobPages(int n, int recordPages) {
    PagesMetaDataRec pages;
    pages.vPages.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        PageMetaData p;
        p.pageNumber = i + 1;
        p.documentNumber = 1;
        const double b[4] = {0, 0, 595.276, 841.89};
        std::copy(b, b + 4, p.mediaBox);
        std::copy(b, b + 4, p.cropBox);
        std::copy(b, b + 4, p.trimBox);
        pages.vPages.push_back(p);
        // The index counts from 0 but a segment start is a page number, hence the + 1. With
        // records of four pages, i = 0, 4, 8 store 1, 5, 9; 10,000 pages give 2,500 starts, the
        // last of them 9997.
        if (recordPages > 0 && i % recordPages == 0)
            pages.vSegmentStarts.push_back(i + 1);
    }
    pages.segmented = !pages.vSegmentStarts.empty();
    return pages;
}

// Fills in the engine's inputs directly. Two columns, one row and two sides make four cells a
// sheet, and the sheet count and the per-cell counter both rest on that four.
void twoUp(RIRI::ImpoAllocateScheme& s, ImpoDataRec& params, int type, int pages) {
    s.impoMethod = 1;
    s.runPhase = 3;
    s.pageDistributionType = type;
    s.unpopulatedEmbeddedLayout = true;
    s.gridX = 2;
    s.gridY = 1;
    s.sides = 2;
    s.pageCount = s.cellsToFill = pages;
    // Rounds up to whole sheets: 16 pages give 15 / 4 + 1 = 4, and 17 would give 5. The page count
    // must be at least 1.
    s.sheetCount = (pages - 1) / 4 + 1;
    s.cellWidth = 600;
    s.cellHeight = 850;
    // Two cells of 600 by 850 side by side need 1200 by 850, so this box leaves 20 over in each
    // direction.
    const double box[4] = {0, 0, 1220, 870};
    std::copy(box, box + 4, s.gridRect);
    std::copy(box, box + 4, params.PrintLayout.spreadBox);
    ImpoMasterPage mp;
    mp.pagePositionMode = 5;
    params.PrintLayout.vMasterPages = {mp};
}

void impose(benchmark::State& state, int pages, int recordPages, int type) {
    const PagesMetaDataRec job = jobPages(pages, recordPages);
    JobDataRec data;
    std::size_t sheets = 0;
    for (auto _ : state) {
        // The scheme, parameters, list and sheet numbers are made anew in each iteration, so no
        // run starts from the results of the one before. Their setup is timed too, while the page
        // list is built once outside the loop.
        RIRI::ImpoAllocateScheme s;
        ImpoDataRec params;
        twoUp(s, params, type, pages);
        s.segmented = job.segmented != 0;
        std::vector<ImpoSignatureRec> list;
        int32_t sheetNumber = 1, subJobSheet = 1;
        s.CalculateSignatures(params, data, job, list, sheetNumber, subJobSheet);
        sheets = list.empty() ? 0 : list[0].vSheets.size();
        benchmark::DoNotOptimize(list);
    }
    const double seconds = state.iterations() > 0 ? 1.0 / state.iterations() : 0;
    state.counters["sheets"] = static_cast<double>(sheets);
    state.counters["us_per_sheet"] = benchmark::Counter(
        static_cast<double>(sheets) * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The inverted rate is time divided by count. Four cells a sheet turn 2,500 sheets into 10,000
    // cells, one for each page of the variable-data job.
    state.counters["us_per_cell"] = benchmark::Counter(
        4.0 * static_cast<double>(sheets) * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_MiB"] = peakMiB(RUSAGE_SELF);
    (void)seconds;
}

void BM_Saddle16(benchmark::State& state) {
    impose(state, 16, 0, 3);
}

void BM_Vdp10000(benchmark::State& state) {
    impose(state, 10000, 4, 1);
}

// psbook on a DSC-conforming PostScript file of the same number of pages.
void psbookPeer(benchmark::State& state, int pages) {
    fptest::TempDir dir;
    const fs::path in = dir / "in.ps", out = dir / "out.ps";
    {
        // The stream lives in its own block so that the file is flushed and closed before psbook
        // opens it.
        std::ofstream ps(in);
        ps << "%!PS-Adobe-3.0\n%%Pages: " << pages << "\n%%EndComments\n%%EndProlog\n";
        for (int i = 1; i <= pages; ++i)
            ps << "%%Page: " << i << ' ' << i << "\n/Helvetica findfont 40 scalefont setfont "
               << "100 400 moveto (" << i << ") show showpage\n";
        ps << "%%Trailer\n%%EOF\n";
    }
    double peak = 0;
    for (auto _ : state) {
        const fpbench::ChildRun r =
            fpbench::runMeasured({"psbook", "-q", "-s4", in.string(), out.string()});
        if (r.exitCode != 0) {
            state.SkipWithError("psbook failed");
            return;
        }
        // Each iteration starts a new child, so the largest of their peaks is kept.
        peak = std::max(peak, fpbench::peakMiB(r.usage));
    }
    // Four pages a sheet, as in twoUp, so that both sides report time for the same number of
    // sheets.
    state.counters["sheets"] = pages / 4.0;
    state.counters["us_per_sheet"] = benchmark::Counter(
        pages / 4.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_MiB"] = peak;
}

void BM_PsbookPeer16(benchmark::State& state) {
    psbookPeer(state, 16);
}

void BM_PsbookPeer10000(benchmark::State& state) {
    psbookPeer(state, 10000);
}

} // namespace

BENCHMARK(BM_Saddle16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Vdp10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PsbookPeer16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PsbookPeer10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
