// Transforms and edits of contours: scaling, stretching, perturbing, border edges, convex
// hull, trimming, leading pieces, dashes and splitting at corners.
#include "geometry/lc_path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "geometry/bezier_segment.h"
#include "geometry/geo_pool.h"
#include "geometry/geo_predicates.h"
#include "geometry/geometry_helpers.h"
#include "geometry/lc_path_set.h"

namespace {

// Measures the straight distance, also where the segment is an arc. Converting to double first
// keeps the difference of far apart coordinates from overflowing.
double chord(const LC_Path& p, int32_t i, int32_t j) {
    return std::hypot(double(p.x[j]) - p.x[i], double(p.y[j]) - p.y[i]);
}

int32_t scaled(int32_t v, double f) {
    return roundToInt(v * f);
}

} // namespace

// Heap arrays are deleted only if this path owns them; otherwise just the pointers go. A null xc
// is what tells the other methods that there are no arcs.
void LC_Path::dropArcs() {
    if (!xc)
        return;
    if (!_mem && _own_mem) {
        delete[] xc;
        delete[] yc;
        delete[] r;
    }
    xc = yc = r = nullptr;
}

// Makes an empty path without arcs. With a null pool it lives on the heap and the caller must
// delete it or hand it to a set.
LC_Path* LC_Path::newPiece(int32_t capacity, MemPool* pool) const {
    bool ok = false;
    LC_Path* p = poolOrHeapNew<LC_Path>(pool, LC_Path::Arcs::Without, &ok, capacity, pool);
    if (!p || !ok)
        return p ? discardMade(p, pool) : nullptr;
    return p;
}

// From 0.75 upwards the points are scaled in place and their number stays; below that the path is
// rebuilt point by point.
void LC_Path::scale(double f) {
    if (f >= 0.75) {
        for (int32_t i = 0; i < _number; ++i) {
            x[i] = scaled(x[i], f);
            y[i] = scaled(y[i], f);
            if (xc) {
                xc[i] = scaled(xc[i], f);
                yc[i] = scaled(yc[i], f);
                r[i] = scaled(r[i], f);
            }
        }
    } else {
        // The contour is rebuilt from a copy of its points: appending under the curve rules
        // can halve a curve into more points than it had, which would overwrite points not
        // yet read (read again, they were scaled twice and ran off towards the origin).
        const int32_t n = _number;
        const bool arcs = xc != nullptr;
        // With arcs, five values are saved per point: x, y, centre x, centre y and radius.
        const size_t stride = arcs ? 5 : 2;
        std::vector<int32_t> old(size_t(n) * stride);
        std::vector<int> kinds(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            int32_t* o = &old[size_t(i) * stride];
            o[0] = x[i], o[1] = y[i];
            if (arcs)
                o[2] = xc[i], o[3] = yc[i], o[4] = r[i];
            kinds[size_t(i)] = kindAt(i);
        }
        _number = 0;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t* o = &old[size_t(i) * stride];
            const int32_t px = scaled(o[0], f), py = scaled(o[1], f);
            const int kind = kinds[size_t(i)];
            if (isBezierPath()) {
                addPoint(px, py, kind, {.reduce = true});
                continue;
            }
            const int32_t cx = arcs ? scaled(o[2], f) : 0, cy = arcs ? scaled(o[3], f) : 0;
            const int32_t rr = arcs ? scaled(o[4], f) : 0;
            appendArcPoint(px, py, kind, cx, cy, rr);
        }
    }
    // With control points, box and area are computed anew from the rounded points; otherwise they
    // are scaled directly, the area by f * f, so 0.5 turns 400 into 100.
    if (isBezierPath() && countControlPoints() > 0) {
        computeEnclosing();
        computeArea();
        return;
    }
    _encl_area = GeoBox{scaled(_encl_area.xmin, f), scaled(_encl_area.ymin, f),
                        scaled(_encl_area.xmax, f), scaled(_encl_area.ymax, f)};
    _area *= f * f;
}

// Judges by the enclosing box alone, which must be up to date. With xmax at 40000000 a factor of
// 2.5 just reaches the limit and passes, while 3 fails.
bool LC_Path::canScale(double f) const {
    return _encl_area.xmin * f >= -1e8 && _encl_area.ymin * f >= -1e8 &&
           _encl_area.xmax * f <= 1e8 && _encl_area.ymax * f <= 1e8;
}

