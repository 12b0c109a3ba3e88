// The documents view of the window tools.
#include "toolui/docs_view.h"

#include <algorithm>
#include <cmath>
#include <wx/filedlg.h>
#include <wx/settings.h>

#include "base/preferences.h"
#include "fpsdk/calls.h"
#include "infra/dbg_client.h"
#include "infra/os_path.h"
#include "pdf/doc/tool_data_versions.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/doc_container.h"
#include "toolui/docs_view_layout.h"
#include "toolui/go_node_doc.h"
#include "toolui/go_node_folder.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"

namespace {

// Modifier bits of the view: Shift extends a selection, Control toggles.
constexpr int kDocsShift = 0x3;
constexpr int kDocsControl = 0x4;

ASBool docsViewEnumProc(AVDoc doc, void* clientData) {
    static_cast<std::vector<AVDoc>*>(clientData)->push_back(doc);
    return true;
}

const wxString& docsText(const char* key) {
    return QVXProperties::Instance().GetWxString(key);
}

} // namespace

DocsView::DocsView(wxWindow* parent, GEVNotify* target, DocsView::FavoritesNode favorites)
    : QVXView(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
              wxVSCROLL | wxHSCROLL | wxBORDER_STATIC),
      ctx_(get_DC()), target_(target), withFavorites_(favorites == FavoritesNode::Shown) {
    font_.size = 48.0;
    font_.color = GEVColor{170, 170, 170, 255};
    font_.faceName.clear();
    // Room for a document's row and a thumbnail at the smallest size of the panel.
    SetMinSize(wxSize(120, 160));
    RegisterEventHandler(this);
    get_DC().SetBackground(GEVColor{222, 222, 230, 255});
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
        wxPoint client = ScreenToClient(event.GetPosition());
        if (event.GetPosition() == wxDefaultPosition)
            client = wxPoint(0, 0);
        GEVPoint p;
        DeviceToPagePoint({double(client.x), double(client.y)}, p);
        QVXPopupMenu menu(this);
        OnContextMenu(p, menu);
        if (menu.Menu().GetMenuItemCount() == 0)
            return;
        menuPoint_ = p;
        menu.Show(client.x, client.y);
    });
    Bind(
        wxEVT_MENU, [this](wxCommandEvent& event) { OnMenuCommand(menuPoint_, event.GetId()); },
        QVXProperties::kFirstId, QVXProperties::kIdLimit - 1);
}

DocsView::~DocsView() {
    tip_.EndHandler(*this, HandlerEnd::Cancelled);
    removeLooseDocNodes();
    if (favorites_)
        delete favorites_->Remove();
    if (openDocs_) {
        delete openDocs_->Remove();
    } else {
        while (root_) {
            GONode* n = root_;
            root_ = n->NextSibling();
            delete n->Remove();
        }
    }
    root_ = nullptr;
    favorites_ = nullptr;
    openDocs_ = nullptr;
    UnRegisterEventHandler(nullptr);
}

void DocsView::removeLooseDocNodes() {
    GONode* last = openDocs_ ? static_cast<GONode*>(openDocs_) : favorites_;
    if (!last)
        return;
    while (GONode* n = last->NextSibling())
        delete n->Remove();
}

void DocsView::notify(const wchar_t* message, int value) {
    if (target_)
        target_->Event(message, value, 0, 0);
}

void DocsView::Event(const std::wstring& text, int value, int detail, int flag) {
    DBG_TRACE(DBG::LEVEL_INFO, "DocsView::Event", "message = " << text);
    // A press that the armed tooltip took is still a press on the tree.
    if (text == L"DocsTipButtonDown" || text == L"DocsCompTipButtonDown") {
        handleClick({value / 1000.0, detail / 1000.0}, flag);
        notify(L"DocsViewButtDown");
    }
}

void DocsView::SetDocContainer(DocContainer* container, const std::wstring& name) {
    container_ = container;
    name_ = name;
    font_ = GEV::kDefaultFont;
    // The view draws its texts in pixels of its own, which GTK's text scaling does not reach:
    // they follow the screen's text resolution as the toolkit's lists and labels beside the
    // tree do, small on a 144-dpi screen otherwise.
    font_.size = 12.0 * DialogWxBasic::GetScreenDPI() / 96.0;
    font_.color = GEVColor{120, 120, 120, 255};
}

