// Trapping by stage: parsing and tidying into layers, then the trap run's relations and
// per-layer decisions, then the whole run of the document tool (outlines, the page written
// with its traps and its record), on a text-heavy page, a graphics-heavy page, pages of
// 1,000, 10,000 and 50,000 overlapping fills in process and spot colours and pages of as many
// objects mixing fills, strokes, text and images, and the page of 800, 8,000 and 40,000 fills
// with strokes and text among them that overprint (all of them, the spot fills only, or none);
// and 200 pages of fills
// through `fphost batch`; and Ghostscript documents of 200 and 2,000 simple pages through the
// batch command beside `mutool draw` of the same pages (the cost per page must stay flat); and
// the single pages of fills and of mixed objects, and cairo's pages of 1,000 and 10,000 paths
// (made by pycairo: RGB fills and strokes of rectangles, discs, curves and triangles), through
// `fphost batch` beside `mutool draw -r 300` of them, by turns (and the peak memory of each, from
// a run of its own); FP_BENCH_CPUS (a list as taskset takes it, "0-3") runs both on those cores.
// Reports time per painted object and the peak resident size so far.
// Beside it, on the same pages: our content interpreter alone, `mutool draw -F trace`,
// `gs -sDEVICE=nullpage` and the separation into plates (`gs -sDEVICE=tiffsep`) (wall time, and
// their CPU time as child_cpu_ms, comparable with ours on a busy machine). No Debian package
// traps PDF, so there is no peer for the trapping itself.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/content/pdf_parse.h"
#include "base/file_path.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf_content/peak_memory.h"
#include "support/test_support.h"
#include "tools/tool_bench_peak.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"
#include "trapping/pdf_trap.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

