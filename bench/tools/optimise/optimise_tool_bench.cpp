// The optimise tool's model on a document bound in the host's window, as the palette page runs
// it (needs a display: run under xvfb-run; without one the model benchmarks skip with "no
// display"), on 100 generated pages that each hold an RGB image of 600 x 600 pixels over
// 200 x 200 points (216 pixels per inch) and 200 stroked and filled paths:
// - the "Default" set over all pages;
// - a downsampling set: colour images above 108 pixels per inch down to 72, bicubic, JPEG at
//   quality 80;
// beside qpdf --object-streams=generate (the lossless peer of the default set) and Ghostscript's
// pdfwrite downsampling colour images alike (bicubic to 72 above 1.5 times that, DCT). Each
// iteration works on a fresh copy in a host view; only the run is timed. Counters: the output's
// size in KiB and the peak resident memory of the timed step (this process's high-water mark,
// reset before it) or of the peer process.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/document_resampler.h"
#include "settings/optimize_data.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/tool_bench_host.h"
#include "tools/tool_bench_peak.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOptPages = 100;

// Every page its own image (a Mandelbrot detail moved by the page number) and 200 paths.
const char* const kOptPagesScript = R"(
from reportlab.lib.utils import ImageReader
from PIL import Image
for i in range(100):
    x = -2.0 + 0.004 * i
    im = Image.effect_mandelbrot((600, 600), (x, -1.25, x + 2.5, 1.25), 64)
    rgb = Image.merge('RGB', (im, im.rotate(90), im.transpose(Image.FLIP_LEFT_RIGHT)))
    c.drawImage(ImageReader(rgb), 50, 550, 200, 200)
    for k in range(200):
        c.setStrokeColorRGB((k % 7) / 7.0, (k % 5) / 5.0, (k % 3) / 3.0)
        c.setFillColorRGB((k % 3) / 3.0, (k % 7) / 7.0, (k % 5) / 5.0)
        c.rect(300 + (k % 20) * 12, 100 + (k // 20) * 40, 10, 30, stroke=1, fill=k % 2)
    c.drawString(72, 72, 'page %d' % (i + 1))
    c.showPage()
)";

fpbench::ToolBenchEnvironment& optEnvironment() {
    static auto* env = new fpbench::ToolBenchEnvironment();
    return *env;
}

const fs::path& pagesFile() {
    static fs::path made;
    static bool tried = false;
    if (tried)
        return made;
    tried = true;
    const fs::path file = optEnvironment().dir.path() / "pages.pdf";
    if (settingstest::runReportLab(kOptPagesScript, file))
        made = file;
    return made;
}

struct OptBound {
    OptBound() {
        fs::copy_file(pagesFile(), work, fs::copy_options::overwrite_existing);
        view = std::make_unique<settingstest::HostView>(work);
        bound = model.AttachDocument(&run, view->view());
        if (bound)
            model.SetPageRangeText(("1-" + std::to_string(kOptPages)).c_str());
    }
    ~OptBound() {
        model.DetachDocument();
        view.reset();
        fptest::pumpWindows();
    }
    fs::path work = optEnvironment().dir.path() / "work.pdf";
    ToolRunContext run{nullptr};
    std::unique_ptr<settingstest::HostView> view;
    OptimizeData model;
    bool bound = false;
};

double sizeKiB(const fs::path& file) {
    std::error_code ec;
    const auto n = fs::file_size(file, ec);
    return ec ? 0 : double(n) / 1024.0;
}

// One timed run of the bound document per iteration, with the set's values from setUp.
void runModel(benchmark::State& state, void (*setUp)(OptimizePara&)) {
    if (!fptest::windowHostReady()) {
        state.SkipWithError("no display");
        return;
    }
    if (pagesFile().empty()) {
        state.SkipWithError("the pages could not be made");
        return;
    }
    double size = 0;
    const bool ran = fpbench::timeStepsWithPeak(
        state, "the run failed",
        [&] {
            auto b = std::make_unique<OptBound>();
            if (!b->bound)
                return std::unique_ptr<OptBound>();
            setUp(*b->model.editParams());
            return b;
        },
        [](OptBound& b) {
            return b.model.RunDocument(nullptr, nullptr, nullptr, FileRange::AllPages);
        },
        [&](OptBound& b) {
            const fs::path out = optEnvironment().dir.path() / "out.pdf";
            b.view->saveCopy(out);
            size = sizeKiB(out);
        });
    if (!ran)
        return;
    state.SetItemsProcessed(state.iterations() * kOptPages);
    state.counters["size_KiB"] = size;
    state.counters["input_KiB"] = sizeKiB(pagesFile());
}

void BM_OptimiseDefaultSet100Pages(benchmark::State& state) {
    runModel(state, [](OptimizePara& p) { p.setDefaults(); });
}
BENCHMARK(BM_OptimiseDefaultSet100Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_OptimiseDownsampling100Pages(benchmark::State& state) {
    runModel(state, [](OptimizePara& p) {
        p.setDefaults();
        p.colorResample = true;
        p.colorReso = 72;
        p.colorThresh = 108;
        p.colorMode = 5;
        p.colorRefilter = true;
        p.colorFilter = 2;
        p.colorQuality = 80;
    });
}
BENCHMARK(BM_OptimiseDownsampling100Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A peer as a whole process; its peak from the kernel's accounting of the child.
void runPeer(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& out) {
    if (pagesFile().empty()) {
        state.SkipWithError("the pages could not be made");
        return;
    }
    // qpdf exits with 3 on warnings; the file is written all the same.
    if (!fpbench::runPeerEachIteration(state, argv, {0, 3}))
        return;
    state.SetItemsProcessed(state.iterations() * kOptPages);
    state.counters["size_KiB"] = sizeKiB(out);
    state.counters["input_KiB"] = sizeKiB(pagesFile());
}

void BM_QpdfObjectStreams100Pages(benchmark::State& state) {
    const fs::path out = optEnvironment().dir.path() / "qpdf.pdf";
    runPeer(state, {"qpdf", "--object-streams=generate", pagesFile().string(), out.string()}, out);
}
BENCHMARK(BM_QpdfObjectStreams100Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_GhostscriptDownsampling100Pages(benchmark::State& state) {
    const fs::path out = optEnvironment().dir.path() / "gs.pdf";
    runPeer(state,
            {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
             "-dDownsampleColorImages=true", "-dColorImageDownsampleType=/Bicubic",
             "-dColorImageResolution=72", "-dColorImageDownsampleThreshold=1.5",
             "-dAutoFilterColorImages=false", "-dColorImageFilter=/DCTEncode",
             "-sOutputFile=" + out.string(), pagesFile().string()},
            out);
}
BENCHMARK(BM_GhostscriptDownsampling100Pages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return fpbench::runInWindowHost(argc, argv, [] {
        installDocumentResampler();
        optEnvironment();
    });
}
