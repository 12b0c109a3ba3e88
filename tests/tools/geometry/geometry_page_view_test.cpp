// The geometry tool's pages in the host's page view: mouse drags, clicks and keys played as real
// events into the view of the open document reach the current page through the host, so the
// working rectangle's edges, corners and body are dragged (the entries follow), Ctrl snaps it to
// an object, arrows nudge it by device pixels, measuring shows its text, split lines and the
// content box move, and the cursors follow the hit codes. Enter, Ctrl+Z and the rotation keys of
// the main panel, the combine rules of Apply and Undo on the split page, and set files that
// cannot be read or written are checked through the panels as well.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "base/fixed_point.h"
#include "settings/grid_data.h"
#include "settings/message_capture.h"
#include "settings/split_data.h"
#include "tools/geometry/geo_window_support.h"
#include "tools/geometry/pnl_geom_content.h"
#include "tools/geometry/pnl_geom_format.h"
#include "tools/geometry/pnl_geom_page_sizes.h"
#include "tools/geometry/pnl_geom_proof_color.h"
#include "tools/geometry/pnl_geom_split.h"
#include "views/gtk/page_view.h"
#include "views/gtk/scripted_input.h"
#include "views/view_state.h"

using namespace geowin;

namespace {

struct GeoCursorSpot {
    double x, y; // page points
    int image;   // cursor image of the hit code, 0 for the standard arrow
};

// The open document's page view at half size in a window that shows the whole A4 page; the
// panel runs on a context whose lines are captured with the English texts (measuring writes
// its text there).
class GeometryPageView : public GeometryWindows {
protected:
    void SetUp() override {
        GeometryWindows::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        setup = std::make_unique<GeoWinSetup>("[(595.276, 841.89, (100, 100, 300, 300))] * 3",
                                              pageEdits());
        doc = setup->view->view();
        pv = AVDocGetPageView(doc);
        ASSERT_NE(pv, nullptr);
        AVPageViewZoomTo(pv, AVZoomNoVary, DoubleToFixed(0.5));
        GtkWidget* area = fphost::PageView::from(pv).area();
        ASSERT_NE(area, nullptr);
        gtk_window_resize(GTK_WINDOW(doc->window), 520, 620);
        ASSERT_TRUE(fphost::iterateUntil([&] {
            AVDevRect a;
            AVPageViewGetAperture(pv, &a);
            return gtk_widget_get_mapped(area) && !g_main_context_pending(nullptr) &&
                   a.right - a.left > 300 && a.bottom - a.top > 300;
        }));
        host = std::make_unique<GeoPageHost>(&captured.run);
    }
    void TearDown() override {
        host.reset();
        setup.reset();
        fphost::Views::instance().modifiers = 0;
        GeometryWindows::TearDown();
    }
    // The device point of a page point (points).
    std::pair<int, int> device(double x, double y) const {
        ASFixedPoint p{DoubleToFixed(x), DoubleToFixed(y)};
        AVDevCoord dx, dy;
        AVPageViewPointToDevice(pv, &p, &dx, &dy);
        return {dx, dy};
    }
    // One page point per device pixel's step, measured over 100 pixels.
    double pointsPerPixel() const {
        const auto [ax, ay] = device(0, 0);
        const auto [bx, by] = device(100, 0);
        (void)ay;
        (void)by;
        return 100.0 / (bx - ax);
    }
    void play(const std::string& script) {
        std::vector<std::pair<std::string, fphost::ScriptEvent>> parsed;
        std::string error;
        ASSERT_TRUE(fphost::parseScript(script, parsed, error)) << error;
        std::vector<fphost::ScriptEvent> events;
        for (auto& [kind, e] : parsed)
            events.push_back(e);
        fphost::playEvents(pv, events);
        fptest::pumpWindows();
    }
    std::string at(const char* verb, double x, double y, const char* mods = "") const {
        const auto [dx, dy] = device(x, y);
        return std::string(verb) + " " + std::to_string(dx) + " " + std::to_string(dy) +
               (*mods ? " " : "") + mods + "\n";
    }
    // A drag from the device point of (x, y) by (dx, dy) pixels in five steps.
    std::string dragBy(double x, double y, int dx, int dy, const char* mods = "") const {
        const auto [px, py] = device(x, y);
        return "drag " + std::to_string(px) + " " + std::to_string(py) + " " +
               std::to_string(px + dx) + " " + std::to_string(py + dy) + " 5" +
               (*mods ? " " : "") + mods + "\n";
    }
    GeometryData* model() const { return host->model(); }
    // The cursor the host shows: a cursor image of the plug-in, or one of the host's own
    // (0 the arrow, 1000 the cross).
    void expectCursor(int id) {
        AVCursor shown = fphost::Views::instance().currentCursor;
        ASSERT_NE(shown, nullptr);
        if (id > 0 && id < 1000) {
            EXPECT_EQ(shown, LoadToolCursor(id));
            return;
        }
        EXPECT_EQ(shown->image, nullptr);
        EXPECT_EQ(shown->standard, id == 1000 ? GDK_CROSSHAIR : GDK_LEFT_PTR);
    }
    // The cursor the host shows over each spot after the mouse moved there.
    void expectCursors(const std::vector<GeoCursorSpot>& spots) {
        for (const GeoCursorSpot& s : spots) {
            SCOPED_TRACE(std::to_string(s.x) + " " + std::to_string(s.y));
            play(at("move", s.x, s.y));
            expectCursor(s.image);
        }
    }
    // pikepdf lines that change the document before it is opened.
    virtual std::string pageEdits() const { return ""; }

