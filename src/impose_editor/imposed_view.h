// The editor's sheet view: the imposed result's surfaces side by side (front, then back), each
// with its cut blocks, placed pages (numbered) and marks, in a zoomable, scrollable page view.
// Units are view inches with y growing downward, as the editor's own run lays the sheets out;
// GetSurfacePoint maps back into the written sheet's PDF space (y up). Placed content pages are
// selectable by their "PlacedOrd" (logical page + 1); the selected page is drawn highlighted and
// its description goes to the owner's status text.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "jobticket/impo_output_rec.h"
#include "view/gev_go_list.h"
#include "view/gev_grafic_object.h"
#include "view/qvx_view.h"

class GEVNotify;
class GEVZoomRect;
class GOMarkDlgt;
class GOPageDlgt;
class GOSurfaceDlgt;
class TapeMeasure;

// One surface of a sheet ("Surface"; properties "Surface" its index in the view, "Sheet" the
// 0-based overall sheet number, "Side" 1 front or 2 back). Not selectable.
class GOImpoSurface : public GEVGraficObject {
public:
    // box: the frame of the surface's objects, in the result's space (points, x1 y1 x2 y2);
    // the surface's coordinates are measured from it. medium: the press sheet in the same
    // space, drawn white under the objects (none: the frame is the sheet). origin: where the
    // upper left corner of the union of both lies in the view.
    GOImpoSurface(const ImpoSurfaceRec& surface, const double box[4], const double medium[4],
                  const GEVPoint& origin, int index, int sheet, int side);
    void Draw(GEVDeviceContext& dc, const GEVRect& update) override;

    // A point of the view in the surface's PDF space (inches, y up, from the lower left corner
    // of the surface as a written sheet has it; the view's run has y growing downward).
    GEVPoint ToSurface(const GEVPoint& view) const;
    // A rectangle of the result's space (points, x1 y1 x2 y2) in the view.
    GEVRect ToView(const double r[4]) const;
    const ImpoSurfaceRec& Surface() const { return surface_; }
    // The press sheet as drawn, in view inches.
    GEVRect MediumRect() const { return ToView(medium_); }

private:
    const ImpoSurfaceRec& surface_;
    double box_[4];
    double medium_[4];
    GEVPoint origin_; // the view position of the surface box's upper left corner
};

// One placed object of a surface: a content page ("PlacedPage", property "PlacedOrd") or a
// mark ("Mark"). Pages are selectable.
class GOPlacedObject : public GEVGraficObject {
public:
    GOPlacedObject(const PlacedObjectRec& placed, const GEVRect& bounds, int surface);
    void Draw(GEVDeviceContext& dc, const GEVRect& update) override;
    void DrawSelection(GEVDeviceContext& dc) override;

    const PlacedObjectRec& Placed() const { return placed_; }
    bool IsMark() const { return placed_.markFlag != 0 || placed_.fileIndex >= 0; }
    // 0 opaque to 255 see-through: the fill of content pages.
    void SetTransparency(int transparency) { transparency_ = transparency; }
    // What a mark paints, in view inches; without elements the mark shows as its outline.
    void SetElements(std::vector<GEVRect> elements) { elements_ = std::move(elements); }
    const std::vector<GEVRect>& Elements() const { return elements_; }

private:
    const PlacedObjectRec& placed_;
    int transparency_ = 0;
    std::vector<GEVRect> elements_;
};

class ImposedView : public GEVGoList, public QVXView {
public:
    // owner: receives the selection's description ("SetStatusText", field 0); may be null.
    explicit ImposedView(wxWindow* parent, GEVNotify* owner = nullptr);
    ~ImposedView() override;

    // Takes a copy of the result and rebuilds the graphic objects (the selection is dropped).
    void SetResult(const ImpoOutputRec& result);
    const ImpoOutputRec& GetResult() const { return result_; }
    // The number of surfaces shown.
    int GetSurfaceCount() const;

    // The delegates stay the frame's; the view only calls them.
    void SetMarkDelegate(GOMarkDlgt* delegate) { markDelegate_ = delegate; }
    void SetPageDelegate(GOPageDlgt* delegate) { pageDelegate_ = delegate; }
    void SetSurfaceDelegate(GOSurfaceDlgt* delegate) { surfaceDelegate_ = delegate; }
    GOMarkDlgt* MarkDelegate() const { return markDelegate_; }
    GOPageDlgt* PageDelegate() const { return pageDelegate_; }
    GOSurfaceDlgt* SurfaceDelegate() const { return surfaceDelegate_; }

    // Identifiers of the selected objects ("Surface:index:placed"), appended to out.
    void GetSelection(std::vector<std::wstring>& out) const;
    // Selects again the objects of such a list that the rebuilt view still has.
    void RestoreSelection(const std::vector<std::wstring>& ids);
    // Selects the placed page whose "PlacedOrd" is page + 1 (0-based page number), scrolls it
    // into sight and reports it; false when no surface places that page.
    bool SelectPlacedPage(int page);
    // The placed page selected first, or null.
    const GOPlacedObject* SelectedPlacedPage() const;
    // Selects the object under a page point (a click) and reports it.
    GEVGraficObject* SelectAt(const GEVPoint& p, int modifiers);
    // The page point in the coordinates of the surface under it, in inches (the frame takes
    // times 72 for points); a point beside every surface maps through the nearest one. False
    // when the view shows no surface.
    bool GetSurfacePoint(const GEVPoint& p, GEVPoint& out) const;
    // The surface object under a page point (or the nearest), null without surfaces.
    const GOImpoSurface* SurfaceAt(const GEVPoint& p) const;

    void SetTransparency(int transparency);
    int GetTransparency() const { return transparency_; }
    void StartZoomRect();
    void StartTapeMeasure();
    // The whole result in sight (zoom mode 4), now or, before the view has a size, as soon
    // as it has one.
    void ZoomToFit();
    bool FitPending() const { return fitPending_; }
    // The description of the selection as last reported.
    const std::wstring& SelectionInfo() const { return info_; }

    void GetZoomExtent(GEVRect& r) override;
    void DrawContent(const GEVRect& pending) override;
    // The object under the point is selected; over a sheet that offers variants the menu gets
    // one check item per variant (ids from kVariantFirstId), which choose it through the
    // surface delegate.
    bool OnMenuCommand(const GEVPoint& p, int command) override;
    bool FillContextMenu(const GEVPoint& p, QVXPopupMenu& menu) override;
    // Far above the ids the text table hands its keys (one per key from 10000), inside the
    // frame's command range.
    static constexpr int kVariantFirstId = 19500;

private:
    void Rebuild();
    void ReportSelection();
    void OnViewSize(wxSizeEvent& event);

    ImpoOutputRec result_;
    GEVNotify* owner_;
    GOMarkDlgt* markDelegate_ = nullptr;
    GOPageDlgt* pageDelegate_ = nullptr;
    GOSurfaceDlgt* surfaceDelegate_ = nullptr;
    std::vector<GOImpoSurface*> surfaces_;
    int transparency_ = 0;
    bool fitPending_ = false;
    int menuSheet_ = 0;
    std::vector<std::wstring> menuVariants_;
    std::wstring info_;
    std::unique_ptr<GEVZoomRect> zoom_;
    std::unique_ptr<TapeMeasure> tape_;
};

// Rebuilds the sheet view from a result.
namespace SheetViewer {
void Create(ImposedView* view, const ImpoOutputRec* result);
}
