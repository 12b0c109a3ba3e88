// The object-control tool's geometry page and dash-pattern dialog in the in-process host (under
// Xvfb): the window check (default size, smallest, large, texts a third longer; images under
// <build>/window_images), the layouts' controls and tab order, the entries against the tool data
// and the page's edits of a ReportLab page read back with mutool trace.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>

#include <cmath>
#include <regex>

#include "base/config_file.h"
#include "object_support.h"
#include "support/window_check.h"
#include "tools/object_control/dlg_dash_mode.h"
#include "tools/object_control/pnl_obj_geom.h"
#include "toolui/acrobat_frame.h"
#include "toolui/settings_file.h"

using objtest::enter;
using objtest::ObjSetup;
using objtest::toggle;

namespace {

// The page in a dialog of its own with the stroked rectangle selected.
struct GeomHost {
    explicit GeomHost(ObjSetup& s) {
        dialog = objtest::pageDialog("Object Geometry");
        page = new PnlObjGeom(dialog, s.data.get());
        dialog->GetSizer()->Add(page, 1, wxEXPAND);
        page->EnterPage();
        dialog->GetSizer()->SetSizeHints(dialog);
        dialog->Fit();
    }
    ~GeomHost() {
        if (dialog) {
            dialog->Destroy();
            fptest::pumpWindows();
        }
    }
    wxDialog* dialog = nullptr;
    PnlObjGeom* page = nullptr;
};

// The line widths mutool traces for stroked paths.
std::vector<double> strokeWidths(const std::string& trace) {
    std::vector<double> out;
    const std::regex re("<stroke_path linewidth=\"([0-9.]+)\"");
    for (auto it = std::sregex_iterator(trace.begin(), trace.end(), re);
         it != std::sregex_iterator(); ++it)
        out.push_back(std::stod((*it)[1]));
    return out;
}

} // namespace

TEST(ObjectGeometryPage, PassesTheWindowCheckWithASelection) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s;
    ASSERT_TRUE(s.clickAt(70, 36));
    fptest::WindowCheck check;
    check.name = "pnl_obj_geom";
    check.mayDrawNothing = {"staticBitmap"};
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            auto* host = new GeomHost(s);
            wxWindow* dialog = host->dialog;
            host->dialog = nullptr;
            delete host;
            return dialog;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_GT(report.controls, 30);
}

TEST(ObjectGeometryPage, TheLayoutsHoldTheirControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    {
        RCObjGeom layout(GetAcrobatFrame());
        objtest::expectControls(&layout, {
                                             {"wxStaticText", -1, "Fuellung?"},
                                             {"wxStaticText", -1, "Regel?"},
                                             {"wxChoice", 3821, ""},
                                             {"wxStaticBitmap", -1, ""},
                                             {"wxStaticText", -1, "Rand?"},
                                             {"wxStaticText", -1, "Strichstaerke?"},
                                             {"wxTextCtrl", 3822, ""},
                                             {"wxStaticText", -1, "inch?"},
                                             {"wxCheckBox", 3823, "Gestrichelt?"},
                                             {"wxButton", -1, "..."},
                                             {"wxStaticText", -1, "Eckenform?"},
                                             {"wxChoice", 3824, ""},
                                             {"wxStaticText", -1, "Gehrungsgrenze?"},
                                             {"wxTextCtrl", 3825, ""},
                                             {"wxStaticText", -1, "Linienende?"},
                                             {"wxChoice", 3826, ""},
                                             {"wxStaticLine", -1, ""},
                                             {"wxStaticText", -1, "Position?"},
                                             {"wxStaticText", -1, "x"},
                                             {"wxTextCtrl", 3827, ""},
                                             {"wxStaticText", -1, "y"},
                                             {"wxTextCtrl", 3828, ""},
                                             {"wxStaticText", -1, "Groesse?"},
                                             {"wxTextCtrl", 3829, ""},
                                             {"wxTextCtrl", 3830, ""},
                                             {"wxStaticText", -1, "Skalierung?"},
                                             {"wxTextCtrl", 3831, ""},
                                             {"wxTextCtrl", 3832, ""},
                                             {"wxStaticText", -1, "Drehen?"},
                                             {"wxCheckBox", 3833, ""},
                                             {"wxTextCtrl", 3834, ""},
                                             {"wxChoice", 3835, ""},
                                             {"wxStaticBitmap", 3836, ""},
                                             {"wxChoice", 3837, ""},
                                             {"wxStaticBitmap", 3838, ""},
                                         });
        EXPECT_EQ(layout.m_miterLimitCtrl->GetText(), "1000.0");
        EXPECT_EQ(layout.m_objectRefPicker->GetName(), "KVUIBitArray");
        EXPECT_EQ(layout.m_objectRefPicker->GetMinSize(), wxSize(22, 22));
        EXPECT_EQ(layout.m_unitChoice->GetCount(), 0u);
        EXPECT_TRUE(layout.m_lineWeightCtrl->HasFlag(wxTE_RIGHT));
    }
}

