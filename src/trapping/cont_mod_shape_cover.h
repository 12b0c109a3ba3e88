// The cover test of the search for what of a layer shows near another: whether the layers that
// the search would cut from the layer's shape surely leave nothing of the area near its partner,
// told from their boxes (and a box inside each curved one) before any outline is cut; and the
// cutting itself, operand by operand.
#pragma once

#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/obj_rect.h"
#include "graphics/obj_geom.h"
#include "graphics/obj_graphic.h"
#include "trapping/trap_info.h"

class Layer;

// A cut's one outline's box: a graphic holds a rectangle only when it has a single outline
// that holds it, and that outline only when its box holds the rectangle grown by the margin,
// so the box answers most questions without the outline.
struct CutBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Also whether the cut is a rectangle (ObjGraphic::isRectangle), read with the box: the
    // cover test and the search ask it of most cuts.
    bool single = false, known = false, rectangle = false;

    explicit CutBox(ObjGraphic& cut) {
        if (cut.itemCount() != 1)
            return;
        single = true;
        ObjGeom* item = cut.itemAt(0);
        rectangle = item->isRectangle();
        // Read into a box at hand: a cut is made for most layers a search reads.
        ObjRect b;
        if (item->boundsInto(b)) {
            x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1;
            known = true;
        }
    }
    // The box kept with a layer's cut, as it was read when the cut was made.
    explicit CutBox(const TrapInfo::KeptCut& k)
        : x0(k.x0), y0(k.y0), x1(k.x1), y1(k.y1), single(k.single), known(k.known),
          rectangle(k.rectangle) {}
    void keep(TrapInfo::KeptCut& k) const {
        k.x0 = x0, k.y0 = y0, k.x1 = x1, k.y1 = y1;
        k.single = single, k.known = known, k.rectangle = rectangle;
    }
    // Whether the outline may hold the rectangle, from the box alone (false: it surely does
    // not).
    bool mayContain(const ObjRect& r, double m) const {
        return single &&
               !(known && (r.x0 - m < x0 || r.y0 - m < y0 || r.x1 + m > x1 || r.y1 + m > y1));
    }
    // cut.containsRect(r, m), with the box asked first.
    bool contains(ObjGraphic& cut, const ObjRect& r, double m) const {
        return mayContain(r, m) && cut.containsRect(r, m);
    }
};

// The box a rectangle must lie in (grown by the margin) for CutBox::contains to ask the outline:
// none for a cut of several outlines, every box for one whose outline's box is not known. The
// right and top sides are kept negated, so that a rectangle lies in the box exactly when none of
// its sides kept the same way (x0, y0, -x1, -y1) is less than the box's: two pairs of lanes
// compared at once, with the same answers as the four comparisons one by one.
struct alignas(16) CutReach {
    double x0, y0, nx1, ny1;
    static CutReach of(const CutBox& box) {
        const double inf = std::numeric_limits<double>::infinity();
        if (!box.single)
            return {inf, inf, inf, inf};
        if (!box.known)
            return {-inf, -inf, -inf, -inf};
        return {box.x0, box.y0, -box.x1, -box.y1};
    }
    // No rectangle lies in it (what a search holds before its first cut).
    static CutReach none() {
        const double inf = std::numeric_limits<double>::infinity();
        return {inf, inf, inf, inf};
    }
    // Grown to hold whatever the other holds, side by side: each side the lesser, and one that
    // cannot be compared (never outside) made one that never is.
    void widen(const CutReach& o) {
        auto least = [](double mine, double theirs) {
            return theirs >= mine ? mine
                   : theirs < mine ? theirs
                                   : -std::numeric_limits<double>::infinity();
        };
        x0 = least(x0, o.x0);
        y0 = least(y0, o.y0);
        nx1 = least(nx1, o.nx1);
        ny1 = least(ny1, o.ny1);
    }
};

// A rectangle's sides as CutReach compares them: x0, y0, -x1, -y1.
struct ReachProbe {
#if defined(__SSE2__)
    __m128d low, high;
    ReachProbe(double x0, double y0, double x1, double y1)
        : low(_mm_set_pd(y0, x0)), high(_mm_set_pd(-y1, -x1)) {}
    // The reach cannot hold the rectangle (some side of it lies outside).
    bool outside(const CutReach& r) const {
        const __m128d out = _mm_or_pd(_mm_cmplt_pd(low, _mm_load_pd(&r.x0)),
                                      _mm_cmplt_pd(high, _mm_load_pd(&r.nx1)));
        return _mm_movemask_pd(out) != 0;
    }
#else
    double x0, y0, nx1, ny1;
    ReachProbe(double x0, double y0, double x1, double y1)
        : x0(x0), y0(y0), nx1(-x1), ny1(-y1) {}
    bool outside(const CutReach& r) const {
        return (x0 < r.x0) | (y0 < r.y0) | (nx1 < r.nx1) | (ny1 < r.ny1);
    }
#endif
};

// The shape combined with each operand in turn (intersect or subtract); null as soon as a
// step fails or leaves nothing.
ObjRef<ObjGraphic> combineVisibleOperands(ObjRef<ObjGraphic> result,
                                          const std::vector<ObjGraphic*>& operands,
                                          const std::vector<ObjGraphic::Combine>& operations);

// Whether the cuts leave nothing of the area: every cell of the grid that the rectangular cuts'
// edges draw over it lies inside one rectangular cut, or inside a cut of another shape. Cuts are
// only ever taken away from a shape within the area, so a covered area leaves no shape; an area
// they may not cover answers false, and the shape is cut for real.
bool cutsCover(const ObjRect& area, const std::vector<ObjGraphic*>& cuts,
               const std::vector<CutBox>& cutBoxes, const std::vector<Layer*>& cutLayers,
               std::vector<TrapInfo::OverWalk::HoldAnswer>* kept, ObjGraphic* shape);
