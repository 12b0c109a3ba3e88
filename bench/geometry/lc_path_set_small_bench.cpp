// Small subtractions as trapping's visible-shape cutting makes them: an object's outline (a
// rectangle, a glyph of one to three contours, a stroked line's band) minus one to five
// overlapping objects above it (rectangles, glyphs, bands), each taken away in turn from what the
// one before left, and the same outlines cut to a rectangular window. 2,000 seeded problems per
// family; the kernel, Clipper and GEOS run the same problems in turn, three times, on the
// thread's processor time (medians). Glyphs reach the kernel with their curves (as the graphic
// object model gives them) in the "glyphs" family and as the peers get them (each curve as 8
// straight pieces) in the others, whose areas are compared: the counters give
// the time per call, the kernel's and Clipper's ratio to GEOS and the kernel's summed area
// relative to GEOS's (the curve family's differs by the peers' flattening); FP_BENCH_DIGEST
// prints a digest of the kernel's results, to compare two builds.
#include "combine_bench_support.h"
#include "glyph_page.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using combine_bench::median;
using combine_bench::threadSeconds;
using glyph_page::Contour;
using glyph_page::Pt;

// One object's outline: its contours in the kernel's form (curves kept) and as polygons.
struct Shape {
    std::vector<Contour> curves;
    std::vector<combine_bench::Poly> polys;
};

// A problem: the lower object, then the objects above it in painting order (or the window).
struct Problem {
    Shape lower;
    std::vector<Shape> above;
};

// Each cubic as 8 straight pieces, the closing point left off.
combine_bench::Poly flatten(const Contour& c) {
    combine_bench::Poly p;
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        if (c[i].kind == PT_CURVE)
            continue;
        p.push_back({c[i].x, c[i].y});
        if (i + 3 < c.size() && c[i + 1].kind == PT_CURVE) {
            const double x0 = c[i].x, y0 = c[i].y, x1 = c[i + 1].x, y1 = c[i + 1].y;
            const double x2 = c[i + 2].x, y2 = c[i + 2].y, x3 = c[i + 3].x, y3 = c[i + 3].y;
            for (int k = 1; k < 8; ++k) {
                const double t = k / 8.0, u = 1 - t;
                p.push_back({int32_t(std::lround(u * u * u * x0 + 3 * u * u * t * x1 +
                                                 3 * u * t * t * x2 + t * t * t * x3)),
                             int32_t(std::lround(u * u * u * y0 + 3 * u * u * t * y1 +
                                                 3 * u * t * t * y2 + t * t * t * y3))});
            }
            i += 2;
        }
    }
    p.erase(std::unique(p.begin(), p.end()), p.end());
    while (p.size() > 1 && p.front() == p.back())
        p.pop_back();
    return p;
}

Contour closedContour(const combine_bench::Poly& p) {
    Contour c;
    for (size_t i = 0; i < p.size(); ++i)
        c.push_back({p[i].first, p[i].second, i == 0 ? PT_START : PT_CORNER});
    c.push_back({p[0].first, p[0].second, PT_CORNER});
    return c;
}

Shape polygonShape(std::vector<combine_bench::Poly> polys) {
    Shape s;
    for (const auto& p : polys)
        s.curves.push_back(closedContour(p));
    s.polys = std::move(polys);
    return s;
}

Shape rectangle(double x, double y, double w, double h) {
    const int32_t x0 = int32_t(std::lround(x)), y0 = int32_t(std::lround(y));
    const int32_t x1 = int32_t(std::lround(x + w)), y1 = int32_t(std::lround(y + h));
    return polygonShape({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}});
}

