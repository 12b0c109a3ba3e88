// Text to outlines over 200 pages of an embedded Type 1 font (40 lines of 60 characters a
// page) through PDFToolX, beside Ghostscript's pdfwrite without output fonts on the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "graphics/obj_font.h"
#include "graphics/obj_page_graphics.h"
#include "graphics/support/simple_font_dict.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/fonts/pdf_font.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace costest;

namespace {

const char* const kFont = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
constexpr int kPages = 200;

// The 200-page file, made once; empty when the font is missing.
const fs::path& textFile() {
    // The folder is static like the path, so the file stays available to both benchmarks.
    static fptest::TempDir dir;
    static fs::path file;
    // The path is set only at the very end, so an early return leaves it empty. Callers take an
    // empty path as a reason to skip, and a later call tries again.
    if (!file.empty() || !fs::exists(kFont))
        return file;
    // The host is bound before the document and its first Cos objects are made.
    bindHost();
    TestDoc d(kPages);
    fonttest::FontDict f(d.cos(), "Type1", "EmbedMe");
    graphicstest::describeSimpleFont(d.cos(), f);
    PDFFont font(ASAtomFromString("F1"), f.dict);
    AnyInfo info;
    if (!font.embedFontFile(kFont))
        return file;
    ObjRef<ObjFontSet> set = ObjRef<ObjFontSet>::adopt(
        new ObjFontSet(nullptr, &info, nullptr, MissingFonts::Reported, UnusableFonts::Reported));
    ObjFont* of = set->addFont(&font, &info, MissingFonts::Reported, UnusableFonts::Reported);
    // The range 32 to 126 covers every character code used in the text below.
    if (!of || !of->updateWidths(32, 126))
        return file;
    // Text starts at y = 760 and each T* moves down by the leading of 12, so the fortieth line
    // sits at 760 - 39 * 12 = 292.
    std::string content = "BT /F1 10 Tf 12 TL 40 760 Td\n";
    for (int line = 0; line < 40; ++line) {
        std::string text;
        for (int k = 0; k < 60; ++k)
            text += char('A' + (line * 7 + k * 3) % 58);
        // A backslash or an unbalanced parenthesis would change how the PDF string is read, as the
        // text is put between parentheses without escaping.
        for (char& c : text)
            if (c == '(' || c == ')' || c == '\\' || c == '[' || c == ']' || c == '^')
                c = 'x';
        content += "(" + text + ") Tj T*\n";
    }
    content += "ET\n";
    // Each page gets its own resources and content stream, but all refer to the one font
    // dictionary, so the font is embedded once.
    for (int p = 0; p < kPages; ++p) {
        CosObj res = CosNewDict(d.cos(), false, 1);
        CosObj fonts = CosNewDict(d.cos(), false, 1);
        CosDictPutKeyString(fonts, "F1", f.dict);
        CosDictPutKeyString(res, "Font", fonts);
        CosDictPutKeyString(d.page(p), "Resources", res);
        CosDictPutKeyString(d.page(p), "Contents", stream(d.cos(), content, dict(d.cos())));
    }
    file = dir / "text200.pdf";
    d.save(file);
    return file;
}

void BM_OutlineText200Pages(benchmark::State& state) {
    const fs::path& file = textFile();
    if (file.empty()) {
        state.SkipWithError("font missing");
        return;
    }
    // Page graphics are installed before the loop, ahead of the first outlineText call.
    installPageGraphics();
    fptest::TempDir out;
    for (auto _ : state) {
        AnyInfo info;
        // A new tool is made per iteration, so opening the file is timed as well and each pass
        // starts from the unconverted text.
        PDFToolX tool(FilePath(file.c_str()), FilePath((out / "o.pdf").c_str()),
                      FilePath(out.path().c_str()), &info);
        const bool changed = tool.outlineText(0, -1, {.type1 = true}, nullptr, nullptr);
        // Two things count as failure: a return value of false, meaning nothing was changed, and
        // errors collected in info.
        if (!changed || info.hasErrors())
            state.SkipWithError("outlining failed");
        benchmark::DoNotOptimize(changed);
    }
    state.counters["pages"] = kPages;
}
BENCHMARK(BM_OutlineText200Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GhostscriptNoOutputFonts200Pages(benchmark::State& state) {
    const fs::path& file = textFile();
    if (file.empty() || !fptest::haveProgram("gs")) {
        state.SkipWithError("font or gs missing");
        return;
    }
    fptest::TempDir out;
    const std::string target = "-sOutputFile=" + (out / "gs.pdf").string();
    for (auto _ : state) {
        // A new process per iteration, so program start and file reading belong to the measured
        // work.
        const fptest::RunResult r =
            fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                                "-dNoOutputFonts", target, file.string()});
        if (r.exitCode != 0)
            state.SkipWithError("gs failed");
    }
    state.counters["pages"] = kPages;
}
BENCHMARK(BM_GhostscriptNoOutputFonts200Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
