/*
 * Mirrors one barcode's margins, frame and triangle settings in a panel and writes edits straight
 * back to it. The constructor labels and wires the controls; they carry the barcode's values once
 * SetBarcodeData has bound one, which also decides what is shown and enabled for its kind. From
 * then on OnCheck serves the boxes and OnTextEvent the length fields. Both store the new value
 * first and then call SendDataChanged, so that a listener reading the barcode finds it up to date.
 * With no barcode bound, neither handler stores or sends anything.
 */
#include "barcode_editor/dlg_border.h"

#include <wx/bitmap.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "barcode_editor/dlg_bar_code.h"
#include "marks/barcode_data.h"
#include "view/gev_event_handler.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_system.h"

namespace {

// -5 mm to 100 mm, and 0 to 100 mm, in points.
constexpr double kBorderMarginLeast = -14.173228346456694;
constexpr double kBorderLengthMost = 283.46456692913387;
// A length field left unchanged or without a number.
constexpr double kBorderNoValue = 1e-7;

// Zentrik codes keep their margins and frame as their screening needs them.
constexpr int kBorderZentrik = 33;

} // namespace

DlgBorder::DlgBorder(wxWindow* parent, GEVNotify* notify)
    : RCBorder(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, -1), wxTAB_TRAVERSAL, wxString()),
      notify_(notify) {
    const wxFont bold = GetDialogFont(DialogWeight::Bold),
                 normal = GetDialogFont(DialogWeight::Normal);
    m_title->SetLabel(util_.GetText("IDS_DLG_BDR_MARGINS"));
    m_title->SetFont(bold);
    m_labelFrameWidth->SetLabel(util_.GetText("IDS_DLG_BDR_FRAMEWIDTH"));
    m_labelFrameWidth->SetFont(bold);
    m_labelDistance->SetLabel(util_.GetText("IDS_DLG_ADDONDIST"));
    m_labelDistance->SetFont(normal);
    QVXLenCtrl* margins[4] = {m_marginTop, m_marginLeft, m_marginRight, m_marginBottom};
    for (QVXLenCtrl* f : margins)
        f->SetRange(kBorderMarginLeast, kBorderLengthMost);
    // The distance starts at 0, whereas the margins above may go down to -5 mm. The frame width
    // gets no range here.
    m_triangleDistance->SetRange(0, kBorderLengthMost);
    for (QVXLenCtrl* f : {m_marginTop, m_marginLeft, m_marginRight, m_marginBottom, m_frameWidth,
                          m_triangleDistance}) {
        f->SetFont(normal);
        // Raises a small minimum width and keeps a larger one: an unset -1 becomes 50, while 80
        // stays 80.
        f->SetMinSize(wxSize(std::max(50, f->GetMinSize().x), -1));
    }
    for (wxCheckBox* c : {m_checkFrame, m_checkCorners, m_checkLightMargin, m_checkStartTriangle,
                          m_checkEndTriangle})
        c->SetFont(normal);
    // An icon whose picture does not load stays empty.
    const std::pair<wxStaticBitmap*, const wchar_t*> icons[] = {
        {m_iconFrame, L"16x16_Frame.png"},
        {m_iconCorners, L"16x16_Corners.png"},
        {m_iconLightMargin, L"16x16_LMI.png"},
        {m_iconStartTriangle, L"16x16_TriStart.png"},
        {m_iconEndTriangle, L"16x16_TriEnd.png"}};
    for (const auto& [icon, file] : icons) {
        wxBitmap b;
        if (LoadBitmapFile(b, file)) {
            icon->SetBitmap(b);
            icon->Refresh();
        }
    }
    for (wxWindow* w : {static_cast<wxWindow*>(m_title), static_cast<wxWindow*>(m_marginTop),
                        static_cast<wxWindow*>(m_marginLeft), static_cast<wxWindow*>(m_marginRight),
                        static_cast<wxWindow*>(m_marginBottom)})
        util_.SetToolTip(w, "IDS_TT_BDR_FRAME");
    for (wxWindow* w : {static_cast<wxWindow*>(m_checkFrame), static_cast<wxWindow*>(m_iconFrame),
                        static_cast<wxWindow*>(m_checkCorners),
                        static_cast<wxWindow*>(m_iconCorners)})
        util_.SetToolTip(w, "IDS_TT_BDR_BORDER");
    util_.SetToolTip(m_checkLightMargin, "IDS_TT_BDR_LMINDICATOR");
    util_.SetToolTip(m_iconLightMargin, "IDS_TT_BDR_LMINDICATOR");
    util_.SetToolTip(m_checkStartTriangle, "IDS_TT_BDR_TRISTART");
    util_.SetToolTip(m_iconStartTriangle, "IDS_TT_BDR_TRISTART");
    util_.SetToolTip(m_checkEndTriangle, "IDS_TT_BDR_TRIEND");
    util_.SetToolTip(m_iconEndTriangle, "IDS_TT_BDR_TRIEND");
    // These five ids are the cases of OnCheck. A new box needs its id in both places, or its
    // clicks change nothing.
    for (int id : {1073, 1074, 1075, 1078, 1079})
        Bind(wxEVT_CHECKBOX, &DlgBorder::OnCheck, this, id);
    Fit();
}

