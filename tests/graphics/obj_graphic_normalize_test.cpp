#include "graphics/obj_graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/obj_rect.h"
#include "graphics/obj_box.h"
#include "graphics/obj_path.h"
#include "graphics/obj_stroke.h"
#include "graphics/raster_route.h"
#include "graphics/scanline_list.h"
#include "graphics/support/graphic_rings.h"
#include "graphics/support/graphics_render.h"
#include "graphics/support/output_context.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/support/cos_host.h"

using namespace graphicstest;

namespace {

template <class T>
ObjRef<T> own(T* p) {
    return ObjRef<T>::adopt(p);
}

struct PathText {
    std::vector<int32_t> codes;
    std::vector<double> coords;
    std::string content;
    void move(double x, double y) { add(PATH_MOVE, x, y, "m"); }
    void line(double x, double y) { add(PATH_LINE, x, y, "l"); }
    void close() {
        codes.push_back(PATH_CLOSE);
        content += "h\n";
    }
    void add(int32_t c, double x, double y, const char* op) {
        codes.push_back(c);
        coords.push_back(x);
        coords.push_back(y);
        char t[80];
        std::snprintf(t, sizeof t, "%.3f %.3f %s\n", x, y, op);
        content += t;
    }
    void polygon(const std::vector<std::pair<double, double>>& pts) {
        move(pts[0].first, pts[0].second);
        for (size_t i = 1; i < pts.size(); ++i)
            line(pts[i].first, pts[i].second);
        close();
    }
};

std::string written(ObjGraphic& g) {
    PDFContentBuf buf(nullptr, 1 << 22);
    EXPECT_TRUE(g.writePath(buf, ObjMask::Orient::ByNesting, ObjMask::OwnOperators::MayOutline));
    return std::string(buf.data(), size_t(buf.totalWritten()));
}

int runTracer(const ScanlineList& mask, double pixel, ObjGraphic** out) {
    auto* g = new ObjGraphic();
    for (int32_t y = mask.ymin; y <= mask.ymax; ++y) {
        const int32_t* v = scanRow(&mask, y);
        for (int32_t i = 0; v[i] != SC_ROW_END && v[i] != SC_DATA_END; i += 2) {
            const double x0 = (v[i] + mask.xmin - 1) * pixel;
            const double x1 = (v[i + 1] + mask.xmin - 1) * pixel;
            auto b = own(new ObjBox(x0, y * pixel, x1 - x0, pixel));
            g->items().Add(b.get());
        }
    }
    g->updateBounds();
    *out = g;
    return 0;
}

// Test shape `shape` (0 to 5) about (cx, cy) in points: a pentagram, a subpath drawn twice,
// overlapping squares (one reversed), a random self-crossing polygon, nested rings in one
// direction, a hairline beside a box.
PathText testShape(int shape, double cx, double cy, std::mt19937& rng) {
    PathText p;
    switch (shape) {
    case 0: { // pentagram
        std::vector<std::pair<double, double>> pts;
        for (int i = 0; i < 5; ++i)
            pts.push_back({cx + 50 * std::cos(M_PI / 2 + 4 * M_PI * i / 5),
                           cy + 50 * std::sin(M_PI / 2 + 4 * M_PI * i / 5)});
        p.polygon(pts);
        break;
    }
    case 1: { // a subpath drawn twice, the same way
        std::vector<std::pair<double, double>> pts = {
            {cx - 40, cy - 40}, {cx + 40, cy - 30}, {cx, cy + 45}};
        p.polygon(pts);
        p.polygon(pts);
        break;
    }
    case 2: { // overlapping squares, one of them reversed
        p.polygon({{cx - 50, cy - 50}, {cx + 20, cy - 50}, {cx + 20, cy + 20}, {cx - 50, cy + 20}});
        p.polygon({{cx - 20, cy - 20}, {cx - 20, cy + 50}, {cx + 50, cy + 50}, {cx + 50, cy - 20}});
        break;
    }
    case 3: { // random self-crossing polygon
        std::vector<std::pair<double, double>> pts;
        for (int i = 0; i < 9; ++i)
            pts.push_back({cx - 50 + double(rng() % 100), cy - 50 + double(rng() % 100)});
        p.polygon(pts);
        break;
    }
    case 4: { // nested rings in one direction
        for (double r : {50.0, 35.0, 20.0}) {
            std::vector<std::pair<double, double>> pts;
            for (int i = 0; i < 12; ++i)
                pts.push_back(
                    {cx + r * std::cos(2 * M_PI * i / 12), cy + r * std::sin(2 * M_PI * i / 12)});
            p.polygon(pts);
        }
        break;
    }
    default: // a hairline and a box
        p.move(cx - 50, cy - 40);
        p.line(cx + 50, cy + 40);
        p.polygon({{cx - 30, cy + 10}, {cx + 10, cy + 10}, {cx + 10, cy + 40}, {cx - 30, cy + 40}});
    }
    return p;
}

} // namespace

