#include "geometry/geo_predicates.h"

#include <cmath>
#include <limits>

namespace {

// turnSide, inline for the tests that take several turns at a time.
[[gnu::always_inline]] inline int sideOfTurn(double x0, double y0, double x1, double y1, double x2,
                                             double y2) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double ex = x2 - x0, ey = y2 - y0;
    const double cross = dx * ey - dy * ex;
    if (cross < -1e-7)
        return 1; // clockwise turn with y up: P2 to the right
    if (cross > 1e-7)
        return -1;
    const double along = dx * ex + dy * ey;
    if (along < 0)
        return -2;
    if (ex * ex + ey * ey > dx * dx + dy * dy)
        return 2;
    return 0;
}

} // namespace

bool isBezierSimple(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                    double y3, int strict) {
    const bool ab = pointsCoincide(x0, y0, x1, y1); // P1 on P0
    const bool ac = pointsCoincide(x0, y0, x2, y2); // P2 on P0
    const bool dc = pointsCoincide(x3, y3, x2, y2); // P2 on P3
    const bool db = pointsCoincide(x3, y3, x1, y1); // P1 on P3
    if ((!ab || ac) && (!dc || db)) {
        if (ac || db)
            return false;
        // Every completed curve of a traced contour asks this: the turns inline, and each
        // asked only while the ones before agree.
        const int s1 = sideOfTurn(x0, y0, x3, y3, x1, y1);
        if ((s1 != 1 && s1 != -1) || s1 != sideOfTurn(x0, y0, x3, y3, x2, y2) ||
            s1 != sideOfTurn(x3, y3, x2, y2, x1, y1) || s1 != sideOfTurn(x2, y2, x1, y1, x0, y0))
            return false;
    }
    double chord = squaredDistance(x0, y0, x3, y3);
    if (strict > 0)
        chord *= 0.81;
    const double fromStart = dc ? squaredDistance(x0, y0, x1, y1) : squaredDistance(x0, y0, x2, y2);
    const double fromEnd = ab ? squaredDistance(x3, y3, x2, y2) : squaredDistance(x3, y3, x1, y1);
    return fromStart < chord && fromEnd < chord;
}

int turnSide(double x0, double y0, double x1, double y1, double x2, double y2) {
    return sideOfTurn(x0, y0, x1, y1, x2, y2);
}

bool isNearPointInt(int64_t x, int64_t y, int64_t px, int64_t py, int64_t tol) {
    return px - tol <= x && x <= px + tol && py - tol <= y && y <= py + tol;
}

bool footWithinSegment(double ax, double ay, double bx, double by, double px, double py) {
    const double da = squaredDistance(px, py, ax, ay);
    const double db = squaredDistance(px, py, bx, by);
    const double l = squaredDistance(ax, ay, bx, by);
    return da > db ? da <= db + l : db <= da + l;
}
