/*
 * Checks PDFTool's page geometry: reading and setting page boxes, removing keys, and baking
 * rotation, unit, scale, mirroring and shift into a page. Each test builds a small document in a
 * Fixture, writes keys straight into its Cos dictionaries, calls the tool and compares what the
 * tool returns or leaves in those dictionaries. Where the visible page matters, the document is
 * saved to a temporary directory and judged from outside, by rendering it or by asking a PDF
 * reader for its boxes. A save therefore has to follow the edits it is meant to show, and pdfinfo
 * and mutool have to be runnable for the reader tests.
 */
#include "pdf/doc/pdf_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_view_image.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/reader_boxes.h"

namespace fs = std::filesystem;
using namespace costest;
using namespace doctest;

namespace {

// The order of the members matters: tool is built from doc.pd() and the address of info, so both
// are declared before it. Members are constructed in this order and destroyed in reverse, which
// keeps the two alive for as long as tool exists.
struct Fixture {
    explicit Fixture(int pages = 1)
        : doc(pages), tool(doc.pd(), FilePath(), &info, nullptr, nullptr, FilePath()) {}
    AnyInfo info;
    TestDoc doc;
    PDFTool tool;
    // Drops the flag of getPageBox, because false can also mean that the key is absent and r was
    // filled from a fallback box. Tests that care about the flag call getPageBox themselves.
    std::vector<double> box(int page, const char* name) {
        double r[4];
        tool.getPageBox(page, name, r);
        return {r[0], r[1], r[2], r[3]};
    }
};

// Names a box in the order left, bottom, right, top, so that EXPECT_EQ can compare it with
// Fixture::box. That comparison is exact, so it suits values that doubles hold without rounding,
// such as 77.5.
std::vector<double> v(double a, double b, double c, double d) {
    return {a, b, c, d};
}

} // namespace

// The flag tells whether the box asked for was found, while the numbers come from the fallback
// chain: TrimBox first falls to the media box of 612 by 792, then to the crop box once there is
// one.
TEST(PDFToolGeometry, BoxesFallBackToCropAndMediaBox) {
    Fixture f;
    double r[4];
    EXPECT_FALSE(f.tool.getPageBox(0, "TrimBox", r));
    EXPECT_EQ(f.box(0, "TrimBox"), v(0, 0, 612, 792));
    CosDictPutKeyString(f.doc.page(0), "CropBox", numbers(f.doc.cos(), {10, 20, 300, 400}));
    EXPECT_FALSE(f.tool.getPageBox(0, "TrimBox", r));
    EXPECT_EQ(f.box(0, "TrimBox"), v(10, 20, 300, 400));
    // An inverted box is read normalised.
    CosDictPutKeyString(f.doc.page(0), "TrimBox", numbers(f.doc.cos(), {200, 300, 50, 60}));
    EXPECT_TRUE(f.tool.getPageBox(0, "TrimBox", r));
    EXPECT_EQ(f.box(0, "TrimBox"), v(50, 60, 200, 300));
    // The upper edge has a fraction, so a setter that rounded to whole points would fail the exact
    // comparison below.
    const double bleed[4] = {5, 5, 305, 405.5};
    ASSERT_TRUE(f.tool.setPageBox(0, "BleedBox", bleed));
    EXPECT_EQ(f.box(0, "BleedBox"), v(5, 5, 305, 405.5));
    // The document has one page, so index 7 is out of range: the call fails instead of falling
    // back.
    EXPECT_EQ(f.tool.getPageBox(7, "MediaBox", r), false);
    // The list must hold exactly one code, which also proves that the fallbacks above reported
    // nothing.
    EXPECT_EQ(codes(f.info), std::vector<int>{204});
}

