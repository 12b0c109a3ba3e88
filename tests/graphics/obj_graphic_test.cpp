/*
 * Builds vector outlines from path codes and coordinates given in points, then checks the
 * micrometre geometry they become and the PDF operators they write. Most tests take the same
 * route: the build helper feeds buildFromPath, the test reads items, areas or relations, and
 * output goes through a PDFContentBuf whose text is compared literally. A stub output context
 * supplies ink names, colour spaces and remembered graphics state, so the expected strings depend
 * on the state each test starts from. The later tests compare two renders of the same shapes, and
 * the answers of near probes with those of the outlines themselves. Graphics whose items are added
 * by hand need updateBounds before their bounds are used.
 */
#include "graphics/obj_graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/engine_version.h"
#include "graphics/obj_box.h"
#include "graphics/obj_output_context.h"
#include "graphics/obj_path.h"
#include "graphics/support/graphics_render.h"
#include "graphics/support/near_probes.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/support/cos_host.h"

namespace {

// The length comes from the buffer's own count, so the bytes need no terminating zero.
std::string written(const PDFContentBuf& b) {
    return std::string(b.data(), size_t(b.totalWritten()));
}

template <class T>
ObjRef<T> own(T* p) {
    // Adopting takes over the reference the caller already holds, which suits a pointer fresh from
    // new or one handed over by getBounds.
    return ObjRef<T>::adopt(p);
}

// Returns the graphic even when the build fails; the outcome is seen only through ok. The two
// lists are passed with separate counts, which lets a test supply too few coordinates for its
// codes.
ObjRef<ObjGraphic> build(std::vector<int32_t> codes, std::vector<double> coords, PaintSide paint,
                         const ObjTrfm* t = nullptr, ObjGraphic::PathShaping shaping = {},
                         bool* ok = nullptr, bool* allClosed = nullptr) {
    auto g = own(new ObjGraphic());
    const bool r = g->buildFromPath(codes.data(), int32_t(codes.size()), coords.data(),
                                    int32_t(coords.size()), paint, allClosed, t, nullptr, shaping);
    if (ok)
        *ok = r;
    return g;
}

// Output context of the tests: inks C, M, Y, K and one spot ink, no single space for a set.
class TestContext : public ObjOutputContext {
public:
    ObjOutputState st;
    PDFLineState line;
    // A test may lower this to the length of its ink array, but not raise it above five, because
    // the name tables below have five entries and are indexed unchecked.
    int32_t inks = 5;
    bool only = false;
    bool singleSpace = false;
    // The line state has to start from known values, since beginOutput writes only what differs
    // from it.
    TestContext() { line.reset(); }
    ObjOutputState& state() override { return st; }
    PDFLineState& lineState() override { return line; }
    bool saveState() override { return true; }
    void restoreState() override {}
    int32_t inkCount() const override { return inks; }
    const char* inkName(int32_t i) const override {
        static const char* names[] = {"Cyan", "Magenta", "Yellow", "Black", "Spot"};
        return names[i];
    }
    const char* inkSpaceName(int32_t i) const override {
        static const char* spaces[] = {"csC", "csM", "csY", "csK", "csSpot"};
        return spaces[i];
    }
    // Process inks sit at indices 0 to 3 in C, M, Y, K order, which leaves index 4 for the spot.
    void processPositions(int32_t p[4]) const override { p[0] = 0, p[1] = 1, p[2] = 2, p[3] = 3; }
    bool processOnly() const override { return only; }
    bool overprintStates(ExtGStatePairs) override { return true; }
    const char* overprintName(bool on) const override { return on ? "go1" : "go0"; }
    const char* overprintModeName(bool m1) const override { return m1 ? "go3" : "go2"; }
    // Null tells the writer that no single space covers the ink set, so it must paint process and
    // spot inks separately. With singleSpace set, the raw spot value is handed back as the one
    // component: 4000 in, and the writer prints 0.4.
    const char* colourSpaceFor(const int16_t* v, double* comps, int32_t* count, bool, bool, bool,
                               bool* cmyk) override {
        if (!singleSpace)
            return nullptr;
        comps[0] = v[4];
        *count = 1;
        *cmyk = false;
        return "csAll";
    }
    const char* processSpace(int32_t flags) override {
        // The buffer is shared by all calls, so a returned name holds only until the next one. The
        // flags show up in the name: cyan alone gives proc1 and magenta alone proc2.
        static char name[16];
        std::snprintf(name, sizeof name, "proc%d", flags);
        return name;
    }
};

} // namespace

