// The colour management tool's palette page.
#include "tools/colour_management/dlg_cmm.h"

#include <wx/aui/auibook.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include "tools/colour_management/cmm_col_info.h"
#include "tools/colour_management/cmm_data.h"
#include "tools/colour_management/pnl_cmm_general.h"
#include "tools/colour_management/pnl_cmm_icc.h"
#include "tools/colour_management/pnl_cmm_object.h"
#include "tools/colour_management/pnl_cmm_pages.h"
#include "toolui/app_text_wx.h"
#include "toolui/palette_notebook.h"
#include "toolui/tool_environment.h"
#include "toolui/toolkit_sizes.h"
#include "view/qvx_dlg_util.h"

namespace {

// The palette asks for its panels when it is built; colour management is tool 3.
const bool gCmmRegistered = RegisterPalettePanel<DlgCmm>();

} // namespace

// The model is made before the pages, since each page is handed its pointer on construction. The
// window is placed in the palette last, once it is filled and laid out.
DlgCmm::DlgCmm(ToolRunContext* context, wxWindow* parent, wxSizer* container)
    : RCCmmMain(parent), DialogCommon(context) {
    secondBook = m_notebook;
    paletteSizer = container;
    GetData();
    CreatePages();
    Layout();
    PlaceInPalette(this, container);
}

// The notebook belongs to the window base and outlives this class's members, so its page-change
// handler is removed first; the model then lets go of its document before its reference is
// dropped.
DlgCmm::~DlgCmm() {
    BindPageChange(PageChange::Unbound);
    DetachModelDocument(model_.get());
}

CmmData* DlgCmm::GetData() {
    return ModelMadeOnFirstUse(model_);
}

// Unlike GetData, this doesn't create the model.
DialogData* DlgCmm::GetDialogData() {
    return model_.get();
}

void DlgCmm::CreatePages() {
    m_notebook->SetFont(GetDialogFont(DialogWeight::Normal));
    // The order of the AddPage calls fixes the page indices: the pages page must stay at 0 and the
    // object page at 1 to match kPagesPage and kObjectPage.
    pages_ = new PnlCmmPages(m_notebook, GetData(), runContext, this);
    m_notebook->AddPage(pages_, AppWxText("IDS_STAT_PAGES"), false);
    object_ = new PnlCmmObject(m_notebook, GetData(), runContext);
    m_notebook->AddPage(object_, AppWxText("IDS_STAT_OBJECT"), false);
    icc_ = new PnlCmmICC(m_notebook, GetData(), runContext);
    m_notebook->AddPage(icc_, AppWxText("IDS_CMM_UsesICCBased"), false);
    general_ = new PnlCmmGeneral(m_notebook, GetData(), runContext);
    m_notebook->AddPage(general_, AppWxText("IDS_STAT_PREF_TITLE"), false);
    FitNotebook();
    // Shown, the pages measure what the toolkit really draws: the notebook follows them.
    FitOnEachSize(m_notebook, [this] { FitNotebook(); });
}

wxSize CmmNotebookLeastSize(wxAuiNotebook* notebook) {
    return PaletteNotebookLeast(notebook);
}

void DlgCmm::FitNotebook() {
    FitPaletteNotebook(m_notebook);
}

void DlgCmm::BindPageChange(PageChange wanted) {
    BindPalettePageChange(m_notebook, this, wanted, bound_);
}

bool DlgCmm::EnterPage() {
    CmmData* model = GetData();
    // A document is attached only when the model has none, so entering again with one attached
    // keeps its state. With no current document the page is still entered, just unattached.
    if (!model->documentView()) {
        SetSelection(kPagesPage);
        if (CurrentDocument()) {
            ActivateForDoc(CurrentDocument());
            ShowBusyCursor(true);
            model->AttachDocument(runContext, CurrentDocument());
            ShowBusyCursor(false);
        }
    }
    RegisterNotifications();
    EnablePageViewInput(true);
    EnablePageViewDrawing(true);
    ShowPage(-1);
    // Bound last, so the selection set above doesn't run the page-change handler; ShowPage has
    // already shown the current page.
    BindPageChange(PageChange::Bound);
    return true;
}

bool DlgCmm::LeavePage() {
    CmmData* model = GetData();
    // The view is taken before DetachDocument, because the document is released only after the
    // model has let go of it.
    AVDoc doc = model->documentView();
    BindPageChange(PageChange::Unbound);
    LeaveCurrentPage();
    UnregisterNotifications();
    EnablePageViewInput(false);
    EnablePageViewDrawing(false);
    // The outline is cleared from the view while the model is still attached, since both the
    // colour information and the page view come from it.
    if (CMMColInfo* info = model->colorInfo())
        info->invalidateSelection(model->pageView(), ViewRedraw::Now);
    model->DetachDocument();
    if (doc)
        ReleaseToolDoc(doc);
    return true;
}

void DlgCmm::UpdateTitle() {
    SetToolWindowTitle(this, "IDS_LIC_CMM_KRVS");
}

void DlgCmm::OnDocActivated(AVDoc doc) {
    DialogCommon::OnDocActivated(doc);
    // With the handler off, changing the selection can't show the page a second time. The explicit
    // ShowPage also covers the case where the pages page was already selected and no change would
    // be signalled.
    BindPageChange(PageChange::Unbound);
    SetSelection(kPagesPage);
    ShowPage(kPagesPage);
    BindPageChange(PageChange::Bound);
}

void DlgCmm::OnDraw(AVPageView pageView, const AVDevRect*) {
    // Tests the model directly instead of calling GetData, so a redraw never creates one.
    if (model_)
        if (CMMColInfo* info = model_->colorInfo())
            info->drawSelection(pageView, 0, SelectionShape::BoundingBox);
}

bool DlgCmm::OnClick(AVPageView pageView, int x, int y, int flags, int clicks) {
    (void)clicks;
    // Only the pages and object pages pick; elsewhere the click is only consumed.
    wxWindow* shown = GetPage(-1);
    if (shown != pages_ && shown != object_)
        return true;
    CmmData* model = GetData();
    ShowBusyCursor(true);
    // The old selection's area is marked before the pick replaces it, and the new one's
    // afterwards. The first call leaves the redraw for later and the second asks for it at once,
    // so the old outline goes and the new one appears together.
    if (CMMColInfo* info = model->colorInfo())
        info->invalidateSelection(pageView, ViewRedraw::Later);
    model->PickAt(x, y, flags);
    // The colour information is fetched again rather than kept across PickAt, and may be null both
    // times.
    if (CMMColInfo* info = model->colorInfo())
        info->invalidateSelection(pageView, ViewRedraw::Now);
    ShowBusyCursor(false);
    // The object page only needs its contents refreshed. A click made on the pages page switches
    // to the object page instead, with the handler off so that the page is shown once.
    if (shown == object_) {
        object_->Refresh(true);
    } else {
        BindPageChange(PageChange::Unbound);
        SetSelection(kObjectPage);
        ShowPage(kObjectPage);
        BindPageChange(PageChange::Bound);
    }
    return true;
}
