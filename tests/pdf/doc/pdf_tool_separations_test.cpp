#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/separation_sets.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"

using namespace costest;
using namespace doctest;

namespace {

struct Fixture {
    explicit Fixture(int pages)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
};

} // namespace

TEST(PDFToolSeparations, PlateColorsAndColourSpaces) {
    Fixture f(3);
    CosDoc c = f.doc.cos();
    CosDictPutKeyString(f.doc.page(0), "PlateColor", name(c, "Gelb"));
    char ink[128];
    double cmyk[4];
    ASSERT_TRUE(f.tool.getPageSeparation(0, ink, cmyk));
    EXPECT_STREQ(ink, "Gelb");
    EXPECT_EQ(std::vector<double>(cmyk, cmyk + 4), (std::vector<double>{0, 0, 1, 0}));
    // A spot ink with its Separation space gives that space's full tint.
    const double gold[4] = {0, 0.2, 0.8, 0.1};
    ASSERT_TRUE(f.tool.setPageSeparation(1, "Gold", gold));
    ASSERT_TRUE(f.tool.getPageSeparation(1, ink, cmyk));
    EXPECT_STREQ(ink, "Gold");
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(cmyk[i], gold[i], 1e-4);
    // "All" is reported as _All_ only with a CMYK output.
    CosDictPutKeyString(f.doc.page(2), "PlateColor", CosNewString(c, false, "All", 3));
    ASSERT_TRUE(f.tool.getPageSeparation(2, ink, nullptr));
    EXPECT_STREQ(ink, "All");
    EXPECT_FALSE(f.tool.getPageSeparation(2, ink, cmyk));
    EXPECT_STREQ(ink, "_All_");
    EXPECT_EQ(std::vector<double>(cmyk, cmyk + 4), (std::vector<double>{1, 0, 1, 0}));
}

