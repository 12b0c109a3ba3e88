#include "graphics/obj_graphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "base/obj_rect.h"
#include "geometry/lc_bpath.h"
#include "graphics/obj_box.h"
#include "graphics/obj_path.h"
#include "graphics/support/graphic_rings.h"
#include "junction_band_outlines.h"
#include "pdf/cos/support/cos_host.h"

using namespace graphicstest;

namespace {

template <class T>
ObjRef<T> own(T* p) {
    return ObjRef<T>::adopt(p);
}

double areaOf(ObjGraphic* g) {
    return g ? geosArea(ringsOf(*g)) / 1e6 : 0;
}

} // namespace

class ObjGraphicOffsetTest : public testing::Test {
protected:
    static void SetUpTestSuite() { costest::bindHost(); }
};

TEST_F(ObjGraphicOffsetTest, ClosedOutlinesMatchGeosBuffers) {
    std::mt19937 rng(14);
    struct Case {
        int mode;
        double d;
    };
    for (int trial = 0; trial < 8; ++trial) {
        Rings rings = {starRing(rng, 0, 0, 30000, 7 + trial, trial % 2),
                       starRing(rng, 0, 0, 6000, 5, trial % 3 == 0)};
        auto g = graphicOf(rings);
        for (const Case& c : {Case{1, 800}, Case{0, 500}, Case{2, 1200}}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << " mode " << c.mode);
            const double miter = 10;
            ObjGraphic* out = nullptr;
            ASSERT_EQ(
                g->offset(ObjMask::kJoinRound, c.mode, &c.d, &c.d, &miter, {.force = true}, &out),
                0);
            ObjRef<ObjGraphic> r = own(out);
            ASSERT_TRUE(r);
            const double got = areaOf(r.get());
            if (c.mode == 1) {
                const double want = geosBufferArea(rings, c.d, Join::round, 10) / 1e6;
                EXPECT_NEAR(got, want, 0.005 * want);
            } else if (c.mode == 0) {
                const double want = geosBufferArea(rings, -c.d, Join::round, 10) / 1e6;
                EXPECT_NEAR(got, want, 0.005 * want + 0.05);
            } else {
                // Both ways by half: the grown and the shrunk outline, combined even-odd, is the
                // band around the edge.
                const double want = (geosBufferArea(rings, c.d / 2, Join::round, 10) -
                                     geosBufferArea(rings, -c.d / 2, Join::round, 10)) /
                                    1e6;
                EXPECT_NEAR(got, want, 0.01 * want);
            }
        }
    }
}

TEST_F(ObjGraphicOffsetTest, MitreJoinsAndTheSourceBand) {
    // An L shape: right angles keep their mitres under a limit of 10.
    Rings l = {
        {{0, 0}, {20000, 0}, {20000, 8000}, {8000, 8000}, {8000, 20000}, {0, 20000}, {0, 0}}};
    auto g = graphicOf(l);
    const double d = 1000, miter = 10;
    ObjGraphic* out = nullptr;
    ASSERT_EQ(
        g->offset(ObjMask::kJoinMiter, ObjMask::kOffsetGrow, &d, &d, &miter, {.force = true}, &out),
        0);
    ObjRef<ObjGraphic> grown = own(out);
    EXPECT_NEAR(areaOf(grown.get()), geosBufferArea(l, d, Join::mitre, 10) / 1e6, 0.01);

    // Without force: the grown outline with the source, the band a spread paints.
    ASSERT_EQ(g->offset(ObjMask::kJoinMiter, ObjMask::kOffsetGrow, &d, &d, &miter, {}, &out), 0);
    ObjRef<ObjGraphic> band = own(out);
    EXPECT_EQ(band->itemCount(), grown->itemCount() + 1);
    EXPECT_NEAR(areaOf(band.get()), (geosBufferArea(l, d, Join::mitre, 10) - geosArea(l)) / 1e6,
                0.01);

    // Distances below 10 are raised to 10 without force: the same outline as a forced 10.
    const double four = 4, tenUm = 10;
    ASSERT_EQ(g->offset(ObjMask::kJoinMiter, ObjMask::kOffsetGrow, &four, &four, &miter, {}, &out),
              0);
    ObjRef<ObjGraphic> by4 = own(out);
    ASSERT_EQ(g->offset(ObjMask::kJoinMiter, ObjMask::kOffsetGrow, &tenUm, &tenUm, &miter,
                        {.force = true}, &out),
              0);
    ObjRef<ObjGraphic> by10 = own(out);
    ASSERT_EQ(by4->itemCount(), by10->itemCount() + 1);
    EXPECT_TRUE(by4->itemAt(0)->isSameGeometry(by10->itemAt(0), nullptr, 0));

    const double nan = std::nan("");
    EXPECT_NE(g->offset(ObjMask::kJoinMiter, ObjMask::kOffsetGrow, &nan, &d, &miter,
                        {.force = true}, &out),
              0);
    EXPECT_EQ(out, nullptr);
}

