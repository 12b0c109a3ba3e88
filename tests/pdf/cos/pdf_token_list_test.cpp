#include "pdf/cos/pdf_token_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/foreign_locale.h"
#include "pdf/cos/support/cos_host.h"

namespace {

PDFLexToken lexToken(ASInt32 kind, ASInt32 value, const char* text) {
    PDFLexToken t{};
    t.size = sizeof t;
    t.kind = kind;
    t.value = value;
    if (text) {
        std::strcpy(t.text, text);
        t.length = static_cast<ASInt32>(std::strlen(text));
    }
    return t;
}

} // namespace

TEST(PDFTokenList, NumbersAreIntegersWhenTheirFractionIsZero) {
    PDFTokenList list(2);
    EXPECT_EQ(list.capacity(), 10);
    const double values[] = {3, 2.5, -0.25, 1e9, -1e9, NAN, 1.0 / 3};
    list.pushDoubles(values, 7);
    ASSERT_EQ(list.count, 7);
    EXPECT_EQ(list.at(0).kind, PDFTokenList::kInteger);
    EXPECT_EQ(list.at(0).value, 3);
    EXPECT_EQ(list.at(1).kind, PDFTokenList::kReal);
    EXPECT_EQ(list.at(1).value, 0x28000);
    EXPECT_DOUBLE_EQ(list.at(2).real, -0.25);
    EXPECT_EQ(list.at(3).value, 32767);
    EXPECT_EQ(list.at(4).value, -32767);
    // Not a number: the fixed value 0x80000000, an integer of -32768.
    EXPECT_EQ(list.at(5).kind, PDFTokenList::kInteger);
    EXPECT_EQ(list.at(5).value, -32768);
    EXPECT_EQ(list.at(6).value, 21845);
    ASFixed f[7];
    ASSERT_TRUE(list.getFixedArray(f, 7, 0));
    EXPECT_EQ(f[0], 3 << 16);
    EXPECT_EQ(f[1], 0x28000);
    EXPECT_FALSE(list.getFixedArray(f, 8, 0));
    double d[2];
    ASSERT_TRUE(list.getDoubles(d, 2, 0));
    EXPECT_EQ(d[0], 3);
    EXPECT_EQ(d[1], 2.5);
}

TEST(PDFTokenList, IntegersBeyondTheFixedRangeClampWhenReadAsFixed) {
    PDFTokenList list(10);
    const ASInt32 big[] = {100000, -100000};
    list.pushInts(big, 2);
    ASFixed f[2];
    ASSERT_TRUE(list.getFixedArray(f, 2, 0));
    EXPECT_EQ(f[0], 32767 << 16);
    EXPECT_EQ(f[1], -(32767 << 16));
    EXPECT_EQ(list.at(0).getInt(), 100000);
    const ASInt32 b[] = {1};
    list.pushBooleans(b, 1);
    EXPECT_FALSE(list.getFixedArray(f, 1, 2));
}

TEST(PDFTokenList, LexerTokensBecomeEntries) {
    costest::bindHost();
    PDFTokenList list(1);
    list.push(lexToken(kPDFLexInteger, 12, nullptr));
    list.push(lexToken(kPDFLexReal, 0x18000, nullptr));
    list.push(lexToken(kPDFLexName, static_cast<ASInt32>(ASAtomFromString("add")), "add"));
    list.push(lexToken(kPDFLexName, static_cast<ASInt32>(ASAtomNull), "/Name"));
    list.push(lexToken(kPDFLexName, static_cast<ASInt32>(ASAtomFromString("{")), "{"));
    list.push(lexToken(kPDFLexString, 0, "abc"));
    // A number beyond the host's range re-read by the token reader.
    PDFLexToken wide = lexToken(kPDFLexInteger, 100000, nullptr);
    const double v = 100000;
    std::memcpy(wide.text, &v, sizeof v);
    wide.length = 8;
    list.push(wide);
    for (int i = 0; i < 10; ++i)
        list.push(lexToken(kPDFLexInteger, i, nullptr));
    ASSERT_EQ(list.count, 17);
    EXPECT_EQ(list.at(0).kind, PDFTokenList::kInteger);
    EXPECT_EQ(list.at(1).kind, PDFTokenList::kReal);
    EXPECT_DOUBLE_EQ(list.at(1).real, 1.5);
    EXPECT_EQ(list.at(2).kind, PDFTokenList::kOperator);
    EXPECT_EQ(static_cast<ASAtom>(list.at(2).value), ASAtomFromString("add"));
    EXPECT_EQ(list.at(3).kind, PDFTokenList::kName);
    EXPECT_EQ(list.at(3).text, "/Name");
    EXPECT_EQ(list.at(4).kind, PDFTokenList::kName);
    EXPECT_EQ(list.at(5).kind, PDFTokenList::kString);
    EXPECT_EQ(list.at(5).value, 3);
    EXPECT_EQ(list.at(6).kind, PDFTokenList::kReal);
    EXPECT_EQ(list.at(6).value, 32767 << 16);
    list.pushCopy(list.at(3));
    EXPECT_EQ(list.top().text, "/Name");
    list.pop(100);
    EXPECT_EQ(list.count, 0);
}

