// The report preferences of a test's own Config folder: defaults without a file, stored keys
// that win, the file tests of the background and folder keys, the language rule, and the file
// written and read again.
#include "settings/report_preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/config_file.h"
#include "base/file_path.h"
#include "base/obj_list.h"
#include "pdf/cos/support/cos_host.h"
#include "settings/settings_fixture.h"
#include "toolui/settings_file.h"

namespace fs = std::filesystem;

namespace {

// Loaded for the test, unloaded (not written) at its end; the host answers the user-interface
// language.
struct LoadedReportPreferences {
    LoadedReportPreferences() {
        costest::bindHost();
        LoadReportPreferences();
    }
    ~LoadedReportPreferences() { UnloadReportPreferences(); }
};

} // namespace

TEST(ReportPreferences, WithoutAFileEveryGetterGivesItsDefault) {
    settingstest::Settings settings;
    LoadedReportPreferences loaded;
    ASSERT_NE(ReportPreferences(), nullptr);
    ASSERT_NE(ReportHistory(), nullptr);
    EXPECT_EQ(ReportPreferences()->Count(), 0);
    EXPECT_EQ(fs::path(GetReportBackgroundPDF()), settings.config() / "Report.pdf");
    EXPECT_EQ(std::string(GetReportDirectory()), getTempDir());
    EXPECT_EQ(GetStoredReportLanguage(), kReportLanguageOfHost);
    EXPECT_EQ(GetReportLanguage(), GetHostLanguage());
    EXPECT_TRUE(IsReportPaperNarrow());
    EXPECT_STREQ(GetProfileExchangeFolder(), "");
    EXPECT_EQ(fs::path(GetReportPreferencesPath()), settings.config() / "PreflightPref21.ini");
}

TEST(ReportPreferences, StoredKeysWinWhenTheirFilesExist) {
    settingstest::Settings settings("PRFSHARE=/srv/profiles\n");
    const fs::path reports = settings.user() / "reports";
    fs::create_directories(reports);
    const fs::path background = settings.user() / "bg.pdf";
    fptest::writeFile(background, "%PDF-1.4\n");
    struct Case {
        std::string file;
        std::string background;
        std::string directory;
        int language;
        bool narrow;
        std::string exchange;
    };
    const std::string temp = getTempDir();
    const Case cases[] = {
        {"BG_PDF=" + background.string() + "\nRepDir=" + reports.string() +
             "\nPrfLng=3\nPaperWidth=612.0000\nPrPath=/home/me/exports/\n",
         background.string(), reports.string(), 3, false, "/home/me/exports/"},
        // Missing files and folders fall back; the central share fills the exchange folder.
        {"BG_PDF=/nowhere/bg.pdf\nRepDir=/nowhere\nPrfLng=x\nPaperWidth=595.2800\n",
         (settings.config() / "Report.pdf").string(), temp, kReportLanguageOfHost, true,
         "/srv/profiles/"},
        {"BG_PDF=\nRepDir=\n", (settings.config() / "Report.pdf").string(), temp,
         kReportLanguageOfHost, true, "/srv/profiles/"},
    };
    for (const Case& c : cases) {
        fptest::writeFile(settings.config() / "PreflightPref21.ini", c.file);
        LoadedReportPreferences loaded;
        EXPECT_EQ(std::string(GetReportBackgroundPDF()), c.background) << c.file;
        EXPECT_EQ(std::string(GetReportDirectory()), c.directory) << c.file;
        EXPECT_EQ(GetStoredReportLanguage(), c.language) << c.file;
        EXPECT_EQ(IsReportPaperNarrow(), c.narrow) << c.file;
        EXPECT_EQ(std::string(GetProfileExchangeFolder()), c.exchange) << c.file;
    }
    // A user background beside the default one is taken before it.
    fptest::writeFile(settings.config() / "UserReport.pdf", "%PDF-1.4\n");
    fptest::writeFile(settings.config() / "PreflightPref21.ini", "BG_PDF=/nowhere/bg.pdf\n");
    LoadedReportPreferences loaded;
    EXPECT_EQ(fs::path(GetReportBackgroundPDF()), settings.config() / "UserReport.pdf");
}

TEST(ReportPreferences, SettersKeepTheirRulesAndTheFileIsWrittenWhole) {
    settingstest::Settings settings;
    {
        LoadedReportPreferences loaded;
        EXPECT_NE(SetReportBackgroundPDF("/nowhere/bg.pdf"), 0);
        EXPECT_EQ(ReportPreferences()->Find("BG_PDF"), ReportPreferences()->Count());
        const fs::path background = settings.user() / "bg.pdf";
        fptest::writeFile(background, "%PDF-1.4\n");
        EXPECT_EQ(SetReportBackgroundPDF(background.c_str()), 0);
        SetReportDirectory("/not/tested");
        SetReportLanguage(7);
        EXPECT_EQ(GetReportLanguage(), 7);
        ASSERT_TRUE(WriteReportPreferences());
        SetReportLanguage(kReportLanguageOfHost);
        EXPECT_EQ(ReportPreferences()->Find("PrfLng"), ReportPreferences()->Count());
        EXPECT_EQ(GetReportLanguage(), GetHostLanguage());
    }
    // Unloading does not write: the file holds what was written before.
    LoadedReportPreferences loaded;
    EXPECT_EQ(GetStoredReportLanguage(), 7);
    const char* dir = nullptr;
    ASSERT_EQ(ReportPreferences()->GetString("RepDir", &dir), ConfigFile::kOk);
    EXPECT_STREQ(dir, "/not/tested");
    EXPECT_EQ(std::string(GetReportDirectory()), getTempDir());
}
