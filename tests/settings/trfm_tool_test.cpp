// The page-box engine's snapshot and undo, its whole-page box operations (shift, redundant
// CropBoxes, format count, content bounds) and its units, on documents of the in-process host;
// saved copies judged by pdfinfo -box, qpdf --json and mutool draw.
#include "settings/trfm_tool.h"

#include <gtest/gtest.h>

#include "base/fixed_point.h"
#include "pdf/doc/page_range.h"
#include "settings/pagebox_fixture.h"

using namespace pageboxtest;

namespace {

// The range is zero-based with both ends included: for 3 pages it runs from 0 to 2.
PageRange allPages(int count) {
    return PageRange(count, PageRange::kPageList, 0, count - 1, 0);
}

} // namespace

TEST(TrfmSnapshot, UndoRemovesABoxTheChangeAddedAndAnswersOnce) {
    BoxDoc d(2);
    // Set before the snapshot, so this CropBox belongs to the saved state and must come back,
    // while page 0 starts without one.
    d.put(1, "CropBox", {10, 10, 600, 780});
    TrfmTool t;
    t.snapshotPages(allPages(2), {.boxes = true}, &d.tool);
    EXPECT_TRUE(t.isSnapshotted(0));
    const double trim[4] = {20, 20, 500, 700};
    ASSERT_TRUE(d.tool.setPageBox(0, "TrimBox", trim));
    ASSERT_TRUE(d.tool.setPageBox(1, "TrimBox", trim));
    const double crop[4] = {0, 0, 300, 300};
    ASSERT_TRUE(d.tool.setPageBox(1, "CropBox", crop));
    const double media[4] = {-5, -5, 700, 800};
    ASSERT_TRUE(d.tool.setPageBox(1, "MediaBox", media));

    // The result counts pages, not boxes: one box changed on page 0 and three on page 1, yet it is
    // 2.
    EXPECT_EQ(t.writeBoxes(&d.tool), 2);
    // The snapshot must remember that a box was absent: undo has to remove the key here, as there
    // is no earlier rectangle to write.
    EXPECT_FALSE(d.has(0, "TrimBox"));
    EXPECT_FALSE(d.has(1, "TrimBox"));
    expectRect(d.box(1, "CropBox"), {10, 10, 600, 780});
    expectRect(d.box(1, "MediaBox"), {0, 0, 612, 792});
    // An undo is used once.
    EXPECT_FALSE(t.hasSnapshot());
    EXPECT_EQ(t.writeBoxes(&d.tool), 0);
}

TEST(TrfmSnapshot, PagesDeletedSinceTheSnapshotAreLeftOut) {
    BoxDoc d(3);
    TrfmTool t;
    t.snapshotPages(allPages(3), {.boxes = true}, &d.tool);
    const double trim[4] = {20, 20, 500, 700};
    d.tool.setPageBox(0, "TrimBox", trim);
    // Pages 1 and 2 go, so only page 0 of the three saved pages is left to restore.
    ASSERT_TRUE(d.tool.deletePages(1, 2));
    EXPECT_EQ(t.writeBoxes(&d.tool), 1);
    EXPECT_FALSE(d.has(0, "TrimBox"));
    // Skipping the deleted pages is silent: no code is recorded for them.
    EXPECT_EQ(doctest::codes(d.info), std::vector<int>{});
}

// Page 0 exists in both documents, so the page index alone cannot tell them apart; the snapshot
// has to be tied to its document.
TEST(TrfmSnapshot, UndoOfAnotherDocumentRestoresNothing) {
    BoxDoc a, b;
    TrfmTool t;
    t.snapshotPages(allPages(1), {.boxes = true}, &a.tool);
    const double trim[4] = {20, 20, 500, 700};
    a.tool.setPageBox(0, "TrimBox", trim);
    EXPECT_EQ(t.writeBoxes(&b.tool), 0);
    // The refused undo still uses up the snapshot, so it cannot be applied to the first document
    // afterwards.
    EXPECT_FALSE(t.hasSnapshot());
    EXPECT_TRUE(a.has(0, "TrimBox"));
}

