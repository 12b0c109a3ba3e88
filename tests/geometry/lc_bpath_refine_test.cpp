#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "base/ptr_list.h"
#include "contour_fixtures.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path_set.h"
#include "geometry/lc_pt_info.h"

namespace {

using Pt = geo_fixture::KindPt;

std::unique_ptr<LC_BPath> bpath(const std::vector<Pt>& pts) {
    return geo_fixture::heapBezier(pts, 8, geo_fixture::Fill::RawStart);
}

bool wellFormed(const LC_Path& p) {
    for (int32_t i = 1; i < p._number; ++i) {
        if (p.typ[i] == PT_CURVE) {
            if (i + 2 >= p._number || p.typ[i + 1] != PT_CURVE || p.typ[i + 2] != PT_CURVE_END)
                return false;
            i += 2;
        } else if (p.typ[i] != PT_CORNER && p.typ[i] != PT_CURVE_END) {
            return false;
        }
    }
    return true;
}

// A counter-clockwise block with a thin spike of material rising from its top edge; the spike's
// tip is the junction where the tracing went over from one operand to the other.
std::unique_ptr<LC_BPath> spikedBlock() {
    return bpath({{0, 0, PT_START},
                  {10000, 0, PT_CORNER},
                  {10000, 5000, PT_CORNER},
                  {5100, 5000, PT_CORNER},
                  {5000, 6000, PT_CORNER},
                  {4900, 5000, PT_CORNER},
                  {0, 5000, PT_CORNER},
                  {0, 0, PT_CORNER}});
}

struct CallbackLog {
    int calls = 0;
    bool straight = false, foreign = false;
    int answer = 3;
};

int logCallback(bool straight, bool foreignJunction, int32_t*, int32_t*, void* user) {
    auto* log = static_cast<CallbackLog*>(user);
    ++log->calls;
    log->straight = straight;
    log->foreign = foreignJunction;
    return log->answer;
}

// The scene of a refinement: the traced contour with two junctions, the operand sets and the
// contours the junctions lead to.
struct Scene {
    std::unique_ptr<LC_BPath> traced = spikedBlock();
    std::unique_ptr<LC_BPath> leaveA = bpath({{0, -100, PT_START}, {10, -100, PT_CORNER}});
    // An operand contour running along the spike's right flank, 5 units off it.
    std::unique_ptr<LC_BPath> nearB =
        bpath({{5045, 5650, PT_START}, {5075, 5350, PT_CORNER}, {6000, 5350, PT_CORNER}});
    LC_PathSet ownerA, ownerB, setA, setB;
    Scene() {
        leaveA->_owner = &ownerA;
        setB.append(nearB.get());
        traced->createPointInfoList();
        traced->_ptinfo->append(new LC_PtInfo(10000, 0, leaveA.get(), leaveA.get(), 0, 0, 1));
        traced->_ptinfo->append(new LC_PtInfo(5000, 6000, leaveA.get(), leaveA.get(), 0, 0, 4));
    }
    int refine(CallbackLog& log, int32_t d = 100) {
        return traced->refineAtPointInfos(1, d, d, &ownerA, &setA, &ownerB, &setB, logCallback,
                                          &log);
    }
};

} // namespace

TEST(BezierDistanceAlong, AnchorsAndSegments) {
    auto sq = bpath({{0, 0, PT_START},
                     {1000, 0, PT_CORNER},
                     {1000, 1000, PT_CORNER},
                     {0, 1000, PT_CORNER},
                     {0, 0, PT_CORNER}});
    const double r2 = 1e12;
    int32_t nearest = -1;
    // Three units from a vertex: the segment pass is skipped.
    EXPECT_EQ(sq->distanceAlong(0, 3, LC_Path::Heading::Forward, &r2, 1003, 0, &nearest), 9);
    EXPECT_EQ(nearest, 1);
    // Six from a vertex, one from a side.
    EXPECT_EQ(sq->distanceAlong(0, 3, LC_Path::Heading::Forward, &r2, 1001, 6, &nearest), 1);
    EXPECT_EQ(nearest, 1);
    // Backward walks name the start of the segment.
    EXPECT_EQ(sq->distanceAlong(3, 1, LC_Path::Heading::Backward, &r2, 1001, 500, &nearest), 1);
    EXPECT_EQ(nearest, 1);
    // from = to forward: nothing examined.
    EXPECT_EQ(sq->distanceAlong(2, 2, LC_Path::Heading::Forward, &r2, 0, 0, &nearest), 2e9);
    EXPECT_EQ(nearest, 2);
    // A removed vertex is neither measured nor a window end.
    sq->typ[1] = 0;
    EXPECT_GT(sq->distanceAlong(0, 3, LC_Path::Heading::Forward, &r2, 1003, 0, &nearest), 9);
}

