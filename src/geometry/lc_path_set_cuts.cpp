// Crossings of path sets: the set-level sweep that drives the contours' crossing finders,
// the collection of result contours along the classified cut points, and the normalisation
// of a set of overlapping or self-crossing contours into clean nested ones.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <unordered_map>
#include <vector>

#include "geometry/lc_bpath.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"
#include "geometry/thread_scratch.h"

namespace {

LC_Path* pathOf(const PtrNode* n) {
    return static_cast<LC_Path*>(n->item);
}

bool rectsMeet(const GeoBox& a, const GeoBox& b, int64_t slack) {
    return int64_t(a.xmax) >= int64_t(b.xmin) - slack &&
           int64_t(a.xmin) <= int64_t(b.xmax) + slack &&
           int64_t(a.ymax) >= int64_t(b.ymin) - slack && int64_t(a.ymin) <= int64_t(b.ymax) + slack;
}

// Events up to this many are sorted by insertion: a boolean's sets hold a few contours, and
// the merge sort's calls through the comparison cost more than the few moves.
constexpr size_t kInsertionSortEvents = 32;

// Sorts the events by coordinate, starts before ends, ties kept in their order: the order the
// merge sort with compareCutEvents gives (a stable sort's order is unique). False when memory
// runs out.
bool sortCutEvents(std::vector<CutEvent>& events) {
    const size_t n = events.size();
    if (n > kInsertionSortEvents)
        return mergeSort(events.data(), int32_t(n), sizeof(CutEvent), compareCutEvents);
    auto before = [](const CutEvent& a, const CutEvent& b) {
        return a.coord != b.coord ? a.coord < b.coord : (a.isStart != 0 && b.isStart == 0);
    };
    CutEvent* e = events.data();
    for (size_t i = 1; i < n; ++i) {
        const CutEvent t = e[i];
        size_t j = i;
        for (; j > 0 && before(t, e[j - 1]); --j)
            e[j] = e[j - 1];
        e[j] = t;
    }
    return true;
}

// Contour of a sweep with the set it came from.
struct SweepMember {
    LC_Path* path;
    const LC_PathSet* set;
};

// Spike contour: first point, one other, first point again.
bool isClosedSpike(const LC_Path* p) {
    return p->_number == 3 && p->x[2] == p->x[0] && p->y[2] == p->y[0];
}

// Segment i of p is a straight line between two plain points (no curve, no arc); `bezier` is
// p.isBezierPath(), asked once by a caller that tests many segments of one contour. Inline:
// every combination asks it of every segment of its operands.
[[gnu::always_inline]] inline bool isStraightSegment(const LC_Path& p, int32_t i, bool bezier) {
    const int a = p.kindAt(i), b = p.kindAt(i + 1);
    if (bezier)
        return a != PT_CURVE && b != PT_CURVE;
    return (a == PT_START || a == PT_CORNER) && b == PT_CORNER && (!p.xc || p.r[i + 1] == 0);
}

struct EdgeKey {
    int32_t x0, y0, x1, y1;
    bool operator==(const EdgeKey& o) const {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
    }
};

struct EdgeKeyHash {
    size_t operator()(const EdgeKey& k) const {
        uint64_t h = 0x9e3779b97f4a7c15ull;
        for (int32_t v : {k.x0, k.y0, k.x1, k.y1})
            h = (h ^ uint32_t(v)) * 0x100000001b3ull;
        return size_t(h ^ (h >> 29));
    }
};

// Contours up to this many points are searched pair by pair: every combination looks at all
// its operands' contours, nearly all of a few points, and a table costs more than the search.
constexpr int32_t kDirectRetraceSearch = 48;

// No two points of the contour are equal, its closing point aside (a contour of four points or
// more): then no segment runs back along another, since a segment from B to A after one from A
// to B repeats a point of the two (A or B) at another place. Nearly every contour of a boolean
// passes this test, which sorts the points in the thread's scratch list instead of filling a
// table of the edges.
bool hasDistinctPoints(const LC_Path& p) {
    ThreadScratch<uint64_t> scratch;
    std::vector<uint64_t>& keys = *scratch;
    int32_t n = p._number;
    if (n > 1 && p.x[n - 1] == p.x[0] && p.y[n - 1] == p.y[0])
        --n;
    keys.resize(size_t(n));
    for (int32_t k = 0; k < n; ++k)
        keys[size_t(k)] = (uint64_t(uint32_t(p.x[k])) << 32) | uint32_t(p.y[k]);
    std::sort(keys.begin(), keys.end());
    return std::adjacent_find(keys.begin(), keys.end()) == keys.end();
}

// hasDistinctPoints for the short contours of the pair-by-pair search, in one pass over a small
// table on the stack instead of a sort (four points or more, as there).
bool shortHasDistinctPoints(const LC_Path& p) {
    constexpr uint32_t kSlots = 128; // more than twice kDirectRetraceSearch: probes stay short
    static_assert(kDirectRetraceSearch * 2 <= int32_t(kSlots));
    int32_t n = p._number;
    if (n > 1 && p.x[n - 1] == p.x[0] && p.y[n - 1] == p.y[0])
        --n;
    uint64_t keys[kSlots];
    uint64_t taken[kSlots / 64] = {};
    for (int32_t k = 0; k < n; ++k) {
        const uint64_t key = (uint64_t(uint32_t(p.x[k])) << 32) | uint32_t(p.y[k]);
        uint32_t h = uint32_t((key * 0x9E3779B97F4A7C15ull) >> 57);
        while (taken[h / 64] >> (h % 64) & 1) {
            if (keys[h] == key)
                return false;
            h = (h + 1) % kSlots;
        }
        taken[h / 64] |= uint64_t(1) << (h % 64);
        keys[h] = key;
    }
    return true;
}

// The first straight segment j of a closed contour that runs back exactly along an earlier
// straight segment i (from B to A where i ran from A to B); false when there is none. Of
// several such i, the first.
bool findRetracedPair(const LC_Path& p, int32_t* i, int32_t* j) {
    // Every combination asks this of each operand contour: the contour's kind is asked once,
    // not through its virtual table for every segment.
    const bool bezier = p.isBezierPath();
    if (p._number <= kDirectRetraceSearch) {
        // Nearly every operand contour has no point twice, and so no pair (see above).
        if (p._number >= 4 && shortHasDistinctPoints(p))
            return false;
        for (int32_t k = 1; k + 1 < p._number; ++k) {
            const int32_t x0 = p.x[k], y0 = p.y[k], x1 = p.x[k + 1], y1 = p.y[k + 1];
            if ((x0 == x1 && y0 == y1) || !isStraightSegment(p, k, bezier))
                continue;
            for (int32_t h = 0; h < k; ++h) {
                if (p.x[h] == x1 && p.y[h] == y1 && p.x[h + 1] == x0 && p.y[h + 1] == y0 &&
                    isStraightSegment(p, h, bezier)) {
                    *i = h;
                    *j = k;
                    return true;
                }
            }
        }
        return false;
    }
    if (hasDistinctPoints(p))
        return false;
    std::unordered_map<EdgeKey, int32_t, EdgeKeyHash> seen;
    seen.reserve(size_t(p._number));
    for (int32_t k = 0; k + 1 < p._number; ++k) {
        if (!isStraightSegment(p, k, bezier))
            continue;
        const EdgeKey e{p.x[k], p.y[k], p.x[k + 1], p.y[k + 1]};
        if (e.x0 == e.x1 && e.y0 == e.y1)
            continue;
        const auto back = seen.find(EdgeKey{e.x1, e.y1, e.x0, e.y0});
        if (back != seen.end()) {
            *i = back->second;
            *j = k;
            return true;
        }
        seen.emplace(e, k);
    }
    return false;
}

// Splits a closed contour at every edge it draws twice in opposite directions (the bridge of
// a keyhole outline) into the loops on either side, both copies of the edge left out; loops
// without area (fewer than four points) are dropped. The region is unchanged under either
// fill rule. Appends the loops to `out` (the contour itself when it has no such edge); false
// when the pool runs out.
bool splitRetraced(LC_Path* p, MemPool* pool, std::vector<LC_Path*>* out) {
    std::vector<LC_Path*> work{p};
    while (!work.empty()) {
        LC_Path* c = work.back();
        work.pop_back();
        int32_t i = 0, j = 0;
        if (c->_number < 4 || !c->isClosed() || !findRetracedPair(*c, &i, &j)) {
            if (c == p || c->_number >= 4)
                out->push_back(c);
            continue;
        }
        // i runs A -> B and j runs B -> A: points i+1..j are the loop from B back to B, and
        // j+1..i (through the closing point) the loop from A back to A.
        LC_Path* inner = c->subPath(i + 1, j, pool);
        LC_Path* outer = c->subPath(j + 1, i, pool);
        if (!inner || !outer)
            return false;
        for (LC_Path* piece : {inner, outer}) {
            piece->_encl_area = GeoBox{1, 1, 0, 0};
            piece->computeEnclosing();
            piece->computeArea();
            piece->_rank = 0;
            piece->_enclosing = nullptr;
            work.push_back(piece);
        }
    }
    return true;
}

} // namespace

