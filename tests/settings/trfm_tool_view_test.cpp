// The page-box overlay in the host's page view under Xvfb: guide lines across the MediaBox in
// the view's own drawn image, hit codes (also on a page turned by 90 degrees), and drags of an
// edge, a corner and the whole box played into the view as mouse events, with and without
// Shift; the inverted feedback leaves the view as it was.
#include "settings/trfm_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fixed_point.h"
#include "support/test_support.h"
#include "view/page_view_host.h"
#include "views/gtk/page_view.h"

namespace {

using viewtest::PageViewHost;

struct Drag {
    TrfmTool* tool = nullptr;
    double box[4] = {0, 0, 0, 0};
    int hit = -1;
    bool changed = false;
    std::vector<std::vector<double>> steps;
};

void stepProc(const double box[4], void* data) {
    static_cast<Drag*>(data)->steps.push_back({box[0], box[1], box[2], box[3]});
}

ASBool clickProc(AVPageView pv, AVDevCoord x, AVDevCoord y, AVFlagBits16 flags, ASInt16,
                 void* data) {
    Drag& d = *static_cast<Drag*>(data);
    d.hit = d.tool->hitTest(pv, x, y, d.box, kUnitPoint);
    if (d.hit != 0)
        d.changed = d.tool->dragBox(pv, x, y, d.hit, d.box, kUnitPoint, &stepProc, &d,
                                    (flags & AV_SHIFT) != 0);
    return true;
}

class TrfmViewTest : public PageViewHost {
protected:
    void SetUp() override {
        PageViewHost::SetUp();
        if (IsSkipped())
            return;
        const double media[4] = {0, 0, double(pageWidth_), double(pageHeight_)};
        tool.setReferenceRect(media);
        drag.tool = &tool;
        click_ = ASCallbackCreateProto(&clickProc);
        AVAppRegisterForPageViewClicks(click_, &drag);
    }
    void TearDown() override {
        if (click_)
            AVAppUnregisterForPageViewClicks(click_, &drag);
        PageViewHost::TearDown();
    }
    // Device point of a page point.
    std::pair<int, int> device(double x, double y) {
        ASFixedPoint p{DoubleToFixed(x), DoubleToFixed(y)};
        AVDevCoord dx, dy;
        AVPageViewPointToDevice(pv_, &p, &dx, &dy);
        return {dx, dy};
    }
    std::string at(const char* verb, double x, double y, int ddx = 0, int ddy = 0,
                   const char* mods = "") {
        const auto [dx, dy] = device(x, y);
        return std::string(verb) + " " + std::to_string(dx + ddx) + " " +
               std::to_string(dy + ddy) + (*mods ? " " : "") + mods + "\n";
    }
    // A drag from the device point of (x, y) by (dx, dy) pixels in the steps given.
    std::string dragFrom(double x, double y, int dx, int dy, int steps) {
        const auto [px, py] = device(x, y);
        return "drag " + std::to_string(px) + " " + std::to_string(py) + " " +
               std::to_string(px + dx) + " " + std::to_string(py + dy) + " " +
               std::to_string(steps) + "\n";
    }
    void setBox(double x0, double y0, double x1, double y1) {
        const double b[4] = {x0, y0, x1, y1};
        std::copy(b, b + 4, drag.box);
        drag.steps.clear();
        drag.hit = -1;
        drag.changed = false;
    }
    TrfmTool tool;
    Drag drag;
    ASCallback click_ = nullptr;
};

} // namespace

