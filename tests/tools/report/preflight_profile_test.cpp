// The preflight profile: its model, key-file form, JSON form and the copy stored in a document.
#include "tools/report/preflight_profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "base/json_object.h"
#include "base/json_parser.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "tools/report/support/report_fixture.h"

namespace fs = std::filesystem;
using namespace costest;

namespace {

// Copies the value out of the ConfigFile and turns a failed lookup into the text "<missing>", so a
// test can compare an absent key in the same way as a present one.
std::string keyValue(const ConfigFile& f, const char* key) {
    const char* v = nullptr;
    return f.GetString(key, &v) == ConfigFile::kOk ? std::string(v) : std::string("<missing>");
}

// Parse takes a pointer to writable characters, so it gets a private copy and the caller's text
// stays as it was. The copy ends with this function, while the tests look up keys in f afterwards.
void parseKeys(ConfigFile& f, const std::string& text) {
    std::string copy = text;
    f.Parse(copy.data(), static_cast<int32_t>(copy.size()));
}

// The start profile comes in by value, so a test can pass one with preset checks and see which of
// them the JSON leaves alone. A parse error is reported with EXPECT because gtest's ASSERT macros
// need a function that returns void.
PreflightProfile fromJSONText(const std::string& text, PreflightProfile p = PreflightProfile()) {
    JSONParser parser(text);
    EXPECT_TRUE(parser.ok()) << parser.errorMessage;
    p.fromJSON(parser.root.get());
    return p;
}

// Compares the checks one by one, then the report settings and both texts. The doubles are
// compared exactly, so a form that rounded the paper size would count as a difference.
bool sameProfile(const PreflightProfile& a, const PreflightProfile& b) {
    // The inner bound has to come from the group's own size: item() gives null for an index
    // outside the group, and the result is dereferenced at once.
    for (int g = 0; g < kGroupCount; ++g)
        for (int i = 0; i < PreflightProfile::kGroupSizes[g]; ++i)
            if (!a.item(g, i)->equals(*b.item(g, i)))
                return false;
    return a.paperWidth == b.paperWidth && a.paperHeight == b.paperHeight &&
           a.resolutionUnit == b.resolutionUnit && a.lengthUnit == b.lengthUnit &&
           a.maxDetails == b.maxDetails && a.maxAnnots == b.maxAnnots &&
           a.reportFlags == b.reportFlags && a.coverageResolution == b.coverageResolution &&
           a.description() == b.description() && a.name() == b.name();
}

} // namespace

TEST(PreflightProfile, DefaultHoldsEveryCheckOffAndTheReportDefaults) {
    PreflightProfile p;
    int checks = 0;
    for (int g = 0; g < kGroupCount; ++g) {
        EXPECT_EQ(p.group(g).countActive(), 0);
        checks += p.group(g).count();
    }
    // The sum over the groups pins the total, so a check added to or dropped from a group table
    // shows up here.
    EXPECT_EQ(checks, 120);
    EXPECT_EQ(p.paperWidth, 595.275);
    EXPECT_EQ(p.paperHeight, 841.89);
    // 62 is binary 111110: bits 1 to 5 are set and bit 0, the one that the FolderLoca key
    // switches, is clear.
    EXPECT_EQ(p.reportFlags, 62);
    // The coverage resolution is held in hundredths, so 7200 is the same setting as a CovReso of
    // 72 in the JSON form.
    EXPECT_EQ(p.coverageResolution, 7200);
    // Groups run from 0 to 6, so 7 is the first one refused. Callers get null for a bad group or
    // index and must test for it when the numbers come from outside.
    EXPECT_EQ(p.item(7, 0), nullptr);
    EXPECT_EQ(p.item(0, 11), nullptr);

    ConfigFile keys;
    p.writeKeys(keys);
    // A check without severity, action, values or text writes no line, and neither do the empty
    // description and name. That leaves one version key and seven counts.
    EXPECT_EQ(keys.Count(), 8); // PrefVers and the seven group counts
    EXPECT_EQ(keyValue(keys, "PrefVers"), "1");
    EXPECT_EQ(keyValue(keys, "PC5_Num"), "30");
}

