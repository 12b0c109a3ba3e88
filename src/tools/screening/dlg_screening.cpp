// The screening tool's palette page.
#include "tools/screening/dlg_screening.h"

#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include "settings/screening_data.h"
#include "tools/screening/pnl_screen_edit.h"
#include "tools/screening/pnl_screen_settings.h"
#include "toolui/app_text_wx.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"

namespace {

// The palette asks for its panels when it is built; the screening page is tool 7.
const bool gScreeningRegistered = RegisterPalettePanel<DlgScreening>();

} // namespace

// The notebook and the sizer are handed to the base members before the pages exist. The page joins
// the palette last, once both panels are added and laid out.
DlgScreening::DlgScreening(ToolRunContext* context, wxWindow* parent, wxSizer* container)
    : RCScreeningMain(parent), DialogCommon(context) {
    notebook = m_notebook;
    paletteSizer = container;
    GetData();
    CreatePages();
    Layout();
    PlaceInPalette(this, container);
}

// Covers destruction without a LeavePage before it: bound_ is still true then, and the handler,
// which is bound to this object, must be disconnected.
DlgScreening::~DlgScreening() {
    if (bound_)
        m_notebook->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &DialogCommon::OnPageChanged,
                           static_cast<DialogCommon*>(this));
    DetachModelDocument(model_.get());
}

ScreeningData* DlgScreening::GetData() {
    return ModelMadeOnFirstUse(model_);
}

DialogData* DlgScreening::GetDialogData() {
    return model_.get();
}

void DlgScreening::CreatePages() {
    m_notebook->SetFont(GetDialogFont(DialogWeight::Normal));
    // Both panels share one model by bare pointer, while model_ holds the reference. The notebook
    // is their parent window and deletes them, so edit_ and settings_ own nothing.
    edit_ = new PnlScreenEdit(m_notebook, GetData(), runContext);
    settings_ = new PnlScreenSettings(m_notebook, GetData(), runContext);
    m_notebook->AddPage(edit_, AppWxText("IDS_STAT_EDIT"));
    m_notebook->AddPage(settings_, AppWxText("IDS_STAT_SETTINGS"));
}

bool DlgScreening::EnterPage() {
    ScreeningData* model = GetData();
    BindModelToFront(*model);
    RegisterNotifications();
    EnablePageViewInput(true);
    ShowPage(-1);
    // Bound after ShowPage, so a page change made by that call does not reach the handler on first
    // entry. The flag keeps a second entry without a LeavePage from binding it twice, which would
    // run it twice per change.
    if (!bound_) {
        m_notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &DialogCommon::OnPageChanged,
                         static_cast<DialogCommon*>(this));
        bound_ = true;
    }
    return true;
}

bool DlgScreening::LeavePage() {
    if (bound_) {
        m_notebook->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &DialogCommon::OnPageChanged,
                           static_cast<DialogCommon*>(this));
        bound_ = false;
    }
    // The current page leaves while the model still has its document. The document is noted before
    // the detach, because it is released only after notifications and page view input are off.
    LeaveCurrentPage();
    ScreeningData* model = GetData();
    AVDoc doc = model->documentView();
    if (doc)
        model->DetachDocument();
    UnregisterNotifications();
    EnablePageViewInput(false);
    if (doc)
        ReleaseToolDoc(doc);
    return true;
}

void DlgScreening::UpdateTitle() {
    // The palette names this tool with the literal of its menu, as the shell does.
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this)))
        top->SetTitle("Tovanex Folioprep 2021 - Screening Selector");
}

void DlgScreening::CommitPageOnNotify(PDDoc) {
    if (model_)
        model_->CommitPage();
}
