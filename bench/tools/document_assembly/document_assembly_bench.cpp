// The document assembly of 2,000 pages from 20 files of 100 ReportLab pages each (every page
// its own text and shapes): the montage's CreateDocument to a file, beside qpdf --empty --pages
// and mutool merge of the same pages in the same run. Then the preview of one part of 1,000 of
// those pages: its page nodes built and laid out, and every thumbnail rendered once (250 pixels
// wide, as scrolling through the whole part does), beside mutool draw rendering the same 1,000
// pages 250 pixels wide. Needs a display for the host (xvfb-run).
//
// Counters: pages of the written file (nodes: page nodes of the preview); peak_MiB is this
// process's peak resident size so far (it only grows, so read it in the order run); for the
// peers the peak of their largest child.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "base/file_path.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/document_assembly/da_doc_part.h"
#include "tools/document_assembly/da_montage.h"
#include "tools/document_assembly/da_preview.h"
#include "tools/document_assembly/da_preview_nodes.h"
#include "tools/tool_bench_peak.h"
#include "toolui/tool_environment.h"
#include "view/cached_bitmap.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 20;

fptest::TempDir& benchFolder() {
    static fptest::TempDir dir;
    return dir;
}

const char* kMakeSources = R"PY(
import sys
from reportlab.pdfgen import canvas
out, files = sys.argv[1], int(sys.argv[2])
for f in range(files):
    c = canvas.Canvas('%s/src%02d.pdf' % (out, f), pagesize=(595, 842))
    for n in range(100):
        c.setFillColorRGB(0.1 * (n % 10), 0.3, 0.5)
        c.rect(40 + n % 30, 100, 200, 300, stroke=0, fill=1)
        c.setFillColorRGB(0, 0, 0)
        c.setFont('Helvetica', 14)
        for line in range(20):
            c.drawString(60, 780 - 18 * line, 'File %d page %d line %d' % (f, n + 1, line))
        c.showPage()
    c.save()
print('ok')
)PY";

const std::vector<fs::path>& sources() {
    static std::vector<fs::path> files;
    if (files.empty()) {
        const auto r = fptest::runProgram({"/usr/bin/python3", "-c", kMakeSources,
                                           benchFolder().path().string(), std::to_string(kFiles)});
        if (r.exitCode != 0)
            return files;
        for (int f = 0; f < kFiles; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "src%02d.pdf", f);
            files.push_back(benchFolder() / name);
        }
    }
    return files;
}

int pagesOf(const fs::path& pdf) {
    const auto r = fptest::runProgram({"qpdf", "--show-npages", pdf.string()});
    return r.exitCode == 0 ? std::atoi(r.out.c_str()) : 0;
}

