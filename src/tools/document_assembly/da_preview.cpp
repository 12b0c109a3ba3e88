/*
 * Shows the montage's parts as a tree of document and page nodes and turns clicks and menu
 * commands on them into changes of the parts. A node finds its part through the property "Doc",
 * the part's index, and its place in it through "Ord", where position is Ord minus one. Inserting
 * or deleting a part therefore has to renumber the nodes behind it. Commands that change the pages
 * end in Rebuild, which makes the nodes anew, while colour and number changes update them in
 * place. Changes of the nodes mark the layout as dirty before UpdateLayout runs. Selection goes
 * both ways: clicks set the marks of the parts, and SelectMarkedParts brings marks back into the
 * tree.
 */
#include "tools/document_assembly/da_preview.h"

#include <cstdio>

#include <wx/utils.h>

#include "tools/document_assembly/da_doc_part.h"
#include "tools/document_assembly/da_montage.h"
#include "tools/document_assembly/da_paper_table.h"
#include "tools/document_assembly/da_preview_nodes.h"
#include "view/qvx_popup_menu.h"
#include "view/qvx_properties.h"

namespace {

int daPreviewId(const char* key) {
    return QVXProperties::Instance().GetId(key);
}

} // namespace

DAPreView::DAPreView(wxWindow* parent, GEVNotify* target, DAMontage* montage)
    : DocsView(parent, target, FavoritesNode::Hidden), montage_(montage) {
    rotationLabel_ = QVXProperties::Instance().GetString("IDS_STAT_ROTA");
    // The rows wrap at the width the view has, once it has it: the window's size and sash
    // events come before, and a width predicted there from the window's change missed the
    // view's own where the panes' least sizes moved the sash.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        const int width = GetClientSize().x;
        // A change of height alone does not alter the wrapping, so it costs no new layout.
        if (width == wrapWidth_)
            return;
        wrapWidth_ = width;
        CallAfter([this] { FitPagesToWidth(0); });
    });
}

DAPreView::~DAPreView() {
    deleteAllNodes();
}

// Empties the tree. The tip, the anchor and the context node may refer to nodes, so they are let
// go before the nodes are deleted.
void DAPreView::deleteAllNodes() {
    tip_.EndHandler(*this, HandlerEnd::Cancelled);
    anchor_ = nullptr;
    contextNode_ = nullptr;
    while (root_) {
        GONode* n = root_;
        // The next sibling is read before Remove takes the node out of the chain. The parts
        // themselves belong to the montage and stay.
        root_ = n->NextSibling();
        delete n->Remove();
    }
}

void DAPreView::appendPartNodes() {
    // The offsets have to be current before nodes are made, as the page numbers depend on the
    // parts in front.
    montage_->UpdateOffsets();
    for (int i = 0; i < montage_->Count(); ++i) {
        DADocPart* part = montage_->Part(i);
        appendTop(new GONodeDocPart(ctx_, font_, part, i,
                                    part->Expanded() ? GONodeDocPart::Positions::Every
                                                     : GONodeDocPart::Positions::First));
    }
    ctx_.layoutDirty = true;
}

void DAPreView::Build(const std::wstring& name) {
    SetDocContainer(nullptr, name);
    appendPartNodes();
    UpdateLayout();
}

// Makes all nodes anew from the montage. FitPagesToWidth does the layout itself if a document is
// expanded; otherwise it returns false and the layout is done here.
void DAPreView::Rebuild() {
    // Makes the next DrawContent show the wait cursor.
    busy_ = true;
    deleteAllNodes();
    appendPartNodes();
    if (!FitPagesToWidth(0)) {
        ctx_.layoutDirty = true;
        UpdateLayout();
    }
}

std::vector<GONodeDocPart*> DAPreView::PartNodes() const {
    std::vector<GONodeDocPart*> out;
    for (GONode* n = root_; n; n = n->NextSibling())
        if (auto* part = dynamic_cast<GONodeDocPart*>(n))
            out.push_back(part);
    return out;
}

