// View images and thumbnails: pages rendered by the host into small RGB images kept in the
// page's "KRVS_Tools" ("ViewImage", "ViewThumb"), page areas rendered into a caller's buffer,
// removing the images again and replacing a page by its own image.
#include "pdf/doc/pdf_tool.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/any_progress.h"
#include "base/fixed_point.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/image_attrs.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/page_render.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/stream_data.h"
#include "pdf/cos/tools_record.h"
#include "pdf/doc/pdf_tool_util.h"

using namespace cosnames;

namespace {

// Stands behind the page, and is the colour keyed out, when the caller passes no background.
const uint8_t kWhite[3] = {255, 255, 255};
// The thumbnails' background, keyed out like white on other view images.
const uint8_t kThumbColour[3] = {252, 242, 247};

// Scales and shifts without turning or skewing. DoubleToFixed turns each value into 16.16 fixed
// point, the number form of the PDF library's matrices.
ASFixedMatrix fixedMatrix(double a, double d, double e, double f) {
    return ASFixedMatrix{DoubleToFixed(a), 0, 0, DoubleToFixed(d), DoubleToFixed(e),
                         DoubleToFixed(f)};
}

// Moves a stream entry of the dictionary to another key; other values stay where they are.
void moveStream(CosObj dict, const char* from, const char* to) {
    // A value already under the target key is overwritten, so the order in which callers move
    // streams matters. If the source key holds no stream, the target keeps what it had.
    CosObj value = dictGet(dict, from);
    if (!isStream(value))
        return;
    CosDictPutKeyString(dict, to, value);
    CosDictRemoveKeyString(dict, from);
}

// Writes each value repeat times in a row. The thumbnail colour gives 252 242 247 with repeat 1,
// and 252 252 242 242 247 247 with repeat 2: the lowest and highest value per component that a
// "Mask" array needs.
CosObj intArray(CosDoc doc, const uint8_t* values, int count, int repeat) {
    CosObj array = CosNewArray(doc, false, count * repeat);
    for (int i = 0; i < count * repeat; ++i)
        CosArrayPut(array, i, CosNewInteger(doc, false, values[i / repeat]));
    return array;
}

} // namespace

// Turns the renderer's code into yes or no: above zero is success, anything else adds a warning if
// there is a list to take it. pdfRenderViewImage also passes 0 itself for a page without any area
// to draw.
bool pdfReportDrawResult(AnyInfo* info, int32_t result) {
    if (result > 0)
        return true;
    if (info) {
        const char* text = "PageDrawContentsToBuffer unknown error";
        switch (result) {
        case 0:
            text = "PageDrawContentsToBuffer not supported on this platform";
            break;
        case -1:
            text = "PageDrawContentsToBuffer insufficient memory error";
            break;
        case -2:
            text = "PageDrawContentsToBuffer PDFLib drawing error";
            break;
        case -3:
            text = "PageDrawContentsToBuffer platform device error";
            break;
        // Codes below -3 keep the "unknown error" text set above.
        default:
            break;
        }
        info->addMessage(kInfoWarning, 223, text, kInfoMergeEqual);
    }
    return false;
}

