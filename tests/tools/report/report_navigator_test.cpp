// The report navigator in the in-process host (under Xvfb): findings stored in a ReportLab
// document are walked by table (next, previous, marks, pages, filters), hit-tested at device
// points of the host's page view, shown by turning and zooming the view, drawn into the view's
// own image (the veil, the outline colours at the marks, width 3 at the current one), and turned
// into notes and removed again (pikepdf reads the saved copies). A stored report that does not
// read keeps a navigator without problems and says so.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/any_info.h"
#include "base/file_path.h"
#include "base/fixed_point.h"
#include "pdf/cos/support/cos_host.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/support/doc_fixture.h"
#include "settings/settings_fixture.h"
#include "support/reader_boxes.h"
#include "support/window_check.h"
#include "tools/report/preflight_profile.h"
#include "tools/report/report_data.h"
#include "tools/report/report_message.h"
#include "tools/report/report_navigator.h"
#include "tools/report/support/report_model_fixture.h"
#include "toolui/tool_run_context.h"
#include "views/gtk/page_view.h"

namespace fs = std::filesystem;

namespace {

// Three pages of 400 x 400 on a grey ground; the third has the crop box 20 20 380 380.
const char* const kNavPages = R"PY(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(400, 400))
for i in range(3):
    if i == 2:
        c.setCropBox((20, 20, 380, 380))
    c.setFillGray(0.5)
    c.rect(0, 0, 400, 400, fill=1, stroke=0)
    c.showPage()
c.save()
)PY";

ReportMessage navMessage(int severity, int group, int check, const char* text, int page,
                         std::vector<std::vector<double>> rects) {
    ReportMessage m;
    m.set(severity, group, check, text, rects.empty() ? nullptr : rects[0].data(), page);
    for (size_t i = 1; i < rects.size(); ++i) {
        ReportMessage more;
        more.set(severity, group, check, text, rects[i].data(), page);
        m.mergeRects(more, 100);
    }
    return m;
}

// The findings of the tests: page 1 a warning without rectangles, an error with three marks (the
// last 2 x 2) and an information; page 2 none; page 3 a warning partly outside the crop box and
// two errors over the same square.
void navFillStore(ReportMessageStore& store) {
    store.pageList(0).add(navMessage(3, 2, 0, "rotated", 0, {}), ReportMessageList::Merge::Never,
                          100);
    store.objectList(0).add(
        navMessage(4, 5, 1, "RGB", 0,
                   {{50, 50, 100, 100}, {200, 200, 260, 230}, {300, 300, 302, 302}}),
        ReportMessageList::Merge::Never, 100);
    store.objectList(0).add(navMessage(2, 5, 2, "info", 0, {{10, 10, 20, 20}}),
                            ReportMessageList::Merge::Never, 100);
    store.objectList(2).add(navMessage(3, 5, 3, "left", 2, {{-50, 100, 60, 150}}),
                            ReportMessageList::Merge::Never, 100);
    store.objectList(2).add(navMessage(4, 5, 4, "square a", 2, {{100, 100, 200, 200}}),
                            ReportMessageList::Merge::Never, 100);
    store.objectList(2).add(navMessage(4, 6, 5, "square b", 2, {{100, 100, 200, 200}}),
                            ReportMessageList::Merge::Never, 100);
}

// The document open in the host's page view, its findings stored, and the model bound to it.
struct NavHost {
    explicit NavHost(bool storeFindings = true) {
        EXPECT_EQ(reporttest::python(kNavPages, {file().string()}).exitCode, 0);
        view = std::make_unique<settingstest::HostView>(file());
        pv = AVDocGetPageView(view->view());
        EXPECT_TRUE(fptest::waitForWindows([&] {
            AVDevRect a{0, 0, 0, 0};
            AVPageViewGetAperture(pv, &a);
            return a.right - a.left > 100 && a.bottom - a.top > 100;
        }));
        AVPageViewZoomTo(pv, AVZoomNoVary, fixedOne);
        if (storeFindings) {
            ReportMessageStore store(3, 0);
            navFillStore(store);
            AnyInfo info;
            PDFTool tool(view->pd(), FilePath(dir.path().c_str()), &info, nullptr, nullptr,
                         FilePath());
            EXPECT_TRUE(store.writeToDocument(tool, nullptr));
        }
        run.reportList = &list;
        EXPECT_TRUE(model.AttachDocument(&run, view->view()));
    }
    ~NavHost() { model.DetachDocument(); }
    fs::path file() const { return dir / "job.pdf"; }
    ReportNavigator& nav() { return *model.navigator(); }

