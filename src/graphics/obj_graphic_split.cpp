// Splitting graphics into independent parts within item and point limits (by gaps, overlapping
// clusters and nesting), merging small parts again, and the comparisons of outlines: coincident
// length and orientation.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "base/obj_rect.h"
#include "geometry/lc_path_set.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"
#include "pdf/doc/content_buffer.h"

namespace {

// getBounds hands over a reference, which is released once the rectangle is copied. An item
// without bounds yields a default ObjRect.
ObjRect itemBox(const ObjGeom& item) {
    ObjRect* r = item.getBounds();
    ObjRect box = r ? *r : ObjRect();
    Object::Release(r);
    return box;
}

// Moves the graphics of the list into work (the ones still above the limits) or out.
void sortOut(ObjList& parts, ObjList& work, ObjList& out, int32_t maxItems, int32_t maxPoints) {
    for (Object* o = parts.first(); o; o = parts.next()) {
        auto* g = static_cast<ObjGraphic*>(o);
        (g->exceedsLimits(maxItems, maxPoints) ? work : out).Add(g);
    }
    // The list must be empty again before the next graphic is split into it.
    parts.clear(true);
}

} // namespace

// Sorts the items by where they start on the axis and sweeps over them, opening a new part at each
// gap. With 0 to 10, 5 to 20 and 25 to 30 the third starts beyond 20, which gives two parts.
// Without a gap it returns false and leaves out untouched.
bool ObjGraphic::splitByBands(BandAxis axis, ObjList& out) {
    const int32_t n = itemCount();
    if (n < 2)
        return false;
    struct Key {
        double start, end;
        int32_t index;
    };
    std::vector<Key> keys;
    const std::vector<ObjGeom*> all = itemVector();
    for (int32_t i = 0; i < n; ++i) {
        const ObjRect r = itemBox(*all[size_t(i)]);
        keys.push_back(axis == BandAxis::X ? Key{r.x0, r.x1, i} : Key{r.y0, r.y1, i});
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b) { return a.start < b.start; });
    std::vector<ObjRef<ObjGraphic>> parts;
    double e = -2147483648.0;
    for (const Key& k : keys) {
        // Items that merely touch stay together, since the start has to lie beyond the end reached
        // so far.
        if (k.start > e || parts.empty())
            parts.push_back(ObjRef<ObjGraphic>::adopt(new ObjGraphic()));
        parts.back()->addItemFrom(*this, k.index, all[size_t(k.index)]);
        // The furthest end counts, not the last one: after 0 to 100 and 10 to 20, an item starting
        // at 50 still belongs to the part.
        e = std::max(e, k.end);
    }
    if (parts.size() < 2)
        return false;
    for (auto& p : parts) {
        p->boundsFromItems();
        out.Add(p.get());
    }
    return true;
}

// Gathers items whose bounding boxes overlap into groups. An item that overlaps several groups
// ties them into one. False means that fewer than two groups remained, and out is untouched.
bool ObjGraphic::splitByOverlap(ObjList& out) {
    const int32_t n = itemCount();
    if (n < 2)
        return false;
    struct Group {
        ObjRef<ObjGraphic> g;
        ObjRect box;
    };
    std::vector<Group> groups;
    const std::vector<ObjGeom*> all = itemVector();
    for (int32_t i = 0; i < n; ++i) {
        const ObjRect r = itemBox(*all[size_t(i)]);
        auto overlaps = [&](const ObjRect& b) {
            // Boxes that only share an edge do not overlap; they must reach 0.001 into each other.
            return b.x0 <= r.x1 - 0.001 && b.x1 >= r.x0 + 0.001 && b.y0 <= r.y1 - 0.001 &&
                   b.y1 >= r.y0 + 0.001;
        };
        // The value groups.size() stands for no group found yet. Once set, first lies below k, and
        // only groups at k are erased, so the two cannot be confused later.
        size_t first = groups.size();
        for (size_t k = 0; k < groups.size();) {
            if (!overlaps(groups[k].box)) {
                ++k;
                continue;
            }
            if (first == groups.size()) {
                first = k;
                groups[k].g->addItemFrom(*this, i, all[size_t(i)]);
                groups[k].box.unite(r);
                ++k;
                continue;
            }
            // A further overlapping group joins the first.
            Group& f = groups[first];
            ObjGraphic& other = *groups[k].g;
            // Ranks and items are appended in the same order, so that each rank keeps its place
            // beside its item.
            f.g->_ranks.insert(f.g->_ranks.end(), other._ranks.begin(), other._ranks.end());
            f.g->items().appendAll(other.items());
            f.box.unite(groups[k].box);
            // k stays where it is, because the next group has moved into this place.
            groups.erase(groups.begin() + long(k));
        }
        if (first == groups.size()) {
            groups.push_back(Group{ObjRef<ObjGraphic>::adopt(new ObjGraphic()), r});
            groups.back().g->addItemFrom(*this, i, all[size_t(i)]);
        }
    }
    if (groups.size() < 2)
        return false;
    for (Group& grp : groups) {
        grp.g->boundsFromItems();
        out.Add(grp.g.get());
    }
    return true;
}

