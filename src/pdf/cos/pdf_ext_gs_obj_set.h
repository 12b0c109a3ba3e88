// PDFExtGSObjSet: the ExtGState resources of pages and resource dictionaries, with the
// set-wide knockout simplification and overprint rewrites the tools apply to them.
#pragma once

#include "pdf/cos/pdf_ext_gs_object.h"
#include "pdf/cos/pdf_obj_set.h"

class PDFExtGSObjSet : public PDFObjSet {
public:
    explicit PDFExtGSObjSet(int capacity);
    ~PDFExtGSObjSet() override;

    PDFResObj* newObject(ASAtom name, CosObj obj) override;
    // Removes TK from every ExtGState when all that have one say true (the PDF default).
    bool simplify() override;

    bool hasOverprint();
    // Sets op/OP on every ExtGState; an indirect one is first replaced in its parents by a copy,
    // so pages that share it through parents not read keep the old values. Returns the number
    // of ExtGStates handled.
    int setOverprint(Overprint fill, Overprint stroke);
    int clearOverprint() { return setOverprint(Overprint::Off, Overprint::Off); }
    // When every ExtGState is neutral about overprint, writes OPM 0 where OPM 1 (or an
    // inherited mode) would apply to an ExtGState with both overprints off.
    bool resetOverprintMode(CosDoc doc);

    PDFExtGSObject* gs(int i) const { return static_cast<PDFExtGSObject*>(at(i)); }
};
