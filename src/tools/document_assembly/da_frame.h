// The document assembly window: the documents tree, the assembly preview and the document
// list panel over one montage, the routing of the panes' messages, the host's document
// notifications and the window's preferences ("DA" window state, "DAVerticalView",
// "DAPreviewSizeIdx").
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/file_path.h"
#include "toolui/base_frame.h"
#include "toolui/doc_container.h"
#include "view/gev_event_handler.h"
#include "view/menu_display.h"

class DADocsView;
class GONode;
class QVXPopupMenu;
class QVXView;
class wxContextMenuEvent;
class wxCustomDataObject;
class DAMontage;
class DAPnlList;
class DAPreView;
class wxBitmapButton;
class wxPanel;
class wxSplitterEvent;
class wxSplitterWindow;

class DAFrame : public BaseFrame, public GEVNotify {
public:
    static constexpr const wchar_t* kClosedEvent = L"DAFrameClosed";

    DAFrame(wxWindow* parent, void* owner, const wxString& title, const wxPoint& pos,
            const wxSize& size);
    ~DAFrame() override;

    void CloseFrame() override;
    std::string GetHelpId() override { return "ID_DocumentHandler"; }
    void ShowFrame() override;
    PDDoc GetPDDoc() override;
    bool HandleKey(wxKeyEvent& event) override;
    void OnPageContentsChanged(PDPage page) override;
    void OnDocumentOpened(AVDoc doc) override;
    void OnOtherDocumentClosing(AVDoc doc) override;
    bool WantsNotification(NSelector selector) override;
    // The list's columns shrink, and its grid scrolls, on a narrow screen.
    bool LeastWidthGivesWay() const override { return true; }
    void Event(const std::wstring& text, int i1, int i2, int i3) override;

    void UpdateAddButton();
    DAMontage* Montage() const { return montage_.get(); }
    DAPnlList* List() const { return list_; }
    DADocsView* Docs() const { return docs_; }
    DAPreView* Preview() const { return preview_; }
    wxSplitterWindow* OuterSplitter() const { return outer_; }
    wxSplitterWindow* InnerSplitter() const { return inner_; }
    int PreviewSizeIndex() const { return previewSize_; }
    double PreviewScale() const;
    const FilePath& PapersFile() const { return papersFile_; }
    // The last message a pane sent that the window does not know (for the trace and tests).
    const std::wstring& LastUnknownMessage() const { return unknown_; }

    // The context menu for a point in client coordinates: the preview fills it when the point
    // lies in its visible area, else the documents tree; shown when asked. The menu
    // stays until the next one (its commands reach OnMenuId).
    QVXPopupMenu* ContextMenuAt(const wxPoint& client, MenuDisplay display);
    // A context-menu command: to the view whose visible area holds the menu's point (the
    // documents tree first, then the preview), at that point in its page coordinates.
    void OnMenuId(int id);
    // Runs the drag of a document, page or part node out of one of the panes; the data names
    // the node ("IdMap"). Tests replace the toolkit's drag loop through runDrag.
    bool RunNodeDrag(GONode& node, QVXView* source);
    std::function<void(wxCustomDataObject&)> runDrag;

private:
    void CreateWindows();
    void CreateButtonBar(wxPanel* panel, wxSizer* sizer);
    void SavePrefsAndClose();
    void OnButton(wxCommandEvent& event);
    // At least as high as the least upper pane above all the list needs (its grid's rows).
    void KeepListRoom();
    void OnSize(wxSizeEvent& event);
    void OnSashChanged(wxSplitterEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    // A preview part dropped on the list: a copy of it behind the drop row.
    void DropPreviewPart();
    void AddSelection();

    DocContainer container_;
    PDDoc hostDoc_ = nullptr;
    wxBitmapButton* buttons_[4] = {};
    wxSplitterWindow* outer_ = nullptr;
    wxSplitterWindow* inner_ = nullptr;
    wxSplitterWindow* listSplitter_ = nullptr;
    DAPnlList* list_ = nullptr;
    DADocsView* docs_ = nullptr;
    DAPreView* preview_ = nullptr;
    int topHeight_ = 0;
    int treeWidth_ = 200;
    int previewSize_ = 1;
    wxSize lastSize_;
    std::unique_ptr<DAMontage> montage_;
    FilePath papersFile_;
    std::wstring unknown_;
    bool closed_ = false;
    std::unique_ptr<QVXPopupMenu> menu_;
    wxPoint menuScreen_;
    // The part a drag out of the preview carries while it runs, else -1.
    int previewDrag_ = -1;
};
