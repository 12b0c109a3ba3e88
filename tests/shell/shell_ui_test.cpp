// The real plug-in module in an in-process host with windows (run under Xvfb): menus, toolbar,
// the tool palette and its saved geometry, and what unload leaves behind. Each run is a child
// process, so the toolkit starts and ends once per process, as in the host.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/debug.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/event.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/splitter.h>
#include <wx/string.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "base/object.h"
#include "core/host.h"
#include "core/host_entries.h"
#include "core/notifications.h"
#include "core/plugin_loader.h"
#include "in_process_session.h"
#include "shell/dlg_tool_main.h"
#include "shell_walk.h"
#include "support/reader_boxes.h"
#include "support/shown_area.h"
#include "support/test_support.h"
#include "views/view_state.h"

using namespace shellwalk;
namespace fs = std::filesystem;

TEST(ShellUI, MenusToolbarPaletteAndUnload) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    const char* paletteItems[] = {"KRVS:ReportMenu21",     "KRVS:GeometryMenu21",
                                  "KRVS:SeparationMenu21", "KRVS:CMMMenu21",
                                  "KRVS:SpotMenu21",       "KRVS:CoatingMenu21",
                                  "KRVS:TrapMenu21",       "KRVS:ScreeningMenu21",
                                  "KRVS:ObjectCtrlMenu21", "KRVS:OptimizerMenu21"};
    std::string shot = (fptest::binaryDir() / "shell_palette.png").string();
    const std::string geometry = "Tovanex Folioprep 2021 - Page Geometry",
                      colour = "Tovanex Folioprep 2021 - Colour Management",
                      spot = "Tovanex Folioprep 2021 - Spot Colours";
    auto first = runSession(user.path().string(), [&](std::ostream& r) {
        fphost::Views& views = fphost::Views::instance();
        for (const char* name : paletteItems) {
            AVMenuItem item = views.findMenuItem(fphost::Host::instance().atomFromString(name));
            r << "item." << name << "=" << (item ? menuPath(item) : "") << "\n";
        }
        // A check box only where the item shows a state (a tool shown, a view switched on).
        for (const char* name :
             {"KRVS:ImExport21", "KRVS:CFF221", "KRVS:Wireframe21", "KRVS:CMMMenu21"}) {
            AVMenuItem item = views.findMenuItem(fphost::Host::instance().atomFromString(name));
            r << "check." << name << "="
              << (!item || !item->widget                 ? "none"
                  : GTK_IS_CHECK_MENU_ITEM(item->widget) ? "1"
                                                         : "0")
              << "\n";
        }
        for (AVToolBar bar : views.toolbars) {
            if (bar->name != "KRVS:Tovanex21")
                continue;
            std::string names;
            for (AVToolButton b : bar->buttons)
                names += std::string(fphost::Host::instance().atomString(b->name)) + " ";
            r << "toolbar=" << names << "\n";
        }
        executeItem("KRVS:GeometryMenu21");
        GtkWindow* palette = waitForPalette(geometry);
        r << "palette.title=" << windowTitle(palette) << "\n";
        if (!palette)
            return;
        int tools = 0;
        countToolItems(GTK_WIDGET(palette), tools);
        r << "palette.tools=" << tools << "\n";
        // Host window and palette side by side for the screenshot.
        gtk_window_move(GTK_WINDOW(views.mainWindow), 0, 0);
        gtk_window_resize(GTK_WINDOW(views.mainWindow), 620, 600);
        // Larger than it opened and than every page's least height: no page's minimum can hold
        // the request back (the geometry page needs more width than a fixed 640), so the size
        // asked is the size taken, and the size the palette reopens at.
        int width = 0, height = 0;
        gtk_window_get_size(palette, &width, &height);
        width += 40;
        height = std::max(height + 40, 560);
        gtk_window_move(palette, 630, 40);
        gtk_window_resize(palette, width, height);
        palette = waitForPalette(geometry, std::to_string(width) + "x" + std::to_string(height));
        screenshot(shot);
        const std::string size1 = windowSize(palette);
        r << "palette.size1=" << size1 << "\n";
        // Leaving the page keeps its height; closing saves the window state and reopening
        // builds a new palette on it.
        // (through its tool-bar tool: a palette command re-enters the current page first)
        clickTool(palette, 3);
        r << "palette.title3=" << windowTitle(waitForPalette(colour)) << "\n";
        gtk_window_close(palette);
        pumpUntil([] { return findPalette() == nullptr; });
        r << "palette.closed=" << (findPalette() == nullptr) << "\n";
        executeItem("KRVS:GeometryMenu21");
        if ((palette = waitForPalette(geometry, size1)))
            r << "palette.size2=" << windowSize(palette) << "\n";
        // A palette item on the shown palette switches its page.
        executeItem("KRVS:SpotMenu21");
        if ((palette = waitForPalette(spot)))
            r << "palette.title2=" << windowTitle(palette) << "\n";
    });
    ASSERT_EQ(first["exit"], "0");
    ASSERT_EQ(first["ui"], "1");
    ASSERT_EQ(first["running"], "1");
    for (const char* name : paletteItems)
        EXPECT_EQ(first[std::string("item.") + name],
                  std::string("Extensions/KRVS:TovanexSub21/KRVS:TovanexSub21/") + name)
            << name;
    EXPECT_EQ(first["toolbar"],
              "KRVS:Folioprep21 KRVS:ImpositionEditor21 KRVS:PageAssemble21 "
              "KRVS:BarcodeEditor21 KRVS:PDFCompare21 KRVS:RegisterCtrl21 KRVS:Versioning21 "
              "KRVS:PDFVTCtrlMenu21 KRVS:PDF3DView21 KRVS:DocAssemble21 "
              "KRVS:ViewAccelaration21 KRVS:Wireframe21 KRVS:LayoutPages21 ");
    EXPECT_EQ(first["check.KRVS:ImExport21"], "0");
    EXPECT_EQ(first["check.KRVS:CFF221"], "0");
    EXPECT_EQ(first["check.KRVS:Wireframe21"], "1");
    EXPECT_EQ(first["check.KRVS:CMMMenu21"], "1");
    EXPECT_EQ(first["palette.title"], geometry);
    EXPECT_EQ(first["palette.tools"], "10");
    EXPECT_EQ(first["palette.title3"], colour);
    EXPECT_EQ(first["palette.closed"], "1");
    EXPECT_EQ(first["palette.size2"], first["palette.size1"]);
    EXPECT_EQ(first["palette.title2"], spot);
    EXPECT_EQ(first["after.notifications"], "0");
    EXPECT_EQ(first["after.idle"], "0");

    // Unload wrote the settings file with the palette's window state.
    auto settings = ObjRef<ConfigFile>::adopt(new ConfigFile());
    ASSERT_EQ(settings->Read((user.path() / "Config" / "Folioprep21.prefs").c_str()),
              ConfigFile::kOk);
    const char* v = nullptr;
    ASSERT_EQ(settings->GetString("DlgCheck", &v), 0);
    EXPECT_STREQ(v, "1 1 1 1 1 1 1 1 1 1");
    int32_t page = -1;
    EXPECT_EQ(settings->GetLong("DlgTBIdx", page), 0);
    EXPECT_EQ(page, 4);
    ASSERT_EQ(settings->GetString("DlgXY", &v), 0);
    ASSERT_EQ(settings->GetString("DlgWt", &v), 0);
    EXPECT_EQ(std::string(v) + "x", first["palette.size2"].substr(0, strlen(v) + 1));

    // A second session finds the geometry again.
    auto second = runSession(user.path().string(), [&](std::ostream& r) {
        executeItem("KRVS:OptimizerMenu21");
        std::string width = first["palette.size2"].substr(0, first["palette.size2"].find('x'));
        pumpUntil([&] {
            GtkWindow* p = findPalette();
            return p && windowSize(p).rfind(width + "x", 0) == 0;
        });
        if (GtkWindow* palette = findPalette()) {
            int w = 0, h = 0;
            gtk_window_get_size(palette, &w, &h);
            r << "palette.width=" << w << "\n";
        }
    });
    EXPECT_EQ(second["exit"], "0");
    EXPECT_EQ(second["palette.width"] + "x",
              first["palette.size2"].substr(0, second["palette.width"].size() + 1));
}

TEST(ShellUI, FileOpenHookRoutesSidecarsToThePlugin) {
    fptest::TempDir dir;
    const std::string pdf = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                            "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                            "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
                            "trailer<</Root 1 0 R>>\n%%EOF\n";
    struct Case {
        const char* file;
        const char* sidecar;
        bool plugin;
    };
    const Case cases[] = {
        {"plain.pdf", nullptr, false},         {"job.pdf", "job.prd", true},
        {"list.pdf", "list.pdf.ptc", true},    {"vers.pdf", "vers.pdf.ptv", true},
        {"other.pdf", "other.pdf.txt", false}, {"folder.pdf", "folder.prd/", true},
    };
    std::vector<std::string> args = {(fptest::binaryDir() / "bin" / "fphost").string(),
                                     "--headless"};
    for (const Case& c : cases) {
        fptest::writeFile(dir / c.file, pdf);
        if (c.sidecar) {
            std::string s = c.sidecar;
            if (s.back() == '/')
                std::filesystem::create_directories(dir / s);
            else
                fptest::writeFile(dir / s, "sidecar");
        }
        args.push_back((dir / c.file).string());
    }
    setenv("KV_STD_USERDATA", dir.path().c_str(), 1);
    auto r = fptest::runProgram(args);
    unsetenv("KV_STD_USERDATA");
    EXPECT_EQ(r.exitCode, 0) << r.out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = (dir / c.file).string();
        if (c.plugin)
            EXPECT_NE(r.out.find("document handed to a plug-in: " + path), std::string::npos)
                << r.out;
        else
            EXPECT_NE(r.out.find("document opened: " + path + " (1 page)"), std::string::npos)
                << r.out;
    }
}