void DocsView::AddHostDocs() {
    std::vector<AVDoc> docs;
    DURING
    static ASCallback proc = ASCallbackCreateProto(docsViewEnumProc);
    AVAppEnumDocs(proc, &docs);
    HANDLER
    END_HANDLER
    // A compare report is the compare tool's own output, not a document to pick.
    for (AVDoc doc : docs)
        if (PDDoc pd = AVDocGetPDDoc(doc); pd && GetCompareInfo(pd) == 0)
            container_->Add(pd, HostView::Open);
}

void DocsView::expand(GONode* node) {
    if (node && !node->expanded)
        node->ToggleExpanded(ctx_);
}

void DocsView::appendTop(GONode* node) {
    if (root_)
        root_->AppendSibling(node);
    else
        root_ = node;
}

void DocsView::CreateRootNodes(DocContainer* container, const std::wstring& name) {
    SetDocContainer(container, name);
    AddHostDocs();
    if (withFavorites_) {
        favorites_ = new GONodeFavorites(ctx_, QVXProperties::Instance().GetString(
                                                   "IDS_DLG_FAVORITES"),
                                         font_, container_, name.substr(0, 2));
        expand(favorites_);
    }
    openDocs_ = new GONodeOpenDocs(ctx_, QVXProperties::Instance().GetString("IDS_DLG_OPENDOCS"),
                                   font_, container_);
    expand(openDocs_);
    root_ = favorites_ ? static_cast<GONode*>(favorites_) : openDocs_;
    if (favorites_)
        favorites_->AppendSibling(openDocs_);
    for (int i = 0; i < container_->Count(); ++i)
        if (!container_->GetOpenFlag(i) && !container_->GetFavoriteFlag(i) &&
            !container_->GetPath(i).empty())
            root_->AppendSibling(
                new GONodeDoc(ctx_, font_, container_, i, GONodeDoc::PageNodes::FirstPage));
    ctx_.layoutDirty = true;
    UpdateLayout();
}

bool DocsView::removable(GONode* node) const {
    return node && node->Kind() == L"DocNode" && !container_->GetOpenFlag(node->Prop(L"Doc"));
}

void DocsView::removeNode(GONode* node) {
    if (node == root_) {
        GONode* next = node->NextSibling();
        while (next && next->Kind() != L"DocNode")
            next = next->NextSibling();
        root_ = next;
    }
    for (GONode* a = anchor_; a; a = a->Parent())
        if (a == node) {
            anchor_ = nullptr;
            break;
        }
    delete node->Remove();
    ctx_.layoutDirty = true;
}

bool DocsView::removeDocNodes(int index, FirstDocNode firstNode) {
    if (!root_)
        return false;
    std::vector<GONode*> docs;
    root_->CollectByKind(docs, L"DocNode");
    bool lastExpanded = false;
    bool first = true;
    for (GONode* n : docs) {
        if (n->Prop(L"Doc", -1) != index)
            continue;
        if (first && firstNode == FirstDocNode::Kept) {
            first = false;
            continue;
        }
        first = false;
        lastExpanded = n->expanded;
        removeNode(n);
    }
    return lastExpanded;
}

void DocsView::AddDoc(AVDoc view) {
    ctx_.layoutDirty = true;
    PDDoc doc = AVDocGetPDDoc(view);
    if (!doc || !container_)
        return;
    int index = container_->Find(doc);
    bool wasOpen = false;
    bool wasExpanded = false;
    std::map<std::wstring, int> page;
    if (index < 0) {
        index = container_->Add(doc, HostView::Open);
    } else {
        CollectPageNodes(page);
        wasOpen = container_->GetOpenFlag(index);
        if (!wasOpen) {
            container_->SetOpenFlag(doc, true);
            wasExpanded =
                removeDocNodes(index, container_->GetFavoriteFlag(index) ? FirstDocNode::Kept
                                                                         : FirstDocNode::Removed);
        }
    }
    if (index < 0)
        return;
    GONode* openFolder = openDocs_;
    if (!openFolder && root_)
        openFolder = root_->FindByKindAndProp(L"OpenDocsNode", L"", 0);
    if (openFolder) {
        if (!wasOpen) {
            auto* folder = static_cast<GONodeFolder*>(openFolder);
            folder->AddDocNode(ctx_, index)->menu = false;
        }
    } else if (!wasOpen) {
        auto* node = new GONodeDoc(ctx_, font_, container_, index, GONodeDoc::PageNodes::AllPages);
        appendTop(node);
        ApplyPageScale(index);
        if (wasExpanded) {
            expand(node);
            auto ord = page.find(L"Ord");
            if (ord != page.end() && page[L"Doc"] == index)
                SelectPage(doc, ord->second - 1, PageScroll::None);
        }
    }
    UpdateLayout();
}

