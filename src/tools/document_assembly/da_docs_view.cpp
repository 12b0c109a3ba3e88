#include "tools/document_assembly/da_docs_view.h"

#include <vector>

#include "tools/document_assembly/da_doc_part.h"
#include "tools/document_assembly/da_montage.h"
#include "toolui/doc_container.h"
#include "toolui/go_node.h"
#include "view/gev_event_handler.h"

DADocsView::DADocsView(wxWindow* parent, GEVNotify* target, DAMontage* montage)
    : DocsView(parent, target, true), montage_(montage) {}

int DADocsView::AddSelectionToMontage() {
    if (!Root() || !Container() || !montage_)
        return 0;
    std::vector<GONode*> nodes;
    Root()->CollectSelected(nodes);
    int lastPart = -1;
    PDDoc lastDoc = nullptr;
    int added = 0;
    auto addPart = [&](PDDoc doc) {
        const int at = montage_->InsertDocument(doc, true, added > 0);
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
        std::vector<uint8_t> flags(static_cast<size_t>(std::max(part->GetPageCount(true), 1)), 0);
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

bool DADocsView::OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) {
    const bool handled = DocsView::OnButtonDown(view, p, modifiers);
    notify(L"DocsViewButtDown");
    return handled;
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
