// Job tickets of 50, 500 and 5000 sheets, two sides of 64 placed objects each (60 pages and 4
// marks; one sheet in five is one-sided), written by lxml: opening a ticket, reading its whole
// Layout, the layout modifications of a proof run (a turn, the paper clip, front and back shifts
// and the media sizes) and saving it; beside them lxml parsing and writing the same files. The
// peak memory counter is the process's: run one size per process (--benchmark_filter=/500$)
// to read it per size.
//
// The renderer readers on a ticket of 1,000 sheets with 32 placed objects each, every renderer
// resource partitioned by signature, sheet and side (renderer_oracle.py bench): the job's
// renderer parameters, and the Layout read with each placed object's renderer fields beside
// the Layout read without them; xmllint --noout and lxml parse the same file in the run.
//
// The writer: the imposed layout of 1,000 sheets (ten a signature) of 32 placed objects each,
// press media and transfer curves included, written into a new ticket and saved; beside it
// lxml building and writing the same Layout tree (written_tickets.py build-layout).
//
// The marks layer: 2,000 surfaces (1,000 two-sided sheets) of eight marks each, out of eight
// fixed-mark documents, merged into one page per surface and saved; beside it qpdf --pages
// assembling as many pages out of the same documents (its peak is the child's).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "child_run.h"
#include "jdf/jdf_doc.h"
#include "jobticket/kv_pdf_tool.h"
#include "jobticket/kvpdf_base.h"
#include "jobticket/kvpdf_writer.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The folder is created on first use and shared by all the benchmarks here. As a function static
// it lasts until the program exits, so cached tickets and mark documents stay on disk between
// benchmarks.
fptest::TempDir& folder() {
    static fptest::TempDir dir;
    return dir;
}

// One generated ticket per sheet count, on a media that holds every sheet turned.
const fs::path& ticketOf(int sheets) {
    // Benchmarks of the same size share one ticket, so the script runs once for each sheet count.
    // References to map elements survive later insertions, so a returned path stays valid when
    // other sizes are added.
    static std::map<int, fs::path> made;
    auto it = made.find(sheets);
    if (it != made.end())
        return it->second;
    const fs::path file = folder() / ("t" + std::to_string(sheets) + ".jdf");
    // The signature count follows the sheet count at ten sheets each: 50 sheets give 5 signatures,
    // 5000 give 500. The max keeps at least one signature for fewer than ten sheets.
    const std::vector<std::string> args = {
        fptest::python3(),
        (fptest::sourceDir() / "tests/jobticket/support/tickets.py").string(),
        "layout",
        file.string(),
        "--sheets",
        std::to_string(sheets),
        "--signatures",
        std::to_string(std::max(1, sheets / 10)),
        "--objects",
        "60",
        "--marks",
        "4",
        "--sheet-media",
        "--media-size",
        "1100",
        "1100",
        "--rotate",
        "Rotate90",
        "--clip-source",
        "Paper",
        "--image-shift",
        "5",
        "7"};
    const fptest::RunResult r = fptest::runProgram(args);
    // A failure is only printed here. The path is cached all the same, so the script is not run
    // again for this count, and the benchmark meets the failure when it uses the file.
    if (r.exitCode != 0)
        std::fprintf(stderr, "tickets.py failed: %s\n", r.out.c_str());
    return made.emplace(sheets, file).first->second;
}

// An opened ticket with its Layout and LayoutPreparationParams already looked up by the IDs L1 and
// LPP1. Check ok before using base: when it is false, neither resource has been set.
struct Opened {
    KvPDF_Base base;
    bool ok = false;
    explicit Opened(const fs::path& file) {
        costest::bindHost();
        ok = base.openJT(OSPath(file.wstring()), KvPDF_Base::IfMissing::Fail) == 1;
        // The lookups below go through jdfDoc, so they run only after a successful open.
        if (!ok)
            return;
        base.layout = JDF::JDFLayout(base.jdfDoc->GetJDFRoot().GetResourceByID("L1"));
        base.layoutPreparationParams = base.jdfDoc->GetJDFRoot().GetResourceByID("LPP1");
    }
};

double peakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Call this after the timing loop, because the peak is read at the moment of the call. The file
// must exist, since this form of file_size throws otherwise, and the first benchmark argument must
// be the sheet count. MB is decimal (1e6) whereas peak_MiB is binary. Benchmarks that measure a
// child overwrite peak_MiB afterwards.
void setCounters(benchmark::State& state, const fs::path& file) {
    state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
    state.counters["sheets"] = static_cast<double>(state.range(0));
    state.counters["peak_MiB"] = peakMiB();
}

void BM_OpenTicket(benchmark::State& state) {
    // Fetched before the loop, so generating the ticket is not timed.
    const fs::path& file = ticketOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The object is destroyed at the end of each iteration, so the time covers freeing the
        // ticket as well as opening it and the two lookups.
        Opened o(file);
        if (!o.ok)
            state.SkipWithError("the ticket does not open");
        benchmark::DoNotOptimize(o.base.jdfDoc);
    }
    setCounters(state, file);
}

void BM_ReadLayout(benchmark::State& state) {
    const fs::path& file = ticketOf(static_cast<int>(state.range(0)));
    Opened o(file);
    for (auto _ : state) {
        // A new result for each iteration, so sheets from one read cannot pile up in the next. The
        // ticket itself is opened once, outside the loop.
        ImpoLayoutContents contents;
        double w = 0, h = 0;
        int spread = 0;
        o.base.getJT_LayoutContents(contents, JDF::WString(), {}, w, h, spread,
                                    KvPDF_Base::RendererFields::Skipped,
                                    KvPDF_Base::MarkObjects::Read);
        benchmark::DoNotOptimize(contents);
    }
    setCounters(state, file);
}

void BM_ModifyLayout(benchmark::State& state) {
    const fs::path& file = ticketOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // The modification changes the open document, so each iteration needs a freshly opened
        // one. A pointer is used so that both the opening and the destruction can fall within
        // paused timing.
        auto o = std::make_unique<Opened>(file);
        state.ResumeTiming();
        LayoutModificationParams params;
        o->base.modify_Layout(OSPath(), params, ImpoLayoutParams(), 0,
                              KvPDF_Base::ProcessColors::Added);
        // Guards against timing a call that found nothing to change.
        if (!params.layoutChanged)
            state.SkipWithError("the Layout was not modified");
        state.PauseTiming();
        o.reset();
        state.ResumeTiming();
    }
    setCounters(state, file);
}

void BM_SaveTicket(benchmark::State& state) {
    const fs::path& file = ticketOf(static_cast<int>(state.range(0)));
    Opened o(file);
    // Every iteration overwrites this one output file. The source ticket is left alone, because
    // other benchmarks use it through the cache.
    const fs::path out = folder() / "saved.jdf";
    for (auto _ : state)
        if (o.base.jdfDoc->Write2File(JDF::WString(out.string())) != 1)
            state.SkipWithError("the ticket was not saved");
    setCounters(state, file);
}

// lxml's parse and write of the same file, best of five, timed inside the interpreter.
void BM_LxmlParseAndWrite(benchmark::State& state) {
    const fs::path& file = ticketOf(static_cast<int>(state.range(0)));
    const fs::path out = folder() / "lxml.jdf";
    // Declared outside the loop because the counters below report the values of the last
    // iteration.
    double parse = 0, write = 0, peak = 0;
    for (auto _ : state) {
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/jobticket/support/tickets.py").string(), "time",
             file.string(), out.string(), "5"});
        std::istringstream in(r.out);
        // The script prints decimal points. A new stream takes the global locale, which might
        // expect a comma, so the classic one is set explicitly.
        in.imbue(std::locale::classic());
        // The three numbers must come in this order: parse seconds, write seconds, peak memory. A
        // missing or unreadable one counts as a failure, just like a bad exit code.
        if (r.exitCode != 0 || !(in >> parse >> write >> peak)) {
            state.SkipWithError("lxml timing failed");
            break;
        }
        // Reports the script's own timing, which leaves out starting the interpreter. It takes
        // effect through UseManualTime in the registration.
        state.SetIterationTime(parse + write);
    }
    state.counters["parse_ms"] = parse * 1e3;
    state.counters["write_ms"] = write * 1e3;
    setCounters(state, file);
    state.counters["peak_MiB"] = peak; // the interpreter's
}

