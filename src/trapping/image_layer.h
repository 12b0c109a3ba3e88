// ImageLayer: one painted image (an image XObject, an inline image, or a stencil mask painted in
// the fill colour). For trapping it is its placed unit square (or the traced outline of its
// masks) and its colour sampled from a small view of the image, never from the full samples.
// A stencil mask may be traced into vector colour layers that stand in for it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/mask_2d.h"
#include "pdf/cos/image_attrs.h"
#include "trapping/layer.h"

class LayerGroup;
class Page;
class PDFCSpaceSet;
class PDFImageInfo;
class PDFViewImage;
class TrapEnter;
class PDFXImage;

class ImageLayer : public Layer {
public:
    // The image's unit square is one point (in micrometres) before the layer's transform.
    static constexpr double kUnit = 352.77777777777777;

    // Whether an image's low-resolution view is read from the page's view dictionary (and kept
    // there when made), or made for this layer alone.
    enum class ViewCache { Bypass, Use };

    static ImageLayer* fromInline(const ImageAttrs& attrs, const std::vector<unsigned char>& data,
                                  int32_t length, CosObj resources, const PDFGState& state,
                                  const ObjTrfm& transform, ObjList* clips);
    static ImageLayer* fromXObject(CosObj views, CosObj image, ASAtom name, CosObj resources,
                                   const PDFGState& state, const ObjTrfm& transform, ObjList* clips,
                                   ViewCache viewCache, const ImageAttrs& attrs);
    // A form holding joined images ("KRVS_Image"), sampled as one image.
    static ImageLayer* fromImageGroup(CosObj views, CosObj form, ASAtom name, CosObj resources,
                                      const PDFGState& state, const ObjTrfm& transform,
                                      ObjList* clips, ViewCache viewCache);
    // The image of one colorant of the source, entered in the source's XObject resources under
    // the source's name and a number (the counter is shared by the colorants of one split); no
    // image object when the colorant could not be extracted.
    static ImageLayer* fromSeparation(ImageLayer& source, PDFCSpace& space, int& counter);
    // A stencil mask painted in a copy of the colour; an image without a name is entered in the
    // XObject dictionary under the first free "IM<n>".
    static ImageLayer* fromMask(CosObj image, ASAtom name, LayerColor& colour, CosObj xobjects,
                                const ObjTrfm* transform, ObjList* clips);
    ImageLayer(const ImageLayer& other);
    ~ImageLayer() override;

    // The image reports' record: size, depth (0 for masks), object, space and placement in
    // points.
    PDFImageInfo* makeImageInfo();
    // The first of prefix1, prefix2, ... in the XObject resources that holds an image like this
    // one in the space; 0xFFFF at the first name without a stream.
    ASAtom findSameImageName(PDFCSpace& space, const char* prefix);
    // An inline Indexed image becomes an inline image of its base space (named in the page's
    // resources when it is not a device space).
    bool expandIndexedInline(TrapEnter& context);

    // Whether the mask should become vector layers at the engine version.
    bool shouldTraceMask(int32_t version);
    bool traceMask(Page& page, int32_t version, int32_t maxGeometry, int32_t maxPoints);
    // What a traced image mask's place in the group holds afterwards: the image mask again, in
    // place of its untrapped vector layers, or the vector layers again.
    enum class MaskForm : bool { Traced, Image };
    bool restoreMask(LayerGroup& group, MaskForm form);
    ObjList* replacements() const { return replacements_; }
    const ImageAttrs& attrs() const { return attrs_; }
    bool isVignetteLike() const;
    ObjRect* unitBox() const;
    ObjGraphic* outlineShape(bool useMasks);

