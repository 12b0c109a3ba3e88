#include "pdf/cos/pdf_ptrn_set.h"

PDFPtrnSet::PDFPtrnSet(int capacity) : PDFObjSet(ASAtomFromString("Pattern"), capacity) {}

PDFPtrnSet::~PDFPtrnSet() = default;

PDFResObj* PDFPtrnSet::newObject(ASAtom name, CosObj obj) {
    return new PDFPattern(name, obj);
}
