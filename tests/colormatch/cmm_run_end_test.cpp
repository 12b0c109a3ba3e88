// What a run leaves when it ends: an abort at any point of the run leaves no marker and a file
// the checkers accept; a second run over a converted document finds nothing and changes
// nothing. The document carries every object the run marks: images painted under an intent and
// a blend mode, a shading, shading and tiling patterns, a form shared by two pages, an Indexed
// image, an inline image and a black that overprints.
// Oracles: qpdf --json (objects and stream data), qpdf/mutool/gs checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "base/any_abort.h"
#include "colormatch/cmm_test_support.h"
#include "pdf/cos/cos_access.h"

using namespace costest;
using namespace doctest;
using namespace cmmtest;

namespace {

CosObj array(CosDoc c, std::initializer_list<CosObj> items) {
    CosObj a = CosNewArray(c, false, static_cast<ASTArraySize>(items.size()));
    int i = 0;
    for (CosObj o : items)
        CosArrayPut(a, i++, o);
    return a;
}

CosObj rgbShading(CosDoc c, CosObj space) {
    CosObj shading = dict(c, true);
    CosDictPutKeyString(shading, "ShadingType", integer(c, 2));
    CosDictPutKeyString(shading, "ColorSpace", space);
    CosDictPutKeyString(shading, "Coords", numbers(c, {0, 0, 100, 0}));
    CosDictPutKeyString(shading, "Function", exponentialFunction(c, {1, 0.2, 0}, {0, 0.4, 1}));
    return shading;
}

// Two pages, each drawing the same objects (the form and the images shared between them).
void markedDocument(TestDoc& doc) {
    CosDoc c = doc.cos();
    CosObj calDict = dict(c);
    CosDictPutKeyString(calDict, "WhitePoint", numbers(c, {0.9505, 1, 1.089}));
    CosDictPutKeyString(calDict, "Gamma", numbers(c, {2.2, 2.2, 2.2}));
    CosObj cal = array(c, {name(c, "CalRGB"), calDict});
    CosObj calImage = imageStream(c, 2, 1, cal, std::string("\xff\x20\x00\x10\x90\xe0", 6));
    CosObj rgbImage = imageStream(c, 2, 1, "DeviceRGB", std::string("\x30\xc0\x50\xa0\x10\x70", 6));
    CosObj indexed = imageStream(c, 2, 1,
                                 array(c, {name(c, "Indexed"), name(c, "DeviceRGB"), integer(c, 1),
                                           CosNewString(c, false, "\xff\x80\x00\x00\x40\xc0", 6)}),
                                 std::string("\x00\x01", 2));
    CosObj grayImage = imageStream(c, 2, 1, "DeviceGray", std::string("\x00\x00", 2));
    CosObj shading = rgbShading(c, cal);
    CosObj shadingPattern = dict(c, true);
    CosDictPutKeyString(shadingPattern, "PatternType", integer(c, 2));
    CosDictPutKeyString(shadingPattern, "Shading", rgbShading(c, name(c, "DeviceRGB")));
    CosObj tileAttrs = dict(c);
    CosDictPutKeyString(tileAttrs, "PatternType", integer(c, 1));
    CosDictPutKeyString(tileAttrs, "PaintType", integer(c, 1));
    CosDictPutKeyString(tileAttrs, "TilingType", integer(c, 1));
    CosDictPutKeyString(tileAttrs, "BBox", numbers(c, {0, 0, 10, 10}));
    CosDictPutKeyString(tileAttrs, "XStep", integer(c, 10));
    CosDictPutKeyString(tileAttrs, "YStep", integer(c, 10));
    CosDictPutKeyString(tileAttrs, "Resources", dict(c));
    CosObj tile = stream(c, "0 1 0 rg 0 0 5 5 re f 0 0 0 1 k 5 5 5 5 re f\n", tileAttrs);
    CosObj formAttrs = dict(c);
    CosDictPutKeyString(formAttrs, "Type", name(c, "XObject"));
    CosDictPutKeyString(formAttrs, "Subtype", name(c, "Form"));
    CosDictPutKeyString(formAttrs, "BBox", numbers(c, {0, 0, 100, 100}));
    CosObj formResources = dict(c);
    CosObj formImages = dict(c);
    CosDictPutKeyString(formImages, "Im1", rgbImage);
    CosDictPutKeyString(formResources, "XObject", formImages);
    CosDictPutKeyString(formAttrs, "Resources", formResources);
    CosObj form =
        stream(c, "0 0.5 1 rg 0 0 50 50 re f q 20 0 0 20 60 60 cm /Im1 Do Q\n", formAttrs);
    CosObj multiply = dict(c);
    CosDictPutKeyString(multiply, "BM", name(c, "Multiply"));
    for (int p = 0; p < 2; ++p) {
        resourcesWith(doc, p, "XObject", "Im0", calImage);
        resourcesWith(doc, p, "XObject", "Im2", indexed);
        resourcesWith(doc, p, "XObject", "Im3", grayImage);
        resourcesWith(doc, p, "XObject", "Fm0", form);
        resourcesWith(doc, p, "Shading", "Sh0", shading);
        resourcesWith(doc, p, "Pattern", "P0", shadingPattern);
        resourcesWith(doc, p, "Pattern", "P1", tile);
        resourcesWith(doc, p, "ExtGState", "B", multiply);
        setContents(doc, p,
                    "/Perceptual ri 1 0 0 rg 0 0 10 10 re f 0 0 0 1 k 20 0 10 10 re f\n"
                    "q /B gs q 100 0 0 100 0 20 cm /Im0 Do Q q 0 120 100 100 re W n /Sh0 sh Q\n"
                    "/Pattern cs /P0 scn 100 100 50 50 re f /Fm0 Do Q\n"
                    "/Pattern cs /P1 scn 200 0 50 50 re f\n"
                    "q 50 0 0 50 300 0 cm /Im2 Do Q q 50 0 0 50 300 100 cm /Im3 Do Q\n"
                    "q 10 0 0 10 400 0 cm BI /W 2 /H 1 /BPC 8 /CS /RGB ID \xff\x01\x01\x01\x01"
                    "\xff EI Q\n");
    }
}

void blackOverprintSet(CmmPara& para) {
    para.blackOvp = true;
    para.blackLimit = 9500;
}

// One run over pages 1 to last + 1, aborted at the abort poll `abortAt` (never when negative);
// the number of polls the run made comes back in polls.
bool runAborting(Engine& e, TestDoc& doc, int abortAt, int* polls, int last = 1) {
    PDFColMatch tool(doc.pd(), FilePath(e.dir.path().c_str()), &e.info, nullptr, nullptr,
                     FilePath());
    struct Poll {
        int count = 0;
        int at = -1;
    } poll{0, abortAt};
    AnyAbort abort(
        [](void* data) -> uint16_t {
            auto* p = static_cast<Poll*>(data);
            const int index = p->count++;
            return p->at >= 0 && index >= p->at ? 1 : 0;
        },
        &poll);
    CMMPage page(&tool, e.dir.path().c_str(), &e.info, &abort, nullptr);
    int32_t images = 0;
    const bool ok =
        page.convertPages(&e.para, &images, 0, last, nullptr, CMMPage::InkDefinitions::Table,
                          nullptr, CMMPage::RunMode::Apply, CMMPage::InkLooks::Kept,
                          CMMPage::GrayObjects::PerSet, nullptr, nullptr);
    if (polls)
        *polls = poll.count;
    return ok;
}

std::string jsonOf(TestDoc& doc, const fs::path& file) {
    doc.save(file);
    // Objects made and dropped again leave the trailer's size counter behind; nothing else.
    return std::regex_replace(qpdfJson(file), std::regex("\"/Size\": [0-9]+"), "");
}

} // namespace

