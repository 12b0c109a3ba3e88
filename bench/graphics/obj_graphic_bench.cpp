// Graphic objects at scale, each beside other engines on the same flattened input (curves cut
// into eight straight pieces, integer micrometres):
// - normalising one self-crossing path of 100,000 points (five laps of a wavy ring) under the
//   nonzero and the even-odd rule, beside Clipper's SimplifyPolygon (both rules) and GEOS's
//   MakeValid (even-odd: GEOS has no nonzero rule);
// - booleans of a page of 10,000 DejaVu Sans glyph outlines (6 pt) with a grid of 12 rectangles
//   cutting through the text (union, intersection, difference), beside Clipper and GEOS (the
//   text made valid for GEOS beforehand, untimed), and the glyphs pulled into each other
//   (tracking 0.8) united under the nonzero rule beside Clipper's union and GEOS's UnaryUnion;
// - rasterising an A4 page of 10 pt text at 600 px/cm (12,600 x 17,820 pixels) into coverage
//   rows beside cairo's aliased fill of the same polygons into a 1-bit surface.
// Counters: result areas (square millimetres) and pixel counts, so the engines can be compared.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/obj_rect.h"
#include "base/object.h"
#include "geometry/glyph_page.h"
#include "graphics/mask_2d.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"

namespace {

using Ring = std::vector<std::pair<int32_t, int32_t>>; // closed, start point not repeated
using Rings = std::vector<Ring>;

// A page of flattened glyphs: every glyph's rings, in order.
struct TextPage {
    // Kept glyph by glyph because GEOS needs the rings of one glyph combined before glyphs are
    // united; the other engines take the flat list from all().
    std::vector<Rings> glyphs;
    Rings all() const {
        Rings out;
        for (const Rings& g : glyphs)
            out.insert(out.end(), g.begin(), g.end());
        return out;
    }
};

// Appends one contour to out, scaled and moved to its place on the page. A PT_CURVE point starts a
// group of three, two control points and the end point, and the curve begins at the point before
// the group.
void flattenInto(const std::vector<glyph_page::Glyph::FPt>& c, double scale, double dx, double dy,
                 Ring& out) {
    // Rounds to whole micrometres and drops a point equal to the one before it, so small details
    // leave no edges of zero length. With dx = 10000 and x * scale = 12.4 the result is 10012.
    auto add = [&](double x, double y) {
        const std::pair<int32_t, int32_t> p{int32_t(std::lround(dx + x * scale)),
                                            int32_t(std::lround(dy + y * scale))};
        if (out.empty() || out.back() != p)
            out.push_back(p);
    };
    for (size_t i = 0; i < c.size(); ++i) {
        // A curve needs one point before it and two after it; without them the point is taken as a
        // plain corner, which keeps the indices inside the contour.
        if (c[i].kind == PT_CURVE && i + 2 < c.size() && i > 0) {
            const auto &p0 = c[i - 1], &p1 = c[i], &p2 = c[i + 1], &p3 = c[i + 2];
            // Starts at 1 because p0 has already been added; k = 8 gives t = 1 and so ends on p3.
            for (int k = 1; k <= 8; ++k) {
                const double t = k / 8.0, u = 1 - t;
                add(u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x +
                        t * t * t * p3.x,
                    u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y +
                        t * t * t * p3.y);
            }
            // Together with the loop's own step this moves past all three points of the curve.
            i += 2;
        } else {
            add(c[i].x, c[i].y);
        }
    }
    // A ring is closed by implication, so end points equal to the start are removed. The size test
    // leaves a contour that shrank to one point with that point, and the caller then drops it.
    while (out.size() > 1 && out.back() == out.front())
        out.pop_back();
}

// `count` glyphs of the sample text at sizePt on leadingPt in lines widthMm wide, from the top
// left of an A4 page downwards.
TextPage textPage(int count, double sizePt, double leadingPt, double widthMm, double tracking) {
    // The font is loaded on the first call and shared by all pages.
    static glyph_page::Font font;
    // Micrometres per font unit: the size in points turned into micrometres, divided by the units
    // of the em square.
    const double scale = sizePt * glyph_page::kMicronsPerPoint / font.unitsPerEm();
    const std::string text = glyph_page::kText;
    TextPage page;
    size_t k = 0;
    // The first baseline lies at 287,000, which is 10 mm below the top edge of a 297 mm page; the
    // left margin of 10 mm is added when the rings are placed.
    double pen = 0, base = 287000;
    // n counts glyphs that have outlines. A space moves the pen but is not counted, so count is
    // the number of drawn shapes, not of characters.
    for (int n = 0; n < count;) {
        const unsigned char ch = static_cast<unsigned char>(text[k % text.size()]);
        const glyph_page::Glyph& g = font.glyph(ch);
        // On a full line the pen returns and the same character is tried again, as k has not moved
        // yet. The line must therefore be wider than the widest glyph, or the retry would never
        // end.
        if (pen + g.advance * scale > widthMm * 1000) {
            pen = 0;
            base -= leadingPt * glyph_page::kMicronsPerPoint;
            continue;
        }
        ++k;
        Rings rings;
        for (const auto& c : g.contours) {
            Ring r;
            flattenInto(c, scale, 10000 + pen, base, r);
            // Fewer than three points enclose no area, so such a ring is left out.
            if (r.size() >= 3)
                rings.push_back(std::move(r));
        }
        if (!rings.empty()) {
            page.glyphs.push_back(std::move(rings));
            ++n;
        }
        // Only the step to the next glyph is scaled, not the glyph: at 0.8 each one starts 20
        // percent of an advance early and may overlap its neighbour.
        pen += g.advance * scale * tracking;
    }
    return page;
}

// Counter-clockwise rectangles, 4 x 3, whose edges run through the text.
Rings boxes() {
    Rings out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            // Rectangles are 33 x 41 mm with gaps of 15 mm across and 11 mm down, so they never
            // touch each other. The last one, c = 3 and r = 2, spans x 157,500 to 190,500 and y
            // 46,000 to 87,000.
            const int32_t x = 13500 + c * 48000, y = 150000 - r * 52000, w = 33000, h = 41000;
            out.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
        }
    return out;
}

