// Preflight runs with every check group on, over a page of 100,000 paths, a 500-page book and
// a PDF/VT of 1,000 records, each beside pdffonts, pdfimages -list and Ghostscript's inkcov
// device over the same file in the same run: time, pages per second and peak memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"
#include "tools/report/preflight_maker.h"

using namespace costest;

namespace {

// Times a preflight report run and three command-line tools over the same generated PDF files, so
// that their figures can be set side by side. The benchmark argument picks the file: fileOf gives
// its path and pagesOf its page count, from which the page rates are worked out. Each file is made
// on first request by makeDocument and kept in one temporary folder, which also takes the reports.
// The preflight work runs inside this process, while peer starts each tool as a child and reads
// the peak memory from its output.
fptest::TempDir& folder() {
    static fptest::TempDir dir;
    return dir;
}

// Linux gives ru_maxrss in kilobytes, so 204,800 becomes 200. It is the highest level reached so
// far and never falls, so a later benchmark also carries the peaks of earlier ones and of building
// the documents.
double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// One Helvetica font and a small gray image in every page's resources.
void addPageResources(TestDoc& doc, int page) {
    CosDoc c = doc.cos();
    // Made afresh on each call, so the 500 pages of the book have 500 font dictionaries and 500
    // images, not one shared pair.
    CosObj font = CosNewDict(c, true, 4);
    CosDictPutKeyString(font, "Type", CosNewName(c, false, ASAtomFromString("Font")));
    CosDictPutKeyString(font, "Subtype", CosNewName(c, false, ASAtomFromString("Type1")));
    CosDictPutKeyString(font, "BaseFont", CosNewName(c, false, ASAtomFromString("Helvetica")));
    CosObj fonts = CosNewDict(c, false, 1);
    CosDictPutKeyString(fonts, "F1", font);
    CosObj attrs = CosNewDict(c, false, 6);
    CosDictPutKeyString(attrs, "Type", CosNewName(c, false, ASAtomFromString("XObject")));
    CosDictPutKeyString(attrs, "Subtype", CosNewName(c, false, ASAtomFromString("Image")));
    CosDictPutKeyString(attrs, "Width", CosNewInteger(c, false, 16));
    CosDictPutKeyString(attrs, "Height", CosNewInteger(c, false, 16));
    CosDictPutKeyString(attrs, "ColorSpace", CosNewName(c, false, ASAtomFromString("DeviceGray")));
    CosDictPutKeyString(attrs, "BitsPerComponent", CosNewInteger(c, false, 8));
    // 16 x 16 samples of 8 bits make exactly 256 bytes; a change to Width, Height or
    // BitsPerComponent must change this length too.
    CosObj image = stream(c, std::string(256, '\x80'), attrs);
    CosObj xobjects = CosNewDict(c, false, 1);
    CosDictPutKeyString(xobjects, "Im1", image);
    CosObj res = CosNewDict(c, false, 2);
    CosDictPutKeyString(res, "Font", fonts);
    CosDictPutKeyString(res, "XObject", xobjects);
    CosDictPutKeyString(doc.page(page), "Resources", res);
}

std::string makeDocument(const char* name, int pages, int pathsPerPage, bool records) {
    const auto file = folder() / name;
    {
        // The inner block ends the TestDoc's life before PDFTool opens the saved file below.
        TestDoc doc(pages);
        for (int p = 0; p < pages; ++p) {
            std::string content;
            content.reserve(static_cast<size_t>(pathsPerPage) * 40 + 200);
            char op[96];
            for (int i = 0; i < pathsPerPage; ++i) {
                // 80 steps of 7 points fill a row, then y rises by 1: path 85 gets tint 0.50 and
                // stands at 55, 21. The places repeat after 750 rows, so of 100,000 paths the last
                // 40,000 fall on squares already painted.
                std::snprintf(op, sizeof op, "%.2f 0.1 0 0 k %d %d 3 3 re f\n",
                              (i % 10) / 10.0, 20 + (i * 7) % 560, 20 + (i / 80) % 750);
                content += op;
            }
            content += "BT /F1 10 Tf 50 50 Td (Page of the book) Tj ET\n";
            // F1 and Im1 must match the names set in addPageResources. The 16 samples spread over
            // 40 points give an image of 28.8 pixels per inch.
            content += "q 40 0 0 40 300 300 cm /Im1 Do Q\n";
            addPageResources(doc, p);
            CosDictPutKeyString(doc.page(p), "Contents",
                                stream(doc.cos(), content, CosNewDict(doc.cos(), false, 0)));
        }
        doc.save(file);
    }
    if (records) {
        AnyInfo info;
        PDFTool tool(FilePath(file.c_str()), &info);
        tool.splitIntoRecords(1);
        tool.writePDFVTMetadata();
        // The target is the path just opened, so the version with records replaces the plain one
        // and callers get the same path either way.
        tool.setTargetPath(FilePath(file.c_str()));
        tool.save(PDFTool::Save::Full);
    }
    return file.string();
}

// The function's static builds the file on the first call; later calls return the stored path at
// no cost. The book and the records work alike.
const std::string& pathsPage() {
    static const std::string f = makeDocument("paths.pdf", 1, 100000, false);
    return f;
}
const std::string& book() {
    static const std::string f = makeDocument("book.pdf", 500, 40, false);
    return f;
}
const std::string& recordFile() {
    static const std::string f = makeDocument("records.pdf", 1000, 10, true);
    return f;
}

const std::string& fileOf(int which) {
    return which == 0 ? pathsPage() : which == 1 ? book() : recordFile();
}

// Repeats the page counts passed to makeDocument; change both together or the page rates come out
// wrong.
int pagesOf(int which) {
    return which == 0 ? 1 : which == 1 ? 500 : 1000;
}

void BM_PreflightRun(benchmark::State& state) {
    bindHost();
    const int which = static_cast<int>(state.range(0));
    // Asked for ahead of the loop, so that making the document is not timed.
    const std::string& file = fileOf(which);
    // Every check of every group reports (fix-ups off), the default limits.
    PreflightProfile profile;
    // Raises only the ignored checks; a check with another severity keeps it.
    for (int g = 0; g < kGroupCount; ++g)
        for (int i = 0; i < PreflightProfile::kGroupSizes[g]; ++i)
            if (profile.item(g, i)->severity == kSevIgnore)
                profile.item(g, i)->severity = kSevWarning;
    profile.reportFlags = PreflightProfile::kFlagsSummary;
    const std::string texts =
        (fptest::sourceDir() / "resources" / "Locale" / "Report_ENU.properties").string();
    int round = 0;
    for (auto _ : state) {
        AnyInfo info, reportInfo;
        // Opening the file is part of the timed work, as it is for the peers. Both AnyInfo objects
        // are declared first and so outlive the tools given their addresses.
        PDFTool checked(FilePath(file.c_str()), &info);
        const auto reportPath = folder() / ("report" + std::to_string(round++) + ".pdf");
        PDFTool report(FilePath(), FilePath(reportPath.c_str()), FilePath(folder().path().c_str()),
                       &reportInfo, nullptr, nullptr, FilePath());
        PreflightMaker maker(&profile);
        maker.loadLanguage(texts.c_str(), 0);
        if (!maker.report(checked, &report, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, which == 2 ? 0 : 10, PreflightMaker::FixUps::Off, nullptr))
            state.SkipWithError("the run failed");
        // Naming the report has already raised round, so 1 means the first pass, whose report is
        // report0.pdf.
        if (round == 1 && maker.store())
            std::printf("%s: %d findings\n", file.c_str(), maker.store()->countMessages());
    }
    // kIsRate divides by the elapsed time: 500 pages in 2 seconds show as 250.
    state.counters["pages_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * pagesOf(which)),
                           benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMegabytes();
}
// Benchmarks run in the order they are registered. Keep this one ahead of the peers, so that all
// three files exist when the first peer starts.
BENCHMARK(BM_PreflightRun)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The peers over the same files. Their peak memory comes from /usr/bin/time: a child forked
// from this process would count this process's pages as its own.
void peer(benchmark::State& state, const std::vector<std::string>& command) {
    const int which = static_cast<int>(state.range(0));
    double peak = 0;
    for (auto _ : state) {
        std::vector<std::string> argv = {"/usr/bin/time", "-f", "peak_kb=%M"};
        argv.insert(argv.end(), command.begin(), command.end());
        // The file goes last, so each command must end where a file name may follow.
        argv.push_back(fileOf(which));
        const auto r = fptest::runProgram(argv);
        if (r.exitCode != 0)
            state.SkipWithError("the peer failed");
        // The last match is taken because the tool's own output may come first. The 8 skips
        // "peak_kb=" itself: "peak_kb=20480" gives 20 MB.
        const size_t at = r.out.rfind("peak_kb=");
        if (at != std::string::npos)
            peak = std::max(peak, std::atof(r.out.c_str() + at + 8) / 1024.0);
    }
    state.counters["pages_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * pagesOf(which)),
                           benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peak;
}

void BM_Pdffonts(benchmark::State& state) {
    peer(state, {"pdffonts"});
}
BENCHMARK(BM_Pdffonts)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PdfimagesList(benchmark::State& state) {
    peer(state, {"pdfimages", "-list"});
}
BENCHMARK(BM_PdfimagesList)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GhostscriptInkcov(benchmark::State& state) {
    // -r72 renders one pixel per point, and the coverage figures go to /dev/null, so no output
    // file is written.
    peer(state, {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-r72", "-sDEVICE=inkcov",
                 "-o", "/dev/null"});
}
BENCHMARK(BM_GhostscriptInkcov)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
