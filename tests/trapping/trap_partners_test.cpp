// The partners of a trap on a real page: a magenta square on a cyan tint, with layers painted
// over the square's edge. Which of them the trap must respect (marked), whether the square
// stands clear of them, and the admission of small text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/any_info.h"
#include "pdf/cos/cos_access.h"
#include "pdf/cos/support/cos_host.h"
#include "support/test_support.h"
#include "base/obj_rect.h"
#include "graphics/obj_graphic.h"
#include "trapping/layer.h"
#include "trapping/layer_util.h"
#include "trapping/layer_group.h"
#include "trapping/page.h"
#include "trapping/trap_color.h"
#include "trapping/trap_info.h"
#include "trapping/trap_params.h"

using namespace costest;

namespace {

// The page's layers in painting order after a trap run.
struct PartnerPage {
    TestDoc doc{1};
    AnyInfo info;
    fptest::TempDir work;
    ObjRef<Page> page;
    TrapColor table;
    TrapParams params;
    std::vector<Layer*> layers;

    explicit PartnerPage(const std::string& content) {
        bindHost();
        CosDoc cos = doc.cos();
        pdfDictPut(doc.page(0), "MediaBox", numbers(cos, {0, 0, 200, 100}));
        CosObj helvetica = dict(cos);
        pdfDictPut(helvetica, "Type", name(cos, "Font"));
        pdfDictPut(helvetica, "Subtype", name(cos, "Type1"));
        pdfDictPut(helvetica, "BaseFont", name(cos, "Helvetica"));
        CosObj fonts = dict(cos);
        pdfDictPut(fonts, "F1", helvetica);
        CosObj resources = dict(cos);
        pdfDictPut(resources, "Font", fonts);
        pdfDictPut(doc.page(0), "Resources", resources);
        pdfDictPut(doc.page(0), "Contents", stream(cos, content, CosNewNull()));
        Page::TrapOptions o;
        page = ObjRef<Page>::adopt(
            new Page(doc.pd(), 0, work.path().c_str(), &info, nullptr, nullptr, o));
        TrapColor* tables[] = {&table};
        TrapParams* sets[] = {&params};
        page->autoTrap(tables, sets, 1);
        for (Layer* l = page->root()->firstLeaf(); l; l = l->nextLeaf())
            if (l->trapInfo())
                layers.push_back(l);
    }
};

} // namespace

// Over the square's left edge a bar of cyan and magenta (near both, sharing their inks:
// marked); a yellow patch inside the square, which covers it with its trap margins (not
// marked); far off, a cyan patch (not near). The square is then not clear of the marked bar;
// with a limit below the bar it is.
TEST(TrapPartners, LayersOverTheEdgeAreMarkedByTheInksTheyShare) {
    PartnerPage p("0.3 0 0 0 k 10 10 180 80 re f 0 1 0 0 k 60 30 80 40 re f "
                  "1 1 0 0 k 55 50 10 10 re f 0 0 1 0 k 90 45 10 10 re f "
                  "0.5 0 0 0 k 170 80 10 5 re f\n");
    ASSERT_EQ(p.layers.size(), 5u) << p.layers.size();
    Layer* tint = p.layers[0];
    Layer* square = p.layers[1];
    square->markPartners(tint, p.table, p.params, nullptr, Layer::TopInk::NotCovered);
    EXPECT_TRUE(p.layers[2]->trapInfo()->isMarked());
    EXPECT_FALSE(p.layers[3]->trapInfo()->isMarked());
    EXPECT_FALSE(p.layers[4]->trapInfo()->isMarked());
    EXPECT_FALSE(square->isClearOf(tint, 100, Layer::OutlineCheck::Skipped));
    // A limit below the bar leaves it out.
    square->markPartners(tint, p.table, p.params, square, Layer::TopInk::NotCovered);
    EXPECT_FALSE(p.layers[2]->trapInfo()->isMarked());
    EXPECT_TRUE(square->isClearOf(tint, 100, Layer::OutlineCheck::Skipped));
}