TEST(PDFToolGeometry, RemovingAnInheritedKeyPushesItDown) {
    Fixture f(3);
    // A page inherits CropBox from its Pages node, so one entry here gives all three pages the
    // same crop box.
    CosObj parent = CosDictGetKeyString(f.doc.page(0), "Parent");
    CosDictPutKeyString(parent, "CropBox", numbers(f.doc.cos(), {0, 0, 300, 300}));
    double r[4];
    // An inherited box counts as found, unlike a fallback from one kind of box to another.
    EXPECT_TRUE(f.tool.getPageBox(1, "CropBox", r));
    // Pushed down first, so the page then has its own copy to remove.
    EXPECT_TRUE(f.tool.removePageKey(1, "CropBox"));
    // The node has to lose its entry, or page 1 would go on inheriting the box just removed. Pages
    // 0 and 2 get copies of their own, so their crop box stays as it was.
    EXPECT_FALSE(CosDictKnownKeyString(parent, "CropBox"));
    EXPECT_TRUE(CosDictKnownKeyString(f.doc.page(0), "CropBox"));
    EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(1), "CropBox"));
    EXPECT_TRUE(CosDictKnownKeyString(f.doc.page(2), "CropBox"));
    // MediaBox is a required page entry, and the call must report that it removed nothing.
    EXPECT_FALSE(f.tool.removePageKey(0, "MediaBox"));
    // Page 0 holds its own copy since the push down, so this is a plain removal.
    EXPECT_TRUE(f.tool.removePageKey(0, "CropBox"));
}

// A box is redundant when it matches the one it would fall back to. CropBox differs from MediaBox
// by 0.05 at the right and at the top, and ArtBox from TrimBox by 0.05 at the right, so both go.
// BleedBox and TrimBox lie whole points away from the other boxes and stay.
TEST(PDFToolGeometry, RedundantBoxesGoWithinATenthOfAPoint) {
    Fixture f;
    CosObj page = f.doc.page(0);
    CosDictPutKeyString(page, "MediaBox", numbers(f.doc.cos(), {0, 0, 595.25, 841.95}));
    CosDictPutKeyString(page, "CropBox", numbers(f.doc.cos(), {0, 0, 595.3, 842}));
    CosDictPutKeyString(page, "TrimBox", numbers(f.doc.cos(), {10, 10, 500, 800}));
    CosDictPutKeyString(page, "ArtBox", numbers(f.doc.cos(), {10, 10, 500.05, 800}));
    CosDictPutKeyString(page, "BleedBox", numbers(f.doc.cos(), {5, 5, 505, 805}));
    EXPECT_TRUE(f.tool.removeRedundantBoxes(0));
    EXPECT_FALSE(CosDictKnownKeyString(page, "CropBox"));
    EXPECT_FALSE(CosDictKnownKeyString(page, "ArtBox"));
    EXPECT_TRUE(CosDictKnownKeyString(page, "BleedBox"));
    EXPECT_TRUE(CosDictKnownKeyString(page, "TrimBox"));
    // The second call finds nothing left to remove, and false reports that the page was not
    // changed.
    EXPECT_FALSE(f.tool.removeRedundantBoxes(0));
}