TEST(BezierDistanceAlong, CurveSegments) {
    // A quarter circle of radius 10,000 about the origin from (10000, 0) to (0, 10000).
    const int32_t k = 5523;
    auto q = bpath({{10000, 0, PT_START},
                    {10000, k, PT_CURVE},
                    {k, 10000, PT_CURVE},
                    {0, 10000, PT_CURVE_END},
                    {0, 0, PT_CORNER},
                    {10000, 0, PT_CORNER}});
    const double r2 = 1e12;
    int32_t nearest = -1;
    const double c = 10100 / std::sqrt(2.0);
    const double d = q->distanceAlong(0, 4, LC_Path::Heading::Forward, &r2, int32_t(std::lround(c)),
                                      int32_t(std::lround(c)), &nearest);
    EXPECT_NEAR(std::sqrt(d), 100, 4);
    EXPECT_EQ(nearest, 0);
}

TEST(BezierClosestApproach, StartingBest) {
    auto a = bpath({{0, 0, PT_START},
                    {1000, 0, PT_CORNER},
                    {1000, 1000, PT_CORNER},
                    {0, 1000, PT_CORNER},
                    {0, 0, PT_CORNER}});
    auto b = bpath({{500, 13, PT_START}, {600, 13, PT_CORNER}, {700, 13, PT_CORNER}});
    const double r2 = 1e12;
    int32_t n = -1, x = 0, y = 0;
    // tol 9 starts from 200: 13 units (169) is found; tol 12 starts from 144: it is not.
    const double tol9 = 9, tol12 = 12;
    EXPECT_EQ(b->closestApproach(*a, 0, 3, LC_Path::Heading::Forward, &r2, &tol9, &n, &x, &y), 169);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(x, 500);
    EXPECT_EQ(b->closestApproach(*a, 0, 3, LC_Path::Heading::Forward, &r2, &tol12, &n, &x, &y),
              144);
}

TEST(PathSetNearestContour, EmptyAndFilledSets) {
    LC_PathSet empty;
    LC_Path* c = reinterpret_cast<LC_Path*>(1);
    int32_t seg = -1;
    EXPECT_EQ(empty.nearestContour(5, 5, &c, &seg), 2e9);
    EXPECT_EQ(c, nullptr);
    auto a = bpath({{0, 0, PT_START}, {1000, 0, PT_CORNER}});
    auto b = bpath({{0, 100, PT_START}, {1000, 100, PT_CORNER}});
    LC_PathSet set;
    set.append(a.get());
    set.append(b.get());
    EXPECT_EQ(set.nearestContour(500, 90, &c, &seg), 100);
    EXPECT_EQ(c, b.get());
    EXPECT_EQ(set.nearestContour(500, 3, &c, &seg), 9);
    EXPECT_EQ(c, a.get());
    // Far from both (beyond 46 mm, where squared distances pass 2^31) the nearer still wins.
    EXPECT_EQ(set.nearestContour(500, 300000, &c, &seg), 299900.0 * 299900.0);
    EXPECT_EQ(c, b.get());
    EXPECT_EQ(set.nearestContour(500, -300000, &c, &seg), 300000.0 * 300000.0);
    EXPECT_EQ(c, a.get());
}

TEST(RefineAtPointInfos, BridgesTheSpikeAtTheJunction) {
    Scene s;
    const double area0 = s.traced->_area;
    CallbackLog log;
    EXPECT_EQ(s.refine(log), 0);
    EXPECT_GE(log.calls, 1);
    EXPECT_TRUE(log.straight);
    EXPECT_FALSE(log.foreign);
    LC_BPath& t = *s.traced;
    EXPECT_TRUE(t.isClosed());
    EXPECT_TRUE(wellFormed(t));
    // The tip is gone; the bridge crosses the spike about 350 below it.
    for (int32_t i = 0; i < t._number; ++i)
        EXPECT_LT(t.y[i], 5700);
    EXPECT_LT(t._encl_area.ymax, 5700);
    t.computeArea();
    EXPECT_LT(t._area, area0);
    EXPECT_GT(t._area, area0 - 0.1);
}

