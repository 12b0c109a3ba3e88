#include "base/code_page.h"

#include <string>

#include <gtest/gtest.h>

TEST(CodePage, LanguageIndexesMapToWindowsCodePages) {
    const int expected[] = {1252, 936,  932,  949,  65001, 950,  1252, 1250,
                            1251, 1253, 1254, 1255, 1256,  1257, 1258, 874};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(codePageOfLanguage(i), expected[i]) << i;
    EXPECT_EQ(codePageOfLanguage(99), 0);
    EXPECT_EQ(codePageOfLanguage(-1), 0);
    EXPECT_EQ(languageIndexOfReportLanguage(11), 7);
    EXPECT_EQ(languageIndexOfReportLanguage(12), 7);
    EXPECT_EQ(languageIndexOfReportLanguage(6), 1);
    EXPECT_EQ(languageIndexOfReportLanguage(1), 0);
}

TEST(CodePage, ConvertsThroughTheLanguagesCodePage) {
    struct Case {
        const char* name;
        int lang;
        std::string narrow;
        std::wstring wide;
    };
    const Case cases[] = {
        {"plain", 0, "abc", L"abc"},
        {"1252", 0, "\xe9", L"\u00e9"},
        {"1251", 8, "\xc0\xe1", L"\u0410\u0431"},
        {"1253", 9, "\xe1", L"\u03b1"},
        {"936", 1, "\xd6\xd0", L"\u4e2d"},
        {"932", 2, "\x82\xa0", L"\u3042"},
        {"utf-8", 4, "Gr\xc3\xbcn", L"Gr\u00fcn"},
        {"ansi for 99", 99, "\xfc", L"\u00fc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(languageToWide(c.lang, c.narrow), c.wide);
        EXPECT_EQ(wideToLanguage(c.lang, c.wide), c.narrow);
    }
    EXPECT_EQ(wideToLanguage(8, L"a\u4e2db"), "a?b");
    // A broken double-byte sequence gives "?" and the rest still converts.
    EXPECT_EQ(languageToWide(1, "\xd6"), L"?");
    wchar_t wide[4];
    EXPECT_EQ(textToWide(0, "abcdef", 6, wide, 4), 3);
    EXPECT_EQ(std::wstring(wide), L"abc");
    char narrow[16];
    EXPECT_EQ(textToUTF8(0, "Gr\xfcn", 0, narrow, sizeof narrow), 5);
    EXPECT_EQ(std::string(narrow), "Gr\xc3\xbcn");
}

TEST(CodePage, RecognisesUtf8) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"plain", false}, {"\xc3\xa9", true},      {"\xc3\x28", false}, {"\xf5", false},
        {"", false},      {"a\xe2\x82\xac", true}, {"\xe2\x82", false}, {"\xf0\x9f\x98\x80", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isValidUTF8(c.text.c_str(), c.text.size()), c.valid);
    }
    EXPECT_FALSE(isValidUTF8(nullptr, 0));
}