class ObjGraphicNormalizeTest : public testing::Test {
protected:
    static void SetUpTestSuite() { costest::bindHost(); }
    void TearDown() override {
        geometryTestHooks() = GeometryTestHooks{};
        setMaskTracer(nullptr);
    }
};

TEST_F(ObjGraphicNormalizeTest, NormalisedFillsRenderLikeTheSource) {
    // Self-crossing stars, subpaths drawn twice, overlapping and nested contours, a hairline:
    // normalised and written oriented by rank with the nonzero rule, they must render like the
    // source under its own rule.
    std::mt19937 rng(3);
    for (bool nonzero : {true, false}) {
        SCOPED_TRACE(nonzero ? "nonzero" : "even-odd");
        std::string source, back;
        for (int shape = 0; shape < 6; ++shape) {
            const double cx = 60 + (shape % 3) * 120, cy = 70 + (shape / 3) * 130;
            const PathText p = testShape(shape, cx, cy, rng);
            source += p.content + (nonzero ? "f\n" : "f*\n");
            auto g = own(new ObjGraphic(p.codes.data(), int32_t(p.codes.size()), p.coords.data(),
                                        int32_t(p.coords.size()), PaintSide::Fill, nullptr, nullptr,
                                        nullptr, {.clamp = true}));
            ASSERT_EQ(g->normalize({.nonzero = nonzero}), 0) << shape;
            back += written(*g) + "f\n";
        }
        expectSameRender(source, back, 380, 280);
    }
}

TEST_F(ObjGraphicNormalizeTest, NormalisedClipsAndInverseClipsRenderLikeTheSource) {
    // The same shapes as clips: the page filled through each normalised shape's clip renders
    // like the page filled through the source path's clip under its rule; and through the
    // inverse clips of all six, like the page painted black with the shapes painted white.
    const double w = 380, h = 280, um = 25400.0 / 72;
    std::mt19937 rng(3);
    for (bool nonzero : {true, false}) {
        SCOPED_TRACE(nonzero ? "nonzero" : "even-odd");
        std::string clipSource, clipBack;
        std::string inverseSource = "0 g\n0 0 380 280 re f\n1 g\n", inverseBack = "q\n";
        for (int shape = 0; shape < 6; ++shape) {
            const double cx = 60 + (shape % 3) * 120, cy = 70 + (shape / 3) * 130;
            const PathText p = testShape(shape, cx, cy, rng);
            auto g = own(new ObjGraphic(p.codes.data(), int32_t(p.codes.size()), p.coords.data(),
                                        int32_t(p.coords.size()), PaintSide::Fill, nullptr, nullptr,
                                        nullptr, {.clamp = true}));
            ASSERT_EQ(g->normalize({.nonzero = nonzero}), 0) << shape;
            clipSource +=
                "q\n" + p.content + (nonzero ? "W n\n" : "W* n\n") + "0 0 380 280 re f\nQ\n";
            ProcessContext ctx;
            PDFContentBuf clip(nullptr, 1 << 22);
            ASSERT_TRUE(g->writeClip(clip, ctx, ObjMask::TextClip::MayOutline));
            clipBack += "q\n" + std::string(clip.data(), size_t(clip.totalWritten())) +
                        "0 0 380 280 re f\nQ\n";
            inverseSource += p.content + (nonzero ? "f\n" : "f*\n");
            PDFContentBuf inverse(nullptr, 1 << 22);
            ASSERT_TRUE(g->writeInverseClip(ObjRect(0, 0, w * um, h * um), inverse,
                                            ObjMask::OwnOperators::MayOutline));
            inverseBack += std::string(inverse.data(), size_t(inverse.totalWritten()));
        }
        inverseBack += "0 g\n0 0 380 280 re f\nQ\n";
        expectSameRender(clipSource, clipBack, w, h);
        expectSameRender(inverseSource, inverseBack, w, h);
    }
}

