#include "pdf/fonts/pdf_text_string.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text_convert.h"
#include "support/test_support.h"

namespace {

std::string bytesOf(const unsigned char* p, int n) {
    return std::string(reinterpret_cast<const char*>(p), size_t(n));
}

std::basic_string<unsigned char> u(const std::string& s) {
    return std::basic_string<unsigned char>(s.begin(), s.end());
}

} // namespace

TEST(PdfTextString, ReadsBothForms) {
    struct Case {
        const char* name;
        std::string pdf;
        std::wstring wide;
        std::string narrow;
    };
    const Case cases[] = {
        {"plain", "abc", L"abc", "abc"},
        {"utf-16 with a tab", std::string("\xFE\xFF\x00\x41\x00\x09", 6), L"A ", "A\t"},
        {"utf-16 umlaut", std::string("\xFE\xFF\x00\xE4\x4E\x2D", 6), L"\u00e4\u4e2d",
         "\xc3\xa4\xe4\xb8\xad"},
        {"odd trailing byte", std::string("\xFE\xFF\x00\x41\x00", 5), L"A", "A"},
        {"surrogate pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), L"\U0001F600",
         "\xf0\x9f\x98\x80"},
        {"lone surrogate", std::string("\xFE\xFF\xD8\x3D\x00\x41", 6), L"?A", "?A"},
        // PDFDocEncoding: 0x80 bullet, 0x84 em dash, 0xA0 euro, 0xE9 e acute, 0x8D quote.
        {"pdfdoc", "\x80\x84\xA0\xE9\x8D", L"\u2022\u2014\u20ac\u00e9\u201c",
         "\x80\x84\xA0\xE9\x8D"},
        {"control byte",
         "a\x01"
         "b",
         L"a b",
         "a\x01"
         "b"},
        {"mark only", "\xFE\xFF", L"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pdf = u(c.pdf);
        wchar_t wide[16];
        const int nw = pdfStringToWide(pdf.data(), int(pdf.size()), wide, 16);
        EXPECT_EQ(std::wstring(wide, size_t(nw)), c.wide);
        EXPECT_EQ(wide[nw], 0);
        char narrow[16];
        const int nn = pdfStringToNarrow(pdf.data(), int(pdf.size()), narrow, 16);
        EXPECT_EQ(std::string(narrow, size_t(nn)), c.narrow);
        EXPECT_EQ(narrow[nn], 0);
    }
}

TEST(PdfTextString, TerminatorStaysInsideTheCapacity) {
    const auto plain = u("abcdef");
    char narrow[5] = {'x', 'x', 'x', 'x', 'x'};
    char guard = 'G';
    EXPECT_EQ(pdfStringToNarrow(plain.data(), 6, narrow, 4), 3);
    EXPECT_STREQ(narrow, "abc");
    EXPECT_EQ(narrow[4], 'x');
    EXPECT_EQ(guard, 'G');
    // UTF-8 output is cut before a character that does not fit.
    const auto cjk = u(std::string("\xFE\xFF\x4E\x2D\x4E\x2D", 6));
    char three[5];
    EXPECT_EQ(pdfStringToNarrow(cjk.data(), 6, three, 5), 3);
    wchar_t wide[3];
    EXPECT_EQ(pdfStringToWide(plain.data(), 6, wide, 3), 2);
    EXPECT_EQ(wide[2], 0);
}

TEST(PdfTextString, WritesTheShorterForm) {
    unsigned char out[32];
    EXPECT_EQ(wideToPDFString(L"abc", 3, out, sizeof out), 3);
    EXPECT_EQ(bytesOf(out, 4), std::string("abc\0", 4));
    EXPECT_EQ(wideToPDFString(L"a\tb", 3, out, sizeof out), 8);
    EXPECT_EQ(bytesOf(out, 10), std::string("\xFE\xFF\x00"
                                            "a\x00\t\x00"
                                            "b\x00\x00",
                                            10));
    EXPECT_EQ(narrowToUTF16BE("\xc3\xa4", out, sizeof out), 4);
    EXPECT_EQ(bytesOf(out, 6), std::string("\xFE\xFF\x00\xE4\x00\x00", 6));
    EXPECT_EQ(narrowToUTF16BE("x", nullptr, 8), 0);
    // Cut at a character: a surrogate pair is not split, the two zero bytes always fit.
    unsigned char small[9];
    std::fill(std::begin(small), std::end(small), 0xAA);
    EXPECT_EQ(wideToPDFString(L"\u00e4\U0001F600", 2, small, 7), 4);
    EXPECT_EQ(bytesOf(small, 7), std::string("\xFE\xFF\x00\xE4\x00\x00\xAA", 7));
    EXPECT_EQ(wideToPDFString(L"abc", 3, small, 3), 2);
    EXPECT_EQ(bytesOf(small, 3), std::string("ab\0", 3));
    EXPECT_EQ(narrowToUTF16BE("abc", small, 3), 0);
    EXPECT_EQ(small[0], 0);
}

// UTF-16BE output against Python's utf-16-be codec, and back through pdfStringToWide.
TEST(PdfTextString, Utf16AgreesWithPython) {
    if (!fptest::haveProgram(fptest::python3()))
        GTEST_SKIP() << "no python3";
    const std::wstring texts[] = {L"Gr\u00fc\u00dfe", L"\u4e2d\u6587 \u65e5\u672c",
                                  L"\U0001F600 \U00020000", L"\u20ac 5,00", L"tab\there"};
    fptest::TempDir dir;
    std::string lines;
    for (const std::wstring& t : texts)
        lines += wideToUtf8(t) + "\n";
    fptest::writeFile(dir / "texts.txt", lines);
    fptest::writeFile(dir / "t.py",
                      "import sys\n"
                      "for t in open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]:\n"
                      "    print(t.encode('utf-16-be').hex())\n");
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(), (dir / "t.py").string(), (dir / "texts.txt").string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::istringstream in(r.out);
    for (const std::wstring& t : texts) {
        std::string want;
        in >> want;
        SCOPED_TRACE(want);
        unsigned char out[64];
        const int n = wideToPDFString(t.data(), int(t.size()), out, sizeof out);
        std::ostringstream got;
        for (int i = 2; i < n; ++i)
            got << std::hex << (out[i] >> 4) << (out[i] & 15);
        EXPECT_EQ(got.str(), want);
        const int m = narrowToUTF16BE(wideToUtf8(t).c_str(), out, sizeof out);
        EXPECT_EQ(m, n);
        wchar_t back[32];
        const int k = pdfStringToWide(out, m, back, 32);
        std::wstring expected = t;
        for (wchar_t& c : expected)
            if (c < 32)
                c = L' ';
        EXPECT_EQ(std::wstring(back, size_t(k)), expected);
    }
}
