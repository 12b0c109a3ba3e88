// The page range dialog of a drop on a bull's-eye under Xvfb: its range defaults as a table, the
// range choice (even pages of a two-page destination clamped to the source's page count), the
// transparency entry and slider, the clip box kept as a preference, a typed value taken when OK
// is pressed, its controls in layout order, and the window check with texts a third longer.
#include "tools/page_assembly/dlg_page_range.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/preferences.h"
#include "infra/os_path.h"
#include "toolui/tool_environment.h"
#include "view/qvx_dlg_util.h"
#include "view/qvx_system.h"
#include "support/test_support.h"
#include "support/window_check.h"

namespace fs = std::filesystem;

namespace {

// Gives the tests private preferences and the plugin's image folder, then puts the shared state
// back. Preferences and QVXSystem are process-wide, so a test that left them changed would alter
// the defaults seen by the next dialog.
class DlgPageRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        WINDOWTEST_NEED_HOST();
        // Exit comes before the folder change here and in TearDown, so the folder is never
        // switched under preferences still in use from the old one.
        Preferences::Exit();
        Preferences::SetConfigFolder((dir_ / "config").string());
        fs::create_directories(dir_ / "config");
        // Read before SetImagePath overwrites it, because TearDown has no other source for the old
        // path.
        savedImages_ = QVXSystem::Instance().GetImagePath();
        const std::string plugin = ToolEnvironment::Get()->PluginFolder();
        QVXSystem::Instance().SetImagePath(
            OSPath(OSPath(std::wstring(plugin.begin(), plugin.end())), L"FPImages21"));
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when SetUp has skipped. Without a host savedImages_ may
        // never have been filled, and restoring it would wipe the real image path.
        if (!fptest::windowHostReady())
            return;
        fptest::pumpWindows();
        Preferences::Exit();
        Preferences::SetConfigFolder("");
        QVXSystem::Instance().SetImagePath(savedImages_);
    }
    // A member, so it outlives TearDown: preferences have left the folder by the time it is
    // destroyed.
    fptest::TempDir dir_;
    OSPath savedImages_;
};

// The expected last page fits the largest multiple of the destination's page count within the
// source, but at least one full pass: 4 onto 6 gives 4, 4 onto 8 gives 8, 3 onto 2 gives 3. With
// no destination pages the whole source is taken, so 0 and 3 give 1 to 3.
TEST_F(DlgPageRangeTest, TheRangeDefaultsFollowTheDocuments) {
    struct Case {
        int dest, source;
        bool single;
        // Matters for the Single case, where page 3 becomes both ends of the range.
        int current;
        int mode, from, to;
        bool choice;
    } cases[] = {
        {2, 8, false, 1, 1, 1, 8, true}, {4, 6, false, 2, 1, 1, 4, true},
        {4, 8, false, 2, 1, 1, 8, true}, {1, 1, false, 1, 0, 1, 1, false},
        {5, 12, true, 3, 0, 3, 3, true}, {0, 3, false, 1, 1, 1, 3, true},
        {3, 2, false, 2, 1, 1, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dest) + " / " + std::to_string(c.source));
        DlgPageRange dialog(nullptr, c.dest, c.source,
                            c.single ? DlgPageRange::Pages::Single : DlgPageRange::Pages::Range,
                            c.current);
        EXPECT_EQ(dialog.RangeMode(), c.mode);
        EXPECT_EQ(dialog.From(), c.from);
        EXPECT_EQ(dialog.To(), c.to);
        // Only the one-page onto one-page case locks the choice. The Single case starts in mode 0
        // too, yet the user may still switch to a range.
        EXPECT_EQ(dialog.m_choiceRange->IsEnabled(), c.choice);
        EXPECT_EQ(dialog.m_textFrom->IsEnabled(), c.mode != 0);
        EXPECT_EQ(dialog.Transparency(), 255);
        EXPECT_EQ(dialog.ClipBox(), 1);
    }
}

TEST_F(DlgPageRangeTest, TheDialogIsTitledWithWhatItAsks) {
    DlgPageRange dialog(nullptr, 2, 8, DlgPageRange::Pages::Range, 1);
    const wxString asked = QVXDlgUtil().GetText("IDS_DLG_PR_PAGERANGE");
    // Stops here on a missing text, since an empty title would otherwise equal an empty string and
    // pass.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(dialog.GetTitle(), asked);
    // A caption shows the title; a borderless window would show none.
    EXPECT_TRUE(dialog.HasFlag(wxCAPTION));
    EXPECT_FALSE(dialog.HasFlag(wxNO_BORDER));
}

