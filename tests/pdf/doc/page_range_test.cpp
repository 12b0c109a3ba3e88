/*
 * Checks page selections, written as 1-based text, against the 0-based page indices that a range
 * hands back. Two helpers read a range in both forms, as its formatted text and as the pages met
 * by stepping through it, so a case can hold these views against each other and against count and
 * pageAt. The cases go from parsing and refused texts through modes and changed page counts to
 * masks and copies. Each builds its own ranges, so none depends on another having run.
 */
#include "pdf/doc/page_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string text(const PageRange& r) {
    return r.format().get();
}

std::vector<int> pages(const PageRange& r) {
    std::vector<int> out;
    // Starting from -1 finds the first selected page. The test is p >= 0, so page 0 is collected
    // and -1 ends the walk.
    for (int p = r.nextPage(-1); p >= 0; p = r.nextPage(p))
        out.push_back(p);
    return out;
}

} // namespace

TEST(PageRange, NewRangeSelectsAllPages) {
    PageRange r(10, 3);
    EXPECT_EQ(r.mode(), PageRange::kPageList);
    EXPECT_EQ(r.first(), 0);
    EXPECT_EQ(r.last(), 9);
    EXPECT_EQ(r.count(), 10);
    EXPECT_EQ(text(r), "1-10");
}

TEST(PageRange, ParsesSortsClampsAndMerges) {
    struct Case {
        const char* in;
        const char* out;
        std::vector<int> pages;
    } cases[] = {
        {"5,1-3", "1-3,5", {0, 1, 2, 4}},
        {"1-3,2-8", "1-8", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"1-10,3-4", "1-10", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"3,4", "3-4", {2, 3}},
        {"7-", "7-10", {6, 7, 8, 9}},
        {"12", "10", {9}},
        {"8-6", "6-8", {5, 6, 7}},
        {"0", "1", {0}},
        {"2-0", "2-10", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"1,3,5,7", "1,3,5,7", {0, 2, 4, 6}},
    };
    // Ten pages bound the cases: 12 clamps to page 10, and a lone 0 becomes page 1, but 0 as the
    // end in 2-0 means the last page.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        PageRange r(10, 0);
        ASSERT_TRUE(r.parse(c.in));
        EXPECT_EQ(text(r), c.out);
        EXPECT_EQ(pages(r), c.pages);
        EXPECT_EQ(r.count(), static_cast<int>(c.pages.size()));
        for (size_t k = 0; k < c.pages.size(); ++k)
            EXPECT_EQ(r.pageAt(static_cast<int>(k)), c.pages[k]);
        EXPECT_EQ(r.pageAt(r.count()), -1);
        EXPECT_EQ(r.pageAt(-1), -1);
    }
}

TEST(PageRange, RejectsMalformedTextsAndKeepsTheRange) {
    for (const char* bad :
         {"1-3-5", ",1", "1,", "1,,2", "a", "", "-3", "1--2", "1 2", "5--", "1-2-"}) {
        SCOPED_TRACE(bad);
        PageRange r(10, 0);
        ASSERT_TRUE(r.parse("2-4"));
        // Copied after a good parse, so a refused text that changed the range partway would show.
        const PageRange before(r);
        EXPECT_FALSE(PageRange::isValidText(bad));
        EXPECT_FALSE(r.parse(bad));
        EXPECT_TRUE(r == before);
    }
    EXPECT_FALSE(PageRange::isValidText(nullptr));
}

TEST(PageRange, EvenAndOddModes) {
    // The bounds 0 and 4 are indices; mode 2 keeps 1 and 3, so last is 3, not 4.
    PageRange even(10, 2, 0, 4, 0);
    EXPECT_EQ(even.first(), 1);
    EXPECT_EQ(even.last(), 3);
    EXPECT_EQ(even.count(), 2);
    EXPECT_EQ(pages(even), (std::vector<int>{1, 3}));
    PageRange odd(10, 3, 0, 4, 0);
    EXPECT_EQ(odd.count(), 3);
    EXPECT_EQ(pages(odd), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(odd.pageAt(2), 4);
    // A single page in an even or odd mode is selected whatever its parity.
    PageRange single(10, 0);
    single.setRange(2, 3, 3);
    EXPECT_EQ(single.mode(), PageRange::kPageList);
    EXPECT_EQ(pages(single), (std::vector<int>{3}));
}

TEST(PageRange, OnePageDocumentIsAlwaysCurrentPage) {
    PageRange r(1, 0);
    r.setRange(1, 0, 5);
    EXPECT_EQ(r.mode(), PageRange::kCurrentPage);
    EXPECT_EQ(r.current(), 0);
    EXPECT_EQ(r.intervalCount(), 1);
    EXPECT_EQ(text(r), "1");
    EXPECT_TRUE(r.parse("1"));
    EXPECT_EQ(r.mode(), PageRange::kCurrentPage);
    EXPECT_EQ(r.count(), 1);
}

TEST(PageRange, SetNumPagesKeepsPartialSelections) {
    PageRange all(10, 0);
    all.setNumPages(12);
    EXPECT_EQ(text(all), "1-12");
    PageRange part(10, 0);
    ASSERT_TRUE(part.parse("2-5"));
    // Only a selection of all pages grows with the document; 2-5 stays, then loses its end at 3
    // pages.
    part.setNumPages(12);
    EXPECT_EQ(text(part), "2-5");
    part.setNumPages(3);
    EXPECT_EQ(text(part), "2-3");
}

TEST(PageRange, MasksAndCopies) {
    PageRange r(8, 0);
    const uint8_t mask[8] = {1, 1, 0, 0, 1, 0, 1, 1};
    ASSERT_TRUE(r.setFromMask(mask));
    EXPECT_EQ(text(r), "1-2,5,7-8");
    auto back = r.getMask();
    EXPECT_EQ(std::vector<uint8_t>(back.get(), back.get() + 8),
              std::vector<uint8_t>(mask, mask + 8));
    const uint8_t none[8] = {};
    EXPECT_FALSE(r.setFromMask(none));
    EXPECT_EQ(text(r), "1-2,5,7-8");
    PageRange copy(r);
    EXPECT_TRUE(copy == r);
    PageRange assigned(3, 0);
    assigned = r;
    EXPECT_TRUE(assigned == r);
    // Moving an end leaves one unbroken interval, so the gap at page 6 is filled. A last page
    // before the first then pulls the first along, leaving page 2.
    assigned.setFirst(2);
    EXPECT_TRUE(assigned != r);
    EXPECT_EQ(text(assigned), "3-8");
    assigned.setLast(1);
    EXPECT_EQ(text(assigned), "2");
    EXPECT_EQ(r.nextPage(r.last()), -1);
    EXPECT_EQ(r.nextPage(1), 4);
}
