// The colour management tool's windows in the in-process host (Xvfb): the palette page with its
// pages and preferences pages and the batch dialog pass the window check at their default
// sizes; the layouts' controls in tab order; the preferences page and the batch dialog drive the
// model; Apply on the pages page converts the open document as `fphost batch` does.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/aui/auibook.h>
#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "base/checked_format.h"
#include "base/config_file.h"
#include "base/text_convert.h"
#include "color/cmm_para.h"
#include "pdf/doc/pdf_log.h"
#include "settings/settings_fixture.h"
#include "shell/script_files.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/colour_management/cmm_col_info.h"
#include "tools/colour_management/cmm_data.h"
#include "tools/colour_management/dlg_cmm.h"
#include "tools/colour_management/dlg_cmm_batch.h"
#include "tools/colour_management/dlg_cmm_para.h"
#include "tools/colour_management/pnl_cmm_para_colors.h"
#include "tools/colour_management/pnl_cmm_para_device.h"
#include "tools/colour_management/pnl_cmm_para_general.h"
#include "tools/colour_management/pnl_cmm_para_overprint.h"
#include "tools/colour_management/rc_cmm_para.h"
#include "tools/colour_management/pnl_cmm_general.h"
#include "tools/colour_management/pnl_cmm_icc.h"
#include "tools/colour_management/pnl_cmm_object.h"
#include "tools/colour_management/pnl_cmm_pages.h"
#include "tools/colour_management/rc_cmm_batch.h"
#include "tools/colour_management/rc_cmm_general.h"
#include "tools/colour_management/rc_cmm_pages.h"
#include "toolui/acrobat_events.h"
#include "toolui/acrobat_frame.h"
#include "trapping/layer.h"
#include "trapping/layer_color.h"
#include "toolui/dialog_wx_file.h"
#include "toolui/dlg_ima_compression.h"
#include "toolui/host_menus.h"
#include "toolui/kvfp_message_dlg.h"
#include "toolui/kvui_choice_utf8_ctrl.h"
#include "toolui/kvui_text_path_ctrl.h"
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
        // A set of its own: the shortest that converts (its version and output profile).
        fptest::writeFile(user_.path() / "ColorSets" / "Other",
                          "CMM_VERS=1\nOUT_PROFILE=FOGRA39_coated.icc\n");
        ReadSettings("Folioprep21.prefs");
        if (!document.empty()) {
            view = std::make_unique<settingstest::HostView>(document);
            ToolDocument::Follow(view->view());
        }
    }
    ~CmmWinSetup() {
        ToolDocument::Follow(nullptr);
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
    const char* const names[] = {"dlg_cmm_pages", "dlg_cmm_object", "dlg_cmm_icc_profiles",
                                 "dlg_cmm_preferences"};
    for (int page = 0; page < 4; ++page) {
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
        EXPECT_TRUE(dialog->m_btnEdit->IsEnabled());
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

// A new user: an empty user folder (no settings file, no profile, no set of the user's). The
// installation's set is listed and Apply converts with the profiles the installation ships,
// as the batch command over the same folder does; mutool's trace finds no RGB left.
TEST(CmmWindows, ApplyForANewUserConvertsWithTheInstallationsProfiles) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    const fs::path input = cmmWinDoc(dir, "families");
    const fs::path panelOut = dir / "panel.pdf";
    // The page's own content: the note both roads leave draws in RGB.
    auto families = [](const fs::path& file) { return fptest::pageColourFamilies(file); };
    ASSERT_EQ(families(input), "DeviceRGB DeviceCMYK ");
    fs::path user;
    {
        // The installation the build makes, as fphost loads it.
        fptest::UserData fresh;
        fptest::OwnEnvironment own((fptest::binaryDir() / "plug_ins").string());
        user = fresh.path();
        LoadStringTable("ENU");
        ReadSettings("Folioprep21.prefs");
        ASSERT_TRUE(fs::is_directory(user / "ICCProfiles"));
        ASSERT_TRUE(fs::is_empty(user / "ICCProfiles"));
        {
            settingstest::HostView view(input);
            ToolDocument::Follow(view.view());
            ToolRunContext run{nullptr};
            auto* host = new CmmPageHost(&run);
            ASSERT_TRUE(fptest::showAndSettle(host->dialog));
            host->panel->EnterPage();
            PnlCmmPages* page = host->panel->pagesPage();
            CmmData* model = host->panel->GetData();
            fptest::pickChoice(page->m_choiceSets, page->m_choiceSets->FindString("Standard EURO"));
            ASSERT_EQ(model->GetCurrentSetName(), "Standard EURO");
            const CmmPara* set = model->paraSet();
            ASSERT_NE(set, nullptr);
            const std::string installed = ToolEnvironment::Get()->InstalledICCProfileFolder();
            ASSERT_NE(set->profilePathOf(CmmPara::kOutput), nullptr);
            EXPECT_EQ(set->profilePathOf(CmmPara::kOutput), installed + "FOGRA39_coated.icc");
            fptest::pickChoice(page->m_choiceRange, 1);
            // The batch command always leaves its note on the page; the panel does when its
            // preference (off in a new user's settings) says so.
            model->annotations = true;
            ASSERT_TRUE(page->m_btnApply->IsEnabled());
            fptest::clickButton(page->m_btnApply);
            view.saveCopy(panelOut);
            host->panel->LeavePage();
            host->dialog->Destroy();
            delete host;
            fptest::pumpWindows();
            ToolDocument::Follow(nullptr);
        }
        WriteSettings();
        CmmData::ReleaseProcessLog();
    }
    EXPECT_EQ(families(panelOut), "DeviceCMYK ");
    // The batch command over the same user folder converts alike.
    const fs::path params = dir / "params.txt";
    std::ofstream(params) << "ColMSet = \"Standard EURO\"\n";
    const auto r = fptest::runProgram(
        {"env", "KV_STD_USERDATA=" + user.string(),
         (fptest::binaryDir() / "bin" / "fphost").string(), "batch", "KRVS_BATCH_CMM_21", "--params",
         params.string(), "-o", (dir / "out").string(), input.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(families(dir / "out" / input.filename()), "DeviceCMYK ");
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

// ---- the parameter-set editor and its pages ----

namespace {

ObjRef<CmmData> cmmParaModel(const char* set) {
    auto model = ObjRef<CmmData>::adopt(new CmmData());
    model->SelectSet(model->FindSet(set));
    return model;
}

// The model on "Other" holding a newly made set.
ObjRef<CmmData> cmmParaNewSet() {
    ObjRef<CmmData> model = cmmParaModel("Other");
    *model->paraSet() = CmmPara();
    return model;
}

// Image and graphics settings apart in every group of both pages.
void cmmParaSplit(CmmPara& p) {
    for (int k = 0; k < CmmPara::kKinds; k += 2) {
        p.intent[k] = 2;
        p.intent[k + 1] = 3;
    }
    for (int slot : {CmmPara::kRGBImage, CmmPara::kCMYKImage, CmmPara::kDevNImage,
                     CmmPara::kGrayImage})
        p.profileUse[slot] = true;
    p.kisKIma = 0x13;
    p.kisKGra = 0x22;
}

// A page alone in a dialog of its own, on the model.
template <class Page>
struct CmmParaPageHost {
    explicit CmmParaPageHost(CmmData* model) {
        dialog = new wxDialog(GetAcrobatFrame(), wxID_ANY, "page");
        page = new Page(dialog, model);
    }
    ~CmmParaPageHost() {
        dialog->Destroy();
        fptest::pumpWindows();
    }
    wxDialog* dialog = nullptr;
    Page* page = nullptr;
};

// A check box clicked by the user: its value and its event.
void cmmParaTick(wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(e);
}

// A left click released over a label or bitmap.
void cmmParaClickUp(wxWindow* control) {
    wxMouseEvent e(wxEVT_LEFT_UP);
    e.SetId(control->GetId());
    e.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(e);
}

// An entry's text as typed by the user, then the focus leaves it.
void cmmParaEnter(wxTextCtrl* entry, const wxString& text) {
    entry->ChangeValue(text);
    entry->SetModified(true);
    fptest::sendKillFocus(entry);
}

class CmmParaWindows : public ::testing::Test {
protected:
    void SetUp() override { WINDOWTEST_NEED_HOST(); }
    void TearDown() override {
        KVFPMessageDlg::SetAnswerSeam(nullptr);
        DialogWxFile::SetAnswerSeam(nullptr);
    }
};

} // namespace

TEST_F(CmmParaWindows, TheEditorWithEachOfItsPagesPassesTheWindowCheck) {
    CmmWinSetup s;
    const char* const names[] = {"dlg_cmm_para_colors", "dlg_cmm_para_device",
                                 "dlg_cmm_para_overprint", "dlg_cmm_para_general"};
    for (int split = 0; split < 2; ++split)
        for (int page = 0; page < (split ? 2 : 4); ++page) {
            SCOPED_TRACE(std::string(names[page]) + (split ? " split" : ""));
            ObjRef<CmmData> model = cmmParaModel("Standard EURO");
            if (split)
                cmmParaSplit(*model->paraSet());
            fptest::WindowCheck check;
            check.name = std::string(names[page]) + (split ? "_split" : "");
            const auto report = fptest::checkWindow(
                [&]() -> wxWindow* {
                    auto* dialog = new DlgCmmPara(GetAcrobatFrame(), model.get());
                    dialog->m_notebook->SetSelection(static_cast<size_t>(page));
                    return dialog;
                },
                check);
            EXPECT_TRUE(report.ok()) << report.text();
            EXPECT_GT(report.controls, 10);
        }
}

// At 144 dpi a split set's editor opens within what a laptop's screen leaves under a title bar
// (1366 x 768: about 740 px), in English and German, and asks no more than a few of its pages'
// rows: held lower than its pages, each passes the window check with its last control reached
// by scrolling its page, the buttons below the notebook whole. (It opened 869 px high, its
// measured size scaled once more by the text size, and that was its least height.)
TEST_F(CmmParaWindows, ASplitSetsEditorAt144DpiFitsALaptopsScreen) {
    CmmWinSetup s;
    gint dpi = 0;
    g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &dpi, nullptr);
    g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", 144 * 1024, nullptr);
    fptest::pumpWindows();
    const char* const names[] = {"colors", "device", "overprint", "general"};
    for (bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "English");
        std::unique_ptr<fptest::GermanTexts> texts;
        if (german)
            texts = std::make_unique<fptest::GermanTexts>();
        for (size_t page = 0; page < 4; ++page) {
            SCOPED_TRACE(names[page]);
            ObjRef<CmmData> model = cmmParaModel("Standard EURO");
            cmmParaSplit(*model->paraSet());
            auto* dialog = new DlgCmmPara(GetAcrobatFrame(), model.get());
            dialog->m_notebook->SetSelection(page);
            ASSERT_TRUE(fptest::showAndSettle(dialog));
            EXPECT_LE(dialog->GetSize().y, 740);
            EXPECT_LE(dialog->GetMinSize().y, 400);
            ASSERT_TRUE(fptest::resizeAndSettle(dialog, dialog->GetSize().x, 480));
            EXPECT_LE(dialog->GetSize().y, 480);
            auto* pane = dynamic_cast<wxScrolledWindow*>(dialog->m_notebook->GetPage(page));
            ASSERT_NE(pane, nullptr);
            const bool lower = pane->GetClientSize().y < pane->GetBestSize().y;
            // The split device colours are the tallest page.
            if (page == 1)
                EXPECT_TRUE(lower);
            fptest::WindowCheck check;
            check.name = std::string("dlg_cmm_para_split_144_480_") + (german ? "DEU_" : "") +
                         names[page];
            fptest::WindowCheckReport report;
            fptest::checkShownWindow(dialog, "shown", check, report);
            const int scrolled =
                fptest::checkScrolledPanesAtTheirEnds(dialog, "shown", check, report);
            EXPECT_TRUE(report.ok()) << report.text();
            EXPECT_EQ(scrolled, lower ? 1 : 0);
            dialog->Destroy();
            fptest::pumpWindows();
        }
    }
    g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", dpi, nullptr);
    fptest::pumpWindows();
}

TEST_F(CmmParaWindows, TheEditorsLayoutAndItsFixedIds) {
    {
        RCCmmPara layout(GetAcrobatFrame());
        cmmExpectControls(layout, {{"wxAuiNotebook", -1, ""},
                                   {"wxButton", 2708, "Speichern unter?"},
                                   {"wxButton", 2709, "Speichern?"},
                                   {"wxButton", 2710, "Abbrechen?"}});
        EXPECT_EQ(layout.GetDefaultItem(), layout.m_btnSave);
        EXPECT_EQ(layout.GetName(), "dialog");
        // With the default body a click changes nothing.
        fptest::clickButton(layout.m_btnSaveAs);
        EXPECT_TRUE(layout.IsShown() || !layout.IsModal());
    }
    CmmWinSetup s;
    ObjRef<CmmData> model = cmmParaModel("Standard EURO");
    DlgCmmPara dialog(GetAcrobatFrame(), model.get());
    EXPECT_EQ(dialog.GetTitle().utf8_string(), AppText("IDS_STAT_SETTINGS") + ":  Standard EURO");
    ASSERT_EQ(dialog.m_notebook->GetPageCount(), 4u);
    const char* const tabs[] = {"IDS_STAT_COLOR_MGMT", "IDS_CMM_DeviceTitle", "IDS_STAT_OVPRINT",
                                "IDS_STAT_GENERAL"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(dialog.m_notebook->GetPageText(i).utf8_string(), AppText(tabs[i]));
    struct Id {
        wxWindow* control;
        int id;
    };
    PnlCmmParaColors* colors = dialog.colorsPage();
    PnlCmmParaDevice* device = dialog.devicePage();
    for (const Id& c : {Id{colors->m_bmpRowICC, 2711}, Id{colors->m_bmpRowRGB, 2712},
                        Id{colors->m_bmpRowSpot, 2713}, Id{colors->m_btnPressProf, 2714},
                        Id{colors->m_chkUseOI, 2715}, Id{colors->m_chkSourceOI, 2716},
                        Id{device->m_bmpRGB, 2717}, Id{device->m_bmpCMYK, 2718},
                        Id{device->m_bmpGray, 2719}, Id{device->m_bmpDevN, 2720},
                        Id{device->m_bmpKeep, 2721}})
        EXPECT_EQ(c.control->GetId(), c.id);
    // The dialog is at least its default size and as wide as it can be; lower, its pages
    // scroll.
    EXPECT_GE(dialog.GetSize().GetWidth(), 545);
    EXPECT_GE(dialog.GetSize().GetHeight(), 440);
    EXPECT_EQ(dialog.GetMinSize().GetWidth(), dialog.GetSize().GetWidth());
    EXPECT_LT(dialog.GetMinSize().GetHeight(), dialog.GetSize().GetHeight());
}

TEST_F(CmmParaWindows, TheOverprintPageCases) {
    CmmWinSetup s;
    ObjRef<CmmData> model = cmmParaNewSet();
    CmmPara& p = *model->paraSet();
    {
        CmmParaPageHost<PnlCmmParaOverPrint> host(model.get());
        PnlCmmParaOverPrint* page = host.page;
        // A new set: nothing ticked, 100 %, the object kinds ticked but locked, "as is".
        for (wxCheckBox* box : {page->m_chkColorKO, page->m_chkGrayKO, page->m_chkWhiteKO,
                                page->m_chkBlackOvp, page->m_chkOvpGray, page->m_chkPaperBG})
            EXPECT_FALSE(box->GetValue());
        EXPECT_DOUBLE_EQ(page->m_pctBlackLimit->GetValue(), 100);
        for (wxCheckBox* box :
             {page->m_chkText, page->m_chkLines, page->m_chkGraphic, page->m_chkBitmap}) {
            EXPECT_TRUE(box->GetValue());
            EXPECT_FALSE(box->IsEnabled());
        }
        EXPECT_FALSE(page->m_pctBlackLimit->IsEnabled());
        EXPECT_TRUE(page->m_radioAsIs->GetValue());
        // Gray knockout takes white with it; off again, white stays ticked and free.
        cmmParaTick(page->m_chkGrayKO, true);
        EXPECT_TRUE(page->m_chkWhiteKO->GetValue());
        EXPECT_FALSE(page->m_chkWhiteKO->IsEnabled());
        EXPECT_FALSE(page->m_lblWhiteKO->IsEnabled());
        cmmParaTick(page->m_chkGrayKO, false);
        EXPECT_TRUE(page->m_chkWhiteKO->GetValue());
        EXPECT_TRUE(page->m_chkWhiteKO->IsEnabled());
        cmmParaTick(page->m_chkBlackOvp, true);
        EXPECT_TRUE(page->m_pctBlackLimit->IsEnabled());
        // The limit: clamped when the entry is left, stored in 1/100 %.
        struct Limit {
            const char* typed;
            double shown;
            int stored;
        };
        for (const Limit& l : {Limit{"150", 100, 10000}, Limit{"95", 95, 9500},
                               Limit{"12.34", 12.34, 1234}}) {
            SCOPED_TRACE(l.typed);
            cmmParaEnter(page->m_pctBlackLimit, l.typed);
            EXPECT_NEAR(page->m_pctBlackLimit->heldValue(), l.shown, 1e-9);
            page->LeavePage();
            EXPECT_EQ(p.blackLimit, l.stored);
        }
        // The four kinds leave the set's other bits alone.
        for (wxCheckBox* box :
             {page->m_chkText, page->m_chkLines, page->m_chkGraphic, page->m_chkBitmap})
            cmmParaTick(box, false);
        page->LeavePage();
        EXPECT_EQ(p.blackType, 4024);
        EXPECT_TRUE(p.blackOvp);
        EXPECT_TRUE(p.whiteKO);
        // The mode buttons: the one for OPM 1 stands above the one for OPM 0.
        struct Mode {
            wxRadioButton* button;
            int code;
        };
        for (const Mode& m : {Mode{page->m_radioMode0, 2}, Mode{page->m_radioMode1, 3},
                              Mode{page->m_radioNotDefined, 1}, Mode{page->m_radioAsIs, 0}}) {
            m.button->SetValue(true);
            page->LeavePage();
            EXPECT_EQ(p.cmykOPM, m.code);
        }
    }
    // Stored values the controls cannot show stay: white under gray knockout, a mode code 7.
    p.grayKO = true;
    p.whiteKO = false;
    p.cmykOPM = 7;
    {
        CmmParaPageHost<PnlCmmParaOverPrint> host(model.get());
        EXPECT_TRUE(host.page->m_chkWhiteKO->GetValue());
        EXPECT_FALSE(host.page->m_chkWhiteKO->IsEnabled());
        host.page->LeavePage();
        EXPECT_FALSE(p.whiteKO);
        EXPECT_EQ(p.cmykOPM, 7);
        host.page->m_radioMode1->SetValue(true);
        host.page->LeavePage();
        EXPECT_EQ(p.cmykOPM, 3);
    }
}

TEST_F(CmmParaWindows, TheGeneralPageCases) {
    CmmWinSetup s;
    ObjRef<CmmData> model = cmmParaNewSet();
    CmmPara& p = *model->paraSet();
    {
        CmmParaPageHost<PnlCmmParaGeneral> host(model.get());
        PnlCmmParaGeneral* page = host.page;
        EXPECT_NEAR(page->m_pctRGBDelta->GetValue(), 0.1, 1e-9);
        EXPECT_NEAR(page->m_pctCMYKDelta->GetValue(), 0.1, 1e-9);
        EXPECT_DOUBLE_EQ(page->m_pctForceZero->GetValue(), 0);
        EXPECT_DOUBLE_EQ(page->m_pctQuality->GetValue(), 90);
        EXPECT_TRUE(page->m_chkCompress->GetValue());
        EXPECT_EQ(page->m_choiceFilter->GetSelection(), 0);
        EXPECT_EQ(page->m_choiceFilter->GetString(0).utf8_string(), AppText("IDS_Automatic"));
        for (wxCheckBox* box : {page->m_chkSpotMap, page->m_chkRGBGray, page->m_chkCMYKGray,
                                page->m_chkCreateAll, page->m_chkDeleteAll, page->m_chkMapAll})
            EXPECT_FALSE(box->GetValue());
        EXPECT_FALSE(page->m_pctRGBDelta->IsEnabled());
        // A tolerance is clamped to 5 % when left and stored in 1/100 %.
        cmmParaTick(page->m_chkRGBGray, true);
        EXPECT_TRUE(page->m_pctRGBDelta->IsEnabled());
        cmmParaEnter(page->m_pctRGBDelta, "7");
        EXPECT_DOUBLE_EQ(page->m_pctRGBDelta->heldValue(), 5);
        cmmParaEnter(page->m_pctForceZero, "2.5");
        cmmParaEnter(page->m_pctQuality, "0");
        // Removing All locks mapping All, and the reverse.
        cmmParaTick(page->m_chkDeleteAll, true);
        EXPECT_FALSE(page->m_chkMapAll->IsEnabled());
        EXPECT_FALSE(page->m_lblMapAll->IsEnabled());
        cmmParaTick(page->m_chkDeleteAll, false);
        cmmParaTick(page->m_chkMapAll, true);
        EXPECT_FALSE(page->m_chkDeleteAll->IsEnabled());
        // A pick in the filter list is written at once; ZIP has no quality.
        fptest::pickChoice(page->m_choiceFilter, 2);
        EXPECT_EQ(p.filter, 1);
        EXPECT_FALSE(page->m_pctQuality->IsEnabled());
        fptest::pickChoice(page->m_choiceFilter, 1);
        EXPECT_EQ(p.filter, 2);
        EXPECT_TRUE(page->m_pctQuality->IsEnabled());
        fptest::pickChoice(page->m_choiceFilter, 3);
        EXPECT_EQ(p.filter, 5);
        page->LeavePage();
        EXPECT_TRUE(p.toGrayRGB);
        EXPECT_EQ(p.rgbDelta, 500);
        EXPECT_EQ(p.forceZero, 250);
        EXPECT_EQ(p.quality, 1);
        EXPECT_TRUE(p.allMap);
        EXPECT_FALSE(p.allDelete);
        EXPECT_EQ(p.filter, 5);
        cmmParaTick(page->m_chkCompress, false);
        EXPECT_FALSE(page->m_choiceFilter->IsEnabled());
        page->LeavePage();
        EXPECT_EQ(p.filter, 3);
    }
    // Stored compression codes as the page shows them.
    struct Filter {
        int code;
        bool ticked;
        int index;
        bool quality;
    };
    for (const Filter& f : {Filter{3, false, 0, false}, Filter{-1, false, 0, false},
                            Filter{1, true, 2, false}, Filter{2, true, 1, true},
                            Filter{4, true, 0, true}, Filter{5, true, 3, true}}) {
        SCOPED_TRACE(f.code);
        p.filter = static_cast<int16_t>(f.code);
        CmmParaPageHost<PnlCmmParaGeneral> host(model.get());
        EXPECT_EQ(host.page->m_chkCompress->GetValue(), f.ticked);
        EXPECT_EQ(host.page->m_choiceFilter->GetSelection(), f.index);
        EXPECT_EQ(host.page->m_choiceFilter->IsEnabled(), f.ticked);
        EXPECT_EQ(host.page->m_pctQuality->IsEnabled(), f.quality);
        host.page->LeavePage();
        // Fax stays fax until the user picks in the list.
        EXPECT_EQ(p.filter, f.ticked ? f.code : 3);
    }
    // Both All rules stored ticked: neither box is locked, so either can be unticked.
    p.allDelete = p.allMap = true;
    {
        CmmParaPageHost<PnlCmmParaGeneral> host(model.get());
        EXPECT_TRUE(host.page->m_chkDeleteAll->IsEnabled());
        EXPECT_TRUE(host.page->m_chkMapAll->IsEnabled());
        cmmParaTick(host.page->m_chkMapAll, false);
        EXPECT_FALSE(host.page->m_chkMapAll->IsEnabled());
        EXPECT_TRUE(host.page->m_chkDeleteAll->IsEnabled());
        host.page->LeavePage();
        EXPECT_TRUE(p.allDelete);
        EXPECT_FALSE(p.allMap);
    }
}

TEST_F(CmmParaWindows, TheColoursPageCases) {
    CmmWinSetup s;
    fptest::TempDir dir;
    const std::string gs = "/usr/share/color/icc/ghostscript/";
    const std::string link = (dir / "cmyk_link.icc").string();
    ASSERT_EQ(fptest::runProgram({"linkicc", "-o", link, gs + "default_cmyk.icc",
                                  gs + "default_cmyk.icc"})
                  .exitCode,
              0);
    std::vector<std::string> messages;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& d) {
        messages.push_back(d.GetMessage().utf8_string());
        return wxID_OK;
    });
    ObjRef<CmmData> model = cmmParaNewSet();
    CmmPara& p = *model->paraSet();
    {
        CmmParaPageHost<PnlCmmParaColors> host(model.get());
        PnlCmmParaColors* page = host.page;
        // A new set: "as in the PDF" everywhere, rows collapsed, nothing ticked, no profile.
        for (wxChoice* c : {page->m_choiceImaICC, page->m_choiceGraICC, page->m_choiceImaRGB,
                            page->m_choiceGraRGB, page->m_choiceImaSpot, page->m_choiceGraSpot})
            EXPECT_EQ(c->GetSelection(), 4);
        for (int row : {PnlCmmParaColors::kRowICC, PnlCmmParaColors::kRowRGB,
                        PnlCmmParaColors::kRowSpot})
            EXPECT_FALSE(page->IsRowExpanded(row));
        EXPECT_FALSE(page->m_choiceGraRGB->IsShown());
        EXPECT_EQ(page->m_lblImaRGB->GetLabel().utf8_string(), AppText("IDS_STAT_ANYTHING"));
        EXPECT_TRUE(page->m_bmpRowRGB->GetBitmap().IsOk());
        EXPECT_TRUE(page->m_chkBpcImaRGB->IsEnabled());
        EXPECT_TRUE(page->m_txtPressProf->GetValue().empty());
        // Absolute colorimetric locks the compensation box beside it.
        page->m_chkBpcImaRGB->SetValue(true);
        fptest::pickChoice(page->m_choiceImaRGB, 0);
        EXPECT_FALSE(page->m_chkBpcImaRGB->GetValue());
        EXPECT_FALSE(page->m_chkBpcImaRGB->IsEnabled());
        fptest::pickChoice(page->m_choiceImaRGB, 2);
        EXPECT_TRUE(page->m_chkBpcImaRGB->IsEnabled());
        EXPECT_FALSE(page->m_chkBpcImaRGB->GetValue());
        // A collapsed row stores one setting for images and graphics.
        page->m_chkBpcImaRGB->SetValue(true);
        page->LeavePage();
        EXPECT_EQ(p.intent[CmmPara::kKindCal], 2);
        EXPECT_EQ(p.intent[CmmPara::kKindCal + 1], 2);
        EXPECT_TRUE(p.bpc[CmmPara::kKindCal + 1]);
        // Expanding starts the graphics line from the image line.
        cmmParaClickUp(page->m_bmpRowSpot);
        EXPECT_TRUE(page->IsRowExpanded(PnlCmmParaColors::kRowSpot));
        EXPECT_TRUE(page->m_choiceGraSpot->IsShown());
        EXPECT_EQ(page->m_lblImaSpot->GetLabel().utf8_string(), AppText("IDS_STAT_IMAGE"));
        fptest::pickChoice(page->m_choiceGraSpot, 3);
        // Rows that differ do not collapse.
        cmmParaClickUp(page->m_bmpRowSpot);
        EXPECT_TRUE(page->IsRowExpanded(PnlCmmParaColors::kRowSpot));
        page->LeavePage();
        EXPECT_EQ(p.intent[CmmPara::kKindSpot], 4);
        EXPECT_EQ(p.intent[CmmPara::kKindSpot + 1], 3);
        fptest::pickChoice(page->m_choiceGraSpot, 4);
        cmmParaClickUp(page->m_bmpRowSpot);
        EXPECT_FALSE(page->IsRowExpanded(PnlCmmParaColors::kRowSpot));
        // The output-intent boxes.
        cmmParaTick(page->m_chkSourceOI, true);
        EXPECT_FALSE(page->m_chkUseOI->GetValue());
        EXPECT_TRUE(page->m_chkEmbedOI->GetValue());
        cmmParaTick(page->m_chkUseOI, true);
        EXPECT_FALSE(page->m_chkSourceOI->GetValue());
        EXPECT_TRUE(page->m_chkEmbedOI->GetValue());
        cmmParaTick(page->m_chkUseOI, false);
        EXPECT_TRUE(page->m_chkEmbedOI->GetValue());
        // A typed device link is refused with its path; the stored name comes back.
        cmmParaEnter(page->m_txtPressProf, wxString::FromUTF8(link));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0],
                  FormatWithText(AppText("IDS_CMM_ICC_TRG_PROF_IS_DEV_LINK").c_str(), link.c_str()));
        EXPECT_TRUE(page->m_txtPressProf->GetValue().empty());
        EXPECT_FALSE(p.profileUse[CmmPara::kOutput]);
        // Leaving an entry that was not edited checks nothing.
        page->m_txtPressProf->ChangeValue(wxString::FromUTF8(link));
        page->m_txtPressProf->SetModified(false);
        fptest::sendKillFocus(page->m_txtPressProf);
        EXPECT_EQ(messages.size(), 1u);
        // A profile chosen in the ICC folder: the full path shown, the name stored relative.
        const std::string folder = GetICCProfileFolder();
        DialogWxFile::SetAnswerSeam([&](wxDialog&) {
            DialogWxFile::Answer a;
            a.result = wxID_OK;
            a.paths.push_back(utf8ToWide(folder + "FOGRA39_coated.icc"));
            return a;
        });
        fptest::clickButton(page->m_btnPressProf);
        EXPECT_EQ(page->m_txtPressProf->GetValue().utf8_string(), folder + "FOGRA39_coated.icc");
        ASSERT_NE(p.profileNameOf(CmmPara::kOutput), nullptr);
        EXPECT_STREQ(p.profileNameOf(CmmPara::kOutput), "FOGRA39_coated.icc");
        EXPECT_TRUE(p.profileUse[CmmPara::kOutput]);
        page->LeavePage();
        EXPECT_TRUE(p.pdfxCreate);
        EXPECT_FALSE(p.pdfxTarget);
        EXPECT_FALSE(p.pdfxSource);
    }
    // Stored values: split rows open expanded, compensation under absolute colorimetric is
    // dropped, an intent code the choices lack stays.
    p.intent[CmmPara::kKindCal] = 2;
    p.intent[CmmPara::kKindCal + 1] = 3;
    p.intent[CmmPara::kKindICC] = 0;
    p.intent[CmmPara::kKindICC + 1] = 0;
    p.bpc[CmmPara::kKindICC] = p.bpc[CmmPara::kKindICC + 1] = true;
    p.intent[CmmPara::kKindSpot] = p.intent[CmmPara::kKindSpot + 1] = 7;
    {
        CmmParaPageHost<PnlCmmParaColors> host(model.get());
        PnlCmmParaColors* page = host.page;
        EXPECT_TRUE(page->IsRowExpanded(PnlCmmParaColors::kRowRGB));
        EXPECT_FALSE(page->IsRowExpanded(PnlCmmParaColors::kRowICC));
        EXPECT_FALSE(page->m_chkBpcImaICC->GetValue());
        EXPECT_FALSE(page->m_chkBpcImaICC->IsEnabled());
        EXPECT_EQ(page->m_choiceImaSpot->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(page->m_txtPressProf->GetValue().utf8_string(), "FOGRA39_coated.icc");
        // One expanded row makes the page 20 pixels taller at scale 1 before it is fitted.
        page->SetSize(wxSize(500, 300));
        if (DialogWxBasic::GetDisplayScale() == 1.0) {
            page->EnterPage();
            EXPECT_GE(page->GetSize().GetHeight(), 320);
        }
        page->LeavePage();
        EXPECT_FALSE(p.bpc[CmmPara::kKindICC]);
        EXPECT_EQ(p.intent[CmmPara::kKindSpot], 7);
        EXPECT_EQ(p.intent[CmmPara::kKindSpot + 1], 7);
        EXPECT_EQ(p.intent[CmmPara::kKindCal + 1], 3);
    }
}

