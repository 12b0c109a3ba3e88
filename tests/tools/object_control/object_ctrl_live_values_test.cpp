// The values the object-control panel hands its geometry page while the user drags in the page
// view: the position and size of a dragged or nudged selection, the scales of a resize, the
// rubber band of a shape being drawn, and the empty placement of a starting path edit. A page of
// the test's own stands at the geometry page's index and records what it is told.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/panel.h>

#include <cmath>
#include <string>
#include <vector>

#include "obj_window_support.h"
#include "settings/layer_data.h"
#include "tools/object_control/dlg_object_ctrl.h"
#include "tools/object_control/obj_page.h"

using namespace objwin;

namespace {

struct Told {
    std::vector<std::vector<double>> placements, scales, bands;
    int cleared = 0;
    int points = 0;
};
Told gTold;

class RecordingPage : public wxPanel, public ObjPage {
public:
    explicit RecordingPage(wxWindow* parent) : wxPanel(parent) {}
    wxWindow* PageWindow() override { return this; }
    void ShowData() override {}
    void ClearPlacement() override { ++gTold.cleared; }
    void ShowPlacementValues(double x, double y, double w, double h) override {
        gTold.placements.push_back({x, y, w, h});
    }
    void ShowScaleValues(double sx, double sy) override { gTold.scales.push_back({sx, sy}); }
    void ShowPendingPoint(double, double, int, int) override { ++gTold.points; }
    void ShowDragRect(const AVDevRect& r) override {
        gTold.bands.push_back({double(r.left), double(r.top), double(r.right), double(r.bottom)});
    }
};

ObjPage* makeRecordingPage(wxWindow* parent, LayerData*) {
    return new RecordingPage(parent);
}

class ObjectCtrlLiveValues : public ObjectView {
protected:
    void SetUp() override {
        saved_ = GetObjPageFactory(ObjPage::kGeometryPage);
        RegisterObjPageFactory(ObjPage::kGeometryPage, &makeRecordingPage);
        gTold = Told();
        ObjectView::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        host->panel->m_notebook->SetSelection(ObjPage::kGeometryPage);
        fptest::pumpWindows();
        ASSERT_EQ(host->panel->GetSelection(), ObjPage::kGeometryPage);
    }
    void TearDown() override {
        ObjectView::TearDown();
        RegisterObjPageFactory(ObjPage::kGeometryPage, saved_);
    }
    std::string dragScript(double x, double y, int dx, int dy, const char* mods = "") const {
        const auto [px, py] = device(x, y);
        return "drag " + std::to_string(px) + " " + std::to_string(py) + " " +
               std::to_string(px + dx) + " " + std::to_string(py + dy) + " 6" + (*mods ? " " : "") +
               mods + "\n";
    }
    ObjPageFactory saved_ = nullptr;
};

} // namespace

TEST_F(ObjectCtrlLiveValues, TheGeometryPageFollowsDragsBandsAndNudges) {
    LayerData* data = host->data();
    play(at("click", 170, 200));
    ASSERT_EQ(data->selectedCount(), 1);
    double x0, y0, w0, h0;
    ASSERT_TRUE(data->GetSelectionPlacement(&x0, &y0, &w0, &h0));

    // A move: every step is shown, the last one is where the selection ends; no scales.
    play(dragScript(170, 200, 30, 20));
    ASSERT_FALSE(gTold.placements.empty());
    EXPECT_TRUE(gTold.scales.empty());
    double x1, y1, w1, h1;
    ASSERT_TRUE(data->GetSelectionPlacement(&x1, &y1, &w1, &h1));
    const std::vector<double>& last = gTold.placements.back();
    EXPECT_NEAR(last[0], x1, 1e-6);
    EXPECT_NEAR(last[1], y1, 1e-6);
    EXPECT_NEAR(last[2], w0, 1e-6);
    EXPECT_NEAR(last[3], h0, 1e-6);
    DlgObjectCtrl::CmdUndo(host->panel);

    // A resize by the right side: 40 points become 60, the scale 1.5 across and 1 up.
    gTold = Told();
    play(at("click", 170, 200));
    const double s = (device(100, 0).first - device(0, 0).first) / 100.0;
    play(dragScript(190, 200, static_cast<int>(std::lround(20 * s)), 0));
    ASSERT_FALSE(gTold.scales.empty());
    EXPECT_NEAR(gTold.scales.back()[0], 1.5, 0.03);
    EXPECT_NEAR(gTold.scales.back()[1], 1.0, 1e-9);
    DlgObjectCtrl::CmdUndo(host->panel);

    // A nudge shows the moved placement.
    gTold = Told();
    play(at("click", 170, 200));
    play("key right\n");
    ASSERT_EQ(gTold.placements.size(), 1u);
    DlgObjectCtrl::CmdUndo(host->panel);

    // A shape's rubber band is shown while it is drawn.
    gTold = Told();
    DlgObjectCtrl::CmdCreateRect(host->panel);
    play(dragScript(320, 120, 40, 40));
    ASSERT_FALSE(gTold.bands.empty());
    const std::vector<double>& band = gTold.bands.back();
    EXPECT_EQ(band[2] - band[0], 40);
    EXPECT_EQ(band[3] - band[1], 40);
    DlgObjectCtrl::CmdUndo(host->panel);

    // A path edit starts with an empty placement and reports the points it places.
    gTold = Told();
    play(at("click", 390, 10));
    DlgObjectCtrl::CmdCreatePath(host->panel);
    EXPECT_EQ(gTold.cleared, 1);
    play(at("click", 320, 40) + at("click", 380, 40) + at("click", 380, 120));
    EXPECT_GE(gTold.points, 1);
    DlgObjectCtrl::CmdEditorCancel(host->panel);
}