namespace {

struct Made {
    std::string content;
    int objects = 0;
};

// Where the i-th object of a page lies and how large it is: overlapping its neighbours.
struct Spot {
    double x, y, s;
    explicit Spot(int i) : x((i * 37) % 560 + 10), y((i * 53 / 7) % 760 + 10), s(8 + i % 23) {}
};

// The i-th fill of a page: 0 a box in the spot colour, 1 a disc of curves in CMYK, 2 a CMYK box.
std::string fill(int i, int kind) {
    const Spot p(i);
    const double x = p.x, y = p.y, s = p.s;
    char line[256];
    if (kind == 0)
        std::snprintf(line, sizeof line, "/CS0 cs %.2f scn %.1f %.1f %.1f %.1f re f\n",
                      0.2 + (i % 8) / 10.0, x, y, s, s * 0.7);
    else if (kind == 1)
        std::snprintf(line, sizeof line,
                      "%.2f %.2f %.2f 0 k %.1f %.1f m %.1f %.1f %.1f %.1f %.1f %.1f c "
                      "%.1f %.1f %.1f %.1f %.1f %.1f c h f\n",
                      (i % 10) / 10.0, (i % 7) / 7.0, (i % 4) / 4.0, x, y, x + s, y, x + s,
                      y + s, x, y + s, x - s / 2, y + s, x - s / 2, y, x, y);
    else
        std::snprintf(line, sizeof line, "%.2f %.2f %.2f %.2f k %.1f %.1f %.1f %.1f re f\n",
                      (i % 10) / 10.0, (i % 7) / 7.0, (i % 4) / 4.0, (i % 3) / 3.0, x, y, s, s);
    return line;
}

// n fills: rectangles and circles in CMYK and a spot colour, overlapping their neighbours.
Made fills(int n) {
    Made m;
    m.objects = n;
    for (int i = 0; i < n; ++i)
        m.content += fill(i, i % 5 == 4 ? 0 : i % 3 == 0 ? 1 : 2);
    return m;
}

// n objects of every kind a crowded page mixes: of each twenty, twelve fills (boxes and discs in
// CMYK and a spot colour), three strokes, three runs of text and two placed images, overlapping
// their neighbours.
Made mixed(int n) {
    Made m;
    m.objects = n;
    char line[256];
    for (int i = 0; i < n; ++i) {
        const Spot p(i);
        const double x = p.x, y = p.y, s = p.s;
        const double c = (i % 10) / 10.0, mg = (i % 7) / 7.0, ye = (i % 4) / 4.0;
        switch (i % 20) {
        case 3:
        case 11:
        case 17:
            std::snprintf(line, sizeof line,
                          "%.1f w %.2f %.2f %.2f 0 K %.1f %.1f m %.1f %.1f %.1f %.1f %.1f %.1f "
                          "c S\n",
                          0.5 + i % 4, c, mg, ye, x, y, x + s, y + s * 1.5, x + 2 * s, y - s / 2,
                          x + 3 * s, y + s / 2);
            m.content += line;
            break;
        case 5:
        case 9:
        case 15:
            std::snprintf(line, sizeof line,
                          "%.2f %.2f %.2f %.2f k BT /F1 %d Tf %.1f %.1f Td (word) Tj ET\n", c, mg,
                          ye, i % 3 == 0 ? 1.0 : 0.0, 6 + i % 9, x, y);
            m.content += line;
            break;
        case 7:
        case 13:
            std::snprintf(line, sizeof line, "q %.1f 0 0 %.1f %.1f %.1f cm /Im0 Do Q\n", s * 1.3,
                          s, x, y);
            m.content += line;
            break;
        case 4:
        case 19:
            m.content += fill(i, 0);
            break;
        case 0:
        case 6:
        case 12:
            m.content += fill(i, 1);
            break;
        default:
            m.content += fill(i, 2);
        }
    }
    return m;
}

// The crowded page of n fills with, among them, three strokes every 40 fills and three runs of
// text every 80 (8,000 fills, 600 strokes and 300 texts), every object overprinting
// (Overprint::All), only the spot-colour fills (Overprint::SpotOnly) or none of them: a layer
// that overprints shows the colours of the layers under it, and each pair's colour is composed
// over them.
enum class Overprint { All, SpotOnly, None };

Made overprinting(int n, Overprint op) {
    Made m;
    m.objects = n + n / 40 * 3 + n / 80 * 3;
    char line[256];
    if (op == Overprint::All)
        m.content += "/GOP gs\n";
    for (int i = 0; i < n; ++i) {
        const int kind = i % 5 == 4 ? 0 : i % 3 == 0 ? 1 : 2;
        if (op == Overprint::SpotOnly && kind == 0)
            m.content += "q /GOP gs " + fill(i, kind) + "Q\n";
        else
            m.content += fill(i, kind);
        if (i % 40 == 13 || i % 40 == 26 || i % 40 == 39) {
            const Spot p(i + 7);
            const int k = i + 7;
            std::snprintf(line, sizeof line,
                          "%.1f w %.2f %.2f %.2f 0 K %.1f %.1f m %.1f %.1f %.1f %.1f %.1f %.1f "
                          "c S\n",
                          0.5 + k % 4, (k % 10) / 10.0, (k % 7) / 7.0, (k % 4) / 4.0, p.x, p.y,
                          p.x + p.s, p.y + p.s * 1.5, p.x + 2 * p.s, p.y - p.s / 2, p.x + 3 * p.s,
                          p.y + p.s / 2);
            m.content += line;
        }
        if (i % 80 == 20 || i % 80 == 47 || i % 80 == 74) {
            const Spot p(i + 11);
            const int k = i + 11;
            std::snprintf(line, sizeof line,
                          "%.2f %.2f %.2f %.2f k BT /F1 %d Tf %.1f %.1f Td (word) Tj ET\n",
                          (k % 10) / 10.0, (k % 7) / 7.0, (k % 4) / 4.0, k % 3 == 0 ? 1.0 : 0.0,
                          6 + k % 9, p.x, p.y);
            m.content += line;
        }
    }
    return m;
}

// 4,000 runs of text in lines over a few coloured boxes.
Made texts() {
    Made m;
    m.content = "0 0.2 0.9 0 k 20 20 570 760 re f 1 0 0 0 k 100 300 200 200 re f BT /F1 9 Tf\n";
    for (int i = 0; i < 4000; ++i) {
        m.content += (i % 40 == 0 ? "1 0 0 1 24 " + std::to_string(780 - (i / 40) * 7.5) +
                                        " Tm\n"
                                  : "") +
                     std::string(i % 2 ? "0 0 0 1 k" : "0 1 0 0 k") + " (word) Tj\n";
    }
    m.content += "ET\n";
    m.objects = 4002;
    return m;
}

// Strokes, curves and clipped fills: line art.
Made graphics() {
    Made m;
    char line[256];
    for (int i = 0; i < 3000; ++i) {
        const double x = (i * 29) % 560 + 10, y = (i * 17 / 3) % 760 + 10;
        if (i % 10 == 0)
            std::snprintf(line, sizeof line, "q %.1f %.1f 30 30 re W n 0 1 1 0 k %.1f %.1f 50 50 re f Q\n",
                          x, y, x - 10, y - 10);
        else
            std::snprintf(line, sizeof line,
                          "%.1f w %.2f 0 %.2f 0 K %.1f %.1f m %.1f %.1f %.1f %.1f %.1f %.1f c S\n",
                          0.5 + i % 4, (i % 9) / 9.0, (i % 5) / 5.0, x, y, x + 20, y + 30, x + 40,
                          y - 10, x + 60, y + 12);
        m.content += line;
    }
    m.objects = 3000;
    return m;
}

const Made& page(const std::string& which) {
    static std::map<std::string, Made> made;
    auto it = made.find(which);
    if (it != made.end())
        return it->second;
    auto startsWith = [&](const char* prefix) { return which.rfind(prefix, 0) == 0; };
    auto count = [&](const char* prefix) { return std::stoi(which.substr(std::strlen(prefix))); };
    Made m = which == "text"                  ? texts()
             : which == "graphics"            ? graphics()
             : startsWith("mixed")            ? mixed(count("mixed"))
             : startsWith("overprint")        ? overprinting(count("overprint"), Overprint::All)
             : startsWith("spotoverprint")    ? overprinting(count("spotoverprint"),
                                                             Overprint::SpotOnly)
             : startsWith("nooverprint")      ? overprinting(count("nooverprint"), Overprint::None)
                                              : fills(std::stoi(which));
    return made.emplace(which, std::move(m)).first->second;
}

std::unique_ptr<costest::TestDoc> document(const Made& m) {
    auto doc = std::make_unique<costest::TestDoc>(1);
    CosDoc cd = doc->cos();
    CosObj font = costest::dict(cd, true);
    pdfDictPut(font, "Type", costest::name(cd, "Font"));
    pdfDictPut(font, "Subtype", costest::name(cd, "Type1"));
    pdfDictPut(font, "BaseFont", costest::name(cd, "Helvetica"));
    CosObj fonts = costest::dict(cd);
    pdfDictPut(fonts, "F1", font);
    CosObj spaces = costest::dict(cd);
    pdfDictPut(spaces, "CS0", costest::separationSpace(cd, "Gold", {0, 0.3, 0.9, 0.1}));
    CosObj res = costest::dict(cd);
    pdfDictPut(res, "Font", fonts);
    pdfDictPut(res, "ColorSpace", spaces);
    // A 16 x 16 CMYK image for the mixed pages to place.
    CosObj attrs = costest::dict(cd);
    pdfDictPut(attrs, "Type", costest::name(cd, "XObject"));
    pdfDictPut(attrs, "Subtype", costest::name(cd, "Image"));
    pdfDictPut(attrs, "Width", costest::integer(cd, 16));
    pdfDictPut(attrs, "Height", costest::integer(cd, 16));
    pdfDictPut(attrs, "BitsPerComponent", costest::integer(cd, 8));
    pdfDictPut(attrs, "ColorSpace", costest::name(cd, "DeviceCMYK"));
    std::string samples;
    for (int k = 0; k < 16 * 16; ++k)
        samples += {char(k * 7), char(255 - k), char((k * 13) & 255), char(k % 16 * 4)};
    CosObj images = costest::dict(cd);
    pdfDictPut(images, "Im0", costest::stream(cd, samples, attrs));
    pdfDictPut(res, "XObject", images);
    // The overprinting pages' state: overprint on both sides, nonzero overprint mode.
    CosObj overprint = costest::dict(cd);
    pdfDictPut(overprint, "Type", costest::name(cd, "ExtGState"));
    pdfDictPut(overprint, "OP", CosNewBoolean(cd, false, true));
    pdfDictPut(overprint, "op", CosNewBoolean(cd, false, true));
    pdfDictPut(overprint, "OPM", costest::integer(cd, 1));
    CosObj states = costest::dict(cd);
    pdfDictPut(states, "GOP", overprint);
    pdfDictPut(res, "ExtGState", states);
    pdfDictPut(doc->page(0), "Resources", res);
    pdfDictPut(doc->page(0), "Contents", costest::stream(cd, m.content, CosNewNull()));
    return doc;
}

const std::filesystem::path& saved(const std::string& which) {
    static fptest::TempDir dir;
    static std::map<std::string, std::filesystem::path> files;
    auto it = files.find(which);
    if (it != files.end())
        return it->second;
    auto doc = document(page(which));
    const auto file = dir / (which + ".pdf");
    doc->save(file);
    // FP_BENCH_KEEP names a folder that keeps each page, to compare the traps of two builds.
    if (const char* keep = std::getenv("FP_BENCH_KEEP"))
        std::filesystem::copy_file(file, std::filesystem::path(keep) / file.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    return files.emplace(which, file).first->second;
}

void perObject(benchmark::State& state, int objects) {
    state.counters["us_per_object"] = benchmark::Counter(
        double(state.iterations()) * objects * 1e-6,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_mb"] = fpbench::peakRssMb();
}

void buildModel(benchmark::State& state, const std::string& which, bool trap) {
    costest::bindHost();
    const Made& m = page(which);
    auto doc = document(m);
    for (auto _ : state) {
        AnyInfo info;
        Page::TrapOptions o;
        ObjRef<Page> p = ObjRef<Page>::adopt(
            new Page(doc->pd(), 0, nullptr, &info, nullptr, nullptr, o));
        if (info.hasErrors() || !p->root())
            state.SkipWithError("the page did not read");
        if (trap) {
            TrapColor table;
            TrapParams params;
            TrapColor* tables[] = {&table};
            TrapParams* sets[] = {&params};
            benchmark::DoNotOptimize(p->autoTrap(tables, sets, 1));
        }
        benchmark::DoNotOptimize(p->root()->leafCount());
    }
    perObject(state, m.objects);
}

double childrenCpuMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The document tool's whole run on a fresh copy of the page each time.
void trapRun(benchmark::State& state, const std::string& which) {
    costest::bindHost();
    const std::filesystem::path& file = saved(which);
    fptest::TempDir work;
    for (auto _ : state) {
        state.PauseTiming();
        costest::TestDoc doc(file);
        AnyInfo info;
        PDFTrap tool(doc.pd(), FilePath(work.path().c_str()), &info, nullptr, nullptr,
                     FilePath());
        TrapColor table;
        TrapParams params;
        state.ResumeTiming();
        if (!tool.runWithSet(&table, &params, 0, PDFTrap::FontCheck::Checked, PageViews::Kept,
                             nullptr))
            state.SkipWithError("the page was not trapped");
    }
    perObject(state, page(which).objects);
}

// 200 pages of 1,000 fills through the batch command of the plug-in in the host.
void batchRun(benchmark::State& state) {
    costest::bindHost();
    static fptest::TempDir dir;
    const std::filesystem::path input = dir / "pages200.pdf";
    if (!std::filesystem::exists(input)) {
        costest::TestDoc doc(200);
        auto one = document(page("1000"));
        CosDoc cd = doc.cos();
        for (int i = 0; i < 200; ++i) {
            pdfDictPut(doc.page(i), "Resources",
                       pdfCopyObject(cd, pdfDictGet(one->page(0), "Resources")));
            pdfDictPut(doc.page(i), "Contents",
                       costest::stream(cd, page("1000").content, CosNewNull()));
        }
        doc.save(input);
    }
    const std::string fphost = (fptest::binaryDir() / "bin" / "fphost").string();
    const double cpu = childrenCpuMs();
    for (auto _ : state) {
        const auto r = fptest::runProgram({"env", "KV_STD_USERDATA=" + (dir / "user").string(),
                                           fphost, "batch", "KRVS_BATCH_Trap_21", "-o",
                                           (dir / "out").string(), input.string()});
        if (r.exitCode != 0)
            state.SkipWithError(r.out.c_str());
    }
    state.counters["child_cpu_ms"] =
        (childrenCpuMs() - cpu) / double(std::max<int64_t>(state.iterations(), 1));
    perObject(state, 200 * page("1000").objects);
}

// A long Ghostscript document of simple pages (two overlapping boxes, a disc and a line of text
// each): n pages made by pdfwrite from a PostScript loop.
std::filesystem::path longDocument(int pages) {
    static fptest::TempDir dir;
    const std::filesystem::path out = dir / ("long" + std::to_string(pages) + ".pdf");
    if (std::filesystem::exists(out))
        return out;
    const std::filesystem::path ps = dir / ("long" + std::to_string(pages) + ".ps");
    std::ofstream(ps) << "%!PS\n/Helvetica findfont 14 scalefont setfont\n1 1 " << pages
                      << " {\n/n exch def\n"
                         "0 1 0 0 setcmykcolor 72 500 200 150 rectfill\n"
                         "1 0 0 0 setcmykcolor 150 550 200 150 rectfill\n"
                         "0 0 1 0 setcmykcolor 100 300 newpath 60 0 360 arc fill\n"
                         "0 0 0 1 setcmykcolor 72 200 moveto (Page ) show n 10 string cvs show\n"
                         "showpage\n} for\n";
    const auto r = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                       "-sDEVICE=pdfwrite", "-sOutputFile=" + out.string(),
                                       ps.string()});
    if (r.exitCode != 0)
        return {};
    return out;
}

// The batch command over a long document, and mutool drawing the same pages beside it: a cost
// per page that stays flat gives 2,000 pages about ten times the time of 200.
void longRun(benchmark::State& state, int pages, bool mutool) {
    const std::filesystem::path input = longDocument(pages);
    if (input.empty()) {
        state.SkipWithError("gs could not make the document");
        return;
    }
    static fptest::TempDir work;
    const std::string fphost = (fptest::binaryDir() / "bin" / "fphost").string();
    const std::vector<std::string> argv =
        mutool ? std::vector<std::string>{"mutool", "draw", "-r", "72", "-F", "pam", "-o",
                                          "/dev/null", input.string()}
               : std::vector<std::string>{"env", "KV_STD_USERDATA=" + (work / "user").string(),
                                          fphost, "batch", "KRVS_BATCH_Trap_21", "-o",
                                          (work / "out").string(), input.string()};
    const double cpu = childrenCpuMs();
    for (auto _ : state) {
        const auto r = fptest::runProgram(argv);
        if (r.exitCode != 0)
            state.SkipWithError(r.out.c_str());
    }
    const double ms = (childrenCpuMs() - cpu) / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["child_cpu_ms"] = ms;
    state.counters["cpu_ms_per_page"] = ms / pages;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A page of n paths as cairo writes it (pycairo; Debian's python3-cairo): RGB fills of
// rectangles, discs, curved and straight triangles a few points across, every tenth one stroked,
// overlapping at random (seeded) over an A4 page. Empty when it could not be made.
std::filesystem::path cairoPage(int n) {
    static fptest::TempDir dir;
    const std::filesystem::path out = dir / ("cairo" + std::to_string(n) + ".pdf");
    if (std::filesystem::exists(out))
        return out;
    const char* script =
        "import cairo, random, sys\n"
        "n, out = int(sys.argv[1]), sys.argv[2]\n"
        "random.seed(7)\n"
        "s = cairo.PDFSurface(out, 595, 842)\n"
        "c = cairo.Context(s)\n"
        "colours = [(0, .6, .9), (.9, .1, .4), (1, .85, 0), (.1, .1, .1), (.2, .7, .3), (.95, .5, .1)]\n"
        "for i in range(n):\n"
        "    c.set_source_rgb(*colours[i % len(colours)])\n"
        "    x, y = random.uniform(20, 560), random.uniform(20, 800)\n"
        "    w, h = random.uniform(6, 40), random.uniform(6, 40)\n"
        "    k = i % 4\n"
        "    if k == 0: c.rectangle(x, y, w, h)\n"
        "    elif k == 1: c.arc(x, y, w / 2, 0, 6.283185)\n"
        "    elif k == 2:\n"
        "        c.move_to(x, y); c.curve_to(x + w, y - h, x + 2 * w, y + h, x + w, y + 2 * h)\n"
        "        c.close_path()\n"
        "    else:\n"
        "        c.move_to(x, y); c.line_to(x + w, y + h / 3); c.line_to(x + w / 2, y + h)\n"
        "        c.close_path()\n"
        "    if i % 10 == 9:\n"
        "        c.set_line_width(1.5); c.stroke()\n"
        "    else:\n"
        "        c.fill()\n"
        "s.finish()\n";
    const auto r = fptest::runProgram(
        {"/usr/bin/python3", "-c", script, std::to_string(n), out.string()});
    if (r.exitCode != 0 || !std::filesystem::exists(out))
        return {};
    if (const char* keep = std::getenv("FP_BENCH_KEEP"))
        std::filesystem::copy_file(out, std::filesystem::path(keep) / out.filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    return out;
}

// The command on the cores FP_BENCH_CPUS names (taskset's list), or as it is without it.
std::vector<std::string> onBenchCpus(std::vector<std::string> argv) {
    const char* cpus = std::getenv("FP_BENCH_CPUS");
    if (cpus && *cpus)
        argv.insert(argv.begin(), {"taskset", "-c", cpus});
    return argv;
}

// The batch command trapping one page, whole process, beside `mutool draw -r 300` of the same
// page, the two by turns so that both see the same load: medians of their wall and CPU times.
void besideDraw(benchmark::State& state, const std::string& which) {
    costest::bindHost();
    const bool cairo = which.rfind("cairo", 0) == 0;
    const int cairoPaths = cairo ? std::stoi(which.substr(5)) : 0;
    const std::string file = cairo ? cairoPage(cairoPaths).string() : saved(which).string();
    if (file.empty()) {
        state.SkipWithError("python3-cairo could not make the page");
        return;
    }
    static fptest::TempDir work;
    const std::string fphost = (fptest::binaryDir() / "bin" / "fphost").string();
    const std::vector<std::string> ours =
        onBenchCpus({"env", "KV_STD_USERDATA=" + (work / "user").string(), fphost, "batch",
                     "KRVS_BATCH_Trap_21", "-o", (work / "out").string(), file});
    const std::vector<std::string> peer = onBenchCpus(
        {"mutool", "draw", "-q", "-r", "300", "-F", "pam", "-o", "/dev/null", file});
    std::vector<double> wall[2], cpu[2];
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const double c = childrenCpuMs();
            const auto t = std::chrono::steady_clock::now();
            const auto r = fptest::runProgram(k == 0 ? peer : ours);
            wall[k].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t)
                    .count());
            cpu[k].push_back(childrenCpuMs() - c);
            if (r.exitCode != 0)
                state.SkipWithError(r.out.c_str());
        }
    }
    state.counters["mutool_ms"] = median(wall[0]);
    state.counters["fphost_ms"] = median(wall[1]);
    state.counters["mutool_cpu_ms"] = median(cpu[0]);
    state.counters["fphost_cpu_ms"] = median(cpu[1]);
    state.counters["x_mutool"] = median(wall[1]) / std::max(median(wall[0]), 1e-9);
    state.counters["x_mutool_cpu"] = median(cpu[1]) / std::max(median(cpu[0]), 1e-9);
    // The peaks of both, each from a run of its own after the timed ones (through a small
    // parent: a child's high-water mark counts what it shared of its parent before exec).
    double peaks[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        std::string said;
        fpbench::runPeerWithPeak(k == 0 ? peer : ours, peaks[k], said);
    }
    state.counters["mutool_peak_MiB"] = peaks[0];
    state.counters["fphost_peak_MiB"] = peaks[1];
    perObject(state, cairo ? cairoPaths : page(which).objects);
}