TEST_F(CmmParaWindows, TheDeviceColoursPageCases) {
    CmmWinSetup s;
    fptest::TempDir dir;
    const std::string gs = "/usr/share/color/icc/ghostscript/";
    const std::string link = (dir / "cmyk_link.icc").string();
    ASSERT_EQ(fptest::runProgram({"linkicc", "-o", link, gs + "default_cmyk.icc",
                                  gs + "default_cmyk.icc"})
                  .exitCode,
              0);
    std::vector<std::string> messages;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& d) {
        messages.push_back(d.GetMessage().utf8_string());
        return wxID_OK;
    });
    using Page = PnlCmmParaDevice;
    const std::string folder = GetICCProfileFolder();
    {
        // A new set: every group collapsed under "All objects", nothing used, keep off.
        ObjRef<CmmData> model = cmmParaNewSet();
        CmmParaPageHost<Page> host(model.get());
        Page* page = host.page;
        for (int g = 0; g < 5; ++g)
            EXPECT_FALSE(page->IsGroupExpanded(g)) << g;
        EXPECT_EQ(page->m_lblRGBIma->GetLabel().utf8_string(), AppText("IDS_STAT_ANYTHING"));
        EXPECT_FALSE(page->m_txtRGBGra->IsShown());
        EXPECT_FALSE(page->m_chkKIma->GetValue());
        EXPECT_FALSE(page->m_choiceKIma->IsEnabled());
        EXPECT_FALSE(page->m_chkRuleOvp->IsEnabled());
        EXPECT_TRUE(page->m_chkRuleSpot->GetValue());
        EXPECT_EQ(page->m_choiceGrayIma->GetCount(), 1u);
        // Using CMYK without a profile: no intent, unless the PDF/X output intent is the
        // source; the rules follow the CMYK boxes.
        cmmParaTick(page->m_chkUseCMYKIma, true);
        EXPECT_TRUE(page->m_chkUseCMYKGra->GetValue());
        EXPECT_FALSE(page->m_choiceIntentCMYKIma->IsEnabled());
        EXPECT_TRUE(page->m_chkRuleOvp->IsEnabled());
        // Gray may now use the CMYK profile.
        EXPECT_EQ(page->m_choiceGrayIma->GetCount(), 2u);
        // A device link in the CMYK row locks its intent and compensation.
        ASSERT_TRUE(page->TakeBrowsedProfile(page->m_btnCMYKIma, link));
        EXPECT_EQ(page->m_txtCMYKIma->GetValue().utf8_string(), link);
        EXPECT_EQ(page->m_txtCMYKGra->GetValue().utf8_string(), link);
        EXPECT_FALSE(page->m_choiceIntentCMYKIma->IsEnabled());
        EXPECT_FALSE(page->m_chkBpcCMYKIma->IsEnabled());
        EXPECT_STREQ(model->paraSet()->profileNameOf(CmmPara::kCMYKImage), link.c_str());
        // A profile of the ICC folder is shown and stored without the folder.
        ASSERT_TRUE(page->TakeBrowsedProfile(page->m_btnCMYKIma, folder + "FOGRA39_coated.icc"));
        EXPECT_EQ(page->m_txtCMYKIma->GetValue().utf8_string(), "FOGRA39_coated.icc");
        EXPECT_TRUE(page->m_choiceIntentCMYKIma->IsEnabled());
        EXPECT_STREQ(model->paraSet()->profileNameOf(CmmPara::kCMYKGraphic),
                     "FOGRA39_coated.icc");
        // A profile of the wrong kind is refused with its name.
        EXPECT_FALSE(page->TakeBrowsedProfile(page->m_btnCMYKIma, folder + "sRGB.icc"));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], FormatWithText(AppText("IDS_CMM_ICC_PROFILE_WRONG_TYPE").c_str(),
                                              "sRGB.icc"));
        // Absolute colorimetric in a collapsed group: both compensation boxes locked.
        page->m_chkBpcCMYKIma->SetValue(true);
        fptest::pickChoice(page->m_choiceIntentCMYKIma, 0);
        EXPECT_EQ(page->m_choiceIntentCMYKGra->GetSelection(), 0);
        EXPECT_FALSE(page->m_chkBpcCMYKIma->IsEnabled());
        EXPECT_FALSE(page->m_chkBpcCMYKGra->IsEnabled());
        fptest::pickChoice(page->m_choiceIntentCMYKIma, 1);
        // While collapsed, the image compensation box ticks the hidden one.
        cmmParaTick(page->m_chkBpcCMYKIma, true);
        EXPECT_TRUE(page->m_chkBpcCMYKGra->GetValue());
        // Gray with the CMYK profile; unticking CMYK takes it away again.
        cmmParaTick(page->m_chkUseGrayIma, true);
        fptest::pickChoice(page->m_choiceGrayIma, 1);
        EXPECT_EQ(page->m_choiceGrayGra->GetSelection(), 1);
        cmmParaTick(page->m_chkUseCMYKIma, false);
        EXPECT_FALSE(page->m_chkUseGrayIma->GetValue());
        EXPECT_EQ(page->m_choiceGrayIma->GetCount(), 1u);
        EXPECT_FALSE(page->m_chkRuleOvp->IsEnabled());
        cmmParaTick(page->m_chkUseCMYKIma, true);
        cmmParaTick(page->m_chkUseGrayIma, true);
        EXPECT_EQ(page->m_choiceGrayIma->GetCount(), 2u);
        EXPECT_EQ(page->m_choiceGrayIma->GetSelection(), 0);
        // The blank gray item is no profile: refused, the stored state comes back.
        fptest::pickChoice(page->m_choiceGrayIma, 0);
        EXPECT_EQ(page->m_choiceGrayIma->GetSelection(), 1);
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1],
                  FormatWithText(AppText("IDS_CMM_ICC_PROFILE_RD_ERR").c_str(), " "));
        // A typed name of a missing file: refused, the stored name comes back.
        cmmParaTick(page->m_chkUseRGBIma, true);
        cmmParaEnter(page->m_txtRGBIma, "missing.icc");
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_EQ(messages[2],
                  FormatWithText(AppText("IDS_CMM_ICC_PROFILE_RD_ERR").c_str(), "missing.icc"));
        EXPECT_EQ(page->m_txtRGBIma->GetValue(), "missing.icc"); // no stored name to show
        cmmParaEnter(page->m_txtRGBIma, "sRGB.icc");
        EXPECT_STREQ(model->paraSet()->profileNameOf(CmmPara::kRGBGraphic), "sRGB.icc");
        // The keep group: K and CMY, copied to the hidden graphics row.
        cmmParaTick(page->m_chkKIma, true);
        EXPECT_TRUE(page->m_choiceKIma->IsEnabled());
        fptest::pickChoice(page->m_choiceKIma, 1);
        EXPECT_EQ(page->m_choiceKGra->GetSelection(), 1);
        page->LeavePage();
        const CmmPara& p = *model->paraSet();
        EXPECT_TRUE(p.profileUse[CmmPara::kCMYKImage]);
        EXPECT_TRUE(p.profileUse[CmmPara::kCMYKGraphic]);
        // The refused blank item went back to the CMYK item (no gray profile is used).
        EXPECT_FALSE(p.profileUse[CmmPara::kGrayImage]);
        EXPECT_TRUE(p.grayImaUseCMYK);
        EXPECT_EQ(p.intent[CmmPara::kKindCMYK], 1);
        EXPECT_EQ(p.intent[CmmPara::kKindCMYK + 1], 1);
        EXPECT_TRUE(p.bpc[CmmPara::kKindCMYK + 1]);
        EXPECT_EQ(p.kisKIma, 2);
        EXPECT_EQ(p.kisKGra, 2);
        EXPECT_EQ(p.spotCMM, 1);
        // Unticking K locks its choice at the first item.
        cmmParaTick(page->m_chkKIma, false);
        EXPECT_FALSE(page->m_choiceKIma->IsEnabled());
        EXPECT_EQ(page->m_choiceKIma->GetSelection(), 0);
    }
    // Stored keep values, and the codes the controls cannot show, which stay.
    struct Keep {
        int stored;
        bool k;
        int kIndex;
        bool cmy;
        int cmyIndex;
    };
    for (const Keep& k : {Keep{0, false, 0, false, 0}, Keep{0x53, true, 2, true, 1},
                          Keep{0x43, true, 2, true, 3}, Keep{0x22, true, 1, true, 2},
                          Keep{0x61, true, 0, true, 3}}) {
        SCOPED_TRACE(k.stored);
        ObjRef<CmmData> model = cmmParaNewSet();
        CmmPara& p = *model->paraSet();
        p.kisKIma = p.kisKGra = static_cast<int16_t>(k.stored);
        p.spotCMM = 2;
        p.intent[CmmPara::kKindDevN] = p.intent[CmmPara::kKindDevN + 1] = 8;
        CmmParaPageHost<Page> host(model.get());
        EXPECT_EQ(host.page->m_chkKIma->GetValue(), k.k);
        EXPECT_EQ(host.page->m_choiceKIma->GetSelection(), k.kIndex);
        EXPECT_EQ(host.page->m_chkCMYIma->GetValue(), k.cmy);
        EXPECT_EQ(host.page->m_choiceCMYIma->GetSelection(), k.cmyIndex);
        EXPECT_FALSE(host.page->m_chkRuleSpot->GetValue());
        EXPECT_FALSE(host.page->IsGroupExpanded(Page::kGroupKeep));
        host.page->LeavePage();
        EXPECT_EQ(p.kisKIma, k.stored);
        EXPECT_EQ(p.kisKGra, k.stored);
        EXPECT_EQ(p.spotCMM, 2);
        EXPECT_EQ(p.intent[CmmPara::kKindDevN], 8);
        // A change of the row writes what it shows.
        fptest::pickChoice(host.page->m_choiceKIma, host.page->m_choiceKIma->IsEnabled() ? 0 : 0);
        cmmParaTick(host.page->m_chkKIma, true);
        cmmParaTick(host.page->m_chkRuleSpot, true);
        host.page->LeavePage();
        EXPECT_EQ(p.kisKIma & 7, 1);
        EXPECT_EQ(p.spotCMM, 1);
    }
    {
        // Split settings open expanded; a group collapses only when its rows agree.
        ObjRef<CmmData> model = cmmParaModel("Standard EURO");
        CmmParaPageHost<Page> host(model.get());
        Page* page = host.page;
        EXPECT_TRUE(page->IsGroupExpanded(Page::kGroupRGB));  // intents 2 and 1
        EXPECT_TRUE(page->IsGroupExpanded(Page::kGroupGray)); // image profile only
        EXPECT_FALSE(page->IsGroupExpanded(Page::kGroupCMYK));
        EXPECT_EQ(page->m_lblRGBIma->GetLabel().utf8_string(), AppText("IDS_STAT_IMAGE"));
        cmmParaClickUp(page->m_bmpRGB);
        EXPECT_TRUE(page->IsGroupExpanded(Page::kGroupRGB));
        fptest::pickChoice(page->m_choiceIntentRGBGra, 2);
        cmmParaClickUp(page->m_bmpRGB);
        EXPECT_FALSE(page->IsGroupExpanded(Page::kGroupRGB));
        EXPECT_FALSE(page->m_txtRGBGra->IsShown());
        // With the group collapsed, leaving writes equal values for images and graphics.
        fptest::pickChoice(page->m_choiceIntentRGBIma, 3);
        page->LeavePage();
        EXPECT_EQ(model->paraSet()->intent[CmmPara::kKindRGB + 1], 3);
    }
}