// The renderer ticket of that many sheets (16 objects a side).
const fs::path& rendererTicketOf(int sheets) {
    static std::map<int, fs::path> made;
    auto it = made.find(sheets);
    if (it != made.end())
        return it->second;
    // Made in two steps: tickets.py writes a plain layout of 14 pages and 2 marks a side, then
    // renderer_oracle.py reads it and writes the renderer ticket. Only the second file is cached
    // and returned.
    const fs::path layout = folder() / ("layout" + std::to_string(sheets) + ".jdf");
    const fs::path file = folder() / ("renderer" + std::to_string(sheets) + ".jdf");
    const fs::path support = fptest::sourceDir() / "tests/jobticket/support";
    fptest::RunResult r = fptest::runProgram(
        {fptest::python3(), (support / "tickets.py").string(), "layout", layout.string(),
         "--sheets", std::to_string(sheets), "--signatures",
         std::to_string(std::max(1, sheets / 10)), "--objects", "14", "--marks", "2"});
    // The second step runs only if the first succeeded. As r always holds the last result, the one
    // check below covers both steps.
    if (r.exitCode == 0)
        r = fptest::runProgram({fptest::python3(), (support / "renderer_oracle.py").string(),
                                "bench", layout.string(), file.string()});
    if (r.exitCode != 0)
        std::fprintf(stderr, "the renderer ticket was not made: %s\n", r.out.c_str());
    return made.emplace(sheets, file).first->second;
}

void BM_RendererJob(benchmark::State& state) {
    const fs::path& file = rendererTicketOf(static_cast<int>(state.range(0)));
    Opened o(file);
    for (auto _ : state) {
        RendererParamsRec rec;
        o.base.getJT_Renderer_JDFParams(rec);
        // Makes sure that the reader really found renderer resources, so an empty read is not
        // taken for a fast one.
        if (!rec.Screening.present)
            state.SkipWithError("no screening read");
        benchmark::DoNotOptimize(rec);
    }
    setCounters(state, file);
}

// The Layout with (1) or without (0) every placed object's renderer fields.
void BM_RendererPlacedObjects(benchmark::State& state) {
    const fs::path& file = rendererTicketOf(static_cast<int>(state.range(0)));
    Opened o(file);
    const bool renderer = state.range(1) != 0;
    std::size_t objects = 0;
    for (auto _ : state) {
        ImpoLayoutContents contents;
        double w = 0, h = 0;
        int spread = 0;
        o.base.getJT_LayoutContents(contents, JDF::WString(), {}, w, h, spread,
                                    renderer ? KvPDF_Base::RendererFields::Read
                                             : KvPDF_Base::RendererFields::Skipped,
                                    KvPDF_Base::MarkObjects::Read);
        // Reset in each iteration so that the counter shows one read and not the sum of all. With
        // 1,000 sheets of 16 objects a side that is 32,000. The counting is timed, equally for
        // both variants.
        objects = 0;
        for (const ImpoSheetRec& sheet : contents.vSheets)
            objects += sheet.Front.vPlacedObjects.size() + sheet.Back.vPlacedObjects.size();
        benchmark::DoNotOptimize(contents);
    }
    state.counters["objects"] = static_cast<double>(objects);
    setCounters(state, file);
}

void BM_RendererXmllint(benchmark::State& state) {
    const fs::path& file = rendererTicketOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Wall time around the whole child, so process start is included, unlike the lxml figures,
        // which are taken inside the interpreter.
        const auto start = std::chrono::steady_clock::now();
        const fptest::RunResult r = fptest::runProgram({"xmllint", "--noout", file.string()});
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (r.exitCode != 0)
            state.SkipWithError("xmllint refused the ticket");
    }
    setCounters(state, file);
}