TEST_F(TrfmViewTest, GuideLinesCrossTheMediaBoxAndShowInTheViewsImage) {
    struct Case {
        const char* name;
        double box[4];
        int lines;
    } cases[] = {
        {"a box", {50, 40, 250, 160}, 4},
        {"x0 equal to x1", {100, 40, 100, 160}, 1},
        {"y0 equal to y1", {50, 80, 250, 80}, 1},
        {"a point", {60, 60, 60, 60}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tool.buildEdgeLines(pv_, c.box, kUnitPoint, TrfmTool::EdgeLines::Exact), c.lines);
    }
    const double box[4] = {50, 40, 250, 160};
    ASSERT_EQ(tool.buildEdgeLines(pv_, box, kUnitPoint, TrfmTool::EdgeLines::Exact), 4);
    const auto [x0, bottom] = device(50, 0);
    const auto [x0b, top] = device(50, 200);
    EXPECT_EQ(tool.edgeLine(0).left, x0);
    EXPECT_EQ(tool.edgeLine(0).bottom, bottom);
    EXPECT_EQ(tool.edgeLine(0).top, top);
    EXPECT_EQ(x0b, x0);
    const auto [left, y1] = device(0, 160);
    const auto [right, y1b] = device(300, 160);
    EXPECT_EQ(tool.edgeLine(3).left, left);
    EXPECT_EQ(tool.edgeLine(3).right, right);
    EXPECT_EQ(tool.edgeLine(3).top, y1b);

    const std::vector<unsigned char> before = shown();
    tool.drawBoxes(pv_, box, kUnitPoint, 1, 0, 0);
    const auto [mx, my] = device(150, 10); // on no line
    const auto [lx, ly] = device(250, 10); // on the x1 line, outside the box
    const auto [hx, hy] = device(10, 40);  // on the y0 line, outside the box
    // One pixel wide, on the side of the line that faces the box's inside on an upright page.
    EXPECT_EQ(pixel(lx - 1, ly), 0xFF0000u);
    EXPECT_EQ(pixel(lx + 1, ly), pagePixel(lx + 1, ly));
    EXPECT_EQ(pixel(hx, hy - 1), 0xFF0000u);
    EXPECT_EQ(pixel(hx, hy + 1), pagePixel(hx, hy + 1));
    EXPECT_EQ(pixel(mx, my), pagePixel(mx, my));
    // The view's own image with the overlay, to look at.
    const std::filesystem::path png = fptest::binaryDir() / "tests" / "settings" / "trfm_overlay.png";
    EXPECT_EQ(cairo_surface_write_to_png(fphost::PageView::from(pv_).shownImage(), png.c_str()),
              CAIRO_STATUS_SUCCESS);
    tool.invalidateBoxes(pv_, box, kUnitPoint, ViewRedraw::Now);
    EXPECT_EQ(difference(shown(), before), "");
}