void BM_MontageCreateDocument(benchmark::State& state) {
    const auto& files = sources();
    if (files.size() != kFiles) {
        state.SkipWithError("ReportLab sources failed");
        return;
    }
    const fs::path out = benchFolder() / "assembled.pdf";
    for (auto _ : state) {
        DAMontage montage(static_cast<PDDoc>(nullptr), FilePath());
        for (const fs::path& f : files)
            montage.InsertFile(FilePath(f.c_str()), DAMontage::Place::AtEnd,
                               DAMontage::Selection::Cleared);
        if (!montage.CreateDocument(FilePath(out.c_str()), nullptr, nullptr)) {
            state.SkipWithError("the assembly failed");
            return;
        }
    }
    state.counters["pages"] = pagesOf(out);
    state.counters["peak_MiB"] = fpbench::selfPeakSoFarMiB();
}
BENCHMARK(BM_MontageCreateDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_QpdfEmptyPages(benchmark::State& state) {
    const auto& files = sources();
    const fs::path out = benchFolder() / "qpdf.pdf";
    std::vector<std::string> argv = {"qpdf", "--empty", "--pages"};
    for (const fs::path& f : files)
        argv.push_back(f.string());
    argv.push_back("--");
    argv.push_back(out.string());
    double peak = 0;
    for (auto _ : state) {
        std::string said;
        if (fpbench::runPeerWithPeak(argv, peak, said) != 0) {
            state.SkipWithError(("qpdf failed: " + said).c_str());
            return;
        }
    }
    state.counters["pages"] = pagesOf(out);
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_QpdfEmptyPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_MutoolMerge(benchmark::State& state) {
    const auto& files = sources();
    const fs::path out = benchFolder() / "mutool.pdf";
    std::vector<std::string> argv = {"mutool", "merge", "-o", out.string()};
    for (const fs::path& f : files)
        argv.push_back(f.string());
    double peak = 0;
    for (auto _ : state) {
        std::string said;
        if (fpbench::runPeerWithPeak(argv, peak, said) != 0) {
            state.SkipWithError(("mutool failed: " + said).c_str());
            return;
        }
    }
    state.counters["pages"] = pagesOf(out);
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_MutoolMerge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One file of 1,000 pages: the first ten sources joined by qpdf.
const fs::path& thousandPages() {
    static fs::path file;
    if (file.empty()) {
        const auto& files = sources();
        if (files.size() != kFiles)
            return file;
        const fs::path out = benchFolder() / "part1000.pdf";
        std::vector<std::string> argv = {"qpdf", "--empty", "--pages"};
        for (int f = 0; f < 10; ++f)
            argv.push_back(files[static_cast<size_t>(f)].string());
        argv.push_back("--");
        argv.push_back(out.string());
        if (fptest::runProgram(argv).exitCode == 0)
            file = out;
    }
    return file;
}

struct NoMessages : GEVNotify {
    void Event(const std::wstring&, int, int, int) override {}
};

// The preview of a montage of that one part in a window: built, the part expanded and laid
// out (build_ms), then the whole extent drawn until every page's thumbnail is in the bitmap
// cache (render_ms).
void BM_PreviewOf1000PagePart(benchmark::State& state) {
    const fs::path& file = thousandPages();
    if (file.empty()) {
        state.SkipWithError("the 1,000-page source failed");
        return;
    }
    int nodes = 0;
    double buildMs = 0, renderMs = 0;
    for (auto _ : state) {
        CachedBitmap::ReleaseInstance();
        DAMontage montage(static_cast<PDDoc>(nullptr), FilePath());
        if (montage.InsertFileAt(FilePath(file.c_str()), 0) != 0) {
            state.SkipWithError("the part failed");
            return;
        }
        NoMessages sink;
        auto* frame = new wxFrame(nullptr, wxID_ANY, "preview", wxDefaultPosition,
                                  wxSize(900, 700));
        auto* view = new DAPreView(frame, &sink, &montage);
        frame->Show();
        fptest::pumpWindows();
        const auto t0 = std::chrono::steady_clock::now();
        view->Build(L"DADocs");
        GONodeDocPart* part = view->PartNode(0);
        if (!part) {
            state.SkipWithError("no part node");
            frame->Destroy();
            return;
        }
        part->expanded = true;
        view->OnNodeToggled(part);
        nodes = 0;
        if (part->FirstChild())
            part->FirstChild()->CountPageNodes(nodes);
        const auto t1 = std::chrono::steady_clock::now();
        GEVRect extent;
        view->GetExtent(extent);
        // The first pass renders what the cache lacks, the second draws it.
        for (int pass = 0; pass < 2; ++pass)
            view->DrawContent(extent);
        const auto t2 = std::chrono::steady_clock::now();
        buildMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        renderMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        state.counters["cached"] = static_cast<double>(CachedBitmap::Instance()->size());
        frame->Destroy();
        fptest::pumpWindows();
    }
    state.counters["nodes"] = nodes;
    state.counters["build_ms"] = buildMs / static_cast<double>(state.iterations());
    state.counters["render_ms"] = renderMs / static_cast<double>(state.iterations());
    state.counters["peak_MiB"] = fpbench::selfPeakSoFarMiB();
    CachedBitmap::ReleaseInstance();
}
BENCHMARK(BM_PreviewOf1000PagePart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_MutoolDraw1000Thumbnails(benchmark::State& state) {
    const fs::path& file = thousandPages();
    if (file.empty()) {
        state.SkipWithError("the 1,000-page source failed");
        return;
    }
    const fs::path dir = benchFolder() / "thumbs";
    fs::create_directories(dir);
    double peak = 0;
    for (auto _ : state) {
        std::string said;
        if (fpbench::runPeerWithPeak({"mutool", "draw", "-q", "-w", "250", "-o",
                                      (dir / "p%d.pnm").string(), file.string()},
                                     peak, said) != 0) {
            state.SkipWithError(("mutool failed: " + said).c_str());
            return;
        }
    }
    int made = 0;
    for (const auto& e : fs::directory_iterator(dir))
        made += e.is_regular_file() ? 1 : 0;
    state.counters["nodes"] = made;
    state.counters["peak_MiB"] = peak;
    fs::remove_all(dir);
}
BENCHMARK(BM_MutoolDraw1000Thumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fptest::startWindowHost();
    LoadStringTable("ENU");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The assembled document is shown in the host; its view goes before the host.
    std::vector<AVDoc> docs;
    static ASCallback proc = ASCallbackCreateProto(+[](AVDoc doc, void* data) -> ASBool {
        static_cast<std::vector<AVDoc>*>(data)->push_back(doc);
        return true;
    });
    AVAppEnumDocs(proc, &docs);
    for (AVDoc d : docs)
        AVDocClose(d, true);
    fptest::stopWindowHost();
    return 0;
}