namespace {

// The editor run modally on the model; `act` works it and must end it.
int cmmParaRun(CmmData* model, const std::function<void(DlgCmmPara&)>& act) {
    auto* dialog = new DlgCmmPara(GetAcrobatFrame(), model);
    dialog->CallAfter([dialog, &act] { act(*dialog); });
    const int result = dialog->ShowModal();
    dialog->Destroy();
    fptest::pumpWindows();
    return result;
}

// The file dialog answers with a path.
void cmmParaAnswerPath(const fs::path& path) {
    DialogWxFile::SetAnswerSeam([path](wxDialog&) {
        DialogWxFile::Answer a;
        a.result = wxID_OK;
        a.paths.push_back(path.wstring());
        return a;
    });
}

} // namespace

TEST_F(CmmParaWindows, TheEditorsButtonsSaveCancelAndUndo) {
    CmmWinSetup s;
    const fs::path sets = s.user() / "ColorSets";
    std::vector<std::string> messages;
    int answer = kResultNo;
    KVFPMessageDlg::SetAnswerSeam([&](KVFPMessageDlg& d) {
        messages.push_back(d.GetMessage().utf8_string());
        return answer;
    });
    ObjRef<CmmData> model = cmmParaModel("Standard EURO");
    const std::string stored = fptest::readFile(sets / "Standard EURO");
    // The page is current while the user ticks its box.
    auto mapSpots = [](DlgCmmPara& d) {
        d.m_notebook->SetSelection(3);
        cmmParaTick(d.generalPage()->m_chkSpotMap, true);
    };
    // Nothing changed: Cancel closes at once.
    EXPECT_EQ(cmmParaRun(model.get(), [](DlgCmmPara& d) { fptest::clickButton(d.m_btnCancel); }),
              2710);
    EXPECT_TRUE(messages.empty());
    // Changed, Cancel, No: the edits are undone.
    EXPECT_EQ(cmmParaRun(model.get(),
                         [&](DlgCmmPara& d) {
                             mapSpots(d);
                             fptest::clickButton(d.m_btnCancel);
                         }),
              2710);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], AppText("IDS_PARA_NoSave"));
    EXPECT_FALSE(model->paraSet()->spotMap);
    EXPECT_EQ(fptest::readFile(sets / "Standard EURO"), stored);
    // Changed, closed with the title-bar button: the edits stay, unsaved.
    EXPECT_EQ(cmmParaRun(model.get(),
                         [&](DlgCmmPara& d) {
                             mapSpots(d);
                             d.m_notebook->SetSelection(0);
                             d.Close();
                         }),
              2710);
    EXPECT_TRUE(model->paraSet()->spotMap);
    EXPECT_EQ(fptest::readFile(sets / "Standard EURO"), stored);
    // Cancel, Yes, for a set of the user's: saved in place.
    answer = kResultYes;
    model->paraSet()->spotMap = false;
    EXPECT_EQ(cmmParaRun(model.get(),
                         [&](DlgCmmPara& d) {
                             mapSpots(d);
                             fptest::clickButton(d.m_btnCancel);
                         }),
              2710);
    EXPECT_NE(fptest::readFile(sets / "Standard EURO").find("SPOT_MAP=1"), std::string::npos);
    // Save as outside the set folder is refused; the dialog stays open.
    fptest::TempDir elsewhere;
    messages.clear();
    answer = kResultNo;
    EXPECT_EQ(cmmParaRun(model.get(),
                         [&](DlgCmmPara& d) {
                             cmmParaAnswerPath(elsewhere / "Mapped");
                             fptest::clickButton(d.m_btnSaveAs);
                             EXPECT_TRUE(d.IsModal());
                             fptest::clickButton(d.m_btnCancel);
                         }),
              2710);
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages[0], AppText("IDS_PARA_WrongDir"));
    EXPECT_FALSE(fs::exists(elsewhere / "Mapped"));
    // A name that cannot be written: the write error with the set's name; still open.
    fs::create_directories(sets / "Blocked");
    messages.clear();
    EXPECT_EQ(cmmParaRun(model.get(),
                         [&](DlgCmmPara& d) {
                             cmmParaAnswerPath(sets / "Blocked");
                             fptest::clickButton(d.m_btnSaveAs);
                             EXPECT_TRUE(d.IsModal());
                             d.Close();
                         }),
              2710);
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              FormatWithText(AppText("IDS_FILE_WRITE_ERR").c_str(), "Blocked"));
    // Save as a JSON set in the folder: listed, current, and readable by Python's json.
    model->SelectSet(model->FindSet("Standard EURO"));
    EXPECT_EQ(cmmParaRun(model.get(),
                         [&](DlgCmmPara& d) {
                             cmmParaAnswerPath(sets / "Mapped.json");
                             fptest::clickButton(d.m_btnSaveAs);
                         }),
              2708);
    EXPECT_EQ(model->GetCurrentSetName(), "Mapped.json");
    EXPECT_GE(model->FindSet("Mapped.json"), 0);
    EXPECT_EQ(settingstest::runPython(
                  "import json,sys\nd=json.load(open(sys.argv[1]))\n"
                  "print(d['ColorMatch']['General']['SpotMap'])\n",
                  {(sets / "Mapped.json").string()}),
              "True\n");
    // Save and close writes the current set in place.
    EXPECT_EQ(cmmParaRun(model.get(),
                         [&](DlgCmmPara& d) {
                             d.m_notebook->SetSelection(2);
                             cmmParaTick(d.overprintPage()->m_chkPaperBG, true);
                             fptest::clickButton(d.m_btnSave);
                         }),
              2709);
    EXPECT_EQ(settingstest::runPython(
                  "import json,sys\nd=json.load(open(sys.argv[1]))\n"
                  "print(d['ColorMatch']['Overprint']['PaperBG'])\n",
                  {(sets / "Mapped.json").string()}),
              "True\n");
    // A built-in set: no Save and close; Yes to the question leads to Save as.
    fs::copy_file(sets / "Standard EURO", sets / "PDFX-3");
    const std::string builtIn = fptest::readFile(sets / "PDFX-3");
    model = cmmParaModel("PDFX-3");
    ASSERT_EQ(model->GetCurrentSetName(), "PDFX-3");
    answer = kResultYes;
    bool saveAsAsked = false;
    EXPECT_EQ(cmmParaRun(model.get(),
                         [&](DlgCmmPara& d) {
                             EXPECT_FALSE(d.m_btnSave->IsEnabled());
                             DialogWxFile::SetAnswerSeam([&](wxDialog&) {
                                 saveAsAsked = true;
                                 DialogWxFile::Answer a;
                                 a.result = wxID_OK;
                                 a.paths.push_back((sets / "My PDFX").wstring());
                                 return a;
                             });
                             d.m_notebook->SetSelection(3);
                             cmmParaTick(d.generalPage()->m_chkCreateAll, true);
                             fptest::clickButton(d.m_btnCancel);
                         }),
              2708);
    EXPECT_TRUE(saveAsAsked);
    EXPECT_EQ(model->GetCurrentSetName(), "My PDFX");
    EXPECT_NE(fptest::readFile(sets / "My PDFX").find("CSALL=1"), std::string::npos);
    EXPECT_EQ(fptest::readFile(sets / "PDFX-3"), builtIn);
}

