#include "base/any_info.h"

#include <clocale>
#include <cwchar>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/fp_string_table.h"
#include "support/test_support.h"

namespace {

struct Table {
    explicit Table(const std::string& file) {
        fptest::writeFile(dir / "t.properties", file);
        std::string saved = setlocale(LC_CTYPE, nullptr);
        table.Load((dir / "t.properties").c_str(), 0);
        setlocale(LC_CTYPE, saved.c_str());
    }
    fptest::TempDir dir;
    FPStringTable table;
};

// The English language file of the plug-in, as installed.
FPStringTable& englishTable() {
    static Table* t = [] {
        auto* table = new Table(fptest::readFile(fptest::sourceDir() /
                                                 "resources/Locale/Folioprep21.0_ENU.properties"));
        // The table is kept for the process's life, but its loaded file is not needed again.
        std::error_code ec;
        std::filesystem::remove_all(table->dir.path(), ec);
        return table;
    }();
    return t->table;
}

std::wstring wideAt(const AnyInfo& info, int i, int* severity = nullptr, uint16_t* code = nullptr) {
    int s;
    uint16_t c;
    const wchar_t* w = info.getMessageW(i, severity ? severity : &s, code ? code : &c);
    return w ? w : L"";
}

} // namespace

TEST(AnyInfo, MergingRaisesTheMostRecentEqualEntry) {
    struct Case {
        const char* name;
        int first;
        int second;
        int severity;
        int errors;
        int warnings;
    };
    const Case cases[] = {
        {"warning raised to error", 1, 2, 2, 1, 0},
        {"error stays error", 2, 1, 2, 1, 0},
        {"information raised to warning", 0, 1, 1, 0, 1},
        {"detail raised to warning", 3, 1, 1, 0, 1},
        {"detail raised to information", 3, 0, 0, 0, 0},
        {"detail merged into anything changes nothing", 0, 3, 0, 0, 0},
        {"information leaves a warning", 1, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnyInfo info;
        info.addMessage(c.first, 57, "/tmp/a.pdf", true);
        info.addMessage(c.second, 57, "/tmp/a.pdf", true);
        ASSERT_EQ(info.count(), 1);
        int severity;
        uint16_t code;
        EXPECT_STREQ(info.getMessage(0, &severity, &code), "/tmp/a.pdf");
        EXPECT_EQ(severity, c.severity);
        EXPECT_EQ(code, 57);
        EXPECT_EQ(info.errors(), c.errors);
        EXPECT_EQ(info.warnings(), c.warnings);
    }
}

TEST(AnyInfo, MergeMatchesCodeAndTextExactly) {
    AnyInfo info;
    info.addMessage(1, 57, "a", true);
    info.addMessage(1, 57, "b", true);     // other text
    info.addMessage(1, 57, nullptr, true); // no text never matches a text
    info.addMessage(1, 58, "a", true);     // other code
    info.addMessage(1, 57, "a", false);    // no merge
    EXPECT_EQ(info.count(), 5);
    EXPECT_EQ(info.warnings(), 5);
    info.addMessage(2, 57, nullptr, true);
    EXPECT_EQ(info.count(), 5);
    EXPECT_EQ(info.errors(), 1);
    EXPECT_EQ(info.warnings(), 4);
    // The most recent equal entry absorbs the add.
    info.addMessageW(2, 57, L"a", true);
    int severity;
    uint16_t code;
    info.getMessage(4, &severity, &code);
    EXPECT_EQ(severity, 2);
    info.getMessage(0, &severity, &code);
    EXPECT_EQ(severity, 1);
}

TEST(AnyInfo, GrowsByTenAndCopiesWithItsCount) {
    AnyInfo info;
    EXPECT_EQ(info.capacity(), 10);
    for (int i = 0; i < 10; ++i)
        info.addMessage(0, 1000 + i, nullptr, false);
    EXPECT_EQ(info.capacity(), 10);
    info.addMessage(2, 4, nullptr, false);
    EXPECT_EQ(info.capacity(), 20);
    AnyInfo copy(info);
    EXPECT_EQ(copy.capacity(), 11);
    EXPECT_EQ(copy.count(), 11);
    EXPECT_EQ(copy.errors(), 1);
    AnyInfo empty;
    AnyInfo copyOfEmpty(empty);
    EXPECT_EQ(copyOfEmpty.capacity(), 10);

    AnyInfo other;
    other.append(info);
    EXPECT_EQ(other.capacity(), 50); // 10 + 2 × 20
    EXPECT_EQ(other.count(), 11);
    EXPECT_EQ(other.errors(), 1);
}

TEST(AnyInfo, RemoveLastAndSetLastText) {
    AnyInfo info;
    info.removeLast();
    info.setLastText("x");
    EXPECT_EQ(info.count(), 0);
    info.addMessage(1, 5, "w", false);
    info.addMessage(2, 5, "long text", false);
    info.setLastText("short");
    int severity;
    uint16_t code;
    EXPECT_STREQ(info.getMessage(1, &severity, &code), "short");
    EXPECT_EQ(wideAt(info, 1), L"long text");
    info.setLastText("a much longer text than before");
    EXPECT_STREQ(info.getMessage(1, &severity, &code), "a much longer text than before");
    info.setLastText("");
    EXPECT_EQ(info.getMessage(1, &severity, &code), nullptr);
    info.removeLast();
    EXPECT_EQ(info.errors(), 0);
    EXPECT_EQ(info.warnings(), 1);
    info.clear();
    EXPECT_EQ(info.count(), 0);
    EXPECT_EQ(info.warnings(), 0);
    EXPECT_EQ(info.capacity(), 10);
}

TEST(AnyInfo, AnIndexOutsideTheListGivesNoEntry) {
    AnyInfo info;
    info.addMessage(2, 57, "a", false);
    for (int i : {-1, 1, 70000}) {
        int severity = 9;
        uint16_t code = 9;
        EXPECT_EQ(info.getMessage(i, &severity, &code), nullptr);
        EXPECT_EQ(info.getMessageW(i, &severity, &code), nullptr);
        EXPECT_EQ(severity, -1);
        EXPECT_EQ(code, 0);
    }
}

TEST(AnyInfo, TextsConvertBetweenNarrowWideAndUtf8) {
    AnyInfo info;
    info.addMessage(0, 1, "Gr\xfcn", false); // not UTF-8: Windows-1252
    info.addMessageW(0, 1, L"Gr\u00fcn \u4e2d", false);
    info.addMessageUTF8(0, 1, "Gr\xc3\xbcn", false);
    info.addMessageUTF8(0, 1, "plain", false);
    info.addMessageUTF8(0, 1, "", false);
    int severity;
    uint16_t code;
    EXPECT_EQ(wideAt(info, 0), L"Gr\u00fcn");
    EXPECT_STREQ(info.getMessage(1, &severity, &code), "Gr\xfcn ?");
    EXPECT_EQ(wideAt(info, 2), L"Gr\u00fcn");
    EXPECT_STREQ(info.getMessage(2, &severity, &code), "Gr\xfcn");
    EXPECT_EQ(wideAt(info, 3), L"plain");
    EXPECT_EQ(info.getMessage(4, &severity, &code), nullptr);
    EXPECT_EQ(info.getMessageW(4, &severity, &code), nullptr);
    // A narrow text that is UTF-8 (an ink name as Ghostscript writes it) reads as UTF-8, and
    // keeps its bytes as the narrow text.
    info.addMessage(0, 1, "Gr\xc3\xbcn \xd0\xa1", false);
    EXPECT_EQ(wideAt(info, 5), L"Gr\u00fcn \u0421");
    EXPECT_STREQ(info.getMessage(5, &severity, &code), "Gr\xc3\xbcn \xd0\xa1");
}

TEST(AnyInfo, FullListTakesNoMoreEntriesAndNothingWraps) {
    AnyInfo info;
    for (int i = 0; i < AnyInfo::kMaxEntries; ++i)
        info.addMessage(2, 3, nullptr, false);
    info.addMessage(2, 3, nullptr, false);
    EXPECT_EQ(info.count(), AnyInfo::kMaxEntries);
    EXPECT_EQ(info.errors(), AnyInfo::kMaxEntries);
    info.grow(10);
    EXPECT_EQ(info.capacity(), AnyInfo::kMaxEntries);
}

TEST(AnyInfo, TranslatesSingleCodesThroughTheirKeys) {
    Table t("IDS_STAT_PAGE=Page\nIDS_FILE_RENAME_ERR=Cannot rename %s\n"
            "IDS_EXECUTION_ABORTED=Stopped\nIDS_PDF_VERSION_NOT_SUPPORTED=Version %s\n"
            "IDS_PDF_PARSE_ERR_T1=Bad\nIDS_PDF_PARSE_ERR_T2=Bad: %s\n"
            "IDS_JPEG_FORMAT_ERR=JPEG\nIDS_ABNORMAL_STATE=State %s\nIDS_MY_KEY=Mine\n"
            "IDS_CW_BAD_PROFILE_ERR_1=One\nIDS_CW_BAD_PROFILE_ERR_2=Two\n"
            "IDS_TRAP_PAGE_IS_TRAPPED=Trapped\nIDS_TRAP_PAGE_IS_TRAPPED_ERR=TrappedErr\n"
            "IDS_CMM_TRAP_PAGE_IS_TRAPPED=CMM %s\nIDS_CMM_INFO_SPOT_ALTERNATE=Alt %s\n"
            "IDS_CMM_DEVICEN_NAME_DOUBLE_IMA=Ima %s\nIDS_CMM_DEVICEN_NAME_DOUBLE_GRA=Gra %s\n"
            "IDS_EVIL=%d %n %s %x\n");
    struct Case {
        const char* name;
        int severity;
        uint16_t code;
        const wchar_t* text;
        bool pageVariant;
        std::wstring expected;
        int expectedSeverity;
    };
    const Case cases[] = {
        {"text! with path", 2, 60, L"/a/b.pdf", false, L"Cannot rename /a/b.pdf", 2},
        {"text! without text", 2, 60, nullptr, false, L"Cannot rename ", 2},
        {"plain", 1, 5, nullptr, false, L"Stopped", 1},
        {"text without text", 1, 206, nullptr, false, L"Version ???", 1},
        {"parse error without text", 2, 200, nullptr, false, L"Bad", 2},
        {"parse error with text", 2, 200, L"x", false, L"Bad: x", 2},
        {"code 0", 0, 0, L"as is", false, L"as is", 0},
        {"code 0 without text", 0, 0, nullptr, false, L"", 0},
        {"abnormal state", 2, 3, nullptr, false, L"State ?", 2},
        {"jpeg", 2, 1821, L"short", false, L"JPEG: short", 2},
        {"unknown code", 1, 4711, L"x", false, L"Code: 4711 Text: x", 1},
        {"unknown code without text", 1, 4711, nullptr, false, L"Code: 4711 Text: ???", 1},
        {"lone 121", 2, 121, nullptr, false, L"Two", 2},
        {"306 warning", 1, 306, nullptr, false, L"Trapped", 1},
        {"306 error", 2, 306, nullptr, false, L"TrappedErr", 2},
        {"306 page variant", 2, 306, nullptr, true, L"CMM ?", 2},
        {"1015 is detail", 0, 1015, L"d", false, L"d", 3},
        {"1016 is detail", 1, 1016, L"DeviceCMYK", false, L"Alt DeviceCMYK", 3},
        {"1018 warning", 1, 1018, L"n", false, L"Ima n", 1},
        {"1018 error", 2, 1018, L"n", false, L"Gra n", 2},
        {"1104", 0, 1104, L"7", false, L"Page 7", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnyInfo info;
        info.addMessageW(c.severity, c.code, c.text, false);
        std::unique_ptr<AnyInfo> out(info.translate(&t.table, -1, c.pageVariant, false));
        ASSERT_EQ(out->count(), 1);
        int severity;
        uint16_t code;
        EXPECT_EQ(wideAt(*out, 0, &severity, &code), c.expected);
        EXPECT_EQ(severity, c.expectedSeverity);
        EXPECT_EQ(code, c.code);
    }
    // A text whose key names a key.
    AnyInfo keyed;
    keyed.addMessage(0, AnyInfo::kCodeKeyText, "IDS_MY_KEY", false);
    std::unique_ptr<AnyInfo> out(keyed.translate(&t.table, -1, false, false));
    EXPECT_EQ(wideAt(*out, 0), L"Mine");
}

// A count in the English texts names its things in the word of its number, as a user reads it.
TEST(AnyInfo, TranslatedCountsTakeTheWordOfTheirNumber) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, const wchar_t*>> entries;
        std::wstring expected;
    };
    const Case cases[] = {
        {"one object", {{1005, L"1"}}, L"1 object converted."},
        {"two objects", {{1005, L"2"}}, L"2 objects converted."},
        {"none is many", {{1005, L"0"}}, L"0 objects converted."},
        {"eleven is many", {{1005, L"11"}}, L"11 objects converted."},
        {"one image", {{1004, L"1"}}, L"1 image converted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnyInfo info;
        for (const auto& [code, text] : c.entries)
            info.addMessageW(0, code, text, false);
        std::unique_ptr<AnyInfo> out(info.translate(&englishTable(), -1, false, true));
        ASSERT_GE(out->count(), 1);
        EXPECT_EQ(wideAt(*out, 0), c.expected);
    }
    // A group in a language file's own text: before any conversion, or malformed, it stays.
    Table t("IDS_CMM_INFO_NUM_OBJECT={a|b} %s {x|y} {p|q|r} {m");
    AnyInfo info;
    info.addMessageW(0, 1005, L"1", false);
    std::unique_ptr<AnyInfo> out(info.translate(&t.table, -1, false, true));
    EXPECT_EQ(wideAt(*out, 0), L"{a|b} 1 x {p|q|r} {m");
}

TEST(AnyInfo, TranslationJoinsGroupsOfEntries) {
    Table t("IDS_STAT_PAGE=Page\nIDS_CMM_INFO_PDF_FILENAME=File %s\n"
            "IDS_CMM_INFO_PDF_FILENAME_PG=Page %s of %s\nIDS_CMM_INFO_NUM_OBJECT=%s objects\n"
            "IDS_CMM_INFO_NUM_IMAGE_N=%s images\nIDS_TRAP_INFO_MINUTES=(%s min)\n"
            "IDS_CMM_INFO_NUM_IMAGE=%s images only\nIDS_CW_BAD_PROFILE_ERR_1=One\n"
            "IDS_CMM_INFO_TRG_LNK=To %s via %s\nIDS_CMM_INFO_TRG_PRO=To %s with %s\n"
            "IDS_CMM_INFO_TRG_CS=To %s\nIDS_TRAP_INFO_PDF_FILENAME_PG=P %s F %s\n");
    struct Entry {
        uint16_t code;
        const wchar_t* text;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        bool keysOnly;
        std::vector<std::wstring> texts;
        std::vector<uint16_t> codes;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"1010 with 1011",
         {{1010, L"a.pdf"}, {1011, L"3"}},
         false,
         {L"Page 3 of a.pdf"},
         {1011},
         {}},
        {"1010 last", {{1010, L"a.pdf"}}, false, {L"File a.pdf"}, {1010}, {}},
        {"1005 1004 1003",
         {{1005, L"12"}, {1004, L"2"}, {1003, L"5"}},
         false,
         {L"14 objects 2 images (5 min)"},
         {1003},
         {}},
        {"1005 1004 1003 keys only",
         {{1005, L"12"}, {1004, L"2"}, {1003, L"5"}},
         true,
         {L"12 objects", L"2 images only", L"X"},
         {1005, 1004, 1003},
         {"IDS_CMM_INFO_NUM_OBJECT", "IDS_CMM_INFO_NUM_IMAGE", "IDS_CMM_INFO_TIME"}},
        {"three 1014 then 1005",
         {{1014, L"a"}, {1014, L"b"}, {1014, L"c"}, {1005, L"9"}},
         false,
         {L"12 objects 3 images"},
         {1005},
         {}},
        // The objects' count is the whole, the images a part of it: an image-only page says
        // one object, one of them an image.
        {"1005 of none and 1004 of one",
         {{1005, L"0"}, {1004, L"1"}},
         false,
         {L"1 objects 1 images"},
         {1004},
         {}},
        {"1005 not a number",
         {{1005, L"many"}, {1004, L"1"}},
         false,
         {L"many objects 1 images"},
         {1004},
         {}},
        {"1014 alone", {{1014, L"a"}}, false, {L"1 images only"}, {1014}, {}},
        {"1014 with 1000 and 1015 before more",
         {{1014, L"a"}, {1000, L"x"}, {1015, L"y"}, {1005, L"9"}},
         false,
         {L"10 objects 1 images"},
         {1005},
         {}},
        {"121 with 91", {{121, nullptr}, {91, nullptr}}, false, {L"One"}, {91}, {}},
        {"1000 with 1017",
         {{1000, L"CMYK"}, {1017, L"link.icc"}},
         false,
         {L"To CMYK via link.icc"},
         {1017},
         {}},
        {"1000 with 1015",
         {{1000, L"CMYK"}, {1015, L"p.icc"}},
         false,
         {L"To CMYK with p.icc"},
         {1015},
         {}},
        {"1000 alone keys only",
         {{1000, L"CMYK"}},
         true,
         {L"To CMYK"},
         {1000},
         {"IDS_CMM_INFO_TRG_CS"}},
        {"1103 with 1104 without texts",
         {{1103, nullptr}, {1104, nullptr}},
         false,
         {L"P ? F ?"},
         {1104},
         {}},
        {"code 0 keys only has no key", {{0, L"raw"}}, true, {L"raw"}, {0}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnyInfo info;
        for (const Entry& e : c.entries)
            info.addMessageW(0, e.code, e.text, false);
        std::unique_ptr<AnyInfo> out(info.translate(&t.table, -1, false, c.keysOnly));
        ASSERT_EQ(out->count(), static_cast<int>(c.texts.size()));
        for (size_t i = 0; i < c.texts.size(); ++i) {
            int severity;
            uint16_t code;
            EXPECT_EQ(wideAt(*out, static_cast<int>(i), &severity, &code), c.texts[i]);
            EXPECT_EQ(code, c.codes[i]);
            if (!c.keys.empty()) {
                const char* narrow = out->getMessage(static_cast<int>(i), &severity, &code);
                EXPECT_EQ(std::string(narrow ? narrow : ""), c.keys[i]);
            }
        }
    }
}

TEST(AnyInfo, PagePrefixAndFormatsFromTheLanguageFileAreSafe) {
    Table t("IDS_STAT_PAGE=Seite\nIDS_FILE_RENAME_ERR=%d %n %x %s %s %%\n");
    AnyInfo info;
    info.addMessageW(2, 60, L"f.pdf", false);
    std::unique_ptr<AnyInfo> out(info.translate(&t.table, 4, false, false));
    EXPECT_EQ(wideAt(*out, 0), L"Seite 4: f.pdf     %");
    std::unique_ptr<AnyInfo> noPrefix(info.translate(&t.table, -1, false, false));
    EXPECT_EQ(wideAt(*noPrefix, 0), L"f.pdf     %");
    // Unread content names its page once, inside the text, as the page walk writes it.
    Table walk(
        "IDS_STAT_PAGE=Page\nIDS_PDF_PARSE_ERR_T1=Unread.\nIDS_PDF_PARSE_ERR_T2=Unread: %s\n");
    AnyInfo refused;
    refused.addMessageW(2, 200, L"page 4: q (limit reached)", false);
    refused.addMessageW(2, 200, L"page 14: q (limit reached)", false);
    refused.addMessageW(2, 200, L"S (not allowed here)", false);
    refused.addMessageW(2, 200, nullptr, false);
    std::unique_ptr<AnyInfo> walked(refused.translate(&walk.table, 4, false, false));
    ASSERT_EQ(walked->count(), 4);
    EXPECT_EQ(wideAt(*walked, 0), L"Unread: page 4: q (limit reached)");
    EXPECT_EQ(wideAt(*walked, 1), L"Unread: page 4: page 14: q (limit reached)");
    EXPECT_EQ(wideAt(*walked, 2), L"Unread: page 4: S (not allowed here)");
    EXPECT_EQ(wideAt(*walked, 3), L"Page 4: Unread.");
    // Cut to 511 characters.
    std::wstring longText(2000, L'x');
    AnyInfo big;
    big.addMessageW(0, 0, longText.c_str(), false);
    std::unique_ptr<AnyInfo> cut(big.translate(&t.table, 4, false, false));
    EXPECT_EQ(wideAt(*cut, 0).size(), 511u);
}

TEST(AnyInfo, EveryKeyHasAnEnglishText) {
    // Each code the translation knows, alone and with its partner, must meet a key of the
    // English language file (a missing key gives "X").
    const uint16_t codes[] = {
        3,    4,    5,    50,   51,   52,   53,   54,   55,   56,   57,   58,   59,   60,   61,
        76,   77,   78,   83,   84,   85,   86,   87,   88,   90,   91,   92,   100,  101,  121,
        200,  201,  202,  204,  205,  206,  207,  208,  209,  210,  212,  213,  214,  216,  217,
        219,  220,  221,  222,  223,  224,  225,  226,  228,  229,  300,  301,  302,  303,  304,
        305,  306,  307,  308,  309,  310,  311,  312,  313,  314,  315,  316,  318,  319,  320,
        323,  324,  325,  326,  327,  328,  329,  1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007,
        1008, 1009, 1010, 1011, 1012, 1013, 1014, 1016, 1018, 1019, 1023, 1025, 1026, 1027, 1100,
        1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1109, 1640, 1641, 1800, 1801, 1802, 1810,
        1820, 1821, 1822, 1830, 1831, 1832, 1833, 1834, 1835, 1836, 1850};
    const uint16_t partners[] = {0, 91, 1003, 1004, 1011, 1015, 1016, 1017, 1102, 1104, 1005};
    for (uint16_t code : codes) {
        for (uint16_t partner : partners) {
            for (int severity : {1, 2}) {
                SCOPED_TRACE(std::to_string(code) + "+" + std::to_string(partner));
                AnyInfo info;
                info.addMessage(severity, code, "t", false);
                if (partner)
                    info.addMessage(severity, partner, "u", false);
                for (bool variant : {false, true}) {
                    std::unique_ptr<AnyInfo> out(
                        info.translate(&englishTable(), 2, variant, false));
                    for (int i = 0; i < out->count(); ++i) {
                        std::wstring text = wideAt(*out, i);
                        std::wstring body = L" " + text.substr(8) + L" ";
                        EXPECT_EQ(body.find(L" X "), std::wstring::npos) << text.c_str();
                        EXPECT_EQ(text.find(L"Code:"), std::wstring::npos);
                    }
                }
            }
        }
    }
}
