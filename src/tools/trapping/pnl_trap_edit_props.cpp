// The trapping tool's Edit page: property editing of the described trap (or of a proposed one),
// its tints in the colour list, outline editing with the polygon editor, and the commands that
// delete, retrap, overprint, knock out, undo and redo traps.
#include "tools/trapping/pnl_trap_edit.h"

#include <wx/grid.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/checked_format.h"
#include "settings/trap_data.h"
#include "toolui/kvui_grid.h"
#include "toolui/report_list.h"
#include "toolui/tool_edit_menu.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"
#include "view/polygon_editor.h"
#include "view/trap_ui_handler.h"

namespace {

// The edit menu takes plain functions with a client pointer, and page is the this that
// StartOutlineEdit passes to Install. Undo is command 1 here and in its enabling test below, redo
// is 2 in both, so a changed number has to change in the pair.
void trapPropsOutlineUndo(void* page) {
    PnlTrapEdit::MenuCommand(page, 1);
}
void trapPropsOutlineRedo(void* page) {
    PnlTrapEdit::MenuCommand(page, 2);
}
ASBool trapPropsOutlineCanUndo(void* page) {
    return PnlTrapEdit::MenuCommandEnabled(page, 1);
}
ASBool trapPropsOutlineCanRedo(void* page) {
    return PnlTrapEdit::MenuCommandEnabled(page, 2);
}

// Does nothing without a model, a run context or a report list, so callers need no check of their
// own.
void trapPropsAddInfo(TrapData* model, const std::string& text) {
    ToolRunContext* run = model ? model->runContext() : nullptr;
    if (run && run->reportList)
        run->reportList->AddNarrowText(kReportInfo, text.c_str(), ReportRepeat::Add);
}

} // namespace

// The marker kNoValue must not travel on as a length: OnKillFocus would write it into the height
// entry and FinishPropertyEdit would pass it to ApplyTrapProperties.
double PnlTrapEdit::LengthValue(KVUILenCtrl* entry) {
    const double v = entry->GetValue();
    return v == kNoValue ? entry->heldValue() : v;
}

// Yields whole percents, not the 0..10000 scale of stored tints, so callers multiply by 100
// themselves. "~45" gives 45, "12.5" gives 12 and "abc" gives kUnknownTint.
int PnlTrapEdit::ParseTintText(const wxString& text) {
    if (text.empty())
        return kNoTint;
    // The dash has to be caught before the number is read, because strtol finds no digits in it
    // and the cell would come out as unknown instead of absent.
    for (const char* absent : {"   -", "  -", " -", "-"})
        if (text == absent)
            return kAbsentTint;
    for (const char* unknown : {"   ?", "  ?", " ?", "?"})
        if (text == unknown)
            return kUnknownTint;
    wxString rest = text;
    const int tilde = rest.Find('~');
    if (tilde != wxNOT_FOUND)
        rest.erase(static_cast<size_t>(tilde), 1);
    const std::string narrow = rest.utf8_string();
    const char* start = narrow.c_str();
    char* end = nullptr;
    const long v = std::strtol(start, &end, 10);
    if (end == start)
        return kUnknownTint;
    // Clamped while still a long, so that a very long run of digits fits the int result.
    return static_cast<int>(std::clamp<long>(v, -1000000, 1000000));
}

void PnlTrapEdit::ShowDirectionButton(bool editing) {
    const int image = direction_ == 0 ? 361 : direction_ == 1 ? 362 : 360;
    // Only the bitmap is hidden here. The button needs no call, since EnableProperties has already
    // hidden it through its direction_ >= 0 test.
    if (direction_ < 0) {
        m_bmpDirection->Hide();
        Layout();
        return;
    }
    const wxBitmap bitmap = LoadToolBitmap(image);
    // Button and bitmap stand in for each other: the button shows while properties are edited, the
    // plain bitmap otherwise. An image that fails to load leaves the former picture in place.
    if (editing) {
        m_bmpDirection->Hide();
        if (bitmap.IsOk())
            m_btnDirection->SetBitmapLabel(bitmap);
        m_btnDirection->Show();
    } else {
        m_btnDirection->Hide();
        if (bitmap.IsOk())
            m_bmpDirection->SetBitmap(bitmap);
        m_bmpDirection->Show();
    }
    Layout();
}

