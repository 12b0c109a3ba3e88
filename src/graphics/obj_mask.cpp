/*
 * Supplies the default behaviour of a mask, mostly by converting it with toGraphic and handing the
 * work to the resulting graphic, otherwise by judging from the bounds alone. The mask owns an
 * optional transform and optional bounds, and transform() carries both along. Tests for nearness
 * start with the bounds and then compare rounded boxes that lie in the scratch pool, a shared
 * buffer handed out anew by each scratchPool call, so nothing in it may be kept. For repeated
 * tests probeOfOneBox copies such a box into a probe, and reachProbe then prepares it for one
 * distance.
 */
#include "graphics/obj_mask.h"

#include <algorithm>
#include <cmath>

#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "base/ptr_list.h"
#include "geometry/lc_path_set.h"
#include "graphics/obj_box.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_output_context.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/doc/content_buffer.h"

// The pool has a null buffer if no memory could be reserved, which callers must test before use.
MemPool scratchPool() {
    MemPool pool;
    if (reserveContentBuffer(1) <= 0)
        return pool;
    pool.buffer = contentBuffer();
    // The capacity is cut down to a multiple of 8, so 1003 bytes count as 1000, and stays within
    // 32 bits.
    pool.capacity = int32_t(std::min<int64_t>(contentBufferSize(), INT32_MAX) & ~int64_t(7));
    return pool;
}

// True only if the buffer really became larger, so a caller may repeat its work on that answer. It
// must then take a new pool, because address and size are read in scratchPool.
bool growScratchBuffer() {
    const int64_t size = contentBufferSize();
    return size >= 1 && size < CONTENT_BUFFER_LIMIT && reserveContentBuffer(size * 2) > size;
}

ObjMask::~ObjMask() {
    Object::Release(_transform);
    Object::Release(_bounds);
}

// Transform and bounds are copied as objects of their own, so changing one mask in place leaves
// the other alone.
ObjMask::ObjMask(const ObjMask& other) : Object(other) {
    if (other._transform)
        _transform = new ObjTrfm(*other._transform);
    if (other._bounds)
        _bounds = new ObjRect(*other._bounds);
}

// The caller gets a reference of its own and has to release it; null means no bounds.
ObjRect* ObjMask::getBounds() const {
    if (_bounds)
        _bounds->Retain();
    return _bounds;
}

void ObjMask::transform(const ObjTrfm& t, EmptyItems empties) {
    // Only a pure shift of at most 0.01 on both axes counts as nothing; a scaling or rotation is
    // always kept.
    auto negligibleShift = [](const ObjTrfm& m) {
        return m._shift && std::abs(m.tx) <= 0.01 && std::abs(m.ty) <= 0.01;
    };
    if (_transform) {
        _transform->concat(t, ObjTrfm::Applied::After);
        // Movements can cancel out: a shift by 5 followed by one by -5 leaves no transform at all.
        if (negligibleShift(*_transform)) {
            Object::Release(_transform);
            _transform = nullptr;
        }
    } else if (!negligibleShift(t)) {
        _transform = new ObjTrfm(t);
    }
    // The bounds already contain the earlier transforms, so only t is applied, and even a shift
    // too small to be stored moves them.
    if (_bounds)
        _bounds->transform(t);
}

void ObjMask::dropTransform() {
    Object::Release(_transform);
    _transform = nullptr;
}

void ObjMask::dropBounds() {
    Object::Release(_bounds);
    _bounds = nullptr;
}

// The result is in square millimetres. Without an outline half of the bounds is assumed to be
// covered: 10000 by 20000 micrometres give 10 * 20 * 0.5 = 100.
double ObjMask::area(Holes holes) {
    if (hasOutline()) {
        ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(toGraphic(OutlineJoin::Unite));
        return g ? g->area(holes) : 0;
    }
    if (!_bounds)
        return 0;
    return (_bounds->x1 - _bounds->x0) / 1000 * ((_bounds->y1 - _bounds->y0) / 1000) * 0.5;
}

