// The settings models bound to a document shown in the host (needs a display: run under
// xvfb-run; without one the model benchmarks skip with "no display"):
// - the object tool's select-all, recolour and store on a page of 10,000 filled rectangles;
// - the separation tool's scan of 500 separation pages (125 sets of the four process plates);
// each beside mutool clean of the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "base/fp_string_table.h"
#include "core/app_run.h"
#include "pdf/cos/support/cos_host.h"
#include "settings/layer_data.h"
#include "settings/separation_data.h"
#include "support/test_support.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"
#include "views/view_state.h"

namespace fs = std::filesystem;

namespace {

// The models write their settings files (the plate choice among them) into a user-data folder
// of the run's own, never into the user's.
const fptest::UserData gBenchUserData;

constexpr int kObjects = 10000;
constexpr int kSepPages = 500;

bool hostWindows() {
    static const bool ready = [] {
        if (!fphost::haveDisplay())
            return false;
        costest::bindHost();
        fphost::Views::reset(true);
        return fphost::Views::instance().hasUI();
    }();
    return ready;
}

FPStringTable* englishTexts() {
    // Kept for the program's life: the models keep the table's texts.
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

// One page of 10,000 CMYK rectangles of random places and colours.
std::string objectPageContent() {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> x(0, 580), y(0, 760), size(2, 30), tint(0, 1);
    std::string out;
    char line[160];
    for (int i = 0; i < kObjects; ++i) {
        std::snprintf(line, sizeof line, "%.3f %.3f %.3f %.3f k %.2f %.2f %.2f %.2f re f\n",
                      tint(rng), tint(rng), tint(rng), tint(rng) * 0.2, x(rng), y(rng), size(rng),
                      size(rng));
        out += line;
    }
    return out;
}

// 500 pages, each a plate of one of the four process inks, in sets of four.
void makeSeparationPages(costest::TestDoc& doc) {
    CosDoc cos = doc.cos();
    const char* inks[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int set = 0; set < kSepPages / 4; ++set) {
        CosObj pages = CosNewArray(cos, false, 4);
        for (int k = 0; k < 4; ++k)
            CosArrayPut(pages, k, doc.page(4 * set + k));
        for (int k = 0; k < 4; ++k) {
            const std::initializer_list<double> cmyk[4] = {
                {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
            CosObj info = costest::dict(cos);
            CosDictPut(info, ASAtomFromString("Pages"), pages);
            CosDictPut(info, ASAtomFromString("DeviceColorant"), costest::name(cos, inks[k]));
            CosDictPut(info, ASAtomFromString("ColorSpace"),
                       costest::separationSpace(cos, inks[k], cmyk[k]));
            CosObj page = doc.page(4 * set + k);
            CosDictPut(page, ASAtomFromString("SeparationInfo"), info);
            CosDictPut(page, ASAtomFromString("Contents"),
                       costest::stream(cos, "0 g 100 100 200 300 re f\n", costest::dict(cos)));
        }
    }
}

// A document of the test set-up saved to a file, for the peer tool.
fs::path savedCopy(costest::TestDoc& doc, const fptest::TempDir& dir, const char* name) {
    const fs::path file = dir.path() / name;
    doc.save(file);
    return file;
}

void mutoolClean(benchmark::State& state, const fs::path& file, const fptest::TempDir& dir) {
    const std::string out = (dir.path() / "clean.pdf").string();
    for (auto _ : state) {
        const fptest::RunResult r = fptest::runProgram({"mutool", "clean", file.string(), out});
        if (r.exitCode != 0) {
            state.SkipWithError("mutool clean failed");
            return;
        }
    }
}

// A model bound to the document shown in a host window, detached and closed at the end.
class Bound {
public:
    Bound(DialogData& model, PDDoc pd) : model_(model) {
        view_ = AVDocOpenFromPDDoc(pd, nullptr);
        bound_ = view_ && model_.AttachDocument(&run_, view_);
    }
    ~Bound() {
        if (bound_)
            model_.DetachDocument();
        if (view_)
            AVDocClose(view_, true);
    }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;
    bool bound() const { return bound_; }

private:
    DialogData& model_;
    ToolRunContext run_{englishTexts()};
    AVDoc view_ = nullptr;
    bool bound_ = false;
};

struct ObjectPage {
    ObjectPage() {
        costest::bindHost();
        CosDoc cos = doc.cos();
        CosObj resources = costest::dict(cos);
        CosDictPut(doc.page(0), ASAtomFromString("Resources"), resources);
        CosDictPut(doc.page(0), ASAtomFromString("Contents"),
                   costest::stream(cos, objectPageContent(), costest::dict(cos)));
        file = savedCopy(doc, dir, "objects.pdf");
    }
    fptest::TempDir dir;
    costest::TestDoc doc{1};
    fs::path file;
};

void BM_ObjectToolSelectAllRecolourStore(benchmark::State& state) {
    if (!hostWindows()) {
        state.SkipWithError("no display");
        return;
    }
    ObjectPage page;
    LayerData model;
    Bound bound(model, page.doc.pd());
    if (!bound.bound()) {
        state.SkipWithError("the document did not bind");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        const double cmyk[4] = {0, (i++ % 2) ? 1.0 : 0.5, 0, 0};
        model.SelectAll();
        if (!model.SetFillValues(cmyk) || model.selectedCount() != kObjects) {
            state.SkipWithError("the recolour did not reach every object");
            break;
        }
        model.DeselectAll();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ObjectToolSelectAllRecolourStore)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MutoolCleanObjectPage(benchmark::State& state) {
    ObjectPage page;
    mutoolClean(state, page.file, page.dir);
}
BENCHMARK(BM_MutoolCleanObjectPage)->Unit(benchmark::kMillisecond)->UseRealTime();

struct SeparationPages {
    SeparationPages() {
        costest::bindHost();
        makeSeparationPages(doc);
        file = savedCopy(doc, dir, "plates.pdf");
    }
    fptest::TempDir dir;
    costest::TestDoc doc{kSepPages};
    fs::path file;
};

void BM_SeparationScan(benchmark::State& state) {
    if (!hostWindows()) {
        state.SkipWithError("no display");
        return;
    }
    SeparationPages pages;
    SeparationData model;
    Bound bound(model, pages.doc.pd());
    if (!bound.bound()) {
        state.SkipWithError("the document did not bind");
        return;
    }
    for (auto _ : state) {
        if (!model.Scan() || static_cast<int>(model.entries().size()) != kSepPages) {
            state.SkipWithError("the scan did not list every page");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kSepPages);
}
BENCHMARK(BM_SeparationScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MutoolCleanSeparationPages(benchmark::State& state) {
    SeparationPages pages;
    mutoolClean(state, pages.file, pages.dir);
}
BENCHMARK(BM_MutoolCleanSeparationPages)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