void interpret(benchmark::State& state, const std::string& which) {
    costest::bindHost();
    const Made& m = page(which);
    auto doc = document(m);
    PDPage pg = PDDocAcquirePage(doc->pd(), 0);
    CosObj contents = pdfDictGet(PDPageGetCosObj(pg), "Contents");
    for (auto _ : state) {
        PDFParse walker;
        walker.setPage(pg);
        if (!walker.parseContents(contents))
            state.SkipWithError(walker.errorText());
    }
    PDPageRelease(pg);
    perObject(state, m.objects);
}


// kind 0: mutool trace, 1: gs nullpage, 2: gs tiffsep at 300 dpi.
void peer(benchmark::State& state, const std::string& which, int kind) {
    costest::bindHost();
    const std::string file = saved(which).string();
    static fptest::TempDir plates;
    const std::vector<std::string> argv =
        kind == 1   ? std::vector<std::string>{"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                               "-sDEVICE=nullpage", file}
        : kind == 2 ? std::vector<std::string>{"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                               "-sDEVICE=tiffsep", "-r300",
                                               "-sOutputFile=" + (plates / "p.tif").string(), file}
                    : std::vector<std::string>{"mutool", "draw", "-F", "trace", "-o", "/dev/null",
                                               file};
    const double cpu = childrenCpuMs();
    for (auto _ : state) {
        const auto r = fptest::runProgram(argv);
        if (r.exitCode != 0)
            state.SkipWithError(r.out.c_str());
    }
    state.counters["child_cpu_ms"] =
        (childrenCpuMs() - cpu) / double(std::max<int64_t>(state.iterations(), 1));
    perObject(state, page(which).objects);
}

void registerAll() {
    for (const char* which :
         {"text", "graphics", "1000", "10000", "50000", "mixed1000", "mixed10000", "mixed50000"}) {
        const std::string w = which;
        benchmark::RegisterBenchmark(("Model/parse_tidy/" + w).c_str(),
                                     [w](benchmark::State& s) { buildModel(s, w, false); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Model/with_relations_and_decisions/" + w).c_str(),
                                     [w](benchmark::State& s) { buildModel(s, w, true); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Peer/our_interpreter/" + w).c_str(),
                                     [w](benchmark::State& s) { interpret(s, w); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Trap/run_and_write/" + w).c_str(),
                                     [w](benchmark::State& s) { trapRun(s, w); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Peer/mutool_trace/" + w).c_str(),
                                     [w](benchmark::State& s) { peer(s, w, 0); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Peer/gs_nullpage/" + w).c_str(),
                                     [w](benchmark::State& s) { peer(s, w, 1); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Peer/gs_tiffsep_300dpi/" + w).c_str(),
                                     [w](benchmark::State& s) { peer(s, w, 2); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const char* which : {"1000", "10000", "50000", "mixed1000", "mixed10000", "mixed50000",
                              "overprint800", "overprint8000", "overprint40000",
                              "spotoverprint8000", "nooverprint8000", "cairo1000",
                              "cairo10000"}) {
        const std::string w = which;
        const bool large = w.find("50000") != std::string::npos || w.find("40000") != std::string::npos;
        benchmark::RegisterBenchmark(("Page/fphost_batch_beside_mutool_draw_300dpi/" + w).c_str(),
                                     [w](benchmark::State& s) { besideDraw(s, w); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(large ? 3 : 5);
    }
    benchmark::RegisterBenchmark("Batch/fphost_200_pages_of_1000", batchRun)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    for (const int pages : {200, 2000}) {
        const std::string n = std::to_string(pages);
        benchmark::RegisterBenchmark(("Long/fphost_batch/" + n + "_gs_pages").c_str(),
                                     [pages](benchmark::State& s) { longRun(s, pages, false); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("Long/mutool_draw_72dpi/" + n + "_gs_pages").c_str(),
                                     [pages](benchmark::State& s) { longRun(s, pages, true); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
