// The report tool's report page in the in-process host (under Xvfb): it passes the window check
// (default size, texts a third longer), its boxes, choices and entries reach the model and the
// report preferences, the page range follows the typed pages, a run started with the run button
// writes the report a file-list run writes for a copy (pdftotext and pikepdf compare them), and a
// bound report document offers only its own profile.
#include <gtest/gtest.h>
#include <wx/bmpcbox.h>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include <filesystem>
#include <string>

#include "base/config_file.h"
#include "settings/settings_fixture.h"
#include "support/window_check.h"
#include "tools/report/pnl_rep_report.h"
#include "tools/report/preflight_profile.h"
#include "tools/report/report_data.h"
#include "tools/report/support/report_model_fixture.h"
#include "toolui/acrobat_frame.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;

namespace {

// The page in a notebook of three pages, as the tool holds it (the others stand in for the
// navigator and the history).
struct ReportPageHost {
    explicit ReportPageHost(ReportData* model) {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Preflight", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        book = new wxNotebook(dialog, wxID_ANY);
        page = new PnlRepReport(book, model, book);
        book->AddPage(page, "Report");
        book->AddPage(new wxPanel(book), "Navigator");
        book->AddPage(new wxPanel(book), "History");
        sizer->Add(book, 1, wxEXPAND);
        dialog->SetSizerAndFit(sizer);
    }
    wxDialog* dialog = nullptr;
    wxNotebook* book = nullptr;
    PnlRepReport* page = nullptr;
};

std::string pagePreference(const char* key) {
    const char* v = nullptr;
    ConfigFile* p = ReportPreferences();
    return p && p->GetString(key, &v) == ConfigFile::kOk ? std::string(v) : "<missing>";
}

void pageTick(wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(e);
}

// Types into an entry and leaves it, as the keyboard does.
void pageType(wxTextCtrl* entry, const char* text) {
    entry->SetFocus();
    entry->SelectAll();
    fptest::typeInto(entry, text);
    wxFocusEvent lost(wxEVT_KILL_FOCUS, entry->GetId());
    lost.SetEventObject(entry);
    entry->GetEventHandler()->ProcessEvent(lost);
}

// Six pages by ReportLab with RGB squares, the last two with a trim box.
const char* const kPagePages = R"PY(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 400))
for i in range(6):
    if i >= 4:
        c.setTrimBox((10, 10, 390, 390))
    c.setFillColorRGB(1, 0, 0)
    c.rect(50, 50, 100, 100, fill=1)
    c.drawString(60, 300, 'page %d' % (i + 1))
    c.showPage()
c.save()
)PY";

// pikepdf: per page of the checked document, whether it carries stored findings.
const char* const kPageStored = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
print(' '.join('1' if '/KRVS_Tools' in p.obj and '/Report' in p.obj.KRVS_Tools else '0'
               for p in pdf.pages))
)PY";

// The report's text without its dates, times and paths.
std::string pageReportText(const fs::path& report) {
    std::string out;
    for (const std::string& line : reporttest::lines(reporttest::pdfText(report)))
        if (!reporttest::has(line, "/") && !reporttest::has(line, ":"))
            out += line + "\n";
    return out;
}

} // namespace

TEST(ReportPage, ThePagePassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    reporttest::ModelInstall install;
    fptest::TempDir dir;
    ASSERT_EQ(reporttest::python(kPagePages, {(dir / "job.pdf").string()}).exitCode, 0);
    settingstest::HostView view(dir / "job.pdf");
    ToolRunContext run(reporttest::englishUiTable());
    ReportData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    fptest::WindowCheck check;
    check.name = "pnl_rep_report";
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            ReportPageHost host(&model);
            host.page->EnterPage();
            return host.dialog;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_GT(report.controls, 25);
    model.DetachDocument();
}

