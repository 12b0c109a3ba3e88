// The object-control tool's geometry page.
#include "tools/object_control/pnl_obj_geom.h"

#include <wx/choice.h>

#include <cmath>

#include "base/config_file.h"
#include "settings/layer_data.h"
#include "tools/object_control/dlg_dash_mode.h"
#include "toolui/app_text_wx.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// Font and text are set together because the static labels share this pattern; the key is looked
// up by AppWxText, so no visible text is written in this code.
void objGeomLabel(wxWindow* w, const wxFont& font, const char* key) {
    w->SetFont(font);
    w->SetLabel(AppWxText(key));
}

// The nearest whole number, halves up; a value that would round to 0 stays as it is (a side of
// 0 makes no box).
double objGeomRounded(double v) {
    // For example 2.5 gives 3 and 2.4 gives 2, while 0.3 would floor to 0 and is therefore
    // returned as 0.3.
    const double r = std::floor(v + 0.5);
    return r == 0 ? v : r;
}

// The function-local static is built on first use, so the seam can be set at any moment, even
// during static initialisation. An empty function means the real dialog is shown.
PnlObjGeom::DashSeam& objGeomDashSeam() {
    static PnlObjGeom::DashSeam seam;
    return seam;
}

// Passed as a plain function pointer to the factory registration, so its signature must stay as it
// is. The page becomes a child window of parent, which deletes it.
ObjPage* makeObjGeomPage(wxWindow* parent, LayerData* data) {
    return new PnlObjGeom(parent, data);
}

// The panel finds the page through its factory (it includes no page).
const bool objGeomRegistered =
    (RegisterObjPageFactory(ObjPage::kGeometryPage, &makeObjGeomPage), true);

} // namespace

// Setting an empty function brings the modal dialog back, because OnButtonClick tests the seam
// before it calls it.
void PnlObjGeom::SetDashSeam(DashSeam seam) {
    objGeomDashSeam() = std::move(seam);
}

// The data pointer may be null: the controls are still built and labelled, and the handlers then
// return without doing anything. The page only borrows the pointer and does not delete it.
PnlObjGeom::PnlObjGeom(wxWindow* parent, LayerData* data)
    : RCObjGeom(parent), DialogCommon(nullptr), m_data(data) {
    InitControls();
    Layout();
    GetSizer()->Fit(this);
}

// The check box can still be read here, since the child windows are destroyed later by the base
// class. InitControls reads the same key when the next page is built.
PnlObjGeom::~PnlObjGeom() {
    if (ConfigFile* settings = GlobalSettings())
        settings->SetLong(kProportionalKey, m_proportionalCheck->GetValue() ? 1 : 0);
}

// The results are string literals, so a caller may keep the pointer. A unit outside 0 to 4 gives
// an empty text instead of failing.
const char* PnlObjGeom::UnitText(int unit) {
    switch (unit) {
    case 0:
        return "mm";
    case 1:
        return "cm";
    case 2:
        return "pt";
    case 3:
        return "inch";
    case 4:
        return "um";
    default:
        return "";
    }
}

