// The coating engine on pages of 1,000 and 10,000 fills in process and spot colours: coating
// every object with a spread of 0.5 pt and round joins, written into the page (a fresh copy of
// the file each time), beside interpreting the same page with the program's own interpreter
// (`PDFParse`) and beside Ghostscript separating it into plates (`gs -sDEVICE=tiffsep`, wall
// time and its CPU time as child_cpu_ms). And one click's form on a page that already holds
// 5,000 coating layers, the engine warmed by a first click as the panel's engine is. Reports
// time per object and the peak resident size so far.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "coating/varnish_handler.h"
#include "color/s_color.h"
#include "interpret_page.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "pdf_content/peak_memory.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// n fills side by side in rows over a 560 x 560 pt area: rectangles and curved shapes in CMYK
// and a spot ink, each apart from its neighbours.
std::string coatBenchFills(int n, double x0, double y0, double size) {
    int side = 1;
    while (side * side < n)
        ++side;
    const double s = size / side;
    std::string out;
    char line[256];
    for (int i = 0; i < n; ++i) {
        const double x = x0 + (i % side) * s, y = y0 + (i / side) * s, w = s * 0.7;
        if (i % 5 == 4)
            std::snprintf(line, sizeof line, "/CS0 cs %.2f scn %.2f %.2f %.2f %.2f re f\n",
                          0.3 + (i % 7) / 10.0, x, y, w, w);
        else if (i % 3 == 0)
            std::snprintf(line, sizeof line,
                          "%.2f %.2f 0 0 k %.2f %.2f m %.2f %.2f %.2f %.2f %.2f %.2f c h f\n",
                          (i % 10) / 10.0, (i % 7) / 7.0, x, y, x + w, y, x + w, y + w, x, y + w);
        else
            std::snprintf(line, sizeof line, "0 %.2f %.2f 0 k %.2f %.2f %.2f %.2f re f\n",
                          (i % 9) / 9.0, (i % 4) / 4.0, x, y, w, w);
        out += line;
    }
    return out;
}

fptest::TempDir& coatBenchDir() {
    static fptest::TempDir* dir = new fptest::TempDir();
    return *dir;
}

// A one-page document of 600 x 600 pt with the content, saved once per name.
const fs::path& coatBenchFile(const std::string& name, const std::string& content) {
    static std::map<std::string, fs::path> files;
    auto it = files.find(name);
    if (it != files.end())
        return it->second;
    costest::bindHost();
    costest::TestDoc doc(1);
    CosDoc cd = doc.cos();
    pdfDictPut(doc.page(0), "MediaBox", costest::numbers(cd, {0, 0, 600, 600}));
    CosObj spaces = costest::dict(cd);
    pdfDictPut(spaces, "CS0", costest::separationSpace(cd, "Gold", {0, 0.3, 0.9, 0.1}));
    CosObj res = costest::dict(cd);
    pdfDictPut(res, "ColorSpace", spaces);
    pdfDictPut(doc.page(0), "Resources", res);
    pdfDictPut(doc.page(0), "Contents", costest::stream(cd, content, CosNewNull()));
    const fs::path file = coatBenchDir() / (name + ".pdf");
    doc.save(file);
    return files.emplace(name, file).first->second;
}

const fs::path& coatBenchFillsFile(int n) {
    return coatBenchFile("fills" + std::to_string(n), coatBenchFills(n, 20, 20, 560));
}

std::unique_ptr<SColor> coatBenchInk() {
    const double cmyk[4] = {0.1, 0, 0.5, 0};
    return std::make_unique<SColor>("Varnish", kColorTransparent, 4, cmyk, -1);
}