TEST(ShellUI, PaletteAtItsDefaultSizeShowsEveryToolAndOpensTheViewMenuOnRightClick) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user;
    const std::string geometry = "Tovanex Folioprep 2021 - Page Geometry";
    const std::string image = (fptest::binaryDir() / "shell_palette_default.png").string();
    auto r = runSession(user.path().string(), [&](std::ostream& out) {
        executeItem("KRVS:GeometryMenu21");
        GtkWindow* palette = waitForPalette(geometry);
        if (!palette)
            return;
        pumpUntil([&] {
            int w = 0, h = 0;
            gtk_window_get_size(palette, &w, &h);
            return w > 1 && h > 1 && gtk_widget_get_mapped(GTK_WIDGET(palette));
        });
        pump();
        out << "size=" << windowSize(palette) << "\n";
        GtkAllocation whole;
        gtk_widget_get_allocation(GTK_WIDGET(palette), &whole);
        // The palette's own drawing, into an image.
        cairo_surface_t* drawn =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, whole.width, whole.height);
        cairo_t* cr = cairo_create(drawn);
        gtk_widget_draw(GTK_WIDGET(palette), cr);
        cairo_destroy(cr);
        cairo_surface_flush(drawn);
        cairo_surface_write_to_png(drawn, image.c_str());
        GtkToolbar* bar = findToolBar(GTK_WIDGET(palette));
        int shown = 0, labelled = 0, tools = bar ? gtk_toolbar_get_n_items(bar) : 0;
        for (int i = 0; i < tools; ++i) {
            GtkToolItem* item = gtk_toolbar_get_nth_item(bar, i);
            GdkRectangle rect = rectInWindow(GTK_WIDGET(item));
            if (gtk_widget_get_child_visible(GTK_WIDGET(item)) &&
                gtk_widget_get_mapped(GTK_WIDGET(item)) && rect.y + rect.height <= whole.height &&
                drawsSomething(drawn, rect))
                ++shown;
            const char* label =
                GTK_IS_TOOL_BUTTON(item) ? gtk_tool_button_get_label(GTK_TOOL_BUTTON(item)) : "";
            if (label && *label)
                ++labelled;
        }
        out << "tools=" << tools << "\nshown=" << shown << "\nlabelled=" << labelled << "\n";
        std::vector<GtkWidget*> buttons;
        findButtons(GTK_WIDGET(palette), buttons);
        int helpShown = 0;
        // The help button sits in the tool bar's column; the buttons of the tool page shown
        // beside it are not counted.
        const GdkRectangle column = bar ? rectInWindow(GTK_WIDGET(bar)) : GdkRectangle{0, 0, 0, 0};
        for (GtkWidget* b : buttons) {
            GdkRectangle rect = rectInWindow(b);
            if (gtk_widget_get_mapped(b) && rect.y + rect.height <= whole.height &&
                rect.x + rect.width <= column.x + column.width + 2 && drawsSomething(drawn, rect))
                ++helpShown;
        }
        cairo_surface_destroy(drawn);
        out << "help=" << helpShown << "\n";
        if (!bar || tools < 3)
            return;
        // Right clicks on a tool, between two tools and below the last one.
        GtkWidget* second = GTK_WIDGET(gtk_toolbar_get_nth_item(bar, 1));
        GtkWidget* third = GTK_WIDGET(gtk_toolbar_get_nth_item(bar, 2));
        GtkWidget* last = GTK_WIDGET(gtk_toolbar_get_nth_item(bar, tools - 1));
        GtkAllocation a2, a3, al;
        gtk_widget_get_allocation(second, &a2);
        gtk_widget_get_allocation(third, &a3);
        gtk_widget_get_allocation(last, &al);
        struct Click {
            const char* name;
            GtkWidget* widget;
            int x, y;
        } clicks[] = {
            {"tool", second, a2.width / 2, a2.height / 2},
            {"between", third, a3.width / 2, 0},
            // The tool bar takes the column's height; the help button sits at its foot.
            {"below", GTK_WIDGET(palette), rectInWindow(last).x + al.width / 2,
             rectInWindow(last).y + al.height + 8},
        };
        for (const Click& c : clicks) {
            MenuWatch watch;
            rightClickUntilAMenuShows(watch, c.widget, c.x, c.y);
            out << "menu." << c.name << "=" << (watch.seen.empty() ? "" : watch.seen.front())
                << "\n";
        }
    });
    ASSERT_EQ(r["exit"], "0");
    // The default width is the palette's minimum (550 + 33), or more where the tool page shown
    // needs it (the geometry tool's page sizes); the height is its pages' default.
    EXPECT_GE(std::stoi(r["size"]), 583) << r["size"];
    EXPECT_EQ(r["tools"], "10");
    EXPECT_EQ(r["shown"], "10");
    EXPECT_EQ(r["labelled"], "10");
    EXPECT_EQ(r["help"], "1");
    for (const char* where : {"menu.tool", "menu.between", "menu.below"}) {
        SCOPED_TRACE(where);
        const std::string& labels = r[where];
        EXPECT_EQ(std::count(labels.begin(), labels.end(), '|'), 10) << labels;
        EXPECT_NE(labels.find("Page Geometry|"), std::string::npos) << labels;
    }
}

TEST(ShellUI, ThePaletteToolsWorkOnTheFirstDocumentOpenedByAnyRoad) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user, dir;
    const std::string a = (dir / "a.pdf").string(), b = (dir / "b.pdf").string(),
                      c = (dir / "c.pdf").string();
    fptest::writeFile(a, pdfOfSize(3, 200, 200));
    fptest::writeFile(b, pdfOfSize(2, 300, 400));
    fptest::writeFile(c, pdfOfSize(5, 500, 350));
    const std::string geometry = "Tovanex Folioprep 2021 - Page Geometry";
    // The geometry page shows a file once its entries hold the file's width and last page.
    auto shows = [](const std::string& file) {
        const GeometryShows g = pdfinfoShows(file);
        return [g] {
            const std::string e = paletteEntries();
            return !g.width.empty() && e.find("|" + g.width + "|") != std::string::npos &&
                   e.find("|1|" + g.last + "|") != std::string::npos;
        };
    };
    auto r = runSession(user.path().string(), [&](std::ostream& out) {
        // The file given at start: opened before the palette ever shows.
        fphost::openDocumentThroughTable(a);
        pump();
        executeItem("KRVS:GeometryMenu21");
        waitForPalette(geometry);
        out << "start=" << pumpUntil(shows(a)) << "\n";
        out << "start.entries=" << paletteEntries() << "\n";
        // File > Open with the palette shown and no document left.
        fphost::AVDocClose(fphost::Views::instance().activeDoc, true);
        pump();
        {
            OpenDialogAnswer answer(b);
            executeItem("Open");
        }
        out << "open=" << pumpUntil(shows(b)) << "\n";
        out << "open.entries=" << paletteEntries() << "\n";
        // A second file opened beside it.
        {
            OpenDialogAnswer answer(c);
            executeItem("Open");
        }
        out << "second=" << pumpUntil(shows(c)) << "\n";
        // A document brought to the front while the palette was closed.
        gtk_window_close(findPalette());
        pumpUntil([] { return findPalette() == nullptr; });
        if (AVDoc front = fphost::Views::instance().docs.front())
            fphost::AVDocBringToFront(front);
        pump();
        executeItem("KRVS:GeometryMenu21");
        waitForPalette(geometry);
        out << "reopened=" << pumpUntil(shows(b)) << "\n";
        out << "reopened.entries=" << paletteEntries() << "\n";
    });
    ASSERT_EQ(r["exit"], "0");
    EXPECT_EQ(r["start"], "1") << r["start.entries"];
    EXPECT_EQ(r["open"], "1") << r["open.entries"];
    EXPECT_EQ(r["second"], "1");
    EXPECT_EQ(r["reopened"], "1") << r["reopened.entries"];
}

TEST(ShellUI, ANewUserFindsTheInstalledSetsAndCataloguesInEveryTool) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user, dir;
    const std::string pdf = (dir / "a.pdf").string();
    fptest::writeFile(pdf, pdfOfSize(1, 200, 200));
    // What each tool must list, from the files the installation ships.
    const fs::path plugin = fptest::binaryDir() / "plug_ins";
    struct Tool {
        const char* item;
        const char* title;
        std::string wanted;
    };
    const std::vector<Tool> tools = {
        {"KRVS:CMMMenu21", "Colour Management", "Standard EURO"},
        {"KRVS:TrapMenu21", "Trap Editor", "defaultSet"},
        {"KRVS:GeometryMenu21", "Page Geometry", "Din A4"},
    };
    ASSERT_TRUE(fs::exists(plugin / "ColorManagement" / "Standard EURO"));
    ASSERT_TRUE(fs::exists(plugin / "TrappingSets" / "defaultSet"));
    {
        const std::string catalogue = fptest::readFile(plugin / "Config" / "ScreenList.xml");
        ASSERT_NE(catalogue.find("Name=\"Conventional AM\""), std::string::npos);
        const std::string file = (plugin / "Config" / "ScreenList.xml").string();
        ASSERT_EQ(fptest::runProgram({"xmllint", "--noout", file}).exitCode, 0);
    }
    auto r = runSession(user.path().string(), [&](std::ostream& out) {
        fphost::openDocumentThroughTable(pdf);
        pump();
        for (const Tool& t : tools) {
            executeItem(t.item);
            waitForPalette(std::string("Tovanex Folioprep 2021 - ") + t.title);
            const bool listed = pumpUntil(
                [&] { return paletteChoices().find("|" + t.wanted + "|") != std::string::npos; });
            out << t.item << "=" << listed << "\n";
            out << t.item << ".choices=" << paletteChoices() << "\n";
        }
    });
    ASSERT_EQ(r["exit"], "0");
    for (const Tool& t : tools)
        EXPECT_EQ(r[t.item], "1") << t.wanted << " in " << r[std::string(t.item) + ".choices"];
    // The user's folder was only read: the installed sets were not copied into it.
    EXPECT_FALSE(fs::exists(user.path() / "ColorSets" / "Standard EURO"));
    // The screening tool reads its catalogue from the configuration folder, where a new user
    // now finds the installed one.
    EXPECT_EQ(fptest::readFile(user.path() / "Config" / "ScreenList.xml"),
              fptest::readFile(plugin / "Config" / "ScreenList.xml"));
}

TEST(ShellUI, TheReportToolShowsItsReportButtonWithoutMovingTheSash) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user, dir;
    const std::string pdf = (dir / "a.pdf").string();
    fptest::writeFile(pdf, pdfOfSize(1, 200, 200));
    const std::string image = (fptest::binaryDir() / "shell_report_palette.png").string();
    auto r = runSession(user.path().string(), [&](std::ostream& out) {
        fphost::openDocumentThroughTable(pdf);
        pump();
        executeItem("KRVS:ReportMenu21");
        GtkWindow* palette = waitForPalette("Tovanex Folioprep 2021 - Preflight Report");
        if (!palette)
            return;
        // The palette at the size it opens with, the sash where it put it: the button comes
        // whole into the palette's own drawing once the palette has settled.
        GtkWidget* button = nullptr;
        bool whole = false, drawnWhole = false;
        pumpUntil([&] {
            button = findButtonLabelled(GTK_WIDGET(palette), "Report");
            whole = shownWhole(button);
            if (!whole)
                return false;
            GtkAllocation all;
            gtk_widget_get_allocation(GTK_WIDGET(palette), &all);
            cairo_surface_t* drawn =
                cairo_image_surface_create(CAIRO_FORMAT_ARGB32, all.width, all.height);
            cairo_t* cr = cairo_create(drawn);
            gtk_widget_draw(GTK_WIDGET(palette), cr);
            cairo_destroy(cr);
            cairo_surface_flush(drawn);
            cairo_surface_write_to_png(drawn, image.c_str());
            drawnWhole = drawsSomething(drawn, rectInWindow(button));
            cairo_surface_destroy(drawn);
            return drawnWhole;
        });
        out << "found=" << (button != nullptr) << "\n";
        out << "whole=" << whole << "\n";
        out << "drawn=" << drawnWhole << "\n";
    });
    ASSERT_EQ(r["exit"], "0");
    EXPECT_EQ(r["found"], "1");
    EXPECT_EQ(r["whole"], "1");
    EXPECT_EQ(r["drawn"], "1");
}

namespace {

// The palette the menu item opens, once mapped (and with Framed once a window manager framed it
// too: its frame taller than its window); what was found when that did not come.
enum class PaletteShown : bool { Mapped, Framed };
GtkWidget* openShownPalette(PaletteShown shown) {
    executeItem("KRVS:ReportMenu21");
    GtkWidget* palette = nullptr;
    pumpUntil(
        [&] {
            palette = GTK_WIDGET(findPalette());
            GdkWindow* g = palette ? gtk_widget_get_window(palette) : nullptr;
            return g && gtk_widget_get_mapped(palette) && gdk_window_is_viewable(g) &&
                   (shown == PaletteShown::Mapped ||
                    frameOf(palette).height > gdk_window_get_height(g));
        },
        20000);
    return palette;
}

} // namespace

