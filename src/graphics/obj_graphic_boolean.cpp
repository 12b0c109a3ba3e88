// Boolean combination of filled graphics: shortcuts for rectangles and disjoint boxes, the
// interaction window, the kernel with its retry ladder (larger pool, scaled coordinates) and the
// raster route as the last rung.
#include "graphics/obj_graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"
#include "geometry/thread_scratch.h"
#include "graphics/engine_version.h"
#include "graphics/obj_box.h"
#include "graphics/path_set_key.h"
#include "graphics/raster_route.h"
#include "pdf/doc/content_buffer.h"

namespace {

// Fills missing bounds from the items and leaves them on the graphic. The operators call this
// before withinRect, which reads bounds() without filling it in and answers false when there is
// none.
ObjRect boundsOf(ObjGraphic& g) {
    if (!g.bounds())
        g.boundsFromItems();
    return g.bounds() ? *g.bounds() : ObjRect();
}

// b lies within the single rectangle item of a (with 2.5 µm to spare).
bool withinRect(ObjGraphic& a, ObjGraphic& b) {
    // The comparisons are strict: with A.x0 = 100, B.x0 = 98 gives 100.5 > 100 and passes, while
    // B.x0 = 97.5 gives 100 > 100 and fails. b may thus stick out by less than 2.5 on a side.
    if (!a.isRectangle() || !a.bounds() || !b.bounds())
        return false;
    const ObjRect& A = *a.bounds();
    const ObjRect& B = *b.bounds();
    return B.x0 + 2.5 > A.x0 && B.y0 + 2.5 > A.y0 && B.x1 - 2.5 < A.x1 && B.y1 - 2.5 < A.y1;
}

bool unionIsRect(const ObjRect& A, const ObjRect& B) {
    const double t = 2.5;
    if (std::abs(A.x0 - B.x0) <= t && std::abs(A.x1 - B.x1) <= t && A.y0 <= B.y1 + t &&
        A.y1 >= B.y0 - t)
        return true;
    if (std::abs(A.y0 - B.y0) <= t && std::abs(A.y1 - B.y1) <= t && A.x0 <= B.x1 + t &&
        A.x1 >= B.x0 - t)
        return true;
    auto strictly = [t](const ObjRect& o, const ObjRect& i) {
        return o.x0 < i.x0 - t && o.y0 < i.y0 - t && o.x1 > i.x1 + t && o.y1 > i.y1 + t;
    };
    return strictly(A, B) || strictly(B, A);
}

// Both operands split by the window they overlap in: the kernel sees only the parts inside it.
struct WindowSplit {
    // The member initialisers run before the constructor body, so splitByWindow is handed four
    // empty graphics. The parts hold the same item pointers as the operands, not clones.
    ObjRef<ObjGraphic> aOut = fresh(), aIn = fresh(), bOut = fresh(), bIn = fresh();
    WindowSplit(ObjGraphic& a, ObjGraphic& b, const ObjRect& window) {
        a.splitByWindow(*aOut, *aIn, window);
        b.splitByWindow(*bOut, *bIn, window);
    }
    static ObjRef<ObjGraphic> fresh() { return ObjRef<ObjGraphic>::adopt(new ObjGraphic()); }
};

// ObjRect's constructor orders its corners; the window needs them as computed.
struct Window {
    double x0, y0, x1, y1;
};

Window windowOf(const ObjRect& a, const ObjRect& b) {
    return {std::max(a.x0 - 2.5, b.x0), std::max(a.y0 - 2.5, b.y0), std::min(a.x1 + 2.5, b.x1),
            std::min(a.y1 + 2.5, b.y1)};
}

// Test this before building an ObjRect from the window, as ordered corners would make an inverted
// window look like a real one. A box of zero width or height also gives an empty window here.
bool nonEmpty(const Window& w) {
    return w.x1 - 0.001 > w.x0 && w.y1 - 0.001 > w.y0;
}

// Every item of g meets the window, so that the kernel may read g where it would read the
// part of g that the window split gives it: the same items in the same order, the same ranks,
// and bounds that are the items' own (the split's part takes its bounds from its items). A
// graphic of several items without ranks is left to the split, since measuring its area with
// holes would rank it.
bool wholeInWindow(ObjGraphic& g, const ObjRect& w) {
    if (g.itemCount() == 0 || (g.itemCount() >= 2 && !g.hasRanks()) || !g.bounds())
        return false;
    ObjRect u, b;
    bool any = false;
    // The list ends at a node whose item is null, not at a null node.
    for (PtrNode* n = g.items().ptrList().first; n->item; n = n->next) {
        // The comparisons are negated rather than reversed so that a NaN coordinate also fails
        // them and sends the graphic to the split.
        if (!static_cast<ObjGeom*>(n->item)->boundsInto(b) || !(b.x0 <= w.x1 + 0.001) ||
            !(b.x1 >= w.x0 - 0.001) || !(b.y0 <= w.y1 + 0.001) || !(b.y1 >= w.y0 - 0.001))
            return false;
        if (!any)
            u = b;
        else
            u.unite(b);
        any = true;
    }
    // Compared exactly on purpose: stored bounds that are even slightly wider than the items would
    // differ from those the split computes, and the kernel picks its precision by the bounds.
    const ObjRect& k = *g.bounds();
    return k.x0 == u.x0 && k.y0 == u.y0 && k.x1 == u.x1 && k.y1 == u.y1;
}

void scaleGraphic(ObjGraphic& g, double f, EmptyItems empties) {
    ObjTrfm t;
    t.scale(0, 0, f, f, ObjTrfm::Applied::After);
    // The stored bounds belong to the old scale, so they go before the transform and are rebuilt
    // from the scaled items after it.
    g.dropBounds();
    g.transform(t, empties);
    g.updateBounds();
}

// A cutter on the finer grid: a single contour that normalisation leaves as its own contour
// keeps its scaled, normalised form, keyed by the contour as the graphic gave it. On a crowded
// page's trap run seven in ten cutters that go to the finer grid were met there before, and a
// scale and a normalisation cost far more than the comparison. What is kept is all the state
// the two leave in the contour, so a kept form stands for them exactly.
class FineCutters {
public:
    // The contour of a one-contour set as the key of its kept form; false for a set that
    // cannot have one (several contours, arcs, cut tables, point records, links).
    bool keyOf(const LC_PathSet& s) {
        // Sets the key and slot that apply and keep use later, so it has to run first and on the
        // unscaled contour. When it returns false, neither of the other two may be called for this
        // set.
        key_.clear();
        if (s.count != 1 || !key_.addContour(*static_cast<LC_Path*>(s.first->item), kMaxPoints))
            return false;
        slot_ = key_.slotOf(kSlotBits);
        return true;
    }
    // Puts the kept form of the key into the set's contour (after its nesting was reset);
    // false when none is kept or the contour has no room for it.
    bool apply(LC_PathSet& s) const {
        // Different contours can share a slot, so the whole key is compared and not just the slot
        // number.
        const Form& f = forms_[slot_];
        if (!f.used || f.key != key_.words())
            return false;
        LC_Path& p = *static_cast<LC_Path*>(s.first->item);
        // The form is written into the arrays the contour already has: they need room for its
        // points, and both or neither must carry a typ array. All checks come before the first
        // write, so a refusal leaves the contour untouched for the ordinary scaling.
        if (p._max < f.number || (!p.typ) != f.typ.empty())
            return false;
        std::copy(f.x.begin(), f.x.end(), p.x);
        std::copy(f.y.begin(), f.y.end(), p.y);
        std::copy(f.typ.begin(), f.typ.end(), p.typ);
        p._number = f.number;
        p._encl_area = f.box;
        p._area = f.area;
        p._rank = f.rank;
        return true;
    }
    // Keeps the set's contour, scaled and normalised in place, as the key's form.
    void keep(const LC_PathSet& s) {
        if (s.count != 1)
            return;
        const LC_Path& p = *static_cast<LC_Path*>(s.first->item);
        // A form records points, typ, box, area and rank. A contour carrying anything beyond that,
        // such as arc data or a link to an enclosing contour, could not be restored in full and is
        // not kept.
        if (p.xc || p._table || p._ptinfo || p._enclosing || p._number <= 0 ||
            p._number > kMaxPoints)
            return;
        // There is one form per slot, and a new one replaces whatever was there. The key stored
        // with it is still the one keyOf took before scaling.
        Form& f = forms_[slot_];
        const int32_t n = p._number;
        f.key = key_.words();
        f.number = n;
        f.x.assign(p.x, p.x + n);
        f.y.assign(p.y, p.y + n);
        if (p.typ)
            f.typ.assign(p.typ, p.typ + n);
        else
            f.typ.clear();
        f.box = p._encl_area;
        f.area = p._area;
        f.rank = p._rank;
        f.used = true;
    }

private:
    // 12 bits give 4096 slots. At 256 points, x, y and typ take 256 * (4 + 4 + 2) = 2560 bytes, so
    // about 10 MB for all slots before the keys are counted.
    static constexpr int kSlotBits = 12;
    static constexpr uint32_t kSlots = 1u << kSlotBits;
    // Cutters are boxes, discs, glyphs and strokes' pieces; a bound on what a slot holds keeps
    // the whole within a few tens of megabytes however large the contours a document brings.
    static constexpr int32_t kMaxPoints = 256;
    struct Form {
        std::vector<int32_t> key, x, y;
        std::vector<int16_t> typ;
        int32_t number = 0;
        GeoBox box{1, 1, 0, 0};
        double area = 0;
        int32_t rank = 0;
        bool used = false;
    };
    // The key and slot carry over from keyOf to apply and keep; another keyOf in between would
    // file the form under the wrong contour.
    PathSetKey key_;
    uint32_t slot_ = 0;
    Form forms_[kSlots];
};
} // namespace

