// PDFExtGSObject: an ExtGState resource with its parsed parameter record.
#pragma once

#include "pdf/cos/gs_ext_params.h"
#include "pdf/cos/pdf_res_obj.h"

class PDFExtGSObject : public PDFResObj {
public:
    PDFExtGSObject(ASAtom name, CosObj obj);
    // Builds a new ExtGState dictionary in the document (blend mode null or empty: no BM).
    PDFExtGSObject(CosDoc doc, bool indirect, bool overprint, bool fillOp, bool strokeOP, int opm,
                   bool setSA, bool sa, bool setAlpha, double ca, double CA, const char* blendMode);

    // Cleans the soft mask's group form; 0 without one.
    int removeOptionalContent() override;

    const PDFGSExtParams& params() const { return params_; }
    PDFGSExtParams& params() { return params_; }

private:
    PDFGSExtParams params_;
};