// Text of 14.5 pt or less (not Type 3, not clipped) does not trap against a layer of another
// root; larger text does.
TEST(TrapPartners, SmallTextIsNotAdmittedAgainstAnotherLayer) {
    struct Case {
        double size;
        bool admitted;
    };
    const Case cases[] = {{8, false}, {14.5, false}, {24, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        PartnerPage p("0 0.2 0 0 k 20 20 160 60 re f 0 0 0 1 k BT /F1 " +
                      std::to_string(c.size) + " Tf 30 40 Td (Text) Tj ET\n");
        ASSERT_GE(p.layers.size(), 2u);
        Layer* text = p.layers.back();
        ASSERT_TRUE(text->isText());
        EXPECT_EQ(text->canTrapAgainst(p.table, p.layers[0]), c.admitted);
    }
}

// What shows of each layer once the later ones are painted: a cyan tint (10..190 x 10..90 pt),
// a magenta square on it (60..140 x 30..70) and a yellow one over the square's right part
// (120..160 x 20..80). The tint shows around the squares, the magenta square left of the
// yellow one, the top layer all of itself; a window cuts the shape to it.
TEST(TrapPartners, TheVisibleShapeIsWhatTheLaterLayersLeave) {
    PartnerPage p("0.5 0 0 0 k 10 10 180 80 re f 0 1 0 0 k 60 30 80 40 re f "
                  "0 0 1 0 k 120 20 40 60 re f\n");
    ASSERT_EQ(p.layers.size(), 3u);
    auto points = [](double x0, double y0, double x1, double y1) {
        const double k = 25400 / 72.0;
        return ObjRect(x0 * k, y0 * k, x1 * k, y1 * k);
    };
    struct Case {
        size_t layer;
        ObjRect area;
        double covered;
    };
    const Case cases[] = {
        {0, points(20, 20, 40, 40), 1},   {0, points(80, 40, 100, 60), 0},
        {0, points(130, 40, 150, 60), 0}, {1, points(70, 40, 110, 60), 1},
        {1, points(125, 40, 135, 60), 0}, {2, points(120, 20, 160, 80), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        ObjRef<ObjGraphic> shown = ObjRef<ObjGraphic>::adopt(p.layers[c.layer]->visibleShape(nullptr));
        ASSERT_TRUE(shown);
        EXPECT_NEAR(shown->coverage(c.area), c.covered, 0.01);
        EXPECT_TRUE(p.layers[c.layer]->trapInfo()->visible);
    }
    // Within a window: nothing of the tint outside it.
    const ObjRect window = points(10, 10, 50, 90);
    ObjRef<ObjGraphic> part = ObjRef<ObjGraphic>::adopt(p.layers[0]->visibleShape(&window));
    ASSERT_TRUE(part);
    ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(boundsOf(part.get()));
    ASSERT_TRUE(box);
    EXPECT_LE(box->x1, window.x1 + 1);
    // A window wholly covered by the later layers leaves nothing, but the layer still shows
    // elsewhere.
    const ObjRect covered = points(80, 40, 100, 60);
    EXPECT_FALSE(ObjRef<ObjGraphic>::adopt(p.layers[0]->visibleShape(&covered)));
    EXPECT_TRUE(p.layers[0]->trapInfo()->visible);
}

// A magenta square on a cyan tint under a mosaic of later layers that share their inks: three
// boxes and a disc, none of which hides the square alone. Where they leave no gap nothing of
// the square shows near the tint, and the square counts as hidden; a gap half a point high
// between two boxes shows the square there, and only there.
TEST(TrapPartners, ASquareUnderAMosaicShowsOnlyInItsGaps) {
    const char* disc = "0.4 1 0 0 k 152 60 m 152 77.7 137.7 92 120 92 c 102.3 92 88 77.7 88 60 c "
                       "88 42.3 102.3 28 120 28 c 137.7 28 152 42.3 152 60 c h f ";
    auto points = [](double x0, double y0, double x1, double y1) {
        const double k = 25400 / 72.0;
        return ObjRect(x0 * k, y0 * k, x1 * k, y1 * k);
    };
    struct Case {
        const char* name;
        const char* upperLeft; // the box over the square's upper left part
        bool shows;
    };
    const Case cases[] = {{"closed", "0.7 1 0 0 k 55 50 45 25 re f ", false},
                          {"gap", "0.7 1 0 0 k 55 50.5 45 24.5 re f ", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartnerPage p(std::string("0.5 0 0 0 k 10 10 180 80 re f 0 1 0 0 k 60 30 80 40 re f "
                                  "0.5 1 0 0 k 55 25 45 25 re f 0.6 1 0 0 k 95 25 50 25 re f ") +
                      c.upperLeft + disc + "\n");
        ASSERT_EQ(p.layers.size(), 6u);
        Layer* tint = p.layers[0];
        Layer* square = p.layers[1];
        square->markPartners(tint, p.table, p.params, nullptr, Layer::TopInk::Shared);
        for (size_t i = 2; i < p.layers.size(); ++i)
            EXPECT_TRUE(p.layers[i]->trapInfo()->isMarked()) << i;
        square->trapInfo()->visible = true;
        int32_t cuts = 0;
        ObjRef<ObjGraphic> shown = ObjRef<ObjGraphic>::adopt(
            square->visibleShapeNear(tint, p.params.WidthX, p.params.WidthY, &cuts));
        EXPECT_EQ(cuts, 4);
        EXPECT_EQ(bool(shown), c.shows);
        EXPECT_EQ(square->trapInfo()->visible, c.shows);
        if (!shown)
            continue;
        EXPECT_NEAR(shown->coverage(points(62, 50.1, 85, 50.4)), 1, 0.01);
        EXPECT_NEAR(shown->coverage(points(62, 32, 85, 48)), 0, 0.01);
        EXPECT_NEAR(shown->coverage(points(62, 52, 85, 68)), 0, 0.01);
        ObjRef<ObjRect> box = ObjRef<ObjRect>::adopt(boundsOf(shown.get()));
        ASSERT_TRUE(box);
        EXPECT_LE(box->y1 - box->y0, points(0, 0, 0, 0.6).y1);
    }
}

// A magenta disc (r 20 pt about 100, 50) and a ring cut from it (inner r 8, even-odd) on a
// cyan tint, under boxes sharing their inks. The boxes cover every part of the disc but not
// the corners of its box, and the ring everywhere but its hole: nothing shows, though no cut
// holds those corners or the hole. With one box at the disc's edge moved inwards, and the
// frame's hole wider than the ring's, the outline shows in that gap, and only there; the disc
// under the ring's frame shows in the frame's hole.
TEST(TrapPartners, ADiscUnderBoxesShowsOnlyWhereItsOutlineMeetsAGap) {
    const char* disc = "120 50 m 120 61.05 111.05 70 100 70 c 88.95 70 80 61.05 80 50 c "
                       "80 38.95 88.95 30 100 30 c 111.05 30 120 38.95 120 50 c h ";
    const char* hole = "108 50 m 108 54.42 104.42 58 100 58 c 95.58 58 92 54.42 92 50 c "
                       "92 45.58 95.58 42 100 42 c 104.42 42 108 45.58 108 50 c h ";
    auto points = [](double x0, double y0, double x1, double y1) {
        const double k = 25400 / 72.0;
        return ObjRect(x0 * k, y0 * k, x1 * k, y1 * k);
    };
    // The boxes over the disc: two bars through it and two steps at each of its corners
    // (the lower left one's lower step given by the case).
    auto discBoxes = [](const char* lowerLeftStep) {
        return std::string("82.5 36 7.5 4 re 82.5 60 7.5 4 re 110 36 7.5 4 re 110 60 7.5 4 re ") +
               lowerLeftStep + "85 64 5 3.5 re 110 32.5 5 3.5 re 110 64 5 3.5 re ";
    };
    struct Case {
        const char* name;
        std::string outline;
        const char* fill;
        // Boxes after the two bars (disc) or the whole frame (ring), one layer each.
        std::string boxes;
        bool shows;
        // Where it shows, and a part that stays hidden.
        ObjRect gap, hidden;
    };
    const std::string frame =
        "78 28 16.5 44 re 105.5 28 16.5 44 re 94.5 28 11 16.5 re 94.5 55.5 11 16.5 re ";
    const Case cases[] = {
        {"disc covered", disc, "f", "90 28 20 44 re 78 40 44 20 re " + discBoxes("85 32.5 5 3.5 re "),
         false, ObjRect(), ObjRect()},
        {"disc with a gap", disc, "f",
         "90 28 20 44 re 78 40 44 20 re " + discBoxes("87.5 32.5 2.5 3.5 re "), true,
         points(86.8, 35.3, 87.3, 35.9), points(95, 45, 105, 55)},
        {"ring covered", std::string(disc) + hole, "f*", frame, false, ObjRect(), ObjRect()},
        {"ring with a wide hole", std::string(disc) + hole, "f*",
         "78 28 15 44 re 107 28 15 44 re 93 28 14 15 re 93 57 14 15 re ", true,
         points(93.2, 43.2, 93.8, 43.8), points(110, 60, 117, 67)},
        {"disc under the frame", disc, "f", frame, true, points(96, 46, 104, 54),
         points(110, 60, 117, 67)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each box a layer of its own, in a cyan and magenta of its own (sharing both inks).
        std::string content = "0.5 0 0 0 k 10 10 180 80 re f 0 1 0 0 k " + c.outline + c.fill + "\n";
        size_t boxes = 0;
        for (size_t at = 0; (at = c.boxes.find(" re ", at)) != std::string::npos; at += 4)
            ++boxes;
        size_t from = 0;
        for (size_t i = 0; i < boxes; ++i) {
            const size_t end = c.boxes.find(" re ", from) + 4;
            content += std::to_string(0.40 + 0.02 * double(i)) + " 1 0 0 k " +
                       c.boxes.substr(from, end - from) + "f\n";
            from = end;
        }
        PartnerPage p(content);
        ASSERT_EQ(p.layers.size(), 2 + boxes);
        Layer* tint = p.layers[0];
        Layer* shape = p.layers[1];
        shape->markPartners(tint, p.table, p.params, nullptr, Layer::TopInk::Shared);
        for (size_t i = 2; i < p.layers.size(); ++i)
            EXPECT_TRUE(p.layers[i]->trapInfo()->isMarked()) << i;
        shape->trapInfo()->visible = true;
        ObjRef<ObjGraphic> shown = ObjRef<ObjGraphic>::adopt(
            shape->visibleShapeNear(tint, p.params.WidthX, p.params.WidthY, nullptr));
        EXPECT_EQ(bool(shown), c.shows);
        EXPECT_EQ(shape->trapInfo()->visible, c.shows);
        if (!shown)
            continue;
        EXPECT_NEAR(shown->coverage(c.gap), 1, 0.01);
        EXPECT_NEAR(shown->coverage(c.hidden), 0, 0.01);
    }
}
