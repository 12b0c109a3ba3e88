/*
 * Implements a filled graphic as an ordered list of outline items, with a cached bounding box and
 * an optional list of nesting ranks beside it. An odd rank is filled area and an even one a hole;
 * the ranks run parallel to the items, so code that changes the list has to edit them in step or
 * clear them. The cached box does not follow every change: after items are transformed or removed,
 * updateBounds has to be called. Boolean work converts the items to a kernel path set, mostly in a
 * thread's scratch pool, while coverage measures areas directly and turns to the kernel only for
 * contours with arcs.
 */
#include "graphics/obj_graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "base/ptr_list.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "geometry/thread_scratch.h"
#include "graphics/engine_version.h"
#include "graphics/obj_box.h"
#include "graphics/obj_path.h"
#include "graphics/scanline_list.h"

namespace {

// Walks the items of a list in order.
template <typename F>
void forItems(const ObjList& items, F f) {
    // The list ends in a node whose item is null. The walk leaves the list's own cursor alone and
    // has no early exit, so callbacks that are done carry a flag and ignore the remaining items.
    const PtrList& l = const_cast<ObjList&>(items).ptrList();
    int32_t i = 0;
    for (PtrNode* n = l.first; n->item; n = n->next)
        f(static_cast<ObjGeom*>(n->item), i++);
}

} // namespace

ObjGraphic::ObjGraphic() = default;

ObjGraphic::ObjGraphic(const ObjGraphic& source, ItemCopy items) {
    // The const is cast away because appendFrom fills in the source's bounds when they are
    // missing.
    appendFrom(const_cast<ObjGraphic&>(source), {.items = items});
}

ObjGraphic::ObjGraphic(LC_PathSet& set, Ranks ranks) {
    if (set.count > 0) {
        int32_t x0, y0, x1, y1;
        set.bounds(&x0, &y0, &x1, &y1);
        _bounds = new ObjRect(x0, y0, x1, y1);
    }
    // The items come before the ranks, because ranksFromPathSet compares its result with the item
    // count.
    addPathSetItems(set);
    if (ranks == Ranks::FromSet)
        ranksFromPathSet(set);
}

ObjGraphic::ObjGraphic(const ObjRect& r) {
    ObjRef<ObjBox> b = ObjRef<ObjBox>::adopt(new ObjBox(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0));
    _items.Add(b.get());
    _bounds = new ObjRect(r);
}

ObjGraphic::~ObjGraphic() = default;

// Appends to the caller's arrays: both counts have to be set beforehand and the arrays must have
// room for the whole outline. Coordinates go out in points, so 1000 µm become about 2.835.
void ObjGraphic::getPathData(int32_t* codes, int32_t* codeCount, double* coords,
                             int32_t* coordCount) const {
    const double k = POINTS_PER_MICRON;
    auto code = [&](int32_t c) { codes[(*codeCount)++] = c; };
    auto pt = [&](double x, double y) {
        coords[(*coordCount)++] = x * k;
        coords[(*coordCount)++] = y * k;
    };
    forItems(_items, [&](ObjGeom* item, int32_t) {
        ObjRef<ObjBox> box = ObjRef<ObjBox>::adopt(item->asBox(ItemCopy::Shared));
        if (box) {
            code(PATH_RECT);
            pt(box->x, box->y);
            // Width and height pass through the same scaling as a point, since the rectangle code
            // takes four numbers: corner, then size.
            pt(box->w, box->h);
            return;
        }
        ObjRef<ObjPath> path = ObjRef<ObjPath>::adopt(item->asPath(ItemCopy::Shared));
        if (!path || !path->valid())
            return;
        const LC_BPath& p = *path->path();
        const int32_t n = p._number;
        if (n == 0)
            return;
        const bool closed = path->isClosed();
        // A closed contour repeats its first point at the end. When its last segment is a line,
        // that point is left out: a triangle stored as A B C A gives move A, line B, line C,
        // close. After a final curve the point is kept, as it is the curve's end.
        int32_t end = n;
        if (closed && n >= 2 && p.kindAt(n - 2) != PT_CURVE)
            end = n - 1; // the closing line is the close code
        code(PATH_MOVE);
        pt(p.x[0], p.y[0]);
        for (int32_t i = 1; i < end;) {
            if (p.kindAt(i) == PT_CURVE && i + 2 < n) {
                // A control point that coincides with its neighbouring end point is left out by
                // the shorter curve codes, which match PDF's v and y operators. When both
                // coincide, the first form is taken.
                const bool firstAtStart = p.x[i] == p.x[i - 1] && p.y[i] == p.y[i - 1];
                const bool secondAtEnd = p.x[i + 1] == p.x[i + 2] && p.y[i + 1] == p.y[i + 2];
                if (firstAtStart) {
                    code(PATH_CURVE_V);
                    pt(p.x[i + 1], p.y[i + 1]);
                } else if (secondAtEnd) {
                    code(PATH_CURVE_Y);
                    pt(p.x[i], p.y[i]);
                } else {
                    code(PATH_CURVE);
                    pt(p.x[i], p.y[i]);
                    pt(p.x[i + 1], p.y[i + 1]);
                }
                pt(p.x[i + 2], p.y[i + 2]);
                i += 3;
            } else {
                code(PATH_LINE);
                pt(p.x[i], p.y[i]);
                ++i;
            }
        }
        if (closed)
            code(PATH_CLOSE);
    });
}

int32_t ObjGraphic::totalPointCount() const {
    int32_t n = 0;
    forItems(_items, [&](ObjGeom* item, int32_t) { n += item->pointCount(); });
    return n;
}

int32_t ObjGraphic::countRectangles() const {
    int32_t n = 0;
    forItems(_items, [&](ObjGeom* item, int32_t) { n += item->isRectangle(); });
    return n;
}

// A shift changes no nesting, so the ranks stay valid, and the box can be moved along instead of
// being measured again.
void ObjGraphic::translate(double dx, double dy) {
    forItems(_items, [&](ObjGeom* item, int32_t) { item->translate(&dx, &dy); });
    if (_bounds) {
        _bounds->x0 += dx, _bounds->x1 += dx;
        _bounds->y0 += dy, _bounds->y1 += dy;
    }
}

