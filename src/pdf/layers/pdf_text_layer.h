// PDFTextLayer: one shown string (a Tj, ', " or one string of a TJ), written back as a move to
// its position and a Tj.
#pragma once

#include "pdf/cos/pdf_token_list.h"
#include "pdf/layers/pdf_layer.h"

class PDFTextLayer : public PDFLayer {
public:
    PDFTextLayer(const unsigned char* bytes, int length, bool hex, const ASFixed* clipBox,
                 ClipFit clipFit);
    PDFLayer* clone() override;
    Kind getKind() override { return kText; }
    bool write(WriteContext& ctx) override;
    // Following strings that continue the line right after this one join its TJ array.
    bool writeAndAdvance(WriteContext& ctx, PDFLayer** next) override;
    // The text outlined (render mode 1) or painted as it is; both enter the font into the
    // target resources, and the AndAdvance forms join following strings of the line.
    bool writeWireframe(WriteContext& ctx) override;
    bool writeWireframeAndAdvance(WriteContext& ctx, PDFLayer** next) override;
    bool writeShape(WriteContext& ctx) override;
    bool writeShapeAndAdvance(WriteContext& ctx, PDFLayer** next) override;
    // The string and Tj, or with the following layers up to stop one TJ array; the output
    // position follows them.
    bool writeShowText(WriteContext& ctx);
    bool writeShowText(WriteContext& ctx, PDFLayer* stop);
    // The first layer after this one that cannot join its TJ array.
    PDFLayer* runEnd();
    // This layer continues the previous text layer's line, displaced only by its TJ number.
    bool canJoinPrevious();

    // Gives the layer a text state of its own (a copy of its effective one), and the next layer
    // its state after this string when it has none, so changes here stay here. False without
    // any effective text state.
    bool makeOwnTextState();
    // Text position (user space) before and after the string.
    void startPosition(double out[2]);
    void endPosition(double out[2]);
    const unsigned char* bytes() const {
        return reinterpret_cast<const unsigned char*>(string_.text.data());
    }
    int length() const { return static_cast<int>(string_.text.size()); }

    void removeFill() override;
    void removeStroke() override;
    void removeClip() override;
    double getThinnestLine() override;
    bool setMinLineWidth(double minimum) override;
    bool removeThinLines(double tolerance) override;
    bool split(PDFLayerList& list) override;
    bool canSplit() override;
    bool followTextMove(const double from[2], const double to[2], double* box) override;
    bool touchesBoxEdge(const double box[4], double distance) override;
    // Moves the text in its text matrix (no cm).
    bool transform(const double m[6], Clip clip) override;
    void setGraphicsState(const PDFGState& g, CosDoc doc) override;
    PDFLayer* visit(PDFLayerList& list, double firstValue, double secondValue,
                    LayerVisitCallback callback, void* data, int& count) override;
    PDFLayer* visitText(PDFLayerList& list, TextVisitCallback callback, void* data,
                        int& count) override;
    bool needsBleed(const double trim[4], double width, const double* limit) override {
        return false;
    }
    // Font size in page space.
    double getFontSize();
    double getStemWidth();
    // Setters that keep the following text of the line in place; box (may be null) grows by
    // the changed area. setFontSize: a page-space size.
    bool setFontSize(double size, double* box);
    bool setCharSpacing(double spacing, double* box);
    bool setWordSpacing(double spacing, double* box);
    bool setFont(PDFFont* font, double* box);
    bool paintsColorant(ASAtom colorant, AllSeparation all, CosObj resources) override;
    bool isPainted() override;
    bool isFilled() override;
    bool isStroked() override;
    bool usesColorState() override { return isPainted(); }
    bool isClip() override;
    bool isRectangular() override { return false; }
    bool getFixedBBox(ASFixed out[4], LineWidth lineWidth) override;
    // Whether a page point lies on one of the string's glyph cells or within tolerance of one
    // (points): the box above is the font box around every glyph and reaches into the
    // neighbouring words and lines.
    bool glyphsNearPoint(double x, double y, double tolerance);
    bool getColors(PDFColorState& out) override;
    // Only when asked: text in the registration colour loses that fill or stroke.
    int removeRegistrationPaint(const ASFixed* box, RegistrationText text) override;
    bool getUsedComponents(ASUns8* flags, PaintSide side) override;
    int countResourceUses(PDFObjSet* colorSpaces, PDFObjSet* xobjects, PDFObjSet* shadings,
                          PDFObjSet* fonts, PDFObjSet* patterns, PDFObjSet* extGStates) override;

    bool firstOfRun = false;

private:
    // Wireframe or shape output of the strings from this layer up to stop.
    enum class OutlineOutput : bool { Wireframe, Shape };
    bool writeOutlineText(WriteContext& ctx, OutlineOutput output, PDFLayer* stop);
    // Puts the replacement where this layer was, outside any text object (inside q ... Q, when
    // asked, where layers follow and it has a matrix of its own), and removes this layer.
    enum class Enclose : bool { Never, WhereLayersFollow };
    PDFLayer* replaceBy(PDFLayerList& list, PDFLayer* replacement, Enclose enclose, int& count);
    // Runs the change on the own state and moves the following text by the end's move.
    template <typename Change>
    bool changeKeepingLine(Change change, double* box);
    // A new layer of bytes [from, to) placed before this one (the first takes the state parts).
    void splitOff(PDFLayerList& list, int from, int to, bool first);

    // The shown string as one token (hexadecimal or literal, as it was shown). A layer per
    // string makes this the model's most numerous object: it holds no operand list.
    PDFToken string_;
};