TEST(RefineAtPointInfos, LeavesContoursUnchanged) {
    struct Case {
        const char* name;
        int answer;
        int32_t d;
        bool fourPoints;
        bool staleInfo;
        bool asked; // the junction reaches the callback
    };
    const Case cases[] = {
        {"callback answers 0", 0, 100, false, false, true},
        {"area at most 2 (dx/1000)(dy/1000)", 3, 5100, false, false, false},
        {"four points", 3, 100, true, false, false},
        {"point-info list no longer matches", 3, 100, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        if (c.fourPoints)
            s.traced->_number = 4;
        if (c.staleInfo)
            s.traced->x[4] += 1;
        const std::vector<int32_t> xs(s.traced->x, s.traced->x + s.traced->_number);
        const std::vector<int32_t> ys(s.traced->y, s.traced->y + s.traced->_number);
        CallbackLog log;
        log.answer = c.answer;
        EXPECT_EQ(s.refine(log, c.d), 0);
        EXPECT_EQ(log.calls > 0, c.asked) << log.calls << " calls";
        EXPECT_EQ(std::vector<int32_t>(s.traced->x, s.traced->x + s.traced->_number), xs);
        EXPECT_EQ(std::vector<int32_t>(s.traced->y, s.traced->y + s.traced->_number), ys);
    }
}

TEST(RefineAtPointInfos, JunctionsAtTheSameAnchorAreSkipped) {
    Scene s;
    // Both junctions on the tip: the neighbour is the junction's own anchor.
    auto* first = static_cast<LC_PtInfo*>(s.traced->_ptinfo->first->item);
    first->x = 5000;
    first->y = 6000;
    first->index = 4;
    CallbackLog log;
    EXPECT_EQ(s.refine(log), 0);
    EXPECT_EQ(log.calls, 0);
    EXPECT_EQ(s.traced->y[4], 6000);
}

TEST(RefineAtPointInfos, PoolWithoutRoomAnswers1) {
    std::vector<uint8_t> block(4096);
    MemPool pool;
    pool.buffer = block.data();
    pool.capacity = int32_t(block.size());
    Scene s;
    s.traced->_mem = &pool; // the junction array must come from this pool
    pool.used = pool.capacity;
    CallbackLog log;
    EXPECT_EQ(s.refine(log), 1);
    s.traced->_mem = nullptr;
}

TEST(BezierBridge, ConsecutivePointsKeepTheEndPoint) {
    auto t = spikedBlock();
    const int32_t n0 = t->_number;
    // From inside segment 3 to inside segment 4: point 4 would be overwritten without a copy.
    ASSERT_TRUE(t->bridge(3, 5050, 5500, 4, 4950, 5500));
    EXPECT_EQ(t->_number, n0 + 1);
    EXPECT_EQ(t->x[4], 5050);
    EXPECT_EQ(t->y[4], 5500);
    EXPECT_EQ(t->x[5], 4950);
    EXPECT_EQ(t->y[5], 5500);
    EXPECT_EQ(t->x[6], 4900);
    EXPECT_EQ(t->y[6], 5000);
}

TEST(ResolveMarkedCorners, Table) {
    // Three marked corners after the start: the first two pair, the third is plain.
    {
        auto p = bpath({{0, 0, PT_START},
                        {1000, 0, PT_MARKED},
                        {2000, 0, PT_MARKED},
                        {3000, 0, PT_MARKED},
                        {4000, 0, PT_CORNER}});
        EXPECT_EQ(p->resolveMarkedCorners(), 0);
        EXPECT_EQ(p->typ[1], PT_CORNER);
        EXPECT_EQ(p->typ[2], PT_CORNER);
        EXPECT_EQ(p->typ[3], PT_CORNER);
        EXPECT_EQ(p->_number, 5);
    }
    // A crossed pair between straight segments collapses into its midpoint, truncated.
    {
        auto p = bpath({{0, 0, PT_START},
                        {1001, 1, PT_MARKED},
                        {900, 0, PT_MARKED},
                        {2000, 0, PT_CORNER},
                        {2000, 2000, PT_CORNER},
                        {0, 0, PT_CORNER}});
        EXPECT_EQ(p->resolveMarkedCorners(), 1 + 256);
        EXPECT_EQ(p->_number, 5);
        EXPECT_EQ(p->x[1], 950);
        EXPECT_EQ(p->y[1], 0);
        EXPECT_EQ(p->typ[1], PT_CORNER);
        EXPECT_TRUE(p->isClosed());
        EXPECT_EQ(p->typ[0], PT_START);
    }
    // A single marked corner after a curve becomes a curve end.
    {
        auto p = bpath({{0, 0, PT_START},
                        {300, 500, PT_CURVE},
                        {700, 500, PT_CURVE},
                        {1000, 0, PT_MARKED},
                        {2000, 0, PT_CORNER}});
        EXPECT_EQ(p->resolveMarkedCorners(), 0);
        EXPECT_EQ(p->typ[3], PT_CURVE_END);
    }
    // Crossed pair between a curve and a straight segment: the curve keeps its end, the
    // other marked point goes.
    {
        auto p = bpath({{0, 0, PT_START},
                        {300, 500, PT_CURVE},
                        {700, 500, PT_CURVE},
                        {1100, 0, PT_MARKED},
                        {1000, 10, PT_MARKED},
                        {3000, 0, PT_CORNER}});
        EXPECT_EQ(p->resolveMarkedCorners(), 1);
        EXPECT_EQ(p->_number, 5);
        EXPECT_EQ(p->typ[3], PT_CURVE_END);
        EXPECT_EQ(p->x[4], 3000);
        EXPECT_TRUE(wellFormed(*p));
    }
    // Crossed pair between two curves: both curves are cut back to where they cross.
    {
        auto p = bpath({{0, 0, PT_START},
                        {300, 600, PT_CURVE},
                        {800, 600, PT_CURVE},
                        {1100, 0, PT_MARKED},
                        {900, 0, PT_MARKED},
                        {1200, 600, PT_CURVE},
                        {1700, 600, PT_CURVE},
                        {2000, 0, PT_CORNER}});
        EXPECT_EQ(p->resolveMarkedCorners(), 1);
        EXPECT_TRUE(wellFormed(*p));
        EXPECT_EQ(p->typ[3], PT_CURVE_END);
        EXPECT_EQ(p->typ[4], PT_CORNER);
        EXPECT_LT(p->x[3], 1100);
        EXPECT_GT(p->x[4], 900);
    }
}

TEST(ResolveMarkedCorners, SeededRandomRunsStayWellFormed) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 300; ++trial) {
        std::uniform_int_distribution<int32_t> c(trial % 3 ? -5000 : -2000000000,
                                                 trial % 3 ? 5000 : 2000000000);
        std::vector<Pt> pts{{c(rng), c(rng), PT_START}};
        const int n = 2 + trial % 9;
        for (int k = 0; k < n; ++k) {
            const bool curve = rng() % 3 == 0;
            if (curve) {
                pts.push_back({c(rng), c(rng), PT_CURVE});
                pts.push_back({c(rng), c(rng), PT_CURVE});
            }
            pts.push_back(
                {c(rng), c(rng), rng() % 2 ? PT_MARKED : (curve ? PT_CURVE_END : PT_CORNER)});
        }
        if (trial % 2)
            pts.push_back({pts[0].x, pts[0].y, PT_MARKED});
        auto p = bpath(pts);
        const int r = p->resolveMarkedCorners();
        EXPECT_TRUE(r == 0 || r == 1 || r == 257);
        EXPECT_LE(p->_number, p->_max);
        for (int32_t i = 0; i < p->_number; ++i)
            EXPECT_NE(p->typ[i], PT_MARKED);
        std::string kinds;
        for (int32_t i = 0; i < p->_number; ++i)
            kinds += std::to_string(p->typ[i]) + " ";
        std::string before;
        for (const Pt& q : pts)
            before += std::to_string(q.kind) + " ";
        EXPECT_TRUE(wellFormed(*p))
            << trial << " r " << r << " in: " << before << " out: " << kinds;
    }
}

