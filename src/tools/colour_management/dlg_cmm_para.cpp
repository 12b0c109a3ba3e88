// The colour-matching parameter-set editor.
#include "tools/colour_management/dlg_cmm_para.h"

#include <wx/filedlg.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/checked_format.h"
#include "tools/colour_management/cmm_data.h"
#include "tools/colour_management/dlg_cmm.h"
#include "tools/colour_management/pnl_cmm_para_colors.h"
#include "tools/colour_management/pnl_cmm_para_device.h"
#include "tools/colour_management/pnl_cmm_para_general.h"
#include "tools/colour_management/pnl_cmm_para_overprint.h"
#include "toolui/app_text_labels.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/palette_notebook.h"
#include "toolui/scrolled_column.h"
#include "toolui/set_editor_steps.h"
#include "toolui/tool_environment.h"
#include "toolui/toolkit_sizes.h"
#include "view/qvx_dlg_util.h"

namespace {

// The room the notebook needs: its largest page, each as few of its rows as its pane shows at
// least or whole, and the tabs' frame.
wxSize paraNotebookNeed(wxAuiNotebook* notebook, bool whole) {
    wxSize need(0, 0);
    for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
        auto* pane = dynamic_cast<ScrolledColumn*>(notebook->GetPage(i));
        if (!pane)
            continue;
        pane->InvalidateBestSize();
        need.IncTo(whole ? pane->GetBestSize() : pane->GetMinSize());
    }
    return need + PaletteNotebookFrame(notebook);
}

// The window's height capped at its screen's work area.
int heightOnItsScreen(wxTopLevelWindow* window, int height) {
    const wxSize room = RoomOnItsScreen(window);
    return room.y > 0 ? std::min(height, room.y) : height;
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
    SetAppWxLabels({{m_btnSaveAs, "IDS_BUTT_SAVE_AS"},
                    {m_btnSave, "IDS_BUTT_SAVE_CLOSE"},
                    {m_btnCancel, "IDS_BUTT_CANCEL"}},
                   normal);
    const std::string name = model_ ? model_->GetCurrentSetName() : std::string();
    SetTitle(AppWxText("IDS_STAT_SETTINGS") + ":  " + wxString::FromUTF8(name));
    m_btnSave->Enable(model_ && model_->IsCurrentSetWritable() &&
                      !model_->IsBuiltInSet(name.c_str()));
}

void DlgCmmPara::CreatePages() {
    if (!model_)
        return;
    // Each page scrolls up and down where the dialog is lower than it (a split set at a large
    // text size on a laptop's screen).
    ScrolledColumn* panes[4];
    for (ScrolledColumn*& pane : panes)
        pane = new ScrolledColumn(m_notebook);
    colors_ = new PnlCmmParaColors(panes[0], model_);
    device_ = new PnlCmmParaDevice(panes[1], model_);
    overprint_ = new PnlCmmParaOverPrint(panes[2], model_);
    general_ = new PnlCmmParaGeneral(panes[3], model_);
    const std::pair<wxWindow*, const char*> pages[4] = {{colors_, "IDS_STAT_COLOR_MGMT"},
                                                        {device_, "IDS_CMM_DeviceTitle"},
                                                        {overprint_, "IDS_STAT_OVPRINT"},
                                                        {general_, "IDS_STAT_GENERAL"}};
    for (int i = 0; i < 4; ++i) {
        panes[i]->Hold(pages[i].first);
        m_notebook->AddPage(panes[i], AppWxText(pages[i].second), false);
    }
    m_notebook->SetSelection(0);
}

void DlgCmmPara::SizeInitially() {
    // The pages whole where the screen has room; at least a few of their rows.
    m_notebook->SetMinSize(paraNotebookNeed(m_notebook, true));
    wxSize laid = ClientToWindowSize(GetSizer()->CalcMin());
    m_notebook->SetMinSize(paraNotebookNeed(m_notebook, false));
    const int leastHeight = ClientToWindowSize(GetSizer()->CalcMin()).GetHeight();
    // The controls are measured in the screen's text size already; only the layout's default
    // size is one of 96 dpi (scaling the measured size too made a split set's editor 869 px
    // high at 144 dpi, a third more than its pages need).
    const double s = GetDisplayScale();
    laid.IncTo(wxSize(static_cast<int>(545 * s), static_cast<int>(440 * s)));
    wxWindow* top = GetParent() ? wxGetTopLevelParent(GetParent()) : nullptr;
    int width = laid.GetWidth();
    if (top) {
        Move(top->GetPosition());
        width = std::max(width, top->GetSize().GetWidth());
    }
    const int height = laid.GetHeight() + static_cast<int>(10 * s);
    SetMinSize(wxSize(width, std::min(height, leastHeight)));
    SetSize(width, heightOnItsScreen(this, height));
    Layout();
    lastWidth_ = GetSize().GetWidth();
    wholeHeight_ = paraNotebookNeed(m_notebook, true).y;
}

void DlgCmmPara::FitNotebook() {
    // Shown, the pages measure what the toolkit really draws: the dialog grows to show them,
    // whole as far as its screen has room; a user's smaller size stays while they measure alike.
    const wxSize least = paraNotebookNeed(m_notebook, false);
    const wxSize current = m_notebook->GetMinSize();
    const int whole = paraNotebookNeed(m_notebook, true).y;
    const bool wider = least.x > current.x || least.y > current.y;
    if (!wider && whole <= wholeHeight_)
        return;
    const wxSize have = GetSize();
    wxSize size = have;
    if (wider) {
        wxSize grown = least;
        grown.IncTo(current);
        m_notebook->SetMinSize(grown);
        const wxSize need = ClientToWindowSize(GetSizer()->CalcMin());
        size.IncTo(need);
        wxSize most = GetMinSize();
        most.IncTo(need);
        SetMinSize(most);
    }
    if (whole > wholeHeight_) {
        const int shown = m_notebook->GetSize().y;
        if (shown > 0 && whole > shown)
            size.y = std::max(size.y, heightOnItsScreen(this, have.y + whole - shown));
        wholeHeight_ = whole;
    }
    if (size != have)
        SetSize(size);
    Layout();
}

bool DlgCmmPara::EnterPage() {
    if (auto* page = dynamic_cast<DialogBasic*>(GetPage(-1)))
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
    if (auto* page = dynamic_cast<DialogBasic*>(GetPage(-1)))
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
