// ShadeLayer: a smooth shading, painted with "sh" over the clip in force or as the shading
// pattern that fills or strokes a path or text. For trapping its colour is sampled from the
// shading over the asked area, and its outline comes from the shading's own geometry (domain,
// axis, circles, mesh) cut to its BBox.
#pragma once

#include <memory>
#include <string>

#include "trapping/layer.h"

class PDFPattern;
class PDFShade;

class ShadeLayer : public Layer {
public:
    // "sh": the shading object and its page-wide name, the area the operation covered (the
    // clip bounds; null for none).
    ShadeLayer(CosObj shading, ASAtom name, const ObjRect* mediaBox, CosObj resources,
               ObjList* clips, const ObjTrfm* transform, ASAtom intent, const ObjRect* area);
    // A path or text painted with a shading pattern colour.
    ShadeLayer(LayerColor* patternColor, ObjMask* shape, const ObjRect* mediaBox, CosObj resources,
               ObjList* clips, const ObjTrfm* transform, ASAtom intent);
    ShadeLayer(const ShadeLayer& other);
    ~ShadeLayer() override;

    PDFShade* shade() const { return shading_.get(); }
    PDFPattern* pattern() const { return pattern_.get(); }
    ObjMask* shape() const { return shape_; }
    // The shading's own outline (built on first use), borrowed.
    ObjMask* outline();
    bool overprint();

    // Outline builders by shading type; new graphics or null.
    ObjGraphic* functionOutline();
    ObjGraphic* axialOutline();
    ObjGraphic* radialOutline();
    ObjGraphic* meshOutline();

    // Layer
    bool isShadeLayer() const override { return true; }
    bool isMeshShading() const override;
    bool isText() const override;
    bool isFill() const override;
    bool isStroke() const override;
    bool isType3Text() const override;
    bool isBlackOnly() override;
    PDFCSpace* getColorSpace() override;
    LayerColor* getLayerColor() override { return patternColor_; }
    bool acceptsTrapFrom(Layer* other) override;
    bool isContoneTrappable() override;
    bool isThin(double w1, double w2) override;
    double fontSize() const override;
    double lineWidth() const override;
    Layer* clone() const override { return new ShadeLayer(*this); }
    bool isNonLabImage() override;
    CosObj getCosObject() override;
    double colorVariation() override;
    bool updateColorSpace(CosObj resources) override;
    ObjRect* getBBox() override;
    ObjMask* getClipShape(ClipCache cache) override;
    bool hitTest(double x, double y, double tolerance) override;
    bool clipContainsRect(const ObjRect& rect) override;
    bool checkTrapColors(FormsAndGroups formsAndGroups, TrapColorTest test) override;
    void applyClip() override;
    bool isOverprint() override { return overprint(); }
    bool canMerge(Layer* other) override;
    void transform(const ObjTrfm& t) override;
    LayerColor* getTrapColor(double x, double y, ImageSample sample) override;
    bool isSmallShape(double wx, double wy) override;
    bool isOpaque() override;
    int32_t writeGlyphShows(char* buffer, int32_t size, const char* op, PDFFont* font) override;
    bool setTrapColors(TrapColor& table, TrapParams* params, LayerTrapColor& tints) override;
    bool tintsInRect(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect,
                     WindowPixels pixels, Layer* other) override;
    bool beginOutput(PDFContentBuf& buffer, TrapEnter& context, OutputOptions output) override;
    bool endOutput(PDFContentBuf& buffer, TrapEnter& context, OutputOptions output) override;
    bool writeContent(PDFContentBuf& buffer, TrapEnter& context, ContentOptions content) override;
    bool paintTinted(PDFContentBuf& buffer, TrapEnter& context, const ObjRect* area,
                     const int16_t* factors, int16_t* offsets) override;
    bool paintTrap(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                   const TrapDecision& decision, ObjMask* outline, bool coversLower, PaintedBy by,
                   bool all) override;
    bool paintInColour(PDFContentBuf& buffer, TrapEnter& context, LayerColor& colour) override;
    Layer* tint(int32_t flags, LayerColor* coating, LayerColor* knockOut, double distance,
                int32_t mode, CoatingFilter& filter) override;
    TintSpan paintedTints(CoatingFilter& filter) override;
    Layer* extractColorant(PDFCSpace& space, ASAtom colorant, CosObj resources, TintSense sense,
                           PDFCSpaceSet* spaces) override;

    // The entry of the shading's resources under prefix1, prefix2, ... whose shading equals the
    // copy (null atom at the first free key).
    ASAtom findEqualShading(PDFShade& copy, const std::string& prefix);

private:
    // The copy (its BBox dropped) under an equal entry or a new one (a new shading pattern with
    // both overprints op for a pattern fill); the null atom when it cannot be entered.
    ASAtom enterShadingCopy(PDFShade& copy, const std::string& prefix, Overprint overprint);
    // "/key sh", or the area filled with the pattern colour named key.
    bool paintShadingNamed(PDFContentBuf& buffer, TrapEnter& context, ASAtom key,
                           ObjGraphic* area, bool op, bool opm);
    bool sampleColor(double* out, const ObjRect* area);
    void buildOutline();
    ObjRect* shadingArea();

    std::unique_ptr<PDFShade> shading_;
    std::unique_ptr<PDFPattern> pattern_;
    ObjMask* outline_ = nullptr;
    bool outlineBuilt_ = false;
    ObjRect* area_ = nullptr;
    CosObj resources_;
    LayerColor* patternColor_ = nullptr;
    ObjMask* shape_ = nullptr;
    ASAtom intent_ = ASAtomNull;
};

// The union of two circles and the band between their outer tangents.
ObjGraphic* twoCircleHull(double ax, double ay, double ar, double bx, double by, double br);
// The union of a circle and the triangle of its two tangents from the point.
ObjGraphic* circlePointHull(double cx, double cy, double r, double px, double py);
