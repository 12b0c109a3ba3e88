// The sheet view in a job frame of the in-process host: placed pages selected by their
// "PlacedOrd" (drawn selected in the view's own drawing, described in the status bar), a click
// through the standing handler and one of the mouse, the selection kept over a re-imposition,
// surface points, the fit, the zoom-window and tape-measure tools driven by the mouse (against
// the dragged rectangle and the result's matrices), the view-mode dialog's sides and slider in
// the drawing, and the transparency of the content pages.
#include "impose_editor/imposed_view.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>

#include "base/preferences.h"
#include "impose_editor/dlg_view_mode.h"
#include "impose_editor/docs_view_tox.h"
#include "impose_editor/go_delegates.h"
#include "impose_editor/impo_alert.h"
#include "impose_editor/job.h"
#include "impose_editor/job_factory.h"
#include "impose_editor/job_res_std.h"
#include "impose_editor/main_event_handler_tox.h"
#include "impose_editor/settings.h"
#include "support/test_support.h"
#include "impose_editor/windows/editor_folders.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "view/gev_spread_rect.h"
#include "view/qvx_popup_menu.h"
#include "view/gev_shapes.h"
#include "view/qvx_system.h"
#include "view/tape_measure.h"

namespace {

namespace fs = std::filesystem;

class SheetView : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        ImpoAlert::SetErrorSink([this](const std::wstring& m) { alerts_.push_back(m); });
        ImpoAlert::SetChoiceSink([](const std::wstring&, const std::wstring&, const std::wstring&,
                                    const std::wstring&) { return 2; });
        const std::string script = R"(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(595.2756, 841.8898))
for i in range(1, 5):
    c.drawCentredString(297, 420, "P%d" % i)
    c.showPage()
c.save()
)";
        pdf_ = dir_.path() / "Doc.pdf";
        ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c", script, pdf_.string()}).exitCode, 0);
        auto* res = new JobResStd({OSPath(pdf_.wstring()), 1, JobResStd::kHostDocument});
        job_ = new Job(GetAcrobatFrame(), nullptr, res, L"Doc", wxPoint(80, 80), wxSize(1000, 800));
        job_->Open();
        ASSERT_TRUE(fptest::showAndSettle(job_));
        view_ = job_->GetSheetView();
        ASSERT_TRUE(fptest::waitForWindows([&] { return !view_->FitPending(); }));
        // Under load the frame may still be laid out after the fit: the tests judge the drawing
        // once the first page's fill shows where the view's layout puts it.
        ASSERT_TRUE(fptest::waitForWindows([&] { return pageSample(0) == kPageFill; }));
    }
    void TearDown() override {
        if (job_) {
            job_->GetJobRes()->modified = 0;
            job_->Close(true);
            fptest::waitForWindows([&] { return wxTopLevelWindows.Find(job_) == nullptr; });
        }
        JobFactory::Exit();
        Settings::Exit();
        ImpoAlert::SetErrorSink({});
        ImpoAlert::SetChoiceSink({});
        fptest::pumpWindows();
    }

    // The placed page's rectangle in the frame's own drawing.
    fptest::WindowRect deviceRectOf(const GEVGraficObject* o) {
        GEVRect d;
        view_->get_DC().PageToDeviceRect(const_cast<GEVGraficObject*>(o)->GetBounds(), d);
        const fptest::WindowRect v = fptest::rectInTopLevel(view_);
        return {v.x + int(d.x), v.y + int(d.y), int(d.width), int(d.height)};
    }
    GEVGraficObject* placedPage(int ord) {
        return view_->FindObject(L"PlacedPage", L"PlacedOrd", ord + 1);
    }
    // The frame's drawn colour a fifth into a placed page, away from its number.
    uint32_t pageSample(int ord) {
        const fptest::WindowRect r = deviceRectOf(placedPage(ord));
        return fptest::drawWindow(job_).at(r.x + r.width / 5, r.y + r.height / 5) & 0xFFFFFFu;
    }
    static constexpr uint32_t kPageFill = 0xE1EBFAu;
    // Pixels of the selection's orange tint inside a rectangle (its middle, away from labels).
    int orangePixels(const fptest::WindowImage& image, const fptest::WindowRect& r) {
        int n = 0;
        for (int y = r.y + r.height / 8; y < r.y + r.height / 3; ++y)
            for (int x = r.x + r.width / 8; x < r.x + r.width * 7 / 8; ++x) {
                const uint32_t p = image.at(x, y);
                const int red = (p >> 16) & 255, green = (p >> 8) & 255, blue = p & 255;
                n += red > blue + 40 && green > blue;
            }
        return n;
    }

    // A mouse event of the left button at a page point, sent to the view as the toolkit sends
    // it (client pixels; the view maps them back).
    void mouse(wxEventType type, const GEVPoint& page, bool leftDown) {
        GEVPoint d;
        view_->get_DC().PageToDevicePoint(page, d);
        wxMouseEvent e(type);
        e.m_x = static_cast<int>(std::lround(d.x));
        e.m_y = static_cast<int>(std::lround(d.y));
        e.m_leftDown = leftDown;
        e.SetEventObject(view_);
        e.SetId(view_->GetId());
        view_->GetEventHandler()->ProcessEvent(e);
    }
    // A press at one point, a move to the other and the release there.
    void drag(const GEVPoint& from, const GEVPoint& to) {
        mouse(wxEVT_LEFT_DOWN, from, true);
        mouse(wxEVT_MOTION, {(from.x + to.x) / 2, (from.y + to.y) / 2}, true);
        mouse(wxEVT_MOTION, to, true);
        mouse(wxEVT_LEFT_UP, to, false);
    }
    // One page unit (inch) in client pixels at the view's zoom.
    double pixelsPerInch() { return view_->get_DC().PageToDeviceLenX(1.0); }
    // The content pages the front of the first sheet places, as the result has them.
    std::vector<const PlacedObjectRec*> frontPages() {
        std::vector<const PlacedObjectRec*> out;
        const ImpoSurfaceRec& front =
            view_->GetResult().PrintLayout.vSignatures.at(0).vSheets.at(0).Front;
        for (const PlacedObjectRec& o : front.vPlacedObjects)
            if (o.active && o.markFlag == 0 && o.fileIndex < 0)
                out.push_back(&o);
        return out;
    }

    impotest::EditorFolders dir_;
    fs::path pdf_;
    std::vector<std::wstring> alerts_;
    Job* job_ = nullptr;
    ImposedView* view_ = nullptr;
};

