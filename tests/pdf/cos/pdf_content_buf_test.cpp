#include "pdf/cos/pdf_content_buf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/foreign_locale.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

namespace {

std::string readAll(ASStm stm) {
    std::string out;
    char block[4096];
    for (;;) {
        const ASTArraySize n = ASStmRead(block, 1, sizeof block, stm);
        if (n <= 0)
            break;
        out.append(block, static_cast<size_t>(n));
    }
    ASStmClose(stm);
    return out;
}

int spillFiles(const std::filesystem::path& dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        n += e.path().filename().string().rfind("KRVS_Buf", 0) == 0;
    return n;
}

struct RealCase {
    double x;
    int code;
    const char* expected;
};

const RealCase kRealCases[] = {
    {1.5, 2, "1.5"},
    {2.0, 2, "2"},
    {100.0, 2, "100"},
    {0.004, 2, "0"},
    {-0.004, 2, "-0"},
    {-0.0, 5, "-0"},
    {0.5, 1, "0.5"},
    {0.25, 1, "0.2"},
    {0.35, 1, "0.3"},
    {2.5, 0, "2.5"},
    {1e-9, 8, "0"},
    {-1e-9, 8, "-0"},
    {32767.99, 5, "32767.99"},
    {32767.999999, 5, "32768"},
    {-12.3456789, 3, "-12.346"},
    {1.0 / 3, 8, "0.33333333"},
    {0.1, 8, "0.1"},
    {123456.5, 0, "123456.5"},
    {1e20, 2, "1000000000000000"},
    {0.000005, 5, "0.00001"},
    {0.000015, 5, "0.00002"},
};

} // namespace

TEST(PDFContentBuf, FormatRealWritesTheShortestTextOfItsPrecision) {
    auto check = [] {
        for (const RealCase& c : kRealCases) {
            SCOPED_TRACE(c.expected);
            char buf[64];
            int n = formatReal(buf, c.x, c.code, TrailingBlank::Omitted);
            EXPECT_EQ(std::string(buf, n), c.expected);
            n = formatReal(buf, c.x, c.code, TrailingBlank::Written);
            EXPECT_EQ(std::string(buf, n), std::string(c.expected) + " ");
        }
    };
    check();
    fptest::ForeignLocale german;
    if (!german.active())
        GTEST_SKIP() << "no decimal-comma locale";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");
    check();
}

// Numbers whose scaled value lies clear of a half are written from integers: the texts are
// those of the correctly rounded fixed form with its trailing zeros dropped, over whole numbers,
// halves, numbers of few decimals and their neighbours one step away, ties of every precision
// and numbers just beside them, and random values of every size up to the content limit.
namespace {

// Values on and beside the ties of each precision, the edges of the fast road, and random ones
// of every magnitude.
std::vector<double> valuesNearTies() {
    std::vector<double> values = {0.0,   -0.0,   1099511627776.0, 1099511627775.0, 1e15,
                                  -1e15, 0.0005, 0.00005,         0.5e-8,          1.5e-8,
                                  2.5,   -2.5,   0.125,           -0.125};
    std::mt19937_64 random(107);
    for (int i = -3000; i <= 3000; ++i) {
        values.push_back(i);
        values.push_back(i / 2.0);
        values.push_back(i / 8.0);
        for (double p : {10.0, 100.0, 1000.0, 1e5, 1e8}) {
            const double v = i / p;
            values.push_back(v);
            values.push_back(std::nextafter(v, 1e300));
            values.push_back(std::nextafter(v, -1e300));
            // Ties one decimal past each precision, and numbers on either side of them.
            values.push_back((i + 0.5) / p);
            for (double d : {-0.002, -0.0005, 0.0005, 0.002})
                values.push_back((i + 0.5 + d) / p);
        }
    }
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < 200000; ++i)
        values.push_back(unit(random) * std::pow(10.0, static_cast<double>(i % 18) - 3));
    return values;
}

} // namespace

TEST(PDFContentBuf, RealTextsAreTheCorrectlyRoundedFixedFormWithoutTrailingZeros) {
    auto reference = [](double x, int code) {
        const int decimals = code >= 1 && code <= 5 ? code : 8;
        if (!(std::fabs(x) <= kMaxContentNumber))
            x = std::isnan(x) ? 0.0 : (x < 0 ? -kMaxContentNumber : kMaxContentNumber);
        char text[64];
        std::string t(
            text,
            std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals).ptr);
        while (t.size() > 2 && t.back() == '0')
            t.pop_back();
        if (t.size() > 1 && t.back() == '.')
            t.pop_back();
        return t;
    };
    const std::vector<double> values = valuesNearTies();
    size_t differ = 0;
    for (int code : {0, 1, 2, 3, 4, 5, 8})
        for (double x : values) {
            char text[64];
            const int n = formatReal(text, x, code, TrailingBlank::Omitted);
            const std::string want = reference(x, code);
            if (std::string(text, n) != want && ++differ <= 3)
                ADD_FAILURE() << std::hexfloat << x << " at code " << code << ": " << text
                              << " instead of " << want;
        }
    EXPECT_EQ(differ, 0u);
}

