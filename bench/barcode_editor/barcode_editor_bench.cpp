// The barcode editor's editing at scale.
//
// Step and repeat: one QR code placed on a page by the editor's forms manager, repeated into a
// grid of n x n copies (10, 30, 100) at 5 mm steps; time per copy. Beside it ReportLab drawing
// the same grid of QR codes onto one page and writing the file (wall-clock time per copy, since
// it runs in a Python process of its own).
//
// The page view (needs a display): the view's objects rebuilt from 1,000 placed marks and
// redrawn, and 100 arrow-key nudges of one selected mark through the view's interaction
// handler, each nudge rewriting the mark's placement in the page.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

#include "barcode_editor/barcode_view.h"
#include "barcode_editor/main_event_handler.h"
#include "base/any_info.h"
#include "base/file_path.h"
#include "base/object.h"
#include "marks/barcode_data.h"
#include "marks/barcode_generator.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/pdf_forms_list.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"
#include "toolkit_bench.h"
#include "view/gev_event_handler.h"
#include "view/gev_grafic_object.h"

namespace {

constexpr double kStep = 72 * 5 / 25.4; // 5 mm in points

long peakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// One page with one QR code placed by the forms manager at (20, 20), selected.
struct PlacedPage {
    explicit PlacedPage(int pages = 1) : doc(pages) {
        tool = std::make_unique<PDFTool>(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr,
                                         nullptr, FilePath());
        manager = std::make_unique<BarcodePDFManager>(*tool, 0);
        ObjRef<BarcodeData> qr = ObjRef<BarcodeData>::adopt(BarcodeData::Create(32));
        qr->SetContent("Folioprep step and repeat");
        PDFTool scratch(nullptr, FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(qr.get()));
        const double placement[6] = {1, 0, 0, 1, 20, 20};
        ok = g && g->generate(scratch, nullptr, true) &&
             manager->AddBarcode(*qr, scratch, placement, 0) >= 0;
        if (ok) {
            manager->list()->SelectAll(false);
            manager->list()->select(0, true);
        }
    }
    fptest::TempDir dir;
    AnyInfo info;
    costest::TestDoc doc;
    std::unique_ptr<PDFTool> tool;
    std::unique_ptr<BarcodePDFManager> manager;
    bool ok = false;
};

void BM_StepAndRepeat(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    costest::bindHost();
    int copies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PlacedPage page;
        if (!page.ok) {
            state.SkipWithError("the QR code could not be placed");
            break;
        }
        state.ResumeTiming();
        copies = page.manager->StepAndRepeat(n, kStep, n, kStep, 0);
        state.PauseTiming();
        if (page.manager->list()->count() < n * n)
            state.SkipWithError("fewer copies than the grid holds");
        state.ResumeTiming();
    }
    state.counters["copies"] = copies;
    state.counters["per_copy"] = benchmark::Counter(
        double(n) * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_kB"] = double(peakKilobytes());
}

// ReportLab drawing the same grid of the same QR code (its own widget, one drawing per copy).
const char* kReportLabGrid = R"PY(
import sys
from reportlab.pdfgen import canvas
from reportlab.graphics.barcode import qr
from reportlab.graphics.shapes import Drawing
from reportlab.graphics import renderPDF
n, step, out = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3]
side = 20 + n * step + 40
c = canvas.Canvas(out, pagesize=(side, side))
for i in range(n):
    for j in range(n):
        w = qr.QrCodeWidget('Folioprep step and repeat')
        b = w.getBounds()
        d = Drawing(12, 12, transform=[12 / (b[2] - b[0]), 0, 0, 12 / (b[3] - b[1]), 0, 0])
        d.add(w)
        renderPDF.draw(d, c, 20 + j * step, 20 + i * step)
c.showPage()
c.save()
)PY";

void BM_ReportLabGrid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    fptest::TempDir dir;
    const std::string script = (dir.path() / "grid.py").string();
    fptest::writeFile(script, kReportLabGrid);
    const std::vector<std::string> argv = {"/usr/bin/python3", script, std::to_string(n),
                                           std::to_string(kStep), (dir.path() / "grid.pdf").string()};
    for (auto _ : state) {
        const fptest::RunResult r = fptest::runProgram(argv);
        if (r.exitCode != 0) {
            state.SkipWithError(("ReportLab failed: " + r.out).c_str());
            break;
        }
    }
    state.counters["per_copy"] = benchmark::Counter(
        double(n) * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

class BenchNotify : public GEVNotify {
public:
    void Event(const std::wstring&, int, int, int) override {}
};

// 1,000 marks (a 40 x 25 grid of the placed QR code) in a page view of its own window.
struct ViewedPage {
    ViewedPage() : page() {
        if (!page.ok || page.manager->StepAndRepeat(40, kStep, 25, kStep, 0) <= 0)
            return;
        frame = new wxFrame(nullptr, wxID_ANY, "barcode editor bench", wxDefaultPosition,
                            wxSize(1200, 900));
        view = new BarcodeView(frame, &notify);
        frame->Show();
        view->Rebuild(page.manager.get());
        ok = true;
    }
    ~ViewedPage() {
        if (frame)
            frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    PlacedPage page;
    BenchNotify notify;
    wxFrame* frame = nullptr;
    BarcodeView* view = nullptr;
    bool ok = false;
};

void BM_ViewRebuildAndRedraw(benchmark::State& state) {
    if (!fpbench::haveToolkit(state))
        return;
    costest::bindHost();
    ViewedPage v;
    if (!v.ok) {
        state.SkipWithError("the marks could not be placed");
        return;
    }
    for (auto _ : state) {
        v.view->Rebuild(v.page.manager.get());
        v.view->RedrawAll();
        v.view->Update();
    }
    state.counters["marks"] = double(v.page.manager->list()->count());
    state.counters["peak_kB"] = double(peakKilobytes());
}

void BM_ArrowNudges(benchmark::State& state) {
    if (!fpbench::haveToolkit(state))
        return;
    costest::bindHost();
    ViewedPage v;
    if (!v.ok) {
        state.SkipWithError("the marks could not be placed");
        return;
    }
    MainEventHandler handler(v.view, nullptr, &v.notify);
    GEVGraficObject* first = nullptr;
    for (GEVGraficObject* o : v.view->Objects())
        if (o->get_Name() == L"Barcode") {
            first = o;
            break;
        }
    if (!first) {
        state.SkipWithError("no mark in the view");
        return;
    }
    first->Select(v.view->get_DC());
    v.view->SyncSelection(true);
    for (auto _ : state)
        for (int i = 0; i < 100; ++i) {
            // Right and left in turn, so the mark stays where it was.
            GEVKeyRecord key{i % 2 ? 5 : 6, 2, 0};
            handler.OnKeyDown(*v.view, key);
        }
    state.counters["per_nudge"] = benchmark::Counter(
        100, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_StepAndRepeat)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->UseRealTime();
BENCHMARK(BM_ReportLabGrid)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->UseRealTime();
BENCHMARK(BM_ViewRebuildAndRedraw)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ArrowNudges)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) {
    return fpbench::runWithToolkit(argc, argv, "barcode_editor_bench");
}
