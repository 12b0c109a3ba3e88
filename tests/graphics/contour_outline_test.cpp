// Fitted outlines (preset 1): the segment stages, the emission of joints and curve points, the
// refinement and the extreme points, on masks of known shape.
#include "graphics/contour_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "fitted_ring.h"
#include "graphics/contour_follow.h"
#include "graphics/contour_smooth.h"
#include "graphics/curve_refine.h"
#include "graphics/curve_tangents.h"
#include "graphics/outline_marks.h"
#include "graphics/scanline_list.h"
#include "graphics/trace_mask.h"
#include "trace_fixture.h"

namespace {

using Inside = std::function<bool(double x, double y)>;

// The mask of w x h pixels whose centres lie inside the shape.
ScanlineList* maskOf(int w, int h, const Inside& inside) {
    ScanlineList* sc = nullptr;
    createSC(&sc, 0, 0, w - 1, h - 1, 4, ScanRows::Packed);
    for (int r = 0; r < h; ++r) {
        std::vector<int32_t> xs;
        bool before = false;
        for (int c = 0; c <= w; ++c) {
            const bool on = c < w && inside(c + 0.5, r + 0.5);
            if (on != before)
                xs.push_back(c);
            before = on;
        }
        EXPECT_EQ(setLineRuns(sc, r, int32_t(xs.size()), xs.data(), 1), 0);
    }
    return sc;
}

struct Fitted {
    int32_t code = -1;
    TraceResult* result = nullptr;
    ~Fitted() { freeTraceResult(result); }
    std::vector<OutlinePoint> contour(int32_t i) const {
        const TraceContourInfo& c = result->contours[i];
        return {result->points + c.firstPoint, result->points + c.firstPoint + c.pointCount};
    }
};

void fit(Fitted& f, int w, int h, const Inside& inside, int16_t preset = TRACE_PRESET_FITTED) {
    f.code = traceMask(maskOf(w, h, inside), 1, 1, preset, 0, 0, 0, &f.result);
}

// Every contour closes on its start; kinds are those of fitted outlines.
void expectWellFormed(const std::vector<OutlinePoint>& pts) {
    ASSERT_GE(pts.size(), 3u);
    EXPECT_EQ(pts.front().kind, TRACE_START);
    EXPECT_DOUBLE_EQ(pts.front().x, pts.back().x);
    EXPECT_DOUBLE_EQ(pts.front().y, pts.back().y);
    for (size_t k = 1; k < pts.size(); ++k)
        EXPECT_TRUE(pts[k].kind >= TRACE_CORNER && pts[k].kind <= TRACE_TANGENT) << k;
}

// Area of the Bezier path of a fitted contour, its curves flattened.
double bezierArea(const std::vector<OutlinePoint>& pts) {
    return fittedring::ringArea(fittedring::ringOf(pts.data(), int32_t(pts.size())));
}

bool inDisc(double x, double y) {
    return std::hypot(x - 50, y - 50) < 40;
}

} // namespace