TEST(TrfmSnapshot, ContentsOnlyRestoresContentsAndResourcesButNoBox) {
    BoxDoc d;
    CosObj page = d.doc.page(0);
    CosObj resources = costest::dict(d.doc.cos());
    CosObj fonts = costest::dict(d.doc.cos());
    CosDictPutKeyString(resources, "Font", fonts);
    CosDictPutKeyString(page, "Resources", resources);
    // An array whose streams an operation appends to.
    CosObj array = CosNewArray(d.doc.cos(), false, 2);
    CosArrayPut(array, 0, costest::stream(d.doc.cos(), "0 g 1 1 5 5 re f\n",
                                          costest::dict(d.doc.cos())));
    CosDictPutKeyString(page, "Contents", array);
    const std::string before = doctest::contentText(page);

    TrfmTool t;
    t.snapshotPages(allPages(1), {.contents = true}, &d.tool);
    // The array is changed in place, so a snapshot holding just a reference to it would see the
    // new stream too.
    CosArrayInsert(array, 1,
                   costest::stream(d.doc.cos(), "1 0 0 rg 0 0 9 9 re f\n",
                                   costest::dict(d.doc.cos())));
    // This changes the nested font dictionary, not Resources itself. A shallow copy of Resources
    // would share it and still show F9 after the undo.
    CosDictPutKeyString(fonts, "F9", costest::dict(d.doc.cos()));
    const double trim[4] = {20, 20, 500, 700};
    d.tool.setPageBox(0, "TrimBox", trim);
    ASSERT_NE(doctest::contentText(page), before);

    // Zero although the contents do come back: only pages whose boxes are restored are counted.
    EXPECT_EQ(t.writeBoxes(&d.tool), 0);
    EXPECT_EQ(doctest::contentText(page), before);
    // Read from the page again, because the undo may have put another object in place of the one
    // built above.
    CosObj restored = CosDictGetKeyString(page, "Resources");
    EXPECT_TRUE(CosDictKnownKeyString(restored, "Font"));
    EXPECT_FALSE(CosDictKnownKeyString(CosDictGetKeyString(restored, "Font"), "F9"));
    EXPECT_TRUE(d.has(0, "TrimBox"));
}

TEST(TrfmSnapshot, UndoReturnsTheSavedPagesToWhatTheyWere) {
    BoxDoc d(3);
    d.put(1, "TrimBox", {30, 30, 580, 760});
    const std::string original = maskedJson(d.save("before.pdf"));
    ASSERT_FALSE(original.empty());
    TrfmTool t;
    t.snapshotPages(allPages(3), {.boxes = true, .contents = true}, &d.tool);
    for (int p = 0; p < 3; ++p) {
        // No snapshot is taken here, since the undo below needs the state of all three pages from
        // before the loop.
        ASSERT_TRUE(t.shiftBoxes(&d.tool, p, 10, -4, kUnitMM, TrfmTool::Snapshot::Skipped));
        ASSERT_TRUE(d.tool.encloseContents(p));
    }
    // Guards the comparison after the undo, which would also pass if the loop had changed nothing.
    ASSERT_NE(maskedJson(d.save("changed.pdf")), original);
    EXPECT_EQ(t.writeBoxes(&d.tool), 3);
    EXPECT_EQ(maskedJson(d.save("after.pdf")), original);
    EXPECT_EQ(t.writeBoxes(&d.tool), 0);
}

