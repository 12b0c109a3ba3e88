// A whole imposition job on a generated document of 250, 1,000, 4,000 and 10,000 pages (ReportLab
// pages of 615 x 862 points with trim and bleed boxes): imposed 2 x 2 n-up, as a saddle-stitched
// booklet and as 3 x 2 step and repeat, with cut marks and the info line, the layout written into a
// job ticket and the marks layer made beside it; next to pdfjam's --nup 2x2 and --booklet true on
// the same file in the same run, and beside qpdf stamping one page over each of the document's
// pages. Wall time per job; peak memory of this process (run one benchmark per process for a clean
// figure, e.g. --benchmark_filter=Booklet) or, for pdfjam, of its largest child (pdflatex), for
// qpdf of its process.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "child_run.h"
#include "imposition/impo_engine.h"
#include "jobticket/page_distribution.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

double peakMiB(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

fptest::RunResult jobScript(const std::vector<std::string>& args) {
    std::vector<std::string> cmd = {
        fptest::python3(),
        (fptest::sourceDir() / "tests/imposition/support/imposed_job.py").string()};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return fptest::runProgram(cmd);
}

// The document and its pages, made once per size for all benchmarks of the run.
struct Document {
    fptest::TempDir dir;
    fs::path pdf;
    PagesMetaDataRec pages;
    bool ok = false;
};

Document& document(int count) {
    static std::map<int, std::unique_ptr<Document>> made;
    std::unique_ptr<Document>& d = made[count];
    if (d)
        return *d;
    d = std::make_unique<Document>();
    d->pdf = d->dir / "job.pdf";
    if (jobScript({"make", d->pdf.string(), std::to_string(count)}).exitCode != 0)
        return *d;
    const fptest::RunResult r = jobScript({"boxes", d->pdf.string()});
    std::istringstream in(r.out);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream v(line);
        PageMetaData p;
        p.pageNumber = ++n;
        p.documentNumber = 1;
        for (double* box : {p.mediaBox, p.trimBox, p.bleedBox})
            for (int i = 0; i < 4; ++i)
                v >> box[i];
        std::copy(p.mediaBox, p.mediaBox + 4, p.cropBox);
        d->pages.vPages.push_back(p);
    }
    d->ok = r.exitCode == 0 && n == count;
    return *d;
}

enum class Scheme { NUp, Booklet, StepRepeat };

ImpoDataRec jobParams(Scheme scheme) {
    RIRI::ImpoDataIn in;
    in.setDefault();
    ImpoLayoutParams& L = in.params().PrintLayout;
    const double w = scheme == Scheme::Booklet ? 1300 : scheme == Scheme::NUp ? 1300 : 1900;
    const double h = scheme == Scheme::Booklet ? 950 : 1800;
    for (MediaTypeRec& m : L.Media.theMConfigInfo.vMediaTypes) {
        m.dimension[0] = w;
        m.dimension[1] = h;
        const double a[4] = {0, 0, w, h};
        std::copy(a, a + 4, m.printableArea);
    }
    L.Media.Body.dimension[0] = w;
    L.Media.Body.dimension[1] = h;
    L.vMasterPages[0].pagePositionMode = 3;
    L.Marks.markMode = 0x1;
    L.Marks.InfoText.infoTextMethod = L"InfoLine";
    L.Marks.InfoText.position[0] = 40;
    L.Marks.InfoText.position[1] = 20;
    switch (scheme) {
    case Scheme::NUp:
        L.pageDistributionType = PageDistribution::kConsecutive;
        L.stepDocsX = L.stepDocsY = 2;
        L.sequentialStepRepeat = 0;
        break;
    case Scheme::Booklet: {
        L.pageDistributionType = PageDistribution::kSaddleStitched;
        L.FoldingSchema.numberUpX = 2;
        L.FoldingSchema.numberUpY = 1;
        L.spreadType = 2;
        const int32_t ords[4] = {3, 0, 1, 2};
        for (int k = 0; k < 4; ++k)
            L.FoldingSchema.pages[k + 1].index = ords[k];
        break;
    }
    case Scheme::StepRepeat:
        L.pageDistributionType = PageDistribution::kConsecutive;
        L.stepDocsX = 3;
        L.stepDocsY = 2;
        L.stepRepeatX = L.stepRepeatY = 1;
        break;
    }
    return in.params();
}

