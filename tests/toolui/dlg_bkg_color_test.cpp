// The background colour dialog driven through its choice, sliders and entries: which inks the
// choice offers, the rows a mix and a spot colour show, the swatch in the CMYK values scaled by
// the density, entries and sliders in step, and what OK hands back.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "pdf/cos/color_math.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dlg_bkg_color.h"
#include "view/qvx_percent_ctrl.h"

namespace {

// Values are fractions from 0 to 1 in the order cyan, magenta, yellow, black. The tint is the
// density, full unless given.
ColorEntry ink(const wchar_t* name, double c, double m, double y, double k, double tint = 1) {
    ColorEntry e;
    e.cyan = c;
    e.magenta = m;
    e.yellow = y;
    e.black = k;
    e.name = name;
    e.tint = tint;
    return e;
}

// The expected swatch as 0xRRGGBB. The density scales the four inks before the conversion, not the
// finished RGB. Each channel is clamped first, because casting a negative double to an unsigned
// type is undefined, and then cut rather than rounded: 0.5 * 255 = 127.5 gives 127.
uint32_t swatchOf(double c, double m, double y, double k, double tint) {
    const double cmyk[4] = {c * tint, m * tint, y * tint, k * tint};
    double rgb[3];
    cmykToRgb(cmyk, rgb);
    auto ch = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255); };
    return (ch(rgb[0]) << 16) | (ch(rgb[1]) << 8) | ch(rgb[2]);
}

// Packs the window's background colour in the same 0xRRGGBB order as swatchOf, so the two compare
// directly. It reads the colour set on the window, not painted pixels.
uint32_t backgroundOf(wxWindow* w) {
    const wxColour c = w->GetBackgroundColour();
    return (uint32_t(c.Red()) << 16) | (uint32_t(c.Green()) << 8) | c.Blue();
}

// The user drags a slider to a position.
void moveSlider(wxSlider* slider, int position) {
    // wxSlider::SetValue sends no event of its own, so the handler runs only through the event
    // built below. The position goes into both, for handlers that read the slider and for those
    // that read the event.
    slider->SetValue(position);
    wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
    event.SetEventObject(slider);
    event.SetInt(position);
    slider->GetEventHandler()->ProcessEvent(event);
}

// Gives each test a parent frame and a list of two process inks followed by two spot colours. The
// tests rely on that order when they pick by index. Their dialogs are locals and are gone before
// TearDown destroys the frame.
class BkgColorTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        frame_ = new wxFrame(GetAcrobatFrame(), wxID_ANY, "background", wxPoint(40, 40),
                             wxSize(400, 300));
        list_ = {ink(L"Cyan", 1, 0, 0, 0), ink(L"Black", 0, 0, 0, 1),
                 ink(L"Gold 871", 0.05, 0.3, 0.9, 0.2), ink(L"Reflex Blue", 1, 0.8, 0, 0.05)};
    }
    void TearDown() override {
        // TearDown also runs when SetUp ended early, and then there is no frame.
        if (frame_)
            frame_->Destroy();
        // Destroying a frame only queues it for deletion, so the events are pumped before the next
        // test starts.
        fptest::pumpWindows();
    }
    wxFrame* frame_ = nullptr;
    std::vector<ColorEntry> list_;
};

