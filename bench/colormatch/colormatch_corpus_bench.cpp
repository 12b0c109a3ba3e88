// The colour conversion over files of independent producers, made at the start by Ghostscript,
// cairo, ReportLab, Pillow and img2pdf: vector art in RGB, CMYK and spots, text, transparency,
// RGB and gray photographs (JPEG and Flate), 1-bit scans as CCITT fax (img2pdf's G4 TIFF and
// Ghostscript's rewrite of it, four A4 pages at 300 dpi each), 1,200 small 1-bit images inline
// (fax and Flate) and an A4 page of 1-bit line art as Flate. Each file is converted by
// the engine under the shipped "Standard EURO" set (sRGB, Gray_DotGain15, FOGRA39), and by
// Ghostscript's pdfwrite (ColorConversionStrategy=CMYK) with the same profiles as its defaults,
// alternating, three rounds. Reported per file: the medians of processor time (the engine's
// process, all threads, from opening to the saved file; Ghostscript's child) and their ratio;
// after the run, the geometric mean of the ratios. FP_CM_CORPUS_KEEP names a folder that
// receives the corpus and both results of each file.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/cmm_para.h"
#include "colormatch/cmm_page.h"
#include "colormatch/gs_pdfwrite.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/support/doc_fixture.h"
#include "tools/colour_management/cmm_data.h"

namespace fs = std::filesystem;
using namespace costest;

