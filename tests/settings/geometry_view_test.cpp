// The geometry model in the host's page view under Xvfb: the overlay of each mode in the view's
// own drawn image (written as PNG files to look at), drags of cut lines and of the content box
// played as mouse events, the cursors, snapping the edited box to an object with Ctrl, and
// measuring two points.
#include "settings/geometry_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/fixed_point.h"
#include "settings/message_capture.h"
#include "settings/page_box_set.h"
#include "settings/settings_fixture.h"
#include "settings/split_data.h"
#include "support/test_support.h"
#include "view/page_view_host.h"
#include "views/gtk/page_view.h"

namespace {

struct Press {
    GeometryData* model = nullptr;
    bool measure = false;
    bool changed = false;
    int presses = 0;
};

ASBool geometryClick(AVPageView, AVDevCoord x, AVDevCoord y, AVFlagBits16, ASInt16, void* data) {
    Press& p = *static_cast<Press*>(data);
    ++p.presses;
    if (p.measure)
        p.model->AddMeasurePoint(x, y);
    else
        p.changed = p.model->TrackDrag(x, y, nullptr, nullptr);
    return true;
}

// The page of the view host: 300 x 200 points, a blue rectangle 20 20 100 80 and a red one
// 180 110 270 180 on a light background.
class GeometryViewTest : public viewtest::PageViewHost {
protected:
    void SetUp() override {
        PageViewHost::SetUp();
        if (IsSkipped())
            return;
        settings = std::make_unique<settingstest::Settings>("GeoLenUnit=2\n");
        model = std::make_unique<GeometryData>();
        ASSERT_TRUE(model->AttachDocument(&m.run, doc_));
        press.model = model.get();
        click_ = ASCallbackCreateProto(&geometryClick);
        AVAppRegisterForPageViewClicks(click_, &press);
    }
    void TearDown() override {
        if (click_)
            AVAppUnregisterForPageViewClicks(click_, &press);
        if (model)
            model->DetachDocument();
        model.reset();
        settings.reset();
        PageViewHost::TearDown();
    }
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
    // A drag from the device point of (x, y) by (dx, dy) pixels in five steps.
    std::string dragBy(double x, double y, int dx, int dy) {
        const auto [px, py] = device(x, y);
        return "drag " + std::to_string(px) + " " + std::to_string(py) + " " +
               std::to_string(px + dx) + " " + std::to_string(py + dy) + " 5\n";
    }
    void writePng(const char* name) {
        const auto png = fptest::binaryDir() / "tests" / "settings" / name;
        EXPECT_EQ(cairo_surface_write_to_png(fphost::PageView::from(pv_).shownImage(),
                                             png.c_str()),
                  CAIRO_STATUS_SUCCESS);
    }
    std::unique_ptr<settingstest::Settings> settings;
    settingstest::CapturedRun m;
    std::unique_ptr<GeometryData> model;
    Press press;
    ASCallback click_ = nullptr;
};

} // namespace

TEST_F(GeometryViewTest, TheBoxesOverlayShowsTheEditedBoxInGreenAndGoesAgain) {
    model->SelectMode(GeometryData::kModeBoxes);
    const double box[4] = {50, 40, 250, 160};
    for (int i = 0; i < 4; ++i)
        model->editedBox[i] = box[i];
    const std::vector<unsigned char> before = shown();
    model->DrawOverlay();
    writePng("geometry_overlay_boxes.png");
    const auto [lx, ly] = device(250, 10); // the x1 guide line, below the box
    EXPECT_EQ(pixel(lx - 1, ly), 0x00FF00u);
    const auto [mx, my] = device(150, 100);
    EXPECT_EQ(pixel(mx, my), pagePixel(mx, my));
    model->UpdateView(ViewRedraw::Now);
    EXPECT_EQ(difference(shown(), before), "");
}

