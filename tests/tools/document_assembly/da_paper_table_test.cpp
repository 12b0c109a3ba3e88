// The paper table: "Papers.ini" byte for byte, reading rules (no "PaperVersion", partial colour
// values, cleared names, long names) and the colour rounding.
#include "tools/document_assembly/da_paper_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/config_file.h"
#include "base/file_path.h"
#include "support/test_support.h"

namespace {

// Binary mode keeps line ends as stored, so the comparisons are truly byte for byte. A file that
// can't be opened gives an empty string, in which a search for an absent key would also succeed;
// the tests therefore assert each write before reading.
std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// bytes are written out before a table reads the file.
void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Keys count from 1 and table indices from 0: index 4 is "PaperQuality_5". Index 0 has no line, so
// the names run from 2 to 12.
const char* const kBuiltInFile = "PaperVersion=1\n"
                                 "PaperQuality_2=matt coated\n"
                                 "PaperQuality_3=glossy coated\n"
                                 "PaperQuality_4=uncoated\n"
                                 "PaperQuality_5=Red\n"
                                 "PaperQuality_6=Blue\n"
                                 "PaperQuality_7=Green\n"
                                 "PaperQuality_8=Yellow\n"
                                 "PaperQuality_9=Custom\n"
                                 "PaperQuality_10=Custom\n"
                                 "PaperQuality_11=Insert\n"
                                 "PaperQuality_12=Insert\n";

TEST(DAPaperTable, TheFileHoldsTheNamesAndOnlyTheColoursThatDifferFromTheirDefaults) {
    fptest::TempDir dir;
    const FilePath file((dir / "Papers.ini").c_str());
    DAPaperTable table;
    ASSERT_TRUE(table.WriteFile(file));
    EXPECT_EQ(readBytes(dir / "Papers.ini"), kBuiltInFile);

    // Colour parts are stored in ten-thousandths: 1.0 becomes 10000, which differs from the
    // default 7500 of index 4 and so adds a line.
    table.SetColour(4, 1.0, 0, 0);
    ASSERT_TRUE(table.WriteFile(file));
    EXPECT_EQ(readBytes(dir / "Papers.ini"), std::string(kBuiltInFile) + "PaperRGB_5=10000 0 0\n");
    // 0.75 gives 7500 again. The comparison is by value, so a colour set back to its default loses
    // its line.
    table.SetColour(4, 0.75, 0, 0);
    EXPECT_TRUE(table.IsDefaultColour(4));
    ASSERT_TRUE(table.WriteFile(file));
    EXPECT_EQ(readBytes(dir / "Papers.ini"), kBuiltInFile);

    // A cleared name leaves the file; read back, the entry keeps its built-in name.
    table.SetName(3, L"");
    ASSERT_TRUE(table.WriteFile(file));
    EXPECT_EQ(readBytes(dir / "Papers.ini").find("PaperQuality_4="), std::string::npos);
    DAPaperTable back;
    // Index 2 is in the file and must overwrite this change, while index 3 is absent and keeps
    // what the new table started with.
    back.SetName(2, L"changed");
    ASSERT_TRUE(back.ReadFile(file));
    EXPECT_EQ(back.GetName(3), L"uncoated");
    EXPECT_EQ(back.GetName(2), L"glossy coated");
    // Entry 0 is never stored.
    table.SetName(0, L"Default paper");
    ASSERT_TRUE(table.WriteFile(file));
    EXPECT_EQ(readBytes(dir / "Papers.ini").find("Default paper"), std::string::npos);
}

TEST(DAPaperTable, ReadingAsATable) {
    struct Case {
        const char* file;
        bool read;
        int index;
        const wchar_t* name;
        int16_t rgb[3];
    };
    // Each colour part falls back on its own: "100 200" leaves the third at 2500, and "x" leaves
    // 10000. Numbers are not clamped, so -5 and 20000 stay. A key with an empty value clears the
    // name, unlike a missing key.
    const Case cases[] = {
        // No "PaperVersion": nothing changes.
        {"PaperQuality_5=Rot\nPaperRGB_5=1 2 3\n", false, 4, L"Red", {7500, 0, 0}},
        {"PaperVersion=7\nPaperQuality_5=Rot\n", true, 4, L"Rot", {7500, 0, 0}},
        {"PaperVersion=1\nPaperRGB_8=100 200\n", true, 7, L"Yellow", {100, 200, 2500}},
        {"PaperVersion=1\nPaperRGB_2=-5 20000 x\n", true, 1, L"matt coated", {-5, 20000, 10000}},
        {"PaperVersion=1\nPaperQuality_12=\n", true, 11, L"", {10000, 10000, 0}},
        {"PaperVersion=1\nPaperQuality_3=K\xc3\xb6rper \xe2\x82\xac\n",
         true,
         2,
         L"K\u00f6rper \u20ac",
         {10000, 10000, 10000}},
        {"PaperVersion=x\nPaperQuality_5=Rot\n", false, 4, L"Red", {7500, 0, 0}},
    };
    fptest::TempDir dir;
    for (const Case& c : cases) {
        writeBytes(dir / "Papers.ini", c.file);
        // A new table for each case, so that no value read earlier can hide a default.
        DAPaperTable t;
        EXPECT_EQ(t.ReadFile(FilePath((dir / "Papers.ini").c_str())), c.read) << c.file;
        EXPECT_EQ(t.GetName(c.index), c.name) << c.file;
        const int16_t* rgb = t.GetRaw(c.index);
        EXPECT_EQ(rgb[0], c.rgb[0]) << c.file;
        EXPECT_EQ(rgb[1], c.rgb[1]) << c.file;
        EXPECT_EQ(rgb[2], c.rgb[2]) << c.file;
    }
    DAPaperTable t;
    EXPECT_FALSE(t.ReadFile(FilePath((dir / "none.ini").c_str())));
    EXPECT_TRUE(t.Equals(DAPaperTable()));
}

TEST(DAPaperTable, ColoursRoundAndNamesOfAnyLengthRoundTrip) {
    DAPaperTable t;
    // 0.33333 scales to 3333.3 and 0.99996 to 9999.6; the second tells rounding (10000) from
    // truncation (9999).
    t.SetColour(8, 0.33333, 0.99996, 0.0);
    EXPECT_EQ(t.GetRaw(8)[0], 3333);
    EXPECT_EQ(t.GetRaw(8)[1], 10000);
    EXPECT_EQ(t.GetRaw(8)[2], 0);
    double rgb[3];
    t.GetColour(8, rgb);
    // The colour comes back from the stored 3333, so digits beyond the fourth decimal are lost.
    EXPECT_DOUBLE_EQ(rgb[0], 0.3333);
    EXPECT_FALSE(t.SameColours(DAPaperTable()));
    EXPECT_TRUE(t.SameNames(DAPaperTable()));

    // Each of the 3000 characters takes two bytes in UTF-8, so byte and character lengths differ.
    const std::wstring longName(3000, L'\u00e9');
    t.SetName(9, longName);
    ConfigFile text;
    t.WriteSettings(text);
    DAPaperTable back;
    ASSERT_TRUE(back.ReadSettings(text));
    EXPECT_EQ(back.GetName(9), longName);
    EXPECT_TRUE(back.Equals(t));
    DAPaperTable assigned;
    assigned.Assign(t);
    EXPECT_TRUE(assigned.Equals(t));
    // Indices outside the table read as the default paper.
    EXPECT_EQ(t.GetName(99), t.GetName(0));
    // An index below the range maps to 0, while 11, the last entry, is returned unchanged.
    EXPECT_EQ(DAPaperTable::Valid(-1), 0);
    EXPECT_EQ(DAPaperTable::Valid(11), 11);
}

} // namespace
