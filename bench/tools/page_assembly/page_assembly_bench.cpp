// The page assembly and register control tools over documents made with ReportLab: the forms
// manager placing every page of a 200-page source centred onto the 200 pages of a destination
// (PlacePages, range mode 1), and the register-control sheets of a 200-page double-sided
// document (100 pairs, the back page turned head to head under the front), each beside qpdf
// --overlay of the same files in the same run (the source over the destination; the even pages
// over the odd ones).
//
// And the same placement over 250, 1,000, 4,000 and 10,000 pages (BM_PAPlacePagesLong), and over
// a one-page destination that the range repeats into as many pages as the source has
// (BM_PAPlacePagesBeyondOnePage), its processor time a page beside `qpdf --overlay`'s and
// `--underlay`'s.
//
// Counters: pages made and how many of them draw a form; peak_MiB is this process's peak resident
// size during the step, for the peers the peak of their largest child.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../tool_bench_peak.h"
#include "base/any_info.h"
#include "base/file_path.h"
#include "child_run.h"
#include "marks/barcode_pdf_manager.h"
#include "pages_road.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"
#include "tools/register_control/reg_ctrl_pdf_out.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 200;

fptest::TempDir& benchFolder() {
    static fptest::TempDir dir;
    return dir;
}

// Pages of the file that draw a form XObject (pikepdf), and its page count.
int pagesWithForms(const fs::path& pdf, int& pages) {
    const auto r =
        fptest::runProgram({"/usr/bin/python3", "-c",
                            "import sys, pikepdf\n"
                            "p = pikepdf.open(sys.argv[1])\n"
                            "def forms(g):\n"
                            "    xs = g.obj.get('/Resources', {}).get('/XObject', {})\n"
                            "    return any(xs[k].get('/Subtype') == '/Form' for k in xs.keys())\n"
                            "n = sum(1 for g in p.pages if forms(g))\n"
                            "print(n, len(p.pages))",
                            pdf.string()});
    pages = 0;
    int forms = 0;
    if (r.exitCode != 0)
        std::fprintf(stderr, "%s\n", r.out.c_str());
    if (r.exitCode == 0 && std::sscanf(r.out.c_str(), "%d %d", &forms, &pages) == 2)
        return forms;
    return -1;
}

// dest.pdf: A4 pages with a TrimBox and a ground; source.pdf: A5 pages with CMYK art and a
// spot ink; sides.pdf: A4 pages with trim and register marks, front and back alternating.
const char* kMakeDocs = R"PY(
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor, CMYKColorSep
out, pages = sys.argv[1], int(sys.argv[2])
placement_only = len(sys.argv) > 3
gold = CMYKColorSep(0, 0.25, 1, 0.1, spotName='Gold', density=1)
c = canvas.Canvas(out + '/dest.pdf', pagesize=(595.276, 841.89))
for p in range(pages):
    c.setTrimBox((20, 20, 575.276, 821.89))
    c.setFillColor(CMYKColor(0.02, 0.02, 0.05, 0))
    c.rect(20, 20, 555, 801, fill=1, stroke=0)
    c.setFillColor(CMYKColor(0, 0, 0, 1))
    c.setFont('Helvetica', 9)
    c.drawString(30, 30, 'destination page %d' % (p + 1))
    c.showPage()
c.save()
c = canvas.Canvas(out + '/source.pdf', pagesize=(419.53, 595.276))
for p in range(pages):
    for k in range(10):
        c.setFillColor(CMYKColor(0.08 * k, 0.5 - 0.04 * k, 0.3, 0.03 * (p % 4)))
        c.rect(30 + 36 * k, 100 + 10 * (p % 9), 32, 250, fill=1, stroke=0)
    c.setFillColor(gold)
    c.rect(30, 420, 120, 60, fill=1, stroke=0)
    c.setFillColor(CMYKColor(0, 0, 0, 1))
    c.setFont('Helvetica', 11)
    for line in range(12):
        c.drawString(40, 560 - 12 * line, 'source page %d line %d' % (p + 1, line))
    c.showPage()
c.save()
if placement_only:
    print('ok')
    sys.exit(0)
