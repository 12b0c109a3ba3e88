// The preflight report tool's palette page.
#include "tools/report/dlg_report.h"

#include <wx/aui/auibook.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <initializer_list>

#include "tools/report/pnl_rep_general.h"
#include "tools/report/pnl_rep_history.h"
#include "tools/report/pnl_rep_navi.h"
#include "tools/report/pnl_rep_report.h"
#include "tools/report/report_data.h"
#include "tools/report/report_markers.h"
#include "toolui/app_text_wx.h"
#include "toolui/palette_notebook.h"
#include "toolui/tool_environment.h"
#include "toolui/toolkit_sizes.h"
#include "view/qvx_dlg_util.h"

namespace {

// The palette asks for its panels when it is built; the report tool is its first.
const bool gReportRegistered = RegisterPalettePanel<DlgReport>();

} // namespace

// The model must exist before CreatePages, which hands its raw pointer to all four pages. The
// notebook is stored in secondBook before any page is added.
DlgReport::DlgReport(ToolRunContext* context, wxWindow* parent, wxSizer* container)
    : RCRepMain(parent), DialogCommon(context) {
    secondBook = m_bookPages;
    paletteSizer = container;
    model_ = ObjRef<ReportData>::adopt(new ReportData());
    CreatePages();
    subSizer = new wxBoxSizer(wxVERTICAL);
    subSizer->Add(this, 1, wxEXPAND);
    if (container) {
        // Inserting at the item count appends the palette page after the existing ones. It is laid
        // out once and then hidden with its children, so it starts invisible.
        container->Insert(container->GetItemCount(), subSizer, 1, wxEXPAND | wxALL, 0);
        Layout();
        container->Show(subSizer, false, true);
    } else {
        Layout();
    }
}

// The order matters: the page-change handler goes first so that deleting pages can't call it, then
// the model lets go of its document, then the pages are deleted while the model they point to
// still exists.
DlgReport::~DlgReport() {
    BindPageChange(PageChange::Unbound);
    DetachModelDocument(model_.get());
    // The pages go with the notebook; the model outlives them.
    m_bookPages->DeleteAllPages();
    model_ = ObjRef<ReportData>();
}

DialogData* DlgReport::GetDialogData() {
    return model_.get();
}

// The order of the AddPage calls must match the Page enum, since SelectPage uses those values as
// notebook indexes: report 0, navigator 1, history 2, general 3.
void DlgReport::CreatePages() {
    m_bookPages->SetFont(GetDialogFont(DialogWeight::Normal));
    report_ = new PnlRepReport(m_bookPages, model_.get(), m_bookPages);
    m_bookPages->AddPage(report_, AppWxText("IDS_STAT_REPORT"), false);
    navi_ = new PnlRepNavi(m_bookPages, model_.get(), this);
    m_bookPages->AddPage(navi_, AppWxText("IDS_STAT_NAVIGATE"), false);
    history_ = new PnlRepHistory(m_bookPages, model_.get());
    m_bookPages->AddPage(history_, AppWxText("IDS_STAT_HISTORY"), false);
    general_ = new PnlRepGeneral(m_bookPages, model_.get());
    m_bookPages->AddPage(general_, AppWxText("IDS_STAT_GENERAL"), false);
    FitNotebook();
    // Shown, the pages measure what the toolkit really draws: the notebook follows them.
    FitOnEachSize(m_bookPages, [this] { FitNotebook(); });
}

void DlgReport::FitNotebook() {
    FitPaletteNotebook(m_bookPages, PageMinimums::Counted);
}

void DlgReport::BindPageChange(PageChange wanted) {
    BindPalettePageChange(m_bookPages, this, wanted, bound_);
}

// The model's navigator decides the page. With a navigator and General (3) selected, the selection
// moves to 1. Without one, a selection of 1 falls back to 0, while History (2) stays where it is.
// Callers unbind the page-change handler first, or SetSelection would also run it.
void DlgReport::SelectPage() {
    const bool navigator = model_->navigator() != nullptr;
    const int current = GetSelection();
    if (navigator) {
        if (current != kNavigatorPage)
            SetSelection(kNavigatorPage);
        // ShowPage runs even if the navigator was selected already, because the document behind it
        // may have changed.
        ShowPage(kNavigatorPage);
    } else if (current == kNavigatorPage) {
        SetSelection(kReportPage);
        ShowPage(kReportPage);
    } else {
        ShowPage(current);
    }
}

bool DlgReport::EnterPage() {
    // Binding comes first: SelectPage asks the model for its navigator, which depends on the
    // document in front.
    BindModelToFront(*model_);
    RegisterNotifications();
    EnablePageViewInput(true);
    // The pages are left and entered by SelectPage itself here, not by the notebook's event.
    BindPageChange(PageChange::Unbound);
    SelectPage();
    BindPageChange(PageChange::Bound);
    return true;
}

bool DlgReport::LeavePage() {
    // The view is fetched before DetachDocument, as the model is not asked for it afterwards. It
    // is released last, once the page, the notifications and the model have let go, and skipped if
    // there was none.
    AVDoc doc = model_->documentView();
    BindPageChange(PageChange::Unbound);
    LeaveCurrentPage();
    UnregisterNotifications();
    EnablePageViewInput(false);
    model_->DetachDocument();
    if (doc)
        ReleaseToolDoc(doc);
    return true;
}

void DlgReport::UpdateTitle() {
    SetToolWindowTitle(this, "IDS_LIC_Report_KRVS");
}

void DlgReport::OnDocActivated(AVDoc doc) {
    // The base class handles the new document before SelectPage reads the model, so the page is
    // chosen for that document and not for the previous one.
    DialogCommon::OnDocActivated(doc);
    BindPageChange(PageChange::Unbound);
    SelectPage();
    BindPageChange(PageChange::Bound);
}

int DlgReport::GetInformerVersion(_t_AVDoc* doc) {
    // The leading :: picks the free function. Without it the method would call itself without end.
    return ::GetInformerVersion(doc);
}
