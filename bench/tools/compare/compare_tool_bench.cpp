// The compare window's difference of an A4 page pair (text-like bars; B with a red and a light
// grey block more) at 150 and 300 dpi: both pages rendered as the compare view renders them and
// their colour difference computed, beside the same pair rendered by pdftoppm and differenced
// by numpy, and beside ImageMagick's compare -metric AE over pdftoppm renders, all in one run;
// and reading a compare result file of eight inks at 300 dpi (both surfaces rebuilt from their
// PNG separations, the difference mask built). Needs a display for the host (xvfb-run).
//
// Counters: peak_MiB is this process's peak resident size so far (it only grows, so read it
// per benchmark in the order run); for the peers the peak of their largest child.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/compare/cmp_config_file.h"
#include "tools/compare/cmp_doc_set.h"
#include "tools/compare/cmp_view.h"
#include "tools/tool_bench_host.h"
#include "tools/tool_bench_peak.h"
#include "toolui/tool_environment.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

fptest::TempDir& benchFolder() {
    static fptest::TempDir dir;
    return dir;
}

// One A4 page of bars; with changes, the two blocks.
fs::path pairPage(const char* name, bool changes) {
    const fs::path file = benchFolder() / name;
    TestDoc doc(1);
    std::string content = "0 0 0 rg\n";
    char op[96];
    for (int line = 0; line < 60; ++line) {
        std::snprintf(op, sizeof op, "50 %d %d 6 re f\n", 780 - line * 12,
                      300 + (line * 37) % 200);
        content += op;
    }
    content += "0 0.4 0.8 rg 60 60 200 120 re f\n";
    if (changes)
        content += "1 0 0 rg 100 100 80 60 re f 0.88 0.88 0.88 rg 350 500 120 90 re f\n";
    CosDictPutKeyString(doc.page(0), "MediaBox", numbers(doc.cos(), {0, 0, 595.28, 841.89}));
    CosDictPutKeyString(doc.page(0), "Contents",
                        stream(doc.cos(), content, CosNewDict(doc.cos(), false, 0)));
    doc.save(file);
    return file;
}

const fs::path& pairA() {
    static const fs::path f = pairPage("A.pdf", false);
    return f;
}

const fs::path& pairB() {
    static const fs::path f = pairPage("B.pdf", true);
    return f;
}

AVDoc openInHost(const fs::path& file) {
    AVDoc doc = nullptr;
    DURING
    ASFileSys fileSys = ASGetDefaultFileSys();
    ASPathName name = pdfPathFromCString(fileSys, file.string().c_str());
    doc = AVDocOpenFromFile(name, fileSys, nullptr);
    ASFileSysReleasePath(fileSys, name);
    HANDLER
    doc = nullptr;
    END_HANDLER
    return doc;
}

// Both documents open in the host for the whole run.
struct OpenPair {
    OpenPair() : a(openInHost(pairA())), b(openInHost(pairB())) {}
    AVDoc a, b;
};

OpenPair& openPair() {
    static OpenPair* pair = new OpenPair();
    return *pair;
}

void BM_ToolRenderAndDifference(benchmark::State& state) {
    if (!fptest::windowHostReady()) {
        state.SkipWithError("no display");
        return;
    }
    OpenPair& docs = openPair();
    if (!docs.a || !docs.b) {
        state.SkipWithError("the pair did not open");
        return;
    }
    CMPDocSet set(3, docs.a);
    if (!set.PairWith(AVDocGetPDDoc(docs.b), 0)) {
        state.SkipWithError("the pair did not pair");
        return;
    }
    GoCompPage page({0.5, 0.5}, &set, nullptr);
    const double zoom = double(state.range(0)) / 72;
    int changed = 0;
    uint64_t print = 0;
    for (auto _ : state) {
        page.ClearCache();
        const uint8_t* raster = page.RenderDifference(zoom);
        if (!raster) {
            state.SkipWithError("no difference raster");
            return;
        }
        changed = 0;
        print = 0;
        const size_t n = size_t(page.RasterWidth()) * size_t(page.RasterHeight());
        for (size_t i = 0; i < n; ++i) {
            changed += raster[i] != 0;
            // The map's values by their place, to compare builds (equal maps, equal prints).
            print = print * 1099511628211ull + raster[i];
        }
        benchmark::DoNotOptimize(changed);
    }
    // The blocks are 80 x 60 and 120 x 90 points: about that many pixels differ.
    state.counters["changed_pixels"] = changed;
    state.counters["map_print"] = double(print % 1000000007);
    state.counters["pixels"] = double(page.RasterWidth()) * page.RasterHeight();
    state.counters["peak_MiB"] = fpbench::selfPeakSoFarMiB();
}
BENCHMARK(BM_ToolRenderAndDifference)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// pdftoppm renders both pages; numpy takes the per-pixel RGB distance.
const char* kNumpyDifference = R"PY(
import subprocess, sys, numpy
from PIL import Image
dpi, a, b, out = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
for src, name in ((a, out + '/np_a'), (b, out + '/np_b')):
    subprocess.run(['pdftoppm', '-r', dpi, '-singlefile', src, name], check=True)
