// Dialogs that grow while they are shown (a page of a book chosen, a row opened), carried by a
// user into the lower right corner of a laptop's screen first: their frames stay whole on the
// screen. The screen has no window manager, as some desktops' managers leave a client's own
// resize alone: only the dialog's own placing keeps it there.
#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/bookctrl.h>
#include <wx/generic/statbmpg.h>
#include <wx/window.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "in_process_session.h"
#include "shell_walk.h"
#include "support/test_support.h"

using namespace shellwalk;
namespace fs = std::filesystem;

namespace {

// Every book control of the window, outer ones first.
void booksOf(wxWindow* w, std::vector<wxBookCtrlBase*>& out) {
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel())
            continue;
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(c))
            out.push_back(book);
        booksOf(c, out);
    }
}

// Each shown sign of a row (the bitmap that opens it) under w clicked, as the mouse's release
// reaches it.
void openRows(wxWindow* w) {
    for (wxWindow* c : w->GetChildren()) {
        if (c->IsTopLevel() || !c->IsShownOnScreen())
            continue;
        if (dynamic_cast<wxGenericStaticBitmap*>(c)) {
            wxMouseEvent up(wxEVT_LEFT_UP);
            up.SetId(c->GetId());
            up.SetEventObject(c);
            c->GetEventHandler()->ProcessEvent(up);
        }
        openRows(c);
    }
}

bool mapped(GtkWidget* w) {
    return gtk_widget_get_mapped(w) && gdk_window_is_viewable(gtk_widget_get_window(w));
}

// Shown by the screen at the size the toolkit asked for (no manager frames it).
bool standsAtItsSize(GtkWidget* w) {
    wxWindow* top = wxOf(w);
    if (!top || !mapped(w))
        return false;
    const Box f = frameOf(w);
    return f.width == top->GetSize().x && f.height == top->GetSize().y;
}

// A dialog as the laptop walk reaches it (a palette page's button, a batch command's settings
// or a menu item), and how it grows.
struct GrowingDialog {
    PageDialog opened;   // its key; a palette page's button where `tool` >= 0
    const char* command; // else the batch command whose settings it shows
    const char* item;    // else the menu item that opens it
    bool paged;          // it has pages to choose
    bool rows;           // its pages open rows at a click on their signs
    bool grows;          // in some case
};

// clang-format off
const GrowingDialog kDialogs[] = {
    {{"preflight-profile-editor", 0, "PnlRepReport", 2107, 0}, nullptr, nullptr, true, false, true},
    {{"geometry-box-sets", 1, "PnlGeomPageSizes", 2305, 0}, nullptr, nullptr, false, false, false},
    {{"geometry-guide-lines", 1, "PnlGeomProofColor", 2331, 0}, nullptr, nullptr, false, false, false},
    {{"separation-create", 2, "DlgSeparation", 3401, 0}, nullptr, nullptr, false, false, false},
    {{"colour-management-set", 3, "PnlCmmPages", 0, 1}, nullptr, nullptr, true, true, true},
    {{"spot-import", 4, "PnlSpotColor", 3528, 0}, nullptr, nullptr, false, false, false},
    {{"spot-new-table", 4, "PnlSpotTable", 3566, 0}, nullptr, nullptr, false, false, false},
    {{"coating-new-colour", 5, "DlgCoating", 3006, 0}, nullptr, nullptr, false, false, false},
    {{"trapping-set", 6, "PnlTrapAuto", 3110, 0}, nullptr, nullptr, true, false, false},
    {{"screening-new-set", 7, "PnlScreenSettings", 3315, 0}, nullptr, nullptr, false, false, false},
    {{"batch-colour-management", -1}, "KRVS_BATCH_CMM_21", nullptr, false, false, false},
    {{"batch-spot", -1}, "KRVS_BATCH_Spot_21", nullptr, false, false, false},
    {{"batch-coating", -1}, "KRVS_BATCH_Varnish_21", nullptr, false, false, false},
    {{"batch-trapping", -1}, "KRVS_BATCH_Trap_21", nullptr, false, false, false},
    {{"imposition-editor", -1}, nullptr, "KRVS:NewLayout21", true, false, false},
};
// clang-format on

} // namespace