// Shares the items out by whether their boxes meet w, with 0.001 of slack, keeping their order on
// both sides. An item that has no bounds goes outside, and so past the kernel.
void ObjGraphic::splitByWindow(ObjGraphic& outside, ObjGraphic& inside, const ObjRect& w) {
    std::vector<int32_t> inRanks, outRanks;
    int32_t i = 0;
    for (PtrNode* n = _items.ptrList().first; n->item; n = n->next, ++i) {
        auto* item = static_cast<ObjGeom*>(n->item);
        ObjRect b;
        const bool meets = item->boundsInto(b) && b.x0 <= w.x1 + 0.001 && b.x1 >= w.x0 - 0.001 &&
                           b.y0 <= w.y1 + 0.001 && b.y1 >= w.y0 - 0.001;
        ObjGraphic& side = meets ? inside : outside;
        side.items().Add(item);
        // i advances together with n, so each item takes its own rank to the side it lands on.
        if (hasRanks())
            (meets ? inRanks : outRanks).push_back(ranks()[size_t(i)]);
    }
    inside._ranks = inside.itemCount() ? inRanks : std::vector<int32_t>();
    outside._ranks = outside.itemCount() ? outRanks : std::vector<int32_t>();
    inside.boundsFromItems();
    outside.boundsFromItems();
    // When all items went to one side and none of them gave bounds, that side gets its own copy of
    // the bounds of the whole graphic.
    if (_bounds) {
        if (inside.itemCount() == 0 && !outside._bounds)
            outside._bounds = new ObjRect(*_bounds);
        if (outside.itemCount() == 0 && !inside._bounds)
            inside._bounds = new ObjRect(*_bounds);
    }
}

