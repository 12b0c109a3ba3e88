// FormLayer: a form XObject painted with Do and kept whole (its content parsed into a group of
// its own for the questions of trapping), or another XObject (PostScript) taken as it is. It is
// written back unchanged under its transform, with the colours and line and text states that
// were in force at the Do.
#pragma once

#include <memory>
#include <string>

#include "pdf/content/pdf_gstate.h"
#include "trapping/layer.h"

class PDFXObject;

class FormLayer : public Layer {
public:
    FormLayer(CosObj form, const char* name, CosObj resources, const ObjTrfm* transform,
              ObjList* clips, const PDFGState& state);
    FormLayer(const FormLayer& other);
    ~FormLayer() override;

    // Takes the form's parsed content and becomes the parent of its layers.
    void setContent(LayerGroup* group);
    LayerGroup* content() const { return inner_; }
    bool hasGroup() const;
    ASAtom name() const;
    CosObj form() const;

    // Layer
    Layer* firstLeaf() override;
    Layer* lastLeaf() override;
    int32_t leafCount() override;
    bool isFormLayer() const override { return true; }
    bool isRasterImageForm() override;
    bool isPostScriptForm() override;
    bool isText() const override;
    bool isFill() const override { return !isText(); }
    bool isType3Text() const override;
    PDFCSpace* getColorSpace() override;
    LayerColor* getLayerColor() override { return formColor_; }
    Layer* clone() const override;
    bool setColor(LayerColor* color) override;
    bool usesResource(ASAtom name) override;
    bool isRectangle() override;
    CosObj getCosObject() override;
    ASAtom getResourceName() override;
    // The form's barcode replacer text holds the placeholder (a "$[...]" field is looked for
    // without its closing bracket).
    bool containsPlaceholder(const char16_t* text, int32_t count) override;
    bool hasReplacer(char* text = nullptr, size_t size = 0) override;
    // Another form (a copy made elsewhere), under another name.
    bool setCosObject(CosObj form) override;
    bool setResourceName(ASAtom name) override;
    bool makesPartialMask(bool luminosity) override;
    ObjRect* getBBox() override;
    ObjMask* getClipShape(ClipCache cache) override;
    ObjMask* lightShape(bool* light, double threshold, CosObj adjust, const ObjRect* seed) override;
    bool hitTest(double x, double y, double tolerance) override;
    bool clipContainsRect(const ObjRect& rect) override;
    bool createTrapInfo(TrapColor& table, TrapParams* params, int32_t level, int32_t& counter,
                        bool& any) override;
    bool checkTrapColors(FormsAndGroups formsAndGroups, TrapColorTest test) override;
    bool canMerge(Layer* other) override;
    bool hasTraps(TrapsCounted counted) override;
    bool isProcessColor() override;
    bool isOpaque() override;
    bool isValid() override;
    int32_t writeGlyphShows(char* buffer, int32_t size, const char* op, PDFFont* font) override;
    bool isTransparent(TransparencyTest test) override;
    bool hasTransparency() override;
    bool centre(double* x, double* y) override;
    bool setTrapColors(TrapColor& table, TrapParams* params, LayerTrapColor& tints) override;
    bool tintsInRect(TrapColor& table, LayerTrapColor& tints, const ObjRect& rect,
                     WindowPixels pixels, Layer* other) override;
    bool canTrapWith(Layer* other) override;
    bool writeContent(PDFContentBuf& buffer, TrapEnter& context, ContentOptions content) override;
    bool writeTraps(PDFContentBuf& buffer, TrapEnter& context, TrapSide side) override;
    bool paintTinted(PDFContentBuf& buffer, TrapEnter& context, const ObjRect* area,
                     const int16_t* factors, int16_t* offsets) override;
    bool paintTrap(PDFContentBuf& buffer, TrapEnter& context, Layer* other,
                   const TrapDecision& decision, ObjMask* outline, bool coversLower, PaintedBy by,
                   bool all) override;
    bool paintInColour(PDFContentBuf& buffer, TrapEnter& context, LayerColor& colour) override;

private:
    // The BBox through the Matrix in micrometres (±32760 points for PostScript or no BBox),
    // through the layer transform when asked; a new rectangle.
    ObjRect* formBounds(bool withTransform);
    ObjMask* formShape();

    std::unique_ptr<PDFXObject> form_;
    CosObj xobjects_;
    std::unique_ptr<PDFCSpace> colorSpace_;
    LayerColor* fillColor_ = nullptr;
    LayerColor* strokeColor_ = nullptr;
    LayerColor* formColor_ = nullptr;
    PDFTextState textState_;
    PDFLineState lineState_;
    LayerGroup* inner_ = nullptr;
};