void BM_RendererLxml(benchmark::State& state) {
    const fs::path& file = rendererTicketOf(static_cast<int>(state.range(0)));
    const fs::path out = folder() / "renderer_lxml.jdf";
    double parse = 0, write = 0, peak = 0;
    for (auto _ : state) {
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/jobticket/support/tickets.py").string(), "time",
             file.string(), out.string(), "5"});
        std::istringstream in(r.out);
        in.imbue(std::locale::classic());
        if (r.exitCode != 0 || !(in >> parse >> write >> peak)) {
            state.SkipWithError("lxml timing failed");
            break;
        }
        // Only the parse is reported here, to stand beside xmllint, which writes nothing. The
        // write time is still read because it comes before the peak in the output.
        state.SetIterationTime(parse);
    }
    state.counters["parse_ms"] = parse * 1e3;
    setCounters(state, file);
    state.counters["peak_MiB"] = peak; // the interpreter's
}

// Writes and saves the layout of that many sheets of 32 objects into a fresh ticket.
void BM_WriterLayout(benchmark::State& state) {
    const int sheets = static_cast<int>(state.range(0));
    const fs::path file = folder() / "written.jdf";
    // The smallest starting point for the writer: a node with LayoutPreparationParams linked as
    // input and no Layout yet.
    const std::string seed =
        "<?xml version=\"1.0\"?><JDF xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" ID=\"n\" "
        "Version=\"1.3\" Type=\"Combined\" Types=\"LayoutPreparation Imposition\">"
        "<ResourcePool><LayoutPreparationParams ID=\"lp\" Class=\"Parameter\" "
        "Status=\"Available\"/></ResourcePool><ResourceLinkPool>"
        "<LayoutPreparationParamsLink rRef=\"lp\" Usage=\"Input\"/></ResourceLinkPool></JDF>";
    for (auto _ : state) {
        state.PauseTiming();
        // Puts the seed back, untimed, so each iteration starts from a ticket without a Layout.
        // Opening, building and saving are all timed.
        fptest::writeFile(file, seed);
        state.ResumeTiming();
        KvPDF_Writer w;
        if (w.openJT(OSPath(file.wstring()), KvPDF_Base::IfMissing::Fail) != 1) {
            state.SkipWithError("open failed");
            break;
        }
        LayoutModificationParams mod;
        ImpoLayoutParams params;
        params.spreadType = 2;
        w.setJT_Layout("Bench", KvPDF_Writer::ExistingLayouts::Cleared, mod, params);
        // The calls go from signature to sheet to surface to placed object and pass no parent, so
        // their order alone tells where each one belongs.
        for (int s = 0; s < sheets; ++s) {
            // Sheets 0, 10 and 20 begin signatures 0, 1 and 2. The last argument rounds the
            // signature count up: 1,000 sheets give 100, and 1,001 would give 101.
            if (s % 10 == 0)
                w.setJT_Signature(s / 10, JDF::WString(), (sheets + 9) / 10);
            const double rect[4] = {0, 0, 1000, 700};
            // The first argument restarts in each signature while the last runs through the job.
            // For s = 23 these are 3 and 24, in signature 2.
            w.setJT_Sheet(s % 10, rect, WriterPaperMedia{L"Paper", 5, 5}, 1020, 720,
                          JDF::WString(), s + 1);
            for (int side = 0; side < 2; ++side) {
                w.setJT_Surface(side == 0 ? SheetSide::Front : SheetSide::Back, rect, -1);
                for (int o = 0; o < 16; ++o) {
                    // No scaling or turning, only a shift: object 0 sits at x = 0 and object 15 at
                    // x = 150, all at y = 50. With clips 90 wide the objects overlap, which does
                    // not matter for timing the writer.
                    const double m[6] = {1, 0, 0, 1, 10.0 * o, 50};
                    const double clip[4] = {0, 0, 90, 150};
                    const double trim[4] = {0, 0, 0, 0};
                    w.setJT_PlacedObject(0, o, m, 9, 9, clip, KvPDF_Writer::ClipBox::Given, trim,
                                         -1, -1, JDF::WString());
                }
            }
        }
        if (w.saveJT() != 1) {
            state.SkipWithError("save failed");
            break;
        }
    }
    setCounters(state, file);
    // Two sides of 16 objects, so this 32 must follow the loops above. The script in
    // BM_LxmlBuildLayout is given the same 32.
    state.counters["objects"] = 32.0 * sheets;
}

