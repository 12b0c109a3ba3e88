/*
 * Checks strokes of paths from construction to written PDF operators: bounds, hit and distance
 * answers, outlines, splitting and the choice between a native stroke and a filled outline. Each
 * test builds a path in points, turns it into a graphic in micrometres and wraps that in a stroke
 * together with a line state. Outlines are compared with GEOS buffers of the same lines, and
 * written content with exact text or with a rendering of the other form. Much depends on call
 * order: bounds and outlines exist once they have been asked for, and the output context remembers
 * the line state from one write to the next.
 */
#include "graphics/obj_stroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/obj_list.h"
#include "base/obj_rect.h"
#include "base/obj_trfm.h"
#include "graphics/engine_version.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_output_context.h"
#include "graphics/support/graphic_rings.h"
#include "graphics/support/graphics_render.h"
#include "graphics/support/output_context.h"
#include "pdf/content/pdf_gstate.h"
#include "pdf/cos/pdf_content_buf.h"
#include "pdf/cos/support/cos_host.h"

using namespace graphicstest;

namespace {

// Micrometres per point, about 352.78. Paths, line widths and dashes are given in points while
// bounds, distances and transforms are in micrometres, so expected values pass through this
// factor; 7.2 pt gives exactly 2540.
constexpr double kUm = 25400.0 / 72;

using Closure = ObjStroke::PathClosure;
using Subpaths = ObjStroke::Subpaths;

// Adopts the pointer without taking a further reference, for objects fresh from new and for
// results such as toGraphic's that the caller has to release. A null pointer gives an empty
// reference, which the tests read as false.
template <class T>
ObjRef<T> own(T* p) {
    return ObjRef<T>::adopt(p);
}

// A stroked path (points) as the content parser builds it; the points of every subpath are
// also kept in micrometres for the oracle.
struct Path {
    // One code per operator, but coordinates for moves and lines alone: a close adds a code and no
    // numbers, so the two vectors can't be walked in step.
    std::vector<int32_t> codes;
    std::vector<double> coords;
    std::string content;
    Rings lines;
    // Starts a new ring in lines, so a path has to begin with a move: line and close both work on
    // the last ring and would touch an empty vector without one.
    void move(double x, double y) {
        add(PATH_MOVE, x, y, "m");
        lines.push_back({{x * kUm, y * kUm}});
    }
    void line(double x, double y) {
        add(PATH_LINE, x, y, "l");
        lines.back().push_back({x * kUm, y * kUm});
    }
    // GEOS gets plain point lists, so closing is expressed there by repeating the first point. The
    // graphic gets the close code instead and no extra point.
    void close() {
        codes.push_back(PATH_CLOSE);
        content += "h\n";
        lines.back().push_back(lines.back().front());
    }
    void add(int32_t c, double x, double y, const char* op) {
        codes.push_back(c);
        coords.push_back(x);
        coords.push_back(y);
        char t[80];
        std::snprintf(t, sizeof t, "%g %g %s\n", x, y, op);
        content += t;
    }
    // Needs at least one point, since the first is read unconditionally. Calling it again on the
    // same path adds another subpath, which is how the tests get graphics of several items.
    void polyline(std::vector<std::pair<double, double>> pts, bool closed) {
        move(pts[0].first, pts[0].second);
        for (size_t i = 1; i < pts.size(); ++i)
            line(pts[i].first, pts[i].second);
        if (closed)
            close();
    }
    // Builds a new graphic at each call and updates its bounds, so that the tests can read them
    // straight away. Only the codes and the coordinates in points go in; the micrometre rings stay
    // behind as an independent reference.
    ObjRef<ObjGraphic> graphic(bool* allClosed = nullptr) const {
        auto g = own(new ObjGraphic());
        g->buildFromPath(codes.data(), int32_t(codes.size()), coords.data(), int32_t(coords.size()),
                         PaintSide::Stroke, allClosed, nullptr, nullptr, {});
        g->updateBounds();
        return g;
    }
};

// Cap and join take the PDF codes: 0 butt, 1 round, 2 square for caps and 0 mitre, 1 round, 2
// bevel for joins. An empty dash vector means a solid line.
PDFLineState lineState(double width, int cap, int join, double miter, std::vector<double> dash = {},
                       double phase = 0) {
    PDFLineState s;
    s.reset();
    s.width = width;
    s.cap = int16_t(cap);
    s.join = int16_t(join);
    // The limit is 16.16 fixed point, so 2.5 becomes 163840. Rounding rather than truncating keeps
    // a limit such as 1.4 at the nearest value that can be stored.
    s.miterLimit = ASFixed(std::lround(miter * 65536));
    s.setDash(phase, int(dash.size()), dash.data());
    s.unsetMask = 0;
    return s;
}

// Takes the total number of bytes written as the length of the data in memory, so the buffer must
// be large enough to still hold everything. Reading doesn't empty it: a second call returns the
// earlier text too.
std::string written(const PDFContentBuf& b) {
    return std::string(b.data(), size_t(b.totalWritten()));
}

// Black, written once per painting mode.
class Black : public ObjLayerColor {
public:
    // The side shows which way a stroke went out: an outline is painted as a fill and starts with
    // the lower-case operator, a native stroke with the upper-case one. Tests below tell the two
    // apart by these first bytes.
    bool writeColor(PDFContentBuf& buffer, ObjOutputContext&, PaintSide side, int32_t,
                    int32_t) override {
        return buffer.Write(side == PaintSide::Fill ? "0 g\n" : "0 G\n");
    }
};

} // namespace

