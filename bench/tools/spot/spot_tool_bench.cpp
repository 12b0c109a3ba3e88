// The spot-colour tool's run on a document bound in the host's window, as the ink list's Apply
// runs it (needs a display: run under xvfb-run; without one the model benchmark skips with
// "no display"): 50 pages that each paint 8 spot inks and a CMYK band, with a set that converts
// two inks to process colours, ignores one, prints one onto another and keeps the rest; beside
// the batch command with the same set on the same file and Ghostscript separating the pages
// into plates (tiffsep at 72 dpi). Each iteration works on a fresh copy; only the run is timed.
// Peak memory is the resident peak of the timed step (this process's high-water mark, reset
// before it) or of the peer process.
//
// The engine alone on a larger document: 500 pages over 50 spot inks, most of their painting in
// ten forms that the pages share. Timed: the used-ink scan of all pages, the run converting
// the inks by a set (20 to process, 5 ignored, 5 onto other inks, 20 kept) with the save, beside
// Ghostscript's tiffsep separating the same pages into their plates (36 dpi) and Ghostscript's
// pdfwrite converting them to CMYK. Picking on a page of 100,000 filled objects: the first
// pick (which builds the page's object model) and 100 picks on the held page.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "base/any_info.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "infra/dbg_loggers.h"
#include "pdf/doc/pdf_col_match.h"
#include "settings/settings_fixture.h"
#include "settings/spot_data.h"
#include "settings/spot_handler.h"
#include "settings/spot_test_pages.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/tool_bench_host.h"
#include "tools/tool_bench_peak.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"
#include "trapping/layer_color.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSpotPages = 50;
constexpr int kSpotInks = 8;
constexpr const char* kSpotSet = "bench.json";

// The run's own user data with the press profile and the bench's set.
struct SpotBenchEnvironment : fpbench::ToolBenchEnvironment {
    SpotBenchEnvironment() {
        fs::create_directories(user.path() / SpotData::kSetFolder);
        spottest::installPressProfile();
        SColTable set(4);
        const double recipe[4] = {0.2, 0, 0, 0.4};
        for (const char* name : {"Spot 1", "Spot 2"}) {
            auto ink = std::make_unique<SColor>(name, 0, 4, recipe, -1);
            ink->setOutput(kOutputProcess);
            set.add(std::move(ink));
        }
        auto ignored = std::make_unique<SColor>("Spot 3", 0, 4, recipe, -1);
        ignored->setOutput(kOutputIgnore);
        set.add(std::move(ignored));
        auto aliased = std::make_unique<SColor>("Spot 4", 0, 4, recipe, -1);
        aliased->setAlias("Spot 5");
        set.add(std::move(aliased));
        setWritten = SpotHandler::writeTableFile(
            set, (user.path() / SpotData::kSetFolder / kSpotSet).c_str());
    }
    bool setWritten = false;
};

SpotBenchEnvironment& spotEnvironment() {
    static SpotBenchEnvironment* env = new SpotBenchEnvironment();
    return *env;
}

const fs::path& spotPagesFile() {
    static fs::path made;
    if (!made.empty())
        return made;
    const fs::path file = spotEnvironment().dir.path() / "inks.pdf";
    if (spotEnvironment().setWritten &&
        spottest::writePages(file, spottest::manyInkPages(kSpotPages, kSpotInks)))
        made = file;
    return made;
}

// A fresh copy of the pages bound to the model with the bench's set chosen.
struct SpotRun {
    SpotRun() {
        fs::copy_file(spotPagesFile(), work, fs::copy_options::overwrite_existing);
        view = std::make_unique<settingstest::HostView>(work);
        model = std::make_unique<SpotData>();
        model->LoadSetNames();
        bound =
            model->AttachDocument(&run, view->view()) && model->SelectSet(model->FindSet(kSpotSet));
    }
    ~SpotRun() {
        model->DetachDocument();
        model.reset();
        view.reset();
        fptest::pumpWindows();
    }
    fs::path work = spotEnvironment().dir.path() / "work.pdf";
    std::unique_ptr<settingstest::HostView> view;
    ToolRunContext run{nullptr};
    std::unique_ptr<SpotData> model;
    bool bound = false;
};