DlgBorder::~DlgBorder() = default;

// Returns false without touching anything when the control is already in the wanted state, so a
// caller can tell whether a new layout is due. Going through the sizer also gives up or reclaims
// the control's room; a control outside a sizer is switched directly.
bool DlgBorder::showThroughSizer(wxWindow* control, bool on) {
    if (control->IsShown() == on)
        return false;
    if (wxSizer* s = control->GetContainingSizer())
        s->Show(control, on);
    else
        control->Show(on);
    return true;
}

// Passing null unbinds: the controls keep what they last showed, but edits no longer go anywhere.
// A barcode may follow one of another kind, so what an earlier call hid or disabled is set again
// here.
void DlgBorder::SetBarcodeData(BarcodeData* data) {
    data_ = data;
    if (!data_)
        return;
    const bool line = data_->IsBinaryCode();
    const bool restricted = QVXSystem::Instance().GetEditorFlag() && !line;
    const bool zentrik = data_->GetType() == kBorderZentrik;
    m_marginTop->SetValue(data_->GetTopMargin());
    m_marginBottom->SetValue(data_->GetBottomMargin());
    m_marginLeft->SetValue(data_->GetLeftMargin());
    m_marginRight->SetValue(data_->GetRightMargin());
    m_frameWidth->SetValue(data_->GetFrameSize());
    for (wxWindow* w : {static_cast<wxWindow*>(m_marginTop), static_cast<wxWindow*>(m_marginBottom),
                        static_cast<wxWindow*>(m_marginLeft), static_cast<wxWindow*>(m_marginRight),
                        static_cast<wxWindow*>(m_frameWidth), static_cast<wxWindow*>(m_checkFrame),
                        static_cast<wxWindow*>(m_checkCorners)})
        w->Enable(!zentrik);
    // SetValue on a wxCheckBox raises no checkbox event, so filling the boxes does not run OnCheck
    // and reports no change.
    m_checkFrame->SetValue(data_->HasRectFrame());
    m_checkCorners->SetValue(data_->HasCornerMarks());

    bool layout = false;
    // The indicator belongs to barcodes only; a free text has none (nor the spacer before it).
    wxSizer* row = m_checkLightMargin->GetContainingSizer();
    const bool text = data_->IsText();
    // The box's own visibility serves as the memory of the last kind shown. Two free texts in a
    // row therefore cause one hiding and one layout, not two.
    if (text && m_checkLightMargin->IsShown()) {
        showThroughSizer(m_checkLightMargin, false);
        showThroughSizer(m_iconLightMargin, false);
        // Sizer items count from 0, so index 5 is the sixth item and the row must hold at least
        // six.
        if (row && row->GetItemCount() > 5)
            row->Hide(size_t(5));
        layout = true;
    } else if (!text && !m_checkLightMargin->IsShown()) {
        // A panel that shows a barcode after a free text gets the indicator back.
        showThroughSizer(m_checkLightMargin, true);
        showThroughSizer(m_iconLightMargin, true);
        if (row && row->GetItemCount() > 5)
            row->Show(size_t(5));
        layout = true;
    }
    if (!text) {
        m_checkLightMargin->SetValue(data_->HasMarginIndicator());
        m_checkLightMargin->Enable(!line && !restricted && !zentrik);
    }

    wxWindow* triangles[6] = {m_checkStartTriangle, m_iconStartTriangle, m_checkEndTriangle,
                              m_iconEndTriangle,    m_labelDistance,     m_triangleDistance};
    // The call stands before the "or" on purpose. With layout first, a value of true would cut the
    // expression short and leave the remaining controls in their old state.
    for (wxWindow* w : triangles)
        layout = showThroughSizer(w, line) || layout;
    // For other codes these controls are hidden and keep older values, which are replaced here
    // before they are seen again.
    if (line) {
        m_checkStartTriangle->SetValue(data_->GetBinaryOption1());
        m_checkEndTriangle->SetValue(data_->GetBinaryOption2());
        m_triangleDistance->SetValue(data_->GetBinaryValue());
    }
    if (layout)
        Layout();
}

