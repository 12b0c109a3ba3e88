// The document services that read page content by roads of their own, over the hand-made
// hostile pages (tests/support/hostile_pages.py): view images (view acceleration, compare), the
// colour scan (compare), screening and version views.
// Each refuses a page whose content cycles or nests too deep with the text
// every batch command gives, and leaves the document drawing as it did (mutool's rendering of
// a saved copy is the input's); thirty-nine nested forms and shared resources pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "color/s_col_table.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/screening_params.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/hostile_pages.h"

namespace fs = std::filesystem;
using namespace doctest;

namespace {

struct Engine {
    const char* name;
    std::function<bool(PDFTool&)> run;
    // The page draws as it did after the refusal. The version views set the pages' reset
    // graphics state before they render, and keep it: mutool then draws the page with
    // overprint simulation.
    bool keepsDrawing = true;
};

bool viewImages(PDFTool& tool) {
    int32_t count = 0;
    return tool.makeViewImages(0, 0, &count, 36, 512, false, nullptr, true, nullptr, nullptr) &&
           count == 1;
}

bool usedColours(PDFTool& tool) {
    SColTable inks(20);
    return tool.getUsedColors(&inks, 0, 0);
}

bool screening(PDFTool& tool) {
    ScreeningParams am;
    SColTable table;
    am.setDefault(table);
    const ScreeningParams* params[6] = {&am, &am, &am, &am, &am, &am};
    const SColTable* tables[6] = {&table, &table, &table, &table, &table, &table};
    return tool.applyScreening(0, 0, params, tables, nullptr, nullptr) >= 0 &&
           !tool.getInfo()->hasErrors();
}

bool versionViews(PDFTool& tool) {
    return tool.makeVersionViews({0, 0, "CropBox", 36.0, false, false, nullptr, nullptr});
}

const Engine kEngines[] = {
    {"view images", viewImages},
    {"colour scan", usedColours},
    {"screening", screening},
    {"version views", versionViews, false},
};

// A message 200 naming the refusal (the services name the page before it, or leave it to the
// run that holds the page).
bool refused(const AnyInfo& info, const std::string& says) {
    for (const std::string& t : messageTexts(info, 200))
        if (t == says || t == "page 1: " + says)
            return true;
    return false;
}

// mutool's rendering of the page at 36 dpi, as a digest of its pixels.
size_t rendered(const fs::path& file) {
    const fs::path pixels = file.string() + ".pgm";
    fptest::runProgram(
        {"mutool", "draw", "-q", "-r", "36", "-c", "gray", "-o", pixels.string(), file.string()});
    return std::hash<std::string>()(fptest::readFile(pixels));
}

} // namespace

TEST(ContentWalkEngines, EveryServiceRefusesCyclesAndDeepNestingWithTheBatchCommandsText) {
    fptest::TempDir dir;
    const auto made = fptest::makeHostilePages(dir.path());
    ASSERT_EQ(made.exitCode, 0) << made.out;
    for (const fptest::HostilePage& h : fptest::kHostilePages) {
        SCOPED_TRACE(h.file);
        const fs::path file = dir / h.file;
        const size_t before = rendered(file);
        for (const Engine& e : kEngines) {
            SCOPED_TRACE(e.name);
            ToolOnFile t(file);
            ASSERT_TRUE(t.tool->getPDDoc());
            const bool ok = e.run(*t.tool);
            if (h.says.empty()) {
                EXPECT_FALSE(t.info.hasErrors()) << messages(t.info);
                continue;
            }
            EXPECT_FALSE(ok) << messages(t.info);
            EXPECT_TRUE(refused(t.info, h.says)) << messages(t.info);
            const fs::path copy = dir / (std::string(e.name) + "-" + h.file);
            if (!e.keepsDrawing)
                continue;
            saveCopy(*t.tool, copy);
            EXPECT_EQ(rendered(copy), before);
        }
    }
}