class ObjStrokeTest : public testing::Test {
protected:
    // Runs once before whichever test of the suite comes first, so that a single test can also be
    // run alone.
    static void SetUpTestSuite() { costest::bindHost(); }
};

TEST_F(ObjStrokeTest, DashArraysAreCleaned) {
    // A gap of zero joins its neighbours: 3, 0, 2, 1 becomes a dash of 3 + 2 = 5 and a gap of 1.
    // Arrays left without a real gap, or with a dash as long as 40000, end up empty, which means
    // solid. An odd count stays odd, and the tiny gap of 0.02 is kept here although outlining
    // later ignores it.
    struct Case {
        std::vector<double> in, out;
    } cases[] = {
        {{3, 0, 2, 1}, {5, 1}}, {{2, 0}, {}},
        {{0, 0}, {}},           {{40000, 5}, {}},
        {{3, 0.02}, {3, 0.02}}, {{0.02}, {0.02}},
        {{3, 2}, {3, 2}},       {{1, 0, 1, 0, 1, 2}, {3, 2}},
        {{4, 2, 0, 0}, {4, 2}}, {{1, 2, 3}, {1, 2, 3}},
    };
    auto g = own(new ObjGraphic(ObjRect(0, 0, 1000, 1000)));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        auto s = own(new ObjStroke(*g, lineState(1, 0, 0, 10, c.in), Closure::Open, 0,
                                   Subpaths::ClosedRings));
        // The cleaned array decides whether the stroke counts as dashed, not the array passed in:
        // 2, 0 is given as a dash and reported as solid.
        EXPECT_EQ(s->dashes(), c.out);
        EXPECT_EQ(s->isDashed(), !c.out.empty());
    }
}