// A bridge that starts inside a curve keeps the curve's part up to the bridge's start: the
// curve is split at that point even where both halves' boxes hold it (the halving search
// answered the curve's midpoint there, 1,500 units away).
TEST(BezierBridge, StartInsideACurveKeepsItsFirstPart) {
    const double c[8] = {0, 0, 12000, 8000, -2000, 8000, 10000, 0};
    auto on = [&](double t, double* x, double* y) {
        const double u = 1 - t;
        *x = u * u * u * c[0] + 3 * u * u * t * c[2] + 3 * u * t * t * c[4] + t * t * t * c[6];
        *y = u * u * u * c[1] + 3 * u * u * t * c[3] + 3 * u * t * t * c[5] + t * t * t * c[7];
    };
    for (double t : {0.2, 0.25, 0.3}) {
        SCOPED_TRACE(t);
        auto p = bpath({{0, 0, PT_START},
                        {12000, 8000, PT_CURVE},
                        {-2000, 8000, PT_CURVE},
                        {10000, 0, PT_CURVE_END},
                        {10000, -3000, PT_CORNER},
                        {0, -3000, PT_CORNER},
                        {0, 0, PT_CORNER}});
        double sx, sy;
        on(t, &sx, &sy);
        ASSERT_TRUE(p->bridge(0, sx, sy, 4, 5000, -3000));
        ASSERT_EQ(p->kindAt(1), PT_CURVE);
        ASSERT_EQ(p->kindAt(3), PT_CURVE_END);
        EXPECT_NEAR(p->x[3], sx, 1);
        EXPECT_NEAR(p->y[3], sy, 1);
        double worst = 0;
        for (int k = 0; k <= 64; ++k) {
            const double s = k / 64.0, u = 1 - s;
            const double qx =
                3 * u * u * s * p->x[1] + 3 * u * s * s * p->x[2] + s * s * s * p->x[3];
            const double qy =
                3 * u * u * s * p->y[1] + 3 * u * s * s * p->y[2] + s * s * s * p->y[3];
            double ex, ey;
            on(s * t, &ex, &ey);
            worst = std::max(worst, std::hypot(qx - ex, qy - ey));
        }
        EXPECT_LT(worst, 3);
    }
}
