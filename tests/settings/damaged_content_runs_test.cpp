// The panels' runs of trapping, spot colours and coating over the damaged files give each the
// verdict the batch commands give it (the driver and its oracles: damaged_runs.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/config_file.h"
#include "base/fp_string_table.h"
#include "color/cmm_para.h"
#include "color/s_col_table.h"
#include "color/s_color.h"
#include "settings/coating_data.h"
#include "settings/damaged_runs.h"
#include "settings/settings_fixture.h"
#include "settings/spot_data.h"
#include "settings/spot_handler.h"
#include "settings/trap_data.h"
#include "support/hostile_pages.h"
#include "support/test_support.h"
#include "support/window_check.h"
#include "toolui/settings_file.h"
#include "toolui/support/message_lines.h"
#include "toolui/tool_run_context.h"

namespace fs = std::filesystem;
using settingstest::HostView;
using settingstest::Settings;

namespace {

// Loaded on the first call and shared by the three tests. The table is not deleted, so the pointer
// stays valid for each later run in the process.
FPStringTable* damagedRunEnglish() {
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

// The tools' own set-ups, as their tests make them: trapping without colour matching, a spot
// table of one ink, a coating table of one ink.
void writeTrapColourSet(const Settings& s) {
    CmmPara para(GetICCProfileFolder().c_str(), nullptr, nullptr, 2, 2, false, 0, nullptr);
    ConfigFile file;
    para.writeConfig(file);
    // The folder has to exist before Write can create the file in it; create_directories accepts
    // one that is already there.
    fs::create_directories(s.config());
    ASSERT_EQ(file.Write((s.config() / TrapData::kColourSetFile).c_str()), ConfigFile::kOk);
}

void writeSpotSet(const Settings& s) {
    SColTable table(2);
    // Ink parts are fractions of one, so 0.2 is 20 percent; the 4 handed to SColor below is the
    // length of this array.
    const double gold[4] = {0, 0.2, 0.8, 0.1};
    table.add(std::make_unique<SColor>("Gold", 0, 4, gold, -1));
    // The spot test looks its set up as "press.json", so the file name here and the one given to
    // FindSet must change together.
    const fs::path path = s.user() / SpotData::kSetFolder / "press.json";
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(SpotHandler::writeTableFile(table, path.c_str()));
}

void writeCoatingTable(const Settings& s) {
    fs::create_directories(s.user() / "ColorTables");
    SColTable table(1);
    const double cmyk[4] = {0.1, 0, 0.5, 0};
    // SetCoatingInk in the coating test picks this ink by its name, so the two spellings must
    // agree.
    table.add(std::make_unique<SColor>("Varnish", kColorTransparent, 4, cmyk, -1));
    ConfigFile file;
    table.writeConfig(file);
    // Added to the same ConfigFile after the table's own keys, so that a single Write stores both.
    file.SetLong("InkTypeSet", 1);
    ASSERT_EQ(file.Write((s.user() / "ColorTables" / CoatingData::kInkFile).c_str()),
              ConfigFile::kOk);
}

// Every page of the bound document.
std::string allPages(DialogData& model) {
    // Pages count from 1 and both ends are included: five pages give "1-5". Call it only after
    // AttachDocument has succeeded, as the count is that of the bound document.
    return "1-" + std::to_string(model.GetNumPages());
}

} // namespace

TEST(DamagedContentRuns, TheTrappingPanelGivesTheBatchCommandsVerdict) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    // The colour set has to be on disk before the driver starts, because the callback builds a new
    // TrapData for each run it is asked for.
    writeTrapColourSet(settings);
    settingstest::expectDamagedVerdicts(damagedRunEnglish(), [](ToolRunContext& run, AVDoc view,
                                                                const std::string& file,
                                                                std::string& said) {
        TrapData model;
        // A document the model refuses counts as a failed run. The messages are still handed back,
        // so the driver can compare the reason as well as the verdict.
        if (!model.AttachDocument(&run, view)) {
            said = settingstest::shownMessages(run);
            return false;
        }
        model.SetPageRangeText(allPages(model).c_str());
        // An empty name means no file, which Run takes as a null pointer and not as an empty
        // string.
        const bool ok = model.Run(file.empty() ? nullptr : file.c_str(), nullptr, nullptr, false);
        // Collected before DetachDocument, so the text is what the run itself left behind.
        said = settingstest::shownMessages(run);
        model.DetachDocument();
        return ok;
    });
}

TEST(DamagedContentRuns, TheSpotPanelGivesTheBatchCommandsVerdict) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    writeSpotSet(settings);
    settingstest::expectDamagedVerdicts(damagedRunEnglish(), [](ToolRunContext& run, AVDoc view,
                                                                const std::string& file,
                                                                std::string& said) {
        SpotData model;
        // The order matters: the set is looked up only once the document is attached. A refused
        // document and a set that cannot be selected both end as a failed run.
        if (!model.AttachDocument(&run, view) || !model.SelectSet(model.FindSet("press.json"))) {
            said = settingstest::shownMessages(run);
            return false;
        }
        model.SetPageRangeText(allPages(model).c_str());
        const bool ok =
            model.Run(file.empty() ? nullptr : file.c_str(), nullptr, nullptr, false, false);
        said = settingstest::shownMessages(run);
        model.DetachDocument();
        return ok;
    });
}

TEST(DamagedContentRuns, TheCoatingPanelGivesTheBatchCommandsVerdict) {
    WINDOWTEST_NEED_HOST();
    Settings settings;
    writeCoatingTable(settings);
    settingstest::expectDamagedVerdicts(
        damagedRunEnglish(),
        [](ToolRunContext& run, AVDoc view, const std::string& file, std::string& said) {
            CoatingData model;
            if (!model.AttachDocument(&run, view)) {
                said = settingstest::shownMessages(run);
                return false;
            }
            model.SetCoatingInk("Varnish");
            // The switches are set here, after attaching, so that the run does not depend on
            // defaults or stored preferences.
            model.fullPage = false;
            model.graphic = true;
            model.text = true;
            model.SetPageRangeText(allPages(model).c_str());
            const int32_t made =
                model.CreateForms(file.empty() ? nullptr : file.c_str(), nullptr, nullptr, false);
            said = settingstest::shownMessages(run);
            model.DetachDocument();
            // CreateForms gives back a number and not a success flag. Three forms made is a
            // success; zero or a negative result is a failure, matching the true or false of the
            // other two panels.
            return made > 0;
        });
}