TEST(ContourOutlineTest, FittedShapesFollowTheirPixels) {
    struct Case {
        const char* name;
        int w, h;
        Inside inside;
    };
    const Case cases[] = {
        {"disc", 100, 100, inDisc},
        {"square", 40, 40, [](double x, double y) { return x > 5 && x < 35 && y > 5 && y < 35; }},
        {"stadium", 120, 60,
         [](double x, double y) {
             if (x >= 30 && x <= 90)
                 return std::fabs(y - 30) < 20;
             return std::hypot(x - (x < 30 ? 30 : 90), y - 30) < 20;
         }},
        {"ring", 100, 100,
         [](double x, double y) {
             const double r = std::hypot(x - 50, y - 50);
             return r < 45 && r > 25;
         }},
    };
    // Stated margins of the area per preset: the smoothed preset cuts corners by design.
    const std::pair<int16_t, double> presets[] = {
        {TRACE_PRESET_FITTED, 0.02}, {TRACE_PRESET_AUTOMATIC, 0.02}, {TRACE_PRESET_SMOOTHED, 0.03}};
    for (const auto& [preset, margin] : presets)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(preset);
            Fitted f;
            fit(f, c.w, c.h, c.inside, preset);
            ASSERT_EQ(f.code, 0);
            double pixels = 0;
            for (int r = 0; r < c.h; ++r)
                for (int k = 0; k < c.w; ++k)
                    pixels += c.inside(k + 0.5, r + 0.5);
            double area = 0;
            for (int32_t i = 0; i < f.result->contourCount; ++i) {
                const std::vector<OutlinePoint> pts = f.contour(i);
                expectWellFormed(pts);
                // Every output point lies within the tolerance (and a half pixel of digitising) of
                // the pixels' boundary.
                for (const OutlinePoint& p : pts) {
                    bool near = false;
                    for (int dy = -2; dy <= 2 && !near; ++dy)
                        for (int dx = -2; dx <= 2 && !near; ++dx) {
                            const double x = std::floor(p.x) + dx + 0.5,
                                         y = std::floor(p.y) + dy + 0.5;
                            near = c.inside(x, y) != c.inside(p.x * 2 - x, p.y * 2 - y);
                        }
                    EXPECT_TRUE(near) << p.x << ' ' << p.y;
                }
                // The ring's second contour is its hole.
                area += (i > 0 ? -1 : 1) * bezierArea(pts);
            }
            EXPECT_NEAR(area, pixels, margin * pixels);
        }
}

TEST(ContourOutlineTest, SquareHasFourCornersAndSmallContoursStayPolygons) {
    Fitted square;
    fit(square, 40, 40, [](double x, double y) { return x > 5 && x < 35 && y > 5 && y < 35; });
    ASSERT_EQ(square.code, 0);
    ASSERT_EQ(square.result->contourCount, 1);
    const std::vector<OutlinePoint> pts = square.contour(0);
    ASSERT_EQ(pts.size(), 5u);
    const double corners[4][2] = {{35, 5}, {35, 35}, {5, 35}, {5, 5}};
    for (size_t k = 1; k < 5; ++k) {
        EXPECT_EQ(pts[k].kind, TRACE_CORNER);
        EXPECT_NEAR(pts[k].x, corners[k - 1][0], 1e-9);
        EXPECT_NEAR(pts[k].y, corners[k - 1][1], 1e-9);
    }
    // Below ten square pixels the contour is a polygon along the pixel edges.
    Fitted small;
    fit(small, 10, 10, [](double x, double y) { return x > 2 && x < 5 && y > 2 && y < 5; });
    ASSERT_EQ(small.code, 0);
    for (const OutlinePoint& p : small.contour(0))
        EXPECT_TRUE(p.kind == TRACE_START || p.kind == TRACE_CORNER);
    // A disc is fitted with curve points.
    Fitted disc;
    fit(disc, 100, 100, inDisc);
    ASSERT_EQ(disc.code, 0);
    int curvePoints = 0;
    for (const OutlinePoint& p : disc.contour(0))
        curvePoints += p.kind == TRACE_SMOOTH || p.kind == TRACE_TANGENT;
    EXPECT_GT(curvePoints, 0);
}