// Turns a page of 200 by 100 with Rotate 90 into an unrotated one of 100 by 200. Content,
// annotation and stored view image have to turn together, and the page must look the same before
// and after.
TEST(PDFToolGeometry, RotationIsBakedIntoTheContent) {
    fptest::TempDir dir;
    Fixture f;
    CosObj page = f.doc.page(0);
    CosDoc c = f.doc.cos();
    CosDictPutKeyString(page, "MediaBox", numbers(c, {0, 0, 200, 100}));
    CosDictPutKeyString(page, "Rotate", integer(c, 90));
    // The two rectangles differ in size, grey and position, so a wrong turn or a mirrored page
    // shows up in the pixel comparison.
    setContents(f.doc, 0, "0 g 10 10 40 20 re f 0.5 g 150 60 30 30 re f\n");
    CosObj annot = CosNewDict(c, true, 4);
    CosDictPutKeyString(annot, "Type", name(c, "Annot"));
    CosDictPutKeyString(annot, "Subtype", name(c, "Widget"));
    CosDictPutKeyString(annot, "Rect", numbers(c, {10, 10, 50, 30}));
    CosObj mk = CosNewDict(c, false, 1);
    // The widget starts without a turn of its own, so the value read back later comes from the
    // baking alone.
    CosDictPutKeyString(mk, "R", integer(c, 0));
    CosDictPutKeyString(annot, "MK", mk);
    CosObj appearance = stream(c, "", CosNewDict(c, false, 0));
    CosDictPutKeyString(appearance, "Subtype", name(c, "Form"));
    CosDictPutKeyString(appearance, "BBox", numbers(c, {0, 0, 40, 20}));
    CosObj ap = CosNewDict(c, false, 1);
    CosDictPutKeyString(ap, "N", appearance);
    CosDictPutKeyString(annot, "AP", ap);
    CosObj annots = CosNewArray(c, false, 1);
    CosArrayPut(annots, 0, annot);
    CosDictPutKeyString(page, "Annots", annots);
    // Saved before the tool touches the page, so this file is the reference for the rendering at
    // the end.
    const fs::path before = dir / "before.pdf";
    f.doc.save(before);
    int32_t made = 0;
    ASSERT_TRUE(f.tool.makeViewImages(0, 0, &made, 36, 100, nullptr, nullptr, nullptr));
    // Loaded now because the comparison further down needs the size the view image had before the
    // turn.
    const std::unique_ptr<PDFViewImage> unturned = f.tool.loadViewImage(0);
    ASSERT_TRUE(unturned);

    int32_t former = 0;
    ASSERT_TRUE(f.tool.applyPageRotation(0, &former));
    // The stored view image turned with the content: it equals a fresh one of the baked page.
    const std::unique_ptr<PDFViewImage> turned = f.tool.loadViewImage(0);
    ASSERT_TRUE(turned);
    ASSERT_TRUE(f.tool.makeViewImages(0, 0, &made, 36, 100, nullptr, nullptr, nullptr));
    const std::unique_ptr<PDFViewImage> fresh = f.tool.loadViewImage(0);
    ASSERT_TRUE(fresh);
    // A quarter turn swaps the sides, so the old width must be the new height.
    EXPECT_EQ(unturned->width(), turned->height());
    EXPECT_EQ(turned->width(), fresh->width());
    EXPECT_EQ(turned->height(), fresh->height());
    // The loop below indexes both images with one counter, so a difference in size has to stop the
    // test here.
    ASSERT_EQ(turned->pixels().size(), fresh->pixels().size());
    int viewWorst = 0;
    for (size_t i = 0; i < fresh->pixels().size(); ++i)
        viewWorst = std::max(viewWorst, std::abs(turned->pixels()[i] - fresh->pixels()[i]));
    // Turning stored pixels and drawing the page anew may round differently, so two levels of
    // difference are allowed.
    EXPECT_LE(viewWorst, 2);
    EXPECT_EQ(former, 90);
    EXPECT_EQ(f.tool.getPageRotate(0), 0);
    EXPECT_EQ(f.box(0, "MediaBox"), v(0, 0, 100, 200));
    // rfind with position 0 can match only at the very start, so this is a test for a prefix. The
    // matrix takes (x, y) to (y, 200 - x), and it has to come before the old content to act on all
    // of it.
    EXPECT_EQ(contentText(page).rfind("0.00000 -1.00000 1.00000 0.00000 0.00000 200.00000 cm\n", 0),
              0u)
        << contentText(page);
    // The page lost a clockwise turn of 90, and MK's R counts counterclockwise, so the widget
    // makes up for it with 0 - 90, which is 270 modulo 360.
    EXPECT_EQ(CosIntegerValue(CosDictGetKeyString(mk, "R")), 270);
    double rect[4];
    pdfGetNumberArray(CosDictGetKeyString(annot, "Rect"), rect);
    // By the same matrix the corner (10, 10) goes to (10, 190) and (50, 30) to (30, 150). Sorted
    // again into lower left and upper right, that gives 10 150 30 190.
    EXPECT_EQ(std::vector<double>(rect, rect + 4), v(10, 150, 30, 190));
    const fs::path after = dir / "after.pdf";
    f.doc.save(after);
    EXPECT_EQ(checkAll(after), "");
    // At 72 dpi a point is one pixel, so both renderings must measure 100 by 200: the first
    // through its Rotate key, the second through its new media box.
    const Gray a = renderGray(before, 1, 72);
    const Gray b = renderGray(after, 1, 72);
    ASSERT_EQ(a.width, 100);
    ASSERT_EQ(a.height, 200);
    ASSERT_EQ(b.width, a.width);
    ASSERT_EQ(b.height, a.height);
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
    // One grey level is left for rounding along the edges.
    EXPECT_LE(worst, 1);
    EXPECT_EQ(f.info.count(), 0) << messages(f.info);
}

// Only the unit 2 is applied here, giving 612 * 2 = 1224. The unit 1.0005 is too close to 1 and
// 0.005 is too small, so the page keeps its width, yet the key goes in all three cases.
TEST(PDFToolGeometry, UserUnitScalesThePage) {
    struct Case {
        double unit;
        bool scaled;
        double width;
    } cases[] = {{2, true, 1224}, {1.0005, false, 612}, {0.005, false, 612}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        Fixture f;
        CosDictPutKeyString(f.doc.page(0), "UserUnit", real(f.doc.cos(), c.unit));
        EXPECT_EQ(f.tool.applyUserUnit(0), c.scaled);
        EXPECT_FALSE(CosDictKnownKeyString(f.doc.page(0), "UserUnit"));
        EXPECT_EQ(f.box(0, "MediaBox")[2], c.width);
    }
}

