// The object-control tool in the host's page view: scripted clicks, drags, keys and right clicks
// played as real events into the view of a document drawn by cairo reach the panel through the
// host. Judged from saved copies with mutool trace (the painted boxes) and qpdf --json: the twelve
// align commands of the right-click submenus, drags and resizes with their dead zone, handles
// and Shift locks, arrow-key nudges, rectangles, ellipses and clipping rectangles drawn with the
// armed creation modes, a document made from the selection, the panel's keys, and the place the
// right-click menu pops up.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/bmpbuttn.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "obj_window_support.h"
#include "pdf/layers/pdf_layer.h"
#include "settings/layer_data.h"
#include "tools/object_control/dlg_object_ctrl.h"
#include "toolui/acrobat_events.h"
#include "views/gtk/page_view.h"
#include "views/view_state.h"

using namespace objwin;

namespace {

// The four rectangles of kFourRects in page points (y upwards).
struct Named {
    const char* color;
    double box[4];
};
const Named kOriginal[4] = {
    {"1,0,0", {40, 220, 100, 260}},
    {"0,1,0", {150, 160, 190, 240}},
    {"0,0,1", {230, 240, 310, 270}},
    {"1,1,0", {60, 50, 110, 120}},
};

void expectBox(const std::vector<Painted>& painted, const char* color, const double want[4],
               double tolerance) {
    double box[4];
    ASSERT_TRUE(boxOfColour(painted, color, box)) << color;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(box[i], want[i], tolerance) << color << " side " << i;
}

// The item of that name in a host menu (the caller releases it).
AVMenuItem objItem(AVMenu menu, const char* name) {
    const ASAtom atom = ASAtomFromString(name);
    for (ASInt32 i = 0; i < AVMenuGetNumMenuItems(menu); ++i) {
        AVMenuItem item = AVMenuAcquireMenuItemByIndex(menu, i);
        if (item && AVMenuItemGetName(item) == atom)
            return item;
        if (item)
            AVMenuItemRelease(item);
    }
    return nullptr;
}

class ObjectCtrlPageView : public ObjectView {
protected:
    // Pixels per point of the view.
    double scale() const { return (device(100, 0).first - device(0, 0).first) / 100.0; }
    // Selects the rectangles of these colours (indices of kOriginal), the first plainly and the
    // others with Shift.
    void select(const std::vector<int>& which) {
        bool first = true;
        for (int i : which) {
            const double* b = kOriginal[i].box;
            play(at("click", (b[0] + b[2]) / 2, (b[1] + b[3]) / 2, first ? "" : "shift"));
            first = false;
        }
        ASSERT_EQ(host->data()->selectedCount(), static_cast<int>(which.size()));
    }
    void undoAll() {
        while (DlgObjectCtrl::CanUndo(host->panel))
            DlgObjectCtrl::CmdUndo(host->panel);
    }
    void expectOriginal(const std::string& name) {
        const std::vector<Painted> now = painted(name);
        for (const Named& n : kOriginal)
            expectBox(now, n.color, n.box, 0.01);
    }
};

} // namespace