// A stroked polyline of a few segments as its band: both sides offset by half the width, mitred
// joins, butt caps (one contour, counter-clockwise for a line drawn left to right).
Shape band(std::mt19937& rng, double x, double y, double length, double width) {
    std::uniform_real_distribution<double> turn(-0.6, 0.6);
    std::uniform_int_distribution<int> pieces(1, 5);
    const int n = pieces(rng);
    std::vector<std::pair<double, double>> line{{x, y}};
    double a = turn(rng);
    for (int i = 0; i < n; ++i) {
        line.push_back({line.back().first + length / n * std::cos(a),
                        line.back().second + length / n * std::sin(a)});
        a += turn(rng);
    }
    std::vector<std::pair<double, double>> left, right;
    for (size_t i = 0; i < line.size(); ++i) {
        // the normal at a joint halves the turn; its length keeps the sides parallel
        auto dir = [&](size_t k) {
            const double dx = line[k + 1].first - line[k].first,
                         dy = line[k + 1].second - line[k].second, l = std::hypot(dx, dy);
            return std::pair<double, double>{dx / l, dy / l};
        };
        const auto d0 = dir(i == 0 ? 0 : i - 1), d1 = dir(i + 1 < line.size() ? i : i - 1);
        double nx = -(d0.second + d1.second), ny = d0.first + d1.first;
        const double nl = std::hypot(nx, ny);
        nx /= nl;
        ny /= nl;
        const double s = width / 2 / std::max(0.3, nx * -d1.second + ny * d1.first);
        left.push_back({line[i].first + nx * s, line[i].second + ny * s});
        right.push_back({line[i].first - nx * s, line[i].second - ny * s});
    }
    combine_bench::Poly p;
    for (const auto& v : right)
        p.push_back({int32_t(std::lround(v.first)), int32_t(std::lround(v.second))});
    for (auto it = left.rbegin(); it != left.rend(); ++it)
        p.push_back({int32_t(std::lround(it->first)), int32_t(std::lround(it->second))});
    return polygonShape({p});
}

// One glyph of the text at the size, placed at (x, y); curves kept, polygons beside them.
Shape glyph(glyph_page::Font& font, unsigned char c, double sizePt, double x, double y) {
    const double scale = sizePt * glyph_page::kMicronsPerPoint / font.unitsPerEm();
    Shape s;
    for (const auto& fc : font.glyph(c).contours) {
        Contour cont;
        for (const auto& p : fc) {
            const Pt q{int32_t(std::lround(x + p.x * scale)), int32_t(std::lround(y + p.y * scale)),
                       p.kind};
            if (!cont.empty() && q.kind == PT_CORNER && q.x == cont.back().x &&
                q.y == cont.back().y)
                continue;
            cont.push_back(q);
        }
        if (cont.size() > 3) {
            s.polys.push_back(flatten(cont));
            s.curves.push_back(std::move(cont));
        }
    }
    return s;
}

enum Family { kRects, kGlyphs, kGlyphPolygons, kBands, kWindow };

constexpr const char* kGlyphText = "aBgeRo8%&@QdSWpx";

// A shape of the family's mix near (x, y) within about `size` micrometres.
Shape someShape(std::mt19937& rng, glyph_page::Font& font, int kind, double x, double y,
                double size) {
    std::uniform_real_distribution<double> u(0, 1);
    if (kind == 0)
        return rectangle(x - size * u(rng) * 0.8, y - size * u(rng) * 0.8, size * (0.3 + u(rng)),
                         size * (0.3 + u(rng)));
    if (kind == 1) {
        const unsigned char c = static_cast<unsigned char>(kGlyphText[int(u(rng) * 16) % 16]);
        const double pt = 6 + 18 * u(rng);
        return glyph(font, c, pt, x - pt * 120 * u(rng), y - pt * 150 * u(rng));
    }
    return band(rng, x - size * 0.6, y - size * 0.5 * u(rng), size * (0.8 + u(rng)),
                700 * (0.3 + u(rng)));
}

