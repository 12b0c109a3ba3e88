// The colour rules of the content rewrite that change a colour without converting it, or keep
// it from being converted: default spaces written as the device spaces they stand for, the
// black that a kept-gray run converts although it overprints. Oracles: lcms2's transicc for
// the written numbers, Ghostscript's tiffsep for the plates, qpdf/mutool/gs for the files.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmm_test_support.h"
#include "color/cmm_para.h"
#include "colormatch/cmm_page.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

using cmmtest::colours;
using cmmtest::fogra;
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
bool runWith(cmmtest::Engine& e, bool apply, bool keepGray) {
    CMMPage page(&e.tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
    e.flags.assign(4 * 8, 0);
    return page.convertPages(&e.para, &e.images, 0, 0, nullptr, true, e.flags.data(), apply, false,
                             keepGray, nullptr, nullptr);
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
        ASSERT_TRUE(runWith(e, false, false)) << messages(e.info);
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
        bool keepGray;
        const char* content;
        std::vector<double> fill;
    };
    const Case cases[] = {
        {"kept black converts", true, "/GO gs 0 0 0 1 k 36 36 144 144 re f\n", converted},
        {"black without kept gray stays",
         false,
         "/GO gs 0 0 0 1 k 36 36 144 144 re f\n",
         {0, 0, 0, 1}},
        {"kept gray leaves other overprinting CMYK",
         true,
         "/GO gs 0.5 0 0 0.5 k 36 36 144 144 re f\n",
         {0.5, 0, 0, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cmmtest::Engine e;
        CosDoc d = e.doc.cos();
        e.para.setProfile(kGsCMYK.c_str(), nullptr, CmmPara::kCMYKGraphic, false);
        e.para.grayGraUseCMYK = true;
        resourcesWith(e.doc, 0, "ExtGState", "GO", overprintState(d, 1));
        setContents(e.doc, 0, c.content);
        ASSERT_TRUE(runWith(e, true, c.keepGray)) << messages(e.info);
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
