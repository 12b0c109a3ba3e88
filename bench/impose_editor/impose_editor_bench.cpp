// The imposition editor's model on generated ReportLab jobs: re-imposing after an edit as the
// job frame does on "ParamsModified" (marks brought up to date, then the view's run), for a
// 16-page brochure and for a variable-data job of 500 four-page records (2,000 pages); and the
// submit command's output of that job's 500 sheets into one file, beside podofoimpose placing
// the same pages on the same sheets (a plan written from the editor's result) in the same run.
// And the submit command on the editor's whole road over a ticket as an MIS writes it (opened as
// the frame opens it, its sheets written into one file) for 250, 1,000, 4,000 and 10,000 A4 pages,
// n-up 2 x 2, a saddle-stitched booklet and each page stepped and repeated 2 x 2 on a sheet of its
// own, beside pdfjam's --nup 2x2 and --booklet on the same file.
// Wall time per run; peak resident memory of the timed step (this process: run one benchmark per
// process, e.g. --benchmark_filter='Submit/NUp/10000', for a clean figure) or of the peer; and
// the same road as a whole process of its own (SubmitProcess/...), its peak and processor time
// by wait4 as pdfjam's are.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "child_run.h"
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
// factory settings and a configuration folder of the run's own; alerts go nowhere. The brochure
// and the mailing are made on first use (documents()), so that a process that runs the submit
// road alone starts no producer of its own.
struct Environment {
    fptest::TempDir dir;
    fs::path brochure, mailing;
    bool ok = false;
    bool made = false;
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
    e->ok = true;
    return *e;
}

