// Every page of the object-control tool's palette page passes the window check where the user
// meets it, inside the palette's notebook (its tab selected, an object of a cairo page
// selected): default, smallest and large size, texts a third longer; at 144 dpi through the
// folder's second run. Images under <build>/window_images/dlg_object_ctrl_tab_*. The Colour
// page once more as the user meets it first: shown with nothing selected, then an object picked
// in the page view, its texts set while the page stands laid out.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/toplevel.h>

#include <optional>
#include <string>

#include "base/fixed_point.h"
#include "obj_window_support.h"
#include "settings/layer_data.h"
#include "tools/object_control/dlg_object_ctrl.h"
#include "tools/object_control/obj_page.h"

using namespace objwin;

namespace {

// An RGB image, a red rectangle and a line of text (cairo's y downwards on a 400 x 300 page).
const char* const kThreeKinds = R"(
img = cairo.ImageSurface(cairo.FORMAT_RGB24, 60, 40)
ic = cairo.Context(img)
ic.set_source_rgb(0.2, 0.5, 0.8)
ic.paint()
c.set_source_surface(img, 40, 40)
c.paint()
c.set_source_rgb(1, 0, 0)
c.rectangle(200, 60, 80, 50)
c.fill()
c.set_source_rgb(0, 0, 0)
c.select_font_face('DejaVu Sans')
c.set_font_size(18)
c.move_to(60, 220)
c.show_text('Object text')
)";

struct Case {
    const char* name;
    int tab;
    // The picked object in page points (y upwards); x < 0 picks nothing.
    double x, y;
    int objectClass;
};

} // namespace

TEST(ObjectCtrlPagesWindows, EveryTabPassesTheWindowCheckInsideThePalette) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(kThreeKinds);
    const Case cases[] = {
        {"dlg_object_ctrl_tab_colour_image", ObjPage::kColourPage, 70, 240, LayerData::kClassImage},
        {"dlg_object_ctrl_tab_colour_path", ObjPage::kColourPage, 240, 215, LayerData::kClassPath},
        {"dlg_object_ctrl_tab_geometry_path", ObjPage::kGeometryPage, 240, 215,
         LayerData::kClassPath},
        {"dlg_object_ctrl_tab_geometry_none", ObjPage::kGeometryPage, -1, -1,
         LayerData::kClassNone},
        {"dlg_object_ctrl_tab_text_text", ObjPage::kTextPage, 100, 86, LayerData::kClassText},
        {"dlg_object_ctrl_tab_text_path", ObjPage::kTextPage, 240, 215, LayerData::kClassPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int picked = -2, shownTab = -1;
        fptest::WindowCheck check;
        check.name = c.name;
        check.mayDrawNothing = {"staticBitmap", "staticText", "KVUIShade", "KVUIPosition"};
        const auto report = fptest::checkWindow(
            [&]() -> wxWindow* {
                auto* host = new ObjPageHost(&s.run);
                LayerData* data = host->data();
                if (c.x >= 0 && data) {
                    AVPageView pv = AVDocGetPageView(s.view->view());
                    ASFixedPoint p{DoubleToFixed(c.x), DoubleToFixed(c.y)};
                    AVDevCoord dx = 0, dy = 0;
                    AVPageViewPointToDevice(pv, &p, &dx, &dy);
                    data->SelectAtPoint(dx, dy);
                }
                picked = data ? data->GetObjectClass() : -1;
                host->panel->m_notebook->SetSelection(c.tab);
                // A click in the page view has the panel show the current page anew.
                host->panel->UpdateControls(ControlsUpdate::Full);
                if (ObjPage* page = host->panel->ObjectPage(c.tab))
                    page->ShowData();
                shownTab = host->panel->GetSelection();
                wxWindow* dialog = host->dialog;
                host->dialog = nullptr; // the check destroys it
                host->panel = nullptr;
                delete host;
                return dialog;
            },
            check);
        EXPECT_EQ(picked, c.objectClass);
        EXPECT_EQ(shownTab, c.tab);
        EXPECT_TRUE(report.ok()) << report.text();
        EXPECT_GE(report.controls, 10);
    }
}

// Picked after the page shows, at its smallest size too, and again with texts a third longer
// and in German (where "Soft mask: No" was said to run over the overprint choice and "CMYK
// overprint" to be cut off).
TEST(ObjectCtrlPagesWindows, TheColourPageStaysWholeWhenAnObjectIsPickedAfterItShows) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s(kThreeKinds);
    const Case cases[] = {
        {"dlg_object_ctrl_tab_colour_picked_path", ObjPage::kColourPage, 240, 215,
         LayerData::kClassPath},
        {"dlg_object_ctrl_tab_colour_picked_image", ObjPage::kColourPage, 70, 240,
         LayerData::kClassImage},
    };
    const char* const languages[] = {"default", "longer", "german"};
    for (const Case& c : cases)
        for (const std::string language : languages) {
            SCOPED_TRACE(std::string(c.name) + " " + language);
            std::optional<fptest::LongerTexts> longer;
            std::optional<fptest::GermanTexts> german;
            if (language == "longer")
                longer.emplace();
            if (language == "german")
                german.emplace();
            auto* host = new ObjPageHost(&s.run);
            LayerData* data = host->data();
            ASSERT_NE(data, nullptr);
            host->panel->m_notebook->SetSelection(c.tab);
            auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(host->dialog));
            ASSERT_NE(top, nullptr);
            ASSERT_TRUE(fptest::showAndSettle(top));
            AVPageView pv = AVDocGetPageView(s.view->view());
            ASFixedPoint p{DoubleToFixed(c.x), DoubleToFixed(c.y)};
            AVDevCoord dx = 0, dy = 0;
            AVPageViewPointToDevice(pv, &p, &dx, &dy);
            data->SelectAtPoint(dx, dy);
            EXPECT_EQ(data->GetObjectClass(), c.objectClass);
            host->panel->UpdateControls(ControlsUpdate::Full);
            if (ObjPage* page = host->panel->ObjectPage(c.tab))
                page->ShowData();
            ASSERT_TRUE(fptest::showAndSettle(top));
            fptest::WindowCheck check;
            check.name = c.name;
            check.mayDrawNothing = {"staticBitmap", "staticText", "KVUIShade", "KVUIPosition"};
            fptest::WindowCheckReport report;
            fptest::checkShownWindow(top, language, check, report);
            wxSize smallest = top->GetEffectiveMinSize();
            if (wxSizer* sizer = top->GetSizer())
                smallest = top->ClientToWindowSize(sizer->GetMinSize());
            fptest::resizeAndSettle(top, std::max(smallest.x, 1), std::max(smallest.y, 1));
            fptest::checkShownWindow(
                top, language == "default" ? "smallest" : language + "_smallest", check, report);
            EXPECT_TRUE(report.ok()) << report.text();
            delete host;
        }
}