TEST(PDFToolSeparations, SetsAreGuessedFromPlateColors) {
    Fixture f(5);
    CosDoc c = f.doc.cos();
    const char* plates[4] = {"Cyan", "Magenta", "Yellow", "Black"};
    for (int i = 0; i < 4; ++i)
        CosDictPutKeyString(f.doc.page(i), "PlateColor", name(c, plates[i]));
    std::vector<int32_t> pages(5, -1);
    EXPECT_EQ(f.tool.getSeparationPages(0, pages.data(), PDFTool::PlateSet::Declared), 1);
    EXPECT_TRUE(f.info.count() == 0);
    ASSERT_EQ(f.tool.getSeparationPages(0, pages.data(), PDFTool::PlateSet::MayGuess), 4);
    EXPECT_EQ(std::vector<int32_t>(pages.begin(), pages.begin() + 4),
              (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(codes(f.info), std::vector<int>{222});
    EXPECT_EQ(f.tool.countSeparatedDocPages(PDFTool::PlateSet::MayGuess), 2);
    EXPECT_EQ(f.tool.countSeparatedDocPages(PDFTool::PlateSet::Declared), 5);
}

TEST(PDFToolSeparations, GroupingByInksAndRegrouping) {
    Fixture f(6);
    SColTable inks;
    const double c[4] = {1, 0, 0, 0}, m[4] = {0, 1, 0, 0}, s[4] = {0, 0.5, 1, 0};
    inks.add(std::make_unique<SColor>("Cyan", 0, 4, c, -1));
    inks.add(std::make_unique<SColor>("Magenta", 0, 4, m, -1));
    inks.add(std::make_unique<SColor>("Orange", 0, 4, s, -1));
    ASSERT_TRUE(f.tool.separatePagesByInks(inks));
    std::vector<int32_t> pages(6, -1);
    EXPECT_EQ(f.tool.getSeparationPages(3, pages.data(), PDFTool::PlateSet::Declared), 3);
    EXPECT_EQ(std::vector<int32_t>(pages.begin(), pages.begin() + 3),
              (std::vector<int32_t>{3, 4, 5}));
    char ink[128];
    double cmyk[4];
    ASSERT_TRUE(f.tool.getPageSeparation(5, ink, cmyk));
    EXPECT_STREQ(ink, "Orange");
    EXPECT_NEAR(cmyk[1], 0.5, 1e-4);
    EXPECT_EQ(f.tool.countSeparatedDocPages(PDFTool::PlateSet::Declared), 2);
    // An empty ink table groups nothing.
    SColTable none;
    EXPECT_FALSE(f.tool.separatePagesByInks(none));
    const int32_t two[2] = {2, 3};
    ASSERT_TRUE(f.tool.regroupSeparationPages(2, two));
    EXPECT_EQ(f.tool.getSeparationPages(2, pages.data(), PDFTool::PlateSet::Declared), 2);
    EXPECT_EQ(pages[1], 3);
    EXPECT_EQ(f.tool.getSeparationPages(0, pages.data(), PDFTool::PlateSet::Declared), 2);
    EXPECT_EQ(f.tool.countSeparatedDocPages(PDFTool::PlateSet::Declared), 3);
    EXPECT_EQ(f.info.count(), 0) << messages(f.info);
    // A page list naming a page of no document is skipped with a warning.
    CosObj list =
        CosDictGetKeyString(CosDictGetKeyString(f.doc.page(0), "SeparationInfo"), "Pages");
    CosArrayPut(list, CosArrayLength(list), CosNewDict(f.doc.cos(), true, 1));
    EXPECT_EQ(f.tool.getSeparationPages(0, pages.data(), PDFTool::PlateSet::Declared), 2);
    EXPECT_EQ(codes(f.info), std::vector<int>{222});
}

namespace {

// Each page's plate and the pages its set lists (by number; -1 a page no longer in the file),
// as pikepdf reads them.
std::string setsAsRead(const std::filesystem::path& file) {
    const auto r = fptest::runPythonScript(R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
where = {p.obj.objgen: i for i, p in enumerate(pdf.pages)}
for i, p in enumerate(pdf.pages):
    info = p.obj.get('/SeparationInfo')
    if info is None:
        print(i, '-', p.obj.get('/PlateColor'))
        continue
    listed = [where.get(q.objgen, -1) for q in info.get('/Pages', [])]
    print(i, str(info.DeviceColorant)[1:], *listed)
)PY",
                                           {file.string()});
    return r.exitCode == 0 ? r.out : "pikepdf failed: " + r.out;
}

// Groupings between page copies, deletions and new plates, on bare plate colours, a set that
// lists a page of another set, and one separation dictionary that two pages show.
void groupThroughARun(PDFTool& tool, TestDoc& doc) {
    CosDoc c = doc.cos();
    CosDictPutKeyString(doc.page(0), "PlateColor", name(c, "Cyan"));
    CosDictPutKeyString(doc.page(1), "PlateColor", name(c, "Magenta"));
    const int32_t three[3] = {2, 3, 4};
    const char* names[3] = {"Yellow", "Black", "Gold"};
    ASSERT_TRUE(tool.setPagesSeparations(3, three, names, nullptr));
    CosObj orange = dict(c);
    CosDictPutKeyString(orange, "DeviceColorant", name(c, "Orange"));
    CosObj listed = CosNewArray(c, false, 2);
    CosArrayPut(listed, 0, doc.page(5));
    CosArrayPut(listed, 1, doc.page(2));
    CosDictPutKeyString(orange, "Pages", listed);
    CosDictPutKeyString(doc.page(5), "SeparationInfo", orange);
    CosObj green = dict(c);
    CosDictPutKeyString(green, "DeviceColorant", name(c, "Green"));
    CosObj own = CosNewArray(c, false, 1);
    CosArrayPut(own, 0, doc.page(6));
    CosDictPutKeyString(green, "Pages", own);
    CosDictPutKeyString(doc.page(6), "SeparationInfo", green);
    CosDictPutKeyString(doc.page(7), "SeparationInfo", green);

    const auto regroup = [&](int32_t a, int32_t b) {
        const int32_t two[2] = {a, b};
        return tool.regroupSeparationPages(2, two);
    };
    ASSERT_TRUE(regroup(0, 1));
    ASSERT_TRUE(regroup(2, 5));
    ASSERT_EQ(tool.insertPage(&tool, 3, 7), 8);
    ASSERT_TRUE(regroup(4, 8));
    ASSERT_TRUE(regroup(6, 3));
    ASSERT_TRUE(tool.deletePages(0, 0));
    ASSERT_TRUE(regroup(0, 6));
    const double box[4] = {0, 0, 612, 792};
    const double violet[4] = {0.6, 0.8, 0, 0};
    ASSERT_EQ(tool.createPage(box, 7), 8);
    ASSERT_TRUE(tool.setPageSeparation(8, "Violet", violet));
    ASSERT_TRUE(regroup(8, 2));
    // A page of another file brings its bare plate colour.
    Fixture other(1);
    CosDictPutKeyString(other.doc.page(0), "PlateColor", name(other.doc.cos(), "Red"));
    ASSERT_EQ(tool.insertPage(&other.tool, 0, 8), 9);
    ASSERT_TRUE(regroup(1, 0));
}

} // namespace

// A run keeps one reading of the sets for all its groupings: the sets it leaves are those of
// groupings that each read every page.
TEST(PDFToolSeparations, OneRunsGroupingsLeaveTheSetsOfGroupingsAlone) {
    fptest::TempDir dir;
    std::string read[2];
    for (int kept = 0; kept < 2; ++kept) {
        SCOPED_TRACE(kept ? "one reading for the run" : "each grouping reads the pages");
        Fixture f(8);
        {
            std::unique_ptr<SeparationSetsRun> run;
            if (kept)
                run = std::make_unique<SeparationSetsRun>(f.tool);
            groupThroughARun(f.tool, f.doc);
        }
        EXPECT_EQ(f.info.count(), 0) << messages(f.info);
        const std::filesystem::path out = dir / ("sets" + std::to_string(kept) + ".pdf");
        saveCopy(f.tool, out);
        read[kept] = setsAsRead(out);
    }
    // The Green dictionary of two pages takes each new set of either, and loses a page grouped
    // anew; the copy of a plate starts a set of its own; the other file's plate colour becomes
    // a set of its own.
    EXPECT_EQ(read[0], "0 Magenta 1 0\n"
                       "1 Yellow 1 0\n"
                       "2 Black 8 2\n"
                       "3 Gold 3 7\n"
                       "4 Orange 4\n"
                       "5 Green 6\n"
                       "6 Green 6\n"
                       "7 Black 3 7\n"
                       "8 Violet 8 2\n"
                       "9 Red 9\n");
    EXPECT_EQ(read[1], read[0]);
}

TEST(PDFToolSeparations, SeparationColourSpaceTest) {
    bindHost();
    TestDoc doc(1);
    CosDoc c = doc.cos();
    const ASAtom gold = ASAtomFromString("Gold");
    const double v[1] = {1}, z[1] = {0};
    PDFCSpace sep;
    sep.makeDeviceN(c, ASAtomNull, 1, &gold, z, v, v, z);
    EXPECT_TRUE(isSeparationColorSpace(sep.object()));
    EXPECT_FALSE(isSeparationColorSpace(name(c, "DeviceCMYK")));
    CosObj indexed = CosNewArray(c, false, 4);
    CosArrayPut(indexed, 0, name(c, "Indexed"));
    CosArrayPut(indexed, 1, sep.object());
    CosArrayPut(indexed, 2, integer(c, 1));
    CosArrayPut(indexed, 3, CosNewString(c, false, "\x00\xff", 2));
    EXPECT_TRUE(isSeparationColorSpace(indexed));
}
