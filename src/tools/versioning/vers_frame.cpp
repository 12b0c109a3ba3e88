#include "tools/versioning/vers_frame.h"

#include <wx/display.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/toolbar.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <vector>

#include "base/any_abort.h"
#include "base/any_progress.h"
#include "infra/dbg_client.h"
#include "pdf/doc/pdf_tool.h"
#include "tools/versioning/dlg_version.h"
#include "tools/versioning/vers_dlg_para.h"
#include "tools/versioning/vers_dlg_selection.h"
#include "tools/versioning/vers_docs_view.h"
#include "tools/versioning/vers_engine.h"
#include "tools/versioning/vers_view.h"
#include "tools/versioning/version_data.h"
#include "toolui/base_frame_layout.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/scrolled_column.h"
#include "toolui/tool_frame_factory.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolkit_sizes.h"
#include "view/page_view_menu.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"

wxBEGIN_EVENT_TABLE(VersFrame, BaseFrame)
    EVT_SPLITTER_SASH_POS_CHANGED(VersFrame::kMainSplitter, VersFrame::OnSplitterPosChanged)
    EVT_CONTEXT_MENU(VersFrame::OnContextMenu)
    EVT_MENU_RANGE(10000, 20000, VersFrame::OnMenu)
wxEND_EVENT_TABLE()

namespace {

// The tooltips stay up this many double-click times while the window is open.
constexpr int kVersTipPopFactor = 20;
constexpr int kVersTipPopNormal = 10;

void versSetTipAutoPop(int factor) {
    wxToolTip::SetAutoPop(long(factor) * wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC));
}

} // namespace

VersFrame::VersFrame(wxWindow* parent, void* owner, const wxString& title, VersionData* data,
                     const wxPoint& pos, const wxSize& size)
    : BaseFrame(parent, owner, title, pos, size, {.withToolBar = true, .withNavigation = true}),
      data_(data) {
    DBG_TRACE_SCOPE("VersFrame::VersFrame");
    const std::string master = data_ ? data_->GetMasterPath() : std::string();
    if (PDFTool* tool = data_ ? data_->GetPDFTool() : nullptr)
        documents_.Add(tool->getPDDoc(), HostView::Closed,
                       master.empty() ? nullptr : master.c_str());
    // A job read from a description has no folder to start again from.
    if (data_ && data_->descriptionPath().empty())
        AddRestartButton();
    AddTapeMeasureButton();
    AddHelpButton();
    if (ToolBar())
        ToolBar()->Realize();
    UpdatePageStatus();
    CreateLayout();
    handler_ = std::make_unique<VersEventHandler>(view_);
    LoadPrefs(L"VER");
    if (GetSize().GetHeight() < 700)
        SetSize(wxSize(GetSize().GetWidth(), 700));
    SetMinSize(wxSize(700, 700));
    OpenAtTheSizeItsPanelsAsk();
    // The selection panel under the documents view shows whole: its width counts as the
    // documents view's preferred one when larger.
    const int panelWidth = selection_->GetBestSize().GetWidth();
    leftWidth_ = std::max(LeftWidthFor(std::max(docsView_->GetBestSize().GetWidth(), panelWidth)),
                          panelWidth);
    // Each pane has its own least width: the documents pane its selection panel's, the page
    // pane the settings' and a view. One least for both, the documents pane's, let the sash cut
    // the settings at a larger text size and held the documents pane from the room the settings
    // left.
    ControlsMeasured();
    splitter_->SetMinimumPaneSize(std::min(170, panelWidth));
    // Nor narrower than the documents view's rows need, as far as the right-hand panes keep
    // their least width.
    leftWidth_ =
        std::max(leftWidth_, std::min(docsView_->RowsWidth() + 2 * FromDIP(2),
                                      GetClientSize().GetWidth() - splitter_->GetSashSize() -
                                          splitter_->GetWindow2()->GetMinSize().x));
    splitter_->SetSashPosition(leftWidth_);
    selection_->AdjustGridColumn(0);
    parameters_->AttachMessageList();
    parameters_->InitLayout();
    view_->SetVersionData(data_);
    docsView_->SetPageNodeScale(docsView_->LayoutPageNodes(0));
    UpdateTitle();
    if (PDDoc doc = GetPDDoc())
        docsView_->ShowDocPages(doc, GetCurrentPage());
    versSetTipAutoPop(kVersTipPopFactor);
    RegisterNotifications();
    lastSize_ = GetSize();
    Bind(wxEVT_SIZE, &VersFrame::OnSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &VersFrame::OnClose, this);
    sizeBound_ = true;
    EnableControls();
}

VersFrame::~VersFrame() {
    // The views point into the model and the container: they go first.
    DestroyChildren();
    handler_.reset();
    DeleteModel();
}