TEST_F(ObjectCtrlPageView, TheAlignCommandsMoveTheSelectedBoxesAsTheirSideSays) {
    DlgObjectCtrl* p = host->panel;
    p->BuildContextMenus();
    AVMenuItem atSelection = objItem(p->mainMenu(), "KVRW:RClick_OC_PolyMain_18");
    AVMenuItem atBase = objItem(p->mainMenu(), "KVRW:RClick_OC_PolyMain_22");
    ASSERT_NE(atSelection, nullptr);
    ASSERT_NE(atBase, nullptr);
    AVMenu subs[2] = {AVMenuItemAcquireSubmenu(atSelection), AVMenuItemAcquireSubmenu(atBase)};
    AVMenuItemRelease(atSelection);
    AVMenuItemRelease(atBase);
    ASSERT_NE(subs[0], nullptr);
    ASSERT_NE(subs[1], nullptr);
    ASSERT_NE(subs[0], subs[1]);
    const std::string original = traceText(saved("original.pdf"));
    for (int reference = 0; reference < 2; ++reference) {
        // Each submenu holds its own six items under the shared names.
        ASSERT_EQ(AVMenuGetNumMenuItems(subs[reference]), 6);
        for (int side = 0; side < 6; ++side) {
            SCOPED_TRACE("reference " + std::to_string(reference) + " side " +
                         std::to_string(side));
            select({0, 1, 2, 3});
            double ref[4] = {40, 50, 310, 270};
            if (reference == 1) {
                PDFLayer* base = host->data()->firstObject();
                ASSERT_NE(base, nullptr);
                ASSERT_TRUE(base->getBBox(ref, {}));
            }
            AVMenuItem item = AVMenuAcquireMenuItemByIndex(subs[reference], side);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(std::string(ASAtomGetString(AVMenuItemGetName(item))),
                      "KVRW:RClick_OC_Adjust_" + std::to_string(side));
            ASSERT_TRUE(AVMenuItemIsEnabled(item));
            AVMenuItemExecute(item);
            AVMenuItemRelease(item);
            const std::vector<Painted> now = painted("aligned.pdf");
            for (const Named& n : kOriginal) {
                const double* b = n.box;
                double dx = 0, dy = 0;
                switch (side) {
                case 0:
                    dx = ref[0] - b[0];
                    break;
                case 1:
                    dx = (ref[0] + ref[2] - b[0] - b[2]) * 0.5;
                    break;
                case 2:
                    dx = ref[2] - b[2];
                    break;
                case 3:
                    dy = ref[1] - b[1];
                    break;
                case 4:
                    dy = (ref[1] + ref[3] - b[1] - b[3]) * 0.5;
                    break;
                default:
                    dy = ref[3] - b[3];
                    break;
                }
                const double want[4] = {b[0] + dx, b[1] + dy, b[2] + dx, b[3] + dy};
                expectBox(now, n.color, want, 0.01);
            }
            undoAll();
            // Undone, the page paints exactly what it painted before.
            std::string undone = traceText(saved("undone.pdf"));
            undone.replace(undone.find("undone.pdf"), 10, "original.pdf");
            EXPECT_EQ(undone, original);
        }
    }
    // One object: every align item is disabled, and run anyway nothing moves.
    select({1});
    for (AVMenu sub : subs) {
        AVMenuItem item = AVMenuAcquireMenuItemByIndex(sub, 0);
        EXPECT_FALSE(AVMenuItemIsEnabled(item));
        AVMenuItemExecute(item);
        AVMenuItemRelease(item);
    }
    DlgObjectCtrl::AlignRightAtSelection(p);
    EXPECT_FALSE(DlgObjectCtrl::CanUndo(p));
    expectOriginal("single.pdf");
    AVMenuRelease(subs[0]);
    AVMenuRelease(subs[1]);
}