TEST_F(CmmParaWindows, SetsEditedPageByPageConvertInTheBatchCommandAsTheySay) {
    fptest::TempDir dir;
    const fs::path input = cmmWinDoc(dir, "stack");
    fs::path user;
    std::string jsonBytes, keyBytes;
    {
        CmmWinSetup s;
        user = s.user();
        const fs::path sets = user / "ColorSets";
        ObjRef<CmmData> model = cmmParaModel("Standard EURO");
        // Every page in turn, then saved as JSON.
        EXPECT_EQ(cmmParaRun(model.get(),
                             [&](DlgCmmPara& d) {
                                 d.m_notebook->SetSelection(1);
                                 d.m_notebook->SetSelection(2);
                                 cmmParaEnter(d.overprintPage()->m_pctBlackLimit, "90");
                                 d.m_notebook->SetSelection(3);
                                 cmmParaTick(d.generalPage()->m_chkSpotMap, true);
                                 d.m_notebook->SetSelection(0);
                                 cmmParaAnswerPath(sets / "Mapped.json");
                                 fptest::clickButton(d.m_btnSaveAs);
                             }),
                  2708);
        // The same set again as a key file.
        EXPECT_EQ(cmmParaRun(model.get(),
                             [&](DlgCmmPara& d) {
                                 cmmParaAnswerPath(sets / "Mapped");
                                 fptest::clickButton(d.m_btnSaveAs);
                             }),
                  2708);
        jsonBytes = fptest::readFile(sets / "Mapped.json");
        keyBytes = fptest::readFile(sets / "Mapped");
        EXPECT_NE(keyBytes.find("SPOT_MAP=1"), std::string::npos);
        EXPECT_NE(keyBytes.find("BLACKLM=9000"), std::string::npos);
        EXPECT_EQ(settingstest::runPython(
                      "import json,sys\nd=json.load(open(sys.argv[1]))['ColorMatch']\n"
                      "print(d['General']['SpotMap'], d['Overprint']['BlackLimit'])\n",
                      {(sets / "Mapped.json").string()}),
                  "True 9000\n");
        // Read and written again, each file is the same byte for byte.
        for (const char* name : {"Mapped.json", "Mapped"}) {
            ObjRef<CmmData> again = cmmParaModel(name);
            ASSERT_EQ(again->GetCurrentSetName(), name);
            ASSERT_TRUE(again->SelectSetByName(nullptr));
        }
        EXPECT_EQ(fptest::readFile(sets / "Mapped.json"), jsonBytes);
        EXPECT_EQ(fptest::readFile(sets / "Mapped"), keyBytes);
        WriteSettings();
        // The batch command converts with them: the spot colours are mapped, with the set as it
        // was they stay.
        auto run = [&](const std::string& set, const std::string& out) {
            const fs::path params = dir / (out + ".txt");
            std::ofstream(params) << "ColMSet = \"" << set << "\"\n";
            const auto r = fptest::runProgram(
                {"env", "KV_STD_USERDATA=" + user.string(),
                 (fptest::binaryDir() / "bin" / "fphost").string(), "batch", "KRVS_BATCH_CMM_21",
                 "--params", params.string(), "-o", (dir / out).string(), input.string()});
            EXPECT_EQ(r.exitCode, 0) << r.out;
            return dir / out / input.filename();
        };
        // How often the page strokes in the spot colour, and qpdf's verdict.
        const std::string spotStrokes =
            "import subprocess,sys\n"
            "q=subprocess.run(['qpdf','--qdf','--object-streams=disable',sys.argv[1],'-'],"
            "capture_output=True).stdout\n"
            "print(q.count(b'/CS0 CS'), subprocess.run(['qpdf','--check',sys.argv[1]],"
            "capture_output=True).returncode)\n";
        EXPECT_EQ(settingstest::runPython(spotStrokes, {run("Standard EURO", "as_was").string()}),
                  "1 0\n");
        const fs::path json = run("Mapped.json", "json");
        const fs::path key = run("Mapped", "key");
        EXPECT_EQ(settingstest::runPython(spotStrokes, {json.string()}), "0 0\n");
        const std::string same = settingstest::runPython(
            fptest::readFile(fptest::sourceDir() /
                             "tests/tools/colour_management/same_conversion.py"),
            {json.string(), key.string()});
        EXPECT_EQ(same, "same\n");
    }
}

