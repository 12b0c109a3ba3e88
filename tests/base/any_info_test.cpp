/*
 * Checks how AnyInfo collects messages and how translate turns them into readable text. The first
 * tests fill lists directly and check merging, error and warning counts, growth, index limits and
 * narrow or wide conversion. The later ones pass a list to translate with a string table and read
 * the new list back, mainly through wideAt. Table writes a small language file for one test, so
 * the expected strings follow from keys shown beside them, while englishTable loads the installed
 * file once for the tests that share it.
 */
#include "base/any_info.h"

#include <clocale>
#include <cwchar>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/fp_string_table.h"
#include "support/test_support.h"

namespace {

// A string table loaded from the given file content. The members' order matters: dir is
// constructed before table and destroyed after it.
struct Table {
    explicit Table(const std::string& file) {
        fptest::writeFile(dir / "t.properties", file);
        // The name is copied into a string because the pointer setlocale returns may be
        // overwritten by a later setlocale call. Restoring it afterwards keeps the character type
        // locale the same for the rest of the process, whatever Load sets.
        std::string saved = setlocale(LC_CTYPE, nullptr);
        table.Load((dir / "t.properties").c_str(), 0);
        setlocale(LC_CTYPE, saved.c_str());
    }
    fptest::TempDir dir;
    FPStringTable table;
};

// The English language file of the plug-in, as installed.
FPStringTable& englishTable() {
    // Built on the first call and not deleted, so the reference stays valid for every later test
    // in the process.
    static Table* t = [] {
        auto* table = new Table(fptest::readFile(fptest::sourceDir() /
                                                 "resources/Locale/Folioprep21.0_ENU.properties"));
        // The table is kept for the process's life, but its loaded file is not needed again.
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing, so a
        // leftover directory does not fail a test.
        std::filesystem::remove_all(table->dir.path(), ec);
        return table;
    }();
    return t->table;
}

// Reads the wide text of entry i, with null turned into an empty string because std::wstring must
// not be built from a null pointer. An entry without a text therefore looks the same as an empty
// one here; tests that care about the difference call getMessageW themselves. The locals take the
// outputs a caller does not ask for.
std::wstring wideAt(const AnyInfo& info, int i, int* severity = nullptr, uint16_t* code = nullptr) {
    int s;
    uint16_t c;
    const wchar_t* w = info.getMessageW(i, severity ? severity : &s, code ? code : &c);
    return w ? w : L"";
}

} // namespace

