/*
 * Checks WString against fixed examples: conversion between UTF-8, UTF-16 and wide text,
 * replacement of malformed UTF-8, searching and splitting, and reading integers. The conversion
 * rows go in as UTF-8 and as wide text and come out in all three forms.
 */
#include "jdf/wstring.h"

#include <gtest/gtest.h>

using JDF::WString;

TEST(WString, ConvertsBetweenUtf8Utf16AndWide) {
    struct Case {
        const char* utf8;
        std::u16string utf16;
        std::wstring wide;
    };
    // The last row lies beyond U+FFFF, so its four UTF-8 bytes become a surrogate pair, two units,
    // in UTF-16.
    const Case cases[] = {
        {"", u"", L""},
        {"abc", u"abc", L"abc"},
        {"a\xC3\xA9z", u"a\u00E9z", L"a\u00E9z"},
        {"\xE2\x82\xAC", u"\u20AC", L"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600", L"\U0001F600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        WString s(c.utf8);
        EXPECT_EQ(s.str(), c.utf16);
        EXPECT_EQ(s.getUTF8(), c.utf8);
        EXPECT_EQ(s.getWide(), c.wide);
        EXPECT_EQ(WString(c.wide), s);
    }
}

TEST(WString, ReplacesInvalidUtf8) {
    // The literal is split because a hex escape swallows following hex digits, and 'b' is one.
    EXPECT_EQ(WString("a\xFF"
                      "b")
                  .str(),
              u"a\uFFFDb");
    // A lead byte with nothing after it gives one replacement character.
    EXPECT_EQ(WString("\xC3").str(), u"\uFFFD");
    // Overlong form of '/'.
    EXPECT_EQ(WString("\xC0\xAF").str(), u"\uFFFD");
}

TEST(WString, ComparesAndSearches) {
    WString s("Multipart/Related; boundary=x");
    EXPECT_TRUE(s.startsWith("Multipart"));
    EXPECT_TRUE(s.endsWith("=x"));
    // "Multipart/Related" has 9 + 1 + 7 = 17 characters, so substring(0, 17) below gives exactly
    // that part.
    EXPECT_EQ(s.indexOf(u';'), 17);
    EXPECT_EQ(s.indexOf(WString("zz")), -1);
    EXPECT_TRUE(WString("multipart/related").equalsIgnoreCase(s.substring(0, 17)));
    EXPECT_EQ(WString("  a b \t").trim(), WString("a b"));
    // Runs of separators count as one and those at the ends give no empty tokens.
    auto t = WString("  GET  /x\tHTTP/1.1 ").tokenize(" \t");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2], WString("HTTP/1.1"));
}

TEST(WString, ReadsIntegersByTheAtoiRule) {
    struct Case {
        const char* text;
        long long value;
    };
    // Leading blanks are skipped, reading stops at the first character that is no digit, no digits
    // give 0, and a number too large stops at the highest long long.
    const Case cases[] = {{"42", 42},
                          {"  17abc", 17},
                          {"-5", -5},
                          {"x1", 0},
                          {"", 0},
                          {"+8", 8},
                          {"99999999999999999999999", 0x7FFFFFFFFFFFFFFFLL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WString(c.text).toLongLong(), c.value);
    }
}
