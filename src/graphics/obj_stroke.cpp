/*
 * Answers questions about the area a pen paints along a stroked object, from cheap estimates where
 * possible and otherwise from a filled outline. The line parameters and the stroked object stay in
 * the object's own space, while the outline and the bounds carry the pending transform.
 * buildOutline fills the cached outline that the hit, containment and conversion methods read, and
 * replaces the estimated bounds with the outline's. Widths and dashes are held in points and
 * multiplied by kMicronsPerPoint to meet the geometry.
 */
#include "graphics/obj_stroke.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "base/ptr_list.h"
#include "geometry/lc_path_set.h"
#include "graphics/engine_version.h"
#include "graphics/obj_graphic.h"
#include "pdf/content/pdf_gstate.h"

namespace {

// The largest outline coordinate (32760 points) in micrometres.
constexpr double kOutlineLimit = 11557000;
constexpr double kSqrt2 = 1.4142135623730951;

// Converts to 16.16 fixed point: 10 becomes 655360. The cap at 32767 keeps the product at
// 2147418112, inside int32_t.
int32_t fixedMiter(double v) {
    if (v < 1)
        return 1 << 16;
    return int32_t(roundAway(std::min(v, 32767.0) * 65536));
}

// True when every gap of the pattern is at most 0.03 pt (an odd pattern repeats with dash and
// gap swapped, so then every entry is a gap).
bool gapsNegligible(const std::vector<double>& d) {
    const size_t n = d.size();
    for (size_t i = n % 2 == 0 ? 1 : 0; i < n; i += n % 2 == 0 ? 2 : 1)
        if (d[i] > 0.03)
            return false;
    return true;
}

bool nearShift(const ObjTrfm& t) {
    return t._shift && std::abs(t.tx) <= 0.5 && std::abs(t.ty) <= 0.5;
}

} // namespace

// The boxes hold for one margin only. collectBoxes passes the addresses of these elements to its
// caller's list, so the vector must not change while such a list is in use.
struct ObjStroke::SegmentBoxes {
    int32_t margin = 0;
    std::vector<GeoBox> boxes;
};

// The segment boxes are not copied; the copy collects its own on demand. Each pointer taken gets
// its own Retain, matched by the destructor's Release.
ObjStroke::ObjStroke(const ObjStroke& s, ObjMask* replacement)
    : ObjMask(s), _width(s._width), _phase(s._phase), _dash(s._dash), _miter(s._miter),
      _cap(s._cap), _join(s._join), _closed(s._closed), _closedRings(s._closedRings) {
    if (replacement) {
        _stroked = replacement;
        _stroked->Retain();
        computeBounds();
    } else {
        _stroked = s._stroked;
        _stroked->Retain();
        _outline = s._outline;
        if (_outline)
            _outline->Retain();
    }
}

ObjStroke::ObjStroke(ObjMask& stroked, double widthMicrons, double miterLimit, Style style,
                     Subpaths subpaths)
    : _stroked(&stroked), _width(widthMicrons * 72 / 25400), _miter(fixedMiter(miterLimit)),
      _closed(true), _closedRings(subpaths == Subpaths::ClosedRings) {
    _stroked->Retain();
    _cap = style == Style::Round ? 1 : 0;
    _join = style == Style::Round ? 1 : style == Style::Mitred ? 0 : 2;
    _stroked->prepareOutline();
}

// A negative dash count is read as zero. The mitre limit arrives in 16.16 form already, unlike in
// the constructor above.
ObjStroke::ObjStroke(ObjMask& stroked, const PDFLineState& state, PathClosure closure, int32_t,
                     Subpaths subpaths)
    : _stroked(&stroked), _width(state.width), _phase(state.dashPhase),
      _dash(state.dash, state.dash + std::max<int>(0, state.dashCount)), _miter(state.miterLimit),
      _cap(state.cap), _join(state.join), _closed(closure == PathClosure::Closed),
      _closedRings(subpaths == Subpaths::ClosedRings) {
    _stroked->Retain();
    cleanDashes();
    if (_closed && !_stroked->allClosed())
        _cap = _join == 1 ? 1 : 0;
}