TEST_F(ObjectCtrlPageView, DragsAndNudgesMoveAndResizeTheSelection) {
    const double s = scale();
    ASSERT_GT(s, 0.5);
    const double* g = kOriginal[1].box; // green, 40 x 80 points
    const double cx = (g[0] + g[2]) / 2, cy = (g[1] + g[3]) / 2;
    struct Case {
        const char* name;
        double pressX, pressY; // page points
        int dx, dy;            // device pixels
        const char* mods;
        double want[4]; // points, from the box as deltas of its sides
        bool undoable;
    };
    auto pt = [&](int px) { return px / s; };
    const Case cases[] = {
        // Within the 2-pixel dead zone: no move, a click that selects the object again.
        {"dead zone", cx, cy, 2, 2, "", {0, 0, 0, 0}, false},
        {"move", cx, cy, 30, 20, "", {pt(30), -pt(20), pt(30), -pt(20)}, true},
        {"move with Shift along x", cx, cy, 40, 20, "shift", {pt(40), 0, pt(40), 0}, true},
        {"move with Shift along y", cx, cy, 10, 30, "shift", {0, -pt(30), 0, -pt(30)}, true},
        {"bottom right", g[2], g[1], 20, 10, "", {0, -pt(10), pt(20), 0}, true},
        // Shift on a corner keeps 40 : 80: 60 wide asks for 120 high (pixels at zoom 1).
        {"bottom right with Shift", g[2], g[1], 20, 10, "shift", {0, -40, 20, 0}, true},
        {"right side with Shift", g[2], cy, 20, 10, "shift", {0, 0, pt(20), 0}, true},
        {"top left", g[0], g[3], -10, -10, "", {-pt(10), 0, 0, pt(10)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select({1});
        const auto [px, py] = device(c.pressX, c.pressY);
        play("drag " + std::to_string(px) + " " + std::to_string(py) + " " +
             std::to_string(px + c.dx) + " " + std::to_string(py + c.dy) + " 6" +
             (*c.mods ? " " : "") + c.mods + "\n");
        const double want[4] = {g[0] + c.want[0], g[1] + c.want[1], g[2] + c.want[2],
                                g[3] + c.want[3]};
        expectBox(painted("dragged.pdf"), "0,1,0", want, 1.01 / s);
        EXPECT_EQ(DlgObjectCtrl::CanUndo(host->panel), c.undoable);
        EXPECT_EQ(host->data()->selectedCount(), 1);
        undoAll();
    }
    // A drag that comes back to its start redraws and makes no undo step.
    select({1});
    const auto [px, py] = device(cx, cy);
    play("press " + std::to_string(px) + " " + std::to_string(py) + "\nmove " +
         std::to_string(px + 15) + " " + std::to_string(py) + "\nmove " + std::to_string(px) + " " +
         std::to_string(py) + "\nrelease " + std::to_string(px) + " " + std::to_string(py) + "\n");
    EXPECT_FALSE(DlgObjectCtrl::CanUndo(host->panel));
    expectOriginal("back.pdf");
    // Arrow keys nudge by a pixel, with Shift by ten.
    struct Nudge {
        const char* key;
        double dx, dy; // pixels, y downwards
    };
    const Nudge nudges[] = {
        {"right", 1, 0}, {"left shift", -10, 0}, {"up", 0, -1}, {"down shift", 0, 10}};
    for (const Nudge& n : nudges) {
        SCOPED_TRACE(n.key);
        select({1});
        play(std::string("key ") + n.key + "\n");
        const double want[4] = {g[0] + n.dx / s, g[1] - n.dy / s, g[2] + n.dx / s, g[3] - n.dy / s};
        expectBox(painted("nudged.pdf"), "0,1,0", want, 0.51 / s);
        undoAll();
    }
    // Delete without a selection is passed on; with one it deletes.
    play(at("click", 390, 10));
    EXPECT_FALSE(host->panel->OnPageViewKeyDown(pv, ASKEY_DELETE, 0));
    select({3});
    play("key delete\n");
    double box[4];
    EXPECT_FALSE(boxOfColour(painted("deleted.pdf"), "1,1,0", box));
    undoAll();
    expectOriginal("restored.pdf");
}

TEST_F(ObjectCtrlPageView, CursorsFollowTheHandlesAndTheModes) {
    DlgObjectCtrl* p = host->panel;
    select({1});
    const double* g = kOriginal[1].box;
    struct Spot {
        double x, y;
        int image; // cursor image, or a host cursor id (0, 1000, 1305) when below 801
    };
    const double cx = (g[0] + g[2]) / 2, cy = (g[1] + g[3]) / 2;
    const Spot spots[] = {
        {cx, cy, 805},     {g[0], g[3], 803}, {g[2], g[1], 803}, {cx, g[3], 804},
        {g[2], g[3], 802}, {g[0], g[1], 802}, {g[2], cy, 801},   {390, 10, 1000},
    };
    auto shown = [] { return fphost::Views::instance().currentCursor; };
    for (const Spot& sp : spots) {
        SCOPED_TRACE(std::to_string(sp.x) + "," + std::to_string(sp.y));
        const auto [dx, dy] = device(sp.x, sp.y);
        p->OnAdjustCursor(pv, dx, dy);
        ASSERT_NE(shown(), nullptr);
        if (sp.image >= 801 && sp.image < 1000) {
            EXPECT_NE(shown()->image, nullptr);
            EXPECT_EQ(shown(),
                      LoadToolCursor(sp.image, sp.image == 804 || sp.image == 805 ? 15 : 16, 16));
        } else {
            EXPECT_EQ(shown()->image, nullptr);
            EXPECT_EQ(shown()->standard, GDK_CROSSHAIR);
        }
    }
    // The armed pick mode shows the pipette with its hot spot at the tip.
    DlgObjectCtrl::CmdPickColour(p);
    p->OnAdjustCursor(pv, device(cx, cy).first, device(cx, cy).second);
    EXPECT_EQ(shown(), LoadToolCursor(809, 8, 22));
    EXPECT_EQ(shown()->hotX, 8);
    EXPECT_EQ(shown()->hotY, 22);
    // Picking the red square's colour disarms it and paints the swatch red.
    play(at("click", 70, 240));
    EXPECT_FALSE(p->m_pickMode);
    wxImage swatch = p->m_colourSwatchButton->GetBitmapLabel().ConvertToImage();
    EXPECT_EQ(swatch.GetRed(8, 8), 255);
    EXPECT_EQ(swatch.GetGreen(8, 8), 0);
    EXPECT_EQ(setup->list.lastText(), "RGB  -  100.0  0.0  0.0");
    // The swatch button gives the picked colour to the selection: the green square turns red.
    select({1});
    fptest::clickButton(p->m_colourSwatchButton);
    const double* g2 = kOriginal[1].box;
    int reds = 0;
    for (const Painted& d : painted("recoloured.pdf"))
        if (d.color == "1,0,0") {
            ++reds;
            if (std::abs(d.box[0] - g2[0]) < 0.01) {
                EXPECT_NEAR(d.box[3], g2[3], 0.01);
            }
        }
    EXPECT_EQ(reds, 2);
    undoAll();
    expectOriginal("uncoloured.pdf");
}

TEST_F(ObjectCtrlPageView, ArmedModesDrawRectanglesAndEllipses) {
    DlgObjectCtrl* p = host->panel;
    const double s = scale();
    struct Case {
        const char* name;
        int button;
        const char* mods;
        double x0, y0, x1, y1; // the band in page points (press at the top left)
        double want[4];
        bool curves;
    };
    const Case cases[] = {
        {"rectangle", DlgObjectCtrl::kRectId, "", 320, 120, 380, 40, {320, 40, 380, 120}, false},
        {"ellipse", DlgObjectCtrl::kEllipseId, "", 320, 120, 380, 40, {320, 40, 380, 120}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = painted("before.pdf").size();
        wxCommandEvent press(wxEVT_BUTTON, c.button);
        p->GetEventHandler()->ProcessEvent(press);
        EXPECT_TRUE(p->m_rectMode || p->m_ellipseMode);
        const auto [ax, ay] = device(c.x0, c.y0);
        const auto [bx, by] = device(c.x1, c.y1);
        play("drag " + std::to_string(ax) + " " + std::to_string(ay) + " " + std::to_string(bx) +
             " " + std::to_string(by) + " 6\n");
        EXPECT_FALSE(p->m_rectMode || p->m_ellipseMode);
        const std::vector<Painted> now = painted("drawn.pdf");
        ASSERT_EQ(now.size(), before + 1);
        const Painted& made = now.back();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(made.box[i], c.want[i], 1.01 / s) << i;
        EXPECT_EQ(made.curves > 0, c.curves);
        // Undo takes it away again.
        DlgObjectCtrl::CmdUndo(p);
        EXPECT_EQ(painted("undone.pdf").size(), before);
    }
    // With creation armed a click without a drag selects at its point and disarms.
    DlgObjectCtrl::CmdCreateRect(p);
    EXPECT_TRUE(p->m_rectMode);
    play(at("click", 170, 200));
    EXPECT_FALSE(p->m_rectMode);
    EXPECT_EQ(host->data()->selectedCount(), 1);
}

TEST_F(ObjectCtrlPageView, TheKeysOfThePanelCopyPasteAndSelect) {
    DlgObjectCtrl* p = host->panel;
    auto key = [&](int code, bool shift) {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.SetControlDown(true);
        e.SetShiftDown(shift);
        e.Skip(false);
        p->OnKeyDown(e);
        return !e.GetSkipped();
    };
    // Ctrl+Shift+A with nothing selected is passed on.
    EXPECT_FALSE(key('A', true));
    EXPECT_TRUE(key('A', false));
    EXPECT_EQ(host->data()->selectedCount(), 4);
    EXPECT_TRUE(key('A', true));
    EXPECT_EQ(host->data()->selectedCount(), 0);
    select({1});
    EXPECT_FALSE(DlgObjectCtrl::CanPaste(p));
    // Ctrl+Shift+C copies like Ctrl+C.
    EXPECT_TRUE(key('C', true));
    EXPECT_TRUE(DlgObjectCtrl::CanPaste(p));
    const size_t before = painted("copied.pdf").size();
    EXPECT_TRUE(key('V', false));
    EXPECT_EQ(painted("pasted.pdf").size(), before + 1);
    EXPECT_TRUE(key('Z', false));
    EXPECT_EQ(painted("unpasted.pdf").size(), before);
    EXPECT_TRUE(key('Z', true));
    EXPECT_EQ(painted("repasted.pdf").size(), before + 1);
}

TEST_F(ObjectCtrlPageView, ADocumentMadeFromTheSelectionHasItsBoxAsMediaBox) {
    struct Case {
        const char* name;
        ASUns32 modifiers;
        const char* page; // page count, MediaBox, page keys that must be gone but are there
    };
    // Shift (or Ctrl) crops the new page to the selection; without, it keeps the page's size.
    const Case cases[] = {
        {"Shift", AV_SHIFT, "1 [150.0, 160.0, 190.0, 240.0] []\n"},
        {"plain", 0, "1 [0.0, 0.0, 400.0, 300.0] []\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DlgObjectCtrl* p = host->panel;
        ToolDocument::Follow(doc);
        p->ShowTool(true);
        select({1});
        AVDoc before = AVAppGetActiveDoc();
        fphost::Views::instance().modifiers = c.modifiers;
        wxCommandEvent press(wxEVT_BUTTON, DlgObjectCtrl::kCreateFileId);
        p->GetEventHandler()->ProcessEvent(press);
        fphost::Views::instance().modifiers = 0;
        AVDoc made = AVAppGetActiveDoc();
        ASSERT_NE(made, nullptr);
        ASSERT_NE(made, before);
        // The tool followed the new document.
        EXPECT_EQ(host->data()->documentView(), made);
        const fs::path file = setup->dir.path() / "extracted.pdf";
        {
            ASFileSys fsys = ASGetDefaultFileSys();
            ASPathName path =
                ASFileSysCreatePathName(fsys, ASAtomFromString("Cstring"), file.c_str(), nullptr);
            PDDocSaveParams params{};
            params.size = sizeof params;
            params.saveFlags = PDSaveFull | PDSaveCopy | PDSaveCollectGarbage;
            params.newPath = path;
            params.fileSys = fsys;
            PDDocSaveWithParams(AVDocGetPDDoc(made), &params);
            ASFileSysReleasePath(fsys, path);
        }
        p->ShowTool(false);
        AVDocClose(made, true);
        ToolDocument::Follow(doc);
        const std::string page = settingstest::runPython(
            "import sys, pikepdf\n"
            "pdf = pikepdf.open(sys.argv[1])\n"
            "p = pdf.pages[0].obj\n"
            "gone = ['/Thumb', '/Annots', '/AA', '/KRVS_Tools']\n"
            "if p.MediaBox[2] < 400:\n"
            "    gone += ['/CropBox', '/TrimBox', '/BleedBox', '/ArtBox']\n"
            "print(len(pdf.pages), [round(float(v), 2) for v in p.MediaBox],\n"
            "      sorted(k for k in gone if k in p))\n",
            {file.string()});
        EXPECT_EQ(page, c.page);
        const fptest::RunResult check = fptest::runProgram({"qpdf", "--check", file.string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        // The green rectangle alone was written.
        const std::vector<Painted> written = tracePainted(file);
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].color, "0,1,0");
    }
    host->panel->ShowTool(true);
}

namespace {

// Answers the host's popup menu once it is mapped: notes where it opened (relative to the page
// view's window), then takes it down without a choice.
class ObjMenuAnswer {
public:
    ObjMenuAnswer() {
        signal_ = g_signal_lookup("map", GTK_TYPE_WIDGET);
        hook_ = g_signal_add_emission_hook(signal_, 0, &ObjMenuAnswer::mapped, this, nullptr);
    }
    ~ObjMenuAnswer() { g_signal_remove_emission_hook(signal_, hook_); }
    ObjMenuAnswer(const ObjMenuAnswer&) = delete;
    ObjMenuAnswer& operator=(const ObjMenuAnswer&) = delete;
    bool shown = false;
    int menuX = 0;
    int items = 0;

private:
    static gboolean mapped(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
        auto* self = static_cast<ObjMenuAnswer*>(data);
        GtkWidget* w = GTK_WIDGET(g_value_get_object(&params[0]));
        if (w == fphost::Views::instance().activePopup && !self->shown) {
            self->shown = true;
            g_idle_add(&ObjMenuAnswer::answer, self);
        }
        return TRUE;
    }
    static gboolean answer(gpointer data) {
        auto* self = static_cast<ObjMenuAnswer*>(data);
        GtkWidget* popup = fphost::Views::instance().activePopup;
        if (!popup)
            return G_SOURCE_REMOVE;
        GList* children = gtk_container_get_children(GTK_CONTAINER(popup));
        self->items = static_cast<int>(g_list_length(children));
        g_list_free(children);
        if (GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(popup))) {
            int x = 0, y = 0;
            gdk_window_get_origin(top, &x, &y);
            self->menuX = x;
        }
        gtk_menu_shell_deactivate(GTK_MENU_SHELL(popup));
        return G_SOURCE_REMOVE;
    }
    guint signal_ = 0;
    gulong hook_ = 0;
};

} // namespace

TEST_F(ObjectCtrlPageView, TheRightClickMenuPopsUpLeftOfTheClickBeyond45Pixels) {
    DlgObjectCtrl* p = host->panel;
    GtkWidget* area = fphost::PageView::from(pv).area();
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(area), &ox, &oy);
    const int y = device(200, 150).second;
    struct Case {
        int x;
        int menuAt; // relative to the view
    };
    for (const Case& c : {Case{45, 45}, Case{46, 1}, Case{200, 155}}) {
        SCOPED_TRACE(c.x);
        ObjMenuAnswer answer;
        EXPECT_TRUE(p->OnPageViewRightClick(pv, c.x, y, 0, 1));
        EXPECT_TRUE(answer.shown);
        EXPECT_EQ(answer.menuX - ox, c.menuAt);
        EXPECT_EQ(p->m_menuPointX, c.x);
        // The main menu's 28 items: the editor menu is shown only while a path is edited.
        EXPECT_EQ(answer.items, AVMenuGetNumMenuItems(p->mainMenu()));
    }
    // An armed mode takes the right click without a menu.
    DlgObjectCtrl::CmdCreateEllipse(p);
    ObjMenuAnswer none;
    EXPECT_TRUE(p->OnPageViewRightClick(pv, 200, y, 0, 1));
    EXPECT_FALSE(none.shown);
}

TEST_F(ObjectCtrlPageView, TheObjectCommandsChangeThePageAsTheirMenuItemsSay) {
    DlgObjectCtrl* p = host->panel;
    p->BuildContextMenus();
    // The painted colours in trace order.
    auto order = [&](const std::string& name) {
        std::string colours;
        for (const Painted& d : painted(name))
            colours += d.color + " ";
        return colours;
    };
    const std::string original = order("original.pdf");
    ASSERT_EQ(original, "1,0,0 0,1,0 0,0,1 1,1,0 ");
    struct Case {
        const char* name;
        std::vector<int> selection;
        void (*command)(void*);
        const char* painted; // colours in trace order afterwards
    };
    const Case cases[] = {
        {"duplicate", {1}, &DlgObjectCtrl::CmdDuplicate, "1,0,0 0,1,0 0,1,0 0,0,1 1,1,0 "},
        {"delete", {0, 2}, &DlgObjectCtrl::CmdDelete, "0,1,0 1,1,0 "},
        {"to the front", {0}, &DlgObjectCtrl::CmdBringToFront, "0,1,0 0,0,1 1,1,0 1,0,0 "},
        {"to the back", {3}, &DlgObjectCtrl::CmdSendToBack, "1,1,0 1,0,0 0,1,0 0,0,1 "},
        // One step goes past the next object that overlaps; none overlaps here, so the step
        // reaches the end of the paint order.
        {"one up", {0}, &DlgObjectCtrl::CmdBringForward, "0,1,0 0,0,1 1,1,0 1,0,0 "},
        {"one down", {2}, &DlgObjectCtrl::CmdSendBackward, "0,0,1 1,0,0 0,1,0 1,1,0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selection);
        c.command(p);
        EXPECT_EQ(order("changed.pdf"), c.painted);
        undoAll();
        EXPECT_EQ(order("undone.pdf"), original);
    }
    // Flips mirror about the selection's centre: red and green, 40..190 wide, 160..260 high.
    select({0, 1});
    DlgObjectCtrl::CmdFlipHorizontal(p);
    const double redFlipped[4] = {130, 220, 190, 260};
    const double greenFlipped[4] = {40, 160, 80, 240};
    std::vector<Painted> now = painted("flipped.pdf");
    expectBox(now, "1,0,0", redFlipped, 0.01);
    expectBox(now, "0,1,0", greenFlipped, 0.01);
    undoAll();
    select({0, 1});
    DlgObjectCtrl::CmdFlipVertical(p);
    const double redDown[4] = {40, 160, 100, 200};
    const double greenUp[4] = {150, 180, 190, 260};
    now = painted("flopped.pdf");
    expectBox(now, "1,0,0", redDown, 0.01);
    expectBox(now, "0,1,0", greenUp, 0.01);
    undoAll();
    // Invert, by colour and by type through the selection submenu's rules.
    select({1});
    EXPECT_TRUE(DlgObjectCtrl::CanSelectByType(p));
    DlgObjectCtrl::CmdSelectByType(p);
    EXPECT_EQ(host->data()->selectedCount(), 4);
    select({1});
    DlgObjectCtrl::CmdInvertSelection(p);
    EXPECT_EQ(host->data()->selectedCount(), 3);
    DlgObjectCtrl::CmdSelectNone(p);
    EXPECT_EQ(host->data()->selectedCount(), 0);
    EXPECT_FALSE(DlgObjectCtrl::HasSelection(p));
}
