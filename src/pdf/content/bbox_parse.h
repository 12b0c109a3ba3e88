// BBoxParse: the walker that measures what a page paints (paths, text, images, shadings, form
// content), clipped by the clips in force, optionally only for chosen colorants; and the
// geometry helpers it shares with the page-model layers (path and text boxes, the rectangle
// test, fixed-point points and rectangles).
//
// Fixed rectangles are host rectangles: left, top, right, bottom in 16.16, top the larger y;
// a box is empty when right < left or top < bottom.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "pdf/content/pdf_parse.h"

class PDFLineState;

class BBoxParse : public PDFParse {
public:
    // folder: the CMap files (null: none); includeLineWidth: stroked paths count with their
    // width.
    BBoxParse(const char* resourceFolder, ASInt32 includeLineWidth);
    ~BBoxParse() override;

    void setColorants(const ASAtom* atoms, int count);
    void clearBoxes();

    bool setPage(PDPage page) override;
    bool reset() override;
    bool saveState() override;
    bool restoreState() override;
    bool endText() override;
    bool endPath(ASInt32 paintFlags) override;
    bool shading(PDFResObj* shade) override;
    bool show(const unsigned char* bytes, int length) override;
    bool inlineImage() override;
    bool XImage(const char* name, CosObj image) override;
    bool XForm(const char* name, CosObj form) override;

    const ASFixed* contentBox() const { return content_; }
    const ASFixed* markBox() const { return mark_; }
    const ASFixed* pageBox() const { return page_box_; }

private:
    bool usesFilterColorant(PaintSides painted);
    bool spaceUsesFilter(PDFCSpace& space, const ASFixed* values, ASAtom pattern);
    void addToContent(const ASFixed box[4]);
    void addImage();
    void collectMarkLines();
    void addMarkLine(const ASFixed box[4]);

    std::string folder_;
    ASFixed content_[4];
    ASFixed mark_[4];
    ASFixed page_box_[4];
    std::unique_ptr<std::array<ASFixed, 4>> textClip_;
    std::vector<std::array<ASFixed, 4>> clips_;
    int clipDepth_ = 0;
    std::vector<ASAtom> filter_;
    ASInt32 includeLineWidth_;
};

// The box of a path in page space (x0 y0 x1 y1); stroked paths grow by half the line width
// when the line width is included. Empty (1e6, 1e6, -1e6, -1e6) when the path has no point.
void getPathBBox(const double m[6], const PDFLineState* line, const ASInt32* kinds, int kindCount,
                 const double* coords, int coordCount, ASInt32 paintFlags, double out[4],
                 LineWidth lineWidth);
void getPathFixedBBox(const double m[6], const PDFLineState* line, const ASInt32* kinds,
                      int kindCount, const double* coords, int coordCount, ASInt32 paintFlags,
                      ASFixed out[4], LineWidth lineWidth);
// The box of a shown string (the state's matrix and the text state's position and font);
// strokes of a stroking render mode grow it when the line width is included.
bool getTextBBox(const PDFGState& state, const PDFLineState* line, const PDFTextState& text,
                 const unsigned char* bytes, int length, double out[4], LineWidth lineWidth);
// Whether a page point lies on a glyph of a shown string, or within tolerance of one: each
// glyph's cell runs from its origin to its advance and from the font's descent to its ascent,
// so neighbouring words and lines, whose font boxes overlap, are told apart.
bool textGlyphsNearPoint(const PDFGState& state, const PDFLineState* line, const PDFTextState& text,
                         const unsigned char* bytes, int length, double x, double y,
                         double tolerance);
bool getTextFixedBBox(const PDFGState& state, const PDFLineState* line, const PDFTextState& text,
                      const unsigned char* bytes, int length, ASFixed out[4], LineWidth lineWidth);
// Whether mitred corners of the line state may reach beyond half the width (up to 3 widths).
enum class StrokeCorners : bool { Ignored, Mitred };
double getStrokeHalfWidth(const double* m, const PDFLineState* line, StrokeCorners corners);
// Grows box (x0 y0 x1 y1) by the box of the cubic curve p0..p3 (each x, y).
void bezierBBox(const double p[8], double box[4]);
// The operators and coordinates of the subpath starting at operator start: a rectangle alone;
// a moveto with its segments up to and including a closepath, ending before the next moveto or
// rectangle; a closepath standing first alone.
void getSubpathLength(const ASInt32* kinds, int kindCount, int start, int* ops, int* coords);
bool isRectanglePath(const ASInt32* kinds, int kindCount, const double* coords, int coordCount);
bool isIdentityLinear(const double m[6]);
void transformFixedPoint(const double m[6], ASFixed x, ASFixed y, ASFixed* outX, ASFixed* outY);
void intersectFixedRect(ASFixed r[4], const ASFixed other[4]);
void unionFixedRect(ASFixed r[4], const ASFixed other[4]);
// A host rectangle as the four sides the boxes here keep.
inline void fixedRectSides(const ASFixedRect& rect, ASFixed out[4]) {
    out[0] = rect.left;
    out[1] = rect.top;
    out[2] = rect.right;
    out[3] = rect.bottom;
}
inline bool isEmptyFixedRect(const ASFixed r[4]) {
    return r[2] < r[0] || r[1] < r[3];
}