TEST_F(SheetView, SelectsAPlacedPageByItsOrdAndShowsIt) {
    // The fit put every surface into sight: two surfaces of the fold, four pages.
    EXPECT_EQ(view_->GetSurfaceCount(), 2);
    for (int ord = 0; ord < 4; ++ord)
        EXPECT_NE(placedPage(ord), nullptr) << ord;
    GEVRect visible;
    view_->get_VisibleRect(visible);
    const GEVRect all = view_->get_Extends();
    EXPECT_LE(visible.x, all.x + 0.01);
    EXPECT_GE(visible.x + visible.width, all.x + all.width - 0.01);

    const fptest::WindowRect r = deviceRectOf(placedPage(2));
    fptest::WindowImage before = fptest::drawWindow(job_);
    EXPECT_EQ(orangePixels(before, r), 0);

    ASSERT_TRUE(view_->SelectPlacedPage(2));
    fptest::pumpWindows();
    ASSERT_NE(view_->SelectedPlacedPage(), nullptr);
    EXPECT_EQ(view_->SelectedPlacedPage()->Placed().ord, 2);
    EXPECT_EQ(job_->GetStatusBar()->GetStatusText(0).ToStdWstring(), L"Page 3: Doc.pdf, Page 3");
    const fptest::WindowImage after = fptest::drawWindow(job_);
    after.writePng(fptest::windowImageFile("impose_sheet_view_selected"));
    EXPECT_GT(orangePixels(after, r), r.width * r.height / 20);
    // No other page is drawn selected.
    EXPECT_EQ(orangePixels(after, deviceRectOf(placedPage(0))), 0);

    // A page no surface places selects nothing and clears the status.
    EXPECT_FALSE(view_->SelectPlacedPage(40));
    EXPECT_EQ(view_->SelectedPlacedPage(), nullptr);
    EXPECT_TRUE(job_->GetStatusBar()->GetStatusText(0).empty());
}

TEST_F(SheetView, AClickSelectsAndTheSelectionOutlivesAReimposition) {
    GEVGraficObject* page = placedPage(1);
    ASSERT_NE(page, nullptr);
    const GEVRect b = page->GetBounds();
    GEVEventHandler* handler = view_->ActiveHandler();
    ASSERT_NE(handler, nullptr);
    handler->OnButtonDown(*view_, {b.x + b.width / 2, b.y + b.height / 2}, 0);
    ASSERT_NE(view_->SelectedPlacedPage(), nullptr);
    EXPECT_EQ(view_->SelectedPlacedPage()->Placed().ord, 1);

    std::vector<std::wstring> ids;
    view_->GetSelection(ids);
    ASSERT_EQ(ids.size(), 1u);
    job_->Event(L"ParamsModified", 0, 0, 0);
    ASSERT_NE(view_->SelectedPlacedPage(), nullptr);
    EXPECT_EQ(view_->SelectedPlacedPage()->Placed().ord, 1);
    EXPECT_FALSE(view_->SelectionInfo().empty());

    // A click on the grey beside the sheets drops the selection.
    const GEVRect all = view_->get_Extends();
    handler->OnButtonDown(*view_, {all.x + all.width + 0.2, all.y + all.height + 0.2}, 0);
    EXPECT_EQ(view_->SelectedPlacedPage(), nullptr);
}

TEST_F(SheetView, SurfacePointsAreInTheSheetsOwnSpace) {
    // A point of a placed page maps to its place in the page's clip box, measured from the
    // lower left corner of the surface the written sheet has.
    const ImpoOutputRec& result = view_->GetResult();
    const ImpoSurfaceRec& front = result.PrintLayout.vSignatures.at(0).vSheets.at(0).Front;
    struct Case {
        double fx, fy; // where in the page's box, from its upper left corner
    };
    const Case cases[] = {{0.5, 0.5}, {0.1, 0.9}, {0.9, 0.1}};
    auto* page = dynamic_cast<GOPlacedObject*>(placedPage(0));
    ASSERT_NE(page, nullptr);
    const PlacedObjectRec& placed = page->Placed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fx);
        const GEVRect b = page->GetBounds();
        GEVPoint out;
        ASSERT_TRUE(view_->GetSurfacePoint({b.x + b.width * c.fx, b.y + b.height * c.fy}, out));
        const double* clip = placed.clipRect;
        EXPECT_NEAR(out.x * 72, clip[0] + (clip[2] - clip[0]) * c.fx - front.surfaceRect[0], 0.01);
        // The view's run has y downward; the sheet's PDF space has it upward.
        EXPECT_NEAR(out.y * 72, front.surfaceRect[3] - (clip[1] + (clip[3] - clip[1]) * c.fy),
                    0.01);
    }
    // Beside every surface the nearest one answers.
    GEVPoint out;
    EXPECT_TRUE(view_->GetSurfacePoint({-5, -5}, out));
    EXPECT_NEAR(out.x, -5.5, 1e-6);
}

TEST_F(SheetView, ToolsZoomMeasureAndFit) {
    const double fitZoom = view_->get_DC().get_Zoom();
    // Zoom window and tape measure take over the view until they end.
    wxCommandEvent zoomTool(wxEVT_TOOL, Job::kZoomWindow);
    job_->ProcessWindowEvent(zoomTool);
    GEVEventHandler* zooming = view_->ActiveHandler();
    EXPECT_NE(dynamic_cast<GEVZoomRect*>(zooming), nullptr);
    GEVKeyRecord escape;
    escape.code = kGEVKeyEscape;
    escape.kind = 2;
    zooming->OnKeyDown(*view_, escape);
    EXPECT_EQ(dynamic_cast<GEVZoomRect*>(view_->ActiveHandler()), nullptr);

    wxCommandEvent tapeTool(wxEVT_TOOL, Job::kTapeMeasure);
    job_->ProcessWindowEvent(tapeTool);
    EXPECT_NE(dynamic_cast<TapeMeasure*>(view_->ActiveHandler()), nullptr);
    view_->ActiveHandler()->OnKeyDown(*view_, escape);
    EXPECT_EQ(dynamic_cast<TapeMeasure*>(view_->ActiveHandler()), nullptr);

    // A zoom-window drag over one page magnifies it.
    GEVGraficObject* page = placedPage(0);
    const GEVRect b = page->GetBounds();
    view_->StartZoomRect();
    GEVEventHandler* z = view_->ActiveHandler();
    z->OnButtonDown(*view_, {b.x, b.y}, 0);
    z->OnMouseMove(*view_, {b.x + b.width, b.y + b.height}, 0);
    z->OnButtonUp(*view_, {b.x + b.width, b.y + b.height}, 0);
    fptest::pumpWindows();
    EXPECT_GT(view_->get_DC().get_Zoom(), fitZoom * 1.5);
    // Last view goes back to the fit.
    wxCommandEvent last(wxEVT_TOOL, Job::kLastView);
    job_->ProcessWindowEvent(last);
    EXPECT_NEAR(view_->get_DC().get_Zoom(), fitZoom, fitZoom * 0.01);
    wxCommandEvent height(wxEVT_TOOL, Job::kFitHeight);
    job_->ProcessWindowEvent(height);
    GEVRect visible;
    view_->get_VisibleRect(visible);
    EXPECT_GE(visible.height, view_->get_Extends().height - 0.01);
}

