// The page-box engine's operations on page ranges: centring, clipping, rotating, scaling with
// re-centred boxes, splits into parts and tiles (left-to-right and right-to-left documents),
// refused parameters and the removal of the proof colour; renders by mutool draw.
#include "settings/trfm_tool.h"

#include <gtest/gtest.h>

#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "pdf/doc/page_range.h"
#include "settings/pagebox_fixture.h"

using namespace pageboxtest;

namespace {

// Covers pages 0 to count - 1; the first and last page are zero-based and inclusive, so pagesOf(1)
// is page 0 alone.
PageRange pagesOf(int count) {
    return PageRange(count, PageRange::kPageList, 0, count - 1, 0);
}

// The TrimBox widths of the pages, in page order.
std::vector<double> trimWidths(BoxDoc& d) {
    std::vector<double> widths;
    for (int p = 0; p < d.tool.numPages(); ++p) {
        const Rect r = d.box(p, "TrimBox");
        // Rounded to 0.01 pt so that the tests can compare whole vectors for equality: 604 - 600
        // must come out as exactly 4 despite the number format of the file.
        widths.push_back(std::round((r[2] - r[0]) * 100) / 100);
    }
    return widths;
}

// Puts a new ViewerPreferences dictionary with only Direction into the catalog, replacing an
// existing one. It has to run before a split, which takes its page order from the direction.
void setReadingDirection(BoxDoc& d, const char* direction) {
    CosObj root = CosDocGetRoot(d.doc.cos());
    CosObj prefs = costest::dict(d.doc.cos());
    CosDictPutKeyString(prefs, "Direction", costest::name(d.doc.cos(), direction));
    CosDictPutKeyString(root, "ViewerPreferences", prefs);
}

} // namespace

// The boxes keep their size and only move. The target's centre is (50, 100) and half a 612 x 792
// page is 306 x 396, so page 0 runs from -256 to 356 and from -296 to 496. Page 1 has no target
// and takes the centre of its content instead.
TEST(TrfmPages, BoxesCentreOnTheContentOrOnTheTargetOfTheCurrentPage) {
    BoxDoc d(2);
    TrfmTool t;
    const double target[4] = {0, 0, 100, 200}; // points, current page 0 only
    EXPECT_EQ(t.centreBoxesOnContent(&d.tool, pagesOf(2), "MediaBox", target, kUnitPoint), 2);
    expectRect(d.box(0, "MediaBox"), {-256, -296, 356, 496});
    // The content square 100..150 becomes the middle of page 1's boxes.
    expectRect(d.box(1, "MediaBox"), {125 - 306, 125 - 396, 125 + 306, 125 + 396});
    // The undo reports the number of pages it restored, here both.
    EXPECT_EQ(t.writeBoxes(&d.tool), 2);
    expectRect(d.box(1, "MediaBox"), {0, 0, 612, 792});
}

TEST(TrfmPages, ClippingToTheTrimBoxHidesWhatLiesOutsideAndUndoBringsItBack) {
    BoxDoc d;
    doctest::setContents(d.doc, 0, "0 g 100 100 50 50 re f 400 600 50 50 re f\n");
    d.put(0, "TrimBox", {50, 50, 300, 300});
    const auto before = doctest::renderGray(d.save("before.pdf"), 1, 72);
    ASSERT_GT(before.width, 0);
    // The second square must be black before the clip, or the white found there later would prove
    // nothing. Pixel rows count from the top, hence 792 - y.
    ASSERT_EQ(before.at(425, 792 - 625), 0);
    TrfmTool t;
    EXPECT_EQ(t.clipContentToBoxes(&d.tool, pagesOf(1), "TrimBox", nullptr), 1);
    const auto clipped = doctest::renderGray(d.save("clipped.pdf"), 1, 72);
    EXPECT_EQ(clipped.at(125, 792 - 125), 0);
    EXPECT_EQ(clipped.at(425, 792 - 625), 255);
    EXPECT_EQ(t.writeBoxes(&d.tool), 1);
    const auto undone = doctest::renderGray(d.save("undone.pdf"), 1, 72);
    // Every pixel is compared, so the undo must bring back the hidden square and also leave the
    // rest of the page as it was.
    EXPECT_EQ(undone.pixels, before.pixels);
}

