// Points and boxes taken back through a matrix a b c d e f (x' = a x + c y + e,
// y' = b x + d y + f): from the space the matrix maps into to the space it maps from, as the
// layers ask when a page position or a page box must be found in an object's own space.
// A null matrix is the identity. A singular one (|determinant| <= 1e-20, as
// InvertMatrixChecked) answers false and leaves the values as they were.
#pragma once

#include <algorithm>

#include "base/fixed_point.h"

inline bool InverseMapPoint(const double* m, double& x, double& y) {
    if (!m)
        return true;
    double inv[6];
    std::copy(m, m + 6, inv);
    if (!InvertMatrixChecked(inv))
        return false;
    const double px = x, py = y;
    x = inv[0] * px + inv[2] * py + inv[4];
    y = inv[1] * px + inv[3] * py + inv[5];
    return true;
}

// The box x0 y0 x1 y1 becomes the bounds of its corners taken back; the exact identity leaves
// it untouched.
inline bool InverseMapBBox(const double* m, double box[4]) {
    static const double identity[6] = {1, 0, 0, 1, 0, 0};
    if (!m || std::equal(m, m + 6, identity))
        return true;
    double inv[6];
    std::copy(m, m + 6, inv);
    if (!InvertMatrixChecked(inv))
        return false;
    TransformBBox(box, inv);
    return true;
}
