// Annotations and outlines: outline entries that jump to pages, annotations turned into page
// content, and the form fields that go with removed widgets.
#include "pdf/doc/pdf_tool.h"

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/page_boxes.h"
#include "pdf/doc/pdf_tool_util.h"

namespace {

// The PDF text string of UTF-16 text: its bytes when every character lies in 32..127, else
// FE FF and UTF-16BE; cut to what a 256-byte buffer with its terminating zero holds.
std::string textStringOf(const char16_t* text) {
    // A null title counts as empty. Empty text passes the range test below, so it comes out as
    // zero bytes, without the FE FF mark.
    std::u16string t = text ? text : u"";
    const bool plain =
        std::all_of(t.begin(), t.end(), [](char16_t c) { return c >= 32 && c <= 127; });
    std::string out;
    if (plain) {
        for (char16_t c : t)
            out += static_cast<char>(c);
        if (out.size() > 255)
            out.resize(255);
        return out;
    }
    out = "\xFE\xFF";
    for (char16_t c : t) {
        // Characters go in whole, two bytes each after the two-byte mark, so the longest result is
        // 2 + 126 * 2 = 254 bytes. Filling up to 255 would leave half a character at the end.
        if (out.size() + 2 > 255)
            break;
        out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xFF);
    }
    return out;
}

// Guards the fixed-size reads of the callers: rectangles go into double[4] and matrices into
// double[6], so the length must match exactly and each entry must be an integer or a real.
bool isNumberArray(CosObj a, int n) {
    if (CosObjGetType(a) != CosArray || CosArrayLength(a) != n)
        return false;
    for (int i = 0; i < n; ++i) {
        const CosType t = CosObjGetType(CosArrayGet(a, i));
        if (t != CosInteger && t != CosReal)
            return false;
    }
    return true;
}

} // namespace

// Replaces the rectangle by the upright box around its four mapped corners. All four are needed
// because a rotation moves the extremes to other corners: {0, 0, 10, 20} under {0, 1, -1, 0, 0, 0}
// becomes {-20, 0, 0, 10}. The result is ordered low to high even when the input was not.
void pdfTransformRectBounds(double rect[4], const double m[6]) {
    const double xs[4] = {rect[0], rect[2], rect[0], rect[2]};
    const double ys[4] = {rect[1], rect[1], rect[3], rect[3]};
    double out[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const double x = m[0] * xs[i] + m[2] * ys[i] + m[4];
        const double y = m[1] * xs[i] + m[3] * ys[i] + m[5];
        // The first corner seeds all four bounds. Without that, the initial zeros would pull the
        // origin into every box.
        if (i == 0 || x < out[0])
            out[0] = x;
        if (i == 0 || y < out[1])
            out[1] = y;
        if (i == 0 || x > out[2])
            out[2] = x;
        if (i == 0 || y > out[3])
            out[3] = y;
    }
    std::copy(out, out + 4, rect);
}

