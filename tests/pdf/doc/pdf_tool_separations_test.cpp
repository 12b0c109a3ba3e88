#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_cspace.h"
#include "pdf/doc/support/doc_fixture.h"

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
