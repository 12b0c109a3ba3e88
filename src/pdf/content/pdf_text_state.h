// PDFTextState: the text part of the graphics state: text and line matrices, the text
// parameters of PDF and a mask of unset values. The interpreter advances it over shown strings
// with the widths of the current font; the layer writers write the operators that bring one
// text state to another.
#pragma once

#include "fpsdk/calls.h"

class PDFContentBuf;
class PDFFont;

class PDFTextState {
public:
    enum : ASUns16 {
        kUnsetFont = 1,
        kUnsetRender = 2,
        kUnsetCharSpacing = 4,
        kUnsetWordSpacing = 8,
        kUnsetScaling = 16,
        kUnsetLeading = 32,
        kUnsetRise = 64,
        kUnsetFontSize = 128,
        kUnsetAll = 255
    };

    PDFTextState() { reset(); }
    // Identity matrices, scaling 100, size 10, no font, everything else 0.
    void reset();
    void copy(const PDFTextState& other) { *this = other; }
    void resetMatrices();
    void moveText(double tx, double ty);
    void moveTextSetLeading(double tx, double ty);
    void nextLine() { moveText(0, -leading); }
    void setMatrix(const double m[6]);
    void setFont(double size, PDFFont* f);
    void kern(double x);
    // Advances the text matrix over the string; false without a font.
    bool showText(const unsigned char* bytes, int length);
    void transform(const double m[6]);
    // The text parameters alike, the render mode compared too or not.
    enum class RenderModeCheck : bool { Ignored, Compared };
    bool hasSameParams(const PDFTextState& other, RenderModeCheck check) const;
    // How isEqual compares: the text matrices near (samePosition) or not near (clear: the
    // states differ only in the text position), the render mode too, and the tolerances of
    // isMatrixNear for the offsets and the linear part.
    struct Comparison {
        bool samePosition = false;
        bool compareRenderMode = false;
        double offsetTolerance = 0;
        double linearTolerance = 0;
    };
    bool isEqual(const PDFTextState& other, Comparison how) const;
    bool hasDefaultParams() const;
    // Every value bit for bit the same, with the same font.
    bool isIdentical(const PDFTextState& other) const;
    // What a write brings over besides the text parameters.
    struct Written {
        bool matrix = false;
        bool renderMode = false;
    };
    // Writes into buffer the operators that bring this state (already written) to next and
    // updates this state.
    bool write(PDFContentBuf& buffer, const PDFTextState& next, Written what);

    double textMatrix[6];
    double lineMatrix[6];
    double charSpacing;
    double wordSpacing;
    double scaling;
    double leading;
    double rise;
    double fontSize;
    double pendingAdjustment;
    PDFFont* font;
    ASInt16 renderMode;
    ASUns16 unsetMask;
};

// The horizontal advance of a string at a size, and the vertical one (minus f) for vertical
// fonts.
double getTextWidth(PDFFont* font, const unsigned char* bytes, int length, double size);
double getTextHeight(PDFFont* font, const unsigned char* bytes, int length, double size);
