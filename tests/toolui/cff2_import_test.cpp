// The CFF2 import settings: their keys in the global settings file, the line-type table's
// operations and the fixed line width.
#include "toolui/cff2_import.h"

#include <gtest/gtest.h>

#include <string>

#include "base/config_file.h"
#include "color/s_color.h"

namespace {

// A key counts as present only if the lookup succeeds and yields a text. The marker keeps a
// missing key apart from one stored with an empty value.
std::string keyText(const ConfigFile& settings, const std::string& key) {
    const char* text = nullptr;
    return settings.GetString(key.c_str(), &text) == ConfigFile::kOk && text ? text : "<missing>";
}

// Gives "<empty>" for an index without a line type and an empty string for a line type without a
// name, so the two cases stay distinct.
std::string nameOf(int index) {
    const SColor* c = GetCFF2LineType(index);
    return c ? (c->getName() ? c->getName() : "") : "<empty>";
}

// Loads the settings and leaves the module with its defaults afterwards.
class CFF2Settings : public ::testing::Test {
protected:
    // The settings and the line types belong to the module, not to the fixture, so without this a
    // test's changes would reach the next one. Loading without a file gives the defaults.
    void TearDown() override {
        SaveCFF2Settings(nullptr);
        LoadCFF2Settings(nullptr);
    }
};

} // namespace

TEST_F(CFF2Settings, AnEmptyFileGivesTheDefaultsAndSavingWritesThem) {
    ConfigFile settings;
    LoadCFF2Settings(&settings);
    EXPECT_TRUE(CFF2SettingsAreDefault());
    // The fixture has the same name as the module's function. Inside a test the plain name means
    // the class, so the leading :: is needed to reach the function.
    EXPECT_FALSE(::CFF2Settings().fixedWidth);
    EXPECT_EQ(::CFF2Settings().lengthUnit, 2);
    EXPECT_EQ(::CFF2Settings().width, 1.0);
    EXPECT_EQ(CountCFF2LineTypes(), 4);
    const char* names[] = {"<empty>", "CFF2-Cutting", "CFF2-Creasing", "CFF2-Perforating",
                           "CFF2-CuttingCreasing", "<empty>"};
    // The defaults fill indexes 1 to 4; 0 and 5 are checked to show that nothing lies on either
    // side of them.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(nameOf(i), names[i]) << i;
    EXPECT_EQ(GetCFF2LineType(1)->getType(), kColorDieline);
    EXPECT_EQ(GetCFF2LineType(1)->getNeutralDensity(), -1);
    SaveCFF2Settings(&settings);
    EXPECT_EQ(keyText(settings, "CFF2_Fixed"), "0");
    EXPECT_EQ(keyText(settings, "CFF2_LUnit"), "2");
    // The width is stored as a whole number of ten-thousandths, so 1.0 becomes 10000.
    EXPECT_EQ(keyText(settings, "CFF2_Width"), "10000");
    // A line type is stored as four components with two decimals, then " - " and the name; the
    // number in the key is its index.
    EXPECT_EQ(keyText(settings, "CFF2_Col1"), "0.00 1.00 1.00 0.00 - CFF2-Cutting");
    EXPECT_EQ(keyText(settings, "CFF2_Col2"), "1.00 0.00 1.00 0.00 - CFF2-Creasing");
    EXPECT_EQ(keyText(settings, "CFF2_Col3"), "0.45 0.45 0.90 0.00 - CFF2-Perforating");
    EXPECT_EQ(keyText(settings, "CFF2_Col4"), "0.50 0.25 0.25 0.00 - CFF2-CuttingCreasing");
    EXPECT_EQ(keyText(settings, "CFF2_Col0"), "<missing>");
    EXPECT_EQ(keyText(settings, "CFF2_Col5"), "<missing>");
    // Three settings and four line types make seven keys; the empty indexes write none.
    EXPECT_EQ(settings.Count(), 7);
}

