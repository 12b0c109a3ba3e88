// The spot-colour tool's run on a document bound in the host's window, as the ink list's Apply
// runs it (needs a display: run under xvfb-run; without one the model benchmark skips with
// "no display"): 50 pages that each paint 8 spot inks and a CMYK band, with a set that converts
// two inks to process colours, ignores one, prints one onto another and keeps the rest; beside
// the batch command with the same set on the same file and Ghostscript separating the pages
// into plates (tiffsep at 72 dpi). Each iteration works on a fresh copy; only the run is timed.
// Peak memory is the resident peak of the timed step (this process's high-water mark, reset
// before it) or of the peer process.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "color/s_col_table.h"
#include "color/s_color.h"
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
                return r.bound && r.model->Run(nullptr, nullptr, nullptr, false, false);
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

} // namespace

int main(int argc, char** argv) {
    return fpbench::runInWindowHost(argc, argv, [] { spotEnvironment(); });
}
