// Traced masks against outside oracles: the union of the pixel squares (shapely) and potrace.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fitted_ring.h"
#include "graphics/scanline_list.h"
#include "graphics/trace_mask.h"
#include "raster_oracle.h"
#include "support/test_support.h"

namespace {

using Bitmap = std::vector<std::vector<uint8_t>>;

ScanlineList* listOf(const Bitmap& rows) {
    const int32_t w = int32_t(rows[0].size());
    ScanlineList* sc = nullptr;
    createSC(&sc, 0, 0, w - 1, int32_t(rows.size()) - 1, 4, ScanRows::Packed);
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<int32_t> xs;
        for (int32_t c = 0; c <= w; ++c) {
            const bool on = c < w && rows[r][size_t(c)];
            const bool before = c > 0 && rows[r][size_t(c - 1)];
            if (on != before)
                xs.push_back(c);
        }
        EXPECT_EQ(setLineRuns(sc, int32_t(r), int32_t(xs.size()), xs.data(), 1), 0);
    }
    return sc;
}

// Cells of 3 by 3 pixels, filled at random; a diagonal-only contact of two cells gets one of
// the two cells beside it filled as well.
Bitmap gridMask(std::mt19937& rng, int cells, double fill) {
    std::bernoulli_distribution on(fill);
    Bitmap g(size_t(cells), std::vector<uint8_t>(size_t(cells), 0));
    for (auto& row : g)
        for (auto& v : row)
            v = on(rng);
    for (int i = 0; i + 1 < cells; ++i)
        for (int j = 0; j + 1 < cells; ++j) {
            const bool a = g[i][j], b = g[i][j + 1], c = g[i + 1][j], d = g[i + 1][j + 1];
            if ((a && d && !b && !c) || (b && c && !a && !d))
                g[i][j + 1] = 1;
        }
    const int border = 2; // an empty margin round the cells
    Bitmap bits(size_t(cells * 3 + 2 * border),
                std::vector<uint8_t>(size_t(cells * 3 + 2 * border), 0));
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j)
            if (g[i][j])
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 3; ++x)
                        bits[size_t(border + 3 * i + y)][size_t(border + 3 * j + x)] = 1;
    return bits;
}

std::string maskText(const Bitmap& bits) {
    std::string s;
    for (const auto& row : bits) {
        for (uint8_t v : row)
            s += v ? '1' : '0';
        s += '\n';
    }
    return s;
}

std::string contoursText(const TraceResult& r) {
    std::ostringstream o;
    o.precision(17);
    for (int32_t i = 0; i < r.contourCount; ++i) {
        const TraceContourInfo& c = r.contours[i];
        for (int32_t k = 0; k < c.pointCount; ++k)
            o << r.points[c.firstPoint + k].x << ' ' << r.points[c.firstPoint + k].y << ' ';
        o << '\n';
    }
    return o.str();
}

// Even-odd regions of traced rings against the unions of the pixel squares, case by case:
// prints per case the area of the squares and of the symmetric difference.
const char* kCompareSquares = R"(
import sys
from shapely.geometry import Polygon, box
from shapely.ops import unary_union
def squares(path):
    rows = open(path).read().split()
    out = []
    for y, row in enumerate(rows):
        x = 0
        while x < len(row):
            if row[x] == '1':
                s = x
                while x < len(row) and row[x] == '1':
                    x += 1
                out.append(box(s, y, x, y + 1))
            else:
                x += 1
    return unary_union(out)
def region(path):
    rings = []
    for line in open(path):
        v = [float(t) for t in line.split()]
        if len(v) >= 6:
            rings.append(Polygon(list(zip(v[0::2], v[1::2]))).buffer(0))
    r = Polygon()
    for p in rings:
        r = r.symmetric_difference(p)
    return r
for i in range(1, len(sys.argv), 2):
    truth = squares(sys.argv[i])
    print(truth.area, truth.symmetric_difference(region(sys.argv[i + 1])).area)
)";

struct Comparison {
    double truthArea = 0, difference = 0;
};

