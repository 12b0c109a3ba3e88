// The parameter-set import and export dialog in the window check, and its controls bound to its
// model: check boxes, the replace choice and the typed folder.
#include "shell/dlg_im_export.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include "settings/im_ex_data.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/kvui_text_path_ctrl.h"

TEST(DlgImExportWindow, ControlsFollowTheModel) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir folder;
    auto* d = new DlgImExport(GetAcrobatFrame());
    ImExData& m = d->model();
    struct Box {
        wxCheckBox* box;
        bool ImExData::*flag;
    } boxes[] = {
        {d->m_checkPdfReport, &ImExData::reportSets},
        {d->m_checkSpotSets, &ImExData::spotSets},
        {d->m_checkScreening, &ImExData::screeningSets},
        {d->m_checkGeometry, &ImExData::geometrySets},
        {d->m_checkCoating, &ImExData::varnishTemplates},
        {d->m_checkColorTables, &ImExData::colourTables},
        {d->m_checkColorManagement, &ImExData::colourSets},
        {d->m_checkTrapSets, &ImExData::trappingSets},
        {d->m_checkIccProfiles, &ImExData::iccProfiles},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.box->GetId());
        EXPECT_EQ(b.box->GetValue(), m.*b.flag);
        EXPECT_FALSE(b.box->GetLabel().EndsWith("?"));
        b.box->SetValue(!(m.*b.flag));
        wxCommandEvent tick(wxEVT_CHECKBOX, b.box->GetId());
        tick.SetInt(b.box->GetValue());
        b.box->ProcessWindowEvent(tick);
        EXPECT_EQ(m.*b.flag, b.box->GetValue());
    }
    ASSERT_EQ(d->m_choiceReplace->GetCount(), 2u);
    EXPECT_EQ(d->m_choiceReplace->GetSelection(), m.replaceExisting ? 1 : 0);
    fptest::pickChoice(d->m_choiceReplace, 0);
    EXPECT_FALSE(m.replaceExisting);
    fptest::pickChoice(d->m_choiceReplace, 1);
    EXPECT_TRUE(m.replaceExisting);
    // A typed folder reaches the model with its separator.
    d->m_pathBackup->SetValue(wxString::FromUTF8(folder.path().string()));
    EXPECT_EQ(m.exchangeFolder(), folder.path().string() + "/");
    d->Destroy();
}

TEST(DlgImExportWindow, WindowCheck) {
    WINDOWTEST_NEED_HOST();
    fptest::WindowCheck check;
    check.name = "dlg_im_export";
    const auto report =
        fptest::checkWindow([] { return new DlgImExport(GetAcrobatFrame()); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
}