    settingstest::CapturedRun captured;
    std::unique_ptr<GeoWinSetup> setup;
    std::unique_ptr<GeoPageHost> host;
    AVDoc doc = nullptr;
    AVPageView pv = nullptr;
};

// The page-sizes page in points with the reference point at the bottom left and a working
// rectangle typed as x 150, y 200, 300 x 400 on the TrimBox.
PnlGeomPageSizes* geoViewSizesPage(GeoPageHost& host) {
    auto* sizes = host.show<PnlGeomPageSizes>(DlgGeometry::kPageSizes);
    if (!sizes)
        return nullptr;
    geoWinChoose(host.panel->m_unitChoice, 2);
    geoWinChoose(sizes->m_boxChoice, 3);
    sizes->OnReferencePoint(6);
    geoWinType(sizes->m_setXOffsetCtrl, "150");
    geoWinType(sizes->m_setYOffsetCtrl, "200");
    geoWinType(sizes->m_setWidthCtrl, "300");
    geoWinType(sizes->m_setHeightCtrl, "400");
    return sizes;
}

} // namespace

TEST_F(GeometryPageView, DragsMoveTheEdgesCornersAndTheWholeRectangleAndTheEntriesFollow) {
    auto* sizes = geoViewSizesPage(*host);
    ASSERT_NE(sizes, nullptr);
    const double step = pointsPerPixel();
    ASSERT_GT(step, 1.5);
    ASSERT_LT(step, 2.5);
    GeometryData* m = model();
    auto expectRect = [&](double x0, double y0, double x1, double y1) {
        // One device pixel of rounding on each side.
        EXPECT_NEAR(m->editedBox[0], x0, step + 0.01);
        EXPECT_NEAR(m->editedBox[1], y0, step + 0.01);
        EXPECT_NEAR(m->editedBox[2], x1, step + 0.01);
        EXPECT_NEAR(m->editedBox[3], y1, step + 0.01);
        // The entries show what the model holds (offsets from the MediaBox's lower left).
        EXPECT_NEAR(sizes->m_setXOffsetCtrl->heldValue(), m->editedBox[0], 0.01);
        EXPECT_NEAR(sizes->m_setYOffsetCtrl->heldValue(), m->editedBox[1], 0.01);
        EXPECT_NEAR(sizes->m_setWidthCtrl->heldValue(), m->editedBox[2] - m->editedBox[0], 0.01);
        EXPECT_NEAR(sizes->m_setHeightCtrl->heldValue(), m->editedBox[3] - m->editedBox[1],
                    0.01);
    };
    expectRect(150, 200, 450, 600);
    host->panel->m_applyButton->Enable(false);
    // The right edge 20 pixels to the right: only the width grows.
    play(dragBy(450, 400, 20, 0));
    expectRect(150, 200, 450 + 20 * step, 600);
    EXPECT_TRUE(host->panel->m_applyButton->IsEnabled());
    EXPECT_EQ(sizes->m_boxSetChoice->GetSelection(), 0); // the customer's size
    // The top edge 10 pixels up (device y grows downwards).
    play(dragBy(300, 600, 0, -10));
    expectRect(150, 200, 450 + 20 * step, 600 + 10 * step);
    // The lower-left corner 10 pixels left and down.
    play(dragBy(150, 200, -10, 10));
    expectRect(150 - 10 * step, 200 - 10 * step, 450 + 20 * step, 600 + 10 * step);
    // Inside: the whole rectangle moves, its size stays.
    const double w = m->editedBox[2] - m->editedBox[0], h = m->editedBox[3] - m->editedBox[1];
    const double x0 = m->editedBox[0], y0 = m->editedBox[1];
    play(dragBy(300, 400, 15, -15));
    expectRect(x0 + 15 * step, y0 + 15 * step, x0 + 15 * step + w, y0 + 15 * step + h);
    EXPECT_NEAR(m->editedBox[2] - m->editedBox[0], w, 1e-6);
    EXPECT_NEAR(m->editedBox[3] - m->editedBox[1], h, 1e-6);
    // A press outside the rectangle changes nothing.
    const std::vector<double> before(m->editedBox, m->editedBox + 4);
    play(dragBy(40, 60, 30, 30));
    EXPECT_EQ(std::vector<double>(m->editedBox, m->editedBox + 4), before);
    // Ctrl snaps the edge nearest to the mouse to the same edge of the object under it: a
    // click in the black square (100 100 300 300) just above its bottom.
    geoWinType(sizes->m_setXOffsetCtrl, "150");
    geoWinType(sizes->m_setYOffsetCtrl, "200");
    geoWinType(sizes->m_setWidthCtrl, "300");
    geoWinType(sizes->m_setHeightCtrl, "400");
    play(at("click", 290, 220, "ctrl"));
    expectRect(150, 100, 450, 600);
    EXPECT_NEAR(m->editedBox[1], 100, 0.5);
    // Apply takes the dragged rectangle as the TrimBox of the current page.
    ASSERT_TRUE(host->panel->m_applyButton->IsEnabled());
    geoWinPress(host->panel->m_applyButton);
    const fs::path saved = setup->dir.path() / "snapped.pdf";
    setup->view->saveCopy(saved);
    const std::vector<double> trim = geoWinBox(saved, 0, "TrimBox");
    ASSERT_EQ(trim.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(trim[static_cast<size_t>(i)], m->editedBox[i], 0.01) << i;
}

TEST_F(GeometryPageView, ArrowKeysNudgeByDevicePixelsAndShiftByTen) {
    const fs::path start = setup->dir.path() / "before_nudges.pdf";
    setup->view->saveCopy(start);
    const std::string before = geoWinJson(start);
    auto* sizes = geoViewSizesPage(*host);
    ASSERT_NE(sizes, nullptr);
    const double step = pointsPerPixel();
    GeometryData* m = model();
    struct Nudge {
        const char* key;
        double dx, dy; // device pixels, y down
    };
    const Nudge nudges[] = {{"right", 1, 0},        {"left", -1, 0},       {"up", 0, -1},
                            {"down", 0, 1},         {"right shift", 10, 0}, {"up shift", 0, -10},
                            {"right ctrl", 0, 0},   {"down alt", 0, 0}};
    for (const Nudge& n : nudges) {
        SCOPED_TRACE(n.key);
        const double x0 = m->editedBox[0], y0 = m->editedBox[1];
        const double w = m->editedBox[2] - x0, h = m->editedBox[3] - y0;
        play(std::string("key ") + n.key + "\n");
        EXPECT_NEAR(m->editedBox[0] - x0, n.dx * step, 0.5 * step);
        EXPECT_NEAR(m->editedBox[1] - y0, -n.dy * step, 0.5 * step);
        EXPECT_NEAR(m->editedBox[2] - m->editedBox[0], w, 0.5 * step);
        EXPECT_NEAR(m->editedBox[3] - m->editedBox[1], h, 0.5 * step);
        EXPECT_NEAR(sizes->m_setXOffsetCtrl->heldValue(), m->editedBox[0], 0.01);
        EXPECT_NEAR(sizes->m_setYOffsetCtrl->heldValue(), m->editedBox[1], 0.01);
    }
    // Nothing reached the document: the nudges only move the working rectangle.
    const fs::path saved = setup->dir.path() / "nudged.pdf";
    setup->view->saveCopy(saved);
    EXPECT_EQ(geoWinJson(saved), before);
}

// Pages that the document turns by 90 degrees (/Rotate 90).
class GeometryTurnedPageView : public GeometryPageView {
protected:
    std::string pageEdits() const override {
        return "for p in pdf.pages:\n    p.obj.Rotate = 90";
    }
};

TEST_F(GeometryPageView, TheCursorFollowsTheHitCode) {
    auto* sizes = geoViewSizesPage(*host);
    ASSERT_NE(sizes, nullptr);
    // Inside, left and right edge, top and bottom edge, the four corners, outside.
    const std::vector<GeoCursorSpot> spots = {
        {300, 400, 805}, {150, 400, 801}, {450, 400, 801}, {300, 600, 804}, {300, 200, 804},
        {150, 600, 803}, {450, 200, 803}, {150, 200, 802}, {450, 600, 802}, {40, 60, 0}};
    expectCursors(spots);
    // Ctrl shows the cross of a new rectangle wherever the mouse is.
    fphost::Views::instance().modifiers = AV_CONTROL;
    play(at("move", 300, 400, "ctrl"));
    expectCursor(1000);
}

// The tool works on upright pages: binding it turns a page's rotation into its contents, so the
// page view shows a landscape page without /Rotate, and the cursors and drags follow the edges
// as they are shown.
TEST_F(GeometryTurnedPageView, ATurnedPageIsShownUprightAndItsEdgesFollowTheMouse) {
    auto* sizes = host->show<PnlGeomPageSizes>(DlgGeometry::kPageSizes);
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(PDPageGetRotate(AVPageViewGetPage(pv)), 0);
    GeometryData* m = model();
    geoWinChoose(host->panel->m_unitChoice, 2);
    EXPECT_NEAR(m->pageBoxes[0][2] - m->pageBoxes[0][0], 841.89, 0.01);
    EXPECT_NEAR(m->pageBoxes[0][3] - m->pageBoxes[0][1], 595.28, 0.01);
    geoWinChoose(sizes->m_boxChoice, 3);
    sizes->OnReferencePoint(6);
    geoWinType(sizes->m_setXOffsetCtrl, "150");
    geoWinType(sizes->m_setYOffsetCtrl, "100");
    geoWinType(sizes->m_setWidthCtrl, "500");
    geoWinType(sizes->m_setHeightCtrl, "300");
    expectCursors({{400, 250, 805}, {150, 250, 801}, {650, 250, 801}, {400, 400, 804},
                   {400, 100, 804}, {150, 400, 803}, {650, 100, 803}, {150, 100, 802},
                   {650, 400, 802}});
    const double step = pointsPerPixel();
    play(dragBy(150, 250, 12, 0));
    EXPECT_NEAR(m->editedBox[0], 150 + 12 * step, step + 0.01);
    EXPECT_NEAR(m->editedBox[1], 100, 1e-6);
    EXPECT_NEAR(m->editedBox[2], 650, 1e-6);
}

TEST_F(GeometryPageView, MeasuringShowsTheTwoPointsAndEscapeEndsIt) {
    auto* sizes = geoViewSizesPage(*host);
    ASSERT_NE(sizes, nullptr);
    const double step = pointsPerPixel();
    geoWinPress(sizes->m_measureButton);
    EXPECT_EQ(model()->measureCount, 0);
    EXPECT_EQ(sizes->m_measureButton->GetToolTipText(),
              wxString::FromUTF8(AppText("IDS_STAT_MEASURE_TOOL_END_TIP")));
    // The reference point is the TrimBox's lower left, which is the page's (no TrimBox).
    play(at("click", 100, 100));
    play(at("click", 400, 500));
    EXPECT_EQ(model()->measureCount, 2);
    EXPECT_EQ(sizes->m_measureButton->GetToolTipText(),
              wxString::FromUTF8(AppText("IDS_STAT_MEASURE_TOOL_TIP")));
    ASSERT_FALSE(captured.messages.lines.empty());
    const std::wstring& line = captured.messages.lines.back().second;
    const std::string text(line.begin(), line.end());
    double x1, y1, x2, y2, dx, dy, d, angle;
    ASSERT_EQ(std::sscanf(text.c_str(), "(%lf, %lf) (%lf, %lf)  ->  %lf, %lf, %lf  /  %lf", &x1,
                          &y1, &x2, &y2, &dx, &dy, &d, &angle),
              8)
        << text;
    EXPECT_NEAR(x1, 100, step);
    EXPECT_NEAR(y1, 100, step);
    EXPECT_NEAR(x2, 400, step);
    EXPECT_NEAR(y2, 500, step);
    EXPECT_NEAR(d, std::hypot(x2 - x1, y2 - y1), 0.01);
    EXPECT_NEAR(angle, std::atan2(y1 - y2, x2 - x1) * 180 / M_PI, 0.01);
    EXPECT_NE(text.find("\xc2\xb0"), std::string::npos); // the degree sign, UTF-8
    // Measuring does not move the rectangle.
    EXPECT_NEAR(model()->editedBox[0], 150, 1e-6);
    // Escape ends a measurement that was started.
    geoWinPress(sizes->m_measureButton);
    EXPECT_EQ(model()->measureCount, 0);
    play("key escape\n");
    EXPECT_LT(model()->measureCount, 0);
    EXPECT_EQ(sizes->m_measureButton->GetToolTipText(),
              wxString::FromUTF8(AppText("IDS_STAT_MEASURE_TOOL_TIP")));
}

TEST_F(GeometryPageView, SplitLinesAndTheContentBoxAreDraggedInTheView) {
    GeometryData* m = model();
    geoWinChoose(host->panel->m_unitChoice, 2);
    auto* split = host->show<PnlGeomSplit>(DlgGeometry::kPageSplit);
    ASSERT_NE(split, nullptr);
    geoWinChoose(host->panel->m_pageRangeChoice, 0); // the current page
    geoWinChoose(split->m_modeChoice, 0);
    geoWinChoose(split->m_directionChoice, 1);
    geoWinChoose(split->m_partCountChoice, 0);
    ASSERT_EQ(m->GetSplitCount(), 2);
    ASSERT_TRUE(m->splitAcross);
    const double step = pointsPerPixel();
    const double half = 595.276 / 2;
    EXPECT_NEAR(m->GetSplitSize(0), half, 0.01);
    play(at("move", half, 400));
    expectCursor(801);
    play(dragBy(half, 400, 25, 0));
    const double dragged = m->GetSplitSize(0);
    EXPECT_NEAR(dragged, half + 25 * step, step + 0.01);
    EXPECT_NEAR(split->m_partSize1Ctrl->heldValue(), m->GetSplitSize(0), 0.01);
    EXPECT_EQ(split->m_splitSetChoice->GetSelection(), 0); // the customer's sizes
    // Apply splits at the dragged line.
    geoWinPress(host->panel->m_applyButton);
    const fs::path halves = setup->dir.path() / "dragged_split.pdf";
    setup->view->saveCopy(halves);
    ASSERT_EQ(geotest::pageCount(halves), 4); // the current page in two, two pages unchanged
    const std::vector<double> left = geoWinBox(halves, 0, "TrimBox");
    ASSERT_EQ(left.size(), 4u);
    EXPECT_NEAR(left[2] - left[0], dragged, 0.01);

    auto* content = host->show<PnlGeomContent>(DlgGeometry::kPageContent);
    ASSERT_NE(content, nullptr);
    // The content of the left half: the square and the label. A drag moves the page's boxes
    // the other way, so the content is shown moved while it stays where it is in the page.
    const std::vector<double> shown(m->contentBox, m->contentBox + 4);
    const double media0 = m->pageBoxes[0][0], media1 = m->pageBoxes[0][1];
    const double ox = content->m_xOffsetCtrl->heldValue();
    const double oy = content->m_yOffsetCtrl->heldValue();
    const double mx = (shown[0] + shown[2]) / 2, my = (shown[1] + shown[3]) / 2;
    play(at("move", mx, my));
    expectCursor(805);
    play(dragBy(mx, my, 10, 20));
    EXPECT_EQ(std::vector<double>(m->contentBox, m->contentBox + 4), shown);
    EXPECT_NEAR(m->pageBoxes[0][0] - media0, -10 * step, step + 0.01);
    EXPECT_NEAR(m->pageBoxes[0][1] - media1, 20 * step, step + 0.01);
    EXPECT_NEAR(content->m_xOffsetCtrl->heldValue() - ox, media0 - m->pageBoxes[0][0], 0.01);
    EXPECT_NEAR(content->m_yOffsetCtrl->heldValue() - oy, media1 - m->pageBoxes[0][1], 0.01);
    // A second drag grips the content where it is now shown.
    const auto [nx, ny] = device(mx, my);
    EXPECT_EQ(m->GetCursorAt(nx, ny), 1);
    const fs::path moved = setup->dir.path() / "dragged_content.pdf";
    setup->view->saveCopy(moved);
    const std::vector<double> media = geoWinBox(moved, 0, "MediaBox");
    ASSERT_EQ(media.size(), 4u);
    EXPECT_NEAR(media[0], m->pageBoxes[0][0], 0.01);
    EXPECT_TRUE(geotest::qpdfClean(moved));
}

// Enter presses Apply while it is enabled, else Undo; Ctrl+Z presses Undo except on the split
// page; disabled buttons ignore both.
TEST_F(GeometryPageView, EnterCtrlZAndTheRotationKeysPressWhatTheyStandFor) {
    auto saved = [&](const char* name) {
        const fs::path file = setup->dir.path() / name;
        setup->view->saveCopy(file);
        return file;
    };
    const std::string before = geoWinJson(saved("before.pdf"));
    auto* sizes = geoViewSizesPage(*host);
    ASSERT_NE(sizes, nullptr);
    geoWinChoose(host->panel->m_pageRangeChoice, 1); // all pages
    // Nothing to undo yet: Ctrl+Z does nothing.
    ASSERT_FALSE(host->panel->m_undoButton->IsEnabled());
    play("key z ctrl\n");
    EXPECT_EQ(geoWinJson(saved("nothing.pdf")), before);
    ASSERT_TRUE(host->panel->m_applyButton->IsEnabled());
    play("key enter\n");
    for (int n = 0; n < 3; ++n) {
        const std::vector<double> trim = geoWinBox(saved("entered.pdf"), n, "TrimBox");
        ASSERT_EQ(trim.size(), 4u);
        EXPECT_NEAR(trim[0], 150, 0.01);
        EXPECT_NEAR(trim[3], 600, 0.01);
    }
    // Apply is off after the run: Enter now undoes.
    EXPECT_FALSE(host->panel->m_applyButton->IsEnabled());
    ASSERT_TRUE(host->panel->m_undoButton->IsEnabled());
    play("key enter\n");
    EXPECT_EQ(geoWinJson(saved("entered_undone.pdf")), before);
    // Ctrl+Z after another run.
    geoWinType(sizes->m_setWidthCtrl, "250");
    play("key enter\n");
    EXPECT_NE(geoWinJson(saved("again.pdf")), before);
    play("key z ctrl\n");
    EXPECT_EQ(geoWinJson(saved("ctrl_z.pdf")), before);
    // Ctrl with plus turns the range's pages by 90 degrees (landscape), with minus back.
    play("key + ctrl\n");
    for (int n = 0; n < 3; ++n) {
        const std::vector<double> media = geoWinBox(saved("turned.pdf"), n, "MediaBox");
        ASSERT_EQ(media.size(), 4u);
        EXPECT_NEAR(media[2] - media[0], 841.89, 0.01) << n;
        EXPECT_NEAR(media[3] - media[1], 595.28, 0.01) << n;
    }
    play("key - alt\n");
    for (int n = 0; n < 3; ++n) {
        const std::vector<double> media = geoWinBox(saved("back.pdf"), n, "MediaBox");
        ASSERT_EQ(media.size(), 4u);
        EXPECT_NEAR(media[2] - media[0], 595.28, 0.01) << n;
    }
    // Without Ctrl or Alt the plus key is no rotation.
    const std::string upright = geoWinJson(saved("upright.pdf"));
    play("key +\n");
    EXPECT_EQ(geoWinJson(saved("plain_plus.pdf")), upright);
    // On the split page Ctrl+Z is not Undo (the page's second button is its proof).
    auto* split = host->show<PnlGeomSplit>(DlgGeometry::kPageSplit);
    ASSERT_NE(split, nullptr);
    geoWinChoose(split->m_modeChoice, 0);
    geoWinChoose(split->m_partCountChoice, 0);
    EXPECT_TRUE(host->panel->m_undoButton->IsEnabled());
    EXPECT_FALSE(host->panel->HandleKey('Z', ControlKey::Held, AltKey::Up));
    EXPECT_TRUE(host->panel->HandleKey('Z', ControlKey::Up, AltKey::Up));
    EXPECT_EQ(geoWinJson(saved("split_ctrl_z.pdf")), upright);
}

// Combining pages: Apply (and with it Undo) is off for a single page and, when the pages are
// paired from the outside in, for a range that does not cover the document.
TEST_F(GeometryPageView, TheCombineRulesOfApplyAndUndo) {
    struct RangeCase {
        int pages, pairing, first, last;
        bool apply;
    };
    const RangeCase cases[] = {
        {6, 0, 0, 5, true},  {6, 0, 2, 4, true},  {6, 0, 3, 3, false}, {6, 1, 0, 5, true},
        {6, 1, 0, 4, false}, {6, 1, 1, 5, false}, {5, 1, 0, 3, true},  {5, 1, 0, 4, true},
        {5, 1, 0, 2, false}, {5, 1, 1, 4, false}, {5, 0, 1, 2, true},
    };
    host.reset();
    for (int pages : {6, 5}) {
        GeoWinSetup s("[(595.276, 841.89, None)] * " + std::to_string(pages));
        GeoPageHost combine(&s.run);
        auto* split = combine.show<PnlGeomSplit>(DlgGeometry::kPageSplit);
        ASSERT_NE(split, nullptr);
        geoWinChoose(split->m_modeChoice, 1);
        GeometryData* m = combine.model();
        ASSERT_EQ(m->GetNumPages(), pages);
        for (const RangeCase& c : cases) {
            if (c.pages != pages)
                continue;
            SCOPED_TRACE(std::to_string(c.pages) + " pages, pairing " + std::to_string(c.pairing) +
                         ", " + std::to_string(c.first) + " to " + std::to_string(c.last));
            m->pairing = static_cast<int16_t>(c.pairing);
            m->SetPageInterval(c.first, c.last);
            combine.panel->UpdateButtons({.canApply = true});
            EXPECT_EQ(combine.panel->m_applyButton->IsEnabled(), c.apply);
            EXPECT_FALSE(combine.panel->m_undoButton->IsEnabled());
        }
        // Splitting again: Undo (the proof) goes with Apply, whatever the range.
        geoWinChoose(split->m_modeChoice, 0);
        m->SetPageInterval(2, 2);
        combine.panel->UpdateButtons({.canApply = true});
        EXPECT_TRUE(combine.panel->m_applyButton->IsEnabled());
        EXPECT_TRUE(combine.panel->m_undoButton->IsEnabled());
        combine.panel->UpdateButtons({});
        EXPECT_FALSE(combine.panel->m_undoButton->IsEnabled());
    }
}

// A set file that cannot be read (message 56) or written (57) is reported with its path and
// changes nothing.
TEST_F(GeometryPageView, UnreadableAndUnwritableSetFilesAreReportedWithTheirPaths) {
    std::vector<std::string> shownMessages;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& d) {
        shownMessages.push_back(d.GetMessage().utf8_string());
        return wxID_OK;
    });
    auto reported = [&](const fs::path& path) {
        const std::string all = captured.messages.text();
        bool found = all.find(path.string()) != std::string::npos;
        for (const std::string& t : shownMessages)
            found = found || t.find(path.string()) != std::string::npos;
        return found;
    };
    // A grid set whose file is a folder: choosing it in the proof colour page keeps the lines.
    GeometryData* m = model();
    auto* proof = host->show<PnlGeomProofColor>(DlgGeometry::kPageProofColor);
    ASSERT_NE(proof, nullptr);
    GridData* grid = m->grid();
    ASSERT_NE(grid, nullptr);
    grid->ClearDistances();
    grid->xDistances[0] = 12;
    const fs::path gridFolder = grid->GetSettingsFolder();
    ASSERT_TRUE(grid->SelectSetByName("Good"));
    ASSERT_TRUE(grid->SelectSetByName("Broken"));
    grid->xDistances[0] = 12;
    // The listed set's file turns into a folder (another program replaced it).
    fs::remove(gridFolder / "Broken");
    fs::create_directories(gridFolder / "Broken");
    const auto& names = grid->setNames();
    int broken = -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == "Broken")
            broken = static_cast<int>(i);
    ASSERT_GE(broken, 0);
    captured.messages.Clear();
    EXPECT_FALSE(grid->SelectSet(broken));
    EXPECT_DOUBLE_EQ(grid->xDistances[0], 12);
    EXPECT_TRUE(reported(gridFolder / "Broken")) << captured.messages.text();
    const std::wstring readError = captured.table.Lookup("IDS_FILE_READ_ERR");
    EXPECT_FALSE(readError.empty());
    // Writing a set where a folder stands: 57 with the path.
    shownMessages.clear();
    captured.messages.Clear();
    EXPECT_FALSE(grid->SelectSetByName("Broken"));
    EXPECT_TRUE(reported(gridFolder / "Broken")) << captured.messages.text();

    // A page-box set whose file is a folder: the page sizes page keeps its rectangle.
    auto* sizes = geoViewSizesPage(*host);
    ASSERT_NE(sizes, nullptr);
    const fs::path boxFolder = m->GetSettingsFolder();
    fs::create_directories(boxFolder);
    fptest::writeFile(boxFolder / "Unreadable", "VER=2\nFS=1\nW=1000000\nH=2000000\n");
    m->LoadSetNames();
    sizes->FillSourceChoice();
    fs::remove(boxFolder / "Unreadable");
    fs::create_directories(boxFolder / "Unreadable");
    const int item = sizes->m_boxSetChoice->FindString("Unreadable");
    ASSERT_NE(item, wxNOT_FOUND);
    const std::vector<double> rect(m->editedBox, m->editedBox + 4);
    shownMessages.clear();
    captured.messages.Clear();
    geoWinChoose(sizes->m_boxSetChoice, item);
    EXPECT_TRUE(reported(boxFolder / "Unreadable")) << captured.messages.text();
    EXPECT_EQ(std::vector<double>(m->editedBox, m->editedBox + 4), rect);

    // A split set likewise: the split page reports it and falls back to the automatic sizes.
    auto* split = host->show<PnlGeomSplit>(DlgGeometry::kPageSplit);
    ASSERT_NE(split, nullptr);
    geoWinChoose(split->m_modeChoice, 0);
    SplitData* parts = m->split();
    ASSERT_NE(parts, nullptr);
    const fs::path splitFolder = parts->GetSettingsFolder();
    fs::create_directories(splitFolder);
    fptest::writeFile(splitFolder / "Thirds", "SplitNum=3\nSplitSz1=70000\n");
    parts->LoadSetNames();
    split->FillSplitSetChoice();
    const int thirds = split->m_splitSetChoice->FindString("Thirds");
    ASSERT_NE(thirds, wxNOT_FOUND);
    fs::remove(splitFolder / "Thirds");
    fs::create_directories(splitFolder / "Thirds");
    shownMessages.clear();
    captured.messages.Clear();
    geoWinChoose(split->m_splitSetChoice, thirds);
    EXPECT_TRUE(reported(splitFolder / "Thirds")) << captured.messages.text();
    EXPECT_EQ(parts->currentSet(), -1);
    EXPECT_EQ(split->m_splitSetChoice->GetSelection(), 1); // automatic
}

