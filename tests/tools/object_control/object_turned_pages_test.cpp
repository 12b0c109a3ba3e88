// The object editor over pages a view must show upright (tests/support/turned_pages.py: /Rotate
// 90 and 270, a MediaBox off the origin, a page as drawn), in the host's page view: opening it on
// each page, selecting there and closing it changes nothing (no unsaved mark, a saved copy holds
// the input's objects by qpdf), the panel's positions are the upright page's; the first change of
// a turned page (a drag in the view, a typed position) puts the object where the view put it on
// an upright page of the size shown (mutool's drawing read with numpy, pdfinfo), undo gives the
// input back under qpdf and redo the change; a copy from a turned page pastes upright.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "obj_window_support.h"
#include "settings/layer_data.h"
#include "tools/object_control/dlg_object_ctrl.h"

using namespace objwin;

namespace {

using fptest::sameObjects;
using fptest::supportScript;

// The boxes of the red and the blue block in mutool's drawing of the page at 72 dpi, in page
// points of the drawn (upright) page, y upwards: x0 y0 x1 y1 each, then the drawing's size.
struct Blocks {
    double red[4] = {0, 0, 0, 0};
    double blue[4] = {0, 0, 0, 0};
    int width = 0, height = 0;
};

Blocks drawnBlocks(const fs::path& pdf, int page = 1) {
    const std::string out = settingstest::runPython(
        R"(
import sys, subprocess, tempfile, os
import numpy as np
from PIL import Image
with tempfile.TemporaryDirectory() as d:
    png = os.path.join(d, 'p.png')
    subprocess.run(['mutool', 'draw', '-q', '-r', '72', '-o', png, sys.argv[1], sys.argv[2]],
                   check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    a = np.asarray(Image.open(png).convert('RGB'), dtype=np.int16)
h, w = a.shape[:2]
def box(mask):
    rows, cols = np.nonzero(mask)
    if len(rows) == 0:
        return '0 0 0 0'
    return '%d %d %d %d' % (cols.min(), h - rows.max() - 1, cols.max() + 1, h - rows.min())
r, g, b = a[:, :, 0], a[:, :, 1], a[:, :, 2]
print(box((r > 180) & (g < 80) & (b < 80)), box((b > 180) & (r < 80) & (g < 80)), w, h)
)",
        {pdf.string(), std::to_string(page)});
    Blocks d;
    std::istringstream in(out);
    for (double& v : d.red)
        in >> v;
    for (double& v : d.blue)
        in >> v;
    in >> d.width >> d.height;
    return d;
}

void expectBox(const double got[4], const double want[4], const char* what) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], 1.5) << what << " side " << i;
}

// pdfinfo's size and turn of the page: "400 x 300 pts" and "0".
std::pair<std::string, std::string> pageSize(const fs::path& pdf, int page = 1) {
    const std::string n = std::to_string(page);
    const auto r = fptest::runProgram({"pdfinfo", "-f", n, "-l", n, pdf.string()});
    std::string size, rot;
    std::istringstream in(r.out);
    const std::string head = "Page    " + n;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(head + " size:", 0) == 0)
            size = line.substr(line.find(':') + 1);
        if (line.rfind(head + " rot:", 0) == 0)
            rot = line.substr(line.find(':') + 1);
    }
    auto trim = [](std::string s) {
        s.erase(0, s.find_first_not_of(' '));
        return s.substr(0, s.find(" (")); // the paper name some sizes carry
    };
    return {trim(size), trim(rot)};
}

// The red block's middle on each page, in that page's own space (page 3's drawing moved with
// its MediaBox), and its box on the page as the view shows it (upright), y upwards.
struct Turned {
    double middle[2];
    double upright[4];
    double crop[4]; // the upright page's crop box
};
const Turned kPages[4] = {
    {{50, 40}, {20, 220, 60, 280}, {0, 0, 400, 300}}, // /Rotate 90: (x, y) shows at (y, 300 - x)
    {{50, 40}, {340, 20, 380, 80}, {0, 0, 400, 300}}, // /Rotate 270: at (400 - y, x)
    {{100, 120}, {70, 100, 130, 140}, {50, 80, 350, 480}}, // off the origin, not turned
    {{50, 40}, {20, 20, 80, 60}, {0, 0, 300, 400}},
};

