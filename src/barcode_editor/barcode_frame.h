// The barcode editor window of one document: a splitter with the page view on the left and, on
// the right, a notebook of five panels over the list of the page's barcodes; the tool bar with
// the variable-data device controls; the marks manager of the current page. Every panel, the
// view and the handlers send named events to the frame's notify interface, and Event carries
// them out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "infra/os_path.h"
#include "toolui/base_frame.h"
#include "view/gev_event_handler.h"
#include "view/undo_step.h"

class BarcodeData;
class BarcodePDFManager;
class BarcodeView;
class DlgBarCodeBase;
class DlgDynBarCode;
class DlgDynImage;
class DlgDynText;
class DlgMark;
class DlgVDPReplace;
class HdlColorPipette;
class HdlLinePipette;
class MainEventHandler;
class wxAuiNotebook;
class wxAuiNotebookEvent;
class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxPanel;
class wxSplitterEvent;
class wxSplitterWindow;
class wxStaticText;
class wxToolBar;

class BarcodeFrame : public BaseFrame, public GEVNotify {
public:
    enum : int {
        kDeviceCheck = 516,
        kDeviceLabel = 517,
        kConfigButton = 518,
        kNotebook = 1060,
        kList = 1061,
        kSplitter = 1062,
        kDeviceBar = 1063,
        kMinPanelWidth = 309,
        kMaxPanelWidth = 450,
    };

    BarcodeFrame(wxWindow* parent, GEVNotify* owner, const wxString& title, const wxPoint& pos,
                 const wxSize& size);
    ~BarcodeFrame() override;

    void Event(const std::wstring& name, int value, int object, int flag) override;

    // -1: the current page; null for the replacement page and outside 0..3.
    DlgBarCodeBase* GetPanel(int index);
    bool IsImagePageShown();
    void InitAfterOpen();
    void ShowFrame() override;
    void CloseFrame() override;
    void InitMarksManager();

    // Barcode list and panel switching.
    void UpdateBCList();
    void SelectBCList();
    DlgBarCodeBase* ShowPanelForBarcode(const BarcodeData* data);
    void SyncPanels(int page);
    void FitListColumn(int extra);
    bool LoadVerificationConfig(const OSPath& path);

    // Editing commands.
    void AddBarcodeAt(double x, double y);
    enum class Clipboard : bool { Paste, Copy };
    void CopyInsert(Clipboard copy);
    void UndoRedo(UndoStep step);
    // Tool 505: the current panel's barcode alone in a new document, opened in the host.
    void DoPDFOut() override;
    // Tool 504: the barcodes and marks of a template PDF onto the pages, aligned by trim boxes.
    void DoTemplate() override;
    // The template part of DoTemplate, for a chosen file; false when it did not open.
    bool ApplyTemplate(const std::string& path);
    // The document DoPDFOut opened last (null before, or when it failed).
    AVDoc lastPDFOut() const { return lastPDFOut_; }
    void DoStepAndRepeat();
    void SetOrientation(int degrees);
    // The menu as it would be shown at a page point: (id, enabled) for each item that is
    // shown, separators as id 0; submenu items follow their parent.
    std::vector<std::pair<int, bool>> ContextMenuItems();
    // Runs a menu command by id; false when the id names no command.
    bool RunMenuCommand(int id);

    // Host following.
    void OnHostPageChanged(int pageNumber) override;
    void OnDocWillClose(AVDoc doc);
    void OnPageViewDidChange(AVPageView view, int flags);
    void OnPagesChanged(PDDoc doc, int kind, int first, int last);
    void OnIdleRefresh();

    // BaseFrame's operations.
    void FitView(bool width) override;
    void OnZoomWindow() override;
    void OnLastView() override;
    void OnAddObject() override;
    void OnDeleteObject() override;
    void OnRotateObject() override;
    void OnTapeMeasure() override;
    void OnAutoStart(bool checked) override;
    bool HandleKey(wxKeyEvent& event) override;
    void OnUnitChanged() override;
    void OnAuxLineChanged(int selection, GridSetList* grids) override;
    int GetCurrentPage() override;
    int GetPageCount() override;
    std::string GetHelpId() override;
    PDDoc GetPDDoc() override;
    AVDoc GetAVDoc() override;
    void GoToPage(int page) override;
    bool WantsNotification(NSelector selector) override;
    void OnDocumentChanged(PDDoc doc) override;

