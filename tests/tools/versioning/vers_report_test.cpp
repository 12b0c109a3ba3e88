// The versioning reports of the settings model, written by the report tool (linked whole) over
// ReportLab leaflets after a compare: one report per compared version in the versioning report
// folder, opened through the file opener, judged by qpdf --check and pdftotext.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/support/doc_fixture.h"
#include "support/test_support.h"
#include "tools/versioning/vers_engine.h"
#include "tools/versioning/version_data.h"
#include "tools/versioning/version_report_prefs.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"
#include "toolui/version_report_service.h"
#include "versioning_fixture.h"

namespace fs = std::filesystem;

namespace {

// A user-data folder and settings file of the test's own, the installation's report texts and
// the report tool's files in its configuration folder.
struct ReportSetup {
    ReportSetup() {
        costest::bindHost();
        fs::create_directories(user.path() / "Config");
        for (const char* file : {"CJKFonts.pdf", "Icons.pdf", "Report.pdf"})
            fs::copy_file(fptest::binaryDir() / "resources" / file,
                          fs::path(ToolEnvironment::Get()->ConfigFolder()) / file,
                          fs::copy_options::overwrite_existing);
        read = ReadSettings("Folioprep21.prefs") && GlobalSettings();
        fs::create_directories(reports);
        SetVersionReportDirectory(reports.string().c_str());
        SetVersionReportBackgroundPDF(
            (fs::path(ToolEnvironment::Get()->ConfigFolder()) / "Report.pdf").string().c_str());
    }
    fptest::UserData user;
    fptest::OwnEnvironment own{(fptest::sourceDir() / "resources").string() + "/"};
    fptest::TempDir dir;
    fs::path reports = dir / "reports";
    ToolRunContext run{nullptr};
    bool read = false;
};

} // namespace

TEST(VersReports, OneReportPerComparedVersionIsWrittenAndOpened) {
    ReportSetup s;
    ASSERT_TRUE(s.read);
    ASSERT_TRUE(verstest::makeLeaflets(s.dir / "set", {{"Leaflet_EN.pdf", "EN"},
                                                       {"Leaflet_DE.pdf", "DE", 2, 595.276, 841.89, true},
                                                       {"Leaflet_FR.pdf", "FR"}}));
    VersionData model;
    model.InitSettings();
    model.documentFolder = (s.dir / "set").string();
    std::vector<std::string> opened;
    model.SetFileOpener([&](const FilePath& path) { opened.push_back(path.getUtf8()); });
    ASSERT_TRUE(model.AttachDocument(&s.run, nullptr));
    ASSERT_TRUE(model.PrepareDocuments()) << doctest::messages(*s.run.info());
    EXPECT_FALSE(model.WriteReports()) << "no compare results yet";
    EXPECT_TRUE(fs::is_empty(s.reports));
    for (int j = 0; j < model.engine()->count(); ++j)
        if (model.engine()->name(j) == "Leaflet_EN.pdf")
            model.SetMaster(j);
    ASSERT_EQ(model.engine()->name(model.engine()->masterIndex()), "Leaflet_EN.pdf");
    ASSERT_TRUE(model.Compare()) << doctest::messages(*s.run.info());
    ASSERT_TRUE(HasVersionReportWriter());
    // Reports of equal pages too (the default): one per version other than the master.
    ASSERT_TRUE(model.WriteReports()) << doctest::messages(*s.run.info());
    const fs::path de = s.reports / "Leaflet_DE_rep.pdf", fr = s.reports / "Leaflet_FR_rep.pdf";
    EXPECT_EQ(opened, (std::vector<std::string>{de.string(), fr.string()}));
    EXPECT_FALSE(fs::exists(s.reports / "Leaflet_EN_rep.pdf"));
    for (const fs::path& report : {de, fr}) {
        SCOPED_TRACE(report.string());
        ASSERT_TRUE(fs::exists(report));
        EXPECT_EQ(costest::qpdfCheck(report), "");
        EXPECT_FALSE(fptest::runProgram({"pdftotext", report.string(), "-"}).out.empty());
    }
    // Only pages with differences: DE's report is written, FR has none, which ends the run.
    fs::remove(de);
    fs::remove(fr);
    opened.clear();
    SetVersionReportAlwaysOpen(false);
    EXPECT_FALSE(model.WriteReports());
    EXPECT_TRUE(fs::exists(de));
    EXPECT_FALSE(fs::exists(fr));
    EXPECT_EQ(opened, std::vector<std::string>{de.string()});
    model.DetachDocument();
}
