#include "graphics/obj_graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/obj_rect.h"
#include "graphics/obj_box.h"
#include "graphics/raster_route.h"
#include "graphics/scanline_list.h"
#include "graphics/support/graphic_rings.h"
#include "pdf/cos/support/cos_host.h"

using namespace graphicstest;

namespace {

template <class T>
ObjRef<T> own(T* p) {
    return ObjRef<T>::adopt(p);
}

ObjRef<ObjGraphic> rect(double x0, double y0, double x1, double y1) {
    return own(new ObjGraphic(ObjRect(x0, y0, x1, y1)));
}

// Tracer of the tests: every run of every row becomes a rectangle item (runs are disjoint, so
// the items' even-odd combination is the mask).
int runTracer(const ScanlineList& mask, double pixel, ObjGraphic** out) {
    auto* g = new ObjGraphic();
    for (int32_t y = mask.ymin; y <= mask.ymax; ++y) {
        const int32_t* v = scanRow(&mask, y);
        for (int32_t i = 0; v[i] != SC_ROW_END && v[i] != SC_DATA_END; i += 2) {
            const double x0 = (v[i] + mask.xmin - 1) * pixel,
                         x1 = (v[i + 1] + mask.xmin - 1) * pixel;
            auto b = own(new ObjBox(x0, y * pixel, x1 - x0, pixel));
            g->items().Add(b.get());
        }
    }
    g->updateBounds();
    *out = g;
    return 0;
}

struct HookReset {
    ~HookReset() {
        geometryTestHooks() = GeometryTestHooks{};
        setMaskTracer(nullptr);
    }
};

// A ring region with an outline, a hole and an island, in random orientations.
Rings nestedStar(std::mt19937& rng, double cx, double cy, double r) {
    return {starRing(rng, cx, cy, r, 9 + int(rng() % 8), rng() % 2),
            starRing(rng, cx, cy, r * 0.3, 5 + int(rng() % 4), rng() % 2)};
}

} // namespace

class ObjGraphicBooleanTest : public testing::Test {
protected:
    static void SetUpTestSuite() { costest::bindHost(); }
};

