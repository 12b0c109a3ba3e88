// The separation tool's roads that make separation sets one after another, over long documents,
// as the palette page runs them on a document bound in the host's window (needs a display: run
// under xvfb-run; without one they skip with "no display"):
// - Separate: every composite page (a Cyan and a Gold fill) becomes its two plates, one set;
// - Group automatically: lone plates, Cyan, Magenta, Yellow and Black page after page, joined
//   four by four into sets.
// 250, 1,000, 4,000 and 10,000 pages, so that the time per page shows whether a run grows with
// the pages or with their square. Beside `mutool clean` of the same file in the same run (its
// processor time by wait4); the road's own is the process's processor time over the command, the
// document bound before it. Reported: cpu_s and per_page_ms of the road, mutool_s and ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child_run.h"
#include "fuzz/support/small_pdf.h"
#include "pages_road.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/separation/sep_bound.h"
#include "tools/tool_bench_host.h"

namespace fs = std::filesystem;

namespace {

fpbench::ToolBenchEnvironment& sepEnvironment() {
    static auto* env = new fpbench::ToolBenchEnvironment();
    return *env;
}

enum class Road { Separate, GroupAutomatically };

// n pages under one root: composite pages for Separate, lone CMYK plates for grouping.
std::string pages(int n, Road road) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    auto add = [&](const std::string& text) {
        objects.push_back(text);
        return std::to_string(objects.size()) + " 0 R";
    };
    const std::string gold = add("[/Separation /Gold /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
                                 "/C0 [0 0 0 0] /C1 [0 0.2 0.8 0.1] /N 1 >>]");
    const std::string composite = "1 0 0 0 k 50 50 200 100 re f /CS0 cs 1 scn 100 300 150 150 re f";
    const std::string plate = "0 g 50 50 200 100 re f";
    const std::string& data = road == Road::Separate ? composite : plate;
    const std::string contents =
        add("<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    const std::string resources = add("<< /ColorSpace << /CS0 " + gold + " >> >>");
    const char* plates[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    std::string kids;
    for (int i = 0; i < n; ++i) {
        const std::string self = std::to_string(objects.size() + 1) + " 0 R";
        std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources " +
                           resources + " /Contents " + contents;
        if (road == Road::GroupAutomatically)
            page += std::string(" /SeparationInfo << /DeviceColorant /") + plates[i % 4] +
                    " /Pages [" + self + "] >>";
        kids += add(page + " >>") + " ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>";
    return fuzzfiles::pdfFile(objects);
}

const fs::path& document(int n, Road road) {
    static std::map<std::pair<int, Road>, fs::path> made;
    auto it = made.find({n, road});
    if (it != made.end())
        return it->second;
    const fs::path file =
        sepEnvironment().dir.path() /
        ((road == Road::Separate ? "composite" : "plates") + std::to_string(n) + ".pdf");
    fptest::writeFile(file, pages(n, road));
    return made[{n, road}] = file;
}

void runRoad(benchmark::State& state, Road road) {
    if (!fptest::windowHostReady()) {
        state.SkipWithError("no display");
        return;
    }
    const int n = int(state.range(0));
    const fs::path& input = document(n, road);
    const fs::path cleaned = sepEnvironment().dir.path() / "mutool.pdf";
    std::vector<double> ours, peers;
    for (auto _ : state) {
        state.PauseTiming();
        auto b =
            std::make_unique<fpbench::SepBound>(input, sepEnvironment().dir.path() / "work.pdf");
        if (!b->bound) {
            state.SkipWithError("the document was not bound");
            break;
        }
        const double start = fpbench::processCpuSeconds();
        const bool done =
            road == Road::Separate ? b->model.Reseparate(0) >= n : b->model.GroupAutomatically();
        ours.push_back(fpbench::processCpuSeconds() - start);
        b.reset();
        rusage u{};
        fpbench::runChild({"mutool", "clean", input.string(), cleaned.string()}, &u);
        peers.push_back(fpbench::cpuSeconds(u));
        state.ResumeTiming();
        if (!done) {
            state.SkipWithError("the road did nothing");
            break;
        }
    }
    fpbench::reportPagesRoad(state, ours, peers, n);
}

void BM_SeparatePages(benchmark::State& state) {
    runRoad(state, Road::Separate);
}
void BM_GroupPagesAutomatically(benchmark::State& state) {
    runRoad(state, Road::GroupAutomatically);
}

void pageCounts(benchmark::internal::Benchmark* b) {
    for (int n : {250, 1000, 4000, 10000})
        b->Arg(n);
    b->Iterations(3)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SeparatePages)->Apply(pageCounts);
BENCHMARK(BM_GroupPagesAutomatically)->Apply(pageCounts);

} // namespace

int main(int argc, char** argv) {
    return fpbench::runInWindowHost(argc, argv, [] { sepEnvironment(); });
}
