// The tool palette: layout, pages, view menu, host notifications, help and window state.
#include "shell/dlg_tool_main.h"

#include <wx/bmpbuttn.h>
#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "base/any_info.h"
#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "base/language.h"
#include "base/tool_factories.h"
#include "infra/dbg_client.h"
#include "shell/main_menu.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/app_text_wx.h"
#include "toolui/dialog_common.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/dlg_help.h"
#include "toolui/host_menus.h"
#include "toolui/progress_ctrl.h"
#include "toolui/report_wx_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"

namespace {

DlgToolMain* g_palette = nullptr;
uint32_t g_nextPaletteId = 1;

// Deferred minimise: the idle procedure carries the palette's id.
ASCallback g_minimiseProc = nullptr;
uint32_t g_minimisePending = 0;

// Notification callbacks, kept to unregister exactly what was registered.
ASCallback g_notifyQuit = nullptr, g_notifyActivated = nullptr, g_notifyClosing = nullptr,
           g_notifyReleased = nullptr, g_notifyToolChanged = nullptr;

DlgToolMain* paletteById(void* clientData) {
    auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(clientData));
    return g_palette && g_palette->id() == id && !g_palette->IsShutDown() ? g_palette : nullptr;
}

// Hands a host notification to the palette it was registered for; nothing it throws reaches
// the host.
template <typename Call>
void toPalette(void* clientData, Call&& call) {
    try {
        if (DlgToolMain* p = paletteById(clientData))
            call(*p);
    } catch (...) {
    }
}

void notifyQuit(void* clientData) {
    toPalette(clientData, [](DlgToolMain& p) { p.OnAppWillQuit(); });
}
void notifyActivated(AVDoc doc, void* clientData) {
    toPalette(clientData, [doc](DlgToolMain& p) { p.OnDocActivated(doc); });
}
void notifyClosing(AVDoc doc, void* clientData) {
    toPalette(clientData, [doc](DlgToolMain& p) { p.OnDocClosing(doc); });
}
void notifyReleased(AVDoc doc, void* clientData) {
    toPalette(clientData, [doc](DlgToolMain& p) { p.OnDocDidClose(doc); });
}

void notifyToolChanged(AVTool newTool, AVTool, void* clientData) {
    toPalette(clientData, [newTool](DlgToolMain& p) { p.OnActiveToolChanged(newTool); });
}

void idleMinimise(void* clientData) {
    if (DlgToolMain* p = paletteById(clientData)) {
        if (!p->IsIconized())
            p->Iconize(true);
    }
    g_minimisePending = 0;
    AVAppUnregisterIdleProc(g_minimiseProc, clientData);
}

void cancelPendingMinimise() {
    if (g_minimisePending && g_minimiseProc)
        AVAppUnregisterIdleProc(g_minimiseProc,
                                reinterpret_cast<void*>(static_cast<uintptr_t>(g_minimisePending)));
    g_minimisePending = 0;
}

// The palette's host tool: named like the plug-in; the record is ours and lives for the process.
ASAtom paletteToolType(AVTool) {
    return ASAtomFromString("KRVS:Folioprep21");
}
ASBool paletteToolPersistent(AVTool) {
    return true;
}
void paletteToolActivate(AVTool, ASBool) {
    if (g_palette && g_palette->CurrentPage() >= 0)
        if (PalettePanel* panel = g_palette->Panel(g_palette->CurrentPage()))
            panel->OnToolActivated();
}
void paletteToolDeactivate(AVTool) {
    if (g_palette && g_palette->CurrentPage() >= 0)
        if (PalettePanel* panel = g_palette->Panel(g_palette->CurrentPage()))
            panel->OnToolDeactivated(true);
}
_t_AVTool g_paletteTool{};
bool g_paletteToolRegistered = false;

AVTool paletteTool() {
    RegisterHostToolOnce(
        g_paletteTool, g_paletteToolRegistered,
        {paletteToolType, paletteToolPersistent, paletteToolActivate, paletteToolDeactivate});
    return &g_paletteTool;
}

// The tool bar's buttons drawn compactly, so that ten tools and the help button fit the
// palette's default height; scoped to the palette's tool bar by its widget name.
constexpr const char* kToolBarWidgetName = "fp-palette-tools";
void compactToolBar(GtkToolbar* bar) {
    static GtkCssProvider* css = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(p,
                                        "#fp-palette-tools { padding: 0; }"
                                        "#fp-palette-tools button { padding: 1px; min-height: 0;"
                                        " min-width: 0; margin: 0; }"
                                        "#fp-palette-tip { background-color: rgba(0, 0, 0, 0.8);"
                                        " padding: 4px 6px; }"
                                        "#fp-palette-tip label { color: white; }",
                                        -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(p),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return p;
    }();
    (void)css;
    gtk_widget_set_name(GTK_WIDGET(bar), kToolBarWidgetName);
    // Every tool shows: the bar asks for its full height instead of folding tools away.
    gtk_toolbar_set_show_arrow(bar, FALSE);
}

// GTK puts a tool's tip below the tool: on the upright bar that is over the next tool, where a
// tip still shown took the click meant for that tool. The palette's tools get tips of their own,
// beside the bar and level with their tool, that let every click through to what lies below.
constexpr const char* kToolTipWidgetName = "fp-palette-tip";
constexpr const char* kToolTipKey = "fp-palette-tip";

void letClicksThrough(GtkWidget* tip) {
    cairo_region_t* none = cairo_region_create();
    gdk_window_input_shape_combine_region(gtk_widget_get_window(tip), none, 0, 0);
    cairo_region_destroy(none);
}