TEST(PDFContentBuf, FixedDecimalsAreWhatPrintfWrites) {
    size_t differ = 0;
    for (int decimals : {1, 2, 3, 5, 8})
        for (double x : valuesNearTies()) {
            char text[48], want[400];
            const int n = formatFixedDecimals(text, x, decimals);
            std::snprintf(want, sizeof want, "%.*f", decimals, x);
            if (std::string(text, size_t(std::max(n, 0))) != want && ++differ <= 3)
                ADD_FAILURE() << std::hexfloat << x << " with " << decimals << ": "
                              << std::string(text, size_t(std::max(n, 0))) << " instead of "
                              << want;
        }
    EXPECT_EQ(differ, 0u);
}

TEST(PDFContentBuf, AppendsNumbersAndReadsBackFromMemory) {
    costest::bindHost();
    PDFContentBuf buf(nullptr, 1000);
    {
        ASStm empty = buf.getStream();
        ASSERT_TRUE(empty);
        EXPECT_EQ(readAll(empty), " ");
    }
    const double v[] = {0.5, 2};
    ASSERT_TRUE(buf.putDoubles(v, 2, 2));
    ASSERT_TRUE(buf.putFixed(0x18000, 3));
    ASSERT_TRUE(buf.Write(" w\n"));
    const ASFixed f[] = {0x10000, 0x4000};
    ASSERT_TRUE(buf.putFixedArray(f, 2, 3));
    ASSERT_TRUE(buf.putDouble(-0.004, 2));
    EXPECT_FALSE(buf.hasSpillFile());
    EXPECT_EQ(readAll(buf.getStream()), "0.5 2 1.5 w\n1 0.25 -0");
}

// Fixed values written with five decimals and read back by the host's content lexer, as a
// rewritten page is read again: every value comes back unchanged and in the fewest decimals.
TEST(PDFContentBuf, FixedValuesReadBackUnchangedInTheFewestDecimals) {
    costest::bindHost();
    struct Case {
        double written;
        const char* expected;
    };
    // Operands as producers write them, read to 16.16 and written again.
    const Case kCases[] = {
        {0.1, "0.1"},         {0.2, "0.2"},   {0.3, "0.3"},     {0.4, "0.4"},         {0.7, "0.7"},
        {0.33, "0.33"},       {0.15, "0.15"}, {0.001, "0.001"}, {0.12344, "0.12344"}, {1, "1"},
        {-0.1, "-0.1"},       {0.5, "0.5"},   {100, "100"},     {0.00001, "0.00002"}, {0, "0"},
        {32767.9, "32767.9"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expected);
        char text[48];
        formatFixed(text, static_cast<ASFixed>(std::lround(c.written * 65536)), 5);
        EXPECT_STREQ(text, c.expected);
    }

    std::vector<ASFixed> values;
    for (ASFixed f = -2 * 65536; f <= 2 * 65536; ++f)
        values.push_back(f);
    for (int64_t f = -0x7FFF0000LL; f <= 0x7FFF0000LL; f += 9973)
        values.push_back(static_cast<ASFixed>(f));
    PDFContentBuf buf(nullptr, static_cast<ASInt32>(values.size() * 12 + 64));
    ASSERT_TRUE(buf.putFixedArray(values.data(), static_cast<int>(values.size()), 5));
    ASStm stm = buf.getStream();
    ASSERT_TRUE(stm);
    size_t longer = 0, shorter = 0, wrong = 0, i = 0;
    for (; i < values.size(); ++i) {
        PDFLexToken t{};
        t.size = sizeof t;
        CosLexReadToken(stm, 1, nullptr, nullptr, &t);
        if (t.kind != kPDFLexInteger && t.kind != kPDFLexReal)
            break;
        const ASFixed read = t.kind == kPDFLexInteger ? t.value * 65536 : t.value;
        wrong += read != values[i];
        char old[48];
        ASFixedToCString(values[i], old, sizeof old, 5);
        const size_t n = std::strlen(t.text), m = std::strlen(old);
        longer += n > m;
        shorter += n < m;
    }
    ASStmClose(stm);
    EXPECT_EQ(i, values.size());
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(longer, 0u);
    EXPECT_GT(shorter, 0u);

    // With fewer decimals the text stays as the host writes it: content written that way
    // before is written byte for byte the same.
    size_t differ = 0;
    for (int d = 0; d <= 4; ++d) {
        for (ASFixed f = -3 * 65536; f <= 3 * 65536; f += 7) {
            char a[48], b[48];
            formatFixed(a, f, d);
            ASFixedToCString(f, b, sizeof b, static_cast<ASInt16>(d));
            differ += std::strcmp(a, b) != 0;
        }
    }
    EXPECT_EQ(differ, 0u);
}