// An add with kInfoMergeEqual that finds an equal entry creates no new one; the entry ends with
// the higher of the two severities.
TEST(AnyInfo, MergingRaisesTheMostRecentEqualEntry) {
    struct Case {
        const char* name;
        int first;
        int second;
        int severity;
        // The counts have to follow the severity: a warning raised to an error gives 1 error and 0
        // warnings, not one of each.
        int errors;
        int warnings;
    };
    const Case cases[] = {
        {"warning raised to error", kInfoWarning, kInfoError, kInfoError, 1, 0},
        {"error stays error", kInfoError, kInfoWarning, kInfoError, 1, 0},
        {"information raised to warning", kInfoInformation, kInfoWarning, kInfoWarning, 0, 1},
        {"detail raised to warning", kInfoDetail, kInfoWarning, kInfoWarning, 0, 1},
        {"detail raised to information", kInfoDetail, kInfoInformation, kInfoInformation, 0, 0},
        {"detail merged into anything changes nothing", kInfoInformation, kInfoDetail,
         kInfoInformation, 0, 0},
        {"information leaves a warning", kInfoWarning, kInfoInformation, kInfoWarning, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnyInfo info;
        // The list is still empty here, so there is nothing to merge with and the message becomes
        // entry 0.
        info.addMessage(c.first, 57, "/tmp/a.pdf", kInfoMergeEqual);
        info.addMessage(c.second, 57, "/tmp/a.pdf", kInfoMergeEqual);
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
    info.addMessage(kInfoWarning, 57, "a", kInfoMergeEqual);
    info.addMessage(kInfoWarning, 57, "b", kInfoMergeEqual);     // other text
    info.addMessage(kInfoWarning, 57, nullptr, kInfoMergeEqual); // no text never matches a text
    info.addMessage(kInfoWarning, 58, "a", kInfoMergeEqual);     // other code
    info.addMessage(kInfoWarning, 57, "a", kInfoAddNew);         // no merge
    EXPECT_EQ(info.count(), 5);
    EXPECT_EQ(info.warnings(), 5);
    // Two absent texts do count as equal, so this raises entry 2 instead of adding a sixth:
    // warnings go from 5 to 4 and errors from 0 to 1.
    info.addMessage(kInfoError, 57, nullptr, kInfoMergeEqual);
    EXPECT_EQ(info.count(), 5);
    EXPECT_EQ(info.errors(), 1);
    EXPECT_EQ(info.warnings(), 4);
    // The most recent equal entry absorbs the add.
    info.addMessageW(kInfoError, 57, L"a", kInfoMergeEqual);
    // Entries 0 and 4 both hold code 57 with "a". The search prefers the later one, so entry 4
    // becomes an error (2) and entry 0 stays a warning (1). The wide add also shows that a text
    // matches whether it came in narrow or wide.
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
        info.addMessage(kInfoInformation, 1000 + i, nullptr, kInfoAddNew);
    // Ten entries fill the first block exactly; the list grows on the eleventh add, not when it
    // becomes full.
    EXPECT_EQ(info.capacity(), 10);
    info.addMessage(kInfoError, 4, nullptr, kInfoAddNew);
    EXPECT_EQ(info.capacity(), 20);
    AnyInfo copy(info);
    // A copy is sized by the source's count, 11, not by its capacity of 20. An empty source would
    // give 0, so the copy then gets the usual 10.
    EXPECT_EQ(copy.capacity(), 11);
    EXPECT_EQ(copy.count(), 11);
    EXPECT_EQ(copy.errors(), 1);
    AnyInfo empty;
    AnyInfo copyOfEmpty(empty);
    EXPECT_EQ(copyOfEmpty.capacity(), 10);

    AnyInfo other;
    other.append(info);
    // It is the source's capacity that enters the sum, not its count: with the 11 entries it would
    // be 10 + 22 = 32.
    EXPECT_EQ(other.capacity(), 50); // 10 + 2 × 20
    EXPECT_EQ(other.count(), 11);
    EXPECT_EQ(other.errors(), 1);
}

TEST(AnyInfo, RemoveLastAndSetLastText) {
    AnyInfo info;
    // On an empty list both calls do nothing, so callers need not check the count first.
    info.removeLast();
    info.setLastText("x");
    EXPECT_EQ(info.count(), 0);
    info.addMessage(kInfoWarning, 5, "w", kInfoAddNew);
    info.addMessage(kInfoError, 5, "long text", kInfoAddNew);
    info.setLastText("short");
    int severity;
    uint16_t code;
    EXPECT_STREQ(info.getMessage(1, &severity, &code), "short");
    // setLastText replaces the narrow text alone; the wide text still holds what was added.
    EXPECT_EQ(wideAt(info, 1), L"long text");
    info.setLastText("a much longer text than before");
    EXPECT_STREQ(info.getMessage(1, &severity, &code), "a much longer text than before");
    info.setLastText("");
    // An empty replacement is stored as no text, so the narrow text reads back as null and not as
    // "".
    EXPECT_EQ(info.getMessage(1, &severity, &code), nullptr);
    info.removeLast();
    // Removing an entry takes it out of its severity's count as well, here the error, while the
    // warning before it still counts.
    EXPECT_EQ(info.errors(), 0);
    EXPECT_EQ(info.warnings(), 1);
    info.clear();
    EXPECT_EQ(info.count(), 0);
    EXPECT_EQ(info.warnings(), 0);
    EXPECT_EQ(info.capacity(), 10);
}

TEST(AnyInfo, AnIndexOutsideTheListGivesNoEntry) {
    AnyInfo info;
    info.addMessage(kInfoError, 57, "a", kInfoAddNew);
    // One index below the list, one equal to the count, and one too large for 16 bits.
    for (int i : {-1, 1, 70000}) {
        // The outputs start at 9, a value no check expects, so that the -1 and 0 below can only
        // have been written by the calls.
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
    // A hex escape runs on for as long as hex digits follow. It ends here because n is not one; a
    // letter from a to f in its place would become part of the escape.
    info.addMessage(kInfoInformation, 1, "Gr\xfcn", kInfoAddNew); // not UTF-8: Windows-1252
    info.addMessageW(kInfoInformation, 1, L"Gr\u00fcn \u4e2d", kInfoAddNew);
    info.addMessageUTF8(kInfoInformation, 1, "Gr\xc3\xbcn", kInfoAddNew);
    info.addMessageUTF8(kInfoInformation, 1, "plain", kInfoAddNew);
    info.addMessageUTF8(kInfoInformation, 1, "", kInfoAddNew);
    int severity;
    uint16_t code;
    EXPECT_EQ(wideAt(info, 0), L"Gr\u00fcn");
    // U+00FC has a Windows-1252 byte, fc, but U+4E2D has none and becomes a question mark.
    EXPECT_STREQ(info.getMessage(1, &severity, &code), "Gr\xfcn ?");
    EXPECT_EQ(wideAt(info, 2), L"Gr\u00fcn");
    EXPECT_STREQ(info.getMessage(2, &severity, &code), "Gr\xfcn");
    EXPECT_EQ(wideAt(info, 3), L"plain");
    // An empty UTF-8 text is kept as no text, null in both forms.
    EXPECT_EQ(info.getMessage(4, &severity, &code), nullptr);
    EXPECT_EQ(info.getMessageW(4, &severity, &code), nullptr);
    // A narrow text that is UTF-8 (an ink name as Ghostscript writes it) reads as UTF-8, and
    // keeps its bytes as the narrow text.
    info.addMessage(kInfoInformation, 1, "Gr\xc3\xbcn \xd0\xa1", kInfoAddNew);
    // The bytes d0 a1 decode to U+0421 as UTF-8. Read as Windows-1252 they would give two
    // characters, so valid UTF-8 has to be tried first.
    EXPECT_EQ(wideAt(info, 5), L"Gr\u00fcn \u0421");
    EXPECT_STREQ(info.getMessage(5, &severity, &code), "Gr\xc3\xbcn \xd0\xa1");
}

TEST(AnyInfo, FullListTakesNoMoreEntriesAndNothingWraps) {
    AnyInfo info;
    for (int i = 0; i < AnyInfo::kMaxEntries; ++i)
        info.addMessage(kInfoError, 3, nullptr, kInfoAddNew);
    // One add beyond the limit is dropped without a trace: neither the count nor the error count
    // moves.
    info.addMessage(kInfoError, 3, nullptr, kInfoAddNew);
    EXPECT_EQ(info.count(), AnyInfo::kMaxEntries);
    EXPECT_EQ(info.errors(), AnyInfo::kMaxEntries);
    // Growing is capped at the same limit, so asking for ten more at full size leaves the capacity
    // unchanged.
    info.grow(10);
    EXPECT_EQ(info.capacity(), AnyInfo::kMaxEntries);
}

TEST(AnyInfo, TranslatesSingleCodesThroughTheirKeys) {
    // The table holds just the keys these cases need; a key it lacks would show up as "X" in a
    // translated text.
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
        // Selects TextVariant::Page. For code 306 it leads to the CMM key even at error severity,
        // where the common variant chooses between two keys by severity.
        bool pageVariant;
        std::wstring expected;
        // Usually the severity that went in. Codes 1015 and 1016 come out as detail, whether they
        // were added as information or as a warning.
        int expectedSeverity;
    };
    const Case cases[] = {
        {"text! with path", kInfoError, 60, L"/a/b.pdf", false, L"Cannot rename /a/b.pdf",
         kInfoError},
        {"text! without text", kInfoError, 60, nullptr, false, L"Cannot rename ", kInfoError},
        {"plain", kInfoWarning, 5, nullptr, false, L"Stopped", kInfoWarning},
        {"text without text", kInfoWarning, 206, nullptr, false, L"Version ???", kInfoWarning},
        {"parse error without text", kInfoError, 200, nullptr, false, L"Bad", kInfoError},
        {"parse error with text", kInfoError, 200, L"x", false, L"Bad: x", kInfoError},
        {"code 0", kInfoInformation, 0, L"as is", false, L"as is", kInfoInformation},
        {"code 0 without text", kInfoInformation, 0, nullptr, false, L"", kInfoInformation},
        {"abnormal state", kInfoError, 3, nullptr, false, L"State ?", kInfoError},
        {"jpeg", kInfoError, 1821, L"short", false, L"JPEG: short", kInfoError},
        {"unknown code", kInfoWarning, 4711, L"x", false, L"Code: 4711 Text: x", kInfoWarning},
        {"unknown code without text", kInfoWarning, 4711, nullptr, false, L"Code: 4711 Text: ???",
         kInfoWarning},
        {"lone 121", kInfoError, 121, nullptr, false, L"Two", kInfoError},
        {"306 warning", kInfoWarning, 306, nullptr, false, L"Trapped", kInfoWarning},
        {"306 error", kInfoError, 306, nullptr, false, L"TrappedErr", kInfoError},
        {"306 page variant", kInfoError, 306, nullptr, true, L"CMM ?", kInfoError},
        {"1015 is detail", kInfoInformation, 1015, L"d", false, L"d", kInfoDetail},
        {"1016 is detail", kInfoWarning, 1016, L"DeviceCMYK", false, L"Alt DeviceCMYK",
         kInfoDetail},
        {"1018 warning", kInfoWarning, 1018, L"n", false, L"Ima n", kInfoWarning},
        {"1018 error", kInfoError, 1018, L"n", false, L"Gra n", kInfoError},
        {"1104", kInfoInformation, 1104, L"7", false, L"Page 7", kInfoInformation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnyInfo info;
        info.addMessageW(c.severity, c.code, c.text, kInfoAddNew);
        // translate leaves the source list alone and returns a new one that the caller owns, hence
        // the unique_ptr. Page -1 means no page prefix.
        std::unique_ptr<AnyInfo> out(info.translate(
            &t.table, -1, c.pageVariant ? AnyInfo::TextVariant::Page : AnyInfo::TextVariant::Common,
            AnyInfo::NarrowText::Sentence));
        ASSERT_EQ(out->count(), 1);
        int severity;
        uint16_t code;
        EXPECT_EQ(wideAt(*out, 0, &severity, &code), c.expected);
        EXPECT_EQ(severity, c.expectedSeverity);
        EXPECT_EQ(code, c.code);
    }
    // A text whose key names a key.
    AnyInfo keyed;
    // With kCodeKeyText the entry's own text is the key to look up, so the output is the table's
    // text for IDS_MY_KEY.
    keyed.addMessage(kInfoInformation, AnyInfo::kCodeKeyText, "IDS_MY_KEY", kInfoAddNew);
    std::unique_ptr<AnyInfo> out(
        keyed.translate(&t.table, -1, AnyInfo::TextVariant::Common, AnyInfo::NarrowText::Sentence));
    EXPECT_EQ(wideAt(*out, 0), L"Mine");
}

// A count in the English texts names its things in the word of its number, as a user reads it.
TEST(AnyInfo, TranslatedCountsTakeTheWordOfTheirNumber) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, const wchar_t*>> entries;
        std::wstring expected;
    };
    // Only the number 1 takes the singular. The 11 shows that the whole number decides and not its
    // last digit, and 0 counts as many.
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
            info.addMessageW(kInfoInformation, code, text, kInfoAddNew);
        std::unique_ptr<AnyInfo> out(info.translate(
            &englishTable(), -1, AnyInfo::TextVariant::Common, AnyInfo::NarrowText::Key));
        ASSERT_GE(out->count(), 1);
        EXPECT_EQ(wideAt(*out, 0), c.expected);
    }
    // A group in a language file's own text: before any conversion, or malformed, it stays.
    Table t("IDS_CMM_INFO_NUM_OBJECT={a|b} %s {x|y} {p|q|r} {m");
    // With the count 1, {x|y} becomes x because it follows the %s and has two forms. {a|b} comes
    // before any number, {p|q|r} has three forms and {m is not closed, so these three stay as
    // written.
    AnyInfo info;
    info.addMessageW(kInfoInformation, 1005, L"1", kInfoAddNew);
    std::unique_ptr<AnyInfo> out(
        info.translate(&t.table, -1, AnyInfo::TextVariant::Common, AnyInfo::NarrowText::Key));
    EXPECT_EQ(wideAt(*out, 0), L"{a|b} 1 x {p|q|r} {m");
}