// Defined here because unique_ptr needs the complete SegmentBoxes type to delete it, and the
// header only declares it.
ObjStroke::~ObjStroke() {
    Object::Release(_stroked);
    Object::Release(_outline);
}

void ObjStroke::cleanDashes() {
    std::vector<double>& d = _dash;
    // A zero gap joins the dashes on either side of it.
    for (size_t i = 1; i + 1 < d.size();) {
        // [3 0 2 1] becomes [5 1]: the dash after the zero gap joins the one before it, and both
        // entries go. The index stays put because the entry moving in may be another zero gap.
        if (d[i] == 0) {
            d[i - 1] += d[i + 1];
            d.erase(d.begin() + long(i), d.begin() + long(i) + 2);
        } else {
            i += 2;
        }
    }
    while (d.size() > 1 && d[d.size() - 1] == 0 && d[d.size() - 2] == 0)
        d.resize(d.size() - 2);
    // An empty array means a solid line. [5 0] has no real gap, and a first dash of 32767 points
    // or more counts as unbroken.
    if ((d.size() == 2 && d[1] == 0) || (!d.empty() && d[0] >= 32767))
        d.clear();
}

// The mitre limit is a ratio and does not scale. buildOutline calls this with a factor, then with
// its inverse to restore the lengths.
void ObjStroke::scaleStroke(double f) {
    _segmentBoxes.reset();
    _width *= f;
    _phase *= f;
    for (double& v : _dash)
        v *= f;
}

// Estimates the painted box by growing the stroked object's box in its own space, then applying
// the pending transform. Dashes are ignored. If the stroked object has no box, the bounds stay
// absent.
void ObjStroke::computeBounds() {
    dropBounds();
    ObjRect* r = _stroked->getBounds();
    if (!r)
        return;
    _bounds = new ObjRect(*r);
    Object::Release(r);
    const double limit = std::min(_miter / 65536.0, 20.0);
    const double h = std::max(_width * kMicronsPerPoint, 16.0) / 2;
    ObjRect& b = *_bounds;
    bool done = false;
    // A butt cap adds nothing past a line's ends, so a level or upright line grows only sideways:
    // at 1 pt a level line gains 176.4 µm above and below.
    if (_cap == 0 && _stroked->allLinesOrRects(false)) {
        if (b.x1 - b.x0 == 0) {
            b.x0 -= h, b.x1 += h;
            done = true;
        } else if (b.y1 - b.y0 == 0) {
            b.y0 -= h, b.y1 += h;
            done = true;
        }
    }
    // Half the width is enough for round joins, and √2 times that covers the corner of a square
    // cap. A mitre can reach half the width times the limit: about 1764 µm at 1 pt and limit 10.
    if (!done) {
        double m;
        if (_join == 1 || _stroked->allLinesOrRects(true))
            m = h;
        else if (_join == 2 || limit <= kSqrt2)
            m = h * kSqrt2;
        else
            m = h * limit;
        b.x0 -= m, b.y0 -= m, b.x1 += m, b.y1 += m;
    }
    if (_transform)
        b.transform(*_transform);
}

