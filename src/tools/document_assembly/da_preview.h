// The assembly preview of the document assembly window: the montage as a tree of part nodes
// with their output positions as thumbnails. Its context menu edits the montage (select and
// remove pages, split, reset, invert, rotate, papers, blank pages); the window hears of every
// change through "UpdateList" and "UpdateListSelection".
#pragma once

#include <string>
#include <vector>

#include "toolui/docs_view.h"

class DAMontage;
class GONodeDocPart;

class DAPreView : public DocsView {
public:
    DAPreView(wxWindow* parent, GEVNotify* target, DAMontage* montage);
    ~DAPreView() override;

    void Build(const std::wstring& name);
    void Rebuild();
    void OnContentChanged(int start);
    void UpdatePaperColours(int index);
    bool InsertDocPart(int index, int count);
    bool DeleteDocPart(int index);
    void SelectMarkedParts();
    void SetPreviewScale(double scale);
    // Gives every page node the wrap limit of the visible width after it changed by widthChange
    // pixels; true when an expanded part made it lay out again.
    bool FitPagesToWidth(int widthChange);
    // The wrap limit for a width change of widthChange pixels.
    double WrapLimitFor(int widthChange);

    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;
    void OnNodeToggled(GONode* node) override;
    void OnContextMenu(const GEVPoint& p, QVXPopupMenu& menu) override;
    bool OnMenuCommand(const GEVPoint& p, int command) override;
    void DrawContent(const GEVRect& pending) override;

    // The part nodes in tree order.
    std::vector<GONodeDocPart*> PartNodes() const;
    GONodeDocPart* PartNode(int index) const;
    GONode* ContextNode() const { return contextNode_; }
    bool Busy() const { return busy_; }
    // The tool tip a page node shows at the point (empty for none); what the mouse handler
    // hands to the tip.
    std::wstring PageTipText(GONode* node) const;
    const std::wstring& LastTip() const { return lastTip_; }

private:
    void appendPartNodes();
    void deleteAllNodes();
    void applySelection(int part, std::vector<uint8_t>& flags, bool changed);
    bool changePapers(const std::vector<GONode*>& targets, int paper, bool& rebuild);

    DAMontage* montage_;
    std::wstring rotationLabel_;
    GONode* contextNode_ = nullptr;
    std::wstring lastTip_;
    bool busy_ = false;
    // The client width the rows were last wrapped for by a size event.
    int wrapWidth_ = -1;
};