// A zoom-window drag with the mouse shows the dragged rectangle: the zoom is the same both
// ways, the rectangle lies in the shown area and fills it in the direction it is longer for
// the view's shape, and the view's own drawing shows the page's fill at its corners.
TEST_F(SheetView, ZoomWindowDragShowsTheDraggedRectangle) {
    const GEVRect b = placedPage(0)->GetBounds();
    struct Case {
        const char* name;
        double x0, y0, x1, y1; // fractions of the page's box: press, release
    };
    const Case cases[] = {{"wide, down and right", 0.1, 0.1, 0.7, 0.3},
                          {"tall, up and left", 0.4, 0.9, 0.2, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_->ZoomToFit();
        fptest::pumpWindows();
        const GEVPoint from{b.x + b.width * c.x0, b.y + b.height * c.y0};
        const GEVPoint to{b.x + b.width * c.x1, b.y + b.height * c.y1};
        const GEVRect dragged{std::min(from.x, to.x), std::min(from.y, to.y),
                              std::abs(to.x - from.x), std::abs(to.y - from.y)};
        // The drag lands on whole pixels of the fitted view: the rectangle the zoom fits is the
        // one between those pixels, which the zoom then magnifies.
        const double tolerance = 1.5 / pixelsPerInch();
        auto landedAt = [&](const GEVPoint& p) {
            GEVPoint d, back;
            view_->get_DC().PageToDevicePoint(p, d);
            view_->get_DC().DeviceToPagePoint({double(std::lround(d.x)), double(std::lround(d.y))},
                                              back);
            return back;
        };
        const GEVPoint landedFrom = landedAt(from), landedTo = landedAt(to);
        const GEVRect landed{std::min(landedFrom.x, landedTo.x), std::min(landedFrom.y, landedTo.y),
                             std::abs(landedTo.x - landedFrom.x),
                             std::abs(landedTo.y - landedFrom.y)};
        wxCommandEvent tool(wxEVT_TOOL, Job::kZoomWindow);
        job_->ProcessWindowEvent(tool);
        ASSERT_NE(dynamic_cast<GEVZoomRect*>(view_->ActiveHandler()), nullptr);
        drag(from, to);
        fptest::pumpWindows();
        EXPECT_EQ(dynamic_cast<GEVZoomRect*>(view_->ActiveHandler()), nullptr);

        GEVRect shown;
        view_->get_VisibleRect(shown);
        const wxSize client = view_->GetClientSize();
        EXPECT_NEAR(shown.width / shown.height, double(client.x) / client.y, 0.01);
        EXPECT_LE(shown.x, dragged.x + tolerance);
        EXPECT_LE(shown.y, dragged.y + tolerance);
        EXPECT_GE(shown.x + shown.width, dragged.x + dragged.width - tolerance);
        EXPECT_GE(shown.y + shown.height, dragged.y + dragged.height - tolerance);
        const bool wide = dragged.width / dragged.height > double(client.x) / client.y;
        EXPECT_NEAR(wide ? shown.width : shown.height, wide ? dragged.width : dragged.height,
                    tolerance);

        // Drawn: the corners the drag landed on show the page's fill, and its rectangle spans
        // the view.
        GEVRect d;
        view_->get_DC().PageToDeviceRect(landed, d);
        EXPECT_NEAR(wide ? d.width : d.height, wide ? client.x : client.y, 2);
        const fptest::WindowRect v = fptest::rectInTopLevel(view_);
        const int x0 = v.x + int(d.x) + 3, x1 = v.x + int(d.x + d.width) - 4;
        const int y0 = v.y + int(d.y) + 3, y1 = v.y + int(d.y + d.height) - 4;
        fptest::WindowImage image;
        EXPECT_TRUE(fptest::waitForWindows([&] {
            image = fptest::drawWindow(job_);
            for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}})
                if ((image.at(x, y) & 0xFFFFFFu) != kPageFill)
                    return false;
            return true;
        }));
        image.writePng(fptest::windowImageFile(std::string("impose_sheet_view_zoomed_") +
                                               (wide ? "wide" : "tall")));
    }
}

// The tape measure dragged with the mouse from one placed page's corner to another's shows
// the distance of the two corners on the sheet (the result's matrices), in the unit chosen in
// the tool bar.
TEST_F(SheetView, TapeMeasureGivesTheDistanceOfTwoPlacedCorners) {
    const std::vector<const PlacedObjectRec*> pages = frontPages();
    ASSERT_GE(pages.size(), 2u);
    auto* surface = dynamic_cast<GOImpoSurface*>(view_->FindObject(L"Surface", L"Side", 1));
    ASSERT_NE(surface, nullptr);
    // Where a placed page's origin lies: its matrix's image of the page's (0, 0), in the view.
    auto corner = [&](const PlacedObjectRec& o) {
        const double at[4] = {o.ctm[4], o.ctm[5], o.ctm[4], o.ctm[5]};
        const GEVRect r = surface->ToView(at);
        return GEVPoint{r.x, r.y};
    };
    // Both lie on a corner of their page as the view draws it.
    for (const PlacedObjectRec* o : {pages[0], pages[1]}) {
        const GEVRect b = placedPage(o->ord)->GetBounds();
        const GEVPoint p = corner(*o);
        const bool onX = std::abs(p.x - b.x) < 1e-6 || std::abs(p.x - b.x - b.width) < 1e-6;
        const bool onY = std::abs(p.y - b.y) < 1e-6 || std::abs(p.y - b.y - b.height) < 1e-6;
        EXPECT_TRUE(onX && onY) << "page " << o->ord + 1;
    }
    const GEVPoint from = corner(*pages[0]), to = corner(*pages[1]);
    const double points =
        std::hypot(pages[1]->ctm[4] - pages[0]->ctm[4], pages[1]->ctm[5] - pages[0]->ctm[5]);
    ASSERT_GT(points, 72);

    auto* units = dynamic_cast<wxChoice*>(job_->FindWindow(Job::kUnitChoice));
    ASSERT_NE(units, nullptr);
    const std::wstring unit = QVXSystem::Instance().GetUnit();
    struct Case {
        int choice;
        const wchar_t* suffix;
        double perPoint;
    };
    const Case cases[] = {{3, L"pt", 1.0}, {0, L"mm", 25.4 / 72}, {2, L"in", 1.0 / 72}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.suffix)));
        fptest::pickChoice(units, c.choice);
        wxCommandEvent tool(wxEVT_TOOL, Job::kTapeMeasure);
        job_->ProcessWindowEvent(tool);
        auto* tape = dynamic_cast<TapeMeasure*>(view_->ActiveHandler());
        ASSERT_NE(tape, nullptr);
        mouse(wxEVT_LEFT_DOWN, from, true);
        mouse(wxEVT_MOTION, {(from.x + to.x) / 2, from.y}, true);
        mouse(wxEVT_MOTION, to, true);
        EXPECT_TRUE(tape->Measuring());
        ASSERT_NE(tape->Label(), nullptr);
        const std::wstring text = tape->Label()->Text();
        wchar_t* end = nullptr;
        const double shown = std::wcstod(text.c_str(), &end);
        EXPECT_EQ(std::wstring(end), c.suffix) << testing::PrintToString(text);
        // Whole pixels at both ends, and two decimals.
        const double tolerance = (1.5 / pixelsPerInch() * 72) * c.perPoint + 0.005;
        EXPECT_NEAR(shown, points * c.perPoint, tolerance) << testing::PrintToString(text);
        mouse(wxEVT_LEFT_UP, to, false);
        // One measurement, then the standing handler again.
        EXPECT_NE(dynamic_cast<MainEventHandlerTOX*>(view_->ActiveHandler()), nullptr);
    }
    QVXSystem::Instance().SetUnit(unit);
}