void DocsView::RemoveDoc(AVDoc view) {
    PDDoc doc = AVDocGetPDDoc(view);
    const int index = container_ ? container_->Find(doc) : -1;
    if (index < 0)
        return;
    const bool favorite = container_->GetFavoriteFlag(index);
    removeDocNodes(index, favorite ? FirstDocNode::Kept : FirstDocNode::Removed);
    if (favorite)
        container_->SetOpenFlag(doc, false);
    else
        container_->Release(index);
    container_->SetCurrentDocument(doc);
    notify(L"SelectedDocDelete");
    UpdateLayout();
}

void DocsView::UpdateDoc(PDDoc doc) {
    const int index = container_ ? container_->Find(doc) : -1;
    if (index < 0 || !root_)
        return;
    int pages = 0;
    DURING
    pages = PDDocGetNumPages(doc);
    HANDLER
    pages = 0;
    END_HANDLER
    std::vector<GONode*> docs;
    root_->CollectByKind(docs, L"DocNode");
    for (GONode* n : docs) {
        if (n->Prop(L"Doc", -1) != index || !n->expanded)
            continue;
        int count = 0;
        if (n->FirstChild())
            n->FirstChild()->CountPageNodes(count);
        if (count != pages) {
            n->ToggleExpanded(ctx_);
            ctx_.layoutDirty = true;
        }
    }
    UpdateLayout();
}

void DocsView::ReplaceDoc(PDDoc oldDoc, PDDoc newDoc) {
    const int index = container_ ? container_->Find(oldDoc) : -1;
    if (index < 0 || oldDoc == newDoc)
        return;
    removeDocNodes(index, FirstDocNode::Removed);
    container_->Release(index);
    container_->Add(newDoc, HostView::Open);
    const int added = container_->Find(newDoc);
    if (added < 0)
        return;
    auto* node = new GONodeDoc(ctx_, font_, container_, added, GONodeDoc::PageNodes::AllPages);
    expand(node);
    appendTop(node);
    ApplyPageScale(added);
    ctx_.layoutDirty = true;
    UpdateLayout();
}

bool DocsView::AddFile(ListedAs listed, const std::wstring& path) {
    const bool favorite = listed == ListedAs::Favorite;
    for (int i = 0; i < container_->Count(); ++i)
        if (container_->GetPath(i) == path && container_->GetFavoriteFlag(i) == favorite)
            return false;
    const int index = container_->AddPath(OSPath(path), listed);
    if (container_->GetOpenFlag(index))
        return false;
    bool added = true;
    if (favorite && favorites_) {
        GONodeDoc* node = favorites_->AddDocNode(ctx_, index);
        if (container_->GetPDDoc(index)) {
            favorites_->SaveFavorites();
            expand(favorites_);
            ApplyPageScale(index);
        } else {
            removeNode(node);
            if (isDA())
                notify(L"OpenInDocsViewFailed", index);
            container_->Release(index);
            added = false;
        }
    } else {
        auto* node = new GONodeDoc(ctx_, font_, container_, index,
                                   openDocs_ ? GONodeDoc::PageNodes::FirstPage
                                             : GONodeDoc::PageNodes::AllPages);
        if (PDDoc doc = container_->GetPDDoc(index)) {
            if (!openDocs_)
                expand(node);
            container_->SetCurrentDocument(doc);
            appendTop(node);
            ApplyPageScale(index);
        } else {
            delete node;
            if (isDA())
                notify(L"OpenInDocsViewFailed", index);
            container_->Release(index);
            added = false;
        }
    }
    ctx_.layoutDirty = true;
    return added;
}