// Offsets the stroked graphic by the pen, moves the result into page space, clips it and adopts
// its bounds. If offsetting or uniting fails the outline stays null, so a later call tries again.
// Nothing may return early after the enlargement, because the stroked object and this stroke's
// lengths stay altered until the last block restores them.
void ObjStroke::buildOutline() {
    if (_outline || !_stroked->hasOutline())
        return;
    const int joinKind = _join == 1 ? 0 : 2;
    const double miter = _join == 2 ? 1.0 : _miter / 65536.0;
    const int endKind = _cap == 0 ? 2 : _cap == 1 ? 0 : 1;
    const bool solid = _dash.empty() || gapsNegligible(_dash);

    // Stroked text under a strong enlargement is stroked at the enlarged size.
    double factor = 1;
    if (_transform && _stroked->isText() && !_stroked->pendingTransform() &&
        _transform->getScale() >= 2) {
        // At scale 3 a 1 pt pen becomes 3 pt and the text grows alike; the outline made there is
        // scaled by 1/3 before the pending transform is applied.
        factor = _transform->getScale();
        ObjTrfm s;
        s.scale(0, 0, factor, factor, ObjTrfm::Applied::After);
        _stroked->transform(s, EmptyItems::Kept);
        scaleStroke(factor);
    }

    // Read after scaleStroke, so the enlargement is included. The floor follows the text
    // reduction: 0.05 pt on text gives 17.6, then 7.6, then 16.
    double w = _width * kMicronsPerPoint;
    if (_stroked->isText())
        w -= 10;
    w = std::max(w, 16.0);
    const double phase = _phase * kMicronsPerPoint;
    std::vector<double> dashes;
    if (!solid)
        for (double v : _dash)
            dashes.push_back(v * kMicronsPerPoint);
    const int32_t dashCount = int32_t(dashes.size());

    ObjGraphic* result = nullptr;
    int code = 0;
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(_stroked->toGraphic(OutlineJoin::Append));
    auto strokeOf = [&](ObjGraphic& source, ObjGraphic** out) {
        return source.offsetOutline(
            joinKind, 2, &w, &w, &miter, endKind, phase, dashCount ? dashes.data() : nullptr,
            dashCount, {.force = true}, out,
            _closedRings ? ObjGraphic::OpenPaths::ByShape : ObjGraphic::OpenPaths::All);
    };
    // A single item, or all items of a single character, is offset in one call; anything else goes
    // in batches that are united afterwards.
    if (g && (g->itemCount() == 1 || (_stroked->charCount() == 1 && g->itemCount() > 0))) {
        code = strokeOf(*g, &result);
    } else if (g && g->itemCount() >= 2) {
        // Batches: an item with the short items (at most 2 points) that follow it.
        const std::vector<ObjGeom*> all = g->itemVector();
        const int32_t n = int32_t(all.size());
        std::vector<ObjRef<ObjGraphic>> pieces;
        // Items of 5, 2, 2 and 7 points give the batches {5, 2, 2} and {7}. The first item is
        // added untested, so the loop always advances.
        for (int32_t i = 0; i < n && code == 0;) {
            ObjRef<ObjGraphic> batch = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
            batch->items().Add(all[size_t(i++)]);
            while (i < n && batch->itemCount() < 1000 && all[size_t(i)]->pointCount() <= 2)
                batch->items().Add(all[size_t(i++)]);
            batch->updateBounds();
            ObjGraphic* piece = nullptr;
            code = strokeOf(*batch, &piece);
            ObjRef<ObjGraphic> p = ObjRef<ObjGraphic>::adopt(piece);
            if (code == 0 && p)
                pieces.push_back(p);
        }
        if (code == 0)
            code = uniteRoundByRound(std::move(pieces), &result);
    }
    if (code != 0) {
        Object::Release(result);
        result = nullptr;
    }
    _outline = result;

    if (_outline && _transform) {
        ObjTrfm t;
        if (factor != 1)
            t.scale(0, 0, 1 / factor, 1 / factor, ObjTrfm::Applied::After);
        t.concat(*_transform, ObjTrfm::Applied::After);
        _outline->dropBounds();
        _outline->transform(t, EmptyItems::Kept);
        _outline->updateBounds();
    }
    if (_outline) {
        ObjRect* ob = _outline->getBounds();
        if (ob && (ob->x0 < -kOutlineLimit || ob->y0 < -kOutlineLimit || ob->x1 > kOutlineLimit ||
                   ob->y1 > kOutlineLimit)) {
            ObjRef<ObjGraphic> square = ObjRef<ObjGraphic>::adopt(new ObjGraphic(
                ObjRect(-kOutlineLimit, -kOutlineLimit, kOutlineLimit, kOutlineLimit)));
            ObjGraphic* clipped = nullptr;
            _outline->booleanOp(*square, ObjGraphic::kIntersect, &clipped);
            Object::Release(_outline);
            _outline = clipped;
        }
        Object::Release(ob);
    }
    if (_outline) {
        dropBounds();
        _bounds = _outline->getBounds();
    }
    if (factor != 1) {
        ObjTrfm s;
        s.scale(0, 0, 1 / factor, 1 / factor, ObjTrfm::Applied::After);
        _stroked->transform(s, EmptyItems::Kept);
        scaleStroke(1 / factor);
    }
}