// Five laps of a ring of radius 100 mm whose radius waves 40.37 times a lap: every lap crosses
// the others some 80 times. (Laps that repeat each other exactly, as with 40.5 waves, are all
// coincident edges: the kernel spends minutes on them and answers 6, too many cuts.)
Ring wavyPath(int points) {
    // With 100,000 points each lap has 20,000. The radius swings between 70 and 130 mm around a
    // centre at 150 mm, so coordinates stay between 20,000 and 280,000. Five laps hold 201.85
    // waves, not a whole number, so the closing edge runs from a radius of about 75.7 mm back to
    // 100 mm.
    const int laps = 5;
    const double waves = 40.37;
    Ring r;
    for (int i = 0; i < points; ++i) {
        const double t = 2 * M_PI * laps * i / points;
        const double rad = 100000 * (1 + 0.3 * std::sin(waves * t));
        r.push_back({int32_t(std::lround(150000 + rad * std::cos(t))),
                     int32_t(std::lround(150000 + rad * std::sin(t)))});
    }
    return r;
}

int64_t pointCount(const Rings& rings) {
    int64_t n = 0;
    for (const Ring& r : rings)
        n += int64_t(r.size());
    return n;
}

// Makes one closed path per ring, so holes and overlaps are left to the fill rule of the later
// operation. Paths that are not valid are skipped, and the bounds are updated once all items are
// in.
ObjRef<ObjGraphic> graphicOf(const Rings& rings) {
    auto g = ObjRef<ObjGraphic>::adopt(new ObjGraphic());
    std::vector<double> xs, ys;
    for (const Ring& r : rings) {
        // The two arrays are reused from ring to ring and must be emptied, or a path would also
        // contain the points of the rings before it.
        xs.clear();
        ys.clear();
        for (auto [x, y] : r) {
            xs.push_back(x);
            ys.push_back(y);
        }
        auto p = ObjRef<ObjPath>::adopt(
            new ObjPath(xs.data(), ys.data(), int32_t(xs.size()), {.close = true}));
        if (p->valid())
            g->items().Add(p.get());
    }
    g->updateBounds();
    return g;
}

