// Tracing a 10,000 x 10,000 scanned mask (text and line art rendered by Ghostscript, with seeded
// scanner speckle) with each preset (6 polygons, 1 fitted outlines, 2 automatic tolerances,
// 3 smoothed, 7 centre lines, 8 fitted centre lines, 9 strokes and thick parts by an opening,
// 10 the same by the centre-line driver's bar road), beside potrace on
// the same bitmap (whole process: reading the PBM, tracing, writing GeoJSON). Counters: contours
// and points written. Then combs of 500 and 1,000 teeth (20 pixels wide, 400 long, on a bar of
// 40), one long contour each, fitted and by potrace: the time of the longer grows about
// linearly.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "graphics/scanline_list.h"
#include "graphics/trace_mask.h"
#include "support/test_support.h"

namespace {

// A row takes (10,000 + 7) / 8 = 1,250 bytes with no spare bits. Ghostscript's page size, the
// speckle and the tracing loop all take their bounds from this value, while the PostScript below
// is laid out for a page of 600 by 600 points.
constexpr int32_t kSide = 10000;

// At 1200 dpi a 0.5 point line is about 8.3 pixels wide and the 12 point pitch of the upright
// lines is 200 pixels. In the last loop "3 -1 roll" lifts the counter above the centre 520 120, so
// the circles get radii of 8 to 96 points.
const char* kSheet = R"(%!PS
/Times-Roman findfont 14 scalefont setfont
0 1 38 { dup 18 mul 40 add 720 exch sub 30 exch moveto
  (Folioprep traces scanned masks: text, hairlines, holes in o, e, a and 8 0 9 6.) show } for
/Helvetica-Bold findfont 60 scalefont setfont 40 30 moveto (Aa8 Bb0) show
0.5 setlinewidth
0 1 40 { dup 12 mul 340 add 40 moveto 0 180 rlineto stroke pop } for
1 1 12 { 520 120 3 -1 roll 8 mul 0 360 arc stroke } for
showpage
)";

// The bitmap is held twice, so that both tracers see the same pixels: bits goes to lineFromBits
// from memory, and pbm is the path of the file potrace reads. The directory must outlive both the
// sheet and the combs, whose files are written there too.
struct Sheet {
    std::unique_ptr<fptest::TempDir> dir;
    std::string pbm;
    std::string bits; // rows of (kSide + 7) / 8 bytes, most significant bit first
};

// Built on the first call and kept until the program ends. Callers fetch it before their timed
// loops, which keeps the rendering and the speckling out of the results.
Sheet& sheet() {
    static Sheet s = [] {
        Sheet q;
        q.dir = std::make_unique<fptest::TempDir>();
        fptest::writeFile(*q.dir / "sheet.ps", kSheet);
        const std::string clean = (*q.dir / "clean.pbm").string();
        // 600 by 600 points at 1200 dpi: 10,000 pixels a side.
        fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pbmraw",
                            "-r1200", "-g" + std::to_string(kSide) + "x" + std::to_string(kSide),
                            "-sOutputFile=" + clean, (*q.dir / "sheet.ps").string()});
        const std::string file = fptest::readFile(clean);
        // Header "P4\n<w> <h>\n", then the rows.
        size_t at = 0;
        for (int lines = 0; lines < 2 && at < file.size(); ++at)
            if (file[at] == '\n')
                ++lines;
        q.bits = file.substr(at);
        const size_t row = (kSide + 7) / 8;
        // Sets the length to exactly 1,250 * 10,000 = 12,500,000 bytes, cutting any excess or
        // padding with white, so the indexing below and the row pointers in BM_Trace stay inside
        // the string.
        q.bits.resize(row * kSide);
        // Scanner speckle: isolated flips, small dots and pinholes.
        std::mt19937 rng(30);
        // The generator has a fixed seed and is reduced with % rather than through a library
        // distribution, so each run gets the same speckle.
        for (int i = 0; i < 200000; ++i) {
            const size_t y = rng() % kSide, x = rng() % kSide;
            // r is 0, 1 or 2 and the loops include it, so a dot is 1, 2 or 3 pixels square,
            // clipped at the right and bottom edges.
            const int r = int(rng() % 3);
            for (int dy = 0; dy <= r && y + size_t(dy) < kSide; ++dy)
                for (int dx = 0; dx <= r && x + size_t(dx) < kSide; ++dx) {
                    const size_t b = (y + size_t(dy)) * row + (x + size_t(dx)) / 8;
                    // Exclusive or makes a dark dot on white and a pinhole on black, and where two
                    // dots overlap the second undoes the first. Column 13, for example, is byte 1
                    // of its row with mask 0x80 >> 5 = 0x04.
                    q.bits[b] = char(q.bits[b] ^ (0x80 >> ((x + size_t(dx)) % 8)));
                }
        }
        q.pbm = (*q.dir / "sheet.pbm").string();
        fptest::writeFile(q.pbm, "P4\n" + std::to_string(kSide) + " " + std::to_string(kSide) +
                                     "\n" + q.bits);
        return q;
    }();
    return s;
}

