// CFF2 die lines: a dense die sheet (a grid of boxes, each with four straight edges, four corner
// arcs and a creased flap) read into a page, and that page exported back as a CFF2 file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/cff2_converter.h"
#include "pdf/doc/pdf_tool.h"
#include "support/test_support.h"

using namespace costest;

namespace {

// n x n boxes of 30 x 20 mm with 3 mm corner radii, 35 mm apart.
std::string denseDie(int n) {
    std::string text = "$BOF\nV2\nORDER\nEND\nMAIN,Dense\nUM\nLL,0,0\n";
    char line[160];
    // The sheet's upper right corner leaves 5 mm beyond the last box: for n = 10 it is 360, and
    // the last box starts at 10 + 35 * 9 = 325 and ends at 355.
    std::snprintf(line, sizeof line, "UR,%d,%d\nSCALE,1,1\n", 35 * n + 10, 35 * n + 10);
    text += line;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = 10 + 35.0 * i, y = 10 + 35.0 * j, r = 3;
            const double w = 30, h = 20;
            // Each straight edge stops r short of the box's corners, leaving room for the arcs.
            // The edges run round the box from the bottom through right and top to the left, each
            // ending where the next corner's arc starts.
            std::snprintf(line, sizeof line, "L,1,1,0,%.2f,%.2f,%.2f,%.2f\n", x + r, y, x + w - r,
                          y);
            text += line;
            std::snprintf(line, sizeof line, "L,1,1,0,%.2f,%.2f,%.2f,%.2f\n", x + w, y + r, x + w,
                          y + h - r);
            text += line;
            std::snprintf(line, sizeof line, "L,1,1,0,%.2f,%.2f,%.2f,%.2f\n", x + w - r, y + h,
                          x + r, y + h);
            text += line;
            std::snprintf(line, sizeof line, "L,1,1,0,%.2f,%.2f,%.2f,%.2f\n", x, y + h - r, x,
                          y + r);
            text += line;
            // Each row holds an arc's start, end and centre. In the first box (x = y = 10) the
            // first arc goes from (37, 10) to (40, 13) about (37, 13), so both ends lie 3 mm from
            // the centre.
            const double corners[4][6] = {
                {x + w - r, y, x + w, y + r, x + w - r, y + r},
                {x + w, y + h - r, x + w - r, y + h, x + w - r, y + h - r},
                {x + r, y + h, x, y + h - r, x + r, y + h - r},
                {x, y + r, x + r, y, x + r, y + r}};
            for (const auto& c : corners) {
                std::snprintf(line, sizeof line, "A,1,1,0,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,1\n", c[0],
                              c[1], c[2], c[3], c[4], c[5]);
                text += line;
            }
            // The crease differs from the edges in its third field, 2 instead of 1, and crosses
            // the full width at half height, meeting both side edges.
            std::snprintf(line, sizeof line, "L,1,2,0,%.2f,%.2f,%.2f,%.2f\n", x, y + h / 2, x + w,
                          y + h / 2);
            text += line;
        }
    return text + "END\n$EOF\n";
}

SColTable dieInks() {
    SColTable inks;
    const double cmyk[4] = {0, 1, 1, 0};
    // Only the first element needs to spell out std::pair: the list's element type is deduced from
    // it, and the second then converts to that type.
    for (auto [name, purpose] : {std::pair{"CFF2-Cutting", 101}, {"CFF2-Creasing", 102}}) {
        auto ink = std::make_unique<SColor>(name, kColorDieline, 4, cmyk, -1.0);
        ink->setPurpose(purpose);
        inks.add(std::move(ink));
    }
    return inks;
}

// The text is built once outside the loop, while every iteration starts from a new tool and
// converter, so their construction and destruction are part of the time.
void BM_CFF2ReadDenseDie(benchmark::State& state) {
    bindHost();
    const std::string text = denseDie(int(state.range(0)));
    for (auto _ : state) {
        AnyInfo info;
        PDFTool tool(nullptr, FilePath(), &info, nullptr, nullptr, FilePath());
        CFF2Converter converter(text.data(), text.size());
        benchmark::DoNotOptimize(converter.convert(tool, -1));
    }
    // Nine records a box, four edges, four arcs and a crease: 900 for n = 10 and 14,400 for n =
    // 40.
    state.counters["records"] = double(state.range(0) * state.range(0) * 9);
}

// The page is converted once before the loop, so the time covers the export alone; each iteration
// writes to the same path.
void BM_CFF2ExportDensePage(benchmark::State& state) {
    bindHost();
    fptest::TempDir dir;
    const std::string text = denseDie(int(state.range(0)));
    AnyInfo info;
    PDFTool tool(nullptr, FilePath(), &info, nullptr, nullptr, FilePath());
    CFF2Converter converter(text.data(), text.size());
    if (!converter.convert(tool, -1)) {
        state.SkipWithError("conversion failed");
        return;
    }
    SColTable inks = dieInks();
    const std::string out = (dir / "dense.cf2").string();
    for (auto _ : state)
        benchmark::DoNotOptimize(tool.writePageToFile(0, inks, FilePath(out.c_str()), 1, 0, "D"));
    state.counters["records"] = double(state.range(0) * state.range(0) * 9);
}

} // namespace

BENCHMARK(BM_CFF2ReadDenseDie)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CFF2ExportDensePage)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
