// The screening tool's object selection on a ReportLab page in a page view of the in-process
// host (under Xvfb): hit tests in device pixels, selection by likeness, the selection's
// description, and halftones applied, judged by pikepdf on the saved file.
#include "settings/screen_selection.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/any_info.h"
#include "base/file_path.h"
#include "pdf/doc/pdf_tool.h"
#include "pdf/doc/screening_params.h"
#include "pdf/layers/pdf_layer.h"
#include "pdf/layers/pdf_page.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "views/gtk/page_view.h"
#include "views/gtk/scripted_input.h"
#include "views/view_state.h"

namespace fs = std::filesystem;
using settingstest::HostView;

namespace {

// One page: a clipped shading at (350, 50) under everything, a vertical hairline at x = 300
// (y 400..700), a stroked red outline at (50, 500), a red filled square, an image XObject and
// an inline image, two stacked squares, and a line of text.
const char* const kScreenPage = R"(
from PIL import Image
from reportlab.lib.utils import ImageReader
from reportlab.lib.colors import red, blue, green, black
c.saveState()
clip = c.beginPath()
clip.rect(350, 50, 50, 50)
c.clipPath(clip, stroke=0, fill=0)
c.linearGradient(350, 50, 400, 100, (red, blue), extend=False)
c.restoreState()
c.setLineWidth(0)
c.setStrokeColor(black)
c.line(300, 400, 300, 700)
c.setLineWidth(2)
c.setStrokeColorRGB(1, 0, 0)
c.rect(50, 500, 60, 60, stroke=1, fill=0)
c.setFillColorRGB(1, 0, 0)
c.rect(50, 50, 50, 50, stroke=0, fill=1)
c.drawImage(ImageReader(Image.new('RGB', (8, 8), (0, 0, 255))), 150, 50, 50, 50)
c.drawInlineImage(Image.new('RGB', (8, 8), (0, 255, 0)), 250, 50, 50, 50)
c.setFillColor(blue)
c.rect(400, 400, 100, 100, stroke=0, fill=1)
c.setFillColor(green)
c.rect(420, 420, 60, 60, stroke=0, fill=1)
c.setFillColor(black)
c.setFont('Helvetica', 20)
c.drawString(100, 250, 'Screened')
c.showPage()
)";

constexpr double kMillimetre = 72.0 / 25.4;

struct ScreenDoc {
    ScreenDoc() {
        EXPECT_TRUE(settingstest::runReportLab(kScreenPage, file));
        view = std::make_unique<HostView>(file);
        if (!view->view())
            return;
        pageView = AVDocGetPageView(view->view());
        // Four device pixels per point, so that a tenth of a millimetre tells.
        AVPageViewZoomTo(pageView, AVZoomNoVary, 4 << 16);
        tool = std::make_unique<PDFTool>(view->pd(), FilePath(), &info, nullptr, nullptr,
                                         FilePath());
        selection = std::make_unique<ScreenSelection>(tool.get());
        selection->addParameterSet(ScreeningParams(ScreeningParams::Modulation::AM, "KRVS Classic",
                                                   "Round", 60, 150, 0, 0),
                                   nullptr);
        selection->addParameterSet(ScreeningParams(ScreeningParams::Modulation::AM, "KRVS Classic",
                                                   "Ellipse", 48, 120, 0, 0),
                                   nullptr);
    }
    // The device pixel of a page point.
    void device(double x, double y, int& dx, int& dy) const {
        const ASFixedPoint p{static_cast<ASFixed>(x * 65536), static_cast<ASFixed>(y * 65536)};
        AVDevCoord h = 0, v = 0;
        AVPageViewPointToDevice(pageView, &p, &h, &v);
        dx = h;
        dy = v;
    }
    void
    click(double x, double y,
          ScreenSelection::SelectionChange replace = ScreenSelection::SelectionChange::Replaced,
          ScreenSelection::HitObject cycle = ScreenSelection::HitObject::Top) {
        int dx = 0, dy = 0;
        device(x, y, dx, dy);
        selection->selectAt(dx, dy, replace, cycle);
    }
    void unclick(double x, double y) {
        int dx = 0, dy = 0;
        device(x, y, dx, dy);
        selection->deselectAt(dx, dy);
    }
    ScreenSelection::Counts counts(int* common = nullptr) {
        ScreenSelection::Counts c;
        const int set = selection->describeSelection(c);
        if (common)
            *common = set;
        return c;
    }
    int selectedCount() {
        const ScreenSelection::Counts c = counts();
        return c.images + c.imageMasks + c.shadings + c.paths + c.texts;
    }

