// Editing of Bezier contours: segment boxes for clipping, re-appending the points under the
// curve rules, splitting at corners and into pieces of bounded size, hull replacement,
// dropping what lies far outside a window, and cutting a stretch out between two points.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "base/ptr_list.h"
#include "geometry/bezier_point.h"
#include "geometry/bezier_segment.h"
#include "geometry/contour_walks.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "geometry/kernel_helpers.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"

namespace {

// Tests one side at a time: 0 left, 1 below, 2 right, any other value above. A point exactly on
// the edge still counts as inside.
bool beyondWindow(int64_t px, int64_t py, const GeoBox& w, int edge) {
    switch (edge) {
    case 0:
        return px < w.xmin;
    case 1:
        return py < w.ymin;
    case 2:
        return px > w.xmax;
    default:
        return py > w.ymax;
    }
}

} // namespace

bool LC_BPath::collectSegmentBoxes(const GeoBox& clip, PtrList& list, MemPool* boxPool,
                                   int32_t margin) {
    // The shared walk does the clipping and listing; the two callbacks supply the segments and
    // fill b as xmin, ymin, xmax, ymax. The straight case must keep the layout of the curve case.
    return collectSegmentBoxesWalk(
        *this, clip, list, boxPool, margin, [this](auto f) { forEachSegment(f); },
        [this](int32_t i, bool curve, int32_t* b) {
            if (curve) {
                controlPolygonBoundsInt(x[i], y[i], x[i + 1], y[i + 1], x[i + 2], y[i + 2],
                                        x[i + 3], y[i + 3], &b[0], &b[1], &b[2], &b[3]);
                return;
            }
            b[0] = std::min(x[i], x[i + 1]);
            b[2] = std::max(x[i], x[i + 1]);
            b[1] = std::min(y[i], y[i + 1]);
            b[3] = std::max(y[i], y[i + 1]);
        });
}

void LC_BPath::normalizePoints() {
    if (_number <= 0)
        return;
    const int32_t n = _number;
    // Must be determined before _number is reset, since addPoint is told of the closure for every
    // point while the contour is still being rebuilt.
    const bool closed = n > 2 && x[n - 1] == x[0] && y[n - 1] == y[0];
    std::vector<int32_t> sx, sy;
    std::vector<int16_t> st;
    try {
        // addPoint writes into the same arrays it would be fed from, so the points are read from
        // copies. Without memory for these the contour is left untouched.
        sx.assign(x, x + n);
        sy.assign(y, y + n);
        st.assign(typ, typ + n);
    } catch (const std::bad_alloc&) {
        return;
    }
    _number = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!addPoint(sx[i], sy[i], st[i], {.reduce = true, .closeMerge = closed})) {
            // Keep the contour as it was rather than a truncated prefix of it. The arrays only
            // ever grow, so the saved points fit.
            std::memcpy(x, sx.data(), size_t(n) * sizeof(int32_t));
            std::memcpy(y, sy.data(), size_t(n) * sizeof(int32_t));
            std::memcpy(typ, st.data(), size_t(n) * sizeof(int16_t));
            _number = n;
            break;
        }
    }
    computeEnclosing();
}

// For an anchor only. With points start, control, control, end, corner it gives 3 for 0, 4 for 3,
// and 5 for 4: from the last point the result is _number, which callers use as their stop.
int32_t LC_BPath::nextAnchor(int32_t i) const {
    return i + 3 < _number && typ[i + 1] == PT_CURVE ? i + 3 : i + 1;
}

// The point before a curve's end is a control point, so the kind at i - 1 tells whether to step
// back three or one. For anchor 0 the result is -1.
int32_t LC_BPath::prevAnchor(int32_t i) const {
    return i >= 3 && typ[i - 1] == PT_CURVE ? i - 3 : i - 1;
}

// Anchor i must have a segment after it. A straight segment has the same direction at both ends,
// so end matters for curves alone.
void LC_BPath::segmentDirection(int32_t i, SegmentEnd end, double* dx, double* dy) const {
    const bool atEnd = end == SegmentEnd::End;
    if (i + 3 < _number && typ[i + 1] == PT_CURVE) {
        double c[8];
        curvePoints(i, c);
        bezierTangentAt(c, atEnd ? c[6] : c[0], atEnd ? c[7] : c[1], dx, dy,
                        EndDirection::FromControlPolygon);
        return;
    }
    unitDirection(x[i], y[i], x[i + 1], y[i + 1], dx, dy);
}

