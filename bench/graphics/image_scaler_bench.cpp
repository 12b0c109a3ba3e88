// A 600 dpi CMYK page image (A4, rendered by Ghostscript) reduced to 300 dpi by the image
// scaler's kinds, beside ImageMagick's resize, Pillow's resize and Ghostscript's pdfwrite
// downsampling of the same image. Counters: RMS error against the exact 2 x 2 mean, in levels.
// External programs are timed as whole runs (start-up, reading and writing included).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "graphics/image_scaler.h"
#include "support/test_support.h"

namespace {

// Both sides are even, so the 2 x 2 blocks cover the image without a remainder. The Python scripts
// below repeat the two numbers as literals and must be changed with them.
constexpr int32_t kWidth = 4960, kHeight = 7016;

// PostScript loops include their end value: this draws 21 lines of text, 121 hairlines and 64 bars
// of rising black. A 0.2 pt hairline is about 1.7 pixels wide at 600 dpi, narrower than a 2 x 2
// block, so the kinds of reduction can differ visibly there.
const char* kPage = R"(%!PS
/Helvetica findfont 36 scalefont setfont
0 1 20 { dup 30 mul 60 add 780 exch sub 40 exch moveto
  dup 20 div 0 1 3 index 20 div sub 0.2 setcmykcolor pop
  (Folioprep 600 to 300 dpi: fine text, hairlines and tints) show } for
0.2 setlinewidth
0 1 120 { dup 4 mul 40 add 60 moveto 0 140 rlineto 0 0 0 1 setcmykcolor stroke pop } for
0 1 63 { dup 64 div 0 0 0 4 -1 roll setcmykcolor 300 exch 3 mul 200 add 200 3 rectfill } for
showpage
)";

// The shared input of all the benchmarks. The directory is held here because raw and pdf name
// files inside it, and the external programs write their results there too.
struct Page {
    std::unique_ptr<fptest::TempDir> dir;
    std::string raw, pdf;
    std::vector<uint8_t> data;
    std::vector<double> mean; // the exact 2 x 2 means
};

// Builds the page on the first call and returns the same object afterwards. The benchmarks call it
// before their timed loops, so rendering the page and computing the means do not count in their
// times.
Page& page() {
    static Page p = [] {
        Page q;
        q.dir = std::make_unique<fptest::TempDir>();
        fptest::writeFile(*q.dir / "page.ps", kPage);
        q.raw = (*q.dir / "page.cmyk").string();
        // The device writes bare samples, four bytes a pixel in the order C, M, Y, K and with no
        // header, so the size given here is the only record of the layout.
        fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bitcmyk",
                            "-dGrayValues=256", "-r600",
                            "-g" + std::to_string(kWidth) + "x" + std::to_string(kHeight),
                            "-sOutputFile=" + q.raw, (*q.dir / "page.ps").string()});
        const std::string bytes = fptest::readFile(q.raw);
        q.data.assign(bytes.begin(), bytes.end());
        // Fixes the length that the index arithmetic below relies on. A shorter file is filled up
        // with zeros, which is no ink.
        q.data.resize(static_cast<size_t>(kWidth) * kHeight * 4);
        q.mean.resize(static_cast<size_t>(kWidth / 2) * (kHeight / 2) * 4);
        for (int32_t y = 0; y < kHeight / 2; ++y)
            for (int32_t x = 0; x < kWidth / 2; ++x)
                for (int c = 0; c < 4; ++c) {
                    // The bytes are widened to int before they are added, so four samples of 255
                    // sum to 1020 without wrapping. Dividing by 4.0 keeps the quarters: 10, 11, 11
                    // and 11 give 10.75.
                    auto at = [&](int32_t yy, int32_t xx) {
                        return q.data[(static_cast<size_t>(yy) * kWidth + xx) * 4 + c];
                    };
                    q.mean[(static_cast<size_t>(y) * (kWidth / 2) + x) * 4 + c] =
                        (at(2 * y, 2 * x) + at(2 * y, 2 * x + 1) + at(2 * y + 1, 2 * x) +
                         at(2 * y + 1, 2 * x + 1)) /
                        4.0;
                }
        // The same image as a PDF for Ghostscript's downsampling (Flate, 600 dpi).
        q.pdf = (*q.dir / "page.pdf").string();
        // The PDF is made from the same raw file, so Ghostscript starts from the samples the
        // others read. Pillow's frombytes needs data of exactly the stated size.
        fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys; from PIL import Image; "
             "im = Image.frombytes('CMYK', (4960, 7016), open(sys.argv[1], 'rb').read()); "
             "im.save(sys.argv[2], resolution=600)",
             q.raw, q.pdf});
        return q;
    }();
    return p;
}

// Returns -1, which no real error can be, if the output has not exactly one byte for each mean.
// Even a perfectly rounded result is not 0: a mean of 10.75 stored as 11 adds 0.0625 to the sum.
double rmsError(const std::vector<uint8_t>& out) {
    const Page& p = page();
    if (out.size() != p.mean.size())
        return -1;
    double sum = 0;
    for (size_t k = 0; k < out.size(); ++k) {
        const double d = out[k] - p.mean[k];
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(out.size()));
}