void ObjMask::buildCoverageOutline() {
    if (_bounds && hasOutline())
        Object::Release(toGraphic(OutlineJoin::Unite));
}

// Gives the covered share of r, again counting the bounds as half covered when there is no
// outline.
double ObjMask::coverage(const ObjRect& r) {
    if (!_bounds)
        return 0;
    if (hasOutline()) {
        ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(toGraphic(OutlineJoin::Unite));
        return g ? g->coverage(r) : 0;
    }
    ObjRect c(*_bounds);
    if (!c.intersect(r))
        return 0;
    // A rectangle without area is answered here, before it could become a divisor.
    const double ra = (r.x1 - r.x0) / 1000 * ((r.y1 - r.y0) / 1000);
    if (ra <= 0)
        return 0;
    // Bounds that overlap half of r give 0.5 * 0.5 = 0.25.
    return std::min(1.0, (c.x1 - c.x0) / 1000 * ((c.y1 - c.y0) / 1000) / ra * 0.5);
}

ScanShapeList* ObjMask::createScanlines(double resolution, const ObjRect& window, const ObjTrfm* t,
                                        double minItemArea) {
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(toGraphic(OutlineJoin::Unite));
    return g ? g->createScanlines(resolution, window, t, minItemArea) : nullptr;
}

// A positive d demands that the rectangles overlap by that much; a negative one allows a gap of
// that size.
bool ObjMask::touchesRect(const ObjRect& r, double d) {
    if (!_bounds)
        return false;
    const ObjRect& b = *_bounds;
    return r.x1 - d >= b.x0 && b.x1 >= r.x0 + d && r.y1 - d >= b.y0 && b.y1 >= r.y0 + d;
}

// False means the pool or the list had no room. A mask without bounds, or one outside the window,
// still returns true and adds nothing.
bool ObjMask::collectBoxes(const int32_t w[4], PtrList& list, MemPool* pool) {
    auto* box = static_cast<int32_t*>(pool->take(16));
    if (!box)
        return false;
    if (!_bounds)
        return true;
    const ObjRect& b = *_bounds;
    box[0] = int32_t(roundAway(std::min(b.x0, b.x1)));
    box[1] = int32_t(roundAway(std::min(b.y0, b.y1)));
    box[2] = int32_t(roundAway(std::max(b.x0, b.x1)));
    box[3] = int32_t(roundAway(std::max(b.y0, b.y1)));
    // One unit of slack on each side makes up for the rounding of box and window.
    if (box[0] <= w[2] + 1 && box[2] >= w[0] - 1 && box[1] <= w[3] + 1 && box[3] >= w[1] - 1)
        return list.append(box);
    return true;
}

bool ObjMask::isSmall(double w, double h) {
    if (!_bounds)
        return true;
    return _bounds->x1 - _bounds->x0 <= 3 * w && _bounds->y1 - _bounds->y0 <= 3 * h;
}

// Bounds further apart than d settle the question early; otherwise the boxes inside the common
// window decide. A negative d asks for an overlap of that depth.
bool ObjMask::isNear(ObjMask& other, double d) {
    if (!_bounds || !other._bounds)
        return false;
    const ObjRect& a = *_bounds;
    const ObjRect& b = *other._bounds;
    if (!(a.x0 <= b.x1 + d && a.x1 >= b.x0 - d && a.y0 <= b.y1 + d && a.y1 >= b.y0 - d))
        return false;
    MemPool pool = scratchPool();
    if (!pool.buffer)
        return true; // treated conservatively, as an exhausted pool
    PtrList l1(&pool), l2(&pool);
    // The window is the intersection of both bounds grown by d: for 0 to 100 and 110 to 200 with d
    // = 20 it runs from 90 to 120.
    const int32_t w[4] = {int32_t(roundAway(std::max(a.x0 - d, b.x0 - d))),
                          int32_t(roundAway(std::max(a.y0 - d, b.y0 - d))),
                          int32_t(roundAway(std::min(a.x1 + d, b.x1 + d))),
                          int32_t(roundAway(std::min(a.y1 + d, b.y1 + d)))};
    bool answer;
    if (!(w[0] < w[2] - 1 && w[1] < w[3] - 1))
        answer = false;
    else if (!collectBoxes(w, l1, &pool) || !other.collectBoxes(w, l2, &pool))
        answer = true;
    else
        answer = boxListsOverlap(l1, l2, int32_t(roundAway(d)));
    l1.clear();
    l2.clear();
    return answer;
}

