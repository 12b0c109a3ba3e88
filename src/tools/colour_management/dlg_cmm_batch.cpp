// The colour management batch dialog.
#include "tools/colour_management/dlg_cmm_batch.h"

#include "tools/colour_management/cmm_data.h"
#include "tools/colour_management/dlg_cmm_para.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

// The dialog holds the only reference to its new model at first and keeps setName as a plain
// pointer, which must outlive it. A null setName is accepted: there is then nothing to look up and
// nothing to write on OK.
DlgCmmBatch::DlgCmmBatch(wxWindow* parent, std::string* setName)
    : RCCmmBatch(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(392, 124),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      model_(ObjRef<CmmData>::adopt(new CmmData())), setName_(setName) {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    m_lblHeading->SetLabel(AppWxText("IDS_STAT_LOCAL_SET"));
    m_lblHeading->SetFont(GetDialogFont(DialogWeight::Bold));
    m_btnEdit->SetLabel(AppWxText("IDS_BUTT_PARA"));
    m_btnOK->SetLabel(AppWxText("IDS_BUTT_OK"));
    m_btnCancel->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{m_choiceSets, m_btnEdit, m_btnOK, m_btnCancel})
        w->SetFont(normal);
    SetTitle(AppWxText("IDS_LIC_CMM_KRVS"));
    FillParameterSetChoice(m_choiceSets, model_.get(), {.clearFirst = true});
    const std::string stored = setName_ ? *setName_ : std::string();
    // The lookup respects case, so names that differ only in case are different sets.
    int entry = m_choiceSets->FindString(wxString::FromUTF8(stored), true);
    if (entry == wxNOT_FOUND) {
        // A stored set that is gone shows the default set, else the first; the command's
        // name changes only on OK, so that Cancel leaves the command as it was.
        const std::string fallback = AppText("IDS_CMBO_DEFAULT_SET");
        entry = m_choiceSets->FindString(wxString::FromUTF8(fallback), true);
        if (entry == wxNOT_FOUND && m_choiceSets->GetCount() > 0)
            entry = 0;
    }
    if (entry != wxNOT_FOUND) {
        m_choiceSets->SetSelection(entry);
        // Selecting an entry from code raises no choice event, so the model is moved to the shown
        // set here, as OnChoice does for the user's choice.
        model_->SelectSet(model_->FindSet(m_choiceSets->GetString(entry).utf8_str()));
    }
    Layout();
    // The sizer's minimum is set as a lower limit first, then the fixed size is asked for, and
    // last the window grows if its contents need more than that.
    GetSizer()->SetSizeHints(this);
    SetSize(wxSize(392, 124));
    GrowClientToSizerMinimum(this);
    CentreOnParent();
}

DlgCmmBatch::~DlgCmmBatch() = default;

void DlgCmmBatch::OnChoice(wxCommandEvent& event) {
    const int entry = m_choiceSets->GetSelection();
    // The model follows the list at once, so that the Edit button opens the set on show.
    if (entry != wxNOT_FOUND)
        model_->SelectSet(model_->FindSet(m_choiceSets->GetString(entry).utf8_str()));
    event.Skip();
}

void DlgCmmBatch::OnButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case kOKButton: {
        const int entry = m_choiceSets->GetSelection();
        // With nothing chosen the command keeps its old name, yet the dialog still closes with OK.
        if (entry != wxNOT_FOUND && setName_)
            *setName_ = m_choiceSets->GetString(entry).utf8_string();
        EndModal(kOKButton);
        break;
    }
    case kCancelButton:
        EndModal(kCancelButton);
        break;
    case kEditButton:
        EditSet();
        break;
    default:
        event.Skip();
        break;
    }
}

void DlgCmmBatch::EditSet() {
    // The editor needs a loaded parameter set; without one the button does nothing.
    if (!model_->paraSet())
        return;
    // The editor works on this dialog's own model, so what it changes there is still in place
    // after it closes.
    auto* editor = new DlgCmmPara(this, model_.get());
    const int result = editor->ShowModal();
    editor->Destroy();
    // Other results add no name to the list. The editor can also return kSaveAs from its Cancel
    // button, when the user chooses to keep changes to a built-in set and gives them a new name.
    if (result != DlgCmmPara::kSaveAs)
        return;
    // The set saved under a new name is listed and chosen.
    const wxString name = wxString::FromUTF8(model_->GetCurrentSetName());
    int entry = m_choiceSets->FindString(name, true);
    // Saving over a name already listed reuses its entry instead of adding a duplicate. For a new
    // name, the index Append returns is the one selected.
    if (entry == wxNOT_FOUND)
        entry = m_choiceSets->Append(name);
    m_choiceSets->SetSelection(entry);
}

wxDialog* MakeCmmBatchDialog(wxWindow* parent, void* setName) {
    // The cast is unchecked: setName must have started as a std::string pointer, or be null.
    return new DlgCmmBatch(parent, static_cast<std::string*>(setName));
}
