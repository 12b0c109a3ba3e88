// The object editor's undo and redo on every road a user takes: the panel's buttons, the host's
// Edit menu and Ctrl+Z / Ctrl+Shift+Z typed into the page view. The page is a text used as a clip
// by two fills; dragging one of them moves it with a copy of the clip, the other keeps the clip
// where it was (mutool draw read with numpy), and each undo gives back a page with the input's
// objects (same_objects.py over qpdf --json), each redo the moved one. Where nothing is left to
// undo or redo, the buttons and the host's items are off.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "obj_window_support.h"
#include "settings/layer_data.h"
#include "tools/object_control/dlg_object_ctrl.h"
#include "toolui/host_menus.h"

using namespace objwin;

namespace {

// A 400 x 300 page by pikepdf: Helvetica's "AB" at 120 pt in render mode 7 (a clip, about
// 100..260 x 100..186) clips a red fill (90..175, over the A) and a blue one (180..280, over
// the B).
const char* const kTextClipPage = R"(
import sys, pikepdf
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(400, 300))
page = pdf.pages[0].obj
font = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1,
                                            BaseFont=pikepdf.Name.Helvetica,
                                            Encoding=pikepdf.Name.WinAnsiEncoding))
page.Resources = pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font))
page.Contents = pdf.make_stream(
    b'q BT /F1 120 Tf 7 Tr 100 100 Td (AB) Tj ET\n'
    b'1 0 0 rg 90 90 85 110 re f\n0 0 1 rg 180 90 100 110 re f\nQ\n')
pdf.save(sys.argv[1], static_id=True)
)";

std::string sameObjectsAs(const fs::path& a, const fs::path& b) {
    return fptest::runProgram(
               {fptest::python3(),
                (fptest::sourceDir() / "tests" / "support" / "same_objects.py").string(),
                a.string(), b.string()})
        .out;
}

// mutool draw of page 1 of both files at 72 dpi: "outside shifted coloured", the pixels that
// differ outside the box and outside the box moved by (dx, dy) points, the pixels of the box in
// the first file that differ from those of the moved box in the second, and the pixels of the
// box in the first that are not white.
std::string shiftedDrawing(const fs::path& before, const fs::path& after, const Box& b, int dx,
                           int dy) {
    std::string out = settingstest::runPython(
        R"(
import sys, subprocess, tempfile, os
import numpy as np
from PIL import Image
def draw(pdf, d, stem):
    png = os.path.join(d, stem + '.png')
    subprocess.run(['mutool', 'draw', '-q', '-r', '72', '-o', png, pdf, '1'], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return np.asarray(Image.open(png).convert('RGB'), dtype=np.int16)
with tempfile.TemporaryDirectory() as d:
    a = draw(sys.argv[1], d, 'a')
    b = draw(sys.argv[2], d, 'b')
h = a.shape[0]
x0, y0, x1, y1, dx, dy = (int(v) for v in sys.argv[3:9])
def rows(y0, y1):
    return slice(h - y1, h - y0)
inside = np.zeros(a.shape[:2], dtype=bool)
inside[rows(y0, y1), x0:x1] = True
inside[rows(y0 + dy, y1 + dy), x0 + dx:x1 + dx] = True
differ = np.abs(a - b).max(axis=2) > 0
old = a[rows(y0, y1), x0:x1]
new = b[rows(y0 + dy, y1 + dy), x0 + dx:x1 + dx]
shifted = int((np.abs(old - new).max(axis=2) > 0).sum())
coloured = int((old.min(axis=2) < 250).sum())
print(int((differ & ~inside).sum()), shifted, coloured)
)",
        {before.string(), after.string(), std::to_string(int(b.x0)), std::to_string(int(b.y0)),
         std::to_string(int(b.x1)), std::to_string(int(b.y1)), std::to_string(dx),
         std::to_string(dy)});
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

class ObjectUndoRoads : public ObjectView {
protected:
    std::string script() const override { return kTextClipPage; }
    Drawn drawnBy() const override { return Drawn::ByPython; }

    // Buttons and the host's items: "undo redo" as "1"/"0".
    std::string enabled() {
        DlgObjectCtrl* p = host->panel;
        fptest::pumpWindows();
        std::string s;
        s += p->FindWindow(DlgObjectCtrl::kUndoId)->IsEnabled() ? '1' : '0';
        s += p->FindWindow(DlgObjectCtrl::kRedoId)->IsEnabled() ? '1' : '0';
        s += ' ';
        s += fptest::hostMenuItemOn("Undo") ? '1' : '0';
        s += fptest::hostMenuItemOn("Redo") ? '1' : '0';
        return s;
    }
};

} // namespace

TEST_F(ObjectUndoRoads, EachRoadUndoesAndRedoesAMoveUnderASharedTextClip) {
    DlgObjectCtrl* p = host->panel;
    EXPECT_EQ(enabled(), "00 00");
    // The red fill, picked on the A's bar, dragged 100 points right and up.
    play(at("click", 140, 135));
    ASSERT_EQ(host->data()->selectedCount(), 1);
    const auto [x, y] = device(140, 135);
    const auto [tx, ty] = device(240, 235);
    play("drag " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(tx) + " " +
         std::to_string(ty) + " 6\n");
    ASSERT_TRUE(DlgObjectCtrl::CanUndo(p));
    EXPECT_EQ(enabled(), "10 10");
    const fs::path moved = saved("moved.pdf");
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", moved.string()}).exitCode, 0);
    // The A-shaped red drawn as it was, 100 points on; the blue B and the rest as they were.
    const std::string drawn = shiftedDrawing(setup->file, moved, {90, 90, 178, 200}, 100, 100);
    EXPECT_EQ(drawn.substr(0, drawn.rfind(' ')), "0 0") << drawn;
    EXPECT_GT(std::stoi(drawn.substr(drawn.rfind(' ') + 1)), 1500) << drawn;

    struct Road {
        const char* name;
        std::function<void()> undo, redo;
    };
    const Road roads[] = {
        {"the panel's buttons", [&] { fptest::clickButton(p->FindWindow(DlgObjectCtrl::kUndoId)); },
         [&] { fptest::clickButton(p->FindWindow(DlgObjectCtrl::kRedoId)); }},
        {"the host's Edit menu", [] {
             EXPECT_TRUE(fptest::runHostMenuItem("Undo"));
             fptest::pumpWindows();
         },
         [] {
             EXPECT_TRUE(fptest::runHostMenuItem("Redo"));
             fptest::pumpWindows();
         }},
        {"Ctrl+Z and Ctrl+Shift+Z", [&] { play("key z ctrl\n"); },
         [&] { play("key z ctrl shift\n"); }},
    };
    int step = 0;
    for (const Road& r : roads) {
        SCOPED_TRACE(r.name);
        r.undo();
        EXPECT_EQ(enabled(), "01 01");
        EXPECT_EQ(sameObjectsAs(setup->file, saved("undone" + std::to_string(++step) + ".pdf")),
                  "same\n");
        r.redo();
        EXPECT_EQ(enabled(), "10 10");
        EXPECT_EQ(sameObjectsAs(moved, saved("redone" + std::to_string(step) + ".pdf")), "same\n");
    }
    // Undone at last and the editor closed: the document holds the input's objects.
    play("key z ctrl\n");
    EXPECT_EQ(enabled(), "01 01");
    host.reset();
    fptest::pumpWindows();
    EXPECT_EQ(sameObjectsAs(setup->file, saved("closed.pdf")), "same\n");
}
