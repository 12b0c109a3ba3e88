/*
 * Lets the user set the counts, distances, directions and record mapping of the copies in a modal
 * dialog. Construction loads the preferences into members and controls; afterwards a focus event
 * of an entry copies its value into a member, and a direction button flips a flag. OK writes the
 * members back before the dialog ends, while Cancel and closing the window end it without saving.
 * The caller takes the result from the getters while the dialog object still exists, because the
 * mapping is read straight from the choice control.
 */
#include "barcode_editor/dlg_step_and_repeat.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include "base/preferences.h"
#include "infra/dbg_client.h"
#include "view/qvx_int_ctrl.h"
#include "view/qvx_len_ctrl.h"
#include "view/qvx_system.h"

namespace {

// 100 mm in points: 100 / 25.4 * 72 = 283.46. It lies inside kMinDistance..kMaxDistance, so the
// clamp on loading leaves it unchanged.
constexpr double kStepDefaultDistance = 283.46456692913387;

// A bound element; a missing key is created (with 0) and reported as missing.
bool stepReadInt(const wchar_t* key, int& value) {
    // The element is bound to its key anew for each call, so no binding outlives the function. The
    // value is assigned even when the key was missing; callers must look at the result to tell a
    // stored 0 from a new key.
    PREFInt e;
    const bool found = e.Init(key, Preferences::Instance());
    value = e.Get();
    return found;
}

bool stepReadDouble(const wchar_t* key, double& value) {
    PREFDouble e;
    const bool found = e.Init(key, Preferences::Instance());
    value = e.Get();
    return found;
}

void stepWriteInt(const wchar_t* key, int value) {
    PREFInt e;
    e.Init(key, Preferences::Instance());
    e.Set(value);
}

void stepWriteDouble(const wchar_t* key, double value) {
    PREFDouble e;
    e.Init(key, Preferences::Instance());
    e.Set(value);
}

} // namespace

StepAndRepeat::StepAndRepeat(wxWindow* parent, GEVNotify*, BarcodePDFManager* manager)
    : RCDlgStepAndRepeat(parent), manager_(manager) {
    Bind(wxEVT_BUTTON, &StepAndRepeat::OnButton, this, wxID_OK);
    Bind(wxEVT_BUTTON, &StepAndRepeat::OnButton, this, wxID_CANCEL);
    Bind(wxEVT_BUTTON, &StepAndRepeat::OnButton, this, kButtonHorizontal);
    Bind(wxEVT_BUTTON, &StepAndRepeat::OnButton, this, kButtonVertical);
    Bind(wxEVT_CLOSE_WINDOW, &StepAndRepeat::OnCloseWindow, this);
    // InitControls has to come first: InitValues sets numbers, a choice entry and button pictures,
    // which need the ranges, the appended entries and the loaded bitmaps. Fit follows both, so
    // that it measures the final labels.
    InitControls();
    InitValues();
    Fit();
    Layout();
    // GTK gives the entries their height at the dialog's font once shown (at 96 dpi taller than
    // measured here): fitted again then, or the buttons below them are squeezed.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown())
            CallAfter([this] {
                // Fitting happens only when the client area is lower than the sizer's minimum; a
                // window that is already high enough keeps its size.
                if (GetSizer() && GetClientSize().y < GetSizer()->GetMinSize().y)
                    Fit();
            });
    });
}

StepAndRepeat::~StepAndRepeat() = default;

