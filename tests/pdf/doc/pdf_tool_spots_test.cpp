#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/page_range.h"
#include "pdf/doc/page_reach.h"
#include "pdf/doc/support/doc_fixture.h"

using namespace costest;
using namespace doctest;
namespace fs = std::filesystem;

namespace {

const double kGold[4] = {0, 0.2, 0.8, 0.1};
const double kTeal[4] = {0.9, 0, 0.4, 0};

// The colorant of a Separation space (its element 1).
std::string colorant(CosObj space) {
    return CosObjGetType(space) == CosArray ? atomText(CosArrayGet(space, 1)) : "";
}

CosObj resource(TestDoc& doc, int page, const char* category, const char* key) {
    return CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(doc.page(page), "Resources"), category), key);
}

// The spot plates Ghostscript's tiffsep writes for page (1-based) of the file.
std::set<std::string> tiffsepPlates(const fs::path& file, int page) {
    fptest::TempDir dir;
    const std::string p = std::to_string(page);
    auto r = fptest::runProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-r10",
                                 "-sDEVICE=tiffsep", "-dFirstPage=" + p, "-dLastPage=" + p, "-o",
                                 (dir / "out.tif").string(), file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::set<std::string> plates;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string n = e.path().filename().string();
        const size_t open = n.find('('), close = n.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const std::string plate = n.substr(open + 1, close - open - 1);
        if (plate != "Cyan" && plate != "Magenta" && plate != "Yellow" && plate != "Black")
            plates.insert(plate);
    }
    return plates;
}

// One form painting Gold (page 1's space "CS0"), shown by pages 3..5 and 8 through their own
// resource dictionaries.
CosObj sharedGoldForm(TestDoc& doc) {
    CosDoc c = doc.cos();
    CosObj formRes = dict(c);
    CosObj formSpaces = dict(c);
    CosDictPutKeyString(formRes, "ColorSpace", formSpaces);
    addSeparationSpace(doc, 0, "CS0", "Gold", kGold);
    CosDictPutKeyString(formSpaces, "CS0", resource(doc, 0, "ColorSpace", "CS0"));
    CosObj form = addForm(doc, 3, "Fm0", "/CS0 cs 1 scn 0 0 300 300 re f\n", formRes);
    for (int p : {3, 4, 5, 8}) {
        if (p != 3) {
            CosObj xs = dict(c);
            CosDictPutKeyString(xs, "Fm0", form);
            CosDictPutKeyString(CosDictGetKeyString(doc.page(p), "Resources"), "XObject", xs);
        }
        setContents(doc, p, "/Fm0 Do\n");
    }
    return form;
}

} // namespace

