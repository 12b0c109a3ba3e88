/*
 * Builds small page dictionaries and checks how page attributes are found through Parent links,
 * repaired in place and pushed down through Kids, and then how pages are numbered and content
 * lengths summed. Tree supplies links in both directions, so lookups start at a leaf and pushes
 * start at the root. Each test makes its own document and edits it step by step, so an expectation
 * depends on the edits before it. Box results are 16.16 fixed numbers, hence the shifts by 16.
 */
#include "pdf/cos/page_boxes.h"

#include <gtest/gtest.h>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"

using namespace costest;

namespace {

// A small page tree: root -> (leaf0, mid -> (leaf1, leaf2)), independent of any document's
// own pages.
struct Tree {
    CosObj root, mid, leaf[3];
    explicit Tree(CosDoc c) {
        root = CosNewDict(c, true, 2);
        mid = CosNewDict(c, true, 2);
        for (auto& l : leaf)
            l = CosNewDict(c, true, 2);
        CosObj rk = CosNewArray(c, false, 2), mk = CosNewArray(c, false, 2);
        CosArrayPut(rk, 0, leaf[0]);
        CosArrayPut(rk, 1, mid);
        CosArrayPut(mk, 0, leaf[1]);
        CosArrayPut(mk, 1, leaf[2]);
        CosDictPutKeyString(root, "Kids", rk);
        CosDictPutKeyString(mid, "Kids", mk);
        // Both directions have to be set, since lookups climb Parent while the push walks Kids.
        // The root gets no Parent, which is what ends a climb.
        CosDictPutKeyString(mid, "Parent", root);
        CosDictPutKeyString(leaf[0], "Parent", root);
        CosDictPutKeyString(leaf[1], "Parent", mid);
        CosDictPutKeyString(leaf[2], "Parent", mid);
    }
};

} // namespace

TEST(PageBoxes, BoxesAreInheritedAndFallBack) {
    TestDoc d;
    Tree t(d.cos());
    ASFixedRect r;
    // No node on the path leaf, mid, root has a box yet, so the default of 14400 by 14400 points
    // comes back.
    pdfGetPageMediaBox(t.leaf[1], &r);
    EXPECT_EQ(r.right, 14400 << 16);
    EXPECT_EQ(r.top, 14400 << 16);
    CosDictPutKeyString(t.mid, "MediaBox", numbers(d.cos(), {0, 0, 612, 792}));
    pdfGetPageMediaBox(t.leaf[1], &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 0);
    EXPECT_EQ(r.right, 612 << 16);
    EXPECT_EQ(r.top, 792 << 16);
    // Without a CropBox on the path the crop box falls back to the media box, here the one
    // inherited from mid.
    pdfGetPageCropBox(t.leaf[1], &r);
    EXPECT_EQ(r.right, 612 << 16);
    CosDictPutKeyString(t.root, "CropBox", numbers(d.cos(), {10, 10, 100, 100}));
    CosDictPutKeyString(t.leaf[1], "CropBox", numbers(d.cos(), {1, 2, 3})); // too short
    // The leaf's array has three numbers, so it is passed over and the search goes on past mid to
    // the root's box.
    pdfGetPageCropBox(t.leaf[1], &r);
    EXPECT_EQ(r.left, 10 << 16);
    EXPECT_EQ(r.top, 100 << 16);
}

TEST(PageBoxes, InvertedBoxIsRepairedInTheDocument) {
    TestDoc d;
    CosObj page = CosNewDict(d.cos(), true, 1);
    CosObj box = numbers(d.cos(), {612, 792, 0, 0});
    CosDictPutKeyString(page, "MediaBox", box);
    ASFixedRect r;
    pdfGetPageMediaBox(page, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 612 << 16);
    // The array itself is read again, which shows that the corners were swapped in the document
    // and not just in the returned rectangle.
    double v[4];
    pdfGetNumberArray(box, v);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], 612);
    EXPECT_EQ(v[3], 792);
    CosObj other = numbers(d.cos(), {5.5, 0, 1, 9});
    double out[4];
    // Each axis is ordered by itself: 5.5 and 1 change places, while 0 and 9 are already in order.
    pdfGetRect(other, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 5.5);
    EXPECT_EQ(pdfRealValue(CosArrayGet(other, 2)), 5.5);
}

