// Progress in a dialog's own gauge and in the gauge window under a dialog without one, the busy
// cursor around a run, and the progress dialog.
#include "toolui/progress_ctrl.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "support/window_check.h"
#include "toolui/acrobat_frame.h"

namespace {

// Returns the dialog still hidden, sized to its single label, so its height depends on the font
// and is known only after the fit. Each caller shows it if needed and calls Destroy on it at the
// end.
wxDialog* makeDialog(const wxPoint& pos) {
    auto* d = new wxDialog(GetAcrobatFrame(), wxID_ANY, "run", pos, wxDefaultSize);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(d, wxID_ANY, "A dialog with a run"), 0, wxALL, 10);
    d->SetSizerAndFit(sizer);
    return d;
}

} // namespace

TEST(ProgressWxCtrl, AnInlineGaugeShowsDuringTheRunAndOnlyMovesForward) {
    WINDOWTEST_NEED_HOST();
    wxDialog* d = makeDialog(wxPoint(100, 100));
    // The control is made while the dialog is still hidden; its gauge must exist from here on but
    // stay invisible until Start.
    ProgressWxCtrl progress(d, ProgressWxCtrl::GaugeWindow::Below,
                            ProgressWxCtrl::InlineGauge::Added,
                            ProgressWxCtrl::DialogFit::Refitted);
    ASSERT_NE(progress.inlineGauge(), nullptr);
    ASSERT_TRUE(fptest::showAndSettle(d));
    EXPECT_FALSE(progress.inlineGauge()->IsShown());
    progress.Start();
    EXPECT_TRUE(progress.inlineGauge()->IsShown());
    EXPECT_TRUE(wxIsBusy());
    progress.SetRange(50);
    progress.SetValue(30);
    progress.SetValue(20); // backwards: unchanged
    EXPECT_EQ(progress.inlineGauge()->GetValue(), 30);
    progress.End();
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(progress.inlineGauge()->GetValue(), 50); // full, then hidden
    EXPECT_FALSE(progress.inlineGauge()->IsShown());
    // The first run left the gauge at 50. A new run has to go back to 0, although within a run a
    // lower value is ignored.
    progress.Start();
    EXPECT_EQ(progress.inlineGauge()->GetValue(), 0);
    progress.End();
    d->Destroy();
}

TEST(ProgressWxCtrl, AGaugeWindowUnderTheDialogOrAboveTheDisplaysBottom) {
    WINDOWTEST_NEED_HOST();
    const wxRect display = wxDisplay(0u).GetGeometry();
    struct Case {
        const char* name;
        int y; // dialog position; -1: near the display's bottom
        bool placeOver;
    };
    const Case cases[] = {{"below the dialog", 100, false},
                          {"over the dialog's bottom edge", 100, true},
                          {"near the display's bottom", -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position is provisional: the case near the display's bottom needs the dialog's real
        // height before its y can be worked out.
        wxDialog* d = makeDialog(wxPoint(50, 0));
        ASSERT_TRUE(fptest::showAndSettle(d));
        // With a display 1080 high and a dialog 120 high, y is 1080 - 120 - 5 = 955, which leaves
        // 5 pixels under the dialog, too few for the gauge window.
        const int y = c.y < 0 ? display.height - d->GetSize().y - 5 : c.y;
        d->Move(50, y);
        // A move may take effect only after window events are handled, and the expected gauge
        // position is computed from the dialog's place on screen.
        ASSERT_TRUE(fptest::waitForWindows([&] { return d->GetScreenPosition().y == y; }));
        ProgressWxCtrl progress(
            d, c.placeOver ? ProgressWxCtrl::GaugeWindow::Over : ProgressWxCtrl::GaugeWindow::Below,
            ProgressWxCtrl::InlineGauge::None, ProgressWxCtrl::DialogFit::Kept);
        progress.Start();
        DialogWxGauge* gauge = progress.gaugeWindow();
        ASSERT_NE(gauge, nullptr);
        const wxRect frame = d->GetScreenRect();
        const int height = gauge->GetSize().y;
        // GetBottom is the last row inside the rectangle, so adding 1 gives the first row below
        // it. For y 100, height 120 and a gauge 30 high, Below expects 220 and Over expects 190.
        int expected = frame.GetBottom() + 1 - (c.placeOver ? height : 0);
        // Here the dialog's bottom no longer counts: the gauge ends 40 pixels above the display's,
        // for example at 1080 - 30 - 40 = 1010, overlapping the dialog.
        if (c.y < 0)
            expected = display.height - height - 40;
        EXPECT_EQ(gauge->GetPosition().y, expected);
        EXPECT_EQ(gauge->GetPosition().x, frame.x);
        EXPECT_EQ(gauge->GetSize().x, frame.width);
        progress.SetValue(40);
        EXPECT_EQ(gauge->gauge()->GetValue(), 40);
        progress.End();
        EXPECT_EQ(progress.gaugeWindow(), nullptr);
        EXPECT_FALSE(wxIsBusy());
        d->Destroy();
        // Destroy on a dialog only queues the deletion; handling events here lets it finish before
        // the next case opens its own.
        fptest::pumpWindows();
    }
}

TEST(ProgressWxCtrl, AHiddenDialogShowsNoProgressAndNoBusyCursor) {
    WINDOWTEST_NEED_HOST();
    wxDialog* d = makeDialog(wxPoint(100, 100));
    ProgressWxCtrl progress(d, ProgressWxCtrl::GaugeWindow::Below,
                            ProgressWxCtrl::InlineGauge::None, ProgressWxCtrl::DialogFit::Kept);
    progress.Start();
    EXPECT_EQ(progress.gaugeWindow(), nullptr);
    EXPECT_FALSE(wxIsBusy());
    // wxWidgets counts nested busy levels. If End released a level that Start never took, the
    // count would fall from 1 to 0 and the check below would fail.
    wxBeginBusyCursor(); // someone else's busy level survives the run's end
    progress.End();
    EXPECT_TRUE(wxIsBusy());
    wxEndBusyCursor();
    d->Destroy();
}

TEST(DlgProgress, TitleGaugeAndTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    auto* d = new DlgProgress(GetAcrobatFrame(), "Registering \xE2\x80\x94 sheet 1");
    EXPECT_EQ(d->GetTitle().utf8_string(), "Registering \xE2\x80\x94 sheet 1");
    EXPECT_EQ(d->m_gauge->GetRange(), 100);
    d->SetProgress(35);
    EXPECT_EQ(d->m_gauge->GetValue(), 35);
    d->SetText("Sheet 2");
    EXPECT_EQ(d->GetTitle(), "Sheet 2");
    d->Destroy();
    fptest::WindowCheck check;
    check.name = "dlg_progress";
    check.resize = false;
    check.longerTexts = false;
    const fptest::WindowCheckReport report = fptest::checkWindow(
        [] {
            auto* p = new DlgProgress(GetAcrobatFrame(), "Progress");
            p->SetProgress(60);
            return p;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
}