// A click of the mouse on a placed page selects it by its "PlacedOrd", front or back: drawn
// selected in the view's own image and described in the status bar; a click beside the
// sheets clears both.
TEST_F(SheetView, AMouseClickSelectsThePageUnderIt) {
    for (int ord = 0; ord < 4; ++ord) {
        SCOPED_TRACE(ord);
        const GEVRect b = placedPage(ord)->GetBounds();
        const GEVPoint at{b.x + b.width * 0.3, b.y + b.height * 0.7};
        mouse(wxEVT_LEFT_DOWN, at, true);
        mouse(wxEVT_LEFT_UP, at, false);
        ASSERT_NE(view_->SelectedPlacedPage(), nullptr);
        EXPECT_EQ(view_->SelectedPlacedPage()->Placed().ord, ord);
        const std::wstring n = std::to_wstring(ord + 1);
        EXPECT_EQ(job_->GetStatusBar()->GetStatusText(0).ToStdWstring(),
                  L"Page " + n + L": Doc.pdf, Page " + n);
        fptest::WindowImage image;
        const fptest::WindowRect r = deviceRectOf(placedPage(ord));
        EXPECT_TRUE(fptest::waitForWindows([&] {
            image = fptest::drawWindow(job_);
            return orangePixels(image, r) > r.width * r.height / 20;
        }));
        for (int other = 0; other < 4; ++other)
            if (other != ord)
                EXPECT_EQ(orangePixels(image, deviceRectOf(placedPage(other))), 0) << other;
    }
    const GEVRect all = view_->get_Extends();
    const GEVPoint beside{all.x + all.width + 0.2, all.y + all.height + 0.2};
    mouse(wxEVT_LEFT_DOWN, beside, true);
    mouse(wxEVT_LEFT_UP, beside, false);
    EXPECT_EQ(view_->SelectedPlacedPage(), nullptr);
    EXPECT_TRUE(job_->GetStatusBar()->GetStatusText(0).empty());
}

// For a job the frame only views (a fixed layout from its ticket), the view-mode dialog
// chooses what the view draws: the front or the back surface alone or both (counted as sheets
// along a row of the view's own drawing), and its slider lets the white sheet show through
// the pages.
TEST_F(SheetView, ViewModeDialogChangesTheDrawnSheet) {
    // The fixture's job makes way for a template job over the same four pages: one sheet,
    // 4|1 on the front and 2|3 on the back, and a marks file of one page per surface.
    job_->GetJobRes()->modified = 0;
    job_->Close(true);
    ASSERT_TRUE(fptest::waitForWindows([&] { return wxTopLevelWindows.Find(job_) == nullptr; }));
    job_ = nullptr;
    const fs::path marks = dir_.path() / "marks.pdf";
    ASSERT_EQ(fptest::runProgram({fptest::python3(), "-c",
                                  "import sys\nfrom reportlab.pdfgen import canvas\n"
                                  "c = canvas.Canvas(sys.argv[1], pagesize=(1250, 900))\n"
                                  "for i in range(2):\n"
                                  "    c.rect(5, 5, 1240, 890)\n    c.showPage()\n"
                                  "c.save()\n",
                                  marks.string()})
                  .exitCode,
              0);
    const double w = 595.2756, h = 841.8898;
    auto placement = [&](int ord, double x) {
        const std::string X = std::to_string(x), Y = std::to_string(29.0);
        return "{\"ord\":" + std::to_string(ord) + ",\"ctm\":[1,0,0,1," + X + "," + Y +
               "],\"clip\":[" + X + "," + Y + "," + std::to_string(x + w) + "," +
               std::to_string(29.0 + h) + "]}";
    };
    const std::string json = "[{\"Front\":[" + placement(3, 20) + "," + placement(0, 30 + w) +
                             ",{\"ord\":0,\"mark\":true,\"ctm\":[1,0,0,1,0,0],"
                             "\"clip\":[0,0,1250,900]}],\"Back\":[" +
                             placement(1, 20) + "," + placement(2, 30 + w) +
                             ",{\"ord\":1,\"mark\":true,\"ctm\":[1,0,0,1,0,0],"
                             "\"clip\":[0,0,1250,900]}]}]";
    const fs::path ticket = dir_.path() / "Doc.jdf";
    const fptest::RunResult written = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/impose_editor/support/template_ticket.py").string(),
         ticket.string(), pdf_.string(), "4", marks.string(), "1250", "900", json});
    ASSERT_EQ(written.exitCode, 0) << written.out;
    auto* res = new JobResStd({OSPath(ticket.wstring()), 1, JobResStd::kJobTicket});
    ASSERT_EQ(res->impoData.impoMethod, 2);
    job_ = new Job(GetAcrobatFrame(), nullptr, res, L"Doc", wxPoint(80, 80), wxSize(1000, 800));
    job_->Open();
    ASSERT_TRUE(fptest::showAndSettle(job_));
    view_ = job_->GetSheetView();
    ASSERT_TRUE(fptest::waitForWindows([&] { return !view_->FitPending(); }));
    ASSERT_NE(placedPage(0), nullptr);
    ASSERT_TRUE(fptest::waitForWindows([&] { return pageSample(0) == kPageFill; }));

    wxCommandEvent tool(wxEVT_TOOL, Job::kViewMode);
    job_->ProcessWindowEvent(tool);
    DlgViewMode* dlg = job_->GetViewModeDialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(fptest::waitForWindows([&] { return dlg->IsShown(); }));
    constexpr uint32_t kBackground = 0x808080u;
    // Sheets drawn along the row through the middle of the first surface.
    auto drawnSheets = [&] {
        const GEVRect s = view_->FindObject(L"Surface", L"Surface", 0)->GetBounds();
        GEVRect d;
        view_->get_DC().PageToDeviceRect(s, d);
        const fptest::WindowRect v = fptest::rectInTopLevel(view_);
        const fptest::WindowImage image = fptest::drawWindow(job_);
        const int y = v.y + int(d.y + d.height / 2);
        // A sheet is a run off the grey that shows the white sheet (the view's edge may shade
        // the grey where its scroll bar lies).
        int runs = 0;
        bool inside = false, white = false;
        for (int x = v.x; x <= v.x + v.width; ++x) {
            const uint32_t p = x < v.x + v.width ? image.at(x, y) & 0xFFFFFFu : kBackground;
            if (p != kBackground) {
                inside = true;
                white = white || p == 0xFFFFFFu;
            } else if (inside) {
                runs += white;
                inside = white = false;
            }
        }
        return runs;
    };
    auto choose = [&](wxRadioButton* button) {
        button->SetValue(true);
        wxCommandEvent e(wxEVT_RADIOBUTTON, button->GetId());
        e.SetEventObject(button);
        e.SetInt(1);
        button->GetEventHandler()->ProcessEvent(e);
    };
    struct Case {
        const char* name;
        wxRadioButton* button;
        int sheets;
        std::vector<int> shown, hidden; // 0-based pages
    };
    // The default fold: 4|1 on the front, 2|3 on the back.
    const Case cases[] = {{"front", dlg->m_sideFront, 1, {0, 3}, {1, 2}},
                          {"back", dlg->m_sideBack, 1, {1, 2}, {0, 3}},
                          {"both", dlg->m_sideBoth, 2, {0, 1, 2, 3}, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choose(c.button);
        EXPECT_EQ(job_->SideOption(), dlg->GetSideOption());
        for (int page : c.hidden)
            EXPECT_EQ(placedPage(page), nullptr) << page;
        for (int page : c.shown)
            ASSERT_NE(placedPage(page), nullptr) << page;
        int sheets = 0;
        EXPECT_TRUE(fptest::waitForWindows([&] {
            return (sheets = drawnSheets()) == c.sheets && pageSample(c.shown[0]) == kPageFill;
        })) << sheets;
        fptest::drawWindow(job_).writePng(
            fptest::windowImageFile(std::string("impose_sheet_view_mode_") + c.name));
    }
    const wxSlider* slider = dlg->m_transparency;
    wxCommandEvent e(wxEVT_SLIDER, slider->GetId());
    dlg->m_transparency->SetValue(slider->GetMax());
    e.SetEventObject(dlg->m_transparency);
    e.SetInt(slider->GetMax());
    dlg->m_transparency->GetEventHandler()->ProcessEvent(e);
    EXPECT_EQ(view_->GetTransparency(), 255);
    EXPECT_TRUE(fptest::waitForWindows([&] { return pageSample(0) == 0xFFFFFFu; }));
    dlg->Hide();
}