TEST_F(CFF2Settings, StoredLineTypesReplaceDefaultsAndDeletionsLast) {
    ConfigFile settings;
    settings.SetString("CFF2_Col2", "0.10 0.20 0.30 0.40 - Rill");
    settings.SetString("CFF2_Col0", "0.00 0.00 0.00 1.00 - Zero");
    settings.SetString("CFF2_Col7", "0.00 0.00 0.00 1.00 - CFF2-Scoring");
    LoadCFF2Settings(&settings);
    EXPECT_EQ(nameOf(2), "Rill");
    double cmyk[4];
    ASSERT_TRUE(GetCFF2LineType(2)->getCMYK(cmyk));
    EXPECT_DOUBLE_EQ(cmyk[3], 0.4);
    EXPECT_EQ(nameOf(0), "Zero"); // kept with the file, not counted
    // Counted are the defaults at 1, 3 and 4, the replaced one at 2 and the added one at 7.
    EXPECT_EQ(CountCFF2LineTypes(), 5);
    // A deleted default comes back at the next start; a deleted line type of the user's does
    // not, since its key goes with it.
    SetCFF2LineType(3, nullptr);
    SetCFF2LineType(7, nullptr);
    // Saving also removes the keys of emptied indexes; if it only wrote, the old text of 7 would
    // be read again by the load below.
    SaveCFF2Settings(&settings);
    EXPECT_EQ(keyText(settings, "CFF2_Col3"), "<missing>");
    EXPECT_EQ(keyText(settings, "CFF2_Col7"), "<missing>");
    EXPECT_EQ(keyText(settings, "CFF2_Col0"), "0.00 0.00 0.00 1.00 - Zero");
    // Index 3 has no key now and falls back to its default, while 7 has neither key nor default
    // and stays empty.
    LoadCFF2Settings(&settings);
    EXPECT_EQ(nameOf(3), "CFF2-Perforating");
    EXPECT_EQ(nameOf(7), "<empty>");
    EXPECT_EQ(nameOf(2), "Rill");
}

TEST_F(CFF2Settings, MalformedValuesReadAsTheDefaults) {
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"CFF2_Fixed", "yes"},
        {"CFF2_LUnit", "9"},
        {"CFF2_Width", "wide"},
        {"CFF2_Col1", "0.5 x 1 0 - Broken"},      // a number that does not read
        {"CFF2_Col2", "0.5 0.5 - Short"},         // too few numbers before " - "
        {"CFF2_Col3", "0.5 0.5 0.5 7 - TooMuch"}, // outside 0..1
        {"CFF2_Col8", "nan 0 0 0 - NotANumber"},
        {"CFF2_Col9", "0 0 0 1 no dash"},
    };
    ConfigFile settings;
    for (const Case& c : cases)
        settings.SetString(c.key, c.text);
    // All the bad values are in one file, so each has to be dropped without upsetting the others.
    // Indexes 1 to 3 fall back to their defaults; 8 and 9 have none and stay empty.
    LoadCFF2Settings(&settings);
    EXPECT_TRUE(CFF2SettingsAreDefault());
    EXPECT_EQ(nameOf(1), "CFF2-Cutting");
    EXPECT_EQ(nameOf(2), "CFF2-Creasing");
    EXPECT_EQ(nameOf(3), "CFF2-Perforating");
    EXPECT_EQ(nameOf(8), "<empty>");
    EXPECT_EQ(nameOf(9), "<empty>");
}

