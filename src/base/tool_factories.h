// Plug-in points through which the tools reach the shell without the shell knowing them: one
// panel factory per page of the tool palette and one frame factory per window tool. A tool
// library registers its factory from a static registrar; the shell asks for it when it builds a
// page or launches a tool, and reports a tool that registered nothing as not installed.
#pragma once

class wxWindow;
class wxSizer;
class ToolRunContext;
struct _t_AVDoc;
struct _t_PDDoc;
struct _t_AVPageView;

// The palette's view of one tool panel: the operations it calls on the current panel. Every
// tool panel of the tool window framework (DialogCommon) is one. The panel is a child window of
// the palette's page area and is destroyed with it.
class PalettePanel {
public:
    virtual ~PalettePanel() = default;
    virtual wxWindow* Window() = 0;
    // true: show in the container sizer, enter and refresh; false: leave and hide.
    virtual bool ShowTool(bool show) = 0;
    // Sets the palette's title to the tool's name.
    virtual void UpdateTitle() {}
    virtual bool EnterPage() { return true; }
    virtual bool LeavePage() { return true; }
    // The panel has quick help (the palette offers it instead of the online help page), and the
    // flag handed to the quick-help window.
    virtual bool HasQuickHelp() { return false; }
    virtual bool QuickHelpMode() { return false; }
    // Online help id; "" for none.
    virtual const char* GetHelpId() { return ""; }
    // The palette's width changed by hint.
    virtual void UpdatePage(int /*hint*/, bool /*isCurrent*/) {}
    // Height its grid or list still needs (negative: room to spare); false when the current
    // sub-page shows neither.
    virtual bool GetPageExtraHeight(int& /*height*/) { return false; }
    virtual bool IsToolActive() { return true; }
    // The palette's host tool became active, or another tool took over (toOther: not a
    // viewing tool).
    virtual void OnToolActivated() {}
    virtual void OnToolDeactivated(bool /*toOther*/) {}
    // The palette hears these and passes them to its current panel; a panel's own host
    // notifications (its document closing, page views, pages) it registers itself.
    virtual void OnDocActivated(_t_AVDoc* /*doc*/) {}
    virtual void OnDocDidClose(_t_AVDoc* /*doc*/) {}
    // The panel's model forgets its page range (a document of 0 pages); on every document
    // activation.
    virtual void InitPageRange() {}
    // The page takes over the state of its tool data's document; false when there is none.
    virtual bool UpdateFromDocument(bool /*refresh*/) { return false; }
    // The report tool's panel: the version of the preflight report marker the document carries,
    // 0 for none.
    virtual int GetInformerVersion(_t_AVDoc* /*doc*/) { return 0; }
};

// Creates the panel of a palette page: context = the palette's run context (owned by the
// palette, valid while it lives), parent = the page area, container = the sizer that holds the
// panels. Null when it cannot be made.
using PalettePanelFactory = PalettePanel* (*)(ToolRunContext* context, wxWindow* parent,
                                              wxSizer* container);

// Tool indexes 0..9 in palette order (report, geometry, separation, colour management, spot
// colour, coating, trapping, screening, object control, optimise).
void RegisterPalettePanelFactory(int toolIndex, PalettePanelFactory factory);
PalettePanelFactory GetPalettePanelFactory(int toolIndex);
// Registers the panel class as the page of its kPaletteIndex, made from the factory's three
// arguments; true, so that a tool library registers it from a namespace-scope constant.
template <class Panel>
bool RegisterPalettePanel() {
    RegisterPalettePanelFactory(
        Panel::kPaletteIndex,
        [](ToolRunContext* context, wxWindow* parent, wxSizer* container) -> PalettePanel* {
            return new Panel(context, parent, container);
        });
    return true;
}

// The window tools and their frame factories.
enum WindowTool {
    kToolPageAssembly = 0,
    kToolBarcodeEditor,
    kToolCompare,
    kToolRegisterControl,
    kToolVersioning,
    kToolVarnish3D,
    kToolDocAssembly,
    kWindowToolCount
};

