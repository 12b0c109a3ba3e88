// Test support of the report tool's settings model and windows: a user-data folder of the
// test's own with the report preferences loaded, and a message list that records its lines.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/fp_string_table.h"
#include "pdf/cos/support/cos_host.h"
#include "settings/report_preferences.h"
#include "support/test_support.h"
#include "tools/report/support/report_fixture.h"
#include "toolui/report_list.h"
#include "toolui/settings_file.h"
#include "toolui/tool_environment.h"
#include "toolui/toolui_environment.h"
#include "toolui/support/message_lines.h"

namespace reporttest {

namespace fs = std::filesystem;

// A user-data folder of the test's own over the built plug-in folder (its texts, images and
// reserved profiles): the installation's report files in Config, the preferences file given
// (none: no file), loaded for the test and unloaded (not written) at its end.
class ModelInstall {
public:
    // shippedSets: the reserved profiles the environment installs stay in the user's folder.
    explicit ModelInstall(const std::string& preferences = std::string(), bool shippedSets = false)
        : own_(fptest::builtFile("plug_ins") + "/") {
        if (!shippedSets)
            fs::remove_all(sets());
        fs::create_directories(config());
        for (const char* name : {"Icons.pdf", "Report.pdf", "CJKFonts.pdf", "PfProfile.xml"})
            fs::copy_file(fptest::builtFile((std::string("resources/") + name).c_str()),
                          config() / name, fs::copy_options::overwrite_existing);
        if (!preferences.empty())
            fptest::writeFile(config() / "PreflightPref21.ini", preferences);
        ReadSettings("Folioprep21.prefs");
        LoadStringTable("ENU");
        costest::bindHost();
        LoadReportPreferences();
    }
    ~ModelInstall() { UnloadReportPreferences(); }
    ModelInstall(const ModelInstall&) = delete;
    ModelInstall& operator=(const ModelInstall&) = delete;

    fs::path user() const { return user_.path(); }
    fs::path config() const { return user_.path() / "Config"; }
    fs::path sets() const { return user_.path() / "PreflightSets"; }

private:
    // The user-data folder first: the environment finds its folders when it is made.
    fptest::UserData user_;
    fptest::OwnEnvironment own_;
};

using RecordingList = fptest::MessageLines;

inline FPStringTable* englishUiTable() {
    static FPStringTable* table = [] {
        auto* t = new FPStringTable();
        t->Load((fptest::sourceDir() / "resources/Locale/Folioprep21.0_ENU.properties").c_str(), 0);
        return t;
    }();
    return table;
}

} // namespace reporttest
