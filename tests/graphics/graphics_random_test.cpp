// Seeded random runs of the geometry operations: random self-crossing polygons, bars and boxes,
// from micrometres to a metre, through every operation. Each must end with an answer (a code,
// none or a graphic), and a graphic it answers has finite bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/ptr_list.h"
#include "graphics/mask_2d.h"
#include "graphics/mask_tracer.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_stroke.h"
#include "graphics/raster_route.h"
#include "graphics/support/graphic_rings.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/support/cos_host.h"

using namespace graphicstest;

namespace {

// Draws one to four closed rings of 2 to 13 points on whole coordinates; rings may cross
// themselves and one another. The result depends on the state of rng alone, so the order of the
// draws is part of what a seed means.
Rings randomRings(std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(0, 1);
    const double scale = std::pow(10.0, 2 + 4 * unit(rng)); // 100 µm .. 1 m
    Rings rings;
    const int n = 1 + int(rng() % 4);
    for (int k = 0; k < n; ++k) {
        Ring r;
        const int points = 2 + int(rng() % 12);
        for (int i = 0; i < points; ++i)
            r.push_back({std::round(unit(rng) * scale), std::round(unit(rng) * scale)});
        // Repeating the first point closes the ring. With two points this makes a line there and
        // back that encloses nothing, a shape the operations must also get through.
        r.push_back(r.front());
        rings.push_back(r);
    }
    return rings;
}

// A null graphic passes, since none is an accepted answer, and so does one without bounds. The
// reference from getBounds is released here, while g itself stays with the caller.
void expectSane(ObjGraphic* g) {
    if (!g)
        return;
    g->updateBounds();
    if (ObjRect* b = g->getBounds()) {
        EXPECT_TRUE(std::isfinite(b->x0) && std::isfinite(b->y0) && std::isfinite(b->x1) &&
                    std::isfinite(b->y1));
        Object::Release(b);
    }
}

} // namespace

class GraphicsRandomTest : public testing::Test {
protected:
    static void SetUpTestSuite() { costest::bindHost(); }
    void SetUp() override { installMaskTracer(); }
    void TearDown() override { setMaskTracer(nullptr); }
};

TEST_F(GraphicsRandomTest, EveryOperationEndsWithAnAnswer) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // The seed also picks options by its remainders: by 2 the fill rule, by 3 precision, by 4
        // dashes. Seed 12 is the first with all three switched on.
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        ObjRef<ObjGraphic> a = graphicOf(randomRings(rng));
        ObjRef<ObjGraphic> b = graphicOf(randomRings(rng));

        // normalize works in place, so it gets a clone: a goes on to the boolean operations, the
        // stroke, the split and the mask as it was drawn, and n goes to offset.
        ObjRef<ObjGraphic> n = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*a, ItemCopy::Cloned));
        n->normalize({.nonzero = seed % 2 == 0});
        expectSane(n.get());

        for (ObjGraphic::Combine op :
             {ObjGraphic::kUnion, ObjGraphic::kIntersect, ObjGraphic::kSubtract}) {
            ObjGraphic* out = nullptr;
            a->booleanOp(*b, op, &out, {.precise = seed % 3 == 0});
            expectSane(out);
            Object::Release(out);
        }

        const double d = std::pow(10.0, double(rng() % 5)); // 1 µm .. 10 mm
        const double miter = 1 + rng() % 10;
        ObjGraphic* grown = nullptr;
        n->offset(int(rng() % 3), int(rng() % 3), &d, &d, &miter,
                  ObjMask::OffsetFlags{.force = true}, &grown);
        expectSane(grown);
        Object::Release(grown);

        PDFLineState ls;
        ls.reset();
        ls.width = double(rng() % 20) / 2;
        ls.cap = int16_t(rng() % 3);
        ls.join = int16_t(rng() % 3);
        // The shift makes a 16.16 fixed-point number, 1.0 to 10.0.
        ls.miterLimit = ASFixed((1 + rng() % 10) << 16);
        // The dash is at least 1 long, which keeps the pattern's total above zero even when the
        // gap is 0.
        const double dash[2] = {1 + double(rng() % 20), double(rng() % 10)};
        ls.setDash(0, seed % 4 == 0 ? 2 : 0, dash);
        ls.unsetMask = 0;
        const bool rings = seed % 2 == 0;
        ObjRef<ObjStroke> s = ObjRef<ObjStroke>::adopt(new ObjStroke(
            *a, ls, rings ? ObjStroke::PathClosure::Closed : ObjStroke::PathClosure::Open, 0,
            rings ? ObjStroke::Subpaths::ClosedRings : ObjStroke::Subpaths::OpenLines));
        s->updateBounds();
        ObjGraphic* outline = s->toGraphic(OutlineJoin::Unite);
        expectSane(outline);
        Object::Release(outline);

        ObjList parts;
        a->splitToLimits(parts, 2, 10,
                         seed % 2 == 0 ? ObjMask::SmallParts::Merged
                                       : ObjMask::SmallParts::Separate);
        EXPECT_GE(parts.count(), 1);

        if (a->bounds()) {
            const ObjRect& r = *a->bounds();
            // Pixels per centimetre (10000 µm), chosen so that the longer side gets 200 pixels: a
            // side of 1,000,000 µm gives 2. The floor of 1 µm keeps a graphic without extent from
            // dividing by zero.
            const double res = 10000 * 200 / std::max(1.0, std::max(r.x1 - r.x0, r.y1 - r.y0));
            ObjRef<Mask_2D> m = ObjRef<Mask_2D>::adopt(
                new Mask_2D(res, *a, r, nullptr, Mask_2D::FillRule::NonZero));
            std::vector<uint8_t> block(size_t(8) << 20);
            MemPool pool;
            pool.buffer = block.data();
            pool.capacity = int32_t(block.size());
            // With the limits applied a null result is a valid answer, so the call only has to
            // return.
            LC_PathSet* traced = m->trace(&pool, 100000,
                                          seed % 2 == 0 ? Mask_2D::TraceStart::Rectangles
                                                        : Mask_2D::TraceStart::BySize,
                                          Mask_2D::TraceLimits::Applied);
            (void)traced;
        }
    }
}