// Removes items whose boxes lie wholly beyond r and returns how many went. Items without bounds
// stay, unlike in splitByWindow, which counts them as outside.
int32_t ObjGraphic::removeItemsOutside(const ObjRect& r) {
    const int32_t removed = removeItemsWhere([&r](ObjGeom* item) {
        ObjRect b;
        return item->boundsInto(b) && (b.x0 > r.x1 + 0.001 || b.x1 < r.x0 - 0.001 ||
                                       b.y0 > r.y1 + 0.001 || b.y1 < r.y0 - 0.001);
    });
    if (removed)
        updateBounds();
    return removed;
}

// Runs op on pool copies of both operands as path sets and builds a new graphic from the result.
// Code 0 with *out null means an empty result, so callers must check both. All scaling happens on
// the sets, so the operands keep their coordinates for a second run.
int ObjGraphic::kernelBooleanOp(ObjGraphic& other, Combine op, ObjGraphic** out,
                                Precision precision) {
    *out = nullptr;
    if (contentBufferSize() == 0)
        reserveContentBuffer(CONTENT_BUFFER_STEP);
    MemPool pool = scratchPool();
    ObjRect ba = boundsOf(*this), bb = boundsOf(other);
    bool exact = precision == Precision::Precise;
    auto tiny = [](const ObjRect& r) { return r.x1 - r.x0 <= 1000 && r.y1 - r.y0 <= 1000; };
    // Small operands go to the finer grid even at standard precision: a box of 800 by 900 counts
    // as tiny, one of 800 by 1200 does not. The areas come last in the condition, so they are
    // measured only when neither box is tiny.
    if (!exact && (tiny(ba) || tiny(bb) || area(Holes::Subtracted) < 0.5 ||
                   other.area(Holes::Subtracted) < 0.5))
        exact = true;
    int code = 0;
    GeometryTestHooks& hooks = geometryTestHooks();
    // Lets tests force a failure: with troubleCalls 1 and troubleCode 2, the first kernel call
    // reports 2 and the scaled retry in booleanOp then runs for real. It returns ahead of the pool
    // retry, so a forced 1 or 6 does not grow the buffer.
    if (hooks.troubleCalls > 0) {
        --hooks.troubleCalls;
        return hooks.troubleCode;
    }
    LC_PathSet* a = pool.buffer ? toPathSet(&pool, ObjGraphic::OpenItems::LeftOut) : nullptr;
    LC_PathSet* b = a ? other.toPathSet(&pool, ObjGraphic::OpenItems::LeftOut) : nullptr;
    // Normalising may put another set in b's place; this remembers the original to tell the two
    // cases apart.
    LC_PathSet* const cutterSet = b;
    // A missing set is treated as a full pool, so it leads to the retry with a larger buffer
    // below.
    if (!a || !b) {
        code = 1;
    } else {
        if (!exact && engineVersion() >= 56 && (a->isSliver(20) || b->isSliver(20)))
            exact = true;
        bool scaled = false;
        // Both sets must be scalable by 20, since they have to share one grid. If either is not,
        // the operation runs at the original coordinates and skips normalisation.
        if (exact && a->canScale(20) && b->canScale(20)) {
            FineCutters& cutters = threadOwned<FineCutters>();
            // The key has to be taken before b is scaled, because it describes the contour as the
            // graphic gave it.
            const bool keyed = cutters.keyOf(*b);
            a->scale(20);
            a->resetNesting();
            b->resetNesting();
            // A kept form replaces both the scaling and the normalisation of b. If there is none,
            // b is still unscaled at this point and takes the ordinary way.
            const bool kept = keyed && cutters.apply(*b);
            if (!kept) {
                b->scale(20);
                b->resetNesting();
            }
            scaled = true;
            // Loops over the addresses of a and b so that a resolved set can take the place of the
            // one it came from.
            for (LC_PathSet** s : {&a, &b}) {
                if (kept && *s == b)
                    continue;
                LC_PathSet* resolved = nullptr;
                code = (*s)->normalize(&resolved, &pool);
                if (code != 0)
                    break;
                if (resolved)
                    *s = resolved;
            }
            // Keeps the form only if b is still its original set. A set that normalisation
            // replaced no longer has its result in its own contour, which is all that apply can
            // restore.
            if (code == 0 && keyed && !kept && b == cutterSet)
                cutters.keep(*b);
        }
        LC_PathSet* r = nullptr;
        if (code == 0)
            code = a->combine(*b, op, &r, &pool);
        if (code == 0 && r && scaled) {
            // Equal counts are taken to mean that the contours came through uncut: a 4-point and a
            // 5-point path giving 2 paths with 9 points skip the clean-up. Any other count can
            // include slivers from the finer grid.
            const int32_t paths = a->count + b->count;
            const int32_t points = a->pointCount() + b->pointCount();
            r->scale(1.0 / 20);
            if (r->count != paths || r->pointCount() != points) {
                LC_PathSet* slivers = newPoolSet(&pool);
                if (!slivers) {
                    code = 1;
                } else {
                    // Moves on to clean up at the original scale, after r was scaled back, and
                    // gathers what it cuts away in slivers. From engine version 56 on these are
                    // widened and united with the result again, so that thin parts do not vanish.
                    r->cleanUp(0, slivers, LC_Path::CollectCuts::Always);
                    if (engineVersion() >= 56 && slivers->count > 0) {
                        LC_PathSet* x = nullptr;
                        code =
                            slivers->offsetPaths(24, 24, LC_Path::LeftSide::On,
                                                 LC_Path::RightSide::On, 1, 1.0, 2, 2, &x, &pool);
                        if (code == 0 && x && x->count > 0) {
                            if (r->count == 0) {
                                r = x;
                            } else {
                                LC_PathSet* u = nullptr;
                                r->resetNesting();
                                x->resetNesting();
                                // This code is held apart from the main one: if uniting the
                                // slivers fails or gives nothing, r stands as it is and the
                                // operation still succeeds.
                                const int c = r->combine(*x, LC_PathSet::kUnion, &u, &pool);
                                if (c == 0 && u && u->count > 0)
                                    r = u;
                            }
                        }
                    }
                }
            }
        }
        if (code == 0 && r && r->count > 0) {
            auto* g = new ObjGraphic(*r, Ranks::FromSet);
            *out = g;
        }
    }
    // A full pool (1), or crossings beyond what it could hold as cut points (6): again in a
    // larger one while the buffer may grow; beyond that the code stands at once.
    if (code == 1 || code == 6) {
        // The new call takes a new pool and builds both sets again, since the old ones may already
        // be scaled or cut. The recursion ends when the buffer can no longer grow.
        if (growScratchBuffer())
            return kernelBooleanOp(other, op, out, precision);
    }
    if (contentBufferSize() == 0)
        reserveContentBuffer(CONTENT_BUFFER_STEP);
    return code;
}

