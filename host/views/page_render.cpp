// Rendering for the views: pages through the PDF layer's drawing entry into cairo surfaces and
// pixbufs, and Cos form XObjects drawn into a page view.
#include "views/page_view.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"

namespace fphost {

namespace {

// Draws the page's crop box at `zoom` into an RGB buffer (rows padded to 4 bytes, top first).
bool drawToRGB(PDPage page, double zoom, int w, int h, std::vector<unsigned char>& rgb,
               int& stride) {
    ASFixedRect box;
    PDPageGetCropBox(page, &box);
    stride = (w * 3 + 3) & ~3;
    rgb.assign(static_cast<size_t>(stride) * static_cast<size_t>(h), 0xFF);
    ASRealMatrix m{static_cast<float>(zoom),
                   0,
                   0,
                   static_cast<float>(zoom),
                   static_cast<float>(-box.left / 65536.0 * zoom),
                   static_cast<float>(-box.bottom / 65536.0 * zoom)};
    ASRealRect dest{0, static_cast<float>(h), static_cast<float>(w), 0};
    ASInt32 n = PDPageDrawContentsToMemory(
        page, CosNewNull(), ASAtomFromString("DeviceRGB"), 0, 0, 8, nullptr, 4, nullptr, &m, &dest,
        &dest, reinterpret_cast<char*>(rgb.data()), static_cast<ASInt32>(rgb.size()), nullptr);
    return n > 0;
}

} // namespace

cairo_surface_t* renderPageSurface(PDPage page, double zoom) {
    if (!page)
        return nullptr;
    ASFixedRect box;
    PDPageGetCropBox(page, &box);
    int w = static_cast<int>(std::ceil((box.right - box.left) / 65536.0 * zoom));
    int h = static_cast<int>(std::ceil((box.top - box.bottom) / 65536.0 * zoom));
    if (w <= 0 || h <= 0 || w > 20000 || h > 20000)
        return nullptr;
    std::vector<unsigned char> rgb;
    int stride = 0;
    bool ok = false;
    try {
        ok = drawToRGB(page, zoom, w, h, rgb, stride);
    } catch (const ASHostError& e) {
        g_warning("page rendering failed: host error 0x%08X", static_cast<unsigned>(e.code()));
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    int dstride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto row = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * dstride);
        const unsigned char* src = rgb.data() + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            // A page that failed to render shows white, with the failure reported above.
            uint32_t r = ok ? src[3 * x] : 255, g = ok ? src[3 * x + 1] : 255,
                     b = ok ? src[3 * x + 2] : 255;
            row[x] = (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

GdkPixbuf* renderFirstPageToPixbuf(const std::string& path, int pixels) {
    PDDoc doc = nullptr;
    GdkPixbuf* pb = nullptr;
    try {
        doc = PDDocOpen(newPathName(path), ASGetDefaultFileSys(), nullptr, true);
        PDPage page = PDDocAcquirePage(doc, 0);
        ASFixedRect box;
        PDPageGetCropBox(page, &box);
        double w = (box.right - box.left) / 65536.0, h = (box.top - box.bottom) / 65536.0;
        double zoom = pixels / std::max(w, h);
        int pw = std::max(1, static_cast<int>(std::lround(w * zoom)));
        int ph = std::max(1, static_cast<int>(std::lround(h * zoom)));
        std::vector<unsigned char> rgb;
        int stride = 0;
        if (drawToRGB(page, zoom, pw, ph, rgb, stride)) {
            pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, pw, ph);
            int ps = gdk_pixbuf_get_rowstride(pb);
            guchar* px = gdk_pixbuf_get_pixels(pb);
            for (int y = 0; y < ph; ++y)
                std::memcpy(px + static_cast<size_t>(y) * ps,
                            rgb.data() + static_cast<size_t>(y) * stride,
                            static_cast<size_t>(pw) * 3);
        }
        PDPageRelease(page);
    } catch (const ASHostError&) {
        // null: the caller reports the icon as not loadable
    }
    if (doc)
        PDDocClose(doc);
    return pb;
}

} // namespace fphost

namespace fphost {

void AVPageViewDrawCosObj(AVPageView pageView, CosObj, const AVDevRect* rect) {
    PageView::from(pageView);
    Views::instance().requireUI();
    if (!rect)
        fphost::raise(genErrBadParm);
    fphost::raise(genErrNotImplemented);
}

} // namespace fphost
