// The object editor leaves the document as it was until a real change, in each state a page can
// be in when the editor opens: a page without Resources, a document in the low-resolution view,
// a page shown as a wire frame, and a save while a path is being edited. Opening the editor,
// selecting and closing it leaves no unsaved mark and a saved copy with the input's objects
// (same_objects.py over qpdf --json); the first change reaches the page (mutool draw read with
// numpy), and undo gives the objects back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "obj_window_support.h"
#include "settings/alt_view_switch.h"
#include "settings/layer_data.h"
#include "tools/object_control/dlg_object_ctrl.h"

using namespace objwin;

namespace {

using fptest::sameObjects;

// The mean colour (0..255 each) of mutool's drawing of page 1 at 72 dpi over a box in page
// points (y upwards): "r g b".
std::string meanColour(const fs::path& pdf, const Box& b) {
    std::string out = settingstest::runPython(
        R"(
import sys, subprocess, tempfile, os
import numpy as np
from PIL import Image
with tempfile.TemporaryDirectory() as d:
    png = os.path.join(d, 'p.png')
    subprocess.run(['mutool', 'draw', '-q', '-r', '72', '-o', png, sys.argv[1], '1'],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    a = np.asarray(Image.open(png).convert('RGB'), dtype=np.float64)
h = a.shape[0]
x0, y0, x1, y1 = (int(v) for v in sys.argv[2:6])
m = a[h - y1:h - y0, x0:x1].reshape(-1, 3).mean(axis=0)
print('%d %d %d' % tuple(round(v) for v in m))
)",
        {pdf.string(), std::to_string(int(b.x0)), std::to_string(int(b.y0)),
         std::to_string(int(b.x1)), std::to_string(int(b.y1))});
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// What the page's /Contents is in the saved file, by pikepdf: "stream" or "array N".
std::string contentsKind(const fs::path& pdf) {
    return settingstest::runPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
c = pdf.pages[0].obj.Contents
print('array %d' % len(c) if isinstance(c, pikepdf.Array) else 'stream')
)",
                                   {pdf.string()});
}

// A 400 x 300 page made by pikepdf with a red block (20, 20)-(100, 80) and a blue one
// (200, 150)-(300, 250) and no /Resources at all (its content needs none).
const char* const kBarePage = R"(
import sys, pikepdf
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(400, 300))
page = pdf.pages[0].obj
if '/Resources' in page:
    del page['/Resources']
page.Contents = pdf.make_stream(b'1 0 0 rg 20 20 80 60 re f\n0 0 1 rg 200 150 100 100 re f\n')
assert '/Resources' not in pdf.Root.Pages
pdf.save(sys.argv[1], static_id=True)
)";

// The same blocks with a 64 x 64 green image at (120, 100)-(180, 160) that carries a 4 x 4
// gray view alternate (pikepdf), for the low-resolution view.
const char* const kImagePage = R"(
import sys, zlib, pikepdf
from PIL import Image
from reportlab.lib.utils import ImageReader
from reportlab.pdfgen import canvas
out = sys.argv[1]
c = canvas.Canvas(out, pagesize=(400, 300), invariant=1)
c.setFillColorRGB(1, 0, 0)
c.rect(20, 20, 80, 60, stroke=0, fill=1)
c.drawImage(ImageReader(Image.new('RGB', (64, 64), (0, 160, 0))), 120, 100, 60, 60)
c.setFillColorRGB(0, 0, 1)
c.rect(200, 150, 100, 100, stroke=0, fill=1)
c.showPage()
c.save()
pdf = pikepdf.open(out, allow_overwriting_input=True)
for name, image in pdf.pages[0].images.items():
    small = pikepdf.Stream(pdf, zlib.compress(bytes([128]) * 48))
    small.Type = pikepdf.Name.XObject
    small.Subtype = pikepdf.Name.Image
    small.Width = 4
    small.Height = 4
    small.ColorSpace = pikepdf.Name.DeviceRGB
    small.BitsPerComponent = 8
    small.Filter = pikepdf.Name.FlateDecode
    image.KRVS_ViewAlternate = pdf.make_indirect(small)
pdf.save(out)
)";

class ObjectKept : public ObjectView {
protected:
    std::string script() const override { return kBarePage; }
    Drawn drawnBy() const override { return Drawn::ByPython; }

