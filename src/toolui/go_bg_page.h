// GoBGPage: the graphic object that shows one page of a host document as the background of an
// editor view (the destination pages of the marks editor and the page-assembly tool derive
// from it). It places a page box with its top-left corner at a view position, draws the page
// rectangle and renders the content over it. Object units are inches of the upright page, y up;
// the object matrix turns them into the view's y-down inches. A rotated page is shown upright
// through its display matrix: the document is never changed to show it.
#pragma once

#include <string>

#include "fpsdk/pd_types.h"
#include "toolui/render_page.h"
#include "view/gev_grafic_object.h"

class GoBGPage : public GEVGraficObject {
public:
    // Places the named box of the upright page (with the document services' fallbacks:
    // CropBox, then MediaBox).
    GoBGPage(const GEVPoint& position, PDDoc doc, int32_t pageIndex, const char* boxName);
    ~GoBGPage() override = default;

    // The box in points: bounds, matrix and outline.
    void SetPageRect(const double box[4]);
    // The update rectangle in device pixels.
    void Draw(GEVDeviceContext& dc, const GEVRect& update) override;
    bool TakesUpdateInDevicePixels() const override { return true; }
    // The update rectangle in object units.
    void DrawPageContent(GEVDeviceContext& dc, const GEVRect& update, int alpha);

    const GEVRect& pageBounds() const { return pageBounds_; }
    // Below this many square inches at the view's zoom (500 x 72 x 72 device pixels) a page
    // goes through the bitmap cache, larger ones are rendered for the update area alone.
    static bool UsesCache(const GEVRect& bounds, double zoom);

protected:
    // Page points to the upright page's points, asked at every draw: the page's /Rotate turned
    // here (the destination pages of the editors ask their forms manager instead).
    virtual void DisplayMatrix(double out[6]) const;

    GEVPoint position_;
    GEVRect pageBounds_;
    GEVMatrix second_;
    PDDoc doc_;
    int32_t pageIndex_;
    double display_[6] = {1, 0, 0, 1, 0, 0};
    RenderPage renderer_;
};
