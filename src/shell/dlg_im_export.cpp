// The parameter-set import and export dialog.
#include "shell/dlg_im_export.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <string>

#include "base/checked_format.h"
#include "base/tool_factories.h"
#include "infra/dbg_client.h"
#include "settings/im_ex_data.h"
#include "shell/dlg_tool_main.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/app_text_wx.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/progress_ctrl.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "view/qvx_dlg_util.h"

namespace {

// Ties a check box's window id to its label key and, by pointer to member, to the model flag it
// switches, so the constructor and OnCheckBox need no code for a single category.
struct ImExBox {
    int id;
    const char* key;
    bool ImExData::*flag;
};
// A further category takes one row here, with the id of a check box that the base dialog creates
// and a bool member of ImExData.
const ImExBox kImExBoxes[] = {
    {1908, "IDS_LIC_Report_KRVS", &ImExData::reportSets},
    {1909, "IDS_LIC_Spot_KRVS", &ImExData::spotSets},
    {1910, "IDS_SCR_SYSTEM", &ImExData::screeningSets},
    {1911, "IDS_LIC_Geom_KRVS", &ImExData::geometrySets},
    {1912, "IDS_LIC_Coating_KRVS", &ImExData::varnishTemplates},
    {1913, "IDS_CMM_ColTabTitle", &ImExData::colourTables},
    {1914, "IDS_LIC_CMM_KRVS", &ImExData::colourSets},
    {1915, "IDS_LIC_Trap_KRVS", &ImExData::trappingSets},
    {1916, "IDS_CMM_UsesICCBased", &ImExData::iccProfiles},
};

} // namespace