TEST_F(ObjStrokeTest, ConstructorsAndCheapBounds) {
    Path seg;
    seg.polyline({{100, 100}, {100, 200}}, false);
    Path tri;
    tri.polyline({{0, 0}, {100, 0}, {50, 80}}, true);
    const double h = 352.77777777777777; // half of 2 pt
    // Growth is measured per side in units of h. The segment is vertical, so a butt cap widens it
    // in x alone, while round and square caps add h in y as well. Mitred joins grow by limit times
    // h, held at 20: limit 30 gives 20 h, not 30 h. The floor is the square root of 2, which is
    // why limit 1.4 and bevels share a value.
    struct Case {
        const char* name;
        const Path& path;
        int cap, join;
        double miter;
        double dx0, dy0; // growth of the stroked object's bounds in x and y
    } cases[] = {
        {"segment butt", seg, 0, 0, 10, h, 0},
        {"segment round", seg, 1, 1, 10, h, h},
        {"segment square", seg, 2, 0, 10, h, h},
        {"triangle mitre 10", tri, 0, 0, 10, 10 * h, 10 * h},
        {"triangle mitre 30", tri, 0, 0, 30, 20 * h, 20 * h},
        {"triangle bevel", tri, 0, 2, 10, std::sqrt(2.0) * h, std::sqrt(2.0) * h},
        {"triangle mitre 1.4", tri, 0, 0, 1.4, std::sqrt(2.0) * h, std::sqrt(2.0) * h},
        {"triangle round", tri, 1, 1, 10, h, h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = c.path.graphic();
        auto s = own(new ObjStroke(*g, lineState(2, c.cap, c.join, c.miter), Closure::Open, 0,
                                   Subpaths::ClosedRings));
        // The bounds are read right after this call; for these narrow strokes they come from the
        // path's bounds plus a margin, without building an outline, as the last check of the loop
        // confirms.
        s->updateBounds();
        ASSERT_TRUE(s->bounds());
        const ObjRect& r = *g->bounds();
        EXPECT_NEAR(r.x0 - s->bounds()->x0, c.dx0, 0.01);
        EXPECT_NEAR(s->bounds()->x1 - r.x1, c.dx0, 0.01);
        EXPECT_NEAR(r.y0 - s->bounds()->y0, c.dy0, 0.01);
        EXPECT_NEAR(s->bounds()->y1 - r.y1, c.dy0, 0.01);
        EXPECT_FALSE(s->outline()); // cheap answers only
    }

    // The width constructor: styles, mitre limits below 1.
    auto g = tri.graphic();
    // This constructor takes its width in micrometres while width() answers in points: 100 becomes
    // 100 * 72 / 25400, about 0.283. The limit of 0.5 passed below is raised to 1, stored as
    // 65536.
    struct Style {
        ObjStroke::Style style;
        int cap, join;
    } styles[] = {{ObjStroke::Style::Round, 1, 1},
                  {ObjStroke::Style::Mitred, 0, 0},
                  {ObjStroke::Style::Bevelled, 0, 2},
                  {static_cast<ObjStroke::Style>(7), 0, 2}}; // any other code bevels
    for (const Style& st : styles) {
        auto s = own(new ObjStroke(*g, 100, 0.5, st.style, Subpaths::OpenLines));
        EXPECT_EQ(s->cap(), st.cap) << int(st.style);
        EXPECT_EQ(s->join(), st.join) << int(st.style);
        EXPECT_EQ(s->miterLimit(), 65536);
        EXPECT_NEAR(s->width(), 100 * 72 / 25400.0, 1e-12);
        // The triangle is a closed path, and the stroke reports it as closed although OpenLines
        // was asked for.
        EXPECT_TRUE(s->closed());
    }
    // A limit of 1 or more is kept with its fraction: 4.25 is 4 * 65536 plus a quarter of 65536,
    // or 278528.
    EXPECT_EQ(own(new ObjStroke(*g, 100, 4.25, ObjStroke::Style::Mitred, Subpaths::OpenLines))
                  ->miterLimit(),
              4 * 65536 + 16384);

    // The line-state constructor over a closed path with an open item: the cap follows the join.
    Path mixed;
    mixed.polyline({{0, 0}, {10, 0}, {10, 10}}, true);
    mixed.polyline({{20, 0}, {30, 0}}, false);
    auto m = mixed.graphic();
    for (int join : {0, 1, 2}) {
        // The line state asks for a square cap (2) each time. With Closure::Closed that request is
        // replaced by round for a round join and butt for the others; with Closure::Open it
        // survives unchanged.
        auto s = own(new ObjStroke(*m, lineState(1, 2, join, 10), Closure::Closed, 0,
                                   Subpaths::ClosedRings));
        EXPECT_EQ(s->cap(), join == 1 ? 1 : 0) << join;
        auto open = own(
            new ObjStroke(*m, lineState(1, 2, join, 10), Closure::Open, 0, Subpaths::ClosedRings));
        EXPECT_EQ(open->cap(), 2);
    }

    // A pending transform moves the bounds with it.
    auto s = own(new ObjStroke(*seg.graphic(), lineState(2, 0, 0, 10), Closure::Open, 0,
                               Subpaths::ClosedRings));
    // The transform stays apart from the stroked path, and updateBounds has to take it in. The
    // left edge is the path's 100 pt less half the width plus 1000; the lower edge moves by -500
    // alone, because a butt cap adds nothing along the line.
    s->transform(ObjTrfm(1000, -500), EmptyItems::Kept);
    s->updateBounds();
    EXPECT_NEAR(s->bounds()->x0, 100 * kUm - h + 1000, 0.5); // integer micrometres
    EXPECT_NEAR(s->bounds()->y0, 100 * kUm - 500, 0.5);
}

TEST_F(ObjStrokeTest, OutlinesMatchGeosBuffers) {
    // Open zigzags, closed rings and two subpaths against GEOS buffers of the same lines with
    // the same caps, joins and mitre limit; stroke widths in points.
    Path zig;
    zig.polyline({{10, 10}, {60, 40}, {110, 10}, {160, 60}, {120, 120}}, false);
    Path ring;
    ring.polyline({{20, 20}, {180, 20}, {180, 140}, {100, 90}, {20, 140}}, true);
    Path two;
    two.polyline({{10, 10}, {100, 10}, {100, 80}}, false);
    two.polyline({{30, 40}, {70, 70}, {30, 100}, {10, 60}}, true);
    // Open zigzags exercise caps and joins, the ring joins on a closed path, where caps play no
    // part, and the mixed path both in one stroke.
    struct Case {
        const char* name;
        const Path& path;
        double width;
        int cap, join;
        double miter;
        Subpaths subpaths;
    } cases[] = {
        {"zigzag butt mitre", zig, 6, 0, 0, 10, Subpaths::OpenLines},
        {"zigzag round round", zig, 6, 1, 1, 10, Subpaths::OpenLines},
        {"zigzag square bevel", zig, 4, 2, 2, 10, Subpaths::OpenLines},
        {"zigzag thin", zig, 0.5, 0, 2, 10, Subpaths::OpenLines},
        {"ring mitre", ring, 8, 0, 0, 10, Subpaths::ClosedRings},
        {"ring round", ring, 8, 1, 1, 10, Subpaths::ClosedRings},
        {"ring bevel", ring, 5, 0, 2, 10, Subpaths::ClosedRings},
        {"two subpaths round", two, 3, 1, 1, 10, Subpaths::ClosedRings},
        {"two subpaths mitre", two, 3, 0, 0, 10, Subpaths::ClosedRings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = c.path.graphic();
        auto s = own(new ObjStroke(*g, lineState(c.width, c.cap, c.join, c.miter), Closure::Open, 0,
                                   c.subpaths));
        // toGraphic hands out a graphic for the caller to release and leaves an outline with the
        // stroke as well, so both are checked.
        ObjRef<ObjGraphic> out = own(s->toGraphic(OutlineJoin::Unite));
        ASSERT_TRUE(out);
        ASSERT_TRUE(s->outline());
        const Cap geosCap = c.cap == 0 ? Cap::flat : c.cap == 1 ? Cap::round : Cap::square;
        const Join geosJoin = c.join == 0 ? Join::mitre : c.join == 1 ? Join::round : Join::bevel;
        // GEOS buffers by distance from the line, which is half the stroke width; passing the full
        // width would double the result.
        const double d = c.width * kUm / 2;
        Rings lines = c.path.lines;
        const double area = out->area(Holes::Subtracted) * 1e6; // mm² to µm²
        // Total length of the centre lines, including the closing edges since closed rings repeat
        // their first point. Twice this length approximates the outline's perimeter, the edge
        // along which small differences may add up.
        double length = 0;
        for (const Ring& l : lines)
            for (size_t i = 1; i < l.size(); ++i)
                length += std::hypot(l[i].first - l[i - 1].first, l[i].second - l[i - 1].second);
        const double mismatch =
            geosLineBufferMismatch(ringsOf(*out), lines, d, geosCap, geosJoin, c.miter);
        // Both sides are whole micrometres and polygonal arcs: they differ along the edges by a
        // band well below a micrometre (a round cap in place of a square one is 0.43 d² apart).
        EXPECT_LT(mismatch, 0.6 * 2 * length) << "area " << area;
    }
}

TEST_F(ObjStrokeTest, OutlineEdgeCases) {
    Path seg;
    seg.polyline({{0, 0}, {0, 100}}, false);
    // Width 0 is outlined 16 µm wide.
    auto g = seg.graphic();
    auto zero =
        own(new ObjStroke(*g, lineState(0, 0, 0, 10), Closure::Open, 0, Subpaths::OpenLines));
    ObjRef<ObjGraphic> o = own(zero->toGraphic(OutlineJoin::Unite));
    ASSERT_TRUE(o);
    // The line is 35278 µm long, so a width of 16 µm gives about 0.564 mm²; area() answers in mm²,
    // hence the division by 1e6.
    EXPECT_NEAR(o->area(Holes::Subtracted), 100 * kUm * 16 / 1e6, 0.002);

    // Wide butt caps build the outline with the bounds; up to 10 pt they wait.
    for (double w : {10.0, 12.0}) {
        auto s =
            own(new ObjStroke(*g, lineState(w, 0, 0, 10), Closure::Open, 0, Subpaths::OpenLines));
        s->updateBounds();
        EXPECT_EQ(s->outline() != nullptr, w > 10) << w;
    }

    // Gaps of at most 0.03 pt stroke solid; real dashes stroke in pieces.
    auto almost = own(new ObjStroke(*g, lineState(2, 0, 0, 10, {3, 0.02}), Closure::Open, 0,
                                    Subpaths::OpenLines));
    ObjRef<ObjGraphic> a = own(almost->toGraphic(OutlineJoin::Unite));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->itemCount(), 1);
    // Stroking solid is a decision of the outlining alone. The dash array stays, so the stroke
    // still reports itself as dashed although its outline is one piece.
    EXPECT_TRUE(almost->isDashed());
    auto dashed = own(
        new ObjStroke(*g, lineState(2, 0, 0, 10, {10, 10}), Closure::Open, 0, Subpaths::OpenLines));
    ObjRef<ObjGraphic> d = own(dashed->toGraphic(OutlineJoin::Unite));
    ASSERT_TRUE(d);
    // Dashes of 10 with gaps of 10 over 100 pt cover 0 to 10, 20 to 30 and so on up to 80 to 90:
    // five pieces, together 50 pt long and 2 pt wide.
    EXPECT_EQ(d->itemCount(), 5);
    EXPECT_NEAR(d->area(Holes::Subtracted), 50 * kUm * 2 * kUm / 1e6, 0.01);

    // A pending transform is applied to the outline and follows later transforms.
    auto moved =
        own(new ObjStroke(*g, lineState(2, 0, 0, 10), Closure::Open, 0, Subpaths::OpenLines));
    // The six values are two rows with the offset last in each, so this doubles x and y about the
    // origin. Length and width both double, which gives the factor 4 in the expected area.
    moved->transform(ObjTrfm(2, 0, 0, 0, 2, 0), EmptyItems::Kept);
    ObjRef<ObjGraphic> m = own(moved->toGraphic(OutlineJoin::Unite));
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->area(Holes::Subtracted), 4 * 100 * kUm * 2 * kUm / 1e6, 0.01);
    moved->transform(ObjTrfm(1000, 0), EmptyItems::Kept);
    // The outline already built has to move along: its left edge was 1 pt left of the line, 2 pt
    // after the scaling, and is now shifted by 1000 µm. Dropping the transform makes that outline
    // stale, so it must be gone afterwards.
    EXPECT_NEAR(moved->outline()->bounds()->x0, -2 * kUm + 1000, 1);
    moved->dropTransform();
    EXPECT_FALSE(moved->outline());

    // Outlines beyond 32760 pt are clipped to that square.
    Path far;
    far.polyline({{32000, 0}, {33000, 0}}, false);
    auto big = own(new ObjStroke(*far.graphic(), lineState(10, 0, 0, 10), Closure::Open, 0,
                                 Subpaths::OpenLines));
    ObjRef<ObjGraphic> b = own(big->toGraphic(OutlineJoin::Unite));
    ASSERT_TRUE(b);
    // 32760 pt is exactly 11557000 µm, and the extra 1 allows for rounding. The line runs on to
    // 33000 pt, so without clipping both checks would fail; the stroke's own bounds have to follow
    // the clipped outline.
    EXPECT_LE(b->bounds()->x1, 11557000 + 1);
    EXPECT_LE(big->bounds()->x1, 11557000 + 1);

    // Nothing to stroke: no outline, the answers fall back to the bounds.
    auto empty = own(new ObjGraphic());
    auto none =
        own(new ObjStroke(*empty, lineState(2, 0, 0, 10), Closure::Open, 0, Subpaths::OpenLines));
    // An empty graphic is valid input: updating bounds, outlining and asking about a rectangle all
    // have to get by without any item, and toGraphic answers null.
    none->updateBounds();
    EXPECT_FALSE(own(none->toGraphic(OutlineJoin::Unite)));
    EXPECT_FALSE(none->containsRect(ObjRect(0, 0, 1, 1), 0));
}

