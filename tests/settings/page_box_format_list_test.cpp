// The report tool's page-format catalogue over folders of page-box set files made here and over
// the sets the plug-in ships, which a fresh user-data folder receives.
#include "settings/page_box_format_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/page_box_set.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "toolui/tool_environment.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

// The ASSERT returns from this helper alone, so after a failed save the calling test still runs
// on.
void writeFormatSet(const fs::path& folder, const char* name, PageBoxSet::FormatSize size, double w,
                    double h) {
    PageBoxSet set;
    set.setFormat(size, w, h, PageBoxSet::FormatPlace::Centred, 0, 0, 2); // points
    ASSERT_TRUE(set.saveSet(folder.string(), name)) << name;
}

} // namespace

TEST(PageBoxFormatList, EqualSizesGiveOneEntryAndSetsWithoutAFormatNone) {
    fptest::TempDir dir;
    writeFormatSet(dir.path(), "b A4", PageBoxSet::FormatSize::Fixed, 595.28, 841.89);
    // Written second but first by name, and within 0.1 of "b A4" on both sides (595.3 against
    // 595.28), so the shared entry carries this set's name and numbers.
    writeFormatSet(dir.path(), "a A4", PageBoxSet::FormatSize::Fixed, 595.3, 841.9);
    writeFormatSet(dir.path(), "c margins", PageBoxSet::FormatSize::Free, 300, 400);
    writeFormatSet(dir.path(), "d Letter", PageBoxSet::FormatSize::Fixed, 612, 792);
    // A sub-folder and a file without keys stand among the sets; neither may add an entry.
    fs::create_directories(dir.path() / "e folder");
    fptest::writeFile(dir.path() / "f broken", "not a key file\n");
    PageBoxFormatList list(dir.path().string());
    ASSERT_EQ(list.count, 2);
    EXPECT_EQ(list.names[0], "a A4");
    EXPECT_EQ(list.names[1], "d Letter");
    EXPECT_NEAR(list.widths[0], 595.3, 1e-6);
    EXPECT_NEAR(list.heights[0], 841.9, 1e-6);

    struct Case {
        double w, h;
        // Index into the list's names, widths and heights, or -1 where no entry matches: 300 x 400
        // gives -1 because that set is Free and has no entry.
        int32_t want;
    } cases[] = {
        {595.3, 841.9, 0},   {595.2, 841.8, 0},  {595.4, 842.0, 0}, // within 0.1, bounds included
        {595.41, 841.9, -1}, {841.9, 595.3, -1},                    // not turned
        {612, 792, 1},       {300, 400, -1},     {0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.findFormat(c.w, c.h), c.want) << c.w << " x " << c.h;
}

TEST(PageBoxFormatList, AnEmptyOrMissingFolderGivesNoEntries) {
    fptest::TempDir dir;
    // The last folder is an empty path, which reaches the constructor as an empty string.
    for (const fs::path& folder : {dir.path(), dir.path() / "missing", fs::path()}) {
        SCOPED_TRACE(folder.string());
        PageBoxFormatList list(folder.string());
        EXPECT_EQ(list.count, 0);
        EXPECT_TRUE(list.names.empty());
        EXPECT_EQ(list.findFormat(595.3, 841.9), -1);
    }
}

TEST(PageBoxFormatList, TheShippedSetsReachAFreshUserFolderAndGiveTheStandardFormats) {
    const fs::path shipped = fptest::binaryDir() / "plug_ins";
    ASSERT_TRUE(fs::is_directory(shipped / "PageBoxSets"));
    // Declared before both environments and outliving them, so the second start finds the folder
    // the first one filled.
    fptest::UserData user;
    {
        // The inner block ends this environment before the second one starts.
        fptest::OwnEnvironment own(shipped.string() + "/");
        const fs::path sets = user.path() / "PageBoxSets";
        ASSERT_TRUE(fs::is_directory(sets));
        PageBoxFormatList list(sets.string());
        EXPECT_EQ(list.count, 11);
        // Points per millimetre: 210 mm comes to 595.276, and the 0.1 tolerance of findFormat
        // takes up rounding in the stored numbers.
        const double mm = 72 / 25.4;
        struct Case {
            const char* name;
            double w, h; // points
        } cases[] = {{"Din A0", 841 * mm, 1189 * mm},
                     {"Din A4", 210 * mm, 297 * mm},
                     {"Din A8", 52 * mm, 74 * mm},
                     {"US-LETTER", 612, 792},
                     {"US-LEGAL", 612, 1008}};
        for (const Case& c : cases) {
            const int32_t i = list.findFormat(c.w, c.h);
            // Stops the test before the cast below, where -1 would become a huge index.
            ASSERT_GE(i, 0) << c.name;
            EXPECT_EQ(list.names[static_cast<size_t>(i)], c.name);
        }
        // A set the user deletes stays deleted at the next start.
        fs::remove(sets / "Din A8");
    }
    fptest::OwnEnvironment again(shipped.string() + "/");
    EXPECT_FALSE(fs::exists(user.path() / "PageBoxSets" / "Din A8"));
    // A neighbouring set that is still there shows that the folder itself was kept and only the
    // deleted set is gone.
    EXPECT_TRUE(fs::exists(user.path() / "PageBoxSets" / "Din A7"));
}
