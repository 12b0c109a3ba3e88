// The compare window's document lists: document A's list (mode 2, the one document the window
// belongs to, in a container of its own) and the partner list (mode 3 the host's open
// documents, mode 4 the documents of the frame's container for a result file). Compare
// reports are never listed. A picked page is written into the list's container and reported as
// "SelectedPageDidChange" with the list's mode; the compare keys go to the frame.
#pragma once

#include "toolui/docs_view.h"

class CMPDocsView : public DocsView {
public:
    CMPDocsView(wxWindow* parent, GEVNotify* target, int mode);
    int Mode() const { return mode_; }
    // Binds the list to its container (key "CMPDocPath"); mode 2 lists only documentA.
    void BuildTree(DocContainer* container, PDDoc documentA);
    // A document the host opened joins the partner list unless it is a compare report.
    virtual void AddHostDocument(AVDoc doc);
    // Shows the document's pages with the page marked.
    void ShowDocPages(PDDoc doc, int page);

    void AddHostDocs() override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;

private:
    int mode_;
    PDDoc documentA_ = nullptr;
};
