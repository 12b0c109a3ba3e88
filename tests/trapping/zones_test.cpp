// The zones of several trap sets on one page: later sets take the overlaps, sets left without
// a zone go, equal sets join; the zones' areas and shapes against shapely's.
#include "trapping/page.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_rect.h"
#include "graphics/obj_graphic.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

using namespace costest;

namespace {

// Zones are written in points and built in micrometres, so this factor multiplies coordinates on
// the way in and its square divides areas on the way out.
constexpr double kUm = Page::kMicrometresPerPoint;

// The two vectors run in parallel: colors[i] and params[i] make up one trap set, so whatever drops
// or joins a set has to change both at the same index.
struct Sets {
    std::vector<std::unique_ptr<TrapColor>> colors;
    std::vector<std::unique_ptr<TrapParams>> params;
    // An empty zone leaves the parameters without one. The width goes into both directions, so
    // sets added with the same width start out with equal rules.
    void add(const std::vector<double>& zone, double width) {
        colors.push_back(std::make_unique<TrapColor>());
        auto p = std::make_unique<TrapParams>();
        p->WidthX = p->WidthY = width;
        if (!zone.empty()) {
            ObjRef<ObjGraphic> g = ObjRef<ObjGraphic>::adopt(new ObjGraphic(
                ObjRect(zone[0] * kUm, zone[1] * kUm, zone[2] * kUm, zone[3] * kUm)));
            g->updateBounds();
            p->setZone(g.get());
        }
        params.push_back(std::move(p));
    }
};

// The zones' areas in square points, as shapely has them for the same rectangles.
std::vector<double> shapelyAreas(const std::vector<std::vector<double>>& zones,
                                 const std::vector<double>& widths) {
    // The expected areas come from a small Python program written as text, so the geometry under
    // test is not checked against itself.
    std::ostringstream py;
    py << "from shapely.geometry import box\nfrom shapely.ops import unary_union\n"
          "zones = [";
    // A set without a zone counts as the whole page of 612 x 792 points, 484704 square points.
    for (const auto& z : zones)
        py << (z.empty() ? "box(0, 0, 612, 792)" : "box(" + std::to_string(z[0]) + "," +
                                                       std::to_string(z[1]) + "," +
                                                       std::to_string(z[2]) + "," +
                                                       std::to_string(z[3]) + ")")
           << ",";
    py << "]\nwidths = [";
    for (double w : widths)
        py << w << ",";
    // Subtraction comes first, while the later zones are still uncut when an earlier one is
    // reduced. The ring case gives 160000 - 40000 = 120000, then 40000 - 10000 = 30000, then
    // 10000. Empty zones are dropped together with their widths to keep the lists in step, and
    // equal widths then join into the earlier place.
    py << "]\nn = len(zones)\nfor i in range(n - 1):\n"
          "    for j in range(i + 1, n):\n"
          "        zones[i] = zones[i].difference(zones[j])\n"
          "keep = [i for i in range(n) if not zones[i].is_empty]\n"
          "zones = [zones[i] for i in keep]\nwidths = [widths[i] for i in keep]\n"
          "i = 0\nwhile i < len(zones):\n"
          "    j = i + 1\n"
          "    while j < len(zones):\n"
          "        if widths[j] == widths[i]:\n"
          "            zones[i] = unary_union([zones[i], zones[j]])\n"
          "            del zones[j]; del widths[j]\n"
          "        else:\n"
          "            j += 1\n"
          "    i += 1\n"
          "print(' '.join('%.3f' % z.area for z in zones))\n";
    // A failing script is reported with its output but does not stop the helper. It then returns
    // whatever it could parse, possibly nothing, and the caller's size check ends the case.
    const auto r = fptest::runProgram({fptest::python3(), "-c", py.str()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const auto rows = fptest::numberRows(r.out);
    return rows.empty() ? std::vector<double>{} : rows[0];
}

} // namespace

TEST(TrapZones, LaterSetsTakeTheOverlapsAndEqualSetsJoin) {
    // The whole-page case shows both rules: 484704 - 242352 - 121176 leaves 121176 for the first
    // set, and the two sets of width 150 join to 242352 + 121176 = 363528.
    struct Case {
        const char* what;
        std::vector<std::vector<double>> zones; // points; empty: none
        std::vector<double> widths;             // sets with equal widths are equal sets
        size_t sets;                            // left after preparing
        double secondBlackDensity = 0;          // when set, the second set's black prints so
        double secondBlackOpacity = 0;          // (equal rules, but not an equal set)
    } cases[] = {
        {"one set without a zone", {{}}, {100}, 1},
        {"overlap goes to the second", {{0, 0, 300, 300}, {200, 200, 500, 500}}, {100, 150}, 2},
        {"the first inside the second goes", {{100, 100, 200, 200}, {0, 0, 300, 300}}, {100, 150}, 1},
        {"equal sets with disjoint zones join", {{0, 0, 100, 100}, {200, 0, 300, 100}}, {100, 100}, 1},
        {"a ring and its hole", {{0, 0, 400, 400}, {100, 100, 300, 300}, {150, 150, 250, 250}},
         {100, 150, 200}, 3},
        {"a whole page under two zones", {{}, {0, 0, 306, 792}, {306, 0, 612, 396}}, {100, 150, 150}, 2},
        {"equal rules, a black of another density", {{0, 0, 100, 100}, {200, 0, 300, 100}},
         {100, 100}, 2, 1.2},
        {"equal rules, a black of another opacity", {{0, 0, 100, 100}, {200, 0, 300, 100}},
         {100, 100}, 2, 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bindHost();
        TestDoc doc(1);
        AnyInfo info;
        ObjRef<Page> page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, &info, nullptr, nullptr, Page::Thumbs::Kept,
                     ObjText::Glyphs::Skipped, Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
        Sets s;
        for (size_t i = 0; i < c.zones.size(); ++i)
            s.add(c.zones[i], c.widths[i]);
        // Index 1 exists here because the cases that give a density or an opacity have two sets.
        if (c.secondBlackDensity > 0)
            s.colors[1]->setInkDensity(3, c.secondBlackDensity);
        if (c.secondBlackOpacity > 0) {
            // An ink type beyond the named ones: a normal ink with an opacity of its own.
            s.colors[0]->setInkType(3, 4, 0.8);
            // Both blacks get the same ink type, so the opacities 0.8 and 0.5 are the sole
            // difference that can keep the sets apart.
            s.colors[1]->setInkType(3, 4, c.secondBlackOpacity);
        }
        // Both vectors are changed in place, so their sizes are asserted before an index is used.
        page->prepareTrapSets(s.colors, s.params);
        ASSERT_EQ(s.params.size(), c.sets);
        ASSERT_EQ(s.colors.size(), c.sets);
        // Sets that are not equal join in shapely's model neither.
        std::vector<double> keys = c.widths;
        // The keys decide joining and nothing else: 100 against 100.5 keeps the two zones separate
        // in the script without changing their areas.
        if (c.secondBlackDensity > 0 || c.secondBlackOpacity > 0)
            keys[1] += 0.5;
        const std::vector<double> expected = shapelyAreas(c.zones, keys);
        ASSERT_EQ(expected.size(), c.sets);
        for (size_t i = 0; i < c.sets; ++i) {
            // A set that came without a zone must have one by now, as its area is compared with
            // that of the page.
            ASSERT_TRUE(s.params[i]->zone());
            // The graphic model gives areas in square millimetres.
            const double area = s.params[i]->zone()->area(Holes::Subtracted) * 1e6 / (kUm * kUm);
            // The factor 1e6 turns square millimetres into square micrometres before the division.
            // The tolerance is a thousandth of the area plus 0.01, so 10000 square points may be
            // off by 10.01.
            EXPECT_NEAR(area, expected[i], 1e-3 * expected[i] + 0.01) << "set " << i;
        }
    }
}
