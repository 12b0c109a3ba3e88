// PDFPtrnSet: the Pattern resources of pages and resource dictionaries.
#pragma once

#include "pdf/cos/pdf_obj_set.h"
#include "pdf/cos/pdf_pattern.h"

class PDFPtrnSet : public PDFObjSet {
public:
    explicit PDFPtrnSet(int capacity);
    ~PDFPtrnSet() override;

    PDFResObj* newObject(ASAtom name, CosObj obj) override;

    PDFPattern* pattern(int i) const { return static_cast<PDFPattern*>(at(i)); }
};
