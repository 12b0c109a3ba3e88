// The versioning window's documents view: the master document alone, with a thumbnail of every
// page; a picked page is written into the window's container and reported as
// "SelectedPageDidChange".
#pragma once

#include "toolui/docs_view.h"

class VersDocsView : public DocsView {
public:
    VersDocsView(wxWindow* parent, GEVNotify* target);
    // Binds the view to the container with the master as its one document.
    void BuildTree(DocContainer* container, PDDoc master);
    // The document's node opened with all its pages, the page marked.
    void ShowDocPages(PDDoc doc, int page);

    void AddHostDocs() override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;

private:
    PDDoc master_ = nullptr;
};
