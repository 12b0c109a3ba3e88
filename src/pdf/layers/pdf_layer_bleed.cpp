// Bleed: which layers end at the trim box's edges, where they meet its border (BorderSpace),
// and how paths, images and their stretched copies reach out into the bleed.
#include <algorithm>
#include <cmath>

#include "base/fixed_point.h"
#include "base/inverse_map.h"
#include "base/obj_trfm.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/pdf_token_list.h"
#include "pdf/layers/border_space.h"
#include "pdf/layers/pdf_com_layer.h"
#include "pdf/layers/pdf_form_layer.h"
#include "pdf/layers/pdf_iima_layer.h"
#include "pdf/layers/pdf_layer_list.h"
#include "pdf/layers/pdf_page.h"
#include "pdf/layers/pdf_path_layer.h"
#include "pdf/layers/pdf_xobj_layer.h"

namespace {

// The bleed box G (trim grown by the width, held within the limit) and the four margins.
struct BleedZone {
    double b[4]; // trim
    // The box to reach: trim grown by w, with each side pulled back to limit where that is nearer.
    // With the trim's left at 0, w 10 and the limit at -4, g[0] is max(-10, -4) = -4.
    double g[4];
    // Distance from the trim to G on each side. A limit lying on the trim edge makes a margin zero
    // and one lying inside the trim makes it negative, which is why later code tests for a margin
    // above 0 before it uses one.
    double mL, mB, mR, mT;

    BleedZone(const double trim[4], double w, const double* limit) {
        std::copy(trim, trim + 4, b);
        g[0] = trim[0] - w, g[1] = trim[1] - w, g[2] = trim[2] + w, g[3] = trim[3] + w;
        if (limit) {
            g[0] = std::max(g[0], limit[0]), g[1] = std::max(g[1], limit[1]);
            g[2] = std::min(g[2], limit[2]), g[3] = std::min(g[3], limit[3]);
        }
        mL = b[0] - g[0], mB = b[1] - g[1], mR = g[2] - b[2], mT = g[3] - b[3];
    }
    // The relevance test: overlaps G without the outer tenth of each band and comes near a
    // trim edge.
    bool relevant(const double o[4]) const {
        // With the trim's left at 0 and a margin of 10, a box must extend right of -9 to count as
        // inside G, and it is near the left edge when it starts left of 5. A box that crosses the
        // whole page therefore passes too; one lying well inside on all four sides fails.
        return o[0] < g[2] - 0.1 * mR && o[2] > g[0] + 0.1 * mL && o[1] < g[3] - 0.1 * mT &&
               o[3] > g[1] + 0.1 * mB &&
               (o[0] < b[0] + mL / 2 || o[2] > b[2] - mR / 2 || o[1] < b[1] + mB / 2 ||
                o[3] > b[3] - mT / 2);
    }
};

bool paintsSomething(PDFLayer& l) {
    return l.isPainted() && l.paintsColorant(ASAtomNull, AllSeparation::Counted, CosNewNull());
}

// The layer's box with line width, within its clip, in points.
bool clippedBox(PDFLayer& l, double o[4]) {
    return l.getBBox(o, {.clipped = true, .withLineWidth = true});
}

// The box mapped back through the inverse of m (when m is not the identity).
bool toUserSpace(const double* m, double box[4]) {
    return InverseMapBBox(m, box);
}

} // namespace

// ---- Base ----

bool PDFLayer::needsBleed(const double trim[4], double w, const double* limit) {
    double o[4];
    if (!paintsSomething(*this) || !getBBox(o, {.withLineWidth = true}))
        return false;
    const BleedZone z(trim, w, limit);
    // Clamping hides whatever extends beyond G, so the size and centre tests below judge just the
    // part that could show. The expression i & 1 picks the axis: 0 for x, 1 for y.
    for (int i = 0; i < 4; ++i)
        o[i] = std::clamp(o[i], z.g[i & 1], z.g[2 + (i & 1)]);
    // A box wholly outside G has collapsed to zero width or height by now and drops out here, as
    // does one no wider or higher than a single margin.
    if (!(o[0] < o[2] - z.mR && o[1] < o[3] - z.mT))
        return false;
    // The centre must lie deeper inside the trim than one margin on each side. This keeps out
    // objects that merely sit along an edge, such as marks or narrow strips.
    const double cx = (o[0] + o[2]) / 2, cy = (o[1] + o[3]) / 2;
    if (!(cx > z.b[0] + z.mL && cx < z.b[2] - z.mR && cy > z.b[1] + z.mB && cy < z.b[3] - z.mT))
        return false;
    // One side ending in an open window around its trim edge is enough. For a left trim edge at 0
    // with margin 10 the window is -9 to 9. A side that already reaches G was clamped to -10 and
    // does not count, since it needs no more bleed.
    return (z.mL > 0 && z.g[0] + 0.1 * z.mL < o[0] && o[0] < z.b[0] + 0.9 * z.mL) ||
           (z.mB > 0 && z.g[1] + 0.1 * z.mB < o[1] && o[1] < z.b[1] + 0.9 * z.mB) ||
           (z.mR > 0 && z.b[2] - 0.9 * z.mR < o[2] && o[2] < z.g[2] - 0.1 * z.mR) ||
           (z.mT > 0 && z.b[3] - 0.9 * z.mT < o[3] && o[3] < z.g[3] - 0.1 * z.mT);
}

// Tells the space which stretches of each side this layer occupies. The rules work on the bounding
// box alone, so a layer takes part just when it is rectangular or has a clip box, is filled, and
// measures at least w both ways. Paths have their own version, which looks at each subpath.
void PDFLayer::registerBorderContacts(BorderSpace& space, const double trim[4], double w,
                                      const double* limit) {
    double o[4];
    if (!(clipBox() || isRectangular()) || !isFilled() || !paintsSomething(*this) ||
        !clippedBox(*this, o) || o[2] - o[0] < w || o[3] - o[1] < w)
        return;
    const BleedZone z(trim, w, limit);
    const double width = o[2] - o[0], height = o[3] - o[1];
    // Mark 2 is for a layer that already covers the band from G to the trim, give or take a tenth;
    // mark 1 is for one that ends near the trim edge and continues inwards past a full margin.
    // With the edge at 0 and margin 10, a box from -9.5 to 50 gets 2 and one from 0 to 50 gets 1.
    // The bleed methods request level 1.
    if (z.mL > 0) {
        if (o[0] <= z.g[0] + 0.1 * z.mL && o[2] >= z.b[0] - 0.1 * z.mL)
            space.mark(0, 2, o[1], o[3]);
        else if (o[0] < z.b[0] + 0.5 * z.mL && o[2] > z.b[0] + z.mL && width >= z.mL)
            space.mark(0, 1, o[1], o[3]);
    }
    if (z.mB > 0) {
        if (o[1] <= z.g[1] + 0.1 * z.mB && o[3] >= z.b[1] - 0.1 * z.mB)
            space.mark(1, 2, o[0], o[2]);
        else if (o[1] < z.b[1] + 0.5 * z.mB && o[3] > z.b[1] + z.mB && height >= z.mB)
            space.mark(1, 1, o[0], o[2]);
    }
    // The high sides mirror the low ones: the outer edge is now o[2] or o[3], and the comparisons
    // turn round. Sides are numbered as in the box arrays: 0 left, 1 bottom, 2 right, 3 top.
    if (z.mR > 0) {
        if (o[2] >= z.g[2] - 0.1 * z.mR && o[0] <= z.b[2] + 0.1 * z.mR)
            space.mark(2, 2, o[1], o[3]);
        else if (o[2] > z.b[2] - 0.5 * z.mR && o[0] < z.b[2] - z.mR && width >= z.mR)
            space.mark(2, 1, o[1], o[3]);
    }
    if (z.mT > 0) {
        if (o[3] >= z.g[3] - 0.1 * z.mT && o[1] <= z.b[3] + 0.1 * z.mT)
            space.mark(3, 2, o[0], o[2]);
        else if (o[3] > z.b[3] - 0.5 * z.mT && o[1] < z.b[3] - z.mT && height >= z.mT)
            space.mark(3, 1, o[0], o[2]);
    }
}

