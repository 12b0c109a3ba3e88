// Normalisation of filled graphics: overlapping, repeated, open and tiny subpaths become simple
// contours with nesting ranks under the fill rule, through the kernel's resolve with its retry
// ladder and the raster route; thin pieces that resolving loses come back as hairlines.
#include "graphics/obj_graphic.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "base/obj_rect.h"
#include "geometry/geometry_helpers.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "graphics/engine_version.h"
#include "graphics/obj_box.h"
#include "graphics/obj_path.h"
#include "graphics/obj_stroke.h"
#include "graphics/raster_route.h"
#include "pdf/doc/content_buffer.h"

namespace {

// Rewrites a filled graphic so that its contours no longer cross. normalize is the way in: it
// merges boxes, sets aside repeated and open items, and calls resolve on the rest. resolve runs
// one pass over a path set in the scratch pool, then the retry ladder, then the traced mask, as
// long as the kernel answers code 2 or 3. A second graphic, the collector, gathers pieces that may
// have been lost, and normalize puts these back as narrow bands. Ranks run parallel to the items
// by position, so code that changes the list must clear or adjust them.
ObjRect itemBounds(ObjGeom* item) {
    ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(item->getBounds());
    return b ? *b : ObjRect();
}

} // namespace

bool ObjGraphic::dropDegenerate() {
    for (;;) {
        MemPool pool = scratchPool();
        LC_PathSet* set = pool.buffer ? toPathSet(&pool, ObjGraphic::OpenItems::Kept) : nullptr;
        LC_PathSet* pieces = set ? newPoolSet(&pool) : nullptr;
        if (!pieces) {
            // A larger scratch buffer is tried until it no longer grows. The items are untouched
            // up to here, so the path set can be built afresh from them.
            if (itemCount() > 0 && growScratchBuffer())
                continue;
            return false;
        }
        const int32_t before = set->count;
        const bool changed =
            set->cleanUp(0, pieces,
                         engineVersion() >= 44 ? LC_Path::CollectCuts::Always
                                               : LC_Path::CollectCuts::WhenRemoved);
        // False means that the items were left as they were, whether nothing was degenerate or the
        // memory ran out.
        if (!changed && pieces->count == 0 && set->count == before)
            return false;
        _ranks.clear();
        _items.clear(true);
        addPathSetItems(*set);
        // Pieces cut off by the clean-up return as items of their own, behind the cleaned
        // contours.
        addPathSetItems(*pieces);
        updateBounds();
        return true;
    }
}

bool ObjGraphic::removeDuplicatePairs(ObjGraphic* opposite, ObjGraphic* equal,
                                      PairMembers oppositeMoved, PairMembers equalMoved) {
    const bool moveBothOpposite = oppositeMoved == PairMembers::Both;
    const bool moveBothEqual = equalMoved == PairMembers::Both;
    if (itemCount() < 2)
        return false;
    struct Rec {
        ObjGeom* item;
        double area;
        bool gone;
    };
    std::vector<Rec> recs;
    for (ObjGeom* item : itemVector())
        recs.push_back({item, std::abs(item->area()), false});
    // With the items ordered by absolute area, possible partners stand close together and the
    // inner search can stop early.
    std::stable_sort(recs.begin(), recs.end(),
                     [](const Rec& a, const Rec& b) { return a.area < b.area; });
    std::vector<ObjGeom*> removed;
    // Opposite pairs are taken out first, so an item that has both an opposite and an equal
    // partner goes with the opposite one.
    for (int pass = 0; pass < 2; ++pass) {
        const bool wantOpposite = pass == 0;
        ObjGraphic* target = wantOpposite ? opposite : equal;
        const bool both = wantOpposite ? moveBothOpposite : moveBothEqual;
        for (size_t i = 0; i < recs.size(); ++i) {
            if (recs[i].gone)
                continue;
            for (size_t j = i + 1; j < recs.size(); ++j) {
                // Area 100 is compared with items up to about 117.6. For very small areas the
                // fixed 0.01 is the wider allowance: an item of area 0 still meets partners up to
                // 0.01.
                if (!(recs[j].area <= recs[i].area / 0.85 || recs[j].area <= recs[i].area + 0.01))
                    break;
                if (recs[j].gone)
                    continue;
                const bool opp = (recs[i].item->area() >= 0) != (recs[j].item->area() >= 0);
                if (opp != wantOpposite || !recs[i].item->isSameShape(recs[j].item, nullptr, 10))
                    continue;
                // Items leave in twos: of three equal copies, two are taken and the third stays.
                recs[i].gone = recs[j].gone = true;
                // A target may be null, and the pair is then simply dropped. With PairMembers::One
                // the target receives the member that comes first by area.
                if (target) {
                    target->items().Add(recs[i].item);
                    if (both)
                        target->items().Add(recs[j].item);
                }
                removed.push_back(recs[i].item);
                removed.push_back(recs[j].item);
                break;
            }
        }
    }
    if (removed.empty())
        return false;
    // Removal waits until both passes are over because the records hold plain pointers to the
    // items.
    for (ObjGeom* item : removed)
        _items.remove(item);
    _ranks.clear();
    if (opposite)
        opposite->updateBounds();
    if (equal)
        equal->updateBounds();
    return true;
}