TEST(CheckItem, ValuesTextsAndFixedPoint) {
    CheckItem c;
    // A real is stored as an integer in units of 1/10000, and setReal returns that integer: 0.216
    // becomes 2160.
    EXPECT_EQ(c.setReal(0.216, 0, 1), 2160);
    // 8.503937 scales to 85039.37 and is stored as 85039, so it reads back as 8.5039. The count
    // argument is a minimum: index 1 with a count of 1 still leaves two values.
    EXPECT_EQ(c.setReal(8.503937, 1, 1), 85039);
    EXPECT_DOUBLE_EQ(c.getReal(1), 8.5039);
    EXPECT_EQ(c.count(), 2);
    // Reading past the count is allowed: getReal gives the caller's fallback and getInt gives 0.
    EXPECT_EQ(c.getReal(5, 7.5), 7.5);
    EXPECT_EQ(c.getInt(5), 0);
    // The third argument raises the count to 6 although the index written is 4, so a check can get
    // its full set of values from one call.
    c.setInt(3, 4, 6);
    EXPECT_EQ(c.count(), 6);
    EXPECT_EQ(c.truncate(2), 2);
    EXPECT_EQ(c.count(), 2);
    // Text and values exclude each other: setting a text empties the value list, and setting a
    // value further down removes the text.
    c.setText("Adobe;Quark");
    EXPECT_TRUE(c.hasText());
    EXPECT_EQ(c.count(), 0);
    CheckItem same;
    same.setText("Adobe;Quark");
    EXPECT_TRUE(c.equals(same));
    same.setText("Adobe");
    EXPECT_FALSE(c.equals(same));
    CheckItem none;
    EXPECT_FALSE(c.equals(none));
    c.setInt(1, 0, 1); // a value drops the text
    EXPECT_FALSE(c.hasText());
    c.truncate(0);
    // With the text gone and the values cut to none, the item must equal a fresh one; nothing of
    // its earlier contents may linger in the comparison.
    EXPECT_TRUE(c.equals(none));
    // Indexes beyond what a check holds are refused, not grown into.
    c.setInt(9, 1000000, 1);
    EXPECT_EQ(c.count(), 0);
}