TEST_F(ObjStrokeTest, CheapAnswers) {
    Path seg;
    seg.polyline({{0, 0}, {100, 0}}, false);
    auto g = seg.graphic();
    auto s = own(new ObjStroke(*g, lineState(2, 1, 1, 10), Closure::Open, 0, Subpaths::OpenLines));
    s->updateBounds();
    // Points within half the width of the line.
    EXPECT_TRUE(s->containsPoint(50 * kUm, 0.9 * kUm, 1));
    EXPECT_FALSE(s->containsPoint(50 * kUm, 1.1 * kUm, 1));
    // The distance comes back squared, hence the root. It is measured to the centre line, not to
    // the stroke's edge: 3 pt away stays 3 pt although the stroke reaches out 1 pt.
    EXPECT_NEAR(std::sqrt(s->distanceTo(50 * kUm, 3 * kUm)), 3 * kUm, 0.5); // squared
    EXPECT_NEAR(s->lineWidth(), 2 * kUm, 1e-9);
    // A quarter turn combined with a scale of 3. The line width follows the scale and not the
    // turn: 2 pt becomes 6 pt, reported in micrometres.
    s->transform(ObjTrfm(0, -3, 0, 3, 0, 0), EmptyItems::Kept);
    EXPECT_NEAR(s->lineWidth(), 6 * kUm, 1e-9);
    EXPECT_TRUE(s->isThin(kUm, 0.5 * kUm));
    EXPECT_FALSE(s->isThin(0.4 * kUm, 0.4 * kUm));

    // Simplicity by engine release and dashes.
    auto dashed = own(
        new ObjStroke(*g, lineState(2, 1, 1, 10, {3, 2}), Closure::Open, 0, Subpaths::OpenLines));
    EXPECT_FALSE(dashed->isSimple());
    auto solid =
        own(new ObjStroke(*g, lineState(2, 1, 1, 10), Closure::Open, 0, Subpaths::OpenLines));
    EXPECT_TRUE(solid->isSimple());
    {
        // Two separate segments don't count as simple under release 30. The single solid segment
        // is asked again inside the same scope, which shows that the release alone doesn't decide
        // it.
        EngineVersionScope v(30);
        Path two;
        two.polyline({{0, 0}, {10, 0}}, false);
        two.polyline({{0, 5}, {10, 5}}, false);
        auto s2 = own(new ObjStroke(*two.graphic(), lineState(1, 0, 0, 10), Closure::Open, 0,
                                    Subpaths::OpenLines));
        EXPECT_FALSE(s2->isSimple());
        EXPECT_TRUE(solid->isSimple());
    }

    // Style: equal solid line strokes; dashed ones with outlines; dashed against solid.
    auto t1 = own(new ObjStroke(*g, lineState(2, 0, 0, 10), Closure::Open, 0, Subpaths::OpenLines));
    auto t2 = own(new ObjStroke(*g, lineState(2, 0, 0, 10), Closure::Open, 0, Subpaths::OpenLines));
    EXPECT_TRUE(t1->isSameStyle(*t2));
    auto d1 = own(
        new ObjStroke(*g, lineState(2, 0, 0, 10, {3, 2}), Closure::Open, 0, Subpaths::OpenLines));
    auto d2 = own(
        new ObjStroke(*g, lineState(2, 0, 0, 10, {3, 2}), Closure::Open, 0, Subpaths::OpenLines));
    // The dashed strokes get their outlines before their styles are compared.
    d1->prepareOutline();
    d2->prepareOutline();
    EXPECT_TRUE(d1->isSameStyle(*d2));
    EXPECT_FALSE(d1->isSameStyle(*t1));
    EXPECT_TRUE(t1->isSameGeometry(*t2, nullptr, 10));
    EXPECT_FALSE(t1->isSameGeometry(*d1, nullptr, 10));
    EXPECT_TRUE(t1->matches(*t2, 10, 0));
    // Equal style isn't enough for a match: two dashed strokes with the same dashes compare as the
    // same style and still don't match, whereas the two solid ones do.
    EXPECT_FALSE(d1->matches(*d2, 10, 0));

    // A stroke along a rectangle's outline traces it.
    auto rect = own(new ObjGraphic(ObjRect(0, 0, 20000, 10000)));
    Path box;
    // The corners are divided by the factor so that the path lands on the rectangle's own
    // micrometres again: 20000 µm is about 56.69 pt. A rectangle 30000 wide is the counterexample.
    box.polyline({{0, 0}, {20000 / kUm, 0}, {20000 / kUm, 10000 / kUm}, {0, 10000 / kUm}}, true);
    auto along = own(new ObjStroke(*box.graphic(), lineState(0.2, 0, 0, 10), Closure::Closed, 0,
                                   Subpaths::ClosedRings));
    along->updateBounds();
    EXPECT_TRUE(along->tracesOutlineOf(*rect));
    auto other = own(new ObjGraphic(ObjRect(0, 0, 30000, 10000)));
    EXPECT_FALSE(along->tracesOutlineOf(*other));
}