// Whatever poll of the run the abort answers, the run answers false with 1002 and no count, and
// the saved file holds no marker and passes the checkers.
TEST(CMMRunEnd, AnAbortAtAnyPointLeavesNoMarker) {
    int polls = 0;
    {
        Engine e;
        blackOverprintSet(e.para);
        TestDoc doc(2);
        markedDocument(doc);
        ASSERT_TRUE(runAborting(e, doc, -1, &polls)) << messages(e.info);
        ASSERT_TRUE(hasMessage(e.info, 1005)) << messages(e.info);
        const std::string json = jsonOf(doc, e.dir / "whole.pdf");
        ASSERT_FALSE(json.empty());
        EXPECT_EQ(json.find("KRVS"), std::string::npos) << json;
    }
    ASSERT_GT(polls, 3);
    for (int at = 0; at < polls; ++at) {
        SCOPED_TRACE("abort at poll " + std::to_string(at) + " of " + std::to_string(polls));
        Engine e;
        blackOverprintSet(e.para);
        TestDoc doc(2);
        markedDocument(doc);
        EXPECT_FALSE(runAborting(e, doc, at, nullptr));
        EXPECT_TRUE(hasMessage(e.info, 1002)) << messages(e.info);
        EXPECT_FALSE(hasMessage(e.info, 1005)) << messages(e.info);
        EXPECT_FALSE(hasMessage(e.info, 1004)) << messages(e.info);
        const fs::path file = e.dir / "aborted.pdf";
        const std::string json = jsonOf(doc, file);
        ASSERT_FALSE(json.empty());
        EXPECT_EQ(json.find("KRVS"), std::string::npos) << json;
        EXPECT_EQ(checkAll(file), "");
    }
}

