/*
 * Checks the column runs that rasteriseShapes hands to its row callback, in coordinates of eight
 * units to a pixel. Tests build ScanShape values, run() lends the rasteriser a block of memory,
 * and collect() files the reported rows in a Rows value for the assertions. Small shapes are
 * compared with bounds worked out by hand, larger ones with an independent point test at the pixel
 * centres; other tests cover clipping, return codes and writing into a ScanlineList. An outline
 * shape only points at its vertices, so their vector must stay alive and unchanged until the call
 * returns.
 */
#include "graphics/scanline_rasteriser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace {

// Each row's values are flat pairs: a first column, then one past the last. {0, 5, 15, 20} covers
// columns 0 to 4 and 15 to 19.
struct Rows {
    std::map<int32_t, std::vector<int32_t>> runs; // non-empty rows only
    int32_t emptyRows = 0;
};

int32_t collect(void* data, int32_t row, int32_t count, const int32_t* values, int32_t rows) {
    auto* r = static_cast<Rows*>(data);
    // A count of 0 reports a block of `rows` empty rows in one call, so their number is added up
    // and no map entry is made. Returning 0 lets the rasteriser go on.
    if (count == 0) {
        r->emptyRows += rows;
        return 0;
    }
    r->runs[row] = std::vector<int32_t>(values, values + count);
    return 0;
}

struct Poly {
    std::vector<std::pair<int64_t, int64_t>> pts; // closed: last equals first
};

// The returned shape points into `store`, which is cleared first. Shapes used in the same call
// therefore need a store each.
ScanShape outlineOf(const Poly& p, std::vector<ScanVertex>& store) {
    store.clear();
    for (size_t i = 0; i < p.pts.size(); ++i)
        store.push_back({i ? VERTEX_LINE : VERTEX_FIRST, int32_t(p.pts[i].first),
                         int32_t(p.pts[i].second), 0, 0, 0, 0});
    ScanShape s;
    s.kind = SHAPE_OUTLINE;
    s.vertices = store.data();
    s.count = int32_t(store.size());
    return s;
}

bool covered(const Rows& r, int32_t row, int32_t col) {
    auto it = r.runs.find(row);
    if (it == r.runs.end())
        return false;
    // The end bound is exclusive: with {1, 5}, column 4 is covered and column 5 is not.
    for (size_t i = 0; i + 1 < it->second.size(); i += 2)
        if (col >= it->second[i] && col < it->second[i + 1])
            return true;
    return false;
}

