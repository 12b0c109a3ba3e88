/*
 * Does the arithmetic behind the view's rectangles and matrices and defines its shared colours and
 * styles. Points are row vectors multiplied from the left, so in a product the first matrix acts
 * first. The matrix product, inverse and point mapping finish reading their inputs before they
 * write, which lets callers pass the same object as input and output; Concat and InvertMatrix
 * depend on this. Rectangle overlaps need a positive area, so rectangles that only touch do not
 * intersect.
 */
#include "view/gev_types.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The size grows by twice the margin because the origin moves too: {2, 3, 4, 5} with margin 1
// becomes {1, 2, 6, 7}.
void GEVRect::Inflate(double margin) {
    x -= margin;
    y -= margin;
    width += 2 * margin;
    height += 2 * margin;
}

void GEVMatrix::Concat(const GEVMatrix& m) {
    MultiplyMatrix(*this, *this, m);
}

void GEVMatrix::InvertInto(GEVMatrix& out, const GEVMatrix& m) {
    const double det = m.a * m.d - m.b * m.c;
    // Only a determinant of exactly 0 is refused; a very small one gives very large elements.
    if (det == 0) {
        return;
    }
    GEVMatrix r;
    r.a = m.d / det;
    r.b = -m.b / det;
    r.c = -m.c / det;
    r.d = m.a / det;
    // The inverse also undoes the translation. For a = 2, d = 4, e = 6, f = 8 the determinant is 8
    // and the result is a = 0.5, d = 0.25, e = -3, f = -2.
    r.e = (m.c * m.f - m.d * m.e) / det;
    r.f = (m.b * m.e - m.a * m.f) / det;
    out = r;
}

void GEVMatrix::TransformPoint(const GEVPoint& p, GEVPoint& out) const {
    // The copy lets out be the same point as p; otherwise the new x would enter the sum for y.
    const GEVPoint in = p;
    out.x = a * in.x + c * in.y + e;
    out.y = b * in.x + d * in.y + f;
}

double GEVMatrix::GetRotation() const {
    // The images of (1, 0) and (0, 0) differ by (a, b).
    double r = std::atan2(b, a);
    // atan2 gives -pi to pi; a = 0, b = -1 gives -90 degrees, which becomes 270.
    if (r < 0) {
        r += 2 * std::numbers::pi;
    }
    double deg = r * 180.0 / std::numbers::pi;
    // A tiny negative angle plus a full turn can round to exactly 360, which would break the upper
    // limit.
    return deg >= 360.0 ? 0.0 : deg;
}

void GEVMatrix::GetScale(double& sx, double& sy) const {
    // Lengths of the mapped unit axes, so a = 3, b = 4 gives 5. They are never negative, so a
    // mirroring does not show.
    sx = std::hypot(a, b);
    sy = std::hypot(c, d);
}

bool RectD::IntersectWith(const RectD& other) {
    const double left = std::max(x, other.x);
    const double top = std::max(y, other.y);
    const double right = std::min(x + width, other.x + other.width);
    const double bottom = std::min(y + height, other.y + other.height);
    // Tested before any member is written, which keeps the rectangle unchanged on failure.
    if (right <= left || bottom <= top) {
        return false;
    }
    x = left;
    y = top;
    width = right - left;
    height = bottom - top;
    return true;
}

namespace GEV {
// The colours stand first because the styles below copy them, and objects of one source file are
// initialised in the order of their definition.
const GEVColor kWhite{255, 255, 255, 255};
const GEVColor kBlack{0, 0, 0, 255};
const GEVColor kLightGrey{222, 222, 222, 255};
const GEVColor kGrey{170, 170, 170, 255};
const GEVColor kDarkGrey{120, 120, 120, 255};
const GEVColor kImageKey{252, 242, 247, 255};

const GEVLineStyle kLineDefault{1, 1, kBlack};
const GEVLineStyle kLine2{1, 2, kBlack};
const GEVLineStyle kLine4{1, 4, kBlack};
const GEVLineStyle kLineDotted{2, 1, kBlack};
const GEVLineStyle kLineNone{0, 1, kBlack};
const GEVFillStyle kFillNone{0, kBlack};
const GEVFillStyle kFillWhite{1, kWhite};
const GEVFillStyle kFillDefault{1, kLightGrey};
const GEVFillStyle kFillGrey{1, kGrey};
const GEVFillStyle kFillDarkGrey{1, kDarkGrey};
const GEVFillStyle kFillBlack{1, kBlack};
const GEVFont kDefaultFont{};
} // namespace GEV

void MultiplyMatrix(GEVMatrix& out, const GEVMatrix& m1, const GEVMatrix& m2) {
    GEVMatrix r;
    r.a = m1.a * m2.a + m1.b * m2.c;
    r.b = m1.a * m2.b + m1.b * m2.d;
    r.c = m1.c * m2.a + m1.d * m2.c;
    r.d = m1.c * m2.b + m1.d * m2.d;
    // The order of the factors matters for the translation: a move by 1 followed by a scale by 2
    // gives e = 2, the scale followed by the move gives e = 1.
    r.e = m1.e * m2.a + m1.f * m2.c + m2.e;
    r.f = m1.e * m2.b + m1.f * m2.d + m2.f;
    out = r;
}

void InvertMatrix(GEVMatrix& m) {
    GEVMatrix::InvertInto(m, m);
}

// Exact for moves, scales, mirrorings and quarter turns. For other angles the box of two corners
// is not the box of the shape: a unit square turned by 45 degrees gets a width of about 0.
void TransformRect(const GEVMatrix& m, const GEVRect& r, GEVRect& out) {
    GEVPoint p1;
    GEVPoint p2;
    m.TransformPoint({r.x, r.y}, p1);
    m.TransformPoint({r.x + r.width, r.y + r.height}, p2);
    out.x = std::min(p1.x, p2.x);
    out.y = std::min(p1.y, p2.y);
    out.width = std::fabs(p2.x - p1.x);
    out.height = std::fabs(p2.y - p1.y);
}

// At 90 degrees (1, 0) maps to (0, 1), the direction in which GetRotation counts.
void MakeRotationMatrix(GEVMatrix& out, double degrees) {
    const double r = degrees * std::numbers::pi / 180.0;
    out.a = std::cos(r);
    out.b = std::sin(r);
    out.c = -std::sin(r);
    out.d = std::cos(r);
}

bool IntersectRect(GEVRect& out, const GEVRect& r1, const GEVRect& r2) {
    const double left = std::max(r1.x, r2.x);
    const double top = std::max(r1.y, r2.y);
    const double right = std::min(r1.x + r1.width, r2.x + r2.width);
    const double bottom = std::min(r1.y + r1.height, r2.y + r2.height);
    if (right > left && bottom > top) {
        out = {left, top, right - left, bottom - top};
        return true;
    }
    return false;
}

void UnionRect(GEVRect& acc, const GEVRect& r) {
    // Without the two tests for empty, a fresh accumulator at (0, 0) would pull the union to the
    // origin.
    if (r.IsEmpty()) {
        return;
    }
    if (acc.IsEmpty()) {
        acc = r;
        return;
    }
    const double left = std::min(acc.x, r.x);
    const double top = std::min(acc.y, r.y);
    const double right = std::max(acc.x + acc.width, r.x + r.width);
    const double bottom = std::max(acc.y + acc.height, r.y + r.height);
    acc = {left, top, right - left, bottom - top};
}