// A converted document run again with the same RGB-only set: 1006, and not one byte of an object
// changes, whether the run meets it in the same session or in the saved file.
TEST(CMMRunEnd, ASecondRunFindsNothingAndChangesNothing) {
    Engine e;
    TestDoc doc(2);
    markedDocument(doc);
    ASSERT_TRUE(runAborting(e, doc, -1, nullptr)) << messages(e.info);
    ASSERT_TRUE(hasMessage(e.info, 1005)) << messages(e.info);
    const fs::path first = e.dir / "first.pdf";
    const std::string converted = jsonOf(doc, first);
    ASSERT_EQ(checkAll(first), "");
    // The same session.
    e.info.clear();
    ASSERT_TRUE(runAborting(e, doc, -1, nullptr)) << messages(e.info);
    EXPECT_TRUE(hasMessage(e.info, 1006)) << messages(e.info);
    EXPECT_FALSE(hasMessage(e.info, 1005)) << messages(e.info);
    EXPECT_EQ(jsonOf(doc, e.dir / "again.pdf"), converted);
    // The saved file.
    Engine reopened;
    TestDoc saved(first);
    const std::string opened = jsonOf(saved, reopened.dir / "opened.pdf");
    ASSERT_TRUE(runAborting(reopened, saved, -1, nullptr)) << messages(reopened.info);
    EXPECT_TRUE(hasMessage(reopened.info, 1006)) << messages(reopened.info);
    EXPECT_FALSE(hasMessage(reopened.info, 1005)) << messages(reopened.info);
    EXPECT_EQ(jsonOf(saved, reopened.dir / "second.pdf"), opened);
}

namespace {

// The colour-space keys of the holder's own resources (a form's, a pattern's, a page's) that its
// content does not name.
std::vector<std::string> unnamedSpaces(CosObj holder, const std::string& content) {
    std::vector<std::string> out;
    const CosObj spaces =
        CosDictGetKeyString(CosDictGetKeyString(holder, "Resources"), "ColorSpace");
    if (CosObjGetType(spaces) != CosDict)
        return out;
    for (const PDFEntry& e : pdfEntries(spaces))
        out.push_back(ASAtomGetString(CosNameValue(e.key)));
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const std::string& k) {
                                 return content.find("/" + k + " cs") != std::string::npos ||
                                        content.find("/" + k + " CS") != std::string::npos;
                             }),
              out.end());
    return out;
}

} // namespace