void ObjStroke::prepareOutline() {
    if (!_outline)
        buildOutline();
}

// An existing outline is already in page space, so it is moved along instead of being rebuilt.
void ObjStroke::transform(const ObjTrfm& t, EmptyItems empties) {
    _segmentBoxes.reset();
    ObjMask::transform(t, empties);
    if (_outline) {
        _outline->dropBounds();
        _outline->transform(t, empties);
        _outline->updateBounds();
    }
}

// The outline has the pending transform worked into it, so it must go when the transform does.
void ObjStroke::dropTransform() {
    _segmentBoxes.reset();
    ObjMask::dropTransform();
    Object::Release(_outline);
    _outline = nullptr;
}

void ObjStroke::updateBounds() {
    _segmentBoxes.reset();
    dropBounds();
    computeBounds();
    // Wide butt caps reach well beyond the cheap bounds' corners: outline them at once.
    if (!_outline && _width > 10 && _cap == 0)
        buildOutline();
}

// Text and transformed strokes are left to the base class. For a plain graphic the boxes are
// collected once for an unlimited window and kept, so that later windows only filter them.
bool ObjStroke::collectBoxes(const int32_t w[4], PtrList& list, MemPool* pool) {
    // The margin is the full width, or half of it for round joins and rectangles: 1 pt gives 353,
    // or 176.
    int32_t m = int32_t(roundAway(_width * kMicronsPerPoint));
    if (_join == 1 || _stroked->isRectangle())
        m /= 2;
    if (!_stroked->isGraphic() || _transform)
        return ObjMask::collectBoxes(w, list, pool);
    if (!_segmentBoxes || _segmentBoxes->margin != m) {
        _segmentBoxes.reset();
        ObjRef<ObjGraphic> g =
            ObjRef<ObjGraphic>::adopt(_stroked->toGraphic(OutlineJoin::Append));
        if (!g)
            return ObjMask::collectBoxes(w, list, pool);
        LC_PathSet* set = g->toPathSet(pool, ObjGraphic::OpenItems::Kept);
        // A missing path set is a failure unless the graphic has no items, when there is nothing
        // to collect.
        if (!set)
            return g->itemCount() == 0;
        // Every segment's box, the window's test made below as the kernel makes it.
        const GeoBox everywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
        PtrList all(pool);
        bool ok = true;
        PtrList& l = *set;
        for (l.cursor = l.first; ok && l.cursor->item; l.cursor = l.cursor->next)
            ok = static_cast<LC_Path*>(l.cursor->item)->collectSegmentBoxes(everywhere, all, pool, m);
        if (!ok)
            return false;
        // Copied, so that the cache does not depend on the pool of this call. It is stored only
        // once every path has succeeded.
        auto kept = std::make_unique<SegmentBoxes>();
        kept->margin = m;
        for (PtrNode* n = all.first; n->item; n = n->next)
            kept->boxes.push_back(*static_cast<const GeoBox*>(n->item));
        all.clear();
        _segmentBoxes = std::move(kept);
    }
    // The window counts as one unit larger on each side: one ending at 100 takes a box starting at
    // 101 but not at 102. The 64-bit sums cannot overflow at the int32_t limits.
    for (GeoBox& b : _segmentBoxes->boxes)
        if (b.xmin <= int64_t(w[2]) + 1 && b.xmax >= int64_t(w[0]) - 1 &&
            b.ymin <= int64_t(w[3]) + 1 && b.ymax >= int64_t(w[1]) - 1 && !list.append(&b))
            return false;
    return true;
}

// Beyond the base test, a dashed stroke is small when its width and the entries at even indices
// stay within 2 * (w + h). For w = h = 100 that is 400 µm, or about 1.13 pt.
bool ObjStroke::isSmall(double w, double h) {
    if (ObjMask::isSmall(w, h))
        return true;
    if (_dash.empty())
        return false;
    const double limit = 2 * (w + h);
    if (_width * kMicronsPerPoint > limit)
        return false;
    for (size_t i = 0; i < _dash.size(); i += 2)
        if (_dash[i] * kMicronsPerPoint > limit)
            return false;
    return true;
}