int32_t LC_PathSet::findSelfCuts(CutOptions options, bool* ok, int32_t limit) {
    const bool all = options.all, record = options.record, contactMode = options.contactMode;
    *ok = true;
    int32_t n = 0;
    for (PtrNode* node = first; node->item && *ok; node = node->next) {
        if (!all && n > 0)
            break;
        if (n >= limit)
            break;
        LC_Path* p = pathOf(node);
        if (record)
            *ok = p->createCutTable();
        if (*ok)
            n += p->findCuts({.findAll = all}, ok, nullptr, limit);
    }
    if (record && n > 0) {
        classifyCuts(contactMode);
        // crossings that were all touches vanish in classification
        if (n < limit)
            return hasSelfCuts() ? n : 0;
    }
    return n;
}

int32_t LC_PathSet::findCuts(LC_PathSet* other, CutOptions options, bool* ok, int32_t limit) {
    const bool all = options.all, record = options.record, contactMode = options.contactMode;
    *ok = true;
    if (count == 0 || (other && other->count == 0))
        return 0;
    int32_t bx0, by0, bx1, by1;
    bounds(&bx0, &by0, &bx1, &by1);
    if (other) {
        int32_t ox0, oy0, ox1, oy1;
        other->bounds(&ox0, &oy0, &ox1, &oy1);
        bx0 = std::max(bx0, ox0);
        by0 = std::max(by0, oy0);
        bx1 = std::min(bx1, ox1);
        by1 = std::min(by1, oy1);
        if (bx1 < bx0 || by1 < by0)
            return 0;
    }
    const GeoBox box{bx0, by0, bx1, by1};
    const bool alongY = int64_t(bx1) - bx0 < int64_t(by1) - by0;

    ThreadScratch<SweepMember> memberList;
    ThreadScratch<CutEvent> eventList;
    std::vector<SweepMember>& members = *memberList;
    auto gather = [&](const LC_PathSet& s) {
        s.forEach([&](LC_Path* p) {
            if (rectsMeet(p->_encl_area, box, 1))
                members.push_back({p, &s});
        });
    };
    gather(*this);
    if (other)
        gather(*other);
    std::vector<CutEvent>& events = *eventList;
    events.reserve(members.size() * 2);
    for (SweepMember& m : members) {
        const GeoBox& b = m.path->_encl_area;
        events.push_back({alongY ? b.ymin : b.xmin, 1, &m});
        events.push_back({alongY ? b.ymax : b.xmax, 0, &m});
    }
    if (!sortCutEvents(events)) {
        *ok = false;
        return 0;
    }
    int32_t n = 0;
    PtrList active(pool);
    for (const CutEvent& e : events) {
        if (!*ok || (!all && n > 0) || n >= limit)
            break;
        SweepMember* m = static_cast<SweepMember*>(e.item);
        if (e.isStart) {
            *ok = active.append(m);
            continue;
        }
        LC_Path* c = m->path;
        active.cursor = active.first;
        while (active.cursor->item && *ok && (all || n == 0) && n < limit) {
            SweepMember* d = static_cast<SweepMember*>(active.cursor->item);
            if (d == m) {
                active.removeCurrent(CursorTo::Following);
                continue;
            }
            active.cursor = active.cursor->next;
            if (d->path == c || (other && d->set == m->set))
                continue;
            if (!rectsMeet(c->_encl_area, d->path->_encl_area, 1))
                continue;
            if (record) {
                *ok = c->createCutTable() && d->path->createCutTable();
                if (!*ok)
                    break;
            }
            n += c->findCuts({.findAll = all}, ok, d->path, limit - n);
        }
    }
    active.clear(false);
    if (!record || n == 0)
        return n;
    classifyCuts(contactMode);
    if (other) {
        other->classifyCuts(contactMode);
        if (n < limit)
            return hasForeignCuts() ? n : 0;
    }
    return n;
}

