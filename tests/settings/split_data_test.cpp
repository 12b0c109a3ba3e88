// The split model: part counts and fits as tables, sizes handed to neighbours (never to parts
// out of use), mirrored pages, split sets in micrometres read back equal (also under a German
// locale and from a name stored in Windows-1252), and unreadable sets reported with their path.
#include "settings/split_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/fixed_point.h"
#include "base/foreign_locale.h"
#include "settings/message_capture.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;

namespace {

// Reads through GetPartSize, so the sizes come in the order shown on that page: a mirrored page
// lists them reversed. Tests that need the unmirrored order read storedSize instead.
std::vector<double> sizesOf(const SplitData& s, int page = 0) {
    std::vector<double> out;
    for (int k = 0; k < s.partCount(); ++k)
        out.push_back(s.GetPartSize(k, page));
    return out;
}

void expectSizes(const std::vector<double>& got, const std::vector<double>& want) {
    // The loop below indexes want by got's length, so a length mismatch has to stop here. ASSERT
    // leaves only this helper; the calling test goes on with its next statement.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9) << "part " << i;
}

// A set file of the "SplitSets" folder.
void writeSplitSet(const settingstest::Settings& s, const std::string& name,
                   const std::string& text) {
    fs::create_directories(s.user() / "SplitSets");
    fptest::writeFile(s.user() / "SplitSets" / name, text);
}

} // namespace

// The count is first held to 2 to 10, then lowered until the parts are large enough. At 5 mm, ten
// parts would be 0.5 mm and five would be 1 mm, both too small, so four of 1.25 mm result. The
// lower bound of two wins over the size: 2 mm still gives two parts of 1 mm.
TEST(SplitDataParts, CountsAreClampedAndLoweredWhilePartsWouldBeTooSmall) {
    settingstest::Settings settings;
    struct Case {
        double width; // mm
        int asked;
        int parts;
        double each;
    } cases[] = {
        {300, 10, 10, 30}, {25, 10, 10, 2.5}, {5, 10, 4, 1.25}, {300, 1, 2, 150},
        {300, 0, 2, 150},  {300, 12, 10, 30}, {2, 10, 2, 1},
    };
    for (const Case& c : cases) {
        SplitData s(c.width);
        EXPECT_EQ(s.SetPartCount(c.asked), c.parts) << c.width << " mm, " << c.asked;
        expectSizes(sizesOf(s), std::vector<double>(static_cast<size_t>(c.parts), c.each));
        // A split made by count belongs to no set, which the model reports as -1.
        EXPECT_EQ(s.currentSet(), -1);
    }
}

// The set holds three parts of 100 mm. At 250 mm the last part shrinks to 50, at 150 mm the third
// is dropped and the second shrinks to 50, and at 400 mm the last grows to 200. At 100.5 mm the
// second part would keep only 0.5 mm, so the fit falls back to three equal parts and the set is no
// longer current.
TEST(SplitDataParts, ALoadedSetKeepsItsLeadingPartsWhenFittedToANewWidth) {
    settingstest::Settings settings;
    writeSplitSet(settings, "Three", "SplitNum=3\nSplitSz1=100000\nSplitSz2=100000\n"
                                     "SplitSz3=100000\n");
    struct Case {
        double width;
        std::vector<double> parts;
        int set; // current set after the fit
    } cases[] = {
        {250, {100, 100, 50}, 0},
        {150, {100, 50}, 0},
        {400, {100, 100, 200}, 0},
        {100.5, {33.5, 33.5, 33.5}, -1},
    };
    for (const Case& c : cases) {
        SplitData s(c.width);
        ASSERT_EQ(s.setNames().size(), 1u);
        // True also for the 100.5 mm case: the set was read, although its sizes could not be kept
        // and currentSet() ends at -1.
        EXPECT_TRUE(s.SelectSet(0));
        expectSizes(sizesOf(s), c.parts);
        EXPECT_EQ(s.currentSet(), c.set) << c.width;
    }
}

