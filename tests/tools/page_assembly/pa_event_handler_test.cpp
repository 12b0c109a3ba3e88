// The page assembly window's interaction handler, driven by toolkit mouse and key events on the
// destination view of a frame in the in-process host (Xvfb): arrow keys and the delete keys
// change the placed form (pikepdf's reading of the saved page) and each leaves an undo state,
// a drag moves the form by the dragged distance, the knobs scale it, a rubber band selects, an
// auxiliary line is selected alone, and the panel, the knobs and the buttons follow the
// selection.
#include "tools/page_assembly/pa_event_handler.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/page_assembly/pa_frame_fixture.h"
#include "tools/page_assembly/pnl_pa_geom.h"

namespace {

class PAEventHandlerTest : public patest::PAFrameTest {
protected:
    // Device pixels of a view point (view inches).
    static wxPoint device(PADestView* v, const GEVPoint& p) {
        GEVPoint d;
        v->get_DC().PageToDevicePoint(p, d);
        return wxPoint(int(std::lround(d.x)), int(std::lround(d.y)));
    }
    static void mouse(PADestView* v, wxEventType type, const GEVPoint& p, int mods = 0) {
        const wxPoint d = device(v, p);
        wxMouseEvent e(type);
        e.SetEventObject(v);
        e.m_x = d.x;
        e.m_y = d.y;
        e.m_leftDown = type == wxEVT_LEFT_DOWN || type == wxEVT_MOTION;
        e.SetShiftDown((mods & 0x3) != 0);
        e.SetControlDown((mods & 0x4) != 0);
        e.SetRawControlDown((mods & 0x4) != 0);
        e.SetAltDown((mods & 0x8) != 0);
        v->GetEventHandler()->ProcessEvent(e);
    }
    static void drag(PADestView* v, const GEVPoint& from, const GEVPoint& to, int mods = 0) {
        mouse(v, wxEVT_LEFT_DOWN, from, mods);
        for (int i = 1; i <= 5; ++i)
            mouse(v, wxEVT_MOTION,
                  {from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5}, mods);
        mouse(v, wxEVT_LEFT_UP, to, mods);
        fptest::pumpWindows();
    }
    static void key(PADestView* v, int code, int mods = 0) {
        for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP}) {
            wxKeyEvent e(type);
            e.SetEventObject(v);
            e.m_keyCode = code;
            e.SetShiftDown((mods & 0x3) != 0);
            e.SetControlDown((mods & 0x4) != 0);
            e.SetRawControlDown((mods & 0x4) != 0);
            e.SetAltDown((mods & 0x8) != 0);
            v->GetEventHandler()->ProcessEvent(e);
        }
    }
    static GEVPoint centre(const GEVRect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
    // The placed form's matrix as pikepdf reads the saved page (empty when there is none).
    std::vector<double> formMatrix(PAFrame* f) {
        const std::filesystem::path file = dir_ / ("m" + std::to_string(saved_++) + ".pdf");
        doctest::saveCopy(*f->Manager()->tool(), file);
        const auto r =
            fptest::runProgram({fptest::python3(), patest::paFrameScript("pa_read.py").string(),
                                "matrices", file.string(), "1"});
        EXPECT_EQ(r.exitCode, 0) << r.out;
        // A removed form leaves an empty form without a mark id under its name.
        for (const auto& row : fptest::numberRows(r.out))
            if (row.size() >= 7 && row[6] != 0)
                return {row.begin(), row.begin() + 6};
        return {};
    }
    static void expectNear(const std::vector<double>& got, const std::vector<double>& want,
                           double tolerance = 1e-3) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], want[i], tolerance) << "entry " << i;
    }
    int saved_ = 0;
};

// One device pixel's page length in points, as the arrow keys move.
double paPixelPoints(PADestView* v) {
    return v->get_DC().DeviceToPageLenX(1.0) * 72;
}

