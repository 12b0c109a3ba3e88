// The page assembly tool's window: the documents tree with its buttons on the left, the
// destination view of the page the host shows on the right, and a tool-bar choice that tags the
// destination page as a security, register or plain page. Pages of the listed documents, mask
// rectangles and colour strips placed on the page become its mark forms (a PagePDFManager, made
// anew when the destination document changes). The frame follows the host's documents, pages
// and page contents and dispatches the string events of its views.
#pragma once

#include <wx/gdicmn.h>

#include <functional>

#include <memory>
#include <string>

#include "toolui/base_frame.h"
#include "toolui/doc_container.h"
#include "view/gev_event_handler.h"
#include "view/menu_display.h"
#include "view/undo_step.h"

class wxBitmapButton;
class wxChoice;
class wxContextMenuEvent;
class wxCustomDataObject;
class wxMouseEvent;
class wxMenu;
class wxSplitterEvent;
class PADlgColStrip;
class QVXPopupMenu;
class wxPanel;
class wxSplitterWindow;
class wxStaticText;
class DocsView;
class PADestView;
class PagePDFManager;
class PAEventHandler;
class PnlPAGeom;
class HdlColorPipette;

class PAFrame : public BaseFrame, public GEVNotify {
public:
    enum : int {
        kAddFavorite = 600,
        kAddDocs = 601,
        kRemoveDoc = 602,
        kNext = 603,
        kPrevious = 604,
        kLock = 605,
        kUnlock = 606,
        kTagLabel = 607,
        kTagChoice = 608,
    };

    PAFrame(wxWindow* parent, void* owner, const wxString& title, const wxPoint& pos,
            const wxSize& size);
    ~PAFrame() override;

    // --- BaseFrame ---
    void ZoomStep(bool in) override;
    void OnZoomWindow() override;
    void FitView(bool width) override;
    void OnLastView() override;
    void OnAddObject() override;
    void OnDeleteObject() override;
    void OnRotateObject() override;
    void OnTapeMeasure() override;
    void OnAuxLineChanged(int selection, GridSetList* grids) override;
    void CloseFrame() override;
    void GoToPage(int page) override;
    bool HandleKey(wxKeyEvent& event) override;
    std::string GetHelpId() override { return "ID_AssemblePages"; }
    void OnHostPageChanged(int pageNumber) override;
    void OnDocumentChanged(PDDoc doc) override;
    void OnDocumentOpened(AVDoc doc) override;
    void OnOtherDocumentClosing(AVDoc doc) override;
    PDDoc GetPDDoc() override;
    AVDoc GetAVDoc() override;
    bool WantsNotification(NSelector selector) override;

    // --- GEVNotify ---
    void Event(const std::wstring& name, int value, int detail, int flag) override;
    void Event(const std::wstring& name, const std::wstring& text, int field) override;

    // The first selected page of the documents tree, placed at the view point ((-1, -1): the
    // middle of the visible part).
    void AddSelectedPage(double x, double y);
    void UndoRedo(UndoStep step);
    void EnableControls();
    void UpdatePageTag();
    // The geometry panel follows the selection (the interaction handler's SelectionChanged and
    // UpdateUI).
    void SelectionChanged();
    void UpdateGeometry();
    // The selected placed page's placement goes to the forms of the same source page on the
    // other pages; the panel tells how many forms changed. The count.
    int TransferPosition();
    void OnButtonId(int id);
    // The colour strip dialog for the view point; on OK the strip goes there ((-1, -1): the
    // middle of the visible part).
    void AddColorStrip(double x, double y);
    // Builds the context menu for a click at the frame's client point (the destination view's
    // items or the documents view's), shown when asked; the menu stays until the next one.
    wxMenu* ContextMenuAt(const wxPoint& clientPoint, MenuDisplay display);
    // A command of the last context menu, acted on at its click.
    void OnMenuId(int id);

    // Runs the colour strip dialog (tests answer it without a modal loop); the default shows
    // it modally inside the host.
    std::function<int(PADlgColStrip&)> runColourStripDialog;

    // Starts the "IdMap" drag of the document or page node of the documents tree under the
    // device point; false when no such node lies there. The drag runs modally (tests play it
    // through runDrag instead of the toolkit's drag loop).
    bool StartNodeDrag(const wxPoint& devicePoint);
    std::function<void(wxCustomDataObject&)> runDrag;

    PADestView* View() const { return view_; }
    DocsView* Docs() const { return docs_; }
    PnlPAGeom* Geometry() const { return geom_; }
    PAEventHandler* Handler() const { return handler_.get(); }
    PagePDFManager* Manager() const { return manager_.get(); }
    DocContainer& Container() { return container_; }
    wxChoice* TagChoice() const { return tagChoice_; }
    wxBitmapButton* Button(int id) const;
    // The frame's own edits of the page, and the view's between its ignore and consider events,
    // change the document without the frame rebuilding its manager under them.
    bool Suspended() const { return suspended_ || ignoring_ > 0; }

private:
    void CreateControls();
    void CreatePageTagControls();
    void NewManager();
    void OnButton(wxCommandEvent& event);
    void OnTagChoice(wxCommandEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnSashPosChanged(wxSplitterEvent& event);
    // Presses and moves in the documents tree: a move past the drag distance with the button
    // held starts the node's drag.
    void OnDocsMouse(wxMouseEvent& event);
    bool inDestView(const wxPoint& clientPoint, GEVPoint& page) const;
    bool inDocsView(const wxPoint& clientPoint, GEVPoint& page) const;

    // Marks an own edit for its scope and gives back the state before it: an edit may run inside
    // another (a field's focus loss while undo rebuilds the view), and the inner one's end must
    // not end the outer one's. The outermost edit's end drops the page bitmaps its changes made
    // stale: one drawn while the edit was half done (a form taken off the page but still in its
    // content) would keep showing it.
    class SuspendedEdit {
    public:
        explicit SuspendedEdit(PAFrame& frame) : frame_(frame), was_(frame.suspended_) {
            frame_.suspended_ = true;
        }
        ~SuspendedEdit() {
            frame_.suspended_ = was_;
            if (!was_)
                frame_.DropStaleBitmaps();
        }
        SuspendedEdit(const SuspendedEdit&) = delete;
        SuspendedEdit& operator=(const SuspendedEdit&) = delete;

    private:
        PAFrame& frame_;
        bool was_;
    };
    void DropStaleBitmaps();

    DocContainer container_;
    bool suspended_ = false;
    // The document changed during an own edit.
    bool staleBitmaps_ = false;
    int ignoring_ = 0;
    bool closed_ = false;
    wxPoint menuPoint_;
    wxPoint dragFrom_;
    bool dragArmed_ = false;
    wxSize frameSize_;
    int sash_ = 0;
    std::unique_ptr<QVXPopupMenu> contextMenu_;
    wxSplitterWindow* splitter_ = nullptr;
    wxPanel* left_ = nullptr;
    DocsView* docs_ = nullptr;
    PnlPAGeom* geom_ = nullptr;
    PADestView* view_ = nullptr;
    wxBitmapButton* buttons_[7] = {};
    wxStaticText* tagLabel_ = nullptr;
    wxChoice* tagChoice_ = nullptr;
    std::unique_ptr<PagePDFManager> manager_;
    std::unique_ptr<HdlColorPipette> pipette_;
    std::unique_ptr<PAEventHandler> handler_;

    wxDECLARE_EVENT_TABLE();
};