ClipperLib::Paths clipperPaths(const Rings& rings) {
    ClipperLib::Paths out;
    for (const Ring& r : rings) {
        ClipperLib::Path p;
        for (auto [x, y] : r)
            p.push_back({x, y});
        out.push_back(std::move(p));
    }
    return out;
}

// Clipper gives areas a sign by orientation, and holes in its results run opposite to outer rings.
// An outer ring of 100 and a hole of -30 sum to 70; the absolute value covers the case where all
// signs are reversed.
double clipperArea(const ClipperLib::Paths& paths) {
    double a = 0;
    for (const auto& p : paths)
        a += ClipperLib::Area(p);
    return std::abs(a);
}

// GEOS: one context for the program, with its rings as polygons.
struct Geos {
    GEOSContextHandle_t h = GEOS_init_r();
    ~Geos() { GEOS_finish_r(h); }
    // GEOS wants the first point repeated at the end, so the index wraps round: a ring of 4 points
    // becomes 5 coordinates. The ring must not be empty. The sequence passes to the linear ring
    // and that to the polygon, so the caller frees only the polygon.
    GEOSGeometry* polygon(const Ring& r) {
        GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(r.size() + 1), 2);
        for (size_t i = 0; i <= r.size(); ++i)
            GEOSCoordSeq_setXY_r(h, s, unsigned(i), r[i % r.size()].first, r[i % r.size()].second);
        return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0);
    }
    // A glyph's rings, which never cross, combined even-odd into one valid geometry.
    GEOSGeometry* glyph(const Rings& rings) {
        // Symmetric difference turns an inner ring into a hole: the disc of an "o" combined with
        // its inner disc leaves the band between them. Each step creates a new geometry, so both
        // inputs are destroyed. No rings give null.
        GEOSGeometry* g = nullptr;
        for (const Ring& r : rings) {
            GEOSGeometry* p = polygon(r);
            if (!g) {
                g = p;
                continue;
            }
            GEOSGeometry* n = GEOSSymDifference_r(h, g, p);
            GEOSGeom_destroy_r(h, g);
            GEOSGeom_destroy_r(h, p);
            g = n;
        }
        return g;
    }
    // The collection takes over the geometries in parts, so callers destroy the collection and not
    // its members. The vector is a copy, but it only holds pointers.
    GEOSGeometry* collection(std::vector<GEOSGeometry*> parts) {
        return GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                           unsigned(parts.size()));
    }
    double area(const GEOSGeometry* g) {
        // A GEOS operation that fails returns null, which counts as area 0 here.
        double a = 0;
        if (g)
            GEOSArea_r(h, g, &a);
        return a;
    }
};

Geos& geos() {
    static Geos g;
    return g;
}

constexpr double kMm2 = 1e6; // square micrometres in a square millimetre

// The first call builds both pages, whichever is asked for. The argument only chooses between
// them: any value below 1 gives the page made with 0.8.
const TextPage& page10k(double tracking) {
    static TextPage normal = textPage(10000, 6, 7, 190, 1);
    static TextPage tight = textPage(10000, 6, 7, 190, 0.8);
    return tracking < 1 ? tight : normal;
}

// --- normalising one path of 100,000 points ---

