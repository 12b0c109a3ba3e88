// The laptop walk through the dialog Page Assembly's documents tree opens for a page: its
// properties from the tree's context menu. The gestures are real pointer input (xdotool on the
// session's own screen), so the toolkit's menus run as they run for a user.
#include <cairo.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/window.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell_walk.h"
#include "support/shown_area.h"
#include "support/test_support.h"

using namespace shellwalk;

namespace {

// Pointer input played on the session's screen by xdotool; whether it ran.
bool pointerInput(const std::vector<std::string>& steps) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), steps.begin(), steps.end());
    return fptest::runProgram(argv).exitCode == 0;
}

// A point of a window's own drawing on the screen (the window manager frames the window around
// its client area, which the drawing shows).
struct ScreenPoint {
    int x = 0, y = 0;
};
ScreenPoint onScreen(wxWindow* top, int x, int y) {
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(static_cast<GtkWidget*>(top->GetHandle())), &ox,
                          &oy);
    return {ox + x, oy + y};
}

// The bounding box of the largest patch of white (a page as the view draws it) in the area of
// the drawing, in the drawing's coordinates; empty when there is none.
Box whitePatch(cairo_surface_t* drawn, const fptest::WindowRect& r) {
    const int stride = cairo_image_surface_get_stride(drawn);
    const int width = cairo_image_surface_get_width(drawn);
    const int height = cairo_image_surface_get_height(drawn);
    const unsigned char* data = cairo_image_surface_get_data(drawn);
    const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
    const int x1 = std::min(width, r.x + r.width), y1 = std::min(height, r.y + r.height);
    auto white = [&](int x, int y) {
        return (*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xffffff) ==
               0xffffff;
    };
    std::vector<char> seen(static_cast<size_t>(width) * height, 0);
    Box best;
    long bestArea = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (seen[y * width + x] || !white(x, y))
                continue;
            long area = 0;
            int left = x, right = x, top = y, bottom = y;
            std::vector<std::pair<int, int>> stack = {{x, y}};
            seen[y * width + x] = 1;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++area;
                left = std::min(left, px), right = std::max(right, px);
                top = std::min(top, py), bottom = std::max(bottom, py);
                for (const auto& [nx, ny] : {std::pair{px + 1, py}, std::pair{px - 1, py},
                                             std::pair{px, py + 1}, std::pair{px, py - 1}})
                    if (nx >= x0 && ny >= y0 && nx < x1 && ny < y1 && !seen[ny * width + nx] &&
                        white(nx, ny)) {
                        seen[ny * width + nx] = 1;
                        stack.emplace_back(nx, ny);
                    }
            }
            if (area > bestArea) {
                bestArea = area;
                best = {left, top, right - left + 1, bottom - top + 1};
            }
        }
    return best;
}

// Where the window draws its largest white patch inside the area (a page, a document's icon, a
// knob), in the window's coordinates; empty when there is none.
Box whiteDrawnIn(wxWindow* top, const fptest::WindowRect& area) {
    cairo_surface_t* drawn = drawnWindow(top);
    const Box patch = whitePatch(drawn, area);
    cairo_surface_destroy(drawn);
    return patch;
}

// The bounding box of what the window draws inside the area other than the area's first
// pixel's colour (its background), in the window's coordinates; empty when nothing.
Box inkDrawnIn(wxWindow* top, const fptest::WindowRect& area) {
    cairo_surface_t* drawn = drawnWindow(top);
    const int stride = cairo_image_surface_get_stride(drawn);
    const unsigned char* data = cairo_image_surface_get_data(drawn);
    auto pixel = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xffffff;
    };
    const int x1 = std::min(cairo_image_surface_get_width(drawn), area.x + area.width);
    const int y1 = std::min(cairo_image_surface_get_height(drawn), area.y + area.height);
    Box ink;
    if (area.x >= 0 && area.y >= 0 && area.x < x1 && area.y < y1) {
        const uint32_t background = pixel(area.x, area.y);
        int left = x1, right = -1, top = y1, bottom = -1;
        for (int y = area.y; y < y1; ++y)
            for (int x = area.x; x < x1; ++x)
                if (pixel(x, y) != background) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        if (right >= 0)
            ink = {left, top, right - left + 1, bottom - top + 1};
    }
    cairo_surface_destroy(drawn);
    return ink;
}

ScreenPoint centreOnScreen(wxWindow* top, const Box& b) {
    return onScreen(top, b.x + b.width / 2, b.y + b.height / 2);
}

// The window made the active one before a gesture, as a user's first click makes it: the window
// manager can take a press into a window that is not active for itself, and the window never
// hears it. Whether it is active.
bool activeForInput(GtkWidget* w) {
    if (!gtk_window_is_active(GTK_WINDOW(w)))
        gtk_window_present(GTK_WINDOW(w));
    return pumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(w)) && loopGoesQuiet(); },
                     20000);
}

