#include "base/fp_string_table.h"

#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

// Loads the bytes as a language file and keeps the process locale as it was.
struct LoadedTable {
    explicit LoadedTable(const std::string& bytes, int langIndex = 0) {
        fptest::writeFile(dir / "t.properties", bytes);
        std::string saved = setlocale(LC_CTYPE, nullptr);
        loaded = table.Load((dir / "t.properties").c_str(), langIndex);
        setlocale(LC_CTYPE, saved.c_str());
    }
    fptest::TempDir dir;
    FPStringTable table;
    bool loaded = false;
};

} // namespace

TEST(FPStringTable, ReadsTheFileFormatByItsRules) {
    struct Case {
        const char* name;
        std::string file;
        const char* key;
        std::wstring text;
    };
    const Case cases[] = {
        {"plain entry", "IDS_A=Hello\n", "IDS_A", L"Hello"},
        {"CRLF line end", "IDS_A=Hello\r\n", "IDS_A", L"Hello"},
        {"key and = only makes no entry", "IDS_A=\nIDS_B=b\n", "IDS_A", L"X"},
        {"lone CR after = makes an empty text", "IDS_A=\r\r\n", "IDS_A", L""},
        {"blank before = belongs to the key", "IDS_A =v\n", "IDS_A", L"X"},
        {"key with its blank", "IDS_A =v\n", "IDS_A ", L"v"},
        {"blank after = dropped", "IDS_A= v \n", "IDS_A", L"v "},
        {"three-byte entry", "a=b\n", "a", L"b"},
        {"hash first is a comment", "#a=b\n", "#a", L"X"},
        {"hash second is a comment", "a#=b\n", "a#", L"X"},
        {"first key wins", "K=one\nK=two\n", "K", L"one"},
        {"continuation joins after leading blanks", "K=a\\\n   b\n", "K", L"ab"},
        {"continuation line is never a comment", "K=a\\\n#b\n", "K", L"a#b"},
        {"backslash at end of file", "K=a\\", "K", L"a"},
        {"doubled backslashes stay", "K=C:\\\\dir\\\\x.pdf\n", "K", L"C:\\\\dir\\\\x.pdf"},
        {"u escape", "K=\\u00e4\n", "K", L"\u00e4"},
        {"several u", "K=\\uuu00E4\n", "K", L"\u00e4"},
        {"short escape is dropped", "K=a\\u12\n", "K", L"a12"},
        {"broken escape ends the text", "K=ab\\u12G4cd\n", "K", L"ab"},
        {"newline escapes", "K=a\\nb\\tc\\rd\n", "K", L"a\nb\tc\rd"},
        {"other escapes kept", "K=a\\=b\\#c\n", "K", L"a\\=b\\#c"},
        {"only blanks gives empty text", "K=   \n", "K", L""},
        {"leading = skipped", "==K=v\n", "K", L"v"},
        {"further = in the value", "K=a=b\n", "K", L"a=b"},
        {"surrogate pair", "K=\\ud83d\\ude00\n", "K", L"\U0001F600"},
        {"UTF-8 bytes", "K=gr\xc3\xbc\xc3\x9f\n", "K", L"gr\u00fc\u00df"},
        {"byte order mark belongs to the first key", "\xef\xbb\xbfK=v\n", "\xef\xbb\xbfK", L"v"},
        {"leading CR of a line dropped", "\rK=v\n", "K", L"v"},
        {"short line skipped", "a\nK=v\n", "K", L"v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedTable t(c.file);
        ASSERT_TRUE(t.loaded);
        EXPECT_EQ(t.table.Lookup(c.key), c.text);
    }
}

TEST(FPStringTable, LongLinesAreCutAndLoadingGoesOn) {
    std::string file = "K=" + std::string(10000, 'a') + "\nL=after\n";
    LoadedTable t(file);
    EXPECT_EQ(t.table.Lookup("K").size(), FPStringTable::kMaxLine - 2);
    EXPECT_EQ(t.table.Lookup("L"), L"after");
}

TEST(FPStringTable, MissingFileLeavesAnEmptyTableButSetsTheLocale) {
    std::string saved = setlocale(LC_CTYPE, nullptr);
    setlocale(LC_CTYPE, "C");
    FPStringTable table;
    EXPECT_FALSE(table.Load("/nonexistent/file.properties", 1));
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.langIndex(), 1);
    std::string now = setlocale(LC_CTYPE, nullptr);
    EXPECT_NE(now, "C");
    EXPECT_NE(now.find("UTF-8"), std::string::npos);
    // Number formatting is never touched.
    EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
    setlocale(LC_CTYPE, saved.c_str());
}