// GTK has placed the tip for its own rule when it maps it; it goes beside the bar instead, and
// its input shape is emptied here (one set when it is realized does not last until it shows).
void placeBesideBar(GtkWidget* tip, gpointer data) {
    GtkWidget* tool = GTK_WIDGET(data);
    GdkWindow* window = gtk_widget_get_window(tool);
    if (!window)
        return;
    GtkAllocation a{};
    gtk_widget_get_allocation(tool, &a);
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    if (!gtk_widget_get_has_window(tool)) {
        x += a.x;
        y += a.y;
    }
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(tip), &width, &height);
    gtk_window_move(GTK_WINDOW(tip), x + a.width + 2, y + std::max(a.height - height, 0) / 2);
    letClicksThrough(tip);
}

void destroyTip(GtkWidget*, gpointer tip) {
    gtk_widget_destroy(GTK_WIDGET(tip));
}

void giveToolsTipsBesideTheBar(GtkToolbar* bar) {
    for (int i = 0; i < gtk_toolbar_get_n_items(bar); ++i) {
        GtkWidget* tool = gtk_bin_get_child(GTK_BIN(gtk_toolbar_get_nth_item(bar, i)));
        if (!tool || g_object_get_data(G_OBJECT(tool), kToolTipKey))
            continue;
        gchar* text = gtk_widget_get_tooltip_text(tool);
        if (!text)
            continue;
        GtkWidget* tip = gtk_window_new(GTK_WINDOW_POPUP);
        gtk_window_set_type_hint(GTK_WINDOW(tip), GDK_WINDOW_TYPE_HINT_TOOLTIP);
        gtk_widget_set_name(tip, kToolTipWidgetName);
        GtkWidget* label = gtk_label_new(text);
        g_free(text);
        gtk_container_add(GTK_CONTAINER(tip), label);
        gtk_widget_show(label);
        g_signal_connect_after(tip, "map", G_CALLBACK(placeBesideBar), tool);
        g_signal_connect(tool, "destroy", G_CALLBACK(destroyTip), tip);
        gtk_widget_set_tooltip_window(tool, GTK_WINDOW(tip));
        g_object_set_data(G_OBJECT(tool), kToolTipKey, tip);
    }
}

// GTK hands a right click on the tool bar (on a tool, between tools or below them) to its
// context-menu signal, not to the window's mouse events.
gboolean toolBarContextMenu(GtkToolbar*, gint, gint, gint, gpointer data) {
    try {
        static_cast<DlgToolMain*>(data)->PopupViewMenu();
    } catch (...) {
    }
    return TRUE;
}

struct ToolInfo {
    const char* key; // text-table key, or null for the fixed name
    const char* fixedName;
    const char* image;
};
const ToolInfo kTools[PaletteGeometry::kPages] = {
    {"IDS_LIC_Report_KRVS", nullptr, "Report.png"},
    {"IDS_LIC_Geom_KRVS", nullptr, "Geometry.png"},
    {"IDS_LIC_Separation_KRVS", nullptr, "Separation.png"},
    {"IDS_LIC_CMM_KRVS", nullptr, "ColorEditor.png"},
    {"IDS_LIC_Spot_KRVS", nullptr, "SpotColor.png"},
    {nullptr, "Coating Editor", "Varnish.png"},
    {nullptr, "Trap Editor", "TrapEditor.png"},
    {nullptr, "Screening Selector", "Screening.png"},
    {"IDS_LIC_ObjEdit_KRVS", nullptr, "ObjectControl.png"},
    {"IDS_LIC_Optimize", nullptr, "T24_Optimization.png"},
};

wxString toolName(int i) {
    if (kTools[i].key)
        return AppWxText(kTools[i].key);
    return kTools[i].fixedName;
}

// The page of a tool whose library is not part of this build: it says so.
class EmptyToolPanel : public wxPanel, public PalettePanel {
public:
    EmptyToolPanel(wxWindow* parent, wxSizer* container, const wxString& name)
        : wxPanel(parent, wxID_ANY), container_(container), name_(name) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* title = new wxStaticText(this, wxID_ANY, name);
        wxFont font = title->GetFont();
        font.SetWeight(wxFONTWEIGHT_BOLD);
        font.SetPointSize(font.GetPointSize() + 2);
        title->SetFont(font);
        sizer->Add(title, 0, wxALL, 12);
        sizer->Add(new wxStaticText(this, wxID_ANY, AppWxText("IDS_TOOL_NOT_INSTALLED")), 0,
                   wxLEFT | wxRIGHT, 12);
        SetSizer(sizer);
        container->Add(this, 1, wxEXPAND);
        container->Show(this, false);
    }
    wxWindow* Window() override { return this; }
    bool ShowTool(bool show) override {
        if (show) {
            container_->Show(this, true);
            container_->Layout();
            EnterPage();
        } else {
            LeavePage();
            container_->Show(this, false);
        }
        return true;
    }
    void UpdateTitle() override {
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this)))
            top->SetTitle(wxString("Tovanex Folioprep 2021 - ") + name_);
    }
    bool IsToolActive() override { return AVAppGetActiveTool() == &g_paletteTool; }

private:
    wxSizer* container_;
    wxString name_;
};

// What a page's rows take as the toolkit measures them now, where the page sets no minimum of
// its own (the preflight report page's buttons sit at its foot), or its minimum where that is
// more.
wxSize measuredPageNeed(wxWindow* page) {
    page->InvalidateBestSize();
    wxSize need = page->GetMinSize();
    need.IncTo(page->GetBestSize());
    return need;
}

} // namespace

DlgToolMain* GetToolPalette() {
    return g_palette;
}

