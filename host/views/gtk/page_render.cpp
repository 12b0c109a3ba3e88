// Rendering for the views: pages through the PDF layer's drawing entry into cairo surfaces and
// pixbufs, and Cos form XObjects drawn into a page view.
#include "views/gtk/page_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/host.h"
#include "core/host_entries.h"
#include "core/host_objects.h"
#include "pdf/cos_doc.h"
#include "pdf/fz_engine.h"
#include "views/gtk/window_parts.h"

namespace fphost {

namespace {

// Draws the page's crop box at `zoom`, turned by its rotation, into an RGB buffer (rows padded
// to 4 bytes, top first).
bool drawToRGB(PDPage page, double zoom, int w, int h, std::vector<unsigned char>& rgb,
               int& stride) {
    ASFixedRect box;
    PDPageGetCropBox(page, &box);
    stride = (w * 3 + 3) & ~3;
    rgb.assign(static_cast<size_t>(stride) * static_cast<size_t>(h), 0xFF);
    double m[6];
    pageToDeviceMatrix(box, PDPageGetRotate(page), zoom, m);
    // The drawing entry's device space has its y axis up.
    ASRealMatrix dm{static_cast<float>(m[0]), static_cast<float>(-m[1]),
                    static_cast<float>(m[2]), static_cast<float>(-m[3]),
                    static_cast<float>(m[4]), static_cast<float>(h - m[5])};
    ASRealRect dest{0, static_cast<float>(h), static_cast<float>(w), 0};
    constexpr ASInt32 kNoFlags = 0, kNoDrawFlags = 0, kBitsPerComponent = 8, kRowAlign = 4;
    ASInt32 n = PDPageDrawContentsToMemory(
        page, CosNewNull(), ASAtomFromString("DeviceRGB"), kNoFlags, kNoDrawFlags,
        kBitsPerComponent, nullptr, kRowAlign, nullptr, &dm, &dest, &dest,
        reinterpret_cast<char*>(rgb.data()), static_cast<ASInt32>(rgb.size()), nullptr);
    return n > 0;
}

} // namespace

void pageToDeviceMatrix(const ASFixedRect& box, int rotate, double zoom, double m[6]) {
    double l = box.left / 65536.0, b = box.bottom / 65536.0, r = box.right / 65536.0,
           t = box.top / 65536.0, z = zoom;
    // x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5; the page turns clockwise by its rotation.
    switch (((rotate % 360) + 360) % 360) {
    case 90:
        m[0] = 0, m[1] = z, m[2] = z, m[3] = 0, m[4] = -z * b, m[5] = -z * l;
        break;
    case 180:
        m[0] = -z, m[1] = 0, m[2] = 0, m[3] = z, m[4] = z * r, m[5] = -z * b;
        break;
    case 270:
        m[0] = 0, m[1] = -z, m[2] = -z, m[3] = 0, m[4] = z * t, m[5] = z * r;
        break;
    default:
        m[0] = z, m[1] = 0, m[2] = 0, m[3] = -z, m[4] = -z * l, m[5] = z * t;
    }
}

cairo_surface_t* renderPageSurface(PDPage page, double zoom) {
    if (!page)
        return nullptr;
    ASFixedRect box;
    PDPageGetCropBox(page, &box);
    double bw = (box.right - box.left) / 65536.0, bh = (box.top - box.bottom) / 65536.0;
    if (PDPageGetRotate(page) % 180 != 0)
        std::swap(bw, bh);
    int w = static_cast<int>(std::ceil(bw * zoom));
    int h = static_cast<int>(std::ceil(bh * zoom));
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
        const std::unique_ptr<_t_ASPathName> name(newPathName(path));
        doc = PDDocOpen(name.get(), ASGetDefaultFileSys(), nullptr, true);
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

namespace {

// Runs a form XObject's contents, fitted with its (transformed) bounding box to a rectangle of
// w x h pixels, into an RGBA pixmap of pw x ph that holds the part of that rectangle from
// (ox, oy). Only engine calls and plain locals inside the engine frame.
fz_pixmap* drawForm(pdf_document* pdf, pdf_obj* form, int w, int h, int ox, int oy, int pw,
                    int ph) {
    fz_context* ctx = fzContext();
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    pdf_processor* proc = nullptr;
    ASErrorCode code = 0;
    fz_try(ctx) {
        fz_rect bbox = pdf_dict_get_rect(ctx, form, PDF_NAME(BBox));
        fz_matrix m = pdf_dict_get_matrix(ctx, form, PDF_NAME(Matrix));
        fz_rect r = fz_transform_rect(bbox, m);
        if (fz_is_empty_rect(r))
            fz_throw(ctx, FZ_ERROR_GENERIC, "form without an area");
        // Form space -> its box in user space -> the pixmap, y down.
        fz_matrix fit = fz_make_matrix(w / (r.x1 - r.x0), 0, 0, -h / (r.y1 - r.y0),
                                       -r.x0 * w / (r.x1 - r.x0), r.y1 * h / (r.y1 - r.y0));
        fz_matrix ctm = fz_concat(fz_concat(m, fit), fz_translate(-ox, -oy));
        pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), pw, ph, nullptr, 1);
        fz_clear_pixmap(ctx, pix);
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        proc = pdf_new_run_processor(ctx, dev, ctm, "View", nullptr, nullptr, nullptr);
        // The resources come before the content stream, whatever the header's names say.
        pdf_process_contents(ctx, proc, pdf, pdf_dict_get(ctx, form, PDF_NAME(Resources)), form,
                             nullptr);
        pdf_close_processor(ctx, proc);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) {
        pdf_drop_processor(ctx, proc);
        fz_drop_device(ctx, dev);
    }
    fz_catch(ctx) {
        code = fzErrorCode(ctx, pdErrDrawFailed);
        fz_drop_pixmap(ctx, pix);
        pix = nullptr;
    }
    if (code)
        throw ASHostError(code);
    return pix;
}

} // namespace

