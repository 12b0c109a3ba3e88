/*
 * Runs a Python script for reference measures of a font's glyphs and holds our glyphs against
 * them. runGlyphOracle turns each well-formed output line into an OracleGlyph, and expectSameGlyph
 * takes one such record with the matching ObjChar. It compares advance, presence of an outline,
 * bounds and then area, dividing lengths by scale and areas by its square to reach font units. The
 * outcome goes to the running test as gtest failures, not to the caller.
 */
#include "graphics/support/glyph_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "base/obj_rect.h"
#include "geometry/lc_bpath.h"
#include "graphics/obj_char.h"
#include "graphics/obj_graphic.h"
#include "graphics/obj_path.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace graphicstest {

std::vector<OracleGlyph> runGlyphOracle(const fs::path& font, int first, int count) {
    const fptest::RunResult r = fptest::runProgram(
        {fptest::python3(), (fptest::sourceDir() / "tests/graphics/glyph_oracle.py").string(),
         font.string(), std::to_string(first), std::to_string(count)});
    // A failed run is recorded but does not stop here, so whatever lines were printed are still
    // parsed.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    std::vector<OracleGlyph> out;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        OracleGlyph g;
        // The box and the last area are read as text because stream extraction of "-" or "nan"
        // into a double fails, and the whole line would then be skipped.
        std::string b[4], toolsArea;
        if (!(ls >> g.gid >> g.name >> g.advance >> b[0] >> b[1] >> b[2] >> b[3] >> g.ftArea >>
              toolsArea))
            continue;
        g.toolsArea = std::strtod(toolsArea.c_str(), nullptr); // "nan" when fontTools has none
        g.hasOutline = b[0] != "-";
        for (int i = 0; i < 4 && g.hasOutline; ++i)
            g.box[i] = std::stod(b[i]);
        out.push_back(g);
    }
    return out;
}

// Signed area of the outline's contours (their sum, as the oracle's), curves by fine
// subdivision: the kernel's own Bezier area is a rougher estimate.
double contourArea(ObjGraphic& g) {
    double sum = 0;
    for (int32_t i = 0; i < g.itemCount(); ++i) {
        ObjGeom* item = g.itemAt(i);
        ObjRef<ObjPath> path = ObjRef<ObjPath>::adopt(item->asPath(ItemCopy::Shared));
        if (!path || !path->valid()) {
            sum += item->area() * 1e6;
            continue;
        }
        const LC_BPath& p = *path->path();
        // Adds half the cross product of an edge's end points. Over a closed contour this gives
        // the enclosed area, signed by direction: the square (0,0), (2,0), (2,2), (0,2) adds 0 + 2
        // + 2 + 0 = 4.
        auto cross = [&](double ax, double ay, double bx, double by) {
            sum += (ax * by - bx * ay) / 2;
        };
        // k is the start point of the next segment. A curve uses the three points after it, so k
        // moves by 3 to the curve's end; a line moves it by 1. With five points typed move, line,
        // curve, curve, curve, k goes 0, 1, 4 and the loop ends.
        for (int32_t k = 0; k + 1 < p._number;) {
            if (p.typ[k + 1] == PT_CURVE && k + 3 < p._number) {
                double px = p.x[k], py = p.y[k];
                for (int t = 1; t <= 64; ++t) {
                    const double u = t / 64.0, v = 1 - u;
                    const double qx = v * v * v * p.x[k] + 3 * v * v * u * p.x[k + 1] +
                                      3 * v * u * u * p.x[k + 2] + u * u * u * p.x[k + 3];
                    const double qy = v * v * v * p.y[k] + 3 * v * v * u * p.y[k + 1] +
                                      3 * v * u * u * p.y[k + 2] + u * u * u * p.y[k + 3];
                    cross(px, py, qx, qy);
                    px = qx, py = qy;
                }
                k += 3;
            } else {
                cross(p.x[k], p.y[k], p.x[k + 1], p.y[k + 1]);
                k += 1;
            }
        }
        // The cross products add up to an area only around a closed loop, so an open path gets its
        // closing edge here.
        if (p._number > 1 && !p.isClosed())
            cross(p.x[p._number - 1], p.y[p._number - 1], p.x[0], p.y[0]);
    }
    return sum;
}

// Our glyph against the oracle's; scale = our units per font unit.
void expectSameGlyph(const ObjChar& ours, const OracleGlyph& g, double scale, bool compareArea,
                     bool edgeWidth) {
    SCOPED_TRACE(g.name + " (glyph " + std::to_string(g.gid) + ")");
    // A charstring glyph of advance 0 takes the right edge of its outline.
    const double advance =
        edgeWidth && g.advance == 0 && g.hasOutline ? std::max(0.0, g.box[2]) : g.advance;
    EXPECT_NEAR(ours.width / scale, advance, 1.0);
    ObjGraphic* outline = ours.outline();
    // The assertion leaves the function on disagreement. When neither side has an outline, only
    // the advance is compared.
    ASSERT_EQ(outline != nullptr, g.hasOutline);
    if (!outline)
        return;
    outline->updateBounds();
    const ObjRect* b = outline->bounds();
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->x0 / scale, g.box[0], 1.0);
    EXPECT_NEAR(b->y0 / scale, g.box[1], 1.0);
    EXPECT_NEAR(b->x1 / scale, g.box[2], 1.0);
    EXPECT_NEAR(b->y1 / scale, g.box[3], 1.0);
    if (!compareArea)
        return;
    const double area = std::fabs(contourArea(*outline)) / (scale * scale);
    // A thousandth of the area plus 4 square units: an area of 250000 may be off by 254. The
    // constant keeps very small glyphs from needing a near exact match. Magnitudes are compared,
    // so contour direction does not matter.
    const double tolerance = 1e-3 * std::fabs(g.ftArea) + 4.0;
    EXPECT_NEAR(area, std::fabs(g.ftArea), tolerance);
    // A comparison with NaN would fail, so the second area is checked only when there is one.
    if (!std::isnan(g.toolsArea)) {
        EXPECT_NEAR(area, std::fabs(g.toolsArea), tolerance);
    }
}

} // namespace graphicstest
