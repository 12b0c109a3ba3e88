/*
 * Runs CMMPage::convertPages on small documents built in memory or loaded from generated files,
 * and compares the outcome with lcms2's command line tools, Ghostscript's renderings and mutool
 * traces. The usual path is an Engine whose pages get resources and content, whose CmmPara is
 * adjusted, and whose run() converts an inclusive, zero-based page range in place. The test then
 * reads back content, resources, messages or plates. Tests that load a file build their own
 * PDFColMatch and CMMPage and borrow the Engine's parameters, messages and folder. Handles taken
 * before a run matter, since many tests check that a source object was replaced and not edited.
 */
#include "colormatch/cmm_page.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "base/any_abort.h"
#include "cmm_test_support.h"
#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/cos/pdf_func.h"
#include "pdf/cos/pdf_shade.h"
#include "pdf/cos/pdf_ximage.h"
#include "pdf/doc/pdf_col_match.h"
#include "pdf/doc/sep_raster.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

using cmmtest::colours;
using cmmtest::imageStream;
using cmmtest::goldInk;
using cmmtest::goldSpace;
using cmmtest::resourcesWith;
using cmmtest::spotSpace;

// These profiles are read from the system's installation and handed both to the engine and to the
// lcms2 tools, so a difference in results cannot come from different profiles. A machine without
// them fails the tests that convert.
const char* kSRGB = "/usr/share/color/icc/sRGB.icc";
const char* kAdobeRGB = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

// The path is built anew on each call and returned by value, so fogra().c_str() is valid only to
// the end of the statement it stands in. A caller that needs the pointer for longer has to keep
// the string.
std::string fogra() {
    return (fptest::binaryDir() / "resources/profiles/FOGRA39_coated.icc").string();
}

using cmmtest::transicc;

// One document with everything a conversion needs. The constructor fills the two RGB source slots
// and the output slot and leaves CMYK and gray without a source profile, which is why CMYK and
// gray content stays as it is unless a test adds a profile or an option. The parameters are
// public, so tests change them between construction and run().
struct Engine {
    explicit Engine(int pages = 1)
        : doc(pages),
          tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath()) {
        para.setProfile(kSRGB, nullptr, CmmPara::kRGBGraphic, CmmPara::ProfileCheck::None);
        para.setProfile(kSRGB, nullptr, CmmPara::kRGBImage, CmmPara::ProfileCheck::None);
        para.setProfile(fogra().c_str(), nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
        para.defaultIntent = 1;
    }
    // A new CMMPage is made for each call, so a second run knows of the first only through the
    // document and the parameters. The counts are copied out before the object goes away, whether
    // or not the conversion succeeded.
    bool run(int first = 0, int last = 0, AnyAbort* abort = nullptr, SColTable* inks = nullptr) {
        CMMPage page(&tool, dir.path().c_str(), &info, abort, nullptr);
        // The buffer is zeroed before each run, so flags of an earlier run cannot be taken for
        // those of this one. Its address goes to convertPages as a raw pointer, so the vector must
        // keep its size until the call returns.
        flags.assign(4 * 8, 0);
        const bool ok =
            page.convertPages(&para, &images, first, last, inks, CMMPage::InkDefinitions::Table,
                              flags.data(), CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                              CMMPage::GrayObjects::PerSet, nullptr, nullptr);
        objects = page.objectCount();
        shadings = page.shadingCount();
        return ok;
    }
    std::string content(int page = 0) { return contentText(doc.page(page)); }
    // The order of these members matters. C++ initialises them as declared, and tool is built from
    // doc.pd(), the path of dir and the address of info, so those three have to stand before it.
    // Destruction goes the other way round, so tool is gone before what it refers to.
    fptest::TempDir dir;
    AnyInfo info;
    TestDoc doc;
    PDFColMatch tool;
    CmmPara para;
    // Starts at -1 so that a run that reports no images, which gives 0, differs from one that did
    // not write the count.
    int32_t images = -1;
    int objects = 0;
    int shadings = 0;
    std::vector<uint8_t> flags;
};

// Saves the document and returns its object tree as text, so two states can be compared as
// strings. The same file name is used for each call, so a later state overwrites the earlier file
// and the caller keeps the text.
std::string qpdfJsonOf(Engine& e) {
    const fs::path file = e.dir / "state.pdf";
    e.doc.save(file);
    // Objects made and dropped again leave the trailer's size counter behind; nothing else.
    return std::regex_replace(qpdfJson(file), std::regex("\"/Size\": [0-9]+"), "");
}

// The size check comes first and leaves this helper when it fails, so the loop cannot read past
// the shorter vector. The calling test goes on after such a failure.
void expectNear(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

// One 8-bit step plus the three decimals of the written number.
constexpr double kStep = 1.0 / 255 + 0.0006;

} // namespace

// The fill and the stroke are compared with what transicc gives for the same numbers, profiles and
// intent. Finding no "rg" in the output shows that the source operator was replaced and not left
// beside the new one.
TEST(CMMPage, DeviceRGBContentBecomesTheTransformsCMYK) {
    struct Case {
        std::vector<double> rgb;
    };
    const Case cases[] = {{{1, 0, 0}}, {{0, 0.5, 1}}, {{0.2, 0.7, 0.3}}, {{0.5, 0.5, 0.5}}};
    for (const Case& c : cases) {
        // The three components are folded into one number as a label: 0.2 0.7 0.3 becomes 20 + 7 +
        // 0.3 = 27.3.
        SCOPED_TRACE(c.rgb[0] * 100 + c.rgb[1] * 10 + c.rgb[2]);
        Engine e;
        char text[256];
        // The stroke takes the components in reverse order, so 1 0 0 fills red and strokes blue. A
        // rewrite that gave one operator the other's colour would fail for the cases whose first
        // and last components differ.
        std::snprintf(text, sizeof text,
                      "%g %g %g rg 10 10 100 100 re f\n%g %g %g RG 0 0 m 50 50 l S\n", c.rgb[0],
                      c.rgb[1], c.rgb[2], c.rgb[2], c.rgb[1], c.rgb[0]);
        setContents(e.doc, 0, text);
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = e.content();
        // "k" collects the fill colours and "K" the stroke colours. There has to be exactly one of
        // each, so an extra or doubled colour operator fails the test as well as a wrong value
        // does.
        const auto fills = colours(out, "k");
        const auto strokes = colours(out, "K");
        ASSERT_EQ(fills.size(), 1u) << out;
        // The initial black stroke (gray: no gray profile, so unconverted) is written before
        // the fill's path, then the RGB stroke.
        EXPECT_NE(out.find("0 G\n"), std::string::npos) << out;
        ASSERT_EQ(strokes.size(), 1u) << out;
        expectNear(fills[0], transicc(kSRGB, fogra(), 1, c.rgb), kStep);
        expectNear(strokes[0], transicc(kSRGB, fogra(), 1, {c.rgb[2], c.rgb[1], c.rgb[0]}), kStep);
        EXPECT_EQ(out.find(" rg"), std::string::npos) << out;
        EXPECT_TRUE(hasMessage(e.info, 1005));
        EXPECT_TRUE(hasMessage(e.info, 1004, "0"));
        EXPECT_EQ(e.images, 0);
        // One of the first three flags has to be set by a page that painted converted colours;
        // which of them it is stays open here.
        EXPECT_TRUE(e.flags[0] || e.flags[1] || e.flags[2]);
    }
}

// Goes through intents 0, 2 and 3 with sRGB and intent 1 with the Adobe RGB profile. The same
// intent and profile go to transicc, so a set whose intent or slot was ignored would give another
// CMYK.
TEST(CMMPage, IntentsAndProfilesFollowTheSet) {
    struct Case {
        int intent;
        const char* profile;
    };
    const Case cases[] = {{0, kSRGB}, {2, kSRGB}, {3, kSRGB}, {1, kAdobeRGB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.intent) + c.profile);
        Engine e;
        // This replaces the sRGB profile the Engine constructor put into the RGB graphics slot.
        // The image slot keeps its own, which does not matter here because the page has no image.
        e.para.setProfile(c.profile, nullptr, CmmPara::kRGBGraphic, CmmPara::ProfileCheck::None);
        e.para.defaultIntent = c.intent;
        setContents(e.doc, 0, "0.1 0.6 0.9 rg 0 0 10 10 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        const auto fills = colours(e.content(), "k");
        ASSERT_EQ(fills.size(), 1u);
        expectNear(fills[0], transicc(c.profile, fogra(), c.intent, {0.1, 0.6, 0.9}), kStep);
    }
}

