// A tool window with a page view taken through a table of sizes, wider and taller than it
// opened and back, some after a fit to the page's width or height: at each size the view's own
// drawing is read until the page shows whole (the caller's check: the page beside mutool's
// drawing, and no paper on the view's edges). A fit chosen in the window's size event, where
// the view still has its old size, fitted a wider window's page to its width again and cut it.
// A fit that left part of the page out of view (a wide page fitted to a tall view's height) is
// the user's zoom: the window keeps it.
#pragma once

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "support/shown_area.h"
#include "support/window_check.h"
#include "view/qvx_view.h"

namespace fptest {

struct ResizeStep {
    const char* name;
    // The fit command given at the size before (0 none, 1 the width, 2 the height).
    int fit;
    // Wider, taller than the window opened (by the room the screen has for it).
    bool wider, taller;
};

inline constexpr ResizeStep kResizeSteps[] = {
    {"taller", 0, false, true},
    {"wider", 0, true, true},
    {"as opened", 0, false, false},
    {"taller again", 0, false, true},
    {"width fitted, wider", 1, true, true},
    {"narrower", 0, false, true},
    {"as opened again", 0, false, false},
    {"height fitted, wider", 2, true, false},
};

// Whether the view's edges show no paper: the page, white and light grey, lies whole inside
// the view's grey (the toolkit's shading of the window's foot and a row it has not drawn yet
// under load are no paper either).
inline bool viewEdgesShowNoPaper(const WindowImage& img, QVXView* view) {
    const WindowRect at = rectInTopLevel(view);
    const int w = std::min(at.width, view->GetClientSize().x),
              h = std::min(at.height, view->GetClientSize().y);
    auto paper = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= img.width || y >= img.height)
            return false;
        const uint32_t p = img.at(x, y);
        return std::min({int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)}) > 200;
    };
    const int x0 = at.x, x1 = at.x + w - 1, y0 = at.y, y1 = at.y + h - 1;
    for (int x = x0; x <= x1; ++x)
        if (paper(x, y0) || paper(x, y1))
            return false;
    for (int y = y0; y <= y1; ++y)
        if (paper(x0, y) || paper(x1, y))
            return false;
    return true;
}

// For a view whose background is as white as the page: whether what the view drew other than
// white (the page's frame line and its marks) spans the page's rectangle in the image, `page`,
// within a few pixels and lies inside the view. A page cut at an edge ends there, short of it.
inline bool pageDrawnWholeInside(const WindowImage& img, QVXView* view, const WindowRect& page) {
    const WindowRect at = rectInTopLevel(view);
    const int w = std::min(at.width, view->GetClientSize().x),
              h = std::min(at.height, view->GetClientSize().y);
    // A few pixels in from the edge: the toolkit shades the window's foot there.
    const int in = 4;
    int left = img.width, right = -1, top = img.height, bottom = -1;
    for (int y = std::max(at.y + in, 0); y < std::min(at.y + h - in, img.height); ++y)
        for (int x = std::max(at.x + in, 0); x < std::min(at.x + w - in, img.width); ++x) {
            const uint32_t p = img.at(x, y);
            if (std::min({int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)}) < 230) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    const int slack = 3;
    return right >= left && std::abs(left - page.x) <= slack && std::abs(top - page.y) <= slack &&
           std::abs(right + 1 - (page.x + page.width)) <= slack &&
           std::abs(bottom + 1 - (page.y + page.height)) <= slack;
}

// Takes the window through kResizeSteps from `opened` (its size first, or the least it keeps),
// on the screen's first display. `fit` gives the fit command (true: the width); `differs` draws the window, writes its
// image under the name given and answers the share of the page's pixels that differ from
// mutool's drawing (-1 when there is no page). The image names are `stem`_<dpi>_<step>.
// `whole` tells whether the window's image shows the page whole in the view (by default: no
// paper on the view's edges).
inline void resizeThroughSteps(
    wxTopLevelWindow* f, QVXView* view, const wxSize& opened, const std::string& stem,
    const std::function<void(bool)>& fit,
    const std::function<double(const std::string&)>& differs,
    std::function<bool(const WindowImage&)> whole = {}) {
    if (!whole)
        whole = [view](const WindowImage& img) { return viewEdgesShowNoPaper(img, view); };
    const char* dpi = std::getenv("FP_TEST_DPI");
    // Whole on the screen at every size: the window's drawn image holds only what is on it.
    const wxRect area = wxDisplay(0u).GetClientArea();
    f->Move(area.GetPosition());
    ASSERT_TRUE(waitForWindows([&] { return f->GetPosition() == area.GetPosition(); }));
    // The size the window takes for `opened` (it may keep itself larger, as its controls ask).
    ASSERT_TRUE(resizeAndSettle(f, opened.x, opened.y));
    const wxSize base = f->GetSize();
    const int more = std::min(300, area.width - base.x),
              higher = std::min(250, area.height - base.y);
    ASSERT_GE(more, 100);
    ASSERT_GE(higher, 100);
    for (const ResizeStep& step : kResizeSteps) {
        SCOPED_TRACE(step.name);
        // Only a fit command given here may leave the page zoomed: a window that left it so
        // by itself cut it.
        bool zoomed = false;
        if (step.fit) {
            fit(step.fit == 1);
            pumpWindows();
            zoomed = !view->PageFilled(view->GetClientSize());
        }
        const double zoom = view->get_DC().get_Zoom();
        const wxSize size(base.x + (step.wider ? more : 0), base.y + (step.taller ? higher : 0));
        f->SetSize(size);
        ASSERT_TRUE(waitForWindows([&] { return f->GetSize() == size; }))
            << "asked " << size.x << " x " << size.y << ", has " << f->GetSize().x << " x "
            << f->GetSize().y << ", least " << f->GetMinSize().x << " x " << f->GetMinSize().y;
        if (zoomed) {
            pumpWindows();
            // (A page fitted to the height that a wider view takes whole is fitted so again.)
            EXPECT_NEAR(view->get_DC().get_Zoom(), zoom, zoom * 1e-6)
                << "a zoomed page was fitted again";
            continue;
        }
        const std::string image =
            stem + "_" + (dpi ? dpi : "96") + "_" + std::to_string(&step - kResizeSteps);
        // (Read until it holds: the view fits itself once it has its new size.)
        double share = -1;
        bool shownWhole = false;
        waitForWindows([&] {
            share = differs(image);
            shownWhole = whole(drawWindow(f));
            return shownWhole && share >= 0 && share < 0.03;
        });
        const wxSize client = view->GetClientSize();
        const WindowRect shown = rectInTopLevel(view);
        EXPECT_TRUE(shownWhole) << "the page reaches the view's edge (view " << client.x << " x "
                           << client.y << ", shown " << shown.width << " x " << shown.height
                           << ")";
        EXPECT_GE(share, 0);
        EXPECT_LT(share, 0.03);
    }
}

} // namespace fptest
