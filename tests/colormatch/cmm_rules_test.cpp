// The colour rules of the content rewrite that change a colour without converting it, or keep
// it from being converted: default spaces written as the device spaces they stand for, the
// black that a kept-gray run converts although it overprints, colours of None colorants; the
// spaces the rules write (reduced DeviceN, companions) and the splits they are found through.
// Oracles: lcms2's transicc for the written numbers, Ghostscript's tiffsep for the plates,
// qpdf --json for the resources, qpdf/mutool/gs for the files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cmm_test_support.h"
#include "color/cmm_para.h"
#include "color/colorant_map.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "colormatch/cmm_page.h"
#include "colormatch/cs_split.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

using cmmtest::colours;
using cmmtest::fogra;
using cmmtest::goldInk;
using cmmtest::goldSpace;
using cmmtest::kSRGB;
using cmmtest::resourcesWith;

const std::string kGsCMYK = cmmtest::gsProfile("ps_cmyk.icc");

// One 8-bit step plus the three decimals of the written number.
constexpr double kStep = 1.0 / 255 + 0.0006;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CosObj iccSpace(CosDoc c, const std::string& profile, int components) {
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "N", integer(c, components));
    CosObj icc = CosNewArray(c, false, 2);
    CosArrayPut(icc, 0, name(c, "ICCBased"));
    CosArrayPut(icc, 1, stream(c, fileBytes(profile), attrs));
    return icc;
}

CosObj overprintState(CosDoc c, int mode) {
    CosObj gs = dict(c);
    CosDictPutKeyString(gs, "op", CosNewBoolean(c, false, true));
    CosDictPutKeyString(gs, "OP", CosNewBoolean(c, false, true));
    CosDictPutKeyString(gs, "OPM", integer(c, mode));
    return gs;
}

// The run of the engine with the apply and kept-gray switches.
bool runWith(cmmtest::Engine& e, CMMPage::RunMode apply, CMMPage::GrayObjects keepGray) {
    CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
    e.flags.assign(4 * 8, 0);
    return page.convertPages(&e.para, &e.images, 0, 0, nullptr, CMMPage::InkDefinitions::Table,
                             e.flags.data(), apply, CMMPage::InkLooks::Kept, keepGray, nullptr,
                             nullptr);
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], kStep) << "component " << i;
}

} // namespace