// Tells whether a painted layer centred inside x ends close to one of its edges. The windows are
// lopsided: a side may lie up to a tenth of d outside the edge but up to d inside it, so for a
// left edge at 0 and d 10 it must fall between -1 and 10.
bool PDFLayer::touchesBoxEdge(const double x[4], double d) {
    double o[4];
    if (!paintsSomething(*this) || !getBBox(o, {.withLineWidth = true}))
        return false;
    const double r = 0.1 * d, cx = (o[0] + o[2]) / 2, cy = (o[1] + o[3]) / 2;
    if (!(cx > x[0] + r && cx < x[2] - r && cy > x[1] + r && cy < x[3] - r))
        return false;
    // One long dimension is enough, so a thin rule still counts while a speck that is small both
    // ways does not.
    if (!(o[2] - o[0] > 1.41732 || o[3] - o[1] > 1.41732))
        return false;
    return (o[0] > x[0] - r && o[0] < x[0] + d) || (o[2] > x[2] - d && o[2] < x[2] + r) ||
           (o[1] > x[1] - r && o[1] < x[1] + d) || (o[3] > x[3] - d && o[3] < x[3] + r);
}

// Places a scaled and shifted copy of this layer before the given one, visible just inside the n
// rectangles. The sequence matters: marked content begins, state is saved, the clip is set, the
// copy paints, then state is restored and the mark ends, so the clip cannot affect the layers that
// follow.
void PDFLayer::insertBleedCopy(PDFLayerList& list, int n, const double* rects, double sx, double sy,
                               double tx, double ty, const double m[6], PDFLayer* before) {
    PDFTokenList tag(20);
    tag.pushName(ASAtomFromString("KRVS_Bleed"));
    list.insert(new PDFBeginMarkLayer(ASAtomFromString("BMC"), &tag), before);
    auto* save = new PDFSaveLayer();
    save->setMatrix(m, PDFLayer::OwnPart::Forced);
    list.insert(save, before);
    // Operator 6 is a rectangle held as x, y, width, height, while rects come in as x0, y0, x1,
    // y1; the loop converts them. All n go into one clip path, so the copy shows in their union.
    std::vector<ASInt32> kinds(static_cast<size_t>(n), 6);
    std::vector<double> coords;
    for (int i = 0; i < n; ++i) {
        const double* r = rects + 4 * i;
        coords.insert(coords.end(), {r[0], r[1], r[2] - r[0], r[3] - r[1]});
    }
    auto* clip = new PDFPathLayer(kinds.data(), n, coords.data(), static_cast<int>(coords.size()),
                                  16, nullptr, ClipFit::Bounds);
    // The rectangles are already in page space, so the clip must not pass through the layer's
    // matrix m.
    clip->setMatrix(kIdentityMatrix, PDFLayer::OwnPart::Forced);
    list.insert(clip, before);
    PDFLayer* copy = clone();
    copy->setMatrix(m, PDFLayer::OwnPart::Forced);
    list.insert(copy, before);
    // Maps x to sx * x + tx and y to sy * y + ty in page space. The copy first gets m as its own
    // matrix, so the stretch acts on the same placement as the original's.
    const double t[6] = {sx, 0, 0, sy, tx, ty};
    copy->transform(t, PDFLayer::Clip::Stays);
    auto* restore = new PDFRestoreLayer();
    restore->setMatrix(m, PDFLayer::OwnPart::Forced);
    list.insert(restore, before);
    list.insert(new PDFEndMarkLayer(), before);
}

