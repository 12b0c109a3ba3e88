// The report tool's palette page in the in-process host (under Xvfb): it passes the window check
// with its report and navigator pages (default size, texts a third longer), shows the navigator
// for a document with a stored report and the report page otherwise, follows document
// activation, attaches again after leaving; the navigator page's list, buttons, auto-zoom box
// and clicks in the page view (a modifier cycles through overlapping problems) drive the model's
// navigator; and a Shift run from the report page checks the files chosen in the file dialog.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "base/fixed_point.h"
#include "base/obj_list.h"
#include "pdf/doc/pdf_tool.h"
#include "settings/settings_fixture.h"
#include "support/window_check.h"
#include "tools/report/dlg_report.h"
#include "tools/report/pnl_rep_history.h"
#include "tools/report/pnl_rep_navi.h"
#include "tools/report/pnl_rep_report.h"
#include "tools/report/preflight_profile.h"
#include "tools/report/report_data.h"
#include "tools/report/report_message.h"
#include "tools/report/report_navigator.h"
#include "tools/report/support/report_model_fixture.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/tool_run_context.h"
#include "views/gtk/scripted_input.h"
#include "views/view_state.h"

namespace fs = std::filesystem;

namespace {

// Two pages of 400 x 400 on a grey ground.
const char* const kWinPages = R"PY(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 400))
for i in range(2):
    c.setFillGray(0.5)
    c.rect(0, 0, 400, 400, fill=1, stroke=0)
    c.setFillColorRGB(1, 0, 0)
    c.rect(100, 100, 100, 100, fill=1, stroke=0)
    c.showPage()
c.save()
)PY";

ReportMessage winMessage(int severity, int check, const char* text, int page,
                         const std::vector<std::vector<double>>& rects) {
    ReportMessage m;
    m.set(severity, 5, check, text, rects.empty() ? nullptr : rects[0].data(), page);
    for (size_t i = 1; i < rects.size(); ++i) {
        ReportMessage more;
        more.set(severity, 5, check, text, rects[i].data(), page);
        m.mergeRects(more, 100);
    }
    return m;
}

// The first page: a warning with three marks and two errors over one square; the second none.
void winStoreFindings(PDDoc doc, const fs::path& folder) {
    ReportMessageStore store(2, 0);
    store.objectList(0).add(
        winMessage(3, 0, "three", 0, {{20, 20, 40, 40}, {300, 20, 340, 60}, {300, 300, 340, 340}}),
        ReportMessageList::Merge::Never, 100);
    store.objectList(0).add(winMessage(4, 1, "square a", 0, {{100, 100, 200, 200}}),
                            ReportMessageList::Merge::Never, 100);
    store.objectList(0).add(winMessage(4, 2, "square b", 0, {{100, 100, 200, 200}}),
                            ReportMessageList::Merge::Never, 100);
    AnyInfo info;
    PDFTool tool(doc, FilePath(folder.c_str()), &info, nullptr, nullptr, FilePath());
    EXPECT_TRUE(store.writeToDocument(tool, nullptr));
}

// A user-data folder with a profile set, a document with stored findings and one without,
// open in host views; the first is current.
struct WinSetup {
    WinSetup() {
        fs::create_directories(install.sets());
        PreflightProfile profile;
        profile.resetChecks();
        profile.item(kGroupPage, Check::PTrimSet)->severity = kSevError;
        EXPECT_TRUE(profile.writeXML(FilePath((install.sets() / "Press.hpp").c_str()),
                                     FilePath((install.config() / "PfProfile.xml").c_str())));
        for (const char* name : {"checked.pdf", "plain.pdf"})
            EXPECT_EQ(reporttest::python(kWinPages, {(dir / name).string()}).exitCode, 0);
        plain = std::make_unique<settingstest::HostView>(dir / "plain.pdf");
        checked = std::make_unique<settingstest::HostView>(dir / "checked.pdf");
        winStoreFindings(checked->pd(), dir.path());
        ToolDocument::Follow(checked->view());
        run.reportList = &list;
    }
    ~WinSetup() {
        ToolDocument::Follow(nullptr);
        checked.reset();
        plain.reset();
    }
    fptest::TempDir reports;
    reporttest::ModelInstall install{"RepDir=" + reports.path().string() + "\nRepOpen=1\n"};
    fptest::TempDir dir;
    std::unique_ptr<settingstest::HostView> plain, checked;
    ToolRunContext run{reporttest::englishUiTable()};
    reporttest::RecordingList list;
};