// Looks for the node by its "Doc" value and not by its place in the chain, since InsertDocPart
// appends nodes without regard to the index.
GONodeDocPart* DAPreView::PartNode(int index) const {
    for (GONodeDocPart* n : PartNodes())
        if (n->Prop(L"Doc", -1) == index)
            return n;
    return nullptr;
}

// Gives the right end for a row of pages, in page coordinates. The device point is converted to
// page units and the visible width is added, then a small allowance. With p.x 0 and a visible
// width of 8, the limit is 8.15 without a scroll bar and 8.236 with one.
double DAPreView::WrapLimitFor(int widthChange) {
    GEVPoint p;
    DeviceToPagePoint({double(widthChange), 0}, p);
    GEVRect visible;
    get_VisibleRect(visible);
    // A vertical scroll bar takes room from the client: the row may end a little further out.
    const bool scrollBar = GetSize().x - GetClientSize().x >= 5;
    return p.x + visible.width + (scrollBar ? 0.236 : 0.15);
}

// Sets the wrap limit on the page nodes. It returns true if it has also done the layout, which
// happens only when a document node is expanded; on false the caller has to see to the layout.
bool DAPreView::FitPagesToWidth(int widthChange) {
    const double limit = WrapLimitFor(widthChange);
    std::vector<GONode*> pages;
    bool anyExpanded = false;
    for (GONode* n = root_; n; n = n->NextSibling()) {
        n->CollectByKind(pages, L"PageNodePart");
        anyExpanded = anyExpanded || (n->Kind() == L"DocNode" && n->expanded);
    }
    for (GONode* page : pages)
        static_cast<GONodePagePart*>(page)->SetWrapLimit(limit);
    ctx_.layoutDirty = true;
    Invalidate(GEVRect());
    if (!anyExpanded)
        return false;
    UpdateLayout();
    return true;
}

// Follows a change in the part at index start. That part gets a new title and new page numbers.
// The parts behind it need just new numbers, because their pages have shifted, and those in front
// are left alone.
void DAPreView::OnContentChanged(int start) {
    montage_->UpdateOffsets();
    for (GONodeDocPart* node : PartNodes()) {
        const int index = node->Prop(L"Doc", -1);
        if (index == start) {
            node->RebuildTitle(ctx_);
            node->UpdatePageNumbers(ctx_);
            if (node->expanded)
                OnNodeToggled(node);
        } else if (index > start) {
            node->UpdatePageNumbers(ctx_);
        }
    }
    ctx_.layoutDirty = true;
    UpdateLayout();
}

void DAPreView::UpdatePaperColours(int index) {
    if (GONodeDocPart* node = PartNode(index))
        node->UpdatePaperColours(ctx_);
    ctx_.layoutDirty = true;
    UpdateLayout();
}

bool DAPreView::DeleteDocPart(int index) {
    if (index < 0 || index >= montage_->Count())
        return false;
    GONodeDocPart* taken = nullptr;
    for (GONodeDocPart* node : PartNodes()) {
        // Nodes behind the deleted part move down by one: after deleting part 2, the node with
        // "Doc" 3 carries 2. Without this their lookups would reach the wrong parts.
        const int doc = node->Prop(L"Doc", -1);
        if (doc == index && !taken)
            taken = node;
        else if (doc > index)
            node->Properties()[L"Doc"] = doc - 1;
    }
    if (taken)
        removeNode(taken);
    montage_->UpdateOffsets();
    FitPagesToWidth(0);
    ctx_.layoutDirty = true;
    UpdateLayout();
    return true;
}