// Appends one top-level entry to the outline, a doubly linked list whose ends are First and Last.
// A null color leaves out the C entry.
bool PDFTool::addOutline(const char16_t* title, int32_t n, const double* color,
                         OutlinePageMode mode) {
    if (!doc_)
        return false;
    return hostFrame([&] {
        CosDoc cos = PDDocGetCosDoc(doc_);
        CosObj root = CosDocGetRoot(cos);
        CosObj outlines =
            pdfDictGetOrNewDict(cos, root, atom("Outlines"), {.indirect = true, .sizeHint = 4});
        // A PageMode that the document already has is kept.
        if (mode == OutlinePageMode::UseOutlines && !dictKnown(root, "PageMode"))
            pdfDictPut(root, "PageMode", CosNewName(cos, false, atom("UseOutlines")));
        if (!dictKnown(outlines, "Type"))
            pdfDictPut(outlines, "Type", CosNewName(cos, false, atom("Outlines")));
        CosObj countObj = dictGet(outlines, "Count");
        const int count = CosObjGetType(countObj) == CosInteger ? CosIntegerValue(countObj) : 0;
        // Must be read before Last is overwritten below, as the old tail is needed to link the new
        // item.
        CosObj last = dictGet(outlines, "Last");
        PageHolder page(doc_, n);
        // Indirect, because several places refer to this one object: Last, and either First or the
        // Next of the previous item.
        CosObj item = CosNewDict(cos, true, 6);
        const std::string text = textStringOf(title);
        pdfDictPut(item, "Title",
                   CosNewString(cos, false, text.data(), static_cast<ASTArraySize>(text.size())));
        pdfDictPut(item, "Parent", outlines);
        if (color)
            pdfDictPut(item, "C", pdfNewNumberArray(cos, 3, color, CosStorage::Direct));
        CosObj dest = CosNewArray(cos, false, 2);
        CosArrayPut(dest, 0, page.obj());
        CosArrayPut(dest, 1, CosNewName(cos, false, atom("Fit")));
        CosObj action = CosNewDict(cos, false, 2);
        pdfDictPut(action, "D", dest);
        pdfDictPut(action, "S", CosNewName(cos, false, atom("GoTo")));
        pdfDictPut(item, "A", action);
        pdfDictPut(outlines, "Last", item);
        pdfDictPut(outlines, "Count", CosNewInteger(cos, false, count + 1));
        // With an old tail the two items are linked both ways and First stays as it is. Without
        // one the new item is both First and Last.
        if (CosObjGetType(last) == CosDict) {
            pdfDictPut(item, "Prev", last);
            pdfDictPut(last, "Next", item);
        } else {
            pdfDictPut(outlines, "First", item);
        }
    });
}

