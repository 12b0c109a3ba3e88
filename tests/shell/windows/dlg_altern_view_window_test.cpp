// The view acceleration's settings dialog in the window check, and its entries over its model:
// a resolution typed gives the threshold 1.5 times it, the unit switch converts the values and
// their ranges, and the check boxes set the model.
#include "shell/dlg_altern_view.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include "settings/view_acc_data.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/kvui_number_ctrl.h"

namespace {

// The value a number entry shows for a typed text once it is read (clamped to its range).
double typedValue(KVUIDbleCtrl* entry, const char* text) {
    entry->SetFocus();
    fptest::pumpWindows();
    entry->SelectAll();
    fptest::typeInto(entry, text);
    return entry->GetValue();
}

} // namespace

TEST(DlgAlternViewWindow, ResolutionThresholdAndUnits) {
    WINDOWTEST_NEED_HOST();
    auto* d = new DlgAlternView(GetAcrobatFrame());
    ViewAccData& m = d->model();
    EXPECT_TRUE(d->GetTitle().StartsWith("Tovanex 2021 - "));
    EXPECT_EQ(d->m_labelFound->GetLabel(), "0 images found, 0 of them with alternate images");
    ASSERT_EQ(d->m_choiceUnit->GetCount(), 2u);
    EXPECT_EQ(d->m_choiceUnit->GetString(0), "dpi");
    EXPECT_EQ(d->m_choiceUnit->GetString(1), "lcm");
    EXPECT_EQ(d->m_checkCalculate->GetValue(), m.createAlternates);
    EXPECT_EQ(d->m_checkRemove->GetValue(), m.removeAlternates);
    fptest::pickChoice(d->m_choiceUnit, 0);
    // 300 per inch typed and the entry left: the threshold becomes 450.
    d->m_valueResolution->SetFocus();
    fptest::pumpWindows();
    d->m_valueResolution->SelectAll();
    fptest::typeInto(d->m_valueResolution, "300");
    fptest::sendKillFocus(d->m_valueResolution);
    EXPECT_EQ(m.resolution, 300);
    EXPECT_EQ(m.threshold, 450);
    EXPECT_EQ(d->m_valueThreshold->GetText(), "450.0");
    // Per centimetre: the model's converted values and the centimetre ranges.
    fptest::pickChoice(d->m_choiceUnit, 1);
    EXPECT_EQ(m.resolutionUnit(), 1);
    EXPECT_NEAR(m.resolution, 300 / 2.54, 1e-9);
    EXPECT_NEAR(m.threshold, 450 / 2.54, 1e-9);
    EXPECT_EQ(d->m_valueResolution->GetText(), "118.11");
    EXPECT_EQ(d->m_valueThreshold->GetText(), "177.17");
    struct Range {
        KVUIDbleCtrl* entry;
        const char* text;
        double value;
    } cm[] = {
        {d->m_valueResolution, "1", 3.543307086614173},
        {d->m_valueResolution, "5000", 944.8818897637796},
        {d->m_valueThreshold, "1", 3.937007874015748},
        {d->m_valueThreshold, "5000", 1417.3228346456692},
    };
    for (const Range& c : cm)
        EXPECT_NEAR(typedValue(c.entry, c.text), c.value, 1e-9) << c.text;
    fptest::pickChoice(d->m_choiceUnit, 0);
    Range inch[] = {
        {d->m_valueResolution, "1", 9},
        {d->m_valueResolution, "5000", 2400},
        {d->m_valueThreshold, "1", 10},
        {d->m_valueThreshold, "5000", 3600},
    };
    for (const Range& c : inch)
        EXPECT_NEAR(typedValue(c.entry, c.text), c.value, 1e-9) << c.text;
    // Leaving the threshold entry stores it alone.
    d->m_valueThreshold->SetFocus();
    fptest::pumpWindows();
    d->m_valueThreshold->SelectAll();
    fptest::typeInto(d->m_valueThreshold, "600");
    fptest::sendKillFocus(d->m_valueThreshold);
    EXPECT_EQ(m.threshold, 600);
    d->m_checkRemove->SetValue(!m.removeAlternates);
    wxCommandEvent tick(wxEVT_CHECKBOX, 3601);
    tick.SetInt(d->m_checkRemove->GetValue());
    d->m_checkRemove->ProcessWindowEvent(tick);
    EXPECT_EQ(m.removeAlternates, d->m_checkRemove->GetValue());
    d->Destroy();
}

TEST(DlgAlternViewWindow, ConvertResolution) {
    EXPECT_EQ(ConvertResolution(72, 0, 0), 72);
    EXPECT_DOUBLE_EQ(ConvertResolution(2.54, 0, 1), 1);
    EXPECT_DOUBLE_EQ(ConvertResolution(10, 1, 0), 25.4);
}

TEST(DlgAlternViewWindow, WindowCheck) {
    WINDOWTEST_NEED_HOST();
    fptest::WindowCheck check;
    check.name = "dlg_altern_view";
    check.resize = false; // a fixed-size dialog
    const auto report =
        fptest::checkWindow([] { return new DlgAlternView(GetAcrobatFrame()); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
}