void DlgBorder::OnCheck(wxCommandEvent& event) {
    event.Skip();
    if (!data_)
        return;
    switch (event.GetId()) {
    case 1073:
        // Frame and corner marks exclude each other.
        if (m_checkFrame->GetValue())
            m_checkCorners->SetValue(false);
        // Clearing the other box by SetValue raises no event, so one click passes through here
        // once and sends one code.
        data_->SetRectFrame(m_checkFrame->GetValue());
        SendDataChanged(64);
        break;
    case 1074:
        if (m_checkCorners->GetValue())
            m_checkFrame->SetValue(false);
        data_->SetCornerMarks(m_checkCorners->GetValue());
        // Codes 60 to 70 are shared out between this switch and the table in OnTextEvent without
        // overlap: 66 and 70, absent here, belong to length fields.
        SendDataChanged(65);
        break;
    case 1075:
        data_->SetMarginIndicator(m_checkLightMargin->GetValue());
        SendDataChanged(67);
        break;
    case 1078:
        data_->SetBinaryOption1(m_checkStartTriangle->GetValue());
        SendDataChanged(68);
        break;
    case 1079:
        data_->SetBinaryOption2(m_checkEndTriangle->GetValue());
        SendDataChanged(69);
        break;
    default:
        break;
    }
}

void DlgBorder::OnTextEvent(wxFocusEvent& event) {
    event.Skip();
    if (!data_)
        return;
    // The event object is a plain wxObject, so the cast checks that it really is a length field.
    // Focus events from other controls end here.
    auto* field = dynamic_cast<QVXLenCtrl*>(static_cast<wxWindow*>(event.GetEventObject()));
    if (!field)
        return;
    const double v = field->GetValue();
    // The exact comparison is right because this value is a marker and not a measure. An entered 0
    // differs from it and is stored.
    if (v == kBorderNoValue)
        return;
    // The fields, the setting each writes and its change code.
    struct BorderField {
        int id;
        // A pointer to the setter lets one loop serve all the fields.
        void (BarcodeData::*set)(double);
        int code;
    };
    // Leaving field 1070 with 20.0 calls SetLeftMargin(20.0) and then sends 62. An id without a
    // row here is ignored, so a new length field needs a row to take effect.
    static const BorderField fields[] = {
        {1069, &BarcodeData::SetTopMargin, 60},   {1072, &BarcodeData::SetBottomMargin, 61},
        {1070, &BarcodeData::SetLeftMargin, 62},  {1071, &BarcodeData::SetRightMargin, 63},
        {1077, &BarcodeData::SetFrameSize, 66},   {1080, &BarcodeData::SetBinaryValue, 70}};
    for (const BorderField& f : fields)
        if (f.id == field->GetId()) {
            (data_->*f.set)(v);
            SendDataChanged(f.code);
            return;
        }
}

// Without a notify target the change is still in the barcode; just the message is dropped.
void DlgBorder::SendDataChanged(int code) {
    if (notify_)
        notify_->Event(L"BarcodeDataChanged", 0, 0, code);
}
