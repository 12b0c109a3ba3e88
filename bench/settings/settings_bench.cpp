// The settings engines: the page-box engine's box, transform and marks runs over 1,000 pages
// beside qpdf turning the same pages (--rotate=+90), and the first load of a colour pool of 300
// tables of 2,000 colours beside xmllint --noout reading the same files; the spot-colour tool's
// multicolour refinement of 100 colours with 4 and 5 inks beside transicc converting the grids
// of one colour.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "color/color_book_list.h"
#include "color/s_color.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/multicolor_analysis.h"
#include "settings/page_box_set.h"
#include "color/s_col_table.h"
#include "support/test_support.h"
#include "base/fp_string_table.h"
#include "toolui/color_table_list.h"
#include "toolui/settings_file.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

// Times the settings code in three groups, each beside a command-line tool: page boxes against
// qpdf, colour tables against xmllint, and ink refinement against transicc. The page benchmarks
// build a document of their own before the loop, while the two colour-table benchmarks share one
// pool of files made on first use. Inputs come from fixed formulas, so every run works on the same
// data. The peers are timed as whole child processes, start-up included, which is why wall-clock
// time is used throughout.
constexpr int kPages = 1000;

// A document of 1,000 Letter pages, each with a little content, and its file for qpdf.
struct Pages {
    Pages() : doc(kPages), tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr,
                                FilePath()) {
        CosDoc cos = doc.cos();
        for (int i = 0; i < kPages; ++i)
            CosDictPutKeyString(doc.page(i), "Contents",
                                costest::stream(cos, "0 g 100 100 200 300 re f\n",
                                                costest::dict(cos)));
        file = dir / "pages.pdf";
        // Only the qpdf benchmark reads this file; the others work on the document in memory.
        doc.save(file);
    }
    // The order of these members matters: tool is built from dir, info and doc, so it must come
    // after them, and it is then also destroyed before them.
    fptest::TempDir dir;
    AnyInfo info;
    costest::TestDoc doc;
    PDFTool tool;
    fs::path file;
};

// Page numbers start at 0 and the last one is included, so the range runs from 0 to 999.
PageRange allPages() {
    return PageRange(kPages, PageRange::kPageList, 0, kPages - 1, 0);
}

void BM_PageBoxSetTrimBoxWithAdjustment(benchmark::State& state) {
    Pages p;
    PageBoxSet set;
    set.setAdjustFlags(PageBoxSet::MediaAdjust::AroundBleed, PageBoxSet::BleedAdjust::AroundTrim);
    // Millimetres, as kUnitMM tells the call. No value exceeds the Letter page of 215.9 x 279.4
    // mm.
    const double trim[4] = {20, 20, 200, 270};
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.setBoxOnRange(&p.tool, allPages(), "TrimBox", kUnitMM, trim,
                                                   PageBoxSet::BoxValue::Given,
                                                   PageBoxSet::MediaGrowth::Extended));
        set.writeBoxes(&p.tool);
    }
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_PageBoxSetTrimBoxWithAdjustment)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both the turn and its undoing are timed, though each page counts once per pass in the items.
// Without the undoing, the second pass would start from pages already turned by 90 degrees.
void BM_PageBoxRotateBy90(benchmark::State& state) {
    Pages p;
    TrfmTool tool;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tool.rotatePages(&p.tool, allPages(), 90));
        tool.writeBoxes(&p.tool); // back to the pages as they were
    }
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_PageBoxRotateBy90)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageBoxCropMarks(benchmark::State& state) {
    Pages p;
    TrfmTool tool;
    const double k[4] = {0, 0, 0, 1};
    SColor black("Black", 4, 4, k, 0);
    TrfmTool::MarksParams marks;
    // The parameters hold only the address of the colour, so black has to live until the last
    // addPrintersMarks call.
    marks.cropColour = &black;
    marks.cropOffset = 8.5;
    marks.cropLength = 14;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tool.addPrintersMarks(&p.tool, allPages(), marks));
        tool.writeBoxes(&p.tool);
    }
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_PageBoxCropMarks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: qpdf turning every page of the saved file (reading and writing it included).
void BM_QpdfRotate(benchmark::State& state) {
    Pages p;
    const std::string out = (p.dir / "turned.pdf").string();
    // Input and output are different files, so each pass turns the original pages and nothing has
    // to be undone.
    for (auto _ : state)
        fptest::runProgram({"qpdf", "--rotate=+90", p.file.string(), out});
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_QpdfRotate)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kTables = 300;
constexpr int kColours = 2000;

