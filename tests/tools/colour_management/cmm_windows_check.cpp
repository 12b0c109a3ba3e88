// The colour management tool's windows in the in-process host (Xvfb): the palette page with its
// pages and preferences pages and the batch dialog pass the window check at their default
// sizes; the layouts' controls in tab order; the preferences page and the batch dialog drive the
// model; Apply on the pages page converts the open document as `fphost batch` does.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "pdf/doc/pdf_log.h"
#include "settings/settings_fixture.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/colour_management/cmm_col_info.h"
#include "tools/colour_management/cmm_data.h"
#include "tools/colour_management/dlg_cmm.h"
#include "tools/colour_management/dlg_cmm_batch.h"
#include "tools/colour_management/pnl_cmm_general.h"
#include "tools/colour_management/pnl_cmm_icc.h"
#include "tools/colour_management/pnl_cmm_pages.h"
#include "tools/colour_management/rc_cmm_batch.h"
#include "tools/colour_management/rc_cmm_general.h"
#include "tools/colour_management/rc_cmm_pages.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dlg_ima_compression.h"
#include "toolui/kvui_number_ctrl.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/tool_run_context.h"
#include "toolui/toolui_environment.h"

namespace fs = std::filesystem;

namespace {

// A user-data folder of the test's own over the program's plug-in folder (real texts, sets and
// profiles), the shipped set in its "ColorSets", and a document view that is current.
class CmmWinSetup {
public:
    explicit CmmWinSetup(const fs::path& document = {})
        : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        fs::create_directories(user_.path() / "Config");
        fptest::writeFile(user_.path() / "Config" / "Folioprep21.prefs",
                          "CMM_ICC=" + (fptest::binaryDir() / "plug_ins" / "profiles").string() +
                              "/\nCMM_ANNOT=1\n");
        fs::create_directories(user_.path() / "ColorSets");
        fs::copy_file(fptest::binaryDir() / "plug_ins" / "ColorManagement" / "Standard EURO",
                      user_.path() / "ColorSets" / "Standard EURO");
        fptest::writeFile(user_.path() / "ColorSets" / "Other", "CMM_VERS=1\n");
        ReadSettings("Folioprep21.prefs");
        if (!document.empty()) {
            view = std::make_unique<settingstest::HostView>(document);
            SetCurrentDocument(view->view());
        }
    }
    ~CmmWinSetup() {
        SetCurrentDocument(nullptr);
        view.reset();
        WriteSettings();
        CmmData::ReleaseProcessLog();
    }
    fs::path user() const { return user_.path(); }

    fptest::UserData user_;
    fptest::OwnEnvironment own_;
    std::unique_ptr<settingstest::HostView> view;
    ToolRunContext run{nullptr};
};

// The palette page in a dialog of its own, as the palette holds it: in a sizer of the parent.
struct CmmPageHost {
    explicit CmmPageHost(ToolRunContext* run) {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "Colour Management", wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        dialog->SetSizer(sizer);
        panel = new DlgCmm(run, dialog, sizer);
        panel->ShowTool(true);
        dialog->Fit();
    }
    wxDialog* dialog = nullptr;
    DlgCmm* panel = nullptr;
};

fs::path cmmWinDoc(const fptest::TempDir& dir, const std::string& kind) {
    const fs::path out = dir / (kind + ".pdf");
    const auto r = fptest::runProgram(
        {fptest::python3(),
         (fptest::sourceDir() / "tests/tools/colour_management/colour_docs.py").string(), kind,
         out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return out;
}

struct CmmControl {
    const char* cls;
    int id;
    const char* label;
};

void cmmExpectControls(wxWindow& layout, const std::vector<CmmControl>& expected) {
    std::vector<wxWindow*> children(layout.GetChildren().begin(), layout.GetChildren().end());
    ASSERT_EQ(children.size(), expected.size());
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(children[i]->IsKindOf(wxClassInfo::FindClass(expected[i].cls)))
            << children[i]->GetClassInfo()->GetClassName();
        if (expected[i].id != -1)
            EXPECT_EQ(children[i]->GetId(), expected[i].id);
        if (*expected[i].label)
            EXPECT_EQ(children[i]->GetLabel(), expected[i].label);
    }
}

} // namespace