// ---- the object page ----

TEST(CmmObjectWindows, ColourValueLinesAndInkSums) {
    WINDOWTEST_NEED_HOST();
    CmmWinSetup s;
    CmmData model;
    const ASAtom intent = ASAtomFromString("Perceptual");
    struct Line {
        int mode;
        ObjRef<LayerColor> colour;
        int component;
        const char* text;
    };
    const Line lines[] = {
        {2, ObjRef<LayerColor>::adopt(new LayerColor(0.5, 0, 0, 0, intent)), 0, "C: 128"},
        {1, ObjRef<LayerColor>::adopt(new LayerColor(0.5, 0, 0, 0, intent)), 0, "C:  50%"},
        {0, ObjRef<LayerColor>::adopt(new LayerColor(0, 0, 0.25, 0, intent)), 2, "Y:  25.0%"},
        {0, ObjRef<LayerColor>::adopt(new LayerColor(0, 0, 0, 1, intent)), 3, "K: 100.0%"},
        // White gray is no ink.
        {0, ObjRef<LayerColor>::adopt(new LayerColor(1.0, intent)), 0, "K:   0.0%"},
        {1, ObjRef<LayerColor>::adopt(new LayerColor(0.25, intent)), 0, "K:  75%"},
        {2, ObjRef<LayerColor>::adopt(new LayerColor(1.0, 0.5, 0, intent)), 1, "G: 128"},
        {0, ObjRef<LayerColor>::adopt(new LayerColor(1.0, 0.5, 0, intent)), 2, "B:   0.0%"},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.text);
        model.displayMode = l.mode;
        double rgb[3] = {0, 0, 0};
        EXPECT_EQ(model.FormatColorValue(l.colour.get(), l.component, rgb), l.text);
        EXPECT_LE(rgb[0], 1.0);
    }
    // The swatch of one component alone: cyan is no red, white gray is white.
    double rgb[3] = {};
    model.FormatColorValue(lines[0].colour.get(), 0, rgb);
    EXPECT_LE(rgb[0], 0.5);
    EXPECT_GT(rgb[2], 0.9);
    model.FormatColorValue(lines[4].colour.get(), 0, rgb);
    EXPECT_DOUBLE_EQ(rgb[0] + rgb[1] + rgb[2], 3.0);
    EXPECT_EQ(model.FormatColorValue(nullptr, 0, rgb), "");
    EXPECT_DOUBLE_EQ(rgb[0], 1.0);
    EXPECT_EQ(CmmData::ComponentCount(nullptr), 0);
    EXPECT_EQ(CmmData::ComponentCount(lines[0].colour.get()), 4);
    // Ink sums in whole percents, each component rounded first.
    struct Sum {
        double c, m, y, k;
        int percent;
    };
    for (const Sum& sum : {Sum{0.25, 0.5, 0.75, 1.0, 250}, Sum{0.0049, 0, 0, 0, 0},
                           Sum{0.005, 0, 0, 0, 1}}) {
        LayerColor c(sum.c, sum.m, sum.y, sum.k, intent);
        EXPECT_EQ(PnlCmmObject::InkSumPercent(c), sum.percent);
    }
    EXPECT_EQ(PnlCmmObject::MenuX(25), 25);
    EXPECT_EQ(PnlCmmObject::MenuX(26), 1);
    // The object line.
    const std::string end = AppText("IDS_NumSelectedEnd");
    EXPECT_EQ(PnlCmmObject::ObjectLine("Image", 8, 0, 1, "", 0), "Image(8 Bit) #1 " + end);
    EXPECT_EQ(PnlCmmObject::ObjectLine("Bitmap", 0, 0.5, 0, "P", 12.25),
              "Bitmap(50.0%) " + end + " P  (" + AppText("IDS_STAT_AREA") + ": 12.2 mm2)");
    EXPECT_EQ(PnlCmmObject::ObjectLine("Text", 0, 0, 2, "", 0), "Text #2 " + end);
}

