/*
 * Compares Mask_2D with plain packed bitmaps: masks made from bits, from graphics, from two other
 * masks or by scaling are rendered back with renderRows and checked pixel by pixel. The tracing
 * tests go the other way, from a mask to paths in a memory pool, and compare areas. The bitmap
 * helpers share one layout, rows of whole bytes with the leftmost pixel in the highest bit, and
 * must be given the same width. Tracing uses up a mask's rows and fills the pool, so a further
 * trace starts with a new mask and with the pool's used count set back to 0.
 */
#include "graphics/mask_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/obj_rect.h"
#include "geometry/lc_path_set.h"
#include "graphics/mask_tracer.h"
#include "graphics/obj_graphic.h"
#include "graphics/scanline_list.h"
#include "graphics/support/graphic_rings.h"
#include "graphics/trace_mask.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/content_buffer.h"

using namespace graphicstest;

namespace {

// Takes over the reference that comes with new and adds none, so the object ends with the returned
// ObjRef. The dump test relies on this when it expects a count of 1.
template <class T>
ObjRef<T> own(T* p) {
    return ObjRef<T>::adopt(p);
}

using Bits = std::vector<uint8_t>;

// A width of 13 makes rows of 2 bytes, so pixel (10, 1) is in byte 1 * 2 + 1 = 3 under the mask
// 0x80 >> 2 = 0x20.
bool bit(const Bits& rows, int32_t width, int32_t x, int32_t y) {
    return rows[size_t(y * ((width + 7) / 8) + x / 8)] & (0x80 >> (x % 8));
}

// density is a percentage: 100 sets all pixels and 0 sets none. A number is drawn for each pixel
// whether it gets set or not, and padding bits stay 0.
Bits randomBits(int32_t width, int32_t height, uint32_t seed, int density) {
    std::mt19937 rng(seed);
    Bits b(size_t((width + 7) / 8 * height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (int(rng() % 100) < density)
                b[size_t(y * ((width + 7) / 8) + x / 8)] |= uint8_t(0x80 >> (x % 8));
    return b;
}

// first and last are both included, and the buffer holds just these rows, starting with row first.
Bits render(const Mask_2D& m, int32_t width, int32_t first, int32_t last) {
    Bits b(size_t((width + 7) / 8 * (last - first + 1)));
    m.renderRows(b.data(), Mask_2D::Covered::SetBits, width, first, last, ScanRowOrder::TopDown, 0);
    return b;
}

// The signed areas are added before the absolute value is taken, so a contour that turns the other
// way, such as a hole, is subtracted. The cast requires that the set holds nothing but LC_Path
// objects.
double setArea(LC_PathSet* set) {
    double a = 0;
    for (int32_t i = 0; i < set->count; ++i)
        a += static_cast<LC_Path*>(set->at(i))->_area;
    return std::abs(a) * 1e6; // mm² to µm²
}

// A pool over a block of the test's own.
struct Pool {
    // The pool points into this vector, so the block has to live as long as the traced paths are
    // read. A copy of the struct would still point into the block of the one it was copied from.
    std::vector<uint8_t> block = std::vector<uint8_t>(size_t(32) << 20);
    MemPool pool;
    Pool() {
        pool.buffer = block.data();
        pool.capacity = int32_t(block.size());
    }
};

} // namespace

class Mask2DTest : public testing::Test {
protected:
    static void SetUpTestSuite() { costest::bindHost(); }
};

TEST_F(Mask2DTest, BitmapsComeBackAsTheyWere) {
    struct Case {
        int32_t width, height;
        int density;
        // Widths of 13 and 333 end inside a byte and so leave padding. The inverted cases treat
        // the clear bits as the covered ones.
        bool inverted;
    } cases[] = {{1, 1, 100, false},
                 {13, 7, 50, false},
                 {64, 40, 10, true},
                 {333, 50, 90, false},
                 {200, 200, 50, true}};
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const Bits src = randomBits(c.width, c.height, seed++, c.density);
        bool ok = false;
        auto m = own(new Mask_2D(
            300, c.width, c.height, src.data(),
            c.inverted ? Mask_2D::Covered::ClearBits : Mask_2D::Covered::SetBits, &ok, 0));
        ASSERT_TRUE(ok);
        Bits back(src.size());
        // Rendering with the same polarity as the conversion has to give back the source bits,
        // inverted or not.
        m->renderRows(back.data(),
                      c.inverted ? Mask_2D::Covered::ClearBits : Mask_2D::Covered::SetBits, c.width,
                      0, c.height - 1, ScanRowOrder::TopDown, 0);
        // Padding bits beyond the width are not part of the image.
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(bit(back, c.width, x, y), bit(src, c.width, x, y)) << x << "," << y;
        int64_t set = 0;
        // Covered means set for a normal mask and clear for an inverted one, which is what the
        // comparison with inverted counts.
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                set += bit(src, c.width, x, y) != c.inverted;
        EXPECT_EQ(m->coveredPixels(), set);
        // Bottom-up rendering turns the rows over.
        Bits flipped(src.size());
        m->renderRows(flipped.data(),
                      c.inverted ? Mask_2D::Covered::ClearBits : Mask_2D::Covered::SetBits, c.width,
                      0, c.height - 1, ScanRowOrder::BottomUp, 0);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(bit(flipped, c.width, x, y), bit(src, c.width, x, c.height - 1 - y));
    }
    // A length limit stops the conversion.
    const Bits busy = randomBits(400, 100, 9, 50);
    // ok starts as true so that the constructor has to write false itself. Half-random rows of 400
    // pixels hold about 100 runs, or 200 values, so 100 rows go far beyond the limit of 1000.
    bool ok = true;
    auto limited =
        own(new Mask_2D(300, 400, 100, busy.data(), Mask_2D::Covered::SetBits, &ok, 1000));
    EXPECT_FALSE(ok);
    bool bad = true;
    // A width of 0 is reported through the flag, yet the object can still be asked whether it is
    // empty.
    auto none = own(new Mask_2D(300, 0, 10, busy.data(), Mask_2D::Covered::SetBits, &bad, 0));
    EXPECT_FALSE(bad);
    EXPECT_TRUE(none->isEmpty());
}

TEST_F(Mask2DTest, ObjectsCoverTheirPixelCentres) {
    // A rectangle and a triangle at 100 px/cm (100 µm pixels): a pixel is covered when its
    // centre lies inside.
    const double res = 100;
    auto rect = own(new ObjGraphic(ObjRect(1020, 2040, 5980, 4010)));
    auto m = own(
        new Mask_2D(res, *rect, ObjRect(0, 0, 8000, 6000), nullptr, Mask_2D::FillRule::NonZero));
    int32_t x0, x1, y0, y1;
    ASSERT_TRUE(m->occupiedBounds(&x0, &x1, &y0, &y1));
    // Column 10 has its centre at 1050, inside the edge at 1020, and column 59 at 5950, inside
    // 5980. Downwards, row 20 is centred at 2050 and row 39 at 3950, while row 40 at 4050 lies
    // beyond 4010. Both bounds are inclusive, hence 50 by 20 pixels.
    EXPECT_EQ(x0, 10);
    EXPECT_EQ(x1, 59);
    EXPECT_EQ(y0, 20);
    EXPECT_EQ(y1, 39);
    EXPECT_EQ(m->coveredPixels(), 50 * 20);

    Ring tri = {{500, 500}, {7500, 1200}, {3000, 5500}, {500, 500}};
    auto t = graphicOf({tri});
    auto mt =
        own(new Mask_2D(res, *t, ObjRect(0, 0, 8000, 6000), nullptr, Mask_2D::FillRule::EvenOdd));
    const ScanlineList* l = mt->list();
    ASSERT_TRUE(l);
    // Pixels whose centre lies within an eighth of a pixel of an edge may go either way.
    auto nearEdge = [&](double px, double py) {
        for (size_t i = 0; i + 1 < tri.size(); ++i) {
            const double ex = tri[i + 1].first - tri[i].first,
                         ey = tri[i + 1].second - tri[i].second;
            // The cross product divided by the edge length is the distance to the line through the
            // edge. 12.5 µm is an eighth of the 100 µm pixel. The line runs on past the edge's
            // ends, so a few pixels further out are left out too.
            const double c = ex * (py - tri[i].second) - ey * (px - tri[i].first);
            if (std::abs(c) / std::hypot(ex, ey) <= 12.5)
                return true;
        }
        return false;
    };
    // Works for a convex ring only: a point is inside when it lies on the same side of all edges,
    // whichever way the ring turns. Points exactly on an edge don't matter, as nearEdge has
    // already left them out.
    auto inside = [&](double px, double py) {
        int sign = 0;
        for (size_t i = 0; i + 1 < tri.size(); ++i) {
            const double c = (tri[i + 1].first - tri[i].first) * (py - tri[i].second) -
                             (tri[i + 1].second - tri[i].second) * (px - tri[i].first);
            const int s = c > 0 ? 1 : -1;
            if (sign && s != sign)
                return false;
            sign = s;
        }
        return true;
    };
    // The row length comes from the list's own last column, and the same width has to go to render
    // and to bit, or the rows would be read at the wrong stride.
    const int32_t width = l->xmax + 1;
    Bits rows = render(*mt, width, 0, 59);
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 80; ++x)
            if (!nearEdge((x + 0.5) * 100, (y + 0.5) * 100)) {
                EXPECT_EQ(bit(rows, width, x, y), inside((x + 0.5) * 100, (y + 0.5) * 100))
                    << x << "," << y;
            }