namespace gtk {

void AVPageViewDrawCosObj(AVPageView pageView, CosObj xobject, const AVDevRect* rect) {
    PageView& pv = PageView::from(pageView);
    Views::instance().requireUI();
    if (!rect)
        fphost::raise(genErrBadParm);
    CosDoc cdoc = nullptr;
    pdf_obj* form = objOf(xobject, &cdoc);
    fz_context* ctx = fzContext();
    bool isForm = false;
    fzCall(cosErrGeneral, [&] {
        isForm = pdf_is_stream(ctx, form) &&
                 pdf_name_eq(ctx, pdf_dict_get(ctx, form, PDF_NAME(Subtype)), PDF_NAME(Form));
    });
    if (!isForm)
        fphost::raise(cosErrExpectedStream);
    int x = std::min(rect->left, rect->right), y = std::min(rect->top, rect->bottom);
    int w = std::abs(rect->right - rect->left), h = std::abs(rect->bottom - rect->top);
    if (w <= 0 || h <= 0 || w > 1000000 || h > 1000000)
        fphost::raise(genErrBadParm);
    // Only the part of the rectangle on the canvas is drawn: a zoomed-in form may be far larger.
    cairo_surface_t* shown = pv.shownImage();
    if (!shown)
        return;
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + w, cairo_image_surface_get_width(shown));
    int y1 = std::min(y + h, cairo_image_surface_get_height(shown));
    if (x1 <= x0 || y1 <= y0)
        return;
    int pw = x1 - x0, ph = y1 - y0;
    fz_pixmap* pix = drawForm(cdoc->pdf, form, w, h, x0 - x, y0 - y, pw, ph);
    // Premultiplied RGBA from the engine into premultiplied ARGB for cairo.
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_surface_flush(img);
    unsigned char* dst = cairo_image_surface_get_data(img);
    int ds = cairo_image_surface_get_stride(img);
    const unsigned char* src = fz_pixmap_samples(ctx, pix);
    int ss = static_cast<int>(fz_pixmap_stride(ctx, pix));
    for (int row = 0; row < ph; ++row) {
        auto out = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(row) * ds);
        const unsigned char* in = src + static_cast<size_t>(row) * ss;
        for (int col = 0; col < pw; ++col)
            out[col] = (uint32_t(in[4 * col + 3]) << 24) | (uint32_t(in[4 * col]) << 16) |
                       (uint32_t(in[4 * col + 1]) << 8) | in[4 * col + 2];
    }
    cairo_surface_mark_dirty(img);
    fz_drop_pixmap(ctx, pix);
    cairo_t* cr = pv.beginDraw();
    if (cr) {
        cairo_set_source_surface(cr, img, x0, y0);
        cairo_paint(cr);
        pv.endDraw(cr);
    }
    cairo_surface_destroy(img);
}

} // namespace gtk

} // namespace fphost