TEST_F(ObjGraphicNormalizeTest, EvenOddAreasMatchGeos) {
    std::mt19937 rng(9);
    for (int trial = 0; trial < 12; ++trial) {
        SCOPED_TRACE(trial);
        Rings rings;
        for (int k = 0; k < 1 + trial % 3; ++k) {
            Ring r;
            for (int i = 0; i < 7 + int(rng() % 6); ++i)
                r.push_back({double(rng() % 60000), double(rng() % 60000)});
            r.push_back(r.front());
            rings.push_back(r);
        }
        auto g = graphicOf(rings);
        ASSERT_EQ(g->normalize({.nonzero = false}), 0);
        // The crossed contours change under resolving, so their outlines come back as a 16 µm
        // band united with the even-odd region.
        const double want = geosAreaWithHairlines(rings, 8) / 1e6;
        EXPECT_NEAR(g->area(Holes::Subtracted), want, 2e-3 * want + 0.01);
        EXPECT_LT(geosMismatchWithHairlines(ringsOf(*g), rings, 8) / 1e6, 3e-3 * want + 0.01);
    }
}

TEST_F(ObjGraphicNormalizeTest, EdgeCases) {
    auto r = own(new ObjGraphic(ObjRect(0, 0, 1000, 500)));
    EXPECT_EQ(r->normalize({.nonzero = true}), 0);
    EXPECT_EQ(r->itemCount(), 1);

    // Drawn twice in opposite directions: no area, but the outline comes back as a 16 µm band.
    Ring tri = {{0, 0}, {20000, 0}, {10000, 15000}, {0, 0}};
    Ring rev(tri.rbegin(), tri.rend());
    auto twice = graphicOf({tri, rev});
    ASSERT_EQ(twice->normalize({.nonzero = true}), 0);
    ASSERT_GT(twice->itemCount(), 0);
    const double perimeter = 20000 + 2 * std::hypot(10000, 15000);
    EXPECT_NEAR(twice->area(Holes::Subtracted), perimeter * 16 / 1e6, 0.25 * perimeter * 16 / 1e6);

    // Abutting rectangles of one height merge.
    auto boxes = own(new ObjGraphic());
    for (double x : {0.0, 1000.0}) {
        auto b = own(new ObjBox(x, 0, 1000, 500));
        boxes->items().Add(b.get());
    }
    ASSERT_EQ(boxes->normalize({.nonzero = true}), 0);
    ASSERT_EQ(boxes->itemCount(), 1);
    EXPECT_NEAR(boxes->area(Holes::Subtracted), 1.0, 1e-9);

    // A sliver 10 µm wide and 5 mm long becomes a box 20 µm wide.
    Ring sliver = {{0, 0}, {5000, 0}, {5000, 10}, {2500, 12}, {0, 10}, {0, 0}};
    auto s = graphicOf({sliver});
    ASSERT_EQ(s->normalize({.nonzero = true}), 0);
    ASSERT_EQ(s->itemCount(), 1);
    auto bounds = own(s->getBounds());
    EXPECT_NEAR(bounds->y1 - bounds->y0, 20, 1.5);

    // keepOpen: the open subpath stays, after the closed ones.
    const std::vector<int32_t> codes = {PATH_MOVE, PATH_LINE, PATH_LINE, PATH_CLOSE,
                                        PATH_MOVE, PATH_LINE, PATH_LINE};
    const std::vector<double> pts = {0, 0, 50, 0, 25, 40, 100, 0, 150, 30, 200, 0};
    auto open =
        own(new ObjGraphic(codes.data(), int32_t(codes.size()), pts.data(), int32_t(pts.size()),
                           PaintSide::Stroke, nullptr, nullptr, nullptr, {.clamp = true}));
    ASSERT_EQ(open->normalize({.keepOpen = true, .nonzero = true}), 0);
    ASSERT_EQ(open->itemCount(), 2);
    EXPECT_TRUE(open->itemAt(0)->isClosed());
    EXPECT_FALSE(open->itemAt(1)->isClosed());
    EXPECT_EQ(open->itemAt(1)->pointCount(), 3);
}

