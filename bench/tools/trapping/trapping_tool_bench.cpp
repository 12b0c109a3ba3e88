// The trapping tool from its palette page in the host's window, as a user works with it (needs
// a display: run under xvfb-run; without one the panel benchmarks skip with "no display"):
// - the trap editor on a trapped page of 1,000 and of 10,000 abutting fills: entering editing
//   (the click on the Automatic page that opens the page for editing), one click with its
//   redraw, and select-all with its redraw; beside interpreting the same page's content with
//   the program's own interpreter (`PDFParse`);
// - trapping 100 such pages of 1,000 fills from the panel (Apply), beside `fphost batch
//   KRVS_BATCH_Trap_21` on the same file and beside Ghostscript separating it into plates
//   (tiffsep at 72 dpi).
// Each editor iteration works on a fresh copy of the file in a host view; only the named step
// is timed. The peers are timed as whole processes (they read and write the file themselves).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/sizer.h>

#include "base/config_file.h"
#include "color/cmm_para.h"
#include "interpret_page.h"
#include "settings/settings_fixture.h"
#include "settings/trap_data.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/tool_bench_host.h"
#include "tools/trapping/dlg_trap.h"
#include "tools/trapping/pnl_trap_auto.h"
#include "tools/trapping/pnl_trap_edit.h"
#include "toolui/acrobat_frame.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"
#include "view/trap_ui_handler.h"

namespace fs = std::filesystem;

namespace {

// A user-data folder of the run's own with a colour matching that does nothing, as the batch
// command reads it too.
struct BenchEnvironment : fpbench::ToolBenchEnvironment {
    BenchEnvironment() {
        CmmPara para(GetICCProfileFolder().c_str(), nullptr, nullptr, 2, 2, false, 0, nullptr);
        ConfigFile file;
        para.writeConfig(file);
        file.Write((user.path() / "Config" / TrapData::kColourSetFile).c_str());
    }
};

BenchEnvironment& environment() {
    static BenchEnvironment* env = new BenchEnvironment();
    return *env;
}

// `pages` pages of `objects` abutting squares each, cyan beside magenta beside a spot colour
// in rows (ReportLab), made once per run.
const fs::path& fillsFile(int objects, int pages) {
    static std::map<std::pair<int, int>, fs::path> made;
    const auto key = std::make_pair(objects, pages);
    auto it = made.find(key);
    if (it != made.end())
        return it->second;
    const fs::path file = environment().dir.path() /
                          ("fills" + std::to_string(objects) + "x" + std::to_string(pages) + ".pdf");
    const bool ok = settingstest::runReportLab(
        "from reportlab.lib.colors import CMYKColorSep\n"
        "gold = CMYKColorSep(0, 0.2, 0.8, 0.1, spotName='Gold', density=1)\n"
        "n = " + std::to_string(objects) + "\n"
        "side = 1\n"
        "while side * side < n: side += 1\n"
        "s = 560.0 / side\n"
        "for p in range(" + std::to_string(pages) + "):\n"
        "    for i in range(n):\n"
        "        k = i % 3\n"
        "        if k == 0: c.setFillColorCMYK(0.6, 0, 0, 0)\n"
        "        elif k == 1: c.setFillColorCMYK(0, 1, 0, 0)\n"
        "        else: c.setFillColor(gold)\n"
        "        c.rect(20 + (i % side) * s, 100 + (i // side) * s, s, s, stroke=0, fill=1)\n"
        "    c.showPage()\n",
        file);
    return made[key] = ok ? file : fs::path();
}

// The palette page in a dialog of its own over one open copy of the file.
struct PanelRun {
    explicit PanelRun(const fs::path& source) {
        fs::copy_file(source, work, fs::copy_options::overwrite_existing);
        view = std::make_unique<settingstest::HostView>(work);
        ToolDocument::Follow(view->view());
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Trapping", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        dialog->SetSizer(sizer);
        panel = new DlgTrap(&run, dialog, sizer, 0);
        panel->ShowTool(true);
        dialog->Fit();
        panel->EnterPage();
    }
    ~PanelRun() {
        panel->LeavePage();
        dialog->Destroy();
        fptest::pumpWindows();
        ToolDocument::Follow(nullptr);
        view.reset();
        fptest::pumpWindows();
    }
    TrapData* model() const { return panel->GetData(); }
    void apply() { fptest::clickButton(panel->automaticPage()->m_btnApply); }
    // The device point of a page point.
    std::pair<int, int> device(double x, double y) const {
        const double point[2] = {x, y};
        int dx = 0, dy = 0;
        model()->PageToDevice(point, dx, dy);
        return {dx, dy};
    }
    void click(double x, double y) {
        const auto [dx, dy] = device(x, y);
        panel->OnClick(model()->pageView(), dx, dy, 0, 1);
    }
    void redraw() {
        AVPageViewInvalidateRect(model()->pageView(), nullptr);
        AVPageViewDrawNow(model()->pageView());
    }

