/*
 * Checks the search for crossings of line and Bezier contours against three kinds of truth: counts
 * worked out by hand, exact fractions computed by a Python program, and GEOS working on flattened
 * outlines. A test builds a contour, usually gives it a cut table, runs a search and compares both
 * the returned count and the points read back from the table. The table has to exist before the
 * search, since a search without one still counts but leaves no points to read. Random contours
 * come from fixed seeds, so a failing run can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/geo_predicates.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_cut_table.h"
#include "geometry/lc_path.h"
#include "oracles.h"

namespace {

using Pts = std::vector<std::pair<int32_t, int32_t>>;

std::unique_ptr<LC_Path> polygon(const Pts& pts) {
    return geo_fixture::heapPolygon(pts, 1);
}

// Points with kinds of a Bezier contour, taken as they stand.
std::unique_ptr<LC_BPath> bpath(const geo_fixture::KindPts& pts) {
    return geo_fixture::heapBezier(pts, 4, geo_fixture::Fill::Raw);
}

// Distinct cut points of a table (a self-crossing is listed twice).
std::vector<LC_CutPt*> cutsOf(const LC_Path& p) {
    // Identity is the pointer, not the position: two separate entries at the same coordinates both
    // stay in the result, while one entry reached from two lists is taken once.
    std::set<LC_CutPt*> seen;
    std::vector<LC_CutPt*> out;
    // A contour without a table gives an empty result, which lets the cases that only count expect
    // 0 recorded points.
    if (!p._table)
        return out;
    // The list index goes into successor as well, because a point can sit in two lists and its
    // next point depends on which of them is being walked.
    for (int32_t i = 0; i < p._table->count; ++i)
        for (LC_CutPt* q = p._table->heads[i]; q; q = p._table->successor(q, i))
            if (seen.insert(q).second)
                out.push_back(q);
    return out;
}

// Each expected point is matched by one found point within tol, and the counts agree.
void expectSamePoints(std::vector<std::pair<double, double>> found,
                      const std::vector<std::pair<double, double>>& expected, double tol) {
    // A failed ASSERT leaves only this helper, not the calling test, so a caller goes on after a
    // mismatch in size. The points are taken by value because matched ones are erased below.
    ASSERT_EQ(found.size(), expected.size());
    for (const auto& e : expected) {
        bool hit = false;
        for (auto it = found.begin(); it != found.end(); ++it)
            if (std::fabs(it->first - e.first) <= tol && std::fabs(it->second - e.second) <= tol) {
                // Removing the match keeps one found point from serving two expected ones. The
                // erase also invalidates the iterator, so the loop has to end right after it.
                found.erase(it);
                hit = true;
                break;
            }
        // The lambda runs only when the expectation fails. By then earlier matches are erased, so
        // the message lists just the points that are still unmatched.
        EXPECT_TRUE(hit) << e.first << ", " << e.second << " not among " << [&] {
            std::ostringstream s;
            for (const auto& f : found)
                s << "(" << f.first << ", " << f.second << ") ";
            return s.str();
        }();
    }
}

// Returns n + 1 points, the last repeating the first, with coordinates from 0 to range inclusive.
// The edges may cross one another freely, which is what the crossing tests want. Braced
// initialisation draws x before y, so the order of the draws is fixed.
Pts randomPolygon(std::mt19937& rng, int n, int32_t range) {
    std::uniform_int_distribution<int32_t> c(0, range);
    Pts pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({c(rng), c(rng)});
    pts.push_back(pts.front());
    return pts;
}

// Writes a Python list literal such as [(0,0),(10,5),]. Python accepts the trailing comma, so the
// last point needs no special case.
std::string pyList(const Pts& pts) {
    std::ostringstream s;
    s << "[";
    for (const auto& [x, y] : pts)
        s << "(" << x << "," << y << "),";
    s << "]";
    return s.str();
}

// Exact rational meeting points of the segments of a and b (or of a with itself, neighbours
// left out), printed as "x y" lines.
const char* kMeetPy = R"(
from fractions import Fraction as F
def meet(p, q, r, s):
    d = (q[0]-p[0])*(s[1]-r[1]) - (q[1]-p[1])*(s[0]-r[0])
    if d == 0:
        return None
    t = F((r[0]-p[0])*(s[1]-r[1]) - (r[1]-p[1])*(s[0]-r[0]), d)
    u = F((r[0]-p[0])*(q[1]-p[1]) - (r[1]-p[1])*(q[0]-p[0]), d)
    if 0 <= t <= 1 and 0 <= u <= 1:
        return (p[0] + t*(q[0]-p[0]), p[1] + t*(q[1]-p[1]))
    return None
out = []
n = len(A) - 1
if B is None:
    for i in range(n):
        for j in range(i + 1, n):
            if j == i + 1 or (i == 0 and j == n - 1):
                continue
            m = meet(A[i], A[i+1], A[j], A[j+1])
            if m: out.append(m)
else:
    for i in range(n):
        for j in range(len(B) - 1):
            m = meet(A[i], A[i+1], B[j], B[j+1])
            if m: out.append(m)
for m in out:
    print(float(m[0]), float(m[1]))
)";

// Reads pairs of numbers separated by blanks or line ends and stops at the first thing that is not
// a number. Empty text gives no points, which is the right answer for a run without meetings.
std::vector<std::pair<double, double>> parsePoints(const std::string& text) {
    std::vector<std::pair<double, double>> out;
    std::istringstream in(text);
    double x, y;
    while (in >> x >> y)
        out.push_back({x, y});
    return out;
}

std::vector<std::pair<double, double>> positions(const std::vector<LC_CutPt*>& cuts) {
    std::vector<std::pair<double, double>> out;
    for (const LC_CutPt* c : cuts)
        out.push_back({c->x, c->y});
    return out;
}

// Halves the curve until each piece may count as its chord, as the kernel's intersection
// does, and appends the pieces' ends after P0.
void kernelFlatten(const double* c, geo_oracle::Ring& r, int depth) {
    // The depth bound ends the recursion for a curve that is not accepted as flat, at no more than
    // 2^16 pieces. Only the end of a piece is appended: its start is already in the ring, from the
    // caller or from the piece before.
    if (depth >= 16 || isBezierFlat(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], 11, 40)) {
        r.push_back({c[6], c[7]});
        return;
    }
    // De Casteljau's construction at t = 1/2: midpoints of midpoints give the control points of
    // both halves, which share (mx, my). For x values 0, 500, 1500, 2000 the steps are 250, 1000,
    // 1750, then 625, 1375, then 1000.
    double h1[8], h2[8];
    const double abx = (c[0] + c[2]) / 2, aby = (c[1] + c[3]) / 2;
    const double bcx = (c[2] + c[4]) / 2, bcy = (c[3] + c[5]) / 2;
    const double cdx = (c[4] + c[6]) / 2, cdy = (c[5] + c[7]) / 2;
    const double abcx = (abx + bcx) / 2, abcy = (aby + bcy) / 2;
    const double bcdx = (bcx + cdx) / 2, bcdy = (bcy + cdy) / 2;
    const double mx = (abcx + bcdx) / 2, my = (abcy + bcdy) / 2;
    const double l[8] = {c[0], c[1], abx, aby, abcx, abcy, mx, my};
    const double rr[8] = {mx, my, bcdx, bcdy, cdx, cdy, c[6], c[7]};
    std::copy(l, l + 8, h1);
    std::copy(rr, rr + 8, h2);
    // The half nearer to P0 goes first, so the points enter the ring in the order in which the
    // curve runs.
    kernelFlatten(h1, r, depth + 1);
    kernelFlatten(h2, r, depth + 1);
}

// Turns the contour into a ring of straight pieces that GEOS can take, splitting curves by the
// same flatness test as the search. Straight segments go over unchanged, and the first point is
// entered here because the later steps append only end points.
geo_oracle::Ring flattenAsKernel(const LC_Path& p) {
    geo_oracle::Ring r{{double(p.x[0]), double(p.y[0])}};
    for (int32_t i = 0; i + 1 < p._number;) {
        // The kind of the point after i decides the segment. The second condition keeps the four
        // control points inside the contour; a curve cut short at the end is followed point by
        // point as lines.
        if (p.kindAt(i + 1) == PT_CURVE && i + 3 < p._number) {
            double c[8];
            for (int k = 0; k < 4; ++k) {
                c[2 * k] = p.x[i + k];
                c[2 * k + 1] = p.y[i + k];
            }
            kernelFlatten(c, r, 0);
            // A curve uses points i to i + 3, and its last point starts the next segment, hence a
            // step of 3 and not 4. A contour of seven points that opens with a curve is visited at
            // i = 0, 3, 4 and 5.
            i += 3;
        } else {
            r.push_back({double(p.x[i + 1]), double(p.y[i + 1])});
            i += 1;
        }
    }
    return r;
}

// Each run's crossings (of contour A with itself and with B when B is given) found by the
// kernel are Python's exact rational meetings of the same segments.
void expectExactMeetings(const std::vector<std::pair<Pts, Pts>>& runs) {
    // All runs go into one Python program, so the interpreter starts once. Each run defines A and
    // B anew, repeats the meeting code and prints an end line that separates its points from those
    // of the next run.
    std::ostringstream py;
    for (const auto& [a, b] : runs)
        py << "A = " << pyList(a) << "\nB = " << (b.empty() ? "None" : pyList(b)) << "\n"
           << kMeetPy << "print('end')\n";
    std::istringstream blocks(geo_oracle::runPython(py.str()));
    for (size_t run = 0; run < runs.size(); ++run) {
        SCOPED_TRACE(run);
        std::string block, line;
        // Reads up to the end line and consumes it, so the next run starts at its own first point.
        // A run without meetings leaves the block empty.
        while (std::getline(blocks, line) && line != "end")
            block += line + "\n";
        auto a = polygon(runs[run].first);
        auto b = runs[run].second.empty() ? nullptr : polygon(runs[run].second);
        // Both contours need a table here: a crossing may be entered through either of them, and
        // the comparison below needs every point.
        ASSERT_TRUE(a->createCutTable());
        if (b) {
            ASSERT_TRUE(b->createCutTable());
        }
        bool ok = false;
        const int32_t n = a->findCuts({.findAll = true}, &ok, b.get(), 100000);
        EXPECT_TRUE(ok);
        const auto expected = parsePoints(block);
        // The count is checked apart from the recorded points, since a search could count
        // correctly and still enter a point wrongly or not at all.
        EXPECT_EQ(size_t(n), expected.size());
        expectSamePoints(positions(cutsOf(*a)), expected, 0.01);
    }
}

// Curves sampled 400 times each.
geo_oracle::Ring flatten(const LC_Path& p) {
    return geo_fixture::sampledOutline(p, 400);
}

} // namespace

// The two diagonals meet at (500, 500). A count of exactly 1 also shows that corners where
// consecutive edges join, including the closing point, are not taken for crossings.
TEST(LC_PathCuts, FigureEightCrossesItselfOnce) {
    auto eight = polygon({{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}, {0, 0}});
    ASSERT_TRUE(eight->createCutTable());
    bool ok = false;
    EXPECT_EQ(eight->findCuts({.findAll = true}, &ok, nullptr, 1000), 1);
    EXPECT_TRUE(ok);
    const auto cuts = cutsOf(*eight);
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_NEAR(cuts[0]->x, 500, 0.01);
    EXPECT_NEAR(cuts[0]->y, 500, 0.01);
}

TEST(LC_PathCuts, EdgeCasesOfTheSearch) {
    struct Case {
        const char* name;
        Pts a;
        Pts b; // empty: self search
        bool findAll;
        // The search stops once its count exceeds this number, so a limit of 3 gives a count of 4.
        int32_t limit;
        bool table;
        int32_t count;
        // Distinct points found in the table of a afterwards. It differs from count when there is
        // no table to record into.
        size_t recorded;
    };
    const Pts square{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
    // A zigzag crossing the square's bottom edge eight times.
    const Pts zigzag{{50, -100}, {150, 100},  {250, -100}, {350, 100}, {450, -100},
                     {550, 100}, {650, -100}, {750, 100},  {850, -100}};
    // The eight zigzag edges cross y = 0 at x = 100, 200 and so on up to 800, clear of the
    // square's corners, so no crossing falls on a vertex. The zigzag's upper points at y = 100
    // stay inside the square and touch no other edge.
    const Case cases[] = {
        {"simple polygon", square, {}, true, 1000, true, 0, 0},
        {"folded back at a vertex", {{0, 0}, {100, 0}, {50, 0}}, {}, true, 1000, true, 0, 0},
        {"eight crossings", square, zigzag, true, 1000, true, 8, 8},
        {"first only", square, zigzag, false, 1000, true, 1, 1},
        {"limit 3 stops after the fourth", square, zigzag, true, 3, true, 4, 4},
        {"counted without a table", square, zigzag, true, 1000, false, 8, 0},
        {"identical squares skipped", square, square, true, 1000, true, 0, 0},
        {"reversed square skipped",
         square,
         {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}, {0, 0}},
         true,
         1000,
         true,
         0,
         0},
        {"apart", square, {{2000, 0}, {3000, 0}, {3000, 1000}, {2000, 0}}, true, 1000, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = polygon(c.a);
        // A null second contour asks for the crossings of a with itself.
        auto b = c.b.empty() ? nullptr : polygon(c.b);
        // a crossing is entered when the contour of the segment whose box ends first has a
        // table: both get one
        if (c.table) {
            ASSERT_TRUE(a->createCutTable());
            if (b) {
                ASSERT_TRUE(b->createCutTable());
            }
        }
        // Starts as false, so the check below passes only if the call itself reports success.
        bool ok = false;
        EXPECT_EQ(a->findCuts({.findAll = c.findAll}, &ok, b.get(), c.limit), c.count);
        EXPECT_TRUE(ok);
        EXPECT_EQ(cutsOf(*a).size(), c.recorded);
    }
}

// The common edge runs up in a and down in b, so the stretch has to be marked as an overlap in
// opposite directions. How many entries describe it is left open: there must be at least one, and
// each must lie on x = 1000.
TEST(LC_PathCuts, SquaresSharingAnEdgeReportTheSharedStretch) {
    auto a = polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    auto b = polygon({{1000, 0}, {2000, 0}, {2000, 1000}, {1000, 1000}, {1000, 0}});
    ASSERT_TRUE(a->createCutTable());
    bool ok = false;
    EXPECT_GT(a->findCuts({.findAll = true}, &ok, b.get(), 1000), 0);
    bool overlap = false;
    for (LC_CutPt* c : cutsOf(*a)) {
        EXPECT_NEAR(c->x, 1000, 0.01);
        overlap = overlap || c->kind == CUT_OVERLAP_OPPOSITE;
    }
    EXPECT_TRUE(overlap);
}

TEST(LC_PathCuts, LineCrossingsAreTheExactRationalIntersections) {
    std::mt19937 rng(90107);
    std::vector<std::pair<Pts, Pts>> runs;
    // Contour a has 5 to 21 edges and b has 4 to 14. Every third run leaves b empty and searches a
    // against itself.
    for (int run = 0; run < 24; ++run) {
        Pts a = randomPolygon(rng, 5 + run % 17, 100000);
        Pts b = run % 3 == 0 ? Pts{} : randomPolygon(rng, 4 + run % 11, 100000);
        runs.push_back({a, b});
    }
    expectExactMeetings(runs);
}

TEST(LC_PathCuts, CrossingsNearTheCoordinateLimitStayExact) {
    // Control points up to +-2,000,000,000: products of coordinates must not overflow.
    std::mt19937 rng(20000);
    // Two such coordinates can differ by 4e9, which no longer fits 32 bits, and the product of two
    // such differences reaches 1.6e19, beyond the 9.2e18 of a signed 64-bit integer.
    std::uniform_int_distribution<int32_t> c(-2000000000, 2000000000);
    std::vector<std::pair<Pts, Pts>> runs;
    for (int run = 0; run < 8; ++run) {
        Pts a, b;
        for (int i = 0; i < 6 + run; ++i)
            a.push_back({c(rng), c(rng)});
        a.push_back(a.front());
        for (int i = 0; i < 5; ++i)
            b.push_back({c(rng), c(rng)});
        b.push_back(b.front());
        // Odd runs search a alone. b is cleared only after it was drawn, so the random numbers of
        // later runs do not depend on this choice.
        if (run % 2)
            b.clear();
        runs.push_back({a, b});
    }
    expectExactMeetings(runs);
}

TEST(LC_PathCuts, ContourOfManySegmentsEndsWithItsCount) {
    // A long random walk: every crossing is found once, the search ends.
    std::mt19937 rng(7);
    Pts pts = randomPolygon(rng, 600, 1000000);
    auto a = polygon(pts);
    ASSERT_TRUE(a->createCutTable());
    bool ok = false;
    // 600 edges form at most 600 * 599 / 2 = 179700 pairs, so this limit cannot end the search
    // early.
    const int32_t n = a->findCuts({.findAll = true}, &ok, nullptr, 10000000);
    EXPECT_TRUE(ok);
    // Equality shows that each counted crossing left one distinct entry: none was lost, and none
    // was entered as two separate points.
    EXPECT_EQ(size_t(n), cutsOf(*a).size());
    EXPECT_GT(n, 1000);
}

TEST(LC_BPathCuts, EllipseHasNoSelfCrossing) {
    bool ok = false;
    LC_BPath e(5000, 5000, 4000, 2000, &ok, nullptr);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(e.createCutTable());
    EXPECT_EQ(e.findSelfCuts({.findAll = true}, &ok, 1000), 0);
    EXPECT_TRUE(ok);
    // The table exists but holds nothing, so the places where one curve runs into the next were
    // not recorded as crossings.
    EXPECT_TRUE(e._table->isEmpty());
}

// The curve passes its midpoint (1000, 500), which lies on the straight edge from (2000, 0) to (0,
// 1000), and crosses that edge there.
TEST(LC_BPathCuts, CurvedFigureEightStopsAtTheFirstCrossing) {
    auto p = bpath({{0, 0, PT_START},
                    {500, 1200, PT_CURVE},
                    {1500, -200, PT_CURVE},
                    {2000, 1000, PT_CURVE_END},
                    {2000, 0, PT_CORNER},
                    {0, 1000, PT_CORNER},
                    {0, 0, PT_CORNER}});
    ASSERT_TRUE(p->createCutTable());
    bool ok = false;
    EXPECT_EQ(p->findSelfCuts({.findAll = false}, &ok, 1000), 1);
    EXPECT_FALSE(cutsOf(*p).empty());
    // All of them agree with GEOS's noding of the flattened outline.
    p->deleteCutTable();
    // A new table starts the second search without the entry of the first, which would otherwise
    // mix with the points compared below.
    ASSERT_TRUE(p->createCutTable());
    const int32_t pairs = p->findSelfCuts({.findAll = true}, &ok, 1000);
    EXPECT_GE(pairs, 1);
    expectSamePoints(positions(cutsOf(*p)), fptest::geos::selfCrossings(flattenAsKernel(*p)), 1.0);
}

TEST(LC_BPathCuts, CrossingsOfTwoBezierContoursMatchGeosNoding) {
    std::mt19937 rng(31114);
    std::uniform_int_distribution<int32_t> off(-1500, 1500);
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        bool ok = false;
        // Centre and size of the contours vary from run to run, so the number and the angles of
        // the crossings change too.
        LC_BPath a(5000, 5000, 4000 + off(rng), 2500 + off(rng), &ok, nullptr);
        LC_BPath b(5000 + off(rng), 5000 + off(rng), 2500 + off(rng), 4500 + off(rng), &ok,
                   nullptr);
        ASSERT_TRUE(a.createCutTable());
        ASSERT_TRUE(b.createCutTable());
        const int32_t pairs = a.findCutsWith({.findAll = true}, b, &ok, 1000);
        EXPECT_TRUE(ok);
        // The kernel takes a curve as its chord once it is flat within its tolerance: GEOS
        // on that flattening agrees within 1 unit, on a fine one within the flatness.
        const auto expected = fptest::geos::lineMeetings(flattenAsKernel(a), flattenAsKernel(b));
        // One counted pair of segments may meet in more than one point, so the count can be lower
        // than the number of points. The bound allows two points for each pair: 3 pairs cover up
        // to 6 points.
        EXPECT_GE(size_t(pairs) * 2, expected.size());
        expectSamePoints(positions(cutsOf(a)), expected, 1.0);
        expectSamePoints(positions(cutsOf(a)), fptest::geos::lineMeetings(flatten(a), flatten(b)),
                         6.0);
    }
}

TEST(LC_BPathCuts, RectanglesApartMeetNowhere) {
    bool ok = false;
    LC_BPath a(0, 0, 100, 100, &ok, nullptr);
    LC_BPath b(1000, 0, 100, 100, &ok, nullptr);
    // Neither contour has a cut table, so the search has to answer from the geometry alone.
    EXPECT_EQ(a.findCutsWith({.findAll = true}, b, &ok, 1000), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(a.sharedLength(b, 5, 0), 0);
}

TEST(LC_BPathCuts, DenseContourIsCappedAtAThousandCrossings) {
    // 100 points in a 400 x 400 square: a scribble.
    std::mt19937 rng(4);
    std::uniform_int_distribution<int32_t> c(0, 400);
    geo_fixture::KindPts pts;
    for (int i = 0; i < 100; ++i)
        pts.push_back({c(rng), c(rng), i == 0 ? PT_START : PT_CORNER});
    pts.push_back({pts[0].x, pts[0].y, PT_CORNER});
    {
        auto p = bpath(pts);
        bool ok = false;
        // Without findAll one crossing is enough, so the density of the scribble does not matter
        // and the result is 1.
        const int32_t n = p->findSelfCuts({.findAll = false}, &ok, 2000);
        EXPECT_EQ(n, 1);
    }
    {
        auto p = bpath(pts);
        bool ok = false;
        // without findAll the cap only stops the search
        ASSERT_TRUE(p->createCutTable());
        int32_t all = 0;
        {
            auto q = bpath(pts);
            // Counted on a separate contour built from the same points, because a search that
            // reaches its cap may change the contour it works on.
            all = q->findSelfCuts({.findAll = true}, &ok, 6000);
        }
        // The reference must exceed 1000, or the capped search below would have nothing to stop
        // it, and must stay within 6000, or the reference itself would have been cut short.
        EXPECT_GT(all, 1000);
        EXPECT_LE(all, 6000);
        const int32_t n = p->findSelfCuts({.findAll = true}, &ok, 2000);
        // the cap was reached with findAll: a scribble, its table emptied
        EXPECT_EQ(n, 0);
        EXPECT_TRUE(p->_table->isEmpty());
    }
}

TEST(LC_BPathCuts, SmallScribbleBecomesItsHull) {
    std::mt19937 rng(5);
    // 300 points in 250 x 2000: dense, so a limit of 2000 becomes 1000, and reached.
    std::uniform_int_distribution<int32_t> cx(0, 250), cy(0, 2000);
    geo_fixture::KindPts pts;
    for (int i = 0; i < 300; ++i)
        pts.push_back({cx(rng), cy(rng), i == 0 ? PT_START : PT_CORNER});
    pts.push_back({pts[0].x, pts[0].y, PT_CORNER});
    auto p = bpath(pts);
    ASSERT_TRUE(p->createCutTable());
    bool ok = false;
    // Zero is also the answer for a contour without crossings, so the count alone does not tell
    // the two apart. The empty table and the lower number of points show what happened.
    EXPECT_EQ(p->findSelfCuts({.findAll = true}, &ok, 2000), 0);
    EXPECT_TRUE(p->_table->isEmpty());
    // 301 points went in. Fewer than 60 left means that the contour itself was replaced, not just
    // its table emptied.
    EXPECT_LT(p->_number, 60);
    // a hull crosses nothing
    p->deleteCutTable();
    // The limit is far out of reach here, so this 0 comes from the shape and not from a stopped
    // search.
    EXPECT_EQ(p->findSelfCuts({.findAll = true}, &ok, 100000), 0);
}

TEST(LC_BPathCuts, SharedLengthOfEqualAndPartlySharedContours) {
    bool ok = false;
    LC_BPath e(5000, 5000, 4000, 2000, &ok, nullptr);
    // From the first point to the last, which repeats it, and so the length of the whole outline.
    const double len = e.length(0, e._number - 1);
    EXPECT_DOUBLE_EQ(e.sharedLength(e, 2, 0), len);
    LC_BPath r(5000, 5000, 4000, 2000, &ok, nullptr);
    // The same outline run the other way. Shared length must not depend on direction, so the
    // result stays the full length.
    r.reverse();
    EXPECT_DOUBLE_EQ(e.sharedLength(r, 2, 0), len);
    // Two squares sharing the edge x = 1000 from y = 0 to 1000.
    auto a = bpath({{0, 0, PT_START},
                    {1000, 0, PT_CORNER},
                    {1000, 1000, PT_CORNER},
                    {0, 1000, PT_CORNER},
                    {0, 0, PT_CORNER}});
    auto b = bpath({{1000, 0, PT_START},
                    {2000, 0, PT_CORNER},
                    {2000, 1000, PT_CORNER},
                    {1000, 1000, PT_CORNER},
                    {1000, 0, PT_CORNER}});
    // The shared edge is 1000 long and runs in opposite directions in the two contours. The
    // tolerance of 2 leaves room for how the ends of the stretch are determined.
    EXPECT_NEAR(a->sharedLength(*b, 2, 0), 1000, 2);
}

// Reversing the four control points describes the same curve backwards. The remaining straight
// edges of the two contours meet only at (0, 0) and (1000, 0), so no recorded point may lie
// elsewhere.
TEST(LC_BPathCuts, SharedCurveIsReportedAsAnOverlapAtItsEnds) {
    // A shares its upper curve with B, which runs along it the other way.
    auto a = bpath({{0, 0, PT_START},
                    {300, 600, PT_CURVE},
                    {700, 600, PT_CURVE},
                    {1000, 0, PT_CURVE_END},
                    {0, 0, PT_CORNER}});
    auto b = bpath({{1000, 0, PT_START},
                    {700, 600, PT_CURVE},
                    {300, 600, PT_CURVE},
                    {0, 0, PT_CURVE_END},
                    {500, 1500, PT_CORNER},
                    {1000, 0, PT_CORNER}});
    ASSERT_TRUE(a->createCutTable());
    ASSERT_TRUE(b->createCutTable());
    bool ok = false;
    EXPECT_GT(a->findCutsWith({.findAll = true}, *b, &ok, 1000), 0);
    const auto cuts = cutsOf(*a);
    ASSERT_FALSE(cuts.empty());
    bool opposite = false;
    for (const LC_CutPt* c : cuts) {
        const bool atEnd = (std::fabs(c->x) < 1 && std::fabs(c->y) < 1) ||
                           (std::fabs(c->x - 1000) < 1 && std::fabs(c->y) < 1);
        EXPECT_TRUE(atEnd) << c->x << ", " << c->y;
        opposite = opposite || c->kind == CUT_OVERLAP_OPPOSITE;
    }
    EXPECT_TRUE(opposite);
    // GEOS sees the shared run as a line part of the intersection and no isolated meeting
    // point away from its ends
    const auto meet = fptest::geos::lineMeetings(flattenAsKernel(*a), flattenAsKernel(*b));
    for (const auto& [x, y] : meet)
        EXPECT_TRUE((std::fabs(x) < 1 && std::fabs(y) < 1) ||
                    (std::fabs(x - 1000) < 1 && std::fabs(y) < 1))
            << x << ", " << y;
}
