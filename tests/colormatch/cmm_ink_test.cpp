// Spot colours as inks in a conversion run: the classification of colorants by an ink table,
// inks defined by Lab values that the spot engine converts over their paper, n-colour targets
// that carry their own inks beside the spots that stay, and overprint-mode-1 plates of spaces
// converted whole. Oracles: lcms2's transicc for the written numbers, Ghostscript's tiffsep for
// the plates, qpdf/mutool for the saved files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "color/cmm_para.h"
#include "color/colorant_map.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cmm_page.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/support/doc_fixture.h"
#include "cmm_test_support.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

using cmmtest::colours;
using cmmtest::goldInk;
using cmmtest::goldSpace;
using cmmtest::resourcesWith;
using cmmtest::spotSpace;

using cmmtest::colorantNames;
using cmmtest::fogra;
using cmmtest::kSRGB;

fs::path profiles() {
    return fptest::binaryDir() / "resources/profiles";
}

std::string sevenColour() {
    return (profiles() / "test_7CLR.icc").string();
}

// lcms2's separation of a Lab value (D50) into a profile's device values 0..1, relative
// colorimetric unless an intent is given (ours: 0 absolute, 1 relative, 2 perceptual).
std::vector<double> labThrough(const std::string& profile, const double lab[3], int intent = 1) {
    return cmmtest::transiccAs("*Lab", cmmtest::IccForm::Lab, profile, cmmtest::IccForm::Percent,
                               intent, {lab[0], lab[1], lab[2]});
}

CosObj pageSpace(TestDoc& doc, const char* key) {
    return CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(doc.page(0), "Resources"), "ColorSpace"), key);
}

struct Engine {
    explicit Engine(int pages = 1)
        : doc(pages),
          tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath()) {
        para.setProfile(kSRGB, nullptr, CmmPara::kRGBGraphic, CmmPara::ProfileCheck::None);
        para.setProfile(kSRGB, nullptr, CmmPara::kRGBImage, CmmPara::ProfileCheck::None);
        para.setProfile(fogra().c_str(), nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
        para.defaultIntent = 1;
    }
    bool run(SColTable* table = nullptr) {
        CMMPage page(&tool, dir.path().c_str(), &info, nullptr, nullptr);
        flags.assign(4 * 8, 0);
        return page.convertPages(&para, &images, 0, 0, table, CMMPage::InkDefinitions::Table,
                                 flags.data(), CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                 CMMPage::GrayObjects::PerSet, nullptr, nullptr);
    }
    std::string content() { return contentText(doc.page(0)); }
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc;
    PDFColMatch tool;
    CmmPara para;
    int32_t images = -1;
    std::vector<uint8_t> flags;
};

// An ink defined by its Lab value, with its Separation made in the document.
void addLabInk(SColTable& table, CosDoc doc, const char* name, const double lab[3],
               int type = kColorNormal) {
    auto ink = std::make_unique<SColor>();
    ink->setName(name);
    ink->setLab(lab);
    ink->setType(type);
    ASSERT_TRUE(ink->makeColorSpace(doc)) << name;
    table.add(std::move(ink));
}

constexpr double kRed[3] = {48, 72, 42};
// The paper of the gloss container profile that inks without a paper name print on.
constexpr double kGlossPaper[3] = {95, 0, -2};

} // namespace

