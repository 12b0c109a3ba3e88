// The documents panel of the window tools (page assembly, document assembly, versioning,
// compare): a scrollable tree of the documents a tool works on (open in the host, added from
// files, optionally favourites) with page thumbnails under expanded documents. The tools pick
// documents and pages here; the view tells its owner about changes through text messages
// ("SelectedDocDelete", "AddDestDoc" ...).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fpsdk/av_types.h"
#include "fpsdk/pd_types.h"
#include "toolui/doc_container.h"
#include "toolui/docs_tip.h"
#include "toolui/go_node.h"
#include "view/qvx_view.h"

class DocContainer;
class GONodeDoc;
class GONodeFavorites;
class GONodeOpenDocs;
class QVXPopupMenu;

class DocsView : public QVXView, public GEVEventHandler, public GEVNotify {
public:
    // Whether the tree shows the favourites' node below the open documents.
    enum class FavoritesNode : bool { Hidden, Shown };
    DocsView(wxWindow* parent, GEVNotify* target, FavoritesNode favorites);
    ~DocsView() override;

    // Binding: the container and the owner's name for the view ("PADocPath", "DADocs" ...),
    // whose first two characters choose the favourites' keys; "DA" switches on the document
    // assembly messages.
    void SetDocContainer(DocContainer* container, const std::wstring& name);
    // The folders (favourites when the view has them, then the open documents) and a node for
    // every other document of the container.
    void CreateRootNodes(DocContainer* container, const std::wstring& name);
    // The documents open in the host go into the container as open.
    virtual void AddHostDocs();

    // Host notifications the owner forwards.
    void AddDoc(AVDoc doc);
    void RemoveDoc(AVDoc doc);
    void UpdateDoc(PDDoc doc);
    void ReplaceDoc(PDDoc oldDoc, PDDoc newDoc);

    // A file by path; false when it is listed already with that favourite state, open in the
    // host, or cannot be opened.
    bool AddFile(ListedAs favorite, const std::wstring& path);
    // CFF2 files may be chosen besides PDF files, or not.
    enum class Cff2Files : bool { Refused, Allowed };
    bool OpenDocsFileDialog(ListedAs favorite, const std::wstring& folder, Cff2Files withCFF2);
    // What confirming the file dialog with these paths does.
    bool AddChosenFiles(ListedAs favorite, const std::vector<std::wstring>& paths,
                        const std::wstring& folder);
    void DeleteSelectedDoc();

    // Selects the page's node alone; Scrolled: the view scrolls to show it.
    enum class PageScroll : bool { None, Scrolled };
    void SelectPage(PDDoc doc, int index, PageScroll scroll);
    void CollectPageNodes(std::map<std::wstring, int>& out);
    void DeselectAll();
    bool HasSelection();
    bool IsDropToFavorites();
    void SelectAt(const GEVPoint& p);
    double LayoutPageNodes(double extraWidthPt);
    void ApplyPageScale(int index);
    void SetPageNodeScale(double scale);
    void SetPageStates(const int* states, int count);
    void ClearPageStates();
    bool HasPageStates();
    void RemoveRootKnob();

    void UpdateLayout();
    // The width in pixels, the view's border included, that shows the text of every shown row
    // of a folder or document whole: what a pane holding the view opens at least as wide as.
    // Pages are left out: their pictures are fitted to the view's width.
    int RowsWidth();
    void GetExtent(GEVRect& r) override;
    void EnsureVisible(GONode* node);
    double GetLeftMargin() const { return (0.3 + extraLeftMargin_) * 72.0; }
    void DrawContent(const GEVRect& pending) override;

    // Interaction (the view is its own active handler).
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnDoubleClick(QVXView& view, const GEVPoint& p, int modifiers) override;
    virtual void OnNodeToggled(GONode* node);
    // Files dropped at a device point; true when a document was added.
    virtual bool OnDropFiles(const GEVPoint& devicePoint, const std::vector<std::wstring>& paths);
    // Files dragged over the device point: only the favourites folder shows selected under it.
    void OnDragOver(int x, int y);
    bool OnMenuCommand(const GEVPoint& p, int command) override;
    // The context menu's items for the page point.
    virtual void OnContextMenu(const GEVPoint& p, QVXPopupMenu& menu);
    void Event(const std::wstring& text, int value, int detail, int flag) override;

    GONodeContext& Context() { return ctx_; }
    GONode* Root() const { return root_; }
    GONodeFavorites* Favorites() const { return favorites_; }
    GONodeOpenDocs* OpenDocs() const { return openDocs_; }
    DocContainer* Container() const { return container_; }
    DocsTip& Tip() { return tip_; }
    const std::wstring& Name() const { return name_; }
    double ThumbnailScale() const { return thumbScale_; }
    const GEVFont& NodeFont() const { return font_; }

protected:
    // The thumbnails follow the view's width, in its own size event: the windows' sash and size
    // events come while the view has its old width.
    void ClientSized() override;
    void notify(const wchar_t* message, int value = 0);
    bool isDA() const { return name_.rfind(L"DA", 0) == 0; }
    bool removable(GONode* node) const;
    // Removes and deletes the node, keeping the root on a document node of the top chain.
    void removeNode(GONode* node);
    // Whether the first document node of an index stays when its nodes go (a favourite's does).
    enum class FirstDocNode : bool { Removed, Kept };
    // Removes the document nodes of the index; true when the last one removed was expanded.
    bool removeDocNodes(int index, FirstDocNode firstNode);
    void appendTop(GONode* node);
    // Removes every selected removable document node and gives its use back.
    void removeSelectedDocs();
    void expand(GONode* node);
    // A press's selection; with MayDrag the node under the point may then start its drag.
    enum class Press : bool { SelectOnly, MayDrag };
    void handleClick(const GEVPoint& p, int modifiers, Press press = Press::MayDrag);
    void removeLooseDocNodes();
    std::vector<GONode*> visibleNodes();

    GONodeContext ctx_;
    GONode* root_ = nullptr;
    GONode* anchor_ = nullptr;
    double thumbScale_ = 0;
    DocContainer* container_ = nullptr;
    GEVNotify* target_;
    GEVFont font_;
    DocsTip tip_;
    GEVPoint lastMouse_{-1e9, -1e9};
    double extraLeftMargin_ = 0;
    GEVPoint layoutStart_{0.3, 0.1};
    std::wstring name_;
    bool withFavorites_;
    GONodeFavorites* favorites_ = nullptr;
    GONodeOpenDocs* openDocs_ = nullptr;
    GEVPoint menuPoint_;
    // The client size the thumbnails were last fitted to.
    wxSize fittedClient_{0, 0};
};
