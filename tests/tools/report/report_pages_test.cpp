// The report tool's general and history pages and its help popup in the in-process host (under
// Xvfb): all pass the window check (default size, texts a third longer; images under
// <build>/window_images), the general page's entries, choices and filter boxes reach the model
// and the report preferences, the history page lists the runs, enables its buttons by the
// selection, shows a run's path as the list's tooltip and clears the history, and the popup fits
// its wrapped text and closes on a click on it.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

#include <functional>
#include <string>

#include "base/config_file.h"
#include "base/obj_list.h"
#include "support/window_check.h"
#include "tools/report/dlg_report_help.h"
#include "tools/report/pnl_rep_general.h"
#include "tools/report/pnl_rep_history.h"
#include "tools/report/preflight_profile.h"
#include "tools/report/report_data.h"
#include "tools/report/support/report_model_fixture.h"
#include "toolui/acrobat_frame.h"
#include "toolui/base_tip_dlg.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_run_context.h"

namespace {

// A dialog holding one page, as the notebook would.
template <class Page>
struct PagesHost {
    explicit PagesHost(ReportData* model) {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Preflight", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        page = new Page(dialog, model);
        sizer->Add(page, 1, wxEXPAND);
        dialog->SetSizerAndFit(sizer);
    }
    wxDialog* dialog = nullptr;
    Page* page = nullptr;
};

std::string pagesPreference(const char* key) {
    const char* v = nullptr;
    ConfigFile* p = ReportPreferences();
    return p && p->GetString(key, &v) == ConfigFile::kOk ? std::string(v) : "<missing>";
}

// A tick through the box's own event, as a click gives it.
void pagesTick(wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(e);
}

void pagesType(KVUIIntCtrl* entry, const char* text) {
    entry->SelectAll();
    fptest::typeInto(entry, text);
    fptest::sendKillFocus(entry);
}

// A history entry with the counts and paths given.
void pagesAddRun(const std::string& document, int errors, int warnings, int information,
                 int fixed) {
    auto* entry = new ReportDetails(nullptr, nullptr, nullptr);
    entry->documentPath = FilePath(document.c_str());
    entry->reportPath = FilePath((document + "_rep1.pdf").c_str());
    entry->errors = errors;
    entry->warnings = warnings;
    entry->information = information;
    entry->fixed = fixed;
    ReportHistory()->first();
    ReportHistory()->insertBeforeCursor(entry);
}

} // namespace

TEST(ReportPages, TheGeneralAndHistoryPagesPassTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    reporttest::ModelInstall install;
    pagesAddRun("/data/jobs/a very long document name of a customer.pdf", 3, 1, 0, 0);
    pagesAddRun("/data/jobs/b.pdf", 0, 0, 0, 2);
    ReportData model;
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        fptest::WindowCheck check;
        check.name = page == 0 ? "pnl_rep_general" : "pnl_rep_history";
        const auto report = fptest::checkWindow(
            [&]() -> wxWindow* {
                if (page == 0) {
                    PagesHost<PnlRepGeneral> host(&model);
                    host.page->EnterPage();
                    return host.dialog;
                }
                PagesHost<PnlRepHistory> host(&model);
                host.page->EnterPage();
                return host.dialog;
            },
            check);
        EXPECT_TRUE(report.ok()) << report.text();
        EXPECT_GT(report.controls, page == 0 ? 20 : 3);
    }
}