    std::pair<int, int> device(double x, double y) const {
        ASFixedPoint p{DoubleToFixed(x), DoubleToFixed(y)};
        AVDevCoord dx = 0, dy = 0;
        AVPageViewPointToDevice(pv, &p, &dx, &dy);
        return {dx, dy};
    }
    uint32_t pixel(int x, int y) const {
        cairo_surface_t* s = fphost::PageView::from(pv).shownImage();
        cairo_surface_flush(s);
        const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFFu;
    }
    uint32_t pixelAt(double x, double y) const {
        const auto [dx, dy] = device(x, y);
        return pixel(dx, dy);
    }

    reporttest::ModelInstall install;
    fptest::TempDir dir;
    std::unique_ptr<settingstest::HostView> view;
    AVPageView pv = nullptr;
    ToolRunContext run{reporttest::englishUiTable()};
    reporttest::RecordingList list;
    ReportData model;
};

// pikepdf: the names of the notes per page.
const char* const kNavNotes = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for i, p in enumerate(pdf.pages):
    print(i, ' '.join(str(a.NM) for a in p.obj.get('/Annots', []) if '/NM' in a))
)PY";

} // namespace

// Marks are clipped to the page a reader shows, and a finding without rectangles is that page:
// a crop box past the media is cut to it.
TEST(ReportNavigator, MarksStayOnThePageAReaderShows) {
    costest::bindHost();
    fptest::TempDir dir;
    const fs::path file = dir / "past.pdf";
    costest::TestDoc(1).save(file);
    fptest::writePageEntries(file, 1, {{"CropBox", {-40, -10, 500, 900}}});
    const std::vector<double> crop = fptest::readerPageBox(file, 1, "CropBox");
    doctest::ToolOnFile t(file);
    ReportMessageStore store(1, 0);
    store.objectList(0).add(navMessage(4, 5, 1, "left", 0, {{-50, 100, 60, 1000}}),
                            ReportMessageList::Merge::Never, 100);
    store.pageList(0).add(navMessage(4, 2, 0, "page", 0, {}), ReportMessageList::Merge::Never, 100);
    ASSERT_TRUE(store.writeToDocument(*t.tool, nullptr));
    bool ok = false;
    ReportNavigator nav(t.tool.get(), 0, &ok, nullptr, nullptr);
    ASSERT_TRUE(ok);
    const std::vector<std::vector<double>> want = {{crop[0], 100, 60, crop[3]},
                                                   {crop[0], crop[1], crop[2], crop[3]}};
    std::vector<std::vector<double>> got;
    for (int i = 0; i < 2; ++i) {
        const ReportNavigator::Rect r = nav.markRect(i, 0);
        got.push_back({r.x0, r.y0, r.x1, r.y1});
    }
    std::sort(got.begin(), got.end());
    std::vector<std::vector<double>> sorted = want;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(got, sorted);
}

