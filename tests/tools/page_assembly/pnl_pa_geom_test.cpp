// The page assembly geometry panel under Xvfb: the proportional rules of the size and scale
// fields, the events each field sends (once, and none for an unchanged or empty field), the tag
// choice with a mixed selection, the colour kind choice and a cancelled colour dialog, the
// enabling by selection count, the controls in layout order, and the window check of the panel
// with and without its colour controls, texts a third longer.
#include "tools/page_assembly/pnl_pa_geom.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/dlg_bkg_color.h"
#include "toolui/report_wx_list.h"
#include "view/gev_event_handler.h"
#include "view/qvx_system.h"

namespace {

struct GeomEvents : GEVNotify {
    void Event(const std::wstring& name, int a, int, int) override {
        names.push_back(name);
        args.push_back(a);
    }
    std::vector<std::wstring> names;
    std::vector<int> args;
};

// The panel in a frame of its own, fitted to the panel's best size.
struct GeomHost {
    explicit GeomHost(GEVNotify* target, bool colour = false) {
        frame = new wxFrame(nullptr, wxID_ANY, "geometry");
        panel = new PnlPAGeom(frame, target);
        if (colour)
            panel->ShowColourControls(true);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizerAndFit(sizer);
    }
    wxFrame* frame;
    PnlPAGeom* panel;
};

// Typed text, then the focus leaves the field.
void geomEnter(wxTextCtrl* field, const wxString& text) {
    field->SetFocus();
    field->Clear();
    fptest::typeInto(field, text);
    fptest::sendKillFocus(field);
}

class PnlPAGeomTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        host_ = new GeomHost(&events_);
        host_->frame->Show();
        ASSERT_TRUE(fptest::showAndSettle(host_->frame));
        panel_ = host_->panel;
        panel_->EnableFields(1, PnlPAGeom::Tags::Allowed);
    }
    void TearDown() override {
        if (!fptest::windowHostReady())
            return;
        if (host_)
            host_->frame->Destroy();
        delete host_;
        fptest::pumpWindows();
    }
    int count(const wchar_t* name) const {
        int n = 0;
        for (const auto& e : events_.names)
            n += e == name;
        return n;
    }
    GeomHost* host_ = nullptr;
    PnlPAGeom* panel_ = nullptr;
    GeomEvents events_;
};

