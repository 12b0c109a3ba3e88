// The versioning start dialog in the in-process host with windows (Xvfb), over a folder of
// ReportLab leaflets: the window check at its default size and with texts a third longer (PNG
// under the build folder), Continue's mode and count table, Ctrl+A, Details and the length unit
// in the format column, Continue handing the prepared model on, and ".ptv" jobs through the
// shell's sidecar opener (one that prepares, one whose file is missing); the report settings
// dialog, its window check and what OK, Cancel and the language list store.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "base/tool_factories.h"
#include "pdf/cos/support/cos_host.h"
#include "settings/report_preferences.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "tools/versioning/dlg_version.h"
#include "tools/versioning/vers_dlg_report.h"
#include "tools/versioning/vers_engine.h"
#include "tools/versioning/vers_factory.h"
#include "tools/versioning/version_data.h"
#include "tools/versioning/version_report_prefs.h"
#include "toolui/acrobat_frame.h"
#include "toolui/dialog_wx_basic.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/toolui_environment.h"
#include "versioning_fixture.h"

namespace fs = std::filesystem;

namespace {

// Models the versioning window would take: kept here and deleted at the end of the test.
std::vector<VersionData*> g_takenModels;

// Takes the place of the window opener that SetUp registers. Returning true tells the caller that
// the model was taken, so from here on the vector holds the only pointer the tests delete, and
// TearDown must do it.
bool takeModel(VersionData* model) {
    g_takenModels.push_back(model);
    return true;
}

// Gives each test a fresh folder of three leaflets and an opener that collects models instead of
// building a window. Tests reach the dialog through show(), which can return null, so they assert
// on the pointer before using it.
class VersDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        costest::bindHost();
        ASSERT_TRUE(verstest::makeLeaflets(folder_, {{"Leaflet_DE.pdf", "DE"},
                                                     {"Leaflet_EN.pdf", "EN"},
                                                     {"Leaflet_FR.pdf", "FR"}}));
        SetVersionFrameOpener(&takeModel);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp was skipped or failed, so without a host it
        // leaves before touching any window function.
        if (!fptest::windowHostReady())
            return;
        // The dialog is closed and the events this leaves behind are handled while the opener and
        // the collected models still exist. Only then are both taken away.
        CloseVersionDialog();
        fptest::pumpWindows();
        SetVersionFrameOpener(nullptr);
        for (VersionData* m : g_takenModels) {
            m->DetachDocument();
            // The context is reachable only through the model, so its pointer is read before the
            // model is deleted. It is deleted last, so the model's destructor can still use it.
            ToolRunContext* context = m->runContext();
            delete m;
            delete context;
        }
        // The vector is a global that outlives the fixture. Pointers left in it would be deleted a
        // second time by the next test and would upset the tests that expect exactly one model.
        g_takenModels.clear();
    }
    // Returns a new model that the caller must place: show() passes it to the dialog, while the
    // report settings test keeps it in a unique_ptr. The folder ends in a slash, the form
    // VersEngine::folder() also reports.
    VersionData* model() {
        auto* m = new VersionData();
        m->InitSettings();
        m->documentFolder = folder_.string() + "/";
        return m;
    }
    DlgVersion* show() {
        ShowVersionDialog(model());
        DlgVersion* d = GetVersionDialog();
        // The fatal ASSERT macros need a function returning void, so this one only records the
        // failure and returns the null pointer for the caller to assert on.
        EXPECT_NE(d, nullptr);
        if (d)
            EXPECT_TRUE(fptest::showAndSettle(d));
        return d;
    }
    static wxListCtrl* files(DlgVersion* d) { return d->m_listFiles; }
    // Makes exactly the given rows selected: every row is cleared first, then the listed ones are
    // set, so nothing is carried over from an earlier case. EnableControls is called directly so
    // that the buttons match the new selection on return.
    static void select(DlgVersion* d, const std::vector<int>& rows) {
        for (long r = 0; r < files(d)->GetItemCount(); ++r)
            files(d)->SetItemState(r, 0, wxLIST_STATE_SELECTED);
        for (int r : rows)
            files(d)->SetItemState(r, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        d->EnableControls();
    }
    fptest::TempDir dir_;
    // Initialised from dir_, so it must stay declared after it. The subfolder also keeps the job
    // files that tests write into dir_ out of the folder the dialog lists.
    fs::path folder_ = dir_ / "set";
};

} // namespace

