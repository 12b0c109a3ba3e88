// The geometry tool's grid-set editor.
#include "tools/geometry/dlg_geom_aux_line.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include <string>

#include "base/fixed_point.h"
#include "settings/grid_data.h"
#include "tools/geometry/geom_set_save.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// The tooltip keys of one axis and order: the sequence caption, field 1, field 2, the odd
// fields from 3 and the even fields from 4.
struct AuxOrderTips {
    const char* caption;
    const char* first;
    const char* second;
    const char* odd;
    const char* even;
};

// The first index is the axis (0 for X, 1 for Y), the second the order as the sequence choice
// lists it: from the near side, from the far side, alternating. In the alternating rows fields 1
// and 2 each get a first-line text, because each starts the count from its own side.
const AuxOrderTips kAuxTips[2][3] = {
    {{"IDS_GeoAuxFromLeftTip", "IDS_GeoAuxFromLeftText1Tip", "IDS_GeoAuxFromLeftTextNTip",
      "IDS_GeoAuxFromLeftTextNTip", "IDS_GeoAuxFromLeftTextNTip"},
     {"IDS_GeoAuxFromRightTip", "IDS_GeoAuxFromRightText1Tip", "IDS_GeoAuxFromRightTextNTip",
      "IDS_GeoAuxFromRightTextNTip", "IDS_GeoAuxFromRightTextNTip"},
     {"IDS_GeoAuxAlternFromLeftTip", "IDS_GeoAuxFromLeftText1Tip", "IDS_GeoAuxFromRightText1Tip",
      "IDS_GeoAuxFromLeftTextNTip", "IDS_GeoAuxFromRightTextNTip"}},
    {{"IDS_GeoAuxFromBottomTip", "IDS_GeoAuxFromBottomText1Tip", "IDS_GeoAuxFromBottomTextNTip",
      "IDS_GeoAuxFromBottomTextNTip", "IDS_GeoAuxFromBottomTextNTip"},
     {"IDS_GeoAuxFromTopTip", "IDS_GeoAuxFromTopText1Tip", "IDS_GeoAuxFromTopTextNTip",
      "IDS_GeoAuxFromTopTextNTip", "IDS_GeoAuxFromTopTextNTip"},
     {"IDS_GeoAuxAlternFromBottomTip", "IDS_GeoAuxFromBottomText1Tip", "IDS_GeoAuxFromTopText1Tip",
      "IDS_GeoAuxFromBottomTextNTip", "IDS_GeoAuxFromTopTextNTip"}}};

} // namespace

DlgGeomAuxLine::DlgGeomAuxLine(wxWindow* parent, GridData* grid)
    : RCAuxLines(parent), grid_(grid) {
    // Index i here must match index i of the grid's distance arrays, since ShowDistances and
    // OnKillFocus pair them by position. The arrays are filled before InitControls, which already
    // loops over them.
    xFields = {m_valueX1, m_valueX2, m_valueX3, m_valueX4,  m_valueX5,  m_valueX6,
               m_valueX7, m_valueX8, m_valueX9, m_valueX10, m_valueX11, m_valueX12};
    yFields = {m_valueY1, m_valueY2, m_valueY3, m_valueY4,  m_valueY5,  m_valueY6,
               m_valueY7, m_valueY8, m_valueY9, m_valueY10, m_valueY11, m_valueY12};
    InitControls();
    // The handlers sit on the dialog itself and receive the command events that travel up from its
    // children, so they tell the controls apart by id.
    Bind(wxEVT_BUTTON, &DlgGeomAuxLine::OnButton, this);
    Bind(wxEVT_CHOICE, &DlgGeomAuxLine::OnChoiceEvent, this);
    Bind(wxEVT_CHECKBOX, &DlgGeomAuxLine::OnCheck, this);
    GetSizer()->Fit(this);
    Layout();
}

