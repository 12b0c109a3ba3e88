// PDFShadeLayer: one sh operator, a shading painted over the current clip.
#pragma once

#include "pdf/layers/pdf_layer.h"

class PDFShadeLayer : public PDFLayer {
public:
    // The shading's resource name and object; area: the page box (fixed).
    PDFShadeLayer(ASAtom name, CosObj shading, const ASFixed area[4], const ASFixed* clipBox,
                  bool clipExact);
    PDFLayer* clone() override;
    Kind getKind() override { return kShade; }
    bool write(WriteContext& ctx) override;
    bool usesColorants(CosObj resources, const ASAtom* colorants, int count,
                       bool knockoutAware) override;
    bool convertColors(const PDFColorConversion& conversion) override;
    bool applyTransfer(CosDoc doc, CosObj resources, TransferRecordList& records,
                       const char* data) override;
    bool paintsColorant(ASAtom colorant, bool countAll, CosObj resources) override;
    bool isFilled() override { return true; }
    bool hasOwnColors() override { return true; }
    bool getFixedBBox(ASFixed out[4], bool withLineWidth) override;
    bool getImageColorSpace(PDFCSpace& out) override;
    bool isWhiteImage() override;
    bool knocksOut() override { return knocksOutWithoutOverprint(); }
    int countResourceUses(PDFObjSet* colorSpaces, PDFObjSet* xobjects, PDFObjSet* shadings,
                          PDFObjSet* fonts, PDFObjSet* patterns, PDFObjSet* extGStates) override;
    bool mergeResources(CosObj target, CosObj source, PDFObjSet* fonts, ASAtom prefix,
                        int& counter) override;
    ASAtom name() const { return name_; }
    CosObj shading() const { return shading_; }

private:
    ASAtom name_;
    CosObj shading_;
    ASFixed area_[4];
};
