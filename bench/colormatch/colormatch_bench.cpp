// Colour conversion of a generated 200-page document (RGB and CMYK art and text, a spot colour,
// axial shadings, a form shared by every page, a multi-megapixel RGB image on every tenth page,
// 16-bit RGB and two-spot DeviceN images on every twentieth; spots mapped to process)
// into FOGRA39 by the engine, and by Ghostscript's pdfwrite (ColorConversionStrategy=CMYK, its
// profile folder holding the same profiles) in the same run. Reported per run: wall time, pages
// per second, peak memory and processor time of all threads (the engine's process;
// Ghostscript's child process).
// Beside it, the colour-usage scan of the colour management tool (CMMColInfo::scanInfo) over the
// same document, and Ghostscript's inkcov device over the same file, in the same run.
// Beside them, a page of 300,000 curved fills, each in its own RGB colour, converted by the
// batch command and by Ghostscript (the peaks of both processes). FP_CM_BENCH_PAGES overrides the page count; FP_CM_BENCH_THREADS sets the engine's
// image threads (1: none); FP_CM_BENCH_KEEP names a folder that receives the source and both
// results.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "colormatch/gs_pdfwrite.h"
#include "color/cmm_para.h"
#include "colormatch/cmm_page.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "tools/colour_management/cmm_col_info.h"
#include "tools/tool_bench_peak.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// Builds two source documents on first use, converts or scans them in this process through the
// engine, and hands the same files to child processes for comparison. The source builders,
// `folder()` and the page count are shared by the benchmarks, so whichever benchmark runs first
// pays for building its source, before its timed loop starts. In-process figures come from
// `getrusage` on this process, child figures from the usage of the finished child. The results
// land under fixed names in one temporary folder, where a later run of the same benchmark replaces
// them.
const char* kSRGB = "/usr/share/color/icc/sRGB.icc";

fptest::TempDir& folder() {
    static fptest::TempDir dir;
    return dir;
}

// Unset, non-numeric, zero and negative values all give 200, since `atoi` returns 0 for text it
// can't read. The variable is read on every call while the source is built once, so it must not
// change during a run: the conversions take their last page from here, not from the document.
int pageCount() {
    const char* env = std::getenv("FP_CM_BENCH_PAGES");
    return env && std::atoi(env) > 0 ? std::atoi(env) : 200;
}

// Copies a file of the run into FP_CM_BENCH_KEEP's folder, when it is set.
void keep(const fs::path& file) {
    // An unset or empty variable makes this a no-op. The folder must already exist: it is not
    // created here, and this form of `copy_file` throws on failure.
    const char* dir = std::getenv("FP_CM_BENCH_KEEP");
    if (dir && *dir)
        fs::copy_file(file, fs::path(dir) / file.filename(), fs::copy_options::overwrite_existing);
}

// Returns by value, so a pointer taken with `c_str()` lasts until the end of the full expression
// that calls this.
std::string fogra() {
    return (fptest::binaryDir() / "resources/profiles/FOGRA39_coated.icc").string();
}

