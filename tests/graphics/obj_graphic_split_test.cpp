#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "graphics/obj_box.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"
#include "graphics/support/graphic_rings.h"
#include "pdf/cos/support/cos_host.h"

using namespace graphicstest;

namespace {

Ring square(double x, double y, double s, bool ccw = true) {
    Ring r = {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}};
    if (!ccw)
        std::reverse(r.begin(), r.end());
    return r;
}

std::vector<ObjGraphic*> partsOf(ObjList& l) {
    std::vector<ObjGraphic*> v;
    for (int32_t i = 0; i < l.count(); ++i)
        v.push_back(static_cast<ObjGraphic*>(l.at(i)));
    return v;
}

} // namespace

class ObjGraphicSplitTest : public testing::Test {
protected:
    static void SetUpTestSuite() { costest::bindHost(); }
};

TEST_F(ObjGraphicSplitTest, SplitsByBandsOverlapAndNesting) {
    struct Case {
        const char* name;
        Rings rings;
        int method; // 0 bands in y, 1 bands in x, 2 overlap, 3 nesting
        size_t parts;
    } cases[] = {
        {"touching y ranges stay together", {square(0, 0, 100), square(500, 100, 100)}, 0, 0},
        {"a gap in y splits", {square(0, 0, 100), square(500, 101, 100)}, 0, 2},
        {"a gap in x splits", {square(0, 0, 100), square(200, 0, 100), square(50, 500, 20)}, 1, 2},
        {"one item never splits", {square(0, 0, 100)}, 0, 0},
        {"overlapping boxes cluster",
         {square(0, 0, 100), square(50, 50, 100), square(1000, 0, 10), square(120, 120, 100)},
         2,
         2},
        {"a ring and a square by nesting",
         {square(0, 0, 1000), square(200, 200, 300, false), square(3000, 0, 100)},
         3,
         2},
        {"one outer contour is no split", {square(0, 0, 1000), square(200, 200, 300, false)}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjRef<ObjGraphic> g = graphicOf(c.rings);
        ObjList out;
        bool split = false;
        switch (c.method) {
        case 0:
            split = g->splitByBands(ObjGraphic::BandAxis::Y, out);
            break;
        case 1:
            split = g->splitByBands(ObjGraphic::BandAxis::X, out);
            break;
        case 2:
            split = g->splitByOverlap(out);
            break;
        default:
            split = g->splitByNesting(out);
        }
        EXPECT_EQ(split, c.parts > 0);
        EXPECT_EQ(size_t(out.count()), c.parts);
        // The parts share the source's items, each once.
        std::set<ObjGeom*> seen;
        for (ObjGraphic* p : partsOf(out)) {
            ASSERT_TRUE(p->bounds());
            for (int32_t i = 0; i < p->itemCount(); ++i)
                EXPECT_TRUE(seen.insert(p->itemAt(i)).second);
        }
        if (split) {
            EXPECT_EQ(int32_t(seen.size()), g->itemCount());
        }
        if (c.method == 3 && split) {
            ObjGraphic* ring = partsOf(out)[0];
            ASSERT_EQ(ring->itemCount(), 2);
            EXPECT_EQ(ring->ranks(), (std::vector<int32_t>{1, 2}));
            EXPECT_NEAR(geosArea(ringsOf(*ring)), 1000.0 * 1000 - 300 * 300, 1);
        }
    }
}

TEST_F(ObjGraphicSplitTest, SplitsToLimitsAndMerges) {
    // A grid of 10 x 10 squares in rows of touching boxes: rows split by bands, then every row
    // by x gaps.
    Rings rings;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            rings.push_back(square(x * 200, y * 200, 100 + (x % 3) * 10));
    ObjRef<ObjGraphic> g = graphicOf(rings);
    ObjList out;
    EXPECT_TRUE(g->splitToLimits(out, 5, 1000, ObjMask::SmallParts::Separate));
    int32_t items = 0;
    for (ObjGraphic* p : partsOf(out)) {
        EXPECT_FALSE(p->exceedsLimits(5, 1000));
        items += p->itemCount();
    }
    EXPECT_EQ(items, 100);
    EXPECT_NEAR(
        geosArea(rings),
        [&] {
            double a = 0;
            for (ObjGraphic* p : partsOf(out))
                a += geosArea(ringsOf(*p));
            return a;
        }(),
        1);

    // One item is never split: the object comes back alone.
    ObjRef<ObjGraphic> one = graphicOf({square(0, 0, 100)});
    ObjList whole;
    EXPECT_FALSE(one->splitToLimits(whole, 0, 0, ObjMask::SmallParts::Separate));
    ASSERT_EQ(whole.count(), 1);
    EXPECT_EQ(whole.at(0), one.get());

    // Small parts merge up to the limits.
    ObjList parts;
    for (int i = 0; i < 6; ++i) {
        ObjRef<ObjGraphic> p = graphicOf({square(i * 300, 0, 100)});
        parts.Add(p.get());
    }
    ObjGraphic::mergeSmallParts(parts, 2, 1000);
    EXPECT_EQ(parts.count(), 3);
    for (ObjGraphic* p : partsOf(parts))
        EXPECT_EQ(p->itemCount(), 2);
}

TEST_F(ObjGraphicSplitTest, ComparesOutlines) {
    // Bar widths agree within 20.
    auto bars = [](double w1, double w2) {
        ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
        ObjRef<ObjBox> a = ObjRef<ObjBox>::adopt(new ObjBox(0, 0, 5000, w1));
        ObjRef<ObjBox> b = ObjRef<ObjBox>::adopt(new ObjBox(0, 1000, 5000, w2));
        g->items().Add(a.get());
        g->items().Add(b.get());
        return g;
    };
    EXPECT_NEAR(bars(100, 119)->lineWidth(), 100, 1e-9);
    EXPECT_EQ(bars(100, 121)->lineWidth(), 0);

    // Orientation.
    struct Case {
        Rings rings;
        bool ccw, expected;
    } cases[] = {
        {{square(0, 0, 100, true)}, true, true},
        {{square(0, 0, 100, true)}, false, false},
        {{square(0, 0, 100, false)}, false, true},
        {{square(0, 0, 1000, true), square(100, 100, 100, false)}, true, true},
        {{square(0, 0, 1000, true), square(100, 100, 100, true)}, true, false},
        {{square(0, 0, 100, true), square(50, 50, 100, true)}, true, false}, // crossing
        {{{{0, 0}, {100, 100}, {100, 0}, {0, 100}, {0, 0}}}, true, false},   // bow tie
    };
    for (const Case& c : cases) {
        ObjRef<ObjGraphic> g = graphicOf(c.rings);
        EXPECT_EQ(g->checkOrientation(c.ccw ? ObjGraphic::Orientation::CounterClockwise
                                            : ObjGraphic::Orientation::Clockwise,
                                      ObjGraphic::SelfCrossings::Refused),
                  c.expected);
    }
    EXPECT_TRUE(ObjRef<ObjGraphic>::adopt(new ObjGraphic())
                    ->checkOrientation(ObjGraphic::Orientation::CounterClockwise,
                                       ObjGraphic::SelfCrossings::Refused));

    // Coincident outline length: a star against itself, a copy moved by 5 and by 500.
    std::mt19937 rng(8);
    Ring star = starRing(rng, 5000, 5000, 3000, 16, true);
    double perimeter = 0;
    for (size_t i = 1; i < star.size(); ++i)
        perimeter +=
            std::hypot(star[i].first - star[i - 1].first, star[i].second - star[i - 1].second);
    ObjRef<ObjGraphic> a = graphicOf({star});
    Ring moved = star, far = star;
    for (auto& p : moved)
        p.first += 5;
    for (auto& p : far)
        p.first += 500;
    ObjRef<ObjGraphic> b = graphicOf({moved});
    ObjRef<ObjGraphic> c = graphicOf({far});
    EXPECT_TRUE(a->matches(*a, 1, int32_t(perimeter * 0.9)));
    EXPECT_TRUE(a->matches(*b, 10, int32_t(perimeter * 0.5)));
    EXPECT_FALSE(a->matches(*c, 10, int32_t(perimeter * 0.5)));
    ObjRef<ObjGraphic> box = ObjRef<ObjGraphic>::adopt(new ObjGraphic(ObjRect(0, 0, 10, 10)));
    EXPECT_FALSE(a->matches(*box, 10, 1));
}

TEST_F(ObjGraphicSplitTest, HullsPerOverlappingCluster) {
    // Two clusters of overlapping squares become two hulls; their areas are GEOS's hulls.
    Rings rings = {square(0, 0, 100), square(60, 60, 100), square(1000, 0, 50),
                   square(1030, 30, 50)};
    ObjRef<ObjGraphic> g = graphicOf(rings);
    ASSERT_TRUE(g->replaceByHulls(true));
    ASSERT_EQ(g->itemCount(), 2);
    const double hull1 = 160.0 * 160 - 2 * (60.0 * 60 / 2);
    const double hull2 = 80.0 * 80 - 2 * (30.0 * 30 / 2);
    EXPECT_NEAR(geosArea(ringsOf(*g)), hull1 + hull2, 1);
}
