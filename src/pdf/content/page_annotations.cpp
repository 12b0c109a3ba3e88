// The judgement of a page's annotations for preflight.
#include "pdf/content/page_annotations.h"

#include <algorithm>

#include "pdf/cos/cos_access.h"

namespace {

constexpr ASInt32 kAnnotPrintFlag = 4;

// A missing or malformed Rect counts as no overlap. rect must come ordered, low corner first,
// since only the annotation's own corners are sorted here.
bool annotationOverlaps(CosObj annot, const double rect[4]) {
    CosObj r = pdfDictGet(annot, "Rect");
    if (CosObjGetType(r) != CosArray || CosArrayLength(r) != 4)
        return false;
    double box[4];
    pdfGetNumberArray(r, box);
    // A Rect may name any two opposite corners: [200 100 50 20] becomes x 50 to 200, y 20 to 100.
    const double x0 = std::min(box[0], box[2]), x1 = std::max(box[0], box[2]);
    const double y0 = std::min(box[1], box[3]), y1 = std::max(box[1], box[3]);
    // Strict comparisons: an annotation that ends at x 50 does not overlap an area starting at 50.
    return x0 < rect[2] && x1 > rect[0] && y0 < rect[3] && y1 > rect[1];
}

} // namespace

int judgePageAnnotations(CosObj page, const double rect[4], bool clearPrint) {
    int state = pdfDictKnown(page, "AA") ? 5 : 0;
    if (state == 5 && !clearPrint)
        return state;
    CosObj annots = pdfDictGet(page, "Annots");
    if (CosObjGetType(annots) != CosArray)
        return state;
    const int count = CosArrayLength(annots);
    for (int i = 0; i < count; ++i) {
        CosObj annot = CosArrayGet(annots, i);
        if (CosObjGetType(annot) != CosDict)
            continue;
        // This stands before the state checks so that annotations after a 5 still lose the flag; F
        // 28 becomes 24, the other bits kept.
        if (clearPrint) {
            CosObj flags = pdfDictGet(annot, "F");
            if (CosObjGetType(flags) == CosInteger) {
                const ASInt32 f = CosIntegerValue(flags);
                if (f & kAnnotPrintFlag)
                    CosDictPutKeyString(annot, "F",
                                        CosNewInteger(CosObjGetDoc(annot), false,
                                                      f & ~kAnnotPrintFlag));
            }
        }
        if (state == 5)
            continue;
        // An action replaces an earlier 6, so the walk cannot stop at the first overlap.
        if (pdfDictKnown(annot, "A") || pdfDictKnown(annot, "AA") || pdfDictKnown(annot, "Dest")) {
            state = 5;
            if (!clearPrint)
                return state;
            continue;
        }
        // Once state is 6, later annotations are tested for actions only.
        if (state == 0) {
            CosObj subtype = pdfDictGet(annot, "Subtype");
            const bool popup = CosObjGetType(subtype) == CosName && pdfNameIs(subtype, "Popup");
            if (!popup && annotationOverlaps(annot, rect))
                state = 6;
        }
    }
    return state;
}
