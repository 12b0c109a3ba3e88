// The optimise tool's text and graphics page.
#include "tools/optimise/pnl_opti_text.h"

#include "settings/optimize_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// The unit choice is the only choice that OnChoice acts on; events with another id are passed on.
constexpr int kOptiTextResolutionUnit = 3922;
constexpr double kOptiTextCmPerInch = 2.54;

// The record's values in pixels per inch, the entry's in the resolution unit (1: per cm).
double optiTextShownReso(double ppi, int unit) {
    // With unit 1, 600 pixels per inch show as about 236.2 per cm; other units leave the value per
    // inch.
    return unit == 1 ? ppi / kOptiTextCmPerInch : ppi;
}

double optiTextStoredReso(double shown, int unit) {
    return unit == 1 ? shown * kOptiTextCmPerInch : shown;
}

// These are codes of the length unit, a separate setting from the resolution unit: inch is 3 here,
// while a resolution per inch has unit 0. Unknown codes, including the -1 used when there is no
// tool data, give an empty name.
const char* optiTextUnitName(int unit) {
    switch (unit) {
    case 0: return "mm";
    case 1: return "cm";
    case 2: return "pt";
    case 3: return "inch";
    case 4: return "um";
    default: return "";
    }
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(PnlOptiText, RCOptiText)
    EVT_CHOICE(wxID_ANY, PnlOptiText::OnChoice)
    EVT_CHECKBOX(wxID_ANY, PnlOptiText::OnCheckBox)
wxEND_EVENT_TABLE()
// clang-format on

PnlOptiText::PnlOptiText(wxWindow* parent, OptimizeData* data)
    : RCOptiText(parent), DialogCommon(nullptr), m_data(data) {
    InitControls();
    Layout();
    GetSizer()->Fit(this);
}

PnlOptiText::~PnlOptiText() = default;

void PnlOptiText::InitControls() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    auto label = [](wxWindow* w, const wxFont& font, const char* key) {
        w->SetFont(font);
        w->SetLabel(AppWxText(key));
    };
    label(m_textLabel, bold, "IDS_STAT_TEXT");
    label(m_graphicLabel, bold, "IDS_STAT_GRAPHIC");
    label(m_textToGraphicLabel, normal, "IDS_OPTI_TEXT_TO_GRAPHIC");
    m_restrictUnitLabel->SetFont(normal);
    m_toBitmapUnitLabel->SetFont(normal);
    label(m_restrictDensityLabel, normal, "IDS_OPTI_ND_OVER");
    label(m_toBitmapDensityLabel, normal, "IDS_OPTI_ND_OVER");
    label(m_resolutionLabel, normal, "IDS_DLG_RESOLUTION");
    label(m_type1Check, normal, "IDS_STAT_TYPE1_PS");
    label(m_trueTypeCheck, normal, "IDS_STAT_TRUETYPE");
    label(m_openTypeCheck, normal, "IDS_STAT_OPENTYPE");
    label(m_restrictCheck, normal, "IDS_OPTI_GRA_RESTRICT");
    label(m_toBitmapCheck, normal, "IDS_OPTI_GRA_TO_BMP");
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_resolutionUnitChoice, m_restrictWidthCtrl, m_toBitmapSizeCtrl,
             m_restrictDensityCtrl, m_toBitmapDensityCtrl, m_resolutionCtrl})
        w->SetFont(normal);
    m_resolutionUnitChoice->Clear();
    FillResolutionUnitChoice(m_resolutionUnitChoice);
    for (KVUIDbleCtrl* entry : {m_restrictDensityCtrl, m_toBitmapDensityCtrl}) {
        entry->fixedDecimals = false;
        entry->SetPrecision(3);
    }
    m_resolutionCtrl->fixedDecimals = false;
    m_resolutionCtrl->SetPrecision(1);
    for (KVUILenCtrl* entry : {m_restrictWidthCtrl, m_toBitmapSizeCtrl}) {
        entry->fixedLengthDecimals = false;
        // The length entries take their unit from the tool data, so that object must outlive them.
        entry->unitSource = m_data;
        entry->SetPrecision(3);
    }
    // Length entries hold points; their range is in points too.
    m_restrictWidthCtrl->SetRange(0.1, 1);
    // In points this is from about 1 mm up to 20 inches, since 72 points make an inch.
    m_toBitmapSizeCtrl->SetRange(3, 1440);
    m_restrictDensityCtrl->SetRange(0.001, 10);
    // A density of 0 is allowed here, whereas the entry above starts at 0.001.
    m_toBitmapDensityCtrl->SetRange(0, 10);
    SetResolutionRange();
}

// The bounds are kept per inch and converted to the unit of the entry. Which pair applies depends
// on m_unitPicked, which OnChoice sets when the user picks a unit, so the same record can meet
// different limits before and after a pick.
void PnlOptiText::SetResolutionRange() {
    const int unit = m_data ? m_data->resolutionUnit() : 0;
    const double least = m_unitPicked ? kPickedLeast : kBuiltLeast;
    const double most = m_unitPicked ? kPickedMost : kBuiltMost;
    m_resolutionCtrl->SetRange(optiTextShownReso(least, unit), optiTextShownReso(most, unit));
}

// Sets only the value. The callers that change the unit call SetResolutionRange first, so that the
// value meets limits in its own unit.
void PnlOptiText::ShowResolution() {
    if (const OptimizePara* p = m_data ? m_data->params() : nullptr)
        m_resolutionCtrl->SetValue(optiTextShownReso(p->convertReso, m_data->resolutionUnit()));
}

bool PnlOptiText::EnterPage() {
    ShowData();
    SetFocus();
    return true;
}

