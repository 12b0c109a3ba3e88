// The geometry page of the trap parameter-set editor.
#include "tools/trapping/pnl_trap_para_geom.h"

#include <cmath>

#include "settings/trap_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/tool_environment.h"
#include "trapping/trap_params.h"
#include "view/qvx_dlg_util.h"

namespace {

// Edits trap widths, line split, line join and corner options of a parameter set. TransferToWindow
// loads the controls once during construction, and LeavePage stores them through
// TransferFromWindow. Widths are microns in the set and points in the entries. The join choice is
// not stored as such but spread over the two fields Cangle and Miter, which both transfer methods
// must encode alike. The unit choice is the exception to storing on leave: OnChoice passes it to
// the model at once.
constexpr double kParaGeomPointsPerMicron = 2.834645669291339 / 1000;
// Inverse of the factor above: 100 microns load as about 0.283 points, and multiplying by this
// constant turns them back into 100.
constexpr double kParaGeomMicronsPerPoint = 0.35277777777777775 * 1000;

// The entry's value in points; its stored value when the text was retyped unchanged.
double paraGeomLength(KVUILenCtrl* entry) {
    // Without this test the kNoValue marker would be converted and stored as a trap width.
    const double v = entry->GetValue();
    return v == kNoValue ? entry->heldValue() : v;
}

} // namespace

// Ranges, the unit source and the join rows are set up by SetTexts before TransferToWindow writes
// values and selects rows.
PnlTrapParaGeom::PnlTrapParaGeom(wxWindow* parent, TrapData* model)
    : RCTrapParaGeom(parent, wxID_ANY, wxDefaultPosition, wxSize(484, 315), wxTAB_TRAVERSAL,
                     wxEmptyString),
      model_(model) {
    SetTexts();
    TransferToWindow();
    Layout();
}

// The model belongs to someone else. The width entries point to it as well, so it has to remain
// valid while they are used.
PnlTrapParaGeom::~PnlTrapParaGeom() = default;

void PnlTrapParaGeom::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    m_lblSize->SetFont(bold);
    m_lblSize->SetLabel(AppWxText("IDS_STAT_SIZE"));
    m_lblGeometry->SetFont(bold);
    m_lblGeometry->SetLabel(AppWxText("IDS_Tab_Geom"));
    for (auto [label, key] : {std::pair<wxWindow*, const char*>{m_lblWidth, "IDS_Width_Height"},
                              {m_lblLineJoin, "IDS_EDIT_LineJoin"},
                              {m_lblLimit, "IDS_EDIT_Limit"},
                              {m_chkMiterCorners, "IDS_EDIT_MiCorners"},
                              {m_chkClipChokes, "IDS_EDIT_ClipChokes"}}) {
        label->SetFont(normal);
        label->SetLabel(AppWxText(key));
    }
    m_choiceJoin->SetFont(normal);
    // The rows are used by number elsewhere: 0 is bevel, 1 round, 2 miter. Changing the order
    // means changing both transfer methods and OnChoice.
    m_choiceJoin->Clear();
    for (const char* key : {"IDS_EDIT_Bevel", "IDS_EDIT_Round", "IDS_EDIT_Miter"})
        m_choiceJoin->Append(AppWxText(key));
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_lenWidthX, m_lenWidthY, m_choiceUnit,
                                                        m_pctLineSplit, m_dblLimit,
                                                        m_lblLineSplit, m_lblColorJoin})
        w->SetFont(normal);
    m_dblLimit->SetPrecision(2);
    // The range is in points whatever unit is displayed: 0.05 to 15 points is about 17.6 to 5292
    // microns.
    for (KVUILenCtrl* entry : {m_lenWidthX, m_lenWidthY}) {
        entry->fixedLengthDecimals = false;
        entry->unitSource = model_;
        entry->SetRange(0.05, 15);
    }
    m_pctLineSplit->SetRange(0, 10000);
    m_dblLimit->SetRange(0, 10);
    wxStaticTextBase* labels[2] = {m_lblLineSplit, m_lblColorJoin};
    const char* keys[2] = {"IDS_PARA_LineSplit", "IDS_EDIT_ColorJoin"};
    const char* tips[2] = {"IDS_PARA_LineSplit_Tip", "IDS_PARA_ColorJoin_Tip"};
    InitTips(2, labels, keys, tips);
}