// Widens the contour by dw and dh about its box, half to each side. The + 1 keeps the division
// valid for a flat box: with w = 99 and dw = 100, sx is 2, and a point 10 units right of xmin
// lands at xmin - 50 + 20.
void LC_Path::stretch(int32_t dw, int32_t dh) {
    const double w = double(_encl_area.xmax) - _encl_area.xmin;
    const double h = double(_encl_area.ymax) - _encl_area.ymin;
    const double sx = (w + dw + 1) / (w + 1), sy = (h + dh + 1) / (h + 1);
    // Integer halves leave the odd unit to the upper side: dw = 5 moves xmin by 2 and xmax by 3.
    const int32_t hx = dw / 2, hy = dh / 2;
    const double x0 = double(_encl_area.xmin) - hx, y0 = double(_encl_area.ymin) - hy;
    for (int32_t i = 0; i < _number; ++i) {
        x[i] = roundToInt(x0 + sx * (double(x[i]) - _encl_area.xmin));
        y[i] = roundToInt(y0 + sy * (double(y[i]) - _encl_area.ymin));
    }
    // The box changes only after the loop, which measures each point from the old lower corner.
    _encl_area.xmin -= hx;
    _encl_area.xmax += dw - hx;
    _encl_area.ymin -= hy;
    _encl_area.ymax += dh - hy;
    _area *= sx * sy;
}

// Shifts inner corners by a in a repeating cycle of four: left, down in y, right, up in y. The
// first and last point stay put, so a closed contour remains closed.
void LC_Path::perturb(int32_t a) {
    const int32_t table[4] = {0, -a, 0, a};
    int32_t j = 1;
    const int64_t far = 3 * int64_t(a);
    for (int32_t i = 1; i <= _number - 2; ++i) {
        if (typ && (typ[i] != PT_CORNER || typ[i - 1] == PT_CURVE || typ[i + 1] == PT_CURVE))
            continue;
        // A neighbour counts as apart when it is more than 3 * a away on at least one axis; both
        // must be, so that short edges are not distorted.
        auto apart = [&](int32_t k) {
            return std::llabs(int64_t(x[i]) - x[k]) > far || std::llabs(int64_t(y[i]) - y[k]) > far;
        };
        if (!apart(i - 1) || !apart(i + 1))
            continue;
        // A coordinate shared with a neighbour is left alone, which keeps vertical and horizontal
        // edges straight.
        if (x[i] != x[i - 1] && x[i] != x[i + 1])
            x[i] += table[j % 4];
        if (y[i] != y[i - 1] && y[i] != y[i + 1])
            y[i] += table[(j - 1) % 4];
        // The cycle moves on even if shared coordinates prevented the shift.
        ++j;
    }
    computeEnclosing();
    computeArea();
}

// Moves edges lying along the contour's enclosing box one unit outwards and grows the box with
// them. Only closed contours with at least four corners are treated.
void LC_Path::pushOutBorderEdges(EdgesInY edgesInY, EdgesInX edgesInX) {
    const bool inY = edgesInY == EdgesInY::PushedOut, inX = edgesInX == EdgesInX::PushedOut;
    if (!isClosed() || _number < 5)
        return;
    const int32_t last = _number - 1;
    const bool bezier = isBezierPath();
    // First and last point of a closed contour are the same place, so both must get the new value.
    auto setBoth = [&](int32_t* v, int32_t i, int32_t value) {
        v[i] = value;
        if (i == 0)
            v[last] = value;
        else if (i == last)
            v[0] = value;
    };
    // lo and hi are copies, so every edge is tested against the old border, and a vertex shared by
    // two edges on it gets the same value twice. With lo = 100, an edge from 102 to 101 goes to 99
    // at both ends.
    auto pass = [&](int32_t* along, int32_t lo, int32_t hi, int32_t* newLo, int32_t* newHi) {
        bool down = false, up = false;
        for (int32_t i = 0; i + 1 < _number; ++i) {
            if (kindAt(i) == PT_CURVE || kindAt(i + 1) == PT_CURVE)
                continue;
            const int64_t a = along[i], b = along[i + 1];
            if (std::llabs(a - b) > 3)
                continue;
            int32_t value;
            if (a <= int64_t(lo) + 3 && b <= int64_t(lo) + 3) {
                value = lo - 1;
                down = true;
            } else if (a >= int64_t(hi) - 3 && b >= int64_t(hi) - 3) {
                value = hi + 1;
                up = true;
            } else {
                continue;
            }
            if (bezier) {
                // Control points that lay on the edge's line move with it.
                const int32_t before = i == 0 ? last - 1 : i - 1;
                const int32_t after = i + 1 == last ? 1 : i + 2;
                if (before >= 0 && kindAt(before) == PT_CURVE && along[before] == a)
                    along[before] = value;
                if (after < _number && kindAt(after) == PT_CURVE && along[after] == b)
                    along[after] = value;
            }
            setBoth(along, i, value);
            setBoth(along, i + 1, value);
        }
        *newLo = down ? lo - 1 : lo;
        *newHi = up ? hi + 1 : hi;
    };
    // An extent above 15 keeps the 3 unit zones at both borders well apart, so an edge cannot
    // belong to both.
    if (inY && int64_t(_encl_area.ymax) - _encl_area.ymin > 15)
        pass(y, _encl_area.ymin, _encl_area.ymax, &_encl_area.ymin, &_encl_area.ymax);
    if (inX && int64_t(_encl_area.xmax) - _encl_area.xmin > 15)
        pass(x, _encl_area.xmin, _encl_area.xmax, &_encl_area.xmin, &_encl_area.xmax);
}

