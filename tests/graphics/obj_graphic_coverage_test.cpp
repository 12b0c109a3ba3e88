// The share of a rectangle an outline covers, against shapely's intersection of the same items:
// straight and curved outlines, holes nested with and without ranks, rectangles whose sides or
// corners lie on the outline, and rectangles a few micrometres across, down to one.
#include "graphics/obj_graphic.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/obj_rect.h"
#include "geometry/lc_bpath.h"
#include "graphics/obj_box.h"
#include "graphics/obj_path.h"
#include "graphics/support/graphic_rings.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"

using namespace graphicstest;

namespace {

template <class T>
ObjRef<T> own(T* p) {
    return ObjRef<T>::adopt(p);
}

// The items as the oracle reads them: boxes, and contours with their control points marked.
std::string itemsJson(const ObjGraphic& g) {
    std::ostringstream out;
    out.precision(17);
    out << "[";
    for (int32_t i = 0; i < g.itemCount(); ++i) {
        out << (i ? "," : "");
        ObjGeom* item = g.itemAt(i);
        if (auto* b = dynamic_cast<ObjBox*>(item)) {
            out << "{\"box\":[" << b->xMin() << "," << b->yMin() << "," << b->xMax() << ","
                << b->yMax() << "]}";
            continue;
        }
        const LC_BPath& k = *dynamic_cast<ObjPath*>(item)->path();
        out << "{\"path\":[";
        for (int32_t j = 0; j < k._number; ++j)
            out << (j ? "," : "") << "[" << (k.kindAt(j) == PT_CURVE ? 1 : 0) << "," << k.x[j]
                << "," << k.y[j] << "]";
        out << "]}";
    }
    out << "]";
    return out.str();
}

// Points of the outline: its anchors, where rectangles are set across it or at a corner.
std::vector<std::pair<double, double>> anchorsOf(const ObjGraphic& g) {
    std::vector<std::pair<double, double>> out;
    for (int32_t i = 0; i < g.itemCount(); ++i) {
        ObjGeom* item = g.itemAt(i);
        if (auto* b = dynamic_cast<ObjBox*>(item)) {
            out.push_back({b->xMin(), b->yMin()});
            out.push_back({b->xMax(), b->yMax()});
            continue;
        }
        const LC_BPath& k = *dynamic_cast<ObjPath*>(item)->path();
        for (int32_t j = 0; j < k._number; ++j)
            if (k.kindAt(j) != PT_CURVE)
                out.push_back({double(k.x[j]), double(k.y[j])});
    }
    return out;
}

struct Case {
    const char* name;
    ObjRef<ObjGraphic> shape;
    std::vector<ObjRect> rects;
};

// Rectangles about the outline: across an anchor, with a corner on it, touching it from each
// side, at sizes from 1 µm to a large part of the outline, and some anywhere in its bounds.
std::vector<ObjRect> rectsAbout(const ObjGraphic& g, std::mt19937& rng) {
    const double sizes[] = {1, 2, 3, 5, 7, 10, 11, 40, 300, 4000};
    std::vector<ObjRect> out;
    const auto anchors = anchorsOf(g);
    std::uniform_int_distribution<size_t> pick(0, anchors.size() - 1);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int k = 0; k < 60; ++k) {
        const auto [x, y] = anchors[pick(rng)];
        const double w = sizes[k % 10], h = sizes[(k / 10 + k) % 10];
        switch (k % 4) {
        case 0: // across the anchor, off the grid
            out.emplace_back(x - w * 0.37, y - h * 0.61, x + w * 0.63, y + h * 0.39);
            break;
        case 1: // a corner on it
            out.emplace_back(x, y, x + w, y + h);
            break;
        case 2: // a corner on it, the other way
            out.emplace_back(x - w, y - h, x, y);
            break;
        default: { // anywhere in the bounds
            const ObjRect& b = *g.bounds();
            const double cx = b.x0 + unit(rng) * (b.x1 - b.x0),
                         cy = b.y0 + unit(rng) * (b.y1 - b.y0);
            out.emplace_back(cx, cy, cx + w, cy + h);
        }
        }
    }
    // Sides on the bounds: touching from within and from without.
    const ObjRect& b = *g.bounds();
    out.emplace_back(b.x0, b.y0, b.x0 + 6, b.y1);
    out.emplace_back(b.x0 - 6, b.y0, b.x0, b.y1);
    out.emplace_back(b.x0, b.y1 - 9, b.x1, b.y1);
    out.push_back(b);
    return out;
}

ObjRef<ObjGraphic> circles(const std::vector<std::array<double, 3>>& discs) {
    auto g = own(new ObjGraphic());
    for (const auto& [cx, cy, r] : discs)
        g->items().Add(own(new ObjPath(&cx, &cy, &r)).get());
    g->updateBounds();
    return g;
}

