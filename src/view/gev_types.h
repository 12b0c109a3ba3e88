// Value types of the view framework: points, rectangles (x, y, width, height), matrices in the
// PDF row-vector order, colours, fill and line styles, the font record, and the rectangle and
// matrix helpers every view draws with. Page units are inches unless said otherwise.
#pragma once

#include <cstdint>
#include <string>

struct GEVPoint {
    double x = 0;
    double y = 0;
};

struct GEVRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // A rectangle with width or height 0 is empty.
    bool IsEmpty() const { return width == 0 || height == 0; }
    // Grows the rectangle by the margin on every side.
    void Inflate(double margin);
};

// (x, y) maps to (a x + c y + e, b x + d y + f).
struct GEVMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // this = this x m (this applied first).
    void Concat(const GEVMatrix& m);
    // out = the inverse of m; out is left unchanged when m is singular.
    static void InvertInto(GEVMatrix& out, const GEVMatrix& m);
    void TransformPoint(const GEVPoint& p, GEVPoint& out) const;
    // The angle of the mapped x axis in degrees, 0 <= angle < 360.
    double GetRotation() const;
    void GetScale(double& sx, double& sy) const;
};

// Red, green, blue, alpha (255 opaque).
struct GEVColor {
    uint8_t red = 0, green = 0, blue = 0, alpha = 255;

    bool operator==(const GEVColor&) const = default;
};

// style 0: no fill; anything else a solid fill.
struct GEVFillStyle {
    int style = 1;
    GEVColor color;
};

// style 0 no line, 1 solid, 2 dotted, 3/4 dashed, 5 dash-dot, 6 dash-dot-dot; width code 1, 2
// or 3 pixels, any other code 5 pixels.
struct GEVLineStyle {
    int style = 1;
    int width = 1;
    GEVColor color;
};

// size in points; family kind 2 serif, 3 monospace, other sans-serif (used when the face name is
// empty); style bits 1 bold, 2 italic.
struct GEVFont {
    double size = 48.0;
    int family = 1;
    int styleBits = 0;
    int further = 1;
    GEVMatrix textMatrix;
    GEVColor color;
    std::wstring faceName;
};

// The rectangle x, y, width, height of the compare tool's helpers.
struct RectD {
    double x = 0, y = 0, width = 0, height = 0;

    // Intersects in place; false and unchanged when the two do not overlap.
    bool IntersectWith(const RectD& other);
};

namespace GEV {
extern const GEVColor kWhite;
extern const GEVColor kBlack;
extern const GEVColor kLightGrey;
extern const GEVColor kGrey;
extern const GEVColor kDarkGrey;
extern const GEVColor kImageKey;

extern const GEVLineStyle kLineDefault; // 1, 1, black
extern const GEVLineStyle kLine2;       // 1, 2, black
extern const GEVLineStyle kLine4;       // 1, 4, black
extern const GEVLineStyle kLineDotted;  // 2, 1, black
extern const GEVLineStyle kLineNone;    // 0, 1, black
extern const GEVFillStyle kFillNone;    // 0, black
extern const GEVFillStyle kFillWhite;
extern const GEVFillStyle kFillDefault; // light grey
extern const GEVFillStyle kFillGrey;
extern const GEVFillStyle kFillDarkGrey;
extern const GEVFillStyle kFillBlack;
extern const GEVFont kDefaultFont;
} // namespace GEV

// out = m1 x m2 (m1 applied first); out may be one of the inputs.
void MultiplyMatrix(GEVMatrix& out, const GEVMatrix& m1, const GEVMatrix& m2);
// Inverts in place; a singular matrix is left unchanged.
void InvertMatrix(GEVMatrix& m);
// Maps the two corners (x, y) and (x + width, y + height) only and takes their box.
void TransformRect(const GEVMatrix& m, const GEVRect& r, GEVRect& out);
// a = cos, b = sin, c = -sin, d = cos; e and f are left as they are.
void MakeRotationMatrix(GEVMatrix& out, double degrees);
// True (out = the overlap) when r1 and r2 overlap with a positive area; out unchanged otherwise.
bool IntersectRect(GEVRect& out, const GEVRect& r1, const GEVRect& r2);
// Enlarges the accumulator to include r; an empty r is ignored, an empty accumulator takes r.
void UnionRect(GEVRect& accumulator, const GEVRect& r);
