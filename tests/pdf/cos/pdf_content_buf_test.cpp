#include "pdf/cos/pdf_content_buf.h"

#include <cstring>
#include <filesystem>
#include <string>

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
            int n = formatReal(buf, c.x, c.code, false);
            EXPECT_EQ(std::string(buf, n), c.expected);
            n = formatReal(buf, c.x, c.code, true);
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
