// ColorLayer: a filled path, a stroke or a run of text painted in one flat colour: a LayerColor
// and a shape of the graphic object model (ObjGraphic, ObjStroke or ObjText) in the layer's own
// coordinates, mapped onto the page by the layer's transform.
#pragma once

#include <memory>

#include "trapping/layer.h"
#include "trapping/trap_color.h"

class ColorLayer : public Layer {
public:
    // All four retained.
    ColorLayer(LayerColor* color, ObjMask* mask, ObjList* clips, const ObjTrfm* transform);
    ColorLayer(const ColorLayer& other);
    // One layer painting a whole blend run of layers.
    explicit ColorLayer(ObjList& run);
    ~ColorLayer() override;

    ObjMask* mask() const { return mask_; }
    LayerColor* color() const { return color_; }
    // An existing resource colour space combining a and b: prefix + "1", "2", ...
    static PDFCSpace* findCombinedSpace(CosObj resources, const char* prefix, PDFCSpace& a,
                                        PDFCSpace& b, PDFCSpace& out);

    // Layer
    bool isColorLayer() const override { return true; }
    bool isFlatColor() const override { return true; }
    bool isText() const override;
    bool isFill() const override;
    bool isStroke() const override;
    bool isClippedText() override;
    bool isType0Text() const override;
    bool isType1Text() const override;
    bool isType3Text() const override;
    bool isTrueTypeText() const override;
    bool isMMType1Text() const override;
    bool isWhite() override;
    bool isBlackOnly() override;
    bool isRegistration() override;
    PDFCSpace* getColorSpace() override;
    LayerColor* getLayerColor() override { return color_; }
    bool hasSameColor(Layer* other) override;
    bool isBlendStep(Layer* next, int16_t tolerance, ObjList& run, ObjRect** box, double distance,
                     int32_t clipMode, bool* sameColour, bool* sameOverprint) override;
    bool is8Bit() const override { return true; }
    bool mergeLayer(Layer* later, int32_t maxItems, int32_t maxPoints, CosObj resources,
                    CosObj thumbs, const PDFGState& state, const char* tempFolder, int32_t clipMode,
                    Merging merging) override;
    bool isContoneTrappable() override { return true; }
    bool acceptsTrapFrom(Layer* other) override;
    bool isThin(double w1, double w2) override;
    bool isStrokeCovered(Layer* other) override;
    double fontSize() const override;
    double lineWidth() const override;
    bool isInsideRect(bool rects) override;
    bool splitByShape(ObjList& out, int32_t maxItems, int32_t maxPoints,
                      ObjMask::SmallParts small) override;
    bool splitByOutlines(LayerGroup& group) override;
    ObjText* getTextRecord() override;
    bool containsPlaceholder(const char16_t* text, int32_t count) override;
    int32_t replacePlaceholder(const char16_t* name, int32_t nameCount, const char16_t* value,
                               int32_t valueCount, int defaultNumber,
                               ObjTextStr::SheetIdVariant variant) override;
    int32_t refreshText(int32_t mode) override;
    bool isOnPaperOnlyText() override;
    bool tintsInRect(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect,
                     WindowPixels pixels, Layer* other) override;
    bool getColorValues(double* values, const ObjRect* rect) override;
    Layer* clone() const override { return new ColorLayer(*this); }
    bool setMask(ObjMask* mask) override;
    bool setColor(LayerColor* color) override;
    Layer* tint(int32_t flags, LayerColor* coating, LayerColor* knockOut, double distance,
                int32_t mode, CoatingFilter& filter) override;
    Layer* extractColorant(PDFCSpace& space, ASAtom colorant, CosObj resources, TintSense sense,
                           PDFCSpaceSet* spaces) override;
    bool offsetShape(double distance, int32_t mode) override;
    bool isRectangle() override;
    bool isShapeRectangle() override;
    bool makesPartialMask(bool luminosity) override;
    ObjRect* getBBox() override;
    bool boxInto(ObjRect& out) override;
    void prefetchTrapRecords(int stage) const override;
    ObjMask* getClipShape(ClipCache cache) override;
    bool hitTest(double x, double y, double tolerance) override;
    bool clipContainsRect(const ObjRect& rect) override;
    bool checkTrapColors(FormsAndGroups formsAndGroups, TrapColorTest test) override;
    void applyClip() override;
    bool overlapsClip(Layer* other, double tolerance) override;
    // overlapsClip(other, tolerance) with the other layer's outline as it gave it (getClipShape).
    bool overlapsShape(ObjMask* theirs, double tolerance);
    void releaseCaches() override;
    bool setOverprint(TrapColor& table, Overprint fillOverprint, Overprint strokeOverprint,
                      ModeRule modeRule, GrayColour gray, const PDFGState* state) override;
    bool canMerge(Layer* other) override;
    void transform(const ObjTrfm& t) override;
    bool isSmallShape(double wx, double wy) override;
    bool isOpaque() override;
    bool isValid() override;
    int32_t writeGlyphShows(char* buffer, int32_t size, const char* op, PDFFont* font) override;
    bool isTooComplex(int32_t maxItems, int32_t maxPoints) override;
    ObjRect* getShapeBBox() override;
    int32_t rotationDegrees() override;
    bool centre(double* x, double* y) override;
    bool setTrapColors(TrapColor& table, TrapParams* params, LayerTrapColor& tints) override;
    bool writeContent(PDFContentBuf& buffer, TrapEnter& context, ContentOptions content) override;
    bool paintTinted(PDFContentBuf& buffer, TrapEnter& context, const ObjRect* area,
                     const int16_t* factors, int16_t* offsets) override;
    bool paintTrap(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                   const TrapDecision& decision, ObjMask* outline, bool coversLower, PaintedBy by,
                   bool all) override;
    bool sharesOutputState(Layer* next, bool noTraps) override;
    bool hasUsableColor() override { return true; }
    bool paintInColour(PDFContentBuf& buffer, TrapEnter& context, LayerColor& colour) override;
    bool isSameAs(Layer* other, Likeness likeness) override;

private:
    bool mergeShapes(ColorLayer* n, int32_t maxItems, int32_t maxPoints, const PDFGState& state,
                     int32_t clipMode);
    bool mergeColors(ColorLayer* n, CosObj resources, const PDFGState& state, int32_t clipMode);
    // The mask's shape on the page (its outline through the transform), a new reference.
    ObjGraphic* placedOutline();
    ObjRect* maskBox() const;

    // The overprint the layer's own painting uses (its state, or the output's).
    bool layerOverprint(TrapEnter& context) const;
    // setTrapColors(table, nullptr, tints), kept from the last asking while what it reads stays
    // as it was.
    void keptTrapColors(TrapColor& table, LayerTrapColor& tints);

    LayerColor* color_ = nullptr;
    ObjMask* mask_ = nullptr;
    // A crowded page asks for a fill's tints once for every layer above it that it meets. Kept
    // with everything setTrapColors reads without trap settings: the colour (held, so that its
    // address stays its own, and its values, should it be changed in place), the state (held;
    // states are replaced, never changed), the paint side, the table's inks and the engine
    // release.
    struct KeptTints {
        ObjRef<LayerColor> color;
        ObjRef<LayGState> state;
        ASInt32 kind = 0;
        int32_t count = 0;
        int16_t components[32] = {};
        const TrapColor* table = nullptr;
        uint64_t inkStamp = 0;
        int32_t version = 0;
        bool stroke = false;
        bool fill = false;
        LayerTrapColor tints;
    };
    std::unique_ptr<KeptTints> keptTints_;
};