// Keeps the layer as it is and adds copies that pull its outermost strip out to G, one for each
// side that needs it and one for each corner. An axis-aligned matrix is required, because scaling
// along page axes would shear the content of a rotated layer.
bool PDFLayer::bleedByStretching(BorderSpace& space, PDFLayerList& list, const double trim[4],
                                 double w, const double* limit) {
    const double* mp = findMatrix();
    const double* m = mp ? mp : kIdentityMatrix;
    double o[4];
    if (!getBBox(o, {.withLineWidth = true}) || !isAxisAligned(m))
        return false;
    const BleedZone z(trim, w, limit);
    // Taken before anything is inserted, so that each copy lands directly after this layer and
    // beneath the layers that were already above it.
    PDFLayer* following = next;
    struct Side {
        bool found = false;
        double s = 1, t = 0;
        double first = 0, last = 0; // first rectangle's start, last one's end
    } left, right, bottom, top;
    int n = 0;
    // Gets from the space the level 1 rectangles of one side between from and to, notes where they
    // begin and end for the corner test, and inserts one copy for all of them. With no rectangles,
    // side.found stays false and nothing is added for that side.
    auto ask = [&](Side& side, int index, double from, double to, double low, double high) {
        const double* r =
            space.getRectsInBand(index, 1, from, to, low, high, &n, BorderSpace::RunEnds::AsFound);
        if (n <= 0)
            return;
        side.found = true;
        const bool vertical = index == 0 || index == 2;
        side.first = vertical ? r[1] : r[0];
        side.last = vertical ? r[4 * (n - 1) + 3] : r[4 * (n - 1) + 2];
        // The rectangles are copied out of the space's result before the list is changed.
        std::vector<double> copyRects(r, r + 4 * n);
        const double sx = vertical ? side.s : 1, tx = vertical ? side.t : 0;
        const double sy = vertical ? 1 : side.s, ty = vertical ? 0 : side.t;
        insertBleedCopy(list, n, copyRects.data(), sx, sy, tx, ty, m, following);
    };
    // A side at the low end of its axis (left 0, bottom 1) and one at the high end (right 2,
    // top 3), each with its margin: each end keeps its own sums, so the scales round as before.
    auto lowSide = [&](Side& side, int i, double margin) {
        // The edge must stop short of G by more than a tenth of the margin and lie no deeper than
        // half a margin inside the trim, while the layer itself continues beyond the line one
        // margin inside.
        if (margin > 0 && o[i] > z.g[i] + 0.1 * margin && o[i] < z.b[i] + 0.5 * margin &&
            o[i + 2] > z.b[i] + margin) {
            // The line one margin inside the trim stays fixed while the layer's edge moves to G.
            // For trim 0, margin 10 and an edge at 0: s = 20 / 10 = 2 and t = -10, so 0 goes to
            // -10 and 10 stays at 10. The divisor is more than half a margin because of the test
            // above, so it cannot be zero, and s stays below 4.
            side.s = (z.b[i] + margin - z.g[i]) / (z.b[i] + margin - o[i]);
            side.t = z.g[i] - o[i] * side.s;
            // The band runs from G to the fixed line, not just to the trim, so the stretched
            // content meets the original where both coincide. o[1 - i] and o[3 - i] are the
            // layer's extent on the other axis.
            ask(side, i, o[1 - i], o[3 - i], z.g[i], z.b[i] + margin);
        }
    };
    auto highSide = [&](Side& side, int i, double margin) {
        if (margin > 0 && o[i] < z.g[i] - 0.1 * margin && o[i] > z.b[i] - 0.5 * margin &&
            o[i - 2] < z.b[i] - margin) {
            // The mirror case: with trim 100, margin 10 and an edge at 100, s = 20 / 10 = 2 and t
            // = 110 - 200 = -90, so 100 goes to 110 and 90 stays at 90.
            side.s = (z.g[i] - z.b[i] + margin) / (o[i] - z.b[i] + margin);
            side.t = z.g[i] - o[i] * side.s;
            ask(side, i, o[3 - i], o[5 - i], z.b[i] - margin, z.g[i]);
        }
    };
    // All four sides come before the corners, because the corner test reads found, first and last
    // of both sides that meet there.
    lowSide(left, 0, z.mL);
    highSide(right, 2, z.mR);
    lowSide(bottom, 1, z.mB);
    highSide(top, 3, z.mT);
    // Corners: due when the side found it and the crossing side, when it found rectangles,
    // reaches the corner too.
    auto corner = [&](const Side& v, bool vLow, const Side& h, bool hLow, double x0, double y0,
                      double x1, double y1) {
        // A corner depends on its vertical side: that side must have rectangles, and they must
        // reach into the corner's square, at the low end through first and at the high end through
        // last.
        if (!v.found || (vLow ? v.first > z.b[1] + z.mB : v.last < z.b[3] - z.mT))
            return;
        // A horizontal side without rectangles does not stop the corner; its scale and shift are
        // still 1 and 0, so the copy is stretched sideways only.
        if (h.found && (hLow ? h.first > z.b[0] + z.mL : h.last < z.b[2] - z.mR))
            return;
        const double rect[4] = {x0, y0, x1, y1};
        // Here both stretches act at once: the vertical side supplies the x scale, the horizontal
        // side the y scale.
        insertBleedCopy(list, 1, rect, v.s, h.s, v.t, h.t, m, following);
    };
    corner(left, true, bottom, true, z.g[0], z.g[1], z.b[0] + z.mL, z.b[1] + z.mB);
    corner(left, false, top, true, z.g[0], z.b[3] - z.mT, z.b[0] + z.mL, z.g[3]);
    corner(right, true, bottom, false, z.b[2] - z.mR, z.g[1], z.g[2], z.b[1] + z.mB);
    corner(right, false, top, false, z.b[2] - z.mR, z.b[3] - z.mT, z.g[2], z.g[3]);
    return true;
}

// ---- Paths ----

