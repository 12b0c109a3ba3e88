/*
 * Keeps a 2-D affine transform and edits it in place. Edits funnel into the six-number concat,
 * which multiplies the matrices and refreshes _shift through updateShift. That flag marks a linear
 * part that counts as the identity, and several methods take a short path on it. Code that writes
 * m00, m01, m10 or m11 directly must therefore bring _shift up to date, or those methods will work
 * as if the matrix were a pure shift.
 */
#include "base/obj_trfm.h"

#include "base/c_locale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

ObjTrfm::ObjTrfm(double x, double y) : tx(x), ty(y) {}

ObjTrfm::ObjTrfm(double a, double b, double c, double d, double e, double f)
    : m00(a), m01(b), tx(c), m10(d), m11(e), ty(f) {
    updateShift();
}

// Inside this tolerance the short paths treat the linear part as exactly 1, 0, 0, 1 and ignore the
// remaining deviation.
void ObjTrfm::updateShift() {
    _shift = m00 >= 0.999999 && m00 <= 1.000001 && m11 >= 0.999999 && m11 <= 1.000001 &&
             m01 >= -1e-6 && m01 <= 1e-6 && m10 >= -1e-6 && m10 <= 1e-6;
}

namespace {

// An affine transform's six numbers in the order of ObjTrfm's fields.
struct Affine {
    double m00, m01, tx, m10, m11, ty;
};

// The product a x b: b applied first, then a.
Affine affineProduct(const Affine& a, const Affine& b) {
    return {
        a.m00 * b.m00 + a.m01 * b.m10,
        a.m00 * b.m01 + a.m01 * b.m11,
        a.m00 * b.tx + a.m01 * b.ty + a.tx,
        a.m10 * b.m00 + a.m11 * b.m10,
        a.m10 * b.m01 + a.m11 * b.m11,
        a.m10 * b.tx + a.m11 * b.ty + a.ty,
    };
}

} // namespace

void ObjTrfm::concat(double g00, double g01, double gtx, double g10, double g11, double gty,
                     Applied applied) {
    const Affine g{g00, g01, gtx, g10, g11, gty};
    const Affine m{m00, m01, tx, m10, m11, ty};
    // The order matters for the offset. With a shift of 10 held here and a scale by 2 given, After
    // yields tx = 20 and Before yields tx = 10.
    const Affine r = applied == Applied::After ? affineProduct(g, m) : affineProduct(m, g);
    m00 = r.m00, m01 = r.m01, tx = r.tx, m10 = r.m10, m11 = r.m11, ty = r.ty;
    updateShift();
}

void ObjTrfm::concat(const ObjTrfm& g, Applied applied) {
    concat(g.m00, g.m01, g.tx, g.m10, g.m11, g.ty, applied);
}

void ObjTrfm::translate(double dx, double dy, Applied applied) {
    // With an identity linear part both orders give the same sum, so applied plays no role here.
    if (_shift) {
        tx += dx;
        ty += dy;
    } else {
        concat(1, 0, dx, 0, 1, dy, applied);
    }
}

void ObjTrfm::rotate(double cx, double cy, double angle, Applied applied) {
    const double c = std::cos(angle), s = std::sin(angle);
    if (cx == 0 && cy == 0) {
        concat(c, -s, 0, s, c, 0, applied);
        return;
    }
    translate(-cx, -cy, applied);
    concat(c, -s, 0, s, c, 0, applied);
    translate(cx, cy, applied);
}

void ObjTrfm::scale(double cx, double cy, double sx, double sy, Applied applied) {
    // A factor near zero would flatten the transform and leave it without an inverse. Negative
    // factors pass and mirror.
    if ((sx >= -1e-6 && sx <= 1e-6) || (sy >= -1e-6 && sy <= 1e-6))
        return;
    if (cx == 0 && cy == 0) {
        concat(sx, 0, 0, 0, sy, 0, applied);
        return;
    }
    // With After, the centre moves to the origin, is scaled there and moves back. Scaling the
    // identity by 2 about (10, 0) takes tx through -10, -20 and -10, so x = 10 stays put and x =
    // 15 becomes 20.
    translate(-cx, -cy, applied);
    concat(sx, 0, 0, 0, sy, 0, applied);
    translate(cx, cy, applied);
}

