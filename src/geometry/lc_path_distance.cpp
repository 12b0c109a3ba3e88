// Distance queries between arc contours within a window of vertices and from a point to the
// nearest contour of a set, and the removal of the marked corners that offset strokes leave at
// inner joins.
#include <algorithm>
#include <cmath>

#include "geometry/contour_walks.h"
#include "geometry/geo_predicates.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"

// Answers distance queries on arc contours by handing small segment callbacks to shared walks,
// picks the nearest contour of a set, and compacts a contour once its marked vertices are dropped.
// A segment's arc data sits at its end vertex, with r equal to 0 for a straight one. The distance
// walk treats vertex N - 1 as a repeat of vertex 0. Distances come back squared, and kNoDistance
// stands for no answer. The set query relies on each contour's stored box and on its
// nearestSegment.
double LC_Path::distanceAlong(int32_t from, int32_t to, Heading walk, const double* radius2,
                              int32_t px, int32_t py, int32_t* nearest) {
    const int32_t N = _number;
    *nearest = from;
    if (N < 2 || from < 0 || to < 0 || from >= N || to >= N)
        return kNoDistance;
    const double qx = px, qy = py;
    // Candidate of the segment from point s to point e (arc data at arcIndex).
    auto segmentCandidate = [&](int32_t s, int32_t e, int32_t arcIndex) {
        if (xc && r[arcIndex] != 0) {
            if (arcSweepContains(x[s], y[s], x[e], y[e], xc[arcIndex], yc[arcIndex],
                                 r[arcIndex] < 0 ? -1 : 1, qx, qy)) {
                // The radius carries the arc's direction in its sign, so its magnitude is taken.
                // With the point 13 from the centre and a radius of -10 the gap is 3 and the
                // result 9, squared like the straight case.
                const double d = std::sqrt(squaredDistance(qx, qy, xc[arcIndex], yc[arcIndex])) -
                                 std::fabs(double(r[arcIndex]));
                return d * d;
            }
            return kNoDistance;
        }
        if (footWithinSegment(x[s], y[s], x[e], y[e], qx, qy))
            return distSqToLine(x[s], y[s], x[e], y[e], qx, qy);
        return kNoDistance;
    };
    // Vertex N - 1 repeats vertex 0, so with N = 5 the walk goes 0, 1, 2, 3, 0 and does not land
    // on 4.
    auto ahead = [N](int32_t w) { return w + 1 >= N - 1 ? 0 : w + 1; };
    const DistanceWalkSteps steps{ahead,
                                  [N](int32_t w) {
                                      // Going back, the shared point is reported as N - 1 instead
                                      // of 0: with N = 5, index 1 leads to 4 and 4 leads to 3.
                                      const int32_t p = w <= 0 ? N - 2 : w - 1;
                                      return p == 0 ? N - 1 : p;
                                  },
                                  [](int32_t) { return false; },
                                  [&](int32_t s) {
                                      const int32_t e = ahead(s);
                                      return segmentCandidate(s, e, e == 0 ? N - 1 : e);
                                  },
                                  [&](int32_t i) {
                                      const int32_t s = i == N - 1 || i == 0 ? N - 2 : i - 1;
                                      return segmentCandidate(s, i, i == 0 ? N - 1 : i);
                                  },
                                  [this](int32_t i) { return prev(i); }};
    return distanceAlongWalk(*this, from, to, walk == Heading::Forward, radius2 ? *radius2 : 0, qx,
                             qy, nearest, steps);
}

double LC_Path::closestApproach(LC_Path& other, int32_t index, int32_t to, Heading walk,
                                const double* radius2, const double* tol, int32_t* nearest,
                                int32_t* px, int32_t* py) {
    return closestApproachWalk(*this, other, index, to, walk, radius2, tol, nearest, px, py,
                               [](int32_t) { return false; });
}

bool LC_Path::dropMarkedCorners() {
    const int32_t N = _number;
    if (N < 2 || !typ)
        return false;
    bool any = false;
    for (int32_t i = 1; i < N && !any; ++i)
        any = typ[i] == PT_MARKED;
    if (!any)
        return false;
    const bool closed = isClosed();
    auto dropped = [](int k) { return k == PT_MARKED || k == PT_ARC_JOIN; };
    int32_t kept = 0;
    for (int32_t i = 0; i < N; ++i) {
        // Both copies of a closed contour's shared point take their kind from the last entry, so
        // they are kept or dropped together.
        const int k = (closed && i == 0) ? typ[N - 1] : typ[i];
        if (closed || i > 0) {
            if (dropped(k))
                continue;
        }
        x[kept] = x[i];
        y[kept] = y[i];
        typ[kept] = typ[i];
        if (xc)
            xc[kept] = yc[kept] = r[kept] = 0;
        ++kept;
    }
    // If the shared point went, the first survivor is repeated to close the contour again: A B C D
    // A without A leaves B C D and becomes B C D B.
    if (closed && kept > 0 && (x[kept - 1] != x[0] || y[kept - 1] != y[0]) && kept < _max) {
        x[kept] = x[0];
        y[kept] = y[0];
        typ[kept] = PT_CORNER;
        if (xc)
            xc[kept] = yc[kept] = r[kept] = 0;
        ++kept;
    } else if (!closed && kept > 0) {
        typ[kept - 1] = PT_CORNER;
    }
    if (kept > 0)
        typ[0] = PT_START;
    _number = kept;
    if (xc)
        return fitArcs();
    computeEnclosing();
    computeArea();
    return true;
}

double LC_PathSet::nearestContour(double px, double py, LC_Path** contour, int32_t* segment) {
    *contour = nullptr;
    *segment = 0;
    double best = kNoDistance;
    bool first = true;
    for (PtrNode* n = this->first; n->item; n = n->next) {
        LC_Path* c = static_cast<LC_Path*>(n->item);
        if (c->_number < 1)
            continue;
        if (!first) {
            // The box grown by the best squared distance: generous, never too small.
            const GeoBox& b = c->_encl_area;
            if (px < b.xmin - best || px > b.xmax + best || py < b.ymin - best ||
                py > b.ymax + best)
                continue;
        }
        int32_t seg = 0;
        const double d = c->nearestSegment(px, py, &seg);
        // The first contour with points is taken even at kNoDistance, so a set that has one
        // reports it; on a tie the earlier contour stays.
        if (first || d < best) {
            best = d;
            *contour = c;
            *segment = seg;
        }
        first = false;
    }
    return best;
}