x = numpy.asarray(Image.open(out + '/np_a.ppm'), dtype=numpy.int32)
y = numpy.asarray(Image.open(out + '/np_b.ppm'), dtype=numpy.int32)
d = numpy.sqrt(((x - y) ** 2).sum(axis=2))
print(int((d > 0).sum()))
)PY";

void BM_PdftoppmAndNumpyDifference(benchmark::State& state) {
    const std::string dpi = std::to_string(state.range(0));
    long changed = 0;
    double peak = 0;
    for (auto _ : state) {
        std::string said;
        if (fpbench::runPeerWithPeak({"/usr/bin/python3", "-c", kNumpyDifference, dpi,
                                      pairA().string(), pairB().string(),
                                      benchFolder().path().string()},
                                     peak, said) != 0) {
            state.SkipWithError(("numpy peer failed: " + said).c_str());
            return;
        }
        changed = std::atol(said.c_str());
    }
    state.counters["changed_pixels"] = double(changed);
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_PdftoppmAndNumpyDifference)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PdftoppmAndImageMagickCompare(benchmark::State& state) {
    const std::string dpi = std::to_string(state.range(0));
    const std::string a = (benchFolder() / "im_a").string(), b = (benchFolder() / "im_b").string();
    double peak = 0;
    for (auto _ : state) {
        std::string said;
        for (const auto& [src, out] : {std::pair{pairA().string(), a}, {pairB().string(), b}})
            if (fpbench::runPeerWithPeak({"pdftoppm", "-r", dpi, "-singlefile", src, out}, peak,
                                         said) != 0) {
                state.SkipWithError("pdftoppm failed");
                return;
            }
        // compare answers 1 when the images differ, as they do here.
        const int code = fpbench::runPeerWithPeak(
            {"compare", "-metric", "AE", a + ".ppm", b + ".ppm", "null:"}, peak, said);
        if (code < 0 || code > 1) {
            state.SkipWithError(("compare failed: " + said).c_str());
            return;
        }
    }
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_PdftoppmAndImageMagickCompare)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Eight ink separations of an A4 page at 300 dpi for each surface (PIL), and their key file.
const char* kEightInks = R"PY(
import sys
from PIL import Image, ImageDraw
d = sys.argv[1]
w, h = 2480, 3508
for side in ('a', 'b'):
    for ink in range(8):
        img = Image.new('L', (w, h), 0)
        draw = ImageDraw.Draw(img)
        for k in range(40):
            y = 100 + k * 80
            draw.rectangle([200 + ink * 30, y, 1800 + ink * 20, y + 30], fill=60 + ink * 20)
        if side == 'b' and ink % 2 == 0:
            draw.rectangle([400, 1200 + ink * 100, 900, 1500 + ink * 100], fill=255)
        img.save('%s/ink%d_%s.png' % (d, ink, side))
)PY";

const fs::path& eightInkFile() {
    static fs::path made;
    if (!made.empty())
        return made;
    const std::string d = benchFolder().path().string();
    if (fptest::runProgram({"/usr/bin/python3", "-c", kEightInks, d}).exitCode != 0)
        return made;
    const char* const names[8] = {"Cyan",  "Magenta", "Yellow", "Black",
                                  "Orange", "Green",  "Violet", "Varnish"};
    std::string keys = "MediaBox=0 0 595.28 841.89\nNumColors=8\n";
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        keys += "Name" + n + "=" + names[i] + "\nCMYK" + n + "=" + (i < 4 ? "100 0 0 0" : "0 50 100 0") +
                "\nSelect" + n + "=true\nPNGA" + n + "=" + d + "/ink" + n + "_a.png\nPNGB" + n +
                "=" + d + "/ink" + n + "_b.png\n";
    }
    const fs::path file = benchFolder() / "job.pdf.ptc";
    fptest::writeFile(file, keys);
    return made = file;
}

void BM_ResultFileOfEightInksAt300Dpi(benchmark::State& state) {
    if (!fptest::windowHostReady()) {
        state.SkipWithError("no display");
        return;
    }
    const fs::path& file = eightInkFile();
    if (file.empty()) {
        state.SkipWithError("the separations could not be made");
        return;
    }
    double changed = 0;
    for (auto _ : state) {
        CMPConfigFile result{FilePath(file.string().c_str())};
        if (!result.usable()) {
            state.SkipWithError("the result file did not load");
            return;
        }
        // The mask over the whole rebuilt page, in its own (centred) coordinates.
        double media[4] = {0, 0, 0, 0};
        result.surfaceA()->getPageBox(0, "MediaBox", media);
        result.BuildDiffMask(2480, 3508, media, nullptr);
        const uint8_t* mask = result.GetDiffMask();
        changed = 0;
        for (size_t i = 0; mask && i < size_t(2480) * 3508; ++i)
            changed += mask[i] != 0;
    }
    state.counters["changed_pixels"] = changed;
    state.counters["peak_MiB"] = fpbench::selfPeakSoFarMiB();
}
BENCHMARK(BM_ResultFileOfEightInksAt300Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return fpbench::runInWindowHost(argc, argv);
}