// Masks and results compared in one run of the oracle.
class SquareOracle {
public:
    void add(const Bitmap& bits, const TraceResult& r) {
        const std::string n = std::to_string(count_++);
        fptest::writeFile(dir_ / ("mask" + n + ".txt"), maskText(bits));
        fptest::writeFile(dir_ / ("rings" + n + ".txt"), contoursText(r));
        args_.push_back((dir_ / ("mask" + n + ".txt")).string());
        args_.push_back((dir_ / ("rings" + n + ".txt")).string());
    }
    std::vector<Comparison> run() {
        const fptest::RunResult run = rasteroracle::runScript(dir_, kCompareSquares, args_);
        EXPECT_EQ(run.exitCode, 0) << run.out;
        std::vector<Comparison> out;
        for (const auto& row : fptest::numberRows(run.out))
            if (row.size() == 2)
                out.push_back({row[0], row[1]});
        EXPECT_EQ(out.size(), size_t(count_));
        return out;
    }

private:
    fptest::TempDir dir_;
    std::vector<std::string> args_;
    int count_ = 0;
};

} // namespace

TEST(TraceMaskOracleTest, PolygonsEqualThePixelSquares) {
    struct Case {
        uint32_t seed;
        int cells;
        double fill;
    };
    const Case cases[] = {{1, 12, 0.5}, {2, 20, 0.35}, {3, 20, 0.65}, {4, 30, 0.5}, {5, 8, 0.8}};
    SquareOracle oracle;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        std::mt19937 rng(c.seed);
        const Bitmap bits = gridMask(rng, c.cells, c.fill);
        TraceResult* result = nullptr;
        const int32_t code = traceMask(listOf(bits), 1, 1, TRACE_PRESET_POLYGON, 0, 0, 0, &result);
        ASSERT_EQ(code, 0);
        for (int32_t i = 0; i < result->contourCount; ++i)
            for (int32_t k = 0; k < result->contours[i].pointCount; ++k) {
                const int kind = result->points[result->contours[i].firstPoint + k].kind;
                EXPECT_EQ(kind, k ? TRACE_CORNER : TRACE_START);
            }
        oracle.add(bits, *result);
        freeTraceResult(result);
    }
    const std::vector<Comparison> cmp = oracle.run();
    for (size_t i = 0; i < cmp.size(); ++i) {
        SCOPED_TRACE(cases[i].seed);
        EXPECT_GT(cmp[i].truthArea, 0);
        EXPECT_LT(cmp[i].difference, 1e-9);
    }
}

