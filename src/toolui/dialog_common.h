// The base of every tool main panel (the palette's ten tools and their sub-panels that react to
// the host): the connection between the host's notifications (its AcrobatEvents part), the
// panel's notebook of pages and the panel's settings model (a DialogData). A concrete panel is
// its generated layout (a wxPanel) plus DialogCommon; it hands out its window, its model and its
// book, binds its model to CurrentDocument in EnterPage and detaches it in LeavePage (where it
// also registers and unregisters its notifications). Page-view moves and page-count changes
// reach the model before the panel refreshes its controls.
//
// Every DialogCommon is a PalettePanel, so the palette shows it as one of its tools.
#pragma once

#include "base/tool_factories.h"
#include "toolui/acrobat_events.h"
#include "toolui/dialog_wx_basic.h"

class DialogData;
class ToolRunContext;
class wxBookCtrlBase;
class wxBookCtrlEvent;
class wxNotebook;
class wxSizer;

class DialogCommon : public DialogWxBasic, public AcrobatEvents, public PalettePanel {
public:
    // All tool panels share the host tool "KRVS:Folioprep21".
    explicit DialogCommon(ToolRunContext* context);
    ~DialogCommon() override;

    // The page interface, shared with the palette's view.
    bool EnterPage() override { return true; }
    bool LeavePage() override { return true; }
    // Shows or hides the panel in the palette (and enters or leaves it).
    bool ShowTool(bool show) override;
    void UpdateTitle() override {}
    bool HasQuickHelp() override { return false; }
    bool QuickHelpMode() override { return false; }
    // The current page's help topic; "" without a book or a current page.
    const char* GetHelpId() override;
    // propagate: every page refreshes (isCurrent for the current one); otherwise the model's
    // refresh flag is set, so the next ShowPage refreshes all pages.
    void UpdatePage(int hint, bool propagate) override;

    wxWindow* Window() override { return GetWindow(); }
    bool GetPageExtraHeight(int& height) override;
    void OnToolActivated() override { OnToolActivated(nullptr, ToolUse::Persistent); }
    void OnToolDeactivated(bool toOther) override { OnOtherToolSelected(toOther); }
    void InitPageRange() override;

    // Host events (and the palette's, for activation and closing).
    void OnDocActivated(AVDoc doc) override;
    void OnDocDidClose(AVDoc doc) override;
    void OnDocWillClose(AVDoc doc) override;
    void OnPageViewChanged(AVPageView pageView, int flags) override;
    bool OnClick(AVPageView pageView, int x, int y, int flags, int clicks) override;
    void OnPagesDidChange(PDDoc doc, int operation, int from, int to, int error) override;
    void OnToolActivated(AVTool tool, ToolUse use) override;
    void OnOtherToolSelected(bool notViewTool) override;
    bool IsToolActive() override;
    bool WantsDocWillClose() override { return true; }
    bool WantsPageViewChanged() override { return true; }
    bool WantsPagesDidChange() override { return true; }

    virtual bool IsReady() { return true; }
    // Every tool panel answers its model and its own window.
    virtual DialogData* GetDialogData() { return nullptr; }
    virtual wxWindow* GetWindow() { return nullptr; }

    // The book: the notebook when there is one, else the second book control, else none.
    wxBookCtrlBase* Book() const;
    // Page n of the book (-1: its current selection), the column of a page that scrolls (a
    // ScrolledColumn); null without a book.
    wxWindow* GetPage(int n) const;
    // The book's selection, 0 without a book.
    int GetSelection() const;
    // Asks the book for page n when that differs; remembers n in every case.
    int SetSelection(int n);
    // Enters page n; with the model's refresh flag set every page refreshes first (the model
    // must exist).
    void ShowPage(int n);
    bool LeaveCurrentPage();
    // The book's page-changed handler: leaves the old page, enters the new one.
    void OnPageChanged(wxBookCtrlEvent& event);
    // The palette's help button says quick help or help for the current page.
    void UpdateHelpButton();
    bool CurrentHasQuickHelp();
    int currentPageIndex() const { return currentPage_; }

    ToolRunContext* runContext;
    wxNotebook* notebook = nullptr;
    wxBookCtrlBase* secondBook = nullptr;
    // The sizer that holds the panel's content, and the palette's sizer that holds it (its
    // window is the palette). Without a sub-sizer the panel's window is shown in the palette
    // sizer.
    wxSizer* subSizer = nullptr;
    wxSizer* paletteSizer = nullptr;
    // The panel in a sub-sizer of its own, added to the palette's sizer hidden (the palette shows
    // it when its tool is chosen).
    void PlaceInPalette(wxWindow* panel, wxSizer* container);
    // Entering the tool: a model without a document is bound to the front one (CurrentDocument),
    // made the host's active document first, under the busy cursor. A bound model, or no front
    // document, is left as it is.
    void BindModelToFront(DialogData& model);

private:
    DialogBasic* CurrentPageBasic() const;
    AcrobatEvents* CurrentPageEvents() const;
    wxWindow* PaletteWindow();
    int currentPage_ = 0;
};

// "Tovanex Folioprep 2021 - <tool name>" on the window's top-level window; the name is the text
// of key, except "Tab_Coating", which is "Coating Editor".
void SetToolWindowTitle(wxWindow* window, const char* key);

// The palette's help button, whose tool tip the panels keep in step (set by the palette).
void SetPaletteHelpButton(wxWindow* button);
wxWindow* PaletteHelpButton();