TEST(PDFToolGeometry, ScalingMirroringAndShifting) {
    Fixture f;
    CosDictPutKeyString(f.doc.page(0), "MediaBox", numbers(f.doc.cos(), {0, 0, 842, 595}));
    // The target is the page's own size with the sides swapped, 842 by 595 against 595 by 842. The
    // call returns false, even with free proportions.
    EXPECT_FALSE(f.tool.scalePageToSize(0, 595, 842, PDFTool::Proportions::Free, "MediaBox"));
    // The page had no content, and a refused scaling must not leave a stream with a matrix behind.
    EXPECT_EQ(CosObjGetType(CosDictGetKeyString(f.doc.page(0), "Contents")), CosNull);
    // Half the size on both sides, 842 / 2 = 421 and 595 / 2 = 297.5, so kept proportions fit the
    // target exactly.
    EXPECT_TRUE(f.tool.scalePageToSize(0, 421, 297.5, PDFTool::Proportions::Kept, "MediaBox"));
    EXPECT_EQ(f.box(0, "MediaBox"), v(0, 0, 421, 297.5));
    CosDictPutKeyString(f.doc.page(0), "TrimBox", numbers(f.doc.cos(), {10, 20, 110, 220}));
    setContents(f.doc, 0, "0 g 0 0 10 10 re f\n");
    ASSERT_TRUE(f.tool.mirrorPage(0, PDFTool::MirrorAxis::TopBottom));
    // Mirroring takes y to 297.5 - y: the lower edge 20 becomes the upper edge 277.5, and 220
    // becomes 77.5. The x values stay.
    EXPECT_EQ(f.box(0, "TrimBox"), v(10, 77.5, 110, 277.5));
    const double dx = 5, dy = -7.5, zero = 0;
    // A shift by nothing succeeds and moves nothing, as the sums below hold for the second shift
    // alone.
    ASSERT_TRUE(f.tool.translatePage(0, &zero, &zero));
    ASSERT_TRUE(f.tool.translatePage(0, &dx, &dy));
    EXPECT_EQ(f.box(0, "TrimBox"), v(15, 70, 115, 270));
    // The media box moves along with the content and may end up with a negative edge.
    EXPECT_EQ(f.box(0, "MediaBox"), v(5, -7.5, 426, 290));
}

// A pattern's matrix maps to the page's default space and not to the space set by cm, so a matrix
// put before the content does not reach it. The tool has to change the pattern itself, and the
// rectangles in the page's report as well.
TEST(PDFToolGeometry, PatternsAndReportMarksFollowTheTransformation) {
    Fixture f;
    CosDoc c = f.doc.cos();
    CosObj pattern = stream(c, "0 0 5 5 re f", CosNewDict(c, false, 0));
    CosDictPutKeyString(pattern, "PatternType", integer(c, 1));
    CosDictPutKeyString(pattern, "Matrix", numbers(c, {1, 0, 0, 1, 3, 4}));
    CosObj patterns = CosNewDict(c, false, 1);
    CosDictPutKeyString(patterns, "P0", pattern);
    CosObj res = CosNewDict(c, false, 1);
    CosDictPutKeyString(res, "Pattern", patterns);
    CosDictPutKeyString(f.doc.page(0), "Resources", res);
    // This handle is kept because the report's rectangle is changed in place and read back through
    // it.
    CosObj rects = numbers(c, {0, 0, 10, 10});
    CosObj entry = CosNewDict(c, false, 1);
    CosDictPutKeyString(entry, "R", rects);
    CosObj inner = CosNewArray(c, false, 1);
    CosArrayPut(inner, 0, entry);
    CosObj outer = CosNewArray(c, false, 1);
    CosArrayPut(outer, 0, inner);
    CosObj report = CosNewDict(c, false, 1);
    CosDictPutKeyString(report, "ObjMsg", outer);
    CosObj tools = CosNewDict(c, false, 1);
    CosDictPutKeyString(tools, "Report", report);
    CosDictPutKeyString(f.doc.page(0), "KRVS_Tools", tools);
    setContents(f.doc, 0, "0 g 0 0 10 10 re f\n");
    const double two = 2;
    ASSERT_TRUE(f.tool.scalePage(0, &two, &two));
    // Fetched again by name, since the entry in the resources now points to another object than
    // the handle above.
    CosObj now = CosDictGetKeyString(patterns, "P0");
    EXPECT_FALSE(CosObjEqual(now, pattern)); // an indirect pattern gets its own clone
    double m[6];
    pdfGetNumberArray(CosDictGetKeyString(now, "Matrix"), m);
    // Scaling by 2 multiplies the whole matrix, the shift included: 3 and 4 become 6 and 8.
    EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{2, 0, 0, 2, 6, 8}));
    double r[4];
    pdfGetNumberArray(rects, r);
    EXPECT_EQ(std::vector<double>(r, r + 4), v(0, 0, 20, 20));
}