    fptest::TempDir dir;
    fs::path file = dir.path() / "screen.pdf";
    std::unique_ptr<HostView> view;
    AVPageView pageView = nullptr;
    AnyInfo info;
    std::unique_ptr<PDFTool> tool;
    std::unique_ptr<ScreenSelection> selection;
};

} // namespace

TEST(ScreenSelection, ClicksBesideAHairlineAndOnStackedObjects) {
    WINDOWTEST_NEED_HOST();
    ScreenDoc doc;
    ASSERT_NE(doc.pageView, nullptr);
    ASSERT_TRUE(doc.selection->loadPage(doc.pageView));
    EXPECT_EQ(doc.selectedCount(), 0);
    struct Beside {
        double millimetres;
        bool selected;
    };
    // Within half the line width plus half a millimetre.
    const Beside cases[] = {{0, true}, {0.4, true}, {-0.4, true}, {0.6, false}, {-0.6, false}};
    for (const Beside& c : cases) {
        SCOPED_TRACE(c.millimetres);
        doc.click(300 + c.millimetres * kMillimetre, 550);
        EXPECT_EQ(doc.counts().paths, c.selected ? 1 : 0);
    }
    // Shift adds, Ctrl takes away.
    doc.click(75, 75);
    doc.click(175, 75, ScreenSelection::SelectionChange::Added);
    ScreenSelection::Counts c = doc.counts();
    EXPECT_EQ(c.paths, 1);
    EXPECT_EQ(c.images, 1);
    doc.unclick(75, 75);
    c = doc.counts();
    EXPECT_EQ(c.paths, 0);
    EXPECT_EQ(c.images, 1);
    // A click inside the stroked outline (not on its line) misses it; on the line hits it.
    doc.click(80, 530);
    EXPECT_EQ(doc.selectedCount(), 0);
    doc.click(50, 530);
    EXPECT_EQ(doc.counts().paths, 1);

    // Ctrl+Shift on the stacked squares goes from the top one to the one below and round.
    double box[4] = {};
    doc.click(450, 450);
    ASSERT_EQ(doc.selection->page()->getSelectionBBox(box, PDFLayerList::ClipBoxes::Applied), 1);
    EXPECT_NEAR(box[0], 420, 0.5);
    doc.click(450, 450, ScreenSelection::SelectionChange::Added,
              ScreenSelection::HitObject::UnderSelected);
    ASSERT_EQ(doc.selection->page()->getSelectionBBox(box, PDFLayerList::ClipBoxes::Applied), 1);
    EXPECT_NEAR(box[0], 400, 0.5);
    doc.click(450, 450, ScreenSelection::SelectionChange::Added,
              ScreenSelection::HitObject::UnderSelected);
    ASSERT_EQ(doc.selection->page()->getSelectionBBox(box, PDFLayerList::ClipBoxes::Applied), 1);
    EXPECT_NEAR(box[0], 420, 0.5);

    // A rectangle takes what lies inside it; replace drops the rest.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    doc.device(40, 40, x0, y0);
    doc.device(310, 110, x1, y1);
    doc.selection->selectInRect(AVDevRect{x0, y1, x1, y0},
                                ScreenSelection::SelectionChange::Replaced);
    c = doc.counts();
    EXPECT_EQ(c.paths, 1);
    EXPECT_EQ(c.images, 2);
    doc.device(140, 40, x0, y0);
    doc.device(210, 110, x1, y1);
    doc.selection->deselectInRect(AVDevRect{x0, y1, x1, y0});
    EXPECT_EQ(doc.counts().images, 1);
    doc.selection->deselectAll();
    EXPECT_EQ(doc.selectedCount(), 0);
    doc.selection->invertSelection();
    EXPECT_EQ(doc.counts().images, 2);
    EXPECT_EQ(doc.counts().shadings, 1);
    doc.selection->drawSelection();
    doc.selection->invalidateSelection(ViewRedraw::Now);
}

TEST(ScreenSelection, SameColourAndSameKind) {
    WINDOWTEST_NEED_HOST();
    ScreenDoc doc;
    ASSERT_NE(doc.pageView, nullptr);
    ASSERT_TRUE(doc.selection->loadPage(doc.pageView));
    // Only a stroke colour is set on the outline: the square filled with it joins.
    doc.click(50, 530);
    ASSERT_EQ(doc.counts().paths, 1);
    doc.selection->selectSameColour();
    double box[4] = {};
    EXPECT_EQ(doc.selection->page()->getSelectionBBox(box, PDFLayerList::ClipBoxes::Applied), 2);
    EXPECT_EQ(doc.counts().paths, 2);
    EXPECT_NEAR(box[1], 50, 1.5);
    // An image XObject brings the inline image along.
    doc.click(175, 75);
    ASSERT_EQ(doc.counts().images, 1);
    doc.selection->selectSameKind();
    const ScreenSelection::Counts c = doc.counts();
    EXPECT_EQ(c.images, 2);
    EXPECT_EQ(c.paths, 0);
}