// Returns false and changes nothing for open contours and for those with at most four corners.
// Otherwise the hull replaces the points in place.
bool LC_Path::toConvexHull() {
    if (!isClosed() || _number <= 5)
        return false;
    // The repeated closing point is left out of the hull input; that also leaves room to add the
    // closing point again below.
    const int h = convexHull(x, y, _number - 1);
    int32_t n = h;
    if (h < 3 || x[h - 1] != x[0] || y[h - 1] != y[0]) {
        x[h] = x[0];
        y[h] = y[0];
        n = h + 1;
    }
    _number = n;
    if (typ) {
        typ[0] = PT_START;
        for (int32_t i = 1; i < n; ++i)
            typ[i] = PT_CORNER;
    }
    // Arc entries belong to the old points by index and no longer fit the hull.
    dropArcs();
    return true;
}

// Shortens an open path by d at the chosen ends. d is first reduced so that about 20 units remain:
// a length of 100 trimmed at both ends by 50 uses 40 for each.
void LC_Path::trimEnds(double d, StartTrim startTrim, EndTrim endTrim) {
    const bool atStart = startTrim == StartTrim::On, atEnd = endTrim == EndTrim::On;
    if (_number < 2 || isClosed() || (!atStart && !atEnd))
        return;
    const double total = totalLength();
    if (atStart && atEnd) {
        if (total - 20 <= 2 * d)
            d = (total - 20) / 2;
    } else if (d >= total - 20) {
        d = total - 20;
    }
    if (atStart) {
        double rem = d;
        int32_t k = 0;
        // Whole segments go while they fit into the rest plus 8 units, which avoids a short stub.
        // With d = 50 and chords 30 and 25, rem falls to 20 and then to -5, and the path starts
        // exactly at the third point.
        while (k < _number - 1 && chord(*this, k, k + 1) <= rem + 8) {
            rem -= chord(*this, k, k + 1);
            ++k;
        }
        if (k > 0) {
            removePoints(0, k - 1);
            if (typ)
                typ[0] = PT_START;
            // An arc entry describes the segment ending at its point, and the first point has
            // none.
            if (xc)
                xc[0] = yc[0] = r[0] = 0;
        }
        // The loop stopped at a chord longer than rem + 8, so c is not zero and the cut falls
        // inside the segment. Moving point 0 leaves the arc stored at point 1 valid.
        if (rem > 8 && _number >= 2) {
            const double c = chord(*this, 0, 1);
            double nx, ny;
            if (xc && r[1] != 0) {
                arcPointAt(x[0], y[0], x[1], y[1], xc[1], yc[1], r[1], rem / c, &nx, &ny);
            } else {
                double ux, uy;
                unitDirection(x[0], y[0], x[1], y[1], &ux, &uy);
                nx = x[0] + ux * rem;
                ny = y[0] + uy * rem;
            }
            x[0] = roundToInt(nx);
            y[0] = roundToInt(ny);
        }
    }
    if (atEnd && _number >= 2) {
        double rem = d;
        int32_t k = _number - 1;
        while (k > 0 && chord(*this, k - 1, k) <= rem + 8) {
            rem -= chord(*this, k - 1, k);
            --k;
        }
        // Points after k are dropped by the count alone; their arrays stay as they are.
        _number = k + 1;
        if (typ && k > 0)
            typ[k] = PT_CORNER;
        if (rem > 8 && k > 0) {
            const double c = chord(*this, k - 1, k);
            double nx, ny;
            if (xc && r[k] != 0) {
                // The arc is run backwards from its end, so the radius changes sign to reverse its
                // direction.
                arcPointAt(x[k], y[k], x[k - 1], y[k - 1], xc[k], yc[k], -r[k], rem / c, &nx, &ny);
            } else {
                double ux, uy;
                unitDirection(x[k], y[k], x[k - 1], y[k - 1], &ux, &uy);
                nx = x[k] + ux * rem;
                ny = y[k] + uy * rem;
            }
            x[k] = roundToInt(nx);
            y[k] = roundToInt(ny);
        }
    }
    computeEnclosing();
}

