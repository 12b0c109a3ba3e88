// The compare window's page view: one compare page object that renders page A, page B or their
// difference in the display mode of the document set, its standing interaction handler (clicks,
// compare keys, dragging the page) and the clip boxes of a result file.
#pragma once

#include <memory>
#include <vector>

#include "toolui/cached_page.h"
#include "view/gev_gesture_handler.h"
#include "view/gev_grafic_object.h"
#include "view/qvx_tool_view.h"

class CMPConfigFile;
class CMPDocSet;
class DocContainer;
class GEVBitmap;
class GOLabel;

// The compare page ("DestPage"): bounds are boxA in view inches at the page origin (y down).
class GoCompPage : public GEVGraficObject {
public:
    GoCompPage(const GEVPoint& origin, CMPDocSet* docSet, CMPConfigFile* resultFile);
    ~GoCompPage() override;
    void Draw(GEVDeviceContext& dc, const GEVRect& update) override;
    bool TakesUpdateInDevicePixels() const override { return true; }
    void ClearCache();
    void UpdateBounds();
    // The difference threshold of the highlight palette: 4 with a result file, else 12.
    int Threshold() const;
    // The bitmaps of the display modes 3 to 5 made so far (tests).
    bool HasDifferenceBitmap(int mode) const { return diff_[mode - 3] != nullptr; }
    int Computations() const { return computations_; }
    // The raster shown last: rows as the page bitmaps keep them (bottom first).
    int RasterWidth() const { return rasterWidth_; }
    int RasterHeight() const { return rasterHeight_; }
    // The value (percent) of the difference raster shown last at a point of the view (view
    // inches); 0 outside it or without one.
    double DifferenceAt(const GEVPoint& p) const;
    // Renders both pages over the whole compared box at the zoom (pixels per point) and
    // computes their difference: the raster (rows bottom first) or null.
    const uint8_t* RenderDifference(double zoom);

private:
    const uint8_t* raster(int width, int height, const double area[4]);
    // Renders page A (or its partner page B over the same place) over the area (points of A),
    // pw x ph pixels; true when it was rendered again.
    enum class Side : bool { PageA, PartnerB };
    bool renderSide(Side side, const double area[4], double zoom, int pw, int ph);
    GEVPoint origin_;
    CMPDocSet* docSet_;
    CMPConfigFile* resultFile_;
    CachedPage pageA_;
    CachedPage pageB_;
    std::unique_ptr<GEVBitmap> diff_[3];
    uint8_t palette_[256 * 3];
    std::vector<uint8_t> flipped_; // the result file's raster in the bitmaps' row order
    int computations_ = 0;
    int rasterWidth_ = 0;
    int rasterHeight_ = 0;
    GEVRect rasterArea_; // view inches of the raster
};

// The difference readout: while the button is held in a difference mode, the value under the
// mouse ("%4.1f", percent of the raster's scale) follows it as a label; the view scrolls when
// the mouse leaves it.
class CMPDeltaE : public GEVGestureHandler {
public:
    CMPDeltaE();
    ~CMPDeltaE() override;
    void Start(QVXView& view, GoCompPage* page, const GEVPoint& at);
    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonUp(QVXView& view, const GEVPoint& p, int modifiers) override;
    void OnTimer(QVXView& view) override;
    void Draw(QVXView& view) override;
    bool Pressed() const { return held_; }
    // The label's text of the last drawing.
    const std::wstring& Readout() const { return readout_; }

private:
    GEVPoint point_;
    GoCompPage* page_ = nullptr;
    std::unique_ptr<GOLabel> label_;
    std::wstring readout_;
};

class CMPView : public QVXToolView {
public:
    CMPView(wxWindow* parent, GEVNotify* owner);

    void SetDocuments(DocContainer* container, CMPDocSet* docSet, CMPConfigFile* resultFile);
    void Rebuild();
    void UpdatePage();
    void ClearCache();
    // Whether the clip-box outlines already shown go before the result file's are added.
    enum class ClipBoxes : bool { Added, Replaced };
    // Outlines of the result file's clip boxes over the page.
    void AddClipBoxes(CMPConfigFile* resultFile, const double pageBox[4], ClipBoxes boxes);
    bool GoToHostPage(int page);
    // The selected point (view page units) in points of page A, then "ShowSelPoint".
    void ShowSelPoint(const GEVPoint& p, int modifiers);
    const GEVPoint& SelectedPoint() const { return selected_; }
    GoCompPage* Page() const { return page_; }
    CMPDeltaE& Readout() { return *deltaE_; }

    void GetExtent(GEVRect& r) override;
    void DrawContent(const GEVRect& pending) override;

private:
    GEVPoint origin_{0.5, 0.5};
    GoCompPage* page_ = nullptr;
    GEVPoint selected_;
    std::unique_ptr<CMPDeltaE> deltaE_;
    CMPDocSet* docSet_ = nullptr;
    CMPConfigFile* resultFile_ = nullptr;
    DocContainer* container_ = nullptr;
};

// The view's standing handler: a click selects a point (Alt while zoomed drags the page), keys
// zoom, measure, page and switch the display mode through the owner.
class CMPEventHandler : public QVXToolViewHandler {
public:
    explicit CMPEventHandler(CMPView* view);
    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;

private:
    CMPView* view_;
};
