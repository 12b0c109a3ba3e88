// The object model's page graphics: areas from paths under matrices, their booleans, inward
// and outward offsets and 1-bit masks against exact geometry; text outlines of an embedded font.
#include "graphics/obj_page_graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "base/any_info.h"
#include "graphics/support/simple_font_dict.h"
#include "pdf/content/pdf_text_state.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/fonts/support/font_test_support.h"

namespace fs = std::filesystem;
using namespace costest;

namespace {

PagePath rectPath(double x, double y, double w, double h) {
    PagePath p;
    p.kinds = {6};
    p.coords = {x, y, w, h};
    return p;
}

// A five-pointed star drawn in one stroke (the middle pentagon is filled twice).
PagePath starPath(double cx, double cy, double r) {
    PagePath p;
    for (int i = 0; i < 5; ++i) {
        const double a = M_PI / 2 + i * 4 * M_PI / 5;
        p.kinds.push_back(i == 0 ? 0 : 1);
        p.coords.push_back(cx + r * std::cos(a));
        p.coords.push_back(cy + r * std::sin(a));
    }
    p.kinds.push_back(5);
    return p;
}

void expectBounds(const PageArea& a, double x0, double y0, double x1, double y1, double tol) {
    double b[4];
    ASSERT_TRUE(a.bounds(b));
    EXPECT_NEAR(b[0], x0, tol);
    EXPECT_NEAR(b[1], y0, tol);
    EXPECT_NEAR(b[2], x1, tol);
    EXPECT_NEAR(b[3], y1, tol);
}

class ObjPageGraphicsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bindHost(); }
    ObjPageGraphics g;
};

} // namespace

TEST_F(ObjPageGraphicsTest, AreasFollowTheirMatricesAndWriteBackAsPaths) {
    const double m[6] = {2, 0, 0, 3, 100, 50};
    std::unique_ptr<PageArea> a =
        g.areaOfPath(rectPath(10, 10, 20, 10), m, PageGraphics::FillRule::NonZero);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->isEmpty());
    expectBounds(*a, 120, 80, 160, 110, 0.01);
    EXPECT_NEAR(a->area(), 40 * 30, 1);
    PagePath back;
    AnyInfo info;
    ASSERT_TRUE(a->toPath(back, &info));
    std::unique_ptr<PageArea> again = g.areaOfPath(back, nullptr, PageGraphics::FillRule::NonZero);
    ASSERT_TRUE(again);
    EXPECT_NEAR(again->area(), 1200, 1);

    // The star filled nonzero holds its pentagon, even-odd leaves it out.
    std::unique_ptr<PageArea> nz =
        g.areaOfPath(starPath(0, 0, 100), nullptr, PageGraphics::FillRule::NonZero);
    std::unique_ptr<PageArea> eo =
        g.areaOfPath(starPath(0, 0, 100), nullptr, PageGraphics::FillRule::EvenOdd);
    ASSERT_TRUE(nz && eo);
    EXPECT_GT(nz->area(), eo->area() + 1000);
    // Its oriented outline fills alike under the nonzero rule.
    ASSERT_TRUE(eo->toPath(back, &info));
    std::unique_ptr<PageArea> eoBack = g.areaOfPath(back, nullptr, PageGraphics::FillRule::NonZero);
    ASSERT_TRUE(eoBack);
    EXPECT_NEAR(eoBack->area(), eo->area(), 0.01 * eo->area());

    // Empty and broken paths.
    std::unique_ptr<PageArea> empty =
        g.areaOfPath(PagePath(), nullptr, PageGraphics::FillRule::NonZero);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    double b[4];
    EXPECT_FALSE(empty->bounds(b));
    PagePath bad = rectPath(0, 0, std::nan(""), 10);
    EXPECT_FALSE(g.areaOfPath(bad, nullptr, PageGraphics::FillRule::NonZero));
    EXPECT_EQ(info.count(), 0);
}