// Adds a node for a part that the montage already holds at index. Nodes from index on are moved up
// by count first, since otherwise two nodes would carry the same "Doc" value.
bool DAPreView::InsertDocPart(int index, int count) {
    DADocPart* part = montage_->Part(index);
    if (!part)
        return false;
    for (GONodeDocPart* node : PartNodes()) {
        const int doc = node->Prop(L"Doc", -1);
        if (doc >= index)
            node->Properties()[L"Doc"] = doc + count;
    }
    part->SetExpanded(true);
    appendTop(new GONodeDocPart(ctx_, font_, part, index, GONodeDocPart::Positions::Every));
    FitPagesToWidth(0);
    ctx_.layoutDirty = true;
    UpdateLayout();
    return true;
}

// Selects the nodes of the marked parts and expands those that are closed. Nodes already selected
// stay so, as nothing is deselected here.
void DAPreView::SelectMarkedParts() {
    for (int i = 0; i < montage_->Count(); ++i) {
        DADocPart* part = montage_->Part(i);
        if (!part->Selected())
            continue;
        busy_ = true;
        GONodeDocPart* node = PartNode(i);
        if (!node)
            continue;
        if (node->selectable)
            node->selected = true;
        if (!part->Expanded()) {
            node->ToggleExpanded(ctx_);
            OnNodeToggled(node);
        }
    }
    ctx_.layoutDirty = true;
    UpdateLayout();
}

void DAPreView::SetPreviewScale(double scale) {
    for (GONode* n = root_; n; n = n->NextSibling()) {
        std::vector<GONode*> pages;
        n->CollectByKind(pages, L"PageNodePart");
        for (GONode* page : pages)
            static_cast<GONodePagePart*>(page)->SetScale(ctx_, scale);
    }
    // This value belongs to the class and not to one view. It is set apart from the existing page
    // nodes, which have just been scaled one by one.
    GONodePagePart::PreviewScale() = scale;
    ctx_.layoutDirty = true;
    UpdateLayout();
}

// Stores the open or closed state in the part, so that Rebuild can restore it. A node that is not
// a document node gives index -1 and is ignored.
void DAPreView::OnNodeToggled(GONode* node) {
    auto* partNode = dynamic_cast<GONodeDocPart*>(node);
    const int index = partNode ? partNode->Prop(L"Doc", -1) : -1;
    DADocPart* part = montage_->Part(index);
    if (!part)
        return;
    part->SetExpanded(partNode->expanded);
    if (partNode->expanded) {
        int count = 0;
        if (partNode->FirstChild())
            partNode->FirstChild()->CountPageNodes(count);
        // A separator sheet counts as one node more than the pages: five pages with inserts and a
        // separator need six. A part built closed with its first position alone has fewer, so its
        // nodes are made when it is first opened.
        const int wanted = (part->SeparatorKind() != DADocPart::kNoSeparator ? 1 : 0) +
                           part->GetPageCount(DADocPart::Inserts::With);
        if (count != wanted) {
            partNode->BuildPageNodes(ctx_, index, GONodeDocPart::Positions::Every);
            FitPagesToWidth(0);
        }
    } else if (partNode->FirstChild()) {
        // Pages that are no longer visible must not stay selected, or menu commands would still
        // act on them.
        partNode->FirstChild()->DeselectAll(ctx_);
    }
    ctx_.layoutDirty = true;
    UpdateLayout();
}

// Lets the click change the node selection first, then marks the parts anew from it and tells the
// list. A selected page marks its part too, because page nodes also carry "Doc".
bool DAPreView::OnButtonDown(QVXView&, const GEVPoint& p, int modifiers) {
    handleClick(p, modifiers);
    notify(L"DAPreViewButtDown");
    for (int i = montage_->Count() - 1; i >= 0; --i)
        montage_->Part(i)->SetSelected(false);
    std::vector<GONode*> selected;
    if (root_)
        root_->CollectSelected(selected);
    for (GONode* node : selected)
        if (DADocPart* part = montage_->Part(node->Prop(L"Doc", -1)))
            part->SetSelected(true);
    notify(L"UpdateListSelection");
    return true;
}