TEST(ReportPages, TheGeneralPageWritesItsSettingsWhenLeft) {
    WINDOWTEST_NEED_HOST();
    reporttest::ModelInstall install("MaxDetails=4\nMaxAnnots=2\nPaperWidth=612\n");
    ReportData model;
    model.editProfile();
    PagesHost<PnlRepGeneral> host(&model);
    PnlRepGeneral* p = host.page;
    p->EnterPage();
    // What the page read when it was made.
    EXPECT_EQ(p->m_valueMaxDetails->GetValue(), 4);
    EXPECT_EQ(p->m_valueMaxAnnotations->GetValue(), 2);
    EXPECT_EQ(p->m_valueMaxRecords->GetValue(), 10);
    EXPECT_EQ(p->m_choicePaper->GetSelection(), 1);
    EXPECT_TRUE(p->m_checkError->GetValue());
    EXPECT_FALSE(p->m_checkInfo->GetValue());
    struct Case {
        const char* what;
        const char* details;
        const char* notes;
        const char* records;
        int length;
        int paper;
        std::string expected; // MaxDetails MaxAnnots record-limit LenUnit PaperWidth PaperHeight
    } cases[] = {
        {"entries beyond their ranges are clamped", "150", "7", "0", 3, 1,
         "99 7 1 3 612.0000 792.0000"},
        {"A4 is 595.28 wide", "12", "0", "250", 1, 0, "12 0 250 1 595.2800 841.8900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pagesType(p->m_valueMaxDetails, c.details);
        pagesType(p->m_valueMaxAnnotations, c.notes);
        pagesType(p->m_valueMaxRecords, c.records);
        fptest::pickChoice(p->m_choiceLength, c.length);
        fptest::pickChoice(p->m_choicePaper, c.paper);
        ASSERT_TRUE(p->LeavePage());
        const std::string got = pagesPreference("MaxDetails") + " " + pagesPreference("MaxAnnots") +
                                " " + std::to_string(model.recordLimit) + " " +
                                pagesPreference("LenUnit") + " " + pagesPreference("PaperWidth") +
                                " " + pagesPreference("PaperHeight");
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(model.profile()->lengthUnit, c.length);
        EXPECT_EQ(model.profile()->paperWidth, c.paper == 0 ? 595.28 : 612);
    }
    // Filter boxes act at once; the pages box stands for three groups.
    pagesTick(p->m_checkPages, false);
    for (int g : {0, 1, 2})
        EXPECT_FALSE(model.categoryFilter(g)) << g;
    EXPECT_TRUE(model.categoryFilter(3));
    pagesTick(p->m_checkPages, true);
    for (int g : {0, 1, 2})
        EXPECT_TRUE(model.categoryFilter(g)) << g;
    struct Box {
        wxCheckBox* box;
        bool severity;
        int index;
    } boxes[] = {{p->m_checkError, true, 4},   {p->m_checkWarning, true, 3},
                 {p->m_checkFixed, true, 1},   {p->m_checkInfo, true, 2},
                 {p->m_checkImages, false, 4}, {p->m_checkFonts, false, 3},
                 {p->m_checkColors, false, 5}, {p->m_checkContent, false, 6}};
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.index);
        for (bool on : {true, false}) {
            pagesTick(b.box, on);
            EXPECT_EQ(b.severity ? model.statusFilter(b.index) : model.categoryFilter(b.index), on);
        }
    }
    host.dialog->Destroy();
}

TEST(ReportPages, TheHistoryPageListsRunsAndClearsThem) {
    WINDOWTEST_NEED_HOST();
    reporttest::ModelInstall install;
    ReportData model;
    ToolRunContext run(reporttest::englishUiTable());
    reporttest::RecordingList list;
    run.reportList = &list;
    model.AttachDocument(&run, nullptr);
    {
        // An empty history disables all three buttons.
        PagesHost<PnlRepHistory> host(&model);
        host.page->EnterPage();
        EXPECT_FALSE(host.page->m_buttonClear->IsEnabled());
        EXPECT_FALSE(host.page->m_buttonOpenDocument->IsEnabled());
        EXPECT_FALSE(host.page->m_buttonOpenReport->IsEnabled());
        host.dialog->Destroy();
    }
    pagesAddRun("/gone/quiet.pdf", 0, 0, 0, 0);
    pagesAddRun("/gone/fixed.pdf", 0, 0, 0, 3);
    pagesAddRun("/gone/warned.pdf", 0, 2, 1, 0);
    pagesAddRun("/gone/failed.pdf", 4, 1, 0, 1);
    PagesHost<PnlRepHistory> host(&model);
    PnlRepHistory* p = host.page;
    p->EnterPage();
    ASSERT_TRUE(fptest::showAndSettle(host.dialog));
    wxListCtrl* l = p->m_listHistory;
    ASSERT_EQ(l->GetItemCount(), 4);
    struct Row {
        const char* name;
        int image;
        const char* counts;
    } rows[] = {{"failed.pdf", 2, "4 1 0 1"},
                {"warned.pdf", 1, "0 2 1 0"},
                {"fixed.pdf", 3, "0 0 0 3"},
                {"quiet.pdf", 4, "0 0 0 0"}};
    for (long r = 0; r < 4; ++r) {
        SCOPED_TRACE(rows[r].name);
        wxListItem item;
        item.SetId(r);
        item.SetMask(wxLIST_MASK_IMAGE | wxLIST_MASK_TEXT);
        ASSERT_TRUE(l->GetItem(item));
        EXPECT_EQ(item.GetText().ToStdString(), rows[r].name);
        EXPECT_EQ(item.GetImage(), rows[r].image);
        std::string counts;
        for (int c = 1; c <= 4; ++c)
            counts += (c > 1 ? " " : "") + l->GetItemText(r, c).ToStdString();
        EXPECT_EQ(counts, rows[r].counts);
    }
    EXPECT_TRUE(p->m_buttonClear->IsEnabled());
    EXPECT_FALSE(p->m_buttonOpenReport->IsEnabled());
    // The tooltip follows the row under the pointer in the name column only.
    wxRect second;
    ASSERT_TRUE(l->GetItemRect(1, second));
    EXPECT_EQ(p->RowAt(wxPoint(5, second.y + second.height / 2)), 1);
    EXPECT_EQ(p->RowAt(wxPoint(l->GetColumnWidth(0) + 5, second.y + 2)), -1);
    EXPECT_EQ(p->RowAt(wxPoint(5, second.y + 10 * second.height)), -1);
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(wxPoint(5, second.y + second.height / 2));
    move.SetEventObject(l);
    l->GetEventHandler()->ProcessEvent(move);
    ASSERT_NE(l->GetToolTip(), nullptr);
    EXPECT_EQ(l->GetToolTip()->GetTip().ToStdString(), "/gone/warned.pdf");
    move.SetPosition(wxPoint(l->GetColumnWidth(0) + 5, second.y + 2));
    l->GetEventHandler()->ProcessEvent(move);
    EXPECT_EQ(l->GetToolTip()->GetTip().ToStdString(), "/gone/warned.pdf");
    move.SetPosition(wxPoint(5, second.y + 10 * second.height));
    l->GetEventHandler()->ProcessEvent(move);
    EXPECT_EQ(l->GetToolTip() ? l->GetToolTip()->GetTip().ToStdString() : "", "");
    // A selected run whose report is gone: the message list says so.
    l->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    fptest::pumpWindows();
    EXPECT_TRUE(p->m_buttonOpenReport->IsEnabled());
    fptest::clickButton(p->m_buttonOpenReport);
    EXPECT_EQ(list.countWith("/gone/failed.pdf_rep1.pdf"), 1) << list.all();
    fptest::clickButton(p->m_buttonClear);
    EXPECT_EQ(l->GetItemCount(), 0);
    EXPECT_EQ(ReportHistory()->count(), 0);
    EXPECT_FALSE(p->m_buttonClear->IsEnabled());
    host.dialog->Destroy();
    model.DetachDocument();
}

