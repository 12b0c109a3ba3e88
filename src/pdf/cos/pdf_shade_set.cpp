#include "pdf/cos/pdf_shade_set.h"

PDFShadeSet::PDFShadeSet(int capacity) : PDFObjSet(ASAtomFromString("Shading"), capacity) {}

PDFShadeSet::~PDFShadeSet() = default;

PDFResObj* PDFShadeSet::newObject(ASAtom name, CosObj obj) {
    return PDFShade::create(name, obj);
}
