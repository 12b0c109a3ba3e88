// The settings engines: the page-box engine's box, transform and marks runs over 1,000 pages
// beside qpdf turning the same pages (--rotate=+90), and the first load of a colour pool of 300
// tables of 2,000 colours beside xmllint --noout reading the same files.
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
#include "settings/page_box_set.h"
#include "support/test_support.h"
#include "base/fp_string_table.h"
#include "toolui/color_table_list.h"
#include "toolui/settings_file.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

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
        doc.save(file);
    }
    fptest::TempDir dir;
    AnyInfo info;
    costest::TestDoc doc;
    PDFTool tool;
    fs::path file;
};

PageRange allPages() {
    return PageRange(kPages, PageRange::kPageList, 0, kPages - 1, 0);
}

void BM_PageBoxSetTrimBoxWithAdjustment(benchmark::State& state) {
    Pages p;
    PageBoxSet set;
    set.setAdjustFlags(true, true);
    const double trim[4] = {20, 20, 200, 270};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            set.setBoxOnRange(&p.tool, allPages(), "TrimBox", kUnitMM, trim, false, true));
        set.writeBoxes(&p.tool);
    }
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_PageBoxSetTrimBoxWithAdjustment)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    for (auto _ : state)
        fptest::runProgram({"qpdf", "--rotate=+90", p.file.string(), out});
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(BM_QpdfRotate)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kTables = 300;
constexpr int kColours = 2000;

// A pool of 300 XML colour tables of 2,000 colours each in a user-data folder of its own.
struct Pool {
    Pool() : own(plugin.path().string()) {
        fs::create_directories(user.path() / "Config");
        const fs::path pool = user.path() / "ColorTables";
        fs::create_directories(pool);
        char line[160];
        for (int t = 0; t < kTables; ++t) {
            std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ColorTable Name=\"T" +
                               std::to_string(t) + "\">\n";
            for (int c = 0; c < kColours; ++c) {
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

Pool& pool() {
    static Pool p;
    return p;
}

void BM_ColorTablesFirstLoad(benchmark::State& state) {
    Pool& p = pool();
    int colours = 0;
    for (auto _ : state) {
        ReadSettings("Folioprep21.prefs");
        const ColorBookList* list = GetColorTableList();
        colours = 0;
        for (int i = 0; list && i < list->count(); ++i)
            colours += list->at(i)->colorCount();
        ReleaseColorTableList(false);
        WriteSettings();
    }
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
    argv.insert(argv.end(), p.files.begin(), p.files.end());
    for (auto _ : state)
        fptest::runProgram(argv);
}
BENCHMARK(BM_XmllintNoout)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
BENCHMARK_MAIN();