    bool unsaved() const { return (PDDocGetFlags(AVDocGetPDDoc(doc)) & PDDocNeedsSave) != 0; }
    void undoAll() {
        while (DlgObjectCtrl::CanUndo(host->panel))
            DlgObjectCtrl::CmdUndo(host->panel);
    }
    void selectRed() {
        play(at("click", 60, 50));
        ASSERT_EQ(host->data()->selectedCount(), 1);
    }
    // Closes the editor and opens it again on the document as it now is.
    void reopen() {
        host.reset();
        fptest::pumpWindows();
        host = std::make_unique<ObjPageHost>(&setup->run);
        ASSERT_NE(host->data()->page(), nullptr);
    }
    // The red block's drag 100 points right, a real change of the page.
    void dragRed() {
        const auto [px, py] = device(60, 50);
        play("drag " + std::to_string(px) + " " + std::to_string(py) + " " +
             std::to_string(px + 100) + " " + std::to_string(py) + " 6\n");
        ASSERT_TRUE(DlgObjectCtrl::CanUndo(host->panel));
    }
};

class ObjectKeptImages : public ObjectKept {
protected:
    std::string script() const override { return kImagePage; }
};

} // namespace

TEST_F(ObjectKept, APageWithoutResourcesGetsNoneUntilAChangeNeedsThem) {
    selectRed();
    DlgObjectCtrl::CmdCopy(host->panel);
    host.reset();
    fptest::pumpWindows();
    EXPECT_FALSE(unsaved());
    EXPECT_EQ(sameObjects(setup->file, saved("viewed.pdf")), "same\n");

    // Half transparent: the page needs an ExtGState, and so Resources of its own.
    reopen();
    selectRed();
    ASSERT_TRUE(host->data()->SetTransparency(0.5, 0.5, 0));
    ASSERT_TRUE(DlgObjectCtrl::CanUndo(host->panel));
    const fs::path changed = saved("changed.pdf");
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", changed.string()}).exitCode, 0);
    EXPECT_EQ(meanColour(changed, {30, 30, 90, 70}), "255 128 128");
    EXPECT_EQ(meanColour(changed, {210, 160, 290, 240}), "0 0 255");
    undoAll();
    EXPECT_EQ(sameObjects(setup->file, saved("undone.pdf")), "same\n");
}

TEST_F(ObjectKept, ASaveDuringAPathEditWritesThePageAsItIsWithoutTheEdit) {
    ASSERT_EQ(contentsKind(setup->file), "stream\n");
    const auto startPath = [&] {
        play(at("click", 390, 290)); // nothing there: no selection
        ASSERT_TRUE(DlgObjectCtrl::CanCreatePath(host->panel));
        DlgObjectCtrl::CmdCreatePath(host->panel);
        ASSERT_NE(host->data()->polygonEditor(), nullptr);
    };
    // The save ends the edit, unapplied, and writes the page as it was read.
    startPath();
    play(at("click", 120, 200) + at("click", 180, 200) + at("click", 150, 240));
    const fs::path mid = saved("mid.pdf");
    EXPECT_EQ(host->data()->polygonEditor(), nullptr);
    EXPECT_EQ(contentsKind(mid), "stream\n");
    EXPECT_EQ(sameObjects(setup->file, mid), "same\n");
    EXPECT_FALSE(unsaved());
    // A path ended by Enter: the page holds its path in one stream.
    startPath();
    play(at("click", 120, 200) + at("click", 180, 200) + at("click", 150, 240) +
         at("click", 120, 200));
    play("key enter\n");
    ASSERT_EQ(host->data()->polygonEditor(), nullptr);
    const fs::path made = saved("made.pdf");
    EXPECT_EQ(contentsKind(made), "stream\n");
    const auto [outside, inside] = compareRenders(setup->file, made, {{120, 200, 180, 240}});
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 0);

    // After a change: the saved page holds that change and nothing of the open edit.
    dragRed();
    const fs::path moved = saved("moved.pdf");
    startPath();
    play(at("click", 20, 120) + at("click", 80, 120) + at("click", 50, 160));
    const fs::path midMoved = saved("mid-moved.pdf");
    EXPECT_EQ(contentsKind(midMoved), "stream\n");
    EXPECT_EQ(sameObjects(moved, midMoved), "same\n");
    undoAll();
    EXPECT_EQ(sameObjects(setup->file, saved("undone.pdf")), "same\n");
}

