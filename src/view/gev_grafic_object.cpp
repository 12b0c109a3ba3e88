/*
 * Supplies the default behaviour of a graphic object: selection flags, matrix changes, hit test,
 * snapping and bounds. Shape and placement are kept apart: SetOutline maps points through matrix_
 * and stores their box in bounds_, which hit tests, snapping and the selection frame read through
 * GetBounds. The transform methods here change matrix_ alone, so bounds_ stays as it was until an
 * outline is set again.
 */
#include "view/gev_grafic_object.h"

#include <algorithm>
#include <cmath>

#include "view/gev_align_helper.h"
#include "view/gev_device_context.h"

void GEVGraficObject::DrawSelection(GEVDeviceContext& dc) {
    dc.set_FillStyle({0, GEV::kBlack});
    dc.set_LineStyle({1, 1, GEVColor{0, 97, 190, 255}});
    dc.DrawRect(GetBounds());
}

void GEVGraficObject::Select(GEVDeviceContext&) {
    if (selectable) {
        selected = true;
    }
}

// Like Select, this leaves the flag alone while selectable is false, so an object made
// unselectable keeps the state it had.
void GEVGraficObject::Deselect(GEVDeviceContext&) {
    if (selectable) {
        selected = false;
    }
}

GEVGraficObject* GEVGraficObject::OnSelect(GEVDeviceContext& dc, const GEVPoint&) {
    Select(dc);
    return this;
}

// Shifts the pivot to the origin, applies m and shifts back. With a factor of 2 about x = 10, an e
// of 15 becomes 5, then 10, then 20.
bool GEVGraficObject::TransformAbout(GEVDeviceContext&, const GEVMatrix& m, const GEVPoint& pivot) {
    matrix_.e -= pivot.x;
    matrix_.f -= pivot.y;
    matrix_.Concat(m);
    matrix_.e += pivot.x;
    matrix_.f += pivot.y;
    return true;
}

void GEVGraficObject::DrawTransformed(GEVDeviceContext& dc, const GEVRect&, const GEVMatrix& m,
                                      const GEVPoint&) {
    dc.set_FillStyle({0, GEV::kBlack});
    dc.set_LineStyle(GEV::kLineDefault);
    GEVRect r;
    TransformRect(m, GetBounds(), r);
    dc.DrawRect(r);
}

void GEVGraficObject::SetRotation(GEVDeviceContext& dc, int angle) {
    const double current = matrix_.GetRotation();
    GEVMatrix r;
    // The matrix holds the difference to the present angle: for a target of 90 at a present 30 it
    // turns by 60. Its translation then carries the centre of the bounds, as TransformPivot
    // expects.
    MakeRotationMatrix(r, angle - current);
    const GEVRect b = GetBounds();
    r.e = b.x + b.width / 2;
    r.f = b.y + b.height / 2;
    TransformPivot(dc, r);
}

bool GEVGraficObject::TransformPivot(GEVDeviceContext&, const GEVMatrix& m) {
    matrix_.e -= m.e;
    matrix_.f -= m.f;
    // Concat adds m's translation, which is the pivot just subtracted, so no separate step back is
    // needed.
    matrix_.Concat(m);
    return true;
}

// The minimum edges belong to the object and the maximum edges do not, so bounds of zero width or
// height are never hit.
bool GEVGraficObject::HitTest(GEVDeviceContext&, const GEVPoint& p) {
    const GEVRect b = GetBounds();
    return b.x <= p.x && p.x < b.x + b.width && b.y <= p.y && p.y < b.y + b.height;
}

namespace {

// One axis of the snap: target lines of [tMin, tMin + tLen], dragged lines of [dMin, dMin + dLen];
// the target's extent across the axis, from to to, goes with a match.
bool snapAxis(GEVAlignHelper::Axis axis, double dMin, double dLen, double tMin, double tLen,
              double from, double to, bool centreOnly) {
    // Both arrays run centre, minimum, maximum, and axis.enable uses the same order. The first
    // pair closer than the tolerance wins, not the nearest: dragged [100, 140] against target [90,
    // 146] with tolerance 5 compares centres 120 and 118 and snaps to 118.
    const double targets[3] = {tMin + tLen * 0.5, tMin, tMin + tLen};
    double dragged[3] = {dMin + dLen * 0.5, dMin, dMin + dLen};
    if (centreOnly) {
        dragged[1] = dragged[2] = dragged[0];
    }
    // The kind reported is not the array index: 1 is the minimum edge, 2 the centre, 3 the maximum
    // edge.
    const int kinds[3] = {2, 1, 3};
    for (int i = 0; i < 3; ++i) {
        if (!axis.enable[i]) {
            continue;
        }
        for (double t : targets) {
            if (std::fabs(dragged[i] - t) < axis.tolerance) {
                axis.snapped = t;
                axis.kind = kinds[i];
                axis.found = true;
                axis.spanFrom = from;
                axis.spanTo = to;
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool GEVGraficObject::SnapX(GEVDeviceContext&, GEVAlignHelper& req, SnapLines lines) {
    const GEVRect t = GetBounds();
    return snapAxis(req.AxisX(), req.dragged.x, req.dragged.width, t.x, t.width, t.y,
                    t.y + t.height, lines == SnapLines::CentreOnly);
}

bool GEVGraficObject::SnapY(GEVDeviceContext&, GEVAlignHelper& req, SnapLines lines) {
    const GEVRect t = GetBounds();
    return snapAxis(req.AxisY(), req.dragged.y, req.dragged.height, t.y, t.height, t.x,
                    t.x + t.width, lines == SnapLines::CentreOnly);
}

// The corners still pass through matrix_, so it must be set before: with a scale of 2, {0, 0, 10,
// 5} gives bounds {0, 0, 20, 10}.
void GEVGraficObject::SetBounds(const GEVRect& r) {
    SetOutline(
        {{r.x + r.width, r.y}, {r.x, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}});
}

void GEVGraficObject::SetOutline(const std::vector<GEVPoint>& points) {
    if (points.empty()) {
        bounds_ = GEVRect();
        return;
    }
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        GEVPoint q;
        matrix_.TransformPoint(points[i], q);
        // The first point seeds the box; starting from the zeros would draw the origin into it.
        if (i == 0) {
            x0 = x1 = q.x;
            y0 = y1 = q.y;
        } else {
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
    }
    bounds_ = {x0, y0, x1 - x0, y1 - y0};
}

// saved_ has room for one matrix, so each call needs its RestoreMatrix before the next call on the
// same object.
void GEVGraficObject::ApplyMatrix(GEVDeviceContext& dc) {
    saved_ = dc.ConcatMatrix(matrix_);
}

void GEVGraficObject::RestoreMatrix(GEVDeviceContext& dc) {
    dc.set_Matrix(saved_);
}
