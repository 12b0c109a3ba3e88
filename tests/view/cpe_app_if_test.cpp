/*
 * Feeds mouse presses, moves and releases to the polygon editor's application layer and checks
 * what reaches the kernel: the selection, the vertex positions and the undo steps. Repaint
 * requests are collected through a callback, so the tests can tell which areas were asked for.
 * Device and model coordinates are the same here, which lets clicks be written as model points. A
 * recording drawing context checks the handle shape separately.
 */
#include "view/cpe_app_if.h"

#include <gtest/gtest.h>
#include <vector>

#include "view/cpe_dc.h"

namespace {

struct Identity : cPE_CoordTrans {
    void DeviceToModel(const tGT_Point& d, tGT_Point& m) override { m = d; }
    void ModelToDevice(const tGT_Point& m, tGT_Point& d) override { d = m; }
};

struct App : cPE_App_IF {
    explicit App(cPE_CoordTrans* t) : cPE_App_IF(t, 10) {}
    int TranslateKey(int key) override { return key; }
    int AuxQuery(int) override { return 0; }
    // Flag bit 1 becomes 16, the modifier under which a click adds to the selection. Other flags
    // give 0, a plain click.
    int TranslateModifiers(int flags) override { return (flags & 1) ? 16 : 0; }
};

// Records what the kernel draws.
struct RecordingDC : cPE_DC {
    RecordingDC() : cPE_DC(new Identity) {}
    void MoveTo(double, double) override {}
    void LineTo(double, double) override {}
    void Line(double, double, double, double) override {}
    void CurveTo(double, double, double, double, double, double, double, double) override {}
    void Rectangle(double x1, double y1, double x2, double y2) override {
        // Rectangles are kept and the other drawing calls do nothing, so a handle drawn in another
        // way would leave the list empty.
        rects.push_back({x1, y1, x2, y2});
    }
    void FrameRect(double, double, double, double) override {}
    std::vector<tGT_Rect> rects;
};

tPE_Point V(double x, double y) {
    return tPE_Point{{x, y}, 0};
}

struct Fixture {
    // Has to stand before app: members are built in this order, and app is given the address of t.
    Identity t;
    App app{&t};
    std::vector<tGT_Rect> repaints;
    Fixture() {
        // The rectangle is copied because the pointer belongs to the caller. The lambda holds
        // this, so a fixture must not be copied or moved.
        app.onInvalidate = [this](const tGT_Rect* r) { repaints.push_back(*r); };
        const std::vector<tPE_Point> a = {V(0, 0), V(100, 0), V(100, 100), V(0, 100)};
        app.AddPolygon(4, a.data(), cPE_Polygon::Outline::Closed);
        // Clicks find a vertex within 5 units, so (101, 1) reaches (100, 0) and (500, 500) reaches
        // nothing.
        app.kernel.tolerance = 5;
        // Repaints caused by the setup are dropped, and a test sees just its own.
        repaints.clear();
    }
};

} // namespace

TEST(cPE_App_IF, UpdateSelectionRepaintsOldAndNewFrames) {
    struct Case {
        tGT_Rect oldFrame;
        int expected; // repaint count
        bool oldRepainted;
    };
    // The selection frame of vertex (100, 0): both adjacent edges, (0, 0) .. (100, 100).
    const Case cases[] = {
        {{-10, -10, 110, 110}, 1, true}, // the frame shrinks on every side: only the old
        {{10, 10, 90, 90}, 1, false},    // grows on every side: only the new
        {{0, 0, 100, 100}, 2, true},     // unchanged: both
    };
    for (const Case& c : cases) {
        Fixture f;
        f.app.SelectNearest(100, 0, cPE_Kernel::Pick::Select);
        // Replaces the frame that the selection has just stored, so UpdateSelection compares the
        // case's old frame with the newly computed one.
        f.app.frame = cPE_Rect(c.oldFrame.xmin, c.oldFrame.ymin, c.oldFrame.xmax, c.oldFrame.ymax);
        f.repaints.clear();
        f.app.UpdateSelection();
        ASSERT_EQ(int(f.repaints.size()), c.expected);
        // The left edge tells the frames apart: -10 is the old one, while a repaint at 0 against
        // an old 10 is the new one. In the unchanged case both are 0.
        EXPECT_EQ(f.repaints.back().xmin == c.oldFrame.xmin, c.oldRepainted);
        EXPECT_TRUE(f.app.hasSelection);
    }
    Fixture f;
    f.app.SelectNearest(100, 0, cPE_Kernel::Pick::Select);
    f.repaints.clear();
    f.app.SelectNearest(500, 500,
                        cPE_Kernel::Pick::Select); // nothing near: the selection is cleared
    ASSERT_EQ(f.repaints.size(), 1u);
    EXPECT_DOUBLE_EQ(f.repaints[0].xmax, 100);
    EXPECT_FALSE(f.app.hasSelection);
}