TEST(PDFToken, FormatsEveryKindAsContentText) {
    costest::bindHost();
    struct Case {
        PDFToken::Kind kind;
        ASInt32 value;
        double real;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {PDFToken::kInteger, -42, 0, "", "-42 "},
        {PDFToken::kReal, 0, 0.5, "", "0.5 "},
        {PDFToken::kReal, 0, 100.0, "", "100. "},
        {PDFToken::kReal, 0, -0.0, "", "-0. "},
        {PDFToken::kReal, 0, 1e-9, "", "0. "},
        {PDFToken::kReal, 0, 32767.99, "", "32767.99 "},
        {PDFToken::kReal, 0, 40000, "", "40000. "},
        {PDFToken::kReal, 0, 0.125, "", "0.125 "},
        {PDFToken::kBoolean, 1, 0, "", "true "},
        {PDFToken::kBoolean, 0, 0, "", "false "},
        {PDFToken::kName, 0, 0, "/A B", "/A#20B "},
        {PDFToken::kName, 0, 0, "/a#(b)", "/a#23#28b#29 "},
        {PDFToken::kName, 0, 0, "[", "[ "},
        {PDFToken::kString, 0, 0, "a(b)\\", "(a\\(b\\)\\\\) "},
        {PDFToken::kHexString, 0, 0, std::string("\x01\xff", 2), "<01FF> "},
    };
    auto check = [&cases] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.expected);
            PDFToken t;
            t.kind = c.kind;
            t.value = c.value;
            t.real = c.real;
            t.text = c.text;
            char buf[64];
            const int n = t.format(buf, sizeof buf);
            EXPECT_EQ(std::string(buf, n), c.expected);
            EXPECT_EQ(t.format(buf, 30), 0);
        }
    };
    check();
    {
        // The same bytes under a process locale with a decimal comma.
        fptest::ForeignLocale german;
        if (german.active())
            check();
        else
            ADD_FAILURE() << "no decimal-comma locale";
    }
    PDFToken op;
    op.kind = PDFToken::kOperator;
    op.value = static_cast<ASInt32>(ASAtomFromString("BDC"));
    char buf[64];
    EXPECT_EQ(std::string(buf, op.format(buf, sizeof buf)), "BDC\n");
}

// A real's text is "%.8lf" with its trailing zeros dropped, the point kept: over whole numbers,
// numbers of few decimals and their neighbours one step away, ties at the eighth decimal and
// numbers just beside them, and random values of every size a content stream holds.
TEST(PDFToken, RealTextsAreTheCorrectlyRoundedEightDecimals) {
    auto reference = [](double x) {
        char text[64];
        std::snprintf(text, sizeof text, "%.8f", x);
        std::string t(text);
        while (t.size() > 2 && t.back() == '0')
            t.pop_back();
        return t + " ";
    };
    std::vector<double> values = {0.0,      -0.0,   1e-9,          -1e-9,          4.9e-9,
                                  5e-9,     5.1e-9, 10995.1162777, -10995.1162777, 10995.1162778,
                                  32767.99, 1e15,   -1e15};
    for (int i = -30000; i <= 30000; ++i) {
        values.push_back(i);
        for (double p : {10.0, 1000.0, 1e5, 1e8}) {
            const double v = i / p;
            values.push_back(v);
            values.push_back(std::nextafter(v, 1e300));
            values.push_back(std::nextafter(v, -1e300));
        }
        for (double d : {0.0, -0.002, -0.0005, 0.0005, 0.002})
            values.push_back((i + 0.5 + d) / 1e8 + i / 7.0);
        values.push_back((i + 0.5) / 1e8);
    }
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < 200000; ++i)
        values.push_back(unit(random) * std::pow(10.0, static_cast<double>(i % 16) - 8));
    size_t differ = 0;
    for (double x : values) {
        PDFToken t;
        t.kind = PDFToken::kReal;
        t.real = x;
        char buf[64];
        const std::string got(buf, static_cast<size_t>(t.format(buf, sizeof buf)));
        const std::string want = reference(x);
        if (got != want && ++differ <= 3)
            ADD_FAILURE() << std::hexfloat << x << ": " << got << " instead of " << want;
    }
    EXPECT_EQ(differ, 0u);
}