DlgImExport::DlgImExport(wxWindow* parent)
    : RCImExport(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(-1, -1),
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      model_(std::make_unique<ImExData>()) {
    const wxFont normal = GetDialogFont(DialogWeight::Normal);
    const wxFont bold = GetDialogFont(DialogWeight::Bold);
    SetTitle(wxString::FromUTF8("Tovanex 2021 - ") + AppWxText("IDS_LIC_ImExport_KRVS"));
    // Reaches every direct child, so the bold fonts have to be set after it.
    for (wxWindowList::compatibility_iterator n = GetChildren().GetFirst(); n; n = n->GetNext())
        n->GetData()->SetFont(normal);
    m_labelInfo->SetFont(bold);
    m_labelInfo->SetLabel(AppWxText("IDS_ImExParamSets"));
    m_labelReplace->SetFont(bold);
    m_labelReplace->SetLabel(AppWxText("IDS_ImExRule"));
    m_labelBackup->SetLabel(AppWxText("IDS_STAT_BACKUP"));
    m_buttonImport->SetLabel(AppWxText("IDS_STAT_IMPORT"));
    m_buttonExport->SetLabel(AppWxText("IDS_STAT_EXPORT"));
    m_buttonCancel->SetLabel(AppWxText("IDS_BUTT_CANCEL"));
    for (const ImExBox& box : kImExBoxes) {
        auto* check = dynamic_cast<wxCheckBox*>(FindWindow(box.id));
        // A row whose id finds no check box is passed over, and its flag keeps the model's value.
        if (!check)
            continue;
        check->SetLabel(AppWxText(box.key));
        check->SetValue((*model_).*box.flag);
        check->Bind(wxEVT_CHECKBOX, &DlgImExport::OnCheckBox, this);
    }
    KVUITextPathCtrl::SetFolder(m_pathBackup, model_->exchangeFolder().c_str(),
                                TextBuffer::Untouched);
    // The folder shows whole when the screen allows: the entry opens as wide as its path, up to
    // half the screen; a longer one is right-aligned and named whole by the tool tip.
    const int pathWidth = std::min(m_pathBackup->GetSizeFromText(m_pathBackup->GetValue() + "  ").x,
                                   wxGetDisplaySize().x / 2);
    // With a screen 1920 wide, a path needing 300 pixels gets 300 and one needing 1500 gets 960;
    // the layout's own minimum wins where it is larger.
    m_pathBackup->SetMinSize(wxSize(std::max(pathWidth, m_pathBackup->GetMinSize().x), -1));
    SetPathToolTip(m_pathBackup, model_->exchangeFolder().c_str(), TextBuffer::Untouched);
    // The order matters: the selection below and OnChoice both take index 1 as "replace".
    m_choiceReplace->Append(AppWxText("IDS_CMBO_NO_LOW"));
    m_choiceReplace->Append(AppWxText("IDS_CMBO_YES_LOW"));
    m_choiceReplace->SetSelection(model_->replaceExisting ? 1 : 0);
    m_choiceReplace->Bind(wxEVT_CHOICE, &DlgImExport::OnChoice, this);
    // Bound only after the entry was filled, so the opening text does not come back through
    // takePath as an edit.
    m_pathBackup->Bind(wxEVT_TEXT, &DlgImExport::OnPathText, this);
    for (wxButton* b : {m_buttonBrowse, m_buttonImport, m_buttonExport, m_buttonCancel})
        b->Bind(wxEVT_BUTTON, &DlgImExport::OnButton, this);
    GetSizer()->SetSizeHints(this);
    Layout();
}

// Needs the complete ImExData, which the header only forward-declares.
DlgImExport::~DlgImExport() = default;

// Brings the entry's folder into the model; typing and loss of focus both come through here.
void DlgImExport::takePath() {
    const std::string& path = KVUITextPathCtrl::GetPath(m_pathBackup, TextBuffer::Untouched);
    // An emptied entry, as when the user clears it to type anew, leaves the model's last folder in
    // place.
    if (path.empty())
        return;
    // Held by value, because the call below may change the model's folder.
    const std::string before = model_->exchangeFolder();
    model_->SetExchangeFolder(path.c_str());
    // Compares what the model held before and after, so the repeat call on losing focus does not
    // trace an unchanged folder again.
    if (model_->exchangeFolder() != before)
        DBG_TRACE(DBG::LEVEL_INFO, "DlgImExport", "exchange folder " << DBG::narrow(path));
}

// Runs on every change of the text, so the model also receives half-typed paths, such as
// "/data/se" on the way to "/data/sets".
void DlgImExport::OnPathText(wxCommandEvent& event) {
    takePath();
    event.Skip();
}

void DlgImExport::OnBackupPathKillFocus(wxFocusEvent& event) {
    takePath();
    event.Skip();
}

void DlgImExport::OnCheckBox(wxCommandEvent& event) {
    for (const ImExBox& box : kImExBoxes)
        if (box.id == event.GetId())
            (*model_).*box.flag = event.IsChecked();
}

void DlgImExport::OnChoice(wxCommandEvent&) {
    // No selection (-1) counts as not replacing.
    model_->replaceExisting = m_choiceReplace->GetSelection() == 1;
}

// Serves all four buttons. Browse and Cancel return early; Import and Export share the rest and
// leave the dialog open with a result line.
void DlgImExport::OnButton(wxCommandEvent& event) {
    // Done before any branch, so that a copy or the folder chooser starts from the committed
    // entry.
    CommitFocusedTextCtrl(this);
    const int id = event.GetId();
    if (id == m_buttonBrowse->GetId()) {
        wxDirDialog chooser(this, AppWxText("IDS_ImExDirSelect"), m_pathBackup->GetValue(),
                            wxDD_DEFAULT_STYLE, wxDefaultPosition, wxDefaultSize, "wxDirCtrl");
        // A dismissed chooser changes neither the entry nor the model.
        if (chooser.ShowModal() == wxID_OK) {
            KVUITextPathCtrl::SetFolder(m_pathBackup, chooser.GetPath().utf8_string().c_str(),
                                        TextBuffer::Untouched);
            // Set directly, so the model's folder does not depend on the entry raising a text
            // event.
            model_->SetExchangeFolder(chooser.GetPath().utf8_string().c_str());
        }
        return;
    }
    if (id == wxID_CANCEL) {
        EndModal(wxID_CANCEL);
        return;
    }
    // Any other id stops here, so the run counter below counts copies only.
    if (id != m_buttonImport->GetId() && id != m_buttonExport->GetId())
        return;
    ToolRunContext context(GetStringTable());
    ProgressWxCtrl progress(this, ProgressWxCtrl::GaugeWindow::Below,
                            ProgressWxCtrl::InlineGauge::Added, ProgressWxCtrl::DialogFit::Kept);
    // The context only points at the bar; both are locals that last until the result has been
    // shown.
    context.progressCtrl = &progress;
    // Counted before the copy starts, so failed copies count as well.
    ++runs_;
    if (id == m_buttonImport->GetId()) {
        // Only a successful import reloads the panel, and only when a palette exists and has a
        // current page (CurrentPage is negative without one).
        lastRunOk_ = model_->Import(&context);
        // The palette's panel reloads its sets.
        if (lastRunOk_)
            if (DlgToolMain* palette = GetToolPalette())
                if (palette->CurrentPage() >= 0)
                    if (PalettePanel* panel = palette->Panel(palette->CurrentPage()))
                        panel->EnterPage();
    } else {
        lastRunOk_ = model_->Export(&context);
    }
    // Called after failures too, since the copy's outcome holds the reason to show.
    ShowResult(id == m_buttonImport->GetId());
}

void DlgImExport::ShowResult(bool imported) {
    // The copy said nothing of itself: the line under the buttons says what it did, how many
    // files and where, or why it copied nothing.
    const ImExData::CopyReport& copy = model_->lastCopy();
    std::string text;
    switch (copy.outcome) {
    case ImExData::Outcome::kCopied:
        text = checkedFormat(AppText(imported ? "IDS_ImExImported" : "IDS_ImExExported").c_str(),
                             {copy.written, copy.folder});
        // With 12 files written and 3 kept, the sentence for 12 is followed by a space and the one
        // for 3; with none kept, nothing is added.
        if (copy.kept > 0)
            text += " " + checkedFormat(AppText("IDS_ImExKept").c_str(), {copy.kept});
        break;
    case ImExData::Outcome::kOverlap:
        text = checkedFormat(AppText("IDS_ImExOverlap").c_str(), {copy.folder});
        break;
    case ImExData::Outcome::kStopped:
        // A stopped copy still names the number of files written.
        text = checkedFormat(AppText("IDS_ImExStopped").c_str(), {copy.written});
        break;
    case ImExData::Outcome::kNoFolder:
        text = AppText("IDS_ImExNoFolder");
        break;
    // Leaves the text empty, which clears the line of an earlier copy.
    case ImExData::Outcome::kNone:
        break;
    }
    m_labelResult->SetLabel(wxString::FromUTF8(text));
    // A long folder widens the dialog rather than being cut off.
    GetSizer()->SetSizeHints(this);
    // Places the controls anew, since the label's size may have changed with its text.
    Layout();
}

// A std::exception raised in here ends in the trace instead of passing to the caller.
void OpenImExportDialog(void*) {
    try {
        wxWindow* frame = GetAcrobatFrame();
        // Without a host frame there is no parent, and no dialog opens.
        if (!frame)
            return;
        auto* dialog = new DlgImExport(frame);
        // Opens the host's modal state around ShowModal; the window it returns must go back to
        // AcrobatEndModal.
        AVWindow modal = AcrobatBeginModal(DialogWxBasic::GetWindowHandle(dialog));
        dialog->CentreOnScreen();
        dialog->ShowModal();
        AcrobatEndModal(modal);
        DialogWxBasic::BringHostToFront();
        // wxWidgets top-level windows are destroyed this way rather than with delete, so that
        // events still pending for the dialog are dealt with first.
        dialog->Destroy();
    } catch (const std::exception& e) {
        DBG_TRACE(DBG::LEVEL_ERROR, "OpenImExportDialog", DBG::narrow(e.what()));
    }
}
