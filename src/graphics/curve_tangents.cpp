/*
 * Fits a simple curve between neighbouring output points and measures how far the traced polyline
 * departs from it. Tangents have to be solved first, because spanModel reads tx and ty of both
 * points and takes them as unit vectors. spanDeviation builds that model, walks the polyline
 * between the two points' anchors and passes each step through deviationAt into an Accumulator,
 * which gathers the largest deviation and the signed areas. The point and anchor lists are shared
 * through traceWork() and are indexed in parallel.
 */
#include "graphics/curve_tangents.h"

#include <algorithm>
#include <cmath>

#include "geometry/tangent_spline.h"

int32_t computeTangents(int32_t first, int32_t last) {
    std::vector<OutlinePoint>& run = traceWork().outline;
    // A run needs two points; with fewer, the stored tangents stay untouched.
    if (run.empty() || last <= first)
        return 0;
    return tangentSpline(run.data(), first, last, 0, static_cast<int32_t>(run.size()) - 1);
}

SpanModel spanModel(const OutlinePoint& p, const OutlinePoint& q) {
    SpanModel m;
    m.px = p.x;
    m.py = p.y;
    m.qx = q.x;
    m.qy = q.y;
    const double dx = q.x - p.x, dy = q.y - p.y;
    m.chord = std::hypot(dx, dy);
    if (m.chord > 0) {
        m.cx = dx / m.chord;
        m.cy = dy / m.chord;
    }
    m.length = m.chord;
    const double sP = m.cx * p.ty - m.cy * p.tx, sQ = m.cx * q.ty - m.cy * q.tx;
    const double dP = m.cx * p.tx + m.cy * p.ty, dQ = m.cx * q.tx + m.cy * q.ty;
    if (dP < 0.1 || dQ < 0.1 || std::fabs(sP) < 0.0015 || std::fabs(sQ) < 0.0015 ||
        (sP > 0) == (sQ > 0))
        return m;
    // The arcs meet where the curve runs parallel to the chord, so both rise equally, rP(1 - dP) =
    // rQ(1 - dQ), and together they span it, rP|sP| + rQ|sQ| = chord. With chord 10, dP 0.8, sP
    // 0.6, dQ 0.6 and sQ -0.8, g is 2 and h is 5, giving radii 10 and 5. The sine test above keeps
    // 1 - dP from being zero.
    const double g = (1 - dQ) / (1 - dP);
    const double h = m.chord / (g * std::fabs(sP) + std::fabs(sQ));
    const double rP = g * h, rQ = h;
    // Coincident points have chord 0, hence zero radii, and leave here as a straight span of
    // length 0.
    if (std::fabs(rP) < 1e-7 || std::fabs(rQ) < 1e-7)
        return m;
    m.biarc = true;
    m.radiusP = rP;
    m.radiusQ = rQ;
    // A start tangent left of the chord turns clockwise: the centres lie to the right.
    const double side = sP > 0 ? 1.0 : -1.0;
    m.centrePx = p.x + rP * side * p.ty;
    m.centrePy = p.y - rP * side * p.tx;
    m.centreQx = q.x + rQ * side * q.ty;
    m.centreQy = q.y - rQ * side * q.tx;
    // Dot products of at least 0.1 keep both turns below 90 degrees, where asin gives the true
    // angle; min absorbs rounding above 1.
    m.length =
        rP * std::asin(std::min(1.0, std::fabs(sP))) + rQ * std::asin(std::min(1.0, std::fabs(sQ)));
    return m;
}

namespace {

// Positive means left of the chord for a straight span, but outside the arc for a biarc.
double deviationAt(const SpanModel& m, double x, double y) {
    if (!m.biarc)
        return m.cx * (y - m.py) - m.cy * (x - m.px);
    // The arc whose side of the line through both centres the point lies on.
    const double lx = m.centreQx - m.centrePx, ly = m.centreQy - m.centrePy;
    // The arcs join on the line through the centres, so P's side of it belongs to the first arc.
    // Equal radii make the centres coincide, and either arc then gives the same distance.
    const double sideP = lx * (m.py - m.centrePy) - ly * (m.px - m.centrePx);
    const double sideX = lx * (y - m.centrePy) - ly * (x - m.centrePx);
    if ((sideX >= 0) == (sideP >= 0))
        return std::hypot(x - m.centrePx, y - m.centrePy) - m.radiusP;
    return std::hypot(x - m.centreQx, y - m.centreQy) - m.radiusQ;
}

struct Accumulator {
    SpanDeviation* out;
    double positive = 0, negative = 0;
    // Forces the first sample in, so largestAt is set even if the deviation is 0. The caller has
    // to clear it, as sample() does not; later ties keep the earlier place.
    bool first = true;
    double lastD = 0;