void PnlTrapEdit::StartPropertyEdit() {
    if (!model_)
        return;
    if (ToolRunContext* run = model_->runContext())
        run->ClearMessageList();
    // The description comes before EnableProperties, which reads what it leaves behind: the limit
    // text, the join choice, direction_ and proposed_.
    RefreshView({.editable = true, .withStatus = true});
    EnableProperties(true);
    UpdateToolButtons();
    UpdateCheckboxes();
}

void PnlTrapEdit::EnableProperties(bool on) {
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_lenWidth, m_lenHeight, m_choiceJoin,
                                                        m_lblLimit, m_chkClipChokes,
                                                        m_chkMiterCorners})
        w->Enable(on);
    m_btnDirection->Show(on && direction_ >= 0);
    m_chkFlatTint->Show(on);
    // Column 3 holds the tints the user may change, and it is the one column whose lock is
    // switched here. FinishPropertyEdit reads the same column back.
    for (int row = 0; row < m_gridColors->GetNumberRows(); ++row)
        m_gridColors->SetReadOnly(row, 3, !on);
    if (on) {
        const bool miter = m_choiceJoin->GetSelection() == 2;
        const TrapParams* params = model_ ? model_->setParams() : nullptr;
        // A mitred trap shows its own limit (put there by the description); a proposed or
        // bevelled one the set's, else 5.
        const bool ownLimit = miter && !proposed_ && Handler() && Handler()->descr().trap &&
                              !m_dblLimit->GetText().empty();
        // With join 2, no limit of the trap's own and a set whose Miter is 4, the entry shows 4.
        // With another join it shows 5, ready but disabled.
        if (!ownLimit)
            m_dblLimit->SetValue(miter && params ? params->Miter : 5.0);
        m_dblLimit->Enable(miter);
        m_lblLimit->Enable(miter);
        ShowDirectionButton(true);
    } else {
        m_dblLimit->Enable(false);
        ShowDirectionButton(false);
    }
    Layout();
}

// A changed width is copied to the height, while a changed height leaves the width alone. The
// copied height is selected whole, so that typing replaces it. Skip lets the control finish its
// own focus handling.
void PnlTrapEdit::OnKillFocus(wxFocusEvent& event) {
    wxObject* source = event.GetEventObject();
    if (source == m_lenWidth && m_lenWidth->IsModified()) {
        m_lenHeight->SetValue(LengthValue(m_lenWidth));
        m_lenHeight->SelectAll();
    } else if (source == m_lenHeight && m_lenHeight->IsModified()) {
        m_lenHeight->SetValue(LengthValue(m_lenHeight));
    } else if (source == m_dblLimit && m_dblLimit->IsModified()) {
        m_dblLimit->SetValue(m_dblLimit->GetValue());
    }
    event.Skip();
}

void PnlTrapEdit::OnChoice(wxCommandEvent& event) {
    if (!model_)
        return;
    if (event.GetEventObject() == m_choiceUnit) {
        model_->SetLengthUnit(m_choiceUnit->GetSelection());
        // The entries are only shown again in the new unit; no value is set here.
        m_lenWidth->ShowValue();
        m_lenHeight->ShowValue();
    } else if (event.GetEventObject() == m_choiceJoin) {
        const bool miter = m_choiceJoin->GetSelection() == 2;
        m_dblLimit->Enable(miter);
        m_lblLimit->Enable(miter);
        // A limit of 0 is replaced by 5 as soon as join 2 is chosen; any other entered limit
        // stays.
        if (miter && m_dblLimit->GetValue() == 0)
            m_dblLimit->SetValue(5.0);
    } else {
        event.Skip();
    }
}