// lxml building and writing the same Layout, timed inside the interpreter.
void BM_LxmlBuildLayout(benchmark::State& state) {
    const fs::path out = folder() / "lxml-built.jdf";
    double seconds = 0, peakKiB = 0;
    for (auto _ : state) {
        const fptest::RunResult r = fptest::runProgram(
            {fptest::python3(),
             (fptest::sourceDir() / "tests/jobticket/support/written_tickets.py").string(),
             "build-layout", std::to_string(state.range(0)), "32", out.string()});
        std::istringstream in(r.out);
        in.imbue(std::locale::classic());
        // Seconds first, then the peak in KiB, which is divided by 1024 below to match the unit of
        // the other counters.
        if (r.exitCode != 0 || !(in >> seconds >> peakKiB)) {
            state.SkipWithError("lxml build failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
    // The size reported is that of the tree lxml wrote, to compare with the writer's own file.
    setCounters(state, out);
    state.counters["peak_MiB"] = peakKiB / 1024.0; // the interpreter's
}

// The eight mark documents of the layer benchmarks, made once.
const std::vector<ImpoFileRef>& markDocuments() {
    static std::vector<ImpoFileRef> files;
    // A filled list means that the documents exist, so later calls return at once.
    if (!files.empty())
        return files;
    costest::bindHost();
    KvPDF_Writer w;
    // Adds an entry for the named file and returns a pointer to it, which the Create calls take as
    // their target.
    auto record = [&](const char* name) {
        ImpoFileRef r;
        r.localPath = OSPath((folder() / name).wstring());
        files.push_back(r);
        return &files.back();
    };
    // Room for all eight entries up front, so that adding one never moves the others and every
    // pointer from record stays valid. Raise this number when adding a mark.
    files.reserve(8);
    w.CreateCutMark(record("cut.pdf"), 0.3, 24, "All");
    w.CreateCutBlockCutMark(record("block.pdf"), 0.3, 24, "All");
    w.CreateFoldMark(record("fold.pdf"), 0.3, 24, "All");
    w.CreateCollatingMark(record("collate.pdf"), 5, 30, "All");
    w.CreateSheetLayMark(record("lay.pdf"), 5, 30, "All");
    ImpoMarksParams marks;
    w.CreateRegisterMark(record("register.pdf"), marks, "All");
    PullLayParams pull;
    pull.type = L"1";
    w.CreatePullLayMark(record("pull.pdf"), pull, "All");
    // The eighth document is a second cut mark, with other measures and Black in place of All.
    w.CreateCutMark(record("cut2.pdf"), 0.5, 30, "Black");
    return files;
}

// Builds an imposed result by hand, holding just one signature with marks and no pages. Give it an
// even number of surfaces: half of it becomes the sheet count, so 2,001 would still make 1,000
// sheets and 2,000 surfaces.
ImpoOutputRec layerResult(int surfaces) {
    ImpoOutputRec r;
    r.sidesCode = 3;
    r.vFiles = markDocuments();
    r.numFiles = static_cast<int32_t>(r.vFiles.size());
    ImpoSignatureRec sig;
    sig.numSheets = surfaces / 2;
    for (int s = 0; s < sig.numSheets; ++s) {
        ImpoSheetRec sheet;
        sheet.sheetNumber = s + 1;
        for (ImpoSurfaceRec* side : {&sheet.Front, &sheet.Back}) {
            const double box[4] = {0, 0, 1000, 700};
            std::copy(box, box + 4, side->surfaceRect);
            // The loop index doubles as the index into vFiles, so it must stay below the number of
            // mark documents. Each surface uses every document once.
            for (int m = 0; m < 8; ++m) {
                PlacedObjectRec o;
                o.markFlag = 1;
                o.fileIndex = m;
                // Marks stand 100 apart, from x = 0 to 700. Their height depends on the sheet,
                // from 20 to 26, repeating every seven sheets: s = 9 gives 22. Front and back of a
                // sheet are alike.
                o.ctm[4] = 100.0 * m;
                o.ctm[5] = 20.0 + s % 7;
                const double clip[4] = {0, 0, 1000, 700};
                std::copy(clip, clip + 4, o.rect);
                std::copy(clip, clip + 4, o.clipRect);
                o.rectGiven = 1;
                side->vPlacedObjects.push_back(o);
            }
        }
        sig.vSheets.push_back(sheet);
    }
    r.PrintLayout.vSignatures.push_back(sig);
    return r;
}

void BM_MarksLayer(benchmark::State& state) {
    const int surfaces = static_cast<int>(state.range(0));
    const fs::path file = folder() / "layer.pdf";
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Built while timing is paused. The first call also creates the mark documents, so that
        // cost stays out of the result too.
        ImpoOutputRec result = layerResult(surfaces);
        state.ResumeTiming();
        pages = KvPDFTool::createMarksPDF(result, file.string().c_str());
        // One page is expected for each surface, so any other count means the layer is incomplete.
        if (pages != surfaces) {
            state.SkipWithError("the layer was not written");
            break;
        }
    }
    state.counters["pages"] = pages;
    // After a failed run the file may be absent, and file_size would throw, so the counter becomes
    // 0.
    state.counters["MB"] = fs::exists(file) ? static_cast<double>(fs::file_size(file)) / 1e6 : 0;
    state.counters["peak_MiB"] = peakMiB();
}

// qpdf --empty --pages taking page 1 of the eight documents in turn, as many pages.
void BM_QpdfPages(benchmark::State& state) {
    const int surfaces = static_cast<int>(state.range(0));
    const fs::path out = folder() / "qpdf-pages.pdf";
    // The command line is built once and reused. It reads: qpdf --empty --pages, then a file and
    // its page 1 for each surface, then -- and the output file.
    std::vector<std::string> args = {"qpdf", "--empty", "--pages"};
    const std::vector<ImpoFileRef>& files = markDocuments();
    // Goes round the eight documents, so 2,000 pages use each one 250 times.
    for (int i = 0; i < surfaces; ++i) {
        args.push_back(JDF::WString(files[static_cast<std::size_t>(i % 8)].localPath.getPath())
                           .getUTF8());
        args.push_back("1");
    }
    // Ends the page list; without it qpdf would take the output name for another input.
    args.push_back("--");
    args.push_back(out.string());
    double peak = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const fpbench::ChildRun r = fpbench::runMeasured(args);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (r.exitCode != 0) {
            state.SkipWithError("qpdf failed");
            break;
        }
        // Reached only after a successful run. The time includes starting the child.
        state.SetIterationTime(took.count());
        peak = std::max(peak, fpbench::peakMiB(r.usage));
    }
    state.counters["MB"] = fs::exists(out) ? static_cast<double>(fs::file_size(out)) / 1e6 : 0;
    state.counters["peak_MiB"] = peak;
}

} // namespace

