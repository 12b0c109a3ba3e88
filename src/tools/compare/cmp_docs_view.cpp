/*
 * Turns clicks and keys in the compare window's lists into named notifications for the frame. A
 * click on a page first settles that page in the list's container and only then notifies, because
 * the event carries just the mode and the frame reads the page from the container. The mode also
 * decides which documents fill a list.
 */
#include "tools/compare/cmp_docs_view.h"

#include "pdf/doc/tool_data_versions.h"
#include "toolui/doc_container.h"
#include "toolui/go_node.h"

CMPDocsView::CMPDocsView(wxWindow* parent, GEVNotify* target, int mode)
    : DocsView(parent, target, FavoritesNode::Hidden), mode_(mode) {}

void CMPDocsView::BuildTree(DocContainer* container, PDDoc documentA) {
    documentA_ = documentA;
    CreateRootNodes(container, L"CMPDocPath");
}

void CMPDocsView::AddHostDocs() {
    if (mode_ == 2) {
        if (documentA_)
            container_->Add(documentA_, HostView::Open);
        return;
    }
    if (mode_ == 3)
        DocsView::AddHostDocs();
}

void CMPDocsView::AddHostDocument(AVDoc doc) {
    if (mode_ != 2 && doc && GetCompareInfo(AVDocGetPDDoc(doc)) == 0)
        AddDoc(doc);
}

void CMPDocsView::ShowDocPages(PDDoc doc, int page) {
    if (doc && page >= 0)
        SelectPage(doc, page, PageScroll::Scrolled);
}

bool CMPDocsView::OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) {
    // Node and knob are looked up before the base class handles the click, so they describe the
    // tree as the user saw it.
    GONode* hit = root_ ? root_->HitTest(ctx_, p) : nullptr;
    const bool knob = root_ && root_->HitTestPlusMinus(ctx_, p) != nullptr;
    DocsView::OnButtonDown(view, p, modifiers);
    if (!container_)
        return true;
    if (knob) {
        container_->SelectPage(nullptr, -1);
        notify(L"SelectPageAfterExpand", mode_);
        return true;
    }
    // Ord counts pages from 1 and is 0 on a node without one: Ord 3 selects page 2. A hit on
    // anything else clears the selection and tells the frame nothing.
    const int doc = hit ? hit->Prop(L"Doc", -1) : -1;
    const int ord = hit ? hit->Prop(L"Ord", 0) : 0;
    if (doc >= 0 && ord > 0 && doc < container_->Count()) {
        container_->SelectPage(container_->GetPDDoc(doc), ord - 1);
        notify(L"SelectedPageDidChange", mode_);
    } else {
        container_->SelectPage(nullptr, -1);
    }
    return true;
}

bool CMPDocsView::OnKeyDown(QVXView& view, const GEVKeyRecord& key) {
    if (key.kind != 2)
        return false;
    if (IsPreviousPageKey(key.code) || IsNextPageKey(key.code)) {
        notify(L"ChangePageByKey", key.code);
        return true;
    }
    // The two ranges lie 276 apart, so 50 and 326 ask the frame for the same view.
    if ((key.code >= 49 && key.code <= 56) || (key.code >= 325 && key.code <= 332) ||
        (mode_ == 2 && key.code == 16)) {
        notify(L"ChangeViewByKey", key.code);
        return true;
    }
    return false;
}