void DlgGeomAuxLine::InitControls() {
    const std::string name = grid_ ? grid_->GetCurrentSetName() : std::string();
    SetTitle(AppWxText("IDS_STAT_HELP_LINES") + ": " + wxString::FromUTF8(name));
    SetDialogFontOfChildren(this);
    m_labelX->SetToolTip(AppWxText("IDS_GeoAuxXTip"));
    m_labelY->SetToolTip(AppWxText("IDS_GeoAuxYTip"));
    for (wxStaticText* t : {m_labelSequenceX, m_labelSequenceY})
        t->SetLabel(AppWxText("IDS_STAT_SEQUENCE"));
    for (wxStaticText* t : {m_labelMirrorX, m_labelMirrorY}) {
        t->SetLabel(AppWxText("IDS_STAT_MIRROR"));
        t->SetToolTip(AppWxText("IDS_GeoAuxMirrorTip"));
    }
    for (wxCheckBox* c : {m_checkRepeatX, m_checkRepeatY})
        c->SetLabel(AppWxText("IDS_GeoLineRepeat"));
    // The order of the entries is a contract: the selected index is stored unchanged as xOrder or
    // yOrder and also picks the row of kAuxTips. Moving an entry would change the meaning of
    // stored grids.
    m_choiceSequenceX->Clear();
    for (const char* key : {"IDS_STAT_FROM_LEFT", "IDS_STAT_FROM_RIGHT", "IDS_STAT_ALTERNATE"})
        m_choiceSequenceX->Append(AppWxText(key));
    m_choiceSequenceY->Clear();
    for (const char* key : {"IDS_STAT_FROM_BOTTOM", "IDS_STAT_FROM_TOP", "IDS_STAT_ALTERNATE"})
        m_choiceSequenceY->Append(AppWxText(key));
    // The index is stored as the mirror value, so 0 is off, 1 is odd and 2 is even.
    for (wxChoice* c : {m_choiceMirrorX, m_choiceMirrorY}) {
        c->Clear();
        for (const char* key : {"IDS_STAT_OFF", "IDS_Page_Odd", "IDS_Page_Even"})
            c->Append(AppWxText(key));
    }
    m_buttonSaveAs->SetLabel(AppWxText("IDS_BUTT_SAVE_AS"));
    m_buttonSave->SetLabel(AppWxText("IDS_BUTT_SAVE_CLOSE"));
    m_buttonReset->SetLabel(AppWxText("IDS_STAT_RESET"));
    m_buttonCancel->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
    // One metre in the grid's unit is the longest distance.
    const int unit = grid_ ? grid_->lengthUnit() : 0;
    // A unit outside 0 to 4 falls back to points, where the limit comes to about 2834.6.
    const double metre = ConvertLength(1000, kUnitMM, unit >= 0 && unit <= 4 ? unit : kUnitPoint);
    for (auto* fields : {&xFields, &yFields})
        for (KVUIDbleCtrl* f : *fields) {
            // Precision and range are set before ShowDistances fills in the values further down.
            f->SetPrecision(1);
            f->SetRange(0, metre);
        }
    if (grid_) {
        m_checkRepeatX->SetValue(grid_->xRepeat);
        m_checkRepeatY->SetValue(grid_->yRepeat);
        m_choiceSequenceX->SetSelection(grid_->xOrder);
        m_choiceSequenceY->SetSelection(grid_->yOrder);
        m_choiceMirrorX->SetSelection(grid_->xMirror);
        m_choiceMirrorY->SetSelection(grid_->yMirror);
    }
    SetOrderTips(true);
    SetOrderTips(false);
    // Saving overwrites the current set, so it needs a grid that has at least one named set.
    m_buttonSave->Enable(grid_ && !grid_->setNames().empty());
    // The fields are filled first, then the buttons and choices are matched to whether the grid
    // holds distances.
    ShowDistances();
    UpdateControls(ControlsUpdate::Full);
}

void DlgGeomAuxLine::SetOrderTips(bool xAxis) {
    const int order = grid_ ? (xAxis ? grid_->xOrder : grid_->yOrder) : 0;
    // An order outside 0 to 2 is treated as 0, which keeps the lookup inside the table. A missing
    // grid gets the same texts.
    const AuxOrderTips& tips = kAuxTips[xAxis ? 0 : 1][order >= 0 && order <= 2 ? order : 0];
    (xAxis ? m_labelSequenceX : m_labelSequenceY)->SetToolTip(AppWxText(tips.caption));
    auto& fields = xAxis ? xFields : yFields;
    for (size_t i = 0; i < fields.size(); ++i) {
        // The index counts from zero while the keys count fields from one: i = 2 is field 3 and
        // takes the odd key, i = 3 is field 4 and takes the even key.
        const char* key = i == 0 ? tips.first : i == 1 ? tips.second : i % 2 == 0 ? tips.odd
                                                                                  : tips.even;
        fields[i]->SetToolTip(AppWxText(key));
    }
}

void DlgGeomAuxLine::ShowDistances() {
    if (!grid_)
        return;
    const int xCount = grid_->GetXCount(), yCount = grid_->GetYCount();
    for (int i = 0; i < GridData::kMaxDistances; ++i) {
        const double x = grid_->xDistances[i], y = grid_->yDistances[i];
        // Zero is shown as an empty field, as is any place past the axis' count. With a count of 3
        // and distances 10, 0 and 5, the fields read 10, blank, 5, and the other nine are blank.
        if (i < xCount && x != 0)
            xFields[static_cast<size_t>(i)]->SetValue(x);
        else
            xFields[static_cast<size_t>(i)]->ChangeValue(wxEmptyString);
        if (i < yCount && y != 0)
            yFields[static_cast<size_t>(i)]->SetValue(y);
        else
            yFields[static_cast<size_t>(i)]->ChangeValue(wxEmptyString);
    }
}

void DlgGeomAuxLine::UpdateControls(ControlsUpdate) {
    const bool inUse = grid_ && (grid_->GetXCount() > 0 || grid_->GetYCount() > 0);
    // The Reset button stands for the whole group: if it already has the wanted state, nothing is
    // switched. This holds only as long as the six controls are enabled and disabled together. The
    // mirror choices are not part of the group.
    if (m_buttonReset->IsEnabled() == inUse)
        return;
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_buttonSaveAs, m_buttonReset,
                                                         m_choiceSequenceX, m_choiceSequenceY,
                                                         m_checkRepeatX, m_checkRepeatY})
        w->Enable(inUse);
}

