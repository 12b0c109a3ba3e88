// The CFF2 import dialog from its host menu item: edits made by grid, button and focus events and
// the width choice are there again after the host was restarted.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/radiobut.h>

#include <string>

#include "color/s_color.h"
#include "core/host.h"
#include "in_process_session.h"
#include "support/test_support.h"
#include "toolui/cff2_import.h"
#include "toolui/dlg_imp_cff2.h"
#include "toolui/kvui_number_ctrl.h"
#include "views/view_state.h"

namespace {

// Looks through the toolkit's list of top-level windows. The test for IsShown matters after
// closing: wxWidgets may delete a closed window later, and one that is still listed but hidden
// must count as gone. Null when no such dialog is shown.
DlgImpCFF2* findCFF2Dialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<DlgImpCFF2*>(w))
            if (d->IsShown())
                return d;
    return nullptr;
}

void runCFF2Item() {
    AVMenuItem item = fphost::Views::instance().findMenuItem(
        fphost::Host::instance().atomFromString("KRVS:CFF221"));
    // When the item is not registered nothing is run and no dialog comes up.
    if (item)
        fphost::runExecute(item->execute);
}

// The text of a number entry typed and the entry left.
void typeAndLeave(KVUINumberCtrl* entry, const char* text) {
    // ChangeValue sets the text without sending a text event, so the entry has to be marked as
    // edited by hand. The focus event is then given straight to the entry, which works without the
    // window having the real keyboard focus.
    entry->ChangeValue(text);
    entry->MarkDirty();
    wxFocusEvent lost(wxEVT_KILL_FOCUS, entry->GetId());
    lost.SetEventObject(entry);
    entry->ProcessWindowEvent(lost);
}

// What the dialog shows, as report lines.
void reportCFF2Dialog(std::ostream& out, DlgImpCFF2* d) {
    wxGrid* g = d->m_gridMapping;
    out << "rows=" << g->GetNumberRows() << "\n";
    // Rows count from 0 while line types count from 1, so line type 5 is reported as "row4=5
    // CFF2-Scoring".
    for (int r = 0; r < g->GetNumberRows(); ++r)
        out << "row" << r << "=" << g->GetCellValue(r, 1).utf8_string() << " "
            << g->GetCellValue(r, 2).utf8_string() << "\n";
    out << "fixed=" << d->m_radioFixed->GetValue() << "\n";
    out << "unit=" << d->m_choiceUnit->GetSelection() << "\n";
    out << "width=" << d->m_valueLineWidth->GetText().utf8_string() << "\n";
}

} // namespace

TEST(CFF2DialogMenu, EditsSurviveARestartOfTheHost) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    // Both sessions are given the same user folder and share nothing else in the test; what the
    // second one shows must have come from there.
    auto first = shelltest::runInProcessSession(user.path().string(), "", [&](std::ostream& out,
                                                                             AVDoc) {
        // Queued before the item is run, because runCFF2Item comes back only after the dialog is
        // done. The queued function is handled by the event loop while the dialog is open, and
        // closes it at the end.
        wxTheApp->CallAfter([&] {
            DlgImpCFF2* d = findCFF2Dialog();
            out << "found=" << (d != nullptr) << "\n";
            if (!d)
                return;
            out << "title=" << d->GetTitle().utf8_string() << "\n";
            wxGrid* g = d->m_gridMapping;
            // A new line type after row 3 (line type 4), named and coloured.
            wxGridEvent click(g->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, g, 3, 1);
            g->ProcessWindowEvent(click);
            // The click event is made by hand and moves no selection, so the row is selected as
            // well before the button is pressed.
            g->SelectRow(3);
            wxCommandEvent press(wxEVT_BUTTON, d->m_buttonNew->GetId());
            press.SetEventObject(d->m_buttonNew);
            d->m_buttonNew->ProcessWindowEvent(press);
            // The new row is the last one: five rows now, so index 4.
            const int row = g->GetNumberRows() - 1;
            wxGridEvent changed(g->GetId(), wxEVT_GRID_CELL_CHANGED, g, row, 2);
            // wxGrid puts the old text into its changed event, so it has to be read before the
            // cell gets the new one. SetCellValue sends no event itself.
            changed.SetString(g->GetCellValue(row, 2));
            g->SetCellValue(row, 2, "CFF2-Scoring");
            g->ProcessWindowEvent(changed);
            typeAndLeave(d->m_percentComponent4, "75");
            // The width: fixed, 0.25 inch.
            d->m_radioFixed->SetValue(true);
            // Setting a control's value from code sends no event in wxWidgets; the dialog hears of
            // the choice only through the one made here.
            wxCommandEvent radio(wxEVT_RADIOBUTTON, d->m_radioFixed->GetId());
            radio.SetEventObject(d->m_radioFixed);
            d->m_radioFixed->ProcessWindowEvent(radio);
            d->m_choiceUnit->SetSelection(3);
            wxCommandEvent unit(wxEVT_CHOICE, d->m_choiceUnit->GetId());
            unit.SetEventObject(d->m_choiceUnit);
            unit.SetInt(3);
            d->m_choiceUnit->ProcessWindowEvent(unit);
            // Typed after the unit was chosen, so that 0.25 is read as inches: 0.25 * 72 gives the
            // 18 points expected after the restart.
            typeAndLeave(d->m_valueLineWidth, "0.25");
            reportCFF2Dialog(out, d);
            d->Close(); // the close box
        });
        runCFF2Item();
        out << "closed=" << (findCFF2Dialog() == nullptr) << "\n";
        // Stays zero when line type 5 does not exist, which then fails the check for 0.75, the 75
        // percent typed above.
        double cmyk[4] = {0, 0, 0, 0};
        if (SColor* c = GetCFF2LineType(5))
            c->getCMYK(cmyk);
        out << "k5=" << cmyk[3] << "\n";
        shelltest::pump();
    });
    EXPECT_EQ(first["found"], "1");
    EXPECT_EQ(first["title"], "Import CFF2 Die Line");
    EXPECT_EQ(first["closed"], "1");
    EXPECT_EQ(first["rows"], "5");
    EXPECT_EQ(first["row4"], "5 CFF2-Scoring");
    EXPECT_EQ(first["k5"], "0.75");
    auto second = shelltest::runInProcessSession(user.path().string(), "", [&](std::ostream& out,
                                                                              AVDoc) {
        wxTheApp->CallAfter([&] {
            if (DlgImpCFF2* d = findCFF2Dialog()) {
                reportCFF2Dialog(out, d);
                d->Close();
            }
        });
        runCFF2Item();
        out << "points=" << CFF2LineWidthPoints() << "\n";
    });
    EXPECT_EQ(second["rows"], "5");
    EXPECT_EQ(second["row0"], "1 CFF2-Cutting");
    EXPECT_EQ(second["row4"], "5 CFF2-Scoring");
    EXPECT_EQ(second["fixed"], "1");
    EXPECT_EQ(second["unit"], "3");
    // Compared with the text of the first session, not with a literal, so the dialog's number
    // format is free to change.
    EXPECT_EQ(second["width"], first["width"]);
    EXPECT_EQ(second["points"], "18");
}
