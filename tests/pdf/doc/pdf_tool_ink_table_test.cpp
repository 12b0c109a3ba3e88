/*
 * Checks what applyInkTable does to a page in two ways. The first test saves the changed document,
 * has Ghostscript separate it into plates and compares the ink at chosen points; it needs gs and a
 * Python with PIL. The last test registers a colour engine that only records its calls in gCall, a
 * global through which the test sets the engine's answer and reads what it was asked. Each case
 * opens the original file again, since applying a table changes the document.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// The ink (0-255) that Ghostscript's tiffsep puts at points of the page, per plate.
using Plates = std::map<std::string, std::vector<int>>;
// Returns, for each plate, one value per point in the order of the points. The script prints lines
// such as "Cyan|255 0 0", which are split at the bar below. Points count from the bottom left as
// in PDF, while image rows count from the top, so y = 125 becomes row 792 - 125 = 667; this needs
// a page 792 units high, drawn at 72 dpi. A plate image is white where there is no ink, hence 255
// minus the pixel.
Plates inkAt(const fs::path& file, const std::vector<std::pair<int, int>>& points,
             const fs::path& dir) {
    // Plates of an earlier run in the same directory are deleted first. Otherwise a plate that the
    // new file no longer has would still be found.
    std::ostringstream script;
    script << "import glob, os, re, subprocess, sys\nfrom PIL import Image\n"
              "out = sys.argv[2]\nos.makedirs(out, exist_ok=True)\n"
              "for f in glob.glob(os.path.join(out, 'p*.tif')):\n    os.remove(f)\n"
              "subprocess.run(['gs', '-q', '-dBATCH', '-dNOPAUSE', '-dSAFER', '-r72', "
              "'-sDEVICE=tiffsep', '-o', os.path.join(out, 'p.tif'), sys.argv[1]], check=True)\n"
              "for f in sorted(glob.glob(os.path.join(out, 'p(*).tif'))):\n"
              "    name = re.search(r'p\\((.*)\\)\\.tif', f).group(1)\n"
              "    im = Image.open(f).convert('L')\n"
              "    print(name + '|' + ' '.join(str(255 - im.getpixel((x, 792 - y))) for x, y in [";
    // Writes the points as Python tuples; the comma after the last one is allowed in a Python
    // list.
    for (const auto& [x, y] : points)
        script << "(" << x << "," << y << "),";
    script << "]))\n";
    const auto r =
        fptest::runProgram({fptest::python3(), "-c", script.str(), file.string(), dir.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    Plates plates;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t bar = line.find('|');
        // Lines without a bar are other output of the programs and are skipped.
        if (bar == std::string::npos)
            continue;
        const std::string name = line.substr(0, bar);
        std::istringstream in(line.substr(bar + 1));
        for (int v; in >> v;)
            plates[name].push_back(v);
    }
    return plates;
}

} // namespace

TEST(PDFToolInkTable, PlatesFollowTheTablesOutputsAndAliases) {
    fptest::TempDir dir;
    const fs::path original = dir / "inks.pdf";
    {
        TestDoc doc(1);
        // The CMYK equivalents of the two spots at full tint. They make it visible whether a spot
        // goes to a plate as a whole or is broken up into its equivalent.
        const double orange[4] = {0, 0.5, 1, 0}, green[4] = {1, 0, 1, 0};
        addSeparationSpace(doc, 0, "CS1", "Orange Spot", orange);
        addSeparationSpace(doc, 0, "CS2", "Green Spot", green);
        // Cyan, Magenta, the two spots and Black side by side.
        setContents(doc, 0,
                    "1 0 0 0 k 100 100 50 50 re f\n0 1 0 0 k 200 100 50 50 re f\n"
                    "/CS1 cs 1 scn 300 100 50 50 re f\n/CS2 cs 1 scn 400 100 50 50 re f\n"
                    "0 0 0 1 k 500 100 50 50 re f\n");
        doc.save(original);
    }
    // Each point lies 25 units inside one of the five 50-unit squares, so position n in a plate's
    // list belongs to the nth square.
    const std::vector<std::pair<int, int>> points = {
        {125, 125}, {225, 125}, {325, 125}, {425, 125}, {525, 125}};
    const Plates before = inkAt(original, points, dir.path());
    ASSERT_EQ(before.at("Cyan"), (std::vector<int>{255, 0, 0, 0, 0}));
    ASSERT_EQ(before.at("Orange Spot"), (std::vector<int>{0, 0, 255, 0, 0}));

    struct Case {
        const char* name;
        // Outputs by ink (-1: not in the table) and an alias of Green Spot.
        int cyan, black, orange, green;
        const char* greenAlias;
        // Plates to compare; one that is not listed is not checked. In the first case the orange
        // square gives 255 on Yellow and 0 on Magenta, so the spot moves as a whole and not as its
        // equivalent 0, 0.5, 1, 0. In the second case the green square joins the orange one on the
        // Orange Spot plate.
        Plates expected;
    } cases[] = {
        {"cyan ignored, orange on yellow, green ignored",
         kOutputIgnore,
         -1,
         kOutputYellow,
         kOutputIgnore,
         nullptr,
         {{"Cyan", {0, 0, 0, 0, 0}},
          {"Magenta", {0, 255, 0, 0, 0}},
          {"Yellow", {0, 0, 255, 0, 0}},
          {"Black", {0, 0, 0, 0, 255}}}},
        {"black ignored, green named as orange",
         kOutputSeparate,
         kOutputIgnore,
         kOutputSeparate,
         kOutputSeparate,
         "Orange Spot",
         {{"Cyan", {255, 0, 0, 0, 0}},
          {"Black", {0, 0, 0, 0, 0}},
          {"Orange Spot", {0, 0, 255, 255, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolOnFile tool(original);
        SColTable table;
        auto addInk = [&](const char* name, int output, const char* alias) {
            // An ink left out of the table has to stay as it is: Black is missing in the first
            // case and still prints at 255.
            if (output < 0)
                return;
            auto ink = std::make_unique<SColor>(name, 0, 0, nullptr, 0.0);
            ink->setOutput(output);
            if (alias)
                ink->setAlias(alias);
            table.add(std::move(ink));
        };
        addInk("Cyan", c.cyan, nullptr);
        addInk("Black", c.black, nullptr);
        addInk("Orange Spot", c.orange, nullptr);
        addInk("Green Spot", c.green, c.greenAlias);
        ASSERT_TRUE(tool.tool->applyInkTable(table, 0, 0)) << messages(tool.info);
        const fs::path file = dir / "applied.pdf";
        saveCopy(*tool.tool, file);
        EXPECT_EQ(checkAll(file), "");
        // The plates go into a subdirectory of their own, which the script creates and empties for
        // every case.
        const Plates after = inkAt(file, points, dir.path() / "x");
        for (const auto& [plate, values] : c.expected) {
            ASSERT_TRUE(after.count(plate)) << plate;
            EXPECT_EQ(after.at(plate), values) << plate;
        }
        // Holds for both cases: once the ink is ignored, once its content has moved to the plate
        // of its alias.
        EXPECT_FALSE(after.count("Green Spot"));
    }
}

// The page paints in RGB, where there is no cyan component to take out, so ignoring Cyan is
// refused with an error.
TEST(PDFToolInkTable, AProcessInkCannotLeaveRGBContent) {
    fptest::TempDir dir;
    const fs::path original = dir / "rgb.pdf";
    {
        TestDoc doc(1);
        setContents(doc, 0, "1 0 0 rg 100 100 50 50 re f\n");
        doc.save(original);
    }
    ToolOnFile tool(original);
    SColTable table;
    auto cyan = std::make_unique<SColor>("Cyan", 0, 0, nullptr, 0.0);
    cyan->setOutput(kOutputIgnore);
    table.add(std::move(cyan));
    EXPECT_FALSE(tool.tool->applyInkTable(table, 0, 0));
    EXPECT_TRUE(tool.info.hasErrors());
    // A table without changes to the process inks leaves such a page alone.
    SColTable plain;
    // This Cyan gets neither an output nor an alias, so the table asks for no change and the same
    // RGB page is accepted.
    plain.add(std::make_unique<SColor>("Cyan", 0, 0, nullptr, 0.0));
    ToolOnFile again(original);
    EXPECT_TRUE(again.tool->applyInkTable(plain, 0, 0)) << messages(again.info);
}

namespace {

// What the page colour engine was asked: the run's inks with their aliases.
struct EngineCall {
    int calls = 0;
    std::vector<std::string> inks;
    // What matchPages returns; a case sets it to false to play a failing engine.
    bool answer = true;
};
// Global because the engine is created by a plain factory function that is given no test state. It
// has to be reset before each case.
EngineCall gCall;

// Stands in for the colour engine: it changes no page, notes the call and the ink names, and gives
// the prepared answer.
class RecordingEngine : public CMMPageEngine {
public:
    bool matchPages(CmmPara*, int32_t*, int32_t, int32_t, SColTable* inks, InkDefinitions, uint8_t*,
                    RunMode, InkLooks, GrayObjects, const char*, const char*) override {
        ++gCall.calls;
        // A null ink table skips the loop, and the call is still counted.
        for (int i = 0; inks && i < inks->getCount(); ++i)
            gCall.inks.push_back(inks->at(i)->getName());
        return gCall.answer;
    }
};

std::unique_ptr<CMMPageEngine> makeRecordingEngine(PDFTool&, const char*, AnyInfo*, AnyAbort*,
                                                   AnyProgress*) {
    return std::make_unique<RecordingEngine>();
}

} // namespace

// A process ink printed as another ink is moved by the colour engine's ink-table run with the
// process inks alone (the spots were renamed before); other tables never start the engine; an
// engine failure fails the application.
TEST(PDFToolInkTable, AProcessInkPrintedAsAnotherGoesThroughTheColourEngine) {
    fptest::TempDir dir;
    const fs::path original = dir / "cmyk.pdf";
    {
        TestDoc doc(1);
        const double orange[4] = {0, 0.5, 1, 0};
        addSeparationSpace(doc, 0, "CS1", "Orange Spot", orange);
        setContents(doc, 0, "1 0 0 0 k 100 100 50 50 re f /CS1 cs 1 scn 200 100 50 50 re f\n");
        doc.save(original);
    }
    struct Case {
        const char* name;
        const char* cyanAlias;
        int cyanOutput;
        bool answer;
        int calls;
        bool ok;
    } cases[] = {
        {"cyan printed as magenta", "Magenta", kOutputSeparate, true, 1, true},
        {"cyan printed as a spot", "Orange Spot", kOutputSeparate, true, 1, true},
        {"cyan under its own name", "Cyan", kOutputSeparate, true, 0, true},
        {"cyan ignored", "Magenta", kOutputIgnore, true, 0, true},
        {"no alias", nullptr, kOutputSeparate, true, 0, true},
        {"the engine fails", "Magenta", kOutputSeparate, false, 1, false},
    };
    // Registered before any tool is opened, so all cases get the recording engine.
    registerCMMPageFactory(makeRecordingEngine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the call count and the ink names of the previous case, which would otherwise add
        // up.
        gCall = EngineCall{};
        gCall.answer = c.answer;
        ToolOnFile tool(original);
        SColTable table;
        auto cyan = std::make_unique<SColor>("Cyan", 0, 0, nullptr, 0.0);
        cyan->setOutput(c.cyanOutput);
        if (c.cyanAlias)
            cyan->setAlias(c.cyanAlias);
        table.add(std::move(cyan));
        table.add(std::make_unique<SColor>("Magenta", 0, 0, nullptr, 0.0));
        auto spot = std::make_unique<SColor>("Orange Spot", 0, 0, nullptr, 0.0);
        // The spot has an alias in every case. The cases expecting 0 calls therefore also show
        // that a renamed spot alone does not start the engine.
        spot->setAlias("Gold");
        table.add(std::move(spot));
        EXPECT_EQ(tool.tool->applyInkTable(table, 0, 0), c.ok) << messages(tool.info);
        EXPECT_EQ(gCall.calls, c.calls);
        EXPECT_EQ(tool.info.hasErrors(), !c.ok);
        // A name such as Gold would fail here: the alias of the spot must not turn up as an ink of
        // the run. Where the engine was not called, the list is empty and nothing is compared.
        for (const std::string& ink : gCall.inks)
            EXPECT_TRUE(ink == "Cyan" || ink == "Magenta" || ink == "Orange Spot") << ink;
    }
    // The registration outlives this test, so it is taken back for the tests that run after it in
    // the same program.
    registerCMMPageFactory(nullptr);
}