void SetToolPalette(DlgToolMain* palette) {
    g_palette = palette;
}

// clang-format off
wxBEGIN_EVENT_TABLE(DlgToolMain, wxDialog)
    EVT_MENU(DlgToolMain::kToolBarId, DlgToolMain::OnSelectTool)
    EVT_CLOSE(DlgToolMain::OnClose)
    EVT_ACTIVATE(DlgToolMain::OnActivate)
    EVT_MENU(wxID_ANY, DlgToolMain::OnViewMenu)
    EVT_BUTTON(wxID_ANY, DlgToolMain::OnButton)
    EVT_SPLITTER_SASH_POS_CHANGED(wxID_ANY, DlgToolMain::OnSashPosChanged)
wxEND_EVENT_TABLE();
// clang-format on

DlgToolMain::DlgToolMain(wxWindow* parent, const wxString& title, int requestedTool)
    : RCToolMain(parent, wxID_ANY, title, wxDefaultPosition, wxSize(473, 342),
                 wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER),
      id_(g_nextPaletteId++) {
    current_ = requestedTool;
    wxBusyCursor busy;
    BuildLayout();
    InitContents();
    CreatePanels();
    InitPaneSizes();
    WinAppRegisterModelessDialog(GetHandle());
    PlacesItself(this);
    m_toolBar->Bind(wxEVT_RIGHT_DOWN, &DlgToolMain::OnToolBarRightDown, this);
    Bind(wxEVT_RIGHT_DOWN, &DlgToolMain::OnToolBarRightDown, this);
    m_list->Bind(wxEVT_KEY_DOWN, &DlgToolMain::OnListKeyDown, this);
    Bind(wxEVT_CHAR_HOOK, &DlgToolMain::OnKeyDown, this);
    g_signal_connect(GetHandle(), "configure-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer palette) -> gboolean {
                         static_cast<DlgToolMain*>(palette)->KeepPlaced();
                         return FALSE;
                     }),
                     this);
}

DlgToolMain::~DlgToolMain() {
    Unbind(wxEVT_CHAR_HOOK, &DlgToolMain::OnKeyDown, this);
    if (!shutDown_)
        ShutDown();
    if (g_palette == this)
        g_palette = nullptr;
    if (PaletteHelpButton() == helpButton_)
        SetPaletteHelpButton(nullptr);
    delete quickHelp_;
    quickHelp_ = nullptr;
    // The message list goes before its list control, the panels (which hold the run context)
    // before the context.
    if (run_) {
        run_->reportList = nullptr;
        run_->progressCtrl = nullptr;
    }
    messages_.reset();
    progress_.reset();
    DestroyChildren();
}

// The generated frame, finished as the palette needs it: compact tool buttons with the view
// menu on a right click, and the pane the panels go into.
void DlgToolMain::BuildLayout() {
    SetName("dialog");
    compactToolBar(m_toolBar->GTKGetToolbar());
    g_signal_connect(m_toolBar->GTKGetToolbar(), "popup-context-menu",
                     G_CALLBACK(toolBarContextMenu), this);
    m_splitter->SetSashPosition(290);
    container_ = m_placeholder->GetContainingSizer();
    Layout();
}

void DlgToolMain::InitContents() {
    // Every tool run of the palette reports to the message list and the progress control below
    // the panels.
    m_list->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT);
    messages_ = std::make_unique<ReportWxList>(m_list);
    progress_ = std::make_unique<ProgressWxCtrl>(m_lowerPane, ProgressWxCtrl::GaugeWindow::Below,
                                                 ProgressWxCtrl::InlineGauge::Added,
                                                 ProgressWxCtrl::DialogFit::Kept);
    progress_->AddSpacer(6, ProgressWxCtrl::RowEnd::End);
    run_ = std::make_unique<ToolRunContext>(GetStringTable());
    run_->reportList = messages_.get();
    run_->progressCtrl = progress_.get();

    for (int i = 0; i < PaletteGeometry::kPages; ++i)
        viewMenu_.AppendCheckItem(kViewMenuBase + i, wxString::Format("%d", i), wxEmptyString);
    for (int i = 0; i < PaletteGeometry::kPages; ++i) {
        pages_[i].name = toolName(i);
        wxBitmap bitmap;
        wxString file = wxString::FromUTF8(ImageFile(kTools[i].image));
        if (wxFileExists(file))
            bitmap.LoadFile(file, wxBITMAP_TYPE_PNG);
        if (!bitmap.IsOk())
            bitmap = wxBitmap(24, 24);
        pages_[i].bitmap = bitmap;
        viewMenu_.SetLabel(kViewMenuBase + i, pages_[i].name);
    }
    LoadWindowState();
}

void DlgToolMain::LoadWindowState() {
    double dpi = wxGetDisplayPPI().y;
    char code[4] = {};
    AVAppGetLanguage(code);
    MapLanguageCode(code);
    // The palette's frame around the splitter and the sash, as the layout built them.
    Layout();
    int paletteH = GetSize().y, splitterH = m_splitter->GetSize().y;
    int sash = m_splitter->GetSashSize();
    geo_.InitDefaults(PaletteGeometry::DisplayScale(dpi), strcmp(code, "RUS") == 0, paletteH,
                      splitterH, splitterH - sash, 0);
    PaletteGeometry::Placement place = geo_.LoadWindowState(GlobalSettings(), current_);
    current_ = place.page;
    wxPoint pos(place.x, place.y);
    SetSize(place.x == -1 && place.y == -1 ? wxDefaultCoord : place.x,
            place.x == -1 && place.y == -1 ? wxDefaultCoord : place.y, place.width, place.height);
    if (place.x == -1 && place.y == -1)
        CentreOnParent();
    for (int i = 0; i < PaletteGeometry::kPages; ++i)
        viewMenu_.Check(kViewMenuBase + i, place.checks[i]);
}