TEST_F(GeometryViewTest, OnlyCutLinesCanBeDraggedAndTheyChangeThePartSizes) {
    model->SelectMode(GeometryData::kModeSplit);
    model->SetSplitMode(0);
    ASSERT_EQ(model->SetSplitCount(3), 3);
    EXPECT_NEAR(model->GetSplitSize(0), 100, 1e-9);
    model->DrawOverlay();
    writePng("geometry_overlay_split.png");
    const auto [cx, cy] = device(100, 100); // the first cut line
    EXPECT_EQ(pixel(cx, cy) & 0x00FF00u, 0x00FF00u);
    // The TrimBox's outer edges are no cut lines.
    const auto [ex, ey] = device(0, 100);
    EXPECT_EQ(model->GetCursorAt(ex + 1, ey), 0);
    EXPECT_EQ(model->GetCursorAt(cx, cy), 2);
    play(dragBy(100, 100, 20, 0));
    EXPECT_EQ(press.presses, 1);
    EXPECT_TRUE(press.changed);
    EXPECT_NEAR(model->GetSplitSize(0), 120, 1.01);
    EXPECT_NEAR(model->GetSplitSize(1), 80, 1.01);
    EXPECT_NEAR(model->GetSplitSize(2), 100, 1e-9);
    // A press on the outer edge drags nothing.
    press.changed = true;
    play(dragBy(1, 100, 20, 0));
    EXPECT_FALSE(press.changed);
}

TEST_F(GeometryViewTest, TheContentBoxMovesAsAWholeAndIsNeverResized) {
    model->SelectMode(GeometryData::kModeContent);
    // The light background fills the page.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(model->contentBox[i], i < 2 ? 0 : i == 2 ? 300 : 200, 0.5) << i;
    const double content[4] = {20, 20, 270, 180};
    for (int i = 0; i < 4; ++i)
        model->contentBox[i] = content[i];
    const auto [ex, ey] = device(270, 100);
    EXPECT_EQ(model->GetCursorAt(ex, ey), 0);
    const auto [ix, iy] = device(150, 100);
    EXPECT_EQ(model->GetCursorAt(ix, iy), 1);
    play(dragBy(270, 100, 20, 0));
    EXPECT_FALSE(press.changed);
    play(dragBy(150, 100, 10, -10));
    EXPECT_TRUE(press.changed);
    // The boxes moved the other way: the content lies 10 points further right and up.
    EXPECT_NEAR(model->pageBoxes[0][0], -10, 1.01);
    EXPECT_NEAR(model->pageBoxes[0][1], -10, 1.01);
    EXPECT_TRUE(model->HasUndo());
}

TEST_F(GeometryViewTest, CtrlSnapsTheNearestEdgeToTheObjectUnderThePoint) {
    model->SelectMode(GeometryData::kModeBoxes);
    const double box[4] = {50, 40, 250, 160};
    for (int i = 0; i < 4; ++i)
        model->editedBox[i] = box[i];
    // The point lies on the blue rectangle's right edge, nearest to the box's bottom edge.
    play(at("press", 100, 50, 0, 0, "ctrl") + at("release", 100, 50, 0, 0, "ctrl"));
    EXPECT_TRUE(press.changed);
    EXPECT_NEAR(model->editedBox[1], 20, 0.01);
    EXPECT_DOUBLE_EQ(model->editedBox[0], 50);
    EXPECT_DOUBLE_EQ(model->editedBox[3], 160);
    EXPECT_EQ(model->currentSet(), GeometryData::kSetCustom);
}

TEST_F(GeometryViewTest, MeasuringShowsDistanceAndAngleAndTurnedPagesSwapTheCursors) {
    model->SelectMode(GeometryData::kModeBoxes);
    model->StartMeasuring();
    EXPECT_EQ(model->measureCount, 0);
    press.measure = true;
    play(at("press", 10, 10) + at("release", 10, 10));
    play(at("press", 40, 50) + at("release", 40, 50));
    EXPECT_EQ(model->measureCount, 2);
    EXPECT_EQ(m.messages.text(),
              "0 (10.00, 10.00) (40.00, 50.00)  ->  30.00, 40.00, 50.00  /  -53.13\xc2\xb0\n");
    model->DrawOverlay();
    writePng("geometry_overlay_measure.png");
    const auto [px, py] = device(40, 50);
    EXPECT_EQ(pixel(px + 5, py), 0x00FF00u);
    model->StopMeasuring();
    EXPECT_EQ(model->measureCount, -1);
    EXPECT_EQ(m.messages.text(), "");

    model->boxSet()->setRotation(90);
    EXPECT_EQ(model->CursorForEdges(1), 3);
    EXPECT_EQ(model->CursorForEdges(8), 2);
    EXPECT_EQ(model->CursorForEdges(15), 1);
    model->boxSet()->setRotation(0);
    EXPECT_EQ(model->CursorForEdges(2), 2);
    EXPECT_EQ(model->CursorForEdges(6), 4);
}