TEST(ReportNavigator, StepsThroughProblemsMarksAndPagesByTable) {
    WINDOWTEST_NEED_HOST();
    NavHost h;
    ASSERT_NE(h.model.navigator(), nullptr);
    ReportNavigator& nav = h.nav();
    EXPECT_EQ(nav.page(), 0);
    EXPECT_EQ(nav.problemCount(), 2); // the information is not shown
    EXPECT_EQ(nav.currentProblem(), -1);
    enum Move { First, Last, Next, NextMark, Prev, PrevMark };
    struct Step {
        Move move;
        bool pageChanged;
        int page, problem, mark;
    } steps[] = {
        {First, false, 0, 0, 0},
        {NextMark, false, 0, 1, 0},
        {NextMark, false, 0, 1, 1},
        {NextMark, false, 0, 1, 2},
        {NextMark, true, 2, 0, 0},
        {Next, false, 2, 1, 0},
        {Next, false, 2, 2, 0},
        // The last problem of the last page: nothing changes.
        {Next, false, 2, 2, 0},
        {NextMark, false, 2, 2, 0},
        {PrevMark, false, 2, 1, 0},
        {Prev, false, 2, 0, 0},
        // Back over the empty page to the last mark of the first page's last problem.
        {PrevMark, true, 0, 1, 2},
        {PrevMark, false, 0, 1, 1},
        {Prev, false, 0, 0, 0},
        {Prev, false, 0, 0, 0},
        {Last, true, 2, 2, 0},
        {First, true, 0, 0, 0},
        {Next, false, 0, 1, 0},
        {Prev, false, 0, 0, 0},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        bool changed = false;
        switch (s.move) {
        case First:
            changed = nav.first();
            break;
        case Last:
            changed = nav.last();
            break;
        case Next:
            changed = nav.next(false);
            break;
        case NextMark:
            changed = nav.next(true);
            break;
        case Prev:
            changed = nav.previous(false);
            break;
        case PrevMark:
            changed = nav.previous(true);
            break;
        }
        EXPECT_EQ(changed, s.pageChanged);
        EXPECT_EQ(nav.page(), s.page);
        EXPECT_EQ(nav.currentProblem(), s.problem);
        EXPECT_EQ(nav.currentMark(), s.mark);
        EXPECT_FALSE(nav.hasVeil());
    }
    // Marks: a problem without rectangles is the crop box and has one mark; a mark partly
    // outside the crop box is clipped to it; an index outside the problems is the crop box.
    nav.loadPage(0);
    EXPECT_EQ(nav.markCount(0), 1);
    EXPECT_EQ(nav.markCount(1), 3);
    const ReportNavigator::Rect whole = nav.markRect(0, 0);
    EXPECT_DOUBLE_EQ(whole.x1, 400);
    EXPECT_DOUBLE_EQ(whole.y1, 400);
    nav.loadPage(2);
    const ReportNavigator::Rect left = nav.markRect(0, -3);
    EXPECT_DOUBLE_EQ(left.x0, 20);
    EXPECT_DOUBLE_EQ(left.x1, 60);
    EXPECT_DOUBLE_EQ(nav.markRect(7, 0).x0, 20);
    EXPECT_DOUBLE_EQ(nav.markRect(7, 0).y1, 380);
    // Fixed rectangles: left x0, top y1, right x1, bottom y0, held within +-32767.
    const ASFixedRect f = ReportNavigator::toFixedRect({-0.5, 1.25, 40000, 2.5});
    EXPECT_EQ(f.left, -32768);
    EXPECT_EQ(f.top, DoubleToFixed(2.5));
    EXPECT_EQ(f.right, 2147418112);
    EXPECT_EQ(f.bottom, 81920);
}

TEST(ReportNavigator, FiltersOfTheModelReloadThePage) {
    WINDOWTEST_NEED_HOST();
    NavHost h;
    ReportNavigator& nav = h.nav();
    struct Case {
        const char* what;
        int group, severity; // one of them set
        bool on;
        int page0, page2;
    } cases[] = {
        {"information shown", -1, 2, true, 3, 3}, {"group 2 hidden", 2, -1, false, 2, 3},
        {"warnings hidden", -1, 3, false, 2, 2},  {"group 6 hidden", 6, -1, false, 2, 1},
        {"errors hidden", -1, 4, false, 1, 0},    {"information hidden", -1, 2, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.group >= 0)
            h.model.SetCategoryFilter(c.group, c.on);
        else
            h.model.SetStatusFilter(c.severity, c.on);
        nav.loadPage(0);
        EXPECT_EQ(nav.problemCount(), c.page0);
        nav.loadPage(2);
        EXPECT_EQ(nav.problemCount(), c.page2);
    }
    // Group 2 stands for groups 0 and 1 as well.
    EXPECT_FALSE(h.model.categoryFilter(0));
    EXPECT_FALSE(h.model.categoryFilter(1));
    // No page with problems: first ends on the last page without a current problem, and next
    // there changes nothing.
    nav.loadPage(0);
    nav.first();
    EXPECT_EQ(nav.page(), 2);
    EXPECT_EQ(nav.currentProblem(), -1);
    EXPECT_FALSE(nav.next(false));
    EXPECT_EQ(nav.page(), 2);
}