TEST_F(VersDialogTest, TheDialogShowsEveryControlAtItsDefaultSizeAlsoWithLongerTexts) {
    fptest::WindowCheck check;
    check.name = "versioning_start_dialog";
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* {
            // The dialog is built directly rather than through ShowVersionDialog, so the page is
            // entered and the list filled by hand before the window is measured. Each call makes
            // its own dialog and its own model.
            auto* d = new DlgVersion(GetAcrobatFrame(), model(), std::string());
            d->EnterPage();
            d->RefreshFileList(DlgVersion::DialogHeight::Fitted);
            return d;
        },
        check);
    EXPECT_TRUE(report.ok()) << report.text();
    // Guards against an empty pass: a window in which hardly any control was found would have
    // nothing to report and would look fine.
    EXPECT_GT(report.controls, 10);
}

// The table amounts to one rule per layout. Separate files need at least one row, with a base file
// at least two. All versions in one file needs exactly one row, and with a base file beside it
// exactly two, so three rows disable Continue again.
TEST_F(VersDialogTest, ContinueFollowsTheLayoutAndTheSelectionAndCtrlASelectsAll) {
    DlgVersion* d = show();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(files(d)->GetItemCount(), 3);
    EXPECT_EQ(d->CellText(0, 0), "Leaflet_DE.pdf");
    // Continue by layout (base file, all in one) and selected rows.
    const struct {
        bool base, allInOne;
        std::vector<int> rows;
        bool enabled;
    } cases[] = {
        {false, false, {}, false},     {false, false, {0}, true},    {false, false, {0, 1}, true},
        {true, false, {0}, false},     {true, false, {0, 1}, true},  {false, true, {0}, true},
        {false, true, {0, 1}, false},  {true, true, {0}, false},     {true, true, {0, 1}, true},
        {true, true, {0, 1, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << c.allInOne << c.rows.size());
        // In both choices entry 0 means yes and entry 1 means no, the reverse of the bool, hence
        // the swapped values.
        fptest::pickChoice(d->m_choiceBase, c.base ? 0 : 1);
        fptest::pickChoice(d->m_choiceAllInOne, c.allInOne ? 0 : 1);
        // The layout is a bit mask: 1 for a base file, 2 for all versions in one file. With both
        // chosen the value is 3.
        EXPECT_EQ(d->data()->fileType, (c.base ? 1 : 0) | (c.allInOne ? 2 : 0));
        select(d, c.rows);
        EXPECT_EQ(d->m_buttonContinue->IsEnabled(), c.enabled);
    }
    // The last case left both layouts on, where three selected rows disable Continue. Going back
    // to separate files lets the check after Ctrl+A expect an enabled button.
    fptest::pickChoice(d->m_choiceBase, 1);
    fptest::pickChoice(d->m_choiceAllInOne, 1);
    // Ctrl+A: some rows selected selects all, all selected deselects all.
    select(d, {1});
    fptest::sendKey(files(d), 'A', wxMOD_CONTROL);
    EXPECT_EQ(files(d)->GetSelectedItemCount(), 3);
    EXPECT_TRUE(d->m_buttonContinue->IsEnabled());
    fptest::sendKey(files(d), 'A', wxMOD_CONTROL);
    EXPECT_EQ(files(d)->GetSelectedItemCount(), 0);
    EXPECT_FALSE(d->m_buttonContinue->IsEnabled());
}

TEST_F(VersDialogTest, DetailsFillTheColumnsAndTheUnitRewritesTheFormat) {
    DlgVersion* d = show();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->CellText(1, 1), "");
    // Before Details the unit changes nothing in the list.
    fptest::pickChoice(d->m_choiceUnit, 2);
    EXPECT_EQ(d->CellText(1, 3), "");
    fptest::pickChoice(d->m_choiceUnit, 0);
    fptest::clickButton(d->m_buttonDetails);
    // Column 0 holds the file name, column 1 the page count, column 2 the inks and column 3 the
    // page format. The last three stay empty until Details is clicked.
    EXPECT_EQ(d->CellText(1, 1), "2");
    EXPECT_EQ(d->CellText(1, 2), "CMY+1") << "three process inks and the text's spot";
    // The leaflet page measures 595.276 x 841.89 pt. Times 25.4 / 72 this is 210.0 x 297.0 mm, the
    // text for unit 0. The trailing blank belongs to the cell text.
    EXPECT_EQ(d->CellText(1, 3), "210.0 x 297.0 ");
    fptest::pickChoice(d->m_choiceUnit, 2);
    EXPECT_EQ(d->CellText(1, 3), "595.3 x 841.9 ");
    fptest::pickChoice(d->m_choiceUnit, 3);
    // Unit 3 divides the points by 72: 595.276 / 72 = 8.27 and 841.89 / 72 = 11.69, shown with one
    // decimal as 8.3 and 11.7.
    EXPECT_EQ(d->CellText(1, 3), "8.3 x 11.7 ");
}

