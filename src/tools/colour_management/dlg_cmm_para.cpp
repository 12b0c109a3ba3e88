// The colour-matching parameter-set editor.
#include "tools/colour_management/dlg_cmm_para.h"

#include <wx/filedlg.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "base/checked_format.h"
#include "tools/colour_management/cmm_data.h"
#include "tools/colour_management/dlg_cmm.h"
#include "tools/colour_management/pnl_cmm_para_colors.h"
#include "tools/colour_management/pnl_cmm_para_device.h"
#include "tools/colour_management/pnl_cmm_para_general.h"
#include "tools/colour_management/pnl_cmm_para_overprint.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

wxString paraDlgText(const char* key) {
    return wxString::FromUTF8(AppText(key));
}

// Folders are the same when their canonical paths are; a folder that does not resolve is none.
bool paraDlgSameFolder(const std::string& a, const std::string& b) {
    char ra[PATH_MAX], rb[PATH_MAX];
    return realpath(a.c_str(), ra) && realpath(b.c_str(), rb) && std::string(ra) == rb;
}

} // namespace

DlgCmmPara::DlgCmmPara(wxWindow* parent, CmmData* model)
    : RCCmmPara(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(545, 440),
                wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      DialogCommon(model ? model->runContext() : nullptr), model_(model) {
    secondBook = m_notebook;
    if (model_)
        savedCopy_ = ObjRef<DialogData>::adopt(model_->Clone());
    SetTexts();
    CreatePages();
    SizeInitially();
    if (device_)
        device_->FitGrayChoices(0);
    Bind(wxEVT_CLOSE_WINDOW, &DlgCmmPara::OnClose, this);
    Bind(wxEVT_SIZE, &DlgCmmPara::OnSize, this);
    m_notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &DialogCommon::OnPageChanged,
                     static_cast<DialogCommon*>(this));
    m_notebook->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        CallAfter([this] { FitNotebook(); });
        event.Skip();
    });
}

DlgCmmPara::~DlgCmmPara() {
    m_notebook->Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &DialogCommon::OnPageChanged,
                       static_cast<DialogCommon*>(this));
}

DialogData* DlgCmmPara::GetDialogData() {
    return model_;
}

void DlgCmmPara::SetTexts() {
    const wxFont normal = GetDialogFont(false);
    m_notebook->SetFont(normal);
    struct Button {
        wxButton* button;
        const char* key;
    };
    for (const Button& b : {Button{m_btnSaveAs, "IDS_BUTT_SAVE_AS"},
                            Button{m_btnSave, "IDS_BUTT_SAVE_CLOSE"},
                            Button{m_btnCancel, "IDS_BUTT_CANCEL"}}) {
        b.button->SetFont(normal);
        b.button->SetLabel(paraDlgText(b.key));
    }
    const std::string name = model_ ? model_->GetCurrentSetName() : std::string();
    SetTitle(paraDlgText("IDS_STAT_SETTINGS") + ":  " + wxString::FromUTF8(name));
    m_btnSave->Enable(model_ && model_->IsCurrentSetWritable() &&
                      !model_->IsBuiltInSet(name.c_str()));
}

void DlgCmmPara::CreatePages() {
    if (!model_)
        return;
    colors_ = new PnlCmmParaColors(m_notebook, model_);
    m_notebook->AddPage(colors_, paraDlgText("IDS_STAT_COLOR_MGMT"), false);
    device_ = new PnlCmmParaDevice(m_notebook, model_);
    m_notebook->AddPage(device_, paraDlgText("IDS_CMM_DeviceTitle"), false);
    overprint_ = new PnlCmmParaOverPrint(m_notebook, model_);
    m_notebook->AddPage(overprint_, paraDlgText("IDS_STAT_OVPRINT"), false);
    general_ = new PnlCmmParaGeneral(m_notebook, model_);
    m_notebook->AddPage(general_, paraDlgText("IDS_STAT_GENERAL"), false);
    m_notebook->SetSelection(0);
}

void DlgCmmPara::SizeInitially() {
    m_notebook->SetMinSize(CmmNotebookLeastSize(m_notebook));
    wxSize laid = ClientToWindowSize(GetSizer()->CalcMin());
    laid.IncTo(wxSize(545, 440));
    const double s = GetDisplayScale();
    wxWindow* top = GetParent() ? wxGetTopLevelParent(GetParent()) : nullptr;
    int width = static_cast<int>(laid.GetWidth() * s);
    if (top) {
        Move(top->GetPosition());
        width = std::max(width, top->GetSize().GetWidth());
    }
    const wxSize size(width, static_cast<int>((laid.GetHeight() + 10) * s));
    SetMinSize(size);
    SetSize(size);
    Layout();
    lastWidth_ = GetSize().GetWidth();
}