    // Nothing to rasterise: a one-pixel empty list, traced into nothing.
    auto empty = own(new ObjGraphic());
    auto me = own(
        new Mask_2D(res, *empty, ObjRect(0, 0, 8000, 6000), nullptr, Mask_2D::FillRule::NonZero));
    ASSERT_TRUE(me->list());
    EXPECT_EQ(me->list()->sclnanz, 1);
    EXPECT_TRUE(me->isEmpty());
    Pool p;
    EXPECT_EQ(
        me->trace(&p.pool, 100000, Mask_2D::TraceStart::BySize, Mask_2D::TraceLimits::AnyResult),
        nullptr);
}

TEST_F(Mask2DTest, CombinesAndScales) {
    // Random bitmaps combined at one resolution equal the bitwise operations.
    const int32_t w = 97, h = 61;
    const Bits a = randomBits(w, h, 5, 40), b = randomBits(w, h, 6, 60);
    bool ok = false;
    auto ma = own(new Mask_2D(240, w, h, a.data(), Mask_2D::Covered::SetBits, &ok, 0));
    auto mb = own(new Mask_2D(240, w, h, b.data(), Mask_2D::Covered::SetBits, &ok, 0));
    struct Case {
        // Code 4 unites, 0 intersects and 2 takes the second mask from the first. The last is not
        // symmetric, so it also checks the order of the operands.
        int32_t code;
        bool (*op)(bool, bool);
    } cases[] = {{4, [](bool p, bool q) { return p || q; }},
                 {0, [](bool p, bool q) { return p && q; }},
                 {2, [](bool p, bool q) { return p && !q; }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto mc = own(new Mask_2D(*ma, *mb, c.code));
        EXPECT_EQ(mc->resolution(), 240);
        Bits r = render(*mc, w, 0, h - 1);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                ASSERT_EQ(bit(r, w, x, y), c.op(bit(a, w, x, y), bit(b, w, x, y)));
    }

    // Different resolutions meet at the finer: columns double exactly, row i of the copy is
    // coarse row nint(i / 2).
    const Bits fine = randomBits(2 * w, 2 * h, 7, 50);
    // The finer mask has 122 rows. Row 1 of the enlarged copy is coarse row (1 + 1) / 2 = 1, not
    // 0, and row 121 would be coarse row 61, which is why the expected value below is held at the
    // last row, 60.
    auto mf = own(new Mask_2D(480, 2 * w, 2 * h, fine.data(), Mask_2D::Covered::SetBits, &ok, 0));
    auto mu = own(new Mask_2D(*ma, *mf, 4));
    EXPECT_EQ(mu->resolution(), 480);
    Bits u = render(*mu, 2 * w, 0, 2 * h - 1);
    for (int32_t y = 0; y < 2 * h; ++y)
        for (int32_t x = 0; x < 2 * w; ++x)
            ASSERT_EQ(bit(u, 2 * w, x, y),
                      bit(a, w, x / 2, std::min(h - 1, (y + 1) / 2)) || bit(fine, 2 * w, x, y))
                << x << "," << y;

    // Halving joins runs that come to touch: columns [1, 3) and [4, 6) become one run.
    const uint8_t row[1] = {0b01101100};
    // Halved, the edges 1, 3, 4 and 6 become 0.5, 1.5, 2 and 3. With halves rounded up, the runs
    // are [1, 2) and [2, 3), which meet at 2.
    auto m1 = own(new Mask_2D(300, 8, 1, row, Mask_2D::Covered::SetBits, &ok, 0));
    auto half = own(new Mask_2D(*m1, 0.5, 1));
    // A row lists its runs as pairs of values followed by an end marker, so a marker at index 2
    // means exactly one run.
    const int32_t* v = scanRow(half->list(), 0);
    EXPECT_EQ(v[2], SC_ROW_END);
    EXPECT_EQ(half->coveredPixels(), 2);
    EXPECT_EQ(half->resolution(), 150);
    // Scaling by 1 has to keep both runs as they are, 2 + 2 pixels.
    auto same = own(new Mask_2D(*m1, 1, 1));
    EXPECT_EQ(same->coveredPixels(), 4);
}

TEST_F(Mask2DTest, BitsCombineIntoBitmaps) {
    const int32_t w = 50, h = 20;
    const Bits m = randomBits(w, h, 11, 50), page = randomBits(w, h, 12, 50);
    bool ok = false;
    auto mask = own(new Mask_2D(300, w, h, m.data(), Mask_2D::Covered::SetBits, &ok, 0));
    struct Case {
        int32_t code;
        // Says which bit value stands for paint. When zero paints, uniting clears the covered
        // pixels, and intersecting sets the pixels outside the mask to 1, which is unpainted.
        bool onePaints;
        bool (*op)(bool, bool);
    } cases[] = {
        {4, true, [](bool p, bool q) { return p || q; }},
        {0, true, [](bool p, bool q) { return p && q; }},
        {4, false, [](bool p, bool q) { return p && !q; }}, // zero paints: covered pixels get 0
        {0, false, [](bool p, bool q) { return p || !q; }},
        {2, true, [](bool p, bool) { return p; }}, // other codes leave the bitmap alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.onePaints);
        // The call changes the bitmap in place, so each case starts from a new copy of the page.
        Bits out = page;
        mask->combineIntoBits(c.code, out.data(), c.onePaints, w, 0, h - 1, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                ASSERT_EQ(bit(out, w, x, y), c.op(bit(page, w, x, y), bit(m, w, x, y)));
    }
    // A column shift moves the mask left in the bitmap.
    Bits shifted(page.size());
    mask->renderRows(shifted.data(), Mask_2D::Covered::SetBits, w, 0, h - 1, ScanRowOrder::TopDown,
                     3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x + 3 < w; ++x)
            ASSERT_EQ(bit(shifted, w, x, y), bit(m, w, x + 3, y));
}

TEST_F(Mask2DTest, TracesBackIntoOutlines) {
    // A star rasterised at 200 px/cm and traced: rectangles exactly cover the pixels, the
    // polygon trace is the same region, and both lie within a pixel band of the star.
    std::mt19937 rng(4);
    Ring star = starRing(rng, 20000, 20000, 15000, 24, true);
    auto g = graphicOf({star});
    const ObjRect window(0, 0, 40000, 40000);
    // 200 pixels per centimetre are 50 µm a pixel.
    const double pixelArea = 50.0 * 50.0;
    Pool p;
    for (bool rects : {true, false}) {
        SCOPED_TRACE(rects ? "rectangles" : "outlines");
        // Built anew for each kind of trace, because the first trace would leave no rows for the
        // second.
        auto m = own(new Mask_2D(200, *g, window, nullptr, Mask_2D::FillRule::NonZero));
        const double covered = double(m->coveredPixels()) * pixelArea;
        p.pool.used = 0;
        LC_PathSet* set = m->trace(
            &p.pool, 100000, rects ? Mask_2D::TraceStart::Rectangles : Mask_2D::TraceStart::BySize,
            Mask_2D::TraceLimits::AnyResult);
        ASSERT_TRUE(set);
        // Rectangles follow the pixels, so their area must match to 1 µm², while the outline trace
        // may be off by a thousandth.
        EXPECT_NEAR(setArea(set), covered, rects ? 1 : 0.001 * covered);
        double perimeter = 0;
        for (size_t i = 1; i < star.size(); ++i)
            perimeter +=
                std::hypot(star[i].first - star[i - 1].first, star[i].second - star[i - 1].second);
        // The error allowed against the true shape is a band one pixel (50 µm) wide along the
        // whole perimeter.
        EXPECT_NEAR(setArea(set), geosArea({star}), 50 * perimeter);
    }

    // A traced mask has given its rows away.
    auto m = own(new Mask_2D(200, *g, window, nullptr, Mask_2D::FillRule::NonZero));
    p.pool.used = 0;
    ASSERT_TRUE(m->traceOutlines(&p.pool, TRACE_PRESET_POLYGON, 0));
    EXPECT_FALSE(m->list());
    EXPECT_EQ(
        m->trace(&p.pool, 100000, Mask_2D::TraceStart::BySize, Mask_2D::TraceLimits::AnyResult),
        nullptr);

    // Presets by release and list length.
    EXPECT_EQ(Mask_2D::presetFor(60, 30000), TRACE_PRESET_FITTED);
    EXPECT_EQ(Mask_2D::presetFor(60, 20000), TRACE_PRESET_POLYGON);
    // Release and length decide together: 20000 values give the polygon preset at 60 but the
    // fitted one at 52.
    EXPECT_EQ(Mask_2D::presetFor(52, 20000), TRACE_PRESET_FITTED);

    // Too complex without insisting: a fine checkerboard of 500,000 values and more.
    Bits checker(size_t(2048 / 8 * 1000));
    // Odd rows are moved by one column, so no two set pixels share a side and each is a run of its
    // own. That makes 1024 runs a row and 1,024,000 in all, with two values per run.
    for (int32_t y = 0; y < 1000; ++y)
        for (int32_t x = 0; x < 2048; x += 2)
            checker[size_t(y * 256 + (x + y % 2) / 8)] |= uint8_t(0x80 >> ((x + y % 2) % 8));
    bool ok = false;
    auto busy =
        own(new Mask_2D(600, 2048, 1000, checker.data(), Mask_2D::Covered::SetBits, &ok, 0));
    // The conversion has no limit and must succeed, so the null below comes from the limits of the
    // trace.
    ASSERT_TRUE(ok);
    p.pool.used = 0;
    EXPECT_EQ(
        busy->trace(&p.pool, 100000, Mask_2D::TraceStart::BySize, Mask_2D::TraceLimits::Applied),
        nullptr);
}

TEST_F(Mask2DTest, TwoPointHairlinesBecomeBars) {
    // The contour goes out and back along one line and encloses nothing, so taken as a polygon it
    // would have no area. All three points are given, the last repeating the first.
    OutlinePoint pts[3];
    pts[0].x = 100, pts[0].y = 200, pts[0].kind = TRACE_START;
    pts[1].x = 900, pts[1].y = 200, pts[1].kind = TRACE_CORNER;
    pts[2].x = 100, pts[2].y = 200, pts[2].kind = TRACE_CORNER;
    TraceContourInfo info;
    info.pointCount = 3;
    TraceResult result;
    result.contourCount = 1;
    // The result refers to info and pts on the stack, so both have to last until pathsFromTrace
    // has returned.
    result.contours = &info;
    result.points = pts;
    Pool p;
    LC_PathSet* set = newPoolSet(&p.pool);
    bool ok = false;
    const uint8_t row[1] = {0x80};
    // This one-pixel mask only provides an object for the call; the contour comes from the result
    // built above.
    auto m = own(new Mask_2D(300, 1, 1, row, Mask_2D::Covered::SetBits, &ok, 0));
    EXPECT_EQ(m->pathsFromTrace(*set, TRACE_PRESET_POLYGON, result, &p.pool), 1);
    ASSERT_EQ(set->count, 1);
    auto* bar = static_cast<LC_Path*>(set->at(0));
    // 800 µm long and 10 µm wide is 8000 µm². The tolerance of 200 leaves room for 20 µm of extra
    // length over both ends.
    EXPECT_NEAR(std::abs(bar->_area) * 1e6, 800.0 * 10, 200); // ends a little beyond the points
}

TEST_F(Mask2DTest, DumpPrintsTheBannerTheRowsTheResolutionAndTheObject) {
    // Two rows of 10 pixels: columns 2-4 set in the first, none in the second.
    const Bits rows = {0x38, 0x00, 0x00, 0x00};
    bool ok = false;
    ObjRef<Mask_2D> m = own(new Mask_2D(40, 10, 2, rows.data(), Mask_2D::Covered::SetBits, &ok, 0));
    ASSERT_TRUE(ok);
    // Capturing has to start before dump and end before the next capture begins; reading the text
    // ends it.
    testing::internal::CaptureStdout();
    m->dump();
    const std::string out = testing::internal::GetCapturedStdout();
    // The banner first, then the list, the resolution and the object, in that order.
    const size_t banner = out.find("=============== Mask_2D ===============\n");
    const size_t list = out.find("xmin         = 0\n");
    // Columns 2 to 4 are printed as 3 and 6: the first column and the one past the last, both
    // counted from 1.
    const size_t runs = out.find("LINE   0 ->      3     6  SCEND  SCEND DATEND");
    const size_t res = out.find("_res       = 40\n");
    char object[64];
    // The pointer is first turned into one to Object, since the address of a base part may differ
    // from that of the whole object and the text has to match the Object address.
    std::snprintf(object, sizeof object, "Object = %p  _refCount= 1\n",
                  static_cast<const void*>(static_cast<const Object*>(m.get())));
    const size_t obj = out.find(object);
    EXPECT_EQ(banner, 0u) << out;
    // find answers npos, the largest size_t, for a missing text, and that would satisfy the order
    // checks below. Presence therefore has to be tested separately.
    EXPECT_NE(list, std::string::npos) << out;
    EXPECT_NE(runs, std::string::npos) << out;
    EXPECT_NE(res, std::string::npos) << out;
    EXPECT_NE(obj, std::string::npos) << out;
    EXPECT_LT(banner, list);
    EXPECT_LT(list, runs);
    EXPECT_LT(runs, res);
    EXPECT_LT(res, obj);

    // A mask that never got rows (no pixels to convert) prints the rest without a list.
    ObjRef<Mask_2D> none = own(new Mask_2D(40, 0, 0, nullptr, Mask_2D::Covered::SetBits, &ok, 0));
    EXPECT_FALSE(ok);
    testing::internal::CaptureStdout();
    none->dump();
    const std::string empty = testing::internal::GetCapturedStdout();
    // The banner still has to open the output, and the missing list shows as the absence of its
    // first field.
    EXPECT_EQ(empty.find("=============== Mask_2D ===============\n"), 0u) << empty;
    EXPECT_EQ(empty.find("xmin"), std::string::npos) << empty;
    EXPECT_NE(empty.find("_res       = 40\n"), std::string::npos) << empty;
}
