// The barcode panel's content entry: the commit of each field when it loses the focus, the
// category and mark buttons, the content file, the check digit and the two record rows (the
// barcode's record slot and the record shown in the preview).
#include "barcode_editor/dlg_bar_code.h"

#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <climits>

#include "barcode_editor/barcode_preview.h"
#include "barcode_editor/dlg_bc_geometry.h"
#include "barcode_editor/dlg_bc_position.h"
#include "barcode_editor/dlg_text.h"
#include "base/checked_format.h"
#include "base/preferences.h"
#include "infra/dbg_client.h"
#include "marks/barcode_data.h"
#include "marks/barcode_data_ean.h"
#include "marks/barcode_pdf_manager.h"
#include "marks/vdp_mark.h"
#include "marks/vdp_mark_set.h"
#include "toolui/dialog_wx_file.h"
#include "view/qvx_dlg_alert.h"
#include "view/qvx_int_ctrl.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_properties.h"
#include "view/qvx_system.h"

namespace {

// Builds the text of both range labels; 8 gives "1..8".
wxString contentRange(int n) {
    return wxString::Format("1..%d", n);
}

} // namespace

// Takes one field over into the barcode, chosen by control id. A field that is refused or holds no
// value returns early, so neither the preview nor the frame hears of it. Accepted fields leave the
// switch with a change code and share the notification at the end; the two record fields, 1025 and
// 1028, notify on their own and return. InsertMark() also comes through here, so typed and
// inserted content are handled alike.
void DlgBarCode::commitField(int id) {
    if (!current_)
        return;
    bool preview = false;
    int code = -1;
    const bool selectedPlaced = manager_ && manager_->list() && manager_->list()->CountSelected() > 0;
    // The position page is handed the barcode again only while it is the open page, index 4, and
    // at least one of the fixed measures is 0. With both fixed it is left as it is.
    auto positionPageFollows = [&] {
        if (m_notebook->GetSelection() == 4 &&
            (current_->GetFixedWidth() == 0 || current_->GetFixedHeight() == 0))
            position_->SetBarcode(current_.get());
    };
    switch (id) {
    case 1012:
        if (!m_content->GetValidator() || !m_content->GetValidator()->TransferFromWindow())
            return;
        // For a binary code the content, the binary field and the bit count show the same data, so
        // a commit of one refreshes the other two.
        if (current_->IsBinaryCode()) {
            if (m_binary->GetValidator())
                m_binary->GetValidator()->TransferToWindow();
            m_lines->SetValue(current_->GetBitCount());
        }
        // The text is written back so that the field shows the content as it was taken over, and
        // DiscardEdits() clears the modified mark this may leave.
        m_content->GetValidator()->TransferToWindow();
        m_content->DiscardEdits();
        positionPageFollows();
        preview = true;
        code = 1;
        break;
    case 1013: {
        const int v = m_lines->GetValue();
        // INT_MIN is the control's answer for an entry without a usable number; the barcode keeps
        // its bit count.
        if (v == INT_MIN)
            return;
        // Shows the value SetBitCount() returns, which need not be the one typed.
        m_lines->SetValue(current_->SetBitCount(v));
        if (m_binary->GetValidator())
            m_binary->GetValidator()->TransferToWindow();
        preview = true;
        code = 3;
        break;
    }
    case 1015:
        if (!m_binary->GetValidator() || !m_binary->GetValidator()->TransferFromWindow())
            return;
        if (m_content->GetValidator())
            m_content->GetValidator()->TransferToWindow();
        m_lines->SetValue(current_->GetBitCount());
        preview = true;
        code = 2;
        break;
    case 1019:
        if (!m_addOn->GetValidator() || !m_addOn->GetValidator()->TransferFromWindow())
            return;
        if (current_->GetType() == 1) {
            const int len = static_cast<BarcodeDataEAN*>(current_.get())->GetAddOnLength();
            // The choice follows the typed add-on: length 2 selects entry 1, length 5 entry 2, and
            // any other length entry 0.
            m_choiceAddOnLength->SetSelection(len == 2 ? 1 : len == 5 ? 2 : 0);
        }
        preview = true;
        code = 4;
        break;
    case 1021: {
        // The type test must come before the cast to BarcodeDataEAN below. An untouched field is
        // skipped, so merely leaving it reports no change.
        if (!m_distance->IsModified() || current_->GetType() != 1)
            return;
        const double v = m_distance->GetValue();
        if (v == 1e-7)
            return;
        auto* ean = static_cast<BarcodeDataEAN*>(current_.get());
        // The distance is held between 7 and 12: an entry of 5 becomes 7 and one of 20 becomes 12.
        // The field then shows the stored value.
        ean->SetAddOnDistance(std::clamp(v, 7.0, 12.0));
        m_distance->SetValue(ean->GetAddOnDistance());
        preview = true;
        code = 5;
        break;
    }
    case 1023:
        if (!m_contentMultiline->GetValidator() ||
            !m_contentMultiline->GetValidator()->TransferFromWindow())
            return;
        m_contentMultiline->GetValidator()->TransferToWindow();
        m_contentMultiline->DiscardEdits();
        // The geometry page is given the barcode again after new multiline content; the
        // single-line content in case 1012 does not do this.
        geometry_->SetBarcodeData(current_.get());
        positionPageFollows();
        SyncControlCharChoice();
        preview = true;
        code = 1;
        break;
    case 1025: {
        const int v = m_recordSlot->GetValue();
        if (v == INT_MIN)
            return;
        // The field counts from 1 and the record id from 0, so 3 is stored as 2. The panel's copy
        // and the marks selected in the manager are set separately.
        current_->SetRecordId(v - 1);
        if (manager_)
            manager_->SetSelectedNUpSlot(v - 1);
        SendDataChanged(100);
        UpdateRecordAssignment();
        return;
    }
    case 1028: {
        const int v = m_previewRecord->GetValue();
        if (v == INT_MIN || !manager_)
            return;
        // This moves only the record shown in the preview. The barcode itself is unchanged, so the
        // frame gets "UpdateBarcode" and no data change.
        manager_->SetRecord(v - 1);
        m_spinPreview->SetValue(v);
        if (notify_)
            notify_->Event(L"UpdateBarcode", 0, 0, 0);
        return;
    }
    default:
        return;
    }
    if (preview)
        UpdatePreview();
    SendDataChanged(code);
    // New content also renews the frame's barcode list, but only when a placed barcode was
    // selected as the commit began.
    if ((id == 1012 || id == 1023) && selectedPlaced && notify_)
        notify_->Event(L"UpdateBCList", 0, 0, 0);
}