// Tries the cheap answers first and runs the kernel only on items near the overlap. If 3 of 100
// items in this graphic meet the window, the kernel sees those 3 and the other 97 are appended
// unchanged.
int ObjGraphic::unionOp(ObjGraphic& other, ObjGraphic** out, ItemCopy thisItems,
                        ItemCopy otherItems, Precision precision) {
    *out = nullptr;
    const ObjRect A = boundsOf(*this), B = boundsOf(other);
    if (withinRect(*this, other)) {
        *out = new ObjGraphic(*this, thisItems);
        return 0;
    }
    if (withinRect(other, *this)) {
        *out = new ObjGraphic(other, otherItems);
        return 0;
    }
    if (isRectangle() && other.isRectangle() && unionIsRect(A, B)) {
        *out = new ObjGraphic(ObjRect(std::min(A.x0, B.x0), std::min(A.y0, B.y0),
                                      std::max(A.x1, B.x1), std::max(A.y1, B.y1)));
        return 0;
    }
    const Window w = windowOf(A, B);
    if (!nonEmpty(w)) {
        *out = new ObjGraphic(*this, thisItems);
        (*out)->appendFrom(other, {.items = otherItems, .mergeRanks = true});
        return 0;
    }
    const ObjRect win(w.x0, w.y0, w.x1, w.y1);
    const WindowSplit split(*this, other, win);
    bool keepRanks = true;
    ObjGraphic* result = nullptr;
    // With one inside part empty there is nothing to cross, so the items are simply put together.
    if (split.aIn->itemCount() && split.bIn->itemCount()) {
        const int code = split.aIn->kernelBooleanOp(*split.bIn, kUnion, &result, precision);
        if (code != 0)
            return code;
        // No graphic with code 0 is an empty result. If the kernel returns two or more items, its
        // ranks are not merged with those of the outside parts.
        if (!result)
            result = new ObjGraphic();
        else
            keepRanks = result->itemCount() < 2;
    } else {
        result = new ObjGraphic();
        result->appendFrom(*split.aIn, {.items = thisItems, .mergeRanks = true});
        result->appendFrom(*split.bIn, {.items = otherItems, .mergeRanks = true});
    }
    result->appendFrom(*split.aOut, {.items = thisItems, .mergeRanks = keepRanks});
    result->appendFrom(*split.bOut, {.items = otherItems, .mergeRanks = keepRanks});
    *out = result;
    return 0;
}

