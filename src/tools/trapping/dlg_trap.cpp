// The trapping tool's palette page.
#include "tools/trapping/dlg_trap.h"

#include <wx/aui/auibook.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include "settings/trap_data.h"
#include "tools/trapping/pnl_trap_auto.h"
#include "tools/trapping/pnl_trap_cmm.h"
#include "tools/trapping/pnl_trap_edit.h"
#include "tools/trapping/pnl_trap_general.h"
#include "toolui/app_text_wx.h"
#include "toolui/palette_notebook.h"
#include "toolui/tool_environment.h"
#include "toolui/toolkit_sizes.h"
#include "view/qvx_dlg_util.h"

namespace {

// The palette asks for its panels when it is built; trapping is tool 6.
const bool gTrapPanelRegistered = RegisterPalettePanel<DlgTrap>();

} // namespace

DlgTrap::DlgTrap(ToolRunContext* context, wxWindow* parent, wxSizer* container, int position)
    : RCTrapMain(parent), DialogCommon(context) {
    secondBook = m_notebook;
    paletteSizer = container;
    subSizer = new wxBoxSizer(wxVERTICAL);
    GetData();
    CreatePages();
    Layout();
    subSizer->Add(this, 1, wxEXPAND);
    if (container) {
        const int at =
            std::min<int>(std::max(position, 0), static_cast<int>(container->GetItemCount()));
        container->Insert(static_cast<size_t>(at), subSizer, 1, wxEXPAND | wxALL, 0);
        container->Show(subSizer, false, true);
    }
}

DlgTrap::~DlgTrap() {
    BindPageChange(PageChange::Unbound);
    DetachModelDocument(model_.get());
}

TrapData* DlgTrap::GetData() {
    return ModelMadeOnFirstUse(model_);
}

DialogData* DlgTrap::GetDialogData() {
    return model_.get();
}

bool DlgTrap::IsEditing() {
    return model_ && model_->IsTrapEditorOpen();
}

void DlgTrap::CreatePages() {
    m_notebook->SetFont(GetDialogFont(DialogWeight::Normal));
    auto_ = new PnlTrapAuto(m_notebook, GetData(), this);
    m_notebook->AddPage(auto_, AppWxText("IDS_Automatic"), false);
    edit_ = new PnlTrapEdit(m_notebook, GetData());
    m_notebook->AddPage(edit_, AppWxText("IDS_BUTT_EDIT"), false);
    general_ = new PnlTrapGeneral(m_notebook, GetData());
    m_notebook->AddPage(general_, AppWxText("IDS_STAT_PREF_TITLE"), false);
    cmm_ = new PnlTrapCMM(m_notebook, GetData());
    m_notebook->AddPage(cmm_, AppWxText("IDS_STAT_COLOR_MGMT"), false);
    FitNotebook();
    // Shown, the page measures what the toolkit really draws: the notebook follows it.
    FitOnEachSize(m_notebook, [this] { FitNotebook(); });
}

void DlgTrap::FitNotebook() {
    FitPaletteNotebook(m_notebook);
}

void DlgTrap::BindPageChange(PageChange wanted) {
    BindPalettePageChange(m_notebook, this, wanted, bound_);
}

bool DlgTrap::EnterPage() {
    TrapData* model = GetData();
    if (!model->documentView()) {
        BindPageChange(PageChange::Unbound);
        SetSelection(kAutomaticPage);
        ShowBusyCursor(true);
        if (CurrentDocument()) {
            ActivateForDoc(CurrentDocument());
            model->AttachDocument(runContext, CurrentDocument());
        }
        ShowBusyCursor(false);
    }
    RegisterNotifications();
    EnablePageViewInput(true);
    ShowPage(-1);
    BindPageChange(PageChange::Bound);
    return true;
}

bool DlgTrap::LeavePage() {
    TrapData* model = GetData();
    AVDoc doc = model->documentView();
    BindPageChange(PageChange::Unbound);
    UnregisterNotifications();
    EnablePageViewInput(false);
    LeaveCurrentPage();
    model->DetachDocument();
    if (doc)
        ReleaseToolDoc(doc);
    return true;
}

void DlgTrap::UpdateTitle() {
    SetToolWindowTitle(this, "IDS_LIC_Trap_KRVS");
}

void DlgTrap::OnDocActivated(AVDoc doc) {
    DialogCommon::OnDocActivated(doc);
    BindPageChange(PageChange::Unbound);
    SetSelection(kAutomaticPage);
    ShowPage(kAutomaticPage);
    BindPageChange(PageChange::Bound);
}

void DlgTrap::OnDocDidClose(AVDoc doc) {
    DialogCommon::OnDocDidClose(doc);
    BindPageChange(PageChange::Unbound);
    SetSelection(kAutomaticPage);
    BindPageChange(PageChange::Bound);
}

void DlgTrap::LeaveEditPage() {
    if (GetSelection() == kEditPage)
        SetSelection(kAutomaticPage);
}

void DlgTrap::OnNotify57(PDDoc) {
    LeaveEditPage();
}

void DlgTrap::OnNotify32(PDDoc) {
    LeaveEditPage();
}

void DlgTrap::OnPagesWillChange(PDDoc, int, int, int) {
    LeaveEditPage();
}

bool DlgTrap::OnClick(AVPageView pageView, int x, int y, int flags, int clicks) {
    // Only the Automatic and Edit pages act on clicks; elsewhere the host keeps its own
    // handling of the click.
    const int page = GetSelection();
    if (!pageView || (page != kAutomaticPage && page != kEditPage))
        return false;
    if (m_notebook->GetPageCount() <= static_cast<size_t>(kEditPage))
        return false;
    if (page == kAutomaticPage) {
        ShowBusyCursor(true);
        GetData()->StartTrapEditor();
        ShowBusyCursor(false);
        SetSelection(kEditPage);
    }
    if (auto* events = dynamic_cast<AcrobatEvents*>(GetPage(kEditPage)))
        events->OnClick(pageView, x, y, flags, clicks);
    return true;
}

void DlgTrap::OnAdjustCursor(AVPageView, int, int) {
    const int page = GetSelection();
    SetStandardCursor(page == kAutomaticPage || page == kEditPage ? 1000 : 0);
}