TEST_F(ObjGraphicNormalizeTest, EveryResolveFailingEndsInTheTracedMask) {
    std::mt19937 rng(4);
    Rings rings = {starRing(rng, 0, 0, 20000, 11, true)};
    auto g = graphicOf(rings);
    setMaskTracer(runTracer);
    geometryTestHooks() = {3, 1000};
    ASSERT_EQ(g->normalize({.nonzero = true}), 0);
    const double want = geosArea(rings) / 1e6;
    EXPECT_NEAR(g->area(Holes::Subtracted), want, 0.03 * want);

    // Without a tracer the trouble is reported and the items stay.
    auto h = graphicOf(rings);
    setMaskTracer(nullptr);
    geometryTestHooks() = {3, 1000};
    EXPECT_EQ(h->normalize({.nonzero = true}), 3);
    EXPECT_EQ(h->itemCount(), 1);
}

// Items equal to one of the other graphic's within 10 µm go (slivers only when asked), found
// among many items of the same point count.
TEST_F(ObjGraphicNormalizeTest, RemovesItemsFoundInAnotherGraphic) {
    auto square = [](double x, double y, double side) {
        return Ring{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
    };
    // The other graphic: a 60 x 50 grid of 1 mm squares, a triangle and a sliver.
    Rings others;
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 50; ++j)
            others.push_back(square(i * 2000.0, j * 2000.0, 1000));
    const Ring triangle = {{0, 200000}, {5000, 200000}, {2500, 204000}, {0, 200000}};
    const Ring sliver = {
        {0, 300000}, {5000, 300000}, {5000, 8 + 300000}, {0, 8 + 300000}, {0, 300000}};
    others.push_back(triangle);
    others.push_back(sliver);
    auto other = graphicOf(others);
    ASSERT_EQ(other->itemCount(), 60 * 50 + 2);
    struct Case {
        const char* name;
        Ring ring;
        bool includeSlivers;
        bool removed;
    } cases[] = {
        {"equal square at the grid's far end", square(59 * 2000.0, 49 * 2000.0, 1000), false, true},
        {"square 9 µm off", square(2000 + 9, 4000 - 9, 1000), false, true},
        {"square 30 µm off", square(2000 + 30, 4000, 1000), false, false},
        {"square between the grid's", square(1000, 1000, 1000), false, false},
        {"larger square at a grid place", square(0, 0, 1100), false, false},
        {"triangle", triangle, false, true},
        {"triangle with a fifth point",
         {{0, 200000}, {2500, 200000}, {5000, 200000}, {2500, 204000}, {0, 200000}},
         false,
         false},
        {"sliver kept", sliver, false, false},
        {"sliver removed when asked", sliver, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = graphicOf({c.ring, square(-50000, -50000, 3000)});
        ASSERT_EQ(g->itemCount(), 2);
        EXPECT_EQ(g->removeItemsFoundIn(*other, c.includeSlivers ? ObjGraphic::Slivers::Included
                                                                 : ObjGraphic::Slivers::Kept),
                  c.removed);
        EXPECT_EQ(g->itemCount(), c.removed ? 1 : 2);
        EXPECT_EQ(g->itemAt(g->itemCount() - 1)->pointCount(), 5);
    }
    // Every item of a copy of the grid is found.
    Rings grid(others.begin(), others.end() - 2);
    auto copy = graphicOf(grid);
    EXPECT_TRUE(copy->removeItemsFoundIn(*other, ObjGraphic::Slivers::Kept));
    EXPECT_EQ(copy->itemCount(), 0);
}

// A small curved path that crosses itself, from a cairo page of random fills: its normalised
// outline must stay inside the control points' box. It was joined to a point near the page's
// origin, 300 points away, and the trapped page painted a black ray from the object to the
// corner. The far point came from the 16 um band that normalising lays along the outline the
// resolve hands back: the union of the band's pieces was repeated on a finer grid, and
// bringing its result back scaled one point twice. Checked here on its own too.
TEST_F(ObjGraphicNormalizeTest, ASelfCrossingCurveStaysWithinItsControlBox) {
    const std::vector<int32_t> codes = {PATH_MOVE, PATH_CURVE, PATH_CURVE, PATH_CLOSE};
    const std::vector<double> pts = {263.688, 178.766, 264.418, 173.793, 262.805, 175.68,
                                     264.098, 175.113, 254.066, 176.082, 261.277, 178.289,
                                     257.695, 178.359};
    const double um = 25400.0 / 72;
    auto inside = [&](ObjMask& g, double margin) {
        g.updateBounds();
        ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(g.getBounds());
        ASSERT_TRUE(b);
        EXPECT_GE(b->x0, 254.0 * um - margin);
        EXPECT_LE(b->x1, 264.5 * um + margin);
        EXPECT_GE(b->y0, 173.7 * um - margin);
        EXPECT_LE(b->y1, 178.8 * um + margin);
    };
    for (bool nonzero : {true, false}) {
        SCOPED_TRACE(nonzero ? "nonzero" : "even-odd");
        auto g =
            own(new ObjGraphic(codes.data(), int32_t(codes.size()), pts.data(), int32_t(pts.size()),
                               PaintSide::Fill, nullptr, nullptr, nullptr, {.clamp = true}));
        ASSERT_EQ(g->normalize({.nonzero = nonzero}), 0);
        inside(*g, 1);
    }
    SCOPED_TRACE("the 16 um band along the outline");
    auto outline =
        own(new ObjGraphic(codes.data(), int32_t(codes.size()), pts.data(), int32_t(pts.size()),
                           PaintSide::Fill, nullptr, nullptr, nullptr, {.clamp = true}));
    outline->updateBounds();
    auto stroke = own(
        new ObjStroke(*outline, 16, 1.0, ObjStroke::Style::Round, ObjStroke::Subpaths::OpenLines));
    auto band = own(stroke->toGraphic(OutlineJoin::Unite));
    ASSERT_TRUE(band);
    inside(*band, 17);
}

// A self-crossing curved path of a seeded cairo page of random fills (nonzero rule): its
// normalised outline must still cover every part of it that Ghostscript paints. Two of its
// curves run nearly together and cross three times; the meeting of two curves tells two
// points, and the crossing search kept one of the three, so the resolve traced a face of
// winding two as an outline of its own that poked up to 39 um out of the main one. Its nesting
// was not found, and the union with the 16 um band along the outline read it as a hole and
// dropped a face about 3.5 points across (the trapped page changed colour a few points away
// from any edge). The points are inside the painted path, 1.8 points and more from its outline
// (read from Ghostscript's drawing of the path at 300 dpi).
TEST_F(ObjGraphicNormalizeTest, TheBandsUnionKeepsAFaceItsStripsEnclose) {
    const std::vector<int32_t> codes = {PATH_MOVE,  PATH_CURVE, PATH_CURVE,
                                        PATH_CURVE, PATH_CURVE, PATH_CLOSE};
    const std::vector<double> pts = {15.934, 91.16,   2,      91.215,  16.332, 178.477, 47,
                                     157.082, 46.277, 139.469, 20.762, 120.969, 2,      167.719,
                                     57.75,   80.387, 22.562,  136.586, 52.609, 78.477,  25.223,
                                     145.059, 2.664,  116.008, 24.25,   152.906};
    const double um = 25400.0 / 72;
    auto g =
        own(new ObjGraphic(codes.data(), int32_t(codes.size()), pts.data(), int32_t(pts.size()),
                           PaintSide::Fill, nullptr, nullptr, nullptr, {.clamp = true}));
    ASSERT_EQ(g->normalize({.nonzero = true}), 0);
    g->updateBounds();
    const struct {
        const char* name;
        double x, y;
    } inside[] = {{"the lost face", 21.0, 143.16}, {"the round lobe", 35.0, 145.0}};
    for (const auto& p : inside) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(g->containsPoint(p.x * um, p.y * um, 0));
    }
}