TEST(CmmObjectWindows, APickShowsTheObjectAndItsChangesAreUndone) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    CmmWinSetup s(cmmWinDoc(dir, "stack"));
    auto* host = new CmmPageHost(&s.run);
    ASSERT_TRUE(fptest::showAndSettle(host->dialog));
    host->panel->EnterPage();
    CmmData* model = host->panel->GetData();
    ASSERT_NE(model->documentView(), nullptr);
    fptest::pickChoice(host->panel->pagesPage()->m_choiceSets,
                       host->panel->pagesPage()->m_choiceSets->FindString("Standard EURO"));
    // A click on the pages page picks the RGB image and shows the object page.
    const double point[2] = {80, 70};
    int x = 0, y = 0;
    model->PageToDevice(point, x, y);
    host->panel->OnClick(model->pageView(), x, y, 0, 1);
    PnlCmmObject* page = host->panel->objectPage();
    ASSERT_EQ(host->panel->m_notebook->GetCurrentPage(), page);
    ASSERT_TRUE(model->IsPickedImageXObject());
    // The image, the CMYK rectangle and the gray background lie at the point.
    EXPECT_EQ(model->colorInfo()->objectsAtPoint(80, 70), 3);
    EXPECT_EQ(model->colorInfo()->objectsAtPoint(30, 30), 2);
    EXPECT_EQ(page->m_lblImage->GetLabel().utf8_string(), AppText("IDS_STAT_IMAGE"));
    EXPECT_EQ(page->m_lblFormat->GetLabel(), "2 x 2 Pixel");
    EXPECT_NE(page->m_lblResolution->GetLabel().Find("(8 Bit)"), wxNOT_FOUND);
    EXPECT_TRUE(page->m_choiceTag->IsEnabled());
    EXPECT_TRUE(page->m_btnCompression->IsEnabled());
    EXPECT_FALSE(page->m_btnConvert->IsEnabled()); // no Indexed image
    // The list: the colour row and R, G, B before, and the CMYK colour the set gives after.
    wxListCtrl* list = page->m_listColors;
    ASSERT_EQ(list->GetItemCount(), 5);
    EXPECT_TRUE(list->GetItemText(4, 0).empty());
    EXPECT_TRUE(list->GetItemText(4, 1).StartsWith("K: "));
    EXPECT_NE(list->GetItemText(0, 0).Find(wxString::FromUTF8(AppText("IDS_CMM_UsesRGB"))),
              wxNOT_FOUND);
    EXPECT_EQ(list->GetItemText(1, 0), " R: 100.0%");
    EXPECT_FALSE(list->GetItemText(0, 1).empty());
    EXPECT_TRUE(page->m_btnApply->IsEnabled());
    {
        // What the page shows of the pick fits it.
        fptest::WindowCheck check;
        check.name = "dlg_cmm_object_picked";
        ASSERT_TRUE(fptest::waitForWindows([&] { return page->m_lblImage->GetSize().x > 1; }));
        // The page switch grows the dialog to the object page: checked once it took that size.
        ASSERT_TRUE(fptest::showAndSettle(host->dialog));
        check.mayDrawNothing = {"grid"};
        fptest::WindowCheckReport report;
        fptest::checkShownWindow(host->dialog, "picked", check, report);
        EXPECT_TRUE(report.ok()) << report.text();
    }
    // The tag is written into the image and read back.
    fptest::pickChoice(page->m_choiceTag, 1);
    EXPECT_EQ(model->GetPickedTagKind(), 1);
    EXPECT_EQ(page->m_choiceTag->GetToolTipText().utf8_string(), AppText("IDS_TT_PA_SECURITY"));
    fptest::pickChoice(page->m_choiceTag, 0);
    EXPECT_EQ(model->GetPickedTagKind(), 0);
    // Apply converts the image alone; Ctrl+Z undoes it, Ctrl+Shift+Z redoes it.
    const fs::path before = dir / "before.pdf";
    s.view->saveCopy(before);
    EXPECT_FALSE(
        page->HandleKey('Z', ControlKey::Held, ShiftKey::Held)); // nothing to redo: the key goes on
    fptest::clickButton(page->m_btnApply);
    ASSERT_TRUE(model->CanUndoObjectChange());
    const fs::path converted = dir / "converted.pdf";
    s.view->saveCopy(converted);
    const std::string sameScript =
        fptest::readFile(fptest::sourceDir() / "tests/tools/colour_management/same_conversion.py");
    EXPECT_NE(settingstest::runPython(sameScript, {before.string(), converted.string()}),
              "same\n");
    EXPECT_TRUE(page->HandleKey('Z', ControlKey::Held, ShiftKey::Up));
    const fs::path undone = dir / "undone.pdf";
    s.view->saveCopy(undone);
    EXPECT_EQ(settingstest::runPython(sameScript, {before.string(), undone.string()}), "same\n");
    EXPECT_TRUE(page->HandleKey('Z', ControlKey::Held, ShiftKey::Held));
    const fs::path redone = dir / "redone.pdf";
    s.view->saveCopy(redone);
    EXPECT_EQ(settingstest::runPython(sameScript, {converted.string(), redone.string()}),
              "same\n");
    // The host's own Edit > Undo and Redo take the same steps, each on only while it has one.
    EXPECT_FALSE(fptest::hostMenuItemOn("Redo"));
    EXPECT_TRUE(fptest::runHostMenuItem("Undo"));
    const fs::path hostUndone = dir / "host_undone.pdf";
    s.view->saveCopy(hostUndone);
    EXPECT_EQ(settingstest::runPython(sameScript, {before.string(), hostUndone.string()}),
              "same\n");
    EXPECT_FALSE(fptest::hostMenuItemOn("Undo"));
    EXPECT_TRUE(fptest::runHostMenuItem("Redo"));
    const fs::path hostRedone = dir / "host_redone.pdf";
    s.view->saveCopy(hostRedone);
    EXPECT_EQ(settingstest::runPython(sameScript, {converted.string(), hostRedone.string()}),
              "same\n");
    // A click on the object page refreshes it in place: the CMYK rectangle beside the image.
    const double rect[2] = {30, 30};
    model->PageToDevice(rect, x, y);
    host->panel->OnClick(model->pageView(), x, y, 0, 1);
    EXPECT_EQ(host->panel->m_notebook->GetCurrentPage(), page);
    EXPECT_FALSE(model->IsPickedImage());
    EXPECT_FALSE(page->m_choiceTag->IsEnabled());
    ASSERT_EQ(list->GetItemCount(), 5);
    EXPECT_NE(list->GetItemText(0, 0).Find("%)"), wxNOT_FOUND); // the CMYK ink sum
    host->panel->LeavePage();
    host->dialog->Destroy();
    delete host;
    fptest::pumpWindows();
}

