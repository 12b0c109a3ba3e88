/*
 * Reads the shadings of a resource dictionary into a set through PDFShade::create, and replaces
 * shadings there by handing pdfReplaceByCopies a callback that has each shade build its colorant
 * copy.
 */
#include "pdf/cos/pdf_shade_set.h"

PDFShadeSet::PDFShadeSet(int capacity) : PDFObjSet(ASAtomFromString("Shading"), capacity) {}

PDFShadeSet::~PDFShadeSet() = default;

PDFResObj* PDFShadeSet::newObject(ASAtom name, CosObj obj) {
    return PDFShade::create(name, obj);
}

void pdfReplaceShadesForColorants(CosObj resources, const ASAtom* names, int count, CosObj dict) {
    PDFShadeSet shades(20);
    shades.readCategory(resources);
    pdfReplaceByCopies<PDFShade>(shades, [&](PDFShade& shade) {
        CosObj copy;
        shade.copyForColorants(&copy, names, count, dict);
        return copy;
    });
}
