// The versioning tool over 20 language files of 32 ReportLab pages each (shared CMYK art, the
// language's text in the spot ink "Text Black"): preparing base and version parts of every
// file (also of 320 pages each: its peak must follow the pages in work, not the set), the compare
// of the base parts at 72 dpi and combine into 20 files, beside qpdf
// --overlay of the same base part and version parts into 20 files and Ghostscript's tiffsep of
// the same 640 pages at 72 dpi, in the same run.
//
// And two languages of 250 to 10,000 pages prepared and combined (BM_VersPrepareLong,
// BM_VersCombineLong), the processor time a page beside `qpdf --overlay`'s.
//
// Counters: files or pages made; peak_MiB is this process's peak resident size so far (it only
// grows, so read it in the order run); for the peers the peak of their largest child.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "child_run.h"
#include "color/s_col_table.h"
#include "pages_road.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf/doc/version_options.h"
#include "support/test_support.h"
#include "tools/tool_bench_peak.h"
#include "tools/versioning/vers_engine.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLanguages = 20;
constexpr int kPages = 32;

fptest::TempDir& benchFolder() {
    static fptest::TempDir dir;
    return dir;
}

fs::path setFolder(int pages = kPages, int languages = kLanguages) {
    return benchFolder() /
           ("set" + std::to_string(pages) +
            (languages == kLanguages ? std::string() : "x" + std::to_string(languages)));
}

const char* kMakeLeaflets = R"PY(
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor, CMYKColorSep
out, languages, pages = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
text = CMYKColorSep(0, 0, 0, 1, spotName='Text Black', density=1)
for l in range(languages):
    c = canvas.Canvas('%s/Leaflet_L%02d.pdf' % (out, l), pagesize=(595.276, 841.89))
    for p in range(pages):
        for k in range(12):
            c.setFillColor(CMYKColor(0.05 * k, 0.6 - 0.04 * k, 0.3, 0.02 * (p % 5)))
            c.rect(40 + 40 * k, 80 + 20 * (p % 7), 36, 300, fill=1, stroke=0)
        c.setFillColor(text)
        c.setFont('Helvetica', 11)
        for line in range(20):
            c.drawString(50, 800 - 13 * line, 'Language %02d page %d line %d of the leaflet' % (l, p + 1, line))
        c.showPage()
    c.save()
print('ok')
)PY";

bool leaflets(int pages = kPages, int languages = kLanguages) {
    static std::map<std::pair<int, int>, bool> made;
    const std::pair<int, int> key{pages, languages};
    if (!made.count(key)) {
        fs::create_directories(setFolder(pages, languages));
        made[key] = fptest::runProgram({"/usr/bin/python3", "-c", kMakeLeaflets,
                                        setFolder(pages, languages).string(),
                                        std::to_string(languages), std::to_string(pages)})
                        .exitCode == 0;
    }
    return made[key];
}

VersionOptions benchOptions() {
    return VersionOptions(0, 0, 1.0, 0, 0, 0, 0);
}

// A set as the settings model prepares it: scanned from the first language, checked, inks
// collected, roles assigned.
struct BenchSet {
    explicit BenchSet(int pages = kPages, int languages = kLanguages) {
        costest::bindHost();
        ok = engine.scanFolder(setFolder(pages, languages).string(), "Leaflet_L00.pdf") &&
             engine.checkPageCounts() && engine.checkPageFormats() && engine.collectInks(&inks);
        engine.dropUnselected();
        engine.assignRoles();
        ok = ok && engine.count() == languages;
    }
    AnyInfo info;
    VersEngine engine{&info, FilePath(benchFolder().path().c_str())};
    SColTable inks{20};
    bool ok = false;
};

int pagesOf(const fs::path& pdf) {
    const auto r = fptest::runProgram({"qpdf", "--show-npages", pdf.string()});
    return r.exitCode == 0 ? std::atoi(r.out.c_str()) : 0;
}

void BM_VersPrepareParts(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    if (!leaflets(pages)) {
        state.SkipWithError("ReportLab leaflets failed");
        return;
    }
    for (auto _ : state) {
        BenchSet s(pages);
        if (!s.ok || !s.engine.prepareAll(s.engine.count(), 1, &s.inks, benchOptions(), nullptr,
                                          nullptr, VersEngine::VersionParts::Kept)) {
            state.SkipWithError("preparing failed");
            return;
        }
        // The master's base part and every version part, saved for the qpdf peer.
        fs::create_directories(benchFolder() / "parts");
        state.PauseTiming();
        if (pages != kPages) {
            state.ResumeTiming();
            continue;
        }
        if (PDFTool* base = s.engine.basePart(s.engine.masterIndex()))
            doctest::saveCopy(*base, benchFolder() / "parts" / "base.pdf");
        for (int j = 0; j < s.engine.count(); ++j)
            if (PDFTool* version = s.engine.versionPart(j))
                doctest::saveCopy(*version, benchFolder() / "parts" /
                                                ("version" + std::to_string(j) + ".pdf"));
        state.ResumeTiming();
    }
    state.counters["files"] = kLanguages;
    state.counters["peak_MiB"] = fpbench::selfPeakSoFarMiB();
}

void BM_VersCompare72(benchmark::State& state) {
    if (!leaflets()) {
        state.SkipWithError("ReportLab leaflets failed");
        return;
    }
    int differing = -1;
    for (auto _ : state) {
        BenchSet s;
        differing = s.ok ? s.engine.compare(&s.inks, benchOptions(), 72, "TrimBox",
                                            VersEngine::CompareInputs{}, nullptr, nullptr)
                         : -1;
        if (differing < 0 || !s.engine.hasCompareResults()) {
            state.SkipWithError("the compare failed");
            return;
        }
    }
    state.counters["pages"] = kLanguages * kPages;
    state.counters["differing"] = differing;
    state.counters["peak_MiB"] = fpbench::selfPeakSoFarMiB();
}