TEST(AnyInfo, TranslationJoinsGroupsOfEntries) {
    // Some codes have two keys, one for standing alone and one for being joined.
    // IDS_CMM_INFO_NUM_IMAGE says "images only" here so that a wrong choice between them is
    // visible.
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
        // Selects NarrowText::Key, under which each entry is translated by itself: 1005 with "12"
        // then stays at 12 objects and does not take in the images that follow. 1003 yields "X" in
        // that case because this table lacks its key.
        bool keysOnly;
        // One element per entry expected in the output. codes must have the same length, and so
        // must keys unless it is empty, since all are read with the same index.
        std::vector<std::wstring> texts;
        // A joined entry carries the code of the last entry that went into it, such as 1011 for
        // 1010 with 1011.
        std::vector<uint16_t> codes;
        // The key names expected as narrow texts; left empty, the narrow texts are not checked.
        std::vector<std::string> keys;
    };
    // When joined, the image count is added to the object count: 12 objects and 2 images read as
    // 14 and 2. Each 1014 stands for one image, so three of them before 9 objects give 12 and 3,
    // and any 1000 or 1015 between them leaves no text of its own. A count that is not a number is
    // shown unchanged, without a sum.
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
            info.addMessageW(kInfoInformation, e.code, e.text, kInfoAddNew);
        std::unique_ptr<AnyInfo> out(
            info.translate(&t.table, -1, AnyInfo::TextVariant::Common,
                           c.keysOnly ? AnyInfo::NarrowText::Key : AnyInfo::NarrowText::Sentence));
        ASSERT_EQ(out->count(), static_cast<int>(c.texts.size()));
        for (size_t i = 0; i < c.texts.size(); ++i) {
            int severity;
            uint16_t code;
            EXPECT_EQ(wideAt(*out, static_cast<int>(i), &severity, &code), c.texts[i]);
            EXPECT_EQ(code, c.codes[i]);
            if (!c.keys.empty()) {
                const char* narrow = out->getMessage(static_cast<int>(i), &severity, &code);
                // Code 0 has no key and its narrow text may be null, which std::string cannot be
                // built from.
                EXPECT_EQ(std::string(narrow ? narrow : ""), c.keys[i]);
            }
        }
    }
}