// The standing handler's keys: M and Z start the tape measure and the zoom window, Ctrl +
// zooms in, L goes back, and Alt over the zoomed view shows the hand until it is let go.
TEST_F(SheetView, HandlerKeys) {
    GEVEventHandler* handler = view_->ActiveHandler();
    ASSERT_NE(handler, nullptr);
    const double fit = view_->get_DC().get_Zoom();
    auto key = [](int code, int kind, int modifiers) {
        GEVKeyRecord k;
        k.code = code;
        k.kind = kind;
        k.modifiers = modifiers;
        return k;
    };
    GEVKeyRecord escape = key(kGEVKeyEscape, 2, 0);
    EXPECT_TRUE(handler->OnKeyDown(*view_, key('M', 1, 0)));
    EXPECT_NE(dynamic_cast<TapeMeasure*>(view_->ActiveHandler()), nullptr);
    view_->ActiveHandler()->OnKeyDown(*view_, escape);
    EXPECT_EQ(view_->ActiveHandler(), handler);
    EXPECT_TRUE(handler->OnKeyDown(*view_, key('Z', 1, 0)));
    EXPECT_NE(dynamic_cast<GEVZoomRect*>(view_->ActiveHandler()), nullptr);
    view_->ActiveHandler()->OnKeyDown(*view_, escape);
    EXPECT_EQ(view_->ActiveHandler(), handler);
    EXPECT_TRUE(handler->OnKeyDown(*view_, key('+', 2, 0x14)));
    EXPECT_GT(view_->get_DC().get_Zoom(), fit * 1.1);
    EXPECT_TRUE(handler->OnKeyDown(*view_, key(0, 0, 0x8)));
    EXPECT_EQ(view_->CursorId(), 16);
    EXPECT_TRUE(handler->OnKeyUp(*view_, key(kGEVKeyAlt, 2, 0)));
    EXPECT_EQ(view_->CursorId(), 1);
    EXPECT_TRUE(handler->OnKeyDown(*view_, key('L', 1, 0)));
    EXPECT_NEAR(view_->get_DC().get_Zoom(), fit, fit * 0.01);
    EXPECT_FALSE(handler->OnKeyDown(*view_, key('Q', 1, 0)));

    // A handler that goes leaves the view its own, never itself.
    const void* gone = nullptr;
    {
        MainEventHandlerTOX another(view_, nullptr, 1);
        EXPECT_EQ(view_->ActiveHandler(), &another);
        gone = &another;
    }
    EXPECT_NE(view_->ActiveHandler(), nullptr);
    EXPECT_NE(static_cast<const void*>(view_->ActiveHandler()), gone);
}

TEST_F(SheetView, TransparencyShowsThroughThePages) {
    EXPECT_EQ(pageSample(0), kPageFill);
    job_->Event(L"TransparencyDidChange", 0, 0, 255);
    EXPECT_EQ(view_->GetTransparency(), 255);
    // Without fill the white sheet shows where the light blue page was.
    uint32_t clear = 0;
    fptest::waitForWindows([&] { return (clear = pageSample(0)) == 0xFFFFFFu; });
    EXPECT_EQ(clear, 0xFFFFFFu);
}

