// The view acceleration's settings dialog.
#include "shell/dlg_altern_view.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include "base/checked_format.h"
#include "infra/dbg_client.h"
#include "settings/view_acc_data.h"
#include "toolui/acrobat_events.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/progress_ctrl.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

namespace {

// The entries' ranges per inch; per centimetre they are these divided by 2.54.
constexpr double kAltResolutionRange[2] = {9, 2400};
constexpr double kAltThresholdRange[2] = {10, 3600};

} // namespace

double ConvertResolution(double value, int fromUnit, int toUnit) {
    if (fromUnit == toUnit)
        return value;
    // 100 per centimetre becomes 254 per inch and back again. Once the units differ, fromUnit
    // alone picks the direction.
    return fromUnit == 1 ? value * 2.54 : value / 2.54;
}

DlgAlternView::DlgAlternView(wxWindow* parent)
    : RCAlternateView(parent, -1, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                      wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      model_(std::make_unique<ViewAccData>()) {
    // Reads the model's flags, unit and values, so the model has to be made in the initialiser
    // list.
    InitTexts();
    m_checkCalculate->Bind(wxEVT_CHECKBOX, &DlgAlternView::OnCheckBox, this);
    m_checkRemove->Bind(wxEVT_CHECKBOX, &DlgAlternView::OnCheckBox, this);
    m_choiceUnit->Bind(wxEVT_CHOICE, &DlgAlternView::OnUnitChoice, this);
    m_buttonOK->Bind(wxEVT_BUTTON, &DlgAlternView::OnButton, this);
    m_buttonCancel->Bind(wxEVT_BUTTON, &DlgAlternView::OnButton, this);
    // Follows InitTexts because the labels and fonts set there decide the least size the sizer
    // works out.
    GetSizer()->SetSizeHints(this);
    Layout();
}

// Defined here because the header only forward-declares ViewAccData, and unique_ptr needs the
// complete type to delete it.
DlgAlternView::~DlgAlternView() = default;

void DlgAlternView::InitTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    SetTitle(wxString::FromUTF8("Tovanex 2021 - ") + AppWxText("IDS_AltImages"));
    // Gives the normal font to every direct child, so the heading's bold font must be set after
    // this loop.
    for (wxWindowList::compatibility_iterator n = GetChildren().GetFirst(); n; n = n->GetNext())
        n->GetData()->SetFont(normal);
    int images = 0, alternates = 0;
    ViewAccData::CountImages(images, alternates);
    m_labelFound->SetLabel(wxString::FromUTF8(
        checkedFormat(AppText("IDS_ImagesFound").c_str(), {images, alternates})));
    m_labelHeading->SetFont(bold);
    m_labelHeading->SetLabel(AppWxText("IDS_STAT_ALTERN_IMA"));
    m_checkCalculate->SetLabel(AppWxText("IDS_STAT_CALC"));
    m_checkRemove->SetLabel(AppWxText("IDS_BUTT_REMOVE"));
    m_labelSubsample->SetLabel(AppWxText("IDS_STAT_UNDERSAMPLE"));
    m_labelThreshold->SetLabel(AppWxText("IDS_STAT_IF_ABV"));
    m_buttonOK->SetLabel(AppWxText("IDS_BUTT_OK"));
    m_buttonCancel->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
    m_checkCalculate->SetValue(model_->createAlternates);
    m_checkRemove->SetValue(model_->removeAlternates);
    for (KVUIDbleCtrl* entry : {m_valueResolution, m_valueThreshold}) {
        entry->SetPrecision(2);
        entry->fixedDecimals = false;
    }
    // Filled only while empty, so a second call of InitTexts does not double the entries.
    if (m_choiceUnit->IsEmpty())
        FillResolutionUnitChoice(m_choiceUnit);
    // The list index doubles as the unit number: 1 is per centimetre, and OnUnitChoice hands the
    // index straight to the model.
    m_choiceUnit->SetSelection(model_->resolutionUnit() == 1 ? 1 : 0);
    setRanges();
    showValues();
}

// Follows the model's unit, so it must run again after each change of unit. Per centimetre the
// resolution runs from about 3.54 to 944.88 and the threshold from about 3.94 to 1417.32.
void DlgAlternView::setRanges() {
    const double f = model_->resolutionUnit() == 1 ? 2.54 : 1.0;
    m_valueResolution->SetRange(kAltResolutionRange[0] / f, kAltResolutionRange[1] / f);
    m_valueThreshold->SetRange(kAltThresholdRange[0] / f, kAltThresholdRange[1] / f);
}

// Shows the model's numbers as they stand; nothing is converted here, so they have to be in the
// model's unit already.
void DlgAlternView::showValues() {
    m_valueResolution->SetValue(model_->resolution);
    m_valueThreshold->SetValue(model_->threshold);
}

void DlgAlternView::OnCheckBox(wxCommandEvent& event) {
    if (event.GetId() == m_checkCalculate->GetId())
        model_->createAlternates = event.IsChecked();
    else if (event.GetId() == m_checkRemove->GetId())
        model_->removeAlternates = event.IsChecked();
}

void DlgAlternView::OnUnitChoice(wxCommandEvent&) {
    const int unit = m_choiceUnit->GetSelection();
    // wxChoice reports -1 when nothing is selected; the model then keeps its unit.
    if (unit < 0)
        return;
    // The unit goes to the model first, since both calls below read the model again.
    model_->SetResolutionUnit(unit);
    showValues();
    setRanges();
}

void DlgAlternView::OnKillFocus(wxFocusEvent& event) {
    auto* entry = dynamic_cast<KVUIDbleCtrl*>(event.GetEventObject());
    // Only an edited entry writes to the model; tabbing through the fields leaves a threshold of
    // the user's own alone.
    if (entry && entry->IsModified()) {
        if (entry == m_valueResolution) {
            model_->resolution = m_valueResolution->GetValue();
            // A new resolution replaces the threshold, even one typed before: 300 gives 450.
            // Editing the threshold leaves the resolution as it is.
            model_->threshold = model_->resolution * 1.5;
            m_valueThreshold->SetValue(model_->threshold);
        } else if (entry == m_valueThreshold) {
            model_->threshold = m_valueThreshold->GetValue();
        }
    }
    // The native control needs the focus event too, so it is passed on.
    event.Skip();
}

void DlgAlternView::OnButton(wxCommandEvent& event) {
    // Comes before Apply, which runs the model on the values it holds at that moment.
    CommitFocusedTextCtrl(this);
    // Apply runs while the dialog is still open, because the progress bar uses it as parent.
    // Another button id just closes the dialog.
    if (event.GetId() == kResultOK)
        Apply(true);
    EndModal(event.GetId());
}

void DlgAlternView::Apply(bool withProgress) {
    ToolRunContext context(GetStringTable());
    std::unique_ptr<ProgressWxCtrl> progress;
    if (withProgress) {
        progress = std::make_unique<ProgressWxCtrl>(this, ProgressWxCtrl::GaugeWindow::Below,
                                                    ProgressWxCtrl::InlineGauge::Added,
                                                    ProgressWxCtrl::DialogFit::Kept);
        // The context gets a plain pointer; the bar belongs to this function and lasts until the
        // model is detached.
        context.progressCtrl = progress.get();
    }
    AVDoc doc = AVAppGetActiveDoc();
    // When the host names no valid active document, the tools' current one is taken instead.
    if (!IsValidDocument(doc))
        doc = CurrentDocument();
    if (model_->AttachDocument(&context, doc))
        model_->Run();
    // Reached whether or not the document could be attached; only Run depends on that.
    model_->DetachDocument();
}
