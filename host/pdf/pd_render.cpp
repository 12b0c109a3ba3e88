// Rendering: PDPageDrawContentsToMemory and the host's own page drawing.
#include "pdf/pd_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/host_entries.h"
#include "pdf/coded_grid.h"
#include "pdf/cos_doc.h"

namespace fphost {

namespace {

// Draws one page of the live document through the engine, either as finished pixels or as one
// plane of bytes per ink. For pixels, PDPageDrawContentsToMemory turns the caller's matrix and
// rectangles into a PageRenderRequest, renderPage checks it, and drawWithEngine does the engine
// work. For inks, PDPageGetInks fixes the number and order of the planes, and drawInkPlanes must
// arrive at the same set while drawing. Both drawing functions keep their engine calls inside one
// fz_try block and hand failures back as result codes. They share the engine context, so settings
// changed for one drawing are put back before it returns.
fz_colorspace* deviceSpace(fz_context* ctx, int n) {
    return n == 1 ? fz_device_gray(ctx) : n == 4 ? fz_device_cmyk(ctx) : fz_device_rgb(ctx);
}

// The engine's part of a rendering: only C calls and plain locals, errors become a result.
int drawWithEngine(CosDoc doc, int pageNumber, int pageObject, const PageRenderRequest& r,
                   unsigned char* buffer) {
    fz_context* ctx = fzContext();
    const int n = r.components;
    pdf_page* page = nullptr;
    fz_pixmap* target = nullptr;
    fz_pixmap* work = nullptr;
    fz_pixmap* converted = nullptr;
    fz_separations* seps = nullptr;
    fz_device* dev = nullptr;
    int result = 0;
    // The anti-aliasing levels belong to the shared context, not to this drawing, so the old ones
    // are kept here and restored in fz_always.
    const int oldText = fz_text_aa_level(ctx);
    const int oldGraphics = fz_graphics_aa_level(ctx);
    // fz_try is built on setjmp, and locals assigned inside it may hold stale values after an
    // error jump. fz_var keeps them current so that fz_always drops what was really created.
    fz_var(page);
    fz_var(target);
    fz_var(work);
    fz_var(converted);
    fz_var(seps);
    fz_var(dev);
    fz_try(ctx) {
        // Level 8 is full smoothing and 0 turns it off. The levels are set before the draw device
        // is made.
        fz_set_text_aa_level(ctx, r.smoothText ? 8 : 0);
        fz_set_graphics_aa_level(ctx, r.smoothLineArt ? 8 : 0);
        page = loadEnginePage(ctx, doc, pageNumber, pageObject);
        fz_rect media;
        fz_matrix pageCtm;
        pdf_page_transform(ctx, page, &media, &pageCtm);
        fz_matrix user = {static_cast<float>(r.matrix[0]), static_cast<float>(r.matrix[1]),
                          static_cast<float>(r.matrix[2]), static_cast<float>(r.matrix[3]),
                          static_cast<float>(r.matrix[4]), static_cast<float>(r.matrix[5])};
        // The engine runs pages in its own page space; undo that to start from user space.
        fz_matrix ctm = fz_concat(fz_invert_matrix(pageCtm), user);
        // An empty clip, such as the default of four zeros, stands for the whole bitmap. A caller
        // whose own rectangle came out empty must therefore not get this far, or it would draw
        // everything.
        fz_irect clip = {r.clip[0], r.clip[1], r.clip[2], r.clip[3]};
        if (fz_is_empty_irect(clip))
            clip = fz_make_irect(0, 0, r.width, r.height);
        // Keeps the copy loop below inside the buffer: a clip of (-5, 10, 700, 90) on a 600 by 800
        // bitmap becomes (0, 10, 600, 90).
        clip = fz_intersect_irect(clip, fz_make_irect(0, 0, r.width, r.height));

        // This pixmap wraps the caller's memory without an alpha channel. Dropping it later frees
        // the wrapper and leaves the buffer alone.
        target = fz_new_pixmap_with_data(ctx, deviceSpace(ctx, n), r.width, r.height, nullptr, 0,
                                         r.stride, buffer);
        if (r.overprintPreview) {
            // Overprint mixes inks only on a subtractive target that carries separations;
            // spot inks are composited into the process plates.
            seps = pdf_page_separations(ctx, page);
            // A page without separations still needs a separations object, even an empty one,
            // because its presence on the pixmap turns the engine's overprint simulation on.
            if (!seps)
                seps = fz_new_separations(ctx, 0);
            for (int i = 0; i < fz_count_separations(ctx, seps); ++i)
                fz_set_separation_behavior(ctx, seps, i, FZ_SEPARATION_COMPOSITE);
            // Transparent where nothing paints, so the caller's paper shows through below.
            work = fz_new_pixmap_with_bbox(ctx, fz_device_cmyk(ctx), clip, seps, 1);
            fz_clear_pixmap(ctx, work);
            dev = fz_new_draw_device(ctx, fz_identity, work);
        } else {
            // The plain path paints straight into the caller's buffer. Nothing is cleared first,
            // so what the buffer held stays visible wherever the page paints nothing.
            dev = fz_new_draw_device_with_bbox(ctx, fz_identity, target, &clip);
        }
        if (!r.smoothImage)
            fz_enable_device_hints(ctx, dev, FZ_DONT_INTERPOLATE_IMAGES);
        // No cookie is passed, so a run that has started cannot be aborted from outside.
        pdf_run_page_contents(ctx, page, dev, ctm, nullptr);
        if (r.annotations)
            pdf_run_page_annots(ctx, page, dev, ctm, nullptr);
        // Closing finishes the device's pending output, so it has to come before the samples of
        // work are read.
        fz_close_device(ctx, dev);
        if (work) {
            fz_pixmap* src = work;
            // A CMYK target with no spot channels left can take the plates as they are. Gray and
            // RGB targets need the conversion first.
            if (fz_pixmap_colorants(ctx, work) != n || fz_pixmap_spots(ctx, work) != 0) {
                converted = fz_clone_pixmap_area_with_different_seps(
                    ctx, work, nullptr, deviceSpace(ctx, n), nullptr, fz_default_color_params,
                    nullptr);
                src = converted;
            }
            // src covers exactly the clip rectangle with the target's components and alpha,
            // premultiplied: it is laid over what the buffer holds.
            const unsigned char* from = fz_pixmap_samples(ctx, src);
            const ptrdiff_t fromStride = fz_pixmap_stride(ctx, src);
            // This count includes alpha: for an RGB target sn is 4 and n is 3, so s[3] is the
            // pixel's coverage.
            const int sn = fz_pixmap_components(ctx, src);
            for (int y = clip.y0; y < clip.y1; ++y) {
                // The source starts at the corner of the clip while the buffer starts at pixel (0,
                // 0), hence the different row offsets.
                const unsigned char* s = from + (y - clip.y0) * fromStride;
                unsigned char* d = buffer + static_cast<ptrdiff_t>(y) * r.stride + clip.x0 * n;
                for (int x = clip.x0; x < clip.x1; ++x, s += sn, d += n) {
                    // keep is the share of the old pixel that remains. With alpha 128, a source
                    // value of 64 and an old value of 200, keep is 127, the old part is (200 * 127
                    // + 127) / 255 = 100, and the result is 164. Without an alpha channel keep is
                    // 0 and the pixel is simply replaced.
                    const int keep = 255 - (sn > n ? s[n] : 255);
                    for (int c = 0; c < n; ++c)
                        d[c] = static_cast<unsigned char>(s[c] + (d[c] * keep + 127) / 255);
                }
            }
        }
    }
    // Runs after success and after an error alike. The fz_drop functions accept null, so whatever
    // was not reached needs no test.
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, converted);
        fz_drop_pixmap(ctx, work);
        fz_drop_separations(ctx, seps);
        fz_drop_pixmap(ctx, target);
        fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
        fz_set_text_aa_level(ctx, oldText);
        fz_set_graphics_aa_level(ctx, oldGraphics);
    }
    fz_catch(ctx) {
        result = fz_caught(ctx) == FZ_ERROR_MEMORY ? kPDDrawNoMemory : kPDDrawError;
    }
    return result;
}