void LC_PathSet::classifyCuts(bool contactMode) {
    forEach([&](LC_Path* p) {
        // A table that never listed a cut point has nothing to classify.
        if (p->_table && p->_table->lastUsed >= 0)
            p->_table->classifyAll(contactMode ? 1 : 0);
    });
}

bool LC_PathSet::hasForeignCuts() const {
    for (PtrNode* n = first; n->item; n = n->next)
        if (pathOf(n)->_table && pathOf(n)->_table->hasForeignHead())
            return true;
    return false;
}

bool LC_PathSet::hasSelfCuts() const {
    for (PtrNode* n = first; n->item; n = n->next)
        if (pathOf(n)->_table && pathOf(n)->_table->hasSelfHead())
            return true;
    return false;
}

bool LC_PathSet::cutTablesEmpty() const {
    for (PtrNode* n = first; n->item; n = n->next)
        if (pathOf(n)->_table && !pathOf(n)->_table->isEmpty())
            return false;
    return true;
}

void LC_PathSet::deleteCutTables() {
    forEach([](LC_Path* p) { p->deleteCutTable(); });
}

bool LC_PathSet::hasCutFlags(CutFlags asked) const {
    const bool nearFlag = asked.nearFlag, coincident = asked.coincident, contact = asked.contact;
    for (PtrNode* n = first; n->item; n = n->next) {
        const LC_CutTable* t = pathOf(n)->_table;
        if (t && ((nearFlag && t->nearFlag) || (coincident && t->coincidentFlag) ||
                  (contact && t->contactFlag)))
            return true;
    }
    return false;
}