// "ParamsModified" re-imposes and the view draws the new result: a press window 100 points
// wider makes the drawn sheet wider against its drawn pages, in the proportion of the new
// result's surface to the page, whatever the zoom.
TEST_F(SheetView, ParamsModifiedDrawsTheNewSheet) {
    constexpr uint32_t kBackground = 0x808080u, kPage = kPageFill;
    // Along a row through page 1: the run of the sheet around the page's middle (up to the
    // view's grey) and the run of the page's own fill.
    auto drawnRuns = [&](const std::string& name) {
        const fptest::WindowImage image = fptest::drawWindow(job_);
        image.writePng(fptest::windowImageFile(name));
        const fptest::WindowRect r = deviceRectOf(placedPage(0));
        const fptest::WindowRect v = fptest::rectInTopLevel(view_);
        const int y = r.y + r.height / 5, x = r.x + r.width / 5;
        auto run = [&](auto inside) {
            int left = x, right = x;
            while (left > v.x && inside(image.at(left - 1, y) & 0xFFFFFFu))
                --left;
            while (right < v.x + v.width - 1 && inside(image.at(right + 1, y) & 0xFFFFFFu))
                ++right;
            return right - left + 1;
        };
        // The outlines are a pixel wide on the edges: the sheet's run holds its own, the page's
        // fill lies between two.
        const int sheet = run([](uint32_t p) { return p != kBackground; }) - 1;
        const int page = run([](uint32_t p) { return p == kPage; }) + 1;
        return std::make_pair(sheet, page);
    };
    const ImpoSurfaceRec& front = view_->GetResult().PrintLayout.vSignatures.at(0).vSheets.at(0).Front;
    auto surfaceWidth = [&] { return front.surfaceRect[2] - front.surfaceRect[0]; };
    const double mediumW = front.mediaBox[2] - front.mediaBox[0];
    // The surface's room in the drawing: the exposing window's frame with the sheet on it.
    auto drawnSurfaceWidth = [&] {
        GEVRect d;
        view_->get_DC().PageToDeviceRect(view_->FindObject(L"Surface", L"Surface", 0)->GetBounds(),
                                         d);
        return d.width;
    };
    const double pageW = 595.2756;
    const auto [sheetBefore, pageBefore] = drawnRuns("impose_sheet_view_before_reimposing");
    const double widthBefore = surfaceWidth();
    const double roomBefore = drawnSurfaceWidth();
    ASSERT_GT(pageBefore, 20);
    // The white sheet drawn is the press sheet; the exposing window around it is wider.
    ASSERT_GT(widthBefore, mediumW);
    EXPECT_NEAR(sheetBefore, pageBefore * mediumW / pageW, 4);
    EXPECT_NEAR(roomBefore, pageBefore * widthBefore / pageW, 4);

    job_->GetJobRes()->impoData.PrintLayout.ExposingWindow.width += 100;
    job_->Event(L"ParamsModified", 0, 0, 0);
    fptest::pumpWindows();
    ASSERT_NEAR(surfaceWidth(), widthBefore + 100, 0.01);
    const auto [sheetAfter, pageAfter] = drawnRuns("impose_sheet_view_after_reimposing");
    ASSERT_GT(pageAfter, 20);
    // The press sheet stays as it was; the surface's room grows with the window.
    EXPECT_NEAR(sheetAfter, pageAfter * mediumW / pageW, 4);
    EXPECT_NEAR(drawnSurfaceWidth() / pageAfter, roomBefore / pageBefore + 100 / pageW, 0.02);
}

// The documents tree lists the document and its pages with where each is placed; choosing a
// page selects it in the sheet view; a page range that leaves pages out greys them.
TEST_F(SheetView, DocumentsTreeShowsWherePagesArePlaced) {
    DocsViewTOX* tree = job_->GetDocsView();
    ASSERT_NE(tree, nullptr);
    const wxTreeItemId root = tree->GetRootItem();
    ASSERT_TRUE(root.IsOk());
    EXPECT_EQ(tree->GetItemText(root).ToStdWstring(), L"Content");
    wxTreeItemIdValue cookie;
    const wxTreeItemId doc = tree->GetFirstChild(root, cookie);
    ASSERT_TRUE(doc.IsOk());
    EXPECT_EQ(tree->GetItemText(doc).ToStdWstring(), L"Doc.pdf");
    EXPECT_EQ(tree->GetChildrenCount(doc), 4u);
    // The default fold: 4|1 on the front, 2|3 on the back.
    const wchar_t* where[4] = {L"Page 1: sheet 1, Front", L"Page 2: sheet 1, Back",
                               L"Page 3: sheet 1, Back", L"Page 4: sheet 1, Front"};
    for (int page = 0; page < 4; ++page) {
        EXPECT_EQ(tree->PageText(page), where[page]);
        EXPECT_EQ(tree->PageOf(tree->FindPage(page)), page);
    }
    tree->SelectItem(tree->FindPage(3));
    ASSERT_NE(view_->SelectedPlacedPage(), nullptr);
    EXPECT_EQ(view_->SelectedPlacedPage()->Placed().ord, 3);

    // Shown, the panel is wide enough for every page's text.
    wxCommandEvent toggle(wxEVT_TOOL, Job::kToggleDocuments);
    job_->ProcessWindowEvent(toggle);
    fptest::pumpWindows();
    for (int page = 0; page < 4; ++page) {
        wxRect text;
        ASSERT_TRUE(tree->GetBoundingRect(tree->FindPage(page), text, true));
        EXPECT_LE(text.GetRight(), tree->GetClientSize().x) << page;
    }

    // Pages 1 and 2 only.
    auto* entry = dynamic_cast<wxTextCtrl*>(job_->FindWindow(Job::kAssignText));
    ASSERT_NE(entry, nullptr);
    fptest::typeInto(entry, "1-2");
    fptest::clickButton(job_->FindWindow(Job::kApply));
    EXPECT_NE(tree->PageText(0).find(L"sheet 1"), std::wstring::npos);
    EXPECT_NE(tree->PageText(3).find(L"not placed"), std::wstring::npos) << tree->PageText(3);
    fptest::pumpWindows();
    fptest::drawWindow(job_).writePng(fptest::windowImageFile("impose_job_frame_documents_tree"));
}

// Over a sheet with variants the view's context menu lists them, the engine's first checked
// until one is chosen; choosing one goes through the surface delegate.
TEST_F(SheetView, VariantsOfTheSheetUnderThePointInTheContextMenu) {
    struct Recorder : GEVNotify {
        void Event(const std::wstring& m, int, int, int) override { messages.push_back(m); }
        std::vector<std::wstring> messages;
    } notify;
    GOSurfaceDlgt variants(&notify, 1);
    ImpoOutputRec result = view_->GetResult();
    ASSERT_FALSE(result.PrintLayout.vSignatures.empty());
    ImpoSheetRec& sheet = result.PrintLayout.vSignatures[0].vSheets.at(0);
    sheet.Front.vVariantNames = {L"EN", L"DE"};
    variants.UpdateVariants(result);
    view_->SetSurfaceDelegate(&variants);
    view_->SetResult(result);
    const GEVRect front = view_->FindObject(L"Surface", L"Side", 1)->GetBounds();
    const GEVPoint p{front.x + 0.1, front.y + 0.1};
    auto checked = [](QVXPopupMenu& menu, int id) {
        wxMenuItem* item = menu.Menu().FindItem(id);
        return item && item->IsCheckable() && item->IsChecked();
    };
    {
        QVXPopupMenu menu(job_);
        view_->FillContextMenu(p, menu);
        ASSERT_NE(menu.Menu().FindItem(ImposedView::kVariantFirstId + 1), nullptr);
        EXPECT_EQ(menu.Menu().FindItem(ImposedView::kVariantFirstId + 1)->GetItemLabelText(), "DE");
        EXPECT_TRUE(checked(menu, ImposedView::kVariantFirstId));
        EXPECT_FALSE(checked(menu, ImposedView::kVariantFirstId + 1));
        EXPECT_EQ(menu.Menu().FindItem(ImposedView::kVariantFirstId + 2), nullptr);
        EXPECT_TRUE(view_->OnMenuCommand(p, ImposedView::kVariantFirstId + 1));
    }
    EXPECT_EQ(notify.messages, std::vector<std::wstring>{L"VariantDidChange"});
    EXPECT_EQ(variants.GetChosen(1), L"DE");
    {
        QVXPopupMenu menu(job_);
        view_->FillContextMenu(p, menu);
        EXPECT_FALSE(checked(menu, ImposedView::kVariantFirstId));
        EXPECT_TRUE(checked(menu, ImposedView::kVariantFirstId + 1));
    }
    // Beside the sheets: no variant items.
    const GEVRect all = view_->get_Extends();
    QVXPopupMenu menu(job_);
    view_->FillContextMenu({all.x + all.width + 1, all.y + all.height + 1}, menu);
    EXPECT_EQ(menu.Menu().FindItem(ImposedView::kVariantFirstId), nullptr);
    view_->SetSurfaceDelegate(job_->GetSurfaceDelegate());
}

