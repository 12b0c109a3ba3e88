// The separation tool's model on a document bound in the host's window, as the palette page
// runs it (needs a display: run under xvfb-run; without one the model benchmarks skip with
// "no display"):
// - Separate: a 50-page composite document whose pages each paint 8 spot inks and a CMYK
//   square becomes one page per ink;
// - Composite: the separated document (made untimed first) becomes one page per set again;
// beside Ghostscript separating the same 50 composite pages into plates (tiffsep at 72 dpi).
// Each iteration works on a fresh copy in a host view; only the command is timed. Peak memory
// is the resident peak of the timed step (this process's high-water mark, reset before it) or
// of the peer process.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings_fixture.h"
#include "settings/spot_test_pages.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/separation/sep_bound.h"
#include "tools/tool_bench_host.h"
#include "tools/tool_bench_peak.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSepPages = 50;
constexpr int kSepInks = 8;

fpbench::ToolBenchEnvironment& sepEnvironment() {
    static auto* env = new fpbench::ToolBenchEnvironment();
    return *env;
}

// 50 pages, each a CMYK square and one square per spot ink (made once per run).
const fs::path& compositeFile() {
    static fs::path made;
    if (!made.empty())
        return made;
    const fs::path file = sepEnvironment().dir.path() / "composite.pdf";
    made = spottest::writePages(file, spottest::manyInkPages(kSepPages, kSepInks)) ? file
                                                                                 : fs::path("");
    return made;
}

std::unique_ptr<fpbench::SepBound> bindCopy(const fs::path& source) {
    return std::make_unique<fpbench::SepBound>(source, sepEnvironment().dir.path() / "work.pdf");
}

// The separated document, made once from the composite one.
const fs::path& separatedFile() {
    static fs::path made;
    if (!made.empty())
        return made;
    fpbench::SepBound b(compositeFile(), sepEnvironment().dir.path() / "work.pdf");
    if (!b.bound || b.model.Reseparate(0) < kSepPages * kSepInks)
        return made;
    made = sepEnvironment().dir.path() / "separated.pdf";
    b.view->saveCopy(made);
    return made;
}

void BM_Separate50Pages(benchmark::State& state) {
    if (!fptest::windowHostReady()) {
        state.SkipWithError("no display");
        return;
    }
    if (compositeFile().empty()) {
        state.SkipWithError("the composite pages could not be made");
        return;
    }
    if (!fpbench::timeStepsWithPeak(
            state, "the pages were not separated",
            [] { return bindCopy(compositeFile()); },
            [](fpbench::SepBound& b) { return b.model.Reseparate(0) >= kSepPages; }))
        return;
    state.SetItemsProcessed(state.iterations() * kSepPages);
}
BENCHMARK(BM_Separate50Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Composite50Sets(benchmark::State& state) {
    if (!fptest::windowHostReady()) {
        state.SkipWithError("no display");
        return;
    }
    if (separatedFile().empty()) {
        state.SkipWithError("the separated pages could not be made");
        return;
    }
    if (!fpbench::timeStepsWithPeak(
            state, "the sets were not combined",
            [] { return bindCopy(separatedFile()); },
            [](fpbench::SepBound& b) { return b.model.MakeComposite() >= kSepPages; }))
        return;
    state.SetItemsProcessed(state.iterations() * kSepPages);
}
BENCHMARK(BM_Composite50Sets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The peer as a whole process; its peak from the kernel's accounting of the child.
void BM_GhostscriptTiffsep50Pages(benchmark::State& state) {
    if (compositeFile().empty()) {
        state.SkipWithError("the composite pages could not be made");
        return;
    }
    if (!fpbench::runPeerEachIteration(
            state, {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep", "-r72",
                    "-sOutputFile=" + (sepEnvironment().dir.path() / "p%03d.tif").string(),
                    compositeFile().string()}))
        return;
    state.SetItemsProcessed(state.iterations() * kSepPages);
}
BENCHMARK(BM_GhostscriptTiffsep50Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return fpbench::runInWindowHost(argc, argv, [] { sepEnvironment(); });
}
