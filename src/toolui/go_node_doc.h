// Document and page nodes of the documents tree: a document is its PDF icon and file name with
// its pages as thumbnails under it (only the first, or all). Both reach their document only
// through the frame's container and their "Doc" property; neither holds a host document.
#pragma once

#include <memory>
#include <string>

#include "toolui/go_node.h"

class GEVPageBitmap;

class DocContainer;
class GOLabel;

class GONodeDoc : public GONode {
public:
    // The page nodes a document node holds: its first page's only, or every page's.
    enum class PageNodes : bool { FirstPage, AllPages };
    GONodeDoc(GONodeContext& ctx, const GEVFont& style, DocContainer* container, int index,
              PageNodes allPages);
    ~GONodeDoc() override;

    // Rebuilds the page nodes: the first page or all; the thumbnail scale of the present first
    // page node and, with all pages, the expanded state are kept.
    void CreatePageNodes(GONodeContext& ctx, int index, PageNodes allPages);
    // Shows the document in a host view (opening one when none shows it); 0 on failure.
    int OpenInAcrobat();

    void OnOpen(GONodeContext& ctx, int argument) override { GONode::OnOpen(ctx, argument); }
    bool StartDrag(GONodeContext& ctx, const GEVPoint& p, int flags, int argument) override;
    void BuildMenu(QVXView& view, int argument, QVXPopupMenu& menu) override;
    bool OnMenuCommand(QVXView& view, int argument, int command) override;
    void DrawContent(GONodeContext& ctx, const GEVRect& clip) override;

    DocContainer* Container() const { return container_; }
    bool menu = true; // off for the documents of the open-documents folder

    // The drag of the node, pressed in its row, through its tree's drag starter; false outside
    // the row or without a starter.
    static bool StartPartDrag(GONode& node, GONodeContext& ctx, const GEVPoint& p, int flags);

private:
    std::unique_ptr<GOBitmap> icon_;
    DocContainer* container_;
};

class GONodePage : public GONode {
public:
    GONodePage(GONodeContext& ctx, DocContainer* container, const GEVRect& pageSize,
               const std::wstring& placedText, const GEVFont& style,
               const std::map<std::wstring, int>& properties, double bitmapScale,
               double thumbScale, int rotation = 0);
    ~GONodePage() override;

    void BuildVisuals(GONodeContext& ctx);
    // Below 1 no status icon, 1 the positive ball, 2 and above the cross.
    void SetStatus(GONodeContext& ctx, int status);
    int OpenInAcrobat();

    void OnOpen(GONodeContext& ctx, int argument) override { OpenInAcrobat(); }
    bool StartDrag(GONodeContext& ctx, const GEVPoint& p, int flags, int argument) override;
    void BuildMenu(QVXView& view, int argument, QVXPopupMenu& menu) override;
    bool OnMenuCommand(QVXView& view, int argument, int command) override;
    void DrawContent(GONodeContext& ctx, const GEVRect& clip) override;

    virtual void GetThumbRect(GEVRect& out) const;
    virtual void ScaleBy(GONodeContext& ctx, double factor);

    const GEVRect& PageRect() const { return page_; }
    double ThumbScale() const { return thumbScale_; }
    double BitmapScale() const { return bitmapScale_; }
    bool HasStatus() const { return status_ != nullptr; }
    const GEVRect& StatusRect() const { return statusRect_; }
    bool HasPlacedLabel() const { return placed_ != nullptr; }
    // The matrix the page's bitmap is rendered at: the bitmap scale, turned by the page's
    // rotation so that the thumbnail stands upright without changing the document.
    static void ThumbMatrix(int rotation, double scale, double m[6]);
    // A rendered thumbnail drawn into rect (its rows run bottom up in the tree's downward y, so
    // it is flipped about the rectangle's middle), and the selection frame around rect.
    static void DrawThumbBitmap(GEVDeviceContext& dc, GEVPageBitmap& bitmap, const GEVRect& rect);
    static void DrawSelectionFrame(GEVDeviceContext& dc, const GEVRect& rect);

private:
    std::unique_ptr<GORect> frame_;
    std::unique_ptr<GOLabel> placed_;
    GEVRect page_;
    std::unique_ptr<GOBitmap> status_;
    GEVRect statusRect_;
    int statusValue_ = 0;
    double bitmapScale_;
    double thumbScale_;
    std::wstring placedText_;
    GEVFont labelStyle_;
    DocContainer* container_;
    int rotation_;
};