bool DocsView::OpenDocsFileDialog(ListedAs favorite, const std::wstring& folder,
                                  Cff2Files withCFF2) {
    PREFString stored;
    stored.Init(name_, Preferences::Instance());
    const std::wstring start = folder.empty() ? stored.Get() : folder;
    wxString filter = docsText("IDS_DLG_PDFFILES") + " (*.pdf)|*.pdf";
    if (withCFF2 == Cff2Files::Allowed)
        filter += "|" + docsText("IDS_STAT_CFF2_FILES") + " (*.cf2;*.cff)|*.cf2;*.cff";
    wxFileDialog dialog(this, docsText("IDS_DLG_SELECTFILE"), start, wxEmptyString, filter,
                        wxFD_OPEN | wxFD_MULTIPLE, wxDefaultPosition, wxDefaultSize, "filedlg");
    dialog.CentreOnParent(wxBOTH);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxArrayString chosen;
    dialog.GetPaths(chosen);
    std::vector<std::wstring> paths;
    for (const wxString& p : chosen)
        paths.push_back(p.ToStdWstring());
    return AddChosenFiles(favorite, paths, dialog.GetDirectory().ToStdWstring());
}

bool DocsView::AddChosenFiles(ListedAs favorite, const std::vector<std::wstring>& paths,
                              const std::wstring& folder) {
    notify(L"ClearReport");
    bool added = false;
    for (const std::wstring& p : paths)
        added = AddFile(favorite, p) || added;
    if (added) {
        notify(L"AddDestDoc");
        PREFString stored;
        stored.Init(name_, Preferences::Instance());
        stored.Set(folder);
    }
    UpdateLayout();
    return added;
}

void DocsView::removeSelectedDocs() {
    if (!root_)
        return;
    std::vector<GONode*> selected;
    root_->CollectSelected(selected);
    for (GONode* n : selected) {
        if (!removable(n))
            continue;
        const int index = n->Prop(L"Doc");
        removeNode(n);
        // The owner learns which document went.
        container_->SetCurrentDocument(container_->entries[index].document);
        container_->Release(index);
        notify(L"SelectedDocDelete");
    }
    ctx_.layoutDirty = true;
}

void DocsView::DeleteSelectedDoc() {
    removeSelectedDocs();
    if (favorites_)
        favorites_->SaveFavorites();
}

void DocsView::SelectPage(PDDoc doc, int index, PageScroll scroll) {
    const int docIndex = container_ ? container_->Find(doc) : -1;
    if (docIndex < 0 || !root_)
        return;
    std::map<std::wstring, int> current;
    CollectPageNodes(current);
    if (current.count(L"Doc") && current[L"Doc"] == docIndex && current[L"Ord"] == index + 1)
        return;
    root_->DeselectAll(ctx_);
    GONode* page = root_->FindByKindAndProps(L"PageNode", L"Doc", docIndex, L"Ord", index + 1);
    if (page && page->selectable) {
        page->selected = true;
        if (scroll == PageScroll::Scrolled)
            EnsureVisible(page);
    }
    ctx_.layoutDirty = true;
    UpdateLayout();
}

void DocsView::CollectPageNodes(std::map<std::wstring, int>& out) {
    out.clear();
    if (!root_)
        return;
    std::vector<GONode*> selected;
    root_->CollectSelected(selected);
    for (GONode* n : selected)
        if (n->Kind() == L"PageNode") {
            out = n->Properties();
            return;
        }
}

void DocsView::DeselectAll() {
    if (root_)
        root_->DeselectAll(ctx_);
    anchor_ = nullptr;
}

bool DocsView::HasSelection() {
    if (!root_)
        return false;
    std::vector<GONode*> selected;
    root_->CollectSelected(selected);
    return !selected.empty();
}

bool DocsView::IsDropToFavorites() {
    if (favorites_)
        return favorites_->selected;
    return root_ && root_->selected;
}

void DocsView::SelectAt(const GEVPoint& p) {
    DeselectAll();
    if (root_ && favorites_ && root_->HitTest(ctx_, p) == favorites_)
        favorites_->selected = true;
    ctx_.layoutDirty = true;
    UpdateLayout();
}

void DocsView::OnDragOver(int x, int y) {
    GEVPoint p;
    DeviceToPagePoint({double(x), double(y)}, p);
    SelectAt(p);
}