void BM_VersCombine(benchmark::State& state) {
    if (!leaflets()) {
        state.SkipWithError("ReportLab leaflets failed");
        return;
    }
    fs::create_directories(setFolder() / "Version");
    for (auto _ : state) {
        BenchSet s;
        if (!s.ok || !s.engine.combine(".Vers", &s.inks, benchOptions(), nullptr, nullptr,
                                       "Version", VersEngine::WrittenFiles::Closed)) {
            state.SkipWithError("combine failed");
            return;
        }
    }
    state.counters["pages"] = pagesOf(setFolder() / "Version" / "Leaflet_L05.Vers.pdf");
    state.counters["peak_MiB"] = fpbench::selfPeakSoFarMiB();
}

// Two languages of 250 to 10,000 pages each, prepared and combined: the process's processor time
// over the step, the set scanned and checked before it, beside `qpdf --overlay` of the one
// language's file over the other's (its own by wait4), so that a step made once per page over
// the whole document shows in the time a page.
constexpr int kLongLanguages = 2;

enum class VersStep { Prepare, Combine };

void versionsLong(benchmark::State& state, VersStep step) {
    const int pages = int(state.range(0));
    if (!leaflets(pages, kLongLanguages)) {
        state.SkipWithError("ReportLab leaflets failed");
        return;
    }
    const fs::path folder = setFolder(pages, kLongLanguages);
    fs::create_directories(folder / "Version");
    std::vector<double> ours, peers;
    for (auto _ : state) {
        state.PauseTiming();
        BenchSet s(pages, kLongLanguages);
        if (!s.ok) {
            state.SkipWithError("the set was not read");
            return;
        }
        const double start = fpbench::processCpuSeconds();
        const bool done =
            step == VersStep::Prepare
                ? s.engine.prepareAll(s.engine.count(), 1, &s.inks, benchOptions(), nullptr,
                                      nullptr, VersEngine::VersionParts::Kept)
                : s.engine.combine(".Vers", &s.inks, benchOptions(), nullptr, nullptr, "Version",
                                   VersEngine::WrittenFiles::Closed);
        ours.push_back(fpbench::processCpuSeconds() - start);
        if (!done) {
            state.SkipWithError("the step failed");
            return;
        }
        rusage u{};
        fpbench::runChild({"qpdf", (folder / "Leaflet_L00.pdf").string(), "--overlay",
                           (folder / "Leaflet_L01.pdf").string(), "--",
                           (folder / "overlay.pdf").string()},
                          &u);
        peers.push_back(fpbench::cpuSeconds(u));
        state.ResumeTiming();
    }
    fpbench::reportPagesRoad(state, ours, peers, pages, "qpdf_s");
}

void BM_VersPrepareLong(benchmark::State& state) {
    versionsLong(state, VersStep::Prepare);
}
void BM_VersCombineLong(benchmark::State& state) {
    versionsLong(state, VersStep::Combine);
}

void BM_QpdfOverlay(benchmark::State& state) {
    const fs::path base = benchFolder() / "parts" / "base.pdf";
    if (!fs::exists(base)) {
        state.SkipWithError("no saved parts (run BM_VersPrepareParts first)");
        return;
    }
    double peak = 0;
    for (auto _ : state)
        for (int j = 0; j < kLanguages; ++j) {
            const fs::path version =
                benchFolder() / "parts" / ("version" + std::to_string(j) + ".pdf");
            std::string said;
            const int code = fpbench::runPeerWithPeak(
                {"qpdf", base.string(), "--overlay", version.string(), "--",
                 (benchFolder() / ("overlay" + std::to_string(j) + ".pdf")).string()},
                peak, said);
            if (code != 0 && code != 3) {
                state.SkipWithError(("qpdf failed: " + said).c_str());
                return;
            }
        }
    state.counters["pages"] = pagesOf(benchFolder() / "overlay5.pdf");
    state.counters["peak_MiB"] = peak;
}

void BM_GhostscriptTiffsep72(benchmark::State& state) {
    if (!leaflets()) {
        state.SkipWithError("ReportLab leaflets failed");
        return;
    }
    const fs::path out = benchFolder() / "tiffsep";
    fs::create_directories(out);
    double peak = 0;
    for (auto _ : state)
        for (int l = 0; l < kLanguages; ++l) {
            char name[48];
            std::snprintf(name, sizeof name, "Leaflet_L%02d.pdf", l);
            std::string said;
            if (fpbench::runPeerWithPeak(
                    {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep", "-r72",
                     "-sOutputFile=" + (out / "p%03d.tif").string(), (setFolder() / name).string()},
                    peak, said) != 0) {
                state.SkipWithError(("gs failed: " + said).c_str());
                return;
            }
        }
    state.counters["pages"] = kLanguages * kPages;
    state.counters["peak_MiB"] = peak;
}

} // namespace

BENCHMARK(BM_VersPrepareParts)
    ->Arg(kPages)
    ->Arg(10 * kPages)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_QpdfOverlay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_VersCompare72)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GhostscriptTiffsep72)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_VersCombine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK(BM_VersPrepareLong)->Apply(fpbench::longDocumentSizes);
BENCHMARK(BM_VersCombineLong)->Apply(fpbench::longDocumentSizes);

BENCHMARK_MAIN();