TEST_F(ObjPageGraphicsTest, BooleansAndOffsetsMatchTheGeometry) {
    using Way = PageGraphics::OffsetWay;
    using Corners = PageGraphics::Corners;
    std::unique_ptr<PageArea> a =
        g.areaOfPath(rectPath(0, 0, 10, 10), nullptr, PageGraphics::FillRule::NonZero);
    std::unique_ptr<PageArea> b =
        g.areaOfPath(rectPath(5, 5, 10, 10), nullptr, PageGraphics::FillRule::NonZero);
    struct Case {
        PageGraphics::Combine op;
        double area;
    };
    for (const Case& c : {Case{PageGraphics::kUnion, 175}, Case{PageGraphics::kIntersect, 25},
                          Case{PageGraphics::kSubtract, 75}}) {
        SCOPED_TRACE(int(c.op));
        std::unique_ptr<PageArea> r;
        ASSERT_EQ(g.combine(*a, *b, c.op, r), 0);
        ASSERT_TRUE(r);
        EXPECT_NEAR(r->area(), c.area, 0.003 * c.area);
    }
    // Apart: nothing in common; an empty operand is no question for the kernel.
    std::unique_ptr<PageArea> far =
        g.areaOfRect(std::array<double, 4>{50, 50, 60, 60}.data(), nullptr);
    std::unique_ptr<PageArea> r;
    EXPECT_EQ(g.combine(*a, *far, PageGraphics::kIntersect, r), 0);
    EXPECT_FALSE(r);
    std::unique_ptr<PageArea> none =
        g.areaOfPath(PagePath(), nullptr, PageGraphics::FillRule::NonZero);
    ASSERT_EQ(g.combine(*a, *none, PageGraphics::kSubtract, r), 0);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->area(), 100, 0.3);

    // Micrometre coordinates: a few of them apart from the exact figures.
    // A 10 point square shrunk by 0.1 keeps its centre; grown with mitres by 1 it is 12 wide.
    ASSERT_EQ(g.offset(*a, 0.1, Way::Shrink, Corners::Round, r), 0);
    ASSERT_TRUE(r);
    expectBounds(*r, 0.1, 0.1, 9.9, 9.9, 0.01);
    EXPECT_NEAR(r->area(), 9.8 * 9.8, 0.3);
    ASSERT_EQ(g.offset(*a, 1, Way::Grow, Corners::Mitred, r), 0);
    ASSERT_TRUE(r);
    expectBounds(*r, -1, -1, 11, 11, 0.01);
    EXPECT_NEAR(r->area(), 144, 0.4);
    // Shrunk by more than half its width nothing is left.
    ASSERT_EQ(g.offset(*a, 6, Way::Shrink, Corners::Round, r), 0);
    EXPECT_FALSE(r);
}

TEST_F(ObjPageGraphicsTest, MasksHoldThePixelsWhoseCentresTheAreaCovers) {
    struct Case {
        double x, y, w, h, dpi;
    };
    for (const Case& c : {Case{10, 20, 3, 3, 72}, Case{10.3, 20.6, 3.1, 2.2, 300},
                          Case{-5.25, 7.1, 0.9, 4.4, 600}}) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.dpi);
        std::unique_ptr<PageArea> a =
            g.areaOfPath(rectPath(c.x, c.y, c.w, c.h), nullptr, PageGraphics::FillRule::NonZero);
        ASSERT_TRUE(a);
        PageMaskBits bits;
        ASSERT_EQ(g.rasterize(*a, c.dpi, bits), 0);
        const double s = 72 / c.dpi;
        // Pixel columns i with centre (i + 0.5) s inside [x, x + w].
        const int i0 = int(std::ceil(c.x / s - 0.5)), i1 = int(std::floor((c.x + c.w) / s - 0.5));
        const int j0 = int(std::ceil(c.y / s - 0.5)), j1 = int(std::floor((c.y + c.h) / s - 0.5));
        EXPECT_EQ(bits.x0, i0);
        EXPECT_EQ(bits.y0, j0);
        EXPECT_EQ(bits.width, i1 - i0 + 1);
        EXPECT_EQ(bits.height, j1 - j0 + 1);
        const int stride = (bits.width + 7) / 8;
        ASSERT_EQ(int(bits.rows.size()), stride * bits.height);
        for (int y = 0; y < bits.height; ++y)
            for (int x = 0; x < bits.width; ++x)
                EXPECT_TRUE(bits.rows[size_t(y * stride + x / 8)] & (0x80 >> (x % 8)))
                    << x << "," << y;
    }
    // A triangle: the top row is narrower than the bottom one.
    PagePath tri;
    tri.kinds = {0, 1, 1, 5};
    tri.coords = {0, 0, 20, 0, 0, 20};
    std::unique_ptr<PageArea> t = g.areaOfPath(tri, nullptr, PageGraphics::FillRule::NonZero);
    PageMaskBits bits;
    ASSERT_EQ(g.rasterize(*t, 72, bits), 0);
    ASSERT_EQ(bits.height, 20);
    const int stride = (bits.width + 7) / 8;
    auto count = [&](int row) {
        int n = 0;
        for (int k = 0; k < stride; ++k)
            n += __builtin_popcount(bits.rows[size_t(row * stride + k)]);
        return n;
    };
    EXPECT_LT(count(0), count(bits.height - 1));
    EXPECT_NE(g.rasterize(*t, 0, bits), 0);
}