class ObjectTurnedPages : public ObjectView {
public:
    using ObjectView::device;

protected:
    std::string script() const override {
        // The shared maker of turned pages, its own word kept off the setup's output.
        return "import contextlib, io, runpy, sys\n"
               "with contextlib.redirect_stdout(io.StringIO()):\n"
               "    runpy.run_path(" +
               std::string("'") + supportScript("turned_pages.py").string() +
               "', run_name='__main__')\n";
    }
    Drawn drawnBy() const override { return Drawn::ByPython; }

    void goTo(int page) {
        AVPageViewGoTo(pv, page);
        fptest::pumpWindows();
        ASSERT_EQ(host->data()->GetCurrentPage(), page);
        ASSERT_NE(host->data()->page(), nullptr);
    }
    void selectRed(int page) {
        const double* m = kPages[page].middle;
        play(at("click", m[0], m[1]));
        ASSERT_EQ(host->data()->selectedCount(), 1);
    }
    bool unsaved() const { return (PDDocGetFlags(AVDocGetPDDoc(doc)) & PDDocNeedsSave) != 0; }
    void undoAll() {
        while (DlgObjectCtrl::CanUndo(host->panel))
            DlgObjectCtrl::CmdUndo(host->panel);
    }
};

} // namespace

TEST_F(ObjectTurnedPages, OpenedOnEveryPageAndClosedTheDocumentStaysAsItWas) {
    LayerData* data = host->data();
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        goTo(page);
        // The click finds the object where the view shows it; the panel tells the upright
        // page's position and size.
        selectRed(page);
        double x, y, w, h;
        ASSERT_TRUE(data->GetSelectionPlacement(&x, &y, &w, &h));
        const double* b = kPages[page].upright;
        const double* c = kPages[page].crop;
        EXPECT_NEAR(data->ToPoints(x), b[0] - c[0], 0.05);
        EXPECT_NEAR(data->ToPoints(y), b[1] - c[1], 0.05);
        EXPECT_NEAR(data->ToPoints(w), b[2] - b[0], 0.05);
        EXPECT_NEAR(data->ToPoints(h), b[3] - b[1], 0.05);
        double box[4];
        ASSERT_TRUE(data->GetReferenceBox(box));
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(box[i], c[i], 0.01) << i;
        // A copy is no change of the page either.
        DlgObjectCtrl::CmdCopy(host->panel);
        EXPECT_TRUE(DlgObjectCtrl::CanPaste(host->panel));
        EXPECT_FALSE(DlgObjectCtrl::CanUndo(host->panel));
        EXPECT_FALSE(unsaved());
    }
    host.reset();
    fptest::pumpWindows();
    EXPECT_FALSE(unsaved());
    EXPECT_EQ(sameObjects(setup->file, saved("viewed.pdf")), "same\n");
}