double DocsView::LayoutPageNodes(double extraWidthPt) {
    ThumbLayoutInput in;
    in.clientWidthPx = GetClientSize().x;
    GEVRect visible;
    get_VisibleRect(visible);
    in.visibleWidth = visible.width;
    in.visibleHeight = visible.height;
    in.extraWidthPt = extraWidthPt;
    std::vector<GONode*> pages;
    if (root_)
        root_->CollectByKind(pages, L"PageNode");
    for (GONode* n : pages) {
        auto* page = static_cast<GONodePage*>(n);
        if (page->Prop(L"Ord") == 1) {
            const GEVRect& r = page->PageRect();
            in.firstPages.push_back({r.x, r.y, r.width, r.height});
        }
    }
    in.pageNodeCount = static_cast<int>(pages.size());
    if (!pages.empty()) {
        GEVRect last;
        static_cast<GONodePage*>(pages.back())->GetThumbRect(last);
        in.lastPage = {last.x, last.y, last.width, last.height};
    }
    return ::ThumbnailScale(in);
}

void DocsView::ApplyPageScale(int index) {
    if (!root_)
        return;
    std::vector<GONode*> pages;
    root_->CollectByKind(pages, L"PageNode");
    if (thumbScale_ == 0 && !pages.empty()) {
        // A view without room yet (not shown) gives no scale: the pages keep theirs until then.
        const double factor = LayoutPageNodes(0);
        if (factor > 0)
            thumbScale_ = static_cast<GONodePage*>(pages.front())->ThumbScale() * factor / 0.15;
    }
    if (thumbScale_ == 0)
        return;
    for (GONode* n : pages) {
        auto* page = static_cast<GONodePage*>(n);
        if (page->Prop(L"Doc", -1) == index && page->ThumbScale() > 0)
            page->ScaleBy(ctx_, 0.15 * thumbScale_ / page->ThumbScale());
    }
    ctx_.layoutDirty = true;
    // The new document's first page may be wider than those the scale was fitted to: all fit
    // the view's width again.
    UpdateLayout();
    const double refit = LayoutPageNodes(0);
    if (refit > 0 && std::fabs(refit - 1.0) > 1e-9) {
        SetPageNodeScale(refit);
        UpdateLayout();
    }
}

void DocsView::SetPageNodeScale(double scale) {
    if (scale == 1.0 || !root_)
        return;
    std::vector<GONode*> pages;
    root_->CollectByKind(pages, L"PageNode");
    for (GONode* n : pages)
        static_cast<GONodePage*>(n)->ScaleBy(ctx_, scale);
    if (!pages.empty())
        thumbScale_ = static_cast<GONodePage*>(pages.front())->ThumbScale() / 0.15;
    ctx_.layoutDirty = true;
}

void DocsView::ClientSized() {
    const wxSize client = GetClientSize();
    if (client == fittedClient_ || client.x <= 0 || client.y <= 0)
        return;
    fittedClient_ = client;
    if (!root_)
        return;
    const double factor = LayoutPageNodes(0);
    if (factor > 0 && std::fabs(factor - 1.0) > 1e-9) {
        SetPageNodeScale(factor);
        UpdateLayout();
    }
}

void DocsView::SetPageStates(const int* states, int count) {
    if (!root_)
        return;
    std::vector<GONode*> pages;
    root_->CollectByKind(pages, L"PageNode");
    for (int i = 0; i < count && i < static_cast<int>(pages.size()); ++i)
        static_cast<GONodePage*>(pages[i])->SetStatus(ctx_, states[i]);
    ctx_.layoutDirty = true;
    Invalidate(GEVRect());
}

void DocsView::ClearPageStates() {
    if (!root_)
        return;
    std::vector<GONode*> pages;
    root_->CollectByKind(pages, L"PageNode");
    for (GONode* n : pages)
        static_cast<GONodePage*>(n)->SetStatus(ctx_, 0);
    Invalidate(GEVRect());
}

bool DocsView::HasPageStates() {
    if (!root_)
        return false;
    GONode* first = root_->FindByKindAndProp(L"PageNode", L"", 0);
    return first && static_cast<GONodePage*>(first)->HasStatus();
}

void DocsView::RemoveRootKnob() {
    if (root_)
        root_->RemoveKnob();
}

void DocsView::UpdateLayout() {
    if (!ctx_.layoutDirty)
        return;
    if (root_) {
        GEVPoint start{layoutStart_.x + extraLeftMargin_, layoutStart_.y};
        root_->Layout(start);
    }
    GEVRect extent;
    GetExtent(extent);
    SetExtent(extent, MinSize::Kept);
    Invalidate(GEVRect());
    ctx_.layoutDirty = false;
}