// A missing cabinet and a missing key both read as false.
bool cabBool(ASCab options, const char* key) {
    return options && ASCabGetBool(options, key, false);
}

} // namespace

// Bad arguments are raised as host errors, while failures inside the engine come back as the
// return value, so callers have to handle both.
int renderPage(PDPage page, const PageRenderRequest& request, unsigned char* buffer) {
    checkPage(page);
    if (!buffer || request.width <= 0 || request.height <= 0 ||
        request.stride < request.width * request.components)
        raise(genErrBadParm);
    const int number = enginePageNumber(page);
    // Throws away refusals left over from earlier engine work, so that the list read after drawing
    // belongs to this page.
    takeRefusedImages();
    const int result = drawWithEngine(page->doc->cos.get(), number, page->num, request, buffer);
    // The page is drawn without images the engine was kept from loading: said once each.
    static std::set<std::string> said;
    // The set lives as long as the process and is keyed by the message without its page number, so
    // the same refusal met again on another page stays silent.
    for (const std::string& refusal : takeRefusedImages())
        if (said.insert(refusal).second)
            std::fprintf(stderr, "fphost: warning: page %d: %s\n", number + 1, refusal.c_str());
    return result;
}

// On success the result is the number of bytes the bitmap takes, otherwise a kPDDraw code. Null or
// out-of-range arguments raise instead. The unnamed parameters, the cancel procedure among them,
// have no effect.
ASInt32 PDPageDrawContentsToMemory(PDPage page, CosObj, ASAtom colorSpace, ASInt32,
                                   ASInt32 drawFlags, ASInt32 bpc, ASCab options, ASInt32 rowAlign,
                                   void*, const ASRealMatrix* matrix, const ASRealRect* destRect,
                                   const ASRealRect* updateRect, char* buffer, ASInt32 bufferSize,
                                   ASCancelProc) {
    checkPage(page);
    const char* cs = ASAtomGetString(colorSpace);
    int n = !std::strcmp(cs, "DeviceGray")   ? 1
            : !std::strcmp(cs, "DeviceRGB")  ? 3
            : !std::strcmp(cs, "DeviceCMYK") ? 4
                                             : 0;
    if (n == 0 || bpc != 8)
        return kPDDrawUnsupported;
    if (!matrix || !destRect || !buffer)
        raise(genErrBadParm);
    // Sizes are rounded to the nearest pixel, so a width of 612.4 gives 612. The height is top
    // minus bottom because destRect has y pointing up, and a rectangle given upside down is
    // refused below.
    const long w = std::lround(destRect->right - destRect->left);
    const long h = std::lround(destRect->top - destRect->bottom);
    if (w <= 0 || h <= 0 || w > 100000 || h > 100000)
        raise(genErrBadParm);
    const long align = rowAlign > 0 ? rowAlign : 1;
    // Rounds the row length up to a multiple of align: 101 RGB pixels take 303 bytes, which become
    // 304 with an alignment of 4.
    const long stride = (w * n + align - 1) / align * align;
    // Computed in 64 bits because the largest accepted size runs to tens of billions of bytes.
    // Once bufferSize is known to cover it, need also fits the 32-bit return value.
    const long long need = static_cast<long long>(stride) * h;
    if (bufferSize < need)
        return kPDDrawNoMemory;

    PageRenderRequest r;
    r.components = n;
    r.width = static_cast<int>(w);
    r.height = static_cast<int>(h);
    r.stride = static_cast<int>(stride);
    // Device space has y up over destRect; pixel rows run down from its top.
    const double dl = destRect->left, dt = destRect->top;
    const double m[6] = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->tx, matrix->ty};
    // Flips y by using top - y' in place of y', which negates b and d. With the identity matrix
    // and a destRect from (0, 0) to (612, 792) this gives (1, 0, 0, -1, 0, 792), so user y 792
    // lands on row 0.
    r.matrix[0] = m[0];
    r.matrix[1] = -m[1];
    r.matrix[2] = m[2];
    r.matrix[3] = -m[3];
    r.matrix[4] = m[4] - dl;
    r.matrix[5] = dt - m[5];
    if (updateRect) {
        // Taking the smaller and larger edge accepts an updateRect whose sides are swapped.
        double x0 = std::min(updateRect->left, updateRect->right) - dl;
        double x1 = std::max(updateRect->left, updateRect->right) - dl;
        double y0 = dt - std::max(updateRect->top, updateRect->bottom);
        double y1 = dt - std::min(updateRect->top, updateRect->bottom);
        // Rounds outwards so that partly touched pixels are drawn too: a span from 10.3 to 20.2
        // covers pixels 10 up to, but not including, 21.
        r.clip[0] = static_cast<int>(std::floor(x0));
        r.clip[1] = static_cast<int>(std::floor(y0));
        r.clip[2] = static_cast<int>(std::ceil(x1));
        r.clip[3] = static_cast<int>(std::ceil(y1));
        // Has to return here, since drawWithEngine would take an empty clip as a request for the
        // whole page. The buffer stays untouched and the call counts as a success.
        if (r.clip[2] <= r.clip[0] || r.clip[3] <= r.clip[1])
            return static_cast<ASInt32>(need); // nothing to draw
    }
    // Options that are not given switch smoothing off, although the defaults in PageRenderRequest
    // have it on.
    r.smoothText = cabBool(options, "SmoothText");
    r.smoothLineArt = cabBool(options, "SmoothLineArt");
    r.smoothImage = cabBool(options, "SmoothImage");
    r.overprintPreview = cabBool(options, "DisplayOverPrintPreview");
    r.annotations = (drawFlags & 0x1) != 0;
    int rc;
    try {
        rc = renderPage(page, r, reinterpret_cast<unsigned char*>(buffer));
    } catch (const ASHostError& e) {
        // Errors that renderPage raises become return codes here, whereas the argument checks
        // above let theirs pass to the caller.
        return e.code() == genErrNoMemory ? kPDDrawNoMemory : kPDDrawError;
    }
    return rc == 0 ? static_cast<ASInt32>(need) : rc;
}

} // namespace fphost

