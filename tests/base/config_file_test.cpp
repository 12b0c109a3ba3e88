/*
 * Exercises ConfigFile, an ordered list of key and value pairs, from bytes in memory and through
 * real files in temporary folders. The helper parsed turns bytes into an object and formatted
 * turns an object back into text, so the rules of the text form can be tested without a disk.
 * Tests that write a file read it into a second object, so pairs still held by the first cannot
 * hide a loss. Lookups and file operations report through result codes, and values come back
 * through out parameters.
 */
#include "base/config_file.h"

#include <cstring>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/object.h"
#include "support/test_support.h"

namespace {

// Parse gets a writable private copy whose NUL lies one byte past the length it is told, so the
// terminator is never counted as content. The adopted reference owns the new object and hands it
// to the caller.
ObjRef<ConfigFile> parsed(const std::string& bytes) {
    auto cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    std::string buf = bytes + '\0';
    cfg->Parse(buf.data(), static_cast<int32_t>(bytes.size()));
    return cfg;
}

// The length goes into Format as the room available and comes back as the number of bytes written,
// which is where the result is cut. The 8 spare bytes are in the buffer but are not announced to
// Format.
std::string formatted(const ConfigFile& cfg, int32_t space, int* result = nullptr) {
    std::string buf(static_cast<size_t>(space) + 8, '\0');
    int32_t length = space;
    int r = cfg.Format(buf.data(), length);
    if (result)
        *result = r;
    return buf.substr(0, static_cast<size_t>(length));
}

} // namespace

