// The tidying of raw offsets, and what it must leave intact: anisotropic offsets of path sets
// judged against regions GEOS builds on its own (box growth and erosion as a mitred buffer of
// the shape scaled to equal distances, and the offset curve of a circle drawn from its
// formula).
#include "geometry/offset_work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "contour_fixtures.h"
#include "geometry/lc_bpath.h"
#include "geometry/lc_path.h"
#include "geometry/lc_path_set.h"
#include "region_oracle.h"

using geo_fixture::directionOf;
using geo_fixture::kInward;
using geo_fixture::kOutward;

namespace {

using geo_oracle::IntPts;
using geo_oracle::PoolHolder;
using geo_oracle::Region;
using geo_oracle::Ring;

// An open working path as the offset builders leave it while emitting.
LC_Path* openPath(PoolHolder& ph, const IntPts& pts, const std::vector<int>& kinds = {}) {
    bool ok = false;
    MemPool* pool = ph.get();
    LC_Path* p = new (pool->take(sizeof(LC_Path)))
        LC_Path(LC_Path::Arcs::Without, &ok, int32_t(pts.size()) + 2, pool);
    for (size_t i = 0; i < pts.size(); ++i)
        p->appendArcPoint(pts[i].first, pts[i].second,
                          kinds.empty() ? (i == 0 ? PT_START : PT_CORNER) : kinds[i], 0, 0, 0);
    return p;
}

IntPts pointsOf(const LC_Path& p) {
    IntPts pts;
    for (int32_t i = 0; i < p._number; ++i)
        pts.push_back({p.x[i], p.y[i]});
    return pts;
}

} // namespace