namespace fphost {

namespace {

// The comparison is exact, so a separation named "cyan" counts as a spot ink.
bool isProcessName(const char* name) {
    for (const char* p : {"Cyan", "Magenta", "Yellow", "Black"})
        if (std::strcmp(name, p) == 0)
            return true;
    return false;
}

// The page's spot inks (process names and "All"/"None" are not spots), by the engine.
std::vector<std::string> spotInks(CosDoc doc, int pageNumber, int pageObject) {
    fz_context* ctx = fzContext();
    std::vector<std::string> out;
    pdf_page* page = nullptr;
    fz_separations* seps = nullptr;
    fz_var(page);
    fz_var(seps);
    // The inner block releases the page and the separations, then rethrows so that the failure
    // reaches the surrounding fzCall.
    fzCall(kPDDrawError, [&] {
        fz_try(ctx) {
            page = loadEnginePage(ctx, doc, pageNumber, pageObject);
            seps = pdf_page_separations(ctx, page);
            // A page without separations leaves seps null and the list empty. Names are added in
            // the engine's order, which later gives the order of the spot planes.
            for (int i = 0; seps && i < fz_count_separations(ctx, seps); ++i) {
                const char* name = fz_separation_name(ctx, seps, i);
                // drawInkPlanes applies the same test. If the two differed, its channel count
                // would not match the count the planes were sized for.
                if (name && !isProcessName(name) && std::strcmp(name, "All") != 0 &&
                    std::strcmp(name, "None") != 0)
                    out.emplace_back(name);
            }
        }
        fz_always(ctx) {
            fz_drop_separations(ctx, seps);
            fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
    });
    return out;
}

// Draws the page into a CMYK pixmap that carries every spot ink as its own channel (so
// overprint keeps the inks below), then splits the channels into planes.
int drawInkPlanes(CosDoc doc, int pageNumber, int pageObject, const double m[6], int w, int h,
                  unsigned char* planes, int inkCount) {
    fz_context* ctx = fzContext();
    pdf_page* page = nullptr;
    fz_separations* seps = nullptr;
    fz_pixmap* work = nullptr;
    fz_device* dev = nullptr;
    int result = 0;
    fz_var(page);
    fz_var(seps);
    fz_var(work);
    fz_var(dev);
    fz_try(ctx) {
        page = loadEnginePage(ctx, doc, pageNumber, pageObject);
        fz_rect media;
        fz_matrix pageCtm;
        pdf_page_transform(ctx, page, &media, &pageCtm);
        fz_matrix user = {static_cast<float>(m[0]), static_cast<float>(m[1]),
                          static_cast<float>(m[2]), static_cast<float>(m[3]),
                          static_cast<float>(m[4]), static_cast<float>(m[5])};
        fz_matrix ctm = fz_concat(fz_invert_matrix(pageCtm), user);
        seps = pdf_page_separations(ctx, page);
        if (!seps)
            seps = fz_new_separations(ctx, 0);
        for (int i = 0; i < fz_count_separations(ctx, seps); ++i) {
            const char* name = fz_separation_name(ctx, seps, i);
            bool spot = name && !isProcessName(name) && std::strcmp(name, "All") != 0 &&
                        std::strcmp(name, "None") != 0;
            // Spot inks get a channel each. The process names already have their plates in the
            // CMYK part, so they get no second one.
            fz_set_separation_behavior(ctx, seps, i,
                                       spot ? FZ_SEPARATION_SPOT : FZ_SEPARATION_DISABLED);
        }
        // There is no alpha channel, so the components are exactly the four plates plus the spots:
        // two spots give 6.
        work = fz_new_pixmap(ctx, fz_device_cmyk(ctx), w, h, seps, 0);
        fz_clear_pixmap(ctx, work); // no ink anywhere
        dev = fz_new_draw_device(ctx, fz_identity, work);
        pdf_run_page_contents(ctx, page, dev, ctm, nullptr);
        // Annotations are part of the ink planes in every case, while renderPage leaves the choice
        // to its caller.
        pdf_run_page_annots(ctx, page, dev, ctm, nullptr);
        fz_close_device(ctx, dev);
        const int n = fz_pixmap_components(ctx, work);
        // The planes buffer was measured for inkCount channels, so a larger n would write past its
        // end.
        if (n != inkCount)
            fz_throw(ctx, FZ_ERROR_GENERIC, "the page's inks changed while drawing");
        const unsigned char* s = fz_pixmap_samples(ctx, work);
        const ptrdiff_t stride = fz_pixmap_stride(ctx, work);
        // Planes follow one another without row padding. In a 10 by 5 drawing a plane is 50 bytes,
        // and ink 4 at x 3, y 2 is stored at 4 * 50 + 2 * 10 + 3 = 223.
        const size_t plane = static_cast<size_t>(w) * h;
        for (int y = 0; y < h; ++y) {
            const unsigned char* row = s + y * stride;
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < n; ++c)
                    planes[c * plane + static_cast<size_t>(y) * w + x] = row[x * n + c];
        }
        result = n;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, work);
        fz_drop_separations(ctx, seps);
        fz_drop_page(ctx, reinterpret_cast<fz_page*>(page));
    }
    fz_catch(ctx) {
        result = fz_caught(ctx) == FZ_ERROR_MEMORY ? kPDDrawNoMemory : kPDDrawError;
    }
    return result;
}

} // namespace