// The processor time (user and system) of the children waited for so far: potrace's own, beside
// our CPU column.
double childSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

void BM_Trace(benchmark::State& state) {
    Sheet& s = sheet();
    const size_t row = (kSide + 7) / 8;
    int64_t contours = 0, points = 0;
    for (auto _ : state) {
        // The scanline list is built anew in each pass, so the reported time covers packing the
        // rows as well as tracing them.
        ScanlineList* list = nullptr;
        createSC(&list, 0, 0, kSide - 1, kSide - 1, 21, ScanRows::Packed);
        for (int32_t y = 0; y < kSide && list; ++y)
            lineFromBits(list, y, kSide,
                         reinterpret_cast<const uint8_t*>(s.bits.data()) + size_t(y) * row,
                         CoveredBits::SetBits);
        TraceResult* result = nullptr;
        const int32_t code = traceMask(list, 1, 1, int16_t(state.range(0)), 0, 0, 0, &result);
        if (code != 0)
            state.SkipWithError(("trace code " + std::to_string(code)).c_str());
        contours = traceResultContourCount(result);
        // Starting from zero in each pass makes the counter the points of one trace, not the sum
        // of three.
        points = 0;
        for (int32_t i = 0; i < contours; ++i)
            points += result->contours[i].pointCount;
        freeTraceResult(result);
    }
    state.counters["contours"] = double(contours);
    state.counters["points"] = double(points);
}
BENCHMARK(BM_Trace)
    ->Arg(TRACE_PRESET_POLYGON)
    ->Arg(TRACE_PRESET_FITTED)
    ->Arg(TRACE_PRESET_AUTOMATIC)
    ->Arg(TRACE_PRESET_SMOOTHED)
    ->Arg(TRACE_PRESET_CENTRE_LINES)
    ->Arg(TRACE_PRESET_FITTED_CENTRE_LINES)
    ->Arg(TRACE_PRESET_STROKES)
    ->Arg(TRACE_PRESET_BARS)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_Potrace(benchmark::State& state) {
    Sheet& s = sheet();
    const std::string out = (*s.dir / "potrace.json").string();
    int64_t contours = 0;
    // Read after sheet(), because Ghostscript is a child process too and its time would otherwise
    // be charged to potrace.
    const double before = childSeconds();
    for (auto _ : state) {
        const fptest::RunResult r =
            fptest::runProgram({"potrace", "-b", "geojson", "-o", out, s.pbm});
        if (r.exitCode != 0)
            state.SkipWithError("potrace failed");
    }
    // Seconds over all runs become milliseconds per run: 4.5 s over 3 runs gives 1,500. The max
    // keeps the divisor from being zero.
    state.counters["potrace_cpu_ms"] =
        1000 * (childSeconds() - before) / double(std::max<int64_t>(1, state.iterations()));
    const std::string json = fptest::readFile(out);
    // Each ring of coordinates opens with two brackets. Moving on by two counts the "[[[" at the
    // start of a polygon once, where a step of one would count it twice.
    for (size_t at = json.find("[["); at != std::string::npos; at = json.find("[[", at + 2))
        ++contours;
    state.counters["contours"] = double(contours);
}
BENCHMARK(BM_Potrace)->Unit(benchmark::kMillisecond)->Iterations(3);

