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
#include <vector>

#include "geometry/geo_pool.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"
#include "geometry/locate_scope.h"
#include "geometry/thread_scratch.h"

namespace {

bool sameContour(LC_Path& a, LC_Path& b) {
    return a.equalsWithin(b, 10, LC_Path::StartPoint::Fixed) ||
           a.equalsReversedWithin(b, 10, LC_Path::StartPoint::Fixed) || a.isCongruentWith(b, 10.0);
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

// Where the two are the same contour, or containment could not be decided, the larger one is
// taken as the outer: by the sum of its extents, then by its area.
bool firstIsLarger(const LC_Path* p1, const LC_Path* p2, const Extent& e1, const Extent& e2) {
    const int64_t s1 = int64_t(e1.umax) - e1.umin + int64_t(e1.vmax) - e1.vmin;
    const int64_t s2 = int64_t(e2.umax) - e2.umin + int64_t(e2.vmax) - e2.vmin;
    if (s2 != s1)
        return s2 < s1;
    if (p1->_area == p2->_area)
        return lowerIdentity(p1, p2);
    return std::fabs(p1->_area) > std::fabs(p2->_area);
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
    if (firstIsLarger(p1, p2, e1, e2)) {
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
    // The inner one ends first.
    if (firstIsLarger(p1, p2, e1, e2)) {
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

// The open contours of the nesting sweep, each listed in the bands across the sweep that its
// box (grown by 10) reaches, in the order they opened. A contour that encloses p reaches p's
// lowest cross coordinate, so the band of that coordinate lists every candidate: the many
// small contours open elsewhere across the sweep cost nothing (dense results hold 100,000
// holes and more, nearly all open beside each other).
class NestingSweep {
public:
    NestingSweep(LC_Path** sorted, int32_t n, bool alongX)
        : members_(sorted), n_(n), alongX_(alongX), lease_{NestingStore::take()},
          order_(lease_.store->order), open_(lease_.store->open), boxes_(lease_.store->boxes),
          bands_(lease_.store->bands), closedIn_(lease_.store->closedIn),
          factsAt_(lease_.store->factsAt), facts_(lease_.store->facts) {
        order_.assign(size_t(n), -1);
        open_.assign(size_t(n), 0);
        factsAt_.assign(size_t(n), kUnread);
        boxes_.reserve(size_t(n));
        for (int32_t i = 0; i < n; ++i)
            boxes_.push_back(sorted[i]->_encl_area);
        int64_t lo = std::numeric_limits<int64_t>::max(), hi = std::numeric_limits<int64_t>::min();
        double reach = 0;
        for (int32_t i = 0; i < n; ++i) {
            const Extent e = extentOf(sorted[i], alongX);
            lo = std::min<int64_t>(lo, int64_t(e.vmin) - 10);
            hi = std::max<int64_t>(hi, int64_t(e.vmax) + 10);
        }
        lo_ = lo;
        const double span = double(hi - lo) + 1;
        for (int32_t i = 0; i < n; ++i) {
            const Extent e = extentOf(sorted[i], alongX);
            reach += (double(e.vmax) - e.vmin + 20) / span;
        }
        // About four listings a contour: wide contours are listed in many bands.
        const double bands = 4.0 * n / std::max(reach, 1.0);
        bandCount_ = int32_t(std::clamp(bands, 1.0, std::min(65536.0, 2.0 * n)));
        bandWidth_ = std::max<int64_t>(1, int64_t(std::ceil(span / bandCount_)));
        // The store's lists beyond bandCount_ stay as they are: no band past it is read.
        if (bands_.size() < size_t(bandCount_))
            bands_.resize(size_t(bandCount_));
        lease_.bandsUsed = bandCount_;
        closedIn_.assign(size_t(bandCount_), 0);
    }
    NestingSweep(const NestingSweep&) = delete;
    NestingSweep& operator=(const NestingSweep&) = delete;

    void open(LC_Path* p) {
        const int32_t i = indexOf(p);
        order_[size_t(i)] = opened_++;
        open_[size_t(i)] = 1;
        int32_t b0, b1;
        bandsOf(p, &b0, &b1);
        for (int32_t b = b0; b <= b1; ++b)
            bands_[size_t(b)].push_back(i);
    }

    // false when p is not open (its end came first in the sort).
    bool close(LC_Path* p) {
        const int32_t i = indexOf(p);
        if (!open_[size_t(i)])
            return false;
        open_[size_t(i)] = 0;
        closing_ = i;
        int32_t b0, b1;
        bandsOf(p, &b0, &b1);
        for (int32_t b = b0; b <= b1; ++b)
            if (++closedIn_[size_t(b)] > 32 && 2 * closedIn_[size_t(b)] > bands_[size_t(b)].size())
                compact(b);
        return true;
    }

    // The contours open before the one just closed whose box holds p's grown by 10, latest
    // first, until accept answers true; those that accept would surely refuse are passed over
    // (see surelyRefused). The boxes are read from the sweep's own copy: a band lists many
    // contours beside p, and reading each one's box from the contour cost a cache miss apiece.
    template <class Accept>
    void candidates(LC_Path* p, LC_Path::NestingProbe& probe, Accept accept) {
        const GeoBox pb = p->_encl_area;
        auto holds = [&pb](const GeoBox& a) {
            return int64_t(pb.xmin) >= int64_t(a.xmin) - 10 &&
                   int64_t(pb.ymin) >= int64_t(a.ymin) - 10 &&
                   int64_t(pb.xmax) <= int64_t(a.xmax) + 10 && int64_t(pb.ymax) <= int64_t(a.ymax) + 10;
        };
        const Extent e = extentOf(p, alongX_);
        const std::vector<int32_t>& list = bands_[size_t(bandOf(e.vmin))];
        // Lists keep the opening order: those opened after p are passed over at once.
        const int32_t limit = order_[size_t(closing_)];
        const auto end = std::partition_point(list.begin(), list.end(), [&](int32_t c) {
            return order_[size_t(c)] <= limit;
        });
        for (size_t j = size_t(end - list.begin()); j-- > 0;) {
            const int32_t c = list[j];
            if (!open_[size_t(c)] || !holds(boxes_[size_t(c)]))
                continue;
            if (surelyRefused(c, p, probe))
                continue;
            if (accept(members_[c]))
                return;
        }
    }

private:
    // What the test below reads of a Bezier member, once, when it is a candidate the second
    // time (most contours of a small set are candidates once, and their bands would cost what
    // the one point location they save costs).
    struct Facts {
        SideReach reach;
        double area;
        int32_t number;
        int32_t x0, y0; // the first point
    };

    const Facts* factsOf(int32_t c) {
        int32_t& at = factsAt_[size_t(c)];
        if (at == kUnread) {
            at = kSeenOnce;
            return nullptr;
        }
        if (at == kSeenOnce) {
            const LC_Path* m = members_[c];
            if (!m->isBezierPath() || m->_number < 1) {
                at = kNoFacts;
            } else {
                at = int32_t(facts_.size());
                facts_.push_back(Facts{static_cast<const LC_BPath*>(m)->sideReach(),
                                       std::fabs(m->_area), m->_number, m->x[0], m->y[0]});
            }
        }
        return at >= 0 ? &facts_[size_t(at)] : nullptr;
    }

    // Candidate c (its box holds p's grown by 10) would be refused for p: it is not p's
    // contour again (the equality tests need the same point count and c's first point within
    // 10 of p's first or last one; congruence and compareNesting's similar branch need boxes
    // within 10 on every side), and compareNesting would answer 1, by the same steps: c's
    // area is too small, or the box area leaves room and both of p's probe points lie beside
    // all that c has at their heights, where c's point location answers 1. The probe points
    // are p's own, taken as compareNesting takes them. Dense results hold thin slivers with
    // large boxes that thousands of other contours lie beside.
    bool surelyRefused(int32_t c, LC_Path* p, LC_Path::NestingProbe& probe) {
        const Facts* f = factsOf(c);
        if (!f || p->_number < 1)
            return false;
        auto near10 = [](int32_t u, int32_t v) { return std::llabs(int64_t(u) - v) <= 10; };
        const int32_t last = p->_number - 1;
        if (f->number == p->_number &&
            ((near10(f->x0, p->x[0]) && near10(f->y0, p->y[0])) ||
             (near10(f->x0, p->x[last]) && near10(f->y0, p->y[last]))))
            return false;
        const GeoBox& ra = boxes_[size_t(c)];
        const GeoBox& rb = p->_encl_area;
        if (near10(ra.xmin, rb.xmin) && near10(ra.ymin, rb.ymin) && near10(ra.xmax, rb.xmax) &&
            near10(ra.ymax, rb.ymax))
            return false;
        const double aa = f->area, ab = std::fabs(p->_area);
        if (aa < 0.85 * ab)
            return true;
        const double rectArea =
            (double(ra.xmax) - ra.xmin) / 1000 * ((double(ra.ymax) - ra.ymin) / 1000);
        if (0.85 * ab >= rectArea - aa)
            return false;
        if (!probe.besideKnown) {
            p->pointBeside(p->_number / 4, &probe.p1x, &probe.p1y);
            p->pointBeside(3 * p->_number / 4, &probe.p2x, &probe.p2y);
            probe.besideKnown = true;
        }
        return f->reach.surelyOutside(probe.p1x, probe.p1y) &&
               f->reach.surelyOutside(probe.p2x, probe.p2y);
    }

    int32_t indexOf(LC_Path* p) const {
        return int32_t(std::lower_bound(members_, members_ + n_, p) - members_);
    }
    int32_t bandOf(int64_t v) const {
        return int32_t(std::clamp<int64_t>((v - lo_) / bandWidth_, 0, bandCount_ - 1));
    }
    void bandsOf(LC_Path* p, int32_t* b0, int32_t* b1) const {
        const Extent e = extentOf(p, alongX_);
        *b0 = bandOf(int64_t(e.vmin) - 10);
        *b1 = bandOf(int64_t(e.vmax) + 10);
    }
    void compact(int32_t b) {
        std::vector<int32_t>& list = bands_[size_t(b)];
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [this](int32_t c) { return !open_[size_t(c)]; }),
                   list.end());
        closedIn_[size_t(b)] = 0;
    }

    // The sweep's lists, kept per thread between sweeps: a boolean nests its result once or
    // twice, mostly a few contours, and fresh lists cost more allocations than the sweep
    // takes steps. A sweep met within another (none is now) gets lists of its own.
    struct NestingStore {
        std::vector<int32_t> order;
        std::vector<uint8_t> open;
        std::vector<GeoBox> boxes;
        std::vector<std::vector<int32_t>> bands;
        std::vector<size_t> closedIn;
        std::vector<int32_t> factsAt;
        std::vector<Facts> facts;

        static NestingStore* take() { return ThreadSpare<NestingStore>::take(); }
        // Emptied for the next sweep; a large one (a dense result's) is let go rather than
        // held by the thread.
        static void give(NestingStore* s, int32_t bandsUsed) {
            const bool keep = s->order.size() <= kKeptMembers;
            if (keep) {
                s->order.clear();
                s->open.clear();
                s->boxes.clear();
                for (int32_t b = 0; b < bandsUsed && size_t(b) < s->bands.size(); ++b)
                    s->bands[size_t(b)].clear();
                s->closedIn.clear();
                s->factsAt.clear();
                s->facts.clear();
            }
            ThreadSpare<NestingStore>::give(s, keep);
        }
        static constexpr size_t kKeptMembers = 4096;
    };
    // Gives the store back however the sweep ends (a failed allocation throws).
    struct Lease {
        NestingStore* store;
        int32_t bandsUsed = 0;
        ~Lease() { NestingStore::give(store, bandsUsed); }
    };

    LC_Path** members_;
    int32_t n_;
    bool alongX_;
    Lease lease_;
    std::vector<int32_t>& order_;
    std::vector<uint8_t>& open_;
    std::vector<GeoBox>& boxes_; // by member index
    std::vector<std::vector<int32_t>>& bands_;
    std::vector<size_t>& closedIn_;
    int64_t lo_ = 0, bandWidth_ = 1;
    int32_t bandCount_ = 1, opened_ = 0, closing_ = -1;
    static constexpr int32_t kUnread = -1, kNoFacts = -2, kSeenOnce = -3;
    std::vector<int32_t>& factsAt_;
    std::vector<Facts>& facts_;
};

// Two contours that start and end more than 10 apart along the sweep, neither box holding the
// other's grown by 10: the sort orders their ends by coordinate alone (no tie asks which one
// encloses the other) and the sweep finds no candidate for either.
bool apartForNesting(const LC_Path& p, const LC_Path& q, bool alongX) {
    const Extent a = extentOf(&p, alongX), b = extentOf(&q, alongX);
    auto holds = [](const GeoBox& outer, const GeoBox& inner) {
        return int64_t(inner.xmin) >= int64_t(outer.xmin) - 10 &&
               int64_t(inner.ymin) >= int64_t(outer.ymin) - 10 &&
               int64_t(inner.xmax) <= int64_t(outer.xmax) + 10 &&
               int64_t(inner.ymax) <= int64_t(outer.ymax) + 10;
    };
    return differBy(a.umin, b.umin, 10) && differBy(a.umax, b.umax, 10) &&
           !holds(p._encl_area, q._encl_area) && !holds(q._encl_area, p._encl_area);
}

int32_t crowding(int32_t* v, int32_t n) {
    // Plain integers: any sort leaves them alike, and the merge's calls through a comparison
    // cost more than the nesting of a few contours itself.
    std::sort(v, v + n);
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
    PtrList* clusters = recs ? poolNew<PtrList>(pool, pool) : nullptr;
    if (!clusters)
        return nullptr;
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

bool LC_PathSet::computeNesting(Clusters clusters) {
    const int32_t n = count;
    // Most sets a boolean nests hold one contour: nothing is located for them.
    if (n == 0)
        return true;
    if (n == 1) {
        static_cast<LC_Path*>(first->item)->_rank = 1;
        return true;
    }
    // Large contours are asked for many points here (every smaller contour in their box).
    LocateScope locate;
    const bool alongX = sweepAlongX();
    if (clusters == Clusters::Allowed && n > 99) {
        if (PtrList* parts = splitIntoClusters(!alongX)) {
            for (PtrNode* c = parts->first; c->item; c = c->next)
                if (!static_cast<LC_PathSet*>(c->item)->computeNesting(Clusters::Whole))
                    return false;
            return true;
        }
    }
    const size_t eventBytes = size_t(MemPool::roundUp(int32_t(sizeof(NestEvent)))) * 2;
    const size_t bytes = size_t(n) * (eventBytes + sizeof(LC_Path*));
    Scratch scratch(pool, bytes);
    if (!scratch.get())
        return false;
    // Two contours apart: each keeps the links it has between the two and takes its rank from
    // them, as the sort and the sweep would leave them.
    if (n == 2) {
        LC_Path* p = static_cast<LC_Path*>(first->item);
        LC_Path* q = static_cast<LC_Path*>(first->next->item);
        if (apartForNesting(*p, *q, alongX)) {
            for (LC_Path* c : {p, q})
                if (c->_enclosing && c->_enclosing != p && c->_enclosing != q)
                    c->_enclosing = nullptr;
            p->computeRank();
            q->computeRank();
            return true;
        }
    }
    NestEvent* events = static_cast<NestEvent*>(scratch.get());
    // A link to a contour that has left the set (removed after an earlier nesting) would give
    // its contour the rank of a nesting that no longer exists: such links are dropped.
    LC_Path** members =
        reinterpret_cast<LC_Path**>(static_cast<uint8_t*>(scratch.get()) + size_t(n) * eventBytes);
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
    try {
        NestingSweep sweep(members, n, alongX);
        for (int32_t i = 0; i < 2 * n; ++i) {
            LC_Path* p = events[i].contour;
            if (events[i].isStart) {
                sweep.open(p);
                continue;
            }
            if (!sweep.close(p))
                continue;
            // The latest opened contour before p whose box holds p's box grown by 10 and
            // that holds p is its enclosing one; equal contours count as enclosing.
            LC_Path::NestingProbe probe;
            sweep.candidates(p, probe, [p, &probe](LC_Path* c) {
                if (sameContour(*c, *p) || c->compareNesting(*p, &probe) != 1) {
                    recordEnclosed(p, c);
                    return true;
                }
                return false;
            });
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    forEach([](LC_Path* p) { p->computeRank(); });
    return true;
}

void LC_PathSet::dropListed(PtrList& listed) {
    // One walk over the set: a search from the front for each cost the whole set apiece, and
    // the clean-up of a dense result drops thousands of its contours. Each listing takes the
    // first node of its item that no earlier listing took, as remove(item) one by one would.
    try {
        std::vector<const void*> items;
        items.reserve(size_t(listed.count));
        for (PtrNode* r = listed.first; r->item; r = r->next)
            items.push_back(r->item);
        std::sort(items.begin(), items.end());
        std::vector<uint8_t> taken(items.size(), 0);
        bool any = false;
        PtrNode* const before = cursor;
        cursor = first;
        while (cursor->item) {
            size_t k =
                size_t(std::lower_bound(items.begin(), items.end(), cursor->item) - items.begin());
            while (k < items.size() && items[k] == cursor->item && taken[k])
                ++k;
            if (k < items.size() && items[k] == cursor->item) {
                taken[k] = 1;
                any = true;
                removeCurrent(CursorTo::Following);
            } else {
                cursor = cursor->next;
            }
        }
        cursor = any ? sentinel() : before;
    } catch (const std::bad_alloc&) {
        for (PtrNode* r = listed.first; r->item; r = r->next)
            remove(r->item, SearchFrom::Front);
    }
}

int LC_PathSet::removeRedundant(int32_t* removed, int32_t depthLimit, WindingCleaning cleaning) {
    const bool windingClean = cleaning == WindingCleaning::Nonzero;
    *removed = 0;
    if (!isNested() && !computeNesting(LC_PathSet::Clusters::Allowed))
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
                if (p->equalsReversedWithin(*e, 10, LC_Path::StartPoint::Fixed) ||
                    p->equalsWithin(*e, 10, LC_Path::StartPoint::Fixed) ||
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
        dropListed(removal);
        if (windingClean)
            resetNesting();
    }
    removal.clear(false);
    return ok ? 0 : 1;
}