// Fails without bounds or pool, or if the mask yields more than one box, since a probe has room
// for one.
bool ObjMask::probeOfOneBox(NearProbe& probe) {
    if (!_bounds)
        return false;
    MemPool pool = scratchPool();
    if (!pool.buffer)
        return false;
    PtrList list(&pool);
    // The limits stay one short of the extremes because collectBoxes adds and subtracts 1, which
    // would overflow otherwise.
    const int32_t everywhere[4] = {INT32_MIN + 1, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX - 1};
    // One box goes into the list of a window exactly when it passes the window test
    // (probesNear); several would each be tested on their own.
    const bool ok = collectBoxes(everywhere, list, &pool) &&
                    (!list.first->item || !list.first->next->item);
    if (ok) {
        probe.x0 = _bounds->x0, probe.y0 = _bounds->y0;
        probe.x1 = _bounds->x1, probe.y1 = _bounds->y1;
        probe.hasBox = list.first->item != nullptr;
        // The box is copied because the pool's memory is used again by the next caller.
        if (probe.hasBox)
            std::copy_n(static_cast<const int32_t*>(list.first->item), 4, probe.box);
    }
    list.clear();
    return ok;
}

bool ObjMask::probesNearRounding(const NearProbe& a, const NearProbe& b, double d) {
    // isNear's window on the probes, after its bounds test. A probe is taken only while the
    // scratch pool is there (the buffer then stays until the document services are released),
    // and two boxes never exhaust it.
    const int32_t w[4] = {int32_t(roundAway(std::max(a.x0 - d, b.x0 - d))),
                          int32_t(roundAway(std::max(a.y0 - d, b.y0 - d))),
                          int32_t(roundAway(std::min(a.x1 + d, b.x1 + d))),
                          int32_t(roundAway(std::min(a.y1 + d, b.y1 + d)))};
    return windowHoldsBoxes(w, a, b, int32_t(roundAway(d)));
}

void ObjMask::reachProbe(NearProbe& p, double d) {
    const double sides[5] = {p.x0 - d, p.y0 - d, p.x1 + d, p.y1 + d, d};
    p.reach = d;
    p.reached = true;
    // Values below 1e9 can be rounded to 32 bits without overflow; anything larger leaves the
    // probe unreached.
    for (const double v : sides)
        p.reached = p.reached && std::abs(v) < 1e9;
    if (!p.reached)
        return;
    // The lanes as NearProbe lays them out, worked out in 64 bits: a probe whose lanes do not
    // fit in 32 is answered by the rounding (which gives the same answers).
    const int64_t m = int64_t(roundAway(d));
    for (int axis = 0; axis < 2; ++axis) {
        const int64_t g0 = int64_t(roundAway(sides[axis])),
                      g1 = int64_t(roundAway(sides[axis + 2]));
        const int64_t s0 = p.box[axis], s1 = p.box[axis + 2];
        // The inclusive tests of isNear become strict ones on whole numbers: s0 <= g1 + 1 turns
        // into s0 < g1 + 2. For a box from 0 to 100 and d = 20, low is -20, 0, -22, 0 and high is
        // 119, 122, 100, 121.
        const int64_t low[4] = {g0, s0, g0 - 2, s0}, high[4] = {g1 - 1, g1 + 2, s1, s1 + m + 1};
        for (int i = 0; i < 4; ++i) {
            p.reached = p.reached && low[i] >= INT32_MIN && low[i] <= INT32_MAX &&
                        high[i] >= INT32_MIN && high[i] <= INT32_MAX;
            p.low[4 * axis + i] = int32_t(low[i]);
            p.high[4 * axis + i] = int32_t(high[i]);
        }
    }
    p.ownOpen = true;
    for (int axis = 0; axis < 2; ++axis)
        for (int i = 0; i < 3; ++i)
            p.ownOpen = p.ownOpen && p.low[4 * axis + i] < p.high[4 * axis + i];
}