void ObjTrfm::invert() {
    if (_shift) {
        tx = -tx;
        ty = -ty;
        return;
    }
    const double d = m00 * m11 - m01 * m10;
    if (d >= -1e-20 && d <= 1e-20) {
        *this = ObjTrfm();
        return;
    }
    const double e = 1 / d;
    // All six results go into locals first, because each formula needs the old coefficients. For
    // x' = 2x + 10 with the same scale in y, d is 4, a is 0.5 and c is -5, which is x = 0.5x' - 5.
    const double a = m11 * e, b = -m01 * e, c = (ty * m01 - m11 * tx) * e;
    const double p = -m10 * e, q = m00 * e, r = (m10 * tx - ty * m00) * e;
    m00 = a, m01 = b, tx = c, m10 = p, m11 = q, ty = r;
}

double ObjTrfm::getRotation() const {
    if (_shift)
        return 0;
    // This is the direction in which the x axis ends up. atan2 gives -pi/2 for m10 = -1 and m00 =
    // 0, which becomes 3 pi/2.
    double a = std::atan2(m10, m00);
    if (a < 0)
        a += 2 * std::numbers::pi;
    return a;
}

double ObjTrfm::getScale() const {
    if (_shift)
        return 1;
    return std::max({std::fabs(m00), std::fabs(m11), std::fabs(m01), std::fabs(m10)});
}

bool ObjTrfm::isMirrored() const {
    double xo, yo, xa, ya, xb, yb;
    apply(0, 0, xo, yo);
    apply(1, 0, xa, ya);
    apply(0, 1, xb, yb);
    // Twice the signed area of the triangle formed by the images of (0,0), (1,0) and (0,1). The
    // offset cancels out, and a negative value means the corner order has flipped, as with m11 =
    // -1, which gives -1.
    return xo * ya - xa * yo + xa * yb - xb * ya + xb * yo - xo * yb < 0;
}

bool ObjTrfm::equalsWithin(const ObjTrfm& o, double tol) const {
    return std::fabs(m00 - o.m00) <= 1e-6 && std::fabs(m01 - o.m01) <= 1e-6 &&
           std::fabs(m10 - o.m10) <= 1e-6 && std::fabs(m11 - o.m11) <= 1e-6 &&
           std::fabs(tx - o.tx) <= tol && std::fabs(ty - o.ty) <= tol;
}

bool ObjTrfm::isUnscaled() const {
    if (_shift)
        return true;
    auto unit = [](double v) { return v >= 0.999 && v <= 1.001; };
    if (m01 == 0 && m10 == 0)
        return unit(std::fabs(m00)) && unit(std::fabs(m11));
    if (m00 == 0 && m11 == 0)
        return unit(std::fabs(m01)) && unit(std::fabs(m10));
    // No coefficient of a pure rotation exceeds 1 in size, so this rejects early. Otherwise the
    // columns, which are the images of the unit axes, must have length 1 within 0.001, as 0.6 and
    // 0.8 do.
    if (std::fabs(m00) > 1 || std::fabs(m01) > 1 || std::fabs(m10) > 1 || std::fabs(m11) > 1)
        return false;
    return unit(std::sqrt(m00 * m00 + m10 * m10)) && unit(std::sqrt(m01 * m01 + m11 * m11));
}

void ObjTrfm::pointsToMicrons() {
    // S(k) * T * S(1/k): scale the input first, then T, then the output.
    const double k = MICRONS_PER_POINT;
    // The copy is needed because the next statement overwrites this object. The two scales cancel
    // in the linear part and only the offset changes: tx = 72 becomes 25400.
    ObjTrfm t(*this);
    *this = ObjTrfm(1 / k, 0, 0, 0, 1 / k, 0);
    concat(t, Applied::After);
    concat(k, 0, 0, 0, k, 0, Applied::After);
}

void ObjTrfm::micronsToPoints() {
    const double k = MICRONS_PER_POINT;
    ObjTrfm t(*this);
    *this = ObjTrfm(k, 0, 0, 0, k, 0);
    concat(t, Applied::After);
    concat(1 / k, 0, 0, 0, 1 / k, 0, Applied::After);
}

void ObjTrfm::dump(std::ostream& out) const {
    char line[256];
    formatC(line, sizeof line, "ObjTrfm: (%.2f,%.2f,%.2f) (%.2f,%.2f,%.2f) _shift=%d", m00, m01, tx,
            m10, m11, ty, int(_shift));
    out << line << std::endl;
    Object::dump(out);
}
