#include "graphics/trace_mask.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/obj_rect.h"
#include "graphics/contour_fit.h"
#include "graphics/contour_follow.h"
#include "graphics/mask_tracer.h"
#include "graphics/obj_graphic.h"
#include "graphics/raster_route.h"
#include "graphics/scanline_list.h"
#include "raster_oracle.h"
#include "support/test_support.h"

namespace {

using Bitmap = std::vector<std::string>; // '#' covered

// A packed list over the bitmap's rows (columns from 0), as the rasteriser writes it.
ScanlineList* listOf(const Bitmap& rows, int32_t x0 = 0, int32_t y0 = 0) {
    const int32_t w = rows.empty() ? 1 : int32_t(rows[0].size());
    ScanlineList* sc = nullptr;
    createSC(&sc, x0, y0, x0 + w - 1, y0 + int32_t(rows.size()) - 1, 4, ScanRows::Packed);
    EXPECT_NE(sc, nullptr);
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<int32_t> xs;
        for (int32_t c = 0; c < w; ++c) {
            const bool on = rows[r][size_t(c)] == '#';
            const bool before = c > 0 && rows[r][size_t(c - 1)] == '#';
            if (on && !before)
                xs.push_back(x0 + c);
            if (!on && before)
                xs.push_back(x0 + c);
        }
        if (xs.size() % 2)
            xs.push_back(x0 + w);
        EXPECT_EQ(setLineRuns(sc, y0 + int32_t(r), int32_t(xs.size()), xs.data(), 1), 0);
    }
    return sc;
}

// A list built value by value: rows of raw run values.
ScanlineList* rawList(const std::vector<std::vector<int32_t>>& rows) {
    auto* sc = static_cast<ScanlineList*>(std::calloc(1, sizeof(ScanlineList)));
    std::vector<int32_t> values, starts;
    for (const auto& r : rows) {
        starts.push_back(int32_t(values.size()));
        values.insert(values.end(), r.begin(), r.end());
        values.push_back(SC_ROW_END);
    }
    starts.push_back(int32_t(values.size()));
    sc->isclen = int32_t(values.size());
    values.push_back(SC_DATA_END);
    sc->sclnanz = int32_t(rows.size());
    sc->isc = static_cast<int32_t*>(std::malloc(values.size() * 4 + 20));
    sc->isczei = static_cast<int32_t*>(std::malloc(starts.size() * 4 + 20));
    std::copy(values.begin(), values.end(), sc->isc);
    std::copy(starts.begin(), starts.end(), sc->isczei);
    return sc;
}

struct Traced {
    int32_t code = 0;
    TraceResult* result = nullptr;
    ~Traced() { freeTraceResult(result); }
};

void trace(Traced& t, ScanlineList* list, int16_t preset = TRACE_PRESET_POLYGON, double scale = 1,
           double ox = 0, double oy = 0, int32_t dust = 0) {
    t.code = traceMask(list, scale, scale, preset, dust, ox, oy, &t.result);
}

// The follower's records and steps of a bitmap.
struct Followed {
    int32_t code = 0;
    std::vector<ContourRecord> records;
    std::vector<std::vector<std::pair<int, int>>> steps; // (row, column) per contour
};

Followed follow(const Bitmap& rows, int32_t dust = 0) {
    Followed f;
    ScanlineList* sc = listOf(rows);
    EXPECT_EQ(validateScanlineList(sc), 0);
    f.code = extractContours(sc, dust);
    const ContourSet& s = contourSet();
    int32_t at = 0;
    for (int32_t i = 0; i < s.count; ++i) {
        f.records.push_back(s.records[i]);
        std::vector<std::pair<int, int>> st;
        for (int32_t k = 0; k < s.records[i].deltaCount; ++k, ++at)
            st.emplace_back(s.rowDeltas[at], s.columnDeltas[at]);
        f.steps.push_back(st);
    }
    freeContourSet();
    freeSC(sc);
    return f;
}

} // namespace