// While the proof colour page is shown, the page view's own image carries the chosen box in
// green and the grid's lines in blue, at their places; leaving the page takes them away.
TEST_F(GeometryPageView, TheProofColourPageShowsItsBoxesGreenAndItsGridBlueInTheView) {
    GridData sets;
    const fs::path folder = sets.GetSettingsFolder();
    fs::create_directories(folder);
    fptest::writeFile(folder / "Order2", "X1=10000\nX2=20000\nXORD=2\n");
    host.reset();
    host = std::make_unique<GeoPageHost>(&captured.run);
    geoWinChoose(host->panel->m_unitChoice, 0);
    auto* proof = host->show<PnlGeomProofColor>(DlgGeometry::kPageProofColor);
    ASSERT_NE(proof, nullptr);
    const int set = proof->m_auxLineSetChoice->FindString("Order2");
    ASSERT_NE(set, wxNOT_FOUND);
    geoWinChoose(proof->m_auxLineSetChoice, set);
    geoWinCheck(proof->m_trimBoxCheck, true);
    geoWinCheck(proof->m_auxLinesCheck, true);
    geoWinChoose(proof->m_referenceBoxChoice, 3);
    fptest::pumpWindows();
    cairo_surface_t* image = fphost::PageView::from(pv).shownImage();
    ASSERT_NE(image, nullptr);
    const fs::path png = fptest::binaryDir() / "window_images" / "geometry_proof_overlay.png";
    fs::create_directories(png.parent_path());
    EXPECT_EQ(cairo_surface_write_to_png(image, png.c_str()), CAIRO_STATUS_SUCCESS);
    // A colour near a device point (lines may round to the next pixel).
    auto near = [&](int x, int y, uint32_t colour) {
        cairo_surface_flush(image);
        const int stride = cairo_image_surface_get_stride(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int w = cairo_image_surface_get_width(image);
        const int h = cairo_image_surface_get_height(image);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (x + dx < 0 || y + dy < 0 || x + dx >= w || y + dy >= h)
                    continue;
                uint32_t v;
                std::memcpy(&v, data + size_t(y + dy) * size_t(stride) + size_t(x + dx) * 4, 4);
                if ((v & 0xFFFFFF) == colour)
                    return true;
            }
        return false;
    };
    // No TrimBox: the page's own box is the TrimBox (0 0 595.276 841.89).
    const double mm = 72 / 25.4;
    const auto [gx, gy] = device(10 * mm, 500);
    EXPECT_TRUE(near(gx, gy, 0x0000FF));
    const auto [hx, hy] = device(595.276 - 20 * mm, 500);
    EXPECT_TRUE(near(hx, hy, 0x0000FF));
    const auto [mx, my] = device(300, 500);
    EXPECT_FALSE(near(mx, my, 0x0000FF));
    const auto [tx, ty] = device(300, 841.89);
    EXPECT_TRUE(near(tx, ty, 0x00FF00)) << tx << " " << ty;
    // Another page takes the overlay with it.
    host->show<PnlGeomFormat>(DlgGeometry::kPageFormat);
    fptest::pumpWindows();
    EXPECT_FALSE(near(gx, gy, 0x0000FF));
}
