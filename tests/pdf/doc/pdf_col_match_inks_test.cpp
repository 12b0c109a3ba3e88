// Matching pages to an ink table: the parameter set, the inks and the page names the page
// colour engine sees.
#include "pdf/doc/pdf_col_match.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;

namespace {

// What the engine was handed. The optionals stay empty until it runs, so a test can tell a run
// that did not reach the engine from one with default settings.
struct Seen {
    std::optional<CmmPara> para;
    std::vector<std::string> inks;
    std::vector<int> outputs;
    std::vector<double> oldBlue;
    std::optional<CMMPageEngine::InkDefinitions> inkOption;
    std::optional<CMMPageEngine::RunMode> record;
};
// Global because the tool builds the engine itself, through the factory, and the tests get no
// pointer to it. Names and outputs are appended to the lists, so each case starts by resetting it.
Seen gSeen;

// Changes nothing and reports success, so whatever differs in the document or the table afterwards
// is the tool's own work.
class InkEngine : public CMMPageEngine {
public:
    bool matchPages(CmmPara* para, int32_t*, int32_t, int32_t, SColTable* inks,
                    InkDefinitions inkOption, uint8_t*, RunMode record, InkLooks, GrayObjects,
                    const char*, const char*) override {
        // Stored as a copy, so the tests can read the parameters after the run has ended.
        gSeen.para = *para;
        gSeen.inkOption = inkOption;
        gSeen.record = record;
        for (int i = 0; inks && i < inks->getCount(); ++i) {
            gSeen.inks.push_back(inks->at(i)->getName());
            gSeen.outputs.push_back(inks->at(i)->getOutput());
        }
        return true;
    }
};

std::unique_ptr<CMMPageEngine> makeInkEngine(PDFTool&, const char*, AnyInfo*, AnyAbort*,
                                             AnyProgress*) {
    return std::make_unique<InkEngine>();
}

// Needs at least four values: the count 4 is passed with a bare pointer, so a shorter list would
// be read past its end.
std::unique_ptr<SColor> cmykInk(const char* name, std::initializer_list<double> v) {
    std::vector<double> values(v);
    return std::make_unique<SColor>(name, 0, 4, values.data(), -1.0);
}

} // namespace

TEST(PDFColMatch, MatchToInkTable) {
    struct Case {
        const char* label;
        bool blackAliased;
    };
    for (const Case& k : {Case{"black overprints", false}, Case{"black aliased", true}}) {
        SCOPED_TRACE(k.label);
        registerCMMPageFactory(makeInkEngine);
        gSeen = Seen{};
        fptest::TempDir dir;
        TestDoc doc(1);
        const double red[4] = {0, 0.9, 0.8, 0};
        const double blue[4] = {1, 0.7, 0, 0};
        // A Separation array holds its colorant name at index 1, which is what the renaming checks
        // at the end read.
        CosObj spot = addSeparationSpace(doc, 0, "CS0", "PANTONE 185 C", red);
        CosObj oldBlue = addSeparationSpace(doc, 0, "CS1", "Old Blue", blue);
        setContents(doc, 0, "/CS0 cs 1 scn 0 0 50 50 re f /CS1 cs 1 scn 50 0 50 50 re f\n");
        AnyInfo info;
        PDFColMatch tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr,
                         FilePath());

        SColTable table;
        table.add(cmykInk("Cyan", {1, 0, 0, 0}));
        auto magenta = cmykInk("Magenta", {0, 1, 0, 0});
        magenta->setOutput(kOutputProcess);
        table.add(std::move(magenta));
        table.add(cmykInk("Yellow", {0, 0, 1, 0}));
        auto black = cmykInk("Black", {0, 0, 0, 1});
        // Set in both cases; what differs below comes from the alias alone. With the plain name
        // the two overprint flags are on and the limit is 0, with "Deep Black" the flags are off
        // and the limit is 10000.
        black->setOverprint(0);
        if (k.blackAliased)
            black->setAlias("Deep Black");
        table.add(std::move(black));
        auto pantone = cmykInk("PANTONE 185 C", {0, 0.9, 0.8, 0});
        pantone->setAlias("Red Spot");
        table.add(std::move(pantone));
        auto onto = cmykInk("Old Blue", {1, 0.7, 0, 0});
        // An alias that is the name of another ink in the table prints this ink onto that one.
        // "Red Spot" above matches no ink and is a plain renaming.
        onto->setAlias("Magenta");
        table.add(std::move(onto));

        ASSERT_TRUE(tool.matchToInkTable(table, 0, 0)) << messages(info);
        ASSERT_TRUE(gSeen.para.has_value());
        const CmmPara& p = *gSeen.para;
        EXPECT_EQ(gSeen.inkOption, CMMPageEngine::InkDefinitions::Table);
        EXPECT_EQ(gSeen.record, CMMPageEngine::RunMode::Apply);
        EXPECT_FALSE(p.toGrayRGB);
        EXPECT_FALSE(p.whiteKO);
        EXPECT_EQ(p.cmykOPM, 0);
        EXPECT_EQ(p.blackOvp, !k.blackAliased);
        EXPECT_EQ(p.ovpGray, !k.blackAliased);
        EXPECT_EQ(p.blackLimit, k.blackAliased ? 10000 : 0);
        EXPECT_TRUE(p.spotMap);
        // Aliases resolved: the ink printed onto Magenta is gone, the spot has its new name.
        const std::vector<std::string> expected = {
            "Cyan", "Magenta", "Yellow", k.blackAliased ? "Deep Black" : "Black", "Red Spot"};
        EXPECT_EQ(gSeen.inks, expected);
        // The page names follow the table.
        EXPECT_EQ(atomText(CosArrayGet(spot, 1)), "Red Spot");
        EXPECT_EQ(atomText(CosArrayGet(oldBlue, 1)), "Magenta");
        // The table given stays as it was.
        EXPECT_STREQ(table.find("Old Blue")->getAlias(), "Magenta");
        EXPECT_EQ(table.find("Old Blue")->getOutput(), kOutputSeparate);
        // The factory is process-wide, so it is taken away again before other tests run.
        registerCMMPageFactory(nullptr);
    }
}