TEST(CmmWindows, ThePalettePagesAndTheBatchDialogPassTheWindowCheck) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    CmmWinSetup s(cmmWinDoc(dir, "families"));
    ASSERT_NE(s.view->view(), nullptr);
    const char* const names[] = {"dlg_cmm_pages", "dlg_cmm_icc_profiles", "dlg_cmm_preferences"};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        fptest::WindowCheck check;
        check.name = names[page];
        check.mayDrawNothing = {"grid"};
        const auto report = fptest::checkWindow(
            [&]() -> wxWindow* {
                auto* host = new CmmPageHost(&s.run);
                host->panel->m_notebook->SetSelection(static_cast<size_t>(page));
                wxWindow* dialog = host->dialog;
                delete host;
                return dialog;
            },
            check);
        EXPECT_TRUE(report.ok()) << report.text();
        EXPECT_GT(report.controls, 8);
    }
    std::string name = "Standard EURO";
    fptest::WindowCheck check;
    check.name = "dlg_cmm_batch";
    check.resize = false;
    const auto report =
        fptest::checkWindow([&] { return new DlgCmmBatch(GetAcrobatFrame(), &name); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
}

TEST(CmmWindows, TheLayoutsControlsInTabOrder) {
    WINDOWTEST_NEED_HOST();
    {
        RCCmmBatch layout(GetAcrobatFrame());
        cmmExpectControls(layout, {{"wxStaticText", -1, "Einstellungen?"},
                                   {"wxChoice", -1, ""},
                                   {"wxButton", 2722, "Bearbeiten?"},
                                   {"wxButton", 5100, "OK?"},
                                   {"wxButton", 5101, "Abbrechen?"}});
        EXPECT_EQ(layout.GetDefaultItem(), layout.m_btnOK);
        EXPECT_EQ(layout.GetName(), "dialog");
    }
    {
        RCCmmGeneral layout(GetAcrobatFrame());
        cmmExpectControls(layout, {{"wxStaticText", -1, "Protokoll?"},
                                   {"wxCheckBox", -1, ""},
                                   {"wxStaticText", -1, ""},
                                   {"wxTextCtrl", -1, ""},
                                   {"wxStaticText", -1, ""},
                                   {"wxStaticText", -1, ""},
                                   {"wxChoice", -1, ""},
                                   {"wxStaticText", -1, ""},
                                   {"wxTextCtrl", -1, ""},
                                   {"wxButton", 2706, "..."},
                                   {"wxCheckBox", -1, ""},
                                   {"wxStaticText", -1, ""},
                                   {"wxTextCtrl", -1, ""},
                                   {"wxButton", 2707, "..."},
                                   {"wxStaticText", -1, ""},
                                   {"wxCheckBox", -1, ""},
                                   {"wxStaticText", -1, ""},
                                   {"wxRadioButton", -1, "0..255"},
                                   {"wxRadioButton", -1, "0..100%"},
                                   {"wxRadioButton", -1, "0.0%..100.0%"}});
        // The paper choice comes empty; its items are the page's.
        EXPECT_EQ(layout.m_choicePaper->GetCount(), 0u);
    }
    {
        RCCmmPages layout(GetAcrobatFrame());
        cmmExpectControls(layout, {{"wxGrid", -1, ""},
                                   {"wxStaticText", -1, ""},
                                   {"wxChoice", -1, ""},
                                   {"wxStaticText", -1, ""},
                                   {"wxTextCtrl", -1, ""},
                                   {"wxStaticText", -1, ""},
                                   {"wxTextCtrl", -1, ""},
                                   {"wxTextCtrl", -1, ""},
                                   {"wxChoice", -1, ""},
                                   {"wxButton", -1, ""},
                                   {"wxButton", -1, ""},
                                   {"wxButton", -1, ""}});
        EXPECT_EQ(layout.m_gridColors->GetNumberRows(), 4);
        EXPECT_EQ(layout.m_gridColors->GetNumberCols(), 2);
        EXPECT_EQ(layout.m_gridColors->GetRowLabelSize(), 0);
        EXPECT_EQ(layout.m_gridColors->GetName(), "grid");
    }
}

TEST(CmmWindows, ThePreferencesPageDrivesTheModel) {
    WINDOWTEST_NEED_HOST();
    CmmWinSetup s;
    fptest::TempDir logs;
    auto* host = new CmmPageHost(&s.run);
    ASSERT_TRUE(fptest::showAndSettle(host->dialog));
    CmmData* model = host->panel->GetData();
    PnlCmmGeneral* page = host->panel->preferencesPage();

    page->EnterPage();
    // The log switch acts at once.
    EXPECT_FALSE(page->m_intDays->IsEnabled());
    page->m_chkWriteLog->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX, page->m_chkWriteLog->GetId());
    tick.SetEventObject(page->m_chkWriteLog);
    tick.SetInt(1);
    page->m_chkWriteLog->GetEventHandler()->ProcessEvent(tick);
    EXPECT_TRUE(model->logOn);
    EXPECT_NE(CmmData::ProcessLog(), nullptr);
    EXPECT_TRUE(page->m_intDays->IsEnabled());
    page->m_chkWriteLog->SetValue(false);
    tick.SetInt(0);
    page->m_chkWriteLog->GetEventHandler()->ProcessEvent(tick);
    EXPECT_FALSE(model->logOn);
    EXPECT_EQ(CmmData::ProcessLog(), nullptr);
    // The value formats, at once.
    struct Radio {
        wxRadioButton* button;
        int mode;
    } radios[] = {{page->m_radio255, 2}, {page->m_radioPercent, 1}, {page->m_radioTenths, 0}};
    for (const Radio& r : radios) {
        r.button->SetValue(true);
        wxCommandEvent e(wxEVT_RADIOBUTTON, r.button->GetId());
        e.SetEventObject(r.button);
        r.button->GetEventHandler()->ProcessEvent(e);
        EXPECT_EQ(model->displayMode, r.mode);
    }
    // Taken over on leaving: a log folder that does not exist is not.
    const std::string before = model->logFolder;
    page->m_chkAnnotation->SetValue(true);
    page->m_chkDotArea->SetValue(true);
    page->m_choicePaper->SetSelection(1);
    page->m_intDays->SetValue(33);
    page->m_txtLogFolder->ChangeValue("/nonexistent/cmm/logs");
    page->LeavePage();
    EXPECT_TRUE(model->annotations);
    EXPECT_TRUE(model->dotAreaLimit);
    EXPECT_FALSE(model->paperA4);
    EXPECT_EQ(model->logDays, 33);
    EXPECT_EQ(model->logFolder, before);
    page->m_txtLogFolder->ChangeValue(wxString::FromUTF8(logs.path().string()));
    page->LeavePage();
    EXPECT_EQ(model->logFolder, logs.path().string() + "/");
    // The ICC folder: only an edited entry acts; a folder that is not there is put back.
    fptest::TempDir icc;
    const std::string current = GetICCProfileFolder();
    page->m_txtICCFolder->SetFocus();
    EXPECT_EQ(fptest::typeInto(page->m_txtICCFolder, "x"), 0);
    page->m_txtICCFolder->ChangeValue("/nonexistent/icc");
    page->m_txtICCFolder->SetModified(true);
    fptest::sendKillFocus(page->m_txtICCFolder);
    EXPECT_EQ(GetICCProfileFolder(), current);
    EXPECT_EQ(page->m_txtICCFolder->GetValue().utf8_string() + "/", current);
    page->m_txtICCFolder->ChangeValue(wxString::FromUTF8(icc.path().string()));
    page->m_txtICCFolder->SetModified(true);
    fptest::sendKillFocus(page->m_txtICCFolder);
    EXPECT_EQ(GetICCProfileFolder(), icc.path().string() + "/");
    EXPECT_EQ(settingstest::Settings::value("CMM_ICC"), icc.path().string() + "/");
    // Detaching writes the preferences.
    model->DetachDocument();
    EXPECT_EQ(settingstest::Settings::value("CMM_PAPER"), "0");
    EXPECT_EQ(settingstest::Settings::value("CMM_DAYS"), "33");
    EXPECT_EQ(settingstest::Settings::value("CMM_ANNOT"), "1");
    EXPECT_EQ(settingstest::Settings::value("CMM_DISPLAY_VAL"), "0");
    host->dialog->Destroy();
    delete host;
    fptest::pumpWindows();
}