TEST(ObjectGeometryPage, ShowsTheSelectionAndPlacesItByItsEntries) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s;
    GeomHost none(s);
    // Nothing selected: placement and stroke empty, the entries off.
    EXPECT_EQ(none.page->m_widthCtrl->GetText(), "");
    EXPECT_EQ(none.page->m_lineWeightCtrl->GetText(), "");
    EXPECT_FALSE(none.page->m_widthCtrl->IsEnabled());
    EXPECT_FALSE(none.page->m_lineWeightCtrl->IsEnabled());

    ASSERT_TRUE(s.clickAt(70, 36));
    PnlObjGeom* page = none.page;
    page->ShowData();
    // Points, both reference points at the bottom left of the object and of the crop box.
    EXPECT_EQ(page->m_unitLabel->GetLabel(), "pt");
    EXPECT_EQ(page->m_unitChoice->GetSelection(), 2);
    EXPECT_TRUE(page->m_objectRefPicker->IsOn(6));
    EXPECT_TRUE(page->m_pageRefPicker->IsOn(6));
    EXPECT_EQ(page->m_lineWeightCtrl->GetText(), "2.0");
    EXPECT_EQ(page->m_lineJoinChoice->GetSelection(), 2); // miter
    EXPECT_TRUE(page->m_miterLimitCtrl->IsEnabled());
    EXPECT_FALSE(page->m_dashedCheck->GetValue());
    EXPECT_FALSE(page->m_dashButton->IsEnabled());
    EXPECT_EQ(page->m_scaleXCtrl->GetText(), "100%");
    EXPECT_TRUE(page->m_widthCtrl->IsEnabled());
    double x, y, w, h;
    ASSERT_TRUE(s.data->GetSelectionPlacement(&x, &y, &w, &h));
    EXPECT_NEAR(w, 100, 0.05); // the path's box, without the stroke
    EXPECT_NEAR(std::stod(page->m_widthCtrl->GetText().ToStdString()), w, 0.006);

    // Entries: typed text and the placement that follows (x, y, width, height in points).
    struct Case {
        wxTextCtrl* entry;
        bool proportional;
        const char* text;
        double x, y, w, h;
    };
    const Case cases[] = {
        {page->m_posXCtrl, false, "40", 40, y, w, h},
        {page->m_posYCtrl, false, "30", 40, 30, w, h},
        {page->m_widthCtrl, false, "150", 40, 30, 150, h},
        {page->m_heightCtrl, false, "50", 40, 30, 150, 50},
        // 150 x 50 at a width of 75: the height halves.
        {page->m_widthCtrl, true, "75", 40, 30, 75, 25},
        // 25 of 75: a height of 51 gives a width of 153.
        {page->m_heightCtrl, true, "51", 40, 30, 153, 51},
        // 153 x 51 at a width of 1: 1/3 would round to 0, so the height keeps 1/3.
        {page->m_widthCtrl, true, "1", 40, 30, 1, 51.0 / 153},
        {page->m_widthCtrl, true, "153", 40, 30, 153, 51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        toggle(page->m_proportionalCheck, c.proportional);
        enter(c.entry, c.text);
        ASSERT_TRUE(s.data->GetSelectionPlacement(&x, &y, &w, &h));
        EXPECT_NEAR(x, c.x, 0.01);
        EXPECT_NEAR(y, c.y, 0.01);
        EXPECT_NEAR(w, c.w, 0.01);
        EXPECT_NEAR(h, c.h, 0.01);
        EXPECT_EQ(page->m_scaleYCtrl->IsEnabled(), !c.proportional);
    }
    // Live values of a drag: the entries end on the last values handed over, also when
    // they equal the tool data's placement.
    page->ShowPlacementValues(1, 2, 3, 4);
    EXPECT_EQ(page->m_posXCtrl->GetText(), "1.0");
    EXPECT_EQ(page->m_heightCtrl->GetText(), "4.0");
    ASSERT_TRUE(s.data->GetSelectionPlacement(&x, &y, &w, &h));
    page->ShowPlacementValues(x, y, w, h);
    EXPECT_EQ(page->m_posXCtrl->GetText(), "40.0");
    EXPECT_EQ(page->m_heightCtrl->GetText(), "51.0");
    page->ShowScaleValues(1.5, 0.5);
    EXPECT_EQ(page->m_scaleXCtrl->GetText(), "150%");
    EXPECT_EQ(page->m_scaleYCtrl->GetText(), "50%");
    page->ClearPlacement();
    EXPECT_EQ(page->m_widthCtrl->GetText(), "");
    page->ShowPendingPoint(5, 6, 1, 0);
    EXPECT_EQ(page->m_posXCtrl->GetText(), "5.0");
    EXPECT_EQ(page->m_posYCtrl->GetText(), "");
    page->ShowData();
    // A scale of 200 % doubles about the lower-left point and the entries show 100 again.
    toggle(page->m_proportionalCheck, true);
    enter(page->m_scaleXCtrl, "200");
    ASSERT_TRUE(s.data->GetSelectionPlacement(&x, &y, &w, &h));
    EXPECT_NEAR(w, 306, 0.05);
    EXPECT_NEAR(h, 102, 0.05);
    EXPECT_NEAR(x, 40, 0.01);
    EXPECT_EQ(page->m_scaleXCtrl->GetText(), "100%");
    // An entry that was not modified applies nothing.
    page->m_widthCtrl->SetValue(10.0);
    fptest::sendKillFocus(page->m_widthCtrl);
    ASSERT_TRUE(s.data->GetSelectionPlacement(&x, &y, &w, &h));
    EXPECT_NEAR(w, 306, 0.05);
    // Another object reference point moves what x and y show, not the object.
    page->OnObjectRefPicked(page, 2);
    EXPECT_EQ(s.data->objectRefPoint(), 2);
    ASSERT_TRUE(s.data->GetSelectionPlacement(&x, &y, &w, &h));
    EXPECT_NEAR(x, 346, 0.05);
    EXPECT_NEAR(y, 132, 0.05);
    EXPECT_NEAR(std::stod(page->m_posXCtrl->GetText().ToStdString()), 346, 0.01);
    // A rotation of 90 turns about the object point and shows 0 again.
    enter(page->m_rotationCtrl, "90");
    ASSERT_TRUE(s.data->GetSelectionPlacement(&x, &y, &w, &h));
    EXPECT_NEAR(w, 102, 0.05);
    EXPECT_NEAR(h, 306, 0.05);
    EXPECT_EQ(page->m_rotationCtrl->GetValue(), 0);
}