void DlgToolMain::CreatePanels() {
    if (pages_[0].bitmap.IsOk() && m_toolBar->GetToolBitmapSize() != pages_[0].bitmap.GetSize())
        m_toolBar->SetToolBitmapSize(pages_[0].bitmap.GetSize());
    for (int i = 0; i < PaletteGeometry::kPages; ++i) {
        PalettePanel* panel = nullptr;
        if (PalettePanelFactory factory = GetPalettePanelFactory(i))
            panel = factory(run_.get(), m_upperPane, container_);
        if (!panel)
            panel = new EmptyToolPanel(m_upperPane, container_, pages_[i].name);
        pages_[i].panel = panel;
    }
    for (int i = 0; i < 9; ++i)
        InsertPaletteTool(i);
    if (GetUIVersion() < 2100) {
        viewMenu_.Destroy(kViewMenuBase + 9);
        if (current_ == 9)
            current_ = 0;
    } else {
        viewMenu_.Check(kViewMenuBase + 9, true);
        InsertPaletteTool(9);
    }
    m_toolBar->Realize();
    giveToolsTipsBesideTheBar(m_toolBar->GTKGetToolbar());
    m_placeholder->Hide();
    m_toolBar->Bind(wxEVT_TOOL, &DlgToolMain::OnSelectTool, this);
}

void DlgToolMain::InitPaneSizes() {
    m_lowerPane->SetMinSize(wxSize(-1, geo_.L0));
    m_splitter->SetSashPosition(std::max(GetClientSize().y - geo_.L - geo_.T, geo_.B));
    messages_->FitColumn();
    SetMaxSize(wxSize(geo_.maxWidth, -1));
}

bool DlgToolMain::IsViewItemChecked(int index) const {
    wxMenuItem* item = viewMenu_.FindItem(kViewMenuBase + index);
    return item && item->IsChecked();
}

int DlgToolMain::ToolBarToolCount() const {
    return static_cast<int>(m_toolBar->GetToolsCount());
}

void DlgToolMain::InsertPaletteTool(int i) {
    if (!IsViewItemChecked(i) || m_toolBar->FindById(i))
        return;
    int pos = static_cast<int>(m_toolBar->GetToolsCount());
    if (pos >= i) {
        int unchecked = 0;
        for (int k = 0; k < i; ++k)
            unchecked += IsViewItemChecked(k) ? 0 : 1;
        pos = i - unchecked;
    }
    // The label names the tool wherever the toolkit shows the tool as text.
    m_toolBar->InsertTool(static_cast<size_t>(pos), i, pages_[i].name, pages_[i].bitmap,
                          wxNullBitmap, wxITEM_CHECK, pages_[i].name, wxEmptyString);
}

bool DlgToolMain::ShowPalette(bool show) {
    if (!show) {
        if (!IsShown())
            return false;
        RegisterHostNotifications(false);
        if (current_ >= 0 && pages_[current_].panel)
            pages_[current_].panel->OnToolDeactivated(true);
        RestoreHandTool();
        return Show(false);
    }
    bool result = false;
    if (!IsShown()) {
        RegisterHostNotifications(true);
        // The palette hears activations only while it is shown: the document that came to the
        // front before (the one given at start, one opened with the palette closed) is the
        // tools' own.
        ToolDocument::TakeHostFront();
    }
    if (IsIconized()) {
        Iconize(false);
    } else {
        if (IsShown()) {
            Raise();
        } else {
            if (wxTheApp)
                wxTheApp->ProcessIdle();
            // A few reports: a manager that keeps the window elsewhere is not fought forever.
            placing_.PlaceFor(8);
            result = Show(true);
            paletteTool();
            messages_->FitColumn();
        }
        if (!sizeRouted_) {
            Bind(wxEVT_SIZE, &DlgToolMain::OnSize, this);
            sizeRouted_ = true;
        }
        CreateHelpButton();
        ShowRequestedPage();
    }
    ActivateHostTool();
    return result;
}

void DlgToolMain::ShowRequestedPage() {
    int page = current_;
    if (page < 0 || page >= PaletteGeometry::kPages || !IsViewItemChecked(page)) {
        page = -1;
        for (int i = 0; i < PaletteGeometry::kPages; ++i) {
            if (IsViewItemChecked(i)) {
                page = i;
                break;
            }
        }
    }
    current_ = -1;
    wxCommandEvent event(wxEVT_TOOL, page);
    OnSelectTool(event);
}

void DlgToolMain::SelectTool(int index) {
    wxCommandEvent event(wxEVT_TOOL, index);
    OnSelectTool(event);
}

void DlgToolMain::OnSelectTool(wxCommandEvent& event) {
    if (shutDown_)
        return;
    const int newPage = event.GetId();
    // The tool bar's own id (and anything else that is no tool index) selects nothing.
    if (newPage < 0 || newPage >= PaletteGeometry::kPages)
        return;
    const int oldPage = current_;
    RememberPageLayout();
    if (oldPage >= 0 && m_toolBar->FindById(oldPage))
        m_toolBar->ToggleTool(oldPage, false);
    if (m_toolBar->FindById(newPage))
        m_toolBar->ToggleTool(newPage, true);
    m_toolBar->Refresh();
    if (oldPage == newPage)
        return;
    if (oldPage >= 0 && pages_[oldPage].panel)
        pages_[oldPage].panel->ShowTool(false);
    if (PalettePanel* panel = pages_[newPage].panel) {
        panel->UpdateTitle();
        panel->ShowTool(true);
    }
    ApplyPageLayout(oldPage, newPage);
    current_ = newPage;
    pageLaidOut_ = true;
}

