// 2-D affine transform: x' = m00 x + m01 y + tx, y' = m10 x + m11 y + ty.
#pragma once

#include <cmath>

#include "base/object.h"

// The identity matrix a, b, c, d, e, f.
inline constexpr double kIdentityMatrix[6] = {1, 0, 0, 1, 0, 0};
// True for no matrix and for one within 1e-5 of the identity in a, b, c and d (any offset).
inline bool matrixNearIdentity(const double* m) {
    return !m || (m[0] > 0.99999 && m[0] < 1.00001 && m[3] > 0.99999 && m[3] < 1.00001 &&
                  std::fabs(m[1]) <= 1e-5 && std::fabs(m[2]) <= 1e-5);
}

inline constexpr double MICRONS_PER_POINT = 25400.0 / 72.0;

class ObjTrfm : public Object {
public:
    // Identity moved by (tx, ty).
    explicit ObjTrfm(double tx = 0, double ty = 0);
    ObjTrfm(double m00, double m01, double tx, double m10, double m11, double ty);
    ObjTrfm(const ObjTrfm& o) = default;
    ObjTrfm& operator=(const ObjTrfm& o) = default;

    // Where a combined transform goes: applied after this one (this one first, the given one
    // second) or before it.
    enum class Applied : bool { Before, After };
    void concat(double m00, double m01, double tx, double m10, double m11, double ty,
                Applied applied);
    void concat(const ObjTrfm& g, Applied applied);
    void translate(double dx, double dy, Applied applied);
    // Angle in radians about (cx, cy).
    void rotate(double cx, double cy, double angle, Applied applied);
    // Ignored when sx or sy is within 1e-6 of 0.
    void scale(double cx, double cy, double sx, double sy, Applied applied);
    // A singular transform becomes the identity.
    void invert();

    double getRotation() const; // [0, 2 pi)
    double getScale() const;
    bool isMirrored() const;
    // a, b, c, d within 1e-6 and the shift within the tolerance.
    bool equalsWithin(const ObjTrfm& o, double tolerance) const;
    bool isUnscaled() const;
    void pointsToMicrons();
    void micronsToPoints();

    void apply(double x, double y, double& ox, double& oy) const {
        ox = m00 * x + m01 * y + tx;
        oy = m10 * x + m11 * y + ty;
    }

    void dump(std::ostream& out = std::cout) const override;

    double m00 = 1, m01 = 0, tx = 0;
    double m10 = 0, m11 = 1, ty = 0;
    bool _shift = true; // linear part is the identity within 1e-6

private:
    void updateShift();
};
