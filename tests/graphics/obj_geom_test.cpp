/*
 * Checks the path and box shapes against hand-computed coordinates, signed areas and written PDF
 * operators. Lengths go in as micrometres and areas come out in square millimetres, so a box of
 * 100 by 50 has an area of 0.005. The sign of an area carries the turning direction, positive for
 * counter-clockwise, and many checks depend on it. Shapes are built from raw arrays or by the
 * small helpers, and several tests hand them to a content buffer, scan shape or graphic and
 * inspect what arrives there.
 */
#include "graphics/obj_box.h"
#include "graphics/obj_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "base/ptr_list.h"
#include "geometry/lc_bpath.h"
#include "graphics/obj_graphic.h"
#include "graphics/scanline_list.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/support/cos_host.h"

namespace {

// Reads totalWritten() bytes from data(), so it works only while the whole output still sits in
// the buffer.
std::string written(const PDFContentBuf& b) {
    return std::string(b.data(), size_t(b.totalWritten()));
}

// Takes over the reference that new, asBox or getBounds hands out, so the ObjRef releases it when
// the test ends.
template <class T>
ObjRef<T> own(T* p) {
    return ObjRef<T>::adopt(p);
}

// The pointers passed on are to this function's own parameters and are good only during the
// constructor call.
ObjRef<ObjPath> bar(double x0, double y0, double x1, double y1, double wx, double wy, bool keep,
                    double pull) {
    return own(new ObjPath(&x0, &y0, &x1, &y1, &wx, &wy, {.keepEnds = keep, .pullIn = pull}));
}

double length(const LC_Path& p, int a, int b) {
    return std::hypot(double(p.x[a]) - p.x[b], double(p.y[a]) - p.y[b]);
}

} // namespace

class ObjGeomTest : public testing::Test {
protected:
    // Runs once before the first test of the suite, so its tests share one binding.
    static void SetUpTestSuite() { costest::bindHost(); }
};

TEST_F(ObjGeomTest, BarsOverSegments) {
    // Coinciding ends: a square of the width without keep-ends, 4 µm long with it.
    auto sq = bar(100, 100, 100, 100, 16, 16, false, 0);
    ASSERT_TRUE(sq->valid());
    EXPECT_NEAR(length(*sq->path(), 0, 1), 20, 1); // 4 + 16
    EXPECT_NEAR(length(*sq->path(), 1, 2), 16, 1);
    auto dot = bar(100, 100, 100, 100, 16, 16, true, 0);
    EXPECT_NEAR(length(*dot->path(), 0, 1), 4, 1);

    // Pulling both ends in by 5 would turn a length of 8 into -2, so that bar stays whole; 20
    // becomes 20 - 2 * 5 = 10.
    auto kept = bar(0, 0, 8, 0, 16, 16, true, 5);
    EXPECT_NEAR(length(*kept->path(), 0, 1), 8, 1);
    auto pulled = bar(0, 0, 20, 0, 16, 16, true, 5);
    EXPECT_NEAR(length(*pulled->path(), 0, 1), 10, 1);

    struct Case {
        double x1, y1, thickness;
    };
    // Widths are 16 for x and 40 for y. A horizontal bar is as thick as the y width, a vertical
    // one as the x width, and the diagonal one takes (16 + 40) / 2 = 28.
    for (const Case& c : {Case{1000, 0, 40}, Case{0, 1000, 16}, Case{1000, 1000, 28}}) {
        auto b = bar(0, 0, c.x1, c.y1, 16, 40, true, 0);
        SCOPED_TRACE(c.thickness);
        EXPECT_NEAR(length(*b->path(), 1, 2), c.thickness, 1.5);
        EXPECT_GT(b->area(), 0); // counter-clockwise along +x
        EXPECT_TRUE(b->isClosed());
    }
}