int32_t ObjGraphic::removeItemsWhere(const std::function<bool(ObjGeom*)>& pick) {
    int32_t removed = 0;
    PtrList& l = _items.ptrList();
    // removeCurrent already moves the cursor to the following item, so only the branch that keeps
    // an item steps on; stepping in both would skip items.
    for (l.cursor = l.first; l.cursor->item;) {
        if (pick(static_cast<ObjGeom*>(l.cursor->item))) {
            _items.removeCurrent(CursorTo::Following);
            ++removed;
        } else {
            l.cursor = l.cursor->next;
        }
    }
    // Ranks are matched to items by position and depend on the contours around them, so one
    // removal invalidates the list. The bounds are left for the caller to update.
    if (removed)
        _ranks.clear();
    return removed;
}

int32_t ObjGraphic::removeTinyItems(double limit) {
    return removeItemsWhere([limit](ObjGeom* item) {
        const double a = item->area();
        // Areas are signed, so both directions of walk are tested. A limit of 0 removes nothing.
        return a > -limit && a < limit;
    });
}

void ObjGraphic::appendFrom(ObjGraphic& other, AppendItems how) {
    const auto [copy, mergeRanks] = how;
    if (other.itemCount() == 0)
        return;
    if (!_bounds)
        boundsFromItems();
    if (!other._bounds)
        other.boundsFromItems();
    if (_bounds && other._bounds)
        _bounds->unite(*other._bounds);
    else if (other._bounds)
        _bounds = new ObjRect(*other._bounds);
    // The ranks are joined as they stand, so a caller that asks for it must know that no item of
    // one graphic lies inside an item of the other.
    const bool keepRanks = mergeRanks && hasRanks() && other.hasRanks();
    if (copy == ItemCopy::Cloned) {
        forItems(other._items, [&](ObjGeom* item, int32_t) {
            // An item without a clone is skipped; the count check at the end then finds the ranks
            // too long and clears them.
            ObjRef<ObjGeom> c = ObjRef<ObjGeom>::adopt(item->clone());
            if (c)
                _items.Add(c.get());
        });
    } else {
        _items.appendAll(other._items);
    }
    if (keepRanks)
        _ranks.insert(_ranks.end(), other._ranks.begin(), other._ranks.end());
    else
        _ranks.clear();
    if (int32_t(_ranks.size()) != itemCount())
        _ranks.clear();
}

// Converts every item or returns null. With a pool the set and its paths live in the pool and are
// not freed singly; without one the caller has to call clear(true) and delete the set.
LC_PathSet* ObjGraphic::toPathSet(MemPool* pool, OpenItems open) const {
    const bool closedOnly = open == OpenItems::LeftOut;
    LC_PathSet* set = pool ? newPoolSet(pool) : new LC_PathSet(nullptr);
    if (!set)
        return nullptr;
    bool ok = true;
    forItems(_items, [&](ObjGeom* item, int32_t) {
        if (!ok || (closedOnly && !item->isClosed()))
            return;
        LC_Path* p = item->toLCPath(ItemCopy::Cloned, pool);
        if (!p) {
            ok = false;
            return;
        }
        // Nesting marks are reset so that the new set starts unranked.
        p->_rank = 0;
        p->_enclosing = nullptr;
        if (!set->append(p)) {
            // A path the set did not take still belongs to this function; pool memory is not
            // deleted.
            if (!pool)
                delete p;
            ok = false;
        }
    });
    if (!ok) {
        if (!pool) {
            set->clear(true);
            delete set;
        }
        return nullptr;
    }
    return set;
}

void ObjGraphic::computeRanks() {
    if (hasRanks() || itemCount() < 2)
        return;
    // Open items are kept so that the set yields one rank per item. If the conversion or the
    // nesting fails, the ranks stay empty and callers treat the items as unranked.
    LC_PathSet* set = toPathSet(nullptr, ObjGraphic::OpenItems::Kept);
    if (!set)
        return;
    ranksFromPathSet(*set);
    set->clear(true);
    delete set;
}

void ObjGraphic::ranksFromPathSet(LC_PathSet& set) {
    _ranks.clear();
    if (set.count < 2)
        return;
    if (!set.isNested() && !set.computeNesting())
        return;
    set.forEach([&](LC_Path* p) { _ranks.push_back(p->_rank); });
    // Ranks are taken in the set's order, which has to be the item order. A contour skipped by
    // addPathSetItems makes the counts differ, and ranks that no longer line up are dropped.
    if (int32_t(_ranks.size()) != itemCount())
        _ranks.clear();
}

void ObjGraphic::addPathSetItems(LC_PathSet& set) {
    set.forEach([&](LC_Path* p) {
        // A rectangle becomes its box without the contour's copy in between.
        if (ObjRef<ObjBox> box = ObjRef<ObjBox>::adopt(ObjPath::boxOf(*p))) {
            _items.Add(box.get());
            return;
        }
        ObjRef<ObjPath> path = ObjRef<ObjPath>::adopt(new ObjPath(*p));
        if (!path->valid())
            return;
        // Asked once more on the finished contour, so that one boxOf did not recognise can still
        // be stored as a box.
        ObjRef<ObjBox> box = ObjRef<ObjBox>::adopt(path->asBox(ItemCopy::Shared));
        if (box)
            _items.Add(box.get());
        else
            _items.Add(path.get());
    });
}

namespace {

// The union of the items' boxes, in item order; false when no item has one.
bool itemsUnion(const ObjList& items, ObjRect& u) {
    ObjRect r;
    bool any = false;
    forItems(items, [&](ObjGeom* item, int32_t) {
        if (!item->boundsInto(r))
            return;
        // The first box is copied, not united, so what u held before does not enter the result. u
        // is left untouched when the answer is false.
        if (!any)
            u = r;
        else
            u.unite(r);
        any = true;
    });
    return any;
}

} // namespace

// Keeps the old bounds when no item has a box, whereas updateBounds drops them in that case.
void ObjGraphic::boundsFromItems() {
    ObjRect u;
    if (itemsUnion(_items, u)) {
        Object::Release(_bounds);
        _bounds = new ObjRect(u);
    }
}

void ObjGraphic::clear() {
    dropBounds();
    _ranks.clear();
    _items.clear(true);
}