// Switches through the palette's ten tools, at 96 and 144 dpi, in English and German:
// no toolkit assertion (a page's least width beyond the palette's greatest made the palette ask
// for a least size above its greatest), the palette's size stays once every page was shown (it
// grew on every switch, past the screen's foot), and it stays on the screen.
TEST(ShellUI, SwitchingToolsKeepsThePaletteOnTheScreenAtItsHeight) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    struct Case {
        const char* name;
        double dpi;
        const char* language;
    };
    // Ten switches show each page once, ten more let the pages settle, twenty are watched.
    const int kSwitches = 40;
    const Case cases[] = {{"96_ENU", 96, "ENU"},
                          {"144_ENU", 144, "ENU"},
                          {"96_DEU", 96, "DEU"},
                          {"144_DEU", 144, "DEU"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir user;
        auto r = runSessionAt(user.path().string(), c.dpi, c.language, [&](std::ostream& out) {
            executeItem("KRVS:ReportMenu21");
            pumpUntil([] { return findPalette() != nullptr; });
            GtkWindow* palette = findPalette();
            if (!palette)
                return;
            const GdkRectangle area = workArea();
            out << "area=" << area.x << "," << area.y << "," << area.width << "," << area.height
                << "\n";
            for (int k = 0; k < kSwitches; ++k) {
                const int tool = k % 10;
                const std::string before = windowTitle(palette);
                clickTool(palette, tool);
                // A switch to another tool shows its name in the title; the first may be the
                // tool shown already.
                pumpUntil([&] { return k == 0 || windowTitle(findPalette()) != before; });
                pump();
                palette = findPalette();
                if (!palette)
                    return;
                int x = 0, y = 0, w = 0, h = 0;
                gtk_window_get_position(palette, &x, &y);
                gtk_window_get_size(palette, &w, &h);
                out << "switch." << k << "=" << x << "," << y << "," << w << "," << h << "\n";
                out << "title." << k << "=" << windowTitle(palette) << "\n";
            }
            const std::string image =
                fptest::binaryDir().string() + "/window_images/palette_" + c.name + ".png";
            screenshot(image);
        });
        ASSERT_EQ(r["exit"], "0");
        for (const auto& [key, value] : r)
            EXPECT_EQ(key.rfind("assertion.", 0), std::string::npos) << value;
        int ax = 0, ay = 0, aw = 0, ah = 0;
        ASSERT_EQ(std::sscanf(r["area"].c_str(), "%d,%d,%d,%d", &ax, &ay, &aw, &ah), 4);
        std::set<std::string> titles;
        int settledHeight = 0;
        std::map<int, int> widths;
        for (int k = 0; k < kSwitches; ++k) {
            SCOPED_TRACE("switch " + std::to_string(k) + ": " + r["title." + std::to_string(k)]);
            int x = 0, y = 0, w = 0, h = 0;
            ASSERT_EQ(std::sscanf(r["switch." + std::to_string(k)].c_str(), "%d,%d,%d,%d", &x, &y,
                                  &w, &h),
                      4);
            EXPECT_GE(x, ax);
            EXPECT_GE(y, ay);
            EXPECT_LE(x + w, ax + aw);
            EXPECT_LE(y + h, ay + ah);
            titles.insert(r["title." + std::to_string(k)]);
            // A switch may grow the palette to a page's need, never shrink it; a page's need
            // settles once it was shown (its lists filled): from the third round on the palette
            // keeps its height, and each page the width it took the round before.
            if (k == 2 * 10 - 1)
                settledHeight = h;
            if (k >= 2 * 10) {
                EXPECT_EQ(h, settledHeight);
                EXPECT_EQ(w, widths[k - 10]);
            }
            widths[k] = w;
        }
        EXPECT_EQ(titles.size(), 10u);
    }
}

// The palette opens whole on the screen under a window manager, which places a new window
// itself (the palette of a new user reached 95 px past the screen's right edge at 144 dpi in
// German until a tool was switched), at 96 and 144 dpi, in English and German.
TEST(ShellUI, ThePaletteOpensWholeOnTheScreenUnderAWindowManager) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    struct Case {
        const char* name;
        double dpi;
        const char* language;
    };
    const Case cases[] = {{"96_ENU_wm", 96, "ENU"},
                          {"144_ENU_wm", 144, "ENU"},
                          {"96_DEU_wm", 96, "DEU"},
                          {"144_DEU_wm", 144, "DEU"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir user;
        auto body = [&](std::ostream& out) {
            GtkWidget* palette = openShownPalette(PaletteShown::Framed);
            const GdkRectangle a = workArea();
            const Box area{a.x, a.y, a.width, a.height};
            auto whole = [&] { return wholeIn(area, frameOf(palette)); };
            // A window manager answers moves as it comes to them, late on a loaded machine: the
            // place is awaited, and read as it stands when it does not come.
            pumpUntil(whole, 20000);
            out << "area=" << boxText(area) << "\n";
            out << "palette=" << boxText(frameOf(palette)) << "\n";
        };
        auto r = runSessionAt(user.path().string(), c.dpi, c.language, body, true);
        ASSERT_EQ(r["exit"], "0");
        ASSERT_EQ(r["desktop"], "1") << "no window manager (openbox) on the screen";
        for (const auto& [key, value] : r)
            EXPECT_EQ(key.rfind("assertion.", 0), std::string::npos) << value;
        Box area, palette;
        ASSERT_TRUE(readBox(r["area"], area));
        ASSERT_TRUE(readBox(r["palette"], palette)) << r["palette"];
        EXPECT_GE(palette.x, area.x) << r["palette"];
        EXPECT_GE(palette.y, area.y) << r["palette"];
        EXPECT_LE(palette.x + palette.width, area.x + area.width) << r["palette"];
        EXPECT_LE(palette.y + palette.height, area.y + area.height) << r["palette"];
    }
}

// The palette stays whole on the screen when a tool's page grows it long after it was shown: a
// user carried it into the screen's lower right corner (a drag, reported to it step by step),
// then chose each tool in turn. On a screen that leaves a client's resize alone (no window
// manager here, as some desktops' managers do) only the palette's own placing keeps its grown
// frame, its message list and help button on the screen; it placed itself only for the first
// few reports after showing, and the drag had spent those. At 96 and 144 dpi, in English and
// German, on a laptop's screen; build/window_images/corner_<case>_<tool>.png.
TEST(ShellUI, ThePaletteStaysOnTheScreenWhenAToolGrowsItAfterItWasMoved) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    for (const LaptopCase& c : kLaptopCases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir user;
        auto body = [&](std::ostream& out) {
            GtkWidget* palette = openShownPalette(PaletteShown::Mapped);
            wxWindow* top = wxOf(palette);
            if (!top)
                return;
            int reports = 0;
            g_signal_connect(palette, "configure-event",
                             G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer n) -> gboolean {
                                 ++*static_cast<int*>(n);
                                 return FALSE;
                             }),
                             &reports);
            const GdkRectangle a = workArea();
            const Box area{a.x, a.y, a.width, a.height};
            out << "area=" << boxText(area) << "\n";
            // Its size is the one it asked for (the screen has given it).
            auto settled = [&] {
                const Box f = frameOf(palette);
                return f.width == top->GetSize().x && f.height == top->GetSize().y;
            };
            auto whole = [&] { return wholeIn(area, frameOf(palette)); };
            pumpUntil(settled, 20000);
            carryIntoTheCorner(palette, area, 12);
            out << "moved=" << boxText(frameOf(palette)) << "\n";
            out << "reports=" << reports << "\n";
            for (int tool = 0; tool < 10; ++tool) {
                const std::string before = windowTitle(GTK_WINDOW(palette));
                clickTool(GTK_WINDOW(palette), tool);
                pumpUntil([&] { return tool == 0 || windowTitle(GTK_WINDOW(palette)) != before; });
                // The new size comes from the screen, the place after it.
                pumpUntil([&] { return settled() && whole(); }, 10000);
                const std::string key = std::to_string(tool);
                out << "title." << key << "=" << windowTitle(GTK_WINDOW(palette)) << "\n";
                out << "frame." << key << "=" << boxText(frameOf(palette)) << "\n";
                const std::string image = fptest::binaryDir().string() +
                                          "/window_images/corner_" + c.name + "_" + key + ".png";
                std::error_code madeFolder;
                fs::create_directories(fs::path(image).parent_path(), madeFolder);
                cairo_surface_t* drawn = drawnWindow(top);
                cairo_surface_write_to_png(drawn, image.c_str());
                cairo_surface_destroy(drawn);
            }
        };
        auto r = runSessionAt(user.path().string(), c.dpi, c.language, body, true, {1366, 768},
                              shelltest::PrivateDesktop::Manager::Absent);
        ASSERT_EQ(r["exit"], "0");
        ASSERT_EQ(r["desktop"], "1") << "no screen of its own";
        for (const auto& [key, value] : r)
            EXPECT_EQ(key.rfind("assertion.", 0), std::string::npos) << value;
        Box area, moved;
        ASSERT_TRUE(readBox(r["area"], area));
        ASSERT_TRUE(readBox(r["moved"], moved)) << r["moved"];
        // The drag brought its foot to the screen's.
        EXPECT_EQ(moved.y + moved.height, area.y + area.height) << r["moved"];
        std::set<int> heights;
        for (int tool = 0; tool < 10; ++tool) {
            const std::string key = std::to_string(tool);
            SCOPED_TRACE("tool " + key + ": " + r["title." + key]);
            Box f;
            ASSERT_TRUE(readBox(r["frame." + key], f)) << r["frame." + key];
            heights.insert(f.height);
            EXPECT_TRUE(wholeIn(area, f)) << r["frame." + key] << " in " << r["area"];
        }
        // Some tool grew it, or the case shows nothing.
        EXPECT_GT(heights.size(), 1u) << "reports " << r["reports"];
    }
}

// A new user's preflight page describes the set it starts with in the host's language: the
// installed sets store their descriptions in English, which a German host showed as they stand.
TEST(ShellUI, ThePreflightPageDescribesTheInstalledSetInTheHostsLanguage) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    struct Case {
        const char* language;
        const char* description;
    };
    const Case cases[] = {
        {"ENU", "Offset print: colours, fonts, images and boxes checked"},
        {"DEU", "Offsetdruck: Farben, Schriften, Bilder und Boxen gepr\xC3\xBC"
                "ft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        fptest::TempDir user, dir;
        const std::string pdf = (dir / "a.pdf").string();
        fptest::writeFile(pdf, pdfOfSize(1, 200, 200));
        auto r = runSessionAt(user.path().string(), 96, c.language, [&](std::ostream& out) {
            fphost::openDocumentThroughTable(pdf);
            pump();
            executeItem("KRVS:ReportMenu21");
            std::string texts;
            // The page has read its sets and shows the chosen one's description.
            pumpUntil([&] {
                texts = "|";
                if (GtkWindow* p = findPalette())
                    textViewTexts(GTK_WIDGET(p), texts);
                return paletteChoices().find("|OffsetDefault|") != std::string::npos &&
                       texts.size() > 2;
            });
            out << "choices=" << paletteChoices() << "\n";
            out << "texts=" << texts << "\n";
        });
        ASSERT_EQ(r["exit"], "0");
        EXPECT_NE(r["choices"].find("|OffsetDefault|"), std::string::npos) << r["choices"];
        EXPECT_NE(r["texts"].find(std::string("|") + c.description + "|"), std::string::npos)
            << r["texts"];
    }
}

// A new user's preflight report from the palette's Report button: the installed "OffsetDefault"
// set and the installation's report files make a report that qpdf accepts and pdftotext reads,
// and the palette stays shown (not minimised) while the report opens over it, under a window
// manager that would minimise it.
TEST(ShellUI, ANewUsersReportRunsWithTheInstalledSetAndLeavesThePaletteShown) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user, dir, reports;
    const std::string pdf = (dir / "walk.pdf").string();
    fptest::writeFile(pdf, pdfOfSize(2, 595, 842));
    auto body = [&](std::ostream& out) {
        // A new user's report folder is the temporary folder.
        setenv("TMPDIR", reports.path().c_str(), 1);
        fphost::openDocumentThroughTable(pdf);
        pump();
        executeItem("KRVS:ReportMenu21");
        GtkWindow* palette = waitForPalette("Tovanex Folioprep 2021 - Preflight Report");
        GtkWidget* button = nullptr;
        pumpUntil([&] {
            return paletteChoices().find("|OffsetDefault|") != std::string::npos &&
                   shownWhole(button = findButtonLabelled(GTK_WIDGET(findPalette()), "Report"));
        });
        out << "button=" << (button != nullptr) << "\n";
        if (!button)
            return;
        gtk_button_clicked(GTK_BUTTON(button));
        std::string report;
        auto written = [&] {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(reports.path(), ec))
                if (e.path().extension() == ".pdf")
                    report = e.path().string();
            return !report.empty();
        };
        // The report is written and opens in the host beside the document.
        pumpUntil([&] { return written() && fphost::Views::instance().docs.size() == 2; });
        out << "report=" << report << "\n";
        out << "documents=" << fphost::Views::instance().docs.size() << "\n";
        AVDoc shown = fphost::Views::instance().activeDoc;
        pumpUntil([&] {
            return shown && shown->window && gtk_widget_get_mapped(shown->window) &&
                   frameOf(shown->window).height >
                       gdk_window_get_height(gtk_widget_get_window(shown->window));
        });
        pump();
        palette = findPalette();
        GdkWindow* g = palette ? gtk_widget_get_window(GTK_WIDGET(palette)) : nullptr;
        out << "palette=" << (palette && gtk_widget_get_mapped(GTK_WIDGET(palette))) << "\n";
        out << "iconified=" << (g && (gdk_window_get_state(g) & GDK_WINDOW_STATE_ICONIFIED) != 0)
            << "\n";
    };
    auto r = runSessionAt(user.path().string(), 96, "ENU", body, true);
    ASSERT_EQ(r["exit"], "0");
    ASSERT_EQ(r["desktop"], "1") << "no window manager (openbox) on the screen";
    ASSERT_EQ(r["button"], "1");
    ASSERT_FALSE(r["report"].empty()) << "no report in " << reports.path();
    EXPECT_EQ(r["documents"], "2");
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", r["report"]}).exitCode, 0);
    const std::string text = fptest::runProgram({"pdftotext", r["report"], "-"}).out;
    EXPECT_NE(text.find("walk.pdf"), std::string::npos) << text;
    EXPECT_EQ(r["palette"], "1");
    EXPECT_EQ(r["iconified"], "0");
}