// Halves round away from zero on both sides, so a stored value reads back as itself: adding 0.5
// before truncating moved every negative value up by one unit, and each save changed it again.
TEST(CheckItem, NegativeRealsKeepTheirValue) {
    struct Case {
        double x;
        int32_t stored;
    };
    // The rows with 0.00005 scale to exactly one half and must go to -1 and 1. The rows with
    // 8.503937 and whole units check that ordinary values are not pushed away by the same rule.
    const Case cases[] = {{-0.0003, -3}, {-0.5, -5000}, {-12.25, -122500}, {-8.503937, -85039},
                          {-0.00005, -1}, {0.00005, 1}, {0.0003, 3}, {12.25, 122500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        CheckItem item;
        EXPECT_EQ(item.setReal(c.x, 0, 1), c.stored);
        // Saved and read again: the same stored value each time.
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(item.setReal(item.getReal(0), 0, 1), c.stored);
    }
}

// The PC key is numbered by group and index and holds severity, action and value count. The PD key
// beside it holds the values or the text. The test writes one check of each kind and then reads
// the keys into a second profile.
TEST(PreflightProfile, KeyFormWritesChecksWithStateAndTheirValues) {
    PreflightProfile p;
    p.item(kGroupFont, Check::FNSeps)->setInt(3, 0, 1);                 // values, severity 0
    p.item(kGroupDocument, Check::ProducerIs)->setText("Writer;Press"); // a text
    CheckItem* rotate = p.item(kGroupPage, Check::PRotate);
    rotate->severity = 4;
    rotate->action = 1;
    std::string many;
    CheckItem* big = p.item(kGroupContent, Check::OBleed);
    // Eleven characters for a value is close to the longest an int32_t can print, which makes the
    // value line as long as this number of values allows.
    for (int i = 0; i < CheckItem::kMaxValues; ++i)
        big->setInt(-1234567890, i, 1);
    // The key form has one line for a key, so a raw newline would end the description early. Tab
    // and newline come out as spaces, and reading the keys back gives the spaces, not the original
    // characters.
    p.setDescription(u"Offset\tsheets\nfor print");
    p.setName(u"Offset.hpp");
    ConfigFile keys;
    p.writeKeys(keys);
    // Severity and action are both 0 here, yet the line is written because the check holds a
    // value. Dropping it would lose the 3 in PD3_5.
    EXPECT_EQ(keyValue(keys, "PC3_5"), "0 0 1");
    EXPECT_EQ(keyValue(keys, "PD3_5"), "3");
    // A text does not count as a value, so the third number is 0 while PD0_2 still carries the
    // text. A reader can't take a count of 0 to mean that there is no PD line.
    EXPECT_EQ(keyValue(keys, "PC0_2"), "0 0 0");
    EXPECT_EQ(keyValue(keys, "PD0_2"), "Writer;Press");
    EXPECT_EQ(keyValue(keys, "PC2_0"), "4 1 0");
    // State without values gives a PC line alone, and the untouched check after it gives neither
    // line.
    EXPECT_EQ(keyValue(keys, "PD2_0"), "<missing>");
    EXPECT_EQ(keyValue(keys, "PC2_1"), "<missing>");
    EXPECT_EQ(keyValue(keys, "PrefCmt"), "Offset sheets for print");
    EXPECT_EQ(keyValue(keys, "PrefName"), "Offset");
    // The value line stops growing at 246 characters.
    const std::string line = keyValue(keys, "PD6_12");
    // One value with its separator takes 12 characters. If the length is tested before a value is
    // added, the line can pass 246 by no more than that one piece.
    EXPECT_LT(line.size(), 246u + 12u);
    EXPECT_NE(line.back(), ' ');

    PreflightProfile back;
    // The checks below are meaningless unless the version was accepted, so a refusal ends the test
    // here.
    ASSERT_TRUE(back.readKeys(keys));
    EXPECT_TRUE(back.item(kGroupFont, Check::FNSeps)->equals(*p.item(kGroupFont, Check::FNSeps)));
    EXPECT_EQ(back.item(kGroupDocument, Check::ProducerIs)->text(), "Writer;Press");
    EXPECT_EQ(back.item(kGroupPage, Check::PRotate)->severity, 4);
    EXPECT_EQ(back.description(), u"Offset sheets for print");
    EXPECT_EQ(back.name(), u"Offset");
}

TEST(PreflightProfile, KeyFormReadingCases) {
    // The field ok is the expected result of readKeys. The last three fields describe the check at
    // group and index after the read, which for refused input is the state of a default profile.
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        int group, index;
        int severity;
        std::vector<int> values;
    };
    // The count in the PC line decides how many values a check gets, not the number of words in
    // the PD line: a count of 4 with three words gives a fourth value of 0. A word that is no
    // number also takes its place as 0, so the values after it keep their positions.
    const Case cases[] = {
        {"values with signs",
         "PrefVers=1\nPC4_0=3 0 3\nPD4_0=10000 -20000 5\n",
         true,
         4,
         0,
         3,
         {10000, -20000, 5}},
        {"a missing value reads 0",
         "PrefVers=1\nPC4_0=3 0 4\nPD4_0=10000 -20000 5\n",
         true,
         4,
         0,
         3,
         {10000, -20000, 5, 0}},
        {"a word reads 0", "PrefVers=1\nPC4_0=2 0 3\nPD4_0=7 x 9\n", true, 4, 0, 2, {7, 0, 9}},
        {"a negative count has no values",
         "PrefVers=1\nPC4_0=2 0 -3\nPD4_0=7 8 9\n",
         true,
         4,
         0,
         2,
         {}},
        {"a huge count is bounded",
         "PrefVers=1\nPC4_0=2 0 2000000000\nPD4_0=7 8\n",
         true,
         4,
         0,
         2,
         {7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"no version reads no check", "PC4_0=3 0 1\nPD4_0=5\n", false, 4, 0, 0, {}},
        {"another version reads no check",
         "PrefVers=2\nPC4_0=3 0 1\nPD4_0=5\n",
         false,
         4,
         0,
         0,
         {}},
        {"group count limits the read",
         "PrefVers=1\nPC6_Num=2\nPC6_12=3 0 0\n",
         true,
         6,
         12,
         0,
         {}},
        {"a hostile group count",
         "PrefVers=1\nPC6_Num=99999999\nPC6_12=3 0 0\n",
         true,
         6,
         12,
         3,
         {}},
    };
    // PCg_Num stops the read early: with PC6_Num=2 the indexes 0 and 1 are read and the line for
    // index 12 is ignored. A count of 99999999 is cut to the real group size, so index 12 is still
    // read and nothing beyond the table is touched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigFile keys;
        parseKeys(keys, c.text);
        PreflightProfile p;
        EXPECT_EQ(p.readKeys(keys), c.ok);
        const CheckItem* item = p.item(c.group, c.index);
        EXPECT_EQ(item->severity, c.severity);
        EXPECT_EQ(item->values(), std::vector<int32_t>(c.values.begin(), c.values.end()));
    }
}

// The severity of FType3Old is handed to both FType3Gra and FType3Bmp, and the old check is then
// switched off. This happens inside readKeys even when it refuses the version.
TEST(PreflightProfile, FormerType3CheckMovesAlsoWithoutVersion) {
    for (const char* text : {"PrefVers=1\nPC3_9=3 0 0\n", "PC3_9=3 0 0\n"}) {
        SCOPED_TRACE(text);
        ConfigFile keys;
        parseKeys(keys, text);
        PreflightProfile p;
        // In the text without PrefVers the PC line is skipped, so this preset is the sole source
        // of the 3 that must move.
        p.item(kGroupFont, Check::FType3Old)->severity = 3; // as left by the read or before it
        // The result is ignored on purpose: it differs between the two texts, while the move has
        // to happen for both.
        p.readKeys(keys);
        EXPECT_EQ(p.item(kGroupFont, Check::FType3Old)->severity, 0);
        EXPECT_EQ(p.item(kGroupFont, Check::FType3Gra)->severity, 3);
        EXPECT_EQ(p.item(kGroupFont, Check::FType3Bmp)->severity, 3);
    }
}

