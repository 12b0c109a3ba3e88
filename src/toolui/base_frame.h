// The common top-level window of the window tools (compare, page assembly, register control,
// versioning, document assembly, barcode editor, 3D view): a frame with an optional tool bar of
// fixed commands, bound to one host document view, following the host's notifications, with one
// virtual operation per command and event that the tool windows override.
#pragma once

#include <wx/frame.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/grid_set_list.h"
#include "fpsdk/calls.h"
#include "toolui/base_frame_layout.h"

class wxCheckBox;
class wxChoice;
class wxSplitterWindow;
class wxStaticText;
class wxTextCtrl;
class wxToolBar;

// The page box of the tool bar: an integer entry field. GetValue gives INT_MIN for an empty or
// invalid text and shows the last valid value again.
class PageBoxCtrl;

// What the frames need of the plug-in shell above them; the shell fills it when it registers the
// window tools. Without it the help commands do nothing.
class ToolFrameShell {
public:
    virtual ~ToolFrameShell() = default;
    // Opens the online help at a topic (null or empty: the start page).
    virtual void ShowHelpPage(const char* helpId) = 0;
};

class BaseFrame : public wxFrame {
public:
    // Which bars the frame is built with: the tool bar, and on it the page and view tools
    // (navigation needs the tool bar).
    struct Bars {
        bool withToolBar = false;
        bool withNavigation = false;
    };
    // owner: kept for the subclass.
    BaseFrame(wxWindow* parent, void* owner, const wxString& title, const wxPoint& pos,
              const wxSize& size, Bars bars);
    ~BaseFrame() override;

    // Shared state of all tool frames: the host tool record and the placement flags; created
    // when the window tools are registered and freed when they are removed.
    static void CreateSharedState();
    static void FreeSharedState();
    // The shell's services for all frames; null takes them away.
    static void SetShell(ToolFrameShell* shell);
    // Opens the online help at a topic through the shell's services; windows of other tools
    // that are not base frames use it too. Nothing happens without a shell.
    static void ShowHelpTopic(const char* helpId);
    // The placement flags of the key-prefix indexes 0..7; null without shared state.
    static bool* PlacementFlags();

    // The frame's own length unit ("mm", "cm", "inch", "pt"), shared by all tool frames.
    static wxString GetLengthUnit();
    static void SetLengthUnit(const wxString& unit);

    // Identifies this frame to host callbacks: they carry the id and look the frame up.
    uint32_t id() const { return id_; }
    static BaseFrame* FromId(uint32_t id);