void DlgBarCode::OnTextEvent(wxFocusEvent& event) {
    DBG_TRACE_SCOPE("DlgBarCode::OnTextEvent");
    wxWindow* w = FindWindowById(event.GetId(), m_topPanel);
    // Focus can also leave a control that is not shown for the current type; its stale text must
    // not reach the barcode.
    if (shown(w))
        commitField(event.GetId());
    // Passed on so that the native control finishes its own focus handling.
    event.Skip();
}

void DlgBarCode::OnCommand(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgBarCode::OnCommand");
    const int id = event.GetId();
    if (id >= 1000 && id <= 1002) {
        const int c = id - 1000;
        if (c == category_)
            return;
        // Read before SelectCategory(), while the choice still holds the old category's selection.
        // With nothing selected it gives -1, which is stored as 0.
        remembered_[category_] = std::max(0, m_choiceType->GetSelection());
        SelectCategory(c);
        // A remembered index is used only if the group still has that many entries. The second
        // group has 15 - 13 = 2 entries without type 33, so a remembered 2 falls back to 0.
        const int count = GroupIndex(c + 1) - GroupIndex(c);
        m_choiceType->SetSelection(remembered_[c] < count ? remembered_[c] : 0);
        // SetSelection() raises no event, so the choice handler is called by hand, with -1 in
        // place of an index.
        wxCommandEvent choice(wxEVT_CHOICE, 1003);
        choice.SetInt(-1);
        OnChoice(choice);
        event.Skip();
        return;
    }
    if (id == 1005 || id == 1006) {
        InsertMark(id == 1005);
        return;
    }
    if (id == 1011 && current_) {
        PREFString path;
        path.Init(L"BCvCardPath", Preferences::Instance());
        const wxString filter = util_.GetText("IDS_STAT_VCARD_FILES") +
                                " (*.vcf;*.txt)|*.vcf;*.txt|*.*|*.*";
        const OSPath start(path.Get());
        DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kNoFilter, nullptr);
        wxString chosen;
        if (chooser.ShowFileDialog(this, wxString(start.getDirectory()),
                                   wxString(start.getFileName()), &chosen, "IDS_DLG_CHOOSE_FILE",
                                   nullptr, wxFD_OPEN | wxFD_FILE_MUST_EXIST, &filter) != wxID_OK)
            return;
        // A file that cannot be read ends with a warning. The fields, the preview and the
        // remembered path are left alone, and the frame is not told.
        if (!current_->ReadContentFile(chosen.utf8_string().c_str())) {
            ShowAlertWarning(m_contentMultiline,
                             QVXProperties::Instance().GetString("IDS_WARN_BADCONTENT"));
            return;
        }
        if (m_contentMultiline->GetValidator())
            m_contentMultiline->GetValidator()->TransferToWindow();
        m_contentMultiline->DiscardEdits();
        SyncControlCharChoice();
        UpdatePreview();
        // Code 1, the same as for content typed into the field.
        SendDataChanged(1);
        // The path is remembered only after a successful read, so the next dialog starts at the
        // last file that worked.
        path.Set(chosen.ToStdWstring());
        event.Skip();
        return;
    }
    if (id == 1022 && current_) {
        current_->SetCheckDigit(m_checkDigit->GetValue());
        // The content field is refilled from its validator, since the check digit setting can
        // affect the text it shows.
        if (m_content->GetValidator())
            m_content->GetValidator()->TransferToWindow();
        UpdatePreview();
        SendDataChanged(6);
        event.Skip();
        return;
    }
    if (id == 1026 && manager_) {
        // Record -1 switches the record preview off; otherwise the field's value is turned into a
        // zero-based record.
        manager_->SetRecord(m_checkPreview->GetValue() ? m_previewRecord->GetValue() - 1 : -1);
        // The manager is asked again after the call, so the event follows the state it really took
        // and not the check box.
        if (notify_)
            notify_->Event(manager_->HasRecord() ? L"UpdateBarcodePreview" : L"UpdateBarcode", 0,
                           0, 0);
        UpdateRecordPreview();
        event.Skip();
    }
}

