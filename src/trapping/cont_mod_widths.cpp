// A trap's widths and what they make of its upper object: the black, text and line scales,
// whether the object is thinner than the trap, and whether a choke of the widths would take it
// whole; and how the trap ends where a third layer meets it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/obj_rect.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_mask.h"
#include "graphics/obj_stroke.h"
#include "graphics/obj_text.h"
#include "trapping/cont_mod.h"
#include "trapping/layer.h"
#include "trapping/layer_util.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"
#include "trapping/trap_params.h"

void ContMod::trapWidths(const TrapParams& P, const TrapDecision& decision, double fontSize,
                         double lineWidth, float* widthX, float* widthY) {
    double wx = P.WidthX, wy = P.WidthY;
    if (decision.blackTrap) {
        wx *= P.BlackScale;
        wy *= P.BlackScale;
    }
    if (fontSize > 1 && fontSize <= P.FontSize + 0.5) {
        wx *= P.FontScale;
        wy *= P.FontScale;
    } else if (lineWidth > 0 && lineWidth <= P.LineWidth + 10) {
        wx *= P.LineScale;
        wy *= P.LineScale;
    }
    auto raised = [](float w) { return w > 2 && w < 16 ? 16.0f : w; };
    *widthX = raised(float(decision.widthScale * wx));
    *widthY = raised(float(decision.widthScale * wy));
}

bool ContMod::isThinFor(Layer* upper, const TrapParams& P, float widthX, float widthY) {
    return isThinFor(upper, P.LineSplit, widthX, widthY);
}

bool ContMod::isThinFor(Layer* upper, double lineSplit, float widthX, float widthY) {
    double t1 = widthX, t2 = widthY;
    if (upper->isStroke()) {
        t1 /= 2;
        t2 /= 2;
    } else if (lineSplit > 2.05 && upper->isText()) {
        t1 *= lineSplit / 2;
        t2 *= lineSplit / 2;
    }
    return upper->isThin(t1, t2);
}

