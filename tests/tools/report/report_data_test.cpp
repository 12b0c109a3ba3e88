// The report tool's settings model: its preferences keys read and written back, the current
// set's choice, reserved names, profile sets in JSON and exchange XML (and files that are not),
// report names, and report runs over a ReportLab document bound in the in-process host and over
// file lists, judged by pikepdf, pdftotext and qpdf.
#include "tools/report/report_data.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/any_abort.h"
#include "base/any_info.h"
#include "base/config_file.h"
#include "base/obj_list.h"
#include "base/text_convert.h"
#include "pdf/cos/support/cos_host.h"
#include "settings/report_preferences.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/report/preflight_profile.h"
#include "tools/report/support/report_fixture.h"
#include "tools/report/support/report_model_fixture.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"
#include "views/view_state.h"

namespace fs = std::filesystem;

namespace {

// The "<missing>" text covers both no preferences object and a key that GetString can't deliver,
// so a test can tell an absent key from one stored with an empty value.
std::string repPreference(const char* key) {
    const char* v = nullptr;
    ConfigFile* p = ReportPreferences();
    return p && p->GetString(key, &v) == ConfigFile::kOk ? std::string(v) : "<missing>";
}

// A profile that finds device RGB colours (warning) and missing trim boxes (error) only.
PreflightProfile repProfile() {
    PreflightProfile p;
    p.resetChecks();
    p.item(kGroupColor, Check::CDevRGB)->severity = kSevWarning;
    p.item(kGroupPage, Check::PTrimSet)->severity = kSevError;
    p.setName("Test");
    return p;
}

// Two pages by ReportLab: an RGB square each, the second with a trim box.
const char* const kRepPages = R"PY(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 400))
c.setFillColorRGB(1, 0, 0)
c.rect(50, 50, 100, 100, fill=1)
c.showPage()
c.setTrimBox((10, 10, 390, 390))
c.setFillColorRGB(0, 0, 1)
c.rect(50, 50, 100, 100, fill=1)
c.showPage()
c.save()
)PY";

