// The geometry tool's format page.
#include "tools/geometry/pnl_geom_format.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include <algorithm>

#include "settings/geometry_data.h"
#include "settings/trfm_tool.h"
#include "tools/geometry/dlg_geometry.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/report_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

namespace {

// Scaling kinds.
constexpr int kFormatScalePage = 0;
// These values are what the model's scaleMode holds, and EnableGroup and GroupCheck take them as
// their kind. Renumbering them would change the meaning of a mode the model already holds.
constexpr int kFormatScaleContent = 1;
constexpr int kFormatFit = 2;
// No scaling at all: GroupCheck has no checkbox for it, so callers must expect null.
constexpr int kFormatNone = 3;

} // namespace

// Passes no traits, so the page asks for no clicks or cursor calls from the page view.
PnlGeomFormat::PnlGeomFormat(wxWindow* parent, DlgGeometry* owner)
    : RCGeomFormat(parent), PnlGeomCommon(owner, GeometryData::kModeFormat) {
    InitControls();
    Bind(wxEVT_CHECKBOX, &PnlGeomFormat::OnCheck, this);
    Bind(wxEVT_CHOICE, &PnlGeomFormat::OnChoiceEvent, this);
    Layout();
}

// One-time set-up: captions, choice items and entry ranges, then the model's present state.
// Without a model the captions and items are still there, and the values stay unset.
void PnlGeomFormat::InitControls() {
    SetDialogFontOfChildren(this);
    m_reorientCheck->SetLabel(AppWxText("IDS_STAT_ROTA_PG"));
    m_widthLabel->SetLabel(AppWxText("IDS_STAT_WIDTH"));
    m_heightLabel->SetLabel(AppWxText("IDS_STAT_HEIGHT"));
    m_scaleContentCheck->SetLabel(AppWxText("IDS_STAT_SCALE_CONT"));
    m_scaleContentCheck->SetToolTip(AppWxText("IDS_STAT_SCALE_CONT_TIP"));
    m_scalePageCheck->SetLabel(AppWxText("IDS_STAT_SCALE_PG"));
    m_scalePageCheck->SetToolTip(AppWxText("IDS_STAT_SCALE_TIP"));
    m_fitPageCheck->SetLabel(AppWxText("IDS_STAT_FIT_PG"));
    m_fitPageCheck->SetToolTip(AppWxText("IDS_STAT_SCALE_TIP"));
    m_basedOnLabel->SetLabel(AppWxText("IDS_STAT_BASED_ON"));
    m_reorientChoice->Clear();
    for (const char* key : {"IDS_GeoRotate90", "IDS_GeoRotate180", "IDS_GeoRotate270"})
        m_reorientChoice->Append(AppWxText(key));
    // The item position is the stored rotation. The three turns are 0 to 2; this loop adds 3 and 4
    // for portrait (clockwise, counterclockwise) and 5 and 6 for landscape; the flips follow as 7
    // and 8. A new item in between would shift the meaning of the stored numbers.
    for (const char* force : {"IDS_GeoForcePortrait", "IDS_GeoForceLandscape"})
        for (const char* turn : {"IDS_GeoClockwise", "IDS_GeoCounterClockwise"})
            m_reorientChoice->Append(AppWxText(force) + " " + AppWxText(turn));
    m_reorientChoice->Append(AppWxText("IDS_GeoFlipVert"));
    m_reorientChoice->Append(AppWxText("IDS_GeoFlipHoriz"));
    m_basedOnBoxChoice->Clear();
    FillPageBoxChoice(m_basedOnBoxChoice);
    for (KVUIPercentCtrl* e : {m_contentWidthPercentCtrl, m_contentHeightPercentCtrl,
                               m_pageWidthPercentCtrl, m_pageHeightPercentCtrl}) {
        // The four percent entries share one range, 10 to 500 percent.
        e->SetRange(10, 500);
        e->SetPrecision(4);
        // A reference of 1 makes 100 percent equal to the factor 1, so OnKillFocus turns a typed
        // 50 into 50 / 100 * 1.0 = 0.5.
        e->referenceValue = 1.0;
    }
    m_fitWidthCtrl->SetPrecision(4);
    m_fitHeightCtrl->SetPrecision(4);
    GeometryData* model = Data();
    if (!model)
        return;
    m_reorientChoice->SetSelection(std::clamp(model->rotation, 0, 8));
    m_basedOnBoxChoice->SetSelection(std::clamp(model->scaleBox, 0, 4));
    m_contentWidthPercentCtrl->SetValue(model->contentScaleX, KVUIPercentCtrl::ValueKind::Absolute);
    m_contentHeightPercentCtrl->SetValue(model->contentScaleY,
                                         KVUIPercentCtrl::ValueKind::Absolute);
    ShowPageScale();
    // The three ticks are derived from one scaleMode, so at most one of them is set, and none for
    // kFormatNone.
    m_scaleContentCheck->SetValue(model->scaleMode == kFormatScaleContent);
    m_scalePageCheck->SetValue(model->scaleMode == kFormatScalePage);
    m_fitPageCheck->SetValue(model->scaleMode == kFormatFit);
    m_reorientCheck->SetValue(model->rotationOn);
    m_reorientChoice->Enable(model->rotationOn);
    ShowFitSize();
}