void DlgToolMain::RememberPageLayout() {
    if (current_ < 0 || current_ >= PaletteGeometry::kPages || IsIconized())
        return;
    geo_.RememberPageLayout(current_, m_splitter->GetSashPosition(), m_lowerPane->GetSize().y);
}

void DlgToolMain::ApplyPageLayout(int oldPage, int newPage) {
    SetMinSize(wxSize(geo_.minWidth, -1));
    m_upperPane->SetMinSize(wxDefaultSize);
    PaletteGeometry::PageLayout layout = geo_.ApplyPageLayout(oldPage, newPage, GetSize().y);
    // A tool page that needs more room than the palette's pane gives it widens and heightens
    // the palette, so none of its controls is cut off.
    wxSize pageNeeds;
    if (newPage >= 0 && newPage < PaletteGeometry::kPages && pages_[newPage].panel)
        if (wxWindow* page = pages_[newPage].panel->Window()) {
            pageNeeds = measuredPageNeed(page);
            if (pageWidthNeed_[newPage] <= 0)
                pageWidthNeed_[newPage] = pageNeeds.x;
            pageNeeds.x = pageWidthNeed_[newPage];
        }
    // What the palette puts around the upper pane: its frame and tool bar, and the sash.
    const int frame = GetSize().y - m_splitter->GetSize().y + m_splitter->GetSashSize();
    if (pageNeeds.y > layout.sash) {
        // The page takes its room from the list below, which keeps at least its least height:
        // the palette grows only where the two need more than it has (it grew by the page's
        // need on every switch, on top of what the pages before had needed).
        layout.sash = pageNeeds.y;
        layout.minPane = std::max(layout.minPane, pageNeeds.y);
        layout.minHeight = std::max(layout.minHeight, pageNeeds.y + frame + ListLeast());
        const int height = std::max(layout.resize ? layout.height : GetSize().y,
                                    pageNeeds.y + frame + ListLeast());
        layout.resize = layout.resize || height != GetSize().y;
        layout.height = height;
    }
    // The tool column beside the pages, the help button at its foot, is never cut either: the
    // list gives up its rows to a page, not to the column.
    const int column = ToolColumnHeight();
    layout.minHeight = std::max(layout.minHeight, column);
    if ((layout.resize ? layout.height : GetSize().y) < column) {
        layout.height = column;
        layout.resize = true;
    }
    // The palette stays within the screen's work area, its frame's title bar and borders
    // counted: a page that needs more is cut there (its own scroll bars, where it has them,
    // take over) rather than pushed off the screen.
    const wxRect screen = wxDisplay(this).GetClientArea();
    layout.height = std::min(layout.height, RoomHeight());
    layout.minHeight = std::min(layout.minHeight, RoomHeight());
    int minWidth = geo_.minWidth;
    if (pageNeeds.x > 0)
        minWidth = std::max(minWidth, pageNeeds.x + GetSize().x - m_upperPane->GetClientSize().x);
    minWidth = std::min(minWidth, screen.width);
    // The greatest width never falls below the least one (a wide page in large text or a
    // longer language needs more than the palette's usual greatest width), nor below the width
    // a wider page gave the palette: as with its height, a switch never narrows it (the pages
    // widen their columns with the palette and keep a least width each, so narrowing and
    // widening again widened them on every round).
    const int maxWidth = std::max({geo_.maxWidth, minWidth, std::min(GetSize().x, screen.width)});
    if (layout.resize) {
        inApplyLayout_ = true; // the size handler does not see this resize
        SetSize(wxDefaultCoord, wxDefaultCoord, GetSize().x, layout.height);
        inApplyLayout_ = false;
    }
    m_splitter->SetSashPosition(layout.sash, true);
    if (!layout.resize)
        m_list->Refresh(true);
    m_upperPane->SetMinSize(wxSize(-1, layout.minPane));
    SetSizeHints(wxSize(minWidth, layout.minHeight), wxSize(maxWidth, -1));
    if (GetSize().x < minWidth) {
        inApplyLayout_ = true;
        SetSize(wxDefaultCoord, wxDefaultCoord, minWidth, GetSize().y);
        inApplyLayout_ = false;
    }
    KeepOnScreen();
}

bool DlgToolMain::Layout() {
    const bool done = RCToolMain::Layout();
    KeepPageWhole();
    return done;
}

void DlgToolMain::KeepPageWhole() {
    // Before its first page was laid out the palette is still taking its own size.
    if (inKeepPageWhole_ || inApplyLayout_ || !pageLaidOut_ || shutDown_ || current_ < 0 ||
        current_ >= PaletteGeometry::kPages || !pages_[current_].panel || !IsShown())
        return;
    wxWindow* page = pages_[current_].panel->Window();
    if (!page || !page->IsShown())
        return;
    inKeepPageWhole_ = true;
    const int need = measuredPageNeed(page).y;
    const int sash = m_splitter->GetSashSize();
    int room = m_splitter->GetClientSize().y - sash - ListLeast();
    if (need > room) {
        // The pages grow the palette to their best size themselves, but that counts the list's
        // best height too, and the sash kept its place: the list took the growth. Framed by a
        // window manager, the palette's frame takes its title bar from the size it had.
        const int height = std::min(GetSize().y + need - room, RoomHeight());
        if (height > GetSize().y) {
            inApplyLayout_ = true; // the size handler does not see this resize
            SetSize(wxDefaultCoord, wxDefaultCoord, GetSize().x, height);
            inApplyLayout_ = false;
            RCToolMain::Layout();
            room = m_splitter->GetClientSize().y - sash - ListLeast();
        }
    }
    const int upper = std::min(need, room);
    if (m_splitter->GetSashPosition() < upper) {
        m_splitter->SetSashPosition(upper, true);
        // The user's drags keep it too.
        m_upperPane->SetMinSize(wxSize(-1, upper));
        const int frame = GetSize().y - m_splitter->GetSize().y + sash;
        const int least = std::min(upper + frame + ListLeast(), RoomHeight());
        if (GetMinSize().y < least)
            SetMinSize(wxSize(GetMinSize().x, least));
        KeepOnScreen();
    }
    inKeepPageWhole_ = false;
}