const std::string& sourceFile() {
    // The lambda runs once, at the first call, and later calls return the stored path. Callers
    // fetch the path before their timed loop and before their first `getrusage`, which keeps the
    // building out of the wall time and cpu_s.
    static std::string path = [] {
        const int pages = pageCount();
        TestDoc doc(pages);
        CosDoc c = doc.cos();
        // The spot colour and the shading, shared by every page.
        CosObj gold = separationSpace(c, "Gold", {0, 0.5, 1, 0});
        // An exponential function with N 1 is a straight blend from C0 to C1: halfway along, the
        // colour is 0.55 0.6 0.45.
        CosObj ramp = dict(c);
        CosDictPutKeyString(ramp, "FunctionType", integer(c, 2));
        CosDictPutKeyString(ramp, "Domain", numbers(c, {0, 1}));
        CosDictPutKeyString(ramp, "C0", numbers(c, {1, 0.9, 0.1}));
        CosDictPutKeyString(ramp, "C1", numbers(c, {0.1, 0.3, 0.8}));
        CosDictPutKeyString(ramp, "N", integer(c, 1));
        CosObj shading = dict(c, true);
        CosDictPutKeyString(shading, "ShadingType", integer(c, 2));
        CosDictPutKeyString(shading, "ColorSpace", name(c, "DeviceRGB"));
        // The axis runs from x 0 to 500 in page space, so x 250 gives the halfway colour. The
        // pages clip to x 30 to 530; with Extend left at its default of false, nothing is painted
        // past 500.
        CosDictPutKeyString(shading, "Coords", numbers(c, {0, 0, 500, 0}));
        CosDictPutKeyString(shading, "Function", ramp);
        // The form every page paints.
        CosObj formAttrs = dict(c);
        CosDictPutKeyString(formAttrs, "Type", name(c, "XObject"));
        CosDictPutKeyString(formAttrs, "Subtype", name(c, "Form"));
        CosDictPutKeyString(formAttrs, "BBox", numbers(c, {0, 0, 200, 50}));
        CosObj form = stream(c,
                             "0.1 0.2 0.7 rg 0 0 200 50 re f 0 0 0 1 k BT /F1 12 Tf 10 20 Td "
                             "(Shared form) Tj ET\n",
                             formAttrs);
        CosObj font = dict(c, true);
        CosDictPutKeyString(font, "Type", name(c, "Font"));
        CosDictPutKeyString(font, "Subtype", name(c, "Type1"));
        CosDictPutKeyString(font, "BaseFont", name(c, "Helvetica"));
        CosObj fonts = dict(c, true);
        CosDictPutKeyString(fonts, "F1", font);
        // The form carries its own Resources because the F1 in its content is looked up there. The
        // same `fonts` dictionary also serves the pages.
        CosObj formRes = dict(c);
        CosDictPutKeyString(formRes, "Font", fonts);
        CosDictPutKeyString(form, "Resources", formRes);
        // Images: 1600 x 1200 RGB gradients, one per ten pages.
        const int w = 1600, h = 1200;
        std::vector<CosObj> images;
        // Rounds up so that the index p / 10 used by the page loop exists: 200 pages make 20
        // images, and 201 pages make 21, the last for page index 200.
        for (int i = 0; i < (pages + 9) / 10; ++i) {
            std::string samples(static_cast<size_t>(w) * h * 3, '\0');
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const size_t o = (static_cast<size_t>(y) * w + x) * 3;
                    // The offsets from `i` shift the red and blue samples, so the images differ
                    // and a converter can't reuse the result of one for the next. The mask wraps
                    // values past 255 back to 0.
                    samples[o] = static_cast<char>((x * 255 / w + i * 17) & 255);
                    samples[o + 1] = static_cast<char>((y * 255 / h) & 255);
                    samples[o + 2] = static_cast<char>(((x ^ y) + i * 31) & 255);
                }
            CosObj attrs = dict(c);
            CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
            CosDictPutKeyString(attrs, "Subtype", name(c, "Image"));
            CosDictPutKeyString(attrs, "Width", integer(c, w));
            CosDictPutKeyString(attrs, "Height", integer(c, h));
            CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, 8));
            CosDictPutKeyString(attrs, "ColorSpace", name(c, "DeviceRGB"));
            images.push_back(stream(c, samples, attrs));
        }
        // Every twentieth page from the sixth a 16-bit RGB image, from the sixteenth a DeviceN
        // image of two spots (mapped to process), 1200 x 900 each.
        const int w2 = 1200, h2 = 900;
        PDFCSpace duotone;
        // The four arrays below are indexed by ink: entry 0 is Gold at 0 0.3 0.9 0, entry 1 Teal
        // at 0.9 0.1 0.4 0.1. The separation space above gives the name Gold a different CMYK
        // value, 0 0.5 1 0.
        const ASAtom inks[2] = {ASAtomFromString("Gold"), ASAtomFromString("Teal")};
        const double dc[2] = {0, 0.9}, dm[2] = {0.3, 0.1}, dy[2] = {0.9, 0.4}, dk[2] = {0, 0.1};
        duotone.makeDeviceN(c, ASAtomNull, 2, inks, dc, dm, dy, dk);
        std::vector<CosObj> wide, duotones;
        // Rounds up to match the index p / 20 below. One image of either kind is built even when
        // the document is too short to have a page that paints it.
        for (int i = 0; i < (pages + 19) / 20; ++i) {
            std::string deep(static_cast<size_t>(w2) * h2 * 6, '\0');
            std::string two(static_cast<size_t>(w2) * h2 * 2, '\0');
            for (int y = 0; y < h2; ++y)
                for (int x = 0; x < w2; ++x) {
                    const size_t o = static_cast<size_t>(y) * w2 + x;
                    // The products stay within `int`: the largest, 1199 * 65535, is about 78.6
                    // million. The third component mixes the bits of x and y so that neighbouring
                    // pixels rarely share a colour, and the mask keeps it to 16 bits.
                    const int v[3] = {x * 65535 / w2, y * 65535 / h2,
                                      ((x ^ y) * 97 + i * 131) & 65535};
                    for (int k = 0; k < 3; ++k) {
                        // PDF stores 16-bit samples high byte first. At x 600 the red value is
                        // 32767, written as 7F then FF.
                        deep[o * 6 + 2 * k] = static_cast<char>(v[k] >> 8);
                        deep[o * 6 + 2 * k + 1] = static_cast<char>(v[k] & 255);
                    }
                    two[o * 2] = static_cast<char>((x * 255 / w2 + i * 7) & 255);
                    // Needs no mask: the gradient reaches at most 254 and x / 40 at most 29, so
                    // their exclusive or still fits in 8 bits. It changes the low bits every 40
                    // columns, which breaks up the plain vertical gradient.
                    two[o * 2 + 1] = static_cast<char>((y * 255 / h2) ^ (x / 40));
                }
            // Kind 0 is the 16-bit RGB image and kind 1 the 8-bit two-ink one. Bit depth, colour
            // space, samples and target list must switch together, or the stream length no longer
            // fits the dictionary.
            for (int kind = 0; kind < 2; ++kind) {
                CosObj attrs = dict(c);
                CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
                CosDictPutKeyString(attrs, "Subtype", name(c, "Image"));
                CosDictPutKeyString(attrs, "Width", integer(c, w2));
                CosDictPutKeyString(attrs, "Height", integer(c, h2));
                CosDictPutKeyString(attrs, "BitsPerComponent", integer(c, kind == 0 ? 16 : 8));
                CosDictPutKeyString(attrs, "ColorSpace",
                                    kind == 0 ? name(c, "DeviceRGB") : duotone.object());
                (kind == 0 ? wide : duotones).push_back(stream(c, kind == 0 ? deep : two, attrs));
            }
        }
        for (int p = 0; p < pages; ++p) {
            // The resource dictionaries are made anew for each page, while the Gold space,
            // shading, form and fonts placed in them are the same objects throughout. A converter
            // therefore meets shared objects again from page to page.
            CosObj res = dict(c);
            CosObj spaces = dict(c);
            CosDictPutKeyString(spaces, "CS0", gold);
            CosDictPutKeyString(res, "ColorSpace", spaces);
            CosObj shadings = dict(c);
            CosDictPutKeyString(shadings, "Sh0", shading);
            CosDictPutKeyString(res, "Shading", shadings);
            CosObj xobjects = dict(c);
            CosDictPutKeyString(xobjects, "Fm0", form);
            std::string content;
            char line[256];
            // Both sets of rectangles fill a grid of 8 columns and 5 rows. For k 13, column 5 and
            // row 1, the RGB one sits at 380 440 and the CMYK one at 390 645. Blue depends on the
            // page too, so the RGB colours vary over 100 pages before repeating, while the CMYK
            // colours are the same on every page.
            for (int k = 0; k < 40; ++k) {
                std::snprintf(line, sizeof line, "%.3f %.3f %.3f rg %d %d 60 30 re f\n",
                              (k * 37 % 100) / 100.0, (k * 53 % 100) / 100.0,
                              ((k + p) * 71 % 100) / 100.0, 30 + k % 8 * 70, 400 + k / 8 * 40);
                content += line;
                std::snprintf(line, sizeof line, "%.2f %.2f %.2f %.2f k %d %d 30 20 re f\n",
                              (k * 13 % 100) / 100.0, (k * 29 % 100) / 100.0, 0.1, 0.2,
                              40 + k % 8 * 70, 620 + k / 8 * 25);
                content += line;
            }
            // Each q and Q pair confines the clip or the matrix to its own object. Without them
            // the shading's clip would cut off the form and the title that follow.
            content += "/CS0 cs 0.8 scn 30 340 200 40 re f\n"
                       "q 30 250 500 80 re W n /Sh0 sh Q\n"
                       "q 1 0 0 1 300 340 cm /Fm0 Do Q\n"
                       "0.9 0.1 0.1 rg BT /F1 18 Tf 30 760 Td (Colour conversion) Tj ET\n";
            // Images are appended last and so paint over the lower part of the shading band. Page
            // indices divisible by 10 never coincide with those ending in 5, so a page has Im0 or
            // Im1 but not both.
            if (p % 10 == 0) {
                CosDictPutKeyString(xobjects, "Im0", images[static_cast<size_t>(p / 10)]);
                content += "q 400 0 0 300 100 20 cm /Im0 Do Q\n";
            }
            // Page indices 5, 25, 45 take the 16-bit images 0, 1, 2, and 15, 35, 55 the two-ink
            // images 0, 1, 2.
            if (p % 20 == 5 || p % 20 == 15) {
                const auto& set = p % 20 == 5 ? wide : duotones;
                CosDictPutKeyString(xobjects, "Im1", set[static_cast<size_t>(p / 20)]);
                content += "q 400 0 0 300 100 20 cm /Im1 Do Q\n";
            }
            CosDictPutKeyString(res, "XObject", xobjects);
            CosDictPutKeyString(res, "Font", fonts);
            CosDictPutKeyString(doc.page(p), "Resources", res);
            setContents(doc, p, content.c_str());
        }
        const auto file = folder() / "source.pdf";
        doc.save(file);
        keep(file);
        std::printf("source: %s (%d pages)\n", file.c_str(), pages);
        return file.string();
    }();
    return path;
}