TEST(SplitDataParts, ASizeGoesToANeighbourInUseAndPartsOutOfUseAreIgnored) {
    settingstest::Settings settings;
    writeSplitSet(settings, "Thin ends", "SplitNum=3\nSplitSz1=10000\nSplitSz2=280000\n"
                                         "SplitSz3=10000\n");
    // Each case starts from three stored parts of 100 mm. For the clamped case the two outer parts
    // keep 1.0583 mm each, which leaves 300 - 2 * 1.0583 = 297.8833 for the middle one.
    struct Case {
        const char* what;
        int mirror;
        // Index as shown on the page, so with mirroring it can name a different stored part.
        int part;
        double size;
        int page;
        // Expected sizes in stored order, whatever the mirror mode.
        std::vector<double> stored;
    } cases[] = {
        // The part after the last one is out of use: the part before takes the difference.
        {"last part smaller", 0, 2, 50, 0, {100, 150, 50}},
        {"last part larger", 0, 2, 150, 0, {100, 50, 150}},
        {"first part smaller", 0, 0, 50, 0, {50, 150, 100}},
        {"part out of use", 0, 3, 50, 0, {100, 100, 100}},
        {"negative part", 0, -1, 50, 0, {100, 100, 100}},
        {"clamped to the room left", 0, 1, 1000, 0, {1.0583333333, 297.883333333, 1.0583333333}},
        // Page 0 is mirrored: part 0 shown is stored part 2, and the shown neighbour (stored 1)
        // takes the difference first.
        {"mirrored page", 1, 0, 50, 0, {100, 150, 50}},
        {"page not mirrored", 1, 0, 50, 1, {50, 150, 100}},
    };
    for (const Case& c : cases) {
        SplitData s(300);
        s.SetPartCount(3);
        // Has to come before SetPartSize, which uses the mode to turn the shown index into a
        // stored one.
        s.setMirrorMode(c.mirror);
        s.SetPartSize(c.part, c.size, c.page);
        std::vector<double> stored;
        for (int k = 0; k < s.partCount(); ++k)
            stored.push_back(s.storedSize(k));
        SCOPED_TRACE(c.what);
        expectSizes(stored, c.stored);
        // The slot after the last part stays at zero, even in the case that asks for 50 mm there.
        EXPECT_EQ(s.storedSize(3), 0);
    }
    // No neighbour can give 15 mm: the others share what is left.
    SplitData s(300);
    // The set is 10, 280 and 10 mm. Raising the middle to 295 needs 15 mm more, and either end has
    // only 10, so the remaining 5 mm is split into 2.5 and 2.5.
    ASSERT_TRUE(s.SelectSet(0));
    s.SetPartSize(1, 295, 0);
    expectSizes(sizesOf(s), {2.5, 295, 2.5});
    // Changing a size by hand turns a loaded set into the edited one, so index 0 is no longer
    // reported.
    EXPECT_EQ(s.currentSet(), SplitData::kEditedSet);
}

// Pages count from 0: mode 1 mirrors pages 0 and 2, mode 2 mirrors pages 1 and 3. The out-of-range
// mode 7 acts as mode 2.
TEST(SplitDataParts, MirroredPagesShowThePartsInReversedOrder) {
    settingstest::Settings settings;
    writeSplitSet(settings, "Uneven", "SplitNum=3\nSplitSz1=50000\nSplitSz2=100000\n"
                                      "SplitSz3=150000\n");
    struct Case {
        int mirror;
        std::vector<bool> mirrored; // pages 0 to 3
    } cases[] = {{0, {false, false, false, false}},
                 {1, {true, false, true, false}},
                 {2, {false, true, false, true}},
                 {7, {false, true, false, true}}};
    for (const Case& c : cases) {
        SplitData s(300);
        ASSERT_TRUE(s.SelectSet(0));
        s.setMirrorMode(c.mirror);
        for (int page = 0; page < 4; ++page) {
            EXPECT_EQ(s.IsMirrored(page), c.mirrored[static_cast<size_t>(page)]);
            expectSizes(sizesOf(s, page), c.mirrored[static_cast<size_t>(page)]
                                              ? std::vector<double>{150, 100, 50}
                                              : std::vector<double>{50, 100, 150});
        }
    }
}

TEST(SplitDataSets, SavedSetsAreMicrometresAndReadBackEqualUnderAGermanLocale) {
    settingstest::Settings settings;
    SplitData a(297);
    a.SetLengthUnit(kUnitInch);
    a.SetPartCount(3);
    // The size is in inches here, as the unit was switched before. The extra 0.0004 mm shows the
    // rounding: 100000.4 micrometres must be stored as the whole number 100000.
    a.SetPartSize(0, 100.0004 / 25.4, 0);
    a.setMirrorMode(2);
    // No set of this name exists yet, so selecting it by name saves the current split under it.
    // The file read below is the result.
    ASSERT_TRUE(a.SelectSetByName("Proof"));
    ConfigFile keys;
    ASSERT_EQ(keys.Read((settings.user() / "SplitSets" / "Proof").c_str()), ConfigFile::kOk);
    int32_t v = 0;
    EXPECT_EQ(keys.GetLong("SplitNum", v), ConfigFile::kOk);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(keys.GetLong("SplitSz1", v), ConfigFile::kOk);
    EXPECT_EQ(v, 100000);
    EXPECT_EQ(keys.GetLong("SplitMir", v), ConfigFile::kOk);
    EXPECT_EQ(v, 2);

    // Set up after the file was written and before the second model is built, so that model reads
    // the set under the German locale. It stays in force to the end of the test.
    fptest::ForeignLocale german;
    SplitData b(297);
    b.SetLengthUnit(kUnitInch);
    ASSERT_TRUE(b.SelectSet(b.FindSet("Proof")));
    EXPECT_EQ(b.partCount(), 3);
    EXPECT_EQ(b.mirrorMode(), 2);
    // The file holds whole micrometres, so a size may come back off by a fraction of one. The
    // tolerance is one micrometre expressed in inches.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(b.storedSize(k), a.storedSize(k), 0.001 / 25.4) << k;
    if (!german.active())
        GTEST_LOG_(INFO) << "no German locale: read in the C locale only";

    // No mirror key for an unmirrored split.
    a.setMirrorMode(0);
    ASSERT_TRUE(a.SelectSetByName("Plain"));
    ConfigFile plain;
    ASSERT_EQ(plain.Read((settings.user() / "SplitSets" / "Plain").c_str()), ConfigFile::kOk);
    // Find gives Count() for a key that is not there.
    EXPECT_EQ(plain.Find("SplitMir"), plain.Count());
}