TEST(AnyInfo, PagePrefixAndFormatsFromTheLanguageFileAreSafe) {
    // Conversions that printf would read arguments for, or write through in the case of %n, are
    // put into a language text on purpose.
    Table t("IDS_STAT_PAGE=Seite\nIDS_FILE_RENAME_ERR=%d %n %x %s %s %%\n");
    AnyInfo info;
    info.addMessageW(kInfoError, 60, L"f.pdf", kInfoAddNew);
    std::unique_ptr<AnyInfo> out(
        info.translate(&t.table, 4, AnyInfo::TextVariant::Common, AnyInfo::NarrowText::Sentence));
    // The first conversion takes the text whatever its letter, so %d becomes f.pdf. The other four
    // vanish and leave the five spaces between them, and %% gives a single percent sign.
    EXPECT_EQ(wideAt(*out, 0), L"Seite 4: f.pdf     %");
    std::unique_ptr<AnyInfo> noPrefix(
        info.translate(&t.table, -1, AnyInfo::TextVariant::Common, AnyInfo::NarrowText::Sentence));
    EXPECT_EQ(wideAt(*noPrefix, 0), L"f.pdf     %");
    // Unread content names its page once, inside the text, as the page walk writes it.
    Table walk(
        "IDS_STAT_PAGE=Page\nIDS_PDF_PARSE_ERR_T1=Unread.\nIDS_PDF_PARSE_ERR_T2=Unread: %s\n");
    AnyInfo refused;
    refused.addMessageW(kInfoError, 200, L"page 4: q (limit reached)", kInfoAddNew);
    refused.addMessageW(kInfoError, 200, L"page 14: q (limit reached)", kInfoAddNew);
    refused.addMessageW(kInfoError, 200, L"S (not allowed here)", kInfoAddNew);
    refused.addMessageW(kInfoError, 200, nullptr, kInfoAddNew);
    // Translated for page 4. The first text already starts with "page 4: " and gets no second
    // mention. "page 14: " names another page, so page 4 is put before it, as it is before a text
    // that names none. Without a text there is nothing to put the page into, and the ordinary
    // "Page 4: " prefix is used.
    std::unique_ptr<AnyInfo> walked(refused.translate(&walk.table, 4, AnyInfo::TextVariant::Common,
                                                      AnyInfo::NarrowText::Sentence));
    ASSERT_EQ(walked->count(), 4);
    EXPECT_EQ(wideAt(*walked, 0), L"Unread: page 4: q (limit reached)");
    EXPECT_EQ(wideAt(*walked, 1), L"Unread: page 4: page 14: q (limit reached)");
    EXPECT_EQ(wideAt(*walked, 2), L"Unread: page 4: S (not allowed here)");
    EXPECT_EQ(wideAt(*walked, 3), L"Page 4: Unread.");
    // Cut to 511 characters.
    std::wstring longText(2000, L'x');
    AnyInfo big;
    big.addMessageW(kInfoInformation, 0, longText.c_str(), kInfoAddNew);
    std::unique_ptr<AnyInfo> cut(
        big.translate(&t.table, 4, AnyInfo::TextVariant::Common, AnyInfo::NarrowText::Sentence));
    // The limit applies to the finished string, so a page prefix would use up part of the 511.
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
    // The second entry of a pair, chosen to trigger the joined forms; 0 stands for no second
    // entry.
    const uint16_t partners[] = {0, 91, 1003, 1004, 1011, 1015, 1016, 1017, 1102, 1104, 1005};
    for (uint16_t code : codes) {
        for (uint16_t partner : partners) {
            for (int severity : {kInfoWarning, kInfoError}) {
                SCOPED_TRACE(std::to_string(code) + "+" + std::to_string(partner));
                AnyInfo info;
                info.addMessage(severity, code, "t", kInfoAddNew);
                if (partner)
                    info.addMessage(severity, partner, "u", kInfoAddNew);
                // Both variants are tried because a code such as 306 takes a different key in
                // each.
                for (bool variant : {false, true}) {
                    std::unique_ptr<AnyInfo> out(info.translate(
                        &englishTable(), 2,
                        variant ? AnyInfo::TextVariant::Page : AnyInfo::TextVariant::Common,
                        AnyInfo::NarrowText::Sentence));
                    // A pair that joins gives one entry and one that does not gives two, so the
                    // loop goes by the output's count.
                    for (int i = 0; i < out->count(); ++i) {
                        std::wstring text = wideAt(*out, i);
                        // Dropping eight characters removes a prefix like "Page 2: ", so the page
                        // number passed above has to keep one digit. The added spaces let a lone X
                        // match at either end of the text, while an X inside a longer word does
                        // not.
                        std::wstring body = L" " + text.substr(8) + L" ";
                        EXPECT_EQ(body.find(L" X "), std::wstring::npos) << text.c_str();
                        // "Code:" begins the fallback for a code that translate does not know, so
                        // finding it means a listed code has no translation.
                        EXPECT_EQ(text.find(L"Code:"), std::wstring::npos);
                    }
                }
            }
        }
    }
}
