// PDFShadeSet: the Shading resources of pages and resource dictionaries, each read into the
// PDFShade subclass of its type.
#pragma once

#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_shade.h"

class PDFShadeSet : public PDFObjSet {
public:
    explicit PDFShadeSet(int capacity);
    ~PDFShadeSet() override;

    // Null (nothing added) for an object whose ShadingType is no integer.
    PDFResObj* newObject(ASAtom name, CosObj obj) override;

    PDFShade* shade(int i) const { return static_cast<PDFShade*>(at(i)); }
};

// Each shading of the resources that a copy for the colorants changes is replaced in its parents
// by that copy (dict: as PDFShade::copyForColorants takes it).
void pdfReplaceShadesForColorants(CosObj resources, const ASAtom* names, int count, CosObj dict);