// The palette page in a dialog of its own, as the palette holds it: in a sizer of the parent.
struct WinPalette {
    explicit WinPalette(ToolRunContext* run) {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Palette", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        dialog->SetSizer(sizer);
        PalettePanelFactory factory = GetPalettePanelFactory(DlgReport::kPaletteIndex);
        EXPECT_NE(factory, nullptr);
        panel = dynamic_cast<DlgReport*>(factory(run, dialog, sizer));
        EXPECT_NE(panel, nullptr);
        panel->ShowTool(true);
        dialog->Fit();
    }
    ~WinPalette() {
        if (panel)
            panel->ShowTool(false);
        if (dialog)
            dialog->Destroy();
        fptest::pumpWindows();
    }
    // The dialog goes to the window check, which destroys it with the panel.
    wxWindow* handOver() {
        wxWindow* d = dialog;
        dialog = nullptr;
        panel = nullptr;
        return d;
    }
    wxDialog* dialog = nullptr;
    DlgReport* panel = nullptr;
};

std::vector<std::string> winRows(wxListCtrl* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->GetItemCount(); ++i)
        rows.push_back(list->GetItemText(i).ToStdString());
    return rows;
}

long winSelected(wxListCtrl* list) {
    return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void winPlay(AVPageView pv, const std::string& line) {
    std::vector<std::pair<std::string, fphost::ScriptEvent>> parsed;
    std::string error;
    ASSERT_TRUE(fphost::parseScript(line + "\n", parsed, error)) << error;
    std::vector<fphost::ScriptEvent> events;
    for (auto& [kind, e] : parsed)
        events.push_back(e);
    fphost::playEvents(pv, events);
    fptest::pumpWindows();
}

std::string winDevice(AVPageView pv, double x, double y) {
    const ASFixedPoint p{DoubleToFixed(x), DoubleToFixed(y)};
    AVDevCoord h = 0, v = 0;
    AVPageViewPointToDevice(pv, &p, &h, &v);
    return std::to_string(h) + " " + std::to_string(v);
}

} // namespace

TEST(ReportWindows, ThePalettePageWithItsReportAndNavigatorPagesPassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    WinSetup s;
    struct Stage {
        const char* name;
        bool stored; // the current document carries a stored report
        int page;
    } stages[] = {{"dlg_report_navigator", true, DlgReport::kNavigatorPage},
                  {"dlg_report_report", false, DlgReport::kReportPage}};
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        ToolDocument::Follow(stage.stored ? s.checked->view() : s.plain->view());
        fptest::WindowCheck check;
        check.name = stage.name;
        int shown = -1;
        const auto report = fptest::checkWindow(
            [&]() -> wxWindow* {
                WinPalette palette(&s.run);
                shown = palette.panel->GetSelection();
                return palette.handOver();
            },
            check);
        EXPECT_TRUE(report.ok()) << report.text();
        EXPECT_EQ(shown, stage.page);
        EXPECT_GT(report.controls, 8);
    }
}

