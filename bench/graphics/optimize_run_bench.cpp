// The optimise run of a 100-page image document (each page a JPEG RGB photo and a Flate gray
// ramp of 1200 x 1200 pixels drawn at 300 ppi, made by reportlab) down to 150 ppi, beside
// Ghostscript's pdfwrite downsampling to the same resolution (whole process). Counters: the
// file size before and after, and the images given a new stream.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "graphics/document_resampler.h"
#include "pdf/doc/optimize_para.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Holds the temporary folder together with the input file in it; both benchmarks also write their
// output there, so the folder has to outlive them.
struct Document {
    std::unique_ptr<fptest::TempDir> dir;
    fs::path file;
};

// The input is generated on the first call, ahead of any timed loop, and then shared, so both
// engines read the same file.
Document& document() {
    static Document d = [] {
        Document q;
        q.dir = std::make_unique<fptest::TempDir>();
        q.file = *q.dir / "images.pdf";
        // 1200 pixels over 288 points, which is 4 inches, give the 300 ppi. The page number shifts
        // the colours and the ramp, so the images differ from page to page, and the fixed seed
        // repeats the noise. Turning useA85 off keeps the streams binary, without ASCII85 around
        // them.
        fptest::writeFile(*q.dir / "make.py", R"(
import sys, numpy as np
from PIL import Image
from reportlab import rl_config
rl_config.useA85 = 0
from reportlab.pdfgen import canvas
from reportlab.lib.utils import ImageReader
d, out = sys.argv[1], sys.argv[2]
rng = np.random.default_rng(30)
c = canvas.Canvas(out, pagesize=(612, 792))
x = np.linspace(0, 255, 1200)
for page in range(100):
    rgb = np.zeros((1200, 1200, 3), np.uint8)
    rgb[..., 0] = (x[None, :] + page) % 256
    rgb[..., 1] = x[:, None]
    rgb[..., 2] = rng.integers(0, 256, (1200, 1200)) // 4 + 96
    photo = d + '/photo%d.jpg' % page
    Image.fromarray(rgb).save(photo, quality=90)
    gray = Image.fromarray(((x[None, :] + x[:, None] + page) / 2 % 256).astype(np.uint8), 'L')
    c.drawImage(photo, 36, 400, width=288, height=288)
    c.drawImage(ImageReader(gray), 330, 100, width=288, height=288)
    c.showPage()
c.save()
)");
        fptest::runProgram({"/usr/bin/python3", (*q.dir / "make.py").string(),
                            q.dir->path().string(), q.file.string()});
        return q;
    }();
    return d;
}

void BM_OptimizeRun(benchmark::State& state) {
    Document& d = document();
    // The resampler is installed before any tool is created, so that it is in place when optimize
    // runs.
    installDocumentResampler();
    OptimizePara para;
    para.removeInvisible = para.removeOutside = false;
    para.colorReso = para.grayReso = 150;
    // 225 is 1.5 times the target of 150, the same ratio as the threshold given to Ghostscript.
    // Images at 300 ppi lie above it, so they qualify for downsampling on both sides.
    para.colorThresh = para.grayThresh = 225;
    para.colorMode = para.grayMode = 5;
    para.colorFilter = para.grayFilter = 0; // keep JPEG for JPEG, Flate otherwise
    int64_t before = 0, after = 0;
    for (auto _ : state) {
        // Opening, optimising and saving are all inside the timed loop, to be comparable with a
        // whole Ghostscript process. The tool refers to an object held by on, so on must be
        // declared first and live longer.
        doctest::ToolOnFile on(d.file);
        PDFToolX tool(*on.tool);
        // The page range is zero-based and includes its last page.
        if (!tool.optimize(0, tool.numPages() - 1, para, nullptr, nullptr, nullptr, nullptr,
                           nullptr))
            state.SkipWithError(doctest::messages(on.info).c_str());
        const fs::path out = *d.dir / "optimised.pdf";
        doctest::saveCopy(*on.tool, out);
        before = int64_t(fs::file_size(d.file));
        after = int64_t(fs::file_size(out));
    }
    state.counters["bytes_in"] = double(before);
    state.counters["bytes_out"] = double(after);
}
BENCHMARK(BM_OptimizeRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_GhostscriptDownsampling(benchmark::State& state) {
    Document& d = document();
    const fs::path out = *d.dir / "gs.pdf";
    // Every iteration writes the same output file, whose size is read after the loop.
    for (auto _ : state)
        fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                            "-dDownsampleColorImages=true", "-dColorImageResolution=150",
                            "-dColorImageDownsampleThreshold=1.5", "-dDownsampleGrayImages=true",
                            "-dGrayImageResolution=150", "-dGrayImageDownsampleThreshold=1.5",
                            "-dColorImageDownsampleType=/Bicubic",
                            "-dGrayImageDownsampleType=/Bicubic", "-sOutputFile=" + out.string(),
                            d.file.string()});
    state.counters["bytes_in"] = double(fs::file_size(d.file));
    state.counters["bytes_out"] = double(fs::file_size(out));
}
// Real time is needed because the work happens in a child process, whose CPU time does not show up
// in that of this one.
BENCHMARK(BM_GhostscriptDownsampling)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