// Maps a scaling kind to its checkbox, and gives null for kFormatNone or an unknown kind. Callers
// either test the result or rule those kinds out first.
wxCheckBox* PnlGeomFormat::GroupCheck(int kind) const {
    return kind == kFormatScaleContent ? m_scaleContentCheck
           : kind == kFormatScalePage  ? m_scalePageCheck
           : kind == kFormatFit        ? m_fitPageCheck
                                       : nullptr;
}

// The two directions are not symmetrical: disabling also unticks the group's checkbox, while
// enabling leaves the tick to the caller and moves the focus to the group's first entry. Callers
// that refresh the page should expect that focus change.
void PnlGeomFormat::EnableGroup(int kind, bool enable) {
    wxCheckBox* check = GroupCheck(kind);
    if (!check)
        return;
    wxWindow* first = nullptr;
    if (kind == kFormatScaleContent) {
        m_contentWidthPercentCtrl->Enable(enable);
        m_contentHeightPercentCtrl->Enable(enable);
        first = m_contentWidthPercentCtrl;
    } else if (kind == kFormatScalePage) {
        m_pageWidthPercentCtrl->Enable(enable);
        m_pageHeightPercentCtrl->Enable(enable);
        first = m_pageWidthPercentCtrl;
    } else {
        for (wxWindow* w : std::initializer_list<wxWindow*>{
                 m_fitWidthCtrl, m_fitHeightCtrl, m_fitSizeChoice, m_basedOnLabel,
                 m_basedOnBoxChoice, m_boxWidthText, m_boxHeightText})
            w->Enable(enable);
        first = m_fitWidthCtrl;
    }
    if (!enable) {
        check->SetValue(false);
    } else if (auto* entry = dynamic_cast<wxTextCtrl*>(first)) {
        // The entry is focused with its text selected, so the user can type a new value over the
        // old one right away.
        entry->SetFocus();
        entry->SelectAll();
    }
}

bool PnlGeomFormat::EnterPage() {
    GeometryData* model = Data();
    if (!model)
        return false;
    // Selects the mode only when another one is current, unlike the content page, which selects
    // its mode on every entry.
    if (model->mode != GeometryData::kModeFormat)
        model->SelectMode(GeometryData::kModeFormat);
    ShowValues();
    if (owner())
        owner()->SetButtonTips("IDS_GeoFormatApplyTip", "IDS_GeoFormatUndoTip");
    StartPageViewHandling();
    const bool doc = model->documentView() != nullptr;
    // The groups not in use go first, which also unticks them. The active group is enabled after
    // that, so the focus ends in its entry.
    for (int kind : {kFormatScaleContent, kFormatScalePage, kFormatFit})
        if (kind != model->scaleMode)
            EnableGroup(kind, false);
    if (doc && model->scaleMode != kFormatNone)
        EnableGroup(model->scaleMode, true);
    // EnableGroup does not tick when it enables, so the active group's checkbox is ticked here.
    if (doc && GroupCheck(model->scaleMode))
        GroupCheck(model->scaleMode)->SetValue(true);
    // Has an effect only if no window took the focus above, for instance when no scaling is
    // chosen.
    FocusWhenNone(m_reorientCheck);
    return true;
}

void PnlGeomFormat::ShowFitSize() {
    GeometryData* model = Data();
    if (!model)
        return;
    m_fitWidthCtrl->SetValue(model->fitWidth);
    m_fitHeightCtrl->SetValue(model->fitHeight);
}

void PnlGeomFormat::ShowPageScale() {
    GeometryData* model = Data();
    if (!model)
        return;
    m_pageWidthPercentCtrl->SetValue(model->pageScaleX, KVUIPercentCtrl::ValueKind::Absolute);
    m_pageHeightPercentCtrl->SetValue(model->pageScaleY, KVUIPercentCtrl::ValueKind::Absolute);
}