bool ObjGraphic::mergeBoxes(ObjGeom::BoxOrientation orientation) {
    if (itemCount() < 2 || countRectangles() < 2)
        return false;
    std::vector<ObjRef<ObjGeom>> items;
    for (ObjGeom* item : itemVector())
        items.push_back(ObjRef<ObjGeom>::retain(item));
    bool merged = false;
    // The first pass puts boxes of equal height side by side in rows, the second puts equal widths
    // in columns. Four boxes of 100 by 50 in a two by two grid can join into two of 200 by 50,
    // then into one of 200 by 100.
    for (int pass = 0; pass < 2; ++pass) {
        std::stable_sort(items.begin(), items.end(), [pass](const auto& a, const auto& b) {
            const ObjRect ra = itemBounds(a.get()), rb = itemBounds(b.get());
            const double ka = pass ? ra.x1 - ra.x0 : ra.y1 - ra.y0;
            const double kb = pass ? rb.x1 - rb.x0 : rb.y1 - rb.y0;
            if (ka != kb)
                return ka < kb;
            if (pass == 0)
                return ra.y0 != rb.y0 ? ra.y0 < rb.y0 : ra.x0 < rb.x0;
            return ra.x0 != rb.x0 ? ra.x0 < rb.x0 : ra.y0 < rb.y0;
        });
        std::vector<ObjRef<ObjGeom>> kept;
        for (size_t i = 0; i < items.size();) {
            ObjRef<ObjGeom> cur = items[i++];
            // Neighbours in the sorted order are the ones tried. The current box grows with each
            // success and is then compared with the next item.
            while (i < items.size() && cur->mergeBox(items[i].get(), orientation)) {
                merged = true;
                ++i;
            }
            kept.push_back(cur);
        }
        items.swap(kept);
    }
    // Without a merge the list keeps its order, since the sorting was done on a separate vector.
    if (!merged)
        return false;
    // The vector holds references of its own, so the items survive the clearing and can be added
    // back in their new order.
    _items.clear(true);
    for (auto& item : items)
        _items.Add(item.get());
    _ranks.clear();
    return true;
}