// Runs once from the constructor, before the first Layout, so that the sizer measures the final
// fonts and texts. The order of the items appended here is part of the logic: the handlers turn
// item numbers straight into codes.
void PnlObjGeom::InitControls() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    objGeomLabel(m_fillLabel, bold, "IDS_OBJ_FILL_CLIP");
    objGeomLabel(m_strokeLabel, bold, "IDS_STAT_STROKE");
    objGeomLabel(m_positionLabel, bold, "IDS_STAT_POSITION");
    objGeomLabel(m_sizeLabel, bold, "IDS_STAT_SIZE");
    objGeomLabel(m_scaleLabel, bold, "IDS_GeoScaleTitle");
    objGeomLabel(m_rotateLabel, bold, "IDS_RepPageRotate");
    objGeomLabel(m_ruleLabel, normal, "IDS_STAT_RULE");
    objGeomLabel(m_lineWeightLabel, normal, "IDS_STAT_LINE_WEI");
    objGeomLabel(m_lineJoinLabel, normal, "IDS_EDIT_LineJoin");
    objGeomLabel(m_miterLimitLabel, normal, "IDS_EDIT_Limit");
    objGeomLabel(m_lineEndLabel, normal, "IDS_STAT_LINE_END");
    m_posXLabel->SetFont(normal);
    m_posYLabel->SetFont(normal);
    // The list's type is spelled out because the controls have different classes, from which the
    // compiler could not deduce a common pointer type.
    for (wxWindow* w : std::initializer_list<wxWindow*>{
             m_lineWeightCtrl, m_miterLimitCtrl, m_posXCtrl, m_posYCtrl, m_widthCtrl, m_heightCtrl,
             m_scaleXCtrl, m_scaleYCtrl, m_rotationCtrl, m_unitLabel, m_dashedCheck,
             m_proportionalCheck, m_fillRuleChoice, m_lineJoinChoice, m_lineEndChoice, m_unitChoice,
             m_pageBoxChoice, m_dashButton})
        w->SetFont(normal);
    for (KVUINumberCtrl* e : std::initializer_list<KVUINumberCtrl*>{
             m_posXCtrl, m_posYCtrl, m_widthCtrl, m_heightCtrl, m_lineWeightCtrl, m_miterLimitCtrl,
             m_scaleXCtrl, m_scaleYCtrl, m_rotationCtrl}) {
        // Lengths and the miter limit get a precision of 2; the two scales and the rotation keep
        // the one their controls come with.
        e->fixedDecimals = false;
        if (e != m_scaleXCtrl && e != m_scaleYCtrl && e != m_rotationCtrl)
            e->SetPrecision(2);
    }
    m_scaleXCtrl->referenceValue = 1.0;
    m_scaleYCtrl->referenceValue = 1.0;
    m_lineWeightCtrl->SetRange(0, 999);
    m_miterLimitCtrl->SetRange(0, 100);
    // The limits are in the shown percentage, not in factors: 10 to 500 stands for factors 0.1 to
    // 5.
    m_scaleXCtrl->SetRange(10, 500);
    m_scaleYCtrl->SetRange(10, 500);
    m_rotationCtrl->SetRange(-360, 360);
    m_rotationCtrl->suffixText = wxString(wchar_t(0x00B0));
    m_dashedCheck->SetLabel(AppWxText("IDS_STAT_DASHED"));
    m_unitChoice->Clear();
    FillLengthUnitChoice(m_unitChoice);
    m_pageBoxChoice->Clear();
    FillPageBoxChoice(m_pageBoxChoice);
    // Without data there is no stored unit or page box, so both lists are filled but nothing is
    // selected here.
    if (m_data) {
        m_unitChoice->SetSelection(m_data->lengthUnit());
        m_pageBoxChoice->SetSelection(m_data->pageBoxKind());
    }
    m_lineJoinChoice->Clear();
    // Item 0 is bevel, 1 round and 2 miter, which is not the order of the join codes; JoinOfItem
    // and ItemOfJoin translate and must change along with this list.
    for (const char* key : {"IDS_EDIT_Bevel", "IDS_EDIT_Round", "IDS_EDIT_Miter"})
        m_lineJoinChoice->Append(AppWxText(key));
    m_lineEndChoice->Clear();
    // Here the item number is the line end code itself: OnChoice stores it untranslated, so the
    // order may not change.
    for (const char* key : {"IDS_STAT_TRUNCATED", "IDS_EDIT_Round", "IDS_STAT_ANGULAR"})
        m_lineEndChoice->Append(AppWxText(key));
    m_fillRuleChoice->Clear();
    // Item 1 has to stay the even-odd rule, since OnChoice passes "item is 1" to SetEvenOdd.
    for (const char* key : {"IDS_OBJ_NZW_RULE", "IDS_OBJ_EO_RULE"})
        m_fillRuleChoice->Append(AppWxText(key));
    auto tip = [](wxWindow* w, const char* key) { w->SetToolTip(AppWxText(key)); };
    tip(m_dashButton, "IDS_STAT_DASH_MODE_TIP");
    tip(m_objectRefPicker, "IDS_STAT_OBJ_REF_TIP");
    tip(m_pageRefPicker, "IDS_STAT_PAGE_REF_TIP");
    tip(m_proportionalCheck, "IDS_STAT_PROPORT");
    tip(m_pageBoxChoice, "IDS_STAT_POS_REL_TIP");
    // The box is ticked only if the read returns 0 and the value is positive; with no settings or
    // a failed read it stays as it was built.
    int32_t proportional = 0;
    if (ConfigFile* settings = GlobalSettings())
        if (settings->GetLong(kProportionalKey, proportional) == 0 && proportional > 0)
            m_proportionalCheck->SetValue(true);
    m_objectRefPicker->SetData(3, 3, 7, wxColour(64, 64, 255), KVUIBitArray::Cells::Single,
                               KVUIBitArray::Reclick::Ignored, nullptr);
    m_pageRefPicker->SetData(3, 3, 7, wxColour(0, 172, 0), KVUIBitArray::Cells::Single,
                             KVUIBitArray::Reclick::Ignored, nullptr);
    // The pickers call static functions, so the page itself travels as the handler data and is
    // cast back there.
    m_objectRefPicker->clickHandler = &PnlObjGeom::OnObjectRefPicked;
    m_objectRefPicker->clickHandlerData = this;
    m_pageRefPicker->clickHandler = &PnlObjGeom::OnPageRefPicked;
    m_pageRefPicker->clickHandlerData = this;
    // Three cells of 7 and one more pixel make 22 in each direction; the numbers must follow the
    // grid given to SetData above.
    m_objectRefPicker->SetMinSize(wxSize(3 * 7 + 1, 3 * 7 + 1));
    m_pageRefPicker->SetMinSize(wxSize(3 * 7 + 1, 3 * 7 + 1));
}

