/*
 * Looks up page attributes by climbing from a page through its ancestors, and does the reverse by
 * moving an attribute down to the leaves. The box getters share the upward walk and differ in
 * their fallback: a crop box falls back to the media box, a media box to a fixed square. Both
 * rectangle readers sort the corners of the array they are given and write a swap back into it.
 * Host errors reach the caller, except in the page number lookup, which catches them.
 */
#include "pdf/cos/page_boxes.h"

#include <set>
#include <vector>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"

namespace {

constexpr ASErrorCode kCycleError = ErrBuildCode(ErrAlways, ErrSysCos, 1);

// Walks the node and its Parent chain until accept() takes a value of key.
template <typename Accept>
CosObj walkUp(CosObj node, ASAtom key, Accept accept) {
    static const ASAtom parentAtom = ASAtomFromString("Parent");
    std::set<ASUns64> seen;
    while (CosObjGetType(node) == CosDict) {
        // Indirect nodes are remembered by id. Meeting one twice means the Parent chain loops, and
        // without the raise the walk would not end.
        if (CosObjIsIndirect(node) && !seen.insert(node.id).second)
            ASRaise(kCycleError);
        CosObj v = CosDictGet(node, key);
        // A rejected value does not end the walk: a MediaBox of three elements is passed over and
        // the parent's is tried.
        if (accept(v))
            return v;
        node = CosDictGet(node, parentAtom);
    }
    return CosNewNull();
}

bool isBox(CosObj v) {
    return CosObjGetType(v) == CosArray && CosArrayLength(v) > 3;
}

// Returns whether anything changed. The value passed in is the nearest one taken from above, or
// null when there is none.
bool pushDown(CosDoc doc, CosObj node, ASAtom key, CosObj value, std::set<ASUns64>& path) {
    static const ASAtom kidsAtom = ASAtomFromString("Kids");
    CosObj kids = CosDictGet(node, kidsAtom);
    if (CosObjGetType(kids) != CosArray) {
        // A node without a Kids array is a leaf, and its own entry wins over the inherited value.
        if (CosObjGetType(value) == CosNull || CosDictKnown(node, key))
            return false;
        CosDictPut(node, key, pdfCopyObject(doc, value));
        return true;
    }
    // The path holds just the ancestors of the current node, so a node shared by two branches is
    // accepted, while one that contains itself raises.
    if (CosObjIsIndirect(node) && !path.insert(node.id).second)
        ASRaise(kCycleError);
    bool changed = false;
    CosObj own = CosDictGet(node, key);
    // The node's own value replaces the inherited one for its whole subtree. Removing it counts as
    // a change even if every leaf overrides it.
    if (CosObjGetType(own) != CosNull) {
        CosDictRemove(node, key);
        value = own;
        changed = true;
    }
    const ASTArraySize n = CosArrayLength(kids);
    for (ASTArraySize i = 0; i < n; ++i) {
        CosObj kid = CosArrayGet(kids, i);
        if (CosObjGetType(kid) == CosDict && pushDown(doc, kid, key, value, path))
            changed = true;
    }
    if (CosObjIsIndirect(node))
        path.erase(node.id);
    return changed;
}

} // namespace

void pdfGetFixedRect(CosObj array, ASFixedRect* box) {
    CosDoc doc = CosObjGetDoc(array);
    box->left = pdfFixedValue(CosArrayGet(array, 0));
    box->bottom = pdfFixedValue(CosArrayGet(array, 1));
    box->right = pdfFixedValue(CosArrayGet(array, 2));
    box->top = pdfFixedValue(CosArrayGet(array, 3));
    // Each axis is sorted by itself: 200 0 100 50 becomes 100 0 200 50, and just elements 0 and 2
    // are rewritten.
    if (box->right < box->left) {
        std::swap(box->left, box->right);
        CosArrayPut(array, 0, CosNewFixed(doc, false, box->left));
        CosArrayPut(array, 2, CosNewFixed(doc, false, box->right));
    }
    if (box->top < box->bottom) {
        std::swap(box->top, box->bottom);
        CosArrayPut(array, 1, CosNewFixed(doc, false, box->bottom));
        CosArrayPut(array, 3, CosNewFixed(doc, false, box->top));
    }
}