    BarcodeView* view() const { return view_; }
    MainEventHandler* handler() const { return handler_.get(); }
    HdlColorPipette* colorPipette() const { return colorPipette_.get(); }
    HdlLinePipette* linePipette() const { return linePipette_.get(); }
    BarcodePDFManager* marksManager() const { return manager_.get(); }
    wxAuiNotebook* notebook() const { return notebook_; }
    // The mark and replacement pages (each notebook page scrolls the panel it holds).
    DlgMark* markPage() const { return mark_; }
    DlgVDPReplace* replacePage() const { return replace_; }
    wxListCtrl* list() const { return list_; }
    wxSplitterWindow* splitter() const { return splitter_; }
    // The second tool bar, under the frame's own: the auto-start check box and the
    // variable-data device controls.
    wxToolBar* deviceBar() const { return deviceBar_; }
    wxCheckBox* deviceCheck() const { return deviceCheck_; }
    wxStaticText* deviceLabel() const { return deviceLabel_; }
    bool ignoreContent() const { return ignoreContent_; }
    int pipetteTarget() const { return pipetteTarget_; }
    bool csvLoaded() const { return csvLoaded_; }
    int currentTab() const { return currentTab_; }
    int minPanelWidth() const { return minPanelWidth_; }
    int rightPanelWidth() const { return rightWidth_; }
    const OSPath& verificationPath() const { return qarnPath_; }
    const GEVPoint& lastClick() const { return lastClick_; }
    void setLastClick(const GEVPoint& p) { lastClick_ = p; }
    bool idleRefreshPending() const { return idlePending_; }

private:
    void CreatePanels();
    // Raises the minimum size to the right-hand panel's and grows the frame to it; the size.
    void fitNotebookToPages();
    wxSize fitMinimumSize();
    // Grows the frame to show the notebook's pages whole, as far as its screen has room.
    void showPagesWhole();
    // The right-hand panel's width a sash drag stops at.
    int widestRightPanel() const;
    // The second tool bar, as wide as its controls: the frame's bar has no room for them.
    void CreateDeviceBar();
    void CreateDeviceControls();
    // Ends whichever pipette holds the view, so that a new one never returns to an old one.
    void endPipettes();
    void updateDeviceLabel();
    void activatePage(int n);
    void applyInnerSash(int from);
    void registerHostNotifications(bool on);
    void requestIdleRefresh();
    void cancelIdleRefresh();
    void saveMarksOfPage();
    // After the forms changed under the view (a paste, an undo or redo): the view takes its
    // barcodes and selection from them and redraws, the panels show the current barcode.
    void showChangedForms();
    void deviceToolStates();
    int nonEmptyForm(int line);

    void OnCheckBox(wxCommandEvent& event);
    void OnConfigButton(wxCommandEvent& event);
    void OnListSelection(wxListEvent& event);
    void OnPageChanged(wxAuiNotebookEvent& event);
    void OnSplitterPosChanged(wxSplitterEvent& event);
    void OnSplitterPosChanging(wxSplitterEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMenuCommand(wxCommandEvent& event);

    bool sashDragging_ = false;
    int currentTab_ = 1;
    int sashPosition_ = 0;
    int minPanelWidth_ = kMinPanelWidth;
    int rightWidth_ = kMinPanelWidth;
    int rightLeast_ = 0;
    // The notebook's height with its tallest page whole, and the frame's then.
    int wholeNotebook_ = 0;
    int wholeHeight_ = 0;
    GEVPoint lastClick_;
    wxSplitterWindow* splitter_ = nullptr;
    wxPanel* rightPanel_ = nullptr;
    wxListCtrl* list_ = nullptr;
    wxToolBar* deviceBar_ = nullptr;
    wxCheckBox* deviceCheck_ = nullptr;
    wxStaticText* deviceLabel_ = nullptr;
    wxButton* configButton_ = nullptr;
    wxAuiNotebook* notebook_ = nullptr;
    BarcodeView* view_ = nullptr;
    DlgDynText* text_ = nullptr;
    DlgDynBarCode* barcode_ = nullptr;
    DlgDynImage* image_ = nullptr;
    DlgMark* mark_ = nullptr;
    DlgVDPReplace* replace_ = nullptr;
    std::unique_ptr<MainEventHandler> handler_;
    std::unique_ptr<HdlColorPipette> colorPipette_;
    std::unique_ptr<HdlLinePipette> linePipette_;
    int pipetteTarget_ = 0;
    std::unique_ptr<BarcodePDFManager> manager_;
    bool csvLoaded_ = false;
    std::vector<std::string> monthNames_;
    std::vector<const char*> monthPointers_;
    OSPath marksPath_;
    OSPath cjkPath_;
    AVDoc lastPDFOut_ = nullptr;
    OSPath qarnPath_;
    OSPath logoPath_;
    bool ignoreContent_ = false;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    bool idlePending_ = false;
    bool hostRegistered_ = false;
    bool closed_ = false;
    GEVNotify* owner_;
};