TEST(PDFToolSpots, PartOfTheDocumentRenamedThroughCopiesOfSharedForms) {
    fptest::TempDir dir;
    TestDoc doc(10);
    CosObj form = sharedGoldForm(doc);
    AnyInfo info;
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    const char* from[1] = {"Gold"};
    const char* to[1] = {"Silver"};
    ASSERT_TRUE(tool.mapSpotNames(1, from, to, 3, 5));
    EXPECT_EQ(info.count(), 0) << messages(info);
    CosObj shown4 = resource(doc, 4, "XObject", "Fm0");
    EXPECT_FALSE(CosObjEqual(shown4, form));
    EXPECT_TRUE(CosObjEqual(resource(doc, 3, "XObject", "Fm0"), shown4));
    EXPECT_TRUE(CosObjEqual(resource(doc, 8, "XObject", "Fm0"), form));
    EXPECT_EQ(
        colorant(CosDictGetKeyString(
            CosDictGetKeyString(CosDictGetKeyString(form, "Resources"), "ColorSpace"), "CS0")),
        "Gold");
    doc.save(dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    EXPECT_EQ(tiffsepPlates(dir / "out.pdf", 4), (std::set<std::string>{"Silver"}));
    EXPECT_EQ(tiffsepPlates(dir / "out.pdf", 9), (std::set<std::string>{"Gold"}));
    // qpdf sees two forms: pages 4..6 share the copy, page 9 keeps the original.
    const std::string json = qpdfJson(dir / "out.pdf");
    EXPECT_NE(json.find("/Silver"), std::string::npos);
    EXPECT_NE(json.find("/Gold"), std::string::npos);
}

// Page by page, as the coating and proof-colour runs rename an ink, under the run's record of
// what the pages reach: each page of the range gets its own copy of the form the others show
// (and of a resource dictionary it shares with a page outside), the page outside keeps Gold.
TEST(PDFToolSpots, PageByPageUnderTheRunsRecordPagesOutsideKeepTheirInk) {
    fptest::TempDir dir;
    TestDoc doc(10);
    CosDoc c = doc.cos();
    CosObj form = sharedGoldForm(doc);
    CosObj gold = resource(doc, 0, "ColorSpace", "CS0");
    // Pages 6 and 7 share one indirect Resources dictionary naming Gold; page 6 is renamed.
    CosObj shared = CosNewDict(c, true, 2);
    CosObj spaces = dict(c);
    CosDictPutKeyString(spaces, "CS0", gold);
    CosDictPutKeyString(shared, "ColorSpace", spaces);
    for (int p : {6, 7}) {
        CosDictPutKeyString(doc.page(p), "Resources", shared);
        setContents(doc, p, "/CS0 cs 1 scn 0 0 300 300 re f\n");
    }
    AnyInfo info;
    PDFTool tool(doc.pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr, FilePath());
    const char* from[1] = {"Gold"};
    const char* to[1] = {"Silver"};
    {
        PageReachRun reach(tool);
        for (int p : {3, 4, 5, 6}) {
            ASSERT_TRUE(tool.mapSpotNames(1, from, to, p, p)) << p;
            reach.pageDone(p);
        }
    }
    EXPECT_EQ(info.count(), 0) << messages(info);
    for (int p : {3, 4, 5})
        EXPECT_FALSE(CosObjEqual(resource(doc, p, "XObject", "Fm0"), form)) << p;
    EXPECT_TRUE(CosObjEqual(resource(doc, 8, "XObject", "Fm0"), form));
    EXPECT_TRUE(CosObjEqual(CosDictGetKeyString(doc.page(7), "Resources"), shared));
    EXPECT_FALSE(CosObjEqual(CosDictGetKeyString(doc.page(6), "Resources"), shared));
    doc.save(dir / "out.pdf");
    EXPECT_EQ(checkAll(dir / "out.pdf"), "");
    for (int page : {4, 5, 6, 7})
        EXPECT_EQ(tiffsepPlates(dir / "out.pdf", page), (std::set<std::string>{"Silver"})) << page;
    for (int page : {8, 9})
        EXPECT_EQ(tiffsepPlates(dir / "out.pdf", page), (std::set<std::string>{"Gold"})) << page;
}

TEST(PDFToolSpots, TheWholeDocumentIsRenamedInPlace) {
    TestDoc doc(2);
    CosDoc c = doc.cos();
    CosObj space = addSeparationSpace(doc, 0, "CS0", "Gold", kGold);
    CosObj shared = CosNewArray(c, true, 4);
    for (int i = 0; i < CosArrayLength(space); ++i)
        CosArrayPut(shared, i, CosArrayGet(space, i));
    CosDictPutKeyString(
        CosDictGetKeyString(CosDictGetKeyString(doc.page(0), "Resources"), "ColorSpace"), "CS0",
        shared);
    addSeparationSpace(doc, 1, "CS0", "Gold", kGold);
    CosDictPutKeyString(
        CosDictGetKeyString(CosDictGetKeyString(doc.page(1), "Resources"), "ColorSpace"), "CS0",
        shared);
    AnyInfo info;
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    const char* from[1] = {"Gold"};
    const char* to[1] = {"Silver"};
    ASSERT_TRUE(tool.mapSpotNames(1, from, to, 0, 1));
    EXPECT_TRUE(CosObjEqual(resource(doc, 0, "ColorSpace", "CS0"), shared));
    EXPECT_TRUE(CosObjEqual(resource(doc, 1, "ColorSpace", "CS0"), shared));
    EXPECT_EQ(colorant(shared), "Silver");
}

TEST(PDFToolSpots, InkTablesMapAliasesAndIgnoredInksIntoThePageData) {
    TestDoc doc(3);
    CosDoc c = doc.cos();
    for (int p = 0; p < 2; ++p) {
        addSeparationSpace(doc, p, "CS0", "Gold", kGold);
        addSeparationSpace(doc, p, "CS1", "Teal", kTeal);
        addSeparationSpace(doc, p, "CS2", "Lack", kTeal);
    }
    // Page 2 is Teal's pre-separated plate, with its colorant lists and private data.
    CosObj sep = dict(c);
    CosDictPutKeyString(sep, "DeviceColorant", name(c, "Teal"));
    CosObj sepSpace = CosNewArray(c, false, 2);
    CosArrayPut(sepSpace, 0, name(c, "Separation"));
    CosArrayPut(sepSpace, 1, name(c, "Teal"));
    CosDictPutKeyString(sep, "ColorSpace", sepSpace);
    CosDictPutKeyString(doc.page(2), "SeparationInfo", sep);
    auto nameArray = [&](std::initializer_list<const char*> texts) {
        CosObj a = CosNewArray(c, false, 4);
        int i = 0;
        for (const char* t : texts)
            CosArrayPut(a, i++, name(c, t));
        return a;
    };
    CosObj priv = dict(c);
    CosDictPutKeyString(priv, "KRVS_ColorantNames", nameArray({"Cyan", "Teal", "Gold"}));
    CosDictPutKeyString(priv, "KRVS_ColorantOrder", nameArray({"Gold", "Teal"}));
    CosObj colorantInfo = dict(c);
    CosDictPutKeyString(colorantInfo, "Private", priv);
    CosObj pieceInfo = dict(c);
    CosDictPutKeyString(pieceInfo, "KRVS_COLORANT", colorantInfo);
    CosDictPutKeyString(doc.page(2), "PieceInfo", pieceInfo);
    CosObj tools = dict(c);
    CosObj cd = dict(c);
    CosObj goldData = dict(c);
    CosDictPutKeyString(goldData, "CT", name(c, "Opaque"));
    CosDictPutKeyString(cd, "Gold", goldData);
    CosDictPutKeyString(tools, "CD", cd);
    CosDictPutKeyString(tools, "TO", nameArray({"Gold", "Black"}));
    CosObj varnish = dict(c);
    CosDictPutKeyString(varnish, "Inks", nameArray({"Lack"}));
    CosDictPutKeyString(tools, "Varnish", varnish);
    CosDictPutKeyString(doc.page(2), "KRVS_Tools", tools);

    SColTable table;
    auto gold = std::make_unique<SColor>("Gold", 0, 4, kGold, -1.0);
    gold->setAlias("Silver");
    table.add(std::move(gold));
    auto teal = std::make_unique<SColor>("Teal", 0, 4, kTeal, -1.0);
    teal->setOutput(2);
    teal->setOverprint(1);
    table.add(std::move(teal));
    auto lack = std::make_unique<SColor>("Lack", 0, 4, kTeal, -1.0);
    lack->setOutput(2);
    lack->setOverprint(2);
    table.add(std::move(lack));
    table.add(std::make_unique<SColor>("Plain", 0, 4, kTeal, -1.0));

    AnyInfo info;
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    int n = -1;
    ASSERT_TRUE(tool.mapSpotColors(table, &n, 0, 2));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(info.count(), 0) << messages(info);
    EXPECT_EQ(colorant(resource(doc, 0, "ColorSpace", "CS0")), "Silver");
    EXPECT_EQ(colorant(resource(doc, 1, "ColorSpace", "CS0")), "Silver");
    EXPECT_EQ(atomText(CosDictGetKeyString(sep, "DeviceColorant")), "None");
    EXPECT_EQ(atomText(CosArrayGet(sepSpace, 1)), "None");
    EXPECT_EQ(nameList(CosDictGetKeyString(priv, "KRVS_ColorantNames")),
              (std::vector<std::string>{"Cyan", "KRVSNoneKO", "Silver"}));
    EXPECT_EQ(nameList(CosDictGetKeyString(priv, "KRVS_ColorantOrder")),
              (std::vector<std::string>{"Silver", "KRVSNoneKO"}));
    EXPECT_EQ(nameList(CosDictGetKeyString(tools, "TO")),
              (std::vector<std::string>{"Silver", "Black"}));
    EXPECT_EQ(nameList(CosDictGetKeyString(varnish, "Inks")), (std::vector<std::string>{"None"}));
    // The ink data is copied under the new name; the old entry stays.
    EXPECT_TRUE(CosDictKnownKeyString(cd, "Gold"));
    EXPECT_EQ(atomText(CosDictGetKeyString(CosDictGetKeyString(cd, "Silver"), "CT")), "Opaque");

    // An empty table or one without mappings changes nothing.
    SColTable none;
    EXPECT_TRUE(tool.mapSpotColors(none, &n, 0, 2));
    EXPECT_EQ(n, 0);
}

// A sheet made by the marks writer holds one colorant list under both of its keys: a swap of two
// names turns it once, where renaming each key in turn would turn it back.
TEST(PDFToolSpots, OneColorantListUnderBothKeysIsRenamedOnce) {
    TestDoc doc(1);
    CosDoc c = doc.cos();
    addSeparationSpace(doc, 0, "CS0", "Gold", kGold);
    addSeparationSpace(doc, 0, "CS1", "Teal", kTeal);
    CosObj list = CosNewArray(c, false, 3);
    CosArrayPut(list, 0, name(c, "Gold"));
    CosArrayPut(list, 1, name(c, "Teal"));
    CosArrayPut(list, 2, name(c, "Cyan"));
    CosObj priv = dict(c);
    CosDictPutKeyString(priv, "KRVS_ColorantOrder", list);
    CosDictPutKeyString(priv, "KRVS_ColorantNames", list);
    CosObj colorantInfo = dict(c);
    CosDictPutKeyString(colorantInfo, "Private", priv);
    CosObj pieceInfo = dict(c);
    CosDictPutKeyString(pieceInfo, "KRVS_COLORANT", colorantInfo);
    CosDictPutKeyString(doc.page(0), "PieceInfo", pieceInfo);

    SColTable table;
    auto gold = std::make_unique<SColor>("Gold", 0, 4, kGold, -1.0);
    gold->setAlias("Teal");
    table.add(std::move(gold));
    auto teal = std::make_unique<SColor>("Teal", 0, 4, kTeal, -1.0);
    teal->setAlias("Gold");
    table.add(std::move(teal));

    AnyInfo info;
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    int n = -1;
    ASSERT_TRUE(tool.mapSpotColors(table, &n, 0, 0));
    EXPECT_EQ(info.count(), 0) << messages(info);
    EXPECT_EQ(colorant(resource(doc, 0, "ColorSpace", "CS0")), "Teal");
    EXPECT_EQ(colorant(resource(doc, 0, "ColorSpace", "CS1")), "Gold");
    for (const char* key : {"KRVS_ColorantOrder", "KRVS_ColorantNames"})
        EXPECT_EQ(nameList(CosDictGetKeyString(priv, key)),
                  (std::vector<std::string>{"Teal", "Gold", "Cyan"}))
            << key;
}

TEST(PDFToolSpots, TypeFiveHalftonesFollowTheColorants) {
    TestDoc doc(1);
    CosDoc c = doc.cos();
    addSeparationSpace(doc, 0, "CS0", "Gold", kGold);
    auto screen = [&](int freq) {
        CosObj h = dict(c);
        CosDictPutKeyString(h, "HalftoneType", integer(c, 1));
        CosDictPutKeyString(h, "Frequency", integer(c, freq));
        CosDictPutKeyString(h, "Angle", integer(c, 45));
        CosDictPutKeyString(h, "SpotFunction", name(c, "Round"));
        return h;
    };
    CosObj ht = dict(c);
    CosDictPutKeyString(ht, "HalftoneType", integer(c, 5));
    CosDictPutKeyString(ht, "Default", screen(60));
    CosDictPutKeyString(ht, "Gold", screen(80));
    CosDictPutKeyString(ht, "Cyan", screen(70));
    CosObj gs = dict(c);
    CosDictPutKeyString(gs, "HT", ht);
    CosObj states = dict(c);
    CosDictPutKeyString(states, "GS0", gs);
    CosDictPutKeyString(CosDictGetKeyString(doc.page(0), "Resources"), "ExtGState", states);
    AnyInfo info;
    PDFTool tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    const char* from[2] = {"Gold", "Cyan"};
    const char* to[2] = {"Silver", "None"};
    ASSERT_TRUE(tool.mapSpotNames(2, from, to, PageRange(1, 0)));
    EXPECT_FALSE(CosDictKnownKeyString(ht, "Gold"));
    EXPECT_EQ(pdfGetInt(CosDictGetKeyString(CosDictGetKeyString(ht, "Silver"), "Frequency")), 80);
    // Process screens stay.
    EXPECT_TRUE(CosDictKnownKeyString(ht, "Cyan"));
}