// Makes a part of each contour of odd rank together with the holes directly in it. A ring with an
// island in its hole has ranks 1, 2 and 3 and gives two parts: the ring with its hole, and the
// island.
bool ObjGraphic::splitByNesting(ObjList& out) {
    const int32_t n = itemCount();
    if (n < 2)
        return false;
    _ranks.clear();
    // Open items are kept so that path i of the set belongs to item i; if the counts differ, that
    // pairing is lost and the split is given up.
    LC_PathSet* set = toPathSet(nullptr, ObjGraphic::OpenItems::Kept);
    if (set && set->count != n) {
        set->clear(true);
        delete set;
        return false;
    }
    if (!set)
        return false;
    set->computeNesting();
    ranksFromPathSet(*set);
    std::vector<LC_Path*> paths;
    // The list ends at a node whose item is null.
    for (PtrNode* node = set->first; node->item; node = node->next)
        paths.push_back(static_cast<LC_Path*>(node->item));
    const std::vector<ObjGeom*> all = itemVector();
    std::unordered_map<const LC_Path*, size_t> indexOf;
    for (size_t i = 0; i < paths.size(); ++i)
        indexOf.emplace(paths[i], i);
    std::vector<ObjRef<ObjGraphic>> parts;
    std::vector<int32_t> partOf(size_t(n), -1);
    // All outer contours get their parts before any hole is assigned, since a hole may come before
    // its contour in the item order.
    for (int32_t i = 0; i < n && i < int32_t(paths.size()); ++i)
        if (paths[size_t(i)]->_rank % 2 == 1) {
            partOf[size_t(i)] = int32_t(parts.size());
            parts.push_back(ObjRef<ObjGraphic>::adopt(new ObjGraphic()));
            parts.back()->items().Add(all[size_t(i)]);
        }
    const bool split = parts.size() >= 2;
    if (split) {
        for (int32_t i = 0; i < n && i < int32_t(paths.size()); ++i) {
            if (paths[size_t(i)]->_rank % 2 == 1)
                continue;
            // A hole joins the part of the contour directly around it.
            const LC_Path* around = paths[size_t(i)]->_enclosing;
            const auto at = indexOf.find(around);
            const int32_t k = at == indexOf.end() ? -1 : partOf[at->second];
            if (k >= 0)
                parts[size_t(k)]->items().Add(all[size_t(i)]);
        }
        for (auto& p : parts) {
            if (p->itemCount() > 1) {
                // The outer contour was added first and the rest are its holes, so the ranks are
                // known without another nesting pass.
                p->_ranks.assign(size_t(p->itemCount()), 2);
                p->_ranks[0] = 1;
            }
            p->boundsFromItems();
            out.Add(p.get());
        }
    }
    set->clear(true);
    delete set;
    return split;
}

// Joins parts greedily, starting with those of fewest points, as long as both limits hold. With a
// point limit of 100, parts of 20, 30, 60 and 70 points become 50, 60 and 70.
void ObjGraphic::mergeSmallParts(ObjList& list, int32_t maxItems, int32_t maxPoints) {
    struct Record {
        ObjRef<ObjGraphic> part;
        int32_t points, items;
    };
    std::vector<Record> records;
    for (Object* o = list.first(); o; o = list.next()) {
        auto* g = static_cast<ObjGraphic*>(o);
        // The extra reference is taken over by the record and keeps the part alive when the list
        // is cleared.
        g->Retain();
        records.push_back(
            Record{ObjRef<ObjGraphic>::adopt(g), g->totalPointCount(), g->itemCount()});
    }
    list.clear(true);
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.points < b.points; });
    size_t acc = 0;
    for (size_t i = 1; i < records.size(); ++i) {
        Record& a = records[acc];
        Record& r = records[i];
        if (a.items + r.items > maxItems || a.points + r.points > maxPoints) {
            // The part that did not fit becomes the new collecting part; the list is sorted, so
            // those after it are at least as large in points.
            acc = i;
            continue;
        }
        a.part->_ranks.clear();
        a.part->appendFrom(*r.part, {});
        a.items += r.items;
        a.points += r.points;
        // A count of 0 items marks the record as merged, and the loop below passes over it.
        r.items = r.points = 0;
    }
    for (Record& r : records)
        if (r.items > 0) {
            r.part->boundsFromItems();
            list.Add(r.part.get());
        }
}