// Several methods ask this before they touch the placement fields, because during placing these
// hold the new object's point and not the selection's values.
bool PnlObjGeom::Pending() const {
    return m_data && m_data->polygonEditor() != nullptr;
}

bool PnlObjGeom::EnterPage() {
    ShowData();
    SetFocus();
    return true;
}

// Edits are applied when an entry loses the focus, so an entry that still has it is committed
// before the page is left.
bool PnlObjGeom::LeavePage() {
    CommitFocusedTextCtrl(this);
    return true;
}

void PnlObjGeom::ShowData() {
    if (!m_data)
        return;
    // While an object is being placed, the fields keep what ShowPendingPoint wrote into them.
    if (!Pending()) {
        ShowStroke(StrokeFields::All);
        ShowPlacement(TurnFields::Reset);
    }
    m_unitLabel->SetLabel(UnitText(m_data->lengthUnit()));
    Layout();
    // Toggled only if the stored point is not on yet, because the aim is to have it on, not to
    // flip it.
    if (!m_objectRefPicker->IsOn(m_data->objectRefPoint()))
        m_objectRefPicker->ToggleBit(m_data->objectRefPoint());
    if (!m_pageRefPicker->IsOn(m_data->pageRefPoint()))
        m_pageRefPicker->ToggleBit(m_data->pageRefPoint());
    // This comes after ShowStroke, which decides whether the fill rule, the miter limit and the
    // dash button make sense; UpdateControls can only narrow that decision.
    UpdateControls(ControlsUpdate::Full);
}

// The fill rule and its picture are refreshed whatever fields asks for. With nothing selected, the
// two number entries are emptied and the other controls keep their last state.
void PnlObjGeom::ShowStroke(StrokeFields fields) {
    if (!m_data || m_data->selectedCount() <= 0) {
        m_lineWeightCtrl->ChangeValue(wxEmptyString);
        m_miterLimitCtrl->ChangeValue(wxEmptyString);
        return;
    }
    int rule = 0;
    const bool changeable = m_data->GetEvenOdd(&rule);
    m_fillRuleChoice->Enable(changeable);
    m_fillRuleChoice->SetSelection(rule ? 1 : 0);
    // The two pictures have consecutive numbers: 375 for non-zero winding, 376 for even-odd.
    m_fillRuleBitmap->SetBitmap(LoadToolBitmap(kRuleImage + (rule ? 1 : 0)));
    double width = 0, miter = 0;
    int join = 0, cap = 0;
    m_data->GetLineStyle(&width, &join, &cap, &miter);
    m_lineWeightCtrl->SetValue(width);
    if (fields == StrokeFields::All) {
        m_miterLimitCtrl->SetValue(miter);
        // Join code 0 is the miter and selects item 2, code 1 is round and selects item 1, and
        // other codes select bevel, item 0.
        m_lineJoinChoice->SetSelection(ItemOfJoin(join));
        // A code outside the list is pulled to its nearest end, so 5 would select item 2.
        m_lineEndChoice->SetSelection(std::clamp(cap, 0, 2));
        // The miter limit has a meaning for mitred corners only, hence join code 0.
        m_miterLimitLabel->Enable(join == 0);
        m_miterLimitCtrl->Enable(join == 0);
        // Only the number of dashes is wanted here, so no place for phase and values is given.
        const int dashes = m_data->GetDash(nullptr, nullptr);
        m_dashedCheck->SetValue(dashes > 0);
        m_dashButton->Enable(dashes > 0);
    }
}