TEST_F(BkgColorTest, AMixShowsItsInkRowsAndTheChoiceOnlyTheSpotColours) {
    DlgBkgColor dialog(frame_, list_, ink(L"", 0.1, 0.2, 0.3, 0.4));
    // Four inks go in and three entries come out: the mix, then the list without Cyan and Black.
    ASSERT_EQ(dialog.m_choiceColor->GetCount(), 3u);
    EXPECT_EQ(dialog.m_choiceColor->GetString(0), "CMYK mix");
    EXPECT_EQ(dialog.m_choiceColor->GetString(1), "Gold 871");
    EXPECT_EQ(dialog.m_choiceColor->GetString(2), "Reflex Blue");
    EXPECT_TRUE(dialog.ShowsMix());
    EXPECT_EQ(dialog.m_labelDensity->GetLabel(), "Density");
    EXPECT_EQ(dialog.m_buttonCancel->GetLabel(), "Cancel");

    ASSERT_TRUE(fptest::showAndSettle(&dialog));
    EXPECT_FALSE(dialog.m_sliderDensity->IsShown());
    EXPECT_FALSE(dialog.m_percentDensity->IsShown());
    EXPECT_TRUE(dialog.m_sliderBlack->IsShown());
    // The percent entry's own GetValue reports a value only after an edit. The text on display is
    // therefore read through wxTextCtrl::GetValue, named in full.
    EXPECT_EQ(dialog.m_percentCyan->GetValue(), kQVXNoValue) << "unchanged";
    EXPECT_EQ(dialog.m_percentMagenta->wxTextCtrl::GetValue(), "20%");
    EXPECT_EQ(dialog.m_sliderYellow->GetValue(), 30);
    EXPECT_EQ(backgroundOf(dialog.m_swatch), swatchOf(0.1, 0.2, 0.3, 0.4, 1));

    // The cyan slider to 35: the entry and the colour follow, and the swatch.
    moveSlider(dialog.m_sliderCyan, 35);
    EXPECT_EQ(dialog.m_percentCyan->wxTextCtrl::GetValue(), "35%");
    EXPECT_DOUBLE_EQ(dialog.GetColor().cyan, 0.35);
    EXPECT_EQ(backgroundOf(dialog.m_swatch), swatchOf(0.35, 0.2, 0.3, 0.4, 1));

    // Leaving an entry unchanged leaves slider and colour; a typed value moves both.
    fptest::sendKillFocus(dialog.m_percentCyan);
    EXPECT_EQ(dialog.m_sliderCyan->GetValue(), 35);
    EXPECT_DOUBLE_EQ(dialog.GetColor().cyan, 0.35);
    fptest::pasteInto(dialog.m_percentMagenta, "29");
    fptest::sendKillFocus(dialog.m_percentMagenta);
    EXPECT_DOUBLE_EQ(dialog.GetColor().magenta, 0.29);
    // In doubles 0.29 * 100 is 28.999999999999996, so a plain cast to int would put the slider at
    // 28.
    EXPECT_EQ(dialog.m_sliderMagenta->GetValue(), 29) << "the nearest position, not a cut";
    EXPECT_EQ(backgroundOf(dialog.m_swatch), swatchOf(0.35, 0.29, 0.3, 0.4, 1));
    dialog.Hide();
}