TEST(ReportPage, ControlsReachTheModelAndThePreferences) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir elsewhere;
    reporttest::ModelInstall install("PrfLng=12\nRepFlags=62\n");
    fptest::TempDir dir;
    ASSERT_EQ(reporttest::python(kPagePages, {(dir / "job.pdf").string()}).exitCode, 0);
    settingstest::HostView view(dir / "job.pdf");
    ToolRunContext run(reporttest::englishUiTable());
    ReportData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    ReportPageHost host(&model);
    PnlRepReport* p = host.page;
    p->EnterPage();
    // A stored language the box does not offer shows as the last entry and is kept.
    EXPECT_EQ(p->m_comboLanguage->GetSelection(), PnlRepReport::kLanguageEntries);
    ASSERT_TRUE(p->LeavePage());
    EXPECT_EQ(pagePreference("PrfLng"), "12");
    p->EnterPage();
    // Boxes and choices, taken over when the page is left.
    pageTick(p->m_checkAttach, true);
    pageTick(p->m_checkShowPath, true);
    pageTick(p->m_checkPreview, false);
    pageTick(p->m_checkSummary, false);
    fptest::pickChoice(p->m_choiceOpen, 3);
    p->m_comboLanguage->SetSelection(PnlRepReport::kLanguageEntries);
    p->m_textFolder->ChangeValue(wxString::FromUTF8(elsewhere.path().string()));
    p->m_textTemplate->ChangeValue("/nowhere/template.pdf");
    ASSERT_TRUE(p->LeavePage());
    EXPECT_FALSE(p->m_buttonReport->IsEnabled());
    struct Key {
        const char* key;
        std::string value;
    } keys[] = {{"Attach", "1"},
                {"RepFlags", "1"},
                {"FolderLoca", "1"},
                {"PrfLng", "12"},
                {"RepDir", elsewhere.path().string()},
                // A template that does not exist is not stored: the one shown first stays.
                {"BG_PDF", (install.config() / "Report.pdf").string()}};
    for (const Key& k : keys)
        EXPECT_EQ(pagePreference(k.key), k.value) << k.key;
    EXPECT_FALSE(model.thumbnail);
    EXPECT_EQ(model.openMode, 3);
    // A language the box offers is stored as its index.
    p->EnterPage();
    p->m_comboLanguage->SetSelection(1);
    p->LeavePage();
    EXPECT_EQ(pagePreference("PrfLng"), "1");
    // The user interface's language removes the key.
    p->EnterPage();
    p->m_comboLanguage->SetSelection(PnlRepReport::kLanguageEntries);
    p->LeavePage();
    EXPECT_EQ(pagePreference("PrfLng"), "<missing>");
    // Typed pages: a first page above the last moves the last to the end, a last page below
    // the first moves the first to page 1.
    p->EnterPage();
    fptest::pickChoice(p->m_choicePages, 1);
    ASSERT_TRUE(p->m_valuePageFrom->IsEnabled());
    struct Range {
        wxTextCtrl* entry;
        const char* text;
        int first, last; // 0-based
    } ranges[] = {{p->m_valuePageTo, "3", 0, 2},
                  {p->m_valuePageFrom, "5", 4, 5},
                  {p->m_valuePageTo, "2", 0, 1},
                  {p->m_valuePageFrom, "2", 1, 1}};
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.text);
        pageType(r.entry, r.text);
        EXPECT_EQ(model.pageRange().first(), r.first);
        EXPECT_EQ(model.pageRange().last(), r.last);
        EXPECT_EQ(p->m_valuePageFrom->GetValue(), r.first + 1);
        EXPECT_EQ(p->m_valuePageTo->GetValue(), r.last + 1);
    }
    host.dialog->Destroy();
    model.DetachDocument();
}