std::vector<Problem> problems(Family family, int count) {
    static glyph_page::Font font;
    std::mt19937 rng(uint32_t(101 + family));
    std::uniform_real_distribution<double> u(0, 1);
    std::uniform_int_distribution<int> cutters(1, 5);
    std::vector<Problem> out;
    for (int k = 0; k < count; ++k) {
        Problem p;
        const double x = 20000 + 9000 * (k % 20), y = 20000 + 9000 * (k / 20);
        const int lowerKind = family == kRects    ? 0
                              : family == kBands  ? 2
                              : family == kWindow ? k % 3
                                                  : 1;
        p.lower = someShape(rng, font, lowerKind, x, y, 4000);
        if (family == kWindow) {
            p.above.push_back(rectangle(x - 3000 + 3000 * u(rng), y - 3000 + 3000 * u(rng),
                                        2000 + 3000 * u(rng), 2000 + 3000 * u(rng)));
        } else {
            const int n = cutters(rng);
            for (int i = 0; i < n; ++i) {
                const int kind = family == kRects ? 0 : int(u(rng) * 3) % 3;
                p.above.push_back(someShape(rng, font, kind, x + 2500 * (u(rng) - 0.3),
                                            y + 2500 * (u(rng) - 0.3), 2500));
            }
        }
        if (family == kGlyphPolygons || family == kWindow) {
            p.lower = polygonShape(p.lower.polys);
            for (Shape& s : p.above)
                s = polygonShape(s.polys);
        }
        out.push_back(std::move(p));
    }
    return out;
}

struct Run {
    double seconds = 0;
    double area = 0;
    int64_t calls = 0;
    int failures = 0;
    // of the kernel's results, point by point (FP_BENCH_DIGEST prints it)
    uint64_t digest = 0xcbf29ce484222325ull;
};

Run kernelRun(const std::vector<Problem>& ps, bool window, glyph_page::Pool& pool) {
    Run run;
    for (const Problem& p : ps) {
        pool.pool.used = 0;
        LC_PathSet* r = glyph_page::kernelSet(&pool.pool, p.lower.curves);
        std::vector<LC_PathSet*> cuts;
        for (const Shape& s : p.above)
            cuts.push_back(glyph_page::kernelSet(&pool.pool, s.curves));
        const double t0 = threadSeconds();
        for (LC_PathSet* c : cuts) {
            LC_PathSet* next = nullptr;
            const int code = r->combine(*c, window ? LC_PathSet::kIntersect : LC_PathSet::kSubtract,
                                        &next, &pool.pool);
            ++run.calls;
            if (code != 0)
                ++run.failures;
            r = next;
            if (!r)
                break;
        }
        run.seconds += threadSeconds() - t0;
        // outlines run counter-clockwise and holes clockwise; _area is in millions of units
        if (r)
            r->forEach([&](LC_Path* c) {
                run.area += c->_area * 1e6;
                for (int32_t i = 0; i < c->_number; ++i)
                    for (uint64_t v : {uint64_t(uint32_t(c->x[i])), uint64_t(uint32_t(c->y[i])),
                                       uint64_t(c->typ ? c->typ[i] : 0)})
                        run.digest = (run.digest ^ v) * 0x100000001b3ull;
            });
        run.digest = (run.digest ^ 0xff) * 0x100000001b3ull;
    }
    return run;
}

