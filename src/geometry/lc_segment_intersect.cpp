// Meetings of two segments of line-and-arc contours, with the rules for neighbouring segments
// of one contour.
#include <cmath>
#include <cstdlib>

#include "geometry/lc_path.h"
#include "geometry/segment_meet.h"

// Finds up to two points where two contour segments, straight or arc, meet. Neighbours in one
// contour return early unless an arc passes the bulge test. Other pairs get their arc centres
// filled in, go to the solver for their shapes, and, if neighbours, lose the vertex they share
// from the answer.
void LC_Segment::ensureCentre() {
    // A centre of exactly (0, 0) counts as not yet computed.
    if (isArc() && cx == 0 && cy == 0)
        path->arcCentreExact(index, &cx, &cy);
}

// Callers must test k1 and k2 separately: between neighbours the surviving meeting may sit in the
// second slot with k1 at 0, and a dropped point keeps its coordinates.
void LC_Segment::intersect(LC_Segment& other, double* x1, double* y1, int* k1, double* x2,
                           double* y2, int* k2) {
    *x1 = *y1 = *x2 = *y2 = 0;
    *k1 = *k2 = 0;
    LC_Path& p = *path;
    const bool arc1 = isArc(), arc2 = other.isArc();
    const bool sameContour = path == other.path;
    const int32_t n = p._number;
    // A closed contour of n = 5 points has segments 0 to 3, so 0 and 3 are neighbours too.
    const bool adjacent = sameContour && (std::abs(index - other.index) == 1 ||
                                          (p.isClosed() && ((index == 0 && other.index == n - 2) ||
                                                            (other.index == 0 && index == n - 2))));
    if (adjacent) {
        const bool abut =
            xmin == other.xmax || ymin == other.ymax || other.xmin == xmax || other.ymin == ymax;
        if ((!arc1 && !arc2) || abut) {
            // An arc can meet its neighbour a second time only when it bulges past it.
            auto qualifies = [](const LC_Segment& s, const LC_Segment& o) {
                if (!s.isArc())
                    return false;
                const int32_t c = s.path->xc[s.index + 1], d = s.path->yc[s.index + 1];
                return (s.xmin <= c && c <= s.xmax && s.xmin != o.xmax && s.xmax != o.xmin) ||
                       (s.ymin <= d && d <= s.ymax && s.ymin != o.ymax && s.ymax != o.ymin);
            };
            if (!qualifies(*this, other) && !qualifies(other, *this))
                return;
        }
    }
    ensureCentre();
    other.ensureCentre();
    const double tol = 0.01;
    const LC_Path& q = *other.path;
    const int32_t i = index, j = other.index;
    if (!arc1 && !arc2) {
        meetLineLine(p.x[i], p.y[i], p.x[i + 1], p.y[i + 1], q.x[j], q.y[j], q.x[j + 1], q.y[j + 1],
                     x1, y1, k1, x2, y2, k2, tol);
    } else if (arc1 && !arc2) {
        meetArcLine(p.x[i], p.y[i], p.x[i + 1], p.y[i + 1], cx, cy, p.r[i + 1], q.x[j], q.y[j],
                    q.x[j + 1], q.y[j + 1], x1, y1, k1, x2, y2, k2, tol);
    } else if (!arc1 && arc2) {
        meetArcLine(q.x[j], q.y[j], q.x[j + 1], q.y[j + 1], other.cx, other.cy, q.r[j + 1], p.x[i],
                    p.y[i], p.x[i + 1], p.y[i + 1], x1, y1, k1, x2, y2, k2, tol);
    } else {
        meetArcArc(p.x[i], p.y[i], p.x[i + 1], p.y[i + 1], cx, cy, p.r[i + 1], q.x[j], q.y[j],
                   q.x[j + 1], q.y[j + 1], other.cx, other.cy, q.r[j + 1], x1, y1, k1, x2, y2, k2,
                   tol);
    }
    if (!adjacent)
        return;
    // Of two meetings, the one nearer the shared vertex is dropped as the joint; a lone meeting is
    // taken for the joint itself.
    if (*k1 && *k2) {
        // A segment starts at the point of its own index, so i = 3, j = 2 and i = 2, j = 3 both
        // give vertex 3.
        const int32_t v = j == p.prev(i) ? i : j;
        const double vx = p.x[v], vy = p.y[v];
        const double d1 = std::fabs(*x1 - vx) + std::fabs(*y1 - vy);
        const double d2 = std::fabs(*x2 - vx) + std::fabs(*y2 - vy);
        if (d1 < d2)
            *k1 = 0;
        else
            *k2 = 0;
    } else {
        *k1 = *k2 = 0;
    }
}