// A pool of 300 XML colour tables of 2,000 colours each in a user-data folder of its own.
struct Pool {
    // own takes the path of plugin, so plugin must stay declared before it. The folders and tables
    // are written after all members exist.
    Pool() : own(plugin.path().string()) {
        fs::create_directories(user.path() / "Config");
        const fs::path pool = user.path() / "ColorTables";
        fs::create_directories(pool);
        char line[160];
        for (int t = 0; t < kTables; ++t) {
            std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ColorTable Name=\"T" +
                               std::to_string(t) + "\">\n";
            for (int c = 0; c < kColours; ++c) {
                // Colour 137 gets 0.370 0.703 0.455 0.571, from the remainders 37, 26, 5 and 4.
                // The cycles 100, 37, 11 and 7 share no factor, so no values repeat among the
                // 2,000 colours of a table; every table has the same values under names of its
                // own.
                std::snprintf(line, sizeof line,
                              "<Color Name=\"T%d Colour %d\" CMYK=\"%.3f %.3f %.3f %.3f\"/>\n", t,
                              c, (c % 100) / 100.0, (c % 37) / 37.0, (c % 11) / 11.0,
                              (c % 7) / 7.0);
                text += line;
            }
            text += "</ColorTable>\n";
            const fs::path file = pool / ("T" + std::to_string(t) + ".xml");
            fptest::writeFile(file, text);
            files.push_back(file.string());
        }
    }
    fptest::UserData user;
    fptest::TempDir plugin;
    fptest::OwnEnvironment own;
    std::vector<std::string> files;
};

// Built once and kept until the program ends, so both benchmarks read the same files. Each asks
// for it before its loop, which keeps the writing of 300 files out of the times.
Pool& pool() {
    static Pool p;
    return p;
}