TEST(ConfigFile, ParsesPairsByTheFileRules) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    // An escape is a tilde, the byte's number in decimal with two or three digits, and a closing
    // >. Decoding runs once over the text: ~126>65> gives a tilde followed by 65>, and that result
    // is not decoded again into the letter A. One digit, letters or a missing > leave the text as
    // it stands.
    const Case cases[] = {
        {"plain", "A=1\nB=two\n", {{"A", "1"}, {"B", "two"}}},
        {"CRLF", "A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
        {"blanks and blank lines before a key", "  \n\n  A=1\n", {{"A", "1"}}},
        {"blanks kept around =", "A =v  \n", {{"A ", "v  "}}},
        {"line without = joins the next key", "junk\nA=1\n", {{"junk\nA", "1"}}},
        {"empty value", "A=\n", {{"A", ""}}},
        {"no = at the end", "A=1\ntrailer", {{"A", "1"}}},
        {"escapes decoded", "A=x~09>y~10>z~13>\n", {{"A", "x\ty\nz\r"}}},
        {"escape character", "A=~126>65>\n", {{"A", "~65>"}}},
        {"incomplete escape kept", "A=~1>~ab>~9\n", {{"A", "~1>~ab>~9"}}},
        {"same key twice", "A=1\nA=2\n", {{"A", "1"}, {"A", "2"}}},
        {"no line end at the end", "A=1", {{"A", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cfg = parsed(c.file);
        // This has to be an ASSERT: the loop below takes its indexes from the expected pairs and
        // would ask for pairs that don't exist if fewer were parsed.
        ASSERT_EQ(cfg->Count(), static_cast<int32_t>(c.pairs.size()));
        for (size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_EQ(cfg->Key(static_cast<int32_t>(i)), c.pairs[i].first);
            EXPECT_EQ(cfg->Value(static_cast<int32_t>(i)), c.pairs[i].second);
        }
    }
}

TEST(ConfigFile, EveryValueRoundTripsThroughTheFile) {
    // Each value puts some part of the format at risk: control bytes, text that already looks like
    // an escape, a lone tilde, blanks at the end, bytes that are not valid UTF-8, and the empty
    // string. The position in this array gives the key, so K1 is the tab value and K4 is ~65>.
    const std::string values[] = {
        "plain",  "tab\there", "lf\nhere",           "cr\rhere",         "~65>",  "~~", "~",
        "a~09>b", "\x01\x1f",  "ends with blanks  ", "\xc3\xa4\x7f\xff", "~126>", "",
    };
    fptest::TempDir dir;
    std::string path = (dir / "s.prefs").string();
    auto cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    for (size_t i = 0; i < std::size(values); ++i)
        cfg->SetString(("K" + std::to_string(i)).c_str(), values[i].c_str());
    ASSERT_EQ(cfg->Write(path.c_str()), ConfigFile::kOk);
    std::string file = fptest::readFile(path);
    // A carriage return inside a value must leave as an escape, and lines end in a bare line feed,
    // so the file holds no raw carriage return at all.
    EXPECT_EQ(file.find('\r'), std::string::npos);
    EXPECT_NE(file.find("K1=tab~09>here\n"), std::string::npos);
    // The tilde itself is escaped, which turns ~65> into ~126>65>. Written unchanged, it would
    // come back as the letter A.
    EXPECT_NE(file.find("K4=~126>65>\n"), std::string::npos);

    auto back = ObjRef<ConfigFile>::adopt(new ConfigFile());
    ASSERT_EQ(back->Read(path.c_str()), ConfigFile::kOk);
    ASSERT_EQ(back->Count(), static_cast<int32_t>(std::size(values)));
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        const char* v = nullptr;
        ASSERT_EQ(back->GetString(("K" + std::to_string(i)).c_str(), &v), ConfigFile::kOk);
        EXPECT_EQ(std::string(v), values[i]);
    }
}

// The codes are 0 for a number read, 3 for a key whose value holds no number (empty or "abc"), and
// 4 for an absent key. Leading blanks are skipped and text after the number is ignored, so "12abc"
// reads as 12.
TEST(ConfigFile, GettersReturnTheirResultCodes) {
    auto cfg = parsed("I=12abc\nN=-5\nE=\nW=  7\nD=1.25x\nB=abc\nL=9000000000\nH=0x10\n");
    struct Case {
        const char* key;
        int longResult;
        int32_t longValue;
        int doubleResult;
        double doubleValue;
    };
    // H shows where the two getters part: for 0x10 the integer getter stops at the x and returns 0
    // with code 0, while the double getter accepts hexadecimal and returns 16.
    const Case cases[] = {
        {"I", 0, 12, 0, 12.0}, {"N", 0, -5, 0, -5.0}, {"E", 3, 0, 3, 0.0},    {"W", 0, 7, 0, 7.0},
        {"D", 0, 1, 0, 1.25},  {"B", 3, 0, 3, 0.0},   {"none", 4, 0, 4, 0.0}, {"H", 0, 0, 0, 16.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        int32_t l = 0;
        double d = 0.0;
        EXPECT_EQ(cfg->GetLong(c.key, l), c.longResult);
        EXPECT_EQ(cfg->GetDouble(c.key, d), c.doubleResult);
        // The number is compared only on success, so these cases set no rule for what a failed
        // numeric getter leaves behind.
        if (c.longResult == 0) {
            EXPECT_EQ(l, c.longValue);
        }
        if (c.doubleResult == 0) {
            EXPECT_DOUBLE_EQ(d, c.doubleValue);
        }
    }
    // 9000000000 is beyond the 32-bit maximum of 2147483647, so this key needs the 64-bit getter.
    int64_t ll = 0;
    EXPECT_EQ(cfg->GetLongLong("L", ll), 0);
    EXPECT_EQ(ll, 9000000000LL);
    // With an absent key the caller's pointer stays as it was, so a default can be stored in it
    // before the call.
    const char* untouched = "keep";
    EXPECT_EQ(cfg->GetString("none", &untouched), 4);
    EXPECT_STREQ(untouched, "keep");
}

TEST(ConfigFile, SettersFormatNumbersAndChangeOnlyTheFirstPair) {
    auto cfg = parsed("A=1\nA=2\n");
    // Parsing keeps both pairs named A, and the setter changes the first match, leaving the second
    // at "2".
    cfg->SetString("A", "x");
    EXPECT_STREQ(cfg->Value(0), "x");
    EXPECT_STREQ(cfg->Value(1), "2");
    cfg->SetDouble("D", 1.5);
    cfg->SetLong("L", -5);
    cfg->SetLongLong("LL", -9000000000LL);
    // SetDouble writes four decimals, as 1.5000 shows. In such a form 1e300 has 301 digits before
    // the point, so it is checked by its value after reading back.
    cfg->SetDouble("Big", 1e300);
    const char* v = nullptr;
    cfg->GetString("D", &v);
    EXPECT_STREQ(v, "1.5000");
    cfg->GetString("L", &v);
    EXPECT_STREQ(v, "-5");
    cfg->GetString("LL", &v);
    EXPECT_STREQ(v, "-9000000000");
    cfg->GetString("Big", &v);
    double big = 0;
    EXPECT_EQ(cfg->GetDouble("Big", big), 0);
    EXPECT_DOUBLE_EQ(big, 1e300);
}

TEST(ConfigFile, FindRemoveAndGrowth) {
    auto cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    EXPECT_EQ(cfg->Capacity(), 0);
    // 33 is one pair more than the first block of 32 holds, so the last Add forces the step from
    // 32 to 64.
    for (int i = 0; i < 33; ++i)
        cfg->Add(("K" + std::to_string(i)).c_str(), std::to_string(i).c_str(),
                 ConfigFile::ValueForm::Plain);
    EXPECT_EQ(cfg->Capacity(), 64);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(cfg->Find(("K" + std::to_string(i)).c_str()), i);
    // A failed Find returns the number of pairs, here 33, and not -1. Callers must compare with
    // Count before using the index.
    EXPECT_EQ(cfg->Find("missing"), 33);
    // Removing the first pair moves the later ones down, so K1 gets index 0; removing an absent
    // key changes nothing.
    cfg->Remove("K0");
    cfg->Remove("missing");
    EXPECT_EQ(cfg->Count(), 32);
    EXPECT_STREQ(cfg->Key(0), "K1");
    cfg->Clear();
    EXPECT_EQ(cfg->Count(), 0);
}

// The pair array doubles once it holds 32, so a file of a million keys reads in linear time
// (growing by 32 at a time copied the array 31,250 times); every pair is read in its order.
TEST(ConfigFile, TheArrayDoublesAndAMillionKeysRead) {
    auto cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    // 129 is one more than 128, so the capacity has gone through 32, 64 and 128 to reach 256.
    for (int i = 0; i < 129; ++i)
        cfg->Add(("K" + std::to_string(i)).c_str(), "v", ConfigFile::ValueForm::Plain);
    EXPECT_EQ(cfg->Capacity(), 256);
    fptest::TempDir dir;
    const int kKeys = 1000000;
    std::string text;
    text.reserve(size_t(kKeys) * 16);
    for (int i = 0; i < kKeys; ++i)
        text += "KEY" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
    fptest::writeFile(dir / "big.prefs", text);
    ASSERT_EQ(cfg->Read((dir / "big.prefs").c_str()), ConfigFile::kOk);
    // Read replaces what the object held: the 129 pairs added above are gone, otherwise the count
    // would be 1000129.
    ASSERT_EQ(cfg->Count(), kKeys);
    for (int i : {0, 1, 4096, 999999}) {
        EXPECT_EQ(cfg->Key(i), "KEY" + std::to_string(i));
        EXPECT_EQ(cfg->Value(i), std::to_string(i * 7));
    }
}

TEST(ConfigFile, FormatPassesOverAPairThatDoesNotFitAndTriesTheNext) {
    auto cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    cfg->SetString("A", "1");
    cfg->SetString("Long", std::string(40, 'x').c_str());
    cfg->SetString("B", "2");
    int result = -1;
    // With 20 bytes of room, "A=1" and its line end take 4, the long line would need 46 and is
    // left out, and B still goes in. The result is kNoFit although the text returned is usable. In
    // 200 bytes all 54 fit.
    EXPECT_EQ(formatted(*cfg, 20, &result), "A=1\nB=2\n");
    EXPECT_EQ(result, ConfigFile::kNoFit);
    EXPECT_EQ(formatted(*cfg, 200, &result), "A=1\nLong=" + std::string(40, 'x') + "\nB=2\n");
    EXPECT_EQ(result, ConfigFile::kOk);
    auto empty = ObjRef<ConfigFile>::adopt(new ConfigFile());
    EXPECT_EQ(formatted(*empty, 10, &result), "");
    EXPECT_EQ(result, ConfigFile::kOk);
}

TEST(ConfigFile, WriteKeepsPairsOfAnyLength) {
    fptest::TempDir dir;
    std::string path = (dir / "s.prefs").string();
    auto cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    std::string longValue(5000, 'v');
    // The tab grows to the four bytes ~09> in the file, so the written value is 5003 bytes long,
    // and Write must still not drop the pair as Format does when room runs out.
    longValue[10] = '\t';
    cfg->SetString("Long", longValue.c_str());
    cfg->SetString("Short", "s");
    ASSERT_EQ(cfg->Write(path.c_str()), ConfigFile::kOk);
    auto back = ObjRef<ConfigFile>::adopt(new ConfigFile());
    ASSERT_EQ(back->Read(path.c_str()), ConfigFile::kOk);
    const char* v = nullptr;
    ASSERT_EQ(back->GetString("Long", &v), 0);
    EXPECT_EQ(std::string(v), longValue);
}

TEST(ConfigFile, ReadAndWriteResultCodes) {
    fptest::TempDir dir;
    auto cfg = ObjRef<ConfigFile>::adopt(new ConfigFile());
    // The object has no path yet, so calls without an argument have nothing to open.
    EXPECT_EQ(cfg->Read(), ConfigFile::kNoRead);
    EXPECT_EQ(cfg->Write(), ConfigFile::kNoWrite);
    EXPECT_EQ(cfg->Read(""), ConfigFile::kNoRead);
    cfg->SetString("A", "1");
    EXPECT_EQ(cfg->Read((dir / "missing").c_str()), ConfigFile::kNoRead);
    // A failed Read still empties the object: the pair A set just before is gone.
    EXPECT_EQ(cfg->Count(), 0);
    EXPECT_EQ(cfg->Write((dir / "no" / "folder").c_str()), ConfigFile::kNoWrite);
    // An object without pairs writes an empty file.
    EXPECT_EQ(cfg->Write((dir / "empty").c_str()), ConfigFile::kOk);
    EXPECT_EQ(fptest::readFile(dir / "empty"), "");
    EXPECT_STREQ(cfg->Path(), (dir / "empty").c_str());
    // A failed write leaves the old file as it was.
    fptest::writeFile(dir / "keep", "A=old\n");
    // The file stays writable itself; only its folder loses write permission. The expected failure
    // therefore depends on Write having to make a new entry in the folder. The execute bit stays
    // so that names inside can still be looked up.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
    cfg->SetString("A", "new");
    int r = cfg->Write((dir / "keep").c_str());
    // Permissions come back before the checks, so the temporary folder can be deleted whatever
    // they find.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    if (geteuid() != 0) { // root writes anywhere
        EXPECT_EQ(r, ConfigFile::kNoWrite);
    }
    // When the write succeeds, as it can for root, the file rightly holds the new value, so the
    // old content is compared only after a failure.
    if (r != ConfigFile::kOk) {
        EXPECT_EQ(fptest::readFile(dir / "keep"), "A=old\n");
    }
}
