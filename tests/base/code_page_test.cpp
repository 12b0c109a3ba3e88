/*
 * Exercises conversion between narrow text in the code page of a language index, wide text, UTF-8
 * and UTF-16. Two numberings are in use: a language index selects a code page, while a report
 * language is first mapped to such an index. Characters that cannot be converted become "?", and
 * the buffer forms write a terminator that their returned count leaves out. Two tests take their
 * expected values from a Python script run as a separate process, and are skipped where python3 is
 * not found.
 */
#include "base/code_page.h"

#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text_convert.h"
#include "support/test_support.h"

TEST(CodePage, LanguageIndexesMapToWindowsCodePages) {
    // Indexes 0 and 6 share page 1252; 65001 is the Windows number for UTF-8.
    const int expected[] = {1252, 936,  932,  949,  65001, 950,  1252, 1250,
                            1251, 1253, 1254, 1255, 1256,  1257, 1258, 874};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(codePageOfLanguage(i), expected[i]) << i;
    EXPECT_EQ(codePageOfLanguage(99), 0);
    EXPECT_EQ(codePageOfLanguage(-1), 0);
    // Report languages can share an index: 11 and 12 both lead to 7, which is page 1250.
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
        // Each row is checked in both directions, so its narrow text must be the exact bytes that
        // encoding gives.
        EXPECT_EQ(languageToWide(c.lang, c.narrow), c.wide);
        EXPECT_EQ(wideToLanguage(c.lang, c.wide), c.narrow);
    }
    EXPECT_EQ(wideToLanguage(8, L"a\u4e2db"), "a?b");
    // A broken double-byte sequence gives "?" and the rest still converts.
    EXPECT_EQ(languageToWide(1, "\xd6"), L"?");
    wchar_t wide[4];
    // The size of 4 includes the terminator, so three of the six characters are kept.
    EXPECT_EQ(textToWide(0, "abcdef", 6, wide, 4), 3);
    EXPECT_EQ(std::wstring(wide), L"abc");
    char narrow[16];
    // A length of 0 means up to the terminator. The \xfc is one byte in page 1252 and two in
    // UTF-8, so 4 bytes become 5.
    EXPECT_EQ(textToUTF8(0, "Gr\xfcn", 0, narrow, sizeof narrow), 5);
    EXPECT_EQ(std::string(narrow), "Gr\xc3\xbcn");
}