TEST_F(TrfmViewTest, HitCodesPreferEdgesAndCornersOverTheInside) {
    setBox(50, 40, 250, 160);
    struct Case {
        const char* name;
        double x, y;
        int dx, dy;
        int hit;
    } cases[] = {
        {"inside", 150, 100, 0, 0, 15},      {"just inside x0", 50, 100, 4, 0, 1},
        {"on x1", 250, 100, 0, 0, 2},        {"near y0", 150, 40, 0, -5, 4},
        {"near y1 from outside", 150, 160, 0, -5, 8},
        {"corner x0 y0", 50, 40, 2, 2, 5},   {"corner x1 y0", 250, 40, -3, 1, 6},
        {"corner x0 y1", 50, 160, 1, -1, 9}, {"corner x1 y1", 250, 160, 0, 0, 10},
        {"outside", 20, 20, 0, 0, 0},        {"six pixels off x0", 50, 100, -6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [x, y] = device(c.x, c.y);
        EXPECT_EQ(tool.hitTest(pv_, x + c.dx, y + c.dy, drag.box, kUnitPoint), c.hit);
    }
}

TEST_F(TrfmViewTest, OnATurnedPageTheHitBitsFollowThePageEdges) {
    // A second page turned by 90 degrees, shown in the view.
    const ASFixedRect media{0, 200 << 16, 300 << 16, 0};
    PDPage page = PDDocCreatePage(pd_, 0, media);
    PDPageSetRotate(page, 90);
    PDPageRelease(page);
    AVPageViewGoTo(pv_, 1);
    tool.setRotation(90);
    setBox(50, 40, 250, 160);
    const auto [d0x, d0y] = device(50, 40);
    const auto [d1x, d1y] = device(250, 160);
    ASSERT_NE(d0x, d1x);
    ASSERT_GT(std::abs(d0y - d1y), 20);
    // Device x near the corner (x0, y0), device y far from both corners: the y0 edge.
    const int farY = (d0y + d1y) / 2;
    EXPECT_EQ(tool.hitTest(pv_, d0x + 3, farY, drag.box, kUnitPoint), 4);
    EXPECT_EQ(tool.hitTest(pv_, (d0x + d1x) / 2, d0y - 2, drag.box, kUnitPoint), 1);
    EXPECT_EQ(tool.hitTest(pv_, (d0x + d1x) / 2, farY, drag.box, kUnitPoint), 15);

    // Dragging the x1 edge along the turned page moves x1 the way the mouse went on the page.
    const std::vector<unsigned char> before = shown();
    const int midX = (d0x + d1x) / 2;
    play("drag " + std::to_string(midX) + " " + std::to_string(d1y) + " " +
         std::to_string(midX) + " " + std::to_string(d1y + (d1y > d0y ? 20 : -20)) + " 5\n");
    EXPECT_EQ(drag.hit, 2);
    ASSERT_TRUE(drag.changed);
    ASSERT_FALSE(drag.steps.empty());
    EXPECT_NEAR(drag.steps.back()[2], 270, 0.5);
    EXPECT_DOUBLE_EQ(drag.steps.back()[0], 50);
    EXPECT_EQ(difference(shown(), before), "");
}

TEST_F(TrfmViewTest, AClickThatMovesOnePixelIsNoDrag) {
    setBox(50, 40, 250, 160);
    const std::vector<unsigned char> before = shown();
    play(at("press", 250, 100) + at("move", 250, 100, 1, 1) + at("release", 250, 100, 1, 1));
    EXPECT_EQ(drag.hit, 2);
    EXPECT_FALSE(drag.changed);
    EXPECT_TRUE(drag.steps.empty());
    EXPECT_EQ(difference(shown(), before), "");
}

TEST_F(TrfmViewTest, DraggingAnEdgeMovesItByTheMouseAndErasesItsFeedback) {
    setBox(50, 40, 250, 160);
    const std::vector<unsigned char> before = shown();
    play(dragFrom(250, 100, -30, 12, 6));
    EXPECT_EQ(drag.hit, 2);
    ASSERT_TRUE(drag.changed);
    ASSERT_FALSE(drag.steps.empty());
    const std::vector<double>& last = drag.steps.back();
    EXPECT_NEAR(last[2], 220, 0.5);
    EXPECT_DOUBLE_EQ(last[0], 50);
    EXPECT_DOUBLE_EQ(last[1], 40);
    EXPECT_DOUBLE_EQ(last[3], 160);
    EXPECT_EQ(difference(shown(), before), "");
}

TEST_F(TrfmViewTest, ShiftKeepsACornerOnTheDiagonalAndTheBoxOnItsFirstDirection) {
    setBox(50, 40, 250, 140);
    // The drag polls the mouse as a held button moves it: a few positions on the way.
    std::string script = at("press", 250, 140, 0, 0, "shift");
    for (int i = 1; i <= 6; ++i)
        script += at("move", 250, 140, 5 * i, -i, "shift");
    play(script + at("release", 250, 140, 30, -6, "shift"));
    EXPECT_EQ(drag.hit, 10);
    ASSERT_TRUE(drag.changed);
    ASSERT_FALSE(drag.steps.empty());
    const std::vector<double>& corner = drag.steps.back();
    // On the diagonal through (50, 40) and (250, 140): y1 - 40 = (x1 - 50) / 2, exactly.
    EXPECT_GT(corner[2], 260);
    EXPECT_NEAR(corner[3] - 40, (corner[2] - 50) / 2, 1e-9);
    EXPECT_DOUBLE_EQ(corner[0], 50);
    EXPECT_DOUBLE_EQ(corner[1], 40);

    setBox(50, 40, 250, 140);
    script = at("press", 150, 90, 0, 0, "shift") + at("move", 150, 90, 3, 1, "shift");
    for (int i = 1; i <= 5; ++i)
        script += at("move", 150, 90, 3 + 4 * i, 1 + 3 * i, "shift");
    play(script + at("release", 150, 90, 23, 16, "shift"));
    EXPECT_EQ(drag.hit, 15);
    ASSERT_FALSE(drag.steps.empty());
    const std::vector<double>& moved = drag.steps.back();
    EXPECT_NEAR(moved[0], 73, 0.5);
    EXPECT_NEAR(moved[2], 273, 0.5);
    EXPECT_DOUBLE_EQ(moved[1], 40);
    EXPECT_DOUBLE_EQ(moved[3], 140);

    // Without Shift the whole box follows the mouse both ways.
    setBox(50, 40, 250, 140);
    play(dragFrom(150, 90, 20, 10, 4));
    ASSERT_FALSE(drag.steps.empty());
    EXPECT_NEAR(drag.steps.back()[0], 70, 0.5);
    EXPECT_NEAR(drag.steps.back()[1], 30, 0.5);
}
