/*
 * Checks byte strings that may contain NUL bytes: reading numbers from them, searching, converting
 * between UTF-8, Windows-1252 and wide text, and turning file URLs into paths. Most operations
 * work in place on bytes, so a test converts or edits one string step by step and checks it after
 * each step. The conversions run under a foreign locale to show that their result doesn't depend
 * on it.
 */
#include "base/obj_string.h"

#include "base/text_convert.h"
#include "foreign_locale.h"

#include <gtest/gtest.h>

TEST(ObjString, NumericValue) {
    // Digits are read as a decimal number, held at INT32_MAX if too large. Other text gives the
    // plain sum of its bytes, 97 + 98 = 195, or with hash a sum where the earlier part is
    // multiplied by 3, 389 for the same text.
    struct Case {
        const char* text;
        bool hash;
        int want;
    } cases[] = {{"0042", false, 42}, {"ab", true, 97 * 3 + 98},
                 {"ab", false, 195},  {"", false, 0},
                 {"", true, 0},       {"99999999999", false, INT32_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ObjString(c.text).numericValue(c.hash), c.want);
    }
    // the hash stays below 666,000,000
    std::string longText(5000, '\xFF');
    int h = ObjString(longText).numericValue(true);
    EXPECT_GE(h, 0);
    EXPECT_LT(h, 666000000);
}

TEST(ObjString, ScanIntsFillsDefaults) {
    int v[4];
    // The last argument is the offset to start from; 7 skips "$[ZIRA:". Slots without a number get
    // the default 99, and the result counts only the numbers found.
    EXPECT_EQ(ObjString("$[ZIRA:12,-2,1]").scanInts(4, v, 99, 7), 3);
    EXPECT_EQ(v[0], 12);
    EXPECT_EQ(v[1], -2);
    EXPECT_EQ(v[2], 1);
    EXPECT_EQ(v[3], 99);
    // A minus sign counts only directly before a digit. In "- 7" a space lies between, so the
    // value is 7.
    EXPECT_EQ(ObjString("a+5 b - 7x").scanInts(4, v, 0, 0), 2);
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(v[1], 7);
    // A start offset past the end finds nothing and is no error.
    EXPECT_EQ(ObjString("1 2 3").scanInts(2, v, 0, 100), 0);
}

TEST(ObjString, ContainsAndEquals) {
    ObjString s(std::string_view("ab\0cd", 5));
    EXPECT_EQ(s.length(), 5);
    EXPECT_TRUE(s.contains("ab"));
    EXPECT_FALSE(s.contains("cd")); // the C-string form stops at the first NUL
    EXPECT_TRUE(s.contains("cd", 2));
    EXPECT_TRUE(s.contains("b\0c", 3));
    EXPECT_TRUE(s.contains("", 0));
    EXPECT_FALSE(s.contains("abc"));
    EXPECT_TRUE(s.equals(ObjString(std::string_view("ab\0cd", 5))));
    EXPECT_FALSE(s.equals(ObjString("ab")));
    // Empty text counts as a number, which fits its numericValue of 0.
    EXPECT_TRUE(ObjString("").isNumber());
    EXPECT_FALSE(ObjString("1a").isNumber());
    s.setBytes("xyz", 2);
    EXPECT_EQ(s.bytes, "xy");
    s.appendText("!");
    s.appendString(ObjString("?"));
    EXPECT_EQ(std::string(s.data()), "xy!?");
}

TEST(ObjString, ConvertsBetweenUtf8AndAnsiInAnyLocale) {
    fptest::ForeignLocale german;
    ASSERT_TRUE(german.active());
    ObjString plain("plain text");
    EXPECT_TRUE(plain.toUtf8());
    EXPECT_TRUE(plain.toAnsi());
    EXPECT_EQ(plain.bytes, "plain text");
    ObjString euro("\x80 5,- \xE9"); // Windows-1252: euro sign, e acute
    EXPECT_TRUE(euro.toUtf8());
    EXPECT_EQ(euro.bytes, "\xE2\x82\xAC 5,- \xC3\xA9");
    EXPECT_TRUE(euro.toAnsi());
    EXPECT_EQ(euro.bytes, "\x80 5,- \xE9");
    // A length of 0 takes the text up to its terminator, while the 2 below cuts off "xyz". The
    // last argument chooses UTF-8 over the ANSI code page.
    ObjString wide(L"\u20ac\u4e2d", 0, false);
    EXPECT_EQ(wide.bytes, "\x80?"); // not in the code page: '?'
    ObjString wide8(L"\u20ac\u4e2dxyz", 2, true);
    EXPECT_EQ(wide8.bytes, "\xE2\x82\xAC\xE4\xB8\xAD");
    ObjString xml("a&lt;b&#8364;&amp;&#233;");
    EXPECT_TRUE(xml.xmlToAnsi());
    EXPECT_EQ(xml.bytes, "a<b\x80&\xE9");
}

TEST(ObjString, FileUrlToPath) {
    // Before a drive letter all slashes go, and C| becomes C:. A path from the root keeps one
    // slash, a server name gets two whether it follows two slashes or five, and text without
    // slashes after "file:" stays as it is.
    struct Case {
        const char* url;
        const char* want;
    } cases[] = {
        {"file:///C:/jobs/a.pdf", "C:/jobs/a.pdf"},
        {"file:///C|/jobs/a.pdf", "C:/jobs/a.pdf"},
        {"file:///home/anna/a.pdf", "/home/anna/a.pdf"},
        {"file://server/share/a.pdf", "//server/share/a.pdf"},
        {"file://///server/share/a.pdf", "//server/share/a.pdf"},
        {"file://C:\\x\\y.pdf", "C:/x/y.pdf"},
        {"file:", "file:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ObjString s(c.url);
        s.fileUrlToPath();
        EXPECT_EQ(s.bytes, c.want);
    }
}