c = canvas.Canvas(out + '/sides.pdf', pagesize=(595.276, 841.89))
for p in range(pages):
    c.setTrimBox((28.35, 28.35, 566.93, 813.54))
    c.setStrokeColor(CMYKColor(1, 1, 1, 1))
    for x, y in ((14, 14), (581, 14), (14, 828), (581, 828)):
        c.circle(x, y, 8, stroke=1, fill=0)
        c.line(x - 12, y, x + 12, y)
        c.line(x, y - 12, x, y + 12)
    c.setFillColor(CMYKColor(0.1 * (p % 5), 0.6, 0.2, 0))
    c.rect(60 + (p % 2) * 200, 300, 240, 400, fill=1, stroke=0)
    c.setFillColor(CMYKColor(0, 0, 0, 1))
    c.setFont('Helvetica', 14)
    c.drawString(80, 780, '%s of sheet %d' % ('front' if p % 2 == 0 else 'back', p // 2 + 1))
    c.showPage()
c.save()
print('ok')
)PY";

bool documents() {
    static int made = -1;
    if (made < 0)
        made = fptest::runProgram({"/usr/bin/python3", "-c", kMakeDocs,
                                   benchFolder().path().string(), std::to_string(kPages)})
                           .exitCode == 0
                   ? 1
                   : 0;
    return made == 1;
}

void BM_PAPlacePages(benchmark::State& state) {
    if (!documents()) {
        state.SkipWithError("ReportLab documents failed");
        return;
    }
    costest::bindHost();
    int last = -1;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doctest::ToolOnFile dest(benchFolder() / "dest.pdf");
        doctest::ToolOnFile source(benchFolder() / "source.pdf");
        if (!dest.tool || !source.tool) {
            state.SkipWithError("the documents did not open");
            return;
        }
        fpbench::resetPeakMemory();
        state.ResumeTiming();
        PagePDFManager manager(*dest.tool, 0);
        // The document's pages one per destination page, centred, over the CropBox.
        last = manager.PlacePages(*source.tool, -1, 0, kPages - 1, 1, 0, 0, 1.0, 1,
                                  FormsPDFManager::SourceTraps::Kept, 0);
        state.PauseTiming();
        peak = fpbench::peakMemoryMiB();
        if (last < 0) {
            state.SkipWithError("the placement failed");
            return;
        }
        doctest::saveCopy(*dest.tool, benchFolder() / "placed.pdf");
        state.ResumeTiming();
    }
    int pages = 0;
    state.counters["pages_with_forms"] = pagesWithForms(benchFolder() / "placed.pdf", pages);
    state.counters["pages"] = pages;
    state.counters["peak_MiB"] = peak;
}

// The destination and source documents of n pages each (no register sheets), made once per size.
const fs::path& placementFolder(int n) {
    static std::map<int, fs::path> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    fs::path folder = benchFolder() / ("place" + std::to_string(n));
    fs::create_directories(folder);
    if (fptest::runProgram(
            {"/usr/bin/python3", "-c", kMakeDocs, folder.string(), std::to_string(n), "placement"})
            .exitCode != 0)
        folder.clear();
    return made.emplace(n, folder).first->second;
}

// The placement over long documents: every source page onto its destination page, as the
// destination view places a dropped document over a page range (a source of n pages over n
// destination pages), the process's processor time over the call beside `qpdf --overlay` of the
// same files (its own by wait4), so that a step made once per page over the whole document shows
// in the time a page.
// Over n destination pages (dest.pdf) or, beyond, one destination page made into n: a range
// past the destination's last page repeats its pages as records, one for each source page.
enum class Destination { Pages, OnePage };

void placeLong(benchmark::State& state, Destination destination) {
    const int n = int(state.range(0));
    const fs::path& folder = placementFolder(n);
    if (folder.empty()) {
        state.SkipWithError("ReportLab documents failed");
        return;
    }
    costest::bindHost();
    std::vector<double> ours, peers;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path destFile =
            folder / (destination == Destination::Pages ? "dest.pdf" : "dest1.pdf");
        if (destination == Destination::OnePage && !fs::exists(destFile))
            fptest::runProgram({"qpdf", (folder / "dest.pdf").string(), "--pages", ".", "1", "--",
                                destFile.string()});
        doctest::ToolOnFile dest(destFile);
        doctest::ToolOnFile source(folder / "source.pdf");
        if (!dest.tool || !source.tool) {
            state.SkipWithError("the documents did not open");
            return;
        }
        const double start = fpbench::processCpuSeconds();
        int last = -1;
        {
            PagePDFManager manager(*dest.tool, 0);
            last = manager.PlacePages(*source.tool, -1, 0, n - 1, 1, 0, 0, 1.0, 1,
                                      FormsPDFManager::SourceTraps::Kept, 0);
        }
        ours.push_back(fpbench::processCpuSeconds() - start);
        if (last < 0 || dest.tool->numPages() != n) {
            state.SkipWithError("the placement failed");
            return;
        }
        // FP_BENCH_KEEP keeps the placed document, to compare builds.
        if (std::getenv("FP_BENCH_KEEP"))
            doctest::saveCopy(
                *dest.tool,
                folder / (destination == Destination::Pages ? "placed.pdf" : "placed1.pdf"));
        // The same pages by qpdf: the source over the destination, or the one destination page
        // under every source page.
        rusage u{};
        if (destination == Destination::Pages)
            fpbench::runChild({"qpdf", (folder / "dest.pdf").string(), "--overlay",
                               (folder / "source.pdf").string(), "--",
                               (folder / "qpdf_placed.pdf").string()},
                              &u);
        else
            fpbench::runChild({"qpdf", (folder / "source.pdf").string(), "--underlay",
                               destFile.string(), "--repeat=1", "--",
                               (folder / "qpdf_placed1.pdf").string()},
                              &u);
        peers.push_back(fpbench::cpuSeconds(u));
        state.ResumeTiming();
    }
    fpbench::reportPagesRoad(state, ours, peers, n, "qpdf_s");
}

