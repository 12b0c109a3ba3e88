// Crossing search: a sweep over the bounding boxes of the segments of one or two contours that
// hands only pairs with overlapping boxes to the segment intersection and records what it
// reports in the contours' cut tables. Arc contours and Bezier contours share the sweep; they
// differ in how segments are formed and intersected and in their stop rules.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "base/ptr_list.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_bsegment.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"

int compareSweepEvents(const void* a, const void* b, void* context) {
    return compareCutEvents(a, b, context);
}

namespace {

bool boxesMeet(const GeoBox& a, const GeoBox& b, int32_t margin) {
    return int64_t(a.xmax) + margin >= b.xmin && int64_t(a.xmin) - margin <= b.xmax &&
           int64_t(a.ymax) + margin >= b.ymin && int64_t(a.ymin) - margin <= b.ymax;
}

// The records of one sweep and the events over them. A failed allocation leaves ok false.
template <typename Seg>
struct Sweep {
    std::vector<Seg> records;
    std::vector<CutEvent> events;
    bool alongX = true;

    bool add(const Seg& s) {
        try {
            records.push_back(s);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    // Builds and sorts the events; false when memory runs out.
    bool prepare() {
        try {
            events.resize(2 * records.size());
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (size_t i = 0; i < records.size(); ++i) {
            Seg& s = records[i];
            events[2 * i] = CutEvent{alongX ? s.xmin : s.ymin, 1, &s};
            events[2 * i + 1] = CutEvent{alongX ? s.xmax : s.ymax, 0, &s};
        }
        return mergeSort(events.data(), int32_t(events.size()), sizeof(CutEvent),
                         compareSweepEvents);
    }

    // Walks the events; pair(S, T) is called for the ending record S and every active T whose
    // box overlaps S's on the other axis within the margin, and returns false to stop.
    template <typename Qualifies, typename Pair>
    void run(MemPool* pool, int32_t margin, bool* ok, Qualifies qualifies, Pair pair) {
        PtrList active(pool);
        bool go = true;
        for (size_t e = 0; e < events.size() && go && *ok; ++e) {
            Seg* s = static_cast<Seg*>(events[e].item);
            if (events[e].isStart) {
                if (!active.append(s))
                    *ok = false;
                continue;
            }
            active.cursor = active.first;
            while (active.cursor->item && go && *ok) {
                Seg* t = static_cast<Seg*>(active.cursor->item);
                if (t == s) {
                    active.removeCurrent(true);
                    continue;
                }
                const bool overlap = alongX ? int64_t(t->ymax) + margin >= s->ymin &&
                                                  int64_t(s->ymax) >= int64_t(t->ymin) - margin
                                            : int64_t(t->xmax) + margin >= s->xmin &&
                                                  int64_t(s->xmax) >= int64_t(t->xmin) - margin;
                if (overlap && qualifies(*s, *t))
                    go = pair(*s, *t);
                active.toNext();
            }
        }
        active.clear();
    }
};

// Every segment record of a Bezier contour starts at an anchor; a curve is one record.
template <typename F>
void forEachBezierSegment(const LC_Path& p, F f) {
    for (int32_t i = 1; i < p._number;) {
        if (p.kindAt(i) == PT_CURVE && i + 2 < p._number) {
            f(i - 1);
            i += 3;
        } else {
            f(i - 1);
            i += 1;
        }
    }
}

} // namespace

int32_t LC_Path::findSelfCuts(bool findAll, bool* ok, int32_t limit) {
    *ok = true;
    if (_number < 2)
        return 0;
    Sweep<LC_Segment> sw;
    sw.alongX =
        int64_t(_encl_area.xmax) - _encl_area.xmin >= int64_t(_encl_area.ymax) - _encl_area.ymin;
    for (int32_t i = 0; i + 1 < _number; ++i)
        if (!sw.add(LC_Segment(this, i))) {
            *ok = false;
            return 0;
        }
    if (!sw.prepare()) {
        *ok = false;
        return 0;
    }
    int32_t count = 0;
    sw.run(
        _mem, 1, ok, [](const LC_Segment&, const LC_Segment&) { return true; },
        [&](LC_Segment& s, LC_Segment& t) {
            double x1, y1, x2, y2;
            int k1, k2;
            s.intersect(t, &x1, &y1, &k1, &x2, &y2, &k2);
            if (k1 || k2) {
                if (_table &&
                    !recordCrossings(this, s.index, this, t.index, x1, y1, k1, x2, y2, k2))
                    *ok = false;
                ++count;
            }
            return count <= limit && (findAll || count == 0);
        });
    return count;
}

int32_t LC_Path::findCutsWith(bool findAll, LC_Path& other, bool* ok, int32_t limit) {
    *ok = true;
    if (other.isBezierPath())
        return other.findCutsWith(findAll, *this, ok, limit);
    if (_number < 2 || other._number < 2)
        return 0;
    const GeoBox w{std::max(_encl_area.xmin, other._encl_area.xmin),
                   std::max(_encl_area.ymin, other._encl_area.ymin),
                   std::min(_encl_area.xmax, other._encl_area.xmax),
                   std::min(_encl_area.ymax, other._encl_area.ymax)};
    if (w.xmax < w.xmin || w.ymax < w.ymin)
        return 0;
    Sweep<LC_Segment> sw;
    sw.alongX = int64_t(w.xmax) - w.xmin >= int64_t(w.ymax) - w.ymin;
    for (LC_Path* p : {this, &other})
        for (int32_t i = 0; i + 1 < p->_number; ++i)
            if (!sw.add(LC_Segment(p, i))) {
                *ok = false;
                return 0;
            }
    if (!sw.prepare()) {
        *ok = false;
        return 0;
    }
    int32_t count = 0;
    sw.run(
        _mem, 1, ok, [](const LC_Segment& s, const LC_Segment& t) { return s.path != t.path; },
        [&](LC_Segment& s, LC_Segment& t) {
            double x1, y1, x2, y2;
            int k1, k2;
            s.intersect(t, &x1, &y1, &k1, &x2, &y2, &k2);
            if (k1 || k2) {
                if (s.path->_table &&
                    !recordCrossings(s.path, s.index, t.path, t.index, x1, y1, k1, x2, y2, k2))
                    *ok = false;
                ++count;
            }
            return count <= limit && (findAll || count == 0);
        });
    return count;
}

int32_t LC_Path::findCuts(bool findAll, bool* ok, LC_Path* other, int32_t limit) {
    *ok = true;
    if (other) {
        if (_number <= 1 || other->_number <= 1)
            return 0;
        if (equalsWithin(*other, 10, false) || equalsReversedWithin(*other, 10, false) ||
            isCongruentWith(*other, 10))
            return 0;
        return findCutsWith(findAll, *other, ok, limit);
    }
    if (_number <= 3)
        return 0;
    return findSelfCuts(findAll, ok, limit);
}

int32_t LC_BPath::findSelfCuts(bool findAll, bool* ok, int32_t limit) {
    *ok = true;
    if (_number < 2)
        return 0;
    const double w = double(_encl_area.xmax) - _encl_area.xmin;
    const double h = double(_encl_area.ymax) - _encl_area.ymin;
    // A dense contour (little area per point) is a scribble: its crossings are capped lower.
    if (limit > 1000 && limit <= 5000 && _number > 20 && double(_number) * 2500 > w * h)
        limit = 1000;
    else
        limit = int32_t(std::max<int64_t>(limit, 8 * int64_t(_number)));
    Sweep<LC_BSegment> sw;
    sw.alongX = w >= h;
    bool added = true;
    forEachBezierSegment(*this, [&](int32_t i) { added = added && sw.add(LC_BSegment(this, i)); });
    if (!added || !sw.prepare()) {
        *ok = false;
        return 0;
    }
    int32_t count = 0;
    sw.run(
        _mem, 1, ok, [](const LC_BSegment&, const LC_BSegment&) { return true; },
        [&](LC_BSegment& s, LC_BSegment& t) {
            double x1, y1, x2, y2;
            int k1, k2;
            s.intersectBezier(t, &x1, &y1, &k1, &x2, &y2, &k2);
            if (k1 || k2) {
                if (_table &&
                    !recordCrossings(this, s.index, this, t.index, x1, y1, k1, x2, y2, k2))
                    *ok = false;
                ++count;
            }
            return count < limit && (findAll || count == 0);
        });
    if (findAll && count >= limit) {
        // Too many crossings to trace: a small scribble becomes its hull, and nothing of
        // the crossings is kept.
        if (w <= 300 || h <= 300)
            toConvexHull();
        if (_table) {
            deleteCutTable();
            createCutTable();
        }
        return 0;
    }
    return count;
}

int32_t LC_BPath::findCutsWith(bool findAll, LC_Path& other, bool* ok, int32_t limit) {
    *ok = true;
    if (_number < 2 || other._number < 2)
        return 0;
    const GeoBox w{std::max(_encl_area.xmin, other._encl_area.xmin),
                   std::max(_encl_area.ymin, other._encl_area.ymin),
                   std::min(_encl_area.xmax, other._encl_area.xmax),
                   std::min(_encl_area.ymax, other._encl_area.ymax)};
    if (w.xmax < w.xmin || w.ymax < w.ymin)
        return 0;
    Sweep<LC_BSegment> sw;
    sw.alongX = int64_t(w.xmax) - w.xmin >= int64_t(w.ymax) - w.ymin;
    bool added = true;
    for (LC_Path* p : {static_cast<LC_Path*>(this), &other})
        forEachBezierSegment(*p, [&](int32_t i) {
            LC_BSegment s(p, i);
            if (boxesMeet(GeoBox{s.xmin, s.ymin, s.xmax, s.ymax}, w, 1))
                added = added && sw.add(s);
        });
    if (!added || !sw.prepare()) {
        *ok = false;
        return 0;
    }
    int32_t count = 0;
    sw.run(
        _mem, 1, ok, [](const LC_BSegment& s, const LC_BSegment& t) { return s.path != t.path; },
        [&](LC_BSegment& s, LC_BSegment& t) {
            double x1, y1, x2, y2;
            int k1, k2;
            s.intersectBezier(t, &x1, &y1, &k1, &x2, &y2, &k2);
            if (k1 || k2) {
                if (s.path->_table &&
                    !recordCrossings(s.path, s.index, t.path, t.index, x1, y1, k1, x2, y2, k2))
                    *ok = false;
                ++count;
            }
            return count < limit && (findAll || count == 0);
        });
    return count;
}

double LC_BPath::sharedLength(LC_Path& other, int32_t tol, int) {
    if (_number < 2 || other._number < 2)
        return 0;
    const int64_t t = std::max<int32_t>(tol, 0);
    const int64_t wx0 = std::max<int64_t>(_encl_area.xmin - t, other._encl_area.xmin);
    const int64_t wy0 = std::max<int64_t>(_encl_area.ymin - t, other._encl_area.ymin);
    const int64_t wx1 = std::min<int64_t>(_encl_area.xmax + t, other._encl_area.xmax);
    const int64_t wy1 = std::min<int64_t>(_encl_area.ymax + t, other._encl_area.ymax);
    if (wx1 < wx0 || wy1 < wy0)
        return 0;
    if (equalsWithin(other, tol, false) || equalsReversedWithin(other, tol, false) ||
        isCongruentWith(other, tol))
        return length(0, _number - 1);
    const GeoBox w{int32_t(wx0), int32_t(wy0), int32_t(wx1), int32_t(wy1)};
    Sweep<LC_BSegment> sw;
    sw.alongX = wx1 - wx0 >= wy1 - wy0;
    bool added = true;
    const int32_t margin = int32_t(std::min<int64_t>(t, 1 << 30));
    for (LC_Path* p : {static_cast<LC_Path*>(this), &other})
        forEachBezierSegment(*p, [&](int32_t i) {
            LC_BSegment s(p, i);
            if (boxesMeet(GeoBox{s.xmin, s.ymin, s.xmax, s.ymax}, w, margin))
                added = added && sw.add(s);
        });
    // Segments within the margin of each other along the sweep axis must be active together.
    for (LC_BSegment& s : sw.records) {
        int32_t& lo = sw.alongX ? s.xmin : s.ymin;
        int32_t& hi = sw.alongX ? s.xmax : s.ymax;
        lo = int32_t(std::max<int64_t>(int64_t(lo) - margin, INT32_MIN));
        hi = int32_t(std::min<int64_t>(int64_t(hi) + margin, INT32_MAX));
    }
    if (!added || !sw.prepare())
        return 0;
    double sum = 0;
    bool ok = true;
    sw.run(
        _mem, margin, &ok,
        [](const LC_BSegment& s, const LC_BSegment& t) { return s.path != t.path; },
        [&](LC_BSegment& s, LC_BSegment& u) {
            const LC_BSegment& mine = s.path == this ? s : u;
            const LC_BSegment& theirs = s.path == this ? u : s;
            sum += mine.overlapLength(theirs, tol);
            return true;
        });
    return sum;
}
