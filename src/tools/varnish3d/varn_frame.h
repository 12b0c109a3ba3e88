// The varnish 3D viewer's window: one page of one host document as a 3D scene, the side panel
// of layers and materials on the left and the 3D view on the right. It owns the document
// model, follows the host's pages and changes, and routes the panels' messages to the model.
#pragma once

#include <wx/bitmap.h>

#include <memory>
#include <string>

#include "toolui/base_frame.h"
#include "view/gev_event_handler.h"

class wxSplitterEvent;
class wxSplitterWindow;
class DlgVarnish;
class VarnEventHandler;
class VarnView;
class View3DData;

class VarnFrame : public BaseFrame, public GEVNotify {
public:
    enum : int {
        kMainSplitter = 601,
        kToolReset = 602,
        kToolScale = 603,
        kToolZoom = 604,
        kToolMove = 605,
        kToolRotate = 606,
        kToolSpacer = 607,
    };

    // doc: the host document view the viewer shows (null: the active one). toolSet: the folder
    // holding the viewer's "config" and "Coating" folders.
    VarnFrame(wxWindow* parent, void* owner, const wxString& title, AVDoc doc,
              const std::string& toolSet, const wxPoint& pos, const wxSize& size);
    ~VarnFrame() override;

    // --- BaseFrame ---
    void CloseFrame() override;
    void OnFrameActivated() override;
    void GoToPage(int page) override;
    bool HandleKey(wxKeyEvent& event) override;
    void OnMouseWheel(wxMouseEvent& event) override;
    int GetCurrentPage() override;
    int GetPageCount() override;
    std::string GetHelpId() override;
    void OnHostPageChanged(int pageNumber) override;
    void OnPageContentsChanged(PDPage page) override;
    void OnDocumentChanged(PDDoc) override {}
    void ShowFrame() override;
    PDDoc GetPDDoc() override;
    AVDoc GetAVDoc() override;
    bool WantsNotification(NSelector selector) override;

    // --- GEVNotify ---
    void Event(const std::wstring& name, int value, int detail, int flag) override;

    // Shows page n without moving the host view.
    void ShowPage(int page);
    void OnToolId(int id);

    View3DData* Model() const { return model_.get(); }
    VarnView* View() const { return view_; }
    VarnEventHandler* Handler() const { return handler_.get(); }
    DlgVarnish* SidePanel() const { return side_; }
    wxSplitterWindow* Splitter() const { return splitter_; }
    int ModeIndex() const { return modeIndex_; }
    const wxBitmap& ToolImage(int entry) const { return images_[entry]; }

private:
    void AddViewerTools();
    void UpdateToolSpacer();
    void CreateLayout();
    void RunExport();
    void Reloaded(bool changed);
    void OnToolCommandEvent(wxCommandEvent& event);
    void OnSplitterPosChanged(wxSplitterEvent& event);
    void OnSizeEvent(wxSizeEvent& event);
    void OnContextMenuEvent(wxContextMenuEvent& event);
    void OnActivateFrame(wxActivateEvent& event);
    void RedrawView();
    // The model's messages go to the side panel's list.
    void ShowModelMessages();

    int modeIndex_ = 4;
    wxBitmap images_[10];
    DlgVarnish* side_ = nullptr;
    std::unique_ptr<View3DData> model_;
    VarnView* view_ = nullptr;
    std::unique_ptr<VarnEventHandler> handler_;
    wxSplitterWindow* splitter_ = nullptr;
    int docsWidth_ = 200;
    wxSize leastClient_;
    int width_ = 0;
    int height_ = 0;
    bool closed_ = false;

    wxDECLARE_EVENT_TABLE();
};