// One factory singleton per window tool. Frames derive from the shell's common tool frame, which
// the shell shows and closes itself; ShowFrame and CloseFrame serve frames of other kinds.
class ToolFrameFactory {
public:
    virtual ~ToolFrameFactory() = default;
    // The frame of a document or null; for document assembly the current frame.
    virtual wxWindow* FindFrameByPDDoc(_t_PDDoc* doc) = 0;
    // A new frame for the document (may be null for tools that run without one), or null.
    virtual wxWindow* CreateFrame(wxWindow* parent, _t_AVDoc* doc, _t_PDDoc* pdDoc) = 0;
    virtual bool HasFrames() = 0;
    virtual void ShowFrame(wxWindow* frame) = 0;
    virtual void CloseFrame(wxWindow* frame) = 0;
    virtual bool IsFrameActive(wxWindow* frame) = 0;
    // Help id of the first frame, or null.
    virtual const char* GetHelpId() = 0;
    // A new frame that has loaded its document refreshes its panels for it (run once, deferred,
    // while the frame is still open).
    virtual void RefreshAfterOpen(wxWindow* /*frame*/) {}
    // Deletes the frames' shared state at unload.
    virtual void Exit() = 0;
};

void RegisterToolFrameFactory(WindowTool tool, ToolFrameFactory* factory);
ToolFrameFactory* GetToolFrameFactory(WindowTool tool);

// The imposition editor's side of the shell's hooks: its job factory and settings.
class ImpositionEditorHooks {
public:
    virtual ~ImpositionEditorHooks() = default;
    virtual void OnPDDocDidClose(_t_PDDoc* doc) = 0;
    // Sets the all-documents-closing flag and closes every job.
    virtual void OnAllDocsWillClose() = 0;
    virtual void OnPageViewChanged(_t_AVPageView* view, int pageNumber) = 0;
    virtual bool HasJobFor(_t_PDDoc* doc) = 0;
    virtual void OnPagesDidChange(_t_PDDoc* doc) = 0;
    // Job openers; each returns the job or null.
    virtual void* OnOpenFromFile(wxWindow* parent, const wchar_t* jobPath) = 0;
    virtual void* OnOpenNewJob(wxWindow* parent, _t_AVDoc* doc, int assignLayout) = 0;
    virtual void* OnOpenJT(wxWindow* parent) = 0;
    // Whether the job is still one of the open jobs (compares, never dereferences): a deferred
    // show asks first, since the job may have closed in between.
    virtual bool IsJobOpen(void* job) = 0;
    virtual void ShowJob(void* job) = 0;
    // Saves its settings and deletes the job factory (unload).
    virtual void Exit() = 0;
};
void RegisterImpositionEditorHooks(ImpositionEditorHooks* hooks);
ImpositionEditorHooks* GetImpositionEditorHooks();

// The layout-pages command of the imposition editor: made with the main menu, gone at unload,
// and the menu item's and tool button's procedures.
struct LayoutPagesProcs {
    void (*create)();
    void (*destroy)();
    void (*execute)();
    bool (*enabled)();
    bool (*marked)();
};
void RegisterLayoutPagesProcs(const LayoutPagesProcs& procs);
// Null when the editor registered none.
const LayoutPagesProcs* GetLayoutPagesProcs();

// The windows opened from sidecar files of the file-open hook, one opener per kind: the
// compare tool registers ".ptc" (compare result files), the versioning tool ".ptv" (version
// descriptions). path: the sidecar file.
using SidecarOpener = void (*)(wxWindow* parent, const wchar_t* path);
void RegisterSidecarOpener(const char* extension, SidecarOpener opener);
// Null when no tool registered the extension.
SidecarOpener GetSidecarOpener(const char* extension);

// The report tool's part in a report document brought to the front: the version of the report
// data on a document's first page, and the handing over of a report document that came to the
// front after another (with the temporary folder). Unset: the report data on the first page is
// read where it lies, and nothing is handed over.
struct ReportDocumentHooks {
    int (*reportVersion)(_t_AVDoc* doc) = nullptr;
    void (*link)(_t_AVDoc* front, _t_AVDoc* previous, const char* tempFolder) = nullptr;
};
void RegisterReportDocumentHooks(const ReportDocumentHooks& hooks);
const ReportDocumentHooks& GetReportDocumentHooks();

// The batch event object: registers the plug-in's host batch commands and follows the host's
// documents for them. Created at init, with or without user interface, and deleted at unload
// after UnregisterNotifications.
class BatchEvents {
public:
    virtual ~BatchEvents() = default;
    virtual void UnregisterNotifications() = 0;
};
using BatchEventsFactory = BatchEvents* (*)();
void RegisterBatchEventsFactory(BatchEventsFactory factory);
BatchEventsFactory GetBatchEventsFactory();