void PnlTrapEdit::OnGridCellLeftClick(wxGridEvent& event) {
    // Outside property editing the click is vetoed, so the grid does not act on it.
    if (!IsPropertyEditing()) {
        event.Veto();
        return;
    }
    // One click opens the cell's editor: the grid is sent a double click and a release there.
    wxWindow* cells = m_gridColors->GetGridWindow();
    // The event's position counts from the top of the grid, the cell window starts below the
    // column labels. With labels 20 high, a click at y 50 lands at y 30 in the cells.
    const wxPoint at(event.GetPosition().x, event.GetPosition().y - m_gridColors->GetColLabelSize());
    wxMouseEvent twice(wxEVT_LEFT_DCLICK);
    twice.SetPosition(at);
    twice.SetEventObject(cells);
    cells->GetEventHandler()->ProcessEvent(twice);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(at);
    up.SetEventObject(cells);
    cells->GetEventHandler()->ProcessEvent(up);
    event.Skip();
}

// Brings a typed percent to the stored scale and writes the cell anew: 45 becomes 4500, 250 is cut
// to 100 and becomes 10000, -7 becomes 0. The markers -1 and -2 pass unscaled, because only values
// above 0 are multiplied.
void PnlTrapEdit::OnGridCellChanged(wxGridEvent& event) {
    if (event.GetCol() != 3) {
        event.Skip();
        return;
    }
    const int row = event.GetRow();
    int tint = ParseTintText(m_gridColors->GetCellValue(row, 3));
    if (tint < kNoTint)
        tint = 0;
    else if (tint > 100)
        tint = 100;
    if (tint > 0)
        tint *= 100;
    SetTintCell(row, 3, tint, Tint::Exact);
}

void PnlTrapEdit::OnOkCancel(wxCommandEvent& event) {
    // Id 3151 is the OK button; any other id reaching this handler cancels.
    const bool ok = event.GetId() == 3151;
    ShowBusyCursor(true);
    if (IsOutlineEditing()) {
        FinishOutlineEdit(ok);
    } else {
        // Text still being typed, in an entry or in an open grid cell, has to be stored first,
        // because FinishPropertyEdit reads the entries and the cell values and not the cell
        // editor.
        CommitFocusedTextCtrl(this);
        if (m_gridColors->IsCellEditControlEnabled())
            m_gridColors->SaveEditControlValue();
        m_gridColors->DisableCellEditControl();
        FinishPropertyEdit(ok ? PropertyEdit::Applied : PropertyEdit::Cancelled,
                           ViewAfter::Redrawn);
    }
    ShowBusyCursor(false);
}

// Cancelling skips the model entirely and shares only the clean-up below. With ViewAfter::Redrawn
// the description is then shown again from the model, which replaces the entries the user gave up.
void PnlTrapEdit::FinishPropertyEdit(PropertyEdit edit, ViewAfter view) {
    if (edit == PropertyEdit::Applied && model_ && Handler()) {
        const double width = LengthValue(m_lenWidth);
        const double height = LengthValue(m_lenHeight);
        const int join = m_choiceJoin->GetSelection();
        // Join 2 with an entered 4 passes true and 4.0 below, join 0 passes true and 1.0, join 1
        // passes false and 1.0.
        const double limit = join == 2 ? m_dblLimit->GetValue() : 1.0;
        std::vector<int16_t> tints;
        int flat = 5;
        // Tints go along only when the handler's scope matches the pair. Otherwise the list stays
        // empty, ApplyTrapProperties gets a null pointer for it, and flat keeps its 5 instead of 0
        // or 1.
        if (Handler()->ScopeMatchesPair(model_->highlightMode)) {
            for (int row = 0; row < m_gridColors->GetNumberRows(); ++row) {
                const int t = ParseTintText(m_gridColors->GetCellValue(row, 3));
                // Percents 0 to 100 go to the stored scale, 45 to 4500; the markers -2, -1 and
                // 10001 are passed as they are.
                tints.push_back(static_cast<int16_t>(t >= 0 && t <= 100 ? t * 100 : t));
            }
            // A tint shown as approximate and left as it was keeps its stored value.
            const std::vector<int16_t>& stored =
                proposed_ ? proposedTints_ : model_->selectionTints(2);
            // A cell left at "~45" would parse to 45 and overwrite the finer stored value with
            // 4500. The text is compared with what the stored value would show, so a cell the user
            // changed no longer matches and its new value counts.
            for (size_t i = 0; i < tints.size() && i < stored.size(); ++i)
                if (m_gridColors->GetCellValue(int(i), 3) ==
                        TintText(stored[i], Tint::Approximate) &&
                    TintText(stored[i], Tint::Approximate).Contains("~"))
                    tints[i] = stored[i];
            flat = m_chkFlatTint->GetValue() ? 1 : 0;
        }
        const int n = model_->ApplyTrapProperties(
            width, height, direction_ < 0 ? 2 : direction_, flat,
            tints.empty() ? nullptr : tints.data(), join != 1, limit,
            m_chkMiterCorners->GetValue(), m_chkClipChokes->GetValue());
        std::string text;
        if (n < 1)
            text = AppText("IDS_NoTrapCreatedText");
        else
            text = FormatWithInteger(AppText(n == 1 ? "IDS_NewTrapS" : "IDS_NewTrap").c_str(), n);
        trapPropsAddInfo(model_, text);
    }
    m_gridColors->ClearSelection();
    EnableProperties(false);
    // Cleared only now, because the choice of stored tints above depends on it.
    proposed_ = false;
    UpdateControls(ControlsUpdate::Partial);
    if (view == ViewAfter::Redrawn)
        RefreshView({});
}