void pdfGetRect(CosObj array, double out[4]) {
    const ASTArraySize n = CosArrayLength(array);
    // There is room for every element, since the reader below is told no limit, and at least four
    // zeros: an array of 10 20 reads as 10 20 0 0 and is sorted to 0 0 10 20.
    std::vector<double> v(n > 4 ? n : 4, 0.0);
    pdfGetNumberArray(array, v.data());
    CosDoc doc = CosObjGetDoc(array);
    if (v[2] < v[0]) {
        std::swap(v[0], v[2]);
        CosArrayPut(array, 0, pdfNewNumber(doc, v[0]));
        CosArrayPut(array, 2, pdfNewNumber(doc, v[2]));
    }
    if (v[3] < v[1]) {
        std::swap(v[1], v[3]);
        CosArrayPut(array, 1, pdfNewNumber(doc, v[1]));
        CosArrayPut(array, 3, pdfNewNumber(doc, v[3]));
    }
    for (int i = 0; i < 4; ++i)
        out[i] = v[i];
}

void pdfGetPageMediaBox(CosObj page, ASFixedRect* box) {
    static const ASAtom mediaBox = ASAtomFromString("MediaBox");
    CosObj v = walkUp(page, mediaBox, isBox);
    if (CosObjGetType(v) == CosArray) {
        pdfGetFixedRect(v, box);
        return;
    }
    box->left = 0;
    box->bottom = 0;
    // The shift makes 14400 a fixed number with 16 fraction bits, which still fits in 32 bits.
    box->right = 14400 << 16;
    box->top = 14400 << 16;
}

void pdfGetPageCropBox(CosObj page, ASFixedRect* box) {
    static const ASAtom cropBox = ASAtomFromString("CropBox");
    CosObj v = walkUp(page, cropBox, isBox);
    if (CosObjGetType(v) == CosArray)
        pdfGetFixedRect(v, box);
    else
        pdfGetPageMediaBox(page, box);
}

CosObj pdfGetInheritedKey(CosObj page, ASAtom key) {
    return walkUp(page, key, [](CosObj v) { return CosObjGetType(v) != CosNull; });
}

bool pdfPushInheritedKey(CosDoc doc, CosObj node, ASAtom key, CosObj value) {
    std::set<ASUns64> path;
    return pushDown(doc, node, key, value, path);
}

ASInt32 pdfPageNumber(PDDoc doc, CosObj page) {
    ASInt32 n = -1;
    if (!doc)
        return -1;
    DURING
    if (CosObjGetType(page) == CosDict)
        n = PDDocGetPageObjNumber(doc, page);
    HANDLER
    n = -1;
    END_HANDLER
    if (n < 0)
        return -1;
    // The number found is confirmed by acquiring that page and comparing its object; a mismatch
    // gives -1.
    DURING
    PDPage p = PDDocAcquirePage(doc, n);
    const bool same = CosObjEqual(PDPageGetCosObj(p), page);
    PDPageRelease(p);
    if (!same)
        n = -1;
    HANDLER
    END_HANDLER
    return n;
}

ASInt64 pdfContentsLength(CosObj contents) {
    switch (CosObjGetType(contents)) {
    case CosStream:
        return CosStreamLength(contents);
    case CosArray: {
        ASInt64 sum = 0;
        const ASTArraySize n = CosArrayLength(contents);
        for (ASTArraySize i = 0; i < n; ++i) {
            // Elements that are not streams add nothing to the sum.
            CosObj e = CosArrayGet(contents, i);
            if (CosObjGetType(e) == CosStream)
                sum += CosStreamLength(e);
        }
        return sum;
    }
    default:
        return 0;
    }
}