TEST(ReportWindows, ThePageFollowsTheDocumentAndTheToolAttachesAgain) {
    WINDOWTEST_NEED_HOST();
    WinSetup s;
    WinPalette palette(&s.run);
    DlgReport* panel = palette.panel;
    ReportData* model = panel->GetData();
    // Entered on a document with a stored report, the navigator shows even when another page
    // was current.
    EXPECT_EQ(panel->GetSelection(), DlgReport::kNavigatorPage);
    EXPECT_EQ(model->documentView(), s.checked->view());
    panel->ShowTool(false);
    EXPECT_EQ(model->documentView(), nullptr);
    EXPECT_EQ(model->navigator(), nullptr);
    panel->m_bookPages->SetSelection(DlgReport::kHistoryPage);
    panel->ShowTool(true);
    EXPECT_EQ(panel->GetSelection(), DlgReport::kNavigatorPage);
    // Leaving and entering again attaches the same document again.
    EXPECT_EQ(model->documentView(), s.checked->view());
    ASSERT_NE(model->navigator(), nullptr);
    // Another document without a stored report: the report page.
    panel->OnDocActivated(s.plain->view());
    EXPECT_EQ(model->documentView(), s.plain->view());
    EXPECT_EQ(model->navigator(), nullptr);
    EXPECT_EQ(panel->GetSelection(), DlgReport::kReportPage);
    // Another page stays current while no navigator is offered.
    panel->m_bookPages->SetSelection(DlgReport::kGeneralPage);
    fptest::pumpWindows();
    panel->OnDocActivated(s.plain->view());
    EXPECT_EQ(panel->GetSelection(), DlgReport::kGeneralPage);
    panel->OnDocActivated(s.checked->view());
    EXPECT_EQ(panel->GetSelection(), DlgReport::kNavigatorPage);
    // The title and the informer version of the palette's view of the panel.
    panel->UpdateTitle();
    EXPECT_EQ(palette.dialog->GetTitle(), "Tovanex Folioprep 2021 - Preflight Report");
    EXPECT_EQ(static_cast<PalettePanel*>(panel)->GetInformerVersion(s.checked->view()), 0);
}

