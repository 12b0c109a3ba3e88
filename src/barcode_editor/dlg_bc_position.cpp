/*
 * Shows and edits position, size and alignment of one mark. The position belongs to the page
 * itself, in x_ and y_, and is reported as "BarcodePositionChanged"; size and alignment are
 * written straight into the mark and reported as "BarcodeDataChanged" with a code. Which
 * alignments can be chosen depends on the fixed sizes and the writing mode, so applyEnabling()
 * runs again after each size change.
 */
#include "barcode_editor/dlg_bc_position.h"

#include <wx/choice.h>
#include <wx/stattext.h>

#include "infra/dbg_client.h"
#include "marks/barcode_data.h"
#include "marks/barcode_font.h"
#include "view/gev_event_handler.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_system.h"

DlgBCPosition::DlgBCPosition(wxWindow* parent, GEVNotify* notify)
    : RCPosition(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, -1), wxTAB_TRAVERSAL, wxString()),
      notify_(notify) {
    const wxFont bold = GetDialogFont(DialogWeight::Bold),
                 normal = GetDialogFont(DialogWeight::Normal);
    // The normal font goes to all children first; done after the headings, it would undo their
    // bold.
    for (wxWindow* w : GetChildren())
        w->SetFont(normal);
    m_headPosition->SetFont(bold);
    m_headSize->SetFont(bold);
    m_headAlignment->SetFont(bold);
    m_headPosition->SetLabel(util_.GetText("IDS_DLG_POSITION"));
    m_headSize->SetLabel(util_.GetText("IDS_DLG_SIZE"));
    m_labelWidth->SetLabel(util_.GetText("IDS_DLG_WIDTH"));
    m_labelHeight->SetLabel(util_.GetText("IDS_DLG_HEIGHT"));
    m_headAlignment->SetLabel(util_.GetText("IDS_DLG_ALIGNMENT"));
    m_labelHorizontal->SetLabel(util_.GetText("IDS_DLG_HORIZONTAL"));
    m_labelVertical->SetLabel(util_.GetText("IDS_DLG_VERTICAL"));
    m_choiceHorizontal->Clear();
    // List positions are the alignment values: 0 left, 1 middle, 2 right, and below 0 bottom, 1
    // middle, 2 top.
    for (const char* k : {"IDS_DLG_LEFT", "IDS_DLG_HORIZ_MIDDLE", "IDS_DLG_RIGHT"})
        m_choiceHorizontal->Append(util_.GetText(k));
    m_choiceVertical->Clear();
    for (const char* k : {"IDS_DLG_BOTTOM", "IDS_DLG_VERT_MIDDLE", "IDS_DLG_TOP"})
        m_choiceVertical->Append(util_.GetText(k));
    m_choiceHorizontal->Bind(wxEVT_CHOICE, &DlgBCPosition::OnChoice, this);
    m_choiceVertical->Bind(wxEVT_CHOICE, &DlgBCPosition::OnChoice, this);
    Fit();
}

DlgBCPosition::~DlgBCPosition() {
    DBG_TRACE(DBG::LEVEL_INFO, "DlgBCPosition::~DlgBCPosition", "DlgBCPosition deleted");
}

void DlgBCPosition::send(const wchar_t* name, int code) {
    if (notify_)
        notify_->Event(name, 0, 0, code);
}

// Alignment along an axis needs a fixed size there, or a text whose writing mode leaves that axis
// open. Without fixed sizes, a text in mode 0 offers just the vertical choice, a text in another
// mode just the horizontal one, and a barcode neither.
void DlgBCPosition::applyEnabling() {
    if (!mark_)
        return;
    const bool text = mark_->IsText();
    const bool vertical = text && mark_->GetFont().GetWritingMode() == 0;
    m_choiceHorizontal->Enable(mark_->GetFixedWidth() != 0 || (text && !vertical));
    m_choiceVertical->Enable(mark_->GetFixedHeight() != 0 || vertical);
}

void DlgBCPosition::SetBarcode(BarcodeData* mark) {
    mark_ = mark;
    if (!mark_)
        return;
    // Disabled fields keep the zeros that EnablePosition() put there. Testing m_x is enough, since
    // both are switched together.
    if (m_x->IsEnabled()) {
        m_x->SetValue(x_ * 72);
        m_y->SetValue(y_ * 72);
    }
    m_width->SetValue(mark_->GetTotalWidth(true));
    m_height->SetValue(mark_->GetTotalHeight(true));
    m_choiceHorizontal->SetSelection(mark_->GetHorizontalAlignment());
    m_choiceVertical->SetSelection(mark_->GetVerticalAlignment());
    applyEnabling();
}

// x_ and y_ hold the field value divided by 72, so 2 shows as 144. Disabling clears the fields but
// leaves the stored position alone.
void DlgBCPosition::EnablePosition(const GEVPoint& position, bool enable) {
    m_x->Enable(enable);
    m_y->Enable(enable);
    if (enable) {
        x_ = position.x;
        y_ = position.y;
        m_x->SetValue(x_ * 72);
        m_y->SetValue(y_ * 72);
    } else {
        m_x->SetValue(0);
        m_y->SetValue(0);
    }
}

void DlgBCPosition::OnTextEvent(wxFocusEvent& event) {
    DBG_TRACE_SCOPE("DlgBCPosition::OnTextEvent");
    const int id = event.GetId();
    if (id == 1082 || id == 1083) {
        QVXLenCtrl* c = id == 1082 ? m_x : m_y;
        const double v = c->GetValue();
        if (v != 1e-7) {
            (id == 1082 ? x_ : y_) = v / 72;
            send(L"BarcodePositionChanged", 0);
        }
    } else if ((id == 1084 || id == 1085) && mark_) {
        QVXLenCtrl* c = id == 1084 ? m_width : m_height;
        double v = 0;
        bool changed = true;
        // An emptied field counts as a change to 0, which means no fixed size; the total size then
        // fills the field again.
        if (!c->wxTextCtrl::GetValue().IsEmpty()) {
            v = c->QVXLenCtrl::GetValue();
            changed = v != 1e-7;
        }
        if (changed) {
            if (id == 1084)
                mark_->SetFixedWidth(v);
            else
                mark_->SetFixedHeight(v);
            // Must precede the read-back below, so that the field shows the completed size.
            if (QVXSystem::Instance().GetEditorFlag() && mark_->HasContent())
                mark_->CompleteFixedSize();
            send(L"BarcodeDataChanged", id == 1084 ? 80 : 81);
            c->SetValue(id == 1084 ? mark_->GetTotalWidth(true) : mark_->GetTotalHeight(true));
            applyEnabling();
        }
    }
    event.Skip();
}

void DlgBCPosition::OnChoice(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgBCPosition::OnChoice");
    if (mark_) {
        if (event.GetId() == 1086 || event.GetEventObject() == m_choiceHorizontal) {
            mark_->SetHorizontalAlignment(m_choiceHorizontal->GetSelection());
            send(L"BarcodeDataChanged", 82);
        } else {
            mark_->SetVerticalAlignment(m_choiceVertical->GetSelection());
            send(L"BarcodeDataChanged", 83);
        }
    }
    event.Skip();
}