// Marks show what they paint: with the information line on, the text mark's element boxes
// (its page's elements through its matrix) lie within the mark's box and are drawn in the
// view's own image.
TEST_F(SheetView, MarksShowTheirPaintedElements) {
    job_->GetJobRes()->impoData.PrintLayout.Marks.InfoText.infoTextMethod = L"InfoLine";
    job_->Event(L"ParamsModified", 1, 0, 0);
    fptest::pumpWindows();
    const GOPlacedObject* withElements = nullptr;
    size_t marks = 0;
    for (GEVGraficObject* o : view_->Objects()) {
        auto* placed = dynamic_cast<GOPlacedObject*>(o);
        if (!placed || !placed->IsMark())
            continue;
        ++marks;
        const GEVRect b = placed->GetBounds();
        for (const GEVRect& e : placed->Elements()) {
            EXPECT_GE(e.x, b.x - 1e-6);
            EXPECT_GE(e.y, b.y - 1e-6);
            EXPECT_LE(e.x + e.width, b.x + b.width + 1e-6);
            EXPECT_LE(e.y + e.height, b.y + b.height + 1e-6);
        }
        if (!placed->Elements().empty() &&
            (!withElements ||
             placed->Elements().front().width > withElements->Elements().front().width))
            withElements = placed;
    }
    EXPECT_GT(marks, 0u);
    ASSERT_NE(withElements, nullptr);
    // The information line's text: wider than tall, drawn red where it lies.
    const GEVRect& text = withElements->Elements().front();
    EXPECT_GT(text.width, 2 * text.height);
    // The line prints along the sheet's lower edge (the written sheets have it there), so the
    // view, the right way up, shows it in the lower half of its surface.
    GEVPoint centre{text.x + text.width / 2, text.y + text.height / 2};
    const GEVRect surface = const_cast<GOImpoSurface*>(view_->SurfaceAt(centre))->GetBounds();
    EXPECT_GT(centre.y, surface.y + surface.height / 2);
    // The view may still be laid out after the marks came: its drawing is judged once settled.
    fptest::WindowImage image;
    int red = 0;
    fptest::waitForWindows([&] {
        image = fptest::drawWindow(job_);
        red = 0;
        for (const GEVRect& e : withElements->Elements()) {
            GEVRect d;
            view_->get_DC().PageToDeviceRect(e, d);
            const fptest::WindowRect v = fptest::rectInTopLevel(view_);
            const int x = v.x + int(d.x + d.width / 2), y = v.y + int(d.y + d.height / 2);
            if (x < 0 || y < 0 || x >= image.width || y >= image.height)
                continue;
            const uint32_t p = image.at(x, y);
            red += ((p >> 16) & 255) > 150 && ((p >> 8) & 255) < 90 && (p & 255) < 90;
        }
        return red > 0;
    });
    image.writePng(fptest::windowImageFile("impose_sheet_view_marks"));
    EXPECT_GT(red, 0);
}

// A drag of the information text on the front moves it: its position in the job changes by
// the drag (y up on the sheet), the job re-imposes and the view shows the line moved.
TEST_F(SheetView, DraggingTheInformationTextMovesIt) {
    TextMarkParams& info = job_->GetJobRes()->impoData.PrintLayout.Marks.InfoText;
    info.infoTextMethod = L"InfoLine";
    job_->Event(L"ParamsModified", 1, 0, 0);
    auto infoMark = [&]() -> GOPlacedObject* {
        for (GEVGraficObject* o : view_->Objects()) {
            auto* placed = dynamic_cast<GOPlacedObject*>(o);
            if (placed && placed->IsMark() && placed->Placed().Details.markKind == 4 &&
                placed->Properties()[L"Surface"] == 0)
                return placed;
        }
        return nullptr;
    };
    GOPlacedObject* mark = infoMark();
    ASSERT_NE(mark, nullptr);
    const GEVRect before = mark->GetBounds();
    // Measured from a page, which stays where it is on the sheet (the surface's box may grow
    // with the marks).
    const GEVRect pageBefore = placedPage(0)->GetBounds();
    const double x0 = info.position[0], y0 = info.position[1];
    const double bx0 = info.position[2], by0 = info.position[3];
    job_->GetJobRes()->modified = 0;
    GEVEventHandler* handler = view_->ActiveHandler();
    const GEVPoint from{before.x + before.width / 2, before.y + before.height / 2};
    const GEVPoint to{from.x + 0.5, from.y - 0.25};
    EXPECT_TRUE(handler->OnButtonDown(*view_, from, 0));
    handler->OnMouseMove(*view_, to, 0);
    EXPECT_TRUE(handler->OnButtonUp(*view_, to, 0));
    EXPECT_NEAR(info.position[0], x0 + 36, 1e-6);
    EXPECT_NEAR(info.position[1], y0 + 18, 1e-6);
    EXPECT_NEAR(info.position[2], bx0 + 36, 1e-6);
    EXPECT_NEAR(info.position[3], by0 + 18, 1e-6);
    EXPECT_TRUE(job_->GetJobRes()->modified);
    mark = infoMark();
    ASSERT_NE(mark, nullptr);
    const GEVRect after = mark->GetBounds();
    const GEVRect pageAfter = placedPage(0)->GetBounds();
    EXPECT_NEAR((after.x - pageAfter.x) - (before.x - pageBefore.x), 0.5, 0.02);
    EXPECT_NEAR((after.y - pageAfter.y) - (before.y - pageBefore.y), -0.25, 0.02);

    // A click without moving, or on a page, changes nothing.
    const GEVPoint still{after.x + after.width / 2, after.y + after.height / 2};
    handler->OnButtonDown(*view_, still, 0);
    handler->OnButtonUp(*view_, still, 0);
    EXPECT_NEAR(info.position[0], x0 + 36, 1e-6);
    GEVGraficObject* page = placedPage(0);
    const GEVRect b = page->GetBounds();
    handler->OnButtonDown(*view_, {b.x + b.width / 2, b.y + b.height / 2}, 0);
    EXPECT_FALSE(handler->OnButtonUp(*view_, {b.x + b.width, b.y + b.height}, 0));
    EXPECT_NEAR(info.position[1], y0 + 18, 1e-6);
    EXPECT_EQ(view_->SelectedPlacedPage()->Placed().ord, 0);
}