// A colour that stays in the default space standing for its device space is written in that
// device space: a run that does not apply the conversion, whose other rules changed the page,
// leaves such colours as they were and enters no colour space for them.
TEST(CMMPageRules, ColoursLeftInADefaultSpaceAreWrittenAsItsDeviceSpace) {
    struct Case {
        const char* key;
        const char* profile; // empty: FOGRA39
        int components;
        const char* colour;
        const char* changer; // a colour another rule changes
        const char* changed;
    };
    const std::string gray = cmmtest::gsProfile("default_gray.icc");
    const Case cases[] = {
        {"DefaultCMYK", "", 4, "0.1 0.2 0.3 0.4 k\n", "0.5 0.5 0.5 rg\n", "0.5 g\n"},
        {"DefaultRGB", kSRGB, 3, "0.2 0.4 0.6 rg\n", "1 1 1 0 k\n", "0 0 0 1 k\n"},
        {"DefaultGray", gray.c_str(), 1, "0.3 g\n", "1 1 1 0 k\n", "0 0 0 1 k\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        cmmtest::Engine e;
        CosDoc d = e.doc.cos();
        const std::string profile = *c.profile ? c.profile : fogra();
        resourcesWith(e.doc, 0, "ColorSpace", c.key, iccSpace(d, profile, c.components));
        e.para.toGrayRGB = true;
        e.para.blackCMY = true;
        setContents(e.doc, 0,
                    std::string(c.changer) + "0 0 10 10 re f\n" + c.colour + "20 0 10 10 re f\n");
        ASSERT_TRUE(runWith(e, CMMPage::RunMode::Analyse, CMMPage::GrayObjects::PerSet))
            << messages(e.info);
        const std::string out = contentText(e.doc.page(0));
        EXPECT_NE(out.find(c.changed), std::string::npos) << out;
        EXPECT_NE(out.find(c.colour), std::string::npos) << out;
        EXPECT_EQ(out.find(" cs "), std::string::npos) << out;
        EXPECT_EQ(out.find("scn"), std::string::npos) << out;
        const CosObj spaces = pdfDictGet(pdfDictGet(e.doc.page(0), "Resources"), "ColorSpace");
        EXPECT_EQ(pdfDictSize(spaces), 1) << out;
        const fs::path file = e.dir / "default.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// A run that keeps grays still converts an overprinting CMYK black under overprint mode 1 when
// the set converts blacks: a kept black is black however it overprints. Other overprinting
// CMYK colours with a zero component stay as they are.
TEST(CMMPageRules, KeptGrayBlacksConvertAlthoughTheyOverprint) {
    const auto black = cmmtest::transicc(kGsCMYK, fogra(), 1, {0, 0, 0, 1}, true);
    ASSERT_EQ(black.size(), 4u);
    ASSERT_GT(black[0], 0.1);
    // Overprint mode 1: plates the source spared stay spared unless the conversion inks them.
    std::vector<double> converted(black);
    struct Case {
        const char* label;
        CMMPage::GrayObjects keepGray;
        const char* content;
        std::vector<double> fill;
    };
    const Case cases[] = {
        {"kept black converts", CMMPage::GrayObjects::Kept, "/GO gs 0 0 0 1 k 36 36 144 144 re f\n",
         converted},
        {"black without kept gray stays",
         CMMPage::GrayObjects::PerSet,
         "/GO gs 0 0 0 1 k 36 36 144 144 re f\n",
         {0, 0, 0, 1}},
        {"kept gray leaves other overprinting CMYK",
         CMMPage::GrayObjects::Kept,
         "/GO gs 0.5 0 0 0.5 k 36 36 144 144 re f\n",
         {0.5, 0, 0, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cmmtest::Engine e;
        CosDoc d = e.doc.cos();
        e.para.setProfile(kGsCMYK.c_str(), nullptr, CmmPara::kCMYKGraphic,
                          CmmPara::ProfileCheck::None);
        e.para.grayGraUseCMYK = true;
        resourcesWith(e.doc, 0, "ExtGState", "GO", overprintState(d, 1));
        setContents(e.doc, 0, c.content);
        ASSERT_TRUE(runWith(e, CMMPage::RunMode::Apply, c.keepGray)) << messages(e.info);
        const std::string out = contentText(e.doc.page(0));
        const auto fills = colours(out, "k");
        ASSERT_FALSE(fills.empty()) << out;
        expectNear(fills.back(), c.fill);
        const fs::path file = e.dir / "kept-black.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // The converted black inks the colour plates too.
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}});
        for (int i = 0; i < 4; ++i) {
            const char* plate = i == 0 ? "Cyan" : i == 1 ? "Magenta" : i == 2 ? "Yellow" : "Black";
            ASSERT_EQ(p.count(plate), 1u) << plate;
            EXPECT_NEAR(p.at(plate)[0], c.fill[static_cast<size_t>(i)], 2.5 / 255) << plate;
        }
    }
}

// An overprinting DeviceN reduced to the colorants that paint is written in place of the source
// (its zero Silver would knock out the Silver below), and it enters the resources only when it
// is written: when the colorant map prints its ink as another, the split's space is written and
// the reduced space leaves no entry behind.
TEST(CMMPageResources, ReducedDeviceNEntersTheResourcesOnlyWhenWritten) {
    struct Case {
        const char* label;
        bool mapped;
        std::vector<std::string> written; // the colorants of the space written for the DeviceN
    };
    const Case cases[] = {
        {"reduced space written", false, {"Gold"}},
        {"reduced space split onto another ink", true, {"Dark"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cmmtest::Engine e;
        CosDoc d = e.doc.cos();
        if (c.mapped) {
            ColorantMap map(4);
            const double dark[4] = {0.2, 0, 0, 0.9};
            map.add(ColorantMapEntry(SColor("Gold", 0, 0, nullptr, -1),
                                     SColor("Dark", 0, 4, dark, -1), 1, nullptr, 0));
            e.para.colorantMap = map;
        }
        resourcesWith(
            e.doc, 0, "ColorSpace", "CS0",
            cmmtest::spotSpace(d, {"Silver", "Gold"}, {{0, 0, 0, 0.3}, {0, 0.3, 0.9, 0.1}}));
        resourcesWith(e.doc, 0, "ColorSpace", "Sv",
                      cmmtest::spotSpace(d, {"Silver"}, {{0, 0, 0, 0.3}}));
        resourcesWith(e.doc, 0, "ExtGState", "GO", overprintState(d, 1));
        setContents(
            e.doc, 0,
            "/Sv cs 0.5 scn 0 0 300 300 re f\n/GO gs /CS0 cs 0 0.7 scn 36 36 144 144 re f\n");
        SColTable inks;
        auto gold = goldInk(0.0);
        gold->setOverprint(0);
        inks.add(std::move(gold));
        CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
        ASSERT_TRUE(page.convertPages(&e.para, &e.images, 0, 0, &inks,
                                      CMMPage::InkDefinitions::Table, nullptr,
                                      CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                      CMMPage::GrayObjects::PerSet, nullptr, nullptr))
            << messages(e.info);
        const std::string out = contentText(e.doc.page(0));
        const fs::path file = e.dir / "reduced.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // Every ColorSpace entry of the saved page as qpdf reads it: key and colorant names.
        const auto listed = fptest::runProgram(
            {fptest::python3(), "-c",
             "import json,subprocess,sys\n"
             "j=json.loads(subprocess.run(['qpdf','--json=2',sys.argv[1]],"
             "capture_output=True,check=True).stdout)\n"
             "objs=j['qpdf'][1]\n"
             "def get(v):\n"
             "  return objs['obj:'+v]['value'] if isinstance(v,str) and v.endswith(' R') else v\n"
             "page=get(j['pages'][0]['object'])\n"
             "for k,v in get(get(page['/Resources']).get('/ColorSpace',{})).items():\n"
             "  v=get(v)\n"
             "  n=get(v[1]) if isinstance(v,list) and len(v)>1 else v\n"
             "  print(k[1:]+'|'+' '.join(x[1:] for x in (n if isinstance(n,list) else [n])))\n",
             file.string()});
        ASSERT_EQ(listed.exitCode, 0) << listed.out;
        std::istringstream lines(listed.out);
        std::string line;
        std::string writtenKey;
        bool goldAlone = false;
        while (std::getline(lines, line)) {
            const size_t bar = line.find('|');
            ASSERT_NE(bar, std::string::npos) << line;
            const std::string key = line.substr(0, bar), names = line.substr(bar + 1);
            if (names == "Gold")
                goldAlone = true;
            if (key != "CS0" && key != "Sv" && out.find("/" + key + " cs") != std::string::npos)
                writtenKey = names;
        }
        EXPECT_EQ(goldAlone, !c.mapped) << listed.out << out;
        std::string want;
        for (const std::string& n : c.written)
            want += (want.empty() ? "" : " ") + n;
        EXPECT_EQ(writtenKey, want) << listed.out << out;
        // Gold paints at its tint, or Dark in its stead; the Silver below is not touched.
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}});
        const std::string plate = c.written.front();
        ASSERT_EQ(p.count(plate), 1u) << out;
        EXPECT_NEAR(p.at(plate)[0], 0.7, 2.5 / 255) << out;
        ASSERT_EQ(p.count("Silver"), 1u) << out;
        EXPECT_NEAR(p.at("Silver")[0], 0.5, 2.5 / 255) << out;
    }
}

// A colour of None colorants alone marks no plate: it is not made a CMYK colour on the way (an
// all-None space counts as one of process colorants), so it paints nothing, or white where white
// knocks out.
TEST(CMMPageRules, AllNoneColoursPaintNothing) {
    struct Case {
        const char* label;
        const char* colour;
        const char* state; // "" or the overprint state set before
        bool whiteKO;
        const char* expect;
        double gold; // the Gold below, inside the square
    };
    const Case cases[] = {
        {"Separation None", "/Nn cs 1 scn", "", false, "re\nn\n", 1},
        {"DeviceN of None", "/NN cs 1 0.5 scn", "", false, "re\nn\n", 1},
        {"overprinting under mode 0", "/Nn cs 1 scn", "/G0 gs ", false, "re\nn\n", 1},
        {"white knocks out", "/Nn cs 1 scn", "", true, "1 g\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cmmtest::Engine e;
        CosDoc d = e.doc.cos();
        e.para.whiteKO = c.whiteKO;
        resourcesWith(e.doc, 0, "ColorSpace", "Gd",
                      cmmtest::goldSpace(d));
        resourcesWith(e.doc, 0, "ColorSpace", "Nn",
                      cmmtest::spotSpace(d, {"None"}, {{0, 0, 0, 1}}));
        resourcesWith(e.doc, 0, "ColorSpace", "NN",
                      cmmtest::spotSpace(d, {"None", "None"}, {{0, 0, 0, 1}, {1, 0, 0, 0}}));
        resourcesWith(e.doc, 0, "ExtGState", "G0", overprintState(d, 0));
        setContents(e.doc, 0,
                    std::string("/Gd cs 1 scn 0 0 300 300 re f\n") + c.state + c.colour +
                        " 36 36 144 144 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = contentText(e.doc.page(0));
        EXPECT_NE(out.find(c.expect), std::string::npos) << out;
        EXPECT_TRUE(colours(out, "k").empty()) << out;
        const fs::path file = e.dir / "none.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // Inside the square, and beside it.
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}, {120, 300}});
        ASSERT_EQ(p.count("Gold"), 1u) << out;
        EXPECT_NEAR(p.at("Gold")[0], c.gold, 2.5 / 255) << out;
        EXPECT_NEAR(p.at("Gold")[1], 1, 2.5 / 255) << out;
    }
}

