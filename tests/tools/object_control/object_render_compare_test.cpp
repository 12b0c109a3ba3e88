// An edit through one of the object-control pages changes the page only where the edited object
// was and is: pdftoppm renders of the page before and after (numpy) are equal outside the
// object's old and new boxes (from mutool trace, or pdftotext -bbox for a text), and differ
// inside them. The edits: a fill colour (colour page), a position (geometry page) and a font
// size (text page) on the ReportLab page of the fixtures.
#include <gtest/gtest.h>
#include <wx/sizer.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "obj_window_support.h"
#include "object_support.h"
#include "tools/object_control/pnl_obj_color.h"
#include "tools/object_control/pnl_obj_font.h"
#include "tools/object_control/pnl_obj_geom.h"

using objtest::enter;
using objwin::Box;
using objwin::compareRenders;
using objtest::ObjSetup;

namespace {

// The boxes of the painting calls that differ between the two files' traces (before and after).
std::vector<Box> changedPaintingBoxes(const std::filesystem::path& before,
                                      const std::filesystem::path& after, int* changedCalls) {
    const std::vector<objwin::Painted> a = objwin::tracePainted(before);
    const std::vector<objwin::Painted> b = objwin::tracePainted(after);
    std::vector<Box> boxes;
    int changed = 0;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const bool same = i < a.size() && i < b.size() && a[i].kind == b[i].kind &&
                          a[i].color == b[i].color &&
                          std::equal(a[i].box, a[i].box + 4, b[i].box);
        if (same)
            continue;
        ++changed;
        for (const std::vector<objwin::Painted>* list : {&a, &b})
            if (i < list->size()) {
                const double* r = (*list)[i].box;
                boxes.push_back({r[0], r[1], r[2], r[3]});
            }
    }
    *changedCalls = changed;
    return boxes;
}

// The box of a word on page 1 from pdftotext -bbox, in page points (y upwards).
bool wordBox(const std::filesystem::path& pdf, const std::string& word, Box& box) {
    const std::string out = settingstest::runPython(R"py(
import sys, subprocess, re
html = subprocess.run(['pdftotext', '-bbox', '-f', '1', '-l', '1', sys.argv[1], '-'],
                      capture_output=True, text=True).stdout
h = float(re.search(r'<page width="[0-9.]+" height="([0-9.]+)"', html).group(1))
for m in re.finditer(r'<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>', html):
    if m.group(5) == sys.argv[2]:
        x0, y0, x1, y1 = (float(v) for v in m.groups()[:4])
        print(x0, h - y1, x1, h - y0)
        break
)py",
                                                    {pdf.string(), word});
    std::istringstream in(out);
    return static_cast<bool>(in >> box.x0 >> box.y0 >> box.x1 >> box.y1);
}

// A page of the tool in a dialog of its own over the fixture's tool data.
template <class Page>
struct Host {
    Host(ObjSetup& s, const char* title) {
        dialog = objtest::pageDialog(title);
        page = new Page(dialog, s.data.get());
        dialog->GetSizer()->Add(page, 1, wxEXPAND);
        page->EnterPage();
        dialog->GetSizer()->SetSizeHints(dialog);
        dialog->Fit();
    }
    ~Host() {
        dialog->Destroy();
        fptest::pumpWindows();
    }
    wxDialog* dialog = nullptr;
    Page* page = nullptr;
};

} // namespace