TEST(ReportPages, TheHelpPopupFitsItsTextAndCloses) {
    WINDOWTEST_NEED_HOST();
    reporttest::ModelInstall install;
    // The check pages reach the popup through the help-tip factory this tool registers.
    TipWindowFactory registered = SetTipWindowFactory(nullptr);
    SetTipWindowFactory(registered);
    ASSERT_TRUE(registered);
    // A text of three lines or more at the wrap width.
    const char* const longKey = "IDS_HELP_CMM";
    fptest::WindowCheck check;
    check.name = "dlg_report_help";
    check.resize = false;
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* { return registered(GetAcrobatFrame(), wxPoint(120, 80), longKey); },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    // A short text keeps the least height; a long one wraps at 280 and grows.
    auto* small = new DlgReportHelp(GetAcrobatFrame(), 50, 60, "IDS_STAT_PAGES");
    auto* big = new DlgReportHelp(GetAcrobatFrame(), 50, 60, longKey);
    EXPECT_GE(small->GetSize().y, 103);
    EXPECT_GT(big->m_labelHelp->GetBestSize().y, 2 * small->m_labelHelp->GetBestSize().y);
    EXPECT_GE(big->m_labelHelp->GetSize().y, big->m_labelHelp->GetBestSize().y);
    EXPECT_LE(big->m_labelHelp->GetBestSize().x, DlgReportHelp::kWrapWidth + 1);
    EXPECT_EQ(big->GetPosition(), wxPoint(50, 60));
    // A click on the margin keeps the popup; one on the text closes it.
    bool gone = false;
    big->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        if (e.GetWindow() == big)
            gone = true;
        e.Skip();
    });
    ASSERT_TRUE(fptest::showAndSettle(big));
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(big);
    big->GetEventHandler()->ProcessEvent(up);
    fptest::pumpWindows();
    EXPECT_FALSE(gone);
    EXPECT_TRUE(big->IsShown());
    up.SetEventObject(big->m_labelHelp);
    big->m_labelHelp->GetEventHandler()->ProcessEvent(up);
    EXPECT_TRUE(fptest::waitForWindows([&] { return gone; }));
    small->Destroy();
    fptest::pumpWindows();
    // Escape and a close request (Alt+F4) end it too: it has no Cancel button a dialog's own
    // handling could press, which only hid it on a close and ignored Escape.
    struct Ending {
        const char* name;
        std::function<void(DlgReportHelp*)> end;
    };
    const Ending endings[] = {
        {"Escape",
         [](DlgReportHelp* popup) {
             wxKeyEvent key(wxEVT_CHAR_HOOK);
             key.m_keyCode = WXK_ESCAPE;
             key.SetEventObject(popup->m_labelHelp);
             popup->GetEventHandler()->ProcessEvent(key);
         }},
        {"close request", [](DlgReportHelp* popup) { popup->Close(); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        auto* popup = new DlgReportHelp(GetAcrobatFrame(), 50, 60, "IDS_STAT_PAGES");
        bool ended = false;
        popup->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
            if (e.GetWindow() == popup)
                ended = true;
            e.Skip();
        });
        ASSERT_TRUE(fptest::showAndSettle(popup));
        ending.end(popup);
        EXPECT_TRUE(fptest::waitForWindows([&] { return ended; }));
        if (!ended)
            popup->Destroy();
        fptest::pumpWindows();
    }
}