// The preserved Black separation goes into the resources of every form and tiling pattern of
// the range before their contents are rewritten; those whose content does not paint with it
// lose it again, as pages do, drawn or not. Those that paint black keep it.
TEST(CMMRunEnd, FormsAndPatternsKeepOnlyTheHelperSpacesTheyName) {
    Engine e;
    blackOverprintSet(e.para);
    TestDoc doc(1);
    CosDoc c = doc.cos();
    auto form = [&](const char* key, const char* content) {
        CosObj attrs = dict(c);
        CosDictPutKeyString(attrs, "Type", name(c, "XObject"));
        CosDictPutKeyString(attrs, "Subtype", name(c, "Form"));
        CosDictPutKeyString(attrs, "BBox", numbers(c, {0, 0, 100, 100}));
        CosDictPutKeyString(attrs, "Resources", dict(c));
        resourcesWith(doc, 0, "XObject", key, stream(c, content, attrs));
    };
    form("Fm0", "0 0.5 1 rg 0 0 50 50 re f\n");
    form("Fm1", "0 0 0 1 k 0 0 20 20 re f\n");
    form("Fm2", "0.3 0.6 0.1 rg 0 0 20 20 re f\n"); // never drawn
    auto tile = [&](const char* key, const char* content) {
        CosObj attrs = dict(c);
        CosDictPutKeyString(attrs, "PatternType", integer(c, 1));
        CosDictPutKeyString(attrs, "PaintType", integer(c, 1));
        CosDictPutKeyString(attrs, "TilingType", integer(c, 1));
        CosDictPutKeyString(attrs, "BBox", numbers(c, {0, 0, 10, 10}));
        CosDictPutKeyString(attrs, "XStep", integer(c, 10));
        CosDictPutKeyString(attrs, "YStep", integer(c, 10));
        CosDictPutKeyString(attrs, "Resources", dict(c));
        resourcesWith(doc, 0, "Pattern", key, stream(c, content, attrs));
    };
    tile("P0", "0 1 0 rg 0 0 5 5 re f\n");
    tile("P1", "0 0 0 1 k 0 0 5 5 re f\n");
    setContents(doc, 0,
                "/Fm0 Do /Fm1 Do /Pattern cs /P0 scn 200 0 50 50 re f /P1 scn 300 0 50 50 re f\n"
                "0 0 0 1 k 100 100 10 10 re f\n");
    ASSERT_TRUE(runAborting(e, doc, -1, nullptr, 0)) << messages(e.info);
    const fs::path file = e.dir / "helpers.pdf";
    doc.save(file);
    ASSERT_EQ(checkAll(file), "");
    struct Row {
        const char* category;
        const char* key;
        bool paintsBlack;
    };
    const Row rows[] = {{"XObject", "Fm0", false},
                        {"XObject", "Fm1", true},
                        {"XObject", "Fm2", false},
                        {"Pattern", "P0", false},
                        {"Pattern", "P1", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        CosObj obj = resourceOf(doc, 0, r.category, r.key);
        ASSERT_EQ(CosObjGetType(obj), CosStream);
        EXPECT_EQ(unnamedSpaces(obj, streamData(obj)), std::vector<std::string>{})
            << streamData(obj);
        const CosObj spaces =
            CosDictGetKeyString(CosDictGetKeyString(obj, "Resources"), "ColorSpace");
        EXPECT_EQ(CosObjGetType(spaces) == CosDict && pdfDictSize(spaces) > 0, r.paintsBlack)
            << streamData(obj);
    }
    // The page names its Black too.
    EXPECT_EQ(unnamedSpaces(doc.page(0), contentText(doc.page(0))), std::vector<std::string>{});
}
