// The spot-colour tool's export of multicolour recipes for measuring.
#include "tools/spot/dlg_spot_exp_mrvlx.h"

#include <wx/filedlg.h>

#include <string>

#include "settings/spot_data.h"
#include "toolui/acrobat_events.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// The function-local static is built on the first call, so a seam can be set during static
// initialisation of another unit. Until SetShowSeam runs it is an empty function, which the
// constructor tests as false.
DlgSpotExpMrvlx::ShowSeam& exportShowSeam() {
    static DlgSpotExpMrvlx::ShowSeam seam;
    return seam;
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(DlgSpotExpMrvlx, RCExpMrvlx)
    EVT_CLOSE(DlgSpotExpMrvlx::OnClose)
    EVT_BUTTON(wxID_ANY, DlgSpotExpMrvlx::OnButton)
wxEND_EVENT_TABLE();
// clang-format on

void DlgSpotExpMrvlx::SetShowSeam(ShowSeam seam) {
    // The seam stays in force for later dialogs too; passing an empty function brings the modal
    // run back.
    exportShowSeam() = std::move(seam);
}

// Construction runs the dialog to its end, so the caller gets control back only with result()
// settled. The texts come before the selection, because the choice needs its entries first, and
// Fit comes after both, so that it measures the final labels.
DlgSpotExpMrvlx::DlgSpotExpMrvlx(wxWindow* parent, SpotData* model)
    : RCExpMrvlx(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      model_(model) {
    InitTexts();
    InitSelection();
    Fit();
    Layout();
    // Centred over the top-level window that holds the page.
    if (wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr) {
        const wxRect r = top->GetScreenRect();
        const wxSize own = GetSize();
        // With the top window at x 100, 800 wide, and a dialog 300 wide, x becomes 100 + 400 - 150
        // = 350. Without a parent the default position stays.
        Move(r.x + r.width / 2 - own.x / 2, r.y + r.height / 2 - own.y / 2);
    }
    if (const ShowSeam& seam = exportShowSeam()) {
        result_ = seam(*this);
        return;
    }
    // The value from AcrobatBeginModal has to go back to AcrobatEndModal after the run; the seam's
    // early return skips both halves of the pair.
    AVWindow host = AcrobatBeginModal(GetHandle());
    result_ = ShowModal();
    AcrobatEndModal(host);
}

DlgSpotExpMrvlx::~DlgSpotExpMrvlx() = default;

void DlgSpotExpMrvlx::InitTexts() {
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    SetFont(font);
    SetTitle(AppWxText("IDS_Spot_MCExpTitle"));
    m_lblCondition->SetFont(font);
    m_lblCondition->SetLabel(AppWxText("IDS_Spot_MCConditions"));
    m_choiceCondition->SetFont(font);
    m_choiceCondition->Clear();
    for (const char* key :
         {"IDS_Spot_MCCond_0", "IDS_Spot_MCCond_1", "IDS_Spot_MCCond_2", "IDS_Spot_MCCond_3"})
        m_choiceCondition->Append(AppWxText(key));
    m_btnSaveAs->SetFont(font);
    m_btnSaveAs->SetLabel(AppWxText("IDS_BUTT_SAVE_AS"));
    m_btnCancel->SetFont(font);
    m_btnCancel->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
}

void DlgSpotExpMrvlx::InitSelection() {
    const int condition = model_ ? model_->GetLabMeasureMode() : 0;
    // The range matches the four entries InitTexts appended: mode 3 selects the last, while mode
    // 4, -1 or a null model selects entry 0.
    m_choiceCondition->SetSelection(condition >= 0 && condition < 4 ? condition : 0);
}

void DlgSpotExpMrvlx::EndWith(int result) {
    // Stored first because under a seam the dialog is not modal, and EndModal may be called only
    // on a modal one.
    result_ = result;
    if (IsModal())
        EndModal(result);
}

void DlgSpotExpMrvlx::OnClose(wxCloseEvent&) {
    EndWith(kResultCancel);
}

void DlgSpotExpMrvlx::OnButton(wxCommandEvent& event) {
    if (event.GetId() == kResultCancel) {
        EndWith(kResultCancel);
        return;
    }
    if (event.GetId() != kResultOK || !model_)
        return;
    // The last export's folder and name; a text without a separator is both.
    const std::string last = model_->GetTestFormPath();
    std::string folder = last, name = last;
    const size_t cut = last.find_last_of("/\\");
    if (cut != std::string::npos) {
        // "/jobs/mix.txt" is cut at index 5 into folder "/jobs" and name "mix.txt".
        folder = last.substr(0, cut);
        name = last.substr(cut + 1);
    }
    DialogWxFile chooser(DialogWxFile::Modality::HostModal, DialogWxFile::kTextFiles, model_);
    wxString path;
    // A cancelled chooser or an empty path returns without EndWith, so this dialog stays open for
    // another try.
    if (chooser.ShowFileDialog(this, wxString::FromUTF8(folder), wxString::FromUTF8(name), &path,
                               "IDS_STAT_SAVE_AS", nullptr,
                               wxFD_SAVE | wxFD_OVERWRITE_PROMPT) != wxID_OK ||
        path.empty())
        return;
    int condition = m_choiceCondition->GetSelection();
    // GetSelection answers -1 when nothing is selected; the export then takes condition 0.
    if (condition < 0)
        condition = 0;
    ShowBusyCursor(true);
    model_->ExportMulticolor(path.utf8_string().c_str(), condition);
    ShowBusyCursor(false);
    EndWith(kResultOK);
}