namespace {

// The legs of one outline (its lines, and each curve's control polygon), in points, each with
// whether it starts on the outline (where a corner can be).
struct OutlineLeg {
    double x, y;
    bool onOutline;
};
struct OutlineLegs {
    std::vector<OutlineLeg> legs;
    double fx = 0, fy = 0, lx = 0, ly = 0;
    bool started = false;
    void from(double x, double y) {
        if (!started) {
            fx = x, fy = y, started = true;
        }
    }
    void to(double x0, double y0, double x1, double y1, bool onOutline) {
        legs.push_back({x1 - x0, y1 - y0, onOutline});
        lx = x1, ly = y1;
    }
};

// At most how much of an area an inward offset by d (micrometres) takes: the band within d of
// the outline is at most d times the outline's length plus d squared halves of its total
// turning (the normals fan out at bends and corners), and a Bezier curve is no longer and
// turns no more than its control polygon. Each corner also gets the room a mitred join may
// take beyond the round one. In square millimetres, as ObjGraphic::area answers. Only for one
// outline that turns once around: the area the caller compares with is then the outline's own
// (overlapping outlines, or one winding twice, count some parts twice); infinity otherwise.
double chokeTakesAtMost(ObjGraphic& area, double d) {
    const double inf = std::numeric_limits<double>::infinity();
    double length = 0, turning = 0, around = 0;
    int64_t corners = 0;
    if (area.itemCount() != 1)
        return inf;
    for (int32_t i = 0; i < area.itemCount(); ++i) {
        OutlineLegs o;
        area.itemAt(i)->walkOutline(
            [](double* x0, double* y0, double* x1, double* y1, void* data) {
                auto* w = static_cast<OutlineLegs*>(data);
                w->from(*x0, *y0);
                w->to(*x0, *y0, *x1, *y1, true);
            },
            [](double* x0, double* y0, double* x1, double* y1, double* x2, double* y2,
               double* x3, double* y3, void* data) {
                auto* w = static_cast<OutlineLegs*>(data);
                w->from(*x0, *y0);
                w->to(*x0, *y0, *x1, *y1, true);
                w->to(*x1, *y1, *x2, *y2, false);
                w->to(*x2, *y2, *x3, *y3, false);
            },
            &o, nullptr);
        if (o.legs.empty())
            return inf;
        if (o.lx != o.fx || o.ly != o.fy)
            o.legs.push_back({o.fx - o.lx, o.fy - o.ly, true});
        // Legs of no length are left out; the next one then starts where they started.
        std::vector<OutlineLeg> kept;
        kept.reserve(o.legs.size());
        bool on = false;
        for (const OutlineLeg& g : o.legs) {
            on = on || g.onOutline;
            const double l = std::sqrt(g.x * g.x + g.y * g.y);
            if (!std::isfinite(l))
                return inf;
            if (l > 0) {
                length += l;
                kept.push_back({g.x, g.y, on});
                on = false;
            }
        }
        if (on && !kept.empty())
            kept.front().onOutline = true;
        for (size_t k = 0; k < kept.size(); ++k) {
            const OutlineLeg& a = kept[k];
            const OutlineLeg& b = kept[(k + 1) % kept.size()];
            const double signedTurn = std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
            const double turn = std::fabs(signedTurn);
            around += signedTurn;
            turning += turn;
            // A joint inside a curve's control polygon is no corner of the outline.
            corners += b.onOutline && turn > 1e-3 ? 1 : 0;
        }
    }
    if (std::fabs(std::fabs(around) - 2 * M_PI) > 1)
        return inf;
    const double l = length / POINTS_PER_MICRON;
    return (d * l + d * d * (turning / 2 + 1.45 * double(corners))) * 1e-6;
}

// The outline of the object as the choke question measures it, with nothing left behind on the
// object: the outline a text or a stroke caches decides how the writer writes it, and the bounds
// and hole ranks a graphic keeps steer its later cuts. So a text or stroke not yet outlined is
// outlined through a copy, and a graphic someone else holds is measured through one of the same
// items when the question would give it bounds or ranks.
ObjGraphic* outlineToMeasure(ObjMask* own) {
    if (!own)
        return nullptr;
    const bool outlines = (own->isText() && !static_cast<ObjText*>(own)->cachedOutline()) ||
                          (own->isStroke() && !static_cast<ObjStroke*>(own)->outline());
    ObjRef<ObjMask> source =
        outlines ? ObjRef<ObjMask>::adopt(own->clone()) : ObjRef<ObjMask>::retain(own);
    ObjRef<ObjGraphic> g =
        ObjRef<ObjGraphic>::adopt(source ? source->toGraphic(OutlineJoin::Unite) : nullptr);
    source = ObjRef<ObjMask>();
    if (!g || g->itemCount() == 0)
        return nullptr;
    if (g->_refCount > 1 && (!g->bounds() || (g->itemCount() >= 2 && !g->hasRanks()))) {
        g = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*g, ItemCopy::Shared));
        g->updateBounds();
    } else if (!g->bounds()) {
        g->updateBounds();
    }
    return g.release();
}

} // namespace

bool ContMod::chokeTakesWhole(Layer* upper, const TrapParams& P, float widthX, float widthY) {
    return chokeTakesWhole(upper, P.LineSplit, widthX, widthY);
}

bool ContMod::chokeTakesWhole(Layer* upper, double lineSplit, float widthX, float widthY) {
    if (isThinFor(upper, lineSplit, widthX, widthY))
        return true;
    // A line no wider than the split width is choked by half its width from each side; one no
    // wider than both widths twice keeps half its width or less (1 pt at the default 0.25 pt
    // keeps just half: its outline's rounding must not decide, whichever way the line runs).
    const double line = upper->isStroke() ? upper->lineWidth() : 0;
    const double both = double(widthX) + widthY;
    if (line > 0 && (line <= both / 2 * lineSplit || line <= 2 * both + 0.5))
        return true;
    // The thinness tests go by the font's stem and the line width alone; the outline tells
    // for any glyph, and for fills whose box is narrow: the choke takes the object when less
    // than half of it would keep its own colour.
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(upper->getBBox());
    if (!box)
        return false;
    const double reach = 2 * (double(widthX) + widthY);
    if (!upper->isText() && !upper->isStroke() && box->x1 - box->x0 > reach &&
        box->y1 - box->y0 > reach)
        return false;
    ObjRef<ObjMask> own = ObjRef<ObjMask>::adopt(upper->getClipShape(ClipCache::Use));
    ObjRef<ObjGraphic> area = ObjRef<ObjGraphic>::adopt(outlineToMeasure(own.get()));
    if (!area)
        return false;
    const double whole = area->area(Holes::Subtracted);
    if (!(whole > 0))
        return false;
    // Most objects keep far more than half, which a bound on what the choke takes tells
    // without offsetting the outline (a few micrometres more than the widths for the fitted
    // curves of the offset, and a tenth of the area to spare).
    if (whole - chokeTakesAtMost(*area, std::max(widthX, widthY) + 10.0) >= 0.55 * whole)
        return false;
    const double dx = widthX, dy = widthY, mitre = 1.45;
    ObjGraphic* out = nullptr;
    const int code = area->offset(ObjMask::kJoinRound, ObjMask::kOffsetShrink, &dx, &dy, &mitre,
                                  ObjMask::OffsetFlags{.force = true}, &out);
    ObjRef<ObjGraphic> left = ObjRef<ObjGraphic>::adopt(out);
    if (code != 0)
        return false;
    return !left || left->itemCount() == 0 || left->area(Holes::Subtracted) < whole / 2;
}