double segDist(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    // Projects the point onto the line, then clamps to the segment so that points beyond an end
    // are measured to that end. A zero-length segment takes t = 0 and gives the distance to its
    // point.
    double t = l2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// Exact membership of the pixel centre under the nonzero (winding > 0) or even-odd rule; -1
// when the centre lies within one eighth of a pixel of an edge.
int exactMembership(const std::vector<Poly>& polys, int64_t px, int64_t py, bool nonzero) {
    int winding = 0, crossings = 0;
    for (const Poly& p : polys) {
        for (size_t i = 1; i < p.pts.size(); ++i) {
            const auto [x0, y0] = p.pts[i - 1];
            const auto [x1, y1] = p.pts[i];
            // A distance of 1.0 is one unit, an eighth of a pixel. Centres this close are left
            // undecided, since rounding could put them on either side.
            if (segDist(double(px), double(py), double(x0), double(y0), double(x1), double(y1)) <=
                1.0)
                return -1;
            const int64_t ylo = std::min(y0, y1), yhi = std::max(y0, y1);
            // The interval is open below and closed above, so a vertex at exactly this height
            // counts for one of two edges running on through it. Horizontal edges have ylo == yhi
            // and drop out here.
            if (!(ylo < py && py <= yhi))
                continue;
            const int64_t dy = y1 - y0, dx = x1 - x0;
            // crossing x < px  <=>  (x0 - px) dy + (py - y0) dx < 0 when dy > 0
            const int64_t s = (x0 - px) * dy + (py - y0) * dx;
            // Counts edges to the left of the centre. With the centre at (36, 36), an edge from
            // (0, 80) to (0, 0) has dy = -80 and s = 2880, so it counts; an edge from (80, 0) to
            // (80, 80) has s = 3520 with dy > 0 and does not.
            if ((dy > 0 && s < 0) || (dy < 0 && s > 0)) {
                ++crossings;
                winding += dy < 0 ? 1 : -1;
            }
        }
    }
    // A contour of the opposite orientation winds to -1 and is outside on its own; it only cuts
    // holes out of positive ones.
    return nonzero ? winding > 0 : crossings % 2;
}

Poly starPolygon(std::mt19937& rng, int64_t cx, int64_t cy, int64_t r, int n, bool ccw) {
    Poly p;
    std::uniform_real_distribution<double> rad(0.3, 1.0);
    for (int i = 0; i < n; ++i) {
        // The angle makes a single turn in equal steps and only the radius varies, between 0.3 r
        // and r, so the outline does not cross itself. The sign of the angle sets the orientation.
        const double a = 2 * M_PI * i / n * (ccw ? 1 : -1);
        const double q = r * rad(rng);
        p.pts.push_back({cx + std::llround(q * std::cos(a)), cy + std::llround(q * std::sin(a))});
    }
    p.pts.push_back(p.pts.front());
    return p;
}

Poly pentagram(int64_t cx, int64_t cy, int64_t r) {
    Poly p;
    for (int i = 0; i <= 5; ++i) {
        // Steps of 144 degrees join every second corner of a pentagon. Five of them make two full
        // turns, and i = 5 returns to the first point to close the outline.
        const double a = M_PI / 2 + 4 * M_PI * i / 5;
        p.pts.push_back({cx + std::llround(r * std::cos(a)), cy + std::llround(r * std::sin(a))});
    }
    return p;
}

std::vector<uint8_t> memoryBlock(size_t n) {
    return std::vector<uint8_t>(n);
}

// Returns the rasteriser's code unchanged. The memory lives for this one call, so results must
// reach the caller through `out`.
int64_t run(const std::vector<ScanShape>& shapes, const int32_t box[4], bool nonzero, Rows& out,
            size_t memory = 1 << 20) {
    auto mem = memoryBlock(memory);
    return rasteriseShapes(collect, &out, shapes.data(), int32_t(shapes.size()), box, mem.data(),
                           int64_t(mem.size()), ScanFill::On, 1, ScanRowOrder::TopDown,
                           nonzero ? FillRule::NonZero : FillRule::EvenOdd);
}

} // namespace