    // --- Operations the tool windows override ---
    virtual void ZoomStep(bool /*in*/) {}
    virtual void OnZoomWindow() {}
    virtual void FitView(bool /*width*/) {}
    virtual void OnLastView() {}
    virtual void DoPDFOut() {}
    virtual void DoTemplate() {}
    virtual void OnAddObject() {}
    virtual void OnDeleteObject() {}
    virtual void OnRotateObject() {}
    virtual void OnTapeMeasure() {}
    virtual void OnRestart() {}
    virtual void OnAutoStart(bool /*checked*/) {}
    // The window is closed, or the frame's own document view is about to close. The tool
    // windows save their preferences, call Shutdown and destroy the frame.
    virtual void CloseFrame() {}
    virtual void OnFrameActivated() {}
    virtual void GoToPage(int page);
    // A page key of the view (IsPreviousPageKey, IsNextPageKey) turns the page where the
    // toolbar's page button would; other codes do nothing.
    void TurnPageByKey(int code);
    // true lets the key go on.
    virtual bool HandleKey(wxKeyEvent& /*event*/) { return false; }
    virtual void OnMouseWheel(wxMouseEvent& event) { event.Skip(); }
    virtual void OnUnitChanged() {}
    // 0: no auxiliary lines, 1: the default lines, k >= 2: the set names[k - 2].
    // selection 0: no auxiliary lines, 1: the default lines, k >= 2: set k - 2 of grids.
    virtual void OnAuxLineChanged(int /*selection*/, GridSetList* /*grids*/) {}
    virtual void UpdateFrame() {}
    virtual int GetCurrentPage();
    virtual int GetPageCount();
    virtual std::string GetHelpId() { return std::string(); }
    virtual void OnHostPageChanged(int /*pageNumber*/) {}
    virtual void OnDocumentChanged(PDDoc /*doc*/) {}
    // The contents of one host page changed; by default a change of its document.
    virtual void OnPageContentsChanged(PDPage page) {
        OnDocumentChanged(page ? PDPageGetDoc(page) : nullptr);
    }
    virtual void OnDocumentOpened(AVDoc /*doc*/) {}
    virtual void OnOtherDocumentClosing(AVDoc /*doc*/) {}
    virtual void ShowFrame();
    // Each time GTK's measures of the controls were taken (the needs may have grown), before
    // the splitters give their panes their needs: where a frame sets its panes' least sizes.
    virtual void ControlsMeasured() {}
    // Whether the frame's least width gives way to a screen narrower than it (a frame whose list
    // columns shrink or scroll): framed by a window manager past the screen's edge, the least
    // width is lowered to the room the frame leaves. Other frames keep their least size and their
    // corner in the work area.
    virtual bool LeastWidthGivesWay() const { return false; }
    // Showing keeps the frame whole on the screen at the size it has then.
    bool Show(bool show = true) override;
    // Releases what the frame registered with the host; after it no host callback reaches it.
    virtual void Shutdown();
    virtual PDDoc GetPDDoc() { return nullptr; }
    virtual AVDoc GetAVDoc() { return AVAppGetActiveDoc(); }

    // Host notifications the frame follows besides the tool change; a subclass answers true
    // for those it needs (document opened 4, view closing 7, page view 14, pages 24, contents
    // 34) and calls RegisterNotifications at the end of its constructor (the base constructor
    // only sees its own answers).
    virtual bool WantsNotification(NSelector /*selector*/) { return false; }
    // Registers every wanted notification not yet registered, each once.
    void RegisterNotifications();

    // --- Navigation and the tool bar ---
    void UpdatePageButtons();
    void ShowCurrentPage();
    void UpdatePageStatus();

    void AddNavigationTools();
    void AddPageTools();
    // The PDF output tool (505), and the template tool (504) after it when added.
    enum class TemplateTool : bool { Omitted, Added };
    void AddPDFOutButton(TemplateTool templateTool);
    // Delete and rotate (511, 512), and the add tool (510) before them when added.
    enum class AddItemTool : bool { Omitted, Added };
    void AddEditButtons(AddItemTool addTool);
    void AddTapeMeasureButton();
    void AddRestartButton();
    void AddHelpButton();
    void CreateAuxLinePanel();
    // The auto-start check box, on the frame's tool bar unless another bar of the frame is given.
    void CreateAutoStartCheck(wxToolBar* bar = nullptr);
    void AddUnitChoice();
    void AddToolBarSpacer(int width);
    void SetFrameIcon();

    // Window state in the XML preferences under a tool's key prefix ("CMP", "PA", ...).
    void LoadPrefs(const std::wstring& prefix);
    void SavePrefs(const std::wstring& prefix);
    void LoadWindowState(const std::wstring& prefix);
    void SaveWindowState(const std::wstring& prefix);
    void LoadDocsViewWidth(const std::wstring& prefix);
    void SaveDocsViewWidth(const std::wstring& prefix);
    void LoadAuxLine(const std::wstring& prefix);
    void SaveAuxLine(const std::wstring& prefix);
    // After the visible part of a page view changed size: queues a fit command (508 or 509).
    // rw, rh: visible fraction of the page's width and height.
    void PostFitCommand(double rw, double rh, double dx, double dy);