TEST_F(ObjPageGraphicsTest, TextOutlinesOfAnEmbeddedFont) {
    const char* file = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
    if (!fs::exists(file))
        GTEST_SKIP() << file;
    TestDoc d(1);
    fonttest::FontDict f(d.cos(), "Type1", "EmbedMe");
    graphicstest::describeSimpleFont(d.cos(), f);
    PDFFont font(ASAtomFromString("F1"), f.dict);
    ASSERT_TRUE(font.embedFontFile(file));
    AnyInfo info;
    std::unique_ptr<TextOutliner> t = g.newTextOutliner(&info, nullptr, nullptr);
    ASSERT_TRUE(t->hasOutlines(&font));
    PDFTextState s;
    s.setFont(20, &font);
    const double tm[6] = {1, 0, 0, 1, 100, 200};
    s.setMatrix(tm);
    ASSERT_TRUE(t->begin(s, reinterpret_cast<const unsigned char*>("HH"), 2));
    std::unique_ptr<PageArea> one = t->outline();
    ASSERT_TRUE(one);
    double b[4];
    ASSERT_TRUE(one->bounds(b));
    EXPECT_GT(b[0], 100);
    EXPECT_LT(b[2], 100 + 2 * 20);
    EXPECT_GT(b[1], 199);
    EXPECT_LT(b[3], 200 + 20);

    // A second string of the block and a matrix applied after the text's own.
    PDFTextState s2 = s;
    const double tm2[6] = {1, 0, 0, 1, 100, 150};
    s2.setMatrix(tm2);
    ASSERT_TRUE(t->begin(s, reinterpret_cast<const unsigned char*>("HH"), 2));
    ASSERT_TRUE(t->append(s2, reinterpret_cast<const unsigned char*>("HH"), 2));
    const double twice[6] = {2, 0, 0, 2, 0, 0};
    t->transform(twice);
    std::unique_ptr<PageArea> two = t->outline();
    ASSERT_TRUE(two);
    EXPECT_NEAR(two->area(), 2 * 4 * one->area(), 0.02 * two->area());

    // Spaces give no outline; an unknown font no text.
    ASSERT_TRUE(t->begin(s, reinterpret_cast<const unsigned char*>("  "), 2));
    EXPECT_TRUE(t->hasAllGlyphs());
    EXPECT_FALSE(t->outline());
    PDFFont broken(ASAtomFromString("F2"), fonttest::FontDict(d.cos(), "Type1", "NoSuchFont").dict);
    EXPECT_FALSE(t->hasOutlines(&broken));
    s.setFont(20, &broken);
    EXPECT_FALSE(t->begin(s, reinterpret_cast<const unsigned char*>("HH"), 2));
    EXPECT_FALSE(t->hasAllGlyphs());
    EXPECT_FALSE(t->outline());
}