    fs::path work = environment().dir.path() / "work.pdf";
    ToolRunContext run{nullptr};
    std::unique_ptr<settingstest::HostView> view;
    wxDialog* dialog = nullptr;
    DlgTrap* panel = nullptr;
};

// A trapped copy of the file of `objects` fills (trapped once per run from the panel).
const fs::path& trappedFile(int objects) {
    static std::map<int, fs::path> made;
    auto it = made.find(objects);
    if (it != made.end())
        return it->second;
    const fs::path& source = fillsFile(objects, 1);
    if (source.empty())
        return made[objects] = fs::path();
    const fs::path out = environment().dir.path() / ("trapped" + std::to_string(objects) + ".pdf");
    {
        PanelRun r(source);
        r.apply();
        if (!r.model()->IsCurrentPageTrapped())
            return made[objects] = fs::path();
        r.view->saveCopy(out);
    }
    return made[objects] = out;
}

enum EditorStep { kEnter, kClick, kSelectAll };

void editor(benchmark::State& state, EditorStep step) {
    if (!fptest::windowHostReady()) {
        state.SkipWithError("no display");
        return;
    }
    const int objects = static_cast<int>(state.range(0));
    const fs::path& source = trappedFile(objects);
    if (source.empty()) {
        state.SkipWithError("the trapped page could not be made");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        PanelRun r(source);
        if (step != kEnter)
            r.click(25, 105);
        state.ResumeTiming();
        if (step == kSelectAll) {
            fptest::clickButton(r.panel->editPage()->m_btnSelectAll);
        } else {
            r.click(300, 400);
        }
        r.redraw();
        state.PauseTiming();
        if (!r.model()->IsTrapEditorOpen() || !r.model()->HasCurrentTrap()) {
            state.SkipWithError("the editor did not describe an object");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * objects);
}

void BM_EditorEnter(benchmark::State& state) {
    editor(state, kEnter);
}
BENCHMARK(BM_EditorEnter)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditorClickAndRedraw(benchmark::State& state) {
    editor(state, kClick);
}
BENCHMARK(BM_EditorClickAndRedraw)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditorSelectAllAndRedraw(benchmark::State& state) {
    editor(state, kSelectAll);
}
BENCHMARK(BM_EditorSelectAllAndRedraw)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's own content interpreter over the same trapped page.
void BM_InterpretPage(benchmark::State& state) {
    if (!fptest::windowHostReady()) {
        state.SkipWithError("no display");
        return;
    }
    const int objects = static_cast<int>(state.range(0));
    const fs::path& source = trappedFile(objects);
    if (source.empty()) {
        state.SkipWithError("the trapped page could not be made");
        return;
    }
    settingstest::HostView view(source);
    fpbench::interpretPageEachIteration(state, view.pd(), 0);
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_InterpretPage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kRunPages = 100;
constexpr int kRunObjects = 1000;

void BM_PanelApply100Pages(benchmark::State& state) {
    if (!fptest::windowHostReady()) {
        state.SkipWithError("no display");
        return;
    }
    const fs::path& source = fillsFile(kRunObjects, kRunPages);
    if (source.empty()) {
        state.SkipWithError("the pages could not be made");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        PanelRun r(source);
        fptest::pickChoice(r.panel->automaticPage()->m_choiceRange, 1);
        state.ResumeTiming();
        r.apply();
        state.PauseTiming();
        if (!r.model()->AnySelectedPageTrapped()) {
            state.SkipWithError("the pages were not trapped");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRunPages);
}
BENCHMARK(BM_PanelApply100Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void peer(benchmark::State& state, const std::vector<std::string>& argv) {
    for (auto _ : state) {
        const auto r = fptest::runProgram(argv);
        if (r.exitCode != 0) {
            state.SkipWithError(("peer failed: " + argv[0] + " " + r.out).c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRunPages);
}

void BM_BatchCommand100Pages(benchmark::State& state) {
    const fs::path& source = fillsFile(kRunObjects, kRunPages);
    const fs::path params = environment().dir.path() / "params.txt";
    std::ofstream(params) << "TrapSet = defaultSet\nSpotMap = 0\n";
    peer(state, {"env", "KV_STD_USERDATA=" + environment().user.path().string(),
                 (fptest::binaryDir() / "bin" / "fphost").string(), "batch",
                 "KRVS_BATCH_Trap_21", "--params", params.string(), "-o",
                 (environment().dir.path() / "batch").string(), source.string()});
}
BENCHMARK(BM_BatchCommand100Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_GhostscriptTiffsep100Pages(benchmark::State& state) {
    const fs::path& source = fillsFile(kRunObjects, kRunPages);
    peer(state, {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep", "-r72",
                 "-sOutputFile=" + (environment().dir.path() / "p%03d.tif").string(),
                 source.string()});
}
BENCHMARK(BM_GhostscriptTiffsep100Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return fpbench::runInWindowHost(argc, argv, [] { environment(); });
}