TEST(cPE_App_IF, ClickSelectsAndDragMovesOnlyASelectedPoint) {
    Fixture f;
    cPE_Polygon* p = f.app.kernel.Polygons()[0];
    // A press and release without movement selects the nearest point.
    f.app.OnButtonDown(0, 101, 1);
    f.app.OnButtonUp();
    EXPECT_TRUE(f.app.kernel.IsSelected(p->Vertices()[1]));
    // The press at (1, 99) is nearest to vertex 3 at (0, 100). Without a modifier the new
    // selection replaces the old.
    f.app.OnButtonDown(0, 1, 99);
    f.app.OnButtonUp();
    EXPECT_FALSE(f.app.kernel.IsSelected(p->Vertices()[1]));
    EXPECT_TRUE(f.app.kernel.IsSelected(p->Vertices()[3]));
    // With the toggle modifier the selection grows.
    f.app.OnButtonDown(1, 101, 1);
    f.app.OnButtonUp();
    EXPECT_TRUE(f.app.kernel.IsSelected(p->Vertices()[1]));
    EXPECT_TRUE(f.app.kernel.IsSelected(p->Vertices()[3]));

    // Dragging from an unselected point moves nothing; the hover callback hears the polygon.
    cPE_Polygon* hovered = nullptr;
    f.app.onHover = [&](cPE_Polygon* q) { hovered = q; };
    f.app.OnButtonDown(0, 0, 0);
    f.app.OnMouseMove(0, 20, 20);
    f.app.OnMouseMove(0, 30, 30);
    f.app.OnButtonUp();
    EXPECT_DOUBLE_EQ(p->Vertices()[0]->x, 0);
    EXPECT_EQ(hovered, p);
    // Clicks, selections and a drag that moved nothing must leave no undo step.
    EXPECT_FALSE(f.app.kernel.Query(1));

    // Dragging a selected point moves the selection and records one undo step.
    f.app.OnButtonDown(0, 100, 0);
    f.app.OnMouseMove(0, 110, 5);
    f.app.OnMouseMove(0, 120, 10);
    f.app.OnButtonUp();
    // The total drag from (100, 0) to (120, 10) counts, not the sum of the positions. Both
    // selected vertices follow: 100 + 20 = 120 for vertex 1 and 100 + 10 = 110 for vertex 3.
    EXPECT_DOUBLE_EQ(p->Vertices()[1]->x, 120);
    EXPECT_DOUBLE_EQ(p->Vertices()[3]->y, 110);
    EXPECT_TRUE(f.app.kernel.Query(1));
    EXPECT_TRUE(f.app.Undo());
    // One undo takes back both mouse moves. The polygon is fetched from the kernel again, since
    // undo may put another object in the place of p.
    EXPECT_DOUBLE_EQ(f.app.kernel.Polygons()[0]->Vertices()[1]->x, 100);
}

TEST(cPE_DC, BaseHandleIsASquareOfSixModelUnits) {
    RecordingDC dc;
    dc.DrawHandle(10, 20, PESelection::Unselected);
    ASSERT_EQ(dc.rects.size(), 1u);
    // The handle is centred on the point: 10 - 3 = 7 on the left and 20 + 3 = 23 at the top of the
    // range.
    EXPECT_DOUBLE_EQ(dc.rects[0].xmin, 7);
    EXPECT_DOUBLE_EQ(dc.rects[0].ymax, 23);
    EXPECT_EQ(dc.GetStyle(), peStyle(2));
    EXPECT_EQ(peStyle(0), peStyle(5));
    EXPECT_EQ(peStyle(1)->width, 2);
    EXPECT_EQ(peStyle(3)->kind, 3);
}