namespace {

// Builds a set of PDFs by running the Python script in this string, then times two converters on
// each of them. main calls corpus(), whose first call runs the script, and registers one benchmark
// per file found. BM_CorpusFile calls engineRun and ghostscriptRun in turn, takes the medians and
// leaves a ratio in ratios(), which main reads once the benchmarks have run. The shared state sits
// in function-local statics (the folder, the file list, the set, the profile copy, the ratios),
// each made at its first use. The script seeds its random generator, so the drawn content repeats
// from run to run.
const char* const kMakeCorpus = R"(
import os, random, subprocess, sys
import cairo
from PIL import Image, ImageDraw, ImageFilter, ImageFont
from reportlab.pdfgen import canvas
from reportlab.lib.colors import CMYKColor, CMYKColorSep
d = sys.argv[1]
def run(*a):
    subprocess.run(list(a), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
random.seed(7)
font = ImageFont.truetype('/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf', 40)
scans = []
for p in range(4):
    im = Image.new('1', (2480, 3508), 1)
    g = ImageDraw.Draw(im)
    for y in range(150, 3350, 55):
        g.text((150, y), ''.join(random.choice('abcdefghijklm nopqrstuvwxyz ') for _ in range(80)),
               fill=0, font=font)
    g.rectangle((300 + 100 * p, 2000, 1200, 2600), fill=0)
    scans.append(im)
scans[0].save(d + '/scan.tif', compression='group4', dpi=(300, 300), save_all=True,
              append_images=scans[1:])
run('tiffcp', '-c', 'g4', '-r', '4000', d + '/scan.tif', d + '/scan_g4.tif')
run('img2pdf', '-o', d + '/img2pdf_ccitt.pdf', d + '/scan_g4.tif')
run('gs', '-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=pdfwrite',
    '-sOutputFile=' + d + '/gs_ccitt.pdf', d + '/img2pdf_ccitt.pdf')
# 1-bit images beside the scans: 1,200 small ones inline, two letters of scanned text each
# (Ghostscript writes them as fax and, told to, as Flate with a predictor), and a whole page of
# line art as Flate (img2pdf of a PNG).
ps = ['%!PS', '<< /PageSize [595 842] >> setpagedevice', '/DeviceGray setcolorspace']
for page in range(4):
    for k in range(300):
        glyphs = Image.new('1', (64, 64), 1)
        ImageDraw.Draw(glyphs).text((4, 8), random.choice('abcdefghijklmnopqrstuvwxyz') +
                                    random.choice('ABCDEFGHIJKLMNOPQRSTUVWXYZ'), fill=0, font=font)
        bits = glyphs.tobytes().hex()
        ps.append('gsave %d %d translate 36 36 scale << /ImageType 1 /Width 64 /Height 64 '
                  '/BitsPerComponent 1 /Decode [0 1] /ImageMatrix [64 0 0 -64 0 64] '
                  '/DataSource <%s> >> image grestore' % (k % 15 * 38 + 10, k // 15 * 40 + 10, bits))
    ps.append('showpage')
open(d + '/inline.ps', 'w').write('\n'.join(ps) + '\n')
run('gs', '-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=pdfwrite',
    '-sOutputFile=' + d + '/gs_inline_1bit_fax.pdf', d + '/inline.ps')
run('gs', '-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=pdfwrite',
    '-dAutoFilterMonoImages=false', '-dMonoImageFilter=/FlateEncode',
    '-sOutputFile=' + d + '/gs_inline_1bit_flate.pdf', d + '/inline.ps')
art = Image.new('1', (2480, 3508), 1)
g = ImageDraw.Draw(art)
for y in range(100, 3400, 40):
    g.line((100, y, 2300, y + 17), fill=0, width=3)
art.save(d + '/art.png')
run('img2pdf', '-o', d + '/img2pdf_1bit_flate.pdf', d + '/art.png')
photo = Image.radial_gradient('L').resize((1600, 1200)).convert('RGB')
photo = Image.merge('RGB', (photo.getchannel(0), photo.rotate(90).getchannel(1),
                            Image.linear_gradient('L').resize((1600, 1200))))
photo = photo.filter(ImageFilter.GaussianBlur(3))
photo.save(d + '/photo.jpg', quality=90)
photo.convert('L').save(d + '/gray.png')
run('img2pdf', '-o', d + '/img2pdf_jpeg.pdf', d + '/photo.jpg')
run('img2pdf', '-o', d + '/img2pdf_gray.pdf', d + '/gray.png')
photo.save(d + '/pillow_rgb.pdf', resolution=150)
ps = ['%!PS', '<< /PageSize [595 842] >> setpagedevice']
for page in range(10):
    for k in range(400):
        ps.append('%.2f %.2f %.2f setrgbcolor %d %d 40 20 rectfill' % (
            random.random(), random.random(), random.random(), k % 12 * 48, k // 12 * 24))
        ps.append('%.2f %.2f %.2f %.2f setcmykcolor %d %d moveto 30 10 rlineto stroke' % (
            random.random(), random.random(), 0.1, 0.2, k % 12 * 48, k // 12 * 24 + 5))
    ps.append('/Helvetica findfont 14 scalefont setfont 0 0 0 1 setcmykcolor')
    ps.append('40 800 moveto (Ghostscript art page %d) show showpage' % page)
open(d + '/gs_art.ps', 'w').write('\n'.join(ps) + '\n')
run('gs', '-q', '-dSAFER', '-dBATCH', '-dNOPAUSE', '-sDEVICE=pdfwrite',
    '-sOutputFile=' + d + '/gs_art.pdf', d + '/gs_art.ps')
os.remove(d + '/gs_art.ps')
s = cairo.PDFSurface(d + '/cairo_transparency.pdf', 595, 842)
c = cairo.Context(s)
for page in range(10):
    for k in range(300):
        c.set_source_rgba(random.random(), random.random(), random.random(), 0.6)
        c.arc(random.random() * 595, random.random() * 842, 10 + random.random() * 30, 0, 6.3)
        c.fill()
    c.set_source_rgb(0.1, 0.1, 0.4)
    c.select_font_face('Sans')
    c.set_font_size(18)
    c.move_to(40, 40)
    c.show_text('cairo page %d' % page)
    c.show_page()
s.finish()
pdf = canvas.Canvas(d + '/reportlab_cmyk.pdf')
gold = CMYKColorSep(0, 0.2, 0.8, 0.1, spotName='Gold')
for page in range(10):
    for k in range(300):
        pdf.setFillColor(CMYKColor(random.random(), random.random(), random.random(), 0.1))
        pdf.rect(k % 15 * 38, k // 15 * 40, 36, 38, stroke=0, fill=1)
    pdf.setFillColor(gold)
    pdf.rect(40, 700, 200, 60, stroke=0, fill=1)
    pdf.setFillColorRGB(0.8, 0.1, 0.1)
    pdf.setFont('Helvetica', 16)
    pdf.drawString(40, 800, 'ReportLab page %d' % page)
    pdf.showPage()
pdf.save()
for f in ('scan.tif', 'scan_g4.tif', 'photo.jpg', 'gray.png', 'inline.ps', 'art.png'):
    os.remove(d + '/' + f)
)";

// One folder for the whole process, made at the first call. The script, the corpus, the profile
// copy and the converted files all go under it.
fptest::TempDir& folder() {
    static fptest::TempDir dir;
    return dir;
}

// Both converters take their profiles from this build folder, so a difference in time does not
// come from different profiles. The set itself is read from the source folder.
fs::path profiles() {
    return fptest::binaryDir() / "resources/profiles";
}

// The folder as the set's names are joined to it.
std::string profileFolder() {
    return profiles().string() + "/";
}

// RUSAGE_SELF sums user and system time over all threads of this process, so work the engine hands
// to threads of its own is counted. It leaves out child processes, so Ghostscript's time cannot
// leak into the engine's figure.
double selfSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return cmmbench::cpuSeconds(usage);
}

// Does nothing when the variable is unset or empty. The named folder must exist already: copy_file
// does not create it and throws instead. Overwriting lets a second run use the same folder.
void keep(const fs::path& file, const std::string& as) {
    const char* dir = std::getenv("FP_CM_CORPUS_KEEP");
    if (dir && *dir)
        fs::copy_file(file, fs::path(dir) / as, fs::copy_options::overwrite_existing);
}

// The first call makes the files and later calls return the same list. If the script fails, the
// list is empty, which main turns into exit code 1.
const std::vector<fs::path>& corpus() {
    static const std::vector<fs::path> files = [] {
        // A subfolder of its own keeps the script, the profile copy and the converted files out of
        // the listing below.
        const fs::path dir = folder() / "corpus";
        fs::create_directories(dir);
        const fs::path script = folder() / "make_corpus.py";
        fptest::writeFile(script, kMakeCorpus);
        const auto made = fptest::runProgram({"/usr/bin/python3", script.string(), dir.string()});
        std::vector<fs::path> found;
        if (made.exitCode != 0) {
            std::fprintf(stderr, "the corpus was not made: %s\n", made.out.c_str());
            return found;
        }
        // There is no filter on the extension: whatever the script leaves in the folder becomes a
        // benchmark. That is why the script removes its scans, images and PostScript sources at
        // its end.
        for (const auto& f : fs::directory_iterator(dir))
            found.push_back(f.path());
        // directory_iterator gives no defined order; sorting makes the order of the benchmarks
        // repeatable.
        std::sort(found.begin(), found.end());
        for (const fs::path& f : found)
            keep(f, f.filename().string());
        return found;
    }();
    return files;
}

// The engine's run over one file as the batch command makes it; its processor time.
double engineRun(const fs::path& source, const fs::path& out, bool* ok) {
    // Runs once, at the first conversion: the host is bound and the engine registered before the
    // set is read. A set that cannot be read stays null, and each later call then reports failure
    // without trying again.
    static std::unique_ptr<CmmPara> set = [] {
        bindHost();
        registerColorMatchEngine();
        std::string fault;
        auto read = CmmData::ReadSetFile(
            (fptest::sourceDir() / "resources/ColorManagement/Standard EURO").string(),
            profileFolder().c_str(), &fault);
        if (!read)
            std::fprintf(stderr, "the set was not read: %s\n", fault.c_str());
        return read;
    }();
    // Taken after the static above is ready, so reading the set is not charged to the first file.
    const double before = selfSeconds();
    *ok = false;
    if (set) {
        AnyInfo info;
        TestDoc doc{source};
        PDFColMatch tool(doc.pd(), FilePath(folder().path().c_str()), &info, nullptr, nullptr,
                         FilePath(profileFolder().c_str()));
        // The page range is inclusive and counts from zero: a file of ten pages is converted with
        // 0 and 9. A run that returns true but left errors in info still counts as failed.
        int32_t used = 0;
        *ok = tool.run(set.get(), &used, 0, tool.numPages() - 1, kColourMatchSwitches, "", 0) &&
              !info.hasErrors();
        // The collected messages are printed only for a failed run, with the file's name, severity
        // and code; a null text is printed as empty.
        for (int i = 0; !*ok && i < info.count(); ++i) {
            int severity = 0;
            uint16_t code = 0;
            const char* text = info.getMessage(i, &severity, &code);
            std::fprintf(stderr, "%s: %d %u %s\n", source.filename().c_str(), severity, code,
                         text ? text : "");
        }
        // Saving lies inside the measured span and happens after a failed run as well.
        doc.save(out);
    }
    // The document and the tool went out of scope with the block above, so the cost of destroying
    // them is part of the result.
    return selfSeconds() - before;
}

// Ghostscript's run over one file (its child's processor time); the same profiles as its
// defaults.
double ghostscriptRun(const fs::path& source, const fs::path& out, bool* ok) {
    // The profile folder is prepared at the first call and reused. Its copying does not count,
    // since the time returned is the child's alone.
    static const fs::path icc =
        cmmbench::ghostscriptProfiles(folder().path(), profiles(), profiles() / "sRGB.icc");
    // Both must start at zero: ghostscriptConvert takes the maximum with peak and adds to cpu. The
    // peak is not used here.
    long peak = 0;
    double cpu = 0;
    *ok = cmmbench::ghostscriptConvert(icc, source.string(), out.string(), &peak, &cpu);
    return cpu;
}

// Takes a copy, so the caller's order survives the sort. Three values 0.9, 0.7, 0.8 sort to 0.7,
// 0.8, 0.9 and index 3 / 2 = 1 gives 0.8. An even count gives the upper of the two middle values,
// an empty list 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Keyed by file stem; holds only files whose rounds all succeeded, so main's mean is not bent by
// failed runs.
std::map<std::string, double>& ratios() {
    static std::map<std::string, double> table;
    return table;
}

void BM_CorpusFile(benchmark::State& state, const fs::path& source) {
    const std::string stem = source.stem().string();
    const fs::path engineOut = folder() / (stem + "_engine.pdf");
    const fs::path gsOut = folder() / (stem + "_gs.pdf");
    std::vector<double> engine, gs;
    bool failed = false;
    for (auto _ : state) {
        // The two converters alternate within a round, so a slow change in the machine's load
        // falls on both rather than on one.
        for (int round = 0; round < 3; ++round) {
            bool ok = false;
            engine.push_back(engineRun(source, engineOut, &ok));
            if (!ok && !failed)
                state.SkipWithError("the conversion failed");
            // failed stays set once it is set, and must be updated after the test above: that way
            // only the first failure is reported. The remaining rounds still run.
            failed = failed || !ok;
            gs.push_back(ghostscriptRun(source, gsOut, &ok));
            if (!ok && !failed)
                state.SkipWithError("gs failed");
            failed = failed || !ok;
        }
    }
    keep(engineOut, engineOut.filename().string());
    keep(gsOut, gsOut.filename().string());
    const double e = median(engine), g = median(gs);
    state.counters["engine_cpu_s"] = e;
    state.counters["gs_cpu_s"] = g;
    // Below 1 the engine used less processor time: 0.6 s against 0.8 s gives 0.75. The test avoids
    // a division by zero.
    state.counters["ratio"] = g > 0 ? e / g : 0;
    // Both medians must be positive because main takes the logarithm of the ratio, which is finite
    // only above zero.
    if (!failed && g > 0 && e > 0)
        ratios()[stem] = e / g;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The names come from the files, so the corpus has to exist before registration. Each lambda
    // holds its own copy of the path. One iteration is fixed because the rounds are repeated
    // inside BM_CorpusFile.
    for (const fs::path& f : corpus())
        benchmark::RegisterBenchmark(("BM_CorpusFile/" + f.stem().string()).c_str(),
                                     [f](benchmark::State& s) { BM_CorpusFile(s, f); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    if (corpus().empty())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The mean of the logarithms, raised back by exp, treats gains and losses alike: ratios 0.5
    // and 2 give 1, where a plain average would give 1.25.
    double logs = 0;
    for (const auto& [stem, ratio] : ratios())
        logs += std::log(ratio);
    // With no ratio, as when a filter selects no file, the division by the count is skipped.
    if (!ratios().empty())
        std::printf("geometric mean of %zu ratios: %.3f\n", ratios().size(),
                    std::exp(logs / static_cast<double>(ratios().size())));
    benchmark::Shutdown();
    return 0;
}