void ObjGraphic::transform(const ObjTrfm& t, EmptyItems empties) {
    // The items tidy themselves exactly when empty ones are dropped.
    const ItemCleanUp cleanUp =
        empties == EmptyItems::Dropped ? ItemCleanUp::Applied : ItemCleanUp::Skipped;
    PtrList& l = _items.ptrList();
    int32_t index = 0;
    for (l.cursor = l.first; l.cursor->item; ++index) {
        auto* item = static_cast<ObjGeom*>(l.cursor->item);
        // An item that cannot follow, such as a box under a rotation, is replaced by a transformed
        // contour. If that contour is a rectangle again, as after a quarter turn, it goes back
        // into the list as a box.
        if (!item->transform(t, cleanUp)) {
            ObjRef<ObjPath> p = ObjRef<ObjPath>::adopt(item->asPath(ItemCopy::Cloned));
            if (p) {
                p->transform(t, cleanUp);
                ObjRef<ObjBox> box = ObjRef<ObjBox>::adopt(p->asBox(ItemCopy::Shared));
                ObjGeom* replacement = box ? static_cast<ObjGeom*>(box.get()) : p.get();
                // The extra reference is the list's own; the two local ones are released at the
                // end of the block.
                replacement->Retain();
                l.cursor->item = replacement;
                Object::Release(item);
                item = replacement;
            }
        }
        const double a = item->area();
        // Only closed items are dropped for lack of area, below 0.0001 square millimetres either
        // way; an open line has none by nature and stays.
        if (empties == EmptyItems::Dropped && item->isClosed() && a > -1e-4 && a < 1e-4) {
            _items.removeCurrent(CursorTo::Following);
            if (!_ranks.empty())
                _ranks.erase(_ranks.begin() + index);
            // The loop header adds one even on continue, so this keeps index on the item that
            // moved into the gap, and with it the rank that belongs to it.
            --index;
            continue;
        }
        l.cursor = l.cursor->next;
    }
}

void ObjGraphic::updateBounds() {
    ObjRect u;
    if (!itemsUnion(_items, u)) {
        dropBounds();
        return;
    }
    // A box that no one else holds is rewritten where it is: every step of a search's cutting
    // asks this of its new result.
    if (_bounds && _bounds->_refCount == 1) {
        *_bounds = u;
        return;
    }
    // A box that others hold is left as it is and a new one is made, so their rectangle does not
    // change under them.
    dropBounds();
    _bounds = new ObjRect(u);
}

// Sums absolute areas, so the direction of walk has no influence; the rank alone makes a hole. An
// outline of 10 with a hole of 3 gives 7 when holes are subtracted and 13 otherwise, or when no
// ranks could be computed.
double ObjGraphic::area(Holes holes) {
    if (holes == Holes::Subtracted && itemCount() >= 2 && !hasRanks())
        computeRanks();
    double sum = 0;
    const bool ranked = holes == Holes::Subtracted && hasRanks();
    forItems(_items, [&](ObjGeom* item, int32_t i) {
        const double a = std::abs(item->area());
        sum += ranked && _ranks[size_t(i)] % 2 == 0 ? -a : a;
    });
    return sum;
}

bool ObjGraphic::isSmall(double w, double h) {
    if (ObjMask::isSmall(w, h))
        return true;
    // Otherwise every item has to be small by itself, through its box or its area. With w and h of
    // 1000 µm, an item passes with a box up to 3000 µm each way or an area under 4 square
    // millimetres. A graphic without items passes.
    bool all = true;
    forItems(_items, [&](ObjGeom* item, int32_t) {
        if (!all)
            return;
        ObjRect r;
        const ObjRect* b = item->boundsInto(r) ? &r : nullptr;
        const bool small = (b && b->x1 - b->x0 <= 3 * w && b->y1 - b->y0 <= 3 * h) ||
                           std::abs(item->area()) < (w / 1000) * 4 * (h / 1000);
        all = small;
    });
    return all;
}

bool ObjGraphic::containsPoint(double x, double y, double tol) {
    if (!_bounds || x < _bounds->x0 - tol || x > _bounds->x1 + tol || y < _bounds->y0 - tol ||
        y > _bounds->y1 + tol)
        return false;
    // Each item holding the point flips the answer, so a point in a hole lies in two items and
    // counts as outside. No ranks are needed.
    bool inside = false;
    forItems(_items, [&](ObjGeom* item, int32_t) {
        if (item->containsPoint(&x, &y, tol))
            inside = !inside;
    });
    return inside;
}

double ObjGraphic::distanceTo(double x, double y) {
    // A graphic without items is infinitely far away. The distances are squared, as the items give
    // them.
    double best = std::numeric_limits<double>::infinity();
    forItems(_items,
             [&](ObjGeom* item, int32_t) { best = std::min(best, item->distanceTo(&x, &y)); });
    return best;
}

bool ObjGraphic::touchesRect(const ObjRect& r, double d) {
    // Without ranks a hole cannot be told from an outline, so touching any item counts.
    if (!hasRanks()) {
        bool any = false;
        forItems(_items, [&](ObjGeom* item, int32_t) { any = any || item->touchesRect(r, &d); });
        return any;
    }
    bool answer = false;
    forItems(_items, [&](ObjGeom* item, int32_t i) {
        if (!answer && _ranks[size_t(i)] == 1 && item->touchesRect(r, &d))
            answer = true;
    });
    if (!answer || !_bounds)
        return answer;
    // A hole can surround the rectangle only if the whole graphic reaches beyond it on every side;
    // otherwise the answer from the outer items stands.
    if (!(_bounds->x0 < r.x0 - 0.001 && _bounds->y0 < r.y0 - 0.001 && _bounds->x1 > r.x1 + 0.001 &&
          _bounds->y1 > r.y1 + 0.001))
        return answer;
    // Looks for the deepest item that decides. A hole of rank 2 around the rectangle turns the
    // answer to false, and an island of rank 3 touching it turns it back to true. Lesser ranks are
    // then ignored, so the island may also come before its hole in the list.
    int32_t depth = 1;
    forItems(_items, [&](ObjGeom* item, int32_t i) {
        const int32_t rank = _ranks[size_t(i)];
        if (rank <= depth)
            return;
        if (rank % 2 == 0 && item->enclosesRect(r, d)) {
            depth = rank;
            answer = false;
        } else if (rank % 2 == 1 && item->touchesRect(r, &d)) {
            depth = rank;
            answer = true;
        }
    });
    return answer;
}