TEST_F(CFF2Settings, FixedWidthInEachUnit) {
    struct Case {
        int unit;
        double width;
        double points;
    } cases[] = {
        {0, 0.5, 1.4173228346456694}, {1, 0.1, 2.834645669291339}, {2, 3, 3},
        {3, 0.5, 36},                 {4, 1000, 2.834645669291339}, {7, 2, 2},
    };
    // Nothing is loaded before this line, so it relies on the fixed width being off when the test
    // starts, as TearDown leaves it.
    EXPECT_EQ(CFF2LineWidthPoints(), -1); // the file's own widths
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        ConfigFile settings;
        settings.SetLong("CFF2_Fixed", 1);
        settings.SetLong("CFF2_LUnit", c.unit);
        // Adds a half before the cast cuts the fraction, so that a product just below a whole
        // number is not stored one too low: 0.1 gives 1000.5, stored as 1000.
        settings.SetLong("CFF2_Width", static_cast<int32_t>(c.width * 10000 + 0.5));
        LoadCFF2Settings(&settings);
        ::CFF2Settings().lengthUnit = c.unit; // an unknown code read from elsewhere counts as pt
        // Expected values are in points, 72 to the inch. For unit 0 that is 0.5 * 72 / 25.4 =
        // 1.4173, for unit 3 it is 0.5 * 72 = 36, and the unknown code 7 leaves 2 as 2.
        EXPECT_NEAR(CFF2LineWidthPoints(), c.points, 1e-12);
    }
    ::CFF2Settings().lengthUnit = 0;
    ::CFF2Settings().width = 0.123456;
    ConfigFile out;
    SaveCFF2Settings(&out);
    // Saving rounds to the nearest: 0.123456 * 10000 = 1234.56 is written as 1235. The fixed flag
    // is still on from the last case loaded in the loop.
    EXPECT_EQ(keyText(out, "CFF2_Width"), "1235");
    EXPECT_EQ(keyText(out, "CFF2_Fixed"), "1");
}

TEST_F(CFF2Settings, NewLineTypesTakeTheFirstFreeIndex) {
    LoadCFF2Settings(nullptr);
    SetCFF2LineType(7, GetCFF2LineType(1));
    SetCFF2LineType(8, GetCFF2LineType(1));
    // The search starts after the index given: from 7 it finds 8 taken and uses 9, and from 0 it
    // passes the defaults at 1 to 4 and uses 5.
    EXPECT_EQ(NewCFF2LineType(7), 9);
    EXPECT_EQ(nameOf(9), "CFF2-Color");
    EXPECT_EQ(GetCFF2LineType(9)->getType(), kColorDieline);
    EXPECT_EQ(NewCFF2LineType(0), 5);
    for (int i = 6; i < 100; ++i)
        SetCFF2LineType(i, GetCFF2LineType(1));
    // With 5 cleared it is the only free index, so a search from 7 has to run to 99 and start over
    // to find it.
    SetCFF2LineType(5, nullptr);
    EXPECT_EQ(NewCFF2LineType(7), 5); // wraps round to the start
    // The table is full again. The answer then lies past the last index, 99, and no line type is
    // added, as the count of 99 below confirms.
    EXPECT_GT(NewCFF2LineType(7), 99);
    EXPECT_GT(NewCFF2LineType(0), 99);
    EXPECT_EQ(CountCFF2LineTypes(), 99);
}

TEST_F(CFF2Settings, MovesAndReplacementsStayInsideTheTable) {
    LoadCFF2Settings(nullptr);
    struct Case {
        int from, to;
        bool moved;
    } cases[] = {
        {1, 10, true}, {10, 2, false}, {5, 11, false}, {0, 12, false},
        {2, 100, false}, {-1, 3, false}, {10, 1, true},
    };
    // The cases build on each other: 1 moves to 10, so 10 to 2 fails on a taken target, and the
    // last case can move 10 back to the 1 it left. The others fail on an empty source or an index
    // outside the table.
    for (const Case& c : cases)
        EXPECT_EQ(MoveCFF2LineType(c.from, c.to), c.moved) << c.from << " -> " << c.to;
    EXPECT_EQ(nameOf(1), "CFF2-Cutting");
    EXPECT_EQ(nameOf(10), "<empty>");
    const SColor spare("CFF2-Spare", kColorDieline, 0, nullptr, -1);
    // Setting at 0 or 100 is ignored without an error, although a file being loaded may fill index
    // 0.
    SetCFF2LineType(0, &spare);
    SetCFF2LineType(100, &spare);
    EXPECT_EQ(nameOf(0), "<empty>");
    SetCFF2LineType(4, &spare);
    EXPECT_EQ(nameOf(4), "CFF2-Spare");
    EXPECT_NE(GetCFF2LineType(4), &spare); // a copy
    EXPECT_EQ(GetCFF2LineType(100), nullptr);
}