// Expands to calls chained onto the registration, which is why it follows BENCHMARK(...) without a
// semicolon and more calls can be added after it. Each Arg becomes state.range(0), the sheet
// count.
#define FP_TICKET_SIZES ->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_OpenTicket) FP_TICKET_SIZES;
BENCHMARK(BM_ReadLayout) FP_TICKET_SIZES;
// A fixed count, because the untimed opening in each iteration takes real time that the library
// does not see when it chooses how often to repeat.
BENCHMARK(BM_ModifyLayout) FP_TICKET_SIZES->Iterations(3);
BENCHMARK(BM_SaveTicket) FP_TICKET_SIZES;
// One iteration is enough, as the script itself repeats the work five times.
BENCHMARK(BM_LxmlParseAndWrite) FP_TICKET_SIZES->UseManualTime()->Iterations(1);

BENCHMARK(BM_RendererJob)->Arg(1000)->Unit(benchmark::kMillisecond);
// The second argument switches the renderer fields off and on over the same ticket, so the
// difference between the two results is the cost of reading them.
BENCHMARK(BM_RendererPlacedObjects)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_RendererXmllint)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RendererLxml)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_WriterLayout)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LxmlBuildLayout)
    ->Arg(1000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// 2,000 surfaces here and 2,000 pages for qpdf below: keep the two arguments equal, or the
// comparison no longer holds.
BENCHMARK(BM_MarksLayer)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QpdfPages)
    ->Arg(2000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