void BM_ColorTablesFirstLoad(benchmark::State& state) {
    // Called for its effect: the folders and tables must exist before ReadSettings runs.
    Pool& p = pool();
    int colours = 0;
    for (auto _ : state) {
        ReadSettings("Folioprep21.prefs");
        const ColorBookList* list = GetColorTableList();
        colours = 0;
        // A null list leaves the sum at 0, which the check after the loop reports as a failure.
        for (int i = 0; list && i < list->count(); ++i)
            colours += list->at(i)->colorCount();
        // Released in each pass, so that the next one has to load the tables again.
        ReleaseColorTableList(ColorTableSettings::Discarded);
        WriteSettings();
    }
    // 300 tables of 2,000 make 600,000. The sum restarts in each pass, so this tests the last one;
    // a partial load would otherwise look like a fast one.
    if (colours != kTables * kColours)
        state.SkipWithError("the pool did not load whole");
    state.counters["colours"] = colours;
    (void)p;
}
BENCHMARK(BM_ColorTablesFirstLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: xmllint parsing the same 300 files.
void BM_XmllintNoout(benchmark::State& state) {
    Pool& p = pool();
    std::vector<std::string> argv{"xmllint", "--noout"};
    // All paths go to a single xmllint process, so its start-up is paid once per pass, not once
    // per table.
    argv.insert(argv.end(), p.files.begin(), p.files.end());
    for (auto _ : state)
        fptest::runProgram(argv);
}
BENCHMARK(BM_XmllintNoout)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The spot-colour tool's grid refinement: 100 colours spread over the gamut, refined into at
// most 4 or 5 inks of the installation's six-colour profile.
const char* const kBenchSixColour = "Multicolor/MC6_Ave-PT1_OG_300K98G50.icc";

fs::path benchProfile(const char* relative) {
    return fptest::binaryDir() / "plug_ins" / "profiles" / relative;
}

void BM_MulticolorOptimize(benchmark::State& state) {
    fptest::TempDir temp;
    SColTable sources(100);
    // The D50 white point, the reference white of ICC profiles.
    const double white[3] = {0.9642, 1, 0.8249};
    const double range[4] = {-128, 127, -128, 127};
    const double black[3] = {0, 0, 0};
    for (int i = 0; i < 100; ++i) {
        // Lightness runs from 30 to 84, a from -50 to 40 and b from 40 down to -32. Colour 57 is
        // 72, 0, 28. The last digit of i sets the lightness and the first sets a, so no two
        // colours are equal.
        const double lab[3] = {30 + (i % 10) * 6.0, -50 + (i / 10) * 10.0, 40 - (i % 7) * 12.0};
        sources.add(std::make_unique<SColor>(("Spot " + std::to_string(i)).c_str(), white, lab,
                                             0, -1, range, black));
    }
    MulticolorAnalysis m;
    m.maxInks = int(state.range(0));
    m.CollectSources(sources);
    AnyInfo info;
    // Sources and profile have to be in place before Convert and Optimize. On failure the return
    // skips the loop, as there is nothing to refine.
    if (!m.LoadProfile(benchProfile(kBenchSixColour).c_str(), temp.path().c_str(), &info)) {
        state.SkipWithError("the six-colour profile does not read");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Converted again before each refinement, with the clock stopped, so the time covers
        // Optimize alone.
        m.Convert({.forward = true, .backward = true, .all = true, .force = true}, &info);
        state.ResumeTiming();
        benchmark::DoNotOptimize(m.Optimize(MulticolorAnalysis::Rows::All, &info));
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_MulticolorOptimize)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// transicc over the three grids of one colour with all m inks kept (3 x 11^m combinations).
void BM_TransiccOneColoursGrids(benchmark::State& state) {
    fptest::TempDir temp;
    const int m = int(state.range(0));
    std::string grid;
    // The pass number does not enter the values: the same grid is written three times for its
    // amount of work, 43,923 lines with 4 inks and 483,153 with 5.
    for (int pass = 0; pass < 3; ++pass) {
        size_t combos = 1;
        for (int k = 0; k < m; ++k)
            combos *= 11;
        for (size_t c = 0; c < combos; ++c) {
            size_t rest = c;
            for (int k = 0; k < 6; ++k) {
                // Reads c as a number in base 11, lowest digit first, one digit per ink. With m =
                // 4, c = 137 has the digits 5, 1, 1, 0 and gives the line "45 33 33 30 0 0"; the
                // inks beyond m stay at 0.
                const int step = k < m ? int(rest % 11) : 0;
                if (k < m)
                    rest /= 11;
                grid += std::to_string(k < m ? 30 + step * 3 : 0) + (k < 5 ? " " : "\n");
            }
        }
    }
    const fs::path input = temp.path() / "grid.txt";
    std::FILE* f = std::fopen(input.c_str(), "w");
    std::fwrite(grid.data(), 1, grid.size(), f);
    // Closing writes out what is still buffered; transicc must not start before it.
    std::fclose(f);
    // The redirections need a shell, hence the sh -c below. One pass covers one colour, while a
    // pass of BM_MulticolorOptimize covers 100, so compare it with that benchmark's time per item.
    const std::string command = "transicc -n -t0 -i '" + benchProfile(kBenchSixColour).string() +
                                "' -o '*Lab' < '" + input.string() + "' > /dev/null";
    for (auto _ : state)
        fptest::runProgram({"sh", "-c", command});
}
BENCHMARK(BM_TransiccOneColoursGrids)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