TEST_F(ObjStrokeTest, NearAnswersFollowTheStrokeAsItChanges) {
    // A stroke asked again and again (its segments' boxes kept from the first question) answers
    // as a stroke made afresh for each question, also once it is scaled or moved.
    Path bend;
    bend.polyline({{0, 0}, {100, 0}, {100, 100}}, false);
    auto g = bend.graphic();
    // Builds a stroke with no earlier questions behind it: scaled first, then bounds, then the
    // transform. The long-lived stroke goes through the same order, otherwise the two wouldn't be
    // comparable.
    auto fresh = [&](double scale, const ObjTrfm* move) {
        auto f = own(new ObjStroke(*g, lineState(2, 0, 0, 10), Closure::Open, 0,
                                   Subpaths::OpenLines));
        if (scale != 1)
            f->scaleStroke(scale);
        f->updateBounds();
        if (move)
            f->transform(*move, EmptyItems::Kept);
        return f;
    };
    auto asked = fresh(1, nullptr);
    // Boxes beside the bend's inner corner, along both legs and past their ends.
    std::vector<ObjRef<ObjGraphic>> boxes;
    // Thirty-six boxes of 3 pt a side. The one at (95, 4), for example, ends 1 pt short of the
    // vertical leg's edge at x = 99, between the distances of 0.5 and 3 pt asked below.
    for (const double x : {-8.0, 10.0, 50.0, 95.0, 103.0, 112.0})
        for (const double y : {-9.0, -3.0, 4.0, 50.0, 97.0, 106.0})
            boxes.push_back(own(new ObjGraphic(
                ObjRect(x * kUm, y * kUm, (x + 3) * kUm, (y + 3) * kUm))));
    const ObjTrfm moved(0, 0, 40 * kUm, 0, 0, -25 * kUm);
    struct Step {
        const char* name;
        double scale;
        const ObjTrfm* move;
    };
    // Counts the expected answers of both kinds, so that the test can't pass on boxes that are all
    // near or all far.
    int nearAnswers = 0, farAnswers = 0;
    for (const Step& step : {Step{"as made", 1, nullptr}, Step{"scaled", 4, nullptr},
                             Step{"moved", 4, &moved}}) {
        SCOPED_TRACE(step.name);
        // Steps build on one another: the last one also names scale 4, but the stroke already has
        // it from the step before. Scaling again there would give 16 and no longer fit the fresh
        // stroke.
        if (step.scale != 1 && !step.move) {
            asked->scaleStroke(step.scale);
            asked->updateBounds();
        }
        if (step.move)
            asked->transform(*step.move, EmptyItems::Kept);
        auto f = fresh(step.scale, step.move);
        // The second round repeats the same questions once anything kept from the first is in
        // place, so that stale boxes show up as a changed answer.
        for (int round = 0; round < 2; ++round)
            for (size_t i = 0; i < boxes.size(); ++i)
                for (const double d : {0.0, 0.5 * kUm, 3 * kUm}) {
                    // The reference is made anew for each single question and therefore can't
                    // profit from, or suffer under, an earlier one. The box is also asked about
                    // the stroke, since nearness has to hold in both directions.
                    const bool expected = fresh(step.scale, step.move)->isNear(*boxes[i], d);
                    (expected ? nearAnswers : farAnswers) += 1;
                    EXPECT_EQ(asked->isNear(*boxes[i], d), expected) << i << " " << d;
                    EXPECT_EQ(boxes[i]->isNear(*asked, d), expected) << i << " " << d;
                    EXPECT_EQ(f->isNear(*boxes[i], d), expected) << i << " " << d;
                }
    }
    // There are 36 boxes * 3 distances * 2 rounds * 3 steps = 648 answers in all, so more than 50
    // of each kind is a modest demand.
    EXPECT_GT(nearAnswers, 50);
    EXPECT_GT(farAnswers, 50);
}