// The context menu's items the walk picks, in the host's language.
const char* propertiesLabel(const std::string& language) {
    return language == "DEU" ? "Eigenschaften..." : "Properties...";
}

} // namespace

// A walk through the dialog a page of Page Assembly's documents tree opens, on a laptop's screen
// (1366 x 768 under a window manager), at 96 and 144 dpi, in English and German, one session
// each: the open document's row unfolded by a click on its knob, then the page's properties
// (DlgPageProperties) by a right click on the first page's thumbnail and Properties.
// Each dialog is the plug-in's own (its type is read), lies whole in the work area, settles, is
// drawn to build/window_images/walk_<case>_<dialog>.png and has every control in reach.
TEST(ShellUI, PageAssemblysPagePropertiesOpenWholeOnALaptopScreen) {
    if (!shelltest::haveDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    if (!fptest::haveProgram("xdotool"))
        GTEST_SKIP() << "needs xdotool";
    for (const LaptopCase& c : kLaptopCases) {
        SCOPED_TRACE(c.name);
        auto body = [&](std::ostream& out, AVDoc, const Box& area) {
            const std::string stem = walkImageStem(c);
            auto walkStep = [&](const std::string& key, const std::function<void()>& step) {
                walkStepOpening(out, area, stem, key, step);
            };
            GtkWidget* w = openToolWindow("KRVS:PageAssMenu21");
            out << "window=" << (w != nullptr) << "\n";
            if (!w)
                return;
            wxWindow* top = wxOf(w);
            wxWindow* tree = findOfType(top, "DocsView");
            wxWindow* view = findOfType(top, "PADestView");
            out << "views=" << (tree && view) << "\n";
            if (!tree || !view)
                return;
            pumpUntil([&] { return settledForAFrame(top); }, 20000);
            // The open document's row in the tree (its icon the white in it, the tree's pages
            // folded), and the page the view shows, where the pointer goes out of the way.
            const fptest::WindowRect treeArea = fptest::rectInTopLevel(tree);
            const Box icon = whiteDrawnIn(top, treeArea);
            const Box page = whiteDrawnIn(top, fptest::rectInTopLevel(view));
            out << "icon=" << boxText(icon) << "\npage=" << boxText(page) << "\n";
            if (icon.width < 4 || page.width < 40)
                return;
            const ScreenPoint away = centreOnScreen(top, page);
            out << "active.knob=" << activeForInput(w) << "\n";
            // Its pages unfolded by a click on the knob left of its icon (what the row draws
            // there): the first page's thumbnail is then the tree's largest white.
            const Box knob = inkDrawnIn(
                top, {treeArea.x, icon.y, std::max(0, icon.x - 2 - treeArea.x), icon.height});
            out << "knob=" << boxText(knob) << "\n";
            if (knob.width < 1)
                return;
            const ScreenPoint onKnob = centreOnScreen(top, knob);
            // The pointer goes on out of the tree: resting on the document's row, it would
            // raise the row's tip over the thumbnail below.
            pointerInput({"mousemove", std::to_string(onKnob.x), std::to_string(onKnob.y), "click",
                          "1", "mousemove", std::to_string(away.x), std::to_string(away.y)});
            Box thumb;
            pumpUntil(
                [&] {
                    thumb = whiteDrawnIn(top, treeArea);
                    return thumb.height > 2 * icon.height;
                },
                20000);
            writeDrawnPng(w, stem + "page-assembly-tree.png");
            out << "thumbnail=" << boxText(thumb) << "\n";
            if (thumb.height <= 2 * icon.height)
                return;
            const ScreenPoint onThumb = centreOnScreen(top, thumb);
            // The page's properties from its context menu.
            out << "active.page-assembly-page-properties=" << activeForInput(w) << "\n";
            walkStep("page-assembly-page-properties", [&] {
                MenuPick item(propertiesLabel(c.language));
                pointerInput({"mousemove", std::to_string(onThumb.x), std::to_string(onThumb.y),
                              "click", "3"});
                pumpUntil([&] { return item.outcome() != "no menu" && loopGoesQuiet(); }, 20000);
                out << "menu.page-assembly-page-properties=" << item.outcome() << "\n";
            });
            closeToolWindow(w);
        };
        std::map<std::string, std::string> r;
        Box area;
        ASSERT_NO_FATAL_FAILURE(runOnALaptop(c, body, r, area));
        ASSERT_EQ(r["window"], "1") << "Page Assembly did not open";
        ASSERT_EQ(r["views"], "1") << "no documents tree or page view";
        ASSERT_NE(r["thumbnail"], "")
            << "no page thumbnail (document " << r["icon"] << ", knob " << r["knob"] << ", page "
            << r["page"] << ")";
        for (const char* key : {"knob", "page-assembly-page-properties"})
            EXPECT_EQ(r[std::string("active.") + key], "1") << key << ": the window is not active";
        EXPECT_EQ(r["menu.page-assembly-page-properties"], "picked");
        expectDialogWalkedWhole(r, "page-assembly-page-properties", "DlgPageProperties");
    }
}