Run clipperRun(const std::vector<Problem>& ps, bool window) {
    Run run;
    for (const Problem& p : ps) {
        ClipperLib::Paths r = combine_bench::clipperPaths(p.lower.polys);
        std::vector<ClipperLib::Paths> cuts;
        for (const Shape& s : p.above)
            cuts.push_back(combine_bench::clipperPaths(s.polys));
        const double t0 = threadSeconds();
        for (const ClipperLib::Paths& c : cuts) {
            ClipperLib::Clipper cl;
            cl.AddPaths(r, ClipperLib::ptSubject, true);
            cl.AddPaths(c, ClipperLib::ptClip, true);
            ClipperLib::Paths next;
            cl.Execute(window ? ClipperLib::ctIntersection : ClipperLib::ctDifference, next,
                       ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            ++run.calls;
            r.swap(next);
            if (r.empty())
                break;
        }
        run.seconds += threadSeconds() - t0;
        for (const ClipperLib::Path& q : r)
            run.area += ClipperLib::Area(q);
    }
    return run;
}

// An object's region by the even-odd reading of its contours (a glyph's counters are holes),
// each contour made valid first.
GEOSGeometry* geosRegion(GEOSContextHandle_t h, const Shape& s) {
    GEOSGeometry* acc = nullptr;
    for (const auto& poly : s.polys) {
        GEOSGeometry* one = combine_bench::geosPolygons(h, {poly});
        GEOSGeometry* v = GEOSMakeValid_r(h, one);
        GEOSGeom_destroy_r(h, one);
        if (!acc) {
            acc = v;
            continue;
        }
        GEOSGeometry* x = GEOSSymDifference_r(h, acc, v);
        GEOSGeom_destroy_r(h, acc);
        GEOSGeom_destroy_r(h, v);
        acc = x;
    }
    return acc;
}

Run geosRun(const std::vector<Problem>& ps, bool window) {
    Run run;
    GEOSContextHandle_t h = GEOS_init_r();
    for (const Problem& p : ps) {
        GEOSGeometry* r = geosRegion(h, p.lower);
        std::vector<GEOSGeometry*> cuts;
        for (const Shape& s : p.above)
            cuts.push_back(geosRegion(h, s));
        const double t0 = threadSeconds();
        for (GEOSGeometry* c : cuts) {
            GEOSGeometry* next = window ? GEOSIntersection_r(h, r, c) : GEOSDifference_r(h, r, c);
            ++run.calls;
            GEOSGeom_destroy_r(h, r);
            r = next;
            if (!r)
                break;
        }
        run.seconds += threadSeconds() - t0;
        double a = 0;
        if (r && GEOSArea_r(h, r, &a))
            run.area += a;
        GEOSGeom_destroy_r(h, r);
        for (GEOSGeometry* c : cuts)
            GEOSGeom_destroy_r(h, c);
    }
    GEOS_finish_r(h);
    return run;
}

void BM_SmallSubtractions(benchmark::State& state) {
    const Family family = Family(state.range(0));
    const bool window = family == kWindow;
    const std::vector<Problem> ps = problems(family, 2000);
    glyph_page::Pool pool(size_t(256) << 20);
    std::vector<double> kt, ct, gt;
    Run k, c, g;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            k = kernelRun(ps, window, pool);
            c = clipperRun(ps, window);
            g = geosRun(ps, window);
            kt.push_back(k.seconds);
            ct.push_back(c.seconds);
            gt.push_back(g.seconds);
        }
    }
    // Two builds that must give the same results print the same digests.
    if (std::getenv("FP_BENCH_DIGEST"))
        std::fprintf(stderr, "family %d: results digest %016llx, area %.17g\n", int(family),
                     static_cast<unsigned long long>(k.digest), k.area);
    int64_t points = 0, contours = 0;
    for (const Problem& p : ps)
        for (const Shape* s = &p.lower; s; s = nullptr) {
            points += glyph_page::pointCount(s->curves);
            contours += int64_t(s->curves.size());
        }
    state.counters["kernel_us_per_call"] = 1e6 * median(kt) / double(std::max<int64_t>(k.calls, 1));
    state.counters["clipper_us_per_call"] =
        1e6 * median(ct) / double(std::max<int64_t>(c.calls, 1));
    state.counters["geos_us_per_call"] = 1e6 * median(gt) / double(std::max<int64_t>(g.calls, 1));
    state.counters["x_clipper"] = median(kt) / std::max(median(ct), 1e-12);
    state.counters["x_geos"] = median(kt) / std::max(median(gt), 1e-12);
    state.counters["area_vs_geos"] = g.area != 0 ? k.area / g.area - 1 : 0;
    state.counters["clipper_area_vs_geos"] = g.area != 0 ? c.area / g.area - 1 : 0;
    state.counters["failures"] = k.failures;
    state.counters["calls"] = double(k.calls);
    state.counters["lower_points"] = double(points) / double(ps.size());
    state.counters["lower_contours"] = double(contours) / double(ps.size());
}

} // namespace

BENCHMARK(BM_SmallSubtractions)
    ->ArgName("family")
    ->Arg(kRects)
    ->Arg(kGlyphs)
    ->Arg(kGlyphPolygons)
    ->Arg(kBands)
    ->Arg(kWindow)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
