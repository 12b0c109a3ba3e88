// PDFTextLayer: one shown string (a Tj, ', " or one string of a TJ), written back as a move to
// its position and a Tj.
#pragma once

#include "pdf/cos/pdf_token_list.h"
#include "pdf/layers/pdf_layer.h"

class PDFTextLayer : public PDFLayer {
public:
    PDFTextLayer(const unsigned char* bytes, int length, bool hex, const ASFixed* clipBox,
                 bool clipExact);
    PDFLayer* clone() override;
    Kind getKind() override { return kText; }
    PDFTokenList* getOperands() override { return &operands_; }
    bool write(WriteContext& ctx) override;
    // The string and Tj; the output position follows it.
    bool writeShowText(WriteContext& ctx);
    bool paintsColorant(ASAtom colorant, bool countAll, CosObj resources) override;
    bool isPainted() override;
    bool isFilled() override;
    bool isStroked() override;
    bool usesColorState() override { return isPainted(); }
    bool isClip() override;
    bool isRectangular() override { return false; }
    bool getFixedBBox(ASFixed out[4], bool withLineWidth) override;
    bool getColors(PDFColorState& out) override;
    bool getUsedComponents(ASUns8* flags, bool fill) override;
    int countResourceUses(PDFObjSet* colorSpaces, PDFObjSet* xobjects, PDFObjSet* shadings,
                          PDFObjSet* fonts, PDFObjSet* patterns, PDFObjSet* extGStates) override;

    bool firstOfRun = false;

private:
    // The shown string as one token.
    PDFTokenList operands_;
};