TEST_F(ObjStrokeTest, SplitsToLimits) {
    // A circle of 3000 points left open: the last point isn't joined to the first, which keeps it
    // one item with exactly 3000 points.
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < 3000; ++i)
        pts.push_back(
            {100 + 80 * std::cos(2 * M_PI * i / 3000), 100 + 80 * std::sin(2 * M_PI * i / 3000)});
    Path poly;
    poly.polyline(pts, false);
    auto g = poly.graphic();
    ASSERT_EQ(g->itemCount(), 1);
    ASSERT_EQ(g->totalPointCount(), 3000);
    auto s = own(new ObjStroke(*g, lineState(1, 0, 0, 10), Closure::Open, 0, Subpaths::OpenLines));
    // Splitting depends on the engine release: 56 and 60 leave the stroke whole, 75 and later
    // values split it. A refusal must return false and leave the list empty.
    struct Case {
        int32_t version;
        bool splits;
    } cases[] = {{56, false}, {60, false}, {75, true}, {100000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EngineVersionScope v(c.version);
        // The list callers hand in (a layer's split): it holds the only reference to each part.
        ObjList out;
        EXPECT_EQ(s->splitToLimits(out, 100, 2000, ObjMask::SmallParts::Separate), c.splits);
        if (c.splits) {
            ASSERT_EQ(out.count(), 4);
            int32_t total = 0;
            for (int32_t i = 0; i < out.count(); ++i) {
                auto* part = static_cast<ObjStroke*>(out.at(i));
                EXPECT_TRUE(part->isStroke());
                // The count of 1 proves that the list owns the parts alone; they go away with it,
                // so pointers taken from it mustn't outlive the list.
                EXPECT_EQ(part->_refCount, 1);
                EXPECT_EQ(part->width(), s->width());
                total += static_cast<ObjGraphic*>(part->stroked())->totalPointCount();
            }
            // Neighbouring parts share the point at which they were cut. Four parts mean three
            // cuts, so three points are counted twice.
            EXPECT_EQ(total, 3000 + 3);
        } else {
            EXPECT_EQ(out.count(), 0);
        }
    }
    // Below the limits nothing splits.
    ObjList out;
    EXPECT_FALSE(s->splitToLimits(out, 100, 8000, ObjMask::SmallParts::Separate));
    EXPECT_EQ(out.count(), 0);
}

