/*
 * Checks the conversions between wide, UTF-8, UTF-16 and ANSI text, together with XML unescaping
 * and a digit test. Input that cannot be decoded has to yield U+FFFD instead of an error. The ANSI
 * code page is a setting shared by the calls, so the test that changes it also sets it back.
 */
#include "base/text_convert.h"

#include "foreign_locale.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(TextConvert, XmlUnescapeInPlace) {
    struct Case {
        const char* in;
        std::string want;
    } cases[] = {
        {"a&lt;b&#8364;", "a<b\xE2\x82\xAC"},
        {"&amp;&gt;&quot;&apos;", "&>\"'"},
        {"no refs", "no refs"},
        {"&unknown; & &#", "&unknown; & &#"},
        {"&#65;&#66", "AB"},
        {"&#99999999;", "\xEF\xBF\xBD"}, // beyond one UTF-16 unit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string buf(c.in);
        // The result overwrites the input and only its new length is returned. The 13 bytes of the
        // first row shrink to 6: a, the less-than sign, b and three bytes for U+20AC.
        size_t n = xmlUnescape(buf.data(), buf.size());
        EXPECT_EQ(buf.substr(0, n), c.want);
        // Shortened text must be followed by a terminator, so that it also reads correctly as a C
        // string. With an unchanged length there is no spare byte to check.
        if (n < buf.size()) {
            EXPECT_EQ(buf[n], '\0');
        }
    }
}

TEST(TextConvert, PlainAsciiShortcutAndControlUnits) {
    EXPECT_TRUE(isPlainAscii(std::wstring_view(L"abc ~")));
    // A tab is ASCII but a control character, so it does not count as plain. The conversions below
    // must still pass it through unchanged.
    EXPECT_FALSE(isPlainAscii(std::wstring_view(L"a\tb")));
    EXPECT_EQ(wideToMultiByte(L"a\tb", ByteEncoding::Ansi), "a\tb");
    EXPECT_EQ(wideToMultiByte(L"a\tb\u00e9", ByteEncoding::Utf8), "a\tb\xC3\xA9");
}

TEST(TextConvert, AnsiCodePageIsASettingNotTheLocale) {
    fptest::ForeignLocale german;
    ASSERT_TRUE(german.active());
    EXPECT_EQ(ansiCodePage(), "WINDOWS-1252");
    EXPECT_EQ(wideToAnsi(L"\u20ac\u0153\u00ff"), "\x80\x9C\xFF");
    EXPECT_EQ(ansiToWide("\x80\x9C\xFF"), L"\u20ac\u0153\u00ff");
    EXPECT_EQ(ansiToWide("\x81"), L"\u0081"); // undefined in 1252: kept as its byte value
    ASSERT_TRUE(setAnsiCodePage("WINDOWS-1250"));
    EXPECT_EQ(wideToAnsi(L"\u0160"), "\x8A");
    EXPECT_EQ(ansiToUtf8("\x8A"), "\xC5\xA0");
    EXPECT_EQ(utf8ToAnsi("\xC5\xA0"), "\x8A");
    // A refused name must leave the earlier setting in force, which the next check confirms.
    EXPECT_FALSE(setAnsiCodePage("NO-SUCH-CODEPAGE"));
    EXPECT_EQ(ansiCodePage(), "WINDOWS-1250");
    // The setting outlives this test, and the check at its start expects this value.
    ASSERT_TRUE(setAnsiCodePage("WINDOWS-1252"));
}

TEST(TextConvert, Utf8AndUtf16Boundaries) {
    EXPECT_EQ(utf8ToWide("\xF0\x9F\x98\x80x"), L"\U0001F600x");
    EXPECT_EQ(utf8ToWide("a\xC3"), L"a\uFFFD");                   // truncated sequence
    EXPECT_EQ(utf8ToWide("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD"); // encoded surrogate
    EXPECT_EQ(utf8ToWide("\xC0\xAF"), L"\uFFFD\uFFFD");           // overlong
    EXPECT_EQ(wideToUtf16(L"\U0001F600"), u"\U0001F600");
    // The valid surrogate pair joins into one character, while the lone D800 becomes U+FFFD and
    // the x after it survives.
    EXPECT_EQ(utf16ToWide(u"\U0001F600\xD800x"), L"\U0001F600\uFFFDx");
    EXPECT_EQ(utf8ToUtf16("\xE2\x82\xAC\xF0\x9F\x98\x80"), u"\u20ac\U0001F600");
    // 0x110000 is one past the last Unicode code point, 0x10FFFF. EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(wideToUtf8(std::wstring(1, wchar_t(0x110000))), "\xEF\xBF\xBD");
}

TEST(TextConvert, IsDigitCharAcceptsOnlyDecimalDigits) {
    // Slash and colon are the direct neighbours of 0 and 9 in code order, so they catch a range
    // check that is off by one.
    struct Case {
        wchar_t c;
        bool digit;
    } cases[] = {{L'0', true},       {L'9', true},  {L'5', true},  {L'a', false},
                 {L' ', false},      {L'-', false}, {L'.', false}, {L'\0', false},
                 {L'\u0663', false}, // Arabic-Indic three: not a decimal digit of the C runtime
                 {L'\uFF11', false}, // full-width one
                 {L'/', false},      {L':', false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_EQ(IsDigitChar(&c.c), c.digit);
    }
    EXPECT_FALSE(IsDigitChar(nullptr));
}