int LC_PathSet::collectCutContours(LC_PathSet& result, bool* resolve, LC_Path::CutTables useCuts,
                                   LC_Path::PointInfo withPointInfo, LC_Path::OpenContours keepOpen,
                                   LoopBox* loops) {
    int code = 0;
    if (*resolve) {
        *resolve = false;
        for (PtrNode* n = first; n->item && code == 0; n = n->next) {
            LC_Path* p = pathOf(n);
            if (p->_table && p->_table->resolveContacts(&code, loops ? &loops->box : nullptr))
                *resolve = true;
        }
    }
    for (PtrNode* n = first; n->item && code == 0; n = n->next)
        code = pathOf(n)->collectCutContours(result, useCuts, withPointInfo, keepOpen);
    return code;
}

bool LC_PathSet::cleanUp(int32_t tolerance, LC_PathSet* collector, LC_Path::CollectCuts collect) {
    bool changed = false;
    cursor = first;
    while (cursor->item) {
        LC_Path* p = static_cast<LC_Path*>(cursor->item);
        const GeoBox& b = p->_encl_area;
        const int64_t w1 = int64_t(b.xmax) - b.xmin + 1, h1 = int64_t(b.ymax) - b.ymin + 1;
        if (isAxisRectangle(*p) && w1 >= 10 && h1 >= 10) {
            cursor = cursor->next;
            continue;
        }
        if (p->_number == 0) {
            removeCurrent(CursorTo::Following);
            continue;
        }
        if (p->_number <= 2 || !p->isClosed()) {
            cursor = cursor->next;
            continue;
        }
        if (p->simplify(tolerance, collector, collect)) {
            changed = true;
            const GeoBox& s = p->_encl_area;
            const int64_t sw = int64_t(s.xmax) - s.xmin + 1, sh = int64_t(s.ymax) - s.ymin + 1;
            if (sw < 200 && sh < 200 && 100 * int64_t(p->_number) > sw * sh)
                p->toConvexHull();
        }
        if (p->_number <= 3)
            removeCurrent(CursorTo::Following);
        else
            cursor = cursor->next;
    }
    return changed;
}