TEST_F(ObjGeomTest, CirclesAndPolygons) {
    double cx = 0, cy = 0, r = 1000;
    auto c = own(new ObjPath(&cx, &cy, &r));
    ASSERT_TRUE(c->valid());
    const LC_BPath& p = *c->path();
    // The circle starts at its leftmost point and heads down, which is counter-clockwise. Points 1
    // and 2 are the control points of the first quarter, 0.552 of the radius away from its ends.
    EXPECT_EQ(p.x[0], -1000);
    EXPECT_EQ(p.y[0], 0);
    EXPECT_EQ(p.x[1], -1000);
    EXPECT_EQ(p.y[1], -552);
    EXPECT_EQ(p.x[2], -552);
    EXPECT_EQ(p.y[2], -1000);
    EXPECT_NEAR(c->area(), 3.1416, 0.03); // the kernel's curve area is an approximation

    // Pins the switch from straight sides to curves: radius 20 still gives a five-point polygon,
    // 21 does not.
    double small = 20;
    auto d = own(new ObjPath(&cx, &cy, &small));
    EXPECT_EQ(d->pointCount(), 5);
    EXPECT_TRUE(d->isPolygon());
    double big = 21;
    auto e = own(new ObjPath(&cx, &cy, &big));
    EXPECT_FALSE(e->isPolygon());

    // Closing appends the start point, so two points become three: a closed contour that encloses
    // nothing.
    const double xs[] = {0, 1000}, ys[] = {0, 500};
    auto two = own(new ObjPath(xs, ys, 2, {.close = true}));
    EXPECT_EQ(two->pointCount(), 3);
    EXPECT_TRUE(two->isClosed());
    EXPECT_FALSE(two->isRectangle());
    EXPECT_EQ(two->area(), 0);
}

TEST_F(ObjGeomTest, RectanglesPathsAndBoxForms) {
    struct Case {
        std::vector<double> x, y;
    };
    const Case cases[] = {
        {{0, 0, 100, 100, 0}, {0, 50, 50, 0, 0}},    // vertical first edge, clockwise
        {{0, 100, 100, 0, 0}, {0, 0, 50, 50, 0}},    // horizontal first edge, ccw
        {{100, 100, 0, 0, 100}, {50, 0, 0, 50, 50}}, // vertical first edge, ccw
    };
    for (const Case& c : cases) {
        auto p = own(new ObjPath(c.x.data(), c.y.data(), 5, {}));
        ASSERT_TRUE(p->isRectangle());
        auto b = own(p->asBox(ItemCopy::Shared));
        ASSERT_TRUE(b);
        // Compares signed areas, so the box must keep the path's turning direction as well as its
        // size.
        EXPECT_NEAR(b->area(), p->area(), 1e-9);
        EXPECT_NEAR(std::abs(b->area()), 0.005, 1e-12);
    }
    // A rotated rectangle's bar width; a parallelogram has none.
    const double a = M_PI / 6;
    // A 100 by 300 rectangle turned by 30 degrees and moved by 1000 both ways; its bar width is
    // the shorter side.
    std::vector<double> rx, ry;
    for (auto [u, v] :
         {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 300.0}, {0.0, 300.0}, {0.0, 0.0}}) {
        rx.push_back(1000 + u * std::cos(a) - v * std::sin(a));
        ry.push_back(1000 + u * std::sin(a) + v * std::cos(a));
    }
    auto rot = own(new ObjPath(rx.data(), ry.data(), 5, {}));
    EXPECT_NEAR(rot->barWidth(), 100, 1.5);
    const double px[] = {0, 100, 400, 300, 0}, py[] = {0, 0, 100, 100, 0};
    auto para = own(new ObjPath(px, py, 5, {}));
    EXPECT_EQ(para->barWidth(), 0);
}

TEST_F(ObjGeomTest, PathOperators) {
    PDFContentBuf buf(nullptr, 1 << 16);
    // 25400 µm is one inch, hence 72 points in the output. The repeated last point is written as
    // h, not as another line.
    const double xs[] = {0, 25400, 25400, 0}, ys[] = {0, 0, 25400, 0};
    auto tri = own(new ObjPath(xs, ys, 4, {}));
    ASSERT_TRUE(tri->writePath(buf, ObjGeom::Direction::Forward));
    EXPECT_EQ(written(buf), "0 0 m\n72 0 l\n72 72 l\nh\n");
    PDFContentBuf back(nullptr, 1 << 16);
    ASSERT_TRUE(tri->writePath(back, ObjGeom::Direction::Reversed));
    // Reversing keeps the start point and visits the others backwards.
    EXPECT_EQ(written(back), "0 0 m\n72 72 l\n72 0 l\nh\n");

    // A curve whose first control point is its start is written with v.
    bool ok = false;
    LC_BPath kp(&ok, 8, nullptr);
    kp.appendPoint(0, 0, PT_START);
    kp.appendPoint(0, 0, PT_CURVE);
    kp.appendPoint(25400, 25400, PT_CURVE);
    kp.appendPoint(50800, 0, PT_CURVE_END);
    ObjPath curve(kp);
    PDFContentBuf cb(nullptr, 1 << 16);
    ASSERT_TRUE(curve.writePath(cb, ObjGeom::Direction::Forward));
    EXPECT_EQ(written(cb), "0 0 m\n72 72 144 0 v\n");

    // Both directions go into one buffer. The reversed box starts at its right edge, 72 + 72 =
    // 144, with width -72: the same area turning the other way.
    ObjBox box(25400, 0, 25400, 50800);
    PDFContentBuf bb(nullptr, 1 << 16);
    ASSERT_TRUE(box.writePath(bb, ObjGeom::Direction::Forward));
    ASSERT_TRUE(box.writePath(bb, ObjGeom::Direction::Reversed));
    EXPECT_EQ(written(bb), "72 0 72 144 re\n144 0 -72 144 re\n");
}