// Type 3 glyph procedures give outlines as the program fonts' glyphs do: filled and stroked
// paths by their geometry, a name without a procedure as an empty glyph; a procedure that may
// not set its colour leaves the text without an outline.
TEST_F(ObjPageGraphicsTest, TextOutlinesOfAType3Font) {
    TestDoc d(1);
    CosDoc c = d.cos();
    CosObj dict =
        graphicstest::type3Font(c, 600,
                                {{"square", "600 0 0 0 500 500 d1 0 0 500 500 re f"},
                                 {"bar", "600 0 0 0 500 500 d1 100 w 0 250 m 500 250 l S"},
                                 {"blank", ""},
                                 {"coloured", "600 0 0 0 500 500 d0 1 0 0 rg 0 0 500 500 re f"}});
    PDFFont font(ASAtomFromString("T3"), dict);
    AnyInfo info;
    std::unique_ptr<TextOutliner> t = g.newTextOutliner(&info, nullptr, nullptr);
    ASSERT_TRUE(t->hasOutlines(&font));
    PDFTextState s;
    s.setFont(20, &font);
    const double tm[6] = {1, 0, 0, 1, 100, 200};
    s.setMatrix(tm);
    struct Case {
        const char* text;
        bool all;
        double area;      // square points; 0: no outline
        double bounds[4]; // when there is one
    };
    // At 20 points a glyph unit is 0.02 points: the square is 10 wide, the bar 10 by 2, the
    // advance 12.
    const Case cases[] = {
        {"A", true, 100, {100, 200, 110, 210}},
        {"AB", true, 120, {100, 200, 122, 210}},
        {"CB", true, 20, {112, 204, 122, 206}},
        {"C", true, 0, {}},
        {"AD", false, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const auto* bytes = reinterpret_cast<const unsigned char*>(k.text);
        ASSERT_TRUE(t->begin(s, bytes, int(std::strlen(k.text))));
        EXPECT_EQ(t->hasAllGlyphs(), k.all);
        std::unique_ptr<PageArea> a = t->outline();
        if (k.area == 0) {
            EXPECT_FALSE(a);
            continue;
        }
        ASSERT_TRUE(a);
        EXPECT_NEAR(a->area(), k.area, 0.01 * k.area);
        expectBounds(*a, k.bounds[0], k.bounds[1], k.bounds[2], k.bounds[3], 0.02);
    }
    EXPECT_EQ(info.count(), 0);
}

// An outline that does not fit the most of the scratch buffer it may take is refused with
// error 4 (the limit lowered from 640 MiB for the test); a mask beyond it is refused alike.
TEST_F(ObjPageGraphicsTest, OutlinesAndMasksBeyondTheScratchLimitAreRefused) {
    PagePath ring;
    for (int i = 0; i < 3000; ++i) {
        const double a = 2 * M_PI * i / 3000;
        ring.kinds.push_back(i == 0 ? 0 : 1);
        ring.coords.push_back(300 + 200 * std::cos(a));
        ring.coords.push_back(300 + 200 * std::sin(a));
    }
    ring.kinds.push_back(5);
    std::unique_ptr<PageArea> a = g.areaOfPath(ring, nullptr, PageGraphics::FillRule::NonZero);
    ASSERT_TRUE(a);
    ASSERT_GT(a->pointCount(), 2900);
    struct Limit {
        int64_t bytes;
        bool fits;
    };
    for (const Limit& l : {Limit{16384, false}, Limit{1 << 20, true}}) {
        SCOPED_TRACE(l.bytes);
        const int64_t previous = limitPathBufferForTest(l.bytes);
        PagePath back;
        AnyInfo info;
        const bool ok = a->toPath(back, &info);
        limitPathBufferForTest(previous);
        EXPECT_EQ(ok, l.fits);
        if (l.fits) {
            EXPECT_EQ(info.count(), 0);
            std::unique_ptr<PageArea> again =
                g.areaOfPath(back, nullptr, PageGraphics::FillRule::NonZero);
            ASSERT_TRUE(again);
            EXPECT_NEAR(again->area(), a->area(), 1e-4 * a->area());
            continue;
        }
        ASSERT_EQ(info.count(), 1);
        int severity = 0;
        uint16_t code = 0;
        info.getMessage(0, &severity, &code);
        EXPECT_EQ(code, 4);
        EXPECT_EQ(severity, kInfoError);
    }
    // A 10,000 point square at 5,000 dpi would need 60 GB of mask rows.
    std::unique_ptr<PageArea> huge =
        g.areaOfPath(rectPath(0, 0, 10000, 10000), nullptr, PageGraphics::FillRule::NonZero);
    ASSERT_TRUE(huge);
    PageMaskBits bits;
    EXPECT_EQ(g.rasterize(*huge, 5000, bits), 1);
    EXPECT_TRUE(bits.rows.empty());
}