void BM_NormalizePath(benchmark::State& state) {
    const bool nonzero = state.range(0) != 0;
    const Rings path{wavyPath(100000)};
    auto source = graphicOf(path);
    int code = 0;
    double area = 0;
    int32_t items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // normalize works on the object itself, so each iteration needs an untimed clone;
        // otherwise a second pass would start from a path that is already normalised.
        auto g = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*source, ItemCopy::Cloned));
        state.ResumeTiming();
        code = g->normalize({.nonzero = nonzero});
        state.PauseTiming();
        // This area goes into the counter as it is, while the Clipper and GEOS areas are in square
        // micrometres and are divided by kMm2.
        area = g->area(Holes::Subtracted);
        items = g->itemCount();
        // Releases the clone while the clock is stopped, so that freeing it is not measured.
        g = {};
        state.ResumeTiming();
    }
    state.counters["code"] = code;
    state.counters["items"] = items;
    state.counters["area_mm2"] = area;
}
BENCHMARK(BM_NormalizePath)->ArgName("nonzero")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// No copy is needed per iteration, as Clipper reads in and writes its result to out.
void BM_NormalizePathClipper(benchmark::State& state) {
    const bool nonzero = state.range(0) != 0;
    const ClipperLib::Paths in = clipperPaths({wavyPath(100000)});
    ClipperLib::Paths out;
    for (auto _ : state)
        ClipperLib::SimplifyPolygons(in, out,
                                     nonzero ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd);
    state.counters["items"] = double(out.size());
    state.counters["area_mm2"] = clipperArea(out) / kMm2;
}
BENCHMARK(BM_NormalizePathClipper)
    ->ArgName("nonzero")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

// GEOSMakeValid_r leaves its input unchanged and returns a new geometry, so one polygon serves all
// iterations. Measuring and freeing the result are untimed.
void BM_NormalizePathGeosMakeValid(benchmark::State& state) {
    Geos& g = geos();
    GEOSGeometry* in = g.polygon(wavyPath(100000));
    double area = 0;
    for (auto _ : state) {
        GEOSGeometry* out = GEOSMakeValid_r(g.h, in);
        state.PauseTiming();
        area = g.area(out) / kMm2;
        GEOSGeom_destroy_r(g.h, out);
        state.ResumeTiming();
    }
    GEOSGeom_destroy_r(g.h, in);
    state.counters["area_mm2"] = area;
}
BENCHMARK(BM_NormalizePathGeosMakeValid)->Unit(benchmark::kMillisecond);

// --- booleans of 10,000 glyph outlines ---

void BM_GlyphBoolean(benchmark::State& state) {
    // The numbers must stand for the same operations in all three boolean benchmarks: 0 union, 1
    // intersection, 2 difference.
    const auto op = static_cast<ObjGraphic::Combine>(state.range(0));
    const TextPage& page = page10k(1);
    auto text = graphicOf(page.all());
    auto grid = graphicOf(boxes());
    int code = 0;
    double area = 0;
    for (auto _ : state) {
        ObjGraphic* out = nullptr;
        // Both operands are cloned inside the call, so text and grid can be used again in the next
        // iteration. The cost of cloning is part of the measured time.
        code = text->booleanOp(
            *grid, op, &out,
            {.thisItems = ItemCopy::Cloned, .otherItems = ItemCopy::Cloned, .precise = true});
        state.PauseTiming();
        // The raw pointer is taken over here so that the result is released; if the call left it
        // null, the area is reported as 0.
        ObjRef<ObjGraphic> result = ObjRef<ObjGraphic>::adopt(out);
        area = result ? result->area(Holes::Subtracted) : 0;
        result = {};
        state.ResumeTiming();
    }
    state.counters["code"] = code;
    state.counters["area_mm2"] = area;
    state.counters["glyphs"] = double(page.glyphs.size());
    state.counters["points"] = double(pointCount(page.all()));
}
BENCHMARK(BM_GlyphBoolean)->ArgName("op")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_GlyphBooleanClipper(benchmark::State& state) {
    static const ClipperLib::ClipType kinds[] = {ClipperLib::ctUnion, ClipperLib::ctIntersection,
                                                 ClipperLib::ctDifference};
    const ClipperLib::Paths text = clipperPaths(page10k(1).all()), grid = clipperPaths(boxes());
    ClipperLib::Paths out;
    for (auto _ : state) {
        ClipperLib::Clipper c;
        c.AddPaths(text, ClipperLib::ptSubject, true);
        c.AddPaths(grid, ClipperLib::ptClip, true);
        // The first fill rule applies to the text and the second to the grid. Even-odd opens the
        // holes of the letters, and the rectangles do not overlap, so their rule makes no
        // difference.
        c.Execute(kinds[state.range(0)], out, ClipperLib::pftEvenOdd, ClipperLib::pftNonZero);
    }
    state.counters["area_mm2"] = clipperArea(out) / kMm2;
}
BENCHMARK(BM_GlyphBooleanClipper)
    ->ArgName("op")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