void BM_ImageScaler(benchmark::State& state) {
    const Page& p = page();
    const int32_t kind = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> out;
    for (auto _ : state) {
        // A new scaler for each iteration puts its setup and release into the measured time.
        ImageScaler s;
        ScalerParams params;
        params.srcWidth = kWidth;
        params.srcHeight = kHeight;
        params.bits = 8;
        params.channels = 4;
        params.kind = kind;
        params.scaleX = params.scaleY = 0.5f;
        // A result other than 0 means failure. The destination size is not set above and is read
        // from params only after this call.
        if (s.setup(params)) {
            state.SkipWithError("setup");
            return;
        }
        out.assign(static_cast<size_t>(params.dstWidth) * params.dstHeight * 4, 0);
        // The image is made in strips of 64 rows and the last one takes what is left: a height of
        // 3508 gives 54 full strips and one of 52 rows.
        const int32_t rows = 64;
        for (int32_t y = 0; y < params.dstHeight; y += rows) {
            const ScalerStrip strip{0, y, params.dstWidth, std::min(rows, params.dstHeight - y)};
            ScalerStrip region;
            // Asks which source rectangle the scaler needs for this destination strip. Its
            // position and row count may differ from twice the strip's, so the input pointers are
            // built from region alone.
            s.requestStrip(region, strip);
            std::vector<const uint8_t*> in(static_cast<size_t>(region.rows));
            // Each pointer addresses the region's first column in a full source row, so scaleStrip
            // reads the page in place and no rows are copied.
            for (int32_t k = 0; k < region.rows; ++k)
                in[static_cast<size_t>(k)] =
                    p.data.data() + (static_cast<size_t>(region.y + k) * kWidth + region.x) * 4;
            std::vector<uint8_t*> o(static_cast<size_t>(strip.rows));
            // The strip begins at column 0, so an output pointer is simply the start of its
            // destination row.
            for (int32_t k = 0; k < strip.rows; ++k)
                o[static_cast<size_t>(k)] =
                    out.data() + static_cast<size_t>(y + k) * params.dstWidth * 4;
            if (s.scaleStrip(region, strip, in.data(), o.data())) {
                state.SkipWithError("scaleStrip");
                return;
            }
        }
        s.release();
    }
    // Measured after the loop on the last iteration's output, so the comparison costs no benchmark
    // time.
    state.counters["rms"] = rmsError(out);
}
// The argument goes unchanged into params.kind, one run for each listed kind.
BENCHMARK(BM_ImageScaler)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

// The raw file has no header, so size and depth must be given on the command line. A box filter at
// 50% averages 2 x 2 pixels, the same reduction as the reference means.
void BM_ImageMagick(benchmark::State& state) {
    const Page& p = page();
    const std::string out = (*p.dir / "im.cmyk").string();
    for (auto _ : state)
        fptest::runProgram({"/usr/bin/convert", "-size",
                            std::to_string(kWidth) + "x" + std::to_string(kHeight), "-depth", "8",
                            "cmyk:" + p.raw, "-filter", "Box", "-resize", "50%", "cmyk:" + out});
    const std::string bytes = fptest::readFile(out);
    state.counters["rms"] = rmsError(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}
// The count is fixed because each iteration is a whole program run over the full page.
BENCHMARK(BM_ImageMagick)->Unit(benchmark::kMillisecond)->Iterations(2);

// reduce(2) averages whole 2 x 2 blocks, so its error against the means comes down to rounding.
void BM_Pillow(benchmark::State& state) {
    const Page& p = page();
    const std::string out = (*p.dir / "pil.cmyk").string();
    for (auto _ : state)
        fptest::runProgram(
            {fptest::python3(), "-c",
             "import sys; from PIL import Image; "
             "im = Image.frombytes('CMYK', (4960, 7016), open(sys.argv[1], 'rb').read()); "
             "open(sys.argv[2], 'wb').write(im.reduce(2).tobytes())",
             p.raw, out});
    const std::string bytes = fptest::readFile(out);
    state.counters["rms"] = rmsError(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}
BENCHMARK(BM_Pillow)->Unit(benchmark::kMillisecond)->Iterations(2);

// Gives a time only: the result is a PDF and not raw samples, so rmsError cannot read it.
void BM_GhostscriptDownsample(benchmark::State& state) {
    const Page& p = page();
    const std::string out = (*p.dir / "gs.pdf").string();
    // With a threshold of 1.0, images above 300 dpi are downsampled, which the 600 dpi page is.
    // Turning the automatic filter choice off makes the Flate setting hold, so no JPEG compression
    // enters the time.
    for (auto _ : state)
        fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                            "-dDownsampleColorImages=true", "-dColorImageResolution=300",
                            "-dColorImageDownsampleThreshold=1.0",
                            "-dColorImageDownsampleType=/Average", "-dAutoFilterColorImages=false",
                            "-dColorImageFilter=/FlateEncode", "-sOutputFile=" + out, p.pdf});
}
BENCHMARK(BM_GhostscriptDownsample)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