void ObjMask::walkPath(LineWalkFn line, CurveWalkFn curve, void* data, const ObjTrfm* t) {
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(toGraphic(OutlineJoin::Unite));
    if (g)
        g->walkPath(line, curve, data, t);
}

// Returns 2 if this mask contains the other's bounds or has the same geometry, 1 if the two
// overlap by about 5 units, and 0 otherwise. The stronger answer is tested first.
int ObjMask::relation(ObjMask& other) {
    if (!_bounds || !other._bounds)
        return 0;
    const ObjRect& a = *_bounds;
    const ObjRect& b = *other._bounds;
    if (!(b.x1 - 5 >= a.x0 && a.x1 >= b.x0 + 5 && b.y1 - 0.001 >= a.y0 && a.y1 >= b.y0 + 0.001))
        return 0;
    if (containsRect(b, 0.001) || isSameGeometryExact(other, nullptr, 10))
        return 2;
    return isNear(other, -5) ? 1 : 0;
}

bool ObjMask::matches(ObjMask& other, double tolerance, int32_t limit) {
    return isSameGeometry(other, nullptr, 10);
}

// Returns the mask itself with an added reference, which the caller must release.
ObjMask* ObjMask::overlapShape(double margin) {
    Retain();
    return this;
}

// Without an outline the bounds are written as a box; with neither, nothing is written and that
// counts as success.
bool ObjMask::writePath(PDFContentBuf& buffer, Orient orient, OwnOperators forcing) {
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(toGraphic(OutlineJoin::Unite));
    if (g)
        return g->writePath(buffer, orient, forcing);
    if (!_bounds)
        return true;
    ObjRef<ObjGraphic> box = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*_bounds));
    return box->writePath(buffer, orient, forcing);
}

// A mask that yields no graphic paints nothing and still succeeds; the bounds do not stand in for
// it here.
bool ObjMask::writePainted(PDFContentBuf& buffer, ObjOutputContext& context, ObjLayerColor& color,
                           PaintedOptions how) {
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(toGraphic(OutlineJoin::Unite));
    return !g || g->writePainted(buffer, context, color, how);
}

bool ObjMask::writeTrap(PDFContentBuf& buffer, ObjOutputContext& context, const int16_t* inks,
                        Paint paint) {
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(toGraphic(OutlineJoin::Unite));
    return !g || g->writeTrap(buffer, context, inks, paint);
}

bool ObjMask::writeClip(PDFContentBuf& buffer, ObjOutputContext& context, TextClip form) {
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(toGraphic(OutlineJoin::Unite));
    return !g || g->writeClip(buffer, context, form);
}

// Without an outline no clip is written, so painting stays as it was limited before.
bool ObjMask::writeInverseClip(const ObjRect& r, PDFContentBuf& buffer, OwnOperators forcing) {
    if (!hasOutline())
        return true;
    ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(toGraphic(OutlineJoin::Unite));
    return !g || g->writeInverseClip(r, buffer, forcing);
}

bool ObjMask::beginOutput(PDFContentBuf& buffer, ObjOutputContext& context, Paint, double w) {
    // A width this small leaves the current line state untouched.
    if (w <= 0.001)
        return true;
    PDFLineState want;
    want.reset();
    want.width = w;
    // In PDF, 2 is the bevel join, which adds no spikes at sharp corners.
    want.join = 2;
    want.unsetMask = 0;
    return context.lineState().write(buffer, &want);
}