TEST(TrfmUnits, CodesConvertToPointsAndUnknownCodesArePoints) {
    struct Case {
        int unit;
        double value;
        double points;
    } cases[] = {{kUnitMM, 3, 8.503937007874017}, {kUnitCM, 1, 28.346456692913385},
                 {kUnitPoint, 5, 5},             {kUnitInch, 1, 72},
                 {kUnitMicron, 1000, 2.834645669291339}, {7, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // A millimetre is 72 / 25.4 points, so 3 mm give about 8.504. The unknown code 7 leaves 5
        // as 5 in both directions.
        EXPECT_NEAR(TrfmTool::toPoints(c.value, c.unit), c.points, 1e-9);
        EXPECT_NEAR(TrfmTool::fromPoints(c.points, c.unit), c.value, 1e-9);
    }
    EXPECT_STREQ(TrfmTool::unitLabel(kUnitMicron), "um");
    EXPECT_STREQ(TrfmTool::unitLabel(9), "");
}

TEST(TrfmBoxes, AShiftOfTheBoxesMovesTheRenderedContentByItsOffset) {
    BoxDoc d;
    d.put(0, "TrimBox", {0, 0, 612, 792});
    // At 72 dpi one pixel is one point, so the shift is a whole number of pixels. The renderer
    // counts pages from 1, the tool from 0.
    const auto before = doctest::renderGray(d.save("before.pdf"), 1, 72);
    TrfmTool t;
    // The boxes go 20 pt left and 10 pt down: the content moves right and up on the page.
    ASSERT_TRUE(t.shiftBoxes(&d.tool, 0, 20, 10, kUnitPoint, TrfmTool::Snapshot::TakenFirst));
    // The offset is subtracted from both corners, 612 - 20 = 592 and 792 - 10 = 782, so the page
    // size stays the same.
    expectRect(d.box(0, "MediaBox"), {-20, -10, 592, 782});
    expectRect(d.box(0, "TrimBox"), {-20, -10, 592, 782});
    const auto after = doctest::renderGray(d.save("after.pdf"), 1, 72);
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.height, after.height);
    int moved = 0, differing = 0;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            // Image rows run downwards, so moving up means y - 10. Pixels whose target falls
            // outside the image have no counterpart and are skipped.
            if (x + 20 >= before.width || y - 10 < 0)
                continue;
            ++moved;
            if (before.at(x, y) != after.at(x + 20, y - 10))
                ++differing;
        }
    // Without this, a loop that compared no pixel would pass as well.
    EXPECT_GT(moved, 0);
    EXPECT_EQ(differing, 0);
    // The undo of the one-page snapshot puts the boxes back.
    EXPECT_EQ(t.writeBoxes(&d.tool), 1);
    expectRect(d.box(0, "MediaBox"), {0, 0, 612, 792});
}

TEST(TrfmBoxes, CropBoxesWithinATenthOfAPointOfTheMediaBoxGoAndTheDocumentStaysUnchanged) {
    BoxDoc d(3);
    // Off by 0.05 pt, within the tolerance; the next page is off by 0.2 pt and keeps its CropBox.
    d.put(0, "CropBox", {0, 0, 612.05, 792});
    d.put(1, "CropBox", {0, 0, 612.2, 792});
    // Cleared after the setup, so the check at the end sees only what the removal does to the
    // flag.
    PDDocClearFlags(d.doc.pd(), PDDocNeedsSave);
    TrfmTool t;
    EXPECT_EQ(t.removeRedundantCropBoxes(&d.tool), 1);
    EXPECT_FALSE(d.has(0, "CropBox"));
    EXPECT_TRUE(d.has(1, "CropBox"));
    EXPECT_EQ(PDDocGetFlags(d.doc.pd()) & PDDocNeedsSave, 0);
}

TEST(TrfmBoxes, FormatsAreCountedByTheBoxesTheyCarry) {
    BoxDoc d(3);
    d.put(0, "MediaBox", {0, 0, 595.276, 841.89});
    // 0.05 pt wider than page 0, which still counts as the same format.
    d.put(1, "MediaBox", {0, 0, 595.326, 841.89});
    d.put(2, "MediaBox", {0, 0, 841.89, 1190.55});
    EXPECT_EQ(countPageFormats(&d.tool, "MediaBox"), 2);
    // With no TrimBox in the whole document the count is 0; the MediaBox does not step in.
    EXPECT_EQ(countPageFormats(&d.tool, "TrimBox"), 0);
    d.put(2, "TrimBox", {10, 10, 100, 100});
    // Pages without their own TrimBox count by their MediaBox.
    EXPECT_EQ(countPageFormats(&d.tool, "TrimBox"), 2);
}

TEST(TrfmBoxes, TheContentBoxIsInTheUnitAndTheRotationIsKept) {
    BoxDoc d;
    CosDictPutKeyString(d.doc.page(0), "Rotate", costest::integer(d.doc.cos(), 90));
    TrfmTool t;
    double box[4];
    ASSERT_TRUE(t.getContentBox(&d.tool, 0, kUnitInch, box));
    // The content spans 100 to 150 points both ways, about 1.39 to 2.08 inches.
    expectRect({box[0], box[1], box[2], box[3]}, {100 / 72.0, 100 / 72.0, 150 / 72.0, 150 / 72.0},
               0.01);
    // The tool is new and no rotation was set on it, so the 90 comes from the page through the
    // call above.
    EXPECT_EQ(t.rotation(), 90);
}