bool LC_PathSet::dropRetracedEdges(MemPool* pool, bool* changed) {
    *changed = false;
    if (!pool)
        return true;
    for (PtrNode* n = first; n->item;) {
        LC_Path* p = pathOf(n);
        int32_t i = 0, j = 0;
        // What splitRetraced would leave as it is, without its lists.
        if (p->_number < 4 || !p->isClosed() || !findRetracedPair(*p, &i, &j)) {
            n = n->next;
            continue;
        }
        std::vector<LC_Path*> pieces;
        try {
            if (!splitRetraced(p, pool, &pieces))
                return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (pieces.size() == 1 && pieces[0] == p) {
            n = n->next;
            continue;
        }
        *changed = true;
        cursor = n;
        for (LC_Path* q : pieces)
            if (!insertBeforeCursor(q))
                return false;
        removeCurrent(CursorTo::Following);
        n = cursor;
    }
    if (*changed)
        resetNesting();
    return true;
}

namespace {

// Coincident neighbours (the pair of a retraced outline) are moved apart, contours with
// contacts widened; true where any moved.
bool separateCoincidentNeighbours(LC_PathSet& set) {
    bool changed = false;
    PtrNode* n = set.first;
    while (n->item && n->next->item) {
        LC_Path* p = pathOf(n);
        LC_Path* q = pathOf(n->next);
        if (p->_table && q->_table &&
            (p->equalsWithin(*q, 10, LC_Path::StartPoint::Fixed) ||
             p->equalsReversedWithin(*q, 10, LC_Path::StartPoint::Fixed)) &&
            p->_table->hasForeignHead()) {
            p->translate(-2, -2);
            q->translate(2, 2);
            changed = true;
            n = n->next->next;
            continue;
        }
        if (p->_table && (p->_table->coincidentFlag || p->_table->contactFlag) &&
            !p->_table->hasSelfHead()) {
            p->stretch(6, 6);
            changed = true;
        }
        n = n->next;
    }
    return changed;
}

// The bounds of the cut result grown by the loops it cut off.
void boundsWithLoops(const LC_PathSet& result, const LoopBox& loops, int32_t& rx0, int32_t& ry0,
                     int32_t& rx1, int32_t& ry1) {
    result.bounds(&rx0, &ry0, &rx1, &ry1);
    if (!(loops.box.xmin <= loops.box.xmax && loops.box.ymin <= loops.box.ymax))
        return;
    if (result.count == 0) {
        rx0 = loops.box.xmin, ry0 = loops.box.ymin;
        rx1 = loops.box.xmax, ry1 = loops.box.ymax;
    } else {
        rx0 = std::min(rx0, loops.box.xmin);
        ry0 = std::min(ry0, loops.box.ymin);
        rx1 = std::max(rx1, loops.box.xmax);
        ry1 = std::max(ry1, loops.box.ymax);
    }
}

void dropThinContours(LC_PathSet& result) {
    result.cursor = result.first;
    while (result.cursor->item) {
        if (static_cast<LC_Path*>(result.cursor->item)->isThinnerThan(10))
            result.removeCurrent(CursorTo::Following);
        else
            result.cursor = result.cursor->next;
    }
}

// Plausibility: the result, grown by the loops cut off (r*), keeps the set's bounds within
// 500 units; an empty result only of a set that small.
bool keepsSetBounds(const LC_PathSet& set, const LC_PathSet* result, int32_t rx0, int32_t ry0,
                    int32_t rx1, int32_t ry1) {
    int32_t x0, y0, x1, y1;
    set.bounds(&x0, &y0, &x1, &y1);
    if (result && result->count > 0)
        return std::llabs(int64_t(rx0) - x0) <= 500 && std::llabs(int64_t(ry0) - y0) <= 500 &&
               std::llabs(int64_t(rx1) - x1) <= 500 && std::llabs(int64_t(ry1) - y1) <= 500;
    return int64_t(x1) - x0 <= 500 && int64_t(y1) - y0 <= 500;
}

// The shifted retry: the contours moved apart in pairs, the first of each down-left, the second
// up-right.
void shiftPairsApart(LC_PathSet& set) {
    bool firstOfPair = true;
    set.forEach([&](LC_Path* p) {
        if (firstOfPair)
            p->translate(-2, -2);
        else
            p->translate(2, 2);
        firstOfPair = !firstOfPair;
    });
}

// The crossing search of one normalize: the options, whose selfCuts and mutualCuts each search
// sets to whether it found crossings; whether the kernel kept up, the crossings recorded and
// the code (too many crossings).
struct CrossingSearch {
    LC_PathSet& set;
    LC_NormalizeOptions options;
    int32_t limit;
    bool ok = true;
    int32_t cuts = 0;
    int code = 0;

    bool sound() const { return ok && code == 0; }

    void searchOnce(bool self) {
        cuts = 0;
        const LC_CutOptions cut{.all = true, .record = true, .contactMode = options.contactMode};
        if (self && set.count > 0) {
            const int32_t n = set.findSelfCuts(cut, &ok, limit);
            if (n < limit)
                cuts = n;
            else
                code = kTooManyCrossings;
            options.selfCuts = n > 0;
        }
        if (options.mutualCuts && ok && set.count > 1) {
            const int32_t m = set.findCuts(nullptr, cut, &ok, limit);
            if (m < limit)
                cuts += m;
            else
                code = kTooManyCrossings;
            options.mutualCuts = m > 0;
        }
    }

    // Curves that met a segment more often than the search could record are halved and the
    // search made again: with a meeting left out, two curves that run close together and
    // cross back and forth are traced as if they crossed once, and the outline of the one
    // face overlaps the other's.
    void search(bool self) {
        for (int round = 0;; ++round) {
            CrowdedCurves crowded;
            searchOnce(self);
            if (!ok || code != 0 || crowded.empty() || round == CrowdedCurves::kRounds)
                return;
            set.deleteCutTables();
            bool halved = false;
            if (!crowded.halve(&halved)) {
                ok = false;
                return;
            }
            if (!halved) {
                searchOnce(self);
                return;
            }
            set.resetNesting();
        }
    }
};

// What the cut makes of the set: the set itself where nothing is to be cut, else the contours
// traced along the crossings, their bounds grown by the loops cut off, and whether contacts
// were resolved.
struct NormalizedContours {
    LC_PathSet* result = nullptr;
    bool resolve = false;
    int32_t rx0 = 0, ry0 = 0, rx1 = 0, ry1 = 0;
};

void traceCutContours(CrossingSearch& s, MemPool* pool, NormalizedContours& n) {
    LC_PathSet& set = s.set;
    const bool keepDegenerate = s.options.keepDegenerate;
    if (s.sound() && s.cuts == 0) {
        if (keepDegenerate) {
            n.result = &set;
        } else {
            // A closed spike is cut even without crossings.
            for (PtrNode* p = set.first; p->item; p = p->next)
                if (isClosedSpike(pathOf(p)))
                    s.cuts = 1;
            if (s.cuts == 0)
                n.result = &set;
        }
    }
    if (!s.sound() || s.cuts == 0)
        return;
    n.result = newPoolSet(pool);
    if (!n.result) {
        s.ok = false;
        return;
    }
    LoopBox loops;
    s.code = set.collectCutContours(
        *n.result, &n.resolve, LC_Path::CutTables::Followed, LC_Path::PointInfo::Omitted,
        keepDegenerate ? LC_Path::OpenContours::Kept : LC_Path::OpenContours::Dropped, &loops);
    if (s.code != 0)
        return;
    boundsWithLoops(*n.result, loops, n.rx0, n.ry0, n.rx1, n.ry1);
    if (!keepDegenerate)
        dropThinContours(*n.result);
    n.result->resetNesting();
    if (!n.result->computeNesting(LC_PathSet::Clusters::Allowed))
        s.ok = false;
}

// Retries of a result that was unresolved or implausible: a single contour at twenty times the
// scale, then the search again without resolving contacts, shifted when that was not yet tried.
// found: the options with what the searches found.
int normalizeAgain(LC_PathSet& set, LC_PathSet** out, MemPool* pool,
                   const LC_NormalizeOptions& found, bool resolve) {
    const int code = 2;
    const bool selfCuts = found.selfCuts, mutualCuts = found.mutualCuts;
    const bool shifted = found.shifted, keepDegenerate = found.keepDegenerate;
    if (!shifted && set.count == 1) {
        int32_t x0, y0, x1, y1;
        set.bounds(&x0, &y0, &x1, &y1);
        const bool degenerate = x0 >= x1 || y0 >= y1;
        const bool large = int64_t(x1) - x0 >= 200000 || int64_t(y1) - y0 >= 200000 ||
                           x0 < -199999 || y0 < -199999 || x1 > 199999 || y1 > 199999;
        if (!degenerate && !large) {
            countSetOpStep(STEP_NORM_SCALE);
            set.scale(20);
            LC_PathSet* scaled = nullptr;
            const int c = set.normalize(&scaled, pool,
                                        {.selfCuts = selfCuts,
                                         .mutualCuts = mutualCuts,
                                         .contactMode = resolve,
                                         .shifted = false,
                                         .keepDegenerate = keepDegenerate});
            set.scale(0.05);
            if (c == 0) {
                if (scaled && scaled != &set)
                    scaled->scale(0.05);
                *out = (scaled && scaled->count > 0) ? scaled : nullptr;
                return 0;
            }
            if (c != 2)
                return c;
        }
    }
    LC_NormalizeOptions retry{.selfCuts = selfCuts,
                              .mutualCuts = mutualCuts,
                              .contactMode = false,
                              .shifted = false,
                              .keepDegenerate = keepDegenerate};
    if (!resolve) {
        if (shifted || !mutualCuts || set.count < 2)
            return code;
        countSetOpStep(STEP_NORM_SHIFTED);
        retry.shifted = true;
        return set.normalize(out, pool, retry);
    }
    countSetOpStep(STEP_NORM_NO_CONTACTS);
    return set.normalize(out, pool, retry);
}

} // namespace

int LC_PathSet::normalize(LC_PathSet** out, MemPool* pool, NormalizeOptions options) {
    *out = nullptr;
    bool split = false;
    if (!dropRetracedEdges(pool, &split))
        return 1;
    const int32_t limit = std::clamp<int64_t>(200 * int64_t(count), 5000, 100000);
    if (options.shifted)
        shiftPairsApart(*this);
    CrossingSearch s{*this, options, limit};
    s.search(s.options.selfCuts);
    if (s.sound() && s.cuts > 0 && s.options.mutualCuts && count > 1) {
        if (separateCoincidentNeighbours(*this)) {
            countSetOpStep(STEP_NORM_COINCIDENCE);
            deleteCutTables();
            s.search(s.options.selfCuts);
        }
    }
    if (s.ok && s.cuts > 0 && cutTablesEmpty())
        s.cuts = 0;
    NormalizedContours n;
    n.resolve = options.contactMode;
    traceCutContours(s, pool, n);
    deleteCutTables();
    int code = s.code;
    if (!s.ok && code == 0)
        code = 1;
    if (code == 0 && !options.shifted && count == 1) // a test of the ladder may fail it on purpose
        code = attemptCode(STEP_NORM_SCALE, code);
    if (code == 0 && n.result == this) {
        *out = this;
        return 0;
    }
    if (code == 0) {
        if (keepsSetBounds(*this, n.result, n.rx0, n.ry0, n.rx1, n.ry1)) {
            *out = (n.result && n.result->count > 0) ? n.result : nullptr;
            return 0;
        }
    } else if (code != 2) {
        return code;
    }
    return normalizeAgain(*this, out, pool, s.options, n.resolve);
}
