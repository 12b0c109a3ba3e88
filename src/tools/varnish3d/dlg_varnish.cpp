/*
 * Builds the viewer's side pane and runs its export dialog. The pane creates a run context and a
 * message list, hands the context with the model and the frame's sink to both notebook pages, and
 * then passes size changes, page changes and updates on to them. FillPanels has to follow
 * construction, since it places the sash by the filled grid's height, and Shutdown has to come
 * while the pages still have their model. The export dialog writes its template and open choices
 * straight to the model and keeps only the target path itself.
 */
#include "tools/varnish3d/dlg_varnish.h"

#include <algorithm>

#include <wx/filedlg.h>
#include <wx/notebook.h>

#include "infra/dbg_client.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/report_wx_list.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "tools/varnish3d/dlg_vv_content.h"
#include "tools/varnish3d/dlg_vv_layer.h"
#include "tools/varnish3d/view3d_data.h"

wxBEGIN_EVENT_TABLE(DlgVarnish, RCVarnish)
    EVT_SPLITTER_SASH_POS_CHANGED(3800, DlgVarnish::OnSplitterPosChanged)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(DlgVVExport, RCDlgExport)
    EVT_CLOSE(DlgVVExport::OnCloseWindow)
    EVT_BUTTON(5100, DlgVVExport::OnButton)
    EVT_BUTTON(5101, DlgVVExport::OnButton)
    EVT_CHECKBOX(3835, DlgVVExport::OnCheck)
    EVT_CHOICE(3834, DlgVVExport::OnChoice)
wxEND_EVENT_TABLE()

DlgVarnish::DlgVarnish(wxWindow* parent, View3DData* model, GEVNotify* sink)
    : RCVarnish(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, -1), wxTAB_TRAVERSAL,
                wxEmptyString),
      model_(model), sink_(sink) {
    CreatePanels();
    m_notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &DlgVarnish::OnPageChanged, this);
    bound_ = true;
}

DlgVarnish::~DlgVarnish() {
    // messages_ is declared after context_ and so is destroyed first; clearing the pointer keeps
    // the context from holding a list that is gone.
    if (context_)
        context_->reportList = nullptr;
}

void DlgVarnish::CreatePanels() {
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    context_ = std::make_unique<ToolRunContext>(GetStringTable());
    messages_ = std::make_unique<ReportWxList>(m_listMessages);
    context_->reportList = messages_.get();
    m_listMessages->SetFont(font);
    m_listMessages->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT, -1);
    m_notebook->SetFont(font);
    m_upperPanel->SetMinSize(wxSize(-1, 439));
    m_lowerPanel->SetMinSize(wxSize(-1, 80));
    content_ = new DlgVVContent(m_notebook, model_, context_.get(), sink_);
    properties_ = new DlgVVLayer(m_notebook, model_, context_.get(), sink_);
    m_notebook->AddPage(content_, util_.GetText("IDS_STAT_LAYERS"), false);
    m_notebook->AddPage(properties_, util_.GetText("IDS_MN_PROPERTIES"), false);
    m_upperPanel->GetSizer()->SetSizeHints(m_upperPanel);
    m_lowerPanel->GetSizer()->SetSizeHints(m_lowerPanel);
    GetSizer()->SetSizeHints(this);
    Fit();
}

// Fills the pages first, because the spare height depends on the number of ink rows. With 60
// pixels to spare a sash at 500 moves up to 440.
void DlgVarnish::FillPanels() {
    content_->FillPanel();
    properties_->FillKindList();
    const int spare = content_->GetSpareHeight();
    innerSash_ = m_splitter->GetSashPosition();
    if (spare > 0) {
        innerSash_ -= spare;
    } else {
        // The message list keeps its least height and the page the rest, so that the panel's
        // height shows more of the ink grid rather than an empty band of list below the page;
        // a taller window grows the page too.
        const int lower = m_lowerPanel->GetEffectiveMinSize().y;
        // This is the sash position that leaves the lower panel just its least height: a client
        // height of 700, a sash of 5 and a lower panel of 80 give 615.
        const int least = m_splitter->GetClientSize().y - m_splitter->GetSashSize() - lower;
        innerSash_ = std::max(innerSash_, least);
        // Gravity 1.0 gives the whole of a later height change to the upper pane.
        m_splitter->SetSashGravity(1.0);
    }
    m_splitter->SetSashPosition(innerSash_, true);
    // No size change is passed, but the pages still fit their columns to the new sash position.
    ResizePanels(0, 0);
}

void DlgVarnish::Update() {
    content_->Update();
}

void DlgVarnish::ResizePanels(int widthChange, int heightChange) {
    content_->OnSizeChanged(widthChange, heightChange);
    properties_->AdjustColumns(widthChange, heightChange, DlgVVLayer::Columns::MaterialsOnly);
}

std::string DlgVarnish::GetHelpId() const {
    // A notebook without a selection answers -1 and so gets the help of the layers page.
    return m_notebook->GetSelection() > 0 ? "ID_ShowEffects_Properties" : "ID_ShowEffects_Layers";
}

void DlgVarnish::OnPageChanged(wxBookCtrlEvent& event) {
    if (event.GetSelection() == 0) {
        // An open label edit is committed before the layers page reads its material names from the
        // model again.
        properties_->CommitLabelEdit();
        content_->OnPageShown();
    } else if (event.GetSelection() == 1) {
        properties_->OnPageShown();
    }
    context_->ClearMessageList();
    event.Skip();
}

