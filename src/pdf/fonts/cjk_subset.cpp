// Embedding named CJK fonts through the host's CID subsets of system fonts.
#include "pdf/fonts/cjk_subset.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "fpsdk/calls.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/fonts/cid_widths.h"
#include "pdf/fonts/pdf_font.h"

namespace {

// Travels through the host's enumeration as its data pointer. The two lists keep the enumeration
// order and let faces of the wanted collection be tried first.
struct CJKFaceSearch {
    ASAtom collection = ASAtomNull;
    std::vector<PDSysFont> ofCollection;
    std::vector<PDSysFont> others;
};

ASBool collectCJKFace(PDSysFont font, void* data) {
    auto* search = static_cast<CJKFaceSearch*>(data);
    PDSysFontAttrs attrs{};
    PDSysFontGetAttrs(font, &attrs, sizeof attrs);
    // True continues the enumeration, so a face of another type is merely skipped.
    if (attrs.type != ASAtomFromString("Type0"))
        return true;
    ASAtom registry = ASAtomNull, ordering = ASAtomNull;
    ASInt32 supplement = 0;
    // Only the ordering picks the list; registry and supplement are fetched but not compared.
    PDSysFontGetCIDSystemInfo(font, &registry, &ordering, &supplement);
    (ordering == search->collection ? search->ofCollection : search->others).push_back(font);
    return true;
}

// The entries of from put into to (values copied: direct objects have one parent).
void putAllEntries(CosDoc doc, CosObj from, CosObj to) {
    // The callback is a plain function pointer and cannot capture, so document and dictionary go
    // through the data pointer.
    struct Target {
        CosDoc doc;
        CosObj dict;
    } target{doc, to};
    CosObjEnum(
        from,
        [](CosObj key, CosObj value, void* data) -> ASBool {
            auto* t = static_cast<Target*>(data);
            CosDictPut(t->dict, CosNameValue(key), pdfCloneObject(t->doc, value));
            return true;
        },
        &target);
}

// Calls fn(cid, width) for every CID a W array gives a width.
template <class Fn>
void forEachCIDWidth(CosObj w, Fn&& fn) {
    // Flattens both forms: "10 [500 600]" gives (10, 500) and (11, 600); "20 22 700" gives 700 for
    // 20, 21 and 22.
    forEachCIDWidthEntry(
        w, OddWidthEntry::Range,
        [&](long first, CosObj widths) {
            const ASTArraySize m = CosArrayLength(widths);
            for (ASTArraySize k = 0; k < m; ++k)
                fn(first + long(k), pdfGetNumber(CosArrayGet(widths, k)));
            return true;
        },
        [&](long first, long last, const CosObj* width) {
            // The array ended before the width, so there is nothing to report and the walk stops.
            if (!width)
                return false;
            // At most 65536 CIDs per range, so a huge last number cannot keep the loop running.
            for (long c = first; c <= last && c - first < 65536; ++c)
                fn(c, pdfGetNumber(*width));
            return true;
        },
        [] {});
}

// How many CIDs of the made font's widths differ from the named font's, which the text was laid
// out with: a face that fits the layout shows it as it was measured.
int countWidthChanges(CosObj namedCID, CosObj madeCID) {
    // A CID missing from W has the width DW, and 1000 is the PDF default for DW.
    std::vector<double> named(65536, 1000);
    CosObj dw = pdfDictGet(namedCID, "DW");
    if (CosObjGetType(dw) == CosInteger || CosObjGetType(dw) == CosReal)
        std::fill(named.begin(), named.end(), pdfGetNumber(dw));
    forEachCIDWidth(pdfDictGet(namedCID, "W"), [&](long cid, double width) {
        if (cid >= 0 && cid < 65536)
            named[size_t(cid)] = width;
    });
    int changes = 0;
    // Counts only CIDs listed in the made font's W. Differences up to 1 pass as rounding: 500
    // against 501 is equal, 500 against 502 is a change.
    forEachCIDWidth(pdfDictGet(madeCID, "W"), [&](long cid, double width) {
        if (cid >= 0 && cid < 65536 && std::fabs(named[size_t(cid)] - width) > 1)
            ++changes;
    });
    return changes;
}

} // namespace