TEST(ScreenSelection, AppliedSetsAreDescribedReusedAndSelectable) {
    WINDOWTEST_NEED_HOST();
    ScreenDoc doc;
    ASSERT_NE(doc.pageView, nullptr);
    ASSERT_TRUE(doc.selection->loadPage(doc.pageView));
    int common = 99;
    doc.click(75, 75);
    doc.counts(&common);
    EXPECT_EQ(common, -1); // no halftone
    doc.selection->deselectAll();
    doc.counts(&common);
    EXPECT_EQ(common, -1); // nothing selected

    doc.click(75, 75);
    doc.click(175, 75, ScreenSelection::SelectionChange::Added);
    EXPECT_EQ(doc.selection->applyParameterSet(0), 2);
    EXPECT_TRUE(doc.selection->changed());
    doc.counts(&common);
    EXPECT_EQ(common, 0);
    // The second object set the same way reuses the halftone made the first time.
    doc.click(275, 75);
    EXPECT_EQ(doc.selection->applyParameterSet(0), 1);
    EXPECT_EQ(doc.selection->halftoneCount(), 1);
    doc.click(450, 450);
    EXPECT_EQ(doc.selection->applyParameterSet(1), 1);
    EXPECT_EQ(doc.selection->halftoneCount(), 2);
    doc.click(175, 75, ScreenSelection::SelectionChange::Added);
    doc.counts(&common);
    EXPECT_EQ(common, -2); // two different halftones

    // Selecting by set finds the three objects of set 0.
    doc.selection->selectByParameterSet(0);
    ScreenSelection::Counts c = doc.counts(&common);
    EXPECT_EQ(c.paths + c.images, 3);
    EXPECT_EQ(common, 0);

    // Until the page is written back the document is as it was.
    EXPECT_TRUE(doc.selection->changed());
    ASSERT_TRUE(doc.selection->writePage());
    EXPECT_FALSE(doc.selection->changed());
    // In the saved file each object painted with set 0 draws under one type-5 halftone.
    const fs::path saved = doc.dir.path() / "saved.pdf";
    doc.view->saveCopy(saved);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", saved.string()}).exitCode, 0);
    const std::string halftones = settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
states = page.Resources.get('/ExtGState', {})
seen = {}
for name, gs in states.items():
    ht = gs.get('/HT')
    if isinstance(ht, pikepdf.Dictionary) and ht.get('/HalftoneType') == 5:
        seen.setdefault(ht.objgen, 0)
        seen[ht.objgen] += 1
print(len(seen))
)",
                                                          {saved.string()});
    EXPECT_EQ(halftones, "2\n");
    // Reloading the saved page: the halftones read back as their sets.
    ASSERT_TRUE(doc.selection->loadPage(doc.pageView));
    doc.click(275, 75);
    doc.counts(&common);
    EXPECT_EQ(common, 0);
    doc.click(450, 450);
    doc.counts(&common);
    EXPECT_EQ(common, 1);
    // An index outside the sets takes the halftone away.
    EXPECT_EQ(doc.selection->applyParameterSet(7), 1);
    doc.counts(&common);
    EXPECT_EQ(common, -1);
}