// The surface delegate offers each sheet's variants, sends "VariantDidChange" on a new choice
// and forgets choices a new result no longer offers.
TEST(GOSurfaceDlgt, KeepsTheChosenVariantOfEachSheet) {
    struct Recorder : GEVNotify {
        void Event(const std::wstring& m, int, int, int) override { messages.push_back(m); }
        std::vector<std::wstring> messages;
    } notify;
    GOSurfaceDlgt d(&notify, 1);
    ImpoOutputRec result;
    result.PrintLayout.vSignatures.resize(1);
    result.PrintLayout.vSignatures[0].vSheets.resize(2);
    result.PrintLayout.vSignatures[0].vSheets[0].Front.vVariantNames = {L"DE", L"FR"};
    result.PrintLayout.vSignatures[0].vSheets[0].Back.vVariantNames = {L"FR", L"IT"};
    d.UpdateVariants(result);
    EXPECT_EQ(d.GetVariants(1), (std::vector<std::wstring>{L"DE", L"FR", L"IT"}));
    EXPECT_TRUE(d.GetVariants(2).empty());
    EXPECT_FALSE(d.SelectVariant(1, L"ES"));
    EXPECT_FALSE(d.SelectVariant(2, L"DE"));
    EXPECT_TRUE(d.SelectVariant(1, L"IT"));
    EXPECT_FALSE(d.SelectVariant(1, L"IT"));
    std::map<int32_t, std::wstring> chosen;
    d.GetVariantSelection(chosen);
    EXPECT_EQ(chosen, (std::map<int32_t, std::wstring>{{1, L"IT"}}));
    EXPECT_EQ(notify.messages, std::vector<std::wstring>{L"VariantDidChange"});
    result.PrintLayout.vSignatures[0].vSheets[0].Back.vVariantNames = {L"FR"};
    d.UpdateVariants(result);
    d.GetVariantSelection(chosen);
    EXPECT_TRUE(chosen.empty());
}

} // namespace

// Each surface, front and back, draws its press sheet white in proportion to the medium, and
// the cut blocks and every mark lie on it, judged from the drawn image.
TEST_F(SheetView, TheDrawnSheetIsThePressSheetWithEverythingOnIt) {
    job_->GetJobRes()->impoData.PrintLayout.Marks.InfoText.infoTextMethod = L"InfoLine";
    job_->Event(L"ParamsModified", 1, 0, 0);
    fptest::pumpWindows();
    ASSERT_EQ(view_->GetSurfaceCount(), 2);
    const fptest::WindowRect v = fptest::rectInTopLevel(view_);
    auto device = [&](const GEVRect& page) {
        GEVRect d;
        view_->get_DC().PageToDeviceRect(page, d);
        return GEVRect{v.x + d.x, v.y + d.y, d.width, d.height};
    };
    // The white run through a point, both ways (the marks' red and the blocks' green lines
    // cross it: only the view's grey ends it).
    constexpr uint32_t kBackground = 0x808080u;
    struct Run {
        int left, right, top, bottom;
    };
    auto whiteRun = [&](const fptest::WindowImage& image, int x, int y) {
        auto sheet = [&](int px, int py) {
            return px >= v.x && py >= v.y && px < v.x + v.width && py < v.y + v.height &&
                   (image.at(px, py) & 0xFFFFFFu) != kBackground;
        };
        Run r{x, x, y, y};
        while (sheet(r.left - 1, y)) --r.left;
        while (sheet(r.right + 1, y)) ++r.right;
        while (sheet(x, r.top - 1)) --r.top;
        while (sheet(x, r.bottom + 1)) ++r.bottom;
        return r;
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "front" : "back");
        auto* surface = dynamic_cast<GOImpoSurface*>(view_->FindObject(L"Surface", L"Surface", i));
        ASSERT_NE(surface, nullptr);
        const double* m = surface->Surface().mediaBox;
        ASSERT_GT(m[2] - m[0], 0);
        fptest::WindowImage image;
        Run run{};
        GEVRect sheet;
        // The drawn white sheet once the view is settled: its middle is white.
        ASSERT_TRUE(fptest::waitForWindows([&] {
            image = fptest::drawWindow(job_);
            sheet = device(surface->MediumRect());
            // The first white pixel down the sheet's middle, in its margin above the pages.
            const int x = int(sheet.x + sheet.width / 2);
            if (x < v.x || x >= v.x + v.width)
                return false;
            for (int y = std::max(int(sheet.y) + 1, v.y); y < std::min(int(sheet.y + sheet.height),
                                                                        v.y + v.height);
                 ++y)
                if ((image.at(x, y) & 0xFFFFFFu) == 0xFFFFFFu) {
                    run = whiteRun(image, x, y);
                    return true;
                }
            return false;
        }));
        image.writePng(fptest::windowImageFile("impose_sheet_view_press_sheet"));
        // Its drawn size: the medium's, at the view's scale, both ways.
        const double px = pixelsPerInch() / 72;
        EXPECT_NEAR(run.right - run.left + 1, (m[2] - m[0]) * px, 3);
        EXPECT_NEAR(run.bottom - run.top + 1, (m[3] - m[1]) * px, 3);
        EXPECT_NEAR((run.right - run.left + 1.0) / (run.bottom - run.top + 1.0),
                    (m[2] - m[0]) / (m[3] - m[1]), 0.02);
        auto onSheet = [&](const GEVRect& page, const char* what) {
            const GEVRect d = device(page);
            EXPECT_GE(d.x, run.left - 1.5) << what;
            EXPECT_GE(d.y, run.top - 1.5) << what;
            EXPECT_LE(d.x + d.width, run.right + 1.5) << what;
            EXPECT_LE(d.y + d.height, run.bottom + 1.5) << what;
        };
        ASSERT_FALSE(surface->Surface().vCutBlocks.empty());
        for (const ImpoRect& block : surface->Surface().vCutBlocks)
            onSheet(surface->ToView(block.data()), "cut block");
        int marks = 0;
        for (GEVGraficObject* o : view_->Objects()) {
            auto* placed = dynamic_cast<GOPlacedObject*>(o);
            if (!placed || !placed->IsMark() || placed->Properties()[L"Surface"] != i)
                continue;
            ++marks;
            for (const GEVRect& e : placed->Elements())
                onSheet(e, "mark element");
        }
        EXPECT_GT(marks, 0);
    }
}
