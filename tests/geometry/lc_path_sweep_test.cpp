// The crossing search against a plain reference sweep (events sorted stably, a linked active
// list, every pair tested in list order) and against all pairs: the same cut tables, entry by
// entry, on random contours full of collinear overlaps, shared end points, vertical and
// horizontal segments, arcs and curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/lc_bpath.h"
#include "geometry/lc_bsegment.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"

namespace {

enum class Shape { Lines, Arcs, Curves };

struct SweepCase {
    Shape shape;
    int points;
    int32_t range;
    bool walk = false; // each point a short step from the last: long contours, few crossings
};

// Test names and descriptions from the values, not from the struct's bytes (its padding differs
// from build to build, and ctest names follow the description).
const char* shapeName(Shape s) {
    return s == Shape::Lines ? "Lines" : s == Shape::Arcs ? "Arcs" : "Curves";
}

void PrintTo(const SweepCase& s, std::ostream* os) {
    *os << shapeName(s.shape) << s.points << "in" << s.range << (s.walk ? "walk" : "");
}

std::string caseName(const ::testing::TestParamInfo<SweepCase>& info) {
    std::ostringstream os;
    PrintTo(info.param, &os);
    return os.str();
}

struct RawPoint {
    int32_t x, y;
    int kind;
    int32_t xc = 0, yc = 0, r = 0;
};

// Points written as they stand (appending would merge points within 3 units).
std::unique_ptr<LC_Path> rawContour(Shape shape, const std::vector<RawPoint>& pts) {
    bool ok = false;
    std::unique_ptr<LC_Path> p;
    const int32_t cap = int32_t(pts.size()) + 8;
    if (shape == Shape::Curves)
        p = std::make_unique<LC_BPath>(&ok, cap, nullptr);
    else
        p = std::make_unique<LC_Path>(
            shape == Shape::Arcs ? LC_Path::Arcs::With : LC_Path::Arcs::Without, &ok, cap, nullptr);
    for (const RawPoint& q : pts) {
        const int32_t i = p->_number++;
        p->x[i] = q.x;
        p->y[i] = q.y;
        if (p->typ)
            p->typ[i] = int16_t(q.kind);
        if (p->xc) {
            p->xc[i] = q.xc;
            p->yc[i] = q.yc;
            p->r[i] = q.r;
        }
    }
    p->computeEnclosing();
    p->computeArea();
    return p;
}

// A closed contour on a coarse grid, so that many segments share points or run along each
// other; a few arcs or curves are mixed in by shape.
std::vector<RawPoint> randomPoints(std::mt19937& rng, const SweepCase& s, int32_t dx) {
    std::uniform_int_distribution<int32_t> c(0, s.range);
    std::uniform_int_distribution<int> pick(0, 9);
    std::vector<RawPoint> pts;
    const int32_t x0 = c(rng) + dx, y0 = c(rng);
    int32_t lx = x0, ly = y0;
    pts.push_back({x0, y0, PT_START});
    std::uniform_int_distribution<int32_t> step(-s.range / 50, s.range / 50);
    for (int i = 1; i <= s.points; ++i) {
        int32_t x = c(rng) + dx, y = c(rng);
        if (s.walk) {
            x = std::clamp(lx + step(rng), dx, dx + s.range);
            y = std::clamp(ly + step(rng), 0, s.range);
        }
        const int roll = pick(rng);
        if (i == s.points) {
            x = x0;
            y = y0;
        } else if (roll == 0) {
            x = lx; // vertical
        } else if (roll == 1) {
            y = ly; // horizontal
        }
        if (x == lx && y == ly)
            continue;
        if (s.shape == Shape::Arcs && roll >= 7) {
            // An arc bulging to one side of its chord; centre and radius as integers.
            const double mx = (x + lx) / 2.0, my = (y + ly) / 2.0;
            const double h = (roll - 6) * 0.4;
            const int32_t xc = int32_t(std::lround(mx - h * (y - ly)));
            const int32_t yc = int32_t(std::lround(my + h * (x - lx)));
            const double r0 = std::hypot(double(x) - xc, double(y) - yc);
            const double r1 = std::hypot(double(lx) - xc, double(ly) - yc);
            const int32_t r = int32_t(std::ceil(std::max(r0, r1)));
            pts.push_back({x, y, PT_ARC_JOIN, xc, yc, roll == 9 ? -r : r});
        } else if (s.shape == Shape::Curves && roll >= 6 && i < s.points) {
            pts.push_back({c(rng) + dx, c(rng), PT_CURVE});
            pts.push_back({c(rng) + dx, c(rng), PT_CURVE});
            pts.push_back({x, y, PT_CURVE_END});
        } else {
            pts.push_back({x, y, PT_CORNER});
        }
        lx = x;
        ly = y;
    }
    return pts;
}

// Segment starts of a contour as the search forms its records.
std::vector<int32_t> segmentStarts(const LC_Path& p) {
    std::vector<int32_t> out;
    if (!p.isBezierPath()) {
        for (int32_t i = 0; i + 1 < p._number; ++i)
            out.push_back(i);
        return out;
    }
    for (int32_t i = 1; i < p._number;) {
        out.push_back(i - 1);
        i += p.kindAt(i) == PT_CURVE && i + 2 < p._number ? 3 : 1;
    }
    return out;
}

bool boxesMeet(const LC_Segment& s, const GeoBox& w, int32_t m) {
    return int64_t(s.xmax) + m >= w.xmin && int64_t(s.xmin) - m <= w.xmax &&
           int64_t(s.ymax) + m >= w.ymin && int64_t(s.ymin) - m <= w.ymax;
}

struct Ev {
    int32_t coord;
    bool start;
    size_t rec;
};

// The search as plainly as it can be said: records, two events each sorted stably by
// coordinate with starts first, a linked active list walked from its head at every end.
// Returns the count; pairs are handed to meet(S, T) with S the ending record.
template <typename Seg, typename Meet>
int32_t referenceSweep(std::vector<Seg>& recs, bool alongX, bool twoContours, int32_t limit,
                       bool below, Meet meet) {
    std::vector<Ev> ev;
    for (size_t i = 0; i < recs.size(); ++i) {
        ev.push_back({alongX ? recs[i].xmin : recs[i].ymin, true, i});
        ev.push_back({alongX ? recs[i].xmax : recs[i].ymax, false, i});
    }
    std::stable_sort(ev.begin(), ev.end(), [](const Ev& a, const Ev& b) {
        return a.coord != b.coord ? a.coord < b.coord : (a.start && !b.start);
    });
    std::list<size_t> active;
    int32_t count = 0;
    auto go = [&] { return below ? count < limit : count <= limit; };
    for (const Ev& e : ev) {
        if (!go())
            break;
        if (e.start) {
            active.push_back(e.rec);
            continue;
        }
        Seg& s = recs[e.rec];
        for (auto it = active.begin(); it != active.end() && go();) {
            if (*it == e.rec) {
                it = active.erase(it);
                continue;
            }
            Seg& t = recs[*it++];
            const bool overlap = alongX ? int64_t(t.ymax) + 1 >= s.ymin && s.ymax >= t.ymin - 1
                                        : int64_t(t.xmax) + 1 >= s.xmin && s.xmax >= t.xmin - 1;
            if (!overlap || (twoContours && s.path == t.path))
                continue;
            if (meet(s, t))
                ++count;
        }
    }
    return count;
}

bool alongXFor(const GeoBox& b) {
    return int64_t(b.xmax) - b.xmin >= int64_t(b.ymax) - b.ymin;
}

// Reference crossings of a with itself (b null) or with b, recorded in their tables.
int32_t referenceCuts(LC_Path& a, LC_Path* b, int32_t limit) {
    const bool bez = a.isBezierPath();
    GeoBox w = a._encl_area;
    if (b) {
        w = GeoBox{std::max(a._encl_area.xmin, b->_encl_area.xmin),
                   std::max(a._encl_area.ymin, b->_encl_area.ymin),
                   std::min(a._encl_area.xmax, b->_encl_area.xmax),
                   std::min(a._encl_area.ymax, b->_encl_area.ymax)};
        if (w.xmax < w.xmin || w.ymax < w.ymin)
            return 0;
    }
    auto record = [](LC_Segment& s, LC_Segment& t, bool curves) {
        double x1, y1, x2, y2;
        int k1, k2;
        if (curves)
            s.intersectBezier(t, &x1, &y1, &k1, &x2, &y2, &k2);
        else
            s.intersect(t, &x1, &y1, &k1, &x2, &y2, &k2);
        if (!k1 && !k2)
            return false;
        if (s.path->_table) {
            EXPECT_TRUE(recordCrossings(s.path, s.index, t.path, t.index, x1, y1, k1, x2, y2, k2));
        }
        return true;
    };
    if (!bez) {
        std::vector<LC_Segment> recs;
        for (LC_Path* p : {&a, b})
            if (p)
                for (int32_t i : segmentStarts(*p))
                    recs.emplace_back(p, i);
        return referenceSweep(recs, alongXFor(w), b != nullptr, limit, false,
                              [&](LC_Segment& s, LC_Segment& t) { return record(s, t, false); });
    }
    std::vector<LC_BSegment> recs;
    for (LC_Path* p : {&a, b})
        if (p)
            for (int32_t i : segmentStarts(*p)) {
                LC_BSegment s(p, i);
                if (!b || boxesMeet(s, w, 1))
                    recs.push_back(s);
            }
    if (!b)
        limit = std::max(limit, 8 * a._number);
    return referenceSweep(recs, alongXFor(w), b != nullptr, limit, true,
                          [&](LC_Segment& s, LC_Segment& t) { return record(s, t, true); });
}

// Reference shared length: the same sweep over boxes grown by the tolerance.
double referenceShared(LC_BPath& a, LC_Path& b, int32_t tol) {
    const GeoBox w{std::max(a._encl_area.xmin - tol, b._encl_area.xmin),
                   std::max(a._encl_area.ymin - tol, b._encl_area.ymin),
                   std::min(a._encl_area.xmax + tol, b._encl_area.xmax),
                   std::min(a._encl_area.ymax + tol, b._encl_area.ymax)};
    if (w.xmax < w.xmin || w.ymax < w.ymin)
        return 0;
    const bool alongX = alongXFor(w);
    std::vector<LC_BSegment> recs;
    for (LC_Path* p : {static_cast<LC_Path*>(&a), &b})
        for (int32_t i : segmentStarts(*p)) {
            LC_BSegment s(p, i);
            if (boxesMeet(s, w, tol))
                recs.push_back(s);
        }
    for (LC_BSegment& s : recs) {
        (alongX ? s.xmin : s.ymin) -= tol;
        (alongX ? s.xmax : s.ymax) += tol;
    }
    std::vector<Ev> ev;
    for (size_t i = 0; i < recs.size(); ++i) {
        ev.push_back({alongX ? recs[i].xmin : recs[i].ymin, true, i});
        ev.push_back({alongX ? recs[i].xmax : recs[i].ymax, false, i});
    }
    std::stable_sort(ev.begin(), ev.end(), [](const Ev& x, const Ev& y) {
        return x.coord != y.coord ? x.coord < y.coord : (x.start && !y.start);
    });
    std::list<size_t> active;
    double sum = 0;
    for (const Ev& e : ev) {
        if (e.start) {
            active.push_back(e.rec);
            continue;
        }
        const LC_BSegment& s = recs[e.rec];
        for (auto it = active.begin(); it != active.end();) {
            if (*it == e.rec) {
                it = active.erase(it);
                continue;
            }
            const LC_BSegment& t = recs[*it++];
            const bool overlap = alongX ? int64_t(t.ymax) + tol >= s.ymin && s.ymax >= t.ymin - tol
                                        : int64_t(t.xmax) + tol >= s.xmin && s.xmax >= t.xmin - tol;
            if (!overlap || s.path == t.path)
                continue;
            const LC_BSegment& mine = s.path == &a ? s : t;
            const LC_BSegment& theirs = s.path == &a ? t : s;
            sum += mine.overlapLength(theirs, tol);
        }
    }
    return sum;
}

// Every list of a table in order, with the contours named by role.
std::string dumpTable(const LC_Path& p, const std::map<const LC_Path*, int>& role) {
    std::ostringstream out;
    out.precision(17);
    const LC_CutTable* t = p._table;
    if (!t)
        return "none";
    out << "flags " << int(t->nearFlag) << int(t->coincidentFlag) << int(t->contactFlag) << "\n";
    for (int32_t i = 0; i < t->count; ++i)
        for (LC_CutPt* q = t->heads[i]; q; q = t->successor(q, i))
            out << i << ": " << role.at(q->path[0]) << "/" << q->seg[0] << " "
                << role.at(q->path[1]) << "/" << q->seg[1] << " " << q->x << " " << q->y << " k"
                << q->kind << " h" << q->hits << "\n";
    return out.str();
}

class CrossingSearch : public ::testing::TestWithParam<SweepCase> {};

TEST_P(CrossingSearch, SelfCutsMatchTheReferenceSweepEntryByEntry) {
    std::mt19937 rng(uint32_t(GetParam().points * 7919 + int(GetParam().shape)));
    for (int round = 0; round < 150; ++round) {
        const auto pts = randomPoints(rng, GetParam(), 0);
        auto a = rawContour(GetParam().shape, pts);
        auto r = rawContour(GetParam().shape, pts);
        for (int32_t limit : {1000000, 3}) {
            a->deleteCutTable();
            r->deleteCutTable();
            // The search first splits curves that loop on themselves; the reference sweeps the
            // contour split the same way. Without a loop the contour keeps every point.
            bool split = false;
            if (GetParam().shape == Shape::Curves) {
                ASSERT_TRUE(static_cast<LC_BPath*>(r.get())->splitLoopingCurves(&split));
            }
            ASSERT_TRUE(a->createCutTable());
            ASSERT_TRUE(r->createCutTable());
            bool ok = false;
            const int32_t found = a->findSelfCuts({.findAll = true}, &ok, limit);
            // A curve that met another segment more than twice was halved and the search made
            // again: the reference sweeps the contour as the search left it, whose anchors are
            // the old ones with the halving points between them.
            const bool halved = a->_number != r->_number;
            if (halved) {
                ASSERT_GT(a->_number, r->_number) << "round " << round;
                int32_t j = 0;
                for (int32_t i = 0; i < r->_number; ++i) {
                    if (r->typ && r->typ[i] == PT_CURVE)
                        continue;
                    while (j < a->_number && !(a->x[j] == r->x[i] && a->y[j] == r->y[i]))
                        ++j;
                    ASSERT_LT(j, a->_number) << "round " << round << " anchor " << i;
                }
                std::vector<RawPoint> now;
                for (int32_t i = 0; i < a->_number; ++i)
                    now.push_back({a->x[i], a->y[i], a->typ ? a->typ[i] : 0});
                r = rawContour(GetParam().shape, now);
                ASSERT_TRUE(r->createCutTable());
            }
            const int32_t expected = referenceCuts(*r, nullptr, limit);
            EXPECT_TRUE(ok);
            if (!split && !halved && limit == 1000000) {
                ASSERT_EQ(a->_number, int32_t(pts.size()));
                for (int32_t i = 0; i < a->_number; ++i)
                    ASSERT_TRUE(a->x[i] == pts[size_t(i)].x && a->y[i] == pts[size_t(i)].y &&
                                (!a->typ || a->typ[i] == pts[size_t(i)].kind))
                        << "round " << round << " point " << i;
            }
            ASSERT_EQ(found, expected) << "round " << round << " limit " << limit;
            ASSERT_EQ(dumpTable(*a, {{a.get(), 0}}), dumpTable(*r, {{r.get(), 0}}))
                << "round " << round << " limit " << limit;
        }
    }
}

TEST_P(CrossingSearch, CutsOfTwoContoursMatchTheReferenceSweepEntryByEntry) {
    std::mt19937 rng(uint32_t(GetParam().points * 104729 + int(GetParam().shape)));
    for (int round = 0; round < 150; ++round) {
        // Shifted apart by part of the range, so the overlap window cuts some segments off.
        const auto pa = randomPoints(rng, GetParam(), 0);
        const auto pb = randomPoints(rng, GetParam(), round % 3 == 0 ? GetParam().range / 2 : 0);
        auto a = rawContour(GetParam().shape, pa);
        auto b = rawContour(GetParam().shape, pb);
        auto ra = rawContour(GetParam().shape, pa);
        auto rb = rawContour(GetParam().shape, pb);
        for (LC_Path* p : {a.get(), b.get(), ra.get(), rb.get()})
            ASSERT_TRUE(p->createCutTable());
        bool ok = false;
        const int32_t found = a->findCutsWith({.findAll = true}, *b, &ok, 1000000);
        const int32_t expected = referenceCuts(*ra, rb.get(), 1000000);
        EXPECT_TRUE(ok);
        ASSERT_EQ(found, expected) << "round " << round;
        const std::map<const LC_Path*, int> mine{{a.get(), 0}, {b.get(), 1}};
        const std::map<const LC_Path*, int> ref{{ra.get(), 0}, {rb.get(), 1}};
        ASSERT_EQ(dumpTable(*a, mine), dumpTable(*ra, ref)) << "round " << round;
        ASSERT_EQ(dumpTable(*b, mine), dumpTable(*rb, ref)) << "round " << round;
    }
}

TEST_P(CrossingSearch, EveryMeetingOfAllPairsIsFound) {
    // Without tables the search only counts: the count equals that of all pairs whose boxes
    // overlap (within 1 across the sweep) and whose segments meet, each pair asked in the
    // orientation the sweep asks it (the record ending first asks).
    std::mt19937 rng(uint32_t(GetParam().points * 31 + int(GetParam().shape)));
    for (int round = 0; round < 100; ++round) {
        auto a = rawContour(GetParam().shape, randomPoints(rng, GetParam(), 0));
        if (a->isBezierPath())
            continue; // the Bezier search caps and trims; its tables are compared above
        std::vector<LC_Segment> recs;
        for (int32_t i : segmentStarts(*a))
            recs.emplace_back(a.get(), i);
        const bool alongX = alongXFor(a->_encl_area);
        std::vector<Ev> ev;
        for (size_t i = 0; i < recs.size(); ++i) {
            ev.push_back({alongX ? recs[i].xmin : recs[i].ymin, true, i});
            ev.push_back({alongX ? recs[i].xmax : recs[i].ymax, false, i});
        }
        std::stable_sort(ev.begin(), ev.end(), [](const Ev& x, const Ev& y) {
            return x.coord != y.coord ? x.coord < y.coord : (x.start && !y.start);
        });
        std::vector<size_t> endRank(recs.size());
        for (size_t k = 0; k < ev.size(); ++k)
            if (!ev[k].start)
                endRank[ev[k].rec] = k;
        int32_t meetings = 0;
        for (size_t i = 0; i < recs.size(); ++i)
            for (size_t j = i + 1; j < recs.size(); ++j) {
                LC_Segment& s = endRank[i] < endRank[j] ? recs[i] : recs[j];
                LC_Segment& t = endRank[i] < endRank[j] ? recs[j] : recs[i];
                // Closed overlap along the sweep axis, within 1 across it.
                const bool meetAlong = alongX ? s.xmax >= t.xmin && t.xmax >= s.xmin
                                              : s.ymax >= t.ymin && t.ymax >= s.ymin;
                const bool meetAcross =
                    alongX ? int64_t(s.ymax) + 1 >= t.ymin && int64_t(t.ymax) + 1 >= s.ymin
                           : int64_t(s.xmax) + 1 >= t.xmin && int64_t(t.xmax) + 1 >= s.xmin;
                if (!meetAlong || !meetAcross)
                    continue;
                double x1, y1, x2, y2;
                int k1, k2;
                s.intersect(t, &x1, &y1, &k1, &x2, &y2, &k2);
                meetings += (k1 || k2) ? 1 : 0;
            }
        bool ok = false;
        EXPECT_EQ(a->findSelfCuts({.findAll = true}, &ok, 1000000), meetings) << "round " << round;
    }
}

TEST(CrossingSearch, SharedLengthMatchesTheReferenceSweep) {
    std::mt19937 rng(77);
    for (int round = 0; round < 150; ++round) {
        const SweepCase s{Shape::Curves, 12, 40};
        auto a = rawContour(s.shape, randomPoints(rng, s, 0));
        auto b = rawContour(s.shape, randomPoints(rng, s, 0));
        auto& ab = static_cast<LC_BPath&>(*a);
        for (int32_t tol : {0, 1, 3}) {
            const double found = ab.sharedLength(*b, tol, 0);
            if (ab.equalsWithin(*b, tol, LC_Path::StartPoint::Fixed) ||
                ab.equalsReversedWithin(*b, tol, LC_Path::StartPoint::Fixed) ||
                ab.isCongruentWith(*b, tol))
                continue;
            EXPECT_EQ(found, referenceShared(ab, *b, tol)) << "round " << round << " tol " << tol;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CrossingSearch,
    ::testing::Values(SweepCase{Shape::Lines, 12, 8}, SweepCase{Shape::Lines, 40, 20},
                      SweepCase{Shape::Lines, 80, 40}, SweepCase{Shape::Lines, 60, 100000},
                      SweepCase{Shape::Arcs, 20, 30}, SweepCase{Shape::Arcs, 60, 400},
                      SweepCase{Shape::Curves, 12, 30}, SweepCase{Shape::Curves, 40, 300},
                      SweepCase{Shape::Lines, 700, 20000, true}),
    caseName);

} // namespace
