/*
 * Keeps the editor's vertices, control points and edges in step, and answers distance, drawing and
 * curve parameter questions. Moving a vertex or control point refreshes the edges attached to it:
 * a straight edge gets its control points back at the thirds, then the polynomial coefficients and
 * the bounds are worked out again. PointAt, Distance and Draw read those stored values, so code
 * that writes coordinates directly has to call Refresh on the edge afterwards. The parameter
 * search at the end stands apart and works on four plain points.
 */
#include "view/pe_geometry.h"

#include <algorithm>
#include <cmath>

#include "geometry/geometry_helpers.h"
#include "view/cpe_dc.h"

bool peRectsMeet(const tGT_Rect& rect, const tGT_Rect& other) {
    return rect.xmin <= other.xmax && other.xmin <= rect.xmax && rect.ymin <= other.ymax &&
           other.ymin <= rect.ymax;
}

bool peRectContains(const tGT_Rect& r, double x, double y) {
    return r.xmin <= x && x <= r.xmax && r.ymin <= y && y <= r.ymax;
}

// acc must already hold a real box: starting from the default, all zeros, would keep the origin
// inside the union.
void peRectUnion(tGT_Rect& acc, const tGT_Rect& r) {
    acc.xmin = std::min(acc.xmin, r.xmin);
    acc.ymin = std::min(acc.ymin, r.ymin);
    acc.xmax = std::max(acc.xmax, r.xmax);
    acc.ymax = std::max(acc.ymax, r.ymax);
}