// The window tools open whole on the screen over the document they work on, below the host's
// menus where there is room, at 96 and 144 dpi, in English and German: on the bare test screen
// and on a screen with a window manager, which places and frames the windows as a desktop does
// (the 3D preview, Page Assembly and Register Control opened with their tops near the screen's
// foot, as they took the host's main window for the document's and kept the place fitted to the
// stored height after growing to their least size; the 3D preview lay over the menus; the
// barcode editor reached past the screen's foot at 144 dpi). Versioning opens with its choice of
// version files, the window checked here. The windows' tool bars have room for all their tools
// (the compare window's help, and at 144 dpi its "start automatically" box, sat in the bar's
// overflow menu; the barcode editor's bar was wider than the screen at 144 dpi, its device
// controls and help in the menu, at 96 dpi too; Page Assembly's help at 144 dpi in German).
// On the bare screen each opens at the size it chose before showing and keeps it once laid out.
// Filled, laid out and its pages shown, each window still stands whole in the work area of its
// display (as the toolkit gives it), where its buttons are.
TEST(ShellUI, TheWindowToolsOpenOnTheScreenOverTheirDocument) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // The key of the versioning window the choice of version files opens.
    const char* const kVersioningFrame = "KRVS:Versioning21.window";
    const char* items[] = {"KRVS:PDFCompareMenu21", "KRVS:DocAssMenu21",    "KRVS:PageAssMenu21",
                           "KRVS:RegCtrlMenu21",    "KRVS:PDF3DViewMenu21", "KRVS:BarcodeMenu21",
                           "KRVS:Versioning21"};
    struct Case {
        const char* name;
        double dpi;
        const char* language;
        bool ownDesktop;
    };
    const Case cases[] = {{"96_ENU", 96, "ENU", false},   {"144_ENU", 144, "ENU", false},
                          {"96_DEU", 96, "DEU", false},   {"144_DEU", 144, "DEU", false},
                          {"96_ENU_wm", 96, "ENU", true}, {"144_ENU_wm", 144, "ENU", true},
                          {"96_DEU_wm", 96, "DEU", true}, {"144_DEU_wm", 144, "DEU", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir user, dir;
        const std::string pdf = (dir / "doc.pdf").string();
        fptest::writeFile(pdf, pdfOfSize(2, 595, 842));
        auto body = [&](std::ostream& out) {
            AVDoc doc = fphost::openDocumentThroughTable(pdf);
            // Shown, and framed where a window manager frames windows.
            auto settled = [&](GtkWidget* w) {
                if (!w || !gtk_widget_get_mapped(w) || !gtk_widget_get_window(w) ||
                    !gdk_window_is_viewable(gtk_widget_get_window(w)))
                    return false;
                return !c.ownDesktop ||
                       frameOf(w).height > gdk_window_get_height(gtk_widget_get_window(w));
            };
            pumpUntil([&] { return doc && doc->window && settled(doc->window); });
            pump();
            if (!doc || !doc->window)
                return;
            const GdkRectangle a = workArea();
            const Box area{a.x, a.y, a.width, a.height},
                docBox = frameOf(doc->window), main = frameOf(fphost::Views::instance().mainWindow);
            out << "area=" << boxText(area) << "\n";
            out << "doc=" << boxText(docBox) << "\n";
            out << "main=" << boxText(main) << "\n";
            const std::string imageStem =
                fptest::binaryDir().string() + "/window_images/window_lists_" + c.name + "_";
            const SizesAsMapped mapped;
            for (const char* item : items) {
                const std::set<GtkWidget*> before = shownToplevels();
                const std::set<fphost::IdleProcRec*> idleBefore = idleProcsNow();
                executeItem(item);
                GtkWidget* w = nullptr;
                pumpUntil([&] { return settled(w = newToolWindow(before)); }, 20000);
                // The tool's work after opening (one-shot idle procedures: the barcode editor's
                // refresh fills its colour choices) is done: the sizes below are the ones the
                // window keeps, on a busy machine too.
                pumpUntil([&] { return idleWorkDone(idleBefore); }, 20000);
                // A window manager answers moves as it comes to them, late on a loaded machine:
                // the place is awaited, and read as it stands when it does not come.
                pumpUntil([&] { return misplacement(frameOf(w), area, docBox, main).empty(); },
                          20000);
                if (w)
                    out << "window." << item << "=" << windowTitle(GTK_WINDOW(w)) << "="
                        << boxText(frameOf(w)) << "\n";
                // Placed, its lists, trees and grids show four rows, whole.
                if (wxWindow* top = wxOf(w)) {
                    // Laid out, it stands at the size it chose before showing: measured as GTK
                    // measures it shown, it needs no second grow.
                    out << "settled." << item << "=" << settledForAFrame(top) << "\n";
                    out << "grown." << item << "=" << mapped.change(w) << "\n";
                    std::string unsettled;
                    out << "lists." << item << "="
                        << listProblems(top, a, imageStem + (std::strchr(item, ':') + 1), unsettled)
                        << "\n";
                    out << "unsettled." << item << "=" << unsettled << "\n";
                    // Laid out as it opened, its tool bar holds every tool.
                    out << "overflow." << item << "=" << toolsInOverflow(w) << "\n";
                }
                // The screen with the tool's window open over the host's.
                const std::string image = fptest::binaryDir().string() +
                                          "/window_images/window_tools_" + c.name + "_" +
                                          (std::strchr(item, ':') + 1) + ".png";
                // (Drawn first: the picture shows the window, not the place it will fill.)
                pumpUntil([] { return !g_main_context_pending(nullptr); }, 5000);
                screenshot(image);
                // Filled, laid out and its pages shown, it is still whole on its display.
                if (wxWindow* top = wxOf(w))
                    out << "onscreen." << item << "=" << offItsDisplay(top) << "\n";
                // Carried back late to a place past the screen's foot (as GTK or a slow window
                // manager can carry a new window to where showing first asked, fitted before
                // the manager's frame was known), the window stands whole again. The choice of
                // version files is a dialog, which holds no place of its own.
                if (w && std::strcmp(item, "KRVS:Versioning21") != 0) {
                    const Box placed = frameOf(w);
                    // The event holds where the window stood as it came, before the move back.
                    struct Late {
                        int foot;
                        bool seenOff = false;
                    } late{area.y + area.height};
                    const gulong onConfigure = g_signal_connect(
                        w, "configure-event",
                        G_CALLBACK(+[](GtkWidget*, GdkEventConfigure* e, gpointer d) -> gboolean {
                            auto* l = static_cast<Late*>(d);
                            l->seenOff = l->seenOff || e->y + e->height > l->foot;
                            return FALSE;
                        }),
                        &late);
                    gtk_window_move(GTK_WINDOW(w), placed.x, late.foot - placed.height + 25);
                    pumpUntil(
                        [&] {
                            return late.seenOff &&
                                   misplacement(frameOf(w), area, docBox, main).empty();
                        },
                        20000);
                    g_signal_handler_disconnect(w, onConfigure);
                    out << "late." << item << "=" << late.seenOff << " "
                        << misplacement(frameOf(w), area, docBox, main) << "\n";
                }
                if (w && std::strcmp(item, "KRVS:Versioning21") == 0) {
                    // Continue with the document chosen opens the versioning window itself.
                    const std::set<GtkWidget*> withChoice = shownToplevels();
                    pressVersionContinue();
                    GtkWidget* frame = nullptr;
                    pumpUntil([&] { return settled(frame = newToolWindow(withChoice)); }, 20000);
                    pumpUntil(
                        [&] { return misplacement(frameOf(frame), area, docBox, main).empty(); },
                        20000);
                    if (frame)
                        out << "window." << kVersioningFrame << "="
                            << windowTitle(GTK_WINDOW(frame)) << "=" << boxText(frameOf(frame))
                            << "\n";
                    // Placed, the window's buttons show whole: none squeezed below the height
                    // it asks for, none past the window's edge.
                    if (wxWindow* top = wxOf(frame)) {
                        out << "settled." << kVersioningFrame << "=" << settledForAFrame(top)
                            << "\n";
                        out << "grown." << kVersioningFrame << "=" << mapped.change(frame) << "\n";
                        out << "versioning.squeezed=" << squeezedButtons(top) << "\n";
                        std::string unsettled;
                        out << "lists." << kVersioningFrame << "="
                            << listProblems(top, a, imageStem + "VersioningFrame", unsettled)
                            << "\n";
                        out << "unsettled." << kVersioningFrame << "=" << unsettled << "\n";
                        out << "overflow." << kVersioningFrame << "=" << toolsInOverflow(frame)
                            << "\n";
                    }
                    pumpUntil([] { return !g_main_context_pending(nullptr); }, 5000);
                    screenshot(fptest::binaryDir().string() + "/window_images/window_tools_" +
                               c.name + "_VersioningFrame.png");
                    if (wxWindow* top = wxOf(frame))
                        out << "onscreen." << kVersioningFrame << "=" << offItsDisplay(top) << "\n";
                    if (frame)
                        gtk_window_close(GTK_WINDOW(frame));
                    pumpUntil([&] { return !shownToplevels().count(frame); }, 20000);
                }
                // Closed again, the document at the front for the next tool.
                if (w && shownToplevels().count(w))
                    gtk_window_close(GTK_WINDOW(w));
                pumpUntil([&] { return shownToplevels().size() <= before.size(); }, 20000);
                fphost::AVDocBringToFront(doc);
                pump();
            }
        };
        auto r = runSessionAt(user.path().string(), c.dpi, c.language, body, c.ownDesktop);
        ASSERT_EQ(r["exit"], "0");
        if (c.ownDesktop)
            ASSERT_EQ(r["desktop"], "1") << "no window manager (openbox) on the screen";
        for (const auto& [key, value] : r)
            EXPECT_EQ(key.rfind("assertion.", 0), std::string::npos) << value;
        Box area, doc, main;
        ASSERT_TRUE(readBox(r["area"], area));
        ASSERT_TRUE(readBox(r["doc"], doc));
        ASSERT_TRUE(readBox(r["main"], main));
        EXPECT_EQ(r["versioning.squeezed"], "");
        std::vector<const char*> shown(std::begin(items), std::end(items));
        shown.push_back(kVersioningFrame);
        for (const char* item : shown) {
            SCOPED_TRACE(item);
            const std::string& w = r[std::string("window.") + item];
            ASSERT_FALSE(w.empty()) << "no window opened";
            Box placed;
            ASSERT_TRUE(readBox(w.substr(w.rfind('=') + 1), placed)) << w;
            EXPECT_EQ(misplacement(placed, area, doc, main), "")
                << w << " on " << r["area"] << ", document " << r["doc"] << ", menus " << r["main"];
            // Filled and laid out, it is whole in its display's work area.
            EXPECT_EQ(r[std::string("onscreen.") + item], "") << w;
            EXPECT_EQ(r[std::string("lists.") + item], "");
            EXPECT_EQ(r[std::string("overflow.") + item], "") << "no room on the bar";
            // Opened at the size it chose before showing, where no window manager adds its
            // frame to the size: the compare window and Page Assembly grew a pixel once shown
            // at 144 dpi, their tool bars' page boxes measured in the font they had before
            // their own was applied; the choice of version files, fitted to its files once
            // mapped, changed its height; the versioning window grew at 96 dpi once mapped, to the
            // toolkit's own second measures of its shown controls; the barcode editor grew once
            // its notebooks were fitted to their pages again, or its refresh after opening filled
            // its colour choices. Document Assembly fills its lists once shown, and grows
            // to them: filled before showing, its grid's columns were fitted before the frame took
            // its placed size, and under load the grid lost a row to a horizontal scroll bar.
            const bool changesOnceShown = std::strcmp(item, "KRVS:DocAssMenu21") == 0;
            if (!c.ownDesktop && !changesOnceShown)
                EXPECT_EQ(r[std::string("grown.") + item], "")
                    << "settled: " << r[std::string("settled.") + item];
            if (std::strcmp(item, "KRVS:Versioning21") != 0 &&
                std::strcmp(item, kVersioningFrame) != 0)
                EXPECT_EQ(r[std::string("late.") + item], "1 ");
        }
    }
}