// Compares with the neighbouring anchors, not with control points. The ends of the arrays give
// false, even on a closed contour, as there is no step across the closing point.
bool LC_BPath::isExtremeAnchor(int32_t i) const {
    const int32_t p = prevAnchor(i), n = nextAnchor(i);
    if (p < 0 || n >= _number)
        return false;
    auto extreme = [](int64_t a, int64_t b, int64_t c) {
        // A run that levels off counts as extreme: 0, 10, 10 is neither strictly monotone nor
        // constant, while 0, 10, 20 and 10, 10, 10 are not extreme.
        const bool monotone = (a < b && b < c) || (a > b && b > c);
        const bool flat = a == b && b == c;
        return !monotone && !flat;
    };
    return extreme(x[p], x[i], x[n]) || extreme(y[p], y[i], y[n]);
}

bool LC_BPath::splitAtCorners(LC_PathSet& set, CutVertices vertices, CutExtremes extremes,
                              PieceEnd end) {
    MemPool* pool = set.pool;
    // A folded contour runs back over itself, so one half carries the whole shape; that half is
    // split in its place, without the extra segment at the cuts.
    if (_number > 2 && isFolded()) {
        LC_Path* half = subPath(0, _number / 2, pool);
        if (!half)
            return false;
        return static_cast<LC_BPath*>(half)->splitAtCorners(set, vertices, extremes,
                                                            PieceEnd::AtCut);
    }
    const bool atAll = vertices == CutVertices::All;
    const bool atExtremes = extremes == CutExtremes::Cut;
    const bool keepClosing = end == PieceEnd::OneSegmentOn;
    if (_number <= 2 || (!atAll && isAxisRectangle(*this)))
        return set.append(this);
    const bool closed = isClosed();
    // The closing point is not visited as a cut candidate by the loop below, so its cusp is found
    // here from the last segment's end and the first one's start.
    bool cuspAtClose = false;
    if (closed) {
        double ax, ay, lx, ly;
        segmentDirection(prevAnchor(_number - 1), SegmentEnd::End, &ax, &ay);
        segmentDirection(0, SegmentEnd::Start, &lx, &ly);
        cuspAtClose = compareDirections(ax, ay, lx, ly, 0.06) == -2;
    }
    // Here the outline passes smoothly through its closing point, and pieces may be extended
    // across it.
    const bool closedSmooth = closed && !cuspAtClose;
    const int32_t last = _number - 1;
    const int32_t prev0 = closed ? prevAnchor(last) : 0;
    const int32_t next0 = nextAnchor(0);
    int32_t m = 0;
    bool made = false, lastOk = true;
    // m is the anchor where the current piece starts. Every segment goes into a piece once some
    // cut has been made, because the last anchor then closes the remaining one.
    for (int32_t i = nextAnchor(0); i <= last && lastOk; i = nextAnchor(i)) {
        bool split = false, cusp = false, back = false;
        if (i < last) {
            // With a cusp at the closing point, the first extreme anchor is cut even when extremes
            // were not asked for, so that the contour does not stay a single piece from cusp to
            // cusp.
            split = atAll || ((atExtremes || (cuspAtClose && !made)) && isExtremeAnchor(i));
            double ax, ay, lx, ly;
            segmentDirection(prevAnchor(i), SegmentEnd::End, &ax, &ay);
            segmentDirection(i, SegmentEnd::Start, &lx, &ly);
            cusp = compareDirections(ax, ay, lx, ly, 0.06) == -2;
            // The piece has returned to its own starting point, so it is cut off as a loop.
            back = x[i] == x[m] && y[i] == y[m];
            split = split || cusp || back;
        } else {
            // With m still 0 nothing was cut, and the contour itself is listed after the loop.
            split = m > 0;
        }
        if (!split)
            continue;
        int32_t from = m, to = i;
        // The closing point is no real cut, so the first and last pieces overlap around it. With
        // straight segments, last = 8, prev0 = 7, next0 = 1 and a single cut at 3, the pieces
        // become 7 to 3 and 3 to 1. This relies on subPath running through the closing point when
        // from exceeds to. The conditions on i and m keep short pieces from overlapping
        // themselves.
        if (closedSmooth && !atAll && !atExtremes && !back) {
            if (m == 0 && i < prev0 && nextAnchor(i) < prev0)
                from = prev0;
            if (i == last && m > next0 && prevAnchor(m) > next0)
                to = next0;
        }
        // The extra segment is left out at cusps and loops, where the outline does not continue
        // smoothly, and for a piece that already ends at next0.
        if (keepClosing && !cusp && !back) {
            if (to < last && to != next0)
                to = nextAnchor(to);
            else if (to == last && closedSmooth && from > next0)
                to = nextAnchor(0);
        }
        LC_Path* piece = subPath(from, to, pool);
        if (!piece) {
            lastOk = false;
        } else if (piece->_number >= 2) {
            lastOk = set.append(piece);
        }
        // Set even when the piece failed, so that the contour itself is not listed on top of the
        // pieces; those already in the set stay there.
        made = true;
        m = i;
    }
    if (!made)
        return set.append(this);
    return lastOk;
}