TEST(TrfmPages, RotationCodesTurnByOrientation) {
    // Here rotate is the page's own Rotate entry before the call, code the argument of rotatePages
    // and changed its expected result. Codes 500 and 501 act on landscape pages and 503 on
    // portrait ones; 180 turns the page whatever its shape.
    struct Case {
        const char* name;
        Rect media;
        int rotate;
        int code;
        int changed;
        Rect after;
    } cases[] = {
        {"square with a rotation: baked, not turned", {0, 0, 500, 500.3}, 90, 500, 0,
         {0, 0, 500.3, 500}},
        {"landscape turned by 90", {0, 0, 800, 600}, 0, 500, 1, {0, 0, 600, 800}},
        {"portrait untouched by a landscape code", {0, 0, 600, 800}, 0, 501, 0, {0, 0, 600, 800}},
        {"portrait by 270", {0, 0, 600, 800}, 0, 503, 1, {0, 0, 800, 600}},
        {"a plain 180", {0, 0, 600, 800}, 0, 180, 1, {0, 0, 600, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxDoc d;
        d.put(0, "MediaBox", {c.media[0], c.media[1], c.media[2], c.media[3]});
        if (c.rotate)
            CosDictPutKeyString(d.doc.page(0), "Rotate", costest::integer(d.doc.cos(), c.rotate));
        TrfmTool t;
        // The result counts pages turned by the code, not pages touched. In the first case the
        // sides differ by just 0.3 pt, so the page passes as square and 0 is returned, although
        // its Rotate of 90 was worked into the page and swapped the sides.
        EXPECT_EQ(t.rotatePages(&d.tool, pagesOf(1), c.code), c.changed);
        // Holds for turned and unturned pages alike: a rotation ends up in the contents and boxes,
        // and no Rotate entry is left to turn the page a second time.
        EXPECT_EQ(d.tool.getPageRotate(0), 0);
        expectRect(d.box(0, "MediaBox"), c.after, 0.01);
        EXPECT_EQ(doctest::checkAll(d.save("turned.pdf")), "");
    }
}

TEST(TrfmPages, ScalingKeepsNotedBoxesAtTheirSizeAroundTheirNewCentres) {
    BoxDoc d;
    d.put(0, "ArtBox", {100, 100, 110, 110});
    TrfmTool t;
    EXPECT_EQ(
        t.transformPages(&d.tool, pagesOf(1), 2, 2, 0, 0, nullptr, 0, {.recentreBoxes = true}), 1);
    // The centre 105 doubles to 210 while the box stays 10 pt wide, giving 205 to 215. Plain
    // scaling would give 200 to 220.
    expectRect(d.box(0, "ArtBox"), {205, 205, 215, 215});
    // Without re-centring the box scales with the page; a mirror turns the content over.
    BoxDoc e;
    e.put(0, "ArtBox", {100, 100, 110, 110});
    EXPECT_EQ(
        t.transformPages(&e.tool, pagesOf(1), 2, 2, 0, 0, nullptr, 0, {.mirrorLeftRight = true}),
        1);
    // The mirror works across the 612 pt page width: 100 to 110 becomes 502 to 512, then doubles.
    // The y values are only doubled.
    expectRect(e.box(0, "ArtBox"), {2 * 502, 200, 2 * 512, 220});
    // Fitting to a size: A4 becomes Letter.
    BoxDoc f;
    f.put(0, "MediaBox", {0, 0, 595.276, 841.89});
    // With a target size of 612 x 792 given, the scale factors of 1 don't decide the result; the
    // named box ends at the target size.
    EXPECT_EQ(t.transformPages(&f.tool, pagesOf(1), 1, 1, 612, 792, "MediaBox", 0, {}), 1);
    expectRect(f.box(0, "MediaBox"), {0, 0, 612, 792}, 0.01);
}

// A remainder of 1 pt (601 = 3 x 200 + 1) is too thin for a tile and widens the last one to 201,
// while a remainder of 4 pt gets a tile of its own. Anchor 0 leaves the odd tile at the right,
// anchor 1 at the left.
TEST(TrfmPages, TilesCutPartialRowsAndColumnsAtTheAnchorsSides) {
    struct Case {
        const char* name;
        double width;
        int anchor, alternation, pages;
        std::vector<double> widths;
    } cases[] = {
        {"601 pt: two cuts, a partial column of 201 at the right", 601, 0, 0, 1,
         {200, 200, 201}},
        {"604 pt: three cuts, a partial column of 4 at the left", 604, 1, 0, 1,
         {4, 200, 200, 200}},
        {"alternation 1: the first page mirrored", 601, 0, 1, 2,
         {201, 200, 200, 200, 200, 201}},
        {"alternation 2: the second page mirrored", 601, 0, 2, 2,
         {200, 200, 201, 201, 200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxDoc d(c.pages);
        for (int p = 0; p < c.pages; ++p) {
            d.put(p, "MediaBox", {0, 0, c.width, 200});
            d.put(p, "TrimBox", {0, 0, c.width, 200});
        }
        TrfmTool t;
        const int added = t.splitPagesIntoTiles(&d.tool, pagesOf(c.pages), 200, 200, c.anchor,
                                                kUnitPoint, c.alternation);
        // The expected widths list the tiles of all pages in page order. Each source page stays as
        // one of its tiles, so only the others count as added.
        EXPECT_EQ(added, int(c.widths.size()) - c.pages);
        EXPECT_EQ(trimWidths(d), c.widths);
        EXPECT_EQ(t.pageCount(), int(c.widths.size()));
        // Splits cannot be undone.
        EXPECT_EQ(t.writeBoxes(&d.tool), 0);
    }
}

TEST(TrfmPages, TilesInRowsAndColumnsReadTopToBottom) {
    BoxDoc d;
    d.put(0, "MediaBox", {0, 0, 400, 410});
    d.put(0, "TrimBox", {0, 0, 400, 410});
    TrfmTool t;
    // Two row cuts (partial row of 10 at the bottom), one column cut per row.
    EXPECT_EQ(t.splitPagesIntoTiles(&d.tool, pagesOf(1), 200, 200, 0, kUnitPoint, 0), 5);
    ASSERT_EQ(d.tool.numPages(), 6);
    // Rows are cut from the top: 410 - 200 = 210, then 10, then the partial row from 0 to 10. Both
    // columns of a row come before the next row, so each bottom appears twice.
    const double bottoms[6] = {210, 210, 10, 10, 0, 0};
    const double lefts[6] = {0, 200, 0, 200, 0, 200};
    for (int p = 0; p < 6; ++p) {
        SCOPED_TRACE(p);
        const Rect r = d.box(p, "TrimBox");
        EXPECT_NEAR(r[1], bottoms[p], 0.01);
        EXPECT_NEAR(r[0], lefts[p], 0.01);
    }
    EXPECT_EQ(doctest::checkAll(d.save("tiles.pdf")), "");
}

TEST(TrfmPages, SplitsOfARightToLeftDocumentKeepTheRestInPlace) {
    BoxDoc d(2);
    setReadingDirection(d, "R2L");
    for (int p = 0; p < 2; ++p) {
        d.put(p, "MediaBox", {0, 0, 600, 400});
        d.put(p, "TrimBox", {0, 0, 600, 400});
    }
    TrfmTool t;
    const double sizes[3] = {100, 200, 300};
    // The range holds page 0 only. Its columns of 100, 200 and 300 pt are measured from the left,
    // but the pages follow the reading direction, so the rightmost column comes first.
    EXPECT_EQ(t.splitPages(&d.tool, PageRange(2, PageRange::kPageList, 0, 0, 0), 3, sizes, 1,
                           kUnitPoint, 0),
              2);
    ASSERT_EQ(d.tool.numPages(), 4);
    // The rest (the part still to cut, at last the right one) stays on page 0.
    expectRect(d.box(0, "TrimBox"), {300, 0, 600, 400});
    expectRect(d.box(1, "TrimBox"), {100, 0, 300, 400});
    expectRect(d.box(2, "TrimBox"), {0, 0, 100, 400});
    // The old second page was outside the range: it is pushed to index 3 by the two new pages and
    // keeps its full box.
    expectRect(d.box(3, "TrimBox"), {0, 0, 600, 400});
    EXPECT_EQ(t.writeBoxes(&d.tool), 0);

    BoxDoc l;
    setReadingDirection(l, "L2R");
    l.put(0, "MediaBox", {0, 0, 400, 600});
    l.put(0, "TrimBox", {0, 0, 400, 600});
    // Rows of a left-to-right page, the mirrored order of sizes on an even page.
    EXPECT_EQ(t.splitPages(&l.tool, pagesOf(1), 3, sizes, 0, kUnitPoint, 1), 2);
    ASSERT_EQ(l.tool.numPages(), 3);
    expectRect(l.box(0, "TrimBox"), {0, 500, 400, 600});
    expectRect(l.box(1, "TrimBox"), {0, 300, 400, 500});
    expectRect(l.box(2, "TrimBox"), {0, 0, 400, 300});
}

TEST(TrfmPages, PartsAndTilesThatWouldDivideByNothingAreRefused) {
    // For tiles, a and b are the width and height. For parts they are the first two sizes,
    // followed by a fixed 100, and parts says how many of the three are used. NaN has its own case
    // because every ordered comparison with it is false, so a simple lower limit would let it
    // through.
    struct Case {
        const char* name;
        bool tiles;
        int parts;
        double a, b;
    } cases[] = {
        {"tile width 2 pt", true, 0, 2, 200},      {"tile height 0", true, 0, 200, 0},
        {"tile width NaN", true, 0, std::nan(""), 200}, {"no parts", false, 0, 100, 100},
        {"a part of 0", false, 3, 0, 100},       {"a negative part", false, 2, -5, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxDoc d;
        const std::string before = maskedJson(d.save("before.pdf"));
        TrfmTool t;
        const double sizes[3] = {c.a, c.b, 100};
        const int added =
            c.tiles ? t.splitPagesIntoTiles(&d.tool, pagesOf(1), c.a, c.b, 0, kUnitPoint, 0)
                    : t.splitPages(&d.tool, pagesOf(1), c.parts, sizes, 1, kUnitPoint, 0);
        // A count of 0 would also fit a split with nothing to cut. The error message and the
        // unchanged file show that the values were refused before any page was touched.
        EXPECT_EQ(added, 0);
        EXPECT_EQ(d.tool.numPages(), 1);
        EXPECT_TRUE(doctest::hasMessage(d.info, AnyInfo::kCodeKeyText, "IDS_ERR_VALUE"))
            << doctest::messages(d.info);
        EXPECT_EQ(maskedJson(d.save("after.pdf")), before);
    }
}

// On the page and inside a form the page draws (whose black stays; the proof colour had
// stopped the run with a host error there).
TEST(TrfmPages, TheProofColourLeavesThePagesThatUseIt) {
    for (bool inForm : {false, true}) {
        SCOPED_TRACE(inForm ? "in a form" : "on the page");
        BoxDoc d(2);
        const double cmyk[4] = {0, 1, 0, 0};
        doctest::addSeparationSpace(d.doc, 0, "CS0", "FP Proof", cmyk);
        // One proof-coloured square, then two black ones. The black ones must survive the removal
        // of the colour operators in front of them.
        const char* painted =
            "/CS0 cs 1 scn 200 200 100 100 re f 0 g 100 100 50 50 re f 0 g 300 400 50 50 re f\n";
        if (inForm) {
            CosObj res = costest::dict(d.doc.cos());
            CosObj spaces = costest::dict(d.doc.cos());
            // A form with its own Resources looks up names there and not in the page, so CS0 has
            // to be entered again for the form's contents.
            CosDictPutKeyString(
                spaces, "CS0",
                CosDictGetKeyString(
                    CosDictGetKeyString(CosDictGetKeyString(d.doc.page(0), "Resources"),
                                        "ColorSpace"),
                    "CS0"));
            CosDictPutKeyString(res, "ColorSpace", spaces);
            doctest::addForm(d.doc, 0, "Fm0", painted, res);
            // Black painted before the form lies below what the form paints.
            doctest::setContents(d.doc, 0, "0 g 400 600 50 50 re f q /Fm0 Do Q\n");
        } else {
            doctest::setContents(d.doc, 0, painted);
        }
        TrfmTool t;
        // Both pages of the range are counted, although the proof colour space was added to page 0
        // only.
        EXPECT_EQ(t.removeProofColour(&d.tool, pagesOf(2), "FP Proof"), 2);
        EXPECT_FALSE(d.info.hasErrors()) << doctest::messages(d.info);
        SColTable used;
        d.tool.getUsedColors(&used, 0, 0);
        EXPECT_EQ(used.find("FP Proof"), nullptr);
        const auto gray = doctest::renderGray(d.save("unproofed.pdf"), 1, 72);
        // White where the proof square was: the painting itself is gone, not just recoloured. The
        // black squares are checked next.
        EXPECT_EQ(gray.at(250, 792 - 250), 255);
        EXPECT_EQ(gray.at(125, 792 - 125), 0);
        EXPECT_EQ(gray.at(325, 792 - 425), 0);
        if (inForm)
            EXPECT_EQ(gray.at(425, 792 - 625), 0);
        // Nothing is restored here: this removal can't be taken back through writeBoxes.
        EXPECT_EQ(t.writeBoxes(&d.tool), 0);
    }
}
