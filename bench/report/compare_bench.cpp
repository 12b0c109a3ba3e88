// The compare report over 20 A4 page pairs at 150 dpi (every second page of the pair differs
// in a red block and a light grey block), beside ImageMagick's compare over pdftoppm renders of
// the same pairs at the same resolution, in the same run: time, pairs per second and peak
// memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"
#include "tools/report/compare_report.h"

using namespace costest;

namespace {

// Makes two PDF documents that differ in known places and times two ways of finding the
// differences. compareFirst() and compareSecond() each write their file on the first call and
// return the same path afterwards, so both benchmarks read the same pages from the one folder held
// by compareFolder(). BM_CompareReport works inside this process and reports the process's own
// peak memory, while BM_ImageMagickCompare starts child programs and reads their peak from the
// text they print.
constexpr int kComparePairs = 20;
constexpr double kCompareResolution = 150;

fptest::TempDir& compareFolder() {
    static fptest::TempDir dir;
    return dir;
}

// Linux gives ru_maxrss in KiB, hence the division. It is a high-water mark of the whole process
// and does not fall when memory is freed.
double comparePeakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// Twenty A4 pages of text-like bars; with changes, every second page gains the two blocks.
std::string compareDocument(const char* name, bool changes) {
    const auto file = compareFolder() / name;
    TestDoc doc(kComparePairs);
    for (int p = 0; p < kComparePairs; ++p) {
        std::string content = "0 0 0 rg\n";
        char op[96];
        for (int line = 0; line < 60; ++line) {
            std::snprintf(op, sizeof op, "50 %d %d 6 re f\n", 780 - line * 12,
                          300 + (line * 37 + p * 11) % 200);
            content += op;
        }
        // p counts from 0, so the indexes 1, 3 and so on to 19 differ: ten pairs of the twenty.
        // The blocks come last in the content and so paint over the bars.
        if (changes && p % 2 == 1)
            content += "1 0 0 rg 100 100 80 60 re f 0.88 0.88 0.88 rg 350 500 120 90 re f\n";
        CosDictPutKeyString(doc.page(p), "MediaBox", numbers(doc.cos(), {0, 0, 595.28, 841.89}));
        CosDictPutKeyString(doc.page(p), "CropBox", numbers(doc.cos(), {0, 0, 595.28, 841.89}));
        CosDictPutKeyString(doc.page(p), "Contents",
                            stream(doc.cos(), content, CosNewDict(doc.cos(), false, 0)));
    }
    doc.save(file);
    return file.string();
}

const std::string& compareFirst() {
    static const std::string f = compareDocument("first.pdf", false);
    return f;
}

const std::string& compareSecond() {
    static const std::string f = compareDocument("second.pdf", true);
    return f;
}

ReportFileOptions compareOptions() {
    ReportFileOptions o;
    o.a4 = true;
    o.tablePath = (fptest::sourceDir() / "resources" / "Locale" / "Report_ENU.properties").string();
    o.iconsFile = (fptest::binaryDir() / "resources" / "Icons.pdf").string();
    o.backgroundFile = (fptest::binaryDir() / "resources" / "Report.pdf").string();
    return o;
}

void BM_CompareReport(benchmark::State& state) {
    bindHost();
    int round = 0, areas = 0;
    for (auto _ : state) {
        AnyInfo info1, info2;
        // The AnyInfo objects are declared before the tools that get their addresses, so they are
        // destroyed after them.
        PDFTool a(FilePath(compareFirst().c_str()), &info1);
        PDFTool b(FilePath(compareSecond().c_str()), &info2);
        CompareJob settings;
        settings.init(4, 1, kCompareResolution, IgnoredInks{});
        for (int p = 0; p < kComparePairs; ++p) {
            CompareJob job;
            if (!job.comparePages(a, p, b, p, settings, nullptr, nullptr, nullptr, nullptr,
                                  nullptr)) {
                std::fprintf(stderr, "pair %d: %d messages\n", p, info1.count() + info2.count());
                state.SkipWithError("the comparison failed");
                break;
            }
            areas += job.errorAreas().count() + job.warningAreas().count();
            // Round and pair are both in the name, so no report overwrites another: the first
            // round writes report0_0.pdf to report0_19.pdf.
            const auto report = compareFolder() / ("report" + std::to_string(round) + "_" +
                                                   std::to_string(p) + ".pdf");
            if (!job.writeReportFile(report.c_str(), compareOptions())) {
                state.SkipWithError("the report was not written");
                break;
            }
        }
        ++round;
    }
    state.counters["pairs_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kComparePairs), benchmark::Counter::kIsRate);
    state.counters["areas"] = areas;
    state.counters["peak_MB"] = comparePeakMegabytes();
}
BENCHMARK(BM_CompareReport)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The peer: pdftoppm renders both documents once (outside the timing), then ImageMagick's
// compare writes a difference picture per pair. Its peak memory comes from /usr/bin/time.
void BM_ImageMagickCompare(benchmark::State& state) {
    const std::string stem1 = (compareFolder() / "a").string();
    const std::string stem2 = (compareFolder() / "b").string();
    for (const auto& [file, stem] : {std::pair{compareFirst(), stem1}, {compareSecond(), stem2}})
        if (fptest::runProgram({"pdftoppm", "-r", "150", file, stem}).exitCode != 0)
            state.SkipWithError("pdftoppm failed");
    // The largest single compare process, not a sum over the pairs.
    double peak = 0;
    for (auto _ : state) {
        for (int p = 1; p <= kComparePairs; ++p) {
            char number[8];
            // pdftoppm pads page numbers to the width of the page count, so 20 pages give -01 to
            // -20. The seven characters and the ending zero fill the 8 bytes exactly; 100 pairs
            // would need three digits and a larger buffer.
            std::snprintf(number, sizeof number, "-%02d.ppm", p);
            const std::string diff =
                (compareFolder() / ("diff" + std::to_string(p) + ".png")).string();
            // compare answers 1 when the pictures differ.
            const auto r =
                fptest::runProgram({"/usr/bin/time", "-f", "peak_kb=%M", "compare", "-metric", "AE",
                                    "-fuzz", "8%", stem1 + number, stem2 + number, diff});
            // time passes on the exit status of the program it ran, so this tests compare's own
            // answer.
            if (r.exitCode > 1) {
                state.SkipWithError("compare failed");
                break;
            }
            // time prints its line after compare has ended, so the last match is the one wanted;
            // the number starts 8 characters on, after "peak_kb=".
            const size_t at = r.out.rfind("peak_kb=");
            if (at != std::string::npos)
                peak = std::max(peak, std::atof(r.out.c_str() + at + 8) / 1024.0);
        }
    }
    state.counters["pairs_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kComparePairs), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_ImageMagickCompare)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
