// PDFXObjLayer: a Do of an XObject that is neither image nor form (PostScript XObjects), and
// PDFXImaLayer: a Do of an image XObject. Both write "/Name Do".
#pragma once

#include "pdf/cos/image_attrs.h"
#include "pdf/layers/pdf_layer.h"

class PDFXImage;

class PDFXObjLayer : public PDFLayer {
public:
    // name: the resource name without "/"; dict: the XObject dictionary it was found in.
    PDFXObjLayer(ASAtom name, CosObj obj, CosObj dict, const ASFixed* clipBox, ClipFit clipFit);
    PDFLayer* clone() override;
    Kind getKind() override { return kXObj; }
    bool isPostScript() override;
    bool write(WriteContext& ctx) override;
    // The unit square stroked with both diagonals.
    bool writeWireframe(WriteContext& ctx) override;
    // An image mask keeps its shape (the real Do, in the caller's colour); other images fill
    // the unit square; an XObject that is no image (PostScript) writes only its matrix, as it
    // paints nothing where PDF is drawn.
    bool writeShape(WriteContext& ctx) override;
    int countResourceUses(PDFObjSet* colorSpaces, PDFObjSet* xobjects, PDFObjSet* shadings,
                          PDFObjSet* fonts, PDFObjSet* patterns, PDFObjSet* extGStates) override;
    bool mergeResources(CosObj target, CosObj source, PDFObjSet* fonts, ASAtom prefix,
                        int& counter) override;
    // The XObject under an equal entry of the target's XObjects, else copied under "xc<n>".
    bool copyResourcesTo(CosObj source, CosObj target, PDFObjSet* fonts) override;
    // The first eight characters of the name, "x" and the first free number.
    bool makeResourceUnique() override;
    bool hasReplacer() override;
    ASAtom name() const { return name_; }
    CosObj object() const { return object_; }

protected:
    ASAtom name_;
    CosObj object_;
    CosObj dict_;
};

class PDFXImaLayer : public PDFXObjLayer {
public:
    PDFXImaLayer(ASAtom name, CosObj obj, CosObj dict, const ImageAttrs& attrs,
                 const ASFixed* clipBox, ClipFit clipFit);
    PDFLayer* clone() override;
    Kind getKind() override { return attrs_.imageMask ? kXImaMask : kXIma; }
    bool extendToBleed(const double trim[4], double width, const double* limit) override;
    bool addBleed(BorderSpace& space, PDFLayerList& list, const double trim[4], double width,
                  PDFLayer** forms, int depth, const double* limit, FullPageImages images) override;
    bool isRectangular() override;
    bool getFixedBBox(ASFixed out[4], LineWidth lineWidth) override;
    bool convertColors(const PDFColorConversion& conversion) override;
    bool applyTransfer(CosDoc doc, CosObj resources, TransferRecordList& records,
                       const char* data) override;
    bool paintsColorant(ASAtom colorant, AllSeparation all, CosObj resources) override;
    bool isFilled() override { return true; }
    bool usesColorState() override { return attrs_.imageMask != 0; }
    bool hasOwnColors() override { return attrs_.imageMask == 0; }
    bool getColors(PDFColorState& out) override;
    bool getImageColorSpace(PDFCSpace& out) override;
    const ImageAttrs* getImageInfo() override { return &attrs_; }
    const ImageAttrs& attrs() const { return attrs_; }
    bool isWhiteImage() override;
    bool getUsedComponents(ASUns8* flags, PaintSide side) override;
    bool replaceImageColorSpace(CosDoc doc, PDFCSpace& space) override;
    bool convertColorKeyMask(const char* folder) override;
    bool recompress(int method, int quality) override;
    int maskWhitePixels(bool force) override;
    bool canMaskWhite() override;
    bool knocksOut() override;
    // Masks paint white; other images become the 1 x 1 white placeholder KRVS0.
    void removeFill() override;
    // Masks by their colour; other images become the white placeholder (it knocks out too).
    bool becomeKnockout(CosDoc doc, CosObj resources, PDFCSpace& space) override;
    PDFLayer* getColorAt(PDFCSpace& space, ASFixed* components, const ASFixed point[2],
                         LayerCallback filter, void* data, ASFixed t) override;
    int removeOptionalContent() override;
    bool setRenderingIntent(ASAtom intent) override;
    bool copyResourcesTo(CosObj source, CosObj target, PDFObjSet* fonts) override;
    // Tagged images report the unit square under the matrix in effect.
    int countTagged() override;
    void forEachTagged(TaggedCallback callback, int& index, void* data) override;

private:
    // The layer takes the image and enters it into the XObject dictionary of the resources
    // under its name plus the suffix (or an equal entry's key); the old name keeps the old image.
    bool takeImage(CosObj resources, PDFXImage& image, const char* suffix);
    // The image replaces the old one under the layer's name in the dictionary it was found in.
    void replaceInPlace(PDFXImage& image);

    ImageAttrs attrs_;
};

// Image colours: masks are painted with the fill colour, other images with their samples.
bool imagePaintsColorant(PDFLayer& layer, const ImageAttrs& attrs, ASAtom colorant,
                         AllSeparation all, CosObj resources);

// The box of the unit square under the layer's matrix.
bool unitSquareBox(const PDFLayer& layer, ASFixed out[4]);
// The layer's own matrix, then the unit square stroked with both diagonals (images' wireframe).
bool writeCrossedUnitSquare(PDFLayer& layer, PDFLayer::WriteContext& ctx);
