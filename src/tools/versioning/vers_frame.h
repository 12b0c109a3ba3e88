// The versioning window of a prepared job: the master document's page thumbnails on the left,
// the page view on the right showing the page in the display type of the set. It owns the
// settings model from the start dialog on; on closing it offers to write changed version
// parts back into their files, and "start again" hands the model back to the start dialog.
#pragma once

#include <memory>
#include <string>

#include "toolui/base_frame.h"
#include "toolui/doc_container.h"
#include "view/gev_event_handler.h"

class wxContextMenuEvent;
class wxPanel;
class wxSizeEvent;
class wxSplitterEvent;
class wxSplitterWindow;
class VersDlgPara;
class VersDlgSelection;
class VersDocsView;
class QVXPopupMenu;
class VersEventHandler;
class VersView;
class VersionData;

class VersFrame : public BaseFrame, public GEVNotify {
public:
    enum : int { kMainSplitter = 601 };

    // Takes the model (and its run context).
    VersFrame(wxWindow* parent, void* owner, const wxString& title, VersionData* data,
              const wxPoint& pos, const wxSize& size);
    ~VersFrame() override;

    // --- BaseFrame ---
    void ZoomStep(bool in) override;
    void OnZoomWindow() override;
    void FitView(bool width) override;
    void OnLastView() override;
    void ControlsMeasured() override;
    void OnTapeMeasure() override;
    void OnRestart() override { BackToStart(); }
    void CloseFrame() override;
    void GoToPage(int page) override;
    bool HandleKey(wxKeyEvent& event) override;
    int GetCurrentPage() override;
    int GetPageCount() override;
    std::string GetHelpId() override { return "ID_VersioningAssistent_main"; }
    void ShowFrame() override;
    PDDoc GetPDDoc() override;
    bool WantsNotification(NSelector selector) override;

    // --- GEVNotify ---
    void Event(const std::wstring& name, int value, int detail, int flag) override;

    // The model goes back to the start dialog (the set read again from its folder); the
    // window closes without asking.
    void BackToStart();
    // Closing; userClosing: the user closed the window, so Cancel in the save question keeps
    // it open (the host closing the document closes it whatever the answer).
    void CloseWindow(bool userClosing);
    void EnableControls();

    VersionData* Data() const { return data_; }
    VersView* View() const { return view_; }
    VersDocsView* DocumentsView() const { return docsView_; }
    wxSplitterWindow* Splitter() const { return splitter_; }
    VersDlgSelection* Selection() const { return selection_; }
    VersDlgPara* Parameters() const { return parameters_; }
    int LeftWidth() const { return leftWidth_; }
    // The left width for a preferred documents-view width.
    static int LeftWidthFor(int preferred);

private:
    void OpenAtTheSizeItsPanelsAsk();
    void DetachPanesFromModel();
    // The model let go of its document and deleted with its run context (none: nothing).
    void DeleteModel();
    void CreateLayout();
    void UpdateTitle();
    void OnSize(wxSizeEvent& event);
    void OnSplitterPosChanged(wxSplitterEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMenu(wxCommandEvent& event);

    wxSize lastSize_;
    int leftWidth_ = 175;
    wxSplitterWindow* splitter_ = nullptr;
    DocContainer documents_;
    VersDocsView* docsView_ = nullptr;
    VersView* view_ = nullptr;
    VersDlgSelection* selection_ = nullptr;
    VersDlgPara* parameters_ = nullptr;
    std::unique_ptr<VersEventHandler> handler_;
    VersionData* data_ = nullptr;
    std::unique_ptr<QVXPopupMenu> menu_;
    wxPoint menuPoint_;
    bool closed_ = false;
    bool sizeBound_ = false;

    wxDECLARE_EVENT_TABLE();
};