// Takes the first length units off this path and, if kept, appends them to the set as a new piece.
// Lengths are measured on chords, and the piece gets points and kinds but no arcs. Returns 0 on
// success, 1 on failure.
int LC_Path::cutLeadingPiece(double length, LeadingPiece leading, LC_PathSet& set) {
    const bool keep = leading == LeadingPiece::Kept;
    double rem = length;
    int32_t i = 0;
    while (i < _number - 1 && chord(*this, i, i + 1) <= rem + 8) {
        rem -= chord(*this, i, i + 1);
        ++i;
    }
    LC_Path* piece = nullptr;
    if (keep) {
        // Room for points 0 to i and the cut point itself.
        piece = newPiece(i + 2, set.pool);
        if (!piece)
            return 1;
        for (int32_t k = 0; k <= i && k < _number; ++k) {
            if (piece->_number >= piece->_max)
                break;
            piece->x[piece->_number] = x[k];
            piece->y[piece->_number] = y[k];
            // Only the first point of the piece may be a start; a start kind further on becomes a
            // corner.
            piece->typ[piece->_number] = static_cast<int16_t>(
                k == 0 ? int(PT_START) : (kindAt(k) == PT_START ? int(PT_CORNER) : kindAt(k)));
            ++piece->_number;
        }
    }
    if (i > 0) {
        removePoints(0, i - 1);
        if (typ && _number > 0)
            typ[0] = PT_START;
        if (xc && _number > 0)
            xc[0] = yc[0] = r[0] = 0;
    }
    // A piece with a single point would have no length, so the cut then moves at least 8 units.
    // With length 5 and a first chord of 100, the piece is 8 long.
    if (_number >= 2 && (rem > 8 || (piece && piece->_number == 1))) {
        const double move = std::max(rem, 8.0);
        double ux, uy;
        unitDirection(x[0], y[0], x[1], y[1], &ux, &uy);
        x[0] = roundToInt(x[0] + ux * move);
        y[0] = roundToInt(y[0] + uy * move);
        if (piece && piece->_number < piece->_max) {
            piece->x[piece->_number] = x[0];
            piece->y[piece->_number] = y[0];
            piece->typ[piece->_number] = PT_CORNER;
            ++piece->_number;
        }
    }
    if (keep) {
        piece->computeEnclosing();
        piece->computeArea();
        // The set takes the piece only on success; otherwise a heap piece is deleted here.
        if (!set.append(piece)) {
            if (!set.pool)
                delete piece;
            return 1;
        }
    }
    return 0;
}