// On a screen narrower than Document Assembly's list needs, the window still opens whole on the
// screen with the window manager's frame: its least width, fitted to the list before the
// manager framed it, was the list's width, past the screen's edge.
TEST(ShellUI, DocumentAssemblyOpensWholeOnANarrowScreen) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir user, dir;
    const std::string pdf = (dir / "doc.pdf").string();
    fptest::writeFile(pdf, pdfOfSize(2, 595, 842));
    auto body = [&](std::ostream& out) {
        AVDoc doc = fphost::openDocumentThroughTable(pdf);
        pumpUntil([&] { return doc && framedOnTheDesktop(doc->window); });
        pump();
        const GdkRectangle a = workArea();
        const Box area{a.x, a.y, a.width, a.height};
        const std::set<GtkWidget*> before = shownToplevels();
        executeItem("KRVS:DocAssMenu21");
        GtkWidget* w = nullptr;
        pumpUntil([&] { return framedOnTheDesktop(w = newToolWindow(before)); }, 20000);
        // Whole on the screen once the manager framed it and its lists are filled.
        pumpUntil(
            [&] { return w && wholeIn(area, frameOf(w)) && !g_main_context_pending(nullptr); },
            20000);
        out << "area=" << boxText(area) << "\n";
        if (w)
            out << "window=" << boxText(frameOf(w)) << "\n";
    };
    auto r = runSessionAt(user.path().string(), 96, "ENU", body, true, {1000, 900});
    ASSERT_EQ(r["exit"], "0");
    ASSERT_EQ(r["desktop"], "1") << "no window manager (openbox) on the screen";
    Box area, placed;
    ASSERT_TRUE(readBox(r["area"], area));
    ASSERT_TRUE(readBox(r["window"], placed)) << "no window opened";
    EXPECT_GE(placed.x, area.x) << r["window"] << " on " << r["area"];
    EXPECT_LE(placed.x + placed.width, area.x + area.width) << r["window"] << " on " << r["area"];
    EXPECT_LE(placed.y + placed.height, area.y + area.height) << r["window"] << " on " << r["area"];
}

// On a laptop's screen (1366 x 768, a window manager framing the windows) the tall tool windows
// open whole in the work area at 96 dpi in English and 144 dpi in German: the 3D preview, Page
// Assembly, Document Assembly, the barcode editor, the imposition editor and the versioning
// window. Their settings
// columns scroll: every control lies in the window or in the area its pane scrolls over, the last
// control of each pane shows whole in the window's own drawing once the pane is scrolled to its
// end, and the buttons outside the panes show without scrolling. (Their least heights held the
// columns whole, taller than the screen: the windows reached past its foot.)
TEST(ShellUI, TheTallWindowsOpenWholeOnALaptopScreen) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const char* const kVersioningFrame = "KRVS:Versioning21.window";
    const char* items[] = {"KRVS:PDF3DViewMenu21", "KRVS:PageAssMenu21", "KRVS:DocAssMenu21",
                           "KRVS:BarcodeMenu21",   "KRVS:NewLayout21",   "KRVS:Versioning21"};
    for (const LaptopCase& c : {kLaptopCases[0], kLaptopCases[3]}) {
        SCOPED_TRACE(c.name);
        auto body = [&](std::ostream& out, AVDoc doc, const Box& area) {
            auto whole = [&](GtkWidget* w) { return wholeIn(area, frameOf(w)); };
            const std::string imageStem =
                fptest::binaryDir().string() + "/window_images/laptop_" + c.name + "_";
            // Placed, laid out and whole: what it shows and what a user reaches of it.
            auto look = [&](GtkWidget* w, const std::string& key) {
                pumpUntil([&] { return whole(w) && !g_main_context_pending(nullptr); }, 20000);
                out << "window." << key << "=" << boxText(frameOf(w)) << "\n";
                wxWindow* top = wxOf(w);
                if (!top)
                    return;
                out << "settled." << key << "=" << settledText(top) << "\n";
                const std::string stem = imageStem + key.substr(key.find(':') + 1);
                out << "drawn." << key << "=" << drawnPngProblem(w, stem + ".png") << "\n";
                out << "unreachable." << key << "=" << unreachable(top) << "\n";
                out << "buttonsInPanes." << key << "=" << buttonsInPanes(top) << "\n";
                int panes = 0;
                out << "ends." << key << "=" << scrolledEnds(top, stem, panes) << "\n";
                out << "panes." << key << "=" << panes << "\n";
            };
            for (const char* item : items) {
                const std::set<GtkWidget*> before = shownToplevels();
                const std::set<fphost::IdleProcRec*> idleBefore = idleProcsNow();
                executeItem(item);
                GtkWidget* w = nullptr;
                pumpUntil([&] { return framedOnTheDesktop(w = newToolWindow(before)); }, 20000);
                // The tool's work after opening done (the barcode editor's refresh).
                pumpUntil([&] { return idleWorkDone(idleBefore); }, 20000);
                if (!w)
                    continue;
                if (std::strcmp(item, "KRVS:Versioning21") != 0) {
                    look(w, item);
                } else {
                    // Continue with the document chosen opens the versioning window itself.
                    const std::set<GtkWidget*> withChoice = shownToplevels();
                    pressVersionContinue();
                    GtkWidget* frame = nullptr;
                    pumpUntil([&] { return framedOnTheDesktop(frame = newToolWindow(withChoice)); },
                              20000);
                    if (frame) {
                        look(frame, kVersioningFrame);
                        gtk_window_close(GTK_WINDOW(frame));
                        pumpUntil([&] { return !shownToplevels().count(frame); }, 20000);
                    }
                }
                if (shownToplevels().count(w))
                    gtk_window_close(GTK_WINDOW(w));
                pumpUntil([&] { return shownToplevels().size() <= before.size(); }, 20000);
                fphost::AVDocBringToFront(doc);
                pump();
            }
        };
        std::map<std::string, std::string> r;
        Box area;
        ASSERT_NO_FATAL_FAILURE(runOnALaptop(c, body, r, area));
        std::vector<std::string> shown(std::begin(items), std::end(items) - 1);
        shown.push_back(kVersioningFrame);
        for (const std::string& item : shown) {
            SCOPED_TRACE(item);
            Box placed;
            ASSERT_TRUE(readBox(r["window." + item], placed)) << "no window opened";
            EXPECT_TRUE(wholeIn(area, placed))
                << r["window." + item] << " reaches past the work area " << r["area"];
            EXPECT_EQ(r["settled." + item], "1");
            EXPECT_EQ(r["drawn." + item], "");
            EXPECT_EQ(r["unreachable." + item], "");
            EXPECT_EQ(r["ends." + item], "");
            std::cout << item << " " << c.name << ": " << r["window." + item] << ", "
                      << r["panes." + item]
                      << " scrolled panes; buttons in them: " << r["buttonsInPanes." + item]
                      << "\n";
        }
    }
}

// On a laptop's screen (1366 x 768, a window manager framing the windows) the palette stays whole
// in the work area after each of its ten tools, at 96 and 144 dpi, in English and German: its
// frame inside the work area, its message list, its help button and every control of the page
// inside the window, each button at the height it asks for and drawn. (At 144 dpi the spot and
// trapping pages grew the palette to 790 px, the list and the button below the screen's foot; at
// 96 dpi the coating page's lowest buttons were squeezed, the sash kept above them when the page
// grew after showing.) The images are
// build/window_images/laptop_<case>_palette_<tool>.png.
TEST(ShellUI, ThePaletteStaysWholeOnALaptopScreenAfterEachTool) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    for (const LaptopCase& c : kLaptopCases) {
        SCOPED_TRACE(c.name);
        auto body = [&](std::ostream& out, AVDoc, const Box& area) {
            GtkWidget* palette = openShownPalette(PaletteShown::Framed);
            if (!palette)
                return;
            auto whole = [&] { return wholeIn(area, frameOf(palette)); };
            for (int tool = 0; tool < 10; ++tool) {
                const std::string before = windowTitle(GTK_WINDOW(palette));
                clickTool(GTK_WINDOW(palette), tool);
                pumpUntil([&] { return tool == 0 || windowTitle(findPalette()) != before; });
                palette = GTK_WIDGET(findPalette());
                if (!palette)
                    return;
                // The window manager answers a new size as it comes to it: awaited.
                pumpUntil(
                    [&] {
                        return whole() && atItsAskedSize(palette) &&
                               !g_main_context_pending(nullptr);
                    },
                    20000);
                const std::string key = std::to_string(tool);
                out << "title." << key << "=" << windowTitle(GTK_WINDOW(palette)) << "\n";
                out << "frame." << key << "=" << boxText(frameOf(palette)) << "\n";
                wxWindow* top = wxOf(palette);
                if (!top)
                    continue;
                const std::string stem = fptest::binaryDir().string() + "/window_images/laptop_" +
                                         c.name + "_palette_" + key;
                cairo_surface_t* drawn = drawnWindow(top);
                // A fresh build folder has no image folder yet.
                std::error_code madeFolder;
                fs::create_directories(fs::path(stem).parent_path(), madeFolder);
                cairo_surface_write_to_png(drawn, (stem + ".png").c_str());
                // Each button of the page and the palette shows in the window's own drawing, at
                // the height it asks for (unreachable below): the coating page's lowest row was
                // squeezed to 22 px at 96 dpi, the palette's help button cut at its foot.
                std::vector<wxWindow*> controls;
                shownControls(top, controls);
                std::string undrawn;
                for (wxWindow* b : controls) {
                    if (!dynamic_cast<wxButton*>(b))
                        continue;
                    const fptest::WindowRect r = fptest::rectInTopLevel(b);
                    if (!drawsSomething(drawn, {r.x, r.y, r.width, r.height}))
                        undrawn += controlName(b) + " (" + rectText(r) + "); ";
                }
                out << "undrawn." << key << "=" << undrawn << "\n";
                cairo_surface_destroy(drawn);
                // The message list and the help button lie whole in the window.
                const fptest::WindowRect shown = fptest::rectInTopLevel(top);
                std::string lower;
                for (int id : {2001, DlgToolMain::kHelpButtonId}) {
                    wxWindow* w = top->FindWindow(id);
                    if (!w || !w->IsShownOnScreen()) {
                        lower += std::to_string(id) + " not shown; ";
                        continue;
                    }
                    const fptest::WindowRect r = fptest::rectInTopLevel(w);
                    if (!fptest::contains(shown, r))
                        lower += std::to_string(id) + " not whole (" + rectText(r) + " in " +
                                 rectText(shown) + "); ";
                }
                out << "lower." << key << "=" << lower << "\n";
                out << "unreachable." << key << "=" << unreachable(top) << "\n";
            }
        };
        std::map<std::string, std::string> r;
        Box area;
        ASSERT_NO_FATAL_FAILURE(runOnALaptop(c, body, r, area));
        std::set<std::string> titles;
        for (int tool = 0; tool < 10; ++tool) {
            const std::string key = std::to_string(tool);
            SCOPED_TRACE("tool " + key + ": " + r["title." + key]);
            titles.insert(r["title." + key]);
            Box placed;
            ASSERT_TRUE(readBox(r["frame." + key], placed)) << r["frame." + key];
            EXPECT_TRUE(placed.x >= area.x && placed.y >= area.y &&
                        placed.x + placed.width <= area.x + area.width &&
                        placed.y + placed.height <= area.y + area.height)
                << r["frame." + key] << " reaches past the work area " << r["area"];
            EXPECT_EQ(r["lower." + key], "");
            EXPECT_EQ(r["undrawn." + key], "");
            // Every control of the page lies in the window (a list gives up rows and scrolls),
            // every button at its height.
            EXPECT_EQ(r["unreachable." + key], "");
        }
        EXPECT_EQ(titles.size(), 10u);
    }
}