void DlgVarnish::OnSplitterPosChanged(wxSplitterEvent& event) {
    const int p = event.GetSashPosition();
    // The pages take the difference, not the position: a sash going from 440 to 470 passes 30. An
    // unchanged position is ignored.
    if (p != innerSash_) {
        ResizePanels(0, p - innerSash_);
        innerSash_ = p;
    }
    event.Skip();
}

// The order matters: the label edit and the settings are saved while the pages still have their
// model, then the pages are detached, and only then do the context and the message list they point
// to go.
void DlgVarnish::Shutdown() {
    properties_->CommitLabelEdit();
    static_cast<DlgVVBase*>(content_)->SaveSettings();
    static_cast<DlgVVBase*>(properties_)->SaveSettings();
    content_->Detach();
    properties_->Detach();
    // OnPageChanged uses context_ without a check, so it is unbound before the context is
    // released; bound_ keeps a second call from unbinding again.
    if (bound_)
        m_notebook->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &DlgVarnish::OnPageChanged, this);
    bound_ = false;
    if (context_)
        context_->reportList = nullptr;
    context_.reset();
    messages_.reset();
}

namespace {

DlgVVExport::AnswerSeam& vvExportSeam() {
    static DlgVVExport::AnswerSeam seam;
    return seam;
}

} // namespace

void DlgVVExport::SetAnswerSeam(AnswerSeam seam) {
    vvExportSeam() = std::move(seam);
}

DlgVVExport::DlgVVExport(wxWindow* parent, View3DData* model)
    : RCDlgExport(parent), model_(model) {
    InitControls();
}

DlgVVExport::~DlgVVExport() = default;

// With a seam set, the dialog is shown without a modal loop. A result that the dialog's own
// handlers stored in ended_ takes precedence over the seam's return value.
int DlgVVExport::Run() {
    if (vvExportSeam()) {
        ended_ = 0;
        Show();
        const int result = vvExportSeam()(*this);
        Hide();
        return ended_ ? ended_ : result;
    }
    return ShowModal();
}

void DlgVVExport::end(int result) {
    if (IsModal())
        EndModal(result);
    else
        ended_ = result;
}

void DlgVVExport::InitControls() {
    const wxFont font = GetDialogFont(DialogWeight::Normal);
    m_labelTemplate->SetFont(font);
    m_checkOpen->SetFont(font);
    m_buttonSave->SetFont(font);
    m_buttonCancel->SetFont(font);
    m_labelTemplate->SetLabel(util_.GetText("IDS_STAT_TEMPLATE"));
    m_checkOpen->SetLabel(util_.GetText("IDS_DLG_OPENINACROBAT"));
    m_buttonSave->SetLabel(util_.GetText("IDS_DLG_SAVEAS"));
    m_buttonCancel->SetLabel(util_.GetText("IDS_DLG_CANCEL"));
    m_choiceTemplate->SetFont(font);
    for (int i = 0; model_ && i < model_->GetTemplateCount(); ++i)
        m_choiceTemplate->Append(wxString::FromUTF8(model_->GetTemplateName(i)));
    // An index beyond the list leaves the choice without a selection.
    if (model_ && model_->GetTemplateIndex() < int(m_choiceTemplate->GetCount()))
        m_choiceTemplate->SetSelection(model_->GetTemplateIndex());
    m_checkOpen->SetValue(model_ && model_->IsOpenInHost());
    SetTitle(util_.GetText("IDS_TT_3D_EXPORT"));
    GetSizer()->SetSizeHints(this);
    Layout();
}

void DlgVVExport::OnButton(wxCommandEvent& event) {
    DBG_TRACE_SCOPE("DlgVVExport::OnButton");
    // Any other button ends the dialog with its own id as the result.
    if (event.GetId() != 5100) {
        end(event.GetId());
        return;
    }
    // target_ first serves as the folder the file chooser opens in and holds the chosen file only
    // once the save is confirmed. Cancelling the chooser leaves this dialog open.
    if (model_)
        model_->GetDocumentFolder(target_);
    DialogWxFile chooser(GetStringTable(), DialogWxFile::Modality::Free, nullptr);
    chooser.SetFilter(DialogWxFile::kPdfFiles);
    wxString path;
    if (chooser.ShowFileDialog(this, wxString(target_.wide()), wxEmptyString,
                               &path, "IDS_STAT_SAVE_AS", nullptr,
                               wxFD_SAVE | wxFD_OVERWRITE_PROMPT) != wxID_OK ||
        path.empty())
        return;
    target_.assignUtf8(path.utf8_str().data());
    end(5100);
}

void DlgVVExport::OnCheck(wxCommandEvent&) {
    // The model takes the value at once, so cancelling the export afterwards does not undo it.
    if (model_)
        model_->SetOpenInHost(m_checkOpen->GetValue());
}

void DlgVVExport::OnChoice(wxCommandEvent&) {
    if (model_)
        model_->SetTemplateIndex(m_choiceTemplate->GetSelection());
}

void DlgVVExport::OnCloseWindow(wxCloseEvent&) {
    // Closing the window gives the same result as button 5101.
    end(5101);
}