void BM_GlyphBooleanGeos(benchmark::State& state) {
    Geos& g = geos();
    std::vector<GEOSGeometry*> glyphs;
    for (const Rings& r : page10k(1).glyphs)
        glyphs.push_back(g.glyph(r));
    // From here the collection owns the glyphs; destroying parts frees them too.
    GEOSGeometry* parts = g.collection(glyphs);
    GEOSGeometry* text = GEOSUnaryUnion_r(g.h, parts); // valid text, made untimed
    std::vector<GEOSGeometry*> rects;
    for (const Ring& r : boxes())
        rects.push_back(g.polygon(r));
    // The rectangles can form one multipolygon because they are disjoint. It takes them over, so
    // only grid is destroyed at the end.
    GEOSGeometry* grid =
        GEOSGeom_createCollection_r(g.h, GEOS_MULTIPOLYGON, rects.data(), unsigned(rects.size()));
    double area = 0;
    for (auto _ : state) {
        // Each operation returns a new geometry and leaves text and grid as they were.
        GEOSGeometry* out = state.range(0) == 0   ? GEOSUnion_r(g.h, text, grid)
                            : state.range(0) == 1 ? GEOSIntersection_r(g.h, text, grid)
                                                  : GEOSDifference_r(g.h, text, grid);
        state.PauseTiming();
        area = g.area(out) / kMm2;
        GEOSGeom_destroy_r(g.h, out);
        state.ResumeTiming();
    }
    GEOSGeom_destroy_r(g.h, text);
    GEOSGeom_destroy_r(g.h, parts);
    GEOSGeom_destroy_r(g.h, grid);
    state.counters["area_mm2"] = area;
}
BENCHMARK(BM_GlyphBooleanGeos)
    ->ArgName("op")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

// The nonzero rule matters here: under even-odd, the places where two neighbouring glyphs overlap
// would turn into holes.
void BM_OverlappingGlyphsUnited(benchmark::State& state) {
    const TextPage& page = page10k(0.8);
    auto source = graphicOf(page.all());
    int code = 0;
    double area = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = ObjRef<ObjGraphic>::adopt(new ObjGraphic(*source, ItemCopy::Cloned));
        state.ResumeTiming();
        code = g->normalize({.nonzero = true});
        state.PauseTiming();
        area = g->area(Holes::Subtracted);
        g = {};
        state.ResumeTiming();
    }
    state.counters["code"] = code;
    state.counters["area_mm2"] = area;
}
BENCHMARK(BM_OverlappingGlyphsUnited)->Unit(benchmark::kMillisecond);

void BM_OverlappingGlyphsUnitedClipper(benchmark::State& state) {
    const ClipperLib::Paths text = clipperPaths(page10k(0.8).all());
    ClipperLib::Paths out;
    for (auto _ : state) {
        ClipperLib::Clipper c;
        c.AddPaths(text, ClipperLib::ptSubject, true);
        // A union with subject paths alone resolves the overlaps among them, so no clip paths are
        // added.
        c.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    }
    state.counters["area_mm2"] = clipperArea(out) / kMm2;
}
BENCHMARK(BM_OverlappingGlyphsUnitedClipper)->Unit(benchmark::kMillisecond);

