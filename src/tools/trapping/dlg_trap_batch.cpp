// The trapping batch dialog.
#include "tools/trapping/dlg_trap_batch.h"

#include "settings/trap_data.h"
#include "tools/trapping/dlg_trap_para.h"
#include "tools/trapping/pdf_batch_trap.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

DlgTrapBatch::DlgTrapBatch(wxWindow* parent, TrapBatchParams* params)
    : RCTrapBatch(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(408, 214),
                  wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      model_(ObjRef<TrapData>::adopt(new TrapData())), params_(params) {
    SetTexts();
    ShowRecord();
    Layout();
    GetSizer()->SetSizeHints(this);
    GrowClientToSizerMinimum(this);
    CentreOnParent();
}

DlgTrapBatch::~DlgTrapBatch() = default;

void DlgTrapBatch::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    m_lblSet->SetLabel(AppWxText("IDS_STAT_LOCAL_SET"));
    m_lblSet->SetFont(bold);
    m_lblSpot->SetLabel(AppWxText("IDS_STAT_SPOT_COL"));
    m_lblSpot->SetFont(bold);
    m_btnEdit->SetLabel(AppWxText("IDS_BUTT_PARA"));
    m_chkRetrap->SetLabel(AppWxText("IDS_BAT_Retrap"));
    m_chkSheetFlat->SetLabel(AppWxText("IDS_BAT_ASFLAT"));
    m_btnOK->SetLabel(AppWxText("IDS_BUTT_OK"));
    m_btnCancel->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
    m_choiceSpotMap->Clear();
    for (const char* key : {"IDS_BAT_MAP_NONE", "IDS_CMM_M_MAP_ALL_SPOT", "IDS_BAT_MAP_RESPECT"})
        m_choiceSpotMap->Append(AppWxText(key));
    m_choiceSpotMap->SetSelection(0);
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_choiceSets, m_btnEdit, m_choiceSpotMap,
                                                        m_chkRetrap, m_btnOK, m_chkSheetFlat,
                                                        m_btnCancel})
        w->SetFont(normal);
    SetTitle("Trap Editor");
}

void DlgTrapBatch::ShowRecord() {
    FillParameterSetChoice(m_choiceSets, model_.get(), {.clearFirst = true});
    const std::string stored = params_ ? params_->setName : std::string();
    int entry = stored.empty() ? wxNOT_FOUND
                               : m_choiceSets->FindString(wxString::FromUTF8(stored), false);
    if (entry == wxNOT_FOUND) {
        // A stored set that is gone shows the default set, else the first; the record changes
        // only on OK, so that Cancel leaves the command as it was.
        entry = m_choiceSets->FindString(AppWxText("IDS_CMBO_DEFAULT_SET"), false);
        if (entry == wxNOT_FOUND && m_choiceSets->GetCount() > 0)
            entry = 0;
    }
    if (entry != wxNOT_FOUND) {
        m_choiceSets->SetSelection(entry);
        model_->SelectSet(model_->FindSet(m_choiceSets->GetString(entry).utf8_str()));
    }
    if (params_) {
        if (params_->spotMap >= 0 &&
            params_->spotMap < static_cast<int32_t>(m_choiceSpotMap->GetCount()))
            m_choiceSpotMap->SetSelection(params_->spotMap);
        m_chkRetrap->SetValue(params_->retrap);
        m_chkSheetFlat->SetValue(params_->sheetFlat);
    }
}

void DlgTrapBatch::OnChoice(wxCommandEvent& event) {
    if (event.GetEventObject() == m_choiceSets) {
        const int entry = m_choiceSets->GetSelection();
        if (entry != wxNOT_FOUND)
            model_->SelectSet(model_->FindSet(m_choiceSets->GetString(entry).utf8_str()));
    }
    event.Skip();
}

void DlgTrapBatch::OnButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case kOKButton: {
        if (params_) {
            const int entry = m_choiceSets->GetSelection();
            // The name goes into the record whole: set names are file names of any length.
            const std::string name =
                entry == wxNOT_FOUND ? std::string() : m_choiceSets->GetString(entry).utf8_string();
            if (!name.empty())
                params_->setName = name;
            const int map = m_choiceSpotMap->GetSelection();
            if (map != wxNOT_FOUND && map != params_->spotMap)
                params_->spotMap = map;
            params_->retrap = m_chkRetrap->GetValue();
            params_->sheetFlat = m_chkSheetFlat->GetValue();
        }
        EndModal(kOKButton);
        break;
    }
    case kCancelButton:
        EndModal(kCancelButton);
        break;
    case kEditButton:
        OnEditSet();
        break;
    default:
        event.Skip();
        break;
    }
}

void DlgTrapBatch::OnEditSet() {
    if (!model_)
        return;
    int result = DlgTrapPara::kCancel;
    if (editAnswer) {
        result = editAnswer(*model_);
    } else {
        DlgTrapPara dialog(this, model_.get());
        result = dialog.ShowModal();
    }
    // A set saved under a new name is offered and chosen; other endings change nothing here.
    if (result != DlgTrapPara::kSaveAs)
        return;
    const wxString name = wxString::FromUTF8(model_->GetCurrentSetName());
    int entry = m_choiceSets->FindString(name, false);
    if (entry == wxNOT_FOUND)
        entry = m_choiceSets->Append(name);
    m_choiceSets->SetSelection(entry);
}

wxDialog* MakeTrapBatchDialog(wxWindow* parent, void* params) {
    return new DlgTrapBatch(parent, static_cast<TrapBatchParams*>(params));
}
