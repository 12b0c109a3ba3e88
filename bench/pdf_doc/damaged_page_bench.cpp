// A Ghostscript-made page whose Flate content is damaged part-way: the ink listing
// (getUsedColors) and the composite-to-separations run must end with the page's error at once
// instead of reading on. MuPDF's mutool draw and Ghostscript render the same damaged file in the
// same run for comparison, and the intact file is timed beside it. Args: where the damage
// starts, in tenths of the stored stream (0: the intact file), and the byte written (0 or 255).
// The counter "answered" is 1 when the call returned its failure (0 for the intact file, where
// it succeeds), "errors" the number of error messages in the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_x.h"
#include "support/test_support.h"

using namespace costest;
namespace fs = std::filesystem;

namespace {

fptest::TempDir& folder() {
    static fptest::TempDir dir;
    return dir;
}

// Three thousand small rectangles in CMYK and a Separation "Gold" on one page (a content stream
// of about 100 KB before compression), through Ghostscript's pdfwrite.
const fs::path& intactFile() {
    static const fs::path file = [] {
        std::string ps = "%!PS\n<< /PageSize [600 800] >> setpagedevice\n"
                         "/Gold [/Separation /Gold /DeviceCMYK "
                         "{dup 0 exch 0.3 mul exch 0.9 mul 0}] def\n"
                         "0 1 2999 { /i exch def\n"
                         "  i 3 mod 0 eq { i 3000 div 0 0 0 setcmykcolor } if\n"
                         "  i 3 mod 1 eq { Gold setcolorspace i 3000 div setcolor } if\n"
                         "  i 3 mod 2 eq { 0 0 i 3000 div 0.2 setcmykcolor } if\n"
                         "  newpath i 60 mod 10 mul i 60 idiv 16 mul 9 14 rectfill\n"
                         "} for\nshowpage\n";
        const fs::path out = folder() / "intact.pdf";
        const fs::path src = folder() / "intact.ps";
        fptest::writeFile(src, ps);
        auto gs = fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                      "-sDEVICE=pdfwrite", "-dCompressPages=true",
                                      "-sOutputFile=" + out.string(), src.string()});
        if (gs.exitCode != 0)
            std::fprintf(stderr, "Ghostscript failed: %s\n", gs.out.c_str());
        std::printf("intact: %s\n", out.c_str());
        return out;
    }();
    return file;
}

// The intact file with 16 bytes of its page's stored Flate data overwritten by the byte, from
// tenths/10 of its length on; made once per damage.
const fs::path& damagedFile(int tenths, int byte) {
    static std::map<int, fs::path> files;
    if (tenths == 0)
        return intactFile();
    const int key = tenths * 256 + byte;
    auto it = files.find(key);
    if (it != files.end())
        return it->second;
    bindHost();
    TestDoc doc(intactFile());
    CosObj contents = CosDictGetKeyString(doc.page(0), "Contents");
    if (CosObjGetType(contents) == CosArray)
        contents = CosArrayGet(contents, 0);
    std::string raw = streamData(contents, cosOpenRaw);
    const size_t from = raw.size() * size_t(tenths) / 10;
    for (size_t i = from; i < std::min(raw.size(), from + 16); ++i)
        raw[i] = char(byte);
    CosObj attrs = dict(doc.cos());
    CosDictPutKeyString(attrs, "Filter", name(doc.cos(), "FlateDecode"));
    CosDictPutKeyString(doc.page(0), "Contents", stream(doc.cos(), raw, attrs));
    const fs::path out =
        folder() / ("damaged" + std::to_string(tenths) + "_" + std::to_string(byte) + ".pdf");
    doc.save(out);
    std::printf("damaged at %d/10 by %d: %s (stored stream %zu bytes)\n", tenths, byte, out.c_str(),
                raw.size());
    return files[key] = out;
}

void BM_UsedColors(benchmark::State& state) {
    const fs::path& file = damagedFile(int(state.range(0)), int(state.range(1)));
    bindHost();
    bool answered = false;
    int errors = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AnyInfo info;
        PDFTool tool(FilePath(file.c_str()), FilePath(), FilePath(folder().path().c_str()), &info,
                     nullptr, nullptr, FilePath());
        state.ResumeTiming();
        SColTable table;
        bool overprint = false, knockout = false;
        answered = !tool.getUsedColors(&table, 0, 0, &overprint, &knockout, 0);
        state.PauseTiming();
        errors = info.errors();
        state.ResumeTiming();
    }
    state.counters["answered"] = answered;
    state.counters["errors"] = errors;
}

void BM_CompDocToSeps(benchmark::State& state) {
    const fs::path& file = damagedFile(int(state.range(0)), int(state.range(1)));
    bindHost();
    bool answered = false;
    int errors = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AnyInfo info;
        PDFToolX tool(FilePath(file.c_str()), FilePath(), FilePath(folder().path().c_str()), &info);
        state.ResumeTiming();
        answered = tool.CompDocToSeps(nullptr, nullptr) == 0;
        state.PauseTiming();
        errors = info.errors();
        state.ResumeTiming();
    }
    state.counters["answered"] = answered;
    state.counters["errors"] = errors;
}

// The peers render the page at 72 dpi; "exit" is their exit code.
void BM_MutoolDraw(benchmark::State& state) {
    const fs::path& file = damagedFile(int(state.range(0)), int(state.range(1)));
    const std::string out = (folder() / "mutool.pgm").string();
    int exitCode = 0;
    for (auto _ : state)
        exitCode =
            fptest::runProgram({"mutool", "draw", "-q", "-r", "72", "-o", out, file.string()})
                .exitCode;
    state.counters["exit"] = exitCode;
}

void BM_GhostscriptTiffsep(benchmark::State& state) {
    const fs::path& file = damagedFile(int(state.range(0)), int(state.range(1)));
    const std::string out = (folder() / "gs%d.tif").string();
    int exitCode = 0;
    for (auto _ : state)
        exitCode =
            fptest::runProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=tiffsep",
                                "-r72", "-sOutputFile=" + out, file.string()})
                .exitCode;
    state.counters["exit"] = exitCode;
}

void damageArgs(benchmark::internal::Benchmark* b) {
    b->Args({0, 0});
    for (int tenths : {1, 5})
        for (int byte : {0, 255})
            b->Args({tenths, byte});
}

} // namespace

BENCHMARK(BM_UsedColors)->Apply(damageArgs)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompDocToSeps)->Apply(damageArgs)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MutoolDraw)->Apply(damageArgs)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GhostscriptTiffsep)->Apply(damageArgs)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