// A comb bitmap as rows of bits (most significant first) and as a PBM file.
struct Comb {
    int32_t width = 0, height = 0;
    std::string bits, pbm;
};
constexpr int32_t kTooth = 20, kCombGap = 20, kToothLength = 400, kCombBar = 40;

// Each size is made once and shared by both comb benchmarks. A non-empty pbm marks a finished
// entry, and references into a std::map stay valid when other sizes are added.
Comb& comb(int teeth) {
    static std::map<int, Comb> made;
    Comb& c = made[teeth];
    if (!c.pbm.empty())
        return c;
    // The 2 is a blank border of one pixel on each side. With 500 teeth the width is 500 * 40 + 20
    // + 2 = 20,022, and the bar reaches 20 pixels past the outer teeth.
    c.width = teeth * (kTooth + kCombGap) + kCombGap + 2;
    c.height = kCombBar + kToothLength + 2;
    const size_t row = size_t(c.width + 7) / 8;
    c.bits.assign(row * size_t(c.height), '\0');
    auto set = [&](int32_t x, int32_t y) {
        const size_t b = size_t(y) * row + size_t(x) / 8;
        c.bits[b] = char(c.bits[b] | (0x80 >> (x % 8)));
    };
    for (int32_t y = 1; y < 1 + kCombBar; ++y)
        for (int32_t x = 1; x < c.width - 1; ++x)
            set(x, y);
    // The teeth start on the row right after the bar, so everything joins into one shape without
    // holes, which gives the single long contour.
    for (int32_t y = 1 + kCombBar; y < 1 + kCombBar + kToothLength; ++y)
        for (int t = 0; t < teeth; ++t)
            for (int32_t x = 0; x < kTooth; ++x)
                set(1 + kCombGap + t * (kTooth + kCombGap) + x, y);
    c.pbm = (*sheet().dir / ("comb" + std::to_string(teeth) + ".pbm")).string();
    fptest::writeFile(c.pbm, "P4\n" + std::to_string(c.width) + " " + std::to_string(c.height) +
                                 "\n" + c.bits);
    return c;
}

void BM_TraceComb(benchmark::State& state) {
    Comb& c = comb(int(state.range(0)));
    const size_t row = size_t(c.width + 7) / 8;
    int64_t points = 0;
    for (auto _ : state) {
        ScanlineList* list = nullptr;
        createSC(&list, 0, 0, c.width - 1, c.height - 1, 21, ScanRows::Packed);
        for (int32_t y = 0; y < c.height && list; ++y)
            lineFromBits(list, y, c.width,
                         reinterpret_cast<const uint8_t*>(c.bits.data()) + size_t(y) * row,
                         CoveredBits::SetBits);
        TraceResult* result = nullptr;
        const int32_t code = traceMask(list, 1, 1, TRACE_PRESET_FITTED, 0, 0, 0, &result);
        if (code != 0)
            state.SkipWithError(("trace code " + std::to_string(code)).c_str());
        // The comb is one shape, so the first contour stands for the whole; the test avoids
        // reading an element of an empty result.
        points = traceResultContourCount(result) > 0 ? result->contours[0].pointCount : 0;
        freeTraceResult(result);
    }
    state.counters["points"] = double(points);
}
// The second size doubles the first: linear growth shows as about twice the time, quadratic growth
// as about four times.
BENCHMARK(BM_TraceComb)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PotraceComb(benchmark::State& state) {
    Comb& c = comb(int(state.range(0)));
    const std::string out = (*sheet().dir / "comb.json").string();
    // Read after comb(), which may have had to render the sheet through Ghostscript to get its
    // directory.
    const double before = childSeconds();
    for (auto _ : state) {
        const fptest::RunResult r =
            fptest::runProgram({"potrace", "-b", "geojson", "-o", out, c.pbm});
        if (r.exitCode != 0)
            state.SkipWithError("potrace failed");
    }
    state.counters["potrace_cpu_ms"] =
        1000 * (childSeconds() - before) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_PotraceComb)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The benchmarks register themselves before main runs and their bitmaps are made on first use, so
// listing them renders nothing.
BENCHMARK_MAIN();