// The fewest decimals are found in integers: the text is the one the host's own formatter gives
// for the first number of decimals whose text, read as a double, comes back as the same 16.16
// value, over every step of the first units and a sweep of the whole range, at every precision.
TEST(PDFContentBuf, FixedTextsAreTheHostsTextOfTheFewestDecimalsThatReadBack) {
    costest::bindHost();
    auto byHost = [](ASFixed f, int decimals, char* out) {
        for (int d = 0; d < decimals; ++d) {
            ASFixedToCString(f, out, 48, static_cast<ASInt16>(d));
            double v = 0;
            const char* end = out + std::strlen(out);
            if (std::from_chars(out, end, v).ptr == end &&
                std::lround(v * 65536.0) == static_cast<long>(f))
                return;
        }
        ASFixedToCString(f, out, 48, static_cast<ASInt16>(decimals));
    };
    std::vector<ASFixed> values;
    for (ASFixed f = -3 * 65536; f <= 3 * 65536; ++f)
        values.push_back(f);
    for (int64_t f = -0x7FFFFFFFLL; f <= 0x7FFFFFFFLL; f += 7919)
        values.push_back(static_cast<ASFixed>(f));
    values.push_back(static_cast<ASFixed>(0x7FFFFFFF));
    values.push_back(static_cast<ASFixed>(-0x7FFFFFFF - 1));
    size_t differ = 0;
    for (int d = 0; d <= 5; ++d)
        for (ASFixed f : values) {
            char a[48], b[48];
            const int n = formatFixed(a, f, d);
            byHost(f, d, b);
            differ += std::strcmp(a, b) != 0 || n != static_cast<int>(std::strlen(a));
            if (differ == 1 && std::strcmp(a, b) != 0)
                ADD_FAILURE() << "value " << f << " with " << d << " decimals: " << a << " vs "
                              << b;
        }
    EXPECT_EQ(differ, 0u);
}

TEST(PDFContentBuf, SpillsToAnExclusiveFileInTheFolderAndRemovesIt) {
    costest::bindHost();
    fptest::TempDir dir;
    std::string expected;
    {
        PDFContentBuf buf(dir.path().c_str(), 100);
        for (int i = 0; i < 30; ++i) {
            const std::string line = "0 0 m " + std::to_string(i) + " 10 l S\n";
            ASSERT_TRUE(buf.Write(line.c_str()));
            expected += line;
        }
        ASSERT_TRUE(buf.hasSpillFile());
        const std::filesystem::path spill = buf.spillPath();
        EXPECT_EQ(spill.parent_path(), dir.path());
        EXPECT_EQ(spill.filename().string().rfind("KRVS_Buf", 0), 0u);
        // A write longer than the whole buffer goes straight to the file.
        const std::string longText(250, 'x');
        ASSERT_TRUE(buf.Write(longText.c_str()));
        expected += longText;
        ASSERT_TRUE(buf.Write("\n"));
        expected += "\n";
        EXPECT_EQ(buf.totalWritten(), static_cast<ASInt64>(expected.size()));
        EXPECT_EQ(readAll(buf.getStream()), expected);
        // Two buffers spilling into one folder at once get files of their own.
        PDFContentBuf other(dir.path().c_str(), 64);
        ASSERT_TRUE(other.Write(longText.c_str()));
        EXPECT_NE(other.spillPath(), buf.spillPath());
        EXPECT_EQ(spillFiles(dir.path()), 2);
        buf.reset();
        EXPECT_FALSE(std::filesystem::exists(spill));
        EXPECT_EQ(spillFiles(dir.path()), 1);
        ASSERT_TRUE(buf.Write(longText.c_str()));
        EXPECT_TRUE(buf.hasSpillFile());
    }
    EXPECT_EQ(spillFiles(dir.path()), 0);
}

TEST(PDFContentBuf, AFolderThatCannotTakeFilesFailsTheAppend) {
    costest::bindHost();
    PDFContentBuf buf("/nonexistent/folder/for/spill", 64);
    const std::string longText(100, 'x');
    EXPECT_FALSE(buf.Write(longText.c_str()));
    EXPECT_TRUE(buf.Write("q\n"));
    ASStm stm = buf.getStream();
    ASSERT_TRUE(stm);
    EXPECT_EQ(readAll(stm), "q\n");
}