// The selection's outline is drawn into the view's own shown image: green on the selected
// object's box, nothing where no object is selected.
TEST(ScreenSelection, TheSelectionIsOutlinedInGreenInTheView) {
    WINDOWTEST_NEED_HOST();
    ScreenDoc doc;
    ASSERT_NE(doc.pageView, nullptr);
    AVPageViewZoomTo(doc.pageView, AVZoomNoVary, 1 << 16);
    fptest::pumpWindows();
    ASSERT_TRUE(doc.selection->loadPage(doc.pageView));
    cairo_surface_t* shown = fphost::PageView::from(doc.pageView).shownImage();
    ASSERT_NE(shown, nullptr);
    auto pixel = [&](int x, int y) {
        cairo_surface_flush(shown);
        const int stride = cairo_image_surface_get_stride(shown);
        const unsigned char* data = cairo_image_surface_get_data(shown);
        uint32_t v = 0;
        std::memcpy(&v, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
        return v & 0xFFFFFF;
    };
    // The stroked outline's box: 49 to 111 across, 499 to 561 up (its line is 2 points wide).
    int left = 0, top = 0, right = 0, bottom = 0;
    doc.device(49, 561, left, top);
    doc.device(111, 499, right, bottom);
    const int middle = (top + bottom) / 2;
    ASSERT_GT(cairo_image_surface_get_width(shown), right);
    ASSERT_GT(cairo_image_surface_get_height(shown), bottom);
    EXPECT_NE(pixel(left, middle), 0x00FF00u);
    doc.click(50, 530);
    ASSERT_EQ(doc.counts().paths, 1);
    bool green = false;
    for (int dx = -1; dx <= 1; ++dx)
        green = green || pixel(left + dx, middle) == 0x00FF00u;
    EXPECT_TRUE(green);
    // Inside the box the page stays as it was drawn.
    EXPECT_NE(pixel((left + right) / 2, middle), 0x00FF00u);
}

namespace {

// The screen-edit panel's keys: Ctrl deselects, Shift adds, Ctrl and Shift cycle.
ASBool screenClickProc(AVPageView, AVDevCoord x, AVDevCoord y, AVFlagBits16 flags, ASInt16,
                       void* data) {
    auto* selection = static_cast<ScreenSelection*>(data);
    const bool shift = (flags & AV_SHIFT) != 0, ctrl = (flags & AV_CONTROL) != 0;
    if (ctrl && !shift)
        selection->deselectAt(x, y);
    else
        selection->selectAt(x, y,
                            shift ? ScreenSelection::SelectionChange::Added
                                  : ScreenSelection::SelectionChange::Replaced,
                            ctrl && shift ? ScreenSelection::HitObject::UnderSelected
                                          : ScreenSelection::HitObject::Top);
    return true;
}

} // namespace

// Mouse events played into the host's page view reach the selection with the view's own device
// points.
TEST(ScreenSelection, MouseClicksInThePageViewSelectBesideAHairline) {
    WINDOWTEST_NEED_HOST();
    ScreenDoc doc;
    ASSERT_NE(doc.pageView, nullptr);
    gtk_window_resize(GTK_WINDOW(doc.view->view()->window), 1500, 1100);
    GtkWidget* area = fphost::PageView::from(doc.pageView).area();
    ASSERT_TRUE(fphost::iterateUntil([&] {
        AVDevRect a;
        AVPageViewGetAperture(doc.pageView, &a);
        return gtk_widget_get_mapped(area) && !g_main_context_pending(nullptr) &&
               a.bottom - a.top > 900;
    }));
    ASSERT_TRUE(doc.selection->loadPage(doc.pageView));
    ASCallback click = ASCallbackCreateProto(&screenClickProc);
    AVAppRegisterForPageViewClicks(click, doc.selection.get());
    auto play = [&](double x, double y, const char* mods) {
        int dx = 0, dy = 0;
        doc.device(x, y, dx, dy);
        std::vector<std::pair<std::string, fphost::ScriptEvent>> parsed;
        std::string error;
        const std::string line = "click " + std::to_string(dx) + " " + std::to_string(dy) +
                                 (*mods ? " " : "") + mods + "\n";
        ASSERT_TRUE(fphost::parseScript(line, parsed, error)) << error;
        std::vector<fphost::ScriptEvent> events;
        for (auto& [kind, e] : parsed)
            events.push_back(e);
        fphost::playEvents(doc.pageView, events);
    };
    const double hairline = 300, outline = 50; // x of the hairline and of the outline's edge
    struct Case {
        const char* what;
        double x;
        const char* mods;
        int paths; // selected afterwards
    };
    const Case cases[] = {
        {"0.4 mm right of the hairline", hairline + 0.4 * kMillimetre, "", 1},
        {"0.6 mm right of it", hairline + 0.6 * kMillimetre, "", 0},
        {"0.4 mm left of it", hairline - 0.4 * kMillimetre, "", 1},
        {"Ctrl takes it away", hairline + 0.4 * kMillimetre, "ctrl", 0},
        {"selected again", hairline + 0.4 * kMillimetre, "", 1},
        {"Shift adds the outline", outline, "shift", 2},
        {"Ctrl takes the outline away", outline, "ctrl", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play(c.x, 555, c.mods);
        EXPECT_EQ(doc.counts().paths, c.paths);
    }
    AVAppUnregisterForPageViewClicks(click, doc.selection.get());
}

// Objects inside a form are hit one by one, and the halftone reaches them there.
TEST(ScreenSelection, ObjectsInsideAFormAreSelectedAndScreened) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path file = dir.path() / "form.pdf";
    ASSERT_TRUE(settingstest::runReportLab(R"(
c.beginForm('squares')
c.setFillColorRGB(1, 0, 0)
c.rect(100, 100, 50, 50, stroke=0, fill=1)
c.setFillColorRGB(0, 0, 1)
c.rect(200, 100, 50, 50, stroke=0, fill=1)
c.endForm()
c.doForm('squares')
c.showPage()
)",
                                           file));
    HostView view(file);
    ASSERT_NE(view.view(), nullptr);
    AVPageView pageView = AVDocGetPageView(view.view());
    AVPageViewZoomTo(pageView, AVZoomNoVary, 1 << 16);
    AnyInfo info;
    PDFTool tool(view.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    ScreenSelection selection(&tool);
    selection.addParameterSet(
        ScreeningParams(ScreeningParams::Modulation::AM, "KRVS Classic", "Round", 60, 150, 0, 0),
        nullptr);
    ASSERT_TRUE(selection.loadPage(pageView));
    auto click = [&](double x, double y, ScreenSelection::SelectionChange replace) {
        const ASFixedPoint p{static_cast<ASFixed>(x * 65536), static_cast<ASFixed>(y * 65536)};
        AVDevCoord h = 0, v = 0;
        AVPageViewPointToDevice(pageView, &p, &h, &v);
        selection.selectAt(h, v, replace, ScreenSelection::HitObject::Top);
    };
    ScreenSelection::Counts c;
    click(125, 125, ScreenSelection::SelectionChange::Replaced);
    selection.describeSelection(c);
    EXPECT_EQ(c.paths, 1);
    click(225, 125, ScreenSelection::SelectionChange::Added);
    selection.describeSelection(c);
    EXPECT_EQ(c.paths, 2);
    click(175, 125, ScreenSelection::SelectionChange::Replaced); // between the squares: nothing
    selection.describeSelection(c);
    EXPECT_EQ(c.paths, 0);
    click(125, 125, ScreenSelection::SelectionChange::Replaced);
    EXPECT_GT(selection.applyParameterSet(0), 0);
    EXPECT_EQ(selection.describeSelection(c), 0);
    ASSERT_TRUE(selection.writePage());
    const fs::path saved = dir.path() / "saved.pdf";
    view.saveCopy(saved);
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", saved.string()}).exitCode, 0);
    // The type-5 halftone is reached from the page's content, through the form.
    const std::string found = settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
def states(resources, out):
    for _, gs in resources.get('/ExtGState', {}).items():
        ht = gs.get('/HT')
        if isinstance(ht, pikepdf.Dictionary) and ht.get('/HalftoneType') == 5:
            out.add(ht.objgen)
    for _, x in resources.get('/XObject', {}).items():
        if x.get('/Subtype') == '/Form' and '/Resources' in x:
            states(x.Resources, out)
seen = set()
states(pdf.pages[0].Resources, seen)
print(len(seen))
)",
                                                      {saved.string()});
    EXPECT_EQ(found, "1\n");
}

