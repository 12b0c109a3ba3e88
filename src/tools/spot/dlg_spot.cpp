// The spot-colour tool's palette page.
#include "tools/spot/dlg_spot.h"

#include <wx/aui/auibook.h>
#include <wx/sizer.h>

#include "settings/spot_data.h"
#include "tools/spot/pnl_spot_analyze.h"
#include "tools/spot/pnl_spot_color.h"
#include "tools/spot/pnl_spot_prefs.h"
#include "tools/spot/pnl_spot_table.h"
#include "toolui/app_text_wx.h"
#include "toolui/palette_notebook.h"
#include "toolui/tool_environment.h"
#include "toolui/toolkit_sizes.h"
#include "view/qvx_dlg_util.h"

namespace {

// The palette asks for its panels when it is built; spot colour is tool 4.
const bool gSpotRegistered = RegisterPalettePanel<DlgSpot>();

} // namespace

DlgSpot::DlgSpot(ToolRunContext* context, wxWindow* parent, wxSizer* container)
    : RCSpotMain(parent, wxID_ANY, wxDefaultPosition, wxSize(127, 70), wxTAB_TRAVERSAL),
      DialogCommon(context) {
    secondBook = m_notebook;
    paletteSizer = container;
    // The layout's 127 x 70 is a start, not a bound: the pages say what the panel needs.
    SetMinSize(wxDefaultSize);
    GetData();
    CreatePages();
    Layout();
    PlaceInPalette(this, container);
}

DlgSpot::~DlgSpot() {
    BindPalettePageChange(m_notebook, this, PageChange::Unbound, pageChangeBound_);
    DetachModelDocument(model_.get());
}

SpotData* DlgSpot::GetData() {
    return ModelMadeOnFirstUse(model_);
}

DialogData* DlgSpot::GetDialogData() {
    return model_.get();
}

void DlgSpot::CreatePages() {
    m_notebook->SetFont(GetDialogFont(DialogWeight::Normal));
    inkList_ = new PnlSpotColor(m_notebook, GetData());
    m_notebook->AddPage(inkList_, AppWxText("IDS_STAT_SPOT_COL"), false);
    analysis_ = new PnlSpotAnalyze(m_notebook, GetData());
    m_notebook->AddPage(analysis_, AppWxText("IDS_STAT_ANALYZE"), false);
    prefs_ = new PnlSpotPrefs(m_notebook, GetData());
    m_notebook->AddPage(prefs_, AppWxText("IDS_STAT_DEFAULT"), false);
    tables_ = new PnlSpotTable(m_notebook, GetData());
    m_notebook->AddPage(tables_, AppWxText("IDS_CMM_ColTabTitle"), false);
    // A test chart may need the document before the tool was entered.
    tables_->SetEnterToolCallback([](void* panel) { static_cast<DlgSpot*>(panel)->EnterPage(); },
                                  this);
    FitPaletteNotebook(m_notebook);
    // Shown, the pages measure what the toolkit really draws: the notebook follows them.
    FitOnEachSize(m_notebook, [this] { FitPaletteNotebook(m_notebook); });
}

bool DlgSpot::EnterPage() {
    SpotData* model = GetData();
    BindModelToFront(*model);
    RegisterNotifications();
    EnablePageViewInput(true);
    ShowPage(-1);
    BindPalettePageChange(m_notebook, this, PageChange::Bound, pageChangeBound_);
    return true;
}

bool DlgSpot::LeavePage() {
    SpotData* model = GetData();
    AVDoc doc = model->documentView();
    BindPalettePageChange(m_notebook, this, PageChange::Unbound, pageChangeBound_);
    UnregisterNotifications();
    EnablePageViewInput(false);
    LeaveCurrentPage();
    model->DetachDocument();
    if (doc && IsValidDocument(doc))
        ReleaseToolDoc(doc);
    return true;
}

void DlgSpot::UpdateTitle() {
    SetToolWindowTitle(this, "IDS_LIC_Spot_KRVS");
}