// The filled rectangle covers 100 200 to 150 260. The line runs from (10, 10) to (30, 10) after
// the cm, and its width of 2 adds 1 on each side, its ends included, which gives 9 for left and
// bottom. The box returned is the union of both.
TEST(PDFToolGeometry, PaintedBoundingBox) {
    Fixture f;
    setContents(f.doc, 0, "0 g 100 200 50 60 re f 1 0 0 1 10 10 cm 0 0 m 20 0 l 2 w S\n");
    double box[4], second[4];
    ASSERT_TRUE(f.tool.getPageBBoxes(0, box, second, nullptr));
    EXPECT_NEAR(box[0], 9, 0.01);
    EXPECT_NEAR(box[1], 9, 0.01);
    EXPECT_NEAR(box[2], 150, 0.01);
    EXPECT_NEAR(box[3], 260, 0.01);
}

namespace {

struct GeometryCase {
    const char* what;
    // Entries of the page and of its Pages node: a box (four numbers), "Rotate" (one), or a box
    // written as an indirect array ("*" before its name).
    std::vector<std::pair<const char*, std::vector<double>>> page, parent;
};

// Writes one table entry into a dictionary. A key such as "*MediaBox" loses its star and gets an
// indirect array, while Rotate is written as an integer from the first number.
void putEntry(CosDoc cos, CosObj dict, const char* key, const std::vector<double>& v) {
    const bool indirect = key[0] == '*';
    key += indirect ? 1 : 0;
    if (std::strcmp(key, "Rotate") == 0) {
        CosDictPutKeyString(dict, key, integer(cos, static_cast<int>(v[0])));
        return;
    }
    CosObj a = CosNewArray(cos, indirect, 4);
    for (size_t i = 0; i < v.size(); ++i)
        CosArrayPut(a, static_cast<ASTArraySize>(i), real(cos, v[i]));
    CosDictPutKeyString(dict, key, a);
}

} // namespace