// Cuts by gaps until that yields nothing more, then once by overlap and once by nesting. Pieces
// within the limits go to out at once, the others are cut further. What cannot be divided ends up
// in out even above the limits.
bool ObjGraphic::splitToLimits(ObjList& out, int32_t maxItems, int32_t maxPoints,
                               SmallParts small) {
    const bool mergeSmall = small == SmallParts::Merged;
    ObjList work, parts;
    work.Add(this);
    // Applies one way of splitting to each graphic in work. Those that will not split, and pieces
    // still too large, are collected in next, since work is being walked meanwhile.
    auto pass = [&](const auto& split, bool merge) {
        bool any = false;
        ObjList next;
        for (Object* o = work.first(); o; o = work.next()) {
            auto* g = static_cast<ObjGraphic*>(o);
            if (!split(*g, parts)) {
                next.Add(g);
                continue;
            }
            any = true;
            // Two parts are left alone, as joining them could only restore the graphic just split.
            if (merge && parts.count() > 2)
                mergeSmallParts(parts, maxItems, maxPoints);
            sortOut(parts, next, out, maxItems, maxPoints);
        }
        work.clear(true);
        work.appendAll(next);
        return any;
    };
    bool again = true;
    // A cut along one axis can open gaps along the other, so both are repeated until neither finds
    // one.
    while (again && work.count() > 0) {
        const bool y =
            pass([](ObjGraphic& g, ObjList& r) { return g.splitByBands(BandAxis::Y, r); }, false);
        const bool x =
            pass([](ObjGraphic& g, ObjList& r) { return g.splitByBands(BandAxis::X, r); }, false);
        again = x || y;
    }
    pass([](ObjGraphic& g, ObjList& r) { return g.splitByOverlap(r); }, false);
    pass([](ObjGraphic& g, ObjList& r) { return g.splitByNesting(r); }, mergeSmall);
    out.appendAll(work);
    return out.count() > 1;
}

// Compares the length along which the outlines coincide with limit. A mask that is no graphic, or
// a buffer that cannot grow any more, counts as length 0.
bool ObjGraphic::matches(ObjMask& other, double tolerance, int32_t limit) {
    if (!other.isGraphic())
        return 0 >= limit;
    auto& o = static_cast<ObjGraphic&>(other);
    for (;;) {
        MemPool pool = scratchPool();
        LC_PathSet* a = pool.buffer ? toPathSet(&pool, ObjGraphic::OpenItems::LeftOut) : nullptr;
        LC_PathSet* b = a ? o.toPathSet(&pool, ObjGraphic::OpenItems::LeftOut) : nullptr;
        bool ok = false;
        const double measure = b ? a->coincidentLength(*b, int32_t(roundAway(tolerance)), &ok) : 0;
        if (a && b && ok)
            return measure >= limit;
        // Out of pool: a larger buffer while there is one to have.
        const int64_t size = contentBufferSize();
        // The retry happens only if the buffer really grew, which keeps the loop from running
        // forever.
        if (size < 1 || size >= CONTENT_BUFFER_LIMIT - 1 ||
            reserveContentBuffer(size + CONTENT_BUFFER_STEP) <= size)
            return 0 >= limit;
    }
}

// Checks that outer contours run in the asked direction and holes against it. An empty graphic
// passes; open items or crossing contours fail.
bool ObjGraphic::checkOrientation(Orientation outer, SelfCrossings selfCrossings) {
    const bool ccw = outer == Orientation::CounterClockwise;
    const bool checkCrossings = selfCrossings == SelfCrossings::Refused;
    if (itemCount() == 0)
        return true;
    if (!allClosed())
        return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        MemPool pool = scratchPool();
        LC_PathSet* set = pool.buffer ? toPathSet(&pool, ObjGraphic::OpenItems::LeftOut) : nullptr;
        bool ok = set != nullptr;
        // ok is read after the count, because the call may clear it; an unfinished count is no
        // verdict and leads to the retry below.
        if (ok && checkCrossings && attempt == 0 && set->countSelfCrossings(100000, &ok) != 0 && ok)
            return false;
        if (ok && set->count > 1 && set->countCrossings(100000, &ok) != 0 && ok)
            return false;
        if (ok) {
            if (set->count == 1)
                return (static_cast<LC_Path*>(set->at(0))->_area > 0) == ccw;
            set->computeNesting();
            for (int32_t i = 0; i < set->count; ++i) {
                const auto* p = static_cast<LC_Path*>(set->at(i));
                // For counterclockwise, rank 1 needs positive and rank 2 negative area: true !=
                // false and false != true both give true, equal to ccw.
                if (((p->_area > 0) != (p->_rank % 2 == 0)) != ccw)
                    return false;
            }
            return true;
        }
        // Out of pool: 40 MiB and once more, without the self-crossing test.
        if (contentBufferSize() >= 41943040 || reserveContentBuffer(41943040) < 41943040)
            return false;
    }
    return false;
}
