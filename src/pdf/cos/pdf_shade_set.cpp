#include "pdf/cos/pdf_shade_set.h"

PDFShadeSet::PDFShadeSet(int capacity) : PDFObjSet(ASAtomFromString("Shading"), capacity) {}

PDFShadeSet::~PDFShadeSet() = default;

PDFResObj* PDFShadeSet::newObject(ASAtom name, CosObj obj) {
    return PDFShade::create(name, obj);
}

void pdfReplaceShadesForColorants(CosObj resources, const ASAtom* names, int count, CosObj dict) {
    PDFShadeSet shades(20);
    shades.readCategory(resources);
    for (int i = 0; i < shades.count(); ++i) {
        PDFShade* h = shades.shade(i);
        CosObj c;
        h->copyForColorants(&c, names, count, dict);
        if (CosObjGetType(c) != CosNull && !CosObjEqual(c, h->object()))
            h->replaceInParents(c);
    }
}