// Shows the wait cursor for the one drawing that follows a rebuild or a selection from the list.
// The flag is cleared afterwards, so later drawings run without it.
void DAPreView::DrawContent(const GEVRect& pending) {
    if (!busy_) {
        DocsView::DrawContent(pending);
        return;
    }
    {
        wxBusyCursor wait;
        DocsView::DrawContent(pending);
    }
    busy_ = false;
}

void DAPreView::OnContextMenu(const GEVPoint& p, QVXPopupMenu& menu) {
    tip_.EndHandler(*this, HandlerEnd::Cancelled);
    GONode* node = root_ ? root_->HitTest(ctx_, p) : nullptr;
    if (!node)
        return;
    // A selectable node that is not yet selected becomes the only selection. A node that cannot be
    // selected is kept in contextNode_, which OnMenuCommand uses when nothing is selected. On a
    // selected node the whole selection stays, so the command applies to all of it.
    if (node->selectable && !node->selected) {
        contextNode_ = nullptr;
        root_->DeselectAll(ctx_);
        node->selected = true;
    } else if (!node->selectable) {
        contextNode_ = node;
        root_->DeselectAll(ctx_);
    }
    ctx_.layoutDirty = true;
    node->BuildMenu(*this, 0, menu);
    if (node->Kind() == L"PageNodePart" && menu.HasItem(daPreviewId("IDS_STAT_PAPER"))) {
        const DAPaperTable& papers = montage_->Papers();
        const int base = daPreviewId("IDS_STAT_TYPE");
        for (int i = 0; i < DAPaperTable::kCount; ++i) {
            // The label counts from 1 while the id counts from 0: paper 0 reads "1 - " and its
            // name. OnMenuCommand gets the index back by taking the base from the id.
            const std::wstring label = std::to_wstring(i + 1) + L" - " + papers.GetName(i);
            menu.AddItem(base + i, label, L"IDS_STAT_PAPER", L"", QVXPopupMenu::kNormal, 0);
        }
    }
    std::vector<GONode*> selected;
    root_->CollectSelected(selected);
    if (selected.size() > 1)
        menu.Delete(daPreviewId("IDS_STAT_SPLIT"));
    UpdateLayout();
}

// Hands the collected page flags to the part. Index -1, as at the start of a run, and a run
// without changed flags do nothing.
void DAPreView::applySelection(int index, std::vector<uint8_t>& flags, bool changed) {
    DADocPart* part = montage_->Part(index);
    if (part && changed)
        part->SetPageSelection(flags.data());
}

// Gives the targets a new paper. It returns true if page nodes were recoloured in place and need
// painting. It sets rebuild for separators, inserts and blank pages, and never clears it, so the
// caller has to start with false.
bool DAPreView::changePapers(const std::vector<GONode*>& targets, int paper, bool& rebuild) {
    bool repaint = false;
    const DAPaperTable& table = montage_->Papers();
    for (GONode* target : targets) {
        const int index = target->Prop(L"Doc", -1);
        DADocPart* part = montage_->Part(index);
        if (!part)
            continue;
        const int position = target->Prop(L"Ord", 0) - 1;
        const int k = part->GetSourcePage(position);
        // The old paper must be read before the new one is set, or the colour comparison below
        // would always find them equal.
        const int old = part->GetPaper(position);
        if (k == DADocPart::kSeparator)
            montage_->SetSeparatorPaper(index, paper);
        else
            part->SetPaper(position, paper);
        double a[3], b[3];
        table.GetColour(old, a);
        table.GetColour(paper, b);
        if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2])
            continue;
        if (k == DADocPart::kBeyond || k == DADocPart::kSeparator || k == DADocPart::kBlank) {
            rebuild = true;
        } else if (auto* page = dynamic_cast<GONodePagePart*>(target)) {
            page->UpdatePaperColour(ctx_);
            repaint = true;
        }
    }
    return repaint;
}

