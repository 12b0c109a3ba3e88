/*
 * Checks what PDFTool adds to page content: paths, rectangles, ellipses, marks, clips, backgrounds
 * and the resources inks need. Tests typically draw on a fresh Fixture and compare the newest
 * stream as exact text, so number formats and operator order are fixed by them. Without an ink the
 * tint is the gray value; a line width of 0 fills and a positive one strokes. A named spot ink
 * also puts a colour space and an overprint state into the page's resources. The last test renders
 * a saved copy to show that the marks land where the numbers say.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "color/s_color.h"
#include "pdf/cos/cos_access.h"
#include "pdf/doc/support/doc_fixture.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

struct Fixture {
    Fixture() : doc(2), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
    CosObj contents(int page) { return CosDictGetKeyString(doc.page(page), "Contents"); }
    // Needs Contents to be an array with at least one entry, as it is after an add method has run.
    // Those append, so the last entry is the newest.
    CosObj last(int page) {
        CosObj c = contents(page);
        return CosArrayGet(c, CosArrayLength(c) - 1);
    }
    CosObj resources(int page, const char* category) {
        return CosDictGetKeyString(CosDictGetKeyString(doc.page(page), "Resources"), category);
    }
};

// The four values are the ink at full tint. A tint passed to an add method becomes the operand of
// scn or, for an ink without a name, is multiplied in.
SColor spot(const char* name, double c, double m, double y, double k, int type = kColorNormal) {
    const double v[4] = {c, m, y, k};
    return SColor(name, type, 4, v, -1);
}

} // namespace

TEST(PDFToolContent, StreamsOfHundredBytesOrMoreAreCompressed) {
    Fixture f;
    const double tint = 1, width = 0, dash = 0;
    // Framing without ink: "q\n" "1.00 g\n" path "\n" "f\n" "Q\n" = 14 bytes.
    for (int pathLength : {85, 86}) {
        SCOPED_TRACE(pathLength);
        // Blanks before the closing h fill the path up to length without changing its meaning.
        // With the framing, 85 gives 99 bytes, which stay plain, and 86 gives 100, which are
        // compressed.
        std::string path(pathLength - 1, ' ');
        path += "h";
        ASSERT_TRUE(
            f.tool.addPathToContents(0, nullptr, path.c_str(), nullptr, &tint, &width, &dash));
        CosObj s = f.last(0);
        // streamData gives the decoded bytes, so the length follows the same sum with and without
        // a filter.
        EXPECT_EQ(streamData(s).size(), static_cast<size_t>(pathLength + 14));
        EXPECT_EQ(CosDictKnownKeyString(CosStreamDict(s), "Filter") != 0, pathLength + 14 >= 100);
    }
}

TEST(PDFToolContent, SingleStreamContentsBecomesAnArray) {
    Fixture f;
    setContents(f.doc, 0, "0 g 0 0 10 10 re f\n");
    CosObj old = f.contents(0);
    const double rect[4] = {10, 20, 110, 70};
    const double tint = 0.5, width = 0, dash = 0;
    ASSERT_TRUE(f.tool.addRectToContents(0, nullptr, rect, nullptr, &tint, &width, &dash));
    CosObj c = f.contents(0);
    ASSERT_EQ(CosObjGetType(c), CosArray);
    ASSERT_EQ(CosArrayLength(c), 2);
    // The old stream stays the first entry, so the new mark is painted over it.
    EXPECT_TRUE(CosObjEqual(CosArrayGet(c, 0), old));
    // rect holds two corners while re takes sizes: 110 - 10 = 100 and 70 - 20 = 50.
    EXPECT_EQ(streamData(CosArrayGet(c, 1)), "q\n0.50 g\n10.00 20.00 100.00 50.00 re\nf\nQ\n");
}

TEST(PDFToolContent, LinesSolidDashesAndMatrices) {
    struct Case {
        double rect[4];
        double width;
        double dash;
        const double* matrix;
        const char* expected;
    };
    const double shift[6] = {1, 0, 0, 1, 0.0001, 0};
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    // Equal x values with a line width give a line instead of a flat rectangle, but filled they
    // stay a rectangle of width 0. A dash of 0.005 is too short to count and gives a solid line.
    // The identity matrix is left out, while a shift of 0.0001 is kept, and the matrix has four
    // decimals because two would round that shift away.
    const Case cases[] = {
        {{5, 5, 5, 50},
         0.5,
         0,
         nullptr,
         "q\n0 J 0 j 10 M 0.50 w []0 d\n1.00 G\n5.00 5.00 m 5.00 50.00 l\nS\nQ\n"},
        {{5, 5, 5, 50}, 0, 0, nullptr, "q\n1.00 g\n5.00 5.00 0.00 45.00 re\nf\nQ\n"},
        {{0, 0, 10, 10},
         1,
         0.005,
         nullptr,
         "q\n0 J 0 j 10 M 1.00 w []0 d\n1.00 G\n0.00 0.00 10.00 10.00 re\nS\nQ\n"},
        {{0, 0, 10, 10},
         1,
         3,
         identity,
         "q\n0 J 0 j 10 M 1.00 w [3.00]0 d\n1.00 G\n0.00 0.00 10.00 10.00 re\nS\nQ\n"},
        {{0, 0, 10, 10},
         0,
         0,
         shift,
         "q\n1.00 g\n1.0000 0.0000 0.0000 1.0000 0.0001 0.0000 cm\n0.00 0.00 10.00 10.00 "
         "re\nf\nQ\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Fixture f;
        const double tint = 1;
        ASSERT_TRUE(
            f.tool.addRectToContents(0, nullptr, c.rect, c.matrix, &tint, &c.width, &c.dash));
        EXPECT_EQ(streamData(f.last(0)), c.expected);
    }
}

TEST(PDFToolContent, SpotInksShareTheirResourcesAndAreListedOnce) {
    Fixture f;
    SColor ink = spot("Orange Spot", 0, 0.5, 1, 0);
    const double rect[4] = {0, 0, 50, 50};
    const double tint = 0.8, width = 0, dash = 0;
    ASSERT_TRUE(f.tool.addRectToContents(0, &ink, rect, nullptr, &tint, &width, &dash));
    ASSERT_TRUE(f.tool.addRectToContents(0, &ink, rect, nullptr, &tint, &width, &dash));
    // The resource name is built from the ink's order key, so the second add meets the entry of
    // the first and the dictionaries stay at one entry.
    const std::string cs = "cx" + std::to_string(ink.getOrderKey());
    EXPECT_EQ(streamData(f.last(0)),
              "q\n/eov1 gs\n/" + cs + " cs 0.80 scn\n0.00 0.00 50.00 50.00 re\nf\nQ\n");
    CosObj spaces = f.resources(0, "ColorSpace");
    EXPECT_EQ(pdfDictSize(spaces), 1);
    CosObj sep = CosDictGetKeyString(spaces, cs.c_str());
    ASSERT_EQ(CosObjGetType(sep), CosArray);
    EXPECT_EQ(atomText(CosArrayGet(sep, 1)), "Orange Spot");
    EXPECT_EQ(pdfDictSize(f.resources(0, "ExtGState")), 1);
    CosObj inks = CosDictGetKeyString(
        CosDictGetKeyString(CosDictGetKeyString(f.doc.page(0), "KRVS_Tools"), "Varnish"), "Inks");
    EXPECT_EQ(nameList(inks), std::vector<std::string>{"Orange Spot"});
    // A fresh ink on the second page finds the page's own Separation first.
    SColor again = spot("Orange Spot", 0, 0.5, 1, 0);
    CosObj res2 = CosNewDict(f.doc.cos(), false, 1);
    CosObj spaces2 = CosNewDict(f.doc.cos(), false, 1);
    // The space is stored under a name the tool would not have chosen, so it has to be found by
    // its content.
    CosDictPutKeyString(spaces2, "CS7", sep);
    CosDictPutKeyString(res2, "ColorSpace", spaces2);
    CosDictPutKeyString(f.doc.page(1), "Resources", res2);
    ASSERT_TRUE(f.tool.addRectToContents(1, &again, rect, nullptr, &tint, &width, &dash));
    EXPECT_NE(streamData(f.last(1)).find("/CS7 cs 0.80 scn"), std::string::npos);
    EXPECT_EQ(f.info.count(), 0) << messages(f.info);
}

TEST(PDFToolContent, OverprintFollowsTheInkSettings) {
    // Setting 2 leaves the choice to the ink type: the two opaque types turn overprint off,
    // transparent and normal turn it on. Setting 0 forces it on and 1 forces it off, each tried
    // with a type that would choose the opposite.
    struct Case {
        int overprint;
        int type;
        const char* gs;
    } cases[] = {
        {2, kColorOpaque, "eko1"}, {2, kColorOpaqueIgnore, "eko1"}, {2, kColorTransparent, "eov1"},
        {2, kColorNormal, "eov1"}, {0, kColorOpaque, "eov1"},       {1, kColorTransparent, "eko1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gs);
        Fixture f;
        SColor ink = spot("Gold", 0, 0.2, 0.8, 0.1, c.type);
        ink.setOverprint(c.overprint);
        const double rect[4] = {0, 0, 50, 50};
        const double tint = 1, width = 0, dash = 0;
        ASSERT_TRUE(f.tool.addRectToContents(0, &ink, rect, nullptr, &tint, &width, &dash));
        CosObj gs = CosDictGetKeyString(f.resources(0, "ExtGState"), c.gs);
        ASSERT_EQ(CosObjGetType(gs), CosDict);
        // eov1 overprints and eko1 does not. op covers fills and OP strokes, and both must agree.
        const bool on = std::strcmp(c.gs, "eov1") == 0;
        EXPECT_EQ(CosBooleanValue(CosDictGetKeyString(gs, "op")) != 0, on);
        EXPECT_EQ(CosBooleanValue(CosDictGetKeyString(gs, "OP")) != 0, on);
        EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(gs, "OPM")), 1);
    }
}

TEST(PDFToolContent, ProcessAndUnnamedInks) {
    Fixture f;
    SColor cyan = spot("Cyan", 1, 0, 0, 0);
    // A Separation needs a name, so this ink is written as CMYK with the tint multiplied in: 0.1 *
    // 0.5 = 0.05 up to 0.4 * 0.5 = 0.20.
    SColor unnamed = spot(nullptr, 0.1, 0.2, 0.3, 0.4);
    const double rect[4] = {0, 0, 50, 50};
    const double tint = 0.5, width = 0, dash = 0;
    ASSERT_TRUE(f.tool.addRectToContents(0, &cyan, rect, nullptr, &tint, &width, &dash));
    ASSERT_TRUE(f.tool.addRectToContents(0, &unnamed, rect, nullptr, &tint, &width, &dash));
    EXPECT_EQ(streamData(f.last(0)), "q\n0.05 0.10 0.15 0.20 k\n0.00 0.00 50.00 50.00 re\nf\nQ\n");
    // Process inks are never listed.
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(f.doc.page(0), "KRVS_Tools")), CosNull);
}

TEST(PDFToolContent, EllipsePath) {
    char buffer[1024];
    // The arguments after the buffer are the centre and the two radii. Four curves run clockwise
    // from the top, with handles of about 0.5486 of the radius: 50 gives 27.43 and 20 gives 10.97.
    const int n = makeEllipsePath(buffer, 100, 100, 50, 20);
    EXPECT_EQ(std::string(buffer, n), "100.00 120.00 m\n"
                                      "127.43 120.00 150.00 110.97 150.00 100.00 c\n"
                                      "150.00 89.03 127.43 80.00 100.00 80.00 c\n"
                                      "72.57 80.00 50.00 89.03 50.00 100.00 c\n"
                                      "50.00 110.97 72.57 120.00 100.00 120.00 c\n"
                                      "h\n");
}

TEST(PDFToolContent, CropMarksBeginAtTheTrimBoxCorner) {
    Fixture f;
    CosDictPutKeyString(f.doc.page(0), "TrimBox", numbers(f.doc.cos(), {0, 0, 100, 100}));
    ASSERT_TRUE(f.tool.addCropMarks({0, nullptr, 3, 10, 0.25}));
    CosObj c = f.contents(0);
    ASSERT_EQ(CosArrayLength(c), 2);
    // The first stream draws in white at 0.50, twice the mark's width, and the second draws the
    // 0.25 mark over it. In the other order the white would cover the mark.
    const std::string white = streamData(CosArrayGet(c, 0));
    // Offset 3 and length 10 put the first mark from x -13 to -3, level with the top trim edge.
    // rfind at position 0 tests for a prefix.
    EXPECT_EQ(
        white.rfind("q\n0 J 0 j 10 M 0.50 w []0 d\n1.00 G\n-13.00 100.00 m -3.00 100.00 l\n", 0),
        0u)
        << white;
    EXPECT_NE(streamData(CosArrayGet(c, 1)).find(" 0.25 w "), std::string::npos);
    ASSERT_TRUE(f.tool.addRegisterMarks({0, nullptr, 3, 10, 0.25, true, false}));
    // c still refers to the page's array, which the register marks extend by two more streams.
    EXPECT_EQ(CosArrayLength(c), 4);
}

TEST(PDFToolContent, EncloseClipAndBackground) {
    Fixture f;
    setContents(f.doc, 0, "0 g 0 0 10 10 re f\n");
    ASSERT_TRUE(f.tool.encloseContents(0));
    // Enclosing twice must leave a single q and Q pair.
    ASSERT_TRUE(f.tool.encloseContents(0));
    EXPECT_EQ(contentText(f.doc.page(0)), "q\n|0 g 0 0 10 10 re f\n|Q\n");
    const double rect[4] = {1, 2, 11, 22};
    ASSERT_TRUE(f.tool.clipContentsToRect(0, rect));
    // The clip stands before the q, so the Q does not undo it and it stays in force for whatever
    // is appended later.
    EXPECT_EQ(contentText(f.doc.page(0)),
              "1.0 2.0 10.0 20.0 re\nW n\n|q\n|0 g 0 0 10 10 re f\n|Q\n");
    // Cleared because the edits so far may have set the flag; if it is set afterwards, the
    // background did it.
    PDDocClearFlags(f.doc.pd(), PDDocNeedsSave);
    const double cmyk[4] = {0, 0, 0, 0.1};
    ASSERT_TRUE(f.tool.fillPageBackground(0, 4, cmyk, PageViews::Kept));
    // The background goes in front of the clip, so it covers the full page and not just the
    // clipped part.
    EXPECT_EQ(streamData(CosArrayGet(f.contents(0), 0)),
              "0.00 0.00 0.00 0.10 k\n0.00 0.00 612.00 792.00 re f\n");
    EXPECT_EQ(PDDocGetFlags(f.doc.pd()) & PDDocNeedsSave, 0);
    // Pages without content are left alone.
    ASSERT_TRUE(f.tool.encloseContents(1));
    EXPECT_EQ(CosObjGetType(f.contents(1)), CosNull);
}

TEST(PDFToolContent, MarksLandWhereComputedInRenders) {
    fptest::TempDir dir;
    Fixture f;
    SColor ink = spot("Gold", 0, 0.2, 0.8, 0.1);
    const double rect[4] = {72, 72, 144, 216}; // 1 x 2 inches from (1, 1) inch
    const double tint = 1, width = 0, dash = 0;
    ASSERT_TRUE(f.tool.addRectToContents(0, &ink, rect, nullptr, &tint, &width, &dash));
    const double ellipse[4] = {300, 500, 400, 600};
    const double black = 0;
    ASSERT_TRUE(f.tool.addEllipseToContents(0, nullptr, ellipse, nullptr, &black, &width, &dash));
    const fs::path out = dir / "marks.pdf";
    saveCopy(f.tool, out);
    EXPECT_EQ(checkAll(out), "");
    // At 72 dpi a pixel is a point, so x carries over directly and the row is 792 minus y.
    const Gray g = renderGray(out, 1, 72);
    ASSERT_EQ(g.width, 612);
    ASSERT_EQ(g.height, 792);
    // Rectangle: x 72..144, y from the top 792-216 = 576 .. 720.
    EXPECT_LT(g.at(100, 650), 250);
    EXPECT_EQ(g.at(60, 650), 255);
    EXPECT_EQ(g.at(150, 650), 255);
    EXPECT_EQ(g.at(100, 570), 255);
    // Ellipse centre (350, 550) -> row 242, black; outside its box white.
    EXPECT_LT(g.at(350, 242), 10);
    // Row 194 is y 598, so the point is 48 from the centre in both directions, about 68 away and
    // beyond the radius of 50.
    EXPECT_EQ(g.at(302, 194), 255); // corner of the box, outside the ellipse
}