// A DeviceN with None colorants gains its companion of the real colorants whether or not the run
// applies the conversion, and its colours paint through it.
TEST(CMMPageRules, NoneColorantsPaintThroughTheCompanionWithOrWithoutApply) {
    for (const CMMPage::RunMode apply : {CMMPage::RunMode::Apply, CMMPage::RunMode::Analyse}) {
        SCOPED_TRACE(apply == CMMPage::RunMode::Apply ? "applied" : "not applied");
        cmmtest::Engine e;
        CosDoc d = e.doc.cos();
        resourcesWith(e.doc, 0, "ColorSpace", "CS1",
                      cmmtest::spotSpace(d, {"None", "Gold"}, {{0, 0, 0, 0}, {0, 0.3, 0.9, 0.1}}));
        setContents(e.doc, 0, "/CS1 cs 0.4 0.6 scn 36 36 144 144 re f\n");
        ASSERT_TRUE(runWith(e, apply, CMMPage::GrayObjects::PerSet)) << messages(e.info);
        const std::string out = contentText(e.doc.page(0));
        EXPECT_NE(out.find("/CS1_S1 cs 0.6 scn"), std::string::npos) << out;
        const CosObj spaces = pdfDictGet(pdfDictGet(e.doc.page(0), "Resources"), "ColorSpace");
        EXPECT_EQ(cmmtest::colorantNames(pdfDictGet(spaces, "CS1_S1")),
                  std::vector<std::string>{"Gold"});
        EXPECT_EQ(CosObjGetType(pdfDictGet(spaces, "csp1")), CosNull) << out;
        const fs::path file = e.dir / "companion.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}});
        ASSERT_EQ(p.count("Gold"), 1u) << out;
        EXPECT_NEAR(p.at("Gold")[0], 0.6, 2.5 / 255) << out;
    }
}