bool embedCJKSubset(PDFFont& font, const std::string& shownCodes) {
    if (!font.valid || font.embedded || !font.isType0() || !font.hasPredefinedCMap() ||
        font.encodingName == ASAtomNull || shownCodes.empty())
        return false;
    std::string ordering;
    if (font.getOrdering(ordering) <= 0)
        return false;
    CJKFaceSearch search;
    search.collection = ASAtomFromString(ordering.c_str());
    // A failed enumeration returns before anything in the document has changed.
    if (!pdfTry([&] { PDEnumSysFonts(collectCJKFace, &search); }))
        return false;
    std::vector<PDSysFont> faces = search.ofCollection;
    faces.insert(faces.end(), search.others.begin(), search.others.end());

    CosObj type0 = font.object();
    bool done = false;
    const bool ok = pdfTry([&] {
        CosDoc doc = CosObjGetDoc(type0);
        CosObj namedCID = CosArrayGet(pdfDictGet(type0, "DescendantFonts"), 0);
        PDEFont best = nullptr;
        // Negative means that no face has been accepted yet, so the first one made always becomes
        // the best.
        ASInt32 fewestMissing = -1;
        int fewestChanges = 0;
        for (PDSysFont face : faces) {
            PDEFont made = nullptr;
            ASInt32 missing = 0;
            // Its own pdfTry, so a face that cannot be subset leaves made null and the search goes
            // on with the next.
            pdfTry([&] {
                made = PDEFontCreateCIDSubsetFromSysFont(
                    face, doc, font.encodingName,
                    reinterpret_cast<const ASUns8*>(shownCodes.data()),
                    static_cast<ASInt32>(shownCodes.size()), &missing);
            });
            if (!made)
                continue;
            // Must be measured before the named font's widths are copied into the made font below,
            // which would hide the differences.
            const int changes = countWidthChanges(
                namedCID, CosArrayGet(pdfDictGet(PDEFontGetCosObj(made), "DescendantFonts"), 0));
            // Missing codes count first, width changes second: (0 missing, 40 changes) beats (1,
            // 0), and (1, 3) beats (1, 5). A full tie keeps the earlier face, which favours the
            // font's collection.
            if (fewestMissing < 0 || missing < fewestMissing ||
                (missing == fewestMissing && changes < fewestChanges)) {
                // One made font is held at a time; whichever loses the comparison is released at
                // once.
                if (best)
                    PDERelease(reinterpret_cast<PDEObject>(best));
                best = made;
                fewestMissing = missing;
                fewestChanges = changes;
            } else {
                PDERelease(reinterpret_cast<PDEObject>(made));
            }
            // No later face can beat zero and zero.
            if (fewestMissing == 0 && fewestChanges == 0)
                break;
        }
        // Leaves only the lambda; done stays false, so the function answers false and the named
        // font keeps its entries.
        if (!best)
            return;
        CosObj made = PDEFontGetCosObj(best);
        CosObj madeCID = CosArrayGet(pdfDictGet(made, "DescendantFonts"), 0);
        // The widths the text was laid out with: same collection, same CIDs.
        if (CosObjGetType(madeCID) == CosDict && CosObjGetType(namedCID) == CosDict)
            for (const char* key : {"W", "DW"}) {
                CosObj value = pdfDictGet(namedCID, key);
                if (CosObjGetType(value) != CosNull)
                    pdfDictPut(madeCID, key, pdfCloneObject(doc, value));
            }
        // Filling the existing dictionary keeps the font object that pages refer to. The entries
        // are copied while best is still held, since made is its object.
        putAllEntries(doc, made, type0);
        PDERelease(reinterpret_cast<PDEObject>(best));
        done = true;
    });
    // Reads the changed dictionary again, so that the embedded flag tested below describes the new
    // state.
    if (ok && done)
        font.read(font.name(), type0);
    return ok && done && font.valid && font.embedded;
}