bool ObjGraphic::isNear(ObjMask& other, double d) {
    // Text is compared by its box. Two items are the least that can form a hole, and text standing
    // in a hole is not near.
    if (_bounds && itemCount() >= 2 && other.isText()) {
        ObjRef<ObjRect> ob = ObjRef<ObjRect>::adopt(other.getBounds());
        if (!ob)
            return false;
        const ObjRect& a = *_bounds;
        if (!(a.x0 <= ob->x1 + d && a.x1 >= ob->x0 - d && a.y0 <= ob->y1 + d && a.y1 >= ob->y0 - d))
            return false;
        // Needed before touchesRect, which would otherwise count a hole's interior as touched.
        computeRanks();
        return touchesRect(*ob, d);
    }
    return ObjMask::isNear(other, d);
}

bool ObjGraphic::nearProbe(NearProbe& probe) {
    // One item at most: isNear's text case wants two, and a single item gives one box.
    return itemCount() <= 1 && probeOfOneBox(probe);
}

bool ObjGraphic::collectBoxes(const int32_t window[4], PtrList& list, MemPool* pool) {
    bool ok = true;
    forItems(_items, [&](ObjGeom* item, int32_t i) {
        // With ranks present, only the outermost contours give boxes; holes and islands lie within
        // them.
        if (!ok || (hasRanks() && _ranks[size_t(i)] != 1))
            return;
        ok = item->collectBoxes(window, list, pool);
    });
    return ok;
}

void ObjGraphic::walkPath(LineWalkFn line, CurveWalkFn curve, void* data, const ObjTrfm* t) {
    forItems(_items, [&](ObjGeom* item, int32_t) { item->walkOutline(line, curve, data, t); });
}

bool ObjGraphic::isRectangle() const {
    return itemCount() == 1 && itemAt(0)->isRectangle();
}

bool ObjGraphic::isTriangle() const {
    return itemCount() == 1 && itemAt(0)->isTriangle();
}

double ObjGraphic::lineWidth() {
    double w = 0;
    bool first = true, agree = true;
    forItems(_items, [&](ObjGeom* item, int32_t) {
        const double b = item->barWidth();
        if (first) {
            w = b;
            // Widths are compared with the first item's, not with each other's neighbours: 300,
            // 310 and 325 disagree because 325 is 25 away from 300, and the result is 0. When they
            // agree, the first width is returned.
            first = false;
        } else if (std::abs(b - w) > 20) {
            agree = false;
        }
    });
    return agree ? w : 0;
}

ObjGraphic* ObjGraphic::toGraphic(OutlineJoin join) {
    // The graphic itself is the answer, with one more reference for the caller to release; a join
    // mode has nothing to act on.
    Retain();
    return this;
}

bool ObjGraphic::compareItems(ObjMask& other, const ObjTrfm* t, double tol, ItemMatch match) {
    const bool exact = match == ItemMatch::Shape;
    if (&other == this)
        return true;
    if (!other.isGraphic())
        return false;
    auto& g = static_cast<ObjGraphic&>(other);
    if (g.itemCount() != itemCount())
        return false;
    // Both lists walked in place, side by side.
    PtrNode* m = _items.ptrList().first;
    PtrNode* o = g._items.ptrList().first;
    for (; m->item && o->item; m = m->next, o = o->next) {
        auto* a = static_cast<ObjGeom*>(m->item);
        auto* b = static_cast<ObjGeom*>(o->item);
        if (exact ? !a->isSameShape(b, t, tol) : !a->isSameGeometry(b, t, tol))
            return false;
    }
    return true;
}

bool ObjGraphic::isSameGeometry(ObjMask& other, const ObjTrfm* t, double tol) {
    return compareItems(other, t, tol, ItemMatch::Geometry);
}

bool ObjGraphic::isSameGeometryExact(ObjMask& other, const ObjTrfm* t, double tol) {
    return compareItems(other, t, tol, ItemMatch::Shape);
}

bool ObjGraphic::containsRect(const ObjRect& r, double tol) {
    return itemCount() == 1 && itemAt(0)->enclosesRect(r, tol);
}

bool ObjGraphic::isSimple() {
    return engineVersion() >= 29 || itemCount() <= 5;
}

bool ObjGraphic::allLinesOrRects(bool rects) {
    bool all = true;
    forItems(_items, [&](ObjGeom* item, int32_t) {
        // An item of two points is a line. A graphic without items answers true.
        all = all && (item->pointCount() == 2 || (rects && item->isRectangle()));
    });
    return all;
}

bool ObjGraphic::allClosed() {
    bool all = true;
    forItems(_items, [&](ObjGeom* item, int32_t) { all = all && item->isClosed(); });
    return all;
}

ScanShapeList* ObjGraphic::createScanlines(double resolution, const ObjRect& window,
                                           const ObjTrfm* t, double minItemArea) {
    // Anything beyond a shift is applied to a clone, which is then scanned without a transform;
    // this graphic's items stay untouched. A pure shift needs no copy and is handed to the items
    // as an offset.
    if (t && !t->_shift) {
        ObjRef<ObjGraphic> copy =
            ObjRef<ObjGraphic>::adopt(new ObjGraphic(*this, ItemCopy::Cloned));
        copy->transform(*t, EmptyItems::Kept);
        copy->updateBounds();
        return copy->createScanlines(resolution, window, nullptr, minItemArea);
    }
    const double s = 8 * resolution;
    const double tx = t ? t->tx : 0, ty = t ? t->ty : 0;
    auto* list = static_cast<ScanShapeList*>(std::calloc(1, sizeof(ScanShapeList)));
    if (!list)
        return nullptr;
    list->x0 = int32_t(roundAway(window.x0 * s / 10000));
    list->y0 = int32_t(roundAway(window.y0 * s / 10000));
    // The upper limits are inclusive, hence the minus one. At resolution 300, s is 2400 and a
    // window from 0 to 10000 µm covers 0 to 2399.
    list->x1 = int32_t(roundAway(window.x1 * s / 10000)) - 1;
    list->y1 = int32_t(roundAway(window.y1 * s / 10000)) - 1;
    // At least one entry is requested, since an allocation of none may return null and look like a
    // failure. One slot per item is enough because an item fills one at most.
    list->shapes =
        static_cast<ScanShape*>(std::calloc(size_t(std::max(1, itemCount())), sizeof(ScanShape)));
    if (!list->shapes) {
        std::free(list);
        return nullptr;
    }
    // The window is moved back by the shift, so the items can be tested against it in their own
    // coordinates.
    const ObjRect shifted(window.x0 - tx, window.y0 - ty, window.x1 - tx, window.y1 - ty);
    forItems(_items, [&](ObjGeom* item, int32_t) {
        // With a minimum of 0 this still drops items without any area, such as plain lines.
        if (!(std::abs(item->area()) > minItemArea))
            return;
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(item->getBounds());
        if (!b)
            return;
        ObjRect c(*b);
        if (!c.intersect(shifted))
            return;
        // The slot is counted only when the item fills it; otherwise it is cleared and the next
        // item uses it again.
        ScanShape& shape = list->shapes[list->count];
        if (item->toScanShape(shape, &s, &tx, &ty))
            ++list->count;
        else
            shape = ScanShape{};
    });
    if (list->count == 0) {
        freeScanShapes(list);
        return nullptr;
    }
    return list;
}