TEST_F(ObjStrokeTest, WritesTheLineStateOnce) {
    Path seg;
    seg.polyline({{0, 0}, {10, 0}}, false);
    auto g = seg.graphic();
    ProcessContext ctx;
    // Stands for what the page has already set. Only differences from it are written, and the
    // mitre limit of 10 agrees, so no M operator appears below.
    ctx.line = lineState(1, 0, 0, 10);
    auto s = own(
        new ObjStroke(*g, lineState(1.5, 1, 1, 10, {3, 2}), Closure::Open, 0, Subpaths::OpenLines));
    PDFContentBuf buf(nullptr, 1 << 16);
    ASSERT_TRUE(s->writeLineState(buf, ctx, 0));
    EXPECT_EQ(written(buf), "1.5 w\n1 J\n1 j\n[3 2 ]0 d\n");
    // The first call recorded the new state in the context, so this one has nothing to add. The
    // buffer accumulates, which is why the expected text is the same and not empty.
    ASSERT_TRUE(s->writeLineState(buf, ctx, 0));
    EXPECT_EQ(written(buf), "1.5 w\n1 J\n1 j\n[3 2 ]0 d\n");

    struct Case {
        PDFLineState stroke;
        double extra;
        const char* text;
    } cases[] = {
        {lineState(1, 0, 0, 10, {4}, 1), 0, "[4 ]1 d\n"},
        {lineState(1, 0, 0, 10), 0.25, "1.25 w\n"},
        {lineState(1, 0, 0, 2.5), 0, "2.5 M\n"},
        {lineState(1, 2, 2, 10), 0, "2 J\n2 j\n"},
    };
    for (const Case& c : cases) {
        // Each case needs its own context; a shared one would carry the previous case's values and
        // change which operators are due.
        ProcessContext fresh;
        fresh.line = lineState(1, 0, 0, 10);
        auto t = own(new ObjStroke(*g, c.stroke, Closure::Open, 0, Subpaths::OpenLines));
        PDFContentBuf b(nullptr, 1 << 16);
        // The extra amount is added to the width before the comparison: 1 + 0.25 differs from the
        // page's 1 and writes 1.25, although the stroke's own width would have needed nothing.
        ASSERT_TRUE(t->writeLineState(b, fresh, c.extra));
        EXPECT_EQ(written(b), c.text);
    }
    // A dashed state back to solid.
    auto solid =
        own(new ObjStroke(*g, lineState(1.5, 1, 1, 10), Closure::Open, 0, Subpaths::OpenLines));
    PDFContentBuf b(nullptr, 1 << 16);
    // Uses the context left by the first stroke, so width, cap and join already agree and the dash
    // array is the one thing to reset. With a new context, the other operators would appear too.
    ASSERT_TRUE(solid->writeLineState(b, ctx, 0));
    EXPECT_EQ(written(b), "[]0 d\n");
}

TEST_F(ObjStrokeTest, ChoosesNativeOrOutline) {
    Black black;
    Path seg; // whole micrometres, so the written numbers come back as given
    seg.polyline({{0, 0}, {7.2, 0}}, false);
    Path tri;
    tri.polyline({{0, 0}, {7.2, 0}, {3.6, 5.76}}, true);
    // Starts with a new context and buffer each time, so that the returned text depends on the
    // stroke and the options alone. Failure to write is reported here, which leaves the callers to
    // compare text.
    auto write = [&](ObjStroke& s, ObjMask::PaintedOptions how) {
        ProcessContext ctx;
        PDFContentBuf b(nullptr, 1 << 16);
        EXPECT_TRUE(s.writePainted(b, ctx, black, how));
        return written(b);
    };
    // Solid strokes of segments write natively even with an outline; with the fill flag clear
    // they go through the outline.
    auto s = own(new ObjStroke(*seg.graphic(), lineState(1, 0, 0, 10), Closure::Open, 0,
                               Subpaths::OpenLines));
    s->prepareOutline();
    ASSERT_TRUE(s->outline());
    EXPECT_EQ(write(*s, {.fill = true}), "0 G\n0 0 m\n7.2 0 l\nS\n");
    EXPECT_NE(write(*s, {}).find("re\n"), std::string::npos); // the outline box

    // A triangle: natively before the outline exists, as the outline afterwards.
    auto t = own(new ObjStroke(*tri.graphic(), lineState(1, 0, 0, 10), Closure::Closed, 0,
                               Subpaths::ClosedRings));
    // The same call with the same options gives different output once prepareOutline has run, so a
    // stroke's written form depends on what was asked of it before.
    EXPECT_EQ(write(*t, {.fill = true}), "0 G\n0 0 m\n7.2 0 l\n3.6 5.76 l\nh\nS\n");
    t->prepareOutline();
    const std::string outlined = write(*t, {.fill = true});
    EXPECT_EQ(outlined.substr(0, 4), "0 g\n");
    EXPECT_EQ(outlined.substr(outlined.size() - 2), "f\n");

    // Dashed with an outline: the outline unless forced.
    auto d = own(new ObjStroke(*seg.graphic(), lineState(1, 0, 0, 10, {2, 2}), Closure::Open, 0,
                               Subpaths::OpenLines));
    d->prepareOutline();
    EXPECT_EQ(write(*d, {.fill = true}).substr(0, 4), "0 g\n");
    // No dash operator appears, even for a dashed stroke: writePainted puts out colour, path and
    // painting operator, while the line state is the business of beginOutput.
    EXPECT_EQ(write(*d, {.fill = true, .forceNative = true}), "0 G\n0 0 m\n7.2 0 l\nS\n");

    // A pending transform: q, the matrix, the line state, the path, Q.
    auto m = own(new ObjStroke(*seg.graphic(), lineState(2, 0, 0, 10), Closure::Open, 0,
                               Subpaths::OpenLines));
    m->transform(ObjTrfm(25400, 0), EmptyItems::Kept);
    ProcessContext ctx;
    ctx.line = lineState(1, 0, 0, 10);
    PDFContentBuf b(nullptr, 1 << 16);
    ASSERT_TRUE(m->beginOutput(b, ctx, {.fill = true}, 0));
    // 25400 µm is one inch, so the offset in the page matrix is 72 pt. The context tracks the
    // matrix just written, and the path itself keeps its untransformed numbers.
    EXPECT_EQ(ctx.matrix()[4], 72);
    ASSERT_TRUE(m->writePainted(b, ctx, black, {.fill = true}));
    ASSERT_TRUE(m->endOutput(b, ctx, {.fill = true}));
    EXPECT_EQ(written(b), "q\n1 0 0 1 72 0 cm\n2 w\n0 G\n0 0 m\n7.2 0 l\nS\nQ\n");
    EXPECT_EQ(ctx.matrix()[4], 0);
    // endOutput has to undo the context's state along with the Q. If the context still held width
    // 2, a following stroke of that width would omit its w and be drawn 1 pt wide.
    EXPECT_EQ(ctx.line.width, 1); // restored with Q

    // Nothing to outline: nothing written, and that is no failure.
    auto empty = own(new ObjGraphic());
    auto none = own(new ObjStroke(*empty, lineState(1, 0, 0, 10, {2, 2}), Closure::Open, 0,
                                  Subpaths::OpenLines));
    EXPECT_EQ(write(*none, {}), "");
}