void engineJob(benchmark::State& state, Scheme scheme) {
    costest::bindHost();
    Document& doc = document(static_cast<int>(state.range(0)));
    if (!doc.ok) {
        state.SkipWithError("the document could not be made");
        return;
    }
    std::size_t sheets = 0;
    int round = 0;
    for (auto _ : state) {
        const fs::path dir = doc.dir / ("run" + std::to_string(round++));
        fs::create_directories(dir);
        const fs::path ticket = dir / "job.jdf";
        fptest::writeFile(ticket,
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<JDF "
                          "xmlns=\"http://www.CIP4.org/JDFSchema_1_1\" ID=\"root\" Version=\"1.3\" "
                          "Type=\"Combined\" Types=\"LayoutPreparation Imposition\" "
                          "Status=\"Ready\"></JDF>\n");
        RIRI::ImpoDataIn in;
        in.params() = jobParams(scheme);
        ImpoDataRec& params = in.params();
        JobDataRec& job = in.jobData();
        ImpoDocumentRec d;
        d.url = L"file://" + doc.pdf.wstring();
        d.localPath = OSPath(doc.pdf.wstring());
        job.vDocuments = {d};
        job.jobName = L"Thousand";
        job.jobTicketPath = OSPath(ticket.wstring());
        // The mark documents of the run's own parameter folder, then the calculation.
        in.parser().getImpoTemplateData(params, job, std::wstring());
        PagesMetaDataRec pages = doc.pages;
        RIRI::ImpoDataOut out;
        RIRI::calculateImposition(params, job, pages, out);
        ImpoOutputRec& result = out.result();
        sheets = 0;
        for (const ImpoSignatureRec& sig : result.PrintLayout.vSignatures)
            sheets += sig.vSheets.size();
        RIRI::ImpoDataWriter writer;
        // The job's result is let go once written, as a run that only writes it lets it go.
        writer.releaseWrittenSheets = true;
        writer.put(OSPath(ticket.wstring()), &params, &job, &result,
                   {.useJDFWriter = true,
                    .writeResult = true,
                    .createMarks = true,
                    .writeLayout = true,
                    .marksLayer = 1,
                    .appe = 1});
        state.PauseTiming();
        if (!fs::exists(dir / "job_Marks.pdf"))
            state.SkipWithError("no marks layer written");
        // FP_BENCH_TICKETS names a folder that keeps each job's ticket and marks layer, to compare
        // builds.
        if (const char* keep = std::getenv("FP_BENCH_TICKETS")) {
            const char* kind = scheme == Scheme::NUp       ? "nup"
                               : scheme == Scheme::Booklet ? "booklet"
                                                           : "step";
            const std::string name = kind + std::to_string(state.range(0)) + ".jdf";
            fs::copy_file(ticket, fs::path(keep) / name, fs::copy_options::overwrite_existing);
            fs::copy_file(dir / "job_Marks.pdf", fs::path(keep) / (name + "_Marks.pdf"),
                          fs::copy_options::overwrite_existing);
        }
        fs::remove_all(dir);
        state.ResumeTiming();
    }
    state.counters["sheets"] = static_cast<double>(sheets);
    state.counters["peak_MiB"] = peakMiB(RUSAGE_SELF);
}

void pdfjamJob(benchmark::State& state, const std::vector<std::string>& options) {
    Document& doc = document(static_cast<int>(state.range(0)));
    if (!doc.ok || !fptest::haveProgram("pdfjam")) {
        state.SkipWithError("no document or no pdfjam");
        return;
    }
    const fs::path out = doc.dir / "pdfjam.pdf";
    double peak = 0;
    for (auto _ : state) {
        std::vector<std::string> cmd = {"pdfjam", "--quiet", "--outfile", out.string()};
        cmd.insert(cmd.end(), options.begin(), options.end());
        cmd.push_back(doc.pdf.string());
        const fpbench::ChildRun r = fpbench::runMeasured(cmd);
        if (r.exitCode != 0) {
            state.SkipWithError("pdfjam failed");
            return;
        }
        peak = std::max(peak, fpbench::peakMiB(r.usage));
    }
    state.counters["peak_MiB"] = peak;
}

// qpdf stamping a page (the document's first, in a file of its own) over each of the document's
// pages, as a marks layer is laid over the sheets: a peer that writes the same page count, its
// peak and time by wait4.
void BM_QpdfOverlayPage(benchmark::State& state) {
    Document& doc = document(static_cast<int>(state.range(0)));
    if (!doc.ok || !fptest::haveProgram("qpdf")) {
        state.SkipWithError("no document or no qpdf");
        return;
    }
    const fs::path out = doc.dir / "qpdf.pdf", mark = doc.dir / "mark.pdf";
    if (fptest::runProgram({"qpdf", "--empty", "--pages", doc.pdf.string(), "1", "--",
                            mark.string()})
            .exitCode != 0) {
        state.SkipWithError("no mark page");
        return;
    }
    double peak = 0, cpu = 0;
    for (auto _ : state) {
        const fpbench::ChildRun r =
            fpbench::runMeasured({"qpdf", doc.pdf.string(), "--overlay", mark.string(), "--from=",
                                  "--repeat=1", "--", out.string()});
        if (r.exitCode != 0) {
            state.SkipWithError("qpdf failed");
            return;
        }
        peak = std::max(peak, fpbench::peakMiB(r.usage));
        cpu = fpbench::cpuSeconds(r.usage);
    }
    state.counters["peak_MiB"] = peak;
    state.counters["cpu_s"] = cpu;
}

void BM_NUp2x2(benchmark::State& state) {
    engineJob(state, Scheme::NUp);
}
void BM_Booklet(benchmark::State& state) {
    engineJob(state, Scheme::Booklet);
}
void BM_StepRepeat3x2(benchmark::State& state) {
    engineJob(state, Scheme::StepRepeat);
}
void BM_PdfjamNUp2x2(benchmark::State& state) {
    pdfjamJob(state, {"--nup", "2x2", "--papersize", "{1300bp,1800bp}"});
}
void BM_PdfjamBooklet(benchmark::State& state) {
    pdfjamJob(state, {"--booklet", "true", "--nup", "2x1", "--papersize", "{1300bp,950bp}"});
}

} // namespace

// 250 to 10,000 pages: a time a page that stays flat shows no step made once per page over the
// whole document.
void jobSizes(benchmark::internal::Benchmark* b) {
    for (int n : {250, 1000, 4000, 10000})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_NUp2x2)->Apply(jobSizes);
BENCHMARK(BM_Booklet)->Apply(jobSizes);
BENCHMARK(BM_StepRepeat3x2)->Apply(jobSizes);
BENCHMARK(BM_QpdfOverlayPage)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfjamNUp2x2)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PdfjamBooklet)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