TEST(CmmWindows, TheBatchDialogChangesTheSetNameOnlyOnOK) {
    WINDOWTEST_NEED_HOST();
    CmmWinSetup s;
    struct Case {
        const char* stored;
        bool ok;
        const char* shown;
        const char* after;
    };
    const Case cases[] = {
        {"Other", true, "Other", "Other"},
        {"Other", false, "Other", "Other"},
        // A set that is gone shows the default set; Cancel keeps the stored name.
        {"Gone", false, "Standard EURO", "Gone"},
        {"Gone", true, "Standard EURO", "Standard EURO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.ok ? " OK" : " Cancel"));
        std::string name = c.stored;
        auto* dialog = new DlgCmmBatch(GetAcrobatFrame(), &name);
        EXPECT_EQ(dialog->m_choiceSets->GetStringSelection().utf8_string(), c.shown);
        EXPECT_EQ(dialog->model()->GetCurrentSetName(), c.shown);
        EXPECT_FALSE(dialog->m_btnEdit->IsEnabled());
        int result = 0;
        dialog->CallAfter(
            [&] { fptest::clickButton(c.ok ? dialog->m_btnOK : dialog->m_btnCancel); });
        result = dialog->ShowModal();
        EXPECT_EQ(result, c.ok ? 5100 : 5101);
        EXPECT_EQ(name, c.after);
        dialog->Destroy();
        fptest::pumpWindows();
    }
}

TEST(CmmWindows, ApplyOnThePagesPageConvertsAsTheBatchCommandDoes) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path input = cmmWinDoc(dir, "families");
    const fs::path panelOut = dir / "panel.pdf";
    fs::path user;
    {
        CmmWinSetup s(input);
        user = s.user();
        WriteSettings();
        ReadSettings("Folioprep21.prefs");
        auto* host = new CmmPageHost(&s.run);
        ASSERT_TRUE(fptest::showAndSettle(host->dialog));
        host->panel->EnterPage();
        PnlCmmPages* page = host->panel->pagesPage();
        CmmData* model = host->panel->GetData();
        ASSERT_NE(model->documentView(), nullptr);
        // Choosing the set on the page loads it.
        fptest::pickChoice(page->m_choiceSets, page->m_choiceSets->FindString("Other"));
        EXPECT_EQ(model->GetCurrentSetName(), "Other");
        fptest::pickChoice(page->m_choiceSets, page->m_choiceSets->FindString("Standard EURO"));
        ASSERT_EQ(model->GetCurrentSetName(), "Standard EURO");
        fptest::pickChoice(page->m_choiceRange, 1);
        ASSERT_EQ(model->pageRange().count(), model->GetNumPages());
        // The list: RGB goes to the CMYK target in green, the Lab row counts its spaces.
        wxGrid* grid = page->m_gridColors;
        bool rgbRow = false, labRow = false;
        for (int row = 0; row < grid->GetNumberRows(); ++row) {
            const std::string before = grid->GetCellValue(row, 0).utf8_string();
            const std::string after = grid->GetCellValue(row, 1).utf8_string();
            if (before == AppText("IDS_CMM_UsesRGB")) {
                rgbRow = true;
                EXPECT_EQ(after, AppText("IDS_CMM_UsesCMYK"));
                EXPECT_EQ(grid->GetCellTextColour(row, 1), wxColour(0, 127, 0));
            }
            if (before.rfind(AppText("IDS_CMM_UsesLab") + " (", 0) == 0)
                labRow = true;
        }
        EXPECT_TRUE(rgbRow);
        EXPECT_TRUE(labRow);
        ASSERT_TRUE(page->m_btnApply->IsEnabled());
        fptest::clickButton(page->m_btnApply);
        s.view->saveCopy(panelOut);
        host->panel->LeavePage();
        host->dialog->Destroy();
        delete host;
        fptest::pumpWindows();
        // The batch run sees the same settings file.
        const fs::path params = dir / "params.txt";
        std::ofstream(params) << "ColMSet = \"Standard EURO\"\n";
        const auto r = fptest::runProgram(
            {"env", "KV_STD_USERDATA=" + user.string(),
             (fptest::binaryDir() / "bin" / "fphost").string(), "batch", "KRVS_BATCH_CMM_21",
             "--params", params.string(), "-o", (dir / "out").string(), input.string()});
        ASSERT_EQ(r.exitCode, 0) << r.out;
    }
    const std::string same = settingstest::runPython(
        fptest::readFile(fptest::sourceDir() / "tests/tools/colour_management/same_conversion.py"),
        {panelOut.string(), (dir / "out" / input.filename()).string()});
    EXPECT_EQ(same, "same\n");
}

