// PDFXObjSet: the XObject resources of pages and resource dictionaries, with the filters that
// keep only images or only objects with resources.
#pragma once

#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_xobject.h"

class PDFXObjSet : public PDFObjSet {
public:
    explicit PDFXObjSet(int capacity);
    ~PDFXObjSet() override;

    PDFResObj* newObject(ASAtom name, CosObj obj) override;
    // Deletes the forms among the items from first on (used to keep a page's images only).
    void removeFormsFrom(int first);

    PDFXObject* xobject(int i) const { return static_cast<PDFXObject*>(at(i)); }
};

// Set filters (user value unused).
bool xobjIsImage(CosObj obj, ASInt32 user);
bool xobjHasResources(CosObj obj, ASInt32 user);

// Each XObject and shading of the resources that a copy for the colorants changes is replaced in
// its parents by that copy (shared: as PDFXObject::copyForColorants takes it).
void pdfReplaceForColorants(CosObj resources, const ASAtom* names, int count, CosObj shared);