// Does more than show: a selection that differs from the model's box is passed on with
// SetScaleBox, and the page scale is then shown again. If nothing is selected, or the box is the
// same, the model is left alone and only the size texts are refreshed.
void PnlGeomFormat::ShowBasedOnBox() {
    GeometryData* model = Data();
    if (!model)
        return;
    const int kind = m_basedOnBoxChoice->GetSelection();
    if (kind >= 0 && kind != model->scaleBox) {
        model->SetScaleBox(kind);
        ShowPageScale();
    }
    // Read after SetScaleBox, so the size shown belongs to the box just chosen.
    const double* box = model->pageBoxes[std::clamp(model->scaleBox, 0, 4)];
    m_boxWidthText->SetLabel(GeomEntryText(box[2] - box[0]));
    m_boxHeightText->SetLabel(GeomEntryText(box[3] - box[1]));
    Layout();
}

void PnlGeomFormat::ShowValues() {
    GeometryData* model = Data();
    if (!model)
        return;
    // The list is built again on each refresh: item 0 stands for a typed size and the stored sets
    // follow it. clearFirst is false below so that the fill keeps item 0.
    m_fitSizeChoice->Clear();
    m_fitSizeChoice->Append(AppText("IDS_STAT_CUSTOMER").c_str());
    FillParameterSetChoice(m_fitSizeChoice, model, {.clearFirst = false});
    // Item 0 shifts the sets by one: set 2 is item 3, and -1, meaning no set, becomes item 0.
    m_fitSizeChoice->SetSelection(std::max(0, model->formatSet + 1));
    ShowFitSize();
    ShowBasedOnBox();
    ShowPageScale();
    const bool doc = model->documentView() != nullptr;
    // This checkbox's state stands for the whole page, so the block runs only when a document view
    // has come or gone.
    if (m_scaleContentCheck->IsEnabled() != doc) {
        m_scaleContentCheck->Enable(doc);
        m_scalePageCheck->Enable(doc);
        m_fitPageCheck->Enable(doc);
        m_reorientCheck->Enable(doc);
        m_reorientChoice->Enable(doc && model->rotationOn);
        // Without a document this also unticks the group, but scaleMode keeps its value. That is
        // how the next statement can put the tick back when a document returns.
        if (model->scaleMode != kFormatNone)
            EnableGroup(model->scaleMode, doc);
        if (doc && GroupCheck(model->scaleMode))
            GroupCheck(model->scaleMode)->SetValue(true);
        if (!doc) {
            // ChangeValue replaces the text without sending a text event, so emptying the entries
            // does not look like typing. The model keeps its scale factors.
            m_pageWidthPercentCtrl->ChangeValue(wxEmptyString);
            m_pageHeightPercentCtrl->ChangeValue(wxEmptyString);
        }
    }
    UpdateOwnerButtons();
}

// Percentages have no unit, so only the fit size and the box size are shown again.
void PnlGeomFormat::OnUnitChanged() {
    ShowFitSize();
    ShowBasedOnBox();
}

bool PnlGeomFormat::AfterApply() {
    // Shows the box size from the model's current page boxes; the typed values and the ticks stay
    // as the user left them.
    ShowBasedOnBox();
    return true;
}

bool PnlGeomFormat::AfterUndo() {
    ShowBasedOnBox();
    return true;
}

// A turn or any one of the scalings is enough on its own to allow an Apply.
bool PnlGeomFormat::CanApply() {
    return m_reorientCheck->GetValue() || m_scaleContentCheck->GetValue() ||
           m_scalePageCheck->GetValue() || m_fitPageCheck->GetValue();
}

void PnlGeomFormat::OnCheck(wxCommandEvent& event) {
    GeometryData* model = Data();
    if (!model)
        return;
    const int id = event.GetId();
    if (id == 2338) {
        model->rotationOn = m_reorientCheck->GetValue();
        m_reorientChoice->Enable(model->rotationOn);
    } else if (id == 2340 || id == 2343 || id == 2346) {
        const bool on = event.IsChecked();
        const int old = model->scaleMode;
        // The three scalings exclude each other, so the old group is closed before the new one
        // opens. This also covers unticking the active group, which then leaves none open.
        if (old != kFormatNone)
            EnableGroup(old, false);
        // Unticking gives kFormatNone whichever box sent the event; ticking 2340 gives content,
        // 2343 page and 2346 fit.
        const int kind = !on ? kFormatNone
                         : id == 2340 ? kFormatScaleContent
                         : id == 2343 ? kFormatScalePage
                                      : kFormatFit;
        model->scaleMode = kind;
        if (kind == kFormatFit) {
            // Fitting is measured against the chosen box, so the model gets it before the page
            // scale is shown. No selection, -1, counts as box 0.
            model->SetScaleBox(std::max(0, m_basedOnBoxChoice->GetSelection()));
            ShowPageScale();
        }
        if (kind != kFormatNone) {
            // Ticked explicitly, since EnableGroup changes a tick only when it disables.
            GroupCheck(kind)->SetValue(true);
            EnableGroup(kind, true);
        }
    }
    UpdateOwnerButtons();
}