// Applies a menu command to the selected nodes, or to the context node if none is selected. False
// means that there was no target or that the command is unknown.
bool DAPreView::OnMenuCommand(const GEVPoint&, int command) {
    if (!root_)
        return false;
    std::vector<GONode*> targets;
    root_->CollectSelected(targets);
    if (targets.empty() && contextNode_)
        targets.push_back(contextNode_);
    if (targets.empty())
        return false;
    auto positionOf = [](GONode* n) {
        return n->Kind() == L"DocNode" ? -1 : n->Prop(L"Ord", 0) - 1;
    };
    const int select = daPreviewId("IDS_M_Select");
    const int remove = daPreviewId("IDS_DLG_REMOVE");
    const int rotate = daPreviewId("IDS_STAT_ROTA");
    const int paperBase = daPreviewId("IDS_STAT_TYPE");
    bool rebuild = true;
    if (command == select || command == remove) {
        // Selecting starts from flags of 0 and sets the targets to 1; removing does the reverse.
        // With five positions and targets 1 and 3, selecting gives 0 1 0 1 0 and removing gives 1
        // 0 1 0 1.
        const uint8_t keep = command == select ? 1 : 0;
        int run = -1;
        bool changed = false;
        std::vector<uint8_t> flags;
        for (GONode* target : targets) {
            const int index = target->Prop(L"Doc", -1);
            DADocPart* part = montage_->Part(index);
            if (!part)
                continue;
            // Flags are collected for one part at a time. When the next target belongs to another
            // part, the finished run is applied and a new one starts, so targets of a part have to
            // follow each other.
            if (index != run) {
                applySelection(run, flags, changed);
                run = index;
                changed = false;
                flags.assign(
                    static_cast<size_t>(std::max(part->GetPageCount(DADocPart::Inserts::With), 1)),
                    keep ? 0 : 1);
            }
            const int position = positionOf(target);
            const int k = part->GetSourcePage(position);
            if (k == DADocPart::kSeparator) {
                part->SetSeparatorKind(DADocPart::kNoSeparator);
            } else if (k == DADocPart::kBeyond) {
                part->SetInsertCount(part->InsertCount() - 1);
            } else if (k >= DADocPart::kBlank && position >= 0 &&
                       static_cast<size_t>(position) < flags.size()) {
                flags[static_cast<size_t>(position)] = keep;
                changed = true;
            }
        }
        // The last run has no following part to trigger it, so it is applied here.
        applySelection(run, flags, changed);
    } else if (command == daPreviewId("IDS_STAT_SPLIT")) {
        for (GONode* target : targets)
            montage_->SplitPart(target->Prop(L"Doc", -1), positionOf(target));
    } else if (command == daPreviewId("IDS_DLG_RESET")) {
        for (GONode* target : targets)
            if (DADocPart* part = montage_->Part(target->Prop(L"Doc", -1))) {
                part->Selection().setRange(1, 0, part->SourcePageCount() - 1);
                part->SetInverse(false);
                part->ClearRotations();
            }
    } else if (command == daPreviewId("IDS_DLG_INVERT_DOC")) {
        for (GONode* target : targets)
            if (DADocPart* part = montage_->Part(target->Prop(L"Doc", -1)))
                part->SetInverse(!part->Inverse());
    } else if (command >= rotate && command <= rotate + 2) {
        // The three rotation ids follow each other and give 90, 180 and 270 degrees.
        const int angle = 90 * (command - rotate + 1);
        for (GONode* target : targets)
            if (DADocPart* part = montage_->Part(target->Prop(L"Doc", -1))) {
                if (target->Kind() == L"DocNode")
                    part->RotateAll(angle);
                else
                    part->RotatePage(positionOf(target), angle);
            }
    } else if (command >= paperBase && command < paperBase + DAPaperTable::kCount) {
        // A paper change alters no page count, so the nodes are kept unless changePapers asks for
        // new ones.
        rebuild = false;
        if (changePapers(targets, command - paperBase, rebuild)) {
            ctx_.layoutDirty = true;
            Invalidate(GEVRect());
            UpdateLayout();
        }
    } else if (command == daPreviewId("IDS_GeoEmptyPageAfter")) {
        for (GONode* target : targets)
            if (DADocPart* part = montage_->Part(target->Prop(L"Doc", -1)))
                part->SetBlankCount(part->BlankCount() + 1);
    } else {
        return false;
    }
    notify(L"UpdateList");
    // Comes last, because Rebuild deletes the nodes that targets and contextNode_ point to.
    if (rebuild)
        Rebuild();
    return true;
}