bool LC_BPath::appendTo(LC_PathSet& set, int32_t maxPoints) {
    if (maxPoints <= 0 || _number <= maxPoints)
        return false;
    const int32_t k = _number / maxPoints;
    // Rounds up past the even share. For 25 points and maxPoints 10, k is 2 and step is 27 / 3 =
    // 9, giving the ranges 0 to 9, 9 to 18 and 18 to 24.
    const int32_t step = (_number - 1 + k + 1) / (k + 1);
    for (int32_t c = 0; c < _number - 1;) {
        int32_t e = std::min(c + step, _number - 1);
        // A cut must not fall on a control point; it moves on to the curve's end, which makes the
        // piece up to two points longer.
        while (e < _number - 1 && typ[e] == PT_CURVE)
            ++e;
        LC_Path* piece = subPath(c, e, set.pool);
        // False here differs from the one above: earlier pieces may already be in the set.
        if (!piece || !set.append(piece))
            return false;
        c = e;
    }
    return true;
}

bool LC_BPath::toConvexHull() {
    if (!isClosed() || _number <= 5)
        return false;
    // The hull comes in an orientation of its own, so the sign of the old area is kept to restore
    // the direction at the end.
    const double before = _area;
    forEachSegment([&](int32_t i, bool curve) {
        if (!curve)
            return;
        int32_t mx, my;
        bezierMidpoint(x[i], y[i], x[i + 1], y[i + 1], x[i + 2], y[i + 2], x[i + 3], y[i + 3], &mx,
                       &my);
        // Both control points take the midpoint, which lies on the curve, so that the hull is not
        // stretched out to control points the curve does not reach.
        x[i + 1] = x[i + 2] = mx;
        y[i + 1] = y[i + 2] = my;
    });
    // The closing point is left out as a duplicate, which also leaves room to add it again below.
    const int h = convexHull(x, y, _number - 1);
    _number = h;
    if (h < 3 || x[h - 1] != x[0] || y[h - 1] != y[0]) {
        x[_number] = x[0];
        y[_number] = y[0];
        ++_number;
    }
    for (int32_t i = 1; i < _number; ++i)
        typ[i] = PT_CORNER;
    computeArea();
    if ((_area > 0) != (before > 0))
        reverse();
    return true;
}

bool LC_BPath::reduceOutside(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax) {
    // The sums are formed in 64 bits and clamped, as a window near the int32 limits would overflow
    // when grown by 100.
    const GeoBox w{clampToInt32(int64_t(xmin) - 100), clampToInt32(int64_t(ymin) - 100),
                   clampToInt32(int64_t(xmax) + 100), clampToInt32(int64_t(ymax) + 100)};
    bool changed = false;
    // Curves lying wholly beyond one edge become straight segments.
    for (int32_t i = _number - 1; i >= 1;) {
        if (typ[i] == PT_CURVE_END && i >= 3) {
            for (int edge = 0; edge < 4; ++edge) {
                bool all = true;
                // A curve lies within the hull of its four points, so when they are all beyond one
                // edge no part of it reaches the window. Points beyond different edges prove
                // nothing, hence the test edge by edge.
                for (int32_t k = i - 3; k <= i && all; ++k)
                    all = beyondWindow(x[k], y[k], w, edge);
                if (all) {
                    // The kind is changed before the removal, which shifts the end point from i to
                    // i - 2. The start anchor stays at i - 3, so the step below holds in both
                    // cases; walking backwards keeps the unvisited indices valid.
                    typ[i] = PT_CORNER;
                    removePoints(i - 2, i - 1);
                    changed = true;
                    break;
                }
            }
            i -= 3;
        } else {
            i -= 1;
        }
    }
    // Corners between two points beyond the same edge are dropped.
    for (int32_t j = _number - 2; j >= 1;) {
        if (typ[j] == PT_CURVE_END) {
            j -= 3;
            continue;
        }
        // Two corner kinds in a row mean that the segments on both sides of j are straight. The
        // first and last points are not candidates, so a closed contour stays closed. If points 3
        // to 7 lie beyond one edge, 6, 5 and 4 go, leaving the line from 3 to 7.
        if (typ[j] == PT_CORNER && j + 1 < _number && typ[j + 1] == PT_CORNER) {
            for (int edge = 0; edge < 4; ++edge) {
                if (beyondWindow(x[j - 1], y[j - 1], w, edge) &&
                    beyondWindow(x[j], y[j], w, edge) &&
                    beyondWindow(x[j + 1], y[j + 1], w, edge)) {
                    removePoints(j, j);
                    changed = true;
                    break;
                }
            }
        }
        j -= 1;
    }
    if (changed) {
        computeEnclosing();
        computeArea();
    }
    return changed;
}