bool ObjGraphic::replaceByHulls(bool splitFirst) {
    _ranks.clear();
    if (splitFirst && itemCount() > 1) {
        ObjList clusters;
        if (splitByOverlap(clusters)) {
            // One hull per cluster of overlapping items.
            _items.clear(true);
            for (Object* o = clusters.first(); o; o = clusters.next()) {
                auto* c = static_cast<ObjGraphic*>(o);
                // The clusters are not split again. One with fewer than three points, or without a
                // valid hull, comes back with its own items.
                c->replaceByHulls(false);
                appendFrom(*c, {});
            }
            _ranks.clear();
            updateBounds();
            return true;
        }
    }
    std::vector<int32_t> xs, ys;
    for (ObjGeom* item : itemVector()) {
        ObjRef<ObjPath> p = ObjRef<ObjPath>::adopt(item->asPath(ItemCopy::Shared));
        if (!p || !p->valid())
            continue;
        const LC_BPath& k = *p->path();
        // A closed path repeats its first point at the end, and that copy is left out.
        const int32_t n = p->isClosed() ? k._number - 1 : k._number;
        // Control points of curves are taken along with the corners. A Bézier curve lies within
        // the hull of its control points, so the result covers the curves too.
        for (int32_t j = 0; j < n; ++j) {
            xs.push_back(k.x[j]);
            ys.push_back(k.y[j]);
        }
    }
    if (xs.size() < 3)
        return false;
    // convexHull gets one element beyond the count it is told, hence the extra zero and the size
    // minus one. The hull is then read from the front of the same arrays.
    xs.push_back(0);
    ys.push_back(0);
    const int h = convexHull(xs.data(), ys.data(), int(xs.size()) - 1);
    if (h < 3)
        return false;
    std::vector<double> hx(xs.begin(), xs.begin() + h), hy(ys.begin(), ys.begin() + h);
    ObjRef<ObjPath> hull =
        ObjRef<ObjPath>::adopt(new ObjPath(hx.data(), hy.data(), h, {.close = true}));
    if (!hull->valid())
        return false;
    _items.clear(true);
    _items.Add(hull.get());
    updateBounds();
    return true;
}

bool ObjGraphic::fixTinyItems() {
    if (engineVersion() < 47 || itemCount() == 0)
        return false;
    if (!_bounds)
        boundsFromItems();
    if (!_bounds)
        return false;
    const double W = _bounds->x1 - _bounds->x0, H = _bounds->y1 - _bounds->y0;
    // Many items crowded in a small area are replaced by hulls: 20 items in 300 by 500 give 200000
    // against 150000, so they qualify. The same 20 items in 350 by 700 do not, as the area is then
    // 245000.
    if (itemCount() > 10 && (W < 400 || H < 400 || (W < 600 && H < 600)) &&
        double(itemCount()) * 10000 > W * H)
        return replaceByHulls(true);
    bool changed = false;
    PtrList& l = _items.ptrList();
    for (PtrNode* n = l.first; n->item; n = n->next) {
        auto* item = static_cast<ObjGeom*>(n->item);
        const ObjRect b = itemBounds(item);
        const double w = b.x1 - b.x0, h = b.y1 - b.y0;
        const int32_t p = item->pointCount();
        if ((w < 30 || h < 30) && !item->isRectangle()) {
            if (w <= 20 || h <= 20) {
                double x0 = b.x0, y0 = b.y0, bw = w, bh = h;
                // Grown about the centre: x0 50 with width 6 becomes x0 43 with width 20.
                if (bw < 20)
                    x0 -= (20 - bw) / 2, bw = 20;
                if (bh < 20)
                    y0 -= (20 - bh) / 2, bh = 20;
                // The negative height makes the box run the other way round, so it keeps the sign
                // of the area it replaces. This matters under the nonzero rule.
                ObjGeom* box = item->area() > 0 ? new ObjBox(x0, y0, bw, bh)
                                                : new ObjBox(x0, y0 + bh, bw, -bh);
                // The node takes over the new box and the reference it held to the old item is
                // given back. The order of the list does not change, so the ranks still fit.
                n->item = box;
                Object::Release(item);
                changed = true;
            } else if (p > 5) {
                item->reduceCurves();
                changed = true;
            }
        } else if (p >= 101 && w * h < p * 1000.0 && (w < 175 || h < 175)) {
            // Many points in a narrow shape: 200 points in 170 by 1000 give 170000, below the
            // limit of 200000, and one side is under 175.
            item->reduceCurves();
            changed = true;
        }
    }
    return changed;
}