TEST(ScanlineRasteriser, RectangleCoversPixelCentresInside) {
    ScanShape r;
    r.kind = SHAPE_RECT;
    // In pixels this spans x from 1 to 5 and y from 1 to 3, hence columns 1 to 4 in rows 1 and 2.
    // The box of 0 to 63 units is 8 rows high, which leaves 6 empty.
    r.x = 8, r.y = 8, r.w = 32, r.h = 16;
    const int32_t box[4] = {0, 0, 63, 63};
    Rows out;
    ASSERT_EQ(run({r}, box, true, out), 0);
    ASSERT_EQ(out.runs.size(), 2u);
    EXPECT_EQ(out.runs[1], (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(out.runs[2], (std::vector<int32_t>{1, 5}));
    EXPECT_EQ(out.emptyRows, 6); // rows 0 and 3..7
}

TEST(ScanlineRasteriser, HolesOverlapsAndRules) {
    auto square = [](int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool ccw) {
        Poly p;
        if (ccw)
            p.pts = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
        else
            p.pts = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
        return p;
    };
    std::vector<ScanVertex> s1, s2;
    const int32_t box[4] = {0, 0, 255, 255};
    {
        // Square with a hole of the opposite orientation: two runs through the hole.
        const ScanShape a = outlineOf(square(0, 0, 160, 160, true), s1);
        const ScanShape b = outlineOf(square(40, 40, 120, 120, false), s2);
        Rows out;
        ASSERT_EQ(run({a, b}, box, true, out), 0);
        // Row 10 has its centre at 8 * 10 + 4 = 84, inside the hole's 40 to 120, so columns 5 to
        // 14 are missing. Row 2 has its centre at 20 and misses the hole.
        EXPECT_EQ(out.runs[10], (std::vector<int32_t>{0, 5, 15, 20}));
        EXPECT_EQ(out.runs[2], (std::vector<int32_t>{0, 20}));
    }
    {
        // Two overlapping squares of one orientation: one run (nonzero), two (even-odd).
        const ScanShape a = outlineOf(square(0, 0, 160, 80, true), s1);
        const ScanShape b = outlineOf(square(80, 0, 240, 80, true), s2);
        Rows nz, eo;
        ASSERT_EQ(run({a, b}, box, true, nz), 0);
        ASSERT_EQ(run({a, b}, box, false, eo), 0);
        EXPECT_EQ(nz.runs[3], (std::vector<int32_t>{0, 30}));
        // The squares share columns 10 to 19, where two crossings cancel under the even-odd rule.
        EXPECT_EQ(eo.runs[3], (std::vector<int32_t>{0, 10, 20, 30}));
    }
    {
        // A vertex on a centre line through which the outline runs on: one crossing.
        Poly p;
        // Row 4 has its centre line at y = 36, the height of the vertex (100, 36). Column 12's
        // centre is also at x = 100, on the vertex itself, so only the number of bounds is
        // checked.
        p.pts = {{0, 0}, {80, 0}, {100, 36}, {80, 80}, {0, 80}, {0, 0}};
        const ScanShape a = outlineOf(p, s1);
        Rows out;
        ASSERT_EQ(run({a}, box, true, out), 0);
        EXPECT_EQ(out.runs[4].size(), 2u);
    }
}

TEST(ScanlineRasteriser, RunsEqualExactPixelCentreMembership) {
    // One generator serves all trials in turn, so an extra draw in one trial changes the shapes of
    // every later trial that draws from it.
    std::mt19937 rng(99);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<Poly> polys;
        const bool nonzero = trial % 2 == 0;
        switch (trial % 4) {
        case 0: // outline with a hole of opposite orientation
            // The hole cannot touch the outline: its radius is at most 120, while edges between
            // outer vertices at the minimum radius of 135 still stay about 129 from the centre.
            polys.push_back(starPolygon(rng, 600, 500, 450, 11, true));
            polys.push_back(starPolygon(rng, 600, 500, 120, 7, false));
            break;
        case 1: // random self-crossing polygon, even-odd
        {
            Poly p;
            for (int i = 0; i < 9; ++i)
                p.pts.push_back({int64_t(rng() % 1200), int64_t(rng() % 1000)});
            p.pts.push_back(p.pts.front());
            polys.push_back(p);
            break;
        }
        case 2: // pentagram (winding 2 in the middle) and a star beside it
            polys.push_back(pentagram(500, 500, 400));
            polys.push_back(starPolygon(rng, 900, 400, 300, 9, true));
            break;
        default:
            polys.push_back(starPolygon(rng, 500, 500, 480, 17, true));
            polys.push_back(starPolygon(rng, 700, 300, 250, 5, true));
        }
        std::vector<std::vector<ScanVertex>> stores(polys.size());
        std::vector<ScanShape> shapes;
        for (size_t i = 0; i < polys.size(); ++i)
            shapes.push_back(outlineOf(polys[i], stores[i]));
        const int32_t box[4] = {0, 0, 1279, 1023};
        // The memory size cycles through 4000, 54000 and 104000 bytes. Together with the four
        // shape cases, every pairing comes up within 12 trials.
        Rows out;
        // Small memory: several bands, and rows widened when they overflow.
        ASSERT_EQ(run(shapes, box, nonzero, out, 4000 + (trial % 3) * 50000), 0);
        int checked = 0;
        for (int32_t row = 0; row < 128; ++row)
            for (int32_t col = 0; col < 160; ++col) {
                // The box is 160 by 128 pixels; 8 * col + 4 is the middle of a column in eighths.
                const int want = exactMembership(polys, 8 * col + 4, 8 * row + 4, nonzero);
                if (want < 0)
                    continue;
                ++checked;
                ASSERT_EQ(covered(out, row, col), want == 1) << "row " << row << " col " << col;
            }
        // Guards against a test that passes because nearly all of the 20480 centres were skipped
        // as too close to an edge.
        EXPECT_GT(checked, 10000);
    }
}

TEST(ScanlineRasteriser, BezierCircleAndClipping) {
    // A circle of four cubic quarters, radius 400 eighths, centred so that it sticks out of the
    // clip box on the left.
    const double k = 0.5522847498 * 400;
    const int32_t cx = 300, cy = 500, r = 400;
    // Each curve entry holds its end point, then the control point near its start, then the one
    // near its end. The order left, low y, right, high y gives the same orientation as the `ccw`
    // shapes above.
    std::vector<ScanVertex> v = {
        {VERTEX_FIRST, cx - r, cy, 0, 0, 0, 0},
        {VERTEX_CURVE, cx, cy - r, cx - r, int32_t(cy - k), int32_t(cx - k), cy - r},
        {VERTEX_CURVE, cx + r, cy, int32_t(cx + k), cy - r, cx + r, int32_t(cy - k)},
        {VERTEX_CURVE, cx, cy + r, cx + r, int32_t(cy + k), int32_t(cx + k), cy + r},
        {VERTEX_CURVE, cx - r, cy, int32_t(cx - k), cy + r, cx - r, int32_t(cy + k)}};
    ScanShape s;
    s.kind = SHAPE_OUTLINE;
    s.vertices = v.data();
    s.count = int32_t(v.size());
    const int32_t box[4] = {160, 0, 1023, 1023};
    Rows out;
    ASSERT_EQ(run({s}, box, true, out), 0);
    // collect() stores only rows with values, so front() and back() are valid here.
    for (const auto& [row, runs] : out.runs) {
        ASSERT_GE(runs.front(), 20); // clipped at column 20
        ASSERT_LE(runs.back(), 128);
    }
    for (int32_t row = 0; row < 128; ++row)
        for (int32_t col = 20; col < 128; ++col) {
            const double d = std::hypot(8 * col + 4 - cx, 8 * row + 4 - cy);
            // Leaves out centres within 3 units of the circle, because the control points are
            // truncated to integers and cubic quarters only approximate an arc.
            if (std::abs(d - r) <= 3)
                continue;
            EXPECT_EQ(covered(out, row, col), d < r) << row << " " << col;
        }
}

TEST(ScanlineRasteriser, FaultsGiveCodes) {
    const int32_t box[4] = {0, 0, 1023, 1023};
    ScanShape huge;
    huge.kind = SHAPE_RECT;
    // A million pixels wide: the size is refused even though the clip box would keep only 128
    // columns of it.
    huge.x = 0, huge.y = 0, huge.w = 8 * 1000000, huge.h = 80;
    Rows out;
    EXPECT_EQ(run({huge}, box, true, out), RASTER_TOO_LARGE);

    ScanShape odd;
    odd.kind = 7;
    EXPECT_EQ(run({odd}, box, true, out), RASTER_BAD_SHAPE);

    // Too little memory for ten rows: a size that does.
    ScanShape r;
    r.kind = SHAPE_RECT;
    r.x = 8, r.y = 8, r.w = 32, r.h = 16;
    // The code returned here is itself a byte count. It must exceed the 50 bytes offered, and a
    // second call with exactly that many must succeed.
    const int64_t code = run({r}, box, true, out, 50);
    EXPECT_GT(code, 50);
    Rows again;
    EXPECT_EQ(run({r}, box, true, again, size_t(code)), 0);
    EXPECT_EQ(again.runs[1], (std::vector<int32_t>{1, 5}));

    // A writer's code ends the call.
    auto failing = [](void*, int32_t, int32_t count, const int32_t*, int32_t) -> int32_t {
        // Empty rows pass with 0; the first row with runs returns 77, which must come back
        // unchanged.
        return count ? 77 : 0;
    };
    std::vector<uint8_t> mem(1 << 16);
    EXPECT_EQ(rasteriseShapes(failing, nullptr, &r, 1, box, mem.data(), int64_t(mem.size()),
                              ScanFill::On, 1, ScanRowOrder::TopDown, FillRule::NonZero),
              77);
}

TEST(ScanlineRasteriser, WritesIntoAScanlineList) {
    ScanShape r;
    r.kind = SHAPE_RECT;
    r.x = 8, r.y = 8, r.w = 32, r.h = 16;
    const int32_t box[4] = {0, 0, 63, 63};
    ScanlineList* sc = nullptr;
    // Columns and rows 0 to 7 are the same 8 by 8 pixels as the box of 0 to 63 units.
    createSC(&sc, 0, 0, 7, 7, 2, ScanRows::Packed);
    std::vector<uint8_t> mem(1 << 16);
    ASSERT_EQ(rasteriseShapes(scanlineListWriter, sc, &r, 1, box, mem.data(), int64_t(mem.size()),
                              ScanFill::On, 1, ScanRowOrder::TopDown, FillRule::NonZero),
              0);
    const int32_t* row1 = scanRow(sc, 1);
    EXPECT_EQ(row1[0], 2); // column 1 stored as 1 - xmin + 1
    EXPECT_EQ(row1[1], 6);
    EXPECT_EQ(row1[2], SC_ROW_END);
    EXPECT_EQ(scanRow(sc, 3)[0], SC_ROW_END);
    // Entry 8, one past the last row, leads to the mark that ends the data.
    EXPECT_EQ(sc->isc[sc->isczei[8]], SC_DATA_END);
    freeSC(sc);
}
