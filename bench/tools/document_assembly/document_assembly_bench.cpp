// The document assembly of 2,000 pages from 20 files of 100 ReportLab pages each (every page
// its own text and shapes): the montage's CreateDocument to a file, beside qpdf --empty --pages
// and mutool merge of the same pages in the same run. Needs a display for the host
// (xvfb-run).
//
// Counters: pages of the written file; peak_MiB is this process's peak resident size so far
// (it only grows, so read it in the order run); for the peers the peak of their largest child.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/document_assembly/da_montage.h"
#include "toolui/tool_environment.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 20;

fptest::TempDir& benchFolder() {
    static fptest::TempDir dir;
    return dir;
}

double selfPeakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

double childPeakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_maxrss / 1024.0;
}

const char* kMakeSources = R"PY(
import sys
from reportlab.pdfgen import canvas
out, files = sys.argv[1], int(sys.argv[2])
for f in range(files):
    c = canvas.Canvas('%s/src%02d.pdf' % (out, f), pagesize=(595, 842))
    for n in range(100):
        c.setFillColorRGB(0.1 * (n % 10), 0.3, 0.5)
        c.rect(40 + n % 30, 100, 200, 300, stroke=0, fill=1)
        c.setFillColorRGB(0, 0, 0)
        c.setFont('Helvetica', 14)
        for line in range(20):
            c.drawString(60, 780 - 18 * line, 'File %d page %d line %d' % (f, n + 1, line))
        c.showPage()
    c.save()
print('ok')
)PY";

const std::vector<fs::path>& sources() {
    static std::vector<fs::path> files;
    if (files.empty()) {
        const auto r = fptest::runProgram({"/usr/bin/python3", "-c", kMakeSources,
                                           benchFolder().path().string(), std::to_string(kFiles)});
        if (r.exitCode != 0)
            return files;
        for (int f = 0; f < kFiles; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "src%02d.pdf", f);
            files.push_back(benchFolder() / name);
        }
    }
    return files;
}

int pagesOf(const fs::path& pdf) {
    const auto r = fptest::runProgram({"qpdf", "--show-npages", pdf.string()});
    return r.exitCode == 0 ? std::atoi(r.out.c_str()) : 0;
}

void BM_MontageCreateDocument(benchmark::State& state) {
    const auto& files = sources();
    if (files.size() != kFiles) {
        state.SkipWithError("ReportLab sources failed");
        return;
    }
    const fs::path out = benchFolder() / "assembled.pdf";
    for (auto _ : state) {
        DAMontage montage(static_cast<PDDoc>(nullptr), FilePath());
        for (const fs::path& f : files)
            montage.InsertFile(FilePath(f.c_str()), false, false);
        if (!montage.CreateDocument(FilePath(out.c_str()), nullptr, nullptr)) {
            state.SkipWithError("the assembly failed");
            return;
        }
    }
    state.counters["pages"] = pagesOf(out);
    state.counters["peak_MiB"] = selfPeakMegabytes();
}
BENCHMARK(BM_MontageCreateDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_QpdfEmptyPages(benchmark::State& state) {
    const auto& files = sources();
    const fs::path out = benchFolder() / "qpdf.pdf";
    std::vector<std::string> argv = {"qpdf", "--empty", "--pages"};
    for (const fs::path& f : files)
        argv.push_back(f.string());
    argv.push_back("--");
    argv.push_back(out.string());
    for (auto _ : state) {
        const auto r = fptest::runProgram(argv);
        if (r.exitCode != 0) {
            state.SkipWithError(("qpdf failed: " + r.out).c_str());
            return;
        }
    }
    state.counters["pages"] = pagesOf(out);
    state.counters["peak_MiB"] = childPeakMegabytes();
}
BENCHMARK(BM_QpdfEmptyPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_MutoolMerge(benchmark::State& state) {
    const auto& files = sources();
    const fs::path out = benchFolder() / "mutool.pdf";
    std::vector<std::string> argv = {"mutool", "merge", "-o", out.string()};
    for (const fs::path& f : files)
        argv.push_back(f.string());
    for (auto _ : state) {
        const auto r = fptest::runProgram(argv);
        if (r.exitCode != 0) {
            state.SkipWithError(("mutool failed: " + r.out).c_str());
            return;
        }
    }
    state.counters["pages"] = pagesOf(out);
    state.counters["peak_MiB"] = childPeakMegabytes();
}
BENCHMARK(BM_MutoolMerge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fptest::startWindowHost();
    LoadStringTable("ENU");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The assembled document is shown in the host; its view goes before the host.
    std::vector<AVDoc> docs;
    static ASCallback proc = ASCallbackCreateProto(+[](AVDoc doc, void* data) -> ASBool {
        static_cast<std::vector<AVDoc>*>(data)->push_back(doc);
        return true;
    });
    AVAppEnumDocs(proc, &docs);
    for (AVDoc d : docs)
        AVDocClose(d, true);
    fptest::stopWindowHost();
    return 0;
}