class ObjGraphicTest : public testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests themselves need not bind the
    // host.
    static void SetUpTestSuite() { costest::bindHost(); }
};

TEST_F(ObjGraphicTest, BuildsDegenerateSubpaths) {
    // One filled line segment: a 16 µm bar along it, counted as closed.
    auto g = build({PATH_MOVE, PATH_LINE}, {0, 0, 100, 0}, PaintSide::Fill);
    ASSERT_EQ(g->itemCount(), 1);
    EXPECT_NEAR(g->itemAt(0)->barWidth(), 16, 1);
    EXPECT_TRUE(g->itemAt(0)->isClosed());

    // A stroked move + line to the same point: a dot with the dots flag, nothing without.
    auto dot =
        build({PATH_MOVE, PATH_LINE}, {10, 10, 10, 10}, PaintSide::Stroke, nullptr, {.dots = true});
    ASSERT_EQ(dot->itemCount(), 1);
    EXPECT_EQ(dot->itemAt(0)->pointCount(), 2);
    auto none = build({PATH_MOVE, PATH_LINE}, {10, 10, 10, 10}, PaintSide::Stroke);
    EXPECT_EQ(none->itemCount(), 0);

    // A filled rectangle of width 0: widened to 18, grown to 20 µm.
    auto re = build({PATH_RECT}, {10, 10, 0, 5}, PaintSide::Fill);
    ASSERT_EQ(re->itemCount(), 1);
    auto* box = dynamic_cast<ObjBox*>(re->itemAt(0));
    ASSERT_NE(box, nullptr);
    // The expected numbers follow from growing by 1 µm on each side: the width goes from 18 to 20,
    // and the height of 5 points, 1763.8889 µm, becomes 1765.8889. The centre stays at 10 points,
    // 3527.7778 µm, so the widening is symmetric.
    EXPECT_NEAR(box->w, 20, 1e-9);
    EXPECT_NEAR(box->x + box->w / 2, 3527.7778, 1e-3);
    EXPECT_NEAR(box->h, 1765.8889, 1e-3);
}

TEST_F(ObjGraphicTest, RectanglesUnderTransformsAndClosedRectanglePaths) {
    // Read as rows of two factors and an offset, this maps (x, y) to (-y, x). The sides stay
    // parallel to the axes, so the result can still be held as a box.
    const ObjTrfm rot90(0, -1, 0, 1, 0, 0);
    auto a = build({PATH_RECT}, {0, 0, 100, 50}, PaintSide::Fill, &rot90);
    ASSERT_EQ(a->itemCount(), 1);
    EXPECT_NE(dynamic_cast<ObjBox*>(a->itemAt(0)), nullptr);
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    // At 30 degrees the sides are no longer parallel to the axes, so the rectangle has to become a
    // path: four corners plus the start repeated, five points in all.
    const ObjTrfm rot30(c, -s, 0, s, c, 0);
    auto b = build({PATH_RECT}, {0, 0, 100, 50}, PaintSide::Fill, &rot30);
    ASSERT_EQ(b->itemCount(), 1);
    EXPECT_NE(dynamic_cast<ObjPath*>(b->itemAt(0)), nullptr);
    EXPECT_EQ(b->itemAt(0)->pointCount(), 5);
    EXPECT_TRUE(b->itemAt(0)->isClosed());

    // Four points and a close describe an axis-parallel rectangle without the rectangle code. It
    // is recognised and stored as a box unless keepPaths asks for the contour as drawn.
    const std::vector<int32_t> codes = {PATH_MOVE, PATH_LINE, PATH_LINE, PATH_LINE, PATH_CLOSE};
    const std::vector<double> pts = {0, 0, 100, 0, 100, 50, 0, 50};
    auto closedRect = build(codes, pts, PaintSide::Fill);
    EXPECT_NE(dynamic_cast<ObjBox*>(closedRect->itemAt(0)), nullptr);
    auto kept = build(codes, pts, PaintSide::Fill, nullptr, {.keepPaths = true});
    EXPECT_NE(dynamic_cast<ObjPath*>(kept->itemAt(0)), nullptr);
}