// The user's guide's pictures (docs/images/), as a new user sees the windows: one session with
// the user folder FP_GUIDE_USER (scripts/make_guide_pictures.sh gives a fresh one at a user's
// usual place, and the home FP_GUIDE_HOME the sample lies in; folders of the test's own
// otherwise) over the build's installation and sample document. Each picture is the window's
// own drawing, written to build/guide_images/ once the window shows what its page describes:
// the palette with its tools, the plug-in's menu, the palette pages of the guide (the preflight
// report with its default "OffsetDefault", colour management with the installed "Standard
// EURO", trapping with "defaultSet", ...), each window tool over the sample once it has done
// its opening work, and the sample's page drawn as a wire frame. No entry of a picture shows a
// folder of the tests.
TEST(ShellUI, TheGuidesPicturesShowWhatANewUserSees) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir own, dir;
    const char* given = std::getenv("FP_GUIDE_USER");
    const std::string user = given && *given ? given : (own / "user").string();
    fs::create_directories(user);
    const fs::path out = fptest::binaryDir() / "guide_images";
    fs::create_directories(out);
    const char* home = std::getenv("FP_GUIDE_HOME");
    const std::string pdf =
        ((home && *home && given && *given ? fs::path(home) : dir.path()) / "sample.pdf").string();
    fs::copy_file(fptest::binaryDir() / "sample" / "sample.pdf", pdf);
    struct Picture {
        const char* file;
        const char* item;
        const char* title;
        const char* shows;  // a choice the page lists once it has read its sets
        const char* button; // a button drawn whole once the page has settled
    };
    const std::vector<Picture> pictures = {
        {"preflight-report", "KRVS:ReportMenu21", "Preflight Report", "OffsetDefault", "Report"},
        {"colour-management", "KRVS:CMMMenu21", "Colour Management", "Standard EURO", nullptr},
        {"trapping", "KRVS:TrapMenu21", "Trap Editor", "defaultSet", nullptr},
        {"palette", "KRVS:SpotMenu21", "Spot Colours", nullptr, nullptr},
        {"spot-colours", "KRVS:SpotMenu21", "Spot Colours", nullptr, nullptr},
        {"separations", "KRVS:SeparationMenu21", "Separations", nullptr, nullptr},
        {"coating", "KRVS:CoatingMenu21", "Coating Editor", nullptr, nullptr},
        {"object-editor", "KRVS:ObjectCtrlMenu21", "Object Editor", nullptr, nullptr},
    };
    // The window tools, each opened by its menu item over the sample (the choice of version
    // files goes on to the versioning window with its Continue button).
    struct ToolPicture {
        const char* file;
        const char* item;
    };
    const std::vector<ToolPicture> tools = {
        {"compare", "KRVS:PDFCompareMenu21"},    {"document-assembly", "KRVS:DocAssMenu21"},
        {"page-assembly", "KRVS:PageAssMenu21"}, {"register-control", "KRVS:RegCtrlMenu21"},
        {"varnish-3d", "KRVS:PDF3DViewMenu21"},  {"imposition-editor", "KRVS:AssignStdLayout21"},
        {"versioning", "KRVS:Versioning21"},
    };
    auto r = runSession(user, [&](std::ostream& report) {
        AVDoc doc = fphost::openDocumentThroughTable(pdf);
        pump();
        // The plug-in's menu: Extensions > Tovanex 2021 > Folioprep, opened over the host.
        if (AVMenuItem item = fphost::Views::instance().findMenuItem(
                fphost::Host::instance().atomFromString("KRVS:ReportMenu21"));
            item && item->parent && item->parent->widget) {
            GtkMenu* menu = GTK_MENU(item->parent->widget);
            gtk_widget_show_all(GTK_WIDGET(menu));
            gtk_menu_popup_at_widget(menu, fphost::Views::instance().mainWindow,
                                     GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
            bool drawn = false;
            pumpUntil([&] {
                return gtk_widget_get_mapped(GTK_WIDGET(menu)) &&
                       (drawn = writeDrawnPng(GTK_WIDGET(menu), (out / "menu.png").string()));
            });
            report << "menu=" << drawn << "\n";
            gtk_menu_popdown(menu);
            pump();
        }
        for (const Picture& p : pictures) {
            executeItem(p.item);
            GtkWindow* palette = waitForPalette(std::string("Tovanex Folioprep 2021 - ") + p.title);
            if (!palette)
                continue;
            bool drawn = false;
            pumpUntil([&] {
                if (p.shows &&
                    paletteChoices().find(std::string("|") + p.shows + "|") == std::string::npos)
                    return false;
                if (p.button && !shownWhole(findButtonLabelled(GTK_WIDGET(palette), p.button)))
                    return false;
                return gtk_widget_get_mapped(GTK_WIDGET(palette)) &&
                       (drawn = writeDrawnPng(GTK_WIDGET(palette),
                                              (out / (std::string(p.file) + ".png")).string()));
            });
            report << p.file << "=" << drawn << "\n";
            report << p.file << ".entries=" << paletteEntries() << "\n";
        }
        for (const ToolPicture& t : tools) {
            const std::set<GtkWidget*> before = shownToplevels();
            const std::set<fphost::IdleProcRec*> idleBefore = idleProcsNow();
            executeItem(t.item);
            GtkWidget* w = nullptr;
            pumpUntil([&] { return (w = newToolWindow(before)) != nullptr; }, 20000);
            if (w && std::strcmp(t.item, "KRVS:Versioning21") == 0) {
                const std::set<GtkWidget*> withChoice = shownToplevels();
                pressVersionContinue();
                GtkWidget* frame = nullptr;
                pumpUntil([&] { return (frame = newToolWindow(withChoice)) != nullptr; }, 20000);
                w = frame;
            }
            // Its opening work done (the idle procedures it started, the pages it draws).
            pumpUntil([&] { return idleWorkDone(idleBefore) && !g_main_context_pending(nullptr); },
                      20000);
            bool drawn = false;
            if (w) {
                wxWindow* top = wxOf(w);
                pumpUntil([&] {
                    return (!top || notLaidOut(top).empty()) && !g_main_context_pending(nullptr) &&
                           (drawn = writeDrawnPng(w, (out / t.file).string() + ".png"));
                });
                std::string entries = "|";
                entryTexts(w, entries);
                report << t.file << ".entries=" << entries << "\n";
            }
            report << t.file << "=" << drawn << "\n";
            for (GtkWidget* open : shownToplevels())
                if (!before.count(open))
                    gtk_window_close(GTK_WINDOW(open));
            pumpUntil([&] { return shownToplevels().size() <= before.size(); }, 20000);
            if (doc)
                fphost::AVDocBringToFront(doc);
            pump();
        }
        // The sample's page as a wire frame, in the host's document window.
        executeItem("KRVS:Wireframe21");
        pump();
        bool wire = false;
        if (doc && doc->window)
            pumpUntil([&] {
                return !g_main_context_pending(nullptr) &&
                       (wire =
                            writeDrawnPng(doc->window, (out / "view-acceleration.png").string()));
            });
        report << "view-acceleration=" << wire << "\n";
        executeItem("KRVS:Wireframe21");
        pump();
        // The parameter sets' dialog, modal: drawn and closed from the loop it runs.
        struct Modal {
            std::string png, entries;
            bool drawn = false;
            int tries = 0;
        } modal{(out / "parameter-sets.png").string()};
        g_timeout_add(
            50,
            [](gpointer data) -> gboolean {
                auto* m = static_cast<Modal*>(data);
                GtkWindow* found = nullptr;
                GList* all = gtk_window_list_toplevels();
                for (GList* l = all; l; l = l->next) {
                    const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
                    if (t && std::strstr(t, "Tovanex 2021 - ") == t &&
                        gtk_widget_get_mapped(GTK_WIDGET(l->data)))
                        found = GTK_WINDOW(l->data);
                }
                g_list_free(all);
                if (!found)
                    return G_SOURCE_CONTINUE;
                // Drawn once the dialog has taken its size (up to 10 s of tries, then closed as it
                // is).
                m->drawn = writeDrawnPng(GTK_WIDGET(found), m->png);
                if (!m->drawn && ++m->tries < 200)
                    return G_SOURCE_CONTINUE;
                m->entries = "|";
                entryTexts(GTK_WIDGET(found), m->entries);
                gtk_window_close(found);
                return G_SOURCE_REMOVE;
            },
            &modal);
        executeItem("KRVS:ImExport21");
        pump();
        report << "parameter-sets=" << modal.drawn << "\n";
        report << "parameter-sets.entries=" << modal.entries << "\n";
    });
    ASSERT_EQ(r["exit"], "0");
    EXPECT_EQ(r["menu"], "1");
    std::vector<std::string> files = {"parameter-sets", "view-acceleration"};
    for (const Picture& p : pictures)
        files.push_back(p.file);
    for (const ToolPicture& t : tools)
        files.push_back(t.file);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_EQ(r[file], "1");
        if (given && *given)
            EXPECT_EQ(r[file + ".entries"].find("fptest-"), std::string::npos)
                << r[file + ".entries"];
    }
}

// The barcode editor lays itself out only when something changed: settled under a window
// manager, at 96 and 144 dpi, in English and German, frames of its own pass without a layout
// once it opened, and measuring its spin buttons again, as every layout of their pages does,
// lays nothing out (the measure set the button's size request aside and back, which queued a
// layout of the whole window: each layout measured them and so asked for the next). Each page
// is shown, settles and is drawn. The theme's animations, which lay a window out on each frame
// they run, are off.
TEST(ShellUI, TheBarcodeEditorLaysItselfOutOnlyWhenSomethingChanged) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const int kFrames = 10;
    struct Case {
        const char* name;
        double dpi;
        const char* language;
    };
    const Case cases[] = {{"96_ENU_wm", 96, "ENU"},
                          {"144_ENU_wm", 144, "ENU"},
                          {"96_DEU_wm", 96, "DEU"},
                          {"144_DEU_wm", 144, "DEU"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fptest::TempDir user, dir;
        const std::string pdf = (dir / "doc.pdf").string();
        fptest::writeFile(pdf, pdfOfSize(2, 595, 842));
        auto body = [&](std::ostream& out) {
            g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
            AVDoc doc = fphost::openDocumentThroughTable(pdf);
            pumpUntil([&] { return doc && doc->window && gtk_widget_get_mapped(doc->window); });
            pump();
            const std::set<GtkWidget*> before = shownToplevels();
            std::set<fphost::IdleProcRec*> idleBefore;
            for (const auto& p : fphost::Views::instance().idleProcs)
                idleBefore.insert(p.get());
            executeItem("KRVS:BarcodeMenu21");
            // The editor's work after opening (a one-shot idle procedure) is done: it lays the
            // editor out, as what it shows changes.
            std::vector<std::shared_ptr<fphost::IdleProcRec>> opening;
            for (const auto& p : fphost::Views::instance().idleProcs)
                if (!idleBefore.count(p.get()))
                    opening.push_back(p);
            out << "opening.idle=" << opening.size() << "\n";
            pumpUntil(
                [&] {
                    return std::all_of(opening.begin(), opening.end(),
                                       [](const auto& p) { return p->removed; });
                },
                20000);
            GtkWidget* w = nullptr;
            // Shown and framed by the window manager.
            pumpUntil(
                [&] {
                    w = newToolWindow(before);
                    return w && gtk_widget_get_window(w) &&
                           frameOf(w).height > gdk_window_get_height(gtk_widget_get_window(w));
                },
                20000);
            wxWindow* top = wxOf(w);
            if (!top)
                return;
            out << "settled=" << settledText(top) << "\n";
            out << "layouts.opened=" << layoutsInFrames(top, kFrames) << "\n";
            wxBookCtrlBase* book = nullptr;
            std::function<void(wxWindow*)> find = [&](wxWindow* x) {
                for (wxWindow* child : x->GetChildren()) {
                    if (!book)
                        book = dynamic_cast<wxBookCtrlBase*>(child);
                    find(child);
                }
            };
            find(top);
            const std::string stem =
                fptest::binaryDir().string() + "/window_images/barcode_layouts_" + c.name + "_";
            for (size_t page = 0; book && page < book->GetPageCount(); ++page) {
                book->SetSelection(page);
                const std::string key = "page" + std::to_string(page);
                out << "settled." << key << "=" << settledText(top) << "\n";
                out << "layouts." << key << "=" << layoutsInFrames(top, kFrames) << "\n";
                const std::string why = drawnPngProblem(static_cast<GtkWidget*>(top->GetHandle()),
                                                        stem + std::to_string(page) + ".png");
                out << "drawn." << key << "=" << (why.empty() ? "1" : why) << "\n";
            }
            // The controls GTK's own least size bounds (spin buttons) measured again, as every
            // layout of their pages measures them.
            std::function<void(wxWindow*)> measure = [&](wxWindow* x) {
                for (wxWindow* child : x->GetChildren()) {
                    if (GTK_IS_SPIN_BUTTON(child->GetHandle())) {
                        child->GetMinSize();
                        out << "measured.spin=1\n";
                    }
                    measure(child);
                }
            };
            measure(top);
            out << "layouts.measured=" << layoutsInFrames(top, kFrames) << "\n";
        };
        auto r = runSessionAt(user.path().string(), c.dpi, c.language, body, true);
        ASSERT_EQ(r["exit"], "0");
        ASSERT_EQ(r["desktop"], "1") << "no window manager (openbox) on the screen";
        EXPECT_NE(r["opening.idle"], "0");
        EXPECT_EQ(r["settled"], "1");
        EXPECT_EQ(r["layouts.opened"], "0");
        for (const auto& [key, value] : r)
            if (key.rfind("settled.", 0) == 0 || key.rfind("drawn.", 0) == 0)
                EXPECT_EQ(value, "1") << key;
        EXPECT_EQ(r.count("settled.page4"), 1u);
        EXPECT_EQ(r["measured.spin"], "1");
        EXPECT_EQ(r["layouts.measured"], "0");
    }
}

