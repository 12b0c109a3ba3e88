// The parameter-set import and export dialog in the window check, and its controls bound to its
// model: check boxes, the replace choice and the typed folder; an export into the user's own
// folder refused before a folder is made there.
#include "shell/dlg_im_export.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include <filesystem>

#include "settings/im_ex_data.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/kvui_text_path_ctrl.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/toolui_environment.h"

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

// Export from the dialog's button into a folder inside the user's own folder is refused and
// says so, and no folder is made there; a folder beside it receives the sets as they are.
TEST(DlgImExportWindow, AFolderInsideTheUserFolderIsRefusedBeforeAnythingIsMade) {
    WINDOWTEST_NEED_HOST();
    namespace fs = std::filesystem;
    fptest::UserData user;
    fptest::OwnEnvironment own(ToolEnvironment::Get()->PluginFolder());
    LoadStringTable("ENU");
    fs::create_directories(user.path() / "ColorSets");
    const std::string set = "{\"name\": \"Mine\"}\n";
    fptest::writeFile(user.path() / "ColorSets" / "Mine.json", set);
    auto* d = new DlgImExport(GetAcrobatFrame());
    if (!d->m_checkColorManagement->GetValue()) {
        d->m_checkColorManagement->SetValue(true);
        wxCommandEvent tick(wxEVT_CHECKBOX, d->m_checkColorManagement->GetId());
        tick.SetInt(1);
        d->m_checkColorManagement->ProcessWindowEvent(tick);
    }
    const fs::path inside = user.path() / "Exchange" / "Sets";
    d->m_pathBackup->SetValue(wxString::FromUTF8(inside.string()));
    fptest::clickButton(d->m_buttonExport);
    EXPECT_EQ(d->model().lastCopy().outcome, ImExData::Outcome::kOverlap);
    EXPECT_NE(d->m_labelResult->GetLabel().utf8_string().find("lies inside it"), std::string::npos)
        << d->m_labelResult->GetLabel().utf8_string();
    EXPECT_FALSE(fs::exists(user.path() / "Exchange"));
    fptest::TempDir beside;
    d->m_pathBackup->SetValue(wxString::FromUTF8(beside.path().string()));
    fptest::clickButton(d->m_buttonExport);
    EXPECT_EQ(d->model().lastCopy().outcome, ImExData::Outcome::kCopied);
    EXPECT_EQ(fptest::readFile(beside.path() / "Folioprep" / "ColorSets" / "Mine.json"), set);
    d->Destroy();
}