template <typename Change> void DlgGeomAuxLine::ChangeGrid(Change change) {
    // The first call has to come before the change, while the grid still holds the values of the
    // lines on screen; afterwards their old positions would be lost. Callers check grid_
    // beforehand. The change runs before this method returns, so its lambda may capture locals by
    // reference.
    grid_->InvalidateGrid(ViewRedraw::Later);
    change();
    grid_->InvalidateGrid(ViewRedraw::Now);
}

void DlgGeomAuxLine::OnKillFocus(wxFocusEvent& event) {
    // Skipped at once, so the control's own focus handling runs on every path, including the early
    // return.
    event.Skip();
    auto* field = dynamic_cast<KVUIDbleCtrl*>(event.GetEventObject());
    if (!grid_ || !field || !field->IsModified())
        return;
    const double value = field->GetValue();
    // Clearing the flag keeps a later loss of focus without typing from writing and redrawing
    // again.
    field->SetModified(false);
    for (int i = 0; i < GridData::kMaxDistances; ++i) {
        // The field is recognised by its pointer, which gives both axis and index. It occurs in
        // one place only, so the loop stops after the first match.
        double* target = field == xFields[static_cast<size_t>(i)]   ? &grid_->xDistances[i]
                         : field == yFields[static_cast<size_t>(i)] ? &grid_->yDistances[i]
                                                                    : nullptr;
        if (!target)
            continue;
        ChangeGrid([&] { *target = value; });
        // Follows the same rule as ShowDistances: a typed 0 is stored as 0 but leaves the field
        // blank. Other values are set again from the number that was read.
        if (value == 0)
            field->ChangeValue(wxEmptyString);
        else
            field->SetValue(value);
        break;
    }
    // The edit may have added the first distance or removed the last one, which decides whether
    // the group is enabled.
    UpdateControls(ControlsUpdate::Full);
}

void DlgGeomAuxLine::OnCheck(wxCommandEvent& event) {
    if (!grid_)
        return;
    // 1940 is the repeat box of the X axis and 1943 that of the Y axis; other ids change nothing.
    if (event.GetId() == 1940)
        ChangeGrid([&] { grid_->xRepeat = event.IsChecked(); });
    else if (event.GetId() == 1943)
        ChangeGrid([&] { grid_->yRepeat = event.IsChecked(); });
}

void DlgGeomAuxLine::OnChoiceEvent(wxCommandEvent& event) {
    event.Skip();
    if (!grid_)
        return;
    // A field still being edited is committed before the choice is applied, so the redraw covers
    // both changes.
    CommitFocusedTextCtrl(this);
    const int selection = event.GetSelection();
    switch (event.GetId()) {
    case 1939:
        ChangeGrid([&] { grid_->xOrder = selection; });
        // Only a new order changes the tooltips, because it moves the side from which each field
        // counts; the mirror cases below need no such update.
        SetOrderTips(true);
        break;
    case 1942:
        ChangeGrid([&] { grid_->yOrder = selection; });
        SetOrderTips(false);
        break;
    case 1941:
        ChangeGrid([&] { grid_->xMirror = selection; });
        break;
    case 1944:
        ChangeGrid([&] { grid_->yMirror = selection; });
        break;
    default:
        break;
    }
}

void DlgGeomAuxLine::SaveAs() {
    // The current name is offered as the preset. The checks are left at their defaults, so this
    // editor adds no conditions of its own.
    const GeomSaveAs saved =
        RunGeomSaveAs(this, grid_, grid_->GetCurrentSetName(), GeomSaveAsChecks{});
    // Only a written set ends the dialog; a refusal keeps it open with its message.
    if (saved == GeomSaveAs::Written)
        EndModal(kSaveAsId);
}

void DlgGeomAuxLine::OnButton(wxCommandEvent& event) {
    event.Skip(false);
    // Committed before the switch, so that Save and Save As include a number whose field still has
    // the focus.
    CommitFocusedTextCtrl(this);
    if (!grid_)
        return;
    switch (event.GetId()) {
    case kResetId:
        // The grid is cleared first because the two calls after it read their state from it: the
        // fields go blank and the group is disabled.
        ChangeGrid([&] { grid_->ClearDistances(); });
        ShowDistances();
        UpdateControls(ControlsUpdate::Full);
        break;
    case kSaveId:
        // A write failure is reported by the grid itself (message 57 with the path).
        grid_->SelectSetByName(nullptr);
        EndModal(kSaveId);
        break;
    case kSaveAsId:
        SaveAs();
        break;
    case wxID_CANCEL:
        EndModal(wxID_CANCEL);
        break;
    default:
        // Takes back the Skip(false) from the top, so buttons unknown to this dialog reach other
        // handlers.
        event.Skip();
        break;
    }
}