bool ObjGraphic::removeItemsFoundIn(ObjGraphic& other, Slivers slivers) {
    const bool includeSlivers = slivers == Slivers::Included;
    // The other items by point count, in order of their left edges: an equal item lies within
    // the tolerance of the item's bounds, so a page of glyphs is not compared item by item.
    constexpr double kTolerance = 10, kReach = kTolerance + 1;
    struct Candidate {
        ObjGeom* geom;
        ObjRect box;
    };
    std::unordered_map<int32_t, std::vector<Candidate>> byCount;
    for (PtrNode* n = other._items.ptrList().first; n->item; n = n->next) {
        auto* o = static_cast<ObjGeom*>(n->item);
        byCount[o->pointCount()].push_back({o, itemBounds(o)});
    }
    for (auto& [count, list] : byCount)
        std::sort(list.begin(), list.end(),
                  [](const Candidate& a, const Candidate& b) { return a.box.x0 < b.box.x0; });
    // Items match only with equal point counts and outlines within the tolerance. The answer tells
    // whether something was removed.
    return removeItemsWhere([&](ObjGeom* item) {
        bool found = false;
        auto group = byCount.find(item->pointCount());
        if (group != byCount.end()) {
            const ObjRect b = itemBounds(item);
            const std::vector<Candidate>& list = group->second;
            // The search starts at the first candidate not too far left: for a left edge at 500,
            // candidates from 489 to 511 are looked at.
            auto c = std::lower_bound(list.begin(), list.end(), b.x0 - kReach,
                                      [](const Candidate& a, double x) { return a.box.x0 < x; });
            for (; c != list.end() && c->box.x0 <= b.x0 + kReach && !found; ++c)
                found = std::abs(c->box.y0 - b.y0) <= kReach &&
                        std::abs(c->box.x1 - b.x1) <= kReach &&
                        std::abs(c->box.y1 - b.y1) <= kReach &&
                        item->isSameGeometry(c->geom, nullptr, kTolerance);
        }
        // Unless slivers are included, a sliver stays in this graphic even when the other one has
        // it too.
        return found && (includeSlivers || !item->isSliver(10));
    }) > 0;
}

bool ObjGraphic::simplifyOutside(const ObjRect& window) {
    bool changed = false;
    // The call stands before the "or", so it runs for each item even after an earlier one has
    // changed.
    for (ObjGeom* item : itemVector())
        changed = item->simplifyOutside(window) || changed;
    return changed;
}

bool ObjGraphic::isFineDetail(double s, double a) {
    if (itemCount() <= 20)
        return false;
    const int32_t ev = engineVersion();
    double size = 0, area = 0;
    for (ObjGeom* item : itemVector()) {
        // Except at engine version 47, one item with ten or more points is enough to answer no.
        if (ev != 47 && item->pointCount() >= 10)
            return false;
        const ObjRect b = itemBounds(item);
        size += ev < 47 ? b.y1 - b.y0 : std::min(b.x1 - b.x0, b.y1 - b.y0);
        area += std::abs(item->area());
    }
    // Averages over the items: 30 items whose sizes add up to 12000 average 400, which passes a
    // limit of 500. The area test joins in from version 47.
    return size / itemCount() <= s || (ev >= 47 && area / itemCount() <= a);
}

bool ObjGraphic::hasComplexClosedItem() {
    for (ObjGeom* item : itemVector())
        if (item->isClosed() && item->pointCount() > 5)
            return true;
    return false;
}