// The answer is 0 for no common area, 1 for a partial overlap, 2 when this graphic holds the
// other, and 3 when each holds the other. Whenever the exact comparison cannot be made, the answer
// stays 1.
int ObjGraphic::relation(ObjMask& other) {
    const int base = ObjMask::relation(other);
    if (base != 1)
        return base;
    if (isRectangle() && (other.isText() || other.isRectangle()))
        return 1;
    ObjRef<ObjGraphic> og = ObjRef<ObjGraphic>::adopt(other.toGraphic(OutlineJoin::Unite));
    if (!og)
        return 1;
    MemPool pool = scratchPool();
    if (!pool.buffer)
        return 1;
    LC_PathSet* a = toPathSet(&pool, ObjGraphic::OpenItems::LeftOut);
    LC_PathSet* b = og->toPathSet(&pool, ObjGraphic::OpenItems::LeftOut);
    if (!a || !b)
        return 1;
    double A1 = a->area(LC_PathSet::AreaForm::Signed), A2 = b->area(LC_PathSet::AreaForm::Signed);
    // Outlines under one square millimetre are enlarged so that the kernel's integer grid is finer
    // relative to them. Both are scaled together, and their areas are measured again because each
    // grows 400-fold: 0.5 becomes 200.
    if ((std::abs(A1) < 1 || std::abs(A2) < 1) && a->canScale(20) && b->canScale(20)) {
        a->scale(20);
        b->scale(20);
        a->resetNesting();
        b->resetNesting();
        A1 = a->area(LC_PathSet::AreaForm::Signed);
        A2 = b->area(LC_PathSet::AreaForm::Signed);
    }
    LC_PathSet* r = nullptr;
    const int code = a->combine(*b, LC_PathSet::kIntersect, &r, &pool);
    if (code != 0)
        return 1;
    if (!r || r->count == 0)
        return 0;
    const double B = r->area(LC_PathSet::AreaForm::Signed);
    // The intersection B is compared with each area. With A1 = 100, A2 = 10 and B = 9.9, B reaches
    // 98 % of A2 but not of A1, which gives 2.
    if (std::abs(B - A2) <= 0.01 || B >= 0.98 * A2)
        return std::abs(B - A1) <= 0.01 || B >= 0.98 * A1 ? 3 : 2;
    return B <= 0.01 ? 0 : 1;
}

double ObjGraphic::closedArea() const {
    MemPool pool = scratchPool();
    LC_PathSet* a = pool.buffer ? toPathSet(&pool, ObjGraphic::OpenItems::LeftOut) : nullptr;
    return a ? a->area(LC_PathSet::AreaForm::Signed) : 0;
}

// A cheap test from boxes alone: true is a firm no, while false leaves the question open for
// relation.
bool ObjGraphic::cannotHold(const ObjGraphic& other, double otherArea) const {
    // relation holds the other where the intersection keeps 98 % of the other's area. Below
    // a unit of area it measures both on a finer grid, and there the bound is not taken.
    if (!_bounds || !other._bounds || !(otherArea >= 1))
        return false;
    ObjRect c(*_bounds);
    if (!c.intersect(*other._bounds))
        return true;
    // The same geometry within 10 units holds it too, and rounding to the kernel's grid moves
    // an outline by half a unit: a margin of 10 units on every side of the shared box, and a
    // share well under 98 %.
    const double shared = (c.x1 - c.x0 + 20) / 1000 * ((c.y1 - c.y0 + 20) / 1000);
    return shared < 0.95 * otherArea;
}