void StepAndRepeat::InitControls() {
    SetDialogFontOfChildren(this);
    SetTitle(util_.GetText("IDS_DLG_STEP_REPEAT"));
    m_labelCounts->SetLabel(util_.GetText("IDS_DLG_SR_STEP"));
    m_labelDirections->SetLabel(util_.GetText("IDS_Direction"));
    m_labelDistances->SetLabel(util_.GetText("IDS_DLG_ADDONDIST"));
    m_labelHorizontal->SetLabel(util_.GetText("IDS_STAT_HORI"));
    m_labelVertical->SetLabel(util_.GetText("IDS_STAT_VERT"));
    const wxString unit(QVXSystem::Instance().GetUnit());
    m_unitHorizontal->SetLabel(unit);
    m_unitVertical->SetLabel(unit);
    m_labelMapping->SetLabel(util_.GetText("IDS_DLG_RECORD_ASSIGN"));
    m_buttonOK->SetLabel(util_.GetText("IDS_DLG_OK"));
    m_buttonCancel->SetLabel(util_.GetText("IDS_DLG_CANCEL"));
    m_choiceMapping->Clear();
    // The order is the stored mapping number: entry 0 retains, 1 increments horizontally, 2
    // increments vertically.
    for (const char* key : {"IDS_DLG_SR_RETAIN", "IDS_DLG_SR_HORIZ_INCR", "IDS_DLG_SR_VERT_INCR"})
        m_choiceMapping->Append(util_.GetText(key));
    m_countHorizontal->SetRange(1, 999);
    m_countVertical->SetRange(1, 999);
    for (QVXLenCtrl* d : {m_distanceHorizontal, m_distanceVertical}) {
        d->SetDecimals(3);
        d->SetRange(kMinDistance, kMaxDistance);
    }
    // The two arrays run in parallel; a picture moved in one must move in the other. A bitmap left
    // unloaded is not an error, since showDirections tests IsOk and gives the button an empty
    // picture instead.
    wxBitmap* bitmaps[4] = {&right_, &left_, &up_, &down_};
    const wchar_t* files[4] = {L"T20_MapRight.png", L"T20_MapLeft.png", L"T20_MapTop.png",
                               L"T20_MapBott.png"};
    for (int i = 0; i < 4; ++i) {
        const OSPath file = QVXSystem::Instance().GetImageFile(files[i]);
        // After the first picture that fails the others are not tried.
        if (!file.isFile() || !bitmaps[i]->LoadFile(wxString(file.getPath()), wxBITMAP_TYPE_PNG))
            break;
    }
    // Tab visits both counts first, then both distances. Each call places a control behind the one
    // placed before it, so the order of the calls matters.
    m_countVertical->MoveAfterInTabOrder(m_countHorizontal);
    m_distanceHorizontal->MoveAfterInTabOrder(m_countVertical);
    m_distanceVertical->MoveAfterInTabOrder(m_distanceHorizontal);
}

void StepAndRepeat::InitValues() {
    LoadPreferences();
    showDirections();
    UpdateOKButton();
}

void StepAndRepeat::showDirections() {
    const wxBitmap& h = rightwards_ ? right_ : left_;
    const wxBitmap& v = upwards_ ? up_ : down_;
    m_buttonHorizontal->SetBitmapLabel(h.IsOk() ? h : wxNullBitmap);
    m_buttonVertical->SetBitmapLabel(v.IsOk() ? v : wxNullBitmap);
}

