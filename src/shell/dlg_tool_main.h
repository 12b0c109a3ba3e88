// The tool palette: one modeless dialog with the ten palette tools as pages beside a vertical
// tool bar, a page area and the message list of tool runs below it.
#pragma once

#include <wx/menu.h>

#include <cstdint>
#include <memory>

#include "fpsdk/calls.h"
#include "shell/palette_geometry.h"
#include "toolui/rc_tool_main.h"
#include "toolui/toolkit_sizes.h"

class DlgHelp;
class PalettePanel;
class ProgressWxCtrl;
class ReportWxList;
class ToolRunContext;
class wxBitmapButton;
class wxSizer;
class wxSplitterEvent;

// The palette's frame comes from its generated layout: the tool bar, the splitter with the
// panels' pane above the message list's pane.
class DlgToolMain : public RCToolMain {
public:
    static constexpr int kToolBarId = 2000;
    static constexpr int kListId = 2001;
    static constexpr int kHelpButtonId = 2010;
    static constexpr int kViewMenuBase = 1000;

    // Builds the palette hidden; requestedTool -1 for none.
    DlgToolMain(wxWindow* parent, const wxString& title, int requestedTool);
    ~DlgToolMain() override;

    bool ShowPalette(bool show);
    void SelectTool(int index);
    // Saves the window state and releases what the palette registered; the caller destroys it.
    void ShutDown();
    const char* GetHelpId() const;
    int CurrentPage() const { return current_; }
    bool IsShutDown() const { return shutDown_; }
    // The current page's answer; false without one.
    bool IsToolActive() const;
    bool IsViewItemChecked(int index) const;
    int ToolBarToolCount() const;
    PalettePanel* Panel(int index) const { return pages_[index].panel; }
    // Pops up the view menu at the mouse (a right click on the tool column).
    void PopupViewMenu();

    // Host notification handlers (registered while the palette is visible).
    void OnAppWillQuit();
    void OnDocActivated(AVDoc doc);
    void OnDocClosing(AVDoc doc);
    void OnDocDidClose(AVDoc doc);
    void OnActiveToolChanged(AVTool newTool);
    // What the palette's tool runs report to (the message list and the progress control below
    // the panels); the panels get it at creation.
    ToolRunContext* RunContext() const { return run_.get(); }
    ReportWxList* MessageList() const { return messages_.get(); }
    ProgressWxCtrl* Progress() const { return progress_.get(); }

    // Identifies this palette to deferred work: idle procedures carry the id, never the pointer.
    uint32_t id() const { return id_; }

    // Lays the palette out, and gives the current page the height its rows take where they grew
    // after it was shown (a page measures its controls anew once GTK styled them, and asks the
    // palette for a layout).
    bool Layout() override;

private:
    struct PalettePage {
        wxString name;
        wxBitmap bitmap;
        PalettePanel* panel = nullptr;
    };

    void BuildLayout();
    void InitContents();
    void CreatePanels();
    void LoadWindowState();
    void InitPaneSizes();
    void InsertPaletteTool(int index);
    void ShowRequestedPage();
    void SaveWindowState();
    void RememberPageLayout();
    void ApplyPageLayout(int oldPage, int newPage);
    // Moves the sash below the current page's rows where the page needs more than its pane,
    // taking the room from the message list down to its least height, then growing the palette
    // as far as the work area allows.
    void KeepPageWhole();
    // The least height of the message list's pane, as the splitter keeps it: the palette's own
    // least, or more where the list's rows ask it.
    int ListLeast() const;
    // The palette's height that shows its tool column whole, the help button below the tools.
    int ToolColumnHeight() const;
    // The height the palette's frame has on its screen: the work area less a window manager's
    // title bar and borders, once the palette is framed.
    int RoomHeight();
    // Moves the palette back within the screen's work area where it reaches past it.
    void KeepOnScreen();
    // KeepOnScreen for the frame reports that follow a show, and for those of each new size.
    void KeepPlaced();
    void CreateHelpButton();
    void ShowHelp(bool fromKey);
    void RegisterHostNotifications(bool on);
    void ActivateHostTool();
    void RestoreHandTool();

    void OnSelectTool(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnViewMenu(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnSashPosChanged(wxSplitterEvent& event);
    void OnToolBarRightDown(wxMouseEvent& event);
    void OnListKeyDown(wxKeyEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnSize(wxSizeEvent& event);

    uint32_t id_;
    std::unique_ptr<ToolRunContext> run_;
    std::unique_ptr<ReportWxList> messages_;
    std::unique_ptr<ProgressWxCtrl> progress_;
    wxSizer* container_ = nullptr;
    wxBitmapButton* helpButton_ = nullptr;
    // The quick-help window of the current page; deleted with the palette.
    DlgHelp* quickHelp_ = nullptr;
    wxMenu viewMenu_;
    PalettePage pages_[PaletteGeometry::kPages];
    PaletteGeometry geo_;
    int current_ = -1;
    int requested_ = -1;
    bool shutDown_ = false;
    bool notificationsOn_ = false;
    bool sizeRouted_ = false;
    bool inApplyLayout_ = false;
    bool inKeepPageWhole_ = false;
    bool pageLaidOut_ = false;
    // The frame reports the palette is kept on the screen at: those after it was shown (a window
    // manager places and frames a new window itself, and GTK grows it to what its controls ask
    // once they are shown, both after the layout was fitted to the screen), and each new size.
    PlacingReports placing_;
    // Each page's width need as measured when it was first shown: the pages widen their lists'
    // columns with the palette, so what they measure later grows with the palette's own width.
    int pageWidthNeed_[PaletteGeometry::kPages] = {};

    wxDECLARE_EVENT_TABLE();
};

// The one palette of the process, or null.
DlgToolMain* GetToolPalette();
void SetToolPalette(DlgToolMain* palette);