TEST(PreflightProfile, TextsAreBoundedAndNamesLoseTheirExtension) {
    struct NameCase {
        std::u16string in, out;
    };
    // The extension is cut when it is wholly lower or wholly upper case. A mixed form stays, and
    // so does a name that is nothing but the extension, which would otherwise become empty. The
    // first element names its type because the loop deduces the list type from it.
    for (const NameCase& c : {NameCase{u"Offset.hpp", u"Offset"},
                              {u"Offset.HPP", u"Offset"},
                              {u"Offset.Hpp", u"Offset.Hpp"},
                              {u".hpp", u".hpp"},
                              {u"", u""}}) {
        PreflightProfile p;
        p.setName(c.in);
        EXPECT_EQ(p.name(), c.out);
    }
    // A stored text longer than 511 bytes is read up to a character boundary there.
    std::string longName(600, 'a');
    // Two bytes replace two, so the text stays 600 bytes long. The character fills offsets 509 and
    // 510, the last two of the 511 that are read, so it is kept whole and counts as one UTF-16
    // unit.
    longName.replace(509, 2, "\xC3\xA4"); // an umlaut across byte 510/511
    ConfigFile keys;
    // Without this key readKeys would return false.
    keys.SetLong("PrefVers", 1);
    keys.SetString("PrefName", longName.c_str());
    keys.SetString("PrefCmt", std::string(5000, 'x').c_str());
    PreflightProfile p;
    ASSERT_TRUE(p.readKeys(keys));
    EXPECT_EQ(p.name().size(), 510u); // 509 letters and the umlaut
    EXPECT_EQ(p.description().size(), 511u);
    ConfigFile out;
    p.writeKeys(out);
    // The name read above is 509 single bytes plus one two-byte character, exactly 511 in UTF-8,
    // so it must be written without growing past the limit.
    EXPECT_LE(keyValue(out, "PrefName").size(), 511u);
}

