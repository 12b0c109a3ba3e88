// The document services that read page content by roads of their own, over the hand-made hostile
// and damaged pages (tests/support/hostile_pages.py): view images (view acceleration, compare),
// the colour scan (compare, separations), screening, version views, a page's version, the wire
// frame, separating a composite page into plates and making separated pages composite again
// (the plates made by the separation run itself over a clean page, then given the hostile
// page's content by pikepdf, makeGraftedPlates). Each refuses a page whose content cycles or
// nests too deep with the text every batch command gives, and refuses a damaged page naming the
// page and the damage as they do, or (the renderers' roads) draws what the renderer takes of
// it. A refusal leaves the document as it was (qpdf --json of a copy saved before and after),
// records and resources included. Thirty-nine nested forms and shared resources pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "color/s_col_table.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_x.h"
#include "pdf/doc/screening_params.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/hostile_pages.h"

namespace fs = std::filesystem;
using namespace doctest;

namespace {

struct Engine {
    const char* name;
    std::function<bool(PDFTool&)> run;
    // Hands the page to the renderer, which draws what it takes of damaged content.
    bool renders = false;
    // Runs over separated pages: the hostile page's content on the plates of a clean page.
    bool separated = false;
};

bool viewImages(PDFTool& tool) {
    int32_t count = 0;
    return tool.makeViewImages(0, 0, &count, 36, 512, nullptr, nullptr, nullptr) && count == 1;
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

// The base version of the page, every process ink kept.
bool version(PDFTool& tool) {
    PDFToolX x(tool);
    SColTable inks(20);
    inks.addProcessColors();
    return x.makeVersionWithOptions(0, 0, inks, 0, PDFToolX::VersionRole::Base, "Base", -1, nullptr,
                                    nullptr) &&
           !tool.getInfo()->hasErrors();
}

bool wireFrame(PDFTool& tool) {
    return tool.makeWireFrame(0, PageViews::Kept) && !tool.getInfo()->hasErrors();
}

bool separate(PDFTool& tool) {
    PDFToolX x(tool);
    return x.CompDocToSeps(nullptr, nullptr) > 0 && !tool.getInfo()->hasErrors();
}

bool composite(PDFTool& tool) {
    int32_t count = 0;
    return tool.SepsToComp(&count, nullptr, PDFTool::PlateSet::Declared) && count > 0;
}

const Engine kEngines[] = {
    {"view images", viewImages, true},
    {"colour scan", usedColours},
    {"screening", screening},
    {"version views", versionViews, true},
    {"version", version},
    {"wire frame", wireFrame},
    {"separate", separate},
    {"composite", composite, false, true},
};

// A message 200 naming the refusal (the services name the page before it, or leave it to the
// run that holds the page).
bool refused(const AnyInfo& info, const std::string& says) {
    for (const std::string& t : messageTexts(info, 200))
        if (t == says || t == "page 1: " + says || t.find(says) != std::string::npos)
            return true;
    return false;
}

// The document as a copy of it reads, its objects as qpdf has them.
std::string stateOf(PDFTool& tool, const fs::path& copy) {
    saveCopy(tool, copy);
    return fptest::qpdfState(copy);
}

struct PageCase {
    std::string file;
    std::string says; // after "page N: " for hostile pages, with it for damaged ones; "" passes
    bool damaged = false;
};

void expectEngines(const fs::path& dir, const std::vector<PageCase>& cases) {
    std::vector<std::string> names;
    for (const PageCase& c : cases)
        names.push_back(c.file);
    ASSERT_EQ(makeGraftedPlates(dir, names), "");
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.file);
        for (const Engine& e : kEngines) {
            SCOPED_TRACE(e.name);
            const fs::path file = e.separated ? graftedPlates(dir, c.file) : dir / c.file;
            if (!fs::exists(file))
                continue;
            ToolOnFile t(file);
            ASSERT_TRUE(t.tool->getPDDoc());
            const std::string before = stateOf(*t.tool, dir / "before.pdf");
            const bool ok = e.run(*t.tool);
            // The renderer draws what it takes of damaged content.
            if (c.says.empty() || (c.damaged && e.renders)) {
                EXPECT_TRUE(ok) << messages(t.info);
                EXPECT_FALSE(t.info.hasErrors()) << messages(t.info);
                continue;
            }
            EXPECT_FALSE(ok) << messages(t.info);
            EXPECT_TRUE(refused(t.info, c.says)) << messages(t.info);
            EXPECT_TRUE(fptest::sameText(before, stateOf(*t.tool, dir / "after.pdf")));
        }
    }
}

} // namespace

TEST(ContentWalkEngines, EveryServiceRefusesCyclesAndDeepNestingAndLeavesTheDocument) {
    fptest::TempDir dir;
    const auto made = fptest::makeHostilePages(dir.path());
    ASSERT_EQ(made.exitCode, 0) << made.out;
    std::vector<PageCase> cases;
    for (const fptest::HostilePage& h : fptest::kHostilePages)
        cases.push_back({h.file, h.says});
    expectEngines(dir.path(), cases);
}

TEST(ContentWalkEngines, EveryServiceRefusesDamagedContentOrDrawsItAndLeavesTheDocument) {
    fptest::TempDir dir;
    const auto made = fptest::makeHostilePages(dir.path(), true);
    ASSERT_EQ(made.exitCode, 0) << made.out;
    std::vector<PageCase> cases;
    // The one-page files: what the services judge is their first page.
    for (const fptest::DamagedPage& d : fptest::kDamagedPages)
        if (d.says.rfind("page 1: ", 0) == 0 || d.says.empty())
            cases.push_back({d.file, d.says, true});
    expectEngines(dir.path(), cases);
}