TEST(ReportWindows, TheNavigatorPageDrivesTheNavigator) {
    WINDOWTEST_NEED_HOST();
    WinSetup s;
    // Without a stored report: an empty list, every control off, and the page says why.
    ToolDocument::Follow(s.plain->view());
    {
        WinPalette palette(&s.run);
        palette.panel->m_bookPages->SetSelection(DlgReport::kNavigatorPage);
        fptest::pumpWindows();
        PnlRepNavi* page = palette.panel->navigatorPage();
        EXPECT_EQ(page->m_listNavigator->GetItemCount(), 0);
        for (wxWindow* w : {static_cast<wxWindow*>(page->m_buttonDocStart),
                            static_cast<wxWindow*>(page->m_buttonDocNext),
                            static_cast<wxWindow*>(page->m_checkAutozoom),
                            static_cast<wxWindow*>(page->m_buttonCreate),
                            static_cast<wxWindow*>(page->m_buttonDelete)})
            EXPECT_FALSE(w->IsEnabled()) << w->GetName();
        EXPECT_GE(s.list.countWith("IDS_ERR_NO_REPORT"), 1) << s.list.all();
    }
    ToolDocument::Follow(s.checked->view());
    WinPalette palette(&s.run);
    ASSERT_TRUE(fptest::showAndSettle(palette.dialog));
    PnlRepNavi* page = palette.panel->navigatorPage();
    ReportData* model = palette.panel->GetData();
    ReportNavigator* nav = model->navigator();
    ASSERT_NE(nav, nullptr);
    AVPageView pv = model->pageView();
    wxListCtrl* list = page->m_listNavigator;
    // The rows: icons by severity, the rectangle count of a problem with rectangles.
    EXPECT_EQ(winRows(list), (std::vector<std::string>{"three #3", "square a #1", "square b #1"}));
    wxListItem item;
    item.SetId(0);
    item.SetMask(wxLIST_MASK_IMAGE);
    ASSERT_TRUE(list->GetItem(item));
    EXPECT_EQ(item.GetImage(), 1); // warning
    item.SetId(1);
    ASSERT_TRUE(list->GetItem(item));
    EXPECT_EQ(item.GetImage(), 0); // error
    // Buttons by table: the navigator's problem and mark, and the selected row.
    struct Press {
        wxWindow* button;
        int page, problem, mark;
    } presses[] = {
        {page->m_buttonDocStart, 0, 0, 0},
        {page->m_buttonPageNext, 0, 0, 1},
        {page->m_buttonPageNext, 0, 0, 2},
        {page->m_buttonPageNext, 0, 1, 0},
        {page->m_buttonDocNext, 0, 2, 0},
        {page->m_buttonPagePrev, 0, 1, 0},
        {page->m_buttonDocPrev, 0, 0, 0},
        {page->m_buttonDocEnd, 0, 2, 0},
        // The second page holds nothing: next stops at the last problem.
        {page->m_buttonDocNext, 1, -1, 0},
    };
    int i = 0;
    for (const Press& p : presses) {
        SCOPED_TRACE(i++);
        fptest::clickButton(p.button);
        fptest::pumpWindows();
        EXPECT_EQ(nav->page(), p.page);
        EXPECT_EQ(nav->currentProblem(), p.problem);
        EXPECT_EQ(nav->currentMark(), p.mark);
        EXPECT_EQ(winSelected(list), p.problem);
        EXPECT_EQ(AVPageViewGetPageNum(pv), p.page);
        EXPECT_EQ(model->GetCurrentPage(), p.page);
    }
    // A page without shown problems: the four stepping buttons are off, first and last on.
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_FALSE(page->m_buttonDocNext->IsEnabled());
    EXPECT_FALSE(page->m_buttonPagePrev->IsEnabled());
    EXPECT_TRUE(page->m_buttonDocStart->IsEnabled());
    EXPECT_TRUE(page->m_buttonDocEnd->IsEnabled());
    fptest::clickButton(page->m_buttonDocStart);
    fptest::pumpWindows();
    ASSERT_EQ(nav->page(), 0);
    // A row picked in the list becomes the current problem.
    list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    fptest::pumpWindows();
    EXPECT_EQ(nav->currentProblem(), 2);
    // A click into the list's empty area (nothing selected) clears the current problem.
    DialogWxBasic::DeselectListItems(list, -1);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(nav->currentProblem(), -1);
    // Clicks in the page view: the higher of two overlapping problems, then with a modifier
    // held the next lower one.
    AVPageViewZoomTo(pv, AVZoomNoVary, fixedOne);
    fptest::pumpWindows();
    winPlay(pv, "click " + winDevice(pv, 150, 150));
    EXPECT_EQ(nav->currentProblem(), 2);
    EXPECT_EQ(winSelected(list), 2);
    winPlay(pv, "click " + winDevice(pv, 150, 150) + " shift");
    EXPECT_EQ(nav->currentProblem(), 1);
    EXPECT_EQ(winSelected(list), 1);
    winPlay(pv, "click " + winDevice(pv, 320, 40));
    EXPECT_EQ(nav->currentProblem(), 0);
    EXPECT_EQ(nav->currentMark(), 1);
    fphost::Views::instance().modifiers = 0;
    // The auto-zoom box reaches the model.
    page->m_checkAutozoom->SetValue(false);
    wxCommandEvent box(wxEVT_CHECKBOX, 2115);
    box.SetEventObject(page->m_checkAutozoom);
    box.SetInt(0);
    page->m_checkAutozoom->GetEventHandler()->ProcessEvent(box);
    EXPECT_FALSE(model->autoZoom);
    // Notes: created for the shown problems, then removed.
    fptest::clickButton(page->m_buttonCreate);
    EXPECT_EQ(PDPageGetNumAnnots(AVPageViewGetPage(pv)), 5);
    fptest::clickButton(page->m_buttonDelete);
    EXPECT_EQ(PDPageGetNumAnnots(AVPageViewGetPage(pv)), 0);
    // Leaving the page takes the marks away and the page-view handlers with it.
    palette.panel->m_bookPages->SetSelection(DlgReport::kReportPage);
    fptest::pumpWindows();
    EXPECT_FALSE(page->IsToolActive());
}