void VersFrame::OpenAtTheSizeItsPanelsAsk() {
    // 700 x 700 is the least size, but at it the documents view's and the settings' controls
    // are cut (at 144 dpi most) and the page between them has no room: the frame grows to what
    // its panels ask for and a page of some width, as far as the screen it opens on has room.
    if (wxDisplay::GetCount() == 0)
        return;
    wxSize asked = splitter_->GetBestSize();
    asked.x += std::max(0, FromDIP(320) - view_->GetBestSize().x);
    asked = ClientToWindowSize(asked);
    int index = wxDisplay::GetFromPoint(GetPosition());
    if (index == wxNOT_FOUND)
        index = 0;
    const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
    const wxSize now = GetSize();
    const wxSize grown(std::max(now.x, std::min(asked.x, area.width)),
                       std::max(now.y, std::min(asked.y, area.height)));
    if (grown != now)
        SetSize(grown);
}

void VersFrame::ControlsMeasured() {
    if (!splitter_ || !selection_)
        return;
    wxWindow* left = splitter_->GetWindow1();
    wxWindow* right = splitter_->GetWindow2();
    left->SetMinSize(wxSize(std::max(170, selection_->GetBestSize().GetWidth()), -1));
    // The settings beside a view a user can still see a page in.
    const int view = int(160 * DialogWxBasic::GetDisplayScale());
    right->SetMinSize(wxSize(
        right->GetSizer()->CalcMin().x + std::max(0, view - view_->GetEffectiveMinSize().x), -1));
    // The window's least is what its panes need from the start, as far as its screen has room:
    // raised only once the window was made lower, it changed as the window was resized.
    if (wxDisplay::GetCount() == 0)
        return;
    int index = wxDisplay::GetFromWindow(this);
    if (index == wxNOT_FOUND)
        index = 0;
    wxSize need = ClientToWindowSize(splitter_->GetEffectiveMinSize());
    need.DecTo(wxDisplay(static_cast<unsigned>(index)).GetClientArea().GetSize());
    wxSize least = GetMinSize();
    least.IncTo(need);
    if (least != GetMinSize())
        SetMinSize(least);
}

int VersFrame::LeftWidthFor(int preferred) {
    if (preferred < 170)
        return 175;
    return std::min(preferred, 300);
}

void VersFrame::CreateLayout() {
    splitter_ = new wxSplitterWindow(this, kMainSplitter, wxDefaultPosition, wxDefaultSize,
                                     wxSP_3D | wxSP_LIVE_UPDATE);
    auto* left = new wxPanel(splitter_, wxID_ANY);
    left->SetName("panel");
    auto* leftSizer = new wxBoxSizer(wxVERTICAL);
    docsView_ = new VersDocsView(left, this);
    docsView_->BuildTree(&documents_, GetPDDoc());
    leftSizer->Add(docsView_, 1, wxEXPAND | wxALL, FromDIP(2));
    selection_ = new VersDlgSelection(left, data_, this);
    leftSizer->Add(selection_, 0, wxEXPAND);
    left->SetSizer(leftSizer);
    auto* right = new wxPanel(splitter_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxBORDER_SUNKEN);
    right->SetName("panel");
    auto* grid = new wxFlexGridSizer(1, 2, 0, 0);
    grid->AddGrowableCol(0);
    grid->AddGrowableRow(0);
    view_ = new VersView(right, this);
    grid->Add(view_, 1, wxEXPAND);
    // The settings scroll up and down where the window is lower than they are (a laptop's
    // screen); showing, the window grows to them whole as far as its screen has room.
    auto* settings = new ScrolledColumn(right);
    parameters_ = new VersDlgPara(settings, data_, this);
    settings->Hold(parameters_);
    grid->Add(settings, 0, wxEXPAND);
    right->SetSizer(grid);
    splitter_->SplitVertically(left, right, leftWidth_);
    SetSplitter(splitter_);
}

void VersFrame::UpdateTitle() {
    wxString title = wxString("Tovanex Folioprep 2021 - ") +
                     QVXProperties::Instance().GetWxString("IDS_LIC_Versioning_KRVS");
    if (data_) {
        const std::string master = data_->GetMasterPath();
        const size_t slash = master.find_last_of("/\\");
        if (!master.empty())
            title += " - " + wxString::FromUTF8(slash == std::string::npos
                                                    ? master
                                                    : master.substr(slash + 1));
    }
    SetTitle(title);
}

bool VersFrame::WantsNotification(NSelector selector) {
    return selector == AVDocWillCloseNSEL;
}

PDDoc VersFrame::GetPDDoc() {
    PDFTool* tool = data_ ? data_->GetPDFTool() : nullptr;
    return tool ? tool->getPDDoc() : nullptr;
}

int VersFrame::GetCurrentPage() {
    return data_ ? data_->GetCurrentPage() : 0;
}

