// The spot-colour tool's settings: the "Spot*", "MultiSeps", "MultiSort" and "SPOT_LenUnit"
// keys and "SpotTable21.prefs" written and read back equal (also under a German number locale),
// the clamps and the old "SpotRSize", "SpotSet" beyond the list, a damaged local table left as
// it was, Windows-1252 ink names of old tables, and the column scaling.
#include "settings/spot_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/config_file.h"
#include "base/foreign_locale.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "toolui/settings_file.h"

namespace fs = std::filesystem;
using settingstest::Settings;

TEST(SpotData, DefaultsAndKeysReadBackEqual) {
    std::string written;
    {
        Settings settings;
        SpotData model;
        EXPECT_EQ(model.currentSet(), SpotData::kNoSet);
        EXPECT_TRUE(model.localTable()->AutoAlias);
        EXPECT_EQ(model.analysis().maxInks, 4);
        EXPECT_TRUE(model.analysis().useCIEDE2000);
        EXPECT_EQ(model.colorColumns[0], 105);
        model.analysis().intent = 2;
        model.analysis().blackPointCompensation = true;
        model.analysis().lowerLimit = 2.5;
        model.analysis().upperLimit = 7.125;
        model.analysis().lowCut = 0.02;
        model.analysis().highCut = 0.97;
        model.analysis().wholePercent = true;
        model.analysis().useCIEDE2000 = false;
        model.analysis().maxInks = 3;
        model.analysis().sortOrder = 2;
        model.spotContainer = false;
        model.SetLengthUnit(2);
        model.setCurrentSetIndex(SpotData::kLocalTable);
        model.colorColumns[6] = 12;
        model.SetUseTables(true);
        const double cmyk[4] = {0, 0.5, 1, 0};
        model.editLocalTable()->add(std::make_unique<SColor>("HKS 7 K", 0, 4, cmyk, -1));
        {
            fptest::ForeignLocale german;
            model.WriteSettings();
        }
        EXPECT_EQ(Settings::value("SpotE2000"), "2.500 7.125");
        EXPECT_EQ(Settings::value("SpotTH01"), "0.020 0.970");
        EXPECT_EQ(Settings::value("SpotUDE00"), "0");
        EXPECT_EQ(Settings::value("SpotSptrl"), "0");
        EXPECT_EQ(Settings::value("MultiSeps"), "3");
        EXPECT_EQ(Settings::value("MultiSort"), "2");
        EXPECT_EQ(Settings::value("SPOT_LenUnit"), "2");
        EXPECT_EQ(Settings::value("SpotRSiz7"), "105 77 45 67 67 45 12");
        EXPECT_EQ(Settings::value("SpotSet"), "-1");
        {
            fptest::ForeignLocale german;
            SpotData again;
            EXPECT_TRUE(again.IsEqual(model));
            EXPECT_EQ(again.analysis().upperLimit, 7.125);
            EXPECT_EQ(again.analysis().lowCut, 0.02);
            EXPECT_FALSE(again.analysis().useCIEDE2000);
            EXPECT_EQ(again.analysis().maxInks, 3);
            EXPECT_EQ(again.analysis().sortOrder, 2);
            EXPECT_FALSE(again.spotContainer);
            EXPECT_EQ(again.lengthUnit(), 2);
            EXPECT_EQ(again.currentSet(), SpotData::kLocalTable);
            EXPECT_TRUE(again.localTable()->UseTables);
            ASSERT_EQ(again.localTable()->getCount(), 1);
            EXPECT_STREQ(again.localTable()->at(0)->getName(), "HKS 7 K");
        }
        // Back to the defaults: the keys that are left out for them go.
        model.analysis().useCIEDE2000 = true;
        model.analysis().maxInks = 4;
        model.analysis().sortOrder = 0;
        model.spotContainer = true;
        model.SetLengthUnit(0);
        model.WriteSettings();
        for (const char* key : {"SpotUDE00", "SpotSptrl", "MultiSeps", "MultiSort", "SPOT_LenUnit"})
            EXPECT_EQ(Settings::value(key), "<missing>") << key;
        model.SetRefreshView(false);
        EXPECT_EQ(Settings::value("SpotREFR"), "0");
        EXPECT_FALSE(SpotData().refreshPending());
    }
}