// Builds the tip of a page: paper number and name, then the register text for a register sheet,
// then the rotation if there is one. For paper index 2 and 270 degrees it reads "3 - ", the name,
// and the rotation label with -90°. Without a page node or its part it is empty.
std::wstring DAPreView::PageTipText(GONode* node) const {
    auto* page = dynamic_cast<GONodePagePart*>(node);
    DADocPart* part = page ? montage_->Part(page->Prop(L"Doc", -1)) : nullptr;
    if (!part)
        return {};
    const int ord = page->Prop(L"Ord", 0);
    const int position = ord - 1;
    const int k = part->GetSourcePage(position);
    const int paper = DAPaperTable::Valid(part->GetPaper(position));
    std::wstring text = std::to_wstring(paper + 1) + L" - " + montage_->Papers().GetName(paper);
    if (k < 0 && ord == 0 && part->SeparatorKind() == DADocPart::kRegisterSheet &&
        !part->RegisterTextRaw().empty())
        text += L" / " + part->GetRegisterText();
    if (k >= DADocPart::kBlank) {
        const int r = part->GetRotation(position);
        if (r != 0)
            text += L" - " + rotationLabel_ +
                    (r == 90 ? L": +90\u00b0" : r == 180 ? L": 180\u00b0" : L": -90\u00b0");
    }
    return text;
}

bool DAPreView::OnMouseMove(QVXView&, const GEVPoint& p, int) {
    GONode* node = root_ ? root_->HitTest(ctx_, p) : nullptr;
    std::vector<GONode*> selected;
    if (root_)
        root_->CollectSelected(selected);
    // A move event at the spot of the last tip does not show that tip again.
    const bool moved = p.x != lastMouse_.x || p.y != lastMouse_.y;
    if (auto* partNode = dynamic_cast<GONodeDocPart*>(node)) {
        // The row's rectangle is relative to the node, so the node's position is added before it
        // is compared with the mouse.
        GEVRect row = partNode->RowRect();
        row.x += partNode->Position().x;
        row.y += partNode->Position().y;
        const std::wstring path = partNode->Part()->Path().wide();
        const bool inside = p.x >= row.x && p.x < row.x + row.width && p.y >= row.y &&
                            p.y < row.y + row.height;
        if (selected.size() <= 1 && moved && inside && !path.empty()) {
            const size_t at = path.find_last_of(L"/:\\");
            lastMouse_ = p;
            // The tip shows the folder with its closing separator: "/docs/a.pdf" gives "/docs/". A
            // path without any separator gives an empty text.
            lastTip_ = at == std::wstring::npos ? std::wstring() : path.substr(0, at + 1);
            tip_.SetTip(lastTip_, row);
            tip_.Attach(*this, this);
            return true;
        }
        tip_.EndHandler(*this, HandlerEnd::Cancelled);
        return false;
    }
    tip_.EndHandler(*this, HandlerEnd::Cancelled);
    auto* page = dynamic_cast<GONodePagePart*>(node);
    if (!page || !montage_->Part(page->Prop(L"Doc", -1)) || !moved)
        return false;
    const GEVRect r = page->GetPageRect();
    // The node may cover more than the page itself; outside the page's rectangle there is no tip.
    if (p.x < r.x || p.x >= r.x + r.width || p.y < r.y || p.y >= r.y + r.height)
        return false;
    const std::wstring text = PageTipText(page);
    if (text.empty())
        return false;
    lastMouse_ = p;
    lastTip_ = text;
    tip_.SetTip(text, r);
    tip_.Attach(*this, this);
    return true;
}