// Leaves *out null with code 0 when nothing is common to both. Parts outside the window are
// dropped, as they cannot meet the other operand.
int ObjGraphic::intersectOp(ObjGraphic& other, ObjGraphic** out, ItemCopy thisItems,
                            ItemCopy otherItems, Precision precision) {
    *out = nullptr;
    const ObjRect A = boundsOf(*this), B = boundsOf(other);
    if (isRectangle() && other.isRectangle()) {
        // Two rectangles need the exact overlap, so the 2.5 margin of windowOf is left out: x
        // 0..100 and 60..200 give 60..100, while 0..100 and 100..200 have no width and give
        // nothing.
        const Window w{std::max(A.x0, B.x0), std::max(A.y0, B.y0), std::min(A.x1, B.x1),
                       std::min(A.y1, B.y1)};
        if (nonEmpty(w))
            *out = new ObjGraphic(ObjRect(w.x0, w.y0, w.x1, w.y1));
        return 0;
    }
    if (isRectangle() && withinRect(*this, other)) {
        *out = new ObjGraphic(other, otherItems);
        return 0;
    }
    if (other.isRectangle() && withinRect(other, *this)) {
        *out = new ObjGraphic(*this, thisItems);
        return 0;
    }
    const Window w = windowOf(A, B);
    if (!nonEmpty(w))
        return 0;
    const ObjRect win(w.x0, w.y0, w.x1, w.y1);
    // Most operands lie whole in the window: then nothing is split off.
    if (wholeInWindow(*this, win) && wholeInWindow(other, win))
        return kernelBooleanOp(other, kIntersect, out, precision);
    const WindowSplit split(*this, other, win);
    if (!split.aIn->itemCount() || !split.bIn->itemCount())
        return 0;
    return split.aIn->kernelBooleanOp(*split.bIn, kIntersect, out, precision);
}

