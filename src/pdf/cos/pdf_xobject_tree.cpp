// Recursive operations of forms over everything their resources reach: the colorant test,
// copy-on-write for colorant changes, duplication and the transparency test.
#include <set>

#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_copy.h"
#include "pdf/cos/pdf_cspace_set.h"
#include "pdf/cos/pdf_ext_gs_obj_set.h"
#include "pdf/cos/pdf_shade_set.h"
#include "pdf/cos/pdf_xobj_set.h"
#include "pdf/cos/pdf_xobject.h"

namespace {

// Object ids of the forms being walked (the path for the copying walks), so that a form that
// reaches itself ends the walk.
using Seen = std::set<ASUns64>;

// Tests the object's own ColorSpace, then the colour spaces of its resources, then the nested
// XObjects, and stops at the first hit. Ids stay in seen for the whole walk, so an object reached
// by several routes is examined once. Its second visit returns false, which is no verdict on the
// object.
bool usesColorantsIn(CosObj obj, const ASAtom* names, int n, Seen& seen) {
    const CosType t = CosObjGetType(obj);
    if ((t != CosDict && t != CosStream) || !seen.insert(obj.id).second)
        return false;
    CosObj cs = pdfDictGet(obj, "ColorSpace");
    if (CosObjGetType(cs) != CosNull) {
        PDFCSpace space;
        space.read(ASAtomNull, cs);
        if (space.usesAnyInk(names, n, PDFCSpace::AllColorant::Ignored, CosNewNull()))
            return true;
    }
    CosObj res = pdfDictGet(obj, "Resources");
    if (CosObjGetType(res) != CosDict)
        return false;
    PDFCSpaceSet spaces(20);
    spaces.readCategory(res);
    for (int i = 0; i < spaces.count(); ++i)
        if (static_cast<PDFCSpace*>(spaces.at(i))
                ->usesAnyInk(names, n, PDFCSpace::AllColorant::Ignored, CosNewNull()))
            return true;
    CosObj xobjects = CosDictGetKeyString(res, "XObject");
    if (CosObjGetType(xobjects) == CosDict)
        for (const PDFEntry& e : pdfEntries(xobjects))
            if (usesColorantsIn(e.value, names, n, seen))
                return true;
    return false;
}

// Declared ahead because the two functions call each other, one for each level of nesting.
CosObj copyForColorantsIn(PDFXObject& x, const ASAtom* names, int n, CosObj shared, Seen& seen);

// Handles one resource dictionary: its forms first, each descending into its own resources, then
// its shadings.
void replaceForColorantsIn(CosObj resources, const ASAtom* names, int n, CosObj shared,
                           Seen& seen) {
    PDFXObjSet xs(20);
    xs.readCategory(resources);
    pdfReplaceByCopies<PDFXObject>(xs, [&](PDFXObject& x) {
        const CosObj copy = copyForColorantsIn(x, names, n, shared, seen);
        return CosObjGetType(copy) == CosStream ? copy : CosNewNull();
    });
    xs.clear();
    pdfReplaceShadesForColorants(resources, names, n, shared);
}

// Returns null when the form needs no change, the form itself when it was changed in place, or a
// new stream. A copy is made only if shared lists the form's object id.
CosObj copyForColorantsIn(PDFXObject& x, const ASAtom* names, int n, CosObj shared, Seen& seen) {
    CosObj s = x.object();
    CosObj out = CosNewNull();
    // A cached null counts as a miss, and out is reset before the normal route goes on.
    if (pdfCopyCacheOpen() && pdfCopyCacheLookup(s, &out) && CosObjGetType(out) != CosNull)
        return out;
    out = CosNewNull();
    if (CosObjGetType(s) != CosStream || !seen.insert(s.id).second)
        return out;
    // The test gets a set of its own because usesColorantsIn leaves its ids behind. In the shared
    // set they would make nested forms look as if they were already on the path.
    Seen test;
    if (!usesColorantsIn(s, names, n, test)) {
        seen.erase(s.id);
        return out;
    }
    CosDoc doc = CosObjGetDoc(s);
    const ASAtom id = pdfObjIdAtom(s);
    if (CosObjGetType(shared) == CosDict && CosDictKnown(shared, id))
        out = pdfCopyStream(doc, s);
    if (CosObjGetType(out) == CosNull)
        out = s;
    CosObj res = pdfDictGet(s, "Resources");
    if (CosObjGetType(res) == CosDict) {
        CosObj r = pdfCopyResources(doc, res);
        // The nested replacements work on the resources copy r, which is attached to the result
        // whether that is a new stream or s itself.
        pdfDictPut(out, "Resources", r);
        replaceForColorantsIn(r, names, n, shared, seen);
    }
    // A form changed in place is entered as its own result, so that a later lookup finds it and
    // does not process it again.
    if (pdfCopyCacheOpen() && CosObjEqual(out, s))
        pdfCopyCacheEnter(s, s);
    // Taken off the path again, so the form can still be handled when another branch reaches it;
    // only a form inside itself is stopped.
    seen.erase(s.id);
    return out;
}

CosObj duplicateTreeIn(CosObj s, Seen& seen) {
    CosObj res = pdfDictGet(s, "Resources");
    // The insertion stands last, so that an object turned away for its type or for lack of
    // resources leaves no id in seen.
    if (CosObjGetType(s) != CosStream || CosObjGetType(res) != CosDict || !seen.insert(s.id).second)
        return CosNewNull();
    CosDoc doc = CosObjGetDoc(s);
    CosObj out = pdfCopyStream(doc, s);
    CosObj r = pdfCopyResources(doc, res);
    pdfDictPut(s, "Resources", r);
    PDFXObjSet xs(20);
    xs.readCategory(r);
    for (int i = 0; i < xs.count(); ++i) {
        CosObj c = duplicateTreeIn(xs.at(i)->object(), seen);
        // Null, returned for images, forms without resources and forms already on the path, leaves
        // the reference as it is.
        if (CosObjGetType(c) == CosStream)
            xs.at(i)->replaceInParents(c);
    }
    seen.erase(s.id);
    return out;
}

// A name in SMask, such as None, is not a mask.
bool ownSoftMask(CosObj obj) {
    const CosType t = CosObjGetType(pdfDictGet(obj, "SMask"));
    return t == CosDict || t == CosStream;
}

} // namespace

