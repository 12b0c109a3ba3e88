/*
 * Checks the values a placed page and a dynamic mark derive from their constructor arguments,
 * using literal inputs only. For PlacedPDF these are the rotation read from the matrix, the
 * defaults for absent arguments, the independence of copies, and the geometry of the clip
 * rectangle. For DynamicMark they are how a null-separated text is split into entries and how a
 * list value is found among them.
 */
#include "marks_replacer/placed_pdf.h"

#include <gtest/gtest.h>

#include "marks_replacer/dynamic_mark.h"

namespace {

// Passes a null comment but an empty page object ID, so that one object covers both ways of
// leaving a text out.
PlacedPDF placedAt(const double* matrix, const double* clip = nullptr) {
    return PlacedPDF(FilePath("/jobs/a.pdf"), 2, PlacedPDF::Kind::Content, SheetSide::Front, matrix,
                     clip, nullptr, L"a.pdf", L"P1", L"List", nullptr, L"", 7);
}

} // namespace

// The off-diagonal terms decide first: a positive second element gives 90 and a negative one 270,
// whatever the scale. A half turn needs both diagonal terms negative, so the mirror (-1, 0, 0, 1)
// counts as unrotated.
TEST(PlacedPDF, RotationFollowsTheQuarterTurnOfTheMatrix) {
    struct Case {
        double m[6];
        int rotation;
    } cases[] = {
        {{0, 1, -1, 0, 10, 20}, 90},   {{0, -1, 1, 0, 10, 20}, 270},
        {{-1, 0, 0, -1, 10, 20}, 180}, {{-1, 0, 0, 1, 0, 0}, 0},
        {{1, 0, 0, 1, 0, 0}, 0},       {{0.5, 0, 0, 0.5, 3, 4}, 0},
        {{0, 0.05, -0.05, 0, 0, 0}, 0}, // below the 0.1 threshold
        {{0, -2, 2, 0, 0, 0}, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        EXPECT_EQ(placedAt(c.m).rotation(), c.rotation);
    }
    EXPECT_EQ(placedAt(nullptr).rotation(), 0);
}

// A single 360 is added or subtracted, so results are in range only for inputs within one turn of
// it: 450 becomes 90, but 720 becomes 360 and -361 becomes -1. Each call starts from its argument,
// not from the previous rotation, so one object can serve all cases.
TEST(PlacedPDF, SetRotationCorrectsByOneTurnOnly) {
    struct Case {
        int in, out;
    } cases[] = {{-90, 270}, {450, 90}, {360, 0}, {0, 0},     {359, 359},
                 {-360, 0},  {719, 359}, {720, 360}, {-361, -1}, {360 - 90, 270}};
    PlacedPDF p = placedAt(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        p.setRotation(c.in);
        EXPECT_EQ(p.rotation(), c.out);
    }
}

TEST(PlacedPDF, ValueConstructorDefaultsAndCopy) {
    const double m[6] = {0, 1, -1, 0, 100, 50};
    const double clip[4] = {10, 20, 110, 220};
    PlacedPDF p = placedAt(m, clip);
    // Until a trim matrix is set, it equals the placement matrix. Setting it to null later gives
    // the identity instead, not the placement matrix again.
    EXPECT_EQ(p.trimMatrix(), p.matrix());
    EXPECT_TRUE(p.bleedUse);
    EXPECT_FALSE(p.postScriptFile);
    EXPECT_EQ(p.document, nullptr);
    EXPECT_EQ(p.finalPageBox(), nullptr);
    EXPECT_EQ(p.amount + p.layoutID + p.foldingID, 0);
    // Empty and null texts are absent alike.
    EXPECT_EQ(p.comment(), nullptr);
    EXPECT_EQ(p.pageObjID(), nullptr);
    EXPECT_STREQ(p.posName(), L"P1");
    EXPECT_EQ(p.clipPath(), nullptr);

    const PlacedPDF defaults = placedAt(nullptr);
    EXPECT_EQ(defaults.clip(), PlacedPDF::kDefaultClip);
    EXPECT_EQ(defaults.matrix(), (PlacedPDF::Matrix{1, 0, 0, 1, 0, 0}));

    const double trim[6] = {1, 0, 0, 1, 5, 5};
    p.setTrimMatrix(trim);
    const double pmb[4] = {0, 0, 595, 842};
    p.setPageMediaBox(pmb);
    p.setTitle(L"Title");
    p.setAuthor(L"");
    p.amount = 500;
    p.setRotation(450);
    const PlacedPDF copy(p);
    EXPECT_EQ(copy.trimMatrix()[4], 5);
    ASSERT_NE(copy.pageMediaBox(), nullptr);
    EXPECT_EQ(copy.pageMediaBox()[3], 842);
    EXPECT_EQ(copy.pageTrimBox(), nullptr); // the block exists, this box is unset
    EXPECT_STREQ(copy.title(), L"Title");
    EXPECT_EQ(copy.author(), nullptr);
    EXPECT_EQ(copy.amount, 500);
    EXPECT_EQ(copy.rotation(), 90);
    EXPECT_EQ(copy.file.narrow(), "/jobs/a.pdf");
    p.setTrimMatrix(nullptr);
    EXPECT_EQ(p.trimMatrix(), (PlacedPDF::Matrix{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(copy.trimMatrix()[4], 5); // the copy owns its own values
}

// Rectangles that merely touch are disjoint, and the answer must be the same from either side. The
// distance is the horizontal excess plus the vertical one, not the straight line: (103, 104) lies
// 3 and 4 outside the square, giving 7 rather than 5. Points inside or on the edge give 0.
TEST(PlacedPDF, DisjointAndDistanceUseTheClipRectangle) {
    const double a[4] = {0, 0, 100, 100};
    const PlacedPDF p = placedAt(nullptr, a);
    struct Case {
        double clip[4];
        bool disjoint;
    } cases[] = {
        {{100, 0, 200, 100}, true},  // shares the right edge
        {{0, 100, 100, 200}, true},  // shares the top edge
        {{-50, -50, 0, 0}, true},    // touches a corner
        {{99, 99, 200, 200}, false}, // overlaps a corner
        {{10, 10, 20, 20}, false},   // inside
        {{-10, -10, 200, 200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip[0]);
        const PlacedPDF q = placedAt(nullptr, c.clip);
        EXPECT_EQ(p.isDisjoint(q), c.disjoint);
        EXPECT_EQ(q.isDisjoint(p), c.disjoint);
    }
    struct Point {
        double x, y, d;
    } points[] = {{50, 50, 0}, {103, 104, 7}, {-3, 50, 3}, {50, -4, 4}, {0, 100, 0}, {-1, -2, 3}};
    for (const Point& pt : points) {
        SCOPED_TRACE(pt.d);
        EXPECT_DOUBLE_EQ(p.distanceTo(pt.x, pt.y), pt.d);
    }
}

TEST(DynamicMark, ListValuesAreLookedUpEntryByEntry) {
    // The literal is split after each \0 because "\01" in one piece would be read as a single
    // octal escape. The terminator the language adds after the last \0 forms the double null that
    // ends the list.
    const wchar_t list[] = L"A\0" L"1\0" L"B\0" L"2\0" L"AB\0";
    const DynamicMark m(L"$[plate]", DynamicMark::kTypeList, list, DynamicMark::kPoints);
    struct Case {
        const wchar_t* key;
        // The search compares whole entries one at a time and returns the entry after the match,
        // without treating keys and values as pairs. So "1", itself a value, finds "B", and "AB",
        // the last entry, has nothing after it and gives an empty text.
        const wchar_t* value;
    } cases[] = {{L"B", L"2"}, {L"1", L"B"}, {L"A", L"1"}, {L"C", L""}, {L"AB", L""}, {L"", L""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.key)));
        EXPECT_EQ(m.findListValue(c.key), c.value);
    }
    const DynamicMark copy(m);
    EXPECT_EQ(copy.entries().size(), 5u);
    EXPECT_EQ(copy.findListValue(L"B"), L"2");
    EXPECT_EQ(copy.unit(), DynamicMark::kPoints);
}

TEST(DynamicMark, PlainValueKeepsItsFirstTextAndNoValueIsEmpty) {
    const wchar_t twoTexts[] = L"Job 1\0ignored\0";
    const DynamicMark m(L"$[JobName]", 0, twoTexts, 0);
    EXPECT_TRUE(m.hasValue());
    EXPECT_EQ(m.value(), L"Job 1");
    // A mark that is not of the list type has nothing to look up, even when the key equals its
    // value.
    EXPECT_EQ(m.findListValue(L"Job 1"), L"");
    const DynamicMark none(L"$[PageName]", 4, nullptr, 0);
    EXPECT_FALSE(none.hasValue());
    EXPECT_EQ(none.value(), L"");
    EXPECT_EQ(none.findListValue(L"x"), L"");
    // An empty text yields no entries at all, rather than one empty entry.
    const DynamicMark emptyList(L"$[p]", DynamicMark::kTypeList, L"", 0);
    EXPECT_TRUE(emptyList.entries().empty());
}
