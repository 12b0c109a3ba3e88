// The trap parameter-set editor.
#include "tools/trapping/dlg_trap_para.h"

#include <wx/filedlg.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

#include "base/checked_format.h"
#include "settings/trap_data.h"
#include "tools/trapping/pnl_trap_para_black.h"
#include "tools/trapping/pnl_trap_para_doc.h"
#include "tools/trapping/pnl_trap_para_geom.h"
#include "tools/trapping/pnl_trap_para_rules.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/set_editor_steps.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolkit_sizes.h"
#include "view/qvx_dlg_util.h"

namespace {

// Compares whole names without regard to ASCII case. The size test has to come first, because
// std::equal takes its length from the first range alone and would read past the end of a shorter
// second one. b must not be null.
bool trapParaIsName(const std::string& a, const char* b) {
    const std::string c(b);
    return a.size() == c.size() &&
           std::equal(a.begin(), a.end(), c.begin(), [](char x, char y) {
               // The casts keep bytes above 127, as in UTF-8 names, from reaching tolower as
               // negative values, for which its behaviour is undefined.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

DlgTrapPara::DlgTrapPara(wxWindow* parent, TrapData* model)
    : RCTrapPara(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(514, 349),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      DialogCommon(nullptr), model_(model) {
    secondBook = m_notebook;
    // Taken before the pages exist, so whatever they write into the model counts as a change.
    // snapshot_ is null only when model_ is, which lets HandleButton dereference it after testing
    // model_ alone.
    if (model_)
        snapshot_ = ObjRef<TrapData>::adopt(static_cast<TrapData*>(model_->Clone()));
    // Escape asks the unsaved-changes question as Cancel does.
    SetEscapeId(kCancel);
    SetTexts();
    // The pages come before the sizing, which measures them, and the handler is bound last, so
    // page changes during the build do not reach OnPageChanged.
    AddPages();
    SizeInitially();
    m_notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &DialogCommon::OnPageChanged,
                     static_cast<DialogCommon*>(this));
}

DlgTrapPara::~DlgTrapPara() {
    // The notebook outlives the DialogCommon part, being destroyed later with the window's
    // children; left bound, the handler could be called on a destroyed object.
    m_notebook->Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &DialogCommon::OnPageChanged,
                       static_cast<DialogCommon*>(this));
}

void DlgTrapPara::SetTexts() {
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
        b.button->SetLabel(AppWxText(b.key));
    }
    wxString title = AppWxText("IDS_STAT_SETTINGS");
    // An index at or past the end of the name list means the current set has no stored name: with
    // three names, 0 to 2 are named and 3 gets the bare title.
    if (model_ && model_->currentSet() < static_cast<int>(model_->setNames().size()))
        title += ":  " + wxString::FromUTF8(model_->GetCurrentSetName());
    SetTitle(title);
    const std::string name = model_ ? model_->GetCurrentSetName() : std::string();
    const bool named = model_ && model_->currentSet() < static_cast<int>(model_->setNames().size());
    // A built-in set can be edited here but only saved under another name.
    m_btnSave->Enable(model_ && model_->IsCurrentSetWritable() &&
                      !(named && model_->IsFactorySet(name.c_str())));
}

void DlgTrapPara::AddPages() {
    if (!model_)
        return;
    geom_ = new PnlTrapParaGeom(m_notebook, model_);
    m_notebook->AddPage(geom_, AppWxText("IDS_Tab_Geom"), false);
    rules_ = new PnlTrapParaRules(m_notebook, model_);
    m_notebook->AddPage(rules_, AppWxText("IDS_Tab_Rules"), false);
    black_ = new PnlTrapParaBlack(m_notebook, model_);
    m_notebook->AddPage(black_, AppWxText("IDS_Tab_Text"), false);
    doc_ = new PnlTrapParaDoc(m_notebook, model_);
    m_notebook->AddPage(doc_, AppWxText("IDS_STAT_DOC"), false);
    m_notebook->SetSelection(0);
}

void DlgTrapPara::SizeInitially() {
    // The controls and the palette are measured in the screen's text size already; only the
    // layout's default size is one of 96 dpi (scaling the palette's width too made the editor
    // half as wide again as the palette, 1500 px at 144 dpi in German, past a laptop's screen).
    const double s = GetDisplayScale();
    wxSize laid = ClientToWindowSize(GetSizer()->CalcMin());
    // At a scale of 1.5 the floor is 771 by 523 pixels, the fraction being cut off.
    laid.IncTo(wxSize(static_cast<int>(514 * s), static_cast<int>(349 * s)));
    wxWindow* top = GetParent() ? wxGetTopLevelParent(GetParent()) : nullptr;
    int width = laid.GetWidth();
    if (top) {
        Move(top->GetPosition());
        width = std::max(width, top->GetSize().GetWidth());
    }
    const wxSize room = RoomOnItsScreen(this);
    // The screen caps the width taken from the parent, but never below what the layout needs: with
    // a layout of 900 and a parent of 2000, room for 1600 gives 1600 and room for 800 gives 900.
    if (room.x > 0)
        width = std::max(std::min(width, room.x), laid.GetWidth());
    const wxSize size(width, laid.GetHeight());
    SetSize(size);
    SetMinSize(wxSize(laid.GetWidth(), laid.GetHeight() - 10));
    Layout();
}

bool DlgTrapPara::EnterPage() {
    if (auto* page = dynamic_cast<DialogBasic*>(m_notebook->GetCurrentPage()))
        page->EnterPage();
    return true;
}

void DlgTrapPara::OnChar(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_ESCAPE) {
        // Without Skip the other keys would stop here and never reach the normal handling.
        event.Skip();
        return;
    }
    wxCommandEvent cancel(wxEVT_BUTTON, kCancel);
    cancel.SetEventObject(m_btnCancel);
    OnButton(cancel);
}

void DlgTrapPara::OnButton(wxCommandEvent& event) {
    // The focused entry and the current page hand their values over first.
    CommitFocusedTextCtrl(this);
    // This must precede HandleButton, which compares and saves the model and sees nothing still
    // held by a page.
    if (auto* page = dynamic_cast<DialogBasic*>(m_notebook->GetCurrentPage()))
        page->LeavePage();
    if (model_ && model_->runContext())
        model_->runContext()->ClearMessageList();
    // A result of 0 keeps the dialog open, as after a failed save.
    if (const int result = HandleButton(event.GetId()))
        EndModal(result);
}

int DlgTrapPara::HandleButton(int id) {
    if (!model_)
        return id;
    switch (id) {
    case kCancel: {
        const auto restore = [this] { model_->CopyFrom(*snapshot_); };
        // Any answer but kClose goes on to save the set.
        if (AskOnSetEditorCancel(this, !model_->IsEqual(*snapshot_), restore) ==
            SetEditorCancel::kClose)
            return kCancel;
        const std::string name = model_->GetCurrentSetName();
        const bool named = model_->currentSet() < static_cast<int>(model_->setNames().size());
        // A set with no stored name, or a built-in one, cannot be saved in place, so it needs a
        // new name; giving that up returns to the editor.
        if (!named || model_->IsFactorySet(name.c_str()))
            return SaveAs() ? kSaveAs : 0;
        // The dialog ends with kCancel here although the set was written, so that id alone does
        // not tell a caller that nothing changed.
        return WriteSetFromEditor(this, model_, nullptr, name) ? kCancel : 0;
    }
    case kSave: {
        ShowBusyCursor(true);
        // Called with a null name, this is the save in place; its result decides whether the
        // editor closes.
        const bool written = model_->SelectSetByName(nullptr);
        ShowBusyCursor(false);
        return written ? kSave : 0;
    }
    case kSaveAs:
        return SaveAs() ? kSaveAs : 0;
    default:
        return id;
    }
}

bool DlgTrapPara::SaveAs() {
    std::string proposed = model_->GetCurrentSetName();
    // The reserved name is not offered as a file name; the proposal starts empty instead.
    if (trapParaIsName(proposed, TrapData::kFromPdfName))
        proposed.clear();
    const std::string name = ChooseNewSetName(this, model_, proposed);
    if (name.empty())
        return false;
    // The built-in sets are never overwritten from here.
    if (model_->IsFactorySet(name.c_str())) {
        ShowSetWriteError(this, name);
        return false;
    }
    // The name is passed as the target too, where the save on Cancel passes null to keep the
    // current one.
    return WriteSetFromEditor(this, model_, name.c_str(), name);
}