TEST(ScreenSelection, APageThatDoesNotInterpretLeavesNoPageAndOneError) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path good = dir.path() / "good.pdf";
    ASSERT_TRUE(settingstest::makeNumberedPages(good, 1));
    // An inline image whose data never ends.
    const fs::path bad = dir.path() / "bad.pdf";
    ASSERT_FALSE(settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
pdf.pages[0].Contents = pdf.make_stream(b'q BI /W 4 /H 4 /BPC 8 /CS /G ID ' + bytes(3))
pdf.save(sys.argv[2])
print('ok')
)",
                                         {good.string(), bad.string()})
                     .empty());
    HostView view(bad);
    ASSERT_NE(view.view(), nullptr);
    AnyInfo info;
    PDFTool tool(view.pd(), FilePath(), &info, nullptr, nullptr, FilePath());
    ScreenSelection selection(&tool);
    EXPECT_FALSE(selection.loadPage(AVDocGetPageView(view.view())));
    EXPECT_EQ(selection.page(), nullptr);
    EXPECT_EQ(selection.pageView(), nullptr);
    ASSERT_EQ(info.count(), 1);
    int severity = -1;
    uint16_t code = 0;
    info.getMessage(0, &severity, &code);
    EXPECT_EQ(code, 200);
    EXPECT_EQ(severity, kInfoError);
    // Nothing loaded: nothing to apply or describe.
    EXPECT_EQ(selection.applyParameterSet(0), 0);
    ScreenSelection::Counts c;
    EXPECT_EQ(selection.describeSelection(c), -1);
}
