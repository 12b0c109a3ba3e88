// RenderPage draws a page of a host document into a view framework drawing context, from the
// page-bitmap cache or rendered directly into a temporary bitmap. Rectangles are in the
// context's page units: inches of the page's own space (y up, 1 unit = 72 points).
#pragma once

#include "fpsdk/pd_types.h"
#include "view/gev_types.h"

class FormsPDFManager;
class GEVDeviceContext;
struct CachedBmpEntry;

class RenderPage {
public:
    RenderPage() = default;
    virtual ~RenderPage() = default;

    // Whether a page is drawn from the page-bitmap cache (made there when missing) or rendered
    // for the update rectangle alone.
    enum class PageCache { Bypass, Use };

    // Page counted from 1; alpha 0 to 255.
    void DrawPage(GEVDeviceContext& dc, PDDoc doc, int page, const GEVRect& update, int alpha,
                  PageCache pageCache);
    // Renders the update rectangle at the context's zoom and draws it: the host's result
    // (below 1 a failure, traced; the page background is drawn then), or 0 when no bitmap
    // could be made.
    int DrawPageDirect(GEVDeviceContext& dc, PDDoc doc, int page, const GEVRect& update, int alpha);

    // True: a bitmap just put into the cache is drawn in a later paint (the context's
    // deferred-render bit 2 is set), false: at once.
    bool deferCacheDraw = true;
    // Not owned; when set, its placed mark forms are hidden while the page is rendered.
    FormsPDFManager* marks = nullptr;

    // The cache's transform for a zoom: points to device pixels, y down.
    static void CacheTransform(double zoom, double out[6]);
    // Draws a cache entry's bitmap over the page's crop box.
    static void DrawCachedEntry(GEVDeviceContext& dc, const CachedBmpEntry& entry, int alpha);
};
