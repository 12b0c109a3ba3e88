// The imposition editor's model on generated ReportLab jobs: re-imposing after an edit as the
// job frame does on "ParamsModified" (marks brought up to date, then the view's run), for a
// 16-page brochure and for a variable-data job of 500 four-page records (2,000 pages); and the
// submit command's output of that job's 500 sheets into one file, beside podofoimpose placing
// the same pages on the same sheets (a plan written from the editor's result) in the same run.
// Wall time per run; peak resident memory of the timed step (this process) or of podofoimpose.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/impo_calc.h"
#include "impose_editor/job_content.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/job_submit.h"
#include "impose_editor/settings.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "tools/tool_bench_peak.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 500;
constexpr int kPerRecord = 4;

// The editor's environment once per run: the host, the text table, a plug-in folder with the
// factory settings and a configuration folder of the run's own; alerts go nowhere.
struct Environment {
    fptest::TempDir dir;
    fs::path brochure, mailing;
    bool ok = false;
};

bool makePdf(const fs::path& out, int records, int perRecord) {
    return fptest::writeNumberedRunsPdf(out, std::vector<int>(size_t(records), perRecord),
                                        records > 1)
               .exitCode == 0;
}

Environment& environment() {
    static std::unique_ptr<Environment> e;
    if (e)
        return *e;
    e = std::make_unique<Environment>();
    costest::bindHost();
    QVXProperties::Instance().STReadLangFile(
        (fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str());
    const fs::path base = e->dir / "plug_ins", config = e->dir / "config";
    fs::create_directories(base);
    fs::create_directories(config);
    fs::copy_file(fptest::sourceDir() / "resources/TOXSettings21.xml", base / "TOXSettings21.xml");
    QVXSystem::Instance().SetBasePath(OSPath(base.wstring()));
    setenv("KV_STD_USERDATA", config.c_str(), 1);
    // The editor's preferences (folders of the last choices) go there too, never to the
    // user's own.
    Preferences::SetConfigFolder(config.string());
    ImpoAlert::SetErrorSink([](const std::wstring&) {});
    ImpoAlert::SetMissingFilePrompt(
        [](const std::wstring&, std::wstring&, std::wstring&) { return ImpoAlert::kCancel; });
    e->brochure = e->dir / "Brochure.pdf";
    e->mailing = e->dir / "Mailing.pdf";
    e->ok = makePdf(e->brochure, 1, 16) && makePdf(e->mailing, kRecords, kPerRecord);
    return *e;
}

// A job over the document as the frame opens it: marks sheet, content, first run.
struct OpenJob {
    explicit OpenJob(const fs::path& pdf)
        : job(JobResStd::OpenRec{OSPath(pdf.wstring()), 1, JobResStd::kHostDocument}) {
        job.UpdateJT();
        content.Init(&job);
        std::vector<PageMetaData> pages;
        content.GetPagesmetaData(pages);
        calc.ConvertPagesMetaData(pages, job);
        calc.UpdateResultData(job, {}, 0, 1, 1, 3);
    }
    JobResStd job;
    JobContent content;
    ImpoCalc calc;
};

size_t countSheets(const ImpoOutputRec& r) {
    size_t n = 0;
    for (const ImpoSignatureRec& sig : r.PrintLayout.vSignatures)
        n += sig.vSheets.size();
    return n;
}

// An edit of the parameter tab (the creep switched on and off), then what "ParamsModified"
// runs: the marks brought up to date and the sheet view's imposition.
void reimpose(benchmark::State& state, bool records) {
    Environment& env = environment();
    if (!env.ok) {
        state.SkipWithError("the documents could not be made");
        return;
    }
    OpenJob open(records ? env.mailing : env.brochure);
    bool on = false;
    fpbench::resetPeakMemory();
    for (auto _ : state) {
        on = !on;
        open.job.impoData.PrintLayout.creepMode = on ? L"value" : L"off";
        open.job.impoData.PrintLayout.creepValue = on ? 0.2 : 0;
        open.job.modified = 1;
        open.job.UpdateJT();
        open.calc.UpdateResultData(open.job, {}, 0, 1, 1, 3);
    }
    state.counters["sheets"] = static_cast<double>(countSheets(*open.calc.GetResultData()));
    state.counters["peak_MiB"] = fpbench::peakMemoryMiB();
}

void BM_ReimposeAfterEdit16Pages(benchmark::State& state) {
    reimpose(state, false);
}
void BM_ReimposeAfterEdit500Records(benchmark::State& state) {
    reimpose(state, true);
}

// The submit command's output of the 500-record job: 500 sheets, both sides, one file.
void BM_Output500Sheets(benchmark::State& state) {
    Environment& env = environment();
    if (!env.ok) {
        state.SkipWithError("the documents could not be made");
        return;
    }
    OpenJob open(env.mailing);
    int round = 0;
    size_t sheets = 0;
    fpbench::resetPeakMemory();
    for (auto _ : state) {
        const fs::path out = env.dir / ("out" + std::to_string(round++));
        fs::create_directories(out);
        SubmitSettings settings;
        settings.outputFolder = OSPath(out.wstring());
        std::wstring error;
        std::vector<OSPath> written;
        if (!JobSubmit::Run(open.job, open.content, {}, settings, {}, {}, error, &written) ||
            written.size() != 1) {
            state.SkipWithError("the output failed");
            return;
        }
        state.PauseTiming();
        sheets = countSheets(*open.calc.GetResultData());
        fs::remove_all(out);
        state.ResumeTiming();
    }
    state.counters["sheets"] = static_cast<double>(sheets);
    state.counters["peak_MiB"] = fpbench::peakMemoryMiB();
}

// podofoimpose with a plan of the editor's output run: every placed page of every surface on
// its own target page at its matrix's offset (the default fold places pages upright).
void BM_Podofoimpose500Sheets(benchmark::State& state) {
    Environment& env = environment();
    if (!env.ok || !fptest::haveProgram("podofoimpose")) {
        state.SkipWithError("no documents or no podofoimpose");
        return;
    }
    OpenJob open(env.mailing);
    ImpoCalc output;
    output.UpdateResultData(open.job, {}, 0, 2, 1, 3);
    const ImpoOutputRec& r = *output.GetResultData();
    const fs::path plan = env.dir / "mailing.plan";
    {
        std::ofstream p(plan);
        const double* box = r.PrintLayout.vSignatures.at(0).vSheets.at(0).Front.surfaceRect;
        p << "$PageWidth=" << box[2] - box[0] << "\n$PageHeight=" << box[3] - box[1] << "\n";
        int target = 0;
        for (const ImpoSignatureRec& sig : r.PrintLayout.vSignatures)
            for (const ImpoSheetRec& sheet : sig.vSheets)
                for (const ImpoSurfaceRec* s : {&sheet.Front, &sheet.Back}) {
                    ++target;
                    for (const PlacedObjectRec& o : s->vPlacedObjects)
                        if (!o.markFlag && o.Details.resolvedPage >= 0)
                            p << o.Details.resolvedPage + 1 << ";" << target << ";0;" << o.ctm[4]
                              << ";" << o.ctm[5] << ";\n";
                }
    }
    const fs::path out = env.dir / "podofo.pdf";
    double peak = 0;
    for (auto _ : state) {
        std::string text;
        if (fpbench::runPeerWithPeak(
                {"podofoimpose", env.mailing.string(), out.string(), plan.string()}, peak, text) !=
            0) {
            state.SkipWithError("podofoimpose failed");
            return;
        }
    }
    state.counters["sheets"] = static_cast<double>(countSheets(r));
    state.counters["peak_MiB"] = peak;
}

} // namespace

BENCHMARK(BM_ReimposeAfterEdit16Pages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReimposeAfterEdit500Records)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Output500Sheets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Podofoimpose500Sheets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