void BM_SpotRun50Pages(benchmark::State& state) {
    if (!fptest::windowHostReady()) {
        state.SkipWithError("no display");
        return;
    }
    if (spotPagesFile().empty()) {
        state.SkipWithError("the pages or the set could not be made");
        return;
    }
    if (!fpbench::timeStepsWithPeak(
            state, "the run failed", [] { return std::make_unique<SpotRun>(); },
            [](SpotRun& r) {
                return r.bound && r.model->Run(nullptr, nullptr, nullptr, FileRange::AllPages,
                                               SpotData::RunKind::Standard);
            }))
        return;
    state.SetItemsProcessed(state.iterations() * kSpotPages);
}
BENCHMARK(BM_SpotRun50Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void spotPeer(benchmark::State& state, const std::vector<std::string>& argv) {
    if (spotPagesFile().empty()) {
        state.SkipWithError("the pages or the set could not be made");
        return;
    }
    if (!fpbench::runPeerEachIteration(state, argv))
        return;
    state.SetItemsProcessed(state.iterations() * kSpotPages);
}

void BM_SpotBatchCommand50Pages(benchmark::State& state) {
    const fs::path params = spotEnvironment().dir.path() / "params.txt";
    std::ofstream(params) << "SpotSet = " << kSpotSet << "\n";
    spotPeer(state, {"env", "KV_STD_USERDATA=" + spotEnvironment().user.path().string(),
                     (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                     "KRVS_BATCH_Spot_21", "--params", params.string(), "-o",
                     (spotEnvironment().dir.path() / "batch").string(), spotPagesFile().string()});
}
BENCHMARK(BM_SpotBatchCommand50Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_GhostscriptTiffsep50Pages(benchmark::State& state) {
    spotPeer(state, {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep", "-r72",
                     "-sOutputFile=" + (spotEnvironment().dir.path() / "p%03d.tif").string(),
                     spotPagesFile().string()});
}
BENCHMARK(BM_GhostscriptTiffsep50Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

constexpr int kLargePages = 500;
constexpr int kLargeInks = 50;
constexpr int kPickObjects = 100000;

// argv[1]: output, argv[2]: pages, argv[3]: inks. Ten forms, each painting five inks in a
// column of squares, shared by the pages; each page draws three of them, a CMYK band and a
// square of one ink of its own.
const char* const kFormPagesWriter = R"PY(
import sys
out, pages, inks = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
objs = []
def add(body):
    objs.append(body if isinstance(body, bytes) else body.encode('latin-1'))
    return len(objs)
def stream(head, data):
    return add(('<< %s /Length %d >>\nstream\n' % (head, len(data))).encode() + data + b'\nendstream')
spaces = []
for i in range(inks):
    fn = add('<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [%.2f %.2f %.2f 0] /N 1 >>'
             % ((i % 9 + 1) / 10, (i % 5) / 5, (i % 7) / 7))
    spaces.append(add('[/Separation /Spot#20%d /DeviceCMYK %d 0 R]' % (i + 1, fn)))
forms = []
for f in range(10):
    used = [(f * 5 + k) % inks for k in range(5)]
    ops = ''.join('/S%d cs %.2f scn %d %d 30 30 re f\n' % (i, 0.5 + k / 10, 10 + 40 * k, 10)
                  for k, i in enumerate(used))
    res = ' '.join('/S%d %d 0 R' % (i, spaces[i]) for i in used)
    forms.append(stream('/Type /XObject /Subtype /Form /BBox [0 0 220 50] /Resources << /ColorSpace << %s >> >>' % res,
                        ops.encode()))
tree = len(objs) + 2 * pages + 1
kids = []
for p in range(pages):
    own, use = p % inks, [p % 10, (p + 3) % 10, (p + 7) % 10]
    ops = '0.2 0.4 0 0.1 k 40 650 500 100 re f\n/S%d cs 1 scn 400 400 120 120 re f\n' % own
    ops += ''.join('q 1 0 0 1 40 %d cm /F%d Do Q\n' % (100 + 120 * j, f) for j, f in enumerate(use))
    content = stream('', ops.encode())
    xo = ' '.join('/F%d %d 0 R' % (f, forms[f]) for f in use)
    kids.append(add('<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R '
                    '/Resources << /ColorSpace << /S%d %d 0 R >> /XObject << %s >> >> >>'
                    % (tree, content, own, spaces[own], xo)))
assert add('<< /Type /Pages /Kids [%s] /Count %d >>' % (' '.join('%d 0 R' % k for k in kids), pages)) == tree
root = add('<< /Type /Catalog /Pages %d 0 R >>' % tree)
data = bytearray(b'%PDF-1.6\n%\xe2\xe3\xcf\xd3\n')
offsets = []
for i, body in enumerate(objs):
    offsets.append(len(data))
    data += b'%d 0 obj\n' % (i + 1) + body + b'\nendobj\n'
xref = len(data)
data += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
data += b''.join(b'%010d 00000 n \n' % o for o in offsets)
data += b'trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, root, xref)
open(out, 'wb').write(data)
print('ok')
)PY";

// argv[1]: output, argv[2]: objects. One page of small filled squares in a grid, in ten
// Separation inks and CMYK by turns.
const char* const kManyObjectsWriter = R"PY(
import sys
out, n = sys.argv[1], int(sys.argv[2])
cols = 316
rows = (n + cols - 1) // cols
w, h = 572 / cols, 752 / rows
ops = []
for k in range(n):
    x, y = 20 + (k % cols) * w, 20 + (k // cols) * h
    ink = k % 11
    ops.append(('0 0.5 1 0 k ' if ink == 10 else '/S%d cs 1 scn ' % ink) +
               '%.2f %.2f %.2f %.2f re f' % (x, y, w * 0.8, h * 0.8))
content = '\n'.join(ops).encode()
objs = []
for i in range(10):
    objs.append(b'<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 %.1f 0.5 0] /N 1 >>' % (i / 10))
    objs.append(b'[/Separation /Ink#20%d /DeviceCMYK %d 0 R]' % (i + 1, len(objs)))
cs = b' '.join(b'/S%d %d 0 R' % (i, 2 * i + 2) for i in range(10))
objs.append(b'<< /Length %d >>\nstream\n' % len(content) + content + b'\nendstream')
objs.append(b'<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R /Resources << /ColorSpace << %s >> >> >>'
            % (len(objs) + 2, len(objs), cs))
objs.append(b'<< /Type /Pages /Kids [%d 0 R] /Count 1 >>' % len(objs))
objs.append(b'<< /Type /Catalog /Pages %d 0 R >>' % len(objs))
data = bytearray(b'%PDF-1.6\n')
offsets = []
for i, body in enumerate(objs):
    offsets.append(len(data))
    data += b'%d 0 obj\n' % (i + 1) + body + b'\nendobj\n'
xref = len(data)
data += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
data += b''.join(b'%010d 00000 n \n' % o for o in offsets)
data += b'trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, len(objs), xref)
open(out, 'wb').write(data)
print('ok')
)PY";

// The made file, or an empty path when the writer failed.
fs::path madeOnce(const char* name, const char* writer, std::vector<std::string> args) {
    const fs::path file = spotEnvironment().dir.path() / name;
    if (fs::exists(file))
        return file;
    args.insert(args.begin(), file.string());
    return settingstest::runPython(writer, args) == "ok\n" ? file : fs::path();
}

const fs::path& largePagesFile() {
    static const fs::path file = madeOnce(
        "forms.pdf", kFormPagesWriter, {std::to_string(kLargePages), std::to_string(kLargeInks)});
    return file;
}

const fs::path& manyObjectsFile() {
    static const fs::path file =
        madeOnce("objects.pdf", kManyObjectsWriter, {std::to_string(kPickObjects)});
    return file;
}

// The set of the large run: inks 1-20 to process, 21-25 ignored, 26-30 onto 31-35, the rest
// kept.
const std::string& largeSet() {
    static const std::string path = [] {
        const fs::path file = spotEnvironment().dir.path() / "large.json";
        SColTable set(32);
        for (int i = 1; i <= 30; ++i) {
            const double recipe[4] = {0.1 * (i % 10), 0.2, 0.05 * (i % 20), 0.1};
            auto ink =
                std::make_unique<SColor>(("Spot " + std::to_string(i)).c_str(), 0, 4, recipe, -1);
            if (i <= 20)
                ink->setOutput(kOutputProcess);
            else if (i <= 25)
                ink->setOutput(kOutputIgnore);
            else
                ink->setAlias(("Spot " + std::to_string(i + 5)).c_str());
            set.add(std::move(ink));
        }
        return SpotHandler::writeTableFile(set, file.c_str()) ? file.string() : std::string();
    }();
    return path;
}

// A document opened headless with its own message list, and its engine once made.
struct SpotEngineDoc {
    explicit SpotEngineDoc(const fs::path& file)
        : tool(FilePath(file.c_str()), FilePath(), FilePath(DBG::tempFolder().c_str()), &info,
               nullptr, nullptr, FilePath()) {}
    AnyInfo info;
    PDFColMatch tool;
    ObjRef<SpotHandler> engine;
};

void BM_SpotUsedInkScan500Pages(benchmark::State& state) {
    if (largePagesFile().empty()) {
        state.SkipWithError("the pages could not be made");
        return;
    }
    // The engine starts on the first page; the timed step scans the inks used on all pages.
    if (!fpbench::timeStepsWithPeak(
            state, "the scan changed no row",
            [] {
                auto d = std::make_unique<SpotEngineDoc>(largePagesFile());
                d->engine = ObjRef<SpotHandler>::adopt(
                    new SpotHandler(&d->tool, nullptr, nullptr, 0, 0, nullptr, nullptr));
                return d;
            },
            [](SpotEngineDoc& d) {
                return d.engine->setPages(0, kLargePages - 1) &&
                       d.engine->plateCount() == kLargeInks;
            }))
        return;
    state.SetItemsProcessed(state.iterations() * kLargePages);
}
BENCHMARK(BM_SpotUsedInkScan500Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SpotRun500Pages(benchmark::State& state) {
    if (largePagesFile().empty() || largeSet().empty()) {
        state.SkipWithError("the pages or the set could not be made");
        return;
    }
    const fs::path out = spotEnvironment().dir.path() / "forms_run.pdf";
    if (!fpbench::timeStepsWithPeak(
            state, "the run or its save failed",
            [] {
                auto d = std::make_unique<SpotEngineDoc>(largePagesFile());
                d->engine = ObjRef<SpotHandler>::adopt(new SpotHandler(
                    &d->tool, nullptr, largeSet().c_str(), 0, kLargePages - 1, nullptr, nullptr));
                return d;
            },
            [&](SpotEngineDoc& d) {
                if (!d.engine->Execute(nullptr, nullptr))
                    return false;
                d.tool.setTargetPath(FilePath(out.c_str()));
                return d.tool.save(PDFTool::Save::Full);
            }))
        return;
    state.SetItemsProcessed(state.iterations() * kLargePages);
    // What the converted file still separates: the 20 kept inks (5 of them also carry the
    // aliased ones), as the counter "plates_after".
    SpotEngineDoc converted(out);
    ObjRef<SpotHandler> after = ObjRef<SpotHandler>::adopt(
        new SpotHandler(&converted.tool, nullptr, nullptr, 0, kLargePages - 1, nullptr, nullptr));
    state.counters["plates_after"] = after->plateCount();
}
BENCHMARK(BM_SpotRun500Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void largePeer(benchmark::State& state, const std::vector<std::string>& argv) {
    if (largePagesFile().empty()) {
        state.SkipWithError("the pages could not be made");
        return;
    }
    if (!fpbench::runPeerEachIteration(state, argv))
        return;
    state.SetItemsProcessed(state.iterations() * kLargePages);
}

void BM_GhostscriptTiffsep500Pages(benchmark::State& state) {
    // One multi-page file per plate.
    largePeer(state, {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep", "-r36",
                      "-sCompression=lzw",
                      "-sOutputFile=" + (spotEnvironment().dir.path() / "forms.tif").string(),
                      largePagesFile().string()});
}
BENCHMARK(BM_GhostscriptTiffsep500Pages)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

void BM_GhostscriptPdfwriteCMYK500Pages(benchmark::State& state) {
    largePeer(state, {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                      "-sColorConversionStrategy=CMYK",
                      "-sOutputFile=" + (spotEnvironment().dir.path() / "forms_gs.pdf").string(),
                      largePagesFile().string()});
}
BENCHMARK(BM_GhostscriptPdfwriteCMYK500Pages)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// Seeded points over the grid of objects.
std::vector<std::pair<double, double>> pickPoints(int n) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(20, 592), y(20, 772);
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < n; ++i)
        points.emplace_back(x(random), y(random));
    return points;
}

bool pickAt(SpotHandler& engine, double x, double y) {
    bool overprint = false;
    LayerColor* picked = engine.pickColor(0, x, y, &overprint, SpotHandler::PickFrom::Top);
    if (!picked)
        return false;
    LayerColor* mapped = engine.mapColor(picked, &overprint);
    if (mapped)
        Object::Release(mapped);
    Object::Release(picked);
    return mapped != nullptr;
}

// The middle of a square near the page's centre (the grid of the writer: 316 columns).
constexpr double kPickColumnWidth = 572.0 / 316,
                 kPickRowHeight = 752.0 / ((kPickObjects + 315) / 316);
constexpr double kPickX = 20 + 150.4 * kPickColumnWidth, kPickY = 20 + 150.4 * kPickRowHeight;

std::unique_ptr<SpotEngineDoc> pickDoc() {
    auto d = std::make_unique<SpotEngineDoc>(manyObjectsFile());
    d->engine = ObjRef<SpotHandler>::adopt(
        new SpotHandler(&d->tool, nullptr, nullptr, 0, 0, nullptr, nullptr));
    return d;
}

void BM_SpotFirstPick100000Objects(benchmark::State& state) {
    if (manyObjectsFile().empty()) {
        state.SkipWithError("the page could not be made");
        return;
    }
    fpbench::timeStepsWithPeak(state, "nothing was picked", pickDoc, [](SpotEngineDoc& d) {
        return pickAt(*d.engine, kPickX, kPickY) && d.engine->pickedLayer() != nullptr;
    });
}
BENCHMARK(BM_SpotFirstPick100000Objects)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_SpotPicks100000Objects(benchmark::State& state) {
    if (manyObjectsFile().empty()) {
        state.SkipWithError("the page could not be made");
        return;
    }
    constexpr int kPicks = 100;
    const auto points = pickPoints(kPicks);
    // The page model is built by a first pick before the timer runs.
    if (!fpbench::timeStepsWithPeak(
            state, "a pick found nothing",
            [] {
                auto d = pickDoc();
                return pickAt(*d->engine, kPickX, kPickY) ? std::move(d) : nullptr;
            },
            [&](SpotEngineDoc& d) {
                for (const auto& [x, y] : points)
                    if (!pickAt(*d.engine, x, y))
                        return false;
                return true;
            }))
        return;
    state.SetItemsProcessed(state.iterations() * kPicks);
}
BENCHMARK(BM_SpotPicks100000Objects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return fpbench::runInWindowHost(argc, argv, [] {
        spotEnvironment();
        largePagesFile();
        manyObjectsFile();
        largeSet();
    });
}