// If there is no placement to show, the scale and rotation entries are emptied too, whatever turn
// says.
void PnlObjGeom::ShowPlacement(TurnFields turn) {
    double x = 0, y = 0, w = 0, h = 0;
    if (!m_data || !m_data->GetSelectionPlacement(&x, &y, &w, &h)) {
        for (wxTextCtrl* e :
             std::initializer_list<wxTextCtrl*>{m_posXCtrl, m_posYCtrl, m_widthCtrl, m_heightCtrl,
                                                m_scaleXCtrl, m_scaleYCtrl, m_rotationCtrl})
            e->ChangeValue(wxEmptyString);
        return;
    }
    m_posXCtrl->SetValue(x);
    m_posYCtrl->SetValue(y);
    m_widthCtrl->SetValue(w);
    m_heightCtrl->SetValue(h);
    // Kept is for changes of the unit or a reference point, which alter the position's numbers but
    // neither scale nor turn the selection.
    if (turn == TurnFields::Reset) {
        double sx = 1, sy = 1;
        m_data->GetScaleFactors(&sx, &sy);
        m_scaleXCtrl->SetValue(sx, KVUIPercentCtrl::ValueKind::Absolute);
        m_scaleYCtrl->SetValue(sy, KVUIPercentCtrl::ValueKind::Absolute);
        // The rotation is relative: after a turn by 30 the entry goes back to 0, and entering 30
        // again turns by another 30.
        m_rotationCtrl->SetValue(0.0);
    }
}

void PnlObjGeom::UpdateControls(ControlsUpdate) {
    const bool pending = Pending();
    const bool active = m_data && m_data->selectedCount() > 0 && !pending && m_data->CanRun();
    const bool editable = active && m_data->CanEditGeometry();
    // The control's present state is part of the condition, so this line can switch it off but
    // never on again; ShowStroke does that. The dash button and the miter limit work in the same
    // way.
    m_fillRuleChoice->Enable(active && m_fillRuleChoice->IsEnabled());
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_lineWeightCtrl, m_dashedCheck,
                                                        m_lineJoinChoice, m_lineEndChoice})
        w->Enable(editable);
    m_dashButton->Enable(editable && m_dashButton->IsEnabled());
    m_miterLimitCtrl->Enable(editable && m_miterLimitCtrl->IsEnabled());
    // The position also stays open while an object is being placed, as its point can be typed;
    // OnKillFocus then hands it to SetEditPosition.
    m_posXCtrl->Enable(active || pending);
    m_posYCtrl->Enable(active || pending);
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_widthCtrl, m_heightCtrl, m_scaleXCtrl,
                                                        m_rotationCtrl, m_proportionalCheck})
        w->Enable(active);
    // With proportional scaling the vertical factor follows the horizontal one, so its entry is
    // locked.
    m_scaleYCtrl->Enable(active && !m_proportionalCheck->GetValue());
}

void PnlObjGeom::OnChoice(wxCommandEvent& event) {
    if (!m_data)
        return;
    // The busy cursor is switched off again near the end, so no branch in between may return
    // early.
    ShowBusyCursor(true);
    const bool pending = Pending();
    const int n = event.GetSelection();
    auto* source = event.GetEventObject();
    if (source == m_fillRuleChoice) {
        m_data->SetEvenOdd(n == 1);
        ShowStroke(StrokeFields::WeightOnly);
    } else if (source == m_lineJoinChoice || source == m_lineEndChoice) {
        double width = 0, miter = 0;
        int join = 0, cap = 0;
        // SetLineStyle takes all four values at once. The current ones are read first, so that
        // changing the join or the end leaves weight and miter limit alone.
        m_data->GetLineStyle(&width, &join, &cap, &miter);
        if (source == m_lineJoinChoice)
            join = JoinOfItem(n);
        else
            cap = n;
        m_data->SetLineStyle(width, join, cap, miter);
        ShowStroke(StrokeFields::All);
    } else if (source == m_unitChoice) {
        m_data->SetLengthUnit(n);
        if (!pending)
            ShowPlacement(TurnFields::Kept);
        // The line weight is shown in the length unit as well, so its number has to change with
        // the unit.
        ShowStroke(StrokeFields::WeightOnly);
        m_unitLabel->SetLabel(UnitText(n));
        Layout();
    } else if (source == m_pageBoxChoice) {
        m_data->SetPageBox(n);
        if (!pending)
            ShowPlacement(TurnFields::Kept);
    }
    ShowBusyCursor(false);
    NotifyChanged();
}