TEST(ObjectRenderCompare, PathEditsChangeTheRenderOnlyInTheObjectsBoxes) {
    WINDOWTEST_NEED_HOST();
    struct Case {
        const char* name;
        double x, y; // the picked object
        std::function<void(ObjSetup&)> edit;
        int calls; // painting calls of the object that change
    };
    const Case cases[] = {
        {"gray square to 40 % (colour page)", 175, 45,
         [](ObjSetup& s) {
             Host<PnlObjColor> h(s, "Object Colour");
             enter(h.page->ComponentEntry(PnlObjColor::kFill, 0), "40");
         },
         1},
        {"CMYK rectangle to x 60 (geometry page)", 70, 36,
         [](ObjSetup& s) {
             Host<PnlObjGeom> h(s, "Object Geometry");
             enter(h.page->m_posXCtrl, "60");
         },
         2},
        {"CMYK rectangle stroke 6 (geometry page)", 70, 36,
         [](ObjSetup& s) {
             Host<PnlObjGeom> h(s, "Object Geometry");
             enter(h.page->m_lineWeightCtrl, "6");
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjSetup s;
        const std::filesystem::path before = s.saved("before.pdf");
        ASSERT_TRUE(s.clickAt(c.x, c.y));
        c.edit(s);
        const std::filesystem::path after = s.saved("after.pdf");
        int calls = 0;
        std::vector<Box> boxes = changedPaintingBoxes(before, after, &calls);
        if (c.calls > 0) {
            EXPECT_EQ(calls, c.calls);
        } else {
            // A line width is no part of the traced box: the stroke's path is the box, widened
            // below by the new half width.
            EXPECT_EQ(calls, 0);
            boxes.push_back({20 - 3, 20 - 3, 120 + 3, 53 + 3});
        }
        ASSERT_FALSE(boxes.empty());
        const auto [outside, inside] = compareRenders(before, after, boxes);
        EXPECT_EQ(outside, 0);
        EXPECT_GT(inside, 50);
    }
}

TEST(ObjectRenderCompare, AFontSizeChangesTheRenderOnlyInTheTextsBoxes) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s;
    const std::filesystem::path before = s.saved("before.pdf");
    Box old{};
    ASSERT_TRUE(wordBox(before, "Hello", old));
    ASSERT_TRUE(s.clickAt(160, 153));
    {
        Host<PnlObjFont> h(s, "Object Text");
        enter(h.page->m_fontSizeCtrl, "20");
    }
    const std::filesystem::path after = s.saved("after.pdf");
    Box now{};
    ASSERT_TRUE(wordBox(after, "Hello", now));
    // Grown from the same origin: wider and taller.
    EXPECT_GT(now.x1 - now.x0, (old.x1 - old.x0) * 1.5);
    EXPECT_NEAR(now.x0, old.x0, 0.5);
    int calls = 0;
    changedPaintingBoxes(before, after, &calls);
    EXPECT_EQ(calls, 0); // no path, image or shading changed
    const auto [outside, inside] = compareRenders(before, after, {old, now});
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 50);
}

// A rewritten page writes the colour operands of the objects an edit did not touch as they
// stood: mutool trace shows each of them as the producer wrote it, and only the edited object's
// painting calls differ.
TEST(ObjectRenderCompare, UntouchedColoursComeBackAsWritten) {
    WINDOWTEST_NEED_HOST();
    const char* const script = R"(
c.setPageSize((300, 200))
for i, (kind, v) in enumerate([('cmyk', (0.1, 0.2, 0.3, 0.4)), ('cmyk', (0.15, 0.33, 0.7, 0.01)),
                               ('rgb', (0.1, 0.7, 0.33)), ('rgb', (0.123, 0.5, 0.999)),
                               ('gray', (0.37,)), ('gray', (0.9,))]):
    c.saveState()
    if kind == 'cmyk':
        c.setFillColorCMYK(*v)
    elif kind == 'rgb':
        c.setFillColorRGB(*v)
    else:
        c.setFillGray(v[0])
    c.rect(10 + 45 * i, 120, 40, 40, stroke=0, fill=1)
    c.restoreState()
c.saveState()
c.setFillGray(0.25)
c.rect(150, 20, 50, 50, stroke=0, fill=1)
c.restoreState()
)";
    // As mutool writes numbers (no leading zero).
    const std::vector<std::string> written = {".1,.2,.3,.4", ".15,.33,.7,.01",
                                              ".1,.7,.33",    ".123,.5,.999",
                                              ".37",            ".9"};
    struct Case {
        const char* name;
        std::function<void(ObjSetup&)> edit;
    };
    const Case cases[] = {
        {"fill to 40 % (colour page)",
         [](ObjSetup& s) {
             Host<PnlObjColor> h(s, "Object Colour");
             enter(h.page->ComponentEntry(PnlObjColor::kFill, 0), "40");
         }},
        {"moved to x 160 (geometry page)",
         [](ObjSetup& s) {
             Host<PnlObjGeom> h(s, "Object Geometry");
             enter(h.page->m_posXCtrl, "160");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjSetup s(script);
        const std::filesystem::path before = s.saved("before.pdf");
        ASSERT_TRUE(s.clickAt(175, 45));
        c.edit(s);
        const std::filesystem::path after = s.saved("after.pdf");
        const std::vector<objwin::Painted> a = objwin::tracePainted(before);
        const std::vector<objwin::Painted> b = objwin::tracePainted(after);
        ASSERT_EQ(a.size(), written.size() + 1);
        ASSERT_EQ(b.size(), a.size());
        for (size_t i = 0; i < written.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(a[i].color, written[i]);
            EXPECT_EQ(b[i].color, written[i]);
            EXPECT_TRUE(std::equal(a[i].box, a[i].box + 4, b[i].box));
        }
        int calls = 0;
        changedPaintingBoxes(before, after, &calls);
        EXPECT_EQ(calls, 1);
    }
}