// Closing (grown, then the grown outline shrunk) keeps a shape whose gaps are wider than twice
// the distance and fills those that are narrower; the centred offset instead answers the band
// along the edges, which a blend of nested fills took for its shape and lost its inside.
TEST_F(ObjGraphicOffsetTest, ClosingKeepsTheInsideAndFillsNarrowGaps) {
    auto square = [](double x0, double y0, double x1, double y1, bool ccw) {
        Ring r = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
        if (!ccw)
            std::reverse(r.begin(), r.end());
        return r;
    };
    struct Case {
        const char* name;
        Rings rings;
        double added; // the area the closing adds (µm²)
    };
    const Case cases[] = {
        // A ring with a square inside its hole, 2000 µm apart (a blend's outer stroke and fill).
        {"ring and fill",
         {square(0, 0, 40000, 40000, true), square(1000, 1000, 39000, 39000, false),
          square(3000, 3000, 37000, 37000, true)},
         0},
        // A hairline ring 18 µm wide: thinner than the distance, it must not vanish.
        {"hairline ring", {square(0, 0, 10000, 10000, true), square(18, 18, 9982, 9982, false)}, 0},
        // Two squares 30 µm apart: the gap between them is filled.
        {"narrow gap",
         {square(0, 0, 10000, 10000, true), square(10030, 0, 20030, 10000, true)},
         30.0 * 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = graphicOf(c.rings);
        ObjGraphic* out = nullptr;
        ASSERT_TRUE(g->offsetBothWays(20, 10, &out));
        ObjRef<ObjGraphic> closed = own(out);
        ASSERT_TRUE(closed);
        const double before = geosArea(c.rings), after = geosArea(ringsOf(*closed));
        EXPECT_NEAR(after, before + c.added, 0.002 * before) << c.name;
    }
}

TEST_F(ObjGraphicOffsetTest, OpenPathsAndSimpleItems) {
    // A polyline stroked both ways with round caps and joins against GEOS's line buffer.
    Ring line = {{0, 0}, {20000, 3000}, {30000, 15000}, {12000, 22000}};
    std::vector<double> xs, ys;
    for (auto [x, y] : line) {
        xs.push_back(x);
        ys.push_back(y);
    }
    auto g = own(new ObjGraphic());
    auto p = own(new ObjPath(xs.data(), ys.data(), int32_t(xs.size()), {}));
    g->items().Add(p.get());
    g->updateBounds();
    const double w = 2000, miter = 10;
    ObjGraphic* out = nullptr;
    ASSERT_EQ(g->offsetOutline(0, 2, &w, &w, &miter, 0, 0, nullptr, 0, {.force = true}, &out,
                               ObjGraphic::OpenPaths::ByShape),
              0);
    ObjRef<ObjGraphic> stroke = own(out);
    ASSERT_TRUE(stroke);
    EXPECT_NEAR(stroke->area(Holes::Subtracted),
                geosLineBufferArea(line, w / 2, Cap::round, Join::round, 10) / 1e6, 0.01 * 60);

    // Butt caps and mitre joins.
    ASSERT_EQ(g->offsetOutline(2, 2, &w, &w, &miter, 2, 0, nullptr, 0, {.force = true}, &out,
                               ObjGraphic::OpenPaths::ByShape),
              0);
    ObjRef<ObjGraphic> butt = own(out);
    ASSERT_TRUE(butt);
    EXPECT_NEAR(butt->area(Holes::Subtracted),
                geosLineBufferArea(line, w / 2, Cap::flat, Join::mitre, 10) / 1e6, 0.01 * 60);

    // A single rectangle offsets itself without the kernel.
    auto r = own(new ObjGraphic(ObjRect(0, 0, 15, 100)));
    const double ten = 10;
    ASSERT_TRUE(r->canOffsetDirectly(2, 2, 10, 2));
    ASSERT_EQ(r->offsetOutline(2, 2, &ten, &ten, &miter, 2, 0, nullptr, 0, {.force = true}, &out,
                               ObjGraphic::OpenPaths::ByShape),
              0);
    ObjRef<ObjGraphic> outer = own(out);
    ASSERT_EQ(outer->itemCount(), 1);
    EXPECT_TRUE(outer->isRectangle());

    // Dashes: the dashed stroke paints less than the whole one.
    const double dashes[2] = {3000, 3000};
    ASSERT_EQ(g->offsetOutline(2, 2, &w, &w, &miter, 2, 0, dashes, 2, {.force = true}, &out,
                               ObjGraphic::OpenPaths::ByShape),
              0);
    ObjRef<ObjGraphic> dashed = own(out);
    ASSERT_TRUE(dashed);
    EXPECT_GT(dashed->itemCount(), 5);
    EXPECT_LT(dashed->area(Holes::Added), 0.6 * butt->area(Holes::Subtracted));
    EXPECT_GT(dashed->area(Holes::Added), 0.4 * butt->area(Holes::Subtracted));
}

namespace {

using junction_bands::Contours;
using junction_bands::KindedContour;

ObjRef<ObjGraphic> graphicOfContours(const Contours& contours) {
    auto g = own(new ObjGraphic());
    for (const KindedContour& c : contours) {
        std::vector<int32_t> xs, ys;
        std::vector<int16_t> kinds;
        for (const auto& [x, y, kind] : c) {
            xs.push_back(x);
            ys.push_back(y);
            kinds.push_back(int16_t(kind));
        }
        const int32_t n = int32_t(c.size());
        LC_BPath path(kinds.data(), xs.data(), ys.data(), n, n, LC_Path::Arrays::Borrowed, 1, 1, 0,
                      0, 0, 0, nullptr);
        auto p = own(new ObjPath(path));
        if (p->valid())
            g->items().Add(p.get());
    }
    g->updateBounds();
    return g;
}

// A layer above a junction, whose clip shape a trap asks for there and makes on first use: its
// outline, stroked first when it is a stroke (drawn open even when closed, or not), then cut by
// its clip, as the layer's clip shape is made.
struct LayerAbove {
    const Contours* outline;
    double strokeWidth; // 0: a fill
    bool allOpen;
    const Contours* clip;
};

// The layer's clip shape as rings (none when it is empty); false when an operation fails.
bool clipShape(const LayerAbove& l, Rings* shape) {
    shape->clear();
    ObjRef<ObjGraphic> g = graphicOfContours(*l.outline);
    if (l.strokeWidth > 0) {
        const double miter = 10;
        ObjGraphic* out = nullptr;
        if (g->offsetOutline(
                2, 2, &l.strokeWidth, &l.strokeWidth, &miter, 2, 0, nullptr, 0, {.force = true},
                &out, l.allOpen ? ObjGraphic::OpenPaths::All : ObjGraphic::OpenPaths::ByShape) != 0)
            return false;
        g = own(out);
    }
    if (g && l.clip) {
        ObjGraphic* out = nullptr;
        if (graphicOfContours(*l.clip)->booleanOp(*g, ObjGraphic::kIntersect, &out) != 0)
            return false;
        g = own(out);
    }
    if (g)
        *shape = ringsOf(*g);
    return true;
}

struct JunctionWork {
    const std::vector<LayerAbove>* above; // null: no work
    std::vector<Rings> shapes;            // each call's shape of each layer
    int calls = 0;
    bool ok = true;
};

// Straight ends are mitred, the others left as they are: what a trap without mitred corners
// answers. With work, each call first makes the clip shapes of the layers above.
int answerJunction(bool straight, bool, int32_t*, int32_t*, void* data) {
    auto* w = static_cast<JunctionWork*>(data);
    ++w->calls;
    if (w->above)
        for (const LayerAbove& l : *w->above) {
            w->shapes.emplace_back();
            w->ok = clipShape(l, &w->shapes.back()) && w->ok;
        }
    return straight ? 3 : 0;
}

} // namespace

// The band of a spread kept inside a clip, made while its junction callback makes graphics of
// its own (a trap asks the clip shapes of the layers above a junction, made on first use), over
// the outlines of two trap runs on real pages. The callback's graphics once took the block that
// the kernel kept the band's sets in, and the runs died reading a zeroed set. The band must come
// out as the one made with the same answers and no work in the callback, inside the side that
// is cut and near the side that is grown (GEOS), and the callback's shapes as the same shapes
// made on their own.
TEST_F(ObjGraphicOffsetTest, ABandWhoseJunctionCallbackMakesGraphicsOfItsOwn) {
    using namespace junction_bands;
    struct Case {
        const char* name;
        const Contours& object;
        const Contours& clip;
        const Contours& second;
        int mode;
        double d, miter;
        std::vector<LayerAbove> above;
    };
    const double d = 88.193901062011719;
    const Case cases[] = {
        {"lecturer-doc page 34: strokes above",
         kLecturerDocObject,
         kLecturerDocClip,
         kLecturerDocSecond,
         0,
         d,
         1.45,
         {{&kLecturerDocRing, 119.40652996927084, true, &kLecturerDocRingClip},
          {&kLecturerDocArc, 101.49535571034032, false, &kLecturerDocArcClip}}},
        {"tug2005 page 13: a clipped fill above",
         kTug2005Object,
         kTug2005Clip,
         kTug2005Second,
         1,
         d,
         1.45,
         {{&kTug2005Above, 0, false, &kTug2005AboveClip}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto T = graphicOfContours(c.object);
        auto A = graphicOfContours(c.clip);
        auto B = graphicOfContours(c.second);
        auto band = [&](JunctionWork& work) {
            ObjGraphic* out = nullptr;
            const int code = T->offsetAndClip(*A, *B, 2, c.mode, &c.d, &c.d, &c.miter, 0,
                                              &answerJunction, &work, &out);
            EXPECT_EQ(code, 0);
            return own(out);
        };
        JunctionWork busy{&c.above};
        ObjRef<ObjGraphic> made = band(busy);
        JunctionWork idle{nullptr};
        ObjRef<ObjGraphic> plain = band(idle);
        ASSERT_TRUE(made);
        ASSERT_TRUE(plain);
        EXPECT_GT(busy.calls, 0);
        EXPECT_EQ(busy.calls, idle.calls);

        const Region got = regionOf(ringsOf(*made));
        const double area = got.area();
        EXPECT_GT(area, 0);
        EXPECT_LT(fptest::geos::differenceArea(got, regionOf(ringsOf(*plain))), 1e-6 * area);
        // Mode 1 grows T and keeps the band within A's part outside B, mode 0 the other way
        // round; a mitred end bridges to the junction, past the spread's own reach. The kernel
        // and the oracle flatten curves apart by up to 10 units.
        const Region D = regionOf(ringsOf(*A)).subtract(regionOf(ringsOf(*B)));
        const Region t = regionOf(ringsOf(*T));
        const Region& grown = c.mode == 1 ? t : D;
        const Region& within = c.mode == 1 ? D : t;
        const Region reach =
            grown.buffered(2 * c.d, Join::mitre, 10).intersect(within.buffered(10, Join::mitre));
        EXPECT_LT(got.subtract(reach).area(), 1e-3 * area);

        EXPECT_TRUE(busy.ok);
        ASSERT_EQ(busy.shapes.size(), size_t(busy.calls) * c.above.size());
        for (size_t i = 0; i < busy.shapes.size(); ++i) {
            Rings alone;
            ASSERT_TRUE(clipShape(c.above[i % c.above.size()], &alone));
            const Region want = regionOf(alone);
            EXPECT_LE(fptest::geos::differenceArea(regionOf(busy.shapes[i]), want),
                      1e-6 * want.area())
                << i;
        }
    }
}
