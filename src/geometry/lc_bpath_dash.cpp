// Bezier contours: the leading piece of a given length, measured along the curves, cut off the
// start of a contour; the inherited dash loop calls it piece after piece.
#include <cmath>
#include <cstdint>

#include "geometry/bezier_point.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"

namespace {

// Below this the remainder is not worth a cut: the piece ends at the last whole segment.
constexpr double kSlack = 8;
// Open pieces whose box stays below this in both directions are kept as their chord.
constexpr int32_t kTinyPiece = 49;
// Curves are cut within this of the length asked for.
constexpr double kParamTol = 4;

} // namespace

int LC_BPath::cutLeadingPiece(double length, LeadingPiece leading, LC_PathSet& set) {
    const bool keep = leading == LeadingPiece::Kept;
    // Whole segments that fit, with the slack, go into the piece.
    double rem = length;
    int32_t i = 0;
    while (i < _number - 1) {
        const bool curve = curveAt(i);
        double len;
        if (curve) {
            double p[8];
            curvePoints(i, p);
            len = bezierLength(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        } else {
            len = std::hypot(double(x[i + 1]) - x[i], double(y[i + 1]) - y[i]);
        }
        if (len > rem + kSlack)
            break;
        rem -= len;
        i += curve ? 3 : 1;
    }

    // The piece is made and listed before the contour changes, so that a full pool leaves the
    // contour whole.
    LC_BPath* piece = nullptr;
    if (keep) {
        piece = static_cast<LC_BPath*>(newPiece(i + 4, set.pool));
        if (!piece)
            return 1;
        if (!set.append(piece)) {
            if (!set.pool)
                delete piece;
            return 1;
        }
        for (int32_t k = 0; k <= i; ++k)
            piece->addPoint(x[k], y[k], k == 0 ? int(PT_START) : kindAt(k), {});
    }

    if (i > 0) {
        removePoints(0, i - 1);
        typ[0] = PT_START;
    }

    if (_number > 1 && (rem > kSlack || (piece && piece->_number == 1))) {
        if (rem < kSlack)
            rem = kSlack;
        if (curveAt(0)) {
            double p[8], left[8], right[8];
            curvePoints(0, p);
            splitBezierAt(p, bezierParamAtLengthOfLoop(p, rem, kParamTol), left, right);
            int32_t q[8];
            for (int k = 0; k < 8; ++k)
                q[k] = roundToInt(right[k]);
            if (piece) {
                piece->addPoint(roundToInt(left[2]), roundToInt(left[3]), PT_CURVE, {});
                piece->addPoint(roundToInt(left[4]), roundToInt(left[5]), PT_CURVE, {});
                piece->addPoint(q[0], q[1], PT_CURVE_END, {});
            }
            for (int k = 0; k < 3; ++k) {
                x[k] = q[2 * k];
                y[k] = q[2 * k + 1];
            }
            if (isNearPointInt(x[0], y[0], x[3], y[3], 3)) {
                // What is left of the curve is a dot: its end starts the contour.
                removePoints(0, 2);
                typ[0] = PT_START;
            } else if (isBezierFlat(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], 11, 40)) {
                removePoints(1, 2);
                typ[1] = PT_CORNER;
            }
        } else {
            double ux, uy;
            unitDirection(x[0], y[0], x[1], y[1], &ux, &uy);
            x[0] = roundToInt(x[0] + ux * rem);
            y[0] = roundToInt(y[0] + uy * rem);
            if (piece)
                piece->addPoint(x[0], y[0], PT_CORNER, {});
        }
    }

    if (piece) {
        piece->computeEnclosing();
        const GeoBox& b = piece->_encl_area;
        if (piece->_number > 2 && int64_t(b.xmax) - b.xmin < kTinyPiece &&
            int64_t(b.ymax) - b.ymin < kTinyPiece && !piece->isClosed()) {
            // A tiny piece is its chord; its end is a corner now, having no control points.
            const int32_t last = piece->_number - 1;
            piece->x[1] = piece->x[last];
            piece->y[1] = piece->y[last];
            piece->typ[1] = PT_CORNER;
            piece->_number = 2;
            piece->computeEnclosing();
        }
        piece->computeArea();
    }
    return 0;
}