// The CMYK slots hold no profile, so nothing applies to a CMYK fill or stroke. The tolerance of
// 1e-9 asks for the number as it was written, not for a colour close to it.
TEST(CMMPage, CMYKBlackAndUnconvertedSpacesStay) {
    Engine e;
    setContents(e.doc, 0, "0 0 0 1 k 0 0 10 10 re f\n0 0 0 0.5 K 0 0 m 1 1 l S\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    const std::string out = e.content();
    const auto fills = colours(out, "k");
    ASSERT_EQ(fills.size(), 1u);
    expectNear(fills[0], {0, 0, 0, 1}, 1e-9);
    // Nothing changed: the page keeps its contents and the run says so.
    EXPECT_TRUE(hasMessage(e.info, 1006)) << messages(e.info);
}

// Converting twice must equal converting once. The content mixes what the first run changes, an
// RGB fill and overprinting blacks, so the second run meets the run's own output and has to
// recognise it as finished.
TEST(CMMPage, SecondRunFindsNothingAndChangesNothing) {
    Engine e;
    e.para.blackOvp = true;
    e.para.blackLimit = 9500;
    setContents(e.doc, 0, "1 0 0 rg 0 0 10 10 re f 0 0 0 1 k 20 20 5 5 re f 0 g 0 0 m 9 9 l S\n");
    ASSERT_TRUE(e.run());
    const std::string json = qpdfJsonOf(e);
    const std::string first = e.content();
    // The handle is taken after the first run, so the comparison below asks whether the second run
    // kept the same Contents object. Equal text in a new stream would not be enough.
    CosObj contents = CosDictGetKeyString(e.doc.page(0), "Contents");
    // The messages of the first run include 1005, which the second run must not give, so they are
    // cleared in between.
    e.info.clear();
    ASSERT_TRUE(e.run());
    EXPECT_TRUE(hasMessage(e.info, 1006)) << messages(e.info);
    EXPECT_FALSE(hasMessage(e.info, 1005));
    EXPECT_TRUE(CosObjEqual(contents, CosDictGetKeyString(e.doc.page(0), "Contents")));
    EXPECT_EQ(first, e.content());
    EXPECT_EQ(json, qpdfJsonOf(e));
}

// Both pages use one Separation array, and each also paints an RGB green. On the converted page
// the spot operators must survive word for word while the green becomes CMYK. The second page lies
// outside the range 0 to 0 and has to keep its content exactly.
TEST(CMMPage, SpotColoursAreKeptAndPagesOutsideTheRangeUnchanged) {
    Engine e(2);
    CosDoc c = e.doc.cos();
    CosObj fn = dict(c);
    // With exponent 1 the function is linear between C0 and C1: tint 0.7 stands for 0, 0.35, 0.7,
    // 0 in the alternate space. Those numbers must not appear in the output, because the spot is
    // kept and not converted.
    CosDictPutKeyString(fn, "FunctionType", integer(c, 2));
    CosDictPutKeyString(fn, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(fn, "C0", numbers(c, {0, 0, 0, 0}));
    CosDictPutKeyString(fn, "C1", numbers(c, {0, 0.5, 1, 0}));
    CosDictPutKeyString(fn, "N", integer(c, 1));
    CosObj sep = CosNewArray(c, false, 4);
    CosArrayPut(sep, 0, name(c, "Separation"));
    CosArrayPut(sep, 1, name(c, "Gold"));
    CosArrayPut(sep, 2, name(c, "DeviceCMYK"));
    CosArrayPut(sep, 3, fn);
    for (int p = 0; p < 2; ++p) {
        CosObj res = dict(c);
        CosObj cs = dict(c);
        CosDictPutKeyString(cs, "CS0", sep);
        CosDictPutKeyString(res, "ColorSpace", cs);
        CosDictPutKeyString(e.doc.page(p), "Resources", res);
        setContents(e.doc, p, "/CS0 cs 0.7 scn 0 0 10 10 re f 0 1 0 rg 20 20 5 5 re f\n");
    }
    const std::string before = e.content(1);
    ASSERT_TRUE(e.run(0, 0)) << messages(e.info);
    const std::string out = e.content(0);
    EXPECT_NE(out.find("/CS0 cs 0.7 scn"), std::string::npos) << out;
    EXPECT_EQ(colours(out, "k").size(), 1u) << out;
    EXPECT_EQ(before, e.content(1));
}

TEST(CMMPage, AbortedRunAnswersFalseAndKeepsTheContents) {
    Engine e;
    setContents(e.doc, 0, "1 0 0 rg 0 0 10 10 re f\n");
    const std::string before = e.content();
    // The callback answers 1 from its first call, so the run is told to stop as soon as it asks.
    // It must then return false, give message 1002 and leave the page's contents as they were,
    // without announcing a change.
    AnyAbort abort([](void*) -> uint16_t { return 1; }, nullptr);
    EXPECT_FALSE(e.run(0, 0, &abort));
    EXPECT_TRUE(hasMessage(e.info, 1002));
    EXPECT_FALSE(hasMessage(e.info, 1005));
    EXPECT_EQ(before, e.content());
}

// Each case puts one unsuitable profile into a slot: an RGB profile where CMYK or gray belongs, or
// a path that does not exist. The run has to refuse with the matching code before the page is
// altered. The first two slots are not needed by the page's single RGB fill, so a slot is judged
// even when nothing on the page would use it.
TEST(CMMPage, ProfileCheckRefusesWrongKinds) {
    struct Case {
        int slot;
        const char* profile;
        int code;
    };
    const Case cases[] = {
        {CmmPara::kCMYKImage, kSRGB, 88},
        {CmmPara::kGrayGraphic, kSRGB, 88},
        {CmmPara::kRGBImage, "/nonexistent/profile.icc", 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Engine e;
        e.para.setProfile(c.profile, nullptr, c.slot, CmmPara::ProfileCheck::None);
        setContents(e.doc, 0, "1 0 0 rg 0 0 10 10 re f\n");
        const std::string before = e.content();
        EXPECT_FALSE(e.run());
        EXPECT_TRUE(hasMessage(e.info, c.code)) << messages(e.info);
        EXPECT_EQ(before, e.content());
    }
    // A target profile that is not an output space: an RGB target passes, so does none.
    Engine none;
    // Without an output profile there is no target to convert to. The run still answers true, and
    // it reports neither a changed document (1005) nor an unchanged one (1006).
    none.para.setProfile(nullptr, nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
    setContents(none.doc, 0, "1 0 0 rg 0 0 10 10 re f\n");
    EXPECT_TRUE(none.run());
    EXPECT_FALSE(hasMessage(none.info, 1005));
    EXPECT_FALSE(hasMessage(none.info, 1006));
}

// The page selects a colour space that its resources do not define. The valid red before it must
// not be converted on its own, because a half rewritten page would be worse than an untouched one.
// The return value is not asserted here; the message and the unchanged content are.
TEST(CMMPage, DamagedContentKeepsThePage) {
    Engine e;
    setContents(e.doc, 0, "1 0 0 rg /Missing cs 0 0 10 10 re f\n");
    const std::string before = e.content();
    e.run();
    // The refusal is said once, with the page and the cause.
    EXPECT_TRUE(hasMessage(e.info, 200)) << messages(e.info);
    EXPECT_EQ(e.info.count(), 1) << messages(e.info);
    EXPECT_EQ(before, e.content());
}

// Of the four colours set, only the blue is in force when something is painted. The green and the
// last colour are set and then undone by Q, and the red is overwritten before the path. One "k"
// with the blue's CMYK is therefore the full expected result.
TEST(CMMPage, ColourSetAndNeverPaintedLeavesNoTrace) {
    Engine e;
    setContents(e.doc, 0, "q 0 1 0 rg Q 1 0 0 rg 0 0 1 rg 0 0 10 10 re f q 0 1 1 rg Q\n");
    ASSERT_TRUE(e.run());
    const auto fills = colours(e.content(), "k");
    ASSERT_EQ(fills.size(), 1u) << e.content();
    expectNear(fills[0], transicc(kSRGB, fogra(), 1, {0, 0, 1}), kStep);
}

// The RGB graphics slot still holds sRGB, but the page's space embeds the Adobe RGB profile. The
// expected colour is computed from the embedded one, so the test fails if the slot's profile is
// taken for a space that brings its own.
TEST(CMMPage, EmbeddedICCSpaceConvertsThroughItsProfile) {
    Engine e;
    CosDoc c = e.doc.cos();
    std::vector<char> bytes;
    {
        FILE* f = std::fopen(kAdobeRGB, "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        size_t n;
        // The profile is binary, so it is read in blocks and appended by count. Treating it as a C
        // string would end it at its first zero byte.
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    CosObj attrs = dict(c);
    // N gives the number of components and has to agree with the profile, three for RGB.
    CosDictPutKeyString(attrs, "N", integer(c, 3));
    CosObj profile = stream(c, std::string(bytes.begin(), bytes.end()), attrs);
    CosObj icc = CosNewArray(c, false, 2);
    CosArrayPut(icc, 0, name(c, "ICCBased"));
    CosArrayPut(icc, 1, profile);
    CosObj res = dict(c);
    CosObj cs = dict(c);
    CosDictPutKeyString(cs, "CS1", icc);
    CosDictPutKeyString(res, "ColorSpace", cs);
    CosDictPutKeyString(e.doc.page(0), "Resources", res);
    setContents(e.doc, 0, "/CS1 cs 0.3 0.8 0.1 sc 0 0 10 10 re f\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    const auto fills = colours(e.content(), "k");
    ASSERT_EQ(fills.size(), 1u) << e.content();
    expectNear(fills[0], transicc(kAdobeRGB, fogra(), 1, {0.3, 0.8, 0.1}), kStep);
}

// Goes in through PDFColMatch::run, which needs the engine registered first, instead of making a
// CMMPage as Engine::run does. The image count lands in the local variable, so the counters of the
// Engine keep their initial values here.
TEST(CMMPage, TheDocumentRunUsesTheRegisteredEngine) {
    registerColorMatchEngine();
    Engine e;
    setContents(e.doc, 0, "0 0 1 rg 0 0 10 10 re f\n");
    int32_t used = 0;
    ASSERT_TRUE(e.tool.run(&e.para, &used, 0, 0, kColourMatchSwitches, nullptr, 0))
        << messages(e.info);
    EXPECT_EQ(colours(e.content(), "k").size(), 1u);
    const fs::path out = e.dir / "out.pdf";
    e.doc.save(out);
    EXPECT_EQ(checkAll(out), "");
}

namespace {

// True when one of the keys stands on the object itself; dictionaries inside it are not searched.
// The tests use it on converted copies and on their sources alike, as a run may leave such entries
// on neither.
bool hasAnyMarker(CosObj obj) {
    for (const char* key : {"KRVSCMM", "KRVSCMYK", "KRVSCMMDone", "KRVS_RI", "KRVS_BM", "KRVS_OP"})
        if (pdfDictKnown(obj, key))
            return true;
    return false;
}

} // namespace

// Four pixels with four different colours show that samples are converted pixel by pixel and stay
// in order. The page's resource must then name a new image, while the source image keeps its
// DeviceRGB samples.
TEST(CMMPageObjects, RGBImageBecomesCMYKPixelByPixel) {
    Engine e;
    CosDoc c = e.doc.cos();
    const std::vector<std::vector<double>> pixels = {
        {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5, 0.25, 0.75}};
    // Each component is rounded to a byte: 0.5 becomes 128, 0.25 becomes 64 and 0.75 becomes 191.
    // The expected colours below start from the unrounded values, which is one reason for the
    // wider tolerance.
    std::string samples;
    for (const auto& p : pixels)
        for (double v : p)
            samples += static_cast<char>(static_cast<int>(v * 255 + 0.5));
    CosObj image = imageStream(c, 2, 2, "DeviceRGB", samples);
    resourcesWith(e.doc, 0, "XObject", "Im0", image);
    setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    EXPECT_EQ(e.images, 1);
    EXPECT_TRUE(hasMessage(e.info, 1004, "1"));
    CosObj res = CosDictGetKeyString(e.doc.page(0), "Resources");
    CosObj converted = CosDictGetKeyString(CosDictGetKeyString(res, "XObject"), "Im0");
    // Resources are looked up again after the run, because the entry Im0 now has to refer to
    // another object than the one put in.
    ASSERT_FALSE(CosObjEqual(converted, image));
    EXPECT_EQ(atomText(CosDictGetKeyString(converted, "ColorSpace")), "DeviceCMYK");
    EXPECT_FALSE(hasAnyMarker(converted));
    EXPECT_FALSE(hasAnyMarker(image));
    const std::string data = streamData(converted);
    // Two by two pixels with four samples of one byte each make 16 bytes, so pixel i starts at
    // byte 4 * i.
    ASSERT_EQ(data.size(), 16u);
    for (size_t i = 0; i < pixels.size(); ++i) {
        std::vector<double> got;
        for (int k = 0; k < 4; ++k)
            got.push_back(static_cast<unsigned char>(data[4 * i + k]) / 255.0);
        SCOPED_TRACE(i);
        // Samples of 8 bits: rounding on both sides.
        expectNear(got, transicc(kSRGB, fogra(), 1, pixels[i]), 1.5 / 255);
    }
    // The old image stays in the document for whoever else paints it.
    EXPECT_EQ(atomText(CosDictGetKeyString(image, "ColorSpace")), "DeviceRGB");
    const fs::path out = e.dir / "image.pdf";
    e.doc.save(out);
    EXPECT_EQ(checkAll(out), "");
}

// Covers two places where RGB hides from the colour operators: the lookup table of an Indexed
// space and the data of an inline image. In the table the colours change but not their number or
// order, so the index painted by the content stays 1.
TEST(CMMPageObjects, InlineImageAndIndexedLookupConvert) {
    Engine e;
    CosDoc c = e.doc.cos();
    CosObj indexed = CosNewArray(c, false, 4);
    CosArrayPut(indexed, 0, name(c, "Indexed"));
    CosArrayPut(indexed, 1, name(c, "DeviceRGB"));
    CosArrayPut(indexed, 2, integer(c, 1));
    // The table holds red and then blue, three bytes each. It contains zero bytes, so its length
    // is given explicitly; built from the literal alone it would end after the first byte.
    const std::string table("\xff\x00\x00\x00\x00\xff", 6);
    CosArrayPut(indexed, 3, CosNewString(c, false, table.data(), 6));
    resourcesWith(e.doc, 0, "ColorSpace", "CS2", indexed);
    setContents(e.doc, 0,
                "/CS2 cs 1 sc 0 0 10 10 re f\nBI /W 1 /H 1 /CS /RGB /BPC 8 ID \xff\x10\x10 EI\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    CosObj res = CosDictGetKeyString(e.doc.page(0), "Resources");
    CosObj space = CosDictGetKeyString(CosDictGetKeyString(res, "ColorSpace"), "CS2");
    ASSERT_EQ(CosObjGetType(space), CosArray);
    EXPECT_EQ(atomText(CosArrayGet(space, 1)), "DeviceCMYK");
    ASTArraySize len = 0;
    const char* lookup = CosStringValue(CosArrayGet(space, 3), &len);
    // Two entries of three bytes become two entries of four, so the lookup grows from 6 to 8
    // bytes: red starts at byte 0 and blue at byte 4.
    ASSERT_EQ(len, 8);
    const auto red = transicc(kSRGB, fogra(), 1, {1, 0, 0});
    const auto blue = transicc(kSRGB, fogra(), 1, {0, 0, 1});
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(static_cast<unsigned char>(lookup[k]) / 255.0, red[k], 1.5 / 255);
        EXPECT_NEAR(static_cast<unsigned char>(lookup[4 + k]) / 255.0, blue[k], 1.5 / 255);
    }
    const std::string out = e.content();
    // The index is still 1, though the operator is now scn instead of sc. The inline image names
    // its new space with the full word /CMYK in the content.
    EXPECT_NE(out.find("/CS2 cs 1 scn"), std::string::npos) << out;
    EXPECT_NE(out.find("/CMYK"), std::string::npos) << out;
    EXPECT_EQ(out.find("/RGB"), std::string::npos) << out;
    const fs::path file = e.dir / "inline.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// Pages 0 and 1 share one XObject dictionary, while page 2 has a dictionary of its own that names
// the same form. After converting pages 0 and 1, the shared dictionary must hold one converted
// copy, and page 2 must still reach the original form with its original bytes.
TEST(CMMPageObjects, SharedFormIsConvertedOnceAndLeavesNoMarkers) {
    Engine e(3);
    CosDoc c = e.doc.cos();
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(c, "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers(c, {0, 0, 100, 100}));
    CosObj form = stream(c, "0 1 0 rg 0 0 50 50 re f\n", attrs);
    // This is an indirect object, so the first two pages refer to the same dictionary and a
    // replacement made through one of them is seen by the other.
    CosObj xobjects = dict(c, true);
    CosDictPutKeyString(xobjects, "Fm0", form);
    for (int p = 0; p < 3; ++p) {
        CosObj res = dict(c);
        CosDictPutKeyString(
            res, "XObject", p < 2 ? xobjects : [&] {
                CosObj own = dict(c);
                CosDictPutKeyString(own, "Fm0", form);
                return own;
            }());
        CosDictPutKeyString(e.doc.page(p), "Resources", res);
        setContents(e.doc, p, "/Fm0 Do\n");
    }
    // The range ends at page index 1, so page index 2 is the outside page that keeps the
    // unconverted form alive.
    ASSERT_TRUE(e.run(0, 1)) << messages(e.info);
    // Read from the shared dictionary after the run: the entry Fm0 has been replaced there, while
    // the variable form still refers to the source stream.
    CosObj copy = CosDictGetKeyString(xobjects, "Fm0");
    ASSERT_FALSE(CosObjEqual(copy, form));
    const auto fills = colours(streamData(copy), "k");
    ASSERT_EQ(fills.size(), 1u) << streamData(copy);
    expectNear(fills[0], transicc(kSRGB, fogra(), 1, {0, 1, 0}), kStep);
    EXPECT_FALSE(hasAnyMarker(copy));
    EXPECT_FALSE(hasAnyMarker(form));
    // The page outside the range still paints the original.
    EXPECT_TRUE(CosObjEqual(
        CosDictGetKeyString(
            CosDictGetKeyString(CosDictGetKeyString(e.doc.page(2), "Resources"), "XObject"), "Fm0"),
        form));
    EXPECT_EQ(streamData(form), "0 1 0 rg 0 0 50 50 re f\n");
}

// The converted shading is not compared as a dictionary, since its function may take another form.
// It is loaded again and evaluated at both ends, where the source colours are exactly red and
// blue.
TEST(CMMPageObjects, AxialRGBShadingBecomesCMYK) {
    Engine e;
    CosDoc c = e.doc.cos();
    CosObj fn = dict(c);
    CosDictPutKeyString(fn, "FunctionType", integer(c, 2));
    CosDictPutKeyString(fn, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(fn, "C0", numbers(c, {1, 0, 0}));
    CosDictPutKeyString(fn, "C1", numbers(c, {0, 0, 1}));
    CosDictPutKeyString(fn, "N", integer(c, 1));
    CosObj sh = dict(c, true);
    CosDictPutKeyString(sh, "ShadingType", integer(c, 2));
    CosDictPutKeyString(sh, "ColorSpace", name(c, "DeviceRGB"));
    CosDictPutKeyString(sh, "Coords", numbers(c, {0, 0, 100, 0}));
    CosDictPutKeyString(sh, "Function", fn);
    resourcesWith(e.doc, 0, "Shading", "Sh0", sh);
    setContents(e.doc, 0, "q 0 0 100 100 re W n /Sh0 sh Q\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    EXPECT_EQ(e.shadings, 1);
    CosObj res = CosDictGetKeyString(e.doc.page(0), "Resources");
    CosObj converted = CosDictGetKeyString(CosDictGetKeyString(res, "Shading"), "Sh0");
    EXPECT_EQ(atomText(CosDictGetKeyString(converted, "ColorSpace")), "DeviceCMYK");
    EXPECT_FALSE(hasAnyMarker(converted));
    std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, converted));
    ASSERT_TRUE(shade);
    // At parameter t the source colour is (1 - t, 0, t), so 0 gives red and 1 gives blue. The
    // tolerance of 0.01 is wider than kStep because the colour comes out of the shading's function
    // and not from a number written in the content.
    for (double t : {0.0, 1.0}) {
        double in[1] = {t};
        double out[PDFShade::kMaxComponents] = {};
        shade->evalColor(in, out);
        SCOPED_TRACE(t);
        expectNear({out[0], out[1], out[2], out[3]}, transicc(kSRGB, fogra(), 1, {1 - t, 0, t}),
                   0.01);
    }
    const fs::path file = e.dir / "shading.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// The limit counts in ten-thousandths: 9500 lets black 0.96 overprint but not 0.9, and 10000 asks
// for full black. The type is a bit mask, in which 2 admits text, 1 filled paths and 4095
// everything used here. A black with cyan in it does not count as black, whatever the limit.
TEST(CMMPageOverprint, BlackOverprintFollowsTypeAndLimit) {
    struct Case {
        const char* what;
        const char* content;
        int limit;
        int type;
        bool whiteKO;
        // The overprint value found for the fills that the run decided on, in order of painting.
        // An empty list means that no decision of the run is expected in the content.
        std::vector<bool> fills;
    };
    const Case cases[] = {
        {"text only", "0 0 0 1 k BT (x) Tj ET 0 0 10 10 re f\n", 10000, 2, false, {true, false}},
        {"all types, above the limit", "0 0 0 0.96 k 0 0 10 10 re f\n", 9500, 4095, false, {true}},
        {"below the limit", "0 0 0 0.9 k 0 0 10 10 re f\n", 9500, 1, false, {}},
        {"gray black", "0 g 0 0 10 10 re f\n", 10000, 4095, false, {true}},
        {"rich black is no black", "0.5 0 0 1 k 0 0 10 10 re f\n", 9500, 1, false, {}},
        {"white knocks out", "/GS0 gs 0 0 0 0 k 0 0 10 10 re f\n", 9500, 1, true, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        CosDoc d = e.doc.cos();
        CosObj gs = dict(d);
        // GS0 is among the resources in each case, but only the last case names it in its content.
        // There the document overprints white, and whiteKO has to switch that off again.
        CosDictPutKeyString(gs, "op", CosNewBoolean(d, false, true));
        CosDictPutKeyString(gs, "OP", CosNewBoolean(d, false, true));
        resourcesWith(e.doc, 0, "ExtGState", "GS0", gs);
        setContents(e.doc, 0, c.content);
        e.para.blackOvp = true;
        e.para.blackLimit = static_cast<int16_t>(c.limit);
        e.para.blackType = static_cast<uint16_t>(c.type);
        e.para.whiteKO = c.whiteKO;
        ASSERT_TRUE(e.run()) << messages(e.info);
        std::vector<bool> fills = cmmtest::fillOverprints(
            CosDictGetKeyString(e.doc.page(0), "Resources"), contentText(e.doc.page(0)));
        // The document's own GS0 switches overprint on: it is no decision of ours.
        EXPECT_EQ(fills, c.fills) << e.content();
    }
}

// All four process inks are mapped to None, so converted colours have no plate left to go to. A
// path must then end with n instead of a painting operator, and text is shown in render mode 3,
// which draws nothing. With whiteKO the shape still has to clear what lies below, so it is painted
// white instead.
TEST(CMMPageOverprint, ColoursOfDroppedInksPaintNothing) {
    struct Case {
        const char* content;
        bool whiteKO;
        const char* expect;
    };
    const Case cases[] = {
        {"1 0 0 rg 0 0 10 10 re f\n", false, "re\nn\n"},
        {"1 0 0 rg 0 0 10 10 re B*\n", false, "re\nn\n"},
        {"0 0 1 rg BT (x) Tj ET\n", false, "3 Tr\n(x) Tj"},
        {"1 0 0 rg 0 0 10 10 re f\n", true, "1 g\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        Engine e;
        ColorantMap map(4);
        // Each process ink gets an entry of its own with None as its replacement. Leaving one out
        // would keep that ink alive, and the colours would still have something to paint.
        for (const char* p : {"Cyan", "Magenta", "Yellow", "Black"})
            map.add(ColorantMapEntry(SColor(p, 0, 0, nullptr, -1),
                                     SColor("None", 0, 0, nullptr, -1), 1, nullptr, 0));
        e.para.colorantMap = map;
        e.para.whiteKO = c.whiteKO;
        setContents(e.doc, 0, c.content);
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = e.content();
        EXPECT_NE(out.find(c.expect), std::string::npos) << out;
        EXPECT_EQ(colours(out, "k").size(), 0u) << out;
    }
}

// With spotMap off, Gold keeps a plate of its own. With it on, Gold goes through its alternate
// colour and must not appear as a plate. Both cases also look at a black that overprints a blue,
// by comparing the plates under the black with those beside it.
TEST(CMMPageRendered, TiffsepShowsKeptSpotsAndOverprintingBlack) {
    struct Case {
        bool spotMap;
        bool goldPlate;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.spotMap);
        Engine e;
        CosDoc d = e.doc.cos();
        CosObj fn = dict(d);
        CosDictPutKeyString(fn, "FunctionType", integer(d, 2));
        CosDictPutKeyString(fn, "Domain", numbers(d, {0, 1}));
        CosDictPutKeyString(fn, "C0", numbers(d, {0, 0, 0, 0}));
        CosDictPutKeyString(fn, "C1", numbers(d, {0, 0.5, 1, 0}));
        CosDictPutKeyString(fn, "N", integer(d, 1));
        CosObj sep = CosNewArray(d, false, 4);
        CosArrayPut(sep, 0, name(d, "Separation"));
        CosArrayPut(sep, 1, name(d, "Gold"));
        CosArrayPut(sep, 2, name(d, "DeviceCMYK"));
        CosArrayPut(sep, 3, fn);
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", sep);
        // The blue area is painted before the black one and is larger, so the page has a spot
        // where black lies over blue and another where the blue is bare.
        setContents(e.doc, 0,
                    "1 0 0 rg 36 36 144 144 re f\n/CS0 cs 0.8 scn 300 36 144 144 re f\n"
                    "0 0.6 1 rg 20 380 220 220 re f\n0 0 0 1 k 36 400 144 144 re f\n");
        e.para.blackOvp = true;
        e.para.blackLimit = 9500;
        e.para.spotMap = c.spotMap;
        ASSERT_TRUE(e.run()) << messages(e.info);
        const fs::path file = e.dir / "sep.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // Pixels: red, gold, black over the blue, the blue beside the black.
        const auto p =
            cmmtest::platesAt(file, e.dir.path(), {{54, 342}, {186, 342}, {54, 160}, {115, 110}});
        EXPECT_EQ(p.count("Gold") == 1, c.goldPlate);
        ASSERT_EQ(p.count("Cyan"), 1u);
        const auto red = transicc(kSRGB, fogra(), 1, {1, 0, 0});
        const char* process[4] = {"Cyan", "Magenta", "Yellow", "Black"};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(p.at(process[k])[0], red[k], 2.5 / 255) << process[k];
        if (c.goldPlate) {
            EXPECT_NEAR(p.at("Gold")[1], 0.8, 2.5 / 255);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(p.at(process[k])[1], 0, 1.0 / 255) << process[k];
        } else {
            // Converted through its alternate: 0.8 of (0, 0.5, 1, 0).
            EXPECT_NEAR(p.at("Magenta")[1], 0.4, 2.5 / 255);
            EXPECT_NEAR(p.at("Yellow")[1], 0.8, 2.5 / 255);
        }
        // The black overprints: the blue below stays on the other plates, Black is full.
        EXPECT_NEAR(p.at("Black")[2], 1.0, 1.0 / 255);
        // The loop stops before Black, because overprinting leaves the three other plates alone
        // and fills that one.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(p.at(process[k])[2], p.at(process[k])[3], 1.5 / 255) << process[k];
        // Makes sure that the blue prints cyan at all. If it did not, the comparison above could
        // hold with empty plates on both sides.
        EXPECT_GT(p.at("Cyan")[3], 0.3);
    }
}

// As the table shows, option 1 adds mode 1 where a state with OP has none and leaves an existing
// mode, option 2 turns 1 into 0, option 3 turns 0 into 1, and option 0 changes nothing. A state
// that does not set overprint gets no mode. States with a name of the kind the run gives its own,
// such as go1, keep theirs.
TEST(CMMPageOverprint, OverprintModeOptionOnTheDocumentsExtGStates) {
    struct Case {
        int option;
        const char* name;
        bool op;
        int opm;    // -1: none
        int expect; // -1: none
    };
    const Case cases[] = {
        {1, "GS0", true, -1, 1}, {1, "GS0", true, 0, 0},   {2, "GS0", true, 1, 0},
        {3, "GS0", true, 0, 1},  {0, "GS0", true, -1, -1}, {1, "GS0", false, -1, -1},
        {3, "go1", true, 0, 0},  {1, "GS0", true, 1, 1},   {2, "go1", true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.option) + c.name + std::to_string(c.opm));
        Engine e;
        CosDoc d = e.doc.cos();
        CosObj gs = dict(d);
        CosDictPutKeyString(gs, "Type", name(d, "ExtGState"));
        // Without OP the state gets a line width instead, so it is still a real graphics state,
        // but one that says nothing on overprint.
        if (c.op)
            CosDictPutKeyString(gs, "OP", CosNewBoolean(d, false, true));
        else
            CosDictPutKeyString(gs, "LW", integer(d, 2));
        if (c.opm >= 0)
            CosDictPutKeyString(gs, "OPM", integer(d, c.opm));
        resourcesWith(e.doc, 0, "ExtGState", c.name, gs);
        setContents(e.doc, 0, std::string("/") + c.name + " gs 1 0 0 rg 0 0 9 9 re f\n");
        e.para.cmykOPM = static_cast<int16_t>(c.option);
        ASSERT_TRUE(e.run()) << messages(e.info);
        // The mode is read from the dictionary made before the run, so the state has to be edited
        // in place here. Looking it up through the page's resources would not show that.
        CosObj opm = CosDictGetKeyString(gs, "OPM");
        EXPECT_EQ(CosObjGetType(opm) == CosInteger ? CosIntegerValue(opm) : -1, c.expect);
    }
}

// Two groups are checked: the page's own and that of a luminosity mask, reached through an
// ExtGState. RGB groups must move to the target space, gray and CMYK ones stay. The source
// dictionary must keep its space, since another page may refer to it.
TEST(CMMPageObjects, TransparencyGroupsBlendInTheTargetSpace) {
    struct Case {
        const char* groupSpace;
        const char* expect;
        // The group dictionaries are indirect objects (another page could hold them).
        bool indirect = false;
        // An ExtGState without soft mask comes first in the page's ExtGState dictionary.
        bool plainStateFirst = false;
    };
    const Case cases[] = {{"DeviceRGB", "DeviceCMYK"},
                          {"DeviceGray", "DeviceGray"},
                          {"DeviceCMYK", "DeviceCMYK"},
                          {"DeviceRGB", "DeviceCMYK", true},
                          {"DeviceRGB", "DeviceCMYK", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.groupSpace) + (c.indirect ? " indirect" : "") +
                     (c.plainStateFirst ? " after a plain state" : ""));
        Engine e;
        CosDoc d = e.doc.cos();
        // Makes a new dictionary on each call, so the page and the mask do not share one group.
        // Converting the first could otherwise hide that the second was missed.
        auto group = [&]() {
            CosObj g = dict(d, c.indirect);
            CosDictPutKeyString(g, "S", name(d, "Transparency"));
            CosDictPutKeyString(g, "CS", name(d, c.groupSpace));
            return g;
        };
        CosObj pageGroup = group();
        CosDictPutKeyString(e.doc.page(0), "Group", pageGroup);
        CosObj attrs = dict(d);
        CosDictPutKeyString(attrs, "Subtype", name(d, "Form"));
        CosDictPutKeyString(attrs, "BBox", numbers(d, {0, 0, 10, 10}));
        CosDictPutKeyString(attrs, "Group", group());
        CosObj maskForm = stream(d, "1 g 0 0 10 10 re f\n", attrs);
        CosObj smask = dict(d);
        CosDictPutKeyString(smask, "S", name(d, "Luminosity"));
        CosDictPutKeyString(smask, "G", maskForm);
        CosObj gs = dict(d);
        CosDictPutKeyString(gs, "SMask", smask);
        // The plain state has no SMask and comes before the one that has, so the search for mask
        // groups must not end at the first state without one.
        if (c.plainStateFirst) {
            CosObj plain = dict(d);
            CosDictPutKeyString(plain, "LW", integer(d, 2));
            resourcesWith(e.doc, 0, "ExtGState", "GS0", plain);
        }
        resourcesWith(e.doc, 0, "ExtGState", "GS1", gs);
        setContents(e.doc, 0, "/GS1 gs 1 0 0 rg 0 0 9 9 re f\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(atomText(CosDictGetKeyString(CosDictGetKeyString(e.doc.page(0), "Group"), "CS")),
                  c.expect);
        // The mask form is still the stream made above, but its Group entry now refers to a
        // converted dictionary.
        EXPECT_EQ(atomText(CosDictGetKeyString(CosDictGetKeyString(maskForm, "Group"), "CS")),
                  c.expect);
        // The group dictionary the document had is not changed in place.
        EXPECT_EQ(atomText(CosDictGetKeyString(pageGroup, "CS")), c.groupSpace);
    }
}

namespace {

// The space's own tint transform: what its colorants paint in DeviceCMYK.
std::vector<double> tintOf(CosObj space, const std::vector<double>& in) {
    // Evaluates element 3 of a Separation or DeviceN array, its tint transform. No profile takes
    // part, so the result is the colour in the alternate space as the document defines it. If the
    // function cannot be made, the expectation fails and zeros are returned.
    std::unique_ptr<PDFFunc> f(PDFFunc::create(CosArrayGet(space, 3)));
    double out[4] = {};
    EXPECT_TRUE(f && f->evaluate(in.data(), out));
    return {out[0], out[1], out[2], out[3]};
}

// Element 1 is a single name in a Separation and an array of names in a DeviceN. Both come back as
// a list, so tests can compare either kind of space in the same way.
std::vector<std::string> colorantNames(CosObj space) {
    std::vector<std::string> out;
    CosObj names = CosArrayGet(space, 1);
    if (CosObjGetType(names) == CosName)
        return {atomText(names)};
    for (int i = 0; i < CosArrayLength(names); ++i)
        out.push_back(atomText(CosArrayGet(names, i)));
    return out;
}

// The order in which the run is expected to list the colorants: the four process inks and then the
// kept spot. The tests also use positions 0 to 3 to pair plates with CMYK components, so the order
// is part of what they check.
const std::vector<std::string> kPartial = {"Cyan", "Magenta", "Yellow", "Black", "Gold"};

} // namespace

// Process colorants beside a kept spot, where the set converts no CMYK, already paint the
// press's own plates: the space stays as it is (its tint transform, the look without those
// plates, is no part of what prints), each plate with its value.
TEST(CMMPageSpots, ProcessColorantsBesideAKeptSpotStayWhereNoCMYKConverts) {
    // The space mixes Cyan and Magenta with a kept spot, and no CMYK profile is set. The content
    // has to come back unchanged as a string, and in the rendering each named plate must carry the
    // tint written in the content.
    Engine e;
    CosDoc d = e.doc.cos();
    e.para.spotNames = {"Gold"};
    CosObj space = spotSpace(d, {"Cyan", "Magenta", "Gold"},
                             {{0.9, 0.1, 0, 0}, {0, 0.8, 0.1, 0}, {0, 0.3, 0.9, 0.1}});
    resourcesWith(e.doc, 0, "ColorSpace", "CS0", space);
    const std::string content = "/CS0 cs 0.5 0.2 0.7 scn 36 36 144 144 re f\n";
    setContents(e.doc, 0, content);
    ASSERT_TRUE(e.run()) << messages(e.info);
    EXPECT_EQ(e.content(), content);
    const fs::path file = e.dir / "kept.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}});
    for (const auto& [plate, value] : std::vector<std::pair<std::string, double>>{
             {"Cyan", 0.5}, {"Magenta", 0.2}, {"Gold", 0.7}}) {
        ASSERT_EQ(p.count(plate), 1u) << plate;
        EXPECT_NEAR(p.at(plate)[0], value, 2.5 / 255) << plate;
    }
    // Gold's look in the alternate space is mostly yellow. A Yellow plate with ink would show that
    // the tint transform had been printed instead of the colorants themselves.
    ASSERT_EQ(p.count("Yellow"), 1u);
    EXPECT_NEAR(p.at("Yellow")[0], 0, 2.5 / 255);
}

// Orange is converted and Gold is kept, yet one operator paints both. The expected result is a
// five-colour DeviceN named xn1: its first four values are the process colours of the converted
// part, and the fifth is the tint of the spot as it was.
TEST(CMMPageSpots, KeptSpotsTravelInAPartialDeviceN) {
    struct Case {
        const char* label;
        bool spotMap;
        std::vector<const char*> colorants;
        std::vector<double> values;
        // Source values the process part is made of (kept spots at 0).
        std::vector<double> converted;
    };
    const Case cases[] = {
        // A spot the set maps converts; the one it names stays.
        {"mapped and kept", true, {"Orange", "Gold"}, {0.6, 0.7}, {0.6, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.spotMap = c.spotMap;
        e.para.spotNames = {"Gold"};
        // The looks need one row per colorant, so the rows are replaced when a case has two
        // colorants.
        std::vector<std::array<double, 4>> looks = {
            {0.9, 0.1, 0, 0}, {0, 0.8, 0.1, 0}, {0, 0.3, 0.9, 0.1}};
        if (c.colorants.size() == 2)
            looks = {{0, 0.6, 1, 0}, {0, 0.3, 0.9, 0.1}};
        CosObj space = spotSpace(d, c.colorants, looks);
        resourcesWith(e.doc, 0, "ColorSpace", "CS0", space);
        // The content is assembled from the case's numbers, so the values painted and the values
        // expected come from one place.
        std::string text = "/CS0 cs";
        for (double v : c.values)
            text += " " + std::to_string(v);
        text += " scn 36 36 144 144 re f\n";
        setContents(e.doc, 0, text);
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = e.content();
        ASSERT_NE(out.find("/xn1 cs "), std::string::npos) << out;
        CosObj spaces =
            CosDictGetKeyString(CosDictGetKeyString(e.doc.page(0), "Resources"), "ColorSpace");
        CosObj partial = CosDictGetKeyString(spaces, "xn1");
        ASSERT_EQ(CosObjGetType(partial), CosArray);
        EXPECT_EQ(colorantNames(partial), kPartial);
        // The converted source space left the resources; nothing names it any more.
        EXPECT_EQ(CosObjGetType(CosDictGetKeyString(spaces, "CS0")), CosNull);
        // The process part is the tint transform of the source values with the kept spot set to 0,
        // so the look of Gold does not leak into the process plates. The spot's own tint is
        // appended last: for 0.6 and 0.7 that gives the CMYK of (0.6, 0) followed by 0.7.
        auto want = tintOf(space, c.converted);
        want.push_back(c.values.back());
        const auto written = colours(out, "scn");
        ASSERT_EQ(written.size(), 1u) << out;
        expectNear(written[0], want, 0.0006);

        const fs::path file = e.dir / "partial.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{54, 342}});
        ASSERT_EQ(p.count("Gold"), 1u);
        EXPECT_NEAR(p.at("Gold")[0], c.values.back(), 2.5 / 255);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(p.at(kPartial[k])[0], want[k], 2.5 / 255) << kPartial[k];
    }
}

// The same spot rules as for fills, now for samples and shadings. Orange alone becomes plain CMYK,
// while Orange together with the kept Gold becomes samples in the five-colour space, and a shading
// in Orange becomes a CMYK shading.
TEST(CMMPageSpots, SeparationAndDeviceNImagesAndShadings) {
    Engine e;
    CosDoc d = e.doc.cos();
    e.para.spotMap = true;
    e.para.spotNames = {"Gold"};
    // A mapped Separation image becomes CMYK through its alternate.
    CosObj orange = spotSpace(d, {"Orange"}, {{0, 0.6, 1, 0}});
    // The helper makes an image of one sample per pixel, and its space is then swapped for the
    // Separation. The two pixels are tint 0 and full tint.
    CosObj sepImage = imageStream(d, 2, 1, "DeviceGray", std::string("\x00\xff", 2));
    CosDictPutKeyString(sepImage, "ColorSpace", orange);
    resourcesWith(e.doc, 0, "XObject", "Im0", sepImage);
    // A DeviceN image with a kept spot becomes an image in the partial DeviceN.
    CosObj mixed = spotSpace(d, {"Orange", "Gold"}, {{0, 0.6, 1, 0}, {0, 0.3, 0.9, 0.1}});
    // Two pixels of two colorants each, so four bytes: full Orange without Gold, then Orange 0x80
    // with Gold 0xcc, which is 204 of 255 or 0.8.
    CosObj devnImage = imageStream(d, 2, 1, "DeviceGray", std::string("\xff\x00\x80\xcc", 4));
    CosDictPutKeyString(devnImage, "ColorSpace", mixed);
    resourcesWith(e.doc, 0, "XObject", "Im1", devnImage);
    // A mapped Separation shading becomes a CMYK shading.
    CosObj fn = dict(d);
    // The function maps the parameter straight to the tint, so the shading at t has tint t and can
    // be compared with the tint transform at t.
    CosDictPutKeyString(fn, "FunctionType", integer(d, 2));
    CosDictPutKeyString(fn, "Domain", numbers(d, {0, 1}));
    CosDictPutKeyString(fn, "C0", numbers(d, {0}));
    CosDictPutKeyString(fn, "C1", numbers(d, {1}));
    CosDictPutKeyString(fn, "N", integer(d, 1));
    CosObj sh = dict(d, true);
    CosDictPutKeyString(sh, "ShadingType", integer(d, 2));
    CosDictPutKeyString(sh, "ColorSpace", orange);
    CosDictPutKeyString(sh, "Coords", numbers(d, {0, 0, 100, 0}));
    CosDictPutKeyString(sh, "Function", fn);
    resourcesWith(e.doc, 0, "Shading", "Sh0", sh);
    setContents(e.doc, 0,
                "q 144 0 0 144 36 36 cm /Im0 Do Q q 144 0 0 144 36 300 cm /Im1 Do Q\n"
                "q 300 36 100 100 re W n 1 0 0 1 300 36 cm /Sh0 sh Q\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    EXPECT_EQ(e.images, 2);
    EXPECT_EQ(e.shadings, 1);
    CosObj res = CosDictGetKeyString(e.doc.page(0), "Resources");
    CosObj xobjects = CosDictGetKeyString(res, "XObject");

    CosObj im0 = CosDictGetKeyString(xobjects, "Im0");
    EXPECT_EQ(atomText(CosDictGetKeyString(im0, "ColorSpace")), "DeviceCMYK");
    const std::string s0 = streamData(im0);
    // Two pixels of four samples. The first has tint 0 and must be four zero bytes, the second is
    // full Orange.
    ASSERT_EQ(s0.size(), 8u);
    const auto full = tintOf(orange, {1});
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(static_cast<unsigned char>(s0[k]), 0);
        EXPECT_NEAR(static_cast<unsigned char>(s0[4 + k]) / 255.0, full[k], 0.6 / 255);
    }

    CosObj im1 = CosDictGetKeyString(xobjects, "Im1");
    CosObj im1Space = CosDictGetKeyString(im1, "ColorSpace");
    ASSERT_EQ(CosObjGetType(im1Space), CosArray);
    EXPECT_EQ(colorantNames(im1Space), kPartial);
    const std::string s1 = streamData(im1);
    // Two pixels of five samples: four process values and the Gold tint, in the order of kPartial.
    ASSERT_EQ(s1.size(), 10u);
    const std::vector<std::vector<double>> pixels = {{1, 0}, {128 / 255.0, 0.8}};
    for (size_t i = 0; i < pixels.size(); ++i) {
        // As with the fills, the process part is computed with Gold at 0 and the Gold sample is
        // passed on unchanged. The tolerance of 0.6 of a step leaves room for one rounding to a
        // byte.
        auto want = tintOf(mixed, {pixels[i][0], 0});
        want.push_back(pixels[i][1]);
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(static_cast<unsigned char>(s1[5 * i + k]) / 255.0, want[k], 0.6 / 255)
                << i << " " << k;
    }

    CosObj converted = CosDictGetKeyString(CosDictGetKeyString(res, "Shading"), "Sh0");
    EXPECT_EQ(atomText(CosDictGetKeyString(converted, "ColorSpace")), "DeviceCMYK");
    std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, converted));
    ASSERT_TRUE(shade);
    // The middle value is checked as well as the ends, since a conversion that got only the end
    // colours right could still bend in between.
    for (double t : {0.0, 0.5, 1.0}) {
        double in[1] = {t};
        double out[PDFShade::kMaxComponents] = {};
        shade->evalColor(in, out);
        SCOPED_TRACE(t);
        expectNear({out[0], out[1], out[2], out[3]}, tintOf(orange, {t}), 0.01);
    }
    const fs::path file = e.dir / "spots.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    // Rendered: the kept spot has its plate under the DeviceN image, the mapped one has none.
    const auto p = cmmtest::platesAt(file, e.dir.path(), {{72, 210}});
    EXPECT_EQ(p.count("Orange"), 0u);
    ASSERT_EQ(p.count("Gold"), 1u);
    EXPECT_NEAR(p.at("Gold")[0], 0.8, 2.5 / 255);
}

// A coloured tiling pattern is a content stream with its own operators, so its content is
// converted like that of a page. The result has to be a new pattern stream under the same resource
// name, with the source stream left as it was.
TEST(CMMPageObjects, ColouredTilingPatternContentConverts) {
    Engine e;
    CosDoc c = e.doc.cos();
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "Type", name(c, "Pattern"));
    CosDictPutKeyString(attrs, "PatternType", integer(c, 1));
    CosDictPutKeyString(attrs, "PaintType", integer(c, 1));
    CosDictPutKeyString(attrs, "TilingType", integer(c, 1));
    CosDictPutKeyString(attrs, "BBox", numbers(c, {0, 0, 20, 20}));
    CosDictPutKeyString(attrs, "XStep", integer(c, 20));
    CosDictPutKeyString(attrs, "YStep", integer(c, 20));
    CosDictPutKeyString(attrs, "Resources", dict(c));
    CosObj pattern = stream(c, "1 0 0 rg 0 0 10 10 re f\n", attrs);
    resourcesWith(e.doc, 0, "Pattern", "P0", pattern);
    setContents(e.doc, 0, "/Pattern cs /P0 scn 0 0 100 100 re f\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    CosObj res = CosDictGetKeyString(e.doc.page(0), "Resources");
    CosObj copy = CosDictGetKeyString(CosDictGetKeyString(res, "Pattern"), "P0");
    ASSERT_FALSE(CosObjEqual(copy, pattern));
    EXPECT_EQ(pdfGetInt(CosDictGetKeyString(copy, "PatternType")), 1);
    const auto fills = colours(streamData(copy), "k");
    ASSERT_EQ(fills.size(), 1u) << streamData(copy);
    expectNear(fills[0], transicc(kSRGB, fogra(), 1, {1, 0, 0}), kStep);
    EXPECT_FALSE(hasAnyMarker(copy));
    EXPECT_EQ(streamData(pattern), "1 0 0 rg 0 0 10 10 re f\n");
    const fs::path file = e.dir / "tiling.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// With a seven-colour output profile the target is no device space that an operator could name.
// The run has to add a DeviceN space to the page's resources as cM1, and write colours with cs and
// scn.
TEST(CMMPageTargets, SevenColourProfileGivesADeviceNTarget) {
    Engine e;
    const std::string seven = (fptest::binaryDir() / "resources/profiles/test_7CLR.icc").string();
    e.para.setProfile(seven.c_str(), nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
    e.para.setProfile(fogra().c_str(), nullptr, CmmPara::kCMYKGraphic, CmmPara::ProfileCheck::None);
    setContents(e.doc, 0, "0.2 0.6 0.9 rg 0 0 10 10 re f\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    CosObj spaces =
        CosDictGetKeyString(CosDictGetKeyString(e.doc.page(0), "Resources"), "ColorSpace");
    CosObj target = CosDictGetKeyString(spaces, "cM1");
    ASSERT_EQ(CosObjGetType(target), CosArray);
    const std::vector<std::string> inks = {"Cyan",   "Magenta", "Yellow", "Black",
                                           "Orange", "Green",   "Blue"};
    EXPECT_EQ(colorantNames(target), inks);
    // Each ink shows in its alternate as the table of known ink names says.
    std::unique_ptr<PDFFunc> f(PDFFunc::create(CosArrayGet(target, 3)));
    ASSERT_TRUE(f);
    const std::vector<std::vector<double>> looks = {{1, 0, 0, 0}, {0, 1, 0, 0},   {0, 0, 1, 0},
                                                    {0, 0, 0, 1}, {0, 0.6, 1, 0}, {1, 0, 1, 0},
                                                    {1, 1, 0, 0}};
    // Setting one ink to 1 and the others to 0 reads that ink's look out of the tint transform on
    // its own. The looks table lists the expected CMYK in the same order as inks.
    for (int i = 0; i < 7; ++i) {
        double in[7] = {}, out[4] = {};
        in[i] = 1;
        ASSERT_TRUE(f->evaluate(in, out));
        SCOPED_TRACE(inks[i]);
        expectNear({out[0], out[1], out[2], out[3]}, looks[i], 1e-4);
    }
    // The run writes the names of the output inks back into the parameters it was given, so they
    // grow from this call.
    EXPECT_EQ(e.para.targetColorants.size(), 7u);
    const std::string out = e.content();
    ASSERT_NE(out.find("/cM1 cs "), std::string::npos) << out;
    const auto fills = colours(out, "scn");
    ASSERT_EQ(fills.size(), 1u) << out;
    // The fill now has seven values, and transicc converts to the same seven-colour profile. The
    // size check in expectNear would fail on a CMYK result.
    expectNear(fills[0], transicc(kSRGB, seven, 1, {0.2, 0.6, 0.9}), kStep);
    const fs::path file = e.dir / "seven.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// Cyan is replaced by a new spot Teal, and Gold by the process ink Magenta. The numbers painted
// stay the same; what changes is the space that says which plate each number goes to. The plates
// at the end must show Teal where Cyan was, Gold gone and Cyan empty.
TEST(CMMPageSpots, ColorantMapSplitsContentAndImages) {
    Engine e;
    CosDoc d = e.doc.cos();
    ColorantMap map(4);
    // The look of the new ink in CMYK, which is passed to its SColor. The plate itself carries the
    // ink's amount and not these values.
    const double teal[4] = {0.8, 0, 0.3, 0};
    map.add(ColorantMapEntry(SColor("Cyan", 0, 0, nullptr, -1), SColor("Teal", 0, 4, teal, -1), 1,
                             nullptr, 0));
    map.add(ColorantMapEntry(SColor("Gold", 0, 0, nullptr, -1),
                             SColor("Magenta", 0, 0, nullptr, -1), 1, nullptr, 0));
    e.para.colorantMap = map;
    CosObj gold = goldSpace(d);
    resourcesWith(e.doc, 0, "ColorSpace", "CS0", gold);
    CosObj image = imageStream(d, 1, 1, "DeviceCMYK", std::string("\x80\x40\x00\x00", 4));
    resourcesWith(e.doc, 0, "XObject", "Im0", image);
    setContents(e.doc, 0,
                "0.5 0.2 0.3 0.1 k 36 36 144 144 re f\n/CS0 cs 0.7 scn 300 36 144 144 re f\n"
                "1 0 0 rg 36 300 144 144 re f\nq 144 0 0 144 300 300 cm /Im0 Do Q\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    const std::string out = e.content();
    // Colours no longer name Cyan or Gold: each went into its split's space.
    EXPECT_EQ(colours(out, "k").size(), 0u) << out;
    const auto written = colours(out, "scn");
    ASSERT_EQ(written.size(), 3u) << out;
    // The CMYK fill keeps its four numbers and is now written with scn. The Gold fill keeps its
    // 0.7, and the RGB fill is converted first and then written in the same manner.
    expectNear(written[0], {0.5, 0.2, 0.3, 0.1}, 0.0006);
    expectNear(written[1], {0.7}, 0.0006);
    expectNear(written[2], transicc(kSRGB, fogra(), 1, {1, 0, 0}), kStep);
    CosObj res = CosDictGetKeyString(e.doc.page(0), "Resources");
    CosObj converted = CosDictGetKeyString(CosDictGetKeyString(res, "XObject"), "Im0");
    CosObj imageSpace = CosDictGetKeyString(converted, "ColorSpace");
    ASSERT_EQ(CosObjGetType(imageSpace), CosArray);
    EXPECT_EQ(colorantNames(imageSpace),
              (std::vector<std::string>{"Teal", "Magenta", "Yellow", "Black"}));
    // The image's bytes are untouched, because for an exchange of inks it is enough to rename the
    // first component of its space.
    EXPECT_EQ(streamData(converted), std::string("\x80\x40\x00\x00", 4));

    const fs::path file = e.dir / "split.pdf";
    e.doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    // In points these pixels are (108, 108), (372, 108), (108, 372) and (372, 372), the centres of
    // the CMYK fill, the Gold fill, the converted red and the image. The index into each plate
    // below follows this order.
    const auto p =
        cmmtest::platesAt(file, e.dir.path(), {{54, 342}, {186, 342}, {54, 210}, {186, 210}});
    ASSERT_EQ(p.count("Teal"), 1u);
    EXPECT_EQ(p.count("Gold"), 0u);
    const auto red = transicc(kSRGB, fogra(), 1, {1, 0, 0});
    EXPECT_NEAR(p.at("Teal")[0], 0.5, 2.5 / 255);
    EXPECT_NEAR(p.at("Teal")[2], red[0], 2.5 / 255);
    EXPECT_NEAR(p.at("Teal")[3], 0x80 / 255.0, 2.5 / 255);
    EXPECT_NEAR(p.at("Magenta")[1], 0.7, 2.5 / 255);
    EXPECT_NEAR(p.at("Magenta")[3], 0x40 / 255.0, 2.5 / 255);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(p.at("Cyan")[static_cast<size_t>(i)], 0, 1.0 / 255) << i;
}

// The settings count in ten-thousandths. With a minimum of 50, which is 0.005, the tint 0.004 is
// written as 0. With a scale of 5000 the tint 0.8 is written as 0.4. The None colorant is dropped
// together with its value, so 0.4 0.6 becomes the single value 0.6.
TEST(CMMPageRules, NoneColorantsMinimumDotTintScaleAndLabNeutrals) {
    struct Case {
        const char* label;
        const char* content;
        int forceZero;
        int tintScale;
        bool toGray;
        const char* expect;
    };
    const Case cases[] = {
        // The DeviceN's companion carries its one real colorant.
        {"None colorants", "/CS1 cs 0.4 0.6 scn 0 0 10 10 re f\n", 0, 10000, false,
         "/CS1_S1 cs 0.6 scn"},
        {"minimum dot", "/CS1 cs 0.4 0.004 scn 0 0 10 10 re f\n", 50, 10000, false,
         "/CS1_S1 cs 0 scn"},
        {"tint scale", "/CS2 cs 0.8 scn 0 0 10 10 re f\n", 0, 5000, false, "/CS2 cs 0.4 scn"},
        {"Lab black", "/CS3 cs 0 0 0 scn 0 0 10 10 re f\n", 0, 10000, true, "0 g\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.forceZero = static_cast<int16_t>(c.forceZero);
        e.para.spotTintScale = static_cast<int16_t>(c.tintScale);
        // This switch matters for the Lab case, where L 0 without colour has to be written as gray
        // 0 and not as a converted CMYK.
        e.para.toGrayRGB = c.toGray;
        resourcesWith(e.doc, 0, "ColorSpace", "CS1",
                      spotSpace(d, {"None", "Gold"}, {{0, 0, 0, 0}, {0, 0.3, 0.9, 0.1}}));
        resourcesWith(e.doc, 0, "ColorSpace", "CS2", goldSpace(d));
        CosObj lab = CosNewArray(d, false, 2);
        CosArrayPut(lab, 0, name(d, "Lab"));
        CosObj params = dict(d);
        CosDictPutKeyString(params, "WhitePoint", numbers(d, {0.9642, 1, 0.8249}));
        CosArrayPut(lab, 1, params);
        resourcesWith(e.doc, 0, "ColorSpace", "CS3", lab);
        setContents(e.doc, 0, c.content);
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = e.content();
        EXPECT_NE(out.find(c.expect), std::string::npos) << out;
        CosObj spaces =
            CosDictGetKeyString(CosDictGetKeyString(e.doc.page(0), "Resources"), "ColorSpace");
        // The companion space is expected in each case, including those whose content does not use
        // CS1. It comes from the space being among the resources and not from being painted with.
        CosObj companion = CosDictGetKeyString(spaces, "CS1_S1");
        ASSERT_EQ(CosObjGetType(companion), CosArray);
        EXPECT_EQ(colorantNames(companion), std::vector<std::string>{"Gold"});
        const fs::path file = e.dir / "rules.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

// Two pages hold the same spot, and it must be reported once and be found in the ink table
// afterwards. The page without trap data of its own gets the ink list written into it, while the
// page that brings such data keeps it unchanged.
TEST(CMMPageInks, DocumentSpotsJoinTheInkTableAndGoIntoThePages) {
    Engine e(2);
    CosDoc d = e.doc.cos();
    CosObj gold = spotSpace(d, {"Gold"}, {{0, 0.5, 1, 0}});
    for (int p = 0; p < 2; ++p) {
        resourcesWith(e.doc, p, "ColorSpace", "CS0", gold);
        setContents(e.doc, p, "/CS0 cs 0.5 scn 0 0 10 10 re f\n");
    }
    // The second page's trap data is its own.
    CosObj tools = dict(d);
    CosDictPutKeyString(tools, "TrapInfo", dict(d));
    CosDictPutKeyString(e.doc.page(1), "KRVS_Tools", tools);
    e.para.spotMap = true;
    SColTable inks(4);
    ASSERT_TRUE(e.run(0, 1, nullptr, &inks)) << messages(e.info);
    // The spot is reported once, with the colour it stands for.
    int reported = 0, described = 0;
    // Messages are counted by code instead of being searched for, because the point is that the
    // spot is announced exactly once although two pages use it. The description gives the look in
    // percent, so 0.5 reads as 50.0.
    for (int i = 0; i < e.info.count(); ++i) {
        int sev = 0;
        uint16_t code = 0;
        const char* text = e.info.getMessage(i, &sev, &code);
        if (code == 1013) {
            ++reported;
            EXPECT_STREQ(text, "Gold");
        }
        if (code == 1016) {
            ++described;
            EXPECT_STREQ(text, "CMYK (0.0 50.0 100.0 0.0)");
        }
    }
    EXPECT_EQ(reported, 1) << messages(e.info);
    EXPECT_EQ(described, 1) << messages(e.info);
    ASSERT_NE(inks.find("Gold"), nullptr);
    CosObj written = CosDictGetKeyString(e.doc.page(0), "KRVS_Tools");
    ASSERT_EQ(CosObjGetType(written), CosDict);
    CosObj order = CosDictGetKeyString(written, "TO");
    // The written data keeps the ink names in an array and a dictionary for each ink under its
    // name. The components are fractions here, so the second one is 0.5 where the message said
    // 50.0.
    ASSERT_EQ(CosObjGetType(order), CosArray);
    ASSERT_EQ(CosArrayLength(order), 1);
    EXPECT_EQ(atomText(CosArrayGet(order, 0)), "Gold");
    CosObj entry = CosDictGetKeyString(CosDictGetKeyString(written, "CD"), "Gold");
    ASSERT_EQ(CosObjGetType(entry), CosDict);
    CosObj cmyk = CosDictGetKeyString(entry, "CMYK");
    ASSERT_EQ(CosObjGetType(cmyk), CosArray);
    EXPECT_NEAR(pdfGetNumber(CosArrayGet(cmyk, 1)), 0.5, 1e-3);
    EXPECT_TRUE(pdfDictKnown(entry, "ND"));
    EXPECT_FALSE(pdfDictKnown(tools, "TO"));
    const fs::path file = e.dir / "inks.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// A search restricted to position 0 asks whether the content starts with the background. It stands
// between q and Q, so its white does not stay in force for the page's own content. It is written
// with g, so the red fill remains the only "k".
TEST(CMMPage, PaperBackgroundComesFirst) {
    Engine e;
    e.para.paperBG = true;
    setContents(e.doc, 0, "1 0 0 rg 0 0 10 10 re f\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    const std::string out = e.content();
    EXPECT_EQ(out.rfind("q 1 g 0.00 0.00 612.00 792.00 re f Q\n", 0), 0u) << out;
    EXPECT_EQ(colours(out, "k").size(), 1u) << out;
    const fs::path file = e.dir / "paper.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

namespace {

// A Ghostscript-made page: RGB art, an axial RGB shading and an RGB image.
const char* kRGBPage = R"(%!PS
<< /PageSize [288 288] >> setpagedevice
1 0 0 setrgbcolor 0 0 96 72 rectfill
0.2 0.6 0.9 setrgbcolor 96 0 96 72 rectfill
0.5 0.5 0.5 setrgbcolor 192 0 96 72 rectfill
gsave 0 72 288 72 rectclip
<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 288 0] /Extend [true true]
   /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.9 0.1] /C1 [0.1 0.3 0.8] /N 1 >> >> shfill
grestore
gsave 0 144 translate 288 144 scale
4 2 8 [4 0 0 2 0 0] <ff0000 00ff00 0000ff ffff00 00ffff ff00ff 808080 402010> false 3 colorimage
grestore
showpage
)";

using cmmtest::deltaE;
using cmmtest::gs;
using cmmtest::gsProfileFolder;
using cmmtest::Stats;

} // namespace

// The page is converted three ways, by the engine, by tificc on Ghostscript's RGB rendering and by
// Ghostscript itself, and the results are compared as colour differences. The limits against
// tificc are tighter, since it uses the same colour library and the same settings. Ghostscript's
// own conversion differs in more ways and gets twice the room.
TEST(CMMPageRendered, DeltaE2000AgainstTificcAndGhostscript) {
    fptest::TempDir dir;
    const fs::path ps = dir / "page.ps", src = dir / "page.pdf";
    { std::ofstream(ps) << kRGBPage; }
    // The script above is written through a temporary stream that is destroyed within its
    // statement, so the file is complete on disk before Ghostscript opens it.
    ASSERT_EQ(gs({"-sDEVICE=pdfwrite", "-o", src.string(), ps.string()}).exitCode, 0);
    struct Case {
        int intent;
        bool bpc;
        std::string press;
    };
    // The first two cases differ only in black point compensation. The third changes both the
    // intent and the press profile.
    const Case cases[] = {{1, false, fogra()},
                          {1, true, fogra()},
                          {2, false, "/usr/share/color/icc/ghostscript/ps_cmyk.icc"}};
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.intent) + (c.bpc ? " bpc " : " ") + c.press);
        const std::string tag = std::to_string(++number);
        // The Engine lends its parameters, messages and folder here; its own document is not used.
        // The page comes from the generated file, so a separate tool and CMMPage are built on that
        // document.
        Engine e;
        TestDoc doc(src);
        PDFColMatch tool(doc.pd(), FilePath(e.dir.path().c_str()), &e.info, nullptr, nullptr,
                         FilePath());
        e.para.defaultIntent = static_cast<int16_t>(c.intent);
        e.para.setProfile(c.press.c_str(), nullptr, CmmPara::kOutput, CmmPara::ProfileCheck::None);
        // Compensation is switched on for the whole array at once. tificc gets -b in the same case
        // below, since otherwise the two would not be computing the same thing.
        if (c.bpc)
            e.para.bpc.fill(true);
        CMMPage page(&tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
        int32_t images = 0;
        ASSERT_TRUE(page.convertPages(&e.para, &images, 0, 0, nullptr,
                                      CMMPage::InkDefinitions::Table, nullptr,
                                      CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                      CMMPage::GrayObjects::PerSet, nullptr, nullptr))
            << messages(e.info);
        const fs::path ours = dir / ("ours" + tag + ".pdf");
        doc.save(ours);
        ASSERT_EQ(checkAll(ours), "");
        // Only CMYK is left: the images (pdfimages) and everything painted (mutool trace).
        const auto list = fptest::runProgram({"pdfimages", "-list", ours.string()});
        ASSERT_EQ(list.exitCode, 0) << list.out;
        // Looks both for the presence of cmyk and for the absence of rgb. The second check alone
        // would also pass on an empty list.
        EXPECT_NE(list.out.find(" cmyk "), std::string::npos) << list.out;
        EXPECT_EQ(list.out.find(" rgb "), std::string::npos) << list.out;
        const auto trace = fptest::runProgram({"mutool", "trace", ours.string()});
        ASSERT_EQ(trace.exitCode, 0);
        EXPECT_NE(trace.out.find("colorspace=\"DeviceCMYK\""), std::string::npos);
        EXPECT_EQ(trace.out.find("colorspace=\"DeviceRGB\""), std::string::npos)
            << trace.out.substr(0, 2000);

        // Ghostscript renders; lcms2's tificc converts the RGB rendering with the same profiles.
        const fs::path rgb = dir / ("src" + tag + ".tif"), ref = dir / ("ref" + tag + ".tif");
        const fs::path ourTif = dir / ("ours" + tag + ".tif");
        ASSERT_EQ(gs({"-sDEVICE=tiff24nc", "-o", rgb.string(), src.string()}).exitCode, 0);
        // -n: Ghostscript's TIFF embeds its own RGB profile, which tificc would take instead.
        std::vector<std::string> tificc = {
            "tificc", "-n",    "-i", kSRGB,
            "-o",     c.press, "-t", std::to_string(c.intent == 2 ? 0 : 1)};
        // The option has to go in before the two file names, which come last on the command line.
        if (c.bpc)
            tificc.push_back("-b");
        tificc.push_back(rgb.string());
        tificc.push_back(ref.string());
        ASSERT_EQ(fptest::runProgram(tificc).exitCode, 0);
        ASSERT_EQ(gs({"-sDEVICE=tiff32nc", "-o", ourTif.string(), ours.string()}).exitCode, 0);
        // Compares the engine's result with tificc's through the press profile; the RGB rendering
        // of the source goes in as well. The tiff32nc rendering is used because it holds the CMYK
        // of the page in one file.
        const Stats t = deltaE(c.press, ref, ourTif, rgb);
        std::printf("%s intent %d bpc %d: against tificc mean %.3f p99 %.3f\n",
                    fs::path(c.press).filename().c_str(), c.intent, c.bpc, t.mean, t.p99);
        EXPECT_LE(t.mean, 1.0);
        EXPECT_LE(t.p99, 3.0);

        // Ghostscript's own conversion of the same page, both through tiffsep. Its pdfwrite
        // takes no output profile of its own: the profile folder it reads holds ours.
        const fs::path gsPdf = dir / ("gs" + tag + ".pdf");
        // Each case gets a folder of its own, so Ghostscript cannot pick up the press profile of
        // an earlier case.
        const fs::path icc = gsProfileFolder(dir / ("icc" + tag), c.press);
        // Ghostscript counts perceptual 0, relative 1.
        ASSERT_EQ(gs({"-sICCProfilesDir=" + icc.string() + "/", "-sDEVICE=pdfwrite",
                      "-sColorConversionStrategy=CMYK",
                      "-dRenderIntent=" + std::to_string(c.intent == 2 ? 0 : 1),
                      std::string("-dBlackPtComp=") + (c.bpc ? "1" : "0"), "-o", gsPdf.string(),
                      src.string()})
                      .exitCode,
                  0);
        // These are the names without an extension. Ghostscript adds the name of the plate to them
        // when it writes the separate files, so the comparison works from the common beginning.
        const fs::path gsSep = dir / ("gs" + tag), ourSep = dir / ("oursep" + tag);
        ASSERT_EQ(
            gs({"-sDEVICE=tiffsep", "-o", (gsSep.string() + ".tif"), gsPdf.string()}).exitCode, 0);
        ASSERT_EQ(
            gs({"-sDEVICE=tiffsep", "-o", (ourSep.string() + ".tif"), ours.string()}).exitCode, 0);
        const Stats g = deltaE(c.press, gsSep, ourSep, rgb);
        std::printf("%s intent %d bpc %d: against gs pdfwrite mean %.3f p99 %.3f\n",
                    fs::path(c.press).filename().c_str(), c.intent, c.bpc, g.mean, g.p99);
        EXPECT_LE(g.mean, 2.0);
        EXPECT_LE(g.p99, 6.0);
    }
}

// Both pages refer to one image and one shading. The counts must be 1 and not 2, and both pages
// must end up with the same converted object. Two equal copies would make the file grow with each
// page.
TEST(CMMPageObjects, ImagesAndShadingsSharedByPagesConvertOnce) {
    Engine e(2);
    CosDoc c = e.doc.cos();
    CosObj image = imageStream(c, 1, 1, "DeviceRGB", std::string("\xff\x00\x00", 3));
    CosObj fn = dict(c);
    CosDictPutKeyString(fn, "FunctionType", integer(c, 2));
    CosDictPutKeyString(fn, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(fn, "C0", numbers(c, {1, 0, 0}));
    CosDictPutKeyString(fn, "C1", numbers(c, {0, 0, 1}));
    CosDictPutKeyString(fn, "N", integer(c, 1));
    CosObj sh = dict(c, true);
    CosDictPutKeyString(sh, "ShadingType", integer(c, 2));
    CosDictPutKeyString(sh, "ColorSpace", name(c, "DeviceRGB"));
    CosDictPutKeyString(sh, "Coords", numbers(c, {0, 0, 100, 0}));
    CosDictPutKeyString(sh, "Function", fn);
    for (int p = 0; p < 2; ++p) {
        resourcesWith(e.doc, p, "XObject", "Im0", image);
        resourcesWith(e.doc, p, "Shading", "Sh0", sh);
        setContents(e.doc, p, "q 10 0 0 10 0 0 cm /Im0 Do Q q 0 0 100 100 re W n /Sh0 sh Q\n");
    }
    ASSERT_TRUE(e.run(0, 1)) << messages(e.info);
    EXPECT_EQ(e.images, 1);
    EXPECT_EQ(e.shadings, 1);
    // Looks the entry up afresh on each call, so it shows what the page holds at that moment and
    // not what was put in.
    auto held = [&](int p, const char* category, const char* key) {
        return CosDictGetKeyString(
            CosDictGetKeyString(CosDictGetKeyString(e.doc.page(p), "Resources"), category), key);
    };
    EXPECT_FALSE(CosObjEqual(held(0, "XObject", "Im0"), image));
    EXPECT_TRUE(CosObjEqual(held(0, "XObject", "Im0"), held(1, "XObject", "Im0")));
    EXPECT_FALSE(CosObjEqual(held(0, "Shading", "Sh0"), sh));
    EXPECT_TRUE(CosObjEqual(held(0, "Shading", "Sh0"), held(1, "Shading", "Sh0")));
    EXPECT_FALSE(hasAnyMarker(held(1, "XObject", "Im0")));
}

namespace {

// A linear (type 2) function from one colour to another.
CosObj linearFunction(CosDoc c, std::initializer_list<double> c0,
                      std::initializer_list<double> c1) {
    // With exponent 1 and domain 0 to 1 the colour at t lies at the fraction t of the way from c0
    // to c1. Both lists need as many components as the space the function is used with.
    CosObj fn = dict(c);
    CosDictPutKeyString(fn, "FunctionType", integer(c, 2));
    CosDictPutKeyString(fn, "Domain", numbers(c, {0, 1}));
    CosDictPutKeyString(fn, "C0", numbers(c, c0));
    CosDictPutKeyString(fn, "C1", numbers(c, c1));
    CosDictPutKeyString(fn, "N", integer(c, 1));
    return fn;
}

// An axial shading between two colours of a device space, as the page's "Sh0".
CosObj addAxialShading(Engine& e, const char* space, std::initializer_list<double> c0,
                       std::initializer_list<double> c1) {
    // This replaces the content of page 0, so it can be used once per Engine. The source shading
    // is returned so that the caller can tell by identity whether the run replaced it.
    CosDoc c = e.doc.cos();
    CosObj fn = linearFunction(c, c0, c1);
    CosObj sh = dict(c, true);
    CosDictPutKeyString(sh, "ShadingType", integer(c, 2));
    CosDictPutKeyString(sh, "ColorSpace", name(c, space));
    CosDictPutKeyString(sh, "Coords", numbers(c, {0, 0, 100, 0}));
    CosDictPutKeyString(sh, "Function", fn);
    resourcesWith(e.doc, 0, "Shading", "Sh0", sh);
    setContents(e.doc, 0, "q 0 0 100 100 re W n /Sh0 sh Q\n");
    return sh;
}

} // namespace

// Gray shadings that nothing converts paint the Black plate alone; CMYK shadings that paint only
// black stay on the Black plate, or are read as gray where gray has a profile of its own.
TEST(CMMPageObjects, GrayAndBlackOnlyShadingsKeepToTheBlackPlate) {
    // Each case fixes which profiles are set, whether a shading counts as converted and what space
    // it ends up in. Black-only CMYK is the special case: a CMYK profile alone must not spread it
    // over four plates, but once gray has a profile it is read as gray and converted.
    const std::string grayProfile = "/usr/share/color/icc/ghostscript/default_gray.icc";
    const std::string cmykProfile = "/usr/share/color/icc/ghostscript/ps_cmyk.icc";
    struct Case {
        const char* name;
        const char* space;
        std::vector<double> c0, c1;
        bool ovpGray;
        bool cmykProfile;
        bool grayProfile;
        int shadings;
        const char* result;           // the converted shading's space (its colorant for one)
        std::vector<double> expected; // colours at t = 0 and 1 (empty: compare with transicc)
    } cases[] = {
        {"gray as black", "DeviceGray", {0.2}, {0.8}, true, false, false, 1, "Black", {0.8, 0.2}},
        {"gray stays gray", "DeviceGray", {0.2}, {0.8}, false, false, false, 0, "DeviceGray", {}},
        {"black-only CMYK stays",
         "DeviceCMYK",
         {0, 0, 0, 0.3},
         {0, 0, 0, 1},
         true,
         true,
         false,
         0,
         "DeviceCMYK",
         {}},
        {"CMYK with cyan converts",
         "DeviceCMYK",
         {0.5, 0, 0, 0.3},
         {0, 0, 0, 1},
         true,
         true,
         false,
         1,
         "DeviceCMYK",
         {}},
        {"black-only CMYK read as gray",
         "DeviceCMYK",
         {0, 0, 0, 0.3},
         {0, 0, 0, 1},
         true,
         true,
         true,
         1,
         "DeviceCMYK",
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Engine e;
        // With this option, gray that has no profile is painted as an amount of black instead:
        // gray 0.2 becomes black 0.8 and gray 0.8 becomes black 0.2, the expected pair of the
        // first case.
        e.para.ovpGray = k.ovpGray;
        if (k.cmykProfile)
            e.para.setProfile(cmykProfile.c_str(), nullptr, CmmPara::kCMYKGraphic,
                              CmmPara::ProfileCheck::None);
        if (k.grayProfile)
            e.para.setProfile(grayProfile.c_str(), nullptr, CmmPara::kGrayGraphic,
                              CmmPara::ProfileCheck::None);
        // The colour lists have a length fixed at compile time, so the one-component and the
        // four-component calls are spelled out separately.
        CosObj sh = k.c0.size() == 1
                        ? addAxialShading(e, k.space, {k.c0[0]}, {k.c1[0]})
                        : addAxialShading(e, k.space, {k.c0[0], k.c0[1], k.c0[2], k.c0[3]},
                                          {k.c1[0], k.c1[1], k.c1[2], k.c1[3]});
        ASSERT_TRUE(e.run()) << messages(e.info);
        EXPECT_EQ(e.shadings, k.shadings);
        CosObj res = CosDictGetKeyString(e.doc.page(0), "Resources");
        CosObj converted = CosDictGetKeyString(CosDictGetKeyString(res, "Shading"), "Sh0");
        // When nothing is to be converted, the page must hold the very same object. A copy with
        // equal contents would fail, and nothing further is left to check.
        if (k.shadings == 0) {
            EXPECT_TRUE(CosObjEqual(converted, sh));
            continue;
        }
        CosObj space = CosDictGetKeyString(converted, "ColorSpace");
        // A Separation comes as an array whose second element is the ink name, while a device
        // space is a plain name. The expected result covers both readings.
        if (CosObjGetType(space) == CosArray) {
            EXPECT_EQ(atomText(CosArrayGet(space, 0)), "Separation");
            EXPECT_EQ(atomText(CosArrayGet(space, 1)), k.result);
        } else {
            EXPECT_EQ(atomText(space), k.result);
        }
        std::unique_ptr<PDFShade> shade(PDFShade::create(ASAtomNull, converted));
        ASSERT_TRUE(shade);
        // The parameter runs from 0 to 1, so the loop counter itself is the parameter at the two
        // ends.
        for (int end = 0; end < 2; ++end) {
            double in[1] = {double(end)};
            double out[PDFShade::kMaxComponents] = {};
            shade->evalColor(in, out);
            SCOPED_TRACE(end);
            const std::vector<double>& from = end ? k.c1 : k.c0;
            if (!k.expected.empty()) {
                // A Separation has one component, so just the first output value is compared.
                EXPECT_NEAR(out[0], k.expected[end], 0.002);
            } else if (k.grayProfile) {
                // Read as the gray 1 - black, through the gray profile.
                expectNear({out[0], out[1], out[2], out[3]},
                           transicc(grayProfile, fogra(), 1, {1 - from[3]}), 0.01);
            } else {
                expectNear({out[0], out[1], out[2], out[3]},
                           transicc(cmykProfile, fogra(), 1, from, true), 0.01);
            }
        }
        const fs::path file = e.dir / "shading.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

namespace {

// Reads the entry as it stands after a run. If nothing was converted this is the source image
// itself, which some tests check on purpose.
CosObj convertedXObject(Engine& e, const char* key = "Im0") {
    CosObj res = CosDictGetKeyString(e.doc.page(0), "Resources");
    return CosDictGetKeyString(CosDictGetKeyString(res, "XObject"), key);
}

// Filter may be one name or an array of names. Of an array the first is taken, which is the filter
// a reader has to undo first.
std::string filterOf(CosObj image) {
    CosObj f = CosDictGetKeyString(image, "Filter");
    if (CosObjGetType(f) == CosArray)
        f = CosArrayGet(f, 0);
    return atomText(f);
}

} // namespace

// What travels with a converted image: its JPEG encoding (unless the set names another),
// a colour-key mask as the stencil of the same pixels, and its soft mask's Matte colour.
TEST(CMMPageObjects, ConvertedImagesKeepEncodingMasksAndMatte) {
    // The flat colour makes the JPEG cases measurable: without edges the encoding loses almost
    // nothing, so the decoded pixels can be held to a small tolerance.
    const std::vector<double> violet = {0.5, 0.25, 0.75};
    std::string flat;
    for (int i = 0; i < 16 * 16; ++i)
        for (double v : violet)
            flat += static_cast<char>(static_cast<int>(v * 255 + 0.5));
    struct Case {
        const char* name;
        int filter;
        const char* expected;
    } cases[] = {{"JPEG stays JPEG", 0, "DCTDecode"},
                 {"the set asks for Flate", 1, "FlateDecode"},
                 {"the set asks for JPEG", 2, "DCTDecode"},
                 {"the set asks for JPEG 2000", 5, "JPXDecode"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Engine e;
        e.para.filter = static_cast<int16_t>(k.filter);
        CosObj image = imageStream(e.doc.cos(), 16, 16, "DeviceRGB", flat);
        PDFXImage jpeg(ASAtomNull, image, nullptr);
        // For the case that asks for JPEG the source is compressed with another code than in the
        // remaining cases. The expected DCTDecode then has to come from the setting and cannot be
        // the source's encoding carried over.
        ASSERT_TRUE(jpeg.recompress(k.filter == 2 ? 1 : 2, 95));
        resourcesWith(e.doc, 0, "XObject", "Im0", jpeg.object());
        setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        CosObj converted = convertedXObject(e);
        EXPECT_EQ(atomText(CosDictGetKeyString(converted, "ColorSpace")), "DeviceCMYK");
        EXPECT_EQ(filterOf(converted), k.expected);
        // The decoded pixels keep the colour (JPEG of a flat area is near exact).
        const std::string data = streamData(converted);
        // 16 by 16 pixels of four samples make 1024 bytes. The decoded size is checked before a
        // pixel is read out of the middle.
        ASSERT_EQ(data.size(), 16u * 16 * 4);
        std::vector<double> got;
        // Pixel 100 is column 4 of row 6. Its position does not matter for the colour, because the
        // image is flat.
        for (int c = 0; c < 4; ++c)
            got.push_back(static_cast<unsigned char>(data[4 * 100 + c]) / 255.0);
        expectNear(got, transicc(kSRGB, fogra(), 1, violet), 3.0 / 255);
        const fs::path out = e.dir / "jpeg.pdf";
        e.doc.save(out);
        EXPECT_EQ(checkAll(out), "");
        // The JPEG 2000 data is decoded here by a second, independent decoder as well. Pixel (25,
        // 370) lies in the middle of the image, and the plates must agree with the samples decoded
        // above.
        if (k.filter == 5) {
            // Ghostscript's own decoder gives the same samples back.
            const auto p = cmmtest::platesAt(out, e.dir.path(), {{25, 370}});
            const char* names[] = {"Cyan", "Magenta", "Yellow", "Black"};
            for (int c = 0; c < 4; ++c) {
                ASSERT_EQ(p.count(names[c]), 1u) << names[c];
                EXPECT_NEAR(p.at(names[c])[0], got[size_t(c)], 2.0 / 255) << names[c];
            }
        }
    }

    // A colour key on red: the red pixel stays masked out after the conversion.
    {
        Engine e;
        CosDoc c = e.doc.cos();
        CosObj image =
            imageStream(c, 2, 1, "DeviceRGB", std::string("\xff\x00\x00\x00\x00\xff", 6));
        // The ranges pick pixels with red 250 to 255 and green and blue 0 to 5, so they match the
        // first pixel and not the blue one. They refer to RGB samples and mean nothing for CMYK,
        // which is why the converted image needs a stencil instead.
        CosDictPutKeyString(image, "Mask", numbers(c, {250, 255, 0, 5, 0, 5}));
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        CosObj converted = convertedXObject(e);
        ASSERT_FALSE(CosObjEqual(converted, image));
        CosObj stencil = CosDictGetKeyString(converted, "Mask");
        ASSERT_EQ(CosObjGetType(stencil), CosStream);
        EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(stencil, "ImageMask")));
        const std::string bits = streamData(stencil);
        // Two pixels of one bit fit in one byte, with the first pixel in the highest bit. The top
        // two bits must be 1 0: the red pixel is masked out and the blue one is painted. The
        // remaining bits are padding and are ignored.
        ASSERT_EQ(bits.size(), 1u);
        EXPECT_EQ(static_cast<unsigned char>(bits[0]) & 0xC0, 0x80);
        // The source image still has its colour key as an array, so whoever else paints it sees no
        // change.
        EXPECT_EQ(CosObjGetType(CosDictGetKeyString(image, "Mask")), CosArray);
        const fs::path out = e.dir / "key.pdf";
        e.doc.save(out);
        EXPECT_EQ(checkAll(out), "");
    }

    // A soft mask matted on white: the Matte becomes the CMYK of white; the source's stays.
    {
        Engine e;
        CosDoc c = e.doc.cos();
        CosObj smask = imageStream(c, 2, 1, "DeviceGray", std::string("\x80\xff", 2));
        // Matte has one value per component of the image it belongs to. White in RGB is three
        // ones, and after the conversion the entry has to hold four CMYK values or it no longer
        // fits the image.
        CosDictPutKeyString(smask, "Matte", numbers(c, {1, 1, 1}));
        CosObj image =
            imageStream(c, 2, 1, "DeviceRGB", std::string("\x80\x40\xc0\x00\x00\xff", 6));
        CosDictPutKeyString(image, "SMask", smask);
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        CosObj converted = convertedXObject(e);
        CosObj matte = CosDictGetKeyString(CosDictGetKeyString(converted, "SMask"), "Matte");
        ASSERT_EQ(CosObjGetType(matte), CosArray);
        ASSERT_EQ(CosArrayLength(matte), 4);
        std::vector<double> got;
        for (int i = 0; i < 4; ++i)
            got.push_back(pdfGetNumber(CosArrayGet(matte, i)));
        expectNear(got, transicc(kSRGB, fogra(), 1, {1, 1, 1}), 0.01);
        // The source's soft mask still has three values, so the converted image must have been
        // given a mask of its own.
        EXPECT_EQ(CosArrayLength(CosDictGetKeyString(smask, "Matte")), 3);
        const fs::path out = e.dir / "matte.pdf";
        e.doc.save(out);
        EXPECT_EQ(checkAll(out), "");
    }
}

// A gray image that nothing converts goes onto the Black plate when the set paints gray as
// black; with a soft mask, or without the option, it stays gray.
TEST(CMMPageObjects, GrayImagesPaintTheBlackPlate) {
    // The three cases cover the option on, the option off, and the option on with a soft mask. In
    // the last two the page must keep the same image object.
    struct Case {
        const char* name;
        bool ovpGray;
        bool softMask;
        bool black;
    } cases[] = {{"gray as black", true, false, true},
                 {"option off", false, false, false},
                 {"soft mask", true, true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Engine e;
        e.para.ovpGray = k.ovpGray;
        CosDoc c = e.doc.cos();
        CosObj image = imageStream(c, 2, 1, "DeviceGray", std::string("\x40\xc0", 2));
        if (k.softMask)
            CosDictPutKeyString(image, "SMask",
                                imageStream(c, 2, 1, "DeviceGray", std::string("\xff\x80", 2)));
        resourcesWith(e.doc, 0, "XObject", "Im0", image);
        setContents(e.doc, 0, "q 100 0 0 100 0 0 cm /Im0 Do Q\n");
        ASSERT_TRUE(e.run()) << messages(e.info);
        CosObj converted = convertedXObject(e);
        if (!k.black) {
            EXPECT_TRUE(CosObjEqual(converted, image));
            continue;
        }
        EXPECT_EQ(e.images, 1);
        CosObj space = CosDictGetKeyString(converted, "ColorSpace");
        ASSERT_EQ(CosObjGetType(space), CosArray);
        EXPECT_EQ(atomText(CosArrayGet(space, 0)), "Separation");
        EXPECT_EQ(atomText(CosArrayGet(space, 1)), "Black");
        CosObj decode = CosDictGetKeyString(converted, "Decode");
        ASSERT_EQ(CosObjGetType(decode), CosArray);
        // The samples stay as they are and a Decode array of 1 0 turns them round: 0x40 is gray
        // 0.25 and so becomes a black tint of 0.75. The unchanged bytes checked below belong to
        // this; inverting both would cancel out.
        EXPECT_EQ(pdfGetNumber(CosArrayGet(decode, 0)), 1);
        EXPECT_EQ(pdfGetNumber(CosArrayGet(decode, 1)), 0);
        EXPECT_EQ(streamData(converted), std::string("\x40\xc0", 2));
        EXPECT_EQ(atomText(CosDictGetKeyString(image, "ColorSpace")), "DeviceGray");
        const fs::path out = e.dir / "gray.pdf";
        e.doc.save(out);
        EXPECT_EQ(checkAll(out), "");
        // Ghostscript's Black plate carries the gray's darkness: 0x40 gray is 75 % black.
        const auto r = fptest::runProgram(
            {fptest::python3(), "-c",
             "import subprocess, sys\nfrom PIL import Image\n"
             "subprocess.run(['gs', '-q', '-dBATCH', '-dNOPAUSE', '-dSAFER', '-r72', "
             "'-sDEVICE=tiffsep', '-o', sys.argv[2] + '/p.tif', sys.argv[1]], check=True)\n"
             "im = Image.open(sys.argv[2] + '/p(Black).tif').convert('L')\n"
             "print(255 - im.getpixel((25, 792 - 50)), 255 - im.getpixel((75, 792 - 50)))\n",
             out.string(), e.dir.path().string()});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        // With no output from the script the numbers stay at -1, which is out of tolerance of the
        // expected 191 and 63. The script samples x 25 and 75 at 72 dpi, one in each pixel of the
        // image, and inverts the plate because it is dark where ink prints.
        int left = -1, right = -1;
        std::istringstream(r.out) >> left >> right;
        EXPECT_NEAR(left, 255 - 0x40, 2) << r.out;
        EXPECT_NEAR(right, 255 - 0xc0, 2) << r.out;
    }
}

// With gray converted through the CMYK profile, gray images (XObject and inline, 8 and 4 bits,
// with a Decode array) become the CMYK of the profile's black 1 - gray: the 4-bit image as an
// Indexed space over CMYK of its sixteen values, its samples as they were.
TEST(CMMPageObjects, GrayImagesConvertThroughTheCMYKProfile) {
    // Gray has no profile here but is sent through the CMYK image profile as pure black. The 8-bit
    // image gets CMYK samples, while the 4-bit one keeps its samples and gets a table of colours,
    // so it need not grow.
    const std::string cmykProfile = "/usr/share/color/icc/ghostscript/ps_cmyk.icc";
    Engine e;
    e.para.setProfile(cmykProfile.c_str(), nullptr, CmmPara::kCMYKImage,
                      CmmPara::ProfileCheck::None);
    e.para.grayImaUseCMYK = true;
    CosDoc c = e.doc.cos();
    CosObj image = imageStream(c, 2, 1, "DeviceGray", std::string("\x40\xc0", 2));
    resourcesWith(e.doc, 0, "XObject", "Im0", image);
    // One byte holds both pixels: 0x3c is the samples 3 and 12. The Decode array of 1 0 inverts
    // them, which the conversion has to take into account when it fills the table.
    CosObj four = imageStream(c, 2, 1, "DeviceGray", std::string("\x3c", 1));
    CosDictPutKeyString(four, "BitsPerComponent", integer(c, 4));
    CosDictPutKeyString(four, "Decode", numbers(c, {1, 0}));
    resourcesWith(e.doc, 0, "XObject", "Im1", four);
    setContents(e.doc, 0,
                "q 100 0 0 100 0 0 cm /Im0 Do Q q 100 0 0 100 200 0 cm /Im1 Do Q\n"
                "q 100 0 0 100 0 200 cm BI /W 2 /H 1 /BPC 8 /CS /G ID \x40\xc0 EI Q\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    EXPECT_EQ(e.images, 3); // the inline image counts too
    struct Pixel {
        std::string data;
        size_t index;
        double gray;
    };
    const std::string im0 = streamData(convertedXObject(e, "Im0"));
    const CosObj made = convertedXObject(e, "Im1");
    EXPECT_EQ(streamData(made), "\x3c");
    // The table has absorbed the inversion. A Decode array left on the image would invert the
    // indices a second time.
    EXPECT_FALSE(pdfDictKnown(made, "Decode"));
    const CosObj indexed = CosDictGetKeyString(made, "ColorSpace");
    ASSERT_EQ(CosObjGetType(indexed), CosArray);
    EXPECT_EQ(atomText(CosArrayGet(indexed, 0)), "Indexed");
    EXPECT_EQ(atomText(CosArrayGet(indexed, 1)), "DeviceCMYK");
    // The highest index of sixteen entries is 15, so the lookup holds 16 times 4 bytes.
    EXPECT_EQ(pdfGetInt(CosArrayGet(indexed, 2)), 15);
    ASTArraySize len = 0;
    const char* lookup = CosStringValue(CosArrayGet(indexed, 3), &len);
    // The lookup may contain zero bytes, so the string is built with its length.
    const std::string im1(lookup, static_cast<size_t>(len));
    // Im1: 4-bit samples 3 and 12 through Decode [1 0]: gray 1 - 3/15 and 1 - 12/15, the
    // lookup's entries 3 and 12.
    const Pixel pixels[] = {{im0, 0, 0x40 / 255.0},
                            {im0, 1, 0xc0 / 255.0},
                            {im1, 3, 1 - 3 / 15.0},
                            {im1, 12, 1 - 12 / 15.0}};
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(p.gray);
        ASSERT_GE(p.data.size(), 4 * (p.index + 1));
        std::vector<double> got;
        for (int k = 0; k < 4; ++k)
            got.push_back(static_cast<unsigned char>(p.data[4 * p.index + k]) / 255.0);
        // The source colour is black 1 - gray on an empty CMY. For table entry 3 the gray is 1 -
        // 3/15 = 0.8 and so the black is 0.2; for entry 12 it is the other way round, gray 0.2 and
        // black 0.8.
        expectNear(got, transicc(cmykProfile, fogra(), 1, {0, 0, 0, 1 - p.gray}, true), 1.5 / 255);
    }
    const std::string content = e.content();
    EXPECT_NE(content.find("/CS /CMYK"), std::string::npos) << content;
    const fs::path out = e.dir / "gray.pdf";
    e.doc.save(out);
    EXPECT_EQ(checkAll(out), "");
}

namespace {

// A cairo-made page: RGB art, linear and radial gradients, a transparency group and a soft
// mask (python3-cairo).
const char* kCairoPage = R"(import cairo, sys
s = cairo.PDFSurface(sys.argv[1], 612, 792)
c = cairo.Context(s)
for i, rgb in enumerate([(1, 0, 0), (0.2, 0.6, 0.9), (0.9, 0.8, 0.1), (0.4, 0.2, 0.6)]):
    c.set_source_rgb(*rgb)
    c.rectangle(40 + 130 * i, 40, 120, 120)
    c.fill()
g = cairo.LinearGradient(40, 0, 560, 0)
g.add_color_stop_rgb(0, 1, 0.9, 0.1)
g.add_color_stop_rgb(1, 0.1, 0.3, 0.8)
c.set_source(g)
c.rectangle(40, 200, 520, 120)
c.fill()
r = cairo.RadialGradient(300, 460, 10, 300, 460, 110)
r.add_color_stop_rgb(0, 0.9, 0.2, 0.3)
r.add_color_stop_rgb(1, 0.2, 0.8, 0.4)
c.set_source(r)
c.rectangle(190, 350, 220, 220)
c.fill()
c.push_group()
c.set_source_rgb(0.1, 0.7, 0.3)
c.rectangle(60, 600, 200, 150)
c.fill()
c.set_source_rgb(0.8, 0.3, 0.1)
c.rectangle(160, 620, 200, 110)
c.fill()
c.pop_group_to_source()
c.paint_with_alpha(0.6)
m = cairo.LinearGradient(380, 0, 560, 0)
m.add_color_stop_rgba(0, 0, 0, 0, 1)
m.add_color_stop_rgba(1, 0, 0, 0, 0.2)
c.set_source_rgb(0.3, 0.3, 0.9)
c.rectangle(380, 600, 180, 150)
c.clip()
c.mask(m)
s.finish()
)";

// Opened in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// string and no error.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pages of the colour spaces content, images and shadings come in: CalRGB, Lab and ICC-based
// fills; Separation and DeviceN; Indexed, 16-bit and JPEG images; radial and mesh shadings.
void makeSpacesDocument(const fs::path& file) {
    // Six pages in a fixed order. The table of page kinds in the rendered comparison is matched by
    // position, and another test counts on three images in the document, so pages and images
    // cannot be added or moved here alone.
    TestDoc doc(6);
    CosDoc c = doc.cos();
    // Builds a direct array from a list of objects, sized in advance.
    auto array = [&](std::initializer_list<CosObj> items) {
        CosObj a = CosNewArray(c, false, static_cast<ASTArraySize>(items.size()));
        int i = 0;
        for (CosObj o : items)
            CosArrayPut(a, i++, o);
        return a;
    };
    // Used by both the CalRGB and the ICC-based page, each of which defines its own CS0. The same
    // six colours are thus read through two definitions of RGB.
    const char* rgbFills = "/CS0 cs 1 0 0 sc 40 40 160 160 re f 0 1 0 sc 220 40 160 160 re f\n"
                           "0 0 1 sc 400 40 160 160 re f 0.2 0.6 0.9 sc 40 300 160 160 re f\n"
                           "0.9 0.8 0.1 sc 220 300 160 160 re f 0.4 0.2 0.6 sc 400 300 160 160 "
                           "re f\n";
    // 1: CalRGB with sRGB's primaries.
    CosObj cal = dict(c);
    CosDictPutKeyString(cal, "WhitePoint", numbers(c, {0.9505, 1, 1.089}));
    CosDictPutKeyString(cal, "Gamma", numbers(c, {2.2, 2.2, 2.2}));
    CosDictPutKeyString(
        cal, "Matrix",
        numbers(c, {0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505}));
    resourcesWith(doc, 0, "ColorSpace", "CS0", array({name(c, "CalRGB"), cal}));
    setContents(doc, 0, rgbFills);
    // 2: Lab.
    CosObj lab = dict(c);
    CosDictPutKeyString(lab, "WhitePoint", numbers(c, {0.9642, 1, 0.8249}));
    CosDictPutKeyString(lab, "Range", numbers(c, {-128, 127, -128, 127}));
    resourcesWith(doc, 1, "ColorSpace", "CS0", array({name(c, "Lab"), lab}));
    setContents(doc, 1,
                "/CS0 cs 50 60 40 sc 40 40 160 160 re f 70 -40 50 sc 220 40 160 160 re f\n"
                "40 10 -50 sc 400 40 160 160 re f 85 5 5 sc 40 300 160 160 re f\n"
                "30 40 20 sc 220 300 160 160 re f 60 -20 -30 sc 400 300 160 160 re f\n");
    // 3: ICC-based sRGB.
    CosObj iccAttrs = dict(c);
    CosDictPutKeyString(iccAttrs, "N", integer(c, 3));
    CosObj icc = stream(c, readBytes(kSRGB), iccAttrs);
    resourcesWith(doc, 2, "ColorSpace", "CS0", array({name(c, "ICCBased"), icc}));
    setContents(doc, 2, rgbFills);
    // 4: a Separation and a DeviceN of process inks and the spot.
    const double orange[4] = {0, 0.5, 1, 0};
    addSeparationSpace(doc, 3, "CS0", "Orange", orange);
    CosObj fnAttrs = dict(c);
    CosDictPutKeyString(fnAttrs, "FunctionType", integer(c, 4));
    CosDictPutKeyString(fnAttrs, "Domain", numbers(c, {0, 1, 0, 1, 0, 1}));
    CosDictPutKeyString(fnAttrs, "Range", numbers(c, {0, 1, 0, 1, 0, 1, 0, 1}));
    // Takes cyan, magenta and orange from the stack and leaves cyan, magenta plus half of orange,
    // orange and 0. For 0.2 0.3 0.7 the result is 0.2 0.65 0.7 0.
    CosObj fn = stream(c, "{ dup 0.5 mul 3 -1 roll add exch 0 }", fnAttrs);
    resourcesWith(
        doc, 3, "ColorSpace", "CS1",
        array({name(c, "DeviceN"), array({name(c, "Cyan"), name(c, "Magenta"), name(c, "Orange")}),
               name(c, "DeviceCMYK"), fn}));
    setContents(doc, 3,
                "/CS0 cs 1 sc 40 40 160 160 re f 0.5 sc 220 40 160 160 re f\n"
                "/CS1 cs 0.6 0.1 0 sc 400 40 160 160 re f 0.2 0.3 0.7 sc 40 300 160 160 re f\n"
                "0.8 0.8 0.2 0 k 220 300 160 160 re f\n");
    // 5: an Indexed RGB image, a 16-bit RGB image and an RGB JPEG.
    CosObj indexed = imageStream(c, 4, 2, "DeviceRGB", std::string("\0\1\2\3\4\5\6\7", 8));
    CosDictPutKeyString(
        indexed, "ColorSpace",
        array({name(c, "Indexed"), name(c, "DeviceRGB"), integer(c, 7),
               CosNewString(c, false,
                            "\xff\0\0\0\xff\0\0\0\xff\xff\xff\0\0\xff\xff\xff\0\xff\x80\x80\x80"
                            "\x40\x20\x10",
                            24)}));
    resourcesWith(doc, 4, "XObject", "Im0", indexed);
    std::string wide;
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 3; ++k) {
            // Spreads values over the 16-bit range and wraps past its end. For i = 7 and k = 2 the
            // sum 103000 becomes 37464, written high byte first as 146 and 88.
            const int v = (i * 9000 + k * 20000) % 65536;
            wide += static_cast<char>(v >> 8);
            wide += static_cast<char>(v & 255);
        }
    CosObj deep = imageStream(c, 4, 2, "DeviceRGB", wide);
    CosDictPutKeyString(deep, "BitsPerComponent", integer(c, 16));
    resourcesWith(doc, 4, "XObject", "Im1", deep);
    std::string smooth;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Red grows to the right and green downwards in steps of 8, up to 248. The change from
            // pixel to pixel is slow, which suits the JPEG encoding this image is given.
            smooth += static_cast<char>(x * 8);
            smooth += static_cast<char>(y * 8);
            smooth += static_cast<char>(128);
        }
    PDFXImage jpeg(ASAtomNull, imageStream(c, 32, 32, "DeviceRGB", smooth), nullptr);
    jpeg.recompress(2, 95);
    resourcesWith(doc, 4, "XObject", "Im2", jpeg.object());
    setContents(doc, 4,
                "q 240 0 0 120 40 40 cm /Im0 Do Q q 240 0 0 120 320 40 cm /Im1 Do Q\n"
                "q 240 0 0 240 40 300 cm /Im2 Do Q\n");
    // 6: a radial shading and a free-form triangle mesh.
    CosObj fn2 = linearFunction(c, {0.9, 0.2, 0.3}, {0.2, 0.8, 0.4});
    CosObj radial = dict(c, true);
    CosDictPutKeyString(radial, "ShadingType", integer(c, 3));
    CosDictPutKeyString(radial, "ColorSpace", name(c, "DeviceRGB"));
    CosDictPutKeyString(radial, "Coords", numbers(c, {300, 200, 10, 300, 200, 150}));
    CosDictPutKeyString(radial, "Function", fn2);
    resourcesWith(doc, 5, "Shading", "Sh0", radial);
    CosObj meshAttrs = dict(c);
    CosDictPutKeyString(meshAttrs, "ShadingType", integer(c, 4));
    CosDictPutKeyString(meshAttrs, "ColorSpace", name(c, "DeviceRGB"));
    CosDictPutKeyString(meshAttrs, "BitsPerCoordinate", integer(c, 16));
    CosDictPutKeyString(meshAttrs, "BitsPerComponent", integer(c, 8));
    CosDictPutKeyString(meshAttrs, "BitsPerFlag", integer(c, 8));
    // The first two pairs map the full coordinate range onto the page's 612 x 792, the other three
    // map colour bytes onto 0 to 1.
    CosDictPutKeyString(meshAttrs, "Decode", numbers(c, {0, 612, 0, 792, 0, 1, 0, 1, 0, 1}));
    // A lattice of 8 x 6 cells, two triangles each, as meshes of real artwork are.
    auto vertex = [](int i, int j) {
        const double x = 60 + 60.0 * i, y = 400 + 60.0 * j;
        // Coordinates are stored as fractions of the page in 16 bits: x = 60 becomes 60 / 612 *
        // 65535 = 6425. The lattice reaches at most x 540 and y 760, so the values stay in range.
        const int ix = static_cast<int>(x / 612 * 65535), iy = static_cast<int>(y / 792 * 65535);
        // The factors keep each component within a byte over the whole lattice: red falls from 255
        // to 31, green rises to 250 and blue to 246.
        const int r = 255 - 28 * i, g = 40 + 35 * j, b = 60 + 12 * i + 15 * j;
        // One vertex takes 8 bytes: the edge flag, two bytes each for x and y, and three colour
        // bytes. Flag 0 starts a new triangle, so each group of three vertices stands for itself
        // and no edge is shared.
        return std::string{char(0),        char(ix >> 8), char(ix & 255), char(iy >> 8),
                           char(iy & 255), char(r),       char(g),        char(b)};
    };
    std::string mesh;
    // Each cell is cut along one diagonal into two triangles, six vertices in all. The 48 cells
    // give 288 vertices or 2304 bytes.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 6; ++j)
            mesh += vertex(i, j) + vertex(i + 1, j) + vertex(i, j + 1) + vertex(i + 1, j) +
                    vertex(i + 1, j + 1) + vertex(i, j + 1);
    resourcesWith(doc, 5, "Shading", "Sh1", stream(c, mesh, meshAttrs));
    setContents(doc, 5, "q 40 40 520 320 re W n /Sh0 sh Q q 40 380 520 380 re W n /Sh1 sh Q\n");
    doc.save(file);
}

} // namespace

// The rendered comparisons per intent (cmm_rendered_test.cpp) take these pages too.
namespace cmmtest {
// The builder above has internal linkage, so this function carries it out to the other test file.
void writeSpacesDocument(const fs::path& file) {
    makeSpacesDocument(file);
}
const char* cairoPageScript() {
    return kCairoPage;
}
} // namespace cmmtest

namespace {

// The trace of what a page paints, without the contents of soft masks (whose colours make
// only a mask).
std::string paintedTrace(const fs::path& file) {
    // Walks from one clip_mask tag to the next and counts how deep it is. Text is copied at depth
    // 0 and skipped inside a mask, nested masks included. When one of the two tags is not found,
    // its position is npos, the largest value, so std::min picks the other.
    std::string text = fptest::runProgram({"mutool", "trace", file.string()}).out;
    std::string out;
    int depth = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t open = text.find("<clip_mask", at), close = text.find("</clip_mask>", at);
        const size_t next = std::min(open, close);
        if (depth == 0)
            out += text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (next == std::string::npos)
            break;
        // The next search starts one character past the tag, so the same tag is not found again.
        // Parts of a closing tag may remain in the result, which does no harm as the callers
        // search for colour space attributes.
        depth += next == open ? 1 : -1;
        at = next + 1;
    }
    return out;
}

// The CMYK (0..1) of a pixel of a tiff32nc rendering.
std::vector<double> pixelCMYK(const fs::path& tif, int x, int y) {
    // Asks Pillow for one pixel and scales it to 0 to 1. If the script fails, no number can be
    // parsed and the vector stays empty, which the size check of expectNear then reports.
    const auto r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import sys\nfrom PIL import Image\n"
         "print(*Image.open(sys.argv[1]).convert('CMYK').getpixel((int(sys.argv[2]), "
         "int(sys.argv[3]))))\n",
         tif.string(), std::to_string(x), std::to_string(y)});
    std::vector<double> v;
    std::istringstream in(r.out);
    for (double d; in >> d;)
        v.push_back(d / 255);
    return v;
}

} // namespace

// Ghostscript's conversion of the same pages (and, where the source is sRGB, lcms2's tificc of
// Ghostscript's rendering) against ours, page by page, through the press profile: CalRGB, Lab,
// ICC-based, Separation/DeviceN, Indexed, 16-bit and JPEG images, radial and mesh shadings, and
// a cairo page with gradients, a transparency group and a soft mask.
TEST(CMMPageRendered, DeltaE2000OfMorePageKinds) {
    // Both documents take the same route: convert, save, let Ghostscript convert the source, then
    // render everything and compare page by page. Which judge applies to a page depends on its
    // table entry, because tificc can speak only for sources that are sRGB.
    fptest::TempDir dir;
    const fs::path spaces = dir / "spaces.pdf", cairoPdf = dir / "cairo.pdf";
    makeSpacesDocument(spaces);
    {
        const fs::path script = dir / "make_cairo_page.py";
        std::ofstream(script) << kCairoPage;
        const auto r = fptest::runProgram({fptest::python3(), script.string(), cairoPdf.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    const fs::path icc = gsProfileFolder(dir / "icc", fogra());
    struct Page {
        const char* kind;
        bool srgb; // sRGB colours: tificc of Ghostscript's RGB rendering judges them
        bool gs;   // Ghostscript's own conversion judges them (mean <= 2, p99 <= 6)
        // Pixel boxes outside the Ghostscript comparison: its pdfwrite converts mesh corners and
        // joins them linearly, while ours splits the triangles (tificc judges those).
        const char* gsExcluded = nullptr;
    };
    // Ghostscript compensates the black point unless told not to (-dBlackPtComp=0): left on, its
    // conversion of these pages lay 6 to 8 (99th percentile) from ours and from lcms2's tificc.
    // cairo's page is a transparency group in DeviceRGB, which Ghostscript's pdfwrite keeps, so
    // its rendering blends in RGB: tificc judges that page, and the blend is checked below.
    struct Source {
        fs::path file;
        std::vector<Page> pages;
        std::vector<std::string> excluded; // pixel boxes outside the tificc comparison
    };
    const Source sources[] = {
        {spaces,
         {{"CalRGB", false, true},
          {"Lab", false, true},
          {"ICC sRGB", true, true},
          {"Separation/DeviceN", false, true},
          {"images", true, true},
          {"shadings", true, true, "30:16:270:196"}},
         {}},
        // The transparency group and the soft mask blend in CMYK now, not in RGB as tificc's
        // rendering did: that area is checked pixel by pixel below.
        {cairoPdf, {{"cairo", true, false}}, {"28:298:282:378"}},
    };
    int number = 0;
    for (const Source& s : sources) {
        // The number of table entries is also the number of pages converted and compared, so each
        // table has to match its document in length and order.
        const int pages = static_cast<int>(s.pages.size());
        const std::string tag = std::to_string(++number);
        // As in the test before, the Engine gives its parameters and folder, while the document
        // and the tool belong to the loaded file.
        Engine e;
        TestDoc doc(s.file);
        PDFColMatch tool(doc.pd(), FilePath(e.dir.path().c_str()), &e.info, nullptr, nullptr,
                         FilePath());
        CMMPage page(&tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
        int32_t images = 0;
        ASSERT_TRUE(page.convertPages(&e.para, &images, 0, pages - 1, nullptr,
                                      CMMPage::InkDefinitions::Table, nullptr,
                                      CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                                      CMMPage::GrayObjects::PerSet, nullptr, nullptr))
            << messages(e.info);
        const fs::path ours = dir / ("ours" + tag + ".pdf");
        doc.save(ours);
        ASSERT_EQ(checkAll(ours), "");
        const fs::path gsPdf = dir / ("gs" + tag + ".pdf");
        ASSERT_EQ(gs({"-sICCProfilesDir=" + icc.string() + "/", "-sDEVICE=pdfwrite",
                      "-sColorConversionStrategy=CMYK", "-dRenderIntent=1", "-dBlackPtComp=0", "-o",
                      gsPdf.string(), s.file.string()})
                      .exitCode,
                  0);
        // Every page at once: the source in RGB, both conversions' plates, ours in CMYK.
        const std::string src = (dir / ("src" + tag + "-")).string();
        const std::string gsSep = (dir / ("gs" + tag + "-")).string();
        const std::string ourSep = (dir / ("oursep" + tag + "-")).string();
        const std::string ourTif = (dir / ("ours" + tag + "-")).string();
        // Ghostscript puts the page number, starting at 1, in place of %d. The loop below
        // therefore counts from 1 and subtracts 1 to reach the table entry.
        ASSERT_EQ(gs({"-sDEVICE=tiff24nc", "-o", src + "%d.tif", s.file.string()}).exitCode, 0);
        ASSERT_EQ(gs({"-sDEVICE=tiffsep", "-o", gsSep + "%d.tif", gsPdf.string()}).exitCode, 0);
        ASSERT_EQ(gs({"-sDEVICE=tiffsep", "-o", ourSep + "%d.tif", ours.string()}).exitCode, 0);
        ASSERT_EQ(gs({"-sDEVICE=tiff32nc", "-o", ourTif + "%d.tif", ours.string()}).exitCode, 0);
        for (int p = 1; p <= pages; ++p) {
            const Page& kind = s.pages[static_cast<size_t>(p - 1)];
            SCOPED_TRACE(kind.kind);
            const std::string n = std::to_string(p);
            const fs::path rgb = src + n + ".tif";
            if (kind.gs) {
                std::vector<std::string> gsExcluded;
                if (kind.gsExcluded)
                    gsExcluded.push_back(kind.gsExcluded);
                // The source's RGB rendering goes in along with the two sets of plates, and the
                // excluded boxes are left out of the statistics.
                const Stats g = deltaE(fogra(), gsSep + n, ourSep + n, rgb, gsExcluded);
                std::printf("%s: against gs pdfwrite mean %.3f p99 %.3f\n", kind.kind, g.mean,
                            g.p99);
                EXPECT_LE(g.mean, 2.0);
                EXPECT_LE(g.p99, 6.0);
            }
            if (kind.srgb) {
                const fs::path ref = dir / ("ref" + tag + "-" + n + ".tif");
                ASSERT_EQ(fptest::runProgram({"tificc", "-n", "-i", kSRGB, "-o", fogra(), "-t", "1",
                                              rgb.string(), ref.string()})
                              .exitCode,
                          0);
                const Stats t = deltaE(fogra(), ref, ourTif + n + ".tif", rgb, s.excluded);
                std::printf("%s: against tificc mean %.3f p99 %.3f\n", kind.kind, t.mean, t.p99);
                EXPECT_LE(t.mean, 1.0);
                EXPECT_LE(t.p99, 3.0);
            }
            // A kept spot stays a plate of its own in both, within 2/255.
            if (std::string(kind.kind) == "Separation/DeviceN") {
                // Reads the Orange plate of both conversions and prints the largest difference and
                // the strongest ink. The second number must reach 250 of 255, which the full tint
                // on this page gives; without it, two empty plates would agree perfectly.
                const auto r = fptest::runProgram(
                    {fptest::python3(), "-c",
                     "import sys\nimport numpy as np\nfrom PIL import Image\n"
                     "a = np.asarray(Image.open(sys.argv[1] + '(Orange).tif').convert('L'), "
                     "dtype=int)\n"
                     "b = np.asarray(Image.open(sys.argv[2] + '(Orange).tif').convert('L'), "
                     "dtype=int)\n"
                     "print(np.abs(a - b).max(), (255 - b).max())\n",
                     gsSep + n, ourSep + n});
                ASSERT_EQ(r.exitCode, 0) << r.out;
                int diff = 99, most = 0;
                std::istringstream(r.out) >> diff >> most;
                EXPECT_LE(diff, 2) << r.out;
                EXPECT_GE(most, 250) << r.out;
            }
        }
        // The pixels are at 36 dpi with y downwards, as in the cairo script. (50, 340) is the
        // point (100, 680), on the first rectangle of the group alone. (150, 340) is on the second
        // alone, and (235, 340) is x 470, half-way through the mask, where its alpha has fallen
        // from 1 to 0.6.
        if (s.file == cairoPdf) {
            // Blends in CMYK over white paper: the group at opacity 0.6 is 0.6 x the CMYK of its
            // colours, the masked fill its colour times the mask's alpha (0.6 half-way).
            struct Blend {
                int x, y;
                std::vector<double> rgb;
                double alpha;
            } blends[] = {{50, 340, {0.1, 0.7, 0.3}, 0.6},
                          {150, 340, {0.8, 0.3, 0.1}, 0.6},
                          {235, 340, {0.3, 0.3, 0.9}, 0.6}};
            for (const Blend& b : blends) {
                SCOPED_TRACE(b.x);
                // White paper carries no ink, so blending in CMYK at an opacity of 0.6 just scales
                // each component by 0.6. Blending in RGB and converting afterwards would give
                // other numbers.
                std::vector<double> want = transicc(kSRGB, fogra(), 1, b.rgb);
                for (double& v : want)
                    v *= b.alpha;
                expectNear(pixelCMYK(ourTif + "1.tif", b.x, b.y), want, 5.0 / 255);
            }
        }
        // What the pages paint is CMYK, gray or the kept spot; images are CMYK or gray.
        const std::string trace = paintedTrace(ours);
        for (const char* rgbLike : {"DeviceRGB", "ICCBased", "CalRGB", "Lab\""})
            EXPECT_EQ(trace.find(std::string("colorspace=\"") + rgbLike), std::string::npos)
                << rgbLike;
        const auto list = fptest::runProgram({"pdfimages", "-list", ours.string()});
        EXPECT_EQ(list.out.find(" rgb "), std::string::npos) << list.out;
        EXPECT_EQ(list.out.find(" icc "), std::string::npos) << list.out;
    }
}

// The tint scale prints images lighter through their Decode arrays: a kept spot image and a
// converted RGB image alike; a second run finds them scaled and leaves them.
TEST(CMMPageObjects, TintScaleReachesImagesOnce) {
    // The scale 9500 is 0.95. The samples stay as they are and the upper ends of the Decode pairs
    // come down, for one component of a spot image and for four of a CMYK one.
    Engine e;
    e.para.spotTintScale = 9500;
    CosDoc c = e.doc.cos();
    const double gold[4] = {0, 0.2, 0.8, 0.3};
    addSeparationSpace(e.doc, 0, "CS0", "Gold", gold);
    CosObj spot = imageStream(c, 2, 1, "DeviceGray", std::string("\x40\xc0", 2));
    CosDictPutKeyString(
        spot, "ColorSpace",
        CosDictGetKeyString(
            CosDictGetKeyString(CosDictGetKeyString(e.doc.page(0), "Resources"), "ColorSpace"),
            "CS0"));
    resourcesWith(e.doc, 0, "XObject", "Im0", spot);
    resourcesWith(e.doc, 0, "XObject", "Im1",
                  imageStream(c, 1, 1, "DeviceRGB", std::string("\xff\x00\x00", 3)));
    setContents(e.doc, 0,
                "q 100 0 0 100 0 0 cm /Im0 Do Q q 100 0 0 100 200 0 cm /Im1 Do Q\n"
                "q 100 0 0 100 0 200 cm BI /W 1 /H 1 /BPC 8 /CS /CMYK ID \x10\x20\x30\x40 EI Q\n");
    ASSERT_TRUE(e.run()) << messages(e.info);
    // The scale is expected as a multiple of 1/65536: 0.95 * 65536 is 62259.2, which rounds to
    // 62259 and gives 0.949997.
    const double scaled = std::round(0.95 * 65536) / 65536;
    // The inline CMYK image stays CMYK with a scaled Decode array.
    {
        const std::string content = e.content();
        std::smatch m;
        ASSERT_TRUE(std::regex_search(content, m, std::regex("/D \\[([^\\]]*)\\]"))) << content;
        std::istringstream in(m[1].str());
        std::vector<double> d;
        for (double v; in >> v;)
            d.push_back(v);
        expectNear(d, {0, scaled, 0, scaled, 0, scaled, 0, scaled}, 1e-4);
    }
    // Without a Decode array the result is empty, so the size check in expectNear fails instead of
    // the missing scale passing unnoticed.
    auto decodeOf = [&](const char* key) {
        std::vector<double> v;
        CosObj d = CosDictGetKeyString(convertedXObject(e, key), "Decode");
        for (int i = 0; CosObjGetType(d) == CosArray && i < CosArrayLength(d); ++i)
            v.push_back(pdfGetNumber(CosArrayGet(d, i)));
        return v;
    };
    expectNear(decodeOf("Im0"), {0, scaled}, 1e-4);
    EXPECT_FALSE(CosObjEqual(convertedXObject(e, "Im0"), spot));
    // The source image has no Decode entry, so the scaling must have gone to a copy.
    EXPECT_FALSE(pdfDictKnown(spot, "Decode"));
    expectNear(decodeOf("Im1"), {0, scaled, 0, scaled, 0, scaled, 0, scaled}, 1e-4);
    const CosObj first = convertedXObject(e, "Im0");
    // The second run uses the same parameters on the converted document. If it scaled again, the
    // upper end would be about 0.9025 instead of 0.95, and the image would be another object.
    ASSERT_TRUE(e.run()) << messages(e.info);
    EXPECT_TRUE(CosObjEqual(convertedXObject(e, "Im0"), first));
    expectNear(decodeOf("Im0"), {0, scaled}, 1e-4);
    expectNear(decodeOf("Im1"), {0, scaled, 0, scaled, 0, scaled, 0, scaled}, 1e-4);
    const fs::path out = e.dir / "scaled.pdf";
    e.doc.save(out);
    EXPECT_EQ(checkAll(out), "");
}

// An ink table printing Cyan on the Magenta plate: the pages' cyan (fills, mixed with magenta,
// images) lies on Magenta afterwards; a separated raster with that table shows it on its Magenta
// channel and leaves the page as it was.
TEST(CMMPageInkTable, ProcessInkPrintedAsAnotherMovesToItsPlate) {
    // Four areas side by side, 100 points each: cyan alone, cyan with magenta, magenta with black
    // and an image of cyan 0xCC, which is 0.8. Cyan is thus met in each way the page can paint it.
    const std::string page = "0.6 0 0 0 k 0 0 100 100 re f 0.5 0.5 0 0 k 100 0 100 100 re f\n"
                             "0 0.3 0 0.2 k 200 0 100 100 re f q 100 0 0 100 300 0 cm /Im0 Do Q\n";
    auto makePage = [&](Engine& e) {
        std::string samples;
        for (int i = 0; i < 4; ++i)
            samples += std::string("\xCC\x00\x00\x00", 4);
        resourcesWith(e.doc, 0, "XObject", "Im0",
                      imageStream(e.doc.cos(), 2, 2, "DeviceCMYK", samples));
        setContents(e.doc, 0, page);
    };
    // With false the table holds Cyan alone, which is enough to convert the page. With true it
    // holds the four process inks, which the separated raster takes as its list of channels.
    auto table = [](bool all) {
        SColTable t;
        const char* names[4] = {"Cyan", "Magenta", "Yellow", "Black"};
        for (int p = 0; p < 4; ++p) {
            // Each ink's colour is full in its own component and zero in the others.
            double v[4] = {0, 0, 0, 0};
            v[p] = 1;
            auto ink = std::make_unique<SColor>(names[p], kColorNormal, 4, v, 0.0);
            // The alias sends Cyan to the Magenta plate. It is the one thing in this table that
            // asks for a change.
            if (p == 0)
                ink->setAlias("Magenta");
            if (p == 0 || all)
                t.add(std::move(ink));
        }
        return t;
    };
    // Inks at the centres of the four areas (36 dpi: the page is 396 pixels high).
    const std::vector<std::pair<int, int>> at = {{25, 370}, {75, 370}, {125, 370}, {175, 370}};
    {
        Engine e;
        makePage(e);
        ASSERT_TRUE(e.tool.applyInkTable(table(false), 0, 0)) << messages(e.info);
        const fs::path out = e.dir / "moved.pdf";
        e.doc.save(out);
        EXPECT_EQ(checkAll(out), "");
        const auto p = cmmtest::platesAt(out, e.dir.path(), at);
        // In the second area cyan and magenta are both 0.5 and meet on one plate. The expected ink
        // there is 0.5, so the two are not added up.
        const std::vector<double> magenta = {0.6, 0.5, 0.3, 0.8};
        ASSERT_EQ(p.count("Magenta"), 1u);
        for (size_t i = 0; i < magenta.size(); ++i)
            EXPECT_NEAR(p.at("Magenta")[i], magenta[i], 2.0 / 255) << i;
        // The rendering may leave the Cyan plate out or write it. When it exists, it has to be
        // exactly empty at the four points.
        if (p.count("Cyan")) {
            for (double v : p.at("Cyan"))
                EXPECT_EQ(v, 0.0);
        }
        ASSERT_EQ(p.count("Black"), 1u);
        EXPECT_NEAR(p.at("Black")[2], 0.2, 2.0 / 255);
    }
    {
        Engine e;
        makePage(e);
        const std::string before = e.content();
        const double box[4] = {0, 0, 400, 100};
        // The box is 400 x 100 points at 36 dpi, so the raster is about 200 x 50 pixels and each
        // area is 50 pixels wide. The raster works from the same page and table but must not leave
        // its changes in the document.
        SepRaster raster(e.tool, 0, table(true), box, 36, 0);
        ASSERT_FALSE(raster.empty()) << messages(e.info);
        ASSERT_EQ(raster.channelCount(), 3); // Magenta, Yellow, Black
        EXPECT_STREQ(raster.channels()->at(0)->getName(), "Magenta");
        const int y = raster.height() / 2;
        const std::vector<int> magenta = {153, 128, 77, 204};
        for (size_t i = 0; i < magenta.size(); ++i) {
            // Steps to the middle of each area: 25, 75, 125 and 175.
            const int x = int(25 + 50 * i);
            // Samples are interleaved with three channels per pixel, and Magenta is the first. The
            // expected bytes are the inks above times 255, for example 0.6 * 255 = 153.
            EXPECT_NEAR(raster.data()[(size_t(y) * raster.width() + x) * 3], magenta[i], 2) << i;
        }
        EXPECT_EQ(e.content(), before);
    }
}

// The ink table's overprint settings on the page: a DeviceN over an overprinting ink loses the
// colorant that paints nothing (so the plate below shows through), a colour of one process ink
// knocks out or overprints as its ink says. Without the table the document's overprint holds.
TEST(CMMPageOverprint, InkSettingsReduceDeviceNAndDecideProcessInks) {
    // The document's own settings are chosen to be the opposite of the ink table's, so the two
    // cases give different plates wherever the table decides. With the table cyan knocks out the
    // yellow below and black overprints it. Without it the page's states have the say and it is
    // the other way round.
    struct Case {
        const char* label;
        bool table;
        // Silver under the DeviceN, Yellow under the cyan, Yellow under the black.
        double silver, yellowUnderCyan, yellowUnderBlack;
    };
    const Case cases[] = {{"ink table", true, 0.5, 0, 1}, {"no ink table", false, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        resourcesWith(e.doc, 0, "ColorSpace", "CS0",
                      spotSpace(d, {"Silver", "Gold"}, {{0, 0, 0, 0.3}, {0, 0.3, 0.9, 0.1}}));
        resourcesWith(e.doc, 0, "ColorSpace", "Sv", spotSpace(d, {"Silver"}, {{0, 0, 0, 0.3}}));
        // Makes two states that differ in the overprint value: GS0 switches it off, GS1 on. Both
        // carry overprint mode 1.
        for (const bool on : {false, true}) {
            CosObj gs = dict(d);
            CosDictPutKeyString(gs, "op", CosNewBoolean(d, false, on));
            CosDictPutKeyString(gs, "OP", CosNewBoolean(d, false, on));
            CosDictPutKeyString(gs, "OPM", integer(d, 1));
            resourcesWith(e.doc, 0, "ExtGState", on ? "GS1" : "GS0", gs);
        }
        // A yellow area comes first as the ground to look through to, with Silver on its left
        // third. The DeviceN then paints Silver 0 and Gold 0.7 over it: painted as it stands, that
        // 0 would wipe out the Silver below.
        setContents(e.doc, 0,
                    "0 0 1 0 k 0 0 300 100 re f /Sv cs 0.5 scn 0 0 100 100 re f\n"
                    "/GS1 gs /CS0 cs 0 0.7 scn 0 0 100 100 re f\n"
                    "0.6 0 0 0 k 100 0 100 100 re f\n"
                    "/GS0 gs 0 0 0 0.6 k 200 0 100 100 re f\n");
        SColTable inks;
        const double goldLook[4] = {0, 0.3, 0.9, 0.1}, cyan[4] = {1, 0, 0, 0},
                     black[4] = {0, 0, 0, 1};
        auto gold = std::make_unique<SColor>("Gold", kColorNormal, 4, goldLook, 0.0);
        // Here 0 stands for an ink that overprints and 1, as for Cyan, for one that knocks out.
        gold->setOverprint(0);
        inks.add(std::move(gold));
        auto c1 = std::make_unique<SColor>("Cyan", kColorNormal, 4, cyan, 0.0);
        c1->setOverprint(1);
        inks.add(std::move(c1));
        auto k1 = std::make_unique<SColor>("Black", kColorNormal, 4, black, 0.0);
        k1->setOverprint(0);
        inks.add(std::move(k1));
        ASSERT_TRUE(e.run(0, 0, nullptr, c.table ? &inks : nullptr)) << messages(e.info);
        const std::string out = e.content();
        const fs::path file = e.dir / "inks.pdf";
        e.doc.save(file);
        ASSERT_EQ(checkAll(file), "");
        // The three pixels are the points (50, 50), (150, 50) and (250, 50): the DeviceN, the cyan
        // and the black area.
        const auto p = cmmtest::platesAt(file, e.dir.path(), {{25, 371}, {75, 371}, {125, 371}});
        ASSERT_EQ(p.count("Silver"), 1u) << out;
        ASSERT_EQ(p.count("Gold"), 1u) << out;
        EXPECT_NEAR(p.at("Silver")[0], c.silver, 2.0 / 255) << out;
        EXPECT_NEAR(p.at("Gold")[0], 0.7, 2.0 / 255) << out;
        EXPECT_NEAR(p.at("Cyan")[1], 0.6, 2.0 / 255) << out;
        EXPECT_NEAR(p.at("Yellow")[1], c.yellowUnderCyan, 2.0 / 255) << out;
        EXPECT_NEAR(p.at("Black")[2], 0.6, 2.0 / 255) << out;
        EXPECT_NEAR(p.at("Yellow")[2], c.yellowUnderBlack, 2.0 / 255) << out;
        if (c.table) {
            // The reduced space is a resource of its own, the document's stays.
            CosObj spaces =
                CosDictGetKeyString(CosDictGetKeyString(e.doc.page(0), "Resources"), "ColorSpace");
            // The reduced space is looked for by its colorants, since the test does not fix the
            // name under which the run stores it.
            bool goldAlone = false;
            for (const PDFEntry& entry : pdfEntries(spaces))
                if (CosObjGetType(entry.value) == CosArray &&
                    colorantNames(entry.value) == std::vector<std::string>{"Gold"})
                    goldAlone = true;
            EXPECT_TRUE(goldAlone) << out;
        }
    }
}

// A mesh of a few large triangles of far-apart RGB colours: joined linearly in CMYK, the
// converted corners alone leave the colours between them far from lcms2's; the converted mesh
// is split finely enough to agree with tificc of Ghostscript's RGB rendering.
TEST(CMMPageRendered, LargeMeshTrianglesAreSplitBeforeConversion) {
    // The two cases cover a free-form and a lattice mesh with corner colours far apart. Besides
    // the colours, the test checks that the mesh keeps its type while its coordinates become
    // finer.
    struct Case {
        const char* label;
        int type;
        // Corners: x, y (0..255 of the page), r, g, b (0..255).
        std::vector<std::array<int, 5>> corners;
    };
    const Case cases[] = {
        {"free-form triangle",
         4,
         {{20, 20, 255, 0, 0}, {235, 40, 0, 255, 255}, {120, 235, 255, 255, 0}}},
        {"lattice",
         5,
         {{20, 20, 255, 0, 0},
          {235, 20, 0, 0, 255},
          {20, 235, 0, 255, 0},
          {235, 235, 255, 255, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        std::string data;
        for (const auto& v : c.corners) {
            // A vertex of the free-form mesh starts with an edge flag, here 0 for a new triangle.
            // The lattice has no flags and is cut into rows by VerticesPerRow, so its four
            // vertices make two rows of two.
            if (c.type == 4)
                data += '\0';
            for (int x : v)
                data += static_cast<char>(x);
        }
        CosObj attrs = dict(d);
        CosDictPutKeyString(attrs, "ShadingType", integer(d, c.type));
        CosDictPutKeyString(attrs, "ColorSpace", name(d, "DeviceRGB"));
        CosDictPutKeyString(attrs, "BitsPerCoordinate", integer(d, 8));
        CosDictPutKeyString(attrs, "BitsPerComponent", integer(d, 8));
        if (c.type == 4)
            CosDictPutKeyString(attrs, "BitsPerFlag", integer(d, 8));
        else
            CosDictPutKeyString(attrs, "VerticesPerRow", integer(d, 2));
        // Coordinates are bytes, so 0 to 255 spans the whole page: x = 235 lies at 235 / 255 * 612
        // = 564 points.
        CosDictPutKeyString(attrs, "Decode", numbers(d, {0, 612, 0, 792, 0, 1, 0, 1, 0, 1}));
        resourcesWith(e.doc, 0, "Shading", "Sh0", stream(d, data, attrs));
        setContents(e.doc, 0, "/Sh0 sh\n");
        const fs::path src = e.dir / "mesh-src.pdf";
        // The source has to be saved before the run, because the conversion replaces the shading
        // in this document and the RGB rendering needs the unconverted one.
        e.doc.save(src);
        ASSERT_TRUE(e.run()) << messages(e.info);
        CosObj converted = CosDictGetKeyString(
            CosDictGetKeyString(CosDictGetKeyString(e.doc.page(0), "Resources"), "Shading"), "Sh0");
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(converted, "ShadingType")), c.type);
        // Points made by splitting fall between the 256 steps of the source's coordinates. Stored
        // with 8 bits they would be moved, and neighbouring triangles would no longer follow the
        // original edges.
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(converted, "BitsPerCoordinate")), 32);
        const fs::path ours = e.dir / "mesh.pdf";
        e.doc.save(ours);
        ASSERT_EQ(checkAll(ours), "");
        const fs::path rgb = e.dir / "src.tif", ref = e.dir / "ref.tif", our = e.dir / "our.tif";
        ASSERT_EQ(gs({"-sDEVICE=tiff24nc", "-o", rgb.string(), src.string()}).exitCode, 0);
        ASSERT_EQ(fptest::runProgram({"tificc", "-n", "-i", kSRGB, "-o", fogra(), "-t", "1",
                                      rgb.string(), ref.string()})
                      .exitCode,
                  0);
        ASSERT_EQ(gs({"-sDEVICE=tiff32nc", "-o", our.string(), ours.string()}).exitCode, 0);
        // The reference converts each rendered RGB pixel, so it has the right colour inside the
        // triangles too. A mesh with converted corners and nothing in between would miss these
        // limits there.
        const Stats s = deltaE(fogra(), ref, our, rgb);
        std::printf("%s: against tificc mean %.3f p99 %.3f\n", c.label, s.mean, s.p99);
        EXPECT_LE(s.mean, 1.0);
        EXPECT_LE(s.p99, 3.0);
    }
}

// The colour rules around the transform: neutrals (not under blending; calibrated RGB only at
// black and white), ICC blacks, black spots through the gray profile, overprinting colours
// under overprint mode 1 keeping to their plates, and the intent an ink asks for.
TEST(CMMPageRules, NeutralsBlackSpotsOverprintPlatesAndInkIntents) {
    const std::string grayProfile = "/usr/share/color/icc/ghostscript/default_gray.icc";
    const std::string cmykProfile = "/usr/share/color/icc/ghostscript/ps_cmyk.icc";
    // The expected colours are computed once, before the table, since several cases refer to them.
    const auto srgbGray = transicc(kSRGB, fogra(), 1, {0.5, 0.5, 0.5});
    const auto red = transicc(kSRGB, fogra(), 1, {1, 0, 0});
    const auto black = transicc(grayProfile, fogra(), 1, {0.4});
    const auto cyan = transicc(cmykProfile, fogra(), 1, {0.5, 0, 0, 0}, true);
    // Each bit switches on one parameter, profile or table in the loop below, so a case lists just
    // what it needs and the rest stays off.
    enum : int {
        kToGray = 1,
        kIgnoreGray = 2,
        kGrayProfile = 4,
        kCMYKProfile = 8,
        kOvpCMM = 16,
        kInks = 32,
        kSpotMap = 64,
        kGrayInUse = 128
    };
    struct Case {
        const char* label;
        const char* content;
        int set;
        // Expected fill in k (empty: none), or a text the content must hold.
        std::vector<double> fill;
        const char* text;
    };
    // Expected components of up to 0.02 are taken as exactly 0. This belongs to the overprinting
    // CMYK case: the source paints cyan alone, and traces that the conversion adds to the other
    // inks must not start painting plates the original left alone.
    auto plate = [](double v) { return v <= 0.02 ? 0 : v; };
    const Case cases[] = {
        {"RGB neutral", "0.5 0.5 0.5 rg 0 0 10 10 re f\n", kToGray, {}, "0.5 g\n"},
        {"RGB neutral under blending", "/GB gs 0.5 0.5 0.5 rg 0 0 10 10 re f\n", kToGray, srgbGray,
         nullptr},
        {"ICC mid gray is a colour", "/IR cs 0.5 0.5 0.5 sc 0 0 10 10 re f\n",
         kToGray | kIgnoreGray, srgbGray, nullptr},
        {"ICC white ignoring grays",
         "/IR cs 1 1 1 sc 0 0 10 10 re f\n",
         kToGray | kIgnoreGray,
         {},
         "1 g\n"},
        {"ICC white converted", "/IR cs 1 1 1 sc 0 0 10 10 re f\n", kToGray, {0, 0, 0, 0}, nullptr},
        {"ICC CMYK black ignoring grays",
         "/IK cs 0 0 0 0.7 sc 0 0 10 10 re f\n",
         kIgnoreGray,
         {0, 0, 0, 0.7},
         nullptr},
        {"black spot through the gray profile", "/Bk cs 0.6 scn 0 0 10 10 re f\n", kGrayProfile,
         black, nullptr},
        {"black spot on its plate", "/Bk cs 0.6 scn 0 0 10 10 re f\n", 0, {0, 0, 0, 0.6}, nullptr},
        {"overprinting RGB knocks out",
         "/GO gs 1 0 0 rg 0 0 10 10 re f\n",
         0,
         {red[0], red[1], red[2], 0.002},
         nullptr},
        {"overprinting CMYK keeps its plates",
         "/GO gs 0.5 0 0 0 k 0 0 10 10 re f\n",
         kCMYKProfile | kOvpCMM,
         {cyan[0], plate(cyan[1]), plate(cyan[2]), plate(cyan[3])},
         nullptr},
        {"ink intent",
         "/Gd cs 0.5 scn 0 0 10 10 re f 0.3 0.6 0.1 rg 10 0 10 10 re f\n",
         kInks,
         {},
         "/Perceptual ri\n0 0 10 10 re"},
        // The gray slot is in use without a profile: nothing converts the mapped gray.
        {"spot mapped onto gray",
         "/Sg cs 0.5 scn 0 0 10 10 re f\n",
         kSpotMap | kGrayInUse,
         {0, 0, 0, 0.4},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        e.para.toGrayRGB = (c.set & kToGray) != 0;
        e.para.ignoreGray = (c.set & kIgnoreGray) != 0;
        e.para.ovpCMM = (c.set & kOvpCMM) != 0;
        e.para.spotMap = (c.set & kSpotMap) != 0;
        if (c.set & kGrayProfile)
            e.para.setProfile(grayProfile.c_str(), nullptr, CmmPara::kGrayGraphic,
                              CmmPara::ProfileCheck::None);
        if (c.set & kCMYKProfile)
            e.para.setProfile(cmykProfile.c_str(), nullptr, CmmPara::kCMYKGraphic,
                              CmmPara::ProfileCheck::None);
        // Marks the gray slot as used without giving it a profile, which the last case needs.
        if (c.set & kGrayInUse)
            e.para.profileUse[CmmPara::kGrayGraphic] = true;
        CosObj blend = dict(d);
        CosDictPutKeyString(blend, "BM", name(d, "Multiply"));
        resourcesWith(e.doc, 0, "ExtGState", "GB", blend);
        CosObj op = dict(d);
        CosDictPutKeyString(op, "op", CosNewBoolean(d, false, true));
        CosDictPutKeyString(op, "OP", CosNewBoolean(d, false, true));
        // Under overprint mode 1 a DeviceCMYK component of 0 leaves the plate below as it is
        // instead of clearing it. The overprint cases depend on this, since it makes a difference
        // there whether a component is exactly 0.
        CosDictPutKeyString(op, "OPM", integer(d, 1));
        resourcesWith(e.doc, 0, "ExtGState", "GO", op);
        // Makes one ICC-based space from each file, with the component count beside the file name:
        // three for sRGB and four for the CMYK profile.
        for (const auto& [key, file, comps] :
             {std::tuple{"IR", std::string(kSRGB), 3}, std::tuple{"IK", cmykProfile, 4}}) {
            CosObj attrs = dict(d);
            CosDictPutKeyString(attrs, "N", integer(d, comps));
            CosObj icc = CosNewArray(d, false, 2);
            CosArrayPut(icc, 0, name(d, "ICCBased"));
            CosArrayPut(icc, 1, stream(d, readBytes(file), attrs));
            resourcesWith(e.doc, 0, "ColorSpace", key, icc);
        }
        resourcesWith(e.doc, 0, "ColorSpace", "Bk", spotSpace(d, {"Black"}, {{0, 0, 0, 1}}));
        resourcesWith(e.doc, 0, "ColorSpace", "Gd", goldSpace(d));
        // Silver over gray: 1 - 0.8 t.
        CosObj fn = dict(d);
        // At tint t the gray is 1 - 0.8 t, so the tint 0.5 gives gray 0.6. The last case expects
        // this as black 0.4, because no profile is there to convert it.
        CosDictPutKeyString(fn, "FunctionType", integer(d, 2));
        CosDictPutKeyString(fn, "Domain", numbers(d, {0, 1}));
        CosDictPutKeyString(fn, "C0", numbers(d, {1}));
        CosDictPutKeyString(fn, "C1", numbers(d, {0.2}));
        CosDictPutKeyString(fn, "N", integer(d, 1));
        CosObj silver = CosNewArray(d, false, 4);
        CosArrayPut(silver, 0, name(d, "Separation"));
        CosArrayPut(silver, 1, name(d, "Silver"));
        CosArrayPut(silver, 2, name(d, "DeviceGray"));
        CosArrayPut(silver, 3, fn);
        resourcesWith(e.doc, 0, "ColorSpace", "Sg", silver);
        SColTable inks;
        // The ink table holds one ink, and its intent of 2 appears in the content as Perceptual.
        auto gold = goldInk(0.0);
        gold->setIntent(2);
        inks.add(std::move(gold));
        setContents(e.doc, 0, c.content);
        ASSERT_TRUE(e.run(0, 0, nullptr, (c.set & kInks) ? &inks : nullptr)) << messages(e.info);
        const std::string out = e.content();
        // A case may state a colour, a piece of text or both, and an empty list means that no
        // colour is checked. Where a colour is given, it has to be the only fill written with k.
        if (!c.fill.empty()) {
            const auto fills = colours(out, "k");
            ASSERT_EQ(fills.size(), 1u) << out;
            expectNear(fills[0], c.fill, kStep);
        }
        if (c.text) {
            EXPECT_NE(out.find(c.text), std::string::npos) << out;
        }
        if (c.set & kInks) {
            // The next colour, of no ink, goes back to the document's intent.
            const size_t back = out.find("/RelativeColorimetric ri\n");
            EXPECT_NE(back, std::string::npos) << out;
            EXPECT_LT(out.find("/Perceptual ri"), back) << out;
        }
        const fs::path file = e.dir / "rules.pdf";
        e.doc.save(file);
        EXPECT_EQ(checkAll(file), "");
    }
}

namespace {

// Every source slot of the set filled: CMYK from another press, RGB, n-colour (the build's
// seven-colour test profile), gray and Lab.
void setEverySourceSlot(CmmPara& para) {
    // The two RGB slots lose the sRGB profile from the Engine constructor to Adobe RGB, and the
    // output slot stays as it was. Afterwards content that lacks a profile of its own finds one in
    // the matching slot.
    const std::string gsIcc = "/usr/share/color/icc/ghostscript/";
    const std::string seven = (fptest::binaryDir() / "resources/profiles/test_7CLR.icc").string();
    const std::pair<int, std::string> slots[] = {
        {CmmPara::kCMYKImage, gsIcc + "ps_cmyk.icc"},
        {CmmPara::kCMYKGraphic, gsIcc + "ps_cmyk.icc"},
        {CmmPara::kRGBImage, kAdobeRGB},
        {CmmPara::kRGBGraphic, kAdobeRGB},
        {CmmPara::kDevNImage, seven},
        {CmmPara::kDevNGraphic, seven},
        {CmmPara::kGrayImage, gsIcc + "default_gray.icc"},
        {CmmPara::kGrayGraphic, gsIcc + "default_gray.icc"},
        {CmmPara::kLab, gsIcc + "lab.icc"}};
    for (const auto& [slot, file] : slots)
        para.setProfile(file.c_str(), nullptr, slot, CmmPara::ProfileCheck::None);
}

// Converts pages first..last of the file with every slot set, saves the result to ours and
// checks what it paints: mutool trace finds only CMYK, gray and spot spaces (Indexed spaces by
// their base), pdfimages -list only CMYK, gray, spot and Indexed images. Returns the number of
// images listed.
int expectOnlyCMYKGrayAndSpots(const fs::path& source, int first, int last, const fs::path& ours) {
    // The checks here are EXPECTs throughout, because gtest's ASSERT macros return without a value
    // and cannot stand in a function that returns one. A failed conversion is therefore reported
    // and the remaining steps still run.
    Engine e;
    setEverySourceSlot(e.para);
    TestDoc doc(source);
    PDFColMatch tool(doc.pd(), FilePath(e.dir.path().c_str()), &e.info, nullptr, nullptr,
                     FilePath());
    CMMPage page(&tool, e.dir.path().c_str(), &e.info, nullptr, nullptr);
    int32_t images = 0;
    EXPECT_TRUE(page.convertPages(&e.para, &images, first, last, nullptr,
                                  CMMPage::InkDefinitions::Table, nullptr, CMMPage::RunMode::Apply,
                                  CMMPage::InkLooks::Kept, CMMPage::GrayObjects::PerSet, nullptr,
                                  nullptr))
        << messages(e.info);
    doc.save(ours);
    EXPECT_EQ(checkAll(ours), "");
    const std::string trace = paintedTrace(ours);
    std::set<std::string> painted;
    // An Indexed space counts by its base: "Indexed(7,DeviceCMYK)".
    const std::regex space("colorspace=\"(?:Indexed\\([0-9]+,)?([A-Za-z]+)");
    // Collects the space names once each. The optional part of the pattern steps over the start of
    // an Indexed space, so "Indexed(7,DeviceCMYK" counts as DeviceCMYK.
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), space);
         it != std::sregex_iterator(); ++it)
        painted.insert((*it)[1].str());
    for (const std::string& s : painted)
        EXPECT_TRUE(s == "DeviceCMYK" || s == "DeviceGray" || s == "Separation" || s == "DeviceN")
            << s << "\n"
            << trace;
    // Requires that converted colour was seen at all; a trace that failed or came out empty would
    // satisfy the loop above.
    EXPECT_TRUE(painted.count("DeviceCMYK")) << trace;
    const auto list = fptest::runProgram({"pdfimages", "-list", ours.string()});
    EXPECT_EQ(list.exitCode, 0) << list.out;
    std::istringstream lines(list.out);
    std::string line;
    int listed = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string pageNo, num, type, width, height, color;
        // Lines that do not start with a number are the heading of the list. They are passed over,
        // as are lines with too few fields.
        if (!(fields >> pageNo >> num >> type >> width >> height >> color) ||
            pageNo.find_first_not_of("0123456789") != std::string::npos)
            continue;
        ++listed;
        // Indexed images ("index") are judged by their base in the trace above.
        EXPECT_TRUE(color == "cmyk" || color == "gray" || color == "sep" || color == "devn" ||
                    color == "index")
            << line;
    }
    return listed;
}

} // namespace

// Every source slot holds a profile of its own: whatever converts, the pages paint only CMYK,
// gray and the kept spot, and their images are CMYK or gray.
TEST(CMMPageObjects, EverySourceSlotSetLeavesOnlyCMYKGrayAndSpots) {
    // The lists and traces come from these two programs, so without them there would be nothing to
    // judge and the test is skipped instead of failed.
    if (!fptest::haveProgram("pdfimages") || !fptest::haveProgram("mutool"))
        GTEST_SKIP() << "pdfimages or mutool missing";
    fptest::TempDir dir;
    const fs::path spaces = dir / "spaces.pdf", ours = dir / "ours.pdf";
    makeSpacesDocument(spaces);
    // The three images are those of the fifth page, the Indexed, the 16-bit and the JPEG one. The
    // count shows that the list was really read and that no image was lost.
    EXPECT_EQ(expectOnlyCMYKGrayAndSpots(spaces, 0, 5, ours), 3);
}

// The same for what the pages above lack: device RGB and gray fills, strokes and text, CalGray
// and ICC gray fills, inline images of every device kind and of a named ICC space, a form with
// a group space of its own drawing a Lab and an ICC gray image, shading and tiling patterns, an
// Indexed image over an ICC space and a Separation image with a Lab alternate.
TEST(CMMPageObjects, EverySourceSlotSetReachesFormsPatternsAndInlineImages) {
    // Builds one page that reaches colour in many nested ways, saves it as the source and sends it
    // through the common check. Building it in a block of its own closes the document before the
    // file is read again.
    if (!fptest::haveProgram("pdfimages") || !fptest::haveProgram("mutool"))
        GTEST_SKIP() << "pdfimages or mutool missing";
    fptest::TempDir dir;
    const fs::path source = dir / "kinds.pdf", ours = dir / "ours.pdf";
    {
        TestDoc doc(1);
        CosDoc c = doc.cos();
        auto array = [&](std::initializer_list<CosObj> items) {
            CosObj a = CosNewArray(c, false, static_cast<ASTArraySize>(items.size()));
            int i = 0;
            for (CosObj o : items)
                CosArrayPut(a, i++, o);
            return a;
        };
        // Makes a new profile stream on each call, so the RGB and the gray space do not share a
        // stream.
        auto iccSpace = [&](const std::string& file, int n) {
            CosObj attrs = dict(c);
            CosDictPutKeyString(attrs, "N", integer(c, n));
            return array({name(c, "ICCBased"), stream(c, readBytes(file), attrs)});
        };
        CosObj iccRGB = iccSpace(kSRGB, 3);
        CosObj iccGray = iccSpace("/usr/share/color/icc/ghostscript/sgray.icc", 1);
        CosObj calGrayDict = dict(c);
        CosDictPutKeyString(calGrayDict, "WhitePoint", numbers(c, {0.9505, 1, 1.089}));
        CosDictPutKeyString(calGrayDict, "Gamma", real(c, 2.2));
        CosObj labDict = dict(c);
        CosDictPutKeyString(labDict, "WhitePoint", numbers(c, {0.9642, 1, 0.8249}));
        CosObj lab = array({name(c, "Lab"), labDict});
        resourcesWith(doc, 0, "ColorSpace", "CS0", array({name(c, "CalGray"), calGrayDict}));
        resourcesWith(doc, 0, "ColorSpace", "CS1", iccGray);
        resourcesWith(doc, 0, "ColorSpace", "CS2", iccRGB);
        cmmtest::addBoldFont(doc, 0, "F1");
        CosObj formAttrs = dict(c);
        CosDictPutKeyString(formAttrs, "Type", name(c, "XObject"));
        CosDictPutKeyString(formAttrs, "Subtype", name(c, "Form"));
        CosDictPutKeyString(formAttrs, "BBox", numbers(c, {0, 0, 200, 200}));
        // The form blends in DeviceRGB, so its group has to change along with the content and the
        // images inside it.
        CosObj group = dict(c);
        CosDictPutKeyString(group, "S", name(c, "Transparency"));
        CosDictPutKeyString(group, "CS", name(c, "DeviceRGB"));
        CosDictPutKeyString(formAttrs, "Group", group);
        CosObj formRes = dict(c);
        // These images hang in the form's own resources and are not visible from the page's. The
        // conversion has to follow the form to find them.
        CosObj formImages = dict(c);
        CosDictPutKeyString(formImages, "Im0",
                            imageStream(c, 2, 1, lab, std::string("\x80\xc0\x40\x40\x40\xc0", 6)));
        CosDictPutKeyString(formImages, "Im1",
                            imageStream(c, 2, 1, iccGray, std::string("\x30\xd0", 2)));
        CosDictPutKeyString(formRes, "XObject", formImages);
        CosDictPutKeyString(formAttrs, "Resources", formRes);
        resourcesWith(doc, 0, "XObject", "Fm0",
                      stream(c,
                             "0.9 0.3 0.1 rg 0 0 90 90 re f q 80 0 0 80 100 0 cm /Im0 Do Q "
                             "q 80 0 0 80 100 100 cm /Im1 Do Q\n",
                             formAttrs));
        resourcesWith(
            doc, 0, "XObject", "Im2",
            imageStream(c, 2, 1,
                        array({name(c, "Indexed"), iccRGB, integer(c, 1),
                               CosNewString(c, false, "\xff\x40\x00\x20\x80\xff", 6)}),
                        std::string("\x00\x01", 2)));
        // Two conversions lie between this image and CMYK, as its ink is defined by a Lab colour.
        // Its samples are tints of that ink.
        resourcesWith(doc, 0, "XObject", "Im3",
                      imageStream(c, 2, 1,
                                  array({name(c, "Separation"), name(c, "Gold"), lab,
                                         exponentialFunction(c, {100, 0, 0}, {70, 10, 70})}),
                                  std::string("\x40\xc0", 2)));
        CosObj shading = dict(c, true);
        CosDictPutKeyString(shading, "ShadingType", integer(c, 2));
        CosDictPutKeyString(shading, "ColorSpace", iccRGB);
        CosDictPutKeyString(shading, "Coords", numbers(c, {300, 0, 500, 0}));
        CosDictPutKeyString(shading, "Function", exponentialFunction(c, {1, 0, 0}, {0, 0, 1}));
        // The shading is reached here through a pattern and not through the Shading category,
        // which is a different path to the same kind of object.
        CosObj shadingPattern = dict(c, true);
        CosDictPutKeyString(shadingPattern, "PatternType", integer(c, 2));
        CosDictPutKeyString(shadingPattern, "Shading", shading);
        resourcesWith(doc, 0, "Pattern", "P0", shadingPattern);
        CosObj tileAttrs = dict(c);
        CosDictPutKeyString(tileAttrs, "PatternType", integer(c, 1));
        CosDictPutKeyString(tileAttrs, "PaintType", integer(c, 1));
        CosDictPutKeyString(tileAttrs, "TilingType", integer(c, 1));
        CosDictPutKeyString(tileAttrs, "BBox", numbers(c, {0, 0, 20, 20}));
        CosDictPutKeyString(tileAttrs, "XStep", integer(c, 20));
        CosDictPutKeyString(tileAttrs, "YStep", integer(c, 20));
        CosDictPutKeyString(tileAttrs, "Resources", dict(c));
        resourcesWith(doc, 0, "Pattern", "P1",
                      stream(c, "0 0.6 0.2 rg 0 0 10 10 re f 0.4 g 10 10 10 10 re f\n", tileAttrs));
        // Image data with zero bytes is added as strings with an explicit length, since a plain
        // literal would end at the first zero. The parts have to be joined in this order, as the
        // operators around each piece of data belong to it.
        setContents(doc, 0,
                    std::string("0.2 0.4 0.6 rg 20 600 100 100 re f 0.5 g 140 600 100 100 re f\n"
                                "0.8 0.1 0.1 RG 4 w 20 580 m 240 580 l S\n"
                                "/CS0 cs 0.3 sc 260 600 100 100 re f /CS1 cs 0.6 sc 380 600 100 "
                                "100 re f\n"
                                "BT /F1 30 Tf 0.1 0.5 0.9 rg 20 520 Td (RGB) Tj 0.7 g (Gray) Tj "
                                "ET\n"
                                "q 40 0 0 40 20 440 cm BI /W 2 /H 1 /BPC 8 /CS /RGB ID ") +
                        std::string("\xff\x00\x00\x00\x80\xff", 6) +
                        " EI Q\nq 40 0 0 40 80 440 cm BI /W 2 /H 1 /BPC 8 /CS /G ID \x20\xe0 EI "
                        "Q\nq 40 0 0 40 140 440 cm BI /W 1 /H 1 /BPC 8 /CS /CMYK ID \x10\x80\x20" +
                        std::string("\x00", 1) +
                        " EI Q\nq 40 0 0 40 200 440 cm BI /W 2 /H 1 /BPC 8 /CS /CS2 ID " +
                        std::string("\x00\xff\x00\xff\x00\xff", 6) +
                        " EI Q\nq 1 0 0 1 20 200 cm /Fm0 Do Q\n"
                        "/Pattern cs /P0 scn 300 200 200 100 re f /P1 scn 300 320 200 100 re f\n"
                        "q 80 0 0 80 20 20 cm /Im2 Do Q q 80 0 0 80 120 20 cm /Im3 Do Q\n"
                        "0.1 0.2 0.7 0.05 k 300 20 100 100 re f\n");
        doc.save(source);
    }
    ASSERT_EQ(checkAll(source), "");
    // Four image XObjects and the four inline images.
    EXPECT_EQ(expectOnlyCMYKGrayAndSpots(source, 0, 0, ours), 8);
}

// The page's own states that only switch overprint serve the rewrite instead of new ones; a
// form without resources, converted once, finds the states it names on every page drawing it.
TEST(CMMPageOverprint, PureOverprintStatesAreReusedAndFollowSharedForms) {
    // A state of the page can take the place of a new one if it does nothing but switch overprint.
    // A line width or overprint mode 1 would change more than that, so in those cases the run adds
    // its own state go1.
    struct Case {
        const char* label;
        const char* extraKey; // besides Type, op and OP
        int extraValue;
        const char* expect;
    };
    const Case cases[] = {{"pure", nullptr, 0, "/P gs"},
                          {"with a line width", "LW", 2, "/go1 gs"},
                          {"with overprint mode 1", "OPM", 1, "/go1 gs"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Engine e;
        CosDoc d = e.doc.cos();
        CosObj gs = dict(d);
        CosDictPutKeyString(gs, "Type", name(d, "ExtGState"));
        CosDictPutKeyString(gs, "op", CosNewBoolean(d, false, true));
        CosDictPutKeyString(gs, "OP", CosNewBoolean(d, false, true));
        if (c.extraKey)
            CosDictPutKeyString(gs, c.extraKey, integer(d, c.extraValue));
        resourcesWith(e.doc, 0, "ExtGState", "P", gs);
        setContents(e.doc, 0, "0 0 0 1 k 0 0 10 10 re f\n");
        e.para.blackOvp = true;
        e.para.blackLimit = 10000;
        e.para.blackType = 4095;
        // The overprint-mode option is off, so the run does not alter the page's state before
        // deciding whether it can be reused.
        e.para.cmykOPM = 0;
        ASSERT_TRUE(e.run()) << messages(e.info);
        const std::string out = e.content();
        EXPECT_NE(out.find(c.expect), std::string::npos) << out;
        CosObj states =
            CosDictGetKeyString(CosDictGetKeyString(e.doc.page(0), "Resources"), "ExtGState");
        // Where the page's state serves, no go1 may be left in the resources either. A state added
        // and then not used would fail here.
        EXPECT_EQ(CosObjGetType(CosDictGetKeyString(states, "go1")) == CosDict,
                  std::string(c.expect) == "/go1 gs");
    }

    // The second half turns to a form without Resources, whose names are looked up in the page
    // that draws it. The form is converted once, so each page drawing it must also receive the
    // state that the converted content names.
    Engine e(2);
    CosDoc c = e.doc.cos();
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(c, "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers(c, {0, 0, 100, 100}));
    CosObj xobjects = dict(c, true);
    CosDictPutKeyString(xobjects, "Fm0", stream(c, "1 0 0 0 k 0 0 50 50 re f\n", attrs));
    for (int p = 0; p < 2; ++p) {
        CosObj res = dict(c);
        CosDictPutKeyString(res, "XObject", xobjects);
        CosDictPutKeyString(e.doc.page(p), "Resources", res);
        setContents(e.doc, p, "0 0 1 0 k 0 0 1 1 re f /Fm0 Do\n");
    }
    // The Cyan ink overprints: the form's cyan switches overprint on, the pages' yellow not.
    SColTable inks;
    const double cyan[4] = {1, 0, 0, 0};
    auto ink = std::make_unique<SColor>("Cyan", kColorNormal, 4, cyan, 0.0);
    ink->setOverprint(0);
    inks.add(std::move(ink));
    ASSERT_TRUE(e.run(0, 1, nullptr, &inks)) << messages(e.info);
    // Read after the run through the shared dictionary, so this is the converted form. The name of
    // the state is taken from its text, and the pages are then asked for that same name.
    const std::string formText = streamData(CosDictGetKeyString(xobjects, "Fm0"));
    std::smatch named;
    ASSERT_TRUE(std::regex_search(formText, named, std::regex("/(go[0-9]+) gs"))) << formText;
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        CosObj states = pdfDictGet(pdfDictGet(e.doc.page(p), "Resources"), "ExtGState");
        ASSERT_EQ(CosObjGetType(states), CosDict);
        CosObj state = CosDictGetKeyString(states, named[1].str().c_str());
        ASSERT_EQ(CosObjGetType(state), CosDict);
        EXPECT_TRUE(CosBooleanValue(CosDictGetKeyString(state, "op")));
    }
    const fs::path file = e.dir / "shared.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}

// The colour spaces a resource-less form's converted content names are in every page drawing
// it, not only in the one where it was converted.
TEST(CMMPageObjects, SharedFormsFindTheirColourSpacesOnEveryPage) {
    // Three pages draw one form that has no resources of its own. Converting it brings in a colour
    // space, and the name of that space has to resolve on each of the pages, also on those reached
    // after the form was already done.
    Engine e(3);
    CosDoc c = e.doc.cos();
    CosObj attrs = dict(c);
    CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(attrs, "Subtype", name(c, "Form"));
    CosDictPutKeyString(attrs, "BBox", numbers(c, {0, 0, 100, 100}));
    CosObj xobjects = dict(c, true);
    CosDictPutKeyString(xobjects, "Fm0", stream(c, "0 0 0 1 k 0 0 50 50 re f\n", attrs));
    for (int p = 0; p < 3; ++p) {
        CosObj res = dict(c);
        CosDictPutKeyString(res, "XObject", xobjects);
        CosDictPutKeyString(e.doc.page(p), "Resources", res);
        setContents(e.doc, p, "0 0 1 0 k 0 0 1 1 re f /Fm0 Do\n");
    }
    // An overprinting black fill goes onto the preserved Black separation, a space of the
    // run's own; the pages themselves paint no black fill.
    e.para.blackOvp = true;
    // The limit of 10000 stands for full black, which the form's fill reaches, and type 1 covers
    // filled paths. The yellow of the pages is no black, so the form alone brings the new space
    // in.
    e.para.blackLimit = 10000;
    e.para.blackType = 1;
    ASSERT_TRUE(e.run(0, 2)) << messages(e.info);
    // The first space selected in the converted form gives the name to look for, so the test does
    // not depend on what the run calls it.
    const std::string formText = streamData(CosDictGetKeyString(xobjects, "Fm0"));
    std::smatch named;
    ASSERT_TRUE(std::regex_search(formText, named, std::regex("/([A-Za-z0-9_]+) cs"))) << formText;
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        // Each page has a direct resource dictionary of its own and shares only the XObject
        // category. An entry written for one page is therefore not seen by the others and has to
        // be added to each.
        CosObj spaces = pdfDictGet(pdfDictGet(e.doc.page(p), "Resources"), "ColorSpace");
        ASSERT_EQ(CosObjGetType(spaces), CosDict);
        CosObj space = CosDictGetKeyString(spaces, named[1].str().c_str());
        ASSERT_EQ(CosObjGetType(space), CosArray);
        EXPECT_EQ(colorantNames(space), std::vector<std::string>{"Black"});
    }
    const fs::path file = e.dir / "shared.pdf";
    e.doc.save(file);
    EXPECT_EQ(checkAll(file), "");
}
