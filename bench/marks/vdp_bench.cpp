// Record runs: a 2-up template of a QR code, a Code 128 and a free-text mark filled from a CSV
// into one PDF/VT document (records per minute at 1,000 and 10,000 records); beside them the
// floor of stamping that template with qpdf --overlay onto as many pages already holding the
// variable text, a run of 1,000 records whose image mark takes turns among three PDF images
// beside qpdf stamping those images in turn, and opening a forms manager on a 500-page
// document.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "base/any_info.h"
#include "base/file_path.h"
#include "base/object.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_image.h"
#include "marks/barcode_generator.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"

namespace {

// Draws the mark on a scratch page and places that page as form BC<n> on page 0.
bool placeMark(PDFTool& tool, int type, const char* content, int slot, double x, double y) {
    ObjRef<BarcodeData> d = ObjRef<BarcodeData>::adopt(BarcodeData::Create(type));
    if (!d || !d->SetContent(content))
        return false;
    d->SetRecordId(slot);
    std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(d.get()));
    return g && g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted) &&
           doctest::placePageAsForm(tool, tool.numPages() - 1, nullptr, x, y);
}

// The 2-up template of the record run, its marks described in the set.
bool makeTemplate(PDFTool& tool, VDPMarkSet& set) {
    bool ok = true;
    for (int slot = 0; slot < 2; ++slot) {
        ok = ok && placeMark(tool, 32, "$[Name]", slot, 60 + 280 * slot, 560);
        ok = ok && placeMark(tool, 6, "$[Code]", slot, 60 + 280 * slot, 400);
        ok = ok && placeMark(tool, 70, "Dear $[Name]", slot, 60 + 280 * slot, 300);
    }
    set.update(tool, nullptr);
    return ok;
}

// A page of the shared resources drawing the page's own text.
void putTextPage(CosDoc cos, CosObj page, CosObj resources, const std::string& text) {
    CosDictPutKeyString(page, "Resources", resources);
    const std::string data = "BT /F1 12 Tf 60 200 Td (" + text + ") Tj ET\n";
    CosDictPutKeyString(page, "Contents", costest::stream(cos, data, costest::dict(cos)));
}

CosObj helveticaResources(CosDoc cos) {
    CosObj font = costest::dict(cos, true);
    CosDictPutKeyString(font, "Type", costest::name(cos, "Font"));
    CosDictPutKeyString(font, "Subtype", costest::name(cos, "Type1"));
    CosDictPutKeyString(font, "BaseFont", costest::name(cos, "Helvetica"));
    CosObj fonts = costest::dict(cos);
    CosDictPutKeyString(fonts, "F1", font);
    CosObj resources = costest::dict(cos, true);
    CosDictPutKeyString(resources, "Font", fonts);
    return resources;
}

// One page to hold a template, its tool and a mark set reading the CSV file when one is named.
struct RunDocument {
    AnyInfo info;
    costest::TestDoc doc{1};
    PDFTool tool;
    VDPMarkSet set{20};

    RunDocument(const std::filesystem::path& folder, const std::filesystem::path& csv)
        : tool(doc.pd(), FilePath(folder.c_str()), &info, nullptr, nullptr, FilePath()) {
        if (!csv.empty())
            set.setSource(FilePath(csv.c_str()), 0, 0, nullptr);
    }
};

void BM_RecordRun(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    costest::bindHost();
    for (auto _ : state) {
        state.PauseTiming();
        fptest::TempDir dir;
        {
            std::ofstream csv(dir / "data.csv");
            csv << "Name;Code\n";
            for (int r = 0; r < records; ++r)
                csv << "Customer " << r << ";C" << 100000 + r << "\n";
        }
        RunDocument run(dir.path(), dir / "data.csv");
        bool ok = makeTemplate(run.tool, run.set);
        state.ResumeTiming();
        ok = ok && run.set.replaceRecords(run.tool, 0, records - 1, nullptr, nullptr, 2);
        if (!ok)
            state.SkipWithError("the record run failed");
        // FP_BENCH_KEEP names a folder that keeps the document, to compare builds.
        if (const char* keep = std::getenv("FP_BENCH_KEEP")) {
            state.PauseTiming();
            run.doc.save(std::filesystem::path(keep) /
                         ("records" + std::to_string(records) + ".pdf"));
            state.ResumeTiming();
        }
    }
    state.counters["records_per_minute"] =
        benchmark::Counter(records * 60.0, benchmark::Counter::kIsRate);
}

