// The quick-help window: the topic per tool and mode from the tool text table, a topic rewritten
// only when the tool or mode changes, closing that only hides it, and its position and size per
// topic kept in the global settings from one window to the next.
#include "toolui/dlg_help.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/richtext/richtextctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/acrobat_frame.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui_environment.h"

namespace {

std::string helpKeyText(const char* key) {
    return wxString(GetStringTable()->GetWString(key, FPStringTable::Format::AsStored))
        .utf8_string();
}

std::string shown(DlgHelp& help) {
    return help.text()->GetValue().utf8_string();
}

// The global settings of a user-data folder of the test's own while the object lives (an
// environment over the program's plug-in folder, so the text table is the real one).
class HelpSettings {
public:
    HelpSettings() : own_(ToolEnvironment::Get()->PluginFolder()) {
        LoadStringTable("ENU");
        ReadSettings("Folioprep21.prefs");
    }
    ~HelpSettings() { WriteSettings(); }
    std::string value(const char* key) const {
        const char* v = nullptr;
        return GlobalSettings() && GlobalSettings()->GetString(key, &v) == ConfigFile::kOk && v
                   ? std::string(v)
                   : std::string("<missing>");
    }

private:
    fptest::UserData user_;
    fptest::OwnEnvironment own_;
};

} // namespace