int DlgToolMain::ListLeast() const {
    return std::max(geo_.L0, m_lowerPane->GetMinSize().y);
}

int DlgToolMain::ToolColumnHeight() const {
    wxSizer* column = m_toolBar->GetContainingSizer();
    return column ? column->CalcMin().y + GetSize().y - GetClientSize().y : 0;
}

int DlgToolMain::RoomHeight() {
    const wxSize room = RoomOnItsScreen(this);
    return room.y > 0 ? room.y : wxDisplay(this).GetClientArea().height;
}

void DlgToolMain::KeepOnScreen() {
    // As every dialog and frame is kept whole on its screen, its frame read as the window
    // manager placed it.
    DialogWxBasic::KeepOnDisplay(this);
}

void DlgToolMain::KeepPlaced() {
    // A tool's page grows the palette whenever it needs (a taller page chosen, a list filled),
    // long after showing: placed again at each new size, not while its own layout is applied.
    if (!inApplyLayout_ && placing_.Due(this))
        KeepOnScreen();
}

void DlgToolMain::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (inApplyLayout_)
        return;
    const wxSize size = event.GetSize();
    if (IsShown())
        RememberPageLayout();
    const int S = m_splitter->GetSashPosition();
    std::optional<int> grow;
    if (current_ >= 0 && pages_[current_].panel) {
        int need = 0;
        if (pages_[current_].panel->GetPageExtraHeight(need))
            grow = need;
    }
    int rowHeight = 15;
    if (m_list->GetItemCount() > 0) {
        wxRect r;
        if (m_list->GetItemRect(0, r))
            rowHeight = r.height;
    }
    const int fit = 4 + rowHeight * m_list->GetItemCount() - m_list->GetSize().y;
    const int dH = size.y - geo_.lastDialogHeight;
    std::optional<int> P = PaletteGeometry::SashForSize(
        dH, S, grow, fit, m_lowerPane->GetSize().y <= geo_.L0, m_list->GetSize().y, geo_.B);
    if (P && *P != 0 && *P != S) {
        geo_.pendingSash = *P;
        auto* sash = new wxSplitterEvent(wxEVT_SPLITTER_SASH_POS_CHANGED, m_splitter);
        sash->SetSashPosition(*P);
        wxQueueEvent(this, sash);
    }
    const int dW = size.x - geo_.currentWidth;
    if (dW != 0) {
        for (int i = 0; i < PaletteGeometry::kPages; ++i)
            if (pages_[i].panel)
                pages_[i].panel->UpdatePage(dW, i == current_);
        geo_.currentWidth = size.x;
    }
    geo_.lastDialogHeight = size.y;
}

void DlgToolMain::OnSashPosChanged(wxSplitterEvent& event) {
    if (geo_.pendingSash > 0) {
        m_splitter->SetSashPosition(geo_.pendingSash, true);
        geo_.pendingSash = PaletteGeometry::kScrollList;
    }
    if (geo_.pendingSash == PaletteGeometry::kScrollList && m_list->GetItemCount() > 0) {
        m_list->EnsureVisible(0);
        m_list->EnsureVisible(m_list->GetItemCount() - 1);
        m_list->Update();
    }
    geo_.pendingSash = PaletteGeometry::kNoSash;
    event.Skip();
}

void DlgToolMain::OnViewMenu(wxCommandEvent& event) {
    const int i = event.GetId() - kViewMenuBase;
    if (i < 0 || i >= PaletteGeometry::kPages) {
        if (event.GetId() >= 0 && event.GetId() < PaletteGeometry::kPages)
            OnSelectTool(event); // tool clicks that reach the dialog's menu route
        return;
    }
    if (IsViewItemChecked(i)) {
        InsertPaletteTool(i);
    } else {
        int checked = 0, first = -1;
        for (int k = 0; k < PaletteGeometry::kPages; ++k) {
            if (IsViewItemChecked(k)) {
                ++checked;
                if (first < 0)
                    first = k;
            }
        }
        if (i == current_ && checked > 0)
            SelectTool(first);
        if (checked == 0)
            viewMenu_.Check(kViewMenuBase + i, true); // the last tool cannot be hidden
        else
            m_toolBar->DeleteTool(i);
    }
    m_toolBar->Realize();
    giveToolsTipsBesideTheBar(m_toolBar->GTKGetToolbar());
}

void DlgToolMain::OnToolBarRightDown(wxMouseEvent& event) {
    // The palette's own right clicks count only in the tool column, left of the pages.
    if (event.GetEventObject() == this && m_splitter &&
        event.GetPosition().x >= m_splitter->GetPosition().x) {
        event.Skip();
        return;
    }
    PopupViewMenu(); // consumed
}