// The caller gets the painted edges if an outline has been built, else the centre path. Only the
// centre path still needs the pending transform, which goes before t.
void ObjStroke::walkPath(LineWalkFn line, CurveWalkFn curve, void* data, const ObjTrfm* t) {
    if (_outline) {
        _outline->walkPath(line, curve, data, t);
        return;
    }
    if (_transform && t) {
        ObjTrfm c(*_transform);
        c.concat(*t, ObjTrfm::Applied::After);
        _stroked->walkPath(line, curve, data, &c);
    } else {
        _stroked->walkPath(line, curve, data, t ? t : _transform);
    }
}

int ObjStroke::relation(ObjMask& other) {
    const int r = ObjMask::relation(other);
    if (r == 1 && _outline)
        return _outline->relation(other);
    return r;
}

// The longer matrix row decides: scales of 2 and 3 make a 1 pt pen about 1058 µm wide.
double ObjStroke::pageWidth() const {
    double w = _width * kMicronsPerPoint;
    if (w > 0 && _transform && !_transform->_shift) {
        const ObjTrfm& t = *_transform;
        w *= std::max(std::hypot(t.m00, t.m01), std::hypot(t.m10, t.m11));
    }
    return w;
}

double ObjStroke::lineWidth() {
    return pageWidth();
}

bool ObjStroke::isHairline() const {
    return pageWidth() < kHairlineMicrons;
}

// Against anything but a stroke, this one is treated as its bare centre path, provided tol exceeds
// the whole pen width; that comparison uses 1.0 in place of tol.
bool ObjStroke::matches(ObjMask& other, double tol, int32_t limit) {
    const double b = lineWidth();
    if (other.isStroke()) {
        auto& o = static_cast<ObjStroke&>(other);
        if (isDashed() || o.isDashed())
            return false;
        if (std::abs(b - o.lineWidth()) <= tol)
            return _stroked->matches(*o._stroked, tol, limit);
        return false;
    }
    if (tol > b)
        return _stroked->matches(other, 1.0, limit);
    return false;
}

ObjRect* ObjStroke::getOutputBounds() const {
    ObjRect* r = _stroked->getBounds();
    if (r && _transform)
        r->transform(*_transform);
    return r;
}

bool ObjStroke::sameLineParameters(const ObjStroke& o) const {
    return _width == o._width && _phase == o._phase && _miter == o._miter && _join == o._join &&
           _cap == o._cap && _dash == o._dash;
}

bool ObjStroke::isSameStyle(ObjMask& other) {
    if (!other.isStroke())
        return false;
    auto& o = static_cast<ObjStroke&>(other);
    if ((_outline == nullptr) != (o._outline == nullptr))
        return false;
    // Once this passes, a transform here implies one in o, so the next test may dereference it.
    if ((_transform == nullptr) != (o._transform == nullptr))
        return false;
    if (_transform && !_transform->equalsWithin(*o._transform, 0.01))
        return false;
    if (_stroked->isText() != o._stroked->isText() || !sameLineParameters(o))
        return false;
    if (!_outline)
        return true;
    // Both written the same way: natively, or both as outlines.
    return writesNatively() == o.writesNatively();
}

void ObjStroke::toStrokedSpace(double& x, double& y) const {
    if (!_transform)
        return;
    ObjTrfm inv(*_transform);
    inv.invert();
    inv.apply(x, y, x, y);
}

// The outline decides for tolerances below 1, else the distance to the centre path. distanceTo
// yields a squared distance, hence r * r: 1 pt with tol 10 gives r = 186.4 and a limit near 34741.
bool ObjStroke::containsPoint(double x, double y, double tol) {
    if (!_bounds)
        return false;
    const ObjRect& b = *_bounds;
    if (x < b.x0 - tol || x > b.x1 + tol || y < b.y0 - tol || y > b.y1 + tol)
        return false;
    if (_outline && tol < 1)
        return _outline->containsPoint(x, y, tol);
    const double d = distanceTo(x, y);
    const double r = std::max(_width * kMicronsPerPoint, 16.0) / 2 + tol;
    return d <= r * r;
}

double ObjStroke::distanceTo(double x, double y) {
    toStrokedSpace(x, y);
    return _stroked->distanceTo(x, y);
}