// ASSERT_EQ needs a function returning void and leaves just this helper when it fails. The calling
// test goes on, so a failed script shows up there again as a document that can't be opened or
// read.
void repMakePages(const fs::path& file) {
    const auto r = reporttest::python(kRepPages, {file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
}

// pikepdf: pages with stored findings, the first page's Informer keys, the Info's Creator.
const char* const kRepReadDocument = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
stored = sum(1 for p in pdf.pages if '/KRVS_Tools' in p.obj and '/Report' in p.obj.KRVS_Tools)
informer = pdf.pages[0].obj.get('/KRVS_Tools', {}).get('/Informer', {})
print('stored', stored, 'informer', ' '.join(sorted(str(k) for k in informer.keys())))
print('creator', pdf.docinfo.get('/Creator'), 'producer', pdf.docinfo.get('/Producer'))
print('title', pdf.docinfo.get('/Title'))
)PY";

// Returns what the script printed, so the checks look for pieces of its lines. EXPECT_EQ is used
// because a fatal assertion can't stand in a function that returns a string; after a failure the
// caller gets the output anyway.
std::string repReadDocument(const fs::path& file) {
    const auto r = reporttest::python(kRepReadDocument, {file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.out;
}

// A nonzero answer asks the run to stop, and this one gives it at the first poll, whatever
// argument is passed.
uint16_t repStopAtOnce(void*) {
    return 1;
}

// Newest means first in the list, as the history puts its latest entry in front. The entry still
// belongs to the history, so the pointer must not be deleted, and the cast is unchecked: it relies
// on the list holding ReportDetails.
ReportDetails* repNewest() {
    return ReportHistory() ? static_cast<ReportDetails*>(ReportHistory()->first()) : nullptr;
}

} // namespace

TEST(ReportData, PreferencesAreReadAndWrittenBack) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> sets;
        std::string current;
        std::string categories; // groups 0..6
        std::string statuses;   // severities 0..4
        std::string written;    // CatFilt StatFilt AutoZoom Thumb RepOpen MaxRec
    };
    // The filters are bit masks, with bit n for group or severity n. StatFilt 17 is 16 + 1, so
    // severities 4 and 0 are on and the string is "10001"; the default 24 is 16 + 8, severities 3
    // and 4. CatFilt 4 has just bit 2, yet groups 0 and 1 come out on too, giving "1110000",
    // because they follow group 2 when the key is read. They are not written as bits of their own:
    // with all seven groups on, the value is 124, which is bits 2 to 6.
    const Case cases[] = {
        {"no file: defaults, the middle of five sets",
         "",
         {"a.hpp", "b.hpp", "c.hpp", "d.hpp", "e.hpp"},
         "c.hpp",
         "1111111",
         "00011",
         "124 24 1 1 0 10"},
        {"the default set when it is listed",
         "",
         {"a.hpp", "OffsetDefault.hpp", "z.hpp"},
         "OffsetDefault.hpp",
         "1111111",
         "00011",
         "124 24 1 1 0 10"},
        {"stored keys",
         "RepSet=z.hpp\nCatFilt=4\nStatFilt=17\nAutoZoom=0\nThumb=0\nRepOpen=3\nMaxRec=2\n",
         {"a.hpp", "OffsetDefault.hpp", "z.hpp"},
         "z.hpp",
         "1110000",
         "10001",
         "4 17 0 0 3 2"},
        {"a set name that is not listed and keys that are no numbers",
         "RepSet=gone.hpp\nCatFilt=x\nMaxRec=\n",
         {"a.hpp", "OffsetDefault.hpp", "z.hpp"},
         "OffsetDefault.hpp",
         "1111111",
         "00011",
         "124 24 1 1 0 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reporttest::ModelInstall install(c.file);
        fs::create_directories(install.sets());
        // Just the file names matter for the choice expected here, so a minimal XML element is
        // enough content.
        for (const std::string& name : c.sets)
            fptest::writeFile(install.sets() / name, "<r/>");
        ToolRunContext run(reporttest::englishUiTable());
        ReportData model;
        // The choice is made by the constructor or on this call, before anything is attached: the
        // stored name if it is listed, else OffsetDefault.hpp if that is listed, else the middle
        // name. With five names from a.hpp to e.hpp that is c.hpp.
        EXPECT_EQ(model.GetCurrentSetName(), c.current);
        std::string categories, statuses;
        for (int g = 0; g < 7; ++g)
            categories += model.categoryFilter(g) ? '1' : '0';
        for (int s = 0; s < 5; ++s)
            statuses += model.statusFilter(s) ? '1' : '0';
        EXPECT_EQ(categories, c.categories);
        EXPECT_EQ(statuses, c.statuses);
        // The stored keys are compared after a full attach and detach, with a null view standing
        // for no bound document. A name that was not listed, such as gone.hpp, must by then have
        // been replaced in RepSet by the set really chosen.
        model.AttachDocument(&run, nullptr);
        model.DetachDocument();
        EXPECT_EQ(repPreference("RepSet"), c.current);
        std::string written;
        // Joins the six values with single spaces in the order of the expected string, so a new
        // key has to be added at the same place in both.
        for (const char* key : {"CatFilt", "StatFilt", "AutoZoom", "Thumb", "RepOpen", "MaxRec"})
            written += (written.empty() ? "" : " ") + repPreference(key);
        EXPECT_EQ(written, c.written);
        // The file holds what the object holds.
        ConfigFile file;
        // A separate ConfigFile reads the file from disk, so the check can't be satisfied by
        // values that are held in memory and were never saved.
        file.Read((install.config() / "PreflightPref21.ini").c_str());
        int32_t cat = 0;
        EXPECT_EQ(file.GetLong("CatFilt", cat), ConfigFile::kOk);
        // CatFilt is the first value in the joined string, so the text up to the first space,
        // "124" for the defaults, is what the file has to hold.
        EXPECT_EQ(std::to_string(cat), written.substr(0, written.find(' ')));
    }
}

TEST(ReportData, FiltersOptionsAndReservedNames) {
    // 62 is binary 111110: the folder bit, bit 0, is clear and bits 1 to 5 are set. That is why
    // the folder option starts off and the additional information starts on.
    reporttest::ModelInstall install("RepFlags=62\n");
    ReportData model;
    model.editProfile();
    // Group 2 stands for the document and PDF/X groups too.
    model.SetCategoryFilter(2, false);
    EXPECT_FALSE(model.categoryFilter(0));
    EXPECT_FALSE(model.categoryFilter(1));
    // The link works one way. Setting group 2 carries groups 0 and 1 along, but setting group 0
    // leaves group 2 as it was.
    model.SetCategoryFilter(0, true);
    EXPECT_TRUE(model.categoryFilter(0));
    EXPECT_FALSE(model.categoryFilter(2));
    // Report flags: the folder bit and the additional information.
    EXPECT_FALSE(model.GetShowFolder());
    EXPECT_TRUE(model.HasAdditionalInfo());
    // 62 with bit 0 added is 63. The setter changes three places, the flags key, the FolderLoca
    // key and the profile in memory, and they have to stay in step.
    model.SetShowFolder(true);
    EXPECT_EQ(repPreference("RepFlags"), "63");
    EXPECT_EQ(repPreference("FolderLoca"), "1");
    EXPECT_EQ(model.profile()->reportFlags & PreflightProfile::kFlagFolder, 1);
    // Clears bits 1 to 5 together and must leave the folder bit alone, so 63 becomes 1 and not 0.
    model.SetAdditionalInfo(false);
    EXPECT_EQ(repPreference("RepFlags"), "1");
    EXPECT_FALSE(model.HasAdditionalInfo());
    EXPECT_EQ(model.profile()->reportFlags & PreflightProfile::kFlagsSummary, 0);
    // The sizes are stored as text with four decimals, while the profile keeps the number itself;
    // true gives a width of 595.28 and false a height of 792.
    model.SetPaperSize(true);
    EXPECT_EQ(repPreference("PaperWidth"), "595.2800");
    EXPECT_EQ(model.profile()->paperWidth, 595.28);
    model.SetPaperSize(false);
    EXPECT_EQ(repPreference("PaperHeight"), "792.0000");
    EXPECT_FALSE(IsReportPaperNarrow());
    model.SetMaxDetails(7);
    model.SetMaxAnnots(3);
    EXPECT_EQ(model.GetMaxDetails(), 7);
    EXPECT_EQ(model.profile()->maxAnnots, 3);
    model.SetLengthUnit(3);
    EXPECT_EQ(repPreference("LenUnit"), "3");
    EXPECT_EQ(model.profile()->lengthUnit, 3);
    EXPECT_FALSE(model.GetAttach());
    model.SetAttach(true);
    EXPECT_TRUE(model.GetAttach());
    // A clone is equal; a changed filter is not.
    std::unique_ptr<DialogData> copy(model.Clone());
    EXPECT_TRUE(model.IsEqual(*copy));
    // Severity 2 is off by default, as 24 holds bits 3 and 4 only, so switching it on is a real
    // change that IsEqual has to notice.
    model.SetStatusFilter(2, true);
    EXPECT_FALSE(model.IsEqual(*copy));
    // The comparison ignores case but needs the extension: offsetdefault.HPP is reserved,
    // OffsetDefault without .hpp is not.
    struct Name {
        const char* name;
        bool reserved;
    } names[] = {{"OffsetDefault.hpp", true}, {"offsetdefault.HPP", true},
                 {"PDFX-4 Plus.hpp", true},   {"NoContentChecks.hpp", true},
                 {"OffsetDefault", false},    {"Mine.hpp", false}};
    for (const Name& n : names)
        EXPECT_EQ(model.IsReservedSetName(n.name), n.reserved) << n.name;
}

TEST(ReportData, ReportNamesTakeTheFirstFreeNumber) {
    fptest::TempDir dir;
    const std::string f = dir.path().string();
    // A .pdf ending is dropped in either case, but only at the very end, so job.pdf.txt keeps its
    // whole name. The call creates no file and reserves nothing: job.pdf and job both get
    // job_rep1.pdf one after the other.
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {{"job.pdf", "job_rep1.pdf"},
                 {"JOB.PDF", "JOB_rep1.pdf"},
                 {"job", "job_rep1.pdf"},
                 {"job.pdf.txt", "job.pdf.txt_rep1.pdf"},
                 {"a.pdf", "a_rep1.pdf"}};
    for (const Case& c : cases)
        EXPECT_EQ(ReportData::ReportPathFor(f, c.name), f + "/" + c.expected) << c.name;
    // With job_rep1.pdf now on disk the number moves on to 2. The folder is passed with a trailing
    // slash this time, and the result must not contain a double one.
    fptest::writeFile(dir / "job_rep1.pdf", "x");
    EXPECT_EQ(ReportData::ReportPathFor(f + "/", "job.pdf"), f + "/job_rep2.pdf");
}

TEST(ReportData, SetFilesInJSONAndExchangeXMLAndFilesThatAreNot) {
    reporttest::ModelInstall install;
    fs::create_directories(install.sets());
    const PreflightProfile profile = repProfile();
    ASSERT_TRUE(profile.writeJSON(FilePath((install.sets() / "Mine.json").c_str())));
    ASSERT_TRUE(profile.writeXML(FilePath((install.sets() / "Press.hpp").c_str()),
                                 FilePath((install.config() / "PfProfile.xml").c_str())));
    // Neither element is closed, so the file is listed as a set by its name but can't be parsed
    // when it is selected.
    fptest::writeFile(install.sets() / "Broken.hpp", "<Root><KRVSPreflightProfile>");
    ToolRunContext run(reporttest::englishUiTable());
    reporttest::RecordingList list;
    // The context holds a plain pointer to the list. The model is declared after both, so it is
    // destroyed before either of them.
    run.reportList = &list;
    ReportData model;
    model.AttachDocument(&run, nullptr);
    // Both extensions are listed together, sorted by file name, and a broken file is not filtered
    // out at this stage.
    ASSERT_EQ(model.setNames(), (std::vector<std::string>{"Broken.hpp", "Mine.json", "Press.hpp"}));
    for (const char* name : {"Mine.json", "Press.hpp"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(model.SelectSet(model.FindSet(name)));
        EXPECT_EQ(model.profile()->item(kGroupColor, Check::CDevRGB)->severity, kSevWarning);
        EXPECT_EQ(model.profile()->item(kGroupPage, Check::PTrimSet)->severity, kSevError);
        // The profile builder never switched the font check on, so 0 shows that loading added
        // nothing of its own in either format.
        EXPECT_EQ(model.profile()->item(kGroupFont, Check::FEmbed)->severity, 0);
    }
    // A file that does not parse says so with its path; the profile stays as it was.
    list.Clear();
    EXPECT_FALSE(model.SelectSet(model.FindSet("Broken.hpp")));
    EXPECT_EQ(list.countWith("The file has an invalid format: " +
                             (install.sets() / "Broken.hpp").string()),
              1)
        << list.all();
    // The severity still comes from Press.hpp, the last set loaded with success, so a failed load
    // must not reset or half fill the profile.
    EXPECT_EQ(model.profile()->item(kGroupPage, Check::PTrimSet)->severity, kSevError);
    // Saving under a new name writes the form its extension names.
    ASSERT_TRUE(model.SelectSetByName("Copy.hpp"));
    ASSERT_TRUE(model.SelectSetByName("Copy.JSON"));
    const auto lint =
        fptest::runProgram({"xmllint", "--noout", (install.sets() / "Copy.hpp").string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.out;
    EXPECT_TRUE(reporttest::has(fptest::readFile(install.sets() / "Copy.hpp"), "Name=\"Copy\""));
    EXPECT_TRUE(reporttest::has(fptest::readFile(install.sets() / "Copy.JSON"), "\"Preflight\""));
    // A folder that is a file: error 57 with the path.
    list.Clear();
    // A plain file sits where the export folder should be, so creating Out.hpp beneath it has to
    // fail whatever the user's permissions are.
    const fs::path locked = install.user() / "exports";
    fptest::writeFile(locked, "a file, not a folder");
    EXPECT_FALSE(model.ExportProfileXML(locked.c_str(), "Out.hpp"));
    EXPECT_EQ(list.countWith("The file could not be written: " + (locked / "Out.hpp").string()), 1)
        << list.all();
    // The export folder is remembered only after a successful write; the same path is recorded
    // further down, once it is a real folder.
    EXPECT_EQ(repPreference("PrPath"), "<missing>");
    fs::remove(locked);
    fs::create_directories(locked);
    EXPECT_TRUE(model.ExportProfileXML(locked.c_str(), "Out.hpp"));
    EXPECT_EQ(repPreference("PrPath"), locked.string());
    EXPECT_EQ(fptest::runProgram({"xmllint", "--noout", (locked / "Out.hpp").string()}).exitCode,
              0);
    model.DetachDocument();
}

TEST(ReportData, RunsOnTheBoundDocumentNumberTheReportsAndFillTheHistory) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir reports;
    reporttest::ModelInstall install("RepDir=" + reports.path().string() + "\nRepOpen=1\n");
    fs::create_directories(install.sets());
    // This is the only set in the folder, so it becomes the current one without being selected.
    ASSERT_TRUE(repProfile().writeJSON(FilePath((install.sets() / "Test.json").c_str())));
    fptest::TempDir dir;
    const fs::path file = dir / "job.pdf";
    repMakePages(file);
    ToolRunContext run(reporttest::englishUiTable());
    reporttest::RecordingList list;
    run.reportList = &list;
    settingstest::HostView view(file);
    ASSERT_NE(view.view(), nullptr);
    ReportData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    ASSERT_EQ(model.GetCurrentSetName(), "Test.json");
    // The null path means the bound document is checked; a run on a file passes its path there
    // instead. No abort object is given.
    ASSERT_TRUE(model.Run(ReportData::FixUps::Off, nullptr, nullptr, nullptr, FileRange::AllPages))
        << list.all();
    const fs::path first = reports / "job_rep1.pdf";
    ASSERT_TRUE(fs::exists(first)) << list.all();
    EXPECT_EQ(costest::qpdfCheck(first), "");
    // Never opened: the summary line at the error level, with the history entry's counts.
    ReportDetails* entry = repNewest();
    ASSERT_NE(entry, nullptr);
    // One error for the first page's missing trim box and two warnings for the RGB square on each
    // page. The status follows the worst finding, so an error makes it 2 even though warnings are
    // more numerous.
    EXPECT_EQ(entry->errors, 1);
    EXPECT_EQ(entry->warnings, 2);
    EXPECT_EQ(entry->GetStatus(), 2);
    EXPECT_EQ(entry->GetDocumentName(), "job.pdf");
    EXPECT_EQ(fs::path(entry->reportPath.narrow()), first);
    // Comparing the whole text also proves that the run logged nothing besides this line. The
    // leading 2 is the level the line was added with.
    EXPECT_EQ(list.all(), "2 Report written: 1 errors, 2 warnings, 0 information, 0 fixed\n");
    const std::string text = reporttest::pdfText(first);
    EXPECT_TRUE(reporttest::has(text, "Trim box is missing")) << text;
    const std::string read = repReadDocument(first);
    EXPECT_TRUE(reporttest::has(read, "creator Tovanex PDF Report producer fphost ")) << read;
    EXPECT_TRUE(reporttest::has(read, "title job.pdf")) << read;
    // A second run takes the next number; the history's newest entry comes first.
    ASSERT_TRUE(model.Run(ReportData::FixUps::Off, nullptr, nullptr, nullptr, FileRange::AllPages));
    EXPECT_TRUE(fs::exists(reports / "job_rep2.pdf"));
    EXPECT_EQ(ReportHistory()->count(), 2);
    EXPECT_EQ(fs::path(repNewest()->reportPath.narrow()), reports / "job_rep2.pdf");
    // The bound document now carries the findings; the profile of the run is the report's.
    EXPECT_FALSE(model.DocumentHasProfile());
    // The findings are in the open document at this point, so a copy is saved for pikepdf to read.
    // The space after "stored 2 " keeps a count such as 20 from matching.
    view.saveCopy(dir / "saved.pdf");
    EXPECT_TRUE(reporttest::has(repReadDocument(dir / "saved.pdf"), "stored 2 "))
        << repReadDocument(dir / "saved.pdf");
    EXPECT_TRUE(reporttest::has(read, "/Para")) << read;
    model.DetachDocument();
    // While a report document is bound, every set loads the profile stored in it.
    PreflightProfile other;
    other.resetChecks();
    other.item(kGroupFont, Check::FEmbed)->severity = kSevError;
    ASSERT_TRUE(other.writeJSON(FilePath((install.sets() / "Other.json").c_str())));
    settingstest::HostView reportView(first);
    ReportData onReport;
    ASSERT_TRUE(onReport.AttachDocument(&run, reportView.view()));
    EXPECT_TRUE(onReport.DocumentHasProfile());
    for (const char* name : {"Other.json", "Test.json"}) {
        SCOPED_TRACE(name);
        // The return value is left unchecked; what counts is that the profile stays the one stored
        // in the report, whichever set is chosen.
        onReport.SelectSet(onReport.FindSet(name));
        EXPECT_EQ(onReport.profile()->item(kGroupPage, Check::PTrimSet)->severity, kSevError);
        EXPECT_EQ(onReport.profile()->item(kGroupFont, Check::FEmbed)->severity, 0);
    }
    onReport.DetachDocument();
}

TEST(ReportData, OpenModesDecideBetweenTheReportAndTheSummaryLine) {
    WINDOWTEST_NEED_HOST();
    // Mode 0 opens the report, 1 never does, 2 opens it here even without errors, and 3 opens it
    // only if there are errors. Mode 3 therefore appears twice: two warnings alone give the
    // summary line, and the added trim box error opens the report.
    struct Case {
        int mode;
        bool errors; // the profile finds the missing trim box as well
        bool opened;
    } cases[] = {
        {0, false, true}, {1, true, false}, {2, false, true}, {3, false, false}, {3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.errors ? " with errors" : ""));
        fptest::TempDir reports;
        reporttest::ModelInstall install("RepDir=" + reports.path().string() +
                                         "\nRepOpen=" + std::to_string(c.mode) + "\n");
        fs::create_directories(install.sets());
        PreflightProfile profile = repProfile();
        // Severity 0 switches the check off, which leaves the two RGB warnings and no error.
        if (!c.errors)
            profile.item(kGroupPage, Check::PTrimSet)->severity = 0;
        ASSERT_TRUE(profile.writeJSON(FilePath((install.sets() / "Test.json").c_str())));
        fptest::TempDir dir;
        repMakePages(dir / "job.pdf");
        ToolRunContext run(reporttest::englishUiTable());
        reporttest::RecordingList list;
        run.reportList = &list;
        settingstest::HostView view(dir / "job.pdf");
        // Counted after the checked document was opened, so the difference later on is the
        // report's window alone.
        const int before = AVAppGetNumDocs();
        {
            // The model lives in its own block so that it is gone before the documents are
            // counted: an opened report has to stay open after the model that made it.
            ReportData model;
            ASSERT_TRUE(model.AttachDocument(&run, view.view()));
            ASSERT_TRUE(
                model.Run(ReportData::FixUps::Off, nullptr, nullptr, nullptr, FileRange::AllPages))
                << list.all();
            EXPECT_EQ(model.reportOpened, c.opened);
            // The window and the summary line exclude each other; an opened report is not
            // announced in the list as well.
            EXPECT_EQ(list.countWith("Report written:"), c.opened ? 0 : 1) << list.all();
            model.DetachDocument();
        }
        EXPECT_EQ(AVAppGetNumDocs() - before, c.opened ? 1 : 0);
        if (!c.opened)
            continue;
        // The report's window is the report file's: its title, and so its close question and
        // its Save As, name the report, never the checked document.
        AVDoc shown = AVAppGetActiveDoc();
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(shown, view.view());
        std::string written;
        // The reports folder is new for each case and gets one run, so the PDF found here is the
        // report just written.
        for (const auto& e : fs::directory_iterator(reports.path()))
            if (e.path().extension() == ".pdf")
                written = e.path().filename().string();
        ASSERT_FALSE(written.empty());
        EXPECT_NE(written, "job.pdf");
        EXPECT_EQ(shown->title, written);
        EXPECT_EQ(fs::path(shown->path).filename(), written);
        // The host document may have no window, and then the title stored in the document is the
        // only one to check.
        if (shown->window)
            EXPECT_EQ(std::string(gtk_window_get_title(GTK_WINDOW(shown->window))), written);
        // Opened and not touched, it has nothing to save.
        EXPECT_FALSE(fphost::docHasChanges(shown));
        // Closed by hand because the view owns just the checked document; left open, the report
        // would still be there in the next case.
        AVDocClose(shown, true);
    }
}

TEST(ReportData, FileListsGetAReportEachAndAnAbortedRunSavesNoFile) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir reports;
    reporttest::ModelInstall install("RepDir=" + reports.path().string() + "\nRepOpen=0\n");
    fs::create_directories(install.sets());
    ASSERT_TRUE(repProfile().writeJSON(FilePath((install.sets() / "Test.json").c_str())));
    fptest::TempDir dir;
    std::vector<std::string> files;
    for (const char* name : {"one.pdf", "two.pdf", "three.pdf"}) {
        repMakePages(dir / name);
        files.push_back((dir / name).string());
    }
    ToolRunContext run(reporttest::englishUiTable());
    reporttest::RecordingList list;
    run.reportList = &list;
    ReportData model;
    // No document is bound, as the runs below name their files themselves.
    model.AttachDocument(&run, nullptr);
    const int before = AVAppGetNumDocs();
    model.RunFiles(files, ReportData::FixUps::Off, FileRange::AllPages);
    // Never opened, one summary line each; each file is saved with its findings.
    EXPECT_EQ(AVAppGetNumDocs(), before);
    EXPECT_EQ(list.countWith("Report written: 1 errors, 2 warnings"), 3) << list.all();
    EXPECT_EQ(ReportHistory()->count(), 3);
    for (const char* name : {"one", "two", "three"}) {
        SCOPED_TRACE(name);
        // Numbers are counted for each document name, so three different files each get a report
        // numbered 1.
        const fs::path report = reports / (std::string(name) + "_rep1.pdf");
        ASSERT_TRUE(fs::exists(report));
        EXPECT_EQ(costest::qpdfCheck(report), "");
        EXPECT_TRUE(
            reporttest::has(repReadDocument(dir / (std::string(name) + ".pdf")), "stored 2 "));
    }
    // A missing file is skipped with its message; the next one still runs.
    list.Clear();
    // The missing file comes first on purpose: one_rep2.pdf can exist only if the list went on
    // after the failure. It is number 2 because one_rep1.pdf is left from the first list.
    model.RunFiles({(dir / "missing.pdf").string(), files[0]}, ReportData::FixUps::Off,
                   FileRange::AllPages);
    EXPECT_TRUE(fs::exists(reports / "one_rep2.pdf")) << list.all();
    // Aborted: neither the report nor the file is written.
    repMakePages(dir / "fresh.pdf");
    // The whole content is kept and compared after the run, so even a save that changed no page
    // would be noticed if it altered a byte.
    const std::string before2 = fptest::readFile(dir / "fresh.pdf");
    AnyAbort abort(repStopAtOnce, nullptr);
    EXPECT_FALSE(model.Run(ReportData::FixUps::Off, (dir / "fresh.pdf").c_str(), nullptr, &abort,
                           FileRange::AllPages));
    EXPECT_FALSE(fs::exists(reports / "fresh_rep1.pdf"));
    EXPECT_EQ(fptest::readFile(dir / "fresh.pdf"), before2);
    model.DetachDocument();
}

TEST(ReportData, TheReservedProfilesAreInstalledAndLoad) {
    // The second argument has the reserved sets put into the sets folder; the other tests leave it
    // out and find just the files they write.
    reporttest::ModelInstall install(std::string(), true);
    ToolRunContext run(reporttest::englishUiTable());
    ReportData model;
    model.AttachDocument(&run, nullptr);
    // The order is by byte value: a space sorts before a full stop, so each Plus set comes before
    // its plain one.
    const std::vector<std::string> expected = {"CMYKDefault Plus.hpp",
                                               "CMYKDefault.hpp",
                                               "NoContentChecks.hpp",
                                               "OffsetDefault Plus.hpp",
                                               "OffsetDefault.hpp",
                                               "PDFX-1a-2003 Plus.hpp",
                                               "PDFX-1a-2003.hpp",
                                               "PDFX-3-2003 Plus.hpp",
                                               "PDFX-3-2003.hpp",
                                               "PDFX-4 Plus.hpp",
                                               "PDFX-4.hpp"};
    ASSERT_EQ(model.setNames(), expected);
    // The default set wins by its name. The middle of these eleven would have been PDFX-1a-2003
    // Plus.hpp.
    EXPECT_EQ(model.GetCurrentSetName(), "OffsetDefault.hpp");
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(model.IsReservedSetName(name.c_str()));
        ASSERT_TRUE(model.SelectSet(model.FindSet(name.c_str())));
        const PreflightProfile& p = *model.profile();
        // Cutting four characters removes .hpp, so PDFX-4.hpp must hold a profile named PDFX-4.
        EXPECT_EQ(p.name(), utf8ToUtf16(name.substr(0, name.size() - 4)));
        EXPECT_EQ(p.hasFixups(), name.find(" Plus") != std::string::npos);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        const bool pdfx = name.rfind("PDFX", 0) == 0;
        EXPECT_EQ(p.item(kGroupPDFX, Check::XVersion)->severity, pdfx ? kSevError : 0);
        const auto lint =
            fptest::runProgram({"xmllint", "--noout", (install.sets() / name).string()});
        EXPECT_EQ(lint.exitCode, 0) << lint.out;
    }
    // The PDF/X versions they ask for.
    struct Version {
        const char* name;
        int version;
    } versions[] = {{"PDFX-1a-2003.hpp", 2}, {"PDFX-3-2003.hpp", 1}, {"PDFX-4.hpp", 4}};
    // Read from the check's first integer value, which is a code and not the year in the name:
    // PDFX-1a-2003 holds 2 and PDFX-3-2003 holds 1.
    for (const Version& v : versions) {
        ASSERT_TRUE(model.SelectSet(model.FindSet(v.name)));
        EXPECT_EQ(model.profile()->item(kGroupPDFX, Check::XVersion)->getInt(0), v.version)
            << v.name;
    }
    model.DetachDocument();
}