TEST(CMMPageInkClasses, InkTableOutputModesDecideTheSpots) {
    struct Case {
        const char* label;
        std::vector<const char*> colorants;
        int tableOutput;
        bool rgbTarget;
        int result;
        std::vector<int> classes;
    };
    const Case cases[] = {
        // Target colorants convert; a Process ink converts; a Separate ink and an unknown name
        // under a Separate default stay; None takes no part.
        {"mixed",
         {"Cyan", "Orange", "Gold", "Violet", "None"},
         kOutputSeparate,
         false,
         2,
         {0, 1, 32, 33, -1}},
        // The table's default output decides names it does not hold.
        {"default process",
         {"Cyan", "Orange", "Gold", "Violet"},
         kOutputProcess,
         false,
         2,
         {0, 1, 32, 2}},
        // Nothing stays: all convert, in order.
        {"all convert", {"Orange", "Magenta"}, kOutputSeparate, false, 1, {0, 1}},
        // Only spots that stay: nothing to convert.
        {"only kept", {"Gold", "Silver"}, kOutputSeparate, false, 0, {32, 33}},
        // "All" ends the walk: nothing to convert.
        {"all colorant", {"Orange", "All"}, kOutputSeparate, false, 0, {0}},
        // An RGB target has no plates for the spots: everything converts.
        {"rgb target", {"Orange", "Gold"}, kOutputSeparate, true, 1, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        if (c.rgbTarget)
            e.para.setProfile(kSRGB, nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
        SColTable table(4);
        table.output = c.tableOutput;
        for (const char* name : {"Orange", "Gold", "Silver"}) {
            auto ink = std::make_unique<SColor>(name, kColorNormal, 0, nullptr, -1.0);
            ink->setOutput(std::string(name) == "Orange" ? kOutputProcess : kOutputSeparate);
            table.add(std::move(ink));
        }
        CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
        ASSERT_TRUE(page.prepareRun(&e.para, 0, 0, nullptr)) << messages(e.info);
        std::vector<std::array<double, 4>> looks(c.colorants.size(), {0, 0.5, 1, 0});
        PDFCSpace space(ASAtomNull, spotSpace(e.doc.cos(), c.colorants, looks));
        ASAtom names[PDFCSpace::kMaxComponents];
        ASSERT_TRUE(space.getColorants(names));
        int classes[PDFCSpace::kMaxComponents] = {};
        bool labSpots = true;
        EXPECT_EQ(page.mapColorants(space, names, classes, &labSpots, &table), c.result);
        EXPECT_FALSE(labSpots);
        for (size_t i = 0; i < c.classes.size(); ++i)
            EXPECT_EQ(classes[i], c.classes[i]) << c.colorants[i];
    }
}

TEST(CMMPageInkClasses, ANColourTargetKeepsTheColorantsItPrints) {
    TestDoc doc(1);
    CmmPara para;
    para.spotMap = true;
    struct Case {
        std::vector<const char*> target;
        const char* colorant;
        bool converts;
    };
    const Case cases[] = {
        {{"Cyan", "Magenta", "Yellow", "Black", "Orange"}, "Orange", false},
        {{"Cyan", "Magenta", "Yellow", "Black", "Orange"}, "Gold", true},
        {{"Cyan", "Magenta", "Yellow", "Black", "All"}, "Gold", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colorant);
        std::vector<std::array<double, 4>> looks(c.target.size(), {0, 0, 0, 1});
        PDFCSpace target(ASAtomNull, spotSpace(doc.cos(), c.target, looks));
        EXPECT_EQ(para.convertsColorant(c.colorant, &target), c.converts);
    }
}

TEST(CMMPageInkClasses, ManyKeptSpotsConvertWhole) {
    // Four process plates and 28 spots fit into 32 colorants; 30 spots do not.
    for (int spots : {27, 28}) {
        SCOPED_TRACE(spots);
        Engine e;
        e.para.spotMap = true;
        std::vector<std::string> owned;
        std::vector<const char*> colorants = {"Orange"};
        for (int i = 0; i < spots; ++i)
            owned.push_back("Spot" + std::to_string(i));
        for (const std::string& s : owned) {
            colorants.push_back(s.c_str());
            e.para.spotNames.push_back(s);
        }
        CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
        ASSERT_TRUE(page.prepareRun(&e.para, 0, 0, nullptr)) << messages(e.info);
        std::vector<std::array<double, 4>> looks(colorants.size(), {0, 0.5, 1, 0});
        PDFCSpace space(ASAtomNull, spotSpace(e.doc.cos(), colorants, looks));
        ASAtom names[PDFCSpace::kMaxComponents];
        ASSERT_TRUE(space.getColorants(names));
        int classes[PDFCSpace::kMaxComponents] = {};
        EXPECT_EQ(page.mapColorants(space, names, classes), spots + 4 > 31 ? 1 : 2);
        EXPECT_EQ(classes[1], spots + 4 > 31 ? 1 : 32);
    }
}

// A spot whose ink is defined by Lab converts over its paper into the press profile: at full
// tint it is lcms2's separation of the ink's Lab, whatever its document alternate says.
TEST(CMMPageLabSpots, LabInksConvertThroughTheSpotEngine) {
    Engine e;
    CosDoc d = e.doc.cos();
    e.para.spotMap = true;
    e.para.setSpotProfile(profiles().c_str());
    SColTable inks(4);
    addLabInk(inks, d, "PANTONE 185 C", kRed);
    // The document's own definition is far from the ink's.
    resourcesWith(e.doc, 0, "ColorSpace", "CS0", spotSpace(d, {"PANTONE 185 C"}, {{0.9, 0, 0, 0}}));
    setContents(e.doc, 0,
                "/CS0 cs 1 scn 0 0 100 100 re f\n/CS0 cs 0.4 scn 100 0 100 100 re f\n"
                "/CS0 cs 0 scn 200 0 100 100 re f\n");
    ASSERT_TRUE(e.run(&inks)) << messages(e.info);
    const std::string out = e.content();
    const auto fills = colours(out, "k");
    ASSERT_EQ(fills.size(), 3u) << out;
    const std::vector<double> full = labThrough(fogra(), kRed);
    ASSERT_EQ(full.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(fills[0][k], full[k], 0.012) << "full tint, component " << k;
    // No ink is the gloss paper the ink is printed on; a lighter tint lies between the two.
    const std::vector<double> paper = labThrough(fogra(), kGlossPaper);
    ASSERT_EQ(paper.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(fills[2][k], paper[k], 0.012) << "no ink, component " << k;
    EXPECT_GT(fills[1][1], paper[1] + 0.2) << out;
    EXPECT_LT(fills[1][1], full[1] - 0.2) << out;
    const fs::path file = e.dir / "lab-spot.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// A set that leaves the spot intent to the document converts an ink's colour with the intent
// the content last set: absolute colorimetric keeps the press paper's tint in the separation,
// relative does not.
TEST(CMMPageLabSpots, LabInksTakeTheIntentTheContentSetLast) {
    struct Case {
        const char* label;
        const char* before; // content ahead of the fill
        int intent;         // the intent the fill converts with
    };
    const Case cases[] = {
        {"absolute", "/AbsoluteColorimetric ri\n", 0},
        {"relative", "/RelativeColorimetric ri\n", 1},
        {"absolute, then relative", "/AbsoluteColorimetric ri\n/RelativeColorimetric ri\n", 1},
        {"none set: the set's default", "", 1},
    };
    const std::vector<double> absolute = labThrough(fogra(), kRed, 0);
    const std::vector<double> relative = labThrough(fogra(), kRed, 1);
    ASSERT_EQ(absolute.size(), 4u);
    ASSERT_EQ(relative.size(), 4u);
    // The two intents differ enough, in some ink, for the comparison to tell them apart.
    double apart = 0;
    for (int k = 0; k < 4; ++k)
        apart = std::max(apart, std::fabs(absolute[k] - relative[k]));
    ASSERT_GT(apart, 0.025);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.spotMap = true;
        e.para.setSpotProfile(profiles().c_str());
        // Spot graphics take the document's intent.
        e.para.intent[CmmPara::kKindSpot + 1] = 4;
        SColTable inks(4);
        addLabInk(inks, d, "PANTONE 185 C", kRed);
        resourcesWith(e.doc, 0, "ColorSpace", "CS0",
                      spotSpace(d, {"PANTONE 185 C"}, {{0.9, 0, 0, 0}}));
        setContents(e.doc, 0, std::string(c.before) + "/CS0 cs 1 scn 0 0 100 100 re f\n");
        ASSERT_TRUE(e.run(&inks)) << messages(e.info);
        const std::string out = e.content();
        const auto fills = colours(out, "k");
        ASSERT_EQ(fills.size(), 1u) << out;
        const std::vector<double>& expected = c.intent == 0 ? absolute : relative;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(fills[0][k], expected[k], 0.012) << "component " << k << "\n" << out;
        const fs::path file = e.dir / "lab-spot-intent.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// Without an output profile the spot engine's target is Lab: the ink's own Lab is written.
TEST(CMMPageLabSpots, WithoutOutputProfileTheTargetIsLab) {
    Engine e;
    CosDoc d = e.doc.cos();
    e.para.setProfile(nullptr, nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
    e.para.spotMap = true;
    e.para.setSpotProfile(profiles().c_str());
    SColTable inks(4);
    addLabInk(inks, d, "PANTONE 185 C", kRed);
    resourcesWith(e.doc, 0, "ColorSpace", "CS0", spotSpace(d, {"PANTONE 185 C"}, {{0.9, 0, 0, 0}}));
    setContents(e.doc, 0, "/CS0 cs 1 scn 0 0 100 100 re f\n");
    ASSERT_TRUE(e.run(&inks)) << messages(e.info);
    const std::string out = e.content();
    CosObj target = pageSpace(e.doc, "cM1");
    ASSERT_EQ(CosObjGetType(target), CosArray) << out;
    EXPECT_EQ(atomText(CosArrayGet(target, 0)), "Lab");
    ASSERT_NE(out.find("/cM1 cs "), std::string::npos) << out;
    const auto fills = colours(out, "scn");
    ASSERT_EQ(fills.size(), 1u) << out;
    ASSERT_EQ(fills[0].size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(fills[0][k], kRed[k], 1.0) << k;
    const fs::path file = e.dir / "lab-target.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// A DeviceN of a Lab ink and a spot that stays: the ink converts into the target's own inks
// (an n-colour press) and the spot rides along as a plate of its own.
TEST(CMMPageLabSpots, NColourTargetCarriesItsInksBesideKeptSpots) {
    struct Case {
        const char* label;
        bool sevenColour;
        std::vector<std::string> colorants;
    };
    const Case cases[] = {
        {"CMYK press", false, {"Cyan", "Magenta", "Yellow", "Black", "Gold"}},
        {"seven-colour press",
         true,
         {"Cyan", "Magenta", "Yellow", "Black", "Orange", "Green", "Blue", "Gold"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        const std::string press = c.sevenColour ? sevenColour() : fogra();
        if (c.sevenColour) {
            e.para.setProfile(press.c_str(), nullptr, CmmPara::kOutput,
                              CmmPara::ProfileCheck::None);
            e.para.setProfile(fogra().c_str(), nullptr, CmmPara::kCMYKGraphic,
                              CmmPara::ProfileCheck::None);
        }
        e.para.spotMap = true;
        e.para.spotNames = {"Gold"};
        e.para.setSpotProfile(profiles().c_str());
        SColTable inks(4);
        addLabInk(inks, d, "PANTONE 185 C", kRed);
        resourcesWith(
            e.doc, 0, "ColorSpace", "CS0",
            spotSpace(d, {"PANTONE 185 C", "Gold"}, {{0.9, 0, 0, 0}, {0, 0.3, 0.9, 0.1}}));
        setContents(e.doc, 0, "/CS0 cs 1 0.6 scn 36 36 144 144 re f\n");
        ASSERT_TRUE(e.run(&inks)) << messages(e.info);
        const std::string out = e.content();
        ASSERT_NE(out.find("/xn1 cs "), std::string::npos) << out << messages(e.info);
        CosObj partial = pageSpace(e.doc, "xn1");
        ASSERT_EQ(CosObjGetType(partial), CosArray) << out;
        EXPECT_EQ(colorantNames(partial), c.colorants);
        const auto fills = colours(out, "scn");
        ASSERT_EQ(fills.size(), 1u) << out;
        ASSERT_EQ(fills[0].size(), c.colorants.size());
        std::vector<double> want = labThrough(press, kRed);
        ASSERT_EQ(want.size(), c.colorants.size() - 1);
        want.push_back(0.6);
        for (size_t k = 0; k < want.size(); ++k)
            EXPECT_NEAR(fills[0][k], want[k], 0.012) << c.colorants[k];

        const fs::path file = e.dir / "n-colour.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // Every colorant of the partial space is a plate of its own with the written tint.
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}});
        for (size_t k = 0; k < want.size(); ++k) {
            ASSERT_EQ(p.count(c.colorants[k]), 1u) << c.colorants[k];
            EXPECT_NEAR(p.at(c.colorants[k])[0], fills[0][k], 2.5 / 255) << c.colorants[k];
        }
    }
}

// A DeviceN converted whole into CMYK under overprint mode 1 keeps a trace of ink on the
// process plates its colorants painted, so that they still knock out.
TEST(CMMPageOverprintPlates, WholeConvertedDeviceNKeepsItsProcessPlates) {
    struct Case {
        const char* label;
        bool overprint;
        int mode;
        double magenta;
    };
    const Case cases[] = {
        {"overprint, mode 1", true, 1, 0.002},
        {"overprint, mode 0", true, 0, 0},
        {"knockout, mode 1", false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        // Orange is mapped; its definition paints yellow alone, and magenta adds nothing.
        e.para.spotMap = true;
        e.para.setProfile(fogra().c_str(), nullptr, CmmPara::kCMYKGraphic,
                          CmmPara::ProfileCheck::None);
        resourcesWith(e.doc, 0, "ColorSpace", "CS0",
                      spotSpace(d, {"Magenta", "Orange"}, {{0, 0, 0, 0}, {0, 0, 1, 0}}));
        CosObj gs = dict(d);
        CosDictPutKeyString(gs, "op", CosNewBoolean(d, false, c.overprint));
        CosDictPutKeyString(gs, "OP", CosNewBoolean(d, false, c.overprint));
        CosDictPutKeyString(gs, "OPM", integer(d, c.mode));
        resourcesWith(e.doc, 0, "ExtGState", "GS0", gs);
        setContents(e.doc, 0, "/GS0 gs /CS0 cs 0.5 0.8 scn 36 36 144 144 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = e.content();
        const auto fills = colours(out, "k");
        ASSERT_EQ(fills.size(), 1u) << out;
        EXPECT_NEAR(fills[0][1], c.magenta, 1e-9) << out;
        EXPECT_NEAR(fills[0][2], 0.8, 0.02) << out;
        const fs::path file = e.dir / "opm.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

namespace {

// An ink printed instead of a colour: its create colour is the colour it replaces.
std::unique_ptr<SColor> replacingInk(const char* name, const std::array<double, 4>& look,
                                     const std::array<double, 4>& replaces) {
    auto ink = std::make_unique<SColor>(name, kColorNormal, 4, look.data(), -1.0);
    auto create = new SColor("", kColorNormal, 4, replaces.data(), -1.0);
    create->setOutput(kOutputIgnore);
    ink->setCreateColor(create, SColor::Kept::Adopted);
    return ink;
}

// The fill overprint in force at each text and fill operator of the page's content, in order.
std::vector<bool> paintedOverprints(TestDoc& doc) {
    const std::string text = contentText(doc.page(0));
    CosObj states = CosDictGetKeyString(CosDictGetKeyString(doc.page(0), "Resources"), "ExtGState");
    std::vector<bool> out;
    bool op = false;
    std::regex re("/([A-Za-z0-9]+) gs|\\b(Tj|TJ|f)\\b");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        if ((*it)[1].matched)
            op = CosBooleanValue(
                CosDictGetKeyString(CosDictGetKeyString(states, (*it)[1].str().c_str()), "op"));
        else
            out.push_back(op);
    }
    return out;
}

} // namespace

// Colours that an ink replaces are painted with that ink at the matching tint; the CMYK
// registration colour goes onto every plate through the "All" separation.
TEST(CMMPageInkTable, ReplacementInksTakeTheColoursTheyReplace) {
    Engine e;
    e.para.allCreate = true;
    SColTable inks(4);
    inks.add(replacingInk("Gold", {0, 0.3, 0.9, 0.1}, {0, 0.5, 1, 0}));
    inks.add(replacingInk("Silver", {0, 0, 0, 0.4}, {0.7, 0.1, 0, 0}));
    setContents(e.doc, 0,
                "0 0.5 1 0 k 36 36 72 72 re f\n0 0.25 0.5 0 k 144 36 72 72 re f\n"
                "0.2 0.5 1 0 k 252 36 72 72 re f\n1 1 1 1 k 360 36 72 72 re f\n");
    ASSERT_TRUE(e.run(&inks)) << messages(e.info);
    const std::string out = e.content();
    CosObj spaces =
        CosDictGetKeyString(CosDictGetKeyString(e.doc.page(0), "Resources"), "ColorSpace");
    std::string gold, all;
    for (const PDFEntry& entry : pdfEntries(spaces)) {
        const std::vector<std::string> names = colorantNames(entry.value);
        if (names == std::vector<std::string>{"Gold"})
            gold = atomText(entry.key);
        if (names == std::vector<std::string>{"All"})
            all = atomText(entry.key);
        // The ink nothing matched left no name behind.
        EXPECT_NE(names, std::vector<std::string>{"Silver"}) << atomText(entry.key);
    }
    ASSERT_FALSE(gold.empty()) << out;
    ASSERT_FALSE(all.empty()) << out;
    EXPECT_NE(out.find("/" + gold + " cs 1 scn"), std::string::npos) << out;
    EXPECT_NE(out.find("/" + gold + " cs 0.5 scn"), std::string::npos) << out;
    EXPECT_NE(out.find("/" + all + " cs 1 scn"), std::string::npos) << out;
    // The matched ink's create colour now prints; the table keeps no space of this document.
    EXPECT_EQ(inks.find("Gold")->getCreateColor()->getOutput(), kOutputSeparate);
    EXPECT_EQ(inks.find("Silver")->getCreateColor()->getOutput(), kOutputIgnore);
    EXPECT_EQ(inks.find("Gold")->getColorSpace(), nullptr);

    const fs::path file = e.dir / "replaced.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const auto p = cmmtest::platesAt(file, e.dir.path(), {{36, 360}, {90, 360}, {144, 360}, {198, 360}});
    ASSERT_EQ(p.count("Gold"), 1u);
    EXPECT_NEAR(p.at("Gold")[0], 1, 2.5 / 255);
    EXPECT_NEAR(p.at("Gold")[1], 0.5, 2.5 / 255);
    EXPECT_NEAR(p.at("Gold")[2], 0, 2.5 / 255);
    EXPECT_NEAR(p.at("Gold")[3], 1, 2.5 / 255);
    const char* process[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (const char* plate : process) {
        SCOPED_TRACE(plate);
        // The ink knocks the process plates out; the unmatched orange converts onto them;
        // registration is on every plate.
        EXPECT_NEAR(p.at(plate)[0], 0, 2.5 / 255);
        EXPECT_NEAR(p.at(plate)[1], 0, 2.5 / 255);
        EXPECT_NEAR(p.at(plate)[3], 1, 2.5 / 255);
    }
    EXPECT_GT(p.at("Yellow")[2], 0.5);
}

// A spot of the ink table with a background block also paints that CMYK within its tint range.
TEST(CMMPageInkTable, BackgroundBlockPaintsWithinItsTintRange) {
    Engine e;
    CosDoc d = e.doc.cos();
    SColTable inks(4);
    auto ink = goldInk();
    const double block[4] = {0.4, 0, 0, 0};
    ink->setCMYKBG(block, 0.3, 0.8);
    inks.add(std::move(ink));
    resourcesWith(e.doc, 0, "ColorSpace", "CS0", goldSpace(d));
    setContents(e.doc, 0,
                "/CS0 cs 0.5 scn 36 36 72 72 re f\n/CS0 cs 0.9 scn 144 36 72 72 re f\n"
                "/CS0 cs 0.2 scn 252 36 72 72 re f\n");
    CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
    e.flags.assign(32, 0);
    ASSERT_TRUE(page.convertPages(&e.para, &e.images, 0, 0, &inks,
                                  CMMPage::InkDefinitions::Document, e.flags.data(),
                                  CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                  CMMPage::GrayObjects::PerSet, nullptr, nullptr))
        << messages(e.info);
    EXPECT_GE(page.splitCount(), 1);
    const fs::path file = e.dir / "background.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const auto p = cmmtest::platesAt(file, e.dir.path(), {{36, 360}, {90, 360}, {144, 360}});
    ASSERT_EQ(p.count("Gold"), 1u) << e.content();
    EXPECT_NEAR(p.at("Gold")[0], 0.5, 2.5 / 255);
    EXPECT_NEAR(p.at("Gold")[1], 0.9, 2.5 / 255);
    EXPECT_NEAR(p.at("Gold")[2], 0.2, 2.5 / 255);
    // Cyan only inside 0.3 .. 0.8, as much as the block at that tint.
    EXPECT_NEAR(p.at("Cyan")[0], 0.4 * 0.5, 2.5 / 255) << e.content();
    EXPECT_NEAR(p.at("Cyan")[1], 0, 2.5 / 255);
    EXPECT_NEAR(p.at("Cyan")[2], 0, 2.5 / 255);
}

// An ink that knocks out still overprints text that names it, such as a plate caption.
TEST(CMMPageOverprint, KnockoutInkOverprintsTextNamingIt) {
    struct Case {
        const char* label;
        const char* text;
        std::vector<bool> fills;
    };
    const Case cases[] = {
        {"caption", "(Gold plate) Tj", {true, false}},
        {"other text", "(Silver) Tj", {false, false}},
        {"no string", "[(G) 10 (old)] TJ", {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        SColTable inks(4);
        auto ink = goldInk();
        ink->setOverprint(1);
        inks.add(std::move(ink));
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", goldSpace(d));
        CosObj gs = dict(d);
        CosDictPutKeyString(gs, "op", CosNewBoolean(d, false, true));
        CosDictPutKeyString(gs, "OP", CosNewBoolean(d, false, true));
        resourcesWith(e.doc, 0, "ExtGState", "GS0", gs);
        setContents(e.doc, 0,
                    std::string("/GS0 gs /CS0 cs 1 scn BT ") + c.text +
                        " ET /CS0 cs 1 scn 0 0 10 10 re f\n");
        ASSERT_TRUE(e.run(&inks)) << messages(e.info);
        EXPECT_EQ(paintedOverprints(e.doc), c.fills) << e.content();
    }
}

// A multi-channel ink redefines its colorant only where the run converts: the range's pages
// print the ink's own mix through the press profile into an n-colour press, while a page
// outside the range that shares the space keeps the document's definition.
TEST(CMMPageInkTable, MultiChannelInksRedefineTheRangesCopyOnly) {
    Engine e(2);
    CosDoc d = e.doc.cos();
    const std::string press = sevenColour();
    e.para.setProfile(press.c_str(), nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
    e.para.setProfile(fogra().c_str(), nullptr, CmmPara::kCMYKGraphic, CmmPara::ProfileCheck::None);
    e.para.spotMap = true;
    SColTable inks(4);
    // Cyan, magenta, yellow, black, orange and green channels.
    const double channels[6] = {0, 0.2, 0.3, 0, 0.9, 0};
    auto ink = std::make_unique<SColor>("Flame", kColorNormal, 6, channels, -1.0);
    ASSERT_TRUE(ink->isCMYKOG());
    ASSERT_TRUE(ink->makeColorSpace(d));
    double mix[4] = {};
    ASSERT_TRUE(ink->getCMYK(mix));
    inks.add(std::move(ink));
    // The document says the spot is a plain cyan.
    CosObj shared = spotSpace(d, {"Flame"}, {{1, 0, 0, 0}});
    for (int p = 0; p < 2; ++p) {
        resourcesWith(e.doc, p, "ColorSpace", "CS0", shared);
        setContents(e.doc, p, "/CS0 cs 1 scn 36 36 144 144 re f\n");
    }
    const std::string before = contentText(e.doc.page(1));
    CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
    e.flags.assign(32, 0);
    ASSERT_TRUE(page.convertPages(&e.para, &e.images, 0, 0, &inks, CMMPage::InkDefinitions::Table,
                                  e.flags.data(), CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                  CMMPage::GrayObjects::PerSet, nullptr, nullptr))
        << messages(e.info);
    const std::string out = e.content();
    const auto fills = colours(out, "scn");
    ASSERT_EQ(fills.size(), 1u) << out;
    ASSERT_EQ(fills[0].size(), 7u) << out;
    // lcms2: the ink's CMYK mix from the press's CMYK profile into the seven-colour press.
    const std::vector<double> want =
        cmmtest::transicc(fogra(), press, 1, {mix[0], mix[1], mix[2], mix[3]}, true);
    ASSERT_EQ(want.size(), 7u);
    for (int k = 0; k < 7; ++k)
        EXPECT_NEAR(fills[0][k], want[k], 1.0 / 255 + 0.0006) << k;
    // The page outside the range: same content, same space, same definition.
    EXPECT_EQ(contentText(e.doc.page(1)), before);
    EXPECT_TRUE(CosObjEqual(
        CosDictGetKeyString(
            CosDictGetKeyString(CosDictGetKeyString(e.doc.page(1), "Resources"), "ColorSpace"),
            "CS0"),
        shared));
    std::unique_ptr<PDFFunc> f(PDFFunc::create(CosArrayGet(shared, 3)));
    double one = 1, cmyk[4] = {};
    ASSERT_TRUE(f && f->evaluate(&one, cmyk));
    EXPECT_EQ(cmyk[0], 1);
    EXPECT_EQ(cmyk[1], 0);
    const fs::path file = e.dir / "multi-channel.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

namespace {

CosObj oneToThree(CosDoc c, std::initializer_list<double> c0, std::initializer_list<double> c1) {
    CosObj fn = dict(c);
    CosDictPutKeyString(fn, "FunctionType", integer(c, 2));
    CosDictPutKeyString(fn, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(fn, "C0", numbers(c, c0));
    CosDictPutKeyString(fn, "C1", numbers(c, c1));
    CosDictPutKeyString(fn, "N", integer(c, 1));
    return fn;
}

// A Separation over an embedded profile; with an Alternate (Lab) the tint transform paints Lab.
CosObj separationOverICC(CosDoc c, const char* ink, CosObj alternate) {
    std::ifstream in(kSRGB, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "N", integer(c, 3));
    if (CosObjGetType(alternate) != CosNull)
        CosDictPutKeyString(attrs, "Alternate", alternate);
    CosObj icc = CosNewArray(c, false, 2);
    CosArrayPut(icc, 0, name(c, "ICCBased"));
    CosArrayPut(icc, 1, stream(c, bytes, attrs));
    CosObj sep = CosNewArray(c, true, 4);
    CosArrayPut(sep, 0, name(c, "Separation"));
    CosArrayPut(sep, 1, name(c, ink));
    CosArrayPut(sep, 2, icc);
    const bool lab = CosObjGetType(alternate) != CosNull;
    CosArrayPut(sep, 3,
                lab ? oneToThree(c, {100, 0, 0}, {50, 60, 30})
                    : oneToThree(c, {1, 1, 1}, {0.6, 0.4, 0.2}));
    return sep;
}

} // namespace

// The colour-space step completes what the document leaves out: plate pages of spots learn
// their ink's Separation (or bring their own into the ink table), ICC alternates get their own
// alternate, and an ICC alternate that stands for Lab gives way to that Lab space.
TEST(CMMPageInks, PlatePagesAndAlternatesAreCompleted) {
    Engine e(3);
    CosDoc d = e.doc.cos();
    CosObj lab = CosNewArray(d, false, 2);
    CosArrayPut(lab, 0, name(d, "Lab"));
    CosObj labDict = dict(d);
    CosDictPutKeyString(labDict, "WhitePoint", numbers(d, {0.9642, 1, 0.8249}));
    CosDictPutKeyString(labDict, "Range", numbers(d, {-128, 127, -128, 127}));
    CosArrayPut(lab, 1, labDict);
    CosObj silver = separationOverICC(d, "Silver", CosNewNull());
    CosObj copper = separationOverICC(d, "Copper", lab);
    resourcesWith(e.doc, 0, "ColorSpace", "CS0", silver);
    resourcesWith(e.doc, 0, "ColorSpace", "CS1", copper);
    setContents(e.doc, 0, "/CS0 cs 0.5 scn 0 0 10 10 re f /CS1 cs 1 scn 20 0 10 10 re f\n");
    // Page 1 is the Gold plate and says nothing more; page 2 is the Violet plate with its space.
    CosObj goldInfo = dict(d);
    CosDictPutKeyString(goldInfo, "DeviceColorant", name(d, "Gold"));
    CosDictPutKeyString(e.doc.page(1), "SeparationInfo", goldInfo);
    CosObj violetInfo = dict(d);
    CosDictPutKeyString(violetInfo, "DeviceColorant", name(d, "Violet"));
    CosDictPutKeyString(violetInfo, "ColorSpace", spotSpace(d, {"Violet"}, {{0.6, 0.9, 0, 0}}));
    CosDictPutKeyString(e.doc.page(2), "SeparationInfo", violetInfo);
    SColTable inks(4);
    auto ink = goldInk();
    ASSERT_TRUE(ink->makeColorSpace(d));
    inks.add(std::move(ink));
    CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
    e.flags.assign(32, 0);
    ASSERT_TRUE(page.convertPages(&e.para, &e.images, 0, 2, &inks, CMMPage::InkDefinitions::Table,
                                  e.flags.data(), CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                  CMMPage::GrayObjects::PerSet, nullptr, nullptr))
        << messages(e.info);
    CosObj given = CosDictGetKeyString(goldInfo, "ColorSpace");
    ASSERT_EQ(CosObjGetType(given), CosArray);
    EXPECT_EQ(colorantNames(given), std::vector<std::string>{"Gold"});
    EXPECT_NE(inks.find("Violet"), nullptr);
    // The kept spots: Silver's profile has an alternate now, Copper paints through Lab.
    CosObj silverICC = CosArrayGet(CosArrayGet(silver, 2), 1);
    EXPECT_EQ(atomText(CosDictGetKeyString(CosStreamDict(silverICC), "Alternate")), "DeviceRGB");
    CosObj copperAlternate = CosArrayGet(copper, 2);
    ASSERT_EQ(CosObjGetType(copperAlternate), CosArray);
    EXPECT_EQ(atomText(CosArrayGet(copperAlternate, 0)), "Lab");
    const fs::path file = e.dir / "completed.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// Images of a Lab-defined spot convert sample by sample through the same spot engine.
TEST(CMMPageLabSpots, ImagesOfLabInksConvertThroughTheSpotEngine) {
    Engine e;
    CosDoc d = e.doc.cos();
    e.para.spotMap = true;
    e.para.setSpotProfile(profiles().c_str());
    SColTable inks(4);
    addLabInk(inks, d, "PANTONE 185 C", kRed);
    CosObj image = cmmtest::imageStream(d, 2, 1, spotSpace(d, {"PANTONE 185 C"}, {{0.9, 0, 0, 0}}),
                                        std::string("\xff\x00", 2));
    resourcesWith(e.doc, 0, "XObject", "Im0", image);
    setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
    ASSERT_TRUE(e.run(&inks)) << messages(e.info);
    EXPECT_EQ(e.images, 1);
    CosObj converted = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(e.doc.page(0), "Resources"), "XObject"), "Im0");
    ASSERT_FALSE(CosObjEqual(converted, image));
    EXPECT_EQ(atomText(CosDictGetKeyString(converted, "ColorSpace")), "DeviceCMYK");
    const std::string data = streamData(converted);
    ASSERT_EQ(data.size(), 8u);
    const std::vector<double> full = labThrough(fogra(), kRed);
    const std::vector<double> paper = labThrough(fogra(), kGlossPaper);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(static_cast<unsigned char>(data[k]) / 255.0, full[k], 0.012 + 0.5 / 255) << k;
        EXPECT_NEAR(static_cast<unsigned char>(data[4 + k]) / 255.0, paper[k], 0.012 + 0.5 / 255)
            << k;
    }
    const fs::path file = e.dir / "lab-image.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// The alternate colour of a spot image goes from the CMYK image profile into the press only
// as the set's spot mode says: never with mode 0, always with 1, and with 2 for an ink of the
// run's table only when the ink prints on the version layer.
TEST(CMMPageSpotModes, SpotModeDecidesCMYKConversionOfSpotImages) {
    const std::string cmyk = cmmtest::gsProfile("ps_cmyk.icc");
    const double alternate[4] = {0, 0.6, 0.9, 0};
    struct Case {
        const char* label;
        int spotCMM;
        bool table;
        int inkLayer; // -1: no ink of that name in the table
        bool converted;
    };
    const Case cases[] = {
        {"mode 0", 0, true, -1, false},
        {"mode 1", 1, true, -1, true},
        {"mode 2 without a table", 2, false, -1, true},
        {"mode 2, base ink", 2, true, 0, false},
        {"mode 2, version ink", 2, true, 1, true},
        // The run takes the document's spot into its table, on the base layer.
        {"mode 2, spot new to the table", 2, true, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.spotMap = true;
        e.para.spotCMM = c.spotCMM;
        e.para.setProfile(cmyk.c_str(), nullptr, CmmPara::kCMYKImage, CmmPara::ProfileCheck::None);
        SColTable inks(4);
        inks.add(std::make_unique<SColor>("Gold", kColorNormal, 0, nullptr, -1.0));
        if (c.inkLayer >= 0) {
            auto ink = std::make_unique<SColor>("Orange", kColorNormal, 0, nullptr, -1.0);
            ink->setLayer(c.inkLayer);
            inks.add(std::move(ink));
        }
        CosObj orange =
            spotSpace(d, {"Orange"}, {{alternate[0], alternate[1], alternate[2], alternate[3]}});
        resourcesWith(e.doc, 0, "XObject", "Im0",
                      cmmtest::imageStream(d, 1, 1, orange, std::string("\xff", 1)));
        setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run(c.table ? &inks : nullptr)) << messages(e.info);
        CosObj converted = CosDictGetKeyString(
            CosDictGetKeyString(CosDictGetKeyString(e.doc.page(0), "Resources"), "XObject"), "Im0");
        EXPECT_EQ(atomText(CosDictGetKeyString(converted, "ColorSpace")), "DeviceCMYK");
        const std::string data = streamData(converted);
        ASSERT_EQ(data.size(), 4u);
        std::vector<double> want(alternate, alternate + 4);
        if (c.converted)
            want = cmmtest::transicc(cmyk, fogra(), 1, want, true);
        ASSERT_EQ(want.size(), 4u);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(static_cast<unsigned char>(data[k]) / 255.0, want[k], 1.0 / 255 + 0.006)
                << k;
        const fs::path file = e.dir / "spot-mode.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// A DeviceN of the process colorants and a spot that stays: the spot keeps its plate and the
// process values go from the CMYK graphics profile into the press as DeviceCMYK colours do. A
// space that already is the process colorants in order followed by the spot keeps its name (a
// second run over a converted page finds it so); another becomes such a space.
TEST(CMMPageSpots, ProcessValuesBesideKeptSpotsConvertInPlace) {
    const std::string cmyk = cmmtest::gsProfile("ps_cmyk.icc");
    struct Case {
        const char* label;
        std::vector<const char*> colorants;
        std::vector<double> values;
        bool cmykProfile;
        std::vector<double> process; // the process values before conversion, C M Y K
        double gold;
        const char* written; // the space the content names after the run
    };
    const Case cases[] = {
        {"CMYK and Gold",
         {"Cyan", "Magenta", "Yellow", "Black", "Gold"},
         {0.2, 0.5, 0.1, 0.3, 0.7},
         true,
         {0.2, 0.5, 0.1, 0.3},
         0.7,
         "CS0"},
        {"reordered, no Black",
         {"Gold", "Yellow", "Cyan", "Magenta"},
         {0.4, 0.6, 0.3, 0.2},
         true,
         {0.3, 0.2, 0.6, 0},
         0.4,
         "xn1"},
        // Without a CMYK source profile the process values stay as the tint transform gives.
        {"no CMYK profile",
         {"Cyan", "Magenta", "Yellow", "Black", "Gold"},
         {0.2, 0.5, 0.1, 0.3, 0.7},
         false,
         {0.2, 0.5, 0.1, 0.3},
         0.7,
         "CS0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        if (c.cmykProfile)
            e.para.setProfile(cmyk.c_str(), nullptr, CmmPara::kCMYKGraphic,
                              CmmPara::ProfileCheck::None);
        std::vector<std::array<double, 4>> looks;
        for (const char* n : c.colorants) {
            const std::string s(n);
            looks.push_back({s == "Cyan" ? 1.0 : 0.0, s == "Magenta" ? 1.0 : 0.0,
                             s == "Yellow" ? 1.0 : 0.0,
                             s == "Black"  ? 1.0
                             : s == "Gold" ? 0.2
                                           : 0.0});
        }
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", spotSpace(d, c.colorants, looks));
        std::string ops = "/CS0 cs ";
        for (double v : c.values)
            ops += std::to_string(v) + " ";
        setContents(e.doc, 0, ops + "scn 36 36 144 144 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = e.content();
        ASSERT_NE(out.find(std::string("/") + c.written + " cs "), std::string::npos)
            << out << messages(e.info);
        EXPECT_EQ(colorantNames(pageSpace(e.doc, c.written)),
                  (std::vector<std::string>{"Cyan", "Magenta", "Yellow", "Black", "Gold"}));
        const auto fills = colours(out, "scn");
        ASSERT_EQ(fills.size(), 1u) << out;
        ASSERT_EQ(fills[0].size(), 5u);
        std::vector<double> want = c.process;
        if (c.cmykProfile)
            want = cmmtest::transicc(cmyk, fogra(), 1, c.process, true);
        ASSERT_EQ(want.size(), 4u);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(fills[0][k], want[k], 1.0 / 255 + 0.001) << k;
        EXPECT_NEAR(fills[0][4], c.gold, 0.001);
        const fs::path file = e.dir / "in-place.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // Gold is a plate of its own with its tint; the process plates hold the converted values.
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}});
        ASSERT_EQ(p.count("Gold"), 1u);
        EXPECT_NEAR(p.at("Gold")[0], c.gold, 2.5 / 255);
        ASSERT_EQ(p.count("Magenta"), 1u);
        EXPECT_NEAR(p.at("Magenta")[0], fills[0][1], 2.5 / 255);
    }
}

namespace {

CosObj iccProfileSpace(CosDoc d, const std::string& file, int n) {
    CosObj attrs = dict(d);
    CosDictPutKeyString(attrs, "N", integer(d, n));
    CosObj icc = CosNewArray(d, false, 2);
    CosArrayPut(icc, 0, name(d, "ICCBased"));
    CosArrayPut(icc, 1, stream(d, fptest::readFile(file), attrs));
    return icc;
}

CosObj twoElements(CosDoc d, const char* family, CosObj second) {
    CosObj a = CosNewArray(d, false, 2);
    CosArrayPut(a, 0, name(d, family));
    CosArrayPut(a, 1, second);
    return a;
}

// An uncoloured tiling pattern (its colour comes with scn).
CosObj uncolouredPattern(CosDoc d, const char* tile = "0 0 5 5 re f\n") {
    CosObj attrs = dict(d);
    CosDictPutKeyString(attrs, "Type", name(d, "Pattern"));
    CosDictPutKeyString(attrs, "PatternType", integer(d, 1));
    CosDictPutKeyString(attrs, "PaintType", integer(d, 2));
    CosDictPutKeyString(attrs, "TilingType", integer(d, 1));
    CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 10, 10}));
    CosDictPutKeyString(attrs, "XStep", integer(d, 10));
    CosDictPutKeyString(attrs, "YStep", integer(d, 10));
    CosDictPutKeyString(attrs, "Resources", dict(d));
    return stream(d, tile, attrs);
}

} // namespace

// Under the ignore options the named ICC-based spaces of the pages (an uncoloured pattern's
// underlying space and a spot's alternate too) become device spaces in every resource
// dictionary that holds them, so that their colours go through the set's own profiles.
TEST(CMMPageColorSpaces, IgnoredProfilesBecomeDeviceSpacesInEveryParent) {
    const char* adobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    const std::string gray = cmmtest::gsProfile("default_gray.icc");
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "ignored" : "embedded profiles");
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.ignoreRGB = ignore;
        e.para.ignoreGray = ignore;
        e.para.spotMap = true;
        e.para.spotNames = {"Gold"};
        CosObj rgb = iccProfileSpace(d, adobe, 3);
        CosObj gold = CosNewArray(d, false, 4);
        CosArrayPut(gold, 0, name(d, "Separation"));
        CosArrayPut(gold, 1, name(d, "Gold"));
        CosArrayPut(gold, 2, iccProfileSpace(d, gray, 1));
        CosArrayPut(gold, 3, exponentialFunction(d, {1}, {0.3}));
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", rgb);
        resourcesWith(e.doc, 0, "ColorSpace", "CS1", gold);
        resourcesWith(e.doc, 0, "ColorSpace", "P0", twoElements(d, "Pattern", rgb));
        resourcesWith(e.doc, 0, "Pattern", "Pat0", uncolouredPattern(d));
        // A form holds the same RGB space under its own resources.
        CosObj formRes = dict(d);
        CosObj formSpaces = dict(d);
        CosDictPutKeyString(formSpaces, "CS0", rgb);
        CosDictPutKeyString(formRes, "ColorSpace", formSpaces);
        CosObj formAttrs = dict(d);
        CosDictPutKeyString(formAttrs, "Type", name(d, "XObject"));
        CosDictPutKeyString(formAttrs, "Subtype", name(d, "Form"));
        CosDictPutKeyString(formAttrs, "BBox", numbers(d, {0, 0, 600, 800}));
        CosDictPutKeyString(formAttrs, "Resources", formRes);
        CosObj form = stream(d, "/CS0 cs 0.9 0.2 0.6 scn 0 300 50 50 re f\n", formAttrs);
        resourcesWith(e.doc, 0, "XObject", "Fm0", form);
        setContents(e.doc, 0,
                    "/CS0 cs 0.3 0.8 0.1 scn 0 0 50 50 re f\n/CS1 cs 0.5 scn 100 0 50 50 re f\n"
                    "/P0 cs 0.3 0.8 0.1 /Pat0 scn 200 0 50 50 re f\n/Fm0 Do\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = e.content();
        const auto fills = colours(out, "k");
        ASSERT_EQ(fills.size(), 1u) << out;
        const auto want = cmmtest::transicc(ignore ? kSRGB : adobe, fogra(), 1, {0.3, 0.8, 0.1});
        ASSERT_EQ(want.size(), 4u);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(fills[0][k], want[k], 1.0 / 255 + 0.001) << k;
        CosObj convertedForm = CosDictGetKeyString(
            CosDictGetKeyString(CosDictGetKeyString(e.doc.page(0), "Resources"), "XObject"), "Fm0");
        const auto formOut = colours(streamData(convertedForm), "k");
        ASSERT_EQ(formOut.size(), 1u) << streamData(convertedForm);
        const auto formWant =
            cmmtest::transicc(ignore ? kSRGB : adobe, fogra(), 1, {0.9, 0.2, 0.6});
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(formOut[0][k], formWant[k], 1.0 / 255 + 0.001) << k;
        // The uncoloured pattern's colour converts through its underlying space's profile.
        const auto patternFills = colours(out, "/Pat0 scn");
        ASSERT_EQ(patternFills.size(), 1u) << out;
        ASSERT_EQ(patternFills[0].size(), 4u) << out;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(patternFills[0][k], want[k], 1.0 / 255 + 0.001) << k;
        // The kept spot's alternate.
        CosObj spot = pageSpace(e.doc, "CS1");
        ASSERT_EQ(CosObjGetType(spot), CosArray) << out;
        CosObj alternate = CosArrayGet(spot, 2);
        if (ignore)
            EXPECT_EQ(atomText(alternate), "DeviceGray");
        else
            EXPECT_EQ(CosObjGetType(alternate), CosArray);
        const fs::path file = e.dir / "ignored.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// The colour of an uncoloured pattern is a colour of its underlying space: it converts there
// and is painted through a Pattern space over the result; a colour that an ink replaces is
// painted through a Pattern space over the ink; the registration rule leaves it alone.
TEST(CMMPagePatterns, UncolouredPatternColoursConvertAndTakeInks) {
    Engine e;
    CosDoc d = e.doc.cos();
    e.para.allCreate = true;
    SColTable inks(4);
    inks.add(replacingInk("Gold", {0, 0.3, 0.9, 0.1}, {0, 0.5, 1, 0}));
    resourcesWith(e.doc, 0, "ColorSpace", "P0", twoElements(d, "Pattern", name(d, "DeviceRGB")));
    resourcesWith(e.doc, 0, "ColorSpace", "P1", twoElements(d, "Pattern", name(d, "DeviceCMYK")));
    resourcesWith(e.doc, 0, "Pattern", "Pat0", uncolouredPattern(d, "0 0 10 10 re f\n"));
    setContents(e.doc, 0,
                "/P0 cs 0.3 0.8 0.1 /Pat0 scn 36 36 72 72 re f\n"
                "/P1 cs 0 0.5 1 0 /Pat0 scn 144 36 72 72 re f\n"
                "/P1 cs 0.2 0.5 1 0 /Pat0 scn 252 36 72 72 re f\n"
                "/P1 cs 1 1 1 1 /Pat0 scn 360 36 72 72 re f\n");
    ASSERT_TRUE(e.run(&inks)) << messages(e.info);
    const std::string out = e.content();
    struct Painted {
        std::string space;
        std::vector<double> values;
    };
    std::vector<Painted> painted;
    std::regex re("/([A-Za-z0-9_]+) cs ((?:-?[0-9.]+ +)+)/Pat0 scn");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator();
         ++it) {
        std::istringstream values((*it)[2].str());
        Painted p{(*it)[1].str(), {}};
        for (double v; values >> v;)
            p.values.push_back(v);
        painted.push_back(p);
    }
    ASSERT_EQ(painted.size(), 4u) << out;
    // RGB converts into the press; the space over it is the run's Pattern space over CMYK.
    CosObj first = pageSpace(e.doc, painted[0].space.c_str());
    ASSERT_EQ(CosObjGetType(first), CosArray) << out;
    EXPECT_EQ(atomText(CosArrayGet(first, 1)), "DeviceCMYK");
    const auto want = cmmtest::transicc(kSRGB, fogra(), 1, {0.3, 0.8, 0.1});
    ASSERT_EQ(painted[0].values.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(painted[0].values[k], want[k], 1.0 / 255 + 0.001) << k;
    // The ink replaces the colour it was made for.
    CosObj second = pageSpace(e.doc, painted[1].space.c_str());
    ASSERT_EQ(CosObjGetType(second), CosArray) << out;
    EXPECT_EQ(colorantNames(CosArrayGet(second, 1)), std::vector<std::string>{"Gold"});
    EXPECT_EQ(painted[1].values, std::vector<double>{1});
    // Other CMYK colours and the four-times-100 % colour stay as they are.
    EXPECT_EQ(painted[2].space, "P1");
    EXPECT_EQ(painted[2].values, (std::vector<double>{0.2, 0.5, 1, 0}));
    EXPECT_EQ(painted[3].space, "P1");
    EXPECT_EQ(painted[3].values, (std::vector<double>{1, 1, 1, 1}));
    // Nothing paints through RGB any more: the unused pattern space is over the target too.
    EXPECT_EQ(atomText(CosArrayGet(pageSpace(e.doc, "P0"), 1)), "DeviceCMYK");

    const fs::path file = e.dir / "patterns.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const auto p = cmmtest::platesAt(file, e.dir.path(), {{36, 360}, {90, 360}, {144, 360}});
    ASSERT_EQ(p.count("Gold"), 1u);
    EXPECT_NEAR(p.at("Gold")[0], 0, 2.5 / 255);
    EXPECT_NEAR(p.at("Gold")[1], 1, 2.5 / 255);
    EXPECT_NEAR(p.at("Gold")[2], 0, 2.5 / 255);
    const char* process[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(process[k]);
        ASSERT_EQ(p.count(process[k]), 1u);
        EXPECT_NEAR(p.at(process[k])[0], want[k], 2.5 / 255);
        EXPECT_NEAR(p.at(process[k])[1], 0, 2.5 / 255);
        EXPECT_NEAR(p.at(process[k])[2], painted[2].values[k], 2.5 / 255);
    }
}

// Where the colorant map prints a process colour as another ink, that ink decides the
// overprint: the knockout setting of the process ink it replaces no longer applies.
TEST(CMMPageOverprint, SplitColoursAreDecidedByTheInksTheyPrintAs) {
    for (const bool mapped : {false, true}) {
        SCOPED_TRACE(mapped ? "Cyan printed as Teal" : "no colorant map");
        Engine e;
        CosDoc d = e.doc.cos();
        if (mapped) {
            ColorantMap map(4);
            const double teal[4] = {0.8, 0, 0.3, 0};
            map.add(ColorantMapEntry(SColor("Cyan", 0, 0, nullptr, -1),
                                     SColor("Teal", 0, 4, teal, -1), 1, nullptr, 0));
            e.para.colorantMap = map;
        }
        SColTable inks(4);
        auto cyan = std::make_unique<SColor>("Cyan", kColorNormal, 0, nullptr, -1.0);
        cyan->setOverprint(1);
        inks.add(std::move(cyan));
        CosObj gs = dict(d);
        CosDictPutKeyString(gs, "op", CosNewBoolean(d, false, true));
        CosDictPutKeyString(gs, "OP", CosNewBoolean(d, false, true));
        resourcesWith(e.doc, 0, "ExtGState", "GS0", gs);
        // A spot below (it keeps its plate), the cyan colour over it.
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", goldSpace(d));
        setContents(e.doc, 0,
                    "/CS0 cs 1 scn 36 36 144 144 re f\n/GS0 gs 0.5 0 0 0 k 72 72 72 72 re f\n");
        ASSERT_TRUE(e.run(&inks)) << messages(e.info);
        const std::vector<bool> ops = paintedOverprints(e.doc);
        ASSERT_EQ(ops.size(), 2u) << e.content();
        EXPECT_EQ(ops[1], mapped) << e.content();
        const fs::path file = e.dir / "split-overprint.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // Where the two overlap, the spot below stays only when the top one overprints.
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}});
        ASSERT_EQ(p.count("Gold"), 1u);
        EXPECT_NEAR(p.at("Gold")[0], mapped ? 1.0 : 0.0, 2.5 / 255);
        if (mapped) {
            ASSERT_EQ(p.count("Teal"), 1u);
            EXPECT_NEAR(p.at("Teal")[0], 0.5, 2.5 / 255);
        }
    }
}

// A white of process colorants knocks out where white knocks out, and a space whose colorants
// were all mapped away says itself whether it overprints ("Mapped" 1) or not (2).
TEST(CMMPageOverprint, ProcessWhitesAndMappedSpacesDecideTheirOverprint) {
    struct Case {
        const char* label;
        bool whiteKO;
        bool overprint;  // the document's fill overprint
        const char* top; // the colour painted over the spot
        int mapped;      // "Mapped" of the all-None space, 0 none
        double goldBelow;
    };
    const Case cases[] = {
        {"process white, white knockout", true, true, "/CS1 cs 0 scn", 0, 0},
        {"process white, no white knockout", false, true, "/CS1 cs 0 scn", 0, 1},
        {"process tint, white knockout", true, true, "/CS1 cs 0.5 scn", 0, 1},
        {"all None, painted as white", true, false, "/CS2 cs 1 scn", 0, 0},
        {"all None, Mapped 1", true, false, "/CS2 cs 1 scn", 1, 1},
        {"all None, Mapped 2", true, true, "/CS2 cs 1 scn", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.whiteKO = c.whiteKO;
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", goldSpace(d));
        resourcesWith(e.doc, 0, "ColorSpace", "CS1", spotSpace(d, {"Magenta"}, {{0, 1, 0, 0}}));
        CosObj none = spotSpace(d, {"None"}, {{0, 0, 0, 0}});
        if (c.mapped)
            CosDictPutKeyString(CosArrayGet(none, 3), "Mapped", integer(d, c.mapped));
        resourcesWith(e.doc, 0, "ColorSpace", "CS2", none);
        CosObj gs = dict(d);
        CosDictPutKeyString(gs, "op", CosNewBoolean(d, false, c.overprint));
        CosDictPutKeyString(gs, "OP", CosNewBoolean(d, false, c.overprint));
        resourcesWith(e.doc, 0, "ExtGState", "GS0", gs);
        setContents(e.doc, 0,
                    std::string("/CS0 cs 1 scn 36 36 144 144 re f\n/GS0 gs ") + c.top +
                        " 72 72 72 72 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const fs::path file = e.dir / "white.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}});
        ASSERT_EQ(p.count("Gold"), 1u) << e.content();
        EXPECT_NEAR(p.at("Gold")[0], c.goldBelow, 2.5 / 255) << e.content();
    }
}

namespace {

// A Separation of one colorant whose alternate is Lab (D50), full tint at lab.
CosObj labSpot(CosDoc d, const char* colorant, const double lab[3]) {
    CosObj params = dict(d);
    CosDictPutKeyString(params, "WhitePoint", numbers(d, {0.9642, 1, 0.8249}));
    CosDictPutKeyString(params, "Range", numbers(d, {-128, 127, -128, 127}));
    CosObj space = CosNewArray(d, false, 4);
    CosArrayPut(space, 0, name(d, "Separation"));
    CosArrayPut(space, 1, name(d, colorant));
    CosArrayPut(space, 2, twoElements(d, "Lab", params));
    CosArrayPut(space, 3, exponentialFunction(d, {100, 0, 0}, {lab[0], lab[1], lab[2]}));
    return space;
}

} // namespace

// The run gives the document's spots their CMYK look: through the target for a device
// target (Lab alternates too), through the spot file's CMYK for any other target.
TEST(CMMPageInkTable, SpotsTakeTheirCMYKFromTheTargetOrTheSpotFile) {
    const double brandLab[3] = {50, 60, 30};
    for (const bool sevenColourPress : {false, true}) {
        SCOPED_TRACE(sevenColourPress ? "seven-colour press, spot file" : "CMYK press");
        Engine e;
        CosDoc d = e.doc.cos();
        if (sevenColourPress) {
            e.para.setProfile(sevenColour().c_str(), nullptr, CmmPara::kOutput,
                              CmmPara::ProfileCheck::None);
            e.para.setProfile(fogra().c_str(), nullptr, CmmPara::kCMYKGraphic,
                              CmmPara::ProfileCheck::None);
            e.para.defaultProfile = fogra();
        }
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", labSpot(d, "Brand", brandLab));
        CosObj flame = CosNewArray(d, false, 4);
        CosArrayPut(flame, 0, name(d, "Separation"));
        CosArrayPut(flame, 1, name(d, "Flame"));
        CosArrayPut(flame, 2, name(d, "DeviceRGB"));
        CosArrayPut(flame, 3, exponentialFunction(d, {1, 1, 1}, {1, 0.3, 0}));
        resourcesWith(e.doc, 0, "ColorSpace", "CS1", flame);
        setContents(e.doc, 0, "/CS0 cs 1 scn 36 36 72 72 re f\n/CS1 cs 1 scn 144 36 72 72 re f\n");
        SColTable inks(4);
        CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
        e.flags.assign(32, 0);
        ASSERT_TRUE(page.convertPages(&e.para, &e.images, 0, 0, &inks,
                                      CMMPage::InkDefinitions::Table, e.flags.data(),
                                      CMMPage::RunMode::Apply, CMMPage::InkLooks::Converted,
                                      CMMPage::GrayObjects::PerSet, nullptr, nullptr))
            << messages(e.info);
        struct Want {
            const char* ink;
            std::vector<double> cmyk;
        };
        const Want wants[] = {
            {"Brand", labThrough(fogra(), brandLab)},
            {"Flame", cmmtest::transicc(kSRGB, fogra(), 1, {1, 0.3, 0})},
        };
        for (const Want& w : wants) {
            SCOPED_TRACE(w.ink);
            const SColor* ink = inks.find(w.ink);
            ASSERT_NE(ink, nullptr);
            double cmyk[4] = {};
            ASSERT_TRUE(ink->getCMYK(cmyk));
            ASSERT_EQ(w.cmyk.size(), 4u);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(cmyk[k], w.cmyk[k], 0.01) << k;
        }
    }
}

// The run's own spaces (here the "Black" separation of black overprint) are installed in the
// resources of coloured tiling patterns too, whose converted content names them.
TEST(CMMPageColorSpaces, RunSpacesReachTheResourcesOfPatterns) {
    Engine e;
    CosDoc d = e.doc.cos();
    e.para.blackOvp = true;
    e.para.blackLimit = 9500;
    e.para.blackType = 4095;
    CosObj attrs = dict(d);
    CosDictPutKeyString(attrs, "Type", name(d, "Pattern"));
    CosDictPutKeyString(attrs, "PatternType", integer(d, 1));
    CosDictPutKeyString(attrs, "PaintType", integer(d, 1));
    CosDictPutKeyString(attrs, "TilingType", integer(d, 1));
    CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 10, 10}));
    CosDictPutKeyString(attrs, "XStep", integer(d, 10));
    CosDictPutKeyString(attrs, "YStep", integer(d, 10));
    CosDictPutKeyString(attrs, "Resources", dict(d));
    resourcesWith(e.doc, 0, "Pattern", "Pat0", stream(d, "0 0 0 1 k 0 0 10 10 re f\n", attrs));
    setContents(e.doc, 0, "/Pattern cs /Pat0 scn 36 36 144 144 re f\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    CosObj pattern = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(e.doc.page(0), "Resources"), "Pattern"), "Pat0");
    const std::string tile = streamData(pattern);
    std::smatch named;
    ASSERT_TRUE(std::regex_search(tile, named, std::regex("/(cM[0-9]+) cs"))) << tile;
    CosObj space = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(pattern, "Resources"), "ColorSpace"),
        named[1].str().c_str());
    ASSERT_EQ(CosObjGetType(space), CosArray) << tile;
    EXPECT_EQ(colorantNames(space), std::vector<std::string>{"Black"});
    const fs::path file = e.dir / "pattern-spaces.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}});
    ASSERT_EQ(p.count("Black"), 1u);
    EXPECT_NEAR(p.at("Black")[0], 1, 2.5 / 255);
}

// Pages that share one resource dictionary: the spaces a later page of the range names (the
// document's and the run's own "Black" separation) are still there when that page is rewritten,
// and each page paints as its own content says.
TEST(CMMPageResources, PagesSharingResourcesAllConvert) {
    const double brandLab[3] = {50, 60, 30};
    Engine e(2);
    CosDoc d = e.doc.cos();
    e.para.spotMap = true;
    e.para.blackOvp = true;
    e.para.blackLimit = 9500;
    e.para.blackType = 4095;
    CosObj shared = dict(d, true);
    CosObj spaces = dict(d);
    CosDictPutKeyString(spaces, "CS0", labSpot(d, "Brand", brandLab));
    CosDictPutKeyString(spaces, "CS1", iccProfileSpace(d, kSRGB, 3));
    CosDictPutKeyString(shared, "ColorSpace", spaces);
    CosDictPutKeyString(e.doc.page(0), "Resources", shared);
    CosDictPutKeyString(e.doc.page(1), "Resources", shared);
    setContents(e.doc, 0, "/CS0 cs 1 scn 36 36 72 72 re f\n");
    setContents(e.doc, 1,
                "/CS0 cs 1 scn 36 36 72 72 re f\n/CS1 cs 0.2 0.4 0.6 scn 144 36 72 72 re f\n"
                "0 0 0 1 k 252 36 72 72 re f\n");
    CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
    e.flags.assign(64, 0);
    ASSERT_TRUE(page.convertPages(&e.para, &e.images, 0, 1, nullptr, CMMPage::InkDefinitions::Table,
                                  e.flags.data(), CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                  CMMPage::GrayObjects::PerSet, nullptr, nullptr))
        << messages(e.info);
    const auto brand = labThrough(fogra(), brandLab);
    const auto rgb = cmmtest::transicc(kSRGB, fogra(), 1, {0.2, 0.4, 0.6});
    ASSERT_EQ(brand.size(), 4u);
    ASSERT_EQ(rgb.size(), 4u);
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const std::string out = contentText(e.doc.page(p));
        const auto fills = colours(out, "k");
        ASSERT_EQ(fills.size(), size_t(p + 1)) << out;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(fills[0][k], brand[k], 0.01) << out;
        if (p == 1) {
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(fills[1][k], rgb[k], 1.0 / 255 + 0.001) << out;
            EXPECT_TRUE(std::regex_search(out, std::regex("/c[0-9]+_[0-9]+ cs 1 scn"))) << out;
        }
    }
    const fs::path file = e.dir / "shared.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const auto plates = readTiffsepPlates(file, e.dir.path());
    ASSERT_EQ(plates.size(), 2u);
    const char* process[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    // 18 dpi: the squares' middles.
    auto ink = [&](int page, const char* plate, int x, int y) {
        const auto& pixels = plates[size_t(page)].at(plate);
        EXPECT_EQ(pixels.size(), 153u * 198u);
        return (255 - pixels[size_t((792 - y) / 4) * 153 + size_t(x / 4)]) / 255.0;
    };
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(ink(p, process[k], 72, 72), brand[k], 0.02) << p << process[k];
            if (p == 1) {
                EXPECT_NEAR(ink(p, process[k], 180, 72), rgb[k], 0.02) << process[k];
                EXPECT_NEAR(ink(p, process[k], 288, 72), k == 3 ? 1 : 0, 0.02) << process[k];
            }
        }
}

namespace {

// [/Separation /colorant alternate f] whose full tint is `full` in the alternate.
CosObj separationOver(CosDoc d, const char* colorant, CosObj alternate,
                      std::initializer_list<double> zero, std::initializer_list<double> full) {
    CosObj space = CosNewArray(d, false, 4);
    CosArrayPut(space, 0, name(d, "Separation"));
    CosArrayPut(space, 1, name(d, colorant));
    CosArrayPut(space, 2, alternate);
    CosArrayPut(space, 3, exponentialFunction(d, zero, full));
    return space;
}

// The family name of a space (its first element, or the name itself).
std::string familyOf(CosObj space) {
    return CosObjGetType(space) == CosArray ? atomText(CosArrayGet(space, 0)) : atomText(space);
}

} // namespace

// Once the content is rewritten, the page's colour-space entries follow what their colours
// became: converted spots with device alternates, spaces that paint nothing or a colorant twice
// and spaces the target stands for go; a converted spot whose alternate stays (its intent is
// off) becomes that alternate; uncoloured-pattern entries are rebuilt over the alternate, the
// target, the colorant map's split or the real colorants of their DeviceN; kept spots stay.
// When every entry went because the target stands for it, the page has no ColorSpace left.
TEST(CMMPageResources, ConvertedEntriesTakeWhatTheirColoursBecame) {
    const double brandLab[3] = {50, 60, 30};
    Engine e;
    CosDoc d = e.doc.cos();
    e.para.spotMap = true;
    e.para.spotNames = {"Kept", "Kept2"};
    e.para.allDelete = true;
    // Spot alternates of CIE spaces are not converted.
    e.para.intent[CmmPara::kKindSpot + 1] = 9;
    CosObj cmykIcc = iccProfileSpace(d, cmmtest::gsProfile("ps_cmyk.icc"), 4);
    CosObj keptSep = spotSpace(d, {"Kept"}, {{0.1, 0.9, 0, 0}});
    CosObj keptN = spotSpace(d, {"Kept", "Kept2"}, {{0.1, 0.9, 0, 0}, {0.6, 0, 0.2, 0}});
    auto pattern = [&](CosObj base) { return twoElements(d, "Pattern", base); };
    struct Entry {
        const char* key;
        CosObj space;
        // "" gone; "same" the entry as it was; else the family of what it holds (for a pattern:
        // of its underlying space).
        std::string becomes;
        // A pattern's underlying space's colorants, when they are checked.
        std::vector<std::string> colorants;
    };
    const std::vector<Entry> entries = {
        {"Gold", goldSpace(d), "", {}},
        {"Brand", labSpot(d, "Brand", brandLab), "Lab", {}},
        {"Flame", separationOver(d, "Flame", cmykIcc, {0, 0, 0, 0}, {0, 0.7, 1, 0}), "", {}},
        {"Twice", spotSpace(d, {"Kept", "Kept"}, {{0.1, 0.9, 0, 0}, {0.1, 0.9, 0, 0}}), "", {}},
        {"Nothing", spotSpace(d, {"None", "None"}, {{0, 0, 0, 0}, {0, 0, 0, 0}}), "", {}},
        {"NoneSep", spotSpace(d, {"None"}, {{0, 0, 0, 0}}), "", {}},
        {"AllSep", spotSpace(d, {"All"}, {{1, 1, 1, 1}}), "", {}},
        {"KeptSep", keptSep, "same", {}},
        {"KeptN", keptN, "same", {}},
        {"Rgb", iccProfileSpace(d, kSRGB, 3), "", {}},
        {"P1", pattern(goldSpace(d)), "DeviceCMYK", {}},
        {"P2", pattern(separationOver(d, "Flame2", name(d, "DeviceRGB"), {1, 1, 1}, {1, 0.3, 0})),
         "DeviceCMYK", {}},
        {"P3", pattern(labSpot(d, "Brand", brandLab)), "Lab", {}},
        {"P4", pattern(spotSpace(d, {"Kept", "None"}, {{0.1, 0.9, 0, 0}, {0, 0, 0, 0}})),
         "Separation", {"Kept"}},
        {"P5", pattern(spotSpace(d, {"None", "None"}, {{0, 0, 0, 0}, {0, 0, 0, 0}})), "DeviceGray",
         {}},
        {"P6",
         pattern(spotSpace(d, {"Kept", "Kept2", "Kept"},
                           {{0.1, 0.9, 0, 0}, {0.6, 0, 0.2, 0}, {0.1, 0.9, 0, 0}})),
         "DeviceN", {"Kept", "Kept2"}},
        {"P7", pattern(keptN), "same", {}},
    };
    for (const Entry& entry : entries)
        resourcesWith(e.doc, 0, "ColorSpace", entry.key, entry.space);
    resourcesWith(e.doc, 0, "Pattern", "Pat0", uncolouredPattern(d));
    setContents(e.doc, 0, "0.2 0.4 0.6 rg 0 0 10 10 re f\n/KeptSep cs 0.5 scn 36 36 72 72 re f\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    CosObj spaces =
        CosDictGetKeyString(CosDictGetKeyString(e.doc.page(0), "Resources"), "ColorSpace");
    ASSERT_EQ(CosObjGetType(spaces), CosDict) << e.content();
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.key);
        CosObj now = CosDictGetKeyString(spaces, entry.key);
        if (entry.becomes.empty()) {
            EXPECT_EQ(CosObjGetType(now), CosNull);
            continue;
        }
        ASSERT_NE(CosObjGetType(now), CosNull);
        if (entry.becomes == "same") {
            EXPECT_TRUE(CosObjEqual(now, entry.space));
            continue;
        }
        const bool isPattern = entry.key[0] == 'P';
        if (isPattern) {
            EXPECT_EQ(familyOf(now), "Pattern");
        }
        CosObj held = isPattern ? CosArrayGet(now, 1) : now;
        EXPECT_EQ(familyOf(held), entry.becomes);
        if (!entry.colorants.empty()) {
            EXPECT_EQ(colorantNames(held), entry.colorants);
        }
        if (entry.becomes == "DeviceN") {
            EXPECT_EQ(atomText(CosArrayGet(held, 2)), "DeviceCMYK");
        }
    }
    const fs::path file = e.dir / "entries.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const auto p = cmmtest::platesAt(file, e.dir.path(), {{18, 360}});
    ASSERT_EQ(p.count("Kept"), 1u);
    EXPECT_NEAR(p.at("Kept")[0], 0.5, 2.5 / 255);
}

// With a colorant map the pattern entries over process colours are rebuilt over the split that
// prints Cyan as Teal.
TEST(CMMPageResources, PatternEntriesFollowTheColorantMap) {
    Engine e;
    CosDoc d = e.doc.cos();
    ColorantMap map(4);
    const double teal[4] = {0.8, 0, 0.3, 0};
    map.add(ColorantMapEntry(SColor("Cyan", 0, 0, nullptr, -1), SColor("Teal", 0, 4, teal, -1), 1,
                             nullptr, 0));
    e.para.colorantMap = map;
    resourcesWith(e.doc, 0, "ColorSpace", "P0", twoElements(d, "Pattern", name(d, "DeviceCMYK")));
    resourcesWith(e.doc, 0, "Pattern", "Pat0", uncolouredPattern(d));
    setContents(e.doc, 0, "0.5 0 0 0 k 36 36 72 72 re f\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    CosObj now = pageSpace(e.doc, "P0");
    ASSERT_EQ(familyOf(now), "Pattern") << e.content();
    EXPECT_EQ(colorantNames(CosArrayGet(now, 1)),
              (std::vector<std::string>{"Teal", "Magenta", "Yellow", "Black"}));
    const fs::path file = e.dir / "split-pattern.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const auto p = cmmtest::platesAt(file, e.dir.path(), {{18, 360}});
    ASSERT_EQ(p.count("Teal"), 1u);
    EXPECT_NEAR(p.at("Teal")[0], 0.5, 2.5 / 255);
}

// Entries removed because the target stands for them: when that is every entry, the
// ColorSpace dictionary goes; a spot removed beside them leaves an empty one.
TEST(CMMPageResources, TheDictionaryGoesWhenTheTargetStandsForEveryEntry) {
    Engine e(2);
    CosDoc d = e.doc.cos();
    e.para.spotMap = true;
    resourcesWith(e.doc, 0, "ColorSpace", "Rgb", iccProfileSpace(d, kSRGB, 3));
    resourcesWith(e.doc, 0, "ColorSpace", "Cmyk",
                  iccProfileSpace(d, cmmtest::gsProfile("ps_cmyk.icc"), 4));
    resourcesWith(e.doc, 1, "ColorSpace", "Rgb", iccProfileSpace(d, kSRGB, 3));
    resourcesWith(e.doc, 1, "ColorSpace", "Gold", goldSpace(d));
    setContents(e.doc, 0, "/Rgb cs 0.2 0.4 0.6 scn 0 0 9 9 re f /Cmyk cs 0 0.5 1 0 scn 9 9 9 9 re f\n");
    setContents(e.doc, 1, "/Rgb cs 0.2 0.4 0.6 scn 0 0 9 9 re f /Gold cs 1 scn 9 9 9 9 re f\n");
    CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
    e.flags.assign(64, 0);
    ASSERT_TRUE(page.convertPages(&e.para, &e.images, 0, 1, nullptr, CMMPage::InkDefinitions::Table,
                                  e.flags.data(), CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                  CMMPage::GrayObjects::PerSet, nullptr, nullptr))
        << messages(e.info);
    CosObj first = CosDictGetKeyString(e.doc.page(0), "Resources");
    CosObj second = CosDictGetKeyString(e.doc.page(1), "Resources");
    EXPECT_FALSE(CosDictKnown(first, ASAtomFromString("ColorSpace"))) << contentText(e.doc.page(0));
    CosObj left = CosDictGetKeyString(second, "ColorSpace");
    ASSERT_EQ(CosObjGetType(left), CosDict) << contentText(e.doc.page(1));
    EXPECT_EQ(pdfDictSize(left), 0);
    const fs::path file = e.dir / "gone.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// The document's spots are reported (and enter the run's ink table) as the run paints them: an
// alternate whose profile the set ignores is its device space, in the report's text, in the
// ink's CMYK look and on the plates.
TEST(CMMPageInkTable, IgnoredAlternatesAreReportedAsTheirDeviceSpaces) {
    const char* adobe = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
    for (const bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "profiles ignored" : "profiles kept");
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.spotMap = true;
        e.para.ignoreRGB = ignore;
        e.para.ignoreGray = ignore;
        e.para.ignoreCMYK = ignore;
        CosObj rgb = iccProfileSpace(d, adobe, 3);
        resourcesWith(e.doc, 0, "ColorSpace", "CS0",
                      separationOver(d, "Ash", iccProfileSpace(d, cmmtest::gsProfile("default_gray.icc"), 1),
                                     {1}, {0.3}));
        resourcesWith(e.doc, 0, "ColorSpace", "CS1",
                      separationOver(d, "Flame", rgb, {1, 1, 1}, {1, 0.3, 0}));
        resourcesWith(e.doc, 0, "ColorSpace", "CS2",
                      separationOver(d, "Rust",
                                     iccProfileSpace(d, cmmtest::gsProfile("ps_cmyk.icc"), 4),
                                     {0, 0, 0, 0}, {0, 0.7, 1, 0}));
        CosObj gold = separationOver(d, "Gold", rgb, {1, 1, 1}, {0.9, 0.7, 0.1});
        CosArrayPut(gold, 0, name(d, "DeviceN"));
        CosObj goldNames = CosNewArray(d, false, 1);
        CosArrayPut(goldNames, 0, name(d, "Gold"));
        CosArrayPut(gold, 1, goldNames);
        resourcesWith(e.doc, 0, "ColorSpace", "CS3", gold);
        setContents(e.doc, 0, "/CS1 cs 1 scn 36 36 72 72 re f\n");
        SColTable inks(4);
        CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
        e.flags.assign(32, 0);
        ASSERT_TRUE(page.convertPages(&e.para, &e.images, 0, 0, &inks,
                                      CMMPage::InkDefinitions::Table, e.flags.data(),
                                      CMMPage::RunMode::Apply, CMMPage::InkLooks::Converted,
                                      CMMPage::GrayObjects::PerSet, nullptr, nullptr))
            << messages(e.info);
        const std::string said = messages(e.info);
        const std::vector<std::string> reports =
            ignore ? std::vector<std::string>{"0 1013 Ash\n0 1016 Gray (30.0)\n",
                                              "0 1013 Flame\n0 1016 RGB (100.0 30.0 0.0)\n",
                                              "0 1013 Rust\n0 1016 CMYK (0.0 70.0 100.0 0.0)\n",
                                              "0 1012 Gold\n0 1016 RGB (90.0 70.0 10.0)\n"}
                   : std::vector<std::string>{
                         "0 1013 Ash\n0 1016 ICCBased (30.0 )\n",
                         "0 1013 Flame\n0 1016 ICCBased (100.0 30.0 0.0 )\n",
                         "0 1013 Rust\n0 1016 ICCBased (0.0 70.0 100.0 0.0 )\n",
                         "0 1012 Gold\n0 1016 ICCBased (90.0 70.0 10.0 )\n"};
        for (const std::string& r : reports)
            EXPECT_NE(said.find(r), std::string::npos) << r << "in\n" << said;
        // Flame's look on the press: its alternate colour through the profile that paints it.
        const auto want = cmmtest::transicc(ignore ? kSRGB : adobe, fogra(), 1, {1, 0.3, 0});
        ASSERT_EQ(want.size(), 4u);
        const SColor* flame = inks.find("Flame");
        ASSERT_NE(flame, nullptr);
        double cmyk[4] = {};
        ASSERT_TRUE(flame->getCMYK(cmyk));
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(cmyk[k], want[k], 0.01) << k;
        const fs::path file = e.dir / "ignored-alternates.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{18, 360}});
        const char* process[4] = {"Cyan", "Magenta", "Yellow", "Black"};
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(p.count(process[k]), 1u);
            EXPECT_NEAR(p.at(process[k])[0], want[k], 0.02) << process[k];
        }
    }
}

namespace {

// An axial shading over x 0..100 from c0 to c1 in the space.
CosObj axialIn(CosDoc d, CosObj space, std::initializer_list<double> c0,
               std::initializer_list<double> c1) {
    CosObj sh = dict(d, true);
    CosDictPutKeyString(sh, "ShadingType", integer(d, 2));
    CosDictPutKeyString(sh, "ColorSpace", space);
    CosDictPutKeyString(sh, "Coords", numbers(d, {0, 0, 100, 0}));
    CosDictPutKeyString(sh, "Function", exponentialFunction(d, c0, c1));
    return sh;
}

std::vector<double> shadingColour(CosObj shading, double t) {
    std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, shading));
    double in[1] = {t}, out[PDFShade::kMaxComponents] = {};
    if (!shade)
        return {};
    shade->evalColor(in, out);
    return std::vector<double>(out, out + shade->colorSpace()->components());
}

} // namespace

// Shadings of Lab-defined inks go through the spot engine as well, their colorant classes
// telling it which colorants it converts, which it leaves out (None) and which ride along as
// plates of their own (a kept spot).
TEST(CMMPageLabSpots, ShadingsOfLabInksConvertThroughTheSpotEngine) {
    struct Case {
        const char* label;
        std::vector<const char*> colorants;
        std::vector<std::string> result;
        double gold;
    };
    const Case cases[] = {
        {"Separation", {"PANTONE 185 C"}, {"DeviceCMYK"}, -1},
        {"DeviceN with None and a kept spot",
         {"PANTONE 185 C", "None", "Gold"},
         {"Cyan", "Magenta", "Yellow", "Black", "Gold"},
         0.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.spotMap = true;
        e.para.spotNames = {"Gold"};
        e.para.setSpotProfile(profiles().c_str());
        SColTable inks(4);
        addLabInk(inks, d, "PANTONE 185 C", kRed);
        std::vector<std::array<double, 4>> looks = {{0.9, 0, 0, 0}, {0, 0, 0, 0}, {0, 0.3, 0.9, 0.1}};
        looks.resize(c.colorants.size());
        CosObj space = spotSpace(d, c.colorants, looks);
        CosObj shading = c.gold < 0 ? axialIn(d, space, {0}, {1})
                                    : axialIn(d, space, {0, 0, 0}, {1, 0, c.gold});
        resourcesWith(e.doc, 0, "Shading", "Sh0", shading);
        setContents(e.doc, 0, "q 0 0 100 100 re W n /Sh0 sh Q\n");
        ASSERT_TRUE(e.run(&inks)) << messages(e.info);
        CosObj converted = cmmtest::resourceOf(e.doc, 0, "Shading", "Sh0");
        ASSERT_FALSE(CosObjEqual(converted, shading)) << messages(e.info);
        CosObj out = CosDictGetKeyString(converted, "ColorSpace");
        EXPECT_EQ(colorantNames(out), c.result);
        // Full tint is the ink through the press; no ink is the paper it prints on.
        std::vector<double> full = labThrough(fogra(), kRed);
        std::vector<double> paper = labThrough(fogra(), kGlossPaper);
        ASSERT_EQ(full.size(), 4u);
        ASSERT_EQ(paper.size(), 4u);
        if (c.gold >= 0) {
            full.push_back(c.gold);
            paper.push_back(0);
        }
        const auto at1 = shadingColour(converted, 1), at0 = shadingColour(converted, 0);
        ASSERT_EQ(at1.size(), full.size());
        ASSERT_EQ(at0.size(), paper.size());
        for (size_t k = 0; k < full.size(); ++k) {
            EXPECT_NEAR(at1[k], full[k], 0.015) << "full tint, component " << k;
            EXPECT_NEAR(at0[k], paper[k], 0.015) << "no ink, component " << k;
        }
        const fs::path file = e.dir / "lab-shading.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // 36 dpi: near both ends of the axis.
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{1, 371}, {49, 371}});
        const auto near0 = shadingColour(converted, 0.01), near1 = shadingColour(converted, 0.99);
        const std::vector<std::string> plates = c.gold < 0
                                                    ? std::vector<std::string>{"Cyan", "Magenta",
                                                                               "Yellow", "Black"}
                                                    : c.result;
        for (size_t k = 0; k < plates.size(); ++k) {
            SCOPED_TRACE(plates[k]);
            ASSERT_EQ(p.count(plates[k]), 1u);
            EXPECT_NEAR(p.at(plates[k])[0], near0[k], 0.02);
            EXPECT_NEAR(p.at(plates[k])[1], near1[k], 0.02);
        }
    }
}

// The run's splits are found in the order they are made: the colorant map's first, then the
// merge of repeated colorants (made whether or not the map touches the space), then the ink's
// background block. A spot the map prints as another ink is that ink, block or not; a DeviceN
// naming a kept spot twice paints it once, with the larger value.
TEST(CMMPageSplits, TheColorantMapComesFirstAndRepeatedColorantsMergeBesideIt) {
    Engine e;
    CosDoc d = e.doc.cos();
    e.para.spotMap = true;
    e.para.spotNames = {"Gold", "Silver", "Copper"};
    ColorantMap map(4);
    const double teal[4] = {0.8, 0, 0.3, 0};
    map.add(ColorantMapEntry(SColor("Gold", 0, 0, nullptr, -1), SColor("Teal", 0, 4, teal, -1), 1,
                             nullptr, 0));
    e.para.colorantMap = map;
    SColTable inks(4);
    auto ink = goldInk();
    const double block[4] = {0.4, 0, 0, 0};
    ink->setCMYKBG(block, 0, 1);
    inks.add(std::move(ink));
    resourcesWith(e.doc, 0, "ColorSpace", "CS0", goldSpace(d));
    resourcesWith(e.doc, 0, "ColorSpace", "CS1",
                  spotSpace(d, {"Silver", "Silver", "Copper"},
                            {{0, 0, 0, 0.4}, {0, 0, 0, 0.4}, {0, 0.5, 0.6, 0.2}}));
    setContents(e.doc, 0,
                "/CS0 cs 0.5 scn 36 36 72 72 re f\n/CS1 cs 0.3 0.7 0.5 scn 144 36 72 72 re f\n");
    CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
    e.flags.assign(32, 0);
    ASSERT_TRUE(page.convertPages(&e.para, &e.images, 0, 0, &inks,
                                  CMMPage::InkDefinitions::Document, e.flags.data(),
                                  CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                  CMMPage::GrayObjects::PerSet, nullptr, nullptr))
        << messages(e.info);
    const std::string out = e.content();
    const fs::path file = e.dir / "split-order.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const auto p = cmmtest::platesAt(file, e.dir.path(), {{36, 360}, {90, 360}});
    ASSERT_EQ(p.count("Teal"), 1u) << out;
    EXPECT_NEAR(p.at("Teal")[0], 0.5, 2.5 / 255) << out;
    for (const char* none : {"Cyan", "Magenta", "Yellow", "Black", "Gold"})
        if (p.count(none)) {
            EXPECT_NEAR(p.at(none)[0], 0, 2.5 / 255) << none << "\n" << out;
        }
    ASSERT_EQ(p.count("Silver"), 1u) << out;
    ASSERT_EQ(p.count("Copper"), 1u) << out;
    EXPECT_NEAR(p.at("Silver")[1], 0.7, 2.5 / 255) << out;
    EXPECT_NEAR(p.at("Copper")[1], 0.5, 2.5 / 255) << out;
    // The merged space names each colorant once.
    std::smatch used;
    ASSERT_TRUE(std::regex_search(out, used, std::regex("/([A-Za-z0-9_]+) cs 0.7 0.5 scn")))
        << out;
    EXPECT_EQ(colorantNames(pageSpace(e.doc, used[1].str().c_str())),
              (std::vector<std::string>{"Silver", "Copper"}));
}

// Black kept on a plate of its own under black overprint is the ink the colorant map prints
// Black as, when it maps Black; otherwise the Black separation.
TEST(CMMPageSplits, TheKeptBlackIsTheInkTheColorantMapPrintsBlackAs) {
    struct Case {
        bool mapped;
        const char* content;
        const char* plate;
    };
    const Case cases[] = {{false, "0 0 0 1 k 36 36 72 72 re f\n", "Black"},
                          {true, "0 g 36 36 72 72 re f\n", "Dark"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plate);
        Engine e;
        e.para.blackOvp = true;
        e.para.blackLimit = 9500;
        e.para.blackType = 4095;
        if (c.mapped) {
            ColorantMap map(4);
            const double dark[4] = {0.2, 0, 0, 0.9};
            map.add(ColorantMapEntry(SColor("Black", 0, 0, nullptr, -1),
                                     SColor("Dark", 0, 4, dark, -1), 1, nullptr, 0));
            e.para.colorantMap = map;
        }
        setContents(e.doc, 0, c.content);
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = e.content();
        std::smatch used;
        ASSERT_TRUE(std::regex_search(out, used, std::regex("/(cM[0-9]+) cs 1 scn"))) << out;
        // The kept black is the run's first space (named before the colorant map's splits).
        EXPECT_EQ(used[1].str(), "cM1") << out;
        CosObj kept = pageSpace(e.doc, used[1].str().c_str());
        EXPECT_EQ(colorantNames(kept), std::vector<std::string>{c.plate});
        const fs::path file = e.dir / "kept-black.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{36, 360}});
        ASSERT_EQ(p.count(c.plate), 1u) << out;
        EXPECT_NEAR(p.at(c.plate)[0], 1, 2.5 / 255);
        if (c.mapped && p.count("Black")) {
            EXPECT_NEAR(p.at("Black")[0], 0, 2.5 / 255) << out;
        }
    }
}

// Under black overprint, the ink the colour table prints Black on is the black: a black
// (gray, CMYK or a DeviceN of process colorants) goes through the colorant map's split onto
// that ink, lands on the kept black and overprints the cyan below it; a lighter one knocks out.
TEST(CMMPageSplits, BlackPrintedAsAnotherInkStillOverprints) {
    struct Case {
        const char* label;
        bool mapped;
        const char* top;
        const char* plate;
        double tint;
        bool overprints;
    };
    const Case cases[] = {
        {"gray black", true, "0 g", "Dark", 1, true},
        {"CMYK black", true, "0 0 0 1 k", "Dark", 1, true},
        {"process DeviceN black", true, "/CS0 cs 0 0 0 1 scn", "Dark", 1, true},
        {"CMYK black below the limit", true, "0 0 0 0.5 k", "Dark", 0.5, false},
        {"no colorant map", false, "0 0 0 1 k", "Black", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.blackOvp = true;
        e.para.blackLimit = 9500;
        e.para.blackType = 4095;
        if (c.mapped) {
            ColorantMap map(4);
            const double dark[4] = {0.2, 0, 0, 0.9};
            map.add(ColorantMapEntry(SColor("Black", 0, 0, nullptr, -1),
                                     SColor("Dark", 0, 4, dark, -1), 1, nullptr, 0));
            e.para.colorantMap = map;
        }
        resourcesWith(e.doc, 0, "ColorSpace", "CS0",
                      spotSpace(d, {"Cyan", "Magenta", "Yellow", "Black"},
                                {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}));
        setContents(e.doc, 0,
                    std::string("0.6 0 0 0 k 36 36 144 144 re f\n") + c.top +
                        " 72 72 72 72 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = e.content();
        const std::vector<bool> ops = paintedOverprints(e.doc);
        ASSERT_EQ(ops.size(), 2u) << out;
        EXPECT_FALSE(ops[0]) << out;
        EXPECT_EQ(ops[1], c.overprints) << out;
        if (c.overprints) {
            // On the kept black, the run's first space.
            EXPECT_TRUE(std::regex_search(out, std::regex("/cM1 cs 1 scn\\s+72 72 72 72 re"))) << out;
        }
        const fs::path file = e.dir / "black-ink.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // Inside the black, and on the cyan beside it.
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}, {30, 360}});
        ASSERT_EQ(p.count(c.plate), 1u) << out;
        ASSERT_EQ(p.count("Cyan"), 1u) << out;
        EXPECT_NEAR(p.at(c.plate)[0], c.tint, 2.5 / 255) << out;
        EXPECT_NEAR(p.at("Cyan")[1], 0.6, 2.5 / 255) << out;
        EXPECT_NEAR(p.at("Cyan")[0], c.overprints ? 0.6 : 0, 2.5 / 255) << out;
        if (c.mapped && p.count("Black")) {
            EXPECT_NEAR(p.at("Black")[0], 0, 2.5 / 255) << out;
        }
    }
}

// An overprinting Separation/DeviceN of process colorants paints each of its colorants, zeros
// included; it becomes DeviceCMYK only where CMYK paints the same plates: under overprint mode 1
// when no component is zero, under mode 0 when it names all four. The magenta below shows what
// the colour painted over.
TEST(CMMPageOverprint, ProcessSeparationsBecomeCMYKOnlyWhereTheyPaintTheSamePlates) {
    struct Case {
        const char* label;
        std::vector<const char*> colorants;
        const char* values;
        int opm;
        bool cmyk;            // written with k
        double magentaBelow;  // at the overlap
    };
    const Case cases[] = {
        {"two colorants, mode 0", {"Cyan", "Black"}, "0.5 0.5", 0, false, 0.6},
        {"two colorants, mode 1", {"Cyan", "Black"}, "0.5 0.5", 1, true, 0.6},
        {"a zero colorant, mode 1", {"Cyan", "Black"}, "0.5 0", 1, false, 0.6},
        {"all four, zeros, mode 1", {"Cyan", "Magenta", "Yellow", "Black"}, "0.5 0 0 0", 1, false,
         0},
        {"all four, mode 0", {"Cyan", "Magenta", "Yellow", "Black"}, "0.5 0.2 0.1 0.3", 0, true,
         0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        std::vector<std::array<double, 4>> looks;
        for (const char* colorant : c.colorants) {
            const std::string n = colorant;
            looks.push_back({n == "Cyan" ? 1.0 : 0, n == "Magenta" ? 1.0 : 0,
                             n == "Yellow" ? 1.0 : 0, n == "Black" ? 1.0 : 0});
        }
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", spotSpace(d, c.colorants, looks));
        CosObj gs = dict(d);
        CosDictPutKeyString(gs, "op", CosNewBoolean(d, false, true));
        CosDictPutKeyString(gs, "OP", CosNewBoolean(d, false, true));
        CosDictPutKeyString(gs, "OPM", integer(d, c.opm));
        resourcesWith(e.doc, 0, "ExtGState", "GS0", gs);
        setContents(e.doc, 0,
                    std::string("0 0.6 0 0 k 36 36 144 144 re f\n/GS0 gs /CS0 cs ") + c.values +
                        " scn 72 72 72 72 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = e.content();
        EXPECT_EQ(colours(out, "k").size(), c.cmyk ? 2u : 1u) << out;
        const fs::path file = e.dir / "process-separation.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}});
        ASSERT_EQ(p.count("Magenta"), 1u) << out;
        EXPECT_NEAR(p.at("Magenta")[0], c.magentaBelow, 2.5 / 255) << out;
        EXPECT_NEAR(p.at("Cyan")[0], 0.5, 2.5 / 255) << out;
    }
}

// A colour space whose profile or calibration cannot be read says so (201, then 91 for an
// ICC-based space or 92 for a calibrated one; a profile the colour module refuses gives its own
// error and 91) and its colours stay as they were.
TEST(CMMPageDamaged, UnreadableProfilesAndCalibrationsAreReportedAndLeftAlone) {
    struct Case {
        const char* label;
        std::string family;
        std::string data;
        bool flate;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"not a profile", "ICCBased", "not a profile at all, just text", false, {121, 91}},
        {"empty profile", "ICCBased", "", false, {201, 91}},
        {"profile failing its filter", "ICCBased", "garbage flate", true, {201, 91}},
        {"CalRGB without white point", "CalRGB", "", false, {201, 92}},
        {"Lab without white point", "Lab", "", false, {201, 92}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        CosObj space = CosNewArray(d, false, 2);
        CosArrayPut(space, 0, name(d, c.family.c_str()));
        if (c.family == "ICCBased") {
            CosObj attrs = dict(d);
            CosDictPutKeyString(attrs, "N", integer(d, 3));
            if (c.flate)
                CosDictPutKeyString(attrs, "Filter", name(d, "FlateDecode"));
            CosArrayPut(space, 1, stream(d, c.data, attrs));
        } else {
            CosObj params = dict(d);
            CosDictPutKeyString(params, "Gamma", numbers(d, {2.2, 2.2, 2.2}));
            CosArrayPut(space, 1, params);
        }
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", space);
        const std::string content = c.family == "Lab" ? "/CS0 cs 50 10 -20 scn 36 36 72 72 re f\n"
                                                      : "/CS0 cs 0.2 0.4 0.6 scn 36 36 72 72 re f\n";
        setContents(e.doc, 0, content);
        e.run();
        const std::vector<int> got = codes(e.info);
        EXPECT_EQ(got, c.codes) << messages(e.info);
        EXPECT_EQ(e.content(), content);
        EXPECT_TRUE(CosObjEqual(pageSpace(e.doc, "CS0"), space));
        const fs::path file = e.dir / "damaged-profile.pdf";
        e.doc.save(file);
        EXPECT_EQ(qpdfCheck(file), "");
    }
}

// Under black overprint a black decides as black wherever it comes from: a spot the set
// converts into black is decided again on the colour it became, and an uncoloured pattern's
// colour is decided in its underlying space. Each goes onto the kept black and the cyan below
// stays; a colour that is no black knocks the cyan out.
TEST(CMMPageOverprint, BlacksOfMappedSpotsAndPatternsOverprint) {
    struct Case {
        const char* label;
        const char* top;
        bool overprints;
        double black;
    };
    const Case cases[] = {
        {"CMYK black", "0 0 0 1 k", true, 1},
        {"spot converted into black", "/CS0 cs 1 scn", true, 1},
        {"spot converted into a colour", "/CS1 cs 1 scn", false, 0},
        {"pattern colour of black", "/P0 cs 0 0 0 1 /Pat0 scn", true, 1},
        {"pattern colour of a colour", "/P0 cs 0 0.5 0 0 /Pat0 scn", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.blackOvp = true;
        e.para.blackLimit = 9500;
        e.para.blackType = 4095;
        e.para.spotMap = true;
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", spotSpace(d, {"DarkGray"}, {{0, 0, 0, 1}}));
        resourcesWith(e.doc, 0, "ColorSpace", "CS1", spotSpace(d, {"Rose"}, {{0, 0.6, 0.2, 0}}));
        resourcesWith(e.doc, 0, "ColorSpace", "P0",
                      twoElements(d, "Pattern", name(d, "DeviceCMYK")));
        resourcesWith(e.doc, 0, "Pattern", "Pat0", uncolouredPattern(d, "0 0 10 10 re f\n"));
        setContents(e.doc, 0,
                    std::string("0.6 0 0 0 k 36 36 144 144 re f\n") + c.top +
                        " 72 72 72 72 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = e.content();
        const std::vector<bool> ops = paintedOverprints(e.doc);
        ASSERT_EQ(ops.size(), 2u) << out;
        EXPECT_EQ(ops[1], c.overprints) << out;
        const fs::path file = e.dir / "mapped-black.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}});
        ASSERT_EQ(p.count("Cyan"), 1u) << out;
        ASSERT_EQ(p.count("Black"), 1u) << out;
        EXPECT_NEAR(p.at("Cyan")[0], c.overprints ? 0.6 : 0, 2.5 / 255) << out;
        EXPECT_NEAR(p.at("Black")[0], c.black, 2.5 / 255) << out;
    }
}

// A black-overprint limit near zero makes every CMYK colour overprint: through a colorant
// map's split it keeps to the plates it paints instead of going onto the kept black; an
// invisible colour that overprints as black is painted on the kept black at tint 0.
TEST(CMMPageSplits, EverythingOverprintingKeepsItsPlates) {
    struct Case {
        const char* label;
        const char* top;
        const char* plate;
        double tint;
        const char* written;
    };
    const Case cases[] = {
        {"magenta", "0 0.5 0 0 k", "Magenta", 0.5, "0 0.5 0 0 k"},
        {"cyan printed as Teal", "0.4 0 0 0 k", "Teal", 0.4, " scn"},
        {"all None", "/CS1 cs 1 1 scn", "Gold", 1, "/cM1 cs 0 scn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.blackOvp = true;
        e.para.blackLimit = 0;
        e.para.blackType = 4095;
        ColorantMap map(4);
        const double teal[4] = {0.8, 0, 0.3, 0};
        map.add(ColorantMapEntry(SColor("Cyan", 0, 0, nullptr, -1),
                                 SColor("Teal", 0, 4, teal, -1), 1, nullptr, 0));
        e.para.colorantMap = map;
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", goldSpace(d));
        resourcesWith(e.doc, 0, "ColorSpace", "CS1",
                      spotSpace(d, {"None", "None"}, {{0, 0, 0, 0}, {0, 0, 0, 0}}));
        setContents(e.doc, 0,
                    std::string("/CS0 cs 1 scn 36 36 144 144 re f\n") + c.top +
                        " 72 72 72 72 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = e.content();
        EXPECT_NE(out.find(c.written), std::string::npos) << out;
        EXPECT_EQ(out.find("re\nn\n"), std::string::npos) << out;
        const fs::path file = e.dir / "overprinting.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}});
        ASSERT_EQ(p.count(c.plate), 1u) << out;
        EXPECT_NEAR(p.at(c.plate)[0], c.tint, 2.5 / 255) << out;
        // Everything overprints: the spot below stays.
        ASSERT_EQ(p.count("Gold"), 1u) << out;
        EXPECT_NEAR(p.at("Gold")[0], 1, 2.5 / 255) << out;
    }
}

// A registration colour the set deletes paints no plate; as it knocks out, it is painted white
// and takes the spot below away, as the object would on press.
TEST(CMMPageOverprint, DeletedRegistrationColourKnocksOutAsWhite) {
    Engine e;
    CosDoc d = e.doc.cos();
    e.para.allDelete = true;
    resourcesWith(e.doc, 0, "ColorSpace", "CS0", goldSpace(d));
    resourcesWith(e.doc, 0, "ColorSpace", "CS1", spotSpace(d, {"All"}, {{1, 1, 1, 1}}));
    setContents(e.doc, 0,
                "/CS0 cs 1 scn 36 36 144 144 re f\n/CS1 cs 1 scn 72 72 72 72 re f\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    const std::string out = e.content();
    EXPECT_NE(out.find("1 g\n72 72 72 72 re\nf"), std::string::npos) << out;
    const fs::path file = e.dir / "deleted-all.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}, {30, 360}});
    ASSERT_EQ(p.count("Gold"), 1u) << out;
    EXPECT_NEAR(p.at("Gold")[0], 0, 2.5 / 255) << out;
    EXPECT_NEAR(p.at("Gold")[1], 1, 2.5 / 255) << out;
    for (const char* plate : {"Cyan", "Magenta", "Yellow", "Black"})
        if (p.count(plate)) {
            EXPECT_NEAR(p.at(plate)[0], 0, 2.5 / 255) << plate;
        }
}

// A DeviceN whose colorant the colour table prints as another of its colorants goes, after its
// process colorants took the press's, through the colour table's split and the merge chained to
// it: colours and image samples alike take the larger of the two values on the one ink.
TEST(CMMPageSplits, ChainedMergesReachColoursAndImageSamples) {
    Engine e;
    CosDoc d = e.doc.cos();
    ColorantMap map(4);
    const double gold[4] = {0, 0.3, 0.9, 0.1};
    map.add(ColorantMapEntry(SColor("Cyan", 0, 0, nullptr, -1), SColor("Gold", 0, 4, gold, -1), 1,
                             nullptr, 0));
    e.para.colorantMap = map;
    CosObj space = spotSpace(d, {"Cyan", "Gold"}, {{1, 0, 0, 0}, {0, 0.3, 0.9, 0.1}});
    resourcesWith(e.doc, 0, "ColorSpace", "CS0", space);
    resourcesWith(e.doc, 0, "XObject", "Im0",
                  cmmtest::imageStream(d, 2, 1, space, std::string("\xC8\x64\x1E\x5A", 4)));
    setContents(e.doc, 0,
                "/CS0 cs 0.2 0.7 scn 36 36 144 144 re f\nq 144 0 0 72 300 300 cm /Im0 Do Q\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    const std::string out = e.content();
    const auto written = colours(out, "scn");
    ASSERT_EQ(written.size(), 1u) << out;
    // Cyan is a process colorant of the press, Gold stays: the colour and the samples travel
    // in the process colorants beside Gold, whose Cyan the colour table prints on Gold.
    EXPECT_EQ(written[0], (std::vector<double>{0.7, 0, 0, 0})) << out;
    CosObj converted = cmmtest::resourceOf(e.doc, 0, "XObject", "Im0");
    EXPECT_EQ(colorantNames(CosDictGetKeyString(converted, "ColorSpace")),
              (std::vector<std::string>{"Gold", "Magenta", "Yellow", "Black"}));
    EXPECT_EQ(streamData(converted), std::string("\xC8\0\0\0\x5A\0\0\0", 8));
    const fs::path file = e.dir / "chained.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}, {168, 228}, {204, 228}});
    ASSERT_EQ(p.count("Gold"), 1u) << out;
    EXPECT_NEAR(p.at("Gold")[0], 0.7, 2.5 / 255);
    EXPECT_NEAR(p.at("Gold")[1], 200 / 255.0, 2.5 / 255);
    EXPECT_NEAR(p.at("Gold")[2], 90 / 255.0, 2.5 / 255);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(p.at("Cyan")[static_cast<size_t>(i)], 0, 1.0 / 255) << i;
}
