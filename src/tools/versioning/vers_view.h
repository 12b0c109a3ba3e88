// The versioning window's page view: one page object that shows a page of the version set in
// the display type of the set (the master, the compared version, each version over its base,
// the two base parts, or the difference of the two base parts in grey or in the highlight
// colour), and the view's standing interaction handler (zoom, measure, page and display-type
// keys, dragging the page while zoomed in).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tools/versioning/vers_engine.h"
#include "toolui/cached_page.h"
#include "view/gev_grafic_object.h"
#include "view/qvx_tool_view.h"

class GEVBitmap;
class PDFTool;
class VersionData;

// The version page ("DestPage"): bounds are the reference box in view inches at the origin
// (y down); the six pictures of the set are cached renders, the two difference images are
// made from pictures 5 and 6.
class GoVersionPage : public GEVGraficObject {
public:
    GoVersionPage(const GEVPoint& origin, VersionData* data);
    ~GoVersionPage() override;
    void Draw(GEVDeviceContext& dc, const GEVRect& update) override;
    bool TakesUpdateInDevicePixels() const override { return true; }
    // Renders of the master side (1, 3, 5) and of the compared side (2, 4, 6).
    void DropCaches(VersEngine::ViewPages sides);
    void DropDifferenceImages();
    // Per pixel the summed RGB difference of the two renders, at most 255.
    void ComputeDifference(int width, int height, const uint8_t* first, const uint8_t* second);
    // Entries 0 to 6 white, the rest the model's highlight colour.
    void BuildPalette();
    void UpdateBounds();

    // For tests: the difference buffer, the palette, and whether a picture holds a render.
    const uint8_t* Difference() const { return difference_.data(); }
    int DiffWidth() const { return diffWidth_; }
    int DiffHeight() const { return diffHeight_; }
    const uint8_t* Palette() const { return palette_.data(); }
    bool HasRender(int picture) const;
    bool HasDifferenceImage(int type) const;
    // The picture drawn last (1 to 8; 0: nothing was drawn).
    int ShownType() const { return shownType_; }

private:
    bool render(int picture, const double area[4], double zoom, int width, int height);
    // The reference box (points) of the current page.
    void referenceBox(double box[4]) const;

    GEVPoint origin_;
    VersionData* data_;
    std::array<CachedPage, 6> caches_;
    std::unique_ptr<GEVBitmap> greyImage_;
    std::unique_ptr<GEVBitmap> colourImage_;
    std::vector<uint8_t> difference_;
    int diffWidth_ = 0;
    int diffHeight_ = 0;
    std::array<uint8_t, 256 * 3> palette_{};
    int paletteColour_ = -1;
    int shownType_ = 0;
};

class VersView : public QVXToolView {
public:
    VersView(wxWindow* parent, GEVNotify* owner);

    // Binds the model (not owned; null lets go) and fits the page.
    void SetVersionData(VersionData* data);
    void CreatePage();
    // The current page's reference box again, the extent and a full redraw.
    void UpdatePage();
    // True when the page changed.
    bool GoToPage(int page);
    GoVersionPage* Page() const { return page_; }

    void DrawContent(const GEVRect& pending) override;

private:
    GEVPoint margin_{0.5, 0.5};
    GoVersionPage* page_ = nullptr;
    VersionData* data_ = nullptr;
};

// The view's standing handler: keys zoom, measure, and change the page or the display type
// through the frame; Alt while zoomed in drags the page.
class VersEventHandler : public QVXToolViewHandler {
public:
    using QVXToolViewHandler::QVXToolViewHandler;
    bool OnKeyDown(QVXView& view, const GEVKeyRecord& key) override;
    bool OnMouseMove(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonDown(QVXView& view, const GEVPoint& p, int modifiers) override;
    bool OnButtonUp(QVXView&, const GEVPoint&, int) override { return false; }
};