TEST(TraceMaskOracleTest, RandomMasksEndWithACode) {
    // Pixel noise of every density, with corner contacts, holes and isolated pixels: every trace
    // ends with a code and well-formed contours (the sanitizer build runs this too).
    SquareOracle oracle;
    std::vector<double> perimeters;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const int w = 1 + int(rng() % 60), h = 1 + int(rng() % 60);
        std::bernoulli_distribution on(0.05 + 0.9 * double(rng() % 100) / 100);
        Bitmap bits(size_t(h), std::vector<uint8_t>(size_t(w), 0));
        for (auto& row : bits)
            for (auto& v : row)
                v = on(rng);
        TraceResult* result = nullptr;
        const int32_t code = traceMask(listOf(bits), 1, 1, TRACE_PRESET_POLYGON, 0, 0, 0, &result);
        EXPECT_TRUE(code == 0 || code == TRACE_NO_CONTOUR) << code;
        ASSERT_NE(result, nullptr);
        int32_t next = 0;
        for (int32_t i = 0; i < result->contourCount; ++i) {
            const TraceContourInfo& c = result->contours[i];
            EXPECT_EQ(c.firstPoint, next);
            ASSERT_GE(c.pointCount, 4);
            const OutlinePoint& a = result->points[c.firstPoint];
            const OutlinePoint& b = result->points[c.firstPoint + c.pointCount - 1];
            EXPECT_EQ(a.x, b.x);
            EXPECT_EQ(a.y, b.y);
            for (int32_t k = 0; k < c.pointCount; ++k) {
                const OutlinePoint& p = result->points[c.firstPoint + k];
                EXPECT_TRUE(p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h);
            }
            next += c.pointCount;
        }
        // Each boundary pixel may differ from its square by at most the cut corners and
        // pointed ends of its points: one square pixel.
        double boundary = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto at = [&](int yy, int xx) {
                    return yy >= 0 && yy < h && xx >= 0 && xx < w && bits[size_t(yy)][size_t(xx)];
                };
                if (at(y, x) && !(at(y - 1, x) && at(y + 1, x) && at(y, x - 1) && at(y, x + 1)))
                    boundary += 1;
            }
        perimeters.push_back(boundary);
        oracle.add(bits, *result);
        freeTraceResult(result);
        // The same mask with every fitting preset: a code, and closed contours near the mask
        // (preset 1 within its tolerance and the digitising; the automatic presets take their
        // tolerances from the noise, which random masks have plenty of).
        for (int16_t preset :
             {TRACE_PRESET_FITTED, TRACE_PRESET_AUTOMATIC, TRACE_PRESET_SMOOTHED}) {
            SCOPED_TRACE(preset);
            const double m = preset == TRACE_PRESET_FITTED ? 2 : 4;
            TraceResult* fitted = nullptr;
            const int32_t fitCode = traceMask(listOf(bits), 1, 1, preset, 0, 0, 0, &fitted);
            EXPECT_TRUE(fitCode == 0 || fitCode == TRACE_NO_CONTOUR) << fitCode;
            ASSERT_NE(fitted, nullptr);
            for (int32_t i = 0; i < fitted->contourCount; ++i) {
                const TraceContourInfo& c = fitted->contours[i];
                ASSERT_GE(c.pointCount, 3);
                const OutlinePoint* p = fitted->points + c.firstPoint;
                EXPECT_EQ(p[0].x, p[c.pointCount - 1].x);
                EXPECT_EQ(p[0].y, p[c.pointCount - 1].y);
                for (int32_t k = 0; k < c.pointCount; ++k)
                    EXPECT_TRUE(p[k].x >= -m && p[k].x <= w + m && p[k].y >= -m && p[k].y <= h + m)
                        << p[k].x << ' ' << p[k].y;
            }
            freeTraceResult(fitted);
        }
    }
    const std::vector<Comparison> cmp = oracle.run();
    for (size_t i = 0; i < cmp.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_LE(cmp[i].difference, perimeters[i]);
    }
}

namespace {

// Text with holes and line art, rendered by Ghostscript at 600 dpi without anti-aliasing.
struct Render {
    const char* name;
    const char* postscript;
    int width, height; // pixels
};

const Render kRenders[] = {
    {"serif text", R"(%!PS
/Times-Roman findfont 40 scalefont setfont
6 14 moveto (Bag8 oe%) show
showpage
)",
     1500, 420},
    {"bold sans text", R"(%!PS
/Helvetica-Bold findfont 28 scalefont setfont
6 10 moveto (PDF 4096 &) show
showpage
)",
     1500, 320},
    {"line art", R"(%!PS
4 setlinewidth
60 60 36 0 360 arc closepath stroke
newpath 120 20 moveto 220 100 lineto 1.5 setlinewidth stroke
newpath 130 80 moveto 200 80 lineto 200 20 lineto 130 20 lineto closepath
150 60 moveto 150 40 lineto 180 40 lineto 180 60 lineto closepath eofill
newpath 20 20 moveto 40 50 lineto 60 20 lineto 75 70 lineto 5 70 lineto closepath fill
showpage
)",
     1900, 1000},
};

struct Bits {
    int width = 0, height = 0;
    Bitmap rows;
};