// Sizes a bitmap from the crop box, draws the page into it, wraps the pixels in an image stream
// and stores that as "ViewImage". The page's dictionary is touched only after a successful render,
// so a failed one leaves an earlier image in place.
bool pdfRenderViewImage(CosDoc doc, PDPage page, double resolution, int maxPix,
                        const uint8_t* background, AnyInfo* info, BackgroundKey key) {
    const double s = resolution / 72;
    CosObj pageObj = PDPageGetCosObj(page);
    ASFixedRect crop;
    pdfGetPageCropBox(pageObj, &crop);
    const double left = crop.left / 65536.0, bottom = crop.bottom / 65536.0;
    const double cw = (crop.right - crop.left) / 65536.0;
    const double ch = (crop.top - crop.bottom) / 65536.0;
    // Adding 0.5 before the cut rounds to the nearest pixel. A crop box of 595 by 842 points at 36
    // dpi has s = 0.5 and becomes 298 by 421 pixels.
    int w = static_cast<int>(std::trunc(cw * s + 0.5));
    int h = static_cast<int>(std::trunc(ch * s + 0.5));
    if (w < h && h >= maxPix) {
        // The short side is worked out first because it needs the long side's old value. With
        // maxPix 512, 1000 by 2000 pixels become 256 by 512.
        w = static_cast<int>(std::trunc(static_cast<double>(maxPix) * w / h + 0.5));
        h = maxPix;
    } else if (w >= h && w > maxPix) {
        // Square pages are scaled here too. A thin strip can lose its short side: 2000 by 1 pixels
        // at maxPix 512 gives 0.256 + 0.5, cut to 0, which the size check below refuses.
        h = static_cast<int>(std::trunc(static_cast<double>(maxPix) * h / w + 0.5));
        w = maxPix;
    }
    // An empty crop box or resolution leaves nothing to render: the renderer's "not supported".
    if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0)
        return pdfReportDrawResult(info, 0);
    // The scale comes from the rounded pixel size, not from s, so the crop box still fills the
    // bitmap to its edges after rounding or the maxPix limit. A box from x = 10 to 110 drawn 200
    // pixels wide gets scale 2 and offset -20: 10 lands on 0, 110 on 200.
    const ASFixedMatrix matrix = fixedMatrix(w / cw, h / ch, -left * w / cw, -bottom * h / ch);
    // With Always, a null background still gives a keyed image, on white. With another key value,
    // only a background passed in is keyed out.
    const bool keyed = key == BackgroundKey::Always || background;
    const uint8_t* colour = background ? background : kWhite;
    // Room for rows padded to a multiple of four bytes, plus one spare row. For w = 5 a row needs
    // 15 bytes, 16 when padded, and gets 20.
    std::vector<uint8_t> buffer((static_cast<size_t>(3) * w + 6) / 4 * 4 *
                                (static_cast<size_t>(h) + 1));
    const ASInt32 result = pdfDrawPageToBuffer(page, &matrix, &crop, 3, w, h, colour,
                                               {.smooth = true, .overprintPreview = true},
                                               buffer.data(), buffer.size());
    if (!pdfReportDrawResult(info, result))
        return false;
    // The stream takes the first w * h * 3 bytes of the buffer, so the rows must follow each other
    // there without padding. The spare bytes behind them stay out of the image.
    const size_t length = static_cast<size_t>(w) * h * 3;
    ImageAttrs attrs;
    pdfInitImageAttrs(&attrs);
    attrs.width = w;
    attrs.height = h;
    attrs.bits = 8;
    attrs.colorSpaceAtom = atom("DeviceRGB");
    attrs.filter = CosNewName(doc, false, atom("FlateDecode"));
    attrs.length = static_cast<ASUns32>(length);
    CosObj dict = pdfNewImageDict(doc, &attrs, ASAtomNull, 3, ImageFilter::Translated);
    if (keyed) {
        CosDictPutKeyString(dict, "Background", intArray(doc, colour, 3, 1));
        // In PDF an array under "Mask" is a colour key: pixels whose components all lie within the
        // ranges are not painted. Page content that comes out in exactly the background colour
        // turns transparent as well.
        CosDictPutKeyString(dict, "Mask", intArray(doc, colour, 3, 2));
    }
    CosObj image = pdfNewStreamFromBytes(doc, buffer.data(), length, StreamBytes::Decoded, dict);
    CosObj tools = pdfToolsRecordMade(doc, pageObj, {.indirect = true, .sizeHint = 4});
    CosDictPutKeyString(tools, "ViewImage", image);
    return true;
}

// Draws straight into the caller's memory and stores nothing in the document. The rectangle runs
// left, bottom, right, top, and neither its width nor its height may be zero, since both scales
// divide by them.
bool PDFTool::renderPageArea(int32_t n, const double rect[4], int width, int height, int components,
                             uint8_t* buffer, size_t size, PageDrawing drawing) {
    if (!doc_)
        return false;
    const double a = width / (rect[2] - rect[0]);
    const double d = height / (rect[3] - rect[1]);
    const ASFixedMatrix matrix = fixedMatrix(a, d, -rect[0] * a, -rect[1] * d);
    // The members of ASFixedRect run left, top, right, bottom, so rect[3] comes before rect[2].
    const ASFixedRect update{DoubleToFixed(rect[0]), DoubleToFixed(rect[3]), DoubleToFixed(rect[2]),
                             DoubleToFixed(rect[1])};
    // White paper: full light for gray and RGB, no ink for CMYK and more.
    const uint8_t value = components < 4 ? 255 : 0;
    const uint8_t paper[4] = {value, value, value, value};
    ASInt32 result = -2;
    DURING
    PageHolder page(doc_, n);
    result = pdfDrawPageToBuffer(page.get(), &matrix, &update, components, width, height, paper,
                                 drawing, buffer, size);
    HANDLER
    reportPDFLibError(ERRORCODE);
    // A raised error is treated as the renderer's own drawing error, so the code below has just
    // one kind of failure to handle.
    result = -2;
    END_HANDLER
    if (result > 0)
        return true;
    // The general warning is added only while the list holds no error, so it does not trail behind
    // a more exact message.
    if (info_ && !info_->hasErrors())
        pdfReportDrawResult(info_, result);
    return false;
}