    wxToolBar* ToolBar() const { return toolBar_; }
    PageBoxCtrl* PageBox() const { return pageBox_; }
    wxStaticText* PageCountText() const { return pageCount_; }
    wxChoice* UnitChoice() const { return unitChoice_; }
    wxChoice* AuxLineChoice() const { return auxLineChoice_; }
    GridSetList* GridSets() const { return gridSets_.get(); }
    wxCheckBox* AutoStartCheck() const { return autoStart_; }
    int DocsViewWidth() const { return docsViewWidth_; }
    void SetSplitter(wxSplitterWindow* splitter) { splitter_ = splitter; }
    void* Owner() const { return owner_; }
    // A factory that closes the frame itself clears the owner first, so that the frame does not
    // report back into the factory's own loop.
    void SetOwner(void* owner) { owner_ = owner; }
    bool IsShutDown() const { return shutDown_; }
    bool IsHostToolActive() const;
    // Makes the frames' host tool the active one for the document view (or the application).
    bool ActivateTool(AVDoc doc);
    void RestoreHandTool(AVDoc doc);

    // Host notification handlers (called through the frame's id).
    void HandleDocOpened(AVDoc doc, ASInt32 error);
    void HandleDocWillClose(AVDoc doc);
    void HandlePageViewChanged(AVPageView view);
    void HandleContentsChanged(PDPage page);
    void HandlePagesChanged(PDDoc doc, PDOperation op, ASInt32 from, ASInt32 to);
    void HandleToolChanged(AVTool newTool);
    void OnToolActivated() { toolActive_ = true; }
    void OnToolDeactivated() { toolActive_ = false; }

protected:
    void OnPrevPage(wxCommandEvent& event);
    void OnNextPage(wxCommandEvent& event);
    void OnPageBoxKey(wxKeyEvent& event);
    void OnFrameKeyDown(wxKeyEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnCheck(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnMouseWheelEvent(wxMouseEvent& event);
    void OnToolCommand(wxCommandEvent& event);

    // Runs the call with the listed notifications unregistered (registered again afterwards,
    // unless the frame shut down inside it).
    void RunSuspended(std::initializer_list<NSelector> selectors, const std::function<void()>& call);

private:
    void UnregisterNotifications();
    // Unregisters the listed notifications for the call and registers them again afterwards.
    template <typename F>
    void WithSuspended(std::initializer_list<NSelector> selectors, F call);
    bool AddTool(int id, const wxBitmap& normal, const wxBitmap& disabled, const char* tipKey);

    uint32_t id_;
    void* owner_;
    wxToolBar* toolBar_ = nullptr;
    PageBoxCtrl* pageBox_ = nullptr;
    wxStaticText* pageCount_ = nullptr;
    wxChoice* unitChoice_ = nullptr;
    wxChoice* auxLineChoice_ = nullptr;
    wxCheckBox* autoStart_ = nullptr;
    int docsViewWidth_ = 0;
    wxSplitterWindow* splitter_ = nullptr;
    std::unique_ptr<GridSetList> gridSets_;
    std::vector<NSelector> registered_;
    bool toolActive_ = false;
    bool shutDown_ = false;
    bool modeless_ = false;
    // Where showing placed the frame's corner, which a window manager's own placing of a new
    // window must not override; the moves left to make it keep that place.
    wxPoint placedAt_;
    int placingMoves_ = 0;
    // Where the frame was last asked to move, and its size when it last stood in its place.
    wxPoint requestedAt_;
    wxSize placedSize_;
    // Moves off the screen at the placed size still to be undone.
    int replacesLeft_ = 0;
    void KeepPlaced();
    static void FitSplitterPanes(wxWindow* window);

    wxDECLARE_EVENT_TABLE();
};

// The document-closing callback the window tools share: when the closing view's document is the
// frame's own, the frame closes; otherwise it hears of another document closing.
void OnFrameDocWillClose(AVDoc doc, BaseFrame* frame);