// Cuts the path into drawn and dropped stretches and appends the drawn ones to the set. It
// consumes this path and also changes the caller's lengths. Returns 1 for missing lengths or a
// failed cut.
int LC_Path::dash(double phase, double* lengths, int32_t count, LC_PathSet& set) {
    if (count < 1 || !lengths)
        return 1;
    // Lengths below 10 are raised to 10 and the difference is taken from the next entry, or for
    // the last one from the entry before: 4, 20 becomes 10, 14. An entry pushed under 10 this way
    // is raised in its own turn.
    for (int32_t k = 0; k < count; ++k) {
        if (lengths[k] >= 10)
            continue;
        const double diff = 10 - lengths[k];
        lengths[k] = 10;
        if (k + 1 < count)
            lengths[k + 1] -= diff;
        else if (k > 0)
            lengths[k - 1] = std::max(10.0, lengths[k - 1] - diff);
    }
    bool drawn = true;
    int32_t cur = 0;
    double current = lengths[0];
    double period = 0;
    for (int32_t k = 0; k < count; ++k)
        period += lengths[k];
    // Two periods toggle an even number of times: a huge phase reduces to the same state.
    if (std::isfinite(phase) && phase > 4 * period)
        phase = std::fmod(phase, 2 * period) + 2 * period;
    // An infinite phase would never be used up by the loop below.
    if (!std::isfinite(phase))
        phase = 0;
    if (phase > 10) {
        // Skips the lengths the phase covers; a remainder of 5 or less counts as used up. With
        // lengths 30, 20 and phase 35, one length is skipped and the path begins with a gap of 20
        // - 5 = 15.
        while (phase >= lengths[cur] - 5) {
            phase -= lengths[cur];
            drawn = !drawn;
            cur = (cur + 1) % count;
        }
        current = std::max(10.0, lengths[cur] - phase);
        // A leading gap is limited so that it does not swallow the whole path.
        if (!drawn && _number > 1)
            current = std::min(current, totalLength() - 10);
    }
    if (_number < 2)
        return 0;
    int result = 0;
    // Every cut moves the start by at least 8 units; the guard only stops broken input.
    int64_t guard = static_cast<int64_t>(totalLength() / 4) + 2 * _number + 16;
    // Each round removes a stretch from the front, so the next one starts again at point 0.
    while (_number > 1 && guard-- > 0) {
        result = cutLeadingPiece(current, drawn ? LeadingPiece::Kept : LeadingPiece::Dropped, set);
        if (result != 0)
            break;
        drawn = !drawn;
        cur = (cur + 1) % count;
        current = lengths[cur];
    }
    return result;
}

// Appends the path to the set in pieces, cut at all vertices, at extremes or only where it turns
// back. Without a cut, the path object itself is appended. On failure, pieces added earlier stay
// in the set.
bool LC_Path::splitAtCorners(LC_PathSet& set, CutVertices vertices, CutExtremes extremes,
                             PieceEnd end) {
    const bool atAllPoints = vertices == CutVertices::All;
    const bool atExtremes = extremes == CutExtremes::Cut;
    const bool overlap = end == PieceEnd::OneSegmentOn;
    // Arcs must be known before tangents are taken.
    if (!xc && !fitArcs())
        return false;
    const int32_t N = _number;
    bool made = false;
    int32_t s = 0;
    if (N > 2) {
        for (int32_t i = 1; i < N; ++i) {
            // Arc joins lie inside a curve, so they are no corners to cut at.
            if (kindAt(i) == PT_ARC_JOIN)
                continue;
            bool split = false, turnBack = false;
            if (i < N - 1) {
                double d1x, d1y, r1, d2x, d2y, r2;
                tangentsAt(i, x[i], y[i], 0, &d1x, &d1y, &r1, &d2x, &d2y, &r2);
                turnBack = compareDirections(d1x, d1y, d2x, d2y, 0.05) == -2;
                // Strict comparison with both neighbours means that a flat stretch at the top or
                // bottom is no extreme.
                auto extreme = [&](const int32_t* v) {
                    return (v[i] < v[i - 1] && v[i] < v[i + 1]) ||
                           (v[i] > v[i - 1] && v[i] > v[i + 1]);
                };
                split = atAllPoints || turnBack || (atExtremes && (extreme(x) || extreme(y)));
            } else {
                // The last point closes the remaining piece, but only if an earlier cut was made.
                split = made;
            }
            if (!split)
                continue;
            // With overlap the piece runs one segment past the cut while the next one still starts
            // at i. Where the path turns back that segment would retrace the piece, so it is left
            // off. This end hides the parameter of the same name, which was read above.
            const int32_t end = overlap && !turnBack && i < N - 1 ? next(i) : i;
            LC_Path* piece = subPath(s, end, set.pool);
            if (!piece || !set.append(piece))
                return false;
            s = i;
            made = true;
        }
    }
    if (!made && !set.append(this))
        return false;
    return true;
}
