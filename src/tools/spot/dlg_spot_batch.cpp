/*
 * Lets the user pick a parameter set by name and writes the choice straight into a string the
 * caller owns. The constructor fills the list from a private model and settles the preselection;
 * OnButton stores the chosen name on OK and ends the modal loop. The string must outlive the
 * dialog.
 */
#include "tools/spot/dlg_spot_batch.h"

#include <algorithm>

#include "settings/spot_data.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

DlgSpotBatch::DlgSpotBatch(wxWindow* parent, std::string* setName)
    : RCSpotBatch(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(304, 124)),
      model_(ObjRef<SpotData>::adopt(new SpotData())), setName_(setName) {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    m_lblHeading->SetLabel(AppWxText("IDS_STAT_LOCAL_SET"));
    m_lblHeading->SetFont(GetDialogFont(DialogWeight::Bold));
    m_btnOK->SetLabel(AppWxText("IDS_BUTT_OK"));
    m_btnCancel->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_choiceSets, m_btnOK, m_btnCancel})
        w->SetFont(normal);
    SetTitle(AppWxText("IDS_LIC_Spot_KRVS"));
    FillParameterSetChoice(m_choiceSets, model_.get(), {.clearFirst = true});
    const std::string stored = setName_ ? *setName_ : std::string();
    // The false makes the search ignore case.
    int entry = stored.empty() ? wxNOT_FOUND
                               : m_choiceSets->FindString(stored.c_str(), false);
    if (entry == wxNOT_FOUND) {
        const std::string fallback = AppText("IDS_CMBO_DEFAULT_SET");
        entry = m_choiceSets->FindString(fallback.c_str(), false);
        if (entry == wxNOT_FOUND && m_choiceSets->GetCount() > 0)
            entry = 0;
        // A replaced name is written back here, so it stays even after Cancel.
        if (entry != wxNOT_FOUND && setName_)
            *setName_ = m_choiceSets->GetString(entry).utf8_string();
    }
    m_choiceSets->SetSelection(entry);
    // The qualified call runs the base class's version, bypassing any override.
    if (entry != wxNOT_FOUND)
        model_->DialogData::SelectSet(
            model_->FindSet(m_choiceSets->GetString(entry).utf8_str()));
    Layout();
    GetSizer()->SetSizeHints(this);
    SetSize(wxSize(304, 124));
    // 304 x 124 is only the start; larger texts widen it here.
    GrowClientToSizerMinimum(this);
    CentreOnParent();
}

// Defined here, where SpotData is a complete type.
DlgSpotBatch::~DlgSpotBatch() = default;

void DlgSpotBatch::OnButton(wxCommandEvent& event) {
    switch (event.GetId()) {
    case kOKButton: {
        const int entry = m_choiceSets->GetSelection();
        const std::string chosen =
            entry != wxNOT_FOUND ? m_choiceSets->GetString(entry).utf8_string() : std::string();
        // With nothing selected the old name is kept.
        if (!chosen.empty() && setName_)
            *setName_ = chosen;
        EndModal(kOKButton);
        break;
    }
    case kCancelButton:
        EndModal(kCancelButton);
        break;
    default:
        event.Skip();
        break;
    }
}

// The pointer must really be a std::string, as the cast checks nothing; null is accepted.
wxDialog* MakeSpotBatchDialog(wxWindow* parent, void* setName) {
    return new DlgSpotBatch(parent, static_cast<std::string*>(setName));
}