namespace {

// Coordinates for each path operator: 0 move, 1 line, 2 a curve with three points, 3 and 4 curves
// with two points, 5 close, 6 rectangle. Wherever a path's coordinates are walked, this table
// keeps the position in step with the operators.
const int kBleedCoordCount[7] = {2, 2, 6, 4, 4, 0, 4};

void mapPoint(const double m[6], double x, double y, double& px, double& py) {
    px = m[0] * x + m[2] * y + m[4];
    py = m[1] * x + m[3] * y + m[5];
}

// One side seen from its own edge: coordinates along the side's axis, negated for the right
// and top sides so that every rule reads like the left side's.
struct SideView {
    int side;
    // eLo is G's edge and iLo the trim's, so eLo is below iLo when the band is positive. For a
    // right trim edge at 100 with G at 110 they are -110 and -100, and an object edge at 102 reads
    // -102, between the two as on the left.
    double eLo, iLo, band;
    bool negate;
    // Negating twice gives the value back, so the same call turns a side's view into page
    // coordinates again.
    double at(double v) const { return negate ? -v : v; }
};

SideView sideView(const BleedZone& z, int side) {
    switch (side) {
    case 0:
        return {0, z.g[0], z.b[0], z.mL, false};
    case 1:
        return {1, z.g[1], z.b[1], z.mB, false};
    case 2:
        return {2, -z.g[2], -z.b[2], z.mR, true};
    default:
        return {3, -z.g[3], -z.b[3], z.mT, true};
    }
}

// A straight segment of a subpath in page space.
struct Segment {
    double x0, y0, x1, y1;
};

// The subpaths of a path: operators [first, last) and their coordinates from coordFirst on.
template <typename Visit>
void forEachSubpath(std::span<const ASInt32> kinds, std::span<const double> coords, Visit visit) {
    // c counts the coordinates of the operators passed so far. For the operators 0, 1, 5, 6 the
    // visits are [0, 3) from coordinate 0 and [3, 4) from coordinate 4.
    size_t first = 0, c = 0, cFirst = 0;
    // The loop goes one step past the last operator to report the final subpath. An empty path
    // leads to no visit, since i is not greater than first.
    for (size_t i = 0; i <= kinds.size(); ++i) {
        const bool starts = i == kinds.size() || ((kinds[i] == 0 || kinds[i] == 6) && i > first);
        if (starts && i > first) {
            visit(first, i, cFirst);
            first = i;
            cFirst = c;
        }
        if (i < kinds.size() && kinds[i] >= 0 && kinds[i] <= 6)
            c += kBleedCoordCount[kinds[i]];
    }
}

// The subpath's box in page space (control points included) and its straight segments.
bool subpathGeometry(std::span<const ASInt32> kinds, std::span<const double> coords, size_t first,
                     size_t last, size_t c, const double m[6], double box[4],
                     std::vector<Segment>& segments, bool& isRect) {
    // An inverted box that the first point replaces. If no point is added it stays inverted and
    // the function returns false at the end.
    box[0] = box[1] = 1e30;
    box[2] = box[3] = -1e30;
    segments.clear();
    // Only a lone rectangle operator counts; the same shape drawn with lines is judged segment by
    // segment.
    isRect = last - first == 1 && kinds[first] == 6;
    double sx = 0, sy = 0, cx = 0, cy = 0;
    auto add = [&](double x, double y) {
        box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
    };
    for (size_t i = first; i < last; ++i) {
        const int k = kinds[i];
        // An unknown operator or too few coordinates rejects the whole subpath, and the callers
        // then skip it instead of reading past the array.
        if (k < 0 || k > 6 || c + kBleedCoordCount[k] > coords.size())
            return false;
        const double* p = coords.data() + c;
        double px = cx, py = cy;
        switch (k) {
        case 0:
            mapPoint(m, p[0], p[1], px, py);
            sx = cx = px, sy = cy = py;
            add(px, py);
            break;
        case 1:
            mapPoint(m, p[0], p[1], px, py);
            segments.push_back({cx, cy, px, py});
            cx = px, cy = py;
            add(px, py);
            break;
        case 2:
        case 3:
        case 4:
            // Curves add no segment, but all their points widen the box. A Bézier curve stays
            // within the hull of its control points, so the box surely holds it, though it may be
            // larger than the curve.
            for (int j = 0; j < kBleedCoordCount[k]; j += 2) {
                mapPoint(m, p[j], p[j + 1], px, py);
                add(px, py);
            }
            cx = px, cy = py;
            break;
        case 5:
            // Closing adds the edge back to the subpath's start. If the current point is already
            // there the segment has no length, and alongSide will not accept it.
            segments.push_back({cx, cy, sx, sy});
            cx = sx, cy = sy;
            break;
        default: {
            // Each corner is mapped separately, so a matrix that turns or flips the rectangle and
            // a negative width or height still give a correct box and edges.
            double corners[4][2] = {
                {p[0], p[1]}, {p[0] + p[2], p[1]}, {p[0] + p[2], p[1] + p[3]}, {p[0], p[1] + p[3]}};
            double q[4][2];
            for (int j = 0; j < 4; ++j) {
                mapPoint(m, corners[j][0], corners[j][1], q[j][0], q[j][1]);
                add(q[j][0], q[j][1]);
            }
            for (int j = 0; j < 4; ++j)
                segments.push_back({q[j][0], q[j][1], q[(j + 1) % 4][0], q[(j + 1) % 4][1]});
            sx = cx = q[0][0], sy = cy = q[0][1];
            break;
        }
        }
        c += kBleedCoordCount[k];
    }
    return box[0] <= box[2] && box[1] <= box[3];
}

// The clip box (fixed) as points x0 y0 x1 y1.
void clipPoints(const ASFixed* clip, double out[4]) {
    // ASFixed has 16 fraction bits, so 65536 is one point and 4751360 is 72.5. The fixed box is
    // ordered left, top, right, bottom, which is why indices 3 and 1 change places.
    out[0] = clip[0] / 65536.0, out[1] = clip[3] / 65536.0;
    out[2] = clip[2] / 65536.0, out[3] = clip[1] / 65536.0;
}

// Cuts box down in place, also when the answer is false. Boxes that merely touch have no common
// area and give false.
bool intersect(double box[4], const double other[4]) {
    box[0] = std::max(box[0], other[0]), box[1] = std::max(box[1], other[1]);
    box[2] = std::min(box[2], other[2]), box[3] = std::min(box[3], other[3]);
    return box[0] < box[2] && box[1] < box[3];
}

// A straight segment along a side's axis: its position across (start, mean, min, max) and
// its extent along the side.
struct AxisSegment {
    bool along; // true: parallel to the side
    double start, mean, lo, hi, from, to;
};

// Splits a segment into its position across the side and its extent along it. It runs along the
// side when its ends differ by less than 0.3 across and by more than w in length. For side 0 and w
// 9, a line from (10, 0) to (10.2, 50) qualifies, with start 10, mean 10.1 and extent 0 to 50.
AxisSegment alongSide(const Segment& s, int side, double w) {
    const bool vertical = side == 0 || side == 2;
    const double a0 = vertical ? s.x0 : s.y0, a1 = vertical ? s.x1 : s.y1;
    const double b0 = vertical ? s.y0 : s.x0, b1 = vertical ? s.y1 : s.x1;
    AxisSegment r{};
    r.along = std::abs(a0 - a1) < 0.3 && std::abs(b1 - b0) > w;
    r.start = a0, r.mean = (a0 + a1) / 2;
    r.lo = std::min(a0, a1), r.hi = std::max(a0, a1);
    r.from = std::min(b0, b1), r.to = std::max(b0, b1);
    return r;
}

// The box's low and high edge across the side's axis, and its extent along it, seen from the
// side.
void boxView(const SideView& v, const double box[4], double& lo, double& hi, double& from,
             double& to) {
    const bool vertical = v.side == 0 || v.side == 2;
    const double a0 = vertical ? box[0] : box[1], a1 = vertical ? box[2] : box[3];
    // Negation reverses the order, so the ends change places: a box from 20 to 105 seen from the
    // right has lo -105 and hi -20. The extent along the side is never negated.
    lo = v.negate ? -a1 : a0;
    hi = v.negate ? -a0 : a1;
    from = vertical ? box[1] : box[0];
    to = vertical ? box[3] : box[2];
}

} // namespace