TEST(PageBoxes, PushingAKeyDownFavoursTheNearestAncestor) {
    TestDoc d;
    Tree t(d.cos());
    const ASAtom rotate = ASAtomFromString("Rotate");
    CosDictPut(t.root, rotate, integer(d.cos(), 90));
    CosDictPut(t.leaf[2], rotate, integer(d.cos(), 0));
    // The value 90 reaches leaf[1] through mid, while leaf[2] keeps its own 0.
    EXPECT_TRUE(pdfPushInheritedKey(d.cos(), t.root, rotate, CosNewNull()));
    EXPECT_FALSE(CosDictKnown(t.root, rotate));
    EXPECT_EQ(CosIntegerValue(CosDictGet(t.leaf[0], rotate)), 90);
    EXPECT_EQ(CosIntegerValue(CosDictGet(t.leaf[1], rotate)), 90);
    EXPECT_EQ(CosIntegerValue(CosDictGet(t.leaf[2], rotate)), 0);
    // The root no longer holds the key, so a second push has nothing to move and reports false.
    EXPECT_FALSE(pdfPushInheritedKey(d.cos(), t.root, rotate, CosNewNull()));
    EXPECT_EQ(CosIntegerValue(pdfGetInheritedKey(t.leaf[1], rotate)), 90);
}

TEST(PageBoxes, CyclesInThePageTreeEndWithAnError) {
    TestDoc d;
    Tree t(d.cos());
    CosDictPutKeyString(t.root, "Parent", t.mid); // root <-> mid
    ASFixedRect r;
    EXPECT_FALSE(pdfTry([&] { pdfGetPageMediaBox(t.leaf[1], &r); }));
    CosObj kids = CosDictGetKeyString(t.mid, "Kids");
    // Index 2 is one past the two existing kids, so this lengthens the array.
    CosArrayPut(kids, 2, t.root); // mid's kids lead back to root
    const ASAtom key = ASAtomFromString("UserUnit");
    CosDictPut(t.root, key, integer(d.cos(), 2));
    EXPECT_FALSE(pdfTry([&] { pdfPushInheritedKey(d.cos(), t.root, key, CosNewNull()); }));
}

TEST(PageBoxes, PageNumbersAndContentLengths) {
    TestDoc d(3);
    EXPECT_EQ(pdfPageNumber(d.pd(), d.page(2)), 2);
    // A dictionary outside the page tree, an object of another type and a page of another document
    // each give -1, while real pages count from 0.
    EXPECT_EQ(pdfPageNumber(d.pd(), CosNewDict(d.cos(), true, 1)), -1);
    EXPECT_EQ(pdfPageNumber(d.pd(), integer(d.cos(), 1)), -1);
    TestDoc other;
    EXPECT_EQ(pdfPageNumber(d.pd(), other.page(0)), -1);
    CosObj s1 = stream(d.cos(), "12345", CosNewDict(d.cos(), false, 1));
    CosObj s2 = stream(d.cos(), "abc", CosNewDict(d.cos(), false, 1));
    CosObj arr = CosNewArray(d.cos(), false, 3);
    CosArrayPut(arr, 0, s1);
    CosArrayPut(arr, 1, integer(d.cos(), 4));
    CosArrayPut(arr, 2, s2);
    // An array adds up its streams and skips other elements: 5 + 3 = 8, with the integer in the
    // middle counting nothing.
    EXPECT_EQ(pdfContentsLength(s1), 5);
    EXPECT_EQ(pdfContentsLength(arr), 8);
    EXPECT_EQ(pdfContentsLength(integer(d.cos(), 1)), 0);
}