TEST_F(ObjectKeptImages, TheLowResolutionViewStaysUntilTheFirstChange) {
    host.reset();
    fptest::pumpWindows();
    AltViewSwitch views;
    AltViewSwitch::setViewAlternateMarked(true);
    ASSERT_TRUE(views.apply(AVDocGetPDDoc(doc), 0, PageViews::Redrawn));
    ASSERT_TRUE(AltViewSwitch::hasLowResPages(AVDocGetPDDoc(doc)));
    ASSERT_FALSE(unsaved());
    const fs::path low = saved("low.pdf");
    // Opened, an object selected, closed: the view and the document as they were.
    host = std::make_unique<ObjPageHost>(&setup->run);
    ASSERT_NE(host->data()->page(), nullptr);
    selectRed();
    play(at("click", 150, 130));
    ASSERT_EQ(host->data()->selectedCount(), 1);
    EXPECT_EQ(host->data()->GetObjectClass(), LayerData::kClassImage);
    reopen();
    EXPECT_TRUE(AltViewSwitch::hasLowResPages(AVDocGetPDDoc(doc)));
    EXPECT_FALSE(unsaved());
    EXPECT_EQ(sameObjects(low, saved("viewed.pdf")), "same\n");

    // The first change works on the full images: the image moves whole, green, not gray.
    play(at("click", 150, 130));
    ASSERT_EQ(host->data()->selectedCount(), 1);
    const auto [px, py] = device(150, 130);
    play("drag " + std::to_string(px) + " " + std::to_string(py) + " " + std::to_string(px + 150) +
         " " + std::to_string(py) + " 6\n");
    ASSERT_TRUE(DlgObjectCtrl::CanUndo(host->panel));
    EXPECT_FALSE(AltViewSwitch::hasLowResPages(AVDocGetPDDoc(doc)));
    const fs::path moved = saved("moved.pdf");
    EXPECT_EQ(meanColour(moved, {275, 105, 325, 145}), "0 160 0");
    EXPECT_EQ(meanColour(moved, {125, 105, 175, 145}), "255 255 255");
    undoAll();
    // Undo gives the page its full image back where it stood, as the normal view shows it.
    const fs::path undone = saved("undone.pdf");
    EXPECT_EQ(meanColour(undone, {125, 105, 175, 145}), "0 160 0");
    host.reset();
    fptest::pumpWindows();
    ASSERT_TRUE(views.restoreNormal(AVDocGetPDDoc(doc), PageViews::Redrawn));
    AltViewSwitch::setViewAlternateMarked(false);
    EXPECT_EQ(sameObjects(setup->file, saved("normal.pdf")), "same\n");
}

TEST_F(ObjectKept, AWireFramePageStaysOneAndItsFirstChangeGoesToTheRealPage) {
    host.reset();
    fptest::pumpWindows();
    AltViewSwitch views;
    AltViewSwitch::setViewWireframeMarked(true);
    ASSERT_TRUE(views.apply(AVDocGetPDDoc(doc), 0, PageViews::Redrawn));
    ASSERT_TRUE(AltViewSwitch::hasWireDoc(AVDocGetPDDoc(doc)));
    ASSERT_FALSE(unsaved());
    const fs::path wire = saved("wire.pdf");
    // The wire frame draws outlines: no red area.
    EXPECT_EQ(meanColour(wire, {30, 30, 90, 70}), "255 255 255");
    host = std::make_unique<ObjPageHost>(&setup->run);
    ASSERT_NE(host->data()->page(), nullptr);
    play(at("click", 40, 20));
    ASSERT_EQ(host->data()->selectedCount(), 1);
    reopen();
    EXPECT_FALSE(unsaved());
    EXPECT_EQ(sameObjects(wire, saved("viewed.pdf")), "same\n");

    // Picked on the outline's bottom edge, away from the frame's grips; dragged from within.
    play(at("click", 40, 20));
    ASSERT_EQ(host->data()->selectedCount(), 1);
    dragRed();
    EXPECT_TRUE(unsaved());
    const fs::path moved = saved("moved.pdf");
    // Still a wire frame; the real page, shown again, has the block moved.
    EXPECT_EQ(meanColour(moved, {130, 30, 190, 70}), "255 255 255");
    EXPECT_TRUE(AltViewSwitch::hasWireDoc(AVDocGetPDDoc(doc)));
    undoAll();
    EXPECT_EQ(sameObjects(wire, saved("undone.pdf")), "same\n");
    DlgObjectCtrl::CmdRedo(host->panel);
    host.reset();
    fptest::pumpWindows();
    ASSERT_TRUE(views.restoreNormal(AVDocGetPDDoc(doc), PageViews::Redrawn));
    AltViewSwitch::setViewWireframeMarked(false);
    const fs::path normal = saved("normal.pdf");
    EXPECT_EQ(meanColour(normal, {130, 30, 190, 70}), "255 0 0");
    EXPECT_EQ(meanColour(normal, {30, 30, 90, 70}), "255 255 255");
    EXPECT_EQ(meanColour(normal, {210, 160, 290, 240}), "0 0 255");
}