// Takes other away from this graphic. Items of other outside the window are ignored, since they
// remove nothing; items of this graphic outside it are put back after the kernel has run.
int ObjGraphic::subtractOp(ObjGraphic& other, ObjGraphic** out, ItemCopy thisItems,
                           ItemCopy otherItems, Precision precision) {
    *out = nullptr;
    const ObjRect A = boundsOf(*this), B = boundsOf(other);
    if (withinRect(other, *this))
        return 0;
    if (isRectangle() && other.isRectangle() && A.subtractIsRect(B, 8)) {
        // The cut is made on a copy because A is still needed below if subtractRect declines.
        ObjRect cut(A);
        if (cut.subtractRect(B, 8)) {
            *out = new ObjGraphic(cut);
            return 0;
        }
    }
    // If other lies more than 2.5 inside the rectangle on all sides, its items are appended as
    // holes and no kernel is needed: 0..100 less 10..90 passes, as 7.5 > 0 and 100 > 92.5. The
    // ranks copied from this graphic do not describe the new nesting, so they are cleared.
    if (isRectangle() && B.x0 - 2.5 > A.x0 && B.y0 - 2.5 > A.y0 && A.x1 > B.x1 + 2.5 &&
        A.y1 > B.y1 + 2.5) {
        ObjGraphic* result = new ObjGraphic(*this, thisItems);
        result->appendFrom(other, {.items = otherItems});
        result->_ranks.clear();
        *out = result;
        return 0;
    }
    const Window w = windowOf(A, B);
    if (!nonEmpty(w)) {
        *out = new ObjGraphic(*this, thisItems);
        return 0;
    }
    const ObjRect win(w.x0, w.y0, w.x1, w.y1);
    if (wholeInWindow(*this, win) && wholeInWindow(other, win)) {
        ObjGraphic* result = nullptr;
        const int code = kernelBooleanOp(other, kSubtract, &result, precision);
        if (code != 0)
            return code;
        *out = result ? result : new ObjGraphic();
        return 0;
    }
    const WindowSplit split(*this, other, win);
    ObjGraphic* result = nullptr;
    bool keepRanks = true;
    if (split.aIn->itemCount() && split.bIn->itemCount()) {
        const int code = split.aIn->kernelBooleanOp(*split.bIn, kSubtract, &result, precision);
        if (code != 0)
            return code;
        // Everything inside the window was cut away, but the parts outside it still have to be
        // appended, so an empty graphic is needed to hold them.
        if (!result)
            result = new ObjGraphic();
        else
            keepRanks = split.aIn->itemCount() < 2 && result->itemCount() < 2;
    } else {
        result = new ObjGraphic(*split.aIn, thisItems);
    }
    result->appendFrom(*split.aOut, {.items = thisItems, .mergeRanks = keepRanks});
    *out = result;
    return 0;
}