// A self-crossing curved path of a seeded cairo page of random fills (even-odd rule), in page
// points. Its normalised outline is united with the 16 um band along it, which is made from the
// strokes of the path's stretches; the stroke of the long stretch ends in a small cap where its
// sides leave it almost parallel. The union cleaned that stroke first, and the clean-up read the
// side curve that ends next to the cap's tip as its chord, took the tip for a spike and cut the
// curve back to that chord: the band, and with it the normalised path, gained a face of 15 mm²
// beyond the fill, and the trapped page changed colour up to 2.3 points from any edge. GEOS
// judges both: the band against the buffer of the flattened outline, the normalised path
// against the even-odd fill of the flattened path.
TEST_F(ObjGraphicNormalizeTest, TheBandAtAStretchsCapFollowsTheCurves) {
    const std::vector<int32_t> codes = {PATH_MOVE,  PATH_CURVE, PATH_CURVE, PATH_CURVE,
                                        PATH_CURVE, PATH_CURVE, PATH_CLOSE};
    const std::vector<double> pts = {
        107.094, 41.156,  132.281, 40.180,  101.969, 90.059,  139.973, 98.793, 128.789,
        53.070,  151.309, 48.840,  137.418, 92.746,  102.836, 70.633,  91.840, 105.633,
        124.133, 108.125, 126.602, 85.570,  105.078, 47.742,  135.207, 51.512, 113.832,
        49.125,  81.414,  89.477,  116.902, 100.348};
    auto graphic = [&]() {
        auto g =
            own(new ObjGraphic(codes.data(), int32_t(codes.size()), pts.data(), int32_t(pts.size()),
                               PaintSide::Fill, nullptr, nullptr, nullptr, {.clamp = true}));
        g->updateBounds();
        return g;
    };
    auto outline = graphic();
    Rings lines = ringsOf(*outline);
    ASSERT_EQ(lines.size(), 1u);
    lines[0].push_back(lines[0].front());
    double length = 0;
    for (size_t i = 1; i < lines[0].size(); ++i)
        length += std::hypot(lines[0][i].first - lines[0][i - 1].first,
                             lines[0][i].second - lines[0][i - 1].second);
    {
        SCOPED_TRACE("the 16 um band along the outline");
        auto stroke = own(new ObjStroke(*outline, 16, 1.0, ObjStroke::Style::Round,
                                        ObjStroke::Subpaths::OpenLines));
        auto band = own(stroke->toGraphic(OutlineJoin::Unite));
        ASSERT_TRUE(band);
        // Curves flattened into 32 pieces on either side: a few square micrometres a micrometre
        // of outline apart; the lost curve made it over a hundred.
        EXPECT_LT(geosLineBufferMismatch(ringsOf(*band), lines, 8, Cap::round, Join::round, 1),
                  8 * length);
    }
    SCOPED_TRACE("the normalised path");
    auto g = graphic();
    ASSERT_EQ(g->normalize({.nonzero = false}), 0);
    const Region fill = regionOf(ringsOf(*outline));
    const Region normalised = regionOf(ringsOf(*g));
    ASSERT_TRUE(fill.valid() && normalised.valid());
    // Beyond the fill grown by the band's half width and the flattening: nothing of note.
    EXPECT_LT(normalised.subtract(fill.buffered(30, Join::round)).area(), 10000);
    // And the fill shrunk as much is covered.
    EXPECT_LT(fill.buffered(-30, Join::round).subtract(normalised).area(), 10000);
}
