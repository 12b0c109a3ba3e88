// PDFExtGSObject: an ExtGState resource with its parsed parameter record.
#pragma once

#include "pdf/cos/cos_access.h"
#include "pdf/cos/gs_ext_params.h"
#include "pdf/cos/pdf_res_obj.h"

class PDFExtGSObject : public PDFResObj {
public:
    PDFExtGSObject(ASAtom name, CosObj obj);
    // Which keys a new ExtGState writes: op, OP and OPM; SA; ca and CA.
    enum class OverprintKeys : bool { Omitted, Written };
    enum class StrokeAdjustKey : bool { Omitted, Written };
    enum class AlphaKeys : bool { Omitted, Written };
    // Builds a new ExtGState dictionary in the document (blend mode null or empty: no BM).
    PDFExtGSObject(CosDoc doc, CosStorage storage, OverprintKeys overprint, Overprint fillOp,
                   Overprint strokeOP, int opm, StrokeAdjustKey setSA, bool sa, AlphaKeys setAlpha,
                   double ca, double CA, const char* blendMode);

    // Cleans the soft mask's group form; 0 without one.
    int removeOptionalContent() override;

    const PDFGSExtParams& params() const { return params_; }
    PDFGSExtParams& params() { return params_; }

private:
    PDFGSExtParams params_;
};