LC_BPath* LC_BPath::extractBetween(int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
    int32_t s = findSegmentNear(xa, ya);
    int32_t e = findSegmentNear(xb, yb);
    if (s < 0 || e < 0)
        return nullptr;
    // The longest walk is a full round plus one more curve: with 7 points in two curves, starting
    // at 3 and passing 6 once, it copies 10 points.
    LC_BPath* out = static_cast<LC_BPath*>(newPiece(_number + 3, _mem));
    if (!out)
        return nullptr;
    const bool closed = isClosed();
    // Taken before e may be moved to the closing point, from which nextAnchor would lead past the
    // end.
    const int32_t endE = nextAnchor(e);
    if (closed) {
        if (s == 0)
            s = _number - 1;
        if (e == 0)
            e = _number - 1;
    }
    auto near5 = [](int64_t ax, int64_t ay, int64_t bx, int64_t by) {
        return std::llabs(ax - bx) <= 5 && std::llabs(ay - by) <= 5;
    };
    // When B practically is the segment's start anchor, the walk ends there and the segment itself
    // is not copied.
    const bool bAtE = near5(xb, yb, x[e], y[e]);
    const int32_t stop = bAtE ? e : endE;
    const auto d2 = [](int64_t ax, int64_t ay, int64_t bx, int64_t by) {
        return double(ax - bx) * double(ax - bx) + double(ay - by) * double(ay - by);
    };
    // A lies further along the segment than B, so the stretch runs nearly all the way round. On a
    // closed contour of straight segments with points 0 to 5, both on segment 2, the walk copies
    // 2, 3, 4, 5, 1, 2, 3; the ends then move to A and B.
    const bool wrapFirst =
        s == e && d2(xa, ya, x[s], y[s]) > d2(xb, yb, x[s], y[s]) && stop == endE;
    auto step = [&](int32_t i) {
        if (i + 1 < _number)
            return i + 1;
        // The closing point equals point 0, so a closed contour goes on at 1 and gets no
        // duplicate.
        return closed ? 1 : _number;
    };
    bool ok = out->addPoint(x[s], y[s], PT_START, {});
    // When the end lies before the start on the same segment, the stop index is passed once
    // on the way round before the walk ends there.
    int rounds = wrapFirst ? 1 : 0;
    int32_t i = s;
    // Bounds the walk to about two rounds, so it ends even if the stop index is not met.
    for (int64_t guard = 2 * int64_t(_number) + 4; ok && guard > 0; --guard) {
        if (i == stop && (out->_number > 1 || stop == s)) {
            if (rounds == 0)
                break;
            --rounds;
        }
        i = step(i);
        if (i >= _number)
            break;
        ok = out->addPoint(x[i], y[i], typ[i], {});
    }
    // The walk copied whole segments; the first is now shortened to begin at A. The curve keeps
    // the controls of the part after the split, sp[6] to sp[9], and its start is set to A itself.
    // Within 5 units the old anchor stays.
    if (out->_number >= 2 && !near5(xa, ya, x[s], y[s]) && out->_number >= 4 &&
        out->typ[1] == PT_CURVE) {
        double c[8], sp[10];
        out->curvePoints(0, c);
        splitBezierAtClosest(c, xa, ya, sp);
        out->x[1] = roundToInt(sp[6]);
        out->y[1] = roundToInt(sp[7]);
        out->x[2] = roundToInt(sp[8]);
        out->y[2] = roundToInt(sp[9]);
        out->x[0] = xa;
        out->y[0] = ya;
    } else if (!near5(xa, ya, x[s], y[s]) && out->_number >= 2) {
        out->x[0] = xa;
        out->y[0] = ya;
    }
    const int32_t n = out->_number;
    // Works on the result of the step above: when A and B share one curve, the part already
    // shortened at A is split again at B, and the controls before the split, sp[0] to sp[3], are
    // kept.
    if (!bAtE && n >= 4 && out->typ[n - 2] == PT_CURVE) {
        double c[8], sp[10];
        out->curvePoints(n - 4, c);
        splitBezierAtClosest(c, xb, yb, sp);
        out->x[n - 3] = roundToInt(sp[0]);
        out->y[n - 3] = roundToInt(sp[1]);
        out->x[n - 2] = roundToInt(sp[2]);
        out->y[n - 2] = roundToInt(sp[3]);
        out->x[n - 1] = xb;
        out->y[n - 1] = yb;
    } else if (!bAtE && n >= 2) {
        out->x[n - 1] = xb;
        out->y[n - 1] = yb;
    }
    out->computeEnclosing();
    out->computeArea();
    return out;
}