void DlgCmmPara::FitNotebook() {
    // Shown, the pages measure what the toolkit really draws: the dialog grows to show them.
    const wxSize least = CmmNotebookLeastSize(m_notebook);
    const wxSize current = m_notebook->GetMinSize();
    if (least.x <= current.x && least.y <= current.y)
        return;
    wxSize grown = least;
    grown.IncTo(current);
    m_notebook->SetMinSize(grown);
    const wxSize need = ClientToWindowSize(GetSizer()->CalcMin());
    const wxSize have = GetSize();
    const wxSize size(std::max(need.x, have.x), std::max(need.y, have.y));
    SetMinSize(size);
    if (size != have)
        SetSize(size);
    Layout();
}

bool DlgCmmPara::EnterPage() {
    if (auto* page = dynamic_cast<DialogBasic*>(m_notebook->GetCurrentPage()))
        page->EnterPage();
    return true;
}

void DlgCmmPara::OnClose(wxCloseEvent&) {
    // The title-bar button keeps the edits in the model without asking.
    EndModal(kCancel);
}

void DlgCmmPara::OnSize(wxSizeEvent& event) {
    const int width = event.GetSize().GetWidth();
    if (lastWidth_ >= 0 && width != lastWidth_) {
        if (device_)
            device_->FitGrayChoices(width - lastWidth_);
        lastWidth_ = width;
    }
    event.Skip();
}

void DlgCmmPara::OnButton(wxCommandEvent& event) {
    // The focused entry and the current page hand their values over first.
    CommitFocusedTextCtrl(this);
    if (auto* page = dynamic_cast<DialogBasic*>(m_notebook->GetCurrentPage()))
        page->LeavePage();
    if (const int result = HandleButton(event.GetId()))
        EndModal(result);
}

int DlgCmmPara::HandleButton(int id) {
    if (!model_)
        return id;
    switch (id) {
    case kCancel: {
        if (model_->IsEqual(*savedCopy_))
            return kCancel;
        if (ShowMessageDlgId(this, "IDS_PARA_NoSave", kStyleYesNoQuestion) != kResultYes) {
            model_->CopyFrom(*static_cast<CmmData*>(savedCopy_.get()));
            return kCancel;
        }
        const std::string name = model_->GetCurrentSetName();
        if (!model_->IsBuiltInSet(name.c_str()))
            return SaveInPlace() ? kCancel : 0;
        return SaveUnderNewName();
    }
    case kSave:
        return SaveInPlace();
    case kSaveAs:
        return SaveUnderNewName();
    default:
        return id;
    }
}

int DlgCmmPara::SaveInPlace() {
    ShowBusyCursor(true);
    const bool written = model_->SelectSetByName(nullptr);
    ShowBusyCursor(false);
    if (written)
        return kSave;
    ShowWriteError("IDS_FILE_WRITE_ERR");
    return 0;
}

int DlgCmmPara::SaveUnderNewName() {
    const std::string folder = model_->GetSettingsFolder();
    DialogWxFile file(true, 0, model_);
    wxString path;
    if (file.ShowFileDialog(this, wxString::FromUTF8(folder),
                            wxString::FromUTF8(model_->GetCurrentSetName()), &path,
                            "IDS_STAT_SAVE_AS", nullptr,
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT) != wxID_OK)
        return 0;
    const std::string name = file.GetFileName().utf8_string();
    if (name.empty())
        return 0;
    if (!paraDlgSameFolder(file.GetFolder().utf8_string(), folder)) {
        ShowWriteError("IDS_PARA_WrongDir");
        return 0;
    }
    ShowBusyCursor(true);
    const bool written = model_->SelectSetByName(name.c_str());
    ShowBusyCursor(false);
    if (written)
        return kSaveAs;
    ShowWriteError("IDS_FILE_WRITE_ERR");
    return 0;
}

void DlgCmmPara::ShowWriteError(const char* key) {
    std::string text = AppText(key);
    if (std::string(key) == "IDS_FILE_WRITE_ERR")
        text = FormatWithText(text.c_str(), model_->GetCurrentSetName().c_str());
    ShowMessageDlg(this, wxString::FromUTF8(text), wxOK | wxICON_ERROR);
}
