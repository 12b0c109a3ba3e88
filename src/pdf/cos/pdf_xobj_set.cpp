#include "pdf/cos/pdf_xobj_set.h"

#include <cstring>

#include "pdf/cos/cos_access.h"

PDFXObjSet::PDFXObjSet(int capacity) : PDFObjSet(ASAtomFromString("XObject"), capacity) {}

PDFXObjSet::~PDFXObjSet() = default;

PDFResObj* PDFXObjSet::newObject(ASAtom name, CosObj obj) {
    return new PDFXObject(name, obj);
}

void PDFXObjSet::removeFormsFrom(int first) {
    if (first < 0)
        first = 0;
    for (int i = count() - 1; i >= first; --i)
        if (at(i)->isForm())
            removeAt(i);
}

bool xobjIsImage(CosObj obj, ASInt32) {
    const CosType t = CosObjGetType(obj);
    if (t != CosDict && t != CosStream)
        return false;
    CosObj st = pdfDictGet(obj, "Subtype");
    return CosObjGetType(st) == CosName &&
           std::strcmp(ASAtomGetString(CosNameValue(st)), "Image") == 0;
}

bool xobjHasResources(CosObj obj, ASInt32) {
    const CosType t = CosObjGetType(obj);
    return (t == CosDict || t == CosStream) && pdfDictKnown(obj, "Resources");
}