void BM_OverlappingGlyphsUnitedGeos(benchmark::State& state) {
    Geos& g = geos();
    std::vector<GEOSGeometry*> glyphs;
    // Each glyph is combined with its own holes before the clock starts, so the timed union covers
    // only the joining of glyphs.
    for (const Rings& r : page10k(0.8).glyphs)
        glyphs.push_back(g.glyph(r));
    GEOSGeometry* parts = g.collection(glyphs);
    double area = 0;
    for (auto _ : state) {
        GEOSGeometry* out = GEOSUnaryUnion_r(g.h, parts);
        state.PauseTiming();
        area = g.area(out) / kMm2;
        GEOSGeom_destroy_r(g.h, out);
        state.ResumeTiming();
    }
    GEOSGeom_destroy_r(g.h, parts);
    state.counters["area_mm2"] = area;
}
BENCHMARK(BM_OverlappingGlyphsUnitedGeos)->Unit(benchmark::kMillisecond);

// --- rasterising a page at 600 px/cm ---

constexpr double kPerCm = 600;
constexpr int32_t kPageW = 210000, kPageH = 297000; // micrometres

// Made once and shared by both raster benchmarks, which therefore fill the same 5,000 glyphs.
const Rings& a4Text() {
    static const Rings rings = textPage(5000, 10, 12, 190, 1).all();
    return rings;
}

void BM_RasterisePage(benchmark::State& state) {
    auto g = graphicOf(a4Text());
    const ObjRect window(0, 0, kPageW, kPageH);
    int64_t pixels = 0;
    for (auto _ : state) {
        // The constructor does the rasterising, so building the object is what is timed.
        auto mask = ObjRef<Mask_2D>::adopt(
            new Mask_2D(kPerCm, *g, window, nullptr, Mask_2D::FillRule::NonZero));
        state.PauseTiming();
        // An incomplete mask is reported as -1 pixels, which cannot be mistaken for a real count.
        pixels = mask->complete() ? mask->coveredPixels() : -1;
        mask = {};
        state.ResumeTiming();
    }
    state.counters["pixels"] = double(pixels);
    state.counters["points"] = double(pointCount(a4Text()));
}
BENCHMARK(BM_RasterisePage)->Unit(benchmark::kMillisecond);

void BM_RasterisePageCairo(benchmark::State& state) {
    // 600 / 10000 is 0.06 pixels per micrometre, so a width of 210,000 gives 12,600 pixels.
    const double s = kPerCm / 10000; // pixels per micrometre
    const int w = int(std::lround(kPageW * s)), h = int(std::lround(kPageH * s));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A1, w, h);
    cairo_t* cr = cairo_create(surface);
    // Without antialiasing a pixel is either set or not, as a 1-bit surface needs; the winding
    // rule matches NonZero in the benchmark above.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (auto _ : state) {
        state.PauseTiming();
        // The surface is reused, so the pixels of the previous iteration are erased untimed. The
        // operator must go back to OVER, or the fill below would erase instead of paint.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        state.ResumeTiming();
        for (const Ring& r : a4Text()) {
            // Cairo's y axis points down while the page's points up, hence the subtraction: the
            // first baseline at 287,000 lands at 17,820 - 17,220 = 600 pixels from the top.
            cairo_move_to(cr, r[0].first * s, h - r[0].second * s);
            for (size_t i = 1; i < r.size(); ++i)
                cairo_line_to(cr, r[i].first * s, h - r[i].second * s);
            cairo_close_path(cr);
        }
        // All rings go into one fill so that holes act on their outer rings. cairo_fill also
        // clears the path, which lets the next iteration start with an empty one.
        cairo_fill(cr);
        // Pending drawing must be finished before the pixel memory is read directly below.
        cairo_surface_flush(surface);
    }
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int64_t pixels = 0;
    // Counts set bits byte by byte over the full stride, so the order of pixels within a byte does
    // not matter.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < stride; ++x)
            pixels += __builtin_popcount(data[size_t(y) * size_t(stride) + size_t(x)]);
    // The pixel memory belongs to the surface, so it is destroyed only after counting.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.counters["pixels"] = double(pixels);
}
BENCHMARK(BM_RasterisePageCairo)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