TEST_F(ObjGeomTest, BoxAnswers) {
    // A negative width marks a clockwise box, while its bounds come back ordered, from -100 to 0.
    ObjBox neg(0, 0, -100, 50);
    EXPECT_NEAR(neg.area(), -0.005, 1e-12);
    auto nb = own(neg.getBounds());
    EXPECT_EQ(nb->x0, -100);
    EXPECT_EQ(nb->x1, 0);
    ScanShape s;
    const double res = 8 * 1000.0, zero = 0;
    ASSERT_TRUE(neg.toScanShape(s, &res, &zero, &zero));
    EXPECT_EQ(s.kind, SHAPE_OUTLINE); // a clockwise box goes through its path form
    // The vertex array is left to the caller, who releases it with free.
    std::free(s.vertices);

    ObjBox b(0, 0, 100, 50);
    // The arguments run row by row with the offset last, so this maps (x, y) to (-y, x). Width and
    // height swap and the box covers x from -50 to 0.
    ASSERT_TRUE(b.transform(ObjTrfm(0, -1, 0, 1, 0, 0), ItemCleanUp::Skipped)); // 90 degrees
    EXPECT_DOUBLE_EQ(b.x, -50);
    EXPECT_DOUBLE_EQ(b.y, 0);
    EXPECT_DOUBLE_EQ(b.w, 50);
    EXPECT_DOUBLE_EQ(b.h, 100);
    // Mirroring in x keeps the origin and negates the width, so the turning direction flips too.
    ObjBox m(0, 0, 100, 50);
    ASSERT_TRUE(m.transform(ObjTrfm(-1, 0, 0, 0, 1, 0), ItemCleanUp::Skipped));
    EXPECT_DOUBLE_EQ(m.x, 0);
    EXPECT_DOUBLE_EQ(m.w, -100);
    ObjBox r(0, 0, 100, 50);
    const double c = std::cos(M_PI / 6), sn = std::sin(M_PI / 6);
    // A box cannot hold a rectangle turned by 30 degrees; the call returns false and leaves it
    // unchanged.
    EXPECT_FALSE(r.transform(ObjTrfm(c, -sn, 0, sn, c, 0), ItemCleanUp::Skipped));
    EXPECT_EQ(r.w, 100);

    ObjGraphic target;
    ObjBox thin(0, 0, 15, 100);
    const double w10 = 10, miter = 10;
    // The stroke reaches 5 beyond every side, so 15 by 100 becomes 25 by 110. The 5 left between
    // the inner edges gets no hole: a single box is added.
    thin.strokeSimply(2, 2, &miter, 2, &w10, &w10, target);
    ASSERT_EQ(target.itemCount(), 1);
    auto* outer = static_cast<ObjBox*>(target.itemAt(0));
    EXPECT_DOUBLE_EQ(outer->x, -5);
    EXPECT_DOUBLE_EQ(outer->w, 25);
    EXPECT_DOUBLE_EQ(outer->h, 110);

    ObjBox d(0, 0, 100, 40);
    // The distance is squared and measured to the outline even from inside: the centre lies 20
    // from the nearest side, giving 400.
    const double mx = 50, my = 20;
    EXPECT_DOUBLE_EQ(d.distanceTo(&mx, &my), 400);
    const double fx = 200, fy = 100; // beyond a corner
    EXPECT_DOUBLE_EQ(d.distanceTo(&fx, &fy), 100 * 100 + 60 * 60);

    ObjBox g(0, 0, 100, 50);
    // Touching boxes merge although their heights differ by 2, and the larger height wins. A gap
    // of 10 is refused and leaves the box as it was.
    ObjBox n1(100, 0, 60, 52);
    EXPECT_TRUE(g.mergeBox(&n1, ObjGeom::BoxOrientation::Any));
    EXPECT_DOUBLE_EQ(g.w, 160);
    EXPECT_DOUBLE_EQ(g.h, 52);
    ObjBox g2(0, 0, 100, 50), far(110, 0, 60, 50);
    EXPECT_FALSE(g2.mergeBox(&far, ObjGeom::BoxOrientation::Any));
    EXPECT_DOUBLE_EQ(g2.w, 100);

    const double x0 = 0, y0 = 0, x1 = 1000, y1 = 0, w16 = 16;
    // Short ends reach 1 past the segment, 1000 + 2 = 1002; otherwise half the width is added at
    // both ends, 1000 + 2 * 8 = 1016.
    ObjBox shortBar(&x0, &y0, &x1, &y1, &w16, &w16, {.shortEnds = true});
    EXPECT_DOUBLE_EQ(shortBar.x, -1);
    EXPECT_DOUBLE_EQ(shortBar.y, -8);
    EXPECT_DOUBLE_EQ(shortBar.w, 1002);
    EXPECT_DOUBLE_EQ(shortBar.h, 16);
    ObjBox longBar(&x0, &y0, &x1, &y1, &w16, &w16, {.shortEnds = false});
    EXPECT_DOUBLE_EQ(longBar.x, -8);
    EXPECT_DOUBLE_EQ(longBar.w, 1016);
}