TEST_F(PAEventHandlerTest, ArrowAndDeleteKeysChangeTheFormAndEachLeavesAnUndoState) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(placeFirstSourcePage(f), nullptr);
    PADestView* v = f->View();
    const std::vector<double> m0 = formMatrix(f);
    ASSERT_EQ(m0.size(), 6u);
    const double px = paPixelPoints(v);
    struct Case {
        const char* what;
        int code;
        int mods;
        double dx, dy; // points of the form's translation
    } cases[] = {
        {"right", WXK_RIGHT, 0, 1, 0},
        {"left", WXK_LEFT, 0, -1, 0},
        {"up (the page's y grows)", WXK_UP, 0, 0, 1},
        {"down", WXK_DOWN, 0, 0, -1},
        {"Shift+right: ten pixels", WXK_RIGHT, 0x3, 10, 0},
        {"Control+right: nothing", WXK_RIGHT, 0x14, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> before = formMatrix(f);
        ASSERT_EQ(v->CountSelected(), 1);
        ASSERT_EQ(v->ActiveHandler(), static_cast<GEVEventHandler*>(f->Handler()));
        key(v, c.code, c.mods);
        std::vector<double> want = before;
        want[4] += c.dx * px;
        want[5] += c.dy * px;
        expectNear(formMatrix(f), want);
        if (c.dx != 0 || c.dy != 0) {
            // Undo gives the form back where it was, redo moves it again.
            f->Event(L"DoUndoRedo", 1, 0, 0);
            expectNear(formMatrix(f), before);
            f->Event(L"DoUndoRedo", 0, 0, 0);
            expectNear(formMatrix(f), want);
        }
    }
    // Control+Z and Control+Shift+Z undo and redo through the frame.
    const std::vector<double> moved = formMatrix(f);
    v->SelectAll(v->get_DC());
    key(v, WXK_RIGHT);
    key(v, 'Z', 0x14);
    expectNear(formMatrix(f), moved);
    key(v, 'Z', 0x14 | 0x3);
    std::vector<double> again = moved;
    again[4] += px;
    expectNear(formMatrix(f), again);
    // Delete takes the form off the page; undo brings it back.
    for (int code : {WXK_DELETE, WXK_BACK}) {
        SCOPED_TRACE(code);
        f->View()->SelectAll(f->View()->get_DC());
        key(f->View(), code);
        EXPECT_TRUE(f->View()->FormObjects().empty());
        EXPECT_TRUE(formMatrix(f).empty());
        f->Event(L"DoUndoRedo", 1, 0, 0);
        ASSERT_EQ(f->View()->FormObjects().size(), 1u);
        expectNear(formMatrix(f), again);
    }
}

TEST_F(PAEventHandlerTest, ALockedSelectionIgnoresArrowsAndDeleteAndDisablesThePanel) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(placeFirstSourcePage(f), nullptr);
    PADestView* v = f->View();
    fptest::clickButton(f->Button(PAFrame::kLock));
    ASSERT_TRUE(v->AllSelectedLocked());
    const std::vector<double> before = formMatrix(f);
    key(v, WXK_RIGHT);
    key(v, WXK_DELETE);
    EXPECT_EQ(v->FormObjects().size(), 1u);
    expectNear(formMatrix(f), before);
    f->Handler()->UpdateUI();
    EXPECT_FALSE(f->Geometry()->m_textX->IsEnabled());
    // No knobs round a locked object.
    v->RedrawAll();
    fptest::pumpWindows();
    v->DoPaint();
    EXPECT_TRUE(f->Handler()->SelectionBox().IsEmpty());
}

TEST_F(PAEventHandlerTest, DragsMoveTheFormByTheDistanceAndKnobsScaleIt) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    GEVGraficObject* page = placeFirstSourcePage(f);
    ASSERT_NE(page, nullptr);
    PADestView* v = f->View();
    v->ZoomTo(4);
    fptest::pumpWindows();
    const std::vector<double> before = formMatrix(f);
    // A drag by (0.5, 0.25) inches adds (36, -18) points (the view's y runs down).
    const GEVRect b = page->GetBounds();
    const GEVPoint from = centre(b);
    const GEVPoint to{from.x + 0.5, from.y + 0.25};
    drag(v, from, to);
    std::vector<double> want = before;
    want[4] += 36;
    want[5] -= 18;
    // Device pixels round the distance: within one pixel.
    expectNear(formMatrix(f), want, paPixelPoints(v) * 1.01);
    EXPECT_TRUE(page->selected);
    EXPECT_EQ(f->View()->CountSelected(), 1);
    // The panel shows the moved position.
    const double moved = f->Geometry()->PositionX() * 72;
    const std::vector<double> m1 = formMatrix(f);
    EXPECT_NEAR(moved, m1[4] - 10, paPixelPoints(v) * 1.01); // CropBox starts at 10
    // Undo gives the place before the drag.
    f->Event(L"DoUndoRedo", 1, 0, 0);
    expectNear(formMatrix(f), before);
    // The knobs stand round the selection after drawing; the lower right one scales it.
    v->SelectAll(v->get_DC());
    f->Handler()->SelectionChanged();
    v->RedrawAll();
    fptest::pumpWindows();
    v->DoPaint();
    const GEVRect box = f->Handler()->SelectionBox();
    ASSERT_FALSE(box.IsEmpty());
    const GEVRect nb = v->FormObjects()[0]->GetBounds();
    EXPECT_NEAR(box.width, nb.width, 1e-9);
    const GEVPoint corner{box.x + box.width, box.y + box.height};
    drag(v, corner, {corner.x + box.width / 2, corner.y + box.height / 2});
    const std::vector<double> scaled = formMatrix(f);
    ASSERT_EQ(scaled.size(), 6u);
    EXPECT_NEAR(scaled[0], 1.5, 0.05);
    EXPECT_NEAR(scaled[3], 1.5, 0.05);
    EXPECT_NEAR(scaled[1], 0, 1e-6);
}