TEST(ObjectGeometryPage, AProportionalEditOfAFlatSelectionKeepsTheOtherSide) {
    WINDOWTEST_NEED_HOST();
    // A horizontal line has no height: the ratio cannot be kept, the height stays 0 plus the
    // stroke, and nothing divides by zero.
    ObjSetup s(R"(
c.setPageSize((300, 200))
c.setLineWidth(0)
c.line(20, 100, 220, 100)
c.showPage()
)");
    ASSERT_TRUE(s.clickAt(120, 100));
    GeomHost host(s);
    double x, y, w, h;
    ASSERT_TRUE(s.data->GetSelectionPlacement(&x, &y, &w, &h));
    const double h0 = h;
    toggle(host.page->m_proportionalCheck, true);
    enter(host.page->m_widthCtrl, "100");
    ASSERT_TRUE(s.data->GetSelectionPlacement(&x, &y, &w, &h));
    EXPECT_NEAR(w, 100, 0.01);
    EXPECT_NEAR(h, h0, 0.01);
    const std::string t = s.trace("flat.pdf");
    EXPECT_EQ(t.find("nan"), std::string::npos) << t;
    EXPECT_EQ(t.find("inf"), std::string::npos) << t;
}

TEST(ObjectGeometryPage, StrokeEditsReachThePageContent) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s;
    ASSERT_TRUE(s.clickAt(70, 36));
    GeomHost host(s);
    PnlObjGeom* page = host.page;
    enter(page->m_lineWeightCtrl, "5");
    EXPECT_EQ(strokeWidths(s.trace("weight.pdf")), std::vector<double>{5});
    // Round join: the miter limit goes off; the trace shows the join.
    fptest::pickChoice(page->m_lineJoinChoice, 1);
    EXPECT_FALSE(page->m_miterLimitCtrl->IsEnabled());
    EXPECT_FALSE(page->m_miterLimitLabel->IsEnabled());
    fptest::pickChoice(page->m_lineEndChoice, 2);
    std::string t = s.trace("join.pdf");
    EXPECT_NE(t.find("linejoin=\"1\""), std::string::npos) << t;
    EXPECT_NE(t.find("linecap=\"2,2,2\""), std::string::npos) << t;
    // Dashed: one dash of twice the line weight; the button comes on.
    toggle(page->m_dashedCheck, true);
    EXPECT_TRUE(page->m_dashButton->IsEnabled());
    t = s.trace("dash.pdf");
    EXPECT_NE(t.find("dash=\"10\""), std::string::npos) << t;
    // The dialog: 4 on, 2 off; Cancel keeps the object as it is.
    PnlObjGeom::SetDashSeam([](DlgDashMode& d) {
        enter(d.PatternEntry(0), "4");
        enter(d.PatternEntry(1), "2");
        return static_cast<int>(wxID_CANCEL);
    });
    fptest::clickButton(page->m_dashButton);
    EXPECT_NE(s.trace("cancel.pdf").find("dash=\"10\""), std::string::npos);
    PnlObjGeom::SetDashSeam([](DlgDashMode& d) {
        enter(d.PatternEntry(0), "4");
        enter(d.PatternEntry(1), "2");
        return static_cast<int>(wxID_OK);
    });
    fptest::clickButton(page->m_dashButton);
    PnlObjGeom::SetDashSeam(nullptr);
    t = s.trace("pattern.pdf");
    EXPECT_NE(t.find("dash=\"4 2\""), std::string::npos) << t;
    // Unchecked: solid again, the button off.
    toggle(page->m_dashedCheck, false);
    EXPECT_FALSE(page->m_dashButton->IsEnabled());
    t = s.trace("solid.pdf");
    EXPECT_EQ(t.find("dash="), std::string::npos) << t;
    // The unit: millimetres show the weight of 5 pt in millimetres.
    fptest::pickChoice(page->m_unitChoice, 0);
    EXPECT_EQ(page->m_unitLabel->GetLabel(), "mm");
    EXPECT_EQ(page->m_lineWeightCtrl->GetText(), "1.76");
}

