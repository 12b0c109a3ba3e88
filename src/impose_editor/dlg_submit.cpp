// The submit dialog: output folder, pages, surfaces, marks colour, output and switches.
#include "impose_editor/dlg_submit.h"

#include <algorithm>

#include <wx/dirdlg.h>

#include "base/checked_format.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/impo_param.h"
#include "infra/dbg_client.h"
#include "jobticket/impo_output_rec.h"
#include "view/qvx_properties.h"

namespace {

std::wstring submitText(const char* key) {
    return QVXProperties::Instance().GetString(key);
}

int submitSheets(const ImpoOutputRec* result) {
    if (!result)
        return 0;
    size_t n = 0;
    for (const ImpoSignatureRec& sig : result->PrintLayout.vSignatures)
        n += sig.vSheets.size();
    return static_cast<int>(n);
}

// A stored "1"/"0" switch; a key without a value yet gives the fallback.
bool submitSwitch(PREFString& pref, const wchar_t* key, bool fallback) {
    pref.Init(key, Preferences::Instance());
    const std::wstring v = pref.Get();
    return v.empty() ? fallback : v != L"0";
}

} // namespace

DlgSubmit::DlgSubmit(wxWindow* frame, const ImpoOutputRec* result, const SubmitSettings& settings)
    : RCDlgSubmit(frame, wxID_ANY, submitText("IDS_DLG_SUBMIT_TITLE")), settings_(settings) {
    DBG_TRACE_SCOPE("DlgSubmit::DlgSubmit");
    // The count with its own word ("1 sheet", "2 sheets").
    m_sheetCount->SetLabel(wxString::FromUTF8(FormatWithInteger(
        wxString(submitText("IDS_DLG_SUBMIT_SHEETCOUNT")).utf8_str().data(), submitSheets(result))));
    m_folderLabel->SetLabel(submitText("IDS_DLG_SUBMIT_FOLDER"));
    m_browseButton->SetLabel(submitText("IDS_DLG_BROWSEFOLDER"));
    m_rangeLabel->SetLabel(submitText("IDS_DLG_SUBMIT_RANGE"));
    m_allPages->SetLabel(submitText("IDS_DLG_SUBMIT_ALLPAGES"));
    m_somePages->SetLabel(submitText("IDS_DLG_SUBMIT_SOMEPAGES"));
    m_surfacesLabel->SetLabel(submitText("IDS_DLG_SUBMIT_SURFACES"));
    for (const char* key : {"IDS_DLG_SIDE_FRONT", "IDS_DLG_SIDE_BACK", "IDS_DLG_SIDE_BOTH"})
        m_surfaces->Append(submitText(key));
    m_marksLabel->SetLabel(submitText("IDS_DLG_SUBMIT_MARKSCOLOUR"));
    for (const char* key :
         {"IDS_DLG_SUBMIT_MARKS_ALL", "IDS_DLG_SUBMIT_MARKS_BLACK", "IDS_DLG_SUBMIT_MARKS_OWN"})
        m_marksColour->Append(submitText(key));
    m_outputLabel->SetLabel(submitText("IDS_DLG_SUBMIT_OUTPUT"));
    for (const char* key : {"IDS_DLG_SUBMIT_OUTPUT_WINDOW", "IDS_DLG_SUBMIT_OUTPUT_SHEET",
                            "IDS_DLG_SUBMIT_OUTPUT_FOLDING"})
        m_outputMode->Append(submitText(key));
    m_oneFile->SetLabel(submitText("IDS_DLG_SUBMIT_ONEFILE"));
    m_proofColor->SetLabel(submitText("IDS_DLG_SUBMIT_PROOFCOLOR"));
    m_inHost->SetLabel(submitText("IDS_DLG_SUBMIT_INHOST"));
    m_buttonOK->SetLabel(submitText("IDS_DLG_OK"));
    m_buttonCancel->SetLabel(submitText("IDS_DLG_CANCEL"));

    m_folderText->ChangeValue(settings_.outputFolder.getPath());
    const bool some = settings_.printRangeKind != 0 && !settings_.printRange.empty();
    m_somePages->SetValue(some);
    m_allPages->SetValue(!some);
    m_rangeText->ChangeValue(settings_.printRange);
    m_rangeText->Enable(some);
    m_surfaces->SetSelection(std::clamp(settings_.surfaces, 0, 2));
    m_outputMode->SetSelection(std::clamp(settings_.outputMode, 0, 2));
    m_oneFile->SetValue(submitSwitch(oneFile_, L"SubmitOneFile", true));
    m_proofColor->SetValue(submitSwitch(proofColor_, L"SubmitProofColor", false));
    m_inHost->SetValue(submitSwitch(inHost_, L"SubmitInHost", false));
    marksColour_.Init(L"SubmitMarksColor", Preferences::Instance());
    const std::wstring storedMarks = marksColour_.Get();
    const int marks = storedMarks == L"1" ? 1 : storedMarks == L"2" ? 2 : 0;
    m_marksColour->SetSelection(marks);

    m_buttonOK->Bind(wxEVT_BUTTON, &DlgSubmit::OnOK, this);
    m_browseButton->Bind(wxEVT_BUTTON, &DlgSubmit::OnBrowse, this);
    m_allPages->Bind(wxEVT_RADIOBUTTON, &DlgSubmit::OnRangeKind, this);
    m_somePages->Bind(wxEVT_RADIOBUTTON, &DlgSubmit::OnRangeKind, this);
    GetSizer()->Fit(this);
}