TEST_F(PAEventHandlerTest, ARubberBandSelectsAndAnAuxiliaryLineIsSelectedAlone) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    GEVGraficObject* page = placeFirstSourcePage(f);
    ASSERT_NE(page, nullptr);
    PADestView* v = f->View();
    fptest::pumpWindows();
    // A click on an empty place of the page deselects; the panel empties.
    const GEVRect d = v->GetDestPageRect();
    const GEVRect b = page->GetBounds();
    const GEVPoint empty{d.x + 0.05, d.y + 0.05};
    ASSERT_FALSE(b.x <= empty.x && empty.x <= b.x + b.width && b.y <= empty.y &&
                 empty.y <= b.y + b.height);
    mouse(v, wxEVT_LEFT_DOWN, empty);
    mouse(v, wxEVT_LEFT_UP, empty);
    EXPECT_EQ(v->CountSelected(), 0);
    EXPECT_FALSE(f->Geometry()->m_textX->IsEnabled());
    EXPECT_FALSE(f->Button(PAFrame::kLock)->IsEnabled());
    // A band round the page selects it and the panel follows.
    drag(v, {b.x - 0.05, b.y - 0.05}, {b.x + b.width + 0.05, b.y + b.height + 0.05});
    EXPECT_TRUE(page->selected);
    EXPECT_TRUE(f->Geometry()->m_textX->IsEnabled());
    EXPECT_TRUE(f->Button(PAFrame::kLock)->IsEnabled());
    // The middle lines: a Control click on the vertical one selects only that line.
    v->SetAuxLines(1);
    GEVGraficObject* line = nullptr;
    for (GEVGraficObject* o : v->Objects())
        if (o->get_Name() == L"AuxLine" && o->selectable && o->GetBounds().width < 1)
            line = o;
    ASSERT_NE(line, nullptr);
    // Beside the middle lines, which cross the page's centre.
    const GEVPoint onPage{b.x + b.width / 4, b.y + b.height / 4};
    mouse(v, wxEVT_LEFT_DOWN, onPage);
    mouse(v, wxEVT_LEFT_UP, onPage);
    ASSERT_TRUE(page->selected);
    const GEVRect lb = line->GetBounds();
    // Off the page, so the hit is the line.
    const GEVPoint onLine{lb.x + lb.width / 2, d.y + d.height - 0.02};
    mouse(v, wxEVT_LEFT_DOWN, onLine, 0x14);
    mouse(v, wxEVT_LEFT_UP, onLine, 0x14);
    EXPECT_TRUE(line->selected);
    EXPECT_FALSE(page->selected);
    EXPECT_EQ(v->CountSelected(), 1);
}

TEST_F(PAEventHandlerTest, TheColourControlsFollowASingleMaskAndThePipetteWantsOne) {
    PAFrame* f = launch();
    ASSERT_NE(f, nullptr);
    GEVGraficObject* page = placeFirstSourcePage(f);
    ASSERT_NE(page, nullptr);
    PADestView* v = f->View();
    // The pipette button shows the plug-in's 16 x 16 pipette picture.
    const wxBitmap pipette = f->Geometry()->m_buttonPipette->GetBitmap();
    ASSERT_TRUE(pipette.IsOk());
    EXPECT_EQ(pipette.GetWidth(), 16);
    EXPECT_EQ(pipette.GetHeight(), 16);
    // 'P' with only a page selected starts no pipette.
    GEVEventHandler* standing = v->ActiveHandler();
    key(v, 'P');
    EXPECT_EQ(v->ActiveHandler(), standing);
    GOMaskRect* mask = v->AddMaskRect({-1, -1}, MarkColor());
    ASSERT_NE(mask, nullptr);
    f->Handler()->SelectionChanged();
    EXPECT_TRUE(f->Geometry()->ShowColourControls(true) == false); // shown already
    // Both selected: the colour controls go.
    page->Select(v->get_DC());
    f->Handler()->SelectionChanged();
    EXPECT_TRUE(f->Geometry()->ShowColourControls(false) == false); // hidden already
    // 'R' starts the turn; Escape hands the view back.
    key(v, 'R');
    EXPECT_NE(v->ActiveHandler(), standing);
    key(v, WXK_ESCAPE);
    EXPECT_EQ(v->ActiveHandler(), standing);
}

} // namespace