// Unites neighbours pair by pair, so five pieces become three, then two, then one, and no piece
// goes through more unions than there are rounds. An empty union drops out of the next round. A
// single piece is handed back as the same object, and the caller takes over the reference.
int uniteRoundByRound(std::vector<ObjRef<ObjGraphic>> pieces, ObjGraphic** out) {
    *out = nullptr;
    int code = 0;
    while (code == 0 && pieces.size() > 1) {
        std::vector<ObjRef<ObjGraphic>> next;
        for (size_t k = 0; k < pieces.size() && code == 0; k += 2) {
            if (k + 1 == pieces.size()) {
                next.push_back(pieces[k]);
                break;
            }
            ObjGraphic* u = nullptr;
            code = pieces[k]->booleanOp(*pieces[k + 1], ObjGraphic::kUnion, &u);
            ObjRef<ObjGraphic> united = ObjRef<ObjGraphic>::adopt(u);
            if (code == 0 && united)
                next.push_back(united);
        }
        pieces = std::move(next);
    }
    if (code == 0 && !pieces.empty())
        *out = pieces.front().release();
    return code;
}

int ObjGraphic::booleanOp(ObjGraphic& other, Combine op, ObjGraphic** out, BooleanOpFlags flags) {
    // Structured bindings go by position, so these names must follow the order of the fields in
    // BooleanOpFlags.
    const auto [thisItems, otherItems, precise, rasterFallback] = flags;
    const Precision precision = precise ? Precision::Precise : Precision::Standard;
    *out = nullptr;
    int code;
    switch (op) {
    case kUnion:
        code = unionOp(other, out, thisItems, otherItems, precision);
        break;
    case kIntersect:
        code = intersectOp(other, out, thisItems, otherItems, precision);
        break;
    case kSubtract:
        code = subtractOp(other, out, thisItems, otherItems, precision);
        break;
    default:
        return 0;
    }
    // Codes 2 and 3 are tried again on another grid: a standard run at 20 times the size, a
    // precise one, which the kernel already scales by 20 where it can, at 5 times. Clones are
    // scaled, so the caller's graphics do not move.
    if (code == 2 || code == 3) {
        const double f = precise ? 5 : 20;
        ObjRef<ObjGraphic> a = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*this, ItemCopy::Cloned));
        ObjRef<ObjGraphic> b = ObjRef<ObjGraphic>::adopt(new ObjGraphic(other, ItemCopy::Cloned));
        scaleGraphic(*a, f, EmptyItems::Kept);
        scaleGraphic(*b, f, EmptyItems::Kept);
        ObjGraphic* retry = nullptr;
        switch (op) {
        case kUnion:
            code = a->unionOp(*b, &retry, ItemCopy::Shared, ItemCopy::Shared, Precision::Standard);
            break;
        case kIntersect:
            code =
                a->intersectOp(*b, &retry, ItemCopy::Shared, ItemCopy::Shared, Precision::Standard);
            break;
        default:
            code =
                a->subtractOp(*b, &retry, ItemCopy::Shared, ItemCopy::Shared, Precision::Standard);
            break;
        }
        if (code == 0 && retry) {
            // The copies share items with the result; clone before scaling back.
            ObjRef<ObjGraphic> shared = ObjRef<ObjGraphic>::adopt(retry);
            retry = new ObjGraphic(*shared, ItemCopy::Cloned);
            retry->_ranks = shared->_ranks;
            // Ranks go by item position, so a list whose length does not match the items is
            // dropped.
            if (int32_t(retry->_ranks.size()) != retry->itemCount())
                retry->_ranks.clear();
            scaleGraphic(*retry, 1 / f, EmptyItems::Dropped);
        }
        *out = retry;
    }
    // Callers get null for an empty result, whichever route produced it.
    if (*out && (*out)->itemCount() == 0) {
        Object::Release(*out);
        *out = nullptr;
    }
    if (!rasterFallback || (code != 2 && code != 3))
        return code;
    // op is the index here, so a new Combine value needs an entry in this table as well as its own
    // case in both switches; the second switch treats whatever is left as a subtraction.
    static const int maskCodes[3] = {4, 0, 2}; // by Combine
    double resolution = 240;
    if (engineVersion() >= 61)
        resolution = 600;
    else if (engineVersion() >= 46)
        resolution =
            area(Holes::Subtracted) < 100 || other.area(Holes::Subtracted) < 100 ? 480 : 240;
    const ObjRect A = boundsOf(*this), B = boundsOf(other);
    const double extent = std::max({A.x1 - A.x0, A.y1 - A.y0, B.x1 - B.x0, B.y1 - B.y0});
    // Lowers the resolution in proportion for very large operands, so that extent times resolution
    // stops growing: at an extent of 1000000, 600 becomes 300.
    if (extent > 500000)
        resolution *= 500000 / extent;
    ObjGraphic* traced = nullptr;
    const int rc = rasterCombine(*this, &other, maskCodes[op], resolution, &traced);
    if (rc != 0)
        return code; // no trace: the kernel's trouble stands
    if (traced && traced->itemCount() == 0) {
        Object::Release(traced);
        traced = nullptr;
    }
    *out = traced;
    return 0;
}