void PnlTrapParaGeom::TransferToWindow() {
    const TrapParams* p = model_ ? model_->setParams() : nullptr;
    if (!p)
        return;
    m_lenWidthX->SetValue(p->WidthX * kParaGeomPointsPerMicron);
    m_lenWidthY->SetValue(p->WidthY * kParaGeomPointsPerMicron);
    // The list has to be filled before a row can be selected. The row number is used directly as
    // the model's unit code, here and in OnChoice.
    FillLengthUnitChoice(m_choiceUnit);
    m_choiceUnit->SetSelection(model_->lengthUnit());
    m_pctLineSplit->referenceValue = 1.0;
    m_pctLineSplit->SetValue(p->LineSplit, KVUIPercentCtrl::ValueKind::Absolute);
    // A starting limit for sets with a bevel or round join. It stays visible but disabled, and is
    // what the user finds on switching to miter.
    m_dblLimit->SetValue(5.0);
    // A limit that is not a number counts as different from 1 (a miter).
    const bool bevel = p->Miter == 1.0;
    // Cangle false means round, whatever Miter holds. With Cangle true, a Miter of 1 means bevel
    // and another value, say 4, means miter with that limit. A miter limit of 1 therefore loads as
    // bevel.
    if (p->Cangle && !bevel) {
        m_choiceJoin->SetSelection(2);
        m_dblLimit->SetValue(p->Miter);
        m_dblLimit->Enable(true);
        m_lblLimit->Enable(true);
    } else {
        m_choiceJoin->SetSelection(p->Cangle ? 0 : 1);
        m_dblLimit->Enable(false);
        m_lblLimit->Enable(false);
    }
    m_chkMiterCorners->SetValue(p->MiteredCorners);
    m_chkClipChokes->SetValue(p->ClippedChokes);
}

// The unit is not written here, because OnChoice has already given it to the model.
void PnlTrapParaGeom::TransferFromWindow() {
    TrapParams* p = model_ ? model_->setParams() : nullptr;
    if (!p)
        return;
    p->WidthX = paraGeomLength(m_lenWidthX) * kParaGeomMicronsPerPoint;
    p->WidthY = paraGeomLength(m_lenWidthY) * kParaGeomMicronsPerPoint;
    p->LineSplit = m_pctLineSplit->GetAbsoluteValue();
    switch (m_choiceJoin->GetSelection()) {
    case 2:
        p->Miter = m_dblLimit->GetValue();
        p->Cangle = true;
        break;
    // Round is told by Cangle alone, so Miter keeps its earlier value in the set.
    case 1:
        p->Cangle = false;
        break;
    // Bevel needs both fields: Cangle alone, with an old Miter of 4, would load as a miter join.
    case 0:
        p->Miter = 1.0;
        p->Cangle = true;
        break;
    // With no row selected, Miter is left alone and only Cangle is set.
    default:
        p->Cangle = true;
        break;
    }
    p->MiteredCorners = m_chkMiterCorners->GetValue();
    p->ClippedChokes = m_chkClipChokes->GetValue();
}

// Always allows leaving, after closing an open tip and storing the values.
bool PnlTrapParaGeom::LeavePage() {
    CloseTip();
    TransferFromWindow();
    return true;
}

void PnlTrapParaGeom::OnLabelClick(wxMouseEvent& event) {
    BaseTipDlg::OnLabelClick(GetParent() ? GetParent()->GetParent() : nullptr, event);
}

void PnlTrapParaGeom::OnKillFocus(wxFocusEvent& event) {
    auto* entry = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    // Only edited entries are handled. Merely tabbing through the x width must not overwrite a
    // different y width.
    if (entry && entry->IsModified()) {
        switch (event.GetId()) {
        case 3162:
            // A width entered sets both; the y width can then be typed over.
            m_lenWidthY->SetValue(paraGeomLength(m_lenWidthX));
            // With the copied value selected, typing a different y width replaces it.
            m_lenWidthY->SelectAll();
            break;
        case 3163:
            m_lenWidthY->SetValue(paraGeomLength(m_lenWidthY));
            break;
        case 3165:
            m_pctLineSplit->SetValue(m_pctLineSplit->GetValue());
            break;
        case 3167:
            m_dblLimit->SetValue(m_dblLimit->GetValue());
            break;
        default:
            break;
        }
    }
    // Passed on in every case, as the native control has to process the loss of focus too.
    event.Skip();
}

// Without a model nothing is done, since the unit has nowhere to go.
void PnlTrapParaGeom::OnChoice(wxCommandEvent& event) {
    if (!model_)
        return;
    switch (event.GetId()) {
    case 3164:
        // The unit must change before the loop: the entries take it from the model, and rewriting
        // their own point values shows the same widths in the new unit.
        model_->SetLengthUnit(m_choiceUnit->GetSelection());
        for (KVUILenCtrl* entry : {m_lenWidthX, m_lenWidthY})
            entry->SetValue(paraGeomLength(entry));
        break;
    // The limit applies to miter only, so it is disabled for the other joins. Its number stays in
    // the entry and returns to use if miter is chosen again.
    case 3166: {
        const bool miter = m_choiceJoin->GetSelection() == 2;
        m_dblLimit->Enable(miter);
        m_lblLimit->Enable(miter);
        m_dblLimit->Refresh();
        break;
    }
    default:
        break;
    }
}
