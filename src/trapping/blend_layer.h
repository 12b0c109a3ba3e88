// BlendLayer: a vignette drawn as a run of colour steps, taken as one layer for trapping: its
// shape is the union of the steps' shapes, its trap colour their average (or the average of the
// steps near a given rectangle). The steps keep their own content for writing.
#pragma once

#include <vector>

#include "trapping/layer.h"

class BlendLayer : public Layer {
public:
    // The steps of the run (at least one) are retained; colour steps give their clip list to the
    // blend; every step gives its graphics state up.
    explicit BlendLayer(ObjList& run);
    BlendLayer(const BlendLayer& other);
    ~BlendLayer() override;

    bool buildShape();
    int32_t stepCount() const { return int32_t(steps_.size()); }
    Layer* step(int32_t i) const { return steps_[size_t(i)]; }
    bool sameOutline() const { return sameOutline_; }

    // Layer
    bool isBlendLayer() const override { return true; }
    bool isFill() const override { return true; }
    bool isXImage() const override;
    bool isFlatColor() const override;
    PDFCSpace* getColorSpace() override;
    bool isBlackOnly() override;
    bool isContoneTrappable() override;
    bool acceptsTrapFrom(Layer* other) override;
    bool isThin(double w1, double w2) override;
    bool tintsInRect(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect,
                     WindowPixels pixels, Layer* other) override;
    bool getColorValues(double* values, const ObjRect* rect) override;
    Layer* clone() const override { return new BlendLayer(*this); }
    Layer* tint(int32_t flags, LayerColor* coating, LayerColor* knockOut, double distance,
                int32_t mode, CoatingFilter& filter) override;
    TintSpan paintedTints(CoatingFilter& filter) override;
    ObjRect* getBBox() override;
    ObjMask* getClipShape(ClipCache cache) override;
    bool hitTest(double x, double y, double tolerance) override;
    bool clipContainsRect(const ObjRect& rect) override;
    bool checkTrapColors(FormsAndGroups formsAndGroups, TrapColorTest test) override;
    void applyClip() override;
    void releaseCaches() override;
    bool setOverprint(TrapColor& table, Overprint fillOverprint, Overprint strokeOverprint,
                      ModeRule modeRule, GrayColour gray, const PDFGState* state) override;
    bool canMerge(Layer* other) override;
    void transform(const ObjTrfm& t) override;
    LayerColor* getTrapColor(double x, double y, ImageSample sample) override;
    bool isSmallShape(double wx, double wy) override;
    int32_t writeGlyphShows(char* buffer, int32_t size, const char* op, PDFFont* font) override;
    bool setTrapColors(TrapColor& table, TrapParams* params, LayerTrapColor& tints) override;
    bool writeContent(PDFContentBuf& buffer, TrapEnter& context, ContentOptions content) override;
    bool paintTinted(PDFContentBuf& buffer, TrapEnter& context, const ObjRect* area,
                     const int16_t* factors, int16_t* offsets) override;
    bool paintTrap(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                   const TrapDecision& decision, ObjMask* outline, bool coversLower, PaintedBy by,
                   bool all) override;
    bool paintInColour(PDFContentBuf& buffer, TrapEnter& context, LayerColor& colour) override;

private:
    ObjRect* stepsBox();
    // The average colour of the steps near the rectangle (all with none): n values; false when
    // no step is summed.
    bool averageColor(const ObjRect* rect, double* values, int32_t* count, double* far);
    bool overprint();

    std::vector<Layer*> steps_;
    ObjMask* shape_ = nullptr;
    bool sameOutline_ = false;
};