namespace {

// The bound document's image encodings as pdfimages lists them, one per line.
std::string cmmWinEncodings(const settingstest::HostView& view, const fs::path& file) {
    view.saveCopy(file);
    const auto r = fptest::runProgram({"pdfimages", "-list", file.string()});
    std::string out;
    size_t line = 0;
    for (size_t start = 0; start < r.out.size();) {
        const size_t end = r.out.find('\n', start);
        const std::string l = r.out.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? r.out.size() : end + 1;
        char enc[32] = {0};
        if (++line > 2 && std::sscanf(l.c_str(), "%*d %*d %*s %*d %*d %*s %*d %*d %31s", enc) == 1)
            out += std::string(enc) + "\n";
    }
    return out;
}

} // namespace

TEST(CmmWindows, TheCompressionDialogOffersWhatSuitsThePickedImage) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    CmmWinSetup s(cmmWinDoc(dir, "stack"));
    ObjRef<CmmData> model = ObjRef<CmmData>::adopt(new CmmData());
    ASSERT_TRUE(model->AttachDocument(&s.run, s.view->view()));
    const double point[2] = {80, 70};
    int x = 0, y = 0;
    model->PageToDevice(point, x, y);
    model->PickAt(x, y, 0);
    ASSERT_TRUE(model->colorInfo()->isImageSelected());
    {
        fptest::WindowCheck check;
        check.name = "dlg_ima_compression";
        const auto report = fptest::checkWindow(
            [&] { return new DlgImaCompression(GetAcrobatFrame(), model.get()); }, check);
        EXPECT_TRUE(report.ok()) << report.text();
    }
    const std::string before = cmmWinEncodings(*s.view, dir / "before.pdf");
    // An 8-bit RGB image stored with Flate: JPEG and JPEG 2000, no ZIP, no CCITT.
    struct Case {
        int item;
        const char* typed; // into the quality entry
        bool ok;
        bool qualityEnabled;
        const char* quality;  // stored afterwards ("" unchanged)
        const char* encoding; // of the image afterwards ("" unchanged)
    };
    const Case cases[] = {
        {0, "150", false, true, "", ""},
        {2, "50", true, false, "50", ""},
        {0, "150", true, true, "100", "jpeg\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        auto* dialog = new DlgImaCompression(GetAcrobatFrame(), model.get());
        ASSERT_EQ(dialog->m_choiceFilter->GetCount(), 3u);
        EXPECT_EQ(dialog->m_choiceFilter->GetString(0).utf8_string(),
                  AppText("IDS_CMM_FilterJPEG"));
        EXPECT_EQ(dialog->m_choiceFilter->GetString(1).utf8_string(),
                  AppText("IDS_CMM_FilterJPEG2000"));
        EXPECT_EQ(dialog->m_choiceFilter->GetString(2).utf8_string(),
                  AppText("IDS_STAT_NO_CHOICE"));
        fptest::pickChoice(dialog->m_choiceFilter, c.item);
        EXPECT_EQ(dialog->m_percentQuality->IsEnabled(), c.qualityEnabled);
        const std::string stored = settingstest::Settings::value("JPEGQ");
        dialog->CallAfter([&] {
            dialog->m_percentQuality->SetFocus();
            dialog->m_percentQuality->ChangeValue(c.typed);
            dialog->m_percentQuality->SetModified(true);
            fptest::sendKillFocus(dialog->m_percentQuality);
            fptest::clickButton(c.ok ? dialog->m_buttonOK : dialog->m_buttonCancel);
        });
        EXPECT_EQ(dialog->ShowModal(), c.ok ? wxID_OK : wxID_CANCEL);
        EXPECT_EQ(settingstest::Settings::value("JPEGQ"), *c.quality ? c.quality : stored);
        EXPECT_EQ(cmmWinEncodings(*s.view, dir / "after.pdf"), *c.encoding ? c.encoding : before);
        dialog->Destroy();
        fptest::pumpWindows();
    }
    model->DetachDocument();
}