int DocsView::RowsWidth() {
    UpdateLayout();
    double right = 0;
    for (GONode* n : visibleNodes()) {
        if (!n->Label() || n->Kind() == L"PageNode" || n->Kind() == L"PageNodePart")
            continue;
        const GEVRect text = n->Label()->GetBounds();
        right = std::max(right, n->Position().x + text.x + text.width);
    }
    if (right <= 0)
        return 0;
    // A tenth of an inch of room after the longest text, and a border outside the client area
    // (not shown yet, the client area leaves room for scroll bars the view does not show).
    int border = IsShownOnScreen() ? std::max(0, GetSize().x - GetClientSize().x) : 0;
    // Rows beyond the view's height bring the vertical scroll bar, which stays and takes its
    // width from the rows' room: counted unless the border holds it already.
    GEVRect extent;
    GetExtent(extent);
    const int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    if (bar > 0 && border < bar &&
        get_DC().PageToDeviceLenY(extent.height) > std::max(GetClientSize().y, GetMinSize().y))
        border += bar;
    return int(std::ceil(get_DC().PageToDeviceLenX(right + 0.1))) + border;
}

void DocsView::GetExtent(GEVRect& r) {
    GEVRect total;
    if (root_)
        root_->UniteVisibleBounds(total, GONode::Siblings::Included);
    r = {0, 0, total.x + total.width, total.y + total.height + 0.1};
}

void DocsView::EnsureVisible(GONode* node) {
    GEVRect row;
    node->UniteBounds(row);
    GEVRect visible;
    get_VisibleRect(visible);
    const bool inside = row.x >= visible.x && row.y >= visible.y &&
                        row.x + row.width <= visible.x + visible.width &&
                        row.y + row.height <= visible.y + visible.height;
    if (!inside)
        ScrollTo({0, row.y + 1.0}, QVXView::ScrollPoint::AtCentre);
}

void DocsView::DrawContent(const GEVRect& pending) {
    QVXView::DrawContent(pending);
    if (root_)
        root_->Draw(ctx_, pending);
}

std::vector<GONode*> DocsView::visibleNodes() {
    std::vector<GONode*> out;
    std::vector<GONode*> stack;
    for (GONode* n = root_; n; n = n->NextSibling())
        stack.push_back(n);
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        GONode* n = stack.back();
        stack.pop_back();
        out.push_back(n);
        if (n->expanded) {
            std::vector<GONode*> children;
            for (GONode* c = n->FirstChild(); c; c = c->NextSibling())
                children.push_back(c);
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
    return out;
}

void DocsView::handleClick(const GEVPoint& p, int modifiers, Press press) {
    tip_.EndHandler(*this, HandlerEnd::Cancelled);
    if (!root_)
        return;
    if (GONode* toggled = root_->HitTestPlusMinus(ctx_, p)) {
        OnNodeToggled(toggled);
    } else {
        std::vector<GONode*> nodes = visibleNodes();
        std::vector<DocsSelItem> items;
        int hit = -1, anchor = -1;
        GONode* under = root_->HitTest(ctx_, p);
        for (size_t i = 0; i < nodes.size(); ++i) {
            items.push_back({nodes[i]->Kind(), nodes[i]->selectable, nodes[i]->selected});
            if (nodes[i] == under)
                hit = static_cast<int>(i);
            if (nodes[i] == anchor_)
                anchor = static_cast<int>(i);
        }
        const bool toggle = (modifiers & kDocsControl) != 0;
        const bool extend = (modifiers & kDocsShift) != 0;
        if (!toggle && !extend)
            root_->DeselectAll(ctx_); // hidden nodes too
        ApplyDocsClick(items, hit, anchor, toggle ? ControlKey::Held : ControlKey::Up,
                       extend ? ShiftKey::Held : ShiftKey::Up);
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i]->selected = items[i].selected;
        anchor_ = anchor >= 0 ? nodes[anchor] : nullptr;
        ctx_.layoutDirty = true;
    }
    UpdateLayout();
    if (root_ && press == Press::MayDrag)
        root_->StartDrag(ctx_, p, modifiers, 0);
}

bool DocsView::OnButtonDown(QVXView&, const GEVPoint& p, int modifiers) {
    handleClick(p, modifiers);
    notify(L"DocsViewButtDown");
    return true;
}