// Returns the full number of inks however few records were filled, so a call with null and 0 just
// counts them.
ASInt32 PDPageGetInks(PDPage page, PDPageInkRec* inks, ASInt32 maxInks) {
    checkPage(page);
    if (maxInks < 0 || (maxInks > 0 && !inks))
        raise(genErrBadParm);
    std::vector<std::string> names = {"Cyan", "Magenta", "Yellow", "Black"};
    for (auto& s : spotInks(page->doc->cos.get(), enginePageNumber(page), page->num))
        names.push_back(s);
    for (ASInt32 i = 0; i < maxInks && i < static_cast<ASInt32>(names.size()); ++i) {
        std::memset(&inks[i], 0, sizeof inks[i]);
        // Longer names are cut. The record was zeroed first and one byte is held back, so the name
        // stays terminated.
        names[i].copy(inks[i].name, sizeof inks[i].name - 1);
        // The four process inks lead the list, in the order of the CMYK channels.
        inks[i].isProcess = i < 4;
    }
    return static_cast<ASInt32>(names.size());
}

// Here the matrix must already lead to pixels with y down and row 0 at the top, since nothing is
// flipped. The planes follow the order of PDPageGetInks, and their number is the result on
// success.
ASInt32 PDPageDrawInksToMemory(PDPage page, const ASRealMatrix* matrix, ASInt32 width,
                               ASInt32 height, ASUns8* planes, ASSize_t planesSize,
                               ASCancelProc cancelProc, void* cancelData) {
    checkPage(page);
    if (!matrix || !planes || width <= 0 || height <= 0)
        raise(genErrBadParm);
    ASInt32 inks = PDPageGetInks(page, nullptr, 0);
    // Dividing avoids the overflow that inks * width * height could cause, and inks is at least 4.
    // For 6 inks at 100 by 50, 29999 bytes give 4999, then 49, which is below 50 and refused;
    // 30000 bytes pass.
    if (planesSize / static_cast<size_t>(inks) / static_cast<size_t>(width) <
        static_cast<size_t>(height))
        return kPDDrawNoMemory;
    if (cancelProc && cancelProc(cancelData))
        return kPDDrawCancelled;
    const double m[6] = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->tx, matrix->ty};
    int n = drawInkPlanes(page->doc->cos.get(), enginePageNumber(page), page->num, m, width, height,
                          planes, inks);
    // The caller is asked before and after drawing, not during it. A cancel at this point leaves
    // the finished planes in the buffer.
    if (n > 0 && cancelProc && cancelProc(cancelData))
        return kPDDrawCancelled;
    return n;
}

} // namespace fphost
