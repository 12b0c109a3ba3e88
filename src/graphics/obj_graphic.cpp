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
#include "graphics/clear_of_shape.h"
#include "graphics/engine_version.h"
#include "graphics/obj_box.h"
#include "graphics/obj_path.h"
#include "graphics/path_set_key.h"
#include "graphics/scanline_list.h"

namespace {

// Walks the items of a list in order.
template <typename F>
void forItems(const ObjList& items, F f) {
    const PtrList& l = const_cast<ObjList&>(items).ptrList();
    int32_t i = 0;
    for (PtrNode* n = l.first; n->item; n = n->next)
        f(static_cast<ObjGeom*>(n->item), i++);
}

} // namespace

ObjGraphic::ObjGraphic() = default;

ObjGraphic::ObjGraphic(const ObjGraphic& source, ItemCopy items) {
    appendFrom(const_cast<ObjGraphic&>(source), {.items = items});
}

ObjGraphic::ObjGraphic(LC_PathSet& set, Ranks ranks) {
    if (set.count > 0) {
        int32_t x0, y0, x1, y1;
        set.bounds(&x0, &y0, &x1, &y1);
        _bounds = new ObjRect(x0, y0, x1, y1);
    }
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
        int32_t end = n;
        if (closed && n >= 2 && p.kindAt(n - 2) != PT_CURVE)
            end = n - 1; // the closing line is the close code
        code(PATH_MOVE);
        pt(p.x[0], p.y[0]);
        for (int32_t i = 1; i < end;) {
            if (p.kindAt(i) == PT_CURVE && i + 2 < n) {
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

void ObjGraphic::translate(double dx, double dy) {
    forItems(_items, [&](ObjGeom* item, int32_t) { item->translate(&dx, &dy); });
    if (_bounds) {
        _bounds->x0 += dx, _bounds->x1 += dx;
        _bounds->y0 += dy, _bounds->y1 += dy;
    }
}

int32_t ObjGraphic::removeTinyItems(double limit) {
    int32_t removed = 0;
    PtrList& l = _items.ptrList();
    for (l.cursor = l.first; l.cursor->item;) {
        const double a = static_cast<ObjGeom*>(l.cursor->item)->area();
        if (a > -limit && a < limit) {
            _items.removeCurrent(CursorTo::Following);
            ++removed;
        } else {
            l.cursor = l.cursor->next;
        }
    }
    if (removed)
        _ranks.clear();
    return removed;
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
    const bool keepRanks = mergeRanks && hasRanks() && other.hasRanks();
    if (copy == ItemCopy::Cloned) {
        forItems(other._items, [&](ObjGeom* item, int32_t) {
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
        p->_rank = 0;
        p->_enclosing = nullptr;
        if (!set->append(p)) {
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
        if (!any)
            u = r;
        else
            u.unite(r);
        any = true;
    });
    return any;
}

} // namespace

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
        if (!item->transform(t, cleanUp)) {
            ObjRef<ObjPath> p = ObjRef<ObjPath>::adopt(item->asPath(ItemCopy::Cloned));
            if (p) {
                p->transform(t, cleanUp);
                ObjRef<ObjBox> box = ObjRef<ObjBox>::adopt(p->asBox(ItemCopy::Shared));
                ObjGeom* replacement = box ? static_cast<ObjGeom*>(box.get()) : p.get();
                replacement->Retain();
                l.cursor->item = replacement;
                Object::Release(item);
                item = replacement;
            }
        }
        const double a = item->area();
        if (empties == EmptyItems::Dropped && item->isClosed() && a > -1e-4 && a < 1e-4) {
            _items.removeCurrent(CursorTo::Following);
            if (!_ranks.empty())
                _ranks.erase(_ranks.begin() + index);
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
    dropBounds();
    _bounds = new ObjRect(u);
}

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
    bool inside = false;
    forItems(_items, [&](ObjGeom* item, int32_t) {
        if (item->containsPoint(&x, &y, tol))
            inside = !inside;
    });
    return inside;
}

double ObjGraphic::distanceTo(double x, double y) {
    double best = std::numeric_limits<double>::infinity();
    forItems(_items,
             [&](ObjGeom* item, int32_t) { best = std::min(best, item->distanceTo(&x, &y)); });
    return best;
}

bool ObjGraphic::touchesRect(const ObjRect& r, double d) {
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
    if (!(_bounds->x0 < r.x0 - 0.001 && _bounds->y0 < r.y0 - 0.001 && _bounds->x1 > r.x1 + 0.001 &&
          _bounds->y1 > r.y1 + 0.001))
        return answer;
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
    if (_bounds && itemCount() >= 2 && other.isText()) {
        ObjRef<ObjRect> ob = ObjRef<ObjRect>::adopt(other.getBounds());
        if (!ob)
            return false;
        const ObjRect& a = *_bounds;
        if (!(a.x0 <= ob->x1 + d && a.x1 >= ob->x0 - d && a.y0 <= ob->y1 + d && a.y1 >= ob->y0 - d))
            return false;
        computeRanks();
        return touchesRect(*ob, d);
    }
    return ObjMask::isNear(other, d);
}

bool ObjGraphic::nearProbe(NearProbe& probe) {
    // One item at most: isNear's text case wants two, and a single item's box goes into the
    // list of a window exactly when it passes the window test (probesNear).
    if (!_bounds || itemCount() > 1)
        return false;
    MemPool pool = scratchPool();
    if (!pool.buffer)
        return false;
    PtrList list(&pool);
    const int32_t everywhere[4] = {INT32_MIN + 1, INT32_MIN + 1, INT32_MAX - 1, INT32_MAX - 1};
    const bool ok = collectBoxes(everywhere, list, &pool);
    if (ok) {
        probe.x0 = _bounds->x0, probe.y0 = _bounds->y0;
        probe.x1 = _bounds->x1, probe.y1 = _bounds->y1;
        probe.hasBox = list.first->item != nullptr;
        if (probe.hasBox)
            std::copy_n(static_cast<const int32_t*>(list.first->item), 4, probe.box);
    }
    list.clear();
    return ok;
}

bool ObjGraphic::collectBoxes(const int32_t window[4], PtrList& list, MemPool* pool) {
    bool ok = true;
    forItems(_items, [&](ObjGeom* item, int32_t i) {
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
            first = false;
        } else if (std::abs(b - w) > 20) {
            agree = false;
        }
    });
    return agree ? w : 0;
}

ObjGraphic* ObjGraphic::toGraphic(OutlineJoin join) {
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
    list->x1 = int32_t(roundAway(window.x1 * s / 10000)) - 1;
    list->y1 = int32_t(roundAway(window.y1 * s / 10000)) - 1;
    list->shapes =
        static_cast<ScanShape*>(std::calloc(size_t(std::max(1, itemCount())), sizeof(ScanShape)));
    if (!list->shapes) {
        std::free(list);
        return nullptr;
    }
    const ObjRect shifted(window.x0 - tx, window.y0 - ty, window.x1 - tx, window.y1 - ty);
    forItems(_items, [&](ObjGeom* item, int32_t) {
        if (!(std::abs(item->area()) > minItemArea))
            return;
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(item->getBounds());
        if (!b)
            return;
        ObjRect c(*b);
        if (!c.intersect(shifted))
            return;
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
    if (std::abs(B - A2) <= 0.01 || B >= 0.98 * A2)
        return std::abs(B - A1) <= 0.01 || B >= 0.98 * A1 ? 3 : 2;
    return B <= 0.01 ? 0 : 1;
}

double ObjGraphic::closedArea() const {
    MemPool pool = scratchPool();
    LC_PathSet* a = pool.buffer ? toPathSet(&pool, ObjGraphic::OpenItems::LeftOut) : nullptr;
    return a ? a->area(LC_PathSet::AreaForm::Signed) : 0;
}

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

// The share of a rectangle a graphic covers, kept by its operands as the kernel reads them:
// a layer's colour seen through overprinting layers asks the same outline over the same
// rectangle for one partner after another.
class CoverageMemo {
public:
    // The key of the two operands and the rectangle; false when they cannot have one.
    bool keyOf(const LC_PathSet& a, const LC_PathSet& b, const ObjRect& r) {
        key_.clear();
        if (!key_.addSet(a, kMaxPoints) || !key_.addSet(b, kMaxPoints))
            return false;
        const double box[4] = {r.x0, r.y0, r.x1, r.y1};
        key_.addDoubles(box, 4);
        slot_ = key_.slotOf(kSlotBits);
        return true;
    }
    bool find(double* value) const {
        const Entry& e = entries_[slot_];
        if (!e.used || e.key != key_.words())
            return false;
        *value = e.value;
        return true;
    }
    void keep(double value) {
        Entry& e = entries_[slot_];
        e.key = key_.words();
        e.value = value;
        e.used = true;
    }

private:
    static constexpr int kSlotBits = 13;
    // Discs, boxes and strokes' outlines; larger outlines are asked too seldom to keep.
    static constexpr int32_t kMaxPoints = 256;
    struct Entry {
        std::vector<int32_t> key;
        double value = 0;
        bool used = false;
    };
    PathSetKey key_;
    uint32_t slot_ = 0;
    Entry entries_[1u << kSlotBits];
};

} // namespace

double ObjGraphic::coverage(const ObjRect& r) {
    if (!_bounds)
        return 0;
    if (_bounds->x0 < r.x0 - 0.001 && _bounds->y0 < r.y0 - 0.001 && _bounds->x1 > r.x1 + 0.001 &&
        _bounds->y1 > r.y1 + 0.001 && containsRect(r, 0.001))
        return 1;
    const double ra = (r.x1 - r.x0) / 1000 * ((r.y1 - r.y0) / 1000);
    if (ra <= 0)
        return 0;
    // An outline clear of the rectangle meets it nowhere, as the kernel would find.
    if (ClearOfShape(r, 2.5).of(*this))
        return 0;
    MemPool pool = scratchPool();
    ObjRef<ObjGraphic> rg = ObjRef<ObjGraphic>::adopt(new ObjGraphic(r));
    LC_PathSet* a = pool.buffer ? toPathSet(&pool, ObjGraphic::OpenItems::LeftOut) : nullptr;
    LC_PathSet* b = a ? rg->toPathSet(&pool, ObjGraphic::OpenItems::LeftOut) : nullptr;
    CoverageMemo& memo = threadOwned<CoverageMemo>();
    const bool keyed = a && b && memo.keyOf(*a, *b, r);
    double kept;
    if (keyed && memo.find(&kept))
        return kept;
    LC_PathSet* out = nullptr;
    if (a && b && a->combine(*b, LC_PathSet::kIntersect, &out, &pool) == 0) {
        const double v = out ? std::min(1.0, out->area(LC_PathSet::AreaForm::Signed) / ra) : 0;
        if (keyed)
            memo.keep(v);
        return v;
    }
    ObjRect c(*_bounds);
    if (!c.intersect(r))
        return 0;
    return std::min(1.0, (c.x1 - c.x0) / 1000 * ((c.y1 - c.y0) / 1000) / ra);
}
