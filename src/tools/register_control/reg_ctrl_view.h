// The register control window's view: the page pairs of a document in one column, each the page
// behind (turned as the printed sheet turns) under the front page, which is drawn on a white
// ground with the view's transparency; its page objects and its standing key and mouse handler.
// Units are view inches (page points / 72) with y growing downward. Viewing changes no document:
// a rotated page is shown upright through its object matrix.
#pragma once

#include <memory>
#include <string>

#include "fpsdk/pd_types.h"
#include "toolui/render_page.h"
#include "view/gev_grafic_object.h"
#include "view/qvx_tool_view.h"

class PDFTool;
class GOLabel;

// One page of a pair ("SKPage", property "Ord" = page index + 1); not selectable.
class GoSKPage : public GEVGraficObject {
public:
    // position: the top-left corner of the page's CropBox in the view; mirrorType of a back
    // page: 0 left to right, 1 top to bottom, 2 not turned (front pages are never turned).
    enum class Side : bool { Back, Front };
    GoSKPage(GEVDeviceContext& dc, const GEVPoint& position, PDDoc doc, const std::wstring& label,
             Side side, int mirrorType, int page);
    ~GoSKPage() override;

    // update: view inches.
    void Draw(GEVDeviceContext& dc, const GEVRect& update) override;
    // update: the object's own coordinates (inches of the page's own space, y up).
    void DrawPage(GEVDeviceContext& dc, const GEVRect& update);

    void SetTransparency(int transparency) { transparency_ = transparency; }
    int Transparency() const { return transparency_; }
    // The white ground's alpha: 255 - transparency / 2.
    int Alpha() const { return int(255 - transparency_ * 0.5); }
    void SetShowLabel(bool show) { showLabel_ = show; }
    bool ShowLabel() const { return showLabel_; }
    bool IsFront() const { return front_; }
    int PageIndex() const { return page_; }
    // The page box as shown: upright CropBox in inches (x, y, w, h).
    const GEVRect& PageBox() const { return box_; }
    const GOLabel* Label() const { return label_.get(); }

private:
    int transparency_ = 0;
    bool front_;
    GEVRect box_;
    GEVRect ownBox_; // the CropBox in the page's own (unturned) space, inches
    std::unique_ptr<GOLabel> label_;
    bool showLabel_ = true;
    PDDoc doc_;
    int page_;
    RenderPage renderer_;
};

class RegCtrlView : public QVXToolView {
public:
    // doc: the document shown (held for the view's life); null takes the host's active one.
    RegCtrlView(wxWindow* parent, GEVNotify* owner, PDDoc doc);
    ~RegCtrlView() override;

    void Rebuild();
    void SetSideMode(int mode) { sideMode_ = mode; }
    void SetMirrorMode(int mode) { mirrorMode_ = mode; }
    int SideMode() const { return sideMode_; }
    int MirrorMode() const { return mirrorMode_; }
    void SetTransparency(int transparency);
    int Transparency() const { return transparency_; }
    void SetShowPageNumbers(bool show);
    // Inches; used in head-to-foot mode from the next rebuild.
    void SetVerticalShift(double inches) { verticalShift_ = inches; }
    double VerticalShift() const { return verticalShift_; }
    // Scrolls the front object of the page to the view's origin when none of it is visible.
    void ShowPage(int page);
    void SetCurrentPage(int page) { ShowPage(page); }
    // The letter keys of the view: F, L, M, Z whatever the modifiers.
    virtual bool HandleKey(const GEVKeyRecord& key);
    PDDoc Document() const { return doc_; }
    // The flip from view inches to page space of the objects' extent: (1, 0, 0, -1, 0, h).
    const GEVMatrix& PageMatrix() const { return pageMatrix_; }

    // The tallest visible object's bounds (the first of equal ones), (0.5, 0.5, 5, 5) when
    // none is visible: what the fit zooms fit.
    void GetZoomExtent(GEVRect& r) override;
    void DrawContent(const GEVRect& pending) override;
    // A context-menu command for the point goes to the object under it that takes it.
    bool OnMenuCommand(const GEVPoint& p, int command) override;
    // The object under the point is told the menu opens (it may select itself); the view adds
    // no entries of its own. True: the menu is the view's.
    bool FillContextMenu(const GEVPoint& p, QVXPopupMenu& menu) override;

private:
    void AddPagePair(int front, int back, GEVPoint& p, PDFTool& boxes);

    int sideMode_ = 0;
    int mirrorMode_ = 0;
    int transparency_ = 0;
    double verticalShift_ = 0;
    PDDoc doc_ = nullptr;
    GEVPoint start_{0.5, 0.5};
    GEVMatrix pageMatrix_;
};

// The view's standing handler: Alt-drag pans a zoomed view; F, L, M and Z, Ctrl + and Ctrl -.
class RegEventHandler : public GEVPanningHandler {
public:
    explicit RegEventHandler(RegCtrlView* view);
    ~RegEventHandler() override;
    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;

private:
    RegCtrlView* view_;
};