TEST_F(ObjStrokeTest, NativeAndOutlinedStrokesRenderAlike) {
    // Every cap and join, closed rings, dashes and a pending rotation: the stroke written
    // natively and the same stroke written as its filled outline must render alike.
    Path zig;
    zig.polyline({{20, 20}, {70, 60}, {120, 25}, {170, 70}}, false);
    Path ring;
    ring.polyline({{20, 20}, {150, 20}, {150, 70}, {90, 40}, {20, 70}}, true);
    struct Case {
        const Path& path;
        PDFLineState state;
        Closure closure;
        Subpaths subpaths;
        bool rotate;
    } cases[] = {
        {zig, lineState(9, 0, 0, 10), Closure::Open, Subpaths::OpenLines, false},
        {zig, lineState(9, 1, 1, 10), Closure::Open, Subpaths::OpenLines, false},
        {zig, lineState(7, 2, 2, 10), Closure::Open, Subpaths::OpenLines, false},
        {ring, lineState(8, 0, 0, 10), Closure::Closed, Subpaths::ClosedRings, false},
        {ring, lineState(6, 1, 1, 10), Closure::Closed, Subpaths::ClosedRings, true},
        {zig, lineState(4, 0, 0, 10, {12, 6}, 3), Closure::Open, Subpaths::OpenLines, false},
        {zig, lineState(5, 1, 1, 10, {10, 8}), Closure::Open, Subpaths::OpenLines, true},
    };
    std::string native, outlined;
    int index = 0;
    ProcessContext ctx; // the page's line state carries from one stroke to the next
    Black black;
    for (const Case& c : cases) {
        // Stacks the cases in bands of 100 pt, so that one rendering compares all of them; after
        // the loop the index gives the total height.
        const double oy = 100.0 * index++;
        auto g = c.path.graphic();
        auto s = own(new ObjStroke(*g, c.state, c.closure, 0, c.subpaths));
        ObjTrfm t;
        if (c.rotate)
            t.rotate(95 * kUm, 45 * kUm, 0.3, ObjTrfm::Applied::After);
        // Comes after the rotation, whose centre is given in the path's own coordinates. With the
        // order reversed, the turn would be about a point that no longer lies within the moved
        // shape.
        t.translate(10 * kUm, oy * kUm, ObjTrfm::Applied::After);
        s->transform(t, EmptyItems::Kept);
        s->updateBounds();
        PDFContentBuf nb(nullptr, 1 << 20);
        // The same options go to all three calls, so that the state set up, the painting and the
        // closing belong to the native form throughout.
        ASSERT_TRUE(s->beginOutput(nb, ctx, {.fill = true, .forceNative = true}, 0));
        ASSERT_TRUE(s->writePainted(nb, ctx, black, {.fill = true, .forceNative = true}));
        ASSERT_TRUE(s->endOutput(nb, ctx, {.fill = true, .forceNative = true}));
        native += written(nb);
        ObjRef<ObjGraphic> o = own(s->toGraphic(OutlineJoin::Unite));
        ASSERT_TRUE(o);
        PDFContentBuf ob(nullptr, 1 << 20);
        // The outline already contains the pending transform, so it is written without q and cm.
        // writePath leaves out the painting operator, which is why the f is added by hand; the
        // fill colour is PDF's initial black, matching the native stroke.
        ASSERT_TRUE(
            o->writePath(ob, ObjMask::Orient::ByNesting, ObjMask::OwnOperators::MayOutline));
        outlined += written(ob) + "f\n";
    }
    expectSameRender(native, outlined, 220, 100.0 * index);
}