TEST(ReportPage, TheRunButtonWritesTheReportAFileListRunWrites) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir reports;
    reporttest::ModelInstall install("RepDir=" + reports.path().string() + "\nRepOpen=1\n");
    fs::create_directories(install.sets());
    PreflightProfile profile;
    profile.resetChecks();
    profile.item(kGroupColor, Check::CDevRGB)->severity = kSevWarning;
    profile.item(kGroupPage, Check::PTrimSet)->severity = kSevError;
    ASSERT_TRUE(profile.writeXML(FilePath((install.sets() / "Press.hpp").c_str()),
                                 FilePath((install.config() / "PfProfile.xml").c_str())));
    fptest::TempDir dir;
    ASSERT_EQ(reporttest::python(kPagePages, {(dir / "job.pdf").string()}).exitCode, 0);
    fs::create_directories(dir / "copy");
    fs::copy_file(dir / "job.pdf", dir / "copy" / "job.pdf");
    ToolRunContext run(reporttest::englishUiTable());
    reporttest::RecordingList list;
    run.reportList = &list;
    {
        settingstest::HostView view(dir / "job.pdf");
        ReportData model;
        ASSERT_TRUE(model.AttachDocument(&run, view.view()));
        ReportPageHost host(&model);
        PnlRepReport* p = host.page;
        p->EnterPage();
        EXPECT_EQ(p->m_choiceSettings->GetStringSelection().ToStdString(), "Press");
        ASSERT_TRUE(p->m_buttonReport->IsEnabled());
        // Pages 2 to 5 only.
        fptest::pickChoice(p->m_choicePages, 1);
        pageType(p->m_valuePageFrom, "2");
        pageType(p->m_valuePageTo, "5");
        fptest::clickButton(p->m_buttonReport);
        // The report stayed closed: the history page comes to the front.
        EXPECT_EQ(host.book->GetSelection(), PnlRepReport::kHistoryPage);
        EXPECT_EQ(list.countWith("Report written: 3 errors, 4 warnings"), 1) << list.all();
        view.saveCopy(dir / "bound.pdf");
        host.dialog->Destroy();
        model.DetachDocument();
    }
    const fs::path fromPage = reports / "job_rep1.pdf";
    ASSERT_TRUE(fs::exists(fromPage));
    fs::rename(fromPage, reports / "page.pdf");
    {
        ReportData model;
        model.AttachDocument(&run, nullptr);
        model.pageRange().reset(6, 0);
        model.SetPageRangeMode(1);
        model.SetPageInterval(1, 4);
        model.RunFiles({(dir / "copy" / "job.pdf").string()}, ReportData::FixUps::Off,
                       FileRange::SelectionKept);
        model.DetachDocument();
    }
    ASSERT_TRUE(fs::exists(reports / "job_rep1.pdf"));
    EXPECT_EQ(pageReportText(reports / "page.pdf"), pageReportText(reports / "job_rep1.pdf"));
    const auto bound = reporttest::python(kPageStored, {(dir / "bound.pdf").string()});
    const auto copy = reporttest::python(kPageStored, {(dir / "copy" / "job.pdf").string()});
    // The first page holds the document's own findings too; page 6 was not checked.
    EXPECT_EQ(bound.out, "1 1 1 1 1 0\n");
    EXPECT_EQ(bound.out, copy.out);
}

TEST(ReportPage, AReportDocumentOffersOnlyItsOwnProfile) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir reports;
    reporttest::ModelInstall install("RepDir=" + reports.path().string() + "\nRepOpen=1\n");
    fs::create_directories(install.sets());
    PreflightProfile profile;
    profile.resetChecks();
    profile.item(kGroupColor, Check::CDevRGB)->severity = kSevWarning;
    profile.setName("Press");
    ASSERT_TRUE(profile.writeJSON(FilePath((install.sets() / "A.json").c_str())));
    ASSERT_TRUE(profile.writeJSON(FilePath((install.sets() / "B.json").c_str())));
    fptest::TempDir dir;
    ASSERT_EQ(reporttest::python(kPagePages, {(dir / "job.pdf").string()}).exitCode, 0);
    ToolRunContext run(reporttest::englishUiTable());
    ReportData model;
    model.AttachDocument(&run, nullptr);
    model.RunFiles({(dir / "job.pdf").string()}, ReportData::FixUps::Off, FileRange::AllPages);
    model.DetachDocument();
    ASSERT_TRUE(fs::exists(reports / "job_rep1.pdf"));
    settingstest::HostView view(reports / "job_rep1.pdf");
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    ReportPageHost host(&model);
    PnlRepReport* p = host.page;
    p->EnterPage();
    ASSERT_EQ(p->m_choiceSettings->GetCount(), 1u);
    EXPECT_EQ(p->m_choiceSettings->GetString(0).ToStdString(), "From the report (Press)");
    EXPECT_FALSE(p->m_buttonReport->IsEnabled());
    EXPECT_FALSE(p->m_buttonExport->IsEnabled());
    EXPECT_FALSE(p->m_buttonDelete->IsEnabled());
    host.dialog->Destroy();
    model.DetachDocument();
}