SubmitSettings DlgSubmit::GetSettings() const {
    SubmitSettings s = settings_;
    s.outputFolder = OSPath(m_folderText->GetValue().ToStdWstring());
    const std::wstring range = m_rangeText->GetValue().ToStdWstring();
    std::vector<std::pair<int32_t, int32_t>> pairs;
    if (m_somePages->GetValue() && ImpoParam::ParsePageList(range, pairs) && !pairs.empty()) {
        s.printRangeKind = 2;
        s.printRange = range;
    } else {
        s.printRangeKind = 0;
        s.printRange.clear();
    }
    s.surfaces = std::max(0, m_surfaces->GetSelection());
    s.marksColour = std::max(0, m_marksColour->GetSelection());
    s.outputMode = std::max(0, m_outputMode->GetSelection());
    return s;
}

SubmitChoices DlgSubmit::GetChoices() const {
    SubmitChoices c;
    c.oneFile = m_oneFile->GetValue();
    c.addProofColor = m_proofColor->GetValue();
    c.inHost = m_inHost->GetValue();
    return c;
}

bool DlgSubmit::Accept() {
    if (m_somePages->GetValue() &&
        !ImpoParam::IsPageRangeText(m_rangeText->GetValue().ToStdWstring())) {
        ImpoAlert::Error(submitText("IDS_DLG_SUBMIT_BADRANGE"));
        m_rangeText->SetFocus();
        return false;
    }
    oneFile_.Set(m_oneFile->GetValue() ? L"1" : L"0");
    proofColor_.Set(m_proofColor->GetValue() ? L"1" : L"0");
    inHost_.Set(m_inHost->GetValue() ? L"1" : L"0");
    marksColour_.Set(std::to_wstring(std::max(0, m_marksColour->GetSelection())));
    return true;
}

void DlgSubmit::OnOK(wxCommandEvent&) {
    if (Accept())
        EndModal(wxID_OK);
}

void DlgSubmit::OnBrowse(wxCommandEvent&) {
    wxDirDialog dlg(this, submitText("IDS_DLG_SUBMIT_FOLDER"), m_folderText->GetValue());
    if (dlg.ShowModal() == wxID_OK)
        m_folderText->ChangeValue(dlg.GetPath());
}

void DlgSubmit::OnRangeKind(wxCommandEvent&) {
    m_rangeText->Enable(m_somePages->GetValue());
}