void PnlGeomFormat::OnChoiceEvent(wxCommandEvent& event) {
    GeometryData* model = Data();
    if (!model)
        return;
    switch (event.GetId()) {
    case 2339:
        model->rotation = m_reorientChoice->GetSelection();
        break;
    case 2347: {
        const int item = m_fitSizeChoice->GetSelection();
        // Item 3 asks for set 2. If the model turns the set down, the report list gets a warning
        // with the set's name, and the choice goes back to the set the model still has. The name
        // is read before that, while the item is still selected.
        if (item > 0 && !model->SelectFormatSet(item - 1)) {
            const std::string name = m_fitSizeChoice->GetString(item).utf8_string();
            if (ToolRunContext* run = model->runContext(); run && run->reportList)
                run->reportList->AddMessage(kReportWarning, "IDS_GeoFixedMargin", name.c_str());
            m_fitSizeChoice->SetSelection(std::max(0, model->formatSet + 1));
        }
        // Runs in either case, so the sizes and the page scale match what the model holds now.
        ShowFitSize();
        ShowPageScale();
        break;
    }
    case 2350:
        // Passes the new box to the model as well as showing its size.
        ShowBasedOnBox();
        ShowPageScale();
        break;
    default:
        event.Skip();
        return;
    }
    UpdateOwnerButtons();
}

void PnlGeomFormat::OnMouseWheel(wxMouseEvent&) {
    // Swallowed: the wheel never changes the format set or the box.
}

void PnlGeomFormat::OnKillFocus(wxFocusEvent& event) {
    // Skipped before any return, so the control's own focus handling runs in every case.
    event.Skip();
    GeometryData* model = Data();
    // The cast is to the common number type because both the percent and the length entries arrive
    // here; the ids below tell them apart.
    auto* entry = dynamic_cast<KVUINumberCtrl*>(event.GetEventObject());
    if (!model || !entry || !entry->IsModified())
        return;
    // The typed value is read before the entry counts as taken over.
    const double typed = entry->GetValue();
    entry->SetModified(false);
    switch (entry->GetId()) {
    case 2341:
        // The width entry sets both factors and the height entry only its own. Typing 80 as width
        // gives 0.8 for both; typing 90 as height afterwards leaves 0.8 by 0.9. So an uneven scale
        // is entered width first.
        model->contentScaleX = model->contentScaleY = typed / 100 * m_contentWidthPercentCtrl->referenceValue;
        m_contentHeightPercentCtrl->SetValue(model->contentScaleY,
                                             KVUIPercentCtrl::ValueKind::Absolute);
        // Tabbing on to the height finds its text selected, ready to be replaced or kept.
        m_contentHeightPercentCtrl->SelectAll();
        break;
    case 2342:
        model->contentScaleY = typed / 100 * m_contentHeightPercentCtrl->referenceValue;
        break;
    case 2344:
        // Works as for the content: the width sets both factors, and the height can then be
        // changed alone.
        model->pageScaleX = model->pageScaleY = typed / 100 * m_pageWidthPercentCtrl->referenceValue;
        m_pageHeightPercentCtrl->SetValue(model->pageScaleY, KVUIPercentCtrl::ValueKind::Absolute);
        m_pageHeightPercentCtrl->SelectAll();
        break;
    case 2345:
        model->pageScaleY = typed / 100 * m_pageHeightPercentCtrl->referenceValue;
        break;
    case 2348:
    case 2349: {
        const int unit = model->lengthUnit();
        // The limits are 3 and 14400 points, converted first because the typed value is in the
        // model's unit. With points as the unit, a typed 2 becomes 3.
        const double value =
            std::clamp(typed, TrfmTool::fromPoints(3, unit),
                       TrfmTool::fromPoints(14400, unit));
        if (entry->GetId() == 2348) {
            // A typed width keeps the proportion, so the height may change with it; a typed height
            // leaves the width free. Both are shown again from the model, which also puts a
            // clamped value into the entry.
            model->SetFitWidth(value, GeometryData::Proportion::Kept);
            ShowFitSize();
            ShowPageScale();
            m_fitHeightCtrl->SelectAll();
        } else {
            model->SetFitHeight(value, GeometryData::Proportion::Free);
            ShowFitSize();
            ShowPageScale();
        }
        // A typed size no longer stands for a stored set, so the set is dropped and the choice
        // goes to item 0.
        if (model->formatSet >= 0) {
            model->formatSet = -1;
            m_fitSizeChoice->SetSelection(0);
        }
        break;
    }
    default:
        return;
    }
    UpdateOwnerButtons();
}