// The dialogs of the palette's pages (the set editors, the geometry tool's box sets and guide
// lines, separations, the spot tables, coating, screening), the four batch commands' settings and
// the imposition editor's frame, each moved into the screen's lower right corner (a drag,
// reported to it step by step), then each page of each of its books chosen in turn and, where a
// page has them, its rows opened. The preflight editor grows at its document page, colour
// management's as its rows open (wider and higher); they grew with their frames' corner kept,
// past the screen's foot and right edge, as nothing placed a dialog after it was shown. At each
// step no label lies against the edge of its page, box or window (colour management's
// tolerance labels did, on its general page). At 96 and 144 dpi, in English and German, on a
// 1366 x 768 screen of its own; the frame read from X after each step. Images:
// build/window_images/growing_<case>_<dialog>.png, as each stands after its last step.
TEST(ShellUI, TheDialogsStayOnTheScreenWhenTheyGrowAfterTheyWereMoved) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    std::set<std::string> grew;
    for (const LaptopCase& c : kLaptopCases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir user, dir;
        const std::string pdf = (dir / "doc.pdf").string();
        fptest::writeFile(pdf, pdfOfSize(2, 595, 842));
        auto body = [&](std::ostream& out) {
            AVDoc doc = fphost::openDocumentThroughTable(pdf);
            pumpUntil([&] { return doc && mapped(doc->window); }, 20000);
            pump();
            const GdkRectangle a = workArea();
            const Box area{a.x, a.y, a.width, a.height};
            out << "area=" << boxText(area) << "\n";
            executeItem("KRVS:ReportMenu21");
            GtkWidget* palette = nullptr;
            pumpUntil([&] { return standsAtItsSize(palette = GTK_WIDGET(findPalette())); }, 20000);
            int shownTool = 0;
            for (const GrowingDialog& d : kDialogs) {
                const std::string key = d.opened.key;
                std::function<void()> open;
                if (d.opened.tool >= 0) {
                    if (palette && d.opened.tool != shownTool) {
                        const std::string before = windowTitle(GTK_WINDOW(palette));
                        clickTool(GTK_WINDOW(palette), d.opened.tool);
                        pumpUntil([&] { return windowTitle(findPalette()) != before; });
                        palette = GTK_WIDGET(findPalette());
                        shownTool = d.opened.tool;
                    }
                    wxWindow* page = palette ? wxOf(palette) : nullptr;
                    wxWindow* control = page ? pageControl(page, d.opened) : nullptr;
                    pumpUntil([&] { return !g_main_context_pending(nullptr); }, 20000);
                    out << "control." << key << "=" << (control != nullptr) << "\n";
                    if (!control)
                        continue;
                    open = [control] { click(control); };
                } else if (d.command) {
                    open = [&d] {
                        if (AVCommand cmd = fphost::AVCommandNew(
                                fphost::Host::instance().atomFromString(d.command))) {
                            fphost::AVCommandShowDialog(cmd);
                            fphost::AVCommandDestroy(cmd);
                        }
                    };
                } else {
                    open = [&d] { executeItem(d.item); };
                }
                auto look = [&](GtkWidget* w) {
                    wxWindow* top = wxOf(w);
                    if (!top)
                        return;
                    auto settledWhole = [&] {
                        return standsAtItsSize(w) && wholeIn(area, frameOf(w)) &&
                               !g_main_context_pending(nullptr);
                    };
                    pumpUntil(settledWhole, 20000);
                    // Carried into the corner in steps, as a drag reports it.
                    carryIntoTheCorner(w, area, 6);
                    out << "moved." << key << "=" << boxText(frameOf(w)) << "\n";
                    // Each step's frame once the screen gave the size and the place that follow
                    // it; a frame that never comes whole is read as it stands. The labels are
                    // read at each step as well: none lies against its parent's edge.
                    int step = 0;
                    std::string atAnEdge;
                    auto record = [&] {
                        pumpUntil(settledWhole, 5000);
                        out << "frame." << key << "." << step++ << "=" << boxText(frameOf(w))
                            << "\n";
                        settledForAFrame(top);
                        atAnEdge += labelsAtAnEdge(top);
                        return wholeIn(area, frameOf(w));
                    };
                    bool whole = record();
                    std::vector<wxBookCtrlBase*> books;
                    booksOf(top, books);
                    for (size_t b = 0; whole && b < books.size(); ++b)
                        for (size_t at = 0; whole && at < books[b]->GetPageCount(); ++at) {
                            books[b]->SetSelection(at);
                            whole = record();
                            if (whole && d.rows) {
                                openRows(books[b]->GetPage(at));
                                whole = record();
                            }
                        }
                    out << "steps." << key << "=" << step << "\n";
                    out << "edge." << key << "=" << atAnEdge << "\n";
                    const std::string image = fptest::binaryDir().string() +
                                              "/window_images/growing_" + c.name + "_" + key +
                                              ".png";
                    std::error_code madeFolder;
                    fs::create_directories(fs::path(image).parent_path(), madeFolder);
                    cairo_surface_t* drawn = drawnWindow(top);
                    cairo_surface_write_to_png(drawn, image.c_str());
                    cairo_surface_destroy(drawn);
                };
                const bool shown = openLookAndClose(open, mapped, look);
                out << "shown." << key << "=" << shown << "\n";
                pump();
            }
        };
        auto r = runSessionAt(user.path().string(), c.dpi, c.language, body, true, {1366, 768},
                              shelltest::PrivateDesktop::Manager::Absent);
        ASSERT_EQ(r["exit"], "0");
        ASSERT_EQ(r["desktop"], "1") << "no screen of its own";
        for (const auto& [key, value] : r)
            EXPECT_EQ(key.rfind("assertion.", 0), std::string::npos) << value;
        Box area;
        ASSERT_TRUE(readBox(r["area"], area));
        for (const GrowingDialog& d : kDialogs) {
            const std::string key = d.opened.key;
            SCOPED_TRACE(key);
            if (d.opened.tool >= 0)
                ASSERT_EQ(r["control." + key], "1") << "no such control on its page";
            ASSERT_EQ(r["shown." + key], "1") << "it did not open";
            Box moved;
            ASSERT_TRUE(readBox(r["moved." + key], moved)) << r["moved." + key];
            // The drag brought its corner to the screen's.
            EXPECT_EQ(moved.x + moved.width, area.x + area.width) << r["moved." + key];
            EXPECT_EQ(moved.y + moved.height, area.y + area.height) << r["moved." + key];
            const int steps = std::atoi(r["steps." + key].c_str());
            EXPECT_GT(steps, d.paged ? 1 : 0) << "no pages to choose";
            EXPECT_EQ(r["edge." + key], "");
            std::set<std::pair<int, int>> sizes{{moved.width, moved.height}};
            for (int step = 0; step < steps; ++step) {
                const std::string at = "frame." + key + "." + std::to_string(step);
                Box f;
                ASSERT_TRUE(readBox(r[at], f)) << at;
                sizes.insert({f.width, f.height});
                EXPECT_TRUE(wholeIn(area, f))
                    << "step " << step << ": " << r[at] << " reaches past " << r["area"];
            }
            if (sizes.size() > 1)
                grew.insert(key);
        }
    }
    // Each grew in some case (the preflight editor at 96 dpi), or the test shows nothing.
    for (const GrowingDialog& d : kDialogs)
        if (d.grows)
            EXPECT_TRUE(grew.count(d.opened.key)) << d.opened.key << " never grew";
}