Environment& documents() {
    Environment& e = environment();
    if (e.made)
        return e;
    e.made = true;
    e.brochure = e.dir / "Brochure.pdf";
    e.mailing = e.dir / "Mailing.pdf";
    e.ok = e.ok && makePdf(e.brochure, 1, 16) && makePdf(e.mailing, kRecords, kPerRecord);
    return e;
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
    Environment& env = documents();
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
    Environment& env = documents();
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
    Environment& env = documents();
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

// The numbered A4 document of that many pages and the tickets over it, made once per run; in
// a process the whole-process road starts (kSubmitJobFolder set), the files that run made.
struct SubmitJob {
    fptest::TempDir dir;
    fs::path folder, pdf, nup, booklet, step;
    bool ok = false;
};

// The submit road's three layouts: n-up 2 x 2, a saddle-stitched booklet, and every page
// stepped and repeated 2 x 2 on a sheet of its own.
enum class Layout { NUp, Booklet, StepRepeat };

const char* layoutName(Layout l) {
    return l == Layout::NUp ? "NUp" : l == Layout::Booklet ? "Booklet" : "StepRepeat";
}

const fs::path& layoutTicket(const SubmitJob& j, Layout l) {
    return l == Layout::NUp ? j.nup : l == Layout::Booklet ? j.booklet : j.step;
}

constexpr const char* kSubmitJobFolder = "FP_BENCH_SUBMIT_JOB";

SubmitJob& submitJob(int pages) {
    static std::map<int, std::unique_ptr<SubmitJob>> made;
    std::unique_ptr<SubmitJob>& j = made[pages];
    if (j)
        return *j;
    j = std::make_unique<SubmitJob>();
    const char* given = std::getenv(kSubmitJobFolder);
    j->folder = given ? fs::path(given) : j->dir.path();
    j->pdf = j->folder / "Job.pdf";
    j->nup = j->folder / "NUp.jdf";
    j->booklet = j->folder / "Booklet.jdf";
    j->step = j->folder / "StepRepeat.jdf";
    if (given) {
        j->ok = fs::is_regular_file(j->pdf) && fs::is_regular_file(j->nup) &&
                fs::is_regular_file(j->booklet) && fs::is_regular_file(j->step);
        return *j;
    }
    j->ok = fptest::writeNumberedRunsPdf(j->pdf, {pages}, false).exitCode == 0;
    auto ticket = [&](const fs::path& out, const std::string& params, const char* media) {
        const std::string json = "{\"root\":{\"JobID\":\"B1\"},\"params\":" + params +
                                 ",\"media\":\"" + media + "\",\"content\":\"" + j->pdf.string() +
                                 "\",\"pages\":" + std::to_string(pages) + "}";
        return fptest::runProgram(
                   {fptest::python3(),
                    (fptest::sourceDir() / "tests/impose_editor/support/jdf_ticket.py").string(),
                    out.string(), json})
                   .exitCode == 0;
    };
    j->ok =
        j->ok &&
        ticket(j->nup, R"({"Sides":"TwoSidedFlipY","NumberUp":"2 2"})", "1190.55 1683.78") &&
        ticket(j->booklet,
               R"({"PageDistributionScheme":"Saddle","Sides":"TwoSidedFlipY","NumberUp":"2 1"})",
               "1190.55 841.89") &&
        ticket(j->step, R"({"Sides":"OneSided","NumberUp":"2 2","StepRepeat":"2 2 1"})",
               "1190.55 1683.78");
    return *j;
}

// The ticket opened as the frame opens it (its content, the view's run) and submitted as the
// frame submits it (its view's sheets let go meanwhile): every sheet, both sides, into one file.
void submit(benchmark::State& state, Layout layout) {
    Environment& env = environment();
    SubmitJob& job = submitJob(static_cast<int>(state.range(0)));
    if (!env.ok || !job.ok) {
        state.SkipWithError("the documents could not be made");
        return;
    }
    int round = 0;
    size_t sheets = 0;
    fpbench::resetPeakMemory();
    for (auto _ : state) {
        const fs::path out = job.folder / ("out" + std::to_string(round++));
        fs::create_directories(out);
        JobResStd res({OSPath(layoutTicket(job, layout).wstring()), 1, JobResStd::kJobTicket});
        JobContent content;
        content.Init(&res);
        ImpoCalc calc;
        {
            // As the frame reads them: the list goes once the job has the pages.
            std::vector<PageMetaData> pages;
            content.GetPagesmetaData(pages);
            calc.ConvertPagesMetaData(pages, res);
        }
        calc.UpdateResultData(res, {}, 0, 1, 1, 3);
        state.PauseTiming();
        sheets = countSheets(*calc.GetResultData());
        state.ResumeTiming();
        calc.ReleaseResultData();
        SubmitSettings settings;
        settings.outputFolder = OSPath(out.wstring());
        SubmitChoices choices;
        choices.oneFile = true;
        std::wstring error;
        std::vector<OSPath> written;
        if (!JobSubmit::Run(res, content, {}, settings, choices, {}, error, &written) ||
            written.size() != 1) {
            state.SkipWithError("the submit failed");
            return;
        }
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
    state.counters["sheets"] = static_cast<double>(sheets);
    state.counters["peak_MiB"] = fpbench::peakMemoryMiB();
}

void BM_SubmitNUp(benchmark::State& state) {
    submit(state, Layout::NUp);
}
void BM_SubmitBooklet(benchmark::State& state) {
    submit(state, Layout::Booklet);
}
void BM_SubmitStepRepeat(benchmark::State& state) {
    submit(state, Layout::StepRepeat);
}

// The same road as a whole process of its own (this program running that one benchmark over the
// files made here), its peak and processor time by wait4: what a user's process holds at its
// most, the program's start and the host's libraries included.
void submitProcess(benchmark::State& state, Layout layout) {
    const int pages = static_cast<int>(state.range(0));
    SubmitJob& job = submitJob(pages);
    if (!job.ok) {
        state.SkipWithError("the documents could not be made");
        return;
    }
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path report = job.folder / "process.json";
    const std::string filter = std::string("--benchmark_filter=^Submit/") + layoutName(layout) +
                               "/" + std::to_string(pages) + "/";
    fs::remove(report);
    fpbench::runChildEachIteration(
        state, {self.string(), filter, "--benchmark_out=" + report.string()},
        {std::string(kSubmitJobFolder) + "=" + job.folder.string()}, "the submit process failed",
        [&] {
            const std::string said = fptest::readFile(report);
            fs::remove(report);
            return said.find("\"error_occurred\": true") == std::string::npos &&
                   said.find("peak_MiB") != std::string::npos;
        });
    state.counters["per_page_ms"] = state.counters["cpu_s"] * 1e3 / pages;
}

void BM_SubmitProcessNUp(benchmark::State& state) {
    submitProcess(state, Layout::NUp);
}
void BM_SubmitProcessBooklet(benchmark::State& state) {
    submitProcess(state, Layout::Booklet);
}
void BM_SubmitProcessStepRepeat(benchmark::State& state) {
    submitProcess(state, Layout::StepRepeat);
}

// pdfjam on the same file: --nup 2x2 on A3 portrait, --booklet on A3 landscape; a whole
// process (its LaTeX run among its descendants), its peak by the kernel's accounting.
void pdfjamPeer(benchmark::State& state, bool booklet) {
    SubmitJob& job = submitJob(static_cast<int>(state.range(0)));
    if (!job.ok || !fptest::haveProgram("pdfjam")) {
        state.SkipWithError("no documents or no pdfjam");
        return;
    }
    const fs::path out = job.folder / "pdfjam.pdf";
    std::vector<std::string> cmd = {"pdfjam", "--quiet", "--outfile", out.string()};
    if (booklet)
        cmd.insert(cmd.end(),
                   {"--booklet", "true", "--nup", "2x1", "--papersize", "{1190.55bp,841.89bp}"});
    else
        cmd.insert(cmd.end(), {"--nup", "2x2", "--papersize", "{1190.55bp,1683.78bp}"});
    cmd.push_back(job.pdf.string());
    double peak = 0;
    for (auto _ : state) {
        std::string text;
        if (fpbench::runPeerWithPeak(cmd, peak, text) != 0) {
            state.SkipWithError("pdfjam failed");
            return;
        }
    }
    state.counters["peak_MiB"] = peak;
}

void BM_PdfjamNUp(benchmark::State& state) {
    pdfjamPeer(state, false);
}
void BM_PdfjamBooklet(benchmark::State& state) {
    pdfjamPeer(state, true);
}

} // namespace

// The submit road's sizes: the time a page flat from 250 to 10,000 pages shows that no step
// grows with the pages a page.
void submitSizes(benchmark::internal::Benchmark* b) {
    for (int n : {250, 1000, 4000, 10000})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

BENCHMARK(BM_SubmitNUp)->Name("Submit/NUp")->Apply(submitSizes);
BENCHMARK(BM_SubmitBooklet)->Name("Submit/Booklet")->Apply(submitSizes);
BENCHMARK(BM_SubmitStepRepeat)->Name("Submit/StepRepeat")->Apply(submitSizes);
BENCHMARK(BM_SubmitProcessNUp)->Name("SubmitProcess/NUp")->Apply(submitSizes);
BENCHMARK(BM_SubmitProcessBooklet)->Name("SubmitProcess/Booklet")->Apply(submitSizes);
BENCHMARK(BM_SubmitProcessStepRepeat)->Name("SubmitProcess/StepRepeat")->Apply(submitSizes);
BENCHMARK(BM_PdfjamNUp)->Name("Pdfjam/NUp")->Apply(submitSizes);
BENCHMARK(BM_PdfjamBooklet)->Name("Pdfjam/Booklet")->Apply(submitSizes);
BENCHMARK(BM_ReimposeAfterEdit16Pages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReimposeAfterEdit500Records)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Output500Sheets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Podofoimpose500Sheets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