// Judges each subpath by itself, since one path can hold shapes at several edges. Fills are marked
// 1 or 2 by their rectangle or straight edges, strokes by the area their line covers; curves
// contribute to the box only.
void PDFPathLayer::registerBorderContacts(BorderSpace& space, const double trim[4], double w,
                                          const double* limit) {
    double o[4];
    if (!paintsSomething(*this) || !clippedBox(*this, o))
        return;
    const BleedZone z(trim, w, limit);
    if (!z.relevant(o))
        return;
    const double* mp = findMatrix();
    const double* m = mp ? mp : kIdentityMatrix;
    // Limits so wide that, without a clip box, the intersections below leave the boxes unchanged.
    double clip[4] = {-1e30, -1e30, 1e30, 1e30};
    if (clipBox())
        clipPoints(clipBox(), clip);
    // A clip path that is not a rectangle also counts as a filled area.
    const bool fills = isFilled() || (isClip() && !isRectangular());
    double half = 0;
    if (isStroked()) {
        const PDFLineState* line = findLineState();
        const double lw = line ? line->width : 1;
        // Half the line width on the page, taking the larger of the matrix's two axis scales. A
        // width of 3 under a scale of 2 gives 3. Without a line state the width is 1.
        half = std::max(std::hypot(m[0] * lw, m[1] * lw), std::hypot(m[2] * lw, m[3] * lw)) / 2;
    }
    std::vector<Segment> segments;
    forEachSubpath(path_.kinds(), path_.coords(), [&](size_t first, size_t last, size_t c) {
        double box[4];
        bool isRect = false;
        if (!subpathGeometry(path_.kinds(), path_.coords(), first, last, c, m, box, segments,
                             isRect))
            return;
        if (fills) {
            // Works on a copy, because the stroke part further down needs the subpath's uncut box.
            double b[4] = {box[0], box[1], box[2], box[3]};
            const bool clipped = clipBox() && clipExact_ &&
                                 (clip[0] - b[0] > 0.01 || clip[1] - b[1] > 0.01 ||
                                  b[2] - clip[2] > 0.01 || b[3] - clip[3] > 0.01);
            if (intersect(b, clip) && z.relevant(b)) {
                for (int s = 0; s < 4; ++s) {
                    const SideView v = sideView(z, s);
                    if (v.band <= 0)
                        continue;
                    double lo, hi, from, to;
                    boxView(v, b, lo, hi, from, to);
                    const double t = 0.1 * v.band, cb = std::min(v.band, 8.503937007874017);
                    // Where the clip cuts a shape off at the trim edge, the visible edge belongs
                    // to the clip and to no segment of the path. The segment rules would miss it,
                    // so the cut box is marked here over its full extent.
                    if (clipped && last - first > 1 && isFilled() && std::abs(lo - v.iLo) <= t)
                        space.mark(s, 1, from, to);
                    // A rectangle needs just its box: 2 if it spans the band, 1 if it ends near
                    // the trim edge and continues inwards. cb caps the depth asked for, so a wide
                    // band does not shut out a rectangle that is at least 8.5 points deep.
                    if (isRect) {
                        if (lo <= v.eLo + t && hi >= v.iLo - t)
                            space.mark(s, 2, from, to);
                        else if (lo > v.eLo + t && lo < v.iLo + v.band / 2 && hi > v.iLo + cb &&
                                 cb <= hi - lo)
                            space.mark(s, 1, from, to);
                        continue;
                    }
                }
                if (!isRect) {
                    for (const Segment& seg : segments) {
                        for (int axis = 0; axis < 2; ++axis) {
                            const SideView lowSide = sideView(z, axis),
                                           highSide = sideView(z, axis + 2);
                            const AxisSegment a = alongSide(seg, axis, w);
                            double lo, hi, from, to;
                            boxView(lowSide, b, lo, hi, from, to);
                            // A segment outside the cut box by more than a tenth of the band is
                            // hidden by the clip and must not leave a mark.
                            if (!a.along || !(a.lo > lo - 0.1 * lowSide.band) ||
                                !(a.hi < hi + 0.1 * highSide.band))
                                continue;
                            const double f = std::max(a.from, from), e = std::min(a.to, to);
                            const double size = hi - lo;
                            // Level 2 needs the segment out at G and the shape's opposite edge at
                            // least back to the trim, so that the band between them is filled.
                            auto level2 = [&](const SideView& v, double nearest, double far) {
                                return v.band > 0 && nearest <= v.eLo + 0.1 * v.band &&
                                       far >= v.iLo - 0.1 * v.band;
                            };
                            // Level 1 needs the segment near the trim edge, the shape's own outer
                            // edge between G and one band inside the trim, and a shape no thinner
                            // than the band.
                            auto level1 = [&](const SideView& v, double xs, double lo2, double) {
                                return v.band > 0 && xs > v.eLo - 0.1 * v.band &&
                                       xs < v.iLo + v.band / 2 && lo2 > v.eLo &&
                                       lo2 < v.iLo + v.band && v.band <= size;
                            };
                            // At most one mark for each segment and axis, with level 2 on either
                            // side tried before level 1. High sides get negated values with lo and
                            // hi exchanged, as in boxView.
                            if (level2(lowSide, a.lo, hi))
                                space.mark(lowSide.side, 2, f, e);
                            else if (level2(highSide, -a.hi, -lo))
                                space.mark(highSide.side, 2, f, e);
                            else if (level1(lowSide, a.start, lo, hi))
                                space.mark(lowSide.side, 1, f, e);
                            else if (level1(highSide, -a.start, -hi, -lo))
                                space.mark(highSide.side, 1, f, e);
                        }
                    }
                }
            }
        }
        if (isStroked()) {
            double g[4] = {box[0] - half, box[1] - half, box[2] + half, box[3] + half};
            // This return leaves the visit for one subpath only; the next subpath is still
            // examined.
            if (!intersect(g, clip) || !z.relevant(g))
                return;
            for (const Segment& seg : segments) {
                for (int axis = 0; axis < 2; ++axis) {
                    const AxisSegment a = alongSide(seg, axis, w);
                    if (!a.along)
                        continue;
                    const double from = std::max(a.from, axis == 0 ? g[1] : g[0]);
                    const double to = std::min(a.to, axis == 0 ? g[3] : g[2]);
                    for (int s : {axis, axis + 2}) {
                        const SideView v = sideView(z, s);
                        const double xs = v.at(a.mean);
                        // A stroke is marked 2 as soon as its width touches the zone from G to one
                        // band inside the trim. With trim 0, band 10 and half 1, a line at 10.5
                        // still counts because it covers from 9.5.
                        if (v.band > 0 && xs - half <= v.iLo + v.band && xs + half >= v.eLo)
                            space.mark(s, 2, from, to);
                    }
                }
            }
        }
    });
}

// Replaces a rectangular path by a larger rectangle whose short sides reach G. The path remains
// untouched unless a side moves and the new box can be mapped back to user space.
bool PDFPathLayer::extendToBleed(const double trim[4], double w, const double* limit) {
    ASFixed fb[4];
    if (!isRectangular() || !getFixedBBox(fb, LineWidth::Included))
        return false;
    double o[4] = {fb[0] / 65536.0, fb[3] / 65536.0, fb[2] / 65536.0, fb[1] / 65536.0};
    const BleedZone z(trim, w, limit);
    // The part inside G must be more than w wide and high and be centred well within the trim, so
    // small rectangles at an edge are not pulled outwards.
    const double in0 = std::max(z.g[0], o[0]), in2 = std::min(z.g[2], o[2]);
    const double in1 = std::max(z.g[1], o[1]), in3 = std::min(z.g[3], o[3]);
    if (!(in0 < in2 - w && in1 < in3 - w))
        return false;
    const double cx = (in0 + in2) / 2, cy = (in1 + in3) / 2;
    if (!(cx > z.b[0] + z.mL && cx < z.b[2] - z.mR && cy > z.b[1] + z.mB && cy < z.b[3] - z.mT))
        return false;
    bool moved = false;
    for (int s = 0; s < 4; ++s) {
        const SideView v = sideView(z, s);
        const int at = s; // o[s] is the side's edge: x0, y0, x1, y1
        const double edge = v.at(o[at]);
        // With trim 0 and band 10, an edge between -9 and 5 moves to -10. One nearer to G is left
        // alone, and one further inside is taken as ending there on purpose.
        if (v.band > 0 && edge > v.eLo + 0.1 * v.band && edge < v.iLo + v.band / 2) {
            o[at] = v.at(v.eLo);
            moved = true;
        }
    }
    if (!moved || !toUserSpace(findMatrix(), o))
        return false;
    const ASInt32 rect = 6;
    // The rectangle operator stores width and height, not the second corner.
    const double c[4] = {o[0], o[1], o[2] - o[0], o[3] - o[1]};
    path_.assign(&rect, 1, c, 4);
    return true;
}