// Renders the pages one by one through pdfRenderViewImage. A page that cannot be drawn turns the
// answer false but does not stop the run, and count tells how many images were stored.
bool PDFTool::makeViewImages(int32_t first, int32_t last, int32_t* count, double resolution,
                             int maxPix, const uint8_t* background, AnyProgress* progress,
                             AnyAbort* abort) {
    if (count)
        *count = 0;
    if (!doc_)
        return false;
    if (maxPix < 100)
        maxPix = 100;
    const int32_t from = progress ? progress->spanBegin : 0;
    const int32_t to = progress ? progress->spanEnd : 100;
    // Held in 64 bits so that a wide range cannot overflow. An empty range gives 0 or less, but
    // then the loop that divides by it does not run.
    const int64_t total = static_cast<int64_t>(last) - first + 1;
    // A page the renderer must not be handed refuses the run before any page is changed.
    if (!checkPagesNesting(first, last))
        return false;
    return hostFrame(false, [&] {
        bool result = true;
        CosDoc cos = PDDocGetCosDoc(doc_);
        const int32_t pages = PDDocGetNumPages(doc_);
        for (int32_t o = first; o <= last; ++o) {
            {
                PageHolder page(doc_, o);
                if (page.get()) {
                    CosObj tools = dictGet(page.obj(), "KRVS_Tools");
                    // A dictionary shared with the next page would carry this page's image there.
                    if (o != pages - 1 && CosObjGetType(tools) == CosDict) {
                        // Looking one page ahead separates a run of neighbours: if pages 0, 1 and
                        // 2 share a dictionary, 0 and 1 get copies and 2 keeps the original. The
                        // next page may lie beyond last and is still kept clear of this page's
                        // image.
                        PageHolder next(doc_, o + 1);
                        if (CosObjEqual(dictGet(next.obj(), "KRVS_Tools"), tools))
                            CosDictPutKeyString(page.obj(), "KRVS_Tools", pdfCopyDict(cos, tools));
                    }
                    if (pdfRenderViewImage(cos, page.get(), resolution, maxPix, background, info_,
                                           BackgroundKey::Always)) {
                        if (count)
                            ++*count;
                    } else {
                        result = false;
                    }
                }
            }
            // Counts the finished page: four pages in a span of 20 to 60 report 30, 40, 50 and 60.
            if (progress)
                progress->setProgress(static_cast<int32_t>(
                    from + (o - first + 1) * static_cast<int64_t>(to - from) / total));
            // Checked between pages, so a page is either finished or not begun. An abort alone
            // does not turn the answer false.
            if (isAborted(abort))
                break;
        }
        return result;
    });
}

// Borrows makeViewImages, which writes only to "ViewImage". A first pass parks the real view image
// under "ViewSave" and puts the old thumbnail in its place, the second renders, and the third
// moves the results to their proper keys.
bool PDFTool::makeThumbnailImages(int32_t first, int32_t last, int32_t* count, double resolution,
                                  const uint8_t* background, AnyProgress* progress,
                                  AnyAbort* abort) {
    if (count)
        *count = 0;
    if (!doc_)
        return false;
    // Pages may share one dictionary: park its view image once, or the second pass would park
    // the thumbnail over it.
    std::vector<CosObj> parked;
    const bool ready = eachPage(first, last, [&](const PageHolder& page) {
        CosObj tools = dictGet(page.obj(), "KRVS_Tools");
        if (CosObjGetType(tools) != CosDict)
            return;
        bool seen = false;
        for (CosObj d : parked)
            seen = seen || CosObjEqual(d, tools);
        if (seen)
            return;
        parked.push_back(tools);
        // The view image has to leave before the thumbnail takes over its key, or it would be
        // overwritten.
        moveStream(tools, "ViewImage", "ViewSave");
        moveStream(tools, "ViewThumb", "ViewImage");
    });
    if (!ready)
        return false;
    // The answer is kept, not returned at once, because the keys must be moved back even after a
    // failed or aborted run.
    const bool result =
        makeViewImages(first, last, count, resolution, 512, background, progress, abort);
    const bool restored = eachPage(first, last, [](const PageHolder& page) {
        CosObj tools = dictGet(page.obj(), "KRVS_Tools");
        if (CosObjGetType(tools) != CosDict)
            return;
        // The reverse order of the first pass: "ViewImage" has to be vacated before the parked
        // image returns. On a page with a dictionary of its own, a failed render thus leaves the
        // old thumbnail in place.
        moveStream(tools, "ViewImage", "ViewThumb");
        moveStream(tools, "ViewSave", "ViewImage");
    });
    return restored && result;
}

// The unnamed ThumbSwitch has no effect here. Without the tint a null background goes down, which
// makeViewImages turns into white, keyed out all the same.
bool PDFTool::makeThumbnails(int32_t first, int32_t last, int32_t* count, double resolution,
                             ThumbBackground background, ThumbSwitch, AnyProgress* progress,
                             AnyAbort* abort) {
    return makeThumbnailImages(first, last, count, resolution,
                               background == ThumbBackground::Tinted ? kThumbColour : nullptr,
                               progress, abort);
}