void PnlObjGeom::OnKillFocus(wxFocusEvent& event) {
    // The native control needs the focus event too, so it is passed on before anything else can
    // return.
    event.Skip();
    auto* entry = dynamic_cast<KVUINumberCtrl*>(event.GetEventObject());
    // An entry that was only passed through is not applied; otherwise its shown, rounded number
    // would replace the exact value.
    if (!entry || !entry->IsModified() || !m_data)
        return;
    const bool proportional = m_proportionalCheck->GetValue();
    const bool pending = Pending();
    if (entry == m_lineWeightCtrl || entry == m_miterLimitCtrl) {
        double width = 0, miter = 0;
        int join = 0, cap = 0;
        m_data->GetLineStyle(&width, &join, &cap, &miter);
        if (entry == m_lineWeightCtrl)
            width = m_lineWeightCtrl->GetValue();
        else
            miter = m_miterLimitCtrl->GetValue();
        m_data->SetLineStyle(width, join, cap, miter);
        ShowStroke(StrokeFields::All);
    } else if (entry == m_scaleXCtrl || entry == m_scaleYCtrl) {
        const double sx = m_scaleXCtrl->GetAbsoluteValue();
        // With the switch on, the horizontal factor counts for both directions.
        const double sy = proportional ? sx : m_scaleYCtrl->GetAbsoluteValue();
        m_data->ScaleSelection(sx, sy);
        ShowPlacement(TurnFields::Reset);
    } else if (entry == m_rotationCtrl) {
        m_data->RotateSelection(m_rotationCtrl->GetValue());
        ShowPlacement(TurnFields::Reset);
    } else if (entry == m_posXCtrl || entry == m_posYCtrl || entry == m_widthCtrl ||
               entry == m_heightCtrl) {
        double x = 0, y = 0, w = 0, h = 0;
        // The present placement supplies the three values the user did not type, since
        // PlaceSelection takes all four.
        m_data->GetSelectionPlacement(&x, &y, &w, &h);
        const double v = entry->GetValue();
        if (entry == m_posXCtrl) {
            x = v;
        } else if (entry == m_posYCtrl) {
            y = v;
        } else if (entry == m_widthCtrl) {
            // A flat selection has no ratio to keep: its height stays.
            if (proportional && w != 0)
                h = objGeomRounded(v / w * h);
            w = v;
        } else {
            if (proportional && h != 0)
                w = objGeomRounded(v / h * w);
            h = v;
        }
        if (pending) {
            // The flags tell which axis was typed, so that the other one is not taken as given.
            m_data->SetEditPosition(x, y, entry == m_posXCtrl, entry == m_posYCtrl);
        } else if (m_data->selectedCount() > 0) {
            m_data->PlaceSelection(x, y, w, h);
            ShowPlacement(TurnFields::Reset);
            m_heightCtrl->SelectAll();
        }
    } else {
        return;
    }
    // Without this the next loss of focus could apply the same value a second time.
    entry->SetModified(false);
    NotifyChanged();
}

void PnlObjGeom::OnCheckBox(wxCommandEvent& event) {
    if (!m_data)
        return;
    if (event.GetEventObject() == m_dashedCheck) {
        const bool on = event.IsChecked();
        // Ticking the box sets a count of 1 and unticking it 0, both without values; the pattern
        // itself is edited through the dash button.
        m_data->SetDash(on ? 1 : 0, 0, nullptr);
        m_dashButton->Enable(on);
    } else if (event.GetEventObject() == m_proportionalCheck) {
        // Ticking the switch rescales nothing. The horizontal factor is used for both directions
        // from the next scale edit on.
        m_scaleYCtrl->Enable(!event.IsChecked());
    }
    NotifyChanged();
}