// A rectangular clip is simply enlarged. A fill keeps its shape and gains strips between its edge
// and G wherever the space grants them, which become further subpaths of the same path.
bool PDFPathLayer::addBleed(BorderSpace& space, PDFLayerList&, const double trim[4], double w,
                            PDFLayer**, int, const double* limit, FullPageImages) {
    if (isClip() && isRectangular())
        return extendToBleed(trim, w, limit);
    // An evenly framed rectangle is a plain fill, which can take bleed.
    frameToFill();
    double o[4];
    if (isStroked() || !paintsSomething(*this) || !getBBox(o, {.withLineWidth = true}))
        return false;
    const BleedZone z(trim, w, limit);
    if (!z.relevant(o))
        return false;
    const double* mp = findMatrix();
    const double* m = mp ? mp : kIdentityMatrix;
    // Strips are worked out in page space, but the path's coordinates are in user space; this
    // matrix takes them back.
    double inverse[6];
    std::copy(m, m + 6, inverse);
    InvertMatrixChecked(inverse);
    std::vector<double> rects;
    std::vector<Segment> segments;
    // A cap on the strips of the whole path, over all its subpaths. It limits how far a path with
    // very many edges can grow.
    const size_t limitRects = 100;
    using Ends = BorderSpace::RunEnds;
    // Low and high bound the strip across the side, from and to along it. The count is trimmed to
    // the room left, so the total never passes the cap even when one answer holds many rectangles.
    auto request = [&](int side, double from, double to, double low, double high, Ends ends) {
        if (sideView(z, side).band <= 0 || rects.size() / 4 >= limitRects)
            return;
        int n = 0;
        const double* r = space.getRectsInBand(side, 1, from, to, low, high, &n, ends);
        n = std::min(n, static_cast<int>(limitRects - rects.size() / 4));
        rects.insert(rects.end(), r, r + 4 * n);
    };
    forEachSubpath(path_.kinds(), path_.coords(), [&](size_t first, size_t last, size_t c) {
        double b[4];
        bool isRect = false;
        if (!subpathGeometry(path_.kinds(), path_.coords(), first, last, c, m, b, segments,
                             isRect) ||
            !z.relevant(b))
            return;
        const double L = b[0], B = b[1], R = b[2], T = b[3];
        const double tl = 0.1 * z.mL, tb = 0.1 * z.mB, tr = 0.1 * z.mR, tt = 0.1 * z.mT;
        if (isRect) {
            const double cbl = std::min(z.mL, 8.503937007874017),
                         cbb = std::min(z.mB, 8.503937007874017),
                         cbr = std::min(z.mR, 8.503937007874017),
                         cbt = std::min(z.mT, 8.503937007874017);
            // With trim 0 and margin 10, a rectangle qualifies when its left is between -9 and 5
            // and its right beyond 8.5; it then asks for the strip from -10 to its left edge. The
            // other three sides follow the same pattern.
            if (L > z.g[0] + tl && L < z.b[0] + z.mL / 2 && R > z.b[0] + cbl)
                request(0, B, T, z.g[0], L, Ends::Snapped);
            if (B > z.g[1] + tb && B < z.b[1] + z.mB / 2 && T > z.b[1] + cbb)
                request(1, L, R, z.g[1], B, Ends::Snapped);
            if (R < z.g[2] - tr && R > z.b[2] - z.mR / 2 && L < z.b[2] - cbr)
                request(2, B, T, R, z.g[2], Ends::Snapped);
            if (T < z.g[3] - tt && T > z.b[3] - z.mT / 2 && B < z.b[3] - cbt)
                request(3, L, R, T, z.g[3], Ends::Snapped);
            return;
        }
        // Sides as b holds them (left, bottom, right, top): a segment along axis 0 may run
        // near the left or the right side, one along axis 1 near the bottom or the top.
        const double margin[4] = {z.mL, z.mB, z.mR, z.mT};
        const double tolerance[4] = {tl, tb, tr, tt};
        const Ends ends[2] = {Ends::AsFound, Ends::Snapped};
        for (const Segment& seg : segments) {
            for (int axis = 0; axis < 2; ++axis) {
                const AxisSegment s = alongSide(seg, axis, w);
                const int lo = axis, hi = axis + 2;
                if (!(s.along && s.lo > b[lo] - tolerance[lo] && s.hi < b[hi] + tolerance[hi]))
                    continue;
                // Limits the strip's length to the subpath's box on the other axis; 1 - axis and 3
                // - axis are that axis's low and high index.
                const double f = std::max(s.from, b[1 - axis]), e = std::min(s.to, b[3 - axis]);
                // Nearness is tested at the segment's start, but the strip ends at its mean. An
                // edge running from 0 to 0.2 gets a strip up to 0.1, which divides the slight tilt
                // evenly between overlap and gap.
                if (s.start > z.g[lo] + tolerance[lo] && s.start < z.b[lo] + margin[lo] / 2 &&
                    b[lo] > z.g[lo] && b[lo] < z.b[lo] + margin[lo])
                    request(lo, f, e, z.g[lo], s.mean, ends[axis]);
                else if (s.start < z.g[hi] - tolerance[hi] && s.start > z.b[hi] - margin[hi] / 2 &&
                         b[hi] < z.g[hi] && b[hi] > z.b[hi] - margin[hi])
                    request(hi, f, e, s.mean, z.g[hi], ends[axis]);
            }
        }
    });
    if (rects.empty())
        return false;
    // The rectangles join the path in user space, filled with the object in its colour.
    path_.edit([&](std::vector<ASInt32>& kinds, std::vector<double>& coords) {
        for (size_t i = 0; i < rects.size(); i += 4) {
            const double* r = &rects[i];
            // Four mapped corners instead of a rectangle operator, because under a rotated matrix
            // the strip is not parallel to the axes of user space.
            const double corners[4][2] = {{r[0], r[1]}, {r[2], r[1]}, {r[2], r[3]}, {r[0], r[3]}};
            for (int j = 0; j < 4; ++j) {
                double x, y;
                mapPoint(inverse, corners[j][0], corners[j][1], x, y);
                // Each strip is a subpath of its own: one move, three lines and a close, ten
                // entries less two in coordinates, so eight for each strip.
                kinds.push_back(j == 0 ? 0 : 1);
                coords.push_back(x);
                coords.push_back(y);
            }
            kinds.push_back(5);
        }
    });
    return true;
}