// The floor: the variable text is already on 10,000 pages and only the template is stamped on
// each of them, without filling any symbol.
void BM_QpdfOverlayFloor(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    costest::bindHost();
    fptest::TempDir dir;
    {
        RunDocument run(dir.path(), {});
        if (!makeTemplate(run.tool, run.set)) {
            state.SkipWithError("the template could not be made");
            return;
        }
        run.doc.save(dir / "template.pdf");
    }
    {
        costest::TestDoc doc(pages);
        CosObj resources = helveticaResources(doc.cos());
        for (int p = 0; p < pages; ++p)
            putTextPage(doc.cos(), doc.page(p), resources, "Dear Customer " + std::to_string(p));
        doc.save(dir / "records.pdf");
    }
    const std::vector<std::string> argv = {"qpdf",      (dir / "records.pdf").string(),
                                           "--overlay", (dir / "template.pdf").string(),
                                           "--from=1",  "--repeat=1",
                                           "--",        (dir / "stamped.pdf").string()};
    // qpdf's own processor time beside the wall time: on a loaded machine the two runs' wall
    // times lose to the load differently.
    auto childSeconds = [] {
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    double cpu = 0;
    for (auto _ : state) {
        const double before = childSeconds();
        const fptest::RunResult r = fptest::runProgram(argv);
        cpu += childSeconds() - before;
        if (r.exitCode != 0)
            state.SkipWithError(("qpdf --overlay failed: " + r.out).c_str());
    }
    state.counters["pages_per_minute"] =
        benchmark::Counter(pages * 60.0, benchmark::Counter::kIsRate);
    state.counters["qpdf_cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

// The image-mark run: a page whose one mark takes each record's image from a folder, the
// records taking turns among three PDF images (a 160 x 120 photo inside a form, a badge and a
// caption, their images in one ICC-based space; two hold the same photo). Its peer stamps the
// same three pages in turn onto as many pages with qpdf --overlay, which writes each page's
// objects once. Both keep the size of the file they wrote (the "bytes" counter).
constexpr int kPhotoWidth = 160, kPhotoHeight = 120;
const char* const kImages[] = {"one.pdf", "two.pdf", "three.pdf"};

bool makeImages(const std::filesystem::path& dir, benchmark::State& state) {
    std::filesystem::create_directories(dir);
    std::string failure;
    if (!doctest::makePhotoMarks(dir, kPhotoWidth, kPhotoHeight, &failure)) {
        state.SkipWithError(("the image marks could not be made: " + failure).c_str());
        return false;
    }
    return true;
}

void BM_ImageMarkRun(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    costest::bindHost();
    fptest::TempDir dir;
    if (!makeImages(dir / "img", state))
        return;
    {
        std::ofstream csv(dir / "data.csv");
        csv << "Logo\n";
        for (int r = 0; r < records; ++r)
            csv << kImages[r % 3] << "\n";
    }
    uintmax_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RunDocument run(dir.path(), dir / "data.csv");
        PDFTool& tool = run.tool;
        VDPMarkSet& set = run.set;
        set.setImageFolder(FilePath((dir / "img").c_str()));
        ObjRef<BarcodeData> image = ObjRef<BarcodeData>::adopt(BarcodeData::Create(60));
        auto* mark = static_cast<BarcodeDataImage*>(image.get());
        mark->SetFieldSource("Logo");
        mark->SetMarkSet(&set);
        std::unique_ptr<BarcodeGenerator> g(BarcodeGenerator::Create(image.get()));
        bool ok = g && g->generate(tool, nullptr, BarcodeGenerator::SizeWarnings::Omitted) &&
                  doctest::placePageAsForm(tool, tool.numPages() - 1, "BC1", 0, 200) &&
                  set.update(tool, nullptr) == records;
        const std::filesystem::path out = dir / "records.pdf";
        state.ResumeTiming();
        ok = ok && set.replaceRecords(tool, 0, records - 1, nullptr, nullptr, 1) &&
             !run.info.hasErrors();
        if (ok)
            run.doc.save(out);
        if (!ok)
            state.SkipWithError("the image-mark run failed");
        state.PauseTiming();
        bytes = ok ? std::filesystem::file_size(out) : 0;
        if (const char* keep = std::getenv("FP_BENCH_KEEP"))
            if (ok)
                std::filesystem::copy_file(
                    out,
                    std::filesystem::path(keep) / ("images" + std::to_string(records) + ".pdf"),
                    std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
    }
    state.counters["records_per_minute"] =
        benchmark::Counter(records * 60.0, benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(bytes);
}

void BM_QpdfOverlayImages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    costest::bindHost();
    fptest::TempDir dir;
    if (!makeImages(dir / "img", state))
        return;
    {
        costest::TestDoc doc(pages);
        doc.save(dir / "pages.pdf");
    }
    const fptest::RunResult joined = fptest::runProgram(
        {"qpdf", "--empty", "--pages", (dir / "img" / kImages[0]).string(),
         (dir / "img" / kImages[1]).string(), (dir / "img" / kImages[2]).string(), "--",
         (dir / "marks.pdf").string()});
    if (joined.exitCode != 0) {
        state.SkipWithError(("qpdf --pages failed: " + joined.out).c_str());
        return;
    }
    const std::vector<std::string> argv = {
        "qpdf",      (dir / "pages.pdf").string(), "--overlay", (dir / "marks.pdf").string(),
        "--from=1-3", "--repeat=1-3", "--", (dir / "stamped.pdf").string()};
    for (auto _ : state) {
        const fptest::RunResult r = fptest::runProgram(argv);
        if (r.exitCode != 0)
            state.SkipWithError(("qpdf --overlay failed: " + r.out).c_str());
    }
    state.counters["pages_per_minute"] =
        benchmark::Counter(pages * 60.0, benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(std::filesystem::file_size(dir / "stamped.pdf"));
}

// Opening the barcode editor's forms manager makes every page's resources its own and reads the
// page's marks.
void BM_OpenFormsManager(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    costest::bindHost();
    for (auto _ : state) {
        state.PauseTiming();
        fptest::TempDir dir;
        AnyInfo info;
        costest::TestDoc doc(pages);
        CosObj resources = helveticaResources(doc.cos());
        for (int p = 0; p < pages; ++p)
            putTextPage(doc.cos(), doc.page(p), resources, "Page " + std::to_string(p));
        PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
        VDPMarkSet set(20);
        bool ok = makeTemplate(tool, set);
        state.ResumeTiming();
        BarcodePDFManager manager(tool, 0);
        ok = ok && !manager.info().hasErrors() && manager.list()->count() == 6;
        if (!ok)
            state.SkipWithError("the forms manager did not find the page's six barcodes");
    }
}

} // namespace

// Wall time throughout: the floor's work is done by a child process (its processor time is
// the qpdf_cpu_s counter).
BENCHMARK(BM_RecordRun)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_QpdfOverlayFloor)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_ImageMarkRun)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_QpdfOverlayImages)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_OpenFormsManager)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK_MAIN();