namespace {

// The centre of the first image page 1 paints, in page points, as mutool trace reads the page
// (its device space is the page's at 72 dpi, y down); false when it paints none.
bool firstImageCentre(const fs::path& pdf, double point[2]) {
    const auto r = fptest::runProgram(
        {fptest::python3(), "-c",
         "import re, subprocess, sys\n"
         "t = subprocess.run(['mutool', 'trace', sys.argv[1], '1'], capture_output=True,"
         " text=True).stdout\n"
         "page = re.search(r'<page [^>]*mediabox=\"([-0-9. ]+)\"', t)\n"
         "m = re.search(r'<fill_image[^>]*transform=\"([-0-9. e]+)\"', t)\n"
         "if page and m:\n"
         "    a, b, c, d, e, f = map(float, m.group(1).split())\n"
         "    box = list(map(float, page.group(1).split()))\n"
         "    x, y = e + (a + c) / 2, f + (b + d) / 2\n"
         "    print(x + box[0], box[3] - y)\n",
         pdf.string()});
    return r.exitCode == 0 && std::sscanf(r.out.c_str(), "%lf %lf", &point[0], &point[1]) == 2;
}

} // namespace

// The object page's preview of a picked image's conversion (the picked image converted alone
// in the shown document, then taken out again) leaves nothing behind: a copy saved whole after
// the pick, keeping the document's numbers, holds no object past the file's own that nothing
// reaches (tests/support/unreached_objects.py, qpdf through pikepdf) and the objects a copy
// saved before the pick holds (same_objects.py); again after the pick is left unapplied (the
// page left, the tool closed).
// Image pages of Ghostscript, Pillow, img2pdf, cairo (a soft-masked image), ReportLab (beside a
// spot) and LibreOffice Writer (a photo), as the producers' archives hold them.
TEST(CmmObjectWindows, ThePreviewOfAPickedImageLeavesNothingInTheDocument) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir files;
    std::vector<fs::path> pages;
    const char* const wanted[] = {"gs_image.pdf",    "pillow_rgb.pdf",  "pillow_cmyk.pdf",
                                  "img2pdf_",        "cairo_smask.pdf", "reportlab_spot_image.pdf"};
    for (const char* script : {"producer_files.py", "office_files.py"})
        for (const fs::path& file :
             shelltest::unpackedScriptFiles(script, files.path() / fs::path(script).stem()))
            for (const char* w : wanted)
                if (file.filename().string().rfind(w, 0) == 0)
                    pages.push_back(file);
    ASSERT_GE(pages.size(), 9u);
    const std::string unreached =
        (fptest::sourceDir() / "tests/support/unreached_objects.py").string();
    for (const fs::path& file : pages) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        fptest::TempDir dir;
        const fs::path bound = dir / name;
        fs::copy_file(file, bound);
        double point[2] = {};
        ASSERT_TRUE(firstImageCentre(bound, point));
        CmmWinSetup s(bound);
        auto* host = new CmmPageHost(&s.run);
        ASSERT_TRUE(fptest::showAndSettle(host->dialog));
        host->panel->EnterPage();
        CmmData* model = host->panel->GetData();
        ASSERT_NE(model->documentView(), nullptr);
        fptest::pickChoice(host->panel->pagesPage()->m_choiceSets,
                           host->panel->pagesPage()->m_choiceSets->FindString("Standard EURO"));
        // The document as the window's whole save writes it before the pick.
        const fs::path before = dir / "before.pdf";
        s.view->saveCopy(before);
        int x = 0, y = 0;
        model->PageToDevice(point, x, y);
        host->panel->OnClick(model->pageView(), x, y, 0, 1);
        PnlCmmObject* page = host->panel->objectPage();
        ASSERT_EQ(host->panel->m_notebook->GetCurrentPage(), page);
        ASSERT_TRUE(model->IsPickedImage()) << point[0] << " " << point[1];
        // The preview's column shows the converted colour.
        ASSERT_GT(page->m_listColors->GetItemCount(), 0);
        EXPECT_FALSE(page->m_listColors->GetItemText(0, 1).empty());
        auto leavesNothing = [&](const char* copyName) {
            SCOPED_TRACE(copyName);
            const fs::path copy = dir / copyName;
            s.view->saveCopy(copy);
            const auto u =
                fptest::runProgram({fptest::python3(), unreached, bound.string(), copy.string()});
            EXPECT_EQ(u.exitCode, 0) << u.out;
            EXPECT_EQ(u.out, "");
            EXPECT_EQ(fptest::sameObjects(before, copy), "same\n");
        };
        leavesNothing("previewed.pdf");
        host->panel->LeavePage();
        host->dialog->Destroy();
        delete host;
        fptest::pumpWindows();
        leavesNothing("left.pdf");
    }
}

