/*
 * Tests the rules that derive an alias from a single ink name, then the CGATS text file that a
 * whole ink table writes. For the rules, a table of cases names the member function to call, and
 * both its return value and the resulting alias are compared while the name must stay unchanged.
 * For the file, the text is searched for expected fragments and then loaded with lcms2's IT8
 * parser, so a malformed line shows up even if the fragments are present. A last test follows the
 * sample labels past the letter Z.
 */
#include "color/s_color.h"

#include <lcms2.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_path.h"
#include "color/s_col_table.h"
#include "support/test_support.h"

namespace {

std::string aliasOf(const SColor& c) {
    return c.getAlias() ? c.getAlias() : "<none>";
}

} // namespace

TEST(SColorAlias, RulesWriteTheAliasAndKeepTheName) {
    struct Case {
        const char* name;
        const char* inkName;
        // A pointer to member lets each row choose the rule it tests.
        bool (SColor::*rule)();
        // The rule's return value. It does not imply an alias: convertUtf8() returns true for a
        // name it recognises and writes none.
        bool changed;
        const char* alias;
    };
    // An escaped byte is replaced by its two hex digits in capitals without a marker: 0xE9 gives
    // "E9", and the slash, 0x2F, gives "2F". Short aliases drop the paper letter, so "PANTONE 185
    // C" becomes "P185".
    const Case cases[] = {
        {"non-ASCII byte", "Caf\xe9 1", &SColor::escapeNonAscii, true, "CafE9 1"},
        {"plain stays", "Plain", &SColor::escapeNonAscii, false, "<none>"},
        {"reserved slash", "Ink/1", &SColor::escapeReservedChars, true, "Ink2F1"},
        {"reserved set", "a\"b<c>", &SColor::escapeReservedChars, true, "a22b3Cc3E"},
        {"nothing reserved", "Ink 1", &SColor::escapeReservedChars, false, "<none>"},
        {"trim", "  Spot 1 ", &SColor::trimName, true, "Spot 1"},
        {"nothing to trim", "Spot 1", &SColor::trimName, false, "<none>"},
        // A UTF-8 name is recognised and keeps its bytes: UTF-8 is the program's narrow text.
        {"utf-8 recognised", "Gr\xc3\xbcn", &SColor::convertUtf8, true, "<none>"},
        {"plain recognised", "Gold", &SColor::convertUtf8, true, "<none>"},
        {"not utf-8", "Gr\xfcn", &SColor::convertUtf8, false, "<none>"},
        {"unmappable ansi stays", "Gr\xfcn", &SColor::escapeUnmappable, false, "<none>"},
        // UTF-8 holds every character: Cyrillic bytes 0x81 and 0x8F (undefined in
        // Windows-1252) are no reason to escape it.
        {"utf-8 is mappable", "\xd0\xa1\xd0\x81\xd1\x81", &SColor::escapeUnmappable, false,
         "<none>"},
        {"undefined ansi byte escaped", "Gr\x81n", &SColor::escapeUnmappable, true, "Gr81n"},
        // The other rules write their result in the name's own encoding.
        {"reserved in utf-8", "Gr\xc3\xbcn/1", &SColor::escapeReservedChars, true,
         "Gr\xc3\xbcn2F1"},
        {"reserved in latin-1", "Gr\xfcn/1", &SColor::escapeReservedChars, true, "Gr\xfcn2F1"},
        {"trim utf-8", " \xd0\xa1\xd0\x81 ", &SColor::trimName, true, "\xd0\xa1\xd0\x81"},
        {"trim latin-1", " Gr\xfcn ", &SColor::trimName, true, "Gr\xfcn"},
        {"utf-8 is no mac roman", "Gr\xc3\xbcn", &SColor::convertMacRoman, false, "<none>"},
        {"short pantone", "PANTONE 185 C", &SColor::makeShortAlias, true, "P185"},
        {"short process", "Process Cyan", &SColor::makeShortAlias, true, "PC"},
        {"short warm red", "Warm Red 2", &SColor::makeShortAlias, true, "WaR2"},
        {"short hks", "HKS 43 K", &SColor::makeShortAlias, true, "H43"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SColor ink(c.inkName, 0, 0, nullptr, -1);
        // The inner parentheses are required: a call binds tighter than the .* operator.
        EXPECT_EQ((ink.*c.rule)(), c.changed);
        EXPECT_EQ(aliasOf(ink), c.alias);
        EXPECT_STREQ(ink.getName(), c.inkName);
    }
    SColor spaced("PANTONE 185 C", 0, 0, nullptr, -1);
    EXPECT_TRUE(spaced.replaceSpaces('_'));
    EXPECT_EQ(aliasOf(spaced), "PANTONE_185_C");
    SColor single("Spot", 0, 0, nullptr, -1);
    EXPECT_FALSE(single.replaceSpaces('_'));
    EXPECT_EQ(aliasOf(single), "<none>");
}

TEST(SColTableCGATS, WritesAFileLcmsReadsWithItsFieldCount) {
    fptest::TempDir dir;
    SColTable t;
    t.addProcessColors();
    // The temporary vector lives until the end of this statement, so its pointer is good for the
    // constructor and for add(), but nothing may hold on to it afterwards.
    t.add(std::make_unique<SColor>("PANTONE 185 C", 0, 4,
                                   std::vector<double>{0, 0.9, 0.8, 0}.data(), -1));
    const double rgb[3] = {0, 0.5, 1};
    t.add(std::make_unique<SColor>("RGB ink", 0, 3, rgb, -1)); // expressed over CMYK too
    // The name is Latin-1. Its 0xFC byte is expected as "FC" in the file, giving "GrFCn".
    t.add(std::make_unique<SColor>("Gr\xfcn", 0, 0, nullptr, -1));
    struct Case {
        int condition;
        const char* source;
        const char* filter;
        const char* polarization;
    };
    for (Case c : {Case{0, "D50", "none", "none"}, Case{1, "D50M1", "none", "none"},
                   Case{2, "D50", "uv", "none"}, Case{3, "D50", "pol", "yes"}}) {
        SCOPED_TRACE(c.condition);
        // Each condition starts from a fresh copy, so one write cannot influence the next.
        SColTable copy(t);
        std::string path = (dir / "chart.txt").string();
        ASSERT_TRUE(copy.writeCGATS(FilePath(path.c_str()), FilePath("/profiles/Press.icc"),
                                    c.condition, 3));
        std::string text = fptest::readFile(path);
        // The two trailing spaces are part of the check: without them a search for D50 would also
        // accept D50M1.
        EXPECT_NE(text.find(std::string("Illumination=") + c.source + "  "), std::string::npos);
        EXPECT_NE(text.find(std::string("FILTER  \"") + c.filter + "\""), std::string::npos);
        EXPECT_NE(text.find(std::string("POLARIZATION  \"") + c.polarization + "\""),
                  std::string::npos);
        EXPECT_NE(text.find("used profile <Press.icc>"), std::string::npos);
        EXPECT_NE(text.find("INKINFOS  \"Unit=4,InkName=K,InkNameL=Black\""), std::string::npos);
        // The last argument of writeCGATS(), 3, is the number of samples per letter. Sample 5 has
        // index 4, and 4 = 3 * 1 + 1 gives B1; sample 7 has index 6 and gives C0. Components are
        // written as percentages, and spaces in a name as underscores.
        EXPECT_NE(text.find("5  \"B1\"  \"PANTONE_185_C\"  0.00  90.00  80.00  0.00"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("7  \"C0\"  \"GrFCn\""), std::string::npos) << text;

        // lcms2's IT8 parser: every line has the declared fields.
        cmsHANDLE it8 = cmsIT8LoadFromFile(nullptr, path.c_str());
        ASSERT_NE(it8, nullptr);
        char** fields = nullptr;
        int n = cmsIT8EnumDataFormat(it8, &fields);
        EXPECT_EQ(n, 10);
        EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_FIELDS"), 10);
        // Four process inks and the three added above.
        EXPECT_EQ(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"), 7);
        // Rows and columns count from 0 here, so row 5 is the sixth ink; column 2 holds its name
        // and column 3 its cyan.
        EXPECT_STREQ(cmsIT8GetDataRowCol(it8, 5, 2), "RGB_ink");
        EXPECT_NEAR(cmsIT8GetDataRowColDbl(it8, 5, 3), 100, 0.01); // C of RGB (0, .5, 1)
        cmsIT8Free(it8);
    }
}

TEST(SColTableCGATS, SampleNamesWrapToAPrefixAfterZ) {
    fptest::TempDir dir;
    SColTable t(40, nullptr);
    for (int i = 0; i < 28; ++i)
        t.add(std::make_unique<SColor>(("S" + std::to_string(i)).c_str(), 0, 4,
                                       std::vector<double>{0, 0, 0, 0.5}.data(), -1));
    std::string path = (dir / "c.txt").string();
    // With one sample per letter, the label's letters advance with every ink and the digit stays
    // 0. Sample 26 uses up Z, and 27 starts again at AA.
    ASSERT_TRUE(t.writeCGATS(FilePath(path.c_str()), FilePath("p.icc"), 0, 1));
    std::string text = fptest::readFile(path);
    EXPECT_NE(text.find("26  \"Z0\""), std::string::npos);
    EXPECT_NE(text.find("27  \"AA0\""), std::string::npos);
    EXPECT_NE(text.find("28  \"AB0\""), std::string::npos);
}