TEST_F(BkgColorTest, ASpotColourShowsTheDensityRowAndMixesBackToCMYK) {
    DlgBkgColor dialog(frame_, list_, ink(L"", 0.1, 0.2, 0.3, 0.4));
    ASSERT_TRUE(fptest::showAndSettle(&dialog));
    // Taken after the dialog has been shown and laid out, as the measure for both later size
    // comparisons.
    const wxSize mixSize = dialog.GetSize();
    wxSize spotSize;

    // Entry 1 is Gold 871, which is index 2 in the list, since the mix comes first and the two
    // process inks are left out.
    fptest::pickChoice(dialog.m_choiceColor, 1);
    EXPECT_FALSE(dialog.ShowsMix());
    EXPECT_TRUE(dialog.m_sliderDensity->IsShown());
    EXPECT_FALSE(dialog.m_sliderCyan->IsShown());
    EXPECT_FALSE(dialog.m_labelBlack->IsShown());
    spotSize = dialog.GetSize();
    EXPECT_LT(spotSize.y, mixSize.y) << "fitted to the one row it shows";
    ColorEntry chosen = dialog.GetColor();
    EXPECT_EQ(chosen.name, L"Gold 871");
    EXPECT_DOUBLE_EQ(chosen.tint, 1.0) << "the density slider's value";
    EXPECT_EQ(backgroundOf(dialog.m_swatch), swatchOf(0.05, 0.3, 0.9, 0.2, 1));

    moveSlider(dialog.m_sliderDensity, 40);
    EXPECT_DOUBLE_EQ(dialog.GetColor().tint, 0.4);
    EXPECT_EQ(dialog.m_percentDensity->wxTextCtrl::GetValue(), "40%");
    // At 0.4 the swatch stands for 0.02, 0.12, 0.36 and 0.08 of the four inks, while the entry's
    // own ink values stay unscaled.
    EXPECT_EQ(backgroundOf(dialog.m_swatch), swatchOf(0.05, 0.3, 0.9, 0.2, 0.4));

    // Another spot colour keeps the density of the slider.
    fptest::pickChoice(dialog.m_choiceColor, 2);
    EXPECT_EQ(dialog.GetColor().name, L"Reflex Blue");
    EXPECT_DOUBLE_EQ(dialog.GetColor().tint, 0.4);

    // Back to the mix: density 1, the spot colour's values in the ink rows, which fit again.
    fptest::pickChoice(dialog.m_choiceColor, 0);
    EXPECT_TRUE(dialog.ShowsMix());
    EXPECT_DOUBLE_EQ(dialog.GetColor().tint, 1.0);
    // The rows take the full ink values, not those scaled by the last density: magenta 0.8 shows
    // as 80%, where 0.8 * 0.4 would show 32%.
    EXPECT_EQ(dialog.m_sliderCyan->GetValue(), 100);
    EXPECT_EQ(dialog.m_percentMagenta->wxTextCtrl::GetValue(), "80%");
    EXPECT_GE(dialog.GetSize().y, mixSize.y) << "the four rows are not cut off";
    EXPECT_GE(dialog.GetSize().x, mixSize.x);

    // OK hands the mix back without a name.
    wxTheApp->CallAfter([&] { fptest::clickButton(dialog.m_buttonOK); });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    const ColorEntry result = dialog.GetColor();
    EXPECT_TRUE(result.name.empty());
    EXPECT_DOUBLE_EQ(result.cyan, 1);
    EXPECT_DOUBLE_EQ(result.magenta, 0.8);
    EXPECT_DOUBLE_EQ(result.black, 0.05);

    // Cancel ends it through the toolkit.
    wxTheApp->CallAfter([&] { fptest::clickButton(dialog.m_buttonCancel); });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
}

TEST_F(BkgColorTest, TheCurrentSpotColourOpensSelectedAndTheDialogShowsWhole) {
    // The tint of 0.6 has to arrive as slider position 60, and the selection is the place in the
    // choice, 2, not the list index 3.
    DlgBkgColor spot(frame_, list_, ink(L"Reflex Blue", 1, 0.8, 0, 0.05, 0.6));
    EXPECT_EQ(spot.m_choiceColor->GetSelection(), 2);
    EXPECT_EQ(spot.m_sliderDensity->GetValue(), 60);

    auto named = [](const char* name) {
        fptest::WindowCheck check;
        check.name = name;
        // The swatch is a coloured box without text.
        check.mayDrawNothing = {};
        return check;
    };
    // Both states go through the window check because they lay out different rows: four inks here,
    // the single density row below.
    const auto mix = fptest::checkWindow(
        [&] { return new DlgBkgColor(frame_, list_, ink(L"", 0.1, 0.2, 0.3, 0.4)); },
        named("dlg_bkg_color_mix"));
    EXPECT_TRUE(mix.ok()) << mix.text();
    const auto spotCheck = fptest::checkWindow(
        [&] { return new DlgBkgColor(frame_, list_, ink(L"Gold 871", 0.05, 0.3, 0.9, 0.2, 0.5)); },
        named("dlg_bkg_color_spot"));
    EXPECT_TRUE(spotCheck.ok()) << spotCheck.text();
}

} // namespace