bool ObjStroke::hasOutline() const {
    return _stroked->hasOutline();
}

// The answer can change over time: it is true until an outline exists, and buildOutline may turn
// it false.
bool ObjStroke::writesNatively() const {
    if (!_outline || isHairline())
        return true;
    // Stroked text stays text in stroke mode, whatever its font: each renderer then strokes
    // the glyphs as it stroked them in the page read. A filled outline of the stroke is drawn
    // by a fill's pixel rule, which leaves pixels a renderer's stroke covers (where the two
    // edges of a glyph's stroke nearly meet, inside an "e"), and one renderer widens a text
    // stroke under horizontal scaling.
    if (_stroked->isText())
        return true;
    return _dash.empty() && _stroked->allLinesOrRects(true);
}

// Above version 31 the stroke's box must cover the other's to within 100 µm and the pending
// transform enters the comparison; up to 31 the geometry is compared untransformed.
bool ObjStroke::tracesOutlineOf(ObjMask& other) {
    const int32_t v = engineVersion();
    bool answer;
    if (v > 31) {
        ObjRect* ob = other.getBounds();
        answer = _bounds && ob && _bounds->x0 < ob->x0 + 100 && _bounds->y0 < ob->y0 + 100 &&
                 _bounds->x1 > ob->x1 - 100 && _bounds->y1 > ob->y1 - 100 && !other.isStroke() &&
                 other.isSameGeometry(*_stroked, _transform, 10);
        Object::Release(ob);
    } else {
        answer = _stroked->isSameGeometry(other, nullptr, 10);
    }
    // Two rectangles may still agree by their boxes alone, within 0.55 of the pen width: 194 µm at
    // 1 pt. Above version 31 a transformed stroke is excluded, since its stroked box is not in
    // page space.
    if (answer || (_transform && v > 31) || !_stroked->isRectangle() || !other.isRectangle())
        return answer;
    ObjRect* a = _stroked->getBounds();
    ObjRect* b = other.getBounds();
    answer = a && b && a->EqualsWithin(*b, 0.55 * std::max(_width * kMicronsPerPoint, 16.0));
    Object::Release(a);
    Object::Release(b);
    return answer;
}

// An outline is built only when the box and line style make a yes possible. Otherwise a missing
// outline gives false, so false does not prove that r is uncovered.
bool ObjStroke::containsRect(const ObjRect& r, double tol) {
    if (!_outline && _dash.empty() && _bounds && _bounds->x0 < r.x0 + 5 && _bounds->y0 < r.y0 + 5 &&
        _bounds->x1 > r.x1 - 5 && _bounds->y1 > r.y1 - 5 && _stroked->allLinesOrRects(true))
        buildOutline();
    return _outline && _outline->containsRect(r, tol);
}

// Falls back from the outline to the closed graphic's own area, then to the bounds as a rectangle,
// then to null. The cached outline itself is returned with an added reference, so a caller's
// changes to it reach this stroke.
ObjGraphic* ObjStroke::toGraphic(OutlineJoin) {
    if (!_outline)
        buildOutline();
    if (_outline) {
        _outline->Retain();
        return _outline;
    }
    if (_stroked->isGraphic()) {
        auto* g = static_cast<ObjGraphic*>(_stroked);
        if (g->itemCount() > 0 && g->allClosed())
            return g->toGraphic(OutlineJoin::Unite);
    }
    if (_bounds) {
        auto* g = new ObjGraphic(*_bounds);
        return g;
    }
    return nullptr;
}

bool ObjStroke::isSameGeometry(ObjMask& other, const ObjTrfm* T, double tol) {
    if (&other == this)
        return true;
    if (!other.isStroke())
        return false;
    auto& o = static_cast<ObjStroke&>(other);
    if (!sameLineParameters(o))
        return false;
    const ObjTrfm* P = _transform;
    const ObjTrfm* Q = o._transform;
    bool ok;
    // T applies after the other stroke's own transform, and a missing transform is matched by a
    // near shift. Past this branch at most one of Q and T is set, so q is the other side's whole
    // transform.
    if (Q && T) {
        ObjTrfm c(*Q);
        c.concat(*T, ObjTrfm::Applied::After);
        ok = P ? P->equalsWithin(c, 0.5) : nearShift(c);
    } else if (P) {
        const ObjTrfm* q = Q ? Q : T;
        ok = q ? P->equalsWithin(*q, 0.5) : nearShift(*P);
    } else {
        const ObjTrfm* q = Q ? Q : T;
        ok = !q || nearShift(*q);
    }
    if (!ok)
        return false;
    if (isDashed() || _phase != 0)
        return _stroked->isSameGeometry(*o._stroked, nullptr, tol);
    return _stroked->isSameGeometryExact(*o._stroked, nullptr, tol);
}

