/*
 * Runs small path, numeral and page range functions over tables of input and expected output. The
 * path and numeral functions write into a caller's buffer of given capacity and also return a
 * result, and both are checked. Buffers and out parameters start with junk, so a function that
 * leaves them unwritten is caught.
 */
#include "base/doc_helpers.h"

#include <string>

#include <gtest/gtest.h>

TEST(DocHelpers, ResolvesRelativePaths) {
    struct Case {
        const char* base;
        const char* rel;
        bool ok;
        const char* out;
    };
    // The base loses its file name, then each ../ removes one more folder: C:\docs\a.pdf becomes
    // C:\docs\, then C:\, and the join gives C:/img/b.png with forward slashes. A false result
    // means nothing was resolved, and the output is then the relative path exactly as given.
    const Case cases[] = {
        {"C:\\docs\\a.pdf", "../img/b.png", true, "C:/img/b.png"},
        {"C:\\a.pdf", "../b.png", true, "C:b.png"}, // the drive's colon separates
        {"C:\\docs\\a.pdf", "./b.png", false, "./b.png"},
        {"C:\\docs\\a.pdf", "b/c.png", true, "C:/docs/b/c.png"},
        {"/home/u/docs/a.pdf", "../img/b.png", true, "/home/u/img/b.png"},
        {"/home/u/docs/a.pdf", "..\\..\\x\\b.png", true, "/home/x/b.png"},
        {"/a.pdf", "../../b.png", false, "../../b.png"}, // above the root
        {"a.pdf", "b.png", false, "b.png"},              // no separator in the base
        {"x:y/a.pdf", "b.png", true, "x:y/b.png"},       // ":" only in a drive form
        {"/docs/a.pdf", "/abs/b.png", false, "/abs/b.png"},
        {"/docs/a.pdf", "D:\\b.png", false, "D:\\b.png"},
        {"/docs/a.pdf", "", false, ""},
        {"", "b.png", false, "b.png"},
        {"/docs/a.pdf", "../", false, "../"}, // nothing follows the "../"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.rel);
        char out[64] = "junk";
        EXPECT_EQ(resolveRelativePath(c.base, c.rel, out, sizeof out), c.ok);
        EXPECT_STREQ(out, c.out);
    }
    // No room: unchanged when that fits, else empty; never past the capacity.
    char small[8] = "1234567";
    // The joined path needs 19 bytes with its NUL and there are 8, but "b.png" needs only 6, so it
    // is copied unchanged.
    EXPECT_FALSE(resolveRelativePath("/long/folder/a.pdf", "b.png", small, 8));
    EXPECT_STREQ(small, "b.png");
    char tiny[4] = "123";
    // Here even the unchanged name needs 9 bytes, more than the 4 available, so the output is
    // empty and not a cut-off name.
    EXPECT_FALSE(resolveRelativePath("/l/a.pdf", "bbbb.png", tiny, 4));
    EXPECT_STREQ(tiny, "");
}

TEST(DocHelpers, MakesRelativePaths) {
    struct Case {
        const char* from;
        const char* to;
        bool ok;
        const char* out;
    };
    const Case cases[] = {
        {"C:\\a\\b\\doc.pdf", "C:\\a\\c\\x.pdf", true, "../c/x.pdf"},
        {"C:\\a\\doc.pdf", "C:\\a\\sub\\x.pdf", true, "sub/x.pdf"},
        {"C:\\a.pdf", "D:\\b.pdf", false, "D:\\b.pdf"},
        {"C:\\a.pdf", "C:\\b.pdf", true, "b.pdf"},
        {"/home/u/a/doc.pdf", "/home/u/b/c/x.pdf", true, "../b/c/x.pdf"},
        {"/a.pdf", "/b.pdf", true, "b.pdf"},
        {"/home/u/doc.pdf", "/home/u/doc2/x.pdf", true, "doc2/x.pdf"},
        {"rel/a.pdf", "rel/b.pdf", true, "b.pdf"},
        {"/x/a.pdf", "/y\xff/b.pdf", false, "/y\xff/b.pdf"}, // not UTF-8
        {"", "/b.pdf", false, "/b.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        char out[64] = "junk";
        EXPECT_EQ(makeRelativePath(c.from, c.to, out, sizeof out), c.ok);
        EXPECT_STREQ(out, c.out);
    }
}

TEST(DocHelpers, WritesRomanNumerals) {
    struct Case {
        int value;
        NumeralCase letters;
        const char* out;
    };
    constexpr NumeralCase upper = NumeralCase::Upper, lower = NumeralCase::Lower;
    // The return value is the number of letters, and 0 for zero or negative values. 1994 splits
    // into 1000, 900, 90 and 4, giving M, CM, XC and IV. Values from 4000 up simply repeat M.
    const Case cases[] = {
        {1994, upper, "MCMXCIV"}, {49, lower, "xlix"}, {3999, upper, "MMMCMXCIX"},
        {4000, upper, "MMMM"},    {1, upper, "I"},     {8, upper, "VIII"},
        {444, upper, "CDXLIV"},   {0, upper, ""},      {-5, upper, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        char out[32] = "junk";
        EXPECT_EQ(romanNumeral(c.value, out, sizeof out, c.letters),
                  int(std::string(c.out).size()));
        EXPECT_STREQ(out, c.out);
    }
    // A numeral that does not fit is not written in part.
    char small[4] = "abc";
    // The numeral has 13 letters and needs 14 bytes with its NUL.
    EXPECT_EQ(romanNumeral(1888, small, sizeof small, NumeralCase::Upper), 0); // MDCCCLXXXVIII
    EXPECT_STREQ(small, "");
    // This value would take two million letters M, so the length check must cope with sizes far
    // beyond the buffer.
    EXPECT_EQ(romanNumeral(2000000000, small, sizeof small, NumeralCase::Upper), 0);
}

TEST(DocHelpers, ResolvesPageRanges) {
    struct Case {
        int pages, current, mode, first, last;
        int outFirst, outLast, step;
    };
    // Page numbers count from 0. Mode 0 takes the current page alone and ignores the requested
    // range; mode 1 clamps the range, so -5 to 20 becomes 0 to 9. Modes 2 and 3 step by 2 and move
    // the start up to the next odd or even index: mode 3 from 3 starts at 4. The end is not moved
    // to match.
    const Case cases[] = {
        {10, 4, 2, 0, 9, 1, 9, 2},    {10, 4, 3, 3, 9, 4, 9, 2}, {10, 4, 1, -5, 20, 0, 9, 1},
        {10, 4, 0, 1, 2, 4, 4, 1},    {10, 4, 3, 2, 9, 2, 9, 2}, {10, 4, 2, 1, 9, 1, 9, 2},
        {10, 12, 0, 0, 0, 12, 12, 1}, // the current page is not clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " first " << c.first);
        int first = -1, last = -1, step = -1;
        resolvePageRange(c.pages, c.current, c.mode, &first, &last, &step, c.first, c.last);
        EXPECT_EQ(first, c.outFirst);
        EXPECT_EQ(last, c.outLast);
        EXPECT_EQ(step, c.step);
    }
}