TEST(OffsetWork, SliverWidthIsTheHeightOverTheChord) {
    struct Case {
        const char* what;
        IntPts pts;
        double width;
    };
    const Case cases[] = {
        // The corner loop of a rectangle shrunk by 250 across vertical and 40 across
        // horizontal travel: as thick as the smaller distance.
        {"corner loop", {{250, 40}, {4000, 40}, {3750, 0}}, 40 * 3750 / std::hypot(3750.0, 0.0)},
        {"straight on", {{0, 0}, {100, 0}, {300, 0}}, 0},
        {"hairpin", {{0, 0}, {1000, 0}, {0, 6}}, 6000 / std::hypot(1000.0, 6.0)},
        {"right angle", {{0, 0}, {300, 0}, {300, 400}}, 300 * 400 / 500.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PoolHolder ph(1 << 20);
        LC_Path* p = openPath(ph, c.pts);
        EXPECT_NEAR(offsetSliverWidth(*p, p->_number - 2), c.width, 1e-9);
    }
    // Neighbours within 10 units of the vertex are looked past, as the spike removal does: the
    // near point alone as the previous one would make a sliver under 5 units.
    PoolHolder ph(1 << 20);
    LC_Path* p = openPath(ph, {{0, 0}, {2000, 50}, {2005, 50}, {1990, 0}});
    EXPECT_GT(offsetSliverWidth(*p, 2), 45);
}

TEST(OffsetWork, AnisotropicTidyingKeepsCornerLoopsAndDropsRoundingSlivers) {
    // The loop that the spike rules take for a spike (about 9 degrees, arms 3750 and 253).
    const IntPts loop = {{250, 40}, {4000, 40}, {3750, 0}};
    {
        PoolHolder ph(1 << 20);
        LC_Path* p = openPath(ph, loop);
        EXPECT_TRUE(
            tidyOffsetAt(p, 1, 40, OffsetDistances::Equal)); // equal distances: plain spike removal
        EXPECT_EQ(p->_number, 2);
    }
    {
        PoolHolder ph(1 << 20);
        LC_Path* p = openPath(ph, loop);
        tidyOffsetTail(p, 40, OffsetDistances::Differ);
        EXPECT_EQ(pointsOf(*p), loop);
    }
    {
        // A hairpin one unit wide goes either way.
        PoolHolder ph(1 << 20);
        LC_Path* p = openPath(ph, {{0, 0}, {1000, 0}, {0, 1}});
        tidyOffsetTail(p, 40, OffsetDistances::Differ);
        EXPECT_EQ(p->_number, 2);
    }
}

TEST(OffsetWork, AnisotropicClosingKeepsTheLoopAtTheSeam) {
    // A rectangle shrunk by 40 across vertical and 250 across horizontal travel, its seam in a
    // corner loop; the plain seam tidying takes the loop point and leaves the left side where
    // it was.
    const IntPts raw = {{40, 0},      {0, 250},  {4000, 250}, {3960, 0}, {3960, 2000},
                        {4000, 1750}, {0, 1750}, {40, 2000},  {40, 0}};
    PoolHolder ph(1 << 20);
    LC_Path* keep = openPath(ph, raw);
    ASSERT_TRUE(keep->isClosed());
    EXPECT_FALSE(tidyOffsetClosing(keep, 40, OffsetDistances::Differ));
    EXPECT_EQ(pointsOf(*keep), raw);
    LC_Path* plain = openPath(ph, raw);
    EXPECT_TRUE(tidyOffsetClosing(plain, 40, OffsetDistances::Equal));
    EXPECT_LT(plain->_number, int32_t(raw.size()));
}

TEST(OffsetWork, StretchIsReadAsBothBuildersRead) {
    struct Case {
        const char* what;
        bool bezier, inward;
        int32_t side, from, to; // side: the rectangle's half-size
        bool offsets, partial;
        int32_t wantFrom, wantTo;
    };
    // A closed rectangle of 5 points (4 segments); its Bezier twin has one curve in place of
    // the second side, so points 2 and 3 are control points.
    const Case cases[] = {
        {"whole by 0..0", false, false, 1000, 0, 0, true, false, 0, 4},
        {"whole by last..0", false, false, 1000, 4, 0, true, false, 0, 4},
        {"clamped", false, false, 1000, -3, 99, true, false, 0, 4},
        {"part", false, false, 1000, 1, 3, true, true, 1, 3},
        {"empty", false, false, 1000, 2, 2, false, true, 2, 2},
        {"inward, too small", false, true, 50, 0, 4, false, false, 0, 4},
        {"inward, large enough", false, true, 1000, 0, 4, true, false, 0, 4},
        {"Bezier, back to anchors", true, false, 1000, 2, 3, false, true, 1, 1},
        {"Bezier, part", true, false, 1000, 3, 4, true, true, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PoolHolder ph(1 << 20);
        LC_Path* p = nullptr;
        const int32_t s = c.side;
        if (c.bezier) {
            bool ok = false;
            LC_BPath* bp = new (ph.get()->take(sizeof(LC_BPath))) LC_BPath(&ok, 10, ph.get());
            bp->addPoint(-s, -s, PT_START, {});
            bp->addPoint(s, -s, PT_CORNER, {});
            bp->addPoint(s + s / 2, 0, PT_CURVE, {});
            bp->addPoint(s + s / 2, s, PT_CURVE, {});
            bp->addPoint(s, s, PT_CURVE_END, {});
            bp->addPoint(-s, s, PT_CORNER, {});
            bp->addPoint(-s, -s, PT_CORNER, {});
            bp->computeEnclosing();
            bp->computeArea();
            p = bp;
        } else {
            p = ph.rect(-s, -s, s, s);
        }
        int32_t from = c.from, to = c.to;
        bool partial = false;
        // The inside of a counter-clockwise contour is to the left (side flag clear).
        EXPECT_EQ(readOffsetStretch(*p, 45, 45, !c.inward, &from, &to, &partial), c.offsets);
        EXPECT_EQ(partial, c.partial);
        EXPECT_EQ(from, c.wantFrom);
        EXPECT_EQ(to, c.wantTo);
    }
}

TEST(OffsetWork, TurnClasses) {
    EXPECT_EQ(offsetTurnClass(1, 0, 1, 0), 2);
    EXPECT_EQ(offsetTurnClass(1, 0, 0.999, 0.05), 2);
    EXPECT_EQ(offsetTurnClass(1, 0, -1, 0), -2);
    EXPECT_EQ(offsetTurnClass(1, 0, 0, 1), -1);
    EXPECT_EQ(offsetTurnClass(1, 0, 0, -1), 1);
}

TEST(OffsetWork, WorkAreaIsTheUpperHalfOfTheFreePool) {
    PoolHolder ph(1 << 20);
    MemPool* pool = ph.get();
    pool->take(1000);
    const int32_t used = pool->used;
    OffsetWorkArea area;
    ASSERT_TRUE(openOffsetWorkArea(pool, int32_t(sizeof(LC_Path)), 100, &area));
    const int32_t half = MemPool::roundUp((pool->capacity - used) / 2) - 8;
    EXPECT_EQ(area.start, used + half);
    EXPECT_EQ(area.work.buffer, pool->buffer + area.start);
    EXPECT_EQ(area.capacity, half / 32);
    EXPECT_EQ(pool->used, used); // nothing taken from the caller's pool
    EXPECT_FALSE(openOffsetWorkArea(pool, int32_t(sizeof(LC_Path)), area.capacity, &area));
}

namespace {

enum class Shape { Rect, BezierRect, LShape, BezierL, Hole, BezierCircle, ArcCircle };

const char* shapeName(Shape s) {
    switch (s) {
    case Shape::Rect:
        return "rectangle";
    case Shape::BezierRect:
        return "Bezier rectangle";
    case Shape::LShape:
        return "L";
    case Shape::BezierL:
        return "Bezier L";
    case Shape::Hole:
        return "square with a hole";
    case Shape::BezierCircle:
        return "Bezier circle";
    case Shape::ArcCircle:
        return "arc circle";
    }
    return "?";
}

const IntPts kRect = {{0, 0}, {4000, 0}, {4000, 2000}, {0, 2000}};
const IntPts kL = {{0, 0}, {4000, 0}, {4000, 1500}, {1500, 1500}, {1500, 4000}, {0, 4000}};
constexpr double kRadius = 4000;

LC_PathSet* makeShape(PoolHolder& ph, Shape s) {
    LC_PathSet* set = ph.newSet();
    switch (s) {
    case Shape::Rect:
        set->append(ph.polygon(kRect));
        break;
    case Shape::BezierRect:
        set->append(ph.bpolygon(kRect));
        break;
    case Shape::LShape:
        set->append(ph.polygon(kL));
        break;
    case Shape::BezierL:
        set->append(ph.bpolygon(kL));
        break;
    case Shape::Hole:
        set->append(ph.rect(0, 0, 4000, 4000, true));
        set->append(ph.rect(1000, 1000, 3000, 3000, false));
        break;
    case Shape::BezierCircle:
        set->append(ph.ellipse(0, 0, 2 * kRadius, 2 * kRadius, true));
        break;
    case Shape::ArcCircle:
        set->append(ph.arcCircle(0, 0, kRadius, 72, true));
        break;
    }
    return set;
}

bool isCircle(Shape s) {
    return s == Shape::BezierCircle || s == Shape::ArcCircle;
}

// The region the offset must give. Straight sides move by a when vertical and by b when
// horizontal, and mitred corners stay square: the shape grown or eroded by the box of half-sides
// a and b, which GEOS builds as a mitred buffer of the shape stretched until the box is a
// square. A circle (a smooth convex curve far larger than the distances) moves every point
// along its normal by a + (b - a) u.x^2 for the unit direction of travel u there: the curve
// drawn from that formula over the flattened source (counter-clockwise).
Region expectedRegion(Shape s, const Ring& source, int32_t a, int32_t b, bool outward) {
    if (isCircle(s)) {
        Ring ring;
        const size_t n = source.size() - 1; // the last point repeats the first
        for (size_t k = 0; k < n; ++k) {
            const auto& p = source[(k + n - 1) % n];
            const auto& q = source[(k + 1) % n];
            const double len = std::hypot(q.first - p.first, q.second - p.second);
            const double ux = (q.first - p.first) / len, uy = (q.second - p.second) / len;
            const double d = (a + double(b - a) * ux * ux) * (outward ? 1 : -1);
            // The right of the direction of travel is outside.
            ring.push_back({source[k].first + d * uy, source[k].second - d * ux});
        }
        return Region({ring});
    }
    std::vector<Ring> rings;
    auto ringOf = [](const IntPts& pts) {
        Ring r;
        for (const auto& q : pts)
            r.push_back({double(q.first), double(q.second)});
        return r;
    };
    if (s == Shape::Rect || s == Shape::BezierRect)
        rings.push_back(ringOf(kRect));
    else if (s == Shape::LShape || s == Shape::BezierL)
        rings.push_back(ringOf(kL));
    else
        rings = {ringOf({{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}}),
                 ringOf({{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}})};
    // Stretch the axis with the smaller distance, so that no rounding of the result shrinks.
    const double sx = a < b ? double(b) / a : 1, sy = b < a ? double(a) / b : 1;
    const double d = std::max(a, b);
    return Region(rings)
        .scaled(sx, sy)
        .buffered(outward ? d : -d, geo_oracle::Join::mitre)
        .scaled(1 / sx, 1 / sy);
}

} // namespace

TEST(AnisotropicOffset, MatchesTheBoxOrCurveGEOSBuilds) {
    struct Ratio {
        int32_t a, b;
    };
    // 1:1, 1:6, 6:1, 1:20, 20:1 (a across vertical travel, b across horizontal travel) and the
    // reported (250, 40).
    const Ratio ratios[] = {{200, 200}, {40, 240}, {240, 40}, {20, 400}, {400, 20}, {250, 40}};
    const Shape shapes[] = {Shape::Rect, Shape::BezierRect,   Shape::LShape,   Shape::BezierL,
                            Shape::Hole, Shape::BezierCircle, Shape::ArcCircle};
    for (Shape shape : shapes)
        for (const Ratio& r : ratios)
            for (bool outward : {false, true}) {
                SCOPED_TRACE(testing::Message() << shapeName(shape) << (outward ? " out " : " in ")
                                                << "a=" << r.a << " b=" << r.b);
                PoolHolder ph;
                LC_PathSet* set = makeShape(ph, shape);
                const Ring source = geo_oracle::flattenSet(*set).front();
                // Round joins on the circles (they have no corners), mitres on the polygons.
                const int join = isCircle(shape) ? 0 : 2;
                double limit = 1.0;
                LC_PathSet* out = nullptr;
                const int code =
                    set->offset(r.a, r.b, directionOf(outward), join, &limit, &out, ph.get());
                EXPECT_EQ(code, 0);
                if (code != 0 || out == nullptr) {
                    ADD_FAILURE() << "no result";
                    continue;
                }
                const Region got(geo_oracle::flattenSet(*out));
                ASSERT_TRUE(got.valid());
                const Region want = expectedRegion(shape, source, r.a, r.b, outward);
                ASSERT_TRUE(want.valid());
                ASSERT_GT(want.area(), 0);
                // Polygons: within rounding. Circles: offset curves are fitted cubics (pieces
                // flat by the kernel's measure become chords, up to some 6 units off) or
                // refitted arcs.
                const double tolerance = isCircle(shape) ? 8 : 2;
                EXPECT_LE(got.boundaryDistance(want), tolerance);
                const double differ = got.subtract(want).area() + want.subtract(got).area();
                EXPECT_LE(differ, (isCircle(shape) ? 2e-3 : 1e-5) * want.area());
            }
}

TEST(AnisotropicOffset, ShrunkRectangleShrinksInBothDirections) {
    // The reported case: (250, 40) inward shrinks the height too, not only the width.
    for (Shape shape : {Shape::Rect, Shape::BezierRect})
        for (int join : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << shapeName(shape) << " join " << join);
            PoolHolder ph;
            LC_PathSet* set = makeShape(ph, shape);
            double limit = 1.0;
            LC_PathSet* out = nullptr;
            ASSERT_EQ(set->offset(250, 40, kInward, join, &limit, &out, ph.get()), 0);
            ASSERT_NE(out, nullptr);
            int32_t x0, y0, x1, y1;
            out->bounds(&x0, &y0, &x1, &y1);
            EXPECT_EQ(x0, 250);
            EXPECT_EQ(y0, 40);
            EXPECT_EQ(x1, 3750);
            EXPECT_EQ(y1, 1960);
        }
}

TEST(AnisotropicOffset, LoopsTooThinToResolveAskForALargerScale) {
    // Corner loops 12 units thick are below what the crossing search resolves (as with equal
    // distances of 12): the offset answers 2, the cue to work at a larger scale, and never a
    // shape that kept a side in place. Five times the scale gives the box erosion.
    for (Shape shape : {Shape::Rect, Shape::BezierRect})
        for (const auto& [a, b] : {std::pair{12, 300}, std::pair{300, 12}}) {
            SCOPED_TRACE(testing::Message() << shapeName(shape) << " a=" << a << " b=" << b);
            {
                PoolHolder ph;
                LC_PathSet* set = makeShape(ph, shape);
                double limit = 1.0;
                LC_PathSet* out = nullptr;
                const int code = set->offset(a, b, kInward, 2, &limit, &out, ph.get());
                if (code == 0) {
                    ASSERT_NE(out, nullptr);
                    int32_t x0, y0, x1, y1;
                    out->bounds(&x0, &y0, &x1, &y1);
                    EXPECT_EQ(x0, a);
                    EXPECT_EQ(y0, b);
                    EXPECT_EQ(x1, 4000 - a);
                    EXPECT_EQ(y1, 2000 - b);
                } else {
                    EXPECT_EQ(code, 2);
                }
            }
            PoolHolder ph;
            LC_PathSet* set = ph.newSet();
            const IntPts big = {{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}};
            set->append(shape == Shape::Rect ? static_cast<LC_Path*>(ph.polygon(big))
                                             : ph.bpolygon(big));
            double limit = 1.0;
            LC_PathSet* out = nullptr;
            ASSERT_EQ(set->offset(5 * a, 5 * b, kInward, 2, &limit, &out, ph.get()), 0);
            ASSERT_NE(out, nullptr);
            int32_t x0, y0, x1, y1;
            out->bounds(&x0, &y0, &x1, &y1);
            EXPECT_EQ(x0, 5 * a);
            EXPECT_EQ(y0, 5 * b);
            EXPECT_EQ(x1, 20000 - 5 * a);
            EXPECT_EQ(y1, 10000 - 5 * b);
        }
}

TEST(AnisotropicOffset, CorrectGrowthPassesThePlausibilityCheckAtOnce) {
    // A side may move by the larger distance; four times the smaller one is no limit for it.
    for (const auto& [a, b] : {std::pair{40, 240}, std::pair{20, 400}, std::pair{400, 20}})
        for (int join : {0, 2}) {
            SCOPED_TRACE(testing::Message() << "a=" << a << " b=" << b << " join " << join);
            PoolHolder ph;
            LC_PathSet* set = makeShape(ph, Shape::Rect);
            SetOpTrace trace{};
            SetOpTrace* previous = setSetOpTrace(&trace);
            double limit = 1.5;
            LC_PathSet* out = nullptr;
            const int code = set->offset(a, b, kOutward, join, &limit, &out, ph.get());
            setSetOpTrace(previous);
            ASSERT_EQ(code, 0);
            ASSERT_NE(out, nullptr);
            EXPECT_TRUE(set->checkOffset(a, b, kOutward, join, limit, out));
            EXPECT_EQ(trace.steps[STEP_SET_OFFSET_REDONE], 0);
            EXPECT_EQ(trace.steps[STEP_SET_OFFSET_CLAMPED], 0);
            int32_t x0, y0, x1, y1;
            out->bounds(&x0, &y0, &x1, &y1);
            EXPECT_EQ(x0, -a);
            EXPECT_EQ(y0, -b);
            EXPECT_EQ(x1, 4000 + a);
            EXPECT_EQ(y1, 2000 + b);
            // Growth far beyond four times either distance still fails.
            EXPECT_FALSE(set->checkOffset(a / 10 + 1, b / 10 + 1, kOutward, join, limit, out));
        }
}