// A raw PBM file (1 = black) as rows of pixels.
bool readPbm(const std::string& data, Bits& b) {
    // Three header fields, each possibly after comment lines, then one white space.
    size_t at = 0;
    std::string fields[3];
    for (std::string& f : fields) {
        while (at < data.size() && (std::isspace(uint8_t(data[at])) || data[at] == '#')) {
            if (data[at] == '#')
                while (at < data.size() && data[at] != '\n')
                    ++at;
            else
                ++at;
        }
        while (at < data.size() && !std::isspace(uint8_t(data[at])))
            f += data[at++];
    }
    if (fields[0] != "P4" || at >= data.size())
        return false;
    b.width = std::atoi(fields[1].c_str());
    b.height = std::atoi(fields[2].c_str());
    if (b.width <= 0 || b.height <= 0)
        return false;
    const size_t stride = size_t(b.width + 7) / 8;
    const size_t start = at + 1;
    if (data.size() < start + stride * size_t(b.height))
        return false;
    b.rows.assign(size_t(b.height), std::vector<uint8_t>(size_t(b.width), 0));
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            b.rows[size_t(y)][size_t(x)] =
                (uint8_t(data[start + size_t(y) * stride + size_t(x / 8)]) >> (7 - x % 8)) & 1;
    return true;
}

// Per case: our outer rings and holes, potrace's, potrace's area, the area of the symmetric
// difference, our difference from the pixel squares, their area, potrace's difference from
// them, and the number of our rings that cross themselves.
const char* kCompareWithPotrace = R"(
import json, sys
from shapely.geometry import Polygon, box, shape
from shapely.ops import unary_union
from shapely.geometry.polygon import LinearRing
def squares(path, height):
    out = []
    with open(path, 'rb') as f:
        data = f.read()
    rows = data.split(b'\n')
    for y, row in enumerate(r for r in rows if r):
        x = 0
        row = row.decode()
        while x < len(row):
            if row[x] == '1':
                s = x
                while x < len(row) and row[x] == '1':
                    x += 1
                out.append(box(s, y, x, y + 1))
            else:
                x += 1
    return unary_union(out)
def ours(path):
    rings = []
    for line in open(path):
        v = [float(t) for t in line.split()]
        if len(v) >= 6:
            rings.append(list(zip(v[0::2], v[1::2])))
    areas = [abs(Polygon(r).area) for r in rings]
    outer_ccw = LinearRing(rings[areas.index(max(areas))]).is_ccw
    outers = sum(1 for r in rings if LinearRing(r).is_ccw == outer_ccw)
    region = Polygon()
    for r in rings:
        region = region.symmetric_difference(Polygon(r).buffer(0))
    return outers, len(rings) - outers, region, sum(1 for r in rings if not Polygon(r).is_valid)
def potrace(path, height):
    polys = []
    holes = 0
    for f in json.load(open(path))['features']:
        g = f['geometry']
        rings = [[(x, height - y) for x, y in r] for r in g['coordinates']]
        holes += len(rings) - 1
        polys.append(Polygon(rings[0], rings[1:]).buffer(0))
    return len(polys), holes, unary_union(polys)
a = sys.argv[1:]
for i in range(0, len(a), 4):
    h = float(a[i + 3])
    o, oh, region, crossed = ours(a[i + 1])
    p, ph, theirs = potrace(a[i + 2], h)
    truth = squares(a[i], h)
    print(o, oh, p, ph, theirs.area, region.symmetric_difference(theirs).area,
          region.symmetric_difference(truth).area, truth.area,
          theirs.symmetric_difference(truth).area, crossed)
)";

} // namespace