void DlgBarCode::OnSpinUp(wxSpinEvent& event) {
    // The preview entry's value was parsed when it was last left.
    StepPreviewGroup(1);
    // The veto stops the spin button's own step of one, as StepPreviewGroup() has already set its
    // value.
    event.Veto();
}

void DlgBarCode::OnSpinDown(wxSpinEvent& event) {
    StepPreviewGroup(-1);
    event.Veto();
}

// The preview moves by a whole group of records (the slots of one sheet) and shows its first.
void DlgBarCode::StepPreviewGroup(int step) {
    if (!manager_)
        return;
    // The highest slot counts from 0, so one more gives the group size. With groups of 4 and
    // record 6 shown, s is 5 / 4 = 1; a step up gives r = 8 and shows record 9, a step down gives
    // r = 0 and shows record 1.
    const int g = manager_->GetMaxNUpSlot(BarcodePDFManager::Barcodes::All) + 1;
    const int s = (m_spinPreview->GetValue() - 1) / g;
    const int r = g * (s + step);
    // A step past either end is dropped whole, not shortened. From record 3 in groups of 4, a step
    // down would give r = -4, below the minimum, so nothing moves.
    if (step > 0 ? r + 1 > m_spinPreview->GetMax() : r + 1 < m_spinPreview->GetMin())
        return;
    manager_->SetRecord(r);
    m_spinPreview->SetValue(r + 1);
    if (notify_)
        notify_->Event(L"UpdateBarcode", 0, 0, 0);
    m_previewRecord->SetValue(r + 1);
    m_previewRecord->SelectAll();
}

void DlgBarCode::OnContentKey(wxKeyEvent& event) {
    // With Ctrl held, the A key may arrive as the letter or as control character 1; both select
    // the whole text.
    if (event.ControlDown() && (event.GetKeyCode() == 'A' || event.GetKeyCode() == 1))
        m_contentMultiline->SelectAll();
    event.Skip();
}

void DlgBarCode::UpdateTextPage() {
    // The text page keeps its own manager pointer, so it gets the panel's present one before the
    // fonts are listed.
    text_->setManager(manager_);
    if (text_->data())
        text_->UpdateFontChoice();
    else
        text_->FillFontChoice();
}

// Unlike UpdateTextPage(), this updates the font choice even when the text page has no data.
void DlgBarCode::RefreshTextFonts() {
    text_->setManager(manager_);
    text_->UpdateFontChoice();
}

// Lists the marks again after the mark set or the selection source changed. The record slot is
// reset before it is assigned, and the chosen mark is kept by name because its index may move.
void DlgBarCode::UpdateMarkList() {
    UpdateTextPage();
    ResetRecordSlot(m_recordSlot, m_preview);
    if (current_)
        UpdateRecordAssignment();
    const wxString remembered = m_choiceMark->GetCount() ? m_choiceMark->GetStringSelection()
                                                         : wxString();
    m_choiceMark->Clear();
    if (VDPMarkSet* set = manager_ ? manager_->markSet() : nullptr)
        for (int32_t i = 0; i < set->count(); ++i) {
            const VDPMark* m = set->at(i);
            // Job data marks and marks without a name are left out, so an index in the choice is
            // not an index in the mark set.
            if (m && m->getType() != VDPMark::kJobData && m->name())
                m_choiceMark->Append(wxString::FromUTF8(m->name()));
        }
    if (m_choiceMark->GetCount() == 0)
        return;
    const int at = remembered.empty() ? wxNOT_FOUND : m_choiceMark->FindString(remembered);
    // If the remembered mark is gone, the first one is selected.
    m_choiceMark->SetSelection(at == wxNOT_FOUND ? 0 : at);
}