int VersFrame::GetPageCount() {
    return data_ ? data_->GetNumPages() : 0;
}

void VersFrame::ShowFrame() {
    // Measured, laid out, zoomed and filled before showing: measured with what it shows, the
    // window opens whole at its first frame instead of growing to it once shown.
    if (view_ && data_) {
        MeasureBeforeShowing(this);
        Layout();
        view_->ZoomTo(4);
        if (PDDoc doc = GetPDDoc())
            docsView_->ShowDocPages(doc, GetCurrentPage());
    }
    BaseFrame::ShowFrame();
}

void VersFrame::ZoomStep(bool in) {
    view_->ZoomTo(in ? 2 : 3);
}

void VersFrame::OnZoomWindow() {
    view_->StartZoomRect();
}

void VersFrame::FitView(bool width) {
    view_->ZoomTo(width ? 5 : 6);
}

void VersFrame::OnLastView() {
    view_->ZoomTo(7);
}

void VersFrame::OnTapeMeasure() {
    view_->StartTapeMeasure();
}

bool VersFrame::HandleKey(wxKeyEvent& event) {
    return view_ ? view_->HandleKeyEvent(event) : true;
}

void VersFrame::GoToPage(int page) {
    if (!view_ || !data_)
        return;
    view_->GoToPage(page);
    if (PDDoc doc = GetPDDoc())
        docsView_->ShowDocPages(doc, GetCurrentPage());
    ShowCurrentPage();
}

void VersFrame::EnableControls() {
    if (selection_)
        selection_->EnableControls();
    if (parameters_)
        parameters_->EnableControls();
    if (data_ && data_->CanCompare())
        docsView_->ClearPageStates();
}

void VersFrame::Event(const std::wstring& name, int value, int, int) {
    DBG_TRACE_SCOPE("VersFrame::Event");
    if (closed_)
        return;
    wxBusyCursor busy;
    if (name == L"DoClose") {
        CloseWindow(true);
    } else if (name == L"ReplaceBase") {
        if (!data_)
            return;
        PDDoc before = GetPDDoc();
        data_->SelectBase(value);
        PDDoc after = GetPDDoc();
        if (after != before) {
            docsView_->ReplaceDoc(before, after);
            docsView_->ShowDocPages(after, GetCurrentPage());
        }
        view_->UpdatePage();
    } else if (name == L"ReplaceMaster") {
        if (!data_)
            return;
        PDDoc before = GetPDDoc();
        data_->SelectMasterRow(value);
        PDDoc after = GetPDDoc();
        if (after != before)
            docsView_->ReplaceDoc(before, after);
        docsView_->ShowDocPages(after, GetCurrentPage());
        parameters_->ShowBaseFileName();
        UpdateTitle();
    } else if (name == L"SetPreview") {
        selection_->ForceApplySettings();
    } else if (name == L"ShowCompareState") {
        if (!data_)
            return;
        std::vector<int> states(size_t(std::max(0, data_->GetNumPages())));
        for (size_t i = 0; i < states.size(); ++i)
            states[i] = data_->GetPageState(int(i));
        docsView_->SetPageStates(states.data(), int(states.size()));
    } else if (name == L"EnableControls") {
        EnableControls();
    } else if (name == L"SelectedPageDidChange") {
        if (documents_.GetCurrentPage() >= 0)
            GoToPage(documents_.GetCurrentPage());
        EnableControls();
        selection_->UpdateLists(VersDlgSelection::MasterList::Kept);
    } else if (name == L"SelectActualPage") {
        if (PDDoc doc = GetPDDoc())
            docsView_->ShowDocPages(doc, GetCurrentPage());
        view_->UpdatePage();
    } else if (name == L"UpdatePage") {
        view_->UpdatePage();
    } else if (name == L"UpdatePageInfo") {
        ShowCurrentPage();
    } else if (name == L"ChangePageByKey") {
        TurnPageByKey(value);
        selection_->UpdateLists(VersDlgSelection::MasterList::Kept);
    } else if (name == L"ChangeViewByKey") {
        selection_->OnViewKey(value);
    } else if (name == L"Iconize") {
        if (!IsIconized())
            Iconize(true);
    } else {
        DBG_TRACE(DBG::LEVEL_INFO, "VersFrame::Event",
                  "unknown message = " << std::string(name.begin(), name.end()));
    }
}

void VersFrame::OnSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize now = GetSize();
    const int dh = now.GetHeight() - lastSize_.GetHeight();
    lastSize_ = now;
    // The view keeps its page fitted itself once it has its new size (here it still has its
    // old one).
    if (closed_ || !view_)
        return;
    // The panel's own size follows only after the sizers ran.
    if (dh && parameters_)
        CallAfter([this, dh] {
            if (!closed_ && parameters_)
                parameters_->AdjustToHeightChange(dh);
        });
}