TEST_F(ObjGeomTest, ComparisonsScanShapesBoxesAndSplitting) {
    std::vector<double> xs, ys;
    for (int i = 0; i < 6; ++i) {
        xs.push_back(1000 * std::cos(i * M_PI / 3));
        ys.push_back(1000 * std::sin(i * M_PI / 3));
    }
    auto hex = own(new ObjPath(xs.data(), ys.data(), 6, {.close = true}));
    // The same corners listed backwards: a different geometry, because order counts there, but the
    // same shape.
    std::vector<double> rx(xs.rbegin(), xs.rend()), ry(ys.rbegin(), ys.rend());
    auto rev = own(new ObjPath(rx.data(), ry.data(), 6, {.close = true}));
    EXPECT_FALSE(hex->isSameGeometry(rev.get(), nullptr, 2));
    EXPECT_TRUE(hex->isSameShape(rev.get(), nullptr, 2));
    EXPECT_TRUE(hex->isSameGeometry(hex.get(), nullptr, 0));

    // Points collapsing onto two raster vertices: declined.
    const double tx[] = {0, 10, 20, 0}, ty[] = {0, 0, 1, 0};
    auto tiny = own(new ObjPath(tx, ty, 4, {}));
    ScanShape s;
    const double res = 8.0, zero = 0;
    EXPECT_FALSE(tiny->toScanShape(s, &res, &zero, &zero));
    EXPECT_EQ(s.count, 0);

    alignas(8) uint8_t block[15 + 8];
    MemPool pool;
    pool.buffer = block;
    pool.capacity = 15;
    PtrList list;
    const int32_t win[4] = {-5000, -5000, 5000, 5000};
    // The hexagon needs 16 bytes of the pool. One byte less fails and adds nothing, since the list
    // holds one entry after the second call.
    EXPECT_FALSE(hex->collectBoxes(win, list, &pool));
    pool.capacity = 16;
    EXPECT_TRUE(hex->collectBoxes(win, list, &pool));
    EXPECT_EQ(list.count, 1);
    list.clear();

    std::vector<double> px, py;
    for (int i = 0; i < 250; ++i) {
        px.push_back(i * 100.0);
        py.push_back((i % 2) * 100.0);
    }
    auto poly = own(new ObjPath(px.data(), py.data(), 250, {}));
    ObjGraphic target;
    // Neighbouring pieces share their joint point: 250 points plus 2 joints make 85 + 85 + 82 =
    // 252.
    EXPECT_TRUE(poly->addTo(target, 100));
    ASSERT_EQ(target.itemCount(), 3);
    EXPECT_EQ(target.itemAt(0)->pointCount(), 85);
    EXPECT_EQ(target.itemAt(2)->pointCount(), 82);
    ObjGraphic whole;
    // False here means that no split was needed, not that adding failed: the path is in the
    // graphic as one item.
    EXPECT_FALSE(poly->addTo(whole, 250));
    EXPECT_EQ(whole.itemCount(), 1);
}