using cmmbench::cpuSeconds;

// The high-water mark of this process since it started, in KiB on Linux. It never falls, so it
// also covers building the source and any benchmark run earlier in the same process.
long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A page of 300,000 small curved fills, each in its own RGB colour: the content step's
// memory, beside Ghostscript's on the same page.
const std::string& pathsFile() {
    static std::string path = [] {
        TestDoc doc(1);
        std::string content;
        char line[200];
        // The remainders by 97, 89 and 83 repeat together only after 97 * 89 * 83 = 716,539 steps,
        // so the 300,000 colours are all different. The smallest step, 1/96, survives the rounding
        // to three decimals. For i 100 the colour is 0.031 0.125 0.207.
        for (int i = 0; i < 300000; ++i) {
            // Keeps the start point within x 10 to 569 and y 10 to 769, with sizes from 4 to 12.
            // For i 100 this gives x 350, y 767 and size 5.
            const double x = (i * 37) % 560 + 10, y = (i * 53 / 7) % 760 + 10, s = 4 + i % 9;
            std::snprintf(line, sizeof line,
                          "%.3f %.3f %.3f rg %.1f %.1f m %.1f %.1f %.1f %.1f %.1f %.1f c %.1f "
                          "%.1f l h f\n",
                          (i % 97) / 96.0, (i % 89) / 88.0, (i % 83) / 82.0, x, y, x + s, y,
                          x + s, y + s, x, y + s, x - 1, y + 2);
            content += line;
        }
        setContents(doc, 0, content.c_str());
        const auto file = folder() / "paths300k.pdf";
        doc.save(file);
        keep(file);
        return file.string();
    }();
    return path;
}

