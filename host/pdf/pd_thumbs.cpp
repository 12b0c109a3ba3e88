// Entries of the "PDModel" table for page thumbnails: drawn pages of at most 106 pixels, stored
// as each page's Thumb image (DeviceRGB, or indexed over the caller's palette).
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/host_entries.h"
#include "pdf/cos_doc.h"
#include "pdf/pd_render.h"

namespace fphost {

namespace {

// Makes and removes the small page images stored under each page's Thumb key. For a range of
// pages, PDDocCreateThumbs acquires one page at a time and passes it to makeThumb, which measures
// the page, draws it through renderPage and stores the pixels as an image stream. With a palette
// from the caller, nearestIndices first reduces the RGB pixels to one byte each. Both entries
// check the range before touching a page and ask the cancel procedure ahead of each one, so
// stopping early leaves the pages already handled as they are.
constexpr double kThumbSide = 106.0;

fz_context* C() {
    return fzContext();
}

// Compares squared RGB distances to the entries 0 to hival inclusive, so lookup must hold (hival +
// 1) * 3 bytes. For a palette of black and pure red, the pixel (250, 10, 10) is 62700 from black
// and 225 from red, giving index 1.
std::string nearestIndices(const std::vector<unsigned char>& rgb, int hival, const ASUns8* lookup) {
    std::string out(rgb.size() / 3, '\0');
    for (size_t i = 0; i < out.size(); ++i) {
        int best = 0;
        long bestDist = LONG_MAX;
        for (int k = 0; k <= hival; ++k) {
            long d = 0;
            for (int c = 0; c < 3; ++c) {
                long diff = static_cast<long>(rgb[i * 3 + c]) - lookup[k * 3 + c];
                d += diff * diff;
            }
            // The strict comparison lets the lowest index win when palette entries are equally
            // near.
            if (d < bestDist) {
                bestDist = d;
                best = k;
            }
        }
        out[i] = static_cast<char>(best);
    }
    return out;
}

void makeThumb(PDPage page, int hival, const ASUns8* lookup) {
    CosDoc doc = page->doc->cos.get();
    const int number = enginePageNumber(page);
    fz_matrix pageCtm = fz_identity;
    fz_rect bounds = fz_empty_rect;
    // The page is loaded here for its geometry alone and dropped again, as renderPage loads it
    // anew for drawing.
    fzCall(cosErrGeneral, [&] {
        pdf_page* pg = loadEnginePage(C(), doc, number, page->num);
        fz_try(C()) {
            fz_rect media;
            pdf_page_transform(C(), pg, &media, &pageCtm);
            bounds = fz_bound_page(C(), reinterpret_cast<fz_page*>(pg));
        }
        fz_always(C()) {
            fz_drop_page(C(), reinterpret_cast<fz_page*>(pg));
        }
        fz_catch(C()) {
            fz_rethrow(C());
        }
    });
    const double side = std::max<double>(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
    // Fits the longer side to 106 pixels: a page of 612 by 792 becomes 82 by 106. A page without
    // extent keeps scale 1 and avoids the division by zero.
    const double scale = side > 0 ? kThumbSide / side : 1.0;
    // At least one pixel per side, as a very narrow page could round to 0, which renderPage
    // refuses.
    const int w = std::max(1, static_cast<int>(std::lround((bounds.x1 - bounds.x0) * scale)));
    const int h = std::max(1, static_cast<int>(std::lround((bounds.y1 - bounds.y0) * scale)));
    // renderPage expects a matrix from user space and undoes the engine's page transform itself,
    // so that transform has to be included. The scaling follows, and then the shift that brings
    // the corner of the bounds to pixel (0, 0).
    fz_matrix m =
        fz_concat(pageCtm, fz_scale(static_cast<float>(scale), static_cast<float>(scale)));
    m = fz_concat(m, fz_translate(static_cast<float>(-bounds.x0 * scale),
                                  static_cast<float>(-bounds.y0 * scale)));
    PageRenderRequest r;
    r.components = 3;
    r.width = w;
    r.height = h;
    r.stride = w * 3;
    const float mm[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    std::copy(mm, mm + 6, r.matrix);
    // Filled with white because renderPage draws over what the buffer holds. Annotations stay off
    // by default, so they do not appear in the thumbnail.
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3, 255);
    // Raised before any object is created, so a failed drawing leaves the page's existing Thumb in
    // place.
    if (int rc = renderPage(page, r, rgb.data()))
        raise(rc == kPDDrawNoMemory ? ASErrorCode{genErrNoMemory} : ASErrorCode{pdErrDrawFailed});

    CosObj attrs = CosNewDict(doc, false, 6);
    CosDictPutKeyString(attrs, "Width", CosNewInteger(doc, false, w));
    CosDictPutKeyString(attrs, "Height", CosNewInteger(doc, false, h));
    CosDictPutKeyString(attrs, "BitsPerComponent", CosNewInteger(doc, false, 8));
    CosDictPutKeyString(attrs, "Filter", CosNewName(doc, false, ASAtomFromString("FlateDecode")));
    std::string data;
    // Indices are stored in one byte, hence the limit of 255. Without a table, or with hival out
    // of range, the thumbnail falls back to plain RGB with no error.
    if (lookup && hival >= 0 && hival < 256) {
        CosObj cs = CosNewArray(doc, false, 4);
        CosArrayPut(cs, 0, CosNewName(doc, false, ASAtomFromString("Indexed")));
        CosArrayPut(cs, 1, CosNewName(doc, false, ASAtomFromString("DeviceRGB")));
        CosArrayPut(cs, 2, CosNewInteger(doc, false, hival));
        CosArrayPut(
            cs, 3,
            CosNewString(doc, false, reinterpret_cast<const char*>(lookup), (hival + 1) * 3));
        CosDictPutKeyString(attrs, "ColorSpace", cs);
        data = nearestIndices(rgb, hival, lookup);
    } else {
        CosDictPutKeyString(attrs, "ColorSpace",
                            CosNewName(doc, false, ASAtomFromString("DeviceRGB")));
        data.assign(rgb.begin(), rgb.end());
    }
    CosDictPutKeyString(PDPageGetCosObj(page), "Thumb", newEncodedStream(doc, data, attrs));
}

// Page numbers count from 0 and last is included. A document without pages refuses every range.
void checkRange(PDDoc doc, ASInt32 first, ASInt32 last) {
    ASInt32 n = PDDocGetNumPages(doc);
    if (first < 0 || last < first || last >= n)
        raise(pdErrBadPageNumber);
}

// Releases an acquired page on every path.
struct PageHold {
    PDPage page;
    ~PageHold() { PDPageRelease(page); }
};

} // namespace

void PDDocCreateThumbs(PDDoc doc, ASInt32 firstPage, ASInt32 lastPage, ASAtom colorSpace,
                       ASInt32 bpc, ASInt32 hival, const ASUns8* lookupTable,
                       ASCancelProc cancelProc, void* cancelData) {
    checkPDDoc(doc);
    checkRange(doc, firstPage, lastPage);
    if (std::string(ASAtomGetString(colorSpace)) != "DeviceRGB" || bpc != 8)
        raise(genErrBadParm);
    for (ASInt32 i = firstPage; i <= lastPage; ++i) {
        if (cancelProc && cancelProc(cancelData))
            return; // thumbnails made so far stay
        // Declared inside the loop, so each page is released before the next is acquired, also
        // when makeThumb raises.
        PageHold hold{PDDocAcquirePage(doc, i)};
        makeThumb(hold.page, hival, lookupTable);
    }
}

void PDDocDeleteThumbs(PDDoc doc, ASInt32 firstPage, ASInt32 lastPage, ASCancelProc cancelProc,
                       void* cancelData) {
    checkPDDoc(doc);
    checkRange(doc, firstPage, lastPage);
    for (ASInt32 i = firstPage; i <= lastPage; ++i) {
        if (cancelProc && cancelProc(cancelData))
            return;
        PageHold hold{PDDocAcquirePage(doc, i)};
        // Takes the entry out of the page dictionary and does nothing to the image object itself.
        CosDictRemoveKeyString(PDPageGetCosObj(hold.page), "Thumb");
    }
}

} // namespace fphost