void StepAndRepeat::LoadPreferences() {
    int n = 0;
    double d = 0;
    // Stored values are held to the entries' ranges.
    if (!stepReadInt(L"SRNum_x", n)) {
        // A missing count starts as 2 and is stored at once, so this default stays in the
        // preferences even when the dialog is cancelled.
        n = 2;
        stepWriteInt(L"SRNum_x", n);
    }
    // A stored 0 becomes 1 and a stored 5000 becomes 999. The corrected number reaches the
    // preferences when OK saves.
    countX_ = std::clamp(n, 1, 999);
    if (!stepReadInt(L"SRNum_y", n)) {
        n = 2;
        stepWriteInt(L"SRNum_y", n);
    }
    countY_ = std::clamp(n, 1, 999);
    if (!stepReadDouble(L"SRDist_x", d)) {
        d = kStepDefaultDistance;
        stepWriteDouble(L"SRDist_x", d);
    }
    distX_ = std::clamp(d, kMinDistance, kMaxDistance);
    if (!stepReadDouble(L"SRDist_y", d)) {
        d = kStepDefaultDistance;
        stepWriteDouble(L"SRDist_y", d);
    }
    distY_ = std::clamp(d, kMinDistance, kMaxDistance);
    if (stepReadInt(L"SRDir_x", n))
        rightwards_ = n == 1;
    if (stepReadInt(L"SRDir_y", n))
        upwards_ = n == 1;
    // The result can be ignored: a missing key reads as 0, which is a valid mapping. Numbers
    // outside 0..2 fall back to 0 as well.
    stepReadInt(L"SRMapping", n);
    mapping_ = n >= 0 && n <= 2 ? n : 0;
    m_countHorizontal->SetValue(countX_);
    m_countVertical->SetValue(countY_);
    m_distanceHorizontal->SetValue(distX_);
    m_distanceVertical->SetValue(distY_);
    m_choiceMapping->SetSelection(mapping_);
}

void StepAndRepeat::SavePreferences() {
    stepWriteInt(L"SRNum_x", countX_);
    stepWriteInt(L"SRNum_y", countY_);
    stepWriteInt(L"SRDir_x", rightwards_ ? 1 : 0);
    stepWriteInt(L"SRDir_y", upwards_ ? 1 : 0);
    stepWriteInt(L"SRMapping", GetMapping());
    stepWriteDouble(L"SRDist_x", distX_);
    stepWriteDouble(L"SRDist_y", distY_);
}

int StepAndRepeat::GetMapping() const {
    const int s = m_choiceMapping->GetSelection();
    // Without a selection the control reports -1, which is mapped to 0 so that callers get a
    // number from 0 to 2.
    return s >= 0 && s <= 2 ? s : 0;
}

void StepAndRepeat::OnButton(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("StepAndRepeat::OnButton");
    switch (event.GetId()) {
    case kButtonHorizontal:
        rightwards_ = !rightwards_;
        showDirections();
        break;
    case kButtonVertical:
        upwards_ = !upwards_;
        showDirections();
        break;
    default:
        if (event.GetId() == wxID_OK)
            SavePreferences();
        // The button's id becomes the result of ShowModal, so the caller can tell wxID_OK from
        // wxID_CANCEL.
        EndModal(event.GetId());
    }
}

void StepAndRepeat::OnCloseWindow(wxCloseEvent&) {
    EndModal(wxID_CANCEL);
}

void StepAndRepeat::OnTextEvent(wxFocusEvent& event) {
    DBG_TRACE_SCOPE("StepAndRepeat::OnTextEvent");
    switch (event.GetId()) {
    case 1139:
        // INT_MIN is not taken as a count: the member keeps its last number, which the getters and
        // SavePreferences go on using. The distances below treat a reading of 1e-7 the same way.
        if (const int v = m_countHorizontal->GetValue(); v != INT_MIN)
            countX_ = v;
        break;
    case 1142:
        if (const int v = m_countVertical->GetValue(); v != INT_MIN)
            countY_ = v;
        break;
    case 1141:
        if (const double v = m_distanceHorizontal->GetValue(); v != 1e-7)
            distX_ = v;
        break;
    case 1144:
        if (const double v = m_distanceVertical->GetValue(); v != 1e-7)
            distY_ = v;
        break;
    default:
        break;
    }
    // Checked after any entry's event, since one unusable number is enough to disable OK. The
    // event is then skipped so that the control's own focus handling still runs.
    UpdateOKButton();
    event.Skip();
}

void StepAndRepeat::UpdateOKButton() {
    // Loaded values pass this test, because the clamps leave counts of at least 1 and distances of
    // at least 0.283 points.
    m_buttonOK->Enable(countX_ > 0 && countY_ > 0 && distX_ > 0.1 && distY_ > 0.1);
}
