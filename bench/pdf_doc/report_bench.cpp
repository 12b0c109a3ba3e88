// Report pages and rasters: a day's processing log of 1,000 runs (the time of one run: start
// line, three messages, end line with the save and reopening), and the separations of a page of
// eight spot inks at 300 dpi beside Ghostscript's tiffsep of the same page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_log.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"
#include "pdf/doc/sep_raster.h"
#include "support/test_support.h"

using namespace costest;

namespace {

fptest::TempDir& folder() {
    static fptest::TempDir dir;
    return dir;
}

void BM_LogDayOfRuns(benchmark::State& state) {
    bindHost();
    const int runs = static_cast<int>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        const auto logs = folder() / ("logs" + std::to_string(round++));
        std::filesystem::create_directories(logs);
        PDFLog log(FilePath(folder().path().c_str()), FilePath(logs.c_str()), "Color Tool", "2.1",
                   30, true, 0, nullptr, false, nullptr);
        for (int i = 0; i < runs; ++i) {
            const std::string job = "job " + std::to_string(i);
            log.writeStart(nullptr, job.c_str());
            log.writeMessage(0, "Pages converted: 12", BatchLog::Unstarted::Skipped);
            log.writeMessage(1, "An image of 72 dpi is below the output resolution",
                             BatchLog::Unstarted::Skipped);
            log.writeMessage(2, "The spot colour PANTONE 185 C has no definition",
                             BatchLog::Unstarted::Skipped);
            log.writeEnd(BatchLog::LogPage::Closed, nullptr);
        }
        if (round == 1)
            std::printf("log: %s\n", log.filePath().c_str());
    }
    state.SetItemsProcessed(state.iterations() * runs);
}
BENCHMARK(BM_LogDayOfRuns)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

const char* const kSpots[8] = {"Orange", "Green",  "Violet", "Gold",
                               "Silver", "Copper", "Rubine", "Varnish"};

// A page of the four process inks and eight spots in overlapping bands.
const std::string& spotPage() {
    static std::string path = [] {
        TestDoc doc(1);
        CosDoc c = doc.cos();
        std::string content =
            "0.7 0.1 0 0 k 20 20 572 200 re f\n0 0.6 0.9 0.1 k 20 240 572 200 re f\n";
        CosObj spaces = CosNewDict(c, false, 8);
        for (int i = 0; i < 8; ++i) {
            const double cmyk[4] = {0.1 * i, 0.5, 0.1 * (8 - i), 0};
            const ASAtom a = ASAtomFromString(kSpots[i]);
            PDFCSpace space;
            space.makeDeviceN(c, ASAtomNull, 1, &a, &cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
            const std::string key = "CS" + std::to_string(i);
            CosDictPutKeyString(spaces, key.c_str(), space.object());
            content += "/" + key + " cs 0." + std::to_string(3 + i % 7) + " scn " +
                       std::to_string(30 + 70 * i) + " 100 50 600 re f\n";
        }
        CosObj res = CosNewDict(c, false, 1);
        CosDictPutKeyString(res, "ColorSpace", spaces);
        CosDictPutKeyString(doc.page(0), "Resources", res);
        CosDictPutKeyString(doc.page(0), "Contents", stream(c, content, CosNewDict(c, false, 0)));
        const auto file = folder() / "spots.pdf";
        doc.save(file);
        std::printf("spots: %s\n", file.c_str());
        return file.string();
    }();
    return path;
}

void BM_EightSpotSeparations(benchmark::State& state) {
    bindHost();
    AnyInfo info;
    PDFTool tool(FilePath(spotPage().c_str()), &info);
    SColTable inks;
    for (const char* name : {"Cyan", "Magenta", "Yellow", "Black"})
        inks.add(std::make_unique<SColor>(name, kColorNormal, 0, nullptr, 0.0));
    for (const char* name : kSpots)
        inks.add(std::make_unique<SColor>(name, kColorNormal, 0, nullptr, 0.0));
    const double box[4] = {0, 0, 612, 792};
    for (auto _ : state) {
        SepRaster raster(tool, 0, inks, box, static_cast<double>(state.range(0)), 0);
        benchmark::DoNotOptimize(raster.data());
        if (raster.channelCount() != 12)
            state.SkipWithError("the separations failed");
    }
}
BENCHMARK(BM_EightSpotSeparations)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_GhostscriptTiffsep(benchmark::State& state) {
    const std::string out = (folder() / "gs").string();
    std::filesystem::create_directories(out);
    for (auto _ : state) {
        const auto r = fptest::runProgram({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER",
                                           "-r" + std::to_string(state.range(0)),
                                           "-sDEVICE=tiffsep", "-o", out + "/p.tif", spotPage()});
        if (r.exitCode != 0)
            state.SkipWithError("gs failed");
    }
}
BENCHMARK(BM_GhostscriptTiffsep)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