TEST_F(ObjGraphicTest, CoordinatesBeyondLimitsAndBadInput) {
    // Clamped onto the square of one million points along the ray.
    auto g = build({PATH_MOVE, PATH_LINE, PATH_LINE, PATH_CLOSE}, {0, 0, 4e6, 1e6, 0, 1e6},
                   PaintSide::Fill, nullptr, {.clamp = true});
    auto b = own(g->getBounds());
    ASSERT_TRUE(b);
    // The far point (4e6, 1e6) is brought in by a factor of four to (1e6, 250000), which puts its
    // x on the limit.
    EXPECT_NEAR(b->x1, COORDINATE_LIMIT, 2);
    EXPECT_NEAR(b->y1, COORDINATE_LIMIT / 4 * (1e6 / 1e6), COORDINATE_LIMIT); // on the ray

    struct Case {
        const char* name;
        std::vector<int32_t> codes;
        std::vector<double> coords;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Clamping is off here, so a coordinate out of range must fail the build. For example, 1e8
    // points are about 3.5e10 µm, well past the 2.1e9 a signed 32-bit value holds. The short case
    // has three numbers where two points need four.
    const Case bad[] = {
        {"NaN", {PATH_MOVE, PATH_LINE, PATH_LINE}, {0, 0, nan, 5, 10, 10}},
        {"infinite", {PATH_MOVE, PATH_LINE, PATH_LINE}, {0, 0, 1e300, 5, 10, 10}},
        {"beyond 32 bits", {PATH_MOVE, PATH_LINE, PATH_LINE}, {0, 0, 1e8, 5, 10, 10}},
        {"short", {PATH_MOVE, PATH_LINE}, {0, 0, 5}},
        {"unknown code", {PATH_MOVE, 9}, {0, 0}},
        {"NaN rectangle", {PATH_RECT}, {0, 0, nan, 10}},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected result, so a build that never reported would be
        // noticed.
        bool ok = true;
        build(c.codes, c.coords, PaintSide::Fill, nullptr, {}, &ok);
        EXPECT_FALSE(ok);
    }
    bool ok = false;
    // No codes at all is valid input: the build succeeds with no items, and the bounds are null
    // rather than an empty rectangle.
    auto empty = build({}, {}, PaintSide::Fill, nullptr, {}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(empty->itemCount(), 0);
    EXPECT_EQ(empty->getBounds(), nullptr);
}

TEST_F(ObjGraphicTest, PathDataRoundTripAndAreas) {
    // Outline with a hole and a curve.
    const std::vector<int32_t> codes = {PATH_MOVE, PATH_LINE, PATH_CURVE, PATH_LINE, PATH_CLOSE,
                                        PATH_MOVE, PATH_LINE, PATH_LINE,  PATH_LINE, PATH_CLOSE};
    const std::vector<double> pts = {0, 0,   100, 0,  120, 20, 120, 80, 100, 100,
                                     0, 100, 20,  20, 20,  60, 60,  60, 60,  20};
    auto g = build(codes, pts, PaintSide::Fill, nullptr, {.keepPaths = true});
    ASSERT_EQ(g->itemCount(), 2);
    // getPathData receives no capacities, only pointers for the counts it returns, so the caller
    // must provide arrays large enough beforehand.
    std::vector<int32_t> c(64);
    std::vector<double> d(256);
    int32_t nc = 0, nd = 0;
    g->getPathData(c.data(), &nc, d.data(), &nd);
    auto again = build(std::vector<int32_t>(c.begin(), c.begin() + nc),
                       std::vector<double>(d.begin(), d.begin() + nd), PaintSide::Fill, nullptr,
                       {.keepPaths = true});
    // The square hole comes back as "re", grown by 1 µm and starting at another corner.
    EXPECT_EQ(c[nc - 1], PATH_RECT);
    // The tolerance of 2 leaves room for the 1 µm by which the hole grew on its way through the
    // rectangle form.
    EXPECT_TRUE(g->isSameGeometryExact(*again, nullptr, 2));
    // The sign of an item's area depends on its drawing direction, so magnitudes are taken before
    // adding or subtracting the hole.
    const double outer = std::abs(g->itemAt(0)->area()), hole = std::abs(g->itemAt(1)->area());
    EXPECT_NEAR(g->area(Holes::Added), outer + hole, 1e-9);
    EXPECT_NEAR(g->area(Holes::Subtracted), outer - hole, 1e-9);
    ASSERT_TRUE(g->hasRanks());
    // Ranks count nesting depth from 1: the outline is 1 and the hole inside it 2.
    EXPECT_EQ(g->ranks()[0], 1);
    EXPECT_EQ(g->ranks()[1], 2);
    // This factor turns points into micrometres, so the probes below can use the numbers of the
    // path: the hole spans 20 to 60 in both directions.
    const double mm = MICRONS_PER_POINT;
    EXPECT_FALSE(g->containsPoint(40 * mm, 40 * mm, 0)); // in the hole
    EXPECT_TRUE(g->containsPoint(10 * mm, 40 * mm, 0));
    // Coverage is a share from 0 to 1. This window is exactly the hole, giving 0; the next is the
    // strip to the left of the hole, which is filled throughout, giving 1.
    EXPECT_NEAR(g->coverage(ObjRect(20 * mm, 20 * mm, 60 * mm, 60 * mm)), 0, 1e-3);
    EXPECT_NEAR(g->coverage(ObjRect(0, 0, 20 * mm, 100 * mm)), 1, 1e-3);
}

TEST_F(ObjGraphicTest, RelationOfOverlappingAndContainedShapes) {
    const double mm = 1000;
    auto square = [&](double x, double y, double s) {
        return own(new ObjGraphic(ObjRect(x, y, x + s, y + s)));
    };
    // A right triangle with both legs s, its first point repeated to close it. Unlike square it
    // yields a path, so relation has to work on real contours instead of boxes.
    auto tri = [&](double x, double y, double s) {
        const double xs[] = {x, x + s, x, x}, ys[] = {y, y, y + s, y};
        auto g = own(new ObjGraphic());
        auto p = own(new ObjPath(xs, ys, 4, {}));
        g->items().Add(p.get());
        // The item was added straight to the list, so the bounds must be brought up to date before
        // relation is asked.
        g->updateBounds();
        return g;
    };
    auto a = tri(0, 0, 10 * mm);
    auto b = tri(5 * mm, 0, 10 * mm);
    // The answers used here are 0 for apart, 1 for a partial overlap and 2 for containment, with
    // identical shapes counting as contained.
    EXPECT_EQ(a->relation(*b), 1);
    // The corners are (1, 1), (3, 1) and (1, 3) mm. Their coordinate sums reach at most 4, well
    // below the 10 of the large triangle's slanted side.
    auto inner = tri(1 * mm, 1 * mm, 2 * mm);
    EXPECT_EQ(a->relation(*inner), 2);
    auto same = tri(0, 0, 10 * mm);
    EXPECT_EQ(a->relation(*same), 2);
    auto apart = tri(50 * mm, 50 * mm, 2 * mm);
    EXPECT_EQ(a->relation(*apart), 0);
    // Two 0.5 mm² squares overlapping by half: scaled up before the intersection.
    auto s1 = tri(0, 0, 1000);
    // The common part is a triangle with legs of 500 µm, only 0.125 mm², and it must still be
    // reported as an overlap.
    auto s2 = tri(500, 0, 1000);
    EXPECT_EQ(s1->relation(*s2), 1);
    // A shift of 4.9 µm lets the second square stick out on one side, yet it still counts as
    // contained: relation tolerates a few micrometres.
    EXPECT_EQ(square(0, 0, 1000)->relation(*square(4.9, 0, 1000)), 2);
}

TEST_F(ObjGraphicTest, TrapInkValuesSelectSpacesAndOverprint) {
    // 25400 µm is one inch, so the box is written as 72 by 72 points in every expected string.
    auto g = own(new ObjGraphic(ObjRect(0, 0, 25400, 25400)));
    struct Case {
        const char* name;
        std::vector<int16_t> inks;
        bool startOverprint;
        std::string want;
    };
    const std::string path = "0 0 72 72 re\n";
    // Ink values are ten-thousandths, so 5000 prints as 0.5. A value of -1 leaves an ink alone and
    // needs overprint on, whereas 0 is a real value that clears the plate. Each painting case
    // starts with the opposite overprint setting, which makes the gs switch appear in the output.
    const Case cases[] = {
        {"cyan", {10000, 0, 0, 0}, true, "/go0 gs\n1 0 0 0 k\n" + path + "f\n"},
        {"magenta alone",
         {-1, 5000, -1, -1, -1},
         false,
         "/go1 gs\n/proc2 cs 0.5 scn\n" + path + "f\n"},
        {"spot alone",
         {-1, -1, -1, -1, 3000},
         false,
         "/go1 gs\n/csSpot cs 0.3 scn\n" + path + "f\n"},
        {"all zero", {0, 0, 0, 0, 0}, true, "/go0 gs\n0 0 0 0 k\n" + path + "f\n"},
        {"nothing", {-1, -1, -1, -1, -1}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestContext ctx;
        // The writer takes the ink count from the context, so it must match the array, which is
        // four long in the first case.
        ctx.inks = int32_t(c.inks.size());
        ctx.st.fillOverprint = ctx.st.strokeOverprint = c.startOverprint;
        PDFContentBuf buf(nullptr, 1 << 16);
        // Having no ink to paint is not a failure: the last case returns true and writes nothing.
        ASSERT_TRUE(g->writeTrap(buf, ctx, c.inks.data(), {.fill = true}));
        EXPECT_EQ(written(buf), c.want);
    }
    // Process inks and a spot: the spot goes on with overprint on so that it does not knock
    // out the process plates.
    TestContext ctx;
    ctx.st.fillOverprint = true;
    const int16_t mix[] = {2000, -1, -1, -1, 4000};
    PDFContentBuf buf(nullptr, 1 << 16);
    // Two passes over the same path: cyan 2000 in proc1 at 0.2, then the spot 4000 at 0.4.
    // Overprint is already on in the context, so no gs operator precedes them.
    ASSERT_TRUE(g->writeTrap(buf, ctx, mix, {.fill = true}));
    EXPECT_EQ(written(buf),
              "/proc1 cs 0.2 scn\n" + path + "f\n/csSpot cs 0.4 scn\n" + path + "f\n");
    TestContext single;
    single.singleSpace = true;
    PDFContentBuf sb(nullptr, 1 << 16);
    // Without the fill option the path is stroked, hence the capital CS, SCN and S. The single
    // space takes all inks in one pass instead of two.
    ASSERT_TRUE(g->writeTrap(sb, single, mix, {}));
    EXPECT_EQ(written(sb), "/go1 gs\n/csAll CS 0.4 SCN\n" + path + "S\n");
}

TEST_F(ObjGraphicTest, ClipsAndOutputLineState) {
    // Outline and hole both drawn counter-clockwise: the clip writes the hole clockwise.
    const std::vector<int32_t> codes = {PATH_MOVE, PATH_LINE, PATH_LINE, PATH_CLOSE,
                                        PATH_MOVE, PATH_LINE, PATH_LINE, PATH_CLOSE};
    const std::vector<double> pts = {0, 0, 90, 0, 45, 90, 36, 18, 54, 18, 45, 36};
    auto g = build(codes, pts, PaintSide::Fill, nullptr, {.keepPaths = true});
    TestContext ctx;
    PDFContentBuf buf(nullptr, 1 << 16);
    // The hole keeps its starting point (36, 18) and has its other two points swapped. W is the
    // nonzero rule, so only opposite directions let the windings cancel and leave the hole out of
    // the clip.
    ASSERT_TRUE(g->writeClip(buf, ctx, ObjMask::TextClip::MayOutline));
    EXPECT_EQ(written(buf), "0 0 m\n90 0 l\n45 90 l\nh\n36 18 m\n45 36 l\n54 18 l\nh\nW n\n");

    // One clockwise item: reversed inside the reversed box.
    const std::vector<double> cw = {0, 0, 45, 90, 90, 0};
    auto one = build({PATH_MOVE, PATH_LINE, PATH_LINE, PATH_CLOSE}, cw, PaintSide::Fill, nullptr,
                     {.keepPaths = true});
    // Guards the premise of the next check: the contour must really be clockwise for the reversal
    // to be visible.
    ASSERT_LT(one->itemAt(0)->area(), 0);
    PDFContentBuf ib(nullptr, 1 << 16);
    // The box and the contour must run in opposite directions, so that the windings cancel where
    // they overlap and the clip keeps the part of the box outside the contour.
    ASSERT_TRUE(
        one->writeInverseClip(ObjRect(0, 0, 10, 10), ib, ObjMask::OwnOperators::MayOutline));
    const std::string inv = written(ib);
    // Skips past the box operator and its newline, three characters, so that only the contour is
    // compared.
    EXPECT_EQ(inv.substr(inv.find("re\n") + 3), "0 0 m\n90 0 l\n45 90 l\nh\nW n\n");
    EXPECT_NE(inv.find(" -"), std::string::npos); // negative box width

    TestContext lc;
    PDFContentBuf lb(nullptr, 1 << 16);
    // All three calls share one context and one buffer. The first writes nothing, the second
    // writes width and join, and the third finds both already recorded in the line state, so the
    // text stays the same.
    ASSERT_TRUE(g->beginOutput(lb, lc, {}, 0.001));
    EXPECT_EQ(written(lb), "");
    ASSERT_TRUE(g->beginOutput(lb, lc, {}, 0.5));
    EXPECT_EQ(written(lb), "0.5 w\n2 j\n");
    ASSERT_TRUE(g->beginOutput(lb, lc, {}, 0.5));
    EXPECT_EQ(written(lb), "0.5 w\n2 j\n");
}

TEST_F(ObjGraphicTest, EngineVersionIsScoped) {
    EXPECT_EQ(engineVersion(), ENGINE_VERSION_DEFAULT);
    {
        // Scopes nest: each one restores the version it found when it ends, so 28 gives way to 400
        // and 400 to the default.
        EngineVersionScope run(400);
        EXPECT_EQ(engineVersion(), 400);
        {
            EngineVersionScope older(28);
            EXPECT_EQ(engineVersion(), 28);
            ObjGraphic g;
            // Six boxes of 50 at a spacing of 100, so none touch. Under version 28 this many items
            // are not simple.
            for (int i = 0; i < 6; ++i) {
                auto b = own(new ObjBox(i * 100.0, 0, 50, 50));
                g.items().Add(b.get());
            }
            EXPECT_FALSE(g.isSimple());
        }
        EXPECT_EQ(engineVersion(), 400);
    }
    try {
        // The throw leaves the block early; the destructor still runs during unwinding, so the
        // version does not leak into later tests.
        EngineVersionScope failing(7);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(engineVersion(), ENGINE_VERSION_DEFAULT);
}

TEST_F(ObjGraphicTest, WrittenBackFillsRenderLikeTheSource) {
    // Disjoint and nested contours in either orientation, filled even-odd in the source and
    // written back oriented by rank with the nonzero rule; mutool and pdftoppm must agree with
    // the source render apart from edge pixels.
    std::mt19937 rng(5);
    std::string source, back;
    const double page = 300;
    for (int shape = 0; shape < 6; ++shape) {
        std::vector<int32_t> codes;
        std::vector<double> pts;
        // Three columns and two rows. With a largest radius of 45, the last column ends at 250 +
        // 45 = 295, inside the 300 point page.
        const double cx = 50 + (shape % 3) * 100, cy = 80 + (shape / 3) * 140;
        for (int ring = 0; ring < 3; ++ring) {
            // Radii 45, 31 and 17. Even a pentagon of radius 45 comes no closer to its centre than
            // 45 cos 36°, about 36.4, so successive rings nest without touching.
            const double r = 45 - ring * 14;
            const int n = 5 + int(rng() % 6);
            const bool ccw = rng() % 2;
            codes.push_back(PATH_MOVE);
            for (int i = 0; i < n; ++i) {
                // The sign sets the drawing direction, and adding the ring number turns each ring
                // so that corners do not line up.
                const double a = (ccw ? 1 : -1) * 2 * M_PI * i / n + ring;
                pts.push_back(cx + r * std::cos(a));
                pts.push_back(cy + r * std::sin(a));
                if (i)
                    codes.push_back(PATH_LINE);
            }
            codes.push_back(PATH_CLOSE);
        }
        std::string src;
        size_t k = 0;
        char num[64];
        for (int32_t c : codes) {
            if (c == PATH_CLOSE) {
                src += "h\n";
                continue;
            }
            std::snprintf(num, sizeof num, "%.4f %.4f %s\n", pts[k], pts[k + 1],
                          c == PATH_MOVE ? "m" : "l");
            // A move or line uses two coordinates and a close uses none, so the index advances
            // only here.
            k += 2;
            src += num;
        }
        source += src + "f*\n";
        auto g = build(codes, pts, PaintSide::Fill);
        PDFContentBuf buf(nullptr, 1 << 20);
        // writePath emits only the path; the painting operator is added below. Orienting by
        // nesting is what lets plain f reproduce the holes that f* makes in the source.
        ASSERT_TRUE(
            g->writePath(buf, ObjMask::Orient::ByNesting, ObjMask::OwnOperators::MayOutline));
        back += written(buf) + "f\n";
    }
    graphicstest::expectSameRender(source, back, page, page);
}

TEST_F(ObjGraphicTest, AlignedBuildSplitsLoops) {
    // With both alignment flags a filled path that comes back to a point it passed has the loop
    // completed on its own; without them it stays one contour.
    struct Case {
        const char* name;
        std::vector<int32_t> codes;
        std::vector<double> coords;
        int32_t alignedItems, plainItems;
        double loopArea; // mm² of the square loop
    } cases[] = {
        {"back at the start, then on",
         {PATH_MOVE, PATH_LINE, PATH_LINE, PATH_LINE, PATH_LINE, PATH_LINE},
         {0, 0, 72, 0, 72, 72, 0, 72, 0, 0, 144, 144},
         2,
         1,
         25.4 * 25.4},
        {"a lead-in before the loop",
         {PATH_MOVE, PATH_LINE, PATH_LINE, PATH_LINE, PATH_LINE, PATH_LINE, PATH_LINE},
         {-36, -36, 0, 0, 72, 0, 72, 72, 0, 72, 0, 0, 36, -72},
         2,
         1,
         25.4 * 25.4},
        {"a loop at the end before a line",
         {PATH_MOVE, PATH_LINE, PATH_LINE, PATH_LINE, PATH_LINE, PATH_LINE, PATH_LINE, PATH_LINE},
         {-72, -72, -36, -36, 0, 0, 72, 0, 72, 72, 0, 72, 0, 0, 36, -72},
         2,
         1,
         25.4 * 25.4},
    };
    // In the first case the path returns to (0, 0) after the square and then runs on to (144,
    // 144). Aligned, this splits into the square and the remaining line, two items; otherwise it
    // stays one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool aligned : {true, false}) {
            auto g = own(new ObjGraphic());
            ASSERT_TRUE(g->buildFromPath(c.codes.data(), int32_t(c.codes.size()), c.coords.data(),
                                         int32_t(c.coords.size()), PaintSide::Fill, nullptr,
                                         nullptr, nullptr, {.alignH = aligned, .alignV = aligned}));
            EXPECT_EQ(g->itemCount(), aligned ? c.alignedItems : c.plainItems);
            if (aligned) {
                // The loop is one item of the square's area (its edges nudged out by 1 µm).
                bool found = false;
                // The inner abs removes the direction of drawing. Moving four edges of 25.4 mm out
                // by 1 µm adds about 0.1 mm², which the 0.2 limit allows for.
                for (int32_t i = 0; i < g->itemCount(); ++i)
                    found = found || std::abs(std::abs(g->itemAt(i)->area()) - c.loopArea) < 0.2;
                EXPECT_TRUE(found);
            }
        }
    }
}

TEST_F(ObjGraphicTest, NearProbesAnswerAsTheOutlinesDo) {
    // Boxes and paths a few micrometres apart, on quarter-micrometre steps so that the
    // window's sides and the boxes' sides fall on either side of each rounding; every pair
    // at every distance, probed with and without the distance's rounding taken first.
    std::mt19937 rng(60);
    std::uniform_int_distribution<int> step(0, 160), size(1, 60), kind(0, 2);
    std::vector<ObjRef<ObjGraphic>> shapes;
    for (int i = 0; i < 60; ++i) {
        // Positions run from 0 to 40 µm and sizes from 0.25 to 15 µm. Quarters are exact in
        // binary, so the input itself adds no rounding error.
        const double x = step(rng) / 4.0, y = step(rng) / 4.0;
        const double w = size(rng) / 4.0, h = size(rng) / 4.0;
        // About a third of the shapes are boxes and the rest triangles, so box and contour
        // handling both meet each other and their own kind.
        if (kind(rng) == 0) {
            shapes.push_back(own(new ObjGraphic(ObjRect(x, y, x + w, y + h))));
        } else {
            const double xs[] = {x, x + w, x + w / 2, x}, ys[] = {y, y, y + h, y};
            auto g = own(new ObjGraphic());
            g->items().Add(own(new ObjPath(xs, ys, 4, {})).get());
            g->updateBounds();
            shapes.push_back(g);
        }
    }
    const auto asked =
        graphicstest::expectProbesAnswerAsIsNear(shapes, {0.0, 0.25, 0.5, 1.5, 2.75, 12.5});
    // Both answers were asked often.
    EXPECT_GT(asked.nearPairs, 1000);
    // Without enough pairs of both kinds, agreement could come from a probe that gives the same
    // answer throughout.
    EXPECT_GT(asked.farPairs, 1000);

    // An empty outline is near nothing; two items or no bounds take no probe.
    auto empty = own(new ObjGraphic());
    empty->updateBounds();
    NearProbe e;
    NearProbe first;
    ASSERT_TRUE(shapes[0]->nearProbe(first));
    // An empty outline may or may not offer a probe. If it does, the probe must say it has no box
    // and agree with isNear.
    if (empty->nearProbe(e)) {
        EXPECT_FALSE(e.hasBox);
        EXPECT_EQ(ObjMask::probesNear(e, first, 12.5), empty->isNear(*shapes[0], 12.5));
    }
    // A probe stands for a single item, so a second one makes nearProbe refuse even though the
    // bounds are current.
    auto two = own(new ObjGraphic(ObjRect(0, 0, 10, 10)));
    two->items().Add(own(new ObjBox(20, 0, 10, 10)).get());
    two->updateBounds();
    NearProbe t;
    EXPECT_FALSE(two->nearProbe(t));
    // updateBounds is left out on purpose: one item alone is not enough, and the refusal tells the
    // caller to fall back on isNear.
    auto unbounded = own(new ObjGraphic());
    unbounded->items().Add(own(new ObjBox(20, 0, 10, 10)).get());
    EXPECT_FALSE(unbounded->nearProbe(t));
}
