#include "jdf/jdf_number_list.h"

#include "jdf/exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace JDF;

TEST(WString, NumbersTakeTheShortestTextThatReadsBack) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-2.5, "-2.5"},
        {595.276, "595.276"},
        {210000 * 72.0 / 25400, "595.2755905511812"},
        {297000 * 72.0 / 25400, "841.8897637795276"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-5, "1e-05"},
        {123456789012.0, "123456789012"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WString t = WString::valueOf(c.v);
        EXPECT_EQ(t, WString(c.text));
        EXPECT_EQ(t.toDouble(), c.v);
    }
}

TEST(WString, StrictNumbersRefuseEverythingElse) {
    for (const char* bad :
         {"", " ", "1.5x", "x", "nan", "inf", "-inf", "1e400", "1,5", "--1", "0x10", "1 2"})
        EXPECT_THROW(WString(bad).toDouble(), IllegalArgumentException) << bad;
    EXPECT_EQ(WString(" +12.5 ").toDouble(), 12.5);
    EXPECT_EQ(WString("2000000000").toIntegerStrict(), 2000000000);
    for (const char* bad : {"3000000000", "1.0", "", "7a"})
        EXPECT_THROW(WString(bad).toIntegerStrict(), IllegalArgumentException) << bad;
}

TEST(JDFNumberList, FixedFormsNeedTheirCountOfFiniteNumbers) {
    EXPECT_EQ(JDFRectangle("0 0 595.276 841.89").GetUrx(), 595.276);
    EXPECT_EQ(JDFMatrix("1 0 0 1 10 -20").GetF(), -20);
    EXPECT_EQ(JDFXYPair(" 3\t4 ").GetY(), 4);
    struct Bad {
        const char* text;
        int count;
    } bad[] = {{"0 0 1", 4},     {"0 0 1 1 1", 4}, {"0 0 NaN 1", 4}, {"a b c d", 4},
               {"1 0 0 1 0", 6}, {"1", 2},         {"", 2}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        if (b.count == 4)
            EXPECT_THROW(JDFRectangle{WString(b.text)}, IllegalArgumentException);
        else if (b.count == 6)
            EXPECT_THROW(JDFMatrix{WString(b.text)}, IllegalArgumentException);
        else
            EXPECT_THROW(JDFXYPair{WString(b.text)}, IllegalArgumentException);
    }
    // A non-finite number never becomes text.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_THROW(JDFRectangle(0, 0, inf, 1), IllegalArgumentException);
    JDFRectangle r(0, 0, 1, 1);
    EXPECT_THROW(r.SetUrx(std::nan("")), IllegalArgumentException);
    EXPECT_EQ(r.GetString(), WString("0 0 1 1"));
}

TEST(JDFIntegerRangeList, ReadsCountsAndWritesRanges) {
    JDFIntegerRangeList list("0~3 6 8~-1");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].GetRight(), 3);
    EXPECT_EQ(list[1].GetLeft(), 6);
    EXPECT_EQ(list[2].GetRight(), -1);
    EXPECT_EQ(list.GetString(), WString("0~3 6 8~-1"));
    EXPECT_EQ(list.GetElementCount(10), 4 + 1 + 2);
    EXPECT_EQ(JDFIntegerRangeList("-3~-1").GetString(), WString("-3~-1"));
    EXPECT_THROW(JDFIntegerRangeList("1~x"), IllegalArgumentException);
    // Blanks may surround the tilde.
    struct Case {
        const char* text;
        const char* written;
    } spaced[] = {{"0 ~ 3 6", "0~3 6"}, {"0 ~3", "0~3"}, {"2~ -1 4", "2~-1 4"}, {" 5 ", "5"}};
    for (const Case& c : spaced) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JDFIntegerRangeList(c.text).GetString(), WString(c.written));
    }
    EXPECT_THROW(JDFIntegerRangeList("1 ~ 2 ~ 3"), IllegalArgumentException);
    EXPECT_THROW(JDFIntegerRangeList("1 ~"), IllegalArgumentException);
    EXPECT_EQ(JDFIntegerList("0 2 5").GetString(), WString("0 2 5"));
    EXPECT_TRUE(JDFIntegerList("0 2 5").Contains(2));
}

TEST(WString, EscapesAndUnescapesCodeUnits) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"a b", u"a%20b"},    {u"x#1", u"x%231"}, {u"\u00e4", u"%E4"},
        {u"\u4e2d", u"%4E2D"}, {u"50%", u"50%"},
    };
    for (const Case& c : cases) {
        WString e = WString(c.in).escape(" #");
        EXPECT_EQ(e, WString(c.out));
        // Two-digit escapes read back; a wider code unit does not.
        bool narrow = true;
        const WString in(c.in);
        for (char16_t ch : in.str())
            narrow = narrow && ch <= 0xFF;
        if (narrow) {
            EXPECT_EQ(WString(c.out).unEscape(), WString(c.in));
        }
    }
    EXPECT_EQ(WString(u"%%41%4").unEscape(), WString(u"%41%4"));
}