// Accepts whatever isSameGeometry accepts, and also a graphic equal to this stroke's outline. The
// box test comes first to avoid building an outline for nothing.
bool ObjStroke::isSameGeometryExact(ObjMask& other, const ObjTrfm* T, double tol) {
    if (isSameGeometry(other, T, tol))
        return true;
    if (!_bounds || !other.isGraphic() || T)
        return false;
    ObjRect* ob = other.getBounds();
    const bool inside =
        ob && _bounds->enclosesWithMargin(*ob, -std::max(_width * kMicronsPerPoint, 16.0) / 2);
    Object::Release(ob);
    if (!inside)
        return false;
    if (!_outline)
        buildOutline();
    return _outline && _outline->isSameGeometryExact(other, nullptr, tol);
}

// From version 31 a solid stroked graphic is enough. Before that it must have exactly one item,
// which below 24 must also be a rectangle or not closed.
bool ObjStroke::isSimple() {
    if (isDashed() || !_stroked->isGraphic())
        return false;
    const int32_t v = engineVersion();
    if (v >= 31)
        return true;
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(_stroked->toGraphic(OutlineJoin::Append));
    if (!g || g->itemCount() != 1)
        return false;
    return v >= 24 || g->isRectangle() || !g->allClosed();
}

// The path gets half the point budget, since an outline runs along both sides of it. splitToLimits
// halves in the same way, and the two must agree.
bool ObjStroke::exceedsLimits(int32_t maxItems, int32_t maxPoints) {
    return _stroked->exceedsLimits(maxItems, maxPoints / 2);
}

// Versions 57 to 74 only regroup whole items and need at least two; from 75 an item over half the
// point limit is also cut. Cut pieces are appended before the groups, so the strokes can come in
// another order than the items. This stroke is not altered.
bool ObjStroke::splitToLimits(ObjList& target, int32_t maxItems, int32_t maxPoints, SmallParts) {
    const int32_t v = engineVersion();
    if (v < 57 || !_stroked->isGraphic() || !_stroked->exceedsLimits(maxItems, maxPoints / 2))
        return false;
    const int32_t p = maxPoints / 2;
    auto& g = static_cast<ObjGraphic&>(*_stroked);
    if (v < 75 && g.itemCount() <= 1)
        return false;
    auto append = [&](ObjGraphic& part) {
        ObjRef<ObjStroke> s = ObjRef<ObjStroke>::adopt(new ObjStroke(*this, &part));
        target.Add(s.get());
    };
    std::vector<ObjGeom*> rest;
    for (ObjGeom* item : g.itemVector()) {
        if (v >= 75 && item->pointCount() > p) {
            ObjRef<ObjGraphic> pieces = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
            item->addTo(*pieces, p);
            for (ObjGeom* piece : pieces->itemVector()) {
                ObjRef<ObjGraphic> one = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
                one->items().Add(piece);
                one->updateBounds();
                append(*one);
            }
        } else {
            rest.push_back(item);
        }
    }
    // With p = 100 and room in maxItems, items of 60, 30 and 20 points form {60, 30} and {20}, as
    // 110 exceeds p. An item over p by itself still gets a group of its own.
    for (size_t i = 0; i < rest.size();) {
        ObjRef<ObjGraphic> group = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
        int32_t points = rest[i]->pointCount();
        group->items().Add(rest[i++]);
        while (i < rest.size() && group->itemCount() < maxItems &&
               points + rest[i]->pointCount() <= p) {
            points += rest[i]->pointCount();
            group->items().Add(rest[i++]);
        }
        group->updateBounds();
        append(*group);
    }
    return true;
}
