// PDFShadeLayer: one sh operator, a shading painted over the current clip.
#pragma once

#include "pdf/layers/pdf_layer.h"

class PDFShadeLayer : public PDFLayer {
public:
    // The shading's resource name and object; area: the page box (fixed).
    PDFShadeLayer(ASAtom name, CosObj shading, const ASFixed area[4], const ASFixed* clipBox,
                  ClipFit clipFit);
    PDFLayer* clone() override;
    Kind getKind() override { return kShade; }
    bool write(WriteContext& ctx) override;
    // The shading's BBox under the layer's matrix, or without one the area in page space, as a
    // filled rectangle (a shading has no outline: the wireframe writes only the matrix).
    bool writeShape(WriteContext& ctx) override;
    // Inked components: the highest tint of a Separation, DeviceN or CMYK component above
    // 0.004, the lightest gray below 0.996; every component of other spaces.
    bool getUsedComponents(ASUns8* flags, PaintSide side) override;
    // The same answer for any shading object (a shading pattern's too); false when the
    // shading cannot be read or has no colour space.
    static bool usedComponentsOf(ASAtom name, CosObj shading, ASUns8* flags);
    bool usesColorants(CosObj resources, const ASAtom* colorants, int count,
                       Knockouts knockouts) override;
    bool convertColors(const PDFColorConversion& conversion) override;
    bool applyTransfer(CosDoc doc, CosObj resources, TransferRecordList& records,
                       const char* data) override;
    bool paintsColorant(ASAtom colorant, AllSeparation all, CosObj resources) override;
    bool isFilled() override { return true; }
    bool hasOwnColors() override { return true; }
    bool getFixedBBox(ASFixed out[4], LineWidth lineWidth) override;
    bool getImageColorSpace(PDFCSpace& out) override;
    bool isWhiteImage() override;
    bool knocksOut() override { return knocksOutWithoutOverprint(); }
    int countResourceUses(PDFObjSet* colorSpaces, PDFObjSet* xobjects, PDFObjSet* shadings,
                          PDFObjSet* fonts, PDFObjSet* patterns, PDFObjSet* extGStates) override;
    bool mergeResources(CosObj target, CosObj source, PDFObjSet* fonts, ASAtom prefix,
                        int& counter) override;
    // The area follows a new page box.
    bool transformOwnParts(const double m[6], const double* box) override;
    // The shading replaced by a copy in DeviceGray painting white (a fresh KRVSx name).
    void removeFill() override;
    // The shading blank in space, entered under "<name>_KO".
    bool becomeKnockout(CosDoc doc, CosObj resources, PDFCSpace& space) override;
    PDFLayer* getColorAt(PDFCSpace& space, ASFixed* components, const ASFixed point[2],
                         LayerCallback filter, void* data, ASFixed t) override;
    bool isRectangular() override;
    int dropRedundantClipBox(const ASFixed* pageBox) override;
    bool replaceImageColorSpace(CosDoc doc, PDFCSpace& space) override;
    // The shading under an equal entry of the target's Shading resources, else copied under
    // "sc<n>".
    bool copyResourcesTo(CosObj source, CosObj target, PDFObjSet* fonts) override;
    // An own copy of the shading under the first four characters of the name, "x" and a number.
    bool makeResourceUnique() override;
    ASAtom name() const { return name_; }
    CosObj shading() const { return shading_; }
    // What the shading would paint without any clip: the page box it was parsed on.
    const ASFixed* area() const { return area_; }

private:
    ASAtom name_;
    CosObj shading_;
    ASFixed area_[4];
};