// Page view handling stays off for as long as the outline editor runs, and FinishOutlineEdit
// brings it back. If the editor does not start, handling is restored at once and no menu entry is
// installed.
void PnlTrapEdit::StartOutlineEdit() {
    if (!model_ || IsOutlineEditing())
        return;
    StopPageViewHandling(SelectionRedraw::Now);
    if (!model_->StartOutlineEditor()) {
        StartPageViewHandling();
        UpdateControls(ControlsUpdate::Partial);
        return;
    }
    // The entries keep this page as their client pointer, so they have to be removed before the
    // page goes away.
    editMenu_->Install(ToolEditMenu::kUndo, &trapPropsOutlineUndo, &trapPropsOutlineCanUndo,
                       nullptr, this);
    editMenu_->Install(ToolEditMenu::kRedo, &trapPropsOutlineRedo, &trapPropsOutlineCanRedo,
                       nullptr, this);
    EnablePageViewRightClicks(true);
    UpdateControls(ControlsUpdate::Partial);
}

// Undoes StartOutlineEdit: the editor ends first, then page view handling returns, so the two do
// not overlap.
void PnlTrapEdit::FinishOutlineEdit(bool ok) {
    if (model_)
        model_->StopOutlineEditor(ok ? EditEnd::Applied : EditEnd::Cancelled);
    StartPageViewHandling();
    editMenu_->Remove(ToolEditMenu::kAll);
    UpdateControls(ControlsUpdate::Partial);
}

// Works without RunCommand, so page view handling is not switched off around the deletion.
void PnlTrapEdit::DeleteTraps() {
    if (!model_)
        return;
    model_->DeleteSelectedTraps();
    RefreshView({.withStatus = true});
    UpdateControls(ControlsUpdate::Partial);
}

void PnlTrapEdit::TrapSelection() {
    // RunCommand calls the lambda before it returns, so capturing this is enough.
    RunCommand([this] { model_->RetrapSelection(); });
}

void PnlTrapEdit::SetOverprint(bool on) {
    RunCommand([this, on] { model_->SetSelectedTrapsOverprint(on); });
}

void PnlTrapEdit::UndoRedo(UndoStep step) {
    if (!model_)
        return;
    // During outline editing handling is already off and has to stay off, so it is neither stopped
    // here nor started by the guard below. The answer is taken before the step, so both ends act
    // on the same state.
    const bool outline = IsOutlineEditing();
    if (!outline)
        StopPageViewHandling(SelectionRedraw::Now);
    // Handling returns on every way out, also when the model throws. Unlike in RunCommand, it
    // comes back after UpdateControls, when the function ends.
    struct HandlingBack {
        PnlTrapEdit* page;
        bool on;
        ~HandlingBack() {
            if (on)
                page->StartPageViewHandling();
        }
    } back{this, !outline};
    if (step == UndoStep::Undo)
        model_->Undo();
    else
        model_->Redo();
    UpdateControls(ControlsUpdate::Partial);
}