TEST(ReportNavigator, HitTestsAtDevicePointsOfThePageView) {
    WINDOWTEST_NEED_HOST();
    NavHost h;
    ReportNavigator& nav = h.nav();
    AVPageViewGoTo(h.pv, 2);
    h.model.SetCurrentPage(2);
    ASSERT_EQ(nav.page(), 2);
    using enum ReportNavigator::HitStart;
    struct Hit {
        double x, y;
        ReportNavigator::HitStart cycle;
        int problem;
    } hits[] = {
        // Two equal marks at the same distance: the higher problem index wins; cycling steps
        // down to the other one and then past the bottom to none.
        {150, 150, PageTop, 2},
        {150, 150, BelowCurrent, 1},
        {150, 150, BelowCurrent, -1},
        // The clipped part of a mark outside the crop box is no hit; its inside is.
        {10, 120, PageTop, -1},
        {40, 120, PageTop, 0},
        {300, 300, PageTop, -1},
    };
    for (const Hit& hit : hits) {
        SCOPED_TRACE(std::to_string(hit.x) + (hit.cycle == BelowCurrent ? " below" : " top"));
        const auto [dx, dy] = h.device(hit.x, hit.y);
        nav.hitTest(h.pv, dx, dy, hit.cycle);
        EXPECT_EQ(nav.currentProblem(), hit.problem);
        EXPECT_EQ(nav.currentMark(), 0);
    }
    // A problem without rectangles is hit anywhere on its page.
    AVPageViewGoTo(h.pv, 0);
    h.model.SetCurrentPage(0);
    const auto [ax, ay] = h.device(390, 10);
    nav.hitTest(h.pv, ax, ay, ReportNavigator::HitStart::PageTop);
    EXPECT_EQ(nav.currentProblem(), 0);
    // Inside the error's second mark the smaller mark's centre is nearer.
    const auto [bx, by] = h.device(230, 215);
    nav.hitTest(h.pv, bx, by, ReportNavigator::HitStart::PageTop);
    EXPECT_EQ(nav.currentProblem(), 1);
    EXPECT_EQ(nav.currentMark(), 1);
}