    // Layer
    bool isImageLayer() const override { return true; }
    bool isInlineImage() const override { return !samples_.empty(); }
    bool isXImage() const override { return image_ != nullptr; }
    PDFXImage* getXImage() const override { return image_.get(); }
    bool isImageMask() const override { return attrs_.imageMask != 0; }
    ObjBitmap* getBitmap() override;
    bool isFlatColor() const override { return attrs_.imageMask != 0; }
    bool isText() const override;
    bool isType3Text() const override;
    bool isFill() const override { return !isText(); }
    bool isWhite() override;
    bool isBlackOnly() override;
    bool isRegistration() override;
    PDFCSpace* getColorSpace() override;
    LayerColor* getLayerColor() override { return maskColour_; }
    bool hasSameColor(Layer* other) override;
    bool isSameImage(Layer* other) override;
    bool is8Bit() const override { return attrs_.bits == 8; }
    int32_t bitsPerComponent() const override { return attrs_.bits; }
    bool isContoneTrappable() override;
    bool acceptsTrapFrom(Layer* other) override;
    bool tintsInRect(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect,
                     WindowPixels pixels, Layer* other) override;
    bool getColorValues(double* values, const ObjRect* rect) override;
    bool colorValues(double* values, const ObjRect* rect, WindowPixels pixels);
    Layer* clone() const override { return new ImageLayer(*this); }
    bool setColor(LayerColor* color) override;
    bool usesResource(ASAtom name) override;
    bool isNonLabImage() override;
    bool isRectangle() override;
    CosObj getCosObject() override;
    ASAtom getResourceName() override;
    ObjRect* getBBox() override;
    ObjMask* getClipShape(ClipCache cache) override;
    bool hitTest(double x, double y, double tolerance) override;
    bool clipContainsRect(const ObjRect& rect) override;
    bool checkTrapColors(FormsAndGroups formsAndGroups, TrapColorTest test) override;
    bool setOverprint(TrapColor& table, Overprint fillOverprint, Overprint strokeOverprint,
                      ModeRule modeRule, GrayColour gray, const PDFGState* state) override;
    bool canMerge(Layer* other) override;
    LayerColor* getTrapColor(double x, double y, ImageSample sample) override;
    bool isSmallShape(double wx, double wy) override;
    bool isOpaque() override;
    bool isValid() override;
    bool isTransparent(TransparencyTest test) override;
    bool hasTransparency() override;
    bool hasSoftMask(bool upwards) override;
    double opacity(const ObjRect& rect, StateSoftMask softMask) override;
    bool setTrapColors(TrapColor& table, TrapParams* params, LayerTrapColor& tints) override;
    Layer* tint(int32_t flags, LayerColor* coating, LayerColor* knockOut, double distance,
                int32_t mode, CoatingFilter& filter) override;
    Layer* extractColorant(PDFCSpace& space, ASAtom colorant, CosObj resources, TintSense sense,
                           PDFCSpaceSet* spaces) override;
    bool splitSeparations(ObjList& out) override;
    bool updateColorSpace(CosObj resources) override;
    bool replaceColorSpace(PDFCSpace& space) override;
    bool expandIndexedImage(const char* options) override;
    bool recompressImage(int32_t method, int32_t quality) override;
    bool mergeLayer(Layer* later, int32_t maxItems, int32_t maxPoints, CosObj resources,
                    CosObj views, const PDFGState& state, const char* tempFolder, int32_t clipMode,
                    Merging merging) override;
    bool isBlendStep(Layer* next, int16_t tolerance, ObjList& run, ObjRect** box,
                     double distance, int32_t clipMode, bool* sameColour,
                     bool* sameOverprint) override;
    bool isSameImagePlacement(Layer* other) override;
    bool writeContent(PDFContentBuf& buffer, TrapEnter& context, ContentOptions content) override;
    bool paintTinted(PDFContentBuf& buffer, TrapEnter& context, const ObjRect* area,
                     const int16_t* factors, int16_t* offsets) override;
    bool paintTrap(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                   const TrapDecision& decision, ObjMask* outline, bool coversLower, PaintedBy by,
                   bool all) override;
    bool paintInColour(PDFContentBuf& buffer, TrapEnter& context, LayerColor& colour) override;

    // The trap-area painting of the image: the XObject painted whole, as one-ink copies of its
    // channels or as flat tints; the inline image written again with transformed samples. The
    // offsets of the inks the image carries become -1.
    bool writeImageXObject(PDFContentBuf& buffer, TrapEnter& context, const int16_t* factors,
                           int16_t* offsets);
    bool writeInlineImage(PDFContentBuf& buffer, TrapEnter& context, const int16_t* factors,
                          int16_t* offsets);
    // Per component of the image's space (the base of an Indexed one): the ink (-1: none), its
    // factor and offset (fractions; offset -1: not painted). True when every component maps.
    bool mapInks(TrapEnter& context, int32_t* inks, double* factor, double* offset,
                 const int16_t* factors, int16_t* offsets, int32_t* count);
    // The inline samples with the decode array applied and each component scaled and offset
    // (factor/offset null: unchanged); component >= 0 keeps that component alone. Returns the
    // byte count of `out`.
    size_t transformSamples(std::vector<uint8_t>& out, int32_t component, const double* factor,
                            const double* offset);

private:
    ImageLayer(ObjList* clips, const ObjTrfm& transform);
    PDFCSpace* paintedColourSpace(PDFCSpace& holder);
    static bool writeInlineSamples(PDFContentBuf& buffer, const ImageAttrs& attrs, int32_t comps,
                                   const std::vector<uint8_t>& data);
    void buildView(CosObj views, ViewCache viewCache);
    bool isAxisAligned() const;
    CosObj softMask() const;
    bool hasMaskEntry() const;

    std::unique_ptr<PDFXImage> image_;
    std::vector<unsigned char> samples_;
    ImageAttrs attrs_{};
    ASAtom name_ = ASAtomNull;
    LayerColor* maskColour_ = nullptr;
    std::unique_ptr<PDFViewImage> view_;
    std::unique_ptr<PDFCSpace> colourSpace_;
    CosObj xobjects_;
    CosObj resources_;
    ObjList* replacements_ = nullptr;
    bool group_ = false;
};

// The outline of a 1-bit image mask (rows of (width + 7) / 8 bytes, `available` bytes given)
// placed by the image matrix (micrometres); null when the mask cannot be built, exceeds 500000
// runs, fails to trace or is empty.
// Whether a coarse mask may be traced from a copy scaled up, and whether the tracer's exact
// form is asked (no scaling up, the tracer's limits lifted).
enum class MaskResampling : bool { Allowed, Off };
enum class MaskTrace : bool { Usual, Exact };
ObjGraphic* traceImageMask(const unsigned char* rows, int64_t available, int32_t width,
                           int32_t height, const ObjTrfm& matrix, Mask_2D::Covered covered,
                           MaskResampling resampling, MaskTrace trace);