void ContMod::chokeWidths(Layer* upper, const TrapParams& P, const TrapDecision& decision,
                          float* widthX, float* widthY) {
    trapWidths(P, decision, upper->isText() ? upper->fontSize() : 0,
               upper->isStroke() ? upper->lineWidth() : 0, widthX, widthY);
}

bool ContMod::chokeFloods(Layer* upper, const TrapParams& P, float widthX, float widthY) {
    return widthX > 2 && widthY > 2 && chokeTakesWhole(upper, P, widthX, widthY);
}


namespace {

// Whether layer X would trap with L in the other direction than the trap's own.
bool contModEndAgrees(TrapColor& table, TrapDecision& scratch, Layer* X, Layer* L) {
    TrapInfo* xi = X->trapInfo();
    TrapInfo* li = L ? L->trapInfo() : nullptr;
    if (!xi || !li)
        return true;
    const bool above = xi->number > li->number;
    const LayerTrapColor& cx = xi->tints;
    const LayerTrapColor& cl = li->tints;
    scratch.tints.assign(size_t(table.count()), -1);
    const bool trap =
        above ? table.decideTrap(cx, cl, scratch, {}) : table.decideTrap(cl, cx, scratch, {});
    if (trap)
        return scratch.direction == (above ? 1 : 0);
    if (!above)
        return true;
    const size_t n = std::min(cx.tints.size(), cl.tints.size());
    bool xCovers = true, lDark = false, lCovers = true, xDark = false;
    for (size_t i = 0; i < n; ++i) {
        const int16_t a = cx.tints[i] < 0 ? int16_t(0) : cx.tints[i];
        const int16_t b = cl.tints[i] < 0 ? int16_t(0) : cl.tints[i];
        xCovers = xCovers && (cx.tints[i] < 0 || a >= b);
        lCovers = lCovers && b >= a;
        lDark = lDark || b >= 500;
        xDark = xDark || a >= 500;
    }
    if (xCovers && lDark)
        return false;
    if (lCovers && xDark)
        return true;
    return true;
}

} // namespace

int ContMod::classifyEnd(TrapColor& table, TrapParams& P, TrapDecision& scratch, bool straight,
                         bool foreign, double x, double y, Layer* limit) {
    Layer* X = nullptr;
    if ((straight || P.MiteredCorners) && upper && upper->trapInfo()) {
        TrapInfo* ui = upper->trapInfo();
        const int32_t last = limit ? trapNumberOf(limit) : INT32_MAX;
        int32_t best = -1;
        for (Layer* c : itemsOf<Layer>(&ui->above)) {
            const int32_t n = trapNumberOf(c);
            if (n > best && n <= last && upper->canTrapWith(c) &&
                c->hitTest(x, y, 0.001)) {
                ObjRef<ObjMask> s = ObjRef<ObjMask>::adopt(c->getClipShape(ClipCache::Use));
                if (s && s->containsPoint(x, y, 0.001)) {
                    best = n;
                    X = c;
                }
            }
        }
        if (!X)
            for (Layer* c : itemsOf<Layer>(&ui->below)) {
                const int32_t n = trapNumberOf(c);
                if (n <= best || n <= 0 || c == lower || !c->trapInfo() ||
                    c->trapInfo()->tints.inkClass != 0)
                    continue;
                ObjRef<ObjMask> s = ObjRef<ObjMask>::adopt(c->getClipShape(ClipCache::Use));
                if (s && s->containsPoint(x, y, 0.001)) {
                    best = n;
                    X = c;
                }
            }
    }
    if (X && !contModEndAgrees(table, scratch, X, upper) &&
        !contModEndAgrees(table, scratch, X, lower))
        return 0;
    if (straight && foreign && P.ClippedChokes)
        return 1;
    if (P.MiteredCorners)
        return 2;
    return straight ? 3 : 0;
}