TEST(ReportNavigator, ShowingAMarkTurnsZoomsAndScrollsTheView) {
    WINDOWTEST_NEED_HOST();
    NavHost h;
    ReportNavigator& nav = h.nav();
    // The third page's error: the view turns to it.
    nav.last();
    ASSERT_EQ(nav.page(), 2);
    EXPECT_TRUE(nav.showCurrent(h.pv, ReportNavigator::MarkZoom::Kept));
    EXPECT_EQ(AVPageViewGetPageNum(h.pv), 2);
    // Shown again, nothing moves.
    EXPECT_FALSE(nav.showCurrent(h.pv, ReportNavigator::MarkZoom::Kept));
    // The 2 x 2 mark fits far more than 4 times: auto zoom goes to 400 % and scrolls it in.
    nav.first();
    nav.next(true);
    nav.next(true);
    nav.next(true);
    ASSERT_EQ(nav.currentMark(), 2);
    EXPECT_TRUE(nav.showCurrent(h.pv, ReportNavigator::MarkZoom::ToMark));
    EXPECT_EQ(AVPageViewGetPageNum(h.pv), 0);
    EXPECT_EQ(AVPageViewGetZoom(h.pv), 4 * fixedOne);
    AVDevRect aperture{0, 0, 0, 0};
    AVPageViewGetAperture(h.pv, &aperture);
    const auto [mx, my] = h.device(301, 301);
    EXPECT_TRUE(mx >= aperture.left && mx <= aperture.right && my >= aperture.top &&
                my <= aperture.bottom)
        << mx << " " << my;
    // The page's warning (the whole crop box) is larger than the view at 400 %: a fitting zoom
    // of 0 fits the page.
    nav.first();
    EXPECT_TRUE(nav.showCurrent(h.pv, ReportNavigator::MarkZoom::ToMark));
    EXPECT_LT(AVPageViewGetZoom(h.pv), 4 * fixedOne);
    // A model of fitting zoom 3 zooms to 200 %: a mark of a third and a bit of the view.
    AVPageViewZoomTo(h.pv, AVZoomNoVary, fixedOne);
    AVPageViewGetAperture(h.pv, &aperture);
    ASFixedRect visible{};
    AVPageViewDeviceRectToPage(h.pv, &aperture, &visible);
    const double W = std::abs(visible.right - visible.left) / 65536.0;
    const double H = std::abs(visible.top - visible.bottom) / 65536.0;
    struct Zoom {
        double share; // of the smaller visible side
        int zoom;
    } zooms[] = {{3.5, 2}, {5.5, 4}, {2.5, 2}, {4.5, 4}};
    for (const Zoom& z : zooms) {
        SCOPED_TRACE(z.share);
        AVPageViewZoomTo(h.pv, AVZoomNoVary, fixedOne);
        AVPageViewGoTo(h.pv, 1);
        const double side = std::min(W, H) / z.share;
        ReportMessageStore store(3, 0);
        store.objectList(1).add(navMessage(4, 5, 9, "sized", 1, {{10, 10, 10 + side, 10 + side}}),
                                ReportMessageList::Merge::Never, 100);
        AnyInfo info;
        PDFTool tool(h.view->pd(), FilePath(h.dir.path().c_str()), &info, nullptr, nullptr,
                     FilePath());
        ASSERT_TRUE(store.writeToDocument(tool, nullptr));
        bool ok = false;
        ReportNavigator sized(&tool, 1, &ok, nullptr, nullptr);
        ASSERT_TRUE(ok);
        sized.first();
        ASSERT_EQ(sized.currentProblem(), 0);
        sized.showCurrent(h.pv, ReportNavigator::MarkZoom::ToMark);
        EXPECT_EQ(AVPageViewGetZoom(h.pv), z.zoom * fixedOne);
    }
}