TEST(TraceMaskOracleTest, FittedOutlinesMatchPotraceOnGhostscriptRenders) {
    const fptest::TempDir dir;
    std::vector<std::string> args;
    const int16_t presets[] = {TRACE_PRESET_FITTED, TRACE_PRESET_AUTOMATIC, TRACE_PRESET_SMOOTHED};
    for (const Render& r : kRenders) {
        SCOPED_TRACE(r.name);
        const std::string base = (dir / r.name).string();
        fptest::writeFile(base + ".ps", r.postscript);
        const auto gs = fptest::runProgram(
            {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pbmraw", "-r600",
             "-g" + std::to_string(r.width) + "x" + std::to_string(r.height),
             "-sOutputFile=" + base + ".pbm", base + ".ps"});
        ASSERT_EQ(gs.exitCode, 0) << gs.out;
        const auto pt =
            fptest::runProgram({"potrace", "-b", "geojson", "-o", base + ".json", base + ".pbm"});
        ASSERT_EQ(pt.exitCode, 0) << pt.out;
        Bits bits;
        ASSERT_TRUE(readPbm(fptest::readFile(base + ".pbm"), bits));
        fptest::writeFile(base + ".txt", maskText(bits.rows));
        for (int16_t preset : presets) {
            TraceResult* result = nullptr;
            ASSERT_EQ(traceMask(listOf(bits.rows), 1, 1, preset, 0, 0, 0, &result), 0);
            std::ostringstream rings;
            rings.precision(10);
            for (int32_t i = 0; i < result->contourCount; ++i) {
                const TraceContourInfo& c = result->contours[i];
                for (const auto& [x, y] :
                     fittedring::ringOf(result->points + c.firstPoint, c.pointCount))
                    rings << x << ' ' << y << ' ';
                rings << '\n';
            }
            freeTraceResult(result);
            const std::string ringFile = base + std::to_string(preset) + ".rings";
            fptest::writeFile(ringFile, rings.str());
            args.insert(args.end(),
                        {base + ".txt", ringFile, base + ".json", std::to_string(bits.height)});
        }
    }
    const fptest::RunResult run = rasteroracle::runScript(dir, kCompareWithPotrace, args);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const auto rows = fptest::numberRows(run.out);
    ASSERT_EQ(rows.size(), std::size(kRenders) * std::size(presets));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(kRenders[i / std::size(presets)].name);
        SCOPED_TRACE(presets[i % std::size(presets)]);
        const std::vector<double>& v = rows[i];
        ASSERT_EQ(v.size(), 10u);
        EXPECT_EQ(v[9], 0);    // every ring is a simple polygon
        EXPECT_EQ(v[0], v[2]); // outer contours
        EXPECT_EQ(v[1], v[3]); // holes
        // Stated margins: preset 1 differs from potrace by less than 3 % of the area and strays
        // from the pixel squares no further than potrace; the automatic presets, whose
        // tolerances follow each contour's noise, by less than 5 % and 2.5 times potrace's.
        const bool fitted = presets[i % std::size(presets)] == TRACE_PRESET_FITTED;
        EXPECT_LT(v[5], (fitted ? 0.03 : 0.05) * v[4]);
        EXPECT_LE(v[6], (fitted ? 1 : 2.5) * v[8]);
    }
}

// The region of traced rings against the pixel squares of a mask, with the squares' perimeter:
// "area difference perimeter".
const char* kCompareSquaresAndEdges = R"(
import sys
from shapely.geometry import Polygon, box
from shapely.ops import unary_union
rows = open(sys.argv[1]).read().split()
squares = []
for y, row in enumerate(rows):
    x = 0
    while x < len(row):
        if row[x] == '1':
            s = x
            while x < len(row) and row[x] == '1':
                x += 1
            squares.append(box(s, y, x, y + 1))
        else:
            x += 1
truth = unary_union(squares)
region = Polygon()
for line in open(sys.argv[2]):
    v = [float(t) for t in line.split()]
    if len(v) >= 6:
        region = region.symmetric_difference(Polygon(list(zip(v[0::2], v[1::2]))).buffer(0))
print(truth.area, truth.symmetric_difference(region).area, truth.length)
)";