TEST(PreflightProfile, ReportOptionsFromTheSettingsFile) {
    struct Case {
        const char* text;
        uint16_t flagsBefore;
        uint16_t flags;
    };
    // The flags are 16 bits wide: 74565 is 0x12345 and keeps 0x2345. FolderLoca changes bit 0
    // alone. When RepFlags is present it wins: with FolderLoca=0 beside it the result is still 5,
    // not 4.
    const Case cases[] = {
        {"RepFlags=74565\n", 62, 0x2345},
        {"FolderLoca=0\n", 63, 62},
        {"FolderLoca=1\n", 62, 63},
        {"FolderLocation=0\n", 63, 63}, // only the ten letters count
        {"RepFlags=5\nFolderLoca=0\n", 62, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PreflightProfile p;
        p.reportFlags = c.flagsBefore;
        ConfigFile keys;
        parseKeys(keys, c.text);
        // These options need no PrefVers key, unlike the checks that readKeys reads.
        EXPECT_TRUE(p.readReportOptions(keys));
        EXPECT_EQ(p.reportFlags, c.flags);
    }
    PreflightProfile p;
    ConfigFile keys;
    parseKeys(keys, "PaperWidth=612\nPaperHeight=792\nResUnit=1\nLenUnit=3\nMaxDetails=9\n"
                    "MaxAnnots=x\n");
    p.readReportOptions(keys);
    EXPECT_EQ(p.paperWidth, 612);
    EXPECT_EQ(p.paperHeight, 792);
    EXPECT_EQ(p.resolutionUnit, 1);
    EXPECT_EQ(p.lengthUnit, 3);
    EXPECT_EQ(p.maxDetails, 9);
    EXPECT_EQ(p.maxAnnots, 0); // not a number: unchanged
}

// Writing fills in default values for checks that hold none, so the first trip adds values that
// the original lacked. Equality can therefore be asked of the second trip only.
TEST(PreflightProfileJSON, DefaultRoundTripFillsTheWritersDefaults) {
    PreflightProfile p;
    p.setDescription(u"Sheet-fed offset");
    p.setName(u"Offset");
    const std::unique_ptr<JSONDict> json = p.toJSON();
    PreflightProfile back;
    back.fromJSON(json.get());
    // The default profile had no values here, so the 3.4 and the 0 come from the writer. The real
    // is stored as 34000.
    const CheckItem* dot = back.item(kGroupColor, Check::CDotArea);
    EXPECT_EQ(dot->count(), 2);
    EXPECT_DOUBLE_EQ(dot->getReal(0), 3.4);
    EXPECT_EQ(dot->getInt(1), 0);
    EXPECT_EQ(back.item(kGroupFont, Check::FNSeps)->count(), 6);
    EXPECT_EQ(back.description(), u"Sheet-fed offset");
    EXPECT_EQ(back.name(), u"Offset");
    // A second round trip changes nothing more.
    PreflightProfile again;
    again.fromJSON(back.toJSON().get());
    EXPECT_TRUE(sameProfile(back, again));
}

TEST(PreflightProfileJSON, ChecksOfAFullProfileSurviveTheRoundTrip) {
    PreflightProfile p;
    CheckItem* o = p.item(kGroupPage, Check::POrientation);
    o->severity = 3;
    o->action = 3;
    o->setInt(1, 0, 2);
    o->setInt(270, 1, 2);
    CheckItem* size = p.item(kGroupPage, Check::PTrimSize);
    size->severity = 4;
    const double sz[6] = {595.276, 841.89, 10, 20, 1, 2};
    // The sizes are stored as reals, in 1/10000 units, but values 4 and 5 are set as plain
    // integers. Stored as reals they would be 10000 and 20000 instead of 1 and 2, and the
    // comparison after the trip covers these raw numbers.
    size->setReals(4, sz);
    size->setInt(1, 4, 6);
    size->setInt(2, 5, 6);
    CheckItem* annot = p.item(kGroupContent, Check::OAnnot);
    annot->severity = 3;
    annot->action = 1;
    annot->setInt(5, 0, 1);
    // 0xAE on its own is not valid UTF-8. The text of a check is a string of bytes, and this one
    // has to come back as the same single byte.
    p.item(kGroupColor, Check::CNameNot)->setText("PANTONE\xAE;HKS");
    p.item(kGroupPDFX, Check::XVersion)->setInt(2, 0, 1);
    // 0x55 sets every second bit, so flags written under a neighbour's name would give a different
    // number. The settings after it are also moved off their defaults, or a value that was not
    // read would go unnoticed.
    p.reportFlags = 0x55;
    p.coverageResolution = 15000;
    p.lengthUnit = 4;
    p.resolutionUnit = 1;
    PreflightProfile back;
    back.fromJSON(p.toJSON().get());
    EXPECT_TRUE(back.item(kGroupPage, Check::POrientation)->equals(*o));
    EXPECT_TRUE(back.item(kGroupPage, Check::PTrimSize)->equals(*size));
    EXPECT_TRUE(back.item(kGroupContent, Check::OAnnot)->equals(*annot));
    EXPECT_EQ(back.item(kGroupColor, Check::CNameNot)->text(), "PANTONE\xAE;HKS");
    EXPECT_EQ(back.item(kGroupPDFX, Check::XVersion)->getInt(0), 2);
    EXPECT_EQ(back.reportFlags, 0x55);
    EXPECT_EQ(back.coverageResolution, 15000);
    EXPECT_EQ(back.lengthUnit, 4);
    EXPECT_EQ(back.resolutionUnit, 1);
}

TEST(PreflightProfileJSON, ReadingCases) {
    struct Case {
        const char* name;
        const char* json;
        std::function<void(const PreflightProfile&)> expect;
    };
    // Report flags depend on order: Summary false first clears the default 62, then Fonts sets
    // 0x10. Applied the other way round, the result would be 0. CovReso is multiplied by 100 and
    // rounded: 72.004 gives 7200.4 and stays at 7200, while 72.005 gives 7201.
    const Case cases[] = {
        {"first letter of Status",
         R"({"Preflight":{"Font":{"Embed":{"Status":"Warning"},"Small":{"Status":"Error"},)"
         R"("Courier":{"Status":""}}}})",
         [](const PreflightProfile& p) {
             // The first letter is enough, so "Warning" and "Warn" both mean 3, and "Error" and
             // "Err" both mean 4. An empty word has no first letter and changes nothing; the 2 was
             // preset by the loop below.
             EXPECT_EQ(p.item(3, Check::FEmbed)->severity, 3);
             EXPECT_EQ(p.item(3, Check::FSmall)->severity, 4);
             EXPECT_EQ(p.item(3, Check::FCourier)->severity, 2); // left as it was
         }},
        {"Summary before the single bits",
         R"({"Preflight":{"General":{"Report":{"Summary":false,"Fonts":true}}}})",
         [](const PreflightProfile& p) { EXPECT_EQ(p.reportFlags, 0x10); }},
        {"General without Report",
         R"({"Preflight":{"General":{"Format":[612,792],"Length":"inch","Folder":true}}})",
         [](const PreflightProfile& p) {
             // The report members are accepted directly in General when there is no Report object.
             // The unit word is matched with its case: "inch" gives 3, while "Inch" in a later
             // case leaves the unit at 0.
             EXPECT_EQ(p.paperWidth, 612);
             EXPECT_EQ(p.lengthUnit, 3);
             EXPECT_EQ(p.reportFlags & 1, 1);
         }},
        {"sections straight in the root", R"({"Color":{"DevRGB":{"Status":"Err"}}})",
         [](const PreflightProfile& p) { EXPECT_EQ(p.item(5, Check::CDevRGB)->severity, 4); }},
        {"CovReso 72", R"({"General":{"Report":{"CovReso":72}}})",
         [](const PreflightProfile& p) { EXPECT_EQ(p.coverageResolution, 7200); }},
        {"CovReso 72.004", R"({"General":{"Report":{"CovReso":72.004}}})",
         [](const PreflightProfile& p) { EXPECT_EQ(p.coverageResolution, 7200); }},
        {"CovReso 72.005", R"({"General":{"Report":{"CovReso":72.005}}})",
         [](const PreflightProfile& p) { EXPECT_EQ(p.coverageResolution, 7201); }},
        {"Length with a capital I", R"({"General":{"Report":{"Length":"Inch"}}})",
         [](const PreflightProfile& p) { EXPECT_EQ(p.lengthUnit, 0); }},
        {"members of the wrong kind are skipped",
         R"({"General":{"Report":{"Format":[1,2,3],"Resolution":5,"Length":"pt"}}})",
         [](const PreflightProfile& p) {
             // Format has to be a pair, so three numbers leave the paper size alone, and a number
             // for Resolution is skipped too. The valid Length after them is still read, so one
             // bad member does not stop the rest.
             EXPECT_EQ(p.paperWidth, 595.275);
             EXPECT_EQ(p.resolutionUnit, 0);
             EXPECT_EQ(p.lengthUnit, 2);
         }},
        {"NSeps with only Count", R"({"Font":{"NSeps":{"Count":3}}})",
         [](const PreflightProfile& p) {
             // One known member is enough to create the full set of six values, with 0 for the
             // members that are absent.
             EXPECT_EQ(p.item(3, Check::FNSeps)->values(),
                       (std::vector<int32_t>{3, 0, 0, 0, 0, 0}));
         }},
        {"Trapped without Key sets value 0", R"({"PDFX":{"Trapped":{"Status":"Warn"}}})",
         [](const PreflightProfile& p) {
             EXPECT_EQ(p.item(1, Check::XTrapped)->values(), (std::vector<int32_t>{0}));
         }},
        {"TrimSet Offset only as four numbers",
         R"({"Page":{"TrimSet":{"Offset":[1,2,3]},"TrimSize":{"Size":[100,"x"]}}})",
         [](const PreflightProfile& p) {
             // A list is taken as a whole or not at all. The 100 in front of the word is not
             // stored, and the count stays 0 instead of showing a half-filled size.
             EXPECT_EQ(p.item(2, Check::PTrimSet)->count(), 0);
             EXPECT_EQ(p.item(2, Check::PTrimSize)->count(), 0);
         }},
        {"Annot bits", R"({"Content":{"Annot":{"Forms":true,"Markups":true}}})",
         [](const PreflightProfile& p) { EXPECT_EQ(p.item(6, Check::OAnnot)->getInt(0), 5); }},
        {"comparison words",
         R"({"Page":{"Number":{"Compare":"Smaller"}},"Color":{"SpotNumber":{"Compare":"Less"}}})",
         [](const PreflightProfile& p) {
             // The two checks use different comparison words and numbers: "Smaller" is 2 for the
             // page number, while "Less" is 0 for the spot number, which also gets its full set of
             // five values.
             EXPECT_EQ(p.item(2, Check::PNumber)->getInt(1), 2);
             EXPECT_EQ(p.item(5, Check::CSpotNumber)->getInt(1), 0);
             EXPECT_EQ(p.item(5, Check::CSpotNumber)->count(), 5);
         }},
        {"an unknown PDF/X tag leaves the value", R"({"PDFX":{"Version":{"Tag":"PDF/X-5"}}})",
         [](const PreflightProfile& p) { EXPECT_EQ(p.item(1, Check::XVersion)->count(), 0); }},
        {"Description and Settings copied unchanged",
         R"({"General":{"Description":"a\tb","Settings":"X.hpp"}})",
         [](const PreflightProfile& p) {
             // JSON strings can hold a tab, so nothing is replaced as it is in the key form, and
             // the name keeps the extension that setName would cut.
             EXPECT_EQ(p.description(), u"a\tb");
             EXPECT_EQ(p.name(), u"X.hpp");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreflightProfile start;
        // Presetting this check shows the difference between a status that was left alone and one
        // that was reset to 0.
        start.item(3, Check::FCourier)->severity = 2;
        c.expect(fromJSONText(c.json, start));
    }
}

TEST(PreflightProfileJSON, OrientationIsWrittenInWords) {
    PreflightProfile p;
    CheckItem* o = p.item(kGroupPage, Check::POrientation);
    o->setInt(1, 0, 2);
    o->setInt(270, 1, 2);
    const std::unique_ptr<JSONDict> root = p.toJSON();
    // The members are reached by pointers into the tree that root owns, so root has to outlive m.
    const JSONObject* m = root->get(L"Preflight")->get(L"Page")->get(L"Orientation");
    EXPECT_EQ(m->get(L"Compare")->asString(), L"Landscape");
    EXPECT_EQ(m->get(L"Rotate")->asInt(), 270);
    // Severity and action are both 0 and are written as "No" instead of being left out. The Empty
    // check has no Fix member at all, so get() returns null for it.
    EXPECT_EQ(m->get(L"Status")->asString(), L"No");
    EXPECT_EQ(m->get(L"Fix")->asString(), L"No");
    EXPECT_EQ(root->get(L"Preflight")->get(L"Page")->get(L"Empty")->get(L"Fix"), nullptr);
}

TEST(PreflightProfileJSON, FilesAreReadByPythonAndBack) {
    fptest::TempDir dir;
    PreflightProfile p;
    p.item(kGroupImage, Check::IColE)->severity = 4;
    p.item(kGroupImage, Check::IColE)->setReal(149.5, 0, 1);
    p.setName(u"Zeitung \u00e4");
    const FilePath file((dir / "set.json").c_str());
    ASSERT_TRUE(p.writeJSON(file));
    // A separate JSON reader checks the file, so an error shared by the project's own writer and
    // parser can't hide. It also proves that the text is UTF-8 and that the seven groups and
    // General are the only sections.
    const auto r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8'))['Preflight'];"
         "print(d['Image']['ColE']['Status'], d['Image']['ColE']['Res'], d['General']['Settings'],"
         " sorted(d.keys()))",
         (dir / "set.json").string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "Err 149.5 Zeitung \u00e4 ['Color', 'Content', 'Document', 'Font', "
                     "'General', 'Image', 'PDFX', 'Page']\n");
    PreflightProfile back;
    ASSERT_TRUE(back.readJSON(file));
    EXPECT_TRUE(back.item(kGroupImage, Check::IColE)->equals(*p.item(kGroupImage, Check::IColE)));
    EXPECT_EQ(back.name(), p.name());

    // Missing, empty and broken files leave the profile as it was.
    fptest::writeFile(dir / "empty.json", "");
    fptest::writeFile(dir / "broken.json", "{\"Preflight\": [1, 2");
    for (const char* name : {"missing.json", "empty.json", "broken.json"}) {
        SCOPED_TRACE(name);
        PreflightProfile q;
        // A default profile would have 0 here, so the preset 2 tells an untouched profile from one
        // that was reset before the failure.
        q.item(kGroupImage, Check::IColE)->severity = 2;
        EXPECT_FALSE(q.readJSON(FilePath((dir / name).c_str())));
        EXPECT_EQ(q.item(kGroupImage, Check::IColE)->severity, 2);
    }
    // The parent directories do not exist. writeJSON does not create them and reports the failure.
    EXPECT_FALSE(p.writeJSON(FilePath((dir / "no" / "such" / "x.json").c_str())));
}

TEST(PreflightProfile, StoredCopyInTheDocument) {
    bindHost();
    fptest::TempDir dir;
    const fs::path file = dir / "doc.pdf";
    {
        // The block ends before the file is opened again, so the document that wrote it is gone by
        // then.
        TestDoc doc(2);
        // An earlier "KRVS_Tools"/"Informer" keeps its entries and gets no "Version".
        CosObj tools = CosNewDict(doc.cos(), true, 2);
        CosObj informer = CosNewDict(doc.cos(), false, 2);
        CosDictPutKeyString(informer, "File", CosNewString(doc.cos(), false, "x.pdf", 5));
        CosDictPutKeyString(tools, "Informer", informer);
        CosDictPutKeyString(doc.page(0), "KRVS_Tools", tools);
        doc.save(file);
    }
    PreflightProfile p;
    p.item(kGroupColor, Check::CDevRGB)->severity = 4;
    p.item(kGroupFont, Check::FNameIs)->setText("Comic;Arial");
    p.setDescription(u"Gazette \u00fc");
    {
        // The tool is closed at the end of this block, before the outside programs read out.pdf.
        doctest::ToolOnFile t(file, dir / "out.pdf");
        ASSERT_TRUE(p.writeToDocument(*t.tool));
        ASSERT_TRUE(t.tool->save(PDFTool::Save::Full));
    }
    EXPECT_EQ(qpdfCheck(dir / "out.pdf"), "");
    // The stored key lines, decoded by qpdf.
    const auto shown = fptest::runProgram(
        {fptest::python3(), "-c",
         "import pikepdf,sys; p=pikepdf.open(sys.argv[1]); i=p.pages[0].obj['/KRVS_Tools']"
         "['/Informer']; print(i.get('/Version')); print(i['/File']); "
         "print(i['/Para'].objgen[0])",
         (dir / "out.pdf").string()});
    ASSERT_EQ(shown.exitCode, 0) << shown.out;
    const std::vector<std::string> lines = reporttest::lines(shown.out);
    // The lines are indexed next, so a wrong number of them has to stop the test here.
    ASSERT_EQ(lines.size(), 3u) << shown.out;
    EXPECT_EQ(lines[0], "None");
    EXPECT_EQ(lines[1], "x.pdf");
    const auto data = fptest::runProgram({"qpdf", "--show-object=" + lines[2],
                                          "--filtered-stream-data", (dir / "out.pdf").string()});
    ASSERT_EQ(data.exitCode, 0) << data.out;
    // The stream holds the same lines as the key file. The text check gives a PD line with its
    // words, and the description is stored as UTF-8, where C3 BC is the u with two dots.
    EXPECT_NE(data.out.find("PrefVers=1\n"), std::string::npos) << data.out;
    EXPECT_NE(data.out.find("PC5_0=4 0 0\n"), std::string::npos);
    EXPECT_NE(data.out.find("PD3_18=Comic;Arial\n"), std::string::npos);
    EXPECT_NE(data.out.find("PrefCmt=Gazette \xC3\xBC\n"), std::string::npos);

    doctest::ToolOnFile back(dir / "out.pdf");
    PreflightProfile q;
    ASSERT_TRUE(q.readFromDocument(*back.tool));
    EXPECT_TRUE(sameProfile(p, q));
    doctest::ToolOnFile plain(file);
    // This file has the Informer dictionary but no stored profile in it, so the dictionary alone
    // must not count as one.
    EXPECT_FALSE(q.readFromDocument(*plain.tool));
}

TEST(PreflightProfile, HostileStoredCopiesAreReadWithinBounds) {
    bindHost();
    fptest::TempDir dir;
    struct Case {
        const char* name;
        // A std::string, not a C string, because one of the contents has a zero byte in the
        // middle.
        std::string para;
        bool ok;
    };
    std::string huge = "PrefVers=1\nPC0_0=4 0 3\n";
    huge += "PD0_0=" + std::string(40000, '7') + "\n";
    // The binary case passes its length, 24, since a plain C string would end at the zero byte and
    // lose the rest. Damaged values do not make the read fail: the result depends on the version
    // line, so only the content without one is refused.
    const Case cases[] = {
        {"huge counts", "PrefVers=1\nPC0_Num=2147483647\nPC0_0=4 0 2147483647\nPD0_0=1 2\n", true},
        {"no version", "PC0_0=4 0 0\n", false},
        {"binary bytes", std::string("PrefVers=1\nPC0_0=\xff\xfe\x00\x01 9\n", 24), true},
        {"beyond the read limit", huge, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "hostile.pdf";
        {
            TestDoc doc(1);
            CosObj tools = CosNewDict(doc.cos(), true, 2);
            CosObj informer = CosNewDict(doc.cos(), false, 2);
            // The bytes go in as the Para stream, bypassing writeToDocument, which could not
            // produce such contents.
            CosDictPutKeyString(informer, "Para",
                                stream(doc.cos(), c.para, CosNewDict(doc.cos(), false, 1)));
            CosDictPutKeyString(tools, "Informer", informer);
            CosDictPutKeyString(doc.page(0), "KRVS_Tools", tools);
            doc.save(file);
        }
        doctest::ToolOnFile t(file);
        PreflightProfile p;
        EXPECT_EQ(p.readFromDocument(*t.tool), c.ok);
        // The first content asks for 2147483647 values and supplies two. The count has to stay
        // within kMaxValues whatever the stream claims, also for the refused content.
        EXPECT_LE(p.item(0, 0)->count(), CheckItem::kMaxValues);
    }
}