TEST(CodePage, RecognisesUtf8) {
    struct Case {
        std::string text;
        bool valid;
    };
    // Plain ASCII and the empty text answer false although they decode as UTF-8: at least one
    // multi-byte character is needed for a yes.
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

namespace {

// Python's codec of each language index.
const std::map<int, const char*>& codecs() {
    // Index 6 has no entry; its page is 1252, like that of index 0. The map's ascending key order
    // matters, because the script prints its rows in sorted order and the test walks both side by
    // side.
    static const std::map<int, const char*> m = {
        {0, "cp1252"},  {1, "cp936"},   {2, "cp932"},   {3, "cp949"},   {4, "utf-8"},
        {5, "cp950"},   {7, "cp1250"},  {8, "cp1251"},  {9, "cp1253"},  {10, "cp1254"},
        {11, "cp1255"}, {12, "cp1256"}, {13, "cp1257"}, {14, "cp1258"}, {15, "cp874"}};
    return m;
}

// The directory is passed as the script's first argument, through which it finds files the test
// has put there.
fptest::RunResult runPython(const fptest::TempDir& dir, const std::string& script) {
    fptest::writeFile(dir / "t.py", script);
    return fptest::runProgram({fptest::python3(), (dir / "t.py").string(), dir.path().string()});
}

// An empty text gives "-", as in the script's output: the columns are read with >>, which skips
// white space and would take the next column for a missing one.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Taken as unsigned, since a byte above 0x7F could otherwise be negative and c >> 4 would
    // index before the digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

} // namespace

// Every byte of every single-byte code page, alone, against Python's codec: the character, or
// "?" exactly where the codec has none; and each character back to its byte.
TEST(CodePage, SingleByteTablesAgreeWithPython) {
    if (!fptest::haveProgram(fptest::python3()))
        GTEST_SKIP() << "no python3";
    fptest::TempDir dir;
    const fptest::RunResult r =
        runPython(dir, "for cp in [1252,1250,1251,1253,1254,1255,1256,"
                       "1257,1258,874]:\n"
                       "    for b in range(256):\n"
                       "        try:\n"
                       "            v = ord(bytes([b]).decode('cp%d' % cp))\n"
                       "        except UnicodeError:\n"
                       "            v = -1\n"
                       "        print(cp, b, v)\n");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::istringstream in(r.out);
    // emplace keeps the first entry for a page, so 1252 stays with index 0 when index 6 comes
    // round.
    std::map<int, int> langOfPage;
    for (int lang = 0; lang < 16; ++lang)
        langOfPage.emplace(codePageOfLanguage(lang), lang);
    int rows = 0;
    // The count is raised in the loop header, so the continue for byte 0 still counts its row.
    // Reading stops at the first row that does not parse, and the total after the loop then shows
    // the shortfall.
    for (int cp, b, v; in >> cp >> b >> v; ++rows) {
        SCOPED_TRACE(testing::Message() << "cp" << cp << " byte " << b);
        const int lang = langOfPage.at(cp);
        const char byte = static_cast<char>(b);
        wchar_t wide[4];
        if (b == 0) { // a zero byte is a terminator in the buffer forms
            EXPECT_EQ(languageToWide(lang, std::string(1, '\0')), std::wstring(1, L'\0'));
            continue;
        }
        ASSERT_EQ(textToWide(lang, &byte, 1, wide, 4), 1);
        EXPECT_EQ(int(wide[0]), v < 0 ? int('?') : v);
        // Only bytes that stand for a character are converted back; the "?" of an undefined byte
        // would return as 0x3F.
        if (v >= 0) {
            const wchar_t w = wchar_t(v);
            char narrow[4];
            ASSERT_EQ(textToNarrow(lang, &w, 1, narrow, 4), 1);
            EXPECT_EQ(static_cast<unsigned char>(narrow[0]), b);
        }
    }
    EXPECT_EQ(rows, 10 * 256);
}

// Tables of texts in every code page against Python: encoding with "?" where the codec fails,
// decoding of what Python encoded, and the count of lost characters.
TEST(CodePage, TextsAgreeWithPythonCodecs) {
    if (!fptest::haveProgram(fptest::python3()))
        GTEST_SKIP() << "no python3";
    // Many of these texts do not fit many of the pages, which is what gives the lost counts
    // something to measure. The emoji counts as one character on both sides only where wchar_t has
    // 32 bits, since Python counts code points.
    const std::wstring texts[] = {
        L"plain ASCII 123",
        L"Gr\u00fc\u00dfe aus K\u00f6ln \u00e9\u00e8",
        L"\u017dlu\u0165ou\u010dk\u00fd k\u016f\u0148",
        L"\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451",
        L"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1",
        L"\u0130stanbul \u011f\u00fc\u015f\u00f6\u00e7",
        L"\u05e9\u05dc\u05d5\u05dd",
        L"\u0645\u0631\u062d\u0628\u0627",
        L"\u0104\u017euolas \u0117\u012f",
        L"Ti\u1ebfng Vi\u1ec7t \u0103\u01b0",
        L"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35",
        L"\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8 \uff76\uff85",
        L"\u4e2d\u6587\u7b80\u4f53",
        L"\ud55c\uad6d\uc5b4 \ud14c\uc2a4\ud2b8",
        L"\u7e41\u9ad4\u4e2d\u6587",
        L"\u2013 \u201cquotes\u201d \u2122 \u2026",
        L"emoji \U0001F600 end",
        L"yen \u00a5 overline \u203e",
    };
    fptest::TempDir dir;
    // One text a line; none holds a line break, and the script drops the empty piece after the
    // last one.
    std::string lines;
    for (const std::wstring& t : texts)
        lines += wideToUtf8(t) + "\n";
    fptest::writeFile(dir / "texts.txt", lines);
    // The codec table is written into the script from the same map that the loop below walks, so
    // both sides cover the same languages.
    std::string script = "import sys\ncodecs = {";
    for (const auto& [lang, codec] : codecs())
        script += std::to_string(lang) + ": '" + codec + "', ";
    // errors='replace' puts "?" for each character the codec lacks, which is also what the narrow
    // conversion does. The characters are then encoded one by one to count the losses. The third
    // column decodes the already encoded bytes, so it shows the text with its "?" in place.
    script +=
        "}\n"
        "texts = open(sys.argv[1] + '/texts.txt', encoding='utf-8').read().split('\\n')[:-1]\n"
        "for lang, codec in sorted(codecs.items()):\n"
        "    for t in texts:\n"
        "        enc = t.encode(codec, errors='replace')\n"
        "        lost = 0\n"
        "        for c in t:\n"
        "            try:\n"
        "                c.encode(codec)\n"
        "            except UnicodeError:\n"
        "                lost += 1\n"
        "        dec = enc.decode(codec)\n"
        "        print(lang, enc.hex() or '-', dec.encode('utf-8').hex() or '-', lost)\n";
    const fptest::RunResult r = runPython(dir, script);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::istringstream in(r.out);
    int rows = 0;
    for (const auto& [lang, codec] : codecs()) {
        for (const std::wstring& t : texts) {
            int pyLang = -1, lost = -1;
            std::string enc, dec;
            in >> pyLang >> enc >> dec >> lost;
            // A wrong language number means the columns or rows are out of step, and every later
            // comparison would be meaningless, so the test stops here.
            ASSERT_EQ(pyLang, lang);
            // Counted before the exceptions below, so the total at the end includes the rows they
            // pass over.
            ++rows;
            SCOPED_TRACE(testing::Message() << codec << ": " << wideToUtf8(t));
            const std::string narrow = wideToLanguage(lang, t);
            // Known differences, where iconv follows the Windows tables: code page 936 has the
            // euro sign at 0x80 (Python's GBK has none); Windows' 950 keeps its kana and Cyrillic
            // rows private-use and has no yen or overline, which Python's ETEN-based cp950 maps.
            if (lang == 1 && t.find(L'\u20ac') != std::wstring::npos)
                continue;
            if (lang == 5 && t.find_first_of(L"\u00a5\u203e\u30c6\u0421") != std::wstring::npos)
                continue;
            EXPECT_EQ(hex(narrow), enc);
            EXPECT_EQ(countUnmappable(lang, t.data(), int(t.size())), lost);
            EXPECT_EQ(hex(wideToUtf8(languageToWide(lang, narrow))), dec);
            // The buffer forms give the same, and textToUTF8 the UTF-8 of the decoded text.
            std::vector<char> buf(narrow.size() + 1);
            // The buffer is one byte longer than the text, just enough for the terminator; getting
            // the full length back shows that nothing was cut.
            EXPECT_EQ(textToNarrow(lang, t.data(), int(t.size()), buf.data(), int(buf.size())),
                      int(narrow.size()));
            EXPECT_EQ(std::string(buf.data()), narrow);
            char utf8[256];
            textToUTF8(lang, narrow.c_str(), int(narrow.size()), utf8, sizeof utf8);
            EXPECT_EQ(hex(utf8), dec);
        }
    }
    EXPECT_EQ(rows, int(codecs().size() * std::size(texts)));
}

TEST(CodePage, InvalidBytesBecomeQuestionMarksOneCharacterAtATime) {
    struct Case {
        const char* name;
        int lang;
        std::string narrow;
        std::wstring wide;
    };
    // In UTF-8 each byte of an unfinished sequence gives its own "?", so E2 82 becomes two, while
    // reading resumes directly after a bad byte: FC is lost but the C3 BC behind it is still read.
    // The first literal is split because a hex escape would take the following b as another digit.
    const Case cases[] = {
        {"1252 undefined", 0,
         "a\x81"
         "b",
         L"a?b"},
        {"lone byte", 0, "\x81", L"?"},
        {"936 broken lead", 1, "\xd6\xd0\xd6", L"\u4e2d?"},
        {"932 lead at end", 2, "\x82\xa0\x82", L"\u3042?"},
        {"utf-8 bad", 4, "Gr\xfc\xc3\xbc", L"Gr?\u00fc"},
        {"utf-8 cut", 4, "\xe2\x82", L"??"},
        {"874 undefined", 15, "\xdb\xa1", L"?\u0e01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wchar_t wide[16];
        const int n = textToWide(c.lang, c.narrow.data(), int(c.narrow.size()), wide, 16);
        // Built from the returned count instead of the terminator, so a wrong count shows up as a
        // wrong text.
        EXPECT_EQ(std::wstring(wide, size_t(n)), c.wide);
        EXPECT_EQ(multiByteToWide(c.lang, c.narrow.data(), int(c.narrow.size()), wide, 16), n);
    }
    // Characters outside Unicode and lone surrogates are lost like unmappable ones.
    const wchar_t bad[] = {L'a', wchar_t(0xD800), wchar_t(0x110000), L'b'};
    char narrow[16];
    // 0xD800 is half of a surrogate pair and 0x110000 is one past the last Unicode code point, so
    // not even UTF-8 can hold them. Each costs one "?", and the letters around them are kept.
    EXPECT_EQ(textToNarrow(4, bad, 4, narrow, sizeof narrow), 4);
    EXPECT_STREQ(narrow, "a??b");
    EXPECT_EQ(countUnmappable(4, bad, 4), 2);
}

TEST(CodePage, BuffersAreCutAtCharacterBoundaries) {
    const std::wstring text = L"\u4e2d\u6587a";
    char narrow[4];
    // Two bytes a character: the second does not fit beside the terminator.
    EXPECT_EQ(textToNarrow(1, text.data(), int(text.size()), narrow, 4), 2);
    EXPECT_EQ(std::string(narrow), "\xd6\xd0");
    char one[1] = {'x'};
    // With room for the terminator alone, nothing is converted, but the 'x' must still be replaced
    // by a zero.
    EXPECT_EQ(textToNarrow(1, text.data(), int(text.size()), one, 1), 0);
    EXPECT_EQ(one[0], 0);
    wchar_t wide[2];
    EXPECT_EQ(textToWide(0, "\xe9\xe8", 2, wide, 2), 1);
    EXPECT_EQ(wide[0], L'\u00e9');
    EXPECT_EQ(wide[1], 0);
    // A long text goes through the allocated buffer.
    std::string longText(600, '\xe9');
    std::vector<char> utf8(1300);
    // 600 characters of one byte each take two in UTF-8, which makes 1200.
    EXPECT_EQ(textToUTF8(0, longText.c_str(), 0, utf8.data(), int(utf8.size())), 1200);
}

TEST(CodePage, ReportLanguagesAndBestSingleBytePage) {
    wchar_t wide[16];
    // The 9 is a report language and leads to index 8. Taken directly as a language index it would
    // select the Greek page 1253.
    EXPECT_EQ(textToWideForLanguage(9, "\xc0\xe1", 0, wide, 16), 2); // Russian: 1251
    EXPECT_EQ(std::wstring(wide), L"\u0410\u0431");
    char narrow[16];
    EXPECT_EQ(textToNarrowForLanguage(11, L"\u0103\u015f", 0, narrow, 16), 2); // Romanian: 1250
    EXPECT_EQ(std::string(narrow), "\xe3\xba");
    // The count is in bytes: one Japanese character takes two in page 932.
    EXPECT_EQ(textToNarrowForLanguage(5, L"\u3042", 0, narrow, 16), 2); // Japanese: 932
    struct Case {
        const char* name;
        std::wstring text;
        int best;
    };
    // The page that holds the most characters wins, so three Greek letters outvote one Cyrillic
    // letter. With one of each, pages 1251 and 1253 tie and the lower index, 8, is taken. A text
    // that no page holds gives 0, the same as plain ASCII, so 0 does not show that the text fits.
    const Case cases[] = {
        {"ascii", L"plain", 0},
        {"german", L"K\u00e4se", 0},
        {"czech", L"\u017dlu\u0165ou\u010dk\u00fd", 7},
        {"lithuanian", L"\u0117\u012f\u0173", 13},
        {"cyrillic", L"\u0421\u044a\u0435\u0448\u044c", 8},
        {"greek", L"\u03b1\u03b2\u03b3", 9},
        {"turkish", L"\u011f\u0131\u015f", 10},
        {"more greek than cyrillic", L"\u03b1\u03b2\u03b3\u0436", 9},
        {"more cyrillic than greek", L"\u03b1\u0436\u0437", 8},
        {"tie goes to the earlier", L"\u03b1\u0436", 8},
        {"nothing holds it", L"\u4e2d\u6587", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bestSingleByteLanguage(c.text.data(), int(c.text.size())), c.best);
    }
}

TEST(CodePage, CurrentLocaleIsUtf8) {
    // The answer depends on bytes outside ASCII, not on whether they form valid UTF-8.
    EXPECT_FALSE(hasMultiByteCharacters("plain"));
    EXPECT_TRUE(hasMultiByteCharacters("K\xc3\xa4se"));
    EXPECT_TRUE(hasMultiByteCharacters("K\xe4se")); // not UTF-8 at all
    EXPECT_FALSE(hasMultiByteCharacters(""));
    std::wstring w;
    WStringAssignMultiByte(w, "K\xc3\xa4se");
    EXPECT_EQ(w, L"K\u00e4se");
    // E4 followed by 's' is no UTF-8 sequence, so the bytes are taken as code points of the same
    // number, and E4 becomes U+00E4.
    WStringAssignMultiByte(w, "K\xe4se");
    EXPECT_EQ(w, L"K\u00e4se"); // widened byte by byte
    std::string s;
    StringAssignWide(s, L"\u00e4\U0001F600" + std::wstring(1, wchar_t(0xDC00)));
    EXPECT_EQ(s, "\xc3\xa4\xf0\x9f\x98\x80?");
}

TEST(CodePage, LanguageCodesAndUtf16TextStrings) {
    struct Case {
        unsigned language;
        const char* code;
    };
    // Numbers without a code of their own, such as 13, 999 and the largest unsigned value, fall
    // back to "ENU".
    for (const Case& c : {Case{0, "ENU"}, {1, "DEU"}, {2, "ESP"}, {3, "FRA"}, {4, "ITA"},
                          {5, "JPN"}, {6, "CHS"}, {7, "KOR"}, {8, "POR"}, {9, "RUS"},
                          {10, "THA"}, {11, "ROM"}, {12, "HUN"}, {13, "ENU"}, {999, "ENU"},
                          {0xFFFFFFFFu, "ENU"}}) {
        // Three letters and the terminator fill this exactly; the function is not told the size,
        // so a caller must supply at least 4 bytes.
        char out[4];
        GetLanguageCode(c.language, out);
        EXPECT_STREQ(out, c.code) << c.language;
    }
    // A Windows-1252 umlaut, a Windows-1251 letter and UTF-8 outside the basic plane.
    EXPECT_EQ(textToUTF16BE(0, "J\xFCrg"), std::string("\xFE\xFF\0J\0\xFC\0r\0g", 10));
    // Expected texts with a length argument can hold zero bytes, at which construction from a
    // plain literal would stop. FE FF is the byte order mark, and C4 in page 1251 is U+0414.
    EXPECT_EQ(textToUTF16BE(8, "\xC4"), std::string("\xFE\xFF\x04\x14", 4));
    // U+1F600 needs a surrogate pair: less 0x10000 it is 0xF600, whose upper ten bits 0x3D give
    // D83D and lower ten bits 0x200 give DE00.
    EXPECT_EQ(textToUTF16BE(4, "\xF0\x9F\x98\x80"), std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6));
    // An empty text still gets its byte order mark.
    EXPECT_EQ(textToUTF16BE(0, ""), std::string("\xFE\xFF"));
}

TEST(CodePage, ComparesAPartOfAWideTextWithANarrowOne) {
    struct Case {
        const wchar_t* text;
        size_t position, count;
        const char* narrow;
        int expected;
    } cases[] = {
        {L"PANTONE 185 C", 0, 7, "PANTONE", 0},
        {L"PANTONE", 0, 20, "PANTONE", 0},         // count past the end is cut
        {L"PANTON", 0, 7, "PANTONE", -1},          // a shorter part sorts first
        {L"pantone 185", 0, 7, "PANTONE", 1},      // case counts
        {L"HKS 43 K", 4, 2, "43", 0},
        {L"Gr\u00fcn", 0, 4, "Gr\xc3\xbcn", 0},    // UTF-8 is decoded
        {L"Gr\u00fcn", 0, 4, "Gr\xfcn", 0},        // not UTF-8: bytes widened one by one
        {L"abc", 5, 2, "", 0},                     // past the end: an empty part
        {L"abc", 5, 2, "a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.narrow);
        // The result must be exactly -1, 0 or 1; a bare difference of character codes would not
        // pass.
        EXPECT_EQ(WStringCompareSubMultiByte(c.text, c.position, c.count, c.narrow), c.expected);
    }
}