namespace {

// Twice the exact signed area a closed cubic's walk adds (the integral of x dy - y dx over it).
double cubicTerm(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                 double dy) {
    auto x = [](double px, double py, double qx, double qy) { return px * qy - py * qx; };
    // Control points spaced evenly along a straight chord make the weighted terms add up to ten
    // tenths of the cross product of a and d, which is the term of the plain line. Subtracting
    // that product therefore leaves the bulge alone.
    return (6 * x(ax, ay, bx, by) + 3 * x(ax, ay, cx, cy) + x(ax, ay, dx, dy) +
            3 * x(bx, by, cx, cy) + 3 * x(bx, by, dx, dy) + 6 * x(cx, cy, dx, dy)) /
           10;
}

// The parameters in (0, 1) where a cubic's coordinate (control values p0..p3) crosses `at`,
// appended to `ts`: the cubic is cut where its derivative vanishes, and each piece between that
// changes sides holds one crossing.
void crossings(double p0, double p1, double p2, double p3, double at, double* ts, int* n) {
    const double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 3 * p0 - 6 * p1 + 3 * p2, c = 3 * p1 - 3 * p0;
    const double d = p0 - at;
    auto f = [&](double t) { return ((a * t + b) * t + c) * t + d; };
    double ends[4] = {0, 0, 0, 1};
    int m = 1;
    // The turns: roots of 3a t^2 + 2b t + c.
    const double qa = 3 * a, qb = 2 * b, qc = c;
    double turns[2];
    int k = 0;
    // With a negligible leading coefficient the derivative is in effect linear, and dividing by it
    // would throw the roots far off.
    if (std::fabs(qa) > 1e-12 * (std::fabs(qb) + std::fabs(qc))) {
        const double disc = qb * qb - 4 * qa * qc;
        if (disc > 0) {
            const double r = std::sqrt(disc);
            // q adds two numbers of the same sign, so the digits that a difference of near equal
            // values would lose are kept; the other root follows from the product of the roots.
            const double q = -0.5 * (qb + (qb < 0 ? -r : r));
            turns[k++] = q / qa;
            if (q != 0)
                turns[k++] = qc / q;
        }
    } else if (qb != 0) {
        turns[k++] = -qc / qb;
    }
    if (k == 2 && turns[0] > turns[1])
        std::swap(turns[0], turns[1]);
    for (int i = 0; i < k; ++i)
        if (turns[i] > 0 && turns[i] < 1)
            ends[m++] = turns[i];
    ends[m] = 1;
    for (int i = 0; i < m; ++i) {
        double lo = ends[i], hi = ends[i + 1];
        double flo = f(lo), fhi = f(hi);
        // Between two turns the cubic runs one way, so equal signs at both ends mean no crossing.
        // A piece whose end just reaches the line is not cut there.
        if (flo == 0 || fhi == 0 || (flo < 0) == (fhi < 0))
            continue;
        // Newton's steps kept within the bracket, halving where one would leave it, down to
        // a billionth of a micrometre.
        double t = (lo + hi) / 2;
        for (int step = 0; step < 60; ++step) {
            const double ft = f(t);
            if (ft == 0)
                break;
            if ((ft < 0) == (flo < 0)) {
                lo = t;
                flo = ft;
            } else {
                hi = t;
            }
            if (std::fabs(ft) <= 1e-9 || hi - lo <= 1e-15)
                break;
            // A vanishing slope sends the step to infinity or to no number; both fail the range
            // test below, and the bracket is halved instead.
            const double next = t - ft / ((qa * t + qb) * t + qc);
            t = next > lo && next < hi ? next : (lo + hi) / 2;
        }
        ts[(*n)++] = t;
    }
}

// The part of one contour inside an axis rectangle, as twice its signed area in square µm,
// without a set operation. The contour is followed as lines: each curve is cut where it
// crosses the lines of the rectangle's sides, so that each piece lies within the rectangle or
// wholly beside it; a piece within adds its chord and its bulge in closed form, one beside it
// its chord only (what lies between them is beside the rectangle too). The lines are then cut
// to the rectangle's four half-planes in turn. Points are taken from the rectangle's corner,
// so that page-sized coordinates keep their digits in the products.
class RectCut {
public:
    // Resets everything a former contour left, so one object can serve many contours and keep its
    // buffers. It has to precede each contour, because twiceArea consumes the points.
    void begin(double x0, double y0, double x1, double y1) {
        ox_ = x0;
        oy_ = y0;
        w_ = x1 - x0;
        h_ = y1 - y0;
        xs_.clear();
        ys_.clear();
        bulge_ = 0;
    }
    void moveTo(double x, double y) { point(x, y); }
    void lineTo(double x, double y) { point(x, y); }
    void curveTo(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                 double dy) {
        // The curve starts at (ax, ay), which has to be the last point added already; curve adds
        // the cuts in between and the end point follows here.
        curve(ax - ox_, ay - oy_, bx - ox_, by - oy_, cx - ox_, cy - oy_, dx - ox_, dy - oy_);
        point(dx, dy);
    }
    // The walk closes at its first point.
    double twiceArea() {
        // Fewer than three chord points enclose nothing, so only the bulges remain, as with two
        // curves running out and back.
        if (xs_.size() < 3)
            return bulge_;
        if (xs_.back() != xs_[0] || ys_.back() != ys_[0]) {
            xs_.push_back(xs_[0]);
            ys_.push_back(ys_[0]);
        }
        // Each cut takes a closed polygon and leaves a closed one. Edges that come to run along a
        // side there and back cancel in the sum that follows.
        cut(Axis::X, 0, Keep::Above);
        cut(Axis::X, w_, Keep::Below);
        cut(Axis::Y, 0, Keep::Above);
        cut(Axis::Y, h_, Keep::Below);
        double s = 0;
        for (size_t i = 0; i + 1 < xs_.size(); ++i)
            s += xs_[i] * ys_[i + 1] - ys_[i] * xs_[i + 1];
        return s + bulge_;
    }

private:
    enum class Axis : bool { X, Y };
    enum class Keep : bool { Below, Above };
    std::vector<double> xs_, ys_, tx_, ty_;
    double ox_ = 0, oy_ = 0, w_ = 0, h_ = 0, bulge_ = 0;

    void point(double x, double y) {
        xs_.push_back(x - ox_);
        ys_.push_back(y - oy_);
    }

    // The points a curve (in the rectangle's frame) adds before its end, and its bulges.
    void curve(double ax, double ay, double bx, double by, double cx, double cy, double dx,
               double dy) {
        const double lx = std::min({ax, bx, cx, dx}), hx = std::max({ax, bx, cx, dx});
        const double ly = std::min({ay, by, cy, dy}), hy = std::max({ay, by, cy, dy});
        // The control points' box holds the curve. Wholly inside, it needs no cuts: the chord
        // comes in through the line list, and only the area between chord and curve is added here.
        if (lx >= 0 && hx <= w_ && ly >= 0 && hy <= h_) {
            bulge_ += cubicTerm(ax, ay, bx, by, cx, cy, dx, dy) - (ax * dy - ay * dx);
            return;
        }
        if (hx <= 0 || lx >= w_ || hy <= 0 || ly >= h_)
            return;
        // Room for the start, up to three crossings with each of the four lines, and the end: 14
        // at most.
        double ts[16];
        int n = 0;
        ts[n++] = 0;
        if (lx < 0 && hx > 0)
            crossings(ax, bx, cx, dx, 0, ts, &n);
        if (lx < w_ && hx > w_)
            crossings(ax, bx, cx, dx, w_, ts, &n);
        if (ly < 0 && hy > 0)
            crossings(ay, by, cy, dy, 0, ts, &n);
        if (ly < h_ && hy > h_)
            crossings(ay, by, cy, dy, h_, ts, &n);
        // At most three crossings a line, put in order.
        for (int i = 2; i < n; ++i)
            for (int j = i; j > 1 && ts[j - 1] > ts[j]; --j)
                std::swap(ts[j - 1], ts[j]);
        ts[n++] = 1;
        auto at = [&](double t, double p0, double p1, double p2, double p3) {
            const double u = 1 - t;
            return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
        };
        // The derivative's control values, for each piece's inner control points.
        auto slope = [&](double t, double p0, double p1, double p2, double p3) {
            const double u = 1 - t;
            return 3 * (u * u * (p1 - p0) + 2 * u * t * (p2 - p1) + t * t * (p3 - p2));
        };
        double px = ax, py = ay;
        for (int i = 0; i + 1 < n; ++i) {
            const double t0 = ts[i], t1 = ts[i + 1];
            // Two crossings at the same parameter, as through a corner of the rectangle, leave an
            // empty piece.
            if (t1 <= t0)
                continue;
            // The last piece ends on the given end point itself, not on a computed one, so no
            // rounding gap opens to the next segment.
            const double qx = i + 2 == n ? dx : at(t1, ax, bx, cx, dx);
            const double qy = i + 2 == n ? dy : at(t1, ay, by, cy, dy);
            const double mx = at((t0 + t1) / 2, ax, bx, cx, dx),
                         my = at((t0 + t1) / 2, ay, by, cy, dy);
            // No piece crosses a side's line within itself, so its middle tells for the whole
            // piece.
            if (mx >= 0 && mx <= w_ && my >= 0 && my <= h_) {
                // A piece's inner control points lie a third of its parameter length along the
                // tangent at each end. For the first half, k is 1/6, and the first control point
                // falls midway between a and b, as in halving a curve.
                const double k = (t1 - t0) / 3;
                const double c1x = px + k * slope(t0, ax, bx, cx, dx),
                             c1y = py + k * slope(t0, ay, by, cy, dy);
                const double c2x = qx - k * slope(t1, ax, bx, cx, dx),
                             c2y = qy - k * slope(t1, ay, by, cy, dy);
                bulge_ += cubicTerm(px, py, c1x, c1y, c2x, c2y, qx, qy) - (px * qy - py * qx);
            }
            // The last end point is left to curveTo, which would otherwise add it twice.
            if (i + 2 < n) {
                xs_.push_back(qx);
                ys_.push_back(qy);
            }
            px = qx;
            py = qy;
        }
    }