TEST(DlgHelp, EachToolAndModeShowsItsTopic) {
    WINDOWTEST_NEED_HOST();
    HelpSettings settings;
    using enum DlgHelp::HelpTopic;
    struct Case {
        int tool;
        DlgHelp::HelpTopic topic;
        const char* suffix;
        std::vector<const char*> present; // in this order
        std::vector<const char*> absent;
    } cases[] = {
        {1,
         Tool,
         "Geom",
         {"IDS_HELP_GEOM_PS1", "IDS_HELP_GEOM_PS2", "IDS_HELP_GEOM_PS3", "IDS_HELP_GEOM_PS4"},
         {}},
        {3, Tool, "Cmm", {"IDS_HELP_CMM"}, {}},
        {4, Tool, "Cmm", {"IDS_HELP_CMM"}, {}},
        {5, Tool, "Coat", {"IDS_HELP_COAT1", "IDS_HELP_COAT2", "IDS_HELP_COAT3"}, {}},
        // The trapping variant: its own third body and six pairs.
        {6,
         Tool,
         "Trap",
         {"IDS_PoEditor_AltCli_4", "IDS_HELP_Sel01", "IDS_HELP_Sel05", "IDS_HELP_Sel15",
          "IDS_HELP_Sel11", "IDS_HELP_Sel12"},
         {"IDS_HELP_Sel06", "IDS_HELP_Sel13", "IDS_HELP_Sel14"}},
        {7,
         Tool,
         "Select",
         {"IDS_HELP_Sel01", "IDS_HELP_Sel05", "IDS_HELP_Sel06", "IDS_HELP_Sel13", "IDS_HELP_Sel14"},
         {"IDS_HELP_Sel15"}},
        {8, Tool, "Select", {"IDS_HELP_Sel06", "IDS_HELP_Sel14"}, {"IDS_HELP_Sel15"}},
        {5,
         PathEdit,
         "PathEdit",
         {"IDS_PoEditor_1Cli_1", "IDS_PoEditor_2Cli", "IDS_PoEditor_ShiCli_3",
          "IDS_PoEditor_AltCli_4", "IDS_PoEditor_ShiCliMou_1"},
         {"IDS_HELP_COAT1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tool) + (c.topic == PathEdit ? " path" : ""));
        DlgHelp help(GetAcrobatFrame(), c.tool, c.topic);
        EXPECT_STREQ(help.TopicSuffix(), c.suffix);
        const std::string text = shown(help);
        size_t at = 0;
        for (const char* key : c.present) {
            const size_t found = text.find(helpKeyText(key), at);
            ASSERT_NE(found, std::string::npos) << key << "\n" << text;
            at = found;
        }
        for (const char* key : c.absent)
            EXPECT_EQ(text.find(helpKeyText(key)), std::string::npos) << key;
    }
    for (int tool : {0, 2, 9}) {
        DlgHelp help(GetAcrobatFrame(), tool, DlgHelp::HelpTopic::Tool);
        EXPECT_EQ(shown(help), "") << tool;
        EXPECT_STREQ(help.TopicSuffix(), "Select");
    }
}

TEST(DlgHelp, ATopicIsWrittenAgainOnlyWhenToolOrModeChange) {
    WINDOWTEST_NEED_HOST();
    HelpSettings settings;
    DlgHelp help(GetAcrobatFrame(), 3, DlgHelp::HelpTopic::Tool);
    help.text()->SetValue("marked");
    help.ShowTopic(3, DlgHelp::HelpTopic::Tool);
    EXPECT_EQ(shown(help), "marked");
    // Colour management to spot colour: the same topic, written again.
    help.ShowTopic(4, DlgHelp::HelpTopic::Tool);
    EXPECT_NE(shown(help).find(helpKeyText("IDS_HELP_CMM")), std::string::npos);
    help.ShowTopic(4, DlgHelp::HelpTopic::PathEdit);
    EXPECT_STREQ(help.TopicSuffix(), "PathEdit");
    EXPECT_NE(shown(help).find(helpKeyText("IDS_PoEditor_1Cli_1")), std::string::npos);
}

TEST(DlgHelp, PositionAndSizePerTopicGoFromOneWindowToTheNext) {
    WINDOWTEST_NEED_HOST();
    HelpSettings settings;
    ASSERT_NE(GlobalSettings(), nullptr);
    const wxRect display = wxDisplay(0u).GetGeometry();
    {
        // Nothing stored: centred on the first display, the geometry topic 270 high.
        DlgHelp help(GetAcrobatFrame(), 1, DlgHelp::HelpTopic::Tool);
        EXPECT_EQ(help.GetSize().y, 270);
        // Centred by the size it had before its height was set.
        EXPECT_EQ(help.GetPosition().x, display.width / 2 - help.GetSize().x / 2);
        EXPECT_GT(help.GetPosition().y, 0);
        ASSERT_TRUE(fptest::showAndSettle(&help));
        // Closing hides the window; it stays.
        help.Close();
        EXPECT_FALSE(help.IsShown());
        help.SetSize(40, 60, 700, 500);
    }
    EXPECT_EQ(settings.value("DlgHelpPos"), "40 60");
    EXPECT_EQ(settings.value("DlgHelpSize_Geom"), "700 500");
    {
        DlgHelp again(GetAcrobatFrame(), 1, DlgHelp::HelpTopic::Tool);
        EXPECT_EQ(again.GetPosition(), wxPoint(40, 60));
        EXPECT_EQ(again.GetSize(), wxSize(700, 500));
        // Other topics keep their own sizes: the coating's default height.
        DlgHelp coating(GetAcrobatFrame(), 5, DlgHelp::HelpTopic::Tool);
        EXPECT_EQ(coating.GetSize().y, 240);
    }
    // A path-editing window opened for the coating tool saves under its own key.
    GlobalSettings()->SetString("DlgHelpPos", "not numbers");
    {
        DlgHelp path(GetAcrobatFrame(), 5, DlgHelp::HelpTopic::PathEdit);
        EXPECT_STREQ(path.TopicSuffix(), "PathEdit");
        EXPECT_EQ(settings.value("DlgHelpSize_PathEdit"), "<missing>");
        EXPECT_EQ(path.GetSize().y, 380);
        EXPECT_EQ(path.GetPosition().x, display.width / 2 - path.GetSize().x / 2);
    }
    EXPECT_NE(settings.value("DlgHelpSize_PathEdit"), "<missing>");
    // The coating window above saved its own.
    EXPECT_EQ(settings.value("DlgHelpSize_Coat").substr(settings.value("DlgHelpSize_Coat").find(' ')),
              " 240");
}

TEST(DlgHelp, TheWindowShowsItsTopicWhole) {
    WINDOWTEST_NEED_HOST();
    HelpSettings settings;
    fptest::WindowCheck check;
    check.name = "dlg_help";
    auto report = fptest::checkWindow(
        [] { return new DlgHelp(GetAcrobatFrame(), 7, DlgHelp::HelpTopic::Tool); }, check);
    EXPECT_TRUE(report.ok()) << report.text();
}
