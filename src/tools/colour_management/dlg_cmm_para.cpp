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
#include "toolui/set_editor_steps.h"
#include "toolui/tool_environment.h"
#include "toolui/toolkit_sizes.h"
#include "view/qvx_dlg_util.h"

namespace {

wxString paraDlgText(const char* key) {
    return wxString::FromUTF8(AppText(key));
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
    FitOnEachSize(m_notebook, [this] { FitNotebook(); });
}

DlgCmmPara::~DlgCmmPara() {
    m_notebook->Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &DialogCommon::OnPageChanged,
                       static_cast<DialogCommon*>(this));
}

DialogData* DlgCmmPara::GetDialogData() {
    return model_;
}

void DlgCmmPara::SetTexts() {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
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
        const auto restore = [this] { model_->CopyFrom(*static_cast<CmmData*>(savedCopy_.get())); };
        if (AskOnSetEditorCancel(this, !model_->IsEqual(*savedCopy_), restore) ==
            SetEditorCancel::kClose)
            return kCancel;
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
    return WriteSetFromEditor(this, model_, nullptr, model_->GetCurrentSetName()) ? kSave : 0;
}

int DlgCmmPara::SaveUnderNewName() {
    const std::string name = ChooseNewSetName(this, model_, model_->GetCurrentSetName());
    if (name.empty())
        return 0;
    return WriteSetFromEditor(this, model_, name.c_str(), name) ? kSaveAs : 0;
}
