// Program-wide numeric helpers: doubles to the host's 16.16 fixed point (rectangles and
// matrices included), length units, page-box keys, rectangle comparison and box transforms.
// Plain integers stand for the host's fixed types so that this layer needs no host header.
#pragma once

#include <cstdint>

// A 16.16 value rounded half away from zero and clamped to +-32767 (not the full fixed range);
// infinities clamp like any large value, a NaN gives 0.
int32_t DoubleToFixed(double x);

// out = left, top, right, bottom of the rectangle r = x0, y0, x1, y1, each by DoubleToFixed.
void DoubleRectToFixedRect(int32_t out[4], const double r[4]);

// out = a, b, c, d, e, f each by DoubleToFixed.
void MakeFixedMatrix(int32_t out[6], double a, double b, double c, double d, double e, double f);

// Exactly 1 0 0 1 0 0, without tolerance.
inline bool isIdentityMatrix(const double m[6]) {
    return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0;
}

// Length unit codes of ConvertLength.
enum LengthUnit : int { kUnitMM = 0, kUnitCM = 1, kUnitPoint = 2, kUnitInch = 3, kUnitMicron = 4 };

// Converts between length units; unknown codes count as points.
double ConvertLength(double value, int fromUnit, int toUnit);

// "MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox" for 0..4; "" for any other kind.
const char* GetPageBoxName(int kind);

// Rectangles x0 y0 x1 y1; true when each coordinate of rect lies within tolerance of other's.
bool RectEqualWithin(const double rect[4], const double other[4], double tolerance);

// Replaces the box x0 y0 x1 y1 by the bounding box of its corners mapped through the matrix
// a b c d e f (x' = a x + c y + e, y' = b x + d y + f).
void TransformBBox(double box[4], const double m[6]);

// Matrices a b c d e f in the PDF row-vector convention.
// True when a, b, c, d each lie within linearTolerance and e, f within offsetTolerance.
bool isMatrixNear(const double m1[6], const double m2[6], double offsetTolerance,
                  double linearTolerance);
// Inverts the matrix in place; false (matrix unchanged) when |determinant| <= 1e-20.
bool InvertMatrixChecked(double m[6]);
// out := m2 x m1 (m2 applied first); out may be one of the inputs.
void MultiplyMatrixReversed(double out[6], const double m1[6], const double m2[6]);
// A right-angle rotation or mirror without scaling (each value within 1e-4).
bool isAxisAlignedMatrix(const double m[6]);
// Enlarges the rectangle x0 y0 x1 y1 so that it also covers the second one.
void UniteRect(double r[4], const double other[4]);
// Cuts the rectangle x0 y0 x1 y1 to the clip edge by edge; disjoint rectangles leave r
// reversed (x0 > x1 or y0 > y1), which callers test where it matters.
void ClipRectInPlace(double r[4], const double clip[4]);
// The outer rectangle covers the inner one, each inner edge allowed to poke out by tolerance.
bool RectContains(const double outer[4], const double inner[4], double tolerance);
// The inverse of GetPageBoxName: "CropBox" 1, "BleedBox" 2, "TrimBox" 3, "ArtBox" 4; any other
// text, "MediaBox" and null included, 0.
int GetPageBoxKind(const char* name);
// Host fixed rectangles (left, top, right, bottom): each coordinate within tolerance units.
bool FixedRectEqual(const int32_t rect[4], const int32_t other[4], int32_t tolerance);
