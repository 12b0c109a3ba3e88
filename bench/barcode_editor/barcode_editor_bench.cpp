// The barcode editor's editing at scale.
//
// Step and repeat: one QR code placed on a page by the editor's forms manager, repeated into a
// grid of n x n copies (10, 30, 100) at 5 mm steps; time per copy. Beside it ReportLab drawing
// the same grid of QR codes onto one page and writing the file (wall-clock time per copy, since
// it runs in a Python process of its own).
//
// Variable data: one page with four marks (a QR code of "$[Name]", a Code 128 of "$[Code]", an
// EAN-13 of "$[EAN]" and a free text "$[Name] / $[Code]") over a CSV written by Python's csv;
// Check over 10,000 records and Apply writing them into files of 100 records, records per
// second; beside them ReportLab drawing the same four marks for the same records into files of
// 100 pages. The rebuild after "CSVChanged" (the source read and the per-record mark sets made
// anew) on a CSV of 100,000 rows, beside Python's csv reading the same file.
//
// The page view (needs a display): the view's objects rebuilt from 1,000 placed marks and
// redrawn, and 100 arrow-key nudges of one selected mark through the view's interaction
// handler, each nudge rewriting the mark's placement in the page.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <wx/frame.h>

#include <cstdio>
#include <filesystem>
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
#include "marks/vdp_mark_set.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"
#include "toolkit_bench.h"
#include "view/gev_event_handler.h"
#include "view/gev_grafic_object.h"

