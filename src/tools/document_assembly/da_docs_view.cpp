#include "tools/document_assembly/da_docs_view.h"

#include <cmath>
#include <vector>

#include <wx/utils.h>

#include "tools/document_assembly/da_doc_part.h"
#include "tools/document_assembly/da_montage.h"
#include "toolui/doc_container.h"
#include "toolui/docs_view_layout.h"
#include "toolui/go_node.h"
#include "view/gev_event_handler.h"

DADocsView::DADocsView(wxWindow* parent, GEVNotify* target, DAMontage* montage)
    : DocsView(parent, target, FavoritesNode::Shown), montage_(montage) {}

int DADocsView::AddSelectionToMontage() {
    if (!Root() || !Container() || !montage_)
        return 0;
    std::vector<GONode*> nodes;
    Root()->CollectSelected(nodes);
    int lastPart = -1;
    PDDoc lastDoc = nullptr;
    int added = 0;
    auto addPart = [&](PDDoc doc) {
        const int at = montage_->InsertDocument(doc, DAMontage::Place::BehindSelection,
                                                added > 0 ? DAMontage::Selection::Kept
                                                          : DAMontage::Selection::Cleared);
        if (at >= 0) {
            ++added;
            lastPart = at;
        }
        return at;
    };
    for (size_t i = 0; i < nodes.size(); ++i) {
        GONode* node = nodes[i];
        const int index = node->Prop(L"Doc", -1);
        PDDoc doc = index >= 0 ? Container()->GetPDDoc(index) : nullptr;
        if (node->Kind() == L"DocNode") {
            lastDoc = doc;
            if (doc)
                addPart(doc);
            continue;
        }
        if (node->Kind() != L"PageNode")
            continue;
        int target = -1;
        if (!doc || doc == lastDoc) {
            target = lastPart;
        } else {
            lastDoc = doc;
            target = addPart(doc);
        }
        DADocPart* part = montage_->Part(target);
        if (!part)
            continue;
        std::vector<uint8_t> flags(
            static_cast<size_t>(std::max(part->GetPageCount(DADocPart::Inserts::With), 1)), 0);
        auto mark = [&](GONode* n) {
            const int ord = n->Prop(L"Ord", 0);
            if (ord >= 1 && static_cast<size_t>(ord - 1) < flags.size())
                flags[static_cast<size_t>(ord - 1)] = 1;
        };
        mark(node);
        // The following pages of the same document are taken here.
        while (i + 1 < nodes.size() && nodes[i + 1]->Kind() == L"PageNode" &&
               nodes[i + 1]->Prop(L"Doc", -1) == index) {
            mark(nodes[++i]);
        }
        // Positions follow the document's pages for a new part (all selected, in order).
        part->SetPageSelection(flags.data());
    }
    return added;
}

bool DADocsView::OnButtonDown(QVXView&, const GEVPoint& p, int modifiers) {
    // The pointer itself: the view hears of no movement while the toolkit runs a drag.
    GEVPoint press;
    ScreenToPagePoint(wxGetMousePosition(), press);
    tip_.EndHandler(*this, HandlerEnd::Cancelled);
    if (!root_)
        return true;
    const bool shift = (modifiers & kShift) != 0;
    const bool ctrl = (modifiers & kControl) != 0;
    GONode* knob = root_->HitTestPlusMinus(ctx_, p);
    GONode* node = knob ? nullptr : root_->HitTest(ctx_, p);
    std::vector<GONode*> before;
    root_->CollectSelected(before);
    bool draggable = false;
    if (knob) {
        OnNodeToggled(knob);
    } else if (!node) {
        if (!ctrl && !shift) {
            root_->DeselectAll(ctx_);
            anchor_ = nullptr;
        }
    } else {
        draggable = node->Kind() == L"DocNode" || node->Kind() == L"PageNode";
        bool keepAnchor = false;
        if (!draggable) {
            root_->DeselectAll(ctx_);
            anchor_ = nullptr;
            node->selected = node->selectable;
        } else if (shift) {
            // The visible nodes of the node's kind from the anchor to the node; an anchor of
            // another kind selects nothing and stays.
            std::vector<GONode*> nodes = visibleNodes();
            std::vector<DocsSelItem> items;
            int hit = -1, anchor = -1;
            for (size_t i = 0; i < nodes.size(); ++i) {
                items.push_back({nodes[i]->Kind(), nodes[i]->selectable, false});
                if (nodes[i] == node)
                    hit = static_cast<int>(i);
                if (nodes[i] == anchor_)
                    anchor = static_cast<int>(i);
            }
            root_->DeselectAll(ctx_);
            keepAnchor = anchor >= 0 && nodes[static_cast<size_t>(anchor)]->Kind() != node->Kind();
            ApplyDocsClick(items, hit, anchor, ControlKey::Up, ShiftKey::Held);
            for (size_t i = 0; i < nodes.size(); ++i)
                nodes[i]->selected = items[i].selected;
        } else if (ctrl) {
            if (node->selectable)
                node->selected = !node->selected;
        } else if (!node->selected) {
            // A selected node keeps the whole selection, so that several nodes drag together.
            root_->DeselectAll(ctx_);
            node->selected = node->selectable;
        }
        if (draggable && !keepAnchor)
            anchor_ = node;
        ctx_.layoutDirty = true;
    }
    if (draggable)
        notify(L"DragIdMap started");
    UpdateLayout();
    // The drag runs here and returns when it is over.
    if (root_)
        root_->StartDrag(ctx_, p, modifiers, 0);
    if (draggable && !ctrl && !shift && !before.empty() && root_) {
        GEVPoint now;
        ScreenToPagePoint(wxGetMousePosition(), now);
        // The button went up where it went down: a click on one node of the selection keeps
        // only that node.
        if (std::fabs(now.x - press.x) <= 0.02 && std::fabs(now.y - press.y) <= 0.02) {
            for (GONode* other : before)
                if (other != node)
                    other->selected = false;
            ctx_.layoutDirty = true;
            UpdateLayout();
        }
    }
    if (draggable)
        notify(L"DragIdMap finished");
    notify(L"DocsViewButtDown");
    return true;
}

void DADocsView::OnContextMenu(const GEVPoint& p, QVXPopupMenu& menu) {
    if (!Root())
        return;
    if (!Root()->HitTest(Context(), p)) {
        DeselectAll();
        UpdateLayout();
        return;
    }
    DocsView::OnContextMenu(p, menu);
}
