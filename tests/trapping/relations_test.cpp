// The layer relation table of the trap run: pages of many opaque rectangles, their relations
// after the sweep and the pruning, against a brute-force transcription of the rule with shapely;
// and the table's edge cases.
#include "trapping/trap_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/obj_list.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "trapping/layer.h"
#include "trapping/layer_group.h"
#include "trapping/layer_util.h"
#include "trapping/page.h"
#include "trapping/support/messages.h"
#include "trapping/trap_color.h"
#include "trapping/trap_params.h"

using namespace costest;

namespace {

constexpr double kUm = Page::kMicrometresPerPoint;

struct Rect {
    int x0, y0, x1, y1; // points
};

// A page of the rectangles (each its own CMYK colour) read as the tools read pages, with the
// relation table built.
struct RelatedPage {
    TestDoc doc{1};
    AnyInfo info;
    ObjRef<Page> page;
    TrapColor table;
    TrapParams params;

    RelatedPage(const std::vector<Rect>& rects, double width, double height) {
        bindHost();
        pdfDictPut(doc.page(0), "MediaBox", numbers(doc.cos(), {0, 0, width, height}));
        std::string content;
        char line[160];
        for (size_t i = 0; i < rects.size(); ++i) {
            const Rect& r = rects[i];
            std::snprintf(line, sizeof line, "%.3f %.3f %.3f %.3f k %d %d %d %d re f\n",
                          double(i % 89) / 100, double(i % 53) / 60, double(i % 31) / 40,
                          double(i % 7) / 10, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
            content += line;
        }
        pdfDictPut(doc.page(0), "Contents", stream(doc.cos(), content, CosNewNull()));
        page = ObjRef<Page>::adopt(new Page(doc.pd(), 0, &info, nullptr, nullptr,
                                            Page::Thumbs::Kept, ObjText::Glyphs::Skipped,
                                            Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
        EXPECT_FALSE(info.hasErrors()) << messagesOf(info);
        page->createTrapInfo(table, params);
        for (Layer* l : leaves())
            heldBefore.push_back(l->_refCount);
        page->buildTrapRelations(table, params);
    }

    // Each leaf's references before the relation table was built.
    std::vector<int32_t> heldBefore;

    std::vector<Layer*> leaves() const {
        std::vector<Layer*> out;
        for (Layer* l = page->root()->firstLeaf(); l; l = l->nextLeaf())
            out.push_back(l);
        return out;
    }

    // Each leaf's above list as its numbers, "-" for none: the oracle's lines.
    std::vector<std::string> aboveLists() const {
        std::vector<std::string> out;
        for (Layer* l : leaves()) {
            std::string s;
            for (Layer* a : itemsOf<Layer>(&l->trapInfo()->above))
                s += (s.empty() ? "" : " ") + std::to_string(trapNumberOf(a));
            out.push_back(s.empty() ? "-" : s);
        }
        return out;
    }
};

std::vector<Rect> randomRects(int n, int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Rect> out;
    for (int i = 0; i < n; ++i) {
        // Mostly small rectangles, now and then a large one that covers others.
        const int most = random() % 20 == 0 ? 300 : 40;
        const int w = std::min(width - 1, 1 + int(random() % unsigned(most)));
        const int h = std::min(height - 1, 1 + int(random() % unsigned(most)));
        const int x = int(random() % unsigned(width - w)), y = int(random() % unsigned(height - h));
        out.push_back({x, y, x + w, y + h});
    }
    return out;
}

} // namespace

TEST(TrapRelations, RandomPagesMatchTheBruteForceRule) {
    struct Case {
        int count, width, height;
        unsigned seed;
    } cases[] = {
        {1500, 800, 600, 7},  // swept along x
        {1500, 600, 800, 11}, // swept along y
        {300, 200, 200, 3},   // crowded: much pruning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " on " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        const std::vector<Rect> rects = randomRects(c.count, c.width, c.height, c.seed);
        RelatedPage p(rects, c.width, c.height);
        ASSERT_EQ(p.leaves().size(), rects.size());
        fptest::TempDir work;
        std::ostringstream json;
        json << "{\"wx\": " << p.params.WidthX << ", \"wy\": " << p.params.WidthY << ", \"rects\": [";
        for (size_t i = 0; i < rects.size(); ++i)
            json << (i ? "," : "") << "[" << rects[i].x0 * kUm << "," << rects[i].y0 * kUm << ","
                 << rects[i].x1 * kUm << "," << rects[i].y1 * kUm << "]";
        json << "]}";
        fptest::writeFile(work / "rects.json", json.str());
        const auto script = fptest::sourceDir() / "tests/trapping/relations_oracle.py";
        const auto r = fptest::runProgram(
            {fptest::python3(), script.string(), (work / "rects.json").string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
        std::vector<std::string> expected;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            expected.push_back(line);
        const std::vector<std::string> got = p.aboveLists();
        ASSERT_EQ(got.size(), expected.size());
        int wrong = 0;
        for (size_t i = 0; i < got.size() && wrong < 5; ++i)
            if (got[i] != expected[i]) {
                ADD_FAILURE() << "layer " << i << ": " << got[i] << " expected " << expected[i];
                ++wrong;
            }
        // Pruning took part: on these pages some layers lie hidden under others.
        int hidden = 0;
        for (Layer* l : p.leaves())
            hidden += l->trapInfo()->above.count() == 0 && l->trapInfo()->below.count() == 0;
        EXPECT_GT(hidden, 0);
        // The lists mirror each other.
        for (Layer* l : p.leaves())
            for (Layer* a : itemsOf<Layer>(&l->trapInfo()->above)) {
                bool back = false;
                for (Layer* b : itemsOf<Layer>(&a->trapInfo()->below))
                    back = back || b == l;
                EXPECT_TRUE(back);
            }
        // Each list holds its layers retained: a layer has a reference more for every place
        // it takes in them, and emptying the lists gives them all back.
        const std::vector<Layer*> leaves = p.leaves();
        std::map<Layer*, int32_t> places;
        for (Layer* l : leaves)
            for (ObjList* list : {&l->trapInfo()->above, &l->trapInfo()->below})
                for (Layer* r : itemsOf<Layer>(list))
                    ++places[r];
        ASSERT_EQ(p.heldBefore.size(), leaves.size());
        int miscounted = 0;
        for (size_t i = 0; i < leaves.size() && miscounted < 5; ++i)
            if (leaves[i]->_refCount - p.heldBefore[i] != places[leaves[i]]) {
                ADD_FAILURE() << "layer " << i << " holds " << leaves[i]->_refCount - p.heldBefore[i]
                              << " references more for " << places[leaves[i]] << " places";
                ++miscounted;
            }
        for (Layer* l : leaves) {
            l->trapInfo()->above.clear();
            l->trapInfo()->below.clear();
        }
        for (size_t i = 0; i < leaves.size() && miscounted < 5; ++i)
            if (leaves[i]->_refCount != p.heldBefore[i]) {
                ADD_FAILURE() << "layer " << i << " kept " << leaves[i]->_refCount - p.heldBefore[i]
                              << " references after the lists were emptied";
                ++miscounted;
            }
    }
}

TEST(TrapRelations, EdgeCases) {
    const double w = TrapParams().WidthX / kUm; // the trap distance in points
    {
        // Touching boxes are related; a gap a little over the trap distance is not.
        RelatedPage touching({{100, 100, 200, 200}, {200, 100, 300, 200}}, 800, 600);
        EXPECT_EQ(touching.aboveLists(), (std::vector<std::string>{"1", "-"}));
        char content[200];
        std::snprintf(content, sizeof content, "0 0 1 0 k 100 100 100 100 re f 1 0 0 0 k %.4f 100 100 100 re f\n",
                      200 + w + 0.01);
        TestDoc doc(1);
        pdfDictPut(doc.page(0), "MediaBox", numbers(doc.cos(), {0, 0, 800, 600}));
        pdfDictPut(doc.page(0), "Contents", stream(doc.cos(), content, CosNewNull()));
        AnyInfo info;
        ObjRef<Page> page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, &info, nullptr, nullptr, Page::Thumbs::Kept,
                     ObjText::Glyphs::Skipped, Page::Contents::Parsed, Page::Shapes::AsDrawn, 2));
        TrapColor table;
        TrapParams params;
        page->createTrapInfo(table, params);
        page->buildTrapRelations(table, params);
        EXPECT_EQ(page->root()->firstLeaf()->trapInfo()->above.count(), 0);
    }
    {
        // Layers far outside the page box: no relations at all.
        RelatedPage outside({{-900, -900, -850, -850}, {-860, -860, -800, -800}}, 800, 600);
        EXPECT_EQ(outside.aboveLists(), (std::vector<std::string>{"-", "-"}));
    }
    {
        // 1 lies under 2, which holds it: it loses every relation, and the others' lists
        // lose it. 3 lies on 2, which holds it: what lies under 2 (0) is cut off from 3;
        // 0 (number 0) cuts off nothing.
        RelatedPage covered(
            {{50, 50, 120, 120}, {100, 100, 150, 150}, {90, 90, 400, 400}, {115, 115, 130, 130}},
            800, 600);
        EXPECT_EQ(covered.aboveLists(), (std::vector<std::string>{"2", "-", "3", "-"}));
    }
}

TEST(TrapTidy, LayersUnderLargeOpaqueRectanglesGo) {
    // The plain tree of random rectangles, rounded ones among them; what the removal keeps
    // against the pairwise rule: a layer goes when a later opaque rectangle of 2000 or more
    // each way holds its box shrunk by 5.
    for (unsigned seed : {5u, 9u}) {
        SCOPED_TRACE(seed);
        std::vector<Rect> rects = randomRects(2000, 600, 800, seed);
        RelatedPage p(rects, 600, 800);
        LayerGroup* root = p.page->root();
        std::vector<Layer*> before;
        for (Layer* l = root->first(); l; l = l->next())
            before.push_back(l);
        std::vector<bool> keep(before.size(), true);
        for (size_t j = 1; j < before.size(); ++j) {
            Layer* l = before[j];
            if (!l->isRectangle() || !l->isOpaque())
                continue;
            ObjRef<ObjRect> B = ObjRef<ObjRect>::adopt(l->getShapeBBox());
            if (!B || B->x1 - B->x0 < 2000 || B->y1 - B->y0 < 2000)
                continue;
            for (size_t i = 0; i < j; ++i) {
                ObjRef<ObjRect> b = ObjRef<ObjRect>::adopt(before[i]->getBBox());
                if (!b || (B->x0 < b->x0 + 5 && B->y0 < b->y0 + 5 && B->x1 > b->x1 - 5 &&
                           B->y1 > b->y1 - 5))
                    keep[i] = false;
            }
        }
        std::vector<Layer*> expected;
        for (size_t i = 0; i < before.size(); ++i)
            if (keep[i])
                expected.push_back(before[i]);
        for (Layer* l : before)
            l->Retain(); // compared after the removal
        const int32_t removed = root->removeCoveredLayers();
        std::vector<Layer*> after;
        for (Layer* l = root->first(); l; l = l->next())
            after.push_back(l);
        EXPECT_GT(removed, 20);
        EXPECT_EQ(size_t(removed), before.size() - expected.size());
        EXPECT_TRUE(after == expected);
        for (Layer* l : before)
            Object::Release(l);
    }
}