TEST(FPStringTable, LoadingAgainReplacesAllEntries) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "a", "A=1\n");
    fptest::writeFile(dir / "b", "B=2\n");
    FPStringTable table;
    ASSERT_TRUE(table.Load((dir / "a").c_str(), 0));
    ASSERT_TRUE(table.Load((dir / "b").c_str(), 0));
    EXPECT_EQ(table.Lookup("A"), L"X");
    EXPECT_EQ(table.Lookup("B"), L"2");
}

TEST(FPStringTable, LookupLeavesTheKeyInTheLastKeyField) {
    LoadedTable t("A=1\n");
    t.table.Lookup("A");
    EXPECT_STREQ(t.table.lastKey(), "A");
    t.table.Lookup("IDS_MISSING");
    EXPECT_STREQ(t.table.lastKey(), "IDS_MISSING");
    std::string longKey(300, 'k');
    t.table.Lookup(longKey.c_str());
    EXPECT_EQ(strlen(t.table.lastKey()), FPStringTable::kLastKeySize - 1);
}

TEST(FPStringTable, GetWStringWidensFormatsOnRequest) {
    LoadedTable t("F=%s of %d in %s, 100%%s\n");
    EXPECT_STREQ(t.table.GetWString("F", FPStringTable::Format::AsStored),
                 L"%s of %d in %s, 100%%s");
    EXPECT_STREQ(t.table.GetWString("F", FPStringTable::Format::WideArgs),
                 L"%ls of %d in %ls, 100%%ls");
}

TEST(FPStringTable, WidenFormatNeverWritesPastTheBuffer) {
    std::string value;
    for (int i = 0; i < 1100; ++i)
        value += "%s";
    LoadedTable t("F=" + value + "\n");
    const wchar_t* text = t.table.GetWString("F", FPStringTable::Format::WideArgs);
    EXPECT_EQ(wcslen(text), FPStringTable::kBufferSize - 1);
    EXPECT_EQ(std::wstring(text, 6), L"%ls%ls");
}

TEST(FPStringTable, GetStringConvertsInTheLoadedLocale) {
    fptest::TempDir dir;
    fptest::writeFile(dir / "t", "K=gr\\u00fc\\u00df\n");
    std::string saved = setlocale(LC_CTYPE, nullptr);
    FPStringTable table;
    ASSERT_TRUE(table.Load((dir / "t").c_str(), 1));
    EXPECT_STREQ(table.GetString("K"), "gr\xc3\xbc\xc3\x9f");
    EXPECT_STREQ(table.GetString("none"), "X");
    // Under the C locale a character without a narrow form becomes "?".
    setlocale(LC_CTYPE, "C");
    EXPECT_STREQ(table.GetString("K"), "gr??");
    setlocale(LC_CTYPE, saved.c_str());
}

TEST(FPStringTable, GetStringUsesTheConversionCallback) {
    LoadedTable t("K=abc\n", 3);
    static int seenIndex = -1;
    t.table.convertProc = [](int lang, const wchar_t* text, int length, char* out,
                             int size) -> int {
        seenIndex = lang;
        snprintf(out, static_cast<size_t>(size), "<%ls:%d>", text, length);
        return 0;
    };
    EXPECT_STREQ(t.table.GetString("K"), "<abc:0>");
    EXPECT_EQ(seenIndex, 3);
}

// A key given twice shows only one of its texts wherever it is used: each shipped language file
// names each key once.
TEST(FPStringTable, ShippedLanguageFilesNameEachKeyOnce) {
    int files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(fptest::sourceDir() / "resources/Locale")) {
        if (entry.path().extension() != ".properties")
            continue;
        ++files;
        std::ifstream in(entry.path());
        std::set<std::string> keys;
        std::string line;
        while (std::getline(in, line)) {
            const size_t eq = line.find('=');
            if (line.empty() || line[0] == '#' || eq == std::string::npos || eq == 0)
                continue;
            EXPECT_TRUE(keys.insert(line.substr(0, eq)).second)
                << entry.path().filename() << ": " << line.substr(0, eq);
        }
    }
    EXPECT_GT(files, 0);
}