TEST_F(ObjectTurnedPages, ADragOnATurnedPageLandsWhereTheViewPutsItAndUndoGivesThePageBack) {
    goTo(0);
    selectRed(0);
    // 60 pixels right and 30 down at zoom 1: 60 points right and 30 down on the upright page.
    const auto [px, py] = device(kPages[0].middle[0], kPages[0].middle[1]);
    play("drag " + std::to_string(px) + " " + std::to_string(py) + " " + std::to_string(px + 60) +
         " " + std::to_string(py + 30) + " 6\n");
    ASSERT_TRUE(DlgObjectCtrl::CanUndo(host->panel));
    EXPECT_TRUE(unsaved());
    const fs::path moved = saved("moved.pdf");
    EXPECT_EQ(pageSize(moved), std::make_pair(std::string("400 x 300 pts"), std::string("0")));
    const Blocks d = drawnBlocks(moved);
    EXPECT_EQ(d.width, 400);
    EXPECT_EQ(d.height, 300);
    const double red[4] = {80, 190, 120, 250};
    const double blue[4] = {320, 20, 380, 100}; // (200, 320)-(280, 380) shown upright
    expectBox(d.red, red, "red");
    expectBox(d.blue, blue, "blue");
    // The selection follows the turn: a second move goes on from where the first ended.
    const auto [qx, qy] = device(100, 220);
    play("drag " + std::to_string(qx) + " " + std::to_string(qy) + " " + std::to_string(qx - 20) +
         " " + std::to_string(qy) + " 6\n");
    const double again[4] = {60, 190, 100, 250};
    expectBox(drawnBlocks(saved("moved2.pdf")).red, again, "red moved twice");

    undoAll();
    EXPECT_FALSE(DlgObjectCtrl::CanUndo(host->panel));
    EXPECT_EQ(sameObjects(setup->file, saved("undone.pdf")), "same\n");
    // The view shows the page turned again, and redo turns it upright with the moves.
    const auto [rx, ry] = device(kPages[0].middle[0], kPages[0].middle[1]);
    EXPECT_EQ(std::make_pair(rx, ry), std::make_pair(px, py));
    while (DlgObjectCtrl::CanRedo(host->panel))
        DlgObjectCtrl::CmdRedo(host->panel);
    const fs::path redone = saved("redone.pdf");
    EXPECT_EQ(pageSize(redone).second, "0");
    expectBox(drawnBlocks(redone).red, again, "red redone");
}

TEST_F(ObjectTurnedPages, TypedPlacesAreTheUprightPagesAndACopyPastesUpright) {
    LayerData* data = host->data();
    goTo(1); // /Rotate 270
    selectRed(1);
    // To 100, 150 from the crop box's lower left, 40 by 60 as shown.
    ASSERT_TRUE(data->PlaceSelection(data->FromPoints(100), data->FromPoints(150),
                                     data->FromPoints(40), data->FromPoints(60)));
    const fs::path placed = saved("placed.pdf");
    EXPECT_EQ(pageSize(placed, 2), std::make_pair(std::string("400 x 300 pts"), std::string("0")));
    const double red[4] = {100, 150, 140, 210};
    expectBox(drawnBlocks(placed, 2).red, red, "placed");
    double x, y, w, h;
    ASSERT_TRUE(data->GetSelectionPlacement(&x, &y, &w, &h));
    EXPECT_NEAR(data->ToPoints(x), 100, 0.05);
    EXPECT_NEAR(data->ToPoints(h), 60, 0.05);
    undoAll();
    EXPECT_EQ(sameObjects(setup->file, saved("unplaced.pdf")), "same\n");

    // Copied from the page at /Rotate 90, pasted on the page as drawn: upright, 40 wide and 60
    // high, in the middle of the other page's trim (the two differ in shape).
    goTo(0);
    selectRed(0);
    DlgObjectCtrl::CmdCopy(host->panel);
    goTo(3);
    DlgObjectCtrl::CmdPaste(host->panel);
    const fs::path pasted = saved("pasted.pdf");
    const Blocks d = drawnBlocks(pasted, 4);
    EXPECT_EQ(d.width, 300);
    EXPECT_EQ(d.height, 400);
    // The page's own red block stays; the pasted one is the only red outside it.
    const double both[4] = {20, 20, 170, 230};
    expectBox(d.red, both, "both reds");
}