TEST_F(ObjGraphicBooleanTest, ShortcutsOfRectangles) {
    ObjGraphic* out = nullptr;
    // Abutting rectangles of equal height: one rectangle item.
    auto a = rect(0, 0, 1000, 500), b = rect(1000, 0, 3000, 500);
    ASSERT_EQ(a->booleanOp(*b, ObjGraphic::kUnion, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->itemCount(), 1);
    EXPECT_TRUE(out->isRectangle());
    EXPECT_NEAR(out->area(Holes::Subtracted), 1.5, 1e-9);
    Object::Release(out);

    // Touching along an edge only: no intersection.
    ASSERT_EQ(a->booleanOp(*b, ObjGraphic::kIntersect, &out), 0);
    EXPECT_EQ(out, nullptr);

    // A shape minus a rectangle covering it: nothing; a rectangle minus a shape inside: a hole.
    Rings tri = {{{100, 100}, {900, 100}, {500, 450}, {100, 100}}};
    auto t = graphicOf(tri);
    auto cover = rect(98, 98, 902, 452);
    ASSERT_EQ(t->booleanOp(*cover, ObjGraphic::kSubtract, &out), 0);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(a->booleanOp(*t, ObjGraphic::kSubtract, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->itemCount(), 2);
    EXPECT_NEAR(out->area(Holes::Subtracted), 0.5 - 0.14, 1e-6);
    Object::Release(out);

    // A rectangle cut at one end by another: one shorter rectangle.
    auto c = rect(0, 0, 1000, 1000), d = rect(-100, 600, 1100, 1200);
    ASSERT_EQ(c->booleanOp(*d, ObjGraphic::kSubtract, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->isRectangle());
    EXPECT_NEAR(out->bounds()->y1, 600, 1e-9);
    Object::Release(out);

    // Unknown operation: 0 and nothing.
    EXPECT_EQ(a->booleanOp(*b, static_cast<ObjGraphic::Combine>(3), &out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ObjGraphicBooleanTest, AreasMatchGeosAndTheInclusionExclusionIdentity) {
    std::mt19937 rng(28);
    for (int trial = 0; trial < 24; ++trial) {
        SCOPED_TRACE(trial);
        const double scale = trial % 3 == 0 ? 2000 : trial % 3 == 1 ? 40000 : 600000;
        Rings ra = nestedStar(rng, 0, 0, scale);
        Rings rb = nestedStar(rng, scale * 0.5, scale * 0.2, scale * 0.8);
        auto a = graphicOf(ra), b = graphicOf(rb);
        const double A = geosArea(ra) / 1e6, B = geosArea(rb) / 1e6;
        double got[3];
        for (int op = 0; op < 3; ++op) {
            ObjGraphic* out = nullptr;
            ASSERT_EQ(a->booleanOp(*b, static_cast<ObjGraphic::Combine>(op), &out), 0) << op;
            ObjRef<ObjGraphic> r = own(out);
            got[op] = r ? r->area(Holes::Subtracted) : 0;
            const double want = geosCombinedArea(ra, rb, Op(op)) / 1e6;
            // Integer micrometres, and slivers of scaled results grown back by the kernel's
            // repair: a few parts in ten thousand.
            EXPECT_NEAR(got[op], want, std::max(5e-4 * (A + B), 1e-5)) << "op " << op;
            // Not only the area: the region itself.
            const double mismatch =
                geosMismatchArea(r ? ringsOf(*r) : Rings{}, ra, rb, Op(op)) / 1e6;
            EXPECT_LT(mismatch, std::max(1e-3 * (A + B), 2e-5)) << "op " << op;
        }
        EXPECT_NEAR(got[0] + got[1], A + B, 1e-3 * (A + B));
    }
}

// Operands under a millimetre go to the finer grid, where a cutter met before takes the form
// it was given then: each cut, first or repeated, with the cutter moved or of several contours,
// is the region GEOS gives, and a repeat gives the first cut's contours.
TEST_F(ObjGraphicBooleanTest, CuttersMetAgainOnTheFinerGridCutAsTheFirstTime) {
    std::mt19937 rng(132);
    const Ring star = starRing(rng, 300, 300, 260, 11, true);
    Ring moved = star;
    for (auto& pt : moved)
        pt.first += 37, pt.second -= 23;
    // An outline with a hole: a cutter of several contours is never kept.
    const Rings holed = {starRing(rng, 320, 300, 280, 9, true),
                         {{250, 230}, {250, 370}, {390, 370}, {390, 230}, {250, 230}}};
    struct Row {
        const char* name;
        Rings cutter;
    };
    const Row rows[] = {{"star", {star}}, {"star moved", {moved}}, {"holed star", holed}};
    const Rings pieces[] = {{starRing(rng, 350, 250, 300, 7, false)},
                            {{{0, 0}, {640, 0}, {640, 520}, {0, 520}, {0, 0}}},
                            {{{0, 0}, {600, 0}, {600, 600}, {0, 600}, {0, 0}},
                             {{200, 200}, {200, 420}, {420, 420}, {420, 200}, {200, 200}}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto cutter = graphicOf(row.cutter);
        std::vector<Rings> first(std::size(pieces));
        for (int round = 0; round < 3; ++round) {
            for (size_t k = 0; k < std::size(pieces); ++k) {
                SCOPED_TRACE(testing::Message() << "round " << round << " piece " << k);
                auto piece = graphicOf(pieces[k]);
                ObjGraphic* out = nullptr;
                ASSERT_EQ(piece->booleanOp(*cutter, ObjGraphic::kSubtract, &out), 0);
                ObjRef<ObjGraphic> r = own(out);
                const Rings got = r ? ringsOf(*r) : Rings{};
                const double want = geosCombinedArea(pieces[k], row.cutter, Op::subtract);
                EXPECT_NEAR(r ? r->area(Holes::Subtracted) * 1e6 : 0, want, 2e-3 * want + 20);
                EXPECT_LT(geosMismatchArea(got, pieces[k], row.cutter, Op::subtract),
                          2e-3 * want + 20);
                if (round == 0)
                    first[k] = got;
                else
                    EXPECT_EQ(got, first[k]);
            }
        }
    }
}

TEST_F(ObjGraphicBooleanTest, EveryRungGivesTheSameGeometry) {
    HookReset reset;
    std::mt19937 rng(7);
    Rings ra = nestedStar(rng, 0, 0, 20000);
    Rings rb = nestedStar(rng, 9000, 3000, 16000);
    auto a = graphicOf(ra), b = graphicOf(rb);
    for (int op = 0; op < 3; ++op) {
        SCOPED_TRACE(op);
        const double want = geosCombinedArea(ra, rb, Op(op)) / 1e6;
        // The first kernel call fails with precision trouble: the scaled copies answer.
        geometryTestHooks() = {2, 1};
        ObjGraphic* out = nullptr;
        ASSERT_EQ(a->booleanOp(*b, static_cast<ObjGraphic::Combine>(op), &out), 0);
        ObjRef<ObjGraphic> scaled = own(out);
        ASSERT_TRUE(scaled);
        EXPECT_NEAR(scaled->area(Holes::Subtracted), want, 1e-3 * want + 1e-4);

        // Every kernel call fails: the raster route traces the combined masks (pixels of
        // 1/600 cm: area within the pixels along the outlines).
        setMaskTracer(runTracer);
        geometryTestHooks() = {3, 1000};
        ASSERT_EQ(a->booleanOp(*b, static_cast<ObjGraphic::Combine>(op), &out), 0);
        ObjRef<ObjGraphic> raster = own(out);
        ASSERT_TRUE(raster);
        EXPECT_NEAR(raster->area(Holes::Subtracted), want, 0.03 * want + 0.05);

        // Without a tracer the trouble stands: no result, never an empty success.
        setMaskTracer(nullptr);
        geometryTestHooks() = {2, 1000};
        EXPECT_EQ(a->booleanOp(*b, static_cast<ObjGraphic::Combine>(op), &out), 2);
        EXPECT_EQ(out, nullptr);
        geometryTestHooks() = {};
    }
}

TEST_F(ObjGraphicBooleanTest, OperandListsFoldInOrder) {
    HookReset reset;
    auto a = rect(0, 0, 1000, 1000);
    auto b = rect(500, 0, 1500, 1000);
    auto c = rect(200, 200, 400, 400);
    ObjGraphic* ops[3] = {b.get(), nullptr, c.get()};
    const ObjGraphic::Combine codes[3] = {ObjGraphic::kUnion, ObjGraphic::kIntersect,
                                          ObjGraphic::kSubtract};
    ObjGraphic* out = nullptr;
    EXPECT_EQ(a->booleanOpList(3, ops, codes, &out, ItemCopy::Shared, ItemCopy::Shared), 0);
    EXPECT_EQ(out, nullptr); // intersection with nothing empties it

    const ObjGraphic::Combine codes2[3] = {ObjGraphic::kUnion, ObjGraphic::kUnion,
                                           ObjGraphic::kSubtract};
    EXPECT_EQ(a->booleanOpList(3, ops, codes2, &out, ItemCopy::Shared, ItemCopy::Shared), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_NEAR(out->area(Holes::Subtracted), 1.5 - 0.04, 1e-6);
    Object::Release(out);

    ObjGraphic* lead[2] = {c.get(), b.get()};
    const ObjGraphic::Combine codes3[2] = {ObjGraphic::kIntersect, ObjGraphic::kUnion};
    auto far = rect(5000, 5000, 6000, 6000);
    ObjGraphic* lead2[2] = {far.get(), b.get()};
    EXPECT_EQ(a->booleanOpList(2, lead2, codes3, &out, ItemCopy::Shared, ItemCopy::Shared), 0);
    ASSERT_NE(out, nullptr); // nothing after the intersection; the union operand starts it
    EXPECT_NEAR(out->area(Holes::Subtracted), 1.0, 1e-6);
    Object::Release(out);
    (void)lead;

    // A failing union stops the fold with its code.
    geometryTestHooks() = {2, 1000};
    Rings tri = {{{100, 100}, {1900, 100}, {1000, 1450}, {100, 100}}};
    auto t = graphicOf(tri);
    ObjGraphic* ops2[2] = {t.get(), c.get()};
    const ObjGraphic::Combine codes4[2] = {ObjGraphic::kUnion, ObjGraphic::kUnion};
    EXPECT_EQ(a->booleanOpList(2, ops2, codes4, &out, ItemCopy::Shared, ItemCopy::Shared), 2);
    EXPECT_EQ(out, nullptr);
}

// relation and coverage against GEOS on seeded pairs of stars (apart, overlapping, one inside
// the other) at three sizes, the smallest below 1 mm² so that relation scales both by 20, and
// a square beside the same square cut into two triangles. relation's answer follows from GEOS's
// areas by its rules: 0 for an intersection of at most 0.01 mm², 2 when it holds the other (at
// least 98 %), 3 when it also holds this one, 1 otherwise; pairs near one of those thresholds
// are left out. coverage is GEOS's intersection with the rectangle over the rectangle's area.
TEST_F(ObjGraphicBooleanTest, RelationAndCoverageAgreeWithGeos) {
    std::mt19937 rng(2829);
    std::uniform_real_distribution<double> unit(0, 1);
    int seen[4] = {};
    const double radii[] = {450, 20000, 400000};
    for (int trial = 0; trial < 90; ++trial) {
        const double r = radii[trial % 3];
        const double r2 = r * (trial % 2 ? 0.25 : 0.9);
        const double angle = 2 * M_PI * unit(rng), dist = 2.2 * r * unit(rng);
        const Rings ra = {starRing(rng, 0, 0, r, 11, true)};
        const Rings rb = {starRing(rng, std::round(dist * std::cos(angle)),
                                   std::round(dist * std::sin(angle)), r2, 7, rng() % 2)};
        auto a = graphicOf(ra), b = graphicOf(rb);
        double A1 = geosArea(ra) / 1e6, A2 = geosArea(rb) / 1e6;
        double B = geosCombinedArea(ra, rb, Op::intersect) / 1e6;
        if (A1 < 1 || A2 < 1) {
            A1 *= 400;
            A2 *= 400;
            B *= 400;
        }
        const bool near = std::abs(B - 0.01) < 0.01 || std::abs(B / A2 - 0.98) < 0.01 ||
                          std::abs(B / A1 - 0.98) < 0.01;
        if (!near) {
            SCOPED_TRACE(testing::Message()
                         << "trial " << trial << " B " << B << " A1 " << A1 << " A2 " << A2);
            const bool holdsOther = std::abs(B - A2) <= 0.01 || B >= 0.98 * A2;
            const bool holdsThis = std::abs(B - A1) <= 0.01 || B >= 0.98 * A1;
            const int want = B <= 0.01 ? 0 : holdsOther ? (holdsThis ? 3 : 2) : 1;
            EXPECT_EQ(a->relation(*b), want);
            ++seen[want];
        }
        // Rectangles about the star: inside, across its edge, beyond it.
        for (int k = 0; k < 3; ++k) {
            const double cx = (unit(rng) - 0.5) * 2.4 * r, cy = (unit(rng) - 0.5) * 2.4 * r;
            const double w = r * (0.05 + unit(rng)), h = r * (0.05 + unit(rng));
            const ObjRect R(std::round(cx), std::round(cy), std::round(cx + w), std::round(cy + h));
            const Ring box = {{R.x0, R.y0}, {R.x1, R.y0}, {R.x1, R.y1}, {R.x0, R.y1}, {R.x0, R.y0}};
            const double want =
                std::min(1.0, geosCombinedArea(ra, {box}, Op::intersect) / geosArea({box}));
            // The kernel leaves out intersection slivers (one of about 0.001 mm² across a
            // spike's tip) and rounds to micrometres.
            const double rArea = geosArea({box});
            EXPECT_NEAR(a->coverage(R) * rArea, want * rArea, 1100 + 1e-3 * rArea)
                << "trial " << trial << " rectangle " << k;
        }
    }
    // The answers 0, 1 and 2 each came up; 3 below.
    EXPECT_GT(seen[0], 5);
    EXPECT_GT(seen[1], 5);
    EXPECT_GT(seen[2], 5);

    // The same square as one item and as two triangles: the same area, other items, so the
    // areas decide: 3 both ways (a square does not enclose its own bounds). A copy of the same
    // items is the same geometry: 2.
    const Rings square = {{{0, 0}, {30000, 0}, {30000, 30000}, {0, 30000}, {0, 0}}};
    const Rings halves = {{{0, 0}, {30000, 0}, {30000, 30000}, {0, 0}},
                          {{0, 0}, {30000, 30000}, {0, 30000}, {0, 0}}};
    ASSERT_NEAR(geosArea(halves), geosArea(square), 1e-6);
    auto whole = graphicOf(square), split = graphicOf(halves);
    EXPECT_EQ(split->relation(*whole), 3);
    EXPECT_EQ(whole->relation(*split), 3);
    EXPECT_EQ(whole->relation(*graphicOf(square)), 2);
}
