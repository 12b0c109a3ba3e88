/*
 * Narrows the general documents view by overriding which documents are added and what a click
 * does. BuildTree stores the master before the nodes are created, because AddHostDocs reads it.
 * ShowDocPages first fills in missing page nodes, then marks the page.
 */
#include "tools/versioning/vers_docs_view.h"

#include <algorithm>

#include "fpsdk/calls.h"
#include "toolui/doc_container.h"
#include "toolui/go_node.h"
#include "toolui/go_node_doc.h"

VersDocsView::VersDocsView(wxWindow* parent, GEVNotify* target)
    : DocsView(parent, target, FavoritesNode::Hidden) {}

void VersDocsView::BuildTree(DocContainer* container, PDDoc master) {
    master_ = master;
    CreateRootNodes(container, L"CMPDocPath");
}

void VersDocsView::AddHostDocs() {
    if (master_)
        container_->Add(master_, HostView::Open);
}

void VersDocsView::ShowDocPages(PDDoc doc, int page) {
    if (!doc || page < 0)
        return;
    const int index = container_ && root_ ? container_->Find(doc) : -1;
    if (GONode* node = index >= 0 ? root_->FindByKindAndProp(L"DocNode", L"Doc", index) : nullptr) {
        // The list of open documents shows a document's first page only: the master shows all.
        const int last = std::max(page + 1, PDDocGetNumPages(doc));
        // Ord counts from 1, so in a 12-page document the node with Ord 12 shows that the pages
        // are already there and need not be created again.
        if (!node->FindByKindAndProp(L"PageNode", L"Ord", last))
            static_cast<GONodeDoc*>(node)->CreatePageNodes(ctx_, index,
                                                           GONodeDoc::PageNodes::AllPages);
        expand(node);
        ApplyPageScale(index);
        ctx_.layoutDirty = true;
    }
    SelectPage(doc, page, PageScroll::Scrolled);
}

bool VersDocsView::OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) {
    GONode* hit = root_ ? root_->HitTest(ctx_, p) : nullptr;
    DocsView::OnButtonDown(view, p, modifiers);
    if (!container_)
        return true;
    const int doc = hit ? hit->Prop(L"Doc", -1) : -1;
    const int ord = hit ? hit->Prop(L"Ord", 0) : 0;
    // Ord 0 stands for a hit that is no page; Ord 3 selects page index 2.
    if (doc >= 0 && ord > 0 && doc < container_->Count()) {
        container_->SelectPage(container_->GetPDDoc(doc), ord - 1);
        notify(L"SelectedPageDidChange");
    }
    return true;
}