namespace {

// An inch is 72 points or 25.4 mm, so this is 360 / 25.4, about 14.173 points. The ReportLab
// script receives the same step as text with six decimals, which keeps the two grids alike.
constexpr double kStep = 72 * 5 / 25.4; // 5 mm in points

// The kernel's high-water mark for the whole process, in kilobytes on Linux. It never falls, so a
// benchmark that runs late also reports the peaks of those that ran before it in the same process.
long peakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// One page with one QR code placed by the forms manager at (20, 20), selected.
struct PlacedPage {
    // Any step that fails leaves ok false, and a caller has to test it before using the manager's
    // list. The page count goes straight to the test document; the mark itself goes onto page 0.
    explicit PlacedPage(int pages = 1) : doc(pages) {
        tool = std::make_unique<PDFTool>(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr,
                                         nullptr, FilePath());
        manager = std::make_unique<BarcodePDFManager>(*tool, 0);
        ObjRef<BarcodeData> qr = ObjRef<BarcodeData>::adopt(BarcodeData::Create(32));
        qr->SetContent("Folioprep step and repeat");
        // A tool without a document of its own: the generator draws the mark into it, and
        // AddBarcode then takes it as the source of the mark's page, here page 0.
        PDFTool scratch(nullptr, FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(qr.get()));
        // A PDF matrix in the order a b c d e f: no scaling or rotation, then a shift by (20, 20)
        // points.
        const double placement[6] = {1, 0, 0, 1, 20, 20};
        // The order of the tests matters: a null generator stops the chain before generate, and
        // AddBarcode runs only once scratch holds a drawn mark. A negative result from AddBarcode
        // counts as failure.
        ok = g && g->generate(scratch, nullptr, BarcodeGenerator::SizeWarnings::Reported) &&
             manager->AddBarcode(*qr, scratch, placement, 0) >= 0;
        if (ok) {
            // Clearing the selection first leaves slot 0 as the one selected mark, whatever
            // AddBarcode did to the selection.
            manager->list()->SelectAll(false);
            manager->list()->select(0, PDFFormsList::SlotSelection::Selected);
        }
    }
    // Members are destroyed in reverse order, so the manager goes before the tool it was built on,
    // and the tool before the document, the info object and the folder it was given. Keep this
    // order when adding members.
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
        // A fresh page for each iteration, made with the clock stopped; a page used twice would
        // start the second repeat with the first grid already on it.
        PlacedPage page;
        if (!page.ok) {
            state.SkipWithError("the QR code could not be placed");
            break;
        }
        state.ResumeTiming();
        copies = page.manager->StepAndRepeat(n, kStep, n, kStep, 0);
        state.PauseTiming();
        // Guards against a fast time that comes from doing too little: for n = 100 the list must
        // hold at least 10,000 entries. The test runs with the clock stopped.
        if (page.manager->list()->count() < n * n) {
            state.SkipWithError("fewer copies than the grid holds");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["copies"] = copies;
    // The rate flag gives copies per second over all iterations and kInvert turns that into
    // seconds per copy. With n = 100 and one iteration of 0.5 s, 10,000 copies come out as 50
    // microseconds each.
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
    // The arguments follow the script's sys.argv: grid size, step in points, output file. The step
    // arrives as "14.173228".
    const std::vector<std::string> argv = {"/usr/bin/python3", script, std::to_string(n),
                                           std::to_string(kStep),
                                           (dir.path() / "grid.pdf").string()};
    for (auto _ : state) {
        // The time covers the whole child process, so Python's start and the ReportLab imports are
        // shared out over the copies; they weigh far more at n = 10 than at n = 100.
        const fptest::RunResult r = fptest::runProgram(argv);
        if (r.exitCode != 0) {
            state.SkipWithError(("ReportLab failed: " + r.out).c_str());
            break;
        }
    }
    state.counters["per_copy"] = benchmark::Counter(
        double(n) * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// argv[1] the CSV, argv[2] its rows: Name;Code;EAN.
const char* kRecordsCsv = R"PY(
import csv, sys
with open(sys.argv[1], 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f, delimiter=';')
    w.writerow(['Name', 'Code', 'EAN'])
    for i in range(1, int(sys.argv[2]) + 1):
        w.writerow(['Name %d; Müller' % i, 'C%06d' % i, '400638%06d' % i])
)PY";

// The one-page template the marks are placed on.
const char* kRecordsTemplate = R"PY(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 300))
c.setFont('Helvetica', 10)
c.drawString(20, 280, 'record card')
c.showPage()
c.save()
)PY";

// Writes the script into dir and lets Python make the CSV, so its quoting is that of Python's csv:
// a name such as "Name 1; Müller" holds the delimiter and gets quoted. The EAN column has 12
// digits (400638000001 for row 1), leaving out the check digit. On failure the child's output goes
// to stderr.
bool writeRecordsCsv(const std::filesystem::path& csv, int rows, const fptest::TempDir& dir) {
    const std::string script = (dir.path() / "make_records.py").string();
    fptest::writeFile(script, kRecordsCsv);
    const fptest::RunResult r =
        fptest::runProgram({"/usr/bin/python3", script, csv.string(), std::to_string(rows)});
    if (r.exitCode != 0)
        std::fprintf(stderr, "%s\n", r.out.c_str());
    return r.exitCode == 0;
}

// The template with its four marks and the CSV as the page's data source.
struct RecordsPage {
    // Each early return leaves ok false, and tool or manager may then still be null, so nothing
    // but ok may be read until it has been tested.
    explicit RecordsPage(int rows) {
        const std::string script = (dir.path() / "template.py").string();
        fptest::writeFile(script, kRecordsTemplate);
        const std::filesystem::path templ = dir.path() / "card.pdf";
        csv = dir.path() / "records.csv";
        if (fptest::runProgram({"/usr/bin/python3", script, templ.string()}).exitCode != 0 ||
            !writeRecordsCsv(csv, rows, dir))
            return;
        // Opened from the file on disk rather than from a document in memory. Its name, card.pdf,
        // matters later: BM_ApplyRecords counts its output by the prefix "card_r".
        tool = std::make_unique<PDFTool>(FilePath(templ.c_str()), FilePath(),
                                         FilePath(dir.path().c_str()), &info, nullptr, nullptr,
                                         FilePath());
        manager = std::make_unique<BarcodePDFManager>(*tool, 0);
        manager->LoadMarkSet(nullptr, BarcodePDFManager::DefaultMarks::Left,
                             BarcodePDFManager::UnreferencedMarks::Kept, nullptr);
        // Runs after LoadMarkSet, which has to have given the page a mark set; without one there
        // is nothing to attach the CSV to.
        if (!manager->markSet() ||
            !manager->markSet()->setSource(FilePath(csv.c_str()), 0, 0, nullptr))
            return;
        manager->RebuildMarkSets(nullptr, BarcodePDFManager::RecordCount::Taken);
        PDFTool scratch(nullptr, FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
        // The type numbers pair with the contents: 32 is the QR code, 6 the Code 128, 1 the EAN-13
        // and 70 the free text. x and y are the shift in points on the 400 x 300 page.
        const struct {
            int type;
            const char* content;
            double x, y;
        } marks[] = {{32, "$[Name]", 20, 150},
                     {6, "$[Code]", 200, 200},
                     {1, "$[EAN]", 200, 60},
                     {70, "$[Name] / $[Code]", 20, 40}};
        for (const auto& m : marks) {
            ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(m.type));
            if (!d || !d->SetContent(m.content))
                return;
            // The mark set is attached before the generator is made and run, so the generator
            // works on data already tied to the CSV that its "$[...]" fields refer to.
            d->SetMarkSet(manager->markSet());
            std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(d.get()));
            const double placement[6] = {1, 0, 0, 1, m.x, m.y};
            // All four marks are generated into the same scratch tool, so the page to take is its
            // last one at that moment, not page 0 as in PlacedPage.
            if (!g || !g->generate(scratch, nullptr, BarcodeGenerator::SizeWarnings::Reported) ||
                manager->AddBarcode(*d, scratch, placement, scratch.numPages() - 1) < 0)
                return;
        }
        // The sets were built once before any mark was on the page; this second rebuild takes in
        // the four marks just added.
        manager->RebuildMarkSets(nullptr, BarcodePDFManager::RecordCount::Taken);
        // The count must match exactly. The CSV has one line more than rows, its header, so 10,001
        // lines have to give 10,000 records.
        ok = manager->GetRecordCount() == rows;
    }
    // Slot 0's own set when it has one, otherwise the page's set. It is looked up at each call
    // instead of being stored, as a rebuild makes the per-record sets anew. Needs a manager, so
    // call it only when ok is true.
    VDPMarkSet* set() const {
        return manager->slotSet(0) ? manager->slotSet(0) : manager->markSet();
    }
    // Declared first and so destroyed last: the tool opened its document from this folder and has
    // to be gone before the folder is.
    fptest::TempDir dir;
    AnyInfo info;
    std::filesystem::path csv;
    std::unique_ptr<PDFTool> tool;
    std::unique_ptr<BarcodePDFManager> manager;
    bool ok = false;
};

constexpr int kRecords = 10000;

void BM_CheckRecords(benchmark::State& state) {
    costest::bindHost();
    RecordsPage page(kRecords);
    if (!page.ok) {
        state.SkipWithError("the records page could not be made");
        return;
    }
    int found = 0, marks = 0;
    for (auto _ : state) {
        // prepareCheck comes first, then checkRecord for the records, and clearCheck ends the
        // round so that the next iteration prepares again. All three are part of the measured
        // time.
        if (!page.set()->prepareCheck(*page.tool, VDPMarkSet::CheckMode::Plain)) {
            state.SkipWithError("the check could not be prepared");
            break;
        }
        // New for each iteration, so the "messages" counter shows the findings of one pass over
        // the records and not a sum over passes.
        AnyInfo messages;
        for (int r = 0; r < kRecords; ++r)
            page.set()->checkRecord(r, messages);
        found = messages.count();
        // Read before clearCheck, while the check is still set up.
        marks = page.set()->checkCount();
        page.set()->clearCheck();
    }
    state.counters["messages"] = found;
    state.counters["marks"] = marks;
    state.counters["records_per_s"] =
        benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_kB"] = double(peakKilobytes());
}

void BM_ApplyRecords(benchmark::State& state) {
    costest::bindHost();
    RecordsPage page(kRecords);
    if (!page.ok) {
        state.SkipWithError("the records page could not be made");
        return;
    }
    for (auto _ : state) {
        // The record range is zero-based and includes both ends: 0 to 9,999 in groups of 100 gives
        // 100 files, which go into the document's folder, page.dir.
        if (!page.set()->replaceToFiles(*page.tool, 0, kRecords - 1, 100,
                                        VDPMarkSet::Results::Closed, nullptr, nullptr,
                                        VDPMarkSet::FilesFolder::Document, 1)) {
            state.SkipWithError("the records could not be written");
            break;
        }
    }
    // Counted after the timed loop. rfind with position 0 tests for a prefix, so card.pdf and
    // records.csv, which share the folder, are left out; each match adds 1.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(page.dir.path()))
        files += e.path().filename().string().rfind("card_r", 0) == 0;
    // A wrong number of files is reported on stderr but does not fail the benchmark; the "files"
    // counter carries the actual number, 100 when all were written.
    if (files != kRecords / 100)
        std::fprintf(stderr, "%d output files\n", files);
    state.counters["files"] = files;
    state.counters["records_per_s"] =
        benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_kB"] = double(peakKilobytes());
}

// ReportLab's own widgets for the same four marks, one page a record, 100 pages a file.
const char* kReportLabRecords = R"PY(
import csv, sys, os
from reportlab.pdfgen import canvas
from reportlab.graphics.barcode import qr, code128, eanbc
from reportlab.graphics.shapes import Drawing
from reportlab.graphics import renderPDF
src, out = sys.argv[1], sys.argv[2]
rows = list(csv.reader(open(src, newline='', encoding='utf-8'), delimiter=';'))[1:]
for start in range(0, len(rows), 100):
    chunk = rows[start:start + 100]
    c = canvas.Canvas(os.path.join(out, 'rl_r%d_%d.pdf' % (start + 1, start + len(chunk))),
                      pagesize=(400, 300))
    for name, code, ean in chunk:
        c.setFont('Helvetica', 10)
        c.drawString(20, 280, 'record card')
        w = qr.QrCodeWidget(name)
        d = Drawing(80, 80)
        d.add(w)
        renderPDF.draw(d, c, 20, 150)
        code128.Code128(code).drawOn(c, 200, 200)
        e = eanbc.Ean13BarcodeWidget(ean)
        d = Drawing(120, 80)
        d.add(e)
        renderPDF.draw(d, c, 200, 60)
        c.drawString(20, 40, '%s / %s' % (name, code))
        c.showPage()
    c.save()
)PY";