// Every kind of change the editor makes, each as the first change of the page at /Rotate 90
// with the red block selected: the page is turned upright once, the drawing outside the place
// of the change stays as the view showed it (pdftoppm, numpy), the change shows inside it, and
// undo gives the input back under qpdf.
TEST_F(ObjectTurnedPages, EveryChangeTurnsThePageOnceAndUndoGivesItBack) {
    using Change = bool (*)(LayerData & data, const ObjectTurnedPages& view);
    struct Case {
        const char* name;
        Change change;
        Box where;    // the place of the change on the upright page
        bool visible; // whether it shows there
    };
    const Box red{20, 220, 60, 280};
    const Case cases[] = {
        {"fill colour",
         [](LayerData& d, const ObjectTurnedPages&) {
             const double blue[3] = {0, 0, 1};
             return d.SetFillValues(blue);
         },
         red, true},
        {"scale",
         [](LayerData& d, const ObjectTurnedPages&) { return d.ScaleSelection(2, 1); },
         {20, 220, 100, 280},
         true},
        {"rotation",
         [](LayerData& d, const ObjectTurnedPages&) { return d.RotateSelection(90); },
         {0, 200, 60, 280},
         true},
        {"mirror",
         [](LayerData& d, const ObjectTurnedPages&) {
             return d.MirrorSelection(LayerData::Mirror::Horizontally);
         },
         red, false},
        {"transparency",
         [](LayerData& d, const ObjectTurnedPages&) { return d.SetTransparency(0.5, 0.5, 0); }, red,
         true},
        {"delete", [](LayerData& d, const ObjectTurnedPages&) { return d.DeleteSelection(); }, red,
         true},
        {"duplicate", [](LayerData& d, const ObjectTurnedPages&) { return d.DuplicateSelection(); },
         red, false},
        {"send to back",
         [](LayerData& d, const ObjectTurnedPages&) {
             return d.ArrangeSelection(LayerData::Towards::Bottom,
                                       LayerData::ArrangeStep::ToTheEnd);
         },
         red, false},
        {"new rectangle",
         [](LayerData& d, const ObjectTurnedPages& v) {
             // Dragged from the upright page's (150, 100) to (250, 150): the page's own
             // (200, 150) and (150, 250).
             const auto [x0, y0] = v.device(200, 150);
             const auto [x1, y1] = v.device(150, 250);
             return d.CreateRectangle(x0, y0, x1, y1);
         },
         {150, 100, 250, 150},
         true},
    };
    LayerData* data = host->data();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        goTo(0);
        selectRed(0);
        EXPECT_TRUE(c.change(*data, *this));
        const fs::path changed = saved("changed.pdf");
        EXPECT_EQ(pageSize(changed),
                  std::make_pair(std::string("400 x 300 pts"), std::string("0")));
        const auto [outside, inside] = compareRenders(setup->file, changed, {c.where});
        EXPECT_EQ(outside, 0);
        if (c.visible)
            EXPECT_GT(inside, 0);
        undoAll();
        EXPECT_EQ(sameObjects(setup->file, saved("undone.pdf")), "same\n");
    }
}

// A path clicked into the view of the page at /Rotate 90 and applied with Enter, the page's
// first change (whose turn tells the panel that pages change while the edit ends): the path
// stands where it was clicked on the upright page, and undo turns the page back without it.
TEST_F(ObjectTurnedPages, APathClickedOnATurnedPageStandsWhereItWasClicked) {
    goTo(0);
    play(at("click", 290, 390)); // nothing there: no selection
    ASSERT_EQ(host->data()->selectedCount(), 0);
    ASSERT_TRUE(DlgObjectCtrl::CanCreatePath(host->panel));
    DlgObjectCtrl::CmdCreatePath(host->panel);
    ASSERT_NE(host->data()->polygonEditor(), nullptr);
    // The page's own (150, 200), (150, 300), (100, 300): the upright page's (200, 150),
    // (300, 150), (300, 200); closed on its first point.
    play(at("click", 150, 200) + at("click", 150, 300) + at("click", 100, 300) +
         at("click", 150, 200));
    play("key enter\n");
    EXPECT_EQ(host->data()->polygonEditor(), nullptr);
    const fs::path made = saved("path.pdf");
    EXPECT_EQ(pageSize(made), std::make_pair(std::string("400 x 300 pts"), std::string("0")));
    const auto [outside, inside] = compareRenders(setup->file, made, {{200, 150, 300, 200}});
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 0);
    // Undo turns the page back and takes the path away.
    undoAll();
    const fs::path unmade = saved("unmade.pdf");
    EXPECT_EQ(pageSize(unmade), std::make_pair(std::string("300 x 400 pts"), std::string("90")));
    EXPECT_EQ(compareRenders(setup->file, unmade, {}).first, 0);
    EXPECT_EQ(sameObjects(setup->file, unmade), "same\n");
}
