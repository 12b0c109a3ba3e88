// The documents tree of the document assembly window: the framework's documents view whose
// selected documents and pages become new parts of the montage.
#pragma once

#include "toolui/docs_view.h"

class DAMontage;

class DADocsView : public DocsView {
public:
    DADocsView(wxWindow* parent, GEVNotify* target, DAMontage* montage);

    // The selected document and page nodes, in tree order, as new parts behind the part marked
    // last: a document node alone adds the whole document, page nodes (after their document
    // node or alone) one part with exactly those pages. Answers the parts added.
    int AddSelectionToMontage();

    // The press selects (a selected document or page keeps the whole selection), tells the
    // window that a drag may begin and runs the drag of the node under the point through the
    // tree's drag starter; a press released in place keeps only the pressed node.
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;
    // The framework's menu of the node under the point; nothing over empty space.
    void OnContextMenu(const GEVPoint& p, QVXPopupMenu& menu) override;

private:
    // The view's modifier bits.
    static constexpr int kShift = 0x3;
    static constexpr int kControl = 0x4;

    DAMontage* montage_;
};