TEST_F(VersDialogTest, ContinueHandsThePreparedModelOnAndTheDialogCloses) {
    DlgVersion* d = show();
    ASSERT_NE(d, nullptr);
    select(d, {0, 1, 2});
    fptest::clickButton(d->m_buttonContinue);
    // The queued events must run before the dialog is looked up again, as the next line expects it
    // to be gone.
    fptest::pumpWindows();
    EXPECT_EQ(GetVersionDialog(), nullptr);
    ASSERT_EQ(g_takenModels.size(), 1u);
    VersEngine* engine = g_takenModels[0]->engine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->count(), 3);
    for (int j = 0; j < engine->count(); ++j)
        EXPECT_NE(engine->document(j), nullptr) << j;
    // The launcher of the shell shows a fresh dialog (and no frame).
    EXPECT_EQ(VersFactory::Instance()->CreateFrame(nullptr, nullptr, nullptr), nullptr);
    // The factory returns null although it worked: its result is the dialog, which has to be asked
    // for separately. TearDown closes it.
    EXPECT_NE(GetVersionDialog(), nullptr);
}

TEST_F(VersDialogTest, AVersionDescriptionContinuesAtOnceOrStaysWithItsMessage) {
    SidecarOpener open = GetSidecarOpener(".ptv");
    ASSERT_NE(open, nullptr);
    const fs::path ptv = dir_ / "job.pdf.ptv";
    const std::string en = (folder_ / "Leaflet_EN.pdf").string(),
                      de = (folder_ / "Leaflet_DE.pdf").string();
    // V1 and V2 give the number of the file each version comes from, counted from 1, so version 1
    // is the EN leaflet and version 2 the DE one.
    fptest::writeFile(ptv, "NumVersion=2\nNumFiles=2\nNumPages=2\nFile1=" + en + "\nFile2=" + de +
                               "\nV1=1\nV2=2\n");
    const std::string ptvPath = ptv.string();
    // Each byte becomes one wide character, which yields the same path only as long as the path is
    // plain ASCII.
    const std::wstring wide(ptvPath.begin(), ptvPath.end());
    open(nullptr, wide.c_str());
    fptest::pumpWindows();
    EXPECT_EQ(GetVersionDialog(), nullptr) << "the job went on to the window";
    ASSERT_EQ(g_takenModels.size(), 1u);
    EXPECT_TRUE(g_takenModels[0]->engine()->fromDescription());
    EXPECT_EQ(g_takenModels[0]->engine()->count(), 2);
    // A job whose file is missing leaves the dialog open with the message of the file.
    const fs::path broken = dir_ / "broken.pdf.ptv";
    fptest::writeFile(broken, "NumVersion=2\nNumFiles=2\nNumPages=2\nFile1=" + en + "\nFile2=" +
                                  (dir_ / "gone.pdf").string() + "\nV1=1\nV2=2\n");
    const std::string brokenPath = broken.string();
    const std::wstring wideBroken(brokenPath.begin(), brokenPath.end());
    open(nullptr, wideBroken.c_str());
    fptest::pumpWindows();
    DlgVersion* d = GetVersionDialog();
    ASSERT_NE(d, nullptr);
    // Still the one model of the first job: the failed job must not reach the opener.
    EXPECT_EQ(g_takenModels.size(), 1u);
    bool named = false;
    wxString shown;
    // The loop runs through all rows even after a match, so that a failure prints the complete
    // message list.
    for (long r = 0; r < d->m_listMessages->GetItemCount(); ++r) {
        named = named || d->m_listMessages->GetItemText(r).Find("gone.pdf") != wxNOT_FOUND;
        shown += d->m_listMessages->GetItemText(r) + "\n";
    }
    EXPECT_TRUE(named) << shown;
    EXPECT_TRUE(fs::exists(broken)) << "a failed job keeps its description";
}