void PnlObjGeom::OnButtonClick(wxCommandEvent&) {
    if (!m_data)
        return;
    double phase = 0;
    double values[20] = {};
    int count = m_data->GetDash(&phase, values);
    // The dialog works on these local copies through the pointers, so cancelling it leaves the
    // tool data as it was.
    DlgDashMode dialog(GetParent(), &count, &phase, values,
                       wxString::FromUTF8(UnitText(m_data->lengthUnit())));
    const int result = objGeomDashSeam() ? objGeomDashSeam()(dialog) : dialog.ShowModal();
    if (result == wxID_OK) {
        m_data->SetDash(count, phase, values);
        ShowStroke(StrokeFields::All);
    }
    NotifyChanged();
}

void PnlObjGeom::ShowPlacementValues(double x, double y, double width, double height) {
    KVUIDbleCtrl* entries[4] = {m_posXCtrl, m_posYCtrl, m_widthCtrl, m_heightCtrl};
    const double v[4] = {x, y, width, height};
    for (int i = 0; i < 4; ++i) {
        // Compared with what the entry shows, so that the last of a run of values stays.
        const wxString before = entries[i]->GetText();
        // Update repaints the entry at once instead of waiting for the next paint event, so the
        // numbers keep up with a drag.
        entries[i]->SetValue(v[i]);
        if (entries[i]->GetText() != before)
            entries[i]->Update();
    }
}

void PnlObjGeom::ShowScaleValues(double sx, double sy) {
    m_scaleXCtrl->SetValue(sx, KVUIPercentCtrl::ValueKind::Absolute);
    m_scaleYCtrl->SetValue(sy, KVUIPercentCtrl::ValueKind::Absolute);
    m_scaleXCtrl->Update();
    m_scaleYCtrl->Update();
}

void PnlObjGeom::ClearPlacement() {
    for (wxTextCtrl* e :
         std::initializer_list<wxTextCtrl*>{m_posXCtrl, m_posYCtrl, m_widthCtrl, m_heightCtrl})
        e->ChangeValue(wxEmptyString);
}

void PnlObjGeom::ShowDragRect(const AVDevRect& rect) {
    double x = 0, y = 0, w = 0, h = 0;
    // If the rectangle cannot be turned into a placement, the entries keep their last values.
    if (m_data && m_data->GetRectPlacement(rect, &x, &y, &w, &h))
        ShowPlacementValues(x, y, w, h);
}

void PnlObjGeom::ShowPendingPoint(double x, double y, int hasX, int hasY) {
    if (hasX)
        m_posXCtrl->SetValue(x);
    else
        m_posXCtrl->ChangeValue(wxEmptyString);
    if (hasY)
        m_posYCtrl->SetValue(y);
    else
        m_posYCtrl->ChangeValue(wxEmptyString);
    m_posXCtrl->Update();
    m_posYCtrl->Update();
    // Width and height are emptied together, so testing one is enough, and later moves of the
    // pointer spare the repaint.
    if (!m_widthCtrl->GetText().empty()) {
        m_widthCtrl->ChangeValue(wxEmptyString);
        m_heightCtrl->ChangeValue(wxEmptyString);
        m_widthCtrl->Update();
        m_heightCtrl->Update();
    }
}

void PnlObjGeom::OnObjectRefPicked(void* page, int cell) {
    auto* self = static_cast<PnlObjGeom*>(page);
    if (!self || !self->m_data)
        return;
    self->m_data->SetObjectRefPoint(cell);
    // The position is measured from the new point and must be shown again; scale and rotation
    // entries are not affected.
    if (!self->Pending())
        self->ShowPlacement(TurnFields::Kept);
}

void PnlObjGeom::OnPageRefPicked(void* page, int cell) {
    auto* self = static_cast<PnlObjGeom*>(page);
    if (!self || !self->m_data)
        return;
    self->m_data->SetPageRefPoint(cell);
    // During placing the entries belong to the new object's point, so the new reference is stored
    // but the fields are not refilled.
    if (!self->Pending())
        self->ShowPlacement(TurnFields::Kept);
}