bool PDFTool::makeThumbnails(int32_t first, int32_t last, int32_t* count, double resolution,
                             ThumbBackground background, AnyProgress* progress, AnyAbort* abort) {
    return makeThumbnails(first, last, count, resolution, background, ThumbSwitch::Off, progress,
                          abort);
}

// Separation images go together with the view images; removing thumbnails alone keeps them.
bool PDFTool::removeViewImages(int32_t first, int32_t last, ViewImages which) {
    return removeViewImagesEx(first, last, which,
                              which.images ? SeparationImages::Removed : SeparationImages::Kept);
}

bool PDFTool::removeViewImagesEx(int32_t first, int32_t last, ViewImages which,
                                 SeparationImages separations) {
    return eachPage(first, last, [&](const PageHolder& page) {
        CosObj pageObj = page.obj();
        CosObj tools = dictGet(pageObj, "KRVS_Tools");
        if (CosObjGetType(tools) == CosDict) {
            if (which.images)
                pdfDictRemove(tools, "ViewImage");
            if (which.thumbnails)
                pdfDictRemove(tools, "ViewThumb");
            if (separations == SeparationImages::Removed)
                pdfDictRemove(tools, "ViewSeps");
            // A dictionary left empty is dropped from the page, while entries other than the three
            // above keep it alive.
            if (pdfDictSize(tools) == 0)
                pdfDictRemove(pageObj, "KRVS_Tools");
        }
        // "Thumb" is the PDF standard's own thumbnail entry on the page, so it goes even when the
        // page has no "KRVS_Tools".
        if (which.thumbnails)
            pdfDictRemove(pageObj, "Thumb");
    });
}

// Makes a stored image the page's whole content. It renders nothing itself: a page without a
// stored image stays unchanged and the answer is false.
bool PDFTool::rasterisePage(int32_t n) {
    if (!doc_)
        return false;
    return hostFrame(false, [&] {
        bool done = false;
        PageHolder page(doc_, n);
        CosObj pageObj = page.obj();
        CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj tools = dictGet(pageObj, "KRVS_Tools");
        CosObj image = dictGet(tools, "ViewImage");
        // Falls back from view image to thumbnail to the standard "Thumb". Only a missing entry
        // leads on to the next; a value that is no stream ends the search without a change.
        if (CosObjGetType(image) == CosNull)
            image = dictGet(tools, "ViewThumb");
        if (CosObjGetType(image) == CosNull)
            image = dictGet(pageObj, "Thumb");
        if (isStream(image)) {
            // The images show the crop box: placed over a larger media box they would be
            // stretched and then cropped.
            ASFixedRect crop;
            pdfGetPageCropBox(pageObj, &crop);
            const double x0 = crop.left / 65536.0, y0 = crop.bottom / 65536.0;
            const double x1 = crop.right / 65536.0, y1 = crop.top / 65536.0;
            // A standard thumbnail may leave out the entries that make it an image XObject.
            CosObj attrs = CosStreamDict(image);
            if (!dictKnown(attrs, "Subtype")) {
                CosDictPutKeyString(attrs, "Type", CosNewName(cos, false, atom("XObject")));
                CosDictPutKeyString(attrs, "Subtype", CosNewName(cos, false, atom("Image")));
            }
            CosObj resources = CosNewDict(cos, true, 2);
            CosObj xobjects = CosNewDict(cos, false, 1);
            CosDictPutKeyString(xobjects, "Im0", image);
            CosDictPutKeyString(resources, "XObject", xobjects);
            CosObj procSet = CosNewArray(cos, false, 2);
            CosArrayPut(procSet, 0, CosNewName(cos, false, atom("PDF")));
            CosArrayPut(procSet, 1, CosNewName(cos, false, atom("ImageC")));
            CosDictPutKeyString(resources, "ProcSet", procSet);
            std::string text;
            // An image XObject paints the unit square, so the matrix stretches it over the crop
            // box. For a box from (10, 20) to (110, 220) the line reads 100.000 0 0 200.000 10.000
            // 20.000 cm.
            appendFormat(text, "%.3lf 0 0 %.3lf %.3lf %.3lf cm\n/Im0 Do\n", x1 - x0, y1 - y0, x0,
                         y0);
            CosObj contents = pdfNewTextStream(cos, text, StreamPacking::Plain);
            CosDictPutKeyString(pageObj, "Resources", resources);
            CosDictPutKeyString(pageObj, "Contents", contents);
            // The stored images show the former content and are no longer needed; the one now
            // drawn stays reachable through the new "Resources".
            pdfDictRemove(pageObj, "KRVS_Tools");
            PDPageNotifyContentsDidChangeEx(page.get(), true);
            done = true;
        }
        return done;
    });
}
