// BBoxParse: the walker that measures what a page paints (paths, text, images, shadings, form
// content), clipped by the clips in force, optionally only for chosen colorants; and the
// geometry helpers it shares with the page-model layers (path and text boxes, the rectangle
// test, fixed-point points and rectangles).
//
// Fixed rectangles are host rectangles: left, top, right, bottom in 16.16, top the larger y;
// a box is empty when right < left or top < bottom.
#pragma once

#include "pdf/content/pdf_parse.h"

class PDFLineState;

// The box of a path in page space (x0 y0 x1 y1); stroked paths grow by half the line width
// when includeLineWidth is set. Empty (1e6, 1e6, -1e6, -1e6) when the path has no point.
void getPathBBox(const double m[6], const PDFLineState* line, const ASInt32* kinds, int kindCount,
                 const double* coords, int coordCount, ASInt32 paintFlags, double out[4],
                 bool includeLineWidth);
void getPathFixedBBox(const double m[6], const PDFLineState* line, const ASInt32* kinds,
                      int kindCount, const double* coords, int coordCount, ASInt32 paintFlags,
                      ASFixed out[4], bool includeLineWidth);
// The box of a shown string (the state's matrix and the text state's position and font).
bool getTextBBox(const PDFGState& state, const PDFLineState* line, const PDFTextState& text,
                 const unsigned char* bytes, int length, double out[4], bool stroke);
bool getTextFixedBBox(const PDFGState& state, const PDFLineState* line, const PDFTextState& text,
                      const unsigned char* bytes, int length, ASFixed out[4], bool stroke);
double getStrokeHalfWidth(const double* m, const PDFLineState* line, bool corner);
// Grows box (x0 y0 x1 y1) by the box of the cubic curve p0..p3 (each x, y).
void bezierBBox(const double p[8], double box[4]);
bool isRectanglePath(const ASInt32* kinds, int kindCount, const double* coords, int coordCount);
bool isIdentityLinear(const double m[6]);
void transformFixedPoint(const double m[6], ASFixed x, ASFixed y, ASFixed* outX, ASFixed* outY);
void intersectFixedRect(ASFixed r[4], const ASFixed other[4]);
void unionFixedRect(ASFixed r[4], const ASFixed other[4]);
inline bool isEmptyFixedRect(const ASFixed r[4]) {
    return r[2] < r[0] || r[1] < r[3];
}