void DlgToolMain::PopupViewMenu() {
    if (shutDown_)
        return;
    PopupMenu(&viewMenu_, ScreenToClient(wxGetMousePosition()));
}

void DlgToolMain::OnListKeyDown(wxKeyEvent& event) {
    event.Skip();
    if (!wxGetKeyState(WXK_CONTROL))
        return;
    if (wxGetKeyState(wxKeyCode('C')) && m_list->GetSelectedItemCount() > 0) {
        wxString text;
        for (long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
             item != -1; item = m_list->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
            wxListItem info;
            info.SetId(item);
            info.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
            m_list->GetItem(info);
            wxString itemText = info.GetText();
            int slash = itemText.Find('/');
            if (!text.empty() && (info.GetImage() < 4 || slash >= 2))
                text += "\n";
            text += itemText;
        }
        text += "\n";
        if (wxTheClipboard->Open()) {
            wxTheClipboard->SetData(new wxTextDataObject(text));
            wxTheClipboard->Close();
        }
    } else if (wxGetKeyState(wxKeyCode('A')) && m_list->GetItemCount() > 0) {
        for (long i = 0; i < m_list->GetItemCount(); ++i)
            m_list->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
}

void DlgToolMain::OnKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_F1) {
        ShowHelp(true);
        return;
    }
    if (event.GetKeyCode() == WXK_ESCAPE) {
        // Escape does not close the palette; it asks a running action to stop.
        if (run_)
            run_->RequestAbort();
        return;
    }
    event.Skip();
}

void DlgToolMain::OnButton(wxCommandEvent& event) {
    if (event.GetId() == kHelpButtonId) {
        ShowHelp(false);
        return;
    }
    if (event.GetId() == wxID_CANCEL)
        return;
    event.Skip();
}

void DlgToolMain::OnClose(wxCloseEvent&) {
    if (!shutDown_) {
        ShutDown();
        Destroy();
    }
    if (g_palette == this)
        g_palette = nullptr;
}

void DlgToolMain::OnActivate(wxActivateEvent& event) {
    if (event.GetActive() && !shutDown_ && !IsToolActive())
        ActivateHostTool();
    event.Skip();
}

bool DlgToolMain::IsToolActive() const {
    if (current_ < 0 || current_ >= PaletteGeometry::kPages || !pages_[current_].panel)
        return false;
    return pages_[current_].panel->IsToolActive();
}

const char* DlgToolMain::GetHelpId() const {
    if (current_ < 0 || current_ >= PaletteGeometry::kPages || !pages_[current_].panel)
        return nullptr;
    const char* id = pages_[current_].panel->GetHelpId();
    return id && *id ? id : nullptr;
}

void DlgToolMain::ShowHelp(bool fromKey) {
    // A hidden quick-help window goes now, so that a new one reads the geometry it saved.
    if (quickHelp_ && !quickHelp_->IsShown()) {
        delete quickHelp_;
        quickHelp_ = nullptr;
    }
    PalettePanel* panel = current_ >= 0 ? pages_[current_].panel : nullptr;
    // The guide's page of the tool opens whatever host tool is active (or with no document):
    // F1 and the help button never do nothing. The quick help speaks of the page view's clicks,
    // and comes only while the palette's tool takes them.
    if (wxGetKeyState(WXK_SHIFT) || !panel || !panel->HasQuickHelp() || fromKey ||
        !IsToolActive()) {
        ShowHelpPage(GetHelpId());
        return;
    }
    const auto helpTopic =
        panel->QuickHelpMode() ? DlgHelp::HelpTopic::PathEdit : DlgHelp::HelpTopic::Tool;
    if (quickHelp_) {
        quickHelp_->ShowTopic(current_, helpTopic);
        quickHelp_->Raise();
    } else {
        quickHelp_ = new DlgHelp(GetAcrobatFrame(), current_, helpTopic);
        quickHelp_->Show();
    }
}

void DlgToolMain::CreateHelpButton() {
    if (helpButton_)
        return;
    helpButton_ = new wxBitmapButton(this, kHelpButtonId, wxNullBitmap, wxDefaultPosition,
                                     wxSize(24, 24), wxBU_AUTODRAW, wxDefaultValidator, "button");
    wxBitmap normal;
    wxString file = wxString::FromUTF8(ImageFile("T18_Shortcuts.png"));
    if (wxFileExists(file) && normal.LoadFile(file, wxBITMAP_TYPE_PNG))
        helpButton_->SetBitmap(normal);
    wxBitmap disabled;
    file = wxString::FromUTF8(ImageFile("T18_ShortcutsDis.png"));
    if (wxFileExists(file) && disabled.LoadFile(file, wxBITMAP_TYPE_PNG))
        helpButton_->SetBitmapDisabled(disabled);
    // As large as GTK draws the button around its picture: at the 24 px it was made with, the
    // picture and the button's foot were cut.
    wxSize helpSize = helpButton_->GetBestSize();
    helpSize.IncTo(wxSize(24, 24));
    helpButton_->SetInitialSize(helpSize);
    helpButton_->SetToolTip(AppWxText("IDS_STAT_HELP"));
    // The panels keep its tool tip in step with their pages.
    SetPaletteHelpButton(helpButton_);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddSpacer(std::max((m_toolBar->GetSize().x - helpButton_->GetSize().x) / 2, 0));
    row->Add(helpButton_);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row);
    if (wxSizer* holder = m_toolBar->GetContainingSizer())
        holder->Add(column, 0, wxTOP, 4);
    Layout();
}