bool PnlOptiText::LeavePage() {
    CommitFocusedTextCtrl(this);
    return true;
}

void PnlOptiText::ShowData() {
    const OptimizePara* p = m_data ? m_data->params() : nullptr;
    if (p) {
        m_type1Check->SetValue(p->textType1);
        m_trueTypeCheck->SetValue(p->textTrueType);
        m_openTypeCheck->SetValue(p->textOpenType);
        m_restrictCheck->SetValue(p->shrinkOn);
        m_toBitmapCheck->SetValue(p->convertOn);
    }
    const int unit = m_data ? m_data->resolutionUnit() : 0;
    // Compares with 1 so that an unexpected unit selects the first entry, matching the
    // conversions, which treat it as per inch.
    m_resolutionUnitChoice->SetSelection(unit == 1 ? 1 : 0);
    // The unit may have changed on the images page: the range follows it before the value.
    SetResolutionRange();
    ShowResolution();
    // This call also shows the lengths and densities, which are not set anywhere else in this
    // method.
    UpdateUnits();
    UpdateControls(ControlsUpdate::Full);
}

// Replaces the inherited version, which calls ShowData. As ShowData calls this method, calling it
// back from here would never end.
void PnlOptiText::UpdateUnits() {
    const wxString name = optiTextUnitName(m_data ? m_data->lengthUnit() : -1);
    m_restrictUnitLabel->SetLabel(name);
    m_toBitmapUnitLabel->SetLabel(name);
    if (const OptimizePara* p = m_data ? m_data->params() : nullptr) {
        // The stored lengths are in points and do not change with the unit; setting them again
        // makes the entries show them in the new one.
        m_restrictWidthCtrl->SetValue(p->shrinkWidth);
        m_toBitmapSizeCtrl->SetValue(p->convertSize);
        m_restrictDensityCtrl->SetValue(p->shrinkDensity);
        m_toBitmapDensityCtrl->SetValue(p->convertDensity);
    }
    // The unit names differ in width, so the row is laid out again.
    Layout();
}

// The two graphics switches each govern their own entries, and without a record all five are
// disabled. The resolution unit choice is not among them, so it stays usable with conversion off.
void PnlOptiText::UpdateControls(ControlsUpdate) {
    const OptimizePara* p = m_data ? m_data->params() : nullptr;
    const bool shrink = p && p->shrinkOn;
    const bool convert = p && p->convertOn;
    m_restrictWidthCtrl->Enable(shrink);
    m_restrictDensityCtrl->Enable(shrink);
    m_toBitmapSizeCtrl->Enable(convert);
    m_toBitmapDensityCtrl->Enable(convert);
    m_resolutionCtrl->Enable(convert);
}

void PnlOptiText::OnCheckBox(wxCommandEvent& event) {
    if (!m_data || !m_data->params())
        return;
    OptimizePara* p = m_data->editParams();
    const bool on = event.IsChecked();
    switch (event.GetId()) {
    case 3917: p->textType1 = on; break;
    case 3918: p->textTrueType = on; break;
    case 3919: p->textOpenType = on; break;
    case 3920: p->shrinkOn = on; break;
    case 3921: p->convertOn = on; break;
    // An id that stored nothing must not reach the notification.
    default: return;
    }
    UpdateControls(ControlsUpdate::Full);
    NotifyChanged();
}

void PnlOptiText::OnChoice(wxCommandEvent& event) {
    event.Skip();
    if (event.GetId() != kOptiTextResolutionUnit || !m_data)
        return;
    const int unit = m_resolutionUnitChoice->GetSelection() == 1 ? 1 : 0;
    // The order matters: SetResolutionRange reads both this flag and the unit from the tool data,
    // and ShowResolution needs the unit too. The panel is not notified, because the record's
    // resolution stays the same per inch.
    m_unitPicked = true;
    m_data->SetResolutionUnit(unit);
    SetResolutionRange();
    ShowResolution();
}

void PnlOptiText::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    // The cast filters out windows that are not text entries. Unedited entries leave here as well,
    // so moving through the page changes nothing.
    auto* entry = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (!entry || !entry->IsModified() || !m_data || !m_data->params())
        return;
    OptimizePara* p = m_data->editParams();
    if (entry == m_restrictDensityCtrl) {
        p->shrinkDensity = m_restrictDensityCtrl->GetValue();
        m_restrictDensityCtrl->SetValue(p->shrinkDensity);
    } else if (entry == m_toBitmapDensityCtrl) {
        p->convertDensity = m_toBitmapDensityCtrl->GetValue();
        m_toBitmapDensityCtrl->SetValue(p->convertDensity);
    } else if (entry == m_resolutionCtrl) {
        // The one entry here that needs converting: 100 per cm is stored as 254 per inch.
        // ShowResolution then shows the stored value again.
        p->convertReso = optiTextStoredReso(m_resolutionCtrl->GetValue(), m_data->resolutionUnit());
        ShowResolution();
    } else if (entry == m_restrictWidthCtrl) {
        // No conversion is needed, because the length entry returns points whatever unit it shows.
        // Setting the value again shows it in the entry's own format.
        p->shrinkWidth = m_restrictWidthCtrl->GetValue();
        m_restrictWidthCtrl->SetValue(p->shrinkWidth);
    } else if (entry == m_toBitmapSizeCtrl) {
        p->convertSize = m_toBitmapSizeCtrl->GetValue();
        m_toBitmapSizeCtrl->SetValue(p->convertSize);
    } else {
        return;
    }
    // Clears the mark so that the next loss of focus without typing does not store and notify
    // again.
    entry->SetModified(false);
    NotifyChanged();
}