TEST(SplitDataSets, TheStoredSetIsCurrentAlsoWhenItsNameIsWindows1252) {
    // The literal is broken before the "e" because a hex escape would otherwise take that letter
    // as another digit.
    settingstest::Settings settings("SPLIT_SET=Gr\xf6\xdf" "e\n");
    // This set sorts first, so the expected index 1 cannot come from a model that simply starts at
    // the first set.
    writeSplitSet(settings, "Aaa", "SplitNum=2\n");
    writeSplitSet(settings, "Gr\xc3\xb6\xc3\x9f" "e", "SplitNum=4\n");
    SplitData s(100);
    EXPECT_EQ(s.currentSet(), 1);
    EXPECT_EQ(s.GetCurrentSetName(), "Gr\xc3\xb6\xc3\x9f" "e");
}

TEST(SplitDataSets, AnUnreadableSetGivesError56WithItsPathAndNoSet) {
    settingstest::Settings settings;
    writeSplitSet(settings, "Gone", "SplitNum=3\n");
    writeSplitSet(settings, "Folder", "SplitNum=4\n");
    settingstest::CapturedRun m;
    // Built while both files still exist, so both names get into its list and FindSet can still
    // find them after the removal.
    SplitData s(90);
    s.AttachDocument(&m.run, nullptr);
    // Listed, then gone; listed, then a folder in its place.
    fs::remove(settings.user() / "SplitSets" / "Gone");
    fs::remove(settings.user() / "SplitSets" / "Folder");
    fs::create_directories(settings.user() / "SplitSets" / "Folder");
    for (const char* name : {"Gone", "Folder"}) {
        // The text is compared whole, so the first round's message must not be left in it.
        m.messages.Clear();
        EXPECT_FALSE(s.SelectSet(s.FindSet(name)));
        EXPECT_EQ(s.currentSet(), -1);
        // A failed read leaves neither three nor four parts but two halves of the 90 mm width.
        expectSizes(sizesOf(s), {45, 45});
        const std::string want = "2 The file could not be read: " +
                                 (settings.user() / "SplitSets" / name).string() + "\n";
        EXPECT_EQ(m.messages.text(), want);
    }
    // Selecting by index must not write a set file in place of the missing one, as selecting a new
    // name would.
    EXPECT_FALSE(fs::exists(settings.user() / "SplitSets" / "Gone"));
    EXPECT_TRUE(fs::is_directory(settings.user() / "SplitSets" / "Folder"));
    s.DetachDocument();
}

TEST(SplitDataSets, UnitsConvertSizesAndWidthAndComparisonIgnoresMirrorAndWidth) {
    settingstest::Settings settings;
    SplitData a(210);
    a.SetPartCount(3);
    a.SetLengthUnit(kUnitPoint);
    // 210 mm is about 595.28 points and each 70 mm part about 198.43. Going back to millimetres
    // must restore 70 within 1e-9.
    EXPECT_NEAR(a.width(), 210 * 72 / 25.4, 1e-9);
    EXPECT_NEAR(a.storedSize(0), 70 * 72 / 25.4, 1e-9);
    a.SetLengthUnit(kUnitMM);
    expectSizes(sizesOf(a), {70, 70, 70});
    SplitData b(a);
    b.setMirrorMode(1);
    b.FitToWidth(210);
    EXPECT_TRUE(a.IsEqual(b));
    // In mode 1 page 1 is not mirrored, so shown part 0 is stored part 0. The stored sizes become
    // 60, 80 and 70 against 70, 70 and 70 in the other model.
    b.SetPartSize(0, 60, 1);
    EXPECT_FALSE(a.IsEqual(b));
}