// The boxes and the turn every tool places by are those a reader shows: inherited from the Pages
// node, normalised, the turn reduced to a quarter turn. pdfinfo reads the same page from the
// saved file.
TEST(PDFToolGeometry, BoxesAndTurnAreWhatAReaderShows) {
    // The table holds no expected values: they come from the reader. By the usual reduction modulo
    // 360, a turn of -90 means 270, 450 means 90 and 360 means none.
    const std::vector<GeometryCase> cases = {
        {"quarter turn written as -90", {{"Rotate", {-90}}}, {}},
        {"quarter turn written as 450", {{"Rotate", {450}}}, {}},
        {"a full turn", {{"Rotate", {360}}}, {}},
        {"half turn written as -180", {{"Rotate", {-180}}}, {}},
        {"everything from the Pages node",
         {},
         {{"Rotate", {-270}}, {"MediaBox", {0, 0, 420, 595}}, {"CropBox", {10, 10, 410, 585}}}},
        {"the page's own turn before its node's", {{"Rotate", {180}}}, {{"Rotate", {90}}}},
        {"media below and left of the origin", {{"MediaBox", {-300, -400, 295, 442}}}, {}},
        {"media off the origin", {{"MediaBox", {100, 100, 695, 942}}}, {}},
        {"media upside down",
         {{"MediaBox", {595, 842, 0, 0}}, {"TrimBox", {585, 832, 10, 10}}},
         {}},
        {"a trim box without a bleed box", {{"TrimBox", {20, 20, 575, 772}}}, {}},
        {"many decimals",
         {{"MediaBox", {0.000001, -0.0000001, 595.27559055118, 841.88976377953}},
          {"TrimBox", {8.50393700787, 8.50393700787, 586.77165354331, 833.38582677166}}},
         {}},
        {"indirect boxes", {{"*MediaBox", {0, 0, 500, 700}}, {"*TrimBox", {10, 10, 490, 690}}}, {}},
        {"indirect inherited media turned",
         {{"Rotate", {90}}},
         {{"*MediaBox", {-300, -400, 295, 442}}, {"*CropBox", {-290, -380, 280, 430}}}},
    };
    const char* const names[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
    fptest::TempDir dir;
    for (size_t k = 0; k < cases.size(); ++k) {
        const GeometryCase& c = cases[k];
        SCOPED_TRACE(c.what);
        Fixture f;
        CosObj page = f.doc.page(0);
        CosObj parent = CosDictGetKeyString(page, "Parent");
        for (const auto& e : c.parent) {
            const char* key = e.first + (e.first[0] == '*' ? 1 : 0);
            // A key on the page would hide the one on its node, so it is removed first. The page's
            // own entries follow in a second loop; run the other way round, this line would delete
            // the page's Rotate of 180 in the case that has both.
            CosDictRemoveKeyString(page, key);
            putEntry(f.doc.cos(), parent, e.first, e.second);
        }
        for (const auto& e : c.page)
            putEntry(f.doc.cos(), page, e.first, e.second);
        const fs::path file = dir / ("case" + std::to_string(k) + ".pdf");
        f.doc.save(file);
        const fptest::ReaderPage reader = fptest::readerPage(file, 1);
        EXPECT_EQ(f.tool.getPageRotate(0), reader.rotate);
        for (const char* name : names) {
            SCOPED_TRACE(name);
            // Stops before at(), which would throw for a box the reader did not report.
            ASSERT_EQ(reader.boxes.count(name), 1u);
            const std::vector<double> got = f.box(0, name);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(got[static_cast<size_t>(i)],
                            reader.boxes.at(name)[static_cast<size_t>(i)], 0.006);
        }
    }
}

// A turn baked into the content from a quarter turn written any of its ways gives the same page.
TEST(PDFToolGeometry, EveryWayOfWritingATurnBakesTheSame) {
    // All four are the same turn, for instance 450 - 360 = 90 and -630 + 720 = 90, so the former
    // turn is reported as 90 each time.
    const int written[] = {90, -270, 450, -630};
    std::vector<double> first;
    for (int r : written) {
        SCOPED_TRACE(r);
        Fixture f;
        CosObj page = f.doc.page(0);
        CosDictPutKeyString(page, "MediaBox", numbers(f.doc.cos(), {0, 0, 200, 100}));
        CosDictPutKeyString(page, "TrimBox", numbers(f.doc.cos(), {10, 20, 150, 90}));
        CosDictPutKeyString(page, "Rotate", integer(f.doc.cos(), r));
        // Starts with a value that is no turn, so a call that forgot to set it would be noticed.
        int32_t former = -1;
        ASSERT_TRUE(f.tool.applyPageRotation(0, &former));
        EXPECT_EQ(former, 90);
        EXPECT_EQ(f.tool.getPageRotate(0), 0);
        EXPECT_EQ(f.box(0, "MediaBox"), v(0, 0, 100, 200));
        // With (x, y) going to (y, 200 - x), the box 10 20 150 90 becomes 20 50 90 190. The first
        // pass sets the measure, and the later ones must match it exactly.
        const std::vector<double> trim = f.box(0, "TrimBox");
        if (first.empty())
            first = trim;
        EXPECT_EQ(trim, first);
    }
}

// Boxes reaching past the media are shown cut to it, edge by edge, each box on its own: a bleed
// beyond the crop box keeps its part outside the crop box. pdfinfo reads the saved page; the
// box as written stays what the editors read back.
TEST(PDFToolGeometry, ShownBoxesAreCutToTheMediaAsAReaderCutsThem) {
    struct ShownCase {
        GeometryCase page;
        // Boxes pdfinfo is asked about; all five when empty. pdfinfo takes the whole media's
        // width for a crop box wider than the media even where the box starts inside it; the
        // crop box (and the boxes falling back to it) is then measured on mutool's drawing.
        std::vector<const char*> only;
    };
    // On the default media of 612 by 792, the crop box of the first case is cut to 0 0 612 792,
    // while its trim box loses only the top, from 833 to 792.
    const std::vector<ShownCase> cases = {
        {{"crop and bleed beyond the media",
          {{"CropBox", {-20, -30, 700, 900}},
           {"BleedBox", {-40, -40, 640, 880}},
           {"TrimBox", {9, 9, 586, 833}}}}},
        // ReportLab's setPageRotation(90): the media turned, the boxes as given.
        {{"a turned page whose boxes were written for the unturned media",
          {{"MediaBox", {0, 0, 300, 400}},
           {"Rotate", {90}},
           {"CropBox", {30, 20, 370, 280}},
           {"TrimBox", {40, 30, 360, 270}}}},
         {"MediaBox", "TrimBox"}},
        {{"a bleed box beyond the crop box, inside the media",
          {{"CropBox", {50, 50, 500, 700}}, {"BleedBox", {10, 10, 580, 780}}}}},
        {{"a trim box wholly off the media", {{"TrimBox", {700, 900, 800, 1000}}}}},
        {{"an art box beyond a media below the origin",
          {{"MediaBox", {-300, -400, 295, 442}}, {"ArtBox", {-350, -380, 400, 442}}}}},
        {{"an inherited crop box beyond the media", {}, {{"CropBox", {-10, -10, 700, 800}}}}},
    };
    const char* const names[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};
    fptest::TempDir dir;
    for (size_t k = 0; k < cases.size(); ++k) {
        const GeometryCase& c = cases[k].page;
        SCOPED_TRACE(c.what);
        Fixture f;
        CosObj page = f.doc.page(0);
        CosObj parent = CosDictGetKeyString(page, "Parent");
        for (const auto& e : c.parent)
            putEntry(f.doc.cos(), parent, e.first, e.second);
        for (const auto& e : c.page)
            putEntry(f.doc.cos(), page, e.first, e.second);
        const fs::path file = dir / ("shown" + std::to_string(k) + ".pdf");
        f.doc.save(file);
        const fptest::ReaderPage reader = fptest::readerPage(file, 1);
        for (const char* name : names) {
            SCOPED_TRACE(name);
            double r[4], raw[4];
            const bool own = f.tool.getShownPageBox(0, name, r);
            // Cutting a box must not change whether it counts as found. This is checked for all
            // five names, since the skip below leaves out just the comparison with pdfinfo.
            EXPECT_EQ(own, f.tool.getPageBox(0, name, raw));
            const auto& only = cases[k].only;
            if (!only.empty() && std::find_if(only.begin(), only.end(), [&](const char* o) {
                                     // Compares the text, since equal literals need not share one
                                     // address.
                                     return std::strcmp(o, name) == 0;
                                 }) == only.end())
                continue;
            ASSERT_EQ(reader.boxes.count(name), 1u);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(r[i], reader.boxes.at(name)[static_cast<size_t>(i)], 0.006);
        }
        if (!cases[k].only.empty()) {
            // mutool draws the crop box cut to the media, turned: its size in pixels at 72 dpi.
            const fs::path drawn = dir / ("shown" + std::to_string(k) + ".pgm");
            const fptest::RunResult d =
                fptest::runProgram({"mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o",
                                    drawn.string(), file.string(), "1"});
            ASSERT_EQ(d.exitCode, 0) << d.out;
            // A PGM file begins with its magic, width and height as text. Binary mode is used
            // because pixel bytes follow.
            std::ifstream in(drawn, std::ios::binary);
            std::string magic;
            int w = 0, h = 0;
            in >> magic >> w >> h;
            double crop[4];
            f.tool.getShownPageBox(0, "CropBox", crop);
            // A quarter turn in either direction swaps the drawn sides. The crop box 30 20 370 280
            // is cut to 30 20 300 280 by the media, 270 by 260, so the drawing is 260 wide and 270
            // high.
            const bool turned = f.tool.getPageRotate(0) % 180 != 0;
            EXPECT_NEAR(turned ? crop[3] - crop[1] : crop[2] - crop[0], w, 1);
            EXPECT_NEAR(turned ? crop[2] - crop[0] : crop[3] - crop[1], h, 1);
        }
    }
    Fixture f;
    CosDictPutKeyString(f.doc.page(0), "BleedBox", numbers(f.doc.cos(), {-40, -40, 640, 880}));
    // Read through getPageBox, which must return the box uncut.
    EXPECT_EQ(f.box(0, "BleedBox"), v(-40, -40, 640, 880));
}