void BM_ReportLabRecords(benchmark::State& state) {
    fptest::TempDir dir;
    const std::filesystem::path csv = dir.path() / "records.csv";
    // The CSV is made once, before timing. The script reads it again in each run, so reading and
    // Python's start are part of the ReportLab figure.
    if (!writeRecordsCsv(csv, kRecords, dir)) {
        state.SkipWithError("the CSV could not be written");
        return;
    }
    const std::string script = (dir.path() / "records.py").string();
    fptest::writeFile(script, kReportLabRecords);
    for (auto _ : state) {
        const fptest::RunResult r =
            fptest::runProgram({"/usr/bin/python3", script, csv.string(), dir.path().string()});
        if (r.exitCode != 0) {
            state.SkipWithError(("ReportLab failed: " + r.out).c_str());
            break;
        }
    }
    state.counters["records_per_s"] =
        benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}

constexpr int kRebuildRows = 100000;

void BM_RebuildOnCSVChanged(benchmark::State& state) {
    costest::bindHost();
    RecordsPage page(kRebuildRows);
    if (!page.ok) {
        state.SkipWithError("the records page could not be made");
        return;
    }
    // The || keeps the order: the source is read first, and the sets are rebuilt only if that
    // worked. RebuildMarkSets returns the record count, so a rebuild that drops even one of the
    // 100,000 records ends the benchmark.
    for (auto _ : state) {
        // What the frame does on "CSVChanged": the source read again, the mark sets rebuilt.
        if (!page.manager->markSet()->setSource(FilePath(page.csv.c_str()), 0, 0, nullptr) ||
            page.manager->RebuildMarkSets(nullptr, BarcodePDFManager::RecordCount::Taken) !=
                kRebuildRows) {
            state.SkipWithError("the rebuild lost records");
            break;
        }
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(kRebuildRows, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_kB"] = double(peakKilobytes());
}

void BM_PythonCsvRead(benchmark::State& state) {
    fptest::TempDir dir;
    const std::filesystem::path csv = dir.path() / "records.csv";
    if (!writeRecordsCsv(csv, kRebuildRows, dir)) {
        state.SkipWithError("the CSV could not be written");
        return;
    }
    // The assert expects 100,001 rows, the header included; a mismatch makes Python exit with a
    // nonzero code, which the loop below turns into an error. With -c, the first argument after
    // the code is sys.argv[1], the CSV.
    const std::string code = "import csv, sys\n"
                             "rows = list(csv.reader(open(sys.argv[1], newline='', "
                             "encoding='utf-8'), delimiter=';'))\n"
                             "assert len(rows) == " +
                             std::to_string(kRebuildRows + 1) + "\n";
    for (auto _ : state) {
        const fptest::RunResult r =
            fptest::runProgram({"/usr/bin/python3", "-c", code, csv.string()});
        if (r.exitCode != 0) {
            state.SkipWithError("Python's csv failed");
            break;
        }
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(kRebuildRows, benchmark::Counter::kIsIterationInvariantRate);
}

// Drops what it is told: the view and the key handler take a GEVNotify, and no frame is there to
// act on the events.
class BenchNotify : public GEVNotify {
public:
    void Event(const std::wstring&, int, int, int) override {}
};

// 1,000 marks (a 40 x 25 grid of the placed QR code) in a page view of its own window.
struct ViewedPage {
    // 40 times 25 gives the 1,000 marks. If the page or the grid fails, no window is made and ok
    // stays false. The first Rebuild happens here, outside any timing.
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
    // Destroy on a top-level wx window puts the deletion off until idle time, so ProcessIdle
    // carries it out here. The view, a child of the frame, thus goes while page and notify, which
    // it was given pointers to, still exist; members are destroyed after this body.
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
        // Update repaints the invalidated area at once. Without it the painting would wait for the
        // event loop and fall outside the measured time.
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
    // The view may hold objects of other kinds, so the first one named "Barcode" is taken; first
    // stays null if there is none.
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
    // The object was selected in the view alone; this carries the selection from the view over to
    // the marks, and has to happen before the first key.
    v.view->SyncSelection(BarcodeView::SelectionFrom::View);
    // 100 is even, so 50 steps right (code 6, even i) and 50 left (code 5, odd i) cancel out, and
    // the next iteration starts from the same placement. An odd count would let the mark drift.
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

// One iteration, since a grid of 100 x 100 already averages over 10,000 copies. The sizes match
// those of BM_ReportLabGrid so that the results pair up.
BENCHMARK(BM_StepAndRepeat)
    ->Arg(10)
    ->Arg(30)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
// Real time is essential here: the work is done in a child process, whose processor time does not
// show in this process's own.
BENCHMARK(BM_ReportLabGrid)
    ->Arg(10)
    ->Arg(30)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_CheckRecords)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ApplyRecords)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ReportLabRecords)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RebuildOnCSVChanged)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PythonCsvRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ViewRebuildAndRedraw)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ArrowNudges)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Used in place of the library's standard main because the view benchmarks need the toolkit; they
// ask haveToolkit and return early when it says no.
int main(int argc, char** argv) {
    return fpbench::runWithToolkit(argc, argv, "barcode_editor_bench");
}