ObjRef<ObjGraphic> boxes(const std::vector<ObjRect>& rs) {
    auto g = own(new ObjGraphic());
    for (const ObjRect& r : rs)
        g->items().Add(own(new ObjBox(r)).get());
    g->updateBounds();
    return g;
}

// A curved outline with a square hole from path operations in points, read as a fill is.
ObjRef<ObjGraphic> curvedFill() {
    const std::vector<int32_t> codes = {PATH_MOVE, PATH_CURVE, PATH_CURVE, PATH_LINE, PATH_CURVE,
                                        PATH_CLOSE, PATH_MOVE, PATH_LINE, PATH_LINE, PATH_LINE,
                                        PATH_CLOSE};
    const std::vector<double> pts = {0,   0,   40,  -30, 90, -10, 100, 20,  120, 50, 130, 90,
                                     90,  110, 60,  100, 30, 130, -10, 90,  -5,  30, 30,  20,
                                     70,  20,  70,  60,  30, 60};
    return own(new ObjGraphic(codes.data(), int32_t(codes.size()), pts.data(),
                              int32_t(pts.size()), PaintSide::Fill, nullptr, nullptr, nullptr,
                              {.clamp = true}));
}

// A star with a star-shaped hole, in random orientations.
Rings starWithHole(std::mt19937& rng, double cx, double cy, double r) {
    return {starRing(rng, cx, cy, r, 13, rng() % 2), starRing(rng, cx, cy, r * 0.3, 6, rng() % 2)};
}

} // namespace

class ObjGraphicCoverageTest : public testing::Test {
protected:
    static void SetUpTestSuite() { costest::bindHost(); }
};

// Within a millionth of the rectangle's area and 0.02 µm²: the oracle's samples of a curve
// leave out up to about 1e-4 µm² a µm of it. The kernel's intersection answered 0 for most of
// the rectangles under 11 µm and was off by up to the whole share where a side touched.
TEST_F(ObjGraphicCoverageTest, AnswersAgreeWithShapely) {
    std::mt19937 rng(161);
    std::vector<Case> cases;
    cases.push_back(Case{"star with a hole, unranked", graphicOf(starWithHole(rng, 0, 0, 20000)), {}});
    {
        auto ranked = graphicOf(starWithHole(rng, 5000, -3000, 30000));
        ASSERT_EQ(ranked->normalize({}), 0);
        ranked->computeRanks();
        ASSERT_TRUE(ranked->hasRanks());
        cases.push_back(Case{"star with a hole, normalised and ranked", ranked, {}});
    }
    cases.push_back(Case{"ring of circles with an island",
                     circles({{0, 0, 15000}, {1200, -800, 6000}, {1500, -700, 2000}}),
                     {}});
    cases.push_back(Case{"small disc", circles({{333, 777, 45}}), {}});
    {
        auto fill = curvedFill();
        ASSERT_GT(fill->itemCount(), 1);
        cases.push_back(Case{"curved fill with a hole", fill, {}});
    }
    cases.push_back(Case{"boxes with a hole",
                     boxes({ObjRect(0, 0, 50000, 20000), ObjRect(10000, 5000, 20000.5, 15000),
                            ObjRect(60000, 0, 61000, 20000)}),
                     {}});
    std::ostringstream json;
    json << "[";
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].rects = rectsAbout(*cases[i].shape, rng);
        json << (i ? "," : "") << "{\"items\":" << itemsJson(*cases[i].shape) << ",\"rects\":[";
        json.precision(17);
        for (size_t k = 0; k < cases[i].rects.size(); ++k) {
            const ObjRect& r = cases[i].rects[k];
            json << (k ? "," : "") << "[" << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1
                 << "]";
        }
        json << "]}";
    }
    json << "]";
    fptest::TempDir work;
    fptest::writeFile(work / "cases.json", json.str());
    const auto script = fptest::sourceDir() / "tests/graphics/coverage_oracle.py";
    const auto run =
        fptest::runProgram({fptest::python3(), script.string(), (work / "cases.json").string()});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    std::istringstream lines(run.out);
    int small = 0, smallCovered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream values(line);
        for (const ObjRect& r : c.rects) {
            double want = 0;
            ASSERT_TRUE(values >> want);
            const double ra = (r.x1 - r.x0) * (r.y1 - r.y0);
            const double got = c.shape->coverage(r) * ra;
            EXPECT_NEAR(got, want, 1e-6 * ra + 0.02)
                << "rectangle " << r.x0 << " " << r.y0 << " " << r.x1 << " " << r.y1;
            if (std::min(r.x1 - r.x0, r.y1 - r.y0) < 11) {
                ++small;
                smallCovered += want > 0.01 * ra && want < 0.99 * ra;
            }
        }
    }
    // Small rectangles partly covered came up.
    EXPECT_GT(smallCovered, 20) << small;
}