TEST(TraceMaskOracleTest, PolygonsOfGhostscriptRendersFollowThePixelSquares) {
    // The same 600 dpi renders (text, bold text, line art with holes) traced as polygons.
    // Where the edge runs in steps of one pixel the follower cuts the step's corner (a single
    // diagonal step goes from corner to corner), so the region equals the union of the pixel
    // squares up to half a pixel per unit step (at most a quarter of the perimeter). Stated
    // margins: below 5 % of the squares' perimeter and 1 % of their area; measured 3.4, 2.5
    // and 3.8 % of the perimeter, 0.44, 0.20 and 0.09 % of the area. Exact equality for
    // features of 3 x 3 pixels and more is the seeded grid test's.
    for (const Render& r : kRenders) {
        SCOPED_TRACE(r.name);
        const fptest::TempDir dir;
        const std::string base = (dir / r.name).string();
        fptest::writeFile(base + ".ps", r.postscript);
        const auto gs = fptest::runProgram(
            {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pbmraw", "-r600",
             "-g" + std::to_string(r.width) + "x" + std::to_string(r.height),
             "-sOutputFile=" + base + ".pbm", base + ".ps"});
        ASSERT_EQ(gs.exitCode, 0) << gs.out;
        Bits bits;
        ASSERT_TRUE(readPbm(fptest::readFile(base + ".pbm"), bits));
        TraceResult* result = nullptr;
        ASSERT_EQ(traceMask(listOf(bits.rows), 1, 1, TRACE_PRESET_POLYGON, 0, 0, 0, &result), 0);
        EXPECT_GT(result->contourCount, 3);
        fptest::writeFile(base + ".txt", maskText(bits.rows));
        fptest::writeFile(base + ".rings", contoursText(*result));
        freeTraceResult(result);
        const auto run =
            rasteroracle::runScript(dir, kCompareSquaresAndEdges, {base + ".txt", base + ".rings"});
        ASSERT_EQ(run.exitCode, 0) << run.out;
        const auto rows = fptest::numberRows(run.out);
        ASSERT_EQ(rows.size(), 1u) << run.out;
        ASSERT_EQ(rows[0].size(), 3u) << run.out;
        const double area = rows[0][0], difference = rows[0][1], perimeter = rows[0][2];
        EXPECT_GT(area, 1000);
        EXPECT_LT(difference, 0.05 * perimeter);
        EXPECT_LT(difference, 0.01 * area);
    }
}

namespace {

// Thick shapes and bars apart, traced by the bar preset, against potrace's polygons of the same
// bitmap. Prints: our closed rings, potrace's polygons meeting them, the area of those, the
// symmetric difference; then per bar polygon of potrace (one meeting no closed ring): its
// length (the long side of its smallest rotated rectangle), its width, the length of our lines
// inside it, and the mean and largest distance of our line points from its middle line (the
// long axis of that rectangle). Last: the length of our lines outside every bar polygon.
const char* kBarsAgainstPotrace = R"(
import json, sys
from shapely.geometry import Polygon, LineString, Point
from shapely.ops import unary_union
height = float(sys.argv[3])
closed, lines = [], []
for line in open(sys.argv[1]):
    kind, *v = line.split()
    v = [float(t) for t in v]
    pts = list(zip(v[0::2], v[1::2]))
    (closed if kind == 'c' else lines).append(pts)
ours = unary_union([Polygon(r).buffer(0) for r in closed])
polys = []
for f in json.load(open(sys.argv[2]))['features']:
    rings = [[(x, height - y) for x, y in r] for r in f['geometry']['coordinates']]
    polys.append(Polygon(rings[0], rings[1:]).buffer(0))
thick = [p for p in polys if p.intersection(ours).area > 0]
bars = [p for p in polys if p.intersection(ours).area == 0]
theirs = unary_union(thick)
print(len(closed), len(thick), theirs.area, ours.symmetric_difference(theirs).area)
paths = [LineString(l) for l in lines if len(l) >= 2]
for b in bars:
    rect = b.minimum_rotated_rectangle
    c = list(rect.exterior.coords)
    s1, s2 = LineString(c[0:2]).length, LineString(c[1:3]).length
    if s1 >= s2:
        axis = LineString([((c[1][0] + c[2][0]) / 2, (c[1][1] + c[2][1]) / 2),
                           ((c[3][0] + c[0][0]) / 2, (c[3][1] + c[0][1]) / 2)])
    else:
        axis = LineString([((c[0][0] + c[1][0]) / 2, (c[0][1] + c[1][1]) / 2),
                           ((c[2][0] + c[3][0]) / 2, (c[2][1] + c[3][1]) / 2)])
    inside = sum(p.intersection(b.buffer(0.75)).length for p in paths)
    d = [axis.distance(Point(q)) for l in lines for q in l if b.buffer(0.75).contains(Point(q))]
    print(max(s1, s2), min(s1, s2), inside, sum(d) / max(1, len(d)), max(d + [0]))
allbars = unary_union([b.buffer(0.75) for b in bars])
print(sum(p.difference(allbars).length for p in paths))
)";

void fillBox(Bitmap& b, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            b[size_t(y)][size_t(x)] = 1;
}

} // namespace