    // Keeps the side of the line at `at` that `keep` names, with the crossings between.
    void cut(Axis axis, double at, Keep keep) {
        tx_.clear();
        ty_.clear();
        const std::vector<double>& c = axis == Axis::X ? xs_ : ys_;
        auto inside = [&](size_t i) { return keep == Keep::Below ? c[i] <= at : c[i] >= at; };
        bool wasIn = !xs_.empty() && inside(0);
        // The last point repeats the first, so the walk goes over edges and does not emit it; the
        // polygon is closed again after the loop.
        for (size_t i = 0; i + 1 < xs_.size(); ++i) {
            const bool nextIn = inside(i + 1);
            if (wasIn) {
                tx_.push_back(xs_[i]);
                ty_.push_back(ys_[i]);
            }
            if (wasIn != nextIn) {
                // The ends lie on different sides, so the divisor is not 0. From x = 2 to x = -6
                // against 0, t is 0.25. The cut coordinate is then set to the line's own value,
                // free of rounding.
                const double t = (at - c[i]) / (c[i + 1] - c[i]);
                if (axis == Axis::X) {
                    tx_.push_back(at);
                    ty_.push_back(ys_[i] + t * (ys_[i + 1] - ys_[i]));
                } else {
                    tx_.push_back(xs_[i] + t * (xs_[i + 1] - xs_[i]));
                    ty_.push_back(at);
                }
            }
            wasIn = nextIn;
        }
        if (!tx_.empty()) {
            tx_.push_back(tx_[0]);
            ty_.push_back(ty_[0]);
        }
        xs_.swap(tx_);
        ys_.swap(ty_);
    }
};

// Twice the signed area of a whole contour, its curves in closed form.
double contourTwiceArea(const LC_Path& p) {
    // Measured from the first point, so that large page coordinates do not cost digits. A closing
    // line back to that point would add 0, so it makes no difference whether the contour repeats
    // it.
    const double ox = p.x[0], oy = p.y[0];
    double s = 0;
    for (int32_t i = 1; i < p._number;) {
        const double ax = p.x[i - 1] - ox, ay = p.y[i - 1] - oy;
        if (p.kindAt(i) == PT_CURVE && i + 2 < p._number) {
            s += cubicTerm(ax, ay, p.x[i] - ox, p.y[i] - oy, p.x[i + 1] - ox, p.y[i + 1] - oy,
                           p.x[i + 2] - ox, p.y[i + 2] - oy);
            i += 3;
        } else {
            s += ax * (p.y[i] - oy) - ay * (p.x[i] - ox);
            i += 1;
        }
    }
    return s;
}

// The box of a contour's points, control points included: it holds the curves.
void hullOf(const LC_Path& p, double* x0, double* y0, double* x1, double* y1) {
    int32_t lx = p.x[0], hx = p.x[0], ly = p.y[0], hy = p.y[0];
    for (int32_t i = 1; i < p._number; ++i) {
        lx = std::min(lx, p.x[i]);
        hx = std::max(hx, p.x[i]);
        ly = std::min(ly, p.y[i]);
        hy = std::max(hy, p.y[i]);
    }
    *x0 = lx, *y0 = ly, *x1 = hx, *y1 = hy;
}

// Twice the area of a contour's part inside the rectangle, by the sign of its walk; `hull`
// is the box of its points.
double contourTwiceAreaIn(RectCut& cut, const LC_Path& p, const ObjRect& hull, const ObjRect& r) {
    // A contour wholly within the rectangle needs no cutting.
    if (hull.x0 >= r.x0 && hull.x1 <= r.x1 && hull.y0 >= r.y0 && hull.y1 <= r.y1)
        return contourTwiceArea(p);
    cut.begin(r.x0, r.y0, r.x1, r.y1);
    cut.moveTo(p.x[0], p.y[0]);
    for (int32_t i = 1; i < p._number;) {
        if (p.kindAt(i) == PT_CURVE && i + 2 < p._number) {
            cut.curveTo(p.x[i - 1], p.y[i - 1], p.x[i], p.y[i], p.x[i + 1], p.y[i + 1],
                        p.x[i + 2], p.y[i + 2]);
            i += 3;
        } else {
            cut.lineTo(p.x[i], p.y[i]);
            i += 1;
        }
    }
    return cut.twiceArea();
}

// One closed item that meets the rectangle: its box or its contour, and its nesting rank.
struct CoverItem {
    // Either the box or the path is set. Both pointers are borrowed from the graphic's items, so
    // an entry must not be used beyond the coverage call that made it.
    const ObjBox* box = nullptr;
    LC_Path* path = nullptr;
    ObjRect hull;
    int32_t rank = 1;
};

// Whether item `inner` lies inside item `outer` (neither crossing the other, as the items of a
// normalised outline): an anchor of the inner one not on the outer's line decides.
bool liesInside(const CoverItem& inner, const CoverItem& outer) {
    // Answers 0 for inside, 1 for outside and 2 for on the line; the path's locatePoint is read
    // the same way.
    auto locate = [&](double x, double y) {
        if (outer.box) {
            const double x0 = outer.box->xMin(), x1 = outer.box->xMax();
            const double y0 = outer.box->yMin(), y1 = outer.box->yMax();
            if (x > x0 && x < x1 && y > y0 && y < y1)
                return 0;
            return x < x0 || x > x1 || y < y0 || y > y1 ? 1 : 2;
        }
        return outer.path->locatePoint(int32_t(std::lround(x)), int32_t(std::lround(y)));
    };
    if (inner.box) {
        const double xs[2] = {inner.box->xMin(), inner.box->xMax()};
        const double ys[2] = {inner.box->yMin(), inner.box->yMax()};
        for (double x : xs)
            for (double y : ys)
                if (const int at = locate(x, y); at != 2)
                    return at == 0;
        // Every corner lies on the outer item's line, as with two equal boxes; neither then counts
        // as inside the other.
        return false;
    }
    for (int32_t i = 0; i < inner.path->_number; ++i) {
        // Control points are skipped because they may lie off the contour, even outside the item
        // that holds it.
        if (inner.path->kindAt(i) == PT_CURVE)
            continue;
        if (const int at = locate(inner.path->x[i], inner.path->y[i]); at != 2)
            return at == 0;
    }
    return false;
}

} // namespace