// `pages` must be the page count of `source`: it sets the last page converted as well as the rate.
void engineConvert(benchmark::State& state, const std::string& source, int pages) {
    bindHost();
    const char* threads = std::getenv("FP_CM_BENCH_THREADS");
    // A value of 1 raises the limit beyond any image size, so no image is threaded; a larger value
    // drops the limit to 0 and sets that many threads. Anything else leaves the engine's defaults.
    // The setting is static and stays in force for later conversions in the process.
    if (threads && std::atoi(threads) == 1)
        CMMPage::setThreadedImageLimit(INT64_MAX);
    else if (threads && std::atoi(threads) > 1)
        CMMPage::setThreadedImageLimit(0, std::atoi(threads));
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        // Everything is created afresh per iteration, so a conversion starts from the unconverted
        // source. The order matters too: locals are destroyed in reverse, so the page and the tool
        // go before the document and the message list they were given.
        AnyInfo info;
        TestDoc doc{fs::path(source)};
        PDFColMatch tool(doc.pd(), FilePath(folder().path().c_str()), &info, nullptr, nullptr,
                         FilePath());
        // Source profiles are set for RGB graphics and RGB images, plus the output profile; none
        // is set here for the CMYK objects.
        CmmPara para;
        para.setProfile(kSRGB, nullptr, CmmPara::kRGBGraphic, CmmPara::ProfileCheck::None);
        para.setProfile(kSRGB, nullptr, CmmPara::kRGBImage, CmmPara::ProfileCheck::None);
        para.setProfile(fogra().c_str(), nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
        para.defaultIntent = 1;
        para.spotMap = true;
        CMMPage page(&tool, folder().path().c_str(), &info, nullptr, nullptr);
        int32_t images = 0;
        if (!page.convertPages(&para, &images, 0, pages - 1, nullptr,
                               CMMPage::InkDefinitions::Table, nullptr, CMMPage::RunMode::Apply,
                               CMMPage::InkLooks::Kept, CMMPage::GrayObjects::PerSet, nullptr,
                               nullptr))
            state.SkipWithError("conversion failed");
        // Saving belongs to the timed loop, so the wall time covers opening, converting and
        // writing, comparable with a Ghostscript run that reads one file and writes another.
        doc.save(folder() / "engine.pdf");
    }
    // Copied before the second reading, so with FP_CM_BENCH_KEEP set the copy counts in cpu_s,
    // though not in the wall time.
    keep(folder() / "engine.pdf");
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // Every thread's processor time: what the run costs a loaded machine.
    state.counters["cpu_s"] = cpuSeconds(after) - cpuSeconds(before);
    // A rate counter is divided by the elapsed time, which is wall time under `UseRealTime`: 200
    // pages in 8 seconds show as 25.
    state.counters["pages_per_s"] = benchmark::Counter(
        static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = static_cast<double>(peakKiB()) / 1024;
}

void ghostscriptConvert(benchmark::State& state, const std::string& source, int pages) {
    // The profile folder is prepared once, ahead of the loop, and stays out of the timing.
    const fs::path icc = cmmbench::ghostscriptProfiles(
        folder().path(), fptest::binaryDir() / "resources/profiles", kSRGB);
    long peak = 0;
    double cpu = 0;
    for (auto _ : state)
        if (!cmmbench::ghostscriptConvert(icc, source, (folder() / "gs.pdf").string(), &peak,
                                          &cpu))
            state.SkipWithError("gs failed");
    keep(folder() / "gs.pdf");
    state.counters["cpu_s"] = cpu;
    state.counters["pages_per_s"] = benchmark::Counter(
        static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
}

void BM_EngineConvert(benchmark::State& state) {
    engineConvert(state, sourceFile(), pageCount());
}
BENCHMARK(BM_EngineConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_GhostscriptConvert(benchmark::State& state) {
    ghostscriptConvert(state, sourceFile(), pageCount());
}
// Wall time is essential here: the work happens in a child process, which the library's own CPU
// time for this thread does not include.
BENCHMARK(BM_GhostscriptConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The batch command as a user runs it on the page of paths, the whole process's peak (wait4),
// beside Ghostscript's.
void BM_FphostConvertPaths300k(benchmark::State& state) {
    const std::string source = pathsFile();
    const std::string fphost = (fptest::binaryDir() / "bin" / "fphost").string();
    double peak = 0;
    rusage before{};
    // This total covers every child already waited for, including earlier Ghostscript runs, so the
    // difference of two readings is needed to isolate this command.
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state) {
        // Through a small parent: a child's high-water mark counts what it shared of its parent
        // (this process holds the page) before exec.
        std::string said;
        // The user data folder and the output folder both lie in the temporary folder. `env`
        // replaces itself with the command, so no extra process stays around it.
        if (fpbench::runPeerWithPeak({"env", "KV_STD_USERDATA=" + (folder() / "user").string(),
                                      fphost, "batch", "KRVS_BATCH_CMM_21", "-o",
                                      (folder() / "batch").string(), source},
                                     peak, said) != 0)
            state.SkipWithError(said.c_str());
    }
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    state.counters["cpu_s"] = cpuSeconds(after) - cpuSeconds(before);
    // The peak comes from the helper and is used undivided. The `ru_maxrss` of the readings above
    // would not do: for children it is the largest of any waited for so far, and a difference of
    // two maxima means nothing.
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_FphostConvertPaths300k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_GhostscriptConvertPaths300k(benchmark::State& state) {
    ghostscriptConvert(state, pathsFile(), 1);
}
BENCHMARK(BM_GhostscriptConvertPaths300k)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Runs Ghostscript with the arguments as a child; its own peak memory and processor time are
// added.
bool runGhostscript(const std::vector<std::string>& args, long* peak, double* cpu) {
    // The peak is the maximum over calls and the processor time their sum, so callers must start
    // both at zero.
    const fpbench::ChildRun run = fpbench::runMeasured(args);
    *peak = std::max(*peak, run.usage.ru_maxrss);
    *cpu += cpuSeconds(run.usage);
    return run.exitCode == 0;
}

void BM_ColourUsageScan(benchmark::State& state) {
    bindHost();
    const std::string source = sourceFile();
    const int pages = pageCount();
    rusage before{};
    // Read after the source exists, so cpu_s covers opening and scanning but not generating the
    // document.
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        AnyInfo info;
        TestDoc doc{fs::path(source)};
        PDFTool tool(doc.pd(), FilePath(folder().path().c_str()), &info, nullptr, nullptr,
                     FilePath());
        CMMColInfo colInfo(&tool, folder().path().c_str(), &info);
        PageRange range(pages, 0);
        if (!colInfo.scanInfo(range, nullptr, nullptr))
            state.SkipWithError("scan failed");
        // Reads a result of the scan and keeps the compiler from dropping it; nothing is saved in
        // this benchmark.
        benchmark::DoNotOptimize(colInfo.maxInkSum());
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    state.counters["cpu_s"] = cpuSeconds(after) - cpuSeconds(before);
    state.counters["pages_per_s"] = benchmark::Counter(
        static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
    // When the conversion ran earlier in the same process, this is at least that run's peak. Run
    // the scan alone with a benchmark filter to see a figure free of it.
    state.counters["peak_MiB"] = static_cast<double>(peakKiB()) / 1024;
}
BENCHMARK(BM_ColourUsageScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_GhostscriptInkCoverage(benchmark::State& state) {
    const std::string source = sourceFile();
    const int pages = pageCount();
    long peak = 0;
    double cpu = 0;
    for (auto _ : state)
        if (!runGhostscript({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=inkcov", "-o",
                             "-", source},
                            &peak, &cpu))
            state.SkipWithError("gs failed");
    state.counters["cpu_s"] = cpu;
    state.counters["pages_per_s"] = benchmark::Counter(
        static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
}
BENCHMARK(BM_GhostscriptInkCoverage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

// Benchmarks run in the order they are registered above, which places each Ghostscript run right
// after the engine run it is compared with.
BENCHMARK_MAIN();
