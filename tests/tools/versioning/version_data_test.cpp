// The versioning settings model: its keys in the settings file as tables (loading, saving, the
// older separation key, the tolerance stored times 10000), the setters that change nothing, the
// page lists of the warnings, preparing a set of three versions in one file, and the version
// description file, which is deleted only once its job reached the versioning window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/file_path.h"
#include "color/s_col_table.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "tools/versioning/vers_engine.h"
#include "tools/versioning/version_data.h"
#include "toolui/tool_run_context.h"
#include "versioning_fixture.h"

namespace fs = std::filesystem;

namespace {

// The lines are copied into a local string so that Parse gets a writable buffer with its length.
// That buffer is gone when the helper returns, so keys read afterwards must not point into it.
void dataKeys(ConfigFile& keys, const std::string& lines) {
    std::string text = lines;
    keys.Parse(text.data(), static_cast<int32_t>(text.size()));
}

std::string dataKey(const ConfigFile& keys, const char* key) {
    const char* v = nullptr;
    return keys.GetString(key, &v) == ConfigFile::kOk && v ? v : "<none>";
}

} // namespace

// Whether VERS_LUNIT is stored decides if the other keys count: the first row carries VERS_MUL=1
// and VERS_FTYP=3 and still expects false and 0. With a unit, VERS_SEPA=1 gives type 1 unless
// VERS_FTYP is there to override it, and a missing VERS_SFLD gives "" rather than "Version".
// VERS_OVPL=2500 becomes 2500 / 10000 = 0.25.
TEST(VersionData, SettingsKeysAsATable) {
    const struct {
        const char* name;
        const char* lines;
        bool multiply, removeZero;
        int fileType;
        double limit;
        const char* subfolder;
    } cases[] = {
        // No unit stored: a first run keeps every default.
        {"first run", "VERS_MUL=1\nVERS_FTYP=3\n", false, false, 0, 1.0, "Version"},
        {"older separation key", "VERS_LUNIT=0\nVERS_SEPA=1\n", false, true, 1, 1.0, ""},
        {"separation key, then the type", "VERS_LUNIT=0\nVERS_SEPA=1\nVERS_FTYP=0\n", false, true, 0,
         1.0, ""},
        {"tolerance", "VERS_LUNIT=2\nVERS_OVPL=2500\nVERS_MUL=1\nVERS_SFLD=Out\n", true, false, 0,
         0.25, "Out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each row, so no value loaded by one row can satisfy the next.
        VersionData model;
        model.InitSettings();
        ConfigFile keys;
        dataKeys(keys, c.lines);
        model.LoadSettings(keys);
        EXPECT_EQ(model.multiply, c.multiply);
        EXPECT_EQ(model.removeZero, c.removeZero);
        EXPECT_EQ(model.fileType, c.fileType);
        EXPECT_DOUBLE_EQ(model.overprintLimit, c.limit);
        EXPECT_EQ(model.subfolder, c.subfolder);
    }
}

TEST(VersionData, SavingStoresWhatLoadingReadsAndRemovesClearedKeys) {
    VersionData model;
    model.InitSettings();
    model.removeZero = false;
    model.subfolder.clear();
    model.overprintLimit = 0.25;
    model.multiply = true;
    model.listColumnWidths[1] = 99;
    model.SetLengthUnit(2);
    ConfigFile keys;
    // The old values are there to be acted on: VERS_RZERO and VERS_SFLD must disappear, since
    // their fields are now false and empty, and VERS_LenUnit must change from 1 to 2. VERS_ResUnit
    // is absent before and must stay absent.
    dataKeys(keys, "VERS_RZERO=1\nVERS_SFLD=Old\nVERS_LenUnit=1\n");
    model.SaveSettings(keys);
    EXPECT_EQ(dataKey(keys, "VERS_RZERO"), "<none>");
    EXPECT_EQ(dataKey(keys, "VERS_SFLD"), "<none>");
    EXPECT_EQ(dataKey(keys, "VERS_OVPL"), "2500");
    EXPECT_EQ(dataKey(keys, "VERS_MUL"), "1");
    EXPECT_EQ(dataKey(keys, "VERS_LUNIT"), "2");
    EXPECT_EQ(dataKey(keys, "VERS_LenUnit"), "2");
    EXPECT_EQ(dataKey(keys, "VERS_ResUnit"), "<none>");
    // The four widths are stored in index order; only index 1 was changed, so 99 stands second
    // among the initial values.
    EXPECT_EQ(dataKey(keys, "VersRSize"), "165 99 70 85");
    VersionData again;
    // InitSettings puts the default subfolder in place first, so the check below proves that
    // loading replaces it when the key is missing but a unit is stored.
    again.InitSettings();
    again.LoadSettings(keys);
    EXPECT_EQ(again.subfolder, "") << "an empty subfolder stays empty, not \"Version\"";
    EXPECT_TRUE(again.IsEqual(model));
    EXPECT_EQ(again.listColumnWidths[1], 99);
    // A tolerance beyond the 16-bit record saturates.
    model.overprintLimit = 50;
    // 50 times 10000 is 500000, far above 32767, the largest signed 16-bit value.
    model.SaveSettings(keys);
    EXPECT_EQ(dataKey(keys, "VERS_OVPL"), "32767");
}

TEST(VersionData, SettersThatChangeNothing) {
    VersionData model;
    model.InitSettings();
    // A difference of 0.0005 from the present limit counts as no change, while the step to 1.5 is
    // taken.
    model.SetOverprintLimit(1.0005);
    EXPECT_DOUBLE_EQ(model.overprintLimit, 1.0);
    model.SetOverprintLimit(1.5);
    EXPECT_DOUBLE_EQ(model.overprintLimit, 1.5);
    // Null is treated differently by the two setters: the subfolder becomes empty, but the
    // extension ends as ".Vers".
    model.SetSubfolder(nullptr);
    EXPECT_EQ(model.subfolder, "");
    model.SetVersionExtension(nullptr);
    EXPECT_EQ(model.versionExtension, ".Vers");
    // The two switches act like bits of fileType, 2 for one file and 1 for a separate base: 0
    // becomes 2, then 3, and clearing one-file mode leaves 1.
    model.SetOneFileMode(true);
    EXPECT_EQ(model.fileType, 2);
    model.SetSeparateBase(true);
    EXPECT_EQ(model.fileType, 3);
    model.SetOneFileMode(false);
    EXPECT_EQ(model.fileType, 1);
    EXPECT_STREQ(model.GetCompareBoxName(), "TrimBox");
    // An index without a box name must give an empty string and not null, which EXPECT_STREQ would
    // tell apart.
    model.compareBox = 7;
    EXPECT_STREQ(model.GetCompareBoxName(), "");
}

TEST(VersionData, PageListsOfTheWarnings) {
    const struct {
        std::vector<bool> flags;
        const char* text;
    } cases[] = {
        {{false, false}, "-"},
        {{true}, "1"},
        {{false, true, false, true, true, true}, "2,4-6"},
        {{true, true, false, true}, "1-2,4"},
    };
    for (const auto& c : cases) {
        // A vector<bool> packs its bits and has no bool array to pass on, so the flags are copied
        // into a plain one.
        std::unique_ptr<bool[]> flags(new bool[c.flags.size()]);
        for (size_t i = 0; i < c.flags.size(); ++i)
            flags[i] = c.flags[i];
        EXPECT_EQ(VersionData::FormatPageList(flags.get(), static_cast<int>(c.flags.size())), c.text);
    }
    // Every other page of 400: the text stops growing near 250 characters.
    std::unique_ptr<bool[]> many(new bool[400]);
    // Even indexes are the odd pages 1, 3, 5 and so on. No two are neighbours, so no run shortens
    // the text; all 200 entries would take 744 characters.
    for (int i = 0; i < 400; ++i)
        many[i] = i % 2 == 0;
    const std::string text = VersionData::FormatPageList(many.get(), 400);
    EXPECT_LE(text.size(), 260u);
    EXPECT_EQ(text.substr(text.size() - 3), ",..");
}

namespace {

struct DataSetup {
    // The tests declare this before the model, so the run context, whose address the model is
    // given, is destroyed after it.
    DataSetup() { costest::bindHost(); }
    fptest::TempDir dir;
    ToolRunContext run{nullptr};
};

} // namespace

TEST(VersionData, PreparingThreeVersionsInOneFileStartsOnTheSecondVersion) {
    DataSetup s;
    ASSERT_TRUE(verstest::makeLeaflets(s.dir / "set", {{"All.pdf", "All", 6}}));
    VersionData model;
    model.InitSettings();
    model.fileType = 2;
    model.documentFolder = (s.dir / "set").string();
    ASSERT_TRUE(model.AttachDocument(&s.run, nullptr));
    // Six pages at two per version make three versions. The first covers pages 1-2, so the second
    // starts on page 3.
    model.engine()->setPagesPerVersion(2);
    model.pageRange().setCurrent(1);
    ASSERT_TRUE(model.PrepareDocuments());
    EXPECT_EQ(model.GetPagesPerVersion(), 2);
    EXPECT_EQ(model.GetCurrentPage(), 3) << "the second version's first page";
    EXPECT_EQ(model.GetNumPages(), 6);
    EXPECT_EQ(model.baseFileName, "All.Base.pdf");
    // Pages per version that do not divide the master become 1.
    model.SetPagesPerVersion(4);
    // 6 is not a multiple of 4, so the value falls back to 1; 3 divides 6 and is kept.
    EXPECT_EQ(model.GetPagesPerVersion(), 1);
    model.SetPagesPerVersion(3);
    EXPECT_EQ(model.GetPagesPerVersion(), 3);
    model.DetachDocument();
}

TEST(VersionData, ThePageCountMismatchStopsThePreparation) {
    DataSetup s;
    ASSERT_TRUE(verstest::makeLeaflets(s.dir / "set", {{"L_EN.pdf", "EN", 2}, {"L_DE.pdf", "DE", 3}}));
    VersionData model;
    model.InitSettings();
    model.documentFolder = (s.dir / "set").string();
    ASSERT_TRUE(model.AttachDocument(&s.run, nullptr));
    // Attaching accepts files of 2 and 3 pages; the difference is found only here, and the ink
    // list stays empty.
    EXPECT_FALSE(model.PrepareDocuments());
    EXPECT_EQ(model.inks()->getCount(), 0);
    model.DetachDocument();
}

TEST(VersionData, TheDescriptionFileGoesOnlyOnceTheWindowTookItsJob) {
    DataSetup s;
    ASSERT_TRUE(verstest::makeLeaflets(s.dir.path(), {{"en.pdf", "EN"}, {"de.pdf", "DE"}}));
    const fs::path ptv = s.dir / "job.pdf.ptv";
    fptest::writeFile(ptv, "NumVersion=2\nNumFiles=2\nNumPages=2\nFile1=" + (s.dir / "en.pdf").string() +
                               "\nFile2=" + (s.dir / "de.pdf").string() + "\nV1=1\nV2=2\n");
    // The untaken pass must run first: it leaves the file for the second pass, which deletes it.
    for (bool taken : {false, true}) {
        SCOPED_TRACE(taken);
        VersionData model;
        model.InitSettings();
        model.SetDescriptionPath(FilePath(ptv.c_str()));
        ASSERT_TRUE(model.AttachDocument(&s.run, nullptr));
        EXPECT_EQ(model.engine()->count(), 2);
        EXPECT_TRUE(model.engine()->fromDescription());
        if (taken)
            model.MarkDescriptionTaken();
        // The file is checked while the model still exists, so the deletion must be done by the
        // end of DetachDocument and not be left to the destructor.
        model.DetachDocument();
        EXPECT_EQ(fs::exists(ptv), !taken);
    }
}