namespace {

// The coordinate changes of a retry rung, before any cut: scaled up (a dense set also at the first
// rung, where small steps lose their crossings), the contours nudged apart in turn, the points
// jittered. Answers the scale factor taken.
double applyRetryRung(LC_PathSet& set, const ObjGraphic::ResolveOptions& options) {
    const bool scaled = options.scaled, nudged = options.nudged;
    double factor = 1;
    int32_t paths = set.count, points = set.pointCount();
    int32_t bx0, by0, bx1, by1;
    set.bounds(&bx0, &by0, &bx1, &by1);
    const double boxArea = (double(bx1) - bx0) / 1000 * ((double(by1) - by0) / 1000);
    // 100 points in two contours within 2000 by 2000 µm give 25 points per unit of area, above the
    // 20 required, and more than ten per contour, so this set counts as dense.
    const bool dense = points > 10 * paths && boxArea > 0 && points / boxArea > 20;
    if (scaled || (!nudged && dense)) {
        const double f = scaled ? 50 : 25;
        // If the scaled coordinates would not fit, the set stays at its size and the factor
        // remains 1, so nothing is scaled back later.
        if (set.canScale(f)) {
            set.scale(f);
            factor = f;
        }
    }
    if (nudged) {
        // Larger on the scaled set because the distance shrinks with it: 100 at factor 50 comes
        // back as 2 µm, while unscaled contours move by 10. Neighbours move in opposite
        // directions, so edges that coincide come apart.
        const int32_t d = scaled ? 100 : 10;
        int32_t k = 0;
        set.forEach([&](LC_Path* p) {
            p->translate(k % 2 ? -d : d, k % 2 ? -d : d);
            ++k;
        });
    }
    if (options.jittered)
        set.perturb(factor > 1 ? 100 : 5);
    return factor;
}

// What cutting and ranking made of a path set: the result (the set itself where nothing was
// cut), whether a clean-up changed it, how many contours the rank filter dropped.
struct CutResult {
    LC_PathSet* set;
    bool changed;
    int32_t dropped;
};

// Cuts the set at its crossings as the options ask, scales it back and ranks its contours under
// the fill rule. Kernel codes as booleanOp (1: the scratch buffer ran out).
int cutAndRank(LC_PathSet& set, MemPool& pool, const ObjGraphic::ResolveOptions& options,
               double factor, CutResult& result) {
    // The names are bound by position, so this list must follow the order of the fields in
    // ResolveOptions.
    const auto& [cutSelf, cutPairs, maxRank, nonzero, cleanFirst, keepOpen, scaled, nudged,
                 jittered] = options;
    int code = 0;
    LC_PathSet*& outSet = result.set;
    GeometryTestHooks& hooks = geometryTestHooks();
    // A test can force the kernel code for a given number of calls and so exercise the retry
    // ladder. Cutting is skipped for these calls.
    if (hooks.troubleCalls > 0) {
        --hooks.troubleCalls;
        code = hooks.troubleCode;
    } else if (cutSelf || cutPairs) {
        LC_PathSet* r = nullptr;
        code = set.normalize(&r, &pool,
                             {.selfCuts = cutSelf,
                              .mutualCuts = cutPairs,
                              .contactMode = !keepOpen,
                              .keepDegenerate = keepOpen});
        if (code == 0 && r)
            outSet = r;
        else if (code == 0)
            outSet = newPoolSet(&pool);
    }
    if (code == 0 && outSet) {
        // Scaling back rounds the coordinates and can make points or contours collapse, so a
        // second clean-up follows. The nesting is reset because it belonged to the scaled
        // contours.
        if (factor > 1) {
            outSet->scale(1 / factor);
            if (!keepOpen)
                result.changed = outSet->cleanUp(0, nullptr, LC_Path::CollectCuts::WhenRemoved) ||
                                 result.changed;
            outSet->resetNesting();
        }
        // Ranking needs closed contours, so it is skipped while open ones are kept.
        if (!keepOpen)
            code = outSet->filterByRank(&result.dropped, maxRank,
                                        nonzero ? LC_PathSet::WindingCleaning::Nonzero
                                                : LC_PathSet::WindingCleaning::Off);
    }
    // The result is null only if no empty set could be allocated. Code 1 makes resolvePass enlarge
    // the scratch buffer and start over.
    if (!outSet)
        code = 1;
    return code;
}

} // namespace

