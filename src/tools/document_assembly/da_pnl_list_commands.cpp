// The list panel's commands: buttons, choices, the path entry, cell edits, menus, selection by
// mouse and keys, drops, document sets and the creation of the assembled document.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include <wx/filedlg.h>
#include <wx/utils.h>

#include "base/preferences.h"
#include "base/text_convert.h"
#include "base/text_with_name.h"
#include "pdf/doc/page_range.h"
#include "tools/document_assembly/da_doc_part.h"
#include "tools/document_assembly/da_montage.h"
#include "tools/document_assembly/da_pnl_list.h"
#include "tools/document_assembly/dlg_papers.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/kvui_grid.h"
#include "toolui/report_wx_list.h"
#include "toolui/tool_environment.h"
#include "view/qvx_system.h"

namespace {

// Menu ids of the grid's popup menus and their place in the panel's menu table.
enum DAMenuIds {
    // The numbers are spaced so that the ranges do not meet: separators take 16 to 18, page modes
    // 19 to 21, blank counts 22 to 26 and insert counts 27 to 31. The papers run from 40 for
    // DAPaperTable::kCount items and must end before 60, because OnMenuCommand tests 60 and 61
    // first.
    kDAMenuDuplicate = 10,
    kDAMenuDelete = 11,
    kDAMenuSingle = 12,
    kDAMenuDouble = 13,
    kDAMenuNoPad = 14,
    kDAMenuPad = 15,
    kDAMenuSeparator = 16,
    kDAMenuMode = 19,
    kDAMenuBlank = 22,
    kDAMenuInsert = 27,
    kDAMenuPaper = 40,
    kDAMenuSepText = 60,
    kDAMenuPaperColumn = 61,
};

// Maps a logical column to its index in menus_. The numbers must match the order in which
// BuildMenus fills the table. Columns without a popup menu give -1; slot 8 is never returned,
// since it holds the menu of the column labels.
int daMenuSlot(int logical) {
    switch (logical) {
    case 0:
        return 0;
    case 3:
        return 1;
    case 5:
        return 2;
    case 6:
        return 3;
    case 7:
        return 4;
    case 9:
        return 5;
    case 10:
        return 6;
    case 11:
        return 7;
    default:
        return -1;
    }
}

bool daEndsWithPdf(const wxString& path) {
    return path.EndsWith(".pdf");
}

// Brings a folder into a form that can be compared as text. Links and dots are resolved even if
// the last parts of the path do not exist; if that fails, the path is used as given. Trailing
// slashes are cut, so "/a/sets/" equals "/a/sets", while a lone "/" stays.
std::string daCanonical(const std::string& path) {
    std::error_code ec;
    const auto c = std::filesystem::weakly_canonical(path, ec);
    std::string s = ec ? path : c.string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The Shift key as the host reports the modifier keys at a button or choice.
ShiftKey heldShift() {
    return wxGetKeyState(WXK_SHIFT) ? ShiftKey::Held : ShiftKey::Up;
}

} // namespace

void DAPnlList::OnButton(wxCommandEvent& event) {
    CommitFocusedTextCtrl(this);
    // Old messages go before the command runs; clearing them afterwards would wipe out what the
    // command itself reports.
    ClearMessages();
    switch (event.GetId()) {
    case 1601:
        ReplaceDocument();
        break;
    case 1602:
    case 1603:
    case 1604:
    case 1605:
        // The four move buttons share one method, which reads the direction from the button's id.
        MoveSelected(event.GetId());
        break;
    case 1607:
        DeleteSelectedParts();
        break;
    case 1608:
        AddDocuments();
        break;
    case 1609:
        SwitchLayout();
        break;
    case 1610:
        Notify(L"OnHelp", 0);
        break;
    case 1613:
        SaveDocSet(SetSaving::Interactive, heldShift());
        UpdateControls(ControlsUpdate::Full);
        break;
    case 1614:
        RemoveDocSet();
        break;
    case 1615:
        EditPapers();
        break;
    case 1616:
        CreateDocument(heldShift());
        break;
    default:
        event.Skip();
        break;
    }
}

// Unlike OnButton, this passes the event on in every case, so further handlers of the choice still
// see it.
void DAPnlList::OnChoice(wxCommandEvent& event) {
    ClearMessages();
    switch (event.GetId()) {
    case 1606:
        QVXSystem::Instance().SetUnit(m_choiceUnit->GetStringSelection().ToStdWstring());
        FillGrid(-1);
        break;
    case 1611:
        Notify(L"ScalePreview", m_choicePreview->GetSelection());
        break;
    case 1612:
        SelectDocSet(m_choiceSet->GetSelection(), heldShift());
        break;
    default:
        break;
    }
    event.Skip();
}

// Takes over a typed path when the entry is left with changes. It acts on the first selected part
// and does nothing without a selection. An empty path or one that does not exist is dropped, and
// the entry shows the part's own path again.
void DAPnlList::OnTextEvent(wxFocusEvent& event) {
    if (m_textPath->IsModified() && !selected_.empty()) {
        const std::string& typed = KVUITextPathCtrl::GetPath(m_textPath, TextBuffer::Untouched);
        FilePath path(typed.c_str());
        if (typed.empty() || !path.exists()) {
            ShowSelectedPath();
        } else {
            montage_->Part(selected_[0])->ReplaceFile(path);
            FillGrid(-1);
            ShowMessages();
            Notify(L"Refresh", 0);
        }
        // Without this reset the next focus event would replace the file again, although nothing
        // new was typed.
        m_textPath->SetModified(false);
    }
    event.Skip();
}

// Stores the text of an edited cell in the part of that row. It serves both OnCellChanged and
// OnCombo. The cases compare with the stored value where that is cheap, so that choosing the same
// value again does not set the preview to work.
bool DAPnlList::ApplyCellValue(int row, int gridColumn, const wxString& text) {
    ClearMessages();
    DADocPart* part = montage_->Part(row);
    if (row == -1 || !part)
        return true;
    // Each case below leaves by break and not by return, since the busy cursor is taken back after
    // the switch.
    ShowBusyCursor(true);
    const int c = LogicalColumn(gridColumn);
    switch (c) {
    case 3: {
        // Modes count from 1 while pageSel_ counts from 0: pageSel_[1] gives mode 2 and
        // pageSel_[2] gives mode 3. A text that matches neither falls back to mode 1.
        const int mode = text == pageSel_[1] ? 2 : text == pageSel_[2] ? 3 : 1;
        if (mode != part->Selection().mode()) {
            part->Selection().setMode(mode);
            ShowRangeColumn(row);
            Notify(L"ContentDidChange", row);
        }
        break;
    }
    case 4:
        // What the parser makes of the text may differ from what was typed, so the column is
        // written back from the part.
        part->Selection().parse(text.utf8_str());
        ShowSelectionColumn(row);
        ShowRangeColumn(row);
        Notify(L"ContentDidChange", row);
        break;
    case 5: {
        // The two texts of yesNo_ are shared with column 6 but read the other way round: here
        // yesNo_[1] means not one-sided, there it means that the part is padded.
        const bool one = text != yesNo_[1];
        if (one != part->OneSided()) {
            part->SetOneSided(one);
            Notify(L"ContentDidChange", row);
        }
        break;
    }
    case 6: {
        const bool pad = text == yesNo_[1];
        if (pad != part->PadToEven()) {
            part->SetPadToEven(pad);
            Notify(L"ContentDidChange", row);
        }
        break;
    }
    case 7: {
        // A text that is neither of the first two counts as kind 2.
        const int kind = text == separators_[0] ? 0 : text == separators_[1] ? 1 : 2;
        if (kind != part->SeparatorKind()) {
            // The separator is set through the montage, with the row as index, and not directly on
            // the part as the other values are.
            montage_->SetSeparator(row, kind);
            ShowPartValue(row, 7);
            Notify(L"Refresh", row);
        }
        break;
    }
    case 8:
        part->SetRegisterText(text.ToStdWstring());
        Notify(L"Refresh", row);
        break;
    case 9:
    case 10: {
        long v = 0;
        // ToLong accepts a text only if all of it is a number. For the rest wcstol reads the
        // leading digits, so "7x" gives 7 and "abc" gives 0. An empty cell also means 0.
        if (!text.empty() && !text.ToLong(&v))
            v = std::wcstol(text.wc_str(), nullptr, 10);
        // The counts are held between 0 and 100: 250 becomes 100 and -3 becomes 0. The value is
        // shown again below, because the cell may still hold the typed text.
        const int n = static_cast<int>(std::clamp<long>(v, 0, 100));
        if (c == 9)
            part->SetBlankCount(n);
        else
            part->SetInsertCount(n);
        ShowPartValue(row, c);
        Notify(L"ContentDidChange", row);
        break;
    }
    case 11: {
        // The text is matched against the shown paper texts, and the loop stops at the first hit.
        // Without a hit no paper is stored; the cell is rewritten if the part's papers can be
        // given as one.
        int paper = -1;
        for (int i = 0; i < DAPaperTable::kCount && paper < 0; ++i)
            if (paperTexts_[i] == text)
                paper = i;
        if (paper < 0) {
            if (part->CompactPapers())
                ShowPartValue(row, 11);
            break;
        }
        double before[3], after[3];
        // The old colour has to be fetched before SetAllPapers overwrites the part's papers. The
        // preview is told only if the three components differ, as a new paper of the same colour
        // looks the same there.
        montage_->Papers().GetColour(part->GetPaper(0), before);
        montage_->Papers().GetColour(paper, after);
        part->SetAllPapers(paper);
        if (!std::equal(before, before + 3, after))
            Notify(L"PaperDidChange", row);
        break;
    }
    default:
        Notify(L"ContentDidChange", row);
        break;
    }
    ShowBusyCursor(false);
    return true;
}

// Handles cells that are edited as plain text. Cells with a choice editor are left out because
// OnCombo applies their value as soon as an entry is picked; handling them here too would apply it
// twice.
void DAPnlList::OnCellChanged(wxGridEvent& event) {
    const int row = event.GetRow();
    const int col = event.GetCol();
    wxGridCellEditor* editor = m_grid->GetCellEditor(row, col);
    const bool choice = dynamic_cast<wxGridCellChoiceEditor*>(editor) != nullptr;
    // GetCellEditor hands out a counted reference, which must be released here. The type test
    // above has to come first, while the editor is certain to exist.
    if (editor)
        editor->DecRef();
    if (!choice) {
        ApplyCellValue(row, col, m_grid->GetCellValue(row, col));
        UpdateControls(ControlsUpdate::Full);
    }
    event.Skip();
}

void DAPnlList::OnCombo(wxCommandEvent& event) {
    const int row = m_grid->GetGridCursorRow();
    const int col = m_grid->GetGridCursorCol();
    if (row < 0 || col < 0)
        return;
    // The cell-changed handler is off while the value is applied, so a change event raised
    // meanwhile does not lead to a second round. The early return stands before this line, so the
    // handler is always bound again.
    m_grid->Unbind(wxEVT_GRID_CELL_CHANGED, &DAPnlList::OnCellChanged, this);
    ApplyCellValue(row, col, event.GetString());
    m_grid->Bind(wxEVT_GRID_CELL_CHANGED, &DAPnlList::OnCellChanged, this);
}

// Item i gets the id kDAMenuPaper + i, from which OnMenuCommand gets the paper's index back. The
// caller owns the menu. The texts come from paperTexts_, which must be up to date.
wxMenu* DAPnlList::BuildPaperMenu() {
    auto* menu = new wxMenu();
    for (int i = 0; i < DAPaperTable::kCount; ++i)
        menu->Append(kDAMenuPaper + i, paperTexts_[i], wxString());
    return menu;
}

// Builds the menus of the cells at the first right click; menus_[0] tells whether that has been
// done. The paper menu in slot 7 is the one that ApplyPapers replaces later, when paper names
// change.
void DAPnlList::BuildMenus() {
    if (menus_[0])
        return;
    menus_[0] = std::make_unique<wxMenu>();
    menus_[0]->Append(kDAMenuDuplicate, util_.GetText("IDS_BUTT_DUPL"), wxString());
    menus_[0]->Append(kDAMenuDelete, util_.GetText("IDS_BUTT_DELETE"), wxString());
    menus_[1] = std::make_unique<wxMenu>();
    for (int k = 0; k < 3; ++k)
        menus_[1]->Append(kDAMenuMode + k, pageSel_[k], wxString());
    menus_[2] = std::make_unique<wxMenu>();
    menus_[2]->Append(kDAMenuSingle, yesNo_[0], wxString());
    menus_[2]->Append(kDAMenuDouble, yesNo_[1], wxString());
    menus_[3] = std::make_unique<wxMenu>();
    menus_[3]->Append(kDAMenuNoPad, yesNo_[0], wxString());
    menus_[3]->Append(kDAMenuPad, yesNo_[1], wxString());
    menus_[4] = std::make_unique<wxMenu>();
    for (int k = 0; k < 3; ++k)
        menus_[4]->Append(kDAMenuSeparator + k, separators_[k], wxString());
    menus_[5] = std::make_unique<wxMenu>();
    menus_[6] = std::make_unique<wxMenu>();
    // The menus offer the counts 0 to 4, whereas a number typed into the cell may go up to 100.
    for (int k = 0; k < 5; ++k) {
        menus_[5]->Append(kDAMenuBlank + k, wxString::Format("%d", k), wxString());
        menus_[6]->Append(kDAMenuInsert + k, wxString::Format("%d", k), wxString());
    }
    menus_[7].reset(BuildPaperMenu());
}

void DAPnlList::OnMenu(wxCommandEvent& event) {
    OnMenuCommand(event.GetId());
}

// Carries out a command of the popup menus. Duplicating, deleting and the two column switches are
// done at once and return. The other commands go through the montage and change the selected
// parts, touching a part only if its value really differs.
void DAPnlList::OnMenuCommand(int id) {
    ClearMessages();
    if (id == kDAMenuDuplicate || id == kDAMenuDelete) {
        if (id == kDAMenuDuplicate)
            montage_->DuplicateSelectedParts();
        else
            montage_->RemoveSelectedParts();
        FillGrid(-1);
        Notify(L"Refresh", 0);
        return;
    }
    if (id == kDAMenuSepText || id == kDAMenuPaperColumn) {
        // Shows the column if it is hidden and hides it if it is shown. The filler column is then
        // fitted anew, since the sum of the widths has changed.
        const int c = id == kDAMenuSepText ? 8 : 11;
        ShowOptionalColumn(c, !shown_[c]);
        FitFillerColumn(0);
        return;
    }
    // Set by the changes that are answered with a single Refresh after the loop. Sides and padding
    // are reported row by row with ContentDidChange instead, and papers with PaperDidChange.
    bool structural = false;
    for (int row = 0; row < montage_->Count(); ++row) {
        DADocPart* part = montage_->Part(row);
        if (!part->Selected())
            continue;
        if (id >= kDAMenuSingle && id <= kDAMenuPad) {
            // The four ids fall into two pairs: 12 and 13 set one-sided to true and false, 14 and
            // 15 set padding to false and true.
            const bool oneSidedItem = id <= kDAMenuDouble;
            const bool value = oneSidedItem ? id == kDAMenuSingle : id == kDAMenuPad;
            bool& unused = structural;
            (void)unused;
            if (oneSidedItem && part->OneSided() != value) {
                part->SetOneSided(value);
                ShowPartValue(row, 5);
                Notify(L"ContentDidChange", row);
            } else if (!oneSidedItem && part->PadToEven() != value) {
                part->SetPadToEven(value);
                ShowPartValue(row, 6);
                Notify(L"ContentDidChange", row);
            }
        } else if (id >= kDAMenuSeparator && id < kDAMenuSeparator + 3) {
            if (part->SeparatorKind() != id - kDAMenuSeparator) {
                montage_->SetSeparator(row, id - kDAMenuSeparator);
                ShowPartValue(row, 7);
                structural = true;
            }
        } else if (id >= kDAMenuMode && id < kDAMenuMode + 3) {
            // The first mode item, id 19, gives mode 1 and the last, id 21, gives mode 3.
            const int mode = id - kDAMenuMode + 1;
            if (part->Selection().mode() != mode) {
                part->Selection().setMode(mode);
                ShowSelectionColumn(row);
                ShowRangeColumn(row);
                structural = true;
            }
        } else if (id >= kDAMenuBlank && id < kDAMenuBlank + 5) {
            if (part->BlankCount() != id - kDAMenuBlank) {
                part->SetBlankCount(id - kDAMenuBlank);
                ShowPartValue(row, 9);
                structural = true;
            }
        } else if (id >= kDAMenuInsert && id < kDAMenuInsert + 5) {
            if (part->InsertCount() != id - kDAMenuInsert) {
                part->SetInsertCount(id - kDAMenuInsert);
                ShowPartValue(row, 10);
                structural = true;
            }
        } else if (id >= kDAMenuPaper && id < kDAMenuPaper + DAPaperTable::kCount) {
            const int paper = id - kDAMenuPaper;
            // Asked before SetAllPapers, which makes the papers of the part alike. A part with
            // several papers takes the new one even if PartPaper() already equals it, and is
            // always reported, since pages beyond the first may change colour.
            const bool several = !part->CompactPapers();
            if (several || part->PartPaper() != paper) {
                double before[3], after[3];
                montage_->Papers().GetColour(part->GetPaper(0), before);
                montage_->Papers().GetColour(paper, after);
                part->SetAllPapers(paper);
                ShowPartValue(row, 11);
                if (several || !std::equal(before, before + 3, after))
                    Notify(L"PaperDidChange", row);
            }
        }
    }
    if (structural)
        Notify(L"Refresh", 0);
}

// Moves the selected parts with one MovePart call each. The direction of each loop matters,
// because a move shifts the indexes of the parts it passes.
void DAPnlList::MoveSelected(int buttonId) {
    ShowBusyCursor(true);
    const int n = montage_->Count();
    auto selected = [&](int i) { return montage_->Part(i) && montage_->Part(i)->Selected(); };
    switch (buttonId) {
    // Gathers the selected parts at the front in their present order. With A B C D and B and D
    // selected, B goes to 0 and D to 1, which gives B D A C. Parts behind i are not shifted by
    // these moves, so the loop still finds them.
    case 1602: {
        int k = 0;
        for (int i = 0; i < n; ++i)
            if (selected(i))
                montage_->MovePart(i, k++);
        break;
    }
    case 1603:
        for (int i = 0; i < n; ++i)
            if (selected(i))
                montage_->MovePart(i, i - 1);
        break;
    case 1604:
        // Runs from the end, so that a part moved to i + 1 is not met again. Running upwards would
        // push a single selected part on at every step until it reached the end.
        for (int i = n - 1; i >= 0; --i)
            if (selected(i))
                montage_->MovePart(i, i + 1);
        break;
    case 1605: {
        // The mirror of the move to the front: k counts down from the last place, which keeps the
        // order of the selected parts.
        int k = n - 1;
        for (int i = n - 1; i >= 0; --i)
            if (selected(i))
                montage_->MovePart(i, k--);
        break;
    }
    default:
        break;
    }
    ShowBusyCursor(false);
    FillGrid(-1);
    Notify(L"Refresh", 0);
}

void DAPnlList::DeleteSelectedParts() {
    montage_->RemoveSelectedParts();
    // The entries are indexes of parts that are gone now. They must be dropped before the grid and
    // the controls are brought up to date.
    selected_.clear();
    FillGrid(-1);
    UpdateControls(ControlsUpdate::Full);
    Notify(L"Refresh", 0);
}

// Asks for one or more files and inserts them behind the selection. Cancelling leaves everything
// as it was, and files that are not PDF or do not open are passed over.
void DAPnlList::AddDocuments() {
    DialogWxFile dialog(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, nullptr);
    const wxString filter = util_.GetText("IDS_DLG_PDFFILES") + " (*.pdf)|*.pdf";
    PREFString folder;
    folder.Init(L"DADocs", Preferences::Instance());
    if (dialog.ShowFileDialog(this, wxString(folder.Get()), wxString(), nullptr,
                              "IDS_DLG_SELECTFILE", nullptr, wxFD_OPEN | wxFD_MULTIPLE,
                              &filter) != wxID_OK)
        return;
    char** paths = nullptr;
    int count = 0;
    dialog.GetPaths(&paths, &count);
    int added = 0;
    int first = -1;
    for (int i = 0; i < count; ++i) {
        const wxString p = wxString::FromUTF8(paths[i]);
        if (daEndsWithPdf(p)) {
            const int at = montage_->InsertFile(
                FilePath(paths[i]), DAMontage::Place::BehindSelection,
                added > 0 ? DAMontage::Selection::Kept : DAMontage::Selection::Cleared);
            if (at >= 0) {
                if (first < 0)
                    first = at;
                ++added;
            }
        }
        // The dialog hands over the strings and their array, both allocated with new[]. They are
        // released here for skipped files as well.
        delete[] paths[i];
    }
    delete[] paths;
    if (added > 0) {
        anchor_ = first + added;
        FillGrid(-1);
        Notify(L"Refresh", 0);
    }
}

// Gives the first selected part another file. The dialog opens in the folder of its present file,
// and cancelling it changes nothing.
void DAPnlList::ReplaceDocument() {
    if (selected_.empty())
        return;
    DADocPart* part = montage_->Part(selected_[0]);
    DialogWxFile dialog(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, nullptr);
    const wxString filter = util_.GetText("IDS_DLG_PDFFILES") + " (*.pdf)|*.pdf";
    wxString chosen;
    if (dialog.ShowFileDialog(this, wxString(part->Path().getDirectory().wide()), wxString(),
                              &chosen, "IDS_PDFR_GENUI_REPLACE", nullptr, wxFD_OPEN,
                              &filter) != wxID_OK)
        return;
    part->ReplaceFile(FilePath(chosen.utf8_str().data()));
    FillGrid(-1);
    ShowMessages();
    Notify(L"Refresh", 0);
}

// Loads the set chosen in the list. Entry 0 stands for no set, the last entry for DocSet.ini in
// the configuration folder, and the entries between them for files in the sets folder. Holding
// Shift keeps the present parts; otherwise they are removed first, except for entry 0, which
// leaves them in place.
void DAPnlList::SelectDocSet(int a, ShiftKey shift) {
    const int count = static_cast<int>(m_choiceSet->GetCount());
    if (shift == ShiftKey::Up && a != 0)
        for (int i = montage_->Count() - 1; i >= 0; --i)
            montage_->RemovePart(i);
    if (a <= 0 || a >= count) {
        // With no set chosen, setFile_ holds just the sets folder. RemoveDocSet puts it back to
        // the same state.
        setFile_.set(setsFolder_.c_str());
    } else if (a < count - 1) {
        std::string path = setsFolder_;
        if (path.empty() || path.back() != '/')
            path += '/';
        path += m_choiceSet->GetString(static_cast<unsigned>(a)).utf8_str().data();
        setFile_.set(path.c_str());
        montage_->ReadFile(setFile_);
    } else {
        setFile_.set((ConfigFolder() + "DocSet.ini").c_str());
        montage_->ReadFile(setFile_);
    }
    UpdateLayoutButton(true);
    UpdateControls(ControlsUpdate::Full);
    setEntry_ = std::max(a, 0);
    FillGrid(-1);
    Notify(L"Refresh", 0);
    ShowMessages();
}

// Writes the montage to a set file. The non-interactive way writes DocSet.ini without asking. The
// interactive way opens a dialog, unless Shift is held and a named set is chosen, in which case
// that set is overwritten directly.
void DAPnlList::SaveDocSet(SetSaving saving, ShiftKey shiftKey) {
    const bool interactive = saving == SetSaving::Interactive;
    const bool shift = shiftKey == ShiftKey::Held;
    const int last = static_cast<int>(m_choiceSet->GetCount()) - 1;
    const int b = interactive ? m_choiceSet->GetSelection() : last;
    wxString folder;
    wxString name;
    // True for a named set only. With five entries last is 4, so entries 1 to 3 pass. A
    // non-interactive call has b equal to last and therefore always goes on to the next branch.
    if (b > 0 && b < last) {
        folder = wxString(setFile_.getDirectory().wide());
        name = wxString(setFile_.getFileName().wide());
    } else if (!interactive) {
        setFile_.set((ConfigFolder() + "DocSet.ini").c_str());
    } else {
        folder = wxString::FromUTF8(setsFolder_);
    }
    if (!interactive || (shift && b > 0 && b < last)) {
        ShowBusyCursor(true);
        montage_->WriteFile(setFile_);
        ShowBusyCursor(false);
        return;
    }
    DialogWxFile dialog(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, nullptr);
    const wxString filter = util_.GetText("IDS_STAT_ALL_FILES") + " (*.*)|*.*";
    wxString chosen;
    if (dialog.ShowFileDialog(this, folder.empty() ? wxString::FromUTF8(setsFolder_) : folder, name,
                              &chosen, "IDS_STAT_SAVE_AS", nullptr,
                              wxFD_SAVE | wxFD_OVERWRITE_PROMPT, &filter) != wxID_OK)
        return;
    const FilePath path(chosen.utf8_str().data());
    const std::string dir = path.getDirectory().getUtf8();
    // SelectDocSet builds a set's path from the sets folder and the entry's name, so a set saved
    // elsewhere could not be found again. Both sides are made canonical, so that a link or a
    // trailing slash does not count as another folder.
    if (daCanonical(dir) != daCanonical(setsFolder_)) {
        AddMessage(2, "IDS_PARA_WrongDir");
        return;
    }
    const wxString file(path.getFileName().wide());
    if (file == util_.GetText("IDS_DLG_NO_CHOICE")) {
        AddMessage(2, "IDS_GEOReservedName");
        return;
    }
    // The current set changes only after the file has been written. A cancelled, refused or failed
    // save leaves setFile_ and the choice as they were.
    if (!montage_->WriteFile(path))
        return;
    FillDocSetChoice();
    setFile_ = path;
    // The refilled list may have the set at another index than before, so it is looked up by name,
    // with upper and lower case kept apart.
    const int entry = m_choiceSet->FindString(file, true);
    if (entry != wxNOT_FOUND) {
        m_choiceSet->SetSelection(entry);
        setEntry_ = entry;
    }
}

// Deletes the file of the chosen set and its entry. The first and the last entry are not named
// sets and cannot be removed. The parts already loaded stay in the montage.
void DAPnlList::RemoveDocSet() {
    const int entry = m_choiceSet->GetSelection();
    if (entry <= 0 || entry >= static_cast<int>(m_choiceSet->GetCount()) - 1)
        return;
    // A file that no longer exists counts as removed. If the removal fails, the entry stays in the
    // list.
    if (!setFile_.exists() || setFile_.remove()) {
        m_choiceSet->Delete(static_cast<unsigned>(entry));
        m_choiceSet->SetSelection(0);
        setFile_.set(setsFolder_.c_str());
        setEntry_ = 0;
        UpdateControls(ControlsUpdate::Full);
    }
}

void DAPnlList::SwitchLayout() {
    montage_->SetSingleLayout(!montage_->IsSingleLayout());
    UpdateLayoutButton(true);
    FillGrid(-1);
}

// Creates the assembled document. Holding Shift skips the dialog and passes an empty path to the
// montage. Success is reported to the target with DoIconize, a failure shows the montage's
// messages.
void DAPnlList::CreateDocument(ShiftKey shift) {
    // Emptied first, so that a failure shows the messages of this run and not those of an earlier
    // one.
    montage_->Messages().clear();
    bool ok = false;
    if (shift == ShiftKey::Held) {
        ShowBusyCursor(true);
        ok = montage_->CreateDocument(FilePath(), nullptr, nullptr);
        ShowBusyCursor(false);
    } else {
        // The dialog starts in the folder of the first selected part, or of the first part if none
        // is selected. In an empty montage ref is null and the folder is left open.
        DADocPart* ref = montage_->Part(selected_.empty() ? 0 : selected_[0]);
        DialogWxFile dialog(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, nullptr);
        const wxString filter = util_.GetText("IDS_STAT_PDF_FILES") + " (*.pdf)|*.pdf";
        wxString chosen;
        const wxString folder = ref ? wxString(ref->Path().getDirectory().wide()) : wxString();
        if (dialog.ShowFileDialog(this, folder, wxString(), &chosen, "IDS_STAT_SAVE_AS", nullptr,
                                  wxFD_SAVE | wxFD_OVERWRITE_PROMPT, &filter) != wxID_OK)
            return;
        ShowBusyCursor(true);
        ok = montage_->CreateDocument(FilePath(chosen.utf8_str().data()), nullptr, nullptr);
        ShowBusyCursor(false);
    }
    if (ok)
        Notify(L"DoIconize", 0);
    else
        ShowMessages();
}

// Inserts dropped files at the row under the pointer. Files that do not exist or are not PDF are
// passed over without a message.
void DAPnlList::DropFiles(const wxPoint& point, const wxArrayString& files) {
    int ux = 0, uy = 0;
    // The drop point is relative to the visible window, while YToRow counts from the top of the
    // whole grid, so the scroll offset is added first.
    m_grid->CalcUnscrolledPosition(point.x, point.y, &ux, &uy);
    int row = m_grid->YToRow(uy);
    // A drop below the last row counts for the last row. In an empty grid row stays at wxNOT_FOUND
    // and is passed on like that.
    if (row == wxNOT_FOUND && m_grid->GetNumberRows() > 0)
        row = m_grid->GetNumberRows() - 1;
    ClearMessages();
    for (int i = 0; i < montage_->Count(); ++i)
        montage_->Part(i)->SetSelected(false);
    int inserted = 0;
    int at = row;
    for (const wxString& f : files) {
        const FilePath path(f.utf8_str().data());
        if (!path.exists() || !daEndsWithPdf(f))
            continue;
        const int index = montage_->InsertFileAt(path, at);
        if (index >= 0) {
            // The next file is inserted relative to the one just placed. A file that fails leaves
            // at unchanged.
            at = index;
            ++inserted;
        } else {
            const std::wstring line = TextWithName(
                util_.GetText("IDS_FILE_OPEN_ERR").ToStdWstring(), path.getFileName().wide());
            // A file that does not open is an error of the drop, not a note.
            AddMessageW(2, line.c_str());
        }
    }
    // The montage's own messages of a failed opening are shown by the line above.
    montage_->Messages().clear();
    if (inserted > 0) {
        CollectSelection();
        FillGrid(-1);
        Notify(L"Refresh", 0);
    } else if (row >= 0 && montage_->Part(row)) {
        montage_->Part(row)->SetSelected(true);
        ShowSelection();
    }
}

// Marks the part under the pointer as the only selected one and leaves the drop itself to the
// target, which finds its place by that mark.
void DAPnlList::DropIdMap(const wxPoint& point) {
    int ux = 0, uy = 0;
    m_grid->CalcUnscrolledPosition(point.x, point.y, &ux, &uy);
    int row = m_grid->YToRow(uy);
    if (row == wxNOT_FOUND && m_grid->GetNumberRows() > 0)
        row = m_grid->GetNumberRows() - 1;
    ClearMessages();
    for (int i = 0; i < montage_->Count(); ++i)
        montage_->Part(i)->SetSelected(i == row);
    Notify(L"DoDropFiles", 0);
}

// Brings the parts' selection marks in line with a click. It returns true when Shift has selected
// a range of rows, in which case the caller must keep the grid from handling the click itself.
bool DAPnlList::SelectByClick(int row, ControlKey control, ShiftKey shiftKey) {
    const bool ctrl = control == ControlKey::Held;
    const bool shift = shiftKey == ShiftKey::Held;
    EndCellEdit();
    const int rows = m_grid->GetNumberRows();
    for (int i = 0; i < montage_->Count(); ++i)
        montage_->Part(i)->SetSelected(false);
    // With Ctrl or Shift the marks are first taken over from the rows the grid has selected, and
    // the click then adds to them or takes one away. A plain click starts from no marks at all.
    if ((ctrl || shift) && rows > 0)
        for (int r : m_grid->GetSelectedRows())
            if (montage_->Part(r))
                montage_->Part(r)->SetSelected(true);
    bool range = false;
    DADocPart* clicked = montage_->Part(row);
    if (clicked && !clicked->Selected()) {
        if (shift) {
            // The anchor may be unset or lie behind the last row after parts were removed; the
            // range then starts at row 0. With anchor 2 a click on row 5 selects rows 2 to 5, and
            // row 5 becomes the next anchor.
            if (anchor_ < 0 || anchor_ >= rows)
                anchor_ = 0;
            for (int r = std::min(anchor_, row); r <= std::max(anchor_, row); ++r) {
                if (!m_grid->IsInSelection(r, 0))
                    m_grid->SelectRow(r, true);
                montage_->Part(r)->SetSelected(true);
            }
            range = true;
        } else {
            clicked->SetSelected(true);
        }
        anchor_ = row;
    } else if (clicked && ctrl) {
        clicked->SetSelected(false);
    }
    Notify(L"SelectInView", 0);
    CollectSelection();
    ShowSelectedPath();
    UpdateControls(ControlsUpdate::Full);
    // ApplyPapers only notes that the paper names have changed. The choice editor of the column is
    // replaced here, after EndCellEdit has ended any editing. The grid takes over the attribute
    // and the attribute takes over the editor, so neither is deleted here.
    if (papersStale_ && shown_[11]) {
        auto* attr = new wxGridCellAttr();
        wxArrayString a;
        for (const wxString& t : paperTexts_)
            a.Add(t);
        attr->SetEditor(new MyChoiceEditor(a, MyChoiceEditor::OtherTexts::Refused));
        attr->SetFont(GetDialogFont(DialogWeight::Normal));
        m_grid->SetColAttr(GridColumn(11), attr);
    }
    papersStale_ = false;
    return range;
}

void DAPnlList::OnCellLeftClick(wxGridEvent& event) {
    const int row = event.GetRow();
    const int col = event.GetCol();
    if (SelectByClick(row, event.ControlDown() ? ControlKey::Held : ControlKey::Up,
                      event.ShiftDown() ? ShiftKey::Held : ShiftKey::Up)) {
        // The grid's own handling of the click would replace the range that has just been
        // selected.
        event.Veto();
        return;
    }
    if (!m_grid->IsReadOnly(row, col)) {
        m_grid->SetGridCursor(row, col);
        // The editor is opened once the grid has finished with the click. The grid may have been
        // filled anew by then, so row and column are checked again.
        CallAfter([this, row, col] {
            if (row < m_grid->GetNumberRows() && col < m_grid->GetNumberCols() &&
                m_grid->CanEnableCellControl())
                m_grid->EnableCellEditControl();
        });
    }
    event.Skip();
}

void DAPnlList::OnCellRightClick(wxGridEvent& event) {
    BuildMenus();
    const int row = event.GetRow();
    // A right click outside the selection selects that row alone; inside it, the whole selection
    // stays. The marks of the parts then follow the grid, because the menu commands work on marked
    // parts.
    if (!m_grid->IsInSelection(row, 0)) {
        m_grid->ClearSelection();
        m_grid->SelectRow(row, false);
    }
    for (int i = 0; i < montage_->Count(); ++i)
        montage_->Part(i)->SetSelected(m_grid->IsInSelection(i, 0));
    CollectSelection();
    // The column whose span holds x, by the stored widths of the shown columns.
    int ux = 0, uy = 0;
    m_grid->CalcUnscrolledPosition(event.GetPosition().x, event.GetPosition().y, &ux, &uy);
    int logical = -1;
    int left = 0;
    for (int c = 0; c < kColumns; ++c) {
        if (!shown_[c])
            continue;
        // With two shown columns of widths 100 and 40, ux 120 lies beyond the first span and in
        // the second, from 101 to 140. Hidden columns take no room. Right of the last column
        // logical stays -1, and no menu opens.
        if (ux > left && ux <= left + widths_[c]) {
            logical = c;
            break;
        }
        left += widths_[c];
    }
    const int slot = daMenuSlot(logical);
    if (slot < 0) {
        event.Skip();
        return;
    }
    m_grid->PopupMenu(menus_[slot].get(), event.GetPosition());
}

void DAPnlList::OnLabelLeftClick(wxGridEvent& event) {
    for (int i = 0; i < montage_->Count(); ++i)
        montage_->Part(i)->SetSelected(false);
    selected_.clear();
    UpdateControls(ControlsUpdate::Full);
    event.Skip();
}

void DAPnlList::OnLabelRightClick(wxGridEvent& event) {
    if (!menus_[8]) {
        menus_[8] = std::make_unique<wxMenu>();
        menus_[8]->AppendCheckItem(kDAMenuSepText, util_.GetText("IDS_STAT_SEPATEXT"), wxString());
        menus_[8]->AppendCheckItem(kDAMenuPaperColumn, util_.GetText("IDS_STAT_PAPER"), wxString());
    }
    // The ticks are set from shown_ at every opening, so they are right even if a column was
    // switched in another way.
    menus_[8]->Check(kDAMenuSepText, shown_[8]);
    menus_[8]->Check(kDAMenuPaperColumn, shown_[11]);
    PopupMenu(menus_[8].get(), ScreenToClient(wxGetMousePosition()));
    (void)event;
}

// Keeps the stored width in step with the grid, as OnCellRightClick finds the clicked column by
// these widths. A column that LogicalColumn maps to kColumns or above has no stored width.
void DAPnlList::OnColSize(wxGridSizeEvent& event) {
    EndCellEdit();
    const int g = event.GetRowOrCol();
    const int c = LogicalColumn(g);
    if (c < kColumns)
        widths_[c] = m_grid->GetColSize(g);
    FitFillerColumn(0);
    if (g == 0)
        FitPathEntry(0);
}

// Moves the cursor to the next editable cell of the row, or to the previous one with Shift. If
// columns 3 and 4 are read-only, Tab goes from 2 to 5. The event is not skipped, so the grid does
// not move the cursor as well.
void DAPnlList::OnTabbing(wxGridEvent& event) {
    EndCellEdit();
    const int row = std::max(m_grid->GetGridCursorRow(), 0);
    int col = m_grid->GetGridCursorCol();
    const int cols = m_grid->GetNumberCols();
    const int step = event.ShiftDown() ? -1 : 1;
    // Read-only cells are passed over up to the first or last column, where the cursor stops
    // even on a read-only cell.
    int next = col + step;
    while (next > 0 && next < cols - 1 && m_grid->IsReadOnly(row, next))
        next += step;
    next = std::clamp(next, 0, std::max(cols - 1, 0));
    if (cols > 0 && next != col && row < m_grid->GetNumberRows())
        m_grid->SetGridCursor(row, next);
}

// Moves the selection by one row and leaves a single row selected. It relies on selected_ being in
// ascending order: with rows 2 to 4 selected, down goes to 5 and up to 1. Without a selection or
// at either end it returns false, and OnKeyDown passes the key on.
bool DAPnlList::SelectByArrow(int direction) {
    if (selected_.empty())
        return false;
    const int rows = m_grid->GetNumberRows();
    const int target = direction > 0 ? selected_.back() + 1 : selected_.front() - 1;
    if (target < 0 || target >= rows)
        return false;
    m_grid->ClearSelection();
    m_grid->SelectRow(target, false);
    for (int i = 0; i < montage_->Count(); ++i)
        montage_->Part(i)->SetSelected(i == target);
    Notify(L"SelectInView", 0);
    CollectSelection();
    ShowSelectedPath();
    UpdateControls(ControlsUpdate::Full);
    m_grid->MakeCellVisible(target, 0);
    return true;
}

void DAPnlList::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if ((key == WXK_DOWN && SelectByArrow(1)) || (key == WXK_UP && SelectByArrow(-1)))
        return;
    event.Skip();
}

void DAPnlList::EditPapers() {
    // The dialog works on a copy, so cancelling it leaves the montage's table untouched.
    DAPaperTable edited(montage_->Papers());
    if (!RunPaperDialog(this, edited))
        return;
    ApplyPapers(edited);
}

void DAPnlList::ApplyPapers(const DAPaperTable& edited) {
    DAPaperTable& papers = montage_->Papers();
    if (papers.Equals(edited))
        return;
    // Both comparisons must come before Assign, after which the two tables are equal.
    const bool sameNames = papers.SameNames(edited);
    const bool coloursChanged = !papers.SameColours(edited);
    papers.Assign(edited);
    Notify(L"SavePapers", 0);
    if (!sameNames) {
        papersStale_ = true;
        // The texts come first, because the new menu and the cells of the paper column are made
        // from them.
        BuildPaperTexts();
        menus_[7].reset(BuildPaperMenu());
        for (int r = 0; r < montage_->Count(); ++r)
            ShowPartValue(r, 11);
    }
    if (coloursChanged)
        Notify(L"Refresh", 0);
}