TEST(PDFTokenList, ReadersConvertClampAndReportNonNumbers) {
    costest::bindHost();
    PDFTokenList list(10);
    const double d[] = {2.5, 3.0, 0.000001, 50000, 1.5};
    list.pushDoubles(d, 5);
    EXPECT_EQ(list.at(0).kind, PDFToken::kReal);
    EXPECT_EQ(list.at(1).kind, PDFToken::kInteger);
    EXPECT_EQ(list.at(2).kind, PDFToken::kInteger);
    EXPECT_EQ(list.at(2).value, 0);
    EXPECT_EQ(list.at(3).value, 32767);
    ASFixed v[5];
    ASSERT_TRUE(list.getColorValues(v, 1, 4, 0, 0x10000));
    EXPECT_EQ(v[0], 0x10000);
    EXPECT_TRUE(list.getColorValues(v, 0, 5, 0, 0x10000));
    EXPECT_FALSE(list.getColorValues(v, 0, 6, 0, 0x10000));
    list.pushName(ASAtomFromString("P1"));
    double out[6];
    EXPECT_FALSE(list.getDoubles(out, 6, 0));
    EXPECT_EQ(out[5], 0);
    EXPECT_EQ(list.at(5).text, "/P1");
    // A record of a number beyond the lexer's range keeps its double.
    PDFLexToken wide = lexToken(kPDFLexInteger, 40000, nullptr);
    const double big = 40000;
    std::memcpy(wide.text, &big, sizeof big);
    wide.length = 8;
    PDFToken& t = list.push(wide);
    EXPECT_EQ(t.kind, PDFToken::kReal);
    EXPECT_EQ(t.real, 40000);
    EXPECT_EQ(t.getFixed(), 32767 << 16);
    // A single double quote is an operator.
    list.push(lexToken(kPDFLexName, 7, "\""));
    EXPECT_EQ(list.top().kind, PDFToken::kOperator);
    // A string containing a text.
    list.push(lexToken(kPDFLexString, 0, "KRVS_Trap marks"));
    EXPECT_TRUE(list.containsString("Trap", 10));
    EXPECT_FALSE(list.containsString("Trap", 20));
    PDFTokenList copy(list);
    EXPECT_EQ(copy.count, list.count);
    EXPECT_EQ(copy.top().text, "KRVS_Trap marks");
    // Hexadecimal text decodes, an odd last digit as its high nibble.
    PDFToken hex;
    hex.kind = PDFToken::kHexString;
    hex.appendHex("4 1 4", 5);
    EXPECT_EQ(hex.text, std::string("A@"));
}

// The host refuses numbers beyond 16.16 after taking them (blanks, NUL and comments before,
// the token's regular characters, one blank after); the reader takes them again from its own
// copy of the text over the same span, so text and stream stay in step. Given the text's end,
// NUL is a blank there; without it the text ends at its first NUL.
TEST(PDFTokenList, ContentTokensBeyondTheHostsRangeKeepTextAndStreamInStep) {
    costest::bindHost();
    struct Case {
        const char* label;
        std::string text;
        bool withEnd;
        std::string tokens; // what was read, in order
        int last;           // the final answer: 0 the end, -1 text left that is no token
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"in range", "1 2 m "s, true, "1 2 m", 0},
        {"beyond", "1 40000 m "s, true, "1 40000 m", 0},
        {"NUL before", "1\0 40000 m "s, true, "1 40000 m", 0},
        {"NULs before", "1 \0\0\0"s "40000 m "s, true, "1 40000 m", 0},
        {"NUL after", "1 40000\0m "s, true, "1 40000 m", 0},
        // A real read from the wrong place keeps only its 16.16 value (0.0999908).
        {"tab after", "1 40000\t[0.1] m "s, true, "1 40000 [ 0.1 ] m", 0},
        {"form feed after", "40000\f-40000.5 m "s, true, "40000 -40000.5 m", 0},
        {"comment before", "1 % note\n40000 m "s, true, "1 40000 m", 0},
        {"signs as the host reads them", "--40000 m "s, true, "40000 m", 0},
        {"letters after the digits", "40000abc 0.1 m "s, true, "40000 0.1 m", 0},
        {"at the very end", "1 m 40000"s, true, "1 m 40000", 0},
        {"trailing NULs", "1 m\0\0"s, true, "1 m", 0},
        // (The host takes the NUL right after "1" as that token's blank.)
        {"without the end, a NUL ends the text", "1 \0 40000 m "s, false, "1", 0},
        {"without the end, in range", "1 40000 0.5 m "s, false, "1 40000 0.5 m", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<char> block(c.text.begin(), c.text.end());
        block.push_back(0);
        ASStm stm = ASMemStmRdOpen(block.data(), c.text.size());
        PDFTokenList list(10);
        std::string scratch;
        const char* end = c.withEnd ? block.data() + c.text.size() : nullptr;
        int offset = 0;
        int n = 0;
        std::string read;
        for (int guard = 0; guard < 100; ++guard) {
            n = pdfPushContentToken(stm, block.data() + offset, list, scratch, end);
            if (n <= 0)
                break;
            offset += n;
            const PDFToken& t = *list.last();
            char number[32];
            std::snprintf(number, sizeof number, "%g", t.getDouble());
            read += (read.empty() ? "" : " ") +
                    (t.isNumber()                 ? std::string(number)
                     : t.kind == PDFToken::kName ? t.text
                                                  : std::string(ASAtomGetString(
                                                        static_cast<ASAtom>(t.value))));
        }
        ASStmClose(stm);
        EXPECT_EQ(read, c.tokens);
        EXPECT_EQ(n, c.last);
        if (c.last == 0 && c.withEnd) {
            // Everything read: what is left after the last token is blank.
            for (size_t i = static_cast<size_t>(offset); i < c.text.size(); ++i)
                EXPECT_TRUE(c.text[i] == 0 || c.text[i] == ' ') << i;
        }
    }
}