void DlgBarCode::SelectUsedMark() {
    if (!m_choiceMark->IsShown() || !current_ || m_choiceMark->GetCount() == 0)
        return;
    // The first listed mark that the content refers to wins, even when it uses several; with none,
    // the first entry is selected.
    for (unsigned i = 0; i < m_choiceMark->GetCount(); ++i)
        if (current_->UsesPlaceholder(m_choiceMark->GetString(i).utf8_string().c_str())) {
            m_choiceMark->SetSelection(int(i));
            return;
        }
    m_choiceMark->SetSelection(0);
}

void DlgBarCode::InsertMark(bool insert) {
    // With no mark to choose nothing is put in.
    if (!current_ || m_choiceMark->GetSelection() == wxNOT_FOUND)
        return;
    // Types 27 and 32 and text are edited in the multiline field. For the others the mark goes
    // into the content, or into the add-on when Shift is held and that field is shown.
    const int t = current_->GetType();
    wxTextCtrl* target = m_content;
    if (t == 27 || t == 32 || current_->IsText())
        target = m_contentMultiline;
    else if (wxGetKeyState(WXK_SHIFT) && m_addOn->IsShown())
        target = m_addOn;
    const wxString text = "$[" + m_choiceMark->GetStringSelection() + "]";
    // Inserting replaces selected text or writes at the insertion point; otherwise the mark
    // becomes the whole content. A mark called Name is written as $[Name].
    if (insert) {
        long from = 0, to = 0;
        target->GetSelection(&from, &to);
        if (from != to)
            target->Replace(from, to, text);
        else if (target->GetInsertionPoint() >= 0)
            target->WriteText(text);
        else
            target->AppendText(text);
    } else {
        target->ChangeValue(text);
    }
    // Text set by the program does not count as an edit, so the field is marked as modified before
    // it is committed.
    target->MarkDirty();
    commitField(target->GetId());
}

void DlgBarCode::RefreshPreview(int count) {
    m_preview->RedrawAll();
    // Only a single selected mark has a position to edit; for none or several the position fields
    // are disabled.
    if (count != 1)
        SetPosition(GetPosition(), Fields::Disabled);
    m_recordSlot->Enable(count > 0);
}

void DlgBarCode::UpdateRecordPreview() {
    if (!manager_)
        return;
    const bool on = manager_->HasRecord();
    const bool was = m_checkPreview->GetValue();
    m_checkPreview->SetValue(on);
    // After a click the check box already has its new value, so comparing it with the old one
    // finds no difference. The spin button's enabled state shows that the controls still have to
    // follow.
    if (was != on || on != m_spinPreview->IsEnabled()) {
        m_spinPreview->Enable(on);
        m_previewRecord->Enable(on);
        m_labelPreviewRange->Enable(on);
    }
    if (!m_labelPreviewRange->IsEnabled())
        return;
    const int records = std::max(1, int(manager_->GetRecordCount()));
    const wxString range = contentRange(records);
    // The label doubles as a record of the last range, so layout and limits are touched only when
    // the count changes.
    if (range != m_labelPreviewRange->GetLabel()) {
        m_labelPreviewRange->SetLabel(range);
        m_topPanel->Layout();
        m_previewRecord->SetRange(1, records);
        m_spinPreview->SetRange(1, records);
    }
    int current = -1;
    if (VDPMarkSet* set = manager_->slotSet(0))
        current = set->getPreviewRecord();
    // The preview record counts from 0 and the fields from 1.
    m_previewRecord->SetValue(current + 1);
    m_spinPreview->SetValue(current + 1);
}

void DlgBarCode::UpdateRecordAssignment() {
    if (!current_)
        return;
    // The slot row is shown whenever the editor flag is 0; with the flag set it needs a mark set
    // that reports isDsVersionAbove20().
    const bool device = QVXSystem::Instance().GetEditorFlag() != 0;
    const bool visible =
        !device || (manager_ && manager_->markSet() && manager_->markSet()->isDsVersionAbove20());
    if (visible != m_labelRecord->IsShown()) {
        m_labelRecord->Show(visible);
        m_recordSlot->Show(visible);
        m_labelRecordRange->Show(visible);
        m_topPanel->Layout();
    }
    if (!visible)
        return;
    const int n = manager_ ? manager_->GetMaxNUpSlot(BarcodePDFManager::Barcodes::All) : 0;
    // The highest slot counts from 0, so a value of 3 reads "1..4". Without a manager it reads
    // "1..1".
    const wxString range = contentRange(n + 1);
    if (range != m_labelRecordRange->GetLabel()) {
        m_labelRecordRange->SetLabel(range);
        m_topPanel->Layout();
        m_recordSlot->SetRange(1, n + 2);
    }
    // Needs a current barcode, which the check at the top guarantees.
    ShowSharedRecordSlot(m_recordSlot);
}