TEST(ObjectGeometryPage, TheProportionalSwitchIsKeptInTheSettings) {
    WINDOWTEST_NEED_HOST();
    struct Case {
        const char* stored; // nullptr: no key
        bool checked;
    };
    const Case cases[] = {{nullptr, false}, {"x", false}, {"0", false}, {"-3", false}, {"1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        ObjSetup s;
        ConfigFile* settings = GlobalSettings();
        ASSERT_NE(settings, nullptr);
        settings->Remove(PnlObjGeom::kProportionalKey);
        if (c.stored)
            settings->SetString(PnlObjGeom::kProportionalKey, c.stored);
        ASSERT_TRUE(s.clickAt(70, 36));
        {
            GeomHost host(s);
            EXPECT_EQ(host.page->m_proportionalCheck->GetValue(), c.checked);
            EXPECT_EQ(host.page->m_scaleYCtrl->IsEnabled(), !c.checked);
            toggle(host.page->m_proportionalCheck, !c.checked);
        }
        int32_t v = -1;
        EXPECT_EQ(settings->GetLong(PnlObjGeom::kProportionalKey, v), 0);
        EXPECT_EQ(v, c.checked ? 0 : 1);
    }
}

TEST(DashModeDialog, EditsTheCallersPatternInPlace) {
    WINDOWTEST_NEED_HOST();
    struct Case {
        int count;
        std::vector<double> values;
        int entry;
        const char* text;
        int countAfter;
        std::vector<double> valuesAfter; // the first countAfter
    };
    const Case cases[] = {
        // A solid line: the second gap makes four values, the ones before it 0.
        {0, {}, 3, "4", 4, {0, 0, 0, 4}},
        {6, {1, 2, 3, 4, 5, 6}, 0, "9", 6, {9, 2, 3, 4, 5, 6}},
        {2, {3, 1}, 1, "2000", 2, {3, 1000}}, // clamped
        {2, {3, 1}, 2, "abc", 2, {3, 1}},     // no number: the held value (empty: 0) is taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int count = c.count;
        double phase = 1.5;
        double values[20] = {};
        for (size_t i = 0; i < c.values.size(); ++i)
            values[i] = c.values[i];
        DlgDashMode dialog(GetAcrobatFrame(), &count, &phase, values, "mm");
        EXPECT_EQ(dialog.m_labelPhaseUnit->GetLabel(), "mm");
        EXPECT_EQ(dialog.m_valuePhase->GetText(), "1.5");
        for (int k = 0; k < DlgDashMode::kEntries; ++k)
            EXPECT_EQ(dialog.PatternEntry(k)->GetText().empty(), k >= c.count) << k;
        enter(dialog.PatternEntry(c.entry), c.text);
        if (std::string(c.text) == "abc") {
            EXPECT_EQ(count, 3);
            EXPECT_EQ(values[2], 0);
            continue;
        }
        EXPECT_EQ(count, c.countAfter);
        for (int i = 0; i < c.countAfter; ++i)
            EXPECT_EQ(values[i], c.valuesAfter[i]) << i;
        // Leaving an entry that was not modified stores nothing.
        dialog.PatternEntry(7)->ChangeValue("");
        fptest::sendKillFocus(dialog.PatternEntry(7));
        EXPECT_EQ(count, c.countAfter);
    }
    // Ten values show eight and keep the rest; the phase is stored when left.
    int count = 10;
    double phase = 0;
    double values[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    DlgDashMode dialog(GetAcrobatFrame(), &count, &phase, values, "pt");
    EXPECT_EQ(dialog.PatternEntry(7)->GetText(), "8");
    enter(dialog.m_valuePhase, "3");
    EXPECT_EQ(phase, 3);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(values[9], 10);
}

TEST(DashModeDialog, PassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s;
    int count = 2;
    double phase = 0;
    double values[20] = {4, 2};
    fptest::WindowCheck check;
    check.name = "dlg_dash_mode";
    check.resize = false;
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            return new DlgDashMode(GetAcrobatFrame(), &count, &phase, values, "mm");
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
}

TEST(ObjectPages, ThePanelFindsTheGeometryAndTextPagesByTheirIndex) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s;
    wxDialog* dialog = objtest::pageDialog("Object Pages");
    struct Case {
        int index;
        const char* cls;
    };
    for (const Case& c :
         {Case{ObjPage::kGeometryPage, "PnlObjGeom"}, Case{ObjPage::kTextPage, "PnlObjFont"}}) {
        SCOPED_TRACE(c.cls);
        ObjPageFactory make = GetObjPageFactory(c.index);
        ASSERT_NE(make, nullptr);
        ObjPage* page = make(dialog, s.data.get());
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page->PageWindow(), nullptr);
        EXPECT_EQ(page->PageWindow()->GetParent(), dialog);
        if (c.index == ObjPage::kGeometryPage)
            EXPECT_NE(dynamic_cast<PnlObjGeom*>(page), nullptr);
        else
            EXPECT_EQ(dynamic_cast<PnlObjGeom*>(page), nullptr);
    }
    dialog->Destroy();
    fptest::pumpWindows();
}

TEST(ObjectGeometryPage, UndoAfterThePagesEditsGivesTheOriginalTrace) {
    WINDOWTEST_NEED_HOST();
    ObjSetup s;
    const std::string original = s.trace("original.pdf");
    ASSERT_TRUE(s.clickAt(70, 36));
    GeomHost host(s);
    enter(host.page->m_posXCtrl, "60");
    EXPECT_NE(s.trace("moved.pdf"), original);
    ASSERT_TRUE(s.data->CanUndo());
    ASSERT_TRUE(s.data->Undo());
    std::string back = s.trace("undone.pdf");
    // The file names differ; the painting does not.
    auto body = [](const std::string& t) { return t.substr(t.find("<page")); };
    EXPECT_EQ(body(back), body(original));
}