double ObjGraphic::coverage(const ObjRect& r) {
    if (!_bounds)
        return 0;
    // A single item that encloses the rectangle covers it fully, which spares the area sums.
    if (_bounds->x0 < r.x0 - 0.001 && _bounds->y0 < r.y0 - 0.001 && _bounds->x1 > r.x1 + 0.001 &&
        _bounds->y1 > r.y1 + 0.001 && containsRect(r, 0.001))
        return 1;
    const double ra = (r.x1 - r.x0) / 1000 * ((r.y1 - r.y0) / 1000);
    if (ra <= 0)
        return 0;
    // The closed items whose boxes meet the rectangle; open items cover nothing.
    std::vector<CoverItem>& items = threadOwned<std::vector<CoverItem>>();
    items.clear();
    bool arcs = false;
    forItems(_items, [&](ObjGeom* g, int32_t) {
        if (arcs || !g->isClosed())
            return;
        CoverItem c;
        double x0, y0, x1, y1;
        if (const ObjBox* b = dynamic_cast<const ObjBox*>(g)) {
            c.box = b;
            x0 = b->xMin(), y0 = b->yMin(), x1 = b->xMax(), y1 = b->yMax();
        } else if (const ObjPath* p = dynamic_cast<const ObjPath*>(g); p && p->valid()) {
            c.path = p->path();
            if (c.path->hasArcs() || c.path->_number < 3) {
                // One arc anywhere sends the whole question to the kernel, since the closed forms
                // here know only lines and cubics. Contours of fewer than three points without
                // arcs are left out.
                arcs = arcs || c.path->hasArcs();
                return;
            }
            // The control points' box: the contour's own box is measured on its flattening.
            hullOf(*c.path, &x0, &y0, &x1, &y1);
        } else {
            return;
        }
        // Boxes that merely share an edge have no common area.
        if (x1 <= r.x0 || x0 >= r.x1 || y1 <= r.y0 || y0 >= r.y1)
            return;
        c.hull = ObjRect(x0, y0, x1, y1);
        items.push_back(c);
    });
    if (arcs)
        return kernelCoverage(r);
    // The items' own nesting ranks them, as the kernel's intersection ranked them: one inside
    // an odd number of others is a hole, whatever ranks the graphic keeps beside its items.
    // Only items whose boxes meet the rectangle can hold one that does.
    if (items.size() > 1)
        for (CoverItem& c : items)
            for (const CoverItem& o : items)
                if (&o != &c && liesInside(c, o))
                    ++c.rank;
    RectCut& cut = threadOwned<RectCut>();
    double sum = 0;
    for (const CoverItem& c : items) {
        double a;
        if (c.box) {
            const double w = std::min(c.box->xMax(), r.x1) - std::max(c.box->xMin(), r.x0);
            const double h = std::min(c.box->yMax(), r.y1) - std::max(c.box->yMin(), r.y0);
            // Doubled, to match the twice-area that the contours return.
            a = w > 0 && h > 0 ? 2 * w * h : 0;
        } else {
            a = std::fabs(contourTwiceAreaIn(cut, *c.path, c.hull, r));
        }
        // The areas carry no sign of their own, so the rank alone decides between adding and
        // subtracting.
        sum += c.rank % 2 == 1 ? a : -a;
    }
    // Halves the sum and turns square µm into square millimetres. Over a rectangle of 2000 by 1000
    // µm, a box covering half gives 2e6 / 2e6 / 2 = 0.5. The clamp takes up rounding at either
    // end.
    return std::clamp(sum / 2e6 / ra, 0.0, 1.0);
}

// Needs bounds and a rectangle with a positive area, both of which coverage has checked before
// calling.
double ObjGraphic::kernelCoverage(const ObjRect& r) {
    const double ra = (r.x1 - r.x0) / 1000 * ((r.y1 - r.y0) / 1000);
    MemPool pool = scratchPool();
    ObjRef<ObjGraphic> rg = ObjRef<ObjGraphic>::adopt(new ObjGraphic(r));
    LC_PathSet* a = pool.buffer ? toPathSet(&pool, ObjGraphic::OpenItems::LeftOut) : nullptr;
    LC_PathSet* b = a ? rg->toPathSet(&pool, ObjGraphic::OpenItems::LeftOut) : nullptr;
    LC_PathSet* out = nullptr;
    if (a && b && a->combine(*b, LC_PathSet::kIntersect, &out, &pool) == 0)
        return out ? std::min(1.0, out->area(LC_PathSet::AreaForm::Signed) / ra) : 0;
    // When the kernel gives no result, the overlap of the bounding box with the rectangle serves
    // as an estimate; it counts holes and empty corners as covered.
    ObjRect c(*_bounds);
    if (!c.intersect(r))
        return 0;
    return std::min(1.0, (c.x1 - c.x0) / 1000 * ((c.y1 - c.y0) / 1000) / ra);
}