TEST(ReportWindows, AShiftRunChecksTheChosenFiles) {
    WINDOWTEST_NEED_HOST();
    WinSetup s;
    for (const char* name : {"a.pdf", "b.pdf"})
        ASSERT_EQ(reporttest::python(kWinPages, {(s.dir / name).string()}).exitCode, 0);
    std::vector<std::wstring> offered;
    DialogWxFile::SetAnswerSeam([&](wxDialog&) {
        DialogWxFile::Answer a;
        a.result = wxID_OK;
        for (const char* name : {"a.pdf", "b.pdf"})
            a.paths.push_back((s.dir / name).wstring());
        offered = a.paths;
        return a;
    });
    ToolDocument::Follow(s.plain->view());
    {
        WinPalette palette(&s.run);
        ASSERT_EQ(palette.panel->GetSelection(), DlgReport::kReportPage);
        PnlRepReport* page = palette.panel->reportPage();
        ObjList* history = ReportHistory();
        const int before = history ? history->count() : 0;
        fphost::Views::instance().modifiers = AV_SHIFT;
        fptest::clickButton(page->m_buttonReport);
        fphost::Views::instance().modifiers = 0;
        fptest::pumpWindows();
        EXPECT_EQ(offered.size(), 2u);
        // Two reports, none for the open document, and the history page shows the runs.
        for (const char* name : {"a_rep1.pdf", "b_rep1.pdf"})
            EXPECT_TRUE(fs::exists(s.reports / name)) << name;
        EXPECT_FALSE(fs::exists(s.reports / "plain_rep1.pdf"));
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(history->count(), before + 2);
        EXPECT_EQ(palette.panel->GetSelection(), DlgReport::kHistoryPage);
        // Back on the report page, the button without Shift checks the open document.
        palette.panel->m_bookPages->SetSelection(DlgReport::kReportPage);
        fptest::pumpWindows();
        fptest::clickButton(page->m_buttonReport);
        fptest::pumpWindows();
        EXPECT_TRUE(fs::exists(s.reports / "plain_rep1.pdf")) << s.list.all();
    }
    DialogWxFile::SetAnswerSeam(nullptr);
    for (const char* name : {"a_rep1.pdf", "b_rep1.pdf", "plain_rep1.pdf"})
        EXPECT_EQ(costest::qpdfCheck(s.reports / name), "") << name;
}

