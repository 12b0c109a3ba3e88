// The coating batch dialog in the in-process host (Xvfb): it passes the window check at its
// default size (also with texts a third longer), its layout holds the controls of its
// description in tab order, and it shows and writes the command's record as the command reads
// it, through simulated events.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/coating/dlg_coating_batch.h"
#include "tools/coating/pdf_batch_varnish.h"
#include "tools/coating/rc_coating_batch.h"
#include "toolui/acrobat_frame.h"
#include "toolui/kvui_len_ctrl.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

// A user-data folder of the test's own with the English texts.
class CoatWinSetup {
public:
    CoatWinSetup() : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        ReadSettings("Folioprep21.prefs");
    }
    ~CoatWinSetup() { WriteSettings(); }

private:
    fptest::UserData user_;
    fptest::OwnEnvironment own_;
};

void coatWinCheck(wxCheckBox* box, bool value) {
    box->SetValue(value);
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(value ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(e);
}

// Shows the dialog over the record and presses OK (or Cancel) after the steps.
template <typename Steps>
int coatWinRun(VarnishBatchParams& record, bool ok, Steps&& steps) {
    auto* dialog = new DlgCoatingBatch(GetAcrobatFrame(), &record);
    int result = 0;
    dialog->CallAfter([&] {
        steps(*dialog);
        fptest::clickButton(ok ? static_cast<wxWindow*>(dialog->m_btnOK)
                               : static_cast<wxWindow*>(dialog->m_btnCancel));
    });
    result = dialog->ShowModal();
    dialog->Destroy();
    fptest::pumpWindows();
    return result;
}

} // namespace