TEST(CmmWindows, TheProfilesPageManagesTheOutputIntentAndTheEmbeddedProfiles) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    CmmWinSetup s(cmmWinDoc(dir, "families"));
    auto* host = new CmmPageHost(&s.run);
    ASSERT_TRUE(fptest::showAndSettle(host->dialog));
    host->panel->EnterPage();
    PnlCmmICC* page = host->panel->profilesPage();
    page->EnterPage();
    // No output intent yet.
    EXPECT_EQ(page->m_lblIntentValue->GetLabel().utf8_string(),
              AppText("IDS_CMM_OutIntentsNotAvail"));
    EXPECT_FALSE(page->m_btnIntentDelete->IsEnabled());
    EXPECT_FALSE(page->m_btnIntentSave->IsEnabled());
    EXPECT_TRUE(page->m_btnIntentEdit->IsEnabled());
    EXPECT_FALSE(page->SaveOutputIntentTo((dir / "none").string()));
    const std::string gsCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    ASSERT_TRUE(page->SetOutputIntentFrom(gsCmyk));
    EXPECT_EQ(page->m_lblIntentValue->GetLabel().utf8_string(),
              CmmData::GetProfileDescription(gsCmyk.c_str()));
    EXPECT_TRUE(page->m_btnIntentDelete->IsEnabled());
    EXPECT_TRUE(page->m_btnIntentSave->IsEnabled());
    // ".icc" and ".icm" are compared exactly.
    ASSERT_TRUE(page->SaveOutputIntentTo((dir / "Out.ICC").string()));
    EXPECT_EQ(fptest::readFile(dir / "Out.ICC.icc"), fptest::readFile(gsCmyk));
    page->DeleteOutputIntent();
    EXPECT_EQ(page->m_lblIntentValue->GetLabel().utf8_string(),
              AppText("IDS_CMM_OutIntentsNotAvail"));
    // The embedded profiles: the buttons follow the selection.
    wxListCtrl* list = page->m_listProfiles;
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_FALSE(page->m_btnProfileSave->IsEnabled());
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    fptest::pumpWindows();
    EXPECT_TRUE(page->m_btnProfileSave->IsEnabled());
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    fptest::pumpWindows();
    EXPECT_FALSE(page->m_btnProfileSave->IsEnabled());
    EXPECT_TRUE(page->m_btnProfileDelete->IsEnabled());
    EXPECT_TRUE(page->m_btnProfileEdit->IsEnabled());
    struct Name {
        const char* given;
        const char* written;
    } names[] = {{"Proof", "Proof.icc"},
                 {"Proof.icm", "Proof.icm"},
                 {"Proof.ic", "Proof.ic"},
                 {"Proof.v4icc", "Proof.v4icc.icc"}};
    for (const Name& n : names) {
        EXPECT_TRUE(page->SaveProfileTo(0, (dir / n.given).string())) << n.given;
        EXPECT_TRUE(fs::exists(dir / n.written)) << n.written;
    }
    EXPECT_EQ(PnlCmmICC::ProposedFileName("ISO/Coated\\v2: \x01"
                                          "300%"),
              "ISOCoatedv2 300%");
    EXPECT_EQ(PnlCmmICC::ProposedFileName(""), AppText("IDS_CMBO_UNKNOWN"));
    // Two removed: one left, and it is selected.
    ASSERT_TRUE(page->DeleteProfiles());
    EXPECT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetSelectedItemCount(), 1);
    ASSERT_TRUE(page->ReplaceProfilesWith("/usr/share/color/icc/ghostscript/default_gray.icc") ||
                page->ReplaceProfilesWith("/usr/share/color/icc/ghostscript/default_rgb.icc") ||
                page->ReplaceProfilesWith(gsCmyk));
    EXPECT_EQ(list->GetItemCount(), 1);
    s.view->saveCopy(dir / "profiles.pdf");
    EXPECT_EQ(fptest::runProgram({"qpdf", "--check", (dir / "profiles.pdf").string()}).exitCode, 0);
    host->panel->LeavePage();
    host->dialog->Destroy();
    delete host;
    fptest::pumpWindows();
}