TEST(ReportNavigator, MarksAreDrawnIntoTheViewsOwnImage) {
    WINDOWTEST_NEED_HOST();
    NavHost h;
    ReportNavigator& nav = h.nav();
    AVPageViewGoTo(h.pv, 2);
    h.model.SetCurrentPage(2);
    const uint32_t grey = h.pixelAt(300, 300);
    PDDocClearFlags(h.view->pd(), PDDocNeedsSave);
    nav.setCurrent(1, 0); // the first of the two errors over the square
    nav.drawMarks(h.pv, ReportNavigator::MarkArea::Whole, nullptr);
    ASSERT_TRUE(nav.hasVeil());
    const auto png = fptest::windowImageFile("report_navigator_marks");
    EXPECT_EQ(cairo_surface_write_to_png(fphost::PageView::from(h.pv).shownImage(), png.c_str()),
              CAIRO_STATUS_SUCCESS);
    // The veil whitens the page around the marks; the current mark is its hole.
    const uint32_t veiled = h.pixelAt(300, 300);
    EXPECT_GT(veiled & 0xFF, grey & 0xFF);
    EXPECT_EQ(h.pixelAt(120, 160), grey);
    // Errors in red, the warning in yellow, each with its diagonals.
    const auto [sx, sy] = h.device(100, 100);
    const auto [ex, ey] = h.device(200, 200);
    EXPECT_EQ(h.pixel((sx + ex) / 2, std::min(sy, ey) - 1), 0xFF0000u);
    const uint32_t centre = h.pixelAt(150, 150); // the diagonals cross there
    EXPECT_TRUE((centre >> 16) > 180 && ((centre >> 8) & 0xFF) < 110) << std::hex << centre;
    const auto [wx, wy] = h.device(40, 150);
    EXPECT_EQ(h.pixel(wx, wy - 1), 0xFFFF00u);
    // The current mark's outline is 3 pixels wide: inside the grown rectangle it reaches two
    // pixels further in than a width of 1 would.
    const int top = std::min(sy, ey) - 1;
    EXPECT_EQ(h.pixel((sx + ex) / 2 + 7, top + 2), 0xFF0000u);
    // The warning's outline alone is 1 pixel wide.
    const auto [lx, ly] = h.device(40, 150);
    EXPECT_NE(h.pixel(lx + 9, ly - 1 + 2), 0xFFFF00u);
    (void)wx;
    // Shown severities only: without errors the squares are not outlined any more.
    h.model.SetStatusFilter(4, false);
    nav.invalidateAll(h.pv);
    EXPECT_FALSE(nav.hasVeil());
    EXPECT_EQ(h.pixel((sx + ex) / 2, top), h.pixel((sx + ex) / 2, top - 20));
    // Drawing leaves the document unmodified.
    EXPECT_EQ(PDDocGetFlags(h.view->pd()) & PDDocNeedsSave, 0);
}

TEST(ReportNavigator, NotesAreMadeAndRemoved) {
    WINDOWTEST_NEED_HOST();
    NavHost h;
    ReportNavigator& nav = h.nav();
    ASSERT_TRUE(nav.addNotes());
    h.view->saveCopy(h.dir / "notes.pdf");
    EXPECT_EQ(reporttest::python(kNavNotes, {(h.dir / "notes.pdf").string()}).out,
              "0 KRVS:Rep1 KRVS:Rep2 KRVS:Rep3 KRVS:Rep4\n1 \n2 KRVS:Rep5 KRVS:Rep6 KRVS:Rep7\n");
    ASSERT_TRUE(nav.removeNotes());
    h.view->saveCopy(h.dir / "clean.pdf");
    EXPECT_EQ(reporttest::python(kNavNotes, {(h.dir / "clean.pdf").string()}).out, "0 \n1 \n2 \n");
}

TEST(ReportNavigator, AStoredReportThatDoesNotReadKeepsAnEmptyNavigator) {
    WINDOWTEST_NEED_HOST();
    // The older form with a page array shorter than the document.
    {
        NavHost plain(false);
        EXPECT_EQ(plain.model.navigator(), nullptr);
    }
    reporttest::ModelInstall install;
    fptest::TempDir dir;
    ASSERT_EQ(reporttest::python(kNavPages, {(dir / "bad.pdf").string()}).exitCode, 0);
    ASSERT_EQ(reporttest::python("import sys, pikepdf\n"
                                 "p = pikepdf.open(sys.argv[1], allow_overwriting_input=True)\n"
                                 "p.pages[0].obj.KRVS_Tools = pikepdf.Dictionary(Report="
                                 "pikepdf.Dictionary(PageMsg=pikepdf.Array([])))\n"
                                 "p.save(sys.argv[1])\n",
                                 {(dir / "bad.pdf").string()})
                  .exitCode,
              0);
    settingstest::HostView view(dir / "bad.pdf");
    ToolRunContext run(reporttest::englishUiTable());
    reporttest::RecordingList list;
    run.reportList = &list;
    ReportData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    ASSERT_NE(model.navigator(), nullptr);
    EXPECT_EQ(model.navigator()->problemCount(), 0);
    EXPECT_FALSE(model.navigator()->hasProblems());
    model.navigator()->first();
    EXPECT_EQ(model.navigator()->currentProblem(), -1);
    run.ShowMessages(-1);
    EXPECT_EQ(list.countWith("The report stored in the document could not be read."), 1)
        << list.all();
    model.DetachDocument();
}

