// PDFIImaLayer: an inline image with its attributes and decoded samples, written back as an
// ASCII85 inline image; and PDFPSLayer: a PS operator with its PostScript bytes.
#pragma once

#include <string>
#include <vector>

#include "pdf/cos/image_attrs.h"
#include "pdf/layers/pdf_layer.h"

class PDFIImaLayer : public PDFLayer {
public:
    // Larger images are written as an XObject "IIma<n>".
    static constexpr size_t kMaxInlineBytes = 2048;

    PDFIImaLayer(const ImageAttrs& attrs, const unsigned char* data, int length,
                 const ASFixed* clipBox, ClipFit clipFit);
    PDFLayer* clone() override;
    Kind getKind() override { return attrs_.imageMask ? kIImaMask : kIIma; }
    bool write(WriteContext& ctx) override;
    // The unit square stroked with both diagonals.
    bool writeWireframe(WriteContext& ctx) override;
    // A mask written inline in full (its shape in the caller's colour); other images fill the
    // unit square.
    bool writeShape(WriteContext& ctx) override;
    bool getFixedBBox(ASFixed out[4], LineWidth lineWidth) override;
    bool convertColors(const PDFColorConversion& conversion) override;
    bool paintsColorant(ASAtom colorant, AllSeparation all, CosObj resources) override;
    bool isFilled() override { return true; }
    bool usesColorState() override { return attrs_.imageMask != 0; }
    bool hasOwnColors() override { return attrs_.imageMask == 0; }
    bool getColors(PDFColorState& out) override;
    bool getImageColorSpace(PDFCSpace& out) override;
    const ImageAttrs* getImageInfo() override { return &attrs_; }
    const ImageAttrs& attrs() const { return attrs_; }
    int countResourceUses(PDFObjSet* colorSpaces, PDFObjSet* xobjects, PDFObjSet* shadings,
                          PDFObjSet* fonts, PDFObjSet* patterns, PDFObjSet* extGStates) override;
    bool applyTransfer(CosDoc doc, CosObj resources, TransferRecordList& records,
                       const char* data) override;
    bool isWhiteImage() override;
    bool knocksOut() override { return !attrs_.imageMask && knocksOutWithoutOverprint(); }
    bool getUsedComponents(ASUns8* flags, PaintSide side) override;
    bool replaceImageColorSpace(CosDoc doc, PDFCSpace& space) override;
    // Masks paint white; other images become one white DeviceGray pixel.
    void removeFill() override;
    // Masks by their colour; other images become one white pixel (it knocks out too).
    bool becomeKnockout(CosDoc doc, CosObj resources, PDFCSpace& space) override;
    PDFLayer* getColorAt(PDFCSpace& space, ASFixed* components, const ASFixed point[2],
                         LayerCallback filter, void* data, ASFixed t) override;
    // A named array colour space moves into the target's ColorSpace resources (prefixed).
    bool mergeResources(CosObj target, CosObj source, PDFObjSet* fonts, ASAtom prefix,
                        int& counter) override;
    // Filters copied; a non-device space under an equal entry or "ic<n>" of the target.
    bool copyResourcesTo(CosObj source, CosObj target, PDFObjSet* fonts) override;
    bool needsRepair() override;
    bool isRectangular() override;
    bool extendToBleed(const double trim[4], double width, const double* limit) override;
    bool addBleed(BorderSpace& space, PDFLayerList& list, const double trim[4], double width,
                  PDFLayer** forms, int depth, const double* limit, FullPageImages images) override;
    const std::vector<unsigned char>& data() const { return data_; }

private:
    // BI ... ID samples EI of the samples (padded when short), components as the record says.
    bool writeInline(WriteContext& ctx, int components, const std::vector<unsigned char>& samples);
    // The packed sample bytes the record asks for, when the data holds them all.
    bool hasAllSamples() const;
    // A 1 x 1 image of zero samples in the space (entered in the resources unless a device
    // space).
    void makeBlank(CosDoc doc, CosObj resources, PDFCSpace& space);
    // The colour space of the record from a space (named in the resources unless a device one).
    void takeSpace(CosDoc doc, CosObj resources, PDFCSpace& space);

    ImageAttrs attrs_;
    std::vector<unsigned char> data_;
    // The name of the XObject the last write made (none when written inline).
    ASAtom written_ = ASAtomNull;
};

class PDFPSLayer : public PDFLayer {
public:
    PDFPSLayer(const char* bytes, int length, const ASFixed* clipBox, ClipFit clipFit);
    PDFLayer* clone() override;
    Kind getKind() override { return kPS; }
    bool isPostScript() override { return true; }
    bool write(WriteContext& ctx) override;

private:
    std::string bytes_;
};