// ---- Images ----

namespace {

// Images fill a rectangle when the clip is one and the matrix keeps axes.
bool imageIsRectangular(const PDFLayer& layer, bool clipExact, const ImageAttrs& attrs) {
    const double* m = layer.findMatrix();
    // An image mask paints only where its samples say so and therefore does not fill its box. A
    // missing matrix counts as the identity.
    return clipExact && !attrs.imageMask && (!m || isAxisAligned(m));
}

} // namespace

bool PDFXImaLayer::isRectangular() {
    return imageIsRectangular(*this, clipExact_, attrs_);
}

bool PDFIImaLayer::isRectangular() {
    return imageIsRectangular(*this, clipExact_, attrs_);
}

// An image on this path is changed by its matrix, so all of it grows slightly; addBleed normally
// leaves it in place and adds stretched copies.
bool PDFXImaLayer::extendToBleed(const double trim[4], double w, const double* limit) {
    return stretchImageToBleed(trim, w, limit, StretchReach::Band);
}

// Inline images move a side lying anywhere within the full distance of the trim edge, also
// where the limit leaves no margin.
bool PDFIImaLayer::extendToBleed(const double trim[4], double w, const double* limit) {
    return stretchImageToBleed(trim, w, limit, StretchReach::FullDistance);
}

bool PDFIImaLayer::addBleed(BorderSpace& space, PDFLayerList& list, const double trim[4], double w,
                            PDFLayer**, int, const double* limit, FullPageImages) {
    // The stretched strip overlaps the original between the trim and the fixed line inside it.
    // With transparency that part would be composited twice, so such images, like masks, get no
    // copies.
    if (attrs_.imageMask || isTransparent(BlendModes::Ignored))
        return false;
    return bleedByStretching(space, list, trim, w, limit);
}

// Enlarges the image itself by giving it a new matrix. It applies only if every side is near the
// trim or cut by the clip; otherwise scaling would visibly shift a side that ends inside the page.
bool PDFLayer::stretchImageToBleed(const double trim[4], double w, const double* limit,
                                   StretchReach reach) {
    const bool fullDistance = reach == StretchReach::FullDistance;
    ASFixed fb[4];
    const double* mp = findMatrix();
    if (!needsBleed(trim, w, limit) || !isRectangular() || !getFixedBBox(fb, LineWidth::Ignored))
        return false;
    const BleedZone z(trim, w, limit);
    double o[4] = {fb[0] / 65536.0, fb[3] / 65536.0, fb[2] / 65536.0, fb[1] / 65536.0};
    double clip[4] = {-1e30, -1e30, 1e30, 1e30};
    if (clipBox())
        clipPoints(clipBox(), clip);
    // Every side reaches to within the distance of the trim edge or is hidden by the clip.
    const bool near[4] = {
        o[0] <= z.b[0] + w || clip[0] >= o[0] - 0.01, o[1] <= z.b[1] + w || clip[1] >= o[1] - 0.01,
        o[2] >= z.b[2] - w || clip[2] <= o[2] + 0.01, o[3] >= z.b[3] - w || clip[3] <= o[3] + 0.01};
    // A side hidden by the clip may lie anywhere, since the eye sees the clip's edge there.
    // Without a clip box the wide limits make that alternative false.
    if (!(near[0] && near[1] && near[2] && near[3]))
        return false;
    bool moved = false;
    for (int s = 0; s < 4; ++s) {
        const SideView v = sideView(z, s);
        const double edge = v.at(o[s]);
        // Under Band a side moves when it lies less than its margin inside the trim; under
        // FullDistance the reach is w whatever the margin. With trim and limit both at 0 and w 10,
        // an edge at 3 then moves to 0, which is G's edge there.
        const double inwards = fullDistance ? w : v.band;
        if ((fullDistance || v.band > 0) && edge > v.eLo && edge < v.iLo + inwards) {
            o[s] = v.at(v.eLo);
            moved = true;
        }
    }
    if (!moved)
        return false;
    const double* m = mp ? mp : kIdentityMatrix;
    // The new box in the image's old user space, where the picture fills 0 to 1 both ways.
    double u[4] = {o[0], o[1], o[2], o[3]};
    if (!toUserSpace(m, u))
        return false;
    const double wdt = u[2] - u[0], hgt = u[3] - u[1];
    // The unit square fills the new box; later layers inheriting the matrix move along.
    const double own[6] = {m[0] * wdt,
                           m[1] * wdt,
                           m[2] * hgt,
                           m[3] * hgt,
                           m[0] * u[0] + m[2] * u[1] + m[4],
                           m[1] * u[0] + m[3] * u[1] + m[5]};
    // For m = 100 0 0 100 0 0 and a left side moved to -10, u runs from -0.1 to 1 in x. The width
    // is 1.1, so the new matrix starts with 110 and shifts x by -10. The signs of m carry over, so
    // a flipped image stays flipped.
    setMatrix(own, PDFLayer::OwnPart::Forced);
    return true;
}

// Chooses between enlarging the image and adding stretched copies. Enlarging is for a picture that
// fills the page with nothing painted above it, because nothing then has to stay aligned with its
// content.
bool PDFXImaLayer::addBleed(BorderSpace& space, PDFLayerList& list, const double trim[4], double w,
                            PDFLayer** forms, int depth, const double* limit,
                            FullPageImages images) {
    if (attrs_.imageMask || isTransparent(BlendModes::Ignored))
        return false;
    if (images == FullPageImages::Scaled && isRectangular()) {
        double o[4];
        if (getBBox(o, {})) {
            const double half = w / 2;
            const double bw = o[2] - o[0], bh = o[3] - o[1];
            const bool reaches = o[0] <= trim[0] + half && o[1] <= trim[1] + half &&
                                 o[2] >= trim[2] - half && o[3] >= trim[3] - half;
            bool alone = true;
            // The trim as a fixed box, in the order left, top, right, bottom.
            ASFixed t[4] = {
                static_cast<ASFixed>(trim[0] * 65536), static_cast<ASFixed>(trim[3] * 65536),
                static_cast<ASFixed>(trim[2] * 65536), static_cast<ASFixed>(trim[1] * 65536)};
            // Later layers paint on top, so only those after this one matter, and just where they
            // meet the trim box.
            for (PDFLayer* l = next; l && alone; l = l->next)
                alone = !(l->isPainted() && l->intersectsBox(t, PDFLayer::BoxTest::Bounds));
            // The same question for each enclosing form, from the innermost outwards: what follows
            // the form in its list also paints above this image. PDFFormLayer::addBleed fills the
            // table before it goes into its list.
            for (int d = depth - 1; d >= 0 && alone; --d)
                for (PDFLayer* l = forms[d] ? forms[d]->next : nullptr; l && alone; l = l->next)
                    alone = !(l->isPainted() && l->intersectsBox(t, PDFLayer::BoxTest::Bounds));
            // The longer side may be at most 1.5 times the shorter: 297 by 210 passes because 297
            // is below 315. The result is returned as it is, so no stretched copies are tried
            // after this branch.
            if (reaches && alone && bw > 0 && bh > 0 && std::max(bw, bh) <= 1.5 * std::min(bw, bh))
                return extendToBleed(trim, w, limit);
        }
    }
    return bleedByStretching(space, list, trim, w, limit);
}