tGT_Rect peRectOf(double x0, double y0, double x1, double y1) {
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// --- points

double cPE_Point::Distance(double px, double py) const {
    return std::hypot(px - x, py - y);
}

bool cPE_Point::Difference(const tGT_Point& p, tGT_Point& out) const {
    out.x = p.x - x;
    out.y = p.y - y;
    return true;
}

void cPE_Point::Draw(cPE_DC& dc, const tGT_Rect& clip, PESelection selection) {
    const bool selected = selection == PESelection::Selected;
    if (!peRectContains(clip, x, y)) {
        return;
    }
    // The style is saved and put back on the context, so a selected handle does not change how the
    // caller's next items are drawn.
    const tPE_Style* saved = dc.GetStyle();
    if (selected) {
        dc.SetStyle(peStyle(1));
    }
    dc.DrawHandle(x, y, selection);
    dc.SetStyle(saved);
}

bool cPE_Point::IsCollinear(const tGT_Point& p, const tGT_Point& q) const {
    // Where two of the three points coincide the answer is true at once. This also keeps 0 / 0 out
    // of the slopes below, a NaN that equals nothing.
    if ((p.x == x && p.y == y) || (q.x == x && q.y == y) || (p.x == q.x && p.y == q.y)) {
        return true;
    }
    return (p.y - y) / (p.x - x) == (q.y - y) / (q.x - x);
}

// Either neighbour may be null, as on a vertex not yet linked to an edge. A curved edge keeps its
// control points where they are when its vertex moves; only a straight one has them reset.
void cPE_Vertex::refreshEdges() {
    if (nextEdge) {
        nextEdge->Refresh();
    }
    if (prevEdge) {
        prevEdge->Refresh();
    }
}

void cPE_Vertex::SetPos(double nx, double ny) {
    // The coordinates must change first, because the refresh reads them through the edge's start
    // and end.
    cPE_Point::SetPos(nx, ny);
    refreshEdges();
}

void cPE_Vertex::MoveBy(double dx, double dy) {
    cPE_Point::MoveBy(dx, dy);
    refreshEdges();
}

namespace {

void drawControl(cPE_DC& dc, const tGT_Rect& clip, const cPE_Vertex& v, cPE_CtrlPnt& c) {
    if (!peRectsMeet(peRectOf(v.x, v.y, c.x, c.y), clip)) {
        return;
    }
    // This call puts the context's style back itself, so the style saved next is still the
    // caller's.
    c.cPE_Point::Draw(dc, clip, PESelection::Selected);
    const tPE_Style* saved = dc.GetStyle();
    dc.SetStyle(peStyle(3));
    dc.MoveTo(v.x, v.y);
    dc.LineTo(c.x, c.y);
    dc.SetStyle(saved);
}

} // namespace

void cPE_Vertex::Draw(cPE_DC& dc, const tGT_Rect& clip, PESelection selection) {
    const bool selected = selection == PESelection::Selected;
    const tPE_Style* saved = dc.GetStyle();
    if (selected) {
        dc.SetStyle(peStyle(1));
    }
    cPE_Point::Draw(dc, clip, selection);
    if (selected) {
        // Each neighbour shows the control point at this vertex's end: c1 of the edge that leaves,
        // c2 of the edge that arrives. They are tested against the clip on their own, so they can
        // show while the vertex itself lies outside it.
        if (nextEdge && nextEdge->IsCurve()) {
            drawControl(dc, clip, *this, nextEdge->c1);
        }
        if (prevEdge && prevEdge->IsCurve()) {
            drawControl(dc, clip, *this, prevEdge->c2);
        }
    }
    dc.SetStyle(saved);
}

void cPE_CtrlPnt::SetPos(double nx, double ny, int curveBits) {
    cPE_Point::SetPos(nx, ny);
    if (edge) {
        // The flag has to be set before Refresh. With curveBits 0 on a straight edge it stays 0,
        // and Refresh then overwrites the position just given with the thirds.
        edge->curve |= static_cast<uint8_t>(curveBits);
        edge->Refresh();
    }
}

void cPE_CtrlPnt::MoveBy(double dx, double dy, int curveBits) {
    cPE_Point::MoveBy(dx, dy);
    if (edge) {
        edge->curve |= static_cast<uint8_t>(curveBits);
        edge->Refresh();
    }
}

// --- edges

cPE_Edge::cPE_Edge(cPE_Vertex* s, cPE_Vertex* e) : start(s), end(e) {
    // Both vertices must be non-null, since the reset below reads them. The edge does not enter
    // itself in their nextEdge and prevEdge; whoever builds the outline does that.
    c1.edge = this;
    c2.edge = this;
    ResetControlPoints(CurveReset::Forced);
}

void cPE_Edge::UpdateCoefficients() {
    cx = 3 * (c1.x - start->x);
    bx = 3 * (c2.x - c1.x) - cx;
    ax = end->x - start->x - cx - bx;
    cy = 3 * (c1.y - start->y);
    by = 3 * (c2.y - c1.y) - cy;
    ay = end->y - start->y - cy - by;
}

void cPE_Edge::ResetControlPoints(CurveReset reset) {
    if (curve && reset == CurveReset::KeepCurve) {
        return;
    }
    curve = 0;
    const double dx = (end->x - start->x) / 3;
    const double dy = (end->y - start->y) / 3;
    // The coordinates are written directly because SetPos(x, y) would mark the edge as a curve
    // again and re-enter Refresh. From 0 to 9 the control points land on 3 and 6.
    c1.x = start->x + dx;
    c1.y = start->y + dy;
    c2.x = end->x - dx;
    c2.y = end->y - dy;
    UpdateCoefficients();
    UpdateBounds();
}

void cPE_Edge::UpdateBounds() {
    const tGT_Rect r = peRectOf(start->x, start->y, end->x, end->y);
    bounds = cPE_Rect(r.xmin, r.ymin, r.xmax, r.ymax);
    // A cubic never leaves the box of its four points, so the bounds may be larger than the curve
    // but do not cut any of it off.
    if (curve) {
        peRectUnion(bounds, peRectOf(c1.x, c1.y, c2.x, c2.y));
    }
}

tGT_Point cPE_Edge::PointAt(double t) const {
    return {((ax * t + bx) * t + cx) * t + start->x, ((ay * t + by) * t + cy) * t + start->y};
}

double peSegmentDistance(const tGT_Point& s, const tGT_Point& e, const tGT_Point& p) {
    const double L = std::hypot(e.x - s.x, e.y - s.y);
    // Start and end coincide, so the distance is to that one point; going on would divide by zero.
    if (L == 0) {
        return std::hypot(p.x - s.x, p.y - s.y);
    }
    const double ux = (e.x - s.x) / L;
    const double uy = (e.y - s.y) / L;
    const double s1 = std::fabs((p.x - s.x) * ux + (p.y - s.y) * uy);
    if (s1 > L) {
        return std::hypot(p.x - e.x, p.y - e.y);
    }
    const double s2 = std::fabs((p.x - e.x) * ux + (p.y - e.y) * uy);
    if (s2 <= L) {
        // Pythagoras with the projection s1 as one side. For S (0, 0), E (10, 0) and P (4, 3), s1
        // is 4 and d2 is 25 - 16 = 9, so the distance is 3. Rounding can take d2 just below zero
        // for a point on the line, hence the max before the root.
        const double d2 = (p.x - s.x) * (p.x - s.x) + (p.y - s.y) * (p.y - s.y) - s1 * s1;
        return std::sqrt(std::max(0.0, d2));
    }
    return std::hypot(p.x - s.x, p.y - s.y);
}

double cPE_Edge::Distance(double px, double py) const {
    const tGT_Point p{px, py};
    if (!curve) {
        return peSegmentDistance(*start, *end, p);
    }
    // Each round splits the present piece at t and goes on in the half whose chord is nearer. The
    // step is halved before it is used, so t moves from 0.5 to 0.25 or 0.75, and by 1/1024 in the
    // ninth round.
    double t = 0.5;
    double step = 0.5;
    tGT_Point a = *start;
    tGT_Point b = *end;
    double result = 0;
    for (int i = 0; i < 9; ++i) {
        const tGT_Point q = PointAt(t);
        const double d1 = peSegmentDistance(a, q, p);
        const double d2 = peSegmentDistance(q, b, p);
        step *= 0.5;
        if (d1 < d2) {
            t -= step;
            b = q;
            result = d1;
        } else {
            t += step;
            a = q;
            result = d2;
        }
    }
    // The halving search follows one branch and can take the wrong one on a looped or strongly
    // bent curve; the polyline of the curve bounds the answer from above.
    constexpr int kPieces = 64;
    tGT_Point prev = *start;
    for (int i = 1; i <= kPieces; ++i) {
        const tGT_Point q = PointAt(double(i) / kPieces);
        result = std::min(result, peSegmentDistance(prev, q, p));
        prev = q;
    }
    return result;
}

void cPE_Edge::Draw(cPE_DC& dc, const tGT_Rect& clip, PESelection selection) {
    const bool selected = selection == PESelection::Selected;
    if (!peRectsMeet(bounds, clip)) {
        return;
    }
    const tPE_Style* saved = dc.GetStyle();
    if (selected) {
        dc.SetStyle(peStyle(1));
    }
    if (curve) {
        dc.CurveTo(start->x, start->y, c1.x, c1.y, c2.x, c2.y, end->x, end->y);
    } else if (peRectsMeet(peRectOf(start->x, start->y, end->x, end->y), clip)) {
        dc.Line(start->x, start->y, end->x, end->y);
    }
    dc.SetStyle(saved);
}

// --- the curve parameter of a point

namespace {

constexpr double kEps = 1e-12;

bool nearPoint(const tGT_Point& a, const tGT_Point& b) {
    return std::fabs(a.x - b.x) <= kEps && std::fabs(a.y - b.y) <= kEps;
}

tGT_Point lerp(const tGT_Point& a, const tGT_Point& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Repeated interpolation: four points become three, then two, then one. At t = 0.5 the last is the
// point where search splits the curve.
tGT_Point cubicAt(const tGT_Point p[4], double t) {
    const tGT_Point q0 = lerp(p[0], p[1], t), q1 = lerp(p[1], p[2], t), q2 = lerp(p[2], p[3], t);
    const tGT_Point r0 = lerp(q0, q1, t), r1 = lerp(q1, q2, t);
    return lerp(r0, r1, t);
}

// Twice the signed area of the triangle o, a, b; zero when the three lie on one line.
double cross(const tGT_Point& o, const tGT_Point& a, const tGT_Point& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Whether t lies in the slab of the chord a-b (neither end angle obtuse).
bool inSlab(const tGT_Point& a, const tGT_Point& b, const tGT_Point& t) {
    const double d1 = (t.x - a.x) * (b.x - a.x) + (t.y - a.y) * (b.y - a.y);
    const double d2 = (t.x - b.x) * (a.x - b.x) + (t.y - b.y) * (a.y - b.y);
    return d1 >= 0 && d2 >= 0;
}

// Bisection on a flat piece.
double solveFlat(const tGT_Point p[4], const tGT_Point& t) {
    double lo = 0;
    double hi = 1;
    for (;;) {
        const double m = (lo + hi) / 2;
        const tGT_Point q = cubicAt(p, m);
        // The interval halves each round and is 1/1024 after ten, below 0.001, so the loop ends
        // even for a point that is not on the piece.
        if (hi - lo < 0.001 || nearPoint(q, t)) {
            return m;
        }
        const double ex = t.x - q.x;
        const double ey = t.y - q.y;
        // The axis with the larger error decides, since along the other one the piece may hardly
        // move.
        const bool useX = std::fabs(ex) > std::fabs(ey);
        const double diff = useX ? ex : ey;
        const double startCoord = useX ? p[0].x : p[0].y;
        const double qCoord = useX ? q.x : q.y;
        // Target 3 with the piece rising from 0 and now at 5 lies earlier, and so does target 7
        // with the piece falling from 10 and now at 5; both bring hi down to m.
        const bool lower = (diff < 0 && startCoord <= qCoord) || (diff >= 0 && startCoord > qCoord);
        if (lower) {
            hi = m;
        } else {
            lo = m;
        }
    }
}

double search(const tGT_Point p[4], const tGT_Point& t, int depth) {
    // The ends are settled first, giving exactly 0 or 1. Where both ends coincide with the point,
    // the start wins.
    if (nearPoint(t, p[0])) {
        return 0;
    }
    if (nearPoint(t, p[3])) {
        return 1;
    }
    // A cross product divided by the chord's length is the control point's distance from the
    // chord. The limit grows with the chord too, so what counts as flat is a distance of about
    // 5e-7 to 7e-7 units whatever the chord's length.
    const double limit = (std::fabs(p[3].x - p[0].x) + std::fabs(p[3].y - p[0].y)) * 1e-6 * 0.5;
    // A depth bound keeps a degenerate curve (all points equal) from descending for ever.
    if ((std::fabs(cross(p[0], p[1], p[3])) <= limit &&
         std::fabs(cross(p[0], p[2], p[3])) <= limit) ||
        depth > 60) {
        return solveFlat(p, t);
    }
    const tGT_Point q0 = lerp(p[0], p[1], 0.5), q1 = lerp(p[1], p[2], 0.5),
                    q2 = lerp(p[2], p[3], 0.5);
    const tGT_Point r0 = lerp(q0, q1, 0.5), r1 = lerp(q1, q2, 0.5);
    const tGT_Point mid = lerp(r0, r1, 0.5);
    if (nearPoint(t, mid)) {
        return 0.5;
    }
    // The two halves share mid, and each runs in the curve's own direction, so a parameter found
    // in one maps back to the whole by halving it, plus 0.5 for the right.
    const tGT_Point left[4] = {p[0], q0, r0, mid};
    const tGT_Point right[4] = {mid, r1, q2, p[3]};
    double lb[4];
    double rb[4];
    controlPolygonBounds(left[0].x, left[0].y, left[1].x, left[1].y, left[2].x, left[2].y,
                         left[3].x, left[3].y, &lb[0], &lb[1], &lb[2], &lb[3]);
    controlPolygonBounds(right[0].x, right[0].y, right[1].x, right[1].y, right[2].x, right[2].y,
                         right[3].x, right[3].y, &rb[0], &rb[1], &rb[2], &rb[3]);
    // Each half lies inside the box of its own control points, so a point outside that box cannot
    // be on that half. The small slack keeps rounding from shutting out a point on the border.
    const bool inL =
        lb[0] - kEps <= t.x && t.x <= lb[2] + kEps && lb[1] - kEps <= t.y && t.y <= lb[3] + kEps;
    const bool inR =
        rb[0] - kEps <= t.x && t.x <= rb[2] + kEps && rb[1] - kEps <= t.y && t.y <= rb[3] + kEps;
    int side = 0; // -1 left, 1 right
    if (inL && !inR) {
        side = -1;
    } else if (inR && !inL) {
        side = 1;
    } else if (inL && inR) {
        // Both halves may hold it: the one whose answer lies nearer wins (taking the middle
        // here would split the curve far from the point).
        const double tl = 0.5 * search(left, t, depth + 1);
        const double tr = 0.5 + 0.5 * search(right, t, depth + 1);
        const tGT_Point pl = cubicAt(p, tl);
        const tGT_Point pr = cubicAt(p, tr);
        return std::hypot(pl.x - t.x, pl.y - t.y) <= std::hypot(pr.x - t.x, pr.y - t.y) ? tl : tr;
    } else {
        // The point is in neither box and so off the curve. The chord beside which it lies picks
        // the half; if both or neither qualify, the nearer chord middle does, and a tie gives 0.5.
        const bool sl = inSlab(p[0], mid, t);
        const bool sr = inSlab(p[3], mid, t);
        if (sl != sr) {
            side = sl ? -1 : 1;
        } else {
            const tGT_Point ml = lerp(p[0], mid, 0.5);
            const tGT_Point mr = lerp(p[3], mid, 0.5);
            const double dl = std::hypot(t.x - ml.x, t.y - ml.y);
            const double dr = std::hypot(t.x - mr.x, t.y - mr.y);
            if (dl == dr) {
                return 0.5;
            }
            side = dl < dr ? -1 : 1;
        }
    }
    if (side < 0) {
        return 0.5 * search(left, t, depth + 1);
    }
    // For example, 0.5 found within the right half is 0.75 on this curve; each level up applies
    // the same step again.
    return 0.5 + 0.5 * search(right, t, depth + 1);
}

} // namespace

double peCurveParameter(const tGT_Point pts[4], const tGT_Point& t) {
    // A point off the curve still gets a value from 0 to 1 and no sign of failure, so a caller
    // that needs it on the curve must compare the positions itself.
    return search(pts, t, 0);
}