void VersFrame::OnSplitterPosChanged(wxSplitterEvent& event) {
    DBG_TRACE_SCOPE("VersFrame::OnSplitterPosChanged");
    event.Skip();
    const int p = event.GetSashPosition();
    if (p == leftWidth_)
        return;
    const int d = p - leftWidth_;
    selection_->AdjustGridColumn(d);
    // The tree fits its thumbnails to its new width itself, once it has it.
    leftWidth_ = p;
}

void VersFrame::OnContextMenu(wxContextMenuEvent& event) {
    const wxPoint at = ContextMenuClientPoint(*this, event);
    menuPoint_ = at;
    menu_ = std::make_unique<QVXPopupMenu>(this);
    const wxPoint screen = ClientToScreen(at);
    if (ShowsScreenPoint(view_, screen)) {
        FillPageViewMenu(*view_, screen, *menu_);
    } else if (ShowsScreenPoint(docsView_, screen)) {
        GEVPoint page;
        docsView_->ScreenToPagePoint(screen, page);
        docsView_->OnContextMenu(page, *menu_);
    }
    menu_->Show(at.x, at.y);
}

void VersFrame::OnMenu(wxCommandEvent& event) {
    const int id = event.GetId();
    const wxPoint screen = ClientToScreen(menuPoint_);
    auto inside = [&](wxWindow* w) { return w && w->GetScreenRect().Contains(screen); };
    if (inside(view_)) {
        RunPageViewMenu(*view_, screen, id);
    } else if (inside(docsView_)) {
        GEVPoint page;
        docsView_->ScreenToPagePoint(screen, page);
        docsView_->OnMenuCommand(page, id);
    }
}

void VersFrame::OnClose(wxCloseEvent& event) {
    // The window manager's close box is the user's; a forced close cannot be refused.
    CloseWindow(event.CanVeto());
}

void VersFrame::CloseFrame() {
    // The factory, the host closing the document or unloading: no refusing.
    CloseWindow(false);
}

void VersFrame::CloseWindow(bool userClosing) {
    DBG_TRACE_SCOPE("VersFrame::OnCloseFrame");
    if (closed_)
        return;
    if (data_ && data_->CanCleanUp()) {
        const long buttons = userClosing ? (wxYES_NO | wxCANCEL) : wxYES_NO;
        KVFPMessageDlg box(this, QVXProperties::Instance().GetString("IDS_VER_SAVE_CHANGES"),
                           GetTitle(), buttons | wxICON_QUESTION);
        const int answer = box.ShowModal();
        if (answer == wxID_YES) {
            ToolRunContext* context = data_->runContext();
            std::unique_ptr<AnyProgress> progress(context ? context->CreateProgress() : nullptr);
            std::unique_ptr<AnyAbort> abort(context ? context->CreateAbort() : nullptr);
            const bool written = data_->CleanUp(progress.get(), abort.get());
            if (!written && userClosing)
                return;
        } else if (answer != wxID_NO && userClosing) {
            return;
        }
    }
    closed_ = true;
    if (sizeBound_) {
        Unbind(wxEVT_SIZE, &VersFrame::OnSize, this);
        sizeBound_ = false;
    }
    versSetTipAutoPop(kVersTipPopNormal);
    SavePrefs(L"VER");
    Shutdown();
    // The window may still paint until it is destroyed: its panes let go of the model first.
    DetachPanesFromModel();
    documents_.CloseAll();
    DeleteModel();
    TellOwnerClosed(*this, L"VersFrameClosed");
    if (IsIconized())
        Iconize(false);
    Hide();
    Destroy();
}

void VersFrame::DetachPanesFromModel() {
    // The frame is destroyed later than it lets go of the model (on the toolkit's idle time),
    // and its panes' destructors must not read a model deleted or handed on meanwhile.
    if (view_)
        view_->SetVersionData(nullptr);
    if (parameters_)
        parameters_->DetachModel();
    if (selection_)
        selection_->DetachModel();
}

void VersFrame::DeleteModel() {
    if (!data_)
        return;
    ToolRunContext* context = data_->runContext();
    data_->DetachDocument();
    delete data_;
    delete context;
    data_ = nullptr;
}

void VersFrame::BackToStart() {
    if (!data_ || closed_)
        return;
    VersionData* model = data_;
    model->Rescan();
    // The dialog takes the model; the window closes without touching it.
    DetachPanesFromModel();
    data_ = nullptr;
    if (GetVersionDialog()) {
        // A start dialog opened meanwhile keeps its own model: this one goes with its documents.
        ToolRunContext* context = model->runContext();
        model->DetachDocument();
        delete model;
        delete context;
    } else {
        ShowVersionDialog(model);
    }
    CloseWindow(false);
}