TEST_F(DlgPageRangeTest, TheRangeChoiceTheTransparencyAndTheClipBoxAreKept) {
    {
        // Lives in its own block so that it is destroyed before the second dialog reads the
        // preferences.
        DlgPageRange dialog(nullptr, 2, 8, DlgPageRange::Pages::Range, 1);
        fptest::pickChoice(dialog.m_choiceRange, 2);
        EXPECT_EQ(dialog.RangeMode(), 2);
        EXPECT_EQ(dialog.To(), 8); // twice 8, clamped to the source's 8 pages
        fptest::pickChoice(dialog.m_choiceRange, 1);
        EXPECT_EQ(dialog.To(), 8);
        fptest::pickChoice(dialog.m_choiceRange, 0);
        EXPECT_EQ(dialog.From(), 1);
        EXPECT_EQ(dialog.To(), 1);
        EXPECT_FALSE(dialog.m_textTo->IsEnabled());
        // 50 % typed: the slider at 127.
        dialog.m_percentTransparency->SetFocus();
        // Selecting everything makes the typed digits replace the old value instead of joining it.
        dialog.m_percentTransparency->SelectAll();
        fptest::typeInto(dialog.m_percentTransparency, "50");
        // Losing the focus is what commits the text. 50 % of 255 is 127.5, and the slider holds
        // the whole part, 127.
        fptest::sendKillFocus(dialog.m_percentTransparency);
        EXPECT_EQ(dialog.m_sliderTransparency->GetValue(), 127);
        EXPECT_EQ(dialog.Transparency(), 127);
        // TrimBox is the third item and clip box 3.
        fptest::pickChoice(dialog.m_choiceClip, 2);
        EXPECT_EQ(dialog.ClipBox(), 3);
        // Item order and clip box numbers differ: item 2 stands for box 3 and item 3 for box 2, so
        // a selection index can't be used as the box.
        fptest::pickChoice(dialog.m_choiceClip, 3);
        EXPECT_EQ(dialog.ClipBox(), 2);
        dialog.m_checkWhite->SetValue(true);
        // SetValue changes the box without sending an event, so the click's event is built by hand
        // with the control's id, 1020, and the checked state as its int.
        wxCommandEvent checked(wxEVT_CHECKBOX, 1020);
        checked.SetInt(1);
        checked.SetEventObject(dialog.m_checkWhite);
        dialog.m_checkWhite->GetEventHandler()->ProcessEvent(checked);
        EXPECT_TRUE(dialog.RemoveWhite());
        // A page number typed and committed as OK does.
        fptest::pickChoice(dialog.m_choiceRange, 1);
        dialog.m_textFrom->SetFocus();
        dialog.m_textFrom->SelectAll();
        fptest::typeInto(dialog.m_textFrom, "3");
        dialog.Show();
        dialog.m_textFrom->SetFocus();
        fptest::pumpWindows();
        // CommitFocusedText depends on the real focus, which the display may not grant even after
        // Show and the pumped events. The other branch commits through a kill-focus event, and
        // both must end at page 3.
        if (wxWindow::FindFocus() == dialog.m_textFrom) {
            dialog.CommitFocusedText();
            EXPECT_EQ(dialog.From(), 3);
        } else {
            fptest::sendKillFocus(dialog.m_textFrom);
            EXPECT_EQ(dialog.From(), 3);
        }
        dialog.Hide();
    }
    // The next dialog starts from what was chosen.
    DlgPageRange again(nullptr, 2, 8, DlgPageRange::Pages::Range, 1);
    EXPECT_EQ(again.Transparency(), 127);
    EXPECT_EQ(again.ClipBox(), 2);
    // Checks the mapping in reverse: the stored box 2 has to select item 3 again.
    EXPECT_EQ(again.m_choiceClip->GetSelection(), 3);
    EXPECT_TRUE(again.m_checkWhite->GetValue());
}

TEST_F(DlgPageRangeTest, TheControlsComeInLayoutOrderAndFitWithLongerTexts) {
    DlgPageRange dialog(nullptr, 3, 6, DlgPageRange::Pages::Range, 1);
    // An id of -1 marks a control whose id is not compared; only its class is.
    struct Control {
        const char* className;
        int id;
    } order[] = {{"wxStaticText", -1}, {"wxStaticText", 1012}, {"wxTextCtrl", 1013},
                 {"wxStaticText", 1014}, {"wxTextCtrl", 1015},  {"wxChoice", 1016},
                 {"wxStaticLine", -1},  {"wxStaticBitmap", 1017}, {"wxSlider", 1018},
                 {"wxTextCtrl", 1019},  {"wxCheckBox", 1020},   {"wxCheckBox", 1021},
                 {"wxStaticText", 1022}, {"wxChoice", 1023},    {"wxButton", 5100},
                 {"wxButton", 5101}};
    // wxWidgets keeps children in creation order, which is also the default tab order, so
    // inserting or moving a control in the dialog means changing this table.
    const wxWindowList& children = dialog.GetChildren();
    // Must be an ASSERT: with more children than entries the loop would index past the end of the
    // table.
    ASSERT_EQ(children.size(), sizeof order / sizeof order[0]);
    size_t i = 0;
    for (wxWindow* w : children) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(w->IsKindOf(wxClassInfo::FindClass(order[i].className)));
        if (order[i].id != -1)
            EXPECT_EQ(w->GetId(), order[i].id);
        ++i;
    }
    EXPECT_EQ(dialog.GetDefaultItem(), dialog.m_buttonOK);
    fptest::WindowCheck check;
    check.name = "dlg_page_range";
    check.resize = false;
    check.mayDrawNothing = {"staticBitmap"};
    // The check gets a factory, not the dialog above, so it works on a window built by its own
    // call.
    const auto report = fptest::checkWindow(
        [] { return new DlgPageRange(nullptr, 3, 6, DlgPageRange::Pages::Range, 1); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
}

} // namespace