int ObjGraphic::resolve(const ResolveOptions& options, ObjGraphic* collector, const ObjRect* clip) {
    int code = resolvePass(options, collector);
    if (contentBufferSize() == 0)
        reserveContentBuffer(CONTENT_BUFFER_STEP);
    // The retry ladder calls this method with one of these flags set. Returning the bare code here
    // keeps a retry from starting a ladder of its own.
    if (options.scaled || options.nudged || options.jittered || code == 0)
        return code;
    if (code == 2 || code == 3)
        code = resolveOnRetryLadder(options, collector, clip, code);
    if (code != 2 && code != 3)
        return code;
    // Last rung: the traced coverage mask under the fill rule.
    return replaceByTracedCoverage(options.nonzero, clip) ? 0 : code;
}

int ObjGraphic::resolvePass(const ResolveOptions& options, ObjGraphic* collector) {
    for (;;) {
        MemPool pool = scratchPool();
        LC_PathSet* set = pool.buffer
                              ? toPathSet(&pool, options.keepOpen ? ObjGraphic::OpenItems::Kept
                                                                  : ObjGraphic::OpenItems::LeftOut)
                              : nullptr;
        // Without a set, code 1 asks for more memory if there are items to convert; an empty
        // graphic is already resolved.
        const int code = set               ? resolvePathSet(*set, pool, options, collector)
                         : itemCount() > 0 ? 1
                                           : 0;
        // The path set is rebuilt from the items on each round. This works because resolvePathSet
        // does not touch them before cutting has succeeded.
        if (code == 1 && growScratchBuffer())
            continue;
        return code;
    }
}

int ObjGraphic::resolvePathSet(LC_PathSet& set, MemPool& pool, const ResolveOptions& options,
                               ObjGraphic* collector) {
    const double factor = applyRetryRung(set, options);
    CutResult cut{&set, false, 0};
    if (options.cleanFirst)
        cut.changed = set.cleanUp(0, nullptr, LC_Path::CollectCuts::WhenRemoved);
    if (set.count > 0) {
        const int code = cutAndRank(set, pool, options, factor, cut);
        // Leaves the items as they were, which the larger buffer, the ladder and the tracing all
        // rely on.
        if (code != 0)
            return code;
    }
    // The items are replaced only if the set differs from them. Otherwise they stay as they are,
    // and just the slivers among them are noted for the collector.
    if (cut.changed || cut.dropped > 0 || cut.set != &set || factor > 1 || options.nudged ||
        options.jittered) {
        takeResolvedSet(cut.set, options.keepOpen, collector);
    } else if (collector) {
        for (ObjGeom* item : itemVector())
            if (item->isSliver(10))
                collector->items().Add(item);
    }
    if (!options.keepOpen)
        dropOpenAndFlatItems();
    updateBounds();
    return 0;
}

void ObjGraphic::takeResolvedSet(LC_PathSet* set, bool keepOpen, ObjGraphic* collector) {
    _ranks.clear();
    // The collector must get the old items before the list is cleared. Those that turn up again in
    // the result are taken out of it further down, so what it keeps are the lost pieces and
    // slivers.
    if (collector)
        collector->appendFrom(*this, {});
    _items.clear(true);
    if (set) {
        set->resetNesting();
        // Nesting comes first, as the ranks are read from it. The items are added in the order of
        // the set, so the ranks line up with them.
        set->computeNesting();
        addPathSetItems(*set);
        ranksFromPathSet(*set);
    }
    if (keepOpen)
        dropDegenerate();
    if (collector && collector->itemCount() > 1 && itemCount() > 0)
        collector->removeItemsFoundIn(*this, Slivers::Kept);
}

void ObjGraphic::dropOpenAndFlatItems() {
    PtrList& l = _items.ptrList();
    // Position of the current item in the ranks. It stands still after a removal: with ranks 0, 1,
    // 0 and the second item dropped, the ranks become 0, 0 and index 1 now belongs to the former
    // third item.
    int32_t index = 0;
    for (l.cursor = l.first; l.cursor->item;) {
        auto* item = static_cast<ObjGeom*>(l.cursor->item);
        const double a = item->area();
        if (!item->isClosed() || (a > -0.0001 && a < 0.0001)) {
            _items.removeCurrent(CursorTo::Following);
            if (!_ranks.empty())
                _ranks.erase(_ranks.begin() + index);
            continue;
        }
        l.cursor = l.cursor->next;
        ++index;
    }
}