void coatBenchPerObject(benchmark::State& state, int objects) {
    state.counters["us_per_object"] =
        benchmark::Counter(double(state.iterations()) * objects * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_mb"] = fpbench::peakRssMb();
}

double coatBenchChildCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Every object coated, spread by 0.5 pt with round joins, and the page written.
void BM_CoatWithSpread(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const fs::path& file = coatBenchFillsFile(n);
    auto ink = coatBenchInk();
    for (auto _ : state) {
        state.PauseTiming();
        doctest::ToolOnFile doc(file);
        state.ResumeTiming();
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(doc.tool.get(), 0, nullptr));
        VarnishHandler::CoatingParams p;
        p.ink = ink.get();
        p.kinds = 1 | 4 | 32;
        p.width = 0.5;
        p.roundJoin = true;
        if (h->createCoating(p, VarnishHandler::Existing::Removed, nullptr) < 1) {
            state.SkipWithError("no coating was made");
            break;
        }
    }
    coatBenchPerObject(state, n);
}
BENCHMARK(BM_CoatWithSpread)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InterpretPage(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    doctest::ToolOnFile doc(coatBenchFillsFile(n));
    fpbench::interpretPageEachIteration(state, doc.tool->getPDDoc(), 0);
    coatBenchPerObject(state, n);
}
BENCHMARK(BM_InterpretPage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GhostscriptTiffsep300(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string file = coatBenchFillsFile(n).string();
    const double cpu = coatBenchChildCpuMs();
    for (auto _ : state) {
        const auto r = fptest::runProgram(
            {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep", "-r300",
             "-sOutputFile=" + (coatBenchDir() / "p.tif").string(), file});
        if (r.exitCode != 0) {
            state.SkipWithError(r.out.c_str());
            break;
        }
    }
    state.counters["child_cpu_ms"] =
        (coatBenchChildCpuMs() - cpu) / double(std::max<int64_t>(state.iterations(), 1));
    coatBenchPerObject(state, n);
}
BENCHMARK(BM_GhostscriptTiffsep300)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int& coatBenchLayerCount() {
    static int count = 0;
    return count;
}

// 5,000 fills in the lower part of the page, each coated as a layer of its own, and two free
// squares above them for the clicks.
const fs::path& coatBenchLayersFile() {
    static fs::path made;
    if (!made.empty())
        return made;
    const fs::path& source = coatBenchFile(
        "layers5000", coatBenchFills(5000, 20, 20, 440) +
                          "0 1 0 0 k 100 500 60 60 re f 0.5 0 1 0 k 300 500 60 60 re f\n");
    doctest::ToolOnFile doc(source);
    auto ink = coatBenchInk();
    ObjRef<VarnishHandler> h =
        ObjRef<VarnishHandler>::adopt(new VarnishHandler(doc.tool.get(), 0, nullptr));
    const int32_t n =
        h->addRegionCoating(10, 10, 470, 470, ink.get(), 1, "MediaBox", 0,
                            VarnishHandler::EdgeJoin::Round, nullptr, 0.003, 9.999, nullptr);
    // Fills that touch one another's spread coat as one layer: nearly every fill stands alone.
    coatBenchLayerCount() = n;
    if (n < 4500)
        return made;
    h = ObjRef<VarnishHandler>();
    const fs::path out = coatBenchDir() / "coated5000.pdf";
    doctest::saveCopy(*doc.tool, out);
    return made = out;
}

void BM_ClickOnAPageOf5000Layers(benchmark::State& state) {
    const fs::path& file = coatBenchLayersFile();
    if (file.empty()) {
        state.SkipWithError("the 5,000 coating layers were not made");
        return;
    }
    auto ink = coatBenchInk();
    for (auto _ : state) {
        state.PauseTiming();
        doctest::ToolOnFile doc(file);
        ObjRef<VarnishHandler> h =
            ObjRef<VarnishHandler>::adopt(new VarnishHandler(doc.tool.get(), 0, nullptr));
        double redraw[4] = {0, 0, 0, 0};
        h->addObjectCoating(130, 530, ink.get(), 1, "MediaBox", 0.5,
                            VarnishHandler::EdgeJoin::Round, redraw, nullptr, 0.003, 9.999);
        state.ResumeTiming();
        if (!h->addObjectCoating(330, 530, ink.get(), 1, "MediaBox", 0.5,
                                 VarnishHandler::EdgeJoin::Round, redraw, nullptr, 0.003, 9.999)) {
            state.SkipWithError("the click made no form");
            break;
        }
    }
    state.counters["coating_layers"] = coatBenchLayerCount();
    coatBenchPerObject(state, 5000);
}
BENCHMARK(BM_ClickOnAPageOf5000Layers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    costest::bindHost();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