bool DocsView::OnDoubleClick(QVXView&, const GEVPoint& p, int modifiers) {
    // The first press of the double click had its chance to drag.
    handleClick(p, modifiers, Press::SelectOnly);
    return true;
}

bool DocsView::OnMouseMove(QVXView&, const GEVPoint& p, int) {
    GONode* node = root_ ? root_->HitTest(ctx_, p) : nullptr;
    std::vector<GONode*> selected;
    if (root_)
        root_->CollectSelected(selected);
    const bool moved = p.x != lastMouse_.x || p.y != lastMouse_.y;
    if (node && node->Kind() == L"DocNode" && selected.size() < 2 && moved) {
        GEVRect row;
        node->UniteBounds(row);
        if (p.x >= row.x && p.x < row.x + row.width && p.y >= row.y &&
            p.y < row.y + row.height) {
            lastMouse_ = p;
            tip_.SetTip(container_->GetDirectory(node->Prop(L"Doc")), row);
            tip_.Attach(*this, this);
            return true;
        }
    }
    tip_.EndHandler(*this, HandlerEnd::Cancelled);
    return false;
}

void DocsView::OnNodeToggled(GONode* node) {
    if (node->Kind() == L"DocNode") {
        if (!node->expanded) {
            if (node->FirstChild())
                node->FirstChild()->DeselectAll(ctx_);
        } else {
            const int index = node->Prop(L"Doc");
            PDDoc doc = container_->GetPDDoc(index);
            int pages = 0;
            if (doc) {
                DURING
                pages = PDDocGetNumPages(doc);
                HANDLER
                pages = 0;
                END_HANDLER
            }
            int count = 0;
            if (node->FirstChild())
                node->FirstChild()->CountPageNodes(count);
            if (count != pages) {
                static_cast<GONodeDoc*>(node)->CreatePageNodes(ctx_, index,
                                                               GONodeDoc::PageNodes::AllPages);
                ApplyPageScale(index);
            }
        }
    }
    ctx_.layoutDirty = true;
    UpdateLayout();
}

bool DocsView::OnDropFiles(const GEVPoint&, const std::vector<std::wstring>& paths) {
    if (isDA())
        notify(L"ClearReport");
    const ListedAs favorite = IsDropToFavorites() ? ListedAs::Favorite : ListedAs::Document;
    bool added = false;
    for (const std::wstring& p : paths)
        added = AddFile(favorite, p) || added;
    DeselectAll();
    if (added) {
        ctx_.layoutDirty = true;
        UpdateLayout();
        notify(L"AddDestDoc");
    }
    return added;
}

void DocsView::OnContextMenu(const GEVPoint& p, QVXPopupMenu& menu) {
    tip_.EndHandler(*this, HandlerEnd::Cancelled);
    if (!root_)
        return;
    std::vector<GONode*> selected;
    root_->CollectSelected(selected);
    const bool allRemovable =
        !selected.empty() &&
        std::all_of(selected.begin(), selected.end(), [&](GONode* n) { return removable(n); });
    GONode* node = root_->HitTest(ctx_, p);
    if (!allRemovable) {
        root_->DeselectAll(ctx_);
        if (node && node->selectable)
            node->selected = true;
        ctx_.layoutDirty = true;
    }
    if (node)
        node->BuildMenu(*this, 0, menu);
    else
        menu.AddItem("IDS_MN_ADD", "", "", QVXPopupMenu::kNormal, 0);
    UpdateLayout();
}

bool DocsView::OnMenuCommand(const GEVPoint& p, int command) {
    if (!root_)
        return true;
    QVXProperties& texts = QVXProperties::Instance();
    GONode* node = root_->HitTest(ctx_, p);
    bool handled = false;
    if (node && command != texts.GetId("IDS_DLG_REMOVE")) {
        const int before = container_->Count();
        handled = node->OnMenuCommand(*this, 0, command);
        for (int i = before; i < container_->Count(); ++i)
            ApplyPageScale(i);
    } else if (node) {
        removeSelectedDocs();
        handled = true;
    } else if (command == texts.GetId("IDS_MN_ADD")) {
        if (openDocs_)
            OpenDocsFileDialog(ListedAs::Document, L"", Cff2Files::Refused);
        else
            notify(L"AddDocByMenu");
        handled = true;
    }
    if (favorites_)
        favorites_->SaveFavorites();
    ctx_.layoutDirty = true;
    UpdateLayout();
    return handled;
}