void BM_PAPlacePagesLong(benchmark::State& state) {
    placeLong(state, Destination::Pages);
}
void BM_PAPlacePagesBeyondOnePage(benchmark::State& state) {
    placeLong(state, Destination::OnePage);
}

void BM_RegCtrlSheets(benchmark::State& state) {
    if (!documents()) {
        state.SkipWithError("ReportLab documents failed");
        return;
    }
    costest::bindHost();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doctest::ToolOnFile sides(benchFolder() / "sides.pdf");
        AnyInfo info;
        PDFTool sheets(nullptr, FilePath(benchFolder().path().c_str()), &info, nullptr, nullptr,
                       FilePath());
        if (!sides.tool || !sheets.getPDDoc()) {
            state.SkipWithError("the documents did not open");
            return;
        }
        fpbench::resetPeakMemory();
        state.ResumeTiming();
        RegCtrlPDFOut out;
        for (int pair = 0; pair < kPages / 2; ++pair)
            if (!out.CreatePage(pair, pair, *sides.tool, sheets, 0,
                                RegCtrlPDFOut::kMirrorHeadToHead, 64, 0)) {
                state.SkipWithError("a sheet failed");
                return;
            }
        state.PauseTiming();
        peak = fpbench::peakMemoryMiB();
        doctest::saveCopy(sheets, benchFolder() / "sheets.pdf");
        state.ResumeTiming();
    }
    int pages = 0;
    state.counters["pages_with_forms"] = pagesWithForms(benchFolder() / "sheets.pdf", pages);
    state.counters["pages"] = pages;
    state.counters["peak_MiB"] = peak;
}

void BM_QpdfOverlayPlacement(benchmark::State& state) {
    if (!documents()) {
        state.SkipWithError("ReportLab documents failed");
        return;
    }
    const fs::path out = benchFolder() / "qpdf_placed.pdf";
    double peak = 0;
    for (auto _ : state) {
        std::string said;
        const int code =
            fpbench::runPeerWithPeak({"qpdf", (benchFolder() / "dest.pdf").string(), "--overlay",
                                      (benchFolder() / "source.pdf").string(), "--", out.string()},
                                     peak, said);
        if (code != 0 && code != 3) {
            state.SkipWithError(("qpdf failed: " + said).c_str());
            return;
        }
    }
    state.counters["pages"] = kPages;
    state.counters["peak_MiB"] = peak;
}

void BM_QpdfOverlaySheets(benchmark::State& state) {
    if (!documents()) {
        state.SkipWithError("ReportLab documents failed");
        return;
    }
    const std::string sides = (benchFolder() / "sides.pdf").string();
    const fs::path out = benchFolder() / "qpdf_sheets.pdf";
    double peak = 0;
    for (auto _ : state) {
        // The odd pages with the even ones over them: one page per pair.
        std::string said;
        const int code =
            fpbench::runPeerWithPeak({"qpdf", "--empty", "--pages", sides, "1-z:odd", "--",
                                      "--overlay", sides, "--from=2-z:even", "--", out.string()},
                                     peak, said);
        if (code != 0 && code != 3) {
            state.SkipWithError(("qpdf failed: " + said).c_str());
            return;
        }
    }
    state.counters["pages"] = kPages / 2;
    state.counters["peak_MiB"] = peak;
}

} // namespace

BENCHMARK(BM_PAPlacePages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_QpdfOverlayPlacement)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PAPlacePagesLong)->Apply(fpbench::longDocumentSizes);
BENCHMARK(BM_PAPlacePagesBeyondOnePage)->Apply(fpbench::longDocumentSizes);
BENCHMARK(BM_RegCtrlSheets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_QpdfOverlaySheets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