TEST(SpotData, ClampsOldKeysAndSetIndices) {
    Settings settings;
    fs::create_directories(settings.user() / SpotData::kSetFolder);
    for (const char* name : {"a", "b", "c", "d", "e"})
        fptest::writeFile(settings.user() / SpotData::kSetFolder / name, "SCT_VERS=1\nSCT_NUM=0\n");
    struct Case {
        const char* value;
        int maxInks;
    } seps[] = {{"0", 2}, {"1", 2}, {"2", 2}, {"5", 5}, {"9", 5}, {"x", 4}};
    for (const Case& c : seps) {
        GlobalSettings()->SetString("MultiSeps", c.value);
        EXPECT_EQ(SpotData().analysis().maxInks, c.maxInks) << c.value;
    }
    GlobalSettings()->Remove("MultiSeps");
    struct Set {
        int stored;
        int current;
    } sets[] = {{7, -2}, {5, -2}, {4, 4}, {-1, -1}, {-3, -2}, {0, 0}};
    for (const Set& s : sets) {
        GlobalSettings()->SetLong("SpotSet", s.stored);
        EXPECT_EQ(SpotData().currentSet(), s.current) << s.stored;
    }
    // Only the six old columns: the seventh keeps its default; the next write has all seven.
    GlobalSettings()->SetString("SpotRSize", "10 20 30 40 50 60");
    SpotData model;
    EXPECT_EQ(model.colorColumns[0], 10);
    EXPECT_EQ(model.colorColumns[5], 60);
    EXPECT_EQ(model.colorColumns[6], 0);
    model.WriteSettings();
    EXPECT_EQ(Settings::value("SpotRSiz7"), "10 20 30 40 50 60 0");
    // A shorter text fills fewer columns.
    GlobalSettings()->SetString("SpotTSize4", "300 100");
    SpotData shorter;
    EXPECT_EQ(shorter.tableColumns[0], 300);
    EXPECT_EQ(shorter.tableColumns[1], 100);
    EXPECT_EQ(shorter.tableColumns[2], 70);
}

TEST(SpotData, ADamagedLocalTableIsEmptyAndStaysOnDiskUntilChanged) {
    Settings settings;
    const fs::path file = settings.config() / SpotData::kLocalTableFile;
    fs::create_directories(settings.config());
    const std::string damaged[] = {std::string("SCT_VERS=7\nSCT_NUM=1\n"),
                                   std::string("SCT_VERS=1\nSCT_NUM=3\nSCT_NAME0=Cut"),
                                   std::string("\0\1\2binary", 9)};
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        fptest::writeFile(file, text);
        {
            SpotData model;
            EXPECT_EQ(model.localTable()->getCount(), 0);
            EXPECT_TRUE(model.localTable()->AutoAlias);
            model.WriteSettings();
            EXPECT_EQ(fptest::readFile(file), text);
            model.SetAliasTrim(!model.localTable()->AliasTrim);
            model.WriteSettings();
        }
        EXPECT_NE(fptest::readFile(file), text);
        EXPECT_EQ(SpotData().localTable()->getCount(), 0);
    }
}

TEST(SpotData, OldTablesWithWindows1252NamesRead) {
    Settings settings;
    fs::create_directories(settings.config());
    // An older release wrote the names in the ANSI code page (Windows-1252: 0xFC is u-umlaut).
    fptest::writeFile(settings.config() / SpotData::kLocalTableFile,
                      "SCT_VERS=1\nSCT_NUM=2\nSCT_NAME0=Gr\xfcn\nSCT_VAL0=0 2 0 4 -1 0 0 1 0\n"
                      "SCT_NAME1=Gr\xc3\xbcn 2\nSCT_VAL1=0 2 0 4 -1 0 1 1 0\n"
                      "SCT_ALIAS1=Stra\xdf" "e\n");
    SpotData model;
    ASSERT_EQ(model.localTable()->getCount(), 2);
    EXPECT_STREQ(model.localTable()->at(0)->getName(), "Gr\xc3\xbcn");
    EXPECT_STREQ(model.localTable()->at(1)->getName(), "Gr\xc3\xbcn 2");
    EXPECT_STREQ(model.localTable()->at(1)->getAlias(), "Stra\xc3\x9f" "e");
}

TEST(SpotData, ColumnsScaleToTheWidth) {
    Settings settings;
    SpotData model;
    model.ScaleTableColumns(870); // twice the default sum of 435
    EXPECT_EQ(model.tableColumns[0], 400);
    EXPECT_EQ(model.tableColumns[3], 140);
    model.ScaleTableColumns(0);
    EXPECT_EQ(model.tableColumns[0], 200);
    model.ScaleAnalysisColumns(89); // a fifth of 445
    EXPECT_EQ(model.analysisColumns[0], 22);
    EXPECT_EQ(model.analysisColumns[3], 7);
    model.ScaleColorColumns(-1);
    EXPECT_EQ(model.colorColumns[1], 77);
}