bool PDFXObject::usesColorants(const ASAtom* names, int count) {
    Seen seen;
    return usesColorantsIn(object_, names, count, seen);
}

CosObj PDFXObject::copyForColorants(CosObj* out, const ASAtom* names, int count, CosObj shared) {
    Seen seen;
    *out = copyForColorantsIn(*this, names, count, shared, seen);
    return *out;
}

void pdfReplaceForColorants(CosObj resources, const ASAtom* names, int count, CosObj shared) {
    Seen seen;
    replaceForColorantsIn(resources, names, count, shared, seen);
}

CosObj PDFXObject::duplicateTree(CosObj* out) {
    *out = CosNewNull();
    // The output is null beforehand and assigned only once the walk has returned, so a failure on
    // the way leaves null.
    pdfTry([&] {
        Seen seen;
        *out = duplicateTreeIn(object_, seen);
    });
    return *out;
}

bool PDFXObject::usesTransparency(TransparencyScan scan) {
    const bool deep = scan == TransparencyScan::Resources;
    const CosType t = CosObjGetType(object_);
    if (t != CosDict && t != CosStream)
        return false;
    // The form's own mask is tested for both kinds of scan. Everything below needs the Resources
    // scan and a resource dictionary.
    if (ownSoftMask(object_))
        return true;
    CosObj res = pdfDictGet(object_, "Resources");
    if (!deep || CosObjGetType(res) != CosDict)
        return false;
    PDFExtGSObjSet states(20);
    states.scanResources(res);
    for (int i = 0; i < states.count(); ++i)
        if (states.gs(i)->params().isTransparent(BlendModes::Counted))
            return true;
    PDFXObjSet xs(20);
    xs.scanResources(res);
    // The XObjects found by the scan are tested for an SMask of their own, nothing more.
    for (int i = 0; i < xs.count(); ++i)
        if (ownSoftMask(xs.at(i)->object()))
            return true;
    return false;
}
