// Nesting of the contours of a set: a sweep over the contours' rectangles along one axis,
// with containment tests only between contours open at the same time. The merge sort's
// comparison already learns most enclosures; the sweep settles the rest.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "geometry/geo_pool.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"
#include "geometry/locate_scope.h"

namespace {

bool sameContour(LC_Path& a, LC_Path& b) {
    return a.equalsWithin(b, 10, false) || a.equalsReversedWithin(b, 10, false) ||
           a.isCongruentWith(b, 10.0);
}

// Q lies directly inside P, unless that would make the two enclose each other.
void recordEnclosed(LC_Path* q, LC_Path* p) {
    if (p != q && p->_enclosing != q)
        q->_enclosing = p;
}

bool differBy(int32_t a, int32_t b, int64_t d) {
    return std::llabs(int64_t(a) - b) > d;
}

bool lowerIdentity(const LC_Path* a, const LC_Path* b) {
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

// Axis-neutral view of a rectangle: u is the sweep axis, v the other one.
struct Extent {
    int32_t umin, umax, vmin, vmax;
};

Extent extentOf(const LC_Path* p, bool alongX) {
    const GeoBox& b = p->_encl_area;
    if (alongX)
        return {b.xmin, b.xmax, b.ymin, b.ymax};
    return {b.ymin, b.ymax, b.xmin, b.xmax};
}

int compareStarts(LC_Path* p1, LC_Path* p2, bool alongX) {
    const Extent e1 = extentOf(p1, alongX), e2 = extentOf(p2, alongX);
    if (differBy(e1.umax, e2.umax, 10))
        return e1.umax > e2.umax ? -1 : 1;
    bool tieBreak = sameContour(*p1, *p2);
    if (!tieBreak) {
        const double a1 = std::fabs(p1->_area), a2 = std::fabs(p2->_area);
        if (a1 < 0.85 * a2)
            return 1;
        if (a2 < 0.85 * a1)
            return -1;
        const int64_t h1 = int64_t(e1.vmax) - e1.vmin, h2 = int64_t(e2.vmax) - e2.vmin;
        if (h1 + 1 < h2 - 9)
            return 1;
        if (h2 + 1 < h1 - 9)
            return -1;
        if (int64_t(e1.vmin) < int64_t(e2.vmin) - 10)
            return -1;
        if (int64_t(e1.vmin) > int64_t(e2.vmin) + 10)
            return 1;
        if (int64_t(e1.vmax) < int64_t(e2.vmax) - 10)
            return 1;
        if (int64_t(e1.vmax) > int64_t(e2.vmax) + 10)
            return -1;
        const int c12 = p1->compareNesting(*p2);
        if (c12 == 0) {
            recordEnclosed(p2, p1);
            return -1;
        }
        const int c21 = p2->compareNesting(*p1);
        if (c21 == 0) {
            recordEnclosed(p1, p2);
            return 1;
        }
        if (c12 != 2 && c21 != 2)
            return lowerIdentity(p1, p2) ? -1 : 1;
    }
    // The two are the same contour, or containment could not be decided: the larger one is
    // taken as the outer.
    const int64_t s1 = int64_t(e1.umax) - e1.umin + int64_t(e1.vmax) - e1.vmin;
    const int64_t s2 = int64_t(e2.umax) - e2.umin + int64_t(e2.vmax) - e2.vmin;
    bool p1Outer;
    if (s2 != s1)
        p1Outer = s2 < s1;
    else if (p1->_area == p2->_area)
        p1Outer = lowerIdentity(p1, p2);
    else
        p1Outer = std::fabs(p1->_area) > std::fabs(p2->_area);
    if (p1Outer) {
        recordEnclosed(p2, p1);
        return -1;
    }
    recordEnclosed(p1, p2);
    return 1;
}

int compareEnds(LC_Path* p1, LC_Path* p2, bool alongX) {
    const Extent e1 = extentOf(p1, alongX), e2 = extentOf(p2, alongX);
    if (differBy(e1.umin, e2.umin, 10))
        return e1.umin > e2.umin ? -1 : 1;
    bool tieBreak = sameContour(*p1, *p2);
    if (!tieBreak) {
        const double a1 = std::fabs(p1->_area), a2 = std::fabs(p2->_area);
        if (a1 < 0.85 * a2)
            return -1;
        if (a2 < 0.85 * a1)
            return 1;
        const int64_t h1 = int64_t(e1.vmax) - e1.vmin, h2 = int64_t(e2.vmax) - e2.vmin;
        if (h1 + 1 < h2 - 9)
            return -1;
        if (h2 + 1 < h1 - 9)
            return 1;
        if (int64_t(e1.vmax) < int64_t(e2.vmax) - 10)
            return -1;
        if (int64_t(e1.vmax) > int64_t(e2.vmax) + 10 || int64_t(e1.vmin) < int64_t(e2.vmin) - 10)
            return 1;
        if (int64_t(e1.vmin) > int64_t(e2.vmin) + 10)
            return -1;
        const int c12 = p1->compareNesting(*p2);
        if (c12 == 0) {
            recordEnclosed(p2, p1);
            return 1;
        }
        const int c21 = p2->compareNesting(*p1);
        if (c21 == 0) {
            recordEnclosed(p1, p2);
            return -1;
        }
        if (c12 != 2 && c21 != 2)
            return lowerIdentity(p1, p2) ? 1 : -1;
    }
    const int64_t s1 = int64_t(e1.umax) - e1.umin + int64_t(e1.vmax) - e1.vmin;
    const int64_t s2 = int64_t(e2.umax) - e2.umin + int64_t(e2.vmax) - e2.vmin;
    bool p1Outer;
    if (s2 != s1)
        p1Outer = s2 < s1;
    else if (p1->_area == p2->_area)
        p1Outer = lowerIdentity(p1, p2);
    else
        p1Outer = std::fabs(p1->_area) > std::fabs(p2->_area);
    // The inner one ends first.
    if (p1Outer) {
        recordEnclosed(p2, p1);
        return 1;
    }
    recordEnclosed(p1, p2);
    return -1;
}

int orderNestEvents(const void* a, const void* b, bool alongX) {
    const NestEvent* e1 = static_cast<const NestEvent*>(a);
    const NestEvent* e2 = static_cast<const NestEvent*>(b);
    if (differBy(e1->coord, e2->coord, 10))
        return e1->coord < e2->coord ? -1 : 1;
    if ((e1->isStart != 0) != (e2->isStart != 0))
        return e1->isStart ? -1 : 1;
    if (e1->contour == e2->contour)
        return -1;
    return e1->isStart ? compareStarts(e1->contour, e2->contour, alongX)
                       : compareEnds(e1->contour, e2->contour, alongX);
}

// Scratch room in the free end of a pool, given back when nothing else was taken meanwhile,
// or on the heap without a pool.
class Scratch {
public:
    Scratch(MemPool* pool, size_t bytes) : pool_(pool) {
        if (pool) {
            mark_ = pool->used;
            if (bytes <= size_t(std::numeric_limits<int32_t>::max() - 8))
                mem_ = pool->take(int32_t(bytes));
            if (mem_)
                end_ = pool->used;
        } else {
            mem_ = ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
        }
    }
    ~Scratch() {
        if (!pool_)
            ::operator delete(mem_);
        else if (mem_ && pool_->used == end_)
            pool_->used = mark_;
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    void* get() const { return mem_; }

private:
    MemPool* pool_;
    void* mem_ = nullptr;
    int32_t mark_ = 0;
    int32_t end_ = 0;
};

int32_t crowding(int32_t* v, int32_t n) {
    mergeSort(v, n, sizeof(int32_t), compareInts);
    int32_t crowd = 0;
    for (int32_t i = 1; i < n; ++i)
        if (int64_t(v[i - 1]) + 10 >= v[i])
            ++crowd;
    return crowd;
}

} // namespace

int compareSweepEventsX(const void* a, const void* b, void*) {
    return orderNestEvents(a, b, true);
}

int compareSweepEventsY(const void* a, const void* b, void*) {
    return orderNestEvents(a, b, false);
}

bool LC_PathSet::sweepAlongX() {
    int32_t xmin, ymin, xmax, ymax;
    bounds(&xmin, &ymin, &xmax, &ymax);
    const bool wide = int64_t(xmax) - xmin >= int64_t(ymax) - ymin;
    if (count <= 2)
        return wide;
    const int32_t n = count;
    Scratch scratch(pool, size_t(n) * 2 * sizeof(int32_t));
    int32_t* v = static_cast<int32_t*>(scratch.get());
    if (!v)
        return wide;
    int32_t k = 0;
    forEach([&](LC_Path* p) {
        v[k++] = p->_encl_area.xmin;
        v[k++] = p->_encl_area.xmax;
    });
    const int32_t crowdX = crowding(v, 2 * n);
    k = 0;
    forEach([&](LC_Path* p) {
        v[k++] = p->_encl_area.ymin;
        v[k++] = p->_encl_area.ymax;
    });
    const int32_t crowdY = crowding(v, 2 * n);
    if (crowdX == crowdY)
        return wide;
    return crowdX < crowdY;
}

PtrList* LC_PathSet::splitIntoClusters(bool alongX) {
    if (count <= 1 || !pool)
        return nullptr;
    const int32_t n = count;
    SweepInterval* recs = geoAllocArray<SweepInterval>(pool, n);
    void* listMem = pool->take(sizeof(PtrList));
    if (!recs || !listMem)
        return nullptr;
    PtrList* clusters = new (listMem) PtrList(pool);
    int32_t k = 0;
    forEach([&](LC_Path* p) {
        const GeoBox& b = p->_encl_area;
        recs[k++] = {p, alongX ? b.xmin : b.ymin, alongX ? b.xmax : b.ymax};
    });
    if (!mergeSort(recs, n, sizeof(SweepInterval), compareIntervalStarts))
        return nullptr;
    LC_PathSet* current = nullptr;
    int64_t reach = std::numeric_limits<int32_t>::min();
    for (int32_t i = 0; i < n; ++i) {
        if (!current || recs[i].min > reach) {
            if (current && !clusters->append(current))
                return nullptr;
            current = newPoolSet(pool);
            if (!current)
                return nullptr;
        }
        if (!current->append(recs[i].item))
            return nullptr;
        reach = std::max<int64_t>(reach, recs[i].max);
    }
    if (!clusters->append(current))
        return nullptr;
    return clusters->count > 1 ? clusters : nullptr;
}

bool LC_PathSet::computeNesting(bool allowClusters) {
    // Large contours are asked for many points here (every smaller contour in their box).
    LocateScope locate;
    const int32_t n = count;
    const bool alongX = n > 1 && sweepAlongX();
    if (allowClusters && n > 99) {
        if (PtrList* clusters = splitIntoClusters(!alongX)) {
            for (PtrNode* c = clusters->first; c->item; c = c->next)
                if (!static_cast<LC_PathSet*>(c->item)->computeNesting(false))
                    return false;
            return true;
        }
    }
    if (n == 0)
        return true;
    if (n == 1) {
        static_cast<LC_Path*>(first->item)->_rank = 1;
        return true;
    }
    const size_t eventBytes = size_t(MemPool::roundUp(int32_t(sizeof(NestEvent)))) * 2;
    const size_t bytes = size_t(n) * (eventBytes + PtrList::kNodePiece + sizeof(LC_Path*));
    Scratch scratch(pool, bytes);
    if (!scratch.get())
        return false;
    NestEvent* events = static_cast<NestEvent*>(scratch.get());
    MemPool nodePool;
    nodePool.buffer = static_cast<uint8_t*>(scratch.get()) + size_t(n) * eventBytes;
    nodePool.capacity = n * PtrList::kNodePiece;
    // A link to a contour that has left the set (removed after an earlier nesting) would give
    // its contour the rank of a nesting that no longer exists: such links are dropped.
    LC_Path** members = reinterpret_cast<LC_Path**>(nodePool.buffer + nodePool.capacity);
    int32_t m = 0;
    forEach([&](LC_Path* p) { members[m++] = p; });
    std::sort(members, members + n);
    forEach([&](LC_Path* p) {
        if (p->_enclosing && !std::binary_search(members, members + n, p->_enclosing))
            p->_enclosing = nullptr;
    });
    int32_t k = 0;
    forEach([&](LC_Path* p) {
        const GeoBox& b = p->_encl_area;
        events[k++] = {alongX ? b.xmin : b.ymin, 1, p};
        events[k++] = {alongX ? b.xmax : b.ymax, 0, p};
    });
    if (!mergeSort(events, 2 * n, sizeof(NestEvent),
                   alongX ? compareSweepEventsX : compareSweepEventsY))
        return false;
    bool ok = true;
    {
        PtrList active(&nodePool);
        for (int32_t i = 0; i < 2 * n && ok; ++i) {
            LC_Path* p = events[i].contour;
            if (events[i].isStart) {
                ok = active.append(p);
                continue;
            }
            PtrNode* node = active.last;
            while (node->item && node->item != p)
                node = node->prev;
            if (!node->item)
                continue;
            PtrNode* cand = node->prev;
            active.cursor = node;
            active.removeCurrent();
            for (; cand->item; cand = cand->prev) {
                LC_Path* c = static_cast<LC_Path*>(cand->item);
                if (c == p)
                    continue;
                // Equal contours and enclosing ones both have p's box within theirs grown by
                // 10 (compareNesting answers 1 at once otherwise): the many neighbours that
                // fail it cost no comparison.
                if (!boxContains(c->_encl_area, p->_encl_area, 10))
                    continue;
                if (sameContour(*c, *p) || c->compareNesting(*p) != 1) {
                    recordEnclosed(p, c);
                    break;
                }
            }
        }
        active.clear(false);
    }
    if (ok)
        forEach([](LC_Path* p) { p->computeRank(); });
    return ok;
}

int LC_PathSet::removeRedundant(int32_t* removed, int32_t depthLimit, bool windingClean) {
    *removed = 0;
    if (!isNested() && !computeNesting(true))
        return 1;
    PtrList removal(pool);
    bool ok = true;
    auto listed = [&](LC_Path* p) {
        for (PtrNode* r = removal.first; r->item; r = r->next)
            if (r->item == p)
                return true;
        return false;
    };
    for (PtrNode* node = first; node->item && ok; node = node->next) {
        LC_Path* p = static_cast<LC_Path*>(node->item);
        if (depthLimit > 0 && p->_rank > depthLimit) {
            ok = removal.append(p);
        } else if (p->_rank > 1 && p->_number <= 9 && p->isNarrowerThan(18.0)) {
            ok = removal.append(p);
        } else if (p->_rank >= 2 && p->_rank <= 500) {
            if (windingClean) {
                const int w = p->_area > 0 ? 1 : -1;
                int c = 0, steps = 0;
                for (LC_Path* e = p->_enclosing; e && steps < 500; e = e->_enclosing, ++steps)
                    c += e->_area > 0 ? 1 : -1;
                if (c != 0 && c + w != 0)
                    ok = removal.append(p);
            } else if (LC_Path* e = p->_enclosing; e && (p->_rank % 2) == 1) {
                if (p->equalsReversedWithin(*e, 10, false) || p->equalsWithin(*e, 10, false) ||
                    p->isCongruentWith(*e, 10.0)) {
                    if (!listed(p) && !listed(e)) {
                        ok = removal.append(p);
                        if (ok)
                            ok = removal.append(e);
                    }
                }
            }
        }
    }
    *removed = removal.count;
    if (removal.count > 0) {
        for (PtrNode* r = removal.first; r->item; r = r->next)
            remove(r->item, true);
        if (windingClean)
            resetNesting();
    }
    removal.clear(false);
    return ok ? 0 : 1;
}