// Operators of the wrong operand count as every walker reads them, and whether a writer that
// passes them through puts back the bytes the file had.
TEST(PDFTokenList, MisfitOperatorsAreReadByTheirLastOperandsAndTextOnesWrittenAsTheFileHadThem) {
    costest::bindHost();
    using Fit = PDFTokenList::OperandFit;
    struct Case {
        const char* text;
        Fit fit;
        const char* read;   // the tokens after the fit (the operator passed over: unchanged)
        bool writtenAsRead; // a writer puts back the file's bytes
    };
    const Case cases[] = {
        {"/F1 12 Tf", Fit::Fits, "/F1 12 Tf", false},
        {"/F1 Tf", Fit::Padded, "/F1 0 Tf", true},
        // No font name among the operands, nor among the last two of four: passed over.
        {"24 Tf", Fit::Short, "24 Tf", true},
        {"1 0 0  24 Tf", Fit::Short, "1 0 0 24 Tf", true},
        {"Tf", Fit::Short, "Tf", true},
        {"/F1 /F2 24 Tf", Fit::Surplus, "/F2 24 Tf", true},
        {"[4 2] d", Fit::Padded, "[ 4 2 ] 0 d", false},
        {"1 2 3 d", Fit::Short, "1 2 3 d", true},
        {"Tz", Fit::Padded, "0 Tz", true},
        {"1 2 Tc", Fit::Surplus, "2 Tc", true},
        {"5 Td", Fit::Padded, "5 0 Td", true},
        // Colours and paths keep the reading every reader is given alike.
        {"0 0 1 0 rg", Fit::Surplus, "0 1 0 rg", false},
        {"0 0 100 re", Fit::Padded, "0 0 100 0 re", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = std::string("  ") + c.text + "  ";
        std::vector<char> block(text.begin(), text.end());
        block.push_back(0);
        ASStm stm = ASMemStmRdOpen(block.data(), text.size());
        PDFTokenList list(10);
        std::string scratch;
        int offset = 0;
        for (int n; (n = pdfPushContentToken(stm, block.data() + offset, list, scratch,
                                             block.data() + text.size())) > 0;)
            offset += n;
        ASStmClose(stm);
        ASSERT_GT(list.count, 0);
        const ASAtom op = static_cast<ASAtom>(list.top().value);
        const Fit fit = list.fitOperands();
        EXPECT_EQ(fit, c.fit);
        char read[200] = "";
        int length = 0;
        ASSERT_TRUE(list.format(read, sizeof read, &length));
        std::string got(read, static_cast<size_t>(length));
        std::replace(got.begin(), got.end(), '\n', ' ');
        while (!got.empty() && got.back() == ' ')
            got.pop_back();
        EXPECT_EQ(got, c.read);
        EXPECT_EQ(pdfWritesMisfitAsRead(op, fit), c.writtenAsRead);
        EXPECT_EQ(pdfOperatorAsRead(block.data(), block.data() + text.size()),
                  std::string(c.text) + "\n");
    }
}