    void sample(double d, const ContourAnchor& at) {
        if (first || std::fabs(d) > std::fabs(out->largest)) {
            out->largest = d;
            out->largestAt = at;
        }
    }
    // A piece of the polyline of length len from deviation d0 to d1.
    void area(double d0, double d1, double len) {
        if ((d0 >= 0) == (d1 >= 0)) {
            const double a = 0.5 * (d0 + d1) * len;
            (a >= 0 ? positive : negative) += a;
            return;
        }
        // Split at the zero crossing so opposite sides do not cancel: d0 = 2, d1 = -1, len = 3
        // gives t = 2/3 and areas 2 and -0.5. The signs differ here, so the divisor is not zero.
        const double t = d0 / (d0 - d1);
        const double a0 = 0.5 * d0 * t * len, a1 = 0.5 * d1 * (1 - t) * len;
        (a0 >= 0 ? positive : negative) += a0;
        (a1 >= 0 ? positive : negative) += a1;
    }
};

} // namespace

SpanDeviation spanDeviation(int32_t span) {
    TraceWork& w = traceWork();
    SpanDeviation r;
    const OutlinePoint& p = w.outline[static_cast<size_t>(span)];
    const OutlinePoint& q = w.outline[static_cast<size_t>(span + 1)];
    const SpanModel m = spanModel(p, q);
    r.length = m.length;
    const ContourAnchor a = w.outlineAnchors[static_cast<size_t>(span)];
    const ContourAnchor b = w.outlineAnchors[static_cast<size_t>(span + 1)];
    Accumulator acc{&r};
    // The polyline from a through the vertices between to b.
    std::vector<std::pair<ContourAnchor, std::pair<double, double>>> verts;
    double x, y;
    anchorPosition(a, x, y);
    verts.push_back({a, {x, y}});
    // With offset 0 the anchor is vertex a.point itself, already entered above, so the walk starts
    // one later.
    for (int32_t k = a.point + (a.offset > 0 ? 0 : 1);
         k < b.point || (k == b.point && b.offset > 0); ++k) {
        const ContourAnchor v{0, k};
        if (!anchorBefore(a, v) || !anchorBefore(v, b))
            continue;
        anchorPosition(v, x, y);
        verts.push_back({v, {x, y}});
    }
    anchorPosition(b, x, y);
    verts.push_back({b, {x, y}});
    r.start = deviationAt(m, verts.front().second.first, verts.front().second.second);
    r.end = deviationAt(m, verts.back().second.first, verts.back().second.second);
    acc.sample(r.start, a);
    acc.first = false;
    for (size_t k = 1; k < verts.size(); ++k) {
        const auto& [x0, y0] = verts[k - 1].second;
        const auto& [x1, y1] = verts[k].second;
        const double len = std::hypot(x1 - x0, y1 - y0);
        const double d0 = deviationAt(m, x0, y0), d1 = deviationAt(m, x1, y1);
        if (m.biarc && len > 0) {
            // The closest approach to either centre inside the step.
            double best = -1;
            for (const auto& [ccx, ccy] :
                 {std::pair{m.centrePx, m.centrePy}, std::pair{m.centreQx, m.centreQy}}) {
                // Foot of the perpendicular from the centre, as a share of the step: from (0, 0)
                // to (4, 0) with centre (1, 3), t is 0.25.
                const double t = ((ccx - x0) * (x1 - x0) + (ccy - y0) * (y1 - y0)) / (len * len);
                if (t > 0 && t < 1)
                    best = best < 0 ? t : std::min(best, t);
            }
            if (best > 0) {
                const double mx = x0 + best * (x1 - x0), my = y0 + best * (y1 - y0);
                const double dm = deviationAt(m, mx, my);
                ContourAnchor at = verts[k].first;
                // The offset counts back from the end vertex, 3 for t = 0.25 and len = 4. An end
                // anchor that already has an offset is recorded unchanged.
                if (at.point > 0 && at.offset == 0)
                    at.offset = (1 - best) * len;
                acc.sample(dm, at);
                acc.area(d0, dm, best * len);
                acc.area(dm, d1, (1 - best) * len);
                acc.sample(d1, verts[k].first);
                continue;
            }
        }
        acc.area(d0, d1, len);
        acc.sample(d1, verts[k].first);
    }
    const double pos = acc.positive, neg = acc.negative;
    // The second test also keeps the division below from a zero total area.
    if (std::fabs(pos + neg) <= 1e-7 || pos - neg <= 1e-7) {
        r.balance = 0.5;
    } else {
        const double b0 = pos / (pos - neg);
        // Folding drops which side dominates: areas 3 and -1 give 0.75, and so do 1 and -3.
        r.balance = std::max(b0, 1 - b0);
    }
    r.mean = r.length > 0 ? 0.5 * (pos - neg) / r.length : 0;
    return r;
}