void DlgToolMain::RegisterHostNotifications(bool on) {
    if (on == notificationsOn_)
        return;
    if (on && !g_notifyQuit) {
        g_notifyQuit = ASCallbackCreateProto(notifyQuit);
        g_notifyActivated = ASCallbackCreateProto(notifyActivated);
        g_notifyClosing = ASCallbackCreateProto(notifyClosing);
        g_notifyReleased = ASCallbackCreateProto(notifyReleased);
        g_notifyToolChanged = ASCallbackCreateProto(notifyToolChanged);
    }
    // What the palette hears, each with its callback; taken back in the order it was given.
    const std::pair<NSelector, ASCallback> heard[] = {
        {AVAppWillQuitNSEL, g_notifyQuit},
        {AVDocDidActivateNSEL, g_notifyActivated},
        {AVDocWillCloseFinalNSEL, g_notifyClosing},
        {AVDocDidCloseNSEL, g_notifyReleased},
        {AVAppActiveToolDidChangeNSEL, g_notifyToolChanged}};
    void* data = reinterpret_cast<void*>(static_cast<uintptr_t>(id_));
    for (const auto& [selector, proc] : heard) {
        if (on)
            AVAppRegisterNotification(selector, gExtensionID, proc, data);
        else
            AVAppUnregisterNotification(selector, gExtensionID, proc, data);
    }
    notificationsOn_ = on;
}

void DlgToolMain::ActivateHostTool() {
    if (AVAppGetActiveTool() != paletteTool())
        AVAppSetActiveTool(paletteTool(), true);
}

void DlgToolMain::RestoreHandTool() {
    if (!g_paletteToolRegistered || AVAppGetActiveTool() != &g_paletteTool)
        return;
    AVTool previous = AVAppGetLastActiveTool();
    if (!previous || previous == &g_paletteTool)
        previous = AVAppGetToolByName(ASAtomFromString("Hand"));
    if (!previous)
        previous = AVAppGetDefaultTool();
    if (previous)
        AVAppSetActiveTool(previous, true);
}

void DlgToolMain::OnAppWillQuit() {
    if (IsToolActive() && current_ >= 0 && pages_[current_].panel)
        pages_[current_].panel->LeavePage();
    ShutDown();
}

void DlgToolMain::OnDocDidClose(AVDoc doc) {
    if (current_ < 0 || current_ >= PaletteGeometry::kPages || !pages_[current_].panel)
        return;
    PalettePanel* panel = pages_[current_].panel;
    // Geometry and object control show the document's state: with no document left they clear.
    // The host may still name the released document active while it reports the release.
    const AVDoc active = AVAppGetActiveDoc();
    if ((!active || active == doc) && (current_ == 1 || current_ == 8))
        panel->UpdateFromDocument(false);
    panel->OnDocDidClose(doc);
}

void DlgToolMain::OnDocClosing(AVDoc) {
    if (AVAppGetNumDocs() > 1 && AnyDocumentVisible())
        return;
    if (g_minimisePending)
        return;
    if (!g_minimiseProc)
        g_minimiseProc = ASCallbackCreateProto(idleMinimise);
    g_minimisePending = id_;
    AVAppRegisterIdleProc(g_minimiseProc, reinterpret_cast<void*>(static_cast<uintptr_t>(id_)), 30);
}

void DlgToolMain::OnDocActivated(AVDoc doc) {
    cancelPendingMinimise();
    for (int i = 0; i < PaletteGeometry::kPages; ++i) {
        if (PalettePanel* panel = pages_[i].panel) {
            panel->InitPageRange();
            if (i == current_)
                panel->OnDocActivated(doc);
        }
    }
    // A document with a preflight report opens on the report tool. The palette stays shown
    // (minimised, a palette that no task bar shows could only come back through the menu).
    if (doc && pages_[0].panel && pages_[0].panel->GetInformerVersion(doc) != 0) {
        if (current_ != 0)
            SelectTool(0);
    }
}

void DlgToolMain::OnActiveToolChanged(AVTool newTool) {
    if (newTool == &g_paletteTool)
        return;
    if (current_ >= 0 && current_ < PaletteGeometry::kPages && pages_[current_].panel)
        pages_[current_].panel->OnToolDeactivated(true);
}

void DlgToolMain::SaveWindowState() {
    ConfigFile* settings = GlobalSettings();
    if (!settings)
        return;
    wxPoint pos = GetPosition();
    wxSize size = GetSize();
    std::vector<bool> checks;
    for (int i = 0; i < PaletteGeometry::kPages; ++i) {
        if (viewMenu_.FindItem(kViewMenuBase + i))
            checks.push_back(IsViewItemChecked(i));
    }
    geo_.SaveWindowState(*settings, pos.x, pos.y, size.x, current_, checks);
}

void DlgToolMain::ShutDown() {
    if (shutDown_)
        return;
    if (IsShown()) {
        RememberPageLayout();
        ShowPalette(false);
    }
    RegisterHostNotifications(false);
    cancelPendingMinimise();
    m_toolBar->Unbind(wxEVT_RIGHT_DOWN, &DlgToolMain::OnToolBarRightDown, this);
    Unbind(wxEVT_RIGHT_DOWN, &DlgToolMain::OnToolBarRightDown, this);
    m_list->Unbind(wxEVT_KEY_DOWN, &DlgToolMain::OnListKeyDown, this);
    if (sizeRouted_) {
        Unbind(wxEVT_SIZE, &DlgToolMain::OnSize, this);
        sizeRouted_ = false;
    }
    SaveWindowState();
    WinAppUnRegisterModelessDialog(GetHandle());
    // A late report goes nowhere.
    if (run_) {
        run_->reportList = nullptr;
        run_->progressCtrl = nullptr;
    }
    shutDown_ = true;
}