// A walk through every window and dialog on a laptop's screen (1366 x 768 under a window
// manager), at 96 and 144 dpi, in English and German: the tool windows, the menus' dialogs (about
// box, parameter sets, line types, view acceleration), the choice of version files, the palette
// after each of its ten tools, the dialogs the palette pages' buttons open, the batch commands'
// settings dialogs and the PDF/VT record window over a PDF/VT document. Each opens in turn, once
// per session; its frame lies whole in the work area, it settles, its own drawing is written to
// build/window_images/walk_<case>_<window>.png, and every control lies in the window (or in the
// area its scrolled pane scrolls over), each button at the height it asks for.
TEST(ShellUI, EveryWindowAndDialogOpensWholeOnALaptopScreen) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    std::vector<WalkEntry> entries = {
        {"compare", "KRVS:PDFCompareMenu21", -1},
        {"document-assembly", "KRVS:DocAssMenu21", -1},
        {"page-assembly", "KRVS:PageAssMenu21", -1},
        {"register-control", "KRVS:RegCtrlMenu21", -1},
        {"preview-3d", "KRVS:PDF3DViewMenu21", -1},
        {"barcode-editor", "KRVS:BarcodeMenu21", -1},
        {"imposition-editor", "KRVS:NewLayout21", -1},
        {"version-files", "KRVS:Versioning21", -1},
        {"about", "KRVS:FolioprepAbout21", -1},
        {"parameter-sets", "KRVS:ImExport21", -1},
        {"line-types", "KRVS:CFF221", -1},
        {"view-acceleration", "KRVS:ViewAccMenu21", -1},
    };
    for (int tool = 0; tool < 10; ++tool)
        entries.push_back({nullptr, "KRVS:ReportMenu21", tool});
    const PageDialog pageDialogs[] = {
        {"preflight-profile-editor", 0, "PnlRepReport", 2107, 0},
        {"geometry-box-sets", 1, "PnlGeomPageSizes", 2305, 0},
        {"geometry-guide-lines", 1, "PnlGeomProofColor", 2331, 0},
        {"separation-create", 2, "DlgSeparation", 3401, 0},
        {"colour-management-set", 3, "PnlCmmPages", 0, 1},
        {"spot-import", 4, "PnlSpotColor", 3528, 0},
        {"spot-new-table", 4, "PnlSpotTable", 3566, 0},
        {"coating-new-colour", 5, "DlgCoating", 3006, 0},
        {"coating-template", 5, "DlgCoating", 3023, 0},
        {"trapping-set", 6, "PnlTrapAuto", 3110, 0},
        {"screening-new-set", 7, "PnlScreenSettings", 3315, 0},
    };
    // The settings dialogs a batch sequence opens for each of the plug-in's commands.
    const std::pair<const char*, const char*> batchDialogs[] = {
        {"batch-colour-management", "KRVS_BATCH_CMM_21"},
        {"batch-spot", "KRVS_BATCH_Spot_21"},
        {"batch-coating", "KRVS_BATCH_Varnish_21"},
        {"batch-trapping", "KRVS_BATCH_Trap_21"},
    };
    std::vector<std::string> keys;
    for (const WalkEntry& e : entries)
        keys.push_back(e.key ? std::string(e.key) : "palette-" + std::to_string(e.paletteTool));
    for (const PageDialog& d : pageDialogs)
        keys.push_back(d.key);
    for (const auto& [key, command] : batchDialogs)
        keys.push_back(key);
    keys.push_back("pdfvt");
    // A PDF/VT document: two A4 pages, one record over both (the record tree, and each page
    // naming its record), as a variable-data producer marks it; qpdf reads it whole and finds
    // the tree.
    fptest::TempDir made;
    const fs::path records = made / "records.pdf";
    const fptest::RunResult vt = fptest::runProgram(
        {"/usr/bin/python3", "-c",
         "import sys, pikepdf\n"
         "from pikepdf import Dictionary, Name, Array\n"
         "pdf = pikepdf.new()\n"
         "for _ in range(2):\n"
         "    pdf.add_blank_page(page_size=(595, 842))\n"
         "leaf = pdf.make_indirect(Dictionary(Type=Name.DPart, Start=pdf.pages[0].obj,"
         " End=pdf.pages[1].obj))\n"
         "node = pdf.make_indirect(Dictionary(Type=Name.DPart, DParts=Array([Array([leaf])])))\n"
         "leaf.Parent = node\n"
         "pdf.Root.DPartRoot = pdf.make_indirect(Dictionary(Type=Name.DPartRoot, RecordLevel=1,"
         " DPartRootNode=node))\n"
         "pdf.docinfo[Name.GTS_PDFVTVersion] = 'PDF/VT-1'\n"
         "for p in pdf.pages:\n"
         "    p.obj.DPart = leaf\n"
         "pdf.save(sys.argv[1])\n",
         records.string()});
    ASSERT_EQ(vt.exitCode, 0) << vt.out;
    const fptest::RunResult checked =
        fptest::runProgram({"qpdf", "--json", "--json-key=qpdf", records.string()});
    ASSERT_EQ(checked.exitCode, 0) << checked.out;
    ASSERT_NE(checked.out.find("\"/DPartRoot\""), std::string::npos);
    for (const LaptopCase& c : kLaptopCases) {
        SCOPED_TRACE(c.name);
        auto body = [&](std::ostream& out, AVDoc doc, const Box& area) {
            const std::string stem =
                fptest::binaryDir().string() + "/window_images/walk_" + c.name + "_";
            auto look = [&](GtkWidget* w, const std::string& key) {
                lookAtWalkWindow(out, area, stem, w, key);
            };
            GtkWidget* palette = nullptr;
            int shownTool = 0;
            auto paletteAfter = [&](int tool) { showPaletteAfter(palette, shownTool, tool); };
            for (size_t i = 0; i < entries.size(); ++i) {
                const WalkEntry& e = entries[i];
                const std::string& key = keys[i];
                if (e.paletteTool < 0) {
                    const std::set<fphost::IdleProcRec*> idleBefore = idleProcsNow();
                    const bool opened = openLookAndClose(
                        [&] { executeItem(e.item); }, framedOnTheDesktop,
                        [&](GtkWidget* w) {
                            // The tool's work after opening done (the barcode editor's refresh).
                            pumpUntil([&] { return idleWorkDone(idleBefore); }, 20000);
                            look(w, key);
                        });
                    out << "opened." << key << "=" << opened << "\n";
                    fphost::AVDocBringToFront(doc);
                    pump();
                    continue;
                }
                paletteAfter(e.paletteTool);
                if (!palette)
                    break;
                out << "opened." << key << "=" << (palette != nullptr) << "\n";
                if (palette)
                    lookAtWalkWindow(out, area, stem, palette, key);
            }
            // The dialogs of the pages, each from its button as a user reaches it.
            for (const PageDialog& d : pageDialogs) {
                paletteAfter(d.tool);
                wxWindow* top = palette ? wxOf(palette) : nullptr;
                wxWindow* control = top ? pageControl(top, d) : nullptr;
                if (top)
                    pumpUntil([&] { return !g_main_context_pending(nullptr); }, 20000);
                out << "control." << d.key << "=" << (control != nullptr) << "\n";
                if (!control)
                    continue;
                out << "enabled." << d.key << "=" << control->IsThisEnabled() << "\n";
                const bool opened = openLookAndClose([&] { click(control); }, framedOnTheDesktop,
                                                     [&](GtkWidget* w) { look(w, d.key); });
                out << "opened." << d.key << "=" << opened << "\n";
                pump();
            }
            // The batch commands' settings, as a sequence's editor asks for them.
            for (const auto& [key, command] : batchDialogs) {
                const bool opened = openLookAndClose(
                    [&] {
                        if (AVCommand cmd = fphost::AVCommandNew(
                                fphost::Host::instance().atomFromString(command))) {
                            fphost::AVCommandShowDialog(cmd);
                            fphost::AVCommandDestroy(cmd);
                        }
                    },
                    framedOnTheDesktop, [&](GtkWidget* w) { look(w, key); });
                out << "opened." << key << "=" << opened << "\n";
            }
            // The PDF/VT record window, over the PDF/VT document brought to the front (which
            // opens it by itself; the menu item opens it otherwise).
            const std::set<GtkWidget*> before = shownToplevels();
            AVDoc recordsDoc = fphost::openDocumentThroughTable(records.string());
            pumpUntil([&] { return recordsDoc && framedOnTheDesktop(recordsDoc->window); });
            executeItem("KRVS:PDFVTCtrlMenu21");
            GtkWidget* shown = nullptr;
            pumpUntil(
                [&] {
                    for (GtkWidget* w : shownToplevels())
                        if (!before.count(w) && wxOf(w) && framedOnTheDesktop(w))
                            shown = w;
                    return shown != nullptr;
                },
                20000);
            out << "opened.pdfvt=" << (shown != nullptr) << "\n";
            if (shown)
                look(shown, "pdfvt");
        };
        std::map<std::string, std::string> r;
        Box area;
        ASSERT_NO_FATAL_FAILURE(runOnALaptop(c, body, r, area));
        for (const PageDialog& d : pageDialogs) {
            SCOPED_TRACE(d.key);
            EXPECT_EQ(r[std::string("control.") + d.key], "1") << "no such control on its page";
            EXPECT_EQ(r[std::string("enabled.") + d.key], "1") << "its control is disabled";
        }
        for (const std::string& key : keys)
            ASSERT_NO_FATAL_FAILURE(expectWalkedWhole(r, key));
    }
}