TEST(ContourOutlineTest, ExtremeDirectionsGetAPoint) {
    // A quarter arc of radius 200 (quarter units) traced finely, with points only at its ends
    // and its middle: the refinement leaves a point where the curve runs along an axis.
    std::vector<std::pair<int, int>> steps;
    int px = 200, py = 0;
    for (int k = 1; k <= 60; ++k) {
        const double t = M_PI / 2 * k / 60;
        const int x = int(std::lround(200 * std::cos(t))), y = int(std::lround(200 * std::sin(t)));
        if (x != px || y != py)
            steps.emplace_back(x - px, y - py);
        px = x;
        py = y;
    }
    tracefixture::setSteps(200, 0, steps);
    tracefixture::setTolerances(4, 7.6);
    TraceWork& w = traceWork();
    int32_t rc;
    const int32_t s = newSegment(rc);
    TraceSegment& g = traceSegment(s);
    g.lastPoint = w.lastPoint;
    g.status = kSegmentCurved;
    g.jointKind = 13;
    g.startAnchor = ContourAnchor{0, 0};
    g.endAnchor = ContourAnchor{0, w.lastPoint};
    g.length = sumStepLengths(1, w.lastPoint);
    insertSegment(s, -1, SegmentLink::After);
    w.outline.clear();
    w.outlineAnchors.clear();
    const int32_t n = w.lastPoint;
    const ContourAnchor a0 = pointBetweenAnchors({0, 0}, {0, n}, 1, 0.25); // 20 % of the arc
    const ContourAnchor a1 = pointBetweenAnchors({0, 0}, {0, n}, 1, 1.5);  // 60 %
    const ContourAnchor a2 = pointBetweenAnchors({0, 0}, {0, n}, 1, 9);    // 90 %
    for (const auto& [kind, a] : {std::pair{13, a0}, std::pair{14, a1}, std::pair{13, a2}}) {
        double x, y;
        anchorPosition(a, x, y);
        ASSERT_EQ(appendOutlinePoint(kind, x, y, a, OutlinePlace::AtEnd), 0);
    }
    ASSERT_EQ(addExtremePoints(s), 0);
    computeTangents(0, int32_t(w.outline.size()) - 1);
    // The curve from 18 to 81 degrees of the arc crosses tangent directions at multiples of 30
    // degrees: some point now sits there, and every point stays on the arc.
    bool at30 = false;
    for (const OutlinePoint& p : w.outline) {
        const double deg = std::atan2(p.ty, p.tx) * 180 / M_PI;
        at30 = at30 || std::fabs(std::fmod(deg + 360, 30.0)) < 3 ||
               std::fabs(std::fmod(deg + 360, 30.0) - 30) < 3;
        EXPECT_NEAR(std::hypot(p.x, p.y), 200, 4.5);
    }
    EXPECT_TRUE(at30);
}

TEST(ContourOutlineTest, MovingAverageOfContourPoints) {
    EXPECT_EQ(roundHalfUp(2.5), 3);
    EXPECT_EQ(roundHalfUp(-2.5), -2);
    EXPECT_EQ(roundHalfUp(1.49), 1);
    // An open contour of 8 steps with width 3 averages over half width 2, narrowed at the ends.
    std::vector<int64_t> xs = {0, 10, 0, 10, 0, 10, 0, 10, 0}, ys(9, 0);
    smoothPoints(xs, ys, LC_Path::Closure::Open, 3);
    const std::vector<int64_t> open = {0, 3, 4, 6, 4, 6, 4, 3, 0};
    EXPECT_EQ(xs, open);
    // A closed one wraps its window: every point is the mean of five.
    std::vector<int64_t> cx = {0, 5, 10, 5, 0, 5, 10, 5}, cy(8, 0);
    smoothPoints(cx, cy, LC_Path::Closure::Closed, 3);
    const std::vector<int64_t> closed = {6, 5, 4, 5, 6, 5, 4, 5};
    EXPECT_EQ(cx, closed);
    // Narrow contours keep their points.
    std::vector<int64_t> tx = {0, 4, 8}, ty(3, 0);
    smoothPoints(tx, ty, LC_Path::Closure::Open, 3);
    EXPECT_EQ(tx, (std::vector<int64_t>{0, 4, 8}));
}

TEST(ContourOutlineTest, SmoothedContoursRoundTheirCorners) {
    ScanlineList* sc =
        maskOf(40, 40, [](double x, double y) { return x > 5 && x < 35 && y > 5 && y < 35; });
    ASSERT_EQ(validateScanlineList(sc), 0);
    ASSERT_EQ(extractContours(sc, 0), 0);
    freeSC(sc);
    ASSERT_EQ(smoothContours(2), 0);
    const ContourSet& s = contourSet();
    ASSERT_EQ(s.count, 1);
    const ContourRecord& r = s.records[0];
    // The steps still close the contour; the corners are cut, the sides stay.
    int64_t row = 0, column = 0;
    for (int32_t k = 0; k < r.deltaCount; ++k) {
        row += s.rowDeltas[k];
        column += s.columnDeltas[k];
    }
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(s.totalDeltas, r.deltaCount);
    EXPECT_GT(r.deltaCount, 4);
    EXPECT_LT(r.area / 16, 900);
    EXPECT_GT(r.area / 16, 880);
    EXPECT_EQ(r.minRow, 4 * 5);
    EXPECT_EQ(r.maxRow, 4 * 35);
    freeContourSet();
}