// A split is found for its source and its own subset mask: the process subsets of DeviceCMYK
// each have theirs, and the splits of other spaces keep every plate (mask 15) and answer no
// other mask (the content rules ask other spaces with 15 only: the answers there are the same).
TEST(CMMPageSplits, SplitsAreFoundForTheirOwnSubsetMask) {
    cmmtest::Engine e;
    CosDoc d = e.doc.cos();
    ColorantMap map(4);
    const double teal[4] = {0.8, 0, 0.3, 0}, dark[4] = {0.2, 0, 0, 0.9};
    for (const char* mapped : {"Gold", "Cyan"})
        map.add(ColorantMapEntry(SColor(mapped, 0, 0, nullptr, -1), SColor("Teal", 0, 4, teal, -1),
                                 1, nullptr, 0));
    map.add(ColorantMapEntry(SColor("Black", 0, 0, nullptr, -1), SColor("Dark", 0, 4, dark, -1), 1,
                             nullptr, 0));
    e.para.colorantMap = map;
    const CosObj goldObj = cmmtest::goldSpace(d);
    const CosObj repeatedObj = cmmtest::spotSpace(
        d, {"Silver", "Silver", "Copper"}, {{0, 0, 0, 0.4}, {0, 0, 0, 0.4}, {0, 0.5, 0.6, 0.2}});
    resourcesWith(e.doc, 0, "ColorSpace", "CS0", goldObj);
    resourcesWith(e.doc, 0, "ColorSpace", "CS1", repeatedObj);
    CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
    ASSERT_TRUE(page.prepareRun(&e.para, 0, 0, nullptr)) << messages(e.info);
    page.prepareSplitColorSpaces(0, 0);
    PDFCSpace gray(PDFCSpace::kDeviceGray), cmyk(PDFCSpace::kDeviceCMYK);
    PDFCSpace gold(ASAtomFromString("CS0"), goldObj),
        repeated(ASAtomFromString("CS1"), repeatedObj);
    struct Case {
        const char* label;
        PDFCSpace* space;
        int mask;
        bool found;
    };
    const Case cases[] = {
        {"CMYK subset", &cmyk, 5, true},  {"CMYK whole", &cmyk, 15, true},
        {"gray whole", &gray, 15, true},  {"gray subset", &gray, 7, false},
        {"mapped spot", &gold, 15, true}, {"mapped spot subset", &gold, 8, false},
        {"merge", &repeated, 15, true},   {"merge subset", &repeated, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CSSplit* split = page.findSplit(*c.space, c.mask, nullptr);
        EXPECT_EQ(split != nullptr, c.found);
        if (split) {
            EXPECT_EQ(split->mask(), c.mask);
            EXPECT_TRUE(split->source().isEqual(*c.space));
        }
    }
}

// A form is converted once and drawn again after an overprinting black of the run: its
// knockout colours write their overprint pair although it seemed in force at the first
// drawing, so the second copy knocks out the spot below as the first does.
TEST(CMMPageOverprint, FormsWriteTheirKnockoutPairWhereverTheyAreDrawn) {
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "own resources" : "page resources");
        cmmtest::Engine e;
        CosDoc d = e.doc.cos();
        e.para.blackOvp = true;
        e.para.blackLimit = 9500;
        e.para.blackType = 4095;
        resourcesWith(e.doc, 0, "ColorSpace", "Gd",
                      cmmtest::goldSpace(d));
        addForm(e.doc, 0, "Fm", "1 0 0 rg 36 36 144 144 re f\n", own ? dict(d) : CosNewNull());
        setContents(e.doc, 0,
                    "/Gd cs 1 scn 0 0 612 400 re f\n/Fm Do\n0 0 0 1 k 500 300 20 20 re f\n"
                    "q 1 0 0 1 250 0 cm /Fm Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = contentText(e.doc.page(0));
        const fs::path file = e.dir / "form-pair.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // Inside the first and the second copy, and beside them.
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}, {179, 342}, {120, 300}});
        ASSERT_EQ(p.count("Gold"), 1u) << out;
        EXPECT_NEAR(p.at("Gold")[0], 0, 2.5 / 255) << out;
        EXPECT_NEAR(p.at("Gold")[1], 0, 2.5 / 255) << out;
        EXPECT_NEAR(p.at("Gold")[2], 1, 2.5 / 255) << out;
        // The black overprints the Gold.
        const auto b = cmmtest::platesAt(file, e.dir.path(), {{255, 241}});
        EXPECT_NEAR(b.at("Gold")[0], 1, 2.5 / 255) << out;
        EXPECT_NEAR(b.at("Black")[0], 1, 2.5 / 255) << out;
    }
}