TEST_F(PnlPAGeomTest, SizeAndScaleFieldsKeepTheirRatioWhileTheBoxIsSet) {
    struct Case {
        const char* what;
        bool proportional;
        bool height; // the height field is typed, else the width field
        const char* typed;
        double width, heightPt; // shown afterwards, points
        int a;
    } cases[] = {
        {"width, proportional", true, false, "200pt", 200, 100, 0},
        {"height, proportional", true, true, "100pt", 200, 100, 1},
        {"width, free", false, false, "200pt", 200, 50, 0},
        {"height, free", false, true, "100pt", 100, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events_.names.clear();
        events_.args.clear();
        if (panel_->m_checkProportional->GetValue() != c.proportional) {
            panel_->m_checkProportional->SetValue(c.proportional);
            wxCommandEvent e(wxEVT_CHECKBOX, 1007);
            e.SetEventObject(panel_->m_checkProportional);
            e.SetInt(c.proportional);
            panel_->m_checkProportional->GetEventHandler()->ProcessEvent(e);
        }
        ASSERT_EQ(panel_->Proportional(), c.proportional);
        panel_->SetSize(100.0 / 72, 50.0 / 72);
        geomEnter(c.height ? panel_->m_textHeight : panel_->m_textWidth, c.typed);
        EXPECT_NEAR(panel_->Width() * 72, c.width, 1e-6);
        EXPECT_NEAR(panel_->Height() * 72, c.heightPt, 1e-6);
        ASSERT_EQ(events_.names.size(), 1u);
        EXPECT_EQ(events_.names[0], L"DoChangeSize");
        EXPECT_EQ(events_.args[0], c.a);
        // The other field shows the kept ratio (in points of the user's unit).
        QVXLenCtrl* other = c.height ? panel_->m_textWidth : panel_->m_textHeight;
        double shown = 0;
        ASSERT_TRUE(QVXLenCtrl::ParseLength(other->wxTextCtrl::GetValue().ToStdString(),
                                            QVXSystem::Instance().GetUnit(), shown));
        EXPECT_NEAR(shown, c.height ? c.width : c.heightPt, 0.05);
    }
    // A horizontal scale of 1.5 with the box set: both fields, one event.
    panel_->m_checkProportional->SetValue(true);
    wxCommandEvent e(wxEVT_CHECKBOX, 1007);
    e.SetEventObject(panel_->m_checkProportional);
    e.SetInt(1);
    panel_->m_checkProportional->GetEventHandler()->ProcessEvent(e);
    panel_->SetScale(1, 1);
    events_.names.clear();
    geomEnter(panel_->m_textScaleH, "1.5");
    EXPECT_DOUBLE_EQ(panel_->ScaleH(), 1.5);
    EXPECT_DOUBLE_EQ(panel_->ScaleV(), 1.5);
    EXPECT_EQ(panel_->m_textScaleV->GetValue(), kQVXNoValue); // shown, not typed
    EXPECT_EQ(panel_->m_textScaleV->wxTextCtrl::GetValue(),
              panel_->m_textScaleH->wxTextCtrl::GetValue());
    EXPECT_EQ(count(L"DoChangeScale"), 1);
    EXPECT_EQ(events_.names.size(), 1u);
}

TEST_F(PnlPAGeomTest, PositionFieldsSendTheirAxisAndNothingWhenUnchanged) {
    panel_->SetPosition(1, 2);
    geomEnter(panel_->m_textX, "36pt");
    geomEnter(panel_->m_textY, "18pt");
    ASSERT_EQ(events_.names.size(), 2u);
    EXPECT_EQ(events_.names[0], L"DoChangePosition");
    EXPECT_EQ(events_.args[0], 0);
    EXPECT_EQ(events_.args[1], 1);
    EXPECT_DOUBLE_EQ(panel_->PositionX(), 0.5);
    EXPECT_DOUBLE_EQ(panel_->PositionY(), 0.25);
    // The same value again, an empty field and focus loss without typing: nothing.
    geomEnter(panel_->m_textX, "36pt");
    geomEnter(panel_->m_textY, "");
    fptest::sendKillFocus(panel_->m_textWidth);
    EXPECT_EQ(events_.names.size(), 2u);
    EXPECT_DOUBLE_EQ(panel_->PositionY(), 0.25);
}

// Return (and the keypad's Enter) in a field applies what was typed there as Tab does, through
// the toolkit as the keyboard sends it; the focus stays, and leaving the field later sends
// nothing more.
TEST_F(PnlPAGeomTest, ReturnInAFieldAppliesItAsTabDoes) {
    struct Case {
        const char* what;
        wxTextCtrl* field;
        const char* typed;
        unsigned key;
        const wchar_t* sent;
        int a;
    };
    panel_->m_checkProportional->SetValue(false);
    wxCommandEvent free(wxEVT_CHECKBOX, 1007);
    free.SetEventObject(panel_->m_checkProportional);
    free.SetInt(0);
    panel_->m_checkProportional->GetEventHandler()->ProcessEvent(free);
    const Case cases[] = {
        {"x", panel_->m_textX, "36pt", GDK_KEY_Return, L"DoChangePosition", 0},
        {"y", panel_->m_textY, "18pt", GDK_KEY_KP_Enter, L"DoChangePosition", 1},
        {"horizontal scale", panel_->m_textScaleH, "1.5", GDK_KEY_Return, L"DoChangeScale", 0},
        {"vertical scale", panel_->m_textScaleV, "0.5", GDK_KEY_Return, L"DoChangeScale", 0},
        {"width", panel_->m_textWidth, "200pt", GDK_KEY_Return, L"DoChangeSize", 0},
        {"height", panel_->m_textHeight, "100pt", GDK_KEY_KP_Enter, L"DoChangeSize", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel_->SetPosition(1, 2);
        panel_->SetScale(1, 1);
        panel_->SetSize(100.0 / 72, 50.0 / 72);
        events_.names.clear();
        events_.args.clear();
        c.field->SetFocus();
        fptest::pumpWindows();
        c.field->Clear();
        fptest::typeInto(c.field, c.typed);
        fptest::pressKeyIn(c.field, c.key);
        ASSERT_EQ(events_.names.size(), 1u);
        EXPECT_EQ(events_.names[0], c.sent);
        EXPECT_EQ(events_.args[0], c.a);
        fptest::sendKillFocus(c.field);
        EXPECT_EQ(events_.names.size(), 1u);
    }
    // The last field's value is the panel's.
    EXPECT_NEAR(panel_->Height() * 72, 100, 1e-6);
}

TEST_F(PnlPAGeomTest, EnablingTagsAndColourKinds) {
    struct Case {
        int n;
        bool tags;
        bool position, scale, tag;
    } cases[] = {{0, false, false, false, false},
                 {1, true, true, true, true},
                 {2, true, true, false, true},
                 {1, false, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        panel_->SetPosition(1, 1);
        panel_->EnableFields(c.n, c.tags ? PnlPAGeom::Tags::Allowed : PnlPAGeom::Tags::Barred);
        EXPECT_EQ(panel_->m_textX->IsEnabled(), c.position);
        EXPECT_EQ(panel_->m_textHeight->IsEnabled(), c.position);
        EXPECT_EQ(panel_->m_textScaleH->IsEnabled(), c.scale);
        EXPECT_EQ(panel_->m_textScaleV->IsEnabled(), c.scale);
        EXPECT_EQ(panel_->m_choiceTag->IsEnabled(), c.tag);
        EXPECT_TRUE(panel_->m_textX->wxTextCtrl::GetValue().empty());
    }
    // Tags: a mixed selection selects nothing and shows no tip; a barcode tag has no item.
    panel_->SetTag(2);
    EXPECT_EQ(panel_->m_choiceTag->GetSelection(), 2);
    EXPECT_NE(panel_->m_choiceTag->GetToolTipText(), wxString());
    panel_->SetTag(PnlPAGeom::kTagMixed);
    EXPECT_EQ(panel_->m_choiceTag->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(panel_->m_choiceTag->GetToolTipText(), wxString());
    panel_->SetTag(3);
    EXPECT_EQ(panel_->m_choiceTag->GetSelection(), wxNOT_FOUND);
    EXPECT_NE(panel_->m_choiceTag->GetToolTipText(), wxString());
    events_.names.clear();
    fptest::pickChoice(panel_->m_choiceTag, 1);
    EXPECT_EQ(panel_->Tag(), 1);
    ASSERT_EQ(events_.names.size(), 1u);
    EXPECT_EQ(events_.names[0], L"DoChangeElemTag");
    // Colour kinds: knockout empties the colour; user-defined keeps it; both tell the owner.
    const double cyan[4] = {1, 0, 0, 0};
    panel_->SetColour(MarkColor(cyan));
    EXPECT_EQ(panel_->m_choiceColor->GetSelection(), 1);
    events_.names.clear();
    fptest::pickChoice(panel_->m_choiceColor, 1);
    EXPECT_DOUBLE_EQ(panel_->Colour().cyan(), 1);
    fptest::pickChoice(panel_->m_choiceColor, 0);
    EXPECT_TRUE(panel_->Colour().IsEmpty());
    EXPECT_EQ(count(L"ColorDidChange"), 2);
    // The colour dialog: cancelled changes nothing and sends nothing; OK takes its colour.
    panel_->SetColour(MarkColor(cyan));
    ColorEntry gold;
    gold.name = L"Gold";
    gold.magenta = 0.25;
    gold.yellow = 1;
    gold.tint = 0.5;
    panel_->SetColourList({gold});
    events_.names.clear();
    int asked = 0;
    panel_->runColourDialog = [&](DlgBkgColor&) {
        ++asked;
        return 5101;
    };
    fptest::clickButton(panel_->m_buttonColor);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(events_.names.empty());
    EXPECT_DOUBLE_EQ(panel_->Colour().cyan(), 1);
    panel_->SetColour(MarkColor());
    panel_->runColourDialog = [&](DlgBkgColor& dialog) {
        EXPECT_EQ(dialog.GetColor().name, L"");
        return 5100;
    };
    fptest::clickButton(panel_->m_buttonColor);
    EXPECT_EQ(count(L"ColorDidChange"), 1);
    EXPECT_EQ(panel_->m_choiceColor->GetSelection(), 1);
    // The pipette asks the owner.
    fptest::clickButton(panel_->m_buttonPipette);
    EXPECT_EQ(count(L"DoColorPipette"), 1);
    // One message at a time.
    panel_->SetMessage(0, "first");
    panel_->SetMessage(0, "second");
    ASSERT_EQ(panel_->Messages().GetRowCount(), 1);
    EXPECT_EQ(panel_->Messages().GetRowText(0), L"second");
}

TEST_F(PnlPAGeomTest, TheControlsComeInLayoutOrderAndFitWithLongerTexts) {
    struct Control {
        const char* className;
        int id;
    } order[] = {{"wxStaticText", 1000},   {"wxStaticText", -1}, {"wxStaticText", -1},
                 {"wxTextCtrl", 1001},     {"wxTextCtrl", 1002}, {"wxStaticText", -1},
                 {"wxStaticText", -1},     {"wxStaticText", -1}, {"wxTextCtrl", 1003},
                 {"wxTextCtrl", 1004},     {"wxStaticText", -1}, {"wxStaticText", -1},
                 {"wxStaticText", -1},     {"wxTextCtrl", 1005}, {"wxTextCtrl", 1006},
                 {"wxCheckBox", 1007},     {"wxStaticText", -1}, {"wxChoice", 1008},
                 {"wxStaticText", -1},     {"wxChoice", 1009},   {"wxButton", 1010},
                 {"wxBitmapButton", 1011}, {"wxListCtrl", -1}};
    const wxWindowList& children = panel_->GetChildren();
    ASSERT_EQ(children.size(), sizeof order / sizeof order[0]);
    size_t i = 0;
    for (wxWindow* w : children) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(w->IsKindOf(wxClassInfo::FindClass(order[i].className)));
        EXPECT_EQ(w->GetId() < 0 ? -1 : w->GetId(), order[i].id);
        ++i;
    }
    EXPECT_FALSE(panel_->m_choiceColor->IsShown());
    EXPECT_TRUE(panel_->ShowColourControls(true));
    EXPECT_FALSE(panel_->ShowColourControls(true));
    EXPECT_TRUE(panel_->m_buttonPipette->IsShown());
    for (bool colour : {false, true}) {
        fptest::WindowCheck check;
        check.name = colour ? "pnl_pa_geom_colour" : "pnl_pa_geom";
        check.resize = false;
        check.mayDrawNothing = {"listCtrl", "button"};
        const auto report = fptest::checkWindow(
            [colour]() -> wxWindow* {
                auto* host = new GeomHost(nullptr, colour);
                wxWindow* frame = host->frame;
                delete host;
                return frame;
            },
            check);
        EXPECT_TRUE(report.ok()) << report.text();
    }
}

} // namespace