TEST(CmmObjectWindows, SeparationAndDeviceNLinesAlignTheirNumbers) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    CmmWinSetup s(cmmWinDoc(dir, "spots"));
    ToolRunContext run(nullptr);
    CmmData model;
    ASSERT_TRUE(model.AttachDocument(&s.run, s.view->view()));
    // The DeviceN of "None" and "Silver" at (130..180, 10..60).
    const double point[2] = {155, 35};
    int x = 0, y = 0;
    model.PageToDevice(point, x, y);
    model.PickAt(x, y, 0);
    int32_t bits = 0, kind = 0;
    bool overprint = false;
    CountAs as = CountAs::Graphics;
    std::string description;
    ObjRef<LayerColor> colour = ObjRef<LayerColor>::adopt(
        model.GetPickedColor(&bits, &overprint, &kind, &as, &description, nullptr, nullptr));
    ASSERT_TRUE(colour);
    ASSERT_EQ(colour->kind(), PDFCSpace::kDeviceN);
    ASSERT_EQ(CmmData::ComponentCount(colour.get()), 2);
    model.displayMode = 1;
    double rgb[3];
    EXPECT_EQ(model.FormatColorValue(colour.get(), 0, rgb), "None:   100%");
    EXPECT_EQ(model.FormatColorValue(colour.get(), 1, rgb), "Silver:  50%");
    model.DetachDocument();
}

TEST(CmmWindows, ASetSavedFromTheEditorIsListedOnThePageAtOnce) {
    WINDOWTEST_NEED_HOST();
    fptest::TempDir dir;
    CmmWinSetup s(cmmWinDoc(dir, "families"));
    auto* host = new CmmPageHost(&s.run);
    ASSERT_TRUE(fptest::showAndSettle(host->dialog));
    host->panel->EnterPage();
    PnlCmmPages* page = host->panel->pagesPage();
    CmmData* model = host->panel->GetData();
    fptest::pickChoice(page->m_choiceSets, page->m_choiceSets->FindString("Standard EURO"));
    ASSERT_EQ(model->GetCurrentSetName(), "Standard EURO");
    EXPECT_EQ(page->m_choiceSets->FindString("Mine for coated"), wxNOT_FOUND);
    // Edit, Save as under a new name in the set folder: the editor closes.
    cmmParaAnswerPath(s.user() / "ColorSets" / "Mine for coated");
    bool answered = false;
    wxTheApp->CallAfter([&] {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<DlgCmmPara*>(w); d && d->IsModal()) {
                answered = true;
                fptest::clickButton(d->m_btnSaveAs);
                return;
            }
    });
    fptest::clickButton(page->m_btnEdit);
    fptest::pumpWindows();
    DialogWxFile::SetAnswerSeam({});
    ASSERT_TRUE(answered);
    EXPECT_TRUE(fs::exists(s.user() / "ColorSets" / "Mine for coated"));
    // The open page lists it, chosen, without being opened again.
    const int listed = page->m_choiceSets->FindString("Mine for coated");
    ASSERT_NE(listed, wxNOT_FOUND);
    EXPECT_EQ(page->m_choiceSets->GetSelection(), listed);
    EXPECT_EQ(model->GetCurrentSetName(), "Mine for coated");
    // Chosen away and back, it stays in the list and is the set the page runs with.
    fptest::pickChoice(page->m_choiceSets, page->m_choiceSets->FindString("Standard EURO"));
    fptest::pickChoice(page->m_choiceSets, page->m_choiceSets->FindString("Mine for coated"));
    EXPECT_EQ(model->GetCurrentSetName(), "Mine for coated");
    host->panel->LeavePage();
    host->dialog->Destroy();
    delete host;
    fptest::pumpWindows();
}