// ---- Forms ----

bool PDFFormLayer::extendBBoxToBleed(const double trim[4], double w, const double* limit) {
    // Moves the sides of the form's box out to G so that it does not cut off bleed added inside
    // the form. Without a usable box, a six-number Matrix and two axis-aligned matrices the form
    // is left alone.
    double b[4], f[6];
    CosObj fm = pdfDictGet(object_, "Matrix");
    if (isPostScript() || !formBBox(b) || CosObjGetType(fm) != CosArray || CosArrayLength(fm) != 6)
        return false;
    pdfGetNumberArray(fm, f);
    const double* mp = findMatrix();
    const double* m = mp ? mp : kIdentityMatrix;
    if (!isAxisAligned(m) || !isAxisAligned(f))
        return false;
    // The stored corners may come in either order, so they are sorted before the transforms and
    // the comparisons.
    double p[4] = {std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]),
                   std::max(b[1], b[3])};
    // Content passes through the form's Matrix first and the layer's matrix second. The way back
    // further down therefore undoes m before f.
    TransformBBox(p, f);
    TransformBBox(p, m);
    const BleedZone z(trim, w, limit);
    const double cx = (p[0] + p[2]) / 2, cy = (p[1] + p[3]) / 2;
    if (!(cx > z.b[0] + z.mL && cx < z.b[2] - z.mR && cy > z.b[1] + z.mB && cy < z.b[3] - z.mT))
        return false;
    bool moved = false;
    // Wider than the rule for contents: a box side moves whenever it is short of G and less than a
    // full margin inside the trim, with no tenth left over, because a box that ends slightly early
    // would still cut off the bleed.
    if (z.mL > 0 && p[0] > z.g[0] && p[0] < z.b[0] + z.mL)
        p[0] = z.g[0], moved = true;
    if (z.mB > 0 && p[1] > z.g[1] && p[1] < z.b[1] + z.mB)
        p[1] = z.g[1], moved = true;
    if (z.mR > 0 && p[2] < z.g[2] && p[2] > z.b[2] - z.mR)
        p[2] = z.g[2], moved = true;
    if (z.mT > 0 && p[3] < z.g[3] && p[3] > z.b[3] - z.mT)
        p[3] = z.g[3], moved = true;
    // The box is stored only after both mappings have succeeded, so a failure keeps the old one.
    if (!moved || !toUserSpace(m, p) || !toUserSpace(f, p))
        return false;
    bbox_ = std::make_unique<std::array<double, 4>>(std::array<double, 4>{p[0], p[1], p[2], p[3]});
    return true;
}

bool PDFFormLayer::extendToBleed(const double trim[4], double w, const double* limit) {
    // Only an open form is written anew; a closed one keeps its stream and its box.
    if (!isOpen())
        return false;
    bool changed = extendBBoxToBleed(trim, w, limit);
    // The call stands before the || so that the contents are processed even when the box has
    // already changed.
    changed = list_.extendToBleed(trim, w, limit) || changed;
    if (changed)
        markModified();
    return changed;
}

bool PDFFormLayer::addBleed(BorderSpace& space, PDFLayerList&, const double trim[4], double w,
                            PDFLayer** forms, int depth, const double* limit,
                            FullPageImages images) {
    // The forms table holds kMaxBleedDepth entries. A form nested deeper is skipped as a whole,
    // which also ends the descent.
    if (!isOpen() || depth < 0 || depth >= kMaxBleedDepth)
        return false;
    bool changed = extendBBoxToBleed(trim, w, limit);
    // Recorded before the list is processed, so that an image inside can check what is painted
    // after this form.
    forms[depth] = this;
    changed = list_.addBleed(space, trim, w, forms, depth + 1, limit, images) || changed;
    if (changed)
        markModified();
    return changed;
}

// ---- List and page ----

bool PDFLayerList::extendToBleed(const double trim[4], double w, const double* limit) {
    bool changed = false;
    for (PDFLayer* l = first; l; l = l->next)
        changed = l->extendToBleed(trim, w, limit) || changed;
    return changed;
}

void PDFLayerList::registerBorderContacts(BorderSpace& space, const double trim[4], double w,
                                          const double* limit) {
    // Goes through the layers in painting order, each layer before the contents of its inner list,
    // and puts the contacts of all levels into the same space.
    for (PDFLayer* l = first; l; l = l->next) {
        l->registerBorderContacts(space, trim, w, limit);
        if (PDFLayerList* inner = l->innerList())
            inner->registerBorderContacts(space, trim, w, limit);
    }
}

bool PDFLayerList::addBleed(BorderSpace& space, const double trim[4], double w, PDFLayer** forms,
                            int depth, const double* limit, PDFLayer::FullPageImages images) {
    bool changed = false;
    for (PDFLayer* l = first; l;) {
        // Fetched first because addBleed may insert copies directly after l. Walking on from
        // l->next would visit those copies and bleed them again.
        PDFLayer* following = l->next;
        changed = l->addBleed(space, *this, trim, w, forms, depth, limit, images) || changed;
        l = following;
    }
    return changed;
}

// Reads the contacts held in the space but registers none, so registerBorderContacts has to run
// over the layers beforehand.
bool PDFPage::addBleed(BorderSpace& space, const double trim[4], double w, const double* limit,
                       PDFLayer::FullPageImages images) {
    // Starts empty at depth 0: layers directly on the page have no enclosing form, and each form
    // enters itself at its own depth.
    PDFLayer* forms[PDFLayer::kMaxBleedDepth] = {};
    return main_->addBleed(space, trim, w, forms, 0, limit, images);
}

// Needs no BorderSpace: layers are enlarged by their own geometry, whatever else lies along the
// edge.
bool PDFPage::extendToBleed(const double trim[4], double w, const double* limit) {
    return main_->extendToBleed(trim, w, limit);
}