// Applies the operations from left to right, each on the result so far, with a null operand
// standing for an empty one. On failure the loop stops with *out null and the code is returned.
int ObjGraphic::booleanOpList(int32_t n, ObjGraphic** operands, const Combine* ops,
                              ObjGraphic** out, ItemCopy thisItems, ItemCopy operandItems) {
    *out = nullptr;
    if (n <= 0)
        return 0;
    int code = 0;
    if (operands[0])
        code = booleanOp(*operands[0], ops[0], out,
                         {.thisItems = thisItems, .otherItems = operandItems});
    else if (ops[0] == kUnion || ops[0] == kSubtract)
        *out = new ObjGraphic(*this, thisItems); // nothing to unite with or to take away
    for (int32_t i = 1; i < n && code == 0; ++i) {
        // Nothing is left at this point, and only a union can bring something back: this graphic
        // intersected with null and then united with C gives a copy of C.
        if (!*out) {
            if (ops[i] == kUnion && operands[i])
                *out = new ObjGraphic(*operands[i], operandItems);
        } else if (operands[i]) {
            ObjGraphic* next = nullptr;
            code = (*out)->booleanOp(*operands[i], ops[i], &next, {.otherItems = operandItems});
            // The previous result is released whether or not the step succeeded; after a failure
            // next is null, so no partial result is returned.
            Object::Release(*out);
            *out = next;
        } else if (ops[i] == kIntersect) {
            Object::Release(*out);
            *out = nullptr;
        }
    }
    // Copies made here without going through booleanOp may be empty, so the rule that empty means
    // null is applied once more.
    if (*out && (*out)->itemCount() == 0) {
        Object::Release(*out);
        *out = nullptr;
    }
    return code;
}