TEST(PDFColMatch, InkPrintedOntoAProcessInkTakesItsValuesAndPlate) {
    // The tool keeps the adapted table the engine worked with.
    // Printing onto a plate is the plate as alias with the output Separate; an ignored target
    // makes the ink ignored (and drops its alias).
    struct Case {
        // Each row gives the target and its output, then the name and the output Spot A must have
        // afterwards.
        const char* target;
        int targetOutput;
        const char* name;
        int output;
    };
    const Case cases[] = {
        {"Cyan", kOutputProcess, "Cyan", kOutputSeparate},
        {"Magenta", kOutputProcess, "Magenta", kOutputSeparate},
        {"Yellow", kOutputProcess, "Yellow", kOutputSeparate},
        {"Black", kOutputProcess, "Black", kOutputSeparate},
        {"Black", kOutputIgnore, "Spot A", kOutputIgnore},
        {"Spot B", kOutputProcess, "Spot B", kOutputProcess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.targetOutput));
        registerCMMPageFactory(makeInkEngine);
        gSeen = Seen{};
        fptest::TempDir dir;
        TestDoc doc(1);
        AnyInfo info;
        PDFColMatch tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr,
                         FilePath());
        SColTable table;
        // These inks share the same components, ending in 0.4, while Spot A starts as pure cyan
        // with 0 there. Finding 0.4 at the end shows that the target's values were taken over, in
        // the ignored row as well.
        for (const char* n : {"Cyan", "Magenta", "Yellow", "Black", "Spot B"}) {
            auto ink = cmykInk(n, {0.1, 0.2, 0.3, 0.4});
            if (!std::strcmp(n, c.target))
                ink->setOutput(c.targetOutput);
            table.add(std::move(ink));
        }
        // A create colour keeps the ink in the table after its alias is resolved.
        auto ink = cmykInk("Spot A", {1, 0, 0, 0});
        ink->setAlias(c.target);
        // release() gives up the colour and Adopted passes its ownership to the ink, so nothing
        // here may delete it.
        ink->setCreateColor(cmykInk("Spot A", {1, 0, 0, 0}).release(), SColor::Kept::Adopted);
        table.add(std::move(ink));
        ASSERT_TRUE(tool.matchToInkTable(table, 0, 0)) << messages(info);
        const SColTable* used = tool.getColorTable();
        ASSERT_NE(used, nullptr);
        // Spot A was added last and is looked up by position, since its name may have changed to
        // that of the target.
        const SColor* adapted = used->at(used->getCount() - 1);
        EXPECT_STREQ(adapted->getName(), c.name);
        EXPECT_EQ(adapted->getOutput(), c.output);
        EXPECT_NEAR(adapted->getComponent(3), 0.4, 1e-9);
        registerCMMPageFactory(nullptr);
    }
}