TEST(ReportNavigator, ARunThatDoesNotOpenItsReportBuildsTheNavigator) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir reports;
    reporttest::ModelInstall install("RepDir=" + reports.path().string() + "\nRepOpen=1\n");
    fs::create_directories(install.sets());
    PreflightProfile profile;
    profile.resetChecks();
    profile.item(kGroupPage, Check::PTrimSet)->severity = kSevError;
    ASSERT_TRUE(profile.writeXML(FilePath((install.sets() / "Press.hpp").c_str()),
                                 FilePath((install.config() / "PfProfile.xml").c_str())));
    fptest::TempDir dir;
    ASSERT_EQ(reporttest::python(kNavPages, {(dir / "job.pdf").string()}).exitCode, 0);
    settingstest::HostView view(dir / "job.pdf");
    ToolRunContext run(reporttest::englishUiTable());
    reporttest::RecordingList list;
    run.reportList = &list;
    ReportData model;
    ASSERT_TRUE(model.AttachDocument(&run, view.view()));
    EXPECT_EQ(model.navigator(), nullptr);
    model.openMode = ReportData::kOpenNever;
    ASSERT_TRUE(model.Run(ReportData::FixUps::Off, nullptr, nullptr, nullptr, FileRange::AllPages));
    ASSERT_NE(model.navigator(), nullptr);
    EXPECT_TRUE(model.DocumentHasReport());
    // The missing trim box of every page, one error each.
    ReportNavigator& nav = *model.navigator();
    int errors = 0;
    for (bool more = (nav.first(), nav.currentProblem() >= 0); more;) {
        errors += nav.problem(nav.currentProblem())->severity == 4 ? 1 : 0;
        const int page = nav.page(), problem = nav.currentProblem();
        nav.next(false);
        more = nav.page() != page || nav.currentProblem() != problem;
    }
    EXPECT_EQ(errors, 3);
    model.DetachDocument();
    EXPECT_EQ(model.navigator(), nullptr);
}

TEST(ReportNavigator, AMarkOfNoWidthIsShownWithoutAFittingZoom) {
    WINDOWTEST_NEED_HOST();
    NavHost h(false);
    ReportMessageStore store(3, 0);
    // A vertical rule: its mark has no width.
    store.objectList(1).add(navMessage(4, 5, 9, "rule", 1, {{200, 150, 200, 250}}),
                            ReportMessageList::Merge::Never, 100);
    AnyInfo info;
    PDFTool tool(h.view->pd(), FilePath(h.dir.path().c_str()), &info, nullptr, nullptr,
                 FilePath());
    ASSERT_TRUE(store.writeToDocument(tool, nullptr));
    bool ok = false;
    ReportNavigator nav(&tool, 0, &ok, nullptr, nullptr);
    ASSERT_TRUE(ok);
    nav.first();
    ASSERT_EQ(nav.page(), 1);
    ASSERT_EQ(nav.currentProblem(), 0);
    const ReportNavigator::Rect r = nav.markRect(0, 0);
    EXPECT_DOUBLE_EQ(r.x1 - r.x0, 0);
    const ASFixed zoom = AVPageViewGetZoom(h.pv);
    EXPECT_TRUE(nav.showCurrent(h.pv, ReportNavigator::MarkZoom::ToMark));
    EXPECT_EQ(AVPageViewGetPageNum(h.pv), 1);
    EXPECT_EQ(AVPageViewGetZoom(h.pv), zoom); // z = 0: no zoom to the rule
    nav.drawMarks(h.pv, ReportNavigator::MarkArea::Whole, nullptr);
    const auto [x, y] = h.device(200, 200);
    nav.hitTest(h.pv, x, y, ReportNavigator::HitStart::PageTop);
    EXPECT_EQ(nav.currentProblem(), 0);
}
