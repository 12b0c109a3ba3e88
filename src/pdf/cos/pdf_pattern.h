// PDFPattern: a pattern resource. Holds nothing but its name and object: every query reads the
// pattern dictionary again, so changes made by others are seen at once.
#pragma once

#include "pdf/cos/paint_side.h"
#include "pdf/cos/pdf_res_obj.h"

class PDFPattern : public PDFResObj {
public:
    PDFPattern(ASAtom name, CosObj obj);
    // A copy of the shading pattern in its document that paints the shading, with a new
    // ExtGState holding only the two overprint flags.
    PDFPattern(ASAtom name, PDFPattern& source, CosObj shading, bool fillOverprint,
               bool strokeOverprint);
    ~PDFPattern() override;

    // 1 tiling, 2 shading, 0 when PatternType is no integer.
    int getPatternType();
    // 1 coloured, 2 uncoloured, 0 when PaintType is no integer.
    int getPaintType();
    CosObj getShading();
    // The fill question falls back to OP when op is missing, as the PDF standard defines.
    bool getOverprint(PaintSide side);
    void setOverprint(Overprint fillOverprint, Overprint strokeOverprint);
};