TEST(TraceMaskTest, MalformedListsGetTheirCodes) {
    struct Case {
        const char* name;
        std::vector<std::vector<int32_t>> rows;
        int32_t code;
    };
    const Case cases[] = {
        {"odd count", {{5, 9, 12}}, TRACE_ODD_ROW},
        {"not increasing", {{5, 5}}, TRACE_NOT_INCREASING},
        {"decreasing pair", {{2, 6, 4, 8}}, TRACE_NOT_INCREASING},
        {"zero value", {{0, 3}}, TRACE_NOT_INCREASING},
        {"negative value", {{-4, 3}}, TRACE_NOT_INCREASING},
        {"beyond the mark range", {{3, 1 << 30}}, TRACE_NOT_INCREASING},
        {"largest allowed", {{(1 << 30) - 3, (1 << 30) - 1}}, TRACE_OK},
        {"empty and full rows", {{}, {2, 5}, {}}, TRACE_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanlineList* sc = rawList(c.rows);
        EXPECT_EQ(validateScanlineList(sc), c.code);
        freeSC(sc);
    }
    // More entries than the value count.
    ScanlineList* sc = rawList({{2, 5}, {3, 4}});
    sc->isclen = 4;
    EXPECT_EQ(validateScanlineList(sc), TRACE_TOO_MANY_VALUES);
    freeSC(sc);
    // No rows: 5304 at validation and at the entry (which still hands back a result).
    sc = rawList({});
    EXPECT_EQ(validateScanlineList(sc), TRACE_NO_ROWS);
    Traced t;
    trace(t, sc);
    EXPECT_EQ(t.code, TRACE_NO_ROWS);
    ASSERT_NE(t.result, nullptr);
    EXPECT_EQ(traceResultContourCount(t.result), 0);
    // A refused list is released by the entry all the same (the sanitizer run sees no leak).
    Traced odd;
    trace(odd, rawList({{5, 9, 12}}));
    EXPECT_EQ(odd.code, TRACE_ODD_ROW);
}

TEST(TraceMaskTest, MeasuresTheListForTheFit) {
    ScanlineList* sc = rawList({{}, {3, 7}, {2, 9, 12, 15}, {}});
    measureScanlineList(sc);
    EXPECT_EQ(sc->xmin, 2);
    EXPECT_EQ(sc->xmax, 14);
    EXPECT_EQ(sc->dickte, 12);
    EXPECT_EQ(sc->breite, 12);
    EXPECT_EQ(sc->ymin, 1); // R - i for the largest i below R whose row i-1 holds runs
    EXPECT_EQ(sc->ymax, 3); // R - i + 1 for the smallest such i from 1
    freeSC(sc);
}

TEST(TraceMaskTest, FollowsTheBoundariesOfSmallMasks) {
    // 3 by 3 block: one outer contour from the top-left corner, four merged steps.
    Followed f = follow({"###", "###", "###"});
    ASSERT_EQ(f.code, 0);
    ASSERT_EQ(f.records.size(), 1u);
    EXPECT_EQ(f.records[0].orientation, -1);
    EXPECT_EQ(f.records[0].hole, 0);
    EXPECT_EQ(f.records[0].startRow, 0);
    EXPECT_EQ(f.records[0].startColumn, 0);
    EXPECT_EQ(f.records[0].area, 144);
    const std::vector<std::pair<int, int>> square = {{0, 12}, {12, 0}, {0, -12}, {-12, 0}};
    EXPECT_EQ(f.steps[0], square);

    // A one-row bar of five pixels has pointed ends: 3.5 square pixels.
    f = follow({"#####"});
    ASSERT_EQ(f.records.size(), 1u);
    EXPECT_EQ(f.records[0].area, 56);
    EXPECT_EQ(f.records[0].startRow, 2);
    EXPECT_EQ(f.records[0].startColumn, 0);
    const std::vector<std::pair<int, int>> bar = {{-2, 6}, {0, 8},  {2, 6},
                                                  {2, -6}, {0, -8}, {-2, -6}};
    EXPECT_EQ(f.steps[0], bar);

    // 5 by 5 with a 3 by 3 hole: the outline and the hole, oriented apart.
    f = follow({"#####", "#...#", "#...#", "#...#", "#####"});
    ASSERT_EQ(f.records.size(), 2u);
    EXPECT_EQ(f.records[0].area, 25 * 16);
    EXPECT_EQ(f.records[0].orientation, -1);
    EXPECT_EQ(f.records[1].area, 9 * 16);
    EXPECT_EQ(f.records[1].orientation, 1);
    EXPECT_EQ(f.records[1].hole, 1);

    // A one-pixel hole encloses half a square pixel and goes with the dust area 0.
    f = follow({"###", "#.#", "###"});
    ASSERT_EQ(f.records.size(), 1u);
    EXPECT_EQ(f.records[0].area, 9 * 16);

    // Blocks touching at a corner are one 8-connected boundary.
    f = follow({"###...", "###...", "###...", "...###", "...###", "...###"});
    ASSERT_EQ(f.records.size(), 1u);
    EXPECT_NEAR(f.records[0].area, 18 * 16, 8); // the contact point is cut by a sliver

    // A long straight edge is one step.
    f = follow({std::string(200, '#'), std::string(200, '#'), std::string(200, '#')});
    ASSERT_EQ(f.records.size(), 1u);
    EXPECT_EQ(f.steps[0].size(), 4u);
    EXPECT_EQ(f.steps[0][0], std::make_pair(0, 800));

    // What is dust leaves no record and no steps; only dust: code 5100.
    f = follow({"###", "###", "###"}, 9);
    EXPECT_EQ(f.code, TRACE_NO_CONTOUR);
    EXPECT_TRUE(f.records.empty());
    // A 2 by 2 block has no sound edge points: half a square pixel, dropped.
    f = follow({"##", "##"});
    EXPECT_EQ(f.code, TRACE_NO_CONTOUR);
    // Isolated pixels only.
    f = follow({"#..#", "....", ".#.."});
    EXPECT_EQ(f.code, TRACE_NO_CONTOUR);
}

TEST(TraceMaskTest, WindowOffsetsPutPointsOnThePixelEdges) {
    struct Case {
        int c[4];
        int row, column;
    };
    const Case cases[] = {
        {{2, 2, 2, 2}, -2, 0},
        {{4, 4, 4, 4}, 0, 2},
        {{6, 6, 6, 6}, 2, 0},
        {{8, 8, 8, 8}, 0, -2},
        {{1, 1, 1, 1}, 0, -2},
        {{3, 3, 3, 3}, -2, 0},
        {{5, 5, 5, 5}, 2, 0},
        {{7, 7, 7, 7}, 0, -2},
        {{2, 2, 4, 4}, -2, 2},
        {{4, 4, 6, 6}, 2, 2},
        {{6, 6, 8, 8}, 2, -2},
        {{8, 8, 2, 2}, -2, -2},
        {{2, 4, 4, 4}, 0, 2},
        {{8, 2, 2, 2}, -2, 0},
        // The 2 by 2 block's windows fall back on the arriving code.
        {{8, 2, 4, 6}, 2, -2},
        {{2, 4, 6, 8}, -2, 2},
        {{4, 6, 8, 2}, 0, 0},
        {{6, 8, 2, 4}, 2, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c[0] << c.c[1] << c.c[2] << c.c[3]);
        int a = 99, b = 99;
        windowOffset(c.c[0], c.c[1], c.c[2], c.c[3], WayBack::Free, a, b);
        EXPECT_EQ(a, c.row);
        EXPECT_EQ(b, c.column);
    }
}

TEST(TraceMaskTest, PolygonsInOutputUnits) {
    // 3 by 3 block at columns 4.., rows 7..: five points, the last the start, in output units.
    Bitmap rows = {"###", "###", "###"};
    Traced t;
    trace(t, listOf(rows), TRACE_PRESET_POLYGON, 10, 4, 7);
    ASSERT_EQ(t.code, 0);
    ASSERT_EQ(traceResultContourCount(t.result), 1);
    ASSERT_EQ(t.result->contours[0].pointCount, 5);
    const double want[5][2] = {{40, 70}, {70, 70}, {70, 100}, {40, 100}, {40, 70}};
    for (int k = 0; k < 5; ++k) {
        const OutlinePoint& p = t.result->points[k];
        EXPECT_EQ(p.kind, k ? TRACE_CORNER : TRACE_START);
        EXPECT_DOUBLE_EQ(p.x, want[k][0]);
        EXPECT_DOUBLE_EQ(p.y, want[k][1]);
    }
    // A single isolated pixel: 5100.
    Traced one;
    trace(one, listOf({"#"}));
    EXPECT_EQ(one.code, TRACE_NO_CONTOUR);
    // Unknown presets are refused.
    Traced bad;
    trace(bad, listOf(rows), 4);
    EXPECT_EQ(bad.code, TRACE_NO_MEMORY);
}

TEST(TraceMaskTest, DustFileIsReadOnlyByDebugBuilds) {
    const fptest::TempDir dir;
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    fptest::writeFile(dir.path() / "mervadust", "25\n");
    Bitmap rows(5, "#####"); // 25 square pixels
    Traced t;
    trace(t, listOf(rows));
#ifdef NDEBUG
    EXPECT_EQ(t.code, 0);
#else
    EXPECT_EQ(t.code, TRACE_NO_CONTOUR);
#endif
    EXPECT_EQ(traceDustArea(3),
#ifdef NDEBUG
              3
#else
              25
#endif
    );
    std::filesystem::current_path(old);
}

TEST(TraceMaskTest, TracesTheRasterRouteOfTheGeometry) {
    // Pixel-aligned rectangles (600 per cm: 1000 µm is 60 pixels) combined on the raster route
    // come back as their exact union, difference and intersection.
    struct Reset {
        ~Reset() { setMaskTracer(nullptr); }
    } reset;
    setMaskTracer(traceMaskToGraphic);
    ObjGraphic a(ObjRect(0, 0, 1000, 1000)), b(ObjRect(500, 500, 1500, 1500));
    struct Case {
        int code;
        double area; // mm²
    };
    for (const Case& c : {Case{4, 1.75}, Case{2, 0.75}, Case{0, 0.25}}) {
        SCOPED_TRACE(c.code);
        ObjGraphic* out = nullptr;
        ASSERT_EQ(rasterCombine(a, &b, c.code, 600, &out), 0);
        ASSERT_NE(out, nullptr);
        EXPECT_NEAR(out->area(Holes::Subtracted), c.area, 0.002);
        Object::Release(out);
    }
    // Disjoint intersection: truly empty, no outline.
    ObjGraphic far(ObjRect(3000, 3000, 4000, 4000));
    ObjGraphic* out = nullptr;
    EXPECT_EQ(rasterCombine(a, &far, 0, 600, &out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST(TraceMaskTest, FitParametersOfTheDriver) {
    // Preset 1's ranges for a 100 x 100 pixel square of perimeter 400.
    TraceParams p;
    p.fittingMode = 1;
    p.tolerance[0] = 1.0;
    p.tolerance[1] = 1.2;
    p.minLength[0] = p.minLength[1] = 1.9;
    p.lengthScale[0] = p.lengthScale[1] = 60;
    p.cornerAngle[0] = p.cornerAngle[1] = 45;
    computeFitParameters(p, 400, 100, 100);
    const double m = (0.75 * 200 - 0.5 * 100) * 3.1415926535898 * 100 / 400, o = m / 1000;
    const double t = 1.0 + 0.2 * o;
    const double c = 2 * std::sqrt(2 * t * m - t * t) * 1.4;
    const double line = 10.0 / 49 * (std::sqrt(2.0) * 100 - c) + c;
    EXPECT_NEAR(fitParameters().tolerance, 4 * t, 1e-9);
    EXPECT_NEAR(fitParameters().minLength, 7.6, 1e-12);
    EXPECT_NEAR(fitParameters().lineLength, 4 * line, 1e-9);
    EXPECT_NEAR(fitParameters().cornerAngle, 45 * 0.017453293 - 1e-5, 1e-12);

    // Mode 2: fixed values, fitting off with a tolerance of 0.
    TraceParams fixed;
    fixed.fittingMode = 2;
    fixed.fixedTolerance = 0.5;
    fixed.fixedMinLength = 2;
    fixed.fixedCornerAngle = 60;
    setFitSwitch(fixed);
    EXPECT_TRUE(fitParameters().fitting);
    EXPECT_DOUBLE_EQ(fitParameters().tolerance, 2);
    EXPECT_DOUBLE_EQ(fitParameters().minLength, 8);
    fixed.fixedTolerance = 0;
    setFitSwitch(fixed);
    EXPECT_FALSE(fitParameters().fitting);

    // The merge distance is one output unit, times the size class beyond 32767 units.
    TraceFrame f;
    f.scaleX = f.scaleY = 10000.0 / 600;
    const int32_t small[8] = {100, 0, 100, 0, 1, 100, 1, 120};
    std::copy(small, small + 8, f.extent);
    EXPECT_NEAR(traceMergeDistance(f), 40 / (10 * f.scaleX), 1e-12);
    const int32_t large[8] = {5000, 0, 5000, 0, 1, 5000, 1, 120};
    std::copy(large, large + 8, f.extent);
    EXPECT_NEAR(traceMergeDistance(f), 3 * 40 / (10 * f.scaleX), 1e-12);
}

TEST(TraceMaskTest, LoadsAContourAsThePolyline) {
    ScanlineList* sc = listOf({"###", "###", "###"});
    ASSERT_EQ(extractContours(sc, 0), 0);
    double perimeter = 0, width = 0, height = 0;
    ASSERT_EQ(loadContourVertices(0, perimeter, width, height), 0);
    EXPECT_DOUBLE_EQ(perimeter, 12);
    EXPECT_DOUBLE_EQ(width, 3);
    EXPECT_DOUBLE_EQ(height, 3);
    const TraceWork& w = traceWork();
    EXPECT_TRUE(w.closed);
    ASSERT_EQ(w.points.size(), 9u);      // start, four steps, the second lap
    EXPECT_DOUBLE_EQ(w.points[1].y, 12); // column after the first step
    EXPECT_DOUBLE_EQ(w.points[2].x, 12); // row after the second
    // A polygon of the same contour: kind 12, four corners, back at the start.
    traceWork().outline.clear();
    traceWork().outlineAnchors.clear();
    ASSERT_EQ(emitPolygon(0), 0);
    ASSERT_EQ(traceWork().outline.size(), 5u);
    EXPECT_EQ(traceWork().outline[4].x, traceWork().outline[0].x);
    EXPECT_EQ(traceWork().outline[4].y, traceWork().outline[0].y);
    traceWork().outline.clear();
    traceWork().outlineAnchors.clear();
    freeContourSet();
    freeSC(sc);
}

// Long contours: a comb of 20-pixel teeth 400 long on a 40-pixel bar, its runs written row by
// row. Absorbing short segments walked the whole segment list again after every 20 merges (a
// comb of 1,000 teeth took 80 s); its result is one corner at each bend of the outline.
TEST(TraceMaskTest, LongCombsKeepEveryCorner) {
    for (const int teeth : {50, 1000}) {
        SCOPED_TRACE(teeth);
        const int32_t tooth = 20, gap = 20, length = 400, bar = 40;
        const int32_t width = teeth * (tooth + gap) + gap, height = bar + length + 2;
        ScanlineList* sc = nullptr;
        createSC(&sc, 0, 0, width + 1, height - 1, 4, ScanRows::Packed);
        ASSERT_NE(sc, nullptr);
        for (int32_t r = 0; r < height; ++r) {
            std::vector<int32_t> xs;
            if (r >= 1 && r < 1 + bar) {
                xs = {1, width - 1};
            } else if (r >= 1 + bar && r < 1 + bar + length) {
                for (int32_t t = 0; t < teeth; ++t) {
                    xs.push_back(1 + gap + t * (tooth + gap));
                    xs.push_back(1 + gap + t * (tooth + gap) + tooth);
                }
            }
            ASSERT_EQ(setLineRuns(sc, r, int32_t(xs.size()), xs.data(), 1), 0);
        }
        TraceResult* res = nullptr;
        ASSERT_EQ(traceMask(sc, 1, 1, 1, 0, 0, 0, &res), 0);
        ASSERT_EQ(traceResultContourCount(res), 1);
        const TraceContourInfo& c = res->contours[0];
        // Four bends a tooth, four of the bar, the repeated start.
        ASSERT_EQ(c.pointCount, 4 * teeth + 5);
        double area = 0;
        for (int32_t k = 0; k < c.pointCount; ++k) {
            const OutlinePoint& p = res->points[c.firstPoint + k];
            EXPECT_EQ(p.kind, k == 0 ? 12 : 13) << k;
            if (k + 1 < c.pointCount) {
                const OutlinePoint& q = res->points[c.firstPoint + k + 1];
                area += p.x * q.y - q.x * p.y;
            }
        }
        const double pixels = double(width - 2) * bar + double(teeth) * tooth * length;
        EXPECT_NEAR(std::fabs(area / 2), pixels, 1e-6 * pixels);
        freeTraceResult(res);
    }
}

namespace {

// A shape digitised at pixel centres, centred at (100, 100) in a 200 x 200 list: a disc of the
// radius, or a regular polygon (a star with inner radius share `inner`) of `corners` corners.
struct FitShape {
    const char* name;
    int corners; // 0: a disc
    double radius, turn, inner;
};

void PrintTo(const FitShape& s, std::ostream* os) {
    *os << s.name;
}

std::vector<std::pair<double, double>> shapeCorners(const FitShape& s) {
    std::vector<std::pair<double, double>> out;
    const int n = s.inner > 0 ? 2 * s.corners : s.corners;
    for (int i = 0; i < n; ++i) {
        const double a = s.turn + 2 * M_PI * i / n;
        const double r = s.inner > 0 && i % 2 ? s.radius * s.inner : s.radius;
        out.push_back({100 + r * std::cos(a), 100 + r * std::sin(a)});
    }
    return out;
}

ScanlineList* digitised(const FitShape& s) {
    const auto poly = shapeCorners(s);
    auto inside = [&](double x, double y) {
        if (s.corners == 0)
            return std::hypot(x - 100, y - 100) < s.radius;
        bool in = false;
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
            if ((poly[i].second > y) != (poly[j].second > y) &&
                x < (poly[j].first - poly[i].first) * (y - poly[i].second) /
                            (poly[j].second - poly[i].second) +
                        poly[i].first)
                in = !in;
        return in;
    };
    ScanlineList* sc = nullptr;
    createSC(&sc, 0, 0, 200, 199, 4, ScanRows::Packed);
    for (int32_t r = 0; r < 200; ++r) {
        std::vector<int32_t> xs;
        bool before = false;
        for (int32_t c = 0; c <= 200; ++c) {
            const bool on = c < 200 && inside(c + 0.5, r + 0.5);
            if (on != before)
                xs.push_back(c);
            before = on;
        }
        EXPECT_EQ(setLineRuns(sc, r, int32_t(xs.size()), xs.data(), 1), 0);
    }
    return sc;
}

class FittedCorners : public ::testing::TestWithParam<FitShape> {};

} // namespace

// The fitted preset keeps a shape's corners and no more: the stairs of the digitising turn by
// 90 degrees at every step, and were once taken for corners over a reach of 1.9 pixels (a disc
// of radius 100 came out as 151 corners and 7 curve points, a hexagon as 82 corners).
TEST_P(FittedCorners, OnlyTheShapesOwnCorners) {
    const FitShape& s = GetParam();
    Traced t;
    trace(t, digitised(s), TRACE_PRESET_FITTED);
    ASSERT_EQ(t.code, 0);
    ASSERT_EQ(traceResultContourCount(t.result), 1);
    const TraceContourInfo& c = t.result->contours[0];
    std::vector<std::pair<double, double>> found;
    for (int32_t k = 0; k + 1 < c.pointCount; ++k) {
        const OutlinePoint& p = t.result->points[c.firstPoint + k];
        if (p.kind == 12 || p.kind == 13)
            found.push_back({p.x, p.y});
        if (s.corners == 0 && p.kind != 15) {
            // Points on the outline lie on the circle within half a pixel.
            EXPECT_NEAR(std::hypot(p.x - 100, p.y - 100), s.radius, 0.5) << k;
        }
    }
    // Every corner of the shape is found within two pixels.
    const auto want = s.corners == 0 ? std::vector<std::pair<double, double>>{} : shapeCorners(s);
    for (const auto& w : want) {
        double nearest = 1e9;
        for (const auto& f : found)
            nearest = std::min(nearest, std::hypot(f.first - w.first, f.second - w.second));
        EXPECT_LT(nearest, 2.0) << w.first << "," << w.second;
    }
    if (s.corners == 0) {
        // The start of a closed curve is a point of it, no corner: none, or that one.
        EXPECT_LE(found.size(), 1u);
        EXPECT_EQ(t.result->points[c.firstPoint].kind, 12);
        // A fit, not a polygon of the stairs: under one point per 6 pixels of the outline.
        EXPECT_LT(c.pointCount, 2 * M_PI * s.radius / 6);
    } else {
        EXPECT_LE(found.size(), want.size() + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TraceMaskTest, FittedCorners,
    ::testing::Values(FitShape{"disc20", 0, 20, 0, 0}, FitShape{"disc50", 0, 50, 0, 0},
                      FitShape{"disc100", 0, 100, 0, 0}, FitShape{"disc97", 0, 97, 0, 0},
                      FitShape{"square", 4, 70, M_PI / 4, 0}, FitShape{"turned_square", 4, 70, 0.3, 0},
                      FitShape{"triangle", 3, 80, 0.1, 0}, FitShape{"hexagon", 6, 80, 0.2, 0},
                      FitShape{"star5", 5, 90, 0.1, 0.4}),
    [](const ::testing::TestParamInfo<FitShape>& info) { return info.param.name; });