TEST(TraceMaskOracleTest, BarPresetAgreesWithPotrace) {
    // A 60 x 60 square and a disc of radius 35 (thick), and bars of widths 2 to 7 across, down
    // and at 45 degrees.
    const int w = 300, h = 240;
    Bitmap bits(size_t(h), std::vector<uint8_t>(size_t(w), 0));
    fillBox(bits, 20, 20, 80, 80);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (std::hypot(x + 0.5 - 160, y + 0.5 - 60) <= 35)
                bits[size_t(y)][size_t(x)] = 1;
    fillBox(bits, 20, 110, 120, 113); // 3 x 100
    fillBox(bits, 20, 130, 140, 137); // 7 x 120
    fillBox(bits, 220, 20, 225, 120); // 5 x 100
    fillBox(bits, 250, 20, 252, 110); // 2 x 90
    // 45 degrees, about 4.2 pixels across: pixels within 2.1 of the line x - y = 0.
    for (int y = 150; y < 230; ++y)
        for (int x = 0; x < w; ++x)
            if (std::fabs((x + 0.5 - 150) - (y + 0.5 - 150)) / std::sqrt(2.0) <= 2.1 &&
                x >= 150 && x < 230)
                bits[size_t(y)][size_t(x)] = 1;
    const fptest::TempDir dir;
    std::string pbm = "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
    for (const auto& row : bits)
        for (int x = 0; x < w; x += 8) {
            uint8_t byte = 0;
            for (int k = 0; k < 8 && x + k < w; ++k)
                byte = uint8_t(byte | (row[size_t(x + k)] << (7 - k)));
            pbm += char(byte);
        }
    fptest::writeFile(dir / "bars.pbm", pbm);
    const auto pt = fptest::runProgram({"potrace", "-b", "geojson", "-o",
                                        (dir / "bars.json").string(), (dir / "bars.pbm").string()});
    ASSERT_EQ(pt.exitCode, 0) << pt.out;
    TraceResult* result = nullptr;
    ASSERT_EQ(traceMask(listOf(bits), 1, 1, TRACE_PRESET_BARS, 0, 0, 0, &result), 0);
    std::ostringstream paths;
    paths.precision(10);
    int open = 0;
    for (int32_t i = 0; i < result->contourCount; ++i) {
        const TraceContourInfo& c = result->contours[i];
        open += c.open;
        paths << (c.open ? "o " : "c ");
        for (const auto& [x, y] : fittedring::ringOf(result->points + c.firstPoint, c.pointCount))
            paths << x << ' ' << y << ' ';
        paths << '\n';
    }
    freeTraceResult(result);
    fptest::writeFile(dir / "ours.txt", paths.str());
    const auto run = rasteroracle::runScript(
        dir, kBarsAgainstPotrace,
        {(dir / "ours.txt").string(), (dir / "bars.json").string(), std::to_string(h)});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const auto rows = fptest::numberRows(run.out);
    ASSERT_EQ(rows.size(), 7u); // thick parts, five bars, lines outside
    ASSERT_EQ(rows[0].size(), 4u);
    EXPECT_EQ(rows[0][0], 2); // our closed rings: the square and the disc
    EXPECT_EQ(rows[0][1], 2);
    // The thick parts' outlines as close to potrace's as preset 1's (3 % of the area).
    EXPECT_LT(rows[0][3], 0.03 * rows[0][2]);
    EXPECT_GE(open, 5);
    for (size_t i = 1; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(rows[i].size(), 5u);
        const double length = rows[i][0], width = rows[i][1];
        // A centre line along the bar's whole length but the thinned ends (4 passes each) ...
        EXPECT_GT(rows[i][2], length - 2 * 4 - 2);
        EXPECT_LT(rows[i][2], length + 1);
        // ... along potrace's middle line (half a pixel off it across an even width).
        EXPECT_LE(rows[i][3], 0.5 + 1e-9);
        EXPECT_LT(rows[i][4], std::max(1.0, width / 2));
    }
    EXPECT_LT(rows[6][0], 1.0); // no line strays outside the bars
}
