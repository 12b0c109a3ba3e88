// The geometry tool run from its panel in the host's window, as a user runs it (needs a display:
// run under xvfb-run; without one the panel benchmarks skip with "no display"):
// - the format page turning 1,000 A4 pages by 90 degrees and scaling them to 50 %, beside
//   qpdf --rotate=+90 of the same file;
// - the split page cutting 100 A4 pages into 2 x 2 tiles, beside mutool poster -x 2 -y 2.
// Each iteration opens a fresh copy of the file in a host view; only Apply is timed on the
// panel's side, the whole process on the peers' (they read and write the file themselves).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "settings/geometry_fixture.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/geometry/geo_window_support.h"
#include "tools/geometry/pnl_geom_format.h"
#include "tools/geometry/pnl_geom_split.h"
#include "tools/tool_bench_host.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

// A user-data folder of the run's own over the program's plug-in folder.
struct BenchEnvironment {
    BenchEnvironment() : own(ToolEnvironment::Get()->PluginFolder()) {
        fs::create_directories(user.path() / "Config");
        ReadSettings("Folioprep21.prefs");
    }
    fptest::UserData user;
    fptest::OwnEnvironment own;
    fptest::TempDir dir;
};

BenchEnvironment& environment() {
    static BenchEnvironment* env = new BenchEnvironment();
    return *env;
}

// A4 pages with their number and a black square each, made once per run.
const fs::path& pagesFile(int pages) {
    static std::map<int, fs::path> made;
    auto it = made.find(pages);
    if (it != made.end())
        return it->second;
    const fs::path file = environment().dir.path() / ("pages" + std::to_string(pages) + ".pdf");
    if (!geotest::makePages(file, "[(595.276, 841.89, (100, 100, 300, 300))] * " +
                                      std::to_string(pages)))
        return made[pages] = fs::path();
    return made[pages] = file;
}

// One open copy of the file in a host view with the geometry panel in a dialog of its own.
struct PanelRun {
    explicit PanelRun(const fs::path& source) {
        fs::copy_file(source, work, fs::copy_options::overwrite_existing);
        view = std::make_unique<settingstest::HostView>(work);
        ToolDocument::Follow(view->view());
        host = std::make_unique<geowin::GeoPageHost>(&run);
    }
    ~PanelRun() {
        host.reset();
        ToolDocument::Follow(nullptr);
        view.reset();
        fptest::pumpWindows();
    }
    fs::path work = environment().dir.path() / "work.pdf";
    ToolRunContext run{nullptr};
    std::unique_ptr<settingstest::HostView> view;
    std::unique_ptr<geowin::GeoPageHost> host;
};

void peer(benchmark::State& state, const std::vector<std::string>& argv) {
    for (auto _ : state) {
        if (fptest::runProgram(argv).exitCode != 0) {
            state.SkipWithError(("peer failed: " + argv[0]).c_str());
            return;
        }
    }
}

void BM_PanelRotateAndScale1000Pages(benchmark::State& state) {
    if (!fptest::windowHostReady()) {
        state.SkipWithError("no display");
        return;
    }
    const fs::path& source = pagesFile(1000);
    if (source.empty()) {
        state.SkipWithError("the pages could not be made");
        return;
    }
    bool checked = false;
    for (auto _ : state) {
        state.PauseTiming();
        PanelRun r(source);
        geowin::geoWinChoose(r.host->panel->m_pageRangeChoice, 1);
        auto* format = r.host->show<PnlGeomFormat>(DlgGeometry::kPageFormat);
        for (wxCheckBox* c : {format->m_scaleContentCheck, format->m_fitPageCheck})
            if (c->GetValue())
                geowin::geoWinCheck(c, false);
        geowin::geoWinCheck(format->m_reorientCheck, true);
        geowin::geoWinChoose(format->m_reorientChoice, 0);
        geowin::geoWinCheck(format->m_scalePageCheck, true);
        geowin::geoWinType(format->m_pageWidthPercentCtrl, "50");
        state.ResumeTiming();
        geowin::geoWinPress(r.host->panel->m_applyButton);
        state.PauseTiming();
        if (!checked) {
            // Page 1000: landscape A5 (421 x 298 points).
            const fs::path out = environment().dir.path() / "turned.pdf";
            r.view->saveCopy(out);
            const std::vector<double> media = geowin::geoWinBox(out, 999, "MediaBox");
            checked = media.size() == 4 && std::abs(media[2] - media[0] - 420.945) < 0.1 &&
                      std::abs(media[3] - media[1] - 297.638) < 0.1;
            if (!checked) {
                state.SkipWithError("the pages were not turned and scaled");
                break;
            }
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PanelRotateAndScale1000Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QpdfRotate1000Pages(benchmark::State& state) {
    const fs::path& source = pagesFile(1000);
    peer(state, {"qpdf", "--rotate=+90", source.string(),
                 (environment().dir.path() / "qpdf.pdf").string()});
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_QpdfRotate1000Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PanelTiles100Pages(benchmark::State& state) {
    if (!fptest::windowHostReady()) {
        state.SkipWithError("no display");
        return;
    }
    const fs::path& source = pagesFile(100);
    if (source.empty()) {
        state.SkipWithError("the pages could not be made");
        return;
    }
    bool checked = false;
    for (auto _ : state) {
        state.PauseTiming();
        PanelRun r(source);
        geowin::geoWinChoose(r.host->panel->m_unitChoice, 2);
        geowin::geoWinChoose(r.host->panel->m_pageRangeChoice, 1);
        auto* split = r.host->show<PnlGeomSplit>(DlgGeometry::kPageSplit);
        geowin::geoWinChoose(split->m_modeChoice, 2);
        geowin::geoWinType(split->m_tileWidthCtrl, "297.638");
        geowin::geoWinType(split->m_tileHeightCtrl, "420.945");
        state.ResumeTiming();
        geowin::geoWinPress(r.host->panel->m_applyButton);
        state.PauseTiming();
        if (!checked) {
            const fs::path out = environment().dir.path() / "tiles.pdf";
            r.view->saveCopy(out);
            checked = geotest::pageCount(out) == 400;
            if (!checked) {
                state.SkipWithError("the pages were not cut into four tiles each");
                break;
            }
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_PanelTiles100Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MutoolPoster100Pages(benchmark::State& state) {
    const fs::path& source = pagesFile(100);
    peer(state, {"mutool", "poster", "-x", "2", "-y", "2", source.string(),
                 (environment().dir.path() / "poster.pdf").string()});
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_MutoolPoster100Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return fpbench::runInWindowHost(argc, argv, [] { environment(); });
}