// The window's default button (what Enter presses) is the current page's only: the run button on
// the report page, the open button on the history page, none on the navigator and general pages,
// so a hidden page's action never runs. Enter in an entry takes what it holds first.
TEST(ReportWindows, APagesDefaultButtonIsTheWindowsOnlyWhileItsPageIsCurrent) {
    WINDOWTEST_NEED_HOST();
    WinSetup s;
    ToolDocument::Follow(s.plain->view());
    WinPalette palette(&s.run);
    ASSERT_TRUE(fptest::showAndSettle(palette.dialog));
    auto* window = GTK_WINDOW(palette.dialog->GetHandle());
    wxButton* run = palette.panel->reportPage()->m_buttonReport;
    wxButton* open = palette.panel->historyPage()->m_buttonOpenDocument;
    const struct {
        int page;
        wxButton* button;
    } stages[] = {{DlgReport::kReportPage, run},      {DlgReport::kHistoryPage, open},
                  {DlgReport::kGeneralPage, nullptr}, {DlgReport::kNavigatorPage, nullptr},
                  {DlgReport::kHistoryPage, open},    {DlgReport::kReportPage, run}};
    for (const auto& stage : stages) {
        SCOPED_TRACE(stage.page);
        if (palette.panel->GetSelection() != stage.page)
            palette.panel->m_bookPages->SetSelection(static_cast<size_t>(stage.page));
        fptest::pumpWindows();
        EXPECT_EQ(palette.dialog->GetDefaultItem(), stage.button);
        EXPECT_EQ(static_cast<void*>(gtk_window_get_default_widget(window)),
                  stage.button ? stage.button->GetHandle() : nullptr);
    }
    // Enter in the folder entry of the report page takes the typed folder and runs the check
    // of the open document.
    const fs::path entered = s.reports / "entered";
    fs::create_directories(entered);
    wxTextCtrl* folder = palette.panel->reportPage()->m_textFolder;
    folder->SetFocus();
    folder->SelectAll();
    fptest::typeInto(folder, entered.string());
    fptest::pumpWindows();
    // GTK presses the default button a moment after the entry's activation.
    g_signal_emit_by_name(folder->GetHandle(), "activate");
    EXPECT_TRUE(fptest::waitForWindows([&] { return fs::exists(entered / "plain_rep1.pdf"); }))
        << s.list.all();
    EXPECT_FALSE(fs::exists(s.reports / "plain_rep1.pdf"));
}

// A document named in Chinese, Japanese and Korean letters, checked from the report page: the
// report names it in its own letters (pdftotext), shown in fonts the report embeds, subsets of
// installed faces (pdffonts: no font only named but the standard ones). Each of those letters
// came out as "?".
TEST(ReportWindows, AReportNamesADocumentInItsOwnLettersInEmbeddedFonts) {
    WINDOWTEST_NEED_HOST();
    WinSetup s;
    const std::string stem = "\xE6\xA0\xA1\xE6\xAD\xA3"          // 校正 (Chinese)
                             "\xE3\x81\x99\xE3\x82\x8A"          // すり (kana)
                             "\xEA\xB5\x90\xEC\xA0\x95";         // 교정 (Hangul)
    const fs::path file = s.dir / (stem + ".pdf");
    ASSERT_EQ(reporttest::python(kWinPages, {file.string()}).exitCode, 0);
    settingstest::HostView named(file);
    ToolDocument::Follow(named.view());
    const fs::path report = s.reports / (stem + "_rep1.pdf");
    {
        WinPalette palette(&s.run);
        ASSERT_EQ(palette.panel->GetSelection(), DlgReport::kReportPage);
        fptest::clickButton(palette.panel->reportPage()->m_buttonReport);
        EXPECT_TRUE(fptest::waitForWindows([&] { return fs::exists(report); })) << s.list.all();
    }
    ToolDocument::Follow(s.checked->view());
    ASSERT_TRUE(fs::exists(report)) << s.list.all();
    EXPECT_EQ(costest::qpdfCheck(report), "");
    const std::string text = reporttest::pdfText(report);
    EXPECT_TRUE(reporttest::has(text, stem + ".pdf")) << text;
    const auto fonts = fptest::runProgram({"pdffonts", report.string()});
    ASSERT_EQ(fonts.exitCode, 0);
    int embedded = 0;
    for (const std::string& row : reporttest::lines(fonts.out)) {
        if (row.rfind("name", 0) == 0 || row.rfind("---", 0) == 0 || row.empty())
            continue;
        const bool standard = row.rfind("Helvetica", 0) == 0 || row.rfind("Times", 0) == 0 ||
                              row.rfind("Courier", 0) == 0 || row.rfind("Symbol", 0) == 0 ||
                              row.rfind("ZapfDingbats", 0) == 0;
        if (reporttest::has(row, " yes "))
            ++embedded;
        else
            EXPECT_TRUE(standard) << row;
    }
    // The Chinese, Japanese and Korean fallback fonts at least.
    EXPECT_GE(embedded, 3) << fonts.out;
}
