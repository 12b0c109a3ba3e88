// Page geometry: boxes with their fall-backs, rotation, user unit, whole-page transformations
// that move content, annotations, patterns, report marks and boxes together, and the painted
// bounding box.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/any_info.h"
#include "base/fixed_point.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "pdf/content/bbox_parse.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_res_obj.h"
#include "pdf/cos/pdf_view_image.h"
#include "pdf/cos/pdf_xobject.h"
#include "pdf/doc/page_upright.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// transformPage walks this list to move the boxes. A box that neither the page nor an ancestor
// carries is skipped there, so that it goes on falling back to the moved CropBox or MediaBox
// instead of becoming an entry of its own.
const char* const kBoxNames[] = {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"};

// The bounding box of the four corners of r under m.
void transformRect(const double m[6], const double r[4], double out[4]) {
    // All four corners are mapped, because a turn or a mirror swaps which corner is lowest. Under
    // the matrix 0 1 -1 0 100 0 the rectangle 0 0 50 20 becomes 80 0 100 50. The order of the two
    // corners in r does not matter, and out comes back with its low corner first.
    const double xs[4] = {r[0], r[2], r[0], r[2]};
    const double ys[4] = {r[1], r[1], r[3], r[3]};
    out[0] = out[1] = 1e300;
    out[2] = out[3] = -1e300;
    for (int i = 0; i < 4; ++i) {
        const double x = m[0] * xs[i] + m[2] * ys[i] + m[4];
        const double y = m[1] * xs[i] + m[3] * ys[i] + m[5];
        out[0] = std::min(out[0], x);
        out[1] = std::min(out[1], y);
        out[2] = std::max(out[2], x);
        out[3] = std::max(out[3], y);
    }
}

bool rectsNear(const double a[4], const double b[4], double tolerance) {
    // The tolerance holds for each edge on its own and is inclusive, so one edge that is off by
    // more is enough for false.
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

CosObj rectArray(CosDoc doc, const double r[4]) {
    CosObj a = CosNewArray(doc, false, 4);
    for (int i = 0; i < 4; ++i)
        CosArrayPut(a, i, pdfNewNumber(doc, r[i]));
    return a;
}

// The box array itself (through the Parent chain), or null.
CosObj ownBox(CosObj page, const char* name) {
    // Anything other than an array counts as absent, which lets getPageBox go on to its next
    // fall-back.
    CosObj v = pdfGetInheritedKey(page, atom(name));
    return CosObjGetType(v) == CosArray ? v : CosNewNull();
}

// Concatenates the transformation to the Matrix of a form or pattern stream or dictionary.
void concatTo(CosObj obj, const double m[6]) {
    PDFResObj res(ASAtomNull, obj);
    res.concatMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
}

// Patterns live in the page's default space: they follow the transformation.
void transformPatterns(CosDoc doc, CosObj pageObj, const double m[6]) {
    // Resources may sit on an ancestor of the page, so they are looked up through the Parent
    // chain.
    CosObj resources = pdfGetInheritedKey(pageObj, atom("Resources"));
    CosObj patterns = dictGet(resources, "Pattern");
    if (CosObjGetType(patterns) != CosDict || pdfDictSize(patterns) == 0)
        return;
    // Forms without resources of their own draw with the page's; they keep them.
    CosObj xobjects = dictGet(resources, "XObject");
    // This has to run before any pattern is changed: a form without Resources takes its patterns
    // from the page, and the dictionary it is given here is built from the page's entries. Forms
    // that already have Resources are left alone.
    for (const PDFEntry& e : pdfEntries(xobjects)) {
        if (CosObjGetType(e.value) != CosStream ||
            !pdfNameIs(dictGet(e.value, "Subtype"), "Form") || dictKnown(e.value, "Resources"))
            continue;
        // The new dictionary is shallow: the categories are taken over as they are, and only
        // XObject is rebuilt.
        CosObj copy = CosNewDict(doc, false, pdfDictSize(resources));
        for (const PDFEntry& r : pdfEntries(resources)) {
            if (CosNameValue(r.key) != atom("XObject")) {
                CosDictPut(copy, CosNameValue(r.key), r.value);
                continue;
            }
            // Form XObjects are left out of the rebuilt category. The form receiving the copy is
            // itself listed there, and with it its resources would lead back to itself.
            CosObj images = CosNewDict(doc, false, 4);
            for (const PDFEntry& x : pdfEntries(r.value))
                if (!pdfNameIs(dictGet(x.value, "Subtype"), "Form"))
                    CosDictPut(images, CosNameValue(x.key), x.value);
            // When the page's XObject category holds nothing but forms, the copy gets no XObject
            // entry at all.
            if (pdfDictSize(images) > 0)
                CosDictPut(copy, CosNameValue(r.key), images);
        }
        pdfDictPut(e.value, "Resources", copy);
    }
    for (const PDFEntry& e : pdfEntries(patterns)) {
        CosObj pattern = e.value;
        // An indirect pattern may be used by other pages too, so this page gets a clone under the
        // same name, and the matrix is changed in the clone. A direct pattern belongs to this
        // dictionary alone and is changed in place.
        if (CosObjIsIndirect(pattern)) {
            // The copy cache is opened and closed around each single clone, and the catch closes
            // it before passing the error on, so it is not left open on either path.
            pdfBeginCopyCache(doc);
            try {
                pattern = pdfCloneObject(doc, pattern);
            } catch (...) {
                pdfEndCopyCache();
                throw;
            }
            pdfEndCopyCache();
            CosDictPut(patterns, CosNameValue(e.key), pattern);
        }
        // The cm operator that transformPage puts into the content does not reach patterns, since
        // a pattern's Matrix maps to the default space and not to the current one. Hence the
        // matrix is changed here.
        if (pdfIsDictOrStream(pattern))
            concatTo(pattern, m);
    }
}

} // namespace

// Fills rect even when it returns false: the result only tells whether the page or an ancestor
// carries the named box. A missing box reads as the CropBox, and without that as the MediaBox.
// Asking for the TrimBox of a page with only MediaBox 0 0 612 792 gives those numbers and false.
bool PDFTool::getPageBox(int32_t n, const char* box, double rect[4]) {
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    if (!doc_)
        return false;
    bool own = false;
    if (!hostFrame([&] {
            PageHolder page(doc_, n);
            CosObj v = ownBox(page.obj(), box);
            own = CosObjGetType(v) == CosArray;
            if (!own && std::strcmp(box, "CropBox") != 0)
                v = ownBox(page.obj(), "CropBox");
            if (CosObjGetType(v) != CosArray)
                v = ownBox(page.obj(), "MediaBox");
            if (CosObjGetType(v) == CosArray && CosArrayLength(v) == 4)
                pdfGetRect(v, rect);
        })) {
        // An error may strike after rect was partly filled, so it is cleared again before the
        // failure is reported.
        rect[0] = rect[1] = rect[2] = rect[3] = 0;
        return false;
    }
    return own;
}

bool PDFTool::getShownPageBox(int32_t n, const char* box, double rect[4]) {
    const bool own = getPageBox(n, box, rect);
    if (std::strcmp(box, "MediaBox") == 0)
        return own;
    // With media 0 0 600 800 a box of -10 -10 610 500 is shown as 0 0 600 500. The index i % 2
    // picks the low media edge of the same axis and 2 + i % 2 the high one.
    double media[4];
    getPageBox(n, "MediaBox", media);
    // Edge by edge, as readers cut it: a box wholly outside the media shrinks onto its border.
    for (int i = 0; i < 4; ++i)
        rect[i] = std::min(std::max(rect[i], media[i % 2]), media[2 + i % 2]);
    return own;
}

// Accepts the two corners in either order and stores them sorted. Setting the MediaBox has a side
// effect: the forms listed under the page's Separations get their BBox widened, so that they are
// not clipped inside larger media.
bool PDFTool::setPageBox(int32_t n, const char* box, const double rect[4]) {
    return eachPage(n, n, [&](const PageHolder& page) {
        ASFixedRect fixed;
        fixed.left = DoubleToFixed(std::min(rect[0], rect[2]));
        fixed.right = DoubleToFixed(std::max(rect[0], rect[2]));
        fixed.bottom = DoubleToFixed(std::min(rect[1], rect[3]));
        fixed.top = DoubleToFixed(std::max(rect[1], rect[3]));
        PDPageSetBox(page.get(), atom(box), fixed);
        if (std::strcmp(box, "MediaBox") == 0) {
            CosObj pageObj = page.obj();
            CosObj seps = dictGet(dictGet(pageObj, "KRVS_Tools"), "Separations");
            CosObj xobjects = dictGet(PDPageGetCosResources(page.get()), "XObject");
            if (CosObjGetType(seps) == CosArray && CosObjGetType(xobjects) == CosDict) {
                CosDoc cos = PDDocGetCosDoc(doc_);
                for (int i = 0; i < CosArrayLength(seps); ++i) {
                    CosObj entry = CosArrayGet(seps, i);
                    CosObj name = dictGet(entry, "XObject");
                    if (CosObjGetType(entry) != CosDict || CosObjGetType(name) != CosName)
                        continue;
                    // The Separations entry holds only a name; the form is found under that name
                    // in the page's XObject resources. Entries without a usable four-number BBox
                    // are passed over.
                    CosObj form = CosDictGet(xobjects, CosNameValue(name));
                    CosObj bbox = dictGet(form, "BBox");
                    if (CosObjGetType(bbox) != CosArray || CosArrayLength(bbox) != 4)
                        continue;
                    double b[4];
                    pdfGetNumberArray(bbox, b);
                    const double x0 = std::min(rect[0], rect[2]), y0 = std::min(rect[1], rect[3]);
                    const double x1 = std::max(rect[0], rect[2]), y1 = std::max(rect[1], rect[3]);
                    // Edges only move outwards. A BBox of 0 0 600 800 with new media -10 0 590 850
                    // becomes -10 0 600 850: the right edge stays, because 590 would cut into the
                    // form.
                    if (x0 < b[0])
                        CosArrayPut(bbox, 0, pdfNewFixedNumber(cos, x0));
                    if (y0 < b[1])
                        CosArrayPut(bbox, 1, pdfNewFixedNumber(cos, y0));
                    if (x1 > b[2])
                        CosArrayPut(bbox, 2, pdfNewFixedNumber(cos, x1));
                    if (y1 > b[3])
                        CosArrayPut(bbox, 3, pdfNewFixedNumber(cos, y1));
                }
                PDPageNotifyContentsDidChangeEx(page.get(), true);
            }
        }
    });
}

// The MediaBox is refused, since a page cannot do without one. The result tells whether the page
// itself held the key once inherited values had been pushed down, so false also means there was
// nothing to remove.
bool PDFTool::removePageKey(int32_t n, const char* key) {
    if (!doc_ || std::strcmp(key, "MediaBox") == 0)
        return false;
    return hostFrame(false, [&] {
        bool had = false;
        PageHolder page(doc_, n);
        CosObj pageObj = page.obj();
        const ASAtom k = atom(key);
        bool inherited = false;
        CosObj node = dictGet(pageObj, "Parent");
        CosObj root = node;
        // The walk runs to the top even after the key was found, because root has to end up as the
        // highest ancestor reached. The depth limit ends it if the Parent links form a loop.
        for (int depth = 0; CosObjGetType(node) == CosDict && depth < 1000; ++depth) {
            if (CosDictKnown(node, k))
                inherited = true;
            root = node;
            node = dictGet(node, "Parent");
        }
        // An inherited value would still show through after the page's own entry is gone, so it is
        // dealt with from the root first. Only then is the page's entry tested and removed.
        if (inherited)
            pdfPushInheritedKey(PDDocGetCosDoc(doc_), root, k, CosNewNull());
        had = CosDictKnown(pageObj, k);
        if (had)
            CosDictRemove(pageObj, k);
        return had;
    });
}

// Drops CropBox, BleedBox and ArtBox where they repeat the MediaBox within 0.1 units on each edge;
// the ArtBox also goes when it repeats the TrimBox. The TrimBox is only compared against, never
// removed.
bool PDFTool::removeRedundantBoxes(int32_t n) {
    double media[4], box[4];
    getPageBox(n, "MediaBox", media);
    bool removed = false;
    // Testing the result of getPageBox first matters: for a missing box it fills in a fall-back,
    // which would often equal the media and look redundant.
    if (getPageBox(n, "CropBox", box) && rectsNear(box, media, 0.1))
        removed = removePageKey(n, "CropBox");
    if (getPageBox(n, "BleedBox", box) && rectsNear(box, media, 0.1) &&
        removePageKey(n, "BleedBox"))
        removed = true;
    if (getPageBox(n, "ArtBox", box)) {
        double trim[4];
        if (rectsNear(box, media, 0.1) ||
            (getPageBox(n, "TrimBox", trim) && rectsNear(box, trim, 0.1))) {
            if (removePageKey(n, "ArtBox"))
                removed = true;
        }
    }
    return removed;
}

int32_t PDFTool::rotateEntry(int32_t n) {
    if (!doc_)
        return 0;
    return hostFrame(0, [&] {
        int32_t r = 0;
        PageHolder page(doc_, n);
        CosObj v = pdfGetInheritedKey(page.obj(), atom("Rotate"));
        // The value comes back unnormalised, so -90 or 360 reach the caller as written. A missing
        // or non-integer entry reads as 0.
        if (CosObjGetType(v) == CosInteger)
            r = CosIntegerValue(v);
        return r;
    });
}

int32_t PDFTool::getPageRotate(int32_t n) {
    // -90 and 450 are written as often as 270 and 90; a turn that is no quarter turn is
    // ignored, as the host and the viewers do.
    const int32_t r = ((rotateEntry(n) % 360) + 360) % 360;
    // -90 becomes 270 and 450 becomes 90. The second 360 is needed because % keeps the sign of a
    // negative number in C++. An entry of 45 is reported as 0.
    return r % 90 == 0 ? r : 0;
}

bool PDFTool::setPageRotate(int32_t n, int32_t degrees) {
    return eachPage(n, n, [&](const PageHolder& page) {
        // PDRotate has values for the four quarter turns only. Other numbers, such as 360 or -90,
        // are written straight into the dictionary and so stay as given.
        if (degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270)
            PDPageSetRotate(page.get(), static_cast<PDRotate>(degrees));
        else
            pdfDictPut(page.obj(), "Rotate",
                       CosNewInteger(PDDocGetCosDoc(doc_), false, static_cast<ASInt32>(degrees)));
    });
}

bool PDFTool::applyPageRotation(int32_t n, int32_t* former) {
    // The entry as written: a full turn (360) still moves the media to the origin.
    const int32_t r = rotateEntry(n);
    // The caller gets the normalised turn, while the work below uses the raw entry: for an entry
    // of -90 former receives 270. It is filled even when there is nothing to turn.
    if (former)
        *former = getPageRotate(n);
    if (r == 0)
        return true;
    if (!setPageRotate(n, 0))
        return false;
    double media[4], m[6];
    getPageBox(n, "MediaBox", media);
    // The matrix depends on the media as it is before the turn, so it must be worked out before
    // transformPage replaces the boxes.
    PageTurnMatrix(r, media, m);
    if (!transformPage(n, m))
        return false;
    return hostFrame([&] {
        PageHolder page(doc_, n);
        CosDoc cos = PDDocGetCosDoc(doc_);
        // The page's view images picture its content: they turn with it.
        CosObj tools = dictGet(page.obj(), "KRVS_Tools");
        if (CosObjGetType(tools) == CosDict)
            for (const char* key : {"ViewThumb", "ViewImage"}) {
                CosObj stream = dictGet(tools, key);
                bool read = false;
                if (CosObjGetType(stream) != CosStream)
                    continue;
                PDFViewImage view(stream, &read);
                if (!read)
                    continue;
                view.rotate(r);
                CosObj turned = view.write(cos);
                // The old image stays in place unless writing the turned one really gave a stream.
                if (CosObjGetType(turned) == CosStream)
                    CosDictPutKeyString(tools, key, turned);
            }
        CosObj annots = dictGet(page.obj(), "Annots");
        if (CosObjGetType(annots) == CosArray)
            for (int i = 0; i < CosArrayLength(annots); ++i) {
                CosObj mk = dictGet(CosArrayGet(annots, i), "MK");
                if (CosObjGetType(mk) != CosDict)
                    continue;
                // The R entry is the widget's turn relative to its page. With the page's own
                // rotation now zero, the former turn is taken off: after a page turn of 90, an R
                // of 0 becomes 270 and an R of 90 becomes 0.
                int rotation = pdfGetInt(dictGet(mk, "R")) - r;
                if (rotation < 0)
                    rotation += 360;
                pdfDictPut(mk, "R", CosNewInteger(cos, false, rotation));
            }
    });
}

// Folds the page's UserUnit into its geometry: a unit of 2 on 612 by 792 media gives 1224 by 1584
// at the default unit. False also comes back when there was nothing to scale, so it does not by
// itself mean an error.
bool PDFTool::applyUserUnit(int32_t n) {
    if (!doc_)
        return false;
    double u = 0;
    bool had = false;
    if (!hostFrame([&] {
            PageHolder page(doc_, n);
            CosObj v = dictGet(page.obj(), "UserUnit");
            if (CosObjGetType(v) != CosNull) {
                had = true;
                u = pdfGetNumber(v);
                pdfDictRemove(page.obj(), "UserUnit");
            }
        }))
        return false;
    // The entry has been removed by now in any case. A unit within 0.001 of 1 needs no scaling,
    // and one of 0.01 or less is not used as a factor.
    if (!had || u <= 0.01 || (u >= 0.999 && u <= 1.001))
        return false;
    return scalePage(n, &u, &u);
}

// Expects an array of groups, each an array of messages whose R entry is a flat list of
// rectangles, four numbers apiece. Elements of another type are skipped at each level.
void PDFTool::transformReportRects(const double m[6], CosDoc doc, CosObj messages) {
    if (CosObjGetType(messages) != CosArray)
        return;
    for (int i = 0; i < CosArrayLength(messages); ++i) {
        CosObj group = CosArrayGet(messages, i);
        if (CosObjGetType(group) != CosArray)
            continue;
        for (int j = 0; j < CosArrayLength(group); ++j) {
            CosObj rects = dictGet(CosArrayGet(group, j), "R");
            if (CosObjGetType(rects) != CosArray)
                continue;
            const int count = CosArrayLength(rects);
            // Only full groups of four are moved: with ten numbers two rectangles change and the
            // last two numbers stay as they are.
            for (int k = 0; k + 3 < count; k += 4) {
                double r[4], out[4];
                pdfGetNumberRange(rects, k, k + 3, r);
                transformRect(m, r, out);
                for (int q = 0; q < 4; ++q)
                    CosArrayPut(rects, k + q, pdfNewNumber(doc, out[q]));
            }
        }
    }
}

// All the geometry changes here go through this method, so whatever else must move with a page
// belongs here. Callers derive m from the MediaBox before the call, since the boxes are rewritten
// at the end.
bool PDFTool::transformPage(int32_t n, const double m[6]) {
    if (!doc_)
        return false;
    DURING
    CosDoc cos = PDDocGetCosDoc(doc_);
    PageHolder page(doc_, n);
    CosObj pageObj = page.obj();
    transformPatterns(cos, pageObj, m);
    CosObj old = dictGet(pageObj, "Contents");
    if (CosObjGetType(old) == CosStream || CosObjGetType(old) == CosArray) {
        std::string text;
        // The operator acts only on what follows it, so its stream has to come before the old
        // content. Five decimals are written: a factor of 1/3 becomes 0.33333, which is about
        // 0.003 units off at a distance of 1000.
        appendFormat(text, "%.5lf %.5lf %.5lf %.5lf %.5lf %.5lf cm\n", m[0], m[1], m[2], m[3], m[4],
                     m[5]);
        CosObj array =
            pdfContentsAfter(cos, pdfNewTextStream(cos, text, StreamPacking::Plain), old, 0);
        pdfDictPut(pageObj, "Contents", array);
    }
    CosObj annots = dictGet(pageObj, "Annots");
    if (CosObjGetType(annots) == CosArray)
        for (int i = 0; i < CosArrayLength(annots); ++i) {
            CosObj annot = CosArrayGet(annots, i);
            if (CosObjGetType(annot) != CosDict)
                continue;
            CosObj rect = dictGet(annot, "Rect");
            if (CosObjGetType(rect) == CosArray && CosArrayLength(rect) == 4) {
                double r[4], out[4];
                pdfGetRect(rect, r);
                // Rect can only be upright, so it becomes the bounding box of the moved corners.
                transformRect(m, r, out);
                pdfDictPut(annot, "Rect", rectArray(cos, out));
            }
            // A viewer fits the appearance's BBox, after its Matrix, onto Rect. Changing Rect
            // alone would squeeze an unturned picture into the turned frame, so the streams take
            // the same matrix.
            for (const PDFEntry& e : pdfEntries(dictGet(annot, "AP")))
                if (CosObjGetType(e.value) == CosStream)
                    concatTo(e.value, m);
        }
    CosObj report = dictGet(dictGet(pageObj, "KRVS_Tools"), "Report");
    if (CosObjGetType(report) == CosDict) {
        transformReportRects(m, cos, dictGet(report, "ObjMsg"));
        transformReportRects(m, cos, dictGet(report, "PageMsg"));
    }
    PDPageNotifyContentsDidChangeEx(page.get(), true);
    HANDLER
    reportPDFLibError(ERRORCODE);
    return false;
    // The box loop stands after the handler because it returns from its middle, which must not
    // happen inside a DURING block. getPageBox and setPageBox do their own error handling.
    END_HANDLER
    for (const char* name : kBoxNames) {
        double box[4], out[4];
        // Inherited boxes count as own here; their moved value is then set on this page.
        if (!getPageBox(n, name, box))
            continue;
        transformRect(m, box, out);
        if (!setPageBox(n, name, out))
            return false;
    }
    return true;
}

bool PDFTool::scalePage(int32_t n, const double* sx, const double* sy) {
    double media[4];
    getPageBox(n, "MediaBox", media);
    // The offsets bring the lower left media corner to the origin. With media 10 20 210 120 and
    // both factors 2 they are -20 and -40, and the new media is 0 0 400 200.
    const double m[6] = {*sx, 0, 0, *sy, -*sx * media[0], -*sy * media[1]};
    return transformPage(n, m);
}

// Compares the target with the named box, or the MediaBox when box is null, but scales the whole
// page. False means an empty box, a size that already fits within 0.2 units, or a failed
// transformation.
bool PDFTool::scalePageToSize(int32_t n, double w, double h, Proportions proportions,
                              const char* box) {
    const bool uniform = proportions == Proportions::Kept;
    double b[4];
    getPageBox(n, box ? box : "MediaBox", b);
    const double bw = b[2] - b[0], bh = b[3] - b[1];
    if (bw <= 0 || bh <= 0)
        return false;
    double sx, sy;
    bool needed;
    // The target is taken in the page's own orientation. A 595 by 842 page asked for 842 by 595
    // lands in the other branch, gets factors of 1 and is left alone. When either shape is square
    // within 0.2, orientation means nothing and the sides are compared directly.
    if ((w >= h) == (bw >= bh) || std::fabs(w - h) <= 0.2 || std::fabs(bw - bh) <= 0.2) {
        sx = w / bw;
        sy = h / bh;
        needed = std::fabs(w - bw) > 0.2 || std::fabs(h - bh) > 0.2;
    } else {
        sx = h / bw;
        sy = w / bh;
        needed = std::fabs(w - bh) > 0.2 || std::fabs(h - bw) > 0.2;
    }
    // The smaller factor keeps the box within the target: 100 by 200 scaled to 300 by 400 gives
    // factors 3 and 2, and with 2 for both the result is 200 by 400.
    if (uniform)
        sx = sy = std::min(sx, sy);
    if (!needed)
        return false;
    return scalePage(n, &sx, &sy);
}

bool PDFTool::scalePageToBox(int32_t n, double width, double height, const char* box) {
    return scalePageToSize(n, width, height, Proportions::Free, box);
}

bool PDFTool::mirrorPage(int32_t n, MirrorAxis axis) {
    double media[4];
    getPageBox(n, "MediaBox", media);
    if (axis == MirrorAxis::TopBottom) {
        const double m[6] = {1, 0, 0, -1, 0, media[3] - media[1]};
        return transformPage(n, m);
    }
    const double m[6] = {-1, 0, 0, 1, media[2] - media[0], 0};
    return transformPage(n, m);
}

bool PDFTool::translatePage(int32_t n, const double* dx, const double* dy) {
    // A zero shift counts as success and leaves the page untouched, without adding an idle cm to
    // its content.
    if (*dx == 0 && *dy == 0)
        return true;
    const double m[6] = {1, 0, 0, 1, *dx, *dy};
    return transformPage(n, m);
}

bool PDFTool::getPageBBox(int32_t n, double rect[4], const char* resourceFolder) {
    double second[4];
    return getPageBBoxEx(n, rect, second, resourceFolder, nullptr, 1);
}

bool PDFTool::getPageBBoxes(int32_t n, double rect[4], double rect2[4],
                            const char* resourceFolder) {
    return getPageBBoxEx(n, rect, rect2, resourceFolder, nullptr, 1);
}

// Both rectangles start at zero and stay so on an error or where nothing was found. The result
// tells whether the content was parsed successfully; the rectangles are filled from what the
// walker holds even if it was not.
bool PDFTool::getPageBBoxEx(int32_t n, double rect[4], double rect2[4], const char* resourceFolder,
                            const SColTable* inks, int mode) {
    for (int i = 0; i < 4; ++i)
        rect[i] = rect2[i] = 0;
    if (!doc_)
        return false;
    BBoxParse walker(resourceFolder, mode);
    if (inks && inks->getCount() > 0) {
        std::vector<ASAtom> atoms;
        // Inks without a name are left out, so the list may be shorter than the table.
        for (int i = 0; i < inks->getCount(); ++i)
            if (const char* name = inks->at(i)->getName())
                atoms.push_back(ASAtomFromString(name));
        walker.setColorants(atoms.data(), static_cast<int>(atoms.size()));
    }
    bool ok = false;
    if (!hostFrame([&] {
            PageHolder page(doc_, n);
            ok =
                walker.setPage(page.get()) && walker.parseContents(dictGet(page.obj(), "Contents"));
        }))
        return false;
    // Fixed rectangles: left, top, right, bottom.
    auto take = [](const ASFixed* box, double out[4]) {
        // ASFixed carries 16 fractional bits, hence the division by 65536.
        const double x0 = box[0] / 65536.0, y1 = box[1] / 65536.0;
        const double x1 = box[2] / 65536.0, y0 = box[3] / 65536.0;
        // An inverted box means nothing was painted, and out keeps its zeros. Equal edges pass, so
        // a mark without width or height still gives a rectangle.
        if (x1 >= x0 && y1 >= y0) {
            out[0] = x0, out[1] = y0, out[2] = x1, out[3] = y1;
        }
    };
    take(walker.contentBox(), rect);
    take(walker.markBox(), rect2);
    return ok;
}