TEST(CoatingWindows, TheBatchDialogPassesTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    CoatWinSetup s;
    VarnishBatchParams record;
    fptest::WindowCheck check;
    check.name = "dlg_coating_batch";
    check.resize = false;
    const auto report = fptest::checkWindow(
        [&] { return new DlgCoatingBatch(GetAcrobatFrame(), &record); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_GE(report.controls, 30);
}

TEST(CoatingWindows, TheBatchLayoutHoldsItsControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    RCCoatingBatch layout(GetAcrobatFrame());
    struct Row {
        wxWindow* control;
        const char* kind;
        int id; // 0: any
        const char* label;
    };
    const Row rows[] = {
        {layout.m_lblVarnishColor, "wxStaticText", 0, "Lackfarbe?"},
        {layout.m_lblEdges, "wxStaticText", 0, "Raender?"},
        {layout.m_lblColorValue, "wxStaticText", 0, "Farbwert?"},
        {layout.m_pctColorValue, "wxTextCtrl", 3000, "100.0"},
        {layout.m_bmpColor, "wxStaticBitmap", 0, ""},
        {layout.m_choiceVarnishColor, "wxChoice", 3002, ""},
        {layout.m_lineColor, "wxStaticLine", 0, ""},
        {layout.m_choiceEdgeMode, "wxChoice", 3003, ""},
        {layout.m_lenEdgeWidth, "wxTextCtrl", 3004, "0,12"},
        {layout.m_choiceEdgeUnit, "wxChoice", 3005, ""},
        {layout.m_lblLineJoin, "wxStaticText", 0, "Form?"},
        {layout.m_choiceLineJoin, "wxChoice", 3009, ""},
        {layout.m_lineTop, "wxStaticLine", 0, ""},
        {layout.m_lblObjects, "wxStaticText", 0, "Objekte?"},
        {layout.m_chkFullPage, "wxCheckBox", 3010, "Ganze Seite?"},
        {layout.m_lblRegion, "wxStaticText", 0, "Bereich?"},
        {layout.m_choiceRegion, "wxChoice", 3011, ""},
        {layout.m_chkBackground, "wxCheckBox", 3012, "Hintergrund?"},
        {layout.m_chkText, "wxCheckBox", 3013, "Text?"},
        {layout.m_chkGraphic, "wxCheckBox", 3014, "Grafik?"},
        {layout.m_chkBitmap, "wxCheckBox", 3015, "Bitmap?"},
        {layout.m_chkImage, "wxCheckBox", 3016, "Bild?"},
        {layout.m_chkBlend, "wxCheckBox", 3017, "Farbverlauf?"},
        {layout.m_lineObjects, "wxStaticLine", 0, ""},
        {layout.m_lblColors, "wxStaticText", 0, "Farben?"},
        {layout.m_choiceColors, "wxChoice", 3018, ""},
        {layout.m_lblFrom, "wxStaticText", 0, "von?"},
        {layout.m_pctFrom, "wxTextCtrl", 3019, ""},
        {layout.m_lblTo, "wxStaticText", 0, "bis?"},
        {layout.m_pctTo, "wxTextCtrl", 3020, ""},
        {layout.m_lineBottom, "wxStaticLine", 0, ""},
        {layout.m_btnOK, "wxButton", wxID_OK, "OK?"},
        {layout.m_btnCancel, "wxButton", wxID_CANCEL, "Abbrechen?"},
    };
    const wxWindowList& children = layout.GetChildren();
    ASSERT_EQ(children.GetCount(), std::size(rows));
    auto it = children.begin();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(*it++, r.control);
        EXPECT_TRUE(r.control->IsKindOf(wxClassInfo::FindClass(r.kind))) << r.kind;
        if (r.id)
            EXPECT_EQ(r.control->GetId(), r.id);
        if (auto* entry = dynamic_cast<wxTextCtrl*>(r.control))
            EXPECT_EQ(entry->GetValue().utf8_string(), r.label);
        else if (*r.label)
            EXPECT_EQ(r.control->GetLabel().utf8_string(), r.label);
    }
    EXPECT_EQ(layout.GetDefaultItem(), layout.m_btnOK);
    EXPECT_EQ(layout.m_choiceColors->GetCount(), 0u);
}

TEST(CoatingWindows, TheBatchDialogShowsAndWritesTheRecord) {
    WINDOWTEST_NEED_HOST();
    CoatWinSetup s;
    // Graphics alone as 0x4 shows checked and is stored as 0x5; a shrink switched to exact
    // stores 0.
    VarnishBatchParams record;
    record.fullPage = false;
    record.objectKinds = 0x4;
    record.spread = -0.5;
    record.separation = "Magenta";
    EXPECT_EQ(coatWinRun(record, true,
                         [](DlgCoatingBatch& d) {
                             EXPECT_TRUE(d.m_chkGraphic->GetValue());
                             EXPECT_EQ(d.m_choiceEdgeMode->GetSelection(), 1);
                             EXPECT_NEAR(d.m_lenEdgeWidth->heldValue(), 0.5, 1e-9);
                             EXPECT_EQ(d.m_choiceColors->GetSelection(), 3);
                             EXPECT_DOUBLE_EQ(d.m_pctTo->maxValue(), 100);
                             EXPECT_TRUE(d.m_chkText->IsEnabled());
                             fptest::pickChoice(d.m_choiceEdgeMode, 0);
                             EXPECT_FALSE(d.m_lenEdgeWidth->IsEnabled());
                         }),
              wxID_OK);
    EXPECT_EQ(record.objectKinds, 0x5);
    EXPECT_EQ(record.spread, 0);
    EXPECT_EQ(record.separation, "Magenta");

    // An unknown filter selects all colours; spread from exact at 0 starts at 0.05 points.
    VarnishBatchParams other;
    other.separation = "Orange";
    EXPECT_EQ(coatWinRun(other, true,
                         [](DlgCoatingBatch& d) {
                             EXPECT_EQ(d.m_choiceColors->GetSelection(), 0);
                             EXPECT_DOUBLE_EQ(d.m_pctTo->maxValue(), 999);
                             // Full page keeps the kinds and limits, disabled.
                             EXPECT_FALSE(d.m_chkText->IsEnabled());
                             EXPECT_FALSE(d.m_pctFrom->IsEnabled());
                             fptest::pickChoice(d.m_choiceEdgeMode, 2);
                             EXPECT_NEAR(d.m_lenEdgeWidth->heldValue(), 0.05, 1e-9);
                             coatWinCheck(d.m_chkFullPage, false);
                             EXPECT_TRUE(d.m_chkText->IsEnabled());
                         }),
              wxID_OK);
    EXPECT_EQ(other.separation, "");
    EXPECT_NEAR(other.spread, 0.05, 1e-9);
    EXPECT_FALSE(other.fullPage);
    EXPECT_NEAR(other.minimum, 0.003, 1e-9);
    EXPECT_NEAR(other.maximum, 9.999, 1e-9);

    // Cancel after changes leaves the record as it was.
    VarnishBatchParams kept;
    const VarnishBatchParams before = kept;
    EXPECT_EQ(coatWinRun(kept, false,
                         [](DlgCoatingBatch& d) {
                             coatWinCheck(d.m_chkFullPage, false);
                             coatWinCheck(d.m_chkText, true);
                             fptest::pickChoice(d.m_choiceColors, 1);
                             fptest::pickChoice(d.m_choiceRegion, 0);
                         }),
              wxID_CANCEL);
    EXPECT_EQ(kept.fullPage, before.fullPage);
    EXPECT_EQ(kept.objectKinds, before.objectKinds);
    EXPECT_EQ(kept.separation, before.separation);
    EXPECT_EQ(kept.pageBox, before.pageBox);
}