TEST_F(VersDialogTest, TheReportSettingsDialogStoresOnOkAndTheLanguageAtOnce) {
    fptest::UserData user;
    fptest::OwnEnvironment own{ToolEnvironment::Get()->PluginFolder()};
    LoadStringTable("ENU");
    fs::create_directories(user.path() / "Config");
    ASSERT_TRUE(ReadSettings("Folioprep21.prefs") && GlobalSettings());
    // Remembers whether the preferences were loaded before this test, so that the end unloads them
    // only if this test was what loaded them.
    const bool prefsLoaded = ReportPreferences() != nullptr;
    LoadReportPreferences();
    // The test owns this model and lends it to several dialogs in turn, so that what one dialog
    // stored can be read after that dialog is gone.
    std::unique_ptr<VersionData> data(model());
    fptest::WindowCheck check;
    check.name = "versioning_report_dialog";
    const auto report = fptest::checkWindow(
        [&]() -> wxWindow* { return new VersDlgReport(GetAcrobatFrame(), data.get()); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
    ConfigFile* settings = GlobalSettings();
    // Returns -1 when the key cannot be read, which tells a missing key from a stored 0. Both
    // outcomes are expected further down.
    const auto stored = [&](const char* key) {
        int32_t v = -1;
        return settings->GetLong(key, v) == ConfigFile::kOk ? v : -1;
    };
    // Without stored preferences: always, and the paper of the report tool.
    {
        VersDlgReport dialog(GetAcrobatFrame(), data.get());
        EXPECT_EQ(dialog.m_choiceReport->GetSelection(), 1);
        // OK without touching anything stores neither path.
        fptest::clickButton(dialog.m_buttonOK);
        EXPECT_EQ(dialog.GetReturnCode(), 5100);
    }
    const char* text = nullptr;
    EXPECT_NE(settings->GetString("VersRepDir", &text), ConfigFile::kOk);
    EXPECT_NE(settings->GetString("VersBGPDF", &text), ConfigFile::kOk);
    // Cancel after a change stores nothing but the language, which is stored at once.
    {
        VersDlgReport dialog(GetAcrobatFrame(), data.get());
        fptest::pickChoice(dialog.m_choiceReport, 0);
        fptest::pickChoice(dialog.m_choiceLength, 2);
        // In wxWidgets SetSelection raises no event, so the pick is built by hand with the
        // control's id and the row and sent to the dialog, whose handler does the storing.
        dialog.m_comboLanguage->SetSelection(3);
        wxCommandEvent pick(wxEVT_COMBOBOX, 1402);
        pick.SetInt(3);
        dialog.GetEventHandler()->ProcessEvent(pick);
        fptest::clickButton(dialog.m_buttonCancel);
        EXPECT_EQ(dialog.GetReturnCode(), 5101);
    }
    // Of the three changes made before Cancel only the language survives. The report choice and
    // the length unit still read as before.
    EXPECT_EQ(GetStoredReportLanguage(), 3);
    EXPECT_TRUE(GetVersionReportAlwaysOpen());
    EXPECT_EQ(data->lengthUnit(), 0);
    // OK stores "only with differences", the units, the paper and a typed folder that exists.
    {
        VersDlgReport dialog(GetAcrobatFrame(), data.get());
        EXPECT_EQ(dialog.m_comboLanguage->GetSelection(), 3);
        fptest::pickChoice(dialog.m_choiceReport, 0);
        fptest::pickChoice(dialog.m_choiceLength, 2);
        fptest::pickChoice(dialog.m_choiceResolutionUnit, 1);
        fptest::pickChoice(dialog.m_choicePaper, 1);
        // ChangeValue sets the text without a text event, so leaving the field is what makes the
        // dialog take the typed path. The same step makes it refuse the template path below, which
        // then stays at the stored one.
        dialog.m_pathFolder->ChangeValue(wxString::FromUTF8(dir_.path().string()));
        fptest::sendKillFocus(dialog.m_pathFolder);
        dialog.m_pathTemplate->ChangeValue("/no/such/template.pdf");
        fptest::sendKillFocus(dialog.m_pathTemplate);
        EXPECT_EQ(dialog.templateFile(), GetVersionReportBackgroundPDF()) << "refused";
        fptest::clickButton(dialog.m_buttonOK);
    }
    EXPECT_FALSE(GetVersionReportAlwaysOpen());
    EXPECT_EQ(stored("VersAlways"), 0);
    EXPECT_FALSE(IsVersionReportA4());
    EXPECT_EQ(data->lengthUnit(), 2);
    EXPECT_EQ(data->resolutionUnit(), 1);
    EXPECT_EQ(fs::path(GetVersionReportDirectory()), dir_.path());
    // "Always" again removes the key.
    {
        VersDlgReport dialog(GetAcrobatFrame(), data.get());
        fptest::pickChoice(dialog.m_choiceReport, 1);
        fptest::clickButton(dialog.m_buttonOK);
    }
    // "Always" is kept as the absence of the key, the state the first dialog of this test started
    // from with entry 1 selected.
    EXPECT_EQ(stored("VersAlways"), -1);
    // The language picked above is global state, so it is put back to the host's for the tests
    // that follow.
    SetReportLanguage(kReportLanguageOfHost);
    if (!prefsLoaded)
        UnloadReportPreferences();
}

// When both lists lack height, the messages are served first: growing by 25 with 15 lacking there
// leaves 25 - 15 = 10 for the files, and growing by 10 leaves them 0. Growth of 60 covers both, so
// the files get their full 20. A positive result enlarges the file list.
TEST(DlgVersion, HeightChangesAreSharedBetweenTheTwoListsAsATable) {
    // When shrinking, spare room is used up first. With 12 spare in the files and 10 in the
    // messages, a loss of 20 takes 10 from the messages and 10 from the files, giving -10. Without
    // spare room the messages pay only if enough remains: 60 - 20 = 40 satisfies the limit of 34,
    // 40 - 20 = 20 does not.
    const struct {
        const char* name;
        int d, F, M;
        bool lowerAtLeast;
        int messageHeight;
        int sash;
        bool messageTakes;
    } cases[] = {
        {"grow, both lists whole", 30, -5, -5, false, 60, 0, false},
        {"grow, messages lack", 30, -5, 20, false, 60, 0, true},
        {"grow, files lack less than the growth", 30, 12, -5, false, 60, 12, false},
        {"grow, files lack more", 30, 50, -5, false, 60, 30, false},
        {"grow past what both lack", 60, 20, 10, false, 60, 20, false},
        {"grow within what the messages lack", 10, 20, 15, false, 60, 0, false},
        {"grow between", 25, 20, 15, false, 60, 10, false},
        {"shrink, lower pane at its least", -20, -50, -50, true, 20, -20, false},
        {"shrink, messages have room", -20, -50, -30, false, 60, 0, true},
        {"shrink, files have room", -20, -30, -5, false, 60, -20, false},
        {"shrink, both together", -20, -12, -10, false, 60, -10, false},
        {"shrink, files some room", -20, -4, 5, false, 60, -4, false},
        {"shrink, messages keep 34", -20, 5, 5, false, 60, 0, true},
        {"shrink, messages too small", -20, 5, 5, false, 40, 0, false},
        {"no change", 0, 5, 5, false, 60, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so a call that leaves the output unwritten
        // fails the check.
        bool messageTakes = !c.messageTakes;
        EXPECT_EQ(DlgVersion::SashChangeFor(c.d, c.F, c.M, c.lowerAtLeast, c.messageHeight,
                                            &messageTakes),
                  c.sash);
        EXPECT_EQ(messageTakes, c.messageTakes);
    }
}

TEST_F(VersDialogTest, ATallerDialogGivesTheFileListWhatItLacks) {
    // Twelve files: the list lacks rows at the dialog's height.
    for (int i = 0; i < 9; ++i)
        fs::copy_file(folder_ / "Leaflet_EN.pdf",
                      folder_ / ("Leaflet_X" + std::to_string(i) + ".pdf"));
    DlgVersion* d = show();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(files(d)->GetItemCount(), 12);
    const int lacks = DialogWxBasic::GetListFitHeight(files(d));
    ASSERT_GT(lacks, 0);
    const int sash = d->m_splitter->GetSashPosition();
    ASSERT_TRUE(fptest::resizeAndSettle(d, d->GetSize().x, d->GetSize().y + 40));
    // The sash follows the resize through window events, so its position is polled until it has
    // moved.
    ASSERT_TRUE(fptest::waitForWindows([&] { return d->m_splitter->GetSashPosition() != sash; }));
    // The file list gets what it lacks but no more than the growth: lacking 25 it would take 25 of
    // the 40, lacking 100 it would take all 40.
    EXPECT_EQ(d->m_splitter->GetSashPosition(), sash + std::min(40, lacks));
    EXPECT_EQ(d->restoredSash(), d->m_splitter->GetSashPosition());
}

TEST_F(VersDialogTest, TheDialogIsItsOwnHostToolWhileItShows) {
    AVTool hand = AVAppGetToolByName(ASAtomFromString("Hand"));
    ASSERT_NE(hand, nullptr);
    // A known tool is made active first, so that the later checks can tell that exactly this one
    // comes back.
    AVAppSetActiveTool(hand, true);
    DlgVersion* d = show();
    ASSERT_NE(d, nullptr);
    AVTool mine = AVAppGetToolByName(ASAtomFromString("Tovanex 2021: Vers"));
    ASSERT_NE(mine, nullptr);
    // Shown: the dialog's tool is the host's active one.
    EXPECT_EQ(AVAppGetActiveTool(), mine);
    EXPECT_TRUE(d->IsToolActive());
    // Hidden: the tool before it is back.
    d->ShowDialog(false);
    fptest::pumpWindows();
    // Hiding keeps the dialog object, which is why the same pointer can be shown again below.
    // Close() ends it, and GetVersionDialog() then returns null.
    EXPECT_FALSE(d->IsShown());
    EXPECT_EQ(AVAppGetActiveTool(), hand);
    // Shown again and closed by its title-bar button: the same.
    d->ShowDialog(true);
    ASSERT_TRUE(fptest::showAndSettle(d));
    EXPECT_EQ(AVAppGetActiveTool(), mine);
    d->Close();
    fptest::pumpWindows();
    EXPECT_EQ(GetVersionDialog(), nullptr);
    EXPECT_EQ(AVAppGetActiveTool(), hand);
    // Continue hands the model on and gives the host its tool back.
    d = show();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(AVAppGetActiveTool(), AVAppGetToolByName(ASAtomFromString("Tovanex 2021: Vers")));
    select(d, {0, 1, 2});
    fptest::clickButton(d->m_buttonContinue);
    fptest::pumpWindows();
    EXPECT_EQ(GetVersionDialog(), nullptr);
    EXPECT_EQ(AVAppGetActiveTool(), hand);
}