namespace {

// What a step of the walk over a document's content does with its control, as a user does it.
enum class Act {
    Click,          // a click on the button
    ShiftClick,     // a click on the button with Shift held
    NewColour,      // the colour choice's item for a new colour
    AddColour,      // the colour choice's last item, which adds an ink (when it is offered)
    RowClick,       // a click on the last row of the page's grid
    PickOnPage,     // a click on the page at (x, y), with the page's tool
    RowDoubleClick, // a double click on the page's grid's last row
    NameAndSave,    // in the table editor: a name a table cannot take, then one it can, saved
    ClickThenOK,    // a click on the button, then OK in the dialog it opens
};

// A step of that walk: the palette after `tool`, the control of the page of the plug-in's type
// `page` (by id, or its `nth` button), what is done with it; `key` names the window it opens
// (nullptr: it opens none).
struct ContentStep {
    const char* key;
    int tool;
    const char* page;
    int id;
    int nth;
    Act act;
    double x = 0, y = 0;
};

// One A4 page as a producer writes it: a rectangle in a spot colour, a dashed rule in black and
// an RGB photograph, each its own object.
constexpr const char* kContentPage = R"(import sys, zlib, pikepdf
from pikepdf import Dictionary, Name, Array
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(595, 842))
page = pdf.pages[0]
tint = Dictionary(FunctionType=2, Domain=[0, 1], C0=[0, 0, 0, 0], C1=[0, 0.9, 0.85, 0.05], N=1)
spot = Array([Name.Separation, Name('/Walk Red'), Name.DeviceCMYK, tint])
pixels = b''.join(bytes((x * 4, y * 4, 128)) for y in range(64) for x in range(64))
image = pikepdf.Stream(pdf, zlib.compress(pixels), Type=Name.XObject, Subtype=Name.Image,
                       Width=64, Height=64, ColorSpace=Name.DeviceRGB, BitsPerComponent=8,
                       Filter=Name.FlateDecode)
page.obj.Resources = Dictionary(ColorSpace=Dictionary(CS0=spot), XObject=Dictionary(Im0=image))
page.obj.Contents = pdf.make_stream(b'q /CS0 cs 1 scn 72 560 220 160 re f Q\n'
    b'q 0 0 0 1 K 2 w [6 3] 0 d 72 500 m 520 500 l S Q\n'
    b'q 180 0 0 135 330 570 cm /Im0 Do Q\n')
pdf.save(sys.argv[1])
)";

} // namespace

// The walk's second half, over a document with content (a spot colour, a dashed rule, a
// photograph), at 96 and 144 dpi, in English and German on a laptop's screen: the dialogs that
// need something of the document open whole, reached as a user reaches them. The object editor
// with everything selected: a new and an added colour, the dash pattern, the image compression
// and the rectangle's corners; the spot tool with the document's spot colour picked: its
// line-type and export dialogs; a table made in the table editor (after the alert a name with a
// slash brings) and picked: its editor and its test chart; the separation tool after a
// separation: the separation's colour. Images: build/window_images/walk_<case>_<window>.png.
TEST(ShellUI, TheDialogsOverADocumentsContentOpenWholeOnALaptopScreen) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    fptest::TempDir made;
    const fs::path content = made / "content.pdf";
    const fptest::RunResult written =
        fptest::runProgram({"/usr/bin/python3", "-c", kContentPage, content.string()});
    ASSERT_EQ(written.exitCode, 0) << written.out;
    // Read by an outside reader: the page holds the spot colour and the photograph.
    const fptest::RunResult listed = fptest::runProgram({"pdfimages", "-list", content.string()});
    ASSERT_EQ(listed.exitCode, 0) << listed.out;
    ASSERT_NE(listed.out.find("rgb"), std::string::npos) << listed.out;
    const ContentStep steps[] = {
        // The rectangle, the rule and the photograph picked in turn, each with its dialogs.
        {nullptr, 8, "DlgObjectCtrl", 0, 0, Act::PickOnPage, 182, 640},
        {"object-new-colour", 8, "PnlObjColor", 3801, 0, Act::NewColour},
        {"object-add-colour", 8, "PnlObjColor", 3801, 0, Act::AddColour},
        {"object-rectangle", 8, "DlgObjectCtrl", 3849, 0, Act::ShiftClick},
        {nullptr, 8, "DlgObjectCtrl", 1, 0, Act::PickOnPage, 300, 500},
        {"object-dash", 8, "PnlObjGeom", 0, 0, Act::Click},
        {nullptr, 8, "DlgObjectCtrl", 2, 0, Act::PickOnPage, 420, 637},
        {"image-compression", 8, "PnlObjColor", 0, 0, Act::Click},
        {nullptr, 4, "PnlSpotColor", 0, 0, Act::RowClick},
        {"spot-line-types", 4, "PnlSpotColor", 3529, 0, Act::Click},
        // A fresh user's Import says there is no table yet (its image shows the line).
        {"spot-import-without-tables", 4, "PnlSpotColor", 3528, 0, Act::Click},
        {"spot-new-table", 4, "PnlSpotTable", 3566, 0, Act::NameAndSave},
        {nullptr, 4, "PnlSpotTable", 0, 0, Act::RowClick},
        {"spot-edit-table", 4, "PnlSpotTable", 3572, 0, Act::Click},
        {"spot-test-chart", 4, "PnlSpotTable", 3569, 0, Act::Click},
        // Exported into the user's own table, once there is one.
        {nullptr, 4, "PnlSpotColor", 1, 0, Act::RowClick},
        {"spot-export", 4, "PnlSpotColor", 3527, 0, Act::Click},
        {"separation-create-with-inks", 2, "DlgSeparation", 3401, 0, Act::ClickThenOK},
        {"separation-colour", 2, "DlgSeparation", 0, 0, Act::RowDoubleClick},
    };
    std::vector<std::string> keys;
    for (const ContentStep& s : steps)
        if (s.key)
            keys.push_back(s.key);
    keys.push_back("spot-table-name-alert");
    keys.push_back("separation-create-with-inks-question");
    for (const LaptopCase& c : kLaptopCases) {
        SCOPED_TRACE(c.name);
        auto body = [&](std::ostream& out, AVDoc doc, const Box& area) {
            const std::string stem =
                fptest::binaryDir().string() + "/window_images/walk_" + c.name + "_";
            auto look = [&](GtkWidget* w, const std::string& key) {
                fphost::Views::instance().modifiers = 0;
                lookAtWalkWindow(out, area, stem, w, key);
            };
            GtkWidget* palette = nullptr;
            int shownTool = 0;
            for (const ContentStep& s : steps) {
                showPaletteAfter(palette, shownTool, s.tool);
                wxWindow* top = palette ? wxOf(palette) : nullptr;
                if (!top)
                    break;
                pumpUntil([&] { return !g_main_context_pending(nullptr); }, 20000);
                wxWindow* control = nullptr;
                wxGrid* grid = nullptr;
                if (s.act == Act::PickOnPage) {
                    control = findOfType(top, s.page);
                } else if (s.act == Act::RowClick || s.act == Act::RowDoubleClick) {
                    wxWindow* page = findOfType(top, s.page);
                    control = grid = page ? firstGrid(page) : nullptr;
                    showInBooks(top, grid);
                } else {
                    control = pageControl(top, {s.key, s.tool, s.page, s.id, s.nth});
                }
                const std::string name =
                    s.key ? s.key : std::string(s.page) + "-" + std::to_string(s.id);
                out << "control." << name << "=" << (control != nullptr) << "\n";
                if (!control)
                    continue;
                out << "enabled." << name << "=" << control->IsThisEnabled() << "\n";
                auto act = [&] {
                    switch (s.act) {
                    case Act::ShiftClick:
                        fphost::Views::instance().modifiers = AV_SHIFT;
                        click(control);
                        fphost::Views::instance().modifiers = 0;
                        break;
                    case Act::NewColour:
                    case Act::AddColour: {
                        auto* colours = dynamic_cast<wxChoice*>(control);
                        const int n = colours ? static_cast<int>(colours->GetCount()) : 0;
                        // The list ends "new, from a table..., by profile" and, where an ink
                        // can be added, "add...".
                        const bool adds = n > 0 && colours->GetString(n - 1).EndsWith("...") &&
                                          colours->GetString(n - 3).EndsWith("...");
                        if (s.act == Act::AddColour ? adds : n >= 4)
                            choose(colours, s.act == Act::AddColour ? n - 1 : n - (adds ? 4 : 3));
                        break;
                    }
                    case Act::RowClick:
                    case Act::RowDoubleClick:
                        if (grid->GetNumberRows() > 0)
                            clickRow(grid, grid->GetNumberRows() - 1, s.act == Act::RowDoubleClick);
                        break;
                    case Act::PickOnPage: {
                        const ASFixedPoint at{static_cast<ASFixed>(s.x * fixedOne),
                                              static_cast<ASFixed>(s.y * fixedOne)};
                        AVDevCoord x = 0, y = 0;
                        fphost::AVPageViewPointToDevice(doc->view->handle(), &at, &x, &y);
                        clickIn(doc->view->area(), x, y, 1);
                        break;
                    }
                    default:
                        click(control);
                    }
                };
                if (!s.key) {
                    out << "rows." << name << "=" << (grid ? grid->GetNumberRows() : -1) << "\n";
                    out << "alerts." << name << "=" << closingWhatOpens(act) << "\n";
                    pumpUntil([&] { return loopGoesQuiet(); }, 60000);
                    continue;
                }
                // The table editor: a name with a slash is refused with an alert, a plain one
                // saves the table.
                auto nameAndSave = [&](GtkWidget* shown) {
                    wxWindow* editor = wxOf(shown);
                    if (!editor)
                        return false;
                    auto* name = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowById(3574, editor));
                    wxWindow* save = wxWindow::FindWindowById(3594, editor);
                    if (!name || !save)
                        return false;
                    typeInto(name, "Walk/Red");
                    const bool alerted =
                        openLookAndClose([&] { click(save); }, framedOnTheDesktop,
                                         [&](GtkWidget* w) { look(w, "spot-table-name-alert"); });
                    out << "opened.spot-table-name-alert=" << alerted << "\n";
                    typeInto(name, "Walk");
                    out << "alertsOnSave=" << closingWhatOpens([&] { click(save); }) << "\n";
                    // Its Close ends it, the table saved.
                    if (wxWindow* close = wxWindow::FindWindowById(5100, editor))
                        click(close);
                    return true;
                };
                // OK, and Yes to the question it may ask (the pages hold colour already).
                auto okAndYes = [&](GtkWidget* shown) {
                    wxWindow* dialog = wxOf(shown);
                    wxWindow* ok = dialog ? wxWindow::FindWindowById(wxID_OK, dialog) : nullptr;
                    if (!ok)
                        return false;
                    const std::string question = std::string(s.key) + "-question";
                    const bool asked =
                        openLookAndClose([&] { click(ok); }, framedOnTheDesktop,
                                         [&](GtkWidget* w) { look(w, question); },
                                         [](GtkWidget* w) {
                                             if (!GTK_IS_DIALOG(w))
                                                 return false;
                                             gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_YES);
                                             return true;
                                         });
                    out << "opened." << question << "=" << asked << "\n";
                    return true;
                };
                std::function<bool(GtkWidget*)> end;
                if (s.act == Act::NameAndSave)
                    end = nameAndSave;
                if (s.act == Act::ClickThenOK)
                    end = okAndYes;
                const bool opened = openLookAndClose(
                    act, framedOnTheDesktop, [&](GtkWidget* w) { look(w, s.key); }, end);
                out << "opened." << s.key << "=" << opened << "\n";
                pumpUntil([&] { return loopGoesQuiet(); }, 60000);
            }
        };
        std::map<std::string, std::string> r;
        Box area;
        ASSERT_NO_FATAL_FAILURE(runOnALaptop(c, body, r, area, content));
        for (const ContentStep& s : steps) {
            const std::string name =
                s.key ? s.key : std::string(s.page) + "-" + std::to_string(s.id);
            SCOPED_TRACE(name);
            EXPECT_EQ(r["control." + name], "1") << "no such control on its page";
            EXPECT_EQ(r["enabled." + name], "1") << "its control is disabled";
            if (!s.key) {
                EXPECT_NE(r["rows." + name], "0") << "its grid is empty";
                EXPECT_EQ(r["alerts." + name], "0") << "it brought an alert";
            }
        }
        // A fresh user's first table, saved before any colour is in it, is taken.
        EXPECT_EQ(r["alertsOnSave"], "0");
        for (const std::string& key : keys)
            ASSERT_NO_FATAL_FAILURE(expectWalkedWhole(r, key));
    }
}