int ObjGraphic::resolveOnRetryLadder(const ResolveOptions& options, ObjGraphic* collector,
                                     const ObjRect* clip, int code) {
    // Scaled, nudged, jittered, then the three together. The first rung that gives a code other
    // than 2 or 3 ends the ladder, code 1 included.
    const bool ladder[4][3] = {
        {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
    for (int step = 0; step < 4 && (code == 2 || code == 3); ++step) {
        // Nudging moves contours against each other, so this rung is left out with a single item
        // or without cuts between items.
        if (step == 1 && !(options.cutPairs && itemCount() > 1))
            continue;
        ResolveOptions retry = options;
        retry.scaled = ladder[step][0];
        retry.nudged = ladder[step][1];
        retry.jittered = ladder[step][2];
        code = resolve(retry, collector, clip);
    }
    return code;
}

bool ObjGraphic::replaceByTracedCoverage(bool nonzero, const ObjRect* clip) {
    boundsFromItems();
    // Without bounds there is nothing to paint, and an empty graphic is the right result.
    if (!_bounds) {
        clear();
        return true;
    }
    double resolution = engineVersion() >= 61 ? 600 : isFineDetail(500, 0.25) ? 480 : 240;
    ObjRect window(*_bounds);
    if (engineVersion() >= 78) {
        if (clip) {
            ObjRect cut(window);
            // A clip that misses the items altogether is ignored, and the whole extent is traced.
            if (cut.intersect(*clip))
                window = cut;
        }
        const double size = std::max(window.x1 - window.x0, window.y1 - window.y0) / 10000;
        // Holds the longer side to 10000 steps: a window of 250000 µm has size 25, and 25 times
        // 600 is 15000, so the resolution falls to 400. It does not go below 240, even if the
        // limit is then exceeded.
        if (size * resolution > 10000)
            resolution = std::max(240.0, std::round(resolution * 10000 / (size * resolution)));
    }
    ObjGraphic* traced = nullptr;
    // On failure the items have not been touched, so the caller still has the graphic it started
    // with.
    if (rasterCombine(*this, nullptr, 4, resolution, &traced, nonzero, &window) != 0)
        return false;
    _ranks.clear();
    _items.clear(true);
    // Null after success stands for an empty mask, and the graphic ends up without items.
    if (traced) {
        appendFrom(*traced, {});
        Object::Release(traced);
    }
    updateBounds();
    return true;
}

int ObjGraphic::normalize(NormalizeOptions options, const ObjRect* clip) {
    const bool keepOpen = options.keepOpen, nonzero = options.nonzero;
    // One step for each started thousand, and one more at an exact multiple: 2500 items reserve
    // three steps. The count is widened first so that the product cannot overflow 32 bits.
    reserveContentBuffer((int64_t(itemCount()) / 1000 + 1) * CONTENT_BUFFER_STEP);
    if (isRectangle())
        return 0;
    if (keepOpen) {
        dropDegenerate();
        ObjRef<ObjGraphic> open = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
        ObjRef<ObjGraphic> closed = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
        splitClosedOpen(*open, *closed);
        int code = 0;
        // With no open items the graphic is resolved in place. With both kinds, the closed ones
        // are resolved alone and the open ones appended behind them; with open ones only there is
        // nothing to cut.
        if (open->itemCount() == 0) {
            code = resolve({.cutSelf = true, .keepOpen = true}, nullptr, clip);
        } else if (closed->itemCount() > 0) {
            code = closed->resolve({.cutSelf = true, .keepOpen = true}, nullptr, clip);
            if (code == 0) {
                _ranks.clear();
                _items.clear(true);
                appendFrom(*closed, {});
                appendFrom(*open, {});
            }
        }
        updateBounds();
        return code;
    }
    // A gathers pieces that may need a hairline at the end, B the opposite pairs.
    ObjRef<ObjGraphic> A = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
    ObjRef<ObjGraphic> B = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
    // Under the nonzero rule direction decides what is painted, so just boxes of the same
    // direction may merge.
    if (engineVersion() >= 43)
        mergeBoxes(nonzero ? ObjGeom::BoxOrientation::Same : ObjGeom::BoxOrientation::Any);
    if (removeDuplicatePairs(B.get(), A.get(), PairMembers::One,
                             nonzero ? PairMembers::Both : PairMembers::One)) {
        if (nonzero) {
            // Equal copies under the nonzero rule paint the same area twice: they stay.
            appendFrom(*A, {});
            A->clear();
        }
        // Opposite pairs cancel under both rules, and equal ones under the even-odd rule. One copy
        // of each such pair waits in A, so its outline can still appear as a hairline.
        A->appendFrom(*B, {});
        B->clear();
    }
    if (engineVersion() >= 42)
        fixTinyItems();
    if (clip)
        simplifyOutside(*clip);
    if (dropDegenerate()) {
        // The open items move to A: they take no part in resolving.
        removeItemsWhere([&A](ObjGeom* item) {
            if (item->isClosed())
                return false;
            // Added to A before the answer true lets this graphic drop it, so the item lives on.
            A->items().Add(item);
            return true;
        });
        _ranks.clear();
    }
    int code = 0;
    if (itemCount() > 0) {
        // A acts as collector here: besides what it already holds, it receives pieces that
        // resolving loses.
        code = resolve({.cutSelf = true, .cutPairs = true, .nonzero = nonzero}, A.get(), clip);
        removeItemsWhere([](ObjGeom* item) { return !item->isClosed(); });
    }
    {
        PtrList& l = A->items().ptrList();
        for (l.cursor = l.first; l.cursor->item;) {
            auto* item = static_cast<ObjGeom*>(l.cursor->item);
            // Large closed contours that are not slivers get no hairline, which spares stroking
            // more than 2000 points.
            if (item->pointCount() > 2000 && item->isClosed() && !item->isSliver(10))
                A->items().removeCurrent(CursorTo::Following);
            else
                l.cursor = l.cursor->next;
        }
    }
    if (A->itemCount() > 0 && code == 0) {
        // Thin pieces that resolving loses come back as a 16 µm band along their outlines.
        A->updateBounds();
        ObjRef<ObjStroke> stroke = ObjRef<ObjStroke>::adopt(new ObjStroke(
            *A, 16, 1.0, engineVersion() < 46 ? ObjStroke::Style::Mitred : ObjStroke::Style::Round,
            ObjStroke::Subpaths::OpenLines));
        if (ObjRef<ObjGraphic> b =
                ObjRef<ObjGraphic>::adopt(stroke->toGraphic(OutlineJoin::Unite))) {
            if (itemCount() > 0) {
                ObjGraphic* u = nullptr;
                // If the union fails, the graphic stays as resolved, without the bands, and the
                // code returned does not change. The mask is not tried for this step.
                if (booleanOp(*b, ObjGraphic::kUnion, &u,
                              {.precise = true, .rasterFallback = false}) == 0 &&
                    u) {
                    ObjRef<ObjGraphic> un = ObjRef<ObjGraphic>::adopt(u);
                    std::vector<int32_t> ranks = un->_ranks;
                    _ranks.clear();
                    _items.clear(true);
                    appendFrom(*un, {});
                    // Ranks belong to items by position, so they are taken over only if the counts
                    // agree; otherwise the graphic is left without ranks.
                    if (int32_t(ranks.size()) == itemCount())
                        _ranks = ranks;
                }
            } else {
                // Resolving left no items, so the bands become the whole graphic.
                appendFrom(*b, {});
            }
        }
    }
    updateBounds();
    return code;
}