int PDFTool::flattenAnnots(int32_t n, AnnotKinds kinds) {
    const bool widgets = kinds.widgets, stamps = kinds.stamps, others = kinds.others;
    if (!doc_)
        return 0;
    double crop[4] = {0, 0, 0, 0};
    getPageBox(n, "CropBox", crop);
    const double tolerance = 2;
    int flattened = 0;
    int counter = 1;
    DURING
    CosDoc cos = PDDocGetCosDoc(doc_);
    CosObj root = CosDocGetRoot(cos);
    CosObj fields = dictGet(dictGet(root, "AcroForm"), "Fields");
    PageHolder page(doc_, n);
    CosObj pageObj = page.obj();
    CosObj annots = dictGet(pageObj, "Annots");
    if (CosObjGetType(annots) != CosArray)
        return 0;
    // The index has no step of its own. Skipped entries advance it through leave(), while a
    // flattened entry is removed, which moves the next one into position m.
    for (int m = 0; m < CosArrayLength(annots);) {
        CosObj annot = CosArrayGet(annots, m);
        auto leave = [&] { ++m; };
        if (CosObjGetType(annot) != CosDict) {
            leave();
            continue;
        }
        CosObj subtype = dictGet(annot, "Subtype");
        bool wanted = false;
        if (pdfNameIs(subtype, "Widget"))
            wanted = widgets;
        else if (pdfNameIs(subtype, "Stamp"))
            wanted = stamps;
        else
            for (const char* s :
                 {"FreeText", "Line", "Square", "Circle", "Polygon", "PolyLine", "Ink"})
                wanted = wanted || (others && pdfNameIs(subtype, s));
        const int flags = pdfGetInt(dictGet(annot, "F"));
        // In the annotation flags 2 is Hidden and 4 is Print. F = 2 keeps the annotation out, F =
        // 6 lets it through.
        if (!wanted || ((flags & 2) && !(flags & 4))) {
            leave();
            continue;
        }
        CosObj ap = dictGet(dictGet(annot, "AP"), "N");
        if (CosObjGetType(ap) == CosDict)
            ap = dictGet(ap, "Off");
        CosObj rectObj = dictGet(annot, "Rect");
        if (CosObjGetType(ap) != CosStream || !isNumberArray(rectObj, 4)) {
            leave();
            continue;
        }
        double rect[4];
        pdfGetRect(rectObj, rect);
        // Overlapping by more than the tolerance; by exactly the tolerance is not enough.
        if (!(rect[2] - tolerance > crop[0] && crop[2] > rect[0] + tolerance &&
              rect[3] - tolerance > crop[1] && crop[3] > rect[1] + tolerance)) {
            leave();
            continue;
        }
        CosObj bboxObj = dictGet(ap, "BBox");
        if (!isNumberArray(bboxObj, 4)) {
            leave();
            continue;
        }
        // The identity stays in force when the appearance has no usable Matrix.
        double b[4], matrix[6] = {1, 0, 0, 1, 0, 0};
        pdfGetNumberArray(bboxObj, b);
        if (isNumberArray(dictGet(ap, "Matrix"), 6))
            pdfGetNumberArray(dictGet(ap, "Matrix"), matrix);
        // Do applies the form's own Matrix before the cm written below, so the scale has to start
        // from the transformed BBox, not the raw one.
        pdfTransformRectBounds(b, matrix);
        // A zero-size appearance cannot be scaled onto the rectangle.
        if (b[2] - b[0] == 0 || b[3] - b[1] == 0) {
            leave();
            continue;
        }
        pdfDictPut(ap, "KRVSAnnotType", CosNewName(cos, false, CosNameValue(subtype)));
        if (!dictKnown(ap, "Type"))
            pdfDictPut(ap, "Type", CosNewName(cos, false, atom("XObject")));
        if (!dictKnown(ap, "Subtype"))
            pdfDictPut(ap, "Subtype", CosNewName(cos, false, atom("Form")));
        CosObj res = pdfPageResources(cos, pageObj);
        CosObj xobjects =
            pdfDictGetOrNewDict(cos, res, atom("XObject"), {.indirect = true, .sizeHint = 2});
        // The key must be new in this dictionary, or content already using that name would draw
        // this appearance instead.
        const ASAtom key = pdfUniqueKey(xobjects, "XA", counter);
        CosDictPut(xobjects, key, ap);
        // Comes before Contents is read below, so the new stream is added to whatever this call
        // leaves there.
        encloseContents(n);
        // Maps the box onto the annotation's rectangle. For b = {10, 0, 110, 50} and rect = {200,
        // 300, 250, 325} both scales are 0.5 and the offsets 195 and 300; the left edge lands on
        // 10 * 0.5 + 195 = 200.
        const double sx = (rect[2] - rect[0]) / (b[2] - b[0]);
        const double sy = (rect[3] - rect[1]) / (b[3] - b[1]);
        std::string text;
        appendFormat(text, "q\n%.3lf 0 0 %.3lf %.3lf %.3lf cm\n", sx, sy, rect[0] - sx * b[0],
                     rect[1] - sy * b[1]);
        appendFormat(text, "/%s Do\nQ\n", pdfNameString(key));
        CosObj stream = pdfNewTextStream(cos, text, StreamPacking::Plain);
        CosObj contents = dictGet(pageObj, "Contents");
        // Added at the end, so the appearance paints over the earlier page content, as the
        // annotation did.
        if (CosObjGetType(contents) == CosArray)
            CosArrayInsert(contents, CosArrayLength(contents), stream);
        else
            pdfDictPut(pageObj, "Contents", stream);
        if (CosObjGetType(fields) == CosArray)
            pdfArrayRemoveAll(fields, annot);
        CosArrayRemoveNth(annots, m);
        // Drops repeated references to the same annotation and entries whose Parent it is, such as
        // popups; these do not add to the count. Going backwards keeps the indexes still to be
        // visited valid. From [A, B, A] with A flattened first, only [B] remains.
        for (int k = CosArrayLength(annots) - 1; k >= m; --k) {
            CosObj later = CosArrayGet(annots, k);
            if (CosObjEqual(later, annot) || CosObjEqual(dictGet(later, "Parent"), annot))
                CosArrayRemoveNth(annots, k);
        }
        ++flattened;
    }
    if (CosArrayLength(annots) == 0)
        pdfDictRemove(pageObj, "Annots");
    // An empty Fields array takes the whole AcroForm with it, even when it was empty before this
    // call.
    if (CosObjGetType(fields) == CosArray && CosArrayLength(fields) == 0)
        pdfDictRemove(root, "AcroForm");
    if (flattened > 0)
        PDPageNotifyContentsDidChangeEx(page.get(), true);
    HANDLER
    reportPDFLibError(ERRORCODE);
    END_HANDLER
    return flattened;
}
